/*
 * Runs panels through show and hide as coroutines and keeps the list of open panels, newest last,
 * next to a queue of waiting requests. StartShowUI marks the request's id as showing and starts
 * ShowSequence, which gets the panel from the concrete system, initializes it, adds it to the list
 * and waits for its show routine. HideSequence waits for the hide routine, removes the panel,
 * hands it back to the concrete system and then tries the queue. Callbacks can destroy a panel
 * midway, so the sequences hold it in an engine ref and test it again.
 */
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Resettable.h"
#include "core/SystemMonoEvent.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "ui/UIBase.h"
#include "ui/UIDataBase.h"

namespace Torvel::UI {

// The open-panel list, the show queue and the show/hide sequences shared by every panel system.
// One set of state per concrete system type T.
template <class T>
class UISystemBase {
 public:
  using Callback = std::function<void(UIBase*)>;
  virtual ~UISystemBase() = default;

  // Creates the system on first use but does not initialize it; InitSystem is a separate call.
  static T* Instance() {
    State& s = St();
    if (!s.Instance) s.Instance.reset(new T());
    return s.Instance.get();
  }

  bool HasInit() const { return HasInit_; }

  virtual void InitSystem() { HasInit_ = true; }

  virtual void ShowUI(std::shared_ptr<UIDataBase> data, Callback startCB = nullptr, Callback endCB = nullptr) {
    StartShowUI(std::move(data), std::move(startCB), std::move(endCB), nullptr);
  }

  // Looks only among the open panels, so a name that is queued or not yet in the list does
  // nothing. The panel overload it calls is virtual, so the concrete system's override takes part.
  virtual void HideUI(const std::string& uiName, Callback startCB = nullptr, Callback endCB = nullptr) {
    if (uiName.empty()) return;
    UIBase* panel = nullptr;
    if (UISystemBase::template TryGetUI<UIBase>(uiName, panel)) HideUI(panel, std::move(startCB), std::move(endCB));
  }

  virtual void HideUI(UIBase* panel, Callback startCB = nullptr, Callback endCB = nullptr) {
    if (!panel || panel->IsHiding) return;
    // Stops a show in progress before hiding. Emptying ShowRoutine and IsShowing tells the waiting
    // ShowSequence that it was interrupted, so it skips its end callbacks.
    if (panel->IsShowing && panel->ShowRoutine.running()) {
      StopOn(panel, panel->ShowRoutine);
      panel->ShowRoutine = {};
      panel->IsShowing = false;
      St().CurrentShowingUIUniqueID.clear();
    }
    // Runs on the host, not the panel, because the sequence goes on after the panel is deactivated
    // or destroyed.
    Host()->StartCoroutine(HideSequence(engine::Ref<UIBase>(panel), std::move(startCB), std::move(endCB)));
  }

  virtual void AddToWaitShowList(std::shared_ptr<UIDataBase> data) {
    if (!data || data->UIPrefabName.empty()) return;
    State& s = St();
    const std::string& against =
        s._waitShowUIQueue.empty() ? s.CurrentShowingUIUniqueID : s._waitShowUIQueue.front()->UIUniqueID();
    if (against == data->UIUniqueID()) return;
    s._waitShowUIQueue.push_back(std::move(data));
    TryShowWaitShowUI();
  }

  // Starts at most one request, and only when no panel is open. It is tried when a request is
  // queued and again at the end of each hide, so the queue advances one panel at a time.
  virtual void TryShowWaitShowUI() {
    State& s = St();
    if (s._waitShowUIQueue.empty() || OpenCount() > 0) return;
    // An id made only of whitespace counts as no show in progress.
    if (s.CurrentShowingUIUniqueID.find_first_not_of(" \t\r\n") != std::string::npos) return;
    auto head = std::move(s._waitShowUIQueue.front());
    // Popped before ShowUI, so the request is no longer waiting if ShowUI leads back into the
    // queue.
    s._waitShowUIQueue.pop_front();
    ShowUI(std::move(head));
  }

  // Only the given panel keeps its mask on. With A, B and C open from the bottom and C shown, C
  // ends with (true, true), B gets (false, true) and A gets (false, false), provided A and B have
  // AutoChangeMaskAlphaWhenCovered set.
  virtual void ShowCurrentMaskGroup(UIBase* panel) {
    if (!panel) return;
    panel->SetMaskGroupAlpha(false, false);
    panel->SetMaskGroupAlpha(true, true);
    bool first = true;
    ForEachBelow(panel, [&](UIBase* p) {
      p->SetMaskGroupAlpha(false, first);
      first = false;
    });
  }

  // Hands the mask to the next panel down. Hiding C above B and A gives C (false, true), B (true,
  // true) and A (false, false), again only for panels that dim when covered.
  virtual void HideCurrentMaskGroup(UIBase* panel) {
    if (!panel) return;
    panel->SetMaskGroupAlpha(false, true);
    bool first = true;
    ForEachBelow(panel, [&](UIBase* p) {
      p->SetMaskGroupAlpha(first, first);
      first = false;
    });
  }

  // Searches from the newest panel down, so of two open panels with the same name the later one is
  // found. A panel of the right name but another type is passed over, and `out` is null on
  // failure.
  template <class U>
  bool TryGetUI(const std::string& uiName, U*& out) {
    out = nullptr;
    if (uiName.empty()) return false;
    auto& list = St()._uiList;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (U* u = Match<U>(*it, uiName)) {
        out = u;
        return true;
      }
    return false;
  }

  // Results run from the top panel down, and a panel is added once even if its name is repeated in
  // `uiNames`. When nothing matches, `out` keeps its old content, unlike in TryGetUI.
  template <class U>
  bool TryGetUIList(const std::vector<std::string>& uiNames, std::vector<U*>& out) {
    if (uiNames.empty()) return false;
    std::vector<U*> found;
    auto& list = St()._uiList;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      for (auto& n : uiNames)
        if (U* u = Match<U>(*it, n)) {
          found.push_back(u);
          break;
        }
    if (found.empty()) return false;
    out = std::move(found);
    return true;
  }

  template <class U>
  bool IsFirstUI(const std::string& uiName, U*& out) {
    out = nullptr;
    auto& list = St()._uiList;
    if (list.empty()) return false;
    out = Match<U>(list.back(), uiName);
    return out != nullptr;
  }

  virtual UIBase* GetOrCreateUI(const std::shared_ptr<UIDataBase>& data) = 0;
  virtual void CycleOrDestoryUI(UIBase* panel) = 0;

  void HideAllUI() {
    // Works on a copy, because hiding can change the open list during the loop.
    auto list = St()._uiList;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (*it) HideUI(it->get());
  }
  bool HasInShowingUI() const { return !St().CurrentShowingUIUniqueID.empty(); }
  bool HasUIInShow() const { return HasInShowingUI() || OpenCount() > 0; }
  bool HasUI() const { return HasUIInShow() || !St()._waitShowUIQueue.empty(); }

  // Read access for the concrete system and for tests.
  static const std::vector<engine::Ref<UIBase>>& _uiList() { return St()._uiList; }
  static size_t WaitShowCount() { return St()._waitShowUIQueue.size(); }
  static const std::string& CurrentShowingUIUniqueID() { return St().CurrentShowingUIUniqueID; }

 protected:
  bool HasInit_ = false;

  // Step B: a show never waits for another panel's show; only the same request is suppressed.
  void StartShowUI(std::shared_ptr<UIDataBase> data, Callback startCB, Callback endCB, Callback createHook) {
    if (!data || data->UIPrefabName.empty()) return;
    State& s = St();
    // The same id is dropped while it is marked as showing, and neither callback is called for it.
    // A request with a fresh id gets through.
    if (s.CurrentShowingUIUniqueID == data->UIUniqueID()) return;
    s.CurrentShowingUIUniqueID = data->UIUniqueID();
    const uint64_t serial = ++s.showSerial;
    Host()->StartCoroutine(
        ShowSequence(std::move(data), std::move(startCB), std::move(endCB), std::move(createHook), serial));
  }

  // Skips refs whose panel is gone, since such entries stay in the list until the next hide sweeps
  // them out.
  static int32_t OpenCount() {
    int32_t n = 0;
    for (auto& p : St()._uiList)
      if (p) ++n;
    return n;
  }

  static engine::MonoBehaviour* Host() { return Torvel::Common::SystemMonoEvent::Instance(); }

 private:
  struct State {
    std::unique_ptr<T> Instance;
    std::vector<engine::Ref<UIBase>> _uiList;
    std::deque<std::shared_ptr<UIDataBase>> _waitShowUIQueue;
    std::string CurrentShowingUIUniqueID;
    // Counts shows, so a sequence that ends late only clears the mark it set itself.
    uint64_t showSerial = 0;
    bool registered = false;
  };
  static State& St() {
    static State s;
    // showSerial is left out of the reset on purpose of its use: it keeps counting, so a
    // ShowingMark from before the reset cannot match a show started after it.
    core::EnsureReset(&s, s.registered, [] {
      State& st = St();
      st._uiList.clear();
      st._waitShowUIQueue.clear();
      st.CurrentShowingUIUniqueID.clear();
      st.Instance.reset();
    });
    return s;
  }

  // A panel without data never matches, as its name comes from that data. A wrong type gives null
  // as well.
  template <class U>
  static U* Match(const engine::Ref<UIBase>& p, const std::string& name) {
    if (!p || !p->UIPanelData || p->UIPanelData->UIPrefabName != name) return nullptr;
    return dynamic_cast<U*>(p.get());
  }

  // Open panels from the top down, skipping `self`, that dim when covered.
  static void ForEachBelow(UIBase* self, const std::function<void(UIBase*)>& fn) {
    // Copied so that `fn` may change the open list without breaking the iteration.
    auto list = St()._uiList;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (*it && it->get() != self && (*it)->AutoChangeMaskAlphaWhenCovered) fn(it->get());
  }

  // Panel routines run on the panel itself while it is active, so they never outlive it.
  static engine::Coroutine StartOn(UIBase* panel, engine::Routine r) {
    if (panel->gameObject()->activeInHierarchy()) return panel->StartCoroutine(std::move(r));
    return Host()->StartCoroutine(std::move(r));
  }
  static void StopOn(UIBase* panel, const engine::Coroutine& c) { panel->StopCoroutine(c); }

  // Every way a show ends (finished, its panel destroyed, the routine stopped) clears the showing mark
  // it set, or the wait queue would never run again.
  struct ShowingMark {
    uint64_t serial;
    ~ShowingMark() {
      State& st = St();
      if (st.showSerial == serial) st.CurrentShowingUIUniqueID.clear();
    }
  };

  // Everything is passed by value because the coroutine outlives the StartShowUI call; references
  // to its arguments would dangle after the first wait.
  engine::Routine ShowSequence(std::shared_ptr<UIDataBase> data, Callback startCB, Callback endCB, Callback createHook,
                               uint64_t serial) {
    State& s = St();
    ShowingMark mark{serial};
    engine::Ref<UIBase> panel(GetOrCreateUI(data));
    if (!panel) {
      s.CurrentShowingUIUniqueID.clear();
      co_return;
    }
    if (createHook) createHook(panel.get());
    // Tested after the hook, and again after later callbacks and waits, because any of them may
    // destroy the panel.
    if (!panel) co_return;
    panel->IsShowing = true;
    panel->IsHiding = false;
    if (startCB) startCB(panel.get());
    panel->OnSetUIData(data);
    // Only a panel that is not yet initialized spends this extra frame. It is not in the open list
    // during it, so OpenCount does not include it yet.
    if (!panel->IsInit) {
      panel->OnInitUI();
      co_await engine::NextFrame{};
      if (!panel) co_return;
    }
    s._uiList.push_back(panel);
    ShowCurrentMaskGroup(panel.get());
    // Must come before StartOn, which runs the routine on the panel only if it is active in the
    // hierarchy. A creation hook may have switched it off.
    if (!panel->gameObject()->activeSelf()) panel->gameObject()->SetActive(true);
    if (data->ShowStartCallBack) data->ShowStartCallBack(panel.get());
    if (!panel) co_return;
    // The handle is kept as a local so that its id can be compared after the wait: a hide, or a
    // newer show of this panel, replaces ShowRoutine.
    engine::Coroutine mine = StartOn(panel.get(), panel->OnShowUI());
    panel->ShowRoutine = mine;
    co_await engine::WaitWhile{[mine] { return mine.running(); }};
    // A hide that stopped the show took over: the interrupted show ends without its end steps.
    if (!panel || panel->ShowRoutine.id() != mine.id() || !panel->IsShowing) co_return;
    panel->ShowRoutine = {};
    panel->IsShowing = false;
    if (data->ShowEndCallBack) data->ShowEndCallBack(panel.get());
    s.CurrentShowingUIUniqueID.clear();
    if (endCB) endCB(panel.get());
  }

  engine::Routine HideSequence(engine::Ref<UIBase> panel, Callback startCB, Callback endCB) {
    if (!panel) co_return;
    panel->IsHiding = true;
    if (startCB) startCB(panel.get());
    if (!panel) co_return;
    HideCurrentMaskGroup(panel.get());
    // Holds the data alive through the whole hide, so HideEndCallBack can still be reached if the
    // panel's own pointer changes during the wait.
    std::shared_ptr<UIDataBase> data = panel->UIPanelData;
    if (data && data->HideStartCallBack) data->HideStartCallBack(panel.get());
    if (!panel) co_return;
    engine::Coroutine mine = StartOn(panel.get(), panel->OnHideUI());
    panel->HideRoutine = mine;
    co_await engine::WaitWhile{[mine] { return mine.running(); }};
    UIBase* raw = panel.get();
    // Also sweeps out refs to panels that were destroyed elsewhere. It comes before the end
    // callbacks, so they see an open count without this panel.
    std::erase_if(St()._uiList, [raw](const engine::Ref<UIBase>& p) { return !p || p.get() == raw; });
    if (panel) {
      panel->HideRoutine = {};
      panel->IsHiding = false;
      if (data && data->HideEndCallBack) data->HideEndCallBack(panel.get());
    }
    if (panel && panel->gameObject()->activeSelf()) panel->gameObject()->SetActive(false);
    // Comes after HideEndCallBack, which therefore still gets the panel before it is pooled or
    // destroyed.
    if (panel) CycleOrDestoryUI(panel.get());
    // Runs even when the panel was destroyed on the way, so the callback has to accept null.
    if (endCB) endCB(panel.get());
    // Last, so that the end callbacks have finished before a waiting request can start.
    TryShowWaitShowUI();
  }
};

}  // namespace Torvel::UI
