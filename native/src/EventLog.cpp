#include "native/EventLog.h"

#include <cstdio>

#include "engine/Clock.h"
#include "engine/DateTime.h"
#include "engine/Debug.h"

namespace native {

namespace {
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
}

void EventLog::Open(const std::string& path) {
  Close();
  path_ = path;
  out_.open(path, std::ios::app);
  if (!out_) engine::Debug::LogError("native: can't open the event log " + path);
}

void EventLog::Close() {
  if (out_.is_open()) out_.close();
}

void EventLog::Append(const std::string& method, const nlohmann::json& args) {
  if (!out_.is_open()) return;
  nlohmann::json line = {{"time", NowText()}, {"method", method}, {"args", args}};
  // Flushed per line so a crash keeps what was logged before it.
  out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  out_.flush();
}

int64_t EventLog::NowUnixMs() {
  return (engine::Clock::Current().UtcNow().Ticks() - kUnixEpochTicks) / engine::TimeSpan::TicksPerMillisecond;
}

std::string EventLog::NowText() {
  engine::DateTime t = engine::Clock::Current().UtcNow();
  char buf[40];
  std::snprintf(buf, sizeof(buf), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.Year(), t.Month(), t.Day(), t.Hour(),
                t.Minute(), t.Second(), t.Millisecond());
  return buf;
}

}  // namespace native
