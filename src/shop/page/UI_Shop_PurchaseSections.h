#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/DateTime.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "shop/Billing.h"
#include "shop/PayPackDefinition.h"
#include "shop/page/UI_Shop_NormalItem.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Image;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

// The advert-removal pack: not bought, bought (30 days, with the time left) or the three-day
// repurchase window after it ended (with a bonus of 100 gems).
class UI_Shop_AD : public engine::MonoBehaviour {
 public:
  enum class View : int32_t { NotBought = 0, Bought = 1, Repurchase = 2 };
  engine::Text *text_noBuyTitle = nullptr, *text_noBuyDes = nullptr;
  engine::Button* btn_buyAD = nullptr;
  engine::Text* text_price = nullptr;
  engine::GameObject *go_noBuy = nullptr, *go_Buy = nullptr;
  engine::Text *text_BuyTitle = nullptr, *text_BuyDes = nullptr;
  engine::Text* text_active = nullptr;
  engine::GameObject* go_repurchase = nullptr;
  engine::Text *text_tag = nullptr, *text_num1 = nullptr, *text_RepurchaseDes = nullptr;
  engine::Button* btn_repurchaseBuy = nullptr;
  engine::Text* text_repurchasePrice = nullptr;
  engine::Text* text_limitTime = nullptr;
  std::shared_ptr<PayPackDefinition> packDef, packDef1;
  float timer = 0;

  static void Register();
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void Update() override;
  void RefreshUIData();
  // The view for a purchase time at `now` (an unset time is the minimum date).
  static View ViewFor(const engine::DateTimeOffset& bought, const engine::DateTimeOffset& now);
  View CurrentView() const { return view_; }

 private:
  void Tick();
  View view_ = View::NotBought;
};

// The weekly card (gift package 1006): sells the card and, while it is active, gives its rewards
// once per UTC day.
class UI_Shop_MonthlyCard : public engine::MonoBehaviour {
 public:
  static constexpr int32_t kCardPackage = 1006;
  // The card is active for this long from its purchase.
  static constexpr int32_t kActiveDays = 7;
  engine::Text *text_title = nullptr, *text_des1 = nullptr, *text_des2 = nullptr;
  engine::Text *text_coin = nullptr, *text_gem = nullptr, *text_enegy = nullptr, *text_cost = nullptr;
  engine::Text *text_receive = nullptr, *text_hasReceive = nullptr, *text_notNet = nullptr;
  engine::Button *btn_buyMonthCard = nullptr, *btn_receiveReward = nullptr, *btn_hasReceiveToday = nullptr,
                 *btn_notNet = nullptr;
  engine::GameObject* redPoint = nullptr;
  float height = 0;
  std::function<void()> refreshText;
  std::shared_ptr<PayPackDefinition> payPackDefinition;
  bool isInit = false;
  float timer11 = 1;

  static void Register();
  void Awake() override;
  void Update() override;
  void InitUIInfo();
  void RefreshBtnActive();
  void BuyMonthlyCardBtnClick();
  void ReceiveRewardBtnClick();
  void RefreshText();
  void OnPayInfo(const BillingPriceInfo& info);
  // Active from the purchase for seven days (a purchase time of the minimum date is none).
  static bool IsCardActive(const engine::DateTimeOffset& bought, const engine::DateTimeOffset& now);
};

// One fixed offer: its gem amount and picture, the other rewards in slots, its badge and price.
class UI_Shop_OfferItem : public engine::MonoBehaviour {
 public:
  using PayAction = std::function<void(const std::shared_ptr<PayPackDefinition>&, engine::Vector3)>;
  std::vector<engine::Transform*> iconContainerTran;  // "slot0".. "slot5"
  engine::RectTransform* rectTransform = nullptr;
  std::vector<engine::Text*> txt_nums;  // "num" under each slot
  engine::Button* btn_buy = nullptr;
  engine::Text* txt_Paycost = nullptr;
  engine::Button* Btn_NoBuy = nullptr;
  engine::Text* text_sellOut = nullptr;
  engine::Text* text_num = nullptr;
  engine::Image *img_tag = nullptr, *img_gem = nullptr, *img_bg = nullptr;
  std::vector<engine::Text*> txt_tag;  // "txt_tag1".. "txt_tag7"
  engine::GameObject* go_discount = nullptr;
  engine::Text* text_discount = nullptr;
  std::function<void()> BuyCallBack;
  std::shared_ptr<PayPackDefinition> packDef;
  PayAction payCB;

  static void Register();
  void Awake() override;
  void Start() override;
  void SetItemInfo(const std::shared_ptr<PayPackDefinition>& pack, PayAction pay);
  void ClearIcon();
  // The gem heap picture of a gem amount.
  static std::string GemPicture(int32_t gems);

 private:
  std::vector<std::string> lastPictures_;
  bool shown_ = false;
};

// The fixed offers: the first two, or (as "UI_Shop_MoreOffer") the others.
class UI_Shop_Offer : public UIPanelBase {
 public:
  engine::Text *lbl_Title = nullptr, *text_more = nullptr;
  engine::Transform* Container = nullptr;
  std::vector<engine::Ref<UI_Shop_OfferItem>> offerItemList;
  engine::Transform* itemList = nullptr;
  engine::Button* btn_ShowMore = nullptr;
  std::vector<std::shared_ptr<PayPackDefinition>> packDataList;
  std::function<void()> action;
  bool is_showMore = false;

  static void Register();
  void Start() override;
  void RefreshUIData(const std::vector<std::shared_ptr<PayPackDefinition>>& list);
  void ResetBTN();
  bool GetIsShowMore() const { return is_showMore; }
  void HideUI();
  void RemoveData(const std::shared_ptr<PayPackDefinition>& pack);
};

// The gem packs or the coin packs for real money.
class UI_Shop_GemsOrCoins : public engine::MonoBehaviour {
 public:
  engine::Text* lbl_ShopTitle = nullptr;
  std::vector<UI_Shop_NormalItem*> shopItemArray;
  engine::Text* lbl_RefreshTime = nullptr;

  static void Register();
  void Awake() override;
  void RefreshUIData(bool gems, const std::vector<std::shared_ptr<PayPackDefinition>>& list,
                     const UI_Shop_NormalItem::PayAction& pay);
};
