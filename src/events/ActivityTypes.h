#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The state of the activity framework and of each activity.
enum class ActivityModuleState : int32_t {
  None = 0,
  Success = 1,
  Error = 2,
  Closed = 3,
  NeedRefresh = 4,
  Initializing = 5
};

enum class ActivityType : int32_t {
  None = 0,
  SignIn = 1,
  CrossPromotion = 2,
  TaskPass = 3,
  Jigsaw = 4,
  CycleGift = 5,
  CycleGift2 = 6
};

namespace Torvel::Activity {

// One registry entry: which activity, the remote text that configures it and where its cloud record lives.
struct ActivityConfigKey {
  ActivityType activityType = ActivityType::None;
  std::string remoteConfigKey;
  std::string cloudDataCollection;  // empty: no cloud sync
  std::string cloudDataKey;
};

// The list of activities a caller registers.
class ActivitySystemConfig {
 public:
  virtual ~ActivitySystemConfig() = default;
  virtual std::vector<ActivityConfigKey> Configs() const { return {}; }
};

}  // namespace Torvel::Activity
