#pragma once
#include "engine/Component.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Transform;
}  // namespace engine

// The month card in the energy popup: its buy page while no card is active, else the daily page
// with today's gift (claim button or claimed mark).
class UI_MonthCard : public engine::MonoBehaviour {
 public:
  engine::Transform* trans_buyPage = nullptr;
  engine::Text *t_desc = nullptr, *t_daily_title = nullptr, *t_daily_gemsCount = nullptr,
               *t_daily_energyCount = nullptr;
  engine::Text *t_immediate_title = nullptr, *t_immediate_gemsCount = nullptr, *t_immediate_energyCount = nullptr;
  engine::Button* btn_buy = nullptr;
  engine::Text* t_buyCost = nullptr;
  engine::Transform* trans_signInPage = nullptr;
  engine::Text *t_dailycollection_title = nullptr, *t_dailycollection_gemsCount = nullptr,
               *t_dailycollection_energyCount = nullptr;
  engine::Button* btn_receive = nullptr;
  engine::Text* t_receive = nullptr;
  engine::GameObject* go_received = nullptr;
  engine::Text* t_received = nullptr;

  static void Register();
  void OnEnable() override;
  void Refresh();
  void RefreshText();
  void RefreshState();
  void BTNBuyEvent();
  void BTNReceiveEvent();
};
