#pragma once
#include <cstdint>
#include <string>

// The key-value store an activity keeps its progress in: the SDK side's (no legacy migration) or the
// game's.
namespace Torvel::Activity::Store {

bool HasKey(bool sdk, const std::string& key);
void DeleteKey(bool sdk, const std::string& key);
int32_t GetInt(bool sdk, const std::string& key, int32_t defaultValue = 0);
std::string GetString(bool sdk, const std::string& key, const std::string& defaultValue = "");
bool GetBool(bool sdk, const std::string& key, bool defaultValue = false);
void SetInt(bool sdk, const std::string& key, int32_t value);
void SetString(bool sdk, const std::string& key, const std::string& value);
void SetBool(bool sdk, const std::string& key, bool value);

}  // namespace Torvel::Activity::Store
