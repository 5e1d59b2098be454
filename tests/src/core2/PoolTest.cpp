/*
 * Checks how board item views are built, returned, kept for reuse and preloaded. A view is taken
 * from the pool or built, gets its item data, and on return that data decides whether it is kept,
 * inactive, or destroyed. The pools and the level manager are singletons, so tests clear or count
 * their contents explicitly. Destruction is seen through weak references after a frame has run,
 * because raw pointers cannot tell that an object is gone. Bubbles and interface objects go
 * through the same kind of calls but are not kept.
 */
#include <gtest/gtest.h>

#include "AssetFixture.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "board/view/BoardItemPools.h"
#include "board/view/MergeItem.h"
#include "core/AssetSystem.h"
#include "core/SystemMonoEvent.h"

class PoolTest : public AssetFixture {
 protected:
  void SetUp() override {
    AssetFixture::SetUp();
    parent = engine::GameObject::Create("board");
  }
  void TearDown() override {
    // The level manager outlives the test, so a map registered by the preload test would otherwise
    // reach the next one.
    MergeLevelManager::Instance().totalMapDataDict.Clear();
    AssetFixture::TearDown();
  }
  // Passing false for definition leaves the item without one, which is one of the reasons to
  // refuse a view on return.
  static std::shared_ptr<MergeItemData> Data(const std::string& name, int level, bool definition = true) {
    std::shared_ptr<MergeItemDefinition> def;
    if (definition) {
      def = std::make_shared<MergeItemDefinition>();
      def->Level = level;
    }
    return MergeItemData::Create(name, Vector2Int(0, 0), def);
  }
  MergeItem* Spawn(const std::string& name, int level) {
    MergeItem* m = BoardItemPools::Instance().SpawnMergeItem(name, parent->transform());
    // Spawning does not fill in the item data here, yet the return reads name and level from it.
    // The null check covers names for which no view can be built.
    if (m) m->ItemData = Data(name, level);
    return m;
  }
  size_t Pooled(const std::string& name) {
    auto& d = BoardItemPools::Instance().mergeItemPoolDict;
    // Uses find and not the index operator, so that asking for a count does not create an empty
    // pool.
    auto it = d.find(name);
    return it == d.end() ? 0 : it->second.size();
  }
  engine::GameObject* parent = nullptr;
};

TEST_F(PoolTest, NewViewHasItsThreeParts) {
  MergeItem* m = BoardItemPools::Instance().SpawnMergeItem("A", parent->transform());
  ASSERT_NE(m, nullptr);
  auto* root = m->gameObject();
  EXPECT_EQ(root->name(), "A");
  EXPECT_EQ(root->tag(), "Item");
  EXPECT_EQ(root->layer(), AssetSystem::kUILayer);
  EXPECT_TRUE(root->activeSelf()) << "a newly built view is active";
  ASSERT_TRUE(m->spriteRootTran);
  EXPECT_EQ(m->spriteRootTran->name(), "SpriteRoot");
  EXPECT_EQ(m->spriteRootTran->parent(), root->transform());
  ASSERT_TRUE(m->mainIconSprite);
  EXPECT_EQ(m->mainIconSprite->name(), "A");
  EXPECT_EQ(m->mainIconSprite->transform()->parent(), m->spriteRootTran.get());
  EXPECT_EQ(BoardItemPools::Instance().SpawnMergeItem("", parent->transform()), nullptr);
  // Counted beforehand so that a root object left under the parent by the failed spawn would show
  // up.
  int before = parent->transform()->childCount();
  EXPECT_EQ(BoardItemPools::Instance().SpawnMergeItem("NoArt", parent->transform()), nullptr);
  EXPECT_EQ(parent->transform()->childCount(), before) << "no half-built view is left";
}

// The first case meets every condition and each other case breaks one: level, cycle flag,
// definition, icon or name. Level 2 is kept and level 4 is not.
TEST_F(PoolTest, ReturnRules) {
  auto* a = AssetSystem::Instance();
  struct Case {
    const char* what;
    int level;
    bool cycle;
    bool definition;
    bool art;
    std::string name;
    bool pooled;
  };
  for (const Case& c :
       {Case{"level 2", 2, true, true, true, "A", true}, Case{"level 4", 4, true, true, true, "A", false},
        Case{"no cycle", 1, false, true, true, "A", false}, Case{"no definition", 1, true, false, true, "A", false},
        Case{"no art", 1, true, true, false, "A", false}, Case{"no name", 1, true, true, true, "", false}}) {
    // Forgets the view kept by an earlier case; otherwise the spawn could return it and the counts
    // would carry over.
    BoardItemPools::Instance().mergeItemPoolDict.clear();
    MergeItem* m = BoardItemPools::Instance().SpawnMergeItem("A", parent->transform());
    ASSERT_NE(m, nullptr);
    // The pool key comes from this data and not from the spawned name: with an empty name here the
    // view built as "A" is destroyed.
    m->ItemData = Data(c.name, c.level, c.definition);
    if (!c.art) {
      // Destroyed at once, so the icon reference is already empty when the view is returned.
      engine::Object::DestroyImmediate(m->mainIconSprite.get());
    }
    engine::Ref<engine::GameObject> ref(m->gameObject());
    BoardItemPools::Instance().UnspawnMergeItem(m, c.cycle);
    // Gives a pending destruction a frame to take effect before the reference is read.
    RunFrames(1);
    EXPECT_EQ(static_cast<bool>(ref), c.pooled) << c.what;
    EXPECT_EQ(Pooled(c.name), c.pooled ? 1u : 0u) << c.what;
    if (ref) {
      EXPECT_FALSE(ref->activeSelf()) << c.what;
      EXPECT_EQ(ref->transform()->parent(), a->poolRoot()) << c.what;
    }
  }
}

TEST_F(PoolTest, AtMostTwoPerNameAndNoDuplicates) {
  MergeItem* v1 = Spawn("A", 2);
  MergeItem* v2 = Spawn("A", 2);
  MergeItem* v3 = Spawn("A", 2);
  // v1 goes in first and v2 second, which fills the pool; v3 then finds no room.
  BoardItemPools::Instance().UnspawnMergeItem(v1);
  BoardItemPools::Instance().UnspawnMergeItem(v1);
  EXPECT_EQ(Pooled("A"), 1u) << "the same view twice is one entry";
  BoardItemPools::Instance().UnspawnMergeItem(v2);
  engine::Ref<engine::GameObject> third(v3->gameObject());
  BoardItemPools::Instance().UnspawnMergeItem(v3);
  RunFrames(1);
  EXPECT_EQ(Pooled("A"), 2u);
  EXPECT_FALSE(third) << "a third idle view is destroyed";

  // Takes v2 off the top and leaves v1 as the only entry. It is still inactive, so the caller has
  // to activate it.
  MergeItem* again = BoardItemPools::Instance().SpawnMergeItem("A", parent->transform());
  EXPECT_EQ(again, v2) << "the top of the stack comes first";
  EXPECT_FALSE(again->gameObject()->activeSelf()) << "a pooled view comes back inactive";
  EXPECT_EQ(again->transform()->parent(), parent->transform());
  EXPECT_TRUE(again->enabled());

  // A pooled view destroyed meanwhile is dropped and a new one is built.
  engine::Object::DestroyImmediate(v1->gameObject());
  // The only entry left is the destroyed v1. An active result shows that the view was newly built,
  // since pooled ones come back inactive.
  MergeItem* fresh = BoardItemPools::Instance().SpawnMergeItem("A", parent->transform());
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->gameObject()->activeSelf());
  BoardItemPools::Instance().CleanMergeItem();
  EXPECT_EQ(Pooled("A"), 0u);
}

TEST_F(PoolTest, PreloadFollowsTheMainBoard) {
  ItemDict items;
  int x = 0;
  // Each item gets its own cell, as equal positions would overwrite one another. Three "A" items
  // meet the limit of two, so one of them adds nothing.
  for (auto [name, level] : {std::pair{"A", 1}, {"A", 1}, {"A", 1}, {"B", 8}})
    items[Vector2Int(x++, 0)] = Data(name, level);
  // The map is registered before the coroutine starts, because the preload takes its names from
  // the main board.
  MergeLevelManager::Instance().totalMapDataDict.Set(
      MergeLevelManager::MapName_Main(),
      std::make_shared<MergeMapData>(MergeLevelManager::MapName_Main(), GridDict{}, items));
  auto* host = Torvel::Common::SystemMonoEvent::Instance();
  host->StartCoroutine(BoardItemPools::Instance().PreloadMergeItems());
  RunFrames(2);
  EXPECT_EQ(Pooled("A"), 2u);
  // The level limit applies to returned views only; by that rule level 4 was already refused.
  EXPECT_EQ(Pooled("B"), 1u) << "a level-8 item is preloaded like any other";
  for (auto& ref : BoardItemPools::Instance().mergeItemPoolDict["A"]) EXPECT_FALSE(ref->gameObject()->activeSelf());
}

TEST_F(PoolTest, BubblesAndInterfaceObjectsAreNeverKept) {
  auto* a = AssetSystem::Instance();
  BubbleItem* b = BoardItemPools::Instance().SpawnBubbleItem(parent->transform());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->gameObject()->layer(), AssetSystem::kUILayer);
  engine::Ref<engine::GameObject> bref(b->gameObject());
  // A returned bubble is destroyed and its queue stays empty, so every spawn has to build a new
  // one.
  BoardItemPools::Instance().UnspawnBubbleItem(b);
  RunFrames(1);
  EXPECT_FALSE(bref);
  EXPECT_TRUE(BoardItemPools::Instance().BubbleItemPoolQueue.empty());
  BoardItemPools::Instance().UnspawnBubbleItem(nullptr);  // logged, no crash

  engine::GameObject* ui = a->SpawnUI("Effect_Boom", parent->transform());
  ASSERT_NE(ui, nullptr);
  EXPECT_TRUE(ui->activeSelf());
  engine::Ref<engine::GameObject> uref(ui);
  a->UnspawnUI("Effect_Boom", ui);
  RunFrames(1);
  EXPECT_FALSE(uref);
  engine::GameObject* next = a->SpawnUI("Effect_Boom", parent->transform());
  ASSERT_NE(next, nullptr);
  // Asking for three objects in advance leaves the pool empty and nothing under the pool root, so
  // callers cannot count on prepared objects.
  a->PrewarmUI("Effect_Boom", 3);
  RunFrames(1);
  EXPECT_TRUE(a->gameObjectPoolDict["Effect_Boom"].empty());
  EXPECT_EQ(a->poolRoot()->childCount(), 0);
}
