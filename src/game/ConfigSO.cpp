/*
 * Builds a ConfigSO from a manifest that points at a folder of JSON tables. Make parses and checks
 * the manifest, then LoadFolder reads the tables as raw text without parsing them.
 */
#include "game/ConfigSO.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/FileText.h"

namespace fs = std::filesystem;

bool ConfigSO::LoadFolder(const std::string& folder, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = "configuration folder missing: " + folder;
    return false;
  }
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file() || it->path().extension() != ".json") continue;
    std::string text;
    // A file that can't be read is skipped without failing the load, so its table is simply absent
    // from configDict.
    if (!engine::ReadWholeFile(it->path().string(), text)) continue;
    configDict[it->path().stem().string()] = std::move(text);
  }
  if (ec) {
    error = "configuration folder unreadable: " + folder;
    return false;
  }
  return true;
}

std::shared_ptr<void> engine::assets::AssetMaker<ConfigSO>::Make(const LoadContext& c) {
  std::string text;
  if (!c.ReadAll(text)) return nullptr;
  // The last argument turns parse exceptions off; bad JSON comes back as a discarded value, tested
  // next.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (c.error) *c.error = "the configuration manifest is not a JSON object: " + c.address;
    return nullptr;
  }
  // "tables" is the folder of the table files, relative to the manifest.
  std::string rel = j.value("tables", ".");
  // "." is accepted by name, as it is the default and means the manifest's own folder.
  if (!engine::assets::IsSafeRelativePath(rel) && rel != ".") {
    if (c.error) *c.error = "the configuration manifest names a folder outside its own: " + rel;
    return nullptr;
  }
  auto so = std::make_shared<ConfigSO>();
  std::string err;
  if (!so->LoadFolder((fs::path(c.path).parent_path() / rel).string(), err)) {
    if (c.error) *c.error = err;
    return nullptr;
  }
  return so;
}
