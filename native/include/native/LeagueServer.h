#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace native {

class LocalCloud;
struct Settings;

// The team back end behind the "league-*" cloud functions, kept in the shared cloud file. Every
// rule is checked against the calling account, and every call is one transaction, so two profiles
// on one file can never both take a team's last place or claim one help twice. Its state lives in
// server-only collections ("srv-..."), which clients can neither read nor write.
class LeagueServer {
 public:
  static constexpr const char* kPlayers = "srv-league_players";
  static constexpr const char* kTeams = "srv-leagues";
  static constexpr const char* kBotActs = "srv-bot_acts";
  static constexpr const char* kMeta = "srv-meta";
  // The players' own cloud saves, whose level a team call is checked against.
  static constexpr const char* kPlayerDocuments = "player_data";
  static constexpr int32_t kMaxMembers = 50;

  LeagueServer(LocalCloud& cloud, const Settings& settings);
  ~LeagueServer();
  LeagueServer(const LeagueServer&) = delete;
  LeagueServer& operator=(const LeagueServer&) = delete;

  // The function's answer: {"result":"ok","data":{...}} or {"result":"error","message":...}.
  nlohmann::json Call(const std::string& function, const std::string& uid, const nlohmann::json& params);

  // A chat row a client sends to a team room, as the server stores it: speaker from the caller's
  // record, server time, only the fields of its kind. Null when the caller may not post there.
  // `isTeamRoom` tells whether the path is a team's room at all (other paths are left alone).
  nlohmann::json ClientChatRow(const std::string& url, const std::string& path, const std::string& uid,
                               const nlohmann::json& message, bool& isTeamRoom, std::string* refusal = nullptr);

  // Whether `uid` may read and listen to the room at `path`: a team's room is its members' only.
  bool MayReadRoom(const std::string& url, const std::string& path, const std::string& uid);

  // After a client's row reached a team room: the room's bots answer a help request later.
  void RowPosted(const std::string& path, const nlohmann::json& stored);

  // Seeds an empty cloud file with its teams and bots (once per file).
  void SeedIfEmpty();
  // Runs the bots' acts that are due; each act is taken in a transaction, so with two processes on
  // the file it is done once.
  // The number of acts done.
  int RunDueBotActs();

  // Server time as the functions stamp it.
  static int64_t NowMs();
  static int64_t MsToTicks(int64_t ms);

  // Registers the seventeen handlers under their names (the stand-in does this while it runs).
  void RegisterFunctions();
  void UnregisterFunctions();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace native
