#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../game/GameTestSupport.h"
#include "core/GameTerms.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScriptPlayer.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UI.h"
#include "game/Currencies.h"
#include "promo/PromoLinks.h"
#include "promo/UIPanel_CrossPromotion.h"

namespace kastel::test {
namespace {

// The cross-promotion activity as the events subsystem will answer it: one promoted app, its
// install reward, and what the player did.
struct Activity {
  bool running = true, installed = false, claimed = false;
  int opened = 0;
  std::vector<std::pair<std::string, std::string>> moreGames;
  void Fill() {
    auto& l = PromoLinks::Get();
    l.crossPromotionState = [] { return ActivityModuleState::Success; };
    l.crossPromotionHasPromotion = [this] { return running; };
    l.crossPromotionCheckInstalled = [this] { return installed; };
    l.crossPromotionClaimed = [this] { return claimed; };
    l.crossPromotionTryClaimRewards = [this] {
      if (!installed || claimed || !running) return false;
      claimed = true;
      return true;
    };
    l.crossPromotionOpenUrl = [this] { ++opened; };
    l.crossPromotionPackageID = [] { return std::string("com.brelvo.tilequest"); };
    l.crossPromotionPackageName = [] { return std::string("Tile Quest"); };
    l.crossPromotionInstalledRewards = [] {
      auto c = std::make_shared<RewardPackContainer>("CrossPromotion", "");
      c->AddReward(std::make_shared<RewardPack>("gems", 30));
      c->AddReward(std::make_shared<RewardPack>("coins", 200));
      return c;
    };
    l.crossPromotionConfiguredApps = [] {
      return std::vector<std::string>{"com.brelvo.tilequest", "com.brelvo.gardenrush", "com.brelvo.skyfarm"};
    };
    l.crossPromotionGetMoreGameApp = [this](const std::string& id, const std::string& label) {
      moreGames.emplace_back(id, label);
    };
  }
};

class CrossPromotionPanelsTest : public BootedGameTest {
 protected:
  void SetUp() override {
    BootedGameTest::SetUp();
    ASSERT_TRUE(BootGame());
    UISystem::Instance()->HideAllUI();
    ASSERT_TRUE(RunUntil([] { return !UISystem::Instance()->HasUI(); }, 20));
    activity.Fill();
  }
  void Play(const std::string& script) {
    auto player = std::make_unique<engine::ScriptPlayer>();
    std::string error;
    ASSERT_TRUE(player->LoadText(script, error)) << error;
    engine::UI::PlayScript(std::move(player));
    ASSERT_TRUE(RunUntil([] { return !engine::UI::script() || engine::UI::script()->done(); }, 30));
    ASSERT_TRUE(engine::UI::script()->errors().empty()) << engine::UI::script()->errors().front();
  }
  Activity activity;
};

TEST_F(CrossPromotionPanelsTest, AnInstalledAppIsRewardedOnceThenTheButtonOpensTheLink) {
  activity.installed = true;
  auto* p =
      Open<UIPanel_CrossPromotion>(std::make_shared<UIPanelData_CrossPromotion>(std::nullopt, UIShowLayer::Popup));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->txt_ok->text, GameTerms::Get("Obj/SpurLine/Reward/Btn1"));
  EXPECT_EQ(p->txt_title->text, GameTerms::Get("Obj/Dungeon/ButtonText2") + " Tile Quest");
  EXPECT_EQ(p->txt_num->text, "30");
  int32_t gems = Currencies::Gems(), coins = Currencies::Coins();
  Play("tapobject btn_ok\nwait 3\n");
  UISystem::Instance()->HideAllUI();  // the rewards popup
  RunFrames(60);
  EXPECT_EQ(Currencies::Gems(), gems + 30);
  EXPECT_EQ(Currencies::Coins(), coins + 200);
  EXPECT_EQ(p->txt_ok->text, GameTerms::Get("Obj/SpurLine/Reward/Btn2"));
  EXPECT_EQ(activity.opened, 0);

  p = Open<UIPanel_CrossPromotion>(std::make_shared<UIPanelData_CrossPromotion>(std::nullopt, UIShowLayer::Popup));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->txt_ok->text, GameTerms::Get("Obj/SpurLine/Reward/Btn2"));
  Play("tapobject btn_ok\nwait 1\n");
  EXPECT_EQ(activity.opened, 1) << "claimed: the button opens the promotion instead";
  EXPECT_EQ(Currencies::Gems(), gems + 30);
}

TEST_F(CrossPromotionPanelsTest, NotInstalledOpensTheLinkAndAnEndedPromotionDoesNothing) {
  auto* p =
      Open<UIPanel_CrossPromotion>(std::make_shared<UIPanelData_CrossPromotion>(std::nullopt, UIShowLayer::Popup));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->txt_ok->text, GameTerms::Get("Obj/Dungeon/ButtonText2"));
  Play("tapobject btn_ok\nwait 1\n");
  EXPECT_EQ(activity.opened, 1);
  activity.running = false;
  Play("tapobject btn_ok\nwait 1\n");
  EXPECT_EQ(activity.opened, 1);
}

TEST_F(CrossPromotionPanelsTest, MoreGamesListsEveryConfiguredAppAndForgetsThemOnHide) {
  auto* p = Open<UIPanel_MoreGame>(std::make_shared<UIPanelDataBase>("UIPanel_MoreGame", UIShowLayer::Popup));
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->cacheList);
  ASSERT_EQ(p->cacheList->size(), 3u);
  EXPECT_EQ((*p->cacheList)[0]->packID, "com.brelvo.tilequest");
  EXPECT_EQ((*p->cacheList)[2]->packID, "com.brelvo.skyfarm");
  // The template goes last, its button hidden.
  auto* layout = p->layoutGroup->transform();
  EXPECT_EQ(layout->GetChild(layout->childCount() - 1), p->moreGameBannerTemplete->transform());
  EXPECT_FALSE(p->moreGameBannerTemplete->btn->gameObject()->activeSelf());
  EXPECT_EQ(p->txt_title->text, "More Games");

  Play("tap 540 850\nwait 1\n");  // the second banner
  ASSERT_EQ(activity.moreGames.size(), 1u);
  EXPECT_EQ(activity.moreGames[0], (std::pair<std::string, std::string>{"com.brelvo.gardenrush", "moregame"}));

  UISystem::Instance()->HideUI(p);
  RunFrames(60);
  EXPECT_TRUE(p->cacheList->empty());
  EXPECT_EQ(layout->childCount(), 1);
}

}  // namespace
}  // namespace kastel::test
