/*
 * Describes how a screen request travels: callers hand a shared UIDataBase to a layer, which can
 * hold it as scheduled or on its visual stack, while AUIView objects stand for the screens
 * themselves. Layers and views both derive from AUIHideable, so one visibility call serves a
 * single screen or a whole layer. The four concrete layers differ only in the type they set before
 * the common Awake runs. UIService is static and addresses layers by that type, so its callers
 * need no layer pointer.
 */
#pragma once
// A second, self-contained screen system: display layers that queue and stack screens, load their
// views from templates, decide which stacked views stay visible and cache closed ones.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Promise.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"

namespace engine {
class Button;
class Canvas;
class CanvasGroup;
class CanvasScaler;
class GameObject;
class GraphicRaycaster;
class Transform;
}  // namespace engine

namespace Torvel::UI2 {

enum class UILayerType : int32_t { Hud = 1, Popup = 2, Fly = 3, Top = 4 };
enum class UIPriority : int32_t { Enqueue = 0, Foreground = 1 };
enum class UIState : int32_t { None = 0, Scheduled = 1, Visible = 2, Closed = 3 };
enum class UIVisibleType : int32_t { Exclude = 0, Attach = 1, Stand = 2 };

class UIDataBase {
 public:
  virtual ~UIDataBase() = default;
  std::string AssetId;
  std::string UniqueId = "default";
  UIPriority Prio = UIPriority::Enqueue;
  UIState State = UIState::None;
  UIVisibleType VisibleType = UIVisibleType::Exclude;
  bool async = false;
  bool obeyAllocation = false;
  // Two requests for one asset get the same id unless UniqueId differs: asset "Shop" with the
  // default gives "Shop_default". Changing either part later changes the id, since it is built on
  // each call.
  std::string ScreenId() const { return AssetId + "_" + UniqueId; }
  void SetState(UIState s) { State = s; }
};
using DataPtr = std::shared_ptr<UIDataBase>;

class AUIHideable : public engine::MonoBehaviour {
 public:
  bool blocksRaycasts = true;
  bool isVisible = true;
  // Reports the flag, not the group's alpha, so writing isVisible directly changes the answer
  // without touching the group.
  bool IsVisible() const { return isVisible; }
  // Alpha, interactivity and blocking follow the state; true when the visibility changed.
  virtual bool SetViewVisibility(bool state);

 protected:
  engine::CanvasGroup* Group();

 private:
  engine::Ref<engine::CanvasGroup> group_;
};

class AUIView : public AUIHideable {
 public:
  DataPtr data;
  bool caching = false;
  bool IsCaching() const { return caching; }
  virtual std::string ToString() const { return data ? data->ScreenId() : std::string(); }
  virtual void Load() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Unload() = 0;
};

// Leaves Load, Show, Hide and Unload pure, so a concrete panel must supply all four before it can
// be created.
class UIPanelBase : public AUIView {
 public:
  engine::Ref<engine::CanvasGroup> _maskGroup, _mainGroup;
  engine::Ref<engine::Button> closeBtn;
  virtual void SetMaskGroupAlpha(bool show);
  virtual void SetMainGroupAlpha(bool show);
  virtual void OnValidate();
  virtual void ClosePanel();
};

class AUILayer : public AUIHideable {
 public:
  UILayerType type = UILayerType::Popup;
  // A key can hold several views here, while visibleViews has room for one view per key.
  std::map<std::string, std::vector<engine::Ref<AUIView>>> cachedViews;
  std::map<std::string, engine::Ref<AUIView>> visibleViews;
  std::vector<engine::Ref<AUIView>> assetLoadView;
  std::deque<engine::Ref<AUIView>> assetUnLoadView;
  // Requests are shared pointers, so a State change made through the caller's pointer is seen in
  // these lists too.
  std::vector<DataPtr> scheduledDatas;
  std::vector<DataPtr> visualStackDatas;
  engine::Event<AUIView*> OnShowUIEvent, OnHideUIEvent, OnVisibleUIEvent;
  bool adjustScaleBasedOnRatio = true;
  bool pauseEnterScheduled = false;
  engine::Ref<engine::Canvas> canvas_;
  int32_t defaultCanvasSortOrder = 0;
  engine::Ref<engine::GraphicRaycaster> raycaster;
  engine::Ref<engine::CanvasScaler> canvasScaler;

  virtual std::string ToString() const;
  bool SetViewVisibility(bool state) override;
  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  virtual std::shared_ptr<Promises::Promise<AUIView*>> OpenView(DataPtr data);
  virtual void CloseView(DataPtr data);
  virtual void ShowView(AUIView* view);
  virtual void Clear();

  // Returns nothing, so a caller that needs the view or the moment it arrives uses OpenView and
  // its promise.
  void Open(DataPtr data);
  void Close(DataPtr data);
  void SetPauseEnterScheduled(bool isPause);
  // Looks at the stack alone: with three requests waiting in scheduledDatas and none stacked, it
  // is still true.
  bool IsVisualEmpty() const { return visualStackDatas.empty(); }
  bool IsVisual(const DataPtr& data) const;
  std::vector<AUIView*> GetVisibleViews() const;
  AUIView* GetVisibleView(const std::string& screenId) const;
  AUIView* GetCacheView(const std::string& assetId, const std::string& uniqueId = "default");
  int32_t GetCanvasSortOrder() const;
  void SetCanvasSortOrder(int32_t order);
  void ResetCanvasSortOrder() { SetCanvasSortOrder(defaultCanvasSortOrder); }
  engine::Canvas* canvas() const { return canvas_.get(); }
  UILayerType Type() const { return type; }

 protected:
  // The template's instance under this layer; the asset loader, blocking or not.
  virtual void InstantiateTemplate(const std::string& assetId, bool async,
                                   std::function<void(engine::GameObject*)> done);

 private:
  void Push(DataPtr data);
  void DequeueNext();
  std::shared_ptr<Promises::Promise<AUIView*>> GetAsset(DataPtr data);
  void VisibilityPass();
  void UpdateRaycaster();
  bool Stacked(const std::string& screenId) const;
};

class HudLayer : public AUILayer {
 public:
  // The type is set first so that the base Awake already sees Hud and not the default Popup.
  void Awake() override {
    type = UILayerType::Hud;
    AUILayer::Awake();
  }
};
class PopupLayer : public AUILayer {
 public:
  void Awake() override {
    type = UILayerType::Popup;
    AUILayer::Awake();
  }
};
class FlyLayer : public AUILayer {
 public:
  void Awake() override {
    type = UILayerType::Fly;
    AUILayer::Awake();
  }
};
class TopLayer : public AUILayer {
 public:
  void Awake() override {
    type = UILayerType::Top;
    AUILayer::Awake();
  }
};

class UIService {
 public:
  static void Register(AUILayer* panelLayer, UILayerType type);
  static void Unregister(AUILayer* panelLayer, UILayerType type);
  static AUILayer* GetUILayer(UILayerType type);
  static void Close(UILayerType layerType, DataPtr data);
  static inline bool HasInitSuccess = false;
  // The service's events carry the layer type because they are shared by the layers, whereas a
  // layer's own events pass only the view.
  static engine::Event<UILayerType, DataPtr>& OnCloseUIEvent();
  static engine::Event<UILayerType>& OnAllUIClosed();
  static engine::Event<UILayerType, AUIView*>& OnShowUIEvent();
  static engine::Event<UILayerType, AUIView*>& OnHideUIEvent();
  static engine::Event<UILayerType, AUIView*>& OnVisibleUIEvent();
};

const char* LayerTypeName(UILayerType t);

}  // namespace Torvel::UI2
