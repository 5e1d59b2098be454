/*
 * Fills the manager's configuration at Awake in two passes under one key, the built-in resources
 * first and the asset loader second, with from_json turning the asset's JSON into lists.
 */
#include "core/TorvelCnfManager.h"

#include "core/AssetSystem.h"
#include "engine/assets/Assets.h"

namespace TorvelCore {

void from_json(const nlohmann::json& j, TorvelCnfData& d) {
  // Starting from a fresh object means a list that is missing or not an array comes out empty
  // instead of keeping earlier entries.
  d = TorvelCnfData{};
  if (auto it = j.find("cnfShop"); it != j.end() && it->is_array())
    for (auto& s : *it) d.cnfShop.push_back({s.value("count", 0), s.value("cost", 0.0f), s.value("off", 0)});
  if (auto it = j.find("cnfLevelAwards"); it != j.end() && it->is_array())
    for (auto& a : *it)
      d.cnfLevelAwards.push_back({a.value("level", 0), static_cast<CnfPropType>(a.value("type", 0)),
                                  a.value("propCount", 0), a.value("coinCount", 0)});
  if (auto it = j.find("cnfLevelChapter"); it != j.end() && it->is_array())
    for (auto& c : *it)
      if (c.is_number_integer()) d.cnfLevelChapter.push_back(c.get<int32_t>());
}

std::string TorvelCnfManager::DataKey() {
  std::string path = DataFilePath;
  const std::string drop = "Resources_moved/";
  // The asset key has no such folder, so the marker is cut out wherever it stands in the path.
  if (auto at = path.find(drop); at != std::string::npos) path.erase(at, drop.size());
  return path + "/" + DataFileName;
}

void TorvelCnfManager::Awake() {
  std::string key = DataKey();
  mConfigData = engine::assets::Resources::Load<TorvelCnfData>(key);
  // What the loader delivers replaces the built-in copy as a whole; the two are not merged.
  AssetSystem::Instance()->LoadAsset<TorvelCnfData>(key, [this](std::shared_ptr<TorvelCnfData> d) { mConfigData = d; });
}

}  // namespace TorvelCore
