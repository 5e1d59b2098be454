// Handlers that destroy what is being dispatched: the rest of the dispatch must see it gone.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

using namespace engine;

namespace kastel::test {
namespace {

// Two of these sit on one object; the first one destroys the object on `killOn`.
class Handler : public MonoBehaviour,
                public IPointerDownHandler,
                public IPointerUpHandler,
                public IPointerClickHandler,
                public IBeginDragHandler,
                public IDragHandler,
                public IEndDragHandler {
 public:
  // Compared by content with the event names passed to On(). The second handler leaves it unset,
  // so only the first one destroys.
  std::string killOn;
  // Not owned, and shared by both handlers. On() dereferences it unchecked, so it must be set
  // before the first pointer event.
  std::vector<std::string>* log = nullptr;
  void On(const char* what) {
    log->push_back(name() + ":" + what);
    // Stays the last statement: the call destroys the object this handler sits on, so no member
    // may be read after it.
    if (killOn == what) Object::DestroyImmediate(gameObject());
  }
  void OnPointerDown(PointerEventData&) override { On("down"); }
  void OnPointerUp(PointerEventData&) override { On("up"); }
  void OnPointerClick(PointerEventData&) override { On("click"); }
  void OnBeginDrag(PointerEventData&) override { On("begin"); }
  void OnDrag(PointerEventData&) override { On("drag"); }
  void OnEndDrag(PointerEventData&) override { On("end"); }
};

struct KillCase {
  // Serves both as killOn and as the generated test's name, so it may hold only characters gtest
  // accepts there.
  const char* event;
  bool drag;  // the gesture drags before releasing
  // The whole log in call order. Both handlers log the same object name, so a pair means both ran
  // and a single last entry means the second was skipped.
  std::vector<std::string> expected;
};

class DestroyInHandler : public UITest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(DestroyInHandler, LaterHandlersOfTheObjectAreNotCalled) {
  const KillCase& c = GetParam();
  GameObject* canvas = MakeCanvas();
  GameObject* go = Box(canvas, "T", {0, 0}, {300, 300});
  go->AddComponent<Image>();
  std::vector<std::string> log;
  // The order of adding matters: the expected logs need this handler to be called before the
  // other.
  auto* first = go->AddComponent<Handler>();
  auto* second = go->AddComponent<Handler>();
  first->killOn = c.event;
  first->log = second->log = &log;
  // After the gesture the raw pointers may dangle, so survival is checked through this reference
  // alone.
  Ref<GameObject> ref(go);
  Press({540, 960});
  // With both handlers alive, these two moves give one begin and two drags each, hence the four
  // "T:drag" entries in the "end" case.
  if (c.drag) {
    MoveTo({540, 1000});
    MoveTo({540, 1040});
  }
  // Also sent when the object is already gone, as in the "down" case, where it must add nothing to
  // the log.
  Release();
  RunFrames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(log, c.expected);
}

// In the "click" case both handlers log down and up, then the first logs click and destroys the
// object, leaving five entries. In the "end" case the ups come before the end, and a dragged press
// gives no click.
INSTANTIATE_TEST_SUITE_P(Events, DestroyInHandler,
                         ::testing::Values(KillCase{"down", false, {"T:down"}},
                                           KillCase{"up", false, {"T:down", "T:down", "T:up"}},
                                           KillCase{"click", false, {"T:down", "T:down", "T:up", "T:up", "T:click"}},
                                           KillCase{"begin", true, {"T:down", "T:down", "T:begin"}},
                                           KillCase{"drag", true, {"T:down", "T:down", "T:begin", "T:begin", "T:drag"}},
                                           KillCase{"end",
                                                    true,
                                                    {"T:down", "T:down", "T:begin", "T:begin", "T:drag", "T:drag",
                                                     "T:drag", "T:drag", "T:up", "T:up", "T:end"}}),
                         [](const ::testing::TestParamInfo<KillCase>& i) { return std::string(i.param.event); });

// A click that closes its own panel at once: the rest of the frame's pointer work (enter/exit,
// selection) must not reach the freed button.
TEST_F(UITest, ButtonThatDestroysItsPanelOnClick) {
  GameObject* canvas = MakeCanvas();
  GameObject* panel = Box(canvas, "Panel", {0, 0}, {600, 600});
  GameObject* go = Box(panel, "Btn", {0, 0}, {300, 120});
  go->AddComponent<Image>();
  auto* btn = go->AddComponent<Button>();
  int clicks = 0;
  // Runs from inside the button's own onClick, and the panel is the button's parent, so the event
  // being raised is destroyed with it.
  btn->onClick.AddListener([&] {
    ++clicks;
    Object::DestroyImmediate(panel);
  });
  // All three inputs are queued before the single frame, so press, release, click and destruction
  // fall within it.
  Input::QueueMouseMove({540, 960});
  Input::QueueMouseButton(0, true);
  Input::QueueMouseButton(0, false);
  RunFrames(1);
  MoveTo({600, 960});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(canvas->transform()->childCount(), 0);
}

TEST(UIEventTest, ListenerRemovedDuringARaiseIsNotCalled) {
  UIEvent<int> ev;
  std::vector<std::string> log;
  int32_t second = 0, third = 0;
  // Captures by reference because `second` gets its id only after this listener is added; the id
  // is read during the raise.
  ev.AddListener([&](int v) {
    log.push_back("first " + std::to_string(v));
    ev.RemoveListener(second);
    ev.AddListener([&](int) { log.push_back("added"); });  // runs from the next raise on
  });
  second = ev.AddListener([&](int) { log.push_back("second"); });
  // Clears the "fourth" listener before its turn and also the one added during this raise, so the
  // count drops to 0 and the second raise logs nothing.
  third = ev.AddListener([&](int) {
    log.push_back("third");
    ev.RemoveAllListeners();
  });
  ev.AddListener([&](int) { log.push_back("fourth"); });
  ev.Invoke(1);
  EXPECT_EQ(log, (std::vector<std::string>{"first 1", "third"}));
  EXPECT_EQ(ev.GetListenerCount(), 0);
  ev.Invoke(2);
  EXPECT_EQ(log.size(), 2u);
  (void)third;
}

TEST(UIEventTest, ListenerThatRemovesItselfKeepsItsCapturesForTheCall) {
  UIEvent<> ev;
  auto text = std::make_shared<std::string>("still here after my removal");
  std::string seen;
  int32_t id = 0;
  // `text` is captured by value, so the read after the removal goes through the listener's own
  // copy and needs the closure to outlive its registration until the call returns.
  id = ev.AddListener([&, text] {
    ev.RemoveListener(id);
    seen = *text;
  });
  ev.Invoke();
  ev.Invoke();
  EXPECT_EQ(seen, *text);
  EXPECT_EQ(ev.GetListenerCount(), 0);
}

}  // namespace
}  // namespace kastel::test
