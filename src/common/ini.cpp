/*
 * Keeps an INI document in memory as an ordered list of sections, each an ordered list of
 * key/value entries, with every name lookup case-insensitive through equalsIgnoreCase. load reads
 * and decodes the file and hands the text to parse; the read and write methods work on these
 * lists; save serialises with toText and writes GBK bytes to the path set by the last load or
 * saveAs. Comment lines are not kept, so a load followed by a save drops them.
 */
#include "common/ini.h"

#include "common/format.h"
#include "common/paths.h"
#include "common/text.h"

#include <system_error>

namespace corvane {

// The result of load is discarded, so an unreadable file leaves an empty INI.
IniFile::IniFile(std::filesystem::path path) { load(path); }

bool IniFile::load(const std::filesystem::path& path, std::string* error) {
  // The path is stored before anything can fail, so a later save targets it even after a failed
  // load.
  path_ = path;
  sections_.clear();
  std::error_code ec;
  // An error from exists counts as a missing file: true with no sections.
  if (!std::filesystem::exists(path, ec)) return true;
  std::string bytes;
  if (!readFileBytes(path, bytes, error)) return false;
  parse(decodeText(bytes));
  return true;
}

void IniFile::parse(std::string_view text) {
  sections_.clear();
  Section* current = nullptr;
  forEachLine(text, [&](std::string_view raw, std::size_t) {
    std::string_view line = trimBlanks(raw);
    if (line.empty() || line.front() == ';') return;
    // A bracketed line opens a section; a repeated name, in any case, continues the existing
    // section rather than adding a second one.
    if (line.front() == '[' && line.back() == ']') {
      std::string name(trimBlanks(line.substr(1, line.size() - 2)));
      current = findSection(name);
      if (!current) {
        sections_.push_back({name, {}});
        current = &sections_.back();
      }
      return;
    }
    auto eq = line.find('=');
    // Lines without '=' and entries before the first section header are dropped.
    if (eq == std::string_view::npos || !current) return;
    std::string key(trimBlanks(line.substr(0, eq)));
    std::string value(trimBlanks(line.substr(eq + 1)));
    for (auto& e : current->entries)
      if (equalsIgnoreCase(e.key, key)) return;  // the first occurrence wins, as on the original platform
    current->entries.push_back({key, value});
  });
}

std::string IniFile::toText() const {
  std::string out;
  for (const auto& s : sections_) {
    // Each section is followed by a blank line, its entries written as key=value with no spaces
    // around '='.
    out += "[" + s.name + "]\r\n";
    for (const auto& e : s.entries) out += e.key + "=" + e.value + "\r\n";
    out += "\r\n";
  }
  return out;
}

bool IniFile::save(std::string* error) const { return replaceFileBytes(path_, utf8ToGbk(toText()), error); }

bool IniFile::saveAs(const std::filesystem::path& path, std::string* error) {
  path_ = path;
  return save(error);
}

IniFile::Section* IniFile::findSection(std::string_view name) {
  for (auto& s : sections_)
    if (equalsIgnoreCase(s.name, name)) return &s;
  return nullptr;
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
  // Casts away const only to share the lookup; the non-const overload changes nothing.
  return const_cast<IniFile*>(this)->findSection(name);
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const {
  if (const Section* s = findSection(section))
    for (const auto& e : s->entries)
      if (equalsIgnoreCase(e.key, key)) return e.value;
  return std::string(def);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int def) const {
  // The empty default makes a missing key fail the parse too, yielding def.
  return strToIntDef(readString(section, key, ""), def);
}

double IniFile::readFloat(std::string_view section, std::string_view key, double def) const {
  return strToFloatDef(readString(section, key, ""), def);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const {
  // "0" gives false and "2" true; "yes" is not a number and gives def.
  return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
  Section* s = findSection(section);
  if (!s) {
    // A new section goes to the end; the pointer is taken after push_back, so the growth cannot
    // leave it dangling.
    sections_.push_back({std::string(section), {}});
    s = &sections_.back();
  }
  for (auto& e : s->entries)
    if (equalsIgnoreCase(e.key, key)) {
      e.value = value;
      return;
    }
  s->entries.push_back({std::string(key), std::string(value)});
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value) {
  writeString(section, key, std::to_string(value));
}

void IniFile::writeFloat(std::string_view section, std::string_view key, double value) {
  writeString(section, key, formatNum(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
  writeString(section, key, value ? "1" : "0");
}

bool IniFile::sectionExists(std::string_view section) const { return findSection(section) != nullptr; }

bool IniFile::valueExists(std::string_view section, std::string_view key) const {
  if (const Section* s = findSection(section))
    for (const auto& e : s->entries)
      if (equalsIgnoreCase(e.key, key)) return true;
  return false;
}

void IniFile::eraseSection(std::string_view section) {
  // Removes every section whose name matches, not just the first.
  std::erase_if(sections_, [&](const Section& s) { return equalsIgnoreCase(s.name, section); });
}

void IniFile::deleteKey(std::string_view section, std::string_view key) {
  if (Section* s = findSection(section))
    std::erase_if(s->entries, [&](const Entry& e) { return equalsIgnoreCase(e.key, key); });
}

std::vector<std::string> IniFile::sections() const {
  std::vector<std::string> out;
  for (const auto& s : sections_) out.push_back(s.name);
  return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
  std::vector<std::string> out;
  if (const Section* s = findSection(section))
    for (const auto& e : s->entries) out.push_back(e.key);
  return out;
}

}  // namespace corvane
