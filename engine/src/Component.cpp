/*
 * Drives the life of components: Awake, OnEnable, OnDisable and OnDestroy run from here as the
 * object's active state, the enabled flag or destruction demands. Refresh compares the wanted
 * state with the flags and calls the hooks that are due, while RunDestroyHooks does the final
 * round. Coroutines, delayed calls and registration for running go to the current Runtime and are
 * skipped when there is none. Flags change before the hook they belong to, because a hook may call
 * back into this code.
 */
#include "engine/Component.h"

#include <cstdlib>
#include <typeinfo>

#include <cxxabi.h>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Runtime.h"
#include "engine/Task.h"

namespace engine {

Component::Component(const Component& o) : Object(o) {}

void Component::ReportLossyClone(const Component& from, const char* why) {
  int status = 0;
  // The demangled name is allocated with malloc, so it has to go back through free. When
  // demangling fails, the raw type name is reported.
  char* d = abi::__cxa_demangle(typeid(from).name(), nullptr, nullptr, &status);
  std::string type = status == 0 && d ? d : typeid(from).name();
  std::free(d);
  Debug::LogError("Instantiate: " + type + " on '" + from.name() + "' " + why + "; its clone lost data.");
}
Component::~Component() = default;

Transform* Component::transform() const {
  return gameObject_ ? gameObject_->transform() : nullptr;
}
RectTransform* Component::rectTransform() const {
  return gameObject_ ? gameObject_->rectTransform() : nullptr;
}
const std::string& Component::name() const {
  return gameObject_ ? gameObject_->name() : Object::name();
}
void Component::set_name(std::string n) {
  if (gameObject_)
    gameObject_->set_name(std::move(n));
  else
    Object::set_name(std::move(n));
}
const std::string& Component::tag() const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string kNone = "Untagged";
  return gameObject_ ? gameObject_->tag() : kNone;
}
bool Component::CompareTag(const std::string& t) const {
  return tag() == t;
}

// A component without an object has nothing to be removed from. The transform is refused, and its
// destroy request is withdrawn so that it does not stay marked as dying.
void Component::DestroyNow() {
  if (!gameObject_) return;
  if (gameObject_->transform() == this) {
    Debug::LogError("Can't destroy Transform component of '" + gameObject_->name() + "'.");
    destroyRequested_ = false;
    return;
  }
  // The hooks run while the component is still attached, so they can reach its object and
  // siblings. Removal comes last, as this component may be gone afterwards.
  if (auto* mb = dynamic_cast<MonoBehaviour*>(this)) mb->RunDestroyHooks();
  gameObject_->RemoveComponent(this);
}

// Setting the same value again has no effect. The flag is stored before Refresh, which reads it to
// decide between OnEnable and OnDisable.
void Behaviour::set_enabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  DrawChanges::Mark();
  if (auto* mb = dynamic_cast<MonoBehaviour*>(this)) {
    if (gameObject() && gameObject()->isLive()) mb->Refresh(gameObject()->activeInHierarchy());
  }
  OnEnabledChanged();
}

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && gameObject() && gameObject()->activeInHierarchy();
}

// Clears what the runtime still holds for this component but calls no hooks: by now the derived
// part is destroyed, so its overrides can't be reached.
MonoBehaviour::~MonoBehaviour() {
  if (Runtime* rt = Runtime::Current()) {
    if (running_) rt->UnregisterRunning(this);
    rt->StopRoutinesOf(this);
    rt->CancelInvokes(this);
  }
  CancelTasksOf(this);
}

// With running_ cleared first, an OnDisable that disables the component doesn't run itself again.
// Routines and delayed calls are stopped after OnDisable, which catches those it started.
// OnDestroy is owed only to a behaviour whose Awake ran, and runs once.
void MonoBehaviour::RunDestroyHooks() {
  if (running_) {
    running_ = false;
    if (Runtime* rt = Runtime::Current()) rt->UnregisterRunning(this);
    Guarded([&] { OnDisable(); });
  }
  StopAllCoroutines();
  CancelInvoke();
  CancelTasksOf(this);
  if (awoken_ && !destroyedHook_) {
    destroyedHook_ = true;
    Guarded([&] { OnDestroy(); });
  }
}

// Awake needs just an active object, OnEnable an enabled component as well: a disabled behaviour
// on an active object gets Awake now and OnEnable when it is switched on.
void MonoBehaviour::Refresh(bool active) {
  if (destroyedHook_) return;
  if (active && !awoken_) {
    awoken_ = true;
    Guarded([&] { Awake(); });
    // Awake may have destroyed this very component, and then no further hook may follow.
    if (destroyRequested_ && destroyedHook_) return;
    // Awake may have changed the object's state; what counts is the state now.
    if (!gameObject() || !gameObject()->activeInHierarchy()) active = false;
  }
  bool shouldRun = active && enabled_;
  if (shouldRun && !running_) {
    // Set before OnEnable so that a component disabling itself there gets its OnDisable from the
    // nested call.
    running_ = true;
    if (Runtime* rt = Runtime::Current()) rt->RegisterRunning(this);
    Guarded([&] { OnEnable(); });
  } else if (!shouldRun && running_) {
    running_ = false;
    if (Runtime* rt = Runtime::Current()) rt->UnregisterRunning(this);
    Guarded([&] { OnDisable(); });
  }
  // An inactive object runs no routines.
  if (!active && awoken_) StopAllCoroutines();
}

// Every refusal returns an empty handle, which callers can pass to StopCoroutine without harm. An
// inactive object is also logged as an error.
Coroutine MonoBehaviour::StartCoroutine(Routine routine) {
  Runtime* rt = Runtime::Current();
  if (!rt || !routine.valid()) return Coroutine();
  if (!gameObject() || !gameObject()->activeInHierarchy()) {
    Debug::LogError("Coroutine couldn't be started because the game object '" +
                    (gameObject() ? gameObject()->name() : std::string("?")) + "' is inactive!");
    return Coroutine();
  }
  return Coroutine(rt->StartRoutine(this, std::move(routine)));
}

void MonoBehaviour::StopCoroutine(const Coroutine& handle) {
  if (Runtime* rt = Runtime::Current(); rt && handle) rt->StopRoutine(handle.id());
}

void MonoBehaviour::StopAllCoroutines() {
  if (Runtime* rt = Runtime::Current()) rt->StopRoutinesOf(this);
}

void MonoBehaviour::Invoke(std::function<void()> fn, float seconds) {
  // The -1 in the place of the repeat rate marks a call that happens once.
  if (Runtime* rt = Runtime::Current()) rt->AddInvoke(this, std::move(fn), seconds, -1);
}
void MonoBehaviour::InvokeRepeating(std::function<void()> fn, float seconds, float repeatRate) {
  if (Runtime* rt = Runtime::Current()) rt->AddInvoke(this, std::move(fn), seconds, repeatRate);
}
void MonoBehaviour::CancelInvoke() {
  if (Runtime* rt = Runtime::Current()) rt->CancelInvokes(this);
}

// One handler per method name: registering the name again replaces the earlier handler.
void MonoBehaviour::RegisterMessage(std::string method, std::function<void(const std::string&)> handler) {
  for (auto& m : messages_)
    if (m.first == method) {
      m.second = std::move(handler);
      return;
    }
  messages_.emplace_back(std::move(method), std::move(handler));
}

// False tells the caller that no handler has this name.
bool MonoBehaviour::ReceiveMessage(const std::string& method, const std::string& arg) {
  for (auto& m : messages_)
    if (m.first == method) {
      // A copy: the handler may register more messages (moving this list) or replace itself.
      auto fn = m.second;
      fn(arg);
      return true;
    }
  return false;
}

bool Coroutine::running() const {
  Runtime* rt = Runtime::Current();
  // An empty handle has id 0 and is never running.
  return rt && id_ && rt->RoutineRunning(id_);
}

}  // namespace engine
