#pragma once
#include <string>

namespace engine {

// A banner across the top of the screen, above every canvas, for what the program itself must tell
// the player (a save that keeps failing). It takes no input. Empty text removes it.
class SystemNotice {
 public:
  static void Set(const std::string& text);
  static const std::string& text();
};

}  // namespace engine
