/*
 * Declares the pressable controls and the listener list through which they report changes. Pointer
 * and submit events arrive through the handler interfaces, and Selectable turns press, hover and
 * interactable state into the look of a target graphic. Controls with a value offer a setter that
 * notifies listeners and a WithoutNotify twin, both ending in one private Set. Copy constructors
 * are written by hand so that a clone takes the settings but not the listeners, and
 * RemapReferences then deals with the pointers that were copied.
 */
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/render/Texture.h"
#include "engine/ui/EventSystem.h"

namespace engine {

class Graphic;
class Image;
class Text;
class RectTransform;

// A list of listeners invoked in the order they were added (the same callback twice runs twice).
// As with Event, a raise works on a snapshot: listeners added during it run from the next raise,
// and a listener removed during it is not called.
template <class... Args>
class UIEvent {
  // Held by shared pointer so that the list and a running raise look at the same object, and a
  // removal made in one is seen by the other.
  struct Listener {
    int32_t id;
    std::function<void(Args...)> fn;
    bool removed = false;
  };

 public:
  UIEvent() = default;
  // A copy (a cloned widget) gets listeners of its own, so removing one leaves the original alone.
  UIEvent(const UIEvent& o) : next_(o.next_) { CopyFrom(o); }
  // Without the self check, clearing the listeners would empty the source before it is copied. The
  // old listeners are flagged as removed too, so a raise in progress on this event skips them. The
  // id counter comes along because the copied listeners keep their ids.
  UIEvent& operator=(const UIEvent& o) {
    if (this != &o) {
      RemoveAllListeners();
      next_ = o.next_;
      CopyFrom(o);
    }
    return *this;
  }

  // Returns the id RemoveListener needs. An id is not reused after a removal: add two listeners (1
  // and 2), remove the first, and the next one still gets 3.
  int32_t AddListener(std::function<void(Args...)> fn) {
    listeners_.push_back(std::make_shared<Listener>(Listener{next_, std::move(fn)}));
    return next_++;
  }
  // An unknown id is ignored, so removing twice does no harm. The flag is set before the erase
  // because a running raise holds its own list and would otherwise still call the listener.
  void RemoveListener(int32_t id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
      if ((*it)->id == id) {
        (*it)->removed = true;
        listeners_.erase(it);
        return;
      }
  }
  void RemoveAllListeners() {
    for (auto& l : listeners_) l->removed = true;
    listeners_.clear();
  }
  int32_t GetListenerCount() const { return static_cast<int32_t>(listeners_.size()); }
  void Invoke(Args... args) {
    // The snapshot also keeps a listener's closure alive while it removes itself.
    auto snapshot = listeners_;
    // The arguments are passed on as they are, not moved, since each later listener needs the same
    // values.
    for (auto& l : snapshot)
      if (!l->removed && l->fn) l->fn(args...);
  }

 private:
  // Makes new Listener objects under the same ids, so an id obtained from the original also
  // removes the matching listener of the copy. Sharing the pointers would let a removal in one
  // silence the other.
  void CopyFrom(const UIEvent& o) {
    for (auto& l : o.listeners_) listeners_.push_back(std::make_shared<Listener>(Listener{l->id, l->fn}));
  }
  std::vector<std::shared_ptr<Listener>> listeners_;
  int32_t next_ = 1;
};

struct ColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color selectedColor{0.96f, 0.96f, 0.96f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1;
  float fadeDuration = 0.1f;
};

// A control the pointer can press; draws its state on its target graphic.
class Selectable : public MonoBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
 public:
  enum class Transition : int32_t { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  Graphic* targetGraphic = nullptr;

  bool interactable() const { return interactable_; }
  void set_interactable(bool v);
  // Interactable and not switched off by a canvas group above.
  bool IsInteractable() const;
  bool isPointerDown() const { return pointerDown_; }
  Image* image() const;
  virtual void Select();

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;

  void Awake() override;
  void OnEnable() override { UpdateState(); }
  void OnDisable() override;
  // Evaluated again each frame, so a change that reaches the control without a call to it, such as
  // one in a canvas group above, still gets noticed.
  void LateUpdate() override { UpdateState(); }
  void RemapReferences(const ObjectRemap& m) override;

 protected:
  void UpdateState();
  bool interactable_ = true;
  bool pointerDown_ = false;
  bool pointerInside_ = false;

 private:
  // CanvasGroup::AllowsInteraction's answer for this control, and the versions it was asked at.
  mutable bool groupsAllow_ = true;
  // Cached with groupsAllow_ and mutable because IsInteractable is const. The answer holds as long
  // as these versions match the current ones.
  mutable uint64_t groupsAskedAt_[3] = {0, 0, 0};
};

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  using ButtonClickedEvent = UIEvent<>;
  ButtonClickedEvent onClick;
  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit(PointerEventData& e) override;
  // Clones start with no listeners: code adds them to each instance.
  Button() = default;
  // The base is named because a handwritten copy constructor would otherwise default-construct it
  // and lose the transition, colours and target graphic.
  Button(const Button& o) : Selectable(o) {}
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  enum class ToggleTransition : int32_t { None = 0, Fade = 1 };
  ToggleTransition toggleTransition = ToggleTransition::Fade;
  Graphic* graphic = nullptr;  // shown while on
  UIEvent<bool> onValueChanged;

  Toggle() = default;
  // A new field must be added to this list by hand or clones get its default. The graphic and
  // group are copied as pointers, so at first they name the original's objects, and the clone is
  // not registered with the group here.
  Toggle(const Toggle& o)
      : Selectable(o), toggleTransition(o.toggleTransition), graphic(o.graphic), group_(o.group_), isOn_(o.isOn_) {}
  ~Toggle() override;

  bool isOn() const { return isOn_; }
  void set_isOn(bool v) { Set(v, true); }
  void SetIsOnWithoutNotify(bool v) { Set(v, false); }
  ToggleGroup* group() const { return group_; }
  void set_group(ToggleGroup* g);

  void OnPointerClick(PointerEventData& e) override;
  // Submit does not come from a press on the control, so the active and interactable checks are
  // made here before flipping. Listeners are notified.
  void OnSubmit(PointerEventData&) override {
    if (isActiveAndEnabled() && IsInteractable()) set_isOn(!isOn_);
  }
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void RemapReferences(const ObjectRemap& m) override;

 private:
  // Gives the group access to Set and isOn_, so it can change a member with or without a callback.
  friend class ToggleGroup;
  void Set(bool v, bool notify);
  ToggleGroup* group_ = nullptr;
  bool isOn_ = true;
};

class ToggleGroup : public MonoBehaviour {
 public:
  bool allowSwitchOff = false;
  ToggleGroup() = default;
  // The toggle list stays empty in a copy: its entries are registered with the original group, and
  // clones have to register themselves.
  ToggleGroup(const ToggleGroup& o) : MonoBehaviour(o), allowSwitchOff(o.allowSwitchOff) {}
  ~ToggleGroup() override;
  void RegisterToggle(Toggle* t);
  void UnregisterToggle(Toggle* t);
  void NotifyToggleOn(Toggle* t, bool sendCallback = true);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  Toggle* GetFirstActiveToggle() const;
  void SetAllTogglesOff(bool sendCallback = true);
  void EnsureValidState();
  const std::vector<Toggle*>& toggles() const { return toggles_; }

 private:
  // Plain pointers, so a toggle must be taken out before it is freed.
  std::vector<Toggle*> toggles_;
};

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  enum class Direction : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
  Direction direction = Direction::LeftToRight;
  RectTransform* fillRect = nullptr;
  RectTransform* handleRect = nullptr;
  float minValue = 0, maxValue = 1;
  bool wholeNumbers = false;
  UIEvent<float> onValueChanged;

  Slider() = default;
  // Copies the value directly, without Set, so cloning raises no change event.
  Slider(const Slider& o)
      : Selectable(o),
        direction(o.direction),
        fillRect(o.fillRect),
        handleRect(o.handleRect),
        minValue(o.minValue),
        maxValue(o.maxValue),
        wholeNumbers(o.wholeNumbers),
        value_(o.value_) {}

  float value() const;
  void set_value(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float normalizedValue() const;
  // Maps a fraction onto the range and notifies: with a range of 10 to 20, 0.25 asks for 12.5.
  void set_normalizedValue(float v) { set_value(Mathf::Lerp(minValue, maxValue, v)); }

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  // Dropping the threshold lets the handle follow from the first movement, where a press would
  // otherwise have to travel some distance before it counts as a drag.
  void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
  void OnEnable() override;
  void RemapReferences(const ObjectRemap& m) override;
  void UpdateVisuals();

 private:
  void Set(float v, bool notify);
  void UpdateDrag(const PointerEventData& e);
  float value_ = 0;
};

class Scrollbar : public Selectable,
                  public IBeginDragHandler,
                  public IDragHandler,
                  public IInitializePotentialDragHandler {
 public:
  enum class Direction : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
  Direction direction = Direction::LeftToRight;
  RectTransform* handleRect = nullptr;
  int32_t numberOfSteps = 0;
  UIEvent<float> onValueChanged;

  Scrollbar() = default;
  // The drag offset is left out, as it belongs to a drag on the original.
  Scrollbar(const Scrollbar& o)
      : Selectable(o),
        direction(o.direction),
        handleRect(o.handleRect),
        numberOfSteps(o.numberOfSteps),
        value_(o.value_),
        size_(o.size_) {}

  float value() const;
  void set_value(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float size() const { return size_; }
  // Out-of-range sizes are clamped, so 1.5 becomes 1 and -0.2 becomes 0. The handle is updated at
  // once, but onValueChanged is not raised because the value has not changed.
  void set_size(float s) {
    size_ = Mathf::Clamp01(s);
    UpdateVisuals();
  }

  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
  void RemapReferences(const ObjectRemap& m) override;
  void UpdateVisuals();

 private:
  void Set(float v, bool notify);
  float value_ = 0;
  float size_ = 0.2f;
  Vector2 offset_;
};

// A caption and a list of options shown on a press.
class Dropdown : public Selectable, public IPointerClickHandler {
 public:
  struct OptionData {
    std::string text;
    std::shared_ptr<Sprite> image;
  };
  std::vector<OptionData> options;
  Text* captionText = nullptr;
  Image* captionImage = nullptr;
  RectTransform* templateRect = nullptr;  // optional: where the list appears
  Text* itemText = nullptr;
  UIEvent<int32_t> onValueChanged;

  Dropdown() = default;
  // The open list is not copied, so a clone starts closed even when the original is expanded.
  // Option images are shared between the two, not duplicated.
  Dropdown(const Dropdown& o)
      : Selectable(o),
        options(o.options),
        captionText(o.captionText),
        captionImage(o.captionImage),
        templateRect(o.templateRect),
        itemText(o.itemText),
        value_(o.value_) {}

  int32_t value() const { return value_; }
  void set_value(int32_t v) { Set(v, true); }
  void SetValueWithoutNotify(int32_t v) { Set(v, false); }
  void AddOptions(const std::vector<std::string>& texts);
  void ClearOptions();
  void RefreshShownValue();
  void Show();
  void Hide();
  // There is no separate open flag to keep in step: the dropdown counts as expanded while list_
  // refers to an object.
  bool IsExpanded() const { return static_cast<bool>(list_); }

  void OnPointerClick(PointerEventData& e) override;
  // Brings the caption in line with a value and options that were set up before the first frame.
  void Start() override { RefreshShownValue(); }
  void RemapReferences(const ObjectRemap& m) override;

 private:
  void Set(int32_t v, bool notify);
  int32_t value_ = 0;
  Ref<GameObject> list_;
};

}  // namespace engine
