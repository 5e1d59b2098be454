/*
 * Serves remote configuration values through a per-key cache in front of the native SDK, and
 * builds reward lists from some of them. String and integer reads share one cache, whose entry
 * holds whichever form was stored last. When the listener reports prepared values, the cache is
 * emptied and the registered callbacks run. RemoteConfigGroupReward reads its JSON text through
 * the same cache but keeps the parsed lists in its own map.
 */
#include "sdk/RemoteConfigSystem.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/Random.h"
#include "engine/Singletons.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/NuvaSdkListener.h"
#include "sdk/SdkText.h"

namespace Torvel::RemoteConfig {

namespace {
std::unique_ptr<RemoteConfigSystem>& SystemPtr() {
  static std::unique_ptr<RemoteConfigSystem> p;
  return p;
}
std::unique_ptr<RemoteConfigGroupReward>& GroupPtr() {
  static std::unique_ptr<RemoteConfigGroupReward> p;
  return p;
}
}  // namespace

RemoteConfigSystem& RemoteConfigSystem::Instance() {
  auto& p = SystemPtr();
  if (!p) {
    p.reset(new RemoteConfigSystem());
    engine::SingletonRegistry::Register(&SystemPtr(), [] { SystemPtr().reset(); });
    // Values cached before the start-up subscribed would never be dropped, so subscribe at once.
    Initialize();
  }
  return *p;
}

std::map<std::string, RemoteConfigSystem::Cached>& RemoteConfigSystem::remoteConfigCacheDict() {
  return Instance().cache_;
}

// Instance() itself calls Initialize, so a first call here runs nested: the inner call sets the
// flag and subscribes, and the outer one then returns. The pointer is set before that inner call,
// which is what ends the recursion.
void RemoteConfigSystem::Initialize() {
  auto& self = Instance();
  if (self.isInitialize) return;
  self.isInitialize = true;
  NuvaSdkListener::OnRemoteConfigPrepared().AddPermanent([] { Instance().OnRemoteConfigPrepared(); });
}

void RemoteConfigSystem::OnRemoteConfigPrepared() {
  // Clearing comes first so that the reads below, and those made inside the callbacks, fetch fresh
  // values.
  cache_.clear();
  // A copy: a callback may register or remove callbacks.
  auto callbacks = remoteConfigChangeCallbacks;
  for (auto& [key, cb] : callbacks) {
    GetRemoteConfig_String(key);
    if (cb) cb(key);
  }
}

std::string RemoteConfigSystem::GetRemoteConfig_String(const std::string& remoteKey) {
  auto& cache = remoteConfigCacheDict();
  if (auto it = cache.find(remoteKey); it != cache.end()) {
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    // An earlier integer read may have replaced the cached text by a number, which is given back
    // in decimal form.
    return std::to_string(std::get<int32_t>(it->second));
  }
  std::string value = NuvaSdk::Instance()->GetRemoteConfigString(remoteKey);
  // An empty answer is not cached, so the key is asked for again on the next read.
  if (value.empty()) return "";
  cache[remoteKey] = value;
  return value;
}

int32_t RemoteConfigSystem::GetRemoteConfig_Int(const std::string& remoteKey, int32_t defaultValue) {
  auto& cache = remoteConfigCacheDict();
  std::string text;
  if (auto it = cache.find(remoteKey); it != cache.end()) {
    if (auto* i = std::get_if<int32_t>(&it->second)) return *i;
    text = std::get<std::string>(it->second);
  } else {
    // The native integer read answers 0 for an absent key, so the key's text decides.
    text = NuvaSdk::Instance()->GetRemoteConfigString(remoteKey);
  }
  int32_t value = 0;
  // The default is returned without being cached, so callers may pass different defaults for one
  // key and a later read tries again.
  if (!SdkText::ParseInt32(text, value)) return defaultValue;
  cache[remoteKey] = value;
  return value;
}

// --- reward groups -------------------------------------------------------------------------

RemoteConfigGroupReward& RemoteConfigGroupReward::Instance() {
  auto& p = GroupPtr();
  if (!p) {
    p.reset(new RemoteConfigGroupReward());
    engine::SingletonRegistry::Register(&GroupPtr(), [] { GroupPtr().reset(); });
  }
  return *p;
}

// The returned pointer leads into group_rewards; std::map keeps its elements in place, so adding
// other groups does not invalidate it. Null means a name without the prefix, no value, or
// something other than a filled array of strings.
const std::vector<std::string>* RemoteConfigGroupReward::TryGetGroupRewardList(const std::string& groupName) {
  const std::string prefix = GROUP_REWARD_LIST();
  if (groupName.compare(0, prefix.size(), prefix) != 0) return nullptr;
  if (auto it = group_rewards.find(groupName); it != group_rewards.end()) return &it->second;
  try {
    std::string text = RemoteConfigSystem::GetRemoteConfig_String(groupName);
    if (text.empty()) return nullptr;
    auto j = nlohmann::json::parse(text);
    if (!j.is_array() || j.empty()) return nullptr;
    std::vector<std::string> list;
    // A non-string element throws, so the list is rejected as a whole; it is stored only after
    // every element has been read.
    for (auto& e : j) list.push_back(e.get<std::string>());
    return &(group_rewards[groupName] = std::move(list));
  } catch (const std::exception& e) {
    engine::Debug::LogError(e.what());
    return nullptr;
  }
}

std::optional<std::string> RemoteConfigGroupReward::TryGetOneInGroupReward_ByRandom(const std::string& groupName) {
  const auto* list = TryGetGroupRewardList(groupName);
  if (!list || list->empty()) return std::nullopt;
  return (*list)[engine::Random::Range(0, static_cast<int32_t>(list->size()))];
}

}  // namespace Torvel::RemoteConfig
