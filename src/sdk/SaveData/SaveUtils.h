#pragma once
#include <cstdint>
#include <string>

namespace Torvel::SaveData {

// The SDK side's typed key-value store: like the game's, but values left in the preference store by
// an earlier app version are seen and moved only when the caller asks (`compatible`).
class SaveUtils {
 public:
  SaveUtils() = delete;

  static bool HasKey(const std::string& key, bool compatible = false);
  static void DeleteKey(const std::string& key, bool compatible = false);

  static int32_t GetInt(const std::string& key, int32_t defaultvalue = 0, bool compatible = false);
  static int64_t GetLong(const std::string& key, int64_t defaultvalue = 0, bool compatible = false);
  static std::string GetString(const std::string& key, const std::string& defaultvalue = "", bool compatible = false);
  static bool GetBool(const std::string& key, bool defaultvalue = false, bool compatible = false);

  static void SetInt(const std::string& key, int32_t value);
  static void SetLong(const std::string& key, int64_t value);
  static void SetString(const std::string& key, const std::string& value);
  static void SetBool(const std::string& key, bool value);
};

}  // namespace Torvel::SaveData
