/*
 * Holds the one object behind each Instance() here as a function-local static, so it is built on
 * the first call, even with several threads calling, and lives until program exit.
 */
#include "social/DormantSocialRecords.h"

namespace Torvel {
Leaderboard::LeaderboardSystem& Leaderboard::LeaderboardSystem::Instance() {
  static LeaderboardSystem s;
  return s;
}
Rank::RankSystem& Rank::RankSystem::Instance() {
  static RankSystem s;
  return s;
}
Friends::FriendsSystem& Friends::FriendsSystem::Instance() {
  static FriendsSystem s;
  return s;
}
Friends::Help::FriendsHelpSystem& Friends::Help::FriendsHelpSystem::Instance() {
  static FriendsHelpSystem s;
  return s;
}
InvitePlayer::InvitePlayerSystem& InvitePlayer::InvitePlayerSystem::Instance() {
  static InvitePlayerSystem s;
  return s;
}
}  // namespace Torvel
