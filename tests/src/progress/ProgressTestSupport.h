#pragma once
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/GameManager.h"
#include "progress/AchievementConfig.h"
#include "progress/AchievementManager.h"
#include "progress/MergeChapterRewardDefinition.h"
#include "progress/ProgressLinks.h"
#include "progress/TaskGoalsDefinition.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/SaveUtils.h"
#include "src/board/BoardTestSupport.h"

namespace kastel::test {

// One native call as the stand-in logged it.
struct LoggedCall {
  std::string method;
  nlohmann::json args;
};

// Board-model test plus the order tables: the shipped catalogue, a game manager that knows the
// highest level, and the stand-in's call log.
class ProgressTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    LoadShipped();
    SetMaxLevel(15);
  }
  void SetMaxLevel(int32_t max) { GameManager::Instance()->PlayerMaxLevel = max; }
  static Sorvex::Utils::JSONNode Shipped(const std::string& table) {
    return BoardServices::FolderTables(ShippedConfigDir())(table);
  }
  void LoadShippedGoals() {
    TaskGoalsDefinition::Clear();
    TaskGoalsDefinition::Init(Shipped("Goals_Main"));
  }
  // Rows given as a JSON object of rows.
  void LoadGoals(const std::string& rowsJson) {
    TaskGoalsDefinition::Clear();
    TaskGoalsDefinition::Init(Json("{\"Goals_Main\":" + rowsJson + "}"));
  }
  void RestartAll() {
    RestartAndReload();
    SetMaxLevel(15);
  }
  TaskGoalsManager& goals() { return *TaskGoalsManager::Instance(); }
  std::vector<LoggedCall> NativeLog(const std::string& method) const {
    std::vector<LoggedCall> out;
    std::ifstream in(profileDir() + "/native_events.jsonl");
    std::string line;
    while (std::getline(in, line)) {
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (j.is_object() && j.value("method", "") == method) out.push_back({method, j["args"]});
    }
    return out;
  }
  // Analytics event names sent so far.
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (auto& c : NativeLog("trackEvent"))
      if (!c.args.empty() && c.args[0].is_string()) out.push_back(c.args[0].get<std::string>());
    return out;
  }
  bool HasEvent(const std::string& name) const {
    for (auto& e : Events())
      if (e == name) return true;
    return false;
  }
  // Puts n free items of a name on the board in play, from the given cell on.
  void Put(MergeMapData* map, const std::string& name, int n, Vector2Int from) {
    for (int i = 0; i < n; ++i) map->ChangeItemData({from.x + i, from.y}, Item(name, {from.x + i, from.y}));
  }
};

}  // namespace kastel::test
