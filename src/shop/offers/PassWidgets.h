#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

// Small widget helpers of the pass, pot and card views.
namespace passui {

inline void Show(engine::GameObject* go, bool on) {
  if (go && go->activeSelf() != on) go->SetActive(on);
}
inline void Show(engine::Component* c, bool on) {
  if (c) Show(c->gameObject(), on);
}
inline void SetText(engine::Text* t, const std::string& s) {
  if (t) t->text = s;
}
// Binds a click to a member while the owner lives; earlier listeners stay unless `replace`.
template <class T>
void OnClick(engine::Button* b, T* owner, void (T::*fn)(), bool replace = false) {
  if (!b) return;
  if (replace) b->onClick.RemoveAllListeners();
  engine::Ref<T> self(owner);
  b->onClick.AddListener([self, fn] {
    if (self) (self.get()->*fn)();
  });
}

}  // namespace passui
