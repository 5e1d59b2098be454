#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {
class Transform;
}

class MergeItem;
class BubbleItem;

// The pools of board item and bubble views. They build and read board records, so they live with
// the board view; idle views wait under the asset system's pool root.
class BoardItemPools {
 public:
  static BoardItemPools& Instance();

  MergeItem* SpawnMergeItem(const std::string& prefabName, engine::Transform* parent);
  void UnspawnMergeItem(MergeItem* mergeItem, bool cycle = true);
  void CleanMergeItem();
  BubbleItem* SpawnBubbleItem(engine::Transform* parent);
  void UnspawnBubbleItem(BubbleItem* bubbleItem);
  // Pre-creates idle views for the items on the main board; run it on a host.
  engine::Routine PreloadMergeItems();
  MergeItem* CreatePoolMergeItem(const std::string& prefabName);
  // The template names of every item on the main board, duplicates included.
  static std::vector<std::string> MainBoardPrefabNames();

  // Stacks (last is top) and the queue of idle views.
  std::map<std::string, std::vector<engine::Ref<MergeItem>>> mergeItemPoolDict;
  std::deque<engine::Ref<BubbleItem>> BubbleItemPoolQueue;

 private:
  MergeItem* BuildMergeItem(const std::string& prefabName, engine::Transform* parent);
};
