#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "engine/Math.h"

namespace engine {

enum class KeyCode : int32_t {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,
  Alpha0 = 48,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  A = 97,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Delete = 127,
  UpArrow = 273,
  DownArrow = 274,
  RightArrow = 275,
  LeftArrow = 276,
  F1 = 282,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};
// "Escape", "Return", "Space", "A", "F5" ...; None for an unknown name.
KeyCode KeyCodeFromName(const std::string& name);

enum class TouchPhase : int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int32_t fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
  int32_t tapCount = 1;
};

// Pointer and keys, sampled once per frame (input stage) from the window's events or a script.
// Positions are screen pixels with the origin at the bottom-left. The mouse doubles as one touch.
class Input {
 public:
  static Vector3 mousePosition();
  static bool GetMouseButton(int32_t button);
  static bool GetMouseButtonDown(int32_t button);
  static bool GetMouseButtonUp(int32_t button);
  static Vector2 mouseScrollDelta();
  static bool GetKey(KeyCode k);
  static bool GetKeyDown(KeyCode k);
  static bool GetKeyUp(KeyCode k);
  static bool anyKeyDown();
  // The text typed this frame (UTF-8); empty when nothing was typed.
  static const std::string& inputString();
  // Whether typed text is wanted: a text field with focus starts it and stops it when it loses focus.
  // The window delivers text events only while it is on.
  static void StartTextInput();
  static void StopTextInput();
  static bool textInputActive();
  static int32_t touchCount();
  static Touch GetTouch(int32_t index);
  static bool touchSupported() { return true; }
  static bool multiTouchEnabled();
  static void set_multiTouchEnabled(bool v);
  static bool simulateMouseWithTouches() { return true; }

  // Event sources: queued, applied at the next input stage. A button or key changes at most once
  // per frame, so a press and release queued together still show as two frames.
  static void QueueMouseMove(Vector2 screenPos);
  static void QueueMouseButton(int32_t button, bool down);
  static void QueueKey(KeyCode k, bool down);
  static void QueueScroll(Vector2 delta);
  // Typed text (UTF-8), as the window's text events or a script give it; read back as inputString.
  static void QueueText(const std::string& utf8);
  // Applies the queued events for this frame (called by the input stage).
  static void Sample();
  static bool hasQueuedEvents();
  static void Reset();
};

}  // namespace engine
