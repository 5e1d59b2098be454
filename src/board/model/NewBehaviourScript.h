#pragma once
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/anim/Skeleton.h"

// Test component of the skin swap: Q and W switch the skeleton's skin.
class NewBehaviourScript : public engine::MonoBehaviour {
 public:
  engine::Ref<engine::anim::SkeletonWorldView> skeletonAnimation;
  void Start() override;
  void Update() override;
};
