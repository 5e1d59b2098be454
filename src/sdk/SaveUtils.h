/*
 * Static, typed reads and writes on string keys, in two parallel sets: plain keys, and keys inside
 * a named collection. Nothing here is instantiated, so callers share one store rather than holding
 * an object of their own. The method name alone picks the type, so a key should be read with the
 * getter that matches the setter that wrote it.
 */
#pragma once
#include <cstdint>
#include <string>

// The game's typed key-value store. Every value goes to the native store; a plain read first moves a
// value left by an earlier app version in the preference store. Floats are kept as their text.
class SaveUtils {
 public:
  SaveUtils() = delete;

  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);

  // A result equal to defaultvalue doesn't by itself tell whether the key exists; HasKey answers
  // that.
  static int32_t GetInt(const std::string& key, int32_t defaultvalue = 0, bool compatible = false);
  static int64_t GetLong(const std::string& key, int64_t defaultvalue = 0, bool compatible = false);
  static float GetFloat(const std::string& key, float defaultvalue = 0, bool compatible = false);
  static std::string GetString(const std::string& key, const std::string& defaultvalue = "", bool compatible = false);
  // Both optional arguments are bool, so a single extra argument sets defaultvalue; compatible has
  // to be passed third.
  static bool GetBool(const std::string& key, bool defaultvalue = false, bool compatible = false);

  // A wider value passed here is narrowed silently: 3000000000 arrives as -1294967296. Use SetLong
  // for anything outside the int32_t range.
  static void SetInt(const std::string& key, int32_t value);
  static void SetLong(const std::string& key, int64_t value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  static void SetBool(const std::string& key, bool value);

  // Named collections: a separate namespace of the native store, never migrated.
  static void CreateID(const std::string& collectionName);
  // The collection name comes first in this whole set. Both arguments are strings, so swapping
  // them still compiles.
  static bool HasKey2(const std::string& collectionName, const std::string& key);
  static void DeleteKey2(const std::string& collectionName, const std::string& key);
  static int32_t GetInt2(const std::string& collectionName, const std::string& key, int32_t defaultvalue = 0);
  static int64_t GetLong2(const std::string& collectionName, const std::string& key, int64_t defaultvalue = 0);
  static float GetFloat2(const std::string& collectionName, const std::string& key, float defaultvalue = 0);
  static std::string GetString2(const std::string& collectionName, const std::string& key,
                                const std::string& defaultvalue = "");
  static bool GetBool2(const std::string& collectionName, const std::string& key, bool defaultvalue = false);
  static void SetInt2(const std::string& collectionName, const std::string& key, int32_t value);
  static void SetLong2(const std::string& collectionName, const std::string& key, int64_t value);
  static void SetFloat2(const std::string& collectionName, const std::string& key, float value);
  static void SetString2(const std::string& collectionName, const std::string& key, const std::string& value);
  static void SetBool2(const std::string& collectionName, const std::string& key, bool value);
};
