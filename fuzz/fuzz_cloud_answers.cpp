// Cloud answer texts into the cloud layer and the server messages: whatever the text, no crash, and
// an answered read or function call only ever hears a tail of the text it was answered with.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Debug.h"
#include "engine/Runtime.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/SnapMessageSystem.h"

namespace {

using Torvel::Firebase::FirebaseSystem;
using Torvel::Firebase::SnapMessageSystem;

struct World {
  std::unique_ptr<engine::Runtime> runtime;
  World() {
    engine::Debug::SetEchoLevel(engine::LogType::Error);
    engine::RuntimeOptions o;
    o.profileDir = (std::filesystem::temp_directory_path() / "kastel-fuzz-cloud").string();
    o.virtualClock = true;
    o.headless = true;
    o.logToFile = false;
    runtime = std::make_unique<engine::Runtime>(o);
  }
};

// An empty part counts as a tail of any text. The size test must come first, since the unsigned
// subtraction would wrap for a longer part.
bool IsTail(const std::string& part, const std::string& whole) {
  return part.size() <= whole.size() && whole.compare(whole.size() - part.size(), part.size(), part) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first input and kept for the process, so singleton state carries over between
  // inputs.
  static World world;
  if (size < 1) return 0;
  // The remainder by 6 picks the call and bit 3 its flag: 2 and 8 both reach the set answer, with
  // the flag false and true.
  const uint8_t which = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto& fb = FirebaseSystem::Instance();
  const std::string collection = text.substr(0, text.find('|'));
  bool bad = false;
  // Failures only accumulate here; the trap waits until the callback maps are cleared.
  auto check = [&](const std::string& heard) { bad |= !IsTail(heard, text); };
  switch (which % 6) {
    case 0:
      fb.ReadFirestoreCallBack[collection] = {{"default", check, check}, {"mails", check, check}};
      fb.OnReadAnswer(text, which & 8);
      break;
    case 1:
      // For "a|b|c" the keys are "a" and "b|c". Without a '|' the collection is the whole text,
      // and the clamp keeps substr from throwing: "abc" gives min(3, 4) = 3, an empty key.
      fb.UpdateFirestoreCallBack[collection][text.substr(std::min(text.size(), collection.size() + 1))] = {
          {check, check}};
      fb.OnUpdateAnswer(text, which & 8);
      break;
    case 2:
      fb.SetFirestoreCallBack[text] = {{[] {}, [] {}}};
      fb.OnSetAnswer(text, which & 8);
      break;
    case 3:
      fb.CloudFunctionCallBack[collection] = {{"", check, check}, {"17", check, check}};
      if (which & 8)
        fb.OnCloudFunctionResult(text);
      else
        fb.OnCloudFunctionFailed(text);
      break;
    case 4:
      fb.OnConnectError(text);
      break;
    default:
      SnapMessageSystem::Instance().AddListener("force_download", [](const nlohmann::json&) {});
      SnapMessageSystem::Instance().OnSnapshot(text);
      break;
  }
  // The callbacks hold references to this call's text and bad, so an entry left in the singleton
  // would dangle on the next input.
  fb.ReadFirestoreCallBack.clear();
  fb.UpdateFirestoreCallBack.clear();
  fb.SetFirestoreCallBack.clear();
  fb.CloudFunctionCallBack.clear();
  if (bad) __builtin_trap();
  return 0;
}
