/*
 * Declares the client side of the team requests. Each operation with input has a small parameter
 * struct that turns itself into JSON, and LeagueSystem takes that struct by pointer together with
 * a success and a failure callback. Success hands back shared pointers to the player record, the
 * team record or a list of teams; failure hands back a string. The static TryParse helpers return
 * whether the reading worked and pass the value out through a reference. The instance also owns
 * the chat room object that the team views subscribe to.
 */
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "social/ChatSystem.h"
#include "social/LeagueRecords.h"

namespace Torvel::League {

using OptText = std::optional<std::string>;

// An unset optional text can be told apart from an empty one; the score has no such state and is 0
// when not filled.
struct InitCloudFuncParams {
  OptText playerName, playerAvatar;
  int32_t score = 0;
  nlohmann::json ToJson() const;
};
struct SearchCloudFuncParams {
  OptText leagueName;
  int32_t maxCount = 0;
  nlohmann::json ToJson() const;
};
struct RecommendCloudFuncParams {
  int32_t recommend_count = 0;
  nlohmann::json ToJson() const;
};
// The creation view fills this by position, so the order of the fields matters: name, flag,
// language, "public" or "private", description, 50 as maxCount and the required level as
// limitCount.
struct CreateCloudFuncParams {
  OptText leagueName, leagueFlag, leagueLanguage, leagueType, leagueDescription;
  int32_t maxCount = 0, limitCount = 0;
  nlohmann::json ToJson() const;
};
struct UpdateCloudFuncParams {
  OptText playerName, playerAvatar;
  int32_t score = 0;
  nlohmann::json ToJson() const;
};
struct ChangeLeagueInfoCloudFuncParams {
  OptText leagueID, leagueName, leagueFlag, leagueLanguage, leagueType, leagueDescription;
  int32_t maxCount = 0, limitCount = 0;
  nlohmann::json ToJson() const;
};
struct ChangeLeaderCloudFuncParams {
  OptText leagueID, firebaseID;
  nlohmann::json ToJson() const;
};
struct RemoveMemberCloudFuncParams {
  OptText firebaseID;
  nlohmann::json ToJson() const;
};
struct JoinCloudFuncParams {
  OptText leagueID;
  nlohmann::json ToJson() const;
};
struct CancelJoinCloudFuncParams {
  OptText leagueID;
  nlohmann::json ToJson() const;
};
// A struct left at its defaults means a refusal, so letting a player in has to be set on purpose.
struct ProcessJoinCloudFuncParams {
  bool acceptJoin = false;
  OptText player_id, league_id;
  nlohmann::json ToJson() const;
};
// The chat row builds this by position as {1, message id}.
struct AddHelpsParams {
  int32_t add_helps = 0;
  OptText message_id;
  nlohmann::json ToJson() const;
};
struct ClaimHelpsParams {
  OptText message_id;
  // Names one claim: sent again after a kill, the server answers with the same helps.
  OptText claim_id = std::nullopt;
  nlohmann::json ToJson() const;
};
struct RequestOtherParams {
  OptText league_id;
  nlohmann::json ToJson() const;
};

using PlayerPtr = std::shared_ptr<LeaguePlayerData>;
using LeaguePtr = std::shared_ptr<LeagueData>;
using FailCB = std::function<void(const std::string&)>;
using PlayerLeagueCB = std::function<void(PlayerPtr, LeaguePtr)>;
using PlayerCB = std::function<void(PlayerPtr)>;
using LeagueCB = std::function<void(LeaguePtr)>;
using LeagueListCB = std::function<void(std::vector<LeaguePtr>)>;
using ProfilesCB = std::function<void(std::vector<Torvel::Chat::ChatMsgProfileCore>)>;

// The client of the team back end: one cloud function a team operation.
class LeagueSystem {
 public:
  static LeagueSystem& Instance();
  // Exists from construction on. The joined view copies this pointer in its Start and subscribes
  // to that room's MessageCallBackEvent, so putting another room here later leaves the
  // subscription on the old one.
  std::shared_ptr<Torvel::Chat::ChatSystem> _ChatSystem = std::make_shared<Torvel::Chat::ChatSystem>();

  // The callback type tells which records an answer brings: player and team here, the team alone,
  // the player alone after leaving or cancelling, or a list of teams.
  void InitLeagueAsync(const InitCloudFuncParams* p, const std::string& chatURL,
                       std::shared_ptr<Torvel::Chat::ChatSystem> chatModule, PlayerLeagueCB ok, FailCB fail);
  void SearchLeagueAsync(const SearchCloudFuncParams* p, LeagueListCB ok, FailCB fail);
  void RecomendLeagueAsync(const RecommendCloudFuncParams* p, LeagueListCB ok, FailCB fail);
  void CreateLeagueAsync(const CreateCloudFuncParams* p, PlayerLeagueCB ok, FailCB fail);
  void RequestMyselfLeagueAsync(PlayerLeagueCB ok, FailCB fail);
  void RequestOtherLeagueAsync(const RequestOtherParams* p, LeagueCB ok, FailCB fail);
  void UpdateDataAsync(const UpdateCloudFuncParams* p, PlayerLeagueCB ok, FailCB fail);
  void ChangeLeagueInfoAsync(const ChangeLeagueInfoCloudFuncParams* p, LeagueCB ok, FailCB fail);
  void ChangeLeaderAsync(const ChangeLeaderCloudFuncParams* p, LeagueCB ok, FailCB fail);
  void RemoveMemberAsync(const RemoveMemberCloudFuncParams* p, LeagueCB ok, FailCB fail);
  void LeaveLeagueAsync(PlayerCB ok, FailCB fail);
  void JoinLeagueAsync(const JoinCloudFuncParams* p, PlayerLeagueCB ok, FailCB fail);
  void CancelJoinLeagueAsync(const CancelJoinCloudFuncParams* p, PlayerCB ok, FailCB fail);
  void ProcessJoinLeagueAsync(const ProcessJoinCloudFuncParams* p, LeagueCB ok, FailCB fail);
  void ProcessJoinCallBackLeagueAsync(PlayerLeagueCB ok, FailCB fail);
  void HelpOthersAsync(const AddHelpsParams* p, LeagueCB ok, FailCB fail);
  void ClaimHelpsAsync(const ClaimHelpsParams* p, ProfilesCB ok, FailCB fail);

  // On false the out parameter is not to be used; the return value is the sign of success.
  static bool TryParseResultDataJson(const std::string& json, nlohmann::json& data);
  static bool TryParseMessageJson(const std::string& json, std::string& message);
  static bool TryParsePlayerData(const nlohmann::json& data, PlayerPtr& player);
  // A team that does not read (no "league_id" or "members") counts as missing.
  static bool TryParseLeagueData(const nlohmann::json& data, LeaguePtr& team);
  static bool TryParseLeagueDataList(const nlohmann::json& data, std::vector<LeaguePtr>& teams);

  // Request ids: the device's Unix milliseconds, made unique per call.
  std::string NextRequestId();

 private:
  LeagueSystem() = default;
  // The reply comes to answer as raw text, the form that TryParseResultDataJson and
  // TryParseMessageJson take.
  void Send(const std::string& function, const nlohmann::json& params, std::function<void(const std::string&)> answer,
            FailCB fail);
  // Lets request ids differ when two calls fall in the same millisecond. It lives in memory and
  // starts at 0 with each instance.
  int64_t lastRequestMs_ = 0;
};

}  // namespace Torvel::League
