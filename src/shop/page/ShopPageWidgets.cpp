/*
 * Looks up, shows, empties and sizes shop widgets without state of its own: the functions work on
 * the objects passed in, and a null one makes them do nothing or return null.
 */
#include "shop/page/ShopPageWidgets.h"

#include <algorithm>

#include "core/AssetSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/TextEffect.h"
#include "shop/page/UI_ShopContainer.h"

namespace shoppage {

// Tests the direct children before going deeper, so a direct child of that name wins over a nested
// one; the root itself is not tested.
engine::Transform* FindDeep(engine::Transform* root, const std::string& name) {
  if (!root) return nullptr;
  for (auto& c : root->children())
    if (c->name() == name) return c->transform();
  for (auto& c : root->children())
    if (auto* f = FindDeep(c->transform(), name)) return f;
  return nullptr;
}

void SetShadow(engine::Text* label, MergeUILabelType type) {
  if (!label) return;
  if (auto* s = label->gameObject()->GetComponent<engine::Shadow>())
    s->color = ExtensionTool::GetUIBtnLabelEffectColor(type);
}

void ClearChildren(engine::Transform* t, const std::string& keep) {
  if (!t) return;
  // The children are copied first because DestroyImmediate changes the list that would be walked.
  std::vector<engine::GameObject*> kids;
  for (auto& c : t->children()) kids.push_back(c.get());
  for (size_t i = kids.size(); i-- > 0;) {
    engine::GameObject* go = kids[i];
    if (!keep.empty() && go->name() == keep) continue;
    engine::Object::DestroyImmediate(go);
  }
}

engine::GameObject* LoadRewardPicture(const std::string& display, engine::Transform* slot, float size) {
  if (display.empty() || !slot) return nullptr;
  engine::GameObject* icon = nullptr;
  // Currency and reward pictures have assets of their own; board items draw their sprite.
  if (display.rfind("Icon_", 0) == 0 && AssetSystem::Instance())
    icon = AssetSystem::Instance()->Instantiate(display, slot);
  // Also reached when an "Icon_" name yields no asset, so the sprite is the fallback for both
  // kinds of name.
  if (!icon) {
    icon = engine::GameObject::CreateChild(slot, display, true);
    auto* image = icon->AddComponent<engine::Image>();
    image->sprite = engine::Sprites::Load("Items[" + display + "]");
    image->preserveAspect = true;
    image->raycastTarget = false;
  }
  if (auto* rt = icon->rectTransform()) rt->sizeDelta = {size, size};
  icon->transform()->set_localScale({1, 1, 1});
  return icon;
}

void FitRows(engine::Component* section, size_t shown, size_t cols, float header, float rowHeight, float bottom) {
  auto* rt = section ? section->gameObject()->rectTransform() : nullptr;
  if (!rt || cols == 0) return;
  // Rounds up: 7 cells in 3 columns give (7 + 2) / 3 = 3 rows; with a header of 100, rows of 200
  // and a margin of 30 the height is 730.
  size_t rows = std::max<size_t>(1, (shown + cols - 1) / cols);
  float h = header + static_cast<float>(rows) * rowHeight + bottom;
  if (rt->sizeDelta.y != h) rt->sizeDelta = {rt->sizeDelta.x, h};
}

UI_ShopContainer* ContainerOf(engine::Component* c) {
  return c ? c->GetComponentInParent<UI_ShopContainer>() : nullptr;
}

}  // namespace shoppage
