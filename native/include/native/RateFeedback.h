#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace native {

class LocalCloud;

// The backend of the cloud function "admin-send_rate_feedback": each message's account, stars, text
// (cut to a length) and time go into a table of the cloud file that keeps only the newest rows.
class RateFeedback {
 public:
  struct Row {
    std::string uid;
    int64_t stars = 0;
    std::string text;
    int64_t timeMs = 0;
  };
  // Registers the function with the limits of the stand-in's settings.
  static void Register(int32_t maxRows, int32_t maxText);
  static void Store(LocalCloud& cloud, const Row& row, int32_t maxRows, int32_t maxText);
  // Oldest first.
  static std::vector<Row> Rows(LocalCloud& cloud);
  // The first `maxChars` characters of UTF-8 text, never cutting one in two.
  static std::string CutText(const std::string& text, int32_t maxChars);
};

}  // namespace native
