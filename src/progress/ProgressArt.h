#pragma once
#include <string>

#include "core/MergeRewardItem.h"
#include "engine/Math.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

// Pictures of the order views: an asset of that name when the catalogue has one, else a picture drawn
// from the sprite key of the same name (the art layer's glyphs, or its placeholder). Display only.
namespace ProgressArt {

// True when the catalogue holds an asset of that name, or the item table knows the item.
bool HasPicture(const std::string& name);
// The picture of an item or reward icon under `parent`, named after it; null only without a parent
// or name.
engine::GameObject* Picture(const std::string& name, engine::Transform* parent, float size = 120);
// A reward's picture with its count on it ("Count"), as every reward list shows it.
engine::GameObject* RewardPicture(const MergeRewardItem& reward, engine::Transform* parent, float size = 120);
// The character figure of a picture name (a fixed prefix plus the name).
engine::GameObject* Figure(const std::string& pictureName, engine::Transform* parent);
constexpr const char* kFigurePrefix = "Figure_";

}  // namespace ProgressArt
