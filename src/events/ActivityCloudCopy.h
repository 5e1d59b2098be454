#pragma once
#include <initializer_list>

#include <nlohmann/json.hpp>

namespace Torvel::Activity {

// A save key an activity copies into its cloud record under its own name, and how it is stored.
struct ActivityCloudKey {
  enum class Kind { Int, Text, Flag };
  const char* name;
  Kind kind;
};

// The copy of an activity's save keys to and from its cloud record, key by key in the listed order.
class ActivityCloudCopy {
 public:
  using Keys = std::initializer_list<ActivityCloudKey>;

  // The keys' stored values; an empty record while the first key (the data version) is not stored.
  static nlohmann::ordered_json Record(Keys keys);
  // Adds the keys' stored values to a record.
  static void Append(nlohmann::ordered_json& record, Keys keys);
  // Writes each key the record holds; a null or empty record writes nothing. A member of the wrong
  // type ends the copy and what was written before it stays. False when the copy stopped or had
  // nothing to copy.
  static bool WriteInOrder(const nlohmann::ordered_json& record, Keys keys);
  // Writes each key whose member reads as its kind and passes over the others. The first key (the
  // data version) is deleted when the record has none that reads, a null or empty record included,
  // so the local state is no longer exported.
  static void WriteReadable(const nlohmann::ordered_json& record, Keys keys);
};

}  // namespace Torvel::Activity
