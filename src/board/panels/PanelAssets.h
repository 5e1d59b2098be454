#pragma once
#include <string>

#include "engine/Math.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

// Asset and text helpers shared by the board panels.
namespace PanelAssets {
// Instantiates a catalogue asset under a parent; null when the catalogue lacks the key.
engine::GameObject* Spawn(const std::string& key, engine::Transform* parent);
// An item's picture: its asset when there is one, else an image drawn from the item's sprite key.
engine::GameObject* ItemIcon(const std::string& prefabName, engine::Transform* parent, float size = 120);
// Localised term; "{0}" of a format replaced by the argument.
std::string Loc(const std::string& term);
std::string LocFormat(const std::string& term, const std::string& arg0);
void Play(const std::string& soundEntry);
// Destroys every child of a transform at once.
void DestroyChildren(engine::Transform* t);
}  // namespace PanelAssets
