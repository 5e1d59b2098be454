/*
 * Builds a shop's list from ShopSystem's stock: RefreshShopUI clears the price handlers,
 * BuildSections creates or reuses the sections and refills them, and a frame later SendPriceBatch
 * asks billing for the prices together. Buying with in-game currency runs the other way: a cell
 * hands back the copy it showed, the callback finds the live entry, buys it and refills that
 * section. Scrolling needs CalculateCoinsOrGemsPosition to have measured the sections before
 * TargetFor is asked for a target. The delayed callbacks hold a Ref to the container and test it,
 * since it may be gone when they run.
 */
#include "shop/page/UI_ShopContainer.h"

#include <algorithm>
#include <set>

#include "board/model/MergeLevelManager.h"
#include "core/AssetSystem.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Layout.h"
#include "game/Currencies.h"
#include "game/TimeManager.h"
#include "shop/ShopSystem.h"
#include "shop/page/ShopPageWidgets.h"
#include "shop/page/UI_Shop_BagSections.h"
#include "shop/page/UI_Shop_PurchaseSections.h"
#include "shop/page/UI_Shop_StockSections.h"
#include "ui/UI2.h"

using namespace shoppage;

namespace {
// The live pack of a list that a cell showed: same id, rewards and bought count. A copy that no
// longer matches (bought elsewhere, regenerated) buys nothing: the views are rebuilt on the live
// stock instead, so the player sees what is left before paying.
ShopPackData* FindLive(std::vector<ShopPackData>& list, const ShopPackData& shown) {
  // The result points into the vector itself, so it holds good only until the list is next
  // changed; callers take what they need from it before buying.
  for (auto& p : list)
    if (p.saveID == shown.saveID && p.rewardItem == shown.rewardItem && p.todayBuyCount == shown.todayBuyCount)
      return &p;
  ShopSystem::Instance().refreshShopAction.Invoke();
  return nullptr;
}

MergeLevelType Board() {
  return MergeLevelManager::Instance().CurrentLevelType;
}
}  // namespace

void UI_ShopContainer::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UI_ShopContainer")) return;
  ScriptRegistry::Register<UI_ShopContainer>("UI_ShopContainer").Field("openUIType", &UI_ShopContainer::openUIType);
}

void UI_ShopContainer::Awake() {
  UIPanelBase::Awake();
  content = gameObject()->rectTransform();
  engine::Ref<UI_ShopContainer> self(this);
  // The gem and coin actions are made once: billing grants and the page follows its change event.
  buyGemsCB = [](const std::shared_ptr<PayPackDefinition>& pack, engine::Vector3 at) {
    Billing::Instance().TryMakePurchase(pack, at);
  };
  // Gems and coins are both real-money packs, so they share one action.
  buyCoinCB = buyGemsCB;
}

// No board at all counts as the main line, so a shop opened from the menu shows the main-line
// sections.
bool UI_ShopContainer::IsMainLine() {
  return Board() == MergeLevelType::none || Board() == MergeLevelType::mainLine;
}
bool UI_ShopContainer::IsBranch() {
  return MergeLevelManager::IsBranch(Board());
}

// Makes the section on first use and returns the same one afterwards, so a rebuild refills widgets
// instead of replacing them. A failed load is logged and gives null; callers test for that and go
// on with the other sections.
template <class T>
T* UI_ShopContainer::Section(engine::Ref<T>& field, const std::string& asset, bool* created) {
  if (created) *created = false;
  if (!field) {
    std::string error;
    engine::GameObject* go = engine::PrefabLoader::Instantiate(asset, transform(), &error);
    T* c = go ? go->GetComponent<T>() : nullptr;
    if (!c) {
      engine::Debug::LogError("UI_ShopContainer: section \"" + asset + "\" could not be made" +
                              (error.empty() ? std::string() : ": " + error));
      return nullptr;
    }
    field = c;
    if (created) *created = true;
  }
  // Moving the section to the end on each call makes the order of the calls the order on the page.
  // Reordering the calls in BuildSections therefore reorders the shop.
  field->transform()->SetAsLastSibling();
  return field.get();
}

// Each caller's handler is added, but a pay id is listed once however many cells show it. A call
// must fall between the clearing in RefreshShopUI and SendPriceBatch for its pack to join that
// rebuild's batch.
void UI_ShopContainer::AddPriceHandler(const std::shared_ptr<BillingDataBase>& pack,
                                       std::function<void(const BillingPriceInfo&)> fn, const engine::Object& owner) {
  if (!pack) return;
  shopGetBillingPriceInfoCB.Add(std::move(fn), owner);
  bool listed = std::any_of(pricedPacks_.begin(), pricedPacks_.end(), [&](const std::shared_ptr<BillingDataBase>& p) {
    return p->PayIdText() == pack->PayIdText();
  });
  if (!listed) pricedPacks_.push_back(pack);
}

// Fills the sections from the current stock. A callback member has to be assigned before the
// RefreshUIData call that passes it on, which is why each buy and re-roll action stands above its
// section.
void UI_ShopContainer::BuildSections() {
  ShopSystem& shop = ShopSystem::Instance();
  engine::Ref<UI_ShopContainer> self(this);
  bool main = IsMainLine();

  if (UI_Shop_AD* ad = Section(ui_Shop_AD, "UI_Shop_AD")) ad->RefreshUIData();

  if (UI_Shop_Offer* offer = Section(uI_Shop_Offer, "UI_Shop_Offer")) {
    shop.InitOfferList();
    // The offers are split between two sections: with 5 offers this one takes the first 2 and the
    // "more" section the other 3; with 1 offer this one takes it and the other stays hidden.
    std::vector<std::shared_ptr<PayPackDefinition>> first(
        shop.OfferList.begin(), shop.OfferList.begin() + std::min<size_t>(2, shop.OfferList.size()));
    offer->RefreshUIData(first);
    // Revealing the extra offers pushes the sections below them down, so the stored scroll
    // positions have to be measured again.
    offer->action = [self] {
      if (!self) return;
      if (self->uI_Shop_MoreOffer) Show(self->uI_Shop_MoreOffer.get(), true);
      self->StartCoroutine(self->CalculateCoinsOrGemsPosition());
    };
    Show(offer, !first.empty() && main);
  }

  bool createdMore = false;
  if (UI_Shop_Offer* more = Section(uI_Shop_MoreOffer, "UI_Shop_MoreOffer", &createdMore)) {
    shop.InitOfferList();
    std::vector<std::shared_ptr<PayPackDefinition>> rest;
    if (shop.OfferList.size() > 2) rest.assign(shop.OfferList.begin() + 2, shop.OfferList.end());
    if (createdMore) Show(more, true);
    more->RefreshUIData(rest);
    Show(more, !rest.empty() && main);
  }

  buyDailyCB = [self](const ShopPackData& shown, engine::Vector3 at) {
    ShopSystem& s = ShopSystem::Instance();
    ShopPackData* live = FindLive(s.dailyPackDataList, shown);
    if (!live) return;
    // Copied out before the purchase so that the failure callback does not depend on a list entry
    // that may have changed by then.
    CurrencyID currency = live->currencyID;
    s.BuyShopItem(
        ShopTag::daily, *live, at,
        [self] {
          if (self && self->shop_Daily)
            self->shop_Daily->RefreshUIData(ShopSystem::Instance().dailyPackDataList, self->buyDailyCB);
        },
        [currency] { Currencies::NotEnoughCoinsOrGems(currency); });
  };
  if (UI_Shop_Daily* daily = Section(shop_Daily, "UI_Shop_Daily")) {
    daily->RefreshUIData(shop.dailyPackDataList, buyDailyCB);
    Show(daily, true);
  }

  if (UI_Shop_Personal* personal = Section(shop_Personal, "UI_Shop_Personal")) {
    personal->RefreshUIData(shop.CoinsRandomBagList);
    Show(personal, false);
  }

  // The new stock is saved before the section is refilled. The refill passes both callbacks from
  // the container's members again, so the renewed cells can re-roll and buy in their turn.
  refreshMainLineTaskCB = [self] {
    ShopSystem& s = ShopSystem::Instance();
    s.RefreshMainLineTaskPack();
    s.SaveMainLineTaskData();
    if (self && self->shop_MainLineTask)
      self->shop_MainLineTask->RefreshUIData(s.mainLineTaskPackDataList, self->refreshMainLineTaskCB,
                                             self->buyMainLineTaskCB);
  };
  buyMainLineTaskCB = [self](const ShopPackData& shown, engine::Vector3 at) {
    ShopSystem& s = ShopSystem::Instance();
    ShopPackData* live = FindLive(s.mainLineTaskPackDataList, shown);
    if (!live) return;
    CurrencyID currency = live->currencyID;
    s.BuyShopItem(
        ShopTag::mainLineTask, *live, at,
        [self] {
          if (self && self->shop_MainLineTask)
            self->shop_MainLineTask->RefreshUIData(ShopSystem::Instance().mainLineTaskPackDataList,
                                                   self->refreshMainLineTaskCB, self->buyMainLineTaskCB);
        },
        [currency] { Currencies::NotEnoughCoinsOrGems(currency); });
  };
  if (UI_Shop_MainLineTask* task = Section(shop_MainLineTask, "UI_Shop_MainLineTask")) {
    // An empty task list hides the section, as does any board other than the main line.
    auto& list = shop.GetMainLineTaskList();
    task->RefreshUIData(list, refreshMainLineTaskCB, buyMainLineTaskCB);
    Show(task, !list.empty() && main);
  }

  refreshDiscountCB = [self] {
    ShopSystem& s = ShopSystem::Instance();
    s.RefreshSingeDiscountPack();
    s.SaveDiscountData();
    if (self && self->shop_Discount)
      self->shop_Discount->RefreshUIData(s.GetDiscountList(), self->refreshDiscountCB, self->buyDiscountCB);
  };
  buyDiscountCB = [self](const ShopPackData& shown, engine::Vector3 at) {
    ShopSystem& s = ShopSystem::Instance();
    // Branch boards keep a discount list of their own; searching the other list would not find the
    // pack shown and would end in a rebuild instead of a purchase.
    ShopPackData* live = FindLive(IsBranch() ? s.discountSpurLinePackDataList : s.discountPackDataList, shown);
    if (!live) return;
    CurrencyID currency = live->currencyID;
    s.BuyShopItem(
        ShopTag::discount, *live, at,
        [self] {
          if (self && self->shop_Discount)
            self->shop_Discount->RefreshUIData(ShopSystem::Instance().GetDiscountList(), self->refreshDiscountCB,
                                               self->buyDiscountCB);
        },
        [currency] { Currencies::NotEnoughCoinsOrGems(currency); });
  };
  // The section is filled but left hidden at the end of each build.
  if (UI_Shop_Discount* discount = Section(shop_Discount, "UI_Shop_Discount")) {
    discount->RefreshUIData(shop.GetDiscountList(), refreshDiscountCB, buyDiscountCB);
    Show(discount, false);
  }

  buyBoxPackageCB = [self](const ShopPackData& shown, engine::Vector3 at) {
    ShopSystem& s = ShopSystem::Instance();
    ShopPackData* live = FindLive(s.boxPackDataList, shown);
    if (!live) return;
    // The entry's place in the vector, by pointer difference: the third box gives 2. It is taken
    // before the purchase because the success callback needs the slot after the list may have
    // changed, when the pointer could no longer be trusted.
    int32_t index = static_cast<int32_t>(live - s.boxPackDataList.data());
    CurrencyID currency = live->currencyID;
    s.BuyShopItem(
        ShopTag::boxpack, *live, at,
        [self, index] {
          ShopSystem& sys = ShopSystem::Instance();
          // The bought slot is refreshed before the section is refilled, so that the cells show
          // its new state.
          sys.RefreshTodayBoxPackAtIndex(index);
          if (self && self->shop_BoxPackage)
            self->shop_BoxPackage->RefreshUIData(sys.boxPackDataList, self->buyBoxPackageCB);
        },
        [currency] { Currencies::NotEnoughCoinsOrGems(currency); });
  };
  if (UI_Shop_Packages* box = Section(shop_BoxPackage, "UI_Shop_Packages")) {
    box->RefreshUIData(shop.boxPackDataList, buyBoxPackageCB);
    Show(box, !shop.boxPackDataList.empty() && !IsBranch() && main);
  }

  // Gems are requested before coins and so stand above them; both are left visible on every board.
  if (UI_Shop_GemsOrCoins* gems = Section(shop_Gems, "UI_Shop_GemsOrCoins"))
    gems->RefreshUIData(true, shop.gemsPayPackDefList, buyGemsCB);
  if (UI_Shop_GemsOrCoins* coins = Section(shop_Coins, "UI_Shop_GemsOrCoins"))
    coins->RefreshUIData(false, shop.coinsPayPackDefList, buyCoinCB);
}

void UI_ShopContainer::SendPriceBatch() {
  // Every table pack and every pack a cell of this container shows (code-built offers and bags too),
  // each pay id once, all answered through this container's own event.
  std::vector<std::shared_ptr<BillingDataBase>> packs;
  // insert().second is true for a new id only, so table ids A and B with cell ids B and C give A,
  // B, C, the table's pack standing for B.
  std::set<std::string> ids;
  for (auto& p : PayPackDefinition::Definitions())
    if (p && ids.insert(p->PayIdText()).second) packs.push_back(p);
  for (auto& p : pricedPacks_)
    if (p && ids.insert(p->PayIdText()).second) packs.push_back(p);
  engine::Ref<UI_ShopContainer> self(this);
  // Every answer goes to all handlers of this container, whichever pack it is for, so a handler
  // may be called with another pack's price.
  auto handler = [self](const BillingPriceInfo& info) {
    if (self) self->shopGetBillingPriceInfoCB.Invoke(info);
  };
  std::vector<std::pair<std::shared_ptr<BillingDataBase>, Billing::PriceAction>> list;
  list.reserve(packs.size());
  for (auto& p : packs) list.emplace_back(p, handler);
  pricedPacks_ = packs;
  Billing::Instance().SearchPriceInfoAsync_List(list);
}

// Rebuilds the shop over two frames. The Ref is tested again after each wait because the container
// can be destroyed in between.
engine::Routine UI_ShopContainer::RefreshShopUI(int32_t type) {
  engine::Ref<UI_ShopContainer> self(this);
  ShopSystem::Instance().ClearTimeoutData();
  canUpdateDate = true;
  openUIType = type;
  // Both are emptied before the build because cells register again while they are filled; clearing
  // later would drop the new handlers, and not clearing would pile up old ones.
  shopGetBillingPriceInfoCB.Clear();
  pricedPacks_.clear();
  BuildSections();
  // The batch goes out a frame after the build, so packs that are registered during that frame
  // still join it.
  co_await engine::NextFrame{};
  if (!self) co_return;
  self->SendPriceBatch();
  if (self->content) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(self->content);
  co_await engine::NextFrame{};
  if (self) ++self->rebuilds_;
}

// Measures where the daily, coins and gems sections lie. The layout is forced first, as positions
// read before it could belong to the list as it was before the last change.
engine::Routine UI_ShopContainer::CalculateCoinsOrGemsPosition() {
  engine::Ref<UI_ShopContainer> self(this);
  co_await engine::NextFrame{};
  if (!self) co_return;
  if (self->content) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(self->content);
  // The position is negated because sections hang below the content's origin: a local y of -1200
  // is stored as 1200, the distance to scroll. A missing section leaves its earlier values.
  auto measure = [](auto& section, engine::Vector3& pos, float& height) {
    if (!section) return;
    engine::Vector3 p = section->transform()->localPosition();
    pos = {-p.x, -p.y, -p.z};
    if (auto* rt = section->gameObject()->rectTransform()) height = rt->rect().height;
  };
  measure(self->shop_Daily, self->DailyPosition, self->DailyHeight);
  measure(self->shop_Coins, self->CoinsPosition, self->CoinsHeight);
  measure(self->shop_Gems, self->GemsPosition, self->GemsHeight);
  if (auto* layout = self->gameObject()->GetComponent<engine::VerticalLayoutGroup>())
    self->SpaceHeight = layout->spacing;
  co_await engine::NextFrame{};
}

// With a spacing of 20, a position of 1200, a height of 400 and a view of 900 the target is 20 +
// 1200 + 200 - 900 = 520. A section near the top would give a negative number and is held at 0;
// any other type also gives 0, the top of the list.
float UI_ShopContainer::TargetFor(int32_t type, float viewHeight) const {
  engine::Vector3 pos{};
  float h = 0;
  if (type == kTopGem) {
    pos = GemsPosition;
    h = GemsHeight;
  } else if (type == kTopCoin) {
    pos = CoinsPosition;
    h = CoinsHeight;
  } else if (type == kTopNeedle) {
    pos = DailyPosition;
    h = DailyHeight;
  } else {
    return 0;
  }
  return std::max(0.0f, SpaceHeight + pos.y + h * 0.5f - viewHeight);
}

// The first call places the content at once and later ones glide there in 0.3 seconds. The running
// tween is killed first, or two would pull at the same y.
void UI_ShopContainer::CalculatePosition(float y) {
  engine::Transform* t = transform();
  engine::Vector3 p = t->localPosition();
  if (is_first) {
    t->set_localPosition({p.x, y, p.z});
  } else {
    engine::tween::Kill(t, false);
    engine::tween::MoveLocalY(t, y, 0.3f);
  }
  is_first = false;
}

void UI_ShopContainer::InitMonthlyCard() {
  if (UI_Shop_MonthlyCard* card = Section(shop_MonthlyCard, "UI_Shop_MonthlyCard")) card->InitUIInfo();
}

void UI_ShopContainer::InitDungeonShop() {
  UI_Shop_Dungeon* d = Section(shop_Dungeon, "UI_Shop_Dungeon");
  if (!d) return;
  // Undoes the move to the end made by Section, so the dungeon bags head the list.
  d->transform()->SetAsFirstSibling();
  ShopSystem& s = ShopSystem::Instance();
  std::vector<std::shared_ptr<PayPackDefinition>>* list = nullptr;
  MergeLevelType b = Board();
  if (b == MergeLevelType::dungeon1)
    list = &s.Dungeon1BagList;
  else if (b == MergeLevelType::dungeon2)
    list = &s.Dungeon2BagList;
  else if (b == MergeLevelType::dungeon3)
    list = &s.Dungeon3BagList;
  d->RefreshUIData(list);
  // Shown only on a dungeon board with bags left, and only when the shop was not opened for a
  // particular resource.
  Show(d, list && !list->empty() && !IsMainLine() && openUIType == kTopNone);
}

// Checks about once a second whether the stock's day is over. It waits for the first RefreshShopUI
// and for server time, so the device's clock does not decide the day.
void UI_ShopContainer::Update() {
  if (!canUpdateDate || !TimeManager::IsGetServerUtcSuccess()) return;
  timer += engine::Time::deltaTime;
  if (timer < 1) return;
  // Subtracting keeps the remainder, so 1.02 seconds leaves 0.02 and the checks do not drift.
  timer -= 1;
  ShopSystem& s = ShopSystem::Instance();
  if (!ExtensionTool::IsDateBeforeToday(s.lastRefreshDateTime, TimeManager::ServerUtcNow())) return;
  // A new day's stock: every shop view rebuilds, not only this one.
  if (s.TryRefreshAllData()) s.refreshShopAction.Invoke();
}
