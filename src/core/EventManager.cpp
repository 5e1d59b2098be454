/*
 * Holds the storage behind two static event buses. Each has one table for global names, and the
 * first also keeps a table per owner, keyed by the owner's address. The tables are function-local
 * statics, built on first use, and each Global() hands EnsureReset a callback that empties its
 * bus.
 */
#include "core/EventManager.h"

#include "core/Resettable.h"

namespace Sorvex {

core::EventTable& EventManager::Global() {
  static core::EventTable t;
  static bool registered = false;
  core::EnsureReset(&t, registered, [] { ResetForTests(); });
  return t;
}

std::unordered_map<const void*, EventManager::OwnerEntry>& EventManager::Owners() {
  static std::unordered_map<const void*, OwnerEntry> m;
  return m;
}

core::EventTable* EventManager::OwnerTable(const core::EventOwner& owner, bool create) {
  Global();  // registers the reset
  auto& owners = Owners();
  auto it = owners.find(owner.ptr);
  // A destroyed engine object's map goes with it, so a new object at that address starts clean.
  if (it != owners.end() && it->second.owner.expired()) {
    owners.erase(it);
    it = owners.end();
  }
  if (it == owners.end()) {
    // Unregistering and executing pass false, so a lookup for an unknown owner leaves no empty
    // table behind.
    if (!create) return nullptr;
    it = owners.emplace(owner.ptr, OwnerEntry{owner, std::make_unique<core::EventTable>()}).first;
  }
  return it->second.table.get();
}

void EventManager::ResetForTests() {
  Global().Clear();
  Owners().clear();
}

}  // namespace Sorvex

namespace Torvel::EventManager {

core::EventTable& EventManager::Global() {
  static core::EventTable t;
  static bool registered = false;
  core::EnsureReset(&t, registered, [] { ResetForTests(); });
  return t;
}

void EventManager::ResetForTests() {
  Global().Clear();
}

}  // namespace Torvel::EventManager
