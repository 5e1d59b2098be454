#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "core/StartupSteps.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/BoardHooks.h"
#include "game/Currencies.h"
#include "game/GameLoader.h"
#include "game/GameManager.h"
#include "game/TutorialHooks.h"
#include "game/UIPanel_Loading.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/SaveUtils.h"
#include "sdk/SnapMessageSystem.h"
#include "startup/GameBoot.h"
#include "ui/UISystem.h"

namespace kastel::test {
namespace {

class BootTest : public GameTest {
 protected:
  bool Boot() {
    GameBoot::Start();
    return RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0);
  }
};

TEST_F(BootTest, FreshProfileBootsIntoTheMainBoardWithTheBarInOrder) {
  UIPanel_Loading* seenPanel = nullptr;
  float sliderAtOneSecond = -1;
  GameBoot::Start();
  ASSERT_TRUE(RunUntil(
      [&] {
        UIPanelBase* p = nullptr;
        if (!seenPanel && UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Loading", p))
          seenPanel = dynamic_cast<UIPanel_Loading*>(p);
        return seenPanel != nullptr;
      },
      5));
  ASSERT_NE(seenPanel->slider_loading, nullptr);
  EXPECT_EQ(seenPanel->text_loading->text, "Loading...");
  EXPECT_EQ(seenPanel->text_chat->text.rfind("Tip:", 0), 0u);
  Advance(1.0, 1.0 / 30.0);
  sliderAtOneSecond = seenPanel->slider_loading->value();
  EXPECT_GT(sliderAtOneSecond, 0.0f);
  ASSERT_TRUE(RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0));

  std::vector<std::pair<float, float>> expected{{0, 0},    {0.3f, 5.5f}, {0.4f, 1}, {0.5f, 1},
                                                {0.7f, 1}, {0.8f, 3},    {0.9f, 1}, {1.0f, 0.2f}};
  EXPECT_EQ(GameLoader::Instance()->progressHistory, expected);
  GameManager* gm = GameManager::Instance();
  ASSERT_NE(gm->playerData, nullptr);
  EXPECT_EQ(gm->PlayerMaxLevel, 15);
  EXPECT_EQ(Currencies::Coins(), 100);
  EXPECT_EQ(gm->playerData->Total_App_Open_Count(), 1);
  // A new player enters the main board at once; the menu waits behind the board panel.
  UIPanelBase* p = nullptr;
  EXPECT_TRUE(UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Merge", p));
  EXPECT_FALSE(UISystem::Instance()->uiMainMenu()->activeSelf());
  RunFrames(3);
  EXPECT_FALSE(UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Loading", p));  // hidden on entry
  EXPECT_FALSE(Logged("Data not exist!LevelAndReward"));
}

// The first entry opens the main board and asks for the guide once the board has shown and the
// loading panel is gone; a later first-run entry (no saved board, flag set) asks for none.
TEST_F(BootTest, FirstEntryOpensTheBoardAndAsksForTheGuideOnce) {
  struct Ask {  // the guide's requests (the board panel asks for tutorials of its own)
    std::string name;
    bool loadingOpen, boardShown;
  };
  std::vector<Ask> asked;
  auto listen = [&] {
    TutorialHooks::Get().runTutorWithName = [&](const std::string& n) {
      UIPanelBase* p = nullptr;
      // The loading panel is on its way out (its hide has begun) by then.
      bool loading = UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Loading", p) && !p->IsHiding;
      bool board = UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Merge", p) && !p->IsShowing;
      if (n == "KivGuide") asked.push_back({n, loading, board});
      return true;  // started: the caller keeps its once-only flag
    };
  };
  GameBoot::Start();
  listen();
  ASSERT_TRUE(RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0));
  RunFrames(3);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].name, "KivGuide");
  EXPECT_FALSE(asked[0].loadingOpen);
  EXPECT_TRUE(asked[0].boardShown);
  EXPECT_TRUE(SaveUtils::GetBool("Tutorial_KivGuide", false));

  Restart();
  asked.clear();
  GameBoot::Start();
  listen();
  BoardHooks::Get().savedMainBoard = [] { return std::string(); };
  ASSERT_TRUE(RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0));
  RunFrames(3);
  UIPanelBase* p = nullptr;
  EXPECT_TRUE(UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Merge", p));
  EXPECT_TRUE(asked.empty());
}

TEST_F(BootTest, ASecondBootFindsTheSavedValues) {
  ASSERT_TRUE(Boot());
  GameManager* gm = GameManager::Instance();
  auto first = gm->playerData->firstPlayDate;
  ASSERT_TRUE(Currencies::Spend(CurrencyID::Coins, 30, "test"));
  gm->playerData->AddExperience(5);
  Restart();
  ASSERT_TRUE(Boot());
  gm = GameManager::Instance();
  EXPECT_EQ(Currencies::Coins(), 70);
  EXPECT_EQ(gm->playerData->Experience, 5);
  EXPECT_EQ(gm->playerData->firstPlayDate, first);
  EXPECT_EQ(gm->playerData->Total_App_Open_Count(), 2);
  // A returning player's bar moves to 0.8 in one second.
  EXPECT_EQ(GameLoader::Instance()->progressHistory[5], std::make_pair(0.8f, 1.0f));
}

// Sign-in goes through the cloud layer and the native stand-in; once connected, the services that
// need the connection start in their order and the server's forced download is listened for.
TEST_F(BootTest, SignsInThroughTheCloudLayerAndStartsTheConnectedServices) {
  const std::vector<std::string> expected{"MailSystem.InitSystem",           "ActivitySystem.InitSystemAsync",
                                          "InAppMessageSystem.InitSystem",   "Activity_CycleGift3.InitActivity",
                                          "LeagueManager.InitLeagueManager", "SavingPotManager.Init",
                                          "CombinatieGiftManager.Init"};
  std::vector<std::string> order;
  // The sign-in answer hands over to the cloud save layer in one of three ways; recorded here in
  // place of the cloud layer's own steps, once the installs have run (they register the connected
  // services' steps too, which are recorded in their place).
  std::vector<std::string> answers;
  GameBoot::Start();
  for (const std::string& s : expected) core::StartupSteps::Get().steps[s] = [&order, s] { order.push_back(s); };
  for (const char* s : {"CloudSystem.ForceDownloadCloudData", "CloudSystem.JustifyFirestorePlayerData:auto",
                        "CloudSystem.JustifyFirestorePlayerData:manual"})
    core::StartupSteps::Get().steps[s] = [&answers, s] { answers.push_back(s); };
  ASSERT_TRUE(RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0));
  auto& cloud = Torvel::Firebase::FirebaseSystem::Instance();
  EXPECT_TRUE(cloud.IsFirebaseLinked());
  ASSERT_EQ(answers.size(), 1u);
  answers.clear();
  ASSERT_TRUE(RunUntil([&] { return order.size() >= expected.size(); }, 10));
  EXPECT_EQ(order, expected);

  auto& listeners = Torvel::Firebase::SnapMessageSystem::Instance().SnapMessageListenerDict;
  ASSERT_TRUE(listeners && listeners->count("force_download"));
  auto force = listeners->at("force_download");
  for (const nlohmann::json& no : {nlohmann::json(false), nlohmann::json("no"), nlohmann::json(1)}) force(no);
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(cloud.needDownloadCloudData());
  force(nlohmann::json(" True "));
  EXPECT_EQ(answers, std::vector<std::string>{"CloudSystem.ForceDownloadCloudData"});
  EXPECT_TRUE(cloud.needDownloadCloudData());
}

TEST_F(BootTest, OfferwallCreditsTwoPartTextsOnly) {
  ASSERT_TRUE(Boot());
  for (const char* bad : {"0|x", "x|y", "25", "25|a|b", "", "|5"}) GameLoader::OnOfferwallAdCredited(bad);
  EXPECT_EQ(Currencies::Gems(), 100);
  GameLoader::OnOfferwallAdCredited("25|abc");
  EXPECT_EQ(Currencies::Gems(), 125);
}

}  // namespace
}  // namespace kastel::test
