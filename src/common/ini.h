// INI files: sections and keys matched case-insensitively, order and text kept,
// stored as GBK with CR LF (read: BOM selects UTF-8/UTF-16). Values are UTF-8 in memory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class IniFile {
 public:
  IniFile() = default;
  explicit IniFile(std::filesystem::path path);  // loads when the file exists

  // A missing file gives an empty INI and true; an unreadable one false.
  bool load(const std::filesystem::path& path, std::string* error = nullptr);
  bool save(std::string* error = nullptr) const;  // to the path given last
  bool saveAs(const std::filesystem::path& path, std::string* error = nullptr);
  const std::filesystem::path& path() const { return path_; }

  std::string readString(std::string_view section, std::string_view key, std::string_view def = {}) const;
  // Not a number -> def.
  int readInteger(std::string_view section, std::string_view key, int def) const;
  double readFloat(std::string_view section, std::string_view key, double def) const;
  // "0" is false, any other number true; not a number -> def.
  bool readBool(std::string_view section, std::string_view key, bool def) const;

  void writeString(std::string_view section, std::string_view key, std::string_view value);
  void writeInteger(std::string_view section, std::string_view key, int value);
  void writeFloat(std::string_view section, std::string_view key, double value);  // "%.4f"
  void writeBool(std::string_view section, std::string_view key, bool value);     // "1"/"0"

  bool sectionExists(std::string_view section) const;
  bool valueExists(std::string_view section, std::string_view key) const;
  void eraseSection(std::string_view section);
  void deleteKey(std::string_view section, std::string_view key);
  std::vector<std::string> sections() const;
  std::vector<std::string> keys(std::string_view section) const;

  std::string toText() const;  // UTF-8, CR LF
  void parse(std::string_view utf8Text);

 private:
  struct Entry { std::string key, value; };
  struct Section { std::string name; std::vector<Entry> entries; };
  Section* findSection(std::string_view name);
  const Section* findSection(std::string_view name) const;
  std::filesystem::path path_;
  std::vector<Section> sections_;
};

}  // namespace corvane
