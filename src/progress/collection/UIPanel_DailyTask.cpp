/*
 * Shows the day's tasks and animates the battle-pass score they earn. OnInitUI builds the rows and
 * sets the bar once; each OnShowUI then refreshes the texts, the countdown and the row order.
 * After a claim, RefreshSlider stores the new stage figures and sends an icon to the level label,
 * and only when it lands does startSlider let Tick raise curTotalScore to the real total. Score
 * and stage data come through the DailyTaskLinks functions.
 */
#include "progress/collection/UIPanel_DailyTask.h"

#include <algorithm>
#include <cmath>

#include "board/model/MergeLevelManager.h"
#include "core/AssetSystem.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/MyTimer.h"
#include "game/TimeManager.h"
#include "progress/ProgressArt.h"
#include "progress/collection/DailyTaskLinks.h"
#include "progress/collection/DailyTaskSystem.h"
#include "progress/collection/UI_DailyTaskItem.h"
#include "ui/HVPageView.h"
#include "ui/UISystem.h"

namespace {
int32_t Call(const std::function<int32_t()>& f) {
  return f ? f() : 0;
}
void Show(engine::GameObject* go, bool on) {
  if (go && go->activeSelf() != on) go->SetActive(on);
}
}  // namespace

void UIPanel_DailyTask::Register() {
  if (engine::ScriptRegistry::Find("UIPanel_DailyTask")) return;
  {
    engine::ScriptRegistry::Register<UIPanel_DailyTask>("UIPanel_DailyTask")
        .Bind("btn_Close", &UIPanel_DailyTask::btn_Close)
        .Bind("t_Title", &UIPanel_DailyTask::t_Title)
        .Bind("t_CD", &UIPanel_DailyTask::t_CD)
        .Bind("grid", &UIPanel_DailyTask::grid)
        .Bind("slider_Progress", &UIPanel_DailyTask::slider_Progress)
        .Bind("t_Progress", &UIPanel_DailyTask::t_Progress)
        .Bind("t_CurLevel", &UIPanel_DailyTask::t_CurLevel)
        .Bind("t_NextLevel", &UIPanel_DailyTask::t_NextLevel)
        .Bind("btn_View", &UIPanel_DailyTask::btn_View)
        .Bind("t_View", &UIPanel_DailyTask::t_View)
        .Bind("redPoint", &UIPanel_DailyTask::redPoint)
        .Bind("effect_SliderFull", &UIPanel_DailyTask::effect_SliderFull)
        .Bind("emptyTip", &UIPanel_DailyTask::emptyTip);
  }
}

void UIPanel_DailyTask::OnInitUI() {
  // Rows and click listeners are added below, so a second run would double both.
  if (inited_) return;
  inited_ = true;
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_DailyTask> self(this);
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      if (self) self->CloseBtnClick();
    });
  if (btn_View)
    btn_View->onClick.AddListener([self] {
      UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_BattlePass", UIShowLayer::Popup));
      if (self) self->CloseBtnClick();
    });
  InitItem();
  InitSlider();
}

engine::Routine UIPanel_DailyTask::OnShowUI() {
  engine::Ref<UIPanel_DailyTask> self(this);
  co_await UIPanelBase::OnShowUI();
  // The panel can be destroyed while the base routine waits, so self is tested before any member
  // is touched.
  if (!self) co_return;
  RefreshUI();
  RefreshItem();
}

// Makes one row per slot whose definition is found; other slots leave no gap in taskDataList. The
// empty tip shows whenever no row was made, also when the system is not initialised or the grid is
// missing.
void UIPanel_DailyTask::InitItem() {
  DailyTaskSystem* sys = DailyTaskSystem::Instance();
  if (sys->hasInitDailyTaskSuccess && grid) {
    for (auto& [loc, slot] : sys->dailyTaskLocationData) {
      auto def = DailyTaskDefinition::Find(slot.dailyTaskId);
      if (!def) continue;
      engine::GameObject* go = AssetSystem::Instance()->Instantiate("UI_DailyTaskItem", grid);
      auto* row = go ? go->GetComponent<UI_DailyTaskItem>() : nullptr;
      if (!row) continue;
      row->InitItem(def, this);
      taskDataList.emplace_back(row);
    }
  }
  Show(emptyTip, taskDataList.empty());
}

// Without a row for next it returns early: cur and next are set, while need and shown keep the
// caller's values. Below the last stage, shown is the score beyond curAll, so a total of 250 with
// curAll 200 gives 50.
void UIPanel_DailyTask::StagesFor(int32_t total, int32_t& cur, int32_t& next, int32_t& need, int32_t& shown) {
  auto& bp = DailyTaskLinks::Get();
  cur = Call(bp.curExpLevel);
  next = std::min(cur + 1, Call(bp.maxStage));
  int32_t nextNeed = 0, nextAll = 0, curNeed = 0, curAll = 0;
  if (!bp.stageRow || !bp.stageRow(next, nextNeed, nextAll)) return;
  need = nextNeed;
  if (next == Call(bp.maxStage))
    shown = nextNeed;
  else
    shown = bp.stageRow(cur, curNeed, curAll) ? total - curAll : total;
}

void UIPanel_DailyTask::InitSlider() {
  int32_t total = Call(DailyTaskLinks::Get().totalExp);
  // Starting level with the total leaves Tick nothing to fill until a claim adds score.
  curTotalScore = static_cast<float>(total);
  StagesFor(total, curLevel, nextLevel, needExp, showCurExp);
  if (t_Progress && needExp > 0) t_Progress->text = std::to_string(showCurExp) + "/" + std::to_string(needExp);
  if (t_CurLevel) t_CurLevel->text = std::to_string(curLevel);
  if (t_NextLevel) t_NextLevel->text = std::to_string(nextLevel);
  if (slider_Progress)
    slider_Progress->set_value(needExp > 0 ? static_cast<float>(showCurExp) / static_cast<float>(needExp) : 0);
}

void UIPanel_DailyTask::RefreshUI() {
  if (t_Title) t_Title->text = GameTerms::Get("Obj/Chain/DairyTaskTitle");
  if (t_View) t_View->text = GameTerms::Get("Obj/SpurLine/SpurLine1Button4");
  auto& bp = DailyTaskLinks::Get();
  // With no season date the end is taken as now, which gives 0 seconds; a date in the past is held
  // at 0 too. Part seconds are cut, so 90.7 becomes 90.
  engine::DateTimeOffset end = bp.seasonFinishDate ? bp.seasonFinishDate() : TimeManager::ServerUtcNow();
  leftTime = static_cast<int32_t>(
      std::max<int64_t>(0, (end - TimeManager::ServerUtcNow()).Ticks() / engine::TimeSpan::TicksPerSecond));
  timer = 0;
  if (t_CD) t_CD->text = MyTimer::ReturnTextUntilSecond_MaxShowTwo(leftTime);
  Show(redPoint, bp.hasRewardCanClaim());
}

void UIPanel_DailyTask::RefreshItem() {
  for (auto& row : taskDataList)
    if (row) row->RefreshItem();
  SortRefreshItems();
}

// Row states must be up to date before this runs. Finished rows go to the top, claimed ones to the
// bottom, and the rest keep their order between them. With rows A open, B claimed, C finished, D
// open, B moves to index 3 and C to 0, giving C, A, D, B.
void UIPanel_DailyTask::SortRefreshItems() {
  int32_t n = static_cast<int32_t>(DailyTaskSystem::Instance()->dailyTaskLocationData.size());
  int32_t top = 0, bottom = n - 1;
  for (auto& row : taskDataList) {
    if (!row) continue;
    if (row->ReturnIsComplete())
      row->transform()->SetSiblingIndex(top++);
    else if (row->ReturnHasClaim())
      row->transform()->SetSiblingIndex(std::max(0, bottom--));
  }
}

// Needs the claimed score to be in totalExp already. The level and progress labels keep their old
// text until Tick finishes the fill, though the members behind them change here.
void UIPanel_DailyTask::RefreshSlider(engine::Vector3 from) {
  int32_t total = Call(DailyTaskLinks::Get().totalExp);
  StagesFor(total, curLevel, nextLevel, needExp, showCurExp);
  StartCoroutine(FlyScore(from));
}

// Moves the icon along a quadratic Bezier curve whose weights a, b and c add up to 1. Flying from
// (0, 0) to (10, 4) puts the control point at (3, -0.5), so the icon dips before it rises.
// Squaring k makes it start slowly: halfway through the time it is a quarter along the curve
// parameter.
engine::Routine UIPanel_DailyTask::FlyScore(engine::Vector3 from) {
  engine::Ref<UIPanel_DailyTask> self(this);
  engine::GameObject* icon = ProgressArt::Picture("Icon_Reward_BPScore", transform(), 90);
  engine::Ref<engine::GameObject> iconRef(icon);
  engine::Vector3 to = t_CurLevel ? t_CurLevel->transform()->position() : from;
  engine::Vector3 control{from.x + 0.3f * (to.x - from.x), from.y - 0.5f, 0};
  for (float t = 0; t < kFlySeconds;) {
    if (!self) co_return;
    float k = t / kFlySeconds;
    k = k * k;  // in-quad
    float a = (1 - k) * (1 - k), b = 2 * k * (1 - k), c = k * k;
    if (iconRef)
      iconRef->transform()->set_position(
          {a * from.x + b * control.x + c * to.x, a * from.y + b * control.y + c * to.y, 0});
    co_await engine::NextFrame{};
    t += engine::Time::deltaTime;
  }
  if (iconRef) engine::Object::Destroy(iconRef.get());
  if (self) self->startSlider = true;
}

void UIPanel_DailyTask::Update() {
  Tick(engine::Time::deltaTime);
}

void UIPanel_DailyTask::Tick(float deltaTime) {
  timer += deltaTime;
  // Taking off 1 instead of clearing the timer carries the fraction over: 1.02 leaves 0.02, so the
  // countdown does not drift.
  if (timer > 1) {
    timer -= 1;
    --leftTime;
    if (t_CD) t_CD->text = MyTimer::ReturnTextUntilSecond_MaxShowTwo(leftTime);
  }
  float total = static_cast<float>(Call(DailyTaskLinks::Get().totalExp));
  if (!startSlider || curTotalScore >= total) return;
  int32_t hundredsBefore = static_cast<int32_t>(curTotalScore) / 100;
  // The step depends on elapsed time, not on frames, and min lands exactly on the total, which the
  // end test below relies on.
  curTotalScore = std::min(total, curTotalScore + kFillPerSecond * deltaTime);
  if (slider_Progress && needExp > 0)
    slider_Progress->set_value(std::fmod(curTotalScore, 100.0f) / static_cast<float>(needExp));
  // Passing a multiple of 100, as from 99.6 to 100.1, restarts the effect. It may still be active
  // from the last time, so it is switched off first.
  if (static_cast<int32_t>(curTotalScore) / 100 > hundredsBefore && effect_SliderFull) {
    effect_SliderFull->SetActive(false);
    effect_SliderFull->SetActive(true);
  }
  if (curTotalScore >= total) {
    startSlider = false;
    if (t_CurLevel) t_CurLevel->text = std::to_string(curLevel);
    if (t_NextLevel) t_NextLevel->text = std::to_string(nextLevel);
    if (t_Progress) t_Progress->text = std::to_string(showCurExp) + "/" + std::to_string(needExp);
  }
}

void UIPanel_DailyTask::OpenWhichUI(DailyTaskType kind) {
  auto mainBoard = [] { MergeLevelManager::Instance().ShowMergePanelByDungeonType(MergeLevelType::mainLine); };
  switch (kind) {
    case DailyTaskType::TaskComplete:
      mainBoard();
      UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_Task", UIShowLayer::Popup));
      break;
    case DailyTaskType::ShopBuy:
      HVPageView::SkipToPage(0);
      break;
    case DailyTaskType::AddEnergy:
      // A failure to open the popup is dropped here so that the panel still closes below.
      try {
        DailyTaskLinks::Get().openEnergyPopup();
      } catch (const std::exception&) {
      }
      break;
    case DailyTaskType::SpendEnergy:
    case DailyTaskType::Collect:
      mainBoard();
      break;
    default:
      break;
  }
  CloseBtnClick();
}

void UIPanel_DailyTask::CloseBtnClick() {
  DailyTaskLinks::Get().refreshDailyTaskRedPoint();
  UISystem::Instance()->HideUI(this);
}
