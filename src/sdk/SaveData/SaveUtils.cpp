/*
 * Typed access to the native key-value store for the SDK side, with the older preference store
 * consulted only on request. A compatible read first runs the migration for its key and type and
 * then reads the native store, so the order lets a moved value be found. Writes go to the native
 * store alone.
 */
#include "sdk/SaveData/SaveUtils.h"

#include "engine/PlayerPrefs.h"
#include "sdk/LegacyPrefsMigration.h"
#include "sdk/NuvaSdkBase.h"

namespace Torvel::SaveData {

// Looks without migrating, so a legacy value stays where it is until a compatible read.
bool SaveUtils::HasKey(const std::string& key, bool compatible) {
  if (NuvaSdk::Instance()->MMContainsKey(key)) return true;
  return compatible && engine::PlayerPrefs::HasKey(key);
}

// Without `compatible` a legacy copy stays behind, and a later HasKey with `compatible` still
// finds it.
void SaveUtils::DeleteKey(const std::string& key, bool compatible) {
  NuvaSdk::Instance()->MMRemoveKey(key);
  if (compatible) engine::PlayerPrefs::DeleteKey(key);
}

// Without `compatible`, a value that exists only in the legacy store reads as the default.
int32_t SaveUtils::GetInt(const std::string& key, int32_t defaultvalue, bool compatible) {
  if (compatible) LegacyPrefsMigration::Int(key);
  return NuvaSdk::Instance()->MMGetIntValue(key, defaultvalue);
}

int64_t SaveUtils::GetLong(const std::string& key, int64_t defaultvalue, bool compatible) {
  if (compatible) LegacyPrefsMigration::Long(key);
  return NuvaSdk::Instance()->MMGetLongValue(key, defaultvalue);
}

std::string SaveUtils::GetString(const std::string& key, const std::string& defaultvalue, bool compatible) {
  if (compatible) LegacyPrefsMigration::String(key);
  return NuvaSdk::Instance()->MMGetStringValue(key, defaultvalue);
}

bool SaveUtils::GetBool(const std::string& key, bool defaultvalue, bool compatible) {
  if (compatible) LegacyPrefsMigration::Bool(key);
  return NuvaSdk::Instance()->MMGetBoolValue(key, defaultvalue);
}

void SaveUtils::SetInt(const std::string& key, int32_t value) {
  NuvaSdk::Instance()->MMSetIntValue(key, value);
}
void SaveUtils::SetLong(const std::string& key, int64_t value) {
  NuvaSdk::Instance()->MMSetLongValue(key, value);
}
void SaveUtils::SetString(const std::string& key, const std::string& value) {
  NuvaSdk::Instance()->MMSetStringValue(key, value);
}
void SaveUtils::SetBool(const std::string& key, bool value) {
  NuvaSdk::Instance()->MMSetBoolValue(key, value);
}

}  // namespace Torvel::SaveData
