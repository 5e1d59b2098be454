/*
 * Answers configuration lookups by key from a defaults file overlaid by an override file. Loading
 * reads the defaults, fills in the assets folder, then copies the overrides on top. The getters
 * turn what they find into text or a whole number, with empty text or 0 when a key is absent.
 */
#include "native/RemoteConfig.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Debug.h"

namespace native {
namespace {
nlohmann::json ReadObject(const std::string& path) {
  std::error_code ec;
  // A missing file is normal and gives an empty object without a log; only unusable content is
  // reported.
  if (path.empty() || !std::filesystem::exists(path, ec)) return nlohmann::json::object();
  std::ifstream in(path);
  std::stringstream buf;
  buf << in.rdbuf();
  auto j = nlohmann::json::parse(buf.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    engine::Debug::LogError("native: remote configuration " + path + " is not a JSON object; ignored");
    return nlohmann::json::object();
  }
  return j;
}

// "{assets}" in a shipped default names the assets folder: the stand-in serves the promoted apps'
// pictures from there, as the picture host does on a phone.
void PlaceAssets(nlohmann::json& value, const std::string& assetsDir) {
  if (value.is_string()) {
    std::string s = value.get<std::string>();
    // The search resumes behind the inserted path, so a path that itself holds "{assets}" can't
    // loop forever. With "/data", "{assets}/a.png" becomes "/data/a.png".
    for (size_t at = s.find("{assets}"); at != std::string::npos; at = s.find("{assets}", at + assetsDir.size()))
      s.replace(at, 8, assetsDir);
    value = s;
  } else if (value.is_structured()) {
    for (auto& item : value) PlaceAssets(item, assetsDir);
  }
}
}  // namespace

void RemoteConfig::Load(const std::string& defaultsPath, const std::string& overridePath,
                        const std::string& assetsDir) {
  values_ = ReadObject(defaultsPath);
  // Runs before the overrides are merged, so an override's "{assets}" stays as written.
  if (!assetsDir.empty()) PlaceAssets(values_, std::filesystem::absolute(assetsDir).string());
  nlohmann::json over = ReadObject(overridePath);
  // Replaces whole top-level values: an override {"a":{"x":5}} over {"a":{"x":1,"y":2}} drops y.
  for (auto& [k, v] : over.items()) values_[k] = v;
}

std::string RemoteConfig::GetString(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  // Other kinds come back as JSON text, such as true as "true".
  return it->dump();
}

int32_t RemoteConfig::GetInt(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return 0;
  if (it->is_number_integer()) {
    int64_t v = it->get<int64_t>();
    // Not clamped: 3000000000 gives 0.
    return v < INT32_MIN || v > INT32_MAX ? 0 : static_cast<int32_t>(v);
  }
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    int32_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be the number: "12" gives 12, while "12px", " 12" and "+12" give 0.
    if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return v;
  }
  return 0;
}

}  // namespace native
