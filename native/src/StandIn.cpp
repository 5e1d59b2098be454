// Sections:
//   arguments - reading call arguments and answer texts
//   installing - putting the stand-in in place, making it and taking it away
//   calls - the calls the game makes and the frame's work
//   the table - what each call does
//   messages - game and in-app messages
//   documents - sign-in, documents, functions and chat
//   adverts - the stand-in adverts

#include "native/StandIn.h"

#include <algorithm>
#include <filesystem>

#include "DiskFull.h"
#include "Sqlite.h"
#include "engine/Application.h"
#include "engine/Clock.h"
#include "engine/DateTime.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/MainThread.h"
#include "engine/Runtime.h"
#include "engine/prefab/PrefabJson.h"
#include "native/CloudFunctions.h"
#include "native/Ids.h"
#include "native/MailDocuments.h"
#include "native/PasswordHash.h"
#include "native/ProfileLock.h"
#include "native/RateFeedback.h"
#include "native/RedemptionCodes.h"
#include "native/ServerClock.h"

namespace native {

// --- arguments -----------------------------------------------------------------------------------

namespace {

using engine::NativeBridge;
using engine::NativeValue;
using nlohmann::json;

// The receiver name given to engine::SendMessage; Send, the in-app messages and the delayed
// rewarded ad use it for what they tell the game.
constexpr const char* kListener = "NuvaSdkListener";
// The sign-in calls answer with this pair while offline. AnswerSignIn joins code and message with
// '|', so neither text may hold one. Document reads and cloud functions use "unavailable" instead.
constexpr const char* kOfflineCode = "ERROR_NETWORK_REQUEST_FAILED";
constexpr const char* kOfflineMessage =
    "A network error (such as timeout, interrupted connection or unreachable host) has occurred.";

// What Install set up and Uninstall must undo. The runtime is remembered because the hook number
// belongs to the runtime that gave it out.
struct Installed {
  std::unique_ptr<StandIn> standIn;
  engine::Runtime* runtime = nullptr;
  int32_t hook = 0;
  engine::Subscription pause, quit;
};
Installed& G() {
  static Installed g;
  return g;
}

// A missing argument reads as an empty text, so the table's entries need no count check of their
// own. Where missing and empty differ, as in readFirestore, the entry looks at a.size() itself.
std::string S(const StandIn::Args& a, size_t i) {
  return i < a.size() ? NativeBridge::AsString(a[i]) : "";
}
// The text argument itself, not a copy (saved texts are large and written every frame).
const std::string& Sv(const StandIn::Args& a, size_t i) {
  // The function returns a reference, so a missing argument needs an object that outlives the
  // call. Unlike S, nothing is converted: an argument that is not a text reads as empty.
  static const std::string none;
  const std::string* s = i < a.size() ? std::get_if<std::string>(&a[i]) : nullptr;
  return s ? *s : none;
}
// `def` serves a missing argument and is also handed to AsInt. "query" without arguments therefore
// asks billing for -1, while "getConfig" without arguments asks for code 0.
int32_t I(const StandIn::Args& a, size_t i, int32_t def = 0) {
  return i < a.size() ? NativeBridge::AsInt(a[i], def) : def;
}
int64_t L(const StandIn::Args& a, size_t i) {
  return i < a.size() ? NativeBridge::AsLong(a[i]) : 0;
}
bool B(const StandIn::Args& a, size_t i) {
  return i < a.size() && NativeBridge::AsBool(a[i]);
}

// Turns one call argument into JSON for the event log. Bool, integer and floating alternatives
// have their own overloads, so true is logged as true and not as 1; an empty value becomes null.
json ToJson(const NativeValue& v) {
  struct V {
    json operator()(std::monostate) const { return nullptr; }
    json operator()(bool b) const { return b; }
    json operator()(int32_t i) const { return i; }
    json operator()(int64_t l) const { return l; }
    json operator()(float f) const { return f; }
    json operator()(double d) const { return d; }
    json operator()(const std::string& s) const { return s; }
  };
  return std::visit(V{}, v);
}

// A text that goes into a '|'-separated answer must not bring its own '|'.
bool Answerable(const std::string& s) {
  // "a|b" is refused and "ab" passes. An empty text passes too, which is why RunFunction tests for
  // an empty name separately.
  return s.find('|') == std::string::npos;
}

std::string ErrorJson(const std::string& code, const std::string& message) {
  return AnswerJson(json{{"code", code}, {"message", message}}.dump());
}

// Seconds on a clock that wall-clock changes do not move. Callers compare differences with
// settings in milliseconds, so one side must be scaled by 1000.
double Now() {
  return engine::Clock::Current().Monotonic();
}

// The "messages" document carries the server's commands to the player. A client may stamp its
// "time" and take handled commands out (a null member of an update, or a member left out of a
// replacement), but never write a command itself.
constexpr const char* kMessages = "messages";

// Works out the document to store without touching the cloud; the caller must read `current` and
// write the result in one transaction. With current {"time":1,"gift":5}, the update
// {"time":2,"gift":null} gives {"time":2}. The replacement {"time":2,"gift":9} gives
// {"time":2,"gift":5}: the command stays, with the stored value.
json ClientMessagesWrite(const json& current, const json& data, bool replace) {
  // The start decides what silence means: a replacement begins empty, so a member left out is
  // gone, while an update begins with the stored members, so one left out stays.
  json out = replace ? json::object() : current;
  for (auto it = data.begin(); it != data.end(); ++it) {
    const std::string& key = it.key();
    if (key == "time") {
      out[key] = it.value();
    } else if (replace) {
      // Naming a command in a replacement keeps it, but the value comes from the stored document,
      // whatever the client sent, even null.
      if (current.contains(key)) out[key] = current[key];
    } else if (it->is_null()) {
      // Erasing a key that is not there does nothing, so taking out a command twice is no error.
      out.erase(key);
    }
  }
  // A second pass just for the warnings. An update warns for a non-null command even if the stored
  // one is equal; a replacement warns when it names a command the stored document lacks, and keeps
  // quiet when it names a stored one.
  for (auto it = data.begin(); it != data.end(); ++it)
    if (it.key() != "time" && !it->is_null() && (!replace || !current.contains(it.key())))
      engine::Debug::LogWarning("native: a client write of the command '" + it.key() + "' to messages was dropped");
  return out;
}

// The team server's own records; no client reads or writes them.
bool ServerOnly(const std::string& collection) {
  // Searching backwards from position 0 can match at the very start alone, so this is a prefix
  // test: "srv-x" is the server's, "my-srv-x" is not.
  return collection.rfind("srv-", 0) == 0;
}

// Must be asked before the file is opened, since opening may write to it. A file that does not
// exist gives false, so a first start is not mistaken for a file that lost its content. Errors
// also give false instead of throwing.
bool EmptyFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0 && !ec;
}

// Builds the text of a StartError. The cast tells an SQLite error from other exceptions; for those
// it yields null and the general advice is given.
std::string Unusable(const std::string& path, const std::exception& e) {
  // A disk with no room is not the file's fault: repairing it would not help.
  if (auto* s = dynamic_cast<const sql::Error*>(&e); s && s->diskFull())
    return "can't use " + path + ": the disk is full (" + e.what() +
           "). Nothing of it was lost; free some space on the disk and start again.";
  return "can't use " + path + ": " + e.what() +
         ". It was left as it is. Move it away or repair it, or start with another --profile folder.";
}

}  // namespace

// --- installing ----------------------------------------------------------------------------------

bool SavesFailing() {
  // False when nothing is installed, so callers can ask at whatever time.
  auto* s = StandIn::Current();
  return s && s->store().lastCommitFailed();
}

void Install(const std::string& profileDir, const InstallOptions& options) {
  Uninstall();
  auto& g = G();
  // The constructor may throw a StartError. Nothing else has been set up at this point, so the
  // bridge and the hooks stay uninstalled. While it runs, Current() still returns null, because
  // the pointer is assigned afterwards.
  g.standIn = std::make_unique<StandIn>(profileDir, options);
  // A device with a notch keeps its safe area below it, as a phone reports it.
  const Settings& device = g.standIn->settings();
  if (device.hasNotch && device.notchHeight > 0) {
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    // On a 1080 by 2400 screen with a notch of 100 the area is 1080 by 2300. The max keeps the
    // height from going negative when the notch is set taller than the screen.
    engine::Screen::SetSafeArea(engine::Rect(0, 0, w, std::max(0.0f, h - static_cast<float>(device.notchHeight))));
  }
  NativeBridge::Install([](const std::string& m, const std::vector<NativeValue>& a) {
    auto* s = StandIn::Current();
    return s ? s->Call(m, a) : NativeValue{};
  });
  // Without a runtime the bridge still answers calls, but nothing here drives EndFrame: the
  // frame's commit, the cloud poll and the team bots then wait for someone to call it.
  if (auto* rt = engine::Runtime::Current()) {
    g.runtime = rt;
    g.hook = rt->AddStageHook(engine::Stage::Commit, [] {
      if (auto* s = StandIn::Current()) s->EndFrame();
    });
    g.pause = rt->pauseChanged().Add([](bool paused) {
      if (auto* s = StandIn::Current(); s && paused) s->Flush();
    });
    g.quit = rt->quitting().Add([] {
      if (auto* s = StandIn::Current()) s->Flush();
    });
  }
}

bool Uninstall() {
  auto& g = G();
  if (!g.standIn) return true;
  // The number is given back only to the runtime that issued it; in another runtime it could
  // belong to someone else's hook.
  if (g.runtime && engine::Runtime::Current() == g.runtime) g.runtime->RemoveStageHook(g.hook);
  g.pause.Unsubscribe();
  g.quit.Unsubscribe();
  g.runtime = nullptr;
  g.hook = 0;
  NativeBridge::Uninstall();
  if (g.standIn->settings().hasNotch) engine::Screen::ClearSafeArea();
  // Closed by hand, not by the reset below, because the result of the store's last save has to be
  // read while the object still exists. The destructor calls Close again, so its steps must bear a
  // second run.
  g.standIn->Close();
  const bool saved = !g.standIn->store().lastCommitFailed();
  g.standIn.reset();
  return saved;
}

StandIn* StandIn::Current() {
  return G().standIn.get();
}

StandIn::StandIn(const std::string& profileDir, const InstallOptions& options)
    : profileDir_(profileDir), assetsDir_(options.assetsDir) {
  if (assetsDir_.empty()) assetsDir_ = engine::Application::streamingAssetsPath();
  std::error_code ec;
  // With an error code this does not throw, which matters because it stands outside the try.
  // Whether the folder can be used shows when the store is opened in it.
  std::filesystem::create_directories(profileDir_, ec);
  const std::string storePath = profileDir_ + "/native.db";
  // Every read of the store at start stays inside: a damaged file is a start error, never a crash.
  try {
    // Remembered before Open, after which the file may no longer be empty; the warning waits until
    // the open has succeeded.
    const bool wasEmpty = EmptyFile(storePath);
    store_.Open(storePath, disk::VfsName());
    if (wasEmpty) engine::Debug::LogWarning("native: " + storePath + " was an empty file; a new store was made there");
    std::string device = store_.GetMeta("device_id");
    // A profile gets its device id once and keeps it in the store. This has to come before
    // Settings::Load, which takes the id.
    if (device.empty()) {
      device = PasswordHash::Hex(PasswordHash::NewSalt(8));
      store_.SetMeta("device_id", device);
    }
    deviceId_ = device;
  } catch (const std::exception& e) {
    // When a constructor throws, its own destructor does not run, so what has been opened so far
    // is closed by hand before each StartError.
    store_.Close();
    throw StartError(Unusable(storePath, e));
  }
  // New for each run and stored as the writer of this client's documents. PollCloud compares it to
  // tell its own writes from those of others; a write by an earlier run of the same profile counts
  // as someone else's.
  session_ = "client-" + PasswordHash::Hex(PasswordHash::NewSalt(8));
  settings_ = Settings::Load(profileDir_ + "/native.json", deviceId_);
  if (settings_.storeId.empty()) settings_.storeId = engine::Application::identifier();
  std::filesystem::path cloud(settings_.cloudFile.empty() ? "cloud.db" : settings_.cloudFile);
  // A relative cloud file is taken from the profile folder and not from the working directory:
  // "shared/c.db" in profile "p" becomes "p/shared/c.db". An absolute path is used as it is, which
  // lets several profiles name one file.
  cloudPath_ = (cloud.is_absolute() ? cloud : std::filesystem::path(profileDir_) / cloud).string();
  const std::filesystem::path cloudFolder = std::filesystem::path(cloudPath_).parent_path();
  // A missing folder is refused and not made, because making it would quietly start an empty cloud
  // where the setting was meant to point at an existing one.
  if (!std::filesystem::exists(cloudFolder, ec)) {
    store_.Close();
    throw StartError("can't use the cloud file " + cloudPath_ + ": its folder " + cloudFolder.string() +
                     " does not exist. Make the folder, or correct cloud.file in " + profileDir_ +
                     "/native.json; no new cloud was made.");
  }
  // A shared cloud file outside the profile holds the same password hashes.
  for (const char* suffix : {"", "-wal", "-shm"}) TightenFile(cloudPath_ + suffix);
  try {
    const bool wasEmpty = EmptyFile(cloudPath_);
    cloud_.Open(cloudPath_, disk::VfsName());
    if (wasEmpty)
      engine::Debug::LogWarning("native: " + cloudPath_ + " was an empty file; a new cloud file was made there");
  } catch (const std::exception& e) {
    cloud_.Close();
    store_.Close();
    throw StartError(Unusable(cloudPath_, e));
  }
  log_.Open(profileDir_ + "/native_events.jsonl");
  try {
    // Accounts and billing work on the opened files, so they come after both opens. Billing
    // answers through Send, which gives its callbacks the same delay and the same end at Close as
    // the others.
    accounts_ = std::make_unique<Accounts>(cloud_, store_, settings_);
    billing_ = std::make_unique<Billing>(store_, settings_,
                                         [this](const std::string& cb, const std::string& text) { Send(cb, text); });
  } catch (const std::exception& e) {
    cloud_.Close();
    store_.Close();
    throw StartError(Unusable(storePath, e));
  }
  // Needs the open cloud; Close detaches it again before the cloud is closed.
  ServerClock::Attach(cloud_);
  league_ = std::make_unique<LeagueServer>(cloud_, settings_);
  league_->RegisterFunctions();
  try {
    // A failure here is logged and the start goes on, since saving and sign-in do not depend on
    // the sample teams. The redemption codes below are treated the same way.
    league_->SeedIfEmpty();
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("native: seeding the teams failed: ") + e.what());
  }
  // Set before UpdateDisk, which counts the simulated full disk from this moment. Even with a
  // start of 0 ms, the files above were opened before the simulation began.
  startedAt_ = Now();
  UpdateDisk();
  LoadRemoteConfig();
  RedemptionCodes::Register();
  RateFeedback::Register(settings_.feedbackMaxRows, settings_.feedbackMaxText);
  try {
    RedemptionCodes::SeedIfEmpty(cloud_, engine::DateTimeOffset::UtcNow().ToUnixTimeMilliseconds());
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("native: the sample redemption codes could not be written: ") + e.what());
  }
  BuildTable();
}

StandIn::~StandIn() {
  Close();
}

// --- calls ---------------------------------------------------------------------------------------

void StandIn::Close() {
  *alive_ = false;
  // The league was built on cloud_, so it goes before the cloud is closed.
  league_.reset();
  // Has to run while the cloud is open and the clock attached, because Flush also records the
  // server's time.
  Flush();
  log_.Close();
  ServerClock::Detach();
  cloud_.Close();
  // Its own flush is the last save: it retries what an earlier one could not write.
  store_.Close();
  disk::SetFull(false);
}

// The route for answers to the game: it queues them and returns at once. The configured delay and
// the extra one are added and held at 0 or more, so 50 and 200 wait 250 ms. The queued function
// holds copies and no `this`, so it does not depend on the object's life.
void StandIn::Send(const std::string& callback, const std::string& text, int64_t extraDelayMs) {
  std::weak_ptr<bool> alive = alive_;
  // Posted calls run at the start of a later frame, never the current one.
  engine::MainThread::Post(
      [alive, callback, text] {
        // Two ways to be too late: the lock fails once the object is gone, and the flag is false
        // when Close has run but the object still exists.
        auto a = alive.lock();
        if (!a || !*a) return;
        engine::SendMessage(kListener, callback, text);
      },
      std::max<int64_t>(0, settings_.callbackDelayMs + extraDelayMs));
}

void StandIn::LogCall(const std::string& method, const Args& args) {
  json a = json::array();
  for (auto& v : args) a.push_back(ToJson(v));
  log_.Append(method, a);
}

void StandIn::LoadRemoteConfig() {
  remote_.Load(assetsDir_ + "/data/remote_config_defaults.json", profileDir_ + "/remote_config.json", assetsDir_);
}

engine::NativeValue StandIn::Call(const std::string& method, const Args& args) {
  // An unknown name gets an empty value. The set's insert succeeds the first time a name is seen,
  // so a method called in every frame is warned about once.
  auto it = table_.find(method);
  if (it == table_.end()) {
    if (unknownLogged_.insert(method).second)
      engine::Debug::LogWarning("native: unknown method '" + method + "' ignored");
    return {};
  }
  try {
    // Standard exceptions from the entries stop here: the game gets an empty value and the log
    // gets the reason. Entries may therefore throw, but one that owes the game a callback must
    // catch and answer for itself.
    return it->second(args);
  } catch (const std::exception& e) {
    engine::Debug::LogError("native: " + method + " failed: " + e.what());
    return {};
  }
}

void StandIn::UpdateDisk() {
  // A negative start turns the simulation off. Otherwise the disk is full from the start up to,
  // but not including, the end: with 5000 and 8000 it is full at 5000 ms and has room again at
  // 8000. A negative end means it stays full.
  if (settings_.diskFullFromMs < 0) return;
  const double ms = (Now() - startedAt_) * 1000.0;
  const bool full = ms >= static_cast<double>(settings_.diskFullFromMs) &&
                    (settings_.diskFullUntilMs < 0 || ms < static_cast<double>(settings_.diskFullUntilMs));
  // Called each frame, so it logs at a change of state and not while the state lasts.
  if (full != disk::full())
    engine::Debug::LogWarning(std::string("native: the simulated disk is ") + (full ? "full now" : "no longer full"));
  disk::SetFull(full);
}

void StandIn::EndFrame() {
  // The order matters: the disk's state is set before the commit meets it, and billing runs before
  // the commit so that what it puts in the store is saved in the same frame.
  UpdateDisk();
  billing_->EndFrame();
  store_.Commit();
  try {
    PollCloud(false);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("native: looking for cloud changes failed: ") + e.what());
  }
  // The bots have their own timer, apart from the poll's. The time is noted before the attempt, so
  // a failing run is tried again after pollMs and not in every frame; a pollMs of 500 means half a
  // second.
  if (double now = Now(); online() && now - lastBotLook_ >= settings_.pollMs / 1000.0) {
    lastBotLook_ = now;
    try {
      // SQLite's data_version, which Db::DataVersion reads, does not move for commits made on the
      // same connection. Writes from this process therefore have to raise the flag, or listeners
      // could miss them. The poll above has already run, so these are heard in the next frame.
      if (league_->RunDueBotActs() > 0) cloudDirty_ = true;
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("native: the team bots failed: ") + e.what());
    }
    // A kill then loses at most a minute or so of the server's time.
    ServerClock::Record(false);
  }
}

void StandIn::Flush() {
  UpdateDisk();
  store_.Flush();
  ServerClock::Record();
}

// --- the table -----------------------------------------------------------------------------------

void StandIn::BuildTable() {
  auto& t = table_;
  // Adapts a function without a result to the table's type by returning an empty value. Its
  // argument is copied in, since the entry outlives BuildTable.
  auto none = [](auto fn) {
    return [fn](const Args& a) -> NativeValue {
      fn(a);
      return {};
    };
  };
  // Makes an entry whose whole effect is a line in the event log. The name is held by value
  // because the entry is called long after the loop that made it.
  auto logged = [this](const std::string& name) {
    return [this, name](const Args& a) -> NativeValue {
      LogCall(name, a);
      return {};
    };
  };

  // Start-up and lifecycle.
  t["onCreate"] = none([this](const Args&) {
    // Read again although the constructor has loaded it, so a changed configuration file takes
    // effect when the game is created anew.
    LoadRemoteConfig();
    Send("onInitialized", "");
    Send("onRemoteConfigPrepared", "");
    if (settings_.rewardedLoadMs > 0)
      LoadRewardAdLater();
    else if (settings_.rewardedFill)
      Send("onAdLoaded", "2");
    DeliverInAppMessages();
    DeliverGameMessages();
  });
  t["onStart"] = none([](const Args&) {});
  t["onResume"] = none([](const Args&) {});
  // After a stop or pause, a phone's system may end the process without a further call, so what is
  // pending is saved now.
  t["onStop"] = none([this](const Args&) { Flush(); });
  t["onPause"] = none([this](const Args&) { Flush(); });
  t["onDestroy"] = none([this](const Args&) { Flush(); });
  // The game asks the native side to close the app.
  t["onKill"] = none([this](const Args&) {
    Flush();
    engine::Application::Quit();
  });
  t["showProgressBar"] = none([this](const Args&) { progressShown_ = true; });
  t["hideProgressBar"] = none([this](const Args&) { progressShown_ = false; });

  // Key-value store.
  t["mmkvWithId"] = none([](const Args&) {});
  // The calls without a 2 use an empty first name in the store. Those ending in 2 take that name
  // from argument 0, which moves the key and the value one place on.
  t["mmRemoveKey"] = none([this](const Args& a) { store_.Remove("", S(a, 0)); });
  t["mmRemoveKey2"] = none([this](const Args& a) { store_.Remove(S(a, 0), S(a, 1)); });
  t["mmContainsKey"] = [this](const Args& a) -> NativeValue { return store_.Contains("", S(a, 0)); };
  t["mmContainsKey2"] = [this](const Args& a) -> NativeValue { return store_.Contains(S(a, 0), S(a, 1)); };
  t["mmSetStringValue"] = none([this](const Args& a) { store_.SetString("", Sv(a, 0), Sv(a, 1)); });
  t["mmSetStringValue2"] = none([this](const Args& a) { store_.SetString(Sv(a, 0), Sv(a, 1), Sv(a, 2)); });
  t["mmGetStringValue"] = [this](const Args& a) -> NativeValue { return store_.GetString("", S(a, 0), S(a, 1)); };
  t["mmGetStringValue2"] = [this](const Args& a) -> NativeValue { return store_.GetString(S(a, 0), S(a, 1), S(a, 2)); };
  t["mmSetIntValue"] = none([this](const Args& a) { store_.SetInt("", S(a, 0), I(a, 1)); });
  t["mmSetIntValue2"] = none([this](const Args& a) { store_.SetInt(S(a, 0), S(a, 1), I(a, 2)); });
  t["mmGetIntValue"] = [this](const Args& a) -> NativeValue { return store_.GetInt("", S(a, 0), I(a, 1)); };
  t["mmGetIntValue2"] = [this](const Args& a) -> NativeValue { return store_.GetInt(S(a, 0), S(a, 1), I(a, 2)); };
  t["mmSetLongValue"] = none([this](const Args& a) { store_.SetLong("", S(a, 0), L(a, 1)); });
  t["mmSetLongValue2"] = none([this](const Args& a) { store_.SetLong(S(a, 0), S(a, 1), L(a, 2)); });
  t["mmGetLongValue"] = [this](const Args& a) -> NativeValue { return store_.GetLong("", S(a, 0), L(a, 1)); };
  t["mmGetLongValue2"] = [this](const Args& a) -> NativeValue { return store_.GetLong(S(a, 0), S(a, 1), L(a, 2)); };
  t["mmSetBoolValue"] = none([this](const Args& a) { store_.SetBool("", S(a, 0), B(a, 1)); });
  t["mmSetBoolValue2"] = none([this](const Args& a) { store_.SetBool(S(a, 0), S(a, 1), B(a, 2)); });
  t["mmGetBoolValue"] = [this](const Args& a) -> NativeValue { return store_.GetBool("", S(a, 0), B(a, 1)); };
  t["mmGetBoolValue2"] = [this](const Args& a) -> NativeValue { return store_.GetBool(S(a, 0), S(a, 1), B(a, 2)); };

  // Device, configuration and store pages.
  // The server's time, which never runs back for this cloud file whatever the device clock says.
  t["getServerTime"] = [](const Args&) -> NativeValue {
    ServerClock::Record();
    return ServerClock::NowMs();
  };
  t["getConfig"] = [this](const Args& a) -> NativeValue {
    // Codes not listed here, and an empty promotion address, answer "_", so the placeholder stands
    // for "nothing set".
    int32_t code = I(a, 0);
    if (code == 9) return engine::Application::version();
    if (code == 10) return settings_.storeId;
    if (code == 20) return settings_.crossPromotionUrl.empty() ? std::string("_") : settings_.crossPromotionUrl;
    return std::string("_");
  };
  t["hasNotch"] = [this](const Args&) -> NativeValue { return settings_.hasNotch; };
  t["getNotchHeight"] = [this](const Args&) -> NativeValue { return settings_.notchHeight; };
  t["getPushToken"] = [this](const Args&) -> NativeValue { return settings_.pushToken; };
  t["getRemoteConfigInt"] = [this](const Args& a) -> NativeValue { return remote_.GetInt(S(a, 0)); };
  t["getRemoteConfigString"] = [this](const Args& a) -> NativeValue { return remote_.GetString(S(a, 0)); };
  t["checkAppInstalled"] = [this](const Args& a) -> NativeValue {
    std::string pkg = S(a, 0);
    for (auto& p : settings_.installedApps)
      if (p == pkg) return true;
    return false;
  };
  t["getLoadingPromotion"] = [this](const Args&) -> NativeValue { return settings_.loadingPromotion; };
  // These calls leave an entry in the event log, return an empty value and send no callback. One
  // that has to answer the game needs an entry of its own, like crossPromotionResPrepared below.
  for (const char* m : {"saveUserAttribute",
                        "logError",
                        "trackEvent",
                        "trackMainLine",
                        "recordCoreAction",
                        "commitCoreAction",
                        "trackActivityStart",
                        "trackActivityEnd",
                        "trackActivityStep",
                        "trackActivityEvent",
                        "spendVirtualCurrency",
                        "earnVirtualCurrency",
                        "trackScreenStart",
                        "trackScreenEnd",
                        "setUserProperty",
                        "trackRetentionStep",
                        "trackEngagement",
                        "pushLocalMessage",
                        "cancelLocalMessage",
                        "showGoogleLeaderBoards",
                        "showGoogleAchievements",
                        "getApp",
                        "displayUrl",
                        "openUrl",
                        "openPromoteUrl",
                        "copyText",
                        "displayOfferwall",
                        "crossPromotionFinished",
                        "closeBanner"})
    t[m] = logged(m);
  // The SDK shows the wall a while after its pictures are ready.
  t["crossPromotionResPrepared"] = none([this](const Args& a) {
    LogCall("crossPromotionResPrepared", a);
    Send("onCrossPromotionDisplayed", "", settings_.crossPromotionDisplayedMs);
  });
  t["updateGoogleLeaderBoard"] = none([this](const Args& a) {
    LogCall("updateGoogleLeaderBoard", a);
    std::string id = S(a, 0);
    // The id "best" is answered "best|0" online and "best|1" offline. An id with its own '|' is
    // still logged but gets no answer, as the game could not split it.
    if (Answerable(id)) Send("onUpdateLeaderBoard", id + (online() ? "|0" : "|1"));
  });
  t["updateGoogleAchievement"] = none([this](const Args& a) {
    LogCall("updateGoogleAchievement", a);
    std::string id = S(a, 0);
    if (Answerable(id)) Send("onUpdateAchievement", id + (online() ? "|0" : "|1"));
  });

  // Ads.
  t["hasRewardAd"] = [this](const Args&) -> NativeValue { return settings_.rewardedFill && rewardedReady_; };
  t["showRewardAd"] = none([this](const Args& a) { ShowRewardAd(S(a, 0), I(a, 1)); });
  t["showFullAd"] = none([this](const Args& a) { ShowFullAd(S(a, 0)); });
  t["showBanner"] = none([this](const Args& a) {
    LogCall("showBanner", a);
    Send(settings_.bannerFill ? "adLoaded" : "adShowFailed", "Banner|3");
  });
  t["checkOfferwallCredits"] = none([this](const Args&) {
    // The leading "0" keeps stoll from throwing on an empty or non-numeric text, which then reads
    // as 0. It does not change a number: "0150" is read in base ten as 150.
    int64_t credited = std::stoll("0" + store_.GetMeta("offerwall_credited", "0"));
    int64_t due = static_cast<int64_t>(settings_.offerwallCredits) - credited;
    if (due <= 0) return;
    // The setting is a running total and the store remembers how much of it was paid. With 200 set
    // and 150 paid, 50 are due and 200 is stored; the next call finds 0 due and sends nothing. It
    // is stored before the callback is queued, so asking again does not pay twice.
    store_.SetMeta("offerwall_credited", std::to_string(settings_.offerwallCredits));
    Send("onOfferwallAdCredited", std::to_string(due) + "|offerwall");
  });

  // Billing.
  t["query"] = none([this](const Args& a) { billing_->Query(I(a, 0, -1)); });
  t["pay"] = none([this](const Args& a) { billing_->Pay(I(a, 0), S(a, 1), S(a, 2)); });
  t["consumePurchase"] = none([this](const Args& a) { billing_->Consume(S(a, 0)); });
  t["getPaymentData"] = [this](const Args& a) -> NativeValue { return billing_->PaymentData(I(a, 0)); };
  t["getPaymentDataAsyn"] = none([this](const Args& a) { billing_->PaymentDataAsync(I(a, 0)); });

  // Sign-in.
  // The signed-in account stays known offline, as the sign-in service keeps it on the device.
  t["getFirebaseUserId"] = [this](const Args&) -> NativeValue {
    // With the cloud closed, the account questions give empty or false without asking accounts_.
    return cloud_.open() ? accounts_->uid() : std::string();
  };
  t["isAnonymous"] = [this](const Args&) -> NativeValue { return cloud_.open() && accounts_->IsAnonymous(); };
  t["isProviderLinked"] = [this](const Args& a) -> NativeValue {
    return cloud_.open() && accounts_->IsProviderLinked(S(a, 0));
  };
  t["canUnlink"] = [this](const Args& a) -> NativeValue { return cloud_.open() && accounts_->CanUnlink(S(a, 0)); };
  t["getProviderLinkedDisplayName"] = [this](const Args& a) -> NativeValue {
    return cloud_.open() ? accounts_->DisplayName(S(a, 0)) : std::string();
  };
  t["signIn"] = none([this](const Args&) {
    // Being offline is answered through the error callback like other sign-in failures, so a
    // waiting game is not left without a reply.
    if (!online()) return AnswerSignIn(Accounts::Result::Fail(kOfflineCode, kOfflineMessage));
    AnswerSignIn(accounts_->SignIn());
  });
  t["setSignInProvider"] = none([this](const Args& a) { accounts_->SetSignInProvider(S(a, 0), S(a, 1), S(a, 2)); });
  t["signInWithPlayGames"] = none([this](const Args&) {
    if (!online()) return AnswerSignIn(Accounts::Result::Fail(kOfflineCode, kOfflineMessage));
    AnswerSignIn(accounts_->Link(Accounts::kPlayGames));
  });
  t["signInWithFacebook"] = none([this](const Args&) {
    if (!online()) return AnswerSignIn(Accounts::Result::Fail(kOfflineCode, kOfflineMessage));
    AnswerSignIn(accounts_->Link(Accounts::kFacebook));
  });
  t["signInWithEmailAndPassword"] = none([this](const Args& a) {
    if (!online()) return AnswerSignIn(Accounts::Result::Fail(kOfflineCode, kOfflineMessage));
    AnswerSignIn(accounts_->LinkEmail(S(a, 0), S(a, 1)));
  });
  t["unlinkProvider"] = none([this](const Args& a) {
    std::string p = S(a, 0);
    // Checked before the unlinking, so a provider that could not be named in the answer is not
    // unlinked in silence.
    if (!Answerable(p)) return;
    bool ok = online() && accounts_->Unlink(p);
    Send(ok ? "onFirestoreUnlinked" : "onFirestoreUnlinkedError", p);
  });
  t["signOutFirestore"] = none([this](const Args&) { accounts_->SignOut(); });

  // Documents and functions.
  t["readFirestore"] = none([this](const Args& a) {
    std::string doc = S(a, 1);
    // A missing second argument differs from an empty one: null means the player's own document
    // and also changes the shape of the answer.
    ReadDocument(S(a, 0), a.size() >= 2 ? &doc : nullptr);
  });
  t["setFirestore"] = none([this](const Args& a) { WriteDocument(S(a, 0), S(a, 1)); });
  t["updateFirestore"] = none([this](const Args& a) { UpdateDocument(S(a, 0), S(a, 1), S(a, 2)); });
  t["snapshotFirestore"] = none([this](const Args& a) {
    std::string c = S(a, 0);
    if (!IsValidId(c)) {
      engine::Debug::LogError("native: snapshot of a bad collection name refused");
      return;
    }
    // Asking again replaces the listener with a fresh one, so the present document is reported
    // once more. The flag lets the next PollCloud look without waiting for pollMs.
    snapshots_[c] = SnapshotListener{};
    cloudDirty_ = true;
  });
  t["cloudfunction"] = none([this](const Args& a) { RunFunction(S(a, 0), S(a, 1)); });

  // Chat.
  t["sendChat"] = none([this](const Args& a) { SendChat(S(a, 0), S(a, 1), S(a, 2)); });
  t["listen"] = none([this](const Args& a) {
    std::string path = S(a, 1);
    if (!IsValidPath(path)) {
      engine::Debug::LogError("native: listening to a bad chat path refused");
      return;
    }
    // A team's room is heard by its members only.
    if (!league_->MayReadRoom(S(a, 0), path, accounts_->uid())) {
      engine::Debug::LogWarning("native: listening to " + path + " refused: the player is not a member of the team");
      return;
    }
    // Listeners are kept by address and path together. Listening again starts over with the recent
    // history. Membership is asked again in PollCloud, since it can change while the listener
    // stands.
    chats_[{S(a, 0), path}] = ChatListener{};
    cloudDirty_ = true;
  });
  t["unlistenFirebaseDatabase"] = none([this](const Args& a) { chats_.erase({S(a, 0), S(a, 1)}); });
}

// --- messages ------------------------------------------------------------------------------------

// Each listed message is delivered once per profile, like a campaign the player has been shown; it
// counts as delivered when it is handed over, so a run that ends before its delay gets it next time.
void StandIn::DeliverGameMessages() {
  // No record of these is kept in the store, unlike the in-app messages below, so they are queued
  // at each onCreate.
  for (const auto& entry : settings_.gameMessages) {
    auto text = entry.find("text");
    auto delay = entry.find("delay_ms");
    // An entry that is not an object has no "text" to find and is refused here too. A missing
    // delay counts as 0; one such as 1.5 is refused.
    if (text == entry.end() || !text->is_string() || (delay != entry.end() && !delay->is_number_integer())) {
      engine::Debug::LogWarning("native: promotion.game_messages: an entry needs a text and a whole delay_ms");
      continue;
    }
    Send("onGameMessage", text->get<std::string>(), delay == entry.end() ? 0 : delay->get<int64_t>());
  }
}

void StandIn::DeliverInAppMessages() {
  auto delivered = [this] {
    // Parsed without exceptions: a broken text gives a value that is not an array, and the list
    // then counts as empty.
    json d = json::parse(store_.GetMeta("iam_delivered", "[]"), nullptr, false);
    return d.is_array() ? d : json::array();
  };
  json known = delivered();
  for (const auto& entry : settings_.inAppMessages) {
    if (!entry.is_object()) continue;
    auto msg = entry.find("message");
    if (msg == entry.end() || !msg->is_object()) continue;
    // One message set up wrongly is refused alone; the others are still delivered.
    auto idMember = msg->find("id");
    auto delayMember = entry.find("delay_ms");
    if (idMember == msg->end() || !idMember->is_string() ||
        (delayMember != entry.end() && !delayMember->is_number_integer())) {
      engine::Debug::LogWarning(
          "native: promotion.in_app_messages: the message " +
          (idMember == msg->end() ? std::string("without an id") : "with id " + idMember->dump()) +
          " is not delivered: it needs a text id and a whole delay_ms");
      continue;
    }
    std::string id = idMember->get<std::string>();
    // A first filter, against the list as it was when queueing began. It saves posting what was
    // shown in an earlier run; the second test comes at delivery.
    if (id.empty() || std::find(known.begin(), known.end(), json(id)) != known.end()) continue;
    int64_t delay = delayMember == entry.end() ? 0 : delayMember->get<int64_t>();
    std::weak_ptr<bool> alive = alive_;
    std::string text = msg->dump();
    engine::MainThread::Post(
        [this, alive, delivered, id, text] {
          auto a = alive.lock();
          if (!a || !*a) return;
          json now = delivered();
          // The list is read afresh because it may have grown during the delay. If two entries
          // share the id "a", both are queued, the first adds "a" to the list and the second stops
          // here. The same holds for a second onCreate before the delay is over.
          if (std::find(now.begin(), now.end(), json(id)) != now.end()) return;
          now.push_back(id);
          store_.SetMeta("iam_delivered", now.dump());
          engine::SendMessage(kListener, "onInAppMessageDisplayed", text);
        },
        std::max<int64_t>(0, settings_.callbackDelayMs + delay));
  }
}

// --- documents -----------------------------------------------------------------------------------

void StandIn::AnswerSignIn(const Accounts::Result& r) {
  // Success sends the account's id, read after the sign-in has changed it. Failure sends
  // "code|message" and leaves the listeners as they were.
  if (r.ok) {
    Send("onFirestoreConnected", accounts_->uid());
    cloudDirty_ = true;  // the listened documents may belong to another account now
  } else {
    Send("onFirestoreConnectError", r.code + "|" + r.message);
  }
}

void StandIn::ReadDocument(const std::string& collection, const std::string* docId) {
  // Dropped without an answer, because the game splits answers at '|' and would read the names
  // wrongly.
  if (!Answerable(collection) || (docId && !Answerable(*docId))) {
    engine::Debug::LogError("native: a document read with '|' in its name can't be answered; dropped");
    return;
  }
  // The start shared by success and failure answers: "users|" for the player's own document,
  // "users|x|" when document "x" was named.
  std::string head = collection + "|" + (docId ? *docId + "|" : "");
  auto fail = [&](const std::string& code, const std::string& message) {
    Send("onFirestoreReadFail", head + ErrorJson(code, message));
  };
  if (!IsValidId(collection) || (docId && !IsValidId(*docId)))
    return fail("invalid-argument", "bad collection or document id");
  // The order of the tests decides the code the game sees: a bad name is invalid-argument and a
  // server collection permission-denied even while offline.
  if (ServerOnly(collection)) return fail("permission-denied", "the collection belongs to the server");
  if (!online()) return fail("unavailable", "the client is offline");
  // The sign-in matters for the player's own document alone; a named document can be read without
  // an account.
  std::string id = docId ? *docId : accounts_->uid();
  if (id.empty()) return fail("unauthenticated", "not signed in");
  try {
    auto d = cloud_.Get(collection, id);
    if (d)
      Send("onFirestoreReadData", head + AnswerJson(d->data.dump()));
    else
      Send("onFirestoreReadData", head + (docId ? "{}" : ""));
  } catch (const std::exception& e) {
    fail("internal", e.what());
  }
}

// A client's own document written whole (replace) or merged at the top level; "messages" takes only
// what a client may change there. False when the write could not be made.
bool StandIn::WriteOwnDocument(const std::string& collection, const std::string& text, bool replace) {
  // Measured on the text as it arrived, before the cost of parsing it; exactly the limit is still
  // accepted.
  if (text.size() > LocalCloud::kMaxDocumentBytes) {
    engine::Debug::LogError("native: a document of " + std::to_string(text.size()) + " bytes to " + collection +
                            " refused: a document holds at most " + std::to_string(LocalCloud::kMaxDocumentBytes));
    return false;
  }
  auto data = engine::ParseJson(text);
  std::string uid = accounts_->uid();
  // These refusals are not logged and come before a transaction is opened. Without an account
  // there is no id to write under.
  if (!IsValidId(collection) || ServerOnly(collection) || !online() || uid.empty() || !data.is_object()) return false;
  try {
    if (mail::IsMailCollection(collection)) {
      // Reading and writing must be one transaction. It takes the write lock at its start, so
      // another process cannot change the mail or the notices between the reads and the Set and
      // have its change overwritten.
      sql::Transaction tx(cloud_.db());
      auto cur = cloud_.Get(collection, uid);
      auto notices = cloud_.Get(mail::kNotices, mail::kNoticesDoc);
      cloud_.Set(collection, uid,
                 mail::ClientWrite(collection, cur ? cur->data : json::object(), data,
                                   notices ? notices->data : json::object()),
                 session_);
      tx.Commit();
    } else if (collection == kMessages) {
      sql::Transaction tx(cloud_.db());
      auto cur = cloud_.Get(collection, uid);
      // Set is used for an update too, because ClientMessagesWrite has already worked the stored
      // members in. Its result is the whole document, so a command taken out is really gone.
      cloud_.Set(collection, uid, ClientMessagesWrite(cur ? cur->data : json::object(), data, replace), session_);
      tx.Commit();
    } else if (replace) {
      // Documents without special rules need no read first. The session goes along as the writer,
      // which keeps PollCloud from echoing the write back to this client.
      cloud_.Set(collection, uid, data, session_);
    } else {
      cloud_.Merge(collection, uid, data, session_);
    }
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("native: document ") + (replace ? "write" : "update") + " failed: " + e.what());
    return false;
  }
  return true;
}

void StandIn::WriteDocument(const std::string& collection, const std::string& text) {
  if (!Answerable(collection)) return;
  bool ok = WriteOwnDocument(collection, text, true);
  // The callback carries the collection alone; the reason of a failed write is found in the log,
  // where one was given.
  Send(ok ? "onFirestoreSetSuccess" : "onFirestoreSetFail", collection);
}

void StandIn::UpdateDocument(const std::string& collection, const std::string& translation, const std::string& text) {
  if (!Answerable(collection) || !Answerable(translation)) return;
  bool ok = WriteOwnDocument(collection, text, false);
  // `translation` plays no part in the write. It comes back unchanged so that the game can match
  // the answer to its request.
  Send(ok ? "onFirestoreUpdateSuccess" : "onFirestoreUpdateFail", collection + "|" + translation);
}

void StandIn::RunFunction(const std::string& name, const std::string& paramsText) {
  if (!Answerable(name) || name.empty()) {
    engine::Debug::LogError("native: a cloud function without a usable name can't be answered; dropped");
    return;
  }
  // No parameters means an empty object. Text that does not parse gives a value that is not an
  // object and is answered below as invalid-argument, not thrown.
  json params = paramsText.empty() ? json::object() : json::parse(paramsText, nullptr, false);
  // Taken out before the tests, so that a failure answer can carry the id as well and the game
  // knows which request it belongs to.
  json uniqueId;
  if (params.is_object())
    if (auto it = params.find("func_unique_id"); it != params.end()) uniqueId = *it;
  auto fail = [&](const std::string& code, const std::string& message) {
    json body{{"code", code}, {"message", message}};
    if (!uniqueId.is_null()) body["func_unique_id"] = uniqueId;
    Send("onCloudFunctionFailed", name + "|" + AnswerJson(body.dump()));
  };
  if (!params.is_object()) return fail("invalid-argument", "the parameters are not a JSON object");
  if (!IsValidId(name)) return fail("invalid-argument", "bad function name");
  if (!online()) return fail("unavailable", "the client is offline");
  const FunctionHandler* h = CloudFunctions::Find(name);
  if (!h) return fail("not-found", "no cloud function named " + name);
  FunctionCall call{name, accounts_->uid(), params, cloud_};
  FunctionResult r;
  try {
    r = (*h)(call);
  } catch (const std::exception& e) {
    return fail("internal", e.what());
  }
  // Raised when the handler reports a failure too, since it may have written before deciding. A
  // handler that threw has already returned above.
  cloudDirty_ = true;
  ServerClock::Record(false);
  // The id can be added to an object alone, so another body is wrapped: 5 becomes {"data":5}. An
  // id the handler set itself is kept.
  json body = r.body.is_object() ? r.body : json{{"data", r.body}};
  if (!uniqueId.is_null() && !body.contains("func_unique_id")) body["func_unique_id"] = uniqueId;
  if (r.ok)
    Send("onCloudFunctionResult", name + "|" + AnswerJson(body.dump()));
  else
    Send("onCloudFunctionFailed", name + "|" + AnswerJson(body.dump()));
}

void StandIn::SendChat(const std::string& url, const std::string& path, const std::string& text) {
  if (!IsValidPath(path)) {
    engine::Debug::LogError("native: chat message to a bad path refused");
    return;
  }
  auto msg = json::parse(text, nullptr, false);
  if (!msg.is_object()) {
    engine::Debug::LogError("native: chat message that is not a JSON object refused");
    return;
  }
  if (!online()) {
    engine::Debug::LogWarning("native: offline, chat message to " + path + " not sent");
    return;
  }
  bool teamRoom = false;
  std::string refusal;
  // The check (one help request an hour) and the post are one transaction, as a function call is.
  sql::Transaction tx(cloud_.db());
  // ClientChatRow decides by setting teamRoom. For a team's room the row it returns is posted in
  // place of the client's message, and a null row means refused with the reason in `refusal`.
  // Elsewhere the message goes in as it came.
  json row = league_->ClientChatRow(url, path, accounts_->uid(), msg, teamRoom, &refusal);
  if (teamRoom) {
    if (row.is_null()) {
      engine::Debug::LogWarning("native: a chat message to " + path + " was refused: " + refusal);
      // Leaving without Commit lets the transaction's destructor roll back what the check may have
      // written.
      return;
    }
    // The league is told of the posted row inside the same transaction, so its records and the
    // chat are saved together or not at all.
    league_->RowPosted(path, cloud_.PostChat(url, path, std::move(row)));
  } else {
    cloud_.PostChat(url, path, std::move(msg));
  }
  tx.Commit();
  // Chat has no writer test like the snapshots, so a sender who listens to the room hears this
  // message back, with the next poll.
  cloudDirty_ = true;
}

void StandIn::PollCloud(bool force) {
  // Returns before the flag is cleared: a change made while offline or without listeners still
  // causes a look as soon as both are there.
  if (!online() || (snapshots_.empty() && chats_.empty())) return;
  double now = Now();
  // Two ways in. A forced call or the flag goes straight to the listeners. Otherwise, at most once
  // per pollMs, the file's data version is compared and an unchanged one ends the call. The direct
  // way leaves lastDataVersion_ alone, so a later look may run once more, finding the listeners up
  // to date.
  if (!force && !cloudDirty_) {
    if (now - lastPoll_ < settings_.pollMs / 1000.0) return;
    lastPoll_ = now;
    int64_t v = cloud_.DataVersion();
    if (v == lastDataVersion_) return;
    lastDataVersion_ = v;
  }
  // Lowered before the listeners run, so one that fails does not cause a new look in each frame.
  cloudDirty_ = false;
  std::string uid = accounts_->uid();
  for (auto& [collection, l] : snapshots_) {
    // Without an account there is no document to look up. The listener stays as it is, so signing
    // in brings the first report.
    if (uid.empty()) continue;
    std::optional<LocalCloud::Document> d;
    try {
      d = cloud_.Get(collection, uid);
    } catch (const std::exception& e) {
      // Heard again only when the file changes; the other listeners are served meanwhile.
      engine::Debug::LogError(std::string("native: a snapshot of ") + collection + " can't be sent: " + e.what());
      continue;
    }
    // A missing document counts as version 0, so its appearing and its removal both show as a
    // change.
    int64_t version = d ? d->version : 0;
    if (!l.fresh && l.uid == uid && l.version == version) continue;
    // A client's own writes are not echoed back to it: that would answer every write-back of
    // the "messages" document with yet another snapshot.
    bool report = d && (l.fresh || l.uid != uid || d->writer != session_);
    // Noted even when nothing is sent. If version 4 was seen and this client writes 5, that stays
    // silent but 5 is remembered; another's write of 6 is then reported.
    l.fresh = false;
    l.uid = uid;
    l.version = version;
    if (report) Send("onFirestoreSnapshot", collection + "|" + AnswerJson(d->data.dump()));
  }
  for (auto& [key, l] : chats_) {
    const auto& [url, path] = key;
    // Out of the team (removed, left, another account signed in): the room says no more.
    if (!league_->MayReadRoom(url, path, uid)) continue;
    // A room skipped above keeps its state, so if the player may read it again, the listener goes
    // on from the revision it had reached.
    if (l.fresh) {
      // A new listener first hears the recent history, as added messages.
      l.fresh = false;
      // History and revision read together, so nothing added meanwhile is heard twice or lost.
      sql::Transaction tx(cloud_.db());
      l.lastRev = cloud_.ChatRevision(url, path);
      for (auto& m : cloud_.ChatLatest(url, path, settings_.chatHistory)) {
        // The highest number in the history marks what has been heard; later rows above it count
        // as added, the others as changed or removed.
        l.lastSeq = std::max(l.lastSeq, m.seq);
        Send("onChatMessage", AnswerJson(m.data.dump()));
      }
      tx.Commit();
      continue;
    }
    for (auto& m : cloud_.ChatChanges(url, path, l.lastRev)) {
      // `seq` tells which message it is and `rev` when it last changed. With lastSeq 7 and lastRev
      // 20, a row with seq 8 and rev 21 is a new message; seq 5 with rev 22 is a change to an old
      // one.
      l.lastRev = std::max(l.lastRev, m.rev);
      if (m.seq > l.lastSeq) {
        // Added since the last look; one removed before anyone heard of it stays unheard.
        if (m.removed) continue;
        // This needs new rows to come in rising seq: after 9, a first sight of 8 would be reported
        // as a change.
        l.lastSeq = m.seq;
        Send("onChatMessage", AnswerJson(m.data.dump()));
      } else {
        Send(m.removed ? "onChatMessageRemoved" : "onChatMessageChanged", AnswerJson(m.data.dump()));
      }
    }
  }
}

// --- adverts -------------------------------------------------------------------------------------

void StandIn::LoadRewardAdLater() {
  // Not ready from now on, so hasRewardAd is false and a show fails until the load is over.
  rewardedReady_ = false;
  std::weak_ptr<bool> alive = alive_;
  engine::MainThread::Post(
      [this, alive] {
        auto a = alive.lock();
        // The flag is tested before the settings because this function uses `this`, which may be
        // gone. The fill is looked at when the load ends, not when it began.
        if (!a || !*a || !settings_.rewardedFill) return;
        // Set in the same step as the message, so a game that asks hasRewardAd on hearing
        // onAdLoaded gets true.
        rewardedReady_ = true;
        engine::SendMessage(kListener, "onAdLoaded", "2");
      },
      settings_.rewardedLoadMs);
}

void StandIn::ShowRewardAd(const std::string& tag, int32_t rewardId) {
  if (!Answerable(tag)) return;
  std::string outcome = "reward";
  // Each show takes one outcome off the front, even if it then fails for lack of an advert; with
  // the list used up, shows end in a reward. ["closed","twice"] gives no reward first, a double
  // one next, then single ones.
  if (!settings_.rewardedOutcomes.empty()) {
    outcome = settings_.rewardedOutcomes.front();
    settings_.rewardedOutcomes.erase(settings_.rewardedOutcomes.begin());
  }
  if (!settings_.rewardedFill || !rewardedReady_ || outcome == "fail") {
    // A failed show sends this alone, with -1 in place of the reward id, and neither onAdShow nor
    // onVideoAdClosed.
    Send("onReceiveReward", "1|-1|" + tag);
    return;
  }
  // Reward 3 for the tag "spin" is sent as "0|3|spin".
  const std::string reward = "0|" + std::to_string(rewardId) + "|" + tag;
  Send("onAdShow", "2|" + tag);
  // "closed" leaves out the reward but still shows and closes; "twice" sends it two times, to try
  // the game's guard against double rewards. Other texts act like "reward". The reward is queued
  // ahead of the closing, with the same delay.
  if (outcome != "closed") Send("onReceiveReward", reward, settings_.adShowMs);
  if (outcome == "twice") Send("onReceiveReward", reward, settings_.adShowMs);
  Send("onVideoAdClosed", tag, settings_.adShowMs);
  // With a load time, the next advert starts loading now and not at the closing. Without one,
  // rewardedReady_ stays true and the announcement comes with the end of the show.
  if (settings_.rewardedLoadMs > 0)
    LoadRewardAdLater();
  else
    Send("onAdLoaded", "2", settings_.adShowMs);
}

void StandIn::ShowFullAd(const std::string& tag) {
  if (!Answerable(tag)) return;
  if (!settings_.interstitialFill) {
    Send("adShowFailed", tag + "|1");
    return;
  }
  Send("onAdShow", "1|" + tag);
  // The advert lasts adShowMs on top of the callback delay: with 50 and 1000, the show is told
  // after 50 ms and the closing after 1050.
  Send("onFullAdClosed", tag, settings_.adShowMs);
}

}  // namespace native
