/*
 * Typed storage for the game side over the native key-value store. Reads of plain keys first run
 * the legacy migration for their type, then ask the native store, while writes go straight to it.
 * The methods ending in 2 address a named collection and involve no legacy store. Floats are
 * stored as text in both forms, because they pass through the string calls. Plain keys reach the
 * same native calls as those of Torvel::SaveData::SaveUtils, so an equal key names the same entry
 * in both classes.
 */
#include "sdk/SaveUtils.h"

#include "engine/PlayerPrefs.h"
#include "sdk/LegacyPrefsMigration.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SdkText.h"

using Torvel::LegacyPrefsMigration;
using Torvel::NuvaSdk;
using Torvel::SdkText;

namespace {

// Covers stored text that is not a number, for example a key that was last written by SetString.
float ParseFloatOr(const std::string& text, float fallback) {
  float v = 0;
  return SdkText::ParseFloat(text, v) ? v : fallback;
}

}  // namespace

// Checks the legacy store as well because no migration runs here: a value not yet read since the
// move still counts as present.
bool SaveUtils::HasKey(const std::string& key) {
  return NuvaSdk::Instance()->MMContainsKey(key) || engine::PlayerPrefs::HasKey(key);
}

// Both copies go, so a deleted key cannot come back from the legacy store.
void SaveUtils::DeleteKey(const std::string& key) {
  NuvaSdk::Instance()->MMRemoveKey(key);
  engine::PlayerPrefs::DeleteKey(key);
}

// The game side always migrates; `compatible` is kept for callers that pass it.
int32_t SaveUtils::GetInt(const std::string& key, int32_t defaultvalue, bool) {
  // Must precede the read; otherwise a value still in the legacy store would be missed and the
  // default returned. The other plain getters follow the same order.
  LegacyPrefsMigration::Int(key);
  return NuvaSdk::Instance()->MMGetIntValue(key, defaultvalue);
}

int64_t SaveUtils::GetLong(const std::string& key, int64_t defaultvalue, bool) {
  LegacyPrefsMigration::Long(key);
  return NuvaSdk::Instance()->MMGetLongValue(key, defaultvalue);
}

float SaveUtils::GetFloat(const std::string& key, float defaultvalue, bool) {
  LegacyPrefsMigration::Float(key);
  // The default goes in as text, since the store is asked for a string, and once more as the
  // fallback for text that does not parse. A missing key thus yields the default either way.
  return ParseFloatOr(NuvaSdk::Instance()->MMGetStringValue(key, SdkText::FloatToText(defaultvalue)), defaultvalue);
}

std::string SaveUtils::GetString(const std::string& key, const std::string& defaultvalue, bool) {
  LegacyPrefsMigration::String(key);
  return NuvaSdk::Instance()->MMGetStringValue(key, defaultvalue);
}

bool SaveUtils::GetBool(const std::string& key, bool defaultvalue, bool) {
  LegacyPrefsMigration::Bool(key);
  return NuvaSdk::Instance()->MMGetBoolValue(key, defaultvalue);
}

void SaveUtils::SetInt(const std::string& key, int32_t value) {
  NuvaSdk::Instance()->MMSetIntValue(key, value);
}
void SaveUtils::SetLong(const std::string& key, int64_t value) {
  NuvaSdk::Instance()->MMSetLongValue(key, value);
}
// The entry is a string as far as the store is concerned, so it has to be read back with GetFloat,
// not with one of the integer getters.
void SaveUtils::SetFloat(const std::string& key, float value) {
  NuvaSdk::Instance()->MMSetStringValue(key, SdkText::FloatToText(value));
}
void SaveUtils::SetString(const std::string& key, const std::string& value) {
  NuvaSdk::Instance()->MMSetStringValue(key, value);
}
void SaveUtils::SetBool(const std::string& key, bool value) {
  NuvaSdk::Instance()->MMSetBoolValue(key, value);
}

void SaveUtils::CreateID(const std::string& collectionName) {
  NuvaSdk::Instance()->MMKVWithId(collectionName);
}
bool SaveUtils::HasKey2(const std::string& collectionName, const std::string& key) {
  return NuvaSdk::Instance()->MMContainsKey2(collectionName, key);
}
// One removal is enough here, as collection keys have no legacy copy that HasKey2 or the getters
// would look at.
void SaveUtils::DeleteKey2(const std::string& collectionName, const std::string& key) {
  NuvaSdk::Instance()->MMRemoveKey2(collectionName, key);
}
int32_t SaveUtils::GetInt2(const std::string& collectionName, const std::string& key, int32_t defaultvalue) {
  return NuvaSdk::Instance()->MMGetIntValue2(collectionName, key, defaultvalue);
}
int64_t SaveUtils::GetLong2(const std::string& collectionName, const std::string& key, int64_t defaultvalue) {
  return NuvaSdk::Instance()->MMGetLongValue2(collectionName, key, defaultvalue);
}
// Works like GetFloat but without a migration step: an absent or unparsable entry gives the
// default.
float SaveUtils::GetFloat2(const std::string& collectionName, const std::string& key, float defaultvalue) {
  return ParseFloatOr(NuvaSdk::Instance()->MMGetStringValue2(collectionName, key, SdkText::FloatToText(defaultvalue)),
                      defaultvalue);
}
std::string SaveUtils::GetString2(const std::string& collectionName, const std::string& key,
                                  const std::string& defaultvalue) {
  return NuvaSdk::Instance()->MMGetStringValue2(collectionName, key, defaultvalue);
}
bool SaveUtils::GetBool2(const std::string& collectionName, const std::string& key, bool defaultvalue) {
  return NuvaSdk::Instance()->MMGetBoolValue2(collectionName, key, defaultvalue);
}
void SaveUtils::SetInt2(const std::string& collectionName, const std::string& key, int32_t value) {
  NuvaSdk::Instance()->MMSetIntValue2(collectionName, key, value);
}
void SaveUtils::SetLong2(const std::string& collectionName, const std::string& key, int64_t value) {
  NuvaSdk::Instance()->MMSetLongValue2(collectionName, key, value);
}
// Uses the same text form as SetFloat, which GetFloat2 expects when it parses the entry.
void SaveUtils::SetFloat2(const std::string& collectionName, const std::string& key, float value) {
  NuvaSdk::Instance()->MMSetStringValue2(collectionName, key, SdkText::FloatToText(value));
}
void SaveUtils::SetString2(const std::string& collectionName, const std::string& key, const std::string& value) {
  NuvaSdk::Instance()->MMSetStringValue2(collectionName, key, value);
}
void SaveUtils::SetBool2(const std::string& collectionName, const std::string& key, bool value) {
  NuvaSdk::Instance()->MMSetBoolValue2(collectionName, key, value);
}
