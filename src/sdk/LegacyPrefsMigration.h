#pragma once
#include <string>

namespace Torvel {

// Moves a value of an earlier app version from the engine's preference store into the native store,
// the first time its key is read. Nothing happens when the native store already has the key or the
// preference store does not.
struct LegacyPrefsMigration {
  static void Int(const std::string& key);
  static void Long(const std::string& key);
  static void Float(const std::string& key);
  static void String(const std::string& key);
  static void Bool(const std::string& key);
};

}  // namespace Torvel
