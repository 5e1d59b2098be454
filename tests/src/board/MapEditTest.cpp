#include "BoardTestSupport.h"
#include "board/model/MapEditSystem.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace kastel::test {
namespace {

class MapEditTest : public BoardTest {};

TEST_F(MapEditTest, CellShowsItsDataAndRebuildsItsItem) {
  auto* go = engine::GameObject::Create("cell");
  auto* img = go->AddComponent<engine::Image>();
  auto* button = go->AddComponent<engine::Button>();
  auto* label = engine::GameObject::Create("txt_grid")->AddComponent<engine::Text>();
  auto* grid = go->AddComponent<MapEditGrid>();
  grid->txt_grid = label;
  int made = 0;
  std::vector<engine::Ref<engine::GameObject>> views;
  BoardServices::Get().instantiateAsset = [&](const std::string& key, engine::Transform*) {
    ++made;
    auto* v = engine::GameObject::Create(key);
    views.emplace_back(v);
    return v;
  };
  int clicks = 0;
  MapEditGridData data{{3, 4}, true, "Candy_1", true, false};
  grid->RefreshPrefab(data, [&] { ++clicks; });
  EXPECT_FLOAT_EQ(img->color.r, 0.7f);
  EXPECT_EQ(label->text, "(3,4)");
  button->onClick.Invoke();
  EXPECT_EQ(clicks, 1);
  grid->RefreshPrefab(data, [&] { ++clicks; });
  EXPECT_EQ(made, 2);  // the last name is never kept, so the view is rebuilt
  EXPECT_FALSE(views[0]);
  data.prefabName.clear();
  data.active = false;
  grid->RefreshPrefab(data, nullptr);
  EXPECT_FALSE(views[1]);
  EXPECT_FLOAT_EQ(img->color.r, 0.0f);

  MapEditSystem::Instance().fileFullPath = "/tmp/maps/Level_3.json";
  EXPECT_EQ(MapEditSystem::Instance().MapKey(), "Level_3");
  EXPECT_EQ(MapEditSystem::configPath(), "Assets/TestConfigs/DebugMap");
  EXPECT_EQ(MapEditSystem::Instance().CurrentMapGridCount, (Vector2Int{7, 7}));
}

}  // namespace
}  // namespace kastel::test
