#pragma once
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/anim/Skeleton.h"

// Test component of the skin swap: Q and W switch the skeleton's skin.
class NewBehaviourScript : public engine::MonoBehaviour {
 public:
  engine::Ref<engine::anim::SkeletonWorldView> skeletonAnimation;
  // Registers the class with the prefab loader (once per process).
  static void Register();
  void Start() override;
  void Update() override;
};
