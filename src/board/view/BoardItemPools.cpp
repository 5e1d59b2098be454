/*
 * Hands out and takes back the views that draw board items and bubbles. An item view comes from
 * the idle stack of its prefab name when one waits there and is built from parts otherwise; on
 * return it is hidden, moved under the pool root and either stacked or destroyed.
 * PreloadMergeItems fills the same stacks ahead of time from the main board's records. The stacks
 * hold engine references, which are tested before use because a view can be destroyed while it
 * waits.
 */
#include "board/view/BoardItemPools.h"

#include <algorithm>

#include "board/model/MergeItemData.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "board/view/BubbleItem.h"
#include "board/view/MergeItem.h"
#include "core/AssetSystem.h"
#include "core/GameLog.h"
#include "core/Resettable.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

using engine::GameObject;
using engine::Ref;
using engine::Transform;
using engine::Vector3;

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

BoardItemPools& BoardItemPools::Instance() {
  static BoardItemPools pools;
  static bool registered = false;
  // The reset only empties the lists and destroys no view, unlike CleanMergeItem.
  core::EnsureReset(&pools, registered, [] {
    pools.mergeItemPoolDict.clear();
    pools.BubbleItemPoolQueue.clear();
  });
  return pools;
}

// Builds three levels: a root with the MergeItem component, a sprite root that can be scaled apart
// from it, and the art. The result is null when no art could be made.
MergeItem* BoardItemPools::BuildMergeItem(const std::string& prefabName, Transform* parent) {
  GameObject* root = parent ? GameObject::CreateChild(parent, prefabName) : GameObject::Create(prefabName);
  root->set_tag("Item");
  root->set_layer(AssetSystem::kUILayer);
  Reset(root->transform());
  GameObject* spriteRoot = GameObject::CreateChild(root->transform(), "SpriteRoot", true);
  spriteRoot->set_layer(AssetSystem::kUILayer);
  Reset(spriteRoot->transform());
  GameObject* art = nullptr;
  if (AssetSystem::Instance()->ContainsKey(prefabName)) {
    art = AssetSystem::Instance()->Instantiate(prefabName, spriteRoot->transform());
  } else if (MergeItemDefinition::Find(prefabName)) {
    // An item without an art asset of its own is drawn from its picture key, the item's name.
    art = GameObject::CreateChild(spriteRoot->transform(), prefabName, true);
    auto* img = art->AddComponent<engine::Image>();
    img->sprite = engine::Sprites::Load(prefabName);
    art->rectTransform()->sizeDelta = engine::Vector2{136, 136};
  }
  // Reached for a name with neither asset nor definition, and also when an existing asset failed
  // to instantiate, since the picture is not tried then.
  if (!art) {
    // No half-built view is left behind in the scene.
    engine::Object::DestroyImmediate(root);
    return nullptr;
  }
  Reset(art->transform());
  auto* item = root->AddComponent<MergeItem>();
  item->spriteRootTran = spriteRoot->transform();
  item->mainIconSprite = art;
  return item;
}

MergeItem* BoardItemPools::SpawnMergeItem(const std::string& prefabName, Transform* parent) {
  if (prefabName.empty()) {
    core::GameLog::LogError("[SpawnMergeItem] prefab name is null");
    return nullptr;
  }
  auto it = mergeItemPoolDict.find(prefabName);
  if (it != mergeItemPoolDict.end() && !it->second.empty()) {
    // The entry is popped before it is tested, so a reference to a destroyed view leaves the stack
    // and a new view is built instead.
    Ref<MergeItem> top = it->second.back();
    it->second.pop_back();
    if (MergeItem* item = top.get()) {
      AttachReset(item->gameObject(), parent);
      // AttachReset touches the root alone, so a scale left on the sprite root by its last use is
      // undone here.
      if (item->spriteRootTran) item->spriteRootTran->set_localScale(Vector3{1, 1, 1});
      item->set_enabled(true);
      return item;  // still inactive: the caller shows it
    }
  }
  return BuildMergeItem(prefabName, parent);
}

void BoardItemPools::UnspawnMergeItem(MergeItem* mergeItem, bool cycle) {
  if (!mergeItem) return;
  mergeItem->BeforeUnspawn();
  GameObject* go = mergeItem->gameObject();
  go->SetActive(false);
  // BuildItemView hands out disabled views, so the component is switched on again before the view
  // is kept.
  mergeItem->set_enabled(true);
  go->transform()->SetParent(AssetSystem::Instance()->poolRoot(), false);
  // The record is read after BeforeUnspawn, so pooling depends on ItemData still being set at this
  // point.
  const auto& data = mergeItem->ItemData;
  bool poolable = cycle && data && data->Definition && mergeItem->mainIconSprite && !data->PrefabName.empty();
  if (poolable) {
    int32_t level = data->Definition->Level;
    // Levels up to 3 keep at most two idle views per name: with one level 2 view waiting, a second
    // is stacked and a third destroyed. From level 4 the capacity is 0 and no stack is opened
    // below, so a returned view is destroyed even if preloading made a stack for its name.
    size_t capacity = level <= 3 ? 2 : 0;
    auto it = mergeItemPoolDict.find(data->PrefabName);
    if (it != mergeItemPoolDict.end() && it->second.size() < capacity) {
      auto& stack = it->second;
      // A view handed back twice must not be stacked twice, or two later spawns would share it.
      if (std::find(stack.begin(), stack.end(), Ref<MergeItem>(mergeItem)) == stack.end())
        stack.push_back(Ref<MergeItem>(mergeItem));
      return;
    }
    if (it == mergeItemPoolDict.end() && level <= 3) {
      mergeItemPoolDict[data->PrefabName].push_back(Ref<MergeItem>(mergeItem));
      return;
    }
  }
  engine::Object::Destroy(go);
}

// Destroys the idle views but keeps the emptied stacks under their names. An exception from one
// view does not stop the rest.
void BoardItemPools::CleanMergeItem() {
  for (auto& [name, stack] : mergeItemPoolDict) {
    for (auto& ref : stack) {
      try {
        if (MergeItem* item = ref.get()) engine::Object::Destroy(item->gameObject());
      } catch (...) {
      }
    }
    stack.clear();
  }
}

BubbleItem* BoardItemPools::SpawnBubbleItem(Transform* parent) {
  while (!BubbleItemPoolQueue.empty()) {
    Ref<BubbleItem> front = BubbleItemPoolQueue.front();
    BubbleItemPoolQueue.pop_front();
    if (BubbleItem* b = front.get()) {
      AttachReset(b->gameObject(), parent);
      b->set_enabled(true);
      return b;
    }
    break;
  }
  GameObject* go = AssetSystem::Instance()->Instantiate("BubbleItem", parent);
  if (!go) return nullptr;
  auto* bubble = go->GetComponent<BubbleItem>();
  if (!bubble) {
    engine::Object::Destroy(go);
    return nullptr;
  }
  go->set_layer(AssetSystem::kUILayer);
  AttachReset(go, parent);
  return bubble;
}

void BoardItemPools::UnspawnBubbleItem(BubbleItem* bubbleItem) {
  if (!bubbleItem) {
    core::GameLog::LogError("[UnspawnMergeItem] mergeItem is null!");
    return;
  }
  // The bob is an endless tween, so it is stopped before its target is destroyed.
  bubbleItem->StopAllBubbleStates();
  GameObject* go = bubbleItem->gameObject();
  go->SetActive(false);
  go->transform()->SetParent(AssetSystem::Instance()->poolRoot(), false);
  engine::Object::Destroy(go);
}

std::vector<std::string> BoardItemPools::MainBoardPrefabNames() {
  std::vector<std::string> names;
  auto* map = MergeLevelManager::Instance().totalMapDataDict.Find(MergeLevelManager::MapName_Main());
  if (!map || !*map) return names;
  for (auto& [pos, data] : (*map)->itemDataDict)
    if (data) names.push_back(data->PrefabName);
  return names;
}

MergeItem* BoardItemPools::CreatePoolMergeItem(const std::string& prefabName) {
  MergeItem* item = BuildMergeItem(prefabName, AssetSystem::Instance()->poolRoot());
  if (item) item->gameObject()->SetActive(false);
  return item;
}

engine::Routine BoardItemPools::PreloadMergeItems() {
  // Duplicates in the list decide how many views are made. A name listed three times gets its
  // first view and a stack, then a second view, and nothing the third time because the stack
  // already holds two.
  std::vector<std::string> names = MainBoardPrefabNames();
  for (const std::string& name : names) {
    if (name.empty()) continue;
    auto it = mergeItemPoolDict.find(name);
    if (it == mergeItemPoolDict.end()) {
      if (MergeItem* item = CreatePoolMergeItem(name)) mergeItemPoolDict[name].push_back(Ref<MergeItem>(item));
    } else if (it->second.size() <= 1) {
      if (MergeItem* item = CreatePoolMergeItem(name)) it->second.push_back(Ref<MergeItem>(item));
    }
  }
  co_await engine::NextFrame{};
}
