#include "harness/NativeTest.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "native/StandIn.h"

namespace kastel::test {

namespace {
class Recorder : public engine::MonoBehaviour {
 public:
  // Borrowed from the fixture, whose list outlives the runtime this component belongs to.
  std::vector<NativeCallback>* sink = nullptr;
  bool ReceiveMessage(const std::string& method, const std::string& arg) override {
    if (sink) sink->push_back({method, arg});
    return true;
  }
};
}  // namespace

void NativeTest::OnRuntimeCreated() {
  // Runs first so that files an override writes are in the profile before Install is given the
  // folder.
  BeforeInstall();
  native::Install(profileDir());
  auto* go = engine::GameObject::Create("NuvaSdkListener");
  go->AddComponent<Recorder>()->sink = &callbacks_;
}

void NativeTest::OnRuntimeDestroying() {
  native::Uninstall();
}

engine::NativeValue NativeTest::Call(const std::string& method, const std::vector<engine::NativeValue>& args) {
  return engine::NativeBridge::Call(method, args);
}

std::vector<std::string> NativeTest::TextsOf(const std::string& method) const {
  std::vector<std::string> out;
  for (auto& c : callbacks_)
    if (c.method == method) out.push_back(c.text);
  return out;
}

// Searches the whole list, so a callback recorded earlier answers at once without running a frame.
// Clear callbacks() first to wait for a new one.
std::optional<std::string> NativeTest::WaitFor(const std::string& method, double limitSeconds) {
  auto find = [&]() -> const NativeCallback* {
    for (auto& c : callbacks_)
      if (c.method == method) return &c;
    return nullptr;
  };
  if (!RunUntil([&] { return find() != nullptr; }, limitSeconds)) return std::nullopt;
  return find()->text;
}

namespace {
// Merges a JSON object text into a JSON file of the profile.
void PatchJsonFile(const std::string& path, const std::string& patch) {
  nlohmann::json j = nlohmann::json::object();
  {
    // The inner block closes this stream before the same file is truncated and rewritten below.
    std::ifstream in(path);
    if (in) {
      std::stringstream buf;
      buf << in.rdbuf();
      // Parsing without exceptions turns bad text into a discarded value, which is not an object
      // either, so both cases start again from an empty object.
      j = nlohmann::json::parse(buf.str(), nullptr, false);
      if (!j.is_object()) j = nlohmann::json::object();
    }
  }
  // Under JSON merge patch rules, nested objects are merged, arrays are replaced whole and a null
  // removes its key. The patch text itself must be valid, or parse throws.
  j.merge_patch(nlohmann::json::parse(patch));
  std::ofstream(path, std::ios::trunc) << j.dump(2);
}
}  // namespace

void NativeTest::PatchSettings(const std::string& patch) {
  PatchJsonFile(profileDir() + "/native.json", patch);
}

std::vector<std::string> NativeTest::NativeEventsOf(const std::string& method) const {
  std::vector<std::string> out;
  std::ifstream in(profileDir() + "/native_events.jsonl");
  for (std::string line; std::getline(in, line);) {
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object() || j.value("method", "") != method) continue;
    // A line without "args" yields null here and so an empty string in the result. A first
    // argument that isn't a string is returned as its JSON text.
    const nlohmann::json& args = j["args"];
    out.push_back(args.is_array() && !args.empty() ? (args[0].is_string() ? args[0].get<std::string>() : args[0].dump())
                                                   : std::string());
  }
  return out;
}

void NativeTest::PatchRemoteConfig(const std::string& patch) {
  PatchJsonFile(profileDir() + "/remote_config.json", patch);
  // The stand-in reads its remote values when the app is created.
  Call("onCreate");
}

}  // namespace kastel::test
