#include "PaintedCache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "engine/Debug.h"
#include "engine/render/Adler32.h"

namespace engine::render_detail {
namespace {

constexpr char kMagic[4] = {'K', 'P', 'C', '1'};

struct Header {
  char magic[4];
  int32_t w, h;
  uint32_t sum;  // Adler-32 of the pixels
};

struct State {
  std::string folder;
  bool made = false;    // the folder exists
  bool warned = false;  // a failed write was logged once
};
State& S() {
  static State s;
  return s;
}

// Beside `folder`, the folders of other builds: all but the newest few are removed, so builds
// that come and go do not fill the disk.
void LetGoOfOldFolders(const std::string& folder) {
  constexpr size_t kKept = 4;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path self(folder);
  std::vector<std::pair<fs::file_time_type, fs::path>> others;
  for (fs::directory_iterator it(self.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fe;
    if (it->path() != self && it->is_directory(fe)) others.emplace_back(it->last_write_time(fe), it->path());
  }
  if (others.size() < kKept) return;
  std::sort(others.begin(), others.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (size_t i = kKept - 1; i < others.size(); ++i) fs::remove_all(others[i].second, ec);
}

}  // namespace

void PaintedCache::SetFolder(std::string dir) {
  S().folder = std::move(dir);
  S().made = false;
}
const std::string& PaintedCache::Folder() {
  return S().folder;
}

std::string PaintedCache::PathOf(uint64_t id) {
  if (S().folder.empty()) return {};
  char name[24];
  std::snprintf(name, sizeof name, "%016llx.px", static_cast<unsigned long long>(id));
  return S().folder + "/" + name;
}

bool PaintedCache::Read(uint64_t id, int32_t w, int32_t h, uint8_t* pixels) {
  const std::string path = PathOf(id);
  const size_t bytes = size_t(std::max(0, w)) * size_t(std::max(0, h)) * 4;
  if (path.empty() || bytes == 0 || !pixels) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  Header head{};
  bool ok = std::fread(&head, sizeof head, 1, f) == 1 && std::memcmp(head.magic, kMagic, 4) == 0 && head.w == w &&
            head.h == h && std::fread(pixels, 1, bytes, f) == bytes && std::fgetc(f) == EOF;
  std::fclose(f);
  if (ok && Adler32(1, pixels, bytes) == head.sum) return true;
  // A cut or damaged entry is painted again (and written over).
  std::memset(pixels, 0, bytes);
  return false;
}

void PaintedCache::Write(uint64_t id, int32_t w, int32_t h, const uint8_t* pixels) {
  State& s = S();
  const std::string path = PathOf(id);
  const size_t bytes = size_t(std::max(0, w)) * size_t(std::max(0, h)) * 4;
  if (path.empty() || bytes == 0 || !pixels) return;
  std::error_code ec;
  if (!s.made) {
    std::filesystem::create_directories(s.folder, ec);
    s.made = !ec;
    if (s.made) LetGoOfOldFolders(s.folder);
  }
  // Another run may write the same entry at the same time: each writes its own file and renames.
  const std::string part = path + "." + std::to_string(::getpid()) + ".part";
  Header head{};
  std::memcpy(head.magic, kMagic, 4);
  head.w = w;
  head.h = h;
  head.sum = Adler32(1, pixels, bytes);
  std::FILE* f = std::fopen(part.c_str(), "wb");
  bool ok = f && std::fwrite(&head, sizeof head, 1, f) == 1 && std::fwrite(pixels, 1, bytes, f) == bytes;
  if (f) ok &= std::fclose(f) == 0;
  if (ok) std::filesystem::rename(part, path, ec);
  if (!ok || ec) {
    std::filesystem::remove(part, ec);
    // Only a later start is slower: said once, not as a fault.
    if (!s.warned) Debug::Log("Art: painted pictures can't be kept in '" + s.folder + "'; they are painted each start");
    s.warned = true;
  }
}

}  // namespace engine::render_detail
