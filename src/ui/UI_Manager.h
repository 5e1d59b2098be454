#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/Object.h"

namespace engine {
class GameObject;
}

// Least form of the game-wide refresh bus: handlers by group, each tied to an owner object; a
// destroyed owner is dropped, an inactive one is skipped.
class UI_Manager {
 public:
  using Handler = std::function<void(const std::string&)>;
  static void RegisterRefreshEvent(engine::GameObject* owner, Handler handler, const std::string& eventGroup);
  static void InvokeRefreshEvent(const std::string& param, const std::string& eventGroup);
  static void UnregisterRefreshEvent(engine::GameObject* owner, const std::string& eventGroup);
};
