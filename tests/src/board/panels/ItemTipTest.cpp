/*
 * Checks what the item tips list and how they lay it out. Some tests call the look-ups or set up
 * single cells directly. The others take the player's way: put an item on the board, select it,
 * press the tip button, advance time, then fetch the open tip by name and cast it to
 * UIPanel_ItemTipBase to read its cells. Loot tables, item definitions and board hooks are shared
 * data, which the tests edit in place before the call that reads them.
 */
#include "PanelTestSupport.h"
#include "board/model/LootTable.h"
#include "board/panels/ItemTipData.h"
#include "board/panels/ItemTipPanels.h"
#include "board/panels/PanelAssets.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"
#include "game/BoardHooks.h"

namespace kastel::test {
namespace {

class ItemTipTest : public MergePanelTest {
 protected:
  // Registers the table under its id in the shared dictionary. A name that is itself a registered
  // id acts as a nested pool, so "Loot_B" listed inside Loot_A leads on to Loot_B's own names.
  static void Pool(const std::string& id, std::vector<std::string> names) {
    auto t = std::make_shared<LootTable>();
    t->id = id;
    for (auto& n : names) t->pool.rewardItemsList.emplace_back(MergeRewardItem(n, 1), 1);
    LootTable::LootTableDic().Set(id, t);
  }
};

TEST_F(ItemTipTest, PoolListingFollowsNestedPoolsAndStops) {
  Pool("Loot_A", {"x", "Loot_B"});
  Pool("Loot_B", {"y", "x"});
  Pool("Loot_Self", {"z"});
  EXPECT_TRUE(UIPanel_ItemTipBase::FindPrefabsFromPool("").empty());
  EXPECT_TRUE(UIPanel_ItemTipBase::FindPrefabsFromPool("Desserts_1").empty());
  EXPECT_TRUE(UIPanel_ItemTipBase::FindPrefabsFromPool("Loot_Missing").empty());
  auto ab = UIPanel_ItemTipBase::FindPrefabsFromPool("Loot_A");
  // The two pools give x, then y and x from the nested one, so x comes twice: this listing keeps
  // repeats.
  ASSERT_GE(ab.size(), 3u);
  EXPECT_EQ(ab[0], "x");
  EXPECT_EQ(ab[1], "y");
  // A pool without a nested pool is read again until the look-ups run out.
  EXPECT_EQ(UIPanel_ItemTipBase::FindPrefabsFromPool("Loot_Self").size(), 51u);

  // Contents stop at the first repeat: x and y only.
  auto def = Def("Chest_1");
  def->PondId = "Loot_A";
  // With the auto-spawn list emptied, the names below can come only from the pond.
  def->autoSpawnPrefab.clear();
  EXPECT_EQ(UIPanel_ItemTipBase::ContentNames(*def, true), (std::vector<std::string>{"x", "y"}));
  std::vector<std::string> many;
  for (int i = 0; i < 20; ++i) many.push_back("i" + std::to_string(i));
  Pool("Loot_Many", many);
  def->PondId = "Loot_Many";
  // Twenty different names hold no repeat to stop at, so the cut at twelve is the list's own
  // limit.
  EXPECT_EQ(UIPanel_ItemTipBase::ContentNames(*def, false).size(), 12u);
  // A task box above every level of its table shows nothing; its own pond is not used.
  def->CategoryType = MergeItemCategoryType::taskBox;
  def->taskBoxPondDict = {{0, "Loot_A"}};
  orderLevel = 4;
  EXPECT_TRUE(UIPanel_ItemTipBase::ContentNames(*def, false).empty());
}

TEST_F(ItemTipTest, ChainCellsArrowsNumbersAndMasks) {
  auto* root = engine::GameObject::Create("root", true);
  std::vector<UI_ShowTip_Item*> cells;
  for (int i = 0; i < 10; ++i) {
    engine::GameObject* go = PanelAssets::Spawn("UI_ShowTip_Item", root->transform());
    ASSERT_TRUE(go);
    cells.push_back(go->GetComponent<UI_ShowTip_Item>());
    ASSERT_TRUE(cells.back());
    // Each cell gets its index and the chain's length, which is enough to place it and to decide
    // on its arrow.
    cells.back()->SetupItemPosition(i, 10);
  }
  // Rows hold four cells. With ten, cells 3 and 7 end a full row and 9 ends the chain, so those
  // three have no arrow to a next cell.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(cells[i]->m_ArrowGO->activeSelf(), i != 3 && i != 7 && i != 9) << i;
  // State 3 leaves the undiscovered tag off and state 1 turns it on, so the two cells below differ
  // by this answer.
  BoardHooks::Get().discoveryState = [](const std::string& n) { return n == "Desserts_1" ? 3 : 1; };
  cells[0]->RefreshChain(*Def("Desserts_1"), 0, true, false, false);
  cells[1]->RefreshChain(*Def("Desserts_2"), 1, false, false, false);
  EXPECT_EQ(cells[0]->m_Index->text, "1");
  // The tolerance of 0.001 is finer than one colour step (1/255, about 0.004), so a neighbouring
  // shade fails.
  EXPECT_NEAR(cells[0]->m_Index->color.g, 152 / 255.f, 1e-3);
  EXPECT_NEAR(cells[1]->m_Index->color.r, 169 / 255.f, 1e-3);
  EXPECT_TRUE(cells[0]->m_SelectBox->activeSelf());
  EXPECT_FALSE(cells[0]->m_UnDiscoveredTag->activeSelf());
  EXPECT_TRUE(cells[1]->m_UnDiscoveredTag->activeSelf());
  EXPECT_FALSE(cells[1]->SaveChainPrefab);
}

// The longest shipped chain of a producer (nine blenders) takes three rows; none of them may lie
// over the "can give" cells below.
TEST_F(ItemTipTest, TheOutputTipsChainGridTakesTheRowsItsChainNeeds) {
  UIPanel_Merge* p = OpenPanel();
  Select(p, Put("Blender_4", {1, 1}));
  p->btn_ItemTips->onClick.Invoke();
  Advance(1);
  UIPanelBase* tip = nullptr;
  ASSERT_TRUE(UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_ShowOutputTip", tip));
  auto* t = dynamic_cast<UIPanel_ItemTipBase*>(tip);
  ASSERT_TRUE(t);
  // Nine cells at four to a row make rows of 4, 4 and 1, the case in which the third row could
  // reach the cells below.
  ASSERT_EQ(t->allCollectionItemList.size(), 9u);
  ASSERT_FALSE(t->ItemsInContainList.empty());
  auto bounds = [](engine::Component* c) {
    return engine::RectTransformUtility::ScreenBounds(c->rectTransform(), nullptr);
  };
  // Both start beyond any real position, so the first cell measured replaces them. A rect's y is
  // its lower edge and y + height its upper one; the chain's lowest edge must not be below the
  // highest edge of the other group.
  float lowestChain = 1e9f, highestGive = -1e9f;
  for (auto& c : t->allCollectionItemList) lowestChain = std::min(lowestChain, bounds(c.get()).y);
  for (auto& c : t->ItemsInContainList) {
    engine::Rect r = bounds(c.get());
    highestGive = std::max(highestGive, r.y + r.height);
  }
  EXPECT_GE(lowestChain, highestGive) << "a chain cell lies over a can-give cell";
  engine::Rect window = bounds(t->m_ChainRoot->parent()->gameObject()->GetComponent<engine::Image>());
  EXPECT_LE(window.y, bounds(t->ItemsInContainList.back().get()).y) << "the window holds the last cell";
}

// A chain item's tip captions its row of origins only when the row shows some; the same tip opened
// again follows the item it is opened for.
TEST_F(ItemTipTest, TheComesFromCaptionShowsOnlyOverOrigins) {
  struct Row {
    std::vector<std::string> origins;
    bool caption;
  };
  // The empty row comes again after the filled one, so a caption left on from the second opening
  // would fail the third.
  const Row rows[] = {{{}, false}, {{"Blender_1"}, true}, {{}, false}};
  UIPanel_Merge* p = OpenPanel();
  auto def = Def("Desserts_1");
  // A copy, because the loop overwrites the list inside the definition and the last line puts it
  // back.
  const std::vector<std::string> shipped = def->originList;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.origins.size());
    def->originList = r.origins;
    Select(p, Put("Desserts_1", {1, 1}));
    p->btn_ItemTips->onClick.Invoke();
    Advance(1);
    UIPanelBase* tip = nullptr;
    ASSERT_TRUE(UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_ShowTip", tip));
    auto* t = dynamic_cast<UIPanel_ItemTipBase*>(tip);
    ASSERT_TRUE(t && t->m_LblDiscribe);
    EXPECT_EQ(t->m_LblDiscribe->gameObject()->activeSelf(), r.caption);
    EXPECT_EQ(t->containBgList.size(), r.origins.size());
    // Closed and given time to finish, so that the next round really opens the tip again.
    UISystem::Instance()->HideUI(tip);
    Advance(1);
  }
  def->originList = shipped;
}

TEST_F(ItemTipTest, WindowTypePicksTheTipAndATipOpensFromTheBar) {
  UIPanel_Merge* p = OpenPanel();
  Select(p, Put("Blender_4", {1, 1}));  // output tip
  p->btn_ItemTips->onClick.Invoke();
  Advance(1);
  UIPanelBase* tip = nullptr;
  ASSERT_TRUE(UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_ShowOutputTip", tip));
  auto* t = dynamic_cast<UIPanel_ItemTipBase*>(tip);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->prefabName, "Blender_4");
  EXPECT_FALSE(t->allCollectionItemList.empty());
  // The tip does not close the board panel below it.
  UIPanelBase* merge = nullptr;
  EXPECT_TRUE(UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Merge", merge));
  UISystem::Instance()->HideUI(tip);
  Advance(1);
  // The tip is read after it was hidden: its object is still there, but its chain cells must have
  // been given up.
  EXPECT_TRUE(t->allCollectionItemList.empty());
  auto def = Def("Desserts_1");
  def->WindowType = MergeItemWindowType::showBG;
  EXPECT_FALSE(ItemTips::Open(*def, false, false));
}

}  // namespace
}  // namespace kastel::test
