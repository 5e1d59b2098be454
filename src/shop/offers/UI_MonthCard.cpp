/*
 * Fills the month card's labels and chooses between its buy page and its daily page. Refresh does
 * both; RefreshState alone is enough after a purchase or a claim, as the texts do not depend on
 * the card's state. The choice is made inside a TimeManager callback, so a provisional state is
 * shown first and corrected when the callback runs. MonthCardManager holds what is bought and
 * claimed; this class keeps no copy.
 */
#include "shop/offers/UI_MonthCard.h"

#include "core/GameTerms.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "game/TimeManager.h"
#include "shop/offers/MonthCardManager.h"
#include "shop/offers/PassWidgets.h"

using namespace passui;

void UI_MonthCard::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UI_MonthCard")) return;
  ScriptRegistry::Register<UI_MonthCard>("UI_MonthCard")
      .Bind("trans_buyPage", &UI_MonthCard::trans_buyPage)
      .Bind("t_desc", &UI_MonthCard::t_desc)
      .Bind("t_daily_title", &UI_MonthCard::t_daily_title)
      .Bind("t_daily_gemsCount", &UI_MonthCard::t_daily_gemsCount)
      .Bind("t_daily_energyCount", &UI_MonthCard::t_daily_energyCount)
      .Bind("t_immediate_title", &UI_MonthCard::t_immediate_title)
      .Bind("t_immediate_gemsCount", &UI_MonthCard::t_immediate_gemsCount)
      .Bind("t_immediate_energyCount", &UI_MonthCard::t_immediate_energyCount)
      .Bind("btn_buy", &UI_MonthCard::btn_buy)
      .Bind("t_buyCost", &UI_MonthCard::t_buyCost)
      .Bind("trans_signInPage", &UI_MonthCard::trans_signInPage)
      .Bind("t_dailycollection_title", &UI_MonthCard::t_dailycollection_title)
      .Bind("t_dailycollection_gemsCount", &UI_MonthCard::t_dailycollection_gemsCount)
      .Bind("t_dailycollection_energyCount", &UI_MonthCard::t_dailycollection_energyCount)
      .Bind("btn_receive", &UI_MonthCard::btn_receive)
      .Bind("t_receive", &UI_MonthCard::t_receive)
      .Bind("go_received", &UI_MonthCard::go_received)
      .Bind("t_received", &UI_MonthCard::t_received);
}

void UI_MonthCard::OnEnable() {
  OnClick(btn_buy, this, &UI_MonthCard::BTNBuyEvent, true);
  OnClick(btn_receive, this, &UI_MonthCard::BTNReceiveEvent, true);
}

void UI_MonthCard::Refresh() {
  RefreshText();
  RefreshState();
}

void UI_MonthCard::RefreshText() {
  SetText(t_desc, GameTerms::Get("Obj/Chain/MonthDescribe1"));
  SetText(t_daily_title, GameTerms::Get("Obj/Chain/MonthDescribe2"));
  // The gift amounts are fixed texts here, not read from MonthCardManager. A change to the gifts
  // must be repeated in these labels, and the daily amounts appear twice, on the buy page and on
  // the daily page.
  SetText(t_daily_gemsCount, "x10");
  SetText(t_daily_energyCount, "x100");
  SetText(t_immediate_title, GameTerms::Get("Obj/Chain/MonthDescribe3"));
  SetText(t_immediate_gemsCount, "x260");
  SetText(t_immediate_energyCount, "x100");
  // Shown until GetPrice delivers the real price, which may be after this widget is gone; hence
  // the Ref in the callback.
  SetText(t_buyCost, "4.99");
  engine::Ref<UI_MonthCard> self(this);
  MonthCardManager::Instance().GetPrice([self](const std::string& price) {
    if (self) SetText(self->t_buyCost, price);
  });
  SetText(t_dailycollection_title, GameTerms::Get("Obj/Chain/MonthDescribe2"));
  SetText(t_dailycollection_gemsCount, "x10");
  SetText(t_dailycollection_energyCount, "x100");
  SetText(t_receive, GameTerms::Get("Obj/SpurLine/Reward/Btn1"));
  SetText(t_received, GameTerms::Get("Obj/Main/SignIn7th/Text4"));
}

void UI_MonthCard::RefreshState() {
  // Until the callback runs, the daily page is shown as already claimed. The buy page and the
  // claim button stay hidden, so neither a purchase nor a claim is offered before the state is
  // known.
  Show(trans_buyPage, false);
  Show(trans_signInPage, true);
  Show(go_received, true);
  Show(btn_receive, false);
  engine::Ref<UI_MonthCard> self(this);
  TimeManager::TryExcuteWithServerUtc(
      [self] {
        if (!self) return;
        auto& card = MonthCardManager::Instance();
        bool active = card.IsBuyMonthCard();
        Show(self->trans_buyPage, !active);
        Show(self->trans_signInPage, active);
        // Without an active card the daily page is hidden, so its claim button and claimed mark
        // need no update.
        if (!active) return;
        // The claim button and the claimed mark are opposites: a gift taken today shows the mark,
        // one still open shows the button.
        bool claimed = card.IsReceiveTodayGift();
        Show(self->go_received, claimed);
        Show(self->btn_receive, !claimed);
      },
      nullptr, 0);
}

void UI_MonthCard::BTNBuyEvent() {
  engine::Ref<UI_MonthCard> self(this);
  // A card granted while the buy page was shown (answered late) is active: the daily page instead.
  if (MonthCardManager::Instance().IsBuyMonthCard()) {
    RefreshState();
    return;
  }
  MonthCardManager::Instance().BuyMonthCard([self] {
    if (self) self->RefreshState();
  });
}

// The result is not assumed: RefreshState asks the manager again. Its provisional state also hides
// the claim button at once, before the time callback has run.
void UI_MonthCard::BTNReceiveEvent() {
  MonthCardManager::Instance().ReceiveToday();
  RefreshState();
}
