#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/SingletonMono.h"
#include "engine/Object.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Transform;
class GameObject;
}  // namespace engine

// Least form of the panel system: one root canvas with the seven layer roots, panels made from
// their prefab key, shown one at a time (later requests wait in a queue) and kept for reuse.
class UISystem : public SingletonMono<UISystem> {
 public:
  using Callback = std::function<void(UIPanelBase*)>;

  void InitSystem();
  bool HasInit() const { return hasInit_; }
  bool HasInShowingUI() const { return showing_; }
  bool HasUIInShow() const { return showing_ || !open_.empty(); }

  void ShowUI(std::shared_ptr<UIPanelDataBase> data, Callback startCB = nullptr, Callback endCB = nullptr);
  void HideUI(const std::string& panelName);
  void HideUI(UIPanelBase* panel);
  bool TryGetUI(const std::string& panelName, UIPanelBase*& panel);
  bool TryGetUIOnlyOpen(const std::string& panelName, UIPanelBase*& panel);

  engine::Transform* LayerRoot(UIShowLayer layer);
  engine::Transform* topRootTran() { return LayerRoot(UIShowLayer::Top); }
  engine::Transform* loadingRootTran() { return LayerRoot(UIShowLayer::Loading); }
  engine::GameObject* PopupCanvas();
  // The main menu's root object (activated by the loader); its pages come with the main menu.
  engine::GameObject* uiMainMenu() { return mainMenu_.get(); }

 private:
  struct Request {
    std::shared_ptr<UIPanelDataBase> data;
    Callback start, end;
  };
  engine::Routine ShowRoutine(Request r);
  engine::Routine HideRoutine(engine::Ref<UIPanelBase> panel);
  void Next();
  UIPanelBase* MakePanel(const UIPanelDataBase& data);

  bool hasInit_ = false;
  bool showing_ = false;
  engine::Ref<engine::GameObject> root_, mainMenu_;
  std::vector<engine::Ref<engine::Transform>> layers_;
  std::vector<engine::Ref<UIPanelBase>> open_;
  std::vector<engine::Ref<UIPanelBase>> kept_;
  std::deque<Request> queue_;
};
