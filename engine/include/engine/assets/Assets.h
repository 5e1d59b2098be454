#pragma once
// The addressable asset loader: keys of the catalogue to loaded assets, instances, downloads.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetHandle.h"
#include "engine/assets/Catalog.h"

namespace engine {
class AudioClip;
class Font;
class Sprite;
class Texture2D;
}  // namespace engine

namespace engine::assets {

// What a sprite key resolves to; the renderer loads the pixels from `path` (or draws a
// placeholder when the file is missing).
struct SpriteAsset {
  std::string key;      // the whole address, e.g. "Icons[coin]"
  std::string baseKey;  // "Icons"
  std::string subName;  // "coin"; empty for a plain key
  std::string path;     // absolute file path; may not exist
  bool fileExists = false;
};

// A named set of sprites: an "atlas" entry listing its names, or a folder of pictures. Each sprite
// is drawn as the address "key[name]" is (its picture file, else the art table).
struct SpriteAtlas {
  std::string key;
  std::vector<std::string> names;
  std::string folder;  // absolute; the pictures of a folder atlas, empty otherwise
  bool Contains(const std::string& name) const;
  // Null for a name the atlas does not hold. Sprites are made once per atlas.
  std::shared_ptr<Sprite> GetSprite(const std::string& name) const;

 private:
  mutable std::map<std::string, std::shared_ptr<Sprite>> made_;
};

struct TextAsset {
  std::string key;
  std::string path;
  std::string text;  // the file's bytes
};

// A JSON data asset (lists and dictionaries).
struct DataAsset {
  std::string key;
  nlohmann::json data;
};

struct FontAsset {
  std::string key;
  std::string path;                // the primary face
  std::vector<std::string> files;  // every face, primary first, as absolute paths
};

struct ResourceLocation {
  std::string key;
  std::string path;  // absolute: the assets folder, or the cache for remote entries
  AssetType type = AssetType::Unknown;
  bool remote = false;
};

// Splits "name[sub]" into its two parts; false for any other text.
bool SplitSubAddress(const std::string& address, std::string& name, std::string& sub);

// How a requested type is made from a file. Built-in types are specialised in the loader; any
// other type is read from a data asset's JSON with its from_json conversion.
struct LoadContext {
  const CatalogEntry* entry = nullptr;
  std::string address;  // as asked, with a sub-name
  std::string subName;
  std::string path;  // absolute
  std::string* error = nullptr;
  bool ReadAll(std::string& out) const;
};

template <class T, class = void>
struct AssetMaker {
  static std::shared_ptr<void> Make(const LoadContext& c) {
    std::string text;
    if (!c.ReadAll(text)) return nullptr;
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
      *c.error = "not JSON: " + c.address;
      return nullptr;
    }
    try {
      return std::make_shared<T>(j.get<T>());
    } catch (const std::exception& e) {
      *c.error = "data asset " + c.address + " does not fit: " + e.what();
      return nullptr;
    }
  }
};
template <>
struct AssetMaker<GameObject> {
  static std::shared_ptr<void> Make(const LoadContext& c);
};
template <>
struct AssetMaker<SpriteAsset> {
  static std::shared_ptr<void> Make(const LoadContext& c);
};
template <>
struct AssetMaker<TextAsset> {
  static std::shared_ptr<void> Make(const LoadContext& c);
};
template <>
struct AssetMaker<SpriteAtlas> {
  static std::shared_ptr<void> Make(const LoadContext& c);
};
template <>
struct AssetMaker<DataAsset> {
  static std::shared_ptr<void> Make(const LoadContext& c);
};
template <>
struct AssetMaker<FontAsset> {
  static std::shared_ptr<void> Make(const LoadContext& c);
};
template <>
struct AssetMaker<AudioClip> {
  static std::shared_ptr<void> Make(const LoadContext& c);
};
template <>
struct AssetMaker<Texture2D> {
  static std::shared_ptr<void> Make(const LoadContext& c);
};
// The text engine's font from a font entry's faces.
template <>
struct AssetMaker<Font> {
  static std::shared_ptr<void> Make(const LoadContext& c);
};
// The renderer's sprite: the picture file, or the key's placeholder when there is none.
template <>
struct AssetMaker<Sprite> {
  static std::shared_ptr<void> Make(const LoadContext& c);
};

class Loader {
 public:
  using Maker = std::shared_ptr<void> (*)(const LoadContext&);
  // Builds a detached template object from a prefab file (registered by the prefab system).
  using PrefabFactory = std::function<std::unique_ptr<GameObject>(const std::string& key, const std::string& path)>;

  // Reads the catalogue (assets/catalog.json). Other calls initialise on first use too.
  static Handle Initialize();
  static Catalog& catalog();
  // The folder keys are resolved in (default: the runtime's assets folder); reads its catalog.json.
  static void SetAssetsFolder(std::string dir);
  static const std::string& assetsFolder();
  // Why the catalogue could not be read (missing, unreadable, malformed); empty when it was.
  static const std::string& catalogError();
  static void SetPrefabFactory(PrefabFactory f);
  static const PrefabFactory& prefabFactory();
  // Where remote entries come from: a folder or an http(s) URL (loopback in tests); overrides
  // the catalogue's "remoteSource". Downloads go to <profile>/asset-cache.
  static void SetRemoteSource(std::string folderOrUrl);
  static std::string cacheDir();
  static bool IsCached(const CatalogEntry& e);

  template <class T>
  static AsyncOperationHandle<T> LoadAssetAsync(const std::string& key) {
    return AsyncOperationHandle<T>(StartLoad(key, typeid(T), &AssetMaker<T>::Make));
  }
  // Instantiates the prefab under `parent`; the instance holds a reference on the key until
  // ReleaseInstance.
  static AsyncOperationHandle<GameObject> InstantiateAsync(const std::string& key, Transform* parent = nullptr,
                                                           bool worldPositionStays = false);
  static AsyncOperationHandle<std::vector<ResourceLocation>> LoadResourceLocationsAsync(const std::string& keyOrLabel);
  // Bytes still to download for a key or label (0 when all is cached or local).
  static AsyncOperationHandle<int64_t> GetDownloadSizeAsync(const std::string& keyOrLabel);
  // Fetches every remote entry of a key or label into the cache. A second call for the same key
  // while one runs joins it.
  static Handle DownloadDependenciesAsync(const std::string& keyOrLabel, bool autoReleaseHandle = false);

  // Gives a handle back: a load's reference on its key is dropped (the asset is unloaded when no
  // reference is left); an instantiation's object is released as by ReleaseInstance.
  template <class T>
  static void Release(const AsyncOperationHandle<T>& h) {
    ReleaseState(h.state());
  }
  // Gives back one reference on whichever key loaded this asset object; false when none did.
  static bool ReleaseAsset(const void* asset);
  // Destroys an instance made by InstantiateAsync and drops its reference; false for other objects.
  static bool ReleaseInstance(GameObject* instance);
  // References held on a key (loads plus live instances).
  static int32_t RefCount(const std::string& key);
  static bool IsLoaded(const std::string& key);

 private:
  static std::shared_ptr<detail::OpState> StartLoad(const std::string& key, std::type_index type, Maker make);
  static void ReleaseState(const std::shared_ptr<detail::OpState>& op);
};

// Assets by path under assets/resources/, loaded at once. The extension is optional.
class Resources {
 public:
  template <class T>
  static std::shared_ptr<T> Load(const std::string& path) {
    return std::static_pointer_cast<T>(LoadErased(path, typeid(T), &AssetMaker<T>::Make));
  }
  static std::string ResolvePath(const std::string& path);

 private:
  static std::shared_ptr<void> LoadErased(const std::string& path, std::type_index type, Loader::Maker make);
};

}  // namespace engine::assets
