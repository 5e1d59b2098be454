/*
 * Runs the game manager on a virtual clock and checks its timed duties, its reward grants and its
 * small label and count rules. The fixture brings up the manager, currencies, player data and UI
 * in that order; tests then replace hooks such as BoardHooks or ShellHooks with lambdas that count
 * calls, and move time with Advance or RunFrames. Grants take two paths: direct ones credit the
 * balance at once and the icons are only for show, while popup grants credit as the icons land.
 * Many expected sums start from the 100 coins, gems and energy of a fresh profile.
 */
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "core/AudioHooks.h"
#include "core/EventManager.h"
#include "core/TimerSystem.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Input.h"
#include "game/BoardHooks.h"
#include "game/BoardPanelHooks.h"
#include "game/Currencies.h"
#include "game/EventsHooks.h"
#include "game/GameManager.h"
#include "game/GameScripts.h"
#include "game/ProgressHooks.h"
#include "game/RewardKinds.h"
#include "game/ShellHooks.h"
#include "game/ShopHooks.h"
#include "game/TutorialHooks.h"
#include "sdk/SaveUtils.h"
#include "sdk/SdkHooks.h"
#include "ui/UISystem.h"

namespace kastel::test {
namespace {

using engine::Vector3;

class ManagerTest : public GameTest {
 protected:
  // The base SetUp comes first because it creates the runtime that everything after it needs.
  void SetUp() override {
    GameTest::SetUp();
    gm = GameManager::Instance();
    Currencies::Init();
    gm->LoadPlayerData();
    UISystem::Instance()->InitSystem();
  }
  // Not owned. After Restart it must be fetched again through Instance(), as the banner tests do.
  GameManager* gm = nullptr;
};

// The hooks ask whether a manager is there before each use: an active manager in a scene counts,
// the known one or another, and an inactive or destroyed one does not.
TEST_F(ManagerTest, ExistsSeesOnlyAnActiveManagerInAScene) {
  ASSERT_TRUE(GameManager::Exists());
  engine::GameObject* known = gm->gameObject();
  struct Row {
    const char* what;
    bool knownActive, otherMade, otherActive, expected;
  };
  const Row rows[] = {
      {"the known manager active", true, false, false, true},
      {"the known manager inactive, no other", false, false, false, false},
      {"the known manager inactive, another active", false, true, true, true},
      {"the known manager inactive, another inactive", false, true, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The fixture's own manager is switched as well as the second one, so the rows tell "this
    // manager is active" from "some manager is active".
    known->SetActive(r.knownActive);
    engine::GameObject* other = nullptr;
    if (r.otherMade) {
      other = engine::GameObject::Create("OtherManager");
      other->AddComponent<GameManager>();
      other->SetActive(r.otherActive);
    }
    EXPECT_EQ(GameManager::Exists(), r.expected);
    // Destroyed at once and not at the end of the frame, and the known manager is switched on
    // again, so each row starts from the same scene.
    if (other) engine::Object::DestroyImmediate(other);
    known->SetActive(true);
  }
  EXPECT_TRUE(GameManager::Exists());
  // The known one destroyed: none until another is made.
  engine::Object::DestroyImmediate(known);
  EXPECT_FALSE(GameManager::Exists());
  engine::GameObject::Create("NextManager")->AddComponent<GameManager>();
  EXPECT_TRUE(GameManager::Exists());
}

TEST_F(ManagerTest, CountersFireOncePerFrameAndCarryTheRest) {
  int ticks = 0;
  // The handle is held in a local variable to keep the subscription alive for the whole test.
  auto sub = GameManager::UpdateEnergyCountDownEvent().Add([&] { ++ticks; });
  gm->enabled();  // the duties are driven by hand below
  gm->set_enabled(false);
  // One call fires one event however long the frame was: 2.5 s leaves 1.5 s on the timer, and the
  // next call fires again although no time is added.
  gm->LateTick(2.5f);
  EXPECT_EQ(ticks, 1);
  EXPECT_FLOAT_EQ(gm->timer, 1.5f);
  gm->LateTick(0.0f);
  EXPECT_EQ(ticks, 2);
  int saves = 0;
  BoardHooks::Get().saveCurrentMap = [&] {
    ++saves;
    return true;
  };
  // Half a second left and a tick of half a second meet exactly at zero, which must already save
  // and start a new 600 s count.
  gm->countDown = 0.5f;
  gm->LateTick(0.5f);  // exactly 0 saves
  EXPECT_EQ(saves, 1);
  EXPECT_FLOAT_EQ(gm->countDown, 600.0f);
}

TEST_F(ManagerTest, AutosaveEvery600SecondsOfPlayAndOnPause) {
  int saves = 0, uploads = 0, commits = 0;
  // The hook reports success by returning true; the counters show which of the three duties ran.
  BoardHooks::Get().saveCurrentMap = [&] {
    ++saves;
    return true;
  };
  Torvel::SdkHooks::Get().tryUploadToFirestoreData = [&] { ++uploads; };
  BoardHooks::Get().commitByQuitGame = [&] { ++commits; };
  // 599 s is just short of the period, and the next 2 s cross it, so one save with one upload is
  // due.
  Advance(599, 0.25);
  EXPECT_EQ(saves, 0);
  Advance(2, 0.25);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(uploads, 1);
  runtime().SetPaused(true);
  RunFrames(1);
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(uploads, 1);  // a pause saves locally only
  EXPECT_EQ(commits, 1);
  runtime().SetPaused(false);
  // About 1 s of the second period had gone by before the pause, so another 600 s passes the 1200
  // s mark and saves once more.
  Advance(600, 0.25);
  EXPECT_EQ(saves, 3);  // the pause did not reset the 600 s counter
}

TEST_F(ManagerTest, QuitSavesAndReportsTheEnergyTally) {
  int saves = 0, pushes = 0;
  BoardHooks::Get().saveCurrentMap = [&] {
    ++saves;
    return true;
  };
  Torvel::SdkHooks::Get().pushNotification = [&] { ++pushes; };
  Currencies::Spend(CurrencyID::Energy, 4, "tap");
  RunFrames(2);
  // Restart ends the running game and so stands for a quit; the local counters outlive it and can
  // be read afterwards.
  Restart();
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(pushes, 1);
  // Currencies are read again from the saves: 100 less the 4 spent gives 96, so the spending was
  // stored before the game closed.
  Currencies::Init();
  EXPECT_EQ(Currencies::Energy(), 96);
}

TEST_F(ManagerTest, EnergyRegeneratesWhileTheGameRuns) {
  Currencies::Spend(CurrencyID::Energy, 3, "tap");
  // 97 energy is left after the spending, and two points come back within 241 s, one per 120 s;
  // the third would need 360 s.
  Advance(241, 0.25);
  EXPECT_EQ(Currencies::Energy(), 99);
  // The regenerated amount is in the save as well, not just in memory.
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kEnergyKey, 0), 99);
}

class BannerTest : public ManagerTest {
 protected:
  void Remote(const std::string& value) {
    // The value is pasted in raw, so callers pass their own quotes: the setting is JSON text
    // inside a JSON string. The temporary stream closes at the end of the statement, so the file
    // is complete before a Restart reads it.
    std::ofstream(profileDir() + "/remote_config.json") << "{\"BannerAD\": " << value << "}";
  }
};

TEST_F(BannerTest, BannerRuleAndItsEvent) {
  struct Case {
    const char* value;
    int curLV;  // -1: absent
    // The level condition includes equality: level 3 meets openLV 3. An absent level hides the
    // banner, and so does isOpen 1 at the same level.
    bool shown;
  } cases[] = {{R"("{\"isOpen\":2,\"openLV\":3}")", 3, true},
               {R"("{\"isOpen\":2,\"openLV\":3}")", -1, false},
               {R"("{\"isOpen\":1,\"openLV\":3}")", 3, false}};
  for (auto& c : cases) {
    Remote(c.value);  // read by the stand-in when it starts
    Restart();
    gm = GameManager::Instance();
    // Saves outlast a Restart, so the level written by the previous case has to be deleted for the
    // case that wants it absent.
    if (c.curLV >= 0)
      SaveUtils::SetInt("SaveKey_curLV", c.curLV);
    else
      SaveUtils::DeleteKey("SaveKey_curLV");
    int events = 0;
    Torvel::EventManager::EventManager::RegisterEvent<bool>("refresh_showBottomAD", [&](bool) { ++events; });
    EXPECT_EQ(gm->IsShowBannerAD(), c.shown) << c.value;
    EXPECT_EQ(gm->BottomAdaptY(), c.shown ? 180.0f : 0.0f);
    // One event comes from the two calls above, also when the answer is "hidden".
    EXPECT_EQ(events, 1);
  }
}

TEST_F(BannerTest, EmptyOrBrokenValueStaysHiddenAndIsReadAgain) {
  Remote(R"("not json")");
  Restart();
  gm = GameManager::Instance();
  EXPECT_FALSE(gm->IsShowBannerAD());
  // The flag stays false after a value that does not parse, so the setting is not taken as read
  // and a later call tries again.
  EXPECT_FALSE(gm->isgetRemote);
}

TEST_F(ManagerTest, ListGrantCreditsAtOnceWithStaggeredDelays) {
  std::vector<MergeRewardItem> list{{"coins", 50}, {"gems", 5}, {"energy", 3000}, {"", 5}, {"coins", 0}};
  auto d = GameManager::ListGrantDelays(list);
  // Each place in the list adds 0.42 s, so the third reward waits 2 x 0.42 = 0.84 s. The delays
  // concern the show only, as the balances below are checked with no time passed.
  EXPECT_FLOAT_EQ(d[1], 0.42f);
  EXPECT_FLOAT_EQ(d[2], 0.84f);
  gm->GiveRewardItem(list, "WatchAD", Vector3{0, 0, 0}, GameManager::kMainLine);
  // 100 + 50: the last entry, coins with a count of 0, changes nothing. Energy may go far above
  // its starting 100.
  EXPECT_EQ(Currencies::Coins(), 150);
  EXPECT_EQ(Currencies::Gems(), 105);
  EXPECT_EQ(Currencies::Energy(), 3100);
}

TEST_F(ManagerTest, RewardKindsByName) {
  std::vector<std::pair<std::string, int>> boxed;
  // Collects whatever the manager passes on to the board, so an empty list at the end proves that
  // all four names were handled without it.
  BoardHooks::Get().addRewardItem = [&](int32_t, const std::string& n, int32_t c, const std::string&) {
    boxed.push_back({n, c});
  };
  gm->GiveRewardItemNoAni({{"COINS", 5}, {"exp", 7}, {"mail_skipad", 1}, {"mail_skipAd", 1}}, "mail",
                          GameManager::kMainLine);
  EXPECT_EQ(Currencies::Coins(), 105);
  EXPECT_EQ(gm->playerData->Experience, 7);
  // Experience is saved in the same call, not at the next autosave.
  EXPECT_EQ(SaveUtils::GetInt("PlayerData_Exp", 0), 7);
  EXPECT_NE(PlayerData::buyADTime(), engine::DateTimeOffset::MinValue());
  EXPECT_TRUE(boxed.empty());  // the advert pass is the game's kind in any case, not a board item
  EXPECT_EQ(GameManager::GetRewardCurrencyID({"Gems", 1}), CurrencyID::Gems);
  EXPECT_EQ(GameManager::GetRewardCurrencyID({"needle", 1}), CurrencyID::Exp);
}

// A reward's kind is granted by the owner that registered it, whatever the name's case; a name no
// owner claims and no board knows is logged and grants nothing.
TEST_F(ManagerTest, RewardKindsReachTheirOwnersAndAnUnknownKindIsLogged) {
  std::vector<std::string> got, logged;
  // The owner registers in lower case and is reached by TEST_KIND; the grant keeps the spelling of
  // the reward, and season carries the source string given to the call.
  RewardKinds::Register("test_kind", "test", [&](const RewardGrant& g) {
    got.push_back(g.reward.name + " " + std::to_string(g.reward.num) + " " + g.season);
  });
  BoardHooks::Get().addRewardItem = [&](int32_t, const std::string& n, int32_t, const std::string&) {
    got.push_back("box " + n);
  };
  auto sub =
      engine::Debug::logMessageReceived().Add([&](engine::LogType, const std::string& m) { logged.push_back(m); });
  const int32_t coins = Currencies::Coins();
  gm->GiveRewardItemNoAni({{"TEST_KIND", 3}, {"NoSuchThing", 1}}, "mail", GameManager::kMainLine);
  // One entry only: the unknown name reached neither this owner nor the board's box.
  EXPECT_EQ(got, std::vector<std::string>{"TEST_KIND 3 mail"});
  EXPECT_EQ(Currencies::Coins(), coins);
  size_t named = 0;
  // Each comparison adds 0 or 1, so the sum also catches a message that is logged twice.
  for (auto& m : logged) named += m.find("no owner grants the reward kind \"NoSuchThing\"") != std::string::npos;
  EXPECT_EQ(named, 1u);
  // The game core's own kinds are in the table from its manager's start.
  std::set<std::string> game;
  for (auto& [kind, owner] : RewardKinds::Registered())
    if (owner == "game") game.insert(kind);
  EXPECT_EQ(game, (std::set<std::string>{"coins", "energy", "exp", "gems", "mail_skipad", "needle"}));
}

TEST_F(ManagerTest, NeedlesAreCreditedExactlyOnceEvenWithoutIconsOrCounter) {
  gm->GiveRewardItemNoAni({{"needle", 3}}, "mail", GameManager::kMainLine);
  EXPECT_EQ(gm->flightsStarted, 1);  // the needle flight always starts
  EXPECT_EQ(Currencies::Needle(), 3) << "credited in the grant's frame, not when the flight lands";
  RunFrames(5);
  Advance(3, 0.1);
  // Still 3 after the flight has had time to end: landing must not credit a second time.
  EXPECT_EQ(Currencies::Needle(), 3);
}

TEST_F(ManagerTest, PopupCurrencyIsCreditedWhenItsTopBarTargetIsMissing) {
  bool done = false;
  // No top bar hook is set in this test, so the coins have no icon to fly to and must be credited
  // all the same, or the player would lose them.
  GameManager::RewardMap map{{RewardType::Goods, {}}, {RewardType::Currency, {{"coins", 40}, {"exp", 50}}}};
  gm->GiveRewardByPopup(
      map, "Complete:Level3", {}, GameManager::kMainLine, [&] { done = true; }, false);
  Advance(1.5, 0.05);
  EXPECT_EQ(Currencies::Coins(), 140);
  EXPECT_EQ(gm->playerData->Experience, 50);
  EXPECT_TRUE(done);  // 2 x 0.2 + 0.7 s
}

TEST_F(ManagerTest, PopupFlightsCreditTheirSharesOnArrival) {
  // A top bar with a coin icon, and icons from the shipped prefabs.
  auto* bar = engine::GameObject::CreateChild(UISystem::Instance()->topRootTran(), "bar", true);
  ShellHooks::Get().topBarIcon = [&](bool, int32_t id) -> engine::Transform* {
    // Only coins have a target; null for other currencies means there is nothing to fly to.
    return id == static_cast<int32_t>(CurrencyID::Coins) ? bar->transform() : nullptr;
  };
  auto* cell = engine::GameObject::CreateChild(UISystem::Instance()->topRootTran(), "cell", true);
  GameManager::RewardMap map{{RewardType::Currency, {{"coins", 1000}}}};
  gm->GiveRewardByPopup(map, "s", {engine::Ref<engine::GameObject>(cell)}, GameManager::kMainLine, nullptr, false);
  EXPECT_EQ(Currencies::Coins(), 100);  // nothing before the icons arrive
  Advance(1.0, 0.05);
  EXPECT_EQ(Currencies::Coins(), 100);  // the first icon lands at 0.2 + 0.7 + 0.35 s
  Advance(0.4, 0.05);
  // 1000 coins fly as 7 icons. Each carries 1000 / 7 rounded down, 142, and the last takes the
  // remaining 148. By 1.4 s only the first has landed: 100 + 142.
  EXPECT_EQ(Currencies::Coins(), 242);
  Advance(3, 0.05);
  EXPECT_EQ(Currencies::Coins(), 1100);  // 6 x 142 + 148
  EXPECT_FALSE(cell->activeSelf());
  // The reward cell is only hidden, not destroyed, so it and the bar are the two children left.
  EXPECT_EQ(UISystem::Instance()->topRootTran()->childCount(), 2);  // the icons are gone
}

TEST_F(ManagerTest, DirectFlightsArriveInTurnAfterTheCredit) {
  auto* bar = engine::GameObject::CreateChild(UISystem::Instance()->topRootTran(), "gems", true);
  bar->transform()->set_position({0, 500, 0});  // 5 units away: each travel takes 0.3 s
  ShellHooks::Get().topBarIcon = [&](bool, int32_t) -> engine::Transform* { return bar->transform(); };
  int arrivals = 0;
  // An arrival is recognised by its sound, so other effects do not count.
  core::AudioHooks::Get().playEffect = [&](const std::string& s) { arrivals += s == "Get_Good"; };
  gm->GiveRewardItem(MergeRewardItem("gems", 3), "s", Vector3{0, 0, 0}, true, GameManager::kMainLine, 0);
  EXPECT_EQ(Currencies::Gems(), 103);  // credited before the flight
  Advance(0.75);
  // With 0.3 s of travel the three icons land at 0.8, 0.87 and 0.94 s: none by 0.75 s, all by 1.05
  // s.
  EXPECT_EQ(arrivals, 0);  // travels start at 0.5, 0.57 and 0.64 s
  Advance(0.3);
  EXPECT_EQ(arrivals, 3);
}

TEST_F(ManagerTest, BurstsComeFromTheUIPoolAndGoBackTwoSecondsLater) {
  // The fixture's SetUp does not start the timer system, so it is started here before the first
  // burst.
  GameScripts::RegisterAll();
  Torvel::Timer::TimerSystem::Instance()->InitSystem();
  auto* bar = engine::GameObject::CreateChild(UISystem::Instance()->topRootTran(), "gems", true);
  bar->transform()->set_position({0, 500, 0});
  ShellHooks::Get().topBarIcon = [&](bool, int32_t) -> engine::Transform* { return bar->transform(); };
  auto bursts = [] {
    int n = 0;
    // Only active children whose name begins with Effect_Boom count, so a pooled burst that was
    // switched off is not mistaken for a playing one.
    for (auto& c : UISystem::Instance()->topRootTran()->children())
      n += c->name().rfind("Effect_Boom", 0) == 0 && c->activeSelf();
    return n;
  };
  gm->GiveRewardItem(MergeRewardItem("gems", 3), "s", Vector3{0, 0, 0}, true, GameManager::kMainLine, 0);
  Advance(1.05);
  EXPECT_EQ(bursts(), 3);  // arrivals at 0.8, 0.87 and 0.94 s
  // The clock reaches 2.5 s here, before the first hand-back at 2.8 s; the next step reaches 3.1
  // s, past the last one at 2.94 s.
  Advance(1.45);
  EXPECT_EQ(bursts(), 3);  // still playing at 2.5 s
  Advance(0.6);
  EXPECT_EQ(bursts(), 0);  // each handed back 2 s after its arrival
}

TEST_F(ManagerTest, BackKeyOpensTheExitPanelOnlyWhenNothingElseRuns) {
  bool tutoring = true;
  // Reads the local flag at each call, so the test can end the tutorial without setting the hook
  // again.
  TutorialHooks::Get().isTutoring = [&] { return tutoring; };
  auto shown = [] {
    UIPanelBase* p = nullptr;
    return UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_ExitGame", p);
  };
  auto press = [&] {
    // Input is sampled by the UI layer's stage, which these tests do not attach.
    engine::Input::QueueKey(engine::KeyCode::Escape, true);
    engine::Input::Sample();
    gm->FrameTick(0);
    // The key is released and sampled again so that the second press counts as a new one; the two
    // frames give the panel time to open.
    engine::Input::QueueKey(engine::KeyCode::Escape, false);
    engine::Input::Sample();
    RunFrames(2);
  };
  press();
  EXPECT_FALSE(shown());
  tutoring = false;
  press();
  EXPECT_TRUE(shown());
}

// Needs no fixture, since the functions are static and work from the reward alone.
TEST(RewardTablesTest, IconCountsAndDiscountTerms) {
  struct Case {
    // The cases sit on both sides of the steps at 10000 and 300. Small amounts get one icon per
    // unit, 4 coins giving 4 icons, so no icon would carry nothing.
    int num, direct, split;
  } cases[] = {{10000, 20, 11}, {9999, 15, 9}, {5000, 15, 9}, {300, 10, 7},
               {299, 5, 5},     {5, 5, 5},     {4, 4, 4},     {1, 1, 1}};
  for (auto& c : cases) {
    EXPECT_EQ(GameManager::GetDirectNum({"coins", c.num}), c.direct) << c.num;
    EXPECT_EQ(GameManager::GetSplitNum({"coins", c.num}), c.split) << c.num;
  }
}

using DiscountTest = GameTest;

TEST_F(DiscountTest, RoundsToOneDecimalTiesToEven) {
  // The label takes the price's share of the original, in tenths, and says how much is taken off.
  EXPECT_EQ(GameManager::GetDiscountTxt(0.25), "80%");
  EXPECT_EQ(GameManager::GetDiscountTxt(0.44), "60%");
  EXPECT_EQ(GameManager::GetDiscountTxt(1.0), "0%");
  // By the same sum a share of 0 would read 100%, but the label says 0%.
  EXPECT_EQ(GameManager::GetDiscountTxt(0.0), "0%");
  EXPECT_EQ(GameManager::GetDiscountStrWhith_N(0.5), "50%\n OFF");
}

}  // namespace
}  // namespace kastel::test
