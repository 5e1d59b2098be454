#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace native {

// Analytics, notifications, store and URL openings and the like, one JSON object per line:
// {"time":"2024-03-14T12:00:00.000Z","method":"trackEvent","args":["level","win","", 3]}
class EventLog {
 public:
  void Open(const std::string& path);
  void Close();
  ~EventLog() { Close(); }
  void Append(const std::string& method, const nlohmann::json& args);
  const std::string& path() const { return path_; }

  // UTC time of the engine clock in the log's form.
  static std::string NowText();
  static int64_t NowUnixMs();

 private:
  std::string path_;
  int fd_ = -1;
  bool failing_ = false;
};

}  // namespace native
