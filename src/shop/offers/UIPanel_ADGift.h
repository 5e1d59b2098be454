#pragma once
#include <memory>

#include "engine/DateTime.h"
#include "engine/Routine.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class Text;
}  // namespace engine
class PayPackDefinition;

// The advert removal for 30 days, sold as a real-money pack built in code.
class UIPanel_ADGift : public UIPanelBase {
 public:
  static inline const char* kSaveId = "skipAd";
  static inline const char* kPayId = "46";
  static constexpr float kPrice = 14.99f;

  engine::Text *text_des = nullptr, *text_free = nullptr;
  engine::Button *btn_buyAD = nullptr, *btn_close = nullptr;
  engine::Text* text_price = nullptr;
  std::shared_ptr<PayPackDefinition> packDef;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void RefreshUIData();

  static std::shared_ptr<PayPackDefinition> BuildPack();
  // Bought: a purchase time is set and the device's UTC now is less than 30 days after it.
  static bool IsBought(const engine::DateTimeOffset& buyTime, const engine::DateTimeOffset& utcNow);
  // Reads "BuyADTime" back into the player data when its text parses.
  static void ReloadBuyTime();

  static void Register();

 private:
  void OnBuy();
  void Close();
};
