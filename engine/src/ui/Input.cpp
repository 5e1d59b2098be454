/*
 * Turns a stream of pointer, key, scroll and text events into per-frame input state. The Queue
 * calls append events, and Sample moves them into the shared state until one has to wait for a
 * later frame. The query methods read that sampled state, so their answers hold still between two
 * Sample calls however many events arrive meanwhile. Reset drops both the state and the waiting
 * events.
 */
#include "engine/ui/Input.h"

#include <cctype>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/Application.h"
#include "engine/Singletons.h"

namespace engine {
namespace {

// One event with its fields shared between kinds: pos is a position for Move but a delta for
// Scroll, and code is a button index or a key code.
struct QueuedEvent {
  enum Kind { Move, Button, Key, Scroll, Text } kind;
  Vector2 pos;
  int32_t code = 0;
  bool down = false;
  std::string text;
};

// Keys that edit typed text: text and these keys never share a frame, so a field applies them in
// the order they were typed.
bool EditsText(int32_t code) {
  return code == static_cast<int32_t>(KeyCode::Backspace) || code == static_cast<int32_t>(KeyCode::Delete) ||
         code == static_cast<int32_t>(KeyCode::Return);
}

// buttons and keys hold what is pressed now. The down and up members hold changes of the current
// frame, and Sample clears them before it takes new events.
struct State {
  Vector2 mouse;
  Vector2 lastMouse;
  bool buttons[3] = {false, false, false};
  bool down[3] = {false, false, false};
  bool up[3] = {false, false, false};
  std::set<int32_t> keys, keysDown, keysUp;
  Vector2 scroll;
  std::string text;
  bool textInput = false;
  // Events not yet sampled, from `head` on. The vector is emptied, never freed, when all are
  // taken, so a drag's move a frame reuses its room instead of allocating as a deque's blocks do.
  std::vector<QueuedEvent> queue;
  size_t head = 0;
  bool Empty() const { return head == queue.size(); }
  // Taking an event just advances head, and the consumed front is erased once it has at least 64
  // entries and makes up half the vector. With 100 queued and 64 taken, 36 are moved down. This
  // can move entries, so a reference into the queue must not be used after the call.
  void PopFront() {
    if (++head == queue.size()) {
      queue.clear();
      head = 0;
    } else if (head >= 64 && head * 2 >= queue.size()) {
      // A queue that is never drained (events come as fast as frames take them) keeps its size.
      queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(head));
      head = 0;
    }
  }
  bool touchBegan = false, touchEnded = false;
  bool registered = false;
};
// Gives the state without registering it, so the reset callback can clear the flag without signing
// up again.
State& Raw() {
  static State s;
  return s;
}
State& S() {
  State& s = Raw();
  if (!s.registered) {
    s.registered = true;
    // The callback calls Reset while the flag is still set, so the S() inside Reset does not
    // register a second time. Clearing the flag last lets the next use register afresh.
    SingletonRegistry::Register(&s, [] {
      Input::Reset();
      Raw().registered = false;
    });
  }
  return s;
}

}  // namespace

// Case is ignored. The table is tried first, then single letters and digits, then the "alpha" and
// "f" forms; a name that matches none gives None.
KeyCode KeyCodeFromName(const std::string& name) {
  static const std::unordered_map<std::string, KeyCode> names{
      {"escape", KeyCode::Escape},        {"esc", KeyCode::Escape},
      {"back", KeyCode::Escape},          {"return", KeyCode::Return},
      {"enter", KeyCode::Return},         {"space", KeyCode::Space},
      {"backspace", KeyCode::Backspace},  {"tab", KeyCode::Tab},
      {"delete", KeyCode::Delete},        {"up", KeyCode::UpArrow},
      {"uparrow", KeyCode::UpArrow},      {"down", KeyCode::DownArrow},
      {"downarrow", KeyCode::DownArrow},  {"left", KeyCode::LeftArrow},
      {"leftarrow", KeyCode::LeftArrow},  {"right", KeyCode::RightArrow},
      {"rightarrow", KeyCode::RightArrow}};
  std::string n;
  for (char c : name) n.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (auto it = names.find(n); it != names.end()) return it->second;
  if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') return static_cast<KeyCode>(n[0]);
  if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return static_cast<KeyCode>(n[0]);
  // "alpha7" gives the same code as "7".
  if (n.size() == 6 && n.rfind("alpha", 0) == 0 && std::isdigit(static_cast<unsigned char>(n[5])))
    return static_cast<KeyCode>(n[5]);
  // A lone "f" was taken as a letter above. "f12" parses to 12 and gives F1 + 11, which needs F1
  // to F12 to be consecutive; "foo" parses to 0 and falls through to None.
  if (n.size() >= 2 && n[0] == 'f') {
    int f = std::atoi(n.c_str() + 1);
    if (f >= 1 && f <= 12) return static_cast<KeyCode>(static_cast<int32_t>(KeyCode::F1) + f - 1);
  }
  return KeyCode::None;
}

Vector3 Input::mousePosition() {
  return S().mouse;
}
bool Input::GetMouseButton(int32_t b) {
  return b >= 0 && b < 3 && S().buttons[b];
}
bool Input::GetMouseButtonDown(int32_t b) {
  return b >= 0 && b < 3 && S().down[b];
}
bool Input::GetMouseButtonUp(int32_t b) {
  return b >= 0 && b < 3 && S().up[b];
}
Vector2 Input::mouseScrollDelta() {
  return S().scroll;
}
bool Input::GetKey(KeyCode k) {
  return S().keys.count(static_cast<int32_t>(k)) > 0;
}
bool Input::GetKeyDown(KeyCode k) {
  return S().keysDown.count(static_cast<int32_t>(k)) > 0;
}
bool Input::GetKeyUp(KeyCode k) {
  return S().keysUp.count(static_cast<int32_t>(k)) > 0;
}
bool Input::anyKeyDown() {
  auto& s = S();
  return !s.keysDown.empty() || s.down[0] || s.down[1] || s.down[2];
}
const std::string& Input::inputString() {
  return S().text;
}
void Input::StartTextInput() {
  S().textInput = true;
}
void Input::StopTextInput() {
  S().textInput = false;
}
bool Input::textInputActive() {
  return S().textInput;
}
bool Input::multiTouchEnabled() {
  return Screen::multiTouchEnabled();
}
void Input::set_multiTouchEnabled(bool v) {
  Screen::set_multiTouchEnabled(v);
}

int32_t Input::touchCount() {
  auto& s = S();
  // The release frame still counts as a touch, or GetTouch could not report the Ended phase.
  return (s.buttons[0] || s.up[0]) ? 1 : 0;
}

Touch Input::GetTouch(int32_t index) {
  auto& s = S();
  Touch t;
  // Any other index, or no touch, gets a default Touch.
  if (index != 0 || touchCount() == 0) return t;
  t.position = s.mouse;
  t.deltaPosition = s.mouse - s.lastMouse;
  if (s.down[0])
    t.phase = TouchPhase::Began;
  else if (s.up[0])
    t.phase = TouchPhase::Ended;
  else if (t.deltaPosition.sqrMagnitude() > 0)
    t.phase = TouchPhase::Moved;
  else
    t.phase = TouchPhase::Stationary;
  return t;
}

void Input::QueueMouseMove(Vector2 p) {
  S().queue.push_back({QueuedEvent::Move, p, 0, false, {}});
}
void Input::QueueMouseButton(int32_t b, bool down) {
  // Sample indexes its three-entry arrays with this code unchecked, so bad indices are dropped
  // here.
  if (b < 0 || b > 2) return;
  S().queue.push_back({QueuedEvent::Button, {}, b, down, {}});
}
void Input::QueueKey(KeyCode k, bool down) {
  S().queue.push_back({QueuedEvent::Key, {}, static_cast<int32_t>(k), down, {}});
}
void Input::QueueScroll(Vector2 d) {
  S().queue.push_back({QueuedEvent::Scroll, d, 0, false, {}});
}
void Input::QueueText(const std::string& utf8) {
  if (!utf8.empty()) S().queue.push_back({QueuedEvent::Text, {}, 0, false, utf8});
}
bool Input::hasQueuedEvents() {
  return !S().Empty();
}

// An event that must wait breaks out before PopFront and so stays at the head for the next call. A
// press and release queued together take two calls: the first reports down, the second up, so a
// fast click is not lost.
void Input::Sample() {
  auto& s = S();
  s.lastMouse = s.mouse;
  for (int i = 0; i < 3; ++i) s.down[i] = s.up[i] = false;
  s.keysDown.clear();
  s.keysUp.clear();
  s.scroll = {};
  s.text.clear();
  bool changed[3] = {false, false, false};
  std::set<int32_t> keyChanged;
  bool editKeyChanged = false;
  while (!s.Empty()) {
    const QueuedEvent& e = s.queue[s.head];
    if (e.kind == QueuedEvent::Button) {
      // An event that repeats the current state is dropped without counting as a change, so a
      // repeated press gives no second down.
      if (s.buttons[e.code] == e.down) {
        s.PopFront();
        continue;
      }
      if (changed[e.code]) break;  // the next change belongs to the next frame
      changed[e.code] = true;
      s.buttons[e.code] = e.down;
      (e.down ? s.down : s.up)[e.code] = true;
    } else if (e.kind == QueuedEvent::Key) {
      bool held = s.keys.count(e.code) > 0;
      if (held == e.down) {
        s.PopFront();
        continue;
      }
      if (keyChanged.count(e.code)) break;
      // Typed "a", Backspace pressed, Backspace released, typed "b" takes four frames: the key
      // waits for the text, its release waits for its press, and the second text waits for the
      // release.
      if (EditsText(e.code) && !s.text.empty()) break;
      keyChanged.insert(e.code);
      editKeyChanged = editKeyChanged || EditsText(e.code);
      if (e.down) {
        s.keys.insert(e.code);
        s.keysDown.insert(e.code);
      } else {
        s.keys.erase(e.code);
        s.keysUp.insert(e.code);
      }
    } else if (e.kind == QueuedEvent::Move) {
      // A move after a button change this frame waits, so the press is seen where it happened.
      if (changed[0] || changed[1] || changed[2]) break;
      s.mouse = e.pos;
    } else if (e.kind == QueuedEvent::Text) {
      if (editKeyChanged) break;
      s.text += e.text;
    } else {
      s.scroll += e.pos;
    }
    s.PopFront();
  }
}

// The registered flag survives the wipe, or the next S() would register the same state twice. Held
// keys and buttons are forgotten without an up being reported.
void Input::Reset() {
  auto& s = S();
  bool reg = s.registered;
  s = State{};
  s.registered = reg;
}

}  // namespace engine
