/*
 * Tracks how many bag cells are unlocked and decides which items may enter the top storage. The
 * bag size is shared by the boards: MergeMapData asks for it before adding a record. The top
 * storage items themselves stay in the current board's list, and this code holds only the level
 * that each item name needs. LoadData should run before the counts are used, and each unlock saves
 * and then reports the new size.
 */
#include "board/model/StoreManager.h"

#include "board/model/BoardServices.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "core/BoardText.h"
#include "core/CustomJSON.h"
#include "core/NumberText.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "sdk/SaveUtils.h"

using Sorvex::Utils::CustomJSONObject;
using Sorvex::Utils::JSONNode;

std::map<int32_t, int32_t>& StorageDefinition::TotalDefinitionsDict() {
  static std::map<int32_t, int32_t> d = [] {
    std::map<int32_t, int32_t> m;
    const int32_t first[] = {50, 100, 150, 300, 500, 700, 1000, 1400, 1900, 2500, 3200, 4000, 4900, 5900, 7000};
    // Fills cells 6 to 20: cell 6 gets 50 and cell 20 gets 7000. The bound 15 must match the
    // length of the array.
    for (int32_t i = 0; i < 15; ++i) m[6 + i] = first[i];
    // Each further cell adds 2000: cell 21 gets 9000, cell 22 gets 11000 and cell 40 gets 47000.
    for (int32_t cell = 21; cell <= 40; ++cell) m[cell] = 9000 + (cell - 21) * 2000;
    return m;
  }();
  return d;
}

int32_t& StorageDefinition::MaxGridNum() {
  static int32_t v = 0;
  static bool registered = false;
  core::EnsureReset(&v, registered, [] { v = 0; });
  return v;
}

void StorageDefinition::Init() {
  // The table starts at cell 6, so the 5 cells before it are added: 15 + 20 + 5 = 40, which is
  // also its last cell. Until Init runs, the value is 0.
  MaxGridNum() = static_cast<int32_t>(TotalDefinitionsDict().size()) + 5;
}

StoreManager& StoreManager::Instance() {
  static std::unique_ptr<StoreManager> inst;
  static bool registered = false;
  core::EnsureReset(&inst, registered, [] { inst.reset(); });
  if (!inst) inst = std::make_unique<StoreManager>();
  return *inst;
}

OrderedDict<int32_t>& StoreManager::TopStoreInfoData() {
  static OrderedDict<int32_t> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { d.Clear(); });
  return d;
}

int32_t StoreManager::curGridNumWithoutBP() const {
  return maxFreeStoreGridCount + buyGridByGemIndex * addGridNumByGemOnce;
}

// The battle pass cells are added at each call and never stored, so the limit follows IsPay at
// once.
int32_t StoreManager::curMaxStoreGridCount() const {
  return curGridNumWithoutBP() + (BoardServices::IsPay() ? buyBattlePassBouns : 0);
}

namespace {
void ReportWarehouse(const StoreManager& s) {
  // The same sum as curGridNumWithoutBP: cells from the battle pass do not count towards the
  // achievement.
  BoardServices::UpdateAchievement(StoreManager::kAchievementWarehouse,
                                   s.maxFreeStoreGridCount + s.addGridNumByGemOnce * s.buyGridByGemIndex);
}
}  // namespace

void StoreManager::UnlockStoreGridByCoin() {
  ++maxFreeStoreGridCount;
  SaveData();
  ReportWarehouse(*this);
}

void StoreManager::UnlockStoreGridByGem() {
  ++buyGridByGemIndex;
  SaveData();
  ReportWarehouse(*this);
}

void StoreManager::SaveData() {
  try {
    // A count below 5 stops the whole save, so the earlier saved values stay, including the gem
    // and level ones.
    if (maxFreeStoreGridCount < 5) return;
    SaveUtils::SetString("StoreUnlock", std::to_string(maxFreeStoreGridCount));
    if (buyGridByGemIndex > 0) SaveUtils::SetInt("StoreUnlockByGem", buyGridByGemIndex);
    SaveUtils::SetInt("StoreTopLastOpenLv", lastOpenLv);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[Save Storage Data error!]") + e.what());
  }
}

void StoreManager::LoadData() {
  try {
    std::string text = SaveUtils::GetString("StoreUnlock", "");
    // SaveData writes this key first, so its absence means that nothing was saved, and the
    // starting values stay.
    if (text.empty()) return;
    // A count that does not read keeps the start count; the two values after it still load.
    try {
      int32_t v = core::NumberText::ParseInt32(text);
      if (v != 0) maxFreeStoreGridCount = v;
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("[LoadSaveData error] StoreUnlock: ") + e.what());
    }
    int32_t gem = SaveUtils::GetInt("StoreUnlockByGem", 0);
    if (gem > 0) buyGridByGemIndex = gem;
    lastOpenLv = SaveUtils::GetInt("StoreTopLastOpenLv", 0);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[LoadSaveData error]") + e.what());
  }
}

int32_t StoreManager::TopOpenLV() {
  // Zero marks "not worked out yet". An empty table is remembered as -1, so it is not looked at
  // again. For levels 12, 8 and 20 the result is 8.
  if (_openLV != 0) return _openLV;
  auto& d = TopStoreInfoData();
  if (d.empty()) {
    _openLV = -1;
    return _openLV;
  }
  int32_t low = INT32_MAX;
  for (auto& [name, lv] : d) low = std::min(low, lv);
  _openLV = low;
  return _openLV;
}

// Three conditions must hold: the item is in the table, the player has reached its level, and the
// current board's top storage has no item of that name.
bool StoreManager::CanMoveInTopStore(const std::string& itemName) const {
  const int32_t* lv = TopStoreInfoData().Find(itemName);
  if (!lv) return false;
  if (BoardServices::CurLevelIndex() < *lv) return false;
  return !IsItemInTopStore(itemName);
}

bool StoreManager::IsItemInTopStore(const std::string& itemName) const {
  return GetTopItemData(itemName) != nullptr;
}

std::shared_ptr<MergeItemData> StoreManager::GetTopItemData(const std::string& itemName) const {
  MergeMapData* map = MergeLevelManager::Instance().CurrentMapData;
  // With no board in play there is no top storage to search, and the item counts as absent.
  if (!map) return nullptr;
  for (auto& r : map->topStorePackList)
    if (r && r->PrefabName == itemName) return r;
  return nullptr;
}

bool StoreManager::IsTipsTopStore() const {
  int32_t cur = BoardServices::CurLevelIndex();
  for (auto& [name, lv] : TopStoreInfoData())
    if (lastOpenLv < lv && lv <= cur) return true;
  return false;
}

void StoreManager::RefreshTips() {
  // Moving the mark up to the present level makes IsTipsTopStore false until a further item opens.
  // It is saved before the event, so listeners see the new state.
  lastOpenLv = BoardServices::CurLevelIndex();
  SaveData();
  BoardServices::InvokeRefreshEvent("", "RefreshTopStoreRedTip");
}

// SetSaveDataFromFirestore reads these same two names, so change them together. lastOpenLv is not
// included and stays on the device.
JSONNode StoreManager::GetSaveDataToFirestore() const {
  JSONNode m = CustomJSONObject::CreateDict();
  m->Set("count", maxFreeStoreGridCount);
  m->Set("index", buyGridByGemIndex);
  return m;
}

void StoreManager::SetSaveDataFromFirestore(const JSONNode& map) {
  try {
    if (!map || !map->isDict() || map->dict()->empty()) return;
    int32_t v = 0;
    if (auto c = BoardText::Cell(map, "count"); c && BoardText::TryInt(c->s(), v)) {
      // A cloud copy below the free minimum would shrink every bag; the minimum stands.
      maxFreeStoreGridCount = std::max(v, kMinFreeGrids);
      SaveUtils::SetString("StoreUnlock", std::to_string(maxFreeStoreGridCount));
    }
    // Zero or less is ignored, so a cloud copy without gem purchases does not take away those
    // counted here.
    if (auto c = BoardText::Cell(map, "index"); c && BoardText::TryInt(c->s(), v) && v > 0) {
      buyGridByGemIndex = v;
      SaveUtils::SetInt("StoreUnlockByGem", buyGridByGemIndex);
    }
  } catch (...) {
  }
}
