#pragma once
#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Watched.h"

namespace engine {

// Orthographic camera for canvases drawn through a camera: maps world units to screen pixels.
class Camera : public Behaviour {
 public:
  Watched<float> orthographicSize = 5;  // half the view height in world units
  Watched<bool> orthographic = true;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  int32_t depth = 0;

  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  // World units per screen pixel.
  float unitsPerPixel() const;
  static Camera* main();
};

enum class RenderMode : int32_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// Root of a UI tree. Overlay canvases put world space at screen pixels (origin bottom-left);
// camera canvases span the camera's view. A root canvas is sized to the screen each frame.
class Canvas : public Behaviour {
 public:
  Watched<RenderMode> renderMode = RenderMode::ScreenSpaceOverlay;
  Watched<Camera*> worldCamera = nullptr;
  Watched<float> planeDistance = 100;
  Watched<bool> overrideSorting = false;
  bool pixelPerfect = false;

  int32_t sortingOrder() const { return sortingOrder_; }
  void set_sortingOrder(int32_t v) {
    if (v != sortingOrder_) DrawChanges::Mark();
    sortingOrder_ = v;
  }
  float scaleFactor() const { return scaleFactor_; }
  void set_scaleFactor(float f) {
    float s = f > 0 ? f : 1;
    if (s != scaleFactor_) DrawChanges::Mark();
    scaleFactor_ = s;
  }
  bool isRootCanvas() const;
  Canvas* rootCanvas() const;
  // The camera screen points go through (null for overlay).
  Camera* eventCamera() const;
  // Draws and raycasts on its own, in its own order.
  bool isSortingRoot() const { return isRootCanvas() || overrideSorting; }

  Vector2 WorldToScreen(Vector3 world) const;
  Vector3 ScreenToWorld(Vector2 screen) const;

  // Sizes every root canvas to the screen and runs pending layout.
  static void ForceUpdateCanvases();
  // Root and override-sorting canvases of the loaded scenes, in draw order. Kept between calls
  // and found again only when the tree or a canvas's settings changed; valid until then.
  static const std::vector<Canvas*>& SortedCanvases();

  void RemapReferences(const ObjectRemap& m) override { worldCamera = m(worldCamera.get()); }
  void UpdateRootRect();

  Canvas() = default;
  Canvas(const Canvas& o);
  ~Canvas() override;

 protected:
  void OnAttached() override;

 private:
  int32_t sortingOrder_ = 0;
  float scaleFactor_ = 1;
};

// Scales a root canvas so a reference resolution fills the screen.
class CanvasScaler : public Behaviour {
 public:
  enum class ScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
  enum class ScreenMatchMode : int32_t { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution{1080, 1920};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;  // 0 width, 1 height
  float scaleFactor = 1;         // constant pixel size
  float referencePixelsPerUnit = 100;

  float ComputeScale(float screenW, float screenH) const;
};

// Alpha, interactivity and raycast blocking for a subtree, multiplied down the tree.
class CanvasGroup : public Behaviour {
 public:
  CanvasGroup() { Touch(); }
  CanvasGroup(const CanvasGroup& o)
      : Behaviour(o),
        blocksRaycasts(o.blocksRaycasts),
        alpha_(o.alpha_),
        interactable_(o.interactable_),
        ignoreParentGroups_(o.ignoreParentGroups_) {
    Touch();
  }
  ~CanvasGroup() override { Touch(); }
  float alpha() const { return alpha_; }
  void set_alpha(float a) {
    float v = Mathf::Clamp01(a);
    if (v != alpha_) DrawChanges::Mark();
    alpha_ = v;
  }
  bool interactable() const { return interactable_; }
  void set_interactable(bool v);
  bool ignoreParentGroups() const { return ignoreParentGroups_; }
  void set_ignoreParentGroups(bool v);
  bool blocksRaycasts = true;

  // Product of the alphas of the enabled groups from `go` up (stopping at ignoreParentGroups).
  static float EffectiveAlpha(const GameObject* go);
  static bool AllowsInteraction(const GameObject* go);
  static bool BlocksRaycasts(const GameObject* go);
  // Changes whenever a group is made, removed, switched, or its interactable or ignoreParentGroups
  // changes; with the hierarchy's and components' versions it tells when AllowsInteraction may
  // answer differently, so controls keep its answer instead of climbing their parents every frame.
  static uint64_t interactionVersion();

 protected:
  void OnEnabledChanged() override { Touch(); }

 private:
  static void Touch();
  float alpha_ = 1;
  bool interactable_ = true;
  bool ignoreParentGroups_ = false;
};

// Marks a canvas as a target of the pointer; without one its graphics are not hit.
class GraphicRaycaster : public Behaviour {
 public:
  bool ignoreReversedGraphics = true;
};

}  // namespace engine
