// Reward flights: small icons fly from where a reward was earned to the counter that receives it.
#include <cmath>
#include <filesystem>

#include "core/AssetSystem.h"
#include "core/AudioHooks.h"
#include "core/DoAnimTools.h"
#include "core/TimerSystem.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/anim/Particles.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Texture.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/BoardPanelHooks.h"
#include "game/Currencies.h"
#include "game/EventsHooks.h"
#include "game/GameManager.h"
#include "game/ShellHooks.h"
#include "game/TimeManager.h"
#include "ui/UISystem.h"

using engine::Vector2;
using engine::Vector3;
namespace tw = engine::tween;

namespace {
// Flight times scale with distance in world units; our UI is laid out in reference pixels, so one
// unit is taken as 100 of them (the width of a small icon).
constexpr float kPixelsPerUnit = 100.0f;

Vector2 RandomInDisc() {
  float a = engine::Random::Range(0.0f, 6.2831853f);
  // The square root spreads points evenly over the area; a plain random radius would crowd them at
  // the centre. A random value of 0.25 gives radius 0.5, so a quarter of the points fall in the
  // inner quarter of the area.
  float r = std::sqrt(engine::Random::value());
  return {r * std::cos(a), r * std::sin(a)};
}

// A quadratic Bezier flight from q0 over q1 to p2; it stops touching a transform that is gone.
tw::Tween BezierFlight(engine::Transform* t, Vector2 q0, Vector2 q1, Vector2 p2, float duration) {
  // The progress value is shared because the getter and setter are separate lambdas and must see
  // the same number. It runs from 0 to 1, and the curve turns it into a position with z at 0.
  auto param = std::make_shared<float>(0);
  engine::Ref<engine::Transform> tref(t);
  return tw::To([param] { return *param; },
                [param, tref, q0, q1, p2](float v) {
                  *param = v;
                  if (!tref) return;
                  Vector2 p = DoAnimTools::Bezier(q0, q1, p2, v);
                  tref->set_position({p.x, p.y, 0});
                },
                1.0f, duration);
}

// Creates a hidden icon under the top UI root, or returns null for an empty key or a failed
// instantiation. Callers must handle null, since the reward has to be credited even without a
// picture.
engine::GameObject* MakeIcon(const std::string& key, Vector3 at) {
  if (key.empty()) return nullptr;
  engine::Transform* parent = UISystem::Instance()->topRootTran();
  engine::GameObject* go = nullptr;
  std::error_code ec;
  // With an error code this check does not throw; a file system error counts as no layout, and the
  // picture branch is used.
  if (std::filesystem::exists(engine::PrefabLoader::PathForKey(key), ec)) {
    go = engine::PrefabLoader::Instantiate(key, parent, nullptr);
  } else {
    // Item kinds have pictures, not layouts of their own.
    go = engine::GameObject::CreateChild(parent, key, true);
    // The picture is fitted into a 120 by 120 box with its proportions kept, and it ignores
    // raycasts so a flying icon cannot swallow taps.
    go->rectTransform()->sizeDelta = engine::Vector2{120, 120};
    auto* img = go->AddComponent<engine::Image>();
    img->sprite = engine::Sprites::Load(key);
    img->preserveAspect = true;
    img->raycastTarget = false;
  }
  if (!go) return nullptr;
  go->set_name(key);
  go->transform()->set_position(at);
  // Icons start inactive because the flights build the full set first and wait a frame before
  // showing them.
  go->SetActive(false);
  return go;
}

// Bursts come from the UI pool and go back to it two seconds later, so a rain of coins reuses a
// handful of effect objects.
void Burst(const char* key, Vector3 at, float scale, bool sound) {
  // Bursts scaled below 1, such as the 0.5 used by currency flights, go under the loading root,
  // and full-size ones under the top root.
  engine::Transform* parent = scale < 1 ? UISystem::Instance()->loadingRootTran() : UISystem::Instance()->topRootTran();
  if (engine::GameObject* fx = AssetSystem::Instance()->SpawnUI(key, parent)) {
    fx->transform()->SetAsLastSibling();
    fx->transform()->set_position(at);
    fx->transform()->set_localScale({scale, scale, 1});
    if (auto* ps = fx->GetComponentInChildren<engine::anim::ParticleSystem>()) ps->Play();
    // The effect may be destroyed before the two seconds pass, so the timer holds a checkable
    // reference. The key is copied into a string for the same reason: the callback runs long after
    // this call has returned.
    engine::Ref<engine::GameObject> ref(fx);
    std::string name = key;
    Torvel::Timer::TimerSystem::AddTimer(TimeManager::UtcNow().AddSeconds(2), [name, ref] {
      if (ref) AssetSystem::Instance()->UnspawnUI(name, ref.get(), 5);
    });
  }
  if (sound) core::AudioHooks::Play("Get_Good");
}

void Prewarm(const char* key) {
  AssetSystem::Instance()->PrewarmUI(key, 1);
}

void Haptic() {
  core::AudioHooks::Get().haptic(false);
}
}  // namespace

int32_t GameManager::GetDirectNum(const MergeRewardItem& r) {
  int32_t n = r.num;
  // Number of icons, not the amount granted: 4 gives 4 icons, 250 gives 5, 4999 gives 10, and
  // 10000 or more gives 20. Zero or less produces none.
  return n >= 10000 ? 20 : n >= 5000 ? 15 : n >= 300 ? 10 : n >= 5 ? 5 : n;
}

int32_t GameManager::GetSplitNum(const MergeRewardItem& r) {
  int32_t n = r.num;
  // Number of pieces for a popup currency flight, with a lower ceiling than the direct flight: 300
  // gives 7 and 10000 gives 11. The amount is later divided among these pieces.
  return n >= 10000 ? 11 : n >= 5000 ? 9 : n >= 300 ? 7 : n >= 5 ? 5 : n;
}

bool GameManager::GetCurrenciesTran(bool isExp, CurrencyID currencyID, engine::Transform*& target) {
  target = nullptr;
  auto& f = ShellHooks::Get().topBarIcon;
  if (!f) return false;
  // Apart from experience, only coins, gems and energy have a top-bar icon to fly to. For other
  // currencies, a missing hook or a missing icon, the result is false with a null target, and the
  // popup grants without a flight.
  if (!isExp && currencyID != CurrencyID::Coins && currencyID != CurrencyID::Gems && currencyID != CurrencyID::Energy)
    return false;
  target = f(isExp, static_cast<int32_t>(isExp ? CurrencyID::Exp : currencyID));
  return target != nullptr;
}

Vector3 GameManager::GetGoodsTagetPos() {
  // Goods fly to the board's spawn button while the merge panel is active, otherwise to the main
  // menu's play icon. Either place has a fixed fallback position, so a flight always gets a
  // target.
  if (BoardPanelHooks::Get().mergePanelObjectActive && BoardPanelHooks::Get().mergePanelObjectActive()) {
    engine::Transform* btn =
        BoardPanelHooks::Get().mergePanelSpawnButton ? BoardPanelHooks::Get().mergePanelSpawnButton() : nullptr;
    return btn ? btn->position() : Vector3{-1.9f, 3.7f, -50};
  }
  engine::Transform* icon = ShellHooks::Get().mainMenuPlayIcon ? ShellHooks::Get().mainMenuPlayIcon() : nullptr;
  return icon ? icon->position() : Vector3{0, 0, 0};
}

engine::Routine GameManager::PlayTweenRewardFly(MergeRewardItem reward, Vector3 target, Vector3 start,
                                                std::function<void()> arrival, float delay) {
  // The parameters are taken by value because this coroutine is suspended and resumed after the
  // caller's own arguments may be gone.
  bool points = reward.IsRewardBranchPoint();
  if (points) {
    EventsHooks::Get().branchSliderRefreshUI(false);
    co_await engine::WaitForSeconds{1.5f};
    EventsHooks::Get().branchSliderDoAniIN();
    co_await engine::WaitForSeconds{1.0f};
    // The slider has had 2.5 seconds to refresh and move in, so its position is read now and
    // replaces the caller's target. If no slider is available, the original target stays.
    if (engine::Transform* s = EventsHooks::Get().branchSlider ? EventsHooks::Get().branchSlider() : nullptr)
      target = s->position();
  }
  bool small = reward.IsRewardCoins() || reward.IsRewardGems() || reward.IsRewardEnergy();
  Vector3 scale = small ? Vector3{0.8f, 0.8f, 1} : Vector3{1, 1, 1};
  int32_t n = GetDirectNum(reward);
  std::vector<engine::Ref<engine::GameObject>> icons;
  for (int32_t i = 0; i < n; ++i) {
    // The full set of icons is made before any flight starts. If one fails, those already made are
    // destroyed and arrival runs once, so a half-built set is not left behind.
    engine::GameObject* icon = MakeIcon(reward.ShowRewardPrefabName(), {start.x, start.y, 0});
    if (!icon) {
      // No icon to show: the flight is skipped, never the credit its arrival makes.
      for (auto& made : icons)
        if (made) engine::Object::Destroy(made.get());
      if (arrival) arrival();
      co_return;
    }
    icons.emplace_back(icon);
  }
  Prewarm("Effect_Boom");
  co_await engine::NextFrame{};
  // Shared by the completion callbacks of all icons, so one reward vibrates once rather than once
  // per icon.
  auto hapticDone = std::make_shared<bool>(false);
  for (int32_t a = 0; a < n; ++a) {
    engine::Ref<engine::GameObject> icon = icons[a];
    // A frame has passed since creation, so an icon may have been destroyed meanwhile.
    if (!icon) continue;
    icon->SetActive(true);
    auto* group = icon->GetComponent<engine::CanvasGroup>();
    if (!group) group = icon->AddComponent<engine::CanvasGroup>();
    Vector2 off = RandomInDisc();
    // The random offset reaches at most half a unit, which is 50 pixels around the start.
    Vector3 p0{start.x + off.x * 0.5f * kPixelsPerUnit, start.y + off.y * 0.5f * kPixelsPerUnit, 0};
    Vector2 p2{target.x, target.y};
    icon->transform()->set_localScale(scale);
    // Flight time grows with distance: 1000 pixels are 10 units, which gives 0.05 * 10 + 0.05 =
    // 0.55 seconds.
    float dist = Vector2::Distance(p2, Vector2{start.x, start.y}) / kPixelsPerUnit;
    float d = 0.05f * dist + 0.05f;
    // Icons leave 0.07 seconds apart, after the half-second scatter. With no extra delay the third
    // icon, index 2, leaves at 0.64 seconds.
    float travelAt = 0.5f + delay + a * 0.07f;
    engine::Transform* t = icon->transform();
    // The control point lies directly above or below the scattered start, at half the height to
    // the target. From (0, 0) to (400, 800) it is (0, 400), so the path leaves vertically and then
    // bends sideways.
    Vector2 q0{p0.x, p0.y}, q1{p0.x, (p0.y + p2.y) / 2};
    auto seq = tw::NewSequence();
    seq.Insert(0, tw::Move(t, p0, 0.5f).SetEase(tw::Ease::OutQuad));
    seq.Insert(travelAt, BezierFlight(t, q0, q1, p2, d).SetEase(tw::Ease::InQuart));
    // Arrival is tied to each icon's landing, so ten icons call it ten times. The callback uses
    // copied values and does not need the icon to be alive.
    seq.InsertCallback(travelAt + d, [target, arrival] {
      Burst("Effect_Boom", {target.x, target.y, 0}, 1, true);
      if (arrival) arrival();
    });
    seq.SetTarget(t);
    // Runs after the landing callback, so the burst and arrival have already happened when the
    // icon is hidden and destroyed. For branch points the slider is refreshed here as well.
    seq.OnComplete([icon, target, points, hapticDone] {
      if (!icon) return;
      icon->SetActive(false);
      icon->transform()->set_position(target);
      if (auto* g = icon->GetComponent<engine::CanvasGroup>()) g->set_alpha(1);
      if (points) {
        EventsHooks::Get().branchSliderRefreshUI(true);
      }
      if (!*hapticDone) {
        *hapticDone = true;
        Haptic();
      }
      engine::Object::Destroy(icon.get());
    });
  }
}

engine::Routine GameManager::PlayTweenRewardFly_Currency(MergeRewardItem reward, engine::Ref<engine::GameObject> cell,
                                                         Vector3 target, std::function<void()> arrival, float delay,
                                                         bool credit) {
  co_await engine::WaitForSeconds{delay};
  bool small = reward.IsRewardCoins() || reward.IsRewardGems() || reward.IsRewardEnergy();
  Vector3 scale = small ? Vector3{0.8f, 0.8f, 1} : Vector3{1, 1, 1};
  int32_t n = GetSplitNum(reward);
  // The position is read after the delay and before the cell is hidden, so the pieces start where
  // the cell is now. A cell that is already gone gives the origin.
  Vector3 start = cell ? cell->transform()->position() : Vector3{0, 0, 0};
  if (cell) cell->SetActive(false);
  CurrencyID id = GetRewardCurrencyID(reward);
  // With the amount already credited (the rewards popup), each piece only refreshes its counter.
  auto creditShare = [this, id, credit](int32_t share) {
    // Refreshing per piece keeps the counter moving with the landings although the amount was
    // booked earlier. Any currency other than experience, coins or gems refreshes the energy
    // counter.
    if (!credit) {
      if (id == CurrencyID::Exp)
        RefreshCurrency_Exp();
      else if (id == CurrencyID::Coins)
        RefreshCurrency_Coins();
      else if (id == CurrencyID::Gems)
        RefreshCurrency_Gems();
      else
        RefreshCurrency_Energy(false);
      return;
    }
    // Experience belongs to the player profile, so it bypasses Currencies and needs its own
    // refresh call. Without a loaded profile nothing is added, but the counter is still refreshed.
    if (id == CurrencyID::Exp) {
      if (playerData) playerData->AddExperience(share);
      RefreshCurrency_Exp();
    } else {
      Currencies::Add(id, share, "", true);
    }
  };
  std::vector<engine::Ref<engine::GameObject>> icons;
  for (int32_t i = 0; i < n; ++i) {
    engine::GameObject* icon = MakeIcon(reward.ShowRewardPrefabName(), {start.x, start.y, 0});
    if (!icon) {
      for (auto& made : icons)
        if (made) engine::Object::Destroy(made.get());
      // The flight is skipped, not the credit: the whole amount goes in at once.
      creditShare(reward.num);
      co_return;
    }
    icons.emplace_back(icon);
  }
  co_await engine::NextFrame{};
  auto hapticDone = std::make_shared<bool>(false);
  auto arrived = std::make_shared<bool>(false);
  // The guard avoids a division by zero when the reward has no pieces.
  int32_t each = n > 0 ? reward.num / n : 0;
  for (int32_t i = 0; i < n; ++i) {
    engine::Ref<engine::GameObject> icon = icons[i];
    if (!icon) continue;
    // The last piece takes the rounding remainder so that the shares add up to the amount. For
    // 1000 there are 7 pieces: six carry 142, together 852, and the last carries 148.
    int32_t share = i == n - 1 ? reward.num - (n - 1) * each : each;
    Prewarm("Effect_Boom_Small");
    icon->SetActive(true);
    Vector2 off = RandomInDisc();
    Vector3 p0{start.x + off.x * 0.5f * kPixelsPerUnit, start.y + off.y * 0.5f * kPixelsPerUnit, 0};
    Vector2 p2{target.x, target.y};
    icon->transform()->set_localScale(scale);
    engine::Transform* t = icon->transform();
    auto* group = icon->GetComponent<engine::CanvasGroup>();
    if (!group) group = icon->AddComponent<engine::CanvasGroup>();
    // The pieces leave together at 0.7 seconds and are spread by flight time instead. Piece 0
    // flies 0.35 seconds and lands at 1.05; piece 6 flies 1.25 and lands at 1.95.
    float d = 0.35f + i * 0.15f, e = 0.7f + d;
    Vector2 q0{p0.x, p0.y}, q1{p0.x, (p0.y + p2.y) / 2};
    auto seq = tw::NewSequence();
    seq.Insert(0, tw::Move(t, p0, 0.7f).SetEase(tw::Ease::OutQuad));
    seq.Insert(0.7f, BezierFlight(t, q0, q1, p2, d).SetEase(tw::Ease::InQuad));
    seq.Insert(0.7f, tw::Scale(t, 0.8f, d - 0.05f).SetEase(tw::Ease::InQuart));
    // The fade fills the last tenth of a second, so the piece is invisible on reaching the
    // counter. The burst starts 0.02 seconds before landing to cover the change.
    seq.Insert(e - 0.1f, tw::Fade(group, 0.0f, 0.1f).SetEase(tw::Ease::InQuad));
    seq.InsertCallback(e - 0.02f, [target] { Burst("Effect_Boom_Small", {target.x, target.y, 0}, 0.5f, false); });
    // Unlike in the direct flight, arrival runs once per reward, shortly before the first piece
    // lands. The shared flag stops the later pieces from calling it again.
    seq.InsertCallback(e - 0.05f, [arrival, arrived] {
      if (*arrived) return;
      *arrived = true;
      if (arrival) arrival();
    });
    seq.SetTarget(t);
    // The share is credited outside the icon checks, so a piece destroyed in flight still pays out
    // when its sequence completes.
    seq.OnComplete([icon, target, hapticDone, creditShare, share] {
      if (icon) {
        icon->transform()->set_position(target);
        icon->SetActive(false);
        if (auto* g = icon->GetComponent<engine::CanvasGroup>()) g->set_alpha(1);
      }
      if (!*hapticDone) {
        *hapticDone = true;
        Haptic();
      }
      creditShare(share);
      if (icon) engine::Object::Destroy(icon.get());
    });
  }
}

engine::Routine GameManager::PlayTweenRewardFly_Goods(engine::Ref<engine::GameObject> cell, Vector3 target,
                                                      std::function<void()> arrival, float delay) {
  // Here the popup's own cell flies, with no new icons made, so a missing cell means there is
  // nothing to animate.
  if (!cell) {
    // The cell is gone: the item is still granted.
    if (arrival) arrival();
    co_return;
  }
  // The scale is remembered because the flight shrinks the cell itself; it is put back at the end
  // so the cell can be shown again at its normal size.
  Vector3 keepScale = cell->transform()->localScale();
  cell->SetActive(true);
  Prewarm("Effect_Boom");
  engine::Transform* t = cell->transform();
  Vector3 p0 = t->position();
  // A later reward flies longer instead of starting later: a delay of 0.2 gives 0.55 seconds, and
  // 0.6 gives 0.95. The movement begins at once in both cases.
  float d = delay + 0.35f;
  Vector2 q0{p0.x, p0.y}, q1{p0.x, (p0.y + target.y) / 2}, p2{target.x, target.y};
  auto seq = tw::NewSequence();
  seq.Insert(0, BezierFlight(t, q0, q1, p2, d).SetEase(tw::Ease::InBack));
  seq.Insert(delay, tw::Scale(t, 0.7f, d - 0.05f).SetEase(tw::Ease::InQuart));
  seq.InsertCallback(d - 0.07f, [target] { Burst("Effect_Boom", {target.x, target.y, 0}, 1, true); });
  // The cell is hidden just after it lands, while the sequence keeps running for the grant and the
  // final reset.
  seq.InsertCallback(d + 0.015f, [cell] {
    if (cell) cell->SetActive(false);
  });
  // The grant comes at twice the flight time: with a delay of 0.2 the cell lands at 0.55 seconds
  // and arrival runs at 1.1. By then the burst has started and the cell is hidden.
  seq.InsertCallback(2 * delay + 0.7f, [arrival] {
    if (arrival) arrival();
  });
  seq.SetTarget(t);
  // The cell is reset, not destroyed, because it belongs to the popup that supplied it.
  seq.OnComplete([cell, target, keepScale] {
    if (!cell) return;
    cell->transform()->set_position(target);
    cell->SetActive(false);
    cell->transform()->set_localScale(keepScale);
  });
  co_await engine::NextFrame{};
}

void GameManager::GiveRewardByPopup(RewardMap rewards, const std::string& season,
                                    std::vector<engine::Ref<engine::GameObject>> cells, int32_t levelType,
                                    std::function<void()> action, bool) {
  // Passing true makes the flights grant the rewards. Lists and callback are moved into the
  // coroutine, which outlives this call.
  StartCoroutine(
      GiveRewardDelaySingleAni(std::move(rewards), season, std::move(cells), levelType, std::move(action), true));
}

void GameManager::FlyRewardsByPopup(RewardMap rewards, std::vector<engine::Ref<engine::GameObject>> cells,
                                    int32_t levelType, std::function<void()> action) {
  // Passing false means that landings only refresh counters. The season can be empty because it is
  // used solely when granting.
  StartCoroutine(
      GiveRewardDelaySingleAni(std::move(rewards), "", std::move(cells), levelType, std::move(action), false));
}

engine::Routine GameManager::GiveRewardDelaySingleAni(RewardMap rewards, std::string season,
                                                      std::vector<engine::Ref<engine::GameObject>> cells,
                                                      int32_t levelType, std::function<void()> action, bool credit) {
  // The index runs on across the groups to match the flat list of cells, while the delay starts
  // again from zero for each group.
  int32_t index = 0;
  bool anyCurrency = false;
  for (auto& [group, list] : rewards) {
    float delay = 0;
    for (auto& reward : list) {
      engine::Ref<engine::GameObject> cell;
      // When fewer cells than rewards were passed, the child of the top UI root at the same index
      // is used. If that does not exist either, the cell stays empty and the flights cope with it.
      if (index < static_cast<int32_t>(cells.size()))
        cell = cells[index];
      else if (auto* top = UISystem::Instance()->topRootTran(); top && index < static_cast<int32_t>(top->childCount()))
        cell = top->GetChild(index)->gameObject();
      // Saved now because the grant happens after the flight, when the cell has moved or may be
      // gone.
      Vector3 cellPos = cell ? cell->transform()->position() : Vector3{0, 0, 0};
      delay += 0.2f;
      if (group == RewardType::Goods) {
        ShellHooks::Get().refreshTopAction();
        // A copy is captured, since the arrival callback can run after this coroutine and its
        // reward list have ended.
        MergeRewardItem r = reward;
        ++flightsStarted;
        // Without credit the callback stays empty, so the goods still fly but nothing is granted
        // on arrival.
        std::function<void()> arrival;
        if (credit)
          arrival = [this, r, season, cellPos, levelType] { GiveRewardItem(r, season, cellPos, false, levelType, 0); };
        StartCoroutine(PlayTweenRewardFly_Goods(cell, GetGoodsTagetPos(), arrival, delay));
      } else {
        anyCurrency = true;
        engine::Transform* target = nullptr;
        bool isExp = reward.IsRewardExp();
        if (GetCurrenciesTran(isExp, GetRewardCurrencyID(reward), target)) {
          ++flightsStarted;
          // Arrival is null because the pieces credit or refresh the counter themselves as they
          // complete.
          StartCoroutine(PlayTweenRewardFly_Currency(reward, cell, target->position(), nullptr, delay, credit));
        } else {
          // No top-bar target: the flight is skipped, not the credit.
          if (cell) cell->SetActive(false);
          // The missing target also applies to currencies outside the top bar, which are granted
          // directly, unless the popup has already credited them.
          if (credit) GiveRewardItem(reward, season, cellPos, false, levelType, 0);
        }
      }
      ++index;
    }
  }
  // The wait is computed from the number of rewards and does not watch the flights. Three rewards
  // including a currency give 0.6 + 0.7 = 1.3 seconds, so action can run while pieces are still in
  // the air.
  co_await engine::WaitForSeconds{index * 0.2f + (anyCurrency ? 0.7f : 0.5f)};
  if (action) action();
  co_await engine::NextFrame{};
}
