#include "PaintedCache.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

}  // namespace

void PaintedCache::SetFolder(std::string dir) {
  S().folder = std::move(dir);
  S().made = false;
}
const std::string& PaintedCache::Folder() { return S().folder; }

std::string PaintedCache::PathOf(uint64_t id) {
  if (S().folder.empty()) return {};
  char name[24];
  std::snprintf(name, sizeof name, "%016llx.px", static_cast<unsigned long long>(id));
  return S().folder + "/" + name;
}

bool PaintedCache::Read(uint64_t id, int32_t w, int32_t h, std::vector<uint8_t>& pixels) {
  const std::string path = PathOf(id);
  const size_t bytes = size_t(std::max(0, w)) * size_t(std::max(0, h)) * 4;
  if (path.empty() || bytes == 0 || pixels.size() != bytes) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  Header head{};
  bool ok = std::fread(&head, sizeof head, 1, f) == 1 && std::memcmp(head.magic, kMagic, 4) == 0 && head.w == w &&
            head.h == h && std::fread(pixels.data(), 1, bytes, f) == bytes && std::fgetc(f) == EOF;
  std::fclose(f);
  if (ok && Adler32(1, pixels.data(), bytes) == head.sum) return true;
  // A cut or damaged entry is painted again (and written over).
  std::fill(pixels.begin(), pixels.end(), 0);
  return false;
}

void PaintedCache::Write(uint64_t id, int32_t w, int32_t h, const std::vector<uint8_t>& pixels) {
  State& s = S();
  const std::string path = PathOf(id);
  if (path.empty() || pixels.size() != size_t(w) * size_t(h) * 4 || pixels.empty()) return;
  std::error_code ec;
  if (!s.made) {
    std::filesystem::create_directories(s.folder, ec);
    s.made = !ec;
  }
  // Another run may write the same entry at the same time: each writes its own file and renames.
  const std::string part = path + "." + std::to_string(::getpid()) + ".part";
  Header head{};
  std::memcpy(head.magic, kMagic, 4);
  head.w = w;
  head.h = h;
  head.sum = Adler32(1, pixels.data(), pixels.size());
  std::FILE* f = std::fopen(part.c_str(), "wb");
  bool ok = f && std::fwrite(&head, sizeof head, 1, f) == 1 &&
            std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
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
