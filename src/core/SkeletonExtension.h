#pragma once
#include "engine/anim/Skeleton.h"

// Copies a skeletal animation between its world-space view and its UI view.
class SkeletonExtension {
 public:
  static void CopyDataFrom(engine::anim::SkeletonUIView* uiView, const engine::anim::SkeletonWorldView* worldView);
  static void CopyDataFrom(engine::anim::SkeletonWorldView* worldView, const engine::anim::SkeletonUIView* uiView);
};
