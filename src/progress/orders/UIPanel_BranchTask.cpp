/*
 * Lists the open tasks of one side board, shows the points earned there and pays a finished task.
 * The board type read in OnShowUI decides whether BranchSystem or FestivalLinks supplies the
 * tasks, points and rewards. RefreshTaskItem adds and orders the rows and ends in RefreshUI, which
 * in turn redraws the bar through RefreshSlider. RefreshTaskView settles a finished task first and
 * only then starts the flight of its points; flyPointCount holds the points still in the air,
 * which the bar leaves out until they land.
 */
#include "progress/orders/UIPanel_BranchTask.h"

#include <algorithm>

#include "board/view/MergeController.h"
#include "core/AssetSystem.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/GameManager.h"
#include "progress/branch/BranchSystem.h"
#include "progress/branch/FestivalLinks.h"
#include "progress/branch/PointsFlight.h"
#include "progress/branch/UIPanel_BranchRedeem.h"
#include "progress/orders/Item_Task.h"
#include "ui/UISystem.h"
#include "ui/UI_Manager.h"

namespace tw = engine::tween;
using engine::Vector3;

void UIPanel_BranchTask::Register() {
  // A name that is already registered makes a second call do nothing.
  if (engine::ScriptRegistry::Find("UIPanel_BranchTask")) return;
  engine::ScriptRegistry::Register<UIPanel_BranchTask>("UIPanel_BranchTask")
      .Bind("t_Title", &UIPanel_BranchTask::t_Title)
      .Bind("t_ScoreLabel", &UIPanel_BranchTask::t_ScoreLabel)
      .Bind("t_Score", &UIPanel_BranchTask::t_Score)
      .Bind("taskGrid", &UIPanel_BranchTask::taskGrid)
      .Bind("slider", &UIPanel_BranchTask::slider)
      .Bind("t_Progress", &UIPanel_BranchTask::t_Progress)
      .Bind("btn_Close", &UIPanel_BranchTask::btn_Close)
      .Bind("btn_Main", &UIPanel_BranchTask::btn_Main)
      .Bind("t_Main", &UIPanel_BranchTask::t_Main)
      .Bind("redDot", &UIPanel_BranchTask::redDot)
      .Bind("hint", &UIPanel_BranchTask::hint);
}

void UIPanel_BranchTask::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_BranchTask> self(this);
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      // Neither button reacts while points are in the air, so a press cannot hide the panel in the
      // middle of a flight.
      if (self && self->flyPointCount <= 0) UISystem::Instance()->HideUI(self.get());
    });
  if (btn_Main)
    btn_Main->onClick.AddListener([self] {
      if (!self || self->flyPointCount > 0) return;
      UISystem::Instance()->HideUI(self.get());
      UI_Manager::InvokeRefreshEvent("", "page_Play_OpenBranchRedeem");
    });
}

engine::Routine UIPanel_BranchTask::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  // The board type has to be set before the rows are built, because OpenTasks and the refresh
  // methods choose their data source by it.
  curLevelType = BoardOfPanelData(UIPanelData.get());
  RefreshTaskItem();
}

engine::Routine UIPanel_BranchTask::OnHideUI() {
  co_await UIPanelBase::OnHideUI();
  // Rows are given back only after the base class has finished hiding. Clearing the list makes the
  // next show build new rows, which may belong to another board.
  for (auto& [id, row] : saveTaskDic)
    if (row) AssetSystem::Instance()->DestoryGameObject("Item_Task", row->gameObject());
  saveTaskDic.clear();
}

std::vector<std::string> UIPanel_BranchTask::OpenTasks() const {
  if (IsBranchBoard()) return BranchSystem::Instance()->CurTaskList;
  auto& f = FestivalLinks::Get().curTaskList;
  // An unset festival link reads as an empty task list, so no rows are built.
  return f ? f(static_cast<int32_t>(curLevelType)) : std::vector<std::string>{};
}

// Adds a row for each open task that has none yet. Closed tasks are not searched for here, since
// RefreshTaskView drops a finished one from saveTaskDic itself.
void UIPanel_BranchTask::RefreshTaskItem() {
  for (const std::string& id : OpenTasks()) {
    bool has = std::any_of(saveTaskDic.begin(), saveTaskDic.end(), [&](auto& e) { return e.first == id; });
    if (has) continue;
    engine::GameObject* go = AssetSystem::Instance()->Instantiate("Item_Task", taskGrid);
    auto* row = go ? go->GetComponent<Item_Task>() : nullptr;
    if (!row) continue;
    row->InitBranchNeedItems(curLevelType, id, this);
    saveTaskDic.emplace_back(id, engine::Ref<Item_Task>(row));
  }
  // Complete rows go first, then partly complete ones, and the rest follow. For A partly done, B
  // complete, C untouched and D complete, B gets 0, D gets 1, A gets 2 and C ends up last. The
  // second loop needs the states that the first one refreshed.
  int32_t place = 0;
  for (auto& [id, row] : saveTaskDic) {
    if (!row) continue;
    row->RefreshBranchNeedItems();
    if (row->IsCompleteTask()) row->transform()->SetSiblingIndex(place++);
  }
  for (auto& [id, row] : saveTaskDic)
    if (row && !row->IsCompleteTask() && row->IsCompletePart()) row->transform()->SetSiblingIndex(place++);
  RefreshUI();
}

void UIPanel_BranchTask::RefreshUI() {
  if (t_Title) t_Title->text = GameTerms::Get("Obj/Main/Tasks/Title");
  if (t_ScoreLabel) t_ScoreLabel->text = GameTerms::Get("Obj/SpurLine/SpurLine1Button1");
  if (hint) hint->SetActive(saveTaskDic.empty());
  int32_t board = static_cast<int32_t>(curLevelType);
  int32_t n = 0, points = 0;
  if (IsBranchBoard()) {
    n = BranchSystem::Instance()->GetCanClaimRewardCount();
    points = BranchSystem::Instance()->branchPoint;
  } else {
    auto& f = FestivalLinks::Get().canClaimRewardCount;
    n = f ? f(board) : 0;
    points = FestivalLinks::Score(board);
  }
  // A single claimable reward is enough to switch the button text and light the red dot.
  if (t_Main) t_Main->text = GameTerms::Get(n > 0 ? "Obj/SpurLine/SpurLine1Button3" : "Obj/SpurLine/SpurLine1Button4");
  if (t_Score) t_Score->text = std::to_string(points);
  if (redDot) redDot->SetActive(n > 0);
  RefreshSlider(false);
}

void UIPanel_BranchTask::RefreshSlider(bool tween) {
  int32_t board = static_cast<int32_t>(curLevelType);
  bool branch = IsBranchBoard();
  // The score already includes points that are still flying, so they are subtracted here. With 50
  // points and 3 in the air the bar stands at 47, then 48 after the next landing.
  int32_t points = (branch ? BranchSystem::Instance()->branchPoint : FestivalLinks::Score(board)) - flyPointCount;
  auto [x, y] = branch ? BranchSystem::Instance()->GetPointProgress(points)
                       : BranchSystem::PointProgress(FestivalLinks::Ladder(board), points);
  if (t_Progress) t_Progress->text = std::to_string(x) + "/" + std::to_string(y);
  if (!slider) return;
  // When y is 0 the bar is shown full, which also avoids a division by zero; 30 of 120 gives 0.25.
  float value = y != 0 ? static_cast<float>(x) / static_cast<float>(y) : 1.0f;
  if (!tween) {
    slider->set_value(value);
    return;
  }
  engine::Ref<engine::Slider> bar(slider);
  // The tween outlives this call, so its running value sits in shared memory and the slider is
  // checked before each write.
  auto v = std::make_shared<float>(slider->value());
  tw::To([v] { return *v; },
         [v, bar](float val) {
           *v = val;
           if (bar) bar->set_value(val);
         },
         value, 0.2f)
      .SetTarget(slider);
}

void UIPanel_BranchTask::RefreshTaskView(MergeLevelType board, const std::string& taskId, Vector3 startPos) {
  const BranchDefinition* found = BranchDefinition::Find(curLevelType, taskId);
  if (!found) return;
  // The rewards, needs and points are read from a copy, so they do not depend on the table entry
  // while the task is being closed.
  BranchDefinition d = *found;
  // A task that is no longer open is not paid again.
  std::vector<std::string> open = OpenTasks();
  if (std::find(open.begin(), open.end(), taskId) == open.end()) return;
  // A festival whose window has ended takes no more orders.
  if (!MergeLevelManager::IsBranch(board) && !FestivalLinks::Get().isFestivalOpen(static_cast<int32_t>(board))) return;
  // Paid, closed and its points counted in this one step; the flight only shows the points.
  if (GameManager::Exists())
    GameManager::Instance()->GiveRewardItem(d.rewardItemList, "CompleteBranck", Vector3::zero(),
                                            GameManager::kMainLine);
  if (MergeLevelManager::IsBranch(board))
    BranchSystem::Instance()->CompleteTask(taskId);
  else
    FestivalLinks::Get().completeTaskById(static_cast<int32_t>(board), taskId);
  saveTaskDic.erase(std::remove_if(saveTaskDic.begin(), saveTaskDic.end(), [&](auto& e) { return e.first == taskId; }),
                    saveTaskDic.end());
  MergeLevelManager::Instance().RemoveDateFromMap(curLevelType, &d.needItemList, true);
  if (auto* controller = MergeController::Current()) {
    controller->DestroyTaskItemById(taskId);
    controller->RefreshMergeItemByCompleteTask();
  }
  int32_t p = d.PointsReward();
  // The flight has to be counted before RefreshTaskItem redraws the bar, or the bar would jump to
  // the new total before the icons arrive.
  if (p > 0) FlyPoints(p, startPos);
  RefreshTaskItem();
}

void UIPanel_BranchTask::FlyPoints(int32_t p, Vector3 from) {
  engine::Transform* handle = slider ? (slider->handleRect ? slider->handleRect : slider->transform()) : nullptr;
  // With no place to fly to, nothing is added to flyPointCount and the next redraw shows the
  // points at once.
  if (!handle) return;
  flyPointCount += p;
  engine::Ref<UIPanel_BranchTask> self(this);
  // The list holds one entry of value 1 per point, so 5 points make five entries. A landing lowers
  // the count before the redraw, which lets the bar grow by that point.
  PointsFlight::Launch(
      handle, from, std::vector<int32_t>(static_cast<size_t>(p), 1), [this](int32_t) { --flyPointCount; },
      [self](int32_t) {
        if (!self) return;
        --self->flyPointCount;
        self->RefreshSlider(true);
      });
}
