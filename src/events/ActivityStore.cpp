/*
 * Forwards each call to one of two key-value stores, chosen by the sdk flag, so activity code can
 * be written once for both. The same key under the other flag is a separate lookup, so a value
 * must be read, written and deleted with the same flag.
 */
#include "events/ActivityStore.h"

#include "sdk/SaveData/SaveUtils.h"
#include "sdk/SaveUtils.h"

namespace Torvel::Activity::Store {

using Sdk = Torvel::SaveData::SaveUtils;
using Game = ::SaveUtils;

bool HasKey(bool sdk, const std::string& key) {
  return sdk ? Sdk::HasKey(key) : Game::HasKey(key);
}
void DeleteKey(bool sdk, const std::string& key) {
  sdk ? Sdk::DeleteKey(key) : Game::DeleteKey(key);
}
// The default is passed on, leaving the chosen store to decide when it applies.
int32_t GetInt(bool sdk, const std::string& key, int32_t d) {
  return sdk ? Sdk::GetInt(key, d) : Game::GetInt(key, d);
}
std::string GetString(bool sdk, const std::string& key, const std::string& d) {
  return sdk ? Sdk::GetString(key, d) : Game::GetString(key, d);
}
bool GetBool(bool sdk, const std::string& key, bool d) {
  return sdk ? Sdk::GetBool(key, d) : Game::GetBool(key, d);
}
void SetInt(bool sdk, const std::string& key, int32_t v) {
  sdk ? Sdk::SetInt(key, v) : Game::SetInt(key, v);
}
void SetString(bool sdk, const std::string& key, const std::string& v) {
  sdk ? Sdk::SetString(key, v) : Game::SetString(key, v);
}
void SetBool(bool sdk, const std::string& key, bool v) {
  sdk ? Sdk::SetBool(key, v) : Game::SetBool(key, v);
}

}  // namespace Torvel::Activity::Store
