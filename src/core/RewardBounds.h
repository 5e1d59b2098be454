#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The largest count one reward from outside the game (a mail, a notice, a code) may carry, by
// kind: more is cut to it. The wallet's currencies are bounded as the cloud copy bounds the wallet.
class RewardBounds {
 public:
  static constexpr int64_t kMaxCoins = 999'999'999;
  static constexpr int64_t kMaxGems = 99'999'999;
  static constexpr int64_t kMaxEnergy = 99'999;
  static constexpr int64_t kMaxExperience = 99'999'999;
  // Scores and points of the side boards.
  static constexpr int64_t kMaxScore = 99'999;
  // Needles, board items and the mail specials.
  static constexpr int64_t kMaxOther = 9'999;

  // Every reward kind the game grants by name, in lower case, with its bound; any other name the
  // game grants is a board item.
  static const std::vector<std::pair<std::string, int64_t>>& Kinds();
  // The kind of a name (matched without regard to case), or empty for a name that is none.
  static std::string KindOf(const std::string& name);
  // The bound of a reward name: its kind's, or a board item's.
  static int64_t MaxCount(const std::string& name);
};
