// The prefab and input-script readers must refuse bad text with an error, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Runtime.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/ScriptPlayer.h"

namespace {
engine::Runtime& SharedRuntime() {
  static std::unique_ptr<engine::Runtime> rt = [] {
    engine::RuntimeOptions o;
    o.profileDir = (std::filesystem::temp_directory_path() / "kastel-fuzz-ui").string();
    o.virtualClock = true;
    o.headless = true;
    o.logToFile = false;
    return std::make_unique<engine::Runtime>(o);
  }();
  return *rt;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SharedRuntime();
  std::string text(reinterpret_cast<const char*>(data), size);
  // The first byte picks the reader, so one corpus feeds both.
  if (size > 0 && (data[0] & 1)) {
    engine::ScriptPlayer player;
    std::string error;
    player.LoadText(text.substr(1), error);
  } else {
    std::string error;
    auto obj = engine::PrefabLoader::BuildFromJson(size ? text.substr(1) : text, "Fuzz", error);
    (void)obj;
  }
  return 0;
}
