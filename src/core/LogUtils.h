#pragma once
#include <exception>
#include <string>

namespace Torvel {

// One-line error reports for the native SDK's error log, and local error lines.
class LogUtils {
 public:
  static inline bool print = true;

  static void LogErrorToSDK(const std::string& msg);
  static void LogErrorToSDK(const std::string& msg, const std::exception& e);
  static void LogErrorToSDK(const std::string& msg, const std::exception_ptr& e);
  static void ErrorMessage(const std::exception& e, const std::string& message);

  // "unknow" unless the cloud layer knows the player.
  static std::string UserId();
  // The first three frames of a stack text split at the runtime's frame marker.
  static std::string ShortStack(const std::string& stack);
  // C++ errors carry no stack; an error type may offer one through this interface.
  struct StackCarrier {
    virtual ~StackCarrier() = default;
    virtual std::string StackTrace() const = 0;
  };
  static std::string StackOf(const std::exception& e);
};

}  // namespace Torvel
