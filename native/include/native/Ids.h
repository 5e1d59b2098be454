#pragma once
#include <string>

namespace native {

// Ids that become part of a cloud key or path: 1 to 128 letters, digits, '_' or '-'.
bool IsValidId(const std::string& id);
// A chat path: one or more valid ids joined by '/', e.g. "chats/42".
bool IsValidPath(const std::string& path);
// JSON text for an answer: every '|' inside strings is written as \u007c, so the listener's
// '|'-separated layouts never break on a value (JSON keeps the same meaning).
std::string AnswerJson(const std::string& jsonText);

}  // namespace native
