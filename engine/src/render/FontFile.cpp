/*
 * Maps a font file into memory the first time its path is asked for and keeps the mapping in a
 * static table, so later calls skip the file work and get a new stream over the same bytes. One
 * lock covers lookup and insertion, so two threads can't map a path twice. A failure is not
 * stored, so the next call tries again.
 */
#include "FontFile.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include <SDL.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine::render_detail {

namespace {
struct Mapping {
  const void* data = nullptr;
  size_t size = 0;
};
}  // namespace

SDL_RWops* OpenFontFile(const std::string& path) {
  // Mapped pages are shared with the system's file cache and read only where a face looks.
  static std::mutex m;
  static std::map<std::string, Mapping> maps;
  std::lock_guard lock(m);
  auto it = maps.find(path);
  if (it == maps.end()) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      SDL_SetError("%s", std::strerror(errno));
      return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
      SDL_SetError("%s", st.st_size <= 0 ? "empty file" : std::strerror(errno));
      ::close(fd);
      return nullptr;
    }
    void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // Kept before close, which may change errno.
    int err = errno;
    ::close(fd);
    if (p == MAP_FAILED) {
      SDL_SetError("%s", std::strerror(err));
      return nullptr;
    }
    it = maps.emplace(path, Mapping{p, size_t(st.st_size)}).first;
  }
  return SDL_RWFromConstMem(it->second.data, static_cast<int>(it->second.size));
}

}  // namespace engine::render_detail
