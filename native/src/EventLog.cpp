#include "native/EventLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  fd_ = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    engine::Debug::LogError("native: can't open the event log " + path + ": " + std::strerror(errno));
    return;
  }
  // A line cut short by an earlier crash or a full disk is ended, so the next line starts on its own.
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && st.st_size > 0) {
    char last = '\n';
    if (::pread(fd_, &last, 1, st.st_size - 1) == 1 && last != '\n' && ::write(fd_, "\n", 1) != 1)
      engine::Debug::LogError("native: can't end the torn last line of " + path);
  }
}

void EventLog::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void EventLog::Append(const std::string& method, const nlohmann::json& args) {
  if (fd_ < 0) return;
  nlohmann::json line = {{"time", NowText()}, {"method", method}, {"args", args}};
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // One write a line, so a crash keeps what was logged before it; a line the disk takes only in
  // part is cut off again, so no later line is joined onto it.
  struct stat st {};
  off_t before = ::fstat(fd_, &st) == 0 ? st.st_size : -1;
  ssize_t n = ::write(fd_, text.data(), text.size());
  if (n == static_cast<ssize_t>(text.size())) {
    failing_ = false;
    return;
  }
  int err = n < 0 ? errno : ENOSPC;
  if (n > 0 && before >= 0 && ::ftruncate(fd_, before) != 0) {
    // Could not take the part back: end it so the next line stands alone.
    if (::write(fd_, "\n", 1) != 1) {
    }
  }
  if (!failing_) engine::Debug::LogError("native: writing the event log " + path_ + " failed: " + std::strerror(err));
  failing_ = true;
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
