/*
 * Loads pictures as textures, either from the network or from the cache files that
 * RemoteAssetSystem names and writes. LoadTextureAsync picks the source, and DownloadTextureAsync
 * always uses the address itself. Both go through Start into TextureRoutine, which fetches, checks
 * the decoded texture, saves the bytes if asked and calls back.
 */
#include "core/RemoteTextureSystem.h"

#include <filesystem>

#include "core/RemoteAssetSystem.h"
#include "core/SystemMonoEvent.h"
#include "engine/http/Http.h"

namespace Torvel::Common {

bool RemoteTextureSystem::HasTextureCache(const std::string& uri) {
  std::string path;
  return RemoteAssetSystem::TryGetCachePath(uri, path);
}

bool RemoteTextureSystem::SaveTextureToLocal(const std::string& localPath, const std::string& bytes) {
  return RemoteAssetSystem::SaveToLocal(localPath, bytes);
}

void RemoteTextureSystem::Start(std::string source, std::string cacheKey, TextureCB successCB,
                                std::function<void()> failCB, bool saveLocal) {
  if (source.empty()) {
    if (failCB) failCB();
    return;
  }
  if (auto* host = SystemMonoEvent::Instance())
    host->StartCoroutine(
        TextureRoutine(std::move(source), std::move(cacheKey), std::move(successCB), std::move(failCB), saveLocal));
}

void RemoteTextureSystem::DownloadTextureAsync(const std::string& uri, std::function<void()> successCB,
                                               std::function<void()> failCB) {
  // The picture is still decoded although the caller gets no texture, so data that fails to decode
  // is not cached.
  Start(
      uri, uri,
      [successCB](std::shared_ptr<engine::Texture2D>) {
        if (successCB) successCB();
      },
      failCB, true);
}

void RemoteTextureSystem::LoadTextureAsync(const std::string& uri, TextureCB finishCB, std::function<void()> failCB) {
  // Checked before the lookup, since even an empty address hashes to a cache path.
  if (uri.empty()) {
    if (failCB) failCB();
    return;
  }
  std::string cached;
  if (RemoteAssetSystem::TryGetCachePath(uri, cached))
    Start("file://" + std::filesystem::absolute(cached).string(), uri, finishCB, failCB, false);
  else
    Start(uri, uri, finishCB, failCB, true);
}

engine::Routine RemoteTextureSystem::TextureRoutine(std::string source, std::string cacheKey, TextureCB successCB,
                                                    std::function<void()> failCB, bool saveLocal) {
  auto op = engine::http::GetTexture(source);
  co_await engine::WaitForAsync{op};
  const auto& r = op->response();
  std::shared_ptr<engine::Texture2D> tex = r.ok() ? op->texture() : nullptr;
  // 8 x 8 is what undecodable picture data turns into on the platform: taken as a failure.
  bool ok = tex && !(tex->width() == 8 && tex->height() == 8);
  // The bytes are saved as received, not encoded again from the texture. A failed save counts as a
  // failure, so failCB runs even though the texture was decoded.
  if (ok && saveLocal) ok = RemoteAssetSystem::SaveToLocal(RemoteAssetSystem::CachePath(cacheKey), r.data);
  if (ok) {
    if (successCB) successCB(tex);
  } else if (failCB) {
    failCB();
  }
}

std::shared_ptr<engine::Sprite> RemoteTextureSystem::Texture2DToSprite(
    const std::shared_ptr<engine::Texture2D>& texture) {
  if (!texture) return nullptr;
  auto s = engine::Sprite::Create(texture, texture->name);
  // The rectangle is in pixels: a 256 x 128 texture gives 0, 0, 256, 128.
  s->rect = engine::Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
  return s;
}

}  // namespace Torvel::Common
