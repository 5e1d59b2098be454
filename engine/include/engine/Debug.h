#pragma once
#include <exception>
#include <string>

#include "engine/Event.h"

namespace engine {

enum class LogType : int32_t { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

// Log lines go to stderr, to the profile's log file and to anyone listening (tests).
class Debug {
 public:
  static void Log(const std::string& msg);
  static void LogWarning(const std::string& msg);
  static void LogError(const std::string& msg);
  static void LogException(const std::exception& e);
  static void LogException(std::exception_ptr e);
  static void Write(LogType type, const std::string& msg);

  static Event<LogType, const std::string&>& logMessageReceived();
  static void OpenLogFile(const std::string& path);
  static void CloseLogFile();
  // Quiet mode keeps stderr for warnings and errors only (tests and headless runs).
  static void SetEchoLevel(LogType mostVerbose);
};

// Runs an engine callback into game code; an error is logged and the frame goes on, as the engine
// does for every hook it calls.
template <class F>
inline void Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Debug::LogException(e);
  } catch (...) {
    Debug::LogError("A callback failed with an unknown error.");
  }
}

}  // namespace engine
