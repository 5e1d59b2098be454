/*
 * Sends the team operations to cloud functions and turns the answers into records. An operation
 * checks its parameters, builds the JSON with ToJson and hands Send an answer handler, usually
 * made by PlayerAndTeam, TeamOnly, TeamList or PlayerOnly, which parses the text and calls ok or
 * fail. Refused parameters return at once: nothing is sent and neither callback runs, so a caller
 * waiting on one must check its input first. The handlers also drive the shared _ChatSystem, which
 * starts listening once a team is read and stops when the player has left.
 */
#include "social/LeagueSystem.h"

#include "core/Resettable.h"
#include "core/TimerSystem.h"
#include "engine/Clock.h"
#include "sdk/FirebaseSystem.h"

namespace Torvel::League {

using nlohmann::json;

namespace {
// An absent text is sent as an explicit JSON null, so the key stays in the request. PutUnlessNull
// is the counterpart that leaves the key out.
json T(const OptText& t) {
  return t ? json(*t) : json();
}
// Only an absent text is left out; an empty one is still written.
void PutUnlessNull(json& j, const char* key, const OptText& t) {
  if (t) j[key] = *t;
}
bool Filled(const OptText& t) {
  return t && !t->empty();
}
}  // namespace

json InitCloudFuncParams::ToJson() const {
  json j{{"name", T(playerName)}};
  PutUnlessNull(j, "avatar", playerAvatar);
  j["score"] = score;
  return j;
}
json SearchCloudFuncParams::ToJson() const {
  // nlohmann makes an object of this list because each inner pair starts with a string.
  return json{{"key", T(leagueName)}, {"count", maxCount}};
}
json RecommendCloudFuncParams::ToJson() const {
  return json{{"count", recommend_count}};
}
json CreateCloudFuncParams::ToJson() const {
  json j{{"name", T(leagueName)}};
  PutUnlessNull(j, "flag", leagueFlag);
  PutUnlessNull(j, "lang", leagueLanguage);
  j["type"] = T(leagueType);
  j["desc"] = T(leagueDescription);
  j["count"] = maxCount;
  j["limit"] = limitCount;
  return j;
}
json UpdateCloudFuncParams::ToJson() const {
  return json{{"name", T(playerName)}, {"avatar", T(playerAvatar)}, {"score", score}};
}
// Shares the create fields so both requests stay alike. The values are passed by position, so a
// change to the field order of CreateCloudFuncParams must be repeated here.
json ChangeLeagueInfoCloudFuncParams::ToJson() const {
  json j =
      CreateCloudFuncParams{leagueName, leagueFlag, leagueLanguage, leagueType, leagueDescription, maxCount, limitCount}
          .ToJson();
  j["league_id"] = T(leagueID);
  return j;
}
json ChangeLeaderCloudFuncParams::ToJson() const {
  return json{{"league_id", T(leagueID)}, {"member_uid", T(firebaseID)}};
}
// Unlike the change of leader, this request names just the member and carries no team id.
json RemoveMemberCloudFuncParams::ToJson() const {
  return json{{"member_uid", T(firebaseID)}};
}
json JoinCloudFuncParams::ToJson() const {
  return json{{"league_id", T(leagueID)}};
}
json CancelJoinCloudFuncParams::ToJson() const {
  return json{{"league_id", T(leagueID)}};
}
json ProcessJoinCloudFuncParams::ToJson() const {
  return json{{"accept", acceptJoin}, {"join_id", T(player_id)}, {"league_id", T(league_id)}};
}
json AddHelpsParams::ToJson() const {
  return json{{"add_helps", add_helps}, {"message_id", T(message_id)}};
}
// claim_id is left out when unset, rather than sent as null.
json ClaimHelpsParams::ToJson() const {
  json j{{"message_id", T(message_id)}};
  if (claim_id) j["claim_id"] = *claim_id;
  return j;
}
json RequestOtherParams::ToJson() const {
  return json{{"league_id", T(league_id)}};
}

// Once the reset callback has emptied s, the next call builds a new instance, so a reference
// should not be kept across a reset.
LeagueSystem& LeagueSystem::Instance() {
  static std::unique_ptr<LeagueSystem> s;
  static bool registered = false;
  core::EnsureReset(&s, registered, [] { s.reset(); });
  if (!s) s.reset(new LeagueSystem());
  return *s;
}

// The id is the Unix time in milliseconds: ticks divided by 10000, less the milliseconds between
// year 1 and 1970. Ids strictly rise within one instance, even if the clock stands still or goes
// back: after 5000, a clock reading 4000 gives 5001.
std::string LeagueSystem::NextRequestId() {
  int64_t now = engine::Clock::Current().UtcNow().Ticks() / 10000 - 62135596800000LL;
  // Two calls in one millisecond must not share an answer.
  if (now <= lastRequestMs_) now = lastRequestMs_ + 1;
  lastRequestMs_ = now;
  return std::to_string(now);
}

void LeagueSystem::Send(const std::string& function, const json& params, std::function<void(const std::string&)> answer,
                        FailCB fail) {
  try {
    Torvel::Firebase::FirebaseSystem::Instance().ExecuteCloudFunctionAsync(
        function, params,
        [answer](const std::string& text) {
          // Stops whatever the handler throws, including from the caller's ok callback, before it
          // reaches the Firebase layer.
          try {
            answer(text);
          } catch (...) {
          }
        },
        [fail](const std::string& text) {
          // A failed call passes its text on unchanged, while the answer handlers pass fixed codes
          // or the server's message. A fail callback has to cope with both kinds.
          if (fail) fail(text);
        },
        NextRequestId());
  } catch (...) {
  }
}

// --- parsing ---------------------------------------------------------------------------------------

bool LeagueSystem::TryParseResultDataJson(const std::string& text, json& data) {
  // Accepts only an envelope such as {"result":"ok","data":{...}}. Another result, or data that is
  // no object, gives false and leaves the output as it was.
  try {
    json j = json::parse(text);
    if (!j.is_object()) return false;
    auto r = wire::Text(j, "result");
    if (!r || *r != "ok" || !j.contains("data") || !j["data"].is_object()) return false;
    data = j["data"];
    return true;
  } catch (...) {
    return false;
  }
}
// The output is cleared first, so after false it is empty and not left over from an earlier call.
// A message that is not a string is given as its JSON text.
bool LeagueSystem::TryParseMessageJson(const std::string& text, std::string& message) {
  message.clear();
  try {
    json j = json::parse(text);
    auto m = wire::Text(j, "message");
    if (!m) return false;
    message = *m;
    return true;
  } catch (...) {
    return false;
  }
}
// The pointer is reset first, so a failed read leaves null rather than the caller's previous
// player.
bool LeagueSystem::TryParsePlayerData(const json& data, PlayerPtr& player) {
  player.reset();
  if (!data.is_object() || !data.contains("player")) return false;
  player = LeaguePlayerData::FromJson(data["player"]);
  return player != nullptr;
}
bool LeagueSystem::TryParseLeagueData(const json& data, LeaguePtr& team) {
  team.reset();
  if (!data.is_object()) return false;
  auto it = data.find("league");
  // An empty object counts as no team, the same as a missing key.
  if (it == data.end() || !it->is_object() || it->empty()) return false;
  auto t = std::make_shared<LeagueData>();
  // The team is handed out only after a full read, since FromJObject may leave a half-filled
  // object behind.
  if (!t->FromJObject(&*it)) return false;
  team = t;
  return true;
}
// "leagues" is an object whose keys are ignored. An empty entry is skipped, but one that is no
// object rejects the whole list: a good team, {} and 5 give false and no teams, while without the
// 5 the result is true with one team.
bool LeagueSystem::TryParseLeagueDataList(const json& data, std::vector<LeaguePtr>& teams) {
  teams.clear();
  if (!data.is_object()) return false;
  auto it = data.find("leagues");
  if (it == data.end() || !it->is_object()) return false;
  for (auto e = it->begin(); e != it->end(); ++e) {
    if (!e->is_object()) {
      teams.clear();
      return false;
    }
    if (e->empty()) continue;
    auto t = std::make_shared<LeagueData>();
    // A team that does not read is left out of the list.
    if (t->FromJObject(&*e)) teams.push_back(t);
  }
  return true;
}

// --- operations --------------------------------------------------------------------------------------

namespace {
// A null player and a player without a team both give empty text, so callers need one test.
std::string TeamId(const PlayerPtr& p) {
  return p && p->LeagueID ? *p->LeagueID : "";
}
// The server's message wins whenever the answer carries one, and the fallback code covers text
// that is not JSON.
std::string FailText(const std::string& text, const char* fallback) {
  std::string m;
  return LeagueSystem::TryParseMessageJson(text, m) ? m : fallback;
}
}  // namespace

namespace {
// How an answer of the player and the team reads. Every call that answers both shares it: the
// texts it fails with, whether a player still waiting for acceptance counts as teamless, and
// whether the team's chat starts once the team is read.
struct PlayerTeamAnswer {
  // These codes go to the fail callback; operations override them where their callers expect
  // another text.
  const char* playerFail = "parse_json_error";
  bool playerFailMessage = false;  // the server's message first, when it gave one
  const char* teamFail = "parse_json2_error";
  bool teamFailMessage = false;
  bool teamAlways = false;  // the team is read even for a player without one
  // Matters when the player record already names a team but its join result is still "wait": ok
  // then gets a null team and the chat stays off.
  bool waitingHasNoTeam = false;
  bool startChat = false;
};

// Reads the player first, then decides whether a team is expected, and only then reads the team. A
// null team passed to ok therefore means the player has none yet; an expected team that cannot be
// read goes to fail.
std::function<void(const std::string&)> PlayerAndTeam(LeagueSystem* system, PlayerLeagueCB ok, FailCB fail,
                                                      PlayerTeamAnswer how) {
  return [system, ok, fail, how](const std::string& text) {
    auto failWith = [&](const char* fallback, bool message) {
      if (fail) fail(message ? FailText(text, fallback) : fallback);
    };
    json data;
    PlayerPtr player;
    if (!LeagueSystem::TryParseResultDataJson(text, data) || !LeagueSystem::TryParsePlayerData(data, player)) {
      failWith(how.playerFail, how.playerFailMessage);
      return;
    }
    // TeamId covers the empty case, so AcceptState is asked only for a player who names a team.
    const bool teamless =
        TeamId(player).empty() || (how.waitingHasNoTeam && player->AcceptState() == AcceptResultState::Wait);
    if (teamless && !how.teamAlways) {
      if (ok) ok(player, nullptr);
      return;
    }
    LeaguePtr team;
    if (!LeagueSystem::TryParseLeagueData(data, team)) {
      failWith(how.teamFail, how.teamFailMessage);
      return;
    }
    // Listening starts before ok runs, so the callback can already rely on the team's room.
    if (how.startChat) system->_ChatSystem->StartListenChat(TeamId(player));
    if (ok) ok(player, team);
  };
}

// With messageOnFail the user can be shown the server's own reason; without it fail gets the fixed
// code even if the server sent a message.
std::function<void(const std::string&)> TeamOnly(LeagueCB ok, FailCB fail, bool messageOnFail,
                                                 const char* failText = "parse_json_error") {
  return [ok, fail, messageOnFail, failText](const std::string& text) {
    json data;
    LeaguePtr team;
    if (!LeagueSystem::TryParseResultDataJson(text, data) || !LeagueSystem::TryParseLeagueData(data, team)) {
      if (fail) fail(messageOnFail ? FailText(text, failText) : failText);
      return;
    }
    if (ok) ok(team);
  };
}

// An empty list is a success and goes to ok; fail is for an answer that cannot be read.
std::function<void(const std::string&)> TeamList(LeagueListCB ok, FailCB fail) {
  return [ok, fail](const std::string& text) {
    json data;
    std::vector<LeaguePtr> list;
    if (!LeagueSystem::TryParseResultDataJson(text, data) || !LeagueSystem::TryParseLeagueDataList(data, list)) {
      if (fail) fail("parse_json_error");
      return;
    }
    if (ok) ok(list);
  };
}

// `before` runs after the player has been read and ahead of ok, so a failed answer has no side
// effect.
std::function<void(const std::string&)> PlayerOnly(PlayerCB ok, FailCB fail, std::function<void()> before = nullptr) {
  return [ok, fail, before](const std::string& text) {
    json data;
    PlayerPtr player;
    if (!LeagueSystem::TryParseResultDataJson(text, data) || !LeagueSystem::TryParsePlayerData(data, player)) {
      if (fail) fail("parse_json_error");
      return;
    }
    if (before) before();
    if (ok) ok(player);
  };
}
}  // namespace

void LeagueSystem::InitLeagueAsync(const InitCloudFuncParams* p, const std::string& chatURL,
                                   std::shared_ptr<Torvel::Chat::ChatSystem> chatModule, PlayerLeagueCB ok,
                                   FailCB fail) {
  // The check comes before the chat is touched, so a refused call leaves the current room running.
  // A score of 0 is accepted here.
  if (!p || p->score < 0) return;
  // The old chat must stop before the pointer is swapped, or it would go on listening with nothing
  // here left to stop it. A null chatModule keeps the present one.
  _ChatSystem->StopListenChat();
  if (chatModule) _ChatSystem = chatModule;
  // The address must be set before the request goes out, because the answer starts the listening.
  _ChatSystem->InitSystem(chatURL);
  PlayerTeamAnswer how;
  how.playerFail = "parse_player_json_error";
  how.teamFail = "parse_league_json_error";
  how.startChat = true;
  Send("league-init", p->ToJson(), PlayerAndTeam(this, ok, fail, how), fail);
}

void LeagueSystem::SearchLeagueAsync(const SearchCloudFuncParams* p, LeagueListCB ok, FailCB fail) {
  if (!p || p->maxCount <= 0) return;
  Send("league-search", p->ToJson(), TeamList(ok, fail), fail);
}

void LeagueSystem::RecomendLeagueAsync(const RecommendCloudFuncParams* p, LeagueListCB ok, FailCB fail) {
  if (!p || p->recommend_count <= 0) return;
  Send("league-recommend", p->ToJson(), TeamList(ok, fail), fail);
}

void LeagueSystem::CreateLeagueAsync(const CreateCloudFuncParams* p, PlayerLeagueCB ok, FailCB fail) {
  if (!p || !Filled(p->leagueName) || p->maxCount <= 0) return;
  PlayerTeamAnswer how;
  how.playerFailMessage = true;
  how.teamFail = "parse_json_error";
  how.teamFailMessage = true;
  // A created team has to come back with the answer: without this, a player record lacking a team
  // id would count as success with a null team.
  how.teamAlways = true;
  how.startChat = true;
  Send("league-create", p->ToJson(), PlayerAndTeam(this, ok, fail, how), fail);
}

// request and update: the player, and the team when the player has one; the chat is not touched.
void LeagueSystem::RequestMyselfLeagueAsync(PlayerLeagueCB ok, FailCB fail) {
  Send("league-request", json::object(), PlayerAndTeam(this, ok, fail, {}), fail);
}
void LeagueSystem::RequestOtherLeagueAsync(const RequestOtherParams* p, LeagueCB ok, FailCB fail) {
  if (!p || !Filled(p->league_id)) return;
  Send("league-request_other", p->ToJson(), TeamOnly(ok, fail, false), fail);
}
void LeagueSystem::UpdateDataAsync(const UpdateCloudFuncParams* p, PlayerLeagueCB ok, FailCB fail) {
  // Zero is refused here, unlike in InitLeagueAsync, so a player with no score yet sends no
  // update.
  if (!p || p->score <= 0) return;
  PlayerTeamAnswer how;
  how.teamFail = "parse_league_json_error";
  Send("league-update", p->ToJson(), PlayerAndTeam(this, ok, fail, how), fail);
}
void LeagueSystem::ChangeLeagueInfoAsync(const ChangeLeagueInfoCloudFuncParams* p, LeagueCB ok, FailCB fail) {
  if (!p || !Filled(p->leagueID) || !Filled(p->leagueName) || p->maxCount <= 0) return;
  // Passes the server's message on failure, which the other team-only operations do not.
  Send("league-change_info", p->ToJson(), TeamOnly(ok, fail, true), fail);
}
void LeagueSystem::ChangeLeaderAsync(const ChangeLeaderCloudFuncParams* p, LeagueCB ok, FailCB fail) {
  if (!p || !Filled(p->leagueID) || !Filled(p->firebaseID)) return;
  Send("league-change_leader", p->ToJson(), TeamOnly(ok, fail, false), fail);
}
void LeagueSystem::RemoveMemberAsync(const RemoveMemberCloudFuncParams* p, LeagueCB ok, FailCB fail) {
  if (!p || !Filled(p->firebaseID)) return;
  Send("league-remove", p->ToJson(), TeamOnly(ok, fail, false), fail);
}
void LeagueSystem::LeaveLeagueAsync(PlayerCB ok, FailCB fail) {
  // The chat stops once the server has confirmed the leave; after a failed one the player still
  // hears the room.
  Send("league-leave", json::object(), PlayerOnly(ok, fail, [this] { _ChatSystem->StopListenChat(); }), fail);
}
void LeagueSystem::JoinLeagueAsync(const JoinCloudFuncParams* p, PlayerLeagueCB ok, FailCB fail) {
  if (!p || !Filled(p->leagueID)) return;
  PlayerTeamAnswer how;
  how.playerFailMessage = true;
  // A team that needs approval answers with the player still on "wait". That is a success with a
  // null team, and the chat does not start.
  how.waitingHasNoTeam = true;
  how.startChat = true;
  Send("league-join", p->ToJson(), PlayerAndTeam(this, ok, fail, how), fail);
}
void LeagueSystem::CancelJoinLeagueAsync(const CancelJoinCloudFuncParams* p, PlayerCB ok, FailCB fail) {
  if (!p || !Filled(p->leagueID)) return;
  Send("league-cancel_join", p->ToJson(), PlayerOnly(ok, fail), fail);
}
void LeagueSystem::ProcessJoinLeagueAsync(const ProcessJoinCloudFuncParams* p, LeagueCB ok, FailCB fail) {
  if (!p || !Filled(p->league_id) || !Filled(p->player_id)) return;
  Send("league-process_join", p->ToJson(), TeamOnly(ok, fail, false), fail);
}
// Fetches the outcome of a join request. If the player now has a team its chat starts here, since
// JoinLeagueAsync left it off while waiting; otherwise ok gets a null team.
void LeagueSystem::ProcessJoinCallBackLeagueAsync(PlayerLeagueCB ok, FailCB fail) {
  PlayerTeamAnswer how;
  how.startChat = true;
  Send("league-process_join_callback", json::object(), PlayerAndTeam(this, ok, fail, how), fail);
}
void LeagueSystem::HelpOthersAsync(const AddHelpsParams* p, LeagueCB ok, FailCB fail) {
  // At least one help must be given: 0 or less is not sent.
  if (!p || !Filled(p->message_id) || p->add_helps <= 0) return;
  Send("league-helps_add", p->ToJson(), TeamOnly(ok, fail, false, "parse_player_json_error"), fail);
}
void LeagueSystem::ClaimHelpsAsync(const ClaimHelpsParams* p, ProfilesCB ok, FailCB fail) {
  if (!p || !Filled(p->message_id)) return;
  Send(
      "league-helps_claim", p->ToJson(),
      [ok, fail](const std::string& text) {
        json data;
        if (!TryParseResultDataJson(text, data)) {
          if (fail) fail("parse_json_error");
          return;
        }
        std::vector<Torvel::Chat::ChatMsgProfileCore> list;
        // A missing "claim", or one that is no array, is not an error: ok gets an empty list,
        // meaning no helps to collect this time.
        if (auto it = data.find("claim"); it != data.end() && it->is_array())
          for (auto& e : *it) list.push_back(Torvel::Chat::ChatMsgProfileCore::FromJson(e));
        if (ok) ok(list);
      },
      fail);
}

}  // namespace Torvel::League
