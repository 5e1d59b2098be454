#include "progress/ProgressArt.h"

#include "board/model/MergeItemDefinition.h"
#include "core/AssetSystem.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/assets/Assets.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace ProgressArt {

namespace {
// A layout of that name in the catalogue (a key alone may only be a sprite).
bool HasPrefab(const std::string& name) {
  const auto* e = engine::assets::Loader::catalog().Find(name);
  return e && e->type == engine::assets::AssetType::Prefab;
}
}  // namespace

bool HasPicture(const std::string& name) {
  if (name.empty()) return false;
  return HasPrefab(name) || MergeItemDefinition::Find(name) != nullptr;
}

engine::GameObject* Picture(const std::string& name, engine::Transform* parent, float size) {
  if (name.empty()) return nullptr;
  if (HasPrefab(name))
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
