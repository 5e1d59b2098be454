/*
 * Builds reward pools from configuration tables and draws rewards from them. LootTable::Init fills
 * a shared dictionary by table name, and the nested draw follows "Loot_" names through it until an
 * ordinary item comes up. Random item ponds live in a separate dictionary and give each entry the
 * same chance. Tables must be loaded before drawing, since an unknown table yields an empty
 * reward.
 */
#include "board/model/LootTable.h"

#include "board/model/BoardServices.h"
#include "board/model/MergeItemData.h"
#include "core/BoardText.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "engine/Random.h"

using BoardText::Cell;
using BoardText::TextOf;
using Sorvex::Utils::JSONNode;

// Stores a copy, so callers may pass the address of a local. Entries must be added here to keep
// totalWeight equal to the sum of the weights, which the draw relies on.
void MergeRewardItemPool::TryAddMergeRewardItem(const MergeRewardItemWithWidget* entry) {
  if (!entry) return;
  rewardItemsList.push_back(*entry);
  totalWeight += entry->weight;
}

MergeRewardItem MergeRewardItemPool::GetRandomRewardItem() const {
  if (rewardItemsList.empty()) {
    engine::Debug::LogError("MergeRewardItemPool " + poolID + ": rewardItemsList is empty!");
    return {};
  }
  // A lone entry is returned whatever its weight, even 0.
  if (rewardItemsList.size() == 1) return rewardItemsList[0].rewardItem;
  // 1 to totalWeight inclusive; the engine range excludes its maximum.
  int32_t r = totalWeight >= 1 ? engine::Random::Range(1, totalWeight + 1) : 1;
  int64_t sum = 0;
  // Walks the running sum until it reaches r. With weights 20, 30 and 50, r = 45 passes the first
  // entry (20) and stops at the second (50), so 21 to 50 select that one.
  for (auto& e : rewardItemsList) {
    sum += e.weight;
    if (sum >= r) return e.rewardItem;
  }
  engine::Debug::LogError("out of weight");
  return {};
}

namespace {

// The nested loot-table draw; `onDrawn` runs once for the reward given.
template <class F>
MergeRewardItem DrawNested(const std::string& pondId, F&& onDrawn) {
  std::string id = pondId;
  // The limit ends a draw whose tables name each other in a circle. It is checked before each
  // draw, so values 50 down to 0 allow 51 draws, counting invalid results too.
  int32_t counter = MergeRewardItemPool::kDrawCounter;
  while (true) {
    if (counter < 0) return {};
    auto* table = id.empty() ? nullptr : LootTable::LootTableDic().Find(id);
    // Failed draws leave here or at the limit, so onDrawn does not run for them and the caller's
    // counter keeps its value.
    if (!table) return {};
    MergeRewardItem drawn = (*table)->pool.GetRandomRewardItem();
    --counter;
    // An invalid result draws again from the same table.
    if (!drawn.IsValidReward()) continue;
    if (BoardText::StartsWith(drawn.name, "Loot_")) {
      id = drawn.name;
      continue;
    }
    onDrawn();
    return drawn;
  }
}

// An empty id is not plain: it goes on to DrawNested, which answers with the empty reward.
bool IsPlainPond(const std::string& id) {
  return !id.empty() && !BoardText::StartsWith(id, "Loot_");
}

}  // namespace

MergeRewardItem MergeRewardItemPool::GetRandomRewardItemFromPool(const std::string& pondId) {
  if (IsPlainPond(pondId)) return MergeRewardItem(pondId, 1);
  return DrawNested(pondId, [] {});
}

MergeRewardItem MergeRewardItemPool::FindItemFromPool(const std::string& pondId, MergeItemData* producer) {
  // During the tutorial this producer ignores pondId and follows the script: counts 0 and 1 give
  // "Desserts_1", 2 gives "Candy_1". The bound 3 must match the script's length, as the count is
  // its index.
  if (producer && BoardServices::IsTutorialRunning() && producer->PrefabName == "Blender_4" &&
      producer->poolSpawnCount < 3) {
    static const char* const script[] = {"Desserts_1", "Desserts_1", "Candy_1"};
    MergeRewardItem r(script[producer->poolSpawnCount < 0 ? 0 : producer->poolSpawnCount], 1);
    producer->AddPoolSpawnCount();
    return r;
  }
  if (IsPlainPond(pondId)) return MergeRewardItem(pondId, 1);
  // The spawn count is reset only after a successful table draw; a plain id returns earlier and
  // leaves it alone.
  return DrawNested(pondId, [&] {
    if (producer) producer->ResetPoolSpawnCount();
  });
}

// A plain id is returned as it stands, without resetting the swallow count.
std::string MergeRewardItemPool::FindSwallowPrefabFromPool(const std::string& pondId, MergeItemData* swallower) {
  if (IsPlainPond(pondId)) return pondId;
  return DrawNested(pondId,
                    [&] {
                      if (swallower) swallower->ResetSwallowCount();
                    })
      .name;
}

OrderedDict<std::shared_ptr<LootTable>>& LootTable::LootTableDic() {
  static OrderedDict<std::shared_ptr<LootTable>> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { d.Clear(); });
  return d;
}

void LootTable::Init() {
  Init(BoardServices::GetConfig("LootTable"));
}

void LootTable::Init(const JSONNode& table) {
  auto* rows = BoardText::SheetRows(table);
  if (!rows) return;
  for (auto& [key, row] : *rows) {
    auto idCell = Cell(row, "Loot_Table_Name");
    if (!idCell) continue;
    auto t = std::make_shared<LootTable>();
    t->id = TextOf(idCell);
    t->pool = MergeRewardItemPool(t->id);
    for (int n = 1; n <= 12; ++n) {
      std::string item = TextOf(Cell(row, "Item_" + std::to_string(n)));
      std::string chance = TextOf(Cell(row, "Chance_" + std::to_string(n)));
      int32_t w = 0;
      // An incomplete or unreadable pair is skipped without ending the loop, so a gap at Item_3
      // does not hide Item_4.
      if (item.empty() || chance.empty() || !BoardText::TryInt(chance, w)) continue;
      MergeRewardItemWithWidget e(MergeRewardItem(item, 1), w);
      t->pool.TryAddMergeRewardItem(&e);
    }
    // A table with no usable pair is still stored, with an empty pool.
    LootTableDic().Set(t->id, t);
  }
}

MergeRewardItem RandomItemPool::GetRandomRewardItem() const {
  if (rewardItemsList.empty()) return {};
  // The maximum is excluded, so three entries give an index from 0 to 2.
  int32_t i = engine::Random::Range(0, static_cast<int32_t>(rewardItemsList.size()));
  return rewardItemsList[static_cast<size_t>(i)]->rewardItem;
}

std::map<int32_t, std::shared_ptr<RandomItemPool>>& RandomItemPondConfig::randomItemDict() {
  static std::map<int32_t, std::shared_ptr<RandomItemPool>> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { d.clear(); });
  return d;
}

void RandomItemPondConfig::LoadDefinitions() {
  LoadDefinitions(BoardServices::GetConfig(configName));
}

void RandomItemPondConfig::LoadDefinitions(const JSONNode& table) {
  auto* rows = BoardText::SheetRows(table);
  if (!rows) return;
  for (auto& [key, row] : *rows) {
    if (!Cell(row, "PondID")) continue;
    auto item = LoadPool(row);
    // Rows sharing a PondID gather in one pool. Indexing creates a null pointer for a new id,
    // which the next line fills. Loading again without a reset appends to the existing pools.
    auto& pool = randomItemDict()[item->pondID];
    if (!pool) pool = std::make_shared<RandomItemPool>(item->pondID);
    pool->TryAddMergeRewardItem(item);
  }
}

std::shared_ptr<RandomItem> RandomItemPondConfig::LoadPool(const JSONNode& row) {
  auto r = std::make_shared<RandomItem>();
  int32_t v = 0;
  // An unreadable PondID puts the row in pond 0.
  r->pondID = BoardText::TryInt(TextOf(Cell(row, "PondID")), v) ? v : 0;
  r->itemPrefabName = TextOf(Cell(row, "Item"));
  // An unreadable count reads as 0, like an empty one.
  r->itemNum = BoardText::TryInt(TextOf(Cell(row, "Num")), v) ? v : 0;
  r->SameKind = TextOf(Cell(row, "SameKind"));
  r->rewardItem = MergeRewardItem(r->itemPrefabName, r->itemNum);
  return r;
}

void SonPondConfig::ReadRow(const std::string& id, const JSONNode& row) {
  sonPondId = id;
  // Starting from a new pool means a second read replaces the earlier entries instead of adding to
  // them.
  SpawnPool = MergeRewardItemPool(id);
  if (!row || !row->isDict()) return;
  // One column is set aside and the rest count as name and weight pairs: 7 columns give 3 pairs.
  // The size test keeps the unsigned subtraction from wrapping on an empty row.
  size_t pairs = row->dict()->size() > 0 ? (row->dict()->size() - 1) / 2 : 0;
  for (size_t i = 1; i <= pairs; ++i) {
    std::string name = TextOf(Cell(row, "Prefab" + std::to_string(i)));
    auto wc = Cell(row, "Weight" + std::to_string(i));
    int32_t w = 0;
    if (name.empty() || !wc) continue;
    BoardText::TryInt(TextOf(wc), w);
    MergeRewardItemWithWidget e(MergeRewardItem(name, 1), w);
    SpawnPool.TryAddMergeRewardItem(&e);
  }
}

// The pond ids are stored as text without a lookup, so the ponds they name need not be loaded yet.
void MonthPondConfig::ReadRow(const JSONNode& row) {
  sonPondID = TextOf(Cell(row, "SonPondID"));
  BoardText::TryInt(TextOf(Cell(row, "Min")), min);
  BoardText::TryInt(TextOf(Cell(row, "Max")), max);
  advancedID = TextOf(Cell(row, "AdvancedID"));
}
