/*
 * Declares the game-wide refresh bus and the lists in which windows are found by layer and name. A
 * subscription pairs an object handle with a UIElementRefreshEvent, which stores that owner's
 * callbacks and runs them with the invoke parameter. Groups and layers are kept as vectors of name
 * and list pairs, so they hold their order and a lookup walks the entries. Clearing the window
 * lists on a scene change leaves the refresh groups as they are.
 */
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/SingletonMono.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "ui/UI_RegisterData.h"

class UIPanelBase;

namespace TorvelCore {

class UI_Base;

// One owner's listeners in one refresh group; the same callback added twice runs twice.
class UIElementRefreshEvent {
 public:
  // An empty function is accepted here; Invoke skips it, though count() includes it.
  void AddListener(std::function<void(const std::string&)> fn) { listeners_.push_back(std::move(fn)); }
  void Invoke(const std::string& p) const {
    // Listeners run from a copy, so one that adds another while running can't invalidate this
    // loop. The added listener first runs on the next Invoke.
    auto snapshot = listeners_;
    for (auto& f : snapshot)
      if (f) f(p);
  }
  size_t count() const { return listeners_.size(); }

 private:
  std::vector<std::function<void(const std::string&)>> listeners_;
};

// The game-wide refresh-event bus (named groups of owner callbacks) and the window registry.
// The bus is used through the static calls; they act on the single instance.
class UI_Manager : public SingletonMono<UI_Manager> {
 public:
  using Handler = std::function<void(const std::string&)>;
  enum class UIAddType : int32_t { eNone = 0, eMonopolize = 1, eSuperposition = 2 };

  static void RegisterRefreshEvent(engine::GameObject* obj, Handler func,
                                   const std::string& eventGroupName = "default");
  static void RegisterRefreshEvent(UI_Base* obj, Handler func, const std::string& eventGroupName = "default");
  // A bare nullptr is ambiguous between the two pointer overloads; a string literal picks the
  // group-name overload.
  static void UnRegisterRefreshEvent(engine::GameObject* eventOwnerObj);
  static void UnRegisterRefreshEvent(UI_Base* eventOwnerObj);
  static void UnRegisterRefreshEvent(const std::string& eventGroupName);
  // The payload comes first and the group second: InvokeRefreshEvent("shop") passes "shop" as the
  // parameter to group "default". To raise group "shop" with no payload, call
  // InvokeRefreshEvent("", "shop").
  static void InvokeRefreshEvent(const std::string& invokeParameter = "",
                                 const std::string& targetEventGroupName = "default");

  bool RemoveWindowByName(const std::string& layerName, const std::string& windowName, bool releaseObj = true);
  bool RemoveWindowByName(const std::string& windowName, bool releaseObj, float delayTime = 0);
  bool RemoveWindowByObj(engine::GameObject* obj, bool releaseObj = true);
  bool NotifyWindowRunEnterOrOutAction(const std::string& windowName, bool enterActionRun);
  bool NotifyWindowRunEnterOrOutAction(const std::string& layerName, const std::string& windowName,
                                       bool enterActionRun);
  template <class T>
  T* GetWindow(const std::string& windowName, const std::string& layerName) {
    // The search ends at the first entry with this layer name, found or not. Dead handles are
    // skipped, and among windows of equal name the first added to the list wins.
    for (auto& [layer, list] : uiFindWindowsDic_) {
      if (layer != layerName) continue;
      for (auto& w : list)
        if (w && w->name() == windowName) {
          // Asking for GameObject gives the window object itself; another T is looked up as a
          // component on it.
          if constexpr (std::is_same_v<T, engine::GameObject>)
            return w.get();
          else
            return w->template GetComponent<T>();
        }
      return nullptr;
    }
    return nullptr;
  }
  void clearDataWhenSceneChanged() { uiFindWindowsDic_.clear(); }
  std::vector<std::string> GetRegisterLayerNames() const { return uiLayerNameList_; }
  void InitWhenEngineInitialize();
  template <class T>
  void CreateAndAddWindowByName(const std::string&, const std::string&, UIAddType, const std::string& = {},
                                std::function<void(::UIPanelBase*)> = nullptr) {}

  // Group -> owners in the order they joined; owners held by liveness handle.
  struct Owner {
    engine::Ref<engine::GameObject> obj;
    std::shared_ptr<UIElementRefreshEvent> event;
  };
  std::vector<std::pair<std::string, std::vector<Owner>>> uiElementRefreshEventRegisterDic;
  std::vector<std::pair<std::string, std::vector<engine::Ref<engine::GameObject>>>> uiFindWindowsDic_;
  std::vector<std::pair<std::string, int32_t>> uiLayerNameIndexDic_;
  std::vector<std::string> uiLayerNameList_;
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::vector<std::string>>>>>
      uiSceneLayerWindowDic_;

 private:
  std::vector<Owner>* Group(const std::string& name, bool create);
  bool RemoveFrom(std::vector<engine::Ref<engine::GameObject>>& list,
                  const std::function<bool(engine::GameObject*)>& match, bool releaseObj, float delay);
};

}  // namespace TorvelCore

using TorvelCore::UI_Manager;
