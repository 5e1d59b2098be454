#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/Routine.h"
#include "engine/render/Texture.h"

namespace Torvel::Common {

// Downloads pictures, keeps them as cache files and decodes them into textures.
class RemoteTextureSystem {
 public:
  using TextureCB = std::function<void(std::shared_ptr<engine::Texture2D>)>;

  static bool HasTextureCache(const std::string& uri);
  // Downloads and caches the picture; successCB gets no texture.
  static void DownloadTextureAsync(const std::string& uri, std::function<void()> successCB,
                                   std::function<void()> failCB);
  // From the cache file when there is one (no network, no rewrite), else downloads and caches.
  static void LoadTextureAsync(const std::string& uri, TextureCB finishCB, std::function<void()> failCB);
  static bool SaveTextureToLocal(const std::string& localPath, const std::string& bytes);
  // A sprite over the whole texture; null for no texture.
  static std::shared_ptr<engine::Sprite> Texture2DToSprite(const std::shared_ptr<engine::Texture2D>& texture);

 private:
  // `cacheKey` is the address whose cache file is written when `saveLocal` is set.
  static engine::Routine TextureRoutine(std::string source, std::string cacheKey, TextureCB successCB,
                                        std::function<void()> failCB, bool saveLocal);
  static void Start(std::string source, std::string cacheKey, TextureCB successCB, std::function<void()> failCB,
                    bool saveLocal);
};

}  // namespace Torvel::Common
