#include "ui/UI_Manager.h"

#include <map>

#include "core/Resettable.h"
#include "engine/GameObject.h"

namespace {
struct Entry {
  engine::Ref<engine::GameObject> owner;
  UI_Manager::Handler handler;
};
std::map<std::string, std::vector<Entry>>& Groups() {
  static std::map<std::string, std::vector<Entry>> g;
  static bool registered = false;
  core::EnsureReset(&g, registered, [] { Groups().clear(); });
  return g;
}
}  // namespace

void UI_Manager::RegisterRefreshEvent(engine::GameObject* owner, Handler handler, const std::string& eventGroup) {
  if (!owner || !handler) return;
  Groups()[eventGroup].push_back({engine::Ref<engine::GameObject>(owner), std::move(handler)});
}

void UI_Manager::UnregisterRefreshEvent(engine::GameObject* owner, const std::string& eventGroup) {
  auto it = Groups().find(eventGroup);
  if (it == Groups().end()) return;
  std::erase_if(it->second, [&](const Entry& e) { return !e.owner || e.owner.get() == owner; });
}

void UI_Manager::InvokeRefreshEvent(const std::string& param, const std::string& eventGroup) {
  auto it = Groups().find(eventGroup);
  if (it == Groups().end()) return;
  std::erase_if(it->second, [](const Entry& e) { return !e.owner; });
  auto snapshot = it->second;
  for (auto& e : snapshot)
    if (e.owner && e.owner->activeInHierarchy()) e.handler(param);
}
