#include <cstdlib>
#include <fstream>
#include <sstream>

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
  for (auto& rec : *list->list())
    if (auto d = MergeItemData::JsonToData(rec)) cells[d->GridPos] = d->PrefabName;
  EXPECT_EQ(cells[Vector2Int(3, 7)], "Desserts_2") << text;
  EXPECT_EQ(cells[Vector2Int(3, 8)], "Blender_4");
  // The output landed next to the producer, in the cell the merge left free.
  EXPECT_EQ(cells[Vector2Int(2, 7)], "Desserts_1") << text;
}

}  // namespace
}  // namespace kastel::test
