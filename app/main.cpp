// Kastel's executable: reads the command line, makes the runtime and runs frames until told to stop.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "Process.h"
#include "RenderSheet.h"
#include "engine/DateTime.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/Time.h"
#include "engine/assets/Assets.h"
#include "engine/http/Http.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/ArtBook.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScriptPlayer.h"
#include "engine/ui/SystemNotice.h"
#include "engine/ui/UI.h"
#include "game/GameLoader.h"
#include "native/ProfileLock.h"
#include "native/StandIn.h"
#include "startup/GameBoot.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) {
  gStop = 1;
}

// Painted pictures are kept for every profile on the machine: a new player's first board reads
// them instead of painting them again.
std::string PicturesCacheDir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (xdg && *xdg) return std::string(xdg) + "/kastel/pictures";
  return home && *home ? std::string(home) + "/.cache/kastel/pictures" : std::string();
}

struct Options {
  engine::RuntimeOptions runtime;
  double seconds = -1;
  long frames = -1;
  std::string screenshot;
  std::string script;
  std::string prefabKey;
  std::string prefabOut;
  std::string sheetOut;
};

const char* kUsage =
    "usage: kastel [options]\n"
    "  --profile DIR      folder for saves and the native stand-in's data\n"
    "                     (default: $XDG_DATA_HOME/kastel or ~/.local/share/kastel)\n"
    "  --headless         no window; frames are drawn offscreen\n"
    "  --virtual-time     each frame advances a fixed 1/60 s, as fast as possible\n"
    "  --seconds S        quit after S seconds of game time\n"
    "  --frames N         quit after N frames\n"
    "  --date YYYY-MM-DDTHH:MM:SSZ\n"
    "                     start the device clock (and the stand-in's server time) at this\n"
    "                     UTC instant, e.g. --date 2023-10-25T12:00:00Z\n"
    "  --screenshot FILE  save the last frame as a PNG\n"
    "  --script FILE      play scripted input (tap, drag, key, wait, screenshot), then quit\n"
    "  --render-prefab KEY OUT.png\n"
    "                     draw the prefab assets/prefabs/KEY.json alone and save it\n"
    "  --render-sheet OUT.png\n"
    "                     draw every item in chain rows (with currencies, states and\n"
    "                     interface shapes) into one picture\n"
    "  --help             show this text\n";

// Reads exactly "YYYY-MM-DDTHH:MM:SSZ" (UTC) into ticks; anything else, or no such day, is refused.
bool ParseUtcInstant(const std::string& text, int64_t& ticks) {
  static const char kShape[] = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != sizeof(kShape) - 1) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  auto num = [&](size_t at, size_t n) { return std::stoi(text.substr(at, n)); };
  engine::DateTime out;
  if (!engine::DateTime::TryCreate(num(0, 4), num(5, 2), num(8, 2), num(11, 2), num(14, 2), num(17, 2), 0, out,
                                   engine::DateTimeKind::Utc) ||
      out.Ticks() <= 0)
    return false;
  ticks = out.Ticks();
  return true;
}

// Returns 0 to go on, 1 when help was shown, 2 on a bad command line.
int Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* flag) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kastel: %s needs a value\n", flag);
        return nullptr;
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 1;
    } else if (a == "--headless") {
      o.runtime.headless = true;
    } else if (a == "--virtual-time") {
      o.runtime.virtualClock = true;
    } else if (a == "--profile") {
      const char* v = value("--profile");
      if (!v) return 2;
      o.runtime.profileDir = v;
    } else if (a == "--seconds") {
      const char* v = value("--seconds");
      if (!v) return 2;
      char* end = nullptr;
      o.seconds = std::strtod(v, &end);
      if (!end || *end || o.seconds < 0) {
        std::fprintf(stderr, "kastel: --seconds needs a number of seconds, not '%s'\n", v);
        return 2;
      }
    } else if (a == "--frames") {
      const char* v = value("--frames");
      if (!v) return 2;
      char* end = nullptr;
      o.frames = std::strtol(v, &end, 10);
      if (!end || *end || o.frames < 0) {
        std::fprintf(stderr, "kastel: --frames needs a whole number, not '%s'\n", v);
        return 2;
      }
    } else if (a == "--date") {
      const char* v = value("--date");
      if (!v) return 2;
      if (!ParseUtcInstant(v, o.runtime.startUtcTicks)) {
        std::fprintf(stderr, "kastel: --date needs a UTC instant YYYY-MM-DDTHH:MM:SSZ (a real day), not '%s'\n", v);
        return 2;
      }
    } else if (a == "--screenshot") {
      const char* v = value("--screenshot");
      if (!v) return 2;
      o.screenshot = v;
    } else if (a == "--script") {
      const char* v = value("--script");
      if (!v) return 2;
      o.script = v;
    } else if (a == "--render-prefab") {
      if (i + 2 >= argc) {
        std::fprintf(stderr, "kastel: --render-prefab needs a prefab key and a PNG file\n");
        return 2;
      }
      o.prefabKey = argv[++i];
      o.prefabOut = argv[++i];
    } else if (a == "--render-sheet") {
      const char* v = value("--render-sheet");
      if (!v) return 2;
      o.sheetOut = v;
    } else {
      std::fprintf(stderr, "kastel: unknown option '%s'\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  return 0;
}

// Draws one prefab on an empty screen-sized canvas, for reviewing layouts without the game.
int RenderPrefab(engine::Runtime& runtime, const Options& opts) {
  // Prefabs carry the game's script classes (the loading panel, the test panels).
  GameBoot::RegisterScripts();
  std::string error;
  const engine::GameObject* tpl = engine::PrefabLoader::Load(opts.prefabKey, &error);
  if (!tpl) {
    std::fprintf(stderr, "kastel: %s\n", error.c_str());
    return 1;
  }
  engine::Transform* parent = nullptr;
  if (!tpl->GetComponent<engine::Canvas>()) {
    engine::GameObject* root = engine::GameObject::Create("PrefabPreview", true);
    root->AddComponent<engine::CanvasScaler>();
    root->AddComponent<engine::Canvas>();
    root->AddComponent<engine::GraphicRaycaster>();
    parent = root->transform();
  }
  engine::GameObject::Instantiate(*tpl, parent);
  // Two frames: Start runs and layout settles before the picture is taken.
  for (int i = 0; i < 2; ++i) opts.runtime.virtualClock ? runtime.Step() : runtime.Tick();
  bool ok = engine::UI::SaveScreenshot(opts.prefabOut);
  runtime.Quit();
  engine::UI::Detach();
  if (!ok) {
    std::fprintf(stderr, "kastel: could not write %s\n", opts.prefabOut.c_str());
    return 1;
  }
  std::fprintf(stdout, "%s\n", opts.prefabOut.c_str());
  return 0;
}

// Stops the program for something the player must mend: the message goes to stderr and the log.
int Fail(const std::string& message) {
  engine::Debug::LogError("kastel: " + message);
  std::fflush(stdout);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  kastel::process::TuneMemory();
  Options opts;
  int rc = Parse(argc, argv, opts);
  if (rc == 1) return 0;
  if (rc == 2) return 2;

  // A bad script is a bad command line: found before any window opens.
  std::unique_ptr<engine::ScriptPlayer> script;
  if (!opts.script.empty()) {
    script = std::make_unique<engine::ScriptPlayer>();
    std::string error;
    if (!script->LoadFile(opts.script, error)) {
      std::fprintf(stderr, "kastel: %s\n", error.c_str());
      return 2;
    }
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  // One process a profile: a second one would overwrite the first one's saves. The lock comes before
  // any file of the profile is touched, the log's turn-over included.
  if (opts.runtime.profileDir.empty()) opts.runtime.profileDir = engine::Runtime::DefaultProfileDir();
  std::string problem;
  native::ProfileLock lock;
  // Drawing a prefab or the item sheet writes nothing of the profile, so it may run beside a game.
  const bool drawingOnly = !opts.prefabKey.empty() || !opts.sheetOut.empty();
  if (drawingOnly) {
    opts.runtime.logToFile = false;
  } else {
    // The profile holds password hashes and purchases: only this user reads what the game creates.
    ::umask(077);
    if (!native::CheckProfileFolder(opts.runtime.profileDir, problem) ||
        !lock.Acquire(opts.runtime.profileDir, problem))
      return Fail(problem);
  }

  engine::Runtime runtime(opts.runtime);
  engine::Debug::Log("Kastel " KASTEL_VERSION " starting; profile " + runtime.options().profileDir);
  engine::ArtBook::SetPaintedFolder(PicturesCacheDir());
  // Without its content the game can only show a blank screen: say which file is wrong instead.
  if (const std::string& bad = engine::assets::Loader::catalogError(); !bad.empty())
    return Fail(bad + "; the game's assets folder is incomplete (reinstall it or run from the source tree)");
  engine::UIOptions ui;
  // A prefab picture is drawn offscreen: it needs no display.
  ui.window = !opts.runtime.headless && opts.prefabKey.empty();
  engine::UI::Attach(runtime, ui);
  if (ui.window && !(engine::UI::renderer() && engine::UI::renderer()->windowed())) {
    // Named as the player started it: ./run says so, and the plain executable is rarely on the PATH.
    const char* launcher = std::getenv("KASTEL_LAUNCHER");
    const std::string self = launcher && *launcher ? launcher : "kastel";
    std::fprintf(stderr,
                 "kastel: no display: a window can't be opened here (is DISPLAY or WAYLAND_DISPLAY set?).\n"
                 "  Run without a window: %s --headless [--virtual-time --frames N --screenshot FILE]\n"
                 "  or under a virtual display: xvfb-run -a %s\n",
                 self.c_str(), self.c_str());
    engine::UI::Detach();
    return 1;
  }

  if (!opts.prefabKey.empty()) return RenderPrefab(runtime, opts);
  if (!opts.sheetOut.empty()) {
    int sheet = RenderSheet(opts.sheetOut);
    runtime.Quit();
    engine::UI::Detach();
    return sheet;
  }

  if (script) engine::UI::PlayScript(std::move(script));

  // The desktop stand-in answers the game's native calls, as the phone's SDK would.
  try {
    native::Install(runtime.options().profileDir);
  } catch (const native::StartError& e) {
    engine::UI::Detach();
    return Fail(e.what());
  }
  // The start-up loader takes it from here: loading screen, tables, saves, then the game.
  GameBoot::Start();

  using clock = std::chrono::steady_clock;
  bool loaded = false;
  while (!runtime.quitRequested() && !gStop) {
    auto frameStart = clock::now();
    if (opts.runtime.virtualClock)
      runtime.Step();
    else
      runtime.Tick();
    if (!loaded && GameLoader::IsLoadingFinish) {
      loaded = true;
      kastel::process::StartFinished();
    }
    // The store keeps a failed save's writes and retries every frame; the player is told meanwhile.
    engine::SystemNotice::Set(native::SavesFailing() ? "Your progress can't be saved right now (is the disk full?). "
                                                       "The game keeps trying; the log says why."
                                                     : "");
    if (opts.frames >= 0 && engine::Time::frameCount >= opts.frames) break;
    // A finished script ends the session once its last frame was drawn.
    if (engine::ScriptPlayer* sp = engine::UI::script(); sp && sp->done() && opts.seconds < 0 && opts.frames < 0) break;
    if (opts.seconds >= 0 && engine::Time::timeAsDouble >= opts.seconds) break;
    if (!opts.runtime.virtualClock) {
      int fps = engine::Time::targetFrameRate > 0 ? engine::Time::targetFrameRate : 60;
      auto budget = std::chrono::microseconds(1000000 / fps);
      auto spent = clock::now() - frameStart;
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
  }
  int status = 0;
  if (!opts.screenshot.empty() && !engine::UI::SaveScreenshot(opts.screenshot)) status = 1;
  if (engine::UI::screenshotFailures() > 0) status = 1;
  runtime.Quit();
  // A download still running when the player quits (a banner picture, say) is stopped and waited
  // for here; a worker left to the exit's static teardown would abort the process.
  engine::http::JoinAll();
  // The stand-in's closing flush is the last save: only its outcome decides what the player is told.
  if (!native::Uninstall()) {
    engine::Debug::LogError("kastel: the last save failed; progress since the last good save is lost");
    status = 1;
  } else {
    engine::Debug::Log("Kastel " KASTEL_VERSION " ended; progress saved");
  }
  // Everything is on disk now: what is left to free needs no freeing.
  if (kastel::process::QuickExit()) kastel::process::End(status);
  engine::UI::Detach();
  return status;
}
