#include <algorithm>
#include <cstdlib>

#include "ShellTestSupport.h"
#include "game/ShopHooks.h"
#include "sdk/NuvaSdkListener.h"
#include "shell/DownloadPanels.h"
#include "shell/UIPanel_TopNoticeBar.h"
#include "shop/ShopSystem.h"

namespace kastel::test {
namespace {

class NoticeAndWaitingTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(Boot());
    RunFrames(10);
  }
  void Shot(const char* name) {
    if (const char* keep = std::getenv("KASTEL_SHELL_SHOTS"))
      engine::UI::SaveScreenshot(std::string(keep) + "/" + name);
  }
};

TEST_F(NoticeAndWaitingTest, AdReadyNoticeNamesTheRewardSlidesInAndClosesOnlyAfterItSettled) {
  struct Case {
    int32_t tag;
    const char* text;
  } cases[] = {{19, "A video is ready!\nWatch it to get Coins."},
               {2, "A video is ready!\nWatch it to get Energy."},
               {7, "A video is ready!\nWatch it to get ."}};
  for (auto& c : cases) {
    GameManager::Instance()->adTag = c.tag;
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_TopNoticeBar>(TopNoticeType::ADReady), true);
    RunFrames(3);
    auto* bar = OpenPanel<UIPanel_TopNoticeBar>("UIPanel_TopNoticeBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->t_Desc[0]->text, c.text) << c.tag;
    if (c.tag == 19) {
      EXPECT_EQ(bar->img_Reward->sprite->name, "coin_icon_big");
      bar->TweenBack();  // during the first slide-in: nothing
      Advance(0.3);
      EXPECT_NE(OpenPanel<UIPanel_TopNoticeBar>("UIPanel_TopNoticeBar"), nullptr);
      Advance(1.0);
      Shot("notice.png");
      bar->TweenBack();
      Advance(1.0);
      EXPECT_EQ(OpenPanel<UIPanel_TopNoticeBar>("UIPanel_TopNoticeBar"), nullptr);
    } else {
      // Never hides by itself.
      Advance(20);
      ASSERT_NE(OpenPanel<UIPanel_TopNoticeBar>("UIPanel_TopNoticeBar"), nullptr);
      bar->TweenBack();
      Advance(1.0);
    }
  }
}

// A rewarded advert that failed remembers its rewards; once an advert has loaded ("2") the notice
// bar offers them again, and watching it grants the last remembered list once.
TEST_F(NoticeAndWaitingTest, AFailedAdvertsRewardsAreOfferedAgainOnceAnAdvertLoads) {
  GameManager* gm = GameManager::Instance();
  bool canShow = false;
  ShopHooks::Get().canShowEnergyAd = [&] { return canShow; };
  // The shop's daily coins deal: the watched advert's rewards lead with coins, so its count goes down.
  auto& deals = ShopSystem::Instance().dailyPackDataList;
  auto coinsDeal = std::find_if(deals.begin(), deals.end(),
                                [](auto& d) { return !d.rewardItem.empty() && d.rewardItem.front().name == "coins"; });
  ASSERT_NE(coinsDeal, deals.end());
  const int32_t dealCount = coinsDeal->countLimit;
  auto barOpen = [&] {
    RunFrames(3);
    return OpenPanel<UIPanel_TopNoticeBar>("UIPanel_TopNoticeBar");
  };
  gm->PlayAdFail({{"gems", 2}}, 20);
  gm->PlayAdFail({{"coins", 40}, {"gems", 3}}, 19);  // the later failure replaces the earlier
  EXPECT_EQ(gm->adTag, 19);
  canShow = true;
  Torvel::NuvaSdkListener::OnAdLoaded().Invoke("1");  // another kind of advert loaded
  EXPECT_EQ(barOpen(), nullptr);
  canShow = false;
  Torvel::NuvaSdkListener::OnAdLoaded().Invoke("2");  // loaded, but no rewarded advert left today
  EXPECT_EQ(barOpen(), nullptr);
  canShow = true;
  Torvel::NuvaSdkListener::OnAdLoaded().Invoke("2");
  auto* bar = barOpen();
  ASSERT_NE(bar, nullptr);
  const int32_t coins = Currencies::Coins(), gems = Currencies::Gems();
  bar->GotoBtnClick(0);
  // The stand-in's advert plays to its end, then the remembered rewards are granted.
  ASSERT_TRUE(RunUntil([&] { return Currencies::Coins() == coins + 40; }, 10));
  EXPECT_EQ(Currencies::Gems(), gems + 3);
  EXPECT_EQ(coinsDeal->countLimit, dealCount - 1);
  Advance(2.0);
  EXPECT_EQ(barOpen(), nullptr);
  // Taken: a later loaded advert offers nothing more.
  Torvel::NuvaSdkListener::OnAdLoaded().Invoke("2");
  EXPECT_EQ(barOpen(), nullptr);
  EXPECT_EQ(Currencies::Coins(), coins + 40);
}

TEST_F(NoticeAndWaitingTest, WaitingScreenSpinsAndNeverStaysLongerThanFiveSeconds) {
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_RequestLoading", UIShowLayer::Popup));
  RunFrames(5);
  auto* w = OpenPanel<UIPanel_RequestLoading>("UIPanel_RequestLoading");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->loadingText->text, "Loading...");
  Advance(1.0);
  EXPECT_LT(w->loadingIcon->localEulerAngles().z, -50);  // turning clockwise
  Shot("waiting.png");
  Advance(4.5);
  EXPECT_EQ(OpenPanel<UIPanel_RequestLoading>("UIPanel_RequestLoading"), nullptr);
}

TEST_F(NoticeAndWaitingTest, DownloadPromptCountsMegabytes) {
  EXPECT_EQ(UIPanel_Download::StartText(-1), "0 / ?MB");
  EXPECT_EQ(UIPanel_Download::StartText(5242880), "0 / 5.00MB");
  EXPECT_EQ(UIPanel_Download::StartText(2147483648LL), "0 / 2,048.00MB");
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_Download>(5242880, "preload", nullptr, nullptr));
  ASSERT_TRUE(RunUntil(
      [&] {
        auto* p = OpenPanel<UIPanel_Download>("UIPanel_Download");
        return p && !p->IsShowing;
      },
      3));
  auto* p = OpenPanel<UIPanel_Download>("UIPanel_Download");
  EXPECT_EQ(p->tmp_DownloadProgress->text, "0 / 5.00MB");
  EXPECT_EQ(p->tmp_Title->text, "Download");
  EXPECT_FLOAT_EQ(p->slider_Download->value(), 0.1f);
  Shot("download.png");
}

}  // namespace
}  // namespace kastel::test
