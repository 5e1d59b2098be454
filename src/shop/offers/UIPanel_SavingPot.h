#pragma once
#include <cstdint>

#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Slider;
class Text;
}  // namespace engine

// The saving pot's panel: both pots with their contents, the threshold from which each can be
// bought and the prices; sells one pot or both.
class UIPanel_SavingPot : public UIPanelBase {
 public:
  engine::Text* t_Title = nullptr;
  engine::Button* btn_Close = nullptr;
  engine::Text *t_E_Title = nullptr, *t_E_Desc = nullptr, *t_E_MyCount = nullptr, *t_E_Count1 = nullptr,
               *t_E_Count2 = nullptr, *t_E_Cost = nullptr, *t_E_discount = nullptr, *t_E_noBuy = nullptr;
  engine::Slider* progress_Energy = nullptr;
  engine::GameObject *go_E_canbuy = nullptr, *go_E_noBuy = nullptr;
  engine::Button* btn_E_Buy = nullptr;
  engine::Text *t_G_Title = nullptr, *t_G_Desc = nullptr, *t_G_MyCount = nullptr, *t_G_Count1 = nullptr,
               *t_G_Count2 = nullptr, *t_G_Cost = nullptr, *t_G_discount = nullptr, *t_G_noBuy = nullptr;
  engine::Slider* progress_Gems = nullptr;
  engine::GameObject *go_G_canbuy = nullptr, *go_G_noBuy = nullptr;
  engine::Button* btn_G_Buy = nullptr;
  engine::Text *t_Both_Title = nullptr, *t_Both_Desc = nullptr, *t_Both_Cost = nullptr, *t_Both_discount = nullptr,
               *t_Both_noBuy = nullptr;
  engine::Button* btn_Both_Buy = nullptr;
  engine::GameObject* go_Both_noBuy = nullptr;

  int32_t energyCount = 0;
  int32_t energymaxCount = 300;
  int32_t gemsCount = 0;
  int32_t gemsmaxCount = 300;
  int32_t OnePayID = 15;
  int32_t AllPayID = 13;

  static void Register();
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  void RefreshBaseUI();
  void RefreshValue();
  void RefreshPrice();
  void BTNBuyEnergyEvent();
  void BTNBuyGemsEvent();
  void BTNBuyAllEvent();

 private:
  bool inited_ = false;
  // A pot is for sale from its threshold until it is bought in this window.
  bool CanBuy(int32_t count, bool bought) const;
};
