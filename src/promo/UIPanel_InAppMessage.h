#pragma once
#include <memory>
#include <string>
#include <vector>

#include "board/panels/RewardCell.h"
#include "core/MergeRewardItem.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "promo/InAppMessagePackData.h"
#include "promo/InAppMessageSystemBase.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class GridLayoutGroup;
class Text;
class Transform;
}  // namespace engine
class PayPackDefinition;

// The game's queue: opens the current pack's panel by itself once loading is over and nothing else
// is on screen.
class InAppMessageSystem : public InAppMessageSystemBase {
 public:
  static InAppMessageSystem& Instance();
  bool TryShowPackUIAuto() override;
};

// One reward of an offer's grid.
class UI_InAppMessageReward : public RewardCell {};

// The offer of the current in-app message pack: rewards, price by kind, countdown, and the purchase.
class UIPanel_InAppMessage : public UIPanelBase {
 public:
  static constexpr int32_t kAdTag = 22;  // InAppMessage

  engine::Text *text_title = nullptr, *text_des = nullptr;
  engine::Button* btn_close = nullptr;
  engine::GameObject* countDownGO = nullptr;
  engine::Text* text_countDown = nullptr;
  engine::GameObject* gemNumGO = nullptr;
  engine::Text *text_gemNum = nullptr, *text_discount = nullptr, *text_discount_suffix = nullptr;
  engine::GridLayoutGroup* rewardGrid = nullptr;
  engine::Button* btn_Buy = nullptr;
  engine::Text* text_price = nullptr;
  engine::GameObject* costGemsGO = nullptr;
  engine::Text* tmp_costGems = nullptr;
  engine::GameObject* costCoinsGO = nullptr;
  engine::Text* tmp_costCoins = nullptr;
  engine::GameObject* adGO = nullptr;
  engine::Text* tmp_ad = nullptr;
  std::vector<UI_InAppMessageReward*> uiItems;
  InAppMessagePackPtr packData;
  std::shared_ptr<PayPackDefinition> m_PayDefinition;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;

  void OnPayInfo(const std::string& payId, const std::string& price);
  void OnBuy();
  void RefreshCountDown();
  // The rewards the pack grants, in order (gems included).
  std::vector<MergeRewardItem> RewardList() const;

  static void Register();

 private:
  void RefreshContent();
  void Close();
  engine::Vector3 GridPosition() const;
  engine::Subscription countDownSub_, boughtSub_;
};
