#pragma once
#include <string>

namespace engine {

// A banner across the screen near its top, above every canvas, for what the program itself must
// tell the player (a save that keeps failing). It takes no input. Empty text removes it.
class SystemNotice {
 public:
  static void Set(const std::string& text);
  static const std::string& text();
  // How far below the top edge the banner hangs (pixels of the 1080x1920 frame), so the program's
  // own top bar stays in view.
  static void SetTopInset(float pixels);
};

}  // namespace engine
