#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "game/CurrencyID.h"
#include "shell/SubscriptionSlot.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Slider;
class Text;
}  // namespace engine

// Resource kinds of the top bar, also the shop's section index.
enum class TopResourceType : int32_t {
  NONE = 0,
  Exp = 1,
  Energy = 2,
  Coin = 3,
  Gem = 4,
  DungeonEnergy = 5,
  Needle = 6
};

// The request that opens the energy and experience popup.
class TopPopupData : public UIPanelDataBase {
 public:
  explicit TopPopupData(TopResourceType type)
      : UIPanelDataBase("UIPanel_TopPopup", UIShowLayer::Popup), openType(type) {}
  TopResourceType openType;
};

// The experience slot: player level, progress bar and fraction, and the "level ready" effect.
class UI_Main_Experience : public engine::MonoBehaviour {
 public:
  engine::Slider* slider_exp = nullptr;
  engine::Text* lbl_exp = nullptr;
  engine::Text* text_empirica = nullptr;
  engine::GameObject* effect_ExpFull = nullptr;
  void SetSlider();
};

// A currency slot (coins, gems or energy); the energy slot also has the regeneration countdown and
// the red mark.
class UI_Currency_Item : public engine::MonoBehaviour {
 public:
  int32_t currentCurrencyID = static_cast<int32_t>(CurrencyID::Coins);
  engine::Text* lbl_Count = nullptr;
  engine::Text* lbl_EnergyRefreshCountDown = nullptr;
  engine::GameObject* imgCountDown = nullptr;
  engine::GameObject* go_wife = nullptr;
  engine::GameObject* red_Point = nullptr;
  engine::TimeSpan timeSpan;

  bool IsEnergy() const { return currentCurrencyID == static_cast<int32_t>(CurrencyID::Energy); }
  void SetCurrencyInfo(int32_t value, bool needTween);
  void RefreshPiont();
  void UpdateCountDown();
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  SubscriptionSlot countDownSub_;
};

// A tappable slot of the bar.
class TopResourceBar : public engine::MonoBehaviour {
 public:
  int32_t openUIType = 0;
  static engine::Event<int32_t>& onOpenShopPage();
  static std::function<void()>& RefreshEnergyRedPoint();

  void Start() override;
  void OpenTopPopupPanel(TopResourceType type);
  // The energy popup, as the energy counter opens it (also for a producer tapped without energy).
  static void ShowEnergyPopup();
  void RefreshOrCreateShopPanel(TopResourceType type);
  engine::Routine ResetButtonEvent();

 private:
  SubscriptionSlot lackSub_;
};

// The strip at the top of the screen: experience level, energy, coins and gems, live.
class TopResourceManager : public UIPanelBase {
 public:
  engine::GameObject *gO_Exp = nullptr, *gO_Energy = nullptr, *gO_Coin = nullptr, *gO_Gem = nullptr;
  UI_Main_Experience* ui_Exp = nullptr;
  UI_Currency_Item *ui_energy = nullptr, *ui_coin = nullptr, *ui_gem = nullptr;

  static TopResourceManager* Instance();
  static void Register();
  // The slot of experience or a currency: the target of reward flights; null without one.
  static engine::Transform* SlotOf(bool isExp, int32_t currencyID);

  void Awake() override;
  void OnDestroy() override;
  void SetExperienceValue();
  void SetEnergyValue(int32_t value, bool needTween);
  void SetCoinValue(int32_t value);
  void SetGemValue(int32_t value);
  void SetNeedleValue(int32_t value);
  engine::Routine RefrshTopUI();
  // The slot layout for a bar of this width.
  void PlaceSlots(float width);

 private:
  void Fetch();
};
