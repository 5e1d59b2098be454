// Player document texts, as a cloud copy brings them: read, then applied to the local state of a
// booted game on a scratch profile. Whatever the text, no crash; a read record and what it leaves
// applied keep the wallet and the experience within the ranges play reaches.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Debug.h"
#include "engine/Runtime.h"
#include "engine/ui/UI.h"
#include "game/Currencies.h"
#include "game/GameLoader.h"
#include "game/GameManager.h"
#include "game/PlayerData.h"
#include "native/StandIn.h"
#include "shell/cloud/PlayerFirestoreData.h"
#include "startup/GameBoot.h"

namespace {

using P = PlayerFirestoreData;

struct World {
  std::unique_ptr<engine::Runtime> runtime;
  World() {
    engine::Debug::SetEchoLevel(engine::LogType::Exception);
    const auto profile = std::filesystem::temp_directory_path() / "kastel-fuzz-player-document";
    std::error_code ec;
    std::filesystem::remove_all(profile, ec);
    engine::RuntimeOptions o;
    o.profileDir = profile.string();
    o.virtualClock = true;
    o.headless = true;
    o.logToFile = false;
    runtime = std::make_unique<engine::Runtime>(o);
    engine::UIOptions ui;
    ui.window = false;
    engine::UI::Attach(*runtime, ui);
    native::Install(o.profileDir);
    GameBoot::Start();
    for (int i = 0; i < 60 * 120 && !GameLoader::IsLoadingFinish; ++i) runtime->Step();
    if (!GameLoader::IsLoadingFinish) __builtin_trap();
    // The fuzzer ends with exit(): the game is taken down first, as a test's teardown does, while
    // the registries it unregisters from still exist.
    std::atexit([] {
      native::Uninstall();
      engine::UI::Detach();
      Get().runtime.reset();
    });
  }
  static World& Get() {
    // Never destroyed by exit itself; the handler above takes it down in order.
    static World& world = *new World;
    return world;
  }
};

bool Within(const nlohmann::ordered_json& holder, const char* key, int64_t hi) {
  auto it = holder.find(key);
  if (it == holder.end() || it->is_null()) return true;
  int64_t n = 0;
  if (it->is_number_integer())
    n = it->get<int64_t>();
  else if (it->is_string())
    n = std::stoll(it->get<std::string>());
  else
    return false;
  return n >= 0 && n <= hi;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& world = World::Get();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto record = P::Parse(text, error);
  if (!record) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  const auto& f = record->fields;
  if (auto c = f.find("currencies"); c != f.end() && c->is_object())
    if (!Within(*c, "Coins", P::kMaxCoins) || !Within(*c, "Gems", P::kMaxGems) || !Within(*c, "Energy", P::kMaxEnergy))
      __builtin_trap();
  if (!Within(f, "Experience", P::kMaxExperience)) __builtin_trap();
  try {
    record->FirestoreDataToLocalData();
  } catch (const std::exception&) {
    // A part that does not apply is the caller's to undo; the fuzzer only asks for no crash.
  }
  world.runtime->Step();
  if (Currencies::Coins() < 0 || Currencies::Coins() > P::kMaxCoins || Currencies::Gems() < 0 ||
      Currencies::Gems() > P::kMaxGems || Currencies::Energy() < 0 || Currencies::Energy() > P::kMaxEnergy)
    __builtin_trap();
  const PlayerData* p = GameManager::Instance()->playerData.get();
  if (p && (p->Experience < 0 || p->Experience > P::kMaxExperience)) __builtin_trap();
  return 0;
}
