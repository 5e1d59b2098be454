#include <filesystem>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "board/model/MergeItemChain.h"
#include "board/model/MergeItemDefinition.h"
#include "board/panels/UIPanel_Merge.h"
#include "core/AssetSystem.h"
#include "core/GameTerms.h"
#include "engine/render/Texture.h"
#include "game/Currencies.h"
#include "progress/collection/BookSaveSystem.h"
#include "progress/collection/CollectionItems.h"
#include "progress/collection/CollectionsFrame.h"
#include "progress/collection/UIPanel_Collection.h"
#include "shell/UI_MainMenu.h"
#include "src/board/BoardTestSupport.h"
#include "src/shell/ShellTestSupport.h"
#include "ui/HVPageView.h"

namespace kastel::test {
namespace {

using S = MergeItemDiscoveryState;

TEST(CollectionLayout, FramesGrowByRowsOfFourAndArrowsStopAtRowEnds) {
  struct Case {
    int32_t items, height;
  } heights[] = {{0, 480}, {1, 480}, {4, 480}, {5, 720}, {8, 720}, {9, 960}, {12, 960}, {13, 1200}};
  for (auto c : heights) EXPECT_EQ(UIPanel_Collection::FrameHeight(c.items), c.height) << c.items;
  // Cell k of a frame: four to a row, 235 apart, rows 240 down.
  struct Pos {
    int32_t k;
    float x, y;
  } cells[] = {{0, 0, 0}, {3, 705, 0}, {4, 0, -240}, {9, 235, -480}};
  for (auto c : cells) {
    auto p = CollectionsFrame::CalculateItemPositionByCount(c.k);
    EXPECT_FLOAT_EQ(p.x, c.x) << c.k;
    EXPECT_FLOAT_EQ(p.y, c.y) << c.k;
  }
  // The arrow points to the next item of the row: none after a row's last cell or the chain's last.
  engine::GameObject go("cell");
  auto* cell = go.AddComponent<CollectionItems>();
  auto* arrow = engine::GameObject::CreateChild(go.transform(), "arrowGO", true);
  cell->arrowGO = arrow;
  struct Arrow {
    int32_t id, count;
    bool shown;
  } arrows[] = {{0, 4, true}, {2, 4, true}, {3, 4, false}, {3, 5, false}, {4, 5, false}, {4, 6, true}, {7, 9, false}};
  for (auto a : arrows) {
    cell->SetupItemArrowActivity(a.id, a.count);
    EXPECT_EQ(arrow->activeSelf(), a.shown) << a.id << " of " << a.count;
  }
}

// The whole game booted to the main menu on a fresh profile.
class CollectionPageTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(Boot());
    RunFrames(40);
    menu = UI_MainMenu::Instance();
    ASSERT_NE(menu, nullptr);
    page = menu->CollectionPage();
    ASSERT_NE(page, nullptr);
  }
  void Restart_() {
    Restart();
    ASSERT_TRUE(Boot());
    RunFrames(40);
    menu = UI_MainMenu::Instance();
    page = menu->CollectionPage();
    ASSERT_NE(page, nullptr);
  }
  void Enter() {
    HVPageView::SkipToPage(UI_MainMenu::kCollection);
    RunFrames(60);
  }
  CollectionsFrame* FrameOf(const std::string& title) {
    for (auto& r : page->frameDataArray())
      if (r._frameTile == title && r.item) return static_cast<CollectionsFrame*>(r.item.get());
    return nullptr;
  }
  CollectionItems* Cell(const std::string& title, const std::string& item) {
    CollectionsFrame* f = FrameOf(title);
    if (!f) return nullptr;
    for (auto& c : f->collectionItemList)
      if (c && c->ItemName == item) return c.get();
    return nullptr;
  }
  static bool RedPoint(UI_MainMenu* m) { return m->redPoint[UI_MainMenu::kCollection]->activeSelf(); }
  UI_MainMenu* menu = nullptr;
  UIPanel_Collection* page = nullptr;
};

TEST_F(CollectionPageTest, ThePageListsEveryBookChainAsStackedFramesWithPictures) {
  // Every chain whose first item joins the book, in chain order; frames stack 60 apart.
  std::vector<std::string> chains;
  for (auto& [key, chain] : MergeItemChain::TotalChainsDict()) {
    auto items = UIPanel_Collection::ChainItems(chain.get());
    if (!items.empty() && items.front()->NeedJoinCollection) chains.push_back(key);
  }
  auto& records = page->frameDataArray();
  ASSERT_EQ(records.size(), chains.size());
  ASSERT_GE(records.size(), 2u);
  float above = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].chain, chains[i]);
    EXPECT_EQ(records[i].height, UIPanel_Collection::FrameHeight(records[i].itemTotalCount));
    EXPECT_FLOAT_EQ(records[i].localPos.y, -(60 + above) - 60.0f * static_cast<float>(i) - records[i].height / 2);
    EXPECT_FLOAT_EQ(records[i].localPos.x, 540);
    above += static_cast<float>(records[i].height);
  }
  // A fresh book holds only what the first board showed: those frames wait for a claim.
  for (auto& r : records) {
    bool waiting = false;
    for (auto* d : UIPanel_Collection::ChainItems(page->ChainOf(r))) waiting |= d->m_discoveryState() == S::Unlock;
    EXPECT_EQ(UIPanel_Collection::claimedItemDict().ContainsKey(r._frameTile), waiting) << r._frameTile;
  }
  Enter();
  CollectionsFrame* first = FrameOf(records[0]._frameTile);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->frameTitle->text, "? ? ?");
  EXPECT_NE(first->discoveredProgress->text.find(": 0/" + std::to_string(records[0].itemTotalCount)),
            std::string::npos);
  EXPECT_EQ(first->collectionItemList.size(), static_cast<size_t>(records[0].itemTotalCount));
  for (auto& e : RealErrors()) ADD_FAILURE() << e;

  // Claim a few, so the picture shows each state: found, to claim, unknown.
  GameManager* gm = GameManager::Instance();
  for (auto* n : {"Desserts_1", "Desserts_2", "Desserts_3", "Candy_1"}) gm->TryNewDiscoveryItem(n);
  HVPageView::SkipToPage(UI_MainMenu::kPlay);
  RunFrames(30);
  Enter();
  Cell(records[0]._frameTile, "Desserts_1")->DiscoveredItem();
  Cell(records[0]._frameTile, "Desserts_2")->DiscoveredItem();
  RunFrames(90);
  const std::string shots = std::filesystem::absolute("collection-shots").string();
  std::filesystem::create_directories(shots);
  ASSERT_TRUE(engine::UI::SaveScreenshot(shots + "/collection_page.png"));
  EXPECT_EQ(first->frameTitle->text, GameTerms::Get(records[0]._frameTile));
}

// Out of view, the page holds its records but no frames; every way the pager can show it makes them
// first: a press on a page beside it (a drag may follow), or a turn (the slide passes it).
TEST_F(CollectionPageTest, TheFramesAreMadeWhenThePagerComesNear) {
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  const std::vector<Case> cases = {
      {"a drag from the play page",
       [this] {
         Pointer({540, 900}, true);
         Pointer({640, 900}, true, 3);
       }},
      {"a turn to the shop", [] { HVPageView::SkipToPage(UI_MainMenu::kShop); }},
      {"a turn to the collection", [] { HVPageView::SkipToPage(UI_MainMenu::kCollection); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart_();
    ASSERT_GE(page->frameDataArray().size(), 2u);
    EXPECT_TRUE(page->frameData.empty()) << "frames were made while the page was out of view";
    c.act();
    EXPECT_FALSE(page->frameData.empty());
    EXPECT_NE(FrameOf(page->frameDataArray()[0]._frameTile), nullptr);
    Pointer({640, 900}, false);
    RunFrames(30);
  }
  for (auto& e : RealErrors()) ADD_FAILURE() << e;
}

TEST_F(CollectionPageTest, AClaimPaysOnceSavesAtOnceAndClearsTheRedPoint) {
  const std::string title = MergeItemDefinition::Find("Fruit_1")->ChainName();
  const MergeRewardItem reward = MergeItemDefinition::Find("Fruit_1")->BookUnlockReward;
  ASSERT_FALSE(reward.name.empty());
  ASSERT_TRUE(GameManager::Instance()->TryNewDiscoveryItem("Fruit_1"));
  // Back from a board: the tab shows that something waits.
  UIPanel_Merge::onEnterAndRefreshRedPointState().Invoke();
  EXPECT_TRUE(UIPanel_Collection::claimedItemDict().ContainsKey(title));
  EXPECT_TRUE(RedPoint(menu));

  Enter();
  EXPECT_FALSE(RedPoint(menu));
  // Entering scrolls to the first claimable frame; the list builds the frames near the view.
  int32_t index =
      UIPanel_Collection::claimedItemDict().Find(title) ? *UIPanel_Collection::claimedItemDict().Find(title) : -1;
  ASSERT_GE(index, 0);
  EXPECT_EQ(page->FirstClaimableFrame() <= index, true);
  page->wrapContent->SpringToItem(index, false);
  RunFrames(2);
  CollectionItems* cell = Cell(title, "Fruit_1");
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->DiscoveryState, S::Unlock);
  EXPECT_TRUE(cell->boxGO->activeSelf());
  EXPECT_FALSE(cell->undiscoveredGO->activeSelf());

  bool gems = reward.name == "gems";
  auto wallet = [gems] { return gems ? Currencies::Gems() : Currencies::Coins(); };
  int32_t before = wallet();
  cell->clickableGO->onClick.Invoke();
  // Credited and recorded in the same step, before any flight lands.
  EXPECT_EQ(wallet(), before + reward.num);
  EXPECT_EQ(BookSaveSystem::Instance()->StateOf("Fruit_1"), S::Discovered);
  EXPECT_EQ(SaveUtils::GetString("BookMap_Fruit_1", ""), R"({"prefab":"Fruit_1","state":"discovered"})");
  EXPECT_FALSE(UIPanel_Collection::claimedItemDict().ContainsKey(title));
  EXPECT_FALSE(cell->boxGO->activeSelf());
  EXPECT_TRUE(cell->discoveredGO->activeSelf());
  EXPECT_EQ(FrameOf(title)->currentUnlockCount, 1);
  // A second press, or a direct second claim, pays nothing.
  cell->clickableGO->onClick.Invoke();
  cell->DiscoveredItem();
  EXPECT_EQ(wallet(), before + reward.num);
  // Leaving the page shows the red point exactly while another frame still waits.
  HVPageView::SkipToPage(UI_MainMenu::kPlay);
  RunFrames(30);
  EXPECT_EQ(RedPoint(menu), !UIPanel_Collection::claimedItemDict().empty());

  // A stop right after the claim keeps both the reward and the claim.
  Restart_();
  EXPECT_EQ(wallet(), before + reward.num);
  EXPECT_EQ(BookSaveSystem::Instance()->StateOf("Fruit_1"), S::Discovered);
  EXPECT_FALSE(UIPanel_Collection::claimedItemDict().ContainsKey(title));
}

TEST_F(CollectionPageTest, AChainWithAGapDrawsTheItemsItHasAndRewardlessItemsCountAsFound) {
  // A chain of levels 1, 2 and 4; level 2 carries no book reward.
  MergeItemDefinition::TotalDefinitionsDict().Clear();
  MergeItemDefinition::TotalCategoryObjects().clear();
  MergeItemChain::TotalChainsDict().Clear();
  MergeItemDefinition::LoadDefinition(Json(R"({"MergeObjectConfig":{
    "1":{"ItemID":1,"PrefabName":"Gap_1","Level":1,"Categories":"simple","IllustrationJoin":"true",)"
                                           R"("Key - Chain":"Item/Chain/Gap","PrefabUnlockReward":"coins,1"},
    "2":{"ItemID":2,"PrefabName":"Gap_2","Level":2,"Categories":"simple","IllustrationJoin":"true",)"
                                           R"("Key - Chain":"Item/Chain/Gap"},
    "4":{"ItemID":4,"PrefabName":"Gap_4","Level":4,"Categories":"simple","IllustrationJoin":"true",)"
                                           R"("Key - Chain":"Item/Chain/Gap","PrefabUnlockReward":"coins,1"},
    "9":{"ItemID":9,"PrefabName":"Off_1","Level":1,"Categories":"simple","Key - Chain":"Item/Chain/Off"}
  }})"));
  auto* go = AssetSystem::Instance()->Instantiate("UIPanel_Collection", menu->transform());
  ASSERT_NE(go, nullptr);
  auto* fresh = go->GetComponent<UIPanel_Collection>();
  fresh->OnInitUI();
  RunFrames(5);
  ASSERT_EQ(fresh->frameDataArray().size(), 1u);  // the chain that stays out of the book has no frame
  auto& r = fresh->frameDataArray()[0];
  EXPECT_EQ(r.itemTotalCount, 3);
  EXPECT_EQ(r.height, 480);
  ASSERT_TRUE(r.item);
  auto* frame = static_cast<CollectionsFrame*>(r.item.get());
  std::vector<std::string> names;
  for (auto& c : frame->collectionItemList) names.push_back(c->ItemName);
  EXPECT_EQ(names, (std::vector<std::string>{"Gap_1", "Gap_2", "Gap_4"}));
  EXPECT_FALSE(frame->collectionItemList[2]->arrowGO->activeSelf());
  // Without a reward there is nothing to claim: found at once, and recorded so.
  EXPECT_EQ(frame->collectionItemList[1]->DiscoveryState, S::Discovered);
  EXPECT_EQ(BookSaveSystem::Instance()->StateOf("Gap_2"), S::Discovered);
  EXPECT_EQ(frame->collectionItemList[0]->DiscoveryState, S::Undiscovered);
  EXPECT_EQ(frame->currentUnlockCount, 1);
  EXPECT_NE(frame->discoveredProgress->text.find(": 1/3"), std::string::npos);
  // A claim on a cell without reward logs and changes nothing.
  frame->collectionItemList[1]->DiscoveredItem();
  EXPECT_TRUE(Logged("Gap_2为空"));
  EXPECT_EQ(frame->currentUnlockCount, 1);
}

}  // namespace
}  // namespace kastel::test
