/*
 * Builds the UI root, supplies a panel for each show request, and wraps the base class's show and
 * hide sequences with window sounds, menu switching and input control. InitSystem has to run
 * first, because it fills the layer transforms that GetUIParent hands out. A show goes through
 * ShowUI to the base, which calls back into GetOrCreateUI and then CreationHook; a hide comes back
 * through CycleOrDestoryUI. Resident and pooled panels are shared through two static maps keyed by
 * prefab name.
 */
#include "ui/UISystem.h"

#include <mutex>

#include "core/AssetSystem.h"
#include "core/AudioClipSO.h"
#include "core/PlatformHooks.h"
#include "core/Resettable.h"
#include "engine/Clock.h"
#include "engine/DateTime.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "engine/assets/Assets.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Canvas.h"
#include "ui/InputControl.h"
#include "ui/UINeighbours.h"
#include "ui/UIScripts.h"

using Torvel::UI::UIBase;
using Torvel::UI::UIDataBase;

namespace {
// Checks the direct children before descending, and never tests `t` itself. Below that level the
// search is depth first: with children A and B, a match deep under A wins over one directly under
// B. A null start gives null, so one lookup can feed the next.
engine::Transform* FindDeep(engine::Transform* t, const std::string& name) {
  if (!t) return nullptr;
  for (auto& c : t->children())
    if (c->name() == name) return c->transform();
  for (auto& c : t->children())
    if (auto* f = FindDeep(c->transform(), name)) return f;
  return nullptr;
}

// mainUIDict holds the panels that live in the UI root, cycleDict the closed panels waiting for
// reuse. Both hold engine refs that may be empty, so an entry has to be tested before use.
struct Statics {
  std::map<std::string, engine::Ref<UIPanelBase>> mainUIDict;
  std::map<std::string, std::vector<engine::Ref<UIPanelBase>>> cycleDict;
  bool registered = false;
};
Statics& SysStatics() {
  static Statics s;
  core::EnsureReset(&s, s.registered, [] {
    SysStatics().mainUIDict.clear();
    SysStatics().cycleDict.clear();
  });
  return s;
}
}  // namespace

std::map<std::string, engine::Ref<UIPanelBase>>& UISystem::mainUIDict() {
  return SysStatics().mainUIDict;
}
std::map<std::string, std::vector<engine::Ref<UIPanelBase>>>& UISystem::cycleDict() {
  return SysStatics().cycleDict;
}

void UISystem::RegisterScripts() {
  Torvel::UI::RegisterUIScripts();
}

UISystem::UISystem() : uiNeedShowList{"UI_InternalShop", "UIPanel_TopPopup", "UIPanel_Collection"} {}

void UISystem::InitSystem() {
  if (HasInit_) return;
  // Has to come before Instantiate below, since the prefab loader needs the script classes to
  // build layouts that carry them.
  RegisterScripts();
  // Prefab keys are built by the prefab system unless the game installed its own builder.
  if (!engine::assets::Loader::prefabFactory())
    engine::assets::Loader::SetPrefabFactory([](const std::string&, const std::string& path) {
      // A failed build logs its reason here and passes null on, which is why callers of
      // Instantiate test the result.
      std::string error;
      auto go = engine::PrefabLoader::BuildFromFile(path, error);
      if (!go) engine::Debug::LogError(error);
      return go;
    });
  auto* holder = engine::GameObject::Create("UISystem");
  engine::SceneManager::DontDestroyOnLoad(holder);
  engine::GameObject* root = AssetSystem::Instance()->Instantiate("GameCoreUI", holder->transform());
  // HasInit_ is still false on this path, so a later call to InitSystem tries again.
  if (!root) {
    engine::Debug::LogError("[UISystem.InitSystem] can't create GameCoreUI");
    return;
  }
  engine::Transform* rootT = root->transform();
  GameUICoreTran_ = rootT;
  auto canvasOf = [&](const char* name) -> engine::Canvas* {
    auto* t = FindDeep(rootT, name);
    return t ? t->gameObject()->GetComponent<engine::Canvas>() : nullptr;
  };
  chatCanvas_ = canvasOf("ChatCanvas");
  PopupCanvas_ = canvasOf("PopupCanvas");
  // Without a PopupCanvas the layers are searched from the whole root instead, so a missing canvas
  // alone does not stop the setup.
  engine::Transform* popup = PopupCanvas_ ? PopupCanvas_->transform() : rootT;
  auto* pool = engine::GameObject::CreateChild(popup, "PoolRoot", true);
  poolRootTran_ = pool->transform();
  // Asks Instance() on every call instead of capturing the transform, so the hook follows the
  // current system object after a reset.
  core::PlatformHooks::Get().poolRoot = [] { return UISystem::Instance()->poolRootTran(); };
  UICamera_ = root->GetComponentInChildren<engine::Camera>(true);
  auto under = [&](engine::Transform* parent, const char* name) -> engine::Transform* {
    auto* t = FindDeep(parent, name);
    if (!t) engine::Debug::LogError(std::string("[UISystem.InitSystem] GameCoreUI has no ") + name);
    return t;
  };
  // Slot order must match UIShowLayer, because GetUIParent reads slot layer - 1. A missing node is
  // logged and leaves its slot null.
  layerRoots_[0] = under(popup, "Normal");
  layerRoots_[1] = under(popup, "Popup");
  layerRoots_[2] = under(popup, "TopResource");
  if (auto* t = under(popup, "Branch_Slider")) branch_Slider_ = t->gameObject();
  layerRoots_[3] = under(popup, "TopPopup");
  layerRoots_[4] = under(popup, "Dialog");
  layerRoots_[5] = under(popup, "Loading");
  layerRoots_[6] = under(popup, "Top");
  if (auto* t = under(rootT, "UI_MainMenu")) uiMainMenu_ = t->gameObject();
  if (auto* t = under(rootT, "UIPanel_TransitionAnimation")) uiPanel_TransitionAnimation_ = t->gameObject();
  // Searches inside layerRoots_[2], so it must stay after that slot is filled.
  if (auto* t = under(TopResouceRootTran(), "UI_TopResource")) topResourceManager_ = t->gameObject();
  // Scene-resident panels; until their own classes exist they are plain panels.
  auto resident = [](engine::GameObject* go) -> UIPanelBase* {
    if (!go) return nullptr;
    auto* p = go->GetComponent<UIPanelBase>();
    return p ? p : go->AddComponent<UIPanelBase>();
  };
  // A missing object stores an empty ref; GetOrCreateUI then treats the name as not resident and
  // builds it from its prefab.
  mainUIDict().emplace("UI_MainMenu", resident(uiMainMenu_.get()));
  mainUIDict().emplace("UI_TopResource", resident(topResourceManager_.get()));
  HasInit_ = true;
}

// Layers 1 to 7 map to slots 0 to 6, so layer 3 gives the "TopResource" node. Any other value
// falls back to the UI root.
engine::Transform* UISystem::GetUIParent(UIShowLayer layer) const {
  auto i = static_cast<int32_t>(layer);
  if (i >= 1 && i <= 7) return layerRoots_[i - 1].get();
  return GameUICoreTran_.get();
}

bool UISystem::UIIsNeedShowTop(const std::string& uiName) const {
  for (auto& n : uiNeedShowList)
    if (n == uiName) return true;
  return false;
}

void UISystem::ShowUI(std::shared_ptr<UIDataBase> data, bool CanSameAsLast, Callback startCB, Callback endCB) {
  if (!data) return;
  if (CanSameAsLast) {
    // Ticks of now, kept strictly increasing: two requests in one frame of a still clock differ too.
    static int64_t last = 0;
    int64_t ticks = engine::DateTime::UtcNow().Ticks();
    // With `last` at 500, a reading of 500 or even 480 gives 501, so a clock that is set back
    // cannot repeat an id either.
    last = ticks > last ? ticks : last + 1;
    data->SetUniqueID(std::to_string(last));
  }
  ShowUI(std::move(data), std::move(startCB), std::move(endCB));
}

void UISystem::ShowUI(std::shared_ptr<UIDataBase> data, Callback startCB, Callback endCB) {
  if (!data || data->UIPrefabName.empty()) return;
  // Copied before `data` is moved away below; the end callback runs later and needs its own name.
  std::string name = data->UIPrefabName;
  Callback end = [this, name, endCB](UIBase* panel) {
    if (name != "UIPanel_ShowRewards") UINeighbours::PlayEffect(&AudioClipSO::Window_Open);
    CheckInputControl();
    if (endCB) endCB(panel);
    if (name == "UIPanel_Merge" && uiMainMenu_) uiMainMenu_->SetActive(false);
  };
  StartShowUI(std::move(data), std::move(startCB), std::move(end), [this](UIBase* p) { CreationHook(p); });
}

// Runs from ShowSequence after the panel is made but before it gets its data or joins the open
// list, so list.back() is still the previous top panel. That panel is hidden unless it is of type
// BASE or the new one is a Tip.
void UISystem::CreationHook(UIBase* panel) {
  panel->SetMainGroupAlpha(false);
  panel->SetMaskGroupAlpha(false, false);
  auto* np = dynamic_cast<UIPanelBase*>(panel);
  const auto& list = _uiList();
  if (!np || list.empty() || !list.back()) return;
  auto* top = dynamic_cast<UIPanelBase*>(list.back().get());
  if (!top || top->uiType == UIPanelBase::UIType::BASE || np->uiType == UIPanelBase::UIType::Tip) return;
  // ShowSequence activates the panel again once it has joined the open list, so it stays out of
  // sight during its init frame.
  np->gameObject()->SetActive(false);
  HideUI(top);
}

// The menu comes back when the hide of UIPanel_Merge starts, while ShowUI turns it off only when
// the show has ended. If the base refuses the hide because the panel is already hiding, none of
// these callbacks run.
void UISystem::HideUI(UIBase* panel, Callback startCB, Callback endCB) {
  if (!panel) {
    engine::Debug::LogWarning("popup UI is null.");
    return;
  }
  std::string name = panel->UIPanelData ? panel->UIPanelData->UIPrefabName : std::string();
  Callback start = [this, name, startCB](UIBase* p) {
    if (name == "UIPanel_Merge" && uiMainMenu_) uiMainMenu_->SetActive(true);
    if (startCB) startCB(p);
    UINeighbours::PlayEffect(&AudioClipSO::Window_Close);
  };
  Callback end = [this, endCB](UIBase* p) {
    CheckInputControl();
    if (endCB) endCB(p);
  };
  Base::HideUI(panel, std::move(start), std::move(end));
}

UIBase* UISystem::GetOrCreateUI(const std::shared_ptr<UIDataBase>& data) {
  const std::string& name = data->UIPrefabName;
  // A resident panel keeps its place in the hierarchy: it is neither reparented nor moved among
  // its siblings. The flag keeps CycleOrDestoryUI from pooling it.
  if (auto it = mainUIDict().find(name); it != mainUIDict().end() && it->second) {
    it->second->IsAlwaysInHierarchy = true;
    return it->second.get();
  }
  auto* pd = dynamic_cast<UIPanelDataBase*>(data.get());
  // Typed panel data carries the layer as an enum; plain data has only its name, which is
  // converted.
  UIShowLayer layer = pd ? pd->UIShowLayer : UIShowLayerFromName(data->UIShowLayer);
  engine::Transform* parent = GetUIParent(layer);
  UIPanelBase* panel = nullptr;
  auto pooled = cycleDict().find(name);
  if (pooled != cycleDict().end() && !pooled->second.empty() && pooled->second.front()) {
    // Taken from the front while CycleOrDestoryUI appends at the back, so the panel that has
    // waited longest is reused first.
    panel = pooled->second.front().get();
    pooled->second.erase(pooled->second.begin());
    panel->transform()->SetParent(parent, false);
  } else {
    engine::GameObject* go = AssetSystem::Instance()->Instantiate(name, parent);
    if (!go) return nullptr;
    panel = go->GetComponent<UIPanelBase>();
    if (!panel) {
      // Every panel layout carries its panel class; one without is refused, not half-shown.
      engine::Debug::LogError("[UISystem.GetOrCreateUI] " + name + " has no panel component");
      engine::Object::Destroy(go);
      return nullptr;
    }
  }
  panel->transform()->SetAsLastSibling();
  // Cleared so that CycleOrDestoryUI may pool this panel when it closes.
  panel->IsAlwaysInHierarchy = false;
  return panel;
}

void UISystem::CycleOrDestoryUI(UIBase* panel) {
  panel->gameObject()->SetActive(false);
  if (!panel->NeedCycle) {
    engine::Object::Destroy(panel->gameObject());
    return;
  }
  if (panel->IsAlwaysInHierarchy) return;
  auto* p = dynamic_cast<UIPanelBase*>(panel);
  // The key must be the prefab name that GetOrCreateUI looks up. The panel stays under its old
  // layer parent until it is reused and reparented.
  if (p && panel->UIPanelData) cycleDict()[panel->UIPanelData->UIPrefabName].emplace_back(p);
}

// Called when a show or a hide ends. HideSequence removes the panel from the open list before its
// end callback, so closing the last panel gives a count of 0 here and input comes back on.
void UISystem::CheckInputControl() {
  using Merge::Velbrin::Contorls::InputControl;
  if (!InputControl::CheckInstance()) return;
  bool none = OpenCount() == 0;
  if (UINeighbours::isTutoring && UINeighbours::isTutoring() && UINeighbours::setMenuInputActive) {
    // Under a guide's dim the menu's own input stays off (no swipe or tab moves the pages beneath);
    // the guide's end switches it on when no panel is left open.
    UINeighbours::setMenuInputActive(none);
    InputControl::Instance()->SetActive(false);
    return;
  }
  InputControl::Instance()->SetActive(none);
}
