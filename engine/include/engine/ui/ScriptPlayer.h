#pragma once
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

// Plays recorded input, one command after another, a line each:
//   tap X Y                      press and release at a point
//   drag X1 Y1 X2 Y2 SECONDS     press, move in a straight line over the time, release
//   key NAME                     press and release a key (Escape is the back key)
//   type TEXT                    type the rest of the line into the focused text field
//   wait SECONDS                 let the game run
//   screenshot FILE              save the frame as PNG
//   tapcell C R                  tap the centre of a cell of the open board (1-based, row 1 at the top)
//   dragcell C1 R1 C2 R2 SECONDS drag from the centre of one cell to another's
//   tapobject NAME               tap the centre of the active UI object of that name
// Points are pixels of the 1080x1920 frame with the origin at the top-left, as in a screenshot.
// '#' starts a comment. Time is unscaled game time, so a virtual clock replays exactly.
// A named pipe is read a line at a time when the game reaches it: the game waits for each line, a
// bad line is reported and passed over, and the script ends with the pipe.
// Where the named commands point. The game fills it (the engine knows no board); without it
// `tapcell`/`dragcell` fail with a message naming their line. Points are screen pixels from the
// bottom-left.
class ScriptTargets {
 public:
  virtual ~ScriptTargets() = default;
  virtual bool CellPoint(int32_t column, int32_t row, Vector2& screen, std::string& error) = 0;
  // The centre of the active UI object of that name; the default looks through the loaded scenes.
  virtual bool ObjectPoint(const std::string& name, Vector2& screen, std::string& error);
};

class ScriptPlayer {
 public:
  struct Command {
    enum Kind { Tap, Drag, Key, Type, Wait, Screenshot, TapCell, DragCell, TapObject, WaitObject } kind;
    Vector2 a, b;
    float seconds = 0;
    std::string text;
    int32_t line = 0;
  };

  ScriptPlayer() = default;
  ScriptPlayer(const ScriptPlayer&) = delete;
  ScriptPlayer& operator=(const ScriptPlayer&) = delete;
  ~ScriptPlayer();
  // False with a message naming the line when the script can't be read.
  bool LoadText(const std::string& text, std::string& error);
  bool LoadFile(const std::string& path, std::string& error);
  // Queues this frame's input (call before input sampling).
  void Step(float unscaledDelta);
  bool done() const { return index_ >= commands_.size() && pipeFd_ < 0; }
  const std::vector<Command>& commands() const { return commands_; }
  // Errors met while playing (a named target that wasn't there), one line each naming the line.
  const std::vector<std::string>& errors() const { return errors_; }

  static void SetTargets(ScriptTargets* targets);
  static ScriptTargets* targets();

 private:
  Vector2 ToScreen(Vector2 p) const;
  // Turns a named command into a tap or drag at screen points; false (logged) when it can't.
  bool Resolve(Command& c);
  // 1 with a command, 0 for a blank or comment line, -1 with a message naming the line.
  static int ParseLine(std::string line, int32_t n, Command& c, std::string& error);
  // The next command of a pipe into commands_; false when the pipe has ended.
  bool ReadStreamed();
  int pipeFd_ = -1;
  std::string pipeBuffer_;
  int32_t streamLine_ = 0;
  std::vector<Command> commands_;
  std::vector<std::string> errors_;
  Vector2 from_, to_;
  size_t index_ = 0;
  int32_t phase_ = 0;
  float elapsed_ = 0;
};

}  // namespace engine
