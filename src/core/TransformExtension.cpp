/*
 * Walks the transform tree by child index to find children by name or to destroy them; a null
 * parent yields no result and no action.
 */
#include "core/TransformExtension.h"

#include "engine/GameObject.h"

using engine::Transform;

Transform* TransformExtension::GetChildByName(Transform* parent, const std::string& name, bool recursion) {
  if (!parent) return nullptr;
  for (int32_t i = 0; i < parent->childCount(); ++i) {
    Transform* child = parent->GetChild(i);
    // Testing the child before its subtree gives pre-order: a direct child wins over a same-named
    // node below it, but not over one below an earlier sibling.
    if (child->name() == name) return child;
    if (recursion)
      if (Transform* found = GetChildByName(child, name, true)) return found;
  }
  return nullptr;
}

void TransformExtension::GetChildrenByName(Transform* parent, const std::string& name, bool recursion,
                                           std::vector<Transform*>& list) {
  if (!parent) return;
  for (int32_t i = 0; i < parent->childCount(); ++i) {
    Transform* child = parent->GetChild(i);
    if (child->name() == name) list.push_back(child);
    // The search goes on below a match too, so nested nodes of the same name are also listed.
    if (recursion) GetChildrenByName(child, name, true, list);
  }
}

std::vector<Transform*> TransformExtension::GetChildrenByName(Transform* parent, const std::string& name,
                                                              bool recursion) {
  std::vector<Transform*> list;
  GetChildrenByName(parent, name, recursion, list);
  return list;
}

void TransformExtension::DestoryAllChildren(Transform* parent, float delayDestoryTime,
                                            const std::function<bool(Transform*)>& checkAction) {
  if (!parent) return;
  // Counting down keeps the indexes still to be visited valid if a child leaves the list.
  for (int32_t i = parent->childCount() - 1; i >= 0; --i) {
    Transform* child = parent->GetChild(i);
    if (!checkAction || checkAction(child)) engine::Object::Destroy(child->gameObject(), delayDestoryTime);
  }
}
