/*
 * Holds the player's main-line progress as one record, stored locally as JSON text and exchanged
 * with the cloud as a dictionary. The orders of a level are copied from the definition tables into
 * leftTaskIdList; closing one takes it out and adds a star, and ChangeToNextLevel moves on and
 * refills the list. The order views read that list sorted or filtered by what the board holds at
 * that moment. The definition tables have to be filled before LoadData or a level change, because
 * AddTaskToList copies from them and saves the result at once.
 */
#include "progress/TaskGoalsManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "board/model/MergeLevelManager.h"
#include "core/BoardText.h"
#include "core/CustomJSON.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "game/GameManager.h"
#include "game/PlayerData.h"
#include "progress/AchievementManager.h"
#include "progress/ProgressLinks.h"
#include "progress/SavedRecord.h"
#include "progress/TaskGoalsDefinition.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SaveUtils.h"
#include "ui/UI_Manager.h"

using Sorvex::Utils::CustomJSONObject;
using Sorvex::Utils::JSONNode;

namespace {

// Counts against the registry's current level type, so sorting and claim checks give different
// answers when that type changes.
int32_t BoardCount(const std::string& name) {
  auto& reg = MergeLevelManager::Instance();
  return reg.ReturnItemNumByPrefabName(name, reg.CurrentLevelType);
}

// Analytics never stops the main line.
template <class F>
void Quietly(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(std::string("[TaskGoalsManager] analytics: ") + e.what());
  }
}

}  // namespace

engine::Event<int32_t>& TaskGoalsManager::changeLevelAction() {
  static engine::Event<int32_t> e;
  static bool registered = false;
  // The reset clears the one static event in place, so references returned earlier stay valid.
  core::EnsureReset(&e, registered, [] { e.Clear(); });
  return e;
}

int32_t TaskGoalsManager::PlayerMaxLevel() {
  return GameManager::Exists() ? GameManager::Instance()->PlayerMaxLevel : 0;
}

int32_t TaskGoalsManager::ClampLevel(int32_t level, const char* where) const {
  int32_t maxLevel = PlayerMaxLevel();
  // The lower bound of 1 holds even while the maximum is unknown. With a maximum of 50, level 60
  // becomes 50 and level -3 becomes 1; with a maximum of 0, level 60 stays 60.
  int32_t clamped = std::max(1, maxLevel > 0 ? std::min(level, maxLevel) : level);
  if (clamped != level)
    engine::Debug::LogError(std::string("[TaskGoalsManager] ") + where + ": level " + std::to_string(level) +
                            " out of range, using " + std::to_string(clamped));
  return clamped;
}

void TaskGoalsManager::StartAtFirstLevel(const std::string& why) {
  // Level 0 has no orders and no reward, so the main line could never move again.
  engine::Debug::LogError("[ TaskGoalsManager loadData error]" + why + "; starting at level 1");
  // The fields are set before AddTaskToList, which looks the orders up by curLevelIndex and then
  // saves the whole record.
  curLevelIndex = 1;
  YellowStarNum = 0;
  IsCompleteAllChapter = false;
  AddTaskToList();
}

void TaskGoalsManager::LoadData() {
  try {
    if (!SaveUtils::HasKey(kSaveKey)) {
      curLevelIndex = 1;
      AddTaskToList();
      return;
    }
    std::string text = SaveUtils::GetString(kSaveKey, "");
    if (text.empty()) return StartAtFirstLevel("empty GoalsTask");
    // With exceptions switched off, bad text comes back as a discarded value and leads to a
    // restart at level 1, instead of landing in the catch below, which sets no fields.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return StartAtFirstLevel("unreadable GoalsTask");
    using SavedRecord::Kind;
    std::string why;
    // The kinds are checked first because the typed reads further down throw on a mismatch. Up to
    // this point no field has been changed.
    if (!SavedRecord::Readable(j,
                               {{"curLevelIndex", Kind::Integer},
                                {"finalTaskId", Kind::Text, true},
                                {"YellowStarNum", Kind::Integer},
                                {"leftTaskIdList", Kind::List},
                                {"IsCompleteAllChapter", Kind::Boolean}},
                               why))
      return StartAtFirstLevel("unreadable GoalsTask: " + why);
    if (auto l = j.find("leftTaskIdList"); l != j.end() && !SavedRecord::AllOf(*l, Kind::Text))
      return StartAtFirstLevel("unreadable GoalsTask: leftTaskIdList holds a member that is not a text");
    int32_t level = j.value("curLevelIndex", 0);
    curLevelIndex = ClampLevel(level, "saved GoalsTask");
    auto ft = j.find("finalTaskId");
    // SaveData writes null for an empty id, so anything but a text reads back as empty.
    finalTaskId = ft != j.end() && ft->is_string() ? ft->get<std::string>() : std::string();
    YellowStarNum = std::max(0, j.value("YellowStarNum", 0));
    leftTaskIdList.clear();
    if (auto l = j.find("leftTaskIdList"); l != j.end() && l->is_array())
      for (auto& id : *l) leftTaskIdList.push_back(id.get<std::string>());
    IsCompleteAllChapter = j.value("IsCompleteAllChapter", false);
    // Written back after all the fields are read, since SaveData stores the whole record; any
    // earlier and it would overwrite the saved stars and orders with what the object held before.
    if (level != curLevelIndex) SaveData();
    if (!IsCompleteAllChapter) return;
    // A finished player goes on once the game has more levels: saved as complete at 50 with a
    // maximum now of 52, play resumes at 51 with that level's orders. This path raises no
    // level-change event and updates no achievement. With the maximum unknown (0) the flag stays
    // set.
    if (curLevelIndex < PlayerMaxLevel()) {
      IsCompleteAllChapter = false;
      curLevelIndex += 1;
      AddTaskToList();
    }
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[ TaskGoalsManager loadData error]") + e.what());
  }
}

void TaskGoalsManager::SaveData() {
  try {
    nlohmann::ordered_json j;
    j["curLevelIndex"] = curLevelIndex;
    if (finalTaskId.empty())
      j["finalTaskId"] = nullptr;
    else
      j["finalTaskId"] = finalTaskId;
    j["YellowStarNum"] = YellowStarNum;
    j["IsCompleteAllChapter"] = IsCompleteAllChapter;
    j["leftTaskIdList"] = leftTaskIdList;
    SaveUtils::SetString(kSaveKey, j.dump());
    // The level is also stored alone under its own key, where it can be read without parsing the
    // record.
    SaveUtils::SetInt(kSaveKeyCurLv, curLevelIndex);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[TaskGoalsManager]SaveData error!") + e.what());
  }
}

void TaskGoalsManager::ChangeToNextLevel() {
  int32_t maxLevel = PlayerMaxLevel();
  // On the last level the index stays where it is and the flag records the finish, so calling this
  // again changes nothing more. The jigsaw panel relies on this when it works out which level was
  // finished.
  if (maxLevel > 0 && curLevelIndex >= maxLevel) {
    IsCompleteAllChapter = true;
    SaveData();
    return;
  }
  int32_t done = curLevelIndex;
  Quietly([&] { AnalyticsUtil::TrackEvent("level_" + std::to_string(done) + "_end", std::string()); });
  PlayerData::set_CurrentPlayLevel(0);
  // The finished level is reported here and the new one below: finishing level 7 sends
  // "level_7_end" and achievement value 7, then "level_start" with "8".
  AchievementManager::Instance()->UpdateAchievement(static_cast<int32_t>(AchievementType::chapter), done);
  curLevelIndex += 1;
  std::string lv = std::to_string(curLevelIndex);
  Quietly([&] { AnalyticsUtil::trackMainLine("taskLv", curLevelIndex); });
  Quietly([&] { AnalyticsUtil::TrackEvent("level_start", lv); });
  Quietly([&] {
    if (auto* sdk = Torvel::NuvaSdk::Instance()) sdk->SetUserProperty("user_level", lv);
  });
  // Listeners run before the list is refilled, so they get the new level number while
  // leftTaskIdList and finalTaskId still belong to the old level.
  changeLevelAction().Invoke(curLevelIndex);
  AddTaskToList();
  ProgressLinks::Get().refreshBanner();
}

void TaskGoalsManager::AddTaskToList() {
  leftTaskIdList.clear();
  auto& levels = TaskGoalsDefinition::taskLevelDataDic();
  auto it = levels.find(curLevelIndex);
  // For a level missing from the tables the list ends up empty, finalTaskId keeps its last value,
  // and the record is saved all the same.
  if (it != levels.end()) {
    leftTaskIdList = it->second.taskIdList;
    finalTaskId = it->second.finalTaskId;
  }
  SaveData();
}

bool TaskGoalsManager::IsTaskOpen(const std::string& taskId) const {
  return std::find(leftTaskIdList.begin(), leftTaskIdList.end(), taskId) != leftTaskIdList.end();
}

bool TaskGoalsManager::RemoveTaskfromList(const std::string& taskId) {
  auto it = std::find(leftTaskIdList.begin(), leftTaskIdList.end(), taskId);
  TaskGoalsDefinition::RemoveTaskRandomReward(taskId);
  if (it == leftTaskIdList.end()) {
    // A star for an order that was not open would pay the same order twice.
    engine::Debug::LogWarning("[TaskGoalsManager] order not open, no star: " + taskId);
    return false;
  }
  // taskId is a reference and may point into this very list, so it must not be read after the
  // erase.
  leftTaskIdList.erase(it);
  TryCommitOrderNum();
  YellowStarNum += 1;
  Quietly([&] { AnalyticsUtil::trackMainLine("star", YellowStarNum); });
  // One save covers both the removal and the star, so a reload finds either both or neither. It
  // comes before the refresh event.
  SaveData();
  UI_Manager::InvokeRefreshEvent("", "page_Play_RefreshStarChest");
  return true;
}

void TaskGoalsManager::TryCommitOrderNum() {
  Quietly([] {
    AnalyticsUtil::recordCoreAction("order", 1);
    AnalyticsUtil::commitCoreAction("order");
  });
}

bool TaskGoalsManager::DeductStar(int32_t count) {
  // All or nothing: with 3 stars a cost of 3 leaves 0, while a cost of 5 is refused and leaves 3.
  if (YellowStarNum < count) {
    engine::Debug::LogError("star is not enough");
    return false;
  }
  YellowStarNum -= count;
  SaveData();
  UI_Manager::InvokeRefreshEvent("", "page_Play_RefreshStarChest");
  return true;
}

// Reorders the member list itself and returns a reference to it: orders with every need met, then
// those partly met, then those with none met, each group keeping its previous order. Orders
// meeting 1 of 2, 0 of 1 and 2 of 2 needs come out as third, first, second. Ids without a table
// row drop out. Nothing is saved here, but the next SaveData stores the new order.
std::vector<std::string>& TaskGoalsManager::ReturnSortTask() {
  if (leftTaskIdList.empty()) return leftTaskIdList;
  std::vector<std::string> a, b, c;
  for (const auto& id : leftTaskIdList) {
    auto def = TaskGoalsDefinition::Find(id);
    if (!def) continue;
    size_t met = 0;
    for (auto& need : def->needItemList) met += BoardCount(need.ShowRewardPrefabName()) >= need.num;
    // Tested before the zero case, so an order without needs (0 of 0) counts as ready rather than
    // as not started.
    if (met == def->needItemList.size())
      a.push_back(id);
    else if (met == 0)
      c.push_back(id);
    else
      b.push_back(id);
  }
  leftTaskIdList.clear();
  for (auto* g : {&a, &b, &c}) leftTaskIdList.insert(leftTaskIdList.end(), g->begin(), g->end());
  return leftTaskIdList;
}

bool TaskGoalsManager::HasTaskCanClaim() const {
  for (const auto& id : leftTaskIdList) {
    auto def = TaskGoalsDefinition::Find(id);
    if (!def) continue;
    // An order can be handed in when every need is covered, not one of them.
    bool all = true;
    // Once one need falls short, the && skips the board count for the rest. An order without needs
    // counts as claimable, as in ReturnSortTask.
    for (auto& need : def->needItemList) all = all && BoardCount(need.ShowRewardPrefabName()) >= need.num;
    if (all) return true;
  }
  return false;
}

std::vector<std::string> TaskGoalsManager::GetLackTaskItemList() const {
  std::vector<std::string> out;
  for (const auto& id : leftTaskIdList) {
    auto def = TaskGoalsDefinition::Find(id);
    if (!def) continue;
    // Adds one entry per unmet need, so an item that two orders lack appears twice.
    for (auto& need : def->needItemList)
      if (BoardCount(need.ShowRewardPrefabName()) < need.num) out.push_back(need.name);
  }
  return out;
}

JSONNode TaskGoalsManager::GetSaveDataToFirestore() const {
  JSONNode d = CustomJSONObject::CreateDict();
  d->Set("level", curLevelIndex);
  d->Set("finalTask", finalTaskId);
  d->Set("starNum", YellowStarNum);
  // The ids travel as a JSON array inside a text value, which SetSaveDataFromFirestore parses
  // again.
  d->Set("idList", nlohmann::json(leftTaskIdList).dump());
  d->Set("completeAll", IsCompleteAllChapter);
  return d;
}

// Each field is applied on its own: one that is absent, null or unreadable leaves the current
// value in place. Values are turned into text before parsing.
void TaskGoalsManager::SetSaveDataFromFirestore(const JSONNode& dict) {
  if (!dict || !dict->isDict()) return;
  auto text = [&](const char* key, std::string& out) {
    JSONNode n;
    if (!dict->TryGet(key, n) || !n || n->isNull()) return false;
    out = BoardText::TextOf(n);
    return true;
  };
  std::string t;
  int32_t v = 0;
  if (text("level", t) && BoardText::TryInt(t, v)) curLevelIndex = ClampLevel(v, "cloud level");
  if (text("finalTask", t)) finalTaskId = t;
  if (text("starNum", t) && BoardText::TryInt(t, v)) {
    if (v < 0) engine::Debug::LogError("[TaskGoalsManager] cloud star count " + t + " out of range, using 0");
    YellowStarNum = std::max(0, v);
  }
  if (text("idList", t)) {
    nlohmann::json j = nlohmann::json::parse(t, nullptr, false);
    // Anything but an array keeps the present list. Members that are not texts are skipped one by
    // one, whereas LoadData restarts at level 1 for them.
    if (j.is_array()) {
      leftTaskIdList.clear();
      for (auto& id : j)
        if (id.is_string()) leftTaskIdList.push_back(id.get<std::string>());
    }
  }
  bool b = false;
  if (text("completeAll", t) && BoardText::TryBool(t, b)) IsCompleteAllChapter = b;
  SaveData();
}
