/*
 * Covers the refresh bus of UI_Manager, the manager's answers when no window or layer data is
 * registered, and the life cycle of a window. Listeners are registered under an owner object and a
 * group name, and raising a group passes a string to the listeners whose owners are alive and
 * active. The bus tests append to the shared calls vector, so comparing it checks both who ran and
 * in what order.
 */
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "engine/tween/Targets.h"
#include "ui/UINeighbours.h"
#include "ui/UI_Base.h"
#include "ui/UI_Manager.h"
#include "ui/UI_Window.h"
#include "ui/UI_WindowBase.h"

namespace kastel::test {
namespace {

using TorvelCore::UI_Base;

class RefreshBusTest : public UITest {
 protected:
  engine::GameObject* Owner(const std::string& name, engine::GameObject* parent = nullptr) {
    return parent ? Child(parent, name) : engine::GameObject::Create(name, true);
  }
  std::vector<std::string> calls;
};

TEST_F(RefreshBusTest, OwnersRunByOwnActiveFlagAndDestroyedOnesAreDropped) {
  auto* a = Owner("a");
  auto* parent = Owner("parent");
  auto* b = Owner("b", parent);
  auto* c = Owner("c");
  auto add = [&](engine::GameObject* o, const std::string& tag) {
    UI_Manager::RegisterRefreshEvent(
        o, [this, tag](const std::string& p) { calls.push_back(tag + ":" + p); }, "G");
  };
  add(a, "a");
  add(a, "a");  // the same owner twice: one event, two listeners
  add(b, "b");
  add(c, "c");
  parent->SetActive(false);  // b itself stays active: still called
  c->SetActive(false);       // skipped, not removed
  UI_Manager::InvokeRefreshEvent("x", "G");
  EXPECT_EQ(calls, (std::vector<std::string>{"a:x", "a:x", "b:x"}));
  calls.clear();
  c->SetActive(true);
  // Destroy takes effect with the next frame, so a frame has to run before the second raise can
  // find the owner gone.
  engine::Object::Destroy(a);
  RunFrames(1);
  UI_Manager::InvokeRefreshEvent("y", "G");
  EXPECT_EQ(calls, (std::vector<std::string>{"b:y", "c:y"}));
}

TEST_F(RefreshBusTest, UnregisteringByOwnerKeepsTheGroupsAndUnknownGroupsAreSilent) {
  auto* a = Owner("a");
  UI_Manager::RegisterRefreshEvent(
      a, [this](const std::string&) { calls.push_back("1"); }, "G1");
  UI_Manager::RegisterRefreshEvent(
      a, [this](const std::string&) { calls.push_back("2"); }, "G2");
  UI_Manager::InvokeRefreshEvent("", "UnFoldControl");
  UI_Manager::UnRegisterRefreshEvent("NoSuchGroup");
  // Removes the owner's listeners from both groups but leaves the groups themselves, now empty.
  // Passing a group name instead drops the whole group, which is why the count falls from 2 to 1
  // further down.
  UI_Manager::UnRegisterRefreshEvent(a);
  UI_Manager::InvokeRefreshEvent("", "G1");
  UI_Manager::InvokeRefreshEvent("", "G2");
  EXPECT_TRUE(calls.empty());
  auto& groups = UI_Manager::Instance()->uiElementRefreshEventRegisterDic;
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_TRUE(groups[0].second.empty());
  UI_Manager::UnRegisterRefreshEvent(std::string("G1"));
  EXPECT_EQ(groups.size(), 1u);
}

TEST_F(RefreshBusTest, ListenerThatRegistersDuringARaiseIsSafe) {
  auto* a = Owner("a");
  auto* b = Owner("b");
  // A Ref turns false once its object is destroyed, where the raw pointer b would dangle. The
  // listener uses this to do its work on the first raise only.
  engine::Ref<engine::GameObject> bRef(b);
  UI_Manager::RegisterRefreshEvent(
      a,
      [&](const std::string&) {
        calls.push_back("a");
        if (!bRef) return;
        UI_Manager::RegisterRefreshEvent(
            bRef.get(), [&](const std::string&) { calls.push_back("b"); }, "G");
        // The new listener's owner dies while the raise is still running. The bus has to cope with
        // its list growing mid-raise and must not call the listener of a dead owner, so "b" never
        // appears in calls.
        engine::Object::DestroyImmediate(bRef.get());
      },
      "G");
  UI_Manager::InvokeRefreshEvent("", "G");
  UI_Manager::InvokeRefreshEvent("", "G");
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "a"}));
}

TEST_F(RefreshBusTest, WindowRegistryIsEmptyAndRegisterAssetsAreMissing) {
  auto* m = UI_Manager::Instance();
  auto* w = Owner("MainWindow");
  EXPECT_FALSE(m->RemoveWindowByName("Layer", "MainWindow"));
  EXPECT_FALSE(m->RemoveWindowByName("MainWindow", true, 0.5f));
  EXPECT_FALSE(m->RemoveWindowByObj(w));
  EXPECT_FALSE(m->NotifyWindowRunEnterOrOutAction("MainWindow", true));
  EXPECT_FALSE(m->NotifyWindowRunEnterOrOutAction("Layer", "MainWindow", false));
  EXPECT_EQ(m->GetWindow<engine::GameObject>("MainWindow", "Layer"), nullptr);
  m->InitWhenEngineInitialize();
  // Each of the two register assets reports its own load failure, and initialization still
  // returns, leaving an empty layer list.
  EXPECT_TRUE(Logged("UI层级数据加载失败"));
  EXPECT_TRUE(Logged("UI场景关联数据加载失败"));
  EXPECT_TRUE(m->GetRegisterLayerNames().empty());
  EXPECT_EQ(TorvelCore::UI_LayerRegisterData::LoadKey(), "TORVELData/UI_LayerRegisterData.asset");
  EXPECT_EQ(TorvelCore::UI_SceneRegisterData::LoadKey(), "TORVELData/UI_SceneRegisterData.asset");
}

TEST_F(RefreshBusTest, WindowCloseDestroysItsOwnObject) {
  auto* go = Owner("MainWindow");
  auto* w = go->AddComponent<TorvelCore::MainWindow>();
  engine::Ref<engine::GameObject> ref(go);
  w->Hide();
  EXPECT_FALSE(go->activeSelf());
  w->Show();
  EXPECT_TRUE(go->activeSelf());
  w->Close(false);
  // Close does not have to destroy the object at once; the check waits one frame.
  RunFrames(1);
  EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace kastel::test
