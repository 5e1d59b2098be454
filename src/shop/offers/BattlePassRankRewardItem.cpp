/*
 * Draws one stage row of the pass list and turns taps on its claim buttons into claims.
 * RefreshItemBySlider binds the row to a definition and index, creates reward icons where there
 * are none yet, then has RefreshItem ask BattlePassSystem for the state of each side and paint
 * both through RefreshSide. A tap goes to BattlePassSystem::TryClaimReward, and on success just
 * that side is repainted as claimed. InitItem has to run before this, since it hooks up the
 * buttons and finds the canvas groups that the dimming uses.
 */
#include "shop/offers/BattlePassRankRewardItem.h"

#include "core/AssetSystem.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Canvas.h"
#include "shop/offers/BattlePassDefinition.h"
#include "shop/offers/PassWidgets.h"

using namespace passui;

void BattlePassRankRewardItem::Register() {
  using engine::ScriptRegistry;
  // Calling this again is harmless: a script already known by this name keeps its first
  // registration.
  if (ScriptRegistry::Find("BattlePassRankRewardItem")) return;
  // The two canvas groups are not bound here, because InitItem takes them from the icon holders.
  ScriptRegistry::Register<BattlePassRankRewardItem>("BattlePassRankRewardItem")
      .BindList("freeBgs", &BattlePassRankRewardItem::freeBgs)
      .Bind("btn_FreeClaim", &BattlePassRankRewardItem::btn_FreeClaim)
      .Bind("t_FreeClaim", &BattlePassRankRewardItem::t_FreeClaim)
      .Bind("freeItemTran", &BattlePassRankRewardItem::freeItemTran)
      .Bind("iconFree_Got", &BattlePassRankRewardItem::iconFree_Got)
      .BindList("vipBgs", &BattlePassRankRewardItem::vipBgs)
      .Bind("btn_VipClaim", &BattlePassRankRewardItem::btn_VipClaim)
      .Bind("t_VipClaim", &BattlePassRankRewardItem::t_VipClaim)
      .Bind("vipItemTran", &BattlePassRankRewardItem::vipItemTran)
      .Bind("iconVIP_Got", &BattlePassRankRewardItem::iconVIP_Got)
      .Bind("icon_Lock", &BattlePassRankRewardItem::icon_Lock)
      .Bind("centerIndexBg", &BattlePassRankRewardItem::centerIndexBg)
      .Bind("t_CenterIndex", &BattlePassRankRewardItem::t_CenterIndex)
      .Bind("firstLockItem", &BattlePassRankRewardItem::firstLockItem);
}

void BattlePassRankRewardItem::InitItem() {
  OnClick(btn_FreeClaim, this, &BattlePassRankRewardItem::GetBattlePassReward_Free);
  OnClick(btn_VipClaim, this, &BattlePassRankRewardItem::GetBattlePassReward_VIP);
  // The group sits on the icon holder itself, so its alpha covers the icon that is later created
  // under that holder.
  if (freeItemTran) freeItemCanvans = freeItemTran->gameObject()->GetComponent<engine::CanvasGroup>();
  if (vipItemTran) vipItemCanvans = vipItemTran->gameObject()->GetComponent<engine::CanvasGroup>();
}

// The index must be the row's stage less one: the states are looked up by index, while
// RefreshLockPos compares row->stage. Stage 5 comes with index 4.
void BattlePassRankRewardItem::RefreshItemBySlider(const BattlePassDefinition* row, int32_t index) {
  battlePassDefinition = row;
  curIndex = index;
  // A stage with no reward name on either side is remembered but not painted.
  if (!row || (row->freeReward.name.empty() && row->vipReward.name.empty())) return;
  // Currencies have no asset of their own name: their icon asset stands for them, as in the preview.
  if (!freeItem && freeItemTran && !row->freeReward.name.empty())
    freeItem = AssetSystem::Instance()->Instantiate(row->freeReward.ShowRewardPrefabName(), freeItemTran);
  if (!vipItem && vipItemTran && !row->vipReward.name.empty())
    vipItem = AssetSystem::Instance()->Instantiate(row->vipReward.ShowRewardPrefabName(), vipItemTran);
  RefreshItem();
  RefreshLockPos();
}

// The order matters: SetupInfomation sets both states, SwitchState may override them with Claimed,
// and the painting reads the result.
void BattlePassRankRewardItem::RefreshItem() {
  SetupInfomation();
  SwitchState();
  RefreshFreeState(freeItemState_BP);
  RefreshVipState(vipItemState_BP);
}

// The reward itself is not needed here, so r only satisfies the call. The label counts from one:
// index 0 shows "1".
void BattlePassRankRewardItem::SetupInfomation() {
  auto& bp = BattlePassSystem::Instance();
  MergeRewardItem r;
  freeItemState_BP = bp.GetRewardStateInPoint(true, curIndex, r);
  vipItemState_BP = bp.GetRewardStateInPoint(false, curIndex, r);
  SetText(t_CenterIndex, std::to_string(curIndex + 1));
  SetText(t_FreeClaim, GameTerms::Get("Obj/Eliminate/Level/Button"));
  SetText(t_VipClaim, GameTerms::Get("Obj/Eliminate/Level/Button"));
}

// GetRewardStateInPoint answers NoReward before it looks at the claims, so this step is what turns
// such a side to Claimed when its index carries a claim flag.
void BattlePassRankRewardItem::SwitchState() {
  auto on = [this](const std::map<int32_t, bool>& d) {
    auto it = d.find(curIndex);
    return it != d.end() && it->second;
  };
  if (on(BattlePassSystem::freeClaimedData())) freeItemState_BP = BattlePassRewardState::Claimed;
  if (on(BattlePassSystem::payClaimedData())) vipItemState_BP = BattlePassRewardState::Claimed;
}

// The backgrounds are picked by position: 0 locked, 1 claimable, 2 claimed. All are switched off
// first, so the one from an earlier state does not stay lit under the new one.
void BattlePassRankRewardItem::RefreshSide(BattlePassRewardState state, std::vector<engine::GameObject*>& bgs,
                                           engine::Button* claim, engine::GameObject* got, engine::CanvasGroup* group) {
  for (auto* bg : bgs)
    if (bg && bg->activeSelf()) bg->SetActive(false);
  // A list shorter than three gives null here instead of a read past its end.
  auto bg = [&bgs](size_t i) { return i < bgs.size() ? bgs[i] : nullptr; };
  switch (state) {
    case BattlePassRewardState::Lock:
      Show(bg(0), true);
      Show(claim, false);
      Show(got, false);
      if (group) group->set_alpha(1);
      break;
    case BattlePassRewardState::Claimed:
      Show(bg(2), true);
      Show(got, true);
      Show(claim, false);
      if (group) group->set_alpha(0.5f);
      break;
    case BattlePassRewardState::NoReward:
    case BattlePassRewardState::UnlockButNotClaimed:
      Show(bg(1), true);
      Show(claim, true);
      Show(got, false);
      if (group) group->set_alpha(1);
      break;
  }
}

void BattlePassRankRewardItem::RefreshFreeState(BattlePassRewardState state) {
  RefreshSide(state, freeBgs, btn_FreeClaim, iconFree_Got, freeItemCanvans);
}

// The lock icon follows the purchase alone. A paid pass hides it even on stages whose state is
// still Lock for want of experience.
void BattlePassRankRewardItem::RefreshVipState(BattlePassRewardState state) {
  RefreshSide(state, vipBgs, btn_VipClaim, iconVIP_Got, vipItemCanvans);
  Show(icon_Lock, !BattlePassSystem::Instance().IsPay());
}

// With level 2, stages 1 and 2 show the number background, stage 3 shows the first-lock marker,
// and stage 4 onwards shows neither.
void BattlePassRankRewardItem::RefreshLockPos() {
  if (!battlePassDefinition) return;
  int32_t level = BattlePassSystem::Instance().curExpLevel();
  int32_t stage = battlePassDefinition->stage;
  Show(centerIndexBg, stage <= level);
  if (stage == level + 1) {
    Show(firstLockItem, true);
    // Last in sibling order, so the marker is drawn over the neighbouring rows.
    transform()->SetAsLastSibling();
  } else if (firstLockItem && firstLockItem->activeSelf()) {
    firstLockItem->SetActive(false);
  }
}

// A refused claim leaves the row as it was. After a successful one only the picture changes;
// freeItemState_BP keeps its value until the next SetupInfomation.
void BattlePassRankRewardItem::GetBattlePassReward_Free() {
  MergeRewardItem r;
  engine::Vector3 at = freeItemTran ? freeItemTran->position() : engine::Vector3{0, 0, 0};
  if (BattlePassSystem::Instance().TryClaimReward(true, curIndex, at, r))
    RefreshFreeState(BattlePassRewardState::Claimed);
}

// Works as the free claim does, but RefreshVipState also checks the lock icon again.
void BattlePassRankRewardItem::GetBattlePassReward_VIP() {
  MergeRewardItem r;
  engine::Vector3 at = vipItemTran ? vipItemTran->position() : engine::Vector3{0, 0, 0};
  if (BattlePassSystem::Instance().TryClaimReward(false, curIndex, at, r))
    RefreshVipState(BattlePassRewardState::Claimed);
}
