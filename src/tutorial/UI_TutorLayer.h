#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace TorvelCore {

class UI_TutorLayer;

// A closed screen rectangle (pixels, origin bottom-left, y up) with its centre and depth.
struct TutorScreenRect {
  float left = 0, right = 0, top = 0, bottom = 0;
  engine::Vector2 centre;
  float depth = 0;
  bool Contains(engine::Vector2 p) const { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; }
};

// The hole geometry the touch and board steps share.
namespace TutorGeometry {
// The control's four world corners projected to the screen. Our canvases draw without a camera, and
// their world space is already screen pixels, so a null camera projects as the identity.
TutorScreenRect ScreenRectOf(const engine::RectTransform* rt, const engine::Camera* cam);
// Local position on a layer of size W x H for a screen point.
engine::Vector3 LayerLocal(const engine::RectTransform* layer, engine::Vector2 screen, float depth);
// Depth-first search below `root` (root excluded) for the first object of that name, in child order.
engine::Transform* FindDeep(engine::Transform* root, const std::string& name);
// Direct children by "a/b/c" names, from `root`.
engine::Transform* FindPath(engine::Transform* root, const std::string& path);
// A fully transparent image on a target without a drawable graphic, so that touches can hit it.
engine::Image* AddTouchGraphicIfMissing(engine::GameObject* go);
// What would take a tap at the screen point instead of `target` (its name and its panel's); empty
// when the tap lands inside `within`, or nothing above the target's canvas is hit. Hits inside `skip` (the
// tutorial layer) and in panels on their way out do not count.
std::string CoveredBy(engine::Vector2 point, engine::Transform* target, engine::Transform* within,
                      engine::Transform* skip);
}  // namespace TutorGeometry

// The touch blocker on the dimming image: every touch lands on the image except inside the hole.
class UI_RayIgnore : public engine::MonoBehaviour, public engine::ICanvasRaycastFilter {
 public:
  float left = 0, right = 0, top = 0, bottom = 0;
  bool enable = false;
  std::function<void()> mCallBack_;

  // Opens the hole at once, or after `delay` seconds of real time.
  void SetNotIgnoreScreenZone(float l, float r, float t, float b, float delay, std::function<void()> callback);
  void SetEnable(bool on) { enable = on; }
  // Closes the hole, and forgets a delayed opening still waiting: it belonged to the step that ends.
  void CloseZone();
  // False when the point lies in the open hole, so the touch goes to what lies beneath.
  bool IsRaycastLocationValid(engine::Vector2 screenPoint) const;
  bool IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera*) override {
    return IsRaycastLocationValid(screenPoint);
  }

 private:
  engine::Routine OpenLater(float l, float r, float t, float b, float delay, std::function<void()> callback);
  engine::Coroutine pending_;
};

// Tap target that steps attach to controls: fires once for a press that moved less than 10 pixels.
class UI_TutorClick : public engine::MonoBehaviour,
                      public engine::IPointerDownHandler,
                      public engine::IPointerClickHandler {
 public:
  UI_TutorClick() = default;
  UI_TutorClick(const UI_TutorClick& o) : MonoBehaviour(o), PointDownPos_(o.PointDownPos_) {}
  engine::Event<> OnClick;
  bool mEventUsed = false;
  engine::Vector2 PointDownPos_;

  void ReUseEvent() { mEventUsed = false; }
  void OnPointerDown(engine::PointerEventData& e) override { PointDownPos_ = e.position; }
  void OnPointerClick(engine::PointerEventData& e) override;
};

// A speaker line of a step.
struct UI_TutorDialog {
  bool UseTranslate = false;
  std::string StrContent;
  std::string StrLanguageKey;
  float ShowPosYRatio = 0;

  std::shared_ptr<UI_TutorDialog> Clone() const { return std::make_shared<UI_TutorDialog>(*this); }
  void ShowDialoa(UI_TutorLayer* layer) const;
};

// Keeps a hole image (and its pointer) over a control that moves, and the touch hole with it.
class UI_TudorTouchZoneFollow : public engine::MonoBehaviour {
 public:
  engine::Ref<UI_TutorLayer> mUI_TutorLayer_;
  engine::Ref<engine::RectTransform> mDestControlRT_;
  const engine::Camera* mWorldCanvasCamera_ = nullptr;
  engine::Ref<engine::RectTransform> mUI_TutorLayerRT_;
  engine::Ref<engine::GameObject> mShowObject_;
  float mSetIgnoreZoneDelayTime_ = 0;
  std::function<void()> mAfterIgnoreZoneTimeAction_;
  bool mWillDelayCallAction_ = false;

  void Init(UI_TutorLayer* layer, engine::RectTransform* control, const engine::Camera* cam, engine::GameObject* show,
            float delay, std::function<void()> callback);
  void Update() override;
};

// Parts of a pointer template that play their own enter and out sequences.
class UI_TutorShowObject : public engine::MonoBehaviour {
 public:
  engine::tween::Tween EnterTween_;
  std::string EnterAction_, OutAction_;  // sequence descriptions of the action list

  void RunEnterAction();
  void RunOutAction();
  // Every part in the object and its descendants.
  static void RunEnter(engine::GameObject* root);
  static void RunOut(engine::GameObject* root);
};

// The one full-screen layer above the panels while a tutorial runs.
class UI_TutorLayer : public engine::MonoBehaviour {
 public:
  engine::Image* MaskLayer_ = nullptr;
  engine::Ref<UI_RayIgnore> UI_RayIgnore_;
  engine::GameObject* DialogObj = nullptr;
  engine::GameObject* HeadObj = nullptr;
  engine::Text* NameText = nullptr;
  engine::Text* DialogText = nullptr;

  void OnEnable() override;
  void HideDialog();
  void SetDialogByKey(const std::string& key, float y);
  void SetDialogByContent(const std::string& text, float y);
  engine::RectTransform* Rect() const;
  // The blocker, taken from the dimming image when first needed.
  UI_RayIgnore* Blocker();
  // The child that holds the blocker: it survives a forced end.
  engine::Transform* BlockerChild();

  // A new hole image with the picture, first among the layer's children so the dim skips it.
  engine::GameObject* MakeHoleImage(const std::string& sprite, engine::Image::Type type);
  // A copy of a pointer template, last among the layer's children (drawn above the dim).
  engine::GameObject* MakeShowObject(const std::string& prefab);

  static void RegisterScripts();

 private:
  void ShowDialogText(const std::string& text, float y);
  bool initialised_ = false;
};

// An action sequence by its description in the action list; runs nothing when the list lacks it.
engine::tween::Tween RunActionByDescription(const std::string& description, engine::GameObject* target);

}  // namespace TorvelCore
