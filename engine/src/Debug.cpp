/*
 * Stamps a log message once, prints it to stderr if it is severe enough and to the log file, if
 * one is open, whatever its severity, then hands it to event listeners. The logging calls all end
 * in Write, which works on one process-wide state: the mutex, the file, the echo threshold and a
 * re-entry flag. The lock is let go before listeners run, so a listener may log without deadlock;
 * its message is written out but not announced again.
 */
#include "engine/Debug.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace engine {
namespace {
struct LogState {
  std::mutex mu;
  FILE* file = nullptr;
  LogType echo = LogType::Log;
  // Guarded by mu and shared by all threads: while one Write is calling listeners, messages from
  // elsewhere are written but not announced.
  bool inside = false;
};
LogState& L() {
  static LogState s;
  return s;
}
const char* Label(LogType t) {
  switch (t) {
    case LogType::Error:
      return "error";
    case LogType::Assert:
      return "assert";
    case LogType::Warning:
      return "warning";
    case LogType::Exception:
      return "exception";
    default:
      return "info";
  }
}
// Lower is more severe. With the echo level at Warning (1), errors (0) and warnings (1) reach
// stderr and plain logs (2) do not.
int Rank(LogType t) {
  switch (t) {
    case LogType::Error:
    case LogType::Exception:
    case LogType::Assert:
      return 0;
    case LogType::Warning:
      return 1;
    default:
      return 2;
  }
}
// Local wall time with milliseconds, "2024-03-14 17:07:09.123": when a line was written, for reading
// a log beside other logs (the game clock may be virtual).
std::string Stamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[40];
  size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  // strftime returns the length without the terminator, here 19, so the milliseconds start on top
  // of it.
  std::snprintf(buf + n, sizeof buf - n, ".%03d", static_cast<int>(ms));
  return buf;
}
}  // namespace

Event<LogType, const std::string&>& Debug::logMessageReceived() {
  static Event<LogType, const std::string&> e;
  return e;
}

void Debug::Write(LogType type, const std::string& msg) {
  auto& s = L();
  {
    std::lock_guard<std::mutex> lock(s.mu);
    const std::string stamp = Stamp();
    if (Rank(type) <= Rank(s.echo)) std::fprintf(stderr, "%s [%s] %s\n", stamp.c_str(), Label(type), msg.c_str());
    if (s.file) {
      std::fprintf(s.file, "%s [%s] %s\n", stamp.c_str(), Label(type), msg.c_str());
      std::fflush(s.file);
    }
    if (s.inside) return;  // a listener that logs does not hear itself
    s.inside = true;
  }
  // A listener's exception is dropped so that the flag below still gets cleared and the code that
  // logged carries on.
  try {
    logMessageReceived().Invoke(type, msg);
  } catch (...) {
  }
  std::lock_guard<std::mutex> lock(s.mu);
  s.inside = false;
}

void Debug::Log(const std::string& msg) {
  Write(LogType::Log, msg);
}
void Debug::LogWarning(const std::string& msg) {
  Write(LogType::Warning, msg);
}
void Debug::LogError(const std::string& msg) {
  Write(LogType::Error, msg);
}
void Debug::LogException(const std::exception& e) {
  Write(LogType::Exception, e.what());
}
// Rethrows to find out what the pointer holds, so e must not be null.
void Debug::LogException(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    LogException(ex);
  } catch (...) {
    Write(LogType::Exception, "unknown error");
  }
}

void Debug::OpenLogFile(const std::string& path) {
  auto& s = L();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.file) std::fclose(s.file);
  // Each run starts a new file; the previous run's stays beside it as "<name>.1".
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) std::filesystem::rename(path, path + ".1", ec);
  // If opening fails this stores null, which Write takes as having no log file.
  s.file = std::fopen(path.c_str(), "w");
}

void Debug::CloseLogFile() {
  auto& s = L();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
}

void Debug::SetEchoLevel(LogType mostVerbose) {
  L().echo = mostVerbose;
}

}  // namespace engine
