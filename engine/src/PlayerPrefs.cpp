/*
 * Keeps preferences in memory as one JSON object, stored as prefs.json in the profile directory.
 * Load has to come first, as it sets the path and replaces what is in memory; setters then change
 * memory and mark it dirty, and Save or Unload writes it out. Getters return the caller's default
 * when a key is absent or holds another type.
 */
#include "engine/PlayerPrefs.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"

namespace engine {
namespace {
struct Store {
  std::string path;
  nlohmann::json data = nlohmann::json::object();
  bool dirty = false;
};
Store& S() {
  static Store s;
  return s;
}
}  // namespace

void PlayerPrefs::Load(const std::string& profileDir) {
  auto& s = S();
  s.path = profileDir + "/prefs.json";
  s.data = nlohmann::json::object();
  s.dirty = false;
  std::ifstream in(s.path);
  // A missing file is no error: the store starts empty and a later Save creates the file.
  if (!in) return;
  try {
    in >> s.data;
    // Valid JSON such as [1] is refused too, because the other methods look values up by key.
    if (!s.data.is_object()) throw std::runtime_error("not an object");
  } catch (const std::exception& e) {
    // Keep the unreadable file for a look and start empty.
    Debug::LogWarning("Preference file unreadable (" + std::string(e.what()) + "); kept as prefs.json.bad");
    std::error_code ec;
    std::filesystem::rename(s.path, s.path + ".bad", ec);
    s.data = nlohmann::json::object();
  }
}

void PlayerPrefs::Unload() {
  Save();
  // This also empties the path, so Save does nothing until the next Load.
  S() = Store{};
}

void PlayerPrefs::Save() {
  auto& s = S();
  if (!s.dirty || s.path.empty()) return;
  // Written beside the real file and then renamed over it, so a write that fails here leaves the
  // old preferences in place.
  std::string tmp = s.path + ".tmp";
  {
    // The block closes the stream before the rename.
    std::ofstream out(tmp, std::ios::trunc);
    if (!out) {
      Debug::LogError("Can't write the preference file " + tmp);
      return;
    }
    out << s.data.dump();
    if (!out.good()) {
      Debug::LogError("Can't write the preference file " + tmp);
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, s.path, ec);
  if (ec)
    Debug::LogError("Can't replace the preference file: " + ec.message());
  else
    s.dirty = false;
}

void PlayerPrefs::SetInt(const std::string& key, int32_t v) {
  S().data[key] = v;
  S().dirty = true;
}
void PlayerPrefs::SetFloat(const std::string& key, float v) {
  S().data[key] = static_cast<double>(v);
  S().dirty = true;
}
void PlayerPrefs::SetString(const std::string& key, const std::string& v) {
  S().data[key] = v;
  S().dirty = true;
}

int32_t PlayerPrefs::GetInt(const std::string& key, int32_t def) {
  auto& d = S().data;
  auto it = d.find(key);
  if (it == d.end() || !it->is_number_integer()) return def;
  return it->get<int32_t>();
}
float PlayerPrefs::GetFloat(const std::string& key, float def) {
  auto& d = S().data;
  auto it = d.find(key);
  // A number stored by SetInt is a JSON integer, so it gives def here.
  if (it == d.end() || !it->is_number_float()) return def;
  return static_cast<float>(it->get<double>());
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& def) {
  auto& d = S().data;
  auto it = d.find(key);
  if (it == d.end() || !it->is_string()) return def;
  return it->get<std::string>();
}
bool PlayerPrefs::HasKey(const std::string& key) {
  return S().data.contains(key);
}
void PlayerPrefs::DeleteKey(const std::string& key) {
  // erase returns how many keys it removed, so deleting an absent key causes no write.
  if (S().data.erase(key)) S().dirty = true;
}
void PlayerPrefs::DeleteAll() {
  S().data = nlohmann::json::object();
  S().dirty = true;
}

}  // namespace engine
