/*
 * Connects the battle pass, saving pot and month card to the layers below, which cannot call them
 * directly. RegisterScripts makes their views known, while Install fills hook tables, start-up
 * steps and billing's after-purchase steps. The lambdas capture nothing and look up each manager
 * when called, so installing them does not itself create a manager.
 */
#include "shop/offers/PassOffers.h"

#include "core/StartupSteps.h"
#include "game/EventsHooks.h"
#include "game/RewardKinds.h"
#include "game/ShopHooks.h"
#include "progress/collection/DailyTaskLinks.h"
#include "shop/Billing.h"
#include "shop/offers/BattlePassDefinition.h"
#include "shop/offers/BattlePassRankRewardItem.h"
#include "shop/offers/BattlePassSystem.h"
#include "shop/offers/SavingPotManager.h"
#include "shop/offers/UIPanel_BattlePass.h"
#include "shop/offers/UIPanel_BuyBattlePass.h"
#include "shop/offers/UIPanel_SavingPot.h"
#include "shop/offers/UI_Energy_AD.h"
#include "shop/offers/UI_MonthCard.h"

void PassOffers::RegisterScripts() {
  UI_MonthCard::Register();
  UI_Energy_AD::Register();
  UIPanel_SavingPot::Register();
  UIPanel_BattlePass::Register();
  BattlePassRankRewardItem::Register();
  UIPanel_BuyBattlePass::Register();
  UIPanel_BuyBattlePassSpeedBag::Register();
  UIPanel_TutorBattlepass::Register();
}

void PassOffers::Install() {
  auto& steps = core::StartupSteps::Get().steps;
  // The pass stays dormant: its start-up step loads neither the stage table nor the season.
  steps["BattlePassSystem.InitSystem"] = [] {};
  // Only stored here; the pot is initialised when the start-up step is run.
  steps["SavingPotManager.Init"] = [] { SavingPotManager::Instance().Init(); };

  EventsHooks::Get().isBattlePassPaid = [] { return BattlePassSystem::Instance().IsPay(); };
  ShopHooks::Get().addSavingPot = [](const std::string& kind, int32_t value) {
    // The hook may pass a kind that has no pot; TypeOfKind then gives `none` and the value is
    // dropped.
    PotType t = SavingPotManager::TypeOfKind(kind);
    if (t != PotType::none) SavingPotManager::Instance().AddPotValue(t, static_cast<float>(value));
  };

  auto& d = DailyTaskLinks::Get();
  d.totalExp = [] { return BattlePassSystem::Instance().TotalExp; };
  d.curExpLevel = [] { return BattlePassSystem::Instance().curExpLevel(); };
  d.maxStage = [] { return BattlePassDefinition::maxStage(); };
  // Answers false for a stage without a row and leaves both outputs untouched, so the caller must
  // test the result before reading them.
  d.stageRow = [](int32_t stage, int32_t& indexExp, int32_t& allExp) {
    const BattlePassDefinition* row = BattlePassDefinition::Find(stage);
    if (!row) return false;
    indexExp = row->indexExp;
    allExp = row->allExp;
    return true;
  };
  d.addExpByCompleteDailyTask = [](int32_t score) { BattlePassSystem::Instance().AddExpByCompleteDailyTask(score); };
  d.hasRewardCanClaim = [] { return BattlePassSystem::Instance().HasRewerdCanClaim(); };
  d.seasonFinishDate = [] { return BattlePassSystem::Instance().TryGetCurrentMonthFinishDate(); };

  // A pass from mail is recorded like a bought one.
  RewardKinds::Register("mail_battlepass", "shop/offers",
                        [](const RewardGrant&) { BattlePassSystem::Instance().SuccessBuyBattlePassCB(); });
  // The offer's own state is saved where billing grants its pack, so a kill leaves no paid offer on sale.
  Billing::SetAfterPurchase(UIPanel_BuyBattlePass::kSaveId,
                            [](const PayPackDefinition&) { BattlePassSystem::Instance().SuccessBuyBattlePassCB(); });
  // The three packs share one step, which tells them apart by the SaveID of the granted pack. It
  // is tied to the id and not to an open panel, so it also serves a grant made with no panel open.
  for (const std::string& id : {SavingPotManager::PackEnergy, SavingPotManager::PackGems, SavingPotManager::PackBoth})
    Billing::SetAfterPurchase(
        id, [](const PayPackDefinition& pack) { SavingPotManager::Instance().OnPackGranted(pack.SaveID); });
}
