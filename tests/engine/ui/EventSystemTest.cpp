// Sections:
//   raycasts - what a point hits
//   gestures and buttons - clicks, drags, bubbling and buttons
//   filters and toggles - touch filters and toggle groups
//   input - the input backlog and presses per frame
//   hover and groups above - enter and exit, and canvas groups over a button
//   still pointer - changes under a pointer that does not move

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Input.h"
#include "engine/ui/Selectable.h"

using namespace engine;

namespace kastel::test {
namespace {

// --- raycasts ------------------------------------------------------------------------------------

// Records every pointer event it gets, by name.
class Recorder : public MonoBehaviour,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IInitializePotentialDragHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
 public:
  // Entries stay in arrival order, so comparing the joined text checks the sequence of events as
  // well as which ones came.
  std::vector<std::string> log;
  // lastDelta is overwritten by each drag event, so after several moves it holds the last step
  // alone. pressPosition is copied once per press, in OnPointerDown.
  Vector2 lastDelta, pressPosition;
  void OnPointerDown(PointerEventData& e) override {
    log.push_back("down");
    pressPosition = e.pressPosition;
  }
  void OnPointerUp(PointerEventData&) override { log.push_back("up"); }
  void OnPointerClick(PointerEventData&) override { log.push_back("click"); }
  void OnInitializePotentialDrag(PointerEventData&) override { log.push_back("init"); }
  void OnBeginDrag(PointerEventData&) override { log.push_back("begin"); }
  void OnDrag(PointerEventData& e) override {
    log.push_back("drag");
    lastDelta = e.delta;
  }
  void OnEndDrag(PointerEventData&) override { log.push_back("end"); }
  std::string Joined() const {
    std::string s;
    // The separator goes in front of an entry once the text is non-empty, so there is no trailing
    // space and an empty log gives an empty string.
    for (auto& l : log) s += (s.empty() ? "" : " ") + l;
    return s;
  }
};

// Makes a box that a raycast can hit. The Image is what catches the pointer: the cases below that
// disable or remove it make the object drop out of the hits.
GameObject* Target(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size) {
  GameObject* go = UITest::Box(parent, name, pos, size);
  go->AddComponent<Image>();
  return go;
}

// Boxes are placed by their offset from the screen centre (540, 960). A spans x 340 to 740, B 440
// to 640 and C 640 to 840, so x = 540 is on A and B, x = 390 on A alone, and x = 710 on A and C
// but not B.
TEST_F(UITest, RaycastPicksHigherCanvasThenLaterSibling) {
  GameObject* low = MakeCanvas("Low", 0);
  GameObject* high = MakeCanvas("High", 5);
  GameObject* a = Target(low, "A", {0, 0}, {400, 400});
  GameObject* b = Target(low, "B", {0, 0}, {200, 200});  // drawn after A in the same canvas
  GameObject* c = Target(high, "C", {200, 0}, {200, 200});
  RunFrames(1);
  auto* es = UI::eventSystem();
  EXPECT_EQ(es->RaycastAt({540, 960}).gameObject, b);
  EXPECT_EQ(es->RaycastAt({540 - 150, 960}).gameObject, a);
  // C overlaps A's right part from a canvas with a higher sorting order.
  EXPECT_EQ(es->RaycastAt({540 + 170, 960}).gameObject, c);
  // Sorting order beats hierarchy order.
  high->GetComponent<Canvas>()->set_sortingOrder(-1);
  // No frame runs after the sorting order changes, so the raycast has to read the current order.
  // At -1, C's canvas falls below Low at 0 and A takes the shared point.
  EXPECT_EQ(es->RaycastAt({540 + 170, 960}).gameObject, a);
  EXPECT_EQ(es->RaycastAt({100, 100}).gameObject, nullptr);
  // A camera canvas is under every overlay canvas, even with a higher order.
  GameObject* camGo = GameObject::Create("UICamera");
  auto* cam = camGo->AddComponent<Camera>();
  cam->orthographicSize = 9.6f;
  GameObject* world = GameObject::Create("World", true);
  auto* wc = world->AddComponent<Canvas>();
  wc->renderMode = RenderMode::ScreenSpaceCamera;
  wc->worldCamera = cam;
  wc->set_sortingOrder(100);
  world->AddComponent<GraphicRaycaster>();
  // D fills the 1080 by 1920 screen, so it competes with B at the centre and is alone at (100,
  // 100), where the earlier cast found nothing.
  GameObject* d = Target(world, "D", {0, 0}, {1080, 1920});
  RunFrames(1);
  EXPECT_EQ(es->RaycastAt({540, 960}).gameObject, b);
  EXPECT_EQ(es->RaycastAt({100, 100}).gameObject, d);
}

// Both boxes cover the same area and Over is the later sibling, so Under is returned only when
// Over is really skipped. Changes are undone before the next one, which keeps the causes apart,
// and no frames run in between, so raycasts must see new state at once.
TEST_F(UITest, RaycastSkipsNonTargetsInactiveAndNonBlockingGroups) {
  GameObject* canvas = MakeCanvas();
  GameObject* under = Target(canvas, "Under", {0, 0}, {400, 400});
  GameObject* over = Target(canvas, "Over", {0, 0}, {400, 400});
  auto* es = UI::eventSystem();
  RunFrames(1);
  ASSERT_EQ(es->RaycastAt({540, 960}).gameObject, over);

  over->GetComponent<Image>()->raycastTarget = false;
  EXPECT_EQ(es->RaycastAt({540, 960}).gameObject, under);
  over->GetComponent<Image>()->raycastTarget = true;

  over->SetActive(false);
  EXPECT_EQ(es->RaycastAt({540, 960}).gameObject, under);
  over->SetActive(true);

  // A group that does not block lets the pointer through to what is below, children included.
  GameObject* child = Target(over, "Child", {0, 0}, {100, 100});
  // The group sits on Over itself and so governs Over and Child together. With blocking off,
  // neither may catch the point and it falls to Under; with blocking on, Child wins because it is
  // drawn above its parent.
  auto* group = over->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  EXPECT_EQ(es->RaycastAt({540, 960}).gameObject, under);
  group->blocksRaycasts = true;
  EXPECT_EQ(es->RaycastAt({540, 960}).gameObject, child);
  // Transparent but blocking still catches the pointer (alpha does not matter for hits).
  group->set_alpha(0);
  EXPECT_EQ(es->RaycastAt({540, 960}).gameObject, child);
  // Without a raycaster the canvas is not a pointer target.
  canvas->GetComponent<GraphicRaycaster>()->set_enabled(false);
  EXPECT_EQ(es->RaycastAt({540, 960}).gameObject, nullptr);
}

// The button spans x 500 to 580 and y 930 to 990, so x = 595 misses it at first. Negative padding
// grows the area: 20 at the sides moves the right edge to 600, and 15 above moves the top to 1005,
// so y = 1004 hits and y = 1006 misses.
TEST_F(UITest, TouchPaddingEnlargesTheHitArea) {
  GameObject* canvas = MakeCanvas();
  GameObject* btn = Target(canvas, "Btn", {0, 0}, {80, 60});
  auto* es = UI::eventSystem();
  RunFrames(1);
  EXPECT_EQ(es->RaycastAt({540 + 55, 960}).gameObject, nullptr);
  btn->GetComponent<Image>()->raycastPadding = Vector4(-20, -15, -20, -15);
  EXPECT_EQ(es->RaycastAt({540 + 55, 960}).gameObject, btn);
  EXPECT_EQ(es->RaycastAt({540, 960 + 44}).gameObject, btn);
  EXPECT_EQ(es->RaycastAt({540, 960 + 46}).gameObject, nullptr);
}

// --- gestures and buttons ------------------------------------------------------------------------

struct GestureCase {
  const char* what;
  // A zero vector means no move is sent before the release.
  Vector2 moveBy;       // pointer travel while held (in one step)
  // The pointer is moved to (50, 50) before the release. That trip is itself long enough to start
  // a drag, which is why this case logs "begin drag" although moveBy is zero.
  bool releaseOutside;  // release over nothing
  // The full log as Recorder::Joined builds it, so both a missing and an extra event fail the
  // case.
  const char* expected;
};

class Gestures : public UITest, public ::testing::WithParamInterface<GestureCase> {};

// The target spans 390 to 690 across and 810 to 1110 up, so the moveBy steps in the table stay on
// it. A missing click in the plain drag case therefore comes from the drag, not from leaving the
// object.
TEST_P(Gestures, ClickOnlyWithoutDragAndOnThePressedObject) {
  const GestureCase& c = GetParam();
  GameObject* canvas = MakeCanvas();
  GameObject* go = Target(canvas, "T", {0, 0}, {300, 300});
  auto* rec = go->AddComponent<Recorder>();
  Vector2 start{540, 960};
  Press(start);
  if (c.moveBy.sqrMagnitude() > 0) MoveTo(start + c.moveBy);
  if (c.releaseOutside) MoveTo({50, 50});
  Release();
  EXPECT_EQ(rec->Joined(), c.expected) << c.what;
}

// The drag threshold is 10 pixels and is inclusive. A move of (6, 7) is about 9.2 long and remains
// a click, while (10, 0) is exactly 10 and drags. A single step past the threshold yields both
// "begin" and "drag", and on release "up" comes before "end".
INSTANTIATE_TEST_SUITE_P(
    Table, Gestures,
    ::testing::Values(GestureCase{"tap", {0, 0}, false, "down init up click"},
                      GestureCase{"wobble under the threshold", {6, 7}, false, "down init up click"},
                      GestureCase{"exactly the threshold starts a drag", {10, 0}, false, "down init begin drag up end"},
                      GestureCase{"drag", {0, 40}, false, "down init begin drag up end"},
                      GestureCase{"dragged off and released elsewhere", {0, 0}, true, "down init begin drag up end"}));

TEST_F(UITest, DragReportsDeltaAndPressPosition) {
  GameObject* canvas = MakeCanvas();
  GameObject* go = Target(canvas, "T", {0, 0}, {300, 300});
  auto* rec = go->AddComponent<Recorder>();
  Press({540, 960});
  // This first move of 30 pixels passes the threshold and starts the drag, so the next one is
  // measured within a running drag.
  MoveTo({540, 990});
  MoveTo({545, 1000});
  // The delta is counted from the previous position, not from the press: (545, 1000) minus (540,
  // 990) is (5, 10), whereas from the press it would be (5, 40).
  EXPECT_EQ(rec->lastDelta, Vector2(5, 10));
  EXPECT_EQ(rec->pressPosition, Vector2(540, 960));
  EXPECT_TRUE(UI::eventSystem()->pointer().dragging);
  Release();
  EXPECT_FALSE(UI::eventSystem()->pointer().dragging);
}

TEST_F(UITest, EventsBubbleToTheNearestHandlerAndSkipDisabledOnes) {
  GameObject* canvas = MakeCanvas();
  GameObject* parent = Target(canvas, "Parent", {0, 0}, {400, 400});
  auto* rec = parent->AddComponent<Recorder>();
  GameObject* child = Target(parent, "Child", {0, 0}, {100, 100});
  auto* childRec = child->AddComponent<Recorder>();
  // Child still has its Image and is still the object hit. Only its handler is disabled, so the
  // search for a handler has to go on up to Parent, for the click as well as for the press.
  childRec->set_enabled(false);
  Tap({540, 960});
  EXPECT_EQ(rec->Joined(), "down init up click");
  EXPECT_TRUE(childRec->log.empty());
}

// One click counter runs through the whole test, so the expected totals build on each other.
// Inserting or removing a tap shifts the numbers after it.
TEST_F(UITest, ButtonClicksUnlessNotInteractable) {
  GameObject* canvas = MakeCanvas();
  GameObject* go = Target(canvas, "Btn", {0, 0}, {300, 120});
  auto* btn = go->AddComponent<Button>();
  int clicks = 0;
  btn->onClick.AddListener([&] { ++clicks; });
  Tap({540, 960});
  EXPECT_EQ(clicks, 1);
  // Pressed on the button, released elsewhere: no click.
  Press({540, 960});
  // The button is 120 high, so its top edge is at y = 1020 and 1300 is well clear of it.
  MoveTo({540, 1300});
  Release();
  EXPECT_EQ(clicks, 1);
  btn->set_interactable(false);
  Tap({540, 960});
  EXPECT_EQ(clicks, 1);
  btn->set_interactable(true);
  // The button's own flag is back on here, so the group on the canvas is the only thing that can
  // stop the next tap.
  auto* group = canvas->AddComponent<CanvasGroup>();
  group->set_interactable(false);  // inherited by everything below
  Tap({540, 960});
  EXPECT_EQ(clicks, 1);
  group->set_interactable(true);
  Tap({540, 960});
  EXPECT_EQ(clicks, 2);
  // The tap selected it: Return submits the selected button.
  EXPECT_EQ(UI::eventSystem()->currentSelectedGameObject(), go);
  // Input takes one key change per frame, so the press and the release need the two frames that
  // follow. The pair must add exactly one click, taking the total from 2 to 3.
  Input::QueueKey(KeyCode::Return, true);
  Input::QueueKey(KeyCode::Return, false);
  RunFrames(2);
  EXPECT_EQ(clicks, 3);
  Tap({100, 100});  // a press on nothing clears the selection
  EXPECT_EQ(UI::eventSystem()->currentSelectedGameObject(), nullptr);
}

// --- filters and toggles -------------------------------------------------------------------------

// Lets points inside an open screen rectangle (edges included) through its object.
class HoleFilter : public MonoBehaviour, public ICanvasRaycastFilter {
 public:
  bool open = false;
  // In screen pixels, the same space as the point passed to IsRaycastLocationValid.
  Rect hole;
  // True means the object may take the point, false lets it pass to what lies below. While open is
  // false the answer is true everywhere, so a closed filter changes nothing.
  bool IsRaycastLocationValid(Vector2 p, const Camera*) override {
    return !(open && p.x >= hole.xMin() && p.x <= hole.xMax() && p.y >= hole.yMin() && p.y <= hole.yMax());
  }
};

// Taps and direct raycasts are checked side by side: a point that passes the filter must reach the
// button, and one that does not must be caught by Dim.
TEST_F(UITest, ATouchFilterLetsPointsThroughItsHoleOnly) {
  GameObject* canvas = MakeCanvas();
  GameObject* go = Target(canvas, "Btn", {0, 0}, {300, 120});
  int clicks = 0;
  go->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  // A full-screen blocker above the button, its filter on a parent so children are asked too.
  GameObject* layer = Box(canvas, "Layer", {0, 0}, {1080, 1920});
  auto* filter = layer->AddComponent<HoleFilter>();
  GameObject* dim = Target(layer, "Dim", {0, 0}, {1080, 1920});
  // This gives x 490 to 590 and y 900 to 1020, against the button's x 390 to 690. The hole's
  // corner (490, 900) also lies on the button's bottom edge, so that case needs edges to count as
  // inside for both.
  filter->hole = Rect(540 - 50, 960 - 60, 100, 120);  // the button's middle third
  struct Case {
    const char* what;
    bool open, enabled;
    Vector2 at;
    bool clicks;
  } cases[] = {
      {"closed hole: the dim takes it", false, true, {540, 960}, false},
      {"inside the hole", true, true, {540, 960}, true},
      {"on the hole's corner", true, true, {540 - 50, 960 - 60}, true},
      {"on the button, outside the hole", true, true, {540 + 100, 960}, false},
      {"disabled filter: the dim takes it", true, false, {540, 960}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The filter is shared by the cases, so both switches are set again each time and the click
    // count starts from zero.
    filter->open = c.open;
    filter->set_enabled(c.enabled);
    clicks = 0;
    Tap(c.at);
    EXPECT_EQ(clicks, c.clicks ? 1 : 0);
    EXPECT_EQ(UI::eventSystem()->RaycastAt(c.at).gameObject, c.clicks ? go : dim);
  }
}

TEST_F(UITest, ToggleGroupKeepsOneOn) {
  GameObject* canvas = MakeCanvas();
  auto* group = canvas->AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  for (int i = 0; i < 3; ++i) {
    // The centres fall at x = 240, 540 and 840 with a width of 200, so the toggles do not overlap
    // and a tap at 540 can reach only the middle one.
    GameObject* go = Target(canvas, "T" + std::to_string(i), {-300.0f + 300 * i, 0}, {200, 200});
    auto* t = go->AddComponent<Toggle>();
    // The state is set before the toggle joins the group, so the group starts with exactly one
    // toggle on, the first.
    t->SetIsOnWithoutNotify(i == 0);
    t->set_group(group);
    toggles.push_back(t);
  }
  std::vector<std::string> changes;
  // Only the middle toggle is watched, and only after setup, so the list holds nothing but the
  // effects of the taps.
  toggles[1]->onValueChanged.AddListener([&](bool on) { changes.push_back(on ? "1 on" : "1 off"); });
  Tap({540, 960});  // the middle toggle
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_TRUE(toggles[1]->isOn());
  EXPECT_FALSE(toggles[2]->isOn());
  Tap({540, 960});  // clicking the one that is on keeps it on
  EXPECT_TRUE(toggles[1]->isOn());
  // Until this is set, tapping the toggle that is on leaves it on. Afterwards the same tap may
  // leave the group with nothing on.
  group->allowSwitchOff = true;
  Tap({540, 960});
  EXPECT_FALSE(group->AnyTogglesOn());
  // Three taps give two entries: the second tap changed nothing and so must not have notified the
  // listener.
  EXPECT_EQ(changes, (std::vector<std::string>{"1 on", "1 off"}));
}

// --- input ---------------------------------------------------------------------------------------

// A long backlog (one button change a frame, queued far ahead) is taken in order, each change
// where its move put the pointer, however long it takes to drain.
TEST_F(UITest, InputBacklogIsTakenInOrder) {
  const int presses = 150;
  // The whole backlog is queued before any frame runs. A move shares the frame of the press after
  // it, so 150 presses drain in 300 frames: one for each press and one for each release.
  for (int i = 0; i < presses; ++i) {
    Input::QueueMouseMove({static_cast<float>(i), 5});
    Input::QueueMouseButton(0, true);
    Input::QueueMouseButton(0, false);
  }
  for (int i = 0; i < presses; ++i) {
    RunFrames(1);
    // These are ASSERTs because one slipped frame would put every later iteration out of step and
    // bury the first failure. Checking the position on the press frame shows that later queued
    // moves have not overtaken it.
    ASSERT_TRUE(Input::GetMouseButtonDown(0)) << i;
    ASSERT_EQ(Input::mousePosition(), Vector3(static_cast<float>(i), 5, 0)) << i;
    RunFrames(1);
    ASSERT_TRUE(Input::GetMouseButtonUp(0)) << i;
  }
  EXPECT_FALSE(Input::hasQueuedEvents());
}

// A press and release queued together must still be seen as two separate frames, otherwise code
// that polls once a frame would miss the tap. The mouse button also shows up as a touch.
TEST_F(UITest, InputKeepsOnePressAndReleasePerFrame) {
  Input::QueueMouseMove({10, 20});
  Input::QueueMouseButton(0, true);
  Input::QueueMouseButton(0, false);
  RunFrames(1);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::mousePosition(), Vector3(10, 20, 0));
  RunFrames(1);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  // The touch can still be read in the release frame, with phase Ended, although the button
  // already counts as up. It is gone one frame later.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  RunFrames(1);
  EXPECT_EQ(Input::touchCount(), 0);

  // Keys follow the same rule as the button: down and held in the first frame, up and no longer
  // held in the second, nothing in the third.
  Input::QueueKey(KeyCode::Escape, true);
  Input::QueueKey(KeyCode::Escape, false);
  RunFrames(1);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
  RunFrames(1);
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
  EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
  RunFrames(1);
  EXPECT_FALSE(Input::anyKeyDown());
}

// --- hover and groups above ----------------------------------------------------------------------

// Logs "enter <name>" and "exit <name>" into a list shared by several objects.
class Hover : public MonoBehaviour, public IPointerEnterHandler, public IPointerExitHandler {
 public:
  // Not owned. It must be set before the first pointer event arrives, because both handlers use it
  // without a null check.
  std::vector<std::string>* log = nullptr;
  void OnPointerEnter(PointerEventData&) override { log->push_back("enter " + gameObject()->name()); }
  void OnPointerExit(PointerEventData&) override { log->push_back("exit " + gameObject()->name()); }
};

// A button keeps the answer of the canvas groups above it between frames; every change that can
// alter that answer shows in its look and in its taps by the next frame.
TEST_F(UITest, ButtonFollowsEveryChangeOfTheGroupsAboveIt) {
  struct Case {
    const char* what;
    bool groupInteractable;  // of the outer group before the change
    // Gets every object a case might need; a lambda leaves the ones it ignores unnamed.
    std::function<void(GameObject* canvas, GameObject* holder, CanvasGroup* group, GameObject* button)> change;
    bool interactable;  // afterwards
  };
  // The cases each flip the button's answer, so a stale kept value cannot pass. The inner group
  // that ignores its parents is itself interactable, which hides the outer false; the group added
  // on Holder shows that one false below an interactable outer group is enough.
  const Case cases[] = {
      {"group switched off interaction", true, [](auto, auto, CanvasGroup* g, auto) { g->set_interactable(false); },
       false},
      {"group switched on interaction", false, [](auto, auto, CanvasGroup* g, auto) { g->set_interactable(true); },
       true},
      {"group disabled", false, [](auto, auto, CanvasGroup* g, auto) { g->set_enabled(false); }, true},
      {"group destroyed", false, [](auto, auto, CanvasGroup* g, auto) { Object::Destroy(g); }, true},
      {"inner group ignores the outer one", false,
       [](auto, GameObject* holder, auto, auto) { holder->AddComponent<CanvasGroup>()->set_ignoreParentGroups(true); },
       true},
      {"group added above", true,
       [](auto, GameObject* holder, auto, auto) { holder->AddComponent<CanvasGroup>()->set_interactable(false); },
       false},
      {"button moved out from under the group", false,
       [](GameObject* canvas, auto, auto, GameObject* b) { b->transform()->SetParent(canvas->transform(), false); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Everything is built afresh, since a change may destroy the group or move the button. All
    // boxes are centred, so the button stays under (540, 960) even after it is moved to the
    // canvas.
    GameObject* canvas = MakeCanvas();
    GameObject* outer = Box(canvas, "Outer", {0, 0}, {600, 600});
    auto* group = outer->AddComponent<CanvasGroup>();
    group->set_interactable(c.groupInteractable);
    GameObject* holder = Box(outer, "Holder", {0, 0}, {400, 400});
    GameObject* go = Target(holder, "Btn", {0, 0}, {200, 200});
    auto* btn = go->AddComponent<Button>();
    int clicks = 0;
    btn->onClick.AddListener([&] { ++clicks; });
    // Lets the button work out and keep its answer before the change, so that the test covers
    // updating it and not just the first computation.
    RunFrames(2);
    ASSERT_EQ(btn->IsInteractable(), c.groupInteractable);
    c.change(canvas, holder, group, go);
    RunFrames(2);  // a deferred destroy happens at the end of the first
    EXPECT_EQ(btn->IsInteractable(), c.interactable);
    // Greyed out exactly while not interactable (the pointer may rest on it: then highlighted).
    EXPECT_EQ(btn->targetGraphic->tintColor == btn->colors.disabledColor, !c.interactable);
    Tap({540, 960});
    EXPECT_EQ(clicks, c.interactable ? 1 : 0);
    // Removed at once, so the old button is not left at the same point as the next case's, and so
    // its listener is gone before the local click counter it refers to.
    Object::DestroyImmediate(canvas);
  }
}

// --- still pointer -------------------------------------------------------------------------------

// A still pointer over a cell, with a background below it and a hidden cover above it.
class StillPointer : public UITest {
 public:
  // Starts a case from a known state: the pointer rests at the centre, inside Cell, and the log is
  // empty. It can be called repeatedly within one test, as it first removes what the previous call
  // built. Loose needs its own removal because it is not under the canvas.
  void Build() {
    if (canvas) Object::DestroyImmediate(canvas);
    if (loose) Object::DestroyImmediate(loose);
    log.clear();
    canvas = MakeCanvas();
    back = Hovered(Target(canvas, "Back", {0, 0}, {800, 800}));
    holder = Box(canvas, "Holder", {0, 0}, {400, 400});
    group = holder->AddComponent<CanvasGroup>();
    cell = Hovered(Target(holder, "Cell", {0, 0}, {200, 200}));
    // Cover comes after Cell and is larger, so once activated it takes the pointer from it.
    cover = Hovered(Target(holder, "Cover", {0, 0}, {300, 300}));
    cover->SetActive(false);
    loose = GameObject::Create("Loose");
    MoveTo({540, 960});
    // Gives the pointer time to enter the new Cell. The log is cleared afterwards so that this
    // entry does not show up in a case's events.
    RunFrames(2);
    log.clear();
  }
  // Returns its argument so that creating an object and making it log fit in one expression. The
  // log belongs to the fixture, so its address holds while Build replaces the objects.
  GameObject* Hovered(GameObject* go) {
    go->AddComponent<Hover>()->log = &log;
    return go;
  }
  // A running total that is not reset between cases, so the tests compare it with an earlier
  // reading.
  uint64_t Casts() const { return UI::eventSystem()->raycasts(); }
  // Lets a case's change step frames through the StillPointer reference it is given.
  void Frames(int n) { RunFrames(n); }
  std::string Joined() const {
    std::string s;
    // Entries contain spaces themselves, as in "exit Cell", so a comma separates them.
    for (auto& l : log) s += (s.empty() ? "" : ", ") + l;
    return s;
  }

  std::vector<std::string> log;
  // Null until the first Build, which tests canvas and loose before destroying them.
  GameObject *canvas = nullptr, *back = nullptr, *holder = nullptr, *cell = nullptr, *cover = nullptr;
  GameObject* loose = nullptr;
  CanvasGroup* group = nullptr;
};

TEST_F(StillPointer, ChangesUnderAStillPointerCastItAgain) {
  struct Case {
    const char* what;
    std::function<void(StillPointer&)> change;
    const char* events;
  };
  // An object that is deactivated or destroyed logs no exit, so those cases expect just "enter
  // Back". Where only its graphic goes, its Hover still runs and the exit is logged. Disabling the
  // raycaster gives no enter at all, because Back is on the same canvas. The padding case moves
  // Cell's left edge from 440 to 550, past the pointer at 540.
  const Case cases[] = {
      {"hovered object deactivated", [](StillPointer& t) { t.cell->SetActive(false); }, "enter Back"},
      {"object above it activated", [](StillPointer& t) { t.cover->SetActive(true); }, "exit Cell, enter Cover"},
      {"hovered object moved away",
       [](StillPointer& t) {
         // Cell now spans x 740 to 940, which leaves Back under the pointer.
         t.cell->rectTransform()->anchoredPosition = {300, 0};
       },
       "exit Cell, enter Back"},
      {"its parent moved away",
       [](StillPointer& t) {
         // Cell moves along with its parent to y 1210 to 1410, although its own position is
         // untouched. A check of the hovered object's own values would miss this.
         t.holder->rectTransform()->anchoredPosition = {0, 350};
       },
       "exit Cell, enter Back"},
      {"touch area narrowed off the pointer",
       [](StillPointer& t) { t.cell->GetComponent<Image>()->raycastPadding = Vector4(110, 0, 0, 0); },
       "exit Cell, enter Back"},
      {"hovered object destroyed", [](StillPointer& t) { Object::Destroy(t.cell); }, "enter Back"},
      {"a blocker appears",
       [](StillPointer& t) {
         // Added to the canvas after Holder, so it is drawn above Cell and covers the centre.
         t.Hovered(Target(t.canvas, "Blocker", {0, 0}, {100, 100}));
       },
       "exit Cell, enter Blocker"},
      {"no longer a target", [](StillPointer& t) { t.cell->GetComponent<Image>()->raycastTarget = false; },
       "exit Cell, enter Back"},
      {"graphic disabled", [](StillPointer& t) { t.cell->GetComponent<Image>()->set_enabled(false); },
       "exit Cell, enter Back"},
      {"group stops blocking", [](StillPointer& t) { t.group->blocksRaycasts = false; }, "exit Cell, enter Back"},
      {"graphic removed", [](StillPointer& t) { Object::DestroyImmediate(t.cell->GetComponent<Image>()); },
       "exit Cell, enter Back"},
      {"raycaster disabled", [](StillPointer& t) { t.canvas->GetComponent<GraphicRaycaster>()->set_enabled(false); },
       "exit Cell"},
      {"object moved under it",
       [](StillPointer& t) {
         t.cell->rectTransform()->anchoredPosition = {300, 0};
         // The pointer has to settle on Back before Cell returns. Clearing the log then drops the
         // events of the outward move and leaves those of the return.
         t.Frames(2);
         t.log.clear();
         t.cell->rectTransform()->anchoredPosition = {0, 0};
       },
       "exit Back, enter Cell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build();
    ASSERT_EQ(UI::eventSystem()->pointer().pointerEnter, cell);
    c.change(*this);
    // Read after the change, because the last case runs frames of its own and its casts must not
    // count towards the check below.
    uint64_t before = Casts();
    RunFrames(2);  // a deferred destroy happens at the end of the first
    EXPECT_GT(Casts(), before);
    EXPECT_EQ(Joined(), c.events);
    before = Casts();
    // The other half of the rule: one change may cause casts for a while, but once the hit has
    // settled, quiet frames must add none.
    RunFrames(3);
    EXPECT_EQ(Casts(), before) << "kept casting once settled";
  }
}

// The counterpart of the test above: changes that leave the hit as it was must not cost a raycast.
// Fading the group belongs here because alpha has no say in what is hit.
TEST_F(StillPointer, ChangesThatCannotMoveAHitCastNothing) {
  struct Case {
    const char* what;
    std::function<void(StillPointer&)> change;
  };
  const Case cases[] = {
      {"nothing", [](StillPointer&) {}},
      {"colour of the hovered object",
       [](StillPointer& t) { t.cell->GetComponent<Image>()->color = Color(1, 0, 0, 1); }},
      {"group faded out", [](StillPointer& t) { t.group->set_alpha(0); }},
      {"an object outside the canvases moved",
       [](StillPointer& t) {
         t.loose->transform()->set_localPosition({5, 5, 0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build();
    // Read before the change, so a cast made by the change itself would also be noticed.
    uint64_t before = Casts();
    c.change(*this);
    RunFrames(3);
    EXPECT_EQ(Casts(), before);
    EXPECT_EQ(Joined(), "");
    EXPECT_EQ(UI::eventSystem()->pointer().pointerEnter, cell);
    // A press still casts, and lands on what is there.
    Tap({540, 960});
    // The count was still equal to before just above, so the increase comes from the tap.
    EXPECT_GT(Casts(), before);
    EXPECT_EQ(UI::eventSystem()->pointer().pointerPressRaycast.gameObject, cell);
  }
}

}  // namespace
}  // namespace kastel::test
