/*
 * Both overloads assign the data asset and skin name to the target view, rebuild it with
 * Initialize(true), then start the source's track 0 animation in a loop and apply the skin. If
 * either view is null, nothing is changed.
 */
#include "core/SkeletonExtension.h"

using engine::anim::SkeletonPlayer;

namespace {
// Empty when the view has no skeleton; the callers then leave SetSkin() out.
std::string SkinOf(const SkeletonPlayer& p) {
  return p.skeleton() ? p.skeleton()->skinName() : std::string();
}
const engine::anim::TrackEntry* Track0(const SkeletonPlayer& p) {
  return p.animationState() ? p.animationState()->GetCurrent(0) : nullptr;
}
}  // namespace

void SkeletonExtension::CopyDataFrom(engine::anim::SkeletonUIView* uiView,
                                     const engine::anim::SkeletonWorldView* worldView) {
  if (!uiView || !worldView) return;
  uiView->skeletonDataAsset = worldView->skeletonDataAsset;
  std::string skin = SkinOf(*worldView);
  uiView->initialSkinName = skin;
  // Points into the world view's state, which stays untouched while the UI view is rebuilt, so it
  // can still be read after Initialize().
  const auto* track =
      worldView->animationState() && worldView->animationState()->HasAnyTrack() ? Track0(*worldView) : nullptr;
  if (track) uiView->startingAnimation = track->animationName;
  uiView->Initialize(true);
  if (track && uiView->animationState()) uiView->animationState()->SetAnimation(0, track->animationName, true);
  if (!skin.empty() && uiView->skeleton()) uiView->skeleton()->SetSkin(skin);
}

void SkeletonExtension::CopyDataFrom(engine::anim::SkeletonWorldView* worldView,
                                     const engine::anim::SkeletonUIView* uiView) {
  if (!uiView || !worldView) return;
  worldView->skeletonDataAsset = uiView->skeletonDataAsset;
  // Unlike the other direction, no starting animation is assigned here; playback relies on
  // SetAnimation() below.
  std::string skin = SkinOf(*uiView);
  worldView->initialSkinName = skin;
  worldView->Initialize(true);
  // An empty track would fault here on the platform; it plays nothing instead.
  if (const auto* track = Track0(*uiView); track && worldView->animationState())
    worldView->animationState()->SetAnimation(0, track->animationName, true);
  if (!skin.empty() && worldView->skeleton()) worldView->skeleton()->SetSkin(skin);
}
