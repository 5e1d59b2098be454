/*
 * Reads the JSON asset catalogue, which maps keys to types, paths, labels and dependencies, and
 * answers lookups on it. LoadFile hands the text to LoadText, which scans the disk for the folder
 * rules, lays the explicit entries over the result and then moves the finished map into place.
 * Type names and paths are checked as they are read. Find, WithLabel and Resolve return pointers
 * into that map, so callers must not keep them across a reload or Clear.
 */
#include "engine/assets/Catalog.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/prefab/PrefabJson.h"

namespace engine::assets {

namespace fs = std::filesystem;

// Names match exactly, including case. Anything else becomes Unknown, which rejects the folder
// rule or entry that used it.
AssetType ParseAssetType(const std::string& t) {
  if (t == "prefab") return AssetType::Prefab;
  if (t == "sprite") return AssetType::Sprite;
  if (t == "texture") return AssetType::Texture;
  if (t == "text") return AssetType::Text;
  if (t == "data") return AssetType::Data;
  if (t == "audio") return AssetType::Audio;
  if (t == "font") return AssetType::Font;
  if (t == "atlas") return AssetType::Atlas;
  return AssetType::Unknown;
}

const char* AssetTypeName(AssetType t) {
  switch (t) {
    case AssetType::Prefab:
      return "prefab";
    case AssetType::Sprite:
      return "sprite";
    case AssetType::Texture:
      return "texture";
    case AssetType::Text:
      return "text";
    case AssetType::Data:
      return "data";
    case AssetType::Audio:
      return "audio";
    case AssetType::Font:
      return "font";
    case AssetType::Atlas:
      return "atlas";
    case AssetType::Unknown:
      break;
  }
  return "unknown";
}

// Works on the text alone and asks nothing of the file system. Parts are compared whole, so
// "a/../b" is refused while "a..b/c" passes.
bool IsSafeRelativePath(const std::string& path) {
  if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos || path.find('\0') != std::string::npos)
    return false;
  std::stringstream ss(path);
  std::string part;
  while (std::getline(ss, part, '/'))
    if (part == "..") return false;
  return true;
}

bool IsAllowedFontFile(const std::string& path) {
  static const std::string kSystem = "/usr/share/fonts/";
  // The system prefix is cut off so that the rest can meet the relative rule; any other absolute
  // path fails on its leading slash.
  if (path.rfind(kSystem, 0) == 0) return IsSafeRelativePath(path.substr(kSystem.size()));
  return IsSafeRelativePath(path);
}

namespace {

std::vector<std::string> Strings(const nlohmann::json& j, const char* name) {
  std::vector<std::string> out;
  // A missing or non-array member gives an empty list, and elements that are not strings are
  // skipped rather than reported.
  if (auto it = j.find(name); it != j.end() && it->is_array())
    for (auto& v : *it)
      if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

bool ReadEntry(const std::string& key, const nlohmann::json& j, CatalogEntry& e, std::string& error) {
  if (!j.is_object()) {
    error = "catalogue entry " + key + " is not an object";
    return false;
  }
  e.key = key;
  // value() throws when a member exists with the wrong type; LoadText catches that and turns it
  // into an error.
  e.type = ParseAssetType(j.value("type", ""));
  e.path = j.value("path", "");
  e.group = j.value("group", "local");
  e.labels = Strings(j, "labels");
  e.deps = Strings(j, "deps");
  e.size = j.value("size", static_cast<int64_t>(-1));
  e.files = Strings(j, "files");
  e.sprites = Strings(j, "sprites");
  for (auto& f : e.files)
    if (!IsAllowedFontFile(f)) {
      error = "catalogue entry " + key + " names a font outside the assets and system font folders: " + f;
      return false;
    }
  // An entry that lists only files takes the first as its path. This must come before the checks
  // below, which then cover it.
  if (e.path.empty() && !e.files.empty()) e.path = e.files.front();
  // A remote path is joined to both the source and the cache folder, so it must be present and
  // relative. A local entry may leave it empty.
  if (e.remote() && !IsSafeRelativePath(e.path)) {
    error = "catalogue entry " + key + " is remote but has no relative path";
    return false;
  }
  if (e.type == AssetType::Unknown) {
    error = "catalogue entry " + key + " has an unknown type";
    return false;
  }
  if (!e.path.empty() && !IsSafeRelativePath(e.path) && !(e.type == AssetType::Font && IsAllowedFontFile(e.path))) {
    error = "catalogue entry " + key + " has a path that leaves its folder: " + e.path;
    return false;
  }
  return true;
}

}  // namespace

bool Catalog::LoadFile(const std::string& file, const std::string& assetsDir, std::string& error) {
  std::ifstream f(file);
  if (!f) {
    error = "can't read the asset catalogue " + file;
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  return LoadText(ss.str(), assetsDir, error);
}

bool Catalog::LoadText(const std::string& text, const std::string& assetsDir, std::string& error) {
  nlohmann::json j = ParseJson(text);
  if (j.is_discarded() || !j.is_object()) {
    error = "the asset catalogue is not a JSON object";
    return false;
  }
  // A value of the wrong type anywhere rejects the whole catalogue, as a malformed one does.
  try {
    // Entries gather in a local map, so an error in a rule or an entry returns with entries_ still
    // as it was.
    std::map<std::string, CatalogEntry> entries;
    // Folder rules first, so explicit entries can override what a scan found.
    if (auto it = j.find("folders"); it != j.end() && it->is_array()) {
      for (auto& rule : *it) {
        std::string dir = rule.value("dir", "");
        std::vector<std::string> exts;
        if (auto e = rule.find("ext"); e != rule.end()) {
          if (e->is_string())
            exts.push_back(e->get<std::string>());
          else
            exts = Strings(rule, "ext");
        }
        AssetType type = ParseAssetType(rule.value("type", ""));
        // An empty dir fails the path check as well, so a rule has to name a folder below the
        // assets folder.
        if (type == AssetType::Unknown || !IsSafeRelativePath(dir)) {
          error = "a folder rule of the asset catalogue is invalid";
          return false;
        }
        std::string prefix = rule.value("keyPrefix", "");
        bool folderKeys = rule.value("folderKeys", false);
        auto labels = Strings(rule, "labels");
        std::error_code ec;
        fs::path root = fs::path(assetsDir) / dir;
        // A rule whose folder doesn't exist adds nothing and is no error.
        if (!fs::is_directory(root, ec)) continue;
        for (auto dit = fs::recursive_directory_iterator(root, ec); !ec && dit != fs::recursive_directory_iterator();
             dit.increment(ec)) {
          const fs::path& p = dit->path();
          // The walk builds each path from `root`: no need to ask the file system where it lies.
          std::string rel = p.lexically_relative(root).generic_string();
          CatalogEntry e;
          e.type = type;
          e.labels = labels;
          if (dit->is_directory()) {
            // A folder of pictures is an atlas: "Folder[Name]" addresses Folder/Name.png.
            if (!folderKeys) continue;
            // With dir "ui" and prefix "ui/", the subfolder "icons" gets the key "ui/icons" and
            // the path "ui/icons.png", whether or not that picture exists. Its sprites are the
            // stems of the matching files directly inside it.
            e.key = prefix + rel;
            e.path = (fs::path(dir) / (rel + ".png")).generic_string();
            std::error_code lec;
            for (auto& f : fs::directory_iterator(p, lec)) {
              std::string ext = f.path().extension().string();
              if (f.is_regular_file(lec) && (exts.empty() || std::find(exts.begin(), exts.end(), ext) != exts.end()))
                e.sprites.push_back(f.path().stem().string());
            }
            // Directory order is unspecified, so sorting keeps the sprite list the same from run
            // to run.
            std::sort(e.sprites.begin(), e.sprites.end());
          } else if (dit->is_regular_file()) {
            std::string ext = p.extension().string();
            if (!exts.empty() && std::find(exts.begin(), exts.end(), ext) == exts.end()) continue;
            // Keys carry no extension: "menu/play.png" under the prefix "ui/" becomes
            // "ui/menu/play".
            e.key = prefix + rel.substr(0, rel.size() - ext.size());
            e.path = (fs::path(dir) / rel).generic_string();
          } else {
            continue;
          }
          // The key is copied first because the assignment below moves e away, its key included.
          std::string key = e.key;
          // Assignment replaces what is there, so a later rule wins over an earlier one for the
          // same key.
          entries[key] = std::move(e);
        }
      }
    }
    if (auto it = j.find("entries"); it != j.end()) {
      if (!it->is_object()) {
        error = "\"entries\" of the asset catalogue must be an object";
        return false;
      }
      for (auto& [key, value] : it->items()) {
        CatalogEntry e;
        if (!ReadEntry(key, value, e, error)) return false;
        entries[key] = std::move(e);
      }
    }
    entries_ = std::move(entries);
    remoteSource_ = j.value("remoteSource", "");
    return true;
  } catch (const nlohmann::json::exception& e) {
    error = std::string("the asset catalogue has a value of the wrong type: ") + e.what();
    return false;
  }
}

const CatalogEntry* Catalog::Find(const std::string& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<const CatalogEntry*> Catalog::WithLabel(const std::string& label) const {
  std::vector<const CatalogEntry*> out;
  for (auto& [k, e] : entries_)
    for (auto& l : e.labels)
      if (l == label) {
        out.push_back(&e);
        // An entry that repeats the label is still listed once.
        break;
      }
  return out;
}

std::vector<const CatalogEntry*> Catalog::Resolve(const std::string& keyOrLabel) const {
  std::vector<const CatalogEntry*> out;
  std::set<std::string> seen;
  std::vector<const CatalogEntry*> todo;
  // One string may be both a key and a label; the search then starts from both.
  if (auto* e = Find(keyOrLabel)) todo.push_back(e);
  for (auto* e : WithLabel(keyOrLabel)) todo.push_back(e);
  while (!todo.empty()) {
    const CatalogEntry* e = todo.back();
    todo.pop_back();
    // Skipping seen keys removes duplicates and ends dependency cycles: if A and B need each
    // other, each comes out once. Dependencies without an entry are passed over silently.
    if (!seen.insert(e->key).second) continue;
    out.push_back(e);
    for (auto& d : e->deps)
      if (auto* de = Find(d)) todo.push_back(de);
  }
  return out;
}

void Catalog::Add(CatalogEntry e) {
  std::string k = e.key;
  entries_[k] = std::move(e);
}

void Catalog::Clear() {
  entries_.clear();
  remoteSource_.clear();
}

}  // namespace engine::assets
