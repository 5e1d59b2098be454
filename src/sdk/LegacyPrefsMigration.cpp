#include "sdk/LegacyPrefsMigration.h"

#include "engine/PlayerPrefs.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SdkText.h"

namespace Torvel {

namespace {

// True when the key lives only in the legacy store, so the caller moves it.
bool NeedsMove(const std::string& key) {
  if (NuvaSdk::Instance()->MMContainsKey(key)) return false;
  return engine::PlayerPrefs::HasKey(key);
}

// The legacy copy goes only once the native store holds the value, so a store that is not reachable
// (a failed start-up) loses nothing.
void DropLegacyOnceMoved(const std::string& key) {
  if (NuvaSdk::Instance()->MMContainsKey(key)) engine::PlayerPrefs::DeleteKey(key);
}

}  // namespace

void LegacyPrefsMigration::Int(const std::string& key) {
  if (!NeedsMove(key)) return;
  NuvaSdk::Instance()->MMSetIntValue(key, engine::PlayerPrefs::GetInt(key));
  DropLegacyOnceMoved(key);
}

void LegacyPrefsMigration::Long(const std::string& key) {
  if (!NeedsMove(key)) return;
  int64_t v = 0;
  if (!SdkText::ParseInt64(engine::PlayerPrefs::GetString(key), v)) v = 0;
  NuvaSdk::Instance()->MMSetLongValue(key, v);
  DropLegacyOnceMoved(key);
}

void LegacyPrefsMigration::Float(const std::string& key) {
  if (!NeedsMove(key)) return;
  NuvaSdk::Instance()->MMSetStringValue(key, SdkText::FloatToText(engine::PlayerPrefs::GetFloat(key)));
  DropLegacyOnceMoved(key);
}

void LegacyPrefsMigration::String(const std::string& key) {
  if (!NeedsMove(key)) return;
  NuvaSdk::Instance()->MMSetStringValue(key, engine::PlayerPrefs::GetString(key));
  DropLegacyOnceMoved(key);
}

void LegacyPrefsMigration::Bool(const std::string& key) {
  if (!NeedsMove(key)) return;
  NuvaSdk::Instance()->MMSetBoolValue(key, engine::PlayerPrefs::GetInt(key) == 1);
  DropLegacyOnceMoved(key);
}

}  // namespace Torvel
