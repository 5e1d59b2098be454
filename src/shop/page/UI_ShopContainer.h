#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "shop/Billing.h"
#include "shop/PayPackDefinition.h"
#include "shop/ShopPackData.h"
#include "ui/UIPanelBase.h"

namespace engine {
class RectTransform;
class Component;
}  // namespace engine
class HVPageView;
class UI_Shop_MonthlyCard;
class UI_Shop_Daily;
class UI_Shop_Discount;
class UI_Shop_MainLineTask;
class UI_Shop_Packages;
class UI_Shop_GemsOrCoins;
class UI_Shop_Personal;
class UI_Shop_Offer;
class UI_Shop_Dungeon;
class UI_Shop_AD;

// The scrolling content of a shop: builds the sections from the shop's lists in their fixed order,
// shows those that belong to the board in play, wires their buy and re-roll actions, prices every
// real-money pack it shows in one batch, measures where the coins, gems and daily sections lie, and
// rebuilds itself when the shop's day turns while it is shown. The shop page and the in-game shop
// each hold one; each keeps its own price handlers, so one's rebuild leaves the other's prices be.
class UI_ShopContainer : public UIPanelBase {
 public:
  using BuyCB = std::function<void(const ShopPackData&, engine::Vector3)>;
  using PayCB = std::function<void(const std::shared_ptr<PayPackDefinition>&, engine::Vector3)>;

  engine::RectTransform* content = nullptr;
  HVPageView* hvPageView = nullptr;
  int32_t openUIType = 0;
  bool is_first = true;
  engine::Ref<UI_Shop_MonthlyCard> shop_MonthlyCard;
  engine::Ref<UI_Shop_Daily> shop_Daily;
  engine::Ref<UI_Shop_Discount> shop_Discount;
  engine::Ref<UI_Shop_MainLineTask> shop_MainLineTask;
  engine::Ref<UI_Shop_Packages> shop_BoxPackage;
  engine::Ref<UI_Shop_GemsOrCoins> shop_Gems;
  engine::Ref<UI_Shop_GemsOrCoins> shop_Coins;
  engine::Ref<UI_Shop_Personal> shop_Personal;
  engine::Ref<UI_Shop_Offer> uI_Shop_Offer;
  engine::Ref<UI_Shop_Offer> uI_Shop_MoreOffer;
  engine::Ref<UI_Shop_Dungeon> shop_Dungeon;
  engine::Ref<UI_Shop_AD> ui_Shop_AD;
  BuyCB buyDailyCB, buyDiscountCB, buyMainLineTaskCB, buyBoxPackageCB;
  std::function<void()> refreshDiscountCB, refreshMainLineTaskCB;
  PayCB buyGemsCB, buyCoinCB;
  // This container's price event: emptied at each of its rebuilds.
  engine::Event<const BillingPriceInfo&> shopGetBillingPriceInfoCB;
  bool canUpdateDate = false;
  float timer = 0;
  engine::Vector3 DailyPosition{}, CoinsPosition{}, GemsPosition{};
  float DailyHeight = 0, CoinsHeight = 0, GemsHeight = 0, SpaceHeight = 0;

  static void Register();
  void Awake() override;
  void Update() override;

  engine::Routine RefreshShopUI(int32_t openUIType);
  engine::Routine CalculateCoinsOrGemsPosition();
  void CalculatePosition(float yPosition);
  // The scroll target that brings a section's middle into a view of that height (never below 0).
  float TargetFor(int32_t topResourceType, float viewHeight) const;

  // A cell of this container waits for its pack's store price: the pack joins this rebuild's batch.
  void AddPriceHandler(const std::shared_ptr<BillingDataBase>& pack, std::function<void(const BillingPriceInfo&)> fn,
                       const engine::Object& owner);
  // Packs asked for at the last batch (tests).
  const std::vector<std::shared_ptr<BillingDataBase>>& PricedPacks() const { return pricedPacks_; }

  static bool IsMainLine();
  static bool IsBranch();

  // Section builders outside the rebuild (no caller in the shop).
  void InitMonthlyCard();
  void InitDungeonShop();

  // How many rebuilds have run to their end (tests).
  int32_t RebuildCount() const { return rebuilds_; }

 private:
  template <class T>
  T* Section(engine::Ref<T>& field, const std::string& asset, bool* created = nullptr);
  void BuildSections();
  void SendPriceBatch();
  std::vector<std::shared_ptr<BillingDataBase>> pricedPacks_;
  int32_t rebuilds_ = 0;
};
