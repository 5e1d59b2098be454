// The battle pass, the saving pot and the month card, through the booted game: their rules on small
// tables, and the panels driven by taps as a player makes them.
// Sections:
//   battle pass - its rules and its panel
//   saving pot - its rules and its panel
//   month card - its rules and its panel

#include <algorithm>

#include <sqlite3.h>

#include "board/model/MergeItemDefinition.h"
#include "board/model/StoreManager.h"
#include "core/CustomJSON.h"
#include "engine/Clock.h"
#include "game/GameConfig.h"
#include "game/PlayerData.h"
#include "game/TimeManager.h"
#include "progress/TaskGoalsManager.h"
#include "progress/collection/DailyTaskLinks.h"
#include "sdk/RemoteConfigSystem.h"
#include "shell/TopPopup.h"
#include "shop/offers/BattlePassDefinition.h"
#include "shop/offers/BattlePassRankRewardItem.h"
#include "shop/offers/BattlePassSystem.h"
#include "shop/offers/MonthCardManager.h"
#include "shop/offers/SavingPotManager.h"
#include "shop/offers/UIPanel_BattlePass.h"
#include "shop/offers/UIPanel_SavingPot.h"
#include "shop/offers/UI_MonthCard.h"
#include "src/shell/ShellTestSupport.h"

namespace kastel::test {
namespace {

using engine::DateTime;
using engine::DateTimeKind;
using engine::DateTimeOffset;

DateTimeOffset Utc(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
  return DateTimeOffset(DateTime(y, mo, d, h, mi, s, DateTimeKind::Utc));
}

// Three stages: 100, 200 and 350 points; stage 2's paid side is empty.
const char* kStages = R"({"MergeBattlepass": {
  "1": {"Stage": "1", "IntervalExp": "100", "CountExp": "100", "Reward_Free": "coins,10", "Reward_Unlock": "gems,5",)"
                      R"( "StageReward": "3"},
  "2": {"Stage": "2", "IntervalExp": "100", "CountExp": "200", "Reward_Free": "coins,20", "Reward_Unlock": "",)"
                      R"( "StageReward": "3"},
  "x": {"Stage": "x", "IntervalExp": "1", "CountExp": "1"},
  "3": {"Stage": "3", "IntervalExp": "150", "CountExp": "350", "Reward_Free": "coins,30", "Reward_Unlock": "gems,)"
                      R"(50", "StageReward": "3"}
}})";

// The booted game with the menu showing, the server time known and following the test's clock.
class PassTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    clock().SetUtcNow(DateTime(2026, 3, 14, 12, 0, 0, DateTimeKind::Utc));
    ASSERT_TRUE(BootKnown());
  }
  bool BootKnown() {
    // A player past the once-only guides, so taps reach what they are about.
    for (const char* key : {"Tutorial_KivGuide", "Tutorial_KivTask", "Tutorial_KivGetReward", "Tutorial_KivBackPack",
                            "Tutorial_KivEndLevel", "Tutorial_KivEndLevel2", "Tutorial_KivLevelReward1",
                            "Tutorial_KivLevelChest1", "Tutorial_KivStarChest1", "Tutorial_GetEnergy",
                            "Tutorial_KivAdventure1", "Tutorial_KivLeagueGuide", "Tutorial_MergeOpenTopStore"})
      native::StandIn::Current()->store().SetBool("", key, true);
    auto& st = TimeManager::serverTime();
    st.isGetServerUtcSuccess = [] { return true; };
    st.serverUtcNow = [] { return TimeManager::UtcNow(); };
    st.tryExcuteWithServerUtc = [](std::function<void()> ok, std::function<void()>) {
      if (ok) ok();
    };
    return Boot();
  }
  void RestartAt(DateTime utc) {
    Restart();
    clock().SetUtcNow(utc);
    BootKnown();
    RunFrames(60);
    // A new day opens the daily event's panel; the player closes it.
    for (int i = 0; i < 3; ++i) {
      UIPanelBase* daily = nullptr;
      if (UISystem::Instance()->TryGetUIOnlyOpen("UI_Panel_Daily", daily) && daily) UISystem::Instance()->HideUI(daily);
      // Purchases re-delivered at the start show their rewards one after another.
      for (int n = 0; n < 6 && !Gone("UIPanel_ShowRewards"); ++n) {
        RunFrames(80);
        auto* rewards = OpenPanel<UIPanelBase>("UIPanel_ShowRewards");
        if (!rewards || !rewards->gameObject()->activeInHierarchy()) break;
        TapOn(rewards->transform(), "btnClose");
        RunFrames(30);
      }
      RunFrames(30);
    }
    // A purchase uploaded the progress: the cloud's prompt asks which to keep, and the player keeps it.
    UIPanelBase* prompt = nullptr;
    if (UISystem::Instance()->TryGetUIOnlyOpen("UI_NewFiling", prompt) && prompt)
      TapOn(prompt->transform(), "btnCancel");
    bool calm = RunUntil([] { return !UISystem::Instance()->HasUIInShow(); }, 10);
    if (!calm)
      for (auto& u : UISystem::_uiList())
        if (u)
          ADD_FAILURE() << "open: " << u->gameObject()->name() << " active " << u->gameObject()->activeInHierarchy();
    ASSERT_TRUE(calm);
  }
  template <class P>
  P* Show(std::shared_ptr<UIPanelDataBase> data) {
    std::string name = data->UIPrefabName;
    UISystem::Instance()->ShowUI(data);
    P* p = nullptr;
    RunUntil([&] { return (p = OpenPanel<P>(name)) && p->gameObject()->activeInHierarchy(); }, 5);
    RunFrames(30);
    return p;
  }
  template <class P>
  P* ShowByName(const std::string& name) {
    return Show<P>(std::make_shared<UIPanelDataBase>(name, UIShowLayer::Popup));
  }
  // Billing shows what a real-money pack granted; the player closes that popup.
  void CloseRewards() {
    ASSERT_TRUE(RunUntil([] { return !Gone("UIPanel_ShowRewards"); }, 5));
    RunFrames(80);
    TapOn(OpenPanel<UIPanelBase>("UIPanel_ShowRewards")->transform(), "btnClose");
    ASSERT_TRUE(RunUntil([] { return Gone("UIPanel_ShowRewards"); }, 5));
    RunFrames(20);
  }
  static bool Gone(const std::string& name) {
    UIPanelBase* p = nullptr;
    return !UISystem::Instance()->TryGetUIOnlyOpen(name, p) || !p || !p->gameObject()->activeInHierarchy();
  }
  // The pay ids the store was asked to sell, in order.
  std::vector<int32_t> PaidIds() {
    std::vector<int32_t> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((profileDir() + "/native.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT pay_id FROM purchases ORDER BY created_ms, rowid", -1, &st, nullptr) ==
          SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int(st, 0));
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
  }
};

// --- battle pass ---------------------------------------------------------------------------------

// The shipped game leaves the pass dormant: no stages, nothing to claim, a season that has ended, and
// the daily-task panel reads those answers.
TEST_F(PassTest, TheDormantPassHasNoStagesAndTheDailyPanelReadsIt) {
  EXPECT_TRUE(BattlePassDefinition::DefinitionsDict().empty());
  auto& d = DailyTaskLinks::Get();
  EXPECT_EQ(d.curExpLevel(), 0);
  EXPECT_EQ(d.maxStage(), 0);
  EXPECT_FALSE(d.hasRewardCanClaim());
  EXPECT_LT(d.seasonFinishDate(), TimeManager::ServerUtcNow());
  d.addExpByCompleteDailyTask(60);  // what a claimed "exp_BP" reward does
  EXPECT_EQ(d.totalExp(), 0);
  EXPECT_FALSE(SaveUtils::HasKey("BP_TotalExp"));
  // The pass panel opens from the daily tasks with no rows, stage 0 and a countdown of "0".
  auto* daily = ShowByName<UIPanelBase>("UIPanel_DailyTask");
  ASSERT_NE(daily, nullptr);
  TapOn(daily->transform(), "btn_View");
  UIPanel_BattlePass* bp = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] {
        return (bp = OpenPanel<UIPanel_BattlePass>("UIPanel_BattlePass")) && bp->gameObject()->activeInHierarchy();
      },
      5));
  RunFrames(40);
  EXPECT_EQ(TextOf(bp->transform(), "t_NextRank"), "0");
  EXPECT_EQ(TextOf(bp->transform(), "t_CountDownTime"), "0");
  EXPECT_TRUE(bp->layoutGroup->transform()->children().empty());
  // The help panel fades in, and out again before it goes.
  TapOn(bp->transform(), "btn_ShowTutor");
  ASSERT_TRUE(RunUntil([] { return !Gone("UIPanel_TutorBattlepass"); }, 5));
  RunFrames(40);
  auto* help = OpenPanel<UIPanelBase>("UIPanel_TutorBattlepass");
  TapOn(help->transform(), "btn_Close");
  RunFrames(6);
  EXPECT_FALSE(Gone("UIPanel_TutorBattlepass")) << "closed before its fade";
  ASSERT_TRUE(RunUntil([] { return Gone("UIPanel_TutorBattlepass"); }, 3));
  EXPECT_TRUE(RealErrors().empty()) << RealErrors().front();
  // A pass from mail is held and stored like a bought one.
  GameManager::Instance()->GiveRewardItem(std::vector<MergeRewardItem>{{"mail_battlepass", 1, ""}}, "Mail", {0, 0, 0},
                                          GameManager::kMainLine);
  EXPECT_TRUE(BattlePassSystem::Instance().IsPay());
  EXPECT_TRUE(SaveUtils::GetBool("BP_IsPay", false));
}

// The season rules on a small table: stages reached, reward states, claims, experience and the
// season's end.
TEST_F(PassTest, PassRulesOnAStageTable) {
  BattlePassDefinition::Init(Sorvex::Utils::CustomJSON::Deserialize(kStages, false));
  ASSERT_EQ(BattlePassDefinition::DefinitionsDict().size(), 3u);  // the row without a stage number is skipped
  EXPECT_EQ(BattlePassDefinition::maxStage(), 3);
  EXPECT_EQ(BattlePassDefinition::maxExperience(), 350);
  auto& bp = BattlePassSystem::Instance();
  struct Level {
    int32_t exp, stage;
  } levels[] = {{0, 0}, {99, 0}, {100, 1}, {199, 1}, {200, 2}, {349, 2}, {350, 3}, {900, 3}};
  for (auto [exp, stage] : levels) {
    bp.TotalExp = exp;
    EXPECT_EQ(bp.curExpLevel(), stage) << exp;
  }
  using S = BattlePassRewardState;
  bp.TotalExp = 200;
  MergeRewardItem r;
  EXPECT_EQ(bp.GetRewardStateInPoint(true, 0, r), S::UnlockButNotClaimed);
  EXPECT_EQ(bp.GetRewardStateInPoint(false, 0, r), S::Lock) << "paid side before the pass is bought";
  EXPECT_EQ(bp.GetRewardStateInPoint(false, 1, r), S::NoReward);
  EXPECT_EQ(bp.GetRewardStateInPoint(true, 2, r), S::Lock);
  EXPECT_EQ(bp.GetRewardStateInPoint(true, 7, r), S::NoReward);
  // A claim pays once and is saved; the second answers an empty reward.
  int32_t coins = Currencies::Coins();
  EXPECT_TRUE(bp.TryClaimReward(true, 0, {0, 0, 0}, r));
  EXPECT_EQ(r.name, "coins");
  EXPECT_FALSE(bp.TryClaimReward(true, 0, {0, 0, 0}, r));
  EXPECT_TRUE(r.name.empty());
  RunFrames(90);
  EXPECT_EQ(Currencies::Coins(), coins + 10);
  EXPECT_EQ(SaveUtils::GetString("BP_FreeClaimed"), R"({"0":true})");
  EXPECT_TRUE(bp.HasRewerdCanClaim());  // stage 2's free reward
  bp._isPay = true;
  EXPECT_EQ(bp.GetRewardStateInPoint(false, 0, r), S::UnlockButNotClaimed);
  // Experience: nothing while the pass is not initialised, capped at the last stage otherwise.
  bp.AddExpByCompleteDailyTask(500);
  EXPECT_EQ(bp.TotalExp, 200);
  bp.hasInitBattlePassSuccess = true;
  bp.AddExpByCompleteDailyTask(500);
  EXPECT_EQ(bp.TotalExp, 350);
  // The season ends on the first of the next month.
  bp.lastRefreshDate = Utc(2024, 12, 20);
  EXPECT_EQ(bp.TryGetCurrentMonthFinishDate(), Utc(2025, 1, 1, 0));
  bp.lastRefreshDate = Utc(2026, 3, 31, 23);
  EXPECT_EQ(bp.TryGetCurrentMonthFinishDate(), Utc(2026, 4, 1, 0));
  // A cloud copy with no free claims keeps the local ones.
  nlohmann::json cloud = {{"freeClaimed", "{}"}, {"payClaimed", R"({"2":true})"}, {"totalExp", 120}};
  bp.SetSaveDataFromFirestore(&cloud);
  EXPECT_TRUE(BattlePassSystem::freeClaimedData().at(0));
  EXPECT_TRUE(BattlePassSystem::payClaimedData().at(2));
  EXPECT_EQ(bp.TotalExp, 120);
}

// The pass panel on a stage table: a row per stage, claims by tap, the paid side locked until the
// pass is bought, and the next stage marked.
TEST_F(PassTest, ThePanelShowsAndClaimsTheStagesOfATable) {
  BattlePassDefinition::Init(Sorvex::Utils::CustomJSON::Deserialize(kStages, false));
  BattlePassSystem::Instance().TotalExp = 200;
  auto* bp = ShowByName<UIPanel_BattlePass>("UIPanel_BattlePass");
  ASSERT_NE(bp, nullptr);
  RunFrames(10);
  std::vector<BattlePassRankRewardItem*> rows;
  for (auto& c : bp->layoutGroup->transform()->children())
    if (auto* r = c->GetComponent<BattlePassRankRewardItem>()) rows.push_back(r);
  ASSERT_EQ(rows.size(), 3u);
  std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->curIndex < b->curIndex; });
  EXPECT_EQ(TextOf(bp->transform(), "t_NextRank"), "3");
  EXPECT_EQ(TextOf(bp->transform(), "t_ExpNum"), "150/150") << "the last stage's bar is full";
  EXPECT_TRUE(rows[0]->centerIndexBg->activeSelf());
  EXPECT_TRUE(rows[2]->firstLockItem->activeSelf());
  EXPECT_EQ(rows[2]->transform()->GetSiblingIndex(),
            static_cast<int32_t>(bp->layoutGroup->transform()->children().size()) - 1)
      << "the next stage is drawn above its neighbours";
  EXPECT_TRUE(rows[0]->icon_Lock->activeSelf());
  EXPECT_FALSE(rows[0]->btn_VipClaim->gameObject()->activeSelf()) << "the paid side is locked";
  int32_t coins = Currencies::Coins();
  TapOn(rows[0]->btn_FreeClaim->transform());
  RunFrames(90);
  EXPECT_EQ(Currencies::Coins(), coins + 10);
  EXPECT_TRUE(rows[0]->freeBgs[2]->activeSelf());
  EXPECT_FLOAT_EQ(rows[0]->freeItemCanvans->alpha(), 0.5f);
  EXPECT_TRUE(rows[0]->iconFree_Got->activeSelf());
  EXPECT_FALSE(rows[0]->btn_FreeClaim->gameObject()->activeSelf());
  EXPECT_EQ(SaveUtils::GetString("BP_FreeClaimed"), R"({"0":true})");
  // The speed bag (its opener has no caller in the game): it fills the season's points for nothing.
  bp->HintBuy();
  UIPanelBase* bag = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] {
        return (bag = OpenPanel<UIPanelBase>("UIPanel_BuyBattlePassSpeedBag")) &&
               bag->gameObject()->activeInHierarchy();
      },
      5));
  RunFrames(40);
  EXPECT_EQ(TextOf(bag->transform(), "t_BuyBtn"), "购买");
  TapOn(bag->transform(), "btn_Buy");
  EXPECT_EQ(BattlePassSystem::Instance().TotalExp, 350);
  EXPECT_EQ(SaveUtils::GetInt("BP_TotalExp"), 350);
  ASSERT_TRUE(RunUntil([] { return Gone("UIPanel_BuyBattlePassSpeedBag"); }, 3));
  bp->HintBuy();
  RunFrames(10);
  EXPECT_TRUE(Gone("UIPanel_BuyBattlePassSpeedBag")) << "offered once per panel";
}

// Buying the pass from its panel: the paid flag is saved in the frame of the grant and lifts the
// energy cap to 200, halves producer recharges and adds the storage's bonus cells, also after a restart.
TEST_F(PassTest, ABoughtPassChangesEnergyRechargeAndStorageAcrossARestart) {
  std::shared_ptr<MergeItemDefinition> producer;
  for (auto& [name, def] : MergeItemDefinition::TotalDefinitionsDict())
    if (def && def->_chargeLoopCDSecond > 1) {
      producer = def;
      break;
    }
  ASSERT_NE(producer, nullptr);
  auto effects = [&] {
    return std::tuple{Currencies::MaxAutoAddCount_Energy(), producer->ChargeLoopCDSecond(),
                      StoreManager::Instance().curMaxStoreGridCount() - StoreManager::Instance().curGridNumWithoutBP()};
  };
  const int32_t cd = producer->_chargeLoopCDSecond;
  EXPECT_EQ(effects(), std::tuple(100, cd, 0));
  auto* bp = ShowByName<UIPanel_BattlePass>("UIPanel_BattlePass");
  ASSERT_NE(bp, nullptr);
  TapOn(bp->transform(), "btn_Buy");
  UIPanelBase* buy = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] { return (buy = OpenPanel<UIPanelBase>("UIPanel_BuyBattlePass")) && buy->gameObject()->activeInHierarchy(); },
      5));
  RunFrames(30);
  EXPECT_EQ(TextOf(buy->transform(), "lbl_CD"), "0");
  TapOn(buy->transform(), "btn_Buy");
  ASSERT_TRUE(RunUntil([] { return SaveUtils::GetBool("BP_IsPay", false); }, 10));
  EXPECT_TRUE(BattlePassSystem::Instance().IsPay()) << "saved but not held";
  ASSERT_TRUE(RunUntil([] { return Gone("UIPanel_BuyBattlePass"); }, 5));
  auto paid = std::tuple(200, cd / 2, StoreManager::Instance().buyBattlePassBouns);
  EXPECT_EQ(effects(), paid);
  RestartAt(DateTime(2026, 3, 15, 12, 0, 0, DateTimeKind::Utc));
  producer = MergeItemDefinition::Find(producer->PrefabName);
  ASSERT_NE(producer, nullptr);
  EXPECT_EQ(effects(), paid);
  // Opened again, the purchase panel offers nothing more.
  buy = ShowByName<UIPanelBase>("UIPanel_BuyBattlePass");
  ASSERT_NE(buy, nullptr);
  EXPECT_FALSE(Shown(buy->transform(), "btn_Buy"));
}

// --- saving pot ----------------------------------------------------------------------------------

class SavingPotTest : public PassTest {
 protected:
  SavingPotManager& pot() { return SavingPotManager::Instance(); }
  // The player reaches level index 6 and comes back to the menu from the board.
  void ReachFirstWindow() {
    TaskGoalsManager::Instance()->curLevelIndex = 6;
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_Merge", UIShowLayer::Normal));
    UIPanelBase* board = nullptr;
    ASSERT_TRUE(RunUntil([&] { return UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Merge", board) && board; }, 5));
    RunFrames(30);
    UISystem::Instance()->HideUI(board);
    RunFrames(60);
  }
  void Remote(const std::string& text) {
    Torvel::RemoteConfig::RemoteConfigSystem::remoteConfigCacheDict()["SavingPotGift"] = text;
  }
};

// Spending fills the pots at their rates up to the cap, only while the offer is open; the first
// window comes with returning to the menu at level index 6 and lasts 3 days.
TEST_F(SavingPotTest, SpendingFillsThePotsInTheFirstWindow) {
  EXPECT_FALSE(pot().IsOpenSavingPot());
  Currencies::Spend(CurrencyID::Energy, 50, "test");
  EXPECT_EQ(pot().energyPotValue, 0) << "filled before the offer opened";
  ReachFirstWindow();
  ASSERT_TRUE(SaveUtils::HasKey("Pot_firstTime"));
  ASSERT_TRUE(pot().IsOpenSavingPot());
  // The play page shows the pot's entry and opens its panel.
  RunFrames(70);
  auto* menu = UISystem::Instance()->uiMainMenu()->transform();
  ASSERT_TRUE(Shown(menu, "Btn_SavingPot"));
  TapOn(menu, "Btn_SavingPot");
  ASSERT_TRUE(RunUntil([] { return !Gone("UIPanel_SavingPot"); }, 5));
  UISystem::Instance()->HideAllUI();
  RunFrames(40);
  struct Spend {
    CurrencyID id;
    int32_t amount;
    float energy, gems;
  } spends[] = {{CurrencyID::Energy, 100, 10, 0}, {CurrencyID::Gems, 50, 10, 10}, {CurrencyID::Coins, 500, 10, 10}};
  Currencies::Add(CurrencyID::Gems, 100, "test", false);
  Currencies::Add(CurrencyID::Coins, 1000, "test", false);
  Currencies::Add(CurrencyID::Energy, 200, "test", false);
  for (auto& s : spends) {
    ASSERT_TRUE(Currencies::Spend(s.id, s.amount, "test"));
    EXPECT_FLOAT_EQ(pot().energyPotValue, s.energy);
    EXPECT_FLOAT_EQ(pot().gemsPotValue, s.gems);
  }
  EXPECT_EQ(SaveUtils::GetFloat("Pot_gemsValue"), 10.0f);
  pot().energyPotValue = 299.5f;
  Currencies::Spend(CurrencyID::Energy, 100, "test");
  EXPECT_EQ(pot().energyPotValue, 300.0f);
  struct Round {
    float value;
    int32_t whole;
  } rounds[] = {{0.2f, 1}, {199.2f, 200}, {198.9f, 199}, {300, 300}, {-4, 0}};
  for (auto [v, whole] : rounds) {
    pot().energyPotValue = v;
    EXPECT_EQ(pot().GetPotValue(PotType::Energy), whole) << v;
  }
  // Three days later, after a restart, the window has closed.
  RestartAt(DateTime(2026, 3, 17, 13, 0, 0, DateTimeKind::Utc));
  EXPECT_FALSE(pot().IsOpenSavingPot());
  RunFrames(70);
  EXPECT_FALSE(Shown(UISystem::Instance()->uiMainMenu()->transform(), "Btn_SavingPot"));
}

// With a remote cycle the offer opens for 3 days of every 7; a new window empties the pots.
TEST_F(SavingPotTest, TheRemoteCycleOpensThreeDaysOfEveryWeek) {
  TaskGoalsManager::Instance()->curLevelIndex = 7;
  struct Day {
    int day;
    bool open;
  } days[] = {{0, true}, {2, true}, {3, false}, {5, false}, {7, true}, {9, true}, {10, false}};
  // Year back, on a Saturday; today (14 March 2026) is day 0 of a window.
  const std::string remote = R"({"startTime": "3/15/2025 12:00:00 AM +00:00",)"
                             R"( "endTime": "3/18/2025 12:00:00 AM +00:00", "loopDay": "7"})";
  for (auto [day, open] : days) {
    clock().SetUtcNow(DateTime(2026, 3, 14 + day, 12, 0, 0, DateTimeKind::Utc));
    Remote(remote);
    pot().energyPotValue = 5;
    pot().Init();
    TaskGoalsManager::Instance()->curLevelIndex = 7;
    EXPECT_EQ(pot().IsOpenSavingPot(), open) << "day " << day;
  }
}

// The pot's panel: the threshold marker, and a buy button that acts from the threshold at which it
// shows; buying one pot leaves the other on sale, buying both closes the offer.
TEST_F(SavingPotTest, ThePanelSellsEachPotFromItsThreshold) {
  ReachFirstWindow();
  pot().m_maxValue = 600;  // a remote capacity of 600, threshold 200
  pot().energyPotValue = 200;
  pot().gemsPotValue = 250;
  auto* panel = ShowByName<UIPanel_SavingPot>("UIPanel_SavingPot");
  ASSERT_NE(panel, nullptr);
  EXPECT_FLOAT_EQ(panel->go_E_canbuy->transform()->localPosition().x, -125);
  EXPECT_EQ(TextOf(panel->transform(), "t_E_MyCount"), "200");
  EXPECT_TRUE(Shown(panel->transform(), "btn_Both_Buy"));
  int32_t energy = Currencies::Energy();
  TapOn(panel->transform(), "btn_E_Buy");
  ASSERT_TRUE(RunUntil([] { return SaveUtils::GetBool("Pot_EnergyBuy", false); }, 10));
  CloseRewards();
  EXPECT_EQ(Currencies::Energy(), energy + 200);
  EXPECT_FALSE(Shown(panel->transform(), "btn_E_Buy"));
  EXPECT_TRUE(Shown(panel->transform(), "go_E_noBuy"));
  EXPECT_FALSE(Shown(panel->transform(), "btn_Both_Buy"));
  EXPECT_TRUE(pot().IsOpenSavingPot()) << "the gems pot is still for sale";
  Currencies::Spend(CurrencyID::Energy, 100, "test");
  EXPECT_FLOAT_EQ(pot().energyPotValue, 200) << "a bought pot fills no more";
  int32_t gems = Currencies::Gems();
  TapOn(panel->transform(), "btn_G_Buy");
  ASSERT_TRUE(RunUntil([] { return SaveUtils::GetBool("Pot_GemBuy", false); }, 10));
  RunFrames(60);
  EXPECT_EQ(Currencies::Gems(), gems + 250);
  EXPECT_FALSE(pot().IsOpenSavingPot());
}

// A purchase the store answers only at the next start (the app was gone in between) still records
// each offer: the pass is paid, the pot is bought, the month card runs.
TEST_F(SavingPotTest, APurchaseAnsweredAtTheNextStartStillRecordsTheOffer) {
  ReachFirstWindow();
  pot().energyPotValue = 250;
  pot().gemsPotValue = 220;
  pot().gemsBuy = true;  // bought earlier in this window
  pot().Save();
  native::StandIn::Current()->settings().billingOutcome = "no_answer";
  auto* panel = ShowByName<UIPanel_SavingPot>("UIPanel_SavingPot");
  ASSERT_NE(panel, nullptr);
  TapOn(panel->transform(), "btn_E_Buy");
  UISystem::Instance()->HideAllUI();
  RunFrames(40);
  auto* buy = ShowByName<UIPanelBase>("UIPanel_BuyBattlePass");
  ASSERT_NE(buy, nullptr);
  TapOn(buy->transform(), "btn_Buy");
  UISystem::Instance()->HideAllUI();
  RunFrames(40);
  auto* popup = Show<TopPopup>(std::make_shared<TopPopupData>(TopResourceType::Energy));
  ASSERT_NE(popup, nullptr);
  TapOn(popup->ui_MonthCard->transform(), "btn_buy");
  RunFrames(60);
  EXPECT_FALSE(SaveUtils::GetBool("Pot_EnergyBuy", false));
  EXPECT_FALSE(BattlePassSystem::Instance().IsPay());
  ASSERT_EQ(PaidIds().size(), 3u) << "the three purchases reached the store";
  RestartAt(DateTime(2026, 3, 14, 13, 0, 0, DateTimeKind::Utc));
  ASSERT_TRUE(RunUntil([] { return BattlePassSystem::Instance().IsPay(); }, 10));
  EXPECT_TRUE(SaveUtils::GetBool("BP_IsPay", false));
  EXPECT_EQ(Currencies::MaxAutoAddCount_Energy(), 200);
  EXPECT_TRUE(SaveUtils::GetBool("Pot_EnergyBuy", false));
  EXPECT_TRUE(SaveUtils::GetBool("Pot_GemBuy", false)) << "the earlier purchase was written over";
  TaskGoalsManager::Instance()->curLevelIndex = 6;
  EXPECT_FALSE(pot().IsOpenSavingPot()) << "both pots are bought";
  EXPECT_TRUE(MonthCardManager::Instance().IsBuyMonthCard());
}

// --- month card ----------------------------------------------------------------------------------

TEST(MonthCardRules, ActiveForThirtyDaysFromItsPurchase) {
  DateTimeOffset now = Utc(2026, 3, 14, 10);
  struct Case {
    DateTimeOffset bought;
    bool active;
  } cases[] = {{now.AddDays(-30), true},   {now.AddDays(-30).AddSeconds(-1), false},
               {now.AddSeconds(-1), true}, {now, true},
               {now.AddSeconds(1), false}, {DateTimeOffset::MinValue(), false}};
  for (auto& c : cases) EXPECT_EQ(MonthCardManager::IsActiveAt(c.bought, now), c.active) << c.bought.ToString();
}

// Bought from the energy popup: 260 gems and 100 energy at once, then the daily gift once per UTC
// day; an expired card is bought again under the second pay id.
TEST_F(PassTest, TheMonthCardSellsAndGivesItsDailyGift) {
  auto open = [this] {
    auto* p = Show<TopPopup>(std::make_shared<TopPopupData>(TopResourceType::Energy));
    EXPECT_NE(p, nullptr);
    return p;
  };
  auto close = [this](TopPopup* p) {
    if (!Gone("UIPanel_ShowRewards")) CloseRewards();
    if (!Gone("UIPanel_TopPopup")) UISystem::Instance()->HideUI(p);
    RunFrames(40);
  };
  TopPopup* popup = open();
  ASSERT_NE(popup->ui_MonthCard, nullptr);
  auto* card = popup->ui_MonthCard->transform();
  ASSERT_TRUE(Shown(card, "trans_buyPage"));
  EXPECT_FALSE(Shown(card, "trans_signInPage"));
  int32_t gems = Currencies::Gems();
  int32_t energy = Currencies::Energy();
  TapOn(card, "btn_buy");
  ASSERT_TRUE(RunUntil([] { return PlayerData::BuyMonthlyCardTime() != DateTimeOffset::MinValue(); }, 10));
  RunFrames(90);
  EXPECT_EQ(Currencies::Gems(), gems + 260);
  EXPECT_EQ(Currencies::Energy(), energy + 100);
  // The widget redrew in the purchase's frame, under the rewards popup that billing opened.
  EXPECT_TRUE(Find(card, "trans_signInPage")->gameObject()->activeSelf());
  EXPECT_FALSE(Find(card, "trans_buyPage")->gameObject()->activeSelf());
  EXPECT_TRUE(Find(card, "btn_receive")->gameObject()->activeSelf());
  // Claimed at 23:59 and again at 00:01 the next UTC day: twice; a second tap the same day: nothing.
  close(popup);
  clock().SetUtcNow(DateTime(2026, 3, 14, 23, 59, 0, DateTimeKind::Utc));
  for (int day = 0; day < 2; ++day) {
    popup = open();
    card = popup->ui_MonthCard->transform();
    gems = Currencies::Gems();
    TapOn(card, "btn_receive");
    RunFrames(90);
    EXPECT_EQ(Currencies::Gems(), gems + 10) << "day " << day;
    EXPECT_TRUE(Shown(card, "go_received"));
    EXPECT_FALSE(Shown(card, "btn_receive"));
    MonthCardManager::Instance().ReceiveToday();
    RunFrames(60);
    EXPECT_EQ(Currencies::Gems(), gems + 10) << "twice on one day";
    close(popup);
    clock().SetUtcNow(DateTime(2026, 3, 15, 0, 1, 0, DateTimeKind::Utc));
  }
  // While active it is not sold; once expired, it is sold again under pay id 19.
  MonthCardManager::Instance().BuyMonthCard(nullptr);
  RunFrames(60);
  RestartAt(DateTime(2026, 4, 14, 12, 0, 0, DateTimeKind::Utc));
  popup = open();
  card = popup->ui_MonthCard->transform();
  ASSERT_TRUE(Shown(card, "trans_buyPage"));
  TapOn(card, "btn_buy");
  ASSERT_TRUE(RunUntil([] { return PlayerData::BuyMonthlyCardTime() > Utc(2026, 4, 1); }, 10));
  RunFrames(30);
  EXPECT_EQ(PaidIds(), (std::vector<int32_t>{21, 19}));
}

// The ad-removal card of the energy popup: bought, it shows the time left; 29 days on it still does,
// 30 days on it sells again.
TEST_F(PassTest, TheEnergyPopupSellsTheAdRemovalForThirtyDays) {
  auto card = [this] {
    auto* p = Show<TopPopup>(std::make_shared<TopPopupData>(TopResourceType::Energy));
    EXPECT_NE(p, nullptr);
    return p ? Find(p->transform(), "ui_EnergyAD") : nullptr;
  };
  engine::Transform* ad = card();
  ASSERT_NE(ad, nullptr);
  ASSERT_TRUE(Shown(ad, "go_noBuy"));
  EXPECT_NE(TextOf(ad, "text_price"), "???") << "the store's price";
  TapOn(ad, "btn_buyAD");
  ASSERT_TRUE(RunUntil([] { return SaveUtils::HasKey("BuyADTime"); }, 10));
  RunFrames(30);
  EXPECT_TRUE(Find(ad, "go_Buy")->gameObject()->activeSelf());
  EXPECT_FALSE(Find(ad, "btn_buyAD")->gameObject()->activeSelf());
  struct Later {
    int days;
    bool bought;
  } later[] = {{29, true}, {30, false}};
  for (auto [days, bought] : later) {
    RestartAt(DateTime(2026, 3, 14, 12, 0, 0, DateTimeKind::Utc).AddDays(days));
    ad = card();
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(Shown(ad, "go_Buy"), bought) << days;
    EXPECT_EQ(Shown(ad, "btn_buyAD"), !bought) << days;
    if (bought) EXPECT_EQ(TextOf(ad, "text_active"), "23h 59m") << "a day less the purchase's own seconds";
  }
}

}  // namespace
}  // namespace kastel::test
