#pragma once
#include <functional>
#include <string>

#include "engine/Routine.h"

namespace Torvel::Common {

// Downloads remote files into a local cache folder.
class RemoteAssetSystem {
 public:
  // The cache file of an address: a hash of the whole address (scheme included) under the
  // cache folder, so no address can name a path outside it and no two addresses share a file.
  static std::string CachePath(const std::string& uri);
  static std::string CacheFolder();
  // Gives the cache path and answers whether that file exists.
  static bool TryGetCachePath(const std::string& uri, std::string& cachePath);
  // Starts the download on the shared host and returns at once. An empty address, a network or
  // HTTP error, an empty answer or a failed cache write calls failCB.
  static void DownloadAsync(const std::string& uri, std::function<void()> successCB, std::function<void()> failCB);
  // Writes the bytes to the file; false (and no file) when nothing was written.
  static bool SaveToLocal(const std::string& localPath, const std::string& bytes);

 private:
  static engine::Routine DownloadRoutine(std::string uri, std::function<void()> successCB,
                                         std::function<void()> failCB);
};

}  // namespace Torvel::Common
