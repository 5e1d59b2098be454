/*
 * Puts merge boards through save, restart and reload, then checks which board items, storage lists
 * and bubbles come back. The tests share a fixture that loads the shipped maps before each body
 * runs. A typical test changes the map in memory, calls the separate save methods, restarts, and
 * fetches the map again before checking it. Others write saved text by hand, or check the storage,
 * removal and reset rules that decide what gets saved.
 */
#include "BoardTestSupport.h"
#include "board/model/MergeActionSystem.h"
#include "sdk/SaveUtils.h"

namespace kastel::test {
namespace {

class BoardSaveTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    LoadShipped();
  }
  // Looks the map up on each call, so calling it after a restart gives the reloaded map. The
  // result is dereferenced unchecked, so the map must already be loaded.
  MergeMapData& Main() { return *MergeLevelManager::Instance().GetMapData("MergeMapConfig"); }
  static std::string Key(const std::string& prefix) { return prefix + "MergeMapConfig"; }
};

TEST_F(BoardSaveTest, AllFourKeysSurviveARestart) {
  auto& m = Main();
  size_t layoutItems = m.itemDataDict.size();
  ASSERT_GT(layoutItems, 10u);
  // Cell (1, 5) has to be empty in the shipped layout, because the size check after the reload
  // expects exactly one extra item.
  m.ChangeItemData({1, 5}, Item("Fruit_4"));
  m.itemDataDict.at({3, 8})->totalChargedCount = 1;  // the blender
  m.AddToStorePackList(Item("Candy_2"));
  // Index 0 puts Flower_5 ahead of Candy_2, so the reload also has to keep the list order.
  m.AddToStorePackList(Item("Flower_5"), 0);
  m.AddToTopStorePackList(Item("Chest_1"));
  auto bubble = Item("Desserts_3", {0, 0});
  bubble->IsInBubble = true;
  bubble->bubbleDieTime = Now().AddSeconds(60);
  m.AddDataToBubbleList(bubble);
  std::string dieText = bubble->bubbleDieTime.ToString();
  // Board, storage, top storage and bubbles each have their own save call and key.
  m.SaveLevelData();
  m.SaveLevelStorePackData();
  m.SaveLevelTopStorePackData();
  m.SaveBubbleData();

  RestartAndReload();
  auto& r = Main();
  EXPECT_EQ(r.itemDataDict.size(), layoutItems + 1);
  EXPECT_EQ(r.itemDataDict.at({1, 5})->PrefabName, "Fruit_4");
  EXPECT_EQ(r.itemDataDict.at({3, 8})->totalChargedCount, 1);
  EXPECT_TRUE(r.itemDataDict.at({1, 1})->IsLocked);
  ASSERT_EQ(r.storePackList.size(), 2u);
  EXPECT_EQ(r.storePackList[0]->PrefabName, "Flower_5");
  ASSERT_EQ(r.topStorePackList.size(), 1u);
  ASSERT_EQ(r.bubbleDataList.size(), 1u);
  EXPECT_EQ(r.bubbleDataList[0]->bubbleDieTime.ToString(), dieText);
}

TEST_F(BoardSaveTest, AnEmptiedBoardStaysEmptyAfterARestart) {
  auto& m = Main();
  m.SaveLevelData();
  std::vector<Vector2Int> cells;
  // Positions are copied first because clearing a cell can erase its entry, which would invalidate
  // the iterator of a loop over the same map.
  for (auto& [pos, item] : m.itemDataDict) cells.push_back(pos);
  for (auto& p : cells) m.ChangeItemData(p, nullptr);
  m.SaveLevelData();
  // An empty board is stored as an empty array, not as a missing key. A deleted key brings the
  // layout back, so this text is what keeps the board empty.
  EXPECT_EQ(SaveUtils::GetString(Key("LevelData_")), "[]");
  RestartAndReload();
  EXPECT_TRUE(Main().itemDataDict.empty());
}

TEST_F(BoardSaveTest, ADuplicateRecordIsSkippedAndTheRestKept) {
  // Of five records, Fruit_2 is dropped because (1, 1) is taken and Nope is dropped too, which
  // leaves three.
  SaveUtils::SetString(
      Key("LevelData_"),
      R"([{"name":"Fruit_1","x":1,"y":1},{"name":"Fruit_2","x":1,"y":1},{"name":"Fruit_3","x":2,"y":1},)"
      R"({"name":"Nope","x":3,"y":1},{"name":"Fruit_4","x":99,"y":99}])");
  ErrorLog log;
  RestartAndReload();
  auto& m = Main();
  EXPECT_EQ(log.Count("[LoadSaveData error]"), 1);
  EXPECT_EQ(m.itemDataDict.size(), 3u);  // a saved position need not be a cell
  EXPECT_EQ(m.itemDataDict.at({1, 1})->PrefabName, "Fruit_1");
  EXPECT_EQ(m.itemDataDict.at({2, 1})->PrefabName, "Fruit_3");
  m.SaveLevelData();
  RestartAndReload();
  EXPECT_EQ(Main().itemDataDict.size(), 3u);

  // Text cut off in mid-record can't be parsed, so the load logs one error and falls back to the
  // full layout.
  SaveUtils::SetString(Key("LevelData_"), "[{\"name\":");
  ErrorLog broken;
  RestartAndReload();
  EXPECT_EQ(broken.Count("[LoadSaveData error]"), 1);
  EXPECT_EQ(Main().itemDataDict.size(),
            MapDefinition::TotalDefinitionsDict().Find("MergeMapConfig")->get()->itemDataDict.size());
}

TEST_F(BoardSaveTest, StorageListsAndCells) {
  auto& m = Main();
  auto a = Item("Candy_1"), b = Item("Chest_1"), c = Item("Blender_4");
  m.AddToStorePackList(a);
  m.AddToStorePackList(b);
  m.AddToStorePackList(c);
  m.SaveLevelStorePackData();
  EXPECT_TRUE(SaveUtils::HasKey(Key("LevelStoreData_")));
  orderLevel = 3;  // Chest_1 (level 2) and Blender_4 (level 3) may go to the top storage
  // Moves b and c in their old order and leaves a behind. The second call finds nothing to move
  // and returns false.
  EXPECT_TRUE(m.ChickStoreToTopStore());
  ASSERT_EQ(m.storePackList.size(), 1u);
  EXPECT_EQ(m.storePackList[0], a);
  EXPECT_EQ(m.topStorePackList, (ItemList{b, c}));
  EXPECT_FALSE(m.ChickStoreToTopStore());

  m.AddToStorePackList(b);
  m.AddToStorePackList(c);
  // The list is a, b, c here. Removing a returns its index 0; c is then last in b, c, and removing
  // it returns -1 instead of 1.
  EXPECT_EQ(m.RemoveStorePackListWithCount(a), 0);
  EXPECT_EQ(m.RemoveStorePackListWithCount(c), -1);  // the last slot
  m.ResetStorePack();
  m.SaveLevelStorePackData();
  // Saving an empty storage list leaves no key, unlike the board's empty array.
  EXPECT_FALSE(SaveUtils::HasKey(Key("LevelStoreData_")));

  for (int i = 0; i < 7; ++i) m.AddToStorePackList(Item("Candy_1"));
  EXPECT_EQ(m.storePackList.size(), 5u);  // a full bag takes nothing more

  int changes = 0;
  auto sub = MergeActionSystem::GameActionEvent_MapDataChange().Add([&] { ++changes; });
  ErrorLog log;
  // A live change to a position outside the map is refused without an event, whereas loading
  // accepts (99, 99).
  m.ChangeItemData({0, 9}, Item("Candy_1"));
  EXPECT_EQ(log.Count("地图中没有当前格子!(0, 9)"), 1);
  EXPECT_EQ(changes, 0);
  auto moved = m.itemDataDict.at({3, 7});
  m.ChangeItemData({4, 6}, moved);
  EXPECT_EQ(moved->GridPos, (Vector2Int{4, 6}));
  // One record never stands on two cells: it leaves the old one in the same step.
  EXPECT_EQ(m.itemDataDict.count({3, 7}), 0u);
  EXPECT_EQ(m.itemDataDict.at({4, 6}), moved);
  // The move touches two cells but raises one event.
  EXPECT_EQ(changes, 1);
}

TEST_F(BoardSaveTest, DeleteItemForOrdersSkipsBlockedPieces) {
  auto& m = Main();
  auto& reg = MergeLevelManager::Instance();
  // Desserts_1 stands free twice; a boxed one at (1, 3) does not count.
  EXPECT_EQ(reg.ReturnItemNumByPrefabName("Desserts_1", MergeLevelType::mainLine), 2);
  m.AddToStorePackList(Item("Desserts_1"));
  m.AddToTopStorePackList(Item("Desserts_1"));
  // Two free pieces on the board plus one in storage make 3; the top storage piece is not counted.
  EXPECT_EQ(reg.ReturnItemNumByPrefabName("Desserts_1", MergeLevelType::mainLine), 3);
  int done = 0;
  auto sub = MergeActionSystem::GameActionEvent_TaskPrefabComplete().Add([&](const std::string& n) {
    EXPECT_EQ(n, "Desserts_1");
    ++done;
  });
  ErrorLog log;
  // Asking for 4 when 3 can be reached still removes those 3, with one completion event per piece
  // and one error for the shortfall.
  std::vector<MergeRewardItem> want{{"Desserts_1", 4}};
  auto got = reg.RemoveDateFromMap(MergeLevelType::mainLine, &want, true);
  EXPECT_EQ(got.size(), 3u);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(log.Count("MergeLevelManager_RemoveDateFromMapOrBag_Error,prefabName:Desserts_1"), 1);
  EXPECT_TRUE(m.storePackList.empty());
  EXPECT_EQ(m.topStorePackList.size(), 1u);
  EXPECT_TRUE(m.itemDataDict.at({1, 3})->IsInBox);
  EXPECT_TRUE(reg.RemoveDateFromMap(MergeLevelType::mainLine, nullptr, false).empty());
}

TEST_F(BoardSaveTest, AResetBoardStartsAgainFromItsLayout) {
  auto& reg = MergeLevelManager::Instance();
  auto* d1 = reg.GetMapData(MergeLevelType::dungeon1);
  d1->itemDataDict.begin()->second->IsLocked = false;
  d1->itemDataDict.begin()->second->SetData_OpenPack();
  d1->AddToStorePackList(Item("Candy_1"));
  d1->AddToTopStorePackList(Item("Chest_1"));
  d1->AddDataToBubbleList(Item("Candy_2"));
  // All four keys are written first, otherwise the missing-key checks below would pass without the
  // reset doing anything.
  d1->SaveLevelData();
  d1->SaveLevelStorePackData();
  d1->SaveLevelTopStorePackData();
  d1->SaveBubbleData();
  reg.TryDeleteMapDataByDungeonType(MergeLevelType::dungeon1);
  for (auto* p : {"LevelData_", "LevelStoreData_", "LevelTopStoreData_", "LevelBubbleData_"})
    EXPECT_FALSE(SaveUtils::HasKey(std::string(p) + "MergeDungeon1Config")) << p;
  // The layout is back in memory straight after the reset, before any restart.
  EXPECT_TRUE(reg.GetMapData(MergeLevelType::dungeon1)->itemDataDict.at({1, 1})->IsLocked);

  RestartAndReload();
  auto* again = MergeLevelManager::Instance().GetMapData(MergeLevelType::dungeon1);
  EXPECT_TRUE(again->storePackList.empty());
  EXPECT_TRUE(again->topStorePackList.empty());
  EXPECT_TRUE(again->bubbleDataList.empty());

  size_t mainItems = Main().itemDataDict.size();
  // Neither of these types resets the main board, so its item count must not change.
  MergeLevelManager::Instance().TryDeleteMapDataByDungeonType(MergeLevelType::mainLine);
  MergeLevelManager::Instance().TryDeleteMapDataByDungeonType(MergeLevelType::none);
  EXPECT_EQ(Main().itemDataDict.size(), mainItems);
}

}  // namespace
}  // namespace kastel::test
