/*
 * Opens and closes screens on a popup layer and checks its waiting queue, its visual stack, its
 * view cache and the events of the UI service. A layer subclass creates its templates in code, so
 * no assets are loaded, and its views merely count their loads. Requests go to the layer directly
 * or through the service, and the tests then look at the layer's lists; frames are run where a
 * view's visibility or caching has to catch up.
 */
#include <map>

#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "ui/UI2.h"

namespace kastel::test {
namespace {

using namespace Torvel::UI2;

class CountingView : public AUIView {
 public:
  // The counts are shared by every view and keyed by asset id, so they outlive a single view and
  // have to be cleared before each test.
  static inline std::map<std::string, int> loads;
  void Load() override { ++loads[data->AssetId]; }
  void Show() override {}
  void Hide() override {}
  void Unload() override {}
};

// A popup layer whose templates are made in code: every asset id gives a counting view.
class CodeLayer : public PopupLayer {
 public:
  int made = 0;

 protected:
  // The callback runs before this method returns, so a template is ready without a frame passing.
  // The id "NoView" yields an object without a view, and only "Cached" yields a view that is kept
  // for reuse.
  void InstantiateTemplate(const std::string& assetId, bool, std::function<void(engine::GameObject*)> done) override {
    ++made;
    auto* go = engine::GameObject::CreateChild(transform(), assetId, true);
    if (assetId != "NoView") go->AddComponent<CountingView>()->caching = assetId == "Cached";
    done(go);
  }
};

class LayeredViewTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    CountingView::loads.clear();
    auto* go = engine::GameObject::Create("PopupLayer", true);
    layer = go->AddComponent<CodeLayer>();
  }
  // Each call makes a new data object, so closing with a fresh one works only because the layer
  // does not match requests by pointer.
  static DataPtr D(const std::string& asset, UIPriority p = UIPriority::Enqueue,
                   UIVisibleType v = UIVisibleType::Exclude) {
    auto d = std::make_shared<UIDataBase>();
    d->AssetId = asset;
    d->Prio = p;
    d->VisibleType = v;
    return d;
  }
  bool Visible(const std::string& asset) const {
    AUIView* v = layer->GetVisibleView(asset + "_default");
    return v && v->IsVisible();
  }
  CodeLayer* layer = nullptr;
};

TEST_F(LayeredViewTest, RegistersAndNamesItself) {
  EXPECT_EQ(layer->ToString(), "PopupPanelLayer");
  EXPECT_EQ(UIService::GetUILayer(UILayerType::Popup), layer);
  auto* second = engine::GameObject::Create("Second", true)->AddComponent<CodeLayer>();
  // The first layer of a type keeps its registration; a second one does not replace it.
  EXPECT_EQ(UIService::GetUILayer(UILayerType::Popup), layer);
  second->OnVisibleUIEvent.Invoke(nullptr);  // no listener: nothing happens
}

TEST_F(LayeredViewTest, ForegroundAndEnqueueRules) {
  layer->Open(D("A"));
  layer->Open(D("B"));  // something is shown: B waits
  EXPECT_EQ(layer->scheduledDatas.size(), 1u);
  layer->Open(D("A", UIPriority::Foreground));  // already shown: nothing
  EXPECT_EQ(layer->visualStackDatas.size(), 1u);
  layer->Open(D("B", UIPriority::Foreground));  // taken out of the queue, shown on top
  EXPECT_TRUE(layer->scheduledDatas.empty());
  EXPECT_EQ(layer->visualStackDatas.back()->AssetId, "B");
  layer->Open(D("C"));
  RunFrames(1);
  UIService::Close(UILayerType::Popup, layer->visualStackDatas.back());
  EXPECT_TRUE(layer->scheduledDatas.size() == 1u);  // A is still stacked: C waits
  // Closing the last stacked screen lets the queue move on, so C is shown without another request.
  UIService::Close(UILayerType::Popup, D("A"));
  EXPECT_EQ(layer->visualStackDatas.size(), 1u);
  EXPECT_EQ(layer->visualStackDatas.back()->AssetId, "C");
}

TEST_F(LayeredViewTest, PauseQueuesObedientRequestsEvenWhenEmpty) {
  layer->SetPauseEnterScheduled(true);
  auto d = D("A");
  // An empty layer would show this request at once; obeying the pause is what sends it to the
  // queue instead.
  d->obeyAllocation = true;
  layer->Open(d);
  EXPECT_TRUE(layer->IsVisualEmpty());
  EXPECT_EQ(d->State, UIState::Scheduled);
  layer->SetPauseEnterScheduled(false);
  EXPECT_TRUE(layer->IsVisual(d));
  EXPECT_EQ(d->State, UIState::Visible);
}

TEST_F(LayeredViewTest, ClosingAQueuedScreenRaisesOnlyTheServiceEvents) {
  // The log is declared before the subscriptions, so it is destroyed after them and outlives the
  // listeners that write to it.
  std::vector<std::string> ev;
  auto s1 = UIService::OnCloseUIEvent().Add([&](UILayerType, DataPtr) { ev.push_back("close"); });
  auto s2 = UIService::OnAllUIClosed().Add([&](UILayerType) { ev.push_back("all"); });
  auto s3 = UIService::OnHideUIEvent().Add([&](UILayerType, AUIView*) { ev.push_back("hide"); });
  layer->SetPauseEnterScheduled(true);
  auto d = D("A");
  d->obeyAllocation = true;
  layer->Open(d);
  // The screen was never shown, so no hide event is raised. It was the only one, so the notice
  // that all are closed follows the close event.
  UIService::Close(UILayerType::Popup, d);
  EXPECT_EQ(ev, (std::vector<std::string>{"close", "all"}));
  EXPECT_TRUE(layer->scheduledDatas.empty());
}

TEST_F(LayeredViewTest, ExcludeCoversAttachButNotStand) {
  layer->Open(D("Stand", UIPriority::Foreground, UIVisibleType::Stand));
  layer->Open(D("Attach", UIPriority::Foreground, UIVisibleType::Attach));
  layer->Open(D("Excl", UIPriority::Foreground, UIVisibleType::Exclude));
  RunFrames(1);
  EXPECT_TRUE(Visible("Excl"));
  EXPECT_FALSE(Visible("Attach"));
  EXPECT_TRUE(Visible("Stand"));
  EXPECT_TRUE(layer->raycaster->enabled());
  // All three views are counted although Attach is hidden, so this list includes views that are
  // covered by another.
  EXPECT_EQ(layer->GetVisibleViews().size(), 3u);
}

TEST_F(LayeredViewTest, CachedViewIsReusedWithoutANewLoadAndBadTemplatesReject) {
  layer->Open(D("Cached", UIPriority::Foreground));
  RunFrames(1);
  UIService::Close(UILayerType::Popup, D("Cached"));
  RunFrames(2);
  EXPECT_EQ(layer->cachedViews["Cached"].size(), 1u);
  layer->Open(D("Cached", UIPriority::Foreground));
  RunFrames(1);
  // Reopening takes the view from the cache: no second template is made and its load hook is not
  // run again.
  EXPECT_EQ(layer->made, 1);
  EXPECT_EQ(CountingView::loads["Cached"], 1);
  EXPECT_TRUE(Visible("Cached"));
  UIService::Close(UILayerType::Popup, D("Cached"));
  bool rejected = false;
  auto d = D("NoView", UIPriority::Foreground);
  // The request is put on the stack by hand because OpenView is called directly here, without
  // going through Open.
  layer->visualStackDatas.push_back(d);
  layer->OpenView(d)->Then([](AUIView* const&) {}, [&](std::exception_ptr) { rejected = true; });
  // No frame is run in between, so the rejection has to arrive during the call itself. The
  // raycaster must also end up off, or an empty layer would go on catching presses.
  EXPECT_TRUE(rejected);
  EXPECT_FALSE(layer->raycaster->enabled());
}

}  // namespace
}  // namespace kastel::test
