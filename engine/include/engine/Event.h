#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Object.h"

namespace engine {

namespace detail {
struct EventStateBase {
  virtual ~EventStateBase() = default;
  virtual void Remove(uint64_t id) = 0;
};
}  // namespace detail

// Removes its handler when it goes out of scope. Release() keeps the handler for good.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<detail::EventStateBase> s, uint64_t id) : state_(std::move(s)), id_(id) {}
  Subscription(Subscription&& o) noexcept : state_(std::move(o.state_)), id_(o.id_) { o.id_ = 0; }
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Unsubscribe();
      state_ = std::move(o.state_);
      id_ = o.id_;
      o.id_ = 0;
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Unsubscribe(); }

  void Unsubscribe() {
    if (id_ != 0)
      if (auto s = state_.lock()) s->Remove(id_);
    id_ = 0;
    state_.reset();
  }
  void Release() {
    id_ = 0;
    state_.reset();
  }
  bool active() const { return id_ != 0 && !state_.expired(); }

 private:
  std::weak_ptr<detail::EventStateBase> state_;
  uint64_t id_ = 0;
};

// Multicast callback. Raising works on a snapshot, so handlers may add or remove handlers;
// a handler removed during a raise is not called afterwards. A handler bound to an engine object
// is dropped once that object is destroyed and never called after.
template <class... Args>
class Event {
  struct Slot {
    uint64_t id;
    std::function<void(Args...)> fn;
    std::weak_ptr<int> owner;
    bool owned;
    bool removed = false;
  };
  using List = std::vector<std::shared_ptr<Slot>>;
  struct State : detail::EventStateBase {
    std::shared_ptr<const List> slots = std::make_shared<const List>();
    uint64_t next = 1;
    void Remove(uint64_t id) override {
      auto copy = std::make_shared<List>();
      copy->reserve(slots->size());
      for (auto& s : *slots) {
        if (s->id == id)
          s->removed = true;
        else
          copy->push_back(s);
      }
      slots = std::move(copy);
    }
  };

 public:
  Event() : state_(std::make_shared<State>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  [[nodiscard]] Subscription Add(std::function<void(Args...)> fn) { return AddSlot(std::move(fn), {}, false); }
  // Bound to `owner`: removed when the owner is destroyed, whatever happens to the Subscription.
  void Add(std::function<void(Args...)> fn, const Object& owner) {
    AddSlot(std::move(fn), owner.lifetime(), true).Release();
  }
  // Kept for the life of the event (process-wide listeners that never go away).
  void AddPermanent(std::function<void(Args...)> fn) { AddSlot(std::move(fn), {}, false).Release(); }

  void Invoke(Args... args) const {
    std::shared_ptr<const List> snapshot = state_->slots;
    bool dead = false;
    for (auto& s : *snapshot) {
      if (s->removed) continue;
      if (s->owned && s->owner.expired()) {
        dead = true;
        continue;
      }
      s->fn(args...);
    }
    if (dead) Prune();
  }
  void operator()(Args... args) const { Invoke(args...); }

  bool empty() const {
    for (auto& s : *state_->slots)
      if (!s->owned || !s->owner.expired()) return false;
    return true;
  }
  size_t count() const { return state_->slots->size(); }
  void Clear() {
    for (auto& s : *state_->slots) s->removed = true;
    state_->slots = std::make_shared<const List>();
  }

 private:
  Subscription AddSlot(std::function<void(Args...)> fn, std::weak_ptr<int> owner, bool owned) {
    auto copy = std::make_shared<List>(*state_->slots);
    uint64_t id = state_->next++;
    copy->push_back(std::make_shared<Slot>(Slot{id, std::move(fn), std::move(owner), owned}));
    state_->slots = std::move(copy);
    return Subscription(state_, id);
  }
  void Prune() const {
    auto copy = std::make_shared<List>();
    for (auto& s : *state_->slots)
      if (!(s->owned && s->owner.expired())) copy->push_back(s);
    state_->slots = std::move(copy);
  }
  std::shared_ptr<State> state_;
};

}  // namespace engine
