#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/SingletonMono.h"
#include "engine/Routine.h"
#include "events/ActivityTypes.h"

namespace Torvel::Activity {

class ActivityBase;

// The registry of remotely configured, dated activities: initialises them once server time is known,
// refreshes them at their window ends and carries their records to and from one cloud document per
// collection.
class ActivitySystem : public Singleton<ActivitySystem> {
 public:
  using Callback = std::function<void()>;

  static constexpr const char* kCollectionsKey = "ACTIVITY_FIRESTORE_COLLECTIONS";
  static constexpr const char* kDownloadKeyPrefix = "ACTIVITY_FIRESTORE_DOWNLOAD_";

  ActivityModuleState InitState = ActivityModuleState::None;
  std::map<ActivityType, ActivityConfigKey> ConfigKey_ByType;
  std::vector<std::string> ConfigKey_ByFirestore;  // distinct, in list order
  std::optional<nlohmann::ordered_json> DownloadFirestoreJson;

  // Rebuilds the registry from the list and initialises every registered activity once server time
  // is known (one retry after 30 seconds). A null list only empties the registry.
  void InitSystemAsync(const ActivitySystemConfig* configKey, Callback successCallBack, Callback failCallBack);
  // Steps 1 and 2 of the initialisation: the registry alone.
  void RegisterConfigs(const ActivitySystemConfig* configKey);
  void RefreshActivity(bool isInit);
  // Reads every registered collection and keeps the documents for the next initialisation. Also
  // before the first initialisation (a cloud restore at start-up), so that it has the documents to apply.
  void DownloadCloudDataToLocalAsync(Callback successCallBack, Callback failCallBack);
  // Writes the exporting activities' records into their collections' documents, merged at the top
  // level so members this game does not write stay.
  void UploadLocalDataToCloudAsync(Callback successCallBack, Callback failCallBack);

  // The registered activity of a type; null when the framework does not handle it.
  static ActivityBase* ActivityOf(ActivityType type);

 private:
  friend class ActivitySystemTestAccess;
  struct DownloadJob;
  struct UploadJob;

  void CheckDataFromCloud();
  void InitSystemAsync_Timer(Callback successCallBack, Callback failCallBack);
  void OnServerTime(const Callback& successCallBack);
  engine::Routine DownloadData(std::shared_ptr<DownloadJob> job, Callback successCallBack, Callback failCallBack);
  engine::Routine UploadData(std::shared_ptr<UploadJob> job, Callback successCallBack, Callback failCallBack);
  void StoreDownload(const nlohmann::ordered_json& docs);
  int32_t uploadSerial_ = 0;
};

// How the framework reaches each kind: its activity, the import and (except for CycleGift2) export of
// its cloud record.
struct ActivityDispatch {
  ActivityBase* (*instance)() = nullptr;
  void (*setCloudDataToLocalData)(const nlohmann::ordered_json& cloudJObject) = nullptr;
  nlohmann::ordered_json (*getLocalDataForCloudData)() = nullptr;
};
const ActivityDispatch* DispatchOf(ActivityType type);

}  // namespace Torvel::Activity
