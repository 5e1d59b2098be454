/*
 * Runs a jigsaw activity that is open for a limited time, and defines a sample activity list with
 * its starter. InitActivity reads the configuration, loads the saved progress, works out the
 * current time window and then lets ResetActivity match the progress to that window. After that,
 * RefreshJigsawInfo fills jigsawInfo from the configuration and the progress together. The order
 * matters, because the info must be filled from progress that already belongs to the window. The
 * cloud functions work from the table of save keys and not from loaded fields.
 */
#include <sstream>

#include "core/TimerSystem.h"
#include "engine/Debug.h"
#include "events/ActivityCloudCopy.h"
#include "events/ActivitySystem.h"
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

// Progress is stored under these names, so renaming one makes LoadFromLocal find nothing there for
// players who already have a save.
constexpr const char* kVersion = "JIGSAW_Version";
constexpr const char* kEndDate = "JIGSAW_EndDate";
constexpr const char* kCount = "JIGSAW_Count";
constexpr const char* kUnlock = "JIGSAW_UnlockPos";
constexpr const char* kClaimed = "JIGSAW_Claimed";
// The cloud record's members, in its order.
constexpr ActivityCloudCopy::Keys kCloudKeys = {
    {kVersion, Kind::Int}, {kEndDate, Kind::Text}, {kCount, Kind::Int}, {kUnlock, Kind::Text}, {kClaimed, Kind::Text}};

// A text with a part that is not an integer counts as empty.
std::set<int32_t> ReadSet(const std::string& text) {
  // The whole text is dropped on one bad part: "1,x,3" gives an empty set, and so does "1,,3",
  // because std::stoi throws on the empty part.
  std::set<int32_t> out;
  if (text.empty()) return out;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    try {
      size_t used = 0;
      int v = std::stoi(part, &used);
      // std::stoi stops at the first character it can't use, so "3x" would pass as 3 without this
      // length check.
      if (used != part.size()) return {};
      out.insert(v);
    } catch (const std::exception&) {
      return {};
    }
  }
  return out;
}
std::string Join(const std::set<int32_t>& s) {
  std::string out;
  for (int32_t v : s) out += (out.empty() ? "" : ",") + std::to_string(v);
  return out;
}
bool ReadDate(const json& o, const char* name, DateTimeOffset& out) {
  auto it = o.find(name);
  return it != o.end() && it->is_string() && ActivityUtils::TryParseDate(it->get<std::string>(), out);
}
}  // namespace

// LoadState becomes Success only as the last step, so a throw anywhere in the parsing ends as
// Error. An empty text, or a start or end date that can't be read, means Closed instead.
ActivityConfig_Jigsaw::ActivityConfig_Jigsaw(const std::string& text) {
  if (text.empty()) {
    LoadState = ActivityModuleState::Closed;
    return;
  }
  try {
    json o = json::parse(text);
    if (!o.is_object()) throw std::runtime_error("not an object");
    // Leaves LoadState at its initial value, and InitActivity turns a state other than Closed or
    // Success into Error.
    if (o.empty()) return;
    if (!ReadDate(o, "start", StartDate) || !ReadDate(o, "end", EndDate)) {
      LoadState = ActivityModuleState::Closed;
      return;
    }
    // Without a readable notice date the notice period has no length, as it begins together with
    // the activity.
    if (!ReadDate(o, "notice", NoticeDate)) NoticeDate = StartDate;
    Cycle = ActivityUtils::Int32Or(o, "cycle", 0);
    TotalJigsaw = ActivityUtils::Int32Or(o, "total_jigsaw", 0);
    if (auto r = o.find("rewards"); r != o.end())
      for (auto& [k, v] : r->items())
        if (auto c = RewardPackContainer::JArrayToContainer(v, std::string("Jigsaw"), std::string()))
          Rewards[std::stoi(k)] = c;
    LoadState = ActivityModuleState::Success;
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(std::string("[Activity_Jigsaw] the configuration can't be read: ") + e.what());
    LoadState = ActivityModuleState::Error;
  }
}

// Without a readable end date EndDate stays at MinValue, which lies before the server time, so
// ResetActivity starts the progress afresh.
void ActivityData_Jigsaw::LoadFromLocal() {
  EndDate = DateTimeOffset::MinValue();
  DateTimeOffset end;
  if (ActivityUtils::TryParseDate(SaveUtils::GetString(kEndDate), end)) EndDate = end;
  JigsawCount = SaveUtils::GetInt(kCount, 0);
  UnlockPos = ReadSet(SaveUtils::GetString(kUnlock));
  ClaimedReward = ReadSet(SaveUtils::GetString(kClaimed));
  LoadState = ActivityModuleState::Success;
}

void ActivityData_Jigsaw::SaveToLocal() {
  SaveUtils::SetInt(kVersion, DataVersion());
  SaveUtils::SetString(kEndDate, EndDate.ToString());
  SaveUtils::SetInt(kCount, JigsawCount);
  SaveUtils::SetString(kUnlock, Join(UnlockPos));
  SaveUtils::SetString(kClaimed, Join(ClaimedReward));
}

// Receives just the key table, so progress changed in memory has to go through SaveToLocal before
// it can show up here.
nlohmann::ordered_json ActivityData_Jigsaw::GetLocalDataForCloudData() {
  return ActivityCloudCopy::Record(kCloudKeys);
}

// Changes no field of a loaded ActivityData; LoadFromLocal has to run again before the activity
// works with the new values.
void ActivityData_Jigsaw::SetCloudDataToLocalData(const nlohmann::ordered_json& o) {
  ActivityCloudCopy::WriteReadable(o, kCloudKeys);
}

void Activity_Jigsaw::InitActivity(const std::string& config) {
  ActivityConfig = std::make_unique<ActivityConfig_Jigsaw>(config);
  if (ActivityConfig->LoadState == ActivityModuleState::Closed) return SetInitState(ActivityModuleState::Closed);
  if (ActivityConfig->LoadState != ActivityModuleState::Success) return SetInitState(ActivityModuleState::Error);
  ActivityData = std::make_unique<ActivityData_Jigsaw>();
  ActivityData->LoadFromLocal();
  jigsawInfo = std::make_unique<JigsawInfo>();
  if (!ActivityUtils::TryCalculateActivityDate(
          TimerSystem::ServerUtcNow(), ActivityConfig->NoticeDate, ActivityConfig->StartDate, ActivityConfig->EndDate,
          ActivityConfig->Cycle, jigsawInfo->noticeDate, jigsawInfo->startDate, jigsawInfo->endDate))
    return SetInitState(ActivityModuleState::Closed);
  // Needs the end date just computed, and has to run before the info is filled, or the info would
  // show the progress of a finished window.
  ResetActivity();
  RefreshJigsawInfo();
  SetInitState(ActivityModuleState::Success);
  ArmEndTimer(ActivityData->EndDate);
}

// Clears progress only when its own window is over. With a saved end of 10 May, on 12 May the
// progress is cleared and takes the new end. If on 8 May the configuration moves the end to 15
// May, the progress stays and only the date changes. Either way EndDate equals the computed end
// afterwards, and InitActivity arms the end timer with it.
void Activity_Jigsaw::ResetActivity() {
  ActivityData_Jigsaw& d = *ActivityData;
  if (TimerSystem::ServerUtcNow() > d.EndDate) {
    d.EndDate = jigsawInfo->endDate;
    d.JigsawCount = 0;
    d.UnlockPos.clear();
    d.ClaimedReward.clear();
    d.SaveToLocal();
  } else if (!(d.EndDate == jigsawInfo->endDate)) {
    d.EndDate = jigsawInfo->endDate;
    d.SaveToLocal();
  }
}

void Activity_Jigsaw::RefreshJigsawInfo() {
  jigsawInfo->picture = ActivityConfig->Picture;
  jigsawInfo->jigsawCount = ActivityData->JigsawCount;
  jigsawInfo->totalJigsawCount = ActivityConfig->TotalJigsaw;
  jigsawInfo->unlockJigsaw = ActivityData->UnlockPos;
  jigsawInfo->claimedRewards = ActivityData->ClaimedReward;
  jigsawInfo->rewards = ActivityConfig->Rewards;
}

// --- samples ---------------------------------------------------------------------------------------

std::vector<ActivityConfigKey> Sample::CustomActivitySystemConfig::Configs() const {
  // Jigsaw has no entry here, so this list does not name it for starting.
  return {{ActivityType::SignIn, "activity_sign_in", "activities", "SignIn"},
          {ActivityType::CrossPromotion, "activity_cross_promotion", "activities", "CrossPromotion"},
          {ActivityType::TaskPass, "activity_task_pass", "activities", "TaskPass"},
          {ActivityType::CycleGift, "activity_cycle_gift", "activities", "cycle_gift"}};
}

void Sample::TestActivity_Start::Awake() {
  CustomActivitySystemConfig list;
  ActivitySystem::Instance()->InitSystemAsync(&list, nullptr, nullptr);
}

}  // namespace Torvel::Activity
