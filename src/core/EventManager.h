#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/EventHandler.h"

namespace Sorvex {

// The game's static bus: events raised by name, either global or scoped to one owner.
class EventManager {
 public:
  template <class... Args>
  using Handler = core::EventHandler<Args...>;

  template <class... Args>
  static void RegisterEvent(const std::string& eventName, const std::type_identity_t<Handler<Args...>>& handler) {
    Global().Add(eventName, handler, false);
  }
  template <class... Args>
  static void RegisterEvent(const core::EventOwner& owner, const std::string& eventName,
                            const std::type_identity_t<Handler<Args...>>& handler) {
    // Scoped lists take duplicates: registering twice runs twice.
    OwnerTable(owner, true)->Add(eventName, handler, true);
  }
  template <class... Args>
  static void UnregisterEvent(const std::string& eventName, const std::type_identity_t<Handler<Args...>>& handler) {
    Global().Remove(eventName, handler);
  }
  template <class... Args>
  static void UnregisterEvent(const core::EventOwner& owner, const std::string& eventName,
                              const std::type_identity_t<Handler<Args...>>& handler) {
    if (auto* t = OwnerTable(owner, false)) t->Remove(eventName, handler);
  }

  // Calls the list when its signature is exactly the one of these arguments; errors reach the caller.
  template <class... A>
  static void ExecuteEvent(const std::string& eventName, A&&... args) {
    Run<core::EventArg<A>...>(Global(), eventName, std::forward<A>(args)...);
  }
  template <class... A>
  static void ExecuteEvent(const core::EventOwner& owner, const std::string& eventName, A&&... args) {
    if (auto* t = OwnerTable(owner, false)) Run<core::EventArg<A>...>(*t, eventName, std::forward<A>(args)...);
  }

  // For tests: whether a name is known, and whether it holds no handler.
  static bool HasEvent(const std::string& eventName) { return Global().Contains(eventName); }
  static bool HoldsNone(const std::string& eventName) { return Global().HoldsNone(eventName); }
  static void ResetForTests();

 private:
  template <class... Args, class... A>
  static void Run(const core::EventTable& table, const std::string& name, A&&... args) {
    auto list = table.template Find<Args...>(name);
    if (!list) return;
    for (auto& h : list->items)
      if (h.alive()) h(args...);
  }
  struct OwnerEntry {
    core::EventOwner owner;
    std::unique_ptr<core::EventTable> table;
  };
  static core::EventTable& Global();
  static core::EventTable* OwnerTable(const core::EventOwner& owner, bool create);
  static std::unordered_map<const void*, OwnerEntry>& Owners();
};

}  // namespace Sorvex

namespace Torvel::EventManager {

// The SDK module's bus: one typed argument, global names only; a failing handler never reaches the
// caller.
class EventManager {
 public:
  template <class T>
  using Handler = core::EventHandler<T>;

  template <class T>
  static void RegisterEvent(const std::string& eventName, const std::type_identity_t<Handler<T>>& handler) {
    Global().Add(eventName, handler, false);
  }
  template <class T>
  static void UnregisterEvent(const std::string& eventName, const std::type_identity_t<Handler<T>>& handler) {
    Global().Remove(eventName, handler);
  }
  template <class A>
  static void ExecuteEvent(const std::string& eventName, A&& arg) {
    try {
      auto list = Global().Find<core::EventArg<A>>(eventName);
      if (!list) return;
      for (auto& h : list->items)
        if (h.alive()) h(arg);
    } catch (...) {
    }
  }
  static void ResetForTests();

 private:
  static core::EventTable& Global();
};

}  // namespace Torvel::EventManager
