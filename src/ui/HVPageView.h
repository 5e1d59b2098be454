#pragma once
#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class Canvas;
class Camera;
class ScrollRect;
class RectTransform;
}  // namespace engine

// The main menu's horizontal pager with its tab bar, driven by the global pointer input: it moves
// the pages itself, snaps on release, drives the current page's vertical list with inertia.
class HVPageView : public engine::MonoBehaviour {
 public:
  using PageDelegate = engine::Event<int32_t, engine::GameObject*>;
  using PageChangeDelegate = std::function<engine::ScrollRect*(int32_t pageIndex, bool isLocked)>;

  static inline engine::Ref<HVPageView> current;

  PageDelegate OnPageEnterEvent;
  PageDelegate OnPageExitEvent;
  // A press began: a drag may follow and show the pages beside the current one.
  engine::Event<> OnPressEvent;
  PageChangeDelegate OnPageChangeEvent;

  float duration = 0.3f;
  int32_t _pageCount = 0;
  std::vector<engine::Ref<engine::GameObject>> Pages, Bars, Icons, IconsEnable, IconsDisable;
  std::vector<bool> LockFlags;
  std::vector<engine::Ref<engine::RectTransform>> DontDragPageArea, DragScollVPageArea;

  engine::Vector2 mOldPosition;
  int32_t _startPage = -1, _currentPage = -1;
  bool mNeedCaculate = false;
  bool _isScollV = false;
  engine::Ref<engine::ScrollRect> mVScrollRect;
  bool _isDownOnScrollV = true;
  bool _tapDontDragPageArea = false, _tapVDragPageArea = false, _tapTabbar = false;
  // A press is down, and something it pressed (a top-bar counter) turned the page meanwhile: its
  // release then settles nothing.
  bool _pressing = false, _pressTurnedPage = false;
  // The press raised drag steps; a slow one (under the click distance each frame) raises none.
  bool _draggedThisPress = false;
  bool _canMove = false;
  float _dragSpeed = 0;

  int32_t CurrentPage() const { return _currentPage; }
  void set_CurrentPage(int32_t index);
  int32_t StartPage() const { return _startPage; }
  void set_StartPage(int32_t index);
  int32_t PageCount() const { return _pageCount; }
  void set_PageCount(int32_t count);
  void OpenMenu(int32_t index);
  static void SkipToPage(int32_t index);
  void UnSubscribe();
  void RefreshLockIcons();

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  engine::ScrollRect* hContainer();
  engine::GameObject* tabbar();
  engine::GameObject* selectTab();

  // The pointer handlers (public so a test can drive them like the global input does).
  void OnMouseDown(engine::Vector2 p);
  void OnMouseUp(engine::Vector2 p);
  void OnMouseDrag(engine::Vector2 v);

 private:
  const engine::Camera* Cam();
  float ContentWidth();
  engine::RectTransform* Content();
  void _SelectTab(int32_t pageIndex, bool animate);
  void DragStep();
  void SlideTo(int32_t dir);
  void ShowLabels(int32_t pageIndex);
  bool Contains(engine::RectTransform* r, engine::Vector2 p);

  engine::Ref<engine::Canvas> _canvas;
  engine::Ref<engine::ScrollRect> _hContainer;
  engine::Ref<engine::GameObject> _tabbar, _selectTab;
  engine::Vector2 pressPosition_;
  engine::Subscription downSub_, upSub_, dragSub_;
};
