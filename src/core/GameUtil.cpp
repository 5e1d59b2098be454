/*
 * Sets the engine's target frame rate from the screen's refresh rate and can switch the game's own
 * log off.
 */
#include "core/GameUtil.h"

#include <algorithm>
#include <string>

#include "core/GameLog.h"
#include "engine/Application.h"
#include "engine/Time.h"

namespace Torvel {

void GameUtil::AutoCheckGameQuality(float) {
  int rate = 60;
  // The desktop reports one mode, the current one.
  rate = std::max(rate, engine::Screen::currentResolution().refreshRate);
  // A 144 Hz screen gets 120, while 75 stays 75.
  rate = std::min(rate, 120);
  engine::Time::targetFrameRate = rate;
  core::GameLog::Log("Set FrameRate " + std::to_string(rate));
}

void GameUtil::UnEnableDebug() {
  core::GameLog::enabled = false;
}

}  // namespace Torvel
