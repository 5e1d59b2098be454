/*
 * Finds or builds the pictures, texts and sounds that board panels ask for, keeping no state
 * between calls. ItemIcon goes through Spawn first and draws a plain image only when that gives
 * null, while LocFormat fills in the text that Loc returns.
 */
#include "board/panels/PanelAssets.h"

#include "board/model/BoardServices.h"
#include "core/AssetSystem.h"
#include "core/AudioHooks.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Catalog.h"
#include "engine/ui/Graphic.h"

namespace PanelAssets {

engine::GameObject* Spawn(const std::string& key, engine::Transform* parent) {
  if (key.empty() || !engine::assets::Loader::catalog().Find(key)) return nullptr;
  return AssetSystem::Instance()->Instantiate(key, parent);
}

engine::GameObject* ItemIcon(const std::string& prefabName, engine::Transform* parent, float size) {
  // A spawned asset keeps its own dimensions, since size is applied only to the fallback image
  // below; a caller that needs an exact size must set it on the result.
  if (engine::GameObject* go = Spawn(prefabName, parent)) return go;
  if (prefabName.empty()) return nullptr;
  // Item views are board objects; in panels the picture is the item's sprite key alone.
  auto* go = engine::GameObject::CreateChild(parent, prefabName, true);
  go->rectTransform()->sizeDelta = {size, size};
  auto* img = go->AddComponent<engine::Image>();
  img->SetSpriteKey(prefabName);
  img->preserveAspect = true;
  img->raycastTarget = false;
  return go;
}

std::string Loc(const std::string& term) {
  return BoardServices::Localize(term);
}

std::string LocFormat(const std::string& term, const std::string& arg0) {
  std::string t = Loc(term);
  // Only the first marker is replaced: "Lv {0}" with "5" gives "Lv 5", and a term without a marker
  // comes back unchanged.
  auto pos = t.find("{0}");
  if (pos != std::string::npos) t.replace(pos, 3, arg0);
  return t;
}

void Play(const std::string& soundEntry) {
  core::AudioHooks::Play(soundEntry);
}

void DestroyChildren(engine::Transform* t) {
  if (!t) return;
  while (t->childCount() > 0) engine::Object::DestroyImmediate(t->GetChild(t->childCount() - 1)->gameObject());
}

}  // namespace PanelAssets
