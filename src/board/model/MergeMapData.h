/*
 * Declares the state of a single board together with its save and cloud forms. Cells limit where
 * items may stand, and the three lists hold items that are off the grid. Records are shared
 * pointers, so the same record can be passed between board, bag and top storage without a copy,
 * and removal works on the pointer.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "board/model/MapDefinition.h"
#include "core/CustomJSONObject.h"
#include "engine/Math.h"

class MergeItemData;
using ItemList = std::vector<std::shared_ptr<MergeItemData>>;

// The live state of one board: cells, items on them, bubbles, storage bag and top storage.
class MergeMapData {
 public:
  std::string LevelName;
  // ChangeItemData accepts only positions that have an entry here.
  GridDict gridDataDict;
  // Each key must equal the GridPos of its record. Saved records carry only their own GridPos, so
  // a mismatch would move the item at the next load. Use ChangeItemData rather than writing here
  // directly.
  ItemDict itemDataDict;
  ItemList bubbleDataList;
  // The order matters: it is saved as it stands, and AddToStorePackList can insert at a given
  // place.
  ItemList storePackList;
  ItemList topStorePackList;

  MergeMapData(const std::string& name, const GridDict& grids, const ItemDict& items);
  void ResetData(const std::string& name, const GridDict& grids, const ItemDict& items);

  // The name is part of the key: "MergeMapConfig" is saved under "LevelData_MergeMapConfig".
  // Changing a prefix or a board name leaves existing saves unread.
  static std::string LevelDataKey(const std::string& name) { return "LevelData_" + name; }
  static std::string StoreDataKey(const std::string& name) { return "LevelStoreData_" + name; }
  static std::string TopStoreDataKey(const std::string& name) { return "LevelTopStoreData_" + name; }
  static std::string BubbleDataKey(const std::string& name) { return "LevelBubbleData_" + name; }

  void LoadLevelData();
  void LoadLevelStorePackData();
  void LoadTopLevelStorePackData();
  void LoadBubbleData();
  void SaveLevelData();
  void SaveLevelStorePackData();
  void SaveLevelTopStorePackData();
  void SaveBubbleData();
  void TryDeleteMapData();

  void ChangeItemData(Vector2Int pos, const std::shared_ptr<MergeItemData>& record);
  void AddOrRemoveItemData();
  bool DeleteItemInMapAndStore(const std::string& name, bool removeViews, engine::Vector3& worldPos);
  void ClearMapItemCD(double seconds);
  Sorvex::Utils::JSONNode ItemDatasToList() const;

  // An index of -1 appends.
  void AddToStorePackList(const std::shared_ptr<MergeItemData>& record, int32_t index = -1);
  void AddToTopStorePackList(const std::shared_ptr<MergeItemData>& record);
  void RemoveStorePackList(const std::shared_ptr<MergeItemData>& record);
  void RemoveTopStorePackList(const std::shared_ptr<MergeItemData>& record);
  void RemoveTopStorePackList(const std::string& itemName);
  int32_t RemoveStorePackListWithCount(const std::shared_ptr<MergeItemData>& record);
  bool ChickStoreToTopStore();
  // Clears memory only; the saved bag stays until SaveLevelStorePackData runs.
  void ResetStorePack() { storePackList.clear(); }
  Sorvex::Utils::JSONNode LevelStorePackDataToList() const;

  // Has no size limit and does not save; SaveBubbleData must follow.
  void AddDataToBubbleList(const std::shared_ptr<MergeItemData>& record) { bubbleDataList.push_back(record); }
  void RemoveDataFromBubbleList(const std::shared_ptr<MergeItemData>& record);
  void ResetBubbleList() { bubbleDataList.clear(); }

  void ListToItemDatas(const Sorvex::Utils::JSONNode& list);
  void ListToLevelStorePackData(const Sorvex::Utils::JSONNode& list);
  void ListToLevelTopStorePackData(const Sorvex::Utils::JSONNode& list);

  // Records of a list as a JSON array, in list order.
  static Sorvex::Utils::JSONNode ListToJson(const ItemList& list);

 private:
  void LoadList(ItemList& list, const std::string& key, const char* errorPrefix);
  // errorPrefix may be null here to keep a failure quiet, but LoadList needs a real string.
  void SaveList(const ItemList& list, const std::string& key, const char* errorPrefix);
  static void ReadList(ItemList& list, const Sorvex::Utils::JSONNode& array);
};
