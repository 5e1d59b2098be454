/*
 * Plays a line-based script of taps, drags, keys, text, waits and screenshots against the running
 * UI. ParseLine turns a line into a Command, and Step, called with the frame time, plays the
 * commands in order by queueing input events and waiting until they are consumed. A plain file is
 * parsed whole before it plays, while a pipe is read one command at a time through ReadStreamed.
 * The progress of the current command lives in phase_ and elapsed_, which must be zero when the
 * next one starts. A bad line rejects a file, but failures during play are logged, kept in errors_
 * and passed over.
 */
#include "engine/ui/ScriptPlayer.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/UI.h"

namespace engine {

namespace {
// Not owned and shared by every player; null means the fallback in ScriptPlayer::targets() answers
// instead.
ScriptTargets* gTargets = nullptr;

// Depth-first search, parents before children. An inactive object hides its whole subtree, while
// an active one without a RectTransform can't match itself but still has its children searched.
GameObject* FindActiveUi(GameObject* g, const std::string& name) {
  if (!g->activeInHierarchy()) return nullptr;
  if (g->rectTransform() && (g->name() == name || g->name() == name + "(Clone)")) return g;
  for (auto& c : g->transform()->children())
    if (GameObject* f = FindActiveUi(c.get(), name)) return f;
  return nullptr;
}

class DefaultTargets : public ScriptTargets {
 public:
  bool CellPoint(int32_t, int32_t, Vector2&, std::string& error) override {
    error = "no board is open";
    return false;
  }
};
}  // namespace

// "Panel/child": the first active object of each name inside the one found before, so a popup's
// own close button is found and not another panel's of the same name.
static GameObject* FindActiveUiPath(GameObject* root, const std::string& path) {
  // For "Panel/Close" the first pass finds Panel and the second searches from Panel down. There is
  // no going back: if the first Panel found has no Close, the result is null even when another
  // Panel has one. Each search includes its starting object, so "Panel/Panel" gives the same
  // object twice.
  GameObject* at = root;
  for (size_t from = 0; at;) {
    const size_t cut = path.find('/', from);
    at = FindActiveUi(at, path.substr(from, cut == std::string::npos ? std::string::npos : cut - from));
    if (cut == std::string::npos) break;
    from = cut + 1;
  }
  return at;
}

// Gives the centre of the object's screen bounds, taking the first match in scene and root order.
// The whole path has to resolve under a single root. On failure screen is left untouched and error
// is filled.
bool ScriptTargets::ObjectPoint(const std::string& name, Vector2& screen, std::string& error) {
  for (Scene* s : SceneManager::LoadedScenes())
    for (auto& root : s->roots())
      if (GameObject* g = FindActiveUiPath(root.get(), name)) {
        auto* canvas = g->GetComponentInParent<Canvas>();
        const Camera* cam = canvas && canvas->rootCanvas() ? canvas->rootCanvas()->eventCamera() : nullptr;
        Rect r = RectTransformUtility::ScreenBounds(g->rectTransform(), cam);
        screen = Vector2{r.x + r.width / 2, r.y + r.height / 2};
        return true;
      }
  error = "no active object named '" + name + "' is shown";
  return false;
}

ScriptPlayer::~ScriptPlayer() {
  if (pipeFd_ >= 0) ::close(pipeFd_);
}

void ScriptPlayer::SetTargets(ScriptTargets* targets) {
  gTargets = targets;
}
ScriptTargets* ScriptPlayer::targets() {
  // Built on first use, so targets() never returns null and callers need no check.
  static DefaultTargets fallback;
  return gTargets ? gTargets : &fallback;
}

namespace {
// A cell number is whole and small enough to be a board's column or row (and an int32_t).
constexpr int32_t kMaxCell = 10000;
// Reads a double rather than an int so that "2.5" is refused as a whole instead of leaving ".5" in
// the stream for the next field. Numbers up to kMaxCell are exact in a float, so Resolve can cast
// them back without loss.
bool Cell(std::istringstream& ls, float& out) {
  double v = 0;
  if (!(ls >> v) || v < 1 || v > kMaxCell || v != std::floor(v)) return false;
  out = static_cast<float>(v);
  return true;
}
}  // namespace

// Returns 1 for a command, 0 for a blank or comment-only line and -1 with error filled. The line
// is taken by value because it is cut at the first '#', which starts a comment even inside the
// text of `type` or an object name.
int ScriptPlayer::ParseLine(std::string line, int32_t n, Command& c, std::string& error) {
  if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
  std::istringstream ls(line);
  std::string word;
  if (!(ls >> word)) return 0;
  c = Command{};
  c.line = n;
  auto bad = [&](const std::string& why) {
    error = "script line " + std::to_string(n) + ": " + why;
    return -1;
  };
  // True when nothing but blanks is left. A trailing '\r' counts as a blank, so lines with Windows
  // endings pass.
  auto rest = [&]() {
    std::string extra;
    return !(ls >> extra);
  };
  if (word == "tap") {
    c.kind = Command::Tap;
    if (!(ls >> c.a.x >> c.a.y) || !rest()) return bad("expected 'tap X Y'");
  } else if (word == "drag") {
    c.kind = Command::Drag;
    if (!(ls >> c.a.x >> c.a.y >> c.b.x >> c.b.y >> c.seconds) || !rest() || c.seconds < 0)
      return bad("expected 'drag X1 Y1 X2 Y2 SECONDS'");
  } else if (word == "key") {
    c.kind = Command::Key;
    if (!(ls >> c.text) || !rest()) return bad("expected 'key NAME'");
    // Checked while parsing, so Step can look the name up again without handling an unknown key.
    if (KeyCodeFromName(c.text) == KeyCode::None) return bad("unknown key '" + c.text + "'");
  } else if (word == "type") {
    // The rest of the line, inner blanks kept, as typed text.
    c.kind = Command::Type;
    std::getline(ls >> std::ws, c.text);
    while (!c.text.empty() && (c.text.back() == ' ' || c.text.back() == '\r')) c.text.pop_back();
    if (c.text.empty()) return bad("expected 'type TEXT'");
  } else if (word == "wait") {
    c.kind = Command::Wait;
    if (!(ls >> c.seconds) || !rest() || c.seconds < 0) return bad("expected 'wait SECONDS'");
  } else if (word == "screenshot") {
    c.kind = Command::Screenshot;
    std::getline(ls >> std::ws, c.text);
    while (!c.text.empty() && (c.text.back() == ' ' || c.text.back() == '\r')) c.text.pop_back();
    if (c.text.empty()) return bad("expected 'screenshot FILE'");
  } else if (word == "tapcell") {
    c.kind = Command::TapCell;
    if (!(Cell(ls, c.a.x) && Cell(ls, c.a.y)) || !rest())
      return bad("expected 'tapcell C R' with whole cell numbers from 1 to " + std::to_string(kMaxCell));
  } else if (word == "dragcell") {
    c.kind = Command::DragCell;
    if (!(Cell(ls, c.a.x) && Cell(ls, c.a.y) && Cell(ls, c.b.x) && Cell(ls, c.b.y) && (ls >> c.seconds)) || !rest() ||
        c.seconds < 0)
      return bad("expected 'dragcell C1 R1 C2 R2 SECONDS' with whole cell numbers from 1 to " +
                 std::to_string(kMaxCell));
  } else if (word == "tapobject") {
    c.kind = Command::TapObject;
    std::getline(ls >> std::ws, c.text);
    while (!c.text.empty() && (c.text.back() == ' ' || c.text.back() == '\r')) c.text.pop_back();
    if (c.text.empty()) return bad("expected 'tapobject NAME'");
  } else if (word == "waitobject") {
    // The name is every word but the last; the last is the longest wait.
    c.kind = Command::WaitObject;
    std::string restOfLine;
    std::getline(ls >> std::ws, restOfLine);
    while (!restOfLine.empty() && (restOfLine.back() == ' ' || restOfLine.back() == '\r')) restOfLine.pop_back();
    // "waitobject Main Panel 2.5" splits at the last blank into the name "Main Panel" and 2.5
    // seconds. With no blank there is only one word, so the time or the name is missing.
    size_t cut = restOfLine.find_last_of(' ');
    bool ok = cut != std::string::npos;
    if (ok) {
      try {
        size_t used = 0;
        c.seconds = std::stof(restOfLine.substr(cut + 1), &used);
        // stof stops at the first character it can't use, so the count is compared with the word's
        // length: "2s" uses 1 of 2 characters and is refused. Text that isn't a number at all
        // throws and ends in the catch.
        ok = used == restOfLine.size() - cut - 1 && c.seconds >= 0;
      } catch (...) {
        ok = false;
      }
      c.text = restOfLine.substr(0, cut);
      while (!c.text.empty() && c.text.back() == ' ') c.text.pop_back();
    }
    if (!ok || c.text.empty()) return bad("expected 'waitobject NAME SECONDS'");
  } else {
    return bad("unknown command '" + word + "'");
  }
  return 1;
}

// Resets the player completely, including an open pipe, before parsing, so it can be loaded again
// at any time. On a bad line the commands already parsed are dropped too, so half a script is
// never played.
bool ScriptPlayer::LoadText(const std::string& text, std::string& error) {
  commands_.clear();
  errors_.clear();
  if (pipeFd_ >= 0) ::close(pipeFd_);
  pipeFd_ = -1;
  pipeBuffer_.clear();
  index_ = 0;
  phase_ = 0;
  elapsed_ = 0;
  std::istringstream in(text);
  std::string line;
  int32_t n = 0;
  while (std::getline(in, line)) {
    Command c{};
    // Blank and comment lines are counted as well, which keeps the numbers in messages equal to
    // those in the text.
    int got = ParseLine(line, ++n, c, error);
    if (got < 0) {
      commands_.clear();
      return false;
    }
    if (got > 0) commands_.push_back(c);
  }
  return true;
}

bool ScriptPlayer::LoadFile(const std::string& path, std::string& error) {
  std::error_code ec;
  // Tested first because on some systems a folder can be opened like a file and fails only when
  // read.
  if (std::filesystem::is_directory(path, ec)) {
    error = "script '" + path + "' is a folder, not a file";
    return false;
  }
  // A pipe is read a line at a time as the game gets there, so a program can play the game and
  // look at what each step did (the game waits for its next line; end the pipe to stop).
  if (std::filesystem::is_fifo(path, ec)) {
    // Loading empty text is used for its reset: it closes an earlier pipe and clears the old
    // commands and errors.
    if (!LoadText("", error)) return false;
    // Without O_NONBLOCK this open waits until some program opens the pipe for writing. O_CLOEXEC
    // keeps child programs from inheriting the descriptor.
    pipeFd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (pipeFd_ < 0) {
      error = "can't read script '" + path + "'";
      return false;
    }
    streamLine_ = 0;
    return true;
  }
  std::ifstream f(path);
  if (!f) {
    error = "can't read script '" + path + "'";
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  return LoadText(ss.str(), error);
}

// Script coordinates count y down from the top and input events count it up from the bottom: on a
// screen 1080 high, y 100 becomes 980. Points from ScriptTargets are already in screen space and
// must not pass through here.
Vector2 ScriptPlayer::ToScreen(Vector2 p) const {
  return {p.x, static_cast<float>(Screen::height()) - p.y};
}

// Fills from_, and to_ for a cell drag, before any input is queued, so a failed lookup leaves no
// button held down. The caller skips the command when this returns false.
bool ScriptPlayer::Resolve(Command& c) {
  std::string error;
  bool ok = false;
  if (c.kind == Command::TapObject) {
    ok = targets()->ObjectPoint(c.text, from_, error);
  } else {
    ok = targets()->CellPoint(static_cast<int32_t>(c.a.x), static_cast<int32_t>(c.a.y), from_, error);
    if (ok && c.kind == Command::DragCell)
      ok = targets()->CellPoint(static_cast<int32_t>(c.b.x), static_cast<int32_t>(c.b.y), to_, error);
  }
  if (!ok) {
    std::string line = "script line " + std::to_string(c.line) + ": " + error;
    errors_.push_back(line);
    Debug::LogError(line);
  }
  return ok;
}

// Blocks until one command has been appended, and returns false once the pipe has ended with
// nothing left to play. Blank and bad lines just send the loop round again.
bool ScriptPlayer::ReadStreamed() {
  while (pipeFd_ >= 0) {
    std::string line;
    size_t end = pipeBuffer_.find('\n');
    if (end != std::string::npos) {
      line = pipeBuffer_.substr(0, end);
      pipeBuffer_.erase(0, end + 1);
    } else {
      // Plain reads: a stream buffer would wait to fill itself before giving the line already there.
      char chunk[4096];
      ssize_t got = ::read(pipeFd_, chunk, sizeof chunk);
      // A signal interrupted the read; the pipe is still good, so try again.
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) {
        pipeBuffer_.append(chunk, static_cast<size_t>(got));
        continue;
      }
      ::close(pipeFd_);
      pipeFd_ = -1;
      if (pipeBuffer_.empty()) return false;
      // The writer closed without a final newline, so what is left is the last line. The swap
      // empties the buffer, and the loop ends after this pass because pipeFd_ is now -1.
      line.swap(pipeBuffer_);
    }
    Command c{};
    std::string error;
    int parsed = ParseLine(line, ++streamLine_, c, error);
    if (parsed < 0) {
      // A bad line from a pipe can't stop a run already under way: it is reported and passed over.
      errors_.push_back(error);
      Debug::LogError(error);
    } else if (parsed > 0) {
      commands_.push_back(c);
      return true;
    }
  }
  return false;
}

// Inside the switch, `return` means the current command needs another frame and `break` means it
// is over, successfully or not, and the next may start in this same call.
void ScriptPlayer::Step(float dt) {
  // Commands that finish at once run back to back in the same frame; input ones take frames.
  bool finished = false;
  while (!done()) {
    // A pipe waits for its next line only at the start of a frame, so the frame that played the
    // last line (a screenshot, a save) completes before the writer is waited for.
    if (index_ >= commands_.size() && (finished || !ReadStreamed())) return;
    // Taken afresh on each pass and only after ReadStreamed, whose push_back may move the vector's
    // elements.
    const Command& c = commands_[index_];
    switch (c.kind) {
      case Command::Tap:
        if (phase_ == 0) {
          Input::QueueMouseMove(ToScreen(c.a));
          Input::QueueMouseButton(0, true);
          Input::QueueMouseButton(0, false);
          phase_ = 1;
          return;
        }
        // Reached on later frames: the tap ends only when its events have left the queue, so the
        // next command sees their effect.
        if (Input::hasQueuedEvents()) return;
        break;
      case Command::Drag:
        if (phase_ == 0) {
          Input::QueueMouseMove(ToScreen(c.a));
          Input::QueueMouseButton(0, true);
          phase_ = 1;
          elapsed_ = 0;
          return;
        }
        if (phase_ == 1) {
          elapsed_ += dt;
          // A drag of 0.5 s at 0.25 s a frame moves to t 0.5 and then 1. One of zero seconds jumps
          // to the end on its first move, without dividing by zero.
          float t = c.seconds > 0 ? Mathf::Clamp01(elapsed_ / c.seconds) : 1.0f;
          Input::QueueMouseMove(ToScreen(Vector2::Lerp(c.a, c.b, t)));
          // The release is queued after the final move, so it lands exactly on the end point.
          if (t >= 1) {
            Input::QueueMouseButton(0, false);
            phase_ = 2;
          }
          return;
        }
        if (Input::hasQueuedEvents()) return;
        break;
      case Command::Key:
        if (phase_ == 0) {
          KeyCode k = KeyCodeFromName(c.text);
          Input::QueueKey(k, true);
          Input::QueueKey(k, false);
          phase_ = 1;
          return;
        }
        if (Input::hasQueuedEvents()) return;
        break;
      case Command::Type:
        if (phase_ == 0) {
          Input::QueueText(c.text);
          phase_ = 1;
          return;
        }
        if (Input::hasQueuedEvents()) return;
        break;
      case Command::Wait:
        if (phase_ == 0) {
          phase_ = 1;
          elapsed_ = 0;
          if (c.seconds > 0) return;
        } else {
          elapsed_ += dt;
          // The small slack keeps a sum of frame times that rounds just under the goal from
          // costing one more frame.
          if (elapsed_ + 1e-6f < c.seconds) return;
        }
        break;
      case Command::Screenshot:
        UI::RequestScreenshot(c.text);
        break;
      case Command::WaitObject: {
        if (phase_ == 0) {
          phase_ = 1;
          elapsed_ = 0;
        } else {
          elapsed_ += dt;
        }
        Vector2 at;
        std::string error;
        // Looked up before the time is checked, so an object that appears on the very last frame
        // still counts, and one already shown costs no frame.
        if (targets()->ObjectPoint(c.text, at, error)) break;
        if (elapsed_ + 1e-6f < c.seconds) return;
        std::string line =
            "script line " + std::to_string(c.line) + ": " + error + " after " + std::to_string(c.seconds) + " s";
        errors_.push_back(line);
        Debug::LogError(line);
        break;
      }
      case Command::TapCell:
      case Command::TapObject:
        if (phase_ == 0) {
          // The point is looked up when the command starts, not when the script is loaded, so it
          // matches what is on screen by then.
          if (!Resolve(commands_[index_])) break;
          Input::QueueMouseMove(from_);
          Input::QueueMouseButton(0, true);
          Input::QueueMouseButton(0, false);
          phase_ = 1;
          return;
        }
        if (Input::hasQueuedEvents()) return;
        break;
      case Command::DragCell:
        // The same press, straight move and release as `drag`, between the two cells' centres.
        if (phase_ == 0) {
          if (!Resolve(commands_[index_])) break;
          Input::QueueMouseMove(from_);
          Input::QueueMouseButton(0, true);
          phase_ = 1;
          elapsed_ = 0;
          return;
        }
        // Both ends stay as resolved at the press; the drag doesn't follow a target that moves
        // meanwhile.
        if (phase_ == 1) {
          elapsed_ += dt;
          float t = c.seconds > 0 ? Mathf::Clamp01(elapsed_ / c.seconds) : 1.0f;
          Input::QueueMouseMove(Vector2::Lerp(from_, to_, t));
          if (t >= 1) {
            Input::QueueMouseButton(0, false);
            phase_ = 2;
          }
          return;
        }
        if (Input::hasQueuedEvents()) return;
        break;
    }
    ++index_;
    phase_ = 0;
    elapsed_ = 0;
    // From here on this call reads no further line from a pipe, though commands already loaded
    // still run.
    finished = true;
  }
}

}  // namespace engine
