#include "core/LowMemoryRelease.h"

#include "core/PlatformHooks.h"
#include "engine/Application.h"
#include "engine/GameObject.h"

namespace Torvel {

void LowMemoryRelease::Awake() {
  engine::SceneManager::DontDestroyOnLoad(gameObject());
}

void LowMemoryRelease::Start() {
  engine::Application::lowMemory().Add([this] { OnLowMemory(); }, *this);
}

void LowMemoryRelease::OnLowMemory() {
  ++releases;
  // Nothing to collect beyond the assets: C++ frees as it goes.
  auto& h = core::PlatformHooks::Get();
  if (h.unloadUnusedAssets) h.unloadUnusedAssets();
}

}  // namespace Torvel
