/*
 * Implements the interactive controls on top of a shared base. Selectable keeps the pointer state
 * and turns it, together with interactability, into a tint. Toggle, Slider, Scrollbar and Dropdown
 * change their value through a Set method that settles the new value, refreshes what is shown and
 * calls listeners only if asked to and if the value changed. Toggles and their ToggleGroup hold
 * plain pointers to each other, so each side detaches itself in its destructor. Sliders and
 * scrollbars are drawn by moving anchors, as fractions of the parent rectangle.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

// --- Selectable ----------------------------------------------------------------------------

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::RemapReferences(const ObjectRemap& m) {
  targetGraphic = m(targetGraphic);
}

void Selectable::set_interactable(bool v) {
  interactable_ = v;
  UpdateState();
}

// The answer from the canvas groups is cached and asked for again only when one of the three
// version counters has moved on. The control's own flag is tested first and is not part of the
// cache, so set_interactable takes effect at once.
bool Selectable::IsInteractable() const {
  if (!interactable_) return false;
  uint64_t now[3] = {CanvasGroup::interactionVersion(), Transform::hierarchyVersion(), GameObject::componentsVersion()};
  if (!std::equal(now, now + 3, groupsAskedAt_)) {
    groupsAllow_ = CanvasGroup::AllowsInteraction(gameObject());
    std::copy(now, now + 3, groupsAskedAt_);
  }
  return groupsAllow_;
}

Image* Selectable::image() const {
  // Null when the target graphic is unset or is some other kind of Graphic.
  return dynamic_cast<Image*>(targetGraphic);
}

void Selectable::Select() {
  if (auto* es = EventSystem::current()) es->SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerDown(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  if (IsInteractable()) Select();
  // Recorded even when the control can't be used; UpdateState gives the disabled colour
  // precedence, so it doesn't look pressed.
  pointerDown_ = true;
  UpdateState();
}

void Selectable::OnPointerUp(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  pointerDown_ = false;
  UpdateState();
}

void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  UpdateState();
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  UpdateState();
}

void Selectable::OnDisable() {
  // Both flags are cleared so that the control doesn't come back looking pressed or hovered if the
  // pointer left in the meantime.
  pointerDown_ = pointerInside_ = false;
  if (transition == Transition::ColorTint && targetGraphic) targetGraphic->tintColor = Color::white();
}

// Disabled wins over pressed, pressed over highlighted, and normal is what remains. Other
// transitions leave the tint alone.
void Selectable::UpdateState() {
  if (transition != Transition::ColorTint || !targetGraphic) return;
  Color c = colors.normalColor;
  if (!IsInteractable())
    c = colors.disabledColor;
  else if (pointerDown_)
    c = colors.pressedColor;
  else if (pointerInside_)
    c = colors.highlightedColor;
  // Applied to alpha as well, and each channel is capped at 1: 0.8 with a multiplier of 1.5
  // becomes 1, not 1.2.
  float m = colors.colorMultiplier;
  targetGraphic->tintColor =
      Color(std::min(1.0f, c.r * m), std::min(1.0f, c.g * m), std::min(1.0f, c.b * m), std::min(1.0f, c.a * m));
}

// --- Button --------------------------------------------------------------------------------

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

void Button::OnSubmit(PointerEventData&) {
  if (isActiveAndEnabled() && IsInteractable()) onClick.Invoke();
}

// --- Toggle --------------------------------------------------------------------------------

Toggle::~Toggle() {
  // The group keeps a plain pointer to this toggle, which would dangle if it stayed in the list.
  if (group_) group_->UnregisterToggle(this);
}

void Toggle::set_group(ToggleGroup* g) {
  if (group_ == g) return;
  if (group_) group_->UnregisterToggle(this);
  group_ = g;
  if (group_) {
    group_->RegisterToggle(this);
    // Joining while on switches the other members off. An inactive toggle leaves that to OnEnable.
    if (isOn_ && gameObject()->activeInHierarchy()) group_->NotifyToggleOn(this);
  }
}

void Toggle::RemapReferences(const ObjectRemap& m) {
  Selectable::RemapReferences(m);
  graphic = m(graphic);
  ToggleGroup* g = m(group_);
  // Set directly instead of through set_group, so the previous group isn't told to unregister and
  // no other toggle is switched off during the remap. OnEnable settles that later.
  group_ = nullptr;
  if (g) {
    group_ = g;
    g->RegisterToggle(this);
  }
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (group_) {
    group_->RegisterToggle(this);
    if (isOn_) group_->NotifyToggleOn(this);
  }
  if (graphic) graphic->tintColor.a = isOn_ ? 1.0f : 0.0f;
}

void Toggle::OnDisable() {
  // The toggle stays registered with its group, so while disabled it still counts in AnyTogglesOn.
  Selectable::OnDisable();
}

void Toggle::LateUpdate() {
  Selectable::LateUpdate();
  // Skipped when the check mark is also the target graphic, because UpdateState writes that tint.
  if (graphic && graphic != targetGraphic) graphic->tintColor.a = isOn_ ? 1.0f : 0.0f;
}

// The group may overrule the request. If the only toggle that is on gets switched off while
// allowSwitchOff is false, it is put back on and no callback runs.
void Toggle::Set(bool v, bool notify) {
  if (isOn_ == v) return;
  // Stored before the group is told: NotifyToggleOn calls Set(false) on the others, and they may
  // go off only because AnyTogglesOn already sees this one.
  isOn_ = v;
  if (group_ && gameObject()->activeInHierarchy()) {
    if (isOn_ || (!group_->AnyTogglesOn() && !group_->allowSwitchOff)) {
      isOn_ = true;
      group_->NotifyToggleOn(this, notify);
    }
  }
  if (graphic) graphic->tintColor.a = isOn_ ? 1.0f : 0.0f;
  // isOn_ differs from v when the group refused the change, and then there is nothing to report.
  if (notify && isOn_ == v) onValueChanged.Invoke(isOn_);
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  set_isOn(!isOn_);
}

ToggleGroup::~ToggleGroup() {
  // Clears the way back so that no toggle later calls a group that is gone. One that has since
  // moved to another group keeps that pointer.
  for (Toggle* t : toggles_)
    if (t->group_ == this) t->group_ = nullptr;
}

void ToggleGroup::RegisterToggle(Toggle* t) {
  // Toggle calls this both from set_group and at each OnEnable, so duplicates have to be ignored.
  if (t && std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}

void ToggleGroup::UnregisterToggle(Toggle* t) {
  toggles_.erase(std::remove(toggles_.begin(), toggles_.end(), t), toggles_.end());
}

void ToggleGroup::NotifyToggleOn(Toggle* t, bool sendCallback) {
  RegisterToggle(t);
  // Works on a copy because listeners run by Set can add or remove members, which would break
  // iteration over toggles_.
  auto list = toggles_;
  for (Toggle* o : list)
    if (o != t) o->Set(false, sendCallback);
}

bool ToggleGroup::AnyTogglesOn() const {
  return std::any_of(toggles_.begin(), toggles_.end(), [](Toggle* t) { return t->isOn(); });
}

// "Active" here means switched on; whether the object is active in the scene isn't looked at.
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (Toggle* t : toggles_)
    if (t->isOn()) out.push_back(t);
  return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
  for (Toggle* t : toggles_)
    if (t->isOn()) return t;
  return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  bool old = allowSwitchOff;
  // Without this the last toggle still on would refuse to go off. The old setting is put back
  // after the loop, so listeners called meanwhile see it as true.
  allowSwitchOff = true;
  auto list = toggles_;
  for (Toggle* t : list) t->Set(false, sendCallback);
  allowSwitchOff = old;
}

// When one toggle has to be on and none is, the first registered is chosen.
void ToggleGroup::EnsureValidState() {
  if (!allowSwitchOff && !AnyTogglesOn() && !toggles_.empty()) {
    toggles_.front()->set_isOn(true);
    NotifyToggleOn(toggles_.front());
  }
}

// --- Slider --------------------------------------------------------------------------------

float Slider::value() const {
  // Clamped again on reading because the limits may have changed since value_ was stored. The min
  // and max calls allow minValue to be the larger one, as std::clamp needs its bounds in order.
  float v = std::clamp(value_, std::min(minValue, maxValue), std::max(minValue, maxValue));
  return wholeNumbers ? Mathf::Round(v) : v;
}

float Slider::normalizedValue() const {
  // With equal limits there is no range to divide by.
  if (Mathf::Approximately(minValue, maxValue)) return 0;
  return Mathf::InverseLerp(minValue, maxValue, value());
}

void Slider::Set(float v, bool notify) {
  float nv = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  if (wholeNumbers) nv = Mathf::Round(nv);  // half to even, as the platform rounds
  if (value_ == nv) {
    // Redrawn even for an equal value, since changed limits or direction move the handle too.
    UpdateVisuals();
    return;
  }
  value_ = nv;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(nv);
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  UpdateVisuals();
}

void Slider::RemapReferences(const ObjectRemap& m) {
  Selectable::RemapReferences(m);
  fillRect = m(fillRect);
  handleRect = m(handleRect);
}

// For a value of 0.25, the fill spans 0 to 0.25 of its parent, or 0.75 to 1 when reversed. The
// handle gets both anchors at one point on the axis and keeps spanning the parent on the other.
void Slider::UpdateVisuals() {
  float n = normalizedValue();
  bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
  auto setAxis = [&](Vector2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
  if (fillRect) {
    Vector2 amin{0, 0}, amax{1, 1};
    auto* img = fillRect->gameObject()->GetComponent<Image>();
    // A filled image is cut by its fill amount, so its rectangle stays full size; shrinking the
    // anchors as well would apply the value twice.
    if (img && img->type == Image::Type::Filled) {
      img->set_fillAmount(n);
    } else if (reverse) {
      setAxis(amin, 1 - n);
    } else {
      setAxis(amax, n);
    }
    fillRect->anchorMin = amin;
    fillRect->anchorMax = amax;
  }
  if (handleRect) {
    Vector2 amin{0, 0}, amax{1, 1};
    float p = reverse ? 1 - n : n;
    setAxis(amin, p);
    setAxis(amax, p);
    handleRect->anchorMin = amin;
    handleRect->anchorMax = amax;
  }
}

void Slider::UpdateDrag(const PointerEventData& e) {
  // Measures in the rectangle the handle travels in, or else the fill's parent, or else the
  // slider's own, so that the pointer and the drawn handle agree.
  RectTransform* area = handleRect && handleRect->parent()
                            ? dynamic_cast<RectTransform*>(handleRect->parent())
                            : (fillRect ? dynamic_cast<RectTransform*>(fillRect->parent()) : nullptr);
  if (!area) area = rectTransform();
  if (!area) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, e.pressEventCamera(), local)) return;
  Rect r = area->rect();
  int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
  float len = axis == 0 ? r.width : r.height;
  if (len <= 0) return;
  // In an area 200 wide starting at -100, a pointer at -50 gives 50/200, or 0.25; right to left
  // turns that into 0.75.
  float t = Mathf::Clamp01(((axis == 0 ? local.x - r.x : local.y - r.y)) / len);
  if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
  set_normalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  // The value jumps to the pressed point at once, without waiting for a drag.
  if (IsInteractable()) UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
  if (IsInteractable()) UpdateDrag(e);
}

// --- Scrollbar -----------------------------------------------------------------------------

float Scrollbar::value() const {
  float v = Mathf::Clamp01(value_);
  // Five steps have four gaps between them: 0.3 becomes 1.2, rounds to 1 and gives 0.25. value_
  // itself stays unrounded.
  if (numberOfSteps > 1) v = Mathf::Round(v * (numberOfSteps - 1)) / (numberOfSteps - 1);
  return v;
}

void Scrollbar::Set(float v, bool notify) {
  float old = value();
  value_ = Mathf::Clamp01(v);
  UpdateVisuals();
  // Compares the stepped values, so with five steps a move from 0.3 to 0.35 stays at 0.25 and
  // raises nothing.
  if (notify && value() != old) onValueChanged.Invoke(value());
}

void Scrollbar::RemapReferences(const ObjectRemap& m) {
  Selectable::RemapReferences(m);
  handleRect = m(handleRect);
}

void Scrollbar::UpdateVisuals() {
  if (!handleRect) return;
  int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
  bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  float v = value();
  // The handle takes size_ of the track and travels over the rest: size 0.25 at value 0.5 starts
  // at 0.375 and ends at 0.625.
  float start = (1 - size_) * (reverse ? 1 - v : v);
  Vector2 amin{0, 0}, amax{1, 1};
  (axis == 0 ? amin.x : amin.y) = start;
  (axis == 0 ? amax.x : amax.y) = start + size_;
  handleRect->anchorMin = amin;
  handleRect->anchorMax = amax;
}

void Scrollbar::OnBeginDrag(PointerEventData& e) {
  // The distance from the handle's centre to the point where it was grabbed, so it doesn't jump
  // under the pointer. A press outside the handle leaves zero, which centres the handle on the
  // pointer.
  offset_ = {};
  if (handleRect &&
      RectTransformUtility::RectangleContainsScreenPoint(handleRect, e.pressPosition, e.pressEventCamera())) {
    Vector2 local;
    RectTransformUtility::ScreenPointToLocalPointInRectangle(handleRect, e.pressPosition, e.pressEventCamera(), local);
    offset_ = local - handleRect->rect().center();
  }
}

void Scrollbar::OnDrag(PointerEventData& e) {
  if (!IsInteractable() || !handleRect) return;
  auto* area = dynamic_cast<RectTransform*>(handleRect->parent());
  if (!area) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, e.pressEventCamera(), local)) return;
  Rect r = area->rect();
  int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
  // The handle's lower-left corner within the area. With a width of 200, size 0.25 and the pointer
  // 100 from the left, the corner is at 75 and 150 remain to travel, so t is 0.5.
  Vector2 corner = local - offset_ - r.position() - Vector2(r.width * size_, r.height * size_) * 0.5f;
  float remaining = (axis == 0 ? r.width : r.height) * (1 - size_);
  // A handle as long as its track has nowhere to go, and the division below would fail.
  if (remaining <= 0) return;
  float t = (axis == 0 ? corner.x : corner.y) / remaining;
  if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
  set_value(Mathf::Clamp01(t));
}

// --- Dropdown ------------------------------------------------------------------------------

void Dropdown::RemapReferences(const ObjectRemap& m) {
  Selectable::RemapReferences(m);
  captionText = m(captionText);
  captionImage = m(captionImage);
  templateRect = m(templateRect);
  itemText = m(itemText);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (auto& t : texts) options.push_back({t, nullptr});
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options.clear();
  // Set directly, so clearing the options doesn't raise onValueChanged.
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  // An index outside the options gives a null entry, which blanks the caption.
  const OptionData* o = (value_ >= 0 && value_ < static_cast<int32_t>(options.size())) ? &options[value_] : nullptr;
  if (captionText) captionText->text = o ? o->text : "";
  if (captionImage) {
    captionImage->sprite = o ? o->image : nullptr;
    captionImage->set_enabled(captionImage->sprite != nullptr);
  }
}

void Dropdown::Set(int32_t v, bool notify) {
  // An empty list is handled apart because its upper bound would be -1, and std::clamp needs
  // ordered bounds.
  int32_t nv = options.empty() ? 0 : std::clamp(v, 0, static_cast<int32_t>(options.size()) - 1);
  if (nv == value_) {
    RefreshShownValue();
    return;
  }
  value_ = nv;
  RefreshShownValue();
  if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
  if (IsExpanded())
    Hide();
  else
    Show();
}

// Builds the list from scratch as a child of the dropdown, hung by its top edge from the
// dropdown's lower edge. Three options at a height of 50 make it 150 high. Nothing happens while a
// list is open or when there are no options.
void Dropdown::Show() {
  if (IsExpanded() || options.empty() || !rectTransform()) return;
  float itemH = std::max(40.0f, rectTransform()->rect().height);
  GameObject* list = GameObject::CreateChild(transform(), "Dropdown List", true);
  auto* lrt = list->rectTransform();
  lrt->anchorMin = {0, 0};
  lrt->anchorMax = {1, 0};
  lrt->pivot = {0.5f, 1};
  lrt->anchoredPosition = {0, 0};
  lrt->sizeDelta = {0, itemH * options.size()};
  list->AddComponent<Image>()->color = Color::white();
  auto* c = list->AddComponent<Canvas>();
  // A canvas with its own high sorting order draws the list over neighbours that come later in the
  // hierarchy.
  c->overrideSorting = true;
  c->set_sortingOrder(30000);
  list->AddComponent<GraphicRaycaster>();
  for (size_t i = 0; i < options.size(); ++i) {
    GameObject* item = GameObject::CreateChild(lrt, "Item " + std::to_string(i) + ": " + options[i].text, true);
    auto* irt = item->rectTransform();
    irt->anchorMin = {0, 1};
    irt->anchorMax = {1, 1};
    irt->pivot = {0.5f, 1};
    // Items stack downwards from the top edge: at a height of 50, item 2 sits at -100.
    irt->anchoredPosition = {0, -itemH * i};
    irt->sizeDelta = {0, itemH};
    auto* bg = item->AddComponent<Image>();
    bg->color = static_cast<int32_t>(i) == value_ ? Color(0.85f, 0.9f, 1, 1) : Color::white();
    GameObject* label = GameObject::CreateChild(irt, "Item Label", true);
    auto* lrt2 = label->rectTransform();
    lrt2->anchorMin = {0, 0};
    lrt2->anchorMax = {1, 1};
    lrt2->sizeDelta = {-20, 0};
    auto* t = label->AddComponent<Text>();
    t->text = options[i].text;
    t->alignment = TextAnchor::MiddleLeft;
    if (itemText) {
      t->font = itemText->font;
      t->fontSize = itemText->fontSize;
      t->color = itemText->color;
    } else if (captionText) {
      t->font = captionText->font;
      t->fontSize = captionText->fontSize;
      t->color = captionText->color;
    }
    // The label lies over the item, so it must let pointer hits through to the button's image.
    t->raycastTarget = false;
    auto* b = item->AddComponent<Button>();
    int32_t index = static_cast<int32_t>(i);
    // The listener holds a Ref and tests it, so a click after the dropdown is gone does nothing.
    // The index is captured by value because the loop moves on.
    Ref<Dropdown> self(this);
    b->onClick.AddListener([self, index] {
      if (!self) return;
      self->set_value(index);
      self->Hide();
    });
  }
  list_ = list;
}

void Dropdown::Hide() {
  if (list_) Object::Destroy(list_.get());
  // Forgets the list along with destroying it, so a second call does nothing and Show can build a
  // new one.
  list_.reset();
}

}  // namespace engine
