#pragma once
#include "sdk/SaveUtils.h"

namespace kastel::test {

// A test about something else starts as a player past the once-only tutorials, whose layer would
// take its touches (the tutorial tests meet them instead).
inline void MarkTutorialsSeen() {
  for (const char* key : {"Tutorial_KivGuide", "Tutorial_KivTask", "Tutorial_KivGetReward", "Tutorial_KivBackPack",
                          "Tutorial_KivEndLevel", "Tutorial_KivEndLevel2", "Tutorial_KivLevelReward1",
                          "Tutorial_KivLevelChest1", "Tutorial_KivStarChest1", "Tutorial_GetEnergy",
                          "Tutorial_KivAdventure1", "Tutorial_KivLeagueGuide", "Tutorial_MergeOpenTopStore"})
    SaveUtils::SetBool(key, true);
}

}  // namespace kastel::test
