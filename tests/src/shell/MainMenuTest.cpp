#include <array>
#include <fstream>
#include <iterator>

#include "ShellTestSupport.h"
#include "board/model/BoardServices.h"
#include "core/StartupSteps.h"
#include "engine/render/Texture.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransformUtility.h"
#include "game/ShellHooks.h"
#include "game/TimeManager.h"
#include "progress/branch/BranchSystem.h"
#include "progress/collection/UIPanel_Collection.h"
#include "progress/daily/DailyActiveSystem.h"
#include "progress/daily/UI_Panel_Daily.h"
#include "shell/Page_Play.h"
#include "shell/TopResourceManager.h"
#include "shell/UI_MainMenu.h"
#include "shop/offers/GiftPackageManager.h"
#include "social/ChatSystem.h"
#include "social/LeagueManager.h"
#include "social/LeagueSystem.h"
#include "ui/HVPageView.h"
#include "ui/UI_Manager.h"

namespace kastel::test {
namespace {

class MainMenuTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(Boot());
    RunFrames(40);
    menu = UI_MainMenu::Instance();
    ASSERT_NE(menu, nullptr);
    pv = menu->PageView();
    ASSERT_NE(pv, nullptr);
  }
  // The starter gift waits in the gift queue with time to run.
  static void QueueStarterGift() {
    GiftPackageManager::Instance().GiftIndexList = {1001};
    GiftPackageManager::Instance().PushGiftEndTime = TimeManager::UtcNow().AddSeconds(3600);
  }
  // Whether the gift queue's popup is open; closes it, as the player would.
  bool TakeGiftPopup() {
    auto* popup = OpenPanel<UIPanelBase>("UIPanel_NovicePackage2");
    if (!popup) return false;
    UISystem::Instance()->HideUI(popup);
    RunFrames(30);
    return true;
  }
  UI_MainMenu* menu = nullptr;
  HVPageView* pv = nullptr;
};

// The front door: the shipped layout drawn after a real boot, with its named parts in place.
TEST_F(MainMenuTest, RendersThePlayPageWithItsTabsBarAndStart) {
  ASSERT_EQ(pv->Pages.size(), 5u);
  EXPECT_EQ(pv->CurrentPage(), UI_MainMenu::kPlay);
  EXPECT_EQ(menu->curPageIndex, UI_MainMenu::kPlay);
  engine::Transform* root = menu->transform();
  for (const char* name : {"Tab0", "Tab1", "Tab2", "Tab3", "Tab4", "IconPlayBg", "Btn_Start", "Btn_Setting",
                           "Btn_Email", "UIPanel_TopBanner", "actityTrans", "boxTrans", "trans_Spine"})
    EXPECT_TRUE(Find(root, name)) << name;
  EXPECT_EQ(TextOf(root, "text_startGame"), "Level 1");
  EXPECT_EQ(TextOf(Find(root, "Tab2"), "Label"), "Play");
  EXPECT_EQ(TextOf(Find(root, "Tab0"), "Label"), "Shop");
  // Page 0 holds the shop in its scroll view; page 4 is the dungeon page.
  EXPECT_TRUE(Find(Find(root, "Page0"), "scrollView"));
  EXPECT_TRUE(Find(Find(root, "Page4"), "dungeonScroll"));
  TopResourceManager* bar = TopResourceManager::Instance();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(TextOf(bar->gO_Coin->transform(), "lbl_Count"), "100");
  EXPECT_EQ(TextOf(bar->gO_Gem->transform(), "lbl_Count"), "100");
  EXPECT_EQ(TextOf(bar->gO_Energy->transform(), "lbl_Count"), "100");
  EXPECT_EQ(ShellHooks::Get().mainMenuPlayIcon(), Find(root, "IconPlayBg"));
  for (auto& e : RealErrors()) ADD_FAILURE() << e;

  std::string png = profileDir() + "/main_menu.png";
  ASSERT_TRUE(engine::UI::SaveScreenshot(png));
  auto tex = engine::Texture2D::LoadFile(png);
  ASSERT_TRUE(tex);
  auto at = [&](int x, int y) {
    const uint8_t* p = &tex->pixels()[(static_cast<size_t>(y) * tex->width() + x) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  auto start = at(540, 1920 - 450 - 140);  // inside the green Start button, above its caption
  EXPECT_GT(start[1], start[0] + 40);
  EXPECT_GT(start[1], start[2] + 40);
  auto tabbar = at(20, 1900);  // the dark tab bar
  EXPECT_LT(tabbar[0], 0x40);
  auto topbar = at(540, 150);  // the top bar's strip
  EXPECT_LT(topbar[0], 0x40);
  // A red point is a round dot: red in the middle, not in its corner.
  engine::Transform* dot = Find(Find(root, "Tab1"), "RedPoint");
  ASSERT_TRUE(dot);
  if (dot->gameObject()->activeInHierarchy()) {
    engine::Rect b = engine::RectTransformUtility::ScreenBounds(dot->gameObject()->rectTransform(), nullptr);
    auto mid = at(static_cast<int>(b.x + b.width / 2), 1920 - static_cast<int>(b.y + b.height / 2));
    auto corner = at(static_cast<int>(b.x + 2), 1920 - static_cast<int>(b.y + 2));
    EXPECT_GT(mid[0], mid[1] + 80) << "the red point is not red";
    EXPECT_FALSE(corner[0] > corner[1] + 80 && corner[0] > corner[2] + 80) << "the red point has square corners";
  }
}

TEST_F(MainMenuTest, PageEventsMoveRedPointsAndAreSilentForTheCurrentPage) {
  auto& n = ShellNeighbours::Get();
  // A frame of the collection to claim, and a team-mate's fresh help request in the team room.
  UIPanel_Collection::claimedItemDict().Set("frame", 1);
  auto help = std::make_shared<Torvel::Chat::ChatMsg_Helps>();
  help->speakerUID = "mate";
  help->need_helps = 5;
  help->sendDate = TimeManager::UtcNow();
  Torvel::League::LeagueSystem::Instance()._ChatSystem->ChatMsg.ChatMessage_InOrder->push_back(help);
  ASSERT_TRUE(LeagueManager::Instance()->IsShowRedPoint());
  std::vector<int32_t> leaguePages;
  auto turnTo = [&](int32_t page) {
    HVPageView::SkipToPage(page);
    leaguePages.push_back(LeagueManager::Instance()->currentPage);
  };
  auto red = [&](int i) { return menu->redPoint[i]->activeSelf(); };

  n.shopDailyRedPoint.Invoke(true);
  EXPECT_TRUE(red(0));
  n.collectionRedPointChanged.Invoke();
  EXPECT_TRUE(red(1));
  n.leagueMessageEvent.Invoke();
  EXPECT_TRUE(red(3));

  turnTo(UI_MainMenu::kShop);
  EXPECT_EQ(menu->curPageIndex, 0);
  EXPECT_FALSE(red(0));
  n.shopDailyRedPoint.Invoke(true);  // the shop is current: its point stays down
  EXPECT_FALSE(red(0));
  turnTo(UI_MainMenu::kLeague);
  EXPECT_TRUE(red(0));  // leaving the shop shows what the deals said last
  n.leagueMessageEvent.Invoke();
  EXPECT_FALSE(red(3));
  turnTo(UI_MainMenu::kCollection);
  EXPECT_FALSE(red(1));
  EXPECT_TRUE(red(3));
  UIPanel_Collection::claimedItemDict().Clear();
  turnTo(UI_MainMenu::kPlay);
  EXPECT_FALSE(red(1));
  EXPECT_EQ(leaguePages, (std::vector<int32_t>{0, 3, 1, 2}));
  LeagueManager::Instance()->currentPage = -1;
  HVPageView::SkipToPage(UI_MainMenu::kPlay);  // already current: no events
  EXPECT_EQ(LeagueManager::Instance()->currentPage, -1);
}

TEST_F(MainMenuTest, ReturnFromABoardShowsTheRememberedPageOnce) {
  struct Case {
    const char* name;
    int32_t levelType;
    int32_t page;
  } cases[] = {
      {"main board", 1, UI_MainMenu::kPlay},   {"dungeon 1", 2, UI_MainMenu::kDungeon},
      {"dungeon 5", 6, UI_MainMenu::kDungeon}, {"branch", 7, UI_MainMenu::kPlay},
      {"daily event", 13, UI_MainMenu::kPlay},
  };
  for (auto& c : cases) {
    HVPageView::SkipToPage(UI_MainMenu::kShop);
    menu->SetPageToIndexAfterBoard(c.levelType);
    core::StartupSteps::Step("UI_MainMenu.MergeUIReturnMainmenu");
    EXPECT_EQ(pv->CurrentPage(), c.page) << c.name;
    EXPECT_EQ(menu->pageToIndex, UI_MainMenu::kPlay) << c.name;
    RunFrames(30);
  }
  // The next return without a choice goes to the play page.
  HVPageView::SkipToPage(UI_MainMenu::kLeague);
  menu->MergeUIReturnMainmenu();
  EXPECT_EQ(pv->CurrentPage(), UI_MainMenu::kPlay);
}

TEST_F(MainMenuTest, ReturnChecksRunTutorialsOnceAndOfferTheGiftPopupOnce) {
  auto& n = ShellNeighbours::Get();
  std::vector<std::string> tutors;
  int giftOpens = 0;
  n.runTutorWithName = [&](const std::string& t) {
    tutors.push_back(t);
    return true;
  };
  QueueStarterGift();
  menu->pagePlay->ChestCanOpen = true;
  menu->pagePlay->StarChestCanOpen = true;
  menu->MergeUIReturnMainmenu();
  menu->pagePlay->ChestCanOpen = true;  // the refresh of the return has its own say; the check reads the flags
  menu->pagePlay->StarChestCanOpen = true;
  Advance(0.5);
  giftOpens += TakeGiftPopup();
  EXPECT_EQ(tutors, (std::vector<std::string>{"KivLevelChest1", "KivStarChest1"}));
  for (const char* flag :
       {"Tutorial_KivLevelChest1", "Tutorial_KivLevelChest2", "Tutorial_KivStarChest1", "Tutorial_KivStarChest2"})
    EXPECT_TRUE(SaveUtils::GetBool(flag, false)) << flag;
  EXPECT_EQ(giftOpens, 0);  // a tutorial started: no activity check on that return

  tutors.clear();
  menu->pagePlay->ChestCanOpen = menu->pagePlay->StarChestCanOpen = false;
  for (int i = 0; i < 2; ++i) {
    menu->MergeUIReturnMainmenu();
    menu->pagePlay->ChestCanOpen = menu->pagePlay->StarChestCanOpen = false;
    Advance(0.5);
    giftOpens += TakeGiftPopup();
  }
  EXPECT_EQ(giftOpens, 1);  // once until a purchase resets the check
  UI_Manager::InvokeRefreshEvent("", "RefreshEvent_ResetCheckActivity");
  menu->MergeUIReturnMainmenu();
  menu->pagePlay->ChestCanOpen = menu->pagePlay->StarChestCanOpen = false;
  Advance(0.5);
  giftOpens += TakeGiftPopup();
  EXPECT_EQ(giftOpens, 2);
}

TEST_F(MainMenuTest, CurtainCoversAndUncoversUnlessTheFirstEntrySkipsIt) {
  auto* curtain = UIPanel_TransitionAnimation::Instance();
  ASSERT_NE(curtain, nullptr);
  engine::RectTransform* rt = curtain->rectTransform();
  float h = rt->rect().height;
  EXPECT_NEAR(rt->anchoredPosition.y, h, 0.5f);  // above the screen
  auto run = [&](const char* step) {
    bool done = false;
    auto body = [&]() -> engine::Routine {
      co_await core::StartupSteps::RunRoutine(step);
      done = true;
    };
    auto* host = engine::GameObject::Create("host")->AddComponent<engine::MonoBehaviour>();
    host->StartCoroutine(body());
    EXPECT_TRUE(RunUntil([&] { return done; }, 3));
  };
  UIPanel_TransitionAnimation::needTween = true;
  run("UIPanel_TransitionAnimation.TransitionAnimationDown");
  RunFrames(2);
  EXPECT_NEAR(rt->localPosition().y, 0, 1.0f);  // covering
  run("UIPanel_TransitionAnimation.TransitionAnimationUp");
  Advance(0.6);
  EXPECT_NEAR(rt->localPosition().y, h, 1.0f);  // gone up again
  core::StartupSteps::Step("UIPanel_TransitionAnimation.needTween:false");
  run("UIPanel_TransitionAnimation.TransitionAnimationDown");
  Advance(0.5);
  EXPECT_NEAR(rt->localPosition().y, h, 1.0f);  // never moved
  UIPanel_TransitionAnimation::needTween = true;
}

TEST_F(MainMenuTest, StartOpensTheMainBoardAndReportsTheLevelOnce) {
  int opened = 0;
  BoardServices::Get().showMergePanel = [&](std::function<void()>, std::function<void()>) { ++opened; };
  int manual = 0;
  ShellNeighbours::Get().setManualEnterMergePanel = [&] { ++manual; };
  PlayerData::set_CurrentPlayLevel(0);
  Click(menu->transform(), "Btn_Start");
  Click(menu->transform(), "Btn_Start");
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(manual, 2);
  EXPECT_EQ(PlayerData::CurrentPlayLevel(), 1);
  std::ifstream log(profileDir() + "/native_events.jsonl");
  std::string all((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  size_t first = all.find("level_1_start");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(all.find("level_1_start", first + 1), std::string::npos);  // once per level
}

TEST_F(MainMenuTest, EndOfEventRewardsOpenOnlyWithRewardsAndBeforeTheGiftOffer) {
  // The season's end left the daily event two rewards and the branch quest none yet.
  BranchSystem::Instance()->LastRewardList.clear();
  DailyActiveSystem::Instance()->LastRewardList = {{"coins", 20}, {"gems", 2}};
  QueueStarterGift();
  std::vector<int32_t> modes;
  int gifts = 0;
  // What one check opened: the daily popup's mode, or the gift popup; each closed as the player would.
  auto check = [&] {
    menu->CheckActivityOpen();
    RunFrames(30);
    if (auto* daily = OpenPanel<UI_Panel_Daily>("UI_Panel_Daily")) {
      modes.push_back(static_cast<int32_t>(daily->dailyOpen));
      UISystem::Instance()->HideUI(daily);
      RunFrames(30);
    }
    gifts += TakeGiftPopup();
  };
  SaveUtils::SetBool("Save_Key_BranchGuaranteeRewardsPop", true);
  SaveUtils::SetBool("Save_Key_DailyGuaranteeRewardsPop", true);
  check();  // branch flag set but nothing to give: nothing at all, the flag stays
  EXPECT_TRUE(modes.empty());
  EXPECT_EQ(gifts, 0);
  EXPECT_TRUE(SaveUtils::GetBool("Save_Key_BranchGuaranteeRewardsPop", false));
  BranchSystem::Instance()->LastRewardList = {{"coins", 10}};
  check();
  check();
  check();
  EXPECT_EQ(modes, (std::vector<int32_t>{2, 1}));  // BRANCHEND, then DAILYEND, each once
  EXPECT_EQ(gifts, 1);
}

// Start with the real board: the curtain comes down, the board opens over an inactive menu, and
// closing it brings the menu back on the play page with the curtain up.
TEST_F(MainMenuTest, StartEntersTheBoardAndClosingItComesBackToThePlayPage) {
  UISystem* ui = UISystem::Instance();
  HVPageView::SkipToPage(UI_MainMenu::kShop);
  menu->pageToIndex = UI_MainMenu::kPlay;
  Click(menu->transform(), "Btn_Start");
  UIPanelBase* board = nullptr;
  ASSERT_TRUE(RunUntil([&] { return ui->TryGetUIOnlyOpen("UIPanel_Merge", board) && !board->IsShowing; }, 10));
  EXPECT_FALSE(ui->uiMainMenu()->activeSelf());
  ui->HideUI(board);
  ASSERT_TRUE(
      RunUntil([&] { return ui->uiMainMenu()->activeSelf() && !ui->TryGetUIOnlyOpen("UIPanel_Merge", board); }, 10));
  Advance(1.0);
  EXPECT_EQ(pv->CurrentPage(), UI_MainMenu::kPlay);
  auto* curtain = UIPanel_TransitionAnimation::Instance()->rectTransform();
  EXPECT_NEAR(curtain->localPosition().y, curtain->rect().height, 1.0f);
  for (auto& e : RealErrors()) ADD_FAILURE() << e;
}

}  // namespace
}  // namespace kastel::test
