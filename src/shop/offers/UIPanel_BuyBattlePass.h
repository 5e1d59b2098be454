#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "ui/UIPanelBase.h"

class PayPackDefinition;
struct BillingPriceInfo;
class UIPanel_BattlePass;

namespace engine {
class Button;
class CanvasGroup;
class GameObject;
class Text;
}  // namespace engine

// The request of the speed-bag panel: it carries the pass panel that asked.
class BuyBP_Data : public UIPanelDataBase {
 public:
  BuyBP_Data(UIPanel_BattlePass* panel, std::string name);
  engine::Ref<UIPanel_BattlePass> bp;
};

// Sells the paid pass ("batterpass") and shows the season's countdown.
class UIPanel_BuyBattlePass : public UIPanelBase {
 public:
  engine::Text *lbl_title = nullptr, *lbl_rewardDesc1 = nullptr, *lbl_rewardDesc2 = nullptr, *lbl_rewardDesc3 = nullptr,
               *lbl_CD = nullptr, *lbl_Cost = nullptr;
  engine::Button *btn_Buy = nullptr, *btn_Close = nullptr;
  std::shared_ptr<PayPackDefinition> pay;
  float cost = 0;
  int32_t countDownTime = -1;
  float timer = 0;
  static inline const std::string kSaveId = "batterpass";

  static void Register();
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  void Update() override;
  void BuyBattlePass();
  void OnPayInfo(const BillingPriceInfo& info);

 private:
  bool inited_ = false;
};

// Fills the season's experience at once. Nothing in the game opens it.
class UIPanel_BuyBattlePassSpeedBag : public UIPanelBase {
 public:
  engine::Text *t_Desc = nullptr, *t_BuyBtn = nullptr, *t_CancelBtn = nullptr;
  engine::Button *btn_Buy = nullptr, *btn_Cancel = nullptr;
  engine::Ref<UIPanel_BattlePass> uipanel;

  static void Register();
  void OnInitUI() override;
  engine::Routine OnShowUI() override;

 private:
  bool inited_ = false;
};

// The pass's help panel; it fades in and out.
class UIPanel_TutorBattlepass : public UIPanelBase {
 public:
  engine::Text *t_Title = nullptr, *t_Desc = nullptr, *t_Continue = nullptr;
  std::vector<engine::Text*> t_ItemName;
  engine::Button* btn_Close = nullptr;
  std::vector<engine::GameObject*> tweenObjects;
  engine::CanvasGroup* canvasGroup = nullptr;

  static void Register();
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void ShowPanel(bool show);
  void RefreshUI();
  engine::Routine SetObjectActive();

 private:
  bool inited_ = false;
};
