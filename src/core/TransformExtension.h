#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/Transform.h"

// Finding and destroying children in the transform tree.
class TransformExtension {
 public:
  // The first child named `name` in depth-first pre-order (only direct children without
  // recursion); null for a missing parent.
  static engine::Transform* GetChildByName(engine::Transform* parent, const std::string& name, bool recursion);
  static std::vector<engine::Transform*> GetChildrenByName(engine::Transform* parent, const std::string& name,
                                                           bool recursion);
  static void GetChildrenByName(engine::Transform* parent, const std::string& name, bool recursion,
                                std::vector<engine::Transform*>& list);
  // Destroys, last child first, every child the predicate accepts (all without a predicate).
  static void DestoryAllChildren(engine::Transform* parent, float delayDestoryTime = 0.0f,
                                 const std::function<bool(engine::Transform*)>& checkAction = nullptr);
};
