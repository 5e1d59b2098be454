// Every reward kind the booted game registers is granted with its flights, and what it credits is on
// disk one frame later, long before the first icon lands: a kill during a flight loses nothing. The
// flights' landings then change nothing more, so nothing is credited twice.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/model/MergeLevelManager.h"
#include "core/RewardBounds.h"
#include "events/CycleGiftChain.h"
#include "game/BoardPanelHooks.h"
#include "game/GameManager.h"
#include "game/RewardKinds.h"
#include "src/game/GameTestSupport.h"
#include "src/session/SessionSupport.h"

namespace kastel::test {
namespace {

class RewardKindsWalkTest : public BootedGameTest {};

struct KindCase {
  const char* kind;  // as registered (lower case)
  int32_t num;
  std::vector<std::string> keys;  // the store keys the grant changes; none for a kind that only shows
  std::function<void()> setUp;    // the board or state the kind credits on
};

TEST_F(RewardKindsWalkTest, EveryKindIsOnDiskBeforeItsFlightLands) {
  ASSERT_TRUE(BootGame());
  RunFrames(60);
  auto onBoard = [](MergeLevelType board) {
    return [board] { MergeLevelManager::Instance().CurrentLevelType = board; };
  };
  // The points branch credits only with its board panel in view; the panel's own path is the
  // branch session's, so here its answer is given.
  auto onPointBranch = [] {
    MergeLevelManager::Instance().CurrentLevelType = MergeLevelType::branch_SpurLine6;
    BoardPanelHooks::Get().isMergePanelActive = [] { return true; };
  };
  const std::vector<KindCase> cases = {
      {"coins", 40, {"Currency_Coins"}, {}},
      {"energy", 7, {"Currency_Energy"}, {}},
      {"exp", 9, {"PlayerData_Exp"}, {}},
      {"gems", 6, {"Currency_Gems"}, {}},
      {"needle", 3, {"Currency_Needle"}, {}},
      {"love", 5, {"DungeonScore"}, onBoard(MergeLevelType::dungeon1)},
      {"subexp", 4, {"Branch_Point"}, onPointBranch},
      {"points", 4, {}, {}},
      {"mail_skipad", 1, {"BuyADTime"}, {}},
      {"mail_weeklycard", 1, {"BuyMonthlyCardTime", "ReceiveRewardTime"}, {}},
      {"mail_battlepass", 1, {"BP_IsPay"}, {}},
      // A card reward names the chain position it takes: card 0 is taken first, then card 1 by mail.
      {"mail_cyclegift",
       1,
       {"CycleGift2_Index"},
       [] { Torvel::Activity::Activity_CycleGift2::Instance()->ClaimReward(0); }},
      {"mail_cyclegift3",
       1,
       {"CycleGift3_Index"},
       [] { Torvel::Activity::Activity_CycleGift3::Instance()->ClaimReward(0); }},
  };
  std::set<std::string> covered, registered, bounded;
  for (const auto& c : cases) covered.insert(c.kind);
  for (const auto& [kind, owner] : RewardKinds::Registered()) {
    registered.insert(kind);
    EXPECT_TRUE(covered.count(kind)) << "reward kind \"" << kind << "\" of " << owner << " has no row in this walk";
  }
  // The operator's command and the mail reader know the kinds by the bounds' table.
  for (const auto& [kind, bound] : RewardBounds::Kinds()) bounded.insert(kind);
  EXPECT_EQ(bounded, registered) << "every registered kind has a bound, and every bound a kind";

  const std::string db = profileDir() + "/native.db";
  const auto panelActive = BoardPanelHooks::Get().isMergePanelActive;
  GameManager* gm = GameManager::Instance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    MergeLevelManager::Instance().CurrentLevelType = MergeLevelType::mainLine;
    if (c.setUp) c.setUp();
    RunFrames(1);
    const auto before = ReadStore(db);
    const int flights = gm->flightsStarted;
    gm->GiveRewardItem(std::vector<MergeRewardItem>{{c.kind, c.num}}, "walk", engine::Vector3{0, 0, 0},
                       static_cast<int32_t>(MergeLevelManager::Instance().CurrentLevelType));
    RunFrames(1);  // a frame's commit; the first icon lands half a second after the grant at the earliest
    const auto granted = ReadStore(db);
    for (const auto& key : c.keys)
      EXPECT_NE(before.count(key) ? before.at(key) : "", granted.count(key) ? granted.at(key) : "")
          << key << " is not on disk before the flight lands";
    Advance(4, 1.0 / 30.0);
    const auto landed = ReadStore(db);
    for (const auto& key : c.keys)
      EXPECT_EQ(granted.count(key) ? granted.at(key) : "", landed.count(key) ? landed.at(key) : "")
          << key << " changed again when the flight landed";
    if (c.keys.empty()) EXPECT_GT(gm->flightsStarted, flights) << "a kind that credits nothing still shows its flight";
    BoardPanelHooks::Get().isMergePanelActive = panelActive;
  }
}

}  // namespace
}  // namespace kastel::test
