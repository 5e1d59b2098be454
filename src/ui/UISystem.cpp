#include "ui/UISystem.h"

#include "core/LogUtils.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace {
const char* kLayerNames[] = {"Normal", "Popup", "TopResouce", "TopPopup", "Dialog", "Loading", "Top"};

engine::GameObject* Stretch(engine::GameObject* go) {
  auto* rt = go->rectTransform();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  return go;
}
}  // namespace

void UISystem::InitSystem() {
  if (hasInit_) return;
  auto* root = engine::GameObject::Create("GameCoreUI", true);
  engine::SceneManager::DontDestroyOnLoad(root);
  root->AddComponent<engine::CanvasScaler>();
  root->AddComponent<engine::Canvas>();
  root->AddComponent<engine::GraphicRaycaster>();
  root_ = root;
  layers_.clear();
  for (const char* name : kLayerNames)
    layers_.emplace_back(Stretch(engine::GameObject::CreateChild(root->transform(), name, true))->transform());
  // The main menu lives on the normal layer and stays hidden until the loader activates it.
  auto* menu = Stretch(engine::GameObject::CreateChild(LayerRoot(UIShowLayer::Normal), "UI_MainMenu", true));
  menu->AddComponent<engine::Image>()->color = engine::Color(0.16f, 0.36f, 0.52f, 1);
  menu->SetActive(false);
  mainMenu_ = menu;
  hasInit_ = true;
}

engine::Transform* UISystem::LayerRoot(UIShowLayer layer) {
  int i = static_cast<int>(layer) - 1;
  if (i < 0 || i >= static_cast<int>(layers_.size())) return root_ ? root_->transform() : nullptr;
  return layers_[i].get();
}

engine::GameObject* UISystem::PopupCanvas() {
  auto* t = LayerRoot(UIShowLayer::Popup);
  return t ? t->gameObject() : nullptr;
}

void UISystem::ShowUI(std::shared_ptr<UIPanelDataBase> data, Callback startCB, Callback endCB) {
  if (!data || data->UIPrefabName.empty()) return;
  queue_.push_back({std::move(data), std::move(startCB), std::move(endCB)});
  if (!showing_) Next();
}

void UISystem::Next() {
  if (showing_ || queue_.empty()) return;
  Request r = std::move(queue_.front());
  queue_.pop_front();
  showing_ = true;
  StartCoroutine(ShowRoutine(std::move(r)));
}

UIPanelBase* UISystem::MakePanel(const UIPanelDataBase& data) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it)
    if (*it && (*it)->gameObject()->name() == data.UIPrefabName) {
      UIPanelBase* p = it->get();
      kept_.erase(it);
      p->transform()->SetParent(LayerRoot(data.uiShowLayer), false);
      return p;
    }
  std::string error;
  engine::GameObject* go = engine::PrefabLoader::Instantiate(data.UIPrefabName, LayerRoot(data.uiShowLayer), &error);
  if (!go) {
    engine::Debug::LogError("[UISystem.ShowUI] can't create " + data.UIPrefabName + ": " + error);
    return nullptr;
  }
  go->set_name(data.UIPrefabName);
  auto* panel = go->GetComponent<UIPanelBase>();
  if (!panel) {
    engine::Debug::LogError("[UISystem.ShowUI] " + data.UIPrefabName + " has no panel component");
    engine::Object::Destroy(go);
  }
  return panel;
}

engine::Routine UISystem::ShowRoutine(Request r) {
  UIPanelBase* panel = MakePanel(*r.data);
  if (panel) {
    engine::Ref<UIPanelBase> ref(panel);
    panel->transform()->SetAsLastSibling();
    panel->UIPanelData = r.data;
    panel->gameObject()->SetActive(true);
    if (!panel->hasInit) {
      panel->hasInit = true;
      panel->OnInitUI();
    }
    open_.push_back(ref);
    panel->IsShowing = true;
    if (r.start) r.start(panel);
    co_await panel->OnShowUI();
    if (ref) {
      ref->IsShowing = false;
      if (r.end) r.end(ref.get());
    }
  }
  showing_ = false;
  Next();
}

void UISystem::HideUI(const std::string& panelName) {
  UIPanelBase* p = nullptr;
  if (!panelName.empty() && TryGetUIOnlyOpen(panelName, p)) HideUI(p);
}

void UISystem::HideUI(UIPanelBase* panel) {
  if (!panel) return;
  StartCoroutine(HideRoutine(engine::Ref<UIPanelBase>(panel)));
}

engine::Routine UISystem::HideRoutine(engine::Ref<UIPanelBase> panel) {
  if (!panel) co_return;
  co_await panel->OnHideUI();
  if (!panel) co_return;
  std::erase_if(open_, [&](const engine::Ref<UIPanelBase>& p) { return !p || p == panel; });
  panel->gameObject()->SetActive(false);
  kept_.push_back(panel);
}

bool UISystem::TryGetUIOnlyOpen(const std::string& panelName, UIPanelBase*& panel) {
  panel = nullptr;
  for (auto it = open_.rbegin(); it != open_.rend(); ++it)
    if (*it && (*it)->gameObject()->name() == panelName) {
      panel = it->get();
      return true;
    }
  return false;
}

bool UISystem::TryGetUI(const std::string& panelName, UIPanelBase*& panel) {
  return TryGetUIOnlyOpen(panelName, panel);
}
