#pragma once
#include <memory>
#include <string>

#include "engine/Math.h"

namespace engine {

class Runtime;
class Renderer;
class EventSystem;
class ScriptPlayer;

struct UIOptions {
  bool window = false;  // draw into a window (else offscreen, only when a frame is asked for)
  int32_t windowWidth = 540, windowHeight = 960;
  int32_t logicalWidth = 1080, logicalHeight = 1920;
  Color clearColor{0.12f, 0.12f, 0.14f, 1};
};

// The UI's place in the frame: input sampling and pointer events in the input stage, drawing in
// the render stage. One per runtime.
class UI {
 public:
  // False when a window was asked for and none could be opened (it then falls back to offscreen).
  static bool Attach(Runtime& runtime, const UIOptions& options = {});
  static void Detach();
  static bool attached();
  static Renderer* renderer();
  static EventSystem* eventSystem();
  // Saves the next drawn frame as PNG (drawn offscreen when there is no window).
  static void RequestScreenshot(const std::string& path);
  // Lays out and draws the current state now and saves it; false when it could not be written.
  static bool SaveScreenshot(const std::string& path);
  // Plays scripted input from now on (the player is owned by the UI).
  static void PlayScript(std::unique_ptr<ScriptPlayer> player);
  static ScriptPlayer* script();
  // Screenshots saved so far and failures (for the caller's exit status).
  static int32_t screenshotsSaved();
  static int32_t screenshotFailures();
};

}  // namespace engine
