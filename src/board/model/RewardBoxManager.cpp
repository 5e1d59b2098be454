/*
 * Keeps a queue of item names for each board kind and saves all queues as one JSON text. Rewards
 * are added at the back, and TrySpawnItem shows the front name without taking it. Once the item is
 * placed, the caller removes it with TryDestroyItemAndSaveData, so a placement that fails loses
 * nothing. Methods that change the queues save at once.
 */
#include "board/model/RewardBoxManager.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "board/model/BoardServices.h"
#include "core/CustomJSON.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "sdk/SaveUtils.h"

using Sorvex::Utils::CustomJSON;
using Sorvex::Utils::CustomJSONObject;
using Sorvex::Utils::JSONNode;

RewardBoxManager& RewardBoxManager::Instance() {
  static std::unique_ptr<RewardBoxManager> inst;
  static bool registered = false;
  // The reset destroys the object and the next call builds an empty one, so do not keep the
  // reference across a reset.
  core::EnsureReset(&inst, registered, [] { inst.reset(); });
  if (!inst) inst = std::make_unique<RewardBoxManager>();
  return *inst;
}

void RewardBoxManager::AddRewardItem(MergeLevelType levelType, const MergeRewardItem& reward, bool refresh) {
  if (reward.name.empty() || reward.num < 1) return;
  auto& q = rewardItemDic[levelType];
  // A reward of 3 "A" becomes three separate entries, since each is placed and removed on its own.
  for (int32_t i = 0; i < reward.num; ++i) q.push_back(reward.name);
  if (refresh)
    if (auto* ctrl = BoardServices::CurrentController()) ctrl->RefreshRewardBox();
  SaveData();
}

void RewardBoxManager::AddFixeItem(std::deque<std::string>* names) {
  if (!names || names->empty()) return;
  auto& q = rewardItemDic[MergeLevelType::mainLine];
  // Empties the caller's queue while copying, so passing the same queue again adds nothing.
  while (!names->empty()) {
    q.push_back(names->front());
    names->pop_front();
  }
  SaveData();
}

void RewardBoxManager::TryAddTutorialItem() {
  if (SaveUtils::HasKey(kTutorialKey)) return;
  std::deque<std::string> fill{"AuxiliaryTool_1", "AuxiliaryTool_1", "GardenTool_2", "GardenTool_1", "AuxiliaryTool_1"};
  AddFixeItem(&fill);
  // The flag is set after the items are saved. If the game stops in between, the items are added
  // again rather than lost.
  SaveUtils::SetBool(kTutorialKey, true);
}

bool RewardBoxManager::TrySpawnItem(MergeLevelType levelType, std::string& name) const {
  auto it = rewardItemDic.find(levelType);
  if (it == rewardItemDic.end() || it->second.empty()) {
    name.clear();
    return false;
  }
  name = it->second.front();
  return true;
}

void RewardBoxManager::TryDestroyItemAndSaveData(MergeLevelType levelType, const std::string& name) {
  auto it = rewardItemDic.find(levelType);
  if (it != rewardItemDic.end()) {
    // Only the first entry of that name goes: [A,B,A] without A becomes [B,A]. An emptied queue
    // keeps its place in the map and is saved as an empty list.
    auto pos = std::find(it->second.begin(), it->second.end(), name);
    if (pos != it->second.end()) it->second.erase(pos);
  }
  SaveData();
}

std::string RewardBoxManager::ToJson(const RewardDic& map) {
  JSONNode o = CustomJSONObject::CreateDict();
  for (auto& [type, names] : map) {
    JSONNode a = CustomJSONObject::CreateList();
    for (auto& n : names) a->Add(n);
    o->Set(MergeLevelTypeName(type), a);
  }
  return CustomJSON::Serialize(o, false);
}

// Builds a separate map and returns it only when all of the text was read. When it throws,
// LoadData has not yet assigned anything and the present queues stay.
RewardBoxManager::RewardDic RewardBoxManager::FromJson(const std::string& text) {
  JSONNode o = CustomJSON::Deserialize(text, false);
  if (!o || !o->isDict()) throw std::runtime_error("reward box text is not an object");
  RewardDic map;
  for (auto& [key, value] : *o->dict()) {
    MergeLevelType t{};
    if (!TryParseMergeLevelType(key, t)) throw std::runtime_error("unknown board kind " + key);
    auto& q = map[t];
    // A null value still leaves an empty queue for that board kind.
    if (!value) continue;
    if (!value->isList()) throw std::runtime_error("queue of " + key + " is not a list");
    for (auto& n : *value->list()) q.push_back(n ? n->s() : std::string());
  }
  return map;
}

void RewardBoxManager::SaveData() {
  try {
    if (!rewardItemDic.empty()) {
      std::string text = ToJson(rewardItemDic);
      if (!text.empty()) SaveUtils::SetString(kSaveKey, text);
    } else if (SaveUtils::HasKey(kSaveKey)) {
      SaveUtils::DeleteKey(kSaveKey);
    }
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[RewardBoxManager]SaveData error!") + e.what());
  }
}

void RewardBoxManager::LoadData() {
  try {
    if (!SaveUtils::HasKey(kSaveKey)) return;
    std::string text = SaveUtils::GetString(kSaveKey, "");
    if (text.empty()) return;
    rewardItemDic = FromJson(text);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[RewardBoxManager]LoadData error!") + e.what());
  }
}

// Removes the saved keys but leaves the queues in memory. Without the tutorial key,
// TryAddTutorialItem adds its items again.
void RewardBoxManager::ClearData() {
  SaveUtils::DeleteKey(kSaveKey);
  SaveUtils::DeleteKey(kTutorialKey);
}

void RewardBoxManager::SetSaveDataFromFirestore(const RewardDic* map) {
  // Null means no cloud data and changes nothing, while an empty map clears the box and its save.
  if (!map) return;
  rewardItemDic = *map;
  SaveData();
}
