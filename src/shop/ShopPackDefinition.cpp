/*
 * Loads the coin and gem shop's table and offers its rows in three views: sheet order, by Save ID
 * and by tag. Init empties all three, converts each row with defaults for missing or unreadable
 * cells, files the same shared object in each view, and finally sorts the tag lists. The level
 * checks compare a row's unlock and close values with the current level index from
 * TaskGoalsManager.
 */
#include "shop/ShopPackDefinition.h"

#include <algorithm>

#include "core/BoardText.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "game/GameConfig.h"
#include "progress/TaskGoalsManager.h"

namespace {
// The three containers share the row objects, so they must be filled and cleared together; editing
// a row through one view changes it in the others.
struct Registry {
  std::vector<std::shared_ptr<ShopPackDefinition>> defs;
  std::map<std::string, std::shared_ptr<ShopPackDefinition>> map;
  std::map<ShopTag, std::vector<std::shared_ptr<ShopPackDefinition>>> byTag;
  bool registered = false;
};
Registry& R() {
  static Registry r;
  core::EnsureReset(&r, r.registered, [] {
    R().defs.clear();
    R().map.clear();
    R().byTag.clear();
  });
  return r;
}

// An empty cell is a valid entry and means GemsOrCoins. Matching is case-sensitive, and unknown
// text leaves `out` as it was.
bool ReadCurrency(const std::string& cell, CurrencyID& out) {
  static const std::pair<const char*, CurrencyID> kinds[] = {
      {"free", CurrencyID::Free},   {"ad", CurrencyID::AD},        {"gems", CurrencyID::Gems},
      {"coins", CurrencyID::Coins}, {"", CurrencyID::GemsOrCoins}, {"gemsorcoins", CurrencyID::GemsOrCoins}};
  for (auto& [text, id] : kinds)
    if (cell == text) {
      out = id;
      return true;
    }
  return false;
}

// The sheet writes "pack" for boxpack. Other text, including an empty cell, gives false and leaves
// `out` alone.
bool ReadTag(const std::string& cell, ShopTag& out) {
  if (cell == "daily")
    out = ShopTag::daily;
  else if (cell == "discount")
    out = ShopTag::discount;
  else if (cell == "pack")
    out = ShopTag::boxpack;
  else
    return false;
  return true;
}
}  // namespace

// Needs a TaskGoalsManager instance, which is used without a null check. Both bounds count from
// their own level: with unlock 5 and close 10, a row is unlocked and not yet closed at indexes 5
// to 9.
bool ShopPackDefinition::Isunlock() const {
  return Isunlock(TaskGoalsManager::Instance()->curLevelIndex);
}
bool ShopPackDefinition::IsClose() const {
  return IsClose(TaskGoalsManager::Instance()->curLevelIndex);
}

std::vector<std::shared_ptr<ShopPackDefinition>>& ShopPackDefinition::Definitions() {
  return R().defs;
}
std::map<std::string, std::shared_ptr<ShopPackDefinition>>& ShopPackDefinition::DefinitionMap() {
  return R().map;
}
std::map<ShopTag, std::vector<std::shared_ptr<ShopPackDefinition>>>& ShopPackDefinition::ShopDefinitionDict() {
  return R().byTag;
}
const std::vector<std::shared_ptr<ShopPackDefinition>>& ShopPackDefinition::RowsOf(ShopTag tag) {
  // A static empty list gives a valid reference to return for a tag without rows. Using find
  // instead of [] keeps the lookup from adding an empty tag to the map.
  static const std::vector<std::shared_ptr<ShopPackDefinition>> none;
  auto it = R().byTag.find(tag);
  return it == R().byTag.end() ? none : it->second;
}

void ShopPackDefinition::Init() {
  Init(GameConfig::GetConfig(configName));
}

void ShopPackDefinition::Init(const Sorvex::Utils::JSONNode& table) {
  Registry& r = R();
  r.defs.clear();
  r.map.clear();
  r.byTag.clear();
  auto* rows = GameConfig::Rows(table);
  if (rows) {
    for (auto& [key, row] : rows->entries()) {
      bool has = false;
      std::string id = GameConfig::Cell(row, "Save ID", &has);
      if (!has) continue;
      auto d = std::make_shared<ShopPackDefinition>();
      d->SaveID = id;
      auto cell = [&](const char* column, bool& present) { return GameConfig::Cell(row, column, &present); };
      // The field changes only when the cell is present and parses, which matters where the
      // default is not 0: a blank Unlock stays -1, so the row is open from index 0, and a blank
      // Close stays 99999.
      auto intCell = [&](const char* column, int32_t& field) {
        bool p = false;
        std::string t = cell(column, p);
        int32_t v = 0;
        if (p && BoardText::TryInt(t, v)) field = v;
      };
      bool p = false;
      std::string t = cell("PrefabName", p);
      if (p) d->PrefabName = t;
      intCell("Num", d->PrefabNum);
      t = cell("Currency Type", p);
      // The error is only logged: the row is still loaded, with its currency left at NONE.
      if (p && !ReadCurrency(t, d->currencyID)) engine::Debug::LogError("商城配表Currency Type无法解析!:[" + t + "]");
      intCell("Unlock", d->unlock);
      intCell("Close", d->close);
      intCell("Cost", d->Cost);
      t = cell("Tag", p);
      // An unreadable tag does not drop the row either; it keeps the default tag and is filed
      // under personal.
      if (p && !ReadTag(t, d->shopTag)) engine::Debug::LogError("商城配表Tag无法解析!" + t);
      intCell("Purchase Limit", d->purchaseLimit);
      intCell("Order", d->order);
      t = cell("Initialization", p);
      if (p) d->Initialization = d->initItemName = t;
      t = cell("ShopType", p);
      if (p) d->ShopType = t;
      t = cell("PondID", p);
      if (p) d->pondID = t;
      intCell("RefreshTime", d->refreshTime);
      // A repeated Save ID is a table error: the first row keeps the id, the later one is left out.
      if (r.map.count(d->SaveID)) {
        engine::Debug::LogError("[ShopPackDefinition.Init] Save ID " + d->SaveID +
                                " repeats; the later row is left out");
        continue;
      }
      r.defs.push_back(d);
      r.map[d->SaveID] = d;
      // Must come after the tag has been read, because the row is filed under the value shopTag
      // has at this point.
      r.byTag[d->shopTag].push_back(d);
    }
  }
  // Sorted once all rows are in. The sort is stable, so equal orders keep their sheet sequence:
  // rows A, B, C with orders 2, 1, 1 become B, C, A. `defs` is left in sheet order.
  for (auto& [tag, list] : r.byTag)
    std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a->order < b->order; });
}
