#pragma once
#include "game/GameLoader.h"
#include "harness/ScreenUI.h"
#include "startup/GameBoot.h"

namespace kastel::test {

// The booted game with the UI attached at 1080x1920, on the virtual clock: `StartGame` starts it as
// the executable does and runs until its loading screen is done.
template <class Base = EngineTest>
class BootedGame : public ScreenUI<Base> {
 protected:
  bool StartGame(double limitSeconds = 60) {
    GameBoot::Start();
    return this->RunUntil([] { return GameLoader::IsLoadingFinish; }, limitSeconds, 1.0 / 30.0);
  }
};

}  // namespace kastel::test
