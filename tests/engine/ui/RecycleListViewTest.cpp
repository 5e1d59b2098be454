// The recycling list: cells only for rows in view, reused while scrolling, the reader's place kept
// over a reload; and the script's wait for a named object.
#include <set>

#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/ui/RecycleListView.h"
#include "engine/ui/ScriptPlayer.h"
#include "engine/ui/ScrollRect.h"

namespace kastel::test {
namespace {

using engine::GameObject;

// Sets up a view 1000 high over a list of uneven rows. The list asks for its count, sizes and
// cells through callbacks, so a test changes rows and calls Reload.
class RecycleList : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    GameObject* canvas = MakeCanvas();
    GameObject* view = Box(canvas, "View", {0, 0}, {600, 1000});
    scroll = view->AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    GameObject* content = Box(view, "Content", {0, 0}, {600, 0});
    scroll->content = content->rectTransform();
    list = view->AddComponent<engine::RecycleListView>();
    list->scroll = scroll;
    list->count = [this] { return rows; };
    // Even rows are 100 high and odd ones 150, so positions can't be worked out by multiplying an
    // index by one height.
    list->size = [](int32_t i) { return i % 2 ? 150.0f : 100.0f; };
    // Given an old cell it renames and returns it; given null it builds one and counts it in made.
    // The name follows the row, which is what waitobject looks for.
    list->cell = [this](int32_t i, GameObject* reuse) {
      GameObject* go = reuse ? reuse : Box(scroll->content->gameObject(), "Cell", {0, 0}, {600, 100});
      if (!reuse) ++made;
      go->set_name("Cell" + std::to_string(i));
      return go;
    };
  }
  std::vector<int32_t> Shown() const {
    std::vector<int32_t> out;
    for (auto& [i, go] : list->Visible()) out.push_back(i);
    return out;
  }
  engine::ScrollRect* scroll = nullptr;
  engine::RecycleListView* list = nullptr;
  int32_t rows = 1000;
  int made = 0;
};

TEST_F(RecycleList, MakesCellsOnlyForTheRowsInViewAndReusesThem) {
  list->Reload(false);
  EXPECT_FLOAT_EQ(list->ContentHeight(), 500 * 100 + 500 * 150);
  EXPECT_EQ(Shown().front(), 0);
  const int first = made;
  // Four pairs of rows at 250 each fill the 1000-high view, so about eight cells are needed and 15
  // leaves room to spare.
  EXPECT_LT(first, 15) << "a thousand rows, a screenful of cells";
  for (int32_t to : {10, 500, 999, 3}) {
    SCOPED_TRACE(to);
    list->JumpTo(to);
    RunFrames(1);
    ASSERT_FALSE(Shown().empty());
    EXPECT_LE(Shown().front(), to);
    EXPECT_GE(Shown().back(), to);
  }
  // The slack of two is there because a view starting partway through a row can touch more rows
  // than one starting at a row's top.
  EXPECT_LE(made, first + 2) << "scrolling reuses the cells it has";
}

TEST_F(RecycleList, AReloadKeepsTheReadersPlace) {
  list->Reload(false);
  list->JumpTo(200);
  const int32_t before = list->FirstVisible();
  rows = 1005;
  list->Reload(true);
  EXPECT_EQ(list->FirstVisible(), before) << "rows added below move nothing";

  list->JumpToEnd();
  rows = 1010;
  list->Reload(true);
  EXPECT_EQ(Shown().back(), 1009) << "a reader at the end sees the new rows";

  rows = 0;
  list->Reload(true);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(RecycleList, AScriptWaitsForANamedObject) {
  list->Reload(false);
  engine::ScriptPlayer player;
  std::string error;
  ASSERT_TRUE(player.LoadText("waitobject Cell3 2\nwaitobject Cell900 0.5\n", error)) << error;
  // The line without its seconds is refused, so the good script is loaded again before playing.
  ASSERT_FALSE(player.LoadText("waitobject Cell3\n", error));
  ASSERT_TRUE(player.LoadText("waitobject Cell3 2\nwaitobject Cell900 0.5\n", error));
  player.Step(0.1f);
  EXPECT_EQ(player.errors().size(), 0u);
  // Cell3 is found at once, but row 900 is out of view, so its wait runs out after 0.5 seconds.
  // Ten steps of 0.1 cover that.
  for (int i = 0; i < 10 && !player.done(); ++i) player.Step(0.1f);
  EXPECT_TRUE(player.done());
  ASSERT_EQ(player.errors().size(), 1u) << "the row far below is not shown";
  EXPECT_NE(player.errors()[0].find("line 2"), std::string::npos);
}

}  // namespace
}  // namespace kastel::test
