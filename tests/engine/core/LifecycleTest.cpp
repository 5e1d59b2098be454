/*
 * Checks when component callbacks fire and what creating, cloning, activating, reparenting,
 * destroying and looking up objects do. Probe appends its tag and the callback's name to the
 * global gLog; a test changes objects, steps time with RunFrames or Advance, then compares the
 * whole log, so a missing, extra or misplaced call fails it. The log outlives a test, so the
 * Lifecycle fixture clears it during setup, and some tests clear it midway to look at one phase
 * alone. Smaller component classes cover the order of frame stages, updates that throw and lookups
 * through an interface.
 */
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/Time.h"
#include "harness/Harness.h"

using namespace engine;

namespace {

// One log for every object, so entries from several components keep the order in which the calls
// really happened.
std::vector<std::string> gLog;

class Probe : public MonoBehaviour {
 public:
  // Read afresh at each callback, so a tag changed after construction shows up in later entries;
  // the cloning test depends on that.
  std::string tag_;
  explicit Probe(std::string t = "p") : tag_(std::move(t)) {}
  void Awake() override { gLog.push_back(tag_ + ".Awake"); }
  void OnEnable() override { gLog.push_back(tag_ + ".OnEnable"); }
  void Start() override { gLog.push_back(tag_ + ".Start"); }
  void Update() override { gLog.push_back(tag_ + ".Update"); }
  void LateUpdate() override { gLog.push_back(tag_ + ".LateUpdate"); }
  void OnDisable() override { gLog.push_back(tag_ + ".OnDisable"); }
  void OnDestroy() override { gLog.push_back(tag_ + ".OnDestroy"); }
};

class Lifecycle : public kastel::test::EngineTest {
 protected:
  // The base sets up first, then the clear drops whatever an earlier test or the setup itself
  // logged, so each test starts from an empty log.
  void SetUp() override {
    EngineTest::SetUp();
    gLog.clear();
  }
};

using Log = std::vector<std::string>;

TEST_F(Lifecycle, AwakeAtAddStartBeforeFirstUpdate) {
  auto* go = GameObject::Create("a");
  go->AddComponent<Probe>();
  EXPECT_EQ(gLog, (Log{"p.Awake", "p.OnEnable"}));
  // Two frames show that Start runs once, just before the first Update, and not as part of
  // AddComponent.
  RunFrames(2);
  EXPECT_EQ(gLog, (Log{"p.Awake", "p.OnEnable", "p.Start", "p.Update", "p.LateUpdate", "p.Update", "p.LateUpdate"}));
}

TEST_F(Lifecycle, InactiveObjectWakesOnActivation) {
  auto* parent = GameObject::Create("parent");
  auto* child = GameObject::Create("child");
  child->transform()->SetParent(parent->transform());
  parent->SetActive(false);
  // The child is active itself but its parent is not, so adding the component must hold back even
  // Awake until the whole chain is active.
  child->AddComponent<Probe>();
  EXPECT_TRUE(gLog.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  RunFrames(1);
  EXPECT_TRUE(gLog.empty());
  parent->SetActive(true);
  EXPECT_EQ(gLog, (Log{"p.Awake", "p.OnEnable"}));
  gLog.clear();
  // Awake has already run, so a second round of deactivating and activating gives only OnDisable
  // and OnEnable.
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_EQ(gLog, (Log{"p.OnDisable", "p.OnEnable"}));
}

TEST_F(Lifecycle, DisabledBehaviourAwakesButDoesNotRun) {
  auto* go = GameObject::Create("a");
  auto detached = GameObject::CreateDetached("t");
  auto* p = detached->AddComponent<Probe>();
  // Set on the template so that the clone starts out disabled: it gets Awake, because its object
  // is active, but no OnEnable, Start or Update.
  p->set_enabled(false);
  EXPECT_TRUE(gLog.empty());  // templates never wake
  auto* clone = GameObject::Instantiate(*detached, go->transform());
  EXPECT_EQ(clone->name(), "t(Clone)");
  EXPECT_EQ(gLog, (Log{"p.Awake"}));
  RunFrames(1);
  EXPECT_EQ(gLog, (Log{"p.Awake"}));
  // Enabling picks up where the disabled clone stopped: OnEnable first, then the Start it never
  // had, then the normal updates. Awake is not repeated.
  clone->GetComponent<Probe>()->set_enabled(true);
  RunFrames(1);
  EXPECT_EQ(gLog, (Log{"p.Awake", "p.OnEnable", "p.Start", "p.Update", "p.LateUpdate"}));
}

TEST_F(Lifecycle, DestroyTakesEffectAtFrameEndAndRefsGoFalse) {
  auto* go = GameObject::Create("a");
  auto* p = go->AddComponent<Probe>();
  Ref<GameObject> ref(go);
  Ref<Probe> pref(p);
  // Uses up Start, so the log after the clear holds only what the destroy frame does.
  RunFrames(1);
  gLog.clear();
  Object::Destroy(go);
  EXPECT_TRUE(ref);  // still there until the frame ends
  EXPECT_TRUE(go->destroyRequested());
  // The marked object still gets a full Update and LateUpdate in this frame; OnDisable and
  // OnDestroy follow, and only then do both refs turn false.
  RunFrames(1);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(pref);
  EXPECT_EQ(gLog, (Log{"p.Update", "p.LateUpdate", "p.OnDisable", "p.OnDestroy"}));
  EXPECT_EQ(GameObject::Find("a"), nullptr);
}

TEST_F(Lifecycle, DestroyAfterSecondsUsesScaledTime) {
  auto* go = GameObject::Create("a");
  Ref<GameObject> ref(go);
  Object::Destroy(go, 1.0f);
  Time::timeScale = 0.5f;
  // At half speed the 1 second delay takes 2 seconds of real time. 1.5 gives 0.75 scaled seconds,
  // too few; another 0.6 makes 2.1 real and 1.05 scaled, which is enough.
  Advance(1.5);
  EXPECT_TRUE(ref);
  Advance(0.6);
  EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, DestroyImmediateRemovesChildrenAndHooks) {
  auto* parent = GameObject::Create("parent");
  auto* child = GameObject::Create("child");
  child->AddComponent<Probe>("c");
  child->transform()->SetParent(parent->transform());
  Ref<GameObject> cref(child);
  // No frame is stepped here, so the child's OnDisable and OnDestroy must run inside this call.
  Object::DestroyImmediate(parent);
  EXPECT_FALSE(cref);
  EXPECT_EQ(gLog, (Log{"c.Awake", "c.OnEnable", "c.OnDisable", "c.OnDestroy"}));
}

TEST_F(Lifecycle, DestroyedComponentLeavesObject) {
  auto* go = GameObject::Create("a");
  auto* p = go->AddComponent<Probe>();
  Object::Destroy(p);
  RunFrames(1);
  EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
  Object::Destroy(go->transform());  // a transform can't go
  RunFrames(1);
  EXPECT_NE(go->transform(), nullptr);
}

TEST_F(Lifecycle, InstantiateClonesHierarchyAndFields) {
  auto tmpl = GameObject::CreateDetached("root", true);
  auto* p = tmpl->AddComponent<Probe>("x");
  // Differs from the constructor argument, so a clone that was merely built again with "x" would
  // fail the check below.
  p->tag_ = "copied";
  GameObject::CreateChild(tmpl->transform(), "leaf")->AddComponent<Probe>("leaf");
  GameObject* raw = GameObject::Instantiate(*tmpl);
  EXPECT_EQ(raw->rectTransform() != nullptr, true);
  EXPECT_EQ(raw->GetComponent<Probe>()->tag_, "copied");
  EXPECT_NE(raw->GetComponent<Probe>(), p);
  ASSERT_NE(raw->transform()->Find("leaf"), nullptr);
  EXPECT_EQ(raw->transform()->Find("leaf")->GetComponent<Probe>()->tag_, "leaf");
  // "copied.Awake" shows that fields are copied before the clone wakes, and the order shows the
  // root getting both its callbacks before the leaf. The template itself adds no entries.
  EXPECT_EQ(gLog, (Log{"copied.Awake", "copied.OnEnable", "leaf.Awake", "leaf.OnEnable"}));
  Object::DestroyImmediate(raw);
  EXPECT_EQ(tmpl->transform()->childCount(), 1);  // the template is untouched
}

TEST_F(Lifecycle, FindPathsAndSiblings) {
  auto* a = GameObject::Create("A");
  auto* b = GameObject::Create("B");
  auto* c = GameObject::Create("C");
  b->transform()->SetParent(a->transform());
  c->transform()->SetParent(a->transform());
  EXPECT_EQ(a->transform()->Find("B"), b->transform());
  EXPECT_EQ(GameObject::Find("A/C"), c);
  EXPECT_EQ(GameObject::Find("C"), c);
  // Children are numbered in the order they were attached: B is 0 and C is 1. Moving C to the
  // front makes it child 0.
  EXPECT_EQ(c->transform()->GetSiblingIndex(), 1);
  c->transform()->SetAsFirstSibling();
  EXPECT_EQ(a->transform()->GetChild(0), c->transform());
  b->SetActive(false);
  EXPECT_EQ(GameObject::Find("B"), nullptr);  // inactive objects are not found
  EXPECT_EQ(a->transform()->Find("B"), b->transform());
  a->transform()->SetParent(c->transform());  // refused: would make a cycle
  EXPECT_EQ(a->transform()->parent(), nullptr);
}

TEST_F(Lifecycle, WorldPositionStaysOnReparent) {
  auto* a = GameObject::Create("A");
  a->transform()->set_localPosition({10, 20, 0});
  a->transform()->set_localScale({2, 2, 1});
  auto* b = GameObject::Create("B");
  // With the world position kept, the local one is worked out from the parent: (14 - 10) / 2 = 2
  // for x, while the world y stays 24.
  b->transform()->set_position({14, 24, 0});
  b->transform()->SetParent(a->transform(), true);
  EXPECT_FLOAT_EQ(b->transform()->localPosition().x, 2);
  EXPECT_FLOAT_EQ(b->transform()->position().y, 24);
  b->transform()->SetParent(a->transform(), true);
  auto* c = GameObject::Create("C");
  c->transform()->set_localPosition({1, 1, 0});
  // Passing false keeps the local position instead, so the object moves in the world: x becomes 10
  // + 1 * 2 = 12.
  c->transform()->SetParent(a->transform(), false);
  EXPECT_FLOAT_EQ(c->transform()->position().x, 12);
}

TEST_F(Lifecycle, DontDestroyOnLoadSurvivesSceneChange) {
  auto* keep = GameObject::Create("keep");
  auto* drop = GameObject::Create("drop");
  drop->AddComponent<Probe>("d");
  SceneManager::DontDestroyOnLoad(keep);
  Ref<GameObject> k(keep), d(drop);
  // The old scene's objects are gone as soon as this returns, with no frame stepped. The only
  // Probe was on the dropped object, so the search by type finds none.
  SceneManager::LoadScene("Next");
  EXPECT_TRUE(k);
  EXPECT_FALSE(d);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Next");
  EXPECT_EQ(FindObjectOfType<Probe>(), nullptr);
}

TEST_F(Lifecycle, SendMessageReachesRegisteredMethod) {
  auto* go = GameObject::Create("Listener");
  auto* p = go->AddComponent<Probe>();
  std::string got;
  // The argument arrives as one string, with the bar left in it. SendMessage answers false both
  // when the object has no such handler and when no object has that name.
  p->RegisterMessage("OnThing", [&](const std::string& s) { got = s; });
  EXPECT_TRUE(SendMessage("Listener", "OnThing", "a|b"));
  EXPECT_EQ(got, "a|b");
  EXPECT_FALSE(SendMessage("Listener", "Other", ""));
  EXPECT_FALSE(SendMessage("Nobody", "OnThing", ""));
}

// Frame order as the runtime promises it: fixed steps, then Update, routines, LateUpdate,
// tweens, end of frame, destroys, drawing.
class Order : public MonoBehaviour {
 public:
  void Start() override { StartCoroutine(Loop()); }
  void FixedUpdate() override { gLog.push_back("fixed"); }
  void Update() override { gLog.push_back("update"); }
  void LateUpdate() override { gLog.push_back("late"); }
  // Waits twice per round, so in a steady frame it logs once between Update and LateUpdate and
  // once at the end of the frame.
  Routine Loop() {
    for (;;) {
      co_await NextFrame{};
      gLog.push_back("routine");
      co_await WaitForEndOfFrame{};
      gLog.push_back("endframe");
    }
  }
};

TEST_F(Lifecycle, FrameOrder) {
  GameObject::Create("o")->AddComponent<Order>();
  runtime().AddStageHook(Stage::Messages, [] { gLog.push_back("messages"); });
  runtime().AddStageHook(Stage::Input, [] { gLog.push_back("input"); });
  runtime().AddStageHook(Stage::Tweens, [] { gLog.push_back("tweens"); });
  runtime().AddStageHook(Stage::Render, [] { gLog.push_back("render"); });
  runtime().AddStageHook(Stage::Commit, [] { gLog.push_back("commit"); });
  // A warm-up frame: Start runs in it and launches Loop. It is cleared away so that the next frame
  // shows the steady order, with one fixed step at 0.02 seconds.
  RunFrames(1, 0.02);
  gLog.clear();
  RunFrames(1, 0.02);
  EXPECT_EQ(gLog,
            (Log{"messages", "fixed", "input", "update", "routine", "late", "tweens", "endframe", "render", "commit"}));
}

// Fails on every Update, to show that one behaviour's exception does not stop the frame for
// others.
class Thrower : public MonoBehaviour {
 public:
  void Update() override { throw std::runtime_error("update failed"); }
};

TEST_F(Lifecycle, FailingUpdateIsLoggedAndOthersStillRun) {
  GameObject::Create("bad")->AddComponent<Thrower>();
  GameObject::Create("good")->AddComponent<Probe>("g");
  int errors = 0;
  auto sub = Debug::logMessageReceived().Add([&](LogType t, const std::string&) {
    if (t == LogType::Exception) errors++;
  });
  RunFrames(2);
  // Two frames give two errors: the failing behaviour is called again in the next frame and not
  // switched off after its first throw.
  EXPECT_EQ(errors, 2);
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "g.Update"), 2);
}

TEST_F(Lifecycle, IdleRuntimeCountsBehaviours) {
  for (int i = 0; i < 5; ++i) GameObject::Create("x")->AddComponent<Probe>();
  // Counted without stepping a frame, so behaviours are included as soon as they are added to an
  // active object.
  EXPECT_EQ(runtime().runningBehaviourCount(), 5u);
  // All five objects share the name, and it does not matter which one is found: switching off any
  // of them leaves four.
  auto* go = GameObject::Find("x");
  go->SetActive(false);
  RunFrames(1);
  EXPECT_EQ(runtime().runningBehaviourCount(), 4u);
}

// An interface beside the component base, so finding it moves the pointer.
struct Sized {
  virtual ~Sized() = default;
  virtual int Size() const = 0;
};
// Each N makes a separate class, and Size() returns that N, so the result tells exactly which kind
// a lookup found.
template <int N>
class SizedBox : public MonoBehaviour, public Sized {
 public:
  int Size() const override { return N; }
};
// Returns 70 where its base would return 7, so a call through Sized shows whether the override is
// reached.
class BiggerBox : public SizedBox<7> {
 public:
  int Size() const override { return 70; }
};

// Expands to one child per number, in order: 0 gives "box0" holding SizedBox<0>, 1 gives "box1"
// holding SizedBox<1>, and so on. The kinds must be known at compile time, so an ordinary loop
// could not do this.
template <int... N>
void AddBoxes(GameObject* parent, std::integer_sequence<int, N...>) {
  (GameObject::CreateChild(parent->transform(), "box" + std::to_string(N), false)->AddComponent<SizedBox<N>>(), ...);
}

// Lookups by kind answer what the object holds, for more kinds of component than any one lookup
// remembers, asked again after the first answers were kept, for a base and an interface alike.
TEST_F(Lifecycle, ComponentLookupsByKindFindTheRightPartOfEachObject) {
  GameObject* root = GameObject::Create("root");
  constexpr int kKinds = 100;
  AddBoxes(root, std::make_integer_sequence<int, kKinds>());
  GameObject* bigger = GameObject::CreateChild(root->transform(), "bigger", false);
  bigger->AddComponent<BiggerBox>();
  bigger->AddComponent<Probe>("b");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (int n = 0; n < kKinds; ++n) {
      GameObject* box = root->transform()->Find("box" + std::to_string(n))->gameObject();
      Sized* sized = box->GetComponent<Sized>();
      ASSERT_TRUE(sized);
      EXPECT_EQ(sized->Size(), n);
      // dynamic_cast works out the interface's address on its own. A lookup that kept the right
      // object but the wrong pointer offset would differ here.
      EXPECT_EQ(dynamic_cast<Sized*>(box->GetComponent<MonoBehaviour>()), sized);
      EXPECT_FALSE(box->GetComponent<Probe>());
      EXPECT_FALSE(box->GetComponent<BiggerBox>());
    }
    // Results are held as Component pointers and only compared with null. BiggerBox counts as a
    // SizedBox<7> but not as a SizedBox<8>, though both come from one template.
    struct Case {
      const char* what;
      bool found;
      Component* component;
    } cases[] = {
        {"the derived class", true, bigger->GetComponent<BiggerBox>()},
        {"its base", true, bigger->GetComponent<SizedBox<7>>()},
        {"the other component", true, bigger->GetComponent<Probe>()},
        {"a class it is not", false, bigger->GetComponent<SizedBox<8>>()},
    };
    for (const Case& c : cases) EXPECT_EQ(c.component != nullptr, c.found) << c.what;
    EXPECT_EQ(bigger->GetComponent<Sized>()->Size(), 70);
    EXPECT_EQ(bigger->GetComponent<Probe>()->tag_, "b");
    EXPECT_EQ(root->GetComponentInChildren<BiggerBox>(true), bigger->GetComponent<BiggerBox>());
    std::vector<Sized*> all;
    // The root carries no component of its own, so this must stay empty and not reach into
    // children. The search below it finds the 100 boxes plus the bigger one; the Probe is not
    // Sized.
    root->GetComponents(all);
    EXPECT_TRUE(all.empty());
    EXPECT_EQ(root->GetComponentsInChildren<Sized>(true).size(), size_t(kKinds + 1));
  }
}

}  // namespace
