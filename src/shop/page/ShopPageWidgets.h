#pragma once
#include <cstdint>
#include <string>

#include "core/ExtensionTool.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

class UI_ShopContainer;

// Small widget helpers shared by the shop's sections and cells.
namespace shoppage {

// The section a shop opens on (the top bar's resource kinds).
constexpr int32_t kTopNone = 0, kTopCoin = 3, kTopGem = 4, kTopNeedle = 6;

engine::Transform* FindDeep(engine::Transform* root, const std::string& name);
template <class T>
T* FindDeepComponent(engine::Transform* root, const std::string& name) {
  engine::Transform* t = FindDeep(root, name);
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}
inline void Show(engine::GameObject* go, bool on) {
  if (go && go->activeSelf() != on) go->SetActive(on);
}
inline void Show(engine::Component* c, bool on) {
  if (c) Show(c->gameObject(), on);
}
inline void SetText(engine::Text* t, const std::string& s) {
  if (t) t->text = s;
}
// The label's shadow takes the colour of a button label kind.
void SetShadow(engine::Text* label, MergeUILabelType type);
// Destroys every child of a transform at once, last child first; children named `keep` stay.
void ClearChildren(engine::Transform* t, const std::string& keep = "");
// Puts the display picture of a reward under a slot: its asset when there is one, else the item's
// sprite. Null for an empty name.
engine::GameObject* LoadRewardPicture(const std::string& displayName, engine::Transform* slot, float size);
// A section of cells in rows of `cols` takes the height of the rows it shows (at least one), so
// the page leaves no empty rows: its header above the first row, a margin below the last.
void FitRows(engine::Component* section, size_t shown, size_t cols, float header, float rowHeight, float bottom = 30);
// The container a widget stands in; null for a panel of its own.
UI_ShopContainer* ContainerOf(engine::Component* c);

}  // namespace shoppage
