/*
 * Draws two pots and their prices, and turns the three buy buttons into purchases. Showing the
 * panel runs three steps in order: RefreshBaseUI copies the two pay ids from SavingPotManager,
 * RefreshValue copies the pot contents, and RefreshPrice asks Billing for prices under those ids.
 * The click handlers work on the copied counts, so a pack holds the amount last drawn, not one
 * read at the click. After a purchase the callback runs RefreshValue again, which takes the new
 * contents and bought marks from the manager.
 */
#include "shop/offers/UIPanel_SavingPot.h"

#include "core/GameTerms.h"
#include "core/NumberText.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "shop/Billing.h"
#include "shop/offers/PassWidgets.h"
#include "shop/offers/SavingPotManager.h"
#include "ui/UISystem.h"

using namespace passui;

void UIPanel_SavingPot::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UIPanel_SavingPot")) return;
  ScriptRegistry::Register<UIPanel_SavingPot>("UIPanel_SavingPot")
      .Bind("t_Title", &UIPanel_SavingPot::t_Title)
      .Bind("btn_Close", &UIPanel_SavingPot::btn_Close)
      .Bind("t_E_Title", &UIPanel_SavingPot::t_E_Title)
      .Bind("t_E_Desc", &UIPanel_SavingPot::t_E_Desc)
      .Bind("t_E_MyCount", &UIPanel_SavingPot::t_E_MyCount)
      .Bind("t_E_Count1", &UIPanel_SavingPot::t_E_Count1)
      .Bind("t_E_Count2", &UIPanel_SavingPot::t_E_Count2)
      .Bind("t_E_Cost", &UIPanel_SavingPot::t_E_Cost)
      .Bind("t_E_discount", &UIPanel_SavingPot::t_E_discount)
      .Bind("t_E_noBuy", &UIPanel_SavingPot::t_E_noBuy)
      .Bind("progress_Energy", &UIPanel_SavingPot::progress_Energy)
      .Bind("go_E_canbuy", &UIPanel_SavingPot::go_E_canbuy)
      .Bind("go_E_noBuy", &UIPanel_SavingPot::go_E_noBuy)
      .Bind("btn_E_Buy", &UIPanel_SavingPot::btn_E_Buy)
      .Bind("t_G_Title", &UIPanel_SavingPot::t_G_Title)
      .Bind("t_G_Desc", &UIPanel_SavingPot::t_G_Desc)
      .Bind("t_G_MyCount", &UIPanel_SavingPot::t_G_MyCount)
      .Bind("t_G_Count1", &UIPanel_SavingPot::t_G_Count1)
      .Bind("t_G_Count2", &UIPanel_SavingPot::t_G_Count2)
      .Bind("t_G_Cost", &UIPanel_SavingPot::t_G_Cost)
      .Bind("t_G_discount", &UIPanel_SavingPot::t_G_discount)
      .Bind("t_G_noBuy", &UIPanel_SavingPot::t_G_noBuy)
      .Bind("progress_Gems", &UIPanel_SavingPot::progress_Gems)
      .Bind("go_G_canbuy", &UIPanel_SavingPot::go_G_canbuy)
      .Bind("go_G_noBuy", &UIPanel_SavingPot::go_G_noBuy)
      .Bind("btn_G_Buy", &UIPanel_SavingPot::btn_G_Buy)
      .Bind("t_Both_Title", &UIPanel_SavingPot::t_Both_Title)
      .Bind("t_Both_Desc", &UIPanel_SavingPot::t_Both_Desc)
      .Bind("t_Both_Cost", &UIPanel_SavingPot::t_Both_Cost)
      .Bind("t_Both_discount", &UIPanel_SavingPot::t_Both_discount)
      .Bind("t_Both_noBuy", &UIPanel_SavingPot::t_Both_noBuy)
      .Bind("btn_Both_Buy", &UIPanel_SavingPot::btn_Both_Buy)
      .Bind("go_Both_noBuy", &UIPanel_SavingPot::go_Both_noBuy);
}

void UIPanel_SavingPot::OnInitUI() {
  // A repeated call must stop here, or the close button would get a second listener.
  if (inited_) return;
  inited_ = true;
  UIPanelBase::OnInitUI();
  OnClick(btn_E_Buy, this, &UIPanel_SavingPot::BTNBuyEnergyEvent);
  OnClick(btn_G_Buy, this, &UIPanel_SavingPot::BTNBuyGemsEvent);
  OnClick(btn_Both_Buy, this, &UIPanel_SavingPot::BTNBuyAllEvent);
  if (btn_Close) {
    engine::Ref<UIPanel_SavingPot> self(this);
    btn_Close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
  }
}

// RefreshBaseUI has to come before RefreshPrice, because it sets OnePayID and AllPayID; the other
// way round, the first showing would ask for the prices of the header's default ids. All labels
// are filled before the base class's showing routine is awaited.
engine::Routine UIPanel_SavingPot::OnShowUI() {
  RefreshBaseUI();
  RefreshValue();
  RefreshPrice();
  co_await UIPanelBase::OnShowUI();
}

engine::Routine UIPanel_SavingPot::OnHideUI() {
  co_await UIPanelBase::OnHideUI();
}

void UIPanel_SavingPot::RefreshBaseUI() {
  auto& pot = SavingPotManager::Instance();
  SetText(t_Title, GameTerms::Get("SavingPot_Title"));
  SetText(t_E_Title, GameTerms::Get("SavingPot_Energy_Title"));
  SetText(t_E_Desc, GameTerms::Format("SavingPot_Energy_Desc", core::NumberText::FormatFloat(pot.m_eRate)));
  SetText(t_E_discount, GameTerms::Get("Obj/Shop/OFF/Convert3") + GameTerms::Get("Obj/Shop/Title/Part2Text5"));
  SetText(t_G_Title, GameTerms::Get("SavingPot_Gems_Title"));
  SetText(t_G_Desc, GameTerms::Format("SavingPot_Gems_Desc", core::NumberText::FormatFloat(pot.m_gRate)));
  SetText(t_Both_Title, GameTerms::Get("SavingPot_Both_Title"));
  SetText(t_Both_Desc, GameTerms::Get("SavingPot_Both_Desc"));
  SetText(t_Both_discount, GameTerms::Get("Obj/Shop/OFF/Convert2") + GameTerms::Get("Obj/Shop/Title/Part2Text5"));
  for (engine::Text* t : {t_E_Count1, t_G_Count1}) SetText(t, std::to_string(pot.m_canBuyValue));
  for (engine::Text* t : {t_E_Count2, t_G_Count2}) SetText(t, std::to_string(pot.m_maxValue));
  // Places the threshold marker on a bar 750 units wide and centred on zero, so its ends lie at
  // -375 and 375. With a threshold of 100 and a maximum of 300, x is 250 - 375 = -125. A maximum
  // of zero puts the marker at the left end instead of dividing by zero.
  float x = pot.m_maxValue > 0
                ? static_cast<float>(pot.m_canBuyValue) / static_cast<float>(pot.m_maxValue) * 750.0f - 375.0f
                : -375.0f;
  for (engine::GameObject* marker : {go_E_canbuy, go_G_canbuy})
    if (marker) marker->transform()->set_localPosition({x, 40, 0});
  // The ids are kept in the panel because both the price query and the later purchase use them.
  OnePayID = pot.payID1;
  AllPayID = pot.payID2;
}

// The threshold itself counts as enough: with m_canBuyValue at 100, a pot of 99 is refused and one
// of 100 is for sale. A pot already bought is refused whatever it holds.
bool UIPanel_SavingPot::CanBuy(int32_t count, bool bought) const {
  return count >= SavingPotManager::Instance().m_canBuyValue && !bought;
}

// Takes fresh counts from the manager, then switches each buy button and its no-buy object as
// opposites, so exactly one of the two is shown. It depends on nothing from the other refresh
// methods, which lets the purchase callback call it alone.
void UIPanel_SavingPot::RefreshValue() {
  auto& pot = SavingPotManager::Instance();
  energyCount = pot.GetPotValue(PotType::Energy);
  gemsCount = pot.GetPotValue(PotType::Gems);
  energymaxCount = gemsmaxCount = pot.m_maxValue;
  // The slider takes a fraction, so 90 of 300 gives 0.3. Both numbers are cast first, since
  // integer division would give 0 until the pot was full. A maximum of zero leaves the bar empty.
  auto fill = [](engine::Slider* s, int32_t v, int32_t max) {
    if (s) s->set_value(max > 0 ? static_cast<float>(v) / static_cast<float>(max) : 0);
  };
  SetText(t_E_MyCount, std::to_string(energyCount));
  fill(progress_Energy, energyCount, energymaxCount);
  bool e = CanBuy(energyCount, pot.energyBuy);
  Show(btn_E_Buy, e);
  Show(go_E_noBuy, !e);
  SetText(t_G_MyCount, std::to_string(gemsCount));
  fill(progress_Gems, gemsCount, gemsmaxCount);
  bool g = CanBuy(gemsCount, pot.gemsBuy);
  Show(btn_G_Buy, g);
  Show(go_G_noBuy, !g);
  // The joint offer needs both pots for sale; one pot that is bought or below its threshold hides
  // it.
  Show(btn_Both_Buy, e && g);
  Show(go_Both_noBuy, !(e && g));
}

// Writes fixed prices first so that the labels are never blank, then replaces them when Billing
// answers. The two single pots share OnePayID, so one answer fills four labels: each pot's price
// and the price on its no-buy object.
void UIPanel_SavingPot::RefreshPrice() {
  for (engine::Text* t : {t_E_Cost, t_E_noBuy, t_G_Cost, t_G_noBuy}) SetText(t, "1.99");
  for (engine::Text* t : {t_Both_Cost, t_Both_noBuy}) SetText(t, "2.99");
  engine::Ref<UIPanel_SavingPot> self(this);
  Billing::Instance().AddToPriceInfoWaitSearchList(
      OnePayID,
      [self](const BillingPriceInfo& info) {
        // The answer can come after the panel is gone, so the Ref is tested before its labels are
        // touched.
        if (!self) return;
        for (engine::Text* t : {self->t_E_Cost, self->t_E_noBuy, self->t_G_Cost, self->t_G_noBuy})
          SetText(t, info.Price);
      },
      true);
  Billing::Instance().AddToPriceInfoWaitSearchList(
      AllPayID,
      [self](const BillingPriceInfo& info) {
        if (!self) return;
        for (engine::Text* t : {self->t_Both_Cost, self->t_Both_noBuy}) SetText(t, info.Price);
      },
      true);
}

namespace {
// Billing marks the pots bought and saves them where it grants the pack; the panel only redraws.
void Buy(UIPanel_SavingPot* panel, const std::string& saveId, int32_t payId, std::vector<MergeRewardItem> rewards) {
  // The definition takes the pay id as text, hence the conversion from the integer the panel
  // keeps.
  auto pack = std::make_shared<PayPackDefinition>(saveId, std::to_string(payId), std::move(rewards), 0.0f, "", 0, "");
  engine::Ref<UIPanel_SavingPot> self(panel);
  Billing::Instance().TryMakePurchase(pack, engine::Vector3{0, 0, 0},
                                      [self](const std::shared_ptr<PayPackDefinition>&) {
                                        if (self) self->RefreshValue();
                                      });
}
}  // namespace

// Each button acts from the threshold at which it shows.
void UIPanel_SavingPot::BTNBuyEnergyEvent() {
  auto& pot = SavingPotManager::Instance();
  // The count is the one on screen, but the bought mark is read from the manager now, so a pot
  // bought since the last redraw is refused even if its button still shows.
  if (!CanBuy(energyCount, pot.energyBuy)) return;
  // The reward amount is fixed at this moment; energy that reaches the pot while the purchase is
  // running is not part of this pack.
  Buy(this, SavingPotManager::PackEnergy, OnePayID, {MergeRewardItem("energy", energyCount, "")});
}

void UIPanel_SavingPot::BTNBuyGemsEvent() {
  auto& pot = SavingPotManager::Instance();
  // The same test as for energy, against the gems' own count and bought mark; both single packs
  // use OnePayID and differ by save id and reward.
  if (!CanBuy(gemsCount, pot.gemsBuy)) return;
  Buy(this, SavingPotManager::PackGems, OnePayID, {MergeRewardItem("gems", gemsCount, "")});
}

void UIPanel_SavingPot::BTNBuyAllEvent() {
  auto& pot = SavingPotManager::Instance();
  // Either pot failing its test stops the joint purchase, so a pot already bought cannot be sold
  // again through the pair.
  if (!CanBuy(energyCount, pot.energyBuy) || !CanBuy(gemsCount, pot.gemsBuy)) return;
  // One pack carries both rewards under AllPayID, so a single payment covers the two pots.
  Buy(this, SavingPotManager::PackBoth, AllPayID,
      {MergeRewardItem("energy", energyCount, ""), MergeRewardItem("gems", gemsCount, "")});
}
