/*
 * Keeps a check box's checked flag, its picture and its group in step. Clicks, submits and setters
 * lead to Set, which stores the flag, tells the group, redraws the sprite or skeleton and then
 * raises onValueChanged. The group answers a member going on by calling Set(false) on the others,
 * which raises their callbacks too. A check box joins its group while enabled and leaves it when
 * disabled or destroyed. Prefab options are read by member name through ReadMembers.
 */
#include "ui/UI_CheckBox.h"

#include <algorithm>
#include <functional>

#include "engine/GameObject.h"
#include "engine/anim/Skeleton.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"

namespace TorvelCore::UI {

void ImageOptions::SynchronousToImage(engine::Image* img) const {
  if (!img) return;
  img->color = m_Color;
  img->type = m_ImageType;
  img->preserveAspect = m_PreserveAspect;
  img->fillMethod = m_FillMethod;
  img->fillOrigin = m_FillOrigin;
  img->fillClockwise = m_Clockwise;
  img->set_fillAmount(m_FillAmount);
}

namespace {
// Reads an object's members by name; an unknown member or a bad value fails the whole object.
template <class O>
bool ReadMembers(O& out, const nlohmann::json& v,
                 const std::vector<std::pair<const char*, std::function<bool(O&, const nlohmann::json&)>>>& members) {
  if (!v.is_object()) return false;
  // Values go into a copy, so a failure leaves out untouched: {"m_Loop": false, "x": 1} returns
  // false and m_Loop keeps its old value. Members absent from the JSON keep what out already held.
  O read = out;
  for (auto& [k, value] : v.items()) {
    bool known = false;
    for (auto& [name, set] : members)
      if (k == name) {
        if (!set(read, value)) return false;
        known = true;
      }
    if (!known) return false;
  }
  out = read;
  return true;
}
template <class O, class M>
std::pair<const char*, std::function<bool(O&, const nlohmann::json&)>> Member(const char* name, M O::*m) {
  // The lambda holds a pointer to member, not an object, so it can write to the working copy that
  // ReadMembers passes in.
  return {name, [m](O& o, const nlohmann::json& v) { return engine::ScriptRegistry::AssignScalar(o.*m, v); }};
}
}  // namespace

// These rows are the whole set of accepted names. A field added to ImageOptions needs a row here,
// or an object that names it is refused.
bool FromPrefabJson(ImageOptions& out, const nlohmann::json& v) {
  return ReadMembers<ImageOptions>(
      out, v,
      {Member("m_Color", &ImageOptions::m_Color), Member("m_Material", &ImageOptions::m_Material),
       Member("m_ImageType", &ImageOptions::m_ImageType), Member("m_PreserveAspect", &ImageOptions::m_PreserveAspect),
       Member("m_FillMethod", &ImageOptions::m_FillMethod), Member("m_FillOrigin", &ImageOptions::m_FillOrigin),
       Member("m_FillAmount", &ImageOptions::m_FillAmount), Member("m_Clockwise", &ImageOptions::m_Clockwise)});
}

bool FromPrefabJson(SpineOptions& out, const nlohmann::json& v) {
  return ReadMembers<SpineOptions>(
      out, v,
      {Member("m_Color", &SpineOptions::m_Color), Member("m_Loop", &SpineOptions::m_Loop),
       Member("m_TimeScale", &SpineOptions::m_TimeScale), Member("m_UnScaleTime", &SpineOptions::m_UnScaleTime),
       Member("m_Freeze", &SpineOptions::m_Freeze)});
}

UI_CheckBox::~UI_CheckBox() {
  if (m_Group) m_Group->UnregisterToggle(this);
}

// With checkValueChange true, an equal value returns at once, with no redraw and no callback.
// Passing false forces a redraw of the current state, as Awake and Refresh do. sendCallback covers
// this check box alone: members that the group switches off still raise theirs.
void UI_CheckBox::Set(bool value, bool sendCallback, bool checkValueChange) {
  if (checkValueChange && value == m_IsChecked) return;
  m_IsChecked = value;
  if (m_Group && gameObject()->activeSelf() && m_IsChecked && !m_Group->m_AllowSwitchOff) {
    m_IsChecked = true;
    // The others go off before this one redraws and reports, so their false callbacks arrive ahead
    // of this one's true. The calls do not loop, because a member set to false does not notify the
    // group.
    m_Group->NotifyToggleOn(this);
  }
  if (m_CheckBoxShowType == CheckBoxShowType::eSpine) {
    if (m_SkeletonGraphic && m_SkeletonDataAsset) {
      auto* g = m_SkeletonGraphic.get();
      if (g->skeletonDataAsset != m_SkeletonDataAsset) {
        g->skeletonDataAsset = m_SkeletonDataAsset;
        // The view was built from the previous data, so a new asset needs Initialize before the
        // skeleton and animation state are fetched below.
        g->Initialize(false);
      }
      if (!g->IsValid()) g->Initialize(false);
      if (auto* sk = g->skeleton()) {
        sk->SetSkin(m_IsChecked ? m_SpineCheckedSkinName : m_SpineUnCheckedSkinName);
        // Follows SetSkin so that the slots take the attachments of the new skin instead of
        // keeping those of the old one.
        sk->SetToSetupPose();
      }
      const SpineOptions& o = m_IsChecked ? m_CheckedSpineOptions : m_UnCheckedSpineOptions;
      // Without the advanced options the animation loops at time scale 1, on scaled time, in white
      // and not frozen. These values are written on each redraw, so they also undo earlier
      // advanced settings.
      bool loop = m_useSpineAdvanceOptions ? o.m_Loop : true;
      if (auto* st = g->animationState())
        st->SetAnimation(0, m_IsChecked ? m_SpineCheckedAnimationName : m_SpineUnCheckedAnimationName, loop);
      g->timeScale = m_useSpineAdvanceOptions ? o.m_TimeScale : 1;
      g->unscaledTime = m_useSpineAdvanceOptions ? o.m_UnScaleTime : false;
      g->color = m_useSpineAdvanceOptions ? o.m_Color : engine::Color::white();
      g->freeze = m_useSpineAdvanceOptions ? o.m_Freeze : false;
    }
  } else if (auto* img = dynamic_cast<engine::Image*>(targetGraphic)) {
    img->sprite = m_IsChecked ? m_checkedSprite : m_unCheckedSprite;
    if (m_useSpriteAdvanceOptions)
      (m_IsChecked ? m_CheckSpriteOptions : m_UnCheckSpriteOptions).SynchronousToImage(img);
  }
  // Comes last, so listeners find the flag and the picture already changed.
  if (sendCallback) onValueChanged.Invoke(m_IsChecked);
}

// Leaves the old group, then joins the new one if this check box is active. Awake and OnEnable
// pass the current group with setMemberValue false, which registers without touching m_Group. A
// null newGroup with setMemberValue true just leaves the group.
void UI_CheckBox::SetToggleGroup(UI_CheckBoxGroup* newGroup, bool setMemberValue) {
  UI_CheckBoxGroup* old = m_Group.get();
  if (old && old != newGroup) old->UnregisterToggle(this);
  if (setMemberValue) m_Group = newGroup;
  if (newGroup && isActiveAndEnabled()) newGroup->RegisterToggle(this);
  // A checked newcomer switches the other members off. Rejoining the same group skips this, since
  // old equals newGroup.
  if (newGroup && newGroup != old && m_IsChecked && isActiveAndEnabled()) newGroup->NotifyToggleOn(this);
}

// Looks the child up by the node name of the current show type and keeps the result.
// RemovePreAddedChild has to clear it, or the lookup would not run again.
engine::RectTransform* UI_CheckBox::prototypeObjectTransform() {
  if (!m_PrototypeObjectTransform && transform()->childCount() > 0) {
    const char* n = m_CheckBoxShowType == CheckBoxShowType::eSpine ? CheckBoxSpineNodeName : CheckBoxSpriteNodeName;
    if (auto* t = transform()->Find(n)) m_PrototypeObjectTransform = dynamic_cast<engine::RectTransform*>(t);
  }
  return m_PrototypeObjectTransform.get();
}

void UI_CheckBox::SynchronousRectTransformToChild() {
  const char* n = m_CheckBoxShowType == CheckBoxShowType::eSpine ? CheckBoxSpineNodeName : CheckBoxSpriteNodeName;
  auto* child = transform()->Find(n) ? dynamic_cast<engine::RectTransform*>(transform()->Find(n)) : nullptr;
  auto* own = rectTransform();
  if (!child || !own) return;
  // Axis 0 is the width and axis 1 the height. The child then sits at the anchored origin with z
  // at 0.
  child->SetSizeWithCurrentAnchors(0, own->sizeDelta.x);
  child->SetSizeWithCurrentAnchors(1, own->sizeDelta.y);
  child->anchoredPosition = {0, 0};
  engine::Vector3 p = child->localPosition();
  child->set_localPosition({p.x, p.y, 0});
}

void UI_CheckBox::RemovePreAddedChild() {
  // Runs from the last child to the first because DestroyImmediate shortens the list: removing
  // index 2 leaves indexes 1 and 0 where they were.
  for (int32_t i = transform()->childCount() - 1; i >= 0; --i) {
    engine::GameObject* c = transform()->GetChild(i)->gameObject();
    if (c->name() == CheckBoxSpriteNodeName || c->name() == CheckBoxSpineNodeName) engine::Object::DestroyImmediate(c);
  }
  m_SkeletonGraphic = nullptr;
  m_PrototypeObjectTransform = nullptr;
  targetGraphic = nullptr;
}

// Old nodes of both kinds go first, so changing the show type does not leave two pictures under
// the check box.
void UI_CheckBox::GenerateByShowType() {
  RemovePreAddedChild();
  if (m_CheckBoxShowType == CheckBoxShowType::eSprite) {
    auto* go = engine::GameObject::CreateChild(transform(), CheckBoxSpriteNodeName, true);
    targetGraphic = go->AddComponent<engine::Image>();
    go->rectTransform()->anchoredPosition = {0, 0};
  } else if (m_CheckBoxShowType == CheckBoxShowType::eSpine) {
    auto* go = engine::GameObject::CreateChild(transform(), CheckBoxSpineNodeName, true);
    go->rectTransform()->SetSizeWithCurrentAnchors(0, 100);
    go->rectTransform()->SetSizeWithCurrentAnchors(1, 30);
    m_SkeletonGraphic = go->AddComponent<engine::anim::SkeletonUIView>();
    targetGraphic = m_SkeletonGraphic.get();
    go->rectTransform()->anchoredPosition = {0, 0};
  }
}

void UI_CheckBox::Awake() {
  Selectable::Awake();
  if (m_Group) SetToggleGroup(m_Group.get(), false);
  // Draws the stored state without a callback; the value check is off because the value is equal
  // by definition.
  Set(m_IsChecked, false, false);
}

void UI_CheckBox::OnEnable() {
  Selectable::OnEnable();
  SetToggleGroup(m_Group.get(), false);
}

void UI_CheckBox::OnDisable() {
  // Leaves the group's set but keeps m_Group, so enabling re-joins.
  if (m_Group) m_Group->UnregisterToggle(this);
  Selectable::OnDisable();
}

void UI_CheckBox::InternalToggle() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  Set(!m_IsChecked, true, true);
}

void UI_CheckBox::OnPointerClick(engine::PointerEventData& e) {
  if (e.button != engine::PointerEventData::InputButton::Left) return;
  // A click cannot uncheck a member of a group; another member has to be chosen instead.
  if (m_Group && m_IsChecked) return;
  InternalToggle();
}

void UI_CheckBox::OnSubmit(engine::PointerEventData&) {
  InternalToggle();
}

void UI_CheckBox::OnPointerDown(engine::PointerEventData& e) {
  Selectable::OnPointerDown(e);
  // Shrinks to 80% over 0.3; OnPointerUp goes back to 1. Both targets are absolute, so repeated
  // presses do not add up.
  engine::tween::Scale(transform(), engine::Vector3{0.8f, 0.8f, 0.8f}, 0.3f);
}

void UI_CheckBox::OnPointerUp(engine::PointerEventData& e) {
  Selectable::OnPointerUp(e);
  engine::tween::Scale(transform(), engine::Vector3{1, 1, 1}, 0.3f);
}

void UI_CheckBoxGroup::RegisterToggle(UI_CheckBox* cb) {
  if (cb && !IsCheckBoxRegisted(cb)) m_CheckBoxes.emplace_back(cb);
}
void UI_CheckBoxGroup::UnregisterToggle(UI_CheckBox* cb) {
  // Empty references are erased along with cb, which also clears out members destroyed earlier.
  std::erase_if(m_CheckBoxes, [cb](const engine::Ref<UI_CheckBox>& m) { return !m || m.get() == cb; });
}
bool UI_CheckBoxGroup::IsCheckBoxRegisted(UI_CheckBox* cb) const {
  return cb && std::any_of(m_CheckBoxes.begin(), m_CheckBoxes.end(),
                           [cb](const engine::Ref<UI_CheckBox>& m) { return m.get() == cb; });
}

void UI_CheckBoxGroup::NotifyToggleOn(UI_CheckBox* cb) {
  if (cb && !IsCheckBoxRegisted(cb)) m_CheckBoxes.emplace_back(cb);
  // Iterates over a copy, since Set raises callbacks that may add or remove members. The
  // membership test in the loop then skips a member that left in the meantime.
  auto members = m_CheckBoxes;
  for (auto& m : members)
    if (m && m.get() != cb && IsCheckBoxRegisted(m.get())) m->Set(false, true, true);
}

bool UI_CheckBoxGroup::AnyTogglesOn() const {
  return std::any_of(m_CheckBoxes.begin(), m_CheckBoxes.end(),
                     [](const engine::Ref<UI_CheckBox>& c) { return c && c->isChecked(); });
}

// The pointers are not owning and are valid only while the check boxes live, so use them at once
// and do not store them.
std::vector<UI_CheckBox*> UI_CheckBoxGroup::ActiveToggles() const {
  std::vector<UI_CheckBox*> out;
  for (auto& c : m_CheckBoxes)
    if (c && c->isChecked()) out.push_back(c.get());
  return out;
}

void UI_CheckBoxGroup::SetAllTogglesOff() {
  // Copied for the same reason as in NotifyToggleOn. Members already off return early from Set and
  // raise nothing.
  auto members = m_CheckBoxes;
  for (auto& m : members)
    if (m) m->Set(false, true, true);
}

}  // namespace TorvelCore::UI
