/*
 * Keeps the local copy of the player's team state in step with the team server and offers the team
 * operations to the UI. An operation passes the level gate, usually raises the wait panel, and
 * hands LeagueSystem a parameter pack with a success and a failure handler; success handlers store
 * the returned player or team before calling the caller back. Start-up waits for the cloud save,
 * sends the init call, then loads the stored helps and resumes claims. Claims are recorded in
 * SaveUtils before they are sent, so they survive a restart. Chat functions read and write the
 * room owned by the service.
 */
#include "social/LeagueManager.h"

#include "core/TimerSystem.h"
#include "engine/MainThread.h"
#include "game/PlayerData.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SaveUtils.h"
#include "sdk/SdkHooks.h"
#include "sdk/SnapMessageSystem.h"
#include "ui/UISystem.h"

using namespace Torvel::League;
using Torvel::Chat::ChatMsg_Helps;
using Torvel::Chat::ChatMsgProfileCore;

namespace {
LeagueSystem& Service() {
  return LeagueSystem::Instance();
}
// Integer division drops the fraction, so 9.9 seconds count as 9. The result is negative when
// `later` is in fact the earlier time.
int64_t SecondsBetween(const engine::DateTimeOffset& later, const engine::DateTimeOffset& earlier) {
  return (later.UtcTicks() - earlier.UtcTicks()) / engine::TimeSpan::TicksPerSecond;
}
// Keeps the fraction, unlike SecondsBetween, and is negative for a time still ahead of the clock.
double SecondsSince(const engine::DateTimeOffset& t) {
  return static_cast<double>(Torvel::Timer::TimerSystem::UtcNow().UtcTicks() - t.UtcTicks()) /
         static_cast<double>(engine::TimeSpan::TicksPerSecond);
}
}  // namespace

engine::Event<LeagueManager::LeaguePtr>& LeagueManager::leagueInfoChange() {
  static engine::Event<LeaguePtr> e;
  return e;
}
// Returned by reference so that a caller can assign it. It is not cleared after use: each
// successful init answer calls it again.
LeagueManager::Callback& LeagueManager::InitSucessCB() {
  static Callback cb;
  return cb;
}
std::string LeagueManager::ChatUrl() {
  std::string url = Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_String("league_chat_url");
  return url.empty() ? "https://teams.kastel.local" : url;
}

// Level index 6 is still closed; 7 is the first that opens teams.
bool LeagueManager::IsOpenLeague() const {
  return TaskGoalsManager::Instance()->curLevelIndex > 6;
}
// False while no player record is loaded. RequestLeagueAsync relies on this before it dereferences
// leaguePlayerData.
bool LeagueManager::IsWaitOrReject() const {
  return leaguePlayerData && (leaguePlayerData->JoinState() == LeaguePlayerState::WaitForJoin ||
                              leaguePlayerData->AcceptState() == AcceptResultState::Reject);
}
// Needs both records, so it is false until the player and the team have been received.
bool LeagueManager::IsLeagueLeader() const {
  return leaguePlayerData && leagueData && leaguePlayerData->FirebaseID.value_or("") == leagueData->LeaderFirebaseID;
}
std::shared_ptr<Torvel::Chat::ChatSystem> LeagueManager::Room() const {
  return Service()._ChatSystem;
}

// One help request less than 3600 seconds old that can still be helped is enough, so the scan
// stops at the first. A request from 59 minutes ago counts, one from 61 minutes ago does not.
bool LeagueManager::IsShowRedPoint() const {
  auto room = Room();
  if (!room) return false;
  for (auto& m : *room->ChatMsg.ChatMessage_InOrder) {
    auto* h = dynamic_cast<ChatMsg_Helps*>(m.get());
    if (h && SecondsSince(h->sendDate) < 3600 && h->CanHelp()) return true;
  }
  return false;
}

// The panel is raised on page 3 only, while HideWait has no such condition: a page change during a
// call must not leave the panel up.
void LeagueManager::ShowWait() const {
  if (currentPage != 3) return;
  if (auto* ui = UISystem::Instance()) ui->ShowUI(std::make_shared<UIPanelDataBase>(kWaitPanel, UIShowLayer::Popup));
}
void LeagueManager::HideWait() {
  if (auto* ui = UISystem::Instance()) ui->HideUI(kWaitPanel);
}

void LeagueManager::AfterCloudSave(std::function<void()> then) {
  // The team server checks the level against the player's own cloud save, so that goes up first;
  // a save that takes too long does not hold the team call back for good.
  auto& sdk = Torvel::SdkHooks::Get();
  // No cloud save in this build (its owner not installed): nothing to wait for.
  if (!sdk.isCloudUploadInFlight) return then();
  // If nothing is in flight after this request, the first check below runs `then` before
  // AfterCloudSave returns. Callers cannot count on it being deferred.
  sdk.tryUploadToFirestoreData();
  // The function is shared so that it can post itself again. It starts with 50 left and goes down
  // by one per posted check, each posted with a delay of 100; at 0 `then` runs even if the upload
  // is still going.
  auto wait = std::make_shared<std::function<void(int)>>();
  *wait = [wait, then](int left) {
    if (left <= 0 || !Torvel::SdkHooks::Get().isCloudUploadInFlight()) {
      then();
      *wait = nullptr;  // no cycle left behind
      return;
    }
    engine::MainThread::Post(
        [wait, left] {
          if (*wait) (*wait)(left - 1);
        },
        100);
  };
  (*wait)(50);
}

void LeagueManager::InitLeagueManager() {
  // Cleared before the gate, so the flag stays false when teams are closed and until the server
  // has answered the init call.
  isInitSucess = false;
  if (!IsOpenLeague()) return;
  AfterCloudSave([this] { SendInit(); });
  auto& snap = Torvel::Firebase::SnapMessageSystem::Instance();
  for (const char* key : {"league_join", "league_leader", "league_change"}) {
    // Removing the key first keeps one listener per key when init runs again; otherwise each
    // notice would be handled once per init.
    snap.RemoveListener(key);
    const bool joinAnswer = std::string(key) == "league_join";
    snap.AddListener(key, [joinAnswer](const nlohmann::json&) { LeagueManager::Instance()->OnNotice(joinAnswer); });
  }
}

void LeagueManager::SendInit() {
  if (!IsOpenLeague()) return;
  // The pack is a local passed by address, as in the other calls here, so the pointer is good only
  // until the call returns.
  InitCloudFuncParams p{PlayerData::GetLocalPlayerName(), std::nullopt, TaskGoalsManager::Instance()->curLevelIndex};
  Service().InitLeagueAsync(
      &p, ChatUrl(), nullptr,
      [this](PlayerPtr player, LeaguePtr team) {
        isInitSucess = true;
        // Both records are stored before the follow-up calls, since RequestLeagueAsync and
        // ClaimOpenHelps read leaguePlayerData to decide whether they have work.
        leaguePlayerData = player;
        leagueData = team;
        if (player && player->AcceptState() == AcceptResultState::Accept)
          ProcessJoinCallBackLeagueAsync(nullptr, nullptr);
        RequestLeagueAsync(nullptr, nullptr);
        // The stored helps must be in memory before any claim is answered. An answer appends to
        // the list and saves all of it, which would overwrite helps still only on disk.
        LoadData();
        ClaimOpenHelps();
        if (InitSucessCB()) InitSucessCB()();
      },
      [](const std::string&) {});
}

// The notice's own content is ignored: it only triggers a fresh read of player and team. Listeners
// of leagueInfoChange are told after both are stored, and get null if the answer had no team.
void LeagueManager::OnNotice(bool joinAnswer) {
  RequestMyselfLeagueAsync(
      [this, joinAnswer](LeaguePtr team) {
        if (joinAnswer && leaguePlayerData && leaguePlayerData->AcceptState() == AcceptResultState::Accept)
          ProcessJoinCallBackLeagueAsync(nullptr, nullptr);
        leagueInfoChange().Invoke(team);
      },
      nullptr);
}

// Returns from the function that uses it, so when teams are closed neither the success nor the
// error callback runs. Callers must not wait for one.
#define LEAGUE_GATE \
  if (!IsOpenLeague()) return

void LeagueManager::SearchLeague(const std::string& leagueName, std::function<void(std::vector<LeaguePtr>)> callback,
                                 ErrorCallBack errorCallBack) {
  LEAGUE_GATE;
  ShowWait();
  SearchCloudFuncParams p{leagueName, 50};
  Service().SearchLeagueAsync(
      &p,
      [callback](std::vector<LeaguePtr> list) {
        HideWait();
        // The result is moved straight to the caller; nothing of a search is kept in the manager.
        if (callback) callback(std::move(list));
      },
      [errorCallBack](const std::string&) {
        HideWait();
        if (errorCallBack) errorCallBack();
      });
}

void LeagueManager::GetRecommendLeague(std::function<void(std::vector<LeaguePtr>)> callback,
                                       ErrorCallBack errorCallBack) {
  LEAGUE_GATE;
  ShowWait();
  RecommendCloudFuncParams p{30};
  Service().RecomendLeagueAsync(
      &p,
      [callback](std::vector<LeaguePtr> list) {
        HideWait();
        if (callback) callback(std::move(list));
      },
      [errorCallBack](const std::string&) {
        HideWait();
        if (errorCallBack) errorCallBack();
      });
}

namespace {
// The shared failure handler: it hides the wait panel, drops the error text and accepts an empty
// callback. CreateLeague has its own handler because its caller receives the text.
FailCB HideThen(LeagueManager::ErrorCallBack e) {
  return [e](const std::string&) {
    if (auto* ui = UISystem::Instance()) ui->HideUI(LeagueManager::kWaitPanel);
    if (e) e();
  };
}
}  // namespace

void LeagueManager::CancelJoinLeague(Callback callback, ErrorCallBack errorCallBack) {
  LEAGUE_GATE;
  ShowWait();
  // The team to cancel comes from the player record. Without a record the id is sent as nullopt.
  CancelJoinCloudFuncParams p{leaguePlayerData ? leaguePlayerData->JoinLeagueID : std::nullopt};
  Service().CancelJoinLeagueAsync(
      &p,
      [this, callback](PlayerPtr player) {
        HideWait();
        leaguePlayerData = player;
        if (callback) callback();
      },
      HideThen(errorCallBack));
}

// Raises no wait panel, because OnNotice also runs it in the background. The team is replaced by
// whatever comes back, null included.
void LeagueManager::RequestMyselfLeagueAsync(std::function<void(LeaguePtr)> callback, ErrorCallBack errorCallBack) {
  LEAGUE_GATE;
  Service().RequestMyselfLeagueAsync(
      [this, callback](PlayerPtr player, LeaguePtr team) {
        leaguePlayerData = player;
        leagueData = team;
        if (callback) callback(team);
      },
      [errorCallBack](const std::string&) {
        if (errorCallBack) errorCallBack();
      });
}

// The team goes to the callback only, so looking at another team does not disturb leagueData or
// otherLeagueData.
void LeagueManager::RequestOtherLeagueAsync(const RequestOtherParams& p, std::function<void(LeaguePtr)> callback,
                                            ErrorCallBack errorCallBack) {
  LEAGUE_GATE;
  ShowWait();
  Service().RequestOtherLeagueAsync(
      &p,
      [callback](LeaguePtr team) {
        HideWait();
        if (callback) callback(team);
      },
      HideThen(errorCallBack));
}

void LeagueManager::CreateLeague(CreateCloudFuncParams p, Callback callback,
                                 std::function<void(const std::string&)> errorCallBack) {
  LEAGUE_GATE;
  // Overrides whatever maxCount the caller set; `p` is taken by value so that the caller's copy
  // stays unchanged.
  p.maxCount = 50;
  // A join request still waiting is withdrawn before the create call is sent.
  if (leaguePlayerData && leaguePlayerData->JoinState() == LeaguePlayerState::WaitForJoin)
    CancelJoinLeague(nullptr, nullptr);
  ShowWait();
  Service().CreateLeagueAsync(
      &p,
      [this, callback](PlayerPtr player, LeaguePtr team) {
        leaguePlayerData = player;
        leagueData = team;
        HideWait();
        if (callback) callback();
      },
      [errorCallBack](const std::string& text) {
        HideWait();
        if (errorCallBack) errorCallBack(text);
      });
}

void LeagueManager::JoinLeague(const JoinCloudFuncParams& p, Callback callback, ErrorCallBack errorCallBack) {
  ShowWait();
  LEAGUE_GATE;
  // The team's level limit is checked against the cloud save: the latest level goes up first.
  AfterCloudSave([this, p, callback, errorCallBack] {
    // This may run long after JoinLeague has returned, so it uses the copies held by the lambda
    // and not the caller's reference.
    Service().JoinLeagueAsync(
        &p,
        [this, callback](PlayerPtr player, LeaguePtr team) {
          HideWait();
          leaguePlayerData = player;
          leagueData = team;
          // If the answer is a wait or a refusal, the team applied to is fetched as well and ends
          // up in otherLeagueData.
          if (IsWaitOrReject()) RequestLeagueAsync(nullptr, nullptr);
          if (callback) callback();
        },
        HideThen(errorCallBack));
  });
}

void LeagueManager::LeaveLeague(Callback callback, ErrorCallBack errorCallBack) {
  LEAGUE_GATE;
  ShowWait();
  Service().LeaveLeagueAsync(
      [this, callback](PlayerPtr player) {
        HideWait();
        leaguePlayerData = player;
        if (callback) callback();
      },
      HideThen(errorCallBack));
}

namespace {
// The operations whose answer is the team alone.
template <class Params, class Call>
void TeamCall(LeagueManager& m, const Params& p, Call call, LeagueManager::Callback callback,
              LeagueManager::ErrorCallBack errorCallBack, bool storeFirst = false) {
  (LeagueSystem::Instance().*call)(
      &p,
      [&m, callback, storeFirst](LeagueManager::LeaguePtr team) {
        // `storeFirst` decides whether leagueData is replaced before or after the panel is hidden,
        // which matters to code that reads the team while the panel closes. RemoveMember passes
        // true. Either way the callback sees the new team.
        if (storeFirst) m.leagueData = team;
        if (auto* ui = UISystem::Instance()) ui->HideUI(LeagueManager::kWaitPanel);
        if (!storeFirst) m.leagueData = team;
        if (callback) callback();
      },
      HideThen(errorCallBack));
}
}  // namespace

// Only the team record is replaced. IsLeagueLeader follows at once, because it compares the
// player's id with the leader stored in that team.
void LeagueManager::ChangeLeader(const ChangeLeaderCloudFuncParams& p, Callback callback, ErrorCallBack errorCallBack) {
  LEAGUE_GATE;
  ShowWait();
  TeamCall(*this, p, &LeagueSystem::ChangeLeaderAsync, callback, errorCallBack);
}
void LeagueManager::RemoveMember(const RemoveMemberCloudFuncParams& p, Callback callback, ErrorCallBack errorCallBack) {
  LEAGUE_GATE;
  ShowWait();
  TeamCall(*this, p, &LeagueSystem::RemoveMemberAsync, callback, errorCallBack, true);
}
void LeagueManager::ChangeLeagueInfo(const ChangeLeagueInfoCloudFuncParams& p, Callback callback,
                                     ErrorCallBack errorCallBack) {
  LEAGUE_GATE;
  ShowWait();
  TeamCall(*this, p, &LeagueSystem::ChangeLeagueInfoAsync, callback, errorCallBack);
}
// Takes no error callback: a failure just hides the wait panel.
void LeagueManager::HelpOthers(const AddHelpsParams& p, Callback callback) {
  LEAGUE_GATE;
  ShowWait();
  TeamCall(*this, p, &LeagueSystem::HelpOthersAsync, callback, nullptr);
}
void LeagueManager::ProcessJoinLeague(const ProcessJoinCloudFuncParams& p, Callback callback,
                                      ErrorCallBack errorCallBack) {
  LEAGUE_GATE;
  ShowWait();
  TeamCall(*this, p, &LeagueSystem::ProcessJoinLeagueAsync, callback, errorCallBack);
}

void LeagueManager::UpdateDataAsync(const UpdateCloudFuncParams& p, Callback callback, ErrorCallBack errorCallBack) {
  LEAGUE_GATE;
  ShowWait();
  Service().UpdateDataAsync(
      &p,
      [this, callback](PlayerPtr player, LeaguePtr team) {
        HideWait();
        leaguePlayerData = player;
        leagueData = team;
        if (callback) callback();
      },
      HideThen(errorCallBack));
}

namespace {
// Claims sent and not answered yet: claim id -> message id.
nlohmann::json PendingClaims() {
  // Parsing is told not to throw. Empty or damaged text gives a discarded value, which is no
  // object, so it counts as no pending claims.
  auto j = nlohmann::json::parse(SaveUtils::GetString(LeagueManager::kPendingClaimsKey), nullptr, false);
  return j.is_object() ? j : nlohmann::json::object();
}
void SavePendingClaims(const nlohmann::json& pending) {
  // With the last claim answered the key is removed, so no empty object stays in the save.
  if (pending.empty())
    SaveUtils::DeleteKey(LeagueManager::kPendingClaimsKey);
  else
    SaveUtils::SetString(LeagueManager::kPendingClaimsKey, pending.dump());
}
}  // namespace

void LeagueManager::ClaimHelpsAsync(const ClaimHelpsParams& p, Callback callback, ErrorCallBack errorCallBack) {
  LEAGUE_GATE;
  // A claim without a message id is dropped silently; neither callback runs.
  if (!p.message_id || p.message_id->empty()) return;
  ClaimHelpsParams claim = p;
  // A resumed claim arrives with its id and must keep it, or the server could not match it to the
  // first attempt. A new one is built from message id, milliseconds and counter, such as
  // "m1-1700000000000-3"; the counter separates two claims made in the same millisecond.
  if (!claim.claim_id) {
    const int64_t ms = Torvel::Timer::TimerSystem::UtcNow().ToUnixTimeMilliseconds();
    claim.claim_id = *claim.message_id + "-" + std::to_string(ms) + "-" + std::to_string(++claimCount_);
  }
  // Recorded before the call, as a mail claim is: killed after the server's write, the next start
  // sends the same claim again and the server answers with the same helps.
  auto pending = PendingClaims();
  // Keyed by claim id, so recording a resumed claim again just rewrites its own entry, and two
  // claims on one message do not overwrite each other.
  pending[*claim.claim_id] = *claim.message_id;
  SavePendingClaims(pending);
  // The call waits for the next frame, so the record is on disk before it.
  engine::MainThread::Post([this, claim, callback, errorCallBack] {
    Service().ClaimHelpsAsync(
        &claim,
        [this, claim, callback](std::vector<ChatMsgProfileCore> list) {
          for (auto& e : list) chatMsgProfileCores.push_back(e);
          // Saved before the pending record is erased. Killed between the two steps, the claim is
          // sent again at the next start; in the opposite order the helps could be lost.
          SaveData();
          // Read again and not taken from the copy made before the call: other claims may have
          // been added or answered meanwhile, and writing the old copy back would undo that.
          auto left = PendingClaims();
          left.erase(*claim.claim_id);
          SavePendingClaims(left);
          if (callback) callback();
        },
        [claim, errorCallBack](const std::string& text) {
          // A refused or failed call took nothing (the server commits a call whole); one never
          // answered stays for the next start.
          (void)text;
          // The failure handler also re-reads the record, so that only this claim is taken out.
          auto left = PendingClaims();
          left.erase(*claim.claim_id);
          SavePendingClaims(left);
          if (auto* ui = UISystem::Instance()) ui->HideUI(LeagueManager::kWaitPanel);
          if (errorCallBack) errorCallBack();
        });
  });
}

void LeagueManager::ClaimOpenHelps() {
  LEAGUE_GATE;
  // Claims a kill cut off first, under their own ids.
  const nlohmann::json pending = PendingClaims();
  // Loops over its own copy, because ClaimHelpsAsync rewrites the stored record on each pass.
  // Entries whose value is not a string are skipped.
  for (auto& [claimId, messageId] : pending.items())
    if (messageId.is_string())
      ClaimHelpsAsync(ClaimHelpsParams{messageId.get<std::string>(), claimId}, nullptr, nullptr);
  // Then the open requests as the server lists them, however far back in the room they are.
  if (!leaguePlayerData || leaguePlayerData->JoinState() != LeaguePlayerState::InLeague) return;
  // These carry no claim id, so ClaimHelpsAsync makes a new one for each message.
  for (auto& id : leaguePlayerData->OpenHelpIDs) ClaimHelpsAsync(ClaimHelpsParams{id}, nullptr, nullptr);
}

// Runs without a wait panel, since SendInit and OnNotice start it in the background once the
// player's request has been accepted.
void LeagueManager::ProcessJoinCallBackLeagueAsync(Callback callback, ErrorCallBack errorCallBack) {
  LEAGUE_GATE;
  Service().ProcessJoinCallBackLeagueAsync(
      [this, callback](PlayerPtr player, LeaguePtr team) {
        leaguePlayerData = player;
        leagueData = team;
        if (callback) callback();
      },
      [errorCallBack](const std::string&) {
        if (errorCallBack) errorCallBack();
      });
}

void LeagueManager::RequestLeagueAsync(Callback callback, ErrorCallBack errorCallBack) {
  // Takes the place of the level gate here and also guarantees that leaguePlayerData is set for
  // the next line.
  if (!IsWaitOrReject()) return;
  RequestOtherParams p{leaguePlayerData->JoinLeagueID};
  Service().RequestOtherLeagueAsync(
      &p,
      [this, callback](LeaguePtr team) {
        if (callback) callback();
        otherLeagueData = team;
      },
      [errorCallBack](const std::string&) {
        if (errorCallBack) errorCallBack();
      });
}

void LeagueManager::SendLeagueChatMsg(const std::string& content) {
  auto room = Room();
  // Without an open feature, a room and a player record the text is dropped, and the caller gets
  // no sign of it.
  if (!IsOpenLeague() || !room || !leaguePlayerData) return;
  Torvel::Chat::ChatMsg_Text msg(leaguePlayerData->FirebaseID, leaguePlayerData->PlayerName,
                                 leaguePlayerData->PlayerAvatar, content, std::nullopt);
  room->SendChatMessage(&msg);
}

void LeagueManager::RequestHelp() {
  auto room = Room();
  if (!IsOpenLeague() || !room || !leaguePlayerData) return;
  ChatMsg_Helps msg(leaguePlayerData->FirebaseID, leaguePlayerData->PlayerName, leaguePlayerData->PlayerAvatar, 5,
                    std::nullopt);
  // Requests are at least 10 whole seconds apart: after 9.9 seconds the difference is 9 and the
  // request is dropped, after 10 it goes out.
  if (SecondsBetween(msg.sendDate, timeOffset) < 10) return;
  // Moved forward only for a request that is sent, so refused taps do not lengthen the wait.
  timeOffset = msg.sendDate;
  room->SendChatMessage(&msg);
}

// Returns the messages in room order, leaving out help requests that are over an hour old or
// already full. Messages of other kinds pass whatever their age. The pointers are shared with the
// room, so a change to a message shows in both.
std::vector<Torvel::Chat::ChatMsgPtr> LeagueManager::GetLeagueChatData() const {
  std::vector<Torvel::Chat::ChatMsgPtr> out;
  auto room = Room();
  if (!IsOpenLeague() || !room) return out;
  for (auto& m : *room->ChatMsg.ChatMessage_InOrder) {
    if (auto* h = dynamic_cast<ChatMsg_Helps*>(m.get())) {
      if (SecondsSince(h->sendDate) > 3600) continue;
      // A request with 4 helps is still listed; the fifth takes it out.
      if (h->current_helps && h->current_helps->size() > 4) continue;
    }
    out.push_back(m);
  }
  return out;
}

// MinValue means that no request is known, which also covers a closed feature, no room and no
// player record.
engine::DateTimeOffset LeagueManager::GetNearHelpTimeOffset() const {
  auto room = Room();
  if (!IsOpenLeague() || !room || !leaguePlayerData) return engine::DateTimeOffset::MinValue();
  engine::DateTimeOffset last = engine::DateTimeOffset::MinValue();
  // Read once a second by the joined view: compared in place, no copies of the uids.
  static const std::string kNone;
  const std::string& me = leaguePlayerData->FirebaseID ? *leaguePlayerData->FirebaseID : kNone;
  // There is no early exit: the last match in room order wins. If that is 10:00 and the server's
  // HelpDate is 10:20, the result is 10:20.
  for (auto& m : *room->ChatMsg.ChatMessage_InOrder)
    if (m->speakerUID && m->msgType == "helps" && *m->speakerUID == me) last = m->sendDate;
  // The server's record counts too: a request older than the room's history still starts the hour.
  if (leaguePlayerData->HelpDate.UtcTicks() > last.UtcTicks()) last = leaguePlayerData->HelpDate;
  return last;
}

// Takes the helps in the order they were claimed, since ClaimHelpsAsync appends at the back. An
// empty list is left alone and still saved.
void LeagueManager::ClearChatMsgProfileCoresItem() {
  if (!chatMsgProfileCores.empty()) chatMsgProfileCores.erase(chatMsgProfileCores.begin());
  SaveData();
}

void LeagueManager::LoadData() {
  if (!SaveUtils::HasKey(kSaveKey)) return;
  try {
    auto j = nlohmann::json::parse(SaveUtils::GetString(kSaveKey));
    if (!j.is_array()) throw std::invalid_argument("not a list");
    // Filled aside and moved in only when every entry has been read, so one bad entry cannot leave
    // a half-loaded list. The handler then deletes the stored text, which would fail again at each
    // start.
    std::vector<ChatMsgProfileCore> list;
    for (auto& e : j) list.push_back(ChatMsgProfileCore::FromJson(e));
    chatMsgProfileCores = std::move(list);
  } catch (...) {
    SaveUtils::DeleteKey(kSaveKey);
  }
}

void LeagueManager::SaveData() {
  try {
    nlohmann::json j = nlohmann::json::array();
    for (auto& p : chatMsgProfileCores) j.push_back(p.ToJson());
    // dump() throws on text that is not valid UTF-8. The handler then empties both the list and
    // the key, so memory and disk still agree.
    SaveUtils::SetString(kSaveKey, j.dump());
  } catch (...) {
    chatMsgProfileCores.clear();
    SaveUtils::DeleteKey(kSaveKey);
  }
}
