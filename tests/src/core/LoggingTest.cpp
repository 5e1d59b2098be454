/*
 * Checks error reporting, local log lines, frame rate choice, low-memory handling and scene
 * listeners. The fixture swaps the shared platform hooks for empty ones and adds a single hook
 * that stores each native report in sent, so tests can read the exact text. Individual tests fill
 * in further hooks as they need them, and TearDown restores the saved set.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/GameLog.h"
#include "core/GameUtil.h"
#include "core/LogUtils.h"
#include "core/LowMemoryRelease.h"
#include "core/PlatformHooks.h"
#include "core/SceneAttachment.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "harness/Harness.h"

namespace {

using Torvel::LogUtils;

class LoggingTest : public kastel::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto& h = core::PlatformHooks::Get();
    // The reference h is the shared object itself, so the copy has to be taken before the next
    // line empties it. The hook set below captures this fixture and must be gone before the
    // fixture is.
    saved = h;
    h = {};
    h.logErrorToNative = [this](const std::string& m) { sent.push_back(m); };
    // The switch is shared and one test turns logging off, so it is set again both before and
    // after each test.
    core::GameLog::enabled = true;
  }
  void TearDown() override {
    core::PlatformHooks::Get() = saved;
    core::GameLog::enabled = true;
    EngineTest::TearDown();
  }
  core::PlatformHooks saved;
  std::vector<std::string> sent;
};

// A standard exception carries no stack text, so the second base supplies it to the logger. A
// plain std::runtime_error is reported with an empty stack.
struct StackError : std::runtime_error, LogUtils::StackCarrier {
  explicit StackError(std::string s) : std::runtime_error("bad"), stack(std::move(s)) {}
  std::string StackTrace() const override { return stack; }
  std::string stack;
};

TEST_F(LoggingTest, ReportsCarryTheUserIdOrUnknow) {
  LogUtils::LogErrorToSDK("");
  EXPECT_TRUE(sent.empty());
  LogUtils::LogErrorToSDK("[GameConfig.GetConfig] Data not exist!Item_new");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], "msg:[GameConfig.GetConfig] Data not exist!Item_new, uid:unknow");

  auto& h = core::PlatformHooks::Get();
  // An ID of blanks counts as missing, so the cached one is used. With neither available the
  // report says "unknow", spelled that way in the text.
  h.firebaseID = [] { return std::string("  "); };
  h.lastCacheFirebaseID = [] { return std::string("cached"); };
  EXPECT_EQ(LogUtils::UserId(), "cached");
  h.firebaseID = [] { return std::string("u1"); };
  LogUtils::LogErrorToSDK("[X]", std::runtime_error("oops"));
  EXPECT_EQ(sent.back(), "msg:[X], uid:u1, e:oops ,stack:");
}

TEST_F(LoggingTest, StackIsShortenedToThreeMarkedPieces) {
  // The marker ends each frame. Of five pieces the first three are joined with the markers
  // removed; text without a marker, or with nothing but markers, comes back unchanged.
  const std::string m = "[0x00000] in <00000000000000000000000000000000>";
  std::string five = "a()" + m + "b()" + m + "c()" + m + "d()" + m + "e()" + m;
  EXPECT_EQ(LogUtils::ShortStack(five), "a()b()c()");
  EXPECT_EQ(LogUtils::ShortStack("plain stack"), "plain stack");
  EXPECT_EQ(LogUtils::ShortStack(m + m), m + m);
  LogUtils::LogErrorToSDK("[Y]", StackError(five));
  EXPECT_EQ(sent.back(), "msg:[Y], uid:unknow, e:bad ,stack:a()b()c()");
}

TEST_F(LoggingTest, ErrorMessageWritesTheLocalLineUnlessSwitchedOff) {
  std::vector<std::string> lines;
  auto sub =
      engine::Debug::logMessageReceived().Add([&](engine::LogType, const std::string& m) { lines.push_back(m); });
  LogUtils::ErrorMessage(std::runtime_error("boom"), "ctx");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "message:ctx e:boom stack:");
  Torvel::GameUtil::UnEnableDebug();
  LogUtils::ErrorMessage(std::runtime_error("boom"), "ctx");
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(LoggingTest, FrameRateFollowsTheRefreshRateWithin60To120) {
  struct Case {
    int hz;
    int want;
  };
  // 90 passes through, 144 is cut to 120 and 50 is raised to 60.
  for (Case c : {Case{90, 90}, Case{144, 120}, Case{50, 60}}) {
    engine::Screen::SetRefreshRate(c.hz);
    Torvel::GameUtil::AutoCheckGameQuality(20);
    EXPECT_EQ(engine::Time::targetFrameRate, c.want) << c.hz;
  }
}

TEST_F(LoggingTest, LowMemoryNoticeReleasesAssets) {
  int unloads = 0;
  core::PlatformHooks::Get().unloadUnusedAssets = [&] { ++unloads; };
  auto* lm = engine::GameObject::Create("loader")->AddComponent<Torvel::LowMemoryRelease>();
  RunFrames(1);
  runtime().LowMemory();
  // Counted at both ends: the hook that unloads assets ran once, and the component recorded one
  // release.
  EXPECT_EQ(unloads, 1);
  EXPECT_EQ(lm->releases, 1);
}

TEST_F(LoggingTest, SceneAttachmentCallsEachListenerOncePerFrame) {
  int ticks = 0;
  // Held in a variable because the second add and the later removal must both recognise the same
  // listener. Added twice, it ticks 2 times in two frames, not 4, and one removal is enough.
  Torvel::SceneAttachment::UpdateListener cb([&] { ++ticks; });
  Torvel::SceneAttachment::AddUpdateListener(cb);
  Torvel::SceneAttachment::AddUpdateListener(cb);
  RunFrames(2);
  EXPECT_EQ(ticks, 2);
  std::vector<bool> pauses;
  Torvel::SceneAttachment::AddPauseListener(
      Torvel::SceneAttachment::PauseListener([&](bool p) { pauses.push_back(p); }));
  runtime().SetPaused(true);
  runtime().SetPaused(false);
  EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
  Torvel::SceneAttachment::RemoveUpdateListener(cb);
  RunFrames(1);
  EXPECT_EQ(ticks, 2);
}

}  // namespace
