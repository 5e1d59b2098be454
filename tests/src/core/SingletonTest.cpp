/*
 * Checks three ways to share one instance of a class: the SingletonMono component, the plain
 * Singleton used in Game, and the Torvel singleton component. The component kinds use one already
 * in the scene and otherwise make an object for it, so the tests compare pointers, object names
 * and quit flags. The quit flag belongs to a type, and once it is set the accessor makes nothing
 * new. The last test covers the lookup that only searches and remembers a miss until the scene
 * changes.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/SingletonMono.h"
#include "core/TorvelSingleton.h"
#include "engine/Debug.h"
#include "harness/Harness.h"

namespace Game {
// Two separate types, so that the tests can tell whether the instance and the quit flag are kept
// per type.
class ManagerA : public SingletonMono<ManagerA> {};
class ManagerB : public SingletonMono<ManagerB> {};
class Plain : public Singleton<Plain> {
 public:
  Plain() { ++made; }
  // Static, so it outlives a test; the test that reads it sets it to 0 first.
  static inline int made = 0;
};
}  // namespace Game

namespace Torvel::Test {
// The namespace matters here: it appears with dots in the name of the object made for this type,
// "(singleton) Torvel.Test.Service".
class Service : public Torvel::Singleton<Service> {};
}  // namespace Torvel::Test

namespace {

using Game::ManagerA;
using Game::ManagerB;
using Torvel::Test::Service;

class SingletonTest : public kastel::test::EngineTest {};

TEST_F(SingletonTest, ComponentManagersAreMadeOncePerTypeAndNamedShort) {
  ManagerA* a = ManagerA::Instance();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->gameObject()->name(), "ManagerA");
  EXPECT_EQ(ManagerA::Instance(), a);
  ManagerB* b = ManagerB::Instance();
  // The two pointer types are unrelated and cannot be compared directly, hence the casts.
  EXPECT_NE(static_cast<void*>(b), static_cast<void*>(a));
  // Quitting one leaves the other's accessor working.
  a->OnApplicationQuit();
  EXPECT_TRUE(ManagerA::isApplicateQuit());
  EXPECT_FALSE(ManagerB::isApplicateQuit());
  // ManagerB has not quit, so losing its object only makes the next Instance call build another.
  engine::Object::DestroyImmediate(b->gameObject());
  ManagerB* b2 = ManagerB::Instance();
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(b2->gameObject()->name(), "ManagerB");
}

TEST_F(SingletonTest, ComponentManagerFoundInSceneIsUsed) {
  auto* go = engine::GameObject::Create("placed");
  auto* placed = go->AddComponent<ManagerA>();
  EXPECT_EQ(ManagerA::Instance(), placed);
}

TEST_F(SingletonTest, AfterQuitNothingIsMadeAndADestroyedInstanceReadsNull) {
  ManagerA* a = ManagerA::Instance();
  a->OnApplicationQuit();
  // Quitting does not drop an instance that still exists; the accessor reads null only after its
  // object is destroyed.
  EXPECT_EQ(ManagerA::Instance(), a);
  engine::Object::DestroyImmediate(a->gameObject());
  EXPECT_EQ(ManagerA::Instance(), nullptr);
  // A null result alone could hide an object that was made but not returned, so the scene is
  // searched by name as well.
  EXPECT_EQ(engine::GameObject::Find("ManagerA"), nullptr);
}

TEST_F(SingletonTest, PlainManagerIsMadeOnce) {
  Game::Plain::made = 0;
  auto* p = Game::Plain::Instance();
  EXPECT_EQ(Game::Plain::Instance(), p);
  EXPECT_EQ(Game::Plain::made, 1);
}

TEST_F(SingletonTest, SdkSingletonWithTwoInScenePicksFirstAndLogs) {
  std::vector<std::string> errors;
  auto sub = engine::Debug::logMessageReceived().Add([&](engine::LogType t, const std::string& m) {
    if (t == engine::LogType::Error) errors.push_back(m);
  });
  auto* first = engine::GameObject::Create("one")->AddComponent<Service>();
  engine::GameObject::Create("two")->AddComponent<Service>();
  // Two in the scene is an error that is logged, not thrown: the caller still gets the first, and
  // no object with the generated name is made.
  EXPECT_EQ(Service::GetInstance(), first);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "[Singleton] Something went really wrong - there should never be more than 1 singleton! "
            "Reopening the scene might fix it.");
  EXPECT_EQ(engine::GameObject::Find("(singleton) Torvel.Test.Service"), nullptr);
}

TEST_F(SingletonTest, SdkSingletonDisposeRecreatesButOtherDestructionMeansQuit) {
  Service* s = Service::GetInstance();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->gameObject()->name(), "(singleton) Torvel.Test.Service");
  // Dispose leaves the quit flag off, so the next GetInstance builds a fresh object. Destroying
  // the object directly, as below, sets the flag, and GetInstance then returns null.
  s->Dispose();
  EXPECT_FALSE(Service::Exists());
  Service* fresh = Service::GetInstance();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(Service::applicationIsQuitting());
  engine::Object::DestroyImmediate(fresh->gameObject());
  EXPECT_TRUE(Service::applicationIsQuitting());
  EXPECT_EQ(Service::GetInstance(), nullptr);
  EXPECT_FALSE(Service::Exists());
}

}  // namespace

namespace {

class LookupTest : public kastel::test::EngineTest {};

// A lookup that found none is not repeated until the scene changes, but every way a manager can
// come into the scene is seen by the very next lookup.
TEST_F(LookupTest, SdkSingletonLookupFindsAManagerHoweverItArrives) {
  // arrive brings one Service into the scene by its own route and returns it. Some routes also
  // check on the way that a Service not yet reachable stays unfound.
  struct Case {
    const char* how;
    std::function<Service*()> arrive;
  };
  // Owned outside the table so that the template is still alive when the loop searches; the clone
  // must be found, not the template.
  std::unique_ptr<engine::GameObject> tpl;
  const Case cases[] = {
      {"added to an object in the scene", [] { return engine::GameObject::Create("holder")->AddComponent<Service>(); }},
      {"its inactive holder switched on",
       [] {
         auto* go = engine::GameObject::Create("holder");
         go->SetActive(false);
         auto* s = go->AddComponent<Service>();
         // This miss is remembered too, so switching the holder on has to count as a change of the
         // scene.
         EXPECT_EQ(Service::Instance(), nullptr) << "an inactive holder is not found";
         go->SetActive(true);
         return s;
       }},
      {"a clone of a template made in the scene",
       [&tpl] {
         tpl = engine::GameObject::CreateDetached("template");
         tpl->AddComponent<Service>();
         EXPECT_EQ(Service::Instance(), nullptr) << "a template is in no scene";
         return engine::GameObject::Instantiate(*tpl)->GetComponent<Service>();
       }},
      // The clone outlives what it was made from: it alone is left to be found.
      {"a clone whose template is gone",
       [] {
         auto detached = engine::GameObject::CreateDetached("template");
         detached->AddComponent<Service>();
         auto* s = engine::GameObject::Instantiate(*detached)->GetComponent<Service>();
         detached.reset();
         return s;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Instance only searches and, unlike GetInstance, makes nothing, so null shows that the
    // previous row left no Service behind.
    EXPECT_EQ(Service::Instance(), nullptr);
    EXPECT_EQ(Service::Instance(), nullptr);  // asked again with nothing changed
    Service* s = c.arrive();
    EXPECT_EQ(Service::Instance(), s);
    engine::Object::DestroyImmediate(s->gameObject());
    EXPECT_EQ(Service::Instance(), nullptr) << "a destroyed manager is not kept";
  }
  tpl.reset();
}

}  // namespace
