#include "progress/ProgressArt.h"

#include "board/model/MergeItemDefinition.h"
#include "core/AssetSystem.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace ProgressArt {

bool HasPicture(const std::string& name) {
  if (name.empty()) return false;
  return AssetSystem::Instance()->ContainsKey(name) || MergeItemDefinition::Find(name) != nullptr;
}

engine::GameObject* Picture(const std::string& name, engine::Transform* parent, float size) {
  if (name.empty()) return nullptr;
  if (AssetSystem::Instance()->ContainsKey(name))
    if (auto* go = AssetSystem::Instance()->Instantiate(name, parent)) return go;
  auto* go = parent ? engine::GameObject::CreateChild(parent, name, true) : engine::GameObject::Create(name, true);
  go->rectTransform()->sizeDelta = engine::Vector2{size, size};
  auto* img = go->AddComponent<engine::Image>();
  img->sprite = engine::Sprites::Load(name);
  img->preserveAspect = true;
  img->raycastTarget = false;
  return go;
}

engine::GameObject* Figure(const std::string& pictureName, engine::Transform* parent) {
  if (pictureName.empty()) return nullptr;
  return Picture(kFigurePrefix + pictureName, parent, 150);
}

}  // namespace ProgressArt
