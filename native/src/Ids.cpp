/*
 * Checks ids and slash-separated paths against an ASCII alphabet and length limits, and escapes
 * '|' in JSON text.
 */
#include "native/Ids.h"

namespace native {

bool IsValidId(const std::string& id) {
  // The limit counts bytes; 128 still passes.
  if (id.empty() || id.size() > 128) return false;
  for (char c : id) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Each part must be a valid id, so "/a", "a/" and "a//b" fail on an empty part. The 512 bytes
// include the slashes.
bool IsValidPath(const std::string& path) {
  if (path.empty() || path.size() > 512) return false;
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!IsValidId(part)) return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

std::string AnswerJson(const std::string& jsonText) {
  // Outside strings JSON has no '|', so every one of them sits in a string.
  std::string out;
  // A lower bound only, since each '|' grows from one byte to six.
  out.reserve(jsonText.size());
  for (char c : jsonText) {
    if (c == '|')
      out += "\\u007c";
    else
      out.push_back(c);
  }
  return out;
}

}  // namespace native
