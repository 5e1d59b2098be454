#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/SingletonMono.h"
#include "engine/Routine.h"
#include "shell/cloud/PlayerFirestoreData.h"

// Decides when the player document may be uploaded, judges the cloud copy against local progress
// after a sign-in, and replaces local data by the cloud copy when the player accepts it (or a first
// start takes it over). It never merges: either the local state goes up whole, or the cloud copy is
// applied whole. A cloud copy with more progress is never overwritten by an upload.
class CloudSystem : public SingletonMono<CloudSystem> {
 public:
  static CloudSystem* Instance() { return SingletonMono<CloudSystem>::Instance(); }
  static inline bool isStartResetData = false;
  static inline bool isTryGetPlayerBaseData = false;
  // Where the local state a replace overwrote is kept, so it can be brought back.
  static constexpr const char* kBackupKey = "CloudSave_ReplacedLocalData";

  // Downloads the activities' cloud data before a replace and answers true on success; unset:
  // nothing to download.
  static std::function<void(std::function<void(bool)>)>& downloadActivityData();
  // Starts the activity system again with a new default opening configuration after a replace;
  // unset: there is no activity system.
  static std::function<void()>& reinitActivities();

  void TryUploadToFirestoreData();
  void JustifyFirestorePlayerData(bool autoSignInCheck);
  void ForceDownloadCloudData();
  void RecoveryFirestorePlayerData();
  void TryChangeLocalDataFromFirestore(std::shared_ptr<PlayerFirestoreData> data);
  // Brings back the local state the last replace overwrote; false when none is kept.
  bool RestoreReplacedLocalData();
  static bool HasReplacedLocalData();

  static std::optional<std::vector<int32_t>> GetAppVersion(const std::string& version);
  static bool CloudIsLargerThanLocalVersion(const std::string& cloudVersion);
  // Local progress as the check compares it.
  struct Progress {
    int32_t experience = 0, level = 0;
  };
  static Progress LocalProgress();
  static bool CloudIsAhead(const PlayerFirestoreData& cloud, const Progress& local);

  // What the check does with a cloud copy.
  enum class Decision : int32_t { UploadLocal, ReplaceAtOnce, Prompt, ForbidUpload, AllowUpload };
  // `unseenChange`: the copy is not the one this device last read or wrote (another device of the
  // account saved since); it is not written over without the player's say.
  static Decision Decide(const PlayerFirestoreData* cloud, const Progress& local, bool autoSignInCheck,
                         bool cloudVersionNewer, bool unseenChange = false);

  // The cloud copy this device last read or wrote; an upload writes only over that copy. Kept in
  // the store, so a copy another device saved between two runs is still told apart.
  struct SeenCopy {
    bool known = false;
    std::string dataDate;
  };
  static constexpr const char* kSeenCopyKey = "CloudSave_LastSeenDataDate";
  SeenCopy lastSeen;
  void SetSeen(const std::string& dataDate);
  // Whether a cloud copy differs from the one this device last read or wrote.
  bool IsUnseenChange(const PlayerFirestoreData& cloud) const;
  bool uploadInFlight = false;
  // The last failure reported to the player (log and message box), for diagnostics.
  std::string lastFailure;

  void Awake() override;
  static void ResetStatics();

 private:
  void OnCheckAnswer(const std::string& text, bool autoSignInCheck);
  Decision Judge(std::shared_ptr<PlayerFirestoreData> cloud, bool autoSignInCheck);
  // `date`: the dataDate of the document `text` holds, kept from when it was built.
  void OnUploadGuard(const std::string& answer, const std::string& text, const std::string& date);
  void WriteDocument(const std::string& text, std::string date);
  void UploadLocalWithoutGate();
  bool JustifyCanUploadNow();
  void ReportFailure(const std::string& logText, const std::string& bodyTerm);
  void TryChangeLocalDataFromFirestore_WithoutLoading(std::shared_ptr<PlayerFirestoreData> data);
  engine::Routine ReplaceWithLoading(std::shared_ptr<PlayerFirestoreData> data, bool offerRestore);
  engine::Routine ReplaceWithoutLoading(std::shared_ptr<PlayerFirestoreData> data);
  // Applies the record, keeping the local state it replaces; on failure the local state is put
  // back and false returned.
  bool ApplyKeepingBackup(const PlayerFirestoreData& data);
  // Reloads the game on the applied data and tells the systems that show it.
  engine::Routine AfterApply(bool withLoading);
  void EndReplaceFailed(const std::string& logText, bool hidePanels);
  bool offerRestoreAfterForced_ = false;
};
