/*
 * Converts single fields between JSON tokens and dates, numbers or cell positions. Most readers
 * first bring the token to text through TextOf and then parse it, so a number and its quoted form
 * are both accepted. Each reader catches whatever is thrown and returns its fallback: the minimum
 * date, 0 or the zero vector. A caller therefore cannot tell a bad field from one that really
 * holds the fallback.
 */
#include "core/JsonConverters.h"

#include <vector>

#include "core/NumberText.h"

namespace Torvel::Common::JsonConverter {

namespace {
// The token's text: a string as it is, a number or boolean as written; empty for anything else.
bool TextOf(const nlohmann::json& token, std::string& out) {
  if (token.is_string()) {
    out = token.get<std::string>();
    return true;
  }
  if (token.is_number_integer()) {
    out = token.dump();
    return true;
  }
  if (token.is_number_float()) {
    // Floats go through NumberText rather than dump(), unlike integers above.
    out = core::NumberText::FormatDouble(token.get<double>());
    return true;
  }
  return false;
}
bool IsMin(const engine::DateTimeOffset& v) {
  return v.EqualsExact(engine::DateTimeOffset::MinValue());
}
}  // namespace

engine::DateTimeOffset DateTimeOffsetStringJsonConverter::ReadJson(const nlohmann::json& token) {
  try {
    std::string text;
    int64_t ms = 0;
    if (token.is_number_integer()) {
      // Accepts the milliseconds as a number or as text: 1500 and "1500" both mean 1.5 seconds
      // after the Unix epoch.
      ms = token.get<int64_t>();
    } else if (!token.is_string() || !core::NumberText::TryParseInt64(token.get<std::string>(), ms)) {
      return engine::DateTimeOffset::MinValue();
    }
    // Outside the representable range the instant is unknown.
    if (ms < -62135596800000LL || ms > 253402300799999LL) return engine::DateTimeOffset::MinValue();
    return engine::DateTimeOffset::FromUnixTimeMilliseconds(ms);
  } catch (...) {
    return engine::DateTimeOffset::MinValue();
  }
}
nlohmann::json DateTimeOffsetStringJsonConverter::WriteJson(const engine::DateTimeOffset& value) {
  if (IsMin(value)) return "";
  return std::to_string(value.ToUnixTimeMilliseconds());
}

engine::DateTimeOffset DateTimeOffsetString2JsonConverter::ReadJson(const nlohmann::json& token) {
  try {
    std::string text;
    engine::DateTimeOffset v;
    if (TextOf(token, text) && !text.empty() && engine::DateTimeOffset::TryParse(text, v)) return v;
  } catch (...) {
  }
  return engine::DateTimeOffset::MinValue();
}
nlohmann::json DateTimeOffsetString2JsonConverter::WriteJson(const engine::DateTimeOffset& value) {
  if (IsMin(value)) return "";
  return value.ToString();
}

float FloatStringJsonConverter::ReadJson(const nlohmann::json& token) {
  try {
    std::string text;
    float f = 0;
    if (TextOf(token, text) && core::NumberText::TryParseFloat(text, f)) return f;
  } catch (...) {
  }
  return 0;
}
nlohmann::json FloatStringJsonConverter::WriteJson(float value) {
  return core::NumberText::FormatFloat(value);
}

int64_t LongStringJsonConverter::ReadJson(const nlohmann::json& token) {
  try {
    std::string text;
    int64_t v = 0;
    if (TextOf(token, text) && core::NumberText::TryParseInt64(text, v)) return v;
  } catch (...) {
  }
  return 0;
}
nlohmann::json LongStringJsonConverter::WriteJson(int64_t value) {
  // Written as a string, which keeps all 64 bits even for readers that hold JSON numbers as
  // doubles; those are exact only up to 2^53.
  return std::to_string(value);
}

Vector2Int Vector2IntStringJsonConverter::ReadJson(const nlohmann::json& token) {
  try {
    if (!token.is_string()) return {};
    std::string text = token.get<std::string>();
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
      // For "(3,-2)" the inner text is "3,-2", which splits into "3" and "-2". Any other number of
      // parts, as in "(3)" or "(1,2,3)", gives the zero vector.
      std::string inner = text.substr(1, text.size() - 2);
      std::vector<std::string> parts;
      size_t start = 0;
      for (;;) {
        size_t at = inner.find(',', start);
        parts.push_back(inner.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
      }
      int32_t x = 0, y = 0;
      if (parts.size() == 2 && core::NumberText::TryParseInt32(parts[0], x) &&
          core::NumberText::TryParseInt32(parts[1], y))
        return {x, y};
      return {};
    }
    // The object form is also text inside a JSON string; a real object token was already turned
    // away by the string test at the top.
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
      // Broken text gives a non-object here without raising, but a member of the wrong type, such
      // as a string x, makes get throw, and the catch below turns that into the zero vector.
      auto obj = nlohmann::json::parse(text, nullptr, false);
      if (obj.is_object() && obj.contains("x") && obj.contains("y"))
        return {obj["x"].get<int32_t>(), obj["y"].get<int32_t>()};
    }
  } catch (...) {
  }
  return {};
}
nlohmann::json Vector2IntStringJsonConverter::WriteJson(const Vector2Int& value) {
  if (value.x == 0 && value.y == 0) return "";
  return "(" + std::to_string(value.x) + "," + std::to_string(value.y) + ")";
}

}  // namespace Torvel::Common::JsonConverter
