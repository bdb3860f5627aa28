// What the parts of a training session share besides the objects each is given:
// the messages to the trader and the few steps that span the whole session (the
// archive keeping the replay state, the views hearing of a move). The session
// fills the calls in; a part built on its own (a test, a tool) leaves the ones it
// does not need empty, and an empty call does nothing.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "market/blind.h"

namespace corvane {

class ReplayClock;
class TqhAcount;

// A blind run: its mask, the instrument and its data file.
struct BlindRun {
  BlindMask mask;
  std::string code;
  std::filesystem::path file;
};

// How long a status-bar note shows: most notes, and a close by "自动盈损" or a
// pending order's fill (longer: it may come while playing).
inline constexpr int kStatusNoteMs = 3000;
inline constexpr int kAutoStopNoteMs = 10000;

struct SessionCalls {
  using Text = std::function<void(const std::string&)>;
  using Step = std::function<void()>;

  Text onTip;     // shown only while the tips flag is on
  Text onRefuse;  // a message box, or where a RefusalRoute sends it
  std::function<void(const std::string& text, int showMs)> onNote;  // status-bar note
  Step onChanged;
  Step onPositionMoved;    // the replay position changed: the views follow
  Step onSaveReplayState;  // the archive keeps the account and the replay position
  Step onKeepLoadedRows;   // the archive keeps the rows the instrument was just loaded at
  Step onDisguiseBars;     // the bars just loaded take the blind run's disguise
  Step onWriteExitPrices;  // config.ini keeps the position's stop and target
  using UserValues = std::vector<std::pair<const char*, std::string>>;
  std::function<void(const UserValues& values)> onWriteUserValues;  // values into the user's section of config.ini
  std::function<void(const std::filesystem::path& file)> onSnapshot;  // picture of the chart
  std::function<std::chrono::system_clock::time_point()> onNow;

  void tip(const std::string& text) const { if (onTip) onTip(text); }
  void refuse(const std::string& text) const { if (onRefuse) onRefuse(text); }
  void note(const std::string& text, int showMs) const { if (onNote) onNote(text, showMs); }
  void changed() const { if (onChanged) onChanged(); }
  void positionMoved() const { if (onPositionMoved) onPositionMoved(); }
  void saveReplayState() const { if (onSaveReplayState) onSaveReplayState(); }
  void keepLoadedRows() const { if (onKeepLoadedRows) onKeepLoadedRows(); }
  void disguiseBars() const { if (onDisguiseBars) onDisguiseBars(); }
  void writeExitPrices() const { if (onWriteExitPrices) onWriteExitPrices(); }
  void writeUserValues(const UserValues& values) const { if (onWriteUserValues) onWriteUserValues(values); }
  void writeUserValue(const char* key, const std::string& value) const { writeUserValues({{key, value}}); }
  void snapshot(const std::filesystem::path& file) const { if (onSnapshot) onSnapshot(file); }
  std::chrono::system_clock::time_point now() const {
    return onNow ? onNow() : std::chrono::system_clock::now();
  }
};

// Marks the account at the replay's present price (without bars it keeps its price).
void settleAccount(TqhAcount& account, const ReplayClock& clock);

}  // namespace corvane
