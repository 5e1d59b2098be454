/*
 * Tests three parts of the board model that work beside the grid: the item storage, the reward box
 * and the dispatcher of board actions. The storage and box tests change the single instance, then
 * restart or load again to see what reached the save, and feed in cloud copies to see which values
 * win. The dispatcher tests subscribe handlers, send good and bad payloads and compare the exact
 * order of what arrives. Saved state is shared through SaveUtils keys, so within a test each load
 * sees whatever the previous step wrote.
 */
#include "BoardTestSupport.h"
#include "board/model/MergeActionSystem.h"
#include "board/model/RewardBoxManager.h"
#include "core/AudioHooks.h"
#include "core/PlatformHooks.h"
#include "game/ProgressHooks.h"
#include "sdk/SaveUtils.h"
#include "ui/UI_Manager.h"

namespace kastel::test {
namespace {

using T = MergeLevelType;

class StorageTest : public BoardTest {
 protected:
  StoreManager& store() { return StoreManager::Instance(); }
};

// Follows the cell count through purchases: 5 free cells, 6 after one coin purchase, 11 after one
// gem purchase, which adds five at once.
TEST_F(StorageTest, CapacityPricesAndSaves) {
  StorageDefinition::Init();
  EXPECT_EQ(store().curMaxStoreGridCount(), 5);
  // The battle pass adds two cells only while it is held: 5 becomes 7 and drops back to 5, so the
  // bonus is not part of the bought count.
  battlePass = true;
  EXPECT_EQ(store().curMaxStoreGridCount(), 7);
  battlePass = false;
  // Prices are keyed by the number of the cell to be bought; with 5 cells open, the next is cell 6
  // at 50 coins.
  EXPECT_EQ(StorageDefinition::TotalDefinitionsDict().at(store().maxFreeStoreGridCount + 1), 50);
  std::vector<int32_t> reported;
  ProgressHooks::Get().updateAchievement = [&](const std::string& kind, int32_t v) {
    EXPECT_EQ(kind, "warehouse");
    reported.push_back(v);
  };
  store().UnlockStoreGridByCoin();
  EXPECT_EQ(store().curMaxStoreGridCount(), 6);
  store().UnlockStoreGridByGem();
  EXPECT_EQ(store().curMaxStoreGridCount(), 11);
  // The achievement receives the new total after each purchase, not the number of cells added.
  EXPECT_EQ(reported, (std::vector<int32_t>{6, 11}));
  EXPECT_EQ(StorageDefinition::TotalDefinitionsDict().at(40), 47000);
  EXPECT_FALSE(StorageDefinition::TotalDefinitionsDict().count(41));
  EXPECT_EQ(StorageDefinition::MaxGridNum(), 40);

  Restart();
  ASSERT_TRUE(StartSdk());
  InstallServices();
  store().LoadData();
  // Coin and gem purchases are kept apart: 6 cells plus one gem step of five gives the 11 seen
  // before the restart.
  EXPECT_EQ(store().maxFreeStoreGridCount, 6);
  EXPECT_EQ(store().buyGridByGemIndex, 1);

  // A stored count below the free minimum is raised to 5 on load. A separate manager is used, so
  // the purchases held by the shared instance cannot affect the result.
  SaveUtils::SetString("StoreUnlock", "0");
  StoreManager fresh;
  fresh.LoadData();
  EXPECT_EQ(fresh.maxFreeStoreGridCount, 5);
  ErrorLog log;
  // Text that is not a number is reported once in the log and does not throw out of LoadData.
  SaveUtils::SetString("StoreUnlock", "many");
  fresh.LoadData();
  EXPECT_EQ(log.Count("[LoadSaveData error]"), 1);
}

TEST_F(StorageTest, CloudCopy) {
  store().buyGridByGemIndex = 2;
  // The cloud count is taken over, but an index of 0 does not undo the two gem purchases already
  // held here.
  store().SetSaveDataFromFirestore(Json(R"({"count":12,"index":0})"));
  EXPECT_EQ(store().maxFreeStoreGridCount, 12);
  EXPECT_EQ(store().buyGridByGemIndex, 2);
  // A copy without an index is accepted and leaves the local index at 2.
  store().SetSaveDataFromFirestore(Json(R"({"count":2})"));
  EXPECT_EQ(store().maxFreeStoreGridCount, 5);  // never below the free cells
  // The corrected count is what gets saved, not the 2 that came from the cloud.
  EXPECT_EQ(SaveUtils::GetString("StoreUnlock"), "5");
  auto out = store().GetSaveDataToFirestore();
  EXPECT_EQ((*out)["count"]->i(), 5);
  EXPECT_EQ((*out)["index"]->i(), 2);
}

TEST_F(StorageTest, TopStorageEligibilityAndHint) {
  StoreManager::TopStoreInfoData().Set("A", 8);
  StoreManager::TopStoreInfoData().Set("B", 3);
  // The opening level is the lowest in the table, here the smaller of 8 and 3. It is kept after
  // the first call, which is why adding C at level 1 changes nothing.
  EXPECT_EQ(store().TopOpenLV(), 3);
  StoreManager::TopStoreInfoData().Set("C", 1);
  EXPECT_EQ(store().TopOpenLV(), 3);  // computed once
  StoreManager::TopStoreInfoData().Remove("C");
  // Level 3 lies between the last seen level 2 and the current 5, so B has opened since the hint
  // was last cleared. RefreshTips clears it until level 8 opens A.
  store().lastOpenLv = 2;
  orderLevel = 5;
  EXPECT_TRUE(store().IsTipsTopStore());
  std::string raised;
  auto* listener = engine::GameObject::Create("red-tip-listener");
  UI_Manager::RegisterRefreshEvent(
      listener, [&](const std::string&) { raised = "RefreshTopStoreRedTip"; }, "RefreshTopStoreRedTip");
  store().RefreshTips();
  EXPECT_EQ(raised, "RefreshTopStoreRedTip");
  EXPECT_FALSE(store().IsTipsTopStore());
  orderLevel = 8;
  EXPECT_TRUE(store().IsTipsTopStore());

  LoadCatalogue(R"({"1":{"PrefabName":"B"}})");
  auto* board = PlayBoard();
  // An item may move in only if it is listed in the table and not already stored: B passes once,
  // then fails as a duplicate, and the unlisted Z fails outright.
  EXPECT_TRUE(store().CanMoveInTopStore("B"));
  board->AddToTopStorePackList(Item("B"));
  EXPECT_FALSE(store().CanMoveInTopStore("B"));
  EXPECT_TRUE(store().IsItemInTopStore("B"));
  EXPECT_FALSE(store().CanMoveInTopStore("Z"));
}

// ---- reward box ------------------------------------------------------------------------------

class RewardBoxTest : public BoardTest {
 protected:
  RewardBoxManager& box() { return RewardBoxManager::Instance(); }
};

TEST_F(RewardBoxTest, QueuesSavesAndCloudCopy) {
  box().AddRewardItem(T::mainLine, {"GardenTool_1", 3}, false);
  // A reward with a count of 0 adds nothing, so the queue holds just the three tools.
  box().AddRewardItem(T::mainLine, {"X", 0}, false);
  std::string name;
  for (int i = 0; i < 3; ++i) {
    // Each spawn is followed by the call that takes the piece out and saves; three such pairs use
    // up the queue, and the fourth spawn fails.
    ASSERT_TRUE(box().TrySpawnItem(T::mainLine, name));
    EXPECT_EQ(name, "GardenTool_1");
    box().TryDestroyItemAndSaveData(T::mainLine, name);
  }
  EXPECT_FALSE(box().TrySpawnItem(T::mainLine, name));
  // A failed spawn also empties the output name, so the last successful name does not linger in
  // it.
  EXPECT_EQ(name, "");
  EXPECT_FALSE(box().TrySpawnItem(T::dungeon1, name));
  // An emptied queue keeps its entry as an empty list, while merely asking for dungeon1 creates no
  // entry.
  EXPECT_EQ(SaveUtils::GetString(RewardBoxManager::kSaveKey), R"({"mainLine":[]})");

  box().AddRewardItem(T::dungeon2, {"Candy_1", 2}, false);
  auto copy = box().GetSaveDataToFirestore();
  copy[T::dungeon2].clear();
  ASSERT_TRUE(box().TrySpawnItem(T::dungeon2, name));  // the box keeps its own queues

  Restart();
  ASSERT_TRUE(StartSdk());
  box().LoadData();
  EXPECT_EQ(box().rewardItemDic[T::dungeon2].size(), 2u);

  RewardBoxManager::RewardDic cloud{{T::daily3, {"Fruit_1"}}};
  // The cloud copy replaces the local queues instead of merging with them: dungeon2 and mainLine
  // disappear, and the result is saved at once.
  box().SetSaveDataFromFirestore(&cloud);
  EXPECT_EQ(SaveUtils::GetString(RewardBoxManager::kSaveKey), R"({"daily3":["Fruit_1"]})");
  box().rewardItemDic.clear();
  // With no queues at all, saving removes the key instead of writing an empty object.
  box().SaveData();
  EXPECT_FALSE(SaveUtils::HasKey(RewardBoxManager::kSaveKey));
}

TEST_F(RewardBoxTest, BadSaveAndTutorialFill) {
  SaveUtils::SetString(RewardBoxManager::kSaveKey, "{broken");
  ErrorLog log;
  box().LoadData();
  EXPECT_TRUE(box().rewardItemDic.empty());
  EXPECT_EQ(log.Count("[RewardBoxManager]LoadData error!"), 1);
  box().TryAddTutorialItem();
  // The second call must add nothing; otherwise the list below would hold ten pieces instead of
  // five.
  box().TryAddTutorialItem();
  EXPECT_EQ(box().rewardItemDic[T::mainLine],
            (std::vector<std::string>{"AuxiliaryTool_1", "AuxiliaryTool_1", "GardenTool_2", "GardenTool_1",
                                      "AuxiliaryTool_1"}));
}

// ---- action events ---------------------------------------------------------------------------

class ActionEventTest : public BoardTest {};

TEST_F(ActionEventTest, DispatchPayloadsAndOrder) {
  std::vector<std::string> seen;
  std::vector<bool> pulses;
  core::AudioHooks::Get().haptic = [&](bool success) { pulses.push_back(success); };
  auto s1 = MergeActionSystem::GameActionEvent_Merge().Add([&](const std::string& n) { seen.push_back("merge " + n); });
  auto s2 = MergeActionSystem::GameActionEvent_MapDataChange().Add([&] { seen.push_back("map"); });
  auto s3 = MergeActionSystem::GameActionEvent_RefreshTaskNum().Add([&] { seen.push_back("refresh"); });
  auto s4 = MergeActionSystem::GameActionEvent_SpendEnergy().Add(
      [&](int32_t v) { seen.push_back("spend " + std::to_string(v)); });
  using A = MergeActionType;
  // Merge without a payload or with an empty name reaches no subscriber, and neither does
  // SpendEnergy with its number given as text: the std::any has to hold the expected type.
  MergeActionSystem::OnMergeActionEvent(A::Merge);
  MergeActionSystem::OnMergeActionEvent(A::Merge, {std::any(std::string())});
  MergeActionSystem::OnMergeActionEvent(A::Merge, {std::any(std::string("Candy_2"))});
  MergeActionSystem::OnMergeActionEvent(A::SpendEnergy, {std::any(std::string("5"))});
  MergeActionSystem::OnMergeActionEvent(A::SpendEnergy, {std::any(int32_t{5})});
  // One map change notifies two events, and the expected list fixes their order: the map first,
  // then the task refresh.
  MergeActionSystem::OnMergeActionEvent(A::MapDataChange);
  MergeActionSystem::OnMergeActionEvent(static_cast<A>(9));
  EXPECT_EQ(seen, (std::vector<std::string>{"merge Candy_2", "spend 5", "map", "refresh"}));
  EXPECT_EQ(pulses, (std::vector<bool>{false, false, false, false, false}));

  std::string sdkLog;
  core::PlatformHooks::Get().logErrorToNative = [&](const std::string& m) { sdkLog += m; };
  int after = 0;
  // The exception is caught inside the dispatcher and logged with the action's name, but it ends
  // the round: the handler subscribed after it does not run.
  auto bad = MergeActionSystem::GameActionEvent_AddOrRemoveItem().Add([] { throw std::runtime_error("boom"); });
  auto late = MergeActionSystem::GameActionEvent_AddOrRemoveItem().Add([&] { ++after; });
  MergeActionSystem::OnMergeActionEvent(A::AddOrRemoveItem);
  EXPECT_NE(sdkLog.find("[MergeController][OnMergeActionEvent] type:AddOrRemoveItem,error:boom"), std::string::npos);
  EXPECT_EQ(after, 0);
}

}  // namespace
}  // namespace kastel::test
