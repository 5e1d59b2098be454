#pragma once
// Components that fit panel and page layouts to the screen: banner, display cut-out, nested
// scroll views, menu-like drop-downs.
#include <cstdint>
#include <vector>

#include "core/EventHandler.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/EventSystem.h"

namespace engine {
class RectTransform;
class ScrollRect;
class Text;
}  // namespace engine

// Lifts content above the bottom banner advertisement.
class UI_BottomAdapter : public engine::MonoBehaviour {
 public:
  std::vector<engine::RectTransform*> mRectTransform_;
  engine::RectTransform* BottomArea = nullptr;
  engine::RectTransform* BottomBG = nullptr;
  bool isShowing = false;
  void OnEnable() override;
  void OnDisable() override;
  void Refresh(bool isShow);

 private:
  core::EventHandler<bool> handler_;
};

// Moves or resizes content below a display cut-out at the top.
class UI_NotchAdapter : public engine::MonoBehaviour {
 public:
  enum class AdapterType : int32_t {
    ePosY_Minus_AdaptY = 0,
    eOffsetMaxY_Minus_AdaptY = 1,
    eSizeDeltaY_Set_AdaptY = 2,
    eSizeDeltaY_Minus_AdaptY = 3
  };
  struct UI_NA_Data {
    engine::RectTransform* mRectTransform_ = nullptr;
    AdapterType mAdapterType_ = AdapterType::ePosY_Minus_AdaptY;
  };
  std::vector<UI_NA_Data> mAdaptDatas_;
  void Start() override;
  static void Apply(const UI_NA_Data& d, float A);
};

// Shares drags between a scroll view and the one around it: the one whose direction fits scrolls.
class UI_NestedScrollRect : public engine::MonoBehaviour,
                            public engine::IBeginDragHandler,
                            public engine::IDragHandler,
                            public engine::IEndDragHandler {
 public:
  engine::ScrollRect* anotherScrollRect = nullptr;
  bool thisIsUpAndDown = true;
  engine::ScrollRect* thisScrollRect = nullptr;
  void Awake() override;
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;
};

// After every choice the drop-down shows its first entry again.
class MenuDropDown : public engine::MonoBehaviour {
 public:
  void Start() override;
};

class TextLabelExtend : public engine::MonoBehaviour {
 public:
  engine::Text* text = nullptr;
};
