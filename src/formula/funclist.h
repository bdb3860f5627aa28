// TFunclist: the function table of the formula language, name -> implementation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane {

class MessageSink;
class TGS;

// Argument array of a built-in call: the arguments as compiled text, then
// "::" + attributes, then an empty slot.
inline constexpr int kArgSlots = 40;
using TXX = std::array<std::string, kArgSlots>;

// A built-in: (formula object, target name, function name, arguments) -> success.
using SubFunc = bool (*)(TGS& gs, const std::string& target, const std::string& func, const TXX& args);

// Whether the value a name gives at a bar can change when later bars arrive. A
// host that runs a formula once over many bars and reads it bar by bar (instead
// of rerunning it at every bar, as the chart does) may do so only for Never.
enum class LaterBars : std::uint8_t {
  Never,         // fixed once its bar is there
  Change,        // looks ahead: later bars change earlier values (ZIG, REFX, BACKSET, the last bar's values)
  UntilCounted,  // fixed once the bars outnumber its single-value arguments (EMA limits N to the bars there are)
};

class TFunclist {
 public:
  static constexpr int kSlots = 4000;
  static constexpr int kMaxNames = 3996;

  // Messages (a duplicate name, an unknown note) go to `sink` (stderr when null).
  explicit TFunclist(MessageSink* sink = nullptr);

  // Lower-cases the name; refuses a duplicate with a message; silently drops
  // names once the table is full.
  void Add(std::string_view name, SubFunc sf1, std::string_view note = {}, LaterBars later = LaterBars::Never);
  SubFunc getfunc(std::string_view name) const;
  std::string getnote(std::string_view name) const;
  // Never for a name the table does not hold.
  LaterBars laterBars(std::string_view name) const;
  void getfunclist(std::vector<std::string>& funclist) const;
  int count() const { return static_cast<int>(namelist.size()); }

  std::vector<std::string> namelist;
  std::vector<std::string> notelist;
  std::vector<SubFunc> sf;
  std::vector<LaterBars> later;

 private:
  int indexOf(std::string_view lowerName) const;
  MessageSink* sink_;
  std::unordered_map<std::string, int> index_;
};

}  // namespace corvane
