// Sections:
//   state - seen changes and the cloud system set-up
//   progress and versions - local progress and version comparison
//   upload - writing the local progress to the cloud
//   check - reading the cloud document and judging it
//   replace - taking the cloud progress in place of the local one

#include "shell/cloud/CloudSystem.h"

#include <set>

#include "core/GameTerms.h"
#include "core/LogUtils.h"
#include "core/Resettable.h"
#include "core/StartupSteps.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "game/GameLoader.h"
#include "game/GameManager.h"
#include "game/ShopHooks.h"
#include "game/UIPanel_Loading.h"
#include "progress/TaskGoalsManager.h"
#include "progress/branch/FestivalLinks.h"
#include "progress/dungeon/DungeonSystem.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SaveUtils.h"
#include "sdk/StoreJournal.h"
#include "shell/UI_MainMenu.h"
#include "shell/cloud/AccountPanels.h"
#include "shell/cloud/Black_Board.h"
#include "shell/cloud/CloudPrompts.h"
#include "shop/Billing.h"
#include "ui/HVPageView.h"
#include "ui/UISystem.h"
#include "ui/UI_Manager.h"

namespace {
Torvel::Firebase::FirebaseSystem& FB() {
  return Torvel::Firebase::FirebaseSystem::Instance();
}
// An empty answer and an empty JSON object both mean that nothing is stored. Callers keep this
// apart from text that does not parse, because a missing copy may be written and an unreadable one
// is left alone.
bool NoDocument(const std::string& t) {
  return t.empty() || t == "{}";
}
constexpr const char* kLoading = "UIPanel_Loading";

UIPanel_Loading* LoadingPanel() {
  UIPanelBase* p = nullptr;
  if (!UISystem::Instance()->TryGetUIOnlyOpen(kLoading, p)) return nullptr;
  return dynamic_cast<UIPanel_Loading*>(p);
}
void Bar(float value, float seconds) {
  if (UIPanel_Loading* p = LoadingPanel()) p->SetLoadingProcess(value, seconds);
}
void CloseTutor() {
  core::StartupSteps::Step("UI_TutorManager.CloseTutor");
}

// The account's purchase records, by token: which of this device's purchases a cloud copy holds.
struct HeldPurchases {
  // The field done says that an answer came, read that it was usable. Done without read is a
  // failure, while read with no tokens means the account has no recorded purchases.
  bool done = false, read = false;
  std::set<std::string> tokens;
};
// Counted in real time. When it runs out, read is still false and the replace ends before anything
// is applied.
constexpr float kPurchaseRecordsWaitSeconds = 30;

std::shared_ptr<HeldPurchases> ReadHeldPurchases() {
  // Shared with both callbacks, so an answer that comes after the wait was given up still has a
  // place to write to.
  auto held = std::make_shared<HeldPurchases>();
  FB().ReadFirestoreAsync(
      Torvel::Purchase::BillingSystemBase::kCloudCollection,
      [held](const std::string& text) {
        held->done = true;
        if (NoDocument(text)) {
          // No document is a valid answer here: the set stays empty and counts as read.
          held->read = true;
          return;
        }
        // With exceptions turned off, bad text gives a discarded value, which fails the object
        // test below and leaves read false.
        auto records = nlohmann::json::parse(text, nullptr, false);
        if (!records.is_object()) return;
        for (const auto& [token, record] : records.items()) held->tokens.insert(token);
        held->read = true;
      },
      [held](const std::string&) { held->done = true; });
  return held;
}

// What tells the player that this device's purchases stay with the loaded progress; empty for none.
std::string PurchasesKeptText(size_t count) {
  if (count == 0) return "";
  std::string body = GameTerms::Get("Obj/Cloud/PurchasesKeptBody");
  // Puts the count in place of the first three-character mark, so a count of 2 puts "2" there. A
  // translation without the mark is shown unchanged.
  if (size_t at = body.find("{0}"); at != std::string::npos) body.replace(at, 3, std::to_string(count));
  return body;
}

void ShowMessage(const std::string& titleTerm, const std::string& body, std::function<void()> ok = nullptr,
                 const std::string& buttonTerm = "Obj/Chain/CunDangButton") {
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_LoginTip>(GameTerms::Get(titleTerm), body,
                                                                      GameTerms::Get(buttonTerm), std::move(ok)),
                               true);
}
}  // namespace

// --- state ---------------------------------------------------------------------------------------

void CloudSystem::ResetStatics() {
  isStartResetData = false;
  isTryGetPlayerBaseData = false;
  downloadActivityData() = nullptr;
  reinitActivities() = nullptr;
}

void CloudSystem::Awake() {
  static bool registered = false;
  core::EnsureReset(&isStartResetData, registered, [] { ResetStatics(); });
  // The object outlives scene changes, and with it the coroutines and the pending cloud answers
  // that refer to it.
  engine::SceneManager::DontDestroyOnLoad(gameObject());
  // The key's presence is tested apart from its value, because an empty date is a real state: the
  // cloud was seen without a document, or with one that carries no date. Without the key, known
  // stays false.
  if (SaveUtils::HasKey(kSeenCopyKey)) lastSeen = {true, SaveUtils::GetString(kSeenCopyKey, "")};
}

void CloudSystem::SetSeen(const std::string& dataDate) {
  lastSeen = {true, dataDate};
  SaveUtils::SetString(kSeenCopyKey, dataDate);
}

// Dates are compared for difference, not for order. When nothing was seen before, this answers no,
// whereas the upload guard takes that same state as a reason to check again.
bool CloudSystem::IsUnseenChange(const PlayerFirestoreData& cloud) const {
  return lastSeen.known && cloud.dataDate() != lastSeen.dataDate;
}

std::function<void(std::function<void(bool)>)>& CloudSystem::downloadActivityData() {
  static std::function<void(std::function<void(bool)>)> f;
  return f;
}

std::function<void()>& CloudSystem::reinitActivities() {
  static std::function<void()> f;
  return f;
}

// --- progress and versions -----------------------------------------------------------------------

CloudSystem::Progress CloudSystem::LocalProgress() {
  // Before the player data is loaded, the experience keeps the default of Progress; the level
  // comes from the task goals in either case.
  Progress p;
  if (GameManager::Exists() && GameManager::Instance()->playerData)
    p.experience = GameManager::Instance()->playerData->Experience;
  p.level = TaskGoalsManager::Instance()->curLevelIndex;
  return p;
}

// One of the three signs is enough. A cloud copy with experience 100 and level 5 is ahead of a
// local 120 and level 4, because of its level. Equal values are not ahead.
bool CloudSystem::CloudIsAhead(const PlayerFirestoreData& cloud, const Progress& local) {
  return cloud.needDownload() || cloud.Experience() > local.experience || cloud.user_level() > local.level;
}

// Works from its arguments alone, and the order of the tests matters: a newer app version outranks
// progress, and progress outranks an unseen change.
CloudSystem::Decision CloudSystem::Decide(const PlayerFirestoreData* cloud, const Progress& local, bool autoSignInCheck,
                                          bool cloudVersionNewer, bool unseenChange) {
  if (!cloud) return Decision::UploadLocal;
  // A copy written by a newer app version may hold what this one can't read back: it is neither
  // applied nor written over, whatever its progress.
  if (cloudVersionNewer) return Decision::ForbidUpload;
  if (CloudIsAhead(*cloud, local)) {
    // Replacing without a question needs the automatic check, no local experience and some in the
    // cloud. With local 0 and cloud 50 the copy is taken at once. With 0 on both sides and
    // needDownload set, the player is asked.
    if (autoSignInCheck && local.experience <= 0 && local.experience < cloud->Experience())
      return Decision::ReplaceAtOnce;
    return Decision::Prompt;
  }
  // Equal progress says nothing of purchases: a copy another device saved since is asked about,
  // never silently written over.
  if (unseenChange) return Decision::Prompt;
  return Decision::AllowUpload;
}

// Splits at the dots and keeps a place for each part: "1.12.3" gives 1, 12, 3, and "1.x.3" gives
// 1, 0, 3. An empty string gives no version at all, which the comparison treats as not newer.
std::optional<std::vector<int32_t>> CloudSystem::GetAppVersion(const std::string& version) {
  if (version.empty()) return std::nullopt;
  std::vector<int32_t> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = version.find('.', start);
    std::string part = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    int32_t v = 0;
    try {
      size_t used = 0;
      long long n = std::stoll(part, &used);
      // stoll stops at the first character it can't use, so the used length must cover the whole
      // part: "3b" uses one of two characters and becomes 0. A number outside the 32-bit range
      // becomes 0 as well.
      v = used == part.size() && n >= INT32_MIN && n <= INT32_MAX ? static_cast<int32_t>(n) : 0;
    } catch (...) {
      v = 0;
    }
    parts.push_back(v);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

bool CloudSystem::CloudIsLargerThanLocalVersion(const std::string& cloudVersion) {
  try {
    auto* sdk = Torvel::NuvaSdk::Instance();
    auto local = GetAppVersion(sdk ? sdk->GetConfig(9) : "");
    auto cloud = GetAppVersion(cloudVersion);
    // An unknown version on either side, such as when there is no SDK instance to ask, does not
    // block the cloud copy.
    if (!local || !cloud) return false;
    for (size_t i = 0;; ++i) {
      // Parts are compared as numbers, so cloud 1.10 is newer than local 1.9. When all shared
      // parts are equal the longer version is the newer one: cloud 1.2.1 against local 1.2 gives
      // true.
      if (i >= local->size() || i >= cloud->size()) return local->size() < cloud->size();
      if ((*local)[i] < (*cloud)[i]) return true;
      if ((*local)[i] > (*cloud)[i]) return false;
    }
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK("CompareLargeLocalVersion error!", e);
    return false;
  }
}

// --- upload --------------------------------------------------------------------------------------

bool CloudSystem::JustifyCanUploadNow() {
  // More than a question: if no check was started yet, this starts one and answers no, so the save
  // that called it is not uploaded by the caller. A missing account ID or either kind of block
  // stops it before that.
  if (FB().FirebaseID().empty() || Black_Board::IsBlockAccount_All || Black_Board::IsBlockAccount_CanPlayLocal)
    return false;
  if (isTryGetPlayerBaseData) return FB().CanUploadCloudData();
  if (GameManager::Exists() && GameManager::Instance()->playerData) JustifyFirestorePlayerData(false);
  return false;
}

void CloudSystem::TryUploadToFirestoreData() {
  // The gate is asked first, since it may have to start the check. The flag then covers both the
  // read and the write that follows, so saves made meanwhile do not start a second upload.
  if (!JustifyCanUploadNow() || uploadInFlight) return;
  // Text and date are taken now and carried through the read, so what is written is the state at
  // this call, even if the player has progressed by the time the answer comes.
  std::string text = PlayerFirestoreData::Instance().LocalToFirestoreJson();
  if (text.empty()) return;
  std::string date = PlayerFirestoreData::Instance().dataDate();
  // The cloud copy is looked at first: one that moved on since this device saw it, or that holds
  // more progress, is judged again rather than overwritten.
  uploadInFlight = true;
  engine::Ref<CloudSystem> self(this);
  FB().ReadFirestoreAsync(
      PlayerFirestoreData::CollectionName,
      [self, text, date](const std::string& answer) {
        if (self) self->OnUploadGuard(answer, text, date);
      },
      [self](const std::string& error) {
        if (!self) return;
        self->uploadInFlight = false;
        self->ReportFailure("[CloudSystem] upload skipped: the cloud copy could not be read (" + error + ")", "");
      });
}

void CloudSystem::OnUploadGuard(const std::string& answer, const std::string& text, const std::string& date) {
  if (NoDocument(answer)) return WriteDocument(text, date);
  std::string error;
  auto cloud = PlayerFirestoreData::Parse(answer, error);
  if (!cloud) {
    // The flag is released on each path that does not write; left set, it would stop later
    // uploads.
    uploadInFlight = false;
    ReportFailure("[CloudSystem] upload skipped: the cloud copy does not read: " + error, "");
    return;
  }
  // An unknown last copy counts as moved. The direct write needs the cloud date to equal the one
  // last seen and the cloud to be no further ahead, for example both at experience 100 and level
  // 5.
  const bool moved = !lastSeen.known || cloud->dataDate() != lastSeen.dataDate;
  if (!moved && !CloudIsAhead(*cloud, LocalProgress())) return WriteDocument(text, date);
  // Released before judging, because judging may open a prompt and end the upload here.
  // WriteDocument sets it again if the copy may be written over after all.
  uploadInFlight = false;
  engine::Debug::Log("[CloudSystem] the cloud copy changed since it was last seen; checking it again");
  PlayerFirestoreData::FirestoreDataDate() = PlayerFirestoreData::ParseDate(cloud->dataDate());
  // Written over only when the check allows it: a copy first seen now, with no more progress.
  if (Judge(cloud, false) == Decision::AllowUpload && FB().CanUploadCloudData()) WriteDocument(text, date);
}

void CloudSystem::WriteDocument(const std::string& text, std::string date) {
  uploadInFlight = true;
  engine::Ref<CloudSystem> self(this);
  // The date comes with the text, which is not read back: a document too large to read carries none.
  if (text.size() > PlayerFirestoreData::kMaxDocumentBytes) date.clear();
  FB().SetFirestoreAsync(
      PlayerFirestoreData::CollectionName, text,
      [self, date] {
        // Static state, so it is updated even when the system object is gone by the time of the
        // answer.
        PlayerFirestoreData::FirestoreDataDate() = PlayerFirestoreData::ParseDate(date);
        if (!self) return;
        self->uploadInFlight = false;
        // This device's own write counts as seen, so the next upload finds the same date in the
        // cloud and does not mistake it for another device's copy.
        self->SetSeen(date);
      },
      [self] {
        // The last seen date is left as it was, so the next attempt compares the cloud copy with
        // the one known before this write.
        if (!self) return;
        self->uploadInFlight = false;
        self->ReportFailure("[CloudSystem] the cloud save failed; it is tried again at the next save", "");
      });
}

// Skips both the gate and the look at the cloud copy. Call it only right after a read showed that
// there is no document, as both callers do; otherwise it would write over a copy nobody judged.
void CloudSystem::UploadLocalWithoutGate() {
  std::string text = PlayerFirestoreData::Instance().LocalToFirestoreJson();
  if (!text.empty()) WriteDocument(text, PlayerFirestoreData::Instance().dataDate());
}

// An empty bodyTerm keeps the failure to the logs, which suits uploads and checks the player did
// not ask for. With a term, a message is shown too.
void CloudSystem::ReportFailure(const std::string& logText, const std::string& bodyTerm) {
  lastFailure = logText;
  engine::Debug::LogWarning(logText);
  Torvel::LogUtils::LogErrorToSDK(logText, std::runtime_error(logText));
  if (!bodyTerm.empty()) ShowMessage("Obj/Cloud/FailTitle", GameTerms::Get(bodyTerm));
}

// --- check ---------------------------------------------------------------------------------------

void CloudSystem::JustifyFirestorePlayerData(bool autoSignInCheck) {
  // Without player data there is nothing to compare. The flag below stays unset, so a later save
  // can start the check.
  if (!GameManager::Exists() || !GameManager::Instance()->playerData) return;
  // Set when the read starts rather than when it answers, so saves made in between do not each
  // start another check.
  isTryGetPlayerBaseData = true;
  engine::Ref<CloudSystem> self(this);
  FB().ReadFirestoreAsync(
      PlayerFirestoreData::CollectionName,
      [self, autoSignInCheck](const std::string& text) {
        if (self) self->OnCheckAnswer(text, autoSignInCheck);
      },
      [self](const std::string& error) {
        // Cleared outside the test of self, since the loader's flag is static and must not stay
        // set because this object is gone.
        GameLoader::IsCheckingAccount = false;
        if (self)
          self->ReportFailure("[CloudSystem] the cloud check could not read the cloud copy (" + error + ")", "");
      });
}

void CloudSystem::OnCheckAnswer(const std::string& text, bool autoSignInCheck) {
  if (NoDocument(text)) {
    FB().SetCheckCloudDataFinish(true);
    FB().SaveFirebaseID(false);
    // Records "no document" as a known state. If the upload below fails and another device then
    // saves a dated copy, that copy differs from the empty date and is noticed as an unseen
    // change.
    SetSeen("");
    UploadLocalWithoutGate();
    GameLoader::IsCheckingAccount = false;
    return;
  }
  std::string error;
  auto cloud = PlayerFirestoreData::Parse(text, error);
  if (!cloud) {
    // The copy is not marked as seen and the check is not marked as finished, since nothing could
    // be judged.
    GameLoader::IsCheckingAccount = false;
    ReportFailure("[CloudSystem] the cloud copy does not read, nothing was changed: " + error, "Obj/Cloud/ReadFail");
    return;
  }
  PlayerFirestoreData::FirestoreDataDate() = PlayerFirestoreData::ParseDate(cloud->dataDate());
  Judge(cloud, autoSignInCheck);
}

CloudSystem::Decision CloudSystem::Judge(std::shared_ptr<PlayerFirestoreData> cloud, bool autoSignInCheck) {
  const Progress local = LocalProgress();
  const bool newer = CloudIsLargerThanLocalVersion(cloud->app_version());
  const bool ahead = CloudIsAhead(*cloud, local);
  // Must be worked out before SetSeen below, which would make this very copy look already seen.
  const bool unseen = IsUnseenChange(*cloud);
  const Decision d = Decide(cloud.get(), local, autoSignInCheck, newer, unseen);
  if (newer)
    engine::Debug::LogWarning("[CloudSystem] the cloud copy was written by a newer app version (" +
                              cloud->app_version() +
                              "); the local state is kept and the cloud copy is not written over");
  // A copy the player is asked about counts as seen once the player answered.
  if (d != Decision::Prompt) SetSeen(cloud->dataDate());
  FB().SetCheckCloudDataFinish(true);
  switch (d) {
    case Decision::ReplaceAtOnce:
      // The download stays marked as unfinished until the replace has applied the copy or has
      // ended in EndReplaceFailed.
      FB().SetDownloadCloudDataFinish(false);
      CloseTutor();
      GameLoader::IsOldPlayerFirstEnter = true;
      TryChangeLocalDataFromFirestore_WithoutLoading(cloud);
      // Returns without clearing IsCheckingAccount: the replace is still running and clears it at
      // its own end.
      return d;
    case Decision::Prompt: {
      FB().SetDownloadCloudDataFinish(false);
      CloseTutor();
      // The answer may take any length of time, so the account check is over for the loader as
      // soon as the question is put.
      GameLoader::IsCheckingAccount = false;
      engine::Ref<CloudSystem> self(this);
      const std::string date = cloud->dataDate();
      // Keeping the local progress over a copy with no more progress is the player's say: that copy
      // may then be written over. A copy with more progress stays pending, as before.
      std::function<void()> declined;
      if (!ahead)
        declined = [self, date] {
          if (!self) return;
          // From here the upload guard finds the cloud date equal to the last seen one, and the
          // next save may write over the copy the player turned down.
          self->SetSeen(date);
          FB().SetDownloadCloudDataFinish(true);
        };
      UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_NewFiling>(
          UIShowLayer::Top,
          [self, cloud] {
            if (!self) return;
            self->SetSeen(cloud->dataDate());
            self->TryChangeLocalDataFromFirestore(cloud);
          },
          std::move(declined)));
      return d;
    }
    case Decision::ForbidUpload:
      FB().SetForbidUploadCloudData(true);
      break;
    // In practice this is AllowUpload. UploadLocal stands for a missing copy, and both callers
    // pass one that parsed.
    default:
      break;
  }
  GameLoader::IsCheckingAccount = false;
  return d;
}

// Takes the cloud copy without Decide: neither progress nor app version is compared, so even a
// local state that is further ahead is replaced. That is why this path asks for the offer to
// restore.
void CloudSystem::ForceDownloadCloudData() {
  engine::Ref<CloudSystem> self(this);
  FB().ReadFirestoreAsync(
      PlayerFirestoreData::CollectionName,
      [self](const std::string& text) {
        if (!self) return;
        if (NoDocument(text)) {
          FB().SetCheckCloudDataFinish(true);
          FB().SetDownloadCloudDataFinish(true);
          FB().SaveFirebaseID(false);
          self->SetSeen("");
          self->UploadLocalWithoutGate();
          GameLoader::IsCheckingAccount = false;
          return;
        }
        std::string error;
        auto cloud = PlayerFirestoreData::Parse(text, error);
        if (!cloud) {
          GameLoader::IsCheckingAccount = false;
          self->ReportFailure("[CloudSystem] the cloud copy does not read, nothing was changed: " + error,
                              "Obj/Cloud/ReadFail");
          return;
        }
        PlayerFirestoreData::FirestoreDataDate() = PlayerFirestoreData::ParseDate(cloud->dataDate());
        self->SetSeen(cloud->dataDate());
        FB().SetCheckCloudDataFinish(true);
        FB().SetDownloadCloudDataFinish(false);
        CloseTutor();
        // Must be set before the call below, which reads the flag and clears it.
        self->offerRestoreAfterForced_ = true;
        self->TryChangeLocalDataFromFirestore(cloud);
      },
      [self](const std::string& error) {
        GameLoader::IsCheckingAccount = false;
        if (self)
          self->ReportFailure("[CloudSystem] the cloud copy could not be downloaded (" + error + ")",
                              "Obj/Cloud/ReadFail");
      });
}

// Offers the cloud copy whatever the progress on either side, and leaves the choice to the player.
// With no document it ends quietly and, unlike the other reads, uploads nothing.
void CloudSystem::RecoveryFirestorePlayerData() {
  if (!GameManager::Exists() || !GameManager::Instance()->playerData) return;
  engine::Ref<CloudSystem> self(this);
  FB().ReadFirestoreAsync(
      PlayerFirestoreData::CollectionName,
      [self](const std::string& text) {
        if (!self || NoDocument(text)) return;
        std::string error;
        auto cloud = PlayerFirestoreData::Parse(text, error);
        if (!cloud) {
          self->ReportFailure("[CloudSystem] the cloud copy does not read, nothing was changed: " + error,
                              "Obj/Cloud/ReadFail");
          return;
        }
        PlayerFirestoreData::FirestoreDataDate() = PlayerFirestoreData::ParseDate(cloud->dataDate());
        self->SetSeen(cloud->dataDate());
        FB().SetDownloadCloudDataFinish(false);
        CloseTutor();
        UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_NewFiling>(UIShowLayer::Top, [self, cloud] {
          if (self) self->TryChangeLocalDataFromFirestore(cloud);
        }));
      },
      [self](const std::string& error) {
        if (self)
          self->ReportFailure("[CloudSystem] the cloud copy could not be downloaded (" + error + ")",
                              "Obj/Cloud/ReadFail");
      });
}

// --- replace -------------------------------------------------------------------------------------

void CloudSystem::TryChangeLocalDataFromFirestore(std::shared_ptr<PlayerFirestoreData> data) {
  // Taken and cleared before the tests below, so a call that is turned away does not leave the
  // offer behind for a later, unrelated replace.
  const bool offer = offerRestoreAfterForced_;
  offerRestoreAfterForced_ = false;
  if (!data || isStartResetData) return;
  // Allows one replace at a time. It is set before the coroutine starts and cleared at its end,
  // through EndReplaceFailed when it fails, so a second request in between is dropped.
  isStartResetData = true;
  StartCoroutine(ReplaceWithLoading(std::move(data), offer));
}

void CloudSystem::TryChangeLocalDataFromFirestore_WithoutLoading(std::shared_ptr<PlayerFirestoreData> data) {
  if (!data || isStartResetData) return;
  isStartResetData = true;
  StartCoroutine(ReplaceWithoutLoading(std::move(data)));
}

bool CloudSystem::HasReplacedLocalData() {
  return !SaveUtils::GetString(kBackupKey, "").empty();
}

// True means that the replace has started, not that it is done. It keeps a backup like any other,
// so after restoring, the state just left becomes the new backup and a second restore goes back to
// it.
bool CloudSystem::RestoreReplacedLocalData() {
  std::string error;
  auto backup = PlayerFirestoreData::Parse(SaveUtils::GetString(kBackupKey, ""), error);
  if (!backup || isStartResetData) return false;
  // Not the account's copy: it must not count as the cloud copy last seen, nor clear "needDownload".
  backup->fields["fromBackup"] = true;
  TryChangeLocalDataFromFirestore(backup);
  return true;
}

// False means that the local state stands, either because it could not be captured or because the
// apply failed and was undone. The callers reload the game in both cases.
bool CloudSystem::ApplyKeepingBackup(const PlayerFirestoreData& data) {
  // The whole apply runs in one frame, so the store commits all of it or, after a kill, none of it.
  nlohmann::ordered_json before;
  try {
    // Captured before the first write and used in one of two ways: on failure to put the systems
    // back, on success as the saved backup.
    before = PlayerFirestoreData::LocalDocument();
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK("[DownloadFirestoreData error] the local state could not be kept", e);
    return false;
  }
  // Every key the apply writes is noted first, so a failure puts the store back exactly.
  Torvel::StoreJournal journal;
  try {
    data.FirestoreDataToLocalData();
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK("[DownloadFirestoreData error]", e);
    engine::Debug::LogWarning(std::string("[DownloadFirestoreData error] ") + e.what() +
                              "; the local state is put back");
    // The systems' own copies in memory come back from the kept document; the store, which the
    // reload that follows reads, gets its own values back from the journal.
    PlayerFirestoreData restore;
    // Moving it out is fine here, because this path returns before the backup is written below.
    restore.fields = std::move(before);
    try {
      restore.FirestoreDataToLocalData();
    } catch (const std::exception& again) {
      Torvel::LogUtils::LogErrorToSDK("[DownloadFirestoreData error] putting the local state back failed", again);
    }
    // Comes after the restore, which writes to the store as well. In this order the journal has
    // the last word, even when the restore itself threw.
    journal.Undo();
    return false;
  }
  // Written after a successful apply, so a failed one leaves the previous backup in place.
  SaveUtils::SetString(kBackupKey, before.dump());
  return true;
}

// Runs after a failed apply too, since memory must then be reloaded from the store that was put
// back. The game data is loaded before the shop, the dungeons, the activities and the festivals
// are refreshed, so that they work from the new state.
engine::Routine CloudSystem::AfterApply(bool withLoading) {
  if (UI_MainMenu* m = UI_MainMenu::Instance()) {
    m->pageToIndex = UI_MainMenu::kPlay;
    HVPageView::SkipToPage(UI_MainMenu::kPlay);
  }
  co_await GameManager::Instance()->LoadGameData();
  CloseTutor();
  ShopHooks::Get().refreshShopAction();
  DungeonSystem* dungeons = DungeonSystem::Instance();
  dungeons->CheckDungeonEventByComplete.Invoke();
  // Under the start-up loading screen the opening check comes last, after the festivals.
  if (withLoading) dungeons->CheckDungeon();
  if (auto& f = reinitActivities()) f();
  UI_Manager::InvokeRefreshEvent("", "RefreshEvent_LanguageChanged");
  if (withLoading) UISystem::Instance()->HideUI(kLoading);
  FestivalLinks::Get().refreshFestival();
  if (!withLoading) dungeons->CheckDungeon();
}

// Releases both flags, so another replace can start. Pass hidePanels while the loading screen is
// still up; after AfterApply it is already hidden.
void CloudSystem::EndReplaceFailed(const std::string& logText, bool hidePanels) {
  if (hidePanels) UISystem::Instance()->HideAllUI();
  isStartResetData = false;
  GameLoader::IsCheckingAccount = false;
  // The local state stays; the next save looks at the cloud copy again instead of overwriting it.
  FB().SetDownloadCloudDataFinish(true);
  ReportFailure(logText, "Obj/Cloud/DownloadFail");
}

engine::Routine CloudSystem::ReplaceWithLoading(std::shared_ptr<PlayerFirestoreData> data, bool offerRestore) {
  // A backup is this device's own state, so it skips the activities' download, the purchase
  // records, the cloud flags and the granting of purchases.
  const bool fromBackup = data->fields.value("fromBackup", false);
  UISystem::Instance()->HideAllUI();
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>(kLoading, UIShowLayer::Loading));
  // Waits until the loading panel is open and has finished appearing, so that the old screen is
  // covered before anything changes.
  co_await engine::WaitUntil{[] {
    UIPanelBase* p = nullptr;
    return UISystem::Instance()->TryGetUIOnlyOpen(kLoading, p) && !p->IsShowing;
  }};
  Bar(0, 0);
  Bar(0.5f, 0.3f);
  co_await engine::NextFrame{};
  // Starts as done and succeeded, so with no activities to download both tests below pass at once.
  auto download = std::make_shared<std::pair<bool, bool>>(true, true);  // done, succeeded
  if (!fromBackup && downloadActivityData()) {
    // Reset before the call, since the callback may answer immediately and its result must not be
    // overwritten.
    download->first = false;
    downloadActivityData()([download](bool success) { *download = {true, success}; });
    co_await engine::WaitUntil{[download] { return download->first; }};
  }
  if (!download->second) {
    EndReplaceFailed("[CloudSystem] the cloud restore ended: the activities' data did not download", true);
    co_return;
  }
  // The purchases the copy holds: its own list, or for an older copy the account's records.
  auto held = std::make_shared<HeldPurchases>();
  // A list in the copy is used as it is and read is not tested for it. A backup without a list
  // goes on with an empty set, which is not used, as purchases are not noted for a backup.
  if (auto listed = data->PurchaseTokens())
    held->tokens = std::move(*listed);
  else if (!fromBackup) {
    held = ReadHeldPurchases();
    const float asked = engine::Time::realtimeSinceStartup;
    // A failed read sets done as well, so it ends the wait early instead of using up the full
    // time.
    co_await engine::WaitUntil{[held, asked] {
      return held->done || engine::Time::realtimeSinceStartup - asked > kPurchaseRecordsWaitSeconds;
    }};
    // Without them a purchase of this device could be lost or granted twice: nothing is applied.
    if (!held->read) {
      EndReplaceFailed("[CloudSystem] the cloud restore ended: the account's purchase records did not read", true);
      co_return;
    }
  }
  // A failure does not end the routine here: the reload below must still run on the restored
  // state, and the player is told after it.
  const bool applied = ApplyKeepingBackup(*data);
  size_t keptPurchases = 0;
  if (applied && !fromBackup) {
    FB().SetDownloadCloudDataFinish(true);
    FB().SaveFirebaseID(true);
    // Clears the mark in the cloud, because CloudIsAhead counts it on its own and would otherwise
    // bring up the prompt again at equal progress. The answer is not waited for.
    FB().UpdateFirestoreAsync(
        PlayerFirestoreData::CollectionName, "needDownload", R"({"needDownload":false})", [](const std::string&) {},
        nullptr);
    // Noted in the frame of the apply, so the store commits both together; granted once the game
    // has reloaded what was applied.
    Billing::Instance().NotePurchasesToKeep(held->tokens);
  }
  Bar(1, 0.1f);
  co_await engine::NextFrame{};
  co_await AfterApply(true);
  if (applied && !fromBackup) keptPurchases = Billing::Instance().KeepNotedPurchases();
  if (!applied) {
    EndReplaceFailed("[CloudSystem] the cloud restore ended: the cloud copy could not be applied", false);
    co_return;
  }
  // Released before the message is shown, because its restore button calls
  // RestoreReplacedLocalData, which refuses while a replace is running.
  isStartResetData = false;
  GameLoader::IsCheckingAccount = false;
  // One message says both, since a second one would take the first one's place.
  const std::string kept = PurchasesKeptText(keptPurchases);
  if (offerRestore && HasReplacedLocalData()) {
    engine::Ref<CloudSystem> self(this);
    ShowMessage(
        "Obj/Cloud/ReplacedTitle", GameTerms::Get("Obj/Cloud/ReplacedBody") + (kept.empty() ? "" : "\n" + kept),
        [self] {
          if (self) self->RestoreReplacedLocalData();
        },
        "Obj/Cloud/RestoreButton");
  } else if (!kept.empty()) {
    ShowMessage("Obj/Cloud/PurchasesKeptTitle", kept);
  }
}

// The same steps as ReplaceWithLoading, in the same order, but without a loading screen or
// progress bar. Judge starts it with a cloud copy, so there is no backup case. There is no offer
// to restore either, since the local state had no experience. Keep the two in step when changing
// one.
engine::Routine CloudSystem::ReplaceWithoutLoading(std::shared_ptr<PlayerFirestoreData> data) {
  auto download = std::make_shared<std::pair<bool, bool>>(true, true);  // done, succeeded
  if (downloadActivityData()) {
    download->first = false;
    downloadActivityData()([download](bool success) { *download = {true, success}; });
    co_await engine::WaitUntil{[download] { return download->first; }};
  }
  if (!download->second) {
    EndReplaceFailed("[CloudSystem] the cloud restore ended: the activities' data did not download", false);
    co_return;
  }
  auto held = std::make_shared<HeldPurchases>();
  if (auto listed = data->PurchaseTokens()) {
    held->tokens = std::move(*listed);
  } else {
    // The new result replaces the empty one, so read now shows whether the account's records
    // really came.
    held = ReadHeldPurchases();
    const float asked = engine::Time::realtimeSinceStartup;
    co_await engine::WaitUntil{[held, asked] {
      return held->done || engine::Time::realtimeSinceStartup - asked > kPurchaseRecordsWaitSeconds;
    }};
    if (!held->read) {
      EndReplaceFailed("[CloudSystem] the cloud restore ended: the account's purchase records did not read", false);
      co_return;
    }
  }
  const bool applied = ApplyKeepingBackup(*data);
  size_t keptPurchases = 0;
  if (applied) {
    FB().SetDownloadCloudDataFinish(true);
    FB().SaveFirebaseID(true);
    FB().UpdateFirestoreAsync(
        PlayerFirestoreData::CollectionName, "needDownload", R"({"needDownload":false})", [](const std::string&) {},
        nullptr);
    // Must stay in the same frame as the apply, before the wait below. Otherwise the store could
    // commit the new progress without the note of which purchases to keep.
    Billing::Instance().NotePurchasesToKeep(held->tokens);
  }
  co_await engine::NextFrame{};
  co_await AfterApply(false);
  if (applied) keptPurchases = Billing::Instance().KeepNotedPurchases();
  // Reported after the reload, when the game runs on its restored local state again.
  if (!applied) {
    EndReplaceFailed("[CloudSystem] the cloud restore ended: the cloud copy could not be applied", false);
    co_return;
  }
  isStartResetData = false;
  GameLoader::IsCheckingAccount = false;
  if (keptPurchases > 0) ShowMessage("Obj/Cloud/PurchasesKeptTitle", PurchasesKeptText(keptPurchases));
}
