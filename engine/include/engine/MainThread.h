#pragma once
#include <cstdint>
#include <functional>

namespace engine {

// Calls that run on the main thread at the start of a frame, once their delay has passed on the
// engine clock. Post may be called from any thread.
class MainThread {
 public:
  static void Post(std::function<void()> fn, int64_t delayMs = 0);
  // Runs the calls that are due, one at a time, in the order they fall due.
  static void RunDue();
  static size_t pendingCount();
  // Drops every pending call without running it (runtime shutdown).
  static void Clear();
};

}  // namespace engine
