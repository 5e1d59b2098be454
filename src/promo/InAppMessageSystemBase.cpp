/*
 * Receives in-app messages as JSON text, turns them into packs and presents those one at a time. A
 * message is parsed, its action string decides the kind of pack, and events go straight to their
 * listeners while other valid packs join a bounded wait list. A refresh, run each second and after
 * some changes, retires a shown pack whose window is over, moves the front of the list into the
 * current slot and tries to show it. The current pack and the wait list are mirrored in storage,
 * so changes in memory are followed by a save or a delete. The start step must load both before
 * new messages are parsed, because duplicates are found by comparing ids with what is already
 * held.
 */
#include "promo/InAppMessageSystemBase.h"

#include <algorithm>
#include <exception>

#include "core/NumberText.h"
#include "core/TimerSystem.h"
#include "engine/Debug.h"
#include "engine/MainThread.h"
#include "events/Activity_CrossPromotion.h"
#include "events/Activity_CycleGift.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/NuvaSdkListener.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SaveUtils.h"

namespace {

using Torvel::Timer::TimerSystem;
using Kind = InAppMessagePackType;
using Torvel::Activity::Activity_CrossPromotion;
using Torvel::Activity::Activity_CycleGift;

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// Cuts at the first "=", so a value may contain more of them: "config_key=a=b" gives "a=b". A
// piece without "=" gives an empty value.
std::string ValueOf(const std::string& piece) {
  size_t eq = piece.find('=');
  return eq == std::string::npos ? std::string() : piece.substr(eq + 1);
}

// Unlike the reader of the stored form, this one turns a nested object or array into its JSON text
// instead of treating it as missing.
std::optional<std::string> TextOf(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return std::string();
  if (v.is_boolean()) return std::string(v.get<bool>() ? "True" : "False");
  if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  if (v.is_number_float()) return core::NumberText::FormatDouble(v.get<double>());
  return v.dump();
}

int32_t IntOrZero(const std::string& text) {
  int32_t n = 0;
  return core::NumberText::TryParseInt32(text, n) ? n : 0;
}

std::string Remote(const std::string& key) {
  return Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_String(key);
}

// Carries no data; it is thrown and caught inside ParseActionStr to give up on a malformed action
// from any depth.
struct ParseError {};

}  // namespace

// --- storage --------------------------------------------------------------------------------------

void InAppMessageSystemBase::SaveData_CurrentPack(const std::string& text) {
  SaveUtils::SetString(SaveKey_CurrentPack(), text);
}
std::string InAppMessageSystemBase::LoadData_CurrentPack() {
  return SaveUtils::GetString(SaveKey_CurrentPack(), "");
}
void InAppMessageSystemBase::DeleteData_CurrentPack() {
  SaveUtils::DeleteKey(SaveKey_CurrentPack());
}
void InAppMessageSystemBase::SaveData_PackWaitList(const std::string& text) {
  SaveUtils::SetString(SaveKey_PackWaitList(), text);
}
std::string InAppMessageSystemBase::LoadData_PackWaitList() {
  return SaveUtils::GetString(SaveKey_PackWaitList(), "");
}
void InAppMessageSystemBase::DeleteData_PackWaitList() {
  SaveUtils::DeleteKey(SaveKey_PackWaitList());
}

// Brings storage in line with memory. With no pack, or one that the converter writes as null, the
// key is removed, so the next load finds empty text and stops there.
void InAppMessageSystemBase::SaveCurrentPack() {
  if (!CurrentPackData_) {
    DeleteData_CurrentPack();
    return;
  }
  auto j = InAppMessagePackDataJsonConverter::WriteJson(CurrentPackData_.get());
  if (j.is_null())
    DeleteData_CurrentPack();
  else
    SaveData_CurrentPack(j.dump());
}

void InAppMessageSystemBase::SaveWaitList() {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  if (PackDataWaitList_)
    for (const auto& p : *PackDataWaitList_)
      if (p) list.push_back(InAppMessagePackDataJsonConverter::WriteJson(p.get()));
  // An empty list is stored as no key at all, which LoadWaitList reads as no list.
  if (list.empty())
    DeleteData_PackWaitList();
  else
    SaveData_PackWaitList(list.dump());
}

void InAppMessageSystemBase::LoadCurrentPack() {
  CurrentPackData_.reset();
  std::string text = LoadData_CurrentPack();
  if (text.empty()) return;
  // The last argument turns exceptions off, so broken text gives a discarded value instead of a
  // throw.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return;  // kept on disk: it may read in a later version
  auto pack = InAppMessagePackDataJsonConverter::ReadJson(j);
  if (!pack) return;
  // A pack that was never shown has no window yet: it stays, so the player still gets to see it.
  bool expired = pack->HasShow() && pack->ShowEndDate <= TimerSystem::ServerUtcNow();
  // The end moment itself counts as expired: a window ending at 13:00 is over when loaded at 13:00
  // exactly. A shown pack without a lifetime still has MinValue as its end, so it is dropped here
  // as well.
  if (!pack->IsValid() || expired) {
    DeleteData_CurrentPack();
    return;
  }
  CurrentPackData_ = pack;
}

void InAppMessageSystemBase::LoadWaitList() {
  PackDataWaitList_.reset();
  std::string text = LoadData_PackWaitList();
  if (text.empty()) return;
  auto j = nlohmann::json::parse(text, nullptr, false);
  // A discarded parse result is not an array either, so this one test covers broken text and a
  // wrong shape.
  if (!j.is_array()) return;
  std::vector<InAppMessagePackPtr> list;
  for (const auto& e : j)
    if (auto p = InAppMessagePackDataJsonConverter::ReadJson(e); p && p->IsValid()) list.push_back(p);
  if (!list.empty()) PackDataWaitList_ = std::move(list);
}

// --- start ----------------------------------------------------------------------------------------

void InAppMessageSystemBase::InitSystem() {
  // The start step compares stored end dates with server time, so it is handed to the timer system
  // as a callback instead of being called directly.
  TimerSystem::TryExcuteWithServerUtc([this] { StartStep(); }, nullptr);
}

// The order matters: saved packs are loaded, bought ones are removed, listeners are attached, the
// system is marked ready, and then the held messages are parsed. Parsing earlier would save a list
// that lacks the stored packs and so overwrite them.
void InAppMessageSystemBase::StartStep() {
  LoadCurrentPack();
  LoadWaitList();
  // These ids were left by SetPackBought before the packs were loaded. The key is deleted after
  // the packs are dropped, so an interruption in between leaves the marks to be applied again at
  // the next start.
  if (SaveUtils::HasKey(SaveKey_BoughtPacks())) {
    auto marks = nlohmann::json::parse(SaveUtils::GetString(SaveKey_BoughtPacks(), ""), nullptr, false);
    std::vector<std::string> ids;
    if (marks.is_array())
      for (const auto& m : marks)
        if (m.is_string()) ids.push_back(m.get<std::string>());
    DropBoughtPacks(ids);
    SaveUtils::DeleteKey(SaveKey_BoughtPacks());
  }
  // Keeps a repeated start step from subscribing twice, which would parse each message two times.
  if (!hasAddListener) {
    messageSub_ = Torvel::NuvaSdkListener::OnInAppMessageDisplayed().Add([this](const std::string& text) {
      // The text is captured by value because the posted task runs after this callback's argument
      // may be gone. Exceptions are caught within the task so that one bad message is logged and
      // goes no further.
      engine::MainThread::Post(
          [this, text] {
            try {
              ParsePackData(text);
            } catch (const std::exception& e) {
              engine::Debug::LogException(e);
            }
          },
          2);
    });
    if (auto* timer = TimerSystem::Instance())
      tickSub_ = timer->OnLateUpdatePerSecond.Add([this] { TryRefreshCurrentPackData(); });
    hasAddListener = true;
  }
  isInitSuccess = true;
  auto& held = Torvel::NuvaSdkListener::inAppMessageDisplayed_DelayDisplay();
  // The text is moved out and removed from the listener's queue before parsing, so a message that
  // throws is logged once and does not block those behind it.
  while (!held.empty()) {
    std::string text = std::move(held.front());
    held.pop_front();
    try {
      ParsePackData(text);
    } catch (const std::exception& e) {
      engine::Debug::LogException(e);
    }
  }
}

// Enters through the SDK listener, so a test message takes the listener's path instead of calling
// the parser directly.
void InAppMessageSystemBase::Debug_SendInAppMessage(const std::string& text) {
  if (auto* listener = Torvel::NuvaSdkListener::Instance()) listener->onInAppMessageDisplayed(text);
}

// --- readers --------------------------------------------------------------------------------------

InAppMessagePackPtr InAppMessageSystemBase::ParseJsonToPackData(const std::string& text) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return nullptr;
  auto pack = std::make_shared<InAppMessagePackData>();
  auto member = [&](const char* name) -> std::optional<std::string> {
    auto it = j.find(name);
    if (it == j.end()) return std::nullopt;
    return TextOf(*it);
  };
  if (auto v = member("id")) pack->id = *v;
  if (auto v = member("catalog")) pack->catalog = *v;
  if (auto v = member("title")) pack->titleStr = *v;
  if (auto v = member("body")) pack->bodyStr = *v;
  // Other image addresses are ignored and leave imageStr empty; the pack itself is still accepted.
  if (auto v = member("image"); v && StartsWith(*v, "https://")) pack->imageStr = *v;
  if (auto v = member("action")) ParseActionStr(*pack, *v);
  return pack;
}

void InAppMessageSystemBase::ParseActionStr(InAppMessagePackData& pack, const std::string& action) {
  pack.packType = Kind::None;
  if (action.empty()) return;
  pack.actionStr = action;
  try {
    size_t scheme = action.find("://");
    // Without "://" the first two characters are skipped, so "//event?type=x" still gives the kind
    // "event".
    size_t start = scheme == std::string::npos ? 2 : scheme + 3;
    size_t query = action.find('?');
    // A start beyond the end would make substr throw std::out_of_range, and a "?" before start
    // would make the unsigned length wrap around. A start equal to the size is allowed and gives
    // an empty kind.
    if (start > action.size() || (query != std::string::npos && query < start)) throw ParseError{};
    std::string kind = action.substr(start, query == std::string::npos ? std::string::npos : query - start);
    if (kind == "crosspromotion" || kind == "cross_promotion") {
      pack.packType = Kind::CrossPromotion;
    } else if (kind == "cyclegift" || kind == "cycle_gift") {
      pack.packType = Kind::CycleGift;
    } else if (kind == "event") {
      pack.packType = Kind::Event;
      pack.eventKeyValueDict.emplace();
    }
    if (query == std::string::npos) return;

    std::string params = action.substr(query + 1);
    size_t from = 0;
    // The last piece sets from to size + 1, which ends the loop. With "a=1&" the position after
    // "&" equals the size, so one more, empty piece is read and skipped.
    while (from <= params.size()) {
      size_t amp = params.find('&', from);
      std::string piece = params.substr(from, amp == std::string::npos ? std::string::npos : amp - from);
      from = amp == std::string::npos ? params.size() + 1 : amp + 1;
      if (piece.empty()) continue;
      std::string value = ValueOf(piece);

      // The three special kinds come from the path and handle their own parameters, each ending in
      // continue. The general "type=" below cannot produce any of them, so the branch taken stays
      // the same for the whole query.
      if (pack.packType == Kind::CrossPromotion) {
        if ((StartsWith(piece, "package=") || StartsWith(piece, "pkg=")) && !value.empty())
          pack.crossPromotion_packageID = value;
        continue;
      }
      if (pack.packType == Kind::Event) {
        size_t eq = piece.find('=');
        if (eq == std::string::npos) continue;
        std::string key = piece.substr(0, eq);
        if (key.empty() || value.empty()) continue;
        if (!pack.eventKeyValueDict) pack.eventKeyValueDict.emplace();
        // A repeated key rejects the whole event: "type=a&x=1&x=2" ends as None and reaches no
        // listener.
        if (!pack.eventKeyValueDict->emplace(key, value).second) throw ParseError{};
        if (key == "type") pack.eventTypeStr = value;
        continue;
      }
      if (pack.packType == Kind::CycleGift) {
        if ((StartsWith(piece, "remote_key=") || StartsWith(piece, "remote_config_key=") ||
             StartsWith(piece, "config_key=")) &&
            !value.empty()) {
          pack.cycleGift_RemoteConfigKey = value;
          // The configuration is fetched while parsing and stored with the pack. If the answer is
          // empty, the field stays empty and TryAddToPackDataList refuses the pack.
          std::string config = Remote(value);
          if (!config.empty()) pack.cycleGift_RemoteConfig = config;
        } else if (StartsWith(piece, "display_name=") && !value.empty()) {
          pack.cycleGift_displayName = value;
        }
        continue;
      }

      if (StartsWith(piece, "type=")) {
        // Reset first, so an unknown type makes the pack invalid even if an earlier "type=" was
        // understood.
        pack.packType = Kind::None;
        if (value == "gem" || value == "gems")
          pack.packType = Kind::Gems;
        else if (value == "coin" || value == "coins" || value == "gold")
          pack.packType = Kind::Coins;
        else if (value == "iap")
          pack.packType = Kind::Pay;
        else if (value == "ad")
          pack.packType = Kind::AD;
        else if (value == "free")
          pack.packType = Kind::Free;
        else if (value == "ui")
          pack.packType = Kind::UI;
        else if (value == "remote_config")
          pack.packType = Kind::remote_config;
      } else if (StartsWith(piece, "num=")) {
        if (!value.empty()) pack.costNum = IntOrZero(value);
      } else if (StartsWith(piece, "discount=")) {
        float d = 0;
        // Only a value above 1 replaces the default of 2: "discount=3.5" is taken, while
        // "discount=1" or unreadable text changes nothing.
        if (!value.empty() && core::NumberText::TryParseFloat(value, d) && d > 1) pack.discount = d;
      } else if (StartsWith(piece, "lt=")) {
        // An empty or unreadable value gives 0, not the default of -1. Both mean the pack gets no
        // timed window when it is shown.
        pack.lifeTime = IntOrZero(value);
      } else if (StartsWith(piece, "rewards=")) {
        // Reads "name:count" pairs split by commas, so "gold:100,gem:5" adds two rewards. A pair
        // without exactly one colon is skipped, and a count that does not parse becomes 0.
        auto container = std::make_shared<RewardPackContainer>("inappmessage", "");
        size_t at = 0;
        while (at <= value.size()) {
          size_t comma = value.find(',', at);
          std::string pair = value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
          at = comma == std::string::npos ? value.size() + 1 : comma + 1;
          size_t colon = pair.find(':');
          if (colon == std::string::npos || pair.find(':', colon + 1) != std::string::npos) continue;
          // A name with ";" would not survive the stored form's reward text.
          if (pair.find(';') != std::string::npos) continue;
          container->AddReward(std::make_shared<RewardPack>(pair.substr(0, colon), IntOrZero(pair.substr(colon + 1))));
        }
        auto& groups = Torvel::RemoteConfig::RemoteConfigGroupReward::Instance();
        // A group name is replaced by one drawn reward here, before the pack is saved, so the pack
        // carries the result of a single draw. If the draw gives nothing, the group name stays.
        for (const auto& reward : container->Rewards())
          if (StartsWith(reward->Name(), "group_"))
            if (auto one = groups.TryGetOneInGroupReward_ByRandom(reward->Name())) reward->SetName(*one);
        pack.RewardsContainer = container;
      } else if (StartsWith(piece, "area=")) {
        if (!value.empty()) pack.packArea = value;
      } else if (StartsWith(piece, "payid=")) {
        pack.payID = value;
      } else if (StartsWith(piece, "flag=")) {
        if (!value.empty()) pack.flagType = value;
      } else if (StartsWith(piece, "sort=")) {
        if (!value.empty()) pack.sort = IntOrZero(value);
      } else if (StartsWith(piece, "uiname=")) {
        if (!value.empty()) pack.uiType = value;
      } else if (StartsWith(piece, "config_key=")) {
        if (!value.empty()) pack.remoteConfigKey = value;
      } else if (StartsWith(piece, "itemid=")) {
        if (!value.empty()) pack.itemid = value;
      } else {
        SetParseExtraParameter(piece, pack);
      }
    }
  } catch (const ParseError&) {
    // Fields read before the failure keep their values, but None is enough to keep the pack out of
    // the queue.
    pack.packType = Kind::None;
  }
}

// Parses the fetched action over the same pack, so values from the first action stay unless the
// second sets them. This goes one level deep: a second remote_config result is not followed and is
// refused when queued. An empty answer resets the kind to None.
void InAppMessageSystemBase::TryParseRemoteConfigKey(InAppMessagePackData& pack) {
  if (pack.packType != Kind::remote_config || pack.remoteConfigKey.empty()) return;
  ParseActionStr(pack, Remote(pack.remoteConfigKey));
}

// --- queue ----------------------------------------------------------------------------------------

void InAppMessageSystemBase::ParsePackData(const std::string& text) {
  if (text.empty()) return;
  auto pack = ParseJsonToPackData(text);
  if (!pack) return;
  // Events are delivered at once and are neither queued nor saved. An event without a type or
  // without a registered listener is dropped.
  if (pack->packType == Kind::Event) {
    if (pack->eventTypeStr.empty() || !pack->eventKeyValueDict) return;
    auto it = EventDict.find(pack->eventTypeStr);
    if (it == EventDict.end()) return;
    // Iterating over a copy lets a listener add or remove entries in EventDict during the call
    // without invalidating the loop.
    auto listeners = it->second;
    // Listeners run from the back of the list to the front, and one that throws does not stop the
    // others.
    for (auto l = listeners.rbegin(); l != listeners.rend(); ++l) {
      try {
        if (*l) (*l)(*pack->eventKeyValueDict);
      } catch (...) {
      }
    }
    return;
  }
  TryParseRemoteConfigKey(*pack);
  TryAddToPackDataList(pack);
  SaveCurrentPack();
  SaveWaitList();
}

// Returns true only when the pack was appended. It does not make the pack current;
// TryRefreshCurrentPackData does that later.
bool InAppMessageSystemBase::TryAddToPackDataList(const InAppMessagePackPtr& pack) {
  if (!pack || !pack->IsValid()) return false;
  // An unresolved remote_config has nothing to show. An Event can still arrive here when it came
  // from a remote action, which is parsed after the event dispatch.
  if (pack->packType == Kind::remote_config || pack->packType == Kind::Event) return false;
  if (pack->packType == Kind::CrossPromotion && pack->crossPromotion_packageID.empty()) return false;
  if (pack->packType == Kind::CycleGift) {
    if (pack->cycleGift_RemoteConfig.empty()) return false;
    // The configuration object is built just to read its load state. States other than these three
    // are accepted now and judged again when the pack's turn comes.
    ActivityModuleState s = Torvel::Activity::ActivityConfig_CycleGift(pack->cycleGift_RemoteConfig).LoadState;
    if (s == ActivityModuleState::None || s == ActivityModuleState::Error || s == ActivityModuleState::Closed)
      return false;
  }
  // An id already held, here or in the wait list below, keeps its first pack and the new one is
  // dropped.
  if (CurrentPackData_ && CurrentPackData_->id == pack->id) return false;
  if (!PackDataWaitList_) PackDataWaitList_.emplace();
  auto& list = *PackDataWaitList_;
  for (const auto& p : list)
    if (p && p->id == pack->id) return false;
  while (list.size() >= kMaxWaitList) list.erase(list.begin());
  // Room was made by removing from the front, so when the list is full the oldest waiting pack
  // gives way to the newest.
  list.push_back(pack);
  return true;
}

// Clears memory and storage together but does not bring in the next pack; callers that want it at
// once must refresh afterwards.
void InAppMessageSystemBase::ClearCurrentPack() {
  CurrentPackData_.reset();
  DeleteData_CurrentPack();
}

// Moves the queue forward by at most one pack per call. It is called again every second, so a step
// that cannot finish now simply returns and is retried.
void InAppMessageSystemBase::TryRefreshCurrentPackData() {
  if (!isInitSuccess) return;
  if (CurrentPackData_ && CurrentPackData_->HasShow()) {
    // The mirror of the expiry test in LoadCurrentPack. A shown pack with a lifetime of zero or
    // less has no window and is cleared on the first refresh.
    bool stays = CurrentPackData_->lifeTime > 0 && CurrentPackData_->ShowEndDate > TimerSystem::ServerUtcNow();
    if (!stays) ClearCurrentPack();
  }
  if (!CurrentPackData_ && PackDataWaitList_) {
    auto& list = *PackDataWaitList_;
    while (!list.empty() && !list.front()) list.erase(list.begin());
    if (!list.empty()) {
      // The pack is held by the current slot before it leaves the list. Both keys are then
      // rewritten, the current pack first, so between the two writes it is stored twice rather
      // than not at all.
      CurrentPackData_ = list.front();
      list.erase(list.begin());
      SaveCurrentPack();
      SaveWaitList();
    }
  }
  // The auto-show flag is not stored, so a pack that was presented but not yet marked as shown is
  // tried again after a restart.
  if (!CurrentPackData_ || CurrentPackData_->HasShow() || CurrentPackData_->_hasAutoShowExecute) return;

  if (CurrentPackData_->packType == Kind::CycleGift) {
    ActivityModuleState s = Activity_CycleGift::Instance()->InitState();
    // None, Closed and Error drop the pack, while any other unfinished state keeps it for the next
    // refresh. After a drop the method still returns, so the next pack is taken by a later call.
    if (s != ActivityModuleState::Success) {
      if (s == ActivityModuleState::None) {
        // No cycle-gift activity answers for this pack: waiting would hold back every pack behind it.
        // The game's own activity list holds no message chain, so this is the ordinary answer.
        engine::Debug::Log("[InAppMessage] cycle-gift pack " + CurrentPackData_->id +
                           " dropped: no cycle-gift activity is registered");
        ClearCurrentPack();
      } else if (s == ActivityModuleState::Closed || s == ActivityModuleState::Error) {
        ClearCurrentPack();
      }
      return;
    }
    // A cycle gift already held rules out this pack, which is dropped rather than kept waiting.
    if (Activity_CycleGift::Instance()->HasCycleGift()) {
      ClearCurrentPack();
      return;
    }
  } else if (CurrentPackData_->packType == Kind::CrossPromotion) {
    auto* promotion = Activity_CrossPromotion::Instance();
    ActivityModuleState s = promotion->InitState();
    // Same rule as for cycle gifts: final states give the slot up, others wait.
    if (s != ActivityModuleState::Success) {
      if (s == ActivityModuleState::None) {
        engine::Debug::LogWarning("[InAppMessage] cross-promotion pack " + CurrentPackData_->id +
                                  " dropped: no cross-promotion activity is registered");
        ClearCurrentPack();
      } else if (s == ActivityModuleState::Closed || s == ActivityModuleState::Error) {
        ClearCurrentPack();
      }
      return;
    }
    bool running = promotion->HasPromotion();
    bool promoted = promotion->IsPromotionAppID(CurrentPackData_->crossPromotion_packageID);
    // The pack needs both an idle activity and a package that IsPromotionAppID accepts; failing
    // either one drops it.
    if (running || !promoted) {
      ClearCurrentPack();
      return;
    }
  }
  // A failed attempt leaves the flag unset and is repeated on the next refresh. The pointer is
  // tested again because code run by the call can reach methods here that clear the pack.
  if (TryShowPackUIAuto() && CurrentPackData_) CurrentPackData_->_hasAutoShowExecute = true;
}

void InAppMessageSystemBase::SetPackShow(const std::string& id) {
  if (!isInitSuccess || !CurrentPackData_ || CurrentPackData_->id != id) return;
  // Reported for each display of the current pack, whereas the window below starts only at the
  // first one. Showing the pack again does not extend its time.
  Torvel::Analytics::AnalyticsUtils::InAppMessage_Displayed(id);
  if (CurrentPackData_->HasShow()) return;
  // This copy keeps the pack alive through the calls below, even if one of them clears the current
  // slot.
  auto pack = CurrentPackData_;
  pack->_hasShow = true;
  // With a lifetime of 3600, a pack first shown at 10:00 ends at 11:00 server time. Without a
  // positive lifetime the end date stays MinValue.
  if (pack->lifeTime > 0) pack->ShowEndDate = TimerSystem::ServerUtcNow().AddSeconds(pack->lifeTime);
  SaveCurrentPack();
  if (pack->packType == Kind::CycleGift)
    Activity_CycleGift::Instance()->SaveNewCycleGiftPack(pack->cycleGift_RemoteConfig, pack->cycleGift_RemoteConfigKey);
  if (pack->packType == Kind::CrossPromotion)
    Activity_CrossPromotion::Instance()->SaveNewPromotion(pack->crossPromotion_packageID);
  // For a pack without a window this clears it right away and may bring in the next one, so
  // callers should not expect the current pack to be the same afterwards.
  TryRefreshCurrentPackData();
}

// Only reports the dismissal and does not compare the id with the current pack, since a pack
// without a lifetime has already left the slot by the time it is hidden.
void InAppMessageSystemBase::SetPackHide(const std::string& id) {
  if (!isInitSuccess || id.empty()) return;
  Torvel::Analytics::AnalyticsUtils::InAppMessage_Dismissed(id);
}

// Reports the click for the current pack; any other id is ignored. With cleanPack false the pack
// stays current and can be collected again until its window ends.
void InAppMessageSystemBase::SetPackCollect(const std::string& id, float payUsdCost, bool cleanPack) {
  if (!isInitSuccess || !CurrentPackData_ || CurrentPackData_->id != id) return;
  if (CurrentPackData_->packType == Kind::Pay)
    Torvel::Analytics::AnalyticsUtils::InAppMessage_Clicked(
        id, CurrentPackData_->payID + "|" + core::NumberText::FormatFloat(payUsdCost));
  else
    Torvel::Analytics::AnalyticsUtils::InAppMessage_Clicked(id);
  if (cleanPack) CleanCurrentPack();
}

// Refreshes straight after clearing, so the next waiting pack does not have to wait for the timer.
void InAppMessageSystemBase::CleanCurrentPack() {
  if (!isInitSuccess) return;
  ClearCurrentPack();
  TryRefreshCurrentPackData();
}

// Works before and after the start step. Earlier, the id is written down for StartStep to apply;
// later, the pack is removed at once. PackBought is raised in both cases.
void InAppMessageSystemBase::SetPackBought(const std::string& id, float payUsdCost) {
  if (id.empty()) return;
  if (!isInitSuccess) {
    // The saved packs are read only at the start step: the mark waits for it, saved with the grant.
    auto marks = nlohmann::json::parse(SaveUtils::GetString(SaveKey_BoughtPacks(), ""), nullptr, false);
    // A missing or unreadable value starts a new array, and the search below keeps an id from
    // being marked twice.
    if (!marks.is_array()) marks = nlohmann::json::array();
    if (std::find(marks.begin(), marks.end(), nlohmann::json(id)) == marks.end()) marks.push_back(id);
    SaveUtils::SetString(SaveKey_BoughtPacks(), marks.dump());
  } else {
    // As the panel's own collect does, so the one that comes later from its callback finds nothing.
    SetPackCollect(id, payUsdCost, true);
    // SetPackCollect acts on the current pack alone, so this removes a bought pack that is still
    // in the wait list.
    DropBoughtPacks({id});
  }
  PackBought.Invoke(id);
}

// Saves what it changes but does not refresh, which lets StartStep call it before the system is
// ready. A freed slot is filled by a later refresh.
void InAppMessageSystemBase::DropBoughtPacks(const std::vector<std::string>& ids) {
  auto bought = [&ids](const InAppMessagePackPtr& p) {
    return p && std::find(ids.begin(), ids.end(), p->id) != ids.end();
  };
  if (bought(CurrentPackData_)) ClearCurrentPack();
  if (!PackDataWaitList_) return;
  auto& list = *PackDataWaitList_;
  // std::remove_if keeps the order of the remaining packs, so the queue order survives. When
  // nothing matched, the method returns without writing to storage.
  auto kept = std::remove_if(list.begin(), list.end(), bought);
  if (kept == list.end()) return;
  list.erase(kept, list.end());
  SaveWaitList();
}
