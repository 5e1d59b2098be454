/*
 * Drives two string-keyed event buses through registration, removal and raising: the Sorvex one,
 * which lets a handler's exception reach the caller, and the Torvel one, aliased Bus, which
 * swallows it. Handlers append to a vector owned by the fixture, so most checks compare which
 * calls happened and in what order. Handlers tied to engine objects are checked for falling silent
 * once the object is disabled or destroyed. Names such as "x" recur across tests, so each test
 * counts on starting without handlers left by another.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/EventManager.h"
#include "core/MarnetExtenstions.h"
#include "engine/GameObject.h"
#include "harness/Harness.h"

namespace {

using Sorvex::EventManager;
using Bus = Torvel::EventManager::EventManager;

// Plain function pointers cannot capture, so FreeA and FreeB reach the running test's vector
// through this pointer. It is null outside SetUp and TearDown, and raising either function then
// would dereference null.
std::vector<std::string>* g_calls = nullptr;
void FreeA() {
  g_calls->push_back("A");
}
void FreeB() {
  g_calls->push_back("B");
}

class EventBusTest : public kastel::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_calls = &calls;
  }
  void TearDown() override {
    // Cleared before the engine goes down, so neither free function may be called from engine
    // teardown.
    g_calls = nullptr;
    EngineTest::TearDown();
  }
  std::vector<std::string> calls;
};

TEST_F(EventBusTest, GlobalListsSkipDuplicatesOwnerListsDoNot) {
  EventManager::RegisterEvent<>("x", &FreeA);
  EventManager::RegisterEvent<>("x", &FreeA);
  EventManager::ExecuteEvent("x");
  EXPECT_EQ(calls, std::vector<std::string>{"A"});

  calls.clear();
  int owner = 0;
  // The address of a local serves as the owner key. Here the second registration is kept, so one
  // raise gives two calls, whereas the global list above dropped it.
  EventManager::RegisterEvent<>(&owner, "x", &FreeA);
  EventManager::RegisterEvent<>(&owner, "x", &FreeA);
  EventManager::ExecuteEvent(&owner, "x");
  EXPECT_EQ(calls, (std::vector<std::string>{"A", "A"}));
  // The owner's list is its own: the global one still calls once.
  calls.clear();
  EventManager::ExecuteEvent("x");
  EXPECT_EQ(calls, std::vector<std::string>{"A"});
}

TEST_F(EventBusTest, UnregisterKeepsNameAndLeavesNoneAtTheEnd) {
  EventManager::RegisterEvent<>("x", &FreeA);
  EventManager::RegisterEvent<>("x", &FreeB);
  EventManager::UnregisterEvent<>("x", &FreeA);
  EventManager::ExecuteEvent("x");
  EXPECT_EQ(calls, std::vector<std::string>{"B"});
  EventManager::UnregisterEvent<>("x", &FreeB);
  // The name outlives its last handler: HasEvent stays true while HoldsNone reports the list
  // empty, and a raise does nothing.
  EXPECT_TRUE(EventManager::HasEvent("x"));
  EXPECT_TRUE(EventManager::HoldsNone("x"));
  calls.clear();
  EventManager::ExecuteEvent("x");
  EXPECT_TRUE(calls.empty());
  // A name holding none takes a handler of any signature again.
  EventManager::RegisterEvent<int>("x", [&](int v) { calls.push_back(std::to_string(v)); });
  EventManager::ExecuteEvent("x", 4);
  EXPECT_EQ(calls, std::vector<std::string>{"4"});
}

TEST_F(EventBusTest, UnregisterRemovesLastOccurrenceOfALambdaCopy) {
  int owner = 0;
  // The handler is kept in a variable because a lambda has no equality of its own; removal has to
  // recognise a copy of this same handler. The list becomes h, A, h, and taking out the last h
  // leaves h, A. Removing the first one would leave A, h.
  EventManager::Handler<> h([&] { calls.push_back("h"); });
  EventManager::RegisterEvent<>(&owner, "x", h);
  EventManager::RegisterEvent<>(&owner, "x", EventManager::Handler<>(&FreeA));
  EventManager::RegisterEvent<>(&owner, "x", h);
  EventManager::UnregisterEvent<>(&owner, "x", h);
  EventManager::ExecuteEvent(&owner, "x");
  EXPECT_EQ(calls, (std::vector<std::string>{"h", "A"}));
}

TEST_F(EventBusTest, SignatureMustMatchExactly) {
  EventManager::RegisterEvent<bool>("b", [&](bool v) { calls.push_back(v ? "t" : "f"); });
  EventManager::ExecuteEvent("b");     // no argument: nothing
  // The argument type picks the signature, so 1 is not converted to bool.
  EventManager::ExecuteEvent("b", 1);  // int is another signature: nothing
  EventManager::ExecuteEvent("b", true);
  EXPECT_EQ(calls, std::vector<std::string>{"t"});
  // Registering a second signature under a name that still holds a handler throws, while raising
  // with the wrong one is silently ignored.
  EXPECT_THROW(EventManager::RegisterEvent<int>("b", [](int) {}), std::invalid_argument);
  EventManager::ExecuteEvent("missing", true);
  int stranger = 0;
  EventManager::ExecuteEvent(&stranger, "b", true);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(EventBusTest, StringLiteralsMatchStringHandlersAndUpToFourArguments) {
  EventManager::RegisterEvent<std::string, int, double, bool>("four", [&](std::string s, int i, double d, bool b) {
    calls.push_back(s + std::to_string(i) + std::to_string(static_cast<int>(d)) + (b ? "t" : "f"));
  });
  // The literal arrives as a character pointer but has to find the std::string handler. The pieces
  // are "s", "1", "2" and "t"; the cast of 2.0 to int keeps std::to_string from writing decimals.
  EventManager::ExecuteEvent("four", "s", 1, 2.0, true);
  EXPECT_EQ(calls, std::vector<std::string>{"s12t"});
}

TEST_F(EventBusTest, GameBusErrorsReachTheCallerAndStopTheList) {
  // The throwing handler is registered first, so an empty vector proves that FreeB behind it was
  // not reached.
  EventManager::RegisterEvent<>("x", [] { throw std::runtime_error("boom"); });
  EventManager::RegisterEvent<>("x", &FreeB);
  EXPECT_THROW(EventManager::ExecuteEvent("x"), std::runtime_error);
  EXPECT_TRUE(calls.empty());
}

TEST_F(EventBusTest, HandlerChangesDuringARaiseAffectLaterRaises) {
  // The first raise works on the handlers present when it began, so B still runs although it has
  // just been removed, and A does not run yet. The second raise sees first, A; adding A again is
  // dropped as a duplicate, and removing the absent B is harmless.
  EventManager::RegisterEvent<>("x", [&] {
    calls.push_back("first");
    EventManager::RegisterEvent<>("x", &FreeA);
    EventManager::UnregisterEvent<>("x", &FreeB);
  });
  EventManager::RegisterEvent<>("x", &FreeB);
  EventManager::ExecuteEvent("x");
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "B"}));
  calls.clear();
  EventManager::ExecuteEvent("x");
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "A"}));
}

// The bottom adapter's shape: a component that listens while enabled.
class BannerListener : public engine::MonoBehaviour {
 public:
  // Each brace pair builds a new handler, so unregistering in OnDisable relies on two handlers
  // with the same object and member function comparing equal.
  void OnEnable() override { Bus::RegisterEvent<bool>("refresh_showBottomAD", {this, &BannerListener::OnShow}); }
  void OnDisable() override { Bus::UnregisterEvent<bool>("refresh_showBottomAD", {this, &BannerListener::OnShow}); }
  void OnShow(bool v) { seen.push_back(v); }
  std::vector<bool> seen;
};

TEST_F(EventBusTest, SdkBusDeliversWhileEnabledAndSwallowsErrors) {
  auto* go = engine::GameObject::Create("adapter");
  // Adding the component to an active object runs OnEnable at once, so the raise below is heard
  // without running a frame.
  auto* l = go->AddComponent<BannerListener>();
  Bus::ExecuteEvent("refresh_showBottomAD", true);
  EXPECT_EQ(l->seen, std::vector<bool>{true});
  go->SetActive(false);
  Bus::ExecuteEvent("refresh_showBottomAD", false);
  EXPECT_EQ(l->seen, std::vector<bool>{true});

  int after = 0;
  // The error is contained for the whole raise, not for each handler: the caller sees no
  // exception, yet the second handler is skipped and after stays 0.
  Bus::RegisterEvent<bool>("e", [](bool) { throw std::runtime_error("x"); });
  Bus::RegisterEvent<bool>("e", [&](bool) { ++after; });
  EXPECT_NO_THROW(Bus::ExecuteEvent("e", true));
  EXPECT_EQ(after, 0);
}

TEST_F(EventBusTest, HandlerOfADestroyedObjectIsNeverCalled) {
  int calledAfterDestroy = 0;
  auto* go = engine::GameObject::Create("owner");
  struct Listener : engine::MonoBehaviour {
    int* counter = nullptr;
    void OnTick() { ++*counter; }
  };
  auto* l = go->AddComponent<Listener>();
  l->counter = &calledAfterDestroy;
  // Registered and never unregistered: the owner's death must silence it.
  EventManager::RegisterEvent<>("tick", {l, &Listener::OnTick});
  // The lambda itself knows nothing of the object, so Owned ties its life to go. The line above
  // gets the same effect from the component it is bound to.
  EventManager::RegisterEvent<>("tick", EventManager::Handler<>::Owned(go, [&] { ++calledAfterDestroy; }));
  engine::Object::DestroyImmediate(go);
  EventManager::ExecuteEvent("tick");
  EXPECT_EQ(calledAfterDestroy, 0);

  // A scoped table of a destroyed owner is gone, even for a new object at the same address.
  auto* o1 = engine::GameObject::Create("o1");
  // The key is made while o1 is alive and used again after its death, so the last raise asks for
  // the dead owner's table.
  core::EventOwner key(o1);
  EventManager::RegisterEvent<>(key, "x", &FreeA);
  engine::Object::DestroyImmediate(o1);
  EventManager::ExecuteEvent(key, "x");
  EXPECT_TRUE(calls.empty());
}

TEST_F(EventBusTest, DispatchCallsOnlyASetCallback) {
  // Calling an empty std::function would throw std::bad_function_call, so Dispatch has to test it
  // first.
  std::function<void(int)> none;
  MarnetExtenstions::Dispatch(none, 3);
  int got = 0;
  std::function<void(int, std::string)> cb = [&](int v, std::string) { got = v; };
  // The types are spelled out so that the literal converts to the std::string the callback takes.
  MarnetExtenstions::Dispatch<int, std::string>(cb, 5, "x");
  EXPECT_EQ(got, 5);
}

}  // namespace
