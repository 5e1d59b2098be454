/*
 * Declares service classes reached through Instance(), together with the record and parameter
 * types grouped around them. Most of the types are empty and differ by type alone, some of them
 * joined under a small base class. State sits in a few plain structs with default values and in
 * the static inline members, which are shared by the whole program and not kept per object.
 */
#pragma once
// Social services the system carries as names only: leaderboards, ranks, friends (with friend help)
// and player invitations. Nothing in the game refers to them and they do nothing.
#include <cstdint>
#include <string>

#include "core/RewardPack.h"
#include "core/TorvelSingleton.h"
#include "events/ActivityBase.h"

namespace Torvel::Leaderboard {
class LeaderboardSystem {
 public:
  static LeaderboardSystem& Instance();
  // Static inline gives one variable for the whole program however many sources include this
  // header. The characters are const but the pointer is not, so an assignment here is seen
  // everywhere.
  static inline const char* cloudFuncPrefix = "leaderboard";
  // FriendsSystem and InvitePlayerSystem have a flag of the same name. Each is a separate
  // variable, so setting one leaves the others as they were.
  static inline bool AddSnapMessageListener = false;
  static inline bool isDebug = true;
  // The numbers differ from Friends::ClaimGiftState: 0 is Success here but NoGift there, and 1 is
  // HasClaimed here but Success there. A raw int32_t must be cast back to the enum it came from.
  enum class ClaimResult : int32_t { Success = 0, HasClaimed = 1, Error = 2 };
};
template <class T>
class LeaderboardData {};
class LeaderboardMemberCore {};
class LeaderboardMemberDataBase : public LeaderboardMemberCore {};
class LeaderboardPlayerDataBase : public LeaderboardMemberCore {};
// The base has no virtual destructor, so deleting a derived pack through a CloudFuncParamsCore
// pointer would be undefined behaviour, and dynamic_cast cannot recover the derived type.
class CloudFuncParamsCore {};
class CloudFuncParams_Init : public CloudFuncParamsCore {};
class CloudFuncParams_Refresh : public CloudFuncParamsCore {};
class CloudFuncParams_Update : public CloudFuncParamsCore {};
class CloudFuncParams_Global : public CloudFuncParamsCore {};
class CloudFuncParams_Region : public CloudFuncParamsCore {};
struct LevelProgressReward {
  int32_t level = 0;
  RewardPackContainer rewards;
};
// The two flags are independent and both start false; setting one does not change the other.
struct ClaimLevelState {
  bool HasClaimed = false;
  bool ShowTip = false;
};
namespace Sample {
class LeaderboardCustomPlayerData : public LeaderboardPlayerDataBase {};
class LeaderboardCustomMemberData : public LeaderboardMemberDataBase {};
class CloudFuncParams_CustomInit : public CloudFuncParams_Init {};
// Two activities registered by no list: whatever their text, they only answer Success.
class SampleActivity_WeekendActivity : public Torvel::Activity::ActivityBase {
 public:
  // The state is set before the call returns and the text is never parsed, so malformed or empty
  // text cannot make it fail.
  void InitActivity(const std::string&) override { SetInitState(ActivityModuleState::Success); }
};
class SampleActivity_WeekendActivityWithCustomData : public Torvel::Activity::ActivityBase {
 public:
  void InitActivity(const std::string&) override { SetInitState(ActivityModuleState::Success); }
};
}  // namespace Sample
}  // namespace Torvel::Leaderboard

namespace Torvel::Rank {
class RankSystem {
 public:
  static RankSystem& Instance();
};
template <class T>
class RankData {};
class RankMemberData {};
class FuncParams_SetScore {};
class FuncParams_GetRank {};
}  // namespace Torvel::Rank

namespace Torvel::Friends {
class FriendsSystem {
 public:
  static FriendsSystem& Instance();
  static inline bool AddSnapMessageListener = false;
};
enum class ClaimGiftState : int32_t { NoGift = 0, Success = 1, Error = 2 };
template <class T>
class FriendsData {};
template <class T>
class FriendDataCore {};
// The base takes the same T, so a FriendsSubData<A> converts to FriendDataCore<A> but not to
// FriendDataCore<B>.
template <class T>
class FriendsSubData : public FriendDataCore<T> {};
class FriendsProfile {};
template <class T>
class ClaimGiftResult {};
class FriendsParams_Init {};
class FriendsParams_Update {};
class FriendsParams_Add {};
class FriendsParams_Remove {};
class FriendsParams_Cancel {};
class FriendsParams_Accept {};
class FriendsParams_Refuse {};
class FriendsParams_SendGift {};
class FriendsParams_ClaimGift {};
namespace Help {
class FriendsHelpSystem {
 public:
  static FriendsHelpSystem& Instance();
};
class HelpOrder {};
class Params_RequestOrder {};
class Params_CancelRequest {};
class Params_HelpOrder {};
class Params_HandleHelp {};
}  // namespace Help
}  // namespace Torvel::Friends

namespace Torvel::InvitePlayer {
class InvitePlayerSystem {
 public:
  static InvitePlayerSystem& Instance();
  static inline bool AddSnapMessageListener = false;
};
template <class T>
class InvitePlayerData {};
template <class T>
class InvitePlayerFriends {};
class InvitePlayerProfile {};
class InvitePlayerFruit {};
class InvitePlayerTreeDonate {
 public:
  struct ItemPack {
    std::string name;
    // A float holds whole numbers exactly only up to 16777216; 16777217 is stored as 16777216.
    float num = 0;
  };
};
class InvitePlayerParams_Init {};
class InvitePlayerParams_BindInviter {};
class InvitePlayerParams_ShowNewInvitee {};
class InvitePlayerParams_Update {};
class InvitePlayerParams_Donate {};
class InvitePlayerParams_AssignPos {};
class InvitePlayerParams_ClaimDonate {};
class InvitePlayerParams_ShowProgress {};
class InvitePlayerParams_ClaimProgress {};
}  // namespace Torvel::InvitePlayer

namespace Torvel::InvitePlayerWithLink {
// Never instantiated.
class InvitePlayerWithLinkSystem : public Torvel::SingletonClass<InvitePlayerWithLinkSystem> {};
}  // namespace Torvel::InvitePlayerWithLink
