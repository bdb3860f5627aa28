// Keyboard rules without windows: the lookup panel's list, the entry fields' key
// filters and the main window's shortcut keys. The view passes what was typed
// and acts on the answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The entries the lookup list offers until the first listing of data files
// replaces them: the 106 main-contract (L8) and index (L9) instruments as
// CODE=NAME=9, code and name padded with blanks to 12 display columns (a Chinese
// character counts two): "TL8=长债主连 =9", "VL8=PVC主连  =9".
std::vector<std::string> InitialLookupEntries();

// Every entry that begins with the typed text in upper case, without surrounding
// blanks, in list order. An empty text gives nothing (the panel closes).
std::vector<std::string> LookupMatches(const std::vector<std::string>& entries, std::string_view typed);

// A row of the lookup list: CODE padded with blanks to 8 characters, then NAME;
// "隐藏  隐藏" while the date and code display is off.
std::string LookupRowText(std::string_view entry, bool showCodes);

// Display columns of a UTF-8 text: ASCII one, every other character two.
int DisplayColumns(std::string_view utf8);

// Key filters of the entry fields. The quantity, stop-loss and take-profit boxes
// take Backspace ('\b'), digits and "."; any other key is discarded and
// kDigitsOnly is shown.
inline constexpr const char* kDigitsOnly = "只能输入数字!";
bool PriceBoxKeyAllowed(char32_t key);
// The bar-number box: Backspace, Enter ('\r'), "-", "." and digits pass; any other
// character is replaced by "0" (returned).
char32_t BarNumberBoxKey(char32_t key);

// Keys the main window's shortcut handler tells apart.
enum class WindowKey { Other, Letter, Digit, PageDown, PageUp, Backspace, Escape };

// What the window does with a key its key preview saw (the session has already
// carried out the training and order commands).
struct WindowKeyResult {
  bool handled = false;         // consumed: the focused control does not see it
  char lookupChar = 0;          // open the lookup panel with this character
  bool closeMultiPeriod = false;
};

}  // namespace corvane
