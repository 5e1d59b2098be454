#pragma once

namespace Torvel {

class GameUtil {
 public:
  // Picks the frame rate from the device's best refresh rate, kept within 60..120; the duration
  // is not used.
  static void AutoCheckGameQuality(float duration);
  // Switches the game's own log lines off.
  static void UnEnableDebug();
};

}  // namespace Torvel
