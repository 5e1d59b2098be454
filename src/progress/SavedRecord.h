#pragma once
#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

// A saved record is read whole or not at all: before any member is copied, each present member must
// have the kind its reader expects, or the record counts as unreadable. A missing member is allowed
// (the reader keeps its default); a null counts as missing where `nullable` says so.
namespace SavedRecord {

enum class Kind { Integer, Boolean, Text, List, Object };

struct Member {
  const char* name;
  Kind kind;
  bool nullable = false;
};

inline bool Is(const nlohmann::json& v, Kind k) {
  switch (k) {
    case Kind::Integer:
      return v.is_number_integer();
    case Kind::Boolean:
      return v.is_boolean();
    case Kind::Text:
      return v.is_string();
    case Kind::List:
      return v.is_array();
    case Kind::Object:
      return v.is_object();
  }
  return false;
}

// True when `record` is an object whose present members all have their kinds; otherwise `why` names
// the first member that does not.
inline bool Readable(const nlohmann::json& record, std::initializer_list<Member> members, std::string& why) {
  if (!record.is_object()) {
    why = "not a JSON object";
    return false;
  }
  for (const Member& m : members) {
    auto it = record.find(m.name);
    if (it == record.end() || (m.nullable && it->is_null())) continue;
    if (!Is(*it, m.kind)) {
      why = std::string("member ") + m.name + " has the wrong type (" + it->type_name() + ")";
      return false;
    }
  }
  return true;
}

// Every element of the list has the kind.
inline bool AllOf(const nlohmann::json& list, Kind k) {
  for (const auto& v : list)
    if (!Is(v, k)) return false;
  return true;
}

}  // namespace SavedRecord
