#pragma once
#include <fstream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Clock.h"
#include "engine/DateTime.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Selectable.h"
#include "sdk/SaveUtils.h"
#include "src/game/GameTestSupport.h"

namespace kastel::test {

// The booted game with remote texts of its own (written where the stand-in reads them at each start)
// and, when set, a start instant for the device clock.
class ActivityGameTest : public BootedGameTest {
 protected:
  void OnRuntimeCreated() override {
    if (startAt_) clock().SetUtcNow(*startAt_);
    std::ofstream(profileDir() + "/remote_config.json") << remote_.dump();
    BootedGameTest::OnRuntimeCreated();
    // A player past the once-only guides: these tests are about the activities, not the guides.
    for (const char* key : {"Tutorial_KivGuide", "Tutorial_KivTask", "Tutorial_KivGetReward", "Tutorial_KivBackPack",
                            "Tutorial_KivEndLevel", "Tutorial_KivEndLevel2", "Tutorial_KivLevelReward1",
                            "Tutorial_KivLevelChest1", "Tutorial_KivStarChest1", "Tutorial_GetEnergy",
                            "Tutorial_KivAdventure1", "Tutorial_KivLeagueGuide", "Tutorial_MergeOpenTopStore"})
      SaveUtils::SetBool(key, true);
  }
  static engine::DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return engine::DateTime(y, mo, d, h, mi, s, engine::DateTimeKind::Utc);
  }
  nlohmann::json remote_ = nlohmann::json::object();
  std::optional<engine::DateTime> startAt_;
};

}  // namespace kastel::test
