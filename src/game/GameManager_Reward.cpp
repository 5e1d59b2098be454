// Reward granting: every reward of the game is credited here, with or without flights.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/AudioHooks.h"
#include "core/GameTerms.h"
#include "core/LogUtils.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/assets/Assets.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "game/BoardHooks.h"
#include "game/BoardPanelHooks.h"
#include "game/Currencies.h"
#include "game/EventsHooks.h"
#include "game/GameManager.h"
#include "game/ProgressHooks.h"
#include "game/RewardKinds.h"
#include "game/ShellHooks.h"
#include "game/ShopHooks.h"
#include "game/TimeManager.h"
#include "sdk/NuvaSdkListener.h"

using engine::Vector3;

namespace {
// The cast to unsigned char matters: std::tolower is undefined for negative values, which plain
// char can hold for bytes outside ASCII.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
}  // namespace

// Matching ignores case, so "Gems" gives Gems. A name that matches none of the three falls through
// to Exp, as "needle" does, so a result of Exp does not prove that the reward is experience.
CurrencyID GameManager::GetRewardCurrencyID(const MergeRewardItem& reward) {
  std::string n = Lower(reward.name);
  if (n == "coins") return CurrencyID::Coins;
  if (n == "gems") return CurrencyID::Gems;
  if (n == "energy") return CurrencyID::Energy;
  return CurrencyID::Exp;
}

void GameManager::GiveRewardItem(const std::vector<MergeRewardItem>& rewards, const std::string& season,
                                 int32_t levelType, bool isDouble, std::function<void()> cb, bool is_noOpenUI) {
  // An empty list returns before the sound and the popup, and cb is then dropped without being
  // run. Otherwise cb is handed on to the popup and nothing is credited in this overload.
  if (rewards.empty()) return;
  core::AudioHooks::Play("btn_Receive");
  ShellHooks::Get().showRewardsPopup(rewards, season, levelType, isDouble, std::move(cb), is_noOpenUI);
}

// Gives each reward its start delay so that flights follow one another. A reward waits for the sum
// of the steps of those before it, and a step is 0.07 s times k + 1, where k grows with the
// previous amount. For amounts 3, 500 and 20 the delays are 0, 0.28 (k = 3) and 0.84 (k = 7 adds
// 0.56). The last amount affects nothing.
std::vector<float> GameManager::ListGrantDelays(const std::vector<MergeRewardItem>& rewards) {
  std::vector<float> out;
  float delay = 0;
  for (size_t i = 0; i < rewards.size(); ++i) {
    if (i > 0) {
      int32_t c = rewards[i - 1].num;
      // The tests run from the largest down, so order matters: 10000 and up gives 10, 5000 to 9999
      // gives 8, 300 to 4999 gives 7, 5 to 299 gives 5, and below 5 the amount itself.
      int32_t k = c > 9999 ? 10 : c > 4999 ? 8 : c >= 300 ? 7 : c < 5 ? c : 5;
      delay += 0.07f * static_cast<float>(k + 1);
    }
    out.push_back(delay);
  }
  return out;
}

void GameManager::GiveRewardItem(const std::vector<MergeRewardItem>& rewards, const std::string& season,
                                 Vector3 screenPos, int32_t levelType) {
  auto delays = ListGrantDelays(rewards);
  for (size_t i = 0; i < rewards.size(); ++i) GiveRewardItem(rewards[i], season, screenPos, true, levelType, delays[i]);
}

// Takes the same path as the flying overload but with needFlyCurrency false and no stagger, so the
// experience and wallet handlers refresh their counters at once instead of on arrival.
void GameManager::GiveRewardItemNoAni(const std::vector<MergeRewardItem>& rewards, const std::string& season,
                                      int32_t levelType) {
  for (auto& r : rewards) GiveRewardItem(r, season, Vector3{0, 0, 0}, false, levelType, 0);
}

// Runs when a flight lands. The shown amount is refreshed only when the shake completes, although
// the credit was made earlier. The Ref is tested again in the callback because the icon may be
// destroyed during the shake.
void GameManager::BarBounce(engine::Transform* icon, CurrencyID id, bool isExp) {
  engine::Ref<engine::Transform> ref(icon);
  if (!ref) return;
  // Ends a shake still running from an earlier arrival, so that two tweens don't drive the same
  // scale.
  engine::tween::Kill(icon, true);
  engine::tween::ShakeScale(icon, 0.07f, 0.15f, 5, 0, true).OnComplete([ref, id, isExp] {
    if (isExp) {
      RefreshCurrency_Exp();
      core::AudioHooks::Play("Get_EXP");
    } else if (id == CurrencyID::Coins) {
      RefreshCurrency_Coins();
      core::AudioHooks::Play("Get_Coins");
    } else if (id == CurrencyID::Energy) {
      RefreshCurrency_Energy(false);
      core::AudioHooks::Play("Get_Energy");
    } else if (id == CurrencyID::Gems) {
      RefreshCurrency_Gems();
      core::AudioHooks::Play("Get_Gems");
    }
    core::AudioHooks::Get().haptic(false);
    // Puts the scale back to exactly 1, so repeated bounces can't leave the icon slightly off
    // size.
    if (ref) ref->set_localScale(Vector3{1, 1, 1});
  });
}

void GameManager::CounterBounce(engine::Transform* counter) {
  engine::Ref<engine::Transform> ref(counter);
  if (!ref) return;
  engine::tween::Kill(counter, true);
  // Grows to 1.2 in 0.2 s, refreshes the task item at the peak, holds for 0.1 s and shrinks back
  // in 0.2 s, about half a second in all. The refresh happens even if the counter is gone by then.
  engine::tween::Scale(counter, 1.2f, 0.2f).SetEase(engine::tween::Ease::InQuad).OnComplete([ref] {
    ProgressHooks::Get().refreshTaskItem();
    if (ref) engine::tween::Scale(ref.get(), 1.0f, 0.2f).SetEase(engine::tween::Ease::OutQuad).SetDelay(0.1f);
  });
}

void GameManager::GiveRewardItem(const MergeRewardItem& reward, const std::string& season, Vector3 screenPos,
                                 bool needFlyCurrency, int32_t levelType, float delay) {
  // Filters unnamed rewards and amounts below 1 here, so handlers can rely on a name and a
  // positive amount.
  if (reward.name.empty() || reward.num < 1) return;
  // A registered kind is tried first, so it takes precedence over a board item of the same name.
  if (const RewardKinds::Handler* kind = RewardKinds::Find(reward.name)) {
    (*kind)(RewardGrant{*this, reward, season, screenPos, needFlyCurrency, levelType, delay});
    return;
  }
  // Anything else is a board item when the asset loader knows the name. Item kinds are drawn from
  // their picture keys here rather than being asset keys of their own, so the board answers for them.
  bool known = engine::assets::Loader::catalog().Find(reward.name) || BoardHooks::Get().isBoardItem(reward.name);
  if (!known) {
    engine::Debug::LogWarning("[GameManager.GiveRewardItem] no owner grants the reward kind \"" + reward.name + "\"");
    return;
  }
  // The item is handed to the board before the flight starts, so the grant doesn't depend on the
  // coroutine finishing.
  BoardHooks::Get().addRewardItem(levelType, reward.name, reward.num, reward.source);
  if (needFlyCurrency) {
    ++flightsStarted;
    StartCoroutine(PlayTweenRewardFly(reward, GetGoodsTagetPos(), screenPos, nullptr, 0));
  }
}

// The game core's own kinds: experience, the wallet's currencies, needles and the advert pass.
void GameManager::RegisterRewardKinds() {
  RewardKinds::Register("exp", "game", [](const RewardGrant& g) {
    GameManager& gm = g.game;
    // Experience is added before any flight. The display then follows one of two ways: BarBounce
    // on arrival, or a direct refresh when no flight is wanted or no target is found.
    if (gm.playerData) gm.playerData->AddExperience(g.reward.num);
    engine::Transform* target = nullptr;
    if (g.needFly && GetCurrenciesTran(true, CurrencyID::Exp, target))
      g.FlyTo(
          target,
          [t = engine::Ref<engine::Transform>(target)] {
            // The flight may outlast both the manager and the icon, so the callback looks the
            // instance up again and holds the icon through a Ref instead of capturing gm or a raw
            // pointer.
            if (Exists()) Instance()->BarBounce(t.get(), CurrencyID::Exp, true);
          },
          g.delay);
    else
      RefreshCurrency_Exp();
    gm.TryShowTopTopNoticeBar(TopNoticeType::PlayerLevelRewardReady);
  });
  auto currency = [](const RewardGrant& g) {
    CurrencyID id = GetRewardCurrencyID(g.reward);
    // Credited before any flight: the flight only shows it.
    Currencies::Add(id, g.reward.num, g.season, false);
    engine::Transform* target = nullptr;
    if (g.needFly && GetCurrenciesTran(false, id, target)) {
      g.FlyTo(
          target,
          [id, t = engine::Ref<engine::Transform>(target)] {
            if (Exists()) Instance()->BarBounce(t.get(), id, false);
          },
          g.delay);
    } else if (id == CurrencyID::Coins) {
      RefreshCurrency_Coins();
    } else if (id == CurrencyID::Gems) {
      RefreshCurrency_Gems();
    } else {
      // Only energy is left here, because this handler is registered for coins, energy and gems
      // alone.
      RefreshCurrency_Energy(false);
    }
  };
  for (const char* name : {"coins", "energy", "gems"}) RewardKinds::Register(name, "game", currency);
  RewardKinds::Register("needle", "game", [](const RewardGrant& g) {
    // Credited and saved in the grant's frame: the flight only shows them, so a kill during it
    // loses nothing.
    Currencies::Add(CurrencyID::Needle, g.reward.num, g.season, false);
    BoardPanelHooks& panel = BoardPanelHooks::Get();
    engine::Transform* counter = panel.mergePanelNeedleCounter();
    Vector3 target{0, 0, 0};
    // Picks where needles fly: the panel's counter if there is one, a fixed point if the panel is
    // open without a counter, else the main menu's play icon. With none of these the target stays
    // at the origin.
    bool panelActive = panel.mergePanelObjectActive();
    if (panelActive && counter)
      target = counter->position();
    else if (panelActive)
      target = Vector3{-1.5f, 4.2f, -50};
    else if (engine::Transform* icon = ShellHooks::Get().mainMenuPlayIcon())
      target = icon->position();
    engine::Ref<engine::Transform> counterRef(counter);
    // Without a counter the arrival refreshes at once; with one, the refresh waits for the end of
    // the shake. The panel is asked again at that point because it may have closed during the
    // flight.
    std::function<void()> arrival = [counterRef] {
      if (!counterRef) {
        RefreshCurrency_Needle();
        return;
      }
      // Finishes a shake left by an earlier arrival before starting the next, so the new one
      // starts from a settled scale.
      engine::tween::CompleteTarget(counterRef.get());
      engine::tween::ShakeScale(counterRef.get(), 0.1f, 0.15f, 5, 0, true).OnComplete([counterRef] {
        RefreshCurrency_Needle();
        if (BoardPanelHooks::Get().mergePanelObjectActive()) BoardPanelHooks::Get().refreshSelectItemInfo();
        if (counterRef) counterRef->set_localScale(Vector3{1, 1, 1});
      });
    };
    // A flight that cannot show its icons runs the arrival once, so the counter still refreshes.
    g.FlyTo(target, arrival, g.delay);
  });
  RewardKinds::Register("mail_skipAd", "game", [](const RewardGrant&) {
    // The amount plays no part: the grant stamps the current server time, and the save must come
    // after it to store the new value.
    PlayerData::buyADTime() = TimeManager::ServerUtcNow();
    SavePlayerData_ReceivebuyADTime();
  });
}

void GameManager::TryShowTopTopNoticeBar(TopNoticeType noticeType) {
  if (noticeType != TopNoticeType::ADReady) return;
  // Either hook may be unset, so each is tested before it is called.
  if (ShopHooks::Get().canShowEnergyAd && ShopHooks::Get().canShowEnergyAd() &&
      ShellHooks::Get().showTopNoticeBarADReady)
    ShellHooks::Get().showTopNoticeBarADReady();
}

// Each call replaces the remembered rewards and tag, but the ad-loaded subscription is made once.
// A second one would forward every event to playAdFail twice.
void GameManager::PlayAdFail(const std::vector<MergeRewardItem>& rewards, int32_t tag) {
  rewardList = rewards;
  adTag = tag;
  if (!hasAddEvent_) {
    adLoadedSub_ =
        Torvel::NuvaSdkListener::OnAdLoaded().Add([this](const std::string& text) { playAdFail.Invoke(text); });
    hasAddEvent_ = true;
  }
}

// Listens at the far end of the chain: OnAdLoaded feeds playAdFail, and only the text "2" leads on
// to the notice.
void GameManager::AddPlayADFailEvent() {
  playAdFailSub_ = playAdFail.Add([this](const std::string& text) {
    if (text == "2") TryShowTopTopNoticeBar(TopNoticeType::ADReady);
  });
}

void GameManager::RemovePlayAdFailEvent() {
  if (hasAddEvent_) adLoadedSub_ = engine::Subscription{};
  // Clearing the flag lets the next PlayAdFail subscribe again.
  hasAddEvent_ = false;
}

std::string GameManager::GetDiscountTxt(double fraction) {
  // Ties matter for quarter steps: 0.25 becomes 2.5 and rounds to 2, while 0.75 becomes 7.5 and
  // rounds to 8.
  double r = std::nearbyint(fraction * 10.0);  // one decimal, ties to even
  int32_t tenth = static_cast<int32_t>(r);
  // Tenths outside 1 to 9 share the Convert10 term, so 0.04, which rounds to 0, uses it just as
  // 1.0 does.
  std::string term =
      (tenth >= 1 && tenth <= 9) ? "Obj/Shop/OFF/Convert" + std::to_string(tenth) : "Obj/Shop/OFF/Convert10";
  return GameTerms::Get(term);
}

std::string GameManager::GetDiscountStr(double fraction) {
  return GetDiscountTxt(fraction) + GameTerms::Get("Obj/Shop/Title/Part2Text5");
}

std::string GameManager::GetDiscountStrWhith_N(double fraction) {
  return GetDiscountTxt(fraction) + "\n" + GameTerms::Get("Obj/Shop/Title/Part2Text5");
}
