/*
 * Maps a whole regular file read-only with POSIX mmap, pre-faulting its pages, and unmaps it when
 * the object is destroyed.
 */
#include "market/mappedfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

MappedFile::~MappedFile() {
  if (mapping_) munmap(mapping_, size_);
}

bool MappedFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // An empty regular file is not mapped, because mmap rejects a zero length. It still counts as
  // success and leaves bytes() empty.
  if (ok && st.st_size > 0) {
    void* m = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (m == MAP_FAILED) {
      ok = false;
    } else {
      mapping_ = m;
      data_ = static_cast<const char*>(m);
      size_ = static_cast<std::size_t>(st.st_size);
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace corvane
