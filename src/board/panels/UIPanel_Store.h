#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Toggle;
class Transform;
class RectTransform;
}  // namespace engine
class MergeItemData;
class UIPanel_Store;

// One cell background of the storage grid (free, bought, battle-pass or the purchase cell).
struct ItemBg_Storage {
  engine::Ref<engine::GameObject> go;
  bool isBuyGrid = false;
  bool isVip = false;
};

// One stored item's cell; `curIndex` is its slot and its index in the board's storage list.
struct Item_Storage {
  engine::Ref<engine::GameObject> go;
  std::shared_ptr<MergeItemData> itemData;
  int32_t curIndex = -1;
  engine::Vector3 startWorldPos;
  bool canClick = true;
  // Set once a tap sent the item to the board: the shrinking cell takes no further tap.
  bool leaving = false;
};

// One top-storage item kind.
struct Item_TopStorage {
  engine::Ref<engine::GameObject> go;
  std::string itemName;
  int32_t unlockLv = 0;
};

// The storage bag: stored items in storage order, cell purchases for coins and gems, the top storage.
class UIPanel_Store : public UIPanelBase {
 public:
  engine::Ref<engine::Button> Btn_Close, btn_BuyGridByGem, btn_ShowTutorial;
  engine::Ref<engine::Text> Lbl_Title, LblDiscribe, t_GemCost, t_UnlockByGem, t_topDescribe;
  engine::Ref<engine::GameObject> toggleGroup, topRedTip;
  engine::Ref<engine::Toggle> toggle_normal, toggle_top;
  engine::Ref<engine::RectTransform> trans_normalStore, trans_topStore;
  engine::Ref<engine::Transform> ItemBgGrid, ItemGrid, moveItemRoot, trans_topItemRoot;

  std::vector<ItemBg_Storage> gridBgList, bpGridBgList;
  ItemBg_Storage buyGrid;
  int32_t costGem = 0;
  std::vector<Item_TopStorage> topStoreItemList;
  std::vector<Item_Storage> storeItemList;
  std::vector<engine::Vector3> localPosList;
  static constexpr int32_t GridWidth = 170, startX = 100, startY = -95, num = 5;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;

  void InitGridBg(bool isInit);
  void InitTopItem();
  void InitItem();
  void RefreshGemBtnActive();
  void BuyGridByGemClick();
  void UnlockBtnClick();
  void UnlockNewGrid();
  void RefreshTopStore();
  static int32_t CoinPrice();
  static engine::Vector3 SlotPosition(int32_t i);
  // The slot under a point in the background grid's space, or -1.
  int32_t TryReturnIndexByLocal(engine::Vector3 local);
  void DropAt(int32_t itemIndex, engine::Vector3 localPoint);
  void ExchangeTwoItem(int32_t from, int32_t to);
  void MoveToEnd(int32_t index);
  bool TrySetItemToMap(int32_t index);
  void ClickItem(int32_t index);
  void ClickTopItem(const std::string& itemName);

  static void Register();

 private:
  engine::GameObject* MakeBg(bool popIn);
  void RefreshBg(ItemBg_Storage& bg);
  void LayOutItems();
};
