/*
 * Boots the whole game for shop tests and lets them steer the device clock and the server's day
 * separately. The server hooks read serverKnown and serverAheadDays on each call, so a test can
 * change them at any moment.
 */
#pragma once
#include <string>

#include <gtest/gtest.h>

#include "board/model/MergeLevelManager.h"
#include "core/CustomJSON.h"
#include "engine/DateTime.h"
#include "game/Currencies.h"
#include "game/GameLoader.h"
#include "game/TimeManager.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/SaveUtils.h"
#include "shop/ShopSystem.h"
#include "src/game/GameTestSupport.h"
#include "startup/GameBoot.h"

namespace kastel::test {

inline Sorvex::Utils::JSONNode ShopJson(const std::string& text) {
  return Sorvex::Utils::CustomJSON::Deserialize(text, false);
}

// The whole game booted on the shipped data and the virtual clock, with server time under the
// test's control.
class ShopTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Set before booting, because the first start dates the stock by this clock.
    SetDay(engine::DateTime(2024, 3, 14, 12, 0, 0, engine::DateTimeKind::Utc));
    ASSERT_TRUE(Boot());
  }
  void SetDay(engine::DateTime utc) { clock().SetUtcNow(utc); }
  void InstallServerTime() {
    auto& st = TimeManager::serverTime();
    st.isGetServerUtcSuccess = [this] { return serverKnown; };
    // Counts from the device clock, so moving that clock moves the server's day too.
    st.serverUtcNow = [this] {
      return serverKnown ? TimeManager::UtcNow().AddDays(serverAheadDays) : TimeManager::UtcNow();
    };
    // Answers at once, within the call, and either callback may be empty.
    st.tryExcuteWithServerUtc = [this](std::function<void()> ok, std::function<void()> fail) {
      if (serverKnown) {
        if (ok) ok();
      } else if (fail) {
        fail();
      }
    };
  }
  bool Boot() {
    // The hooks go in before the start so that loading already uses them.
    InstallServerTime();
    GameBoot::Start();
    if (!RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0)) return false;
    RunFrames(3);
    return true;
  }
  // Quits and starts again on the same profile at the given time.
  void RestartAt(engine::DateTime utc) {
    Restart();
    SetDay(utc);
    // A failed assertion only leaves this helper; the calling test carries on.
    ASSERT_TRUE(Boot());
  }
  ShopSystem& shop() { return ShopSystem::Instance(); }
  TaskGoalsManager& goals() { return *TaskGoalsManager::Instance(); }

  // Server time starts out unknown, leaving the device clock to decide the day.
  bool serverKnown = false;
  double serverAheadDays = 0;
};

}  // namespace kastel::test
