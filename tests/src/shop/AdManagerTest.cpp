#include <fstream>

#include <gtest/gtest.h>

#include "ShopTestSupport.h"
#include "engine/GameObject.h"
#include "game/GameManager.h"
#include "game/PlayerData.h"
#include "native/StandIn.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkListener.h"
#include "shop/ads/AdManager.h"
#include "shop/ads/InterstitialADManager.h"
#include "shop/ads/UIPanel_LoadingAD.h"
#include "ui/UISystem.h"

namespace kastel::test {
namespace {

using Tag = AdManager::ADTag;

class AdManagerTest : public ShopTest {
 protected:
  native::Settings& ads() { return native::StandIn::Current()->settings(); }
  // Plays one advert through the stand-in; true when its reward came.
  bool Watch(Tag tag, int* granted) {
    int before = *granted;
    AdManager::PlayAd({}, tag, [granted] { ++*granted; });
    return RunUntil([&] { return *granted > before; }, 2);
  }
  // How many adverts of the placement the quota allows now.
  int Allowed(Tag tag) {
    int granted = 0;
    while (AdManager::CanShowAD_Normal(tag) && granted < 100)
      if (!Watch(tag, &granted)) break;
    return granted;
  }
  bool WaitPanelShown() {
    UIPanel_LoadingAD* panel = nullptr;
    return UISystem::Instance()->TryGetUI("UIPanel_LoadingAD", panel) && panel->gameObject()->activeInHierarchy();
  }
};

// The quotas per window: 25 for all placements without "reward_ads_times"; energy 4 and clearing a
// cooldown 2 unless "ads_limit" says otherwise; the window ends one hour after it opened, and after
// the last energy advert for energy.
TEST_F(AdManagerTest, QuotaWindows) {
  EXPECT_EQ(0, AdManager::LeftWatchADTime()) << "no window before the first advert";
  EXPECT_EQ(4, Allowed(Tag::Energy));
  EXPECT_FALSE(AdManager::CanShowAD_Normal(Tag::Energy));
  EXPECT_NEAR(3600, AdManager::LeftWatchADTime(), 2) << "an hour from the fourth energy advert";
  EXPECT_EQ(2, Allowed(Tag::ClearItemCD));
  EXPECT_EQ(25 - 6, Allowed(Tag::None));
  EXPECT_FALSE(AdManager::CanShowAD_Normal(Tag::None));
  Advance(1800);
  EXPECT_FALSE(AdManager::CanShowAD_Normal(Tag::Energy));
  SetDay(engine::DateTime(2024, 3, 14, 13, 5, 0, engine::DateTimeKind::Utc));
  EXPECT_TRUE(AdManager::CanShowAD_Normal(Tag::Energy)) << "the window closed an hour after it opened";
  EXPECT_EQ(25, AdManager::remainDiscountADTimes());

  std::ofstream(profileDir() + "/remote_config.json") << R"({"ads_limit": {"Energy": 6}, "reward_ads_times": 8})";
  RestartAt(engine::DateTime(2024, 3, 14, 15, 0, 0, engine::DateTimeKind::Utc));
  EXPECT_EQ(6, Allowed(Tag::Energy));
  EXPECT_EQ(2, Allowed(Tag::ClearItemCD));
  EXPECT_EQ(0, Allowed(Tag::None)) << "8 for all placements together";
}

// With the advert removal bought 29 days ago the reward comes at once, using quota but not counting
// a shown advert; after 30 days adverts are shown again.
TEST_F(AdManagerTest, TheAdvertRemovalLastsThirtyDays) {
  struct Case {
    int days;
    bool atOnce;
  } cases[] = {{29, true}, {30, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.days);
    PlayerData::buyADTime() = TimeManager::UtcNow().AddDays(-c.days);
    int shown = SaveUtils::GetInt("showADCount", 0);
    int32_t left = AdManager::remainDiscountADTimes();
    int32_t rewarded = GameManager::Instance()->playerData->Total_Reward_Ads();
    int granted = 0;
    AdManager::PlayAd({}, Tag::None, [&] { ++granted; });
    EXPECT_EQ(c.atOnce ? 1 : 0, granted);
    ASSERT_TRUE(RunUntil([&] { return granted == 1; }, 2));
    EXPECT_EQ(shown + (c.atOnce ? 0 : 1), SaveUtils::GetInt("showADCount", 0));
    EXPECT_EQ(left - 1, AdManager::remainDiscountADTimes());
    EXPECT_EQ(rewarded + 1, GameManager::Instance()->playerData->Total_Reward_Ads());
  }
}

// One grant per request: a finish reported twice, or the finish of another placement's advert,
// grants nothing more; an advert closed without its reward grants nothing.
TEST_F(AdManagerTest, OnlyItsOwnFirstFinishGrants) {
  ads().rewardedOutcomes = {"twice", "closed"};
  int granted = 0;
  AdManager::PlayAd({}, Tag::Energy, [&] { ++granted; });
  Advance(2);
  EXPECT_EQ(1, granted);
  engine::SendMessage("NuvaSdkListener", "onReceiveReward", "0|1|ShopDaily");
  engine::SendMessage("NuvaSdkListener", "onReceiveReward", "0|1|Energy");
  Advance(1);
  EXPECT_EQ(1, granted);
  AdManager::PlayAd({}, Tag::Energy, [&] { ++granted; });
  Advance(2);
  EXPECT_EQ(1, granted) << "closed without the reward";
}

// No advert loaded at the tap: the wait panel. One that loads within 5 s plays; a loaded
// interstitial does not end the wait; none in time runs the failure once and closes the panel.
TEST_F(AdManagerTest, TheWaitPanelPlaysALateAdvertOrGivesUp) {
  struct Case {
    int32_t loadMs;
    bool granted;
  } cases[] = {{3000, true}, {8000, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.loadMs);
    ads().rewardedLoadMs = c.loadMs;
    int granted = 0, failed = 0;
    ASSERT_TRUE(Watch(Tag::None, &granted));  // the next one loads loadMs later
    granted = 0;
    AdManager::PlayAd(
        {}, Tag::None, [&] { ++granted; }, "", [&] { ++failed; });
    RunFrames(5);
    EXPECT_TRUE(WaitPanelShown());
    engine::SendMessage("NuvaSdkListener", "onAdLoaded", "1");
    Advance(1);
    EXPECT_TRUE(WaitPanelShown()) << "an interstitial does not end the wait";
    Advance(6);
    EXPECT_EQ(c.granted ? 1 : 0, granted);
    EXPECT_EQ(c.granted ? 0 : 1, failed);
    EXPECT_FALSE(WaitPanelShown());
    Advance(5);
    EXPECT_EQ(c.granted ? 0 : 1, failed) << "once";
  }
}

// Interstitial pacing: the switch, the level gate, the gap between any two, a moment's own gap, and
// the exit moment tried after a refused return to the menu.
TEST_F(AdManagerTest, InterstitialPacing) {
  auto& m = *InterstitialADManager::Instance();
  using T = InterstitialADManager::Type;
  auto reset = [&](bool open, int openLv, int wait) {
    m.isInitRemote = true;
    m.remote_isOpen = open;
    m.remote_openLv = openLv;
    m.wait = wait;
    m.TotalDefDict = {{T::backMainMenu, {true, -1}},
                      {T::activeExit, {true, -1}},
                      {T::finishOrder, {true, 300}},
                      {T::finishLevel, {false, -1}}};
    m.OpenTime = Torvel::Timer::TimerSystem::ServerUtcNow();
    m.TimeDict.clear();
    m.lastPlayTime = engine::DateTimeOffset::MinValue();
  };
  goals().curLevelIndex = 4;
  struct Case {
    const char* name;
    bool open;
    int openLv;
    T first;
    double after;  // seconds before the second try
    T second;
    bool firstShown, secondShown;
  } cases[] = {
      {"switched off", false, -1, T::backMainMenu, 0, T::backMainMenu, false, false},
      {"below the level", true, 5, T::backMainMenu, 0, T::backMainMenu, false, false},
      {"60 s apart under a gap of 90", true, 3, T::backMainMenu, 60, T::activeExit, true, false},
      {"100 s apart", true, 3, T::backMainMenu, 100, T::activeExit, true, true},
      {"a moment's own 300 s", true, 3, T::finishOrder, 0, T::backMainMenu, false, true},
      {"a closed moment", true, 3, T::finishLevel, 0, T::backMainMenu, false, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset(c.open, c.openLv, 90);
    EXPECT_EQ(c.firstShown, m.TryPlayInterstitialAD(c.first, 0));
    Advance(c.after);
    EXPECT_EQ(c.secondShown, m.TryPlayInterstitialAD(c.second, 0));
    Advance(1);
  }
  reset(true, 3, 90);
  Advance(301);
  EXPECT_TRUE(m.TryPlayInterstitialAD(T::finishOrder, 0)) << "its own gap has passed";
  // The board panel's leave path: a refused return to the menu tries the exit moment, same rules.
  reset(true, 3, 0);
  m.TotalDefDict.erase(T::backMainMenu);
  EXPECT_FALSE(m.TryPlayInterstitialAD(T::backMainMenu, 0));
  EXPECT_TRUE(m.TryPlayInterstitialAD(T::activeExit, 0));
  // The paid advert removal skips full-screen adverts for its 30 days, then they come back.
  for (double days : {0.0, 29.0}) {
    PlayerData::buyADTime() = TimeManager::UtcNow().AddDays(-days);
    reset(true, 3, 0);
    EXPECT_FALSE(m.TryPlayInterstitialAD(T::activeExit, 0)) << "day " << days << " of the removal";
  }
  PlayerData::buyADTime() = TimeManager::UtcNow().AddDays(-30.01);
  reset(true, 3, 0);
  EXPECT_TRUE(m.TryPlayInterstitialAD(T::activeExit, 0)) << "after the 30 days";
  PlayerData::buyADTime() = engine::DateTimeOffset::MinValue();
}

}  // namespace
}  // namespace kastel::test
