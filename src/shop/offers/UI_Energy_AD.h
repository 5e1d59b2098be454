#pragma once
#include <memory>

#include "engine/Component.h"

class PayPackDefinition;

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

// The ad-removal card of the energy popup: sells 30 days without adverts, or shows the time left.
class UI_Energy_AD : public engine::MonoBehaviour {
 public:
  engine::Text* text_active = nullptr;
  engine::Button* btn_buyAD = nullptr;
  engine::Text* text_price = nullptr;
  engine::GameObject* go_noBuy = nullptr;
  engine::GameObject* go_Buy = nullptr;
  std::shared_ptr<PayPackDefinition> packDef;

  static constexpr const char* kSaveId = "skipAd";
  static constexpr const char* kPayId = "46";

  static void Register();
  void Start() override;
  void OnEnable() override;
  void RefreshUIData();
  void BuyAD();
  // Adverts are removed while the purchase lies less than 30 days back on the device's clock.
  static bool IsBought();
};
