#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace native {

// Remote configuration values: the assets' defaults with the profile's remote_config.json over them
// (member by member). Both files hold one JSON object.
class RemoteConfig {
 public:
  // assetsDir: what "{assets}" in the shipped defaults stands for.
  void Load(const std::string& defaultsPath, const std::string& overridePath, const std::string& assetsDir = "");
  // Texts as they are; numbers, booleans, objects and arrays as their JSON text; absent: "".
  std::string GetString(const std::string& key) const;
  // Whole numbers, and texts holding one; anything else 0.
  int32_t GetInt(const std::string& key) const;
  const nlohmann::json& values() const { return values_; }

 private:
  nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace native
