/*
 * Reads the order table into shared lookup tables and works out what each order pays, random
 * rewards included. Init parses the rows and groups them by level and chapter, then applies the
 * remote overrides to the finished definitions, and last restores the saved random picks.
 * Definitions are held by shared pointer, so an override made through Find is seen by every
 * holder. GetMyReward returns a plain reward list unchanged and sends a list with "Con_" entries
 * through GetRandomReward, which draws once for an order and keeps the drawn names until
 * RemoveTaskRandomReward drops them.
 */
#include "progress/TaskGoalsDefinition.h"

#include <nlohmann/json.hpp>

#include "board/model/MergeItemChain.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeLevelManager.h"
#include "core/BoardText.h"
#include "core/CustomJSON.h"
#include "core/ExtensionTool.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "engine/Random.h"
#include "game/GameConfig.h"
#include "progress/ProgressLinks.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SaveUtils.h"

using BoardText::Split;
using BoardText::StartsWith;
using BoardText::TryInt;
using Sorvex::Utils::JSONNode;

namespace {

struct Tables {
  OrderedDict<TaskData> tasks;
  std::map<int32_t, TaskLevelData> levels;
  OrderedDict<ChapterData> chapters;
  OrderedDict<int32_t> skins;
  OrderedDict<std::vector<std::string>> picks;
  bool registered = false;
};

// The one instance behind the table accessors below. The reset clears the tables one by one and
// leaves `registered` alone; assigning a fresh Tables would set it back to false.
Tables& T() {
  static Tables t;
  core::EnsureReset(&t, t.registered, [] {
    Tables& r = T();
    r.tasks.Clear();
    r.levels.clear();
    r.chapters.Clear();
    r.skins.Clear();
    r.picks.Clear();
  });
  return t;
}

// `out` changes only on success, and takes over just the name and number of the parsed reward.
bool ParsePair(const std::string& text, MergeRewardItem& out) {
  MergeRewardItem r;
  if (!MergeRewardItem::TryParseMergeRewardItem(text, r)) return false;
  out = MergeRewardItem(r.name, r.num);
  return true;
}

// A need names a board item; a reward names an item, a currency or a random pick. An entry that names
// nothing could never be delivered or granted, so it is logged with its order and left out.
bool NamesSomething(const std::string& orderId, const MergeRewardItem& r, bool need) {
  bool known = MergeItemDefinition::Find(r.name) != nullptr;
  // Needs skip this branch, so a name known only as a currency fails as a need. "Con_" must match
  // in case; the four plain words match in any case.
  if (!need && !known) {
    std::string low = BoardText::ToLower(r.name);
    known = r.IsCurrency() || StartsWith(r.name, "Con_") || low == "needle" || low == "love" || low == "points" ||
            low == "subexp";
  }
  // While the item table could not be read (named already), every need would be named again.
  if (!known && MergeItemDefinition::TableRead())
    engine::Debug::LogError("[TaskGoalsDefinition] order " + orderId + ": " + (need ? "need" : "reward") + " \"" +
                            r.name + "\" names no item" + (need ? "" : " or currency") + "; left out");
  return known;
}

// Returns a definition for any row: a bad entry is left out while the rest of the row stays, so
// the lists can be shorter than the number of filled cells.
std::shared_ptr<TaskGoalsDefinition> ReadRow(const JSONNode& row) {
  auto d = std::make_shared<TaskGoalsDefinition>();
  auto cell = [&](const char* c) { return GameConfig::Cell(row, c); };
  d->taskId = cell("Goal_ID");
  {
    auto parts = Split(d->taskId, '_');
    int32_t lv = 0;
    // "12_3" gives level 12; an id that doesn't begin with a number falls to level 0.
    d->levelIndex = !parts.empty() && TryInt(parts[0], lv) ? lv : 0;
  }
  MergeRewardItem r;
  std::string need1 = cell("TargetPrefab_1");
  if (!need1.empty() && ParsePair(need1, r) && NamesSomething(d->taskId, r, true)) d->needItemList.push_back(r);
  std::string need2 = cell("TargetPrefab_2");
  if (!need2.empty()) {
    if (!ParsePair(need2, r))
      engine::Debug::LogError("data error!" + need2);
    else if (NamesSomething(d->taskId, r, true))
      d->needItemList.push_back(r);
  }
  for (const char* c : {"Rewards_1", "Rewards_2", "Rewards_3", "Rewards_4"}) {
    std::string t = cell(c);
    if (!t.empty() && ParsePair(t, r) && NamesSomething(d->taskId, r, false)) d->rewardItemList.push_back(r);
  }
  d->PictureName = cell("PictureName");
  d->CharacterPic = cell("CharacterPic");
  d->Text = cell("Text");
  d->AtlasPic = cell("AtlasPic");
  for (const auto& p : Split(cell("Index"), ';')) {
    int32_t a = 0;
    if (TryInt(p, a)) d->UnLockAreaIndexList.push_back(a);
  }
  for (const auto& p : Split(cell("ChapterRewards"), ';'))
    if (ParsePair(p, r) && NamesSomething(d->taskId, r, false)) d->ChapterRewardList.push_back(r);
  d->curChapterPic = cell("CurrentPic");
  d->previewChapterPic = cell("PreviewPic");
  d->downloadLabel = cell("DownloadLabel");
  return d;
}

// Decides whether a block of overrides is meant for this app version. "less_2.0" applies when the
// app's version compares below 2.0. A key that is neither "all" nor exactly two parts, or a
// version that can't be compared, doesn't apply.
bool SelectorApplies(const std::string& key, const std::string& appVersion) {
  if (key == "all") return true;
  auto parts = Split(key, '_');
  if (parts.size() != 2) return false;
  int32_t cmp = 0;
  if (!ExtensionTool::TryCompareAppVersion(appVersion, parts[1], cmp)) return false;
  if (parts[0] == "equal") return cmp == 0;
  if (parts[0] == "less") return cmp < 0;
  if (parts[0] == "greater") return cmp > 0;
  return false;
}

// The text form of an override value; a JSON null is an error that ends the pass.
std::string ValueText(const nlohmann::ordered_json& v) {
  if (v.is_null()) throw std::runtime_error("null value");
  if (v.is_string()) return v.get<std::string>();
  return v.dump();
}

// The positional override of needs or rewards: replace or append a pair, "null" removes.
void OverrideList(const std::string& orderId, bool needs, std::vector<MergeRewardItem>& list,
                  const nlohmann::ordered_json& values, const std::vector<std::string>& keys) {
  // Collected first and erased after the loop, because erasing at once would shift the positions
  // that later keys refer to.
  std::vector<size_t> removals;
  for (size_t p = 0; p < keys.size(); ++p) {
    auto it = values.find(keys[p]);
    if (it == values.end()) continue;
    std::string v = ValueText(*it);
    if (v.empty()) continue;
    // This is the quoted word; a bare JSON null has already thrown in ValueText.
    if (v == "null") {
      removals.push_back(p);
      continue;
    }
    MergeRewardItem r;
    if (!ParsePair(v, r) || !NamesSomething(orderId, r, needs)) continue;
    // keys[p] stands for position p while the list reaches that far; past the end the pair is
    // appended. With one need in the list, "TargetPrefab_2" becomes the second.
    if (p < list.size())
      list[p] = r;
    else
      list.push_back(r);
  }
  // From the back, so the indices still to come stay true: {0, 2} erases 2, then 0. Positions past
  // the end are ignored.
  for (auto it = removals.rbegin(); it != removals.rend(); ++it)
    if (*it < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(*it));
}

}  // namespace

OrderedDict<TaskData>& TaskGoalsDefinition::TaskDefinitionsDict() {
  return T().tasks;
}
std::map<int32_t, TaskLevelData>& TaskGoalsDefinition::taskLevelDataDic() {
  return T().levels;
}
OrderedDict<ChapterData>& TaskGoalsDefinition::ChapterDataDic() {
  return T().chapters;
}
OrderedDict<int32_t>& TaskGoalsDefinition::UnlockSkinDic() {
  return T().skins;
}
OrderedDict<std::vector<std::string>>& TaskGoalsDefinition::RandomRewardSaveDic() {
  return T().picks;
}

const MergeRewardItem& TaskGoalsDefinition::defineReward() {
  static const MergeRewardItem r("energy", 10);
  return r;
}

// Empties the tables in memory only; the saved picks stay in storage, where LoadRandomData can
// read them again.
void TaskGoalsDefinition::Clear() {
  TaskDefinitionsDict().Clear();
  taskLevelDataDic().clear();
  ChapterDataDic().Clear();
  UnlockSkinDic().Clear();
  RandomRewardSaveDic().Clear();
}

// Hands out the stored definition itself, not a copy; ApplyRemoteConfig relies on this to change
// orders in place. Null for an unknown id.
std::shared_ptr<TaskGoalsDefinition> TaskGoalsDefinition::Find(const std::string& id) {
  const TaskData* d = TaskDefinitionsDict().Find(id);
  return d ? d->taskDefinition : nullptr;
}

void TaskGoalsDefinition::Init() {
  Init(GameConfig::GetConfig(k_DataResourceFileName));
}

void TaskGoalsDefinition::Init(const JSONNode& table) {
  Sorvex::Utils::JSONDict* rows = GameConfig::Rows(table);
  if (!rows) return;
  UnlockSkinDic().Set("cj00_SkeletonData", 0);
  for (auto& [key, row] : *rows) {
    (void)key;
    auto def = ReadRow(row);
    if (TaskDefinitionsDict().ContainsKey(def->taskId)) {
      // The first row of an id stays; a second one would silently re-point the level lists.
      engine::Debug::LogError("[TaskGoalsDefinition] duplicate order id skipped: " + def->taskId);
      continue;
    }
    TaskData data;
    data.taskDefinition = def;
    TaskDefinitionsDict().Set(def->taskId, data);
    TaskLevelData& level = taskLevelDataDic()[def->levelIndex];
    auto parts = Split(def->taskId, '_');
    // An id of another shape can still be found but joins no level or chapter list: "5_1_2" is
    // stored, yet not counted in maxTaskNum.
    if (parts.size() != 2 || parts[1].empty()) continue;
    if (parts[1] == "final") {
      level.finalTaskId = def->taskId;
      level.curChapterPic = def->curChapterPic;
      level.previewPic = def->previewChapterPic;
      UnlockSkinDic().Set(def->previewChapterPic, def->levelIndex);
      ChapterData& ch = ChapterDataDic()[def->previewChapterPic];
      ch.taskIdList.push_back(def->taskId);
      ch.title = def->Text;
      // Chapters are grouped by preview picture. Finals of levels 3, 4 and 5 that share one give
      // minLevel "3" and maxLevel "5", which relies on the rows standing in rising level order.
      if (ch.minLevel.empty()) ch.minLevel = std::to_string(def->levelIndex);
      ch.maxLevel = std::to_string(def->levelIndex);
    } else {
      level.taskIdList.push_back(def->taskId);
      ++level.maxTaskNum;
    }
    if (!def->downloadLabel.empty()) level.downloadLabel = def->downloadLabel;
  }
  // Overrides look orders up by id, so this must come after the rows are stored.
  LoadRemoteConfig();
  LoadRandomData();
}

void TaskGoalsDefinition::LoadRemoteConfig() {
  std::string text = Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_String(k_RemoteKey);
  if (text.empty()) return;
  ApplyRemoteConfig(text, ProgressLinks::AppVersion());
}

void TaskGoalsDefinition::ApplyRemoteConfig(const std::string& text, const std::string& appVersion) {
  if (text.empty()) return;
  try {
    auto j = nlohmann::ordered_json::parse(text);
    if (!j.is_object()) return;
    // Blocks apply in the order of the text, which ordered_json keeps, so a later matching block
    // overrides an earlier one.
    for (auto& [selector, orders] : j.items()) {
      if (!SelectorApplies(selector, appVersion) || !orders.is_object()) continue;
      for (auto& [id, values] : orders.items()) {
        if (id.empty() || !values.is_object()) continue;
        auto def = Find(id);
        if (!def) continue;
        if (!def->needItemList.empty())
          OverrideList(id, true, def->needItemList, values, {"TargetPrefab_1", "TargetPrefab_2"});
        if (!def->rewardItemList.empty() && Split(id, '_').size() == 2)
          OverrideList(id, false, def->rewardItemList, values, {"Rewards_1", "Rewards_2", "Rewards_3", "Rewards_4"});
        auto ch = values.find("ChapterRewards");
        if (ch != values.end()) {
          // Replaced by position like the lists above, but here the number of parts also limits
          // the length: three stored rewards and two parts leave two. A part that can't be used
          // keeps the stored reward at its place.
          auto parts = Split(ValueText(*ch), ';');
          auto& list = def->ChapterRewardList;
          for (size_t k = 0; k < parts.size(); ++k) {
            MergeRewardItem r;
            if (!ParsePair(parts[k], r) || !NamesSomething(id, r, false)) continue;
            if (k < list.size())
              list[k] = r;
            else
              list.push_back(r);
          }
          if (list.size() > parts.size()) list.resize(parts.size());
        }
      }
    }
  } catch (const std::exception&) {
    // A broken override keeps what it applied so far.
  }
}

void TaskGoalsDefinition::LoadRandomData() {
  if (!SaveUtils::HasKey(saveKey_randomReward)) return;
  std::string text = SaveUtils::GetString(saveKey_randomReward, "");
  // Filled on the side and moved in at the end, so one bad entry can't leave half of the picks
  // loaded.
  OrderedDict<std::vector<std::string>> loaded;
  try {
    auto j = nlohmann::ordered_json::parse(text);
    if (!j.is_object()) throw std::runtime_error("not an object");
    for (auto& [id, names] : j.items()) {
      if (!names.is_array()) throw std::runtime_error("picks of " + id + " are not a list");
      std::vector<std::string> list;
      for (auto& n : names) {
        if (!n.is_string()) throw std::runtime_error("a pick of " + id + " is not a text");
        list.push_back(n.get<std::string>());
      }
      loaded.Set(id, std::move(list));
    }
  } catch (const std::exception& e) {
    // Unreadable picks are dropped: the orders draw again, which costs the player nothing.
    engine::Debug::LogError(std::string("[TaskGoalsDefinition] saved random rewards unreadable, dropped: ") + e.what());
    SaveUtils::DeleteKey(saveKey_randomReward);
    return;
  }
  RandomRewardSaveDic() = std::move(loaded);
}

// Writes the whole table each time, so change the entry in memory before calling.
void TaskGoalsDefinition::SaveRandomData() {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (auto& [id, names] : RandomRewardSaveDic()) j[id] = names;
  SaveUtils::SetString(saveKey_randomReward, j.dump());
}

void TaskGoalsDefinition::RemoveTaskRandomReward(const std::string& id) {
  if (!RandomRewardSaveDic().Remove(id)) return;
  SaveRandomData();
}

bool TaskGoalsDefinition::HasRandomReward() const {
  for (auto& r : rewardItemList)
    if (StartsWith(r.name, "Con_")) return true;
  return false;
}

std::vector<MergeRewardItem> TaskGoalsDefinition::GetMyReward() const {
  if (!HasRandomReward()) return rewardItemList;
  auto list = GetRandomReward(taskId);
  return list ? *list : std::vector<MergeRewardItem>{};
}

std::unique_ptr<std::vector<MergeRewardItem>> TaskGoalsDefinition::GetRandomReward(const std::string& id) {
  auto def = Find(id);
  if (!def) return nullptr;
  auto out = std::make_unique<std::vector<MergeRewardItem>>();
  if (!def->HasRandomReward()) {
    *out = def->rewardItemList;
    return out;
  }
  // Stored names settle the result without a new draw, so asking again can't roll a different
  // item.
  if (const auto* saved = RandomRewardSaveDic().Find(id)) {
    for (const auto& name : *saved) {
      const MergeRewardItem* plain = nullptr;
      for (auto& r : def->rewardItemList)
        if (r.name == name) {
          plain = &r;
          break;
        }
      out->push_back(plain ? *plain : MergeRewardItem(name, 1));
    }
    return out;
  }
  // Plain rewards are recorded next to the drawn ones, because the branch above walks the stored
  // names only and would otherwise lose them.
  std::vector<std::string> names;
  for (auto& r : def->rewardItemList) {
    MergeRewardItem got = StartsWith(r.name, "Con_") ? GetRandomConRewardItem(r.name) : r;
    if (got.name.empty()) continue;  // a level below 1 grants nothing
    out->push_back(got);
    names.push_back(got.name);
  }
  RandomRewardSaveDic().Set(id, std::move(names));
  SaveRandomData();
  return out;
}

// Draws a container item at the chain level given in the name: "Con_2" asks for the second item of
// a random chain. A name that doesn't split into exactly two parts means level 1. When no chain
// qualifies, the answer is defineReward.
MergeRewardItem TaskGoalsDefinition::GetRandomConRewardItem(const std::string& rewardName) {
  if (rewardName.empty() || !StartsWith(rewardName, "Con_")) return defineReward();
  int32_t level = 1;
  auto parts = Split(rewardName, '_');
  if (parts.size() == 2) {
    int32_t v = 0;
    if (!TryInt(parts[1], v) || v < 1) {
      // Such a level would read before the first item of a chain.
      engine::Debug::LogError("[TaskGoalsDefinition] random reward without a chain level of 1 or more: " + rewardName);
      return MergeRewardItem();
    }
    level = v;
  }
  int32_t curLevel = TaskGoalsManager::Instance()->curLevelIndex;
  std::vector<MergeItemChain*> candidates;
  auto& cats = MergeItemDefinition::TotalCategoryObjects();
  auto it = cats.find(MergeItemCategoryType::container);
  if (it != cats.end())
    for (auto& d : it->second) {
      if (!d || !d->ChainObj) continue;
      // Chain level 0 keeps a container out of the draw, and so does one above the current level:
      // at level 5 a 6 is out and a 5 is in.
      if (d->ContainerChainLevel == 0 || d->ContainerChainLevel > curLevel) continue;
      if (d->ChainObj->ChainSize < level) continue;
      // Several items can share one ChainObj; without this test a chain would be entered once per
      // item and be drawn more often.
      bool known = false;
      for (auto* c : candidates) known = known || c == d->ChainObj;
      if (!known) candidates.push_back(d->ChainObj);
    }
  auto& boards = MergeLevelManager::Instance();
  // Removes chains whose top item the main-line board already holds. Going from the back keeps the
  // unvisited indices right. The loop ends at index 1, so the first candidate is not tested and a
  // non-empty list stays non-empty: of three candidates, indices 2 and 1 are checked.
  for (size_t i = candidates.size(); i-- > 1;) {
    MergeItemChain* c = candidates[i];
    // ChainSize is at least `level`, which is at least 1, so this index can't be negative.
    MergeItemDefinition* top = c->Chain[static_cast<size_t>(c->ChainSize - 1)];
    if (top && boards.ReturnItemNumByPrefabName(top->PrefabName, MergeLevelType::mainLine) >= 1)
      candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (candidates.empty()) return defineReward();
  MergeItemChain* pick =
      candidates[static_cast<size_t>(engine::Random::Range(0, static_cast<int32_t>(candidates.size())))];
  // Levels count from 1 and the chain from 0; the size filter above keeps the index below
  // ChainSize.
  MergeItemDefinition* item = pick->Chain[static_cast<size_t>(level - 1)];
  if (!item) return defineReward();
  return MergeRewardItem(item->PrefabName, 1);
}
