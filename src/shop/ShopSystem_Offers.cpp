// The fixed real-money offers and the gem and coin packs.
#include <algorithm>

#include "core/BoardText.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/SaveUtils.h"
#include "shop/ShopSystem.h"

namespace {
// Composes an item name from its family and level, so "Tree" and 5 give one "Tree_5".
MergeRewardItem Item(const std::string& name, int32_t level) {
  return MergeRewardItem(name + "_" + std::to_string(level), 1);
}

// Shared builder for the fixed offers. They have no original price text and an expiry of 0, so
// they must stay out of the lists that are cleared by time.
std::shared_ptr<PayPackDefinition> Offer(const char* saveId, const char* payId, float price,
                                         std::vector<MergeRewardItem> rewards, const char* title, const char* picture,
                                         const char* badge, bool limitToOne = false) {
  auto p = PayPackDefinition::Create(saveId, payId, std::move(rewards), price, "", 0, "");
  // These fields are reused for display: sameKind carries the title key, tag the picture name and
  // payType the badge text, which may be empty.
  p->sameKind = title;
  p->tag = picture;
  p->payType = badge;
  p->LimitToOne = limitToOne;
  return p;
}
}  // namespace

// Picks the four item families for the offers by level. Each band brings in a new family at the
// front and drops the last one. The first limit excludes its number while the others include
// theirs: 15 is in the first band, 16 and 30 in the second, 106 in the last. Every band must
// return four names, because InitOfferList reads indexes 0 to 3 unchecked.
std::vector<std::string> ShopSystem::OfferProducers(int32_t level) {
  if (level < 16) return {"GardeningToolBox", "CoffeeCup", "Drawer", "Blender"};
  if (level <= 30) return {"ToolBox", "GardeningToolBox", "CoffeeCup", "Drawer"};
  if (level <= 45) return {"FlowerPot", "ToolBox", "GardeningToolBox", "CoffeeCup"};
  if (level <= 75) return {"Tree", "FlowerPot", "ToolBox", "GardeningToolBox"};
  if (level <= 90) return {"BroomCabinet", "Tree", "FlowerPot", "ToolBox"};
  if (level <= 105) return {"Fishing", "BroomCabinet", "Tree", "FlowerPot"};
  return {"Cupboard", "Fishing", "BroomCabinet", "Tree"};
}

// The only offer built with LimitToOne set. Its save id is the one OnPackGranted recognises, and
// that purchase sets the flag that ends the offer.
std::shared_ptr<PayPackDefinition> ShopSystem::FIRSTTIMEOFFER() {
  return Offer(kFirstTimeOfferSaveId, "32", 0.99f,
               {{"gems", 140},
                {"EnergyChest", 2},
                {"FancyChest_1", 1},
                {"BrownChest_1", 1},
                {"PiggyBank_1", 2},
                {"RewardChest_1", 2}},
               "Obj/Shop/Packper/Name1", "img_tag7", "HOT", true);
}

// Takes no families, so its contents are the same at every level. It leads the list once the
// first-time offer has been bought.
std::shared_ptr<PayPackDefinition> ShopSystem::SIMPLEOFFER() {
  return Offer("shopPackage_1", "34", 1.99f,
               {{"gems", 150},
                {"EnergyChest", 3},
                {"FancyChest_1", 1},
                {"BrownChest_1", 1},
                {"PiggyBank_1", 3},
                {"RewardChest_1", 2}},
               "Obj/Shop/Packper/Name2", "img_tag2", "");
}

// The fourth family gets one level more than the rest. At level 50 the items are Tree_5,
// FlowerPot_5, ToolBox_5 and GardeningToolBox_6.
std::shared_ptr<PayPackDefinition> ShopSystem::ELEGANTOFFER(const std::string& a, const std::string& b,
                                                            const std::string& c, const std::string& d) {
  return Offer("shopPackage_2", "33", 9.99f,
               {{"gems", 570},
                {"Energy", 200},
                {"FancyChest_2", 1},
                {"BrownChest_2", 1},
                Item(a, 5),
                Item(b, 5),
                Item(c, 5),
                Item(d, 6)},
               "Obj/Shop/Packper/Name3", "img_tag3", "");
}

// Same layout as ELEGANTOFFER with each item one level higher, so level 50 gives Tree_6 and
// GardeningToolBox_7.
std::shared_ptr<PayPackDefinition> ShopSystem::SILVEROFFER(const std::string& a, const std::string& b,
                                                           const std::string& c, const std::string& d) {
  return Offer("shopPackage_3", "35", 19.99f,
               {{"gems", 1250},
                {"Energy", 400},
                {"FancyChest_2", 2},
                {"BrownChest_2", 2},
                Item(a, 6),
                Item(b, 6),
                Item(c, 6),
                Item(d, 7)},
               "Obj/Shop/Packper/Name4", "img_tag4", "POP");
}

// Here the first family rises to level 7 beside the fourth, while the two in the middle stay at 6
// as in SILVEROFFER.
std::shared_ptr<PayPackDefinition> ShopSystem::GOLDENOFFER(const std::string& a, const std::string& b,
                                                           const std::string& c, const std::string& d) {
  return Offer("shopPackage_4", "36", 29.99f,
               {{"gems", 1900},
                {"Energy", 600},
                {"FancyChest_2", 3},
                {"BrownChest_2", 3},
                Item(a, 7),
                Item(b, 6),
                Item(c, 6),
                Item(d, 7)},
               "Obj/Shop/Packper/Name5", "img_tag5", "");
}

// From this offer on, coins come on top of gems and energy. The first and fourth families share
// the highest level, 8.
std::shared_ptr<PayPackDefinition> ShopSystem::HIGHROLLEROFFER(const std::string& a, const std::string& b,
                                                               const std::string& c, const std::string& d) {
  return Offer("shopPackage_5", "37", 69.99f,
               {{"gems", 4000},
                {"Energy", 900},
                {"FancyChest_3", 2},
                {"BrownChest_3", 2},
                {"Coins", 3000},
                Item(a, 8),
                Item(b, 7),
                Item(c, 7),
                Item(d, 8)},
               "Obj/Shop/Packper/Name6", "img_tag6", "");
}

// The first three families are level at 8 and the fourth reaches 9, the highest item level among
// the offers.
std::shared_ptr<PayPackDefinition> ShopSystem::LAVISHOFFER(const std::string& a, const std::string& b,
                                                           const std::string& c, const std::string& d) {
  return Offer("shopPackage_6", "38", 99.99f,
               {{"gems", 7500},
                {"Energy", 1250},
                {"FancyChest_3", 3},
                {"BrownChest_3", 3},
                {"Coins", 9900},
                Item(a, 8),
                Item(b, 8),
                Item(c, 8),
                Item(d, 9)},
               "Obj/Shop/Packper/Name7", "img_tag1", "BEST");
}

// Rebuilds the offers for the current level. Level and purchase flag are read only here, so a
// level gained or a first-time offer bought later shows after the next call.
void ShopSystem::InitOfferList() {
  OfferList.clear();
  auto n = OfferProducers(TaskGoalsManager::Instance()->curLevelIndex);
  // The names refer into n, which must outlive the offer calls below.
  const std::string &a = n[0], &b = n[1], &c = n[2], &d = n[3];
  // Once the one-time offer is bought, six offers remain, with the simple one moved to the front.
  // Before that there are seven, and the simple one stands third.
  if (SaveUtils::GetBool(kBuyLimitGift, false)) {
    OfferList = {SIMPLEOFFER(),           ELEGANTOFFER(a, b, c, d),    SILVEROFFER(a, b, c, d),
                 GOLDENOFFER(a, b, c, d), HIGHROLLEROFFER(a, b, c, d), LAVISHOFFER(a, b, c, d)};
  } else {
    OfferList = {FIRSTTIMEOFFER(),        ELEGANTOFFER(a, b, c, d),    SIMPLEOFFER(),          SILVEROFFER(a, b, c, d),
                 GOLDENOFFER(a, b, c, d), HIGHROLLEROFFER(a, b, c, d), LAVISHOFFER(a, b, c, d)};
  }
}

// Compares pointers, so it needs the object from OfferList itself. Nothing is stored, and the next
// InitOfferList builds the offer again.
void ShopSystem::RemoveOfferList(const std::shared_ptr<PayPackDefinition>& pack) {
  std::erase(OfferList, pack);
  refreshShopAction.Invoke();
}

// Sorts the registered packs into gem and coin lists, cheapest first. Both lists are rebuilt from
// the registry, so packs registered later appear only after another call.
void ShopSystem::RefreshPayPack() {
  gemsPayPackDefList.clear();
  coinsPayPackDefList.clear();
  for (auto& [id, pack] : PayPackDefinition::DefinitionMap()) {
    // Only packs with exactly one reward qualify, which keeps mixed offers and bags with extras
    // out of both lists.
    if (!pack || pack->RewardItems.size() != 1) continue;
    const std::string& name = pack->RewardItems.front().name;
    // Case is ignored because reward names vary in it: the offers above write "Coins" but "gems".
    if (BoardText::EqualsIgnoreCase(name, "coins"))
      coinsPayPackDefList.push_back(pack);
    else if (BoardText::EqualsIgnoreCase(name, "gems"))
      gemsPayPackDefList.push_back(pack);
  }
  // The stable sort keeps packs of equal price in the order the registry lists them, so their
  // places do not change between refreshes.
  auto byPrice = [](auto& x, auto& y) { return x->Cost < y->Cost; };
  std::stable_sort(gemsPayPackDefList.begin(), gemsPayPackDefList.end(), byPrice);
  std::stable_sort(coinsPayPackDefList.begin(), coinsPayPackDefList.end(), byPrice);
}

// Creates and registers a new object on each call. Without the bonus the reward list is empty;
// with it the pack holds 100 gems at the same price.
std::shared_ptr<PayPackDefinition> ShopSystem::SkipAdPack(bool withBonus) {
  std::vector<MergeRewardItem> rewards;
  if (withBonus) rewards.emplace_back("gems", 100);
  // Both packs share the save id the books key on; each keeps its own rewards because billing grants
  // what the purchase carries, not what the registry holds under the id.
  auto p = std::make_shared<PayPackDefinition>(kSkipAdSaveId, "46", std::move(rewards), 14.99f, "", 0, "");
  PayPackDefinition::Register(p);
  return p;
}
