/*
 * Runs a dated chain of cards that are taken in order and wrap round to the first. InitActivity
 * parses the configuration, loads the saved position, works out the current window, reconciles the
 * two, then fills the view and arms the end timer. The saved end date says which window the
 * position belongs to, so the position restarts once that date has passed. Afterwards ClaimReward
 * moves the position, saves it and refreshes the view, which is a copy and does not follow the
 * record by itself.
 */
#include "events/CycleGiftChain.h"

#include "core/TimerSystem.h"
#include "engine/Debug.h"
#include "events/ActivityStore.h"
#include "events/ActivityUtils.h"

namespace Torvel::Activity {

namespace {
using engine::DateTimeOffset;
using nlohmann::json;
using Torvel::Timer::TimerSystem;

// The prefix keeps the chains' records apart in a shared store: "CycleGift3_" and "Index" give
// "CycleGift3_Index".
std::string Key(const CycleGiftChainKeys& k, const char* name) {
  return std::string(k.prefix) + name;
}

// A date member: absent or unparsable reads as none; a member that is not a text throws.
bool ReadDate(const json& o, const char* name, DateTimeOffset& out) {
  auto it = o.find(name);
  if (it == o.end()) return false;
  return ActivityUtils::TryParseDate(it->get<std::string>(), out);
}
}  // namespace

CycleGiftChainConfig::CycleGiftChainConfig(const std::string& text, const CycleGiftChainKeys& keys) {
  // Set before parsing, so a "title" member overwrites it and an absent one leaves the empty text
  // rather than no value.
  if (keys.emptyTitleByDefault) title = std::string();
  if (text.empty()) {
    LoadState = ActivityModuleState::Closed;
    return;
  }
  try {
    json o = json::parse(text);
    if (!o.is_object()) throw std::runtime_error("not an object");
    // Both dates are required. An absent or unparsable one closes the chain, while one that is not
    // a text throws and ends as Error below.
    if (!ReadDate(o, "start", StartDate) || !ReadDate(o, "end", EndDate)) {
      LoadState = ActivityModuleState::Closed;
      return;
    }
    if (!ReadDate(o, "notice", NoticeDate)) NoticeDate = StartDate;
    if (auto it = o.find("cycle"); it != o.end()) Cycle = ActivityUtils::Int32(*it);
    if (auto it = o.find("title"); it != o.end()) title = it->get<std::string>();
    if (keys.readsOpenLevelAndDesc) {
      if (auto it = o.find("open_lv"); it != o.end()) OpenLevel = ActivityUtils::Int32(*it);
      if (auto it = o.find("desc"); it != o.end()) desc = it->get<std::string>();
    }
    if (auto it = o.find("packages"); it != o.end()) {
      // The conversion throws unless "packages" is an array, which ends as Error. Card members are
      // optional and keep their defaults when absent.
      for (const json& p : it->get<std::vector<json>>()) {
        Cycle3Pack card;
        if (auto m = p.find("type"); m != p.end()) card.type = m->get<std::string>();
        if (auto m = p.find("pay_id"); m != p.end()) card.payID = ActivityUtils::Int32(*m);
        if (auto m = p.find("cost"); m != p.end()) card.cost = ActivityUtils::Int32(*m);
        if (auto m = p.find("rewards"); m != p.end())
          card.rewards = RewardPackContainer::JArrayToContainer(*m, std::string("cycle_pack"), std::string());
        // Gives a card without rewards an empty container, so that readers of the card find an
        // object instead of null.
        if (!card.rewards)
          card.rewards = std::make_shared<RewardPackContainer>(std::string("cycle_pack"), std::string());
        GiftPacks.push_back(std::move(card));
      }
    }
    // A chain without cards has nothing to offer, and every position is taken modulo the card count.
    if (GiftPacks.empty()) {
      engine::Debug::LogWarning(std::string("[") + keys.prefix + "] the configuration has no \"packages\": closed");
      LoadState = ActivityModuleState::Closed;
      return;
    }
    LoadState = ActivityModuleState::Success;
  } catch (const std::exception& e) {
    // Broken JSON and members of the wrong type both arrive here. Cards read before the failure
    // stay in GiftPacks, so LoadState has to be checked before the list is used.
    engine::Debug::LogWarning(std::string("[") + keys.prefix + "] the configuration can't be read: " + e.what());
    LoadState = ActivityModuleState::Error;
  }
}

// Ends in Success even when reading throws: the fallback of index 0 and the earliest date looks
// like an expired window, which ResetActivity then starts afresh.
void CycleGiftChainData::LoadFromLocal() {
  const bool sdk = keys_.sdkStore;
  try {
    if (Store::HasKey(sdk, Key(keys_, "Version"))) Store::GetInt(sdk, Key(keys_, "Version"));
    // An absent or unparsable end date stays at the minimum, so ResetActivity takes the window as
    // over and drops the saved index too.
    EndDate = DateTimeOffset::MinValue();
    std::string end = Store::GetString(sdk, Key(keys_, "EndDate"));
    DateTimeOffset parsed;
    if (!end.empty() && ActivityUtils::TryParseDate(end, parsed)) EndDate = parsed;
    currentIndex = Store::GetInt(sdk, Key(keys_, "Index"), 0);
  } catch (const std::exception&) {
    currentIndex = 0;
    EndDate = DateTimeOffset::MinValue();
  }
  LoadState = ActivityModuleState::Success;
}

void CycleGiftChainData::SaveToLocal() {
  const bool sdk = keys_.sdkStore;
  Store::SetInt(sdk, Key(keys_, "Version"), keys_.dataVersion);
  Store::SetString(sdk, Key(keys_, "EndDate"), EndDate.ToString());
  Store::SetInt(sdk, Key(keys_, "Index"), currentIndex);
}

nlohmann::ordered_json CycleGiftChainData::GetLocalDataForCloudData(const CycleGiftChainKeys& k) {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  // SaveToLocal writes "Version" with every record, so its absence means nothing was saved. The
  // empty object returned then is one that SetCloudDataToLocalData ignores.
  if (!Store::HasKey(k.sdkStore, Key(k, "Version"))) return o;
  o[Key(k, "Version")] = Store::GetInt(k.sdkStore, Key(k, "Version"));
  o[Key(k, "EndDate")] = Store::GetString(k.sdkStore, Key(k, "EndDate"));
  o[Key(k, "Index")] = Store::GetInt(k.sdkStore, Key(k, "Index"));
  return o;
}

// Writes to the store only. A CycleGiftChainData that is already loaded keeps its old values until
// LoadFromLocal runs again, and its next save would overwrite the copied ones.
void CycleGiftChainData::SetCloudDataToLocalData(const nlohmann::ordered_json& o, const CycleGiftChainKeys& k) {
  if (!o.is_object() || o.empty()) return;
  try {
    // In order: a member of the wrong type ends the copy, what was written before it stays.
    if (auto it = o.find(Key(k, "Version")); it != o.end())
      Store::SetInt(k.sdkStore, Key(k, "Version"), ActivityUtils::Int32(*it));
    if (auto it = o.find(Key(k, "EndDate")); it != o.end())
      Store::SetString(k.sdkStore, Key(k, "EndDate"), it->get<std::string>());
    if (auto it = o.find(Key(k, "Index")); it != o.end())
      Store::SetInt(k.sdkStore, Key(k, "Index"), ActivityUtils::Int32(*it));
  } catch (const std::exception&) {
  }
}

int32_t CycleGiftChain::CardCount() const {
  return ActivityConfig ? static_cast<int32_t>(ActivityConfig->GiftPacks.size()) : 0;
}

void CycleGiftChain::InitActivity(const std::string& config) {
  ActivityConfig = std::make_unique<CycleGiftChainConfig>(config, keys_);
  if (ActivityConfig->LoadState == ActivityModuleState::Closed) return SetInitState(ActivityModuleState::Closed);
  if (ActivityConfig->LoadState != ActivityModuleState::Success) return SetInitState(ActivityModuleState::Error);
  ActivityData = std::make_unique<CycleGiftChainData>(keys_);
  ActivityData->LoadFromLocal();
  if (ActivityData->LoadState != ActivityModuleState::Success) return SetInitState(ActivityModuleState::Error);
  _cycleGiftPackInfo = std::make_unique<CycleGiftPackInfo>();
  CycleGiftPackInfo& v = *_cycleGiftPackInfo;
  // The window goes straight into the view, because ResetActivity compares its end with the saved
  // one. It therefore has to be worked out first.
  if (!ActivityUtils::TryCalculateActivityDate(TimerSystem::ServerUtcNow(), ActivityConfig->NoticeDate,
                                               ActivityConfig->StartDate, ActivityConfig->EndDate,
                                               ActivityConfig->Cycle, v.noticeDate, v.startDate, v.endDate))
    return SetInitState(ActivityModuleState::Closed);
  ResetActivity();
  // Must come before RefreshTimer: HasCycleGift requires Success, and without it the end timer
  // would not be armed.
  SetInitState(ActivityModuleState::Success);
  RefreshInfo();
  RefreshTimer();
}

void CycleGiftChain::ResetActivity() {
  CycleGiftChainData& d = *ActivityData;
  const DateTimeOffset now = TimerSystem::ServerUtcNow(), saved = d.EndDate, window = _cycleGiftPackInfo->endDate;
  const int32_t count = CardCount();
  // The saved window is over, so the chain restarts at the first card and takes on the new end.
  if (now > saved) {
    d.currentIndex = 0;
    d.EndDate = window;
    d.SaveToLocal();
  } else if (!(window == saved)) {
    // The window's end changed before the saved one had passed, so the player keeps the position
    // if the card still exists. With index 4 and a list cut to 3 cards, 4 >= 3 gives 0.
    if (d.currentIndex >= count) d.currentIndex = 0;
    d.EndDate = window;
    d.SaveToLocal();
  } else if (d.currentIndex >= count || d.currentIndex < 0) {
    d.currentIndex = 0;
    d.SaveToLocal();
  }
}

void CycleGiftChain::RefreshInfo() {
  if (!_cycleGiftPackInfo || !ActivityData || !ActivityConfig) return;
  _cycleGiftPackInfo->currentIndex = ActivityData->currentIndex;
  _cycleGiftPackInfo->title = ActivityConfig->title.value_or("");
  _cycleGiftPackInfo->desc = ActivityConfig->desc;
  _cycleGiftPackInfo->cycleGiftPacks = ActivityConfig->GiftPacks;
}

void CycleGiftChain::RefreshTimer() {
  if (!HasCycleGift()) return;
  ArmEndTimer(ActivityData->EndDate);
}

// The end is exclusive: at exactly EndDate this is already false, while ResetActivity still keeps
// the position at that instant.
bool CycleGiftChain::HasCycleGift() const {
  return InitState() == ActivityModuleState::Success && ActivityData &&
         ActivityData->EndDate > TimerSystem::ServerUtcNow();
}

bool CycleGiftChain::CanBuy(int32_t index) const {
  return InitState() == ActivityModuleState::Success && ActivityData && index == ActivityData->currentIndex &&
         index >= 0 && index < CardCount();
}

// Advances the position without handing out the card's rewards; that is left to the caller. A
// refused index changes nothing.
bool CycleGiftChain::ClaimReward(int32_t index) {
  if (!CanBuy(index)) return false;
  int32_t next = index + 1;
  // With 3 cards, claiming 0 gives 1, claiming 1 gives 2, and claiming 2 gives 3, which wraps to
  // 0.
  ActivityData->currentIndex = next >= CardCount() ? 0 : next;
  ActivityData->SaveToLocal();
  RefreshInfo();
  return true;
}

}  // namespace Torvel::Activity
