#pragma once
#include <initializer_list>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace TorvelCore {

class StringTools {
 public:
  static std::string Combine(std::initializer_list<std::string> texts);
  static std::string Combine(const std::vector<std::string>& texts);
  // True when the whole text is letters A-Z/a-z, digits and "_"; false for empty text.
  static bool IsStringOnlyContainEnglishNumber(const std::string& content);
  // "a/b/name.ext" -> "name"; empty without a folder or without a "." in the file name.
  static std::string GetFileNamePath(std::string path);

  // "{0} {1}" placeholders filled in order; used by the log wrapper.
  static std::string Format(const std::string& format, const std::vector<std::string>& args);
  template <class T>
  static std::string ToText(T&& v) {
    if constexpr (std::is_convertible_v<T, std::string>) {
      return std::string(v);
    } else if constexpr (std::is_same_v<std::decay_t<T>, bool>) {
      return v ? "True" : "False";
    } else {
      std::ostringstream ss;
      ss << v;
      return ss.str();
    }
  }
};

}  // namespace TorvelCore
