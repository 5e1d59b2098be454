// The step kinds: frame and pace (start, end, delay, tips), touch a control, and the board's tap and drag.

// Sections:
//   helpers - panels, board cells and the targets the steps point at
//   start, end, delay, tips - the framing and pacing steps
//   what the touch and board steps hold - hole parts, taps armed on controls
//   touch a control - a control of any open panel
//   a main-menu button - a control of the main menu, which switches its page
//   the board - a tap on a cell's item, a drag to a cell or into the bag

#include <cmath>
#include <cstdlib>

#include "board/model/MergeItemData.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "board/view/MergeController.h"
#include "core/AudioClipSO.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/tween/Targets.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "tutorial/UI_TutorData.h"
#include "tutorial/UI_TutorManager.h"
#include "ui/HVPageView.h"
#include "ui/UINeighbours.h"
#include "ui/UISystem.h"

namespace TorvelCore {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
namespace tw = engine::tween;

// --- helpers -------------------------------------------------------------------------------

namespace {

// Steps reach the manager through this on each use and hold no pointer to it. Fade callbacks that
// may fire late check the result for null before they use it.
UI_TutorManager* Runner() {
  return UI_TutorManager::Instance();
}

// Changes the alpha alone: the colour is read, altered and written back, so the dim keeps its
// tint. Without a layer or a dim image it does nothing.
void SetDimAlpha(UI_TutorLayer* layer, float a) {
  if (!layer || !layer->MaskLayer_) return;
  engine::Color c = layer->MaskLayer_->color;
  c.a = a;
  layer->MaskLayer_->color = c;
}

// Empties the reference whether or not the object still lives, so a second call does nothing.
void Destroy(engine::Ref<GameObject>& r) {
  if (GameObject* go = r.get()) engine::Object::Destroy(go);
  r.reset();
}

// Removes the component only and leaves its object standing. Steps use it to take back what they
// added to controls and items that belong to the game.
template <class C>
void DestroyComponent(engine::Ref<C>& r) {
  if (C* c = r.get()) engine::Object::Destroy(c);
  r.reset();
}

// Does nothing when the layer or its blocker is gone, so a step can call it while ending in any
// state.
void CloseHole(UI_TutorLayer* layer) {
  if (UI_RayIgnore* b = layer ? layer->Blocker() : nullptr) b->CloseZone();
}

// Opens the touch hole over a screen rectangle after the step's delay.
void OpenHole(UI_TutorLayer* layer, const TutorScreenRect& r, float delay) {
  // The blocker takes its edges as left, right, top, bottom, in screen coordinates; a swapped pair
  // would put the hole in the wrong place.
  if (UI_RayIgnore* b = layer ? layer->Blocker() : nullptr)
    b->SetNotIgnoreScreenZone(r.left, r.right, r.top, r.bottom, delay, nullptr);
}

void SizeOf(GameObject* go, Vector2 size) {
  if (auto* rt = go ? go->rectTransform() : nullptr) rt->sizeDelta = size;
}

// Falls back to 100 by 100 when there is no rect to measure, so a hole image still gets a visible
// size.
Vector2 RectSize(engine::Transform* t) {
  auto* rt = t ? t->gameObject()->rectTransform() : nullptr;
  return rt ? rt->rect().size() : Vector2(100, 100);
}

// Mirrors by negating the scale, which keeps its magnitude; flipping the same axis twice restores
// the first look.
void Flip(GameObject* go, bool x, bool y) {
  if (!go) return;
  Vector3 s = go->transform()->localScale();
  if (x) s.x = -s.x;
  if (y) s.y = -s.y;
  go->transform()->set_localScale(s);
}

// The open panel of that name, the scene-resident main menu included.
UIPanelBase* OpenPanel(const std::string& name) {
  UIPanelBase* p = nullptr;
  UISystem* ui = UISystem::Instance();
  if (!ui || !ui->TryGetUI(name, p) || !p) return nullptr;
  return p;
}

// The board panel and the board in play, when both are there and shown.
MergeMapData* BoardInPlay(UIPanelBase*& panel) {
  // A non-null map means the panel is non-null too, and callers use the panel on that ground. The
  // reverse does not hold: the panel can be set while the result is null, when it is inactive or
  // no board is in play.
  panel = nullptr;
  UISystem* ui = UISystem::Instance();
  if (!ui || !ui->TryGetUIOnlyOpen("UIPanel_Merge", panel) || !panel || !panel->gameObject()->activeInHierarchy())
    return nullptr;
  return MergeLevelManager::Instance().CurrentMapData;
}

// The screen rectangle of a board item: its cell's floor, which has the cell's size wherever the view
// is drawn (an item view carries no size of its own).
TutorScreenRect CellRect(MergeMapData* map, Vector2Int cell, GameObject* view) {
  // The item's own rect is used only when the cell has no floor, so the view must be non-null in
  // that case.
  GameObject* floor = nullptr;
  if (map)
    if (auto it = map->gridDataDict.find(cell); it != map->gridDataDict.end() && it->second)
      floor = it->second->GridGO.get();
  engine::RectTransform* rt = floor ? floor->rectTransform() : view->rectTransform();
  return TutorGeometry::ScreenRectOf(rt, nullptr);
}

// Null stands for several cases alike: no board, no entry for the cell, an empty entry, or an item
// whose view is gone. Callers that must tell a missing board from a missing item check the map
// themselves.
GameObject* ItemView(MergeMapData* map, Vector2Int cell) {
  if (!map) return nullptr;
  auto it = map->itemDataDict.find(cell);
  if (it == map->itemDataDict.end() || !it->second) return nullptr;
  MergeItemBase* view = it->second->ItemGO.get();
  return view ? view->gameObject() : nullptr;
}

GameObject* CellFloor(MergeMapData* map, Vector2Int cell) {
  if (!map) return nullptr;
  auto it = map->gridDataDict.find(cell);
  return it != map->gridDataDict.end() && it->second ? it->second->GridGO.get() : nullptr;
}

// The board item a board step works on: the tap lands on its cell, anywhere in the board panel.
TutorTarget BoardTarget(Vector2Int cell) {
  // With no item on the cell the object stays null while the panel may be set, which
  // WhyUnfollowable reports as a hidden target. The object decides visibility, the area gives the
  // rectangle, and the panel is what a tap may land in.
  TutorTarget t;
  UIPanelBase* panel = nullptr;
  MergeMapData* map = BoardInPlay(panel);
  t.panel = panel;
  if (GameObject* view = ItemView(map, cell)) {
    t.object = view;
    GameObject* floor = CellFloor(map, cell);
    t.area = (floor ? floor : view)->rectTransform();
    t.within = panel->transform();
  }
  return t;
}

// A control of a panel: a tap must land on the control itself.
TutorTarget ControlTarget(UIPanelBase* panel, engine::Transform* control) {
  // A null control leaves the object empty but keeps the panel. The begin methods rely on that
  // pair to tell a control that does not exist from a panel that is not shown.
  TutorTarget t;
  t.panel = panel;
  if (control) {
    t.object = control->gameObject();
    t.area = control->gameObject()->rectTransform();
    t.within = control;
  }
  return t;
}

}  // namespace

// An empty string means the step can be followed. The checks run from the panel inward and the
// first failure is the answer; the later ones need the non-null object that the earlier ones
// establish.
std::string TutorTarget::WhyUnfollowable(bool onScreenToo) const {
  UIPanelBase* p = panel.get();
  if (!p || !p->gameObject()->activeInHierarchy()) return "its panel is not shown";
  if (p->IsHiding) return "its panel is closing";
  GameObject* go = object.get();
  if (!go || !go->activeInHierarchy()) return "its target is hidden";
  engine::RectTransform* rt = area.get() ? area.get() : go->rectTransform();
  TutorScreenRect r = TutorGeometry::ScreenRectOf(rt, nullptr);
  const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
  // Only the centre is tested, so a target that is partly cut off still counts as on screen. On a
  // screen 1080 wide a centre at x = 1080 passes and one at 1081 fails.
  if (onScreenToo && (r.centre.x < 0 || r.centre.x > w || r.centre.y < 0 || r.centre.y > h))
    return "its target is off screen";
  UI_TutorLayer* layer = Runner()->UI_TutorLayer_.get();
  // Without a wider area in `within`, the target's own transform is passed as the place where the
  // tap may land.
  std::string cover = TutorGeometry::CoveredBy(r.centre, go->transform(), within ? within.get() : go->transform(),
                                               layer ? layer->transform() : nullptr);
  if (!cover.empty()) return "its target is covered by " + cover;
  return {};
}

// The touch and board steps replace this without calling it, so each hides the dialog itself; a
// new override has to do the same if it shows one.
void UI_TutorAtomBaseData::OnEndTutor(UI_TutorLayer* layer) {
  if (layer) layer->HideDialog();
}

// --- start, end, delay, tips ---------------------------------------------------------------

void UI_TutorStart::OnBeginTutor(UI_TutorLayer* layer) {
  if (!layer) return;
  layer->gameObject()->SetActive(true);
  // With KeepStartAlpha_ the fade starts from whatever alpha the dim has now, otherwise from
  // StartAlpha_.
  if (!KeepStartAlpha_) SetDimAlpha(layer, StartAlpha_);
  const uint64_t run = Runner()->CurrentRun();
  const float wait = GoNextTutorTime_;
  // Runs when the fade is done and only then starts the wait, so the two times add up: a fade of
  // 0.5 s and a wait of 1 s move on after 1.5 s. The fade is not tied to the run, hence the check
  // before a new timer is started.
  auto next = [run, wait] {
    UI_TutorManager* m = Runner();
    if (!m || m->CurrentRun() != run) return;
    m->After(wait, [run] { Runner()->GoNextTutorOfRun(run); });
  };
  // With no dim image there is nothing to fade, so the wait starts at once.
  if (!layer->MaskLayer_) return next();
  tw::Fade(layer->MaskLayer_, EndAlpha_, FadeInTime_).OnComplete(next);
}

void UI_TutorEnd::OnBeginTutor(UI_TutorLayer* layer) {
  const uint64_t run = Runner()->CurrentRun();
  engine::Ref<UI_TutorLayer> ref(layer);
  // Holds the layer by reference and looks it up again, because the layer may be destroyed while
  // the fade still runs. The run check keeps a late fade from hiding the layer under a newer
  // guide.
  auto done = [run, ref] {
    UI_TutorManager* m = Runner();
    if (!m || m->CurrentRun() != run) return;
    if (UI_TutorLayer* l = ref.get()) l->gameObject()->SetActive(false);
    m->EndCurrentTutor();
  };
  // Without a layer or a dim the guide ends immediately, inside this call, so nothing after it may
  // count on the run still being current.
  if (!layer || !layer->MaskLayer_) return done();
  tw::Fade(layer->MaskLayer_, EndAlpha_, FadeInTime_).OnComplete(done);
}

std::shared_ptr<UI_TutorAtomBaseData> UI_TutorDelayTime::Clone() const {
  auto c = std::make_shared<UI_TutorDelayTime>(*this);
  // The member-wise copy above would leave both steps holding the same dialog, so the copy gets
  // one of its own.
  if (DialogInfo) c->DialogInfo = DialogInfo->Clone();
  return c;
}

void UI_TutorDelayTime::OnBeginTutor(UI_TutorLayer* layer) {
  const uint64_t run = Runner()->CurrentRun();
  // The timer alone sets the pace; the dialog is optional and has no part in moving on.
  Runner()->After(DelayTime_, [run] { Runner()->GoNextTutorOfRun(run); });
  if (DialogInfo) DialogInfo->ShowDialoa(layer);
}

std::shared_ptr<UI_TutorAtomBaseData> UI_TutorShowTips::Clone() const {
  // Builds a fresh step and copies only its settings, so the timers, the shown object and the
  // armed tap of a running step do not get into the copy.
  auto c = std::make_shared<UI_TutorShowTips>();
  c->AutoGoNextTutorTime = AutoGoNextTutorTime;
  c->CanTouchGoNextTutor = CanTouchGoNextTutor;
  c->TouchGoNextTutorDelayTime = TouchGoNextTutorDelayTime;
  c->PrefabShowObject_ = PrefabShowObject_;
  c->prefabShowObjectAutoDestory_ = prefabShowObjectAutoDestory_;
  return c;
}

// Puts the tap on the dim image, so it need not hit any particular control. A tap component
// already there is reused and rearmed instead of adding a second one.
void UI_TutorShowTips::ArmTap(UI_TutorLayer* layer) {
  if (!layer || !layer->MaskLayer_) return;
  GameObject* dim = layer->MaskLayer_->gameObject();
  UI_TutorClick* click = dim->GetComponent<UI_TutorClick>();
  if (!click) click = dim->AddComponent<UI_TutorClick>();
  click->ReUseEvent();
  ControlObject_ = click;
  const uint64_t run = Runner()->CurrentRun();
  CallBack_ = click->OnClick.Add([run] { Runner()->GoNextTutorOfRun(run); });
}

void UI_TutorShowTips::OnBeginTutor(UI_TutorLayer* layer) {
  if (layer && !PrefabShowObject_.empty()) {
    ShowObject_ = layer->MakeShowObject(PrefabShowObject_);
    UI_TutorShowObject::RunEnter(ShowObject_.get());
  }
  const uint64_t run = Runner()->CurrentRun();
  // The automatic advance and the tap are independent, and whichever comes first moves on. With an
  // automatic time of 5 and a touch delay of 1, taps count from 1 s and the step leaves by itself
  // at 5 s. Zero or less means no automatic advance.
  if (AutoGoNextTutorTime > 0)
    AutoSequence_ = RunningSequence_ = Runner()->After(AutoGoNextTutorTime, [run] { Runner()->GoNextTutorOfRun(run); });
  if (!CanTouchGoNextTutor) return;
  if (TouchGoNextTutorDelayTime <= 0) return ArmTap(layer);
  engine::Ref<UI_TutorLayer> ref(layer);
  // This overwrites RunningSequence_, which may hold the automatic timer; AutoSequence_ keeps that
  // one reachable so both can be stopped. The callback uses the step itself, so the timer must be
  // killed before the step goes away.
  RunningSequence_ = Runner()->After(TouchGoNextTutorDelayTime, [this, ref] { ArmTap(ref.get()); });
}

void UI_TutorShowTips::OnEndTutor(UI_TutorLayer*) {
  if (ShowObject_) {
    if (prefabShowObjectAutoDestory_)
      Destroy(ShowObject_);
    else
      UI_TutorShowObject::RunOut(ShowObject_.get());
  }
  ShowObject_.reset();
  // The run number tells guides apart, not the steps of one guide, so a leftover timer would still
  // pass its check. If the player taps at 2 s and the automatic time is 5 s, that timer would
  // otherwise skip the next step 3 s into it.
  for (tw::Tween* t : {&RunningSequence_, &AutoSequence_}) {
    if (*t && t->IsPlaying()) t->Pause();
    if (*t) t->Kill(false);
    t->reset();
  }
  ReleaseOutside();
}

// Needs no layer and does not depend on OnEndTutor having run: it kills the timers itself. After
// OnEndTutor the handles are already empty and the loop does nothing.
void UI_TutorShowTips::ReleaseOutside() {
  CallBack_ = {};
  DestroyComponent(ControlObject_);
  for (tw::Tween* t : {&RunningSequence_, &AutoSequence_}) {
    if (*t) t->Kill(false);
    t->reset();
  }
}

// --- what the touch and board steps hold ---------------------------------------------------

void TutorHoleParts::ReleaseOutside() {
  // A listener id of -1 means none was added. Only the step's own listener is removed, so the
  // button keeps those of the game, and every handle is emptied so that a repeated call has no
  // effect.
  if (engine::Button* b = mBtnCom_.get(); b && buttonListener_ >= 0) b->onClick.RemoveListener(buttonListener_);
  mBtnCom_.reset();
  buttonListener_ = -1;
  CallBack_ = {};
  DestroyComponent(ControlObject_);
  DestroyComponent(mPreAddMaskableGraphics_);
  target_.reset();
}

void TutorHoleParts::DestroyMask(const std::string& outAction) {
  GameObject* mask = MaskObject_.get();
  // The handle is emptied before the out action starts, so a second call cannot start the action
  // again on an image that is already leaving.
  MaskObject_.reset();
  if (!mask) return;
  tw::Tween out = RunActionByDescription(outAction, mask);
  // No out action gives an empty tween, which would never complete, so the image is destroyed at
  // once. Otherwise it outlives the step until the action ends, and is looked up again then in
  // case it has been destroyed meanwhile.
  if (!out) return engine::Object::Destroy(mask);
  engine::Ref<GameObject> ref(mask);
  out.OnComplete([ref] {
    if (GameObject* g = ref.get()) engine::Object::Destroy(g);
  });
}

// Either destroys the pointer at once or hands it to its out action. In both cases the step lets
// go of it, so a second call finds nothing.
void TutorHoleParts::EndShowObject(bool autoDestroy) {
  if (!ShowObject_) return;
  if (autoDestroy)
    engine::Object::Destroy(ShowObject_.get());
  else
    UI_TutorShowObject::RunOut(ShowObject_.get());
  ShowObject_.reset();
}

namespace {

// Arms a tap on a control: its button when it has one, else a tap target added to it.
void ArmControlTap(TutorHoleParts& parts, GameObject* control, bool useButton, std::function<void()> onTap) {
  // Fills exactly one of two sets: the button with its listener id, or the tap component with its
  // subscription. TutorHoleParts::ReleaseOutside undoes whichever was used. With useButton false a
  // button's own click event is left alone, and the handler must do the work itself.
  engine::Button* btn = useButton ? control->GetComponent<engine::Button>() : nullptr;
  if (btn) {
    parts.mBtnCom_ = btn;
    parts.buttonListener_ = btn->onClick.AddListener(std::move(onTap));
    return;
  }
  UI_TutorClick* click = control->GetComponent<UI_TutorClick>();
  if (!click) click = control->AddComponent<UI_TutorClick>();
  click->ReUseEvent();
  parts.ControlObject_ = click;
  parts.CallBack_ = click->OnClick.Add(std::move(onTap));
}

// Puts the hole image and pointer over a control and opens the touch hole (or arms the follower).
void CoverControl(UI_TutorLayer* layer, TutorHoleParts& parts, engine::Transform* control, const std::string& maskImage,
                  engine::Image::Type type, bool customSize, Vector2 customSizeValue, float delay, bool follow,
                  const std::string& pointer, bool flipX, bool flipY) {
  GameObject* mask = layer->MakeHoleImage(maskImage, type);
  parts.MaskObject_ = mask;
  SizeOf(mask, customSize ? customSizeValue : RectSize(control));
  auto* crt = control->gameObject()->rectTransform();
  TutorScreenRect r = TutorGeometry::ScreenRectOf(crt, nullptr);
  // The image lives on the tutorial layer, so the control's screen centre is converted into the
  // layer's local space; the control's own local position would refer to another parent.
  mask->transform()->set_localPosition(TutorGeometry::LayerLocal(layer->Rect(), r.centre, r.depth));
  // A fixed hole stays where the control is now, even if the control moves later. With following
  // on, the follower gets the delay instead.
  if (!follow) OpenHole(layer, r, delay);
  if (!pointer.empty()) {
    parts.ShowObject_ = layer->MakeShowObject(pointer);
    if (GameObject* show = parts.ShowObject_.get()) {
      // The pointer takes its place from the hole image, so the image has to be positioned first.
      show->transform()->set_position(mask->transform()->position());
      Flip(show, flipX, flipY);
      UI_TutorShowObject::RunEnter(show);
    }
  }
  // Comes last because the follower is given the pointer as well, and that must exist by now; it
  // is null when no pointer was asked for.
  if (follow) {
    auto* f = mask->AddComponent<UI_TudorTouchZoneFollow>();
    f->Init(layer, crt, nullptr, parts.ShowObject_.get(), delay, nullptr);
    // The first frame already covers the control; the hole itself waits for the delay.
    if (delay <= 0) OpenHole(layer, r, 0);
  }
}

}  // namespace

// --- touch a control -----------------------------------------------------------------------

std::shared_ptr<UI_TutorAtomBaseData> UI_TutorTouchUIObjet::Clone() const {
  auto c = std::make_shared<UI_TutorTouchUIObjet>();
  c->WindowName_ = WindowName_;
  c->ControlName_ = ControlName_;
  c->MaskImage_ = MaskImage_;
  c->MaskImageEnterAction_ = MaskImageEnterAction_;
  c->MaskImageOutAction_ = MaskImageOutAction_;
  // The focus settings are read only while this flag is set, so a step without it loses nothing
  // when they are left out of the copy.
  if (FocusMergeSelectedItem) {
    c->FocusMergeSelectedItem = true;
    c->FocusMaskImage_ = FocusMaskImage_;
    c->FocusMaskImageEnterAction_ = FocusMaskImageEnterAction_;
    c->FocusMaskImageOutAction_ = FocusMaskImageOutAction_;
  }
  c->prefabShowObject_ = prefabShowObject_;
  c->prefabShowObjectAutoDestory_ = prefabShowObjectAutoDestory_;
  if (DialogInfo) c->DialogInfo = DialogInfo->Clone();
  return c;
}

// Moves on without a run check. The tap armed in OnBeginTutor does not come through here but calls
// GoNextTutorOfRun with the run it was armed in.
void UI_TutorTouchUIObjet::DoGoNextTutor() {
  Runner()->GoNextTutor();
}

// Looks the control up afresh on each call, by its path or by a search through the panel for its
// name. Nothing is cached until OnBeginTutor stores the target.
TutorTarget UI_TutorTouchUIObjet::FindTarget() const {
  UIPanelBase* panel = OpenPanel(WindowName_);
  engine::Transform* control = nullptr;
  if (panel)
    control = mControlFindType_ == ControlFindType::ePath ? TutorGeometry::FindPath(panel->transform(), ControlPath_)
                                                          : TutorGeometry::FindDeep(panel->transform(), ControlName_);
  return ControlTarget(panel, control);
}

std::string UI_TutorTouchUIObjet::WhyUnfollowable() const {
  // Before the step is armed the target is searched for, so the question can be asked ahead of the
  // start. Once armed, the very control that carries the tap is judged, even if a new search would
  // find another.
  return parts_.target_.armed ? parts_.target_.WhyUnfollowable() : FindTarget().WhyUnfollowable();
}

void UI_TutorTouchUIObjet::OnBeginTutor(UI_TutorLayer* layer) {
  TutorTarget target = FindTarget();
  engine::Transform* control = target.object ? target.object->transform() : nullptr;
  // A panel without the named control is a fault of the guide; a panel not shown is a turn of play.
  if (!layer || (target.panel && !control)) return Runner()->ForceEndTutor();
  // From here on the control is non-null: with the panel missing this check ends the guide, and a
  // panel without the control has already ended it above. It also comes before anything is added
  // to the control or the layer.
  if (std::string why = target.WhyUnfollowable(); !why.empty()) return Runner()->EndUnfollowable(why);
  parts_.mPreAddMaskableGraphics_ = TutorGeometry::AddTouchGraphicIfMissing(control->gameObject());
  Vector3 focus;
  if (FocusMergeSelectedItem)
    if (MergeController* c = MergeController::Current())
      if (MergeItemData* sel = c->selectedItemData()) {
        MergeItemBase* view = sel->ItemGO.get();
        // A selected item without a view gives no position for the second image, so the guide
        // ends. Having no selection at all is not treated this way.
        if (!view) return Runner()->ForceEndTutor();
        mPreAddMaskableGraphicsFocus_ = TutorGeometry::AddTouchGraphicIfMissing(view->gameObject());
        focus = view->transform()->position();
      }
  CoverControl(layer, parts_, control, MaskImage_, MaskImageType_, CustomizeSize, MaskImageSize_, mDelayTouchVaildTime_,
               mEnableMaskObjectAlwaysFollowControl_, prefabShowObject_, FlipprefabShowX, FlipprefabShowY);
  if (FocusMergeSelectedItem) {
    // A second image marks the selected item. No OpenHole call goes with it: the touch hole is
    // opened for the control only.
    GameObject* f = layer->MakeHoleImage(FocusMaskImage_, FocusMaskImageType_);
    FocusMaskObject_ = f;
    f->transform()->set_position(focus);
    SizeOf(f, FocusMaskImageSize_);
    RunActionByDescription(FocusMaskImageEnterAction_, f);
  }
  RunActionByDescription(MaskImageEnterAction_, parts_.MaskObject_.get());
  if (DialogInfo) DialogInfo->ShowDialoa(layer);
  const uint64_t run = Runner()->CurrentRun();
  ArmControlTap(parts_, control->gameObject(), true, [run] { Runner()->GoNextTutorOfRun(run); });
  // Stored last, when the image, hole and tap are in place. From now on WhyUnfollowable judges
  // this target, until ReleaseOutside resets it.
  parts_.target_ = target;
  parts_.target_.armed = true;
}

// The graphic on the selected item is kept outside the shared parts, so it has to be removed here
// as well.
void UI_TutorTouchUIObjet::ReleaseOutside() {
  parts_.ReleaseOutside();
  DestroyComponent(mPreAddMaskableGraphicsFocus_);
}

void UI_TutorTouchUIObjet::OnEndTutor(UI_TutorLayer* layer) {
  if (layer) layer->HideDialog();
  CloseHole(layer);
  parts_.EndShowObject(prefabShowObjectAutoDestory_);
  ReleaseOutside();
  parts_.DestroyMask(MaskImageOutAction_);
  // Follows the same pattern as DestroyMask: the handle is emptied first, then the image goes at
  // once or after its out action.
  if (GameObject* f = FocusMaskObject_.get()) {
    FocusMaskObject_.reset();
    tw::Tween out = RunActionByDescription(FocusMaskImageOutAction_, f);
    if (!out) {
      engine::Object::Destroy(f);
    } else {
      engine::Ref<GameObject> ref(f);
      out.OnComplete([ref] {
        if (GameObject* g = ref.get()) engine::Object::Destroy(g);
      });
    }
  }
}

// --- a main-menu button --------------------------------------------------------------------

std::shared_ptr<UI_TutorAtomBaseData> UI_TutorTouchMenuBtnObjet::Clone() const {
  auto c = std::make_shared<UI_TutorTouchMenuBtnObjet>();
  c->ControlPath_ = ControlPath_;
  c->MenuIndex_ = MenuIndex_;
  c->MaskImage_ = MaskImage_;
  c->MaskImageEnterAction_ = MaskImageEnterAction_;
  c->MaskImageOutAction_ = MaskImageOutAction_;
  c->prefabShowObject_ = prefabShowObject_;
  c->prefabShowObjectAutoDestory_ = prefabShowObjectAutoDestory_;
  if (DialogInfo) c->DialogInfo = DialogInfo->Clone();
  return c;
}

// The main menu is searched by path only. When it is not open both panel and control are null,
// which reads as a turn of play and not as a broken guide.
TutorTarget UI_TutorTouchMenuBtnObjet::FindTarget() const {
  UIPanelBase* menu = OpenPanel("UI_MainMenu");
  return ControlTarget(menu, menu ? TutorGeometry::FindPath(menu->transform(), ControlPath_) : nullptr);
}

std::string UI_TutorTouchMenuBtnObjet::WhyUnfollowable() const {
  return parts_.target_.armed ? parts_.target_.WhyUnfollowable() : FindTarget().WhyUnfollowable();
}

void UI_TutorTouchMenuBtnObjet::OnBeginTutor(UI_TutorLayer* layer) {
  TutorTarget target = FindTarget();
  engine::Transform* control = target.object ? target.object->transform() : nullptr;
  // A panel without the named control is a fault of the guide; a panel not shown is a turn of play.
  if (!layer || (target.panel && !control)) return Runner()->ForceEndTutor();
  if (std::string why = target.WhyUnfollowable(); !why.empty()) return Runner()->EndUnfollowable(why);
  parts_.mPreAddMaskableGraphics_ = TutorGeometry::AddTouchGraphicIfMissing(control->gameObject());
  CoverControl(layer, parts_, control, MaskImage_, MaskImageType_, CustomizeSize, MaskImageSize_, mDelayTouchVaildTime_,
               mEnableMaskObjectAlwaysFollowControl_, prefabShowObject_, FlipprefabShowX, FlipprefabShowY);
  RunActionByDescription(MaskImageEnterAction_, parts_.MaskObject_.get());
  if (DialogInfo) DialogInfo->ShowDialoa(layer);
  const uint64_t run = Runner()->CurrentRun();
  const int32_t page = MenuIndex_;
  // Passes false so that the tap uses its own component and not the button's click event; the
  // handler switches the page itself. The run is checked first because the sound and the page
  // switch have no guard of their own, and the switch is requested before the guide moves on.
  ArmControlTap(parts_, control->gameObject(), false, [run, page] {
    if (Runner()->CurrentRun() != run) return;
    UINeighbours::PlayEffect(&AudioClipSO::moveHomePage);
    HVPageView::SkipToPage(page);
    Runner()->GoNextTutorOfRun(run);
  });
  parts_.target_ = target;
  parts_.target_.armed = true;
}

void UI_TutorTouchMenuBtnObjet::ReleaseOutside() {
  parts_.ReleaseOutside();
}

void UI_TutorTouchMenuBtnObjet::OnEndTutor(UI_TutorLayer* layer) {
  if (layer) layer->HideDialog();
  CloseHole(layer);
  ReleaseOutside();
  parts_.EndShowObject(prefabShowObjectAutoDestory_);
  parts_.DestroyMask(MaskImageOutAction_);
}

std::shared_ptr<UI_TutorAtomBaseData> UI_TutorClickAreaUI::Clone() const {
  auto c = std::make_shared<UI_TutorClickAreaUI>();
  c->ControlPath_ = ControlPath_;
  c->MaskImage_ = MaskImage_;
  c->MaskImageType_ = MaskImageType_;
  c->MaskImageEnterAction_ = MaskImageEnterAction_;
  c->mDelayTouchVaildTime_ = mDelayTouchVaildTime_;
  c->prefabShowObject_ = prefabShowObject_;
  if (DialogInfo) c->DialogInfo = DialogInfo->Clone();
  return c;
}

void UI_TutorClickAreaUI::OnBeginTutor(UI_TutorLayer*) {
  Runner()->ForceEndTutor();
}

// --- the board -----------------------------------------------------------------------------

namespace {

// Moves a hole image by half the difference of its extensions, so it stays over the cell.
void ShiftForExtensions(GameObject* mask, int32_t up, int32_t down, int32_t left, int32_t right) {
  // The image grows by whole cells but is placed by its centre, so uneven growth needs a shift.
  // One extra cell above and none below makes it 300 high, and it moves up by 150 * 1 * 0.5 = 75.
  // Equal extensions need no shift.
  Vector3 p = mask->transform()->localPosition();
  const float g = static_cast<float>(UI_TutorManager::GridWidth);
  if (left != right) p.x += g * static_cast<float>(right - left) * 0.5f;
  if (up != down) p.y += g * static_cast<float>(up - down) * 0.5f;
  mask->transform()->set_localPosition(p);
}

}  // namespace

std::shared_ptr<UI_TutorAtomBaseData> UI_TutorMergeClick::Clone() const {
  auto c = std::make_shared<UI_TutorMergeClick>();
  c->ClickMapPos = ClickMapPos;
  c->MaskImage_ = MaskImage_;
  c->MaskImageType_ = MaskImageType_;
  c->MaskAddUp = MaskAddUp;
  c->MaskAddDown = MaskAddDown;
  c->MaskAddLeft = MaskAddLeft;
  c->MaskAddRight = MaskAddRight;
  c->MaskImageEnterAction_ = MaskImageEnterAction_;
  c->MaskImageOutAction_ = MaskImageOutAction_;
  c->mDelayTouchVaildTime_ = mDelayTouchVaildTime_;
  c->prefabShowObject_ = prefabShowObject_;
  if (DialogInfo) c->DialogInfo = DialogInfo->Clone();
  return c;
}

void UI_TutorMergeClick::DoGoNextTutor() {
  // With ClickTimes at 3 the first two taps only rearm the tap component and the third moves on;
  // at 1 or less the first tap does. When the tap sits on a button there is no component to rearm,
  // and its listener simply stays.
  ++clickTimes_;
  if (clickTimes_ >= ClickTimes) return Runner()->GoNextTutor();
  if (UI_TutorClick* c = parts_.ControlObject_.get()) c->ReUseEvent();
}

TutorTarget UI_TutorMergeClick::FindTarget() const {
  return BoardTarget(ClickMapPos);
}

std::string UI_TutorMergeClick::WhyUnfollowable() const {
  return parts_.target_.armed ? parts_.target_.WhyUnfollowable() : FindTarget().WhyUnfollowable();
}

void UI_TutorMergeClick::OnBeginTutor(UI_TutorLayer* layer) {
  UI_TutorManager* m = Runner();
  // Published through the manager for as long as the step lasts; OnEndTutor sets it back to (0,
  // 0).
  m->curMergeClickPos = ClickMapPos;
  UIPanelBase* panel = nullptr;
  MergeMapData* map = BoardInPlay(panel);
  GameObject* view = ItemView(map, ClickMapPos);
  // A board without an item on this cell ends the guide as a fault. With no board at all the next
  // line gives the reason and ends it as a turn of play, so the view is non-null below.
  if (!layer || (map && !view)) return m->ForceEndTutor();
  if (std::string why = FindTarget().WhyUnfollowable(); !why.empty()) return m->EndUnfollowable(why);
  parts_.mPreAddMaskableGraphics_ = TutorGeometry::AddTouchGraphicIfMissing(view);
  GameObject* mask = layer->MakeHoleImage(MaskImage_, MaskImageType_);
  parts_.MaskObject_ = mask;
  const float g = static_cast<float>(UI_TutorManager::GridWidth);
  // The + 1 is the cell itself. With one extra cell on the left and none elsewhere the image is
  // 150 * 2 = 300 wide and 150 high.
  SizeOf(mask, Vector2(g * static_cast<float>(MaskAddLeft + MaskAddRight + 1),
                       g * static_cast<float>(MaskAddUp + MaskAddDown + 1)));
  ShowObjectPos_ = view->transform()->position();
  mask->transform()->set_position(ShowObjectPos_);
  // The hole covers the one cell however far the image is extended, and the shift below moves only
  // the image. The pointer uses the saved item position, so it too stays on the item.
  OpenHole(layer, CellRect(map, ClickMapPos, view), mDelayTouchVaildTime_);
  ShiftForExtensions(mask, MaskAddUp, MaskAddDown, MaskAddLeft, MaskAddRight);
  if (!prefabShowObject_.empty()) {
    parts_.ShowObject_ = layer->MakeShowObject(prefabShowObject_);
    if (GameObject* show = parts_.ShowObject_.get()) {
      show->transform()->set_position(ShowObjectPos_);
      Flip(show, FlipprefabShowX, FlipprefabShowY);
    }
  }
  if (DialogInfo) DialogInfo->ShowDialoa(layer);
  RunActionByDescription(MaskImageEnterAction_, mask);
  const uint64_t run = m->CurrentRun();
  clickTimes_ = 0;
  // The handler captures the step, so the run is compared before any member is touched. The count
  // starts from zero each time the step begins.
  ArmControlTap(parts_, view, true, [this, run] {
    if (Runner()->CurrentRun() == run) DoGoNextTutor();
  });
  parts_.target_ = BoardTarget(ClickMapPos);
  parts_.target_.armed = true;
}

void UI_TutorMergeClick::ReleaseOutside() {
  parts_.ReleaseOutside();
}

void UI_TutorMergeClick::OnEndTutor(UI_TutorLayer* layer) {
  Runner()->curMergeClickPos = Vector2Int{0, 0};
  if (layer) layer->HideDialog();
  CloseHole(layer);
  ReleaseOutside();
  parts_.EndShowObject(true);
  parts_.DestroyMask(MaskImageOutAction_);
}

std::shared_ptr<UI_TutorAtomBaseData> UI_TutorMergeDrag::Clone() const {
  // Copies the whole step, then empties the bag image, the bag graphic and the pointer loop.
  // Otherwise ending the copy could destroy or stop what the original still holds.
  auto c = std::make_shared<UI_TutorMergeDrag>(*this);
  c->MaskAddUp = c->MaskAddDown = c->MaskAddLeft = c->MaskAddRight = 0;
  c->BagMaskObject_.reset();
  c->mPreAddMaskableGraphicsForBag_.reset();
  c->showLoop_.reset();
  if (DialogInfo) c->DialogInfo = DialogInfo->Clone();
  return c;
}

TutorTarget UI_TutorMergeDrag::FindTarget() const {
  return BoardTarget(DragStartPos);
}

std::string UI_TutorMergeDrag::WhyUnfollowable() const {
  return parts_.target_.armed ? parts_.target_.WhyUnfollowable() : FindTarget().WhyUnfollowable();
}

void UI_TutorMergeDrag::OnBeginTutor(UI_TutorLayer* layer) {
  UI_TutorManager* m = Runner();
  m->curMergeDragStartPos = DragStartPos;
  UIPanelBase* panel = nullptr;
  MergeMapData* map = BoardInPlay(panel);
  GameObject* view = ItemView(map, DragStartPos);
  GameObject* bag = nullptr;
  GameObject* endCell = nullptr;
  // A view is found only on a board in play, so the panel is non-null here. Only one destination
  // is looked up, and the other stays null.
  if (view && DragToBag) {
    engine::Transform* t = TutorGeometry::FindDeep(panel->transform(), BagControlName);
    bag = t ? t->gameObject() : nullptr;
  } else if (view) {
    auto it = map->gridDataDict.find(DragEndPos);
    if (it != map->gridDataDict.end() && it->second) endCell = it->second->GridGO.get();
  }
  // The destination cell needs a floor but not an item. Only when a board is in play does a
  // missing start item, bag or end cell count as a fault of the guide.
  if (!layer || (map && (!view || (DragToBag ? !bag : !endCell)))) return m->ForceEndTutor();
  if (std::string why = FindTarget().WhyUnfollowable(); !why.empty()) return m->EndUnfollowable(why);
  parts_.mPreAddMaskableGraphics_ = TutorGeometry::AddTouchGraphicIfMissing(view);
  if (bag) mPreAddMaskableGraphicsForBag_ = TutorGeometry::AddTouchGraphicIfMissing(bag);
  GameObject* mask = layer->MakeHoleImage(MaskImage_, MaskImageType_);
  parts_.MaskObject_ = mask;
  const float g = static_cast<float>(UI_TutorManager::GridWidth);
  moveStartPos = view->transform()->position();
  if (DragToBag) {
    // A drag to the bag uses two images, one over the start cell and one over the bag, the latter
    // sized from the bag's rect times its scale. The manager's drag end cell is not set in this
    // case.
    SizeOf(mask, Vector2(g * static_cast<float>(MaskAddLeft + MaskAddRight + 1),
                         g * static_cast<float>(MaskAddUp + MaskAddDown + 1)));
    GameObject* bagMask = layer->MakeHoleImage(BagMaskImage_, BagMaskImageType_);
    BagMaskObject_ = bagMask;
    SizeOf(bagMask, RectSize(bag->transform()) * BagMaskSacle_);
    moveEndPos = bag->transform()->position();
    mask->transform()->set_position(moveStartPos);
    bagMask->transform()->set_position(moveEndPos);
  } else {
    m->curMergeDragEndPos = DragEndPos;
    const int32_t dx = std::abs(DragEndPos.x - DragStartPos.x), dy = std::abs(DragEndPos.y - DragStartPos.y);
    // One image spans both cells and everything between. From (2, 3) to (4, 3) dx is 2 and dy is
    // 0, so it is 150 * 3 = 450 wide and 150 high, centred halfway. The absolute difference makes
    // the direction irrelevant, and a diagonal drag gets the whole rectangle.
    SizeOf(mask, Vector2(g * static_cast<float>(MaskAddLeft + dx + MaskAddRight + 1),
                         g * static_cast<float>(MaskAddDown + dy + MaskAddUp + 1)));
    moveEndPos = endCell->transform()->position();
    mask->transform()->set_position(moveStartPos + (moveEndPos - moveStartPos) * 0.5f);
  }
  // The touch hole is opened over the start cell only, where the drag has to begin; neither the
  // end cell nor the bag gets one.
  OpenHole(layer, CellRect(map, DragStartPos, view), mDelayTouchVaildTime_);
  ShiftForExtensions(mask, MaskAddUp, MaskAddDown, MaskAddLeft, MaskAddRight);
  if (!prefabShowObject_.empty()) {
    parts_.ShowObject_ = layer->MakeShowObject(prefabShowObject_);
    if (GameObject* show = parts_.ShowObject_.get()) {
      show->transform()->set_position(mask->transform()->position());
      auto* group = show->GetComponent<engine::CanvasGroup>();
      if (!group) group = show->AddComponent<engine::CanvasGroup>();
      // Starts invisible, because the pointer first stands at the image's centre and would
      // otherwise be seen moving to the start cell.
      group->set_alpha(0);
      engine::Transform* st = show->transform();
      // One round takes 0.1 + 0.3 + 1 + 0.3 + 0.2 = 1.9 s: move to the start unseen, fade in,
      // glide to the end, fade out, pause. It repeats without end, so ReleaseOutside has to kill
      // it.
      tw::Sequence loop = tw::NewSequence();
      loop.Append(tw::Move(st, moveStartPos, 0.1f))
          .Append(tw::Fade(group, 1, 0.3f))
          .Append(tw::Move(st, moveEndPos, 1).SetEase(tw::Ease::InOutSine))
          .Append(tw::Fade(group, 0, 0.3f))
          .AppendInterval(0.2f);
      loop.SetLoops(-1);
      loop.SetTarget(show);
      showLoop_ = loop;
    }
  }
  RunActionByDescription(MaskImageEnterAction_, mask);
  if (BagMaskObject_) RunActionByDescription(BagMaskImageEnterAction_, BagMaskObject_.get());
  if (DialogInfo) DialogInfo->ShowDialoa(layer);
  // No tap or timer is armed in this step, so the advance has to come through the manager from
  // elsewhere.
  parts_.target_ = BoardTarget(DragStartPos);
  parts_.target_.armed = true;
}

void UI_TutorMergeDrag::ReleaseOutside() {
  parts_.ReleaseOutside();
  DestroyComponent(mPreAddMaskableGraphicsForBag_);
  if (showLoop_) showLoop_.Kill(false);
  showLoop_.reset();
}

void UI_TutorMergeDrag::OnEndTutor(UI_TutorLayer* layer) {
  UI_TutorManager* m = Runner();
  m->curMergeDragStartPos = m->curMergeDragEndPos = Vector2Int{0, 0};
  if (layer) layer->HideDialog();
  CloseHole(layer);
  // Runs before the pointer is destroyed, because it kills the endless loop that still moves and
  // fades that pointer.
  ReleaseOutside();
  parts_.EndShowObject(true);
  // The bag image goes at once, while the main image may still play its out action.
  Destroy(BagMaskObject_);
  parts_.DestroyMask(MaskImageOutAction_);
}

}  // namespace TorvelCore
