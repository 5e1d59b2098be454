/*
 * Runs an endless strip of equal cells with page toggles, a paged scrollbar and a scale-to-fit
 * helper. In its Update, AutoScrollWindow moves an end cell to the other end if a gap shows,
 * advances a glide by one step, counts towards the next automatic page and works out the current
 * page from the header cell. The end of a drag and MoveToIndex only set up m_CurrentPos, which
 * GlideStep spends over TweenStepCount frames. ToggleView passes page changes both ways.
 * AutoMoveScrollView turns pages into scrollbar values and eases towards them.
 */
#include "ui/AutoScrollWindow.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;

// --- AutoScrollWindow --------------------------------------------------------------------------

Vector2 AutoScrollWindow::Step() const {
  return MoveAxis == Axis::Horizontal ? Vector2{CellSize.x + Spacing.x, 0} : Vector2{0, CellSize.y + Spacing.y};
}

int32_t AutoScrollWindow::CellCount() const {
  return transform()->childCount();
}

RectTransform* AutoScrollWindow::ChildRect(int32_t i) const {
  if (i < 0 || i >= CellCount()) return nullptr;
  return dynamic_cast<RectTransform*>(transform()->GetChild(i));
}

void AutoScrollWindow::Init() {
  viewRectTran = rectTransform();
  AddEssentialComponent();
  header = ChildRect(0);
}

void AutoScrollWindow::AddEssentialComponent() {
  auto* mask = GetComponent<engine::Mask>();
  if (!mask) mask = gameObject()->AddComponent<engine::Mask>();
  mask->showMaskGraphic = false;
  if (!GetComponent<engine::Image>()) gameObject()->AddComponent<engine::Image>();
}

void AutoScrollWindow::resizeChildren() {
  Vector2 step = Step();
  for (int32_t i = 0; i < CellCount(); ++i)
    if (RectTransform* c = ChildRect(i)) {
      // Cells sit one step apart from zero: a size of 300 with a spacing of 20 gives 0, 320, 640.
      // A running glide is dropped below, since its remaining distance no longer fits.
      c->set_localPosition({step.x * static_cast<float>(i), step.y * static_cast<float>(i), 0});
      c->sizeDelta = CellSize;
    }
  header = ChildRect(0);
  m_IsNormalizing = false;
  m_currentStep = 0;
  m_CurrentPos = {};
}

void AutoScrollWindow::AddChild(RectTransform* t) {
  if (!t) return;
  // The count and the last cell are taken before SetParent, as afterwards t itself would be among
  // the children.
  int32_t before = CellCount();
  RectTransform* last = ChildRect(before - 1);
  t->SetParent(transform(), false);
  t->SetAsLastSibling();
  if (before > 0 && last) {
    Vector3 p = last->localPosition();
    Vector2 s = Step();
    t->set_localPosition({p.x + s.x, p.y + s.y, 0});
  } else {
    t->set_localPosition({0, 0, 0});
    header = t;
  }
}

void AutoScrollWindow::Clear() {
  // Backwards, because each DestroyImmediate shortens the child list.
  for (int32_t i = CellCount() - 1; i >= 0; --i)
    engine::Object::DestroyImmediate(transform()->GetChild(i)->gameObject());
  m_index = m_preIndex = 0;
}

bool AutoScrollWindow::ContentIsLongerThanRect() {
  Vector2 step = Step();
  float extent = MoveAxis == Axis::Horizontal ? rectTransform()->rect().width : rectTransform()->rect().height;
  float along = MoveAxis == Axis::Horizontal ? step.x : step.y;
  float spacing = MoveAxis == Axis::Horizontal ? Spacing.x : Spacing.y;
  // The last cell has no spacing after it: five cells at steps of 320 with 20 spacing are 1580
  // long. The result is also kept for the drag handlers, which do not measure again.
  contentCheckCache = along * static_cast<float>(CellCount()) - spacing > extent;
  return contentCheckCache;
}

bool AutoScrollWindow::EnsureListCanAdjust() {
  return !m_Dragging && ContentIsLongerThanRect();
}

int32_t AutoScrollWindow::GetBoundaryState() {
  RectTransform* first = ChildRect(0);
  RectTransform* last = ChildRect(CellCount() - 1);
  if (!first || !last) return 0;
  Vector3 f[4], l[4], w[4];
  first->GetWorldCorners(f);
  last->GetWorldCorners(l);
  rectTransform()->GetWorldCorners(w);
  if (MoveAxis == Axis::Horizontal) {
    // Corner 0 is bottom left, 2 is top right. -1 means the strip's start has reached the window's
    // start or come inside it, so a cell is needed in front; 1 means its end has come inside, so
    // one is needed behind.
    if (f[0].x >= w[0].x) return -1;
    if (l[2].x < w[2].x) return 1;
    return 0;
  }
  if (f[0].y >= w[0].y) return -1;
  if (l[2].y < w[2].y) return 1;
  return 0;
}

// Moves one cell per call and changes sibling order and position together, so child 0 stays the
// leading cell. header keeps pointing at the same cell throughout, which is how Update can tell
// the page.
void AutoScrollWindow::LoopCell(int32_t dir) {
  if (dir == 0 || CellCount() == 0) return;
  Vector2 s = Step();
  if (dir == 1) {
    RectTransform* first = ChildRect(0);
    RectTransform* last = ChildRect(CellCount() - 1);
    Vector3 p = last->localPosition();
    first->SetAsLastSibling();
    first->set_localPosition({p.x + s.x, p.y + s.y, 0});
  } else if (dir == -1) {
    RectTransform* first = ChildRect(0);
    RectTransform* last = ChildRect(CellCount() - 1);
    Vector3 p = first->localPosition();
    last->SetAsFirstSibling();
    last->set_localPosition({p.x - s.x, p.y - s.y, 0});
  }
}

Vector2 AutoScrollWindow::CalcCorrectDeltaPos() {
  Vector2 answer{};
  bool found = false;
  for (int32_t i = 0; i < CellCount(); ++i) {
    RectTransform* c = ChildRect(i);
    if (!c) continue;
    Vector3 p = c->localPosition();
    // A cell qualifies when a quarter of its offset is within the drag distance; the last such
    // cell wins, or the first after a rightward drag. With steps of 400, a drag of -150 can leave
    // cells at -150, 250 and 650: 250 needs 62.5 and qualifies, 650 needs 162.5 and does not, so
    // the strip glides by 250 to the next page. A drag of -50 picks the cell at -50 and springs
    // back.
    if (std::fabs(distance) < (std::fabs(p.x) + std::fabs(p.y)) * 0.25f) continue;
    answer = {p.x, p.y};
    found = true;
    if (isRight) {
      isRight = false;
      break;
    }
  }
  return found ? answer : Vector2{};
}

void AutoScrollWindow::SetContentPosition(Vector2 delta) {
  for (int32_t i = 0; i < CellCount(); ++i)
    if (RectTransform* c = ChildRect(i)) {
      Vector3 p = c->localPosition();
      c->set_localPosition({p.x + delta.x, p.y + delta.y, p.z});
    }
}

void AutoScrollWindow::MoveToIndex(int32_t ind) {
  // A request during a glide is dropped. Otherwise the offset still to correct is added to the
  // whole steps: from page 1 to 3 at 320 per step, an aligned strip has 640 to go.
  if (m_IsNormalizing || ind == m_index) return;
  m_IsNormalizing = true;
  m_CurrentPos = CalcCorrectDeltaPos() + Step() * static_cast<float>(ind - m_index);
  m_index = ind;
  m_currentStep = 0;
}

void AutoScrollWindow::ClearCurrentStep() {
  currTimeDelta = 0;
  m_Dragging = false;
  m_IsNormalizing = true;
  m_CurrentPos = CalcCorrectDeltaPos();
  m_currentStep = 0;
}

bool AutoScrollWindow::GlideStep() {
  if (!m_IsNormalizing || !EnsureListCanAdjust()) return true;
  // After the last of TweenStepCount shifts, one more call clears the glide and returns false,
  // which ends that frame's Update before the page is worked out.
  if (m_currentStep == TweenStepCount) {
    m_IsNormalizing = false;
    m_currentStep = 0;
    m_CurrentPos = {};
    return false;
  }
  ++m_currentStep;
  TweenToCorrect(-m_CurrentPos / static_cast<float>(TweenStepCount));
  return true;
}

void AutoScrollWindow::Update() {
  if (!header || !ContentIsLongerThanRect()) return;
  LoopCell(GetBoundaryState());
  if (!GlideStep()) return;
  if (AutoLoop && !m_IsNormalizing && EnsureListCanAdjust() && CellCount() > 1) {
    // The clock stands still during a drag or a glide.
    currTimeDelta += engine::Time::deltaTime;
    if (currTimeDelta > LoopSpace) {
      currTimeDelta = 0;
      MoveToIndex(m_index + LoopDir);
    }
  }
  Vector3 hp = header->localPosition();
  float along = MoveAxis == Axis::Horizontal ? hp.x : hp.y;
  float stepLen = MoveAxis == Axis::Horizontal ? Step().x : Step().y;
  // Dividing by one less than the step lets a header that stops slightly short still count. With
  // five cells at 320, -320 / 319 truncates to -1 and gives page 1; +320 truncates to 1 and gives
  // page 5 - 1 = 4.
  auto c = static_cast<int32_t>(along / (stepLen - 1));
  int32_t index = c <= 0 ? -c : CellCount() - c;
  // Set before the callback: a toggle switched on there can call MoveToIndex with this page, which
  // then returns at once.
  m_index = index;
  if (index != m_preIndex && OnIndexChange) OnIndexChange(index);
  m_preIndex = index;
}

bool AutoScrollWindow::LocalPoint(const engine::PointerEventData& e, Vector2& out) {
  return engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), e.position,
                                                                          e.pressEventCamera(), out);
}

void AutoScrollWindow::OnBeginDrag(engine::PointerEventData& e) {
  if (!Drag || !contentCheckCache || e.button != engine::PointerEventData::InputButton::Left ||
      !gameObject()->activeInHierarchy())
    return;
  Vector2 p;
  if (!LocalPoint(e, p)) return;
  m_Dragging = true;
  onBeginPos = m_PrePos = p;
}

void AutoScrollWindow::OnDrag(engine::PointerEventData& e) {
  if (!Drag || !contentCheckCache || e.button != engine::PointerEventData::InputButton::Left ||
      !gameObject()->activeInHierarchy() || CellCount() <= 1)
    return;
  Vector2 p;
  if (!LocalPoint(e, p)) return;
  m_IsNormalizing = false;
  m_currentStep = 0;
  m_CurrentPos = {};
  Vector2 d = p - m_PrePos;
  SetContentPosition(MoveAxis == Axis::Horizontal ? Vector2{d.x, 0} : Vector2{0, d.y});
  m_PrePos = p;
}

void AutoScrollWindow::OnEndDrag(engine::PointerEventData& e) {
  if (!Drag || !contentCheckCache) return;
  Vector2 p;
  if (e.button == engine::PointerEventData::InputButton::Left && gameObject()->activeInHierarchy() &&
      LocalPoint(e, p)) {
    distance = p.x - onBeginPos.x;
    isRight = distance > 0;
  }
  m_Dragging = false;
  m_IsNormalizing = true;
  // Needs distance and isRight from above, which decide the cell to settle on.
  m_CurrentPos = CalcCorrectDeltaPos();
  m_currentStep = 0;
}

// --- ToggleView --------------------------------------------------------------------------------

void ToggleView::RefreshToggles(AutoScrollWindow* autoScrollWindow1, int32_t count) {
  autoScrollWindow = autoScrollWindow1;
  pageCount = count;
  for (int32_t i = 0; i < static_cast<int32_t>(toggleList.size()); ++i) {
    engine::Toggle* t = toggleList[i];
    if (!t) continue;
    if (i >= count) {
      t->gameObject()->SetActive(false);
      continue;
    }
    t->gameObject()->SetActive(true);
    t->set_group(toggleGroup);
    // The name carries the page number; the listener below reads it back with std::stoi, so it
    // must stay a number.
    t->gameObject()->set_name(std::to_string(i));
    engine::Ref<ToggleView> self(this);
    t->onValueChanged.AddListener([self](bool on) {
      if (!on || !self || !self->toggleGroup || !self->autoScrollWindow) return;
      engine::Toggle* first = self->toggleGroup->GetFirstActiveToggle();
      if (!first) return;
      self->toggle = first;
      self->autoScrollWindow->MoveToIndex(std::stoi(first->gameObject()->name()));
      self->autoScrollWindow->ClearTime();
    });
  }
  if (autoScrollWindow) {
    engine::Ref<ToggleView> self(this);
    autoScrollWindow->OnIndexChange = [self](int32_t page) {
      if (self) self->ShowToggle(page);
    };
  }
}

void ToggleView::ShowToggle(int32_t page) {
  for (int32_t i = 0; i < pageCount && i < static_cast<int32_t>(toggleList.size()); ++i)
    if (toggleList[i]) toggleList[i]->set_isOn(i == page);
}

// --- AutoMoveScrollView ------------------------------------------------------------------------

// A single page (an asset that leaves the count out) sits at the start instead of at 0/0.
float AutoMoveScrollView::ValueOf(float page) const {
  // Pages count from 1 and the bar runs from 0 to 1: with five pages, page 2 is 1 / 4 = 0.25.
  return countPage > 1 ? (page - 1) / (countPage - 1) : 0;
}
float AutoMoveScrollView::BarValue() const {
  return m_Scrollbar ? m_Scrollbar->value() : 0;
}
void AutoMoveScrollView::SetBar(float v) {
  if (m_Scrollbar) m_Scrollbar->set_value(v);
}

void AutoMoveScrollView::TurnTo(float page) {
  currentPage = page;
  auto i = static_cast<int32_t>(page) - 1;
  if (i >= 0 && i < static_cast<int32_t>(ToggleList.size()) && ToggleList[i]) ToggleList[i]->set_isOn(true);
  mTargetValue = ValueOf(page);
  mNeedMove = true;
  currentTime = 0;
}

void AutoMoveScrollView::Start() {
  SetBar(ValueOf(currentPage));
}

void AutoMoveScrollView::OnEnable() {
  engine::Ref<AutoMoveScrollView> self(this);
  if (!ToggleList.empty() && ToggleList[0])
    ToggleList[0]->onValueChanged.AddListener([self](bool on) {
      if (on && self) self->TurnTo(std::min(self->countPage, 1.0f));
    });
  if (ToggleList.size() > 1 && ToggleList[1])
    ToggleList[1]->onValueChanged.AddListener([self](bool on) {
      if (on && self) self->TurnTo(std::min(self->countPage, 2.0f));
    });
}

void AutoMoveScrollView::MoveTo(int32_t page) {
  TurnTo(std::clamp(static_cast<float>(page), 1.0f, countPage));
}

void AutoMoveScrollView::AutoMove(bool isPlayForward) {
  if (isPlayForward)
    TurnTo(std::min(currentPage + 1, countPage));
  else
    TurnTo(currentPage - 1 > 0 ? currentPage - 1 : 1);
}

// Plays back and forth between startPage and endPage; isMoved means backwards. With pages 1 to 3,
// going forward from 2 reaches 3, which is the bound, so the flag flips and the next step goes to
// 2. From beyond the bound the bar jumps to it without a glide.
void AutoMoveScrollView::StepOnce() {
  bool backwards = isMoved;
  float bound = backwards ? startPage : endPage;
  if (backwards) {
    if (currentPage >= startPage)
      TurnTo(currentPage - 1 > 0 ? currentPage - 1 : 1);
    else {
      currentPage = startPage;
      SetBar(ValueOf(startPage));
    }
  } else {
    if (currentPage <= endPage)
      AutoMove(true);
    else {
      currentPage = endPage;
      SetBar(ValueOf(endPage));
    }
  }
  if (currentPage == bound || BarValue() == ValueOf(bound)) isMoved = !isMoved;
}

void AutoMoveScrollView::Update() {
  float dt = engine::Time::deltaTime;
  if (mNeedMove) {
    float cur = BarValue();
    if (std::fabs(cur - mTargetValue) < 0.01f) {
      SetBar(mTargetValue);
      mNeedMove = false;
      return;
    }
    // Critically damped smoothing towards the target.
    float omega = 2.0f / SMOOTH_TIME, x = omega * dt;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = cur - mTargetValue;
    float temp = (mMoveSpeed + omega * change) * dt;
    mMoveSpeed = (mMoveSpeed - omega * temp) * e;
    float next = mTargetValue + (change + temp) * e;
    // True when the step passed the target from either side: from 0.9 towards 1, a next of 1.02 is
    // pulled back to 1. The speed is cleared so that it does not carry over.
    if ((mTargetValue - cur > 0) == (next > mTargetValue)) {
      next = mTargetValue;
      mMoveSpeed = 0;
    }
    SetBar(next);
  }
  if (!autoPlay) return;
  currentTime += dt;
  if (intervalTime - currentTime < 0.01f) StepOnce();
}

void AutoMoveScrollView::OnPointerDown() {
  downScorllBarValue = BarValue();
}

void AutoMoveScrollView::OnPointerUp() {
  float d = BarValue() - downScorllBarValue;
  if (d < -0.01f || d > 0.01f) {
    bool saved = isMoved;
    // StepOnce reads its direction from isMoved, so the flag is borrowed for this one step: a bar
    // moved from 0.5 to 0.3 asks for a step backwards, counted from currentPage and not from the
    // bar.
    isMoved = d < -0.01f;
    bool flippedFrom = isMoved;
    StepOnce();
    // The flip applies to the direction of play only when this step reached its bound.
    isMoved = isMoved != flippedFrom ? !saved : saved;
  }
  mMoveSpeed = 0;
}

// --- AutoRectScale -----------------------------------------------------------------------------

void AutoRectScale::Start() {
  auto* own = rectTransform();
  if (!own || !adaptRectTrans) return;
  engine::Rect a = adaptRectTrans->rect(), o = own->rect();
  if (o.width == 0 || o.height == 0) return;
  float rx = a.width / o.width, ry = a.height / o.height;
  // The larger ratio covers the target and the smaller fits inside it: a 1080 x 1920 target and an
  // own size of 540 x 1080 give 2 and about 1.78.
  float s = useBig ? std::max(rx, ry) : std::min(rx, ry);
  own->set_localScale({s, s, s});
}
