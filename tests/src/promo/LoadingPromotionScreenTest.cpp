#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "../game/GameTestSupport.h"
#include "core/RemoteAssetSystem.h"
#include "engine/l10n/Localization.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScriptPlayer.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UI.h"
#include "game/GameScripts.h"
#include "game/UIPanel_Loading.h"
#include "promo/PromoSetup.h"

namespace kastel::test {
namespace {

// 4 x 2.
const char kPngBytes[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x02\x08\x06\x00"
    "\x00\x00\x7f\xa8\x7d\x63\x00\x00\x00\x12\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x19\x33\xa0\x0b\x00"
    "\x00\x0f\x21\x0f\xf1\x04\x37\xc6\x9f\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

// The loading screen with the promotion the stand-in's settings name, read and tapped as in a run.
class LoadingPromotionScreenTest : public BootedGameTest {};

TEST_F(LoadingPromotionScreenTest, TheConfiguredPromotionShowsAndATapOpensTheApp) {
  const std::string icon = "https://promo.brelvo.example/loading/tilequest.png";
  // With the icon already at its cache path, no download is needed. The length is passed because
  // the bytes contain zeros, and the 1 taken off is the literal's own ending zero.
  ASSERT_TRUE(Torvel::Common::RemoteAssetSystem::SaveToLocal(Torvel::Common::RemoteAssetSystem::CachePath(icon),
                                                             std::string(kPngBytes, sizeof kPngBytes - 1)));
  native::StandIn::Current()->settings().loadingPromotion = nlohmann::json{
      {"icon_path", icon},
      {"package_name", "com.brelvo.tilequest"},
      {"width", 400},
      {"height", 200}}.dump();
  GameScripts::RegisterAll();
  engine::l10n::Localization::LoadSources();
  PromoSetup::Install();
  UISystem::Instance()->InitSystem();
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_Loading", UIShowLayer::Loading));
  UIPanel_Loading* p = nullptr;
  RunRealtimeUntil(
      [&] {
        // The panel can be up before its promotion is ready, so the wait also asks for the button
        // to be active.
        return (p = Shown<UIPanel_Loading>("UIPanel_Loading")) && p->loadingPromotion_btn->gameObject()->activeSelf();
      },
      10, 10);
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->loadingPromotion_btn->gameObject()->activeSelf());
  // The size comes from the settings, not from the picture, which is only 4 x 2.
  EXPECT_EQ(p->loadingPromotion_img->rectTransform()->sizeDelta, engine::Vector2(400, 200));
  Advance(1);

  auto player = std::make_unique<engine::ScriptPlayer>();
  std::string error;
  // The tap goes to a fixed screen point that has to lie on the button, so a change to the layout
  // needs new numbers here.
  ASSERT_TRUE(player->LoadText("tap 200 767\nwait 0.5\n", error)) << error;
  engine::UI::PlayScript(std::move(player));
  ASSERT_TRUE(RunUntil([] { return engine::UI::script()->done(); }, 10));
  ASSERT_TRUE(engine::UI::script()->errors().empty()) << engine::UI::script()->errors().front();
  std::ifstream in(profileDir() + "/native_events.jsonl");
  std::stringstream log;
  log << in.rdbuf();
  std::string text = log.str();
  // The log is searched as one text in the order it was written, so the smaller position is the
  // earlier call.
  size_t tracked = text.find("click_promote_link");
  size_t opened = text.find("\"getApp\"");
  ASSERT_NE(tracked, std::string::npos) << text;
  ASSERT_NE(opened, std::string::npos) << text;
  EXPECT_LT(tracked, opened) << "reported before the store page opens";
  EXPECT_NE(text.find("click_promote_link\",\"label,loading,promoteapp,com.brelvo.tilequest"), std::string::npos)
      << text;
  // Matched as raw text, so the order of the keys within the entry counts too.
  EXPECT_NE(text.find("{\"args\":[\"com.brelvo.tilequest\"],\"method\":\"getApp\""), std::string::npos) << text;
}

}  // namespace
}  // namespace kastel::test
