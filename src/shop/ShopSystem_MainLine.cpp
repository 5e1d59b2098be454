// Main-line task items and discounts of the shop.
#include <algorithm>

#include "board/model/LootTable.h"
#include "board/model/MergeItemChain.h"
#include "board/model/MergeItemDefinition.h"
#include "engine/Debug.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/SaveUtils.h"
#include "shop/ShopRandom.h"
#include "shop/ShopSystem.h"

namespace {
// The number of leading slots in the task list that are filled, restocked when sold out and
// searched by ChickItemCanBuy.
constexpr size_t kShortcutCount = 6;
// Bounds the random redraws for one slot, so the loop ends even when each possible draw repeats a
// shown pack.
constexpr int32_t kMaxRedraws = 500;

std::vector<std::string> LackList() {
  return TaskGoalsManager::Instance()->GetLackTaskItemList();
}
int32_t CurLevel() {
  return TaskGoalsManager::Instance()->curLevelIndex;
}
MergeLevelType CurBoard() {
  return MergeLevelManager::Instance().CurrentLevelType;
}

// A row is offered while it is unlocked and not yet closed at this level, and only if it belongs
// to the main line.
bool OfferedRow(const ShopPackDefinition& row, int32_t level) {
  return row.Isunlock(level) && !row.IsClose(level) && row.ShopType == "mainLine";
}

// Two boards share the halloween rows. A board without a type of its own gives null, which leaves
// its discount list empty.
const char* SpurLineShopType(MergeLevelType board) {
  switch (board) {
    case MergeLevelType::branch1:
      return "spurLine_coffee";
    case MergeLevelType::branch_halloween:
    case MergeLevelType::branch_SpurLine4:
      return "spurLine_halloween";
    case MergeLevelType::branch_christmas:
      return "spurLine_christmas";
    default:
      return nullptr;
  }
}
}  // namespace

// Offers a random step of the needed item's chain, up to and including the item itself, and gives
// lower steps more stock because more of them are needed to merge upward.
std::optional<ShopPackData> ShopSystem::CreateShopPackData_MainLineTask(const std::string& itemName) {
  auto def = MergeItemDefinition::Find(itemName);
  if (!def) return std::nullopt;
  // An item outside any chain is offered itself.
  int32_t p = def->ChainObj && def->ChainPosition >= 1 ? std::min(def->ChainPosition, def->ChainObj->ChainSize) : 1;
  // Here p is the item's position, clamped to the chain's size, and k a zero-based index below it.
  // At position 6, k = 5 offers the item itself with a stock of 1, while k = 1 gives 6 - 1 = 5,
  // capped at 4.
  int32_t k = shoprand::Int(0, p - 1);
  const MergeItemDefinition* offered = def.get();
  if (def->ChainObj && def->ChainPosition >= 1) offered = def->ChainObj->Chain[static_cast<size_t>(k)];
  if (!offered || offered->PrefabName.empty()) return std::nullopt;
  int32_t cost = offered->PriceGems;
  // The id is built from the offered step, not the needed item, so two needs that draw the same
  // step count as duplicates.
  return ShopPackData("MainLineTask" + offered->PrefabName, {MergeRewardItem(offered->PrefabName, 1)},
                      std::min(p - k, 4), cost, CurrencyID::Gems);
}

std::optional<ShopPackData> ShopSystem::CreateShopPackData(const ShopPackDefinition& row, bool onlyGems) {
  CurrencyID currency = row.currencyID;
  // A row open to both currencies is settled per pack: gems when the caller insists, otherwise an
  // even draw between coins and gems.
  if (currency == CurrencyID::GemsOrCoins)
    currency = onlyGems ? CurrencyID::Gems : (shoprand::Int(0, 1) == 0 ? CurrencyID::Coins : CurrencyID::Gems);
  MergeRewardItem reward = row.IsRandomPool() ? MergeRewardItemPool::GetRandomRewardItemFromPool(row.pondID)
                                              : MergeRewardItem(row.PrefabName, row.PrefabNum);
  // An empty draw rejects the row before the starter item is considered, so Initialization cannot
  // rescue it.
  if (reward.name.empty() || reward.num < 1) return std::nullopt;
  reward = MergeRewardItem(reward.name, reward.num);
  // A new player's first discounts show the rows' starter items.
  if (!SaveUtils::HasKey(kDiscount) && !row.Initialization.empty()) reward = MergeRewardItem(row.Initialization, 1);
  // The price of 1 stands when the reward has no item definition or the currency is neither gems
  // nor coins. The list checks treat a cost of 0 or less as an error.
  int32_t cost = 1;
  if (auto def = MergeItemDefinition::Find(reward.name)) {
    if (currency == CurrencyID::Gems)
      cost = def->PriceGems;
    else if (currency == CurrencyID::Coins)
      cost = def->PriceCoins;
  }
  return ShopPackData(row.SaveID, {reward}, row.purchaseLimit, cost, currency);
}

// Fills the list with packs for missing task items first and tops it up with discount rows. The
// first part has no upper limit, so many missing items can make the list longer than six.
void ShopSystem::RefreshMainLineTaskPack() {
  mainLineTaskPackDataList.clear();
  for (auto& name : LackList()) {
    auto p = CreateShopPackData_MainLineTask(name);
    if (!p) continue;
    bool dup = std::any_of(mainLineTaskPackDataList.begin(), mainLineTaskPackDataList.end(),
                           [&](const ShopPackData& q) { return q.saveID == p->saveID; });
    if (!dup) mainLineTaskPackDataList.push_back(std::move(*p));
  }
  const int32_t level = CurLevel();
  // The rows are gone through repeatedly and may appear more than once. With two task packs and
  // three usable rows, the first pass reaches five and the second adds one more.
  while (mainLineTaskPackDataList.size() < kShortcutCount) {
    size_t before = mainLineTaskPackDataList.size();
    for (auto& row : ShopPackDefinition::RowsOf(ShopTag::discount)) {
      if (mainLineTaskPackDataList.size() >= kShortcutCount) break;
      if (!OfferedRow(*row, level)) continue;
      if (auto p = CreateShopPackData(*row, true)) mainLineTaskPackDataList.push_back(std::move(*p));
    }
    // A pass that adds nothing would add nothing forever.
    if (mainLineTaskPackDataList.size() == before) {
      engine::Debug::LogWarning("[ShopSystem.RefreshMainLineTaskPack] no main-line discount row is offered at level " +
                                std::to_string(level) + "; the list keeps " + std::to_string(before) + " packs");
      break;
    }
  }
}

// Replaces sold-out packs in their own slots, so the others keep their positions. The change is in
// memory only; saving is left to the caller.
void ShopSystem::ChickMainLineShopSellOut() {
  auto& list = mainLineTaskPackDataList;
  const int32_t level = CurLevel();
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].IsSoldOut()) continue;
    if (i >= kShortcutCount) break;
    auto lack = LackList();
    if (!lack.empty()) {
      std::optional<ShopPackData> pick;
      // The sold-out pack still sits in its slot during the draws, so its own id counts as a
      // repeat too.
      auto repeats = [&](const ShopPackData& p) {
        for (size_t j = 0; j < std::min(kShortcutCount, list.size()); ++j)
          if (list[j].saveID == p.saveID) return true;
        return false;
      };
      for (int32_t draw = 0; draw < kMaxRedraws; ++draw) {
        auto p = CreateShopPackData_MainLineTask(
            lack[static_cast<size_t>(shoprand::Int(0, static_cast<int32_t>(lack.size()) - 1))]);
        // A failed draw uses up one of the attempts but keeps the pick from an earlier draw.
        if (!p) continue;
        pick = std::move(p);
        if (!repeats(*pick)) break;
      }
      // Every draw repeating a shown pack still gives a fresh pack for the slot (the last draw).
      if (pick) list[i] = std::move(*pick);
    } else {
      auto& rows = ShopPackDefinition::RowsOf(ShopTag::discount);
      // With no item missing, slot i is tied to discount row i. If that row does not exist, is not
      // offered or yields no pack, the slot keeps its sold-out pack.
      if (i >= rows.size()) continue;
      auto& row = *rows[i];
      if (!OfferedRow(row, level)) continue;
      if (auto p = CreateShopPackData(row, true)) list[i] = std::move(*p);
    }
  }
}

bool ShopSystem::CheckMainLineDataError(const std::vector<ShopPackData>& list) const {
  return list.empty() || std::any_of(list.begin(), list.end(), [](const ShopPackData& p) { return p.cost <= 0; });
}

// Repairs the list before handing it out: an empty list or one non-positive price causes a full
// rebuild and a save. Sold-out packs are no error and stay. The result is the live list, so a
// later rebuild invalidates references to its packs.
std::vector<ShopPackData>& ShopSystem::GetMainLineTaskList() {
  if (CheckMainLineDataError(mainLineTaskPackDataList)) {
    RefreshMainLineTaskPack();
    SaveMainLineTaskData();
  }
  return mainLineTaskPackDataList;
}

namespace {
// Searches every reward of the first limit packs and returns a pointer into the list, valid only
// until the list changes.
const ShopPackData* FirstWith(const std::vector<ShopPackData>& list, const std::string& name, size_t limit) {
  if (name.empty()) return nullptr;
  for (size_t i = 0; i < std::min(limit, list.size()); ++i)
    for (auto& r : list[i].rewardItem)
      if (r.name == name) return &list[i];
  return nullptr;
}
}  // namespace

// Only the first six packs count, and the first one holding the item decides: if it is sold out
// the answer is false, even when a later pack has stock.
bool ShopSystem::ChickItemCanBuy(const std::string& itemName) const {
  const ShopPackData* p = FirstWith(mainLineTaskPackDataList, itemName, kShortcutCount);
  return p && !p->IsSoldOut();
}

// Searches the whole list, unlike ChickItemCanBuy, so a price can come back for an item that
// method refuses. No match gives 0.
int32_t ShopSystem::GetItemPrice(const std::string& itemName) const {
  const ShopPackData* p = FirstWith(mainLineTaskPackDataList, itemName, SIZE_MAX);
  return p ? p->cost : 0;
}

ShopPackData* ShopSystem::GetMainItemTaskShopData(const std::string& itemName) {
  // The cast is sound because this method is not const and the list it searches is a mutable
  // member.
  return const_cast<ShopPackData*>(FirstWith(mainLineTaskPackDataList, itemName, SIZE_MAX));
}

void ShopSystem::RefreshTodayDiscountPack() {
  RefreshMainLineDiscountPack();
  RefreshDungeon2DiscountPack();
  RefreshDungeon3DiscountPack();
}

namespace {
// Rebuilds one discount list from the rows of one shop type. The dungeon lists pass false for
// levelBound and so ignore the player's level.
void FillDiscounts(ShopSystem& s, std::vector<ShopPackData>& list, const char* shopType, bool levelBound) {
  list.clear();
  const int32_t level = CurLevel();
  for (auto& row : ShopPackDefinition::RowsOf(ShopTag::discount)) {
    if (levelBound && (!row->Isunlock(level) || row->IsClose(level))) continue;
    // The pack is made before the type is compared, so rows of other types also use up random
    // draws; swapping the two steps would change the random sequence.
    auto p = s.CreateShopPackData(*row, false);
    if (p && row->ShopType == shopType) list.push_back(std::move(*p));
  }
}
}  // namespace

void ShopSystem::RefreshMainLineDiscountPack() {
  FillDiscounts(*this, discountPackDataList, "mainLine", true);
}
void ShopSystem::RefreshDungeon2DiscountPack() {
  FillDiscounts(*this, discountDungeon2PackDataList, "Dungeon2", false);
}
void ShopSystem::RefreshDungeon3DiscountPack() {
  FillDiscounts(*this, discountDungeon3PackDataList, "Dungeon3", false);
}

void ShopSystem::RefreshSpurLineDiscountPack(MergeLevelType board) {
  discountSpurLinePackDataList.clear();
  const char* type = SpurLineShopType(board);
  for (auto& row : ShopPackDefinition::RowsOf(ShopTag::discount)) {
    auto p = CreateShopPackData(*row, false);
    if (!p || !type || row->ShopType != type) continue;
    // The board is stamped on each pack so that CheckDataError can tell when the list belongs to
    // another branch.
    p->MergeLevel = board;
    discountSpurLinePackDataList.push_back(std::move(*p));
  }
}

// Refreshes only the list of the current board. Dungeon 1 returns at once and leaves all discount
// lists as they are.
void ShopSystem::RefreshSingeDiscountPack() {
  MergeLevelType board = CurBoard();
  if (MergeLevelManager::IsBranch(board))
    RefreshSpurLineDiscountPack(board);
  else if (board == MergeLevelType::dungeon1)
    return;
  else if (board == MergeLevelType::dungeon2)
    RefreshDungeon2DiscountPack();
  else if (board == MergeLevelType::dungeon3)
    RefreshDungeon3DiscountPack();
  else
    RefreshMainLineDiscountPack();
}

// On a branch, a pack stamped for a different board also counts as an error, so moving from one
// branch to another forces new discounts although the list is not empty.
bool ShopSystem::CheckDataError(const std::vector<ShopPackData>& list) const {
  if (list.empty()) return true;
  MergeLevelType board = CurBoard();
  bool branch = MergeLevelManager::IsBranch(board);
  return std::any_of(list.begin(), list.end(),
                     [&](const ShopPackData& p) { return p.cost <= 0 || (branch && p.MergeLevel != board); });
}

std::vector<ShopPackData>& ShopSystem::GetDiscountList() {
  // Branch boards share one list and the other boards read the main-line list. The choice is a
  // lambda because it is needed both for the check and for the result.
  auto section = [this]() -> std::vector<ShopPackData>& {
    return MergeLevelManager::IsBranch(CurBoard()) ? discountSpurLinePackDataList : discountPackDataList;
  };
  if (CheckDataError(section())) {
    RefreshSingeDiscountPack();
    SaveDiscountData();
  }
  return section();
}
