/*
 * Works out whether a bought ad removal is still running and draws the card to match: the time
 * left, or a buy button with a price looked up through Billing. RefreshUIData runs on each
 * enabling and builds the pack that BuyAD later sells. The purchase callback leads back to the
 * same redraw, and IsBought decides the state for both methods.
 */
#include "shop/offers/UI_Energy_AD.h"

#include <cmath>

#include "core/AudioHooks.h"
#include "core/GameTerms.h"
#include "engine/prefab/Prefab.h"
#include "game/GameManager.h"
#include "game/MyTimer.h"
#include "game/PlayerData.h"
#include "game/TimeManager.h"
#include "shop/Billing.h"
#include "shop/offers/PassWidgets.h"

using namespace passui;

namespace {
// The LL suffix makes the whole product 64-bit: 2,592,000,000 ms is more than a 32-bit int can
// hold.
constexpr int64_t kThirtyDaysMs = 30LL * 24 * 3600 * 1000;
}

void UI_Energy_AD::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UI_Energy_AD")) return;
  ScriptRegistry::Register<UI_Energy_AD>("UI_Energy_AD")
      .Bind("text_active", &UI_Energy_AD::text_active)
      .Bind("btn_buyAD", &UI_Energy_AD::btn_buyAD)
      .Bind("text_price", &UI_Energy_AD::text_price)
      .Bind("go_noBuy", &UI_Energy_AD::go_noBuy)
      .Bind("go_Buy", &UI_Energy_AD::go_Buy);
}

bool UI_Energy_AD::IsBought() {
  const engine::DateTimeOffset& t = PlayerData::buyADTime();
  // MinValue stands for no purchase.
  if (t == engine::DateTimeOffset::MinValue()) return false;
  // The comparison is strict, so the removal has ended once exactly 30 days have passed.
  return TimeManager::UtcNow().ToUnixTimeMilliseconds() < t.ToUnixTimeMilliseconds() + kThirtyDaysMs;
}

void UI_Energy_AD::Start() {
  OnClick(btn_buyAD, this, &UI_Energy_AD::BuyAD);
}

void UI_Energy_AD::OnEnable() {
  RefreshUIData();
}

void UI_Energy_AD::RefreshUIData() {
  // Has to run before IsBought, which reads the purchase time.
  if (GameManager* gm = GameManager::Instance(); gm && gm->playerData) gm->playerData->TryRefreshBuyADTimeData();
  packDef = std::make_shared<PayPackDefinition>(kSaveId, kPayId, std::vector<MergeRewardItem>{}, 14.99f, "", 0, "");
  SetText(text_active, GameTerms::Get("Obj/Chain/PaidButton"));
  if (IsBought()) {
    Show(btn_buyAD, false);
    Show(go_noBuy, false);
    Show(go_Buy, true);
    // A purchase 29 days old leaves 86,400,000 ms, passed on as 86,400 seconds. Dividing before
    // the cast matters, as the milliseconds of a fresh purchase would not fit in an int32_t.
    int64_t leftMs = PlayerData::buyADTime().ToUnixTimeMilliseconds() + kThirtyDaysMs -
                     TimeManager::UtcNow().ToUnixTimeMilliseconds();
    SetText(text_active, MyTimer::ReturnTextUntilSecond_MaxShowTwo(static_cast<int32_t>(leftMs / 1000)));
    return;
  }
  Show(go_noBuy, true);
  Show(go_Buy, false);
  Show(btn_buyAD, true);
  SetText(text_price, "???");
  engine::Ref<UI_Energy_AD> self(this);
  Billing::Instance().SearchPriceInfoAsync_One(packDef, [self](const BillingPriceInfo& info) {
    // The question marks stay until an answer with this pack's id arrives.
    if (self && self->text_price && info.UnityID() == kPayId) self->text_price->text = info.Price;
  });
}

void UI_Energy_AD::BuyAD() {
  if (!packDef) return;
  core::AudioHooks::Play("btn_Click");
  // A removal granted while the widget showed its price (answered late) is not sold again.
  if (GameManager* gm = GameManager::Instance(); gm && gm->playerData) gm->playerData->TryRefreshBuyADTimeData();
  if (IsBought()) {
    RefreshUIData();
    return;
  }
  engine::Ref<UI_Energy_AD> self(this);
  Billing::Instance().TryMakePurchase(packDef, engine::Vector3{0, 0, 0},
                                      [self](const std::shared_ptr<PayPackDefinition>&) {
                                        if (self) self->RefreshUIData();
                                      });
}
