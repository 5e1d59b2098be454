/*
 * Runs a timed offer of gift packs that are taken strictly in order, with a saved index for the
 * next pack and a saved end date. The configuration belongs to the saved record, so InitActivity
 * loads the record first and parses the text it yields while the end date lies ahead.
 * SaveNewCycleGiftPack begins an offer and ClaimReward advances it; both save the record and then
 * call RefreshInfo to update the copy kept for display. The text comes either from a remembered
 * remote key or from the save itself, and loading, saving and cloud copying must agree on which.
 */
#include "events/Activity_CycleGift.h"

#include "core/TimerSystem.h"
#include "engine/Debug.h"
#include "events/ActivityCloudCopy.h"
#include "events/ActivityUtils.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SaveData/SaveUtils.h"

namespace Torvel::Activity {

namespace {
using engine::DateTimeOffset;
using nlohmann::json;
using Kind = ActivityCloudKey::Kind;
using Torvel::SaveData::SaveUtils;
using Torvel::Timer::TimerSystem;

constexpr const char* kVersion = "IAMA_CycleGift_Version";
// The shorter spelling is part of the key. LoadFromLocal looks for a version number under it and
// moves it to kVersion, so it must stay as written.
constexpr const char* kLegacyVersion = "IAMA_CycleGif_Version";
constexpr const char* kEndDate = "IAMA_CycleGift_EndDate";
constexpr const char* kIndex = "IAMA_CycleGift_Index";
constexpr const char* kConfigKey = "IAMA_CycleGift_RemoteConfigKey";
constexpr const char* kConfig = "IAMA_CycleGift_RemoteConfig";
constexpr const char* kDisplayName = "IAMA_CycleGift_DisplayName";
// The cloud record's members, in its order: these, the remote key or the stored text, then the last.
constexpr ActivityCloudCopy::Keys kCloudKeys = {{kVersion, Kind::Int}, {kEndDate, Kind::Text}, {kIndex, Kind::Int}};
constexpr ActivityCloudCopy::Keys kLastCloudKeys = {{kDisplayName, Kind::Text}};

std::string Remote(const std::string& key) {
  return Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_String(key);
}
}  // namespace

// Empty text or a duration of zero or less gives Closed, and unreadable text gives Error. Readable
// text without packs still gives Success, but CanBuy then refuses every index.
ActivityConfig_CycleGift::ActivityConfig_CycleGift(const std::string& text) {
  if (text.empty()) {
    LoadState = ActivityModuleState::Closed;
    return;
  }
  try {
    json o = json::parse(text);
    if (!o.is_object()) throw std::runtime_error("not an object");
    if (auto it = o.find("duration"); it != o.end()) {
      duration = ActivityUtils::Int32(*it);
      // Stops before the title and packages are read. A missing duration skips this test and
      // leaves the field at its initial value.
      if (duration <= 0) {
        LoadState = ActivityModuleState::Closed;
        return;
      }
    }
    if (auto it = o.find("title"); it != o.end()) title = it->get<std::string>();
    if (auto it = o.find("packages"); it != o.end()) {
      auto list = it->get<std::vector<json>>();
      for (size_t i = 0; i < list.size(); ++i) {
        const json& p = list[i];
        CyclePack card;
        if (auto m = p.find("type"); m != p.end()) card.type = m->get<std::string>();
        if (auto m = p.find("pay_id"); m != p.end()) card.payID = ActivityUtils::Int32(*m);
        // The default id comes from the position, so the third entry gets "cycle_pack_2" unless it
        // names its own. Reordering entries without a pack_id therefore changes their ids.
        card.pack_id = "cycle_pack_" + std::to_string(i);
        if (auto m = p.find("pack_id"); m != p.end()) card.pack_id = m->get<std::string>();
        if (auto m = p.find("cost"); m != p.end()) card.cost = ActivityUtils::Int32(*m);
        if (auto m = p.find("rewards"); m != p.end())
          card.rewards = RewardPackContainer::JArrayToContainer(*m, std::string("cycle_pack"), std::string());
        // Covers both a missing rewards member and a null result from the conversion, so a stored
        // pack has a container, if only an empty one.
        if (!card.rewards)
          card.rewards = std::make_shared<RewardPackContainer>(std::string("cycle_pack"), std::string());
        GiftPacks.push_back(std::move(card));
      }
    }
    LoadState = ActivityModuleState::Success;
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(std::string("[Activity_CycleGift] the configuration can't be read: ") + e.what());
    LoadState = ActivityModuleState::Error;
  }
}

// The saved version decides where the configuration text is found: 1 reads a fixed remote key, 2
// and 3 the stored text, 4 and above a remembered remote key with the stored text as fallback.
// Without a version the stored text is used. The display name is read from the save from version 3
// on.
void ActivityData_CycleGift::LoadFromLocal() {
  try {
    int32_t v = 0;
    if (SaveUtils::HasKey(kVersion)) {
      v = SaveUtils::GetInt(kVersion);
    } else if (SaveUtils::HasKey(kLegacyVersion)) {
      // Moves the number to the current key, so the next load takes the first branch.
      v = SaveUtils::GetInt(kLegacyVersion);
      SaveUtils::DeleteKey(kLegacyVersion);
      SaveUtils::SetInt(kVersion, v);
    }
    EndDate = DateTimeOffset::MinValue();
    DateTimeOffset parsed;
    std::string end = SaveUtils::GetString(kEndDate);
    if (!end.empty() && ActivityUtils::TryParseDate(end, parsed)) EndDate = parsed;
    currentIndex = SaveUtils::GetInt(kIndex, 0);
    if (v == 1) {
      remoteConfig = Remote("activity_cycle_gift");
      displayName = "cycle_gift";
    } else if (v == 2) {
      remoteConfig = SaveUtils::GetString(kConfig);
      displayName = "cycle_gift";
    } else if (v == 3) {
      remoteConfig = SaveUtils::GetString(kConfig);
      displayName = SaveUtils::GetString(kDisplayName);
    } else if (v >= 4) {
      if (SaveUtils::HasKey(kConfigKey)) {
        remoteConfigKey = SaveUtils::GetString(kConfigKey);
        // The current remote text wins over the stored copy, so a remote change reaches a running
        // gift at the next load. If the remote text is empty, the stored copy takes over.
        if (!remoteConfigKey.empty()) remoteConfig = Remote(remoteConfigKey);
      }
      if (remoteConfig.empty()) remoteConfig = SaveUtils::GetString(kConfig);
      displayName = SaveUtils::GetString(kDisplayName);
    } else {
      remoteConfig = SaveUtils::GetString(kConfig);
      displayName = "cycle_gift";
    }
  } catch (const std::exception&) {
    // The minimum end date makes InitActivity treat the gift as absent, and the state below still
    // becomes Success.
    currentIndex = 0;
    EndDate = DateTimeOffset::MinValue();
  }
  LoadState = ActivityModuleState::Success;
}

void ActivityData_CycleGift::SaveToLocal() {
  SaveUtils::SetInt(kVersion, DataVersion());
  SaveUtils::SetString(kEndDate, EndDate.ToString());
  SaveUtils::SetInt(kIndex, currentIndex);
  // An empty key is deleted, not stored as empty, because GetLocalDataForCloudData decides by the
  // entry's presence whether to export the key or the text.
  if (remoteConfigKey.empty())
    SaveUtils::DeleteKey(kConfigKey);
  else
    SaveUtils::SetString(kConfigKey, remoteConfigKey);
  SaveUtils::SetString(kConfig, remoteConfig);
  SaveUtils::SetString(kDisplayName, displayName);
}

nlohmann::ordered_json ActivityData_CycleGift::GetLocalDataForCloudData() {
  nlohmann::ordered_json o = ActivityCloudCopy::Record(kCloudKeys);
  // With none of the leading members there is no record to copy, so no configuration is exported
  // on its own.
  if (o.empty()) return o;
  // A gift read from a remote key is copied as that key, any other as its stored text.
  if (SaveUtils::HasKey(kConfigKey))
    o[kConfigKey] = SaveUtils::GetString(kConfigKey);
  else
    o[kConfig] = SaveUtils::GetString(kConfig);
  // Appended last because ordered_json keeps insertion order, which places the name after the
  // configuration member.
  ActivityCloudCopy::Append(o, kLastCloudKeys);
  return o;
}

void ActivityData_CycleGift::SetCloudDataToLocalData(const nlohmann::ordered_json& o) {
  // A false result stops the import here, before the configuration entries and the display name
  // are touched.
  if (!ActivityCloudCopy::WriteInOrder(o, kCloudKeys)) return;
  try {
    // Importing one source removes the other. A leftover key would otherwise win over the imported
    // text when a version 4 record is loaded. If the record has both members, the key is taken.
    if (auto it = o.find(kConfigKey); it != o.end()) {
      SaveUtils::SetString(kConfigKey, it->get<std::string>());
      SaveUtils::DeleteKey(kConfig);
    } else if (auto c = o.find(kConfig); c != o.end()) {
      SaveUtils::DeleteKey(kConfigKey);
      SaveUtils::SetString(kConfig, c->get<std::string>());
    }
  } catch (const std::exception&) {
    return;
  }
  ActivityCloudCopy::WriteInOrder(o, kLastCloudKeys);
}

// The argument is unused because the text comes from the saved record. The info object must exist
// before RefreshInfo, which does nothing without it. With no running gift the state is still
// Success, so that SaveNewCycleGiftPack can start one.
void Activity_CycleGift::InitActivity(const std::string&) {
  ActivityData = std::make_unique<ActivityData_CycleGift>();
  ActivityData->LoadFromLocal();
  if (ActivityData->LoadState != ActivityModuleState::Success) return SetInitState(ActivityModuleState::Error);
  _cycleGiftPackInfo = std::make_unique<CycleGiftPackInfo>();
  if (ActivityData->EndDate > TimerSystem::ServerUtcNow()) {
    // A gift without its text has no packs to show, so it is ended and the reset is saved.
    if (ActivityData->remoteConfig.empty()) {
      CleanCycleGiftPack();
    } else {
      ActivityConfig = std::make_unique<ActivityConfig_CycleGift>(ActivityData->remoteConfig);
      if (ActivityConfig->LoadState == ActivityModuleState::Closed) return SetInitState(ActivityModuleState::Closed);
      if (ActivityConfig->LoadState != ActivityModuleState::Success) return SetInitState(ActivityModuleState::Error);
      RefreshInfo();
    }
  }
  SetInitState(ActivityModuleState::Success);
  RefreshTimer();
}

// Clears both sources of the text as well as the date, and keeps displayName. ActivityData must
// already exist.
void Activity_CycleGift::CleanCycleGiftPack() {
  ActivityData->currentIndex = 0;
  ActivityData->EndDate = DateTimeOffset::MinValue();
  ActivityData->remoteConfig.clear();
  ActivityData->remoteConfigKey.clear();
  ActivityData->SaveToLocal();
}

void Activity_CycleGift::SaveNewCycleGiftPack(const std::string& config, const std::string& configKey) {
  if (InitState() != ActivityModuleState::Success || config.empty() || configKey.empty() || !ActivityData) return;
  // Parsed into a local first, so a rejected text leaves the current configuration and saved
  // record as they were. The state does change, and further calls return early until it reads
  // Success again.
  auto parsed = std::make_unique<ActivityConfig_CycleGift>(config);
  if (parsed->LoadState == ActivityModuleState::Closed) return SetInitState(ActivityModuleState::Closed);
  if (parsed->LoadState != ActivityModuleState::Success) return SetInitState(ActivityModuleState::Error);
  ActivityConfig = std::move(parsed);
  ActivityData->currentIndex = 0;
  // The end is fixed at the start: a duration of 7200 begun at 09:00 ends at 11:00 server time.
  // Later remote changes to the duration do not move it.
  ActivityData->EndDate = TimerSystem::ServerUtcNow().AddSeconds(ActivityConfig->duration);
  ActivityData->remoteConfig = config;
  ActivityData->remoteConfigKey = configKey;
  ActivityData->SaveToLocal();
  RefreshInfo();
  RefreshTimer();
}

// Copies values, so it must run again after a change to the record or configuration. Without a
// configuration, the title and packs keep their previous contents.
void Activity_CycleGift::RefreshInfo() {
  if (!_cycleGiftPackInfo || !ActivityData) return;
  _cycleGiftPackInfo->currentIndex = ActivityData->currentIndex;
  _cycleGiftPackInfo->endDate = ActivityData->EndDate;
  _cycleGiftPackInfo->displayName = ActivityData->displayName;
  if (ActivityConfig) {
    _cycleGiftPackInfo->title = ActivityConfig->title.value_or("");
    _cycleGiftPackInfo->cycleGiftPacks = ActivityConfig->GiftPacks;
  }
}

void Activity_CycleGift::RefreshTimer() {
  if (!HasCycleGift()) return;
  ArmEndTimer(ActivityData->EndDate);
}

bool Activity_CycleGift::HasCycleGift() const {
  return InitState() == ActivityModuleState::Success && ActivityData &&
         ActivityData->EndDate > TimerSystem::ServerUtcNow();
}

// Accepts just the pack whose turn it is. With three packs and a current index of 1, index 1
// passes while 0 and 2 fail; once the last is claimed the index is 3 and none passes.
bool Activity_CycleGift::CanBuy(int32_t index) const {
  return InitState() == ActivityModuleState::Success && ActivityData && ActivityConfig &&
         index == ActivityData->currentIndex && index >= 0 &&
         index < static_cast<int32_t>(ActivityConfig->GiftPacks.size());
}

// Moving the index on makes a second claim of the same pack fail in CanBuy. The step is saved
// before the display copy is updated.
bool Activity_CycleGift::ClaimReward(int32_t index) {
  if (!CanBuy(index)) return false;
  ActivityData->currentIndex = index + 1;
  ActivityData->SaveToLocal();
  RefreshInfo();
  return true;
}

}  // namespace Torvel::Activity
