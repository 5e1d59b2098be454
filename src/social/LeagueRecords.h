#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/DateTime.h"

namespace Torvel::League {

enum class LeaguePlayerState : int32_t { NoLeague = 0, WaitForJoin = 1, InLeague = 2 };
enum class AcceptResultState : int32_t { None = 0, Wait = 1, Accept = 2, Reject = 3 };

// Wire helpers shared by the team and chat records: every value is taken through its text, dates
// travel as Unix milliseconds ("" or unreadable: the minimum date, meaning not set).
namespace wire {
std::optional<std::string> Text(const nlohmann::json& obj, const char* key);
int32_t Int(const nlohmann::json& obj, const char* key);
engine::DateTimeOffset UnixMsDate(const nlohmann::json& obj, const char* key);
std::string UnixMsText(const engine::DateTimeOffset& d);
// 100-ns ticks since 0001-01-01 at offset zero.
engine::DateTimeOffset TicksDate(const nlohmann::json& obj, const char* key);
// The game's culture "en" ordering of texts (letters before case, case before code points).
int CultureCompare(const std::string& a, const std::string& b);
}  // namespace wire

class LeagueMemberCore {
 public:
  virtual ~LeagueMemberCore() = default;
  std::optional<std::string> FirebaseID, PlayerName, PlayerAvatar;
  int32_t Score = 0;
  int32_t HelpsCount = 0;
  engine::DateTimeOffset RefreshDate = engine::DateTimeOffset::MinValue();
  engine::DateTimeOffset battlePassEndDate = engine::DateTimeOffset::MinValue();
  void ReadCore(const nlohmann::json& j);
};

class LeagueMemberData : public LeagueMemberCore {
 public:
  int32_t Post = 0;
  bool IsLeader = false;
  int32_t OrderIndex = 0;
  static std::shared_ptr<LeagueMemberData> FromJson(const nlohmann::json& j);
};

class JoinLeagueInfo {
 public:
  std::optional<std::string> LeagueID, LeagueName, LeagueFlag, JoinResult, inviter_uid;
  engine::DateTimeOffset RefreshDate = engine::DateTimeOffset::MinValue();
  static JoinLeagueInfo FromJson(const nlohmann::json& j);
};

class InvitePlayerInfo : public LeagueMemberCore {
 public:
  std::optional<std::string> inviter_uid, JoinResult;
  static InvitePlayerInfo FromJson(const nlohmann::json& j);
};

class LeaguePlayerData : public LeagueMemberCore {
 public:
  std::optional<std::string> LeagueID, JoinLeagueID, JoinResult;
  engine::DateTimeOffset ChangeDate = engine::DateTimeOffset::MinValue();
  engine::DateTimeOffset BannedDate_Chat = engine::DateTimeOffset::MinValue();
  engine::DateTimeOffset BannedDate_All = engine::DateTimeOffset::MinValue();
  std::optional<std::map<std::string, JoinLeagueInfo>> JoinLeagueIDDict, WaitLeagueIDDict;
  std::optional<std::map<std::string, InvitePlayerInfo>> InvitePlayerDict;
  // The server's record of the player's help requests: when the last was posted and the ids of
  // those whose helps are not all collected yet.
  engine::DateTimeOffset HelpDate = engine::DateTimeOffset::MinValue();
  std::vector<std::string> OpenHelpIDs;

  AcceptResultState AcceptState() const;
  LeaguePlayerState JoinState() const;
  // Throws nlohmann's errors on a value that is no object.
  static std::shared_ptr<LeaguePlayerData> FromJson(const nlohmann::json& j);
};

class LeagueData {
 public:
  virtual ~LeagueData() = default;
  std::string LeagueID, LeagueName, LeagueFlag, LeagueType, LeagueLanguage, LeagueDescription;
  int32_t MaxCount = 0, LimitCount = 0, MembersCount = 0;
  engine::DateTimeOffset CreateDate = engine::DateTimeOffset::MinValue();
  engine::DateTimeOffset ChangeDate = engine::DateTimeOffset::MinValue();
  engine::DateTimeOffset BannedDate_Chat = engine::DateTimeOffset::MinValue();
  engine::DateTimeOffset BannedDate_All = engine::DateTimeOffset::MinValue();
  std::string LeaderFirebaseID;
  std::optional<std::vector<std::shared_ptr<LeagueMemberData>>> WaitJoinList;
  std::optional<std::map<std::string, LeagueMemberCore>> WaitJoinDict;
  std::optional<std::map<std::string, InvitePlayerInfo>> InviteJoinPlayerDict;
  std::optional<std::vector<std::shared_ptr<LeagueMemberData>>> Members_InOrder;
  // By uid, in the order read.
  std::optional<std::vector<std::pair<std::string, std::shared_ptr<LeagueMemberData>>>> Members;
  int32_t TotalHelps = 0, TotalScore = 0;

  // True when the object was taken; a team without "league_id" or "members" reads false.
  virtual bool FromJObject(const nlohmann::json* jo);
  virtual void SortMembers();
  std::shared_ptr<LeagueMemberData> FindMember(const std::string& uid) const;
};

}  // namespace Torvel::League
