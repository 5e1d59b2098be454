/*
 * Adjusts layout and input to the screen at run time. The banner adapter follows the
 * refresh_showBottomAD event between OnEnable and OnDisable; the notch adapter shifts its
 * rectangles once, in Start. The nested scroll view forwards its drag events to an outer one and
 * enables whichever of the two fits the drag direction, and the drop-down jumps back to entry 0.
 * The components share no state.
 */
#include "ui/ScreenAdapters.h"

#include <cmath>

#include "core/EventManager.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "ui/UIHooks.h"

using BusManager = Torvel::EventManager::EventManager;

void UI_BottomAdapter::OnEnable() {
  engine::Ref<UI_BottomAdapter> self(this);
  handler_ = core::EventHandler<bool>::Owned(this, [self](bool show) {
    if (self) self->Refresh(show);
  });
  BusManager::RegisterEvent<bool>("refresh_showBottomAD", handler_);
  // Events raised while the component was disabled did not reach it, so the current state is read
  // here.
  Refresh(UIHooks::IsShowBannerAD());
}

void UI_BottomAdapter::OnDisable() {
  BusManager::UnregisterEvent<bool>("refresh_showBottomAD", handler_);
}

void UI_BottomAdapter::Refresh(bool isShow) {
  float Y = UIHooks::BottomAdaptY();
  if (!isShow) {
    if (BottomArea) {
      BottomArea->set_offsetMin({0, 0});
      BottomArea->set_offsetMax({BottomArea->offsetMax().x, 0});
    }
    isShowing = false;
    return;
  }
  // The offsets below are added to the current ones, so a second show in a row would move the
  // content by Y twice.
  if (isShowing) return;
  for (auto* r : mRectTransform_)
    if (r) r->set_offsetMin({r->offsetMin().x, r->offsetMin().y + Y});
  if (BottomArea) {
    BottomArea->set_offsetMin({0, 0});
    BottomArea->set_offsetMax({BottomArea->offsetMax().x, Y});
  }
  if (BottomBG) BottomBG->set_offsetMin({BottomBG->offsetMin().x, BottomBG->offsetMin().y - Y});
  isShowing = true;
}

void UI_NotchAdapter::Apply(const UI_NA_Data& d, float A) {
  engine::RectTransform* r = d.mRectTransform_;
  if (!r) return;
  switch (d.mAdapterType_) {
    case AdapterType::ePosY_Minus_AdaptY: {
      engine::Vector3 p = r->localPosition();
      r->set_localPosition({p.x, p.y - A, p.z});
      break;
    }
    case AdapterType::eOffsetMaxY_Minus_AdaptY:
      r->set_offsetMax({r->offsetMax().x, r->offsetMax().y - A});
      break;
    case AdapterType::eSizeDeltaY_Set_AdaptY:
      r->sizeDelta.y = A;
      break;
    case AdapterType::eSizeDeltaY_Minus_AdaptY:
      r->sizeDelta.y -= A;
      break;
  }
}

void UI_NotchAdapter::Start() {
  engine::Rect safe = engine::Screen::safeArea();
  int32_t h = engine::Screen::height();
  if (h == static_cast<int32_t>(safe.height)) return;
  // The height lost at the top: a screen of 2400 whose safe area ends at yMax 2300 gives 100.
  float A = static_cast<float>(h) - safe.yMax();
  auto& hand = UIHooks::Get().setNotchAdaptY;
  if (!hand || !hand(A)) return;
  for (auto& d : mAdaptDatas_) Apply(d, A);
}

void UI_NestedScrollRect::Awake() {
  thisScrollRect = GetComponent<engine::ScrollRect>();
  if (anotherScrollRect) return;
  // The nearest enclosing scroll view: the second one found from here upwards.
  int found = 0;
  for (engine::Transform* t = transform(); t; t = t->parent())
    if (auto* s = t->gameObject()->GetComponent<engine::ScrollRect>())
      if (++found == 2) {
        anotherScrollRect = s;
        break;
      }
}

void UI_NestedScrollRect::OnBeginDrag(engine::PointerEventData& e) {
  if (anotherScrollRect) anotherScrollRect->OnBeginDrag(e);
}

void UI_NestedScrollRect::OnDrag(engine::PointerEventData& e) {
  if (anotherScrollRect) anotherScrollRect->OnDrag(e);
  float angle = 0;
  if (e.delta.sqrMagnitude() > 0) {
    float c = e.delta.y / e.delta.magnitude();
    // Angle from straight up: 0 is up, 90 sideways, 180 down. A delta of (3, 4) gives c = 0.8 and
    // about 37 degrees, so the drag is vertical; a zero delta keeps 0 and is vertical too. The
    // clamp keeps rounding from pushing c outside the range acos accepts.
    angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))) * 57.29578f;
  }
  bool horizontal = angle > 45 && angle < 135;
  bool thisOn = horizontal ? !thisIsUpAndDown : thisIsUpAndDown;
  if (thisScrollRect) thisScrollRect->set_enabled(thisOn);
  if (anotherScrollRect) anotherScrollRect->set_enabled(!thisOn);
}

void UI_NestedScrollRect::OnEndDrag(engine::PointerEventData& e) {
  if (anotherScrollRect) anotherScrollRect->OnEndDrag(e);
  // OnDrag leaves one of the two disabled, so both are enabled again for the next drag.
  if (thisScrollRect) thisScrollRect->set_enabled(true);
  if (anotherScrollRect) anotherScrollRect->set_enabled(true);
}

void MenuDropDown::Start() {
  auto* dd = GetComponent<engine::Dropdown>();
  if (!dd) return;
  engine::Ref<engine::Dropdown> ref(dd);
  dd->onValueChanged.AddListener([ref](int32_t v) {
    // The test for 0 ends the chain if setting the value raises this event again.
    if (v != 0 && ref) ref->set_value(0);
  });
}
