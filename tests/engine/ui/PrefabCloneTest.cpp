// Scripts that can't be copied (they hold a Subscription) still clone with every registered field.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/Debug.h"
#include "engine/Event.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

using namespace engine;

namespace kastel::test {
namespace {

// One event shared by all code here, built on first use. Each Awake adds a listener to it, so a
// single Invoke shows how many live scripts subscribed.
Event<>& Bus() {
  static Event<> bus;
  return bus;
}

struct PanelBase : MonoBehaviour {
  int32_t layer = 0;  // registered through the derived class
};

// Stands for a panel script that can't be cloned with a copy constructor. It mixes plain fields, a
// field of its base class, a raw widget pointer and a Ref, so the clone test covers each way a
// member is registered.
class Listening : public PanelBase {
 public:
  std::string title;
  int32_t count = 0;
  Button* btn_ok = nullptr;
  Ref<Text> t_label;
  Subscription sub;  // move-only: the class has no copy constructor
  int32_t heard = 0;
  bool awakeSawButton = false;
  // Notes whether the button was already bound when the script woke. The listener captures this,
  // so its Subscription is kept as a member beside the counter it changes.
  void Awake() override {
    awakeSawButton = btn_ok != nullptr;
    sub = Bus().Add([this] { ++heard; });
  }
};
// Holds up the premise of the tests: if the class became copyable, a clone could be made by plain
// copying and they would no longer show that the registered fields are carried.
static_assert(!std::is_copy_constructible_v<Listening>);

// Set through a function, and not copyable: a clone could not carry `mode`.
class Opaque : public MonoBehaviour {
 public:
  Subscription sub;
  int32_t mode = 0;
};

// Neither registered nor copyable.
class Unlisted : public MonoBehaviour {
 public:
  Subscription sub;
  int32_t value = 0;
};

class PrefabClone : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    ScriptRegistry::Register<Listening>("Listening")
        .Field("title", &Listening::title)
        .Field("count", &Listening::count)
        .Field("layer", &PanelBase::layer)
        .Bind("btn_ok", &Listening::btn_ok)
        .Bind("t_label", &Listening::t_label);
    // A setter is a function that writes mode from JSON. It gives no member pointer through which
    // a clone could read the value back.
    ScriptRegistry::Register<Opaque>("Opaque").Setter(
        "mode", [](Opaque& o, const nlohmann::json& v) { return ScriptRegistry::AssignScalar(o.mode, v); });
  }
  void TearDown() override {
    // The registry outlasts a single test, so it is emptied here to keep these classes out of the
    // next one.
    ScriptRegistry::Clear();
    UITest::TearDown();
  }
  // The child names match the names given to Bind, which is how the two widgets find their
  // members.
  static constexpr const char* kPanel = R"({
    "name": "UI_Listen",
    "components": [ { "script": "Listening", "fields": { "title": "Hello", "count": 3, "layer": 2 } } ],
    "children": [
      { "name": "t_label", "components": [ { "type": "Text", "text": "Hi" } ] },
      { "name": "btn_ok", "components": [ { "type": "Image" }, { "type": "Button" } ] }
    ]
  })";
};

TEST_F(PrefabClone, ScriptWithSubscriptionKeepsFieldsAndWidgets) {
  std::string error;
  auto tpl = PrefabLoader::BuildFromJson(kPanel, "UI_Listen", error);
  ASSERT_TRUE(tpl) << error;
  GameObject* canvas = MakeCanvas();
  std::vector<Listening*> clones;
  for (int i = 0; i < 2; ++i) {
    GameObject* go = GameObject::Instantiate(*tpl, canvas->transform());
    auto* l = go->GetComponent<Listening>();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->title, "Hello");
    EXPECT_EQ(l->count, 3);
    EXPECT_EQ(l->layer, 2);
    ASSERT_TRUE(l->btn_ok);
    EXPECT_TRUE(l->btn_ok->transform()->IsChildOf(go->transform()));  // its own button, not the template's
    ASSERT_TRUE(l->t_label);
    EXPECT_EQ(l->t_label->text, "Hi");
    EXPECT_TRUE(l->t_label->transform()->IsChildOf(go->transform()));
    EXPECT_TRUE(l->awakeSawButton);
    clones.push_back(l);
  }
  // Both clones are alive here, so one call must reach each exactly once. A listener left by the
  // template would not show in these counters, which belong to the clones.
  Bus().Invoke();
  EXPECT_EQ(clones[0]->heard, 1);  // each clone subscribed once, the template never did
  EXPECT_EQ(clones[1]->heard, 1);

  // A clone of a live object takes the values it has now, and its enabled state.
  clones[0]->count = 9;
  // The source is now a live clone with count 9 instead of the prefab's 3, so the next copy shows
  // whether values come from the object or from the JSON.
  clones[0]->set_enabled(false);
  GameObject* again = GameObject::Instantiate(*clones[0]->gameObject(), canvas->transform());
  auto* l = again->GetComponent<Listening>();
  EXPECT_EQ(l->count, 9);
  EXPECT_FALSE(l->enabled());
  EXPECT_TRUE(l->btn_ok->transform()->IsChildOf(again->transform()));
}

TEST_F(PrefabClone, ScriptThatCantBeClonedFaithfullyFailsTheLoad) {
  std::string error;
  auto tpl = PrefabLoader::BuildFromJson(R"({ "components": [ { "script": "Opaque", "fields": { "mode": 1 } } ] })",
                                         "UI_Opaque", error);
  EXPECT_FALSE(tpl);
  EXPECT_NE(error.find("Prefab 'UI_Opaque'"), std::string::npos) << error;
  EXPECT_NE(error.find("Opaque"), std::string::npos) << error;
  EXPECT_NE(error.find("'mode'"), std::string::npos) << error;
}

TEST_F(PrefabClone, UnregisteredComponentThatLosesDataIsReported) {
  std::vector<std::string> errors;
  // The subscription is held in a local for the whole test, since the errors are gathered while
  // Instantiate runs below.
  Subscription s = Debug::logMessageReceived().Add([&](LogType t, const std::string& m) {
    if (t == LogType::Error) errors.push_back(m);
  });
  auto tpl = GameObject::CreateDetached("Plain");
  tpl->AddComponent<Unlisted>()->value = 4;
  // Cloning an unregistered script reports one error naming the class and the object, whereas a
  // registered script with a setter already fails at load.
  GameObject::Instantiate(*tpl);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Unlisted"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("'Plain'"), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace kastel::test
