#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace Torvel::Firebase {

// Messages the server leaves in the player's "messages" document (forced download, new mail, team
// changes): each key goes to its listener, then the handled keys are taken out of the document.
class SnapMessageSystem {
 public:
  static constexpr const char* kCollection = "messages";
  // Names the write-back in its update answer; nobody waits for it.
  static constexpr const char* kWriteBackTranslation = "snap_message_handled";

  static SnapMessageSystem& Instance();

  void InitSystem();
  void AddListener(const std::string& listenKey, std::function<void(const nlohmann::json&)> callBack);
  void RemoveListener(const std::string& listenKey);

  // The snapshot text as the listener delivers it, handled at once (the subscription adds the delay).
  void OnSnapshot(const std::string& text);

  std::optional<std::map<std::string, std::function<void(const nlohmann::json&)>>> SnapMessageListenerDict;

 private:
  SnapMessageSystem() = default;
  bool hasRegister = false;
};

}  // namespace Torvel::Firebase
