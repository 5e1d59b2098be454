/*
 * Hosts one engine object that is built on demand and found again through shared state. OnDestroy
 * raises a flag in that state, and Instance() then stops building hosts.
 */
#include "core/SystemMonoEvent.h"

#include "core/Resettable.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace Torvel::Common {

SystemMonoEvent::S& SystemMonoEvent::St() {
  static S s;
  core::EnsureReset(&s, s.registered, [] {
    St()._instance.reset();
    // Left up, the flag would make Instance() return the emptied reference.
    St()._isApplicationQuit = false;
  });
  return s;
}

SystemMonoEvent* SystemMonoEvent::Instance() {
  S& s = St();
  if (s._isApplicationQuit) return s._instance.get();
  if (SystemMonoEvent* live = s._instance.get()) return live;
  std::lock_guard<std::mutex> lock(s._lock);
  // Another caller may have built the host while this one waited for the lock.
  if (!s._instance) {
    auto* go = engine::GameObject::Create("SystemMonoEvent");
    s._instance = go->AddComponent<SystemMonoEvent>();
    engine::SceneManager::DontDestroyOnLoad(go);
  }
  return s._instance.get();
}

bool SystemMonoEvent::isApplicationQuit() {
  return St()._isApplicationQuit;
}

void SystemMonoEvent::OnDestroy() {
  St()._isApplicationQuit = true;
}

}  // namespace Torvel::Common
