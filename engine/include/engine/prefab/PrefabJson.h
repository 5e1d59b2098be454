#pragma once
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Reads a prefab file's text into `out` in one pass, as nlohmann::ordered_json::parse would (same
// values, same types, same member order, the last of a repeated key winning in the first one's
// place). False, with `out` untouched, for anything it does not read plainly: the caller then asks
// nlohmann, which also words the error.
bool ReadPrefabJson(std::string_view text, nlohmann::ordered_json& out);

}  // namespace engine
