#pragma once
#include <memory>
#include <vector>

#include "core/MergeRewardItem.h"
#include "engine/DateTime.h"

// The time-limited gift switched on, timed and filled by the remote value "push_gift"; read at each
// player-data load and kept for the run.
class RemoteGiftSystem {
 public:
  static RemoteGiftSystem& Instance();
  static void SetInstance(std::unique_ptr<RemoteGiftSystem> instance);
  virtual ~RemoteGiftSystem() = default;

  bool Remote_IsOpen = false;
  engine::DateTimeOffset Remote_StartTime = engine::DateTimeOffset::MinValue();
  engine::DateTimeOffset Remote_EndTime = engine::DateTimeOffset::MinValue();
  std::vector<MergeRewardItem> Remote_Rewards;

  void InitRemoteGiftSystem() { LoadRemoteConfig(); }
  void LoadRemoteConfig();
  // On, and its window has not ended by the device clock.
  bool GetIsPop() const;
};
