#pragma once
#include <string>
#include <utility>

#include "core/StringTools.h"
#include "engine/Debug.h"

namespace TorvelCore {

// Log lines of the action framework.
class LogManager {
 public:
  static void Log(const std::string& text) { engine::Debug::Log(text); }
  // "{0}"-style format with the arguments' text forms.
  template <class... A>
  static void Log(const std::string& format, A&&... args) {
    engine::Debug::Log(StringTools::Format(format, {StringTools::ToText(std::forward<A>(args))...}));
  }
};

}  // namespace TorvelCore

// The old debug wrappers: every line is dropped.
class GameDebug {
 public:
  template <class... A>
  static void Log(A&&...) {}
  template <class... A>
  static void LogFormat(A&&...) {}
  template <class... A>
  static void LogWarning(A&&...) {}
  template <class... A>
  static void LogError(A&&...) {}
  template <class... A>
  static void LogErrorFormat(A&&...) {}
};
