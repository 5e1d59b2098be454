// The board's special items through the real executable, as a player meets them: each arrives in the
// board's gift box (where order rewards land), is tapped out onto the board and then used by taps and
// drags only. Where a gift lands is read from the saved board after the first run, and the next
// run's script is written from it. A delivered order leaves a log without a warning.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

using nlohmann::json;
using Cell = std::pair<int, int>;
using Board = std::map<Cell, json>;

Board ReadBoard(const std::string& profile) {
  Board cells;
  const auto store = ReadStore(profile + "/native.db");
  auto it = store.find("LevelData_MergeMapConfig");
  if (it == store.end()) return cells;
  json list = json::parse(it->second, nullptr, false);
  if (!list.is_array()) return cells;
  for (const json& rec : list) cells[{rec.value("x", 0), rec.value("y", 0)}] = rec;
  return cells;
}

bool Free(const json& rec) {
  return !rec.value("lock", false) && !rec.value("box", false) && !rec.value("bubble", false);
}

// The cells holding a free item of that name.
std::vector<Cell> FreeCells(const Board& board, const std::string& name) {
  std::vector<Cell> out;
  for (auto& [cell, rec] : board)
    if (rec.value("name", "") == name && Free(rec)) out.push_back(cell);
  return out;
}

int Count(const Board& board, const std::string& name) {
  int n = 0;
  for (auto& [cell, rec] : board) n += rec.value("name", "") == name;
  return n;
}

int Locked(const Board& board) {
  int n = 0;
  for (auto& [cell, rec] : board) n += rec.value("lock", false);
  return n;
}

// An empty cell with at least `room` empty neighbours, none of them in `taken`, so what an item
// makes beside it has room.
Cell OpenCell(const Board& board, int room, const std::set<Cell>& taken = {}) {
  for (int y = 3; y <= 7; ++y)
    for (int x = 1; x <= 7; ++x) {
      if (board.count({x, y}) || taken.count({x, y})) continue;
      int empty = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          Cell c{x + dx, y + dy};
          bool inside = c.first >= 1 && c.first <= 7 && c.second >= 1 && c.second <= 8;
          empty += (dx || dy) && inside && !board.count(c) && !taken.count(c);
        }
      if (empty >= room) return {x, y};
    }
  return {0, 0};
}

std::string At(Cell c) {
  return std::to_string(c.first) + " " + std::to_string(c.second);
}
std::string Drag(Cell from, Cell to) {
  return "dragcell " + At(from) + " " + At(to) + " 0.4\nwait 1.5\n";
}
std::string Taps(Cell c, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "tapcell " + At(c) + "\nwait 1\n";
  return s;
}

// A player past the guides who has seen every item (so no discovery popup takes a tap meant for the
// board), with `gifts` waiting in the board's gift box; they are tapped out onto the board one by one.
class ItemKindsSession : public ::testing::Test {
 protected:
  std::string profile() const { return dir_.path() + "/profile"; }

  void Start(const std::vector<std::string>& gifts) {
    ASSERT_EQ(Run("--seconds", "20"), 0);
    const std::string db = profile() + "/native.db";
    ASSERT_TRUE(MarkTutorialsSeen(db));
    for (const char* key : {"SaveKey_Tutorial_ClearCD", "SaveKey_Tutorial_OpenBox"})
      ASSERT_TRUE(
          Exec(db, std::string("INSERT OR REPLACE INTO kv (collection, key, type, number, text) VALUES ('', '") + key +
                       "', 3, 1, NULL)"));
    json items = json::parse(FileText(std::string(KASTEL_DEFAULT_ASSETS) + "/config/MergeObjectConfig.json"));
    for (auto& [id, row] : items.begin()->items()) {
      const std::string name = row.value("PrefabName", "");
      ASSERT_TRUE(Exec(db,
                       "INSERT OR REPLACE INTO kv (collection, key, type, number, text) VALUES ('', 'BookMap_" + name +
                           "', 4, 0, ?1)",
                       json{{"prefab", name}, {"state", "unlock"}}.dump()));
    }
    ASSERT_TRUE(Exec(
        db, "INSERT OR REPLACE INTO kv (collection, key, type, number, text) VALUES ('', 'RewardBox_Reward', 4, 0, ?1)",
        json{{"mainLine", gifts}}.dump()));
    std::string script;
    for (size_t i = 0; i < gifts.size(); ++i) script += "tapobject btn_spawn\nwait 1\n";
    ASSERT_EQ(Play(script, "2024-03-14T12:00:00Z"), 0);
    placed_ = ReadBoard(profile());
    for (auto& gift : gifts) ASSERT_GT(Count(placed_, gift), 0) << gift << " was not tapped out of the gift box";
  }

  // Plays a script on the open board (Start is tapped first) from the given instant.
  int Play(const std::string& board, const std::string& date) {
    std::ofstream(dir_.path() + "/play.txt") << "wait 3\ntapobject Btn_Start\nwait 3\n" << board << "wait 1\n";
    int status = Run("--script", dir_.path() + "/play.txt", date);
    EXPECT_EQ(err_.find("script line"), std::string::npos) << "a scripted step found nothing to act on:\n" << err_;
    EXPECT_EQ(err_.find("[error]"), std::string::npos) << err_;
    return status;
  }

  int Run(const std::string& flag, const std::string& value, const std::string& date = "2024-03-14T12:00:00Z") {
    ProcessResult r = RunProcess(
        {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--date", date, "--profile", profile(), flag, value}, kEnv,
        dir_.path() + "/err.txt");
    err_ = r.err;
    return r.status;
  }

  Cell Placed(const std::string& name) const {
    auto cells = FreeCells(placed_, name);
    return cells.empty() ? Cell{0, 0} : cells.front();
  }

  TempDir dir_;
  Board placed_;
  std::string err_;
};

TEST_F(ItemKindsSession, ADusterFreesALockedItemScissorsSplitAndAWandLifts) {
  Start({"Duster_1", "Scissors_1", "MagicWand_1"});
  ASSERT_TRUE(placed_.at({1, 1}).value("lock", false)) << "the first board's top row starts locked";
  ASSERT_EQ(FreeCells(placed_, "Desserts_1").size(), 2u);
  std::string script = Drag(Placed("Duster_1"), {1, 1});  // onto the locked flower
  script += Drag({2, 7}, {3, 7});                         // two cookies make a cupcake
  script += Drag(Placed("Scissors_1"), {3, 7});           // cut back into two cookies
  script += Drag(Placed("MagicWand_1"), {5, 7});          // the garden tool goes one level up
  ASSERT_EQ(Play(script, "2024-03-14T12:01:00Z"), 0);

  const Board after = ReadBoard(profile());
  EXPECT_EQ(after.at({1, 1}).value("name", ""), "Flower_3");
  EXPECT_FALSE(after.at({1, 1}).value("lock", false)) << "the duster freed the locked flower";
  EXPECT_EQ(Count(after, "Duster_1"), 0) << "a duster is used up";
  EXPECT_EQ(after.at({3, 7}).value("name", ""), "Desserts_1");
  EXPECT_EQ(FreeCells(after, "Desserts_1").size(), 2u) << "the cupcake was cut into two cookies";
  EXPECT_TRUE(FreeCells(after, "Desserts_2").empty());
  EXPECT_EQ(Count(after, "Scissors_1"), 0);
  EXPECT_EQ(after.at({5, 7}).value("name", ""), "GardenTool_2");
  EXPECT_EQ(Count(after, "MagicWand_1"), 0);
}

TEST_F(ItemKindsSession, ATrunkASproutBedAndAnOrderCrateGiveTheirItemsAndAreUsedUp) {
  Start({"AtticTrunk_1", "SproutBed_1", "OrderCrate_1"});
  const Cell trunk = Placed("AtticTrunk_1"), bed = Placed("SproutBed_1"), crate = Placed("OrderCrate_1");
  // The trunk's three keepsakes come out locked; the bed still sleeps; the crate is opened.
  std::string script =
      Taps(trunk, 4) + Taps(bed, 2) + "tapcell " + At(crate) + "\nwait 1\ntapobject btn_OpenBox\nwait 1\n";
  ASSERT_EQ(Play(script, "2024-03-14T12:01:00Z"), 0);
  Board after = ReadBoard(profile());
  EXPECT_EQ(Count(after, "AtticTrunk_1"), 0) << "the trunk is empty after three taps";
  EXPECT_EQ(Locked(after), Locked(placed_) + 3) << "its three keepsakes arrive locked";
  EXPECT_EQ(after.size(), placed_.size() + 2) << "the sleeping bed gave nothing";
  ASSERT_EQ(Count(after, "OrderCrate_1"), 1);
  const json& box = after.at(crate);
  EXPECT_TRUE(box.value("boxOpen", false));
  EXPECT_EQ(box.value("firstOpenTaskBoxPond", ""), "Loot_BrownChest") << "a level-1 player's crate holds level-1 goods";

  // Two minutes on, the crate is open and the bed awake: five and four items, then both are gone.
  const size_t before = after.size();
  ASSERT_EQ(Play(Taps(crate, 6) + Taps(bed, 5), "2024-03-14T12:03:30Z"), 0);
  after = ReadBoard(profile());
  EXPECT_EQ(Count(after, "OrderCrate_1"), 0);
  EXPECT_EQ(Count(after, "SproutBed_1"), 0);
  EXPECT_EQ(after.size(), before - 2 + 5 + 4);
}

TEST_F(ItemKindsSession, AJarAFountainAndABlossomTreeProduceOverTime) {
  Start({"CookieJar_1", "Fountain_1", "BlossomTree_1"});
  // The jar bakes its first two cookies as soon as it stands on the board.
  EXPECT_EQ(placed_.at(Placed("CookieJar_1")).value("autoSpawnCount", 0), 2);
  const Cell jarAt = OpenCell(placed_, 8);
  ASSERT_NE(jarAt, Cell(0, 0));
  std::set<Cell> aroundJar;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) aroundJar.insert({jarAt.first + dx, jarAt.second + dy});
  const Cell fountainAt = OpenCell(placed_, 3, aroundJar);
  ASSERT_NE(fountainAt, Cell(0, 0));
  const Cell tree = Placed("BlossomTree_1");
  // Both are moved where what they make has room; a dragged item stays selected, so one tap of the
  // fountain makes one output, while the tree's first tap selects it.
  std::string script = Drag(Placed("CookieJar_1"), jarAt) + Drag(Placed("Fountain_1"), fountainAt);
  script += Taps(fountainAt, 1) + Taps(tree, 2);
  // Blossoms have turned to fruit by the end of the wait.
  script += "wait 400\n" + Taps(fountainAt, 1) + Taps(tree, 2);
  ASSERT_EQ(Play(script, "2024-03-14T12:01:00Z"), 0);

  const Board after = ReadBoard(profile());
  ASSERT_EQ(after.count(jarAt), 1u);
  EXPECT_GE(after.at(jarAt).value("autoSpawnCount", 0), 4) << "the jar baked again after its wait";
  EXPECT_GT(Count(after, "Desserts_1"), Count(placed_, "Desserts_1") + 1);
  ASSERT_EQ(after.count(fountainAt), 1u);
  EXPECT_EQ(after.at(fountainAt).value("remainUse", 0), 3) << "one tap of its four flowers (the second selects it)";
  EXPECT_GE(after.at(fountainAt).value("autoSpawnCount", 0), 2) << "and its coins turn up by themselves";
  ASSERT_EQ(Count(after, "BlossomTree_1"), 1);
  EXPECT_TRUE(after.at(tree).value("modelSwitchChanged", false)) << "the tree turned from blossom to fruit";
  EXPECT_EQ(after.at(tree).value("spawnCount", 0), 1) << "and gave once since";
}

TEST_F(ItemKindsSession, FeedersEatWhatTheyAskForAndThenProduce) {
  Start({"SoupPot_1", "CompostHeap_1", "Puppy_1", "Desserts_2", "Fruit_2", "Fruit_2", "Flower_2", "Flower_2",
         "Flower_1", "Flower_1", "Desserts_1", "Desserts_1"});
  std::set<Cell> used;
  std::string script;
  // The compost makes its cherries beside itself: it is moved where there is room first.
  const Cell compost = OpenCell(placed_, 5);
  ASSERT_NE(compost, Cell(0, 0));
  script += Drag(Placed("CompostHeap_1"), compost);
  auto feed = [&](const std::string& feeder, Cell at) {
    const json& rec = placed_.at(Placed(feeder));
    ASSERT_TRUE(rec.value("canSwallow", false)) << feeder << " starts hungry";
    json wants = json::parse(rec.value("curSwallowItemDic", "{}"));
    ASSERT_FALSE(wants.empty()) << feeder;
    for (auto& [name, count] : wants.items()) {
      int left = count.get<int>();
      for (Cell c : FreeCells(placed_, name))
        if (left > 0 && !used.count(c) && c != compost) {
          used.insert(c);
          script += Drag(c, at);
          --left;
        }
      ASSERT_EQ(left, 0) << feeder << " wants more " << name << " than the gifts hold";
    }
  };
  const Cell pot = Placed("SoupPot_1"), puppy = Placed("Puppy_1");
  feed("SoupPot_1", pot);
  feed("CompostHeap_1", compost);
  feed("Puppy_1", puppy);
  // Full, the pot cooks three treats (the first tap selects it) and is hungry again; the puppy digs
  // up four keepsakes and leaves; the compost grows four cherries by itself and crumbles away.
  script += Taps(pot, 4) + Taps(puppy, 5) + "wait 130\n";
  ASSERT_EQ(Play(script, "2024-03-14T12:01:00Z"), 0);

  const Board after = ReadBoard(profile());
  ASSERT_EQ(Count(after, "SoupPot_1"), 1);
  const json& potNow = after.at(pot);
  EXPECT_TRUE(potNow.value("canSwallow", false)) << "the pot asks again once its treats are taken";
  EXPECT_EQ(potNow.value("spawnCount", 0), 2);
  const json swallowed = json::parse(potNow.value("swallowedItemDic", "{}"));
  for (auto& [name, n] : swallowed.items()) EXPECT_EQ(n, 0) << name;
  EXPECT_EQ(Count(after, "Puppy_1"), 0) << "the puppy left after its four finds";
  EXPECT_EQ(Count(after, "CompostHeap_1"), 0) << "the compost crumbled after its cherries";
  EXPECT_GE(Count(after, "Fruit_1"), Count(placed_, "Fruit_1") + 4);
  // 12 gifts on the board, 7 of them eaten, 3 feeders; 3 treats, 4 finds and 4 cherries made.
  EXPECT_EQ(after.size(), placed_.size() - 7 - 2 + 3 + 4 + 4);
}

// The centre of a board cell in the 1080x1920 frame of the main board, and a point of the bottom
// store's strip and of its first cell, for the drags that leave the board or start from the strip.
std::string Pixel(Cell c) {
  return std::to_string(144 + 132 * (c.first - 1)) + " " + std::to_string(520 + 132 * (c.second - 1));
}
const char* const kStoreStrip = "590 1825";
const char* const kFirstStoreCell = "336 1824";

int Stored(const std::map<std::string, std::string>& store, const std::string& key) {
  return store.count(key) ? std::stoi(store.at(key)) : -1;
}

// Selling, unlocking, a producer's tap and a drop from the bottom storage, each played by taps and
// drags, are in the saved profile when the game ends: the board and the wallet together.
TEST_F(ItemKindsSession, ASaleAnUnlockAProducerTapAndAStorageDropAreSavedAsPlayed) {
  Start({"Blender_4"});
  const auto before = ReadStore(profile() + "/native.db");
  const std::vector<Cell> cookies = FreeCells(placed_, "Desserts_1");
  ASSERT_EQ(cookies.size(), 2u);
  const Cell kept = cookies[0], stored = cookies[1], blender = Placed("Blender_4");
  ASSERT_TRUE(placed_.at({1, 1}).value("lock", false));
  ASSERT_TRUE(placed_.at({1, 2}).value("box", false));
  std::string script;
  // A cookie goes into the storage and comes back onto its twin: a cupcake.
  script += "drag " + Pixel(stored) + " " + kStoreStrip + " 0.6\nwait 1.5\n";
  script += "drag " + std::string(kFirstStoreCell) + " " + Pixel(kept) + " 0.6\nwait 1.5\n";
  // The cupcake is wanted by an order: the sale asks, and is confirmed.
  script += Taps(kept, 1) + "tapobject btn_Sell\nwait 1\ntapobject Btn_FixSell\nwait 1\n";
  // The locked flower is bought free; the box beside it opens.
  script += Taps({1, 1}, 1) + "tapobject btn_Unlock\nwait 1\n";
  // The blender's first tap selects it, the second makes one item for one energy.
  script += Taps(blender, 2);
  ASSERT_EQ(Play(script, "2024-03-14T12:01:00Z"), 0);

  const auto after = ReadStore(profile() + "/native.db");
  const Board board = ReadBoard(profile());
  EXPECT_EQ(after.count("LevelStoreData_MergeMapConfig"), 0u) << "the storage is empty again";
  EXPECT_EQ(board.count(stored), 0u);
  EXPECT_EQ(board.count(kept), 0u) << "the cupcake made from the storage was sold";
  EXPECT_EQ(Stored(after, "Currency_Coins"), Stored(before, "Currency_Coins") + 2) << "a cupcake sells for 2";
  EXPECT_FALSE(board.at({1, 1}).value("lock", false));
  EXPECT_FALSE(board.at({1, 2}).value("box", false)) << "the box beside the unlocked flower opened";
  EXPECT_EQ(Stored(after, "Currency_Gems"), Stored(before, "Currency_Gems") - 9) << "the flower's unlock price";
  EXPECT_EQ(Stored(after, "Currency_Energy"), Stored(before, "Currency_Energy") - 1);
  // The board lost two cookies and the cupcake's cell and gained the blender's output.
  EXPECT_EQ(board.size(), placed_.size() - 2 + 1);
  auto charges = [](const json& rec) {
    return std::to_string(rec.value("remainUse", 0)) + "/" + std::to_string(rec.value("remainTotal", 0));
  };
  ASSERT_EQ(board.count(blender), 1u);
  EXPECT_NE(charges(board.at(blender)), charges(placed_.at(blender))) << "the output was counted on the blender";
}

// A cookie dragged into the bottom storage is saved there and off the board; a tap on its storage
// cell sends it back to the board, and that is saved as well.
TEST_F(ItemKindsSession, AStorageDragAndAStorageTapAreSavedAsPlayed) {
  Start({});
  const std::vector<Cell> cookies = FreeCells(placed_, "Desserts_1");
  ASSERT_FALSE(cookies.empty());
  const Cell stored = cookies.back();
  ASSERT_EQ(Play("drag " + Pixel(stored) + " " + kStoreStrip + " 0.6\nwait 1.5\n", "2024-03-14T12:01:00Z"), 0);
  auto store = ReadStore(profile() + "/native.db");
  ASSERT_EQ(store.count("LevelStoreData_MergeMapConfig"), 1u);
  EXPECT_NE(store.at("LevelStoreData_MergeMapConfig").find("Desserts_1"), std::string::npos);
  EXPECT_EQ(ReadBoard(profile()).count(stored), 0u);
  EXPECT_EQ(Count(ReadBoard(profile()), "Desserts_1"), Count(placed_, "Desserts_1") - 1);

  ASSERT_EQ(Play(std::string("tap ") + kFirstStoreCell + "\nwait 1.5\n", "2024-03-14T12:02:00Z"), 0);
  store = ReadStore(profile() + "/native.db");
  EXPECT_EQ(store.count("LevelStoreData_MergeMapConfig"), 0u) << "the storage is empty again";
  const Board board = ReadBoard(profile());
  EXPECT_EQ(Count(board, "Desserts_1"), Count(placed_, "Desserts_1")) << "the cookie is back on the board";
  EXPECT_EQ(board.size(), placed_.size());
}

// A player hands in the first order: the banner shows the order's character, and the log stays clean.
TEST_F(ItemKindsSession, DeliveringAnOrderLogsNoWarning) {
  Start({});
  ASSERT_EQ(Play(Drag({2, 7}, {3, 7}) + "tapobject btn_Complete\nwait 5\n", "2024-03-14T12:01:00Z"), 0);
  EXPECT_EQ(err_.find("[warning]"), std::string::npos) << err_;
  const auto store = ReadStore(profile() + "/native.db");
  json goals = json::parse(store.count("GoalsTask") ? store.at("GoalsTask") : "", nullptr, false);
  ASSERT_TRUE(goals.is_object());
  EXPECT_EQ(goals["leftTaskIdList"], json::array({"1_2"})) << "the cupcake order was delivered";
}

}  // namespace
}  // namespace kastel::test
