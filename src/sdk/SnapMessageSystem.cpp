/*
 * Takes snapshot texts of one document, hands each key that has a listener to that listener, then
 * writes the handled keys back as null. InitSystem subscribes and asks for the snapshot; each text
 * is posted to the main thread and reaches OnSnapshot there. Listeners are looked up at delivery,
 * so a key without one at that moment stays in the document.
 */
#include "sdk/SnapMessageSystem.h"

#include <memory>
#include <vector>

#include "engine/DateTime.h"
#include "engine/Debug.h"
#include "engine/MainThread.h"
#include "engine/Singletons.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/NuvaSdkListener.h"

namespace Torvel::Firebase {

namespace {
std::unique_ptr<SnapMessageSystem>& Ptr() {
  static std::unique_ptr<SnapMessageSystem> p;
  return p;
}
}  // namespace

// Built on first use; once the registered cleanup has destroyed the object, the next call builds a
// new one with no listeners.
SnapMessageSystem& SnapMessageSystem::Instance() {
  auto& p = Ptr();
  if (!p) {
    p.reset(new SnapMessageSystem());
    engine::SingletonRegistry::Register(&Ptr(), [] { Ptr().reset(); });
  }
  return *p;
}

void SnapMessageSystem::InitSystem() {
  // Repeated calls subscribe once per object but ask for the snapshot each time.
  if (!hasRegister) {
    hasRegister = true;
    NuvaSdkListener::OnFirestoreSnapshot().AddPermanent(
        [](const std::string& text) { engine::MainThread::Post([text] { Instance().OnSnapshot(text); }, 3); });
  }
  NuvaSdk::Instance()->SnapshotFirestore(kCollection);
}

// The first listener for a key wins: emplace ignores a duplicate, so replacing one takes
// RemoveListener first.
void SnapMessageSystem::AddListener(const std::string& listenKey, std::function<void(const nlohmann::json&)> callBack) {
  if (!SnapMessageListenerDict) SnapMessageListenerDict.emplace();
  SnapMessageListenerDict->emplace(listenKey, std::move(callBack));
}

void SnapMessageSystem::RemoveListener(const std::string& listenKey) {
  if (SnapMessageListenerDict) SnapMessageListenerDict->erase(listenKey);
}

void SnapMessageSystem::OnSnapshot(const std::string& text) {
  if (text.empty() || text == "{}") return;
  const size_t bar = text.find('|');
  if (bar == std::string::npos) return;
  // The text has the form "messages|{...}": the bar is at index 8 and the document starts at 9.
  // With nothing after the bar there is no document to parse.
  if (text.compare(0, bar, kCollection) != 0 || bar != std::string(kCollection).size() || bar + 1 >= text.size())
    return;
  try {
    // Messages are handled in the order the document lists them, so the parse keeps that order.
    auto doc = nlohmann::ordered_json::parse(text.substr(bar + 1));
    if (!doc.is_object()) return;
    // A key already taken out by an earlier write-back reads as null: it is no message.
    std::vector<std::string> keys;
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (!it->is_null()) keys.push_back(it.key());
    const bool hasTime = doc.contains("time") && !doc["time"].is_null();
    // "time" is itself among the keys, so one key beside it is the least that counts as a message.
    // This stops the snapshot of a finished write-back, with only "time" left non-null, from
    // causing another write.
    if (keys.empty() || (hasTime && keys.size() < 2)) return;

    std::vector<std::string> handled;
    if (SnapMessageListenerDict) {
      for (const auto& key : keys) {
        auto found = SnapMessageListenerDict->find(key);
        if (found == SnapMessageListenerDict->end()) continue;
        // Noted before the call, so a key registered with an empty function is also taken out.
        handled.push_back(key);
        // A copy: the listener may remove itself.
        auto cb = found->second;
        // Listeners take the plain json type, so the ordered value is converted through its text.
        if (cb) cb(nlohmann::json::parse(doc[key].dump()));
      }
    }
    // Only what was handled changes; keys the server wrote meanwhile stay as they are.
    nlohmann::json update = nlohmann::json::object();
    for (const auto& key : handled) update[key] = nullptr;
    update["time"] = engine::DateTimeOffset::UtcNow().ToString();
    NuvaSdk::Instance()->UpdateFirestore(kCollection, kWriteBackTranslation, update.dump());
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(std::string("[SnapMessageSystem] a message could not be handled: ") + e.what());
  } catch (...) {
  }
}

}  // namespace Torvel::Firebase
