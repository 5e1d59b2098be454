/*
 * Opens the two cross-promotion panels in a booted game and presses their buttons through input
 * scripts. The fixture writes the remote configuration and the device's installed apps into the
 * profile directory before the runtime goes on, then waits until the promotion activity reports
 * success. Each promotion test picks an app with SaveNewPromotion before opening the panel, since
 * the button's label and effect depend on that app being installed and on the reward being
 * claimed. Results are read from the currencies and from the log of native calls.
 */
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../game/GameTestSupport.h"
#include "core/GameTerms.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScriptPlayer.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UI.h"
#include "events/Activity_CrossPromotion.h"
#include "game/Currencies.h"
#include "promo/UIPanel_CrossPromotion.h"

namespace kastel::test {
namespace {

using nlohmann::json;
using Torvel::Activity::Activity_CrossPromotion;

// The panels over the cross-promotion activity as the game starts it: three promoted apps from the
// remote configuration (a two-minute promotion with an install reward of two kinds), the first of
// them installed on the stand-in's device.
class CrossPromotionPanelsTest : public BootedGameTest {
 protected:
  // Both files must exist before the base hook and the later boot, or the activity would start
  // without its apps and rewards. The id is compared through std::string, because comparing the
  // two character pointers would not compare their text.
  void OnRuntimeCreated() override {
    json apps = json::array();
    for (const char* id : {"tilequest", "gardenrush", "skyfarm"})
      apps.push_back({{"android", std::string("com.brelvo.") + id},
                      {"name", id == std::string("tilequest") ? "Tile Quest" : id},
                      {"promotion_url", std::string("https://promo.brelvo.example/go/") + id}});
    json config = {{"duration", 120},
                   {"rewards", {{{"name", "gems"}, {"num", 30}}, {{"name", "coins"}, {"num", 200}}}},
                   {"app_info", apps}};
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the next step runs.
    std::ofstream(profileDir() + "/remote_config.json") << json{{"activity_cross_promotion", config}}.dump();
    std::ofstream(profileDir() + "/native.json") << json{{"device", {{"installed_apps", {"com.brelvo.tilequest"}}}}};
    BootedGameTest::OnRuntimeCreated();
  }
  void SetUp() override {
    BootedGameTest::SetUp();
    ASSERT_TRUE(BootGame());
    // Whatever the boot left open would catch the scripted taps, so the screen is emptied first.
    // The activity is awaited separately, because it can finish loading later than the boot
    // itself.
    UISystem::Instance()->HideAllUI();
    ASSERT_TRUE(RunUntil([] { return !UISystem::Instance()->HasUI(); }, 20));
    ASSERT_TRUE(RunUntil([] { return promotion()->InitState() == ActivityModuleState::Success; }, 20));
  }
  static Activity_CrossPromotion* promotion() { return Activity_CrossPromotion::Instance(); }
  // Gives the script to the UI, which owns it from then on, and runs the game until it is done.
  // Errors during the run, such as a target that is not found, fail the test here instead of
  // passing as a tap without effect.
  void Play(const std::string& script) {
    auto player = std::make_unique<engine::ScriptPlayer>();
    std::string error;
    ASSERT_TRUE(player->LoadText(script, error)) << error;
    engine::UI::PlayScript(std::move(player));
    ASSERT_TRUE(RunUntil([] { return !engine::UI::script() || engine::UI::script()->done(); }, 30));
    ASSERT_TRUE(engine::UI::script()->errors().empty()) << engine::UI::script()->errors().front();
  }
  // The argument lists of the native calls of one method, in order.
  std::vector<json> NativeCalls(const std::string& method) const {
    std::vector<json> calls;
    std::ifstream in(profileDir() + "/native_events.jsonl");
    for (std::string line; std::getline(in, line);) {
      // With exceptions off, an unreadable line gives a discarded value that is not an object, so
      // it is skipped. A log that does not exist yet gives an empty list, which the checks for "no
      // call" rely on.
      json entry = json::parse(line, nullptr, false);
      if (entry.is_object() && entry.value("method", "") == method) calls.push_back(entry["args"]);
    }
    return calls;
  }
};

TEST_F(CrossPromotionPanelsTest, AnInstalledAppIsRewardedOnceThenTheButtonOpensTheLink) {
  // The chosen app is the one listed as installed, so the button offers the reward at once instead
  // of the link.
  promotion()->SaveNewPromotion("com.brelvo.tilequest");
  auto* p =
      Open<UIPanel_CrossPromotion>(std::make_shared<UIPanelData_CrossPromotion>(std::nullopt, UIShowLayer::Popup));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->txt_ok->text, GameTerms::Get("Obj/SpurLine/Reward/Btn1"));
  EXPECT_EQ(p->txt_title->text, GameTerms::Get("Obj/Dungeon/ButtonText2") + " Tile Quest");
  // Only the first reward, 30 gems, is read from this label; the 200 coins show up in the balance
  // after the claim.
  EXPECT_EQ(p->txt_num->text, "30");
  int32_t gems = Currencies::Gems(), coins = Currencies::Coins();
  Play("tapobject btn_ok\nwait 3\n");
  UISystem::Instance()->HideAllUI();  // the rewards popup
  RunFrames(60);
  EXPECT_EQ(Currencies::Gems(), gems + 30);
  EXPECT_EQ(Currencies::Coins(), coins + 200);
  EXPECT_TRUE(promotion()->PromotionClaimed());
  // The panel object can still be read after hiding, and its label has already changed with the
  // claim. Opening it again below shows that the label also follows from the stored state.
  EXPECT_EQ(p->txt_ok->text, GameTerms::Get("Obj/SpurLine/Reward/Btn2"));
  EXPECT_TRUE(NativeCalls("openPromoteUrl").empty());

  p = Open<UIPanel_CrossPromotion>(std::make_shared<UIPanelData_CrossPromotion>(std::nullopt, UIShowLayer::Popup));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->txt_ok->text, GameTerms::Get("Obj/SpurLine/Reward/Btn2"));
  Play("tapobject btn_ok\nwait 1\n");
  EXPECT_EQ(NativeCalls("openPromoteUrl"),
            std::vector<json>{json::array({"com.brelvo.tilequest", "https://promo.brelvo.example/go/tilequest"})})
      << "claimed: the button opens the promotion instead";
  EXPECT_EQ(Currencies::Gems(), gems + 30);
}

TEST_F(CrossPromotionPanelsTest, NotInstalledOpensTheLinkAndAnEndedPromotionDoesNothing) {
  promotion()->SaveNewPromotion("com.brelvo.gardenrush");
  auto* p =
      Open<UIPanel_CrossPromotion>(std::make_shared<UIPanelData_CrossPromotion>(std::nullopt, UIShowLayer::Popup));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->txt_ok->text, GameTerms::Get("Obj/Dungeon/ButtonText2"));
  int32_t gems = Currencies::Gems();
  Play("tapobject btn_ok\nwait 1\n");
  EXPECT_EQ(NativeCalls("openPromoteUrl"),
            std::vector<json>{json::array({"com.brelvo.gardenrush", "https://promo.brelvo.example/go/gardenrush"})});
  // The promotion lasts 120 s, so 125 s in steps of half a second pass its end while the panel
  // stays open. The button has to check again at the press: the call count stays at the one made
  // before.
  Advance(125, 0.5);
  ASSERT_FALSE(promotion()->HasPromotion());
  Play("tapobject btn_ok\nwait 1\n");
  EXPECT_EQ(NativeCalls("openPromoteUrl").size(), 1u);
  EXPECT_EQ(Currencies::Gems(), gems);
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
  // The layout places children in order, so a template among the banners would leave a gap between
  // them.
  EXPECT_EQ(layout->GetChild(layout->childCount() - 1), p->moreGameBannerTemplete->transform());
  EXPECT_FALSE(p->moreGameBannerTemplete->btn->gameObject()->activeSelf());
  EXPECT_EQ(p->txt_title->text, "More Games");

  Play("tap 540 850\nwait 1\n");  // the second banner
  EXPECT_EQ(NativeCalls("getApp"), std::vector<json>{json::array({"com.brelvo.gardenrush"})});
  // The event's arguments are searched as text, and both words must occur in the same call; two
  // separate events with one word each would not count.
  bool tracked = false;
  for (const json& args : NativeCalls("trackEvent"))
    tracked |= args.dump().find("click_promote_link") != std::string::npos &&
               args.dump().find("moregame") != std::string::npos;
  EXPECT_TRUE(tracked) << "the click is reported with the banner's label";

  UISystem::Instance()->HideUI(p);
  // The frames give the removal of the banners time to finish. The one child left is the template,
  // from which the next opening can build its list again.
  RunFrames(60);
  EXPECT_TRUE(p->cacheList->empty());
  EXPECT_EQ(layout->childCount(), 1);
}

}  // namespace
}  // namespace kastel::test
