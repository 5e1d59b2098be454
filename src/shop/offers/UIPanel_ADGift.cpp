/*
 * Sells a 30-day advert removal from a popup with a store price. Each showing rereads the purchase
 * time, rebuilds the pack and hides the buy button while a removal is running. A tap on buy
 * repeats that check before the pack goes to Billing, and the popup closes when the purchase is
 * answered.
 */
#include "shop/offers/UIPanel_ADGift.h"

#include "core/AudioClipSO.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/GameManager.h"
#include "game/PlayerData.h"
#include "game/TimeManager.h"
#include "shop/Billing.h"
#include "shop/PayPackDefinition.h"
#include "ui/UINeighbours.h"
#include "ui/UISystem.h"

std::shared_ptr<PayPackDefinition> UIPanel_ADGift::BuildPack() {
  return std::make_shared<PayPackDefinition>(kSaveId, kPayId, std::vector<MergeRewardItem>{}, kPrice, "", 0, "");
}

// MinValue stands for no purchase. The end is exclusive: bought at noon on day 0, the removal
// still counts one millisecond before noon on day 30 and no longer at noon.
bool UIPanel_ADGift::IsBought(const engine::DateTimeOffset& buyTime, const engine::DateTimeOffset& utcNow) {
  if (buyTime == engine::DateTimeOffset::MinValue()) return false;
  return utcNow.ToUnixTimeMilliseconds() < buyTime.AddDays(30).ToUnixTimeMilliseconds();
}

void UIPanel_ADGift::ReloadBuyTime() {
  if (GameManager::Exists() && GameManager::Instance()->playerData)
    GameManager::Instance()->playerData->TryRefreshBuyADTimeData();
}

void UIPanel_ADGift::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_ADGift> self(this);
  // The listeners hold a Ref instead of the bare pointer, so a click that arrives after the panel
  // is destroyed does nothing.
  if (btn_buyAD)
    btn_buyAD->onClick.AddListener([self] {
      if (self) self->OnBuy();
    });
  if (btn_close)
    btn_close->onClick.AddListener([self] {
      if (self) self->Close();
    });
}

engine::Routine UIPanel_ADGift::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  RefreshUIData();
}

// The purchase time is reloaded before the button is decided, and packDef is built here because
// OnBuy returns without it. A running removal ends the method early, with no price request.
void UIPanel_ADGift::RefreshUIData() {
  ReloadBuyTime();
  packDef = BuildPack();
  if (text_des) text_des->text = GameTerms::Get("Obj/Shop/SkipAD");
  if (text_free) text_free->text = GameTerms::Get("Obj/Chain/SpinWheel_Describe3");
  if (IsBought(PlayerData::buyADTime(), TimeManager::UtcNow())) {
    if (btn_buyAD) btn_buyAD->gameObject()->SetActive(false);
    return;
  }
  if (btn_buyAD) btn_buyAD->gameObject()->SetActive(true);
  // This placeholder stays until a price with the matching id arrives.
  if (text_price) text_price->text = "???";
  engine::Ref<UIPanel_ADGift> self(this);
  // The answer may come after the panel is gone, so both the panel and its label are checked
  // first.
  Billing::Instance().SearchPriceInfoAsync_One(packDef, [self](const BillingPriceInfo& info) {
    if (self && self->text_price && info.UnityID() == kPayId) self->text_price->text = info.Price;
  });
}

void UIPanel_ADGift::OnBuy() {
  UINeighbours::PlayEffect(&AudioClipSO::Button);
  if (!packDef) return;
  // A removal granted while the popup stayed open (answered late) is not sold again.
  ReloadBuyTime();
  if (IsBought(PlayerData::buyADTime(), TimeManager::UtcNow())) {
    Close();
    return;
  }
  engine::Ref<UIPanel_ADGift> self(this);
  Billing::Instance().TryMakePurchase(packDef, engine::Vector3{0, 0, 0},
                                      [self](const std::shared_ptr<PayPackDefinition>&) {
                                        if (self) self->Close();
                                      });
}

void UIPanel_ADGift::Close() {
  if (auto* ui = UISystem::Instance()) ui->HideUI(this);
}

void UIPanel_ADGift::Register() {
  using engine::ScriptRegistry;
  // A repeated call returns here, so the type is registered once.
  if (ScriptRegistry::Find("UIPanel_ADGift")) return;
  ScriptRegistry::Register<UIPanel_ADGift>("UIPanel_ADGift")
      .Bind("text_des", &UIPanel_ADGift::text_des)
      .Bind("text_free", &UIPanel_ADGift::text_free)
      .Bind("btn_buyAD", &UIPanel_ADGift::btn_buyAD)
      .Bind("btn_close", &UIPanel_ADGift::btn_close)
      .Bind("text_price", &UIPanel_ADGift::text_price);
}
