/*
 * Fills the goal popup of a daily or dungeon board and handles its complete button. Showing it
 * picks the board, and RefreshUI then takes the daily or the dungeon path, each of which clears
 * the old pictures, compares the counts with the goals and chooses one of the two buttons. A press
 * claims the rewards first; only after a successful claim does a delayed step close the board, set
 * the return page and hide the popup. The completing flag spans that wait and blocks further
 * presses.
 */
#include "progress/dungeon/UIPanel_DungeonTask.h"

#include <mutex>

#include "board/view/MergeController.h"
#include "core/AssetSystem.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/MainThread.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "progress/ProgressArt.h"
#include "progress/daily/DailyActiveSystem.h"
#include "progress/daily/DailyDefinition.h"
#include "progress/dungeon/DungeonSystem.h"
#include "progress/dungeon/SideBoardLinks.h"
#include "ui/UISystem.h"

using engine::GameObject;
using engine::Transform;

namespace {
// Both overloads accept null, so a widget missing from the prefab is skipped instead of crashing
// the popup.
void Show(engine::Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}
void Show(GameObject* g, bool on) {
  if (g) g->SetActive(on);
}
void SetText(engine::Text* t, const std::string& s) {
  if (t) t->text = s;
}
// Counts on the given board by shown prefab name, the same name the goal picture is made from, so
// picture and count agree.
int32_t BoardCount(const MergeRewardItem& r, MergeLevelType t) {
  return MergeLevelManager::Instance().ReturnItemNumByPrefabName(r.ShowRewardPrefabName(), t);
}
std::string Progress(int32_t have, int32_t need) {
  return std::to_string(have) + "/" + std::to_string(need);
}
}  // namespace

void UIPanel_DungeonTask::Register() {
  // The once flag makes repeated calls harmless: the bindings are registered a single time.
  static std::once_flag once;
  std::call_once(once, [] {
    using P = UIPanel_DungeonTask;
    engine::ScriptRegistry::Register<P>("UIPanel_DungeonTask")
        .Bind("Btn_Close", &P::Btn_Close)
        .Bind("t_Title", &P::t_Title)
        .Bind("t_Desc", &P::t_Desc)
        .Bind("needItemRoot1", &P::needItemRoot1)
        .Bind("t_NeedItemNum1", &P::t_NeedItemNum1)
        .Bind("needItemRoot2", &P::needItemRoot2)
        .Bind("t_NeedItemNum2", &P::t_NeedItemNum2)
        .Bind("t_Rewards", &P::t_Rewards)
        .Bind("rewardsRoot", &P::rewardsRoot)
        .Bind("btn_Complete", &P::btn_Complete)
        .Bind("t_Complete", &P::t_Complete)
        .Bind("btn_NotComplete", &P::btn_NotComplete)
        .Bind("t_NotComplete", &P::t_NotComplete);
  });
}

void UIPanel_DungeonTask::OnInitUI() {
  UIPanelBase::OnInitUI();
  // The listeners belong in the one-time set-up; adding them on each showing would make one press
  // run its handler several times.
  if (Btn_Close) Btn_Close->onClick.AddListener([this] { CloseBtnClick(); });
  if (btn_Complete) btn_Complete->onClick.AddListener([this] { CompleteBtnClick(); });
}

engine::Routine UIPanel_DungeonTask::OnShowUI() {
  // Reset before the first wait, so a press left over from an earlier showing cannot block the
  // buttons of this one.
  completing = false;
  co_await UIPanelBase::OnShowUI();
  // The cast gives null when the panel was opened with other data or none; the board in play is
  // used then.
  auto data = std::dynamic_pointer_cast<UIPanelData_DungeonTask>(UIPanelData);
  curLevelType = data ? data->levelType : MergeLevelManager::Instance().CurrentLevelType;
  RefreshUI();
}

void UIPanel_DungeonTask::RefreshUI() {
  // CompleteBtnClick turns both buttons off, so each refresh has to turn them on again.
  if (Btn_Close) Btn_Close->set_interactable(true);
  if (btn_Complete) btn_Complete->set_interactable(true);
  SetText(t_Rewards, GameTerms::Get("Obj/Main/Tasks/Text1"));
  SetText(t_Complete, GameTerms::Get("Obj/Main/Tasks/ButtonText4"));
  SetText(t_NotComplete, GameTerms::Get("Obj/Main/Tasks/ButtonText3"));
  // Cleared first so that a daily board does not keep the dungeon definition of an earlier
  // showing.
  definition = nullptr;
  if (MergeLevelManager::IsDailyActive(curLevelType)) {
    RefreshDailyUI();
  } else if ((definition = DungeonDefinition::Find(curLevelType))) {
    RefreshDungeonUI();
  }
}

// Destroys what the last refresh created, at once, so old pictures never share a root with new
// ones. Each Ref is tested because its object may already be gone.
void UIPanel_DungeonTask::Clear() {
  for (auto& o : saveObjs)
    if (o) engine::Object::DestroyImmediate(o.get());
  saveObjs.clear();
  for (auto& o : rewardItemList)
    if (o) engine::Object::DestroyImmediate(o.get());
  rewardItemList.clear();
}

void UIPanel_DungeonTask::Goal(Transform* root, const MergeRewardItem& goal) {
  if (!root) return;
  // Only a picture that was really made is remembered for Clear.
  if (GameObject* pic = ProgressArt::Picture(goal.ShowRewardPrefabName(), root, 150)) saveObjs.emplace_back(pic);
}

void UIPanel_DungeonTask::MakeRewards(const std::vector<MergeRewardItem>& rewards) {
  for (const MergeRewardItem& r : rewards) {
    // The cell is what Clear destroys; the picture placed inside it is its child and goes with it,
    // so it needs no entry of its own.
    GameObject* cell = AssetSystem::Instance()->Instantiate("DungeonTaskRewardItem", rewardsRoot);
    if (!cell) continue;
    if (Transform* itemRoot = cell->transform()->Find("ItemRoot"))
      if (GameObject* pic = ProgressArt::Picture(r.ShowRewardPrefabName(), itemRoot, 120))
        pic->transform()->set_localScale({0.8f, 0.8f, 0.8f});
    if (Transform* num = cell->transform()->Find("ItemNum"))
      if (auto* t = num->gameObject()->GetComponent<engine::Text>()) t->text = "x" + std::to_string(r.num);
    rewardItemList.emplace_back(cell);
  }
}

// One goal sits in the middle of the goal strip, two side by side.
void UIPanel_DungeonTask::PlaceGoals(int32_t count) {
  // Only the first goal and its count move, to -170 for two goals and back to 0 for one; the
  // second pair keeps its place and is shown or hidden by the caller.
  float x = count > 1 ? -170.0f : 0.0f;
  for (engine::Component* c :
       {static_cast<engine::Component*>(needItemRoot1), static_cast<engine::Component*>(t_NeedItemNum1)})
    if (auto* r = c ? dynamic_cast<engine::RectTransform*>(c->transform()) : nullptr) r->anchoredPosition.x = x;
}

void UIPanel_DungeonTask::SetButtons(bool met) {
  Show(btn_Complete, met);
  Show(btn_NotComplete, !met);
}

void UIPanel_DungeonTask::RefreshDailyUI() {
  Clear();
  const DailyDefinition* d = DailyDefinition::Find(curLevelType);
  if (!d) return;
  auto* daily = DailyActiveSystem::Instance();
  SetText(t_Title, GameTerms::Get(d->textTitle));
  std::vector<MergeRewardItem> goals;
  std::vector<int32_t> have;
  // The goal of daily4 is a score, so progress comes from the daily system and not from counting
  // items on the board.
  if (curLevelType == MergeLevelType::daily4) {
    goals.push_back(d->Score);
    have.push_back(daily->Score);
  } else {
    for (auto& aim : d->AmiMergeItems) {
      goals.push_back(aim);
      have.push_back(BoardCount(aim, curLevelType));
    }
  }
  // Starts false, so a definition without goals never offers the complete button.
  bool met = false;
  PlaceGoals(static_cast<int32_t>(goals.size()));
  if (!goals.empty()) {
    Goal(needItemRoot1, goals[0]);
    SetText(t_NeedItemNum1, Progress(have[0], goals[0].num));
    met = have[0] >= goals[0].num;
  }
  if (goals.size() > 1) {
    Show(needItemRoot2, true);
    Show(t_NeedItemNum2, true);
    Goal(needItemRoot2, goals[1]);
    SetText(t_NeedItemNum2, Progress(have[1], goals[1].num));
    // Both goals must be met: with 5/5 and 1/2 the first gives true, the second turns it to false.
    met = met && have[1] >= goals[1].num;
  } else {
    Show(needItemRoot2, false);
    Show(t_NeedItemNum2, false);
  }
  MakeRewards(daily->ItemRewardList);
  Show(t_Desc, false);
  // Full counts are not enough: the daily must still be uncompleted and be the one currently
  // running, so an old board cannot be completed.
  SetButtons(met && daily->GetNoComplete() && daily->Daily_Type == curLevelType);
}

void UIPanel_DungeonTask::RefreshDungeonUI() {
  Clear();
  const DungeonDefinition& d = *definition;
  SetText(t_Title, GameTerms::Get("Obj/Dungeon/Title"));
  // Goes on when at least one of the two lists holds exactly one entry; otherwise the popup keeps
  // only its title from this pass.
  if (d.AmiMergeItems.size() != 1 && d.Score.size() != 1) return;
  // dungeon2 is played for score when it has one; every other dungeon uses its first goal item.
  bool love = curLevelType == MergeLevelType::dungeon2 && !d.Score.empty();
  if (!love && d.AmiMergeItems.empty()) return;
  targetItem = love ? d.Score.front() : d.AmiMergeItems.front();
  PlaceGoals(1);
  Goal(needItemRoot1, targetItem);
  MakeRewards(d.ItemRewardList);
  Show(t_Desc, true);
  SetText(t_Desc, GameTerms::Get(d.GetTextDescription(DungeonState::unlock)));
  // The count comes from the same source as the goal. With a score goal of 100 and 80 earned the
  // text is 80/100 and the button stays unavailable.
  int32_t have = love ? DungeonSystem::Instance()->GetDungeonScore(curLevelType) : BoardCount(targetItem, curLevelType);
  SetText(t_NeedItemNum1, Progress(have, targetItem.num));
  // A dungeon already completed shows the unavailable button even if its goal is still met.
  SetButtons(have >= targetItem.num && !DungeonSystem::Instance()->IsCompleted(curLevelType));
  Show(needItemRoot2, false);
  Show(t_NeedItemNum2, false);
}

void UIPanel_DungeonTask::CloseBtnClick() {
  if (completing) return;
  UISystem::Instance()->HideUI(this);
}

// The rewards are paid and the completion recorded in this same step; the 1.5 s that follow only
// show the rewards and leave the board.
void UIPanel_DungeonTask::CompleteBtnClick() {
  if (completing) return;
  bool claimed = MergeLevelManager::IsDailyActive(curLevelType)
                     ? DailyActiveSystem::Instance()->ClaimDailyRewards(curLevelType, {})
                     : DungeonSystem::Instance()->ClaimDungeonRewards(curLevelType, {});
  // A refused claim changes nothing here except a refresh, which brings the counts and buttons up
  // to date and leaves the popup usable.
  if (!claimed) {
    RefreshUI();
    return;
  }
  completing = true;
  if (Btn_Close) Btn_Close->set_interactable(false);
  if (btn_Complete) btn_Complete->set_interactable(false);
  // The popup may be destroyed during the wait, so the posted step holds a Ref and does nothing if
  // it is gone.
  engine::Ref<UIPanel_DungeonTask> self(this);
  engine::MainThread::Post(
      [self] {
        if (self) self->DelayHide();
      },
      1500);
}

void UIPanel_DungeonTask::DelayHide() {
  // There may be no board controller any more; the return page and the hiding below do not depend
  // on it.
  if (MergeController* c = MergeController::Current()) c->HideMergeUI();
  auto& links = SideBoardLinks::Get();
  if (MergeLevelManager::IsDailyActive(curLevelType)) {
    if (links.setReturnPage) links.setReturnPage(kPlayPage);
  } else {
    // Back where the dungeon was entered, so the page's completion sequence is seen.
    if (links.setReturnPage) links.setReturnPage(kDungeonPage);
    // Called after the return page is set. The rewards were already claimed in CompleteBtnClick,
    // so nothing is paid here.
    DungeonSystem::Instance()->DungeonComplete(curLevelType);
  }
  completing = false;
  // Hides directly and not through CloseBtnClick, whose guard is meant for the player's presses.
  UISystem::Instance()->HideUI(this);
}
