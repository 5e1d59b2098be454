#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/CustomJSONObject.h"

namespace Sorvex::Utils {

// Raised for malformed structure when errors are not omitted: "Invalid JSON: " and the details.
class CustomJSONException : public std::runtime_error {
 public:
  explicit CustomJSONException(const std::string& m) : std::runtime_error(m) {}
};

// The game's lenient JSON reader and compact writer. Every configuration table is read with it,
// so its grammar is the contract: line comments after "#" or "/", optional commas, numbers typed by
// a ".", null as an absent entry, unknown escapes dropped.
class CustomJSON {
 public:
  struct NumberFormat {
    char decimalSeparator;
    char negativeSign;
  };
  // Culture "en-US", whatever the host's.
  static constexpr NumberFormat numberFormat{'.', '-'};
  // Deeper nesting than this reads as malformed, so no text can exhaust the stack.
  static constexpr int kMaxDepth = 512;

  static JSONNode Deserialize(std::string_view jsonString, bool omitError);
  static std::string Serialize(const JSONNode& value, bool toUnicodeString);
  static std::string Serialize(const CustomJSONObject& value, bool toUnicodeString);
  static std::string Serialize(const JSONDict& value, bool toUnicodeString);
  static std::string Serialize(const JSONList& value, bool toUnicodeString);
  template <class T, class = std::enable_if_t<!std::is_convertible_v<T, JSONNode>>>
  static std::string Serialize(T&& plain, bool toUnicodeString) {
    return Serialize(CustomJSONObject::Wrap(std::forward<T>(plain)), toUnicodeString);
  }

  class Parser;
  class Serializer;
};

}  // namespace Sorvex::Utils

namespace Torvel {

// The SDK module's copy of the reader; only its number format is ever used.
class CustomJSON {
 public:
  static constexpr Sorvex::Utils::CustomJSON::NumberFormat numberFormat{'.', '-'};
};

}  // namespace Torvel
