#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/model/MergeLevelManager.h"
#include "board/panels/UIMergeBase.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/tween/Tween.h"

namespace engine {
class Button;
class CanvasGroup;
class GameObject;
class HorizontalLayoutGroup;
class Image;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

class MergeItemData;
class MergeItemDefinition;
class MergePanelControllerOps;
class ShowItemInfo;
class UI_TaskItemBase;

// The screen laid over the board whenever a board is played: header buttons, order strip, the
// selected item's bar and actions, the bottom store and the reward-box button.
class UIPanel_Merge : public UIMergeBase {
 public:
  enum class NeedleState : int32_t { none = 0, needleEnough = 1, hasNeedleAd = 2, noNeedleAd = 3 };

  // ---- static state
  static inline int32_t BubbleZoneMaxY = 1000;
  static inline int32_t BubbleZoneMinY = -1000;
  static engine::Event<>& onEnterAndRefreshRedPointState();
  static engine::Event<>& refreshTopAction();

  // ---- header, frame and backgrounds
  engine::Ref<engine::RectTransform> TopTaskRoot, TableBgs, vertical_layout;
  engine::Ref<engine::Transform> taskBGs, trans_dropGroup;
  engine::Ref<engine::HorizontalLayoutGroup> horizontal;
  engine::Ref<engine::GameObject> tableBg_Main, taskBg_Main, mapBg_Main;
  engine::Ref<engine::Transform> tableBgRoot, taskBgRoot, mapBgRoot;
  engine::Ref<engine::Transform> bubbleZoneTop, bubbleZoneBottom;
  engine::Ref<engine::GameObject> storeBg, storeRedTip;
  engine::Ref<engine::GameObject> CountDown;
  engine::Ref<engine::Text> txtDailyTime, txtDes;
  engine::Ref<engine::Button> btn_Close, btn_openShop, btn_OpenStore, btn_MergeTutorial, btn_OpenBranchClaimView,
      btn_OpenTask;
  engine::Ref<engine::GameObject> showItemBoxRoot, stars, NormatStarBg;
  std::vector<engine::Ref<engine::GameObject>> showItemBox, showItemStar;

  // ---- selected-item bar
  engine::Ref<engine::Text> showTip_ItemName, showTip_ItemDescribe;
  engine::Ref<engine::GameObject> selectBox, btnLayout;
  engine::Ref<engine::Button> btn_ItemTips, btn_Unlock, btn_Needle, btn_Sell, btn_RevokeSell, btn_Speed, btn_OpenBox;
  engine::Ref<engine::Text> text_Des_Unlock, text_Cost_Unlock, text_NeedleNum, t_HasNeedleAd, t_NoNeedleAd;
  engine::Ref<engine::GameObject> needleEnough, hasNeedleAd, noNeedleAd;
  engine::Ref<engine::Text> text_Des_Sell, text_Cost_Sell, text_Des_RevokeSell, text_Cost_RevokeSell, text_Speed,
      text_Des_OpenBox;
  engine::Ref<engine::RectTransform> SwallowParent;
  engine::Ref<engine::Transform> SwallowLayout, showItemRoot;
  engine::Ref<engine::Text> text_put, text_produce;
  engine::Ref<ShowItemInfo> showItem;
  engine::Ref<engine::Text> t_LeftNeedleNum;
  engine::Ref<engine::CanvasGroup> group_ShowCommonInfo;
  engine::Ref<engine::Transform> trans_ShowClearCD;
  engine::Ref<engine::Text> t_ShowClearCDDesc, t_ClearCDbyGem, t_ClearCDCost, text_Free_ClearCD, t_ClearCDbyAD,
      t_ClearCDbyAD_Not, text_count;
  engine::Ref<engine::Button> btn_ClearCDbyGem, btn_ClearCDbyAD, btn_ClearCDbyAD_Not;
  engine::Ref<engine::GameObject> go_countDown;
  engine::Ref<engine::Transform> trans_ShowCompleteTask, group_TaskReward;
  engine::Ref<engine::Image> taskHeadIcon;
  engine::Ref<engine::Text> t_ShowTaskDesc, t_CompleteTask;
  engine::Ref<engine::Button> btn_CompleteTask;

  // ---- order strip
  engine::Ref<engine::Transform> grid_Task, targetItemParent;
  engine::Ref<engine::Text> t_LeftTaskNum, t_CompleteAllTask, t_CompleteAllChapter, t_CompleteAllBranchTask;
  engine::Ref<engine::GameObject> taskViewRoot, completeAllTaskRoot, completeAllChapterRoot, completeAllBranchTask;

  // ---- bottom store, reward box, spawn tip
  engine::Ref<engine::Transform> grid_Store;
  engine::Ref<engine::Button> btn_spawn;
  engine::Ref<engine::GameObject> spawnTipAnim;

  // ---- state of the panel
  MergeLevelType lastShowLevelType = MergeLevelType::none;
  engine::Ref<engine::GameObject> tableBgInst, taskBgInst, mapBgInst;
  float timer_countdown = 1;
  float moveDistance = 1600;

  // ---- state of the selected-item bar
  NeedleState needleState = NeedleState::none;
  std::shared_ptr<MergeItemData> lastSellItemData;
  int32_t adReduceTime = 900;
  int32_t ClearCDGemCost = 0;
  bool isTutorialFreeClearCD = false;
  bool isInOpenBoxGuide = false;
  engine::DateTimeOffset BubbleDieTime = engine::DateTimeOffset::MinValue();
  bool is_show_text = false;
  bool isShowClearCD = false;
  engine::tween::Sequence tweenCD;
  std::string conpleteTaskId;
  std::vector<engine::Ref<engine::GameObject>> saveTaskRewardDic;
  std::vector<engine::Ref<engine::GameObject>> swallowItemList;

  // ---- state of the order strip
  // Cards keyed by order or task id, in the order they were added.
  std::vector<std::pair<std::string, engine::Ref<UI_TaskItemBase>>> saveTaskItemDic;
  engine::Ref<UI_TaskItemBase> saveDungeonItem, uI_TaskItemDaily, uI_PointBranch;
  int32_t curCompleteTaskCount = 0;
  engine::Transform* DungeonLoveTrans() const { return DungeonLoveTrans_.get(); }
  engine::Transform* BranchPointTrans() const { return BranchPointTrans_.get(); }

  // ---- state of the bottom store and reward box
  struct StoreCell {
    engine::Ref<engine::GameObject> go;
    std::shared_ptr<MergeItemData> record;
  };
  std::vector<StoreCell> saveStoreItemList;
  std::string RewardBoxName;
  engine::Ref<engine::GameObject> saveRewardBoxItem;
  MergeLevelType lastLevelType = MergeLevelType::none;
  engine::tween::Tween showSpawnHandTimer;
  engine::DateTimeOffset lastShowSpawnTip = engine::DateTimeOffset::MinValue();
  engine::DateTimeOffset lastClickSpawnTip = engine::DateTimeOffset::MinValue();

  // ---- lifecycle
  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;

  // ---- the nine operations of the board panel base
  void RefreshSelectItemInfo() override;
  void FixSellItem() override;
  void RefreshRewardBox() override;
  void RefreshStoreEffect(bool) override {}
  void RefreshBottomStore(int32_t index, bool ani) override;
  void ShowNewDiscoveryView(const std::string& itemName) override;
  void DestroyTaskItemById(const std::string& taskId) override;
  void SetNeedleNum() override;
  void TryTweenTaskBack() override {}

  // ---- layout and lifecycle
  void CreationLayout();
  void SetMergeBg();
  void RefreshUI();
  void RefreshCountDown();
  void OnBtnCloseClick();
  void OpenInternalShop();
  void F_OpenStoreViewClick();
  void OpenTaskBtnClick();
  void OpenTaskViewClick();
  void DoAllTaskRootAni();
  void CheckBubbleZone();
  void Tick(float deltaTime);
  // Closes the board of a festival whose window has ended.
  void CloseEndedFestival();

  // ---- selected-item bar, its banners and actions
  void RefreshItemQuality(int32_t starCount);
  void TryShowNeedleBtn(bool show);
  void RefreshShowCD(const std::string& unused, bool show);
  void TryKillTweenCD();
  void RefreshWatchADBtn();
  void InitTweenPos();
  void RefreshCompleteTask();
  void CompleteBtnClick();
  void ShowInfoByBtnClick();
  void UnlockBtnClick();
  void NeedleBtnClick();
  void SpeedBtnClick();
  void SellBtnClick();
  void RevokeSellBtnClick();
  void ClearCDByGemClick();
  void ClearCDByADClick();
  void OpenBoxBtnClick();
  static int32_t NeedlePrice(int32_t bubbleUnlockCost);
  int32_t ReadAdReduceTime();

  // ---- order strip
  void InitCreateTaskItem();
  void RefreshTaskItem();
  void RefreshTopTaskUI();
  void PointToOrdersButton(bool claimable);
  void DestroyAllTaskItem();

  // ---- bottom store and reward box
  void ClearBottomStore();
  void TryMoveItemToMapByClick();
  void DoTutorKivBackPack();
  // The free-skip guide; asked while another guide runs (the box guide fading out), it is asked again
  // when that one has ended.
  void OfferFreeClearCdGuide();
  engine::Routine OfferFreeClearCdGuideLater();
  engine::Routine RefreshSpawnTipCoroutine();
  void SpawnTipStep();
  void HideSpawnHand();

  static void Register();

 private:
  MergePanelControllerOps* Ctrl() const;
  std::shared_ptr<MergeItemData> Selected() const;
  UI_TaskItemBase* MakeCard(engine::Transform* parent);
  void AddMissingBranchCards(const std::vector<std::string>& ids);
  void ReorderCards(bool branch);
  engine::GameObject* MakeStoreCell(const std::shared_ptr<MergeItemData>& record);
  void ShowStoreItemTween(engine::GameObject* cell);
  void StoreRootTween();
  void BindButtons();
  void BindArrays();
  // The steps of the selected-item bar: nothing selected, the header, and the block that fits the
  // item (what a feeder still wants, its unlock, or its actions; true when the clear banner shows).
  void ShowNoSelection();
  void ShowSelectedHeader(const MergeItemDefinition& d);
  void ShowSwallowBlock(const std::shared_ptr<MergeItemData>& r, const MergeItemDefinition& d);
  size_t FillSwallowCells(const std::shared_ptr<MergeItemData>& r);
  void ShowUnlockActions(const MergeItemData& r, const MergeItemDefinition& d);
  bool ShowItemActions(MergeItemData& r, const MergeItemDefinition& d);
  bool ShowClearCdOffer(MergeItemData& r, const MergeItemDefinition& d);
  void ShowOpenBoxOffer(const MergeItemData& r, const MergeItemDefinition& d);

  engine::Ref<engine::Transform> DungeonLoveTrans_, BranchPointTrans_;
  // Shared so the panel stays copyable: the prefab loader clones components by copy.
  std::shared_ptr<engine::Subscription> topActionSub_, mapChangeSub_, addRemoveSub_;
  engine::Coroutine spawnTipRoutine_;
  engine::Coroutine freeClearCdGuideWait_;
  bool laidOut_ = false;
  bool closingEnded_ = false;  // an ended festival board is being closed
  engine::tween::Sequence ordersPulse_;
};
