// In-app messages and code replies come from the SDK and the cloud: any text must be taken or
// refused without failing, and a pack that reads must store and read back to the same stored form.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "engine/Debug.h"
#include "promo/InAppMessagePackData.h"
#include "promo/InAppMessageSystemBase.h"
#include "promo/RewardCodeSystem.h"
#include "sdk/RemoteConfigSystem.h"

namespace {

struct Reader : InAppMessageSystemBase {
  bool TryShowPackUIAuto() override { return false; }
};

// A stored pack reads back; after one more round its stored form no longer changes (the first
// round may normalise: float texts, reward lists the text form cannot hold).
void Stable(const InAppMessagePackData& pack) {
  auto once = InAppMessagePackDataJsonConverter::WriteJson(&pack);
  if (once.is_null()) return;
  std::string last = once.dump();
  std::string previous;
  for (int round = 0; round < 2; ++round) {
    auto back = InAppMessagePackDataJsonConverter::ReadJson(nlohmann::json::parse(last));
    if (!back) {
      std::fprintf(stderr, "a stored pack does not read back:\n%s\n", last.c_str());
      std::abort();
    }
    previous = last;
    last = InAppMessagePackDataJsonConverter::WriteJson(back.get()).dump();
  }
  if (previous != last) {
    std::fprintf(stderr, "unstable stored pack:\n%s\n%s\n", previous.c_str(), last.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    engine::Debug::SetEchoLevel(engine::LogType::Exception);
    return true;
  }();
  (void)ready;
  std::string text(reinterpret_cast<const char*>(data), size);
  // Remote values the actions may name read as empty, without asking the SDK.
  auto& cache = Torvel::RemoteConfig::RemoteConfigSystem::remoteConfigCacheDict();
  cache.clear();

  Reader reader;
  InAppMessagePackData fromAction;
  try {
    reader.ParseActionStr(fromAction, text);
  } catch (const std::exception&) {
    std::fprintf(stderr, "the action reader threw\n");
    std::abort();
  }
  Stable(fromAction);
  if (auto pack = reader.ParseJsonToPackData(text)) Stable(*pack);
  auto stored = nlohmann::json::parse(text, nullptr, false);
  if (!stored.is_discarded())
    if (auto pack = InAppMessagePackDataJsonConverter::ReadJson(stored)) Stable(*pack);

  std::shared_ptr<RewardPackContainer> gifts;
  RewardCodeSystem::ParseRewardCode(text, gifts);
  if (!gifts) std::abort();
  return 0;
}
