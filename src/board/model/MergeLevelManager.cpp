/*
 * Keeps one board object per layout, found by its config name, and tracks which of them is in
 * play. InitManager has to build and load the boards first; switching then saves and closes the
 * board in play before the next becomes current. One table ties level types to member names and
 * config names, and lookups by type index it directly. The remaining methods work on these boards:
 * they count and remove items, restart a board from its layout, report countdowns, and exchange
 * board contents with a cloud document divided into groups.
 */
#include "board/model/MergeLevelManager.h"

#include <cmath>
#include <stdexcept>

#include "board/model/BoardServices.h"
#include "board/model/MapDefinition.h"
#include "board/model/MergeActionSystem.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeMapData.h"
#include "core/CustomJSON.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "sdk/SaveUtils.h"

using Sorvex::Utils::CustomJSON;
using Sorvex::Utils::CustomJSONObject;
using Sorvex::Utils::JSONNode;
using T = MergeLevelType;

namespace {

struct TypeRow {
  T type;
  const char* member;
  const char* map;
};
// Rows must stand in the order of the enum's numeric values, starting at 0, because two functions
// use the value as an index. A new type also needs its number in the range tests below, and in
// GetLevelTypeByName if it is to be found by config name.
const TypeRow kTypes[] = {
    {T::none, "none", "MergeMapConfig"},
    {T::mainLine, "mainLine", "MergeMapConfig"},
    {T::dungeon1, "dungeon1", "MergeDungeon1Config"},
    {T::dungeon2, "dungeon2", "MergeDungeon2Config"},
    {T::dungeon3, "dungeon3", "MergeDungeon3Config"},
    {T::dungeon4, "dungeon4", "MergeDungeon4Config"},
    {T::dungeon5, "dungeon5", "MergeDungeon5Config"},
    {T::branch1, "branch1", "MergeSpurLine1Config"},
    {T::halloween, "halloween", "MergeFestival1Config"},
    {T::christmas, "christmas", "MergeFestival2Config"},
    {T::lover, "lover", "MergeFestival3Config"},
    {T::branch_halloween, "branch_halloween", "MergeSpurLine2Config"},
    {T::branch_christmas, "branch_christmas", "MergeSpurLine3Config"},
    {T::daily1, "daily1", "MergeDailyEvent1Config"},
    {T::daily2, "daily2", "MergeDailyEvent2Config"},
    {T::daily3, "daily3", "MergeDailyEvent3Config"},
    {T::daily4, "daily4", "MergeDailyEvent4Config"},
    {T::daily5, "daily5", "MergeDailyEvent5Config"},
    {T::branch_SpurLine4, "branch_SpurLine4", "MergeSpurLine4Config"},
    {T::daily6, "daily6", "MergeDailyEvent6Config"},
    {T::branch_SpurLine5, "branch_SpurLine5", "MergeSpurLine5Config"},
    {T::branch_SpurLine6, "branch_SpurLine6", "MergeSpurLine6Config"},
    {T::branch_SpurLine7, "branch_SpurLine7", "MergeSpurLine7Config"},
    {T::daily7, "daily7", "MergeDailyEvent7Config"},
    {T::thanksgiving, "thanksgiving", "MergeFestival4Config"},
    {T::branch_SpurLine8, "branch_SpurLine8", "MergeSpurLine8Config"},
    {T::newYear, "newYear", "MergeFestival5Config"},
};

engine::DateTimeOffset Now() {
  return BoardServices::UtcNow();
}

// Whole seconds, cut towards zero and negative for a past date. The limits are applied before the
// cast because converting a double that does not fit int32_t is undefined.
int32_t SecondsUntil(const engine::DateTimeOffset& d) {
  double s = std::trunc((d - Now()).TotalSeconds());
  return s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : static_cast<int32_t>(s);
}

}  // namespace

const char* MergeLevelTypeName(MergeLevelType t) {
  // The unsigned cast turns a negative value into a huge one, so a single comparison rejects both
  // ends.
  auto i = static_cast<size_t>(t);
  return i < std::size(kTypes) ? kTypes[i].member : "";
}

// Matches the exact member name; out is left untouched when nothing matches.
bool TryParseMergeLevelType(const std::string& name, MergeLevelType& out) {
  for (auto& r : kTypes)
    if (name == r.member) {
      out = r.type;
      return true;
    }
  return false;
}

// Created on first use and dropped by the registered reset, after which the next call builds a new
// manager. A reference kept across a reset would dangle, and the new manager needs InitManager
// again.
MergeLevelManager& MergeLevelManager::Instance() {
  static std::unique_ptr<MergeLevelManager> inst;
  static bool registered = false;
  core::EnsureReset(&inst, registered, [] { inst.reset(); });
  if (!inst) inst = std::make_unique<MergeLevelManager>();
  return *inst;
}

bool MergeLevelManager::IsFestivalBranch(T t) {
  return t == T::halloween || t == T::christmas || t == T::lover || t == T::thanksgiving || t == T::newYear;
}
bool MergeLevelManager::IsDailyActive(T t) {
  int v = static_cast<int>(t);
  // The kinds were numbered in mixed order, so they form no single range: 13 to 17 are daily1 to
  // daily5, 19 is daily6 and 23 is daily7.
  return (v >= 13 && v <= 17) || v == 19 || v == 23;
}
bool MergeLevelManager::IsBranch(T t) {
  int v = static_cast<int>(t);
  return v == 7 || v == 11 || v == 12 || v == 18 || (v >= 20 && v <= 22) || v == 25;
}
bool MergeLevelManager::IsDungeon(T t) {
  int v = static_cast<int>(t);
  return v >= 2 && v <= 6;
}

// Type none and values outside the table give the main board's name, so looking up a board by such
// a type finds the main board rather than nothing.
std::string MergeLevelManager::GetLevelNameByLevelType(T t) {
  auto i = static_cast<size_t>(t);
  return i < std::size(kTypes) ? kTypes[i].map : "MergeMapConfig";
}

MergeLevelType MergeLevelManager::GetLevelTypeByName(const std::string& name) {
  // Handled first because the row for none carries the same config name and would match before
  // mainLine.
  if (name == "MergeMapConfig") return T::mainLine;
  for (auto& r : kTypes) {
    // Of the branch boards only branch1 is recognised; "MergeSpurLine2Config", for one, gives
    // none.
    bool known = MergeLevelManager::IsDungeon(r.type) || r.type == T::branch1 || IsFestivalBranch(r.type) ||
                 IsDailyActive(r.type);
    if (known && name == r.map) return r.type;
  }
  return T::none;
}

// The dictionary keeps ownership. The pointer is null for an unknown name, and it should not be
// held across InitManager, which drops the boards.
MergeMapData* MergeLevelManager::GetMapData(const std::string& name) const {
  auto* m = totalMapDataDict.Find(name);
  return m ? m->get() : nullptr;
}

MergeMapData* MergeLevelManager::GetMapData(T t) const {
  return GetMapData(GetLevelNameByLevelType(t));
}

// Rebuilds the boards from their layouts and loads the saved state of each over it. The board in
// play is not saved first, so unsaved changes to it are lost.
void MergeLevelManager::InitManager() {
  totalMapDataDict.Clear();
  // The old pointer refers to a board the dictionary has just released.
  CurrentMapData = nullptr;
  for (auto& [name, layout] : MapDefinition::TotalDefinitionsDict()) {
    auto map = std::make_shared<MergeMapData>(layout->LevelName, layout->gridDataDict, layout->itemDataDict);
    map->LoadLevelData();
    map->LoadLevelStorePackData();
    map->LoadTopLevelStorePackData();
    map->LoadBubbleData();
    totalMapDataDict.Set(map->LevelName, map);
  }
}

// The target is looked up first, so an unknown board returns false and leaves the present one
// open. Closing must come before the two assignments, because it resets both fields. Choosing the
// board already in play saves it and carries on with the same object.
bool MergeLevelManager::ChangeMergeLevelByDungeonType(T t) {
  MergeMapData* map = GetMapData(t);
  if (!map) return false;
  CloseMapData();
  CurrentMapData = map;
  CurrentLevelType = t;
  return true;
}

// Writes out all four parts of the board, then leaves no board current. Calling it with none open
// does nothing.
void MergeLevelManager::CloseMapData() {
  if (!CurrentMapData) return;
  CurrentMapData->SaveLevelData();
  CurrentMapData->SaveLevelStorePackData();
  CurrentMapData->SaveLevelTopStorePackData();
  CurrentMapData->SaveBubbleData();
  CurrentMapData = nullptr;
  CurrentLevelType = T::none;
  // The board is saved and closed by now, so a failure in tracking must not reach the caller.
  try {
    BoardServices::TrackEngagementTime();
  } catch (...) {
  }
}

// Without a matching board the panel is not opened and the callbacks are not passed on.
void MergeLevelManager::ShowMergePanelByDungeonType(T t, std::function<void()> startCb, std::function<void()> endCb) {
  auto& h = BoardServices::Get();
  if (ChangeMergeLevelByDungeonType(t)) h.showMergePanel(std::move(startCb), std::move(endCb));
  h.setMainViewAnimation(false);
}

void MergeLevelManager::TryDeleteMapDataByDungeonType(T t) {
  std::string name = GetLevelNameByLevelType(t);
  // The main board is never restarted. Because of the name fallback this also stops type none and
  // values outside the table.
  if (name == "MergeMapConfig") return;
  auto* slot = totalMapDataDict.Find(name);
  auto* layout = MapDefinition::TotalDefinitionsDict().Find(name);
  if (!slot || !layout) return;
  (*slot)->TryDeleteMapData();
  // The new season starts with an empty bag, shelf and sky: their old saves go too.
  for (auto& key :
       {MergeMapData::StoreDataKey(name), MergeMapData::TopStoreDataKey(name), MergeMapData::BubbleDataKey(name)})
    if (SaveUtils::HasKey(key)) SaveUtils::DeleteKey(key);
  // Has to be read before the slot receives the new board, or the comparison would miss the old
  // one.
  bool wasCurrent = CurrentMapData == slot->get();
  auto fresh = std::make_shared<MergeMapData>(name, (*layout)->gridDataDict, (*layout)->itemDataDict);
  // The board in play keeps pointing at a live board: the old object stays alive while it is current.
  if (wasCurrent) retired_.push_back(*slot);
  *slot = fresh;
}

// Reports the first visit to the board in play, which is recognised by its having no saved level
// data. It therefore belongs after the switch to that board and before the board's first save. The
// discovered items come from the layout, and only free ones count.
void MergeLevelManager::TryNewDiscoveryItemByEnterNewDungeon() {
  std::string name = GetLevelNameByLevelType(CurrentLevelType);
  auto* layout = MapDefinition::TotalDefinitionsDict().Find(name);
  if (!SaveUtils::GetString(MergeMapData::LevelDataKey(name), "").empty() || !layout) return;
  BoardServices::TrackEvent("event_unlock_" + name, "");
  for (auto& [pos, item] : (*layout)->itemDataDict)
    if (item && item->IsFree()) BoardServices::TryNewDiscoveryItem(item->PrefabName);
}

// Adds the free items on the board to those in storePackList; topStorePackList is not counted. An
// unknown board gives 0.
int32_t MergeLevelManager::ReturnItemNumByPrefabName(const std::string& itemName, T t) const {
  MergeMapData* map = GetMapData(t);
  if (!map) return 0;
  int32_t n = 0;
  for (auto& [pos, item] : map->itemDataDict)
    if (item && item->IsFree() && item->PrefabName == itemName) ++n;
  for (auto& r : map->storePackList)
    if (r && r->PrefabName == itemName) ++n;
  return n;
}

// Removes the listed items one unit at a time from board and store, and returns the name and
// position of each one removed. The result can be shorter than requested: asking for 3 when 2
// exist gives two entries and one logged error, and the loop goes on with the next reward.
std::vector<std::pair<std::string, engine::Vector3>> MergeLevelManager::RemoveDateFromMap(
    T t, const std::vector<MergeRewardItem>* list, bool removeViews) {
  std::vector<std::pair<std::string, engine::Vector3>> result;
  if (!list) return result;
  MergeMapData* map = GetMapData(t);
  if (!map) return result;
  for (auto& reward : *list) {
    for (int32_t i = 0; i < reward.num; ++i) {
      engine::Vector3 pos;
      if (map->DeleteItemInMapAndStore(reward.name, removeViews, pos)) {
        result.emplace_back(reward.name, pos);
        // Sent once per unit, so listeners count units rather than rewards.
        MergeActionSystem::OnMergeActionEvent(MergeActionType::TaskPrefabComplete, {std::any(reward.name)});
      } else {
        engine::Debug::LogError("MergeLevelManager_RemoveDateFromMapOrBag_Error,prefabName:" + reward.name);
      }
    }
  }
  return result;
}

// Collects the boards of one cloud group, with their items and both store lists but not their
// bubbles. An exception gives an empty object for the whole group rather than a partial one.
JSONNode MergeLevelManager::GetSaveDataToFirestore(int32_t group) const {
  try {
    JSONNode result = CustomJSONObject::CreateDict();
    for (auto& [name, map] : totalMapDataDict) {
      // The group is the type number divided by 8, rounded up: dungeon1 is 2, so 0.25 becomes 1,
      // and christmas is 9, so 1.125 becomes 2. Type 8 gives exactly 1, as an eighth has an exact
      // float value.
      float v = static_cast<float>(static_cast<int32_t>(GetLevelTypeByName(name))) * 0.125f;
      if (static_cast<int32_t>(std::ceil(v)) != group) continue;
      JSONNode entry = CustomJSONObject::CreateDict();
      entry->Set("mapData", map->ItemDatasToList());
      entry->Set("storeData", MergeMapData::ListToJson(map->storePackList));
      entry->Set("topstoreData", MergeMapData::ListToJson(map->topStorePackList));
      result->Set(name, entry);
    }
    return result;
  } catch (...) {
    return CustomJSONObject::CreateDict();
  }
}

// The first group's field carries no number; group 2 is "totalMapDataDict2".
std::string MergeLevelManager::CloudFieldOfGroup(int32_t group) {
  return group == 1 ? "totalMapDataDict" : "totalMapDataDict" + std::to_string(group);
}

JSONNode MergeLevelManager::GetAllSaveDataToFirestore() const {
  JSONNode doc = CustomJSONObject::CreateDict();
  for (int32_t g : kCloudGroups) {
    JSONNode part = GetSaveDataToFirestore(g);
    // Groups 1 and 2 are always present, as the document has always had them.
    if (g == 1 || g == 2 || (part->isDict() && !part->dict()->empty())) doc->Set(CloudFieldOfGroup(g), part);
  }
  return doc;
}

// Replaces board contents from a cloud group. Boards unknown here are skipped before their data is
// checked. Malformed data throws to the caller, and lists applied before that point stay applied.
void MergeLevelManager::SetSaveDataFromFirestore(const JSONNode& map) {
  if (!map || !map->isDict()) return;
  for (auto& member : *map->dict()) {
    const std::string& name = member.first;
    const JSONNode& value = member.second;
    // Going through text gives an entry separate from the caller's tree; an absent node becomes
    // the text "null" and is rejected below if its board exists.
    JSONNode entry = CustomJSON::Deserialize(value ? CustomJSON::Serialize(value, false) : "null", false);
    MergeMapData* board = GetMapData(name);
    if (!board) continue;
    if (!entry || !entry->isDict()) throw std::runtime_error("board entry is not an object: " + name);
    auto listOf = [&](const char* key) -> JSONNode {
      const JSONNode* slot = entry->dict()->Find(key);
      // A missing list is not an error: the board keeps its own. A list that is present but null
      // or of another kind throws.
      if (!slot) return nullptr;
      JSONNode v = *slot;
      // A list may arrive as its JSON text.
      if (v && v->isString()) v = CustomJSON::Deserialize(v->rawString(), false);
      if (!v || !v->isList()) throw std::runtime_error(std::string(key) + " is not a list: " + name);
      return v;
    };
    if (auto l = listOf("mapData")) board->ListToItemDatas(l);
    if (auto l = listOf("storeData")) board->ListToLevelStorePackData(l);
    if (auto l = listOf("topstoreData")) board->ListToLevelTopStorePackData(l);
  }
}

// Seconds until the last of the main board's empty containers is due: with ends in 40 and 90
// seconds the answer is 90. Containers that still have output are ignored, as are those without a
// countdown. It is 0 when none qualifies, and negative if the latest date has passed without a
// refresh.
int32_t MergeLevelManager::ReturnCurrentChargeOverTime() const {
  MergeMapData* map = GetMapData("MergeMapConfig");
  if (!map) return 0;
  bool found = false;
  engine::DateTimeOffset latest = MergeItemData::MinDate();
  for (auto& [pos, item] : map->itemDataDict) {
    if (!item || item->Category() != MergeItemCategoryType::container || !item->IsInCD() ||
        item->ChargeFinishDate == MergeItemData::MaxDate())
      continue;
    if (!found || item->ChargeFinishDate > latest) latest = item->ChargeFinishDate;
    found = true;
  }
  return found ? SecondsUntil(latest) : 0;
}

// Takes the earliest end, unlike the container query: boxes due in 300 and 120 seconds give 120.
// MinDate means that a box has no opening countdown, and including it would always win the
// comparison.
int32_t MergeLevelManager::ReturnCurrentBoxOpenTime() const {
  MergeMapData* map = GetMapData("MergeMapConfig");
  if (!map) return 0;
  bool found = false;
  engine::DateTimeOffset earliest = MergeItemData::MaxDate();
  for (auto& [pos, item] : map->itemDataDict) {
    if (!item) continue;
    auto c = item->Category();
    if ((c != MergeItemCategoryType::finiteContainer && c != MergeItemCategoryType::taskBox) ||
        item->boxOpenDelayEndTime == MergeItemData::MinDate())
      continue;
    if (!found || item->boxOpenDelayEndTime < earliest) earliest = item->boxOpenDelayEndTime;
    found = true;
  }
  return found ? SecondsUntil(earliest) : 0;
}
