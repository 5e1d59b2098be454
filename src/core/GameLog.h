#pragma once
#include <string>

#include "engine/Debug.h"

namespace core {

// The game's own log lines; the SDK's start-up switches them off (GameUtil::UnEnableDebug). The
// engine's log stays on, so the profile log keeps the engine's errors.
struct GameLog {
  static inline bool enabled = true;
  static void Log(const std::string& m) {
    if (enabled) engine::Debug::Log(m);
  }
  static void LogError(const std::string& m) {
    if (enabled) engine::Debug::LogError(m);
  }
};

}  // namespace core
