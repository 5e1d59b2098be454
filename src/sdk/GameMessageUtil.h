#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Torvel::GameMessage {

// Handler of the short commands the native SDK pushes to the game: "type|data".
class GameMessageUtil {
 public:
  using Handler = std::function<void(const std::string& data)>;

  GameMessageUtil() = delete;

  static bool hasAddListener();
  // Handlers by message type; the game adds none of its own yet.
  static std::map<std::string, std::vector<Handler>>& EventDict();

  static void Init();
  static void AddListener();
  static void OnGameMessageListener(const std::string& str);
  static void CommonAction(const std::string& type, const std::string& data);

  // An address the game may hand to the browser: http or https with something after the scheme.
  static bool IsWebUrl(const std::string& url);
};

}  // namespace Torvel::GameMessage

namespace Torvel::Config {

// Save-key formats of a cached network configuration ({0} is the configuration name).
struct ConfigModel {
  static inline const std::string SaveData_ConfigInfo = "net_config_{0}";
  static inline const std::string SaveData_ETag = "net_config_t{0}";
};

}  // namespace Torvel::Config
