/*
 * Joins, checks and fills plain text without keeping state, so a result depends on the arguments
 * alone.
 */
#include "core/StringTools.h"

namespace TorvelCore {

std::string StringTools::Combine(std::initializer_list<std::string> texts) {
  std::string out;
  for (auto& t : texts) out += t;
  return out;
}

std::string StringTools::Combine(const std::vector<std::string>& texts) {
  std::string out;
  for (auto& t : texts) out += t;
  return out;
}

bool StringTools::IsStringOnlyContainEnglishNumber(const std::string& content) {
  if (content.empty()) return false;
  for (unsigned char c : content)
    if (!(c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::string StringTools::GetFileNamePath(std::string path) {
  // Backslashes become slashes first, so one search finds the last folder mark of either style.
  for (char& c : path)
    if (c == '\\') c = '/';
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  std::string file = path.substr(slash + 1);
  // The last dot counts: "a/b.c.txt" gives "b.c".
  auto dot = file.rfind('.');
  if (dot == std::string::npos) return {};
  return file.substr(0, dot);
}

std::string StringTools::Format(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '{') {
      size_t close = format.find('}', i);
      // "{}" has no number between its braces and is copied as it stands.
      if (close != std::string::npos && close > i + 1) {
        std::string num = format.substr(i + 1, close - i - 1);
        bool digits = num.find_first_not_of("0123456789") == std::string::npos;
        // The length limit keeps stoul in range; five digits is the longest index read.
        if (digits && num.size() < 6) {
          size_t n = std::stoul(num);
          if (n < args.size()) {
            out += args[n];
            // The loop's own step then passes the "}", and inserted text is not searched for
            // placeholders.
            i = close;
            continue;
          }
        }
      }
    }
    out += format[i];
  }
  return out;
}

}  // namespace TorvelCore
