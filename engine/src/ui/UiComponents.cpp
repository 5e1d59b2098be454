#include <cstring>

#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

namespace engine {

// The list is identified by its components' instance ids (never reused), so adding or removing
// any component, in any order, finds the kinds again; destroyed-but-not-yet-removed components
// are skipped by the readers.
const UiComponents& Transform::uiComponents() const {
  // No list anywhere changed since the last look: nothing to hash.
  uint64_t version = GameObject::componentsVersion();
  if (ui_.version == version && ui_.key != 0) return ui_;
  const auto& comps = gameObject()->components();
  uint64_t key = 1469598103934665603ull ^ comps.size();
  for (auto& c : comps) {
    key ^= static_cast<uint64_t>(static_cast<uint32_t>(c->GetInstanceID()));
    key *= 1099511628211ull;
  }
  if (key == ui_.key && key != 0) {
    ui_.version = version;
    return ui_;
  }
  UiComponents u;
  u.key = key;
  u.version = version;
  for (auto& c : comps) {
    Component* p = c.get();
    if (auto* g = ComponentAs<Graphic>(p)) {
      if (u.graphicCount < UiComponents::kGraphics)
        u.graphics[u.graphicCount++] = g;
      else
        u.moreGraphics = true;
    }
    if (auto* le = ComponentAs<ILayoutElement>(p)) {
      if (u.elementCount < UiComponents::kElements) {
        u.elements[u.elementCount] = le;
        u.elementBehaviours[u.elementCount] = ComponentAs<Behaviour>(p);
        ++u.elementCount;
      } else {
        u.moreElements = true;
      }
    }
    if (!u.canvas) u.canvas = ComponentAs<Canvas>(p);
    if (!u.group) u.group = ComponentAs<CanvasGroup>(p);
    if (!u.mask) u.mask = ComponentAs<Mask>(p);
    if (!u.rectMask) u.rectMask = ComponentAs<RectMask2D>(p);
    if (!u.layoutGroup) u.layoutGroup = ComponentAs<LayoutGroup>(p);
    if (!u.fitter) u.fitter = ComponentAs<ContentSizeFitter>(p);
  }
  ui_ = u;
  return ui_;
}

}  // namespace engine
