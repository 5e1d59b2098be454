/*
 * Holds one board in memory and moves it to and from local saves and cloud JSON. A board starts
 * from its layout, then the Load methods lay saved data over it, each list under a key built from
 * LevelName. Changes to cells go through ChangeItemData, which keeps the dictionary and each
 * record's own position in step and raises the change event. Most list edits touch memory only,
 * and the matching Save method must follow to make them last. The methods that take cloud lists,
 * and DeleteItemInMapAndStore, save by themselves.
 */
#include "board/model/MergeMapData.h"

#include <algorithm>
#include <stdexcept>

#include "board/model/BoardServices.h"
#include "board/model/MergeActionSystem.h"
#include "board/model/MergeItemData.h"
#include "board/model/StoreManager.h"
#include "core/CustomJSON.h"
#include "engine/Debug.h"
#include "engine/Transform.h"
#include "sdk/SaveUtils.h"

using Sorvex::Utils::CustomJSON;
using Sorvex::Utils::CustomJSONObject;
using Sorvex::Utils::JSONNode;

namespace {

// A layout record copied for play, with swallow maps of its own.
std::shared_ptr<MergeItemData> PlayCopy(const std::shared_ptr<MergeItemData>& r) {
  // Play changes the swallow maps, so the copy gets new ones and the layout record keeps its
  // starting values for the next reset. A missing map becomes an empty one, so the copy has both.
  auto c = r->Clone();
  c->curSwallowItemDic = std::make_shared<SwallowDic>(r->curSwallowItemDic ? *r->curSwallowItemDic : SwallowDic{});
  c->swallowedItemDic = std::make_shared<SwallowDic>(r->swallowedItemDic ? *r->swallowedItemDic : SwallowDic{});
  return c;
}

}  // namespace

MergeMapData::MergeMapData(const std::string& name, const GridDict& grids, const ItemDict& items) {
  ResetData(name, grids, items);
}

// Replaces cells and items but leaves the bubble list, the bag and the top storage as they are. An
// empty grid is logged and the reset still goes on; ChangeItemData then refuses each position.
void MergeMapData::ResetData(const std::string& name, const GridDict& grids, const ItemDict& items) {
  LevelName = name;
  if (grids.empty()) engine::Debug::LogError("当前地图数据为空！");
  gridDataDict = grids;
  itemDataDict.clear();
  // Null layout records are skipped, so no cell gets an empty entry from here.
  for (auto& [pos, r] : items)
    if (r) itemDataDict[pos] = PlayCopy(r);
}

JSONNode MergeMapData::ListToJson(const ItemList& list) {
  JSONNode a = CustomJSONObject::CreateList();
  for (auto& r : list) a->Add(MergeItemData::DataToJson(r.get()));
  return a;
}

JSONNode MergeMapData::ItemDatasToList() const {
  JSONNode a = CustomJSONObject::CreateList();
  for (auto& [pos, r] : itemDataDict) a->Add(MergeItemData::DataToJson(r.get()));
  return a;
}

JSONNode MergeMapData::LevelStorePackDataToList() const {
  return ListToJson(storePackList);
}

void MergeMapData::LoadLevelData() {
  if (LevelName.empty()) return;
  try {
    std::string text = SaveUtils::GetString(LevelDataKey(LevelName), "");
    // Leaving before the clear keeps the layout items that ResetData placed: a board with no save
    // starts from its layout. A saved "[]" does get past this point and gives an empty board.
    if (text.empty()) return;
    JSONNode arr = CustomJSON::Deserialize(text, false);
    if (!arr || !arr->isList()) return;
    itemDataDict.clear();
    for (auto& rec : *arr->list()) {
      auto item = MergeItemData::JsonToData(rec);
      if (!item) continue;
      // The first record of a cell wins. With two records at (2,3), the one read first stays and
      // the second is logged and dropped.
      if (itemDataDict.count(item->GridPos)) {
        // One bad record must not cost the items after it: they are saved again at the next save.
        engine::Debug::LogError("[LoadSaveData error] two saved items at " + item->GridPos.ToString() + ", skipped " +
                                item->PrefabName);
        continue;
      }
      itemDataDict[item->GridPos] = item;
    }
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[LoadSaveData error]") + e.what());
  }
}

// Appends to the list without clearing it, so callers clear first. Records that cannot be turned
// into an item are left out, and a node that is not a list adds nothing.
void MergeMapData::ReadList(ItemList& list, const JSONNode& arr) {
  if (!arr || !arr->isList()) return;
  for (auto& rec : *arr->list())
    if (auto item = MergeItemData::JsonToData(rec)) list.push_back(item);
}

void MergeMapData::LoadList(ItemList& list, const std::string& key, const char* errorPrefix) {
  // Cleared before the key is looked up, so a missing save means an empty list. This differs from
  // the board itself, which falls back to its layout.
  list.clear();
  try {
    if (LevelName.empty() || !SaveUtils::HasKey(key)) return;
    std::string text = SaveUtils::GetString(key, "");
    if (text.empty()) return;
    ReadList(list, CustomJSON::Deserialize(text, false));
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string(errorPrefix) + e.what());
  }
}

void MergeMapData::LoadLevelStorePackData() {
  LoadList(storePackList, StoreDataKey(LevelName), "[LoadLevelStorePackData error]");
}
void MergeMapData::LoadTopLevelStorePackData() {
  LoadList(topStorePackList, TopStoreDataKey(LevelName), "[LoadLevelStorePackData error]");
}
void MergeMapData::LoadBubbleData() {
  LoadList(bubbleDataList, BubbleDataKey(LevelName), "[LoadLevelBubbleData error]");
}

void MergeMapData::SaveLevelData() {
  try {
    // An emptied board is written as such: keeping the old text would bring its items back.
    std::string text;
    text.reserve(itemDataDict.size() * 160 + 2);  // a record is about that long: one allocation
    text += '[';
    for (auto& [pos, r] : itemDataDict) {
      // The text holds just "[" before the first record, so a size above 1 means a record is
      // already there and a comma is due. Two records give "[a,b]".
      if (text.size() > 1) text += ',';
      MergeItemData::AppendJson(r.get(), text);
    }
    text += ']';
    SaveUtils::SetString(LevelDataKey(LevelName), text);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[SaveCurrentMergeLevelData error!]") + e.what());
  }
}

void MergeMapData::SaveList(const ItemList& list, const std::string& key, const char* errorPrefix) {
  try {
    // An empty list is stored as no key at all, which LoadList reads back as empty. Without the
    // delete, the last removed item would return at the next load.
    if (!list.empty()) {
      std::string text = "[";
      for (auto& r : list) {
        if (text.size() > 1) text += ',';
        MergeItemData::AppendJson(r.get(), text);
      }
      text += ']';
      SaveUtils::SetString(key, text);
    } else if (SaveUtils::HasKey(key))
      SaveUtils::DeleteKey(key);
  } catch (const std::exception& e) {
    // A null prefix means that a failed save is not logged.
    if (errorPrefix) engine::Debug::LogError(std::string(errorPrefix) + e.what());
  }
}

void MergeMapData::SaveLevelStorePackData() {
  SaveList(storePackList, StoreDataKey(LevelName), nullptr);
}
void MergeMapData::SaveLevelTopStorePackData() {
  SaveList(topStorePackList, TopStoreDataKey(LevelName), nullptr);
}
void MergeMapData::SaveBubbleData() {
  SaveList(bubbleDataList, BubbleDataKey(LevelName), "[SaveCurrentMergeLevelBubbleData error!]");
}

// Removes the saved board only. The bag, top storage and bubbles have keys of their own and stay,
// as does everything in memory.
void MergeMapData::TryDeleteMapData() {
  if (SaveUtils::HasKey(LevelDataKey(LevelName))) SaveUtils::DeleteKey(LevelDataKey(LevelName));
}

// Puts a record on a cell, or empties the cell when the record is null. What stood there before is
// replaced, so a caller that still needs it must hold it. Nothing is saved here.
void MergeMapData::ChangeItemData(Vector2Int pos, const std::shared_ptr<MergeItemData>& record) {
  if (!gridDataDict.count(pos)) {
    engine::Debug::LogError("地图中没有当前格子!" + pos.ToString());
    return;
  }
  if (record) {
    // A record moving to another cell leaves its old one in the same step: it never stands on two.
    if (record->GridPos != pos) {
      auto old = itemDataDict.find(record->GridPos);
      // The old cell is erased only if it still holds this record. Swap A at (0,0) with B at
      // (1,0): A moves first and takes (1,0); when B then moves to (0,0), its old cell already
      // holds A and must not be erased.
      if (old != itemDataDict.end() && old->second == record) itemDataDict.erase(old);
    }
    record->GridPos = pos;
    itemDataDict[pos] = record;
  } else {
    itemDataDict.erase(pos);
  }
  MergeActionSystem::OnMergeActionEvent(MergeActionType::MapDataChange);
}

void MergeMapData::AddOrRemoveItemData() {
  MergeActionSystem::OnMergeActionEvent(MergeActionType::AddOrRemoveItem);
}

// Removes one item of the given name, looking on the board first and in the bag second. A board
// item counts only if IsFree says so. worldPos is zero on failure but also when there is no view
// or controller, so only the return value tells whether something was removed.
bool MergeMapData::DeleteItemInMapAndStore(const std::string& name, bool removeViews, engine::Vector3& worldPos) {
  for (auto& [pos, item] : itemDataDict) {
    if (!item || !item->IsFree() || item->PrefabName != name) continue;
    // ChangeItemData erases the dictionary entry that "item" refers to. This extra owner keeps the
    // record alive for the selection check below, and the loop returns without touching the
    // iterator again.
    std::shared_ptr<MergeItemData> keep = item;
    auto* view = keep->ItemGO.get();
    worldPos = view ? view->transform()->position() : engine::Vector3::zero();
    ChangeItemData(keep->GridPos, nullptr);
    AddOrRemoveItemData();
    SaveLevelData();
    if (removeViews)
      if (auto* ctrl = BoardServices::CurrentController()) {
        // The selection is dropped before the view is given back, so the controller does not keep
        // a removed record selected.
        if (ctrl->selectedItemData() == keep.get()) ctrl->ClearSelectItem();
        ctrl->UnspawnMergeItem(view);
      }
    return true;
  }
  for (auto it = storePackList.begin(); it != storePackList.end(); ++it) {
    if (!*it || (*it)->PrefabName != name) continue;
    std::shared_ptr<MergeItemData> keep = *it;
    storePackList.erase(it);
    SaveLevelStorePackData();
    auto* ctrl = BoardServices::CurrentController();
    worldPos = ctrl ? ctrl->storeWorldPosition() : engine::Vector3::zero();
    if (removeViews && ctrl) ctrl->RemoveItemFromStore(keep);
    return true;
  }
  worldPos = engine::Vector3::zero();
  return false;
}

void MergeMapData::ClearMapItemCD(double seconds) {
  // Items that are not free are passed over, and the board is saved once after the loop rather
  // than for each item.
  for (auto& [pos, item] : itemDataDict)
    if (item && item->IsFree()) item->ClearCD(seconds, false, true);
  SaveLevelData();
}

void MergeMapData::AddToStorePackList(const std::shared_ptr<MergeItemData>& record, int32_t index) {
  // A full bag drops the record without a message, so callers must check for room first. Lists
  // read from a save do not pass through this limit.
  if (static_cast<int32_t>(storePackList.size()) >= StoreManager::Instance().curMaxStoreGridCount()) return;
  if (index == -1)
    storePackList.push_back(record);
  else
    storePackList.insert(storePackList.begin() + std::clamp<int32_t>(index, 0, int32_t(storePackList.size())), record);
}

void MergeMapData::AddToTopStorePackList(const std::shared_ptr<MergeItemData>& record) {
  topStorePackList.push_back(record);
}

namespace {
// Compares pointers, not contents: another record with the same PrefabName does not match. A
// record that is not in the list changes nothing.
void RemoveFirst(ItemList& list, const std::shared_ptr<MergeItemData>& record) {
  auto it = std::find(list.begin(), list.end(), record);
  if (it != list.end()) list.erase(it);
}
}  // namespace

void MergeMapData::RemoveStorePackList(const std::shared_ptr<MergeItemData>& record) {
  RemoveFirst(storePackList, record);
}
void MergeMapData::RemoveTopStorePackList(const std::shared_ptr<MergeItemData>& record) {
  RemoveFirst(topStorePackList, record);
}
void MergeMapData::RemoveTopStorePackList(const std::string& itemName) {
  auto it = std::find_if(topStorePackList.begin(), topStorePackList.end(),
                         [&](auto& r) { return r && r->PrefabName == itemName; });
  if (it != topStorePackList.end()) topStorePackList.erase(it);
}

// Returns the first position whose entry changed, found by comparing with a copy taken before the
// removal. Removing B from [A,B,C] leaves [A,C]; position 1 held B and now holds C, so the result
// is 1. The value -1 means that no remaining entry moved.
int32_t MergeMapData::RemoveStorePackListWithCount(const std::shared_ptr<MergeItemData>& record) {
  ItemList before = storePackList;
  RemoveFirst(storePackList, record);
  for (size_t i = 0; i < storePackList.size(); ++i)
    if (storePackList[i] != before[i]) return static_cast<int32_t>(i);
  return -1;
}

bool MergeMapData::ChickStoreToTopStore() {
  if (storePackList.empty()) return false;
  // Candidates are gathered first because erasing from storePackList while looping over it would
  // invalidate the loop.
  ItemList moving;
  for (auto& r : storePackList)
    if (r && StoreManager::Instance().CanMoveInTopStore(r->PrefabName)) moving.push_back(r);
  for (auto& r : moving) {
    RemoveFirst(storePackList, r);
    topStorePackList.push_back(r);
  }
  return !moving.empty();
}

void MergeMapData::RemoveDataFromBubbleList(const std::shared_ptr<MergeItemData>& record) {
  RemoveFirst(bubbleDataList, record);
}

void MergeMapData::ListToItemDatas(const JSONNode& list) {
  // A null node means that the cloud copy has no such part, and the board stays. A node that is
  // present replaces the board, even when it holds no items.
  if (!list) return;
  itemDataDict.clear();
  if (list->isList())
    for (auto& rec : *list->list())
      if (auto item = MergeItemData::JsonToData(rec)) itemDataDict[item->GridPos] = item;
  SaveLevelData();
}

void MergeMapData::ListToLevelStorePackData(const JSONNode& list) {
  if (!list) return;
  // An empty list from the cloud empties the bag, and the save that follows then removes its local
  // key.
  storePackList.clear();
  ReadList(storePackList, list);
  SaveLevelStorePackData();
}

void MergeMapData::ListToLevelTopStorePackData(const JSONNode& list) {
  if (!list) return;
  topStorePackList.clear();
  ReadList(topStorePackList, list);
  SaveLevelTopStorePackData();
}
