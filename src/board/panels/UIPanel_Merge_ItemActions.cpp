// The selected-item bar's buttons: each asks the board's rules, applies through them and then
// shows what was applied.
#include <optional>

#include "board/model/BoardIntents.h"
#include "board/model/BoardServices.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeMapData.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/panels/ItemTipData.h"
#include "board/panels/UIPanel_Merge.h"
#include "board/panels/UIPanel_Merge_Helpers.h"
#include "engine/Transform.h"
#include "engine/l10n/Localization.h"
#include "engine/ui/Selectable.h"
#include "game/Currencies.h"
#include "game/GameManager.h"
#include "ui/UISystem.h"

using PanelAssets::Loc;
using PanelAssets::Play;
using namespace merge_panel;

// Handles presses on the selected-item bar. Most handlers fetch the selection afresh, get a
// decision object from a Decide function, pass it to the matching BoardIntents::Apply function and
// redraw the bar when the result is SpendRefusal::None. They share state with the bar's drawing
// code: needleState, ClearCDGemCost and isTutorialFreeClearCD are set while the bar is drawn and
// read here, and lastSellItemData links a sale to its undo until the next RefreshSelectItemInfo
// drops it.
void UIPanel_Merge::UnlockBtnClick() {
  auto r = Selected();
  MergeMapData* map = MergeLevelManager::Instance().CurrentMapData;
  const UnlockDecision unlock = DecideUnlock(r.get(), UnlockPay::Gems, Currencies::Gems(), false, CurType(), 0);
  if (unlock.kind == UnlockKind::NotEnough) {
    if (map) BoardIntents::ApplyUnlock(*map, *r, unlock, nullptr);
    Play("Button");
    return;
  }
  if (!map || (unlock.kind != UnlockKind::PopBubble && unlock.kind != UnlockKind::OpenPack)) return;
  if (unlock.kind == UnlockKind::OpenPack) Play("Break_Cobweb");
  // Holds its own shared pointer to the record, so the item stays alive and the same even if the
  // selection changes before the callback runs.
  auto openAround = [this, r] {
    ShowNewDiscoveryView(r->PrefabName);
    if (auto* c = Ctrl()) c->OpenNearBox(r->GridPos);
  };
  if (BoardIntents::ApplyUnlock(*map, *r, unlock, openAround) != SpendRefusal::None) return;
  // Opening a pack has two sounds: the cobweb one before the unlock is applied, and this one after
  // it was accepted.
  if (unlock.kind == UnlockKind::OpenPack) Play("Break_Box");
  RefreshSelectItemInfo();
}

// Depends on needleState as TryShowNeedleBtn last set it. Either needles are spent to pop the
// bubble, or an ad is played that grants one needle. The ad does not pop the bubble itself; that
// takes another press.
void UIPanel_Merge::NeedleBtnClick() {
  auto r = Selected();
  MergeMapData* map = MergeLevelManager::Instance().CurrentMapData;
  const UnlockDecision unlock =
      DecideUnlock(r.get(), UnlockPay::Needles, Currencies::Needle(), needleState == NeedleState::hasNeedleAd,
                   CurType(), BoardServices::CurLevelIndex());
  if (unlock.kind == UnlockKind::PopBubble) {
    if (!map || BoardIntents::ApplyUnlock(*map, *r, unlock, nullptr) != SpendRefusal::None) return;
    RefreshSelectItemInfo();
    SetNeedleNum();
    return;
  }
  if (unlock.kind != UnlockKind::WatchAd) return;
  // Position and level type are taken at the press and copied into the callbacks. These do not
  // capture the panel, so they can still run after it is gone.
  engine::Vector3 pos = btn_Needle ? btn_Needle->transform()->position() : engine::Vector3::zero();
  int32_t levelType = static_cast<int32_t>(CurType());
  std::vector<MergeRewardItem> rewards{MergeRewardItem("Needle", 1, "watchAd")};
  BoardPanelLinks::PlayAd(
      pos, BoardAd::dailydeals_needle,
      [rewards, pos, levelType] {
        if (GameManager* gm = GameManager::Instance()) gm->GiveRewardItem(rewards, "watchAd", pos, levelType);
      },
      "SaveAD_Daily",
      [rewards] {
        if (GameManager* gm = GameManager::Instance()) gm->PlayAdFail(rewards, BoardAd::dailydeals_needle);
      });
}

void UIPanel_Merge::SpeedBtnClick() {
  if (auto r = Selected())
    if (auto* c = Ctrl()) c->UseTimeBooster(r);
}

// Sells at once or asks first, as DecideSell rules with the result of NeedFixSellView. In the
// Confirm case nothing is sold here; the dialog is opened with the item's prefab name.
void UIPanel_Merge::SellBtnClick() {
  auto r = Selected();
  auto* c = Ctrl();
  const SellDecision sale = DecideSell(r.get(), r && c && c->NeedFixSellView(r), false);
  switch (sale.kind) {
    case SellKind::ClearStale:
      if (MergeMapData* map = MergeLevelManager::Instance().CurrentMapData)
        BoardIntents::ApplySale(*map, r, sale, nullptr);
      return;
    case SellKind::Confirm:
      Play("Button");
      UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_FixSell>(r->PrefabName));
      return;
    case SellKind::Sell:
      Play("unlockSellReturnBtn");
      FixSellItem();
      return;
    case SellKind::Ignore:
      return;
  }
}

// Carries out the sale. The decision is made again for the current selection, this time without
// asking for a confirmation, and anything but Sell leaves the board untouched.
void UIPanel_Merge::FixSellItem() {
  auto r = Selected();
  auto* c = Ctrl();
  MergeMapData* map = MergeLevelManager::Instance().CurrentMapData;
  const SellDecision sale = DecideSell(r.get(), false, true);
  if (!c || !map || sale.kind != SellKind::Sell) return;
  // Stored for RevokeSellBtnClick, which puts this same record back.
  lastSellItemData = r;
  BoardIntents::ApplySale(*map, r, sale, [c] { c->SellSelectedItem(); });
  // The bar is switched to its undo state by hand, because RefreshSelectItemInfo would reset
  // lastSellItemData and leave the undo button with nothing to restore.
  Show(btn_Sell, false);
  Show(btn_ClearCDbyGem, false);
  Show(btn_OpenBox, false);
  Show(btn_RevokeSell, true);
  SetText(text_Cost_RevokeSell, std::to_string(sale.coins));
  SetText(text_Des_RevokeSell, Loc("Obj/Eliminate/DoubleConfirmation/Text2"));
  // The coins are paid: the bar says so rather than asking.
  SetText(showTip_ItemDescribe, sale.coins == 1
                                    ? Loc("Obj/Eliminate/Sold_One")
                                    : engine::l10n::Format(Loc("Obj/Eliminate/Sold"), {std::to_string(sale.coins)}));
}

// Puts the last sold item back. The local pointer keeps the record alive after the member is
// reset, and a record without a definition is dropped because it cannot be restored.
void UIPanel_Merge::RevokeSellBtnClick() {
  std::shared_ptr<MergeItemData> rec = lastSellItemData;
  auto* c = Ctrl();
  MergeMapData* map = MergeLevelManager::Instance().CurrentMapData;
  if (!rec) return;
  if (!rec->Definition) {
    lastSellItemData.reset();
    return;
  }
  if (!c || !map) return;
  Play("unlockSellReturnBtn");
  // Turns the bool and out-parameter of TryGetNearEmptyGrid into an optional, where nullopt means
  // no free cell was found.
  auto nearestFree = [c](Vector2Int from) -> std::optional<Vector2Int> {
    Vector2Int found;
    if (c->TryGetNearEmptyGrid(from, found, false, engine::Vector3::zero())) return found;
    return std::nullopt;
  };
  const UndoSaleDecision undo = DecideUndoSale(*map, rec.get(), Currencies::Coins(), nearestFree);
  if (BoardIntents::ApplyUndoSale(*map, rec, undo, [c, rec] { c->CreateItem_WithData(rec); }) != SpendRefusal::None)
    return;
  // Reached only when the undo was accepted; a refusal returns earlier. Clearing the record stops
  // one sale from being undone twice.
  lastSellItemData.reset();
  // In this case the item did not return to a cell, so there is nothing on the board to select and
  // the reward box is redrawn instead.
  if (undo.kind == UndoSaleKind::ToRewardBox) {
    RefreshRewardBox();
    RefreshSelectItemInfo();
    return;
  }
  c->SetCurrentSelectData(rec);
}

// Charges the price stored when the bar drew the offer, so the player pays the number on the
// button.
void UIPanel_Merge::ClearCDByGemClick() {
  auto r = Selected();
  if (!r) return;
  Play("Button");
  int32_t price = ClearCDGemCost;
  if (isTutorialFreeClearCD) {
    // Used up before the decision, so a free skip counts for one press and the next one costs
    // ClearCDGemCost.
    isTutorialFreeClearCD = false;
    price = 0;
  }
  const ClearCooldownDecision clear = DecideClearCooldown(r.get(), price, Currencies::Gems());
  if (BoardIntents::ApplyClearCooldown(*r, clear) != SpendRefusal::None) return;
  RefreshSelectItemInfo();
}

void UIPanel_Merge::ClearCDByADClick() {
  if (!Selected()) return;
  Play("Button");
  engine::Vector3 pos = btn_ClearCDbyAD ? btn_ClearCDbyAD->transform()->position() : engine::Vector3::zero();
  // The ad may outlive the panel, so the callback holds a Ref and checks it before touching any
  // member.
  engine::Ref<UIPanel_Merge> self(this);
  BoardPanelLinks::PlayAd(
      pos, BoardAd::ClearItemCD,
      [self] {
        if (!self) return;
        // Read again when the ad pays out: with no usable config value the cool-down is cut by 900
        // seconds. The selection is also the one at that moment.
        int32_t secs = self->ReadAdReduceTime();
        if (auto r = self->Selected()) r->ClearCD(secs, true, true);
        BoardServices::UpdateAchievement(8, 1);
        self->RefreshSelectItemInfo();
      },
      "", nullptr);
}

void UIPanel_Merge::OpenBoxBtnClick() {
  auto r = Selected();
  if (!r) return;
  Play("Break_Box");
  r->StartOpenDelay();
  RefreshSelectItemInfo();
  // Comes after the refresh, which may switch the button on again through ShowOpenBoxOffer.
  Show(btn_OpenBox, false);
}
