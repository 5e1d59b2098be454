/*
 * Keeps one reset callback per key in order of first registration; registering a key again
 * replaces its callback but not its place.
 */
#include "engine/Singletons.h"

#include <utility>
#include <vector>

namespace engine {
namespace {
std::vector<std::pair<void*, std::function<void()>>>& R() {
  static std::vector<std::pair<void*, std::function<void()>>> r;
  return r;
}
}  // namespace

void SingletonRegistry::Register(void* key, std::function<void()> reset) {
  for (auto& e : R())
    if (e.first == key) {
      e.second = std::move(reset);
      return;
    }
  R().emplace_back(key, std::move(reset));
}

void SingletonRegistry::Unregister(void* key) {
  auto& r = R();
  for (size_t i = 0; i < r.size(); ++i)
    if (r[i].first == key) {
      r.erase(r.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

void SingletonRegistry::ResetAll() {
  // The list is emptied before the callbacks run, newest first, so one that registers or
  // unregisters doesn't disturb the loop.
  auto list = std::move(R());
  R().clear();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (it->second) it->second();
}

}  // namespace engine
