/*
 * Checks the board registry on the shipped layouts, from looking up a board's name to copying its
 * state to the cloud and back. The tests fetch boards through the single registry instance, change
 * cells or pack lists on them directly, and then watch what the registry saves, reports or sends.
 * CurrentMapData and CurrentLevelType are state that a switch moves, so steps within a test depend
 * on the switches before them. Hooks and services are replaced by lambdas that record calls, which
 * lets a test count effects that leave the board model.
 */
#include <set>

#include "BoardTestSupport.h"
#include "game/BoardHooks.h"
#include "sdk/SaveUtils.h"

namespace kastel::test {
namespace {

using T = MergeLevelType;
using Sorvex::Utils::CustomJSON;

class RegistryTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    LoadShipped();
  }
  MergeLevelManager& reg() { return MergeLevelManager::Instance(); }
  // Returns an ordered set, so comparisons do not depend on the order of fields in the JSON. The
  // node must be an object, because dict() is dereferenced without a check.
  static std::set<std::string> Keys(const Sorvex::Utils::JSONNode& n) {
    std::set<std::string> k;
    for (auto& [name, v] : *n->dict()) k.insert(name);
    return k;
  }
};

TEST_F(RegistryTest, NamesKindsAndSwitching) {
  EXPECT_EQ(MergeLevelManager::GetLevelNameByLevelType(T::none), "MergeMapConfig");
  // The lookup gives a name for whatever value it gets: none and 99 both end at the main map's
  // name.
  EXPECT_EQ(MergeLevelManager::GetLevelNameByLevelType(static_cast<T>(99)), "MergeMapConfig");
  EXPECT_EQ(MergeLevelManager::GetLevelNameByLevelType(T::branch_SpurLine8), "MergeSpurLine8Config");
  EXPECT_TRUE(MergeLevelManager::IsBranch(T::branch_christmas));
  EXPECT_TRUE(MergeLevelManager::IsFestivalBranch(T::newYear));
  EXPECT_TRUE(MergeLevelManager::IsDailyActive(T::daily7));
  EXPECT_FALSE(MergeLevelManager::IsDailyActive(T::branch_SpurLine4));

  ASSERT_TRUE(reg().ChangeMergeLevelByDungeonType(T::mainLine));
  auto* main = reg().CurrentMapData;
  // This edit stays in memory, as the missing key on the next line shows; it is the switch below
  // that writes the board.
  main->ChangeItemData({1, 5}, Item("Fruit_4"));
  EXPECT_FALSE(SaveUtils::HasKey("LevelData_MergeMapConfig"));
  size_t engagement = NativeEventsOf("trackEngagement").size();
  ASSERT_TRUE(reg().ChangeMergeLevelByDungeonType(T::mainLine));  // the same board: saved and set again
  EXPECT_TRUE(SaveUtils::HasKey("LevelData_MergeMapConfig"));
  EXPECT_EQ(reg().CurrentMapData, main);
  EXPECT_EQ(NativeEventsOf("trackEngagement").size(), engagement + 1);
  // A refused switch returns false and leaves the previous board current, so the type is still
  // mainLine afterwards.
  EXPECT_FALSE(reg().ChangeMergeLevelByDungeonType(T::newYear));  // no layout, no board
  EXPECT_EQ(reg().CurrentLevelType, T::mainLine);

  int shown = 0;
  BoardServices::Get().showMergePanel = [&](auto, auto) { ++shown; };
  // Asking for none shows the main board yet records none as the current type, so the type alone
  // does not tell which map is open.
  reg().ShowMergePanelByDungeonType(T::none);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(reg().CurrentMapData, main);
  EXPECT_EQ(reg().CurrentLevelType, T::none);
  // With no board to show, the callback is not reached and the count stays at 1.
  reg().ShowMergePanelByDungeonType(T::newYear);
  EXPECT_EQ(shown, 1);

  reg().CloseMapData();
  EXPECT_EQ(reg().CurrentMapData, nullptr);
}

TEST_F(RegistryTest, CloudGroupsCoverEveryBoard) {
  auto g2 = Keys(reg().GetSaveDataToFirestore(2));
  // Compares the whole set, so a board added to this group or moved out of it fails here, unlike
  // the single-name checks on the other groups.
  EXPECT_EQ(g2, (std::set<std::string>{"MergeFestival2Config", "MergeFestival3Config", "MergeDailyEvent1Config",
                                       "MergeDailyEvent2Config", "MergeDailyEvent3Config", "MergeDailyEvent4Config"}));
  EXPECT_TRUE(Keys(reg().GetSaveDataToFirestore(1)).count("MergeSpurLine1Config"));

  auto doc = reg().GetAllSaveDataToFirestore();
  std::set<std::string> boards;
  // insert().second is false for a name already seen, which catches a board listed in two groups.
  // Together with the size check below, this also catches a board left out of all groups.
  for (auto& [field, group] : *doc->dict())
    for (auto& name : Keys(group)) EXPECT_TRUE(boards.insert(name).second) << name << " in two groups";
  EXPECT_EQ(boards.size(), reg().totalMapDataDict.size());
  EXPECT_TRUE(doc->dict()->ContainsKey("totalMapDataDict"));
  EXPECT_TRUE(doc->dict()->ContainsKey("totalMapDataDict2"));
  EXPECT_TRUE(Keys((*doc)["totalMapDataDict0"]).count("MergeSpurLine5Config"));
}

TEST_F(RegistryTest, CloudRoundTripRestoresEveryBoard) {
  // Changes a cell, a pack list and a top pack list, spread over two boards, so that each kind of
  // state has to survive the trip.
  auto* spur = reg().GetMapData(T::branch_SpurLine5);
  spur->ChangeItemData({2, 2}, Item("Flower_7"));
  spur->AddToStorePackList(Item("Candy_3"));
  auto* main = reg().GetMapData(T::mainLine);
  main->AddToTopStorePackList(Item("Chest_2"));
  // The copy is turned into text before the restart, so nothing restored later can come from
  // objects still alive in memory.
  std::string doc = CustomJSON::Serialize(reg().GetAllSaveDataToFirestore(), false);

  // Another device: fresh boards, then the cloud copy.
  SaveUtils::DeleteKey("LevelData_MergeSpurLine5Config");
  RestartAndReload();
  // Without this check the test could pass on leftovers: the flower must be gone before the cloud
  // copy brings it back.
  ASSERT_FALSE(reg().GetMapData(T::branch_SpurLine5)->itemDataDict.count({2, 2}));
  auto parsed = Json(doc);
  // Groups are applied one at a time, so each has to be restorable without the others.
  for (auto& [field, group] : *parsed->dict()) reg().SetSaveDataFromFirestore(group);
  EXPECT_EQ(reg().GetMapData(T::branch_SpurLine5)->itemDataDict.at({2, 2})->PrefabName, "Flower_7");
  EXPECT_EQ(reg().GetMapData(T::branch_SpurLine5)->storePackList.size(), 1u);
  EXPECT_EQ(reg().GetMapData(T::mainLine)->topStorePackList.size(), 1u);
  RestartAndReload();  // restored boards were saved
  EXPECT_EQ(reg().GetMapData(T::branch_SpurLine5)->itemDataDict.at({2, 2})->PrefabName, "Flower_7");
  // A known board with mapData of the wrong type throws to the caller, while the unknown board
  // name on the next line is passed over without an exception.
  EXPECT_ANY_THROW(reg().SetSaveDataFromFirestore(Json(R"({"MergeMapConfig":{"mapData":5}})")));
  reg().SetSaveDataFromFirestore(Json(R"({"NoSuchBoard":{"mapData":[]}})"));
}

TEST_F(RegistryTest, NotificationTimesAndFirstEntry) {
  auto* main = reg().GetMapData(T::mainLine);
  EXPECT_EQ(reg().ReturnCurrentChargeOverTime(), 0);
  auto blender = main->itemDataDict.at({3, 8});
  blender->totalChargedCount = 0;
  // The 480.7 seconds left are reported as 480: the fraction is dropped, not rounded.
  blender->ChargeFinishDate = Now().AddSeconds(480.7);
  EXPECT_EQ(reg().ReturnCurrentChargeOverTime(), 480);
  auto chest = main->itemDataDict.at({4, 2});
  chest->boxOpenDelayStart = true;
  chest->boxOpenDelayEndTime = Now().AddSeconds(-20);  // finished but still stored
  EXPECT_EQ(reg().ReturnCurrentBoxOpenTime(), -20);

  std::vector<std::string> found;
  // The collection book is the owner of discoveries; the test stands in for it.
  BoardHooks::Get().discoveryState = [](const std::string&) { return 1; };
  BoardHooks::Get().recordDiscovery = [&](const std::string& n) { found.push_back(n); };
  // Other events share the trackEvent channel; rfind with position 0 matches only at the start of
  // the text, so it serves as a prefix test.
  auto unlocks = [&] {
    std::vector<std::string> out;
    for (auto& e : NativeEventsOf("trackEvent"))
      if (e.rfind("event_unlock_", 0) == 0) out.push_back(e);
    return out;
  };
  reg().ChangeMergeLevelByDungeonType(T::dungeon4);
  reg().TryNewDiscoveryItemByEnterNewDungeon();
  EXPECT_EQ(unlocks(), (std::vector<std::string>{"event_unlock_MergeDungeon4Config"}));
  EXPECT_EQ(found, (std::vector<std::string>{"Coin_1", "Blender_4"}));  // the locked and boxed pieces are not
  reg().CloseMapData();
  // Entering the same dungeon a second time must not send the unlock event again, so the total
  // stays at 1.
  reg().ChangeMergeLevelByDungeonType(T::dungeon4);
  reg().TryNewDiscoveryItemByEnterNewDungeon();
  EXPECT_EQ(unlocks().size(), 1u);
}

}  // namespace
}  // namespace kastel::test
