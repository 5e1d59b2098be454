// The order strip along the top of the board panel.
#include <algorithm>

#include "board/panels/BoardPanelLinks.h"
#include "board/panels/PanelAssets.h"
#include "board/panels/UIPanel_Merge.h"
#include "board/panels/UIPanel_Merge_Helpers.h"
#include "board/panels/UI_TaskItemBase.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Targets.h"
#include "engine/ui/Selectable.h"

using PanelAssets::Loc;
using namespace merge_panel;

// Builds, refreshes and removes the order cards of the board panel, with one path per kind of
// level. Main-line, festival and ordinary branch levels keep a card per order id in
// saveTaskItemDic, while point branches, daily levels and dungeons use a single card held in its
// own member. InitCreateTaskItem creates the cards and then runs RefreshTopTaskUI for the counters
// and completion notices and RefreshTaskItem for the cards themselves. Cards come from MakeCard,
// which may return null, so callers store a card only after checking it.
UI_TaskItemBase* UIPanel_Merge::MakeCard(engine::Transform* parent) {
  engine::GameObject* go = PanelAssets::Spawn("UI_TaskItem", parent);
  if (!go) return nullptr;
  auto& of = BoardPanelLinks::Get().taskRowOf;
  // An installed taskRowOf hook supplies the card; otherwise the component is looked up on the
  // spawned object.
  UI_TaskItemBase* card = of ? of(go) : go->GetComponent<UI_TaskItemBase>();
  // Without a card nothing would keep track of the object, so it is destroyed before null is
  // returned.
  if (!card) engine::Object::Destroy(go);
  return card;
}

// Safe to repeat, as ids that already have an entry are skipped. Cards whose id is no longer
// listed are left alone; DestroyTaskItemById removes those.
void UIPanel_Merge::AddMissingBranchCards(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    bool has = std::any_of(saveTaskItemDic.begin(), saveTaskItemDic.end(), [&](auto& e) { return e.first == id; });
    if (has) continue;
    if (UI_TaskItemBase* card = MakeCard(grid_Task.get())) {
      card->InitBranchItem(id);
      saveTaskItemDic.emplace_back(id, card);
    }
  }
}

// Expects no cards from an earlier level. The main-line path appends without looking for
// duplicates, so a second run without DestroyAllTaskItem would double the strip.
void UIPanel_Merge::InitCreateTaskItem() {
  auto& links = BoardPanelLinks::Get();
  MergeLevelType t = CurType();
  int32_t lt = static_cast<int32_t>(t);
  // The badge is the parent object of the counter text, so hiding it takes the number's background
  // along.
  engine::GameObject* badge = t_LeftTaskNum && t_LeftTaskNum->transform()->parent()
                                  ? t_LeftTaskNum->transform()->parent()->gameObject()
                                  : nullptr;
  if (t == MergeLevelType::mainLine) {
    if (badge) badge->SetActive(true);
    std::vector<std::string> ids = links.returnSortTask ? links.returnSortTask() : std::vector<std::string>{};
    for (const std::string& id : ids)
      if (UI_TaskItemBase* card = MakeCard(grid_Task.get())) {
        card->InitMainLineItem(id);
        saveTaskItemDic.emplace_back(id, card);
      }
  } else if (MergeLevelManager::IsBranch(t)) {
    if (IsPointBranch(t)) {
      // A point branch has one card for the whole branch. If it cannot be made, the method returns
      // before the two refreshes at the end.
      UI_TaskItemBase* card = MakeCard(targetItemParent.get());
      if (!card) return;
      uI_PointBranch = card;
      card->InitPiontBranchItem();
      BranchPointTrans_ = card->pointBranchTrans;
    } else {
      AddMissingBranchCards(links.currentBranchTasks ? links.currentBranchTasks(lt) : std::vector<std::string>{});
    }
  } else if (MergeLevelManager::IsFestivalBranch(t)) {
    AddMissingBranchCards(links.currentBranchTasks ? links.currentBranchTasks(lt) : std::vector<std::string>{});
  } else {
    // What remains are daily levels and dungeons, whose card is filled from the score and goal
    // lists that boardGoals provides.
    std::vector<MergeRewardItem> score, goals;
    bool has = links.boardGoals(lt, score, goals);
    if (!MergeLevelManager::IsDailyActive(t)) {
      if (badge) badge->SetActive(false);
      if (has) {
        UI_TaskItemBase* card = MakeCard(targetItemParent.get());
        if (card) {
          saveDungeonItem = card;
          // The love dungeon layout takes one score item, so it needs exactly one entry; otherwise
          // the first goal is used, if there is one.
          if (t == MergeLevelType::dungeon2 && score.size() == 1) {
            card->InitLoveDungeonTaskItem(score.front());
            DungeonLoveTrans_ = card->loveItemTrans;
          } else if (!goals.empty()) {
            card->InitCommonDungeonTaskItem(goals.front());
          }
        }
      }
    } else if (has) {
      UI_TaskItemBase* card = MakeCard(targetItemParent.get());
      if (!card) return;
      uI_TaskItemDaily = card;
      if (t == MergeLevelType::daily4) {
        if (!score.empty()) card->InitLoveDailyTaskItem(score.front());
        DungeonLoveTrans_ = card->loveItemTrans;
      } else {
        card->InitNormalDailyTaskItem(goals);
      }
    }
  }
  // The order matters on point branches: both calls may set completeAllBranchTask, and the result
  // of claimedAllBranchTask in RefreshTaskItem has to win over the empty-list test.
  RefreshTopTaskUI();
  RefreshTaskItem();
}

void UIPanel_Merge::PointToOrdersButton(bool claimable) {
  // With every order delivered, the small Orders button completes the level: its red point shows
  // and it pulses, so the player finds it.
  if (!btn_OpenTask) return;
  engine::Transform* t = btn_OpenTask->transform();
  if (engine::Transform* dot = t->Find("taskRedPoint")) dot->gameObject()->SetActive(claimable);
  // Nothing to do when the pulse already matches. Without this, each refresh would start another
  // sequence on the same button.
  if (claimable == ordersPulse_.IsActive()) return;
  if (claimable) {
    ordersPulse_ = engine::tween::NewSequence();
    // One cycle lasts 1.4 seconds: 0.4 growing, 0.4 shrinking and a pause of 0.6.
    ordersPulse_.Append(engine::tween::Scale(t, 1.12f, 0.4f).SetEase(engine::tween::Ease::InOutSine))
        .Append(engine::tween::Scale(t, 1.0f, 0.4f).SetEase(engine::tween::Ease::InOutSine))
        .AppendInterval(0.6f);
    ordersPulse_.SetLoops(-1).SetTarget(t);
  } else {
    ordersPulse_.Kill();
    ordersPulse_ = engine::tween::Sequence();
    // A killed pulse can stop midway, say at 1.08, so the normal size is restored by hand.
    t->set_localScale({1, 1, 1});
  }
}

// On the main line one of three states shows: all chapters complete, no orders left in an open
// chapter, or orders remaining. The Orders button pulses in the second.
void UIPanel_Merge::RefreshTopTaskUI() {
  auto& links = BoardPanelLinks::Get();
  MergeLevelType t = CurType();
  int32_t lt = static_cast<int32_t>(t);
  if (t == MergeLevelType::mainLine) {
    size_t left = links.leftTaskIdList ? links.leftTaskIdList().size() : 0;
    SetText(t_LeftTaskNum, std::to_string(left));
    SetText(t_CompleteAllTask, Loc("Obj/Chain/Orders_Button4"));
    SetText(t_CompleteAllChapter, Loc("Obj/Eliminate/PassTask/Text"));
    bool open = !links.isCompleteAllChapter();
    Show(taskViewRoot, open);
    Show(completeAllTaskRoot, open && left == 0);
    Show(completeAllChapterRoot, !open);
    Show(completeAllBranchTask, false);
    if (completeAllTaskRoot) completeAllTaskRoot->transform()->set_localPosition({0, -20, 0});
    PointToOrdersButton(open && left == 0);
  } else if (MergeLevelManager::IsBranch(t) || MergeLevelManager::IsFestivalBranch(t)) {
    std::vector<std::string> ids = links.currentBranchTasks ? links.currentBranchTasks(lt) : std::vector<std::string>{};
    // This branch asks whether all rewards were claimed and leaves the counter text alone; the
    // others go by the number of listed orders.
    if (t == MergeLevelType::branch_SpurLine4) {
      Show(completeAllBranchTask, links.claimedAllBranchTask());
    } else {
      Show(completeAllBranchTask, ids.empty());
      SetText(t_LeftTaskNum, std::to_string(ids.size()));
    }
    Show(taskViewRoot, true);
    Show(completeAllTaskRoot, false);
    PointToOrdersButton(false);
    Show(completeAllChapterRoot, false);
    SetText(t_CompleteAllBranchTask, Loc("Obj/Chain/Orders_Button5"));
  } else {
    Show(completeAllTaskRoot, false);
    PointToOrdersButton(false);
    Show(completeAllChapterRoot, false);
    Show(completeAllBranchTask, false);
  }
}

// Refreshes each card, then moves complete ones to the front and partly complete ones behind them.
// With A open, B complete, C partial and D complete, the strip becomes B, D, C, A.
void UIPanel_Merge::ReorderCards(bool branch) {
  curCompleteTaskCount = 0;
  for (auto& [id, card] : saveTaskItemDic) {
    if (!card) continue;
    if (branch)
      card->RefreshBranchItem();
    else
      card->RefreshMainLineItem();
    if (card->isComplete) card->transform()->SetSiblingIndex(curCompleteTaskCount++);
  }
  // A second pass, because the partial cards start at the index where the complete ones end, known
  // only after the first loop.
  for (auto& [id, card] : saveTaskItemDic)
    if (card && card->isCompletePart) card->transform()->SetSiblingIndex(curCompleteTaskCount++);
}

// Updates existing cards for the current level. Festival and ordinary branches also gain cards for
// newly listed orders.
void UIPanel_Merge::RefreshTaskItem() {
  auto& links = BoardPanelLinks::Get();
  MergeLevelType t = CurType();
  int32_t lt = static_cast<int32_t>(t);
  if (t == MergeLevelType::mainLine) {
    ReorderCards(false);
  } else if (MergeLevelManager::IsBranch(t) && IsPointBranch(t)) {
    if (!uI_PointBranch) return;
    bool all = links.claimedAllBranchTask();
    Show(completeAllBranchTask, all);
    uI_PointBranch->gameObject()->SetActive(!all);
    uI_PointBranch->RefreshPiontBranchItem();
  } else if (MergeLevelManager::IsBranch(t) || MergeLevelManager::IsFestivalBranch(t)) {
    // Before the reordering, so that new cards are refreshed and sorted in the same pass.
    AddMissingBranchCards(links.currentBranchTasks ? links.currentBranchTasks(lt) : std::vector<std::string>{});
    ReorderCards(true);
  } else if (MergeLevelManager::IsDailyActive(t)) {
    if (uI_TaskItemDaily) {
      if (t == MergeLevelType::daily4)
        uI_TaskItemDaily->RefreshLoveDailyItem();
      else
        uI_TaskItemDaily->RefreshCommonDailyItem();
    }
  } else if (saveDungeonItem) {
    if (t == MergeLevelType::dungeon2)
      saveDungeonItem->RefreshLoveDungeonItem();
    else
      saveDungeonItem->RefreshCommonDungeonItem();
  }
}

// The entry is erased before the refreshes, which walk the same list. An unknown id still
// refreshes the cards but not the counters.
void UIPanel_Merge::DestroyTaskItemById(const std::string& taskId) {
  auto it = std::find_if(saveTaskItemDic.begin(), saveTaskItemDic.end(), [&](auto& e) { return e.first == taskId; });
  if (it != saveTaskItemDic.end()) {
    if (it->second) engine::Object::Destroy(it->second->gameObject());
    saveTaskItemDic.erase(it);
    RefreshTopTaskUI();
  }
  RefreshTaskItem();
}

void UIPanel_Merge::DestroyAllTaskItem() {
  for (auto& [id, card] : saveTaskItemDic)
    if (card) engine::Object::Destroy(card->gameObject());
  // Entries must go along with their objects: AddMissingBranchCards compares ids alone, so a
  // leftover entry would keep its order from getting a new card.
  saveTaskItemDic.clear();
  // The single cards are reset too, since RefreshTaskItem uses these members to tell whether there
  // is a card to update.
  for (auto* c : {&saveDungeonItem, &uI_TaskItemDaily, &uI_PointBranch}) {
    if (*c) engine::Object::Destroy((*c)->gameObject());
    c->reset();
  }
}
