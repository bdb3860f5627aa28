// Any bytes as an INI file: what is read writes out as text that reads back to the
// same sections, keys and values; the typed readers take any value.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/ini.h"
#include "common/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  IniFile ini;
  ini.parse(decodeText(bytes));

  const std::string text = ini.toText();
  IniFile again, rebuilt;
  again.parse(text);
  if (again.toText() != text || again.sections() != ini.sections()) std::abort();
  for (const std::string& section : ini.sections()) {
    if (!ini.sectionExists(section) || again.keys(section) != ini.keys(section)) std::abort();
    if (ini.keys(section).empty()) {  // the setters make a section with its first key
      rebuilt.writeString(section, "k", "v");
      rebuilt.deleteKey(section, "k");
    }
    for (const std::string& key : ini.keys(section)) {
      const std::string value = ini.readString(section, key);
      if (!ini.valueExists(section, key) || again.readString(section, key, "<none>") != value) std::abort();
      (void)ini.readInteger(section, key, 0);
      (void)ini.readFloat(section, key, 0);
      (void)ini.readBool(section, key, false);
      rebuilt.writeString(section, key, value);
    }
  }
  // Written through the setters, the same file comes out; stored as GBK, it reads back
  // the same unless GBK could not hold some character.
  if (rebuilt.toText() != text) std::abort();
  const std::string gbk = encodeText(text, TextEncoding::Gbk);
  if (gbkToUtf8(gbk) == text) {
    IniFile fromGbk;
    fromGbk.parse(decodeText(gbk));
    if (fromGbk.toText() != text) std::abort();
  }
  for (const std::string& section : ini.sections()) {
    ini.deleteKey(section, "x");
    ini.eraseSection(section);
  }
  if (!ini.sections().empty()) std::abort();
  return 0;
}
