#include "game/GameConfig.h"

#include <map>

#include "core/CustomJSON.h"
#include "core/LogUtils.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "engine/assets/Assets.h"
#include "game/MergeLevelDefinition.h"
#include "game/ShopHooks.h"

using Sorvex::Utils::CustomJSON;
using Sorvex::Utils::JSONDict;
using Sorvex::Utils::JSONNode;

namespace {

struct State {
  std::shared_ptr<ConfigSO> so;
  std::vector<GameConfig::Loader> batches[3];
  std::map<std::string, JSONNode> kept;
  // While the start-up load runs: the tables more than one loader reads, each parsed once and
  // handed to every reader (the readers only read the tree).
  std::map<std::string, JSONNode> shared;
  bool loading = false;
  bool registered = false;
  bool built = false;
};

void KeepTables(State& s, const std::vector<std::string>& tables) {
  for (auto& t : tables)
    if (JSONNode n = GameConfig::GetConfig(t)) s.kept[t] = n;
}

State& St();

void BuildDefaultBatches(State& s) {
  // The fixed order of the start-up load; each slot is filled by the subsystem that owns the table.
  auto add = [&](int b, const char* name, std::vector<std::string> tables) {
    s.batches[b - 1].push_back({name, std::move(tables), nullptr});
  };
  add(1, "MergeItemDefinition.LoadDefinition", {"MergeObjectConfig"});
  add(1, "MapDefinition.Init", {});
  add(1, "LootTable.Init", {"LootTable"});
  add(2, "StorageDefinition.Init", {});
  add(2, "GiftPackageDefinition.Init", {"MergeGiftBagConfig"});
  add(2, "ShopPackDefinition.Init", {"MergeShopNormal"});
  add(2, "AchievementConfig.Init", {"Achievements"});
  add(2, "MergeLevelDefinition.Init", {"LevelAndReward"});
  s.batches[1].back().load = [] { MergeLevelDefinition::Init(); };
  add(2, "RandomBagConfig.Init", {"RandomBag"});
  add(2, "RandomItemPondConfig.LoadDefinitions", {"RandomItemPond"});
  add(2, "DungeonDefinition.LoadDungeonDefinitions", {"MergeDungeonSummary"});
  add(2, "DailyDefinition.LoadDailyDefinitions", {"MergeDailyEvent"});
  add(2, "TaskGoalsDefinition.Init", {"Goals_Main"});
  add(3, "MergeChapterRewardDefinition.LoadDefinition", {"ChapterReward"});
  add(3, "MergeStarRewardDefinition.LoadDefinition", {"StarReward"});
  add(3, "BranchControlDefinition.LoadDefinition", {});
  add(3, "BranchRewardDefinition.LoadDefinition", {"MergeSpurLineReward", "MergeFestivalReward"});
  add(3, "FestivalRewardDefinition.LoadDefinition", {"MergeFestivalReward"});
  add(3, "BranchDefinition.Init", {"MergeSpurLine", "MergeFestival"});
  add(3, "PayPackDefinition.Init", {"MergeShopPayConfig"});
}

State& St() {
  static State s;
  core::EnsureReset(&s, s.registered, [] {
    State& r = St();
    r.so.reset();
    for (auto& b : r.batches) b.clear();
    r.kept.clear();
    r.shared.clear();
    r.loading = false;
    r.built = false;
  });
  if (!s.built) {
    s.built = true;
    BuildDefaultBatches(s);
  }
  return s;
}

void TableError(const std::string& msg) {
  engine::Debug::LogError(msg);
  Torvel::LogUtils::LogErrorToSDK(msg);
}

// A table's text read in full: a text that is not JSON, is cut short or is not one sheet of rows
// is named in the log and treated as a missing table; a row that is not an object is named and
// left out, so one bad row does not hide the rest.
JSONNode Checked(const std::string& table, const std::string& text) {
  JSONNode node;
  // An editor's byte-order mark before the text is no part of the JSON.
  std::string_view body = text;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  try {
    node = CustomJSON::Deserialize(body, false);
  } catch (const std::exception& e) {
    TableError("[GameConfig.GetConfig] table " + table + " is not valid JSON: " + e.what());
    return nullptr;
  }
  if (!node || !node->isDict() || node->dict()->size() != 1 || !node->dict()->entries().front().second ||
      !node->dict()->entries().front().second->isDict()) {
    TableError("[GameConfig.GetConfig] table " + table + " has the wrong shape: it must be one sheet of rows");
    return nullptr;
  }
  JSONDict* rows = node->dict()->entries().front().second->dict();
  std::vector<std::string> bad;
  for (const auto& [key, row] : rows->entries())
    if (!row || !row->isDict()) bad.push_back(key);
  for (const std::string& key : bad) {
    TableError("[GameConfig.GetConfig] table " + table + ": row " + key + " is not an object; it is left out");
    rows->Remove(key);
  }
  return node;
}

}  // namespace

std::shared_ptr<ConfigSO>& GameConfig::configSO() {
  return St().so;
}

std::vector<GameConfig::Loader>& GameConfig::Batch(int batch) {
  static std::vector<Loader> none;
  if (batch < 1 || batch > 3) return none;
  return St().batches[batch - 1];
}

void GameConfig::SetLoader(int batch, const std::string& loaderName, std::function<void()> load) {
  auto& list = Batch(batch);
  for (auto& l : list)
    if (l.name == loaderName) {
      l.load = std::move(load);
      return;
    }
  list.push_back({loaderName, {}, std::move(load)});
}

JSONNode GameConfig::KeptTable(const std::string& name) {
  auto& kept = St().kept;
  auto it = kept.find(name);
  return it == kept.end() ? nullptr : it->second;
}

JSONNode GameConfig::GetConfig(const std::string& name) {
  State& s = St();
  auto shared = s.loading ? s.shared.find(name) : s.shared.end();
  // A table that could not be read is read again, so each reader names its fault as before.
  if (shared != s.shared.end() && shared->second) return shared->second;
  JSONNode table = ReadTable(name);
  if (shared != s.shared.end()) shared->second = table;
  return table;
}

JSONNode GameConfig::ReadTable(const std::string& name) {
  State& s = St();
  if (!s.so) {
    auto h = engine::assets::Loader::LoadAssetAsync<ConfigSO>(kAssetKey);
    h.WaitForCompletion();
    if (auto so = h.SharedResult())
      s.so = so;
    else {
      // Never silent: a game without its tables is unplayable, so say which asset is missing.
      std::string msg =
          std::string("[GameConfig.GetConfig] asset not loaded: ") + kAssetKey + " (" + h.OperationException() + ")";
      engine::Debug::LogError(msg);
      Torvel::LogUtils::LogErrorToSDK(msg);
    }
  }
  if (!s.so) return nullptr;
  auto& dict = s.so->configDict;
  auto it = dict.find(name + "_new");
  if (it != dict.end() && !it->second.empty()) return Checked(name + "_new", it->second);
  it = dict.find(name);
  if (it != dict.end() && !it->second.empty()) return Checked(name, it->second);
  std::string msg = "[GameConfig.GetConfig] Data not exist!" + name + "_new";
  engine::Debug::LogError(msg);
  Torvel::LogUtils::LogErrorToSDK(msg);
  return nullptr;
}

JSONDict* GameConfig::Rows(const JSONNode& table) {
  if (!table || !table->isDict() || table->dict()->size() != 1) return nullptr;
  const JSONNode& sheet = table->dict()->entries().front().second;
  if (!sheet || !sheet->isDict()) return nullptr;
  return sheet->dict();
}

std::string GameConfig::Cell(const JSONNode& row, const std::string& column, bool* present) {
  if (present) *present = false;
  if (!row || !row->isDict()) return {};
  const JSONNode* slot = row->dict()->Find(column);
  if (!slot || !*slot) return {};
  if (present) *present = true;
  return (*slot)->ToString();
}

void GameConfig::RunBatch(int batch) {
  State& s = St();
  for (auto& l : Batch(batch)) {
    try {
      if (l.load)
        l.load();
      else
        KeepTables(s, l.tables);
    } catch (const std::exception& e) {
      // One broken table must not stop the others.
      Torvel::LogUtils::LogErrorToSDK("[GameConfig.LoadAllConfig] " + l.name, e);
    }
  }
}

engine::Routine GameConfig::LoadAllConfig() {
  State& s = St();
  std::map<std::string, int> readers;
  for (auto& batch : s.batches)
    for (auto& l : batch)
      for (auto& t : l.tables) ++readers[t];
  for (auto& [table, count] : readers)
    if (count > 1) s.shared.emplace(table, nullptr);
  s.loading = true;
  RunBatch(1);
  co_await engine::NextFrame{};
  RunBatch(2);
  co_await engine::NextFrame{};
  RunBatch(3);
  try {
    ShopHooks::Get().initBilling();
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK("[GameConfig.LoadAllConfig] billing", e);
  }
  s.loading = false;
  s.shared.clear();
  co_await engine::NextFrame{};
}
