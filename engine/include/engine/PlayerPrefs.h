#pragma once
#include <cstdint>
#include <string>

namespace engine {

// The engine's small preference store: one JSON file in the profile. The game reads it only to migrate
// old values and as a fallback store.
class PlayerPrefs {
 public:
  static void SetInt(const std::string& key, int32_t v);
  static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
  static void SetFloat(const std::string& key, float v);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static void SetString(const std::string& key, const std::string& v);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Writes the file (also done on pause and quit).
  static void Save();
  // Internal: (re)load from the profile folder.
  static void Load(const std::string& profileDir);
  static void Unload();
};

}  // namespace engine
