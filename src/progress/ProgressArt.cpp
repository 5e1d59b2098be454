/*
 * Builds the UI objects that show items, rewards and characters. Figure and RewardPicture both go
 * through Picture, which prefers a prefab of the given name and otherwise draws the sprite in a
 * square Image. RewardPicture then hangs the count label on the object it got back. Picture
 * doesn't ask HasPicture first, so it also draws for names that HasPicture answers with false.
 */
#include "progress/ProgressArt.h"

#include "board/model/MergeItemDefinition.h"
#include "core/AssetSystem.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/assets/Assets.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextEffect.h"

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
  // A prefab that fails to instantiate falls through to the sprite. A prefab keeps its own size;
  // `size` shapes only the drawn picture.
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

engine::GameObject* RewardPicture(const MergeRewardItem& reward, engine::Transform* parent, float size) {
  engine::GameObject* go = Picture(reward.ShowRewardPrefabName(), parent, size);
  // A count of 0 or less leaves the picture without a label.
  if (!go || reward.num <= 0) return go;
  // The count sits on the picture's lower right, outlined so it reads on any art.
  engine::GameObject* label = engine::GameObject::CreateChild(go->transform(), "Count", true);
  auto* rt = label->rectTransform();
  // On a drawn picture of size 120 the label spans heights 9.6 to 60 and reaches 18 past the right
  // edge, with font size 38.
  rt->anchorMin = engine::Vector2{0, 0.08f};
  rt->anchorMax = engine::Vector2{1, 0.5f};
  rt->set_offsetMin(engine::Vector2{0, 0});
  rt->set_offsetMax(engine::Vector2{size * 0.15f, 0});
  auto* text = label->AddComponent<engine::Text>();
  text->text = reward.ShowRewardCountTxt();
  text->fontSize = static_cast<int32_t>(size * 0.32f);
  text->fontStyle = engine::FontStyle::Bold;
  text->color = engine::Color::white();
  text->alignment = engine::TextAnchor::LowerRight;
  text->raycastTarget = false;
  auto* outline = label->AddComponent<engine::Outline>();
  outline->color = engine::Color(0.25f, 0.16f, 0.08f, 1);
  return go;
}

engine::GameObject* Figure(const std::string& pictureName, engine::Transform* parent) {
  // Tested here because the prefix would make an empty name non-empty and carry it past the same
  // check in Picture.
  if (pictureName.empty()) return nullptr;
  return Picture(kFigurePrefix + pictureName, parent, 150);
}

}  // namespace ProgressArt
