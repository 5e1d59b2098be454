#include "core/AssetSystem.h"

#include <algorithm>

#include "board/model/MergeItemData.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "core/GameLog.h"
#include "core/Resettable.h"
#include "engine/Scene.h"

using engine::GameObject;
using engine::Ref;
using engine::Transform;
using engine::Vector3;

AssetSystem* AssetSystem::Instance() {
  static std::unique_ptr<AssetSystem> instance;
  static bool registered = false;
  core::EnsureReset(&instance, registered, [] { instance.reset(); });
  if (!instance) instance = std::make_unique<AssetSystem>();
  return instance.get();
}

Transform* AssetSystem::poolRoot() {
  if (poolRootProvider)
    if (Transform* t = poolRootProvider()) return t;
  if (!ownPoolRoot_) {
    GameObject* go = GameObject::Create("AssetPoolRoot", true);
    engine::SceneManager::DontDestroyOnLoad(go);
    ownPoolRoot_ = go;
  }
  return ownPoolRoot_->transform();
}

namespace {
void Reset(Transform* t) {
  t->set_localPosition(Vector3{0, 0, 0});
  t->set_localEulerAngles(Vector3{0, 0, 0});
  t->set_localScale(Vector3{1, 1, 1});
}
void AttachReset(GameObject* go, Transform* parent) {
  go->transform()->SetParent(parent, false);
  Reset(go->transform());
}
}  // namespace

GameObject* AssetSystem::Instantiate(const std::string& prefabName, Transform* parent, Vector3 pos, Vector3 eular,
                                     Vector3 scale) {
  GameObject* go = AddressableSystem::Instantiate(prefabName, parent);
  if (!go) return nullptr;
  go->transform()->set_localPosition(pos);
  go->transform()->set_localEulerAngles(eular);
  go->transform()->set_localScale(scale);
  return go;
}

void AssetSystem::DestoryGameObject(const std::string&, GameObject* gO) {
  if (gO) engine::Object::Destroy(gO);
}

MergeItemBase* AssetSystem::BuildMergeItem(const std::string& prefabName, Transform* parent) {
  GameObject* root = parent ? GameObject::CreateChild(parent, prefabName) : GameObject::Create(prefabName);
  root->set_tag("Item");
  root->set_layer(kUILayer);
  Reset(root->transform());
  GameObject* spriteRoot = GameObject::CreateChild(root->transform(), "SpriteRoot", true);
  spriteRoot->set_layer(kUILayer);
  Reset(spriteRoot->transform());
  // Items drawn from their picture have no asset: they skip the load (and its warning).
  bool drawn = itemArtFallback && !ContainsKey(prefabName);
  GameObject* art = drawn ? nullptr : AddressableSystem::Instantiate(prefabName, spriteRoot->transform());
  if (!art && itemArtFallback) art = itemArtFallback(prefabName, spriteRoot->transform());
  if (!art) {
    // No half-built view is left behind in the scene.
    engine::Object::DestroyImmediate(root);
    return nullptr;
  }
  Reset(art->transform());
  MergeItemBase* item = addMergeItemView ? addMergeItemView(root) : root->AddComponent<MergeItemBase>();
  item->spriteRootTran = spriteRoot->transform();
  item->mainIconSprite = art;
  return item;
}

MergeItemBase* AssetSystem::SpawnMergeItem(const std::string& prefabName, Transform* parent) {
  if (prefabName.empty()) {
    core::GameLog::LogError("[SpawnMergeItem] prefab name is null");
    return nullptr;
  }
  auto it = mergeItemPoolDict.find(prefabName);
  if (it != mergeItemPoolDict.end() && !it->second.empty()) {
    Ref<MergeItemBase> top = it->second.back();
    it->second.pop_back();
    if (MergeItemBase* item = top.get()) {
      AttachReset(item->gameObject(), parent);
      if (item->spriteRootTran) item->spriteRootTran->set_localScale(Vector3{1, 1, 1});
      item->set_enabled(true);
      return item;  // still inactive: the caller shows it
    }
  }
  return BuildMergeItem(prefabName, parent);
}

void AssetSystem::UnspawnMergeItem(MergeItemBase* mergeItem, bool cycle) {
  if (!mergeItem) return;
  mergeItem->BeforeUnspawn();
  GameObject* go = mergeItem->gameObject();
  go->SetActive(false);
  mergeItem->set_enabled(true);
  go->transform()->SetParent(poolRoot(), false);
  const auto& data = mergeItem->ItemData;
  bool poolable = cycle && data && data->Definition && mergeItem->mainIconSprite && !data->PrefabName.empty();
  if (poolable) {
    int32_t level = data->Definition->Level;
    size_t capacity = level <= 3 ? 2 : 0;
    auto it = mergeItemPoolDict.find(data->PrefabName);
    if (it != mergeItemPoolDict.end() && it->second.size() < capacity) {
      auto& stack = it->second;
      if (std::find(stack.begin(), stack.end(), Ref<MergeItemBase>(mergeItem)) == stack.end())
        stack.push_back(Ref<MergeItemBase>(mergeItem));
      return;
    }
    if (it == mergeItemPoolDict.end() && level <= 3) {
      mergeItemPoolDict[data->PrefabName].push_back(Ref<MergeItemBase>(mergeItem));
      return;
    }
  }
  engine::Object::Destroy(go);
}

void AssetSystem::CleanMergeItem() {
  for (auto& [name, stack] : mergeItemPoolDict) {
    for (auto& ref : stack) {
      try {
        if (MergeItemBase* item = ref.get()) engine::Object::Destroy(item->gameObject());
      } catch (...) {
      }
    }
    stack.clear();
  }
}

BubbleItemBase* AssetSystem::SpawnBubbleItem(Transform* parent) {
  while (!BubbleItemPoolQueue.empty()) {
    Ref<BubbleItemBase> front = BubbleItemPoolQueue.front();
    BubbleItemPoolQueue.pop_front();
    if (BubbleItemBase* b = front.get()) {
      AttachReset(b->gameObject(), parent);
      b->set_enabled(true);
      return b;
    }
    break;
  }
  GameObject* go = AddressableSystem::Instantiate("BubbleItem", parent);
  if (!go) return nullptr;
  auto* bubble = go->GetComponent<BubbleItemBase>();
  if (!bubble) {
    engine::Object::Destroy(go);
    return nullptr;
  }
  go->set_layer(kUILayer);
  AttachReset(go, parent);
  return bubble;
}

void AssetSystem::UnspawnBubbleItem(BubbleItemBase* bubbleItem) {
  if (!bubbleItem) {
    core::GameLog::LogError("[UnspawnMergeItem] mergeItem is null!");
    return;
  }
  bubbleItem->StopAllBubbleStates();
  GameObject* go = bubbleItem->gameObject();
  go->SetActive(false);
  go->transform()->SetParent(poolRoot(), false);
  engine::Object::Destroy(go);
}

std::vector<std::string> AssetSystem::MainBoardPrefabNames() {
  std::vector<std::string> names;
  auto* map = MergeLevelManager::Instance().totalMapDataDict.Find(MergeLevelManager::MapName_Main());
  if (!map || !*map) return names;
  for (auto& [pos, data] : (*map)->itemDataDict)
    if (data) names.push_back(data->PrefabName);
  return names;
}

MergeItemBase* AssetSystem::CreatePoolMergeItem(const std::string& prefabName) {
  MergeItemBase* item = BuildMergeItem(prefabName, poolRoot());
  if (item) item->gameObject()->SetActive(false);
  return item;
}

engine::Routine AssetSystem::PreloadMergeItems() {
  std::vector<std::string> names = MainBoardPrefabNames();
  for (const std::string& name : names) {
    if (name.empty()) continue;
    auto it = mergeItemPoolDict.find(name);
    if (it == mergeItemPoolDict.end()) {
      if (MergeItemBase* item = CreatePoolMergeItem(name)) mergeItemPoolDict[name].push_back(Ref<MergeItemBase>(item));
    } else if (it->second.size() <= 1) {
      if (MergeItemBase* item = CreatePoolMergeItem(name)) it->second.push_back(Ref<MergeItemBase>(item));
    }
  }
  co_await engine::NextFrame{};
}

GameObject* AssetSystem::SpawnUI(const std::string& key, Transform* parent) {
  GameObject* go = nullptr;
  auto it = gameObjectPoolDict.find(key);
  if (it != gameObjectPoolDict.end() && !it->second.empty()) {
    Ref<GameObject> top = it->second.back();
    it->second.pop_back();
    go = top.get();
    if (go) go->transform()->SetParent(parent, false);
  }
  if (!go) go = AddressableSystem::Instantiate(key, parent);
  if (!go) return nullptr;
  if (!go->activeSelf()) go->SetActive(true);
  return go;
}

void AssetSystem::UnspawnUI(const std::string&, GameObject* gO, int32_t) {
  if (!gO) return;
  gO->SetActive(false);
  engine::Object::Destroy(gO);
}

void AssetSystem::PrewarmUI(const std::string& key, int32_t prewarmCount) {
  auto it = gameObjectPoolDict.find(key);
  int32_t have = it == gameObjectPoolDict.end() ? 0 : static_cast<int32_t>(it->second.size());
  int32_t need = prewarmCount - have;
  for (int32_t i = 0; i < need; ++i)
    if (GameObject* go = AddressableSystem::Instantiate(key, poolRoot())) UnspawnUI(key, go);
}
