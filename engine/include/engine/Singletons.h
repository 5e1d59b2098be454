#pragma once
#include <functional>

namespace engine {

// Every process-wide instance registers how to forget itself, so each test starts from nothing.
class SingletonRegistry {
 public:
  static void Register(void* key, std::function<void()> reset);
  static void Unregister(void* key);
  // Runs every reset, newest first, and forgets them.
  static void ResetAll();
};

}  // namespace engine
