/*
 * Generates the shop's stock from table rows, loads and saves it, sells packs from it and
 * exchanges part of it with the cloud document. LoadData has to run first: it reads the stored
 * lists or, on a later UTC date than the stored one, builds new ones, and it sets the flag without
 * which TryRefreshAllData does nothing. Daily and box rows become packs through RowPack, where
 * random rewards and currencies are drawn, so a stored pack keeps its draw. BuyShopItem changes a
 * pack by reference, saves the list concerned and raises refreshShopAction so that the views
 * follow.
 */
#include "shop/ShopSystem.h"

#include <random>
#include <stdexcept>

#include "board/model/LootTable.h"
#include "core/AudioHooks.h"
#include "core/CustomJSON.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "game/Currencies.h"
#include "game/GameManager.h"
#include "game/TimeManager.h"
#include "sdk/SaveUtils.h"
#include "shop/ShopRandom.h"

using Sorvex::Utils::CustomJSONObject;
using Sorvex::Utils::JSONNode;

namespace shoprand {
int32_t Int(int32_t lo, int32_t hi) {
  static std::mt19937 gen{std::random_device{}()};
  // The standard distribution requires lo <= hi, so an inverted range has to be caught before it
  // is built.
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int32_t>(lo, hi)(gen);
}
}  // namespace shoprand

namespace {

// A stored list: missing or "null" keeps nothing. A text that is not a list of packs is named in
// the log and answered as missing, so that list alone is rebuilt and the others still load.
template <class List, class Parse>
bool LoadStored(const char* key, List& list, Parse parse) {
  if (!SaveUtils::HasKey(key)) return false;
  std::string text = SaveUtils::GetString(key, "");
  // The key exists, so this counts as a saved empty list: true stops the caller from rebuilding
  // stock, whereas a missing key answers false.
  if (text.empty() || text == "null") {
    list.clear();
    return true;
  }
  if (!parse(text, list)) {
    list.clear();
    engine::Debug::LogWarning(std::string("[ShopSystem.LoadData] the stored list ") + key +
                              " does not read; it is rebuilt as on a new day");
    return false;
  }
  return true;
}

// An exception while serialising or writing ends here, so the caller carries on and the list in
// memory keeps its contents.
void Store(const char* key, const std::vector<ShopPackData>& list) {
  try {
    SaveUtils::SetString(key, ShopPackData::ListToJson(list));
  } catch (...) {
  }
}

// Drops the time of day, so refreshes compare calendar days in UTC: 23:59 and 00:01 two minutes
// later are different days.
engine::DateTime UtcDate(const engine::DateTimeOffset& d) {
  return d.UtcDateTime().Date();
}

// Tries the currency names first, then a whole number from 0 to the value of Needle. `out` is
// written just on success, so a caller can preset its fallback, as ImportList does with NONE.
bool CurrencyFromText(const std::string& text, CurrencyID& out) {
  for (int32_t i = 0; i <= static_cast<int32_t>(CurrencyID::Needle); ++i)
    if (CurrencyName(static_cast<CurrencyID>(i)) == text) {
      out = static_cast<CurrencyID>(i);
      return true;
    }
  int32_t v = 0;
  try {
    size_t used = 0;
    v = std::stoi(text, &used);
    // stoi stops at the first character that is not a digit, so "3abc" would read as 3; comparing
    // the used length with the full size rejects it.
    if (used != text.size()) return false;
  } catch (...) {
    return false;
  }
  if (v < 0 || v > static_cast<int32_t>(CurrencyID::Needle)) return false;
  out = static_cast<CurrencyID>(v);
  return true;
}

// A value of the cloud document as its JSON text (lists may come back as lists or as texts).
nlohmann::json JsonOf(const JSONNode& n) {
  if (!n || n->isNull()) return nullptr;
  // With exceptions turned off, bad text gives a discarded value instead of a throw. That value is
  // not an array, so ImportList rejects it.
  return nlohmann::json::parse(n->ToString(), nullptr, false);
}

JSONNode ExportList(const std::vector<ShopPackData>& list) {
  JSONNode out = CustomJSONObject::CreateList();
  for (auto& p : list) {
    JSONNode d = CustomJSONObject::CreateDict();
    d->Set("SaveID", p.saveID);
    JSONNode names = CustomJSONObject::CreateList();
    JSONNode nums = CustomJSONObject::CreateList();
    for (auto& r : p.rewardItem) {
      names->Add(r.name);
      nums->Add(r.num);
    }
    d->Set("prefabNames", names);
    // Counts travel beside the names, so a restored 3 coins is not 1 coin.
    d->Set("prefabNums", nums);
    d->Set("todayBuyCount", p.todayBuyCount);
    d->Set("purchaseLimit", p.countLimit);
    d->Set("cost", p.cost);
    d->Set("currency", CurrencyName(p.currencyID));
    out->Add(d);
  }
  return out;
}

// Accepts a number or a number written as text, because the cloud may return either; a missing
// member or any other type counts as 0.
int32_t IntMember(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end()) return 0;
  if (it->is_number_integer()) return it->get<int32_t>();
  if (it->is_string()) {
    try {
      return std::stoi(it->get<std::string>());
    } catch (...) {
    }
  }
  return 0;
}

std::vector<ShopPackData> ImportList(const nlohmann::json& arr) {
  // The throw comes before the caller's assignment, so a list whose cloud value is not an array
  // keeps its present stock.
  if (!arr.is_array()) throw std::runtime_error("cloud shop list is not a list");
  std::vector<ShopPackData> out;
  for (auto& d : arr) {
    if (!d.is_object()) continue;
    ShopPackData p;
    if (auto it = d.find("SaveID"); it != d.end() && it->is_string()) p.saveID = it->get<std::string>();
    // Gives the member as an array whether it arrived as one or as JSON text. Text that does not
    // parse gives a value that fails the is_array tests below.
    auto listOf = [&](const char* key) {
      auto it = d.find(key);
      if (it == d.end()) return nlohmann::json();
      if (it->is_string()) return nlohmann::json::parse(it->get<std::string>(), nullptr, false);
      return *it;
    };
    nlohmann::json names = listOf("prefabNames"), nums = listOf("prefabNums");
    if (names.is_array())
      for (size_t i = 0; i < names.size(); ++i) {
        if (!names[i].is_string()) continue;
        // Names and counts are matched by index, and a missing or non-integer count falls back to
        // 1: names [a, b] with counts [3] restore 3 of a and 1 of b.
        int32_t n = 1;
        if (nums.is_array() && i < nums.size() && nums[i].is_number_integer()) n = nums[i].get<int32_t>();
        p.rewardItem.emplace_back(names[i].get<std::string>(), n);
      }
    p.todayBuyCount = IntMember(d, "todayBuyCount");
    p.countLimit = IntMember(d, "purchaseLimit");
    p.cost = IntMember(d, "cost");
    CurrencyID c = CurrencyID::NONE;
    if (auto it = d.find("currency"); it != d.end()) {
      if (it->is_string())
        CurrencyFromText(it->get<std::string>(), c);
      else if (it->is_number_integer())
        CurrencyFromText(std::to_string(it->get<int32_t>()), c);
    }
    p.currencyID = c;
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace

ShopSystem& ShopSystem::Instance() {
  static ShopSystem s;
  static bool registered = false;
  core::EnsureReset(&s, registered, [] { Instance().Reset(); });
  return s;
}

// Clears memory and event subscribers but leaves the saved keys alone. With hasLoadData false
// again, TryRefreshAllData refuses until LoadData has run.
void ShopSystem::Reset() {
  dailyPackDataList.clear();
  mainLineTaskPackDataList.clear();
  discountPackDataList.clear();
  discountSpurLinePackDataList.clear();
  discountDungeon2PackDataList.clear();
  discountDungeon3PackDataList.clear();
  boxPackDataList.clear();
  gemsPayPackDefList.clear();
  coinsPayPackDefList.clear();
  lastRefreshDateTime = engine::DateTimeOffset();
  hasLoadData = false;
  needItemList.clear();
  ShopRandomBagList.clear();
  GemsRandomBagList.clear();
  CoinsRandomBagList.clear();
  Dungeon1BagList.clear();
  Dungeon2BagList.clear();
  Dungeon3BagList.clear();
  refreshShopAction.Clear();
  OfferList.clear();
  refreshBannerAction = nullptr;
}

// --- load and daily refresh --------------------------------------------------------------------

void ShopSystem::InitSystem(std::function<void()> callback) {
  LoadData();
  if (callback) callback();
}

void ShopSystem::LoadData() {
  // Set before anything can throw, so a load that fails part-way still lets TryRefreshAllData work
  // later.
  hasLoadData = true;
  try {
    if (!SaveUtils::HasKey(kLastRefreshDate)) {
      // The earliest date makes today count as later, so a first start takes the branch that
      // generates all stock.
      lastRefreshDateTime = engine::DateTimeOffset::MinValue();
      SaveUtils::SetLong(kLastRefreshDate, 0);
    } else {
      int64_t ticks = SaveUtils::GetLong(kLastRefreshDate, 0);
      // Ticks outside the valid range fall back to 0, the same value a first start stores, so a
      // damaged date leads to fresh stock rather than a failed load.
      if (ticks < 0 || ticks > engine::DateTime::MaxTicks) ticks = 0;
      lastRefreshDateTime = engine::DateTimeOffset(ticks, engine::TimeSpan(0));
    }
    engine::DateTime today = UtcDate(TimeManager::UtcNow());
    engine::DateTime last = UtcDate(lastRefreshDateTime);
    // Only a later day regenerates: a device date set back must not hand out a fresh day's stock.
    if (today <= last) {
      if (!LoadStored(kDaily, dailyPackDataList, ShopPackData::ListFromJson)) {
        RefreshTodayDailyPack();
        SaveDailyData();
      }
      if (!LoadStored(kMainLineTask, mainLineTaskPackDataList, ShopPackData::ListFromJson)) {
        RefreshMainLineTaskPack();
        SaveMainLineTaskData();
      }
      // The four discount lists are saved together, so they are written once all four are read:
      // an earlier save would put empty lists over ones not read yet.
      bool rebuiltDiscounts = false;
      if (!LoadStored(kDiscount, discountPackDataList, ShopPackData::ListFromJson)) {
        RefreshMainLineDiscountPack();
        rebuiltDiscounts = true;
      }
      // A new day leaves the branch-board list as it is; one that does not read stays empty.
      if (!LoadStored(kSpurLineDiscount, discountSpurLinePackDataList, ShopPackData::ListFromJson) &&
          SaveUtils::HasKey(kSpurLineDiscount))
        rebuiltDiscounts = true;
      if (!LoadStored(kDiscount2, discountDungeon2PackDataList, ShopPackData::ListFromJson)) {
        RefreshDungeon2DiscountPack();
        rebuiltDiscounts = true;
      }
      if (!LoadStored(kDiscount3, discountDungeon3PackDataList, ShopPackData::ListFromJson)) {
        RefreshDungeon3DiscountPack();
        rebuiltDiscounts = true;
      }
      if (rebuiltDiscounts) SaveDiscountData();
      std::vector<ShopPackData> box;
      // Unlike the other lists, a box list that reads well but is empty is rebuilt too.
      if (LoadStored(kBox, box, ShopPackData::ListFromJson) && !box.empty()) {
        boxPackDataList = std::move(box);
      } else {
        RefreshTodayBoxPack();
        SaveBoxPackData();
      }
      LoadPersonalShopData();
      LoadDunoenShopData();
      RefreshPayPack();
    } else {
      SetRefreshDate();
      RefreshTodayDailyPack();
      RefreshMainLineTaskPack();
      RefreshTodayDiscountPack();
      RefreshTodayBoxPack();
      RefreshPayPack();
      RefreshDungeonShopData();
      SaveDungeonData();
      SaveDailyData();
      SaveMainLineTaskData();
      SaveDiscountData();
      SaveBoxPackData();
    }
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(std::string("[ShopSystem.LoadData] ") + e.what());
  } catch (...) {
  }
  // Stands outside the try block, so the personal bags are refreshed on both paths and also after
  // a caught error.
  RefreshPersonalShopData();
}

// Uses server time if it is known. Otherwise device time is stored at once, so a date exists even
// if the server does not answer, and the callback overwrites it when server time arrives. `save`
// reads the field when called, so each call writes the current value; the captured `this` is the
// static singleton and outlives a late callback.
void ShopSystem::SetRefreshDate() {
  auto save = [this] { SaveUtils::SetLong(kLastRefreshDate, lastRefreshDateTime.Ticks()); };
  if (TimeManager::IsGetServerUtcSuccess()) {
    lastRefreshDateTime = TimeManager::ServerUtcNow().ToUniversalTime();
    save();
    return;
  }
  lastRefreshDateTime = TimeManager::UtcNow().ToUniversalTime();
  save();
  TimeManager::TryExcuteWithServerUtc(
      [this, save] {
        lastRefreshDateTime = TimeManager::ServerUtcNow().ToUniversalTime();
        save();
      },
      nullptr, 0);
}

bool ShopSystem::TryRefreshAllData() {
  // Without server time nothing is regenerated, so moving the device clock cannot trigger this
  // refresh.
  if (!hasLoadData || !TimeManager::IsGetServerUtcSuccess()) return false;
  try {
    engine::DateTimeOffset now = TimeManager::ServerUtcNow().ToUniversalTime();
    if (!(UtcDate(lastRefreshDateTime) < UtcDate(now))) return false;
    // The date moves forward before the lists are built, so a second call on the same day stops at
    // the comparison above and does not draw new stock.
    lastRefreshDateTime = now;
    SaveUtils::SetLong(kLastRefreshDate, lastRefreshDateTime.Ticks());
    RefreshTodayDailyPack();
    RefreshMainLineTaskPack();
    RefreshTodayDiscountPack();
    RefreshTodayBoxPack();
    RefreshPayPack();
    SaveDailyData();
    SaveMainLineTaskData();
    SaveDiscountData();
    SaveBoxPackData();
    return true;
  } catch (...) {
    return false;
  }
}

namespace {
CurrencyID ResolveCurrency(CurrencyID c) {
  // The either-or currency is settled when the pack is made. The saved pack then holds one real
  // currency, so its price does not switch between loads and the wallet lookup in BuyShopItem has
  // a definite key.
  if (c != CurrencyID::GemsOrCoins) return c;
  return shoprand::Int(0, 1) == 0 ? CurrencyID::Coins : CurrencyID::Gems;
}

// The row's reward: a pond draw, or its own item; none for an empty draw.
std::optional<MergeRewardItem> RowReward(const ShopPackDefinition& row) {
  if (row.IsRandomPool()) {
    MergeRewardItem r = MergeRewardItemPool::GetRandomRewardItemFromPool(row.pondID);
    // A draw without a name or with a count below 1 is treated as no reward, and RowPack then
    // makes no pack, so a generated list can be shorter than its table.
    if (r.name.empty() || r.num < 1) return std::nullopt;
    return MergeRewardItem(r.name, r.num);
  }
  return MergeRewardItem(row.PrefabName, row.PrefabNum);
}

std::optional<ShopPackData> RowPack(const ShopPackDefinition& row) {
  auto reward = RowReward(row);
  if (!reward) return std::nullopt;
  return ShopPackData(row.SaveID, {*reward}, row.purchaseLimit, row.Cost, ResolveCurrency(row.currencyID));
}

// The unlocked main-board box rows grouped by `order`, groups in ascending order.
std::vector<std::pair<int32_t, std::vector<std::shared_ptr<ShopPackDefinition>>>> BoxGroups() {
  std::vector<std::pair<int32_t, std::vector<std::shared_ptr<ShopPackDefinition>>>> groups;
  for (auto& row : ShopPackDefinition::RowsOf(ShopTag::boxpack)) {
    // Locked rows are skipped before a group is opened, so each group holds at least one row; the
    // random picks below rely on that for a valid index.
    if (row->ShopType != "mainLine" || !row->Isunlock()) continue;
    // Compares with the last group alone, so rows of the same order must stand next to each other:
    // orders 1, 1, 2 give two groups, but 1, 2, 1 would give three.
    if (groups.empty() || groups.back().first != row->order) groups.push_back({row->order, {}});
    groups.back().second.push_back(row);
  }
  return groups;
}
}  // namespace

void ShopSystem::RefreshTodayDailyPack() {
  dailyPackDataList.clear();
  for (auto& row : ShopPackDefinition::RowsOf(ShopTag::daily))
    if (auto p = RowPack(*row)) dailyPackDataList.push_back(std::move(*p));
}

void ShopSystem::RefreshTodayBoxPack() {
  boxPackDataList.clear();
  for (auto& [order, rows] : BoxGroups()) {
    // Picks one row per group with equal chance; a group of three rows draws an index from 0 to 2.
    auto& row = rows[static_cast<size_t>(shoprand::Int(0, static_cast<int32_t>(rows.size()) - 1))];
    if (auto p = RowPack(*row)) boxPackDataList.push_back(std::move(*p));
  }
}

// Replaces one box slot in memory; it neither saves nor raises refreshShopAction, so both are left
// to the caller.
void ShopSystem::RefreshTodayBoxPackAtIndex(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(boxPackDataList.size())) return;
  for (auto& [order, rows] : BoxGroups()) {
    // Slots count from 0 and table orders from 1, so slot 0 draws from the group of order 1. If
    // that draw is empty, the slot keeps its old pack.
    if (order != index + 1) continue;
    auto& row = rows[static_cast<size_t>(shoprand::Int(0, static_cast<int32_t>(rows.size()) - 1))];
    if (auto p = RowPack(*row)) boxPackDataList[static_cast<size_t>(index)] = std::move(*p);
    return;
  }
}

void ShopSystem::RefreshDailyDataByReduceCount(const std::vector<MergeRewardItem>& rewards) {
  if (rewards.empty()) return;
  for (auto& p : dailyPackDataList) {
    // Just the first reward of the pack and of the argument are compared, and the search ends at
    // the first match. That pack's limit drops by one, for example from 3 to 2, while its bought
    // count stays.
    if (p.rewardItem.empty() || p.rewardItem.front().name != rewards.front().name) continue;
    p.countLimit -= 1;
    SaveDailyData();
    refreshShopAction.Invoke();
    return;
  }
}

// --- buying --------------------------------------------------------------------------------------

ShopPurchase::Refusal ShopSystem::BuyShopItem(ShopTag tag, ShopPackData& pack, engine::Vector3 screenPos,
                                              std::function<void()> success, std::function<void()> failure) {
  // Stays empty when the currency has no wallet entry; Decide refuses that for paid packs and
  // ignores it for free and advert ones.
  std::optional<int32_t> wallet;
  auto& amounts = Currencies::CurrencyAmounts();
  if (auto it = amounts.find(pack.currencyID); it != amounts.end()) wallet = it->second;
  const ShopPurchase p = ShopPurchase::Decide(tag, pack, wallet, MergeLevelManager::Instance().CurrentLevelType);
  if (p.refusal == ShopPurchase::Refusal::SoldOut) {
    // The cell showed a stale copy: nothing is sold, and every shop view shows the live stock again.
    refreshShopAction.Invoke();
    return p.refusal;
  }
  // Spend runs last among the checks and just for a positive price, so any refusal up to here
  // leaves stock and wallet as they were. If the decision was ok, the failure came from Spend,
  // which the return below reports as a shortage.
  if (!p.ok() || (p.pay > 0 && !Currencies::Spend(p.payCurrency, p.pay, "shop_buy"))) {
    if (failure) failure();
    return p.ok() ? ShopPurchase::Refusal::NotEnoughCurrency : p.refusal;
  }
  // Spend, bookkeeping and grant run here in one go: one frame, one store commit.
  switch (tag) {
    case ShopTag::personal: {
      // `pack` may refer to an element of the list being erased from, and erasing shifts elements,
      // so the id and time are copied first. Both are compared because bags can share a save id; a
      // pack passed as a copy is found this way too. After the erase `pack` must not be read.
      const std::string id = pack.saveID;
      const int64_t refresh = pack.refreshTime;
      std::erase_if(ShopRandomBagList,
                    [&](const ShopPackData& q) { return &q == &pack || (q.saveID == id && q.refreshTime == refresh); });
      SavePersonalShopList();
      break;
    }
    case ShopTag::daily:
      pack.todayBuyCount = p.buyCountAfter;
      SaveDailyData();
      break;
    case ShopTag::discount:
      pack.todayBuyCount = p.buyCountAfter;
      SaveDiscountData();
      break;
    case ShopTag::boxpack:
      pack.todayBuyCount = p.buyCountAfter;
      SaveBoxPackData();
      break;
    case ShopTag::mainLineTask:
      pack.todayBuyCount = p.buyCountAfter;
      // Runs before the save, so any change it makes to the list is stored together with the new
      // count.
      ChickMainLineShopSellOut();
      SaveMainLineTaskData();
      break;
    default:
      // Other tags update the count on the passed pack without saving a list.
      pack.todayBuyCount = p.buyCountAfter;
      break;
  }
  core::AudioHooks::Play("Shop_Buy");
  // The grant comes from the decision's own copy of the rewards, since a personal pack has already
  // left its list by now.
  if (auto* gm = GameManager::Instance())
    gm->GiveRewardItem(p.grant, "shop_buy", screenPos, static_cast<int32_t>(p.board));
  if (success) success();
  // The stock changed: the shop page and the in-game shop show it wherever the purchase was made.
  refreshShopAction.Invoke();
  return ShopPurchase::Refusal::None;
}

// --- saving and the cloud ------------------------------------------------------------------------

void ShopSystem::SaveDailyData() {
  Store(kDaily, dailyPackDataList);
}
void ShopSystem::SaveMainLineTaskData() {
  Store(kMainLineTask, mainLineTaskPackDataList);
}
void ShopSystem::SaveDiscountData() {
  Store(kDiscount, discountPackDataList);
  Store(kSpurLineDiscount, discountSpurLinePackDataList);
  Store(kDiscount2, discountDungeon2PackDataList);
  Store(kDiscount3, discountDungeon3PackDataList);
}
void ShopSystem::SaveBoxPackData() {
  Store(kBox, boxPackDataList);
}

JSONNode ShopSystem::GetSaveDataToFirestore() const {
  try {
    JSONNode d = CustomJSONObject::CreateDict();
    d->Set("lastRefreshDateTime", lastRefreshDateTime.ToString());
    d->Set("dailyPackDataList", ExportList(dailyPackDataList));
    d->Set("discountPackDataList", ExportList(discountPackDataList));
    d->Set("discountSpurLinePackDataList", ExportList(discountSpurLinePackDataList));
    d->Set("boxPackDataList", ExportList(boxPackDataList));
    return d;
  } catch (...) {
    // A failure gives an empty dictionary rather than a half-filled one.
    return CustomJSONObject::CreateDict();
  }
}

// Takes over what the cloud document holds: a missing or null member, or a date that does not
// parse, leaves the present value in place. The lists are then written to local storage, so the
// next load on the same day reads the restored stock.
void ShopSystem::SetSaveDataFromFirestore(const JSONNode& dict) {
  if (!dict || !dict->isDict()) return;
  try {
    JSONNode n;
    if (dict->TryGet("lastRefreshDateTime", n) && n && !n->isNull()) {
      engine::DateTimeOffset d;
      if (engine::DateTimeOffset::TryParse(n->ToString(), d)) lastRefreshDateTime = d;
    }
    const std::pair<const char*, std::vector<ShopPackData>*> lists[] = {
        {"dailyPackDataList", &dailyPackDataList},
        {"discountPackDataList", &discountPackDataList},
        {"discountSpurLinePackDataList", &discountSpurLinePackDataList},
        {"boxPackDataList", &boxPackDataList}};
    for (auto& [key, list] : lists) {
      JSONNode v;
      if (!dict->TryGet(key, v) || !v || v->isNull()) continue;
      *list = ImportList(JsonOf(v));
    }
    SaveDungeonData();
    SaveDailyData();
    SaveDiscountData();
    SaveBoxPackData();
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(std::string("[ShopSystem.SetSaveDataFromFirestore] ") + e.what());
  } catch (...) {
  }
}
