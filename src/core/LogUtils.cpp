/*
 * Builds labelled error lines and hands them to the native logging hook when one is set. The
 * exception_ptr overload rethrows to reach the real exception and passes it to the std::exception
 * overload, which adds the error text and a shortened stack. ErrorMessage is the local route: it
 * writes to the game log with the full stack.
 */
#include "core/LogUtils.h"

#include <cctype>

#include "core/GameLog.h"
#include "core/PlatformHooks.h"

namespace Torvel {

namespace {
bool Blank(const std::string& s) {
  for (unsigned char c : s)
    if (!std::isspace(c)) return false;
  return true;
}
std::string WhatOf(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "unknown error";
  }
}
}  // namespace

std::string LogUtils::UserId() {
  auto& h = core::PlatformHooks::Get();
  std::string id = "unknow";
  // Tried in order: the current id, the cached id, then this literal. Blank ids are passed over,
  // and the cached one is asked for only when the firebaseID hook exists.
  if (h.firebaseID) {
    std::string cur = h.firebaseID();
    if (!Blank(cur)) return cur;
    if (h.lastCacheFirebaseID) {
      std::string last = h.lastCacheFirebaseID();
      if (!Blank(last)) return last;
    }
  }
  return id;
}

std::string LogUtils::ShortStack(const std::string& stack) {
  static const std::string marker = "[0x00000] in <00000000000000000000000000000000>";
  if (stack.empty()) return stack;
  std::string out;
  int pieces = 0;
  size_t pos = 0;
  // Markers are dropped and empty pieces are not counted: "A", "B", "C", "D" with markers between
  // them give "ABC". When the text ends in a marker, pos equals the size, which substr accepts,
  // and the empty piece ends the loop.
  while (pos <= stack.size() && pieces < 3) {
    size_t next = stack.find(marker, pos);
    std::string piece = stack.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    if (!piece.empty()) {
      out += piece;
      ++pieces;
    }
    if (next == std::string::npos) break;
    pos = next + marker.size();
  }
  // Text made of nothing but markers is returned whole.
  return pieces > 0 ? out : stack;
}

std::string LogUtils::StackOf(const std::exception& e) {
  // This cross-cast finds a stack only when the thrown type derives from both std::exception and
  // StackCarrier.
  if (auto* c = dynamic_cast<const StackCarrier*>(&e)) return c->StackTrace();
  return "";
}

void LogUtils::LogErrorToSDK(const std::string& msg) {
  if (msg.empty()) return;
  auto& h = core::PlatformHooks::Get();
  if (h.logErrorToNative) h.logErrorToNative("msg:" + msg + ", uid:" + UserId());
}

void LogUtils::LogErrorToSDK(const std::string& msg, const std::exception& e) {
  if (msg.empty()) return;
  auto& h = core::PlatformHooks::Get();
  if (h.logErrorToNative)
    h.logErrorToNative("msg:" + msg + ", uid:" + UserId() + ", e:" + e.what() + " ,stack:" + ShortStack(StackOf(e)));
}

void LogUtils::LogErrorToSDK(const std::string& msg, const std::exception_ptr& e) {
  // Rethrowing a null exception_ptr is undefined, so it is turned away first.
  if (!e || msg.empty()) return;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    LogErrorToSDK(msg, ex);
  } catch (...) {
    auto& h = core::PlatformHooks::Get();
    if (h.logErrorToNative) h.logErrorToNative("msg:" + msg + ", uid:" + UserId() + ", e:" + WhatOf(e) + " ,stack:");
  }
}

void LogUtils::ErrorMessage(const std::exception& e, const std::string& message) {
  // The switch silences only this local line; the SDK reports do not look at it.
  if (!print) return;
  core::GameLog::LogError("message:" + message + " e:" + e.what() + " stack:" + StackOf(e));
}

}  // namespace Torvel
