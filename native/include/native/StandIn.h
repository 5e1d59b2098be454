#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/NativeBridge.h"
#include "native/Accounts.h"
#include "native/Billing.h"
#include "native/EventLog.h"
#include "native/KeyValueStore.h"
#include "native/LeagueServer.h"
#include "native/LocalCloud.h"
#include "native/RemoteConfig.h"
#include "native/Settings.h"

namespace native {

struct InstallOptions {
  std::string assetsDir;  // empty: the engine's assets folder
};

// A profile file the stand-in cannot use: its message names the file, SQLite's reason and what
// to do. Nothing in the file was changed.
struct StartError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Installs the desktop stand-in of the native SDK as the engine's bridge handler, on the given
// profile folder (native.json, native.db, native_events.jsonl, remote_config.json and by default
// cloud.db live there). With a runtime alive, the key-value store commits at the end of each frame
// and at once on pause and quit.
// Throws StartError when native.db or the cloud file cannot be opened as this program's own.
void Install(const std::string& profileDir, const InstallOptions& options = {});
// The last save of the key-value store failed; its writes are kept and retried every frame.
bool SavesFailing();
// Commits everything, closes the files and removes the bridge handler. False when the last save
// failed, so what was pending is lost.
bool Uninstall();

class StandIn {
 public:
  using Args = std::vector<engine::NativeValue>;

  StandIn(const std::string& profileDir, const InstallOptions& options);
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  // The installed stand-in, or null.
  static StandIn* Current();

  engine::NativeValue Call(const std::string& method, const Args& args);
  // The method has a handler (an unknown one is logged and answers nothing).
  bool Answers(const std::string& method) const { return table_.count(method) != 0; }
  // End of frame: the store's commit, then a look for cloud changes that listeners wait for.
  void EndFrame();
  // Commit and checkpoint (pause, quit, exit).
  void Flush();
  // The last flush, then every file closed; the store tells whether that flush saved everything.
  void Close();

  KeyValueStore& store() { return store_; }
  LocalCloud& cloud() { return cloud_; }
  Accounts& accounts() { return *accounts_; }
  Billing& billing() { return *billing_; }
  LeagueServer& league() { return *league_; }
  Settings& settings() { return settings_; }
  EventLog& log() { return log_; }
  const RemoteConfig& remoteConfig() const { return remote_; }
  const std::string& profileDir() const { return profileDir_; }
  const std::string& cloudPath() const { return cloudPath_; }
  // The network switch; off, every cloud call answers as offline.
  void SetOnline(bool online) { settings_.online = online; }
  bool online() const { return settings_.online && cloud_.open(); }
  // Identifies this client as the writer of its own documents.
  const std::string& session() const { return session_; }
  // The native progress indicator is up.
  bool progressShown() const { return progressShown_; }

  // Sends one callback text to the listener a frame or more later.
  void Send(const std::string& callback, const std::string& text, int64_t extraDelayMs = 0);

 private:
  using Handler = std::function<engine::NativeValue(const Args&)>;
  void BuildTable();
  void LogCall(const std::string& method, const Args& args);
  void LoadRemoteConfig();
  void PollCloud(bool force);

  // cloud families
  void ReadDocument(const std::string& collection, const std::string* docId);
  void WriteDocument(const std::string& collection, const std::string& json);
  bool WriteOwnDocument(const std::string& collection, const std::string& text, bool replace);
  void UpdateDocument(const std::string& collection, const std::string& translation, const std::string& json);
  void RunFunction(const std::string& name, const std::string& params);
  void SendChat(const std::string& url, const std::string& path, const std::string& json);
  void AnswerSignIn(const Accounts::Result& r);
  void ShowRewardAd(const std::string& tag, int32_t rewardId);
  // No rewarded advert until "rewarded_load_ms" from now, then "onAdLoaded" "2".
  void LoadRewardAdLater();
  bool rewardedReady_ = true;
  void ShowFullAd(const std::string& tag);
  void DeliverInAppMessages();
  void DeliverGameMessages();

  // The simulated full disk of native.json, switched by the game clock.
  void UpdateDisk();

  std::string profileDir_, assetsDir_, cloudPath_, session_, deviceId_;
  double startedAt_ = 0;
  Settings settings_;
  KeyValueStore store_;
  LocalCloud cloud_;
  EventLog log_;
  RemoteConfig remote_;
  std::unique_ptr<Accounts> accounts_;
  std::unique_ptr<Billing> billing_;
  std::unique_ptr<LeagueServer> league_;
  double lastBotLook_ = -1e9;
  std::unordered_map<std::string, Handler> table_;
  std::set<std::string> unknownLogged_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  struct SnapshotListener {
    std::string uid;
    int64_t version = -1;
    bool fresh = true;
  };
  std::map<std::string, SnapshotListener> snapshots_;
  struct ChatListener {
    int64_t lastSeq = 0;  // newest message delivered as added
    int64_t lastRev = 0;  // newest change looked at
    bool fresh = true;
  };
  std::map<std::pair<std::string, std::string>, ChatListener> chats_;
  bool cloudDirty_ = false;
  int64_t lastDataVersion_ = -1;
  double lastPoll_ = -1e9;
  bool progressShown_ = false;
};

}  // namespace native
