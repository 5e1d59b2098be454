#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/GridPos.h"
#include "core/MergeRewardItem.h"
#include "core/Slots.h"
#include "engine/Math.h"

namespace engine {
class Transform;
class GameObject;
}  // namespace engine

class MergeItemData;
class UIMergeBase;

// What the board panels ask of the board controller in play: answered over the board view's
// controller (BoardControllerAdapter), or by the fixture board a panel test puts in its place.
class MergePanelControllerOps {
 public:
  virtual ~MergePanelControllerOps() = default;
  virtual std::shared_ptr<MergeItemData> currentSelectData() = 0;
  virtual void SetCurrentSelectData(const std::shared_ptr<MergeItemData>& record) = 0;
  virtual void InitMapInfo(UIMergeBase* panel) = 0;
  virtual void CleanMap() = 0;
  virtual void HideMergeUI() = 0;
  virtual void RefreshMergeItemByChangeItem() = 0;
  virtual void RefreshMergeItemByCompleteTask() = 0;
  virtual void StopTween_BoxSelected() = 0;
  // Clears the selection's cell, raises item-added-or-removed and hands the view back.
  virtual void SellSelectedItem() = 0;
  virtual void CreateItem_WithData(const std::shared_ptr<MergeItemData>& record) = 0;
  virtual void UseTimeBooster(const std::shared_ptr<MergeItemData>& record) = 0;
  virtual void OpenNearBox(Vector2Int cell) = 0;
  // Nearest empty cell from `from`; with `showTip` the board-full toast shows at `tipWorldPos`.
  virtual bool TryGetNearEmptyGrid(Vector2Int from, Vector2Int& found, bool showTip, engine::Vector3 tipWorldPos) = 0;
  virtual void CreateItem_FlyToGrid(const std::string& prefabName, engine::Vector3 fromWorld, Vector2Int cell) = 0;
  virtual void StorePackUIReturnMap(Vector2Int cell, const std::shared_ptr<MergeItemData>& record) = 0;
  virtual void TopStorePackUIReturnMap(Vector2Int cell, const std::shared_ptr<MergeItemData>& record) = 0;
  // The error-catching relays into the board panel.
  virtual void RefreshBottomStore(int32_t index, bool ani) = 0;
  virtual void FixSellItem() = 0;
  virtual void DestroyTaskItemById(const std::string& taskId) = 0;
  // The item's view shows the order or daily-task check mark.
  virtual bool NeedFixSellView(const std::shared_ptr<MergeItemData>& record) = 0;
  // The storage root that bounces; may be null.
  virtual engine::Transform* storeTrans() = 0;
};

// One order of the main-line table as the panels read it.
struct PanelTaskDefinition {
  int32_t levelIndex = 0;
  std::vector<MergeRewardItem> needItemList;
  std::vector<MergeRewardItem> rewardItemList;
};

// The board panels' doors to the systems above the board (orders, shop, ads, tutorials, the app
// shell). Each is filled at start-up by its owner; an unset entry answers the neutral value noted
// beside it.
struct BoardPanelLinks {
#define KASTEL_BOARD_PANEL_LINKS(SLOT)                                                                        \
  /* The order card view on an instantiated "UI_TaskItem"; unset: the card's own UI_TaskItemBase. */          \
  SLOT(taskRowOf, class UI_TaskItemBase*(engine::GameObject * card), "progress", nullptr)                     \
  /* Orders. Unset: no orders. */                                                                             \
  SLOT(returnSortTask, std::vector<std::string>(), "progress", {})                                            \
  SLOT(leftTaskIdList, std::vector<std::string>(), "progress", {})                                            \
  SLOT(isCompleteAllChapter, bool(), "progress", false)                                                       \
  SLOT(taskDefinition, bool(const std::string& taskId, PanelTaskDefinition& out), "progress", false)          \
  SLOT(removeTaskfromList, void(const std::string& taskId), "progress", void())                               \
  /* Branch and festival tasks of a board kind; unset: none. */                                               \
  SLOT(currentBranchTasks, std::vector<std::string>(int32_t levelType), "progress/branch", {})                \
  SLOT(branchTaskDefinition, bool(int32_t levelType, const std::string& taskId, PanelTaskDefinition& out),    \
       "progress/branch", false)                                                                              \
  SLOT(completeBranchTask, void(int32_t levelType, const std::string& taskId), "progress/branch", void())     \
  SLOT(claimedAllBranchTask, bool(), "progress/branch", false)                                                \
  /* Dungeon and daily-event goals of a board kind: false when the table lacks the kind. */                   \
  SLOT(boardGoals,                                                                                            \
       bool(int32_t levelType, std::vector<MergeRewardItem> & score, std::vector<MergeRewardItem> & goals),   \
       "progress/dungeon", false)                                                                             \
  /* The item is wanted by an open order or an unclaimed daily collect task (the storage badges). */          \
  SLOT(isOrderItem, bool(const std::string& itemName), "progress", false)                                     \
  SLOT(isDailyTaskItem, bool(const std::string& itemName), "collection book", false)                          \
  /* The main-line order shop (the universal tip's buy buttons). Unset: nothing is for sale. */               \
  SLOT(chickItemCanBuy, bool(const std::string& itemName), "shop/stock", false)                               \
  SLOT(getItemPrice, int32_t(const std::string& itemName), "shop/stock", 0)                                   \
  /* Buys the pack holding the item; the rewards fly from `worldPos`. `failed` runs when it can't be paid. */ \
  SLOT(buyMainTaskItem,                                                                                       \
       void(const std::string& itemName, engine::Vector3 worldPos, std::function<void()> done,                \
            std::function<void()> failed),                                                                    \
       "shop/stock", void())                                                                                  \
  /* Rewarded adverts by tag (ADTag numbers), through the advert manager. Unset: none may play. */            \
  SLOT(canShowADNormal, bool(int32_t tag), "shop/ads", false)                                                 \
  SLOT(playAd,                                                                                                \
       void(engine::Vector3 worldPos, int32_t tag, std::function<void()> completed, const std::string& adKey, \
            std::function<void()> failed),                                                                    \
       "shop/ads", void())                                                                                    \
  /* Interstitial moments (enterMerge 1, backMainMenu 2, finishOrder 3, activeExit 7); unset: none plays. */  \
  SLOT(tryPlayInterstitialAD, bool(int32_t moment, float delay), "shop/ads", false)                           \
  /* Popups above the board: the basic tutorial popup by kind (merge 1, store 2), the order panels. */        \
  SLOT(openTutorialPopup, void(int32_t tutorialType), "tutorial/guide", void())                               \
  SLOT(openPanel, void(const std::string& panelName), "progress", void())                                     \
  /* Name of the running tutorial's current step; unset or empty: none. */                                    \
  SLOT(currentTutorialName, std::string(), "tutorial/guide", {})                                              \
  /* The top banner's refresh event. */                                                                       \
  SLOT(refreshBanner, void(), "shell/menu", void())                                                           \
  /* Back to the main menu after the board panel hid. */                                                      \
  SLOT(mergeUIReturnMainmenu, void(), "shell/menu", void())                                                   \
  /* A festival board whose window has ended: the board closes, as its button and ladder do. */               \
  SLOT(festivalBoardEnded, bool(int32_t levelType), "progress/branch", false)
  KASTEL_SLOTS(BoardPanelLinks, KASTEL_BOARD_PANEL_LINKS)

  static BoardPanelLinks& Get();
  // The board controller in play: the fixture board when a panel test set one, else the adapter
  // over the board view's controller.
  static MergePanelControllerOps* Controller();
  MergePanelControllerOps* fixtureController = nullptr;

  // Process-wide advert flags: the player entered by the play button, or left by the close button.
  static inline bool ManualEnterMergePanel = false;
  static inline bool ManualExitMergePanel = false;

  static bool CanShowAD(int32_t tag);
  static void PlayAd(engine::Vector3 worldPos, int32_t tag, std::function<void()> completed, const std::string& adKey,
                     std::function<void()> failed);
  static bool TryPlayInterstitialAD(int32_t moment, float delay);
};

// Advertisement tags and moments the panels use.
namespace BoardAd {
constexpr int32_t None = 0;
constexpr int32_t ClearItemCD = 8;
constexpr int32_t dailydeals_needle = 21;
constexpr int32_t enterMerge = 1;
constexpr int32_t backMainMenu = 2;
constexpr int32_t finishOrder = 3;
constexpr int32_t activeExit = 7;
}  // namespace BoardAd
