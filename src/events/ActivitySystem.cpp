/*
 * Brings the activities up from registered configuration and moves their saved progress to and
 * from cloud documents. InitSystemAsync registers the keys, applies waiting documents to the local
 * store and initialises the activities once server time is known. A download stores its documents
 * and sets NeedRefresh, leaving them for the next InitSystemAsync to apply. An upload requires
 * Success and builds one document per collection from the local store. InitState is the gate
 * between these paths, and the tables filled by RegisterConfigs decide which collections and types
 * take part.
 */
#include "events/ActivitySystem.h"

#include <algorithm>

#include "core/SystemMonoEvent.h"
#include "core/TimerSystem.h"
#include "engine/Debug.h"
#include "events/ActivityBase.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SaveData/SaveUtils.h"

namespace Torvel::Activity {

namespace {
using nlohmann::ordered_json;
using Torvel::Firebase::FirebaseSystem;
using Torvel::SaveData::SaveUtils;
using Torvel::Timer::TimerSystem;

// The refresh and export order; import walks the types by number.
constexpr ActivityType kRefreshOrder[] = {ActivityType::SignIn, ActivityType::CrossPromotion, ActivityType::TaskPass,
                                          ActivityType::Jigsaw, ActivityType::CycleGift,      ActivityType::CycleGift2};

// Calling an empty std::function throws, so callers may leave a callback out.
void Call(const ActivitySystem::Callback& cb) {
  if (cb) cb();
}

void Host(engine::Routine r) {
  if (auto* host = Torvel::Common::SystemMonoEvent::Instance()) host->StartCoroutine(std::move(r));
}
}  // namespace

// Each download and upload waits on its own counters: a second one started meanwhile never reports
// on the first one's answers.
struct ActivitySystem::DownloadJob {
  // Keyed by collection, so its size is the number of collections answered; an empty answer is
  // entered as null to be counted too.
  ordered_json docs = ordered_json::object();
  size_t count = 0;
  bool hasError = false;
};
struct ActivitySystem::UploadJob {
  // Names of the confirmed collections without repeats, so a confirmation heard twice can't stand
  // in for one still missing.
  std::vector<std::string> done;
  size_t count = 0;
  bool hasError = false;
};

ActivityBase* ActivitySystem::ActivityOf(ActivityType type) {
  const ActivityDispatch* d = DispatchOf(type);
  return d && d->instance ? d->instance() : nullptr;
}

void ActivitySystem::InitSystemAsync(const ActivitySystemConfig* configKey, Callback successCallBack,
                                     Callback failCallBack) {
  // The tables come first because the cloud check matches documents against them. A null
  // configuration leaves them empty and ends here without calling either callback.
  RegisterConfigs(configKey);
  if (!configKey) return;
  // Must precede the refresh: InitActivity loads the saved data, so documents applied later would
  // be missed by the activities.
  CheckDataFromCloud();
  InitSystemAsync_Timer(std::move(successCallBack), std::move(failCallBack));
}

void ActivitySystem::RegisterConfigs(const ActivitySystemConfig* configKey) {
  ConfigKey_ByFirestore.clear();
  ConfigKey_ByType.clear();
  if (!configKey) return;
  for (const ActivityConfigKey& e : configKey->Configs()) {
    // Several activities may share a collection. Listing it once keeps it to one read and one
    // write, and the job counts rely on that.
    if (!e.cloudDataCollection.empty() && std::find(ConfigKey_ByFirestore.begin(), ConfigKey_ByFirestore.end(),
                                                    e.cloudDataCollection) == ConfigKey_ByFirestore.end())
      ConfigKey_ByFirestore.push_back(e.cloudDataCollection);
    // A later entry for the same type replaces the earlier one.
    ConfigKey_ByType[e.activityType] = e;
  }
}

void ActivitySystem::InitSystemAsync_Timer(Callback successCallBack, Callback failCallBack) {
  TimerSystem::Instance()->InitSystem();
  TimerSystem::TryExcuteWithServerUtc([this, successCallBack] { OnServerTime(successCallBack); },
                                      [this, successCallBack, failCallBack] {
                                        // A first failure is not reported: it waits 30 seconds and
                                        // asks once more, and the failure callback runs after the
                                        // second failure.
                                        TimerSystem::AddTimer(30.0f, [this, successCallBack, failCallBack] {
                                          TimerSystem::TryExcuteWithServerUtc(
                                              [this, successCallBack] { OnServerTime(successCallBack); },
                                              [failCallBack] { Call(failCallBack); });
                                        });
                                      });
}

void ActivitySystem::OnServerTime(const Callback& successCallBack) {
  // Passing true skips the NeedRefresh test, which is needed here because activities report the
  // framework's state until it becomes Success on the next line.
  RefreshActivity(true);
  InitState = ActivityModuleState::Success;
  Call(successCallBack);
}

void ActivitySystem::RefreshActivity(bool isInit) {
  for (ActivityType type : kRefreshOrder) {
    auto it = ConfigKey_ByType.find(type);
    if (it == ConfigKey_ByType.end()) continue;
    ActivityBase* activity = ActivityOf(type);
    if (!activity) continue;
    // Outside initialisation, activities that are still running keep their state; the end timer
    // marks those that are due.
    if (!isInit && activity->InitState() != ActivityModuleState::NeedRefresh) continue;
    std::string text;
    // CycleGift is initialised with empty text even when a remote key is configured for it.
    if (type != ActivityType::CycleGift && !it->second.remoteConfigKey.empty())
      text = Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_String(it->second.remoteConfigKey);
    activity->InitActivity(text);
  }
}

void ActivitySystem::CheckDataFromCloud() {
  // Documents still in memory from a download in this session are used directly; otherwise they
  // are rebuilt from the cached texts. A missing collection list means nothing is waiting.
  if (!(InitState == ActivityModuleState::NeedRefresh && DownloadFirestoreJson && !DownloadFirestoreJson->empty())) {
    if (!SaveUtils::HasKey(kCollectionsKey)) return;
    try {
      ordered_json list = ordered_json::parse(SaveUtils::GetString(kCollectionsKey));
      ordered_json docs = ordered_json::object();
      for (const auto& e : list) {
        std::string name = e.get<std::string>();
        if (name.empty()) continue;
        std::string text = SaveUtils::GetString(kDownloadKeyPrefix + name);
        // StoreDownload saves an empty text for a collection without data, and such a collection
        // is left out here.
        if (!text.empty()) docs[name] = ordered_json::parse(text);
      }
      // Assigned after the whole list has parsed, so a broken text never leaves a partial set to
      // apply.
      DownloadFirestoreJson = std::move(docs);
    } catch (const std::exception& e) {
      // Left in place: the next initialisation tries again.
      engine::Debug::LogWarning(std::string("[ActivitySystem] the cached cloud documents can't be read: ") + e.what());
      return;
    }
  }
  try {
    for (auto& [collection, doc] : DownloadFirestoreJson->items()) {
      if (!doc.is_object() || doc.empty()) continue;
      // Several types can share one document, so the types are matched against each collection and
      // pick out their own member.
      for (int32_t t = 1; t <= 6; ++t) {
        auto it = ConfigKey_ByType.find(static_cast<ActivityType>(t));
        if (it == ConfigKey_ByType.end() || it->second.cloudDataCollection != collection) continue;
        auto member = doc.find(it->second.cloudDataKey);
        if (member == doc.end()) continue;
        const ActivityDispatch* d = DispatchOf(it->first);
        if (d && d->setCloudDataToLocalData && member->is_object()) d->setCloudDataToLocalData(*member);
      }
    }
    // Removing the list marks the documents as applied; without it the next start would import
    // them again over newer progress. The separate texts stay stored but are not read without the
    // list.
    DownloadFirestoreJson.reset();
    SaveUtils::DeleteKey(kCollectionsKey);
    InitState = ActivityModuleState::None;
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[ActivitySystem] applying the cloud documents failed: ") + e.what());
    InitState = ActivityModuleState::Error;
    // Unlike an unreadable cache, documents that fail while being applied are dropped, so the next
    // start does not repeat the failure. Records imported before it stay in the local store.
    DownloadFirestoreJson.reset();
    SaveUtils::DeleteKey(kCollectionsKey);
  }
}

void ActivitySystem::DownloadCloudDataToLocalAsync(Callback successCallBack, Callback failCallBack) {
  auto& fb = FirebaseSystem::Instance();
  // A pending or broken download refuses; a framework not yet initialised takes the documents for its
  // first initialisation.
  const bool ready = InitState == ActivityModuleState::Success ||
                     (InitState == ActivityModuleState::None && !SaveUtils::HasKey(kCollectionsKey));
  if (!ready || !fb.IsFirebaseLinked()) return Call(failCallBack);
  // With no collections there is nothing to wait for, which counts as success.
  if (ConfigKey_ByFirestore.empty()) return Call(successCallBack);
  auto job = std::make_shared<DownloadJob>();
  job->count = ConfigKey_ByFirestore.size();
  for (const std::string& collection : ConfigKey_ByFirestore) {
    // The waiting routine keeps the job alive, so an answer arriving after it has ended finds no
    // job and is ignored.
    std::weak_ptr<DownloadJob> weak = job;
    fb.ReadFirestoreAsync(
        collection,
        [weak, collection](const std::string& text) {
          auto j = weak.lock();
          if (!j) return;
          if (text.empty() || text == "{}" || text == "[]") {
            j->docs[collection] = nullptr;
            return;
          }
          // Parsing with exceptions off turns bad text into a discarded value, which is recorded
          // as an error instead of throwing inside the callback.
          ordered_json doc = ordered_json::parse(text, nullptr, false);
          if (doc.is_discarded() || !doc.is_object())
            j->hasError = true;
          else
            j->docs[collection] = std::move(doc);
        },
        [weak](const std::string&) {
          if (auto j = weak.lock()) j->hasError = true;
        });
  }
  Host(DownloadData(job, std::move(successCallBack), std::move(failCallBack)));
}

engine::Routine ActivitySystem::DownloadData(std::shared_ptr<DownloadJob> job, Callback successCallBack,
                                             Callback failCallBack) {
  // With two collections, the first answer gives size 1 and the wait goes on; the second gives 2
  // and ends it. One error ends it at once.
  co_await engine::WaitUntil{[job] { return job->hasError || job->docs.size() >= job->count; }};
  if (job->hasError) {
    Call(failCallBack);
    co_return;
  }
  try {
    StoreDownload(job->docs);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[ActivitySystem] storing the cloud documents failed: ") + e.what());
    InitState = ActivityModuleState::Error;
    Call(failCallBack);
    co_return;
  }
  Call(successCallBack);
}

void ActivitySystem::StoreDownload(const ordered_json& docs) {
  ordered_json names = ordered_json::array();
  for (auto& [name, doc] : docs.items()) {
    if (name.empty()) continue;
    names.push_back(name);
    // A null or empty document is saved as empty text, which also overwrites a text left from an
    // earlier download.
    SaveUtils::SetString(kDownloadKeyPrefix + name, doc.is_object() && !doc.empty() ? doc.dump() : "");
  }
  // Written last: a download is applied (also after a kill) only once every collection is stored.
  SaveUtils::SetString(kCollectionsKey, names.dump());
  DownloadFirestoreJson = docs;
  // Besides leading the next CheckDataFromCloud to the copy in memory, this state blocks uploads,
  // so old local progress can't overwrite the cloud before the documents are applied.
  InitState = ActivityModuleState::NeedRefresh;
}

void ActivitySystem::UploadLocalDataToCloudAsync(Callback successCallBack, Callback failCallBack) {
  auto& fb = FirebaseSystem::Instance();
  if (InitState != ActivityModuleState::Success || !fb.CanUploadCloudData()) return Call(failCallBack);
  try {
    auto job = std::make_shared<UploadJob>();
    job->count = ConfigKey_ByFirestore.size();
    std::map<std::string, ordered_json> docs;
    // Starting from empty objects means a collection is written even when none of its activities
    // supplies a record.
    for (const std::string& c : ConfigKey_ByFirestore) docs[c] = ordered_json::object();
    for (ActivityType type : kRefreshOrder) {
      if (type == ActivityType::CycleGift2) continue;
      auto it = ConfigKey_ByType.find(type);
      if (it == ConfigKey_ByType.end() || it->second.cloudDataCollection.empty()) continue;
      const ActivityDispatch* d = DispatchOf(type);
      if (!d || !d->getLocalDataForCloudData) continue;
      ordered_json record = d->getLocalDataForCloudData();
      // A null record leaves the member out, while an empty object is still written under its key.
      if (!record.is_null()) docs[it->second.cloudDataCollection][it->second.cloudDataKey] = std::move(record);
    }
    for (const std::string& c : ConfigKey_ByFirestore) {
      // As with downloads, confirmations must not prolong the job's life beyond the routine that
      // waits on it.
      std::weak_ptr<UploadJob> weak = job;
      // A write id of its own, so each upload hears only its own confirmation.
      std::string writeId = "ActivityUpload" + std::to_string(++uploadSerial_);
      fb.UpdateFirestoreAsync(
          c, writeId, docs[c].dump(),
          [weak, c](const std::string&) {
            if (auto j = weak.lock())
              if (std::find(j->done.begin(), j->done.end(), c) == j->done.end()) j->done.push_back(c);
          },
          [weak](const std::string&) {
            if (auto j = weak.lock()) j->hasError = true;
          });
    }
    Host(UploadData(job, std::move(successCallBack), std::move(failCallBack)));
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[ActivitySystem] building the upload failed: ") + e.what());
    Call(failCallBack);
  }
}

engine::Routine ActivitySystem::UploadData(std::shared_ptr<UploadJob> job, Callback successCallBack,
                                           Callback failCallBack) {
  // With no collections both numbers are 0, so the wait ends at once and success is reported.
  co_await engine::WaitUntil{[job] { return job->hasError || job->done.size() >= job->count; }};
  // An error takes precedence even if the other collections were confirmed; those writes are not
  // undone.
  Call(job->hasError ? failCallBack : successCallBack);
}

}  // namespace Torvel::Activity
