/*
 * Holds the widgets, the row binding and the last known states of one row in the pass list. The
 * claims themselves live in BattlePassSystem; what is kept here is a copy taken on refresh, good
 * for painting and not for deciding whether a claim is allowed.
 */
#pragma once
#include <cstdint>
#include <vector>

#include "engine/Object.h"
#include "shop/offers/BattlePassSystem.h"
#include "ui/NeighbourViews.h"

class BattlePassDefinition;

namespace engine {
class Button;
class CanvasGroup;
class GameObject;
class Text;
class Transform;
}  // namespace engine

// One stage row of the pass list: the free reward on one side, the paid one on the other, each with
// its claim button, and the stage number between them.
class BattlePassRankRewardItem : public BattlePassRankRewardItemBase {
 public:
  // RefreshSide reads these by position: 0 locked, 1 claimable, 2 claimed. vipBgs has the same
  // layout.
  std::vector<engine::GameObject*> freeBgs;
  engine::Button* btn_FreeClaim = nullptr;
  engine::Text* t_FreeClaim = nullptr;
  engine::Transform* freeItemTran = nullptr;
  engine::GameObject* iconFree_Got = nullptr;
  // Null until InitItem finds it on freeItemTran; without it the side is simply not dimmed.
  engine::CanvasGroup* freeItemCanvans = nullptr;
  std::vector<engine::GameObject*> vipBgs;
  engine::Button* btn_VipClaim = nullptr;
  engine::Text* t_VipClaim = nullptr;
  engine::Transform* vipItemTran = nullptr;
  engine::GameObject* iconVIP_Got = nullptr;
  engine::GameObject* icon_Lock = nullptr;
  engine::CanvasGroup* vipItemCanvans = nullptr;
  engine::GameObject* centerIndexBg = nullptr;
  engine::Text* t_CenterIndex = nullptr;
  engine::GameObject* firstLockItem = nullptr;

  BattlePassRewardState freeItemState_BP = BattlePassRewardState::NoReward;
  BattlePassRewardState vipItemState_BP = BattlePassRewardState::NoReward;
  // Once set, these are kept and not created again by later refreshes.
  engine::Ref<engine::GameObject> freeItem, vipItem;
  // Not owned: the definition has to outlive its use by this row.
  const BattlePassDefinition* battlePassDefinition = nullptr;
  // Zero based, -1 until the first RefreshItemBySlider.
  int32_t curIndex = -1;
  bool hasRefresh = false;

  static void Register();
  void InitItem();
  void RefreshItemBySlider(const BattlePassDefinition* row, int32_t index);
  void RefreshItem();
  void RefreshLockPos();
  void SetupInfomation();
  void SwitchState();
  void RefreshFreeState(BattlePassRewardState state);
  void RefreshVipState(BattlePassRewardState state);
  void GetBattlePassReward_Free();
  void GetBattlePassReward_VIP();

 private:
  void RefreshSide(BattlePassRewardState state, std::vector<engine::GameObject*>& bgs, engine::Button* claim,
                   engine::GameObject* got, engine::CanvasGroup* group);
};
