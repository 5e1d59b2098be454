/*
 * Runs a pass in which tasks collect progress toward star levels and numbered positions carry free
 * or paid rewards. InitActivity builds the configuration, loads the save, works out the current
 * period and then fills taskPassInfo, the view that callers read. ActivityData is the saved truth
 * and taskPassInfo is derived from it: the Progress methods rebuild the entries, and the Refresh
 * methods update the values that change. Code that changes ActivityData therefore has to save it
 * and call the matching Refresh method. A purchase is also recorded while the activity isn't
 * running.
 */
#include "core/TimerSystem.h"
#include "engine/Debug.h"
#include "events/ActivityCloudCopy.h"
#include "events/ActivityUtils.h"
#include "events/DormantActivities.h"
#include "sdk/SaveData/SaveUtils.h"

namespace Torvel::Activity {

namespace {
using engine::DateTimeOffset;
using nlohmann::json;
using Kind = ActivityCloudKey::Kind;
using Torvel::SaveData::SaveUtils;
using Torvel::Timer::TimerSystem;

// The version key doubles as the sign that a save exists, since LoadFromLocal reads the other keys
// only when this one is present.
constexpr const char* kVersion = "A_TaskPass_Version";
constexpr const char* kEndDate = "A_TaskPass_EndDate";
constexpr const char* kTotalPay = "A_TaskPass_TotalPayCount";
constexpr const char* kIsPay = "A_TaskPass_IsPay";
constexpr const char* kPoints = "A_TaskPass_Points";
constexpr const char* kTasks = "A_TaskPass_TaskDatas";
constexpr const char* kCollected = "A_TaskPass_CollectedPass";
// The cloud record's members, in its order.
constexpr ActivityCloudCopy::Keys kCloudKeys = {{kVersion, Kind::Int},   {kEndDate, Kind::Text}, {kTotalPay, Kind::Int},
                                                {kIsPay, Kind::Flag},    {kPoints, Kind::Int},   {kTasks, Kind::Text},
                                                {kCollected, Kind::Text}};

// A date that is absent or not a text gives MinValue and doesn't fail the configuration;
// InitActivity passes it on to the date calculation.
DateTimeOffset DateOr(const json& o, const char* name) {
  DateTimeOffset d = DateTimeOffset::MinValue();
  if (auto it = o.find(name); it != o.end() && it->is_string()) ActivityUtils::TryParseDate(it->get<std::string>(), d);
  return d;
}
// Absent and null both count as empty, but a value of another type makes get throw and so fails
// the configuration.
std::string Text(const json& o, const char* name) {
  auto it = o.find(name);
  return it == o.end() || it->is_null() ? std::string() : it->get<std::string>();
}

// Bad parts are dropped one at a time: "1,x,3" gives 1 and 3. An empty text passes through the
// loop once with an empty part, which std::stoi rejects, and yields an empty set.
std::set<int32_t> ParseSet(const std::string& text) {
  std::set<int32_t> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    try {
      size_t used = 0;
      int v = std::stoi(part, &used);
      if (used == part.size()) out.insert(v);
    } catch (const std::exception&) {
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}
std::string JoinSet(const std::set<int32_t>& s) {
  std::string out;
  for (int32_t v : s) out += (out.empty() ? "" : ",") + std::to_string(v);
  return out;
}
}  // namespace

// "tasks" and "pass" are required, so an empty object ends as Error and only an empty text as
// Closed. LoadState becomes Success last, after all entries have been read.
ActivityConfig_TaskPass::ActivityConfig_TaskPass(const std::string& text) {
  if (text.empty()) {
    LoadState = ActivityModuleState::Closed;
    return;
  }
  try {
    json o = json::parse(text);
    if (!o.is_object()) throw std::runtime_error("not an object");
    StartDate = DateOr(o, "start");
    EndDate = DateOr(o, "end");
    if (auto it = o.find("cycle"); it != o.end()) Cycle = ActivityUtils::Int32(*it);
    auto tasks = o.find("tasks");
    if (tasks == o.end()) throw std::runtime_error("no \"tasks\"");
    for (const json& t : tasks->get<std::vector<json>>()) {
      // Entries without a type are skipped before their id is read. An entry with a type but no id
      // throws and fails the whole configuration.
      if (!t.contains("type")) continue;
      TaskConfig c;
      c.TaskID = t.at("id").get<std::string>();
      c.Type = t.at("type").get<std::string>();
      c.Target = Text(t, "target");
      c.Icon = Text(t, "icon");
      c.Description = Text(t, "desc");
      // Levels may have gaps, as MaxStar is the highest number present: "1" and "3" without "2"
      // give 3. Without "stars" the optional stays empty, and RefreshCurrentTask shows the task as
      // finished.
      if (auto s = t.find("stars"); s != t.end()) {
        c.Stars.emplace();
        for (int n = 1; n <= 3; ++n) {
          auto m = s->find(std::to_string(n));
          if (m == s->end()) continue;
          (*c.Stars)[n - 1] = {ActivityUtils::Int32Or(*m, "count", 0), ActivityUtils::Int32Or(*m, "point", 0)};
          c.MaxStar = n;
        }
      }
      // Saved progress is found by id alone, so two tasks with one id would share it.
      if (TaskConfigs.count(c.TaskID)) throw std::runtime_error("task id repeated: " + c.TaskID);
      // Has to come before the move below, which takes the texts out of c. A task without a target
      // is listed under the empty text, where AddTaskFinishCount looks it up for each event of its
      // type.
      TaskIDs_ByType[c.Type][c.Target].push_back(c.TaskID);
      // std::move is only a cast, so c.TaskID is still intact when it serves as the key.
      TaskConfigs[c.TaskID] = std::move(c);
    }
    if (auto it = o.find("pay_id"); it != o.end()) PayID = ActivityUtils::Int32(*it);
    auto pass = o.find("pass");
    if (pass == o.end()) throw std::runtime_error("no \"pass\"");
    int32_t previous = 0;
    // Looks positions up by number, so they are handled in rising order whatever their order in
    // the text. Gaps are allowed, and keys outside 1 to 100 are ignored.
    for (int32_t position = 1; position <= 100; ++position) {
      auto m = pass->find(std::to_string(position));
      if (m == pass->end()) continue;
      PassConfig p;
      p.Position = position;
      p.IsPayReward = m->value("is_pay", false);
      if (auto n = m->find("need_points"); n != m->end()) {
        p.Need_points = ActivityUtils::Int32(*n);
        // The points from the previous threshold to this one: thresholds of 10, 25 and 45 give
        // tiers of 10, 15 and 20. A position without "need_points" leaves the previous threshold
        // as it was.
        p.Tier_points = p.Need_points - previous;
        previous = p.Need_points;
      }
      // Starts with an empty container, so Rewards isn't null when the list is absent or can't be
      // converted.
      p.Rewards = std::make_shared<RewardPackContainer>(std::string("TaskPass"), std::string());
      if (auto r = m->find("rewards"); r != m->end())
        if (auto c = RewardPackContainer::JArrayToContainer(*r, std::string("TaskPass"), std::string())) p.Rewards = c;
      PassConfigs[position] = std::move(p);
    }
    LoadState = ActivityModuleState::Success;
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(std::string("[Activity_TaskPass] the configuration can't be read: ") + e.what());
    LoadState = ActivityModuleState::Error;
  }
}

// The pointer leads into taskDatas itself, so writing through it changes the saved data; don't
// keep it across a change to the list. Returns null for a task that has no progress yet.
TaskData* ActivityData_TaskPass::Find(const std::string& id) {
  for (auto& t : taskDatas)
    if (t.id == id) return &t;
  return nullptr;
}

void ActivityData_TaskPass::LoadFromLocal() {
  *this = ActivityData_TaskPass();
  try {
    // Without a save the defaults stay and the state is still Success. EndDate is then in the past
    // unless a default says otherwise, so ResetActivity sets the period.
    if (SaveUtils::HasKey(kVersion)) {
      DateTimeOffset end;
      if (ActivityUtils::TryParseDate(SaveUtils::GetString(kEndDate), end)) EndDate = end;
      totalPayCount = SaveUtils::GetInt(kTotalPay);
      isPay = SaveUtils::GetBool(kIsPay);
      points = SaveUtils::GetInt(kPoints);
      // With exceptions switched off, a broken text gives a discarded value that is not an array.
      // Only the task progress is lost then, while the points and the purchase still load.
      json tasks = json::parse(SaveUtils::GetString(kTasks, "[]"), nullptr, false);
      if (tasks.is_array())
        for (const json& t : tasks) {
          // An entry without a text id is skipped; an entry with a bad number is kept, and that
          // number stays 0.
          if (!t.is_object() || !t.contains("id") || !t["id"].is_string()) continue;
          TaskData d{t["id"].get<std::string>(), 0, 0};
          if (auto p = t.find("progress"); p != t.end() && p->is_number_integer())
            d.progress = ActivityUtils::Int32(*p);
          if (auto s = t.find("star"); s != t.end() && s->is_number_integer()) d.finishStar = ActivityUtils::Int32(*s);
          taskDatas.push_back(d);
        }
      collectedPass = ParseSet(SaveUtils::GetString(kCollected));
    }
    LoadState = ActivityModuleState::Success;
  } catch (const std::exception&) {
    LoadState = ActivityModuleState::Error;
  }
}

void ActivityData_TaskPass::SaveToLocal() {
  json tasks = json::array();
  // The names "id", "progress" and "star" have to match those LoadFromLocal looks up.
  for (const auto& t : taskDatas) tasks.push_back({{"id", t.id}, {"progress", t.progress}, {"star", t.finishStar}});
  SaveUtils::SetInt(kVersion, DataVersion());
  SaveUtils::SetString(kEndDate, EndDate.ToString());
  SaveUtils::SetInt(kTotalPay, totalPayCount);
  SaveUtils::SetBool(kIsPay, isPay);
  SaveUtils::SetInt(kPoints, points);
  SaveUtils::SetString(kTasks, tasks.dump());
  SaveUtils::SetString(kCollected, JoinSet(collectedPass));
}

// Works on the save directly and needs no loaded data, so a purchase can be recorded while the
// activity is closed or has failed. It touches these two keys only and leaves the other progress
// alone.
void ActivityData_TaskPass::SavePayPass() {
  SaveUtils::SetInt(kTotalPay, SaveUtils::GetInt(kTotalPay) + 1);
  SaveUtils::SetBool(kIsPay, true);
}

// Sees the keys and not the fields, so changes in memory need SaveToLocal first.
nlohmann::ordered_json ActivityData_TaskPass::GetLocalDataForCloudData() {
  return ActivityCloudCopy::Record(kCloudKeys);
}

// The fields of a loaded ActivityData don't change here; LoadFromLocal has to run again to pick up
// the values.
void ActivityData_TaskPass::SetCloudDataToLocalData(const nlohmann::ordered_json& o) {
  ActivityCloudCopy::WriteInOrder(o, kCloudKeys);
}

void Activity_TaskPass::InitActivity(const std::string& config) {
  ActivityConfig = std::make_unique<ActivityConfig_TaskPass>(config);
  if (ActivityConfig->LoadState == ActivityModuleState::Closed) return SetInitState(ActivityModuleState::Closed);
  if (ActivityConfig->LoadState != ActivityModuleState::Success) return SetInitState(ActivityModuleState::Error);
  ActivityData = std::make_unique<ActivityData_TaskPass>();
  ActivityData->LoadFromLocal();
  // Stops before anything can call SaveToLocal, so a save that failed to load isn't overwritten
  // with defaults.
  if (ActivityData->LoadState != ActivityModuleState::Success) return SetInitState(ActivityModuleState::Error);
  taskPassInfo = std::make_unique<TaskPassInfo>();
  if (!ActivityUtils::TryCalculateActivityDate(TimerSystem::ServerUtcNow(), ActivityConfig->StartDate,
                                               ActivityConfig->EndDate, ActivityConfig->Cycle, taskPassInfo->StartDate,
                                               taskPassInfo->EndDate))
    return SetInitState(ActivityModuleState::Closed);
  // Runs before the info is filled, because the methods below read the points, tasks, claims and
  // purchase that it may clear.
  ResetActivity();
  ProgressCurrentTask();
  ProgressCurrentPass();
  RefreshCurrentPay();
  SetInitState(ActivityModuleState::Success);
  ArmEndTimer(ActivityData->EndDate);
}

// Starts a new period once the saved one is over: the purchase, points, tasks and claims go, while
// totalPayCount stays as a count across periods. If only the end date has moved while the saved
// period is still running, progress is kept and the new date is stored.
void Activity_TaskPass::ResetActivity() {
  ActivityData_TaskPass& d = *ActivityData;
  if (TimerSystem::ServerUtcNow() > d.EndDate) {
    d.EndDate = taskPassInfo->EndDate;
    d.isPay = false;
    d.points = 0;
    d.taskDatas.clear();
    d.collectedPass.clear();
    d.SaveToLocal();
  } else if (!(d.EndDate == taskPassInfo->EndDate)) {
    d.EndDate = taskPassInfo->EndDate;
    d.SaveToLocal();
  }
}

// Null unless the state is Success. The activity owns the object and InitActivity replaces it, so
// callers should ask again instead of keeping the pointer.
const TaskPassInfo* Activity_TaskPass::GetCurrentInfo() const {
  return InitState() == ActivityModuleState::Success ? taskPassInfo.get() : nullptr;
}

// Copies the fixed texts from the configuration, one entry for each task; RefreshCurrentTask then
// adds the progress and can run alone after each change.
void Activity_TaskPass::ProgressCurrentTask() {
  taskPassInfo->CurrentTasks.clear();
  for (const auto& [id, c] : ActivityConfig->TaskConfigs) {
    TaskInfo& t = taskPassInfo->CurrentTasks[id];
    t.TaskID = id;
    t.Type = c.Type;
    t.Target = c.Target;
    t.Icon = c.Icon;
    t.Description = c.Description;
  }
  RefreshCurrentTask();
}

void Activity_TaskPass::RefreshCurrentTask() {
  if (!taskPassInfo) return;
  taskPassInfo->Points = ActivityData->points;
  taskPassInfo->PayID = ActivityConfig->PayID;
  for (auto& [id, t] : taskPassInfo->CurrentTasks) {
    auto c = ActivityConfig->TaskConfigs.find(id);
    if (c == ActivityConfig->TaskConfigs.end()) continue;
    t.MaxStar = c->second.MaxStar;
    // A task gets a saved entry only with its first count, so no entry means no progress and no
    // finished star.
    const TaskData* saved = ActivityData->Find(id);
    t.progress = saved ? saved->progress : 0;
    t.finishStar = saved ? saved->finishStar : 0;
    // A task without star levels has nothing to reach, so it shows as finished and can't be
    // claimed.
    if (t.MaxStar == 0 || !c->second.Stars) {
      t.IsFinish = true;
      t.CanClaim = false;
    } else if (t.finishStar < t.MaxStar) {
      // Looks for the next level with a positive target, which steps over gaps: with star 1
      // finished and only "1" and "3" configured, the target is star 3.
      for (int n = t.finishStar + 1; n <= 3; ++n) {
        const StarInfo& s = (*c->second.Stars)[n - 1];
        if (s.targetCount <= 0) continue;
        t.targetStar = n;
        t.targtCount = s.targetCount;
        t.targetRewardPoint = s.point;
        break;
      }
      t.IsFinish = false;
      // Progress is compared as one running count and isn't reduced here for finished stars. With
      // targets of 5 and 10, a progress of 7 can claim star 1, but after that star it is still
      // short of star 2.
      t.CanClaim = t.progress >= t.targtCount;
    } else {
      // With all stars finished, the entry keeps showing the last level's numbers.
      const StarInfo& s = (*c->second.Stars)[t.MaxStar - 1];
      t.targetStar = t.MaxStar;
      t.targtCount = s.targetCount;
      t.targetRewardPoint = s.point;
      t.IsFinish = true;
      t.CanClaim = false;
    }
  }
}

// Rebuilds the entries with the claim flag off; RefreshCurrentPass then sets it from the saved
// positions.
void Activity_TaskPass::ProgressCurrentPass() {
  taskPassInfo->CurrentPass.clear();
  for (const auto& [pos, p] : ActivityConfig->PassConfigs)
    taskPassInfo->CurrentPass[pos] = {p.Position, p.IsPayReward, p.Need_points, p.Tier_points, p.Rewards, false};
  RefreshCurrentPass();
}

void Activity_TaskPass::RefreshCurrentPass() {
  for (auto& [pos, p] : taskPassInfo->CurrentPass) p.HasClaimed = ActivityData->collectedPass.count(pos) > 0;
}

// IsPay covers the current period only, while payCounts keeps growing over all periods.
void Activity_TaskPass::RefreshCurrentPay() {
  taskPassInfo->IsPay = ActivityData->isPay;
  taskPassInfo->payCounts = ActivityData->totalPayCount;
}

// Counts an event for the tasks of its type that name no target and for those that name this one.
// With one "win" task without a target and one for "hard", an event of "win" and "hard" advances
// both, while "win" and "easy" advances only the first. Returns true if a matching list was found.
bool Activity_TaskPass::AddTaskFinishCount(const std::string& type, const std::string& target, int32_t count) {
  if (InitState() != ActivityModuleState::Success) return false;
  auto byType = ActivityConfig->TaskIDs_ByType.find(type);
  if (byType == ActivityConfig->TaskIDs_ByType.end()) return false;
  bool any = false;
  auto addAll = [&](const std::string& t) {
    auto list = byType->second.find(t);
    if (list == byType->second.end()) return;
    any = true;
    for (const std::string& id : list->second) AddTaskFinishCount(id, count);
  };
  addAll("");
  // With an empty target the first call has already covered that list, and a second one would
  // count the event twice.
  if (!target.empty()) addAll(target);
  return any;
}

bool Activity_TaskPass::AddTaskFinishCount(const std::string& taskID, int32_t count) {
  if (InitState() != ActivityModuleState::Success || !ActivityConfig->TaskConfigs.count(taskID)) return false;
  TaskData* d = ActivityData->Find(taskID);
  if (!d) {
    ActivityData->taskDatas.push_back({taskID, 0, 0});
    // Fetched only after the entry has been added, since the earlier search found nothing to point
    // to.
    d = &ActivityData->taskDatas.back();
  }
  // There is no upper limit, so progress past one star's target already counts toward the next.
  d->progress += count;
  ActivityData->SaveToLocal();
  RefreshCurrentTask();
  return true;
}

void Activity_TaskPass::OnBuyPassComplete() {
  // Without a running activity there may be no ActivityData to change, so the purchase goes
  // straight to the save.
  if (InitState() != ActivityModuleState::Success) return ActivityData_TaskPass::SavePayPass();
  // Goes through ActivityData here because SaveToLocal writes all fields: a purchase noted only in
  // the save would be overwritten by the old isPay at the next task count.
  ActivityData->isPay = true;
  ActivityData->totalPayCount += 1;
  ActivityData->SaveToLocal();
  RefreshCurrentPay();
}

}  // namespace Torvel::Activity
