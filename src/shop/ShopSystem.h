#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/model/MergeLevelManager.h"
#include "core/CustomJSONObject.h"
#include "core/MergeRewardItem.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "shop/PayPackDefinition.h"
#include "shop/ShopPackData.h"
#include "shop/ShopPackDefinition.h"
#include "shop/ShopPurchase.h"

class MergeItemDefinition;

// The data owner of the shop: every stock list the shop page and the in-game shop show, generated
// from the shop tables, regenerated once per UTC day, bought from and saved under its own keys.
// Lists are replaced on load, so readers fetch them from the object each time.
class ShopSystem {
 public:
  static ShopSystem& Instance();

  // --- save keys ---------------------------------------------------------------------------------
  static constexpr const char* kLastRefreshDate = "Shop_LastRefreshDate";
  static constexpr const char* kDaily = "Shop_Daily";
  static constexpr const char* kMainLineTask = "Shop_MainLineTask";
  static constexpr const char* kDiscount = "Shop_Discount";
  static constexpr const char* kSpurLineDiscount = "Shop_SpurLineDiscount";
  static constexpr const char* kDiscount2 = "Shop_Discount2";
  static constexpr const char* kDiscount3 = "Shop_Discount3";
  static constexpr const char* kBox = "Shop_Box";
  static constexpr const char* kShopRandomBagList = "ShopRandomBagList";
  static constexpr const char* kGemsRandomBagList = "GemsRandomBagList";
  static constexpr const char* kCoinsRandomBagList = "CoinsRandomBagList";
  static constexpr const char* kDungeon1BagList = "Dungeon1BagList";
  static constexpr const char* kDungeon2BagList = "Dungeon2BagList";
  static constexpr const char* kDungeon3BagList = "Dungeon3BagList";
  static constexpr const char* kNeedRefresh = "NeedRefresh";
  static constexpr const char* kBuyLimitGift = "BuyLimitGift";

  // --- lists -------------------------------------------------------------------------------------
  std::vector<ShopPackData> dailyPackDataList;
  std::vector<ShopPackData> mainLineTaskPackDataList;
  std::vector<ShopPackData> discountPackDataList;
  std::vector<ShopPackData> discountSpurLinePackDataList;
  std::vector<ShopPackData> discountDungeon2PackDataList;
  std::vector<ShopPackData> discountDungeon3PackDataList;
  std::vector<ShopPackData> boxPackDataList;
  std::vector<std::shared_ptr<PayPackDefinition>> gemsPayPackDefList;
  std::vector<std::shared_ptr<PayPackDefinition>> coinsPayPackDefList;
  engine::DateTimeOffset lastRefreshDateTime;
  bool hasLoadData = false;
  std::vector<MergeRewardItem> needItemList;
  std::vector<ShopPackData> ShopRandomBagList;
  std::vector<std::shared_ptr<PayPackDefinition>> GemsRandomBagList;
  std::vector<std::shared_ptr<PayPackDefinition>> CoinsRandomBagList;
  std::vector<std::shared_ptr<PayPackDefinition>> Dungeon1BagList;
  std::vector<std::shared_ptr<PayPackDefinition>> Dungeon2BagList;
  std::vector<std::shared_ptr<PayPackDefinition>> Dungeon3BagList;
  // The shop content changed: the shop page and the in-game shop rebuild.
  engine::Event<> refreshShopAction;
  std::vector<std::shared_ptr<PayPackDefinition>> OfferList;
  // The main menu's banner rebuild, raised after a coins-area bag leaves (set by start-up; may be unset).
  std::function<void()> refreshBannerAction;

  // --- load and daily refresh --------------------------------------------------------------------
  void InitSystem(std::function<void()> callback = nullptr);
  void LoadData();
  // Regenerates once the server's UTC date is past the stored refresh date; true when it did.
  bool TryRefreshAllData();
  void RefreshTodayDailyPack();
  void RefreshTodayBoxPack();
  void RefreshTodayBoxPackAtIndex(int32_t index);
  void RefreshDailyDataByReduceCount(const std::vector<MergeRewardItem>& rewards);

  // --- buying --------------------------------------------------------------------------------------
  // Coin, gem, free and advert purchase of one pack (the pack is found in its list by identity).
  // `failure` runs when the wallet is short; a sold-out pack is refused and the views rebuilt.
  ShopPurchase::Refusal BuyShopItem(ShopTag tag, ShopPackData& pack, engine::Vector3 screenPos,
                                    std::function<void()> success = nullptr, std::function<void()> failure = nullptr);

  // --- saving and the cloud ------------------------------------------------------------------------
  void SaveDailyData();
  void SaveMainLineTaskData();
  void SaveDiscountData();
  void SaveBoxPackData();
  // The cloud player document's member `shopSystem`.
  Sorvex::Utils::JSONNode GetSaveDataToFirestore() const;
  void SetSaveDataFromFirestore(const Sorvex::Utils::JSONNode& dict);

  // --- main-line task items and discounts ----------------------------------------------------------
  void RefreshMainLineTaskPack();
  void RefreshTodayMainLineTaskPack() { RefreshMainLineTaskPack(); }
  std::optional<ShopPackData> CreateShopPackData_MainLineTask(const std::string& itemName);
  std::optional<ShopPackData> CreateShopPackData(const ShopPackDefinition& row, bool onlyGems);
  void ChickMainLineShopSellOut();
  bool CheckMainLineDataError(const std::vector<ShopPackData>& list) const;
  std::vector<ShopPackData>& GetMainLineTaskList();
  bool ChickItemCanBuy(const std::string& itemName) const;
  int32_t GetItemPrice(const std::string& itemName) const;
  ShopPackData* GetMainItemTaskShopData(const std::string& itemName);
  void RefreshTodayDiscountPack();
  void RefreshMainLineDiscountPack();
  void RefreshDungeon2DiscountPack();
  void RefreshDungeon3DiscountPack();
  void RefreshSpurLineDiscountPack(MergeLevelType board);
  void RefreshSingeDiscountPack();
  bool CheckDataError(const std::vector<ShopPackData>& list) const;
  std::vector<ShopPackData>& GetDiscountList();

  // --- personal and dungeon bags -------------------------------------------------------------------
  void LoadPersonalShopData();
  void RefreshPersonalShopData();
  void GetAllItem();
  void RefreshPersonalShopList();
  void RefreshNormalShopData();
  void RefreshGemsShopData();
  void RefreshCoinsShopData();
  std::optional<ShopPackData> CreateNormalShopData(int32_t bagId, const MergeItemDefinition& def, CurrencyID currency);
  std::shared_ptr<PayPackDefinition> CreateSpendShopData(int32_t bagId, const std::string& sameKind,
                                                         CurrencyID currency);
  bool NormalIsCanAdd(const std::string& itemName) const;
  bool GemsIsCanAdd(const std::string& itemName) const;
  bool CoinsIsCanAdd(const std::string& itemName) const;
  void ClearTimeoutData();
  void ClearShopPackDataTimeoutData(std::vector<ShopPackData>& list) const;
  void ClearPayPackDefinitionTimeoutData(std::vector<std::shared_ptr<PayPackDefinition>>& list) const;
  void SavePersonalShopList();
  void SaveShopList();
  void SaveGemsShopList();
  void SaveCoinsShopList();
  void RemoveShopRandomBagList(const ShopPackData& pack);
  void RemoveGemsRandomBagList(const std::shared_ptr<PayPackDefinition>& pack);
  void RemoveCoinsRandomBagList(const std::shared_ptr<PayPackDefinition>& pack);
  void SetNeedRefresh(const std::string& text);
  bool GetNeedRefresh() const;
  void LoadDunoenShopData();
  void RefreshDungeonShopData();
  void SaveDungeonData();
  void SaveDungeon1ShopList();
  void SaveDungeon2ShopList();
  void SaveDungeon3ShopList();
  void RemoveDungeon1BagList(const std::shared_ptr<PayPackDefinition>& pack);
  void RemoveDungeon2BagList(const std::shared_ptr<PayPackDefinition>& pack);
  void RemoveDungeon3BagList(const std::shared_ptr<PayPackDefinition>& pack);
  void ClearDungeonData();

  // --- fixed offers and currency packs -------------------------------------------------------------
  void InitOfferList();
  std::shared_ptr<PayPackDefinition> FIRSTTIMEOFFER();
  std::shared_ptr<PayPackDefinition> SIMPLEOFFER();
  std::shared_ptr<PayPackDefinition> ELEGANTOFFER(const std::string& a, const std::string& b, const std::string& c,
                                                  const std::string& d);
  std::shared_ptr<PayPackDefinition> SILVEROFFER(const std::string& a, const std::string& b, const std::string& c,
                                                 const std::string& d);
  std::shared_ptr<PayPackDefinition> GOLDENOFFER(const std::string& a, const std::string& b, const std::string& c,
                                                 const std::string& d);
  std::shared_ptr<PayPackDefinition> HIGHROLLEROFFER(const std::string& a, const std::string& b, const std::string& c,
                                                     const std::string& d);
  std::shared_ptr<PayPackDefinition> LAVISHOFFER(const std::string& a, const std::string& b, const std::string& c,
                                                 const std::string& d);
  // The producer names A, B, C, D of a main-line level index.
  static std::vector<std::string> OfferProducers(int32_t levelIndex);
  void RemoveOfferList(const std::shared_ptr<PayPackDefinition>& pack);
  // Billing's grant step of the shop's limited packs (the random and dungeon bags, the first-time
  // offer): the bought entry leaves sale and is saved with the grant, also for a purchase answered
  // late or re-delivered at the next start. Registered once the tables are read.
  static void WatchPurchases();
  static constexpr int32_t kDailyEnergyGift = 1004;  // the energy popup's pack of the day
  static constexpr const char* kFirstTimeOfferSaveId = "shopPackage_0";
  void OnPackGranted(const PayPackDefinition& pack);
  // A limited offer not yet bought (an open cell whose pack was granted meanwhile sells nothing).
  bool IsOnSale(const std::shared_ptr<PayPackDefinition>& pack) const;
  // The bag is still in one of the bag lists.
  bool IsBagListed(const std::shared_ptr<PayPackDefinition>& pack) const;
  void RefreshPayPack();
  // The advert-removal packs (save id "skipAd", pay id "46"): without bonus, and the repurchase pack
  // with 100 gems. Each keeps its own rewards whichever is built first.
  static constexpr const char* kSkipAdSaveId = "skipAd";
  static std::shared_ptr<PayPackDefinition> SkipAdPack(bool withBonus);

  // Back to the state of construction (tests, and a fresh profile in one process).
  void Reset();

 private:
  ShopSystem() = default;
  void SetRefreshDate();
};

// The dungeon-1 function shop: kept under its own key; never started, so its list stays empty.
class DungeonShopSystem {
 public:
  static constexpr const char* kSaveKey = "SaveKey_Dungeon1Func";
  static DungeonShopSystem& Instance();
  std::vector<ShopPackData> dungeon1FuncDataList;
  void InitSystem();
  void LoadShopData();
  void Refreshdungeon1FuncData();
  void SaveShopList();
  void RemoveDateItem(const ShopPackData& pack);
  void Reset() { dungeon1FuncDataList.clear(); }
};
