#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Torvel::RemoteConfig {

// Remote values as the game reads them: cached per key until the native side reports fresh values.
class RemoteConfigSystem {
 public:
  using Cached = std::variant<std::string, int32_t>;

  static RemoteConfigSystem& Instance();
  static std::map<std::string, Cached>& remoteConfigCacheDict();

  // Subscribes to the prepared notice once.
  static void Initialize();
  static std::string GetRemoteConfig_String(const std::string& remoteKey);
  // The key's whole number, or `defaultValue` when the key is absent or holds no whole number.
  static int32_t GetRemoteConfig_Int(const std::string& remoteKey, int32_t defaultValue = 0);

  std::map<std::string, std::function<void(const std::string&)>> remoteConfigChangeCallbacks;
  bool isInitialize = false;

  // Fresh values: the cache is emptied, then each change callback reads its key again.
  void OnRemoteConfigPrepared();

 private:
  RemoteConfigSystem() = default;
  std::map<std::string, Cached> cache_;
};

// Remote "group_" values: a JSON array of reward names, one of which is drawn at random.
class RemoteConfigGroupReward {
 public:
  static RemoteConfigGroupReward& Instance();
  virtual ~RemoteConfigGroupReward() = default;

  virtual std::string GROUP_REWARD_LIST() const { return "group_"; }
  std::map<std::string, std::vector<std::string>> group_rewards;

  const std::vector<std::string>* TryGetGroupRewardList(const std::string& groupName);
  std::optional<std::string> TryGetOneInGroupReward_ByRandom(const std::string& groupName);

 protected:
  RemoteConfigGroupReward() = default;
};

}  // namespace Torvel::RemoteConfig
