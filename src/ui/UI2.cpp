/*
 * Shows panels on layers and tells listeners what was shown, hidden or closed. A layer keeps a
 * stack of open data and a queue of waiting data, with ScreenId tying both to the views; Open
 * picks one of them, and Push starts loading the view. A loaded view waits in assetLoadView until
 * Update shows it, and a closed one in assetUnLoadView until Update caches or destroys it. Layers
 * register with UIService in Awake, and the service passes their events on with the layer type
 * added.
 */
#include "ui/UI2.h"

#include <algorithm>
#include <stdexcept>

#include "core/AssetSystem.h"
#include "core/Resettable.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"

namespace Torvel::UI2 {

const char* LayerTypeName(UILayerType t) {
  switch (t) {
    case UILayerType::Hud:
      return "Hud";
    case UILayerType::Popup:
      return "Popup";
    case UILayerType::Fly:
      return "Fly";
    case UILayerType::Top:
      return "Top";
  }
  return "";
}

// --- hideables and views ----------------------------------------------------------------------

engine::CanvasGroup* AUIHideable::Group() {
  if (!group_) {
    group_ = GetComponent<engine::CanvasGroup>();
    if (!group_) group_ = gameObject()->AddComponent<engine::CanvasGroup>();
  }
  return group_.get();
}

// Hides by alpha and input flags while the object stays active. The result says whether the state
// changed, so that ShowView, CloseView and VisibilityPass raise OnVisibleUIEvent just for real
// changes.
bool AUIHideable::SetViewVisibility(bool state) {
  engine::CanvasGroup* g = Group();
  g->set_alpha(state ? 1.0f : 0.0f);
  g->set_interactable(state && blocksRaycasts);
  g->blocksRaycasts = state && blocksRaycasts;
  bool changed = isVisible != state;
  isVisible = state;
  return changed;
}

void UIPanelBase::SetMaskGroupAlpha(bool show) {
  if (_maskGroup && _maskGroup->alpha() != (show ? 1.0f : 0.0f)) _maskGroup->set_alpha(show ? 1.0f : 0.0f);
}
void UIPanelBase::SetMainGroupAlpha(bool show) {
  if (_mainGroup && _mainGroup->alpha() != (show ? 1.0f : 0.0f)) _mainGroup->set_alpha(show ? 1.0f : 0.0f);
}
void UIPanelBase::OnValidate() {
  auto groupOf = [this](const char* n) -> engine::CanvasGroup* {
    auto* t = transform()->Find(n);
    return t ? t->gameObject()->GetComponent<engine::CanvasGroup>() : nullptr;
  };
  if (!_mainGroup) _mainGroup = groupOf("MainGroup");
  if (!_maskGroup) _maskGroup = groupOf("MaskGroup");
}
void UIPanelBase::ClosePanel() {
  AUILayer* layer =
      transform()->parent() ? transform()->parent()->gameObject()->GetComponentInParent<AUILayer>() : nullptr;
  UIService::Close(layer ? layer->Type() : UILayerType::Popup, data);
}

// --- layers -----------------------------------------------------------------------------------

std::string AUILayer::ToString() const {
  return std::string(LayerTypeName(type)) + "PanelLayer";
}

bool AUILayer::SetViewVisibility(bool state) {
  bool changed = AUIHideable::SetViewVisibility(state);
  if (changed) UpdateRaycaster();
  return changed;
}

void AUILayer::Awake() {
  UIService::Register(this, type);
  canvas_ = GetComponent<engine::Canvas>();
  if (!canvas_) canvas_ = gameObject()->AddComponent<engine::Canvas>();
  defaultCanvasSortOrder = canvas_->sortingOrder();
  raycaster = GetComponent<engine::GraphicRaycaster>();
  if (!raycaster) raycaster = gameObject()->AddComponent<engine::GraphicRaycaster>();
  canvasScaler = GetComponent<engine::CanvasScaler>();
  if (adjustScaleBasedOnRatio && canvasScaler) {
    float ratio =
        static_cast<float>(engine::Screen::width()) / static_cast<float>(std::max(1, engine::Screen::height()));
    // Above 16:9 the scale follows the height, otherwise the width: 2400 x 1080 gives a ratio of
    // 2.22 and so 1, while 1920 x 1080 does not exceed the limit and gives 0.
    canvasScaler->matchWidthOrHeight = ratio > 1.7777778f ? 1.0f : 0.0f;
  }
}

void AUILayer::OnDestroy() {
  UIService::Unregister(this, type);
}

bool AUILayer::Stacked(const std::string& id) const {
  return std::any_of(visualStackDatas.begin(), visualStackDatas.end(),
                     [&](const DataPtr& d) { return d->ScreenId() == id; });
}

bool AUILayer::IsVisual(const DataPtr& data) const {
  return data && Stacked(data->ScreenId());
}

// Chooses between stack and queue. During a pause, data with obeyAllocation is queued whatever its
// priority. Otherwise Foreground goes on top of the stack at once, and Enqueue waits while the
// stack holds something: with A open, Enqueue B and C leaves B, C waiting, and Foreground D lies
// above A. A ScreenId already on the stack is not pushed again, and a repeat that has to wait
// replaces the queued data but keeps its turn.
void AUILayer::Open(DataPtr data) {
  if (!data) return;
  std::string id = data->ScreenId();
  auto queued = [&] {
    return std::find_if(scheduledDatas.begin(), scheduledDatas.end(),
                        [&](const DataPtr& d) { return d->ScreenId() == id; });
  };
  if (pauseEnterScheduled && data->obeyAllocation) {
    if (auto it = queued(); it != scheduledDatas.end())
      *it = data;
    else {
      data->SetState(UIState::Scheduled);
      scheduledDatas.push_back(data);
    }
    return;
  }
  if (data->Prio == UIPriority::Foreground) {
    std::erase_if(scheduledDatas, [&](const DataPtr& d) { return d->ScreenId() == id; });
    if (Stacked(id)) return;
    Push(data);
  } else if (data->Prio == UIPriority::Enqueue) {
    if (auto it = queued(); it != scheduledDatas.end()) {
      *it = data;
      return;
    }
    if (!visualStackDatas.empty()) {
      if (Stacked(id)) return;
      data->SetState(UIState::Scheduled);
      scheduledDatas.push_back(data);
      return;
    }
    Push(data);
  }
}

void AUILayer::Push(DataPtr data) {
  // State and stack entry come before the load, because GetAsset's callback drops an async view
  // whose id is not on the stack or whose data is Closed.
  data->SetState(UIState::Visible);
  visualStackDatas.push_back(data);
  OpenView(data);
}

// Matches by ScreenId, so the caller may pass other data than was opened. Data that is merely
// queued is removed without touching a view. Stacked data is marked Closed before it leaves, which
// lets a load still under way discard its result.
void AUILayer::Close(DataPtr data) {
  if (!data) return;
  std::string id = data->ScreenId();
  std::erase_if(scheduledDatas, [&](const DataPtr& d) { return d->ScreenId() == id; });
  if (!Stacked(id)) return;
  for (auto& d : visualStackDatas)
    if (d->ScreenId() == id) d->SetState(UIState::Closed);
  std::erase_if(visualStackDatas, [&](const DataPtr& d) { return d->ScreenId() == id; });
  CloseView(data);
  DequeueNext();
}

void AUILayer::DequeueNext() {
  // One waiting panel at a time, oldest first, and just when the stack is empty: with B and C
  // queued, closing A pushes B and C stays.
  if (!visualStackDatas.empty() || scheduledDatas.empty()) return;
  DataPtr next = scheduledDatas.front();
  scheduledDatas.erase(scheduledDatas.begin());
  Push(next);
}

void AUILayer::SetPauseEnterScheduled(bool isPause) {
  pauseEnterScheduled = isPause;
  if (!isPause) DequeueNext();
}

void AUILayer::InstantiateTemplate(const std::string& assetId, bool async,
                                   std::function<void(engine::GameObject*)> done) {
  if (async)
    AssetSystem::Instance()->InstantiateAsync(assetId, transform(), done);
  else
    done(AssetSystem::Instance()->Instantiate(assetId, transform()));
}

std::shared_ptr<Promises::Promise<AUIView*>> AUILayer::GetAsset(DataPtr data) {
  auto promise = std::make_shared<Promises::Promise<AUIView*>>();
  // A cached view is handed out again without another Load. The last one added is taken, after
  // dead references at the end are dropped, and it gets the new data.
  auto& cache = cachedViews[data->AssetId];
  while (!cache.empty() && !cache.back()) cache.pop_back();
  if (!cache.empty()) {
    AUIView* v = cache.back().get();
    cache.pop_back();
    v->data = data;
    promise->Resolve(v);
    return promise;
  }
  engine::Ref<AUILayer> self(this);
  bool async = data->async;
  InstantiateTemplate(data->AssetId, async, [self, data, promise, async](engine::GameObject* go) {
    if (!go) {
      // A template that can't be made rejects; nothing is half-shown.
      promise->Reject(std::runtime_error("[AUILayer]The asset '" + data->AssetId + "' could not be instantiated."));
      return;
    }
    auto* view = go->GetComponent<AUIView>();
    if (!view) {
      engine::Object::Destroy(go);
      promise->Reject(std::runtime_error("[AUILayer]The loaded asset '" + data->AssetId + "' doesn't have on it."));
      return;
    }
    // An async load can finish late: its panel may have been closed, or another load may already
    // have supplied a view for the same ScreenId. Either way the new object is destroyed, so a
    // screen does not get two views.
    if (async && self) {
      if (!self->IsVisual(data) || data->State == UIState::Closed) {
        view->SetViewVisibility(false);
        engine::Object::Destroy(go);
        promise->Reject(std::runtime_error("result.State == Statuses.Rejected || data.UIState == Statuses.Closed"));
        return;
      }
      if (self->visibleViews.count(data->ScreenId()) && self->visibleViews[data->ScreenId()]) {
        view->SetViewVisibility(false);
        engine::Object::Destroy(go);
        promise->Reject(std::runtime_error(" or loading this.visibleViews existed!"));
        return;
      }
    }
    view->data = data;
    view->SetViewVisibility(false);
    go->SetActive(true);
    view->Load();
    promise->Resolve(view);
  });
  return promise;
}

std::shared_ptr<Promises::Promise<AUIView*>> AUILayer::OpenView(DataPtr data) {
  auto p = GetAsset(data);
  engine::Ref<AUILayer> self(this);
  std::string id = data->ScreenId();
  p->Then(
      [self, id](AUIView* const& v) {
        if (!self || !v) return;
        self->visibleViews[id] = v;
        self->assetLoadView.emplace_back(v);
      },
      [](std::exception_ptr) {});
  return p;
}

void AUILayer::ShowView(AUIView* view) {
  if (!view) return;
  if (view->SetViewVisibility(true)) OnVisibleUIEvent.Invoke(view);
  view->Show();
  OnShowUIEvent.Invoke(view);
  // The view was made visible above without regard to the stack; this pass hides it again if an
  // Exclude view covers it.
  VisibilityPass();
  UpdateRaycaster();
}

void AUILayer::CloseView(DataPtr data) {
  auto it = data ? visibleViews.find(data->ScreenId()) : visibleViews.end();
  if (it != visibleViews.end() && it->second) {
    AUIView* v = it->second.get();
    v->Hide();
    // Removed before the events, so listeners that look up the screen no longer find it; v holds
    // the pointer because erasing invalidates the iterator.
    visibleViews.erase(it);
    OnHideUIEvent.Invoke(v);
    if (v->SetViewVisibility(false)) OnVisibleUIEvent.Invoke(v);
    // A view closed before its first Update must not be shown by it.
    std::erase_if(assetLoadView, [v](const engine::Ref<AUIView>& r) { return r.get() == v; });
    assetUnLoadView.emplace_back(v);
  } else if (it != visibleViews.end()) {
    visibleViews.erase(it);
  }
  VisibilityPass();
  UpdateRaycaster();
}

// Walks from the top of the stack down; once an Exclude view is met, those below are hidden unless
// they are Stand. With plain A, Exclude B and plain C from bottom to top, C and B show and A does
// not. Entries without a loaded view are skipped, so a panel that is still loading hides nothing
// yet.
void AUILayer::VisibilityPass() {
  bool covered = false;
  std::vector<AUIView*> changed;
  for (auto it = visualStackDatas.rbegin(); it != visualStackDatas.rend(); ++it) {
    const DataPtr& d = *it;
    if (d->State == UIState::Closed) continue;
    AUIView* v = GetVisibleView(d->ScreenId());
    if (!v) continue;
    bool show = d->VisibleType == UIVisibleType::Stand ? true : !covered;
    if (v->SetViewVisibility(show)) changed.push_back(v);
    if (d->VisibleType == UIVisibleType::Exclude) covered = true;
  }
  // Raised after the walk, bottom view first, so a listener that opens or closes panels does not
  // disturb the loop over the stack.
  for (auto it = changed.rbegin(); it != changed.rend(); ++it) OnVisibleUIEvent.Invoke(*it);
  if (!visualStackDatas.empty())
    if (AUIView* top = GetVisibleView(visualStackDatas.back()->ScreenId())) top->transform()->SetAsLastSibling();
}

void AUILayer::UpdateRaycaster() {
  if (raycaster) raycaster->set_enabled(!visibleViews.empty());
}

void AUILayer::Update() {
  // Moved out first: a view added by a listener during ShowView lands in the emptied list and
  // waits for the next frame.
  auto loaded = std::move(assetLoadView);
  assetLoadView.clear();
  for (auto& v : loaded)
    if (v) ShowView(v.get());
  if (!assetUnLoadView.empty()) {
    // One closed view is handled per frame. Until its turn it is not in the cache, so reopening
    // its screen cannot reuse it.
    engine::Ref<AUIView> v = assetUnLoadView.front();
    assetUnLoadView.pop_front();
    if (v) {
      if (v->caching && v->data)
        cachedViews[v->data->AssetId].push_back(v);
      else {
        v->Unload();
        engine::Object::Destroy(v->gameObject(), 1.0f);
      }
    }
  }
}

void AUILayer::Clear() {
  try {
    // CloseView erases from visibleViews, hence the copy. An exception from a view or listener
    // ends this loop early but is swallowed, so the containers below are still emptied. Queued
    // panels are dropped, not opened.
    auto views = visibleViews;
    for (auto& [id, v] : views)
      if (v && v->data) CloseView(v->data);
  } catch (...) {
  }
  visibleViews.clear();
  scheduledDatas.clear();
  visualStackDatas.clear();
}

std::vector<AUIView*> AUILayer::GetVisibleViews() const {
  std::vector<AUIView*> out;
  for (auto& d : visualStackDatas)
    if (AUIView* v = GetVisibleView(d->ScreenId())) out.push_back(v);
  return out;
}

AUIView* AUILayer::GetVisibleView(const std::string& screenId) const {
  auto it = visibleViews.find(screenId);
  return it == visibleViews.end() ? nullptr : it->second.get();
}

AUIView* AUILayer::GetCacheView(const std::string& assetId, const std::string& uniqueId) {
  // Relies on ScreenId being the asset id, an underscore and the unique id; with another format an
  // open view is missed.
  if (AUIView* v = GetVisibleView(assetId + "_" + uniqueId)) return v;
  auto it = cachedViews.find(assetId);
  if (it == cachedViews.end()) return nullptr;
  while (!it->second.empty()) {
    engine::Ref<AUIView> v = it->second.back();
    // Taken out of the cache, so GetAsset cannot hand the same view to a panel as well.
    it->second.pop_back();
    if (v) return v.get();
  }
  return nullptr;
}

int32_t AUILayer::GetCanvasSortOrder() const {
  return canvas_ ? canvas_->sortingOrder() : 0;
}
void AUILayer::SetCanvasSortOrder(int32_t order) {
  if (canvas_ && canvas_->sortingOrder() != order) canvas_->set_sortingOrder(order);
}

// --- service ----------------------------------------------------------------------------------

namespace {
struct Entry {
  engine::Ref<AUILayer> layer;
  engine::Subscription show, hide, visible;
};
struct ServiceState {
  std::map<UILayerType, Entry> panelLayers;
  bool registered = false;
};
ServiceState& Svc() {
  static ServiceState s;
  core::EnsureReset(&s, s.registered, [] { Svc().panelLayers.clear(); });
  return s;
}
}  // namespace

engine::Event<UILayerType, DataPtr>& UIService::OnCloseUIEvent() {
  static engine::Event<UILayerType, DataPtr> e;
  return e;
}
engine::Event<UILayerType>& UIService::OnAllUIClosed() {
  static engine::Event<UILayerType> e;
  return e;
}
engine::Event<UILayerType, AUIView*>& UIService::OnShowUIEvent() {
  static engine::Event<UILayerType, AUIView*> e;
  return e;
}
engine::Event<UILayerType, AUIView*>& UIService::OnHideUIEvent() {
  static engine::Event<UILayerType, AUIView*> e;
  return e;
}
engine::Event<UILayerType, AUIView*>& UIService::OnVisibleUIEvent() {
  static engine::Event<UILayerType, AUIView*> e;
  return e;
}

void UIService::Register(AUILayer* panelLayer, UILayerType type) {
  auto& layers = Svc().panelLayers;
  if (!panelLayer) return;
  if (auto it = layers.find(type); it != layers.end() && it->second.layer) return;
  Entry e;
  e.layer = panelLayer;
  e.show = panelLayer->OnShowUIEvent.Add([type](AUIView* v) { OnShowUIEvent().Invoke(type, v); });
  e.hide = panelLayer->OnHideUIEvent.Add([type](AUIView* v) { OnHideUIEvent().Invoke(type, v); });
  e.visible = panelLayer->OnVisibleUIEvent.Add([type](AUIView* v) { OnVisibleUIEvent().Invoke(type, v); });
  layers[type] = std::move(e);
}

void UIService::Unregister(AUILayer* panelLayer, UILayerType type) {
  auto& layers = Svc().panelLayers;
  auto it = layers.find(type);
  // A layer that was refused registration, because another of its type was there first, must not
  // remove that one's entry.
  if (it == layers.end() || it->second.layer.get() != panelLayer) return;
  layers.erase(it);
}

AUILayer* UIService::GetUILayer(UILayerType type) {
  auto& layers = Svc().panelLayers;
  auto it = layers.find(type);
  return it == layers.end() ? nullptr : it->second.layer.get();
}

void UIService::Close(UILayerType layerType, DataPtr data) {
  AUILayer* layer = GetUILayer(layerType);
  if (!layer) return;
  layer->Close(data);
  OnCloseUIEvent().Invoke(layerType, data);
  // Checked after the layer's Close, which may already have pushed the next queued panel; the
  // event is then not raised.
  if (layer->IsVisualEmpty()) OnAllUIClosed().Invoke(layerType);
}

}  // namespace Torvel::UI2
