// What start-up costs, from nothing to the first drawn frame, and what one autosave costs.
//   BM_BootInProcess  runtime and UI set-up, the stand-in, the start-up loader run until loading
//                     finished, then the first frame drawn offscreen (1080x1920): CPU time per boot
//   BM_BootProcess    the kastel program itself (headless, virtual time, the last frame drawn): a
//                     fresh profile to the first frame whose picture shows the board, and a second
//                     start to the first that shows the main menu, each against a start that stops
//                     at frame 1; the child's user + system CPU time and peak resident memory
//                     (board_cold: the same with no painted pictures kept on the machine yet)
//   BM_BootProcessWindow  the same in a window (needs a display: xvfb-run -a)
//   BM_Autosave       the 600 s duty of a running game plus the save of the main board with changed
//                     items and the frame's commit
//   BM_PrefabRead     every shipped prefab file parsed by nlohmann and by the prefab reader, in turn
//   BM_PrefabBuildNested  a shop shelf of six nested cards built with its nested file parsed for
//                     each build, and built from the parse kept for the run, in turn
// Each reports min / median / max over its runs (target: 100 ms of CPU to the first board or menu
// frame, at most 4 times a start that stops at frame 1).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "board/model/BoardServices.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "engine/Debug.h"
#include "engine/FileText.h"
#include "engine/Runtime.h"
#include "engine/Singletons.h"
#include "engine/l10n/Localization.h"
#include "engine/prefab/Prefab.h"
#include "engine/prefab/PrefabJson.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIRenderer.h"
#include "game/GameLoader.h"
#include "game/GameManager.h"
#include "native/StandIn.h"
#include "startup/GameBoot.h"

namespace {

std::string FreshDir(const char* name) {
  std::string dir = (std::filesystem::temp_directory_path() / name).string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

struct Game {
  std::string dir;
  std::unique_ptr<engine::Runtime> rt;
  // Everything up to the start-up loader, as the program does it.
  explicit Game(const char* name) : dir(FreshDir(name)) {
    engine::SingletonRegistry::ResetAll();
    engine::RuntimeOptions o;
    o.profileDir = dir;
    o.assetsDir = KASTEL_ASSETS;
    o.virtualClock = true;
    o.headless = true;
    o.logToFile = false;
    rt = std::make_unique<engine::Runtime>(o);
    engine::Debug::SetEchoLevel(engine::LogType::Error);
    engine::UI::Attach(*rt);
    native::Install(dir);
    GameBoot::Start();
  }
  // Frames of 1/60 s until loading has finished; false after 60 s of game time.
  bool Boot() {
    for (int i = 0; i < 3600 && !GameLoader::IsLoadingFinish; ++i) rt->Step();
    return GameLoader::IsLoadingFinish;
  }
  ~Game() {
    rt->Quit();
    native::Uninstall();
    engine::UI::Detach();
    rt.reset();
    engine::SingletonRegistry::ResetAll();
    std::filesystem::remove_all(dir);
  }
};

void BM_BootInProcess(benchmark::State& state) {
  kastel::bench::Samples boots;
  for (auto _ : state) {
    std::unique_ptr<Game> g;
    bool ok = false;
    boots.Measure([&] {
      g = std::make_unique<Game>("kastel-bench-boot");
      ok = g->Boot();
      auto r = engine::Renderer::CreateOffscreen(1080, 1920);
      if (r) engine::UIRenderer::DrawAll(*r, engine::Color::black());
    });
    if (!ok) state.SkipWithError("loading did not finish");
    state.PauseTiming();
    g.reset();
    state.ResumeTiming();
  }
  boots.Report(state);
}
BENCHMARK(BM_BootInProcess)->Unit(benchmark::kMillisecond)->Iterations(5);

// The program run: this build's, or another build's named by KASTEL_BENCH_EXE (a before binary
// run with the same frame counts, in turn with this one).
const char* ProgramPath() {
  const char* other = std::getenv("KASTEL_BENCH_EXE");
  return other && *other ? other : KASTEL_EXE;
}

// One run of the program on `profile` for `frames` frames, headless with its last frame drawn and
// saved, or in a window (every changed frame drawn and shown): the child's user + system CPU time
// in microseconds and its peak resident memory; false when it failed.
// `cache`: the folder given to it as XDG_CACHE_HOME (where painted pictures are kept between runs).
bool RunProgram(const std::string& profile, long frames, bool window, const std::string& cache, double& us,
                double& peakKb) {
  std::string shot = profile + "/last.png";
  std::vector<std::string> args = {ProgramPath(),    "--profile", profile,
                                   "--virtual-time", "--frames",  std::to_string(frames)};
  if (!window) args.insert(args.end(), {"--headless", "--screenshot", shot});
  auto run = kastel::bench::RunChild(args, {"XDG_CACHE_HOME=" + cache});
  us = run.us;
  peakKb = run.peakKb;
  return run.ok && (window || std::filesystem::exists(shot));
}

// The program from its start to the first frame whose picture shows the board (a fresh profile)
// and the main menu (a second start, on a profile played once), against a start that stops at
// frame 1, in turn within one run. Those frames are found by booting the game here on the same
// profiles and drawing every frame until the loading screen is gone from the picture and the
// board's or the menu's graphics are in it (the virtual clock makes them the program's frames too).
void BootProcess(benchmark::State& state, bool window) {
  if (window && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    state.SkipWithError("no display (run under xvfb-run -a)");
    return;
  }
  using kastel::bench::BootedGame;
  using kastel::bench::Shown;
  long boardFrame = 0, menuFrame = 0;
  {
    BootedGame g(BootedGame::Profile("count-board"));
    boardFrame = kastel::bench::FirstFrameShowing(g, Shown::Board);
  }
  {
    BootedGame g(BootedGame::Profile("count-menu", kastel::bench::PlayedProfile()));
    menuFrame = kastel::bench::FirstFrameShowing(g, Shown::Menu);
  }
  if (!boardFrame || !menuFrame) {
    state.SkipWithError("no frame showed the board or the menu");
    return;
  }
  // The machine's kept pictures: made by one start of each kind before the measured ones, as a
  // player's earlier starts made them. `cold` is a start on a machine that never ran the game.
  const std::string warm = BootedGame::Profile("pictures-warm"), cold = BootedGame::Profile("pictures-cold");
  double us = 0, kb = 0;
  RunProgram(BootedGame::Profile("process-board"), boardFrame, window, warm, us, kb);
  RunProgram(BootedGame::Profile("process-menu", kastel::bench::PlayedProfile()), menuFrame, window, warm, us, kb);
  kastel::bench::Samples frame1, board, menu, boardCold;
  double peakBoard = 0, peakMenu = 0;
  for (auto _ : state) {
    bool ok = true;
    ok &= RunProgram(BootedGame::Profile("process-1"), 1, window, warm, us, kb);
    frame1.us.push_back(us);
    ok &= RunProgram(BootedGame::Profile("process-board"), boardFrame, window, warm, us, kb);
    board.us.push_back(us);
    peakBoard = std::max(peakBoard, kb);
    ok &= RunProgram(BootedGame::Profile("process-menu", kastel::bench::PlayedProfile()), menuFrame, window, warm, us,
                     kb);
    menu.us.push_back(us);
    peakMenu = std::max(peakMenu, kb);
    std::filesystem::remove_all(cold);
    ok &= RunProgram(BootedGame::Profile("process-board"), boardFrame, window, cold, us, kb);
    boardCold.us.push_back(us);
    if (!ok) {
      state.SkipWithError("the program failed or drew no frame");
      break;
    }
  }
  frame1.Report(state, "frame1_");
  board.Report(state, "board_");
  menu.Report(state, "menu_");
  boardCold.Report(state, "board_cold_");
  if (double m = frame1.Median(); m > 0) {
    state.counters["board/frame1"] = board.Median() / m;
    state.counters["menu/frame1"] = menu.Median() / m;
  }
  state.counters["board_frame"] = static_cast<double>(boardFrame);
  state.counters["menu_frame"] = static_cast<double>(menuFrame);
  state.counters["board_peak_MB"] = peakBoard / 1024;
  state.counters["menu_peak_MB"] = peakMenu / 1024;
}
void BM_BootProcess(benchmark::State& state) {
  BootProcess(state, false);
}
void BM_BootProcessWindow(benchmark::State& state) {
  BootProcess(state, true);
}
BENCHMARK(BM_BootProcess)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_BootProcessWindow)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_Autosave(benchmark::State& state) {
  Game g("kastel-bench-autosave");
  if (!g.Boot()) {
    state.SkipWithError("loading did not finish");
    return;
  }
  MergeMapData* board = MergeLevelManager::Instance().GetMapData("MergeMapConfig");
  if (!board) {
    state.SkipWithError("no main board");
    return;
  }
  // A full board, so the save writes what a player's would.
  const char* kinds[] = {"Blender_5", "Desserts_3", "Flower_6", "Chest_2", "GardenTool_4"};
  int k = 0;
  for (auto& [pos, cell] : board->gridDataDict) {
    std::string kind = kinds[k++ % 5];
    board->itemDataDict[pos] = MergeItemData::Create(kind, pos, MergeItemDefinition::Find(kind));
  }
  GameManager* gm = GameManager::Instance();
  auto* store = native::StandIn::Current();
  kastel::bench::Samples saves;
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    int n = 0;
    for (auto& [pos, item] : board->itemDataDict)
      if (item && (n++ + frame) % 8 == 0) item->spawnCount = frame % 97;
    saves.Measure([&] {
      gm->countDown = 0;
      gm->LateTick(0);
      board->SaveLevelData();
      board->SaveLevelStorePackData();
      board->SaveLevelTopStorePackData();
      board->SaveBubbleData();
      store->EndFrame();
    });
  }
  saves.Report(state);
  state.counters["items"] = static_cast<double>(board->itemDataDict.size());
}
BENCHMARK(BM_Autosave)->Unit(benchmark::kMicrosecond);

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every shipped prefab file read by nlohmann and by the prefab reader, in turn.
void BM_PrefabRead(benchmark::State& state) {
  std::vector<std::string> texts;
  for (auto& e : std::filesystem::recursive_directory_iterator(std::string(KASTEL_ASSETS) + "/prefabs"))
    if (e.is_regular_file() && e.path().extension() == ".json") texts.push_back(FileText(e.path()));
  kastel::bench::Paired(
      state, "nlohmann",
      [&] {
        for (auto& t : texts) benchmark::DoNotOptimize(nlohmann::ordered_json::parse(t, nullptr, false));
      },
      "reader",
      [&] {
        for (auto& t : texts) {
          nlohmann::ordered_json doc;
          benchmark::DoNotOptimize(engine::ReadPrefabJson(t, doc));
        }
      });
  state.counters["files"] = static_cast<double>(texts.size());
}
BENCHMARK(BM_PrefabRead)->Unit(benchmark::kMillisecond)->Iterations(30);

// A shop shelf of six nested cards built from its text: with the nested file's parse dropped before
// each build (each build reads and parses it) against built from the parse kept for the run.
void BM_PrefabBuildNested(benchmark::State& state) {
  Game g("kastel-bench-prefab");
  const std::string text = FileText(std::string(KASTEL_ASSETS) + "/prefabs/UI_Shop_Daily.json");
  bool ok = true;
  auto build = [&](bool dropParses) {
    if (dropParses) engine::PrefabLoader::ClearCache();
    std::string error;
    ok &= engine::PrefabLoader::BuildFromJson(text, "UI_Shop_Daily", error) != nullptr;
  };
  kastel::bench::Paired(
      state, "parsed_each_build", [&] { build(true); }, "parse_kept", [&] { build(false); });
  if (!ok) state.SkipWithError("the shelf did not build");
}
BENCHMARK(BM_PrefabBuildNested)->Unit(benchmark::kMillisecond)->Iterations(30);

// Texts every start reads besides prefabs: the art table (an ordered document) and the terms files
// (sorted documents), by nlohmann and by the one-pass reader, in turn.
void BM_StartupTextsRead(benchmark::State& state) {
  const std::string art = FileText(std::string(KASTEL_ASSETS) + "/art/art.json");
  std::vector<std::string> terms;
  for (auto& e : std::filesystem::directory_iterator(std::string(KASTEL_ASSETS) + "/l10n"))
    if (e.is_regular_file() && e.path().extension() == ".json") terms.push_back(FileText(e.path()));
  kastel::bench::Paired(
      state, "nlohmann",
      [&] {
        benchmark::DoNotOptimize(nlohmann::ordered_json::parse(art, nullptr, false));
        for (auto& t : terms) benchmark::DoNotOptimize(nlohmann::json::parse(t, nullptr, false));
      },
      "reader",
      [&] {
        nlohmann::ordered_json a;
        benchmark::DoNotOptimize(engine::ReadJson(art, a));
        for (auto& t : terms) {
          nlohmann::json doc;
          benchmark::DoNotOptimize(engine::ReadJson(t, doc));
        }
      });
  state.counters["terms_files"] = static_cast<double>(terms.size());
}
BENCHMARK(BM_StartupTextsRead)->Unit(benchmark::kMillisecond)->Iterations(30);

// The shipped terms folder made into the term table, both sides reading and parsing every file:
// the way it was (the folder listed per language, every language added one by one, each addition
// widening every row) against the folder's load now (listed once, rows made once at full width).
void BM_TermsLoad(benchmark::State& state) {
  const std::string dir = std::string(KASTEL_ASSETS) + "/l10n";
  size_t languages = 0;
  bool ok = true;
  auto oneByOne = [&] {
    engine::l10n::TermSource src;
    auto list = nlohmann::json::parse(FileText(dir + "/languages.json"), nullptr, false);
    languages = 0;
    for (auto& l : list["languages"]) {
      engine::l10n::LanguageData lang;
      lang.name = l.value("name", "");
      lang.code = l.value("code", "");
      std::map<std::string, std::string> terms;
      std::vector<std::string> files;
      if (std::filesystem::exists(dir + "/" + lang.code + ".json")) files.push_back(lang.code + ".json");
      std::vector<std::string> parts;
      for (auto& e : std::filesystem::directory_iterator(dir)) {
        std::string n = e.path().filename().string(), tail = "." + lang.code + ".json";
        if (n != lang.code + ".json" && n.size() > tail.size() && n.ends_with(tail)) parts.push_back(n);
      }
      std::sort(parts.begin(), parts.end());
      files.insert(files.end(), parts.begin(), parts.end());
      for (auto& f : files) {
        std::ifstream in(dir + "/" + f);
        auto t = nlohmann::json::parse(in, nullptr, false);
        for (auto& [k, v] : t.items())
          if (v.is_string()) terms.emplace(k, v.get<std::string>());
      }
      ok &= src.AddLanguage(lang, terms);
      ++languages;
    }
    benchmark::DoNotOptimize(src);
  };
  kastel::bench::Paired(state, "one_by_one", oneByOne, "folder", [&] {
    engine::l10n::TermSource src;
    std::string error;
    ok &= src.LoadFolder(dir, error);
    benchmark::DoNotOptimize(src);
  });
  if (!ok) state.SkipWithError("the terms did not load");
  state.counters["languages"] = static_cast<double>(languages);
}
BENCHMARK(BM_TermsLoad)->Unit(benchmark::kMillisecond)->Iterations(30);

// The sound files (read whole at start-up to measure their length): a growing stream copy
// against one read of the file's size.
void BM_SoundFilesRead(benchmark::State& state) {
  std::vector<std::string> paths;
  for (auto& e : std::filesystem::recursive_directory_iterator(std::string(KASTEL_ASSETS) + "/audio"))
    if (e.is_regular_file()) paths.push_back(e.path().string());
  size_t bytes = 0;
  kastel::bench::Paired(
      state, "stream_copy",
      [&] {
        for (auto& p : paths) {
          std::ifstream f(p, std::ios::binary);
          std::ostringstream ss;
          ss << f.rdbuf();
          benchmark::DoNotOptimize(ss.str());
        }
      },
      "one_read",
      [&] {
        bytes = 0;
        for (auto& p : paths) {
          std::string out;
          engine::ReadWholeFile(p, out);
          bytes += out.size();
          benchmark::DoNotOptimize(out);
        }
      });
  state.counters["files"] = static_cast<double>(paths.size());
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_SoundFilesRead)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
