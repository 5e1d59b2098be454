/*
 * Keeps the UI's shared tables: refresh listeners by group and owner, open windows by layer, and
 * the layer and scene data loaded at start. A refresh call finds its group and invokes the event
 * of each live, active owner in it. Window calls search the layer lists by name or object, then
 * remove a window or start its enter or out action. The tables are lists of pairs searched from
 * front to back, so where names repeat, the first match decides.
 */
#include "ui/UI_Manager.h"

#include <set>

#include "core/AddressableSystem.h"
#include "engine/Debug.h"
#include "ui/RefreshGroups.h"
#include "ui/UI_Base.h"
#include "ui/UI_Window.h"

namespace TorvelCore {

namespace {
// A group outside the list is a typo or a forgotten row: said once per name.
void NoteUnlisted(const std::string& group) {
  static std::set<std::string> noted;
  // The insert is reached only for unlisted names, and its result is false for a name already
  // noted, which keeps the warning from repeating.
  if (IsRefreshGroup(group) || !noted.insert(group).second) return;
  engine::Debug::LogWarning("[UI_Manager] refresh group \"" + group + "\" is not in KASTEL_REFRESH_GROUPS");
}
}  // namespace

// Returns a pointer into the table, or null for an unknown group when create is false. Adding or
// erasing groups may move the entries, so do not keep the pointer across such a call.
std::vector<UI_Manager::Owner>* UI_Manager::Group(const std::string& name, bool create) {
  for (auto& [g, owners] : uiElementRefreshEventRegisterDic)
    if (g == name) return &owners;
  if (!create) return nullptr;
  uiElementRefreshEventRegisterDic.emplace_back(name, std::vector<Owner>{});
  return &uiElementRefreshEventRegisterDic.back().second;
}

// An owner has one event per group: a second registration adds its listener to that event, so
// removing the owner removes all its listeners together. A null owner is ignored.
void UI_Manager::RegisterRefreshEvent(engine::GameObject* obj, Handler func, const std::string& eventGroupName) {
  if (!obj) return;
  NoteUnlisted(eventGroupName);
  auto* owners = Instance()->Group(eventGroupName, true);
  for (auto& o : *owners)
    if (o.obj.get() == obj) {
      o.event->AddListener(std::move(func));
      return;
    }
  auto ev = std::make_shared<UIElementRefreshEvent>();
  ev->AddListener(std::move(func));
  owners->push_back({engine::Ref<engine::GameObject>(obj), std::move(ev)});
}

void UI_Manager::RegisterRefreshEvent(UI_Base* obj, Handler func, const std::string& eventGroupName) {
  if (obj) RegisterRefreshEvent(obj->gameObject(), std::move(func), eventGroupName);
}

// Takes the owner out of all groups and clears destroyed owners on the way. The groups themselves
// stay, even when empty.
void UI_Manager::UnRegisterRefreshEvent(engine::GameObject* eventOwnerObj) {
  for (auto& [g, owners] : Instance()->uiElementRefreshEventRegisterDic)
    std::erase_if(owners, [&](const Owner& o) { return !o.obj || o.obj.get() == eventOwnerObj; });
}

void UI_Manager::UnRegisterRefreshEvent(UI_Base* eventOwnerObj) {
  if (eventOwnerObj) UnRegisterRefreshEvent(eventOwnerObj->gameObject());
}

// Drops the whole group with the listeners of all its owners.
void UI_Manager::UnRegisterRefreshEvent(const std::string& eventGroupName) {
  std::erase_if(Instance()->uiElementRefreshEventRegisterDic, [&](const auto& e) { return e.first == eventGroupName; });
}

void UI_Manager::InvokeRefreshEvent(const std::string& invokeParameter, const std::string& targetEventGroupName) {
  NoteUnlisted(targetEventGroupName);
  auto* owners = Instance()->Group(targetEventGroupName, false);
  if (!owners) return;
  // A destroyed owner is dropped and never called; listeners may change the group meanwhile.
  std::erase_if(*owners, [](const Owner& o) { return !o.obj; });
  // The copy shares each event, so an event stays alive even if its listener unregisters the
  // owner. Owners added during the calls wait for the next invoke. Owners removed meanwhile are
  // still called if their object is alive and active. Inactive owners are skipped but stay
  // registered.
  auto snapshot = *owners;
  for (auto& o : snapshot)
    if (o.obj && o.obj->activeSelf()) o.event->Invoke(invokeParameter);
}

bool UI_Manager::RemoveFrom(std::vector<engine::Ref<engine::GameObject>>& list,
                            const std::function<bool(engine::GameObject*)>& match, bool releaseObj, float delay) {
  // Removes the first match and returns at once, as erase invalidates the iterator. The object
  // pointer is taken before that, because the list entry is gone when Destroy needs it. With
  // releaseObj false the object leaves the list but lives on.
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (!*it || !match(it->get())) continue;
    engine::GameObject* go = it->get();
    list.erase(it);
    if (releaseObj) engine::Object::Destroy(go, delay);
    return true;
  }
  return false;
}

bool UI_Manager::RemoveWindowByName(const std::string& layerName, const std::string& windowName, bool releaseObj) {
  for (auto& [layer, list] : uiFindWindowsDic_)
    if (layer == layerName)
      return RemoveFrom(
          list, [&](engine::GameObject* g) { return g->name() == windowName; }, releaseObj, 0);
  return false;
}

// Stops after one removal: if two layers hold a window of this name, the one in the later layer
// stays.
bool UI_Manager::RemoveWindowByName(const std::string& windowName, bool releaseObj, float delayTime) {
  for (auto& [layer, list] : uiFindWindowsDic_)
    if (RemoveFrom(
            list, [&](engine::GameObject* g) { return g->name() == windowName; }, releaseObj, delayTime))
      return true;
  return false;
}

bool UI_Manager::RemoveWindowByObj(engine::GameObject* obj, bool releaseObj) {
  for (auto& [layer, list] : uiFindWindowsDic_)
    if (RemoveFrom(
            list, [&](engine::GameObject* g) { return g == obj; }, releaseObj, 0))
      return true;
  return false;
}

bool UI_Manager::NotifyWindowRunEnterOrOutAction(const std::string& windowName, bool enterActionRun) {
  for (auto& [layer, list] : uiFindWindowsDic_)
    if (NotifyWindowRunEnterOrOutAction(layer, windowName, enterActionRun)) return true;
  return false;
}

// True means that a live window of this name with a UI_Window component was found and told to run.
// It does not show that a tween started, since the duration returned by the action is dropped.
bool UI_Manager::NotifyWindowRunEnterOrOutAction(const std::string& layerName, const std::string& windowName,
                                                 bool enterActionRun) {
  for (auto& [layer, list] : uiFindWindowsDic_) {
    if (layer != layerName) continue;
    for (auto& w : list) {
      if (!w || w->name() != windowName) continue;
      auto* win = w->GetComponent<UI_Window>();
      if (!win) continue;
      if (enterActionRun)
        win->RunEnterAction();
      else
        win->RunOutAction();
      return true;
    }
  }
  return false;
}

// Meant to run once, because the names and windows are appended to what the tables already hold.
// Missing layer data is logged and loading goes on with the scenes; missing scene data ends the
// method.
void UI_Manager::InitWhenEngineInitialize() {
  auto* assets = Torvel::Addressable::AddressableSystem::Instance();
  std::shared_ptr<UI_LayerRegisterData> layers = UI_LayerRegisterData::getData();
  if (layers) {
    for (size_t i = 0; i < layers->dataList_.size(); ++i) {
      const std::string& n = layers->dataList_[i].registName_;
      bool found = false;
      for (auto& [k, v] : uiLayerNameIndexDic_)
        if (k == n) {
          // A layer's index is its position in dataList_, and a repeated name takes the last one:
          // A, B, A gives A = 2 and B = 1, while uiLayerNameList_ receives all three.
          v = static_cast<int32_t>(i);
          found = true;
        }
      if (!found) uiLayerNameIndexDic_.emplace_back(n, static_cast<int32_t>(i));
      uiLayerNameList_.push_back(n);
    }
    engine::Debug::Log("UI层级数据加载完毕");
  } else {
    engine::Debug::LogError("UI层级数据加载失败");
  }
  (void)assets;
  std::shared_ptr<UI_SceneRegisterData> scenes = UI_SceneRegisterData::getData();
  if (!scenes) {
    engine::Debug::LogError("UI场景关联数据加载失败");
    return;
  }
  for (auto& scene : scenes->dataList_) {
    auto* entry = static_cast<std::vector<std::pair<std::string, std::vector<std::string>>>*>(nullptr);
    for (auto& [path, layersOf] : uiSceneLayerWindowDic_)
      if (path == scene.scenePath_) entry = &layersOf;
    if (!entry) {
      uiSceneLayerWindowDic_.emplace_back(scene.scenePath_,
                                          std::vector<std::pair<std::string, std::vector<std::string>>>{});
      // Taken after the insertion, because growing the table may move its entries.
      entry = &uiSceneLayerWindowDic_.back().second;
    }
    for (auto& [layer, windows] : scene.sceneLayerDic_) {
      std::vector<std::string>* list = nullptr;
      for (auto& [l, w] : *entry)
        if (l == layer) list = &w;
      if (!list) {
        entry->emplace_back(layer, std::vector<std::string>{});
        list = &entry->back().second;
      }
      // Scenes with the same path share one entry, and windows of the same layer are joined in
      // data order, with duplicates kept.
      list->insert(list->end(), windows.begin(), windows.end());
    }
  }
  engine::Debug::Log("UI场景关联数据加载完毕");
}

}  // namespace TorvelCore
