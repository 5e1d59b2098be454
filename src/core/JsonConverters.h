#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/GridPos.h"
#include "engine/DateTime.h"

// Text forms of single fields for the typed JSON documents (nlohmann-json). A field opts in by
// calling its converter from its to_json/from_json. Reading never raises: any failure gives the
// converter's fallback value.
namespace Torvel::Common::JsonConverter {

// Unix milliseconds as text; the minimum date-time (not set) as "".
struct DateTimeOffsetStringJsonConverter {
  static engine::DateTimeOffset ReadJson(const nlohmann::json& token);
  static nlohmann::json WriteJson(const engine::DateTimeOffset& value);
};

// The general "en" date-time text with its offset; the minimum as "".
struct DateTimeOffsetString2JsonConverter {
  static engine::DateTimeOffset ReadJson(const nlohmann::json& token);
  static nlohmann::json WriteJson(const engine::DateTimeOffset& value);
};

struct FloatStringJsonConverter {
  static float ReadJson(const nlohmann::json& token);
  static nlohmann::json WriteJson(float value);
};

struct LongStringJsonConverter {
  static int64_t ReadJson(const nlohmann::json& token);
  static nlohmann::json WriteJson(int64_t value);
};

// "(x,y)"; the zero vector as "". Reads "(x,y)" or an object text with members x and y.
struct Vector2IntStringJsonConverter {
  static Vector2Int ReadJson(const nlohmann::json& token);
  static nlohmann::json WriteJson(const Vector2Int& value);
};

}  // namespace Torvel::Common::JsonConverter
