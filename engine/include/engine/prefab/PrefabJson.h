#pragma once
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Reads a JSON text into `out` in one pass, as nlohmann's parse would (same values, same types;
// an ordered document keeps the file's member order, the last of a repeated key winning in the
// first one's place; a sorted one keeps the last). False, with `out` untouched, for anything it
// does not read plainly: the caller then asks nlohmann, which also words the error.
bool ReadJson(std::string_view text, nlohmann::ordered_json& out);
bool ReadJson(std::string_view text, nlohmann::json& out);

// The prefab files' reader (the same one).
inline bool ReadPrefabJson(std::string_view text, nlohmann::ordered_json& out) {
  return ReadJson(text, out);
}

// nlohmann's parse(text, nullptr, false): the document, or a discarded value when the text is not
// JSON; read by the one-pass reader when it can.
nlohmann::ordered_json ParseOrderedJson(std::string_view text);
nlohmann::json ParseJson(std::string_view text);

// Empties a document, deepest values first, leaving an empty object or list (about half the work
// of letting nlohmann's destructor do it: that one moves every value through a stack of its own).
void TearDownJson(nlohmann::ordered_json& doc);

}  // namespace engine
