#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Object.h"

namespace core {

// The argument type a call site implies: literals travel as std::string, like the text they are.
template <class T>
using EventArg =
    std::conditional_t<std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>,
                       std::string, std::decay_t<T>>;

// One callable of a bus list, with an identity (target object and function) so the same handler can
// be found again to remove it. A handler made from a member of an engine object is never called once
// that object is destroyed.
template <class... Args>
class EventHandler {
 public:
  using Fn = std::function<void(Args...)>;

  EventHandler() = default;
  // A free function: its identity is the function itself.
  EventHandler(void (*fn)(Args...)) : fn_(std::make_shared<const Fn>(fn)) { std::memcpy(key_.data(), &fn, sizeof(fn)); }
  // A lambda or other callable: copies of this handler are the same handler.
  template <class F, class = std::enable_if_t<std::is_invocable_v<F&, Args...> &&
                                              !std::is_same_v<std::decay_t<F>, EventHandler> &&
                                              !std::is_pointer_v<std::decay_t<F>>>>
  EventHandler(F&& f) {
    if constexpr (std::is_convertible_v<F, void (*)(Args...)>) {
      // A lambda without captures is one function: its identity is that function.
      void (*p)(Args...) = f;
      fn_ = std::make_shared<const Fn>(p);
      std::memcpy(key_.data(), &p, sizeof(p));
    } else {
      fn_ = std::make_shared<const Fn>(std::forward<F>(f));
      uint64_t id = NextId();
      std::memcpy(key_.data(), &id, sizeof(id));
      target_ = fn_.get();
    }
  }
  // A callable tied to an engine object: dropped once the object is destroyed.
  template <class F>
  static EventHandler Owned(const engine::Object* owner, F&& f) {
    EventHandler h(std::forward<F>(f));
    if (owner) {
      h.life_ = owner->lifetime();
      h.owned_ = true;
    }
    return h;
  }
  // A member function of an object; identity is (object, member).
  template <class T>
  EventHandler(T* obj, void (T::*m)(Args...))
      : fn_(std::make_shared<const Fn>([obj, m](Args... a) { (obj->*m)(std::forward<Args>(a)...); })), target_(obj) {
    static_assert(sizeof(m) <= sizeof(key_));
    std::memcpy(key_.data(), &m, sizeof(m));
    if constexpr (std::is_base_of_v<engine::Object, T>) {
      life_ = static_cast<const engine::Object*>(obj)->lifetime();
      owned_ = true;
    }
  }

  explicit operator bool() const { return static_cast<bool>(fn_); }
  bool alive() const { return fn_ && (!owned_ || !life_.expired()); }
  bool operator==(const EventHandler& o) const { return target_ == o.target_ && key_ == o.key_; }
  void operator()(Args... a) const { (*fn_)(std::forward<Args>(a)...); }

 private:
  static uint64_t NextId() {
    static std::atomic<uint64_t> next{1};
    return next++;
  }
  std::shared_ptr<const Fn> fn_;
  const void* target_ = nullptr;
  std::array<unsigned char, 2 * sizeof(void*)> key_{};
  std::weak_ptr<int> life_;
  bool owned_ = false;
};

// An owner of scoped events, compared by identity. An engine object as owner also brings its
// lifetime, so a later object at the same address never inherits a destroyed owner's handlers.
struct EventOwner {
  const void* ptr = nullptr;
  std::weak_ptr<int> life;
  bool tracked = false;

  EventOwner(const engine::Object* o) : ptr(o) {
    if (o) {
      life = o->lifetime();
      tracked = true;
    }
  }
  template <class T, class = std::enable_if_t<!std::is_base_of_v<engine::Object, T> &&
                                              !std::is_same_v<std::remove_cv_t<T>, char>>>
  EventOwner(const T* p) : ptr(p) {}
  bool expired() const { return tracked && life.expired(); }
};

// The immutable handler list of one name. Adding or removing makes a new list, so a raise in
// progress keeps the list it started with.
struct EventListBase {
  virtual ~EventListBase() = default;
  virtual std::type_index signature() const = 0;
};

template <class... Args>
struct EventList final : EventListBase {
  std::vector<EventHandler<Args...>> items;
  std::type_index signature() const override { return typeid(void (*)(Args...)); }
};

class EventTable {
 public:
  using Entry = std::shared_ptr<const EventListBase>;

  // Global form: no duplicates.
  template <class... Args>
  void Add(const std::string& name, const EventHandler<Args...>& h, bool allowDuplicates) {
    if (!h) return;
    auto it = map_.find(name);
    if (it == map_.end()) {
      map_.emplace(name, Make<Args...>(static_cast<const EventList<Args...>*>(nullptr), h));
      return;
    }
    const auto* list = Typed<Args...>(it->second, true);
    if (list && !allowDuplicates)
      for (auto& x : list->items)
        if (x == h) return;
    it->second = Make<Args...>(list, h);
  }

  template <class... Args>
  void Remove(const std::string& name, const EventHandler<Args...>& h) {
    auto it = map_.find(name);
    if (it == map_.end() || !it->second) return;
    const auto* list = Typed<Args...>(it->second, false);
    if (!list) return;
    for (size_t i = list->items.size(); i-- > 0;) {
      if (list->items[i] == h) {
        if (list->items.size() == 1) {
          it->second = nullptr;
        } else {
          auto copy = std::make_shared<EventList<Args...>>();
          copy->items = list->items;
          copy->items.erase(copy->items.begin() + static_cast<std::ptrdiff_t>(i));
          it->second = std::move(copy);
        }
        return;
      }
    }
  }

  // The list to call, or null when the name is missing, holds none or has another signature.
  template <class... Args>
  std::shared_ptr<const EventList<Args...>> Find(const std::string& name) const {
    auto it = map_.find(name);
    if (it == map_.end() || !it->second) return nullptr;
    if (it->second->signature() != typeid(void (*)(Args...))) return nullptr;
    return std::static_pointer_cast<const EventList<Args...>>(it->second);
  }

  bool Contains(const std::string& name) const { return map_.count(name) != 0; }
  bool HoldsNone(const std::string& name) const {
    auto it = map_.find(name);
    return it != map_.end() && !it->second;
  }
  void Clear() { map_.clear(); }

 private:
  template <class... Args>
  static const EventList<Args...>* Typed(const Entry& e, bool forAdd) {
    if (!e) return nullptr;
    if (e->signature() != typeid(void (*)(Args...))) {
      if (forAdd) throw std::invalid_argument("Delegates must be of the same type.");
      return nullptr;
    }
    return static_cast<const EventList<Args...>*>(e.get());
  }
  template <class... Args>
  static Entry Make(const EventList<Args...>* from, const EventHandler<Args...>& h) {
    auto list = std::make_shared<EventList<Args...>>();
    if (from) {
      list->items.reserve(from->items.size() + 1);
      for (auto& x : from->items)
        if (x.alive()) list->items.push_back(x);  // drop handlers of destroyed owners on the way
    }
    list->items.push_back(h);
    return list;
  }
  std::unordered_map<std::string, Entry> map_;
};

}  // namespace core
