/*
 * Drives the branch season strip on the play page. CheckRefreshUI copies the season's points, goal
 * and end time from BranchSystem, then either redraws at once through RefreshUI or, when points
 * were gained, sends them in shares through FlyPoints. Each landing share lowers flyPointCount,
 * and the strip shows currentPoint minus what is still in the air. Update feeds Tick, which
 * rewrites the time left once a second, and a press and release end in GetReward, which opens the
 * reward ladder. Other code reaches the latest strip through the static refreshAction and hears of
 * showing and hiding through checkIsHasSlider.
 */
#include "progress/branch/UI_PagePlay_Slider.h"

#include <cmath>

#include "core/AssetSystem.h"
#include "core/AudioHooks.h"
#include "core/Resettable.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Texture.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/MyTimer.h"
#include "progress/branch/BranchSystem.h"
#include "progress/branch/PointsFlight.h"
#include "progress/branch/UIPanel_BranchRedeem.h"
#include "ui/UISystem.h"

namespace tw = engine::tween;
using engine::Vector3;

namespace {
// Decides only which icon CheckRefreshUI loads; boards not listed here get the star.
bool IsPointBranch(MergeLevelType t) {
  return t == MergeLevelType::branch_SpurLine4 || t == MergeLevelType::branch_SpurLine5 ||
         t == MergeLevelType::branch_SpurLine6 || t == MergeLevelType::branch_SpurLine7 ||
         t == MergeLevelType::branch_SpurLine8;
}
// Rounds down, so progress is not overstated: 7.9 reads "7".
std::string Whole(float v) {
  return std::to_string(static_cast<int64_t>(std::floor(v)));
}
}  // namespace

std::function<void()>& UI_PagePlay_Slider::refreshAction() {
  static std::function<void()> f;
  static bool registered = false;
  // The reset empties the function, and calling an empty std::function throws, so callers must
  // test it first.
  core::EnsureReset(&f, registered, [] { f = nullptr; });
  return f;
}

engine::Event<bool>& UI_PagePlay_Slider::checkIsHasSlider() {
  static engine::Event<bool> e;
  return e;
}

void UI_PagePlay_Slider::Register() {
  // A second call returns here, so the class is registered only once.
  if (engine::ScriptRegistry::Find("UI_PagePlay_Slider")) return;
  engine::ScriptRegistry::Register<UI_PagePlay_Slider>("UI_PagePlay_Slider")
      .Bind("slider", &UI_PagePlay_Slider::slider)
      .Bind("btn_GetReward", &UI_PagePlay_Slider::btn_GetReward)
      .Bind("img_Bg", &UI_PagePlay_Slider::img_Bg)
      .Bind("text_current", &UI_PagePlay_Slider::text_current)
      .Bind("text_goal", &UI_PagePlay_Slider::text_goal)
      .Bind("normalCountDown", &UI_PagePlay_Slider::normalCountDown)
      .Bind("text_countDown", &UI_PagePlay_Slider::text_countDown)
      .Bind("completeCountDown", &UI_PagePlay_Slider::completeCountDown)
      .Bind("text_countDownComplete", &UI_PagePlay_Slider::text_countDownComplete)
      .Bind("flyStartPos", &UI_PagePlay_Slider::flyStartPos)
      .Bind("giftIcon", &UI_PagePlay_Slider::giftIcon)
      .Bind("startIcon", &UI_PagePlay_Slider::startIcon);
}

// The thresholds are inclusive: 40 points give 20 icons, 39 give 10, 19 give 5 and 9 give 2.
int32_t UI_PagePlay_Slider::GetSplitNum(float points) {
  if (points >= 40) return 20;
  if (points >= 20) return 10;
  if (points >= 10) return 5;
  return 2;
}

std::vector<int32_t> UI_PagePlay_Slider::Shares(int32_t points) {
  int32_t n = GetSplitNum(static_cast<float>(points));
  // Integer division drops the remainder, and the last icon takes it so the shares add up to the
  // points. For 43 points, n is 20 and each is 2; the last carries 43 - 38 = 5. A single point
  // gives the shares 0 and 1.
  int32_t each = points / n;
  std::vector<int32_t> out(static_cast<size_t>(n), each);
  out.back() = points - (n - 1) * each;
  return out;
}

void UI_PagePlay_Slider::Start() {
  auto* rt = rectTransform();
  if (rt && rt->parent()) {
    if (auto* page = dynamic_cast<engine::RectTransform*>(rt->parent())) {
      float w = page->rect().width;
      // rect width minus sizeDelta.x is the part that comes from the anchors. Taking it off makes
      // the final width the page's width less 80 under any anchoring: a page of 1080 gives a strip
      // of 1000.
      rt->sizeDelta = {w - 80 - (rt->rect().width - rt->sizeDelta.x), rt->sizeDelta.y};
    }
  }
  // Taken before the first refresh, because RefreshUI scales the gift icon from it and the press
  // animation returns to it.
  saveScale = transform()->localScale();
  gameObject()->SetActive(false);
  engine::Ref<UI_PagePlay_Slider> self(this);
  // A later strip replaces this action; the Ref turns it into a no-op once this strip is
  // destroyed.
  refreshAction() = [self] {
    if (self) self->CheckRefreshUI();
  };
  CheckRefreshUI();
}

void UI_PagePlay_Slider::OnDestroy() {
  tw::Kill(transform());
  if (giftIcon) tw::Kill(giftIcon);
}

// Returns true when a season is open with a milestone left to claim, and false after starting to
// hide the strip.
bool UI_PagePlay_Slider::CheckRefreshUI() {
  BranchSystem* b = BranchSystem::Instance();
  if (!b->GetIsOpen() || b->ClaimedAllTask()) {
    Hide();
    return false;
  }
  mergeLevel = b->SeasonBoard();
  endTime = b->Branch_EndTime;
  currentPoint = static_cast<float>(b->branchPoint);
  if (startIcon)
    if (auto s = engine::Sprites::Load(IsPointBranch(mergeLevel) ? "Icons[exp]" : "Icons[star]")) startIcon->sprite = s;
  goalPoint = static_cast<float>(b->GetCurrentBranchDef()->goalPoint);
  wanted_ = true;
  // The first refresh has no earlier total to compare with, so it draws directly. Later, going
  // from 12 to 20 points launches a flight of 8; equal or lower points just redraw.
  if (is_init && currentPoint > last_point) {
    Vector3 from = flyStartPos ? flyStartPos->position() : transform()->position();
    FlyPoints(static_cast<int32_t>(currentPoint - last_point), from);
  } else {
    RefreshUI(currentPoint, goalPoint);
  }
  last_point = currentPoint;
  is_init = true;
  checkIsHasSlider().Invoke(true);
  return true;
}

void UI_PagePlay_Slider::RefreshUI(float c, float g) {
  // shown_ is already false while Hide is still shrinking an active strip, so a refresh in that
  // time also enters here and scales it back up.
  if (!shown_ || !gameObject()->activeSelf()) {
    shown_ = true;
    gameObject()->SetActive(true);
    tw::Kill(transform());
    tw::Scale(transform(), 1.0f, 0.3f).SetDelay(0.5f);
  }
  if (text_goal) text_goal->text = Whole(g);
  if (text_current) text_current->text = Whole(c);
  // A goal of zero or less counts as a full bar and avoids the division.
  if (slider) slider->set_value(g > 0 ? c / g : 1.0f);
  bool complete = g <= c;
  if (img_Bg)
    if (auto s = engine::Sprites::Load(complete ? "UI[BtnYellow]" : "UI[Panel]")) img_Bg->sprite = s;
  if (giftIcon) {
    // The endless pulse must be stopped before another tween starts, or both would drive the same
    // scale.
    tw::Kill(giftIcon);
    if (complete) {
      giftIcon->set_localScale(saveScale);
      tw::Scale(giftIcon, 1.2f, 1.0f).SetEase(tw::Ease::InOutQuad).SetLoops(-1, tw::LoopType::Yoyo);
    } else {
      tw::Scale(giftIcon, 1.0f, 1.0f).SetEase(tw::Ease::InOutQuad);
    }
  }
  if (completeCountDown) completeCountDown->SetActive(complete);
  if (normalCountDown) normalCountDown->SetActive(!complete);
}

// Clears wanted_ at once so landing shares cannot bring the strip back. An inactive strip raises
// no event; an active one raises false after it has shrunk.
void UI_PagePlay_Slider::Hide() {
  wanted_ = false;
  if (!gameObject()->activeSelf()) {
    shown_ = false;
    return;
  }
  shown_ = false;
  engine::Ref<UI_PagePlay_Slider> self(this);
  tw::Kill(transform());
  tw::Scale(transform(), 0.0f, 0.3f).SetDelay(0.5f).OnComplete([self] {
    if (!self) return;
    checkIsHasSlider().Invoke(false);
    self->gameObject()->SetActive(false);
  });
}

// Flights aim at the slider's handle, else at the slider itself; null means there is no slider,
// and FlyPoints then skips the flight.
engine::Transform* UI_PagePlay_Slider::BarHandle() const {
  if (slider && slider->handleRect) return slider->handleRect;
  return slider ? slider->transform() : nullptr;
}

void UI_PagePlay_Slider::FlyPoints(int32_t p, Vector3 from) {
  flyPointCount = static_cast<float>(p);
  engine::Transform* handle = BarHandle();
  if (!handle) {
    flyPointCount = 0;
    RefreshUI(currentPoint, goalPoint);
    return;
  }
  engine::Ref<UI_PagePlay_Slider> self(this);
  // With 12 points before, 20 now and a goal of 30, the shares are 4 and 4. The first landing
  // leaves 4 in the air and shows 16, the second shows 20.
  PointsFlight::Launch(
      handle, from, Shares(p), [this](int32_t share) { flyPointCount -= static_cast<float>(share); },
      [self](int32_t share) {
        if (!self) return;
        self->flyPointCount -= static_cast<float>(share);
        // A strip hidden meanwhile (every milestone claimed) stays hidden.
        if (!self->wanted_) return;
        self->BarStep();
        self->RefreshUI(self->currentPoint - self->flyPointCount, self->goalPoint);
      });
}

void UI_PagePlay_Slider::BarStep() {
  if (!slider) return;
  if (last_point >= goalPoint) {
    slider->set_value(1);
    return;
  }
  float target = goalPoint > 0 ? (currentPoint - flyPointCount) / goalPoint : 1.0f;
  engine::Ref<engine::Slider> bar(slider);
  // The tween's getter and setter outlive this call, so they share the running value on the heap
  // and hold the slider through a Ref.
  auto v = std::make_shared<float>(slider->value());
  tw::To([v] { return *v; },
         [v, bar](float x) {
           *v = x;
           if (bar) bar->set_value(x);
         },
         target, 0.1f)
      .SetTarget(slider);
}

void UI_PagePlay_Slider::OnPointerDown(engine::PointerEventData&) {
  if (!btn_GetReward) return;
  tw::Kill(btn_GetReward);
  tw::Scale(btn_GetReward, saveScale * 0.9f, 0.06f);
}

void UI_PagePlay_Slider::OnPointerUp(engine::PointerEventData&) {
  // Without a button there is nothing to animate, so the claim opens at once; otherwise it waits
  // for the scale to return.
  if (!btn_GetReward) return GetReward();
  engine::Ref<UI_PagePlay_Slider> self(this);
  tw::Kill(btn_GetReward);
  tw::Scale(btn_GetReward, saveScale, 0.06f).OnComplete([self] {
    if (self) self->GetReward();
  });
}

void UI_PagePlay_Slider::GetReward() {
  core::AudioHooks::Play("Button");
  BranchSystem* b = BranchSystem::Instance();
  // The season is checked again because it may have ended since the last refresh. mergeLevel stays
  // none until a refresh has found an open season.
  if (b->ClaimedAllTask() || !b->GetIsOpen() || !MergeLevelManager::IsBranch(mergeLevel)) return;
  UIPanel_BranchRedeem::Open(mergeLevel);
}

void UI_PagePlay_Slider::Update() {
  Tick(engine::Time::deltaTime);
}

void UI_PagePlay_Slider::Tick(float deltaTime) {
  if (!is_init) return;
  timer_countDown += deltaTime;
  if (timer_countDown < 1) return;
  // Subtracting 1 instead of clearing keeps the remainder, so 1.02 leaves 0.02 and the seconds do
  // not drift. The timer starts at 1, so the first tick after a refresh writes the time without
  // waiting.
  timer_countDown -= 1;
  timer_interval = endTime - BranchSystem::Now();
  if (timer_interval.Ticks() > 0) {
    if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
    std::string s = MyTimer::ReturnTextUntilSecond_MaxShowTwo(timer_interval);
    if (text_countDown) text_countDown->text = s;
    if (text_countDownComplete) text_countDownComplete->text = s;
  } else if (gameObject()->activeSelf()) {
    gameObject()->SetActive(false);
  }
}
