/*
 * Filters the code lookup list, screens the keys typed into the price and bar-number boxes, and
 * routes the training window's keys to the order desk and the replay control. Lookup entries are
 * CODE=NAME=9 strings padded to twelve display columns; LookupMatches picks those that start with
 * the typed text, and LookupRowText lays one out as a row.
 */
#include "session/keys.h"

#include "common/format.h"
#include "common/paths.h"
#include "market/indexlist.h"
#include "session/session.h"

namespace corvane {

// ASCII bytes count one column, each lead byte of a multibyte character counts two, and
// continuation bytes count nothing. For example, "RB" followed by two CJK characters gives 2 + 2 +
// 2 = 6.
int DisplayColumns(std::string_view utf8) {
  int columns = 0;
  for (unsigned char c : utf8) {
    if (c < 0x80) ++columns;
    else if ((c & 0xC0) != 0x80) columns += 2;  // the lead byte of a wide character
  }
  return columns;
}

std::vector<std::string> InitialLookupEntries() {
  std::vector<std::string> entries;
  for (const InstrumentRec& rec : IndexInstrumentList()) {
    const int used = DisplayColumns(rec.code) + DisplayColumns(rec.name);
    // The code and name are padded with spaces up to twelve columns. For example, a used width of
    // 6 gets 6 spaces; at 12 or more there is no padding.
    entries.push_back(rec.code + "=" + rec.name + std::string(used < 12 ? 12 - used : 0, ' ') + "=9");
  }
  return entries;
}

std::vector<std::string> LookupMatches(const std::vector<std::string>& entries, std::string_view typed) {
  std::vector<std::string> out;
  // The typed text is upper-cased, but the entries are compared as they stand, byte for byte from
  // their start.
  const std::string prefix = toUpperAscii(typed);
  if (prefix.empty()) return out;
  for (const std::string& entry : entries)
    if (entry.compare(0, prefix.size(), prefix) == 0) out.emplace_back(trimBlanks(entry));
  return out;
}

std::string LookupRowText(std::string_view entry, bool showCodes) {
  if (!showCodes) return "隐藏  隐藏";
  const auto first = entry.find('=');
  const std::string_view code = entry.substr(0, first);
  std::string_view name;
  if (first != std::string_view::npos) {
    const auto second = entry.find('=', first + 1);
    // The name is the text between the first and second '=', or up to the end when there is no
    // second '='.
    name = entry.substr(first + 1, second == std::string_view::npos ? second : second - first - 1);
  }
  std::string row(code);
  // The code is padded to 8 bytes, not display columns.
  if (row.size() < 8) row.append(8 - row.size(), ' ');
  return row + std::string(name);
}

bool PriceBoxKeyAllowed(char32_t key) { return key == U'\b' || key == U'.' || (key >= U'0' && key <= U'9'); }

char32_t BarNumberBoxKey(char32_t key) {
  const bool passes = key == U'\b' || key == U'\r' || key == U'-' || key == U'.' || (key >= U'0' && key <= U'9');
  // A disallowed key is turned into '0' rather than dropped.
  return passes ? key : U'0';
}

// --- the session's key table over its parts ---

void TrainingSession::SpaceInChart() {
  const RefusalRoute toStatusBar(*this);
  if (replay_.timeSharingShown()) replay_.ToggleTickReplay();
  else replay_.TogglePlay();
}

// The checks run in order: Escape closes the multi-period view; Ctrl keys go to the order desk or
// the replay; Alt, or an open multi-period view, leaves the key unhandled; letters and digits go
// upper-cased to the lookup box.
WindowKeyResult TrainingSession::WindowKeyDown(WindowKey key, char ch, bool ctrl, bool alt, bool multiPeriodShown) {
  const RefusalRoute toStatusBar(*this);  // a key's refusal is said in the status bar
  WindowKeyResult r;
  const char upper = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
  if (key == WindowKey::Escape && multiPeriodShown) {
    r.closeMultiPeriod = r.handled = true;
    return r;
  }
  if (ctrl) {
    if (key == WindowKey::Letter) {
      r.handled = true;
      switch (upper) {
        case 'B': orderDesk_.KeyB(); break;
        case 'S': orderDesk_.KeyS(); break;
        case 'Z': orderDesk_.KeyZ(); break;
        case 'N': replay_.NextBar(); break;
        default: r.handled = false; break;
      }
    }
    // This runs after every Ctrl key, including one that no case handled.
    orderDesk_.GetCondition();
    return r;
  }
  if (alt || multiPeriodShown) return r;
  switch (key) {
    case WindowKey::Letter:
    case WindowKey::Digit:
      r.lookupChar = upper;
      r.handled = true;
      break;
    case WindowKey::PageDown:
      if (!replay_.timeSharingShown()) {
        replay_.NextBar();
        r.handled = true;
      }
      break;
    case WindowKey::PageUp:
    case WindowKey::Backspace:
      replay_.StepBack();
      r.handled = true;
      break;
    default:
      break;
  }
  return r;
}

}  // namespace corvane
