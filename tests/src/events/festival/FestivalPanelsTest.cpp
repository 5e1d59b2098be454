// The festival redeem panel and the combination gift, as a player meets them: the whole game booted
// at a fixed date, the play page's buttons and the panels' buttons tapped through the engine's input.
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/GameTerms.h"
#include "engine/ui/ScrollRect.h"
#include "events/festival/CombinatieGiftManager.h"
#include "events/festival/FestivalSystem.h"
#include "events/festival/UIPanel_CombinatieGift.h"
#include "events/festival/UIPanel_FestivalRedeem.h"
#include "game/Currencies.h"
#include "game/SkinHooks.h"
#include "game/TimeManager.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/SaveUtils.h"
#include "sdk/SnapMessageSystem.h"
#include "src/shell/ShellTestSupport.h"

namespace kastel::test {
namespace {

using nlohmann::json;
using T = MergeLevelType;

class FestivalPanelsTest : public ShellTest {
 protected:
  // A returning player at level 9 with gems to spend, started on the given day: a first start makes
  // the profile, the stored progress is set as such a player has it, then the game starts again.
  bool Player(engine::DateTime when, const std::string& festivalData = "") {
    if (!Load()) return false;
    SaveUtils::SetString("GoalsTask", R"({"curLevelIndex":9,"finalTaskId":"9_final","YellowStarNum":0,)"
                                      R"("IsCompleteAllChapter":false,"leftTaskIdList":["9_1","9_2","9_3"]})");
    SaveUtils::SetInt("SaveKey_curLV", 9);
    SaveUtils::SetInt(Currencies::kGemsKey, 500);
    if (!festivalData.empty()) SaveUtils::SetString(FestivalSystem::kSaveKey, festivalData);
    RunFrames(2);
    Restart();
    clock().SetUtcNow(when);
    if (!Load()) return false;
    // Whatever greets a returning player (the board it left, a season's end) is closed first.
    RunFrames(90);
    UISystem::Instance()->HideAllUI();
    RunFrames(90);
    return TaskGoalsManager::Instance()->curLevelIndex == 9;
  }
  // A start up to the end of loading, whatever pops up after it.
  bool Load() {
    GameBoot::Start();
    return RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0);
  }
  engine::Transform* Ui() { return UISystem::Instance()->uiMainMenu()->transform(); }
  static json Stored() { return json::parse(SaveUtils::GetString(FestivalSystem::kSaveKey, "{}"), nullptr, false); }
  UIPanel_FestivalRedeem* OpenChristmas() {
    TapOn(Ui(), "btn_Christmas");
    UIPanel_FestivalRedeem* p = nullptr;
    RunUntil(
        [&] {
          return (p = OpenPanel<UIPanel_FestivalRedeem>("UIPanel_FestivalRedeem")) &&
                 p->gameObject()->activeInHierarchy();
        },
        5);
    RunFrames(30);
    return p;
  }
  // The list scrolled to its last row, as a player drags it.
  void ScrollToEnd(UIPanel_FestivalRedeem* p) {
    auto* scroll = Find(p->transform(), "rewardScroll")->gameObject()->GetComponent<engine::ScrollRect>();
    scroll->set_verticalNormalizedPosition(0);
    RunFrames(10);
  }
  static FestivalRewardItem* Row(UIPanel_FestivalRedeem* p, int32_t goal) {
    for (auto& r : p->rewardDataList)
      if (r && r->curIndex == goal) return r.get();
    return nullptr;
  }
};

const engine::DateTime kChristmasDay{2023, 12, 25, 12, 0, 0, engine::DateTimeKind::Utc};

TEST_F(FestivalPanelsTest, APlayerClaimsOnBothTracksBuysTheLuxuryTrackAndEarnsTheSkin) {
  ASSERT_TRUE(Player(kChristmasDay, R"({"christmas":{"score":300,"gemBuy":false,"taskIds":["2006"],"claimIndexs":[],)"
                                    R"("gemClaimIndexs":[]}})"));
  ASSERT_FALSE(SkinHooks::Get().hasFestivalSkin(static_cast<int32_t>(T::christmas)));
  UIPanel_FestivalRedeem* p = OpenChristmas();
  ASSERT_TRUE(p);
  ASSERT_EQ(p->rewardDataList.size(), 15u);
  EXPECT_EQ(TextOf(p->transform(), "t_Score"), "300");
  EXPECT_EQ(TextOf(p->transform(), "t_Price"), "120");  // the remote price
  EXPECT_EQ(TextOf(p->transform(), "t_LastGoal"), "300");
  EXPECT_NE(TextOf(p->transform(), "t_Time"), "");

  // Free 20: 50 coins, credited and saved by the tap itself.
  int32_t coins = Currencies::Coins();
  TapOn(Row(p, 20)->transform()->Find("Free/btn_Claim"));
  EXPECT_EQ(Currencies::Coins(), coins + 50);
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kCoinsKey, 0), coins + 50);
  EXPECT_EQ(Stored()["christmas"]["claimIndexs"], json::array({20}));
  EXPECT_FALSE(Row(p, 20)->IsBreathing(false));

  // Luxury before the track is bought: a tip, nothing recorded or paid.
  int32_t gems = Currencies::Gems();
  TapOn(Row(p, 20)->transform()->Find("Vip/btn_Claim"));
  EXPECT_EQ(Stored()["christmas"]["gemClaimIndexs"], json::array());
  EXPECT_EQ(Currencies::Gems(), gems);

  TapOn(p->transform(), "btn_Buy");
  EXPECT_EQ(Currencies::Gems(), gems - 120);
  EXPECT_TRUE(Stored()["christmas"]["gemBuy"].get<bool>());
  EXPECT_FALSE(Shown(p->transform(), "btn_Buy"));
  EXPECT_TRUE(Shown(p->transform(), "boughtMark"));

  // Luxury 20: 5 gems.
  TapOn(Row(p, 20)->transform()->Find("Vip/btn_Claim"));
  EXPECT_EQ(Currencies::Gems(), gems - 120 + 5);
  EXPECT_EQ(Stored()["christmas"]["gemClaimIndexs"], json::array({20}));

  // Free 300 is the festival wallpaper: the skin store gets it, no item is granted.
  ScrollToEnd(p);
  coins = Currencies::Coins();
  TapOn(Row(p, 300)->transform()->Find("Free/btn_Claim"));
  EXPECT_TRUE(SkinHooks::Get().hasFestivalSkin(static_cast<int32_t>(T::christmas)));
  EXPECT_EQ(Currencies::Coins(), coins);
  EXPECT_EQ(Stored()["christmas"]["claimIndexs"], json::array({20, 300}));
  EXPECT_TRUE(RealErrors().empty()) << RealErrors().front();
}

TEST_F(FestivalPanelsTest, RowsShowTheirStateAndBreatheOncePerClaimableButton) {
  ASSERT_TRUE(Player(kChristmasDay, R"({"christmas":{"score":45,"gemBuy":false,"taskIds":["2003"],)"
                                    R"("claimIndexs":[20],"gemClaimIndexs":[]}})"));
  UIPanel_FestivalRedeem* p = OpenChristmas();
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->playedFirstEffect);
  struct Case {
    int32_t goal;
    bool freeClaimButton, freeGot, vipClaimButton, firstLocked;
  } cases[] = {{20, false, true, true, false},
               {40, true, false, true, false},
               {60, false, false, false, true},
               {80, false, false, false, false}};
  for (const Case& c : cases) {
    FestivalRewardItem* r = Row(p, c.goal);
    ASSERT_TRUE(r) << c.goal;
    for (int i = 0; i < 3; ++i) r->RefreshItemState();  // refreshes never stack breathing
    EXPECT_EQ(Shown(r->transform(), "Free"), true);
    EXPECT_EQ(r->transform()->Find("Free/btn_Claim")->gameObject()->activeSelf(), c.freeClaimButton) << c.goal;
    EXPECT_EQ(r->transform()->Find("Free/got")->gameObject()->activeSelf(), c.freeGot) << c.goal;
    EXPECT_EQ(r->transform()->Find("Vip/btn_Claim")->gameObject()->activeSelf(), c.vipClaimButton) << c.goal;
    EXPECT_EQ(r->IsBreathing(false), c.freeClaimButton) << c.goal;
    EXPECT_EQ(r->transform()->Find("Centre/firstLockedMark")->gameObject()->activeSelf(), c.firstLocked) << c.goal;
  }
  // Score 45, next goal 60: the bar is a quarter full.
  EXPECT_EQ(TextOf(p->transform(), "t_NextGoal"), "60");
  // The wallpaper's information is its preview.
  ScrollToEnd(p);
  TapOn(Row(p, 300)->transform()->Find("Free/btn_Info"));
  UIPanelBase* preview = nullptr;
  EXPECT_TRUE(RunUntil([&] { return UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_PreviewSkin", preview); }, 3));
  if (preview) UISystem::Instance()->HideUI(preview);
  RunFrames(60);
  // The entrance plays once a server day.
  UISystem::Instance()->HideUI(p);
  RunFrames(60);
  p = OpenChristmas();
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->playedFirstEffect);
}

TEST_F(FestivalPanelsTest, ThePlayPageShowsOnlyOpenFestivalsAndEnterOpensTheBoard) {
  ASSERT_TRUE(Player(kChristmasDay));
  EXPECT_TRUE(Shown(Ui(), "btn_Christmas"));
  EXPECT_FALSE(Shown(Ui(), "Btn_Halloween"));
  UIPanel_FestivalRedeem* p = OpenChristmas();
  ASSERT_TRUE(p);
  TapOn(p->transform(), "btn_Enter");
  EXPECT_TRUE(RunUntil([] { return MergeLevelManager::Instance().CurrentLevelType == T::christmas; }, 5));
}

// Inside each window its button shows and opens its ladder: the side boards' panel for three of
// them, the festival panels for the new year; the new-year board never loads, so its enter stays put.
TEST_F(FestivalPanelsTest, EachFestivalButtonOpensItsLadderInItsWindow) {
  struct Case {
    engine::DateTime day;
    const char* button;
    const char* panel;
  } cases[] = {{{2023, 10, 25, 12, 0, 0, engine::DateTimeKind::Utc}, "Btn_Halloween", "UIPanel_BranchRedeem"},
               {{2023, 11, 21, 12, 0, 0, engine::DateTimeKind::Utc}, "btn_Thanksgiving", "UIPanel_BranchRedeem"},
               {{2024, 2, 1, 12, 0, 0, engine::DateTimeKind::Utc}, "btn_NewYear", "UIPanel_FestivalRedeem_NewYear"},
               {{2024, 2, 20, 12, 0, 0, engine::DateTimeKind::Utc}, "btn_Lover", "UIPanel_BranchRedeem"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    if (&c != &cases[0]) Restart();
    ASSERT_TRUE(Player(c.day));
    EXPECT_FALSE(Shown(Ui(), "btn_Christmas"));
    UIPanelBase* p = nullptr;
    // A returning player may be greeted by a rewards popup first: closed, then the button again.
    for (int attempt = 0; attempt < 3 && !p; ++attempt) {
      TapOn(Ui(), c.button);
      if (!RunUntil(
              [&] {
                return UISystem::Instance()->TryGetUIOnlyOpen(c.panel, p) && p->gameObject()->activeInHierarchy();
              },
              3)) {
        p = nullptr;
        UISystem::Instance()->HideAllUI();
        RunFrames(90);
      }
    }
    ASSERT_TRUE(p);
    RunFrames(30);
    if (auto* f = dynamic_cast<UIPanel_FestivalRedeem*>(p)) {
      EXPECT_EQ(f->curLevelType, T::newYear);
      EXPECT_EQ(f->rewardDataList.size(), 15u);
      EXPECT_EQ(TextOf(p->transform(), "t_Title"), GameTerms::Get("Obj/Festival/Festival5Title"));
      TapOn(p->transform(), "btn_Enter");
      RunFrames(60);
      EXPECT_NE(MergeLevelManager::Instance().CurrentLevelType, T::newYear);
    }
  }
}

// The first shown widget of that name under root (a list holds one per cell).
engine::Transform* FirstShown(engine::Transform* root, const std::string& name) {
  if (!root) return nullptr;
  for (auto& c : root->children()) {
    if (c->name() == name && c->activeInHierarchy()) return c->transform();
    if (auto* f = FirstShown(c->transform(), name)) return f;
  }
  return nullptr;
}

// In the festivals whose button opens the side boards' ladder, a claimed milestone pays the one
// reward its cell shows, the free one: their luxury rewards are not handed out by a free claim.
TEST_F(FestivalPanelsTest, ALadderFestivalsClaimPaysOnlyWhatItsCellShows) {
  struct Case {
    engine::DateTime day;
    const char* festival;
    const char* button;
  } cases[] = {{{2023, 10, 25, 12, 0, 0, engine::DateTimeKind::Utc}, "halloween", "Btn_Halloween"},
               {{2023, 11, 21, 12, 0, 0, engine::DateTimeKind::Utc}, "thanksgiving", "btn_Thanksgiving"},
               {{2024, 2, 20, 12, 0, 0, engine::DateTimeKind::Utc}, "lover", "btn_Lover"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.festival);
    if (&c != &cases[0]) Restart();
    ASSERT_TRUE(Player(c.day, json({{c.festival, {{"score", 20}}}}).dump()));
    UIPanelBase* p = nullptr;
    for (int attempt = 0; attempt < 3 && !p; ++attempt) {
      TapOn(Ui(), c.button);
      if (!RunUntil(
              [&] {
                return UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_BranchRedeem", p) &&
                       p->gameObject()->activeInHierarchy();
              },
              3)) {
        p = nullptr;
        UISystem::Instance()->HideAllUI();
        RunFrames(90);
      }
    }
    ASSERT_TRUE(p);
    RunFrames(30);
    engine::Transform* claim = FirstShown(p->transform(), "btn_Claim");
    ASSERT_TRUE(claim) << "the 20-point milestone is claimable";
    engine::Transform* cell = claim->parent();
    while (cell && cell->name().rfind("Cell_", 0) != 0) cell = cell->parent();
    ASSERT_TRUE(cell);
    int shown = 0;
    std::function<void(engine::Transform*)> count = [&](engine::Transform* t) {
      for (auto& k : t->children()) {
        if (k->activeInHierarchy() && k->name().rfind("BranchRedeemRewardItem", 0) == 0) ++shown;
        count(k->transform());
      }
    };
    count(cell);
    EXPECT_EQ(1, shown) << "the cell shows the free reward alone";
    const int32_t coins = Currencies::Coins(), gems = Currencies::Gems();
    TapOn(claim);
    RunFrames(120);
    EXPECT_EQ(Currencies::Coins(), coins + 50);
    EXPECT_EQ(Currencies::Gems(), gems) << "the luxury reward was given away";
    EXPECT_EQ(Stored()[c.festival]["claimIndexs"], json::array({20}));
  }
}

// A player on the Halloween board in its last minute: at the window's end the board closes, and
// the score earned on it stays what it was.
TEST_F(FestivalPanelsTest, AFestivalBoardClosesWhenItsWindowEnds) {
  ASSERT_TRUE(Player(engine::DateTime(2023, 11, 6, 23, 58, 30, engine::DateTimeKind::Utc),
                     json({{"halloween", {{"score", 40}}}}).dump()));
  UIPanelBase* ladder = nullptr;
  TapOn(Ui(), "Btn_Halloween");
  ASSERT_TRUE(RunUntil(
      [&] {
        return UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_BranchRedeem", ladder) &&
               ladder->gameObject()->activeInHierarchy();
      },
      3));
  RunFrames(30);
  TapOn(ladder->transform(), "btn_Enter");
  UIPanelBase* board = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] {
        return UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Merge", board) &&
               board->gameObject()->activeInHierarchy();
      },
      5));
  EXPECT_EQ(MergeLevelManager::Instance().CurrentLevelType, T::halloween);
  EXPECT_TRUE(RunUntil([&] { return !board->gameObject()->activeInHierarchy(); }, 120, 0.05))
      << "the board stays open after the window";
  EXPECT_GT(TimeManager::UtcNow().dateTime(), engine::DateTime(2023, 11, 7, 0, 0, 0, engine::DateTimeKind::Utc));
  EXPECT_EQ(Stored()["halloween"]["score"], 40);
}

// Bought once in a window: the offer closes; a later day's start opens it again.
TEST_F(FestivalPanelsTest, ThePlayerBuysTheCombinationBundleOncePerWindow) {
  ASSERT_TRUE(Player(engine::DateTime(2024, 3, 14, 12, 0, 0, engine::DateTimeKind::Utc)));
  ASSERT_TRUE(RunUntil([&] { return Shown(Ui(), "Btn_CombinatieGift"); }, 10));
  TapOn(Ui(), "Btn_CombinatieGift");
  UIPanel_CombinatieGift* p = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] {
        return (p = OpenPanel<UIPanel_CombinatieGift>("UIPanel_CombinatieGift")) &&
               p->gameObject()->activeInHierarchy();
      },
      5));
  RunFrames(30);
  EXPECT_EQ(p->ItemList[0].size(), 2u);
  EXPECT_EQ(p->ItemList[2].size(), 3u);
  EXPECT_NE(TextOf(p->transform(), "t_PriceAll"), "");
  int32_t gems = Currencies::Gems(), coins = Currencies::Coins();
  TapOn(p->transform(), "btn_BuyAll");
  ASSERT_TRUE(RunUntil([&] { return Currencies::Gems() == gems + 260; }, 10));
  EXPECT_EQ(Currencies::Coins(), coins + 500);
  auto& m = CombinatieGiftManager::Instance();
  EXPECT_EQ(SaveUtils::GetString(CombinatieGiftManager::SaveKey_LastBuy, ""), m.m_startTime.ToString());
  EXPECT_FALSE(m.IsOpen());
  EXPECT_TRUE(RunUntil([&] { return !Shown(Ui(), "Btn_CombinatieGift"); }, 3));

  Restart();
  clock().SetUtcNow(engine::DateTime(2024, 3, 14, 18, 0, 0, engine::DateTimeKind::Utc));
  ASSERT_TRUE(Load());
  RunFrames(120);
  EXPECT_FALSE(CombinatieGiftManager::Instance().IsOpen());
  Restart();
  clock().SetUtcNow(engine::DateTime(2024, 3, 15, 9, 0, 0, engine::DateTimeKind::Utc));
  ASSERT_TRUE(Load());
  EXPECT_TRUE(RunUntil([&] { return Shown(Ui(), "Btn_CombinatieGift"); }, 10));
}

TEST_F(FestivalPanelsTest, ABadCombinationValueClosesTheOfferAndTheStartUpChainGoesOn) {
  std::ofstream(profileDir() + "/remote_config.json") << R"({"CombiatieGift": "{\"isOpen\": true, "})";
  ASSERT_TRUE(Player(engine::DateTime(2024, 3, 14, 12, 0, 0, engine::DateTimeKind::Utc)));
  auto& snap = Torvel::Firebase::SnapMessageSystem::Instance();
  ASSERT_TRUE(RunUntil(
      [&] { return snap.SnapMessageListenerDict && snap.SnapMessageListenerDict->count("force_download"); }, 10));
  EXPECT_TRUE(Logged("CombiatieGift is not valid JSON"));
  EXPECT_FALSE(CombinatieGiftManager::Instance().isInit);
  EXPECT_FALSE(Shown(Ui(), "Btn_CombinatieGift"));
}

}  // namespace
}  // namespace kastel::test
