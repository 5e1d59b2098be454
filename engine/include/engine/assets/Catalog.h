#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine::assets {

enum class AssetType : int32_t { Prefab, Sprite, Texture, Text, Data, Audio, Font, Atlas, Unknown };

AssetType ParseAssetType(const std::string& text);
const char* AssetTypeName(AssetType t);

// One addressable asset: a key, its type and the file behind it.
struct CatalogEntry {
  std::string key;
  AssetType type = AssetType::Unknown;
  std::string path;                  // relative to the assets folder, or to the remote source
  std::vector<std::string> labels;   // e.g. "preload"
  std::string group = "local";       // "local" or "remote"
  std::vector<std::string> deps;     // keys that must be downloaded with this one
  int64_t size = -1;                 // download size in bytes; -1: ask the source
  std::vector<std::string> files;    // fonts: faces in fallback order (relative, or system fonts)
  std::vector<std::string> sprites;  // atlases (and picture folders): the sprite names held
  bool remote() const { return group == "remote"; }
};

// The list of keys (assets/catalog.json; format in engine/src/assets/README.md).
class Catalog {
 public:
  // Reads a catalogue file; `assetsDir` is where folder rules are scanned. False (with `error`)
  // when the file is unreadable or malformed; the catalogue is then left as it was.
  bool LoadFile(const std::string& file, const std::string& assetsDir, std::string& error);
  bool LoadText(const std::string& json, const std::string& assetsDir, std::string& error);

  const CatalogEntry* Find(const std::string& key) const;
  std::vector<const CatalogEntry*> WithLabel(const std::string& label) const;
  // The entries a key or label stands for, with their dependencies, each once.
  std::vector<const CatalogEntry*> Resolve(const std::string& keyOrLabel) const;
  const std::map<std::string, CatalogEntry>& entries() const { return entries_; }
  const std::string& remoteSource() const { return remoteSource_; }
  void Add(CatalogEntry e);
  void Clear();

 private:
  std::map<std::string, CatalogEntry> entries_;
  std::string remoteSource_;
};

// True for a relative path that stays inside its folder (no "..", no root, no backslash).
bool IsSafeRelativePath(const std::string& path);
// A font face a catalogue may name: inside the assets folder, or one of the system's fonts.
bool IsAllowedFontFile(const std::string& path);

}  // namespace engine::assets
