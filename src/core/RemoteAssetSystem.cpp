/*
 * Fetches remote files over HTTP and keeps each one on disk under a name hashed from its address.
 * DownloadAsync rejects an empty address and starts DownloadRoutine as a coroutine on the
 * SystemMonoEvent host. The routine waits for the response, stores the body through SaveToLocal
 * and then reports success or failure.
 */
#include "core/RemoteAssetSystem.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/SystemMonoEvent.h"
#include "engine/Application.h"
#include "engine/http/Http.h"

namespace Torvel::Common {

namespace fs = std::filesystem;

namespace {

// Two FNV-1a passes with different seeds: a stable 128-bit name for any address.
std::string HashName(const std::string& text) {
  // Both passes use the same prime, written once in decimal and once in hex. The second differs by
  // its seed, the mixed-in length and the shift in each round. Changing any of this renames every
  // cache file, so existing copies would no longer be found.
  uint64_t a = 14695981039346656037ull, b = 0x84222325cbf29ce4ull ^ text.size();
  for (unsigned char c : text) {
    a = (a ^ c) * 1099511628211ull;
    b = (b ^ c) * 0x100000001b3ull;
    b ^= b >> 29;
  }
  // Two zero-padded groups of 16 hex digits and the terminator make 33.
  char out[33];
  std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return out;
}

}  // namespace

std::string RemoteAssetSystem::CacheFolder() {
  return engine::Application::persistentDataPath() + "/remote-cache";
}

std::string RemoteAssetSystem::CachePath(const std::string& uri) {
  return CacheFolder() + "/" + HashName(uri);
}

bool RemoteAssetSystem::TryGetCachePath(const std::string& uri, std::string& cachePath) {
  cachePath = CachePath(uri);
  // With an error code, a failed file check answers false instead of throwing.
  std::error_code ec;
  return fs::is_regular_file(cachePath, ec);
}

bool RemoteAssetSystem::SaveToLocal(const std::string& localPath, const std::string& bytes) {
  if (bytes.empty() || localPath.empty()) return false;
  try {
    fs::path path(localPath);
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    // Written beside the target and moved over it, so a failed write never leaves a partial
    // file that would later be taken for a cached copy.
    fs::path tmp = path;
    tmp += ".part";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      // Closing flushes the buffer, so the check below also sees late write errors, as well as a
      // failed open.
      out.close();
      if (!out) {
        fs::remove(tmp, ec);
        return false;
      }
    }
    fs::remove(path, ec);
    fs::rename(tmp, path, ec);
    // Only the rename counts here: it overwrites ec, so having had no old file to remove does not
    // matter.
    if (ec) {
      fs::remove(tmp, ec);
      return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

void RemoteAssetSystem::DownloadAsync(const std::string& uri, std::function<void()> successCB,
                                      std::function<void()> failCB) {
  if (uri.empty()) {
    if (failCB) failCB();
    return;
  }
  if (auto* host = SystemMonoEvent::Instance()) host->StartCoroutine(DownloadRoutine(uri, successCB, failCB));
}

// The parameters are taken by value because the coroutine outlives the call that starts it, and
// references could dangle after the first wait.
engine::Routine RemoteAssetSystem::DownloadRoutine(std::string uri, std::function<void()> successCB,
                                                   std::function<void()> failCB) {
  auto op = engine::http::Get(uri);
  co_await engine::WaitForAsync{op};
  const auto& r = op->response();
  // The checks stop at the first failure, so an error answer or an empty body never reaches the
  // cache.
  bool ok = r.ok() && !r.data.empty() && SaveToLocal(CachePath(uri), r.data);
  if (ok) {
    if (successCB) successCB();
  } else if (failCB) {
    failCB();
  }
}

}  // namespace Torvel::Common
