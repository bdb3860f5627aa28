// A whole file mapped read-only into memory (an empty view for an empty file).
#pragma once

#include <filesystem>
#include <string_view>

namespace corvane {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // False when the file cannot be opened or mapped.
  bool open(const std::filesystem::path& path);
  std::string_view bytes() const { return {data_, size_}; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapping_ = nullptr;
};

}  // namespace corvane
