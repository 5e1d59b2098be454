/*
 * Copies an activity's saved values between the SDK-side store and a JSON record, with a key list
 * naming the members and their types. Record and Append read the store, while WriteInOrder and
 * WriteReadable fill it through Write. Record and WriteReadable treat the first key as the sign
 * that a state exists, so the order of a list matters.
 */
#include "events/ActivityCloudCopy.h"

#include <exception>
#include <string>

#include "events/ActivityUtils.h"
#include "sdk/SaveData/SaveUtils.h"

namespace Torvel::Activity {

namespace {
using Kind = ActivityCloudKey::Kind;
using Torvel::SaveData::SaveUtils;

// The get calls throw on a member of another type, such as text under a Flag key. WriteInOrder
// catches that to stop, while WriteReadable asks Reads first.
void Write(const ActivityCloudKey& key, const nlohmann::ordered_json& value) {
  switch (key.kind) {
    case Kind::Int:
      SaveUtils::SetInt(key.name, ActivityUtils::Int32(value));
      break;
    case Kind::Text:
      SaveUtils::SetString(key.name, value.get<std::string>());
      break;
    case Kind::Flag:
      SaveUtils::SetBool(key.name, value.get<bool>());
      break;
  }
}

// Types must match exactly: for Int, 3 passes but 3.0 and "3" do not.
bool Reads(Kind kind, const nlohmann::ordered_json& value) {
  switch (kind) {
    case Kind::Int:
      return value.is_number_integer();
    case Kind::Text:
      return value.is_string();
    case Kind::Flag:
      return value.is_boolean();
  }
  return false;
}
}  // namespace

nlohmann::ordered_json ActivityCloudCopy::Record(Keys keys) {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  // Append does not ask whether a key is stored, so without this test an untouched activity would
  // export default values.
  if (keys.size() == 0 || !SaveUtils::HasKey(keys.begin()->name)) return o;
  Append(o, keys);
  return o;
}

void ActivityCloudCopy::Append(nlohmann::ordered_json& record, Keys keys) {
  for (const ActivityCloudKey& key : keys) {
    switch (key.kind) {
      case Kind::Int:
        record[key.name] = SaveUtils::GetInt(key.name);
        break;
      case Kind::Text:
        record[key.name] = SaveUtils::GetString(key.name);
        break;
      case Kind::Flag:
        record[key.name] = SaveUtils::GetBool(key.name);
        break;
    }
  }
}

bool ActivityCloudCopy::WriteInOrder(const nlohmann::ordered_json& record, Keys keys) {
  if (!record.is_object() || record.empty()) return false;
  try {
    for (const ActivityCloudKey& key : keys)
      if (auto it = record.find(key.name); it != record.end()) Write(key, *it);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void ActivityCloudCopy::WriteReadable(const nlohmann::ordered_json& record, Keys keys) {
  if (keys.size() == 0) return;
  const ActivityCloudKey& version = *keys.begin();
  if (!record.is_object() || record.empty()) return SaveUtils::DeleteKey(version.name);
  // With the first key gone, Record returns an empty object. Other readable members are still
  // copied below.
  if (auto v = record.find(version.name); v == record.end() || !Reads(version.kind, *v))
    SaveUtils::DeleteKey(version.name);
  for (const ActivityCloudKey& key : keys)
    if (auto it = record.find(key.name); it != record.end() && Reads(key.kind, *it)) Write(key, *it);
}

}  // namespace Torvel::Activity
