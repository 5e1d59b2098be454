// The daily event and dungeon forms of the board's order row, and the daily finishing sequence.
#include "board/panels/ShowItemInfo.h"
#include "board/view/MergeController.h"
#include "core/AudioHooks.h"
#include "core/LogUtils.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/BoardHooks.h"
#include "progress/ProgressArt.h"
#include "progress/daily/DailyActiveSystem.h"
#include "progress/daily/DailyDefinition.h"
#include "progress/dungeon/DungeonSystem.h"
#include "progress/dungeon/SideBoardLinks.h"
#include "progress/dungeon/UIPanel_DungeonTask.h"
#include "progress/orders/UI_TaskItem.h"
#include "ui/UISystem.h"

using engine::GameObject;

namespace {
// Sets up and refreshes the order row on daily event and dungeon boards, and runs the daily
// finishing sequence. An Init call picks the background and figure and, for item rows, stores the
// needs that the matching Refresh call later compares with the board, so Init has to come first.
// Score rows and the single-need dungeon row open the goal popup when their target is reached,
// with isLastStepConplete as the latch against opening it on every refresh. Daily item rows show
// the complete button instead, and FinishTask_Daily takes the items off the board, saves the map
// and claims the rewards.
void Show(GameObject* g, bool on) {
  if (g) g->SetActive(on);
}
void Show(engine::Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}
MergeLevelType Current() {
  return MergeLevelManager::Instance().CurrentLevelType;
}
// Counts items on the board in play by the need's shown prefab name, the same name the daily slots
// bind to their info button.
int32_t BoardCount(const MergeRewardItem& r) {
  return MergeLevelManager::Instance().ReturnItemNumByPrefabName(r.ShowRewardPrefabName(), Current());
}
}  // namespace

void UI_TaskItem::OpenGoalPopup() {
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_DungeonTask>(Current()));
}

// A score row shows the love picture above its count.
static void ShowLovePicture(UI_TaskItem& row) {
  // The child named "LovePicture" marks a row that is already set up, so a repeated Init neither
  // stacks a second picture nor moves the text again.
  if (!row.breathRoot || row.breathRoot->transform()->Find("LovePicture")) return;
  if (GameObject* pic = ProgressArt::Picture("love", row.breathRoot->transform(), 90)) {
    pic->set_name("LovePicture");
    pic->transform()->set_localPosition({60, 30, 0});
  }
  if (row.t_LoveNum) {
    if (auto* r = dynamic_cast<engine::RectTransform*>(row.t_LoveNum->transform())) r->anchoredPosition = {60, -55};
    row.t_LoveNum->gameObject()->SetActive(true);
  }
}

void UI_TaskItem::InitLoveDungeonTaskItem(const MergeRewardItem&) {
  SetItemBg(ItemBgType::loveDungeon);
  ShowLovePicture(*this);
  // Score rows compare points, not items, so the per-slot tags stay off.
  for (auto& s : slots) {
    Show(s.completeTag, false);
    Show(s.noCompleteTag, false);
  }
  if (headIconBg_M) ProgressArt::Figure("Wendy", headIconBg_M);
}

void UI_TaskItem::InitLoveDailyTaskItem(const MergeRewardItem&) {
  SetItemBg(ItemBgType::loveDaily);
  ShowLovePicture(*this);
  for (auto& s : slots) {
    Show(s.completeTag, false);
    Show(s.noCompleteTag, false);
  }
  if (headIconBg_M) ProgressArt::Figure("Wendy", headIconBg_M);
}

void UI_TaskItem::InitCommonDungeonTaskItem(const MergeRewardItem& need) {
  SetItemBg(ItemBgType::common);
  // Kept because RefreshCommonDungeonItem takes no arguments and counts the board against this
  // need.
  needItem = need;
  FillSlots({need});
  saveObjs[0].reset();
  if (headIconBg_M) ProgressArt::Figure("Man5", headIconBg_M);
}

void UI_TaskItem::InitNormalDailyTaskItem(const std::vector<MergeRewardItem>& aims) {
  dailyAims = aims;
  SetItemBg(ItemBgType::common);
  FillSlots(aims);
  const DailyDefinition* d = DailyDefinition::Find(Current());
  // A board type with no daily definition falls back to the "Wendy" figure.
  if (headIconBg_M) ProgressArt::Figure(d ? d->pictureName : "Wendy", headIconBg_M);
}

void UI_TaskItem::ShowLoveScore(int32_t score, int32_t goal, bool dungeon) {
  // A goal of 0 means no goal is known, and without the first test a score of 0 would count as
  // reached. With goal 100, a score of 120 shows "120/100" and is reached.
  bool reached = goal > 0 && score >= goal;
  if (t_LoveNum) t_LoveNum->text = std::to_string(score) + "/" + std::to_string(goal);
  if (reached && !isLastStepConplete) {
    // Set before the popup opens, so a refresh during the opening cannot open a second one. On
    // score rows nothing here clears it again.
    isLastStepConplete = true;
    OpenGoalPopup();
  }
  Show(loveDungeonInBg, reached);
  Show(bg_Complete1, dungeon && reached);
  if (!dungeon) Show(bg_Complete1, false);
  for (GameObject* g : {bg_Complete2, NotCompleteBg1, NotCompleteBg2}) Show(g, false);
  // The slots strip holds no item on a score row.
  if (slots[1].root) slots[1].root->SetActive(false);
  if (slots[0].root) slots[0].root->SetActive(false);
  Show(btn_Complete, false);
  TryBreath(reached);
}

void UI_TaskItem::RefreshLoveDungeonItem() {
  MergeLevelType t = Current();
  const DungeonDefinition* d = DungeonDefinition::Find(t);
  // The first Score entry is the goal. A missing definition or an empty list gives 0, which
  // ShowLoveScore treats as never reached.
  int32_t goal = d && !d->Score.empty() ? d->Score.front().num : 0;
  ShowLoveScore(DungeonSystem::Instance()->GetDungeonScore(t), goal, true);
}

void UI_TaskItem::RefreshLoveDailyItem() {
  const DailyDefinition* d = DailyDefinition::Find(Current());
  ShowLoveScore(DailyActiveSystem::Instance()->Score, d ? d->Score.num : 0, false);
}

void UI_TaskItem::RefreshCommonDungeonItem() {
  Slot& s = slots[0];
  int32_t have = BoardCount(needItem);
  bool met = have >= needItem.num;
  std::string count = std::to_string(have) + "/" + std::to_string(needItem.num);
  // Switches an object only when its state differs, so repeated refreshes with the same count make
  // no SetActive calls.
  auto set = [](GameObject* g, bool on) {
    if (g && g->activeSelf() != on) g->SetActive(on);
  };
  set(s.completeTag, met);
  set(s.noCompleteTag, !met);
  if (s.t_ItemNum) {
    s.t_ItemNum->text = count;
    set(s.t_ItemNum->gameObject(), !met);
  }
  if (s.t_CompleteNum) {
    s.t_CompleteNum->text = count;
    set(s.t_CompleteNum->gameObject(), met);
  }
  // Items can leave the board again, so falling below the need re-arms the popup. With a need of
  // 3, the counts 2, 3, 3, 1, 3 open it at the second and the last refresh.
  if (!met) {
    isLastStepConplete = false;
  } else if (!isLastStepConplete) {
    isLastStepConplete = true;
    OpenGoalPopup();
  }
  Show(btn_Complete, false);
  RefreshItemUI(1);
  TryBreath(met);
}

void UI_TaskItem::RefreshCommonDailyItem() {
  // The old result must be saved before the recount overwrites it, as IsCompleteTaskBeforeRefresh
  // reports it.
  isCompletebeforeRefresh = isComplete;
  // Starts true and is cleared by the first unmet aim, so an empty aim list leaves it true.
  isComplete = true;
  isCompletePart = false;
  bool someMet = false;
  // Bounded by both lists: aims beyond the row's two slots are neither drawn nor counted here.
  for (size_t i = 0; i < dailyAims.size() && i < slots.size(); ++i) {
    Slot& s = slots[i];
    int32_t have = BoardCount(dailyAims[i]);
    bool met = have >= dailyAims[i].num;
    Show(s.bg_CompleteItem, met);
    Show(s.completeTag, met);
    Show(s.noCompleteTag, !met);
    std::string count = std::to_string(have) + "/" + std::to_string(dailyAims[i].num);
    if (s.t_ItemNum) {
      s.t_ItemNum->text = count;
      Show(s.t_ItemNum, !met);
    }
    if (s.t_CompleteNum) {
      s.t_CompleteNum->text = count;
      Show(s.t_CompleteNum, met);
    }
    // Met slots move to the front of their siblings. When both are met, the second is moved last
    // and so ends up first. Only the drawing order changes; slots[i] still pairs with
    // dailyAims[i].
    if (met && s.root) s.root->transform()->SetAsFirstSibling();
    if (met)
      someMet = true;
    else
      isComplete = false;
    Show(s.trans_itemCanbuy, false);
    if (s.btn_ShowItemInfo) {
      Show(s.btn_ShowItemInfo, true);
      ShowItemInfo::Bind(s.btn_ShowItemInfo, dailyAims[i].ShowRewardPrefabName(), false);
    }
  }
  // Partial means at least one aim met and at least one not: one of two sets it, while a row with
  // a single aim never does.
  isCompletePart = someMet && !isComplete;
  // A finished event shows no complete button: its rewards are paid already.
  bool live = isComplete && DailyActiveSystem::Instance()->GetNoComplete();
  if (btn_Complete) {
    // Interactivity and scale are restored on every refresh, so the button comes back usable
    // whatever state it was left in.
    btn_Complete->gameObject()->SetActive(live);
    btn_Complete->set_interactable(true);
    btn_Complete->transform()->set_localScale({1, 1, 1});
  }
  Show(btn_OpenTask, dailyAims.size() > 1);
  RefreshItemUI(static_cast<int32_t>(dailyAims.size()));
  TryBreath(isComplete);
}

// The event is marked complete in the step that pays its rewards; the board closes after the
// rewards popup.
engine::Task<void> UI_TaskItem::FinishTask_Daily(MergeLevelType levelType) {
  if (!MergeLevelManager::IsDailyActive(levelType)) co_return;
  auto* daily = DailyActiveSystem::Instance();
  // Everything is checked again before anything is taken or paid: the event must be unfinished, be
  // the one this call was made for, and have its goal met. Otherwise the call ends with the board
  // untouched.
  if (!daily->GetNoComplete() || daily->Daily_Type != levelType || !daily->IsGoalMet()) co_return;
  const DailyDefinition* d = DailyDefinition::Find(levelType);
  std::vector<std::pair<std::string, engine::Vector3>> removed;
  auto& reg = MergeLevelManager::Instance();
  // Love rows ask for points, not items: nothing leaves the board.
  if (d && levelType != MergeLevelType::daily4)
    removed = reg.RemoveDateFromMap(reg.CurrentLevelType, &d->AmiMergeItems, true);
  // Saved after the removal and before the claim, so the stored map no longer holds the spent
  // items when the rewards are paid.
  BoardHooks::Get().saveCurrentMap();
  // The callback captures nothing from the row, so it can run after the row is gone. It looks up
  // the controller when it runs and skips hiding the board if there is none.
  daily->ClaimDailyRewards(levelType, [] {
    if (MergeController* c = MergeController::Current()) c->HideMergeUI();
    SideBoardLinks::Get().setReturnPage(2);
  });
  // With nothing removed there is nothing to fly, so the sequence goes straight to the final
  // delay: 400 in total instead of 500 + 400 = 900.
  if (!removed.empty()) {
    FlyRemovedItems(removed);
    co_await engine::Delay{500};
    Burst();
  }
  co_await engine::Delay{400};
  isShowCompletedTween() = false;
  *ownsSequence_ = false;
}
