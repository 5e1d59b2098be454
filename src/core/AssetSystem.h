#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/AddressableSystem.h"
#include "engine/Math.h"
#include "engine/Routine.h"

// The game's asset service: the loads of AddressableSystem plus the pools of interface objects (the
// board's item and bubble views have their pools in board/view/BoardItemPools).
class AssetSystem : public Torvel::Addressable::AddressableSystem {
 public:
  static AssetSystem* Instance();

  using AddressableSystem::Instantiate;
  engine::GameObject* Instantiate(const std::string& prefabName, engine::Transform* parent, engine::Vector3 pos,
                                  engine::Vector3 eular, engine::Vector3 scale);
  void DestoryGameObject(const std::string& prefabName, engine::GameObject* gO);

  engine::GameObject* SpawnUI(const std::string& key, engine::Transform* parent);
  void UnspawnUI(const std::string& key, engine::GameObject* gO, int32_t maxCycleCount = 5);
  void PrewarmUI(const std::string& key, int32_t prewarmCount);

  // Stacks (last is top) of idle objects.
  std::map<std::string, std::vector<engine::Ref<engine::GameObject>>> gameObjectPoolDict;

  // Where idle objects wait: the panel system's pool root when it gives one, else a hidden
  // object of our own that survives scene loads.
  engine::Transform* poolRoot();
  static constexpr int32_t kUILayer = 5;

 private:
  engine::Ref<engine::GameObject> ownPoolRoot_;
};
