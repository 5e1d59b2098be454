#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/model/MergeLevelManager.h"
#include "board/panels/UI_TaskItemBase.h"
#include "core/MergeRewardItem.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/tween/Tween.h"
#include "progress/TaskGoalsDefinition.h"
#include "progress/branch/BranchDefinitions.h"

namespace engine {
class Button;
class GameObject;
class Sprite;
class Text;
class Transform;
}  // namespace engine

// One order row in the board panel's strip: what a main-line order needs, with the counts on the
// board, the asker's figure, a pulse while the order is met and the complete button that plays the
// finishing sequence. The board panel makes it from "UI_TaskItem", calls InitMainLineItem once and
// RefreshMainLineItem whenever the board changes.
class UI_TaskItem : public UI_TaskItemBase {
 public:
  enum class ItemBgType : int32_t { common = 0, loveDungeon = 1, loveDaily = 2, pointBranch = 3 };
  static constexpr int32_t kSlots = 2;
  // Pictures drawn for a need whose own picture is missing; both name shipped items.
  static constexpr const char* kMainLineFallback = "Candy_7";
  static constexpr const char* kBranchFallback = "SpurStar_3";

  // One need slot of the row (children of "Slot_<i>").
  struct Slot {
    engine::GameObject* root = nullptr;
    engine::GameObject* bg_CompleteItem = nullptr;
    engine::GameObject* bg_NoCompleteItem = nullptr;
    engine::Transform* itemRoot = nullptr;
    engine::Button* btn_ShowItemInfo = nullptr;
    engine::GameObject* trans_itemCanbuy = nullptr;
    engine::GameObject* completeTag = nullptr;
    engine::GameObject* noCompleteTag = nullptr;
    engine::Text* t_ItemNum = nullptr;
    engine::Text* t_CompleteNum = nullptr;
  };

  engine::Transform* headIconBg_M = nullptr;
  engine::Button* btn_OpenTask = nullptr;
  engine::Button* btn_OpenTask1 = nullptr;
  engine::GameObject* bg_Complete2 = nullptr;
  engine::GameObject* bg_Complete1 = nullptr;
  engine::GameObject* NotCompleteBg2 = nullptr;
  engine::GameObject* NotCompleteBg1 = nullptr;
  std::array<Slot, kSlots> slots;
  engine::GameObject* commonBg = nullptr;
  engine::GameObject* loveDungeonBg = nullptr;
  engine::GameObject* loveDungeonInBg = nullptr;
  engine::Text* t_LoveNum = nullptr;
  engine::GameObject* breathRoot = nullptr;
  engine::Button* btn_Figure = nullptr;
  engine::Button* btn_Complete = nullptr;
  engine::GameObject* PointBranchBg = nullptr;
  engine::GameObject* PointBranchCompleteBg = nullptr;
  engine::Text* text_point = nullptr;

  // taskId, isComplete, isCompletePart, isCompletebeforeRefresh, loveItemTrans and pointBranchTrans
  // are the strip's view of the row (UI_TaskItemBase).
  TaskData taskData;
  // The branch or festival task of the row (a copy: the tables outlive no reload).
  std::optional<BranchDefinition> branchDefinition;
  std::array<engine::Ref<engine::GameObject>, kSlots> saveObjs;
  bool isPlayedCompeleteAnim = false;
  engine::tween::Sequence anim;

  // A finishing sequence runs (one for every row).
  static bool& isShowCompletedTween();
  static void Register();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void InitMainLineItem(const std::string& id) override;
  void RefreshMainLineItem() override;
  // A task row of a branch or festival board, from the branch tables under the board in play.
  void InitBranchItem(const std::string& id) override;
  void RefreshBranchItem() override;
  // The one row of a point-branch board: the season's points against the next milestone.
  void InitPiontBranchItem() override;
  void RefreshPiontBranchItem() override;
  // Daily event and dungeon rows (UI_TaskItem_SideBoards.cpp).
  void InitLoveDungeonTaskItem(const MergeRewardItem& goal) override;
  void InitCommonDungeonTaskItem(const MergeRewardItem& need) override;
  void InitLoveDailyTaskItem(const MergeRewardItem& goal) override;
  void InitNormalDailyTaskItem(const std::vector<MergeRewardItem>& aims) override;
  void RefreshLoveDungeonItem() override;
  void RefreshCommonDungeonItem() override;
  void RefreshLoveDailyItem() override;
  void RefreshCommonDailyItem() override;
  // The goal popup of a daily or dungeon row has been shown.
  bool isLastStepConplete = false;
  MergeRewardItem needItem;
  std::vector<MergeRewardItem> dailyAims;

  bool IsCompleteTask() const { return isComplete; }
  bool IsCompleteTaskBeforeRefresh() const { return isCompletebeforeRefresh; }
  bool IsCompletePart() const { return isCompletePart; }
  std::string ReturndDalogueText() override;
  // The rewards this order pays, "Con_" picks resolved (and stored) as they will be granted.
  std::vector<MergeRewardItem> ReturnRewardItem() override;
  // The head sprite's key in "HeadIconAtlas"; empty when the order has no character picture.
  std::shared_ptr<engine::Sprite> ReturnHeadIcon() override;
  std::vector<std::shared_ptr<engine::Sprite>> ReturnNeedItemIcons() const;
  engine::Transform* ReturnLoveTrans() const { return loveItemTrans.get(); }
  engine::Transform* ReturnPointTrans() const { return pointBranchTrans.get(); }

  void SetItemBg(ItemBgType type);
  void RefreshItemUI(int32_t needCount);
  void TryBreath(bool start);

  engine::Task<void> CompleteBtnClick();
  engine::Task<void> FinishTask_Mainline(std::string id, engine::Vector3 startPos);
  engine::Task<void> FinishTask_Branch(MergeLevelType levelType, std::string id, engine::Vector3 startPos);
  engine::Task<void> FinishTask_Daily(MergeLevelType levelType);

 private:
  // A need whose picture is missing shows `fallback`; `recordFallback` keeps it as the slot's picture.
  void FillSlots(const std::vector<MergeRewardItem>& needs, const char* logPrefix = "预制体找不到",
                 const char* fallback = kMainLineFallback, bool recordFallback = false);
  void RefreshNeeds(const std::vector<MergeRewardItem>& needs, bool mainLineRow);
  void OpenGoalPopup();
  void ShowLoveScore(int32_t score, int32_t goal, bool dungeon);
  void OpenTaskPanel();
  void FlyRemovedItems(const std::vector<std::pair<std::string, engine::Vector3>>& removed);
  void Burst();
  // Shared with the running sequence, which may outlive the row.
  std::shared_ptr<bool> ownsSequence_ = std::make_shared<bool>(false);
};
