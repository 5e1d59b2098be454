#include "BoardTestSupport.h"
#include "board/model/MapEditSystem.h"
#include "board/model/NewBehaviourScript.h"
#include "board/view/BoardViewSetup.h"
#include "board/view/MergeItem.h"
#include "core/AssetSystem.h"
#include "engine/Transform.h"
#include "engine/anim/Skeleton.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Input.h"
#include "engine/ui/Selectable.h"
#include "game/GameScripts.h"

namespace kastel::test {
namespace {

class MapEditTest : public BoardTest {};

// The authored cell template, with the board view's item views and the asset loader behind it.
class MapEditCellTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    LoadShipped();
    GameScripts::RegisterAll();
    MapEditGrid::Register();
    BoardServices::Get().buildItemView = &BoardViewSetup::BuildItemView;
    std::string error;
    engine::GameObject* go = engine::PrefabLoader::Instantiate("MapEditGrid", nullptr, &error);
    ASSERT_TRUE(go) << error;
    cell = go->GetComponent<MapEditGrid>();
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->itemRoot && cell->txt_grid && cell->lockIcon && cell->InBox);
  }
  MapEditGrid* cell = nullptr;
};

TEST_F(MapEditCellTest, ItemNameShowsTheBoardsItemViewAndEmptyNameRemovesIt) {
  int clicks = 0;
  cell->RefreshPrefab({{2, 5}, true, "Desserts_1", false, false}, [&] { ++clicks; });
  ASSERT_TRUE(cell->prefab);
  engine::GameObject* view = cell->prefab.get();
  engine::Ref<engine::GameObject> first(view);
  EXPECT_EQ(view->transform()->parent(), cell->itemRoot.get());
  EXPECT_TRUE(view->activeInHierarchy());
  auto* item = view->GetComponent<MergeItem>();
  ASSERT_TRUE(item);
  ASSERT_TRUE(item->mainIconSprite);
  auto* picture = item->mainIconSprite->GetComponent<engine::Image>();
  ASSERT_TRUE(picture);
  EXPECT_TRUE(picture->sprite);
  // The view only shows the item: a tap on its picture goes to the cell's button.
  EXPECT_EQ(engine::ExecuteEvents::GetEventHandler<engine::IPointerClickHandler>(item->mainIconSprite.get()),
            cell->gameObject());
  cell->gameObject()->GetComponent<engine::Button>()->onClick.Invoke();
  EXPECT_EQ(clicks, 1);

  // A new name replaces the view at once; an empty one removes it.
  cell->RefreshPrefab({{2, 5}, true, "Candy_2", false, false}, nullptr);
  EXPECT_FALSE(first);
  ASSERT_TRUE(cell->prefab);
  EXPECT_EQ(cell->prefab->GetComponent<MergeItem>()->mainIconSprite->name(), "Candy_2");
  EXPECT_EQ(cell->itemRoot->childCount(), 1u);
  cell->RefreshPrefab({{2, 5}, true, "", false, false}, nullptr);
  EXPECT_FALSE(cell->prefab);
  EXPECT_EQ(cell->itemRoot->childCount(), 0u);

  // A name that is no item is an asset of the loader; an unknown one shows nothing.
  cell->RefreshPrefab({{2, 5}, true, "Icon_Reward_Coins", false, false}, nullptr);
  ASSERT_TRUE(cell->prefab);
  EXPECT_FALSE(cell->prefab->GetComponent<MergeItem>());
  cell->RefreshPrefab({{2, 5}, true, "No_Such_Item", false, false}, nullptr);
  EXPECT_FALSE(cell->prefab);
  EXPECT_EQ(cell->itemRoot->childCount(), 0u);
}

TEST_F(MapEditCellTest, GreyLevelMarkersAndLabelFollowTheCell) {
  struct Case {
    bool active, locked, inBox;
    float grey;
  } cases[] = {
      {false, true, true, 0.0f}, {true, true, true, 0.4f},   {true, false, true, 0.4f},
      {true, true, false, 0.7f}, {true, false, false, 1.0f},
  };
  auto* image = cell->gameObject()->GetComponent<engine::Image>();
  ASSERT_TRUE(image);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "active " << c.active << " locked " << c.locked << " in box " << c.inBox);
    cell->RefreshPrefab({{-1, 12}, c.active, "", c.locked, c.inBox}, nullptr);
    EXPECT_FLOAT_EQ(image->color.r, c.grey);
    EXPECT_FLOAT_EQ(image->color.g, c.grey);
    EXPECT_FLOAT_EQ(image->color.b, c.grey);
    EXPECT_FLOAT_EQ(image->color.a, 1.0f);
    EXPECT_EQ(cell->lockIcon->activeSelf(), c.locked);
    EXPECT_EQ(cell->InBox->activeSelf(), c.inBox);
    EXPECT_EQ(cell->txt_grid->text, "(-1,12)");
  }
}

TEST_F(MapEditTest, CellShowsItsDataAndRebuildsItsItem) {
  auto* go = engine::GameObject::Create("cell");
  auto* img = go->AddComponent<engine::Image>();
  auto* button = go->AddComponent<engine::Button>();
  auto* label = engine::GameObject::Create("txt_grid")->AddComponent<engine::Text>();
  auto* grid = go->AddComponent<MapEditGrid>();
  grid->txt_grid = label;
  int made = 0;
  std::vector<engine::Ref<engine::GameObject>> views;
  // The board view's item view stands in for the item the cell shows.
  BoardServices::Get().buildItemView = [&](const std::string& key, engine::Transform*) {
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

// The skin test component: releasing Q or W puts on its skin and resets the pose; a press alone
// or another key changes nothing.
TEST_F(MapEditTest, SkinSwapFollowsReleasedKeys) {
  auto data = std::make_shared<engine::anim::SkeletonData>();
  data->animations = {{"idle", 1.0f}};
  data->skins = {"default", "brick_color", "bomb_cross"};
  auto* go = engine::GameObject::Create("skin-test");
  auto* view = go->AddComponent<engine::anim::SkeletonWorldView>();
  view->skeletonDataAsset = data;
  view->Initialize(true);
  go->AddComponent<NewBehaviourScript>();
  RunFrames(1);
  auto* skeleton = view->skeleton();
  ASSERT_TRUE(skeleton);
  struct Step {
    engine::KeyCode key;
    bool down;
    const char* skin;
    int poses;
  } steps[] = {
      {engine::KeyCode::Q, true, "", 0},
      {engine::KeyCode::Q, false, "brick_color", 1},
      {engine::KeyCode::W, true, "brick_color", 1},
      {engine::KeyCode::W, false, "bomb_cross", 2},
      {engine::KeyCode::E, true, "bomb_cross", 2},
      {engine::KeyCode::E, false, "bomb_cross", 2},
  };
  int base = skeleton->setupPoseCount();
  for (const Step& s : steps) {
    // Input is sampled by the UI layer's stage, which these tests do not attach: one frame sees the key.
    engine::Input::QueueKey(s.key, s.down);
    engine::Input::Sample();
    RunFrames(1);
    engine::Input::Sample();
    RunFrames(1);
    EXPECT_EQ(skeleton->skinName(), s.skin) << "after key " << static_cast<int>(s.key) << (s.down ? " down" : " up");
    EXPECT_EQ(skeleton->setupPoseCount() - base, s.poses);
  }
}

}  // namespace
}  // namespace kastel::test
