#pragma once
#include <optional>

#include "../ProgressTestSupport.h"
#include "game/Currencies.h"
#include "game/TimeManager.h"
#include "progress/branch/BranchDefinitions.h"
#include "progress/branch/BranchSystem.h"

namespace kastel::test {

// The order tables plus the branch tables, a player at the branch quest's unlock level, and a clock
// that survives restarts (a restart is a kill: the saves stay, every object goes).
class BranchTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    now = engine::DateTime(2024, 3, 14, 12, 0, 0, engine::DateTimeKind::Utc);
    LoadTables();
  }
  void LoadTables() {
    BranchControlDefinition::LoadDefinition();
    BranchRewardDefinition::LoadDefinition({Shipped("MergeSpurLineReward"), Shipped("MergeFestivalReward")});
    BranchDefinition::Init({Shipped("MergeSpurLine"), Shipped("MergeFestival")});
    TaskGoalsManager::Instance()->curLevelIndex = 10;
  }
  // A kill and a fresh start at the clock's time, up to the season check of the data load.
  void Relaunch() {
    RestartAll();
    clock().SetUtcNow(now);
    Currencies::Init();
    LoadTables();
    if (serverNow) {
      engine::DateTimeOffset* t = &*serverNow;
      TimeManager::serverTime().serverUtcNow = [t] { return *t; };
    }
    branch().InitBranchSystem();
  }
  void Pass(double days) {
    now = now.AddDays(days);
    clock().SetUtcNow(now);
  }
  static BranchSystem& branch() { return *BranchSystem::Instance(); }
  static std::vector<int32_t> Goals(MergeLevelType board) {
    std::vector<int32_t> out;
    if (auto* l = BranchRewardDefinition::Ladder(board))
      for (auto& m : *l) out.push_back(m.goalPoint);
    return out;
  }
  engine::DateTime now;
  // The server's answer, once the test gives one.
  std::optional<engine::DateTimeOffset> serverNow;
};

}  // namespace kastel::test
