#pragma once
#include <string>

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

// The board view's start-up wiring: its script classes, its steps in the game core's load, and the
// doors the layers below keep for it (the board model's controller link, the game core's board
// hooks, the script player's board cells).
struct BoardViewSetup {
  static void Install();
  static void RegisterScripts();
  // The view the board draws for a catalogue item, under a parent, for display only (the board
  // model's `buildItemView`); null for a name that is no item.
  static engine::GameObject* BuildItemView(const std::string& itemName, engine::Transform* parent);
};
