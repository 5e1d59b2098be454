/*
 * Places the tutorial's full-screen layer over the game and decides which touches pass through it.
 * A control's world corners become a screen rectangle, which is used twice: mapped into layer
 * coordinates to place the hole picture, and handed to the blocker, which refuses raycasts inside
 * it so that the touch reaches the control. For a moving control the follower repeats both steps
 * on each update. Child order on the layer matters: hole pictures go first so their stencil marks
 * exist before the dim is drawn, and pointer copies go last.
 */
#include "tutorial/UI_TutorLayer.h"

#include <algorithm>
#include <mutex>

#include "core/AssetSystem.h"
#include "core/GameTerms.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/UIRenderer.h"
#include "tutorial/actions/GameActionManager.h"
#include "ui/UIBase.h"

namespace TorvelCore {

using engine::Rect;
using engine::Vector2;
using engine::Vector3;

// --- geometry ------------------------------------------------------------------------------

TutorScreenRect TutorGeometry::ScreenRectOf(const engine::RectTransform* rt, const engine::Camera* cam) {
  TutorScreenRect r;
  // A missing control gives the all-zero rectangle, not an error.
  if (!rt) return r;
  Vector3 c[4];
  rt->GetWorldCorners(c);  // bottom-left, top-left, top-right, bottom-right
  Vector2 s[4];
  for (int i = 0; i < 4; ++i) s[i] = engine::RectTransformUtility::WorldToScreenPoint(cam, c[i]);
  // Each edge is read from a single corner, not from a minimum and maximum, so the control must
  // appear upright and unmirrored on screen.
  r.left = s[0].x;
  r.right = s[3].x;
  r.top = s[1].y;
  r.bottom = s[0].y;
  r.centre = Vector2(r.left + (r.right - r.left) * 0.5f, r.bottom + (s[2].y - r.bottom) * 0.5f);
  // The depth is the world z of the bottom-left corner; it does not go through the camera
  // projection.
  r.depth = c[0].z;
  return r;
}

Vector3 TutorGeometry::LayerLocal(const engine::RectTransform* layer, Vector2 screen, float depth) {
  if (!layer) return Vector3(screen.x, screen.y, depth);
  Rect lr = layer->rect();
  // At least 1, so that a screen size of zero cannot cause a division by zero below.
  float sw = static_cast<float>(std::max(1, engine::Screen::width()));
  float sh = static_cast<float>(std::max(1, engine::Screen::height()));
  // Scales screen pixels to layer units, then moves the origin from the bottom-left corner to the
  // middle. With a layer 1000 wide on a screen 2000 wide, x = 1500 gives 750 - 500 = 250.
  return Vector3(screen.x * lr.width / sw - lr.width * 0.5f, screen.y * lr.height / sh - lr.height * 0.5f, depth);
}

engine::Transform* TutorGeometry::FindDeep(engine::Transform* root, const std::string& name) {
  if (!root) return nullptr;
  for (int32_t i = 0; i < root->childCount(); ++i) {
    engine::Transform* c = root->GetChild(i);
    if (c->gameObject()->name() == name) return c;
    // A child's whole subtree is searched before its next sibling, so a deep match under an early
    // child wins over a direct child further on.
    if (engine::Transform* deeper = FindDeep(c, name)) return deeper;
  }
  return nullptr;
}

engine::Transform* TutorGeometry::FindPath(engine::Transform* root, const std::string& path) {
  engine::Transform* at = root;
  size_t start = 0;
  // "a/b" is cut into "a" (start 0, slash 1) and then "b" (start 2, no slash, so the loop stops).
  // An empty path does not return the root: it looks for a child with an empty name.
  while (at && start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    engine::Transform* found = nullptr;
    // The first child with the name is taken and there is no going back: if two siblings are
    // called "a" and only the second holds "b", "a/b" gives null.
    for (int32_t i = 0; i < at->childCount() && !found; ++i)
      if (at->GetChild(i)->gameObject()->name() == part) found = at->GetChild(i);
    at = found;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return at;
}

engine::Image* TutorGeometry::AddTouchGraphicIfMissing(engine::GameObject* go) {
  // Null means that nothing was added, either for want of an object or because it already has a
  // graphic. A non-null result is a new image the caller may want to remove later.
  if (!go || go->GetComponent<engine::Graphic>()) return nullptr;
  auto* img = go->AddComponent<engine::Image>();
  img->color = engine::Color(0, 0, 0, 0);
  return img;
}

std::string TutorGeometry::CoveredBy(Vector2 point, engine::Transform* target, engine::Transform* within,
                                     engine::Transform* skip) {
  engine::EventSystem* events = engine::EventSystem::current();
  if (!events || !target || !within) return {};
  engine::PointerEventData e;
  e.position = point;
  std::vector<engine::RaycastResult> hits;  // one per canvas, the topmost canvas first
  events->RaycastAll(e, hits);
  const std::vector<engine::Canvas*>& canvases = engine::Canvas::SortedCanvases();
  // A canvas's place in the sorted list, or -1 when the object has no canvas there. It is compared
  // with the target's place, where a smaller number means drawn further down.
  auto order = [&canvases](engine::GameObject* go) -> ptrdiff_t {
    engine::Canvas* c = go ? go->GetComponentInParent<engine::Canvas>() : nullptr;
    auto it = std::find(canvases.begin(), canvases.end(), c);
    return it == canvases.end() ? -1 : it - canvases.begin();
  };
  const ptrdiff_t targetCanvas = order(target->gameObject());
  // Hits come from the top down, and the first one that is not passed over decides the answer.
  for (const engine::RaycastResult& hit : hits) {
    engine::Transform* t = hit.gameObject ? hit.gameObject->transform() : nullptr;
    if (!t || (skip && t->IsChildOf(skip))) continue;
    // The target itself, what it holds, or something drawn beneath it.
    if (t->IsChildOf(within) || target->IsChildOf(t)) return {};
    auto* owner = hit.gameObject->GetComponentInParent<Torvel::UI::UIBase>();
    if (owner && owner->IsHiding) continue;
    // A hit on the target's own canvas has an equal number, so it goes on to be reported as a
    // cover.
    if (order(hit.gameObject) < targetCanvas) return {};
    return "\"" + hit.gameObject->name() + "\"" + (owner ? " of " + owner->gameObject()->name() : std::string());
  }
  return {};
}

// --- blocker -------------------------------------------------------------------------------

void UI_RayIgnore::SetNotIgnoreScreenZone(float l, float r, float t, float b, float delay,
                                          std::function<void()> callback) {
  // A new delayed opening replaces one still waiting. An immediate opening leaves the waiting one
  // alone, which OpenLater depends on: it makes that immediate call from inside the pending
  // coroutine.
  if (delay > 0) {
    if (pending_.running()) StopCoroutine(pending_);
    pending_ = StartCoroutine(OpenLater(l, r, t, b, delay, std::move(callback)));
    return;
  }
  mCallBack_ = std::move(callback);
  enable = true;
  left = l;
  right = r;
  top = t;
  bottom = b;
  if (mCallBack_) {
    // A copy is called because the callback may open another zone, which would replace mCallBack_
    // while it is still running. The edges are already set, so the callback sees the open hole.
    auto cb = mCallBack_;
    cb();
  }
}

engine::Routine UI_RayIgnore::OpenLater(float l, float r, float t, float b, float delay,
                                        std::function<void()> callback) {
  // Real time, so the hole also opens while the game's time scale is zero.
  co_await engine::WaitForSecondsRealtime{delay};
  // A delay of zero takes the immediate branch, so this does not start another wait.
  SetNotIgnoreScreenZone(l, r, t, b, 0, std::move(callback));
}

void UI_RayIgnore::CloseZone() {
  // The edges and the callback keep their old values; clearing this flag alone makes the whole
  // image take touches again.
  enable = false;
  if (pending_.running()) StopCoroutine(pending_);
  pending_ = {};
}

bool UI_RayIgnore::IsRaycastLocationValid(Vector2 p) const {
  return !(enable && p.x >= left && p.x <= right && p.y >= bottom && p.y <= top);
}

void UI_TutorClick::OnPointerClick(engine::PointerEventData& e) {
  // The squared distance is compared with 10 squared, which saves a root. A move from (0, 0) to
  // (6, 8) gives exactly 100 and no longer counts as a tap.
  if ((e.position - PointDownPos_).sqrMagnitude() < 100 && !mEventUsed) {
    // Set before the listeners run, so that one of them can call ReUseEvent and have the next tap
    // count.
    mEventUsed = true;
    OnClick.Invoke();
  }
}

// --- dialog --------------------------------------------------------------------------------

void UI_TutorDialog::ShowDialoa(UI_TutorLayer* layer) const {
  if (!layer) return;
  engine::RectTransform* rt = layer->Rect();
  // The ratio is measured from the middle in halves of the layer's sizeDelta height: with 1920 and
  // a ratio of -0.5, y is -480.
  float y = ShowPosYRatio * ((rt ? rt->sizeDelta.y.get() : 0) * 0.5f);
  // Only the text source chosen by UseTranslate is looked at. If that text is empty, the dialog
  // stays as it was and is not hidden.
  if (UseTranslate) {
    if (!StrLanguageKey.empty()) layer->SetDialogByKey(StrLanguageKey, y);
  } else if (!StrContent.empty()) {
    layer->SetDialogByContent(StrContent, y);
  }
}

// --- follower ------------------------------------------------------------------------------

void UI_TudorTouchZoneFollow::Init(UI_TutorLayer* layer, engine::RectTransform* control, const engine::Camera* cam,
                                   engine::GameObject* show, float delay, std::function<void()> callback) {
  mUI_TutorLayer_ = layer;
  mDestControlRT_ = control;
  mWorldCanvasCamera_ = cam;
  mShowObject_ = show;
  mSetIgnoreZoneDelayTime_ = delay;
  mAfterIgnoreZoneTimeAction_ = std::move(callback);
  mUI_TutorLayerRT_ = layer ? layer->Rect() : nullptr;
  // Update runs the callback only when a positive delay runs out; with a delay of zero it is
  // stored but not called.
  mWillDelayCallAction_ = delay > 0;
}

void UI_TudorTouchZoneFollow::Update() {
  UI_TutorLayer* layer = mUI_TutorLayer_.get();
  engine::RectTransform* control = mDestControlRT_.get();
  if (!layer || !control) return;
  TutorScreenRect r = TutorGeometry::ScreenRectOf(control, mWorldCanvasCamera_);
  // Written as a local position in the layer's space, so this object must be a direct child of the
  // layer.
  transform()->set_localPosition(TutorGeometry::LayerLocal(mUI_TutorLayerRT_.get(), r.centre, r.depth));
  // The world position is copied, so the pointer may have a different parent.
  if (engine::GameObject* show = mShowObject_.get()) show->transform()->set_position(transform()->position());
  UI_RayIgnore* blocker = layer->Blocker();
  if (!blocker) return;
  if (mWillDelayCallAction_) {
    mSetIgnoreZoneDelayTime_ -= engine::Time::unscaledDeltaTime;
    // While the delay runs, the picture and pointer already follow the control but no hole is
    // opened from here.
    if (mSetIgnoreZoneDelayTime_ > 0) return;
    mWillDelayCallAction_ = false;
    blocker->SetNotIgnoreScreenZone(r.left, r.right, r.top, r.bottom, 0, mAfterIgnoreZoneTimeAction_);
    return;
  }
  // Passing no callback keeps the delayed action from running again each frame. This call also
  // enables the hole again each time, so CloseZone has no lasting effect while the follower is
  // still updating.
  blocker->SetNotIgnoreScreenZone(r.left, r.right, r.top, r.bottom, 0, nullptr);
}

// --- pointer parts -------------------------------------------------------------------------

engine::tween::Tween RunActionByDescription(const std::string& description, engine::GameObject* target) {
  // Whatever is missing, from the description to the action itself, the result is an empty tween,
  // which callers can test.
  if (description.empty() || !target) return {};
  GameAction* action = GameActionManager::Instance()->GetActionByDescription(description);
  if (!action || !action->m_Action) return {};
  return action->m_Action->Run(target, nullptr);
}

void UI_TutorShowObject::RunEnterAction() {
  if (!EnterAction_.empty()) EnterTween_ = RunActionByDescription(EnterAction_, gameObject());
}

void UI_TutorShowObject::RunOutAction() {
  // The enter sequence is stopped first, or both sequences could drive the same object at once.
  // The out tween is not kept, so RunOutAction cannot stop it later.
  if (EnterTween_) EnterTween_.Kill(false);
  EnterTween_.reset();
  if (!OutAction_.empty()) RunActionByDescription(OutAction_, gameObject());
}

void UI_TutorShowObject::RunEnter(engine::GameObject* root) {
  if (!root) return;
  for (auto* part : root->GetComponentsInChildren<UI_TutorShowObject>(true)) part->RunEnterAction();
}

void UI_TutorShowObject::RunOut(engine::GameObject* root) {
  if (!root) return;
  for (auto* part : root->GetComponentsInChildren<UI_TutorShowObject>(true)) part->RunOutAction();
}

// --- layer ---------------------------------------------------------------------------------

void UI_TutorLayer::OnEnable() {
  // Done on the first activation only. Later ones leave the dialog alone, so text set while the
  // layer was inactive is not hidden again.
  if (initialised_) return;
  initialised_ = true;
  Blocker();
  HideDialog();
}

UI_RayIgnore* UI_TutorLayer::Blocker() {
  if (!UI_RayIgnore_ && MaskLayer_) UI_RayIgnore_ = MaskLayer_->GetComponent<UI_RayIgnore>();
  return UI_RayIgnore_.get();
}

engine::Transform* UI_TutorLayer::BlockerChild() {
  UI_RayIgnore* b = Blocker();
  if (!b) return nullptr;
  // Climbs from the blocker to the ancestor directly below the layer. The result is null when the
  // blocker is not under this layer.
  for (engine::Transform* t = b->transform(); t; t = t->parent())
    if (t->parent() == transform()) return t;
  return nullptr;
}

engine::RectTransform* UI_TutorLayer::Rect() const {
  return gameObject()->rectTransform();
}

void UI_TutorLayer::HideDialog() {
  if (DialogObj) DialogObj->SetActive(false);
}

void UI_TutorLayer::ShowDialogText(const std::string& text, float y) {
  if (!DialogObj) return;
  DialogObj->SetActive(true);
  // The dialog goes above the hole images and the dim; only a pointer copy sits above it.
  if (NameText) NameText->text = GameTerms::Get("Obj/Role/Name/C1");
  // Only the height changes: x stays as the prefab placed it, and z goes back to 0.
  Vector3 p = DialogObj->transform()->localPosition();
  DialogObj->transform()->set_localPosition(Vector3(p.x, y, 0));
  if (DialogText) DialogText->text = text;
}

void UI_TutorLayer::SetDialogByKey(const std::string& key, float y) {
  ShowDialogText(GameTerms::Get(key), y);
}

void UI_TutorLayer::SetDialogByContent(const std::string& text, float y) {
  ShowDialogText(text, y);
}

engine::GameObject* UI_TutorLayer::MakeHoleImage(const std::string& sprite, engine::Image::Type type) {
  engine::GameObject* go = engine::GameObject::CreateChild(transform(), "TutorHole", true);
  auto* img = go->AddComponent<engine::Image>();
  // Marks the layer's stencil only: the dim, drawn after it, leaves its shape open.
  img->stencil = engine::Graphic::Stencil::Mark;
  // Otherwise the picture, lying over the control, could take the tap meant for it.
  img->raycastTarget = false;
  if (!sprite.empty()) img->SetSpriteKey(sprite);
  img->type = type;
  go->transform()->SetAsFirstSibling();
  return go;
}

engine::GameObject* UI_TutorLayer::MakeShowObject(const std::string& prefab) {
  if (prefab.empty()) return nullptr;
  engine::GameObject* go = AssetSystem::Instance()->Instantiate(prefab, transform());
  if (go) go->transform()->SetAsLastSibling();
  return go;
}

void UI_TutorLayer::RegisterScripts() {
  static std::once_flag once;
  // CreateLayer calls this each time it runs, but the scripts are registered only once per
  // process.
  std::call_once(once, [] {
    using L = UI_TutorLayer;
    engine::ScriptRegistry::Register<L>("UI_TutorLayer")
        .Bind("MaskLayer_", &L::MaskLayer_)
        .BindOptional("DialogObj", &L::DialogObj)
        .Bind("HeadObj", &L::HeadObj)
        .BindOptional("NameText", &L::NameText)
        .Bind("DialogText", &L::DialogText);
    engine::ScriptRegistry::Register<UI_RayIgnore>("UI_RayIgnore");
    engine::ScriptRegistry::Register<UI_TutorClick>("UI_TutorClick");
    engine::ScriptRegistry::Register<UI_TutorShowObject>("UI_TutorShowObject")
        .Field("EnterAction_", &UI_TutorShowObject::EnterAction_)
        .Field("OutAction_", &UI_TutorShowObject::OutAction_);
  });
}

}  // namespace TorvelCore
