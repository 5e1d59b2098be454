/*
 * Four independent UI components: an endless carousel, page indicators that can be tied to it, a
 * pager driven by a scroll bar, and a one-off rectangle scaler. In the carousel, Awake runs Init,
 * OnEnable runs resizeChildren, and dragging and per-frame work arrive through the event handlers
 * and Update. These paths share the public m_ fields, so code that sets one from outside changes
 * what the next handler sees. The indicators refer to the carousel through a Ref, and the pager
 * keeps its own page range, target value and timers.
 */
#pragma once
#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/EventSystem.h"

namespace engine {
// Forward declarations are enough because these types appear here only behind pointers or Ref; a
// source file that calls into them needs their full headers.
class RectTransform;
class Toggle;
class ToggleGroup;
class Scrollbar;
class ScrollRect;
}  // namespace engine

// An endless carousel of equal cells: dragged rows glide so one cell sits at the origin, cells
// leaving one end move to the other, and it may advance by itself.
class AutoScrollWindow : public engine::MonoBehaviour,
                         public engine::IBeginDragHandler,
                         public engine::IDragHandler,
                         public engine::IEndDragHandler,
                         public engine::IInitializePotentialDragHandler {
 public:
  enum class Axis : int32_t { Vertical = 0, Horizontal = 1 };
  engine::Vector2 CellSize{0, 0};
  engine::Vector2 Spacing{0, 0};
  Axis MoveAxis = Axis::Vertical;
  int32_t TweenStepCount = 10;
  bool AutoLoop = false;
  float LoopSpace = 1;
  int32_t LoopDir = 1;
  bool Drag = true;
  // Holds one receiver: assigning a second function replaces the first.
  std::function<void(int32_t)> OnIndexChange;

  bool m_Dragging = false;
  bool m_IsNormalizing = false;
  engine::Vector2 m_CurrentPos;
  int32_t m_currentStep = 0;
  engine::Ref<engine::RectTransform> viewRectTran;
  engine::Vector2 m_PrePos;
  int32_t m_index = 0;
  int32_t m_preIndex = 0;
  engine::Ref<engine::RectTransform> header;
  bool contentCheckCache = true;
  float currTimeDelta = 0;
  engine::Vector2 onBeginPos;
  bool isRight = false;
  float distance = 0;

  int32_t CurrentIndex() const { return m_index; }
  int32_t CellCount() const;
  void ClearTime() { currTimeDelta = 0; }
  void Init();
  void AddEssentialComponent();
  void resizeChildren();
  virtual void AddChild(engine::RectTransform* t);
  void Clear();
  virtual void MoveToIndex(int32_t ind);
  void ClearCurrentStep();
  // Needs at least two cells, since with none or one there is no other cell to advance to.
  bool IsCanAutoLoop() const { return CellCount() > 1; }
  virtual bool EnsureListCanAdjust();
  virtual bool ContentIsLongerThanRect();
  virtual int32_t GetBoundaryState();
  virtual void LoopCell(int32_t dir);
  virtual engine::Vector2 CalcCorrectDeltaPos();
  // The base version applies the whole delta at once through SetContentPosition; a subclass can
  // override it to spread the move over time.
  virtual void TweenToCorrect(engine::Vector2 delta) { SetContentPosition(delta); }
  void SetContentPosition(engine::Vector2 delta);
  engine::Vector2 Step() const;

  void Awake() override { Init(); }
  // Runs each time the component is enabled, not just once like Init, so resizeChildren has to
  // bear repeated calls on the same cells.
  void OnEnable() override { resizeChildren(); }
  void Update() override;
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnInitializePotentialDrag(engine::PointerEventData&) override {}
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;

 private:
  bool LocalPoint(const engine::PointerEventData& e, engine::Vector2& out);
  engine::RectTransform* ChildRect(int32_t i) const;
  // One glide step; false when the frame stops there.
  bool GlideStep();
};

// Page indicators bound to a carousel.
class ToggleView : public engine::MonoBehaviour {
 public:
  // These are plain pointers: they neither own the toggles nor become null when a toggle is
  // destroyed.
  std::vector<engine::Toggle*> toggleList;
  engine::Transform* parent = nullptr;
  engine::ToggleGroup* toggleGroup = nullptr;
  engine::Ref<AutoScrollWindow> autoScrollWindow;
  engine::Toggle* toggle = nullptr;
  int32_t pageCount = 0;
  int32_t nowPage = 0;
  void RefreshToggles(AutoScrollWindow* autoScrollWindow1, int32_t count);
  void ShowToggle(int32_t page);
};

// A pager over a scroll view driven by its scroll bar, with a smooth glide and ping-pong auto play.
class AutoMoveScrollView : public engine::MonoBehaviour {
 public:
  engine::Scrollbar* m_Scrollbar = nullptr;
  engine::ScrollRect* m_ScrollRect = nullptr;
  float mTargetValue = 0;
  bool mNeedMove = false;
  static constexpr float MOVE_SPEED = 1.0f;
  static constexpr float SMOOTH_TIME = 0.2f;
  float mMoveSpeed = 0;
  float currentTime = 0;
  bool autoPlay = false;
  // Pages are kept as floats and default to 1, so the start and end page coincide until a real
  // range is set.
  float currentPage = 1, countPage = 1, startPage = 1, endPage = 1;
  float intervalTime = 0;
  bool isMoved = false;
  float downScorllBarValue = 0;
  std::vector<engine::Toggle*> ToggleList;

  void MoveTo(int32_t page);
  void AutoMove(bool isPlayForward);
  void OnPointerDown();
  void OnPointerUp();
  float ValueOf(float page) const;
  void Start() override;
  void OnEnable() override;
  void Update() override;

 private:
  void TurnTo(float page);
  void StepOnce();
  float BarValue() const;
  void SetBar(float v);
};

// Scales an element once so it covers (or fits into) another rectangle.
class AutoRectScale : public engine::MonoBehaviour {
 public:
  engine::RectTransform* adaptRectTrans = nullptr;
  bool useBig = true;
  void Start() override;
};
