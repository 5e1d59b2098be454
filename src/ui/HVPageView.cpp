/*
 * Turns global pointer input into page turns, tab bar animation and scrolling of the current
 * page's vertical list. A press records what it hit, each drag step moves either the page strip or
 * the list, and the release picks a tab, snaps to a page or lets the list glide on in FixedUpdate.
 * Page turns end in set_CurrentPage, which raises the events, fetches the new page's list and
 * starts the tweens. Start must lay out the pages before it places the first one. The handlers
 * share the press flags, mOldPosition and _dragSpeed, so they rely on the order down, drag, up.
 */
#include "ui/HVPageView.h"

#include <algorithm>
#include <cmath>

#include "core/AudioClipSO.h"
#include "core/VibrateSystem.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/tween/Targets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/ScrollRect.h"
#include "ui/InputControl.h"
#include "ui/UIHooks.h"
#include "ui/UINeighbours.h"
#include "ui/UISystem.h"

using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;
using Merge::Velbrin::Contorls::InputControl;

namespace {
// Logged when there are fewer than two pages; the text says that the number of pages is wrong.
const char* kBadCount = "参数错误:页面个数不对";

// Moves a value to its target by tween or at once. A target within 0.001 counts as reached, so
// repeated tab selections start no needless tweens.
void ApplyVec2(Vector2 cur, Vector2 target, bool animate, float /*duration: the tween carries it*/,
               const std::function<void(Vector2)>& set, const std::function<engine::tween::Tween(Vector2)>& tween) {
  if ((cur - target).magnitude() <= 0.001f) return;
  if (animate)
    tween(target);
  else
    set(target);
}
}  // namespace

// Looked up on first use and then cached. A failed lookup is not remembered, so the next call
// tries again; callers must expect null.
engine::ScrollRect* HVPageView::hContainer() {
  if (!_hContainer) _hContainer = GetComponent<engine::ScrollRect>();
  return _hContainer.get();
}
engine::GameObject* HVPageView::tabbar() {
  if (!_tabbar)
    if (auto* t = transform()->Find("Tabbar")) _tabbar = t->gameObject();
  return _tabbar.get();
}
engine::GameObject* HVPageView::selectTab() {
  if (!_selectTab && tabbar())
    if (auto* t = tabbar()->transform()->Find("SelectTab")) _selectTab = t->gameObject();
  return _selectTab.get();
}
// The canvas is searched from the parent upwards. Without one the camera is null, and that null is
// passed on to the rectangle tests.
const engine::Camera* HVPageView::Cam() {
  if (!_canvas && transform()->parent())
    _canvas = transform()->parent()->gameObject()->GetComponentInParent<engine::Canvas>();
  return _canvas ? _canvas->eventCamera() : nullptr;
}
RectTransform* HVPageView::Content() {
  return hContainer() ? hContainer()->content : nullptr;
}
// Gives 0 without a content rectangle, which turns every page offset computed from it into 0 as
// well.
float HVPageView::ContentWidth() {
  return Content() ? Content()->rect().width : 0;
}
bool HVPageView::Contains(RectTransform* r, Vector2 p) {
  return r && engine::RectTransformUtility::RectangleContainsScreenPoint(r, p, Cam());
}

void HVPageView::Awake() {
  // A bad count is only logged; the set-up below still runs.
  if (_pageCount <= 1) engine::Debug::LogError(kBadCount);
  current = this;
  InputControl* input = InputControl::Instance();
  // The callbacks capture this, so their handles are kept in members and live as long as the view,
  // unless UnSubscribe drops them earlier.
  downSub_ = input->EVENT_MOUSE_DOWN.Add([this](Vector2 p) { OnMouseDown(p); });
  upSub_ = input->EVENT_MOUSE_UP.Add([this](Vector2 p) { OnMouseUp(p); });
  dragSub_ = input->EVENT_MOUSE_DRAG.Add([this](Vector2 v) { OnMouseDrag(v); });
  // Pages are resized only if the UI system is up and has a main menu. With a menu of 1080 by 1920
  // and a bottom inset of 100, each page becomes 1080 by 1820.
  engine::GameObject* menu = UISystem::Instance()->HasInit() ? UISystem::Instance()->uiMainMenu() : nullptr;
  if (menu) {
    float bottom = UIHooks::BottomAdaptY();
    engine::Rect r = menu->rectTransform()->rect();
    for (auto& page : Pages)
      if (page) page->rectTransform()->sizeDelta = {r.width, r.height - bottom};
  }
}

void HVPageView::OnDestroy() {
  // Clears the shared reference only if it still points here, so a newer view that has already
  // taken over stays reachable through SkipToPage.
  if (current.get() == this) current.reset();
}

void HVPageView::UnSubscribe() {
  downSub_ = {};
  upSub_ = {};
  dragSub_ = {};
}

void HVPageView::Start() {
  // The page count comes first: it parents and sizes the pages, and set_StartPage then places the
  // content and the tabs on top of that layout.
  set_PageCount(_pageCount);
  set_StartPage(_startPage);
  RefreshLockIcons();
}

void HVPageView::RefreshLockIcons() {
  // LockFlags decides how many icons are touched. The icon lists may be shorter or hold empty
  // entries, hence the separate checks; icons beyond the end of LockFlags keep their state.
  for (size_t i = 0; i < LockFlags.size(); ++i) {
    if (i < IconsEnable.size() && IconsEnable[i]) IconsEnable[i]->SetActive(!LockFlags[i]);
    if (i < IconsDisable.size() && IconsDisable[i]) IconsDisable[i]->SetActive(LockFlags[i]);
  }
}

void HVPageView::set_PageCount(int32_t count) {
  _pageCount = count;
  if (count <= 0 || !hContainer()) return;
  float V = hContainer()->viewRect()->rect().width;
  float H = tabbar() ? tabbar()->rectTransform()->rect().height : 0;
  // The bar is cut into one slot more than there are pages, because the chosen tab takes two. With
  // a viewport of 1080 and 5 pages a slot is 180 and the chosen tab 360.
  float b = V / static_cast<float>(count + 1);
  for (int32_t i = 0; i < count; ++i) {
    if (i < static_cast<int32_t>(Pages.size()) && Pages[i]) {
      RectTransform* p = Pages[i]->rectTransform();
      p->SetParent(Content(), false);
      p->set_localScale({1, 1, 1});
      p->SetSizeWithCurrentAnchors(0, V);
    }
    // Bars separate neighbouring tabs, so there is one fewer than there are pages.
    if (i < count - 1 && i < static_cast<int32_t>(Bars.size()) && Bars[i]) {
      RectTransform* s = Bars[i]->rectTransform();
      s->set_localScale({1, 1, 1});
      s->anchoredPosition = {b * static_cast<float>(i + 1), s->anchoredPosition.y};
    }
    if (i < static_cast<int32_t>(Icons.size()) && Icons[i]) {
      RectTransform* ic = Icons[i]->rectTransform();
      ic->set_localScale({1, 1, 1});
      // With pivot and anchors at the lower left corner, anchoredPosition is the icon's own corner
      // measured from its parent's corner. The centring sums here and in _SelectTab depend on
      // this.
      ic->pivot = ic->anchorMin = ic->anchorMax = {0, 0};
      ic->anchoredPosition = {b * static_cast<float>(i) + (b - ic->rect().width) * 0.5f,
                              (H - ic->rect().height) * 0.5f};
    }
  }
  if (selectTab()) {
    selectTab()->transform()->set_localScale({1, 1, 1});
    selectTab()->rectTransform()->SetSizeWithCurrentAnchors(0, 2 * b);
  }
}

void HVPageView::ShowLabels(int32_t) {
  // Every tab keeps its label; the chosen one stands out by its size and place.
  for (size_t i = 0; i < Icons.size(); ++i)
    if (Icons[i])
      if (auto* l = Icons[i]->transform()->Find("Label")) l->gameObject()->SetActive(true);
}

void HVPageView::_SelectTab(int32_t pageIndex, bool animate) {
  // The slot width comes from this object's own rectangle, while set_PageCount takes it from the
  // viewport; the two layouts match when both are equally wide.
  float b = rectTransform()->rect().width / static_cast<float>(_pageCount + 1);
  float H = tabbar() ? tabbar()->rectTransform()->rect().height : 0;
  using namespace engine::tween;
  for (int32_t i = 0; i < _pageCount - 1 && i < static_cast<int32_t>(Bars.size()); ++i) {
    if (!Bars[i]) continue;
    RectTransform* s = Bars[i]->rectTransform();
    // Bars at or after the chosen page move one slot further to make room for the double slot.
    // With slots of 180 and page 2 of 5, the bars stand at 180, 360, 720 and 900, leaving 360 to
    // 720 for the chosen tab.
    Vector2 t{b * static_cast<float>(i + 1 + (i >= pageIndex ? 1 : 0)), 0};
    ApplyVec2(
        s->anchoredPosition, t, animate, duration, [s](Vector2 v) { s->anchoredPosition = v; },
        [s, this](Vector2 v) { return AnchorPos(s, v, duration); });
  }
  for (int32_t i = 0; i < static_cast<int32_t>(Icons.size()); ++i) {
    if (!Icons[i]) continue;
    RectTransform* ic = Icons[i]->rectTransform();
    float w = ic->rect().width, h = ic->rect().height;
    bool sel = i == pageIndex;
    float sc = sel ? 1.28f : 1.0f;
    // The chosen icon is centred in its double slot by its scaled width, since it grows from its
    // lower left corner. With slots of 180, an icon 100 wide and page 2, x is 360 + (360 - 128) /
    // 2 = 476. Icon 3 skips the extra slot and lands at 720 + 40 = 760.
    Vector2 pos = sel ? Vector2{b * static_cast<float>(i) + (2 * b - 1.28f * w) * 0.5f, 1.3f * (H - h) + 50}
                      : Vector2{(b - w) * 0.5f + b * static_cast<float>(i + (i > pageIndex ? 1 : 0)), (H - h) * 0.5f};
    Vector3 curScale = ic->localScale();
    if ((curScale - Vector3{sc, sc, sc}).magnitude() > 0.001f) {
      if (animate)
        Scale(ic, Vector3{sc, sc, sc}, duration);
      else
        ic->set_localScale({sc, sc, sc});
    }
    ApplyVec2(
        ic->anchoredPosition, pos, animate, duration, [ic](Vector2 v) { ic->anchoredPosition = v; },
        [ic, this](Vector2 v) { return AnchorPos(ic, v, duration); });
  }
  if (engine::GameObject* st = selectTab()) {
    RectTransform* m = st->rectTransform();
    Vector2 t{b * static_cast<float>(pageIndex), 0};
    // A marker already in place ends the method here, without refreshing the labels.
    if ((m->anchoredPosition - t).magnitude() <= 0.001f) return;
    if (animate) {
      // The tween may finish after the view is gone, so the callback holds a Ref and checks it
      // instead of using this.
      engine::Ref<HVPageView> self(this);
      AnchorPos(m, t, duration).OnComplete([self, pageIndex] {
        if (self) self->ShowLabels(pageIndex);
      });
    } else {
      m->anchoredPosition = t;
      ShowLabels(pageIndex);
    }
  }
}

// Shows a page at once, with no tween and no page events, and leaves mVScrollRect as it was. The
// index is clamped, so the default of -1 becomes page 0.
void HVPageView::set_StartPage(int32_t index) {
  if (Pages.size() < 2) {
    engine::Debug::LogError(kBadCount);
    return;
  }
  index = std::clamp(index, 0, static_cast<int32_t>(Pages.size()) - 1);
  _startPage = _currentPage = index;
  if (RectTransform* c = Content()) {
    Vector3 p = c->localPosition();
    // A page counts as a fifth of the content's width, so the strip has to hold five equal pages.
    // With a width of 5400, page 2 puts the content at -2160.
    c->set_localPosition({-(static_cast<float>(index) * 0.2f * ContentWidth()), p.y, p.z});
  }
  _SelectTab(index, false);
}

// Turns to a page, or glides back to the current one if the index is unchanged; the release code
// uses the latter to snap back. It does not refuse locked pages, so callers that must skip them
// check LockFlags first.
void HVPageView::set_CurrentPage(int32_t index) {
  if (Pages.size() < 2) {
    engine::Debug::LogError(kBadCount);
    return;
  }
  index = std::clamp(index, 0, static_cast<int32_t>(Pages.size()) - 1);
  if (index != _currentPage) {
    // A turn during a press marks that press as spent. OnMouseUp clears _pressing before its own
    // calls, so those never set this flag.
    if (_pressing) _pressTurnedPage = true;
    // Stops any glide of the old list; otherwise FixedUpdate would carry its speed over to the new
    // page's list.
    _isScollV = false;
    _dragSpeed = 0;
    _canMove = false;
    int32_t old = _currentPage;
    // Enter is raised before exit, and both before _currentPage changes, so handlers that ask for
    // CurrentPage still get the old page.
    OnPageEnterEvent.Invoke(index, Pages[index].get());
    // There is no page to leave if none was set before, as _currentPage starts at -1.
    if (old >= 0) OnPageExitEvent.Invoke(old, Pages[old].get());
    _currentPage = index;
    bool locked = index < static_cast<int32_t>(LockFlags.size()) && LockFlags[index];
    // The handler supplies the new page's vertical list. Without a handler, or if it returns null,
    // the page has no list and vertical drags move nothing.
    mVScrollRect = OnPageChangeEvent ? OnPageChangeEvent(index, locked) : nullptr;
    if (mVScrollRect) {
      _isDownOnScrollV = true;
      // Lists go back to the top when their page is entered, except on page 1, which keeps its
      // scroll position.
      if (index != 1 && mVScrollRect->content) {
        Vector3 p = mVScrollRect->content->localPosition();
        mVScrollRect->content->set_localPosition({p.x, 0, p.z});
      }
      if (index == 0 && UINeighbours::refreshShopAction) UINeighbours::refreshShopAction();
    }
  }
  // Done for an unchanged index too, so a page that was hidden meanwhile is shown again.
  if (Pages[index]) Pages[index]->SetActive(true);
  if (RectTransform* c = Content())
    engine::tween::MoveLocalX(c, -(static_cast<float>(index) * 0.2f * ContentWidth()), 0.5f);
  _SelectTab(index, true);
}

void HVPageView::OpenMenu(int32_t index) {
  // Works only on a page that is still locked, so repeated calls and bad indices change nothing.
  // It unlocks without turning to the page.
  if (index < 0 || index >= static_cast<int32_t>(LockFlags.size()) || !LockFlags[index]) return;
  LockFlags[index] = false;
  RefreshLockIcons();
}

void HVPageView::SkipToPage(int32_t index) {
  if (current) current->set_CurrentPage(index);
}

void HVPageView::OnMouseDown(Vector2 p) {
  mOldPosition = p;
  pressPosition_ = p;
  _pressing = true;
  _pressTurnedPage = false;
  _draggedThisPress = false;
  _tapDontDragPageArea = _tapTabbar = false;
  // The first area that contains the point wins and ends the search. If the tab bar overlaps
  // another area listed before it, the press does not count as a tab bar tap.
  for (auto& r : DontDragPageArea)
    if (Contains(r.get(), p)) {
      _tapDontDragPageArea = true;
      _tapTabbar = tabbar() && r.get() == tabbar()->rectTransform();
      break;
    }
  _tapVDragPageArea = false;
  for (auto& r : DragScollVPageArea)
    if (Contains(r.get(), p)) _tapVDragPageArea = true;
  if (mVScrollRect) {
    if (Contains(mVScrollRect->rectTransform(), p)) {
      // Asks the first drag step to choose between horizontal and vertical, and stops a list that
      // is still gliding under the finger.
      mNeedCaculate = true;
      _isDownOnScrollV = true;
      _canMove = false;
    } else {
      _isDownOnScrollV = false;
    }
  }
  OnPressEvent.Invoke();
}

// The reported value is ignored, because DragStep reads the pointer itself and measures from
// mOldPosition.
void HVPageView::OnMouseDrag(Vector2) {
  if (_tapDontDragPageArea) return;
  _draggedThisPress = true;
  DragStep();
}

void HVPageView::DragStep() {
  RectTransform* c = Content();
  if (!c) return;
  auto* parent = dynamic_cast<RectTransform*>(c->parent());
  engine::Vector3 m = engine::Input::mousePosition();
  Vector2 now{m.x, m.y}, a, b;
  // Both points are converted to the parent's local space, so their difference has the same units
  // as the localPosition values changed below.
  if (parent) {
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(parent, now, Cam(), a);
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(parent, mOldPosition, Cam(), b);
  }
  float dx = a.x - b.x, dy = a.y - b.y;
  if (mNeedCaculate) {
    mNeedCaculate = false;
    // The axis is chosen once per press and then kept. Ties count as vertical, so a plain tap on
    // the list, with dx and dy both 0, is treated as a list gesture and does not snap the pages.
    _isScollV = std::fabs(dx) <= std::fabs(dy);
    if (!mVScrollRect || !_isDownOnScrollV) _isScollV = false;
  }
  if (_isScollV || _tapVDragPageArea) {
    // Holds the move of the latest step only, which the release then reads as speed.
    _dragSpeed = dy;
    if (mVScrollRect && mVScrollRect->content) {
      Vector3 p = mVScrollRect->content->localPosition();
      mVScrollRect->content->set_localPosition({p.x, p.y + dy, p.z});
    }
  } else {
    // A page glide may still be running on the content; it would pull against the finger.
    engine::tween::Kill(c);
    _dragSpeed = dx;
    float W = ContentWidth();
    float x = c->localPosition().x;
    float d = dx;
    // Resistance at the outer pages: a step is at most a tenth of the distance left to a limit a
    // tenth of the content's width beyond the edge. With a width of 5400 the limit is 540; at x =
    // 440 a step of 20 shrinks to 10, and at 540 nothing moves.
    if (_currentPage == 0 && dx > 0)
      d = dx * std::clamp((0.1f * W - x) / dx / 10, 0.0f, 1.0f);
    else if (_currentPage == static_cast<int32_t>(Pages.size()) - 1 && dx < 0)
      d = dx * std::clamp((0.1f * W - W - x) / dx / 10, 0.0f, 1.0f);
    Vector3 p = c->localPosition();
    c->set_localPosition({p.x + d, p.y, p.z});
    // The marker runs against the pages: with 5 pages, a step of -30 shifts it by +10. Its exact
    // place is restored by _SelectTab after the release.
    if (engine::GameObject* st = selectTab())
      st->rectTransform()->anchoredPosition.x -= d * 2 / static_cast<float>(_pageCount + 1);
  }
  // The next step starts from here; without this each step would add the whole distance since the
  // press again.
  mOldPosition = now;
}

void HVPageView::OnMouseUp(Vector2 p) {
  _pressing = false;
  if (_pressTurnedPage) {
    _pressTurnedPage = false;
    return;
  }
  // A tap must end less than 10 units from where it began: a shift of (6, 7) gives 85 and counts,
  // (6, 8) gives 100 and does not.
  if (_tapTabbar && (p - pressPosition_).sqrMagnitude() < 100) {
    for (int32_t i = 0; i < static_cast<int32_t>(Icons.size()); ++i) {
      bool locked = i < static_cast<int32_t>(LockFlags.size()) && LockFlags[i];
      if (locked || !Icons[i] || !Contains(Icons[i]->rectTransform(), p)) continue;
      // Sound and vibration are kept for real changes; tapping the current tab still calls
      // set_CurrentPage, which brings the strip back into line.
      if (i != _currentPage) {
        UINeighbours::PlayEffect(&AudioClipSO::moveHomePage);
        VibrateSystem::Haptic(HapticTypes::Selection);
      }
      set_CurrentPage(i);
      return;
    }
    return;
  }
  if (_tapDontDragPageArea) return;
  // Taken before the last drag step, so that step's effect on the list can be undone below.
  RectTransform* list = mVScrollRect ? mVScrollRect->content : nullptr;
  const float listY = list ? list->localPosition().y : 0;
  // Covers the movement since the last drag event and settles the axis if no drag step has run in
  // this press.
  DragStep();
  _canMove = false;
  if (_isScollV || _tapVDragPageArea) {
    if (!mVScrollRect || !mVScrollRect->content) return;
    RectTransform* vc = mVScrollRect->content;
    if (!_draggedThisPress && vc == list) {
      // A slow drag raised no drag step: the list's own scroll view followed the finger, and the
      // whole move must not come back here as one step and as a speed that flings the list away.
      Vector3 p = vc->localPosition();
      vc->set_localPosition({p.x, listY, p.z});
      _dragSpeed = 0;
    }
    float y = vc->localPosition().y;
    // The list may travel from 0 to m. With content of 2000 in a view of 1200, m is 800: released
    // at -30 it returns to 0, at 830 to 800, and at 300 it keeps gliding. Content that fits gives
    // m <= 0 and returns to 0.
    float m = vc->rect().height - mVScrollRect->viewRect()->rect().height;
    if (y <= 0 || m <= 0)
      engine::tween::MoveLocalY(vc, 0, duration);
    else if (y >= m)
      engine::tween::MoveLocalY(vc, m, duration);
    else
      _canMove = true;
    return;
  }
  float W = ContentWidth();
  // A third of a page, while s below is how far the strip is from the current page's resting
  // place. With a width of 5400 and 5 pages, a is 360; on page 2 with the content at -2500, s is
  // 2160 - 2500 = -340.
  float a = W / (3 * static_cast<float>(Pages.size()));
  float o = a * 3 * static_cast<float>(_currentPage);
  float s = o + (Content() ? Content()->localPosition().x : 0);
  // A flick needs speed over 5 and an offset over 100, and goes by the direction of the speed. A
  // slow release turns the page only past 1.2 thirds, 432 in the example, so -340 snaps back.
  if (std::fabs(_dragSpeed) > 5 && std::fabs(s) > 100)
    SlideTo(_dragSpeed < 0 ? 1 : -1);
  else if (std::fabs(s) > 1.2f * a)
    SlideTo(s < 0 ? 1 : -1);
  else
    set_CurrentPage(_currentPage);
}

// dir 1: towards higher pages; -1: towards page 0. Locked pages are skipped.
void HVPageView::SlideTo(int32_t dir) {
  int32_t n = static_cast<int32_t>(Pages.size());
  // From page 1 with page 2 locked, dir 1 lands on page 3. If no open page lies that way, the
  // strip returns to the current one.
  for (int32_t i = _currentPage + dir; i >= 0 && i < n; i += dir) {
    bool locked = i < static_cast<int32_t>(LockFlags.size()) && LockFlags[i];
    if (locked) continue;
    UINeighbours::PlayEffect(&AudioClipSO::moveHomePage);
    set_CurrentPage(i);
    return;
  }
  set_CurrentPage(_currentPage);
}

void HVPageView::FixedUpdate() {
  // Runs the list's glide after a release; _canMove is set only by a release inside the list's
  // range.
  if (!_canMove || !_isScollV || !mVScrollRect || !mVScrollRect->content) return;
  RectTransform* vc = mVScrollRect->content;
  float before = vc->localPosition().y;
  // The tween duration doubles as friction: at 0.3 a speed of 12 drops to 11.7 on the first tick
  // and so on. Clamping at 0 keeps the speed from changing sign.
  if (_dragSpeed > 0)
    _dragSpeed = std::max(0.0f, _dragSpeed - duration);
  else if (_dragSpeed < 0)
    _dragSpeed = std::min(0.0f, _dragSpeed + duration);
  if (std::fabs(_dragSpeed) < 0.3f) {
    _dragSpeed = 0;
    _canMove = false;
  }
  Vector3 p = vc->localPosition();
  vc->set_localPosition({p.x, p.y + _dragSpeed, p.z});
  float m = vc->rect().height - mVScrollRect->viewRect()->rect().height;
  // The test uses the position before this tick's move, so the list can run past an edge for a
  // tick before the tween brings it back.
  if (before <= 0 && _dragSpeed < 0) {
    _canMove = false;
    engine::tween::MoveLocalY(vc, 0, duration);
  } else if (before >= m && _dragSpeed > 0) {
    _canMove = false;
    engine::tween::MoveLocalY(vc, m, duration);
  }
  // Listeners get the new normalized position after each gliding tick, including the one that ends
  // the glide.
  mVScrollRect->onValueChanged.Invoke(mVScrollRect->normalizedPosition());
}
