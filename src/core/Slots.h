#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <utility>

// Slots: how a lower folder calls upward. An interface lists its slots once, in a list macro that
// gives each slot's name, signature, owner and neutral answer:
//
//   #define KASTEL_UI_HOOKS(SLOT)                                  \
//     /* The banner advert shows. */                               \
//     SLOT(isShowBannerAD, bool(), "game", false)                  \
//     SLOT(setNotchAdaptY, bool(float notchAdaptY), "game", false)
//
//   struct UIHooks {
//     KASTEL_SLOTS(UIHooks, KASTEL_UI_HOOKS)
//     static UIHooks& Get();
//   };
//
// The owner fills a slot at start-up (`UIHooks::Get().isShowBannerAD = [] { ... };`) and anyone
// calls it plainly (`UIHooks::Get().isShowBannerAD()`): an unset slot logs its name once and
// answers its neutral value, so no caller tests it first. `ForEachSlot` walks the list with each
// slot's interface, name, owner and whether it is filled; the boot test walks every interface.
// Use `void()` as the neutral answer of a slot that returns nothing. Comments inside the list are
// /* */ ones, since a line comment would swallow the line continuation.

namespace core {

// One slot as the boot test sees it.
struct SlotView {
  const char* interfaceName;
  const char* name;
  const char* owner;
  bool filled;
};

namespace slots {
// Logs "<interface>.<name> is not filled (owner <owner>)" once per slot object.
void NoteUnset(std::atomic<bool>& noted, const char* interfaceName, const char* name, const char* owner);
}  // namespace slots

template <class Signature>
class Slot;

template <class R, class... Args>
class Slot<R(Args...)> {
 public:
  using Function = std::function<R(Args...)>;
  using Result = R;

  Slot(const char* interfaceName, const char* name, const char* owner, R (*neutral)())
      : interface_(interfaceName), name_(name), owner_(owner), neutral_(neutral) {}
  Slot(const Slot& other)
      : fn(other.fn),
        interface_(other.interface_),
        name_(other.name_),
        owner_(other.owner_),
        neutral_(other.neutral_) {}
  // Copying an interface copies what its slots hold; a slot keeps its own name.
  Slot& operator=(const Slot& other) {
    fn = other.fn;
    return *this;
  }
  // Filling (a lambda, a std::function) or emptying (nullptr, {}) the slot.
  Slot& operator=(Function f) {
    fn = std::move(f);
    return *this;
  }

  explicit operator bool() const { return static_cast<bool>(fn); }

  R operator()(Args... args) const {
    if (fn) return fn(std::forward<Args>(args)...);
    slots::NoteUnset(noted_, interface_, name_, owner_);
    return neutral_();
  }

  SlotView view() const { return {interface_, name_, owner_, static_cast<bool>(fn)}; }
  const char* name() const { return name_; }
  const char* owner() const { return owner_; }

  // What the slot holds; empty when unset.
  Function fn;

 private:
  const char* interface_;
  const char* name_;
  const char* owner_;
  R (*neutral_)();
  mutable std::atomic<bool> noted_{false};
};

template <class Signature>
using SlotResult = typename Slot<Signature>::Result;

}  // namespace core

// One member per slot; the neutral answer is an expression evaluated when the unset slot is called.
#define KASTEL_SLOT_MEMBER_(name, signature, owner, neutral) \
  ::core::Slot<signature> name{kSlotInterface, #name, owner, []() -> ::core::SlotResult<signature> { return neutral; }};
#define KASTEL_STATIC_SLOT_MEMBER_(name, signature, owner, neutral)        \
  static inline ::core::Slot<signature> name{kSlotInterface, #name, owner, \
                                             []() -> ::core::SlotResult<signature> { return neutral; }};
#define KASTEL_SLOT_VISIT_(name, signature, owner, neutral) visit(Get().name.view());
#define KASTEL_STATIC_SLOT_VISIT_(name, signature, owner, neutral) visit(name.view());

// The slots of an interface reached through `Interface::Get()`.
#define KASTEL_SLOTS(Interface, LIST)                       \
  static constexpr const char* kSlotInterface = #Interface; \
  LIST(KASTEL_SLOT_MEMBER_)                                 \
  template <class Visit>                                    \
  static void ForEachSlot(Visit&& visit) {                  \
    LIST(KASTEL_SLOT_VISIT_)                                \
  }

// The slots of an interface held as static members (`Interface::name`).
#define KASTEL_STATIC_SLOTS(Interface, LIST)                \
  static constexpr const char* kSlotInterface = #Interface; \
  LIST(KASTEL_STATIC_SLOT_MEMBER_)                          \
  template <class Visit>                                    \
  static void ForEachSlot(Visit&& visit) {                  \
    LIST(KASTEL_STATIC_SLOT_VISIT_)                         \
  }
