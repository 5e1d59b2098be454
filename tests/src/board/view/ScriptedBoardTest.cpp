/*
 * Runs the game executable as a separate process on scripts of cell commands, then checks the
 * board that process saved in its profile. Each test writes its script, waits for the run to end
 * with status 0, searches the captured output for "script line" complaints, and only then reads
 * the board record back. The profile directory is all the test and the game share, so whatever a
 * run needs has to be written there before it starts. The first test plays the board of a new
 * profile, while the second plants its own board and item overrides first.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "../../session/SessionSupport.h"
#include "BoardViewTestSupport.h"

namespace kastel::test {
namespace {

class ScriptedBoardTest : public BoardTest {};

// The game itself, headless on the virtual clock, plays the first-run main board from a script of
// cell commands; the board saved in the profile afterwards shows the production and the merge.
TEST_F(ScriptedBoardTest, TapcellAndDragcellPlayTheMainBoard) {
  const std::string script = profileDir() + "/play.txt";
  // In the order the first board's guide asks for: the merge, then the producer.
  std::ofstream(script) << "wait 24\n"
                           "dragcell 2 7 3 7 0.5\n"
                           "wait 1\n"
                           "tapcell 3 8   # select the producer\n"
                           "tapcell 3 8   # and use it\n"
                           "wait 1\n"
                           "tapcell 9 9\n";
  const std::string log = profileDir() + "/run.log";
  std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + KASTEL_KASTEL_EXE +
                    "' --headless --virtual-time --profile '" + profileDir() + "' --script '" + script + "' > '" + log +
                    "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::stringstream out;
  out << std::ifstream(log).rdbuf();
  // The deliberate miss proves that complaints do reach the log, which gives the two absence
  // checks below their meaning.
  EXPECT_NE(out.str().find("script line 7: the open board has no cell 9 9"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("script line 2:"), std::string::npos);
  EXPECT_EQ(out.str().find("script line 5:"), std::string::npos);

  Restart();
  ASSERT_TRUE(StartSdk());
  std::map<Vector2Int, std::string> cells;
  auto list = Json(SaveUtils::GetString(MergeMapData::LevelDataKey("MergeMapConfig"), ""));
  ASSERT_TRUE(list && list->isList());
  std::string text = SaveUtils::GetString(MergeMapData::LevelDataKey("MergeMapConfig"), "");
  UseShippedTables();
  MergeItemDefinition::LoadDefinition();
  // Records that yield no item data are skipped. A cell without an item later reads as an empty
  // string through the map's operator[], so a lost item shows up as a plain mismatch.
  for (auto& rec : *list->list())
    if (auto d = MergeItemData::JsonToData(rec)) cells[d->GridPos] = d->PrefabName;
  EXPECT_EQ(cells[Vector2Int(3, 7)], "Desserts_2") << text;
  EXPECT_EQ(cells[Vector2Int(3, 8)], "Blender_4");
  // The output landed next to the producer, in the cell the merge left free.
  EXPECT_EQ(cells[Vector2Int(2, 7)], "Desserts_1") << text;
}

// Each way a drop resolves, dragged by the game itself over a prepared main board: the saved board
// afterwards shows every outcome. The shipped catalogue has no tools, so the profile's remote item
// overrides make a coin a cleaner, a bigger coin a splitter and an energy a universal tool.
struct PlayedDrop {
  const char* what;
  Vector2Int from, to;
  std::vector<std::pair<Vector2Int, std::string>> after;  // "" an empty cell, a trailing "!" locked
};

bool StoreText(const std::string& dbPath, const std::string& key, const std::string& text) {
  sqlite3* db = nullptr;
  if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) return false;
  sqlite3_stmt* st = nullptr;
  // An UPDATE never inserts, so the key must already have a row. Together with the check for
  // exactly one changed row, this makes a missing or misspelled key return false instead of
  // leaving the old board in place.
  bool ok = sqlite3_prepare_v2(db, "UPDATE kv SET text = ?1 WHERE key = ?2", -1, &st, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_bind_text(st, 1, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, key.c_str(), -1, SQLITE_TRANSIENT);
  }
  ok = ok && sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(db) == 1;
  // Finalizing a null statement does nothing, so this line also serves the path where the prepare
  // failed.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return ok;
}

TEST(ScriptedDropTest, EveryDropOutcomePlaysOnAPreparedBoard) {
  using nlohmann::json;
  TempDir dir;
  const std::string profile = dir.path() + "/profile";
  const std::map<std::string, std::string> env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
  // This start has to come before StoreText, which can only replace a board row that already
  // exists in the profile's database.
  ProcessResult first = FirstStart(profile, dir.path() + "/err0.txt");
  ASSERT_EQ(first.status, 0) << first.err;

  // name, x, y, locked
  const std::vector<std::tuple<const char*, int, int, bool>> board = {
      {"Desserts_1", 1, 1, false}, {"Desserts_1", 2, 1, false},                             // merge
      {"Fruit_1", 4, 1, false},                                                             // move
      {"Desserts_3", 7, 1, false}, {"Candy_2", 7, 3, false},                                // swap ...
      {"Flower_4", 6, 3, false},   {"Flower_4", 7, 2, false},   {"Flower_4", 7, 4, false},  // ... walled in
      {"Coin_1", 1, 3, false},     {"Flower_2", 2, 3, true},                                // clean
      {"Energy_1", 4, 3, false},   {"Candy_1", 5, 3, false},                                // universal
      {"Coin_2", 1, 5, false},     {"Fruit_3", 2, 5, false},                                // split
      {"Flower_1", 7, 7, false},   {"Candy_3", 5, 5, false},                                // push
      {"Desserts_1", 1, 7, false}, {"Flower_3", 2, 7, true},                                // fly back
  };
  // All drops are played in one run and compared with the final board, so no drop may touch a cell
  // another one expects. For example, the split drags Coin_2 from (1,5) onto Fruit_3 at (2,5): the
  // coin is gone, one Fruit_2 stays at (2,5) and the other lands in (1,4).
  const std::vector<PlayedDrop> drops = {
      {"merge", {1, 1}, {2, 1}, {{{1, 1}, ""}, {{2, 1}, "Desserts_2"}}},
      {"move", {4, 1}, {5, 1}, {{{4, 1}, ""}, {{5, 1}, "Fruit_1"}}},
      {"swap", {7, 1}, {7, 3}, {{{7, 1}, "Candy_2"}, {{7, 3}, "Desserts_3"}, {{6, 3}, "Flower_4"}}},
      {"clean", {1, 3}, {2, 3}, {{{1, 3}, ""}, {{2, 3}, "Flower_2"}}},
      {"universal", {4, 3}, {5, 3}, {{{4, 3}, ""}, {{5, 3}, "Candy_2"}}},
      {"split", {1, 5}, {2, 5}, {{{1, 5}, ""}, {{2, 5}, "Fruit_2"}, {{1, 4}, "Fruit_2"}}},
      {"push", {7, 7}, {5, 5}, {{{7, 7}, ""}, {{5, 5}, "Flower_1"}, {{4, 5}, "Candy_3"}}},
      {"fly back from a locked item", {1, 7}, {2, 7}, {{{1, 7}, "Desserts_1"}, {{2, 7}, "Flower_3!"}}},
  };
  json cells = json::array();
  for (auto& [name, x, y, locked] : board) {
    json r = {{"name", name}, {"x", x}, {"y", y}};
    if (locked) r["lock"] = true;
    cells.push_back(r);
  }
  const std::string db = profile + "/native.db";
  ASSERT_TRUE(StoreText(db, "LevelData_MergeMapConfig", cells.dump()));
  ASSERT_TRUE(MarkTutorialsSeen(db));
  json remote = json::object();
  if (std::filesystem::exists(profile + "/remote_config.json"))
    remote = json::parse(FileText(profile + "/remote_config.json"), nullptr, false);
  // Only this entry is replaced; other settings already in the file are kept. The nested braces
  // become objects because each inner pair starts with a string, giving
  // {"all":{"Coin_1":{"Categories":"clean"}, ...}}.
  remote["object_config"] = {{"all",
                              {{"Coin_1", {{"Categories", "clean"}}},
                               {"Coin_2", {{"Categories", "splitUp"}}},
                               {"Energy_1", {{"Categories", "universal"}}}}}};
  std::ofstream(profile + "/remote_config.json") << remote.dump();

  const std::string shots = std::filesystem::absolute("drop-shots").string();
  std::filesystem::create_directories(shots);
  std::string script = "wait 20\ntapobject Btn_Start\nwait 3\nscreenshot " + shots + "/before.png\n";
  // The first drop becomes "dragcell 1 1 2 1 0.5" followed by "wait 1.5".
  for (const auto& d : drops)
    script += "dragcell " + std::to_string(d.from.x) + " " + std::to_string(d.from.y) + " " + std::to_string(d.to.x) +
              " " + std::to_string(d.to.y) + " 0.5\nwait 1.5\n";
  script += "screenshot " + shots + "/after.png\n";
  std::ofstream(dir.path() + "/drops.txt") << script;
  ProcessResult run = RunProcess(
      {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--script", dir.path() + "/drops.txt"},
      env, dir.path() + "/err1.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("script line"), std::string::npos) << "a scripted step found nothing to act on:\n" << run.err;

  json saved = json::parse(ReadStore(db).at("LevelData_MergeMapConfig"), nullptr, false);
  ASSERT_TRUE(saved.is_array()) << saved.dump();
  std::map<Vector2Int, std::string> at;
  // Names are appended rather than assigned, so two records saved for the same cell join into one
  // string that matches no expectation. Cells without a record stay empty, which is what "" in the
  // table asks for.
  for (auto& r : saved)
    at[Vector2Int{r.value("x", 0), r.value("y", 0)}] += r.value("name", "?") + (r.value("lock", false) ? "!" : "");
  for (const auto& d : drops) {
    SCOPED_TRACE(d.what);
    for (const auto& [cell, want] : d.after) EXPECT_EQ(at[cell], want) << cell.ToString() << "\n" << saved.dump();
  }
}

}  // namespace
}  // namespace kastel::test
