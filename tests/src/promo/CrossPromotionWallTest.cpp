/*
 * Runs the cross-promotion wall against a loopback server that plays both the list service and the
 * picture host. A test fills the list in Service, directs the native settings to it with
 * UseService, and starts the wall through InitSystem or BootGame. The wall counts as prepared once
 * the list and each picture named in it have arrived; the SDK's display request opens the panel
 * then and has no effect otherwise. Requests take real time, so waits for them use
 * RunRealtimeUntil rather than the game clock.
 */
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../engine/services/LoopbackServer.h"
#include "../game/GameTestSupport.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScriptPlayer.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UI.h"
#include "promo/CrossPromotionADSystem.h"
#include "promo/UIPanel_CrossPromotionAD.h"

namespace kastel::test {
namespace {

// 4 x 2 (an 8 x 8 picture reads as a failed download).
const char kPngBytes[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x02\x08\x06\x00"
    "\x00\x00\x7f\xa8\x7d\x63\x00\x00\x00\x12\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x19\x33\xa0\x0b\x00"
    "\x00\x0f\x21\x0f\xf1\x04\x37\xc6\x9f\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
// The length is given because the picture contains zero bytes, at which a string built from the
// pointer alone would end. The minus one drops the literal's closing zero.
const std::string kPng(kPngBytes, sizeof kPngBytes - 1);

// The list service and the pictures, on loopback.
struct Service {
  // Declared before the server, so the lock, the list and the request log exist when the handler
  // can first run and are destroyed after the server has gone.
  std::mutex mu;
  std::string apps = "[]";
  std::vector<std::string> requests;
  LoopbackServer server{[this](HttpExchange& x) {
    std::lock_guard<std::mutex> l(mu);
    requests.push_back(x.method + " " + x.path);
    if (x.path.rfind("/apps", 0) == 0) {
      x.reply = "{\"apps\": " + apps + ", \"other\": 1}";
      x.contentType = "application/json";
    } else if (x.path.rfind("/pic/", 0) == 0) {
      x.reply = kPng;
      x.contentType = "image/png";
    } else {
      x.status = 404;
    }
  }};
  std::string App(const std::string& pic, const std::string& pkg) {
    return "{\"image\": \"" + server.url("/pic/" + pic) + "\", \"package_name\": \"" + pkg + "\"}";
  }
};

// Returns the whole log as one text for substring searches. A missing file gives an empty text, so
// a check that something is absent means little without one that something else is present.
std::string EventLog(const std::string& profile) {
  std::ifstream in(profile + "/native_events.jsonl");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class CrossPromotionWallTest : public BootedGameTest {
 protected:
  // Has to run before the wall starts, since the settings tell it where to ask. The first test
  // passes 60000 and sends the display message itself; the second leaves 0 and waits for the panel
  // to open.
  void UseService(Service& s, int displayedMs = 0) {
    auto& settings = native::StandIn::Current()->settings();
    settings.crossPromotionUrl = s.server.url("/apps");
    settings.crossPromotionDisplayedMs = displayedMs;
  }
  void Play(const std::string& script) {
    auto player = std::make_unique<engine::ScriptPlayer>();
    std::string error;
    ASSERT_TRUE(player->LoadText(script, error)) << error;
    engine::UI::PlayScript(std::move(player));
    ASSERT_TRUE(RunUntil([] { return !engine::UI::script() || engine::UI::script()->done(); }, 30));
  }
};

TEST_F(CrossPromotionWallTest, AnEmptyListPreparesAtOnceAndOneMissingPictureKeepsTheWallOff) {
  Service s;
  UseService(s, 60000);
  auto& wall = CrossPromotionADSystem::Instance();
  wall.InitSystem();
  ASSERT_TRUE(RunRealtimeUntil([&] { return wall.initSuccess; }));
  EXPECT_NE(EventLog(profileDir()).find("crossPromotionResPrepared"), std::string::npos);
  {
    std::lock_guard<std::mutex> l(s.mu);
    ASSERT_FALSE(s.requests.empty());
    EXPECT_EQ(s.requests.front(), "POST /apps?package_name=com.brelvo.kastel");
  }

  s.apps = "[" + s.App("a.png", "com.a") + "," + s.App("missing/b.png", "com.b") + "," + s.App("c.png", "com.c") + "]";
  // Turns one picture's address into /gone/b.png. 13 is the length of "/pic/missing/"; without the
  // /pic/ prefix the handler answers 404.
  s.apps.replace(s.apps.find("/pic/missing/"), 13, "/gone/");
  // Cleared by hand, because the empty list has already set it and the second run could not be
  // judged otherwise.
  wall.initSuccess = false;
  wall.InitSystem();
  ASSERT_TRUE(RunRealtimeUntil([&] { return wall.CrossPromotionADInfos && wall.CrossPromotionADInfos->size() == 3; }));
  ASSERT_TRUE(RunRealtimeUntil([&] {
    std::lock_guard<std::mutex> l(s.mu);
    // One list request from the first run, one from the second, and three pictures make five.
    return s.requests.size() == 5;
  }));
  // The server notes a request before its answer is sent, so the last download may still be under
  // way. The condition is never met, which makes this a plain wait of 0.3 s.
  RunRealtimeUntil([] { return false; }, 0.3);
  EXPECT_FALSE(wall.initSuccess);
  // The SDK's display request then opens nothing.
  engine::SendMessage("NuvaSdkListener", "onCrossPromotionDisplayed", "");
  RunFrames(30);
  EXPECT_EQ(Shown<UIPanel_CrossPromotionAD>("UIPanel_CrossPromotionAD"), nullptr);

  // Malformed answers clear the prepared state.
  wall.initSuccess = true;
  // A number where a list is expected counts as a broken answer and clears the flag, whereas an
  // object without the key leaves it alone.
  wall.ParseConfig("{\"apps\": 7}");
  EXPECT_FALSE(wall.initSuccess);
  wall.initSuccess = true;
  wall.ParseConfig("{\"nothing\": 1}");
  EXPECT_TRUE(wall.initSuccess) << "a list without apps changes nothing";
}

TEST_F(CrossPromotionWallTest, TheWallOpensWhenPreparedAndItsCentredPictureOpensTheStore) {
  Service s;
  s.apps = "[" + s.App("1.png", "com.brelvo.tilequest") + "," + s.App("2.png", "com.brelvo.gardenrush") + "," +
           s.App("3.png", "com.brelvo.skyfarm") + "]";
  UseService(s);
  ASSERT_TRUE(BootGame());
  UIPanel_CrossPromotionAD* panel = nullptr;
  ASSERT_TRUE(RunRealtimeUntil(
      [&] { return (panel = Shown<UIPanel_CrossPromotionAD>("UIPanel_CrossPromotionAD")) != nullptr; }, 20));
  RunFrames(30);
  auto& tabs = panel->scrollView->Context.AllTabs;
  ASSERT_EQ(tabs.size(), 3u);
  // Counting the lit markers as well as checking one of them catches a marker that stays lit after
  // the selection has moved.
  auto selected = [&] {
    int n = 0;
    for (auto& t : tabs) n += t->showGO->activeSelf() ? 1 : 0;
    return n;
  };
  EXPECT_EQ(selected(), 1);
  EXPECT_TRUE(tabs[0]->showGO->activeSelf());

  // Five seconds of countdown, then the close button fades in.
  RunFrames(2);
  EXPECT_EQ(panel->txt_close->text, "You can close this in 5s");
  EXPECT_FALSE(panel->btn_close->gameObject()->activeSelf());
  Advance(1.05);
  EXPECT_EQ(panel->txt_close->text, "You can close this in 4s");
  // Together with the 1.05 s before, this makes 5.25 s, just past the five seconds of the
  // countdown.
  Advance(4.2);
  EXPECT_TRUE(panel->btn_close->gameObject()->activeSelf());
  EXPECT_FALSE(panel->txt_close->gameObject()->activeSelf());

  // Each cell got its picture; the centred one opens its app's store page, a side one does nothing.
  for (size_t i = 0; i < panel->scrollView->CellCount(); ++i)
    EXPECT_EQ(panel->scrollView->CellAt(i)->image->color.a, 1.0f) << i;
  // The first tap hits the centred picture, the second its neighbour on the right. The log is read
  // after both, so the absence of the neighbour's package covers the second tap too.
  Play("tap 540 1000\nwait 0.5\ntap 1040 1000\nwait 0.5\n");
  std::string log = EventLog(profileDir());
  EXPECT_NE(log.find("\"getApp\""), std::string::npos);
  EXPECT_NE(log.find("com.brelvo.tilequest"), std::string::npos);
  EXPECT_EQ(log.find("com.brelvo.gardenrush"), std::string::npos);

  // Selecting another app moves the page marker with it.
  panel->scrollView->SelectCell(2);
  RunFrames(30);
  EXPECT_EQ(selected(), 1);
  EXPECT_TRUE(tabs[2]->showGO->activeSelf());

  // Presses the close button, which must both remove the panel and report the end to the native
  // side.
  Play("tap 985 235\nwait 1\n");
  EXPECT_NE(EventLog(profileDir()).find("crossPromotionFinished"), std::string::npos);
  EXPECT_EQ(Shown<UIPanel_CrossPromotionAD>("UIPanel_CrossPromotionAD"), nullptr);
}

}  // namespace
}  // namespace kastel::test
