#pragma once
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

// Plays recorded input, one command after another, a line each:
//   tap X Y                      press and release at a point
//   drag X1 Y1 X2 Y2 SECONDS     press, move in a straight line over the time, release
//   key NAME                     press and release a key (Escape is the back key)
//   wait SECONDS                 let the game run
//   screenshot FILE              save the frame as PNG
// Points are pixels of the 1080x1920 frame with the origin at the top-left, as in a screenshot.
// '#' starts a comment. Time is unscaled game time, so a virtual clock replays exactly.
class ScriptPlayer {
 public:
  struct Command {
    enum Kind { Tap, Drag, Key, Wait, Screenshot } kind;
    Vector2 a, b;
    float seconds = 0;
    std::string text;
    int32_t line = 0;
  };

  // False with a message naming the line when the script can't be read.
  bool LoadText(const std::string& text, std::string& error);
  bool LoadFile(const std::string& path, std::string& error);
  // Queues this frame's input (call before input sampling).
  void Step(float unscaledDelta);
  bool done() const { return index_ >= commands_.size(); }
  const std::vector<Command>& commands() const { return commands_; }

 private:
  Vector2 ToScreen(Vector2 p) const;
  std::vector<Command> commands_;
  size_t index_ = 0;
  int32_t phase_ = 0;
  float elapsed_ = 0;
};

}  // namespace engine
