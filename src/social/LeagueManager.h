#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/SingletonMono.h"
#include "engine/Event.h"
#include "social/LeagueSystem.h"

// The game's side of teams: opens the feature at progress level index 7, keeps the player's current
// team records, wraps every team operation with the waiting panel, sends chat lines and help
// requests, and keeps the helps received until the player collects them.
class LeagueManager : public Singleton<LeagueManager> {
 public:
  using PlayerPtr = Torvel::League::PlayerPtr;
  using LeaguePtr = Torvel::League::LeaguePtr;
  using Callback = std::function<void()>;
  using ErrorCallBack = std::function<void()>;
  static constexpr int32_t UnLockLevel = 7;
  static constexpr const char* kSaveKey = "chatMsgProfileCores";
  static constexpr const char* kWaitPanel = "UIPanel_RequestLoading";
  // Help claims sent whose answer has not been taken in yet.
  static constexpr const char* kPendingClaimsKey = "leagueHelpClaims";

  PlayerPtr leaguePlayerData;
  LeaguePtr leagueData;
  LeaguePtr otherLeagueData;
  std::vector<Torvel::Chat::ChatMsgProfileCore> chatMsgProfileCores;
  bool isInitSucess = false;
  int32_t currentPage = 0;
  bool isInGuide = false;
  bool IsInLeagueInfo = false;
  engine::DateTimeOffset timeOffset = engine::DateTimeOffset::MinValue();

  static engine::Event<LeaguePtr>& leagueInfoChange();
  static Callback& InitSucessCB();
  // The team rooms' database address (a setting: remote "league_chat_url").
  static std::string ChatUrl();

  bool IsOpenLeague() const;
  bool IsWaitOrReject() const;
  bool IsLeagueLeader() const;
  bool IsShowRedPoint() const;

  void InitLeagueManager();
  void SearchLeague(const std::string& leagueName, std::function<void(std::vector<LeaguePtr>)> callback,
                    ErrorCallBack errorCallBack);
  void GetRecommendLeague(std::function<void(std::vector<LeaguePtr>)> callback, ErrorCallBack errorCallBack);
  void CancelJoinLeague(Callback callback, ErrorCallBack errorCallBack);
  void RequestMyselfLeagueAsync(std::function<void(LeaguePtr)> callback, ErrorCallBack errorCallBack);
  void RequestOtherLeagueAsync(const Torvel::League::RequestOtherParams& p, std::function<void(LeaguePtr)> callback,
                               ErrorCallBack errorCallBack);
  void CreateLeague(Torvel::League::CreateCloudFuncParams p, Callback callback,
                    std::function<void(const std::string&)> errorCallBack);
  void JoinLeague(const Torvel::League::JoinCloudFuncParams& p, Callback callback, ErrorCallBack errorCallBack);
  void LeaveLeague(Callback callback, ErrorCallBack errorCallBack);
  void ChangeLeader(const Torvel::League::ChangeLeaderCloudFuncParams& p, Callback callback,
                    ErrorCallBack errorCallBack);
  void RemoveMember(const Torvel::League::RemoveMemberCloudFuncParams& p, Callback callback,
                    ErrorCallBack errorCallBack);
  void UpdateDataAsync(const Torvel::League::UpdateCloudFuncParams& p, Callback callback, ErrorCallBack errorCallBack);
  void ChangeLeagueInfo(const Torvel::League::ChangeLeagueInfoCloudFuncParams& p, Callback callback,
                        ErrorCallBack errorCallBack);
  void HelpOthers(const Torvel::League::AddHelpsParams& p, Callback callback);
  void ProcessJoinLeague(const Torvel::League::ProcessJoinCloudFuncParams& p, Callback callback,
                         ErrorCallBack errorCallBack);
  void ClaimHelpsAsync(const Torvel::League::ClaimHelpsParams& p, Callback callback, ErrorCallBack errorCallBack);
  void ProcessJoinCallBackLeagueAsync(Callback callback, ErrorCallBack errorCallBack);
  // Claims what a kill left unanswered and every request of the player's the server lists as open.
  void ClaimOpenHelps();

  void SendLeagueChatMsg(const std::string& content);
  void RequestHelp();
  std::vector<Torvel::Chat::ChatMsgPtr> GetLeagueChatData() const;
  engine::DateTimeOffset GetNearHelpTimeOffset() const;
  void ClearChatMsgProfileCoresItem();
  void LoadData();
  void SaveData();
  void SetInGuideState(bool b) { isInGuide = b; }
  bool GetInGuideState() const { return isInGuide; }

 private:
  // Runs `then` once the player's cloud save is written (or after a few seconds without).
  static void AfterCloudSave(std::function<void()> then);
  void SendInit();
  void RequestLeagueAsync(Callback callback, ErrorCallBack errorCallBack);
  void ShowWait() const;
  static void HideWait();
  void OnNotice(bool joinAnswer);
  std::shared_ptr<Torvel::Chat::ChatSystem> Room() const;
  int64_t claimCount_ = 0;
};
