#pragma once
#include <vector>

#include "events/ActivityTypes.h"

namespace Torvel::Activity {
// The game's activity list: the cross-promotion reward and the cycle gift 2.
class ActivitySystemOpenConfig : public ActivitySystemConfig {
 public:
  std::vector<ActivityConfigKey> Configs() const override;
};
}  // namespace Torvel::Activity

// The activities' start-up steps, reward kinds and the activity upload.
class EventsSetup {
 public:
  static void RegisterScripts();
  static void Install();
};
