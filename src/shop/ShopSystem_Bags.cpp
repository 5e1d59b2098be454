// Personal random bags, dungeon bags and the dungeon-1 function shop.
#include <algorithm>
#include <charconv>

#include "board/model/LootTable.h"
#include "board/model/MergeItemDefinition.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "game/GameManager.h"
#include "game/PlayerData.h"
#include "game/TimeManager.h"
#include "progress/TaskGoalsDefinition.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/SaveUtils.h"
#include "shop/Billing.h"
#include "shop/GiftPackageDefinition.h"
#include "shop/RandomBagConfig.h"
#include "shop/ShopSystem.h"

namespace {
// Caps each of the three personal lists. The refill loops stop once a list is this long, so a list
// that kept one bag gains at most two.
constexpr size_t kBagsPerList = 3;

int64_t NowUnix() {
  return TimeManager::UtcNow().ToUnixTimeSeconds();
}

// The element type picks the matching ListToJson at compile time. Whatever is thrown while the
// text is built or stored is swallowed, so callers carry on with the list in memory and get no
// sign that the stored copy is older.
template <class List>
void StoreList(const char* key, const List& list) {
  try {
    if constexpr (std::is_same_v<List, std::vector<ShopPackData>>)
      SaveUtils::SetString(key, ShopPackData::ListToJson(list));
    else
      SaveUtils::SetString(key, PayPackDefinition::ListToJson(list));
  } catch (...) {
  }
}

// The bag's rewards: the pond entry of the needed item's kind first, then the row's two extras.
bool BagRewards(const RandomBagItem& row, const std::string& sameKind, std::vector<MergeRewardItem>& rewards,
                std::string& entryKind) {
  // The row names its pond in RandomReward1. A pond that is missing or null gives no bag at all,
  // even when the row has a fixed reward.
  auto& ponds = RandomItemPondConfig::randomItemDict();
  auto pond = ponds.find(row.RandomReward1);
  if (pond == ponds.end() || !pond->second) return false;
  for (auto& entry : pond->second->rewardItemsList) {
    // The first entry of the wanted kind wins. The output arguments are written only after a
    // match, so a false return leaves the caller's values as they were.
    if (!entry || entry->SameKind != sameKind) continue;
    rewards.clear();
    rewards.push_back(entry->rewardItem);
    // An extra the table left empty is no reward.
    for (auto* extra : {&row.RandomReward2, &row.FixedReward})
      if (!extra->name.empty() && extra->num > 0) rewards.push_back(*extra);
    entryKind = entry->SameKind;
    return true;
  }
  return false;
}

// The first reward's name acts as a bag's identity in the duplicate check, and a bag without
// rewards answers with an empty name.
std::string FirstName(const ShopPackData& p) {
  return p.rewardItem.empty() ? "" : p.rewardItem.front().name;
}
std::string FirstName(const std::shared_ptr<PayPackDefinition>& p) {
  return !p || p->RewardItems.empty() ? "" : p->RewardItems.front().name;
}

// Two bags count as the same when their first rewards share a name, whatever extras, price or
// expiry they carry. An empty list accepts any name.
template <class List>
bool CanAdd(const List& list, const std::string& name) {
  return std::none_of(list.begin(), list.end(), [&](auto& b) { return FirstName(b) == name; });
}

// Without a precision argument, to_chars writes the shortest text that reads back as the same
// float and ignores the locale, so 4.99f becomes "4.99" and not a long binary expansion. The text
// has no terminator, hence the string is built from r.ptr.
std::string DecimalText(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A stored bag list that does not read is named in the log and rebuilt as a missing one is.
bool Readable(const char* key, bool parsed) {
  if (!parsed)
    engine::Debug::LogWarning(std::string("[ShopSystem.LoadData] the stored list ") + key +
                              " does not read; it is rebuilt");
  return parsed;
}

// Maps 1 and 2 to their own keys and any other number to the third. DungeonList and DungeonType
// use the same numbering, so the three have to change together.
const char* DungeonKey(int which) {
  return which == 1   ? ShopSystem::kDungeon1BagList
         : which == 2 ? ShopSystem::kDungeon2BagList
                      : ShopSystem::kDungeon3BagList;
}
}  // namespace

// Restores the three personal lists independently: one that is missing or unreadable is built from
// current task needs and saved, while the others keep their stored bags. Expired bags are not
// dropped here; RefreshPersonalShopData does that.
void ShopSystem::LoadPersonalShopData() {
  std::vector<ShopPackData> stored;
  // The text is parsed into a local vector, so a half-read list never reaches the member. A stored
  // list that parses to no bags is accepted as it is and not refilled here.
  if (SaveUtils::HasKey(kShopRandomBagList) &&
      Readable(kShopRandomBagList, ShopPackData::ListFromJson(SaveUtils::GetString(kShopRandomBagList, ""), stored))) {
    ShopRandomBagList = std::move(stored);
  } else {
    // The builders read needItemList, so it has to be collected before they run.
    GetAllItem();
    RefreshNormalShopData();
    SaveShopList();
  }
  // The gems and coins lists differ only in key, member, builder and saver, so those are passed
  // in, the last two as member function pointers.
  auto loadPay = [&](const char* key, std::vector<std::shared_ptr<PayPackDefinition>>& list,
                     void (ShopSystem::*build)(), void (ShopSystem::*save)()) {
    std::vector<std::shared_ptr<PayPackDefinition>> l;
    if (SaveUtils::HasKey(key) && Readable(key, PayPackDefinition::ListFromJson(SaveUtils::GetString(key, ""), l))) {
      // Packs that come from JSON are registered here one by one; the other branch makes its packs
      // through PayPackDefinition::Create.
      for (auto& p : l) PayPackDefinition::Register(p);
      list = std::move(l);
    } else {
      GetAllItem();
      (this->*build)();
      (this->*save)();
    }
  };
  loadPay(kGemsRandomBagList, GemsRandomBagList, &ShopSystem::RefreshGemsShopData, &ShopSystem::SaveGemsShopList);
  loadPay(kCoinsRandomBagList, CoinsRandomBagList, &ShopSystem::RefreshCoinsShopData, &ShopSystem::SaveCoinsShopList);
}

// The order matters: expired bags go first to free slots, the needs are collected next, then the
// gaps are filled and saved. Listeners are told last, so they see finished lists.
void ShopSystem::RefreshPersonalShopData() {
  ClearTimeoutData();
  GetAllItem();
  RefreshPersonalShopList();
  SavePersonalShopList();
  refreshShopAction.Invoke();
}

// Collects the items wanted by the sorted tasks, one entry per name. Tasks needing A, B and then
// B, C give A, B, C, and B keeps the amount from the first task. The order counts, because the bag
// lists fill up from the front and hold few bags.
void ShopSystem::GetAllItem() {
  needItemList.clear();
  auto ids = TaskGoalsManager::Instance()->ReturnSortTask();
  for (auto& id : ids) {
    auto* data = TaskGoalsDefinition::TaskDefinitionsDict().Find(id);
    // An id without a task definition is passed over and the remaining tasks still count.
    if (!data || !data->taskDefinition) continue;
    for (auto& need : data->taskDefinition->needItemList) {
      bool present = std::any_of(needItemList.begin(), needItemList.end(),
                                 [&](const MergeRewardItem& m) { return m.name == need.name; });
      if (!present) needItemList.push_back(need);
    }
  }
}

// Duplicates are checked within one list only, so the same needed item may have a bag in all
// three.
void ShopSystem::RefreshPersonalShopList() {
  RefreshNormalShopData();
  RefreshGemsShopData();
  RefreshCoinsShopData();
}

// Adds to what the list already holds instead of rebuilding it, so bags that have not expired keep
// their contents and expiry.
void ShopSystem::RefreshNormalShopData() {
  for (auto& need : needItemList) {
    auto def = MergeItemDefinition::Find(need.name);
    // A bag id of 0 means the item has no bag of this sort.
    if (!def || def->ShopRandomBagID == 0) continue;
    auto bag = CreateNormalShopData(def->ShopRandomBagID, *def, CurrencyID::Gems);
    if (!bag) continue;
    // A full list ends the whole pass, since no later item could be added either.
    if (ShopRandomBagList.size() >= kBagsPerList) return;
    if (NormalIsCanAdd(FirstName(*bag))) ShopRandomBagList.push_back(std::move(*bag));
  }
}

namespace {
// The same top-up for both real-money lists. The pointer to member selects which bag id column of
// the item definition is read, so an item can have a gems bag, a coins bag, both or neither.
void TopUpPay(ShopSystem& s, std::vector<std::shared_ptr<PayPackDefinition>>& list,
              int32_t MergeItemDefinition::*bagId) {
  for (auto& need : s.needItemList) {
    auto def = MergeItemDefinition::Find(need.name);
    if (!def || (*def).*bagId == 0) continue;
    auto bag = s.CreateSpendShopData((*def).*bagId, def->SameKind, CurrencyID::Pay);
    if (!bag) continue;
    if (list.size() >= kBagsPerList) return;
    if (CanAdd(list, FirstName(bag))) list.push_back(bag);
  }
}
}  // namespace

void ShopSystem::RefreshGemsShopData() {
  TopUpPay(*this, GemsRandomBagList, &MergeItemDefinition::GemsRandomBagID);
}
void ShopSystem::RefreshCoinsShopData() {
  TopUpPay(*this, CoinsRandomBagList, &MergeItemDefinition::CoinsRandomBagID);
}

// Builds a gem-priced bag for one needed item, or nothing when the row is unknown, the currency is
// not Gems or the pond has no entry of the item's kind.
std::optional<ShopPackData> ShopSystem::CreateNormalShopData(int32_t bagId, const MergeItemDefinition& def,
                                                             CurrencyID currency) {
  auto& bags = RandomBagConfig::randomBagDict();
  auto row = bags.find(bagId);
  if (row == bags.end() || currency != CurrencyID::Gems) return std::nullopt;
  std::vector<MergeRewardItem> rewards;
  std::string kind;
  if (!BagRewards(row->second, def.SameKind, rewards, kind)) return std::nullopt;
  // The save id is the needed item's id, not the bag row's. The bag can be bought once and its
  // expiry is absolute: made at second 1000 with a refreshTime of 3600, it runs out at 4600.
  return ShopPackData(std::to_string(def.ItemId), rewards, 1, row->second.SellDiamond, CurrencyID::Gems,
                      row->second.OriginalPrice, NowUnix() + row->second.refreshTime);
}

// The real-money counterpart of CreateNormalShopData; it accepts only CurrencyID::Pay and returns
// null where the other returns nullopt.
std::shared_ptr<PayPackDefinition> ShopSystem::CreateSpendShopData(int32_t bagId, const std::string& sameKind,
                                                                   CurrencyID currency) {
  auto& bags = RandomBagConfig::randomBagDict();
  auto row = bags.find(bagId);
  if (row == bags.end() || currency != CurrencyID::Pay) return nullptr;
  std::vector<MergeRewardItem> rewards;
  std::string kind;
  if (!BagRewards(row->second, sameKind, rewards, kind)) return nullptr;
  // The save id is the row's id, so bags for different items can share it. That is why
  // OnPackGranted compares the rewards as well, and why WatchPurchases registers its hooks under
  // the bag id as text.
  return PayPackDefinition::Create(std::to_string(row->second.Id), row->second.payIdText, rewards,
                                   row->second.SellDollar, row->second.OriginalPrice,
                                   NowUnix() + row->second.refreshTime, kind);
}

bool ShopSystem::NormalIsCanAdd(const std::string& itemName) const {
  return CanAdd(ShopRandomBagList, itemName);
}
bool ShopSystem::GemsIsCanAdd(const std::string& itemName) const {
  return CanAdd(GemsRandomBagList, itemName);
}
bool ShopSystem::CoinsIsCanAdd(const std::string& itemName) const {
  return CanAdd(CoinsRandomBagList, itemName);
}

// Covers the personal lists only and saves them at once, even when nothing had expired. The
// dungeon lists have ClearDungeonData.
void ShopSystem::ClearTimeoutData() {
  ClearShopPackDataTimeoutData(ShopRandomBagList);
  ClearPayPackDefinitionTimeoutData(GemsRandomBagList);
  ClearPayPackDefinitionTimeoutData(CoinsRandomBagList);
  SavePersonalShopList();
}

void ShopSystem::ClearShopPackDataTimeoutData(std::vector<ShopPackData>& list) const {
  const int64_t now = NowUnix();
  // The comparison is strict: a bag whose time equals the current second stays and goes one second
  // later.
  std::erase_if(list, [&](const ShopPackData& p) { return p.refreshTime < now; });
}

void ShopSystem::ClearPayPackDefinitionTimeoutData(std::vector<std::shared_ptr<PayPackDefinition>>& list) const {
  const int64_t now = NowUnix();
  // Null entries are dropped along with expired ones, which lets later code read the remaining
  // pointers.
  std::erase_if(list, [&](const std::shared_ptr<PayPackDefinition>& p) { return !p || p->refreshTime < now; });
}

void ShopSystem::SavePersonalShopList() {
  SaveShopList();
  SaveGemsShopList();
  SaveCoinsShopList();
}
void ShopSystem::SaveShopList() {
  StoreList(kShopRandomBagList, ShopRandomBagList);
}
void ShopSystem::SaveGemsShopList() {
  StoreList(kGemsRandomBagList, GemsRandomBagList);
}
void ShopSystem::SaveCoinsShopList() {
  StoreList(kCoinsRandomBagList, CoinsRandomBagList);
}

// A bag matches by address or by save id together with expiry, so a copy of the listed bag works
// too. The save id alone would not tell apart two bags made for the same item at different times.
void ShopSystem::RemoveShopRandomBagList(const ShopPackData& pack) {
  std::erase_if(ShopRandomBagList, [&](const ShopPackData& p) {
    return &p == &pack || (p.saveID == pack.saveID && p.refreshTime == pack.refreshTime);
  });
  SaveShopList();
}

// Removal compares pointers, not contents: a separate object with equal values removes nothing.
// OnPackGranted therefore looks up the listed pointer first.
void ShopSystem::RemoveGemsRandomBagList(const std::shared_ptr<PayPackDefinition>& pack) {
  std::erase(GemsRandomBagList, pack);
  SaveGemsShopList();
}

void ShopSystem::RemoveCoinsRandomBagList(const std::shared_ptr<PayPackDefinition>& pack) {
  std::erase(CoinsRandomBagList, pack);
  // The banner callback is optional and is tested before the call. It runs when the bag has
  // already left the list, and the shop refresh follows once the new list is saved.
  if (refreshBannerAction) refreshBannerAction();
  SaveCoinsShopList();
  refreshShopAction.Invoke();
}

void ShopSystem::SetNeedRefresh(const std::string& text) {
  SaveUtils::SetString(kNeedRefresh, text);
}
// Only the exact text "true" counts; a missing key or any other spelling, such as "True", reads as
// false.
bool ShopSystem::GetNeedRefresh() const {
  return SaveUtils::GetString(kNeedRefresh, "") == "true";
}

namespace {
// Builds one pack for each gift of the given type, in the order of Order(). Ids without a
// definition are skipped, and all packs of one build share a single expiry taken from TomorrowUtc.
std::vector<std::shared_ptr<PayPackDefinition>> BuildDungeonBags(GiftPackageType type) {
  std::vector<std::shared_ptr<PayPackDefinition>> out;
  const int64_t midnight = TimeManager::TomorrowUtc().ToUnixTimeSeconds();
  auto& dict = GiftPackageDefinition::GiftDefinitionsDict();
  for (int32_t id : GiftPackageDefinition::Order()) {
    auto it = dict.find(id);
    if (it == dict.end() || it->second.GiftType != type) continue;
    const GiftPackageDefinition& g = it->second;
    out.push_back(PayPackDefinition::Create(g.SaveID, g.UnityID, g.ItemRewardList, g.Cost, DecimalText(g.OriginalPrice),
                                            midnight, ""));
  }
  return out;
}

std::vector<std::shared_ptr<PayPackDefinition>>& DungeonList(ShopSystem& s, int which) {
  return which == 1 ? s.Dungeon1BagList : which == 2 ? s.Dungeon2BagList : s.Dungeon3BagList;
}
GiftPackageType DungeonType(int which) {
  return which == 1 ? GiftPackageType::Dungeon1 : which == 2 ? GiftPackageType::Dungeon2 : GiftPackageType::Dungeon3;
}
}  // namespace

// Restores or rebuilds each dungeon list on its own, saving only those it had to build. Stored
// bags come back even when their day is over; ClearDungeonData drops those.
void ShopSystem::LoadDunoenShopData() {
  // Each list starts empty and a missing key rebuilds only its own list, so no bag is doubled.
  for (int which = 1; which <= 3; ++which) DungeonList(*this, which).clear();
  for (int which = 1; which <= 3; ++which) {
    auto& list = DungeonList(*this, which);
    const char* key = DungeonKey(which);
    std::vector<std::shared_ptr<PayPackDefinition>> l;
    if (SaveUtils::HasKey(key) && Readable(key, PayPackDefinition::ListFromJson(SaveUtils::GetString(key, ""), l))) {
      for (auto& p : l) PayPackDefinition::Register(p);
      list = std::move(l);
    } else {
      list = BuildDungeonBags(DungeonType(which));
      StoreList(key, list);
    }
  }
}

// Replaces all three lists in memory, including bags already bought. Nothing is saved here, so the
// new lists last beyond the session only after SaveDungeonData.
void ShopSystem::RefreshDungeonShopData() {
  for (int which = 1; which <= 3; ++which) DungeonList(*this, which) = BuildDungeonBags(DungeonType(which));
}

void ShopSystem::SaveDungeonData() {
  SaveDungeon1ShopList();
  SaveDungeon2ShopList();
  SaveDungeon3ShopList();
}
void ShopSystem::SaveDungeon1ShopList() {
  StoreList(kDungeon1BagList, Dungeon1BagList);
}
void ShopSystem::SaveDungeon2ShopList() {
  StoreList(kDungeon2BagList, Dungeon2BagList);
}
void ShopSystem::SaveDungeon3ShopList() {
  StoreList(kDungeon3BagList, Dungeon3BagList);
}

void ShopSystem::RemoveDungeon1BagList(const std::shared_ptr<PayPackDefinition>& pack) {
  std::erase(Dungeon1BagList, pack);
  SaveDungeon1ShopList();
}
void ShopSystem::RemoveDungeon2BagList(const std::shared_ptr<PayPackDefinition>& pack) {
  std::erase(Dungeon2BagList, pack);
  SaveDungeon2ShopList();
}
void ShopSystem::RemoveDungeon3BagList(const std::shared_ptr<PayPackDefinition>& pack) {
  std::erase(Dungeon3BagList, pack);
  SaveDungeon3ShopList();
}

// Drops expired dungeon bags from memory only; the stored lists change with the next save.
void ShopSystem::ClearDungeonData() {
  ClearPayPackDefinitionTimeoutData(Dungeon1BagList);
  ClearPayPackDefinitionTimeoutData(Dungeon2BagList);
  ClearPayPackDefinitionTimeoutData(Dungeon3BagList);
}

// --- the dungeon-1 function shop ------------------------------------------------------------------

DungeonShopSystem& DungeonShopSystem::Instance() {
  static DungeonShopSystem s;
  static bool registered = false;
  core::EnsureReset(&s, registered, [] { Instance().Reset(); });
  return s;
}

void DungeonShopSystem::InitSystem() {
  LoadShopData();
}

// Ends with a save on each path, so the key exists afterwards and later loads take the first
// branch.
void DungeonShopSystem::LoadShopData() {
  if (SaveUtils::HasKey(kSaveKey)) {
    std::vector<ShopPackData> l;
    // Text that does not parse leaves the current list in place.
    if (ShopPackData::ListFromJson(SaveUtils::GetString(kSaveKey, ""), l)) dungeon1FuncDataList = std::move(l);
    const int64_t now = NowUnix();
    // A single expired pack discards the whole list, not just that pack.
    if (std::any_of(dungeon1FuncDataList.begin(), dungeon1FuncDataList.end(),
                    [&](const ShopPackData& p) { return p.refreshTime < now; }))
      Refreshdungeon1FuncData();
  } else {
    Refreshdungeon1FuncData();
  }
  SaveShopList();
}

// The function table offers no pack, so the list stays empty.
void DungeonShopSystem::Refreshdungeon1FuncData() {
  dungeon1FuncDataList.clear();
}

void DungeonShopSystem::SaveShopList() {
  try {
    SaveUtils::SetString(kSaveKey, ShopPackData::ListToJson(dungeon1FuncDataList));
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("SaveFuncDataList error!") + e.what());
  }
}

// Unlike the personal bags, packs here match by save id alone, so all entries sharing the id go
// together.
void DungeonShopSystem::RemoveDateItem(const ShopPackData& pack) {
  std::erase_if(dungeon1FuncDataList, [&](const ShopPackData& p) { return &p == &pack || p.saveID == pack.saveID; });
  SaveShopList();
}

// --- sold where billing grants ----------------------------------------------------------------------

void ShopSystem::WatchPurchases() {
  // The hook captures nothing and reaches the shop through Instance(), so it holds no pointer to a
  // particular object.
  auto step = [](const PayPackDefinition& pack) { Instance().OnPackGranted(pack); };
  // A bag without a pay id is not sold through billing and gets no hook.
  for (auto& [id, bag] : RandomBagConfig::randomBagDict())
    if (!bag.payIdText.empty()) Billing::SetAfterPurchase(std::to_string(id), step);
  for (auto& [id, gift] : GiftPackageDefinition::GiftDefinitionsDict())
    if (gift.GiftType == GiftPackageType::Dungeon1 || gift.GiftType == GiftPackageType::Dungeon2 ||
        gift.GiftType == GiftPackageType::Dungeon3)
      Billing::SetAfterPurchase(gift.SaveID, step);
  Billing::SetAfterPurchase(kFirstTimeOfferSaveId, step);
  // The energy popup's pack of the day: sold out for the day with its grant.
  if (const GiftPackageDefinition* daily = GiftPackageDefinition::Find(kDailyEnergyGift))
    Billing::SetAfterPurchase(daily->SaveID, [](const PayPackDefinition&) {
      // The accessor hands back a reference, so the assignment changes the player data directly,
      // and the next call stores it.
      PlayerData::BuyDailyEnergyTime() = TimeManager::UtcNow();
      GameManager::SavePlayerData_BuyDailyEnergyTime();
    });
}

// Runs after billing has granted a pack and takes it off sale: the first-time offer by a stored
// flag, a bag by removing it from the list that holds it. A pack found in none of the lists
// changes nothing.
void ShopSystem::OnPackGranted(const PayPackDefinition& pack) {
  if (pack.SaveID == kFirstTimeOfferSaveId) {
    // IsOnSale and InitOfferList read this flag, which is how the one-time offer stays gone in
    // later sessions.
    SaveUtils::SetBool(kBuyLimitGift, true);
    return;
  }
  // The entry bought: same pack, same contents (a bag's contents are drawn for its slot).
  auto same = [&](const std::shared_ptr<PayPackDefinition>& p) {
    return p && p->SaveID == pack.SaveID && p->RewardItems == pack.RewardItems;
  };
  auto take = [&](std::vector<std::shared_ptr<PayPackDefinition>>& list,
                  void (ShopSystem::*remove)(const std::shared_ptr<PayPackDefinition>&)) {
    // Only the first match is taken, so one purchase uses up one bag even if two are identical.
    auto it = std::find_if(list.begin(), list.end(), same);
    if (it == list.end()) return false;
    auto keep = *it;  // the list entry goes while it is removed
    (this->*remove)(keep);
    return true;
  };
  // The || chain stops at the first list that had the pack, so one grant never removes bags from
  // two lists.
  if (take(GemsRandomBagList, &ShopSystem::RemoveGemsRandomBagList) ||
      take(CoinsRandomBagList, &ShopSystem::RemoveCoinsRandomBagList))
    return;
  if (take(Dungeon1BagList, &ShopSystem::RemoveDungeon1BagList) ||
      take(Dungeon2BagList, &ShopSystem::RemoveDungeon2BagList))
    return;
  take(Dungeon3BagList, &ShopSystem::RemoveDungeon3BagList);
}

// Only packs marked LimitToOne can sell out here, and they share one flag. Any other non-null pack
// counts as on sale; whether a bag is still offered is a question for IsBagListed.
bool ShopSystem::IsOnSale(const std::shared_ptr<PayPackDefinition>& pack) const {
  if (!pack) return false;
  if (pack->LimitToOne) return !SaveUtils::GetBool(kBuyLimitGift, false);
  return true;
}

// Looks for this very object by pointer. ShopRandomBagList is left out because it stores packs by
// value.
bool ShopSystem::IsBagListed(const std::shared_ptr<PayPackDefinition>& pack) const {
  for (auto* list : {&GemsRandomBagList, &CoinsRandomBagList, &Dungeon1BagList, &Dungeon2BagList, &Dungeon3BagList})
    if (std::find(list->begin(), list->end(), pack) != list->end()) return true;
  return false;
}
