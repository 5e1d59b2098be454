/*
 * Keeps the state of the running branch season: version, start time, points, claimed milestones
 * and open tasks, mirrored in SaveUtils. InitBranchSystem loads it, then the start time decides
 * whether the season goes on, has its unclaimed rewards listed or gives way to the next version.
 * During play CompleteTask adds points and opens follow-up tasks, and ClaimReward records
 * milestones and ends the season once the ladder is used up. The cloud import writes the same
 * fields and can run the same season check, so its order of steps matters.
 */
#include "progress/branch/BranchSystem.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/BoardText.h"
#include "core/CustomJSON.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "game/TimeManager.h"
#include "progress/TaskGoalsManager.h"
#include "progress/branch/FestivalLinks.h"
#include "progress/branch/UI_PagePlay_Slider.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SaveUtils.h"

using Sorvex::Utils::CustomJSONObject;
using Sorvex::Utils::JSONNode;

namespace {
constexpr const char* kVersion = "Branch_Version";
constexpr const char* kLoopCount = "Branch_LoopCount";
constexpr const char* kCurrent = "currentVerson";
constexpr const char* kLast = "lastVerson";
constexpr const char* kPoint = "Branch_Point";
constexpr const char* kClaims = "Branch_ClaimedRewards";
constexpr const char* kTasks = "Branch_CurTasks";
constexpr const char* kStart = "CurVersionTime";
constexpr const char* kPop = "Save_Key_BranchGuaranteeRewardsPop";
constexpr const char* kShow = "Is_Show_Branch";

// A stored or imported list that is not a JSON array reads as empty.
std::vector<int32_t> IntList(const std::string& text) {
  std::vector<int32_t> out;
  // Parsing with exceptions turned off yields a discarded value for bad text, which fails the
  // array test. Entries that are no integers or do not fit int32_t are skipped, and the rest keep
  // their order.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_array()) return out;
  for (auto& v : j)
    if (v.is_number_integer()) {
      auto n = v.get<int64_t>();
      if (n >= INT32_MIN && n <= INT32_MAX) out.push_back(static_cast<int32_t>(n));
    }
  return out;
}
std::vector<std::string> TextList(const std::string& text) {
  std::vector<std::string> out;
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_array()) return out;
  for (auto& v : j)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

// Analytics must not decide whether a claim counts: a thrown std::exception is logged and the
// caller carries on recording.
template <class F>
void Quietly(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(std::string("[BranchSystem] analytics: ") + e.what());
  }
}
}  // namespace

// After a reset the next call builds an object with default values, so pointers must not be kept
// and InitBranchSystem has to run again to load the save.
BranchSystem* BranchSystem::Instance() {
  static std::unique_ptr<BranchSystem> s;
  static bool registered = false;
  core::EnsureReset(&s, registered, [] { s.reset(); });
  if (!s) s = std::make_unique<BranchSystem>();
  return s.get();
}

engine::DateTimeOffset BranchSystem::Now() {
  return TimeManager::ServerUtcNow();
}

// The season check needs the saved version and claims, and the last reward list comes after it
// because the check may change lastVerson. A remote level of 0 or less falls back to 10.
void BranchSystem::InitBranchSystem() {
  LoadLocalData();
  int32_t lv = Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_Int("activity_open_level");
  Remote_UnlockLevel = lv > 0 ? lv : 10;
  CheckBranchCnf();
  InitLastRewardList();
}

void BranchSystem::LoadLocalData() {
  BranchVersion = SaveUtils::GetInt(kVersion, 0);
  BranchLoopCount = SaveUtils::GetInt(kLoopCount, 0);
  currentVerson = SaveUtils::GetInt(kCurrent, 0);
  lastVerson = SaveUtils::GetInt(kLast, 0);
  branchPoint = SaveUtils::GetInt(kPoint, 0);
  std::string claims = SaveUtils::GetString(kClaims, "");
  if (!claims.empty()) claimedRewardIndexSet = IntList(claims);
  std::string tasks = SaveUtils::GetString(kTasks, "");
  if (!tasks.empty()) CurTaskList = TextList(tasks);
}

// Keeps start and end in step, in memory only; callers that change the start write its save key
// themselves.
void BranchSystem::SetStart(engine::DateTimeOffset start) {
  curStartTime = start;
  Branch_EndTime = start.AddDays(NewLoopTime);
}

void BranchSystem::CheckBranchCnf() {
  if (auto* row = BranchControlDefinition::Find(currentVerson)) CurBranchDef = *row;
  engine::DateTimeOffset start;
  // If NewLoopTime were 7, a check at day 7.5 would only handle the guarantee, and one at day 8.5
  // would do both. The guarantee goes first because it needs the claims and currentVerson, which
  // the reset clears and moves on. A missing or unreadable start time leads straight to a new
  // season.
  if (SaveUtils::HasKey(kStart) && engine::DateTimeOffset::TryParse(SaveUtils::GetString(kStart, ""), start)) {
    SetStart(start);
    engine::DateTimeOffset now = Now();
    if (now > start.AddDays(NewLoopTime)) TryPushGuaranteeRewards();
    if (now > start.AddDays(NewLoopTime + 1)) TryResetNewSeason();
    return;
  }
  TryResetNewSeason();
}

// Acts at most once a season and only if no milestone was claimed; the pop key blocks a repeat
// until the reset deletes it. Saving currentVerson as lastVerson lets InitLastRewardList rebuild
// the list at later start-ups.
void BranchSystem::TryPushGuaranteeRewards() {
  if (SaveUtils::HasKey(kPop) || !claimedRewardIndexSet.empty()) return;
  lastVerson = currentVerson;
  SaveUtils::SetInt(kLast, lastVerson);
  SaveUtils::SetBool(kPop, true);
  InitLastRewardList();
}

void BranchSystem::InitLastRewardList() {
  const BranchControlDefinition* row = BranchControlDefinition::Find(lastVerson);
  if (!row) return;
  const auto* ladder = BranchRewardDefinition::Ladder(row->BranchType);
  if (!ladder) return;
  LastRewardList.clear();
  for (auto& m : *ladder)
    for (auto& r : m.rewardDataList) LastRewardList.push_back(r);
}

void BranchSystem::TryResetNewSeason() {
  branchPoint = 0;
  SaveUtils::SetInt(kPoint, 0);
  claimedRewardIndexSet.clear();
  SaveUtils::SetString(kClaims, "");
  CurTaskList.clear();
  SaveUtils::DeleteKey(kPop);

  const auto& open = BranchControlDefinition::OpenBranchList();
  int32_t rows = static_cast<int32_t>(BranchControlDefinition::TotalBranchCnfDict().size());
  // Walks to the next version in the open list, wrapping at the row count. With 4 rows, open
  // versions 1 and 3 and currentVerson 3, it tries 4, steps to 5, wraps to 1 and stops. The
  // 51-step limit ends the search when no open version can be reached.
  int32_t next = currentVerson + 1;
  for (int i = 0; i < 51 && std::find(open.begin(), open.end(), next) == open.end(); ++i) {
    ++next;
    if (next > rows) next = 1;
  }
  currentVerson = next;
  if (auto* row = BranchControlDefinition::Find(next)) CurBranchDef = *row;

  auto& all = BranchDefinition::allBranchdefDic();
  auto it = all.find(SeasonBoard());
  // Only the first task in reading order starts open; others follow through nextIdList as tasks
  // are completed.
  if (CurBranchDef && it != all.end() && !it->second.empty()) CurTaskList.push_back(it->second.begin()->first);
  SaveTasks();
  if (CurBranchDef) MergeLevelManager::Instance().TryDeleteMapDataByDungeonType(SeasonBoard());

  SetStart(Now());
  SaveUtils::SetString(kStart, curStartTime.ToString());
  SaveUtils::SetInt(kCurrent, currentVerson);
}

// Checks the definition and the level, not the time; IsActive answers whether the season is still
// running.
bool BranchSystem::GetIsOpen() const {
  return CurBranchDef.has_value() && TaskGoalsManager::Instance()->curLevelIndex >= Remote_UnlockLevel;
}

bool BranchSystem::IsActive() const {
  return Now() <= curStartTime.AddDays(NewLoopTime);
}

const std::vector<BranchRewardDefinition>* BranchSystem::GetRewardsList() const {
  return CurBranchDef ? BranchRewardDefinition::Ladder(SeasonBoard()) : nullptr;
}

const BranchRewardDefinition* BranchSystem::GetCurrentBranchDef() const {
  const auto* ladder = GetRewardsList();
  if (!ladder) return nullptr;
  for (auto& m : *ladder)
    if (!IsRewardClaimed(m.goalPoint)) return &m;
  return nullptr;
}

int32_t BranchSystem::GetCurrentIndex() const {
  const auto* ladder = GetRewardsList();
  if (!ladder) return 0;
  for (size_t i = 0; i < ladder->size(); ++i)
    if (!IsRewardClaimed((*ladder)[i].goalPoint)) return static_cast<int32_t>(i);
  return 0;
}

bool BranchSystem::IsRewardClaimed(int32_t goalPoint) const {
  return std::find(claimedRewardIndexSet.begin(), claimedRewardIndexSet.end(), goalPoint) !=
         claimedRewardIndexSet.end();
}

int32_t BranchSystem::GetCanClaimRewardCount() const {
  const auto* ladder = GetRewardsList();
  if (!ladder) return 0;
  int32_t n = 0;
  for (auto& m : *ladder)
    if (m.goalPoint <= branchPoint && !IsRewardClaimed(m.goalPoint)) ++n;
  return n;
}

// Gives the points gained and needed within the current segment. On a ladder of 100 and 200, 150
// points give {50, 100}, and 250 points stay on the last segment as {150, 100}. Reaching a goal
// exactly moves on, so 100 gives {0, 100}. A null or empty ladder gives {1, 1}.
std::pair<int32_t, int32_t> BranchSystem::PointProgress(const std::vector<BranchRewardDefinition>* ladder,
                                                        int32_t point) {
  if (!ladder) return {1, 1};
  int32_t prev = 0;
  for (size_t i = 0; i < ladder->size(); ++i) {
    int32_t g = (*ladder)[i].goalPoint;
    if (point >= prev && (point < g || i + 1 == ladder->size())) return {point - prev, g - prev};
    prev = g;
  }
  return {1, 1};
}

std::pair<int32_t, int32_t> BranchSystem::GetPointProgress(int32_t point) const {
  return PointProgress(GetRewardsList(), point);
}

void BranchSystem::AddBranchPoint(int32_t points) {
  branchPoint += points;
  SaveUtils::SetInt(kPoint, branchPoint);
}

void BranchSystem::CompleteTask(const std::string& taskId) {
  // An id that is not open is ignored, so a repeated call for a finished task pays nothing.
  // Follow-up tasks already open are not added again, since several tasks may name the same next
  // one.
  auto it = std::find(CurTaskList.begin(), CurTaskList.end(), taskId);
  if (it == CurTaskList.end()) return;
  CurTaskList.erase(it);
  auto& all = BranchDefinition::allBranchdefDic();
  auto table = all.find(SeasonBoard());
  if (table == all.end()) return;
  if (const BranchDefinition* d = table->second.Find(taskId)) {
    for (auto& r : d->rewardItemList)
      if (r.IsRewardBranchPoint()) AddBranchPoint(r.num);
    for (auto& next : d->nextIdList)
      if (std::find(CurTaskList.begin(), CurTaskList.end(), next) == CurTaskList.end()) CurTaskList.push_back(next);
  }
  SaveTasks();
}

std::string BranchSystem::Label() const {
  return MergeLevelTypeName(SeasonBoard());
}

// Returns true only when this call newly records the goal; BranchRedeemCell::Claim pays on that
// result alone, so a repeated claim is not paid again.
bool BranchSystem::ClaimReward(int32_t goalPoint) {
  bool recorded = false;
  if (!CanClaim(goalPoint)) {
    engine::Debug::LogWarning("[BranchSystem] claim of goal " + std::to_string(goalPoint) +
                              " refused: " + std::to_string(branchPoint) + " points");
  } else {
    if (!IsRewardClaimed(goalPoint)) {
      // Tested before the push_back below, because an empty list marks the first claim of the
      // season.
      if (claimedRewardIndexSet.empty()) Quietly([&] { AnalyticsUtil::trackActivityStart(Label(), ""); });
      Quietly([&] { AnalyticsUtil::trackActivityStep(Label(), goalPoint / 20); });
      claimedRewardIndexSet.push_back(goalPoint);
      SaveClaims();
      recorded = true;
    }
    const auto* ladder = GetRewardsList();
    size_t total = ladder ? ladder->size() : 0;
    if (ladder && claimedRewardIndexSet.size() >= total) {
      Quietly([&] { AnalyticsUtil::trackActivityEnd(Label()); });
      // Moves the start back by the full season length, so the end time becomes now. The next
      // season then waits for the extra day that CheckBranchCnf allows.
      SetStart(Now().AddDays(-NewLoopTime));
      SaveUtils::SetString(kStart, curStartTime.ToString());
      SaveUtils::SetBool(kShow, true);
      refreshByReset.Invoke();
    }
  }
  FestivalLinks::Get().refreshFestival();
  if (auto& f = UI_PagePlay_Slider::refreshAction()) f();
  return recorded;
}

void BranchSystem::EnterGame() {
  if (!GetIsOpen()) return;
  MergeLevelManager::Instance().ShowMergePanelByDungeonType(SeasonBoard());
}

const BranchControlDefinition* BranchSystem::GetLastBranchControl() const {
  return BranchControlDefinition::Find(lastVerson);
}

void BranchSystem::SaveClaims() {
  SaveUtils::SetString(kClaims, nlohmann::json(claimedRewardIndexSet).dump());
}
void BranchSystem::SaveTasks() {
  SaveUtils::SetString(kTasks, nlohmann::json(CurTaskList).dump());
}

// Both lists travel as JSON text inside string fields, the form IntList and TextList read back on
// import; the keys have to match SetSaveDataFromFirestore.
JSONNode BranchSystem::GetSaveDataToFirestore() const {
  JSONNode d = CustomJSONObject::CreateDict();
  d->Set("version", BranchVersion);
  d->Set("loopCount", BranchLoopCount);
  d->Set("branchPoint", branchPoint);
  d->Set("claimIndex", nlohmann::json(claimedRewardIndexSet).dump());
  d->Set("taskList", nlohmann::json(CurTaskList).dump());
  d->Set("startTime", curStartTime.ToString());
  d->Set("currentVerson", currentVerson);
  d->Set("lastVerson", lastVerson);
  return d;
}

// Drops repeats and claims that are no milestone of the current season. Either would inflate the
// list's size, which ClaimReward compares with the ladder length to end the season. On a ladder of
// 100 and 200, claims 100, 100 and 300 shrink to 100; without a ladder nothing is kept.
void BranchSystem::SanitizeClaims(const char* from) {
  const auto* ladder = GetRewardsList();
  std::vector<int32_t> kept;
  for (int32_t g : claimedRewardIndexSet) {
    bool onLadder = ladder && std::any_of(ladder->begin(), ladder->end(), [&](auto& m) { return m.goalPoint == g; });
    bool repeat = std::find(kept.begin(), kept.end(), g) != kept.end();
    if (onLadder && !repeat) {
      kept.push_back(g);
      continue;
    }
    engine::Debug::LogError(std::string("[BranchSystem] ") + from + " claim " + std::to_string(g) +
                            (repeat ? " repeated" : " is no milestone of the season") + ", dropped");
  }
  if (kept.size() != claimedRewardIndexSet.size()) {
    claimedRewardIndexSet = kept;
    SaveClaims();
  }
}

void BranchSystem::SetSaveDataFromFirestore(const JSONNode& dict) {
  if (!dict || !dict->isDict()) return;
  auto text = [&](const char* key, std::string& out) {
    JSONNode n;
    if (!dict->TryGet(key, n) || !n || n->isNull()) return false;
    out = BoardText::TextOf(n);
    return true;
  };
  // A whole number that fits; a value outside [low, high] is logged and held at the nearest bound.
  auto number = [&](const char* key, int32_t low, int32_t& out) {
    std::string t;
    if (!text(key, t)) return false;
    int32_t v = 0;
    if (!BoardText::TryInt(t, v)) {
      engine::Debug::LogError(std::string("[BranchSystem] cloud ") + key + " \"" + t +
                              "\" is no whole number, skipped");
      return false;
    }
    if (v < low) {
      engine::Debug::LogError(std::string("[BranchSystem] cloud ") + key + " " + t + " out of range, using " +
                              std::to_string(low));
      v = low;
    }
    out = v;
    return true;
  };
  std::string t;
  int32_t v = 0;
  if (number("version", 0, v)) SaveUtils::SetInt(kVersion, BranchVersion = v);
  if (number("loopCount", 0, v)) SaveUtils::SetInt(kLoopCount, BranchLoopCount = v);
  if (number("branchPoint", 0, v)) SaveUtils::SetInt(kPoint, branchPoint = v);
  if (text("claimIndex", t)) {
    claimedRewardIndexSet.clear();
    for (int32_t g : IntList(t)) {
      if (g < 0) {
        engine::Debug::LogError("[BranchSystem] cloud claim " + std::to_string(g) + " out of range, dropped");
        continue;
      }
      claimedRewardIndexSet.push_back(g);
    }
    SaveClaims();
  }
  if (text("taskList", t)) {
    CurTaskList = TextList(t);
    SaveTasks();
  }
  engine::DateTimeOffset start;
  if (text("startTime", t) && engine::DateTimeOffset::TryParse(t, start)) {
    SetStart(start);
    SaveUtils::SetString(kStart, t);
  }
  if (number("lastVerson", 0, v)) SaveUtils::SetInt(kLast, lastVerson = v);
  // Comes after the other fields, since CheckBranchCnf tests the imported start time and claims
  // and may begin a new season that overwrites them. The version is saved afterwards so that the
  // key holds whichever version the check settled on.
  if (number("currentVerson", 1, v)) {
    currentVerson = v;
    CheckBranchCnf();
    SaveUtils::SetInt(kCurrent, currentVerson);
  }
  // Runs after the check because the valid goals depend on the board of the season it has just
  // chosen.
  SanitizeClaims("cloud");
  RefreshBranchEvent.Invoke();
}
