#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/DateTime.h"
#include "engine/Math.h"
#include "game/CurrencyID.h"
#include "shop/PayPackDefinition.h"
#include "shop/ShopPackData.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Transform;
}  // namespace engine

// One pack inside a shop section: its reward pictures and counts, the button that buys it (coins,
// gems, free, an advert or real money), what is left today, and an optional countdown to its end.
// It grants nothing itself: the section's action does.
class UI_ShopContainer;

class UI_Shop_NormalItem : public UIPanelBase {
 public:
  // The pack as shown; the section finds the live one in its list (lists are replaced when the
  // shop regenerates, so the cell keeps no pointer into them).
  using BuyAction = std::function<void(const ShopPackData&, engine::Vector3)>;
  using PayAction = std::function<void(const std::shared_ptr<PayPackDefinition>&, engine::Vector3)>;

  engine::Button* btn_info = nullptr;
  std::vector<engine::Transform*> iconContainerTran;  // children "icon0", "icon1", ...
  std::vector<engine::Text*> txt_nums;                // children "num0", "num1", ...
  engine::Text* lbl_Remain = nullptr;
  engine::Text* lbl_GemsCount = nullptr;  // optional
  engine::Button* btn_buy = nullptr;
  engine::Button* btn_noBuy = nullptr;
  engine::Text* text_sellOut = nullptr;
  engine::GameObject* icon_costGems = nullptr;
  engine::GameObject* icon_CostCoins = nullptr;
  engine::Text* lbl_NormalCost = nullptr;
  engine::Text* lbl_Paycost = nullptr;
  engine::Text* lbl_ADCost = nullptr;
  engine::Text* txt_des = nullptr;    // optional
  engine::Text* t_PreCost = nullptr;  // optional
  engine::Button* btn_watchAD = nullptr;
  engine::Button* btn_noWatchAD = nullptr;
  engine::Text* text_noAD = nullptr;
  engine::Text* textCountDown = nullptr;  // optional
  engine::Text* txt_discount = nullptr;   // optional
  engine::Text* text_discount = nullptr;  // optional

  std::optional<ShopPackData> shopPackData;
  std::shared_ptr<PayPackDefinition> packDef;
  BuyAction buyCB;
  PayAction payCB;
  engine::DateTimeOffset timeOffset;
  std::function<void()> timeOutCB;
  CurrencyID currencyID = CurrencyID::NONE;
  bool sellOut = false;
  engine::GameObject* redPoint = nullptr;
  std::function<void()> refreshText;
  float timer = 0;
  engine::TimeSpan timeSpan;
  std::string prefabName;

  static void Register();

  void Awake() override;
  void Update() override;

  void SetItemInfo(const ShopPackData* pack, BuyAction buy);
  void SetItemInfo(const std::shared_ptr<PayPackDefinition>& pack, PayAction pay);
  void SetRemain();
  void ClearIcon();
  void AdjustPosition();
  void RefreshText();
  std::function<void()> GetRefreshAction() { return refreshText; }
  void SetTimeOffset(const engine::DateTimeOffset& d) { timeOffset = d; }
  void RefreshPrefabName(const std::string& name) { prefabName = name; }

  // The advert placement of a first reward's picture.
  static int32_t AdTagOf(const std::string& pictureName);
  // Whether a cell given this pack shows it sold out: its day's limit bought, or an advert deal with
  // no advert to show.
  static bool ShowsSoldOut(const ShopPackData& pack);
  // The price text shown before the store answers.
  static std::string PlaceholderPrice(float cost);
  // The countdown text for a remaining time.
  static std::string CountDownText(const engine::TimeSpan& left);

  engine::Vector3 SlotPosition() const;

 private:
  void RefreshItemUI();
  void SellOut();
  void Countdown();
  void BindSlots();
  // Rewards of the last stock pack and of the last real-money pack shown, to decide picture rebuilds.
  std::vector<std::string> lastStockPictures_, lastPayPictures_;
  bool shownStock_ = false, shownPay_ = false;
};
