// Sections:
//   milestone table - the festival reward rows
//   system - festival records, tasks and scores

#include "events/festival/FestivalSystem.h"

#include <algorithm>
#include <exception>
#include <set>

#include "board/model/MergeItemDefinition.h"
#include "board/panels/ItemTipPanels.h"
#include "core/BoardText.h"
#include "core/Consts.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "engine/Random.h"
#include "game/Currencies.h"
#include "game/GameConfig.h"
#include "game/SkinHooks.h"
#include "game/TimeManager.h"
#include "progress/TaskGoalsDefinition.h"
#include "progress/TaskGoalsManager.h"
#include "progress/branch/BranchDefinitions.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/SaveUtils.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Only the start is listed; InitCommonData derives the end from it.
struct Window {
  MergeLevelType type;
  const char* start;
};
// In the order the windows are set up.
constexpr Window kWindows[] = {
    {MergeLevelType::halloween, "2023/10/23 00:00:00 +00:00"},
    {MergeLevelType::christmas, "2023/12/20 00:00:00 +00:00"},
    {MergeLevelType::thanksgiving, "2023/11/20 00:00:00 +00:00"},
    {MergeLevelType::lover, "2024/2/11 00:00:00 +00:00"},
    {MergeLevelType::newYear, "2024/1/27 00:00:00 +00:00"},
};

// Paired by index with kSheetBoards, so both arrays must change together. The order differs from
// kWindows: "Festival3" is lover and "Festival4" is thanksgiving.
constexpr const char* kSheetTypes[] = {"Festival1", "Festival2", "Festival3", "Festival4", "Festival5"};
constexpr MergeLevelType kSheetBoards[] = {MergeLevelType::halloween, MergeLevelType::christmas, MergeLevelType::lover,
                                           MergeLevelType::thanksgiving, MergeLevelType::newYear};

// Case is ignored. An unknown name gives none, which makes LoadDefinition skip the row.
MergeLevelType FestivalOfSheet(const std::string& name) {
  for (size_t i = 0; i < std::size(kSheetTypes); ++i)
    if (BoardText::EqualsIgnoreCase(name, kSheetTypes[i])) return kSheetBoards[i];
  return MergeLevelType::none;
}

// "name,count,flag": used only with exactly three parts and a whole count.
bool RewardCell(const std::string& cell, MergeRewardItem& out, int32_t& rare) {
  // For example "Gems,50,rare" gives 50 of Gems with rare set to 1, and another third part gives
  // 0. On failure both outputs keep their earlier values.
  auto parts = BoardText::Split(cell, ',');
  int32_t count = 0;
  if (parts.size() != 3 || !BoardText::TryInt(parts[1], count)) return false;
  out = MergeRewardItem(parts[0], count);
  rare = BoardText::EqualsIgnoreCase(parts[2], "rare") ? 1 : 0;
  return true;
}

bool Contains(const std::vector<int32_t>& v, int32_t x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// A value's text read as an int: numbers and numeric strings.
bool IntOf(const json& v, int32_t& out) {
  if (v.is_number_integer()) {
    // Checked in 64 bits before narrowing: 3000000000 is refused instead of being cut down to a
    // wrong int. A fractional type such as 5.0 is not accepted either.
    int64_t n = v.get<int64_t>();
    if (n < INT32_MIN || n > INT32_MAX) return false;
    out = static_cast<int32_t>(n);
    return true;
  }
  if (v.is_string()) return BoardText::TryInt(v.get<std::string>(), out);
  return false;
}

// Accepts a JSON boolean or the words true and false in any case. Numbers such as 1 are refused,
// and a refused value leaves the output as it was.
bool BoolOf(const json& v, bool& out) {
  if (v.is_boolean()) {
    out = v.get<bool>();
    return true;
  }
  if (!v.is_string()) return false;
  std::string t = v.get<std::string>();
  if (BoardText::EqualsIgnoreCase(t, "true"))
    out = true;
  else if (BoardText::EqualsIgnoreCase(t, "false"))
    out = false;
  else
    return false;
  return true;
}

// A list field: the array itself, or a text holding one.
template <class T>
bool ListOf(const json& v, std::vector<T>& out) {
  json arr = v;
  if (v.is_string()) {
    // Parsing with exceptions turned off yields a discarded value on bad text, so a damaged field
    // is reported by the return value and not by a throw.
    arr = json::parse(v.get<std::string>(), nullptr, false);
    if (arr.is_discarded()) return false;
  }
  if (!arr.is_array()) return false;
  // Collected apart and moved out only at the end: in [20, "x"] the second element fails, and the
  // caller's list stays untouched instead of holding just the 20.
  std::vector<T> list;
  for (const json& e : arr) {
    // Text lists take strings only, while int lists also take numeric strings, so [20, "40"] reads
    // as 20 and 40.
    if constexpr (std::is_same_v<T, std::string>) {
      if (!e.is_string()) return false;
      list.push_back(e.get<std::string>());
    } else {
      int32_t n = 0;
      if (!IntOf(e, n)) return false;
      list.push_back(n);
    }
  }
  out = std::move(list);
  return true;
}

engine::DateTimeOffset Now() {
  return TimeManager::UtcNow();
}

}  // namespace

// --- milestone table -------------------------------------------------------------------------

std::map<MergeLevelType, std::vector<FestivalRewardDefinition>>& FestivalRewardDefinition::FestivalRewardDict() {
  static std::map<MergeLevelType, std::vector<FestivalRewardDefinition>> d;
  static bool registered = false;
  // The reset empties the map without replacing it, so references to it stay valid, and puts the
  // luxury price back to its initial 100.
  core::EnsureReset(&d, registered, [] {
    d.clear();
    gemCostCount = 100;
  });
  return d;
}

void FestivalRewardDefinition::LoadDefinition() {
  LoadDefinition(GameConfig::GetConfig(configArray));
}

void FestivalRewardDefinition::LoadDefinition(const Sorvex::Utils::JSONNode& sheet) {
  auto& dict = FestivalRewardDict();
  // Cleared before the sheet is looked at, so a missing sheet leaves no rows from an earlier load.
  dict.clear();
  Sorvex::Utils::JSONDict* rows = GameConfig::Rows(sheet);
  if (!rows) return;
  for (auto& [key, row] : *rows) {
    (void)key;
    FestivalRewardDefinition d;
    d.levelType = FestivalOfSheet(GameConfig::Cell(row, "ActivityType"));
    if (d.levelType == MergeLevelType::none) continue;
    int32_t goal = 0;
    std::string points = GameConfig::Cell(row, "CountPoints");
    // An empty or unreadable goal becomes 0 and the row is still kept.
    d.goalPoint = !points.empty() && BoardText::TryInt(points, goal) ? goal : 0;
    int32_t rare = 0;
    // A flag is added only for a reward cell that could be read, so the list holds from zero to
    // two entries.
    if (RewardCell(GameConfig::Cell(row, "Reward1"), d.rewardData, rare)) d.rewardRareNumList.push_back(rare);
    if (RewardCell(GameConfig::Cell(row, "Reward2"), d.gemsRewardData, rare)) d.rewardRareNumList.push_back(rare);
    // Rows keep the order in which the sheet is walked. The next-goal lookups take the first goal
    // above the score, so they count on goals rising in that order.
    dict[d.levelType].push_back(std::move(d));
  }
}

// Null stands for both a missing and an empty list, so after one null check a caller may use
// front() or back(). The pointer is good until the table is loaded again or reset.
const std::vector<FestivalRewardDefinition>* FestivalRewardDefinition::Rows(MergeLevelType type) {
  auto& d = FestivalRewardDict();
  auto it = d.find(type);
  return it == d.end() || it->second.empty() ? nullptr : &it->second;
}

// --- system ----------------------------------------------------------------------------------

FestivalSystem& FestivalSystem::Instance() {
  static FestivalSystem s;
  static bool registered = false;
  // Besides the records and listeners, the static box fields are reset too; clearing the loaded
  // flag makes the next box request read the save again.
  core::EnsureReset(&s, registered, [] {
    s.totalFestivalDataDic.clear();
    s.totalSaveDataDic.clear();
    s.refreshFestival.Clear();
    RewardBoxStr.clear();
    hasLoadRewardBox = false;
  });
  return s;
}

// The order matters: the last step needs the thanksgiving window from the first and the score from
// the second.
void FestivalSystem::InitSystem() {
  InitCommonData();
  LoadData();
  ChickRewardClaim();
}

void FestivalSystem::InitCommonData() {
  for (const Window& w : kWindows) {
    FestivalData d;
    engine::DateTimeOffset start;
    if (engine::DateTimeOffset::TryParse(w.start, start)) {
      d.startTime = start;
      // The halloween window, for example, runs from 23 October 00:00 UTC to 7 November 00:00 UTC.
      d.endTime = start.AddDays(15.0);
    } else {
      // Both ends then stay at MinValue, which makes IsFestivalOpen answer false for this
      // festival.
      engine::Debug::LogError(std::string("[FestivalSystem] window start does not parse: ") + w.start);
    }
    totalFestivalDataDic[w.type] = d;
  }
}

bool FestivalSystem::ReadRecord(const json& fields, FestivalSaveData& out) {
  // Starts from defaults so that fields absent from the stored object do not carry over from the
  // caller's record.
  out = FestivalSaveData{};
  if (!fields.is_object()) return false;
  bool ok = true;
  // An unreadable score or purchase flag keeps its default and the record still counts as read.
  // Only an unreadable list makes the result false, and the remaining fields are read even then.
  if (auto it = fields.find("score"); it != fields.end()) IntOf(*it, out.scorePoint);
  if (auto it = fields.find("gemBuy"); it != fields.end()) BoolOf(*it, out.gemBuy);
  if (auto it = fields.find("taskIds"); it != fields.end() && !ListOf(*it, out.curTaskIdList)) ok = false;
  if (auto it = fields.find("claimIndexs"); it != fields.end() && !ListOf(*it, out.claimList)) ok = false;
  if (auto it = fields.find("gemClaimIndexs"); it != fields.end() && !ListOf(*it, out.gemClaimList)) ok = false;
  return ok;
}

void FestivalSystem::LoadData() {
  std::set<MergeLevelType> loaded;
  if (SaveUtils::HasKey(kSaveKey)) {
    json stored = json::parse(SaveUtils::GetString(kSaveKey, ""), nullptr, false);
    if (stored.is_object()) {
      for (auto& [name, fields] : stored.items()) {
        MergeLevelType type;
        if (!TryParseMergeLevelType(name, type)) continue;
        FestivalSaveData d;
        // An unreadable field keeps its default; the record and the rest of the load stay.
        if (!ReadRecord(fields, d))
          engine::Debug::LogWarning("[FestivalSystem] stored record " + name + " is partly unreadable");
        totalSaveDataDic[type] = std::move(d);
        // A partly unreadable record counts as loaded too, so the pass below does not replace what
        // could be saved of it.
        loaded.insert(type);
      }
    } else {
      // Empty or not an object: the boards still get their first tasks below.
      engine::Debug::LogWarning("[FestivalSystem] stored FestivalData is not a record map; fresh records are made");
    }
  }
  // Gives a fresh record to each festival board in the branch table that the save did not supply,
  // such as a festival added after the player's last save. Without a record the board could
  // neither score nor claim.
  for (auto& [type, tasks] : BranchDefinition::allBranchdefDic()) {
    if (type == MergeLevelType::none || MergeLevelManager::IsBranch(type) || loaded.count(type)) continue;
    if (!MergeLevelManager::IsFestivalBranch(type)) continue;
    FestivalSaveData d;
    // A new festival begins with the first task of its table; later ones are opened by
    // CompleteTaskById.
    if (tasks.size() > 0) d.curTaskIdList.push_back(tasks.begin()->first);
    totalSaveDataDic[type] = std::move(d);
  }
}

void FestivalSystem::ChickRewardClaim() {
  // Needs the windows and the scores in place, so it runs last in InitSystem.
  auto it = totalFestivalDataDic.find(MergeLevelType::thanksgiving);
  if (it == totalFestivalDataDic.end()) return;
  engine::DateTimeOffset expected;
  // Ties the grant to this one edition. If the thanksgiving start in kWindows moves, the
  // comparison fails and nothing is granted until this text is changed as well.
  if (!engine::DateTimeOffset::TryParse("2023/11/20 00:00:00 +00:00", expected) || it->second.startTime != expected)
    return;
  if (ReturnCurScore(MergeLevelType::thanksgiving) < 290) return;
  // The thanksgiving wallpaper earned before its milestone paid it; the store grants it once.
  auto& skins = SkinHooks::Get();
  const auto board = static_cast<int32_t>(MergeLevelType::thanksgiving);
  // Runs at each InitSystem, so ownership is asked first to avoid setting the skin again.
  if (!skins.hasFestivalSkin(board)) skins.setFestivalSkin(board);
}

// Null means the festival has no record. The pointer leads into a std::map, so it stays valid
// while other festivals are added, until the records are cleared.
const FestivalSaveData* FestivalSystem::Record(MergeLevelType type) const {
  auto it = totalSaveDataDic.find(type);
  return it == totalSaveDataDic.end() ? nullptr : &it->second;
}

FestivalSaveData* FestivalSystem::Record(MergeLevelType type) {
  auto it = totalSaveDataDic.find(type);
  return it == totalSaveDataDic.end() ? nullptr : &it->second;
}

bool FestivalSystem::IsFestivalOpen(MergeLevelType type) const {
  auto it = totalFestivalDataDic.find(type);
  // A type without a window counts as closed.
  if (it == totalFestivalDataDic.end()) return false;
  engine::DateTimeOffset now = Now();
  return it->second.startTime < now && now <= it->second.endTime;
}

// The festival type is ignored: one level gate serves them all, passing from index 6 on, in line
// with ReturnOpenLv. It says nothing about the dates, which IsFestivalOpen answers.
bool FestivalSystem::IsActive(MergeLevelType) const {
  return TaskGoalsManager::Instance()->curLevelIndex > 5;
}

engine::DateTimeOffset FestivalSystem::GetFestivalEndTime(MergeLevelType type) const {
  auto it = totalFestivalDataDic.find(type);
  // MinValue stands for no window, so a caller computing time left must expect a date far in the
  // past.
  return it == totalFestivalDataDic.end() ? engine::DateTimeOffset::MinValue() : it->second.endTime;
}

std::vector<std::string> FestivalSystem::ReturnCurTaskListByType(MergeLevelType type) const {
  const FestivalSaveData* d = Record(type);
  return d ? d->curTaskIdList : std::vector<std::string>{};
}

// Pays the task's points, takes the task off the open list and opens its followers. An unknown
// festival or task changes nothing.
void FestivalSystem::CompleteTaskById(MergeLevelType type, const std::string& taskId) {
  FestivalSaveData* d = Record(type);
  if (!d) return;
  const BranchDefinition* task = BranchDefinition::Find(type, taskId);
  if (!task) return;
  // Only rewards named "points" are handled here; other rewards of the task are left to the
  // caller. AddScorePoint saves by itself, but before the task list changes, so the save at the
  // end is still needed.
  for (const MergeRewardItem& r : task->rewardItemList)
    if (BoardText::EqualsIgnoreCase(r.name, "points")) AddScorePoint(type, r.num);
  auto& open = d->curTaskIdList;
  open.erase(std::remove(open.begin(), open.end(), taskId), open.end());
  // A follower already open is not added twice, as when two tasks lead to the same one. With A and
  // B open and A leading to B and C, finishing A leaves B and C.
  for (const std::string& next : task->nextIdList)
    if (std::find(open.begin(), open.end(), next) == open.end()) open.push_back(next);
  SaveData();
}

void FestivalSystem::AddScorePoint(MergeLevelType type, int32_t points) {
  FestivalSaveData* d = Record(type);
  if (!d) return;
  // Must come before the sum: a score still at 0 is what marks the start of the activity.
  if (d->scorePoint == 0) AnalyticsUtil::trackActivityStart(MergeLevelTypeName(type), "");
  // Saturating: a stored score near the limit never wraps negative.
  int64_t sum = static_cast<int64_t>(d->scorePoint) + points;
  d->scorePoint = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
  SaveData();
}

int32_t FestivalSystem::ReturnCurScore(MergeLevelType type) const {
  const FestivalSaveData* d = Record(type);
  return d ? d->scorePoint : 0;
}

// Returns the first goal strictly above the score. With goals 20 and 40, a score of 20 gives 40,
// and a score of 40 or more gives the last goal, 40, again. Without a record or rows the result is
// 0.
int32_t FestivalSystem::ReturnNextScore(MergeLevelType type) const {
  const FestivalSaveData* d = Record(type);
  const auto* rows = FestivalRewardDefinition::Rows(type);
  if (!d || !rows) return 0;
  for (const auto& r : *rows)
    if (r.goalPoint > d->scorePoint) return r.goalPoint;
  return rows->back().goalPoint;
}

// True for a single goal, the first above the score: with goals 20 and 40 and a score of 25, only
// 40 passes. Past the last goal nothing does, where ReturnNextScore still returns that goal. A
// missing record counts as score 0.
bool FestivalSystem::IsNextRewardPoint(MergeLevelType type, int32_t goal) const {
  const auto* rows = FestivalRewardDefinition::Rows(type);
  if (!rows) return false;
  int32_t score = ReturnCurScore(type);
  for (const auto& r : *rows)
    if (r.goalPoint > score) return r.goalPoint == goal;
  return false;
}

// This ladder comes from the branch reward table, not from FestivalRewardDefinition. Claim counts
// and progress use it, while the next-goal lookups use the festival rows.
const std::vector<BranchRewardDefinition>* FestivalSystem::GetRewardsList(MergeLevelType type) const {
  return BranchRewardDefinition::Ladder(type);
}

// Free track only. With goals 20, 40 and 60, a score of 45 and 20 already claimed, the result is
// 1.
int32_t FestivalSystem::GetCanClaimRewardCount(MergeLevelType type) const {
  const FestivalSaveData* d = Record(type);
  const auto* list = GetRewardsList(type);
  if (!d || !list) return 0;
  int32_t n = 0;
  for (const auto& m : *list)
    if (m.goalPoint <= d->scorePoint && !Contains(d->claimList, m.goalPoint)) ++n;
  return n;
}

// The first milestone whose free reward is unclaimed, whether or not the score has reached it.
// Null means all are claimed, or there is no record or ladder.
const BranchRewardDefinition* FestivalSystem::GetCurrentBranchDef(MergeLevelType type) const {
  const FestivalSaveData* d = Record(type);
  const auto* list = GetRewardsList(type);
  if (!d || !list) return nullptr;
  for (const auto& m : *list)
    if (!Contains(d->claimList, m.goalPoint)) return &m;
  return nullptr;
}

// Every check comes before the goal is stored, so a refused claim changes nothing. The reward
// itself is not handed out here; the caller does that on true.
bool FestivalSystem::ClaimReward(MergeLevelType type, int32_t goal, bool luxury) {
  FestivalSaveData* d = Record(type);
  if (!d) return false;
  auto& target = luxury ? d->gemClaimList : d->claimList;
  if (Contains(target, goal)) return false;
  if (d->scorePoint < goal || (luxury && !d->gemBuy)) return false;
  const auto* rows = FestivalRewardDefinition::Rows(type);
  const auto* ladder = GetRewardsList(type);
  // Generic because the two tables hold different row types. A null list simply has no goal, so a
  // milestone found in either table is enough.
  auto hasGoal = [goal](const auto* list) {
    return list && std::any_of(list->begin(), list->end(), [goal](const auto& r) { return r.goalPoint == goal; });
  };
  if (!hasGoal(rows) && !hasGoal(ladder)) return false;
  target.push_back(goal);
  const char* label = MergeLevelTypeName(type);
  // The step is reported once both tracks hold the goal, by whichever claim comes second. Goal 60
  // is reported as step 3.
  if (Contains(d->claimList, goal) && Contains(d->gemClaimList, goal))
    AnalyticsUtil::trackActivityStep(label, goal / 20);
  if (goal == 300) AnalyticsUtil::trackActivityEnd(label);
  SaveData();
  return true;
}

bool FestivalSystem::IsRewardClaimed(MergeLevelType type, int32_t goal, bool luxury) const {
  const FestivalSaveData* d = Record(type);
  return d && Contains(luxury ? d->gemClaimList : d->claimList, goal);
}

// Returns the points gained inside the current step and that step's length. With goals 20 and 50,
// 35 points give {15, 30}. Past the last goal the last step is kept, so 70 points give {50, 30}
// and the first number may exceed the second. No ladder, or negative points, gives {1, 1}, a full
// step.
std::pair<int32_t, int32_t> FestivalSystem::GetPointProgress(MergeLevelType type, int32_t points) const {
  const auto* list = GetRewardsList(type);
  if (!list || list->empty()) return {1, 1};
  int32_t previous = 0;
  for (size_t i = 0; i < list->size(); ++i) {
    int32_t goal = (*list)[i].goalPoint;
    if (points >= previous && (points < goal || i + 1 == list->size())) return {points - previous, goal - previous};
    previous = goal;
  }
  return {1, 1};
}

// Compares sizes, not goals. This works because ClaimReward never records a goal twice; code that
// fills claimList another way must keep that rule.
bool FestivalSystem::HasClaimAllReward(MergeLevelType type) const {
  const FestivalSaveData* d = Record(type);
  const auto* list = GetRewardsList(type);
  return d && list && d->claimList.size() == list->size();
}

bool FestivalSystem::BuyGemReward(MergeLevelType type) {
  FestivalSaveData* d = Record(type);
  // A second purchase stops here, before any currency is touched.
  if (d && d->gemBuy) return false;
  auto currency = static_cast<CurrencyID>(FestivalRewardDefinition::gemCostType);
  int32_t price = FestivalRewardDefinition::gemCostCount;
  if (d && Currencies::CanAfford(currency, price)) {
    // The flag is set only after the currency was taken, so a failed spend leaves the track
    // closed.
    if (!Currencies::Spend(currency, price, "Festival Cost")) return false;
    d->gemBuy = true;
    SaveData();
    return true;
  }
  Currencies::NotEnoughCoinsOrGems(currency);
  return false;
}

bool FestivalSystem::ChickGemBuy(MergeLevelType type) const {
  const FestivalSaveData* d = Record(type);
  return d && d->gemBuy;
}

// The window's end is stored beside the box as its stamp; GetCurrentRewardBox accepts a stored box
// only when that stamp matches.
void FestivalSystem::SaveRewardBoxDic(MergeLevelType type) {
  auto& windows = Instance().totalFestivalDataDic;
  if (auto it = windows.find(type); it != windows.end())
    SaveUtils::SetString(kRewardBoxDateKey, it->second.endTime.ToString());
  SaveUtils::SetString(kRewardBoxKey, RewardBoxStr);
}

// Returns the remembered box, or picks one and saves it so the choice survives a restart. The box
// is held once, in static fields, and not per festival.
std::string FestivalSystem::GetCurrentRewardBox(MergeLevelType type) {
  auto& windows = Instance().totalFestivalDataDic;
  if (!hasLoadRewardBox) {
    // The save is read on the first request after a reset only; later calls rely on the static
    // text.
    hasLoadRewardBox = true;
    std::string date = SaveUtils::GetString(kRewardBoxDateKey, "");
    engine::DateTimeOffset stored;
    auto it = windows.find(type);
    // A stored box counts only for the window it was picked in. One stamped 7 November for
    // halloween is dropped when thanksgiving, ending 5 December, asks, and a new one is picked.
    if (!date.empty() && engine::DateTimeOffset::TryParse(date, stored) && it != windows.end() &&
        stored == it->second.endTime) {
      RewardBoxStr = SaveUtils::GetString(kRewardBoxKey, "");
    } else {
      RewardBoxStr.clear();
      SaveUtils::DeleteKey(kRewardBoxKey);
    }
  }
  if (!RewardBoxStr.empty()) return RewardBoxStr;

  std::vector<std::string> sorted = TaskGoalsManager::Instance()->ReturnSortTask();
  if (!sorted.empty()) {
    // Each box is paired with the item names from its pool, looked up once here and not again for
    // every needed item.
    std::vector<std::pair<std::string, std::vector<std::string>>> yields;
    for (const std::string& box : Consts::RewardBoxStr)
      if (auto def = MergeItemDefinition::Find(box))
        yields.emplace_back(box, UIPanel_ItemTipBase::FindPrefabsFromPool(def->PondId));
    std::vector<std::string> candidates;
    auto& orders = TaskGoalsDefinition::TaskDefinitionsDict();
    for (const std::string& id : sorted) {
      const TaskData* order = orders.Find(id);
      if (!order || !order->taskDefinition) continue;
      for (const MergeRewardItem& need : order->taskDefinition->needItemList) {
        for (auto& [box, names] : yields) {
          if (std::find(names.begin(), names.end(), need.name) == names.end()) continue;
          // One entry is added per needed item, for the first box that yields it. Repeats are kept
          // on purpose of weighting: if two needs lead to box A and one to B, the list is A, A, B
          // and A fills two of three places.
          candidates.push_back(box);
          break;
        }
      }
    }
    if (!candidates.empty()) {
      RewardBoxStr = candidates[engine::Random::Range(0, static_cast<int32_t>(candidates.size()))];
      SaveRewardBoxDic(type);
      return RewardBoxStr;
    }
  }
  // Reached when there are no current orders or no box yields what they need; then any box of the
  // fixed list may be picked.
  RewardBoxStr = Consts::RewardBoxStr[engine::Random::Range(0, static_cast<int32_t>(Consts::RewardBoxStr.size()))];
  SaveRewardBoxDic(type);
  return RewardBoxStr;
}

MergeRewardItem FestivalSystem::ShownReward(const MergeRewardItem& reward, MergeLevelType type) {
  MergeRewardItem r = reward;
  // Only the copy is renamed, so the reward table keeps its placeholder for the next window. The
  // first call may pick and save a box.
  if (r.name == "RewardBox") r.name = GetCurrentRewardBox(type);
  return r;
}

ordered_json FestivalSystem::ToJson(const FestivalSaveData& d) {
  // These keys must match the ones ReadRecord looks up, letter for letter, including "claimIndexs"
  // and "gemClaimIndexs"; a changed key would make old saves lose that field.
  return ordered_json{{"score", d.scorePoint},
                      {"gemBuy", d.gemBuy},
                      {"taskIds", d.curTaskIdList},
                      {"claimIndexs", d.claimList},
                      {"gemClaimIndexs", d.gemClaimList}};
}

ordered_json FestivalSystem::GetSaveDataToFirestore() const {
  ordered_json out = ordered_json::object();
  try {
    // The type's name is the key by which the record is found again on load, so a type without a
    // name is left out.
    for (auto& [type, d] : totalSaveDataDic)
      if (const char* name = MergeLevelTypeName(type); name && *name) out[name] = ToJson(d);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[FestivalSystem] export failed: ") + e.what());
    // Returns an empty object so that a half-built export is never handed on.
    return ordered_json::object();
  }
  return out;
}

void FestivalSystem::SaveData() {
  try {
    // dump() throws on text that is not valid UTF-8. It runs before SetString, so in that case the
    // previous save stays.
    SaveUtils::SetString(kSaveKey, GetSaveDataToFirestore().dump());
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[FestivalSystem] save failed: ") + e.what());
  }
}

// An empty or non-object input counts as success and changes nothing, not even the save.
bool FestivalSystem::SetSaveDataFromFirestore(const json& dict) {
  if (!dict.is_object() || dict.empty()) return true;
  for (auto& [name, fields] : dict.items()) {
    MergeLevelType type;
    // Unknown festival names are passed over and do not fail the import.
    if (!TryParseMergeLevelType(name, type)) continue;
    FestivalSaveData d;
    if (!fields.is_object()) return false;
    // Stricter than LoadData, which keeps a partly unreadable record: here one bad list ends the
    // import.
    if (!ReadRecord(fields, d)) return false;
    // Replaces the whole record without merging scores or claims. Festivals the input does not
    // name keep theirs.
    totalSaveDataDic[type] = std::move(d);
  }
  SaveData();
  return true;
}
