// Sections:
//   advert removal - the no-adverts section
//   weekly card - the weekly card section
//   offers - the offers section
//   gem and coin packs - the gem and coin pack section

#include "shop/page/UI_Shop_PurchaseSections.h"

#include <algorithm>

#include "core/AudioHooks.h"
#include "core/GameTerms.h"
#include "core/NumberText.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/GameManager.h"
#include "game/MyTimer.h"
#include "game/PlayerData.h"
#include "game/TimeManager.h"
#include "sdk/SaveUtils.h"
#include "shop/GiftPackageDefinition.h"
#include "shop/ShopSystem.h"
#include "shop/page/ShopPageWidgets.h"
#include "shop/page/UI_ShopContainer.h"
#include "shop/page/UI_Shop_StockSections.h"

using namespace shoppage;

namespace {
// The LL suffix makes this a 64-bit sum. It matters for the spans built from it: 33 * kDayMs is
// 2,851,200,000, which no longer fits a signed 32-bit integer.
constexpr int64_t kDayMs = 24LL * 3600 * 1000;

// Compares ticks rather than milliseconds, so a time just one tick after the minimum date already
// counts as set.
bool IsSet(const engine::DateTimeOffset& t) {
  return t.UtcTicks() > engine::DateTimeOffset::MinValue().UtcTicks();
}

// Positive when `to` is the later time, negative when it is the earlier one. The division drops
// the part second towards zero: 1,999 ms gives 1 and -1,999 ms gives -1.
int64_t SecondsBetween(const engine::DateTimeOffset& from, const engine::DateTimeOffset& to) {
  return (to.ToUnixTimeMilliseconds() - from.ToUnixTimeMilliseconds()) / 1000;
}

// Ties a button to a member function of its owner. The listener keeps a Ref and tests it at each
// click, so the method is called only while the Ref still holds an owner; a null button is
// skipped.
template <class T>
void BindClick(engine::Button* b, T* owner, void (T::*fn)()) {
  if (!b) return;
  engine::Ref<T> self(owner);
  b->onClick.AddListener([self, fn] {
    if (self) (self.get()->*fn)();
  });
}
}  // namespace

// --- advert removal ----------------------------------------------------------------------------

void UI_Shop_AD::Register() {
  using engine::ScriptRegistry;
  // A second call returns here, so the class is registered under this name only once. The other
  // Register methods start with the same test.
  if (ScriptRegistry::Find("UI_Shop_AD")) return;
  ScriptRegistry::Register<UI_Shop_AD>("UI_Shop_AD")
      .Bind("btn_buyAD", &UI_Shop_AD::btn_buyAD)
      .Bind("text_price", &UI_Shop_AD::text_price)
      .Bind("go_noBuy", &UI_Shop_AD::go_noBuy)
      .Bind("go_Buy", &UI_Shop_AD::go_Buy)
      .Bind("text_active", &UI_Shop_AD::text_active)
      .Bind("go_repurchase", &UI_Shop_AD::go_repurchase)
      .Bind("text_tag", &UI_Shop_AD::text_tag)
      .Bind("text_num1", &UI_Shop_AD::text_num1)
      .Bind("text_RepurchaseDes", &UI_Shop_AD::text_RepurchaseDes)
      .Bind("btn_repurchaseBuy", &UI_Shop_AD::btn_repurchaseBuy)
      .Bind("text_repurchasePrice", &UI_Shop_AD::text_repurchasePrice)
      .Bind("text_limitTime", &UI_Shop_AD::text_limitTime);
}

// These four texts are not among the members bound in Register, so they are looked up by object
// name below this section's root.
void UI_Shop_AD::Awake() {
  engine::Transform* root = transform();
  text_noBuyTitle = FindDeepComponent<engine::Text>(root, "text_noBuyTitle");
  text_noBuyDes = FindDeepComponent<engine::Text>(root, "text_noBuyDes");
  text_BuyTitle = FindDeepComponent<engine::Text>(root, "text_BuyTitle");
  text_BuyDes = FindDeepComponent<engine::Text>(root, "text_BuyDes");
}

// Both buy buttons share one handler and differ only in the flag: false sells packDef, true sells
// packDef1, the pack with the bonus.
void UI_Shop_AD::Start() {
  engine::Ref<UI_Shop_AD> self(this);
  auto buy = [self](bool bonus) {
    if (!self) return;
    core::AudioHooks::Play("btn_Click");
    auto pack = bonus ? self->packDef1 : self->packDef;
    // packDef1 is filled only when RefreshUIData reaches the Repurchase view, so until then its
    // button ends here.
    if (!pack) return;
    // A removal granted while the shop showed its price (answered late) is not sold again.
    if (GameManager::Exists() && GameManager::Instance()->playerData)
      GameManager::Instance()->playerData->TryRefreshBuyADTimeData();
    // The view is worked out again from the stored time instead of being read from view_, which is
    // only as fresh as the last RefreshUIData.
    if (ViewFor(PlayerData::buyADTime(), TimeManager::UtcNow()) == View::Bought) {
      self->RefreshUIData();
      return;
    }
    Billing::Instance().TryMakePurchase(pack, {0, 0, 0}, [self](const std::shared_ptr<PayPackDefinition>&) {
      if (self) self->RefreshUIData();
    });
  };
  if (btn_buyAD) btn_buyAD->onClick.AddListener([buy] { buy(false); });
  if (btn_repurchaseBuy) btn_repurchaseBuy->onClick.AddListener([buy] { buy(true); });
}

// Tick rewrites only the time texts and never switches the view, so the view is chosen again each
// time the section is enabled.
void UI_Shop_AD::OnEnable() {
  RefreshUIData();
}

// Each limit belongs to the later view: exactly 30 days is already Repurchase and exactly 33 days
// is NotBought again. For a purchase 31 days ago, since is 2,678,400,000 ms, past the 30-day limit
// of 2,592,000,000 but under the 33-day limit of 2,851,200,000, so the result is Repurchase. A
// purchase time later than now gives a negative span and counts as Bought.
UI_Shop_AD::View UI_Shop_AD::ViewFor(const engine::DateTimeOffset& t, const engine::DateTimeOffset& now) {
  if (!IsSet(t)) return View::NotBought;
  int64_t since = now.ToUnixTimeMilliseconds() - t.ToUnixTimeMilliseconds();
  if (since < 30 * kDayMs) return View::Bought;
  if (since < 33 * kDayMs) return View::Repurchase;
  return View::NotBought;
}

// Chooses the view from the purchase time, loads the packs that view needs, shows one of the three
// groups and asks for the price. The purchase time is brought up to date first, so that the view
// and the texts rest on the new value.
void UI_Shop_AD::RefreshUIData() {
  if (GameManager::Exists() && GameManager::Instance()->playerData)
    GameManager::Instance()->playerData->TryRefreshBuyADTimeData();
  engine::DateTimeOffset t = PlayerData::buyADTime();
  view_ = ViewFor(t, TimeManager::UtcNow());
  engine::Ref<UI_Shop_AD> self(this);
  // Makes a price handler for the label given as a member pointer. The answer can arrive after the
  // request has returned, so the Ref, the label and packDef are all tested on arrival, and an
  // answer with a different pay id is ignored.
  auto priceInto = [self](engine::Text* UI_Shop_AD::*label) {
    return [self, label](const BillingPriceInfo& info) {
      if (!self || !(self.get()->*label) || !self->packDef) return;
      if (info.PayIdText() == self->packDef->PayIdText()) (self.get()->*label)->text = info.Price;
    };
  };
  switch (view_) {
    case View::NotBought:
      packDef = ShopSystem::SkipAdPack(false);
      SetText(text_noBuyTitle, GameTerms::Get("Obj/Shop/SkipAD"));
      SetText(text_noBuyDes, GameTerms::Get("Obj/Shop/SkipADDesc"));
      Show(go_noBuy, true);
      Show(go_Buy, false);
      Show(go_repurchase, false);
      // Stands in until the price is known. It is written before the search, so that an answer
      // given at once is not overwritten.
      SetText(text_price, "???");
      Billing::Instance().SearchPriceInfoAsync_One(packDef, priceInto(&UI_Shop_AD::text_price));
      break;
    case View::Bought:
      SetText(text_BuyTitle, GameTerms::Get("Obj/Shop/SkipAD"));
      SetText(text_BuyDes, GameTerms::Get("Obj/Shop/SkipADDesc"));
      Show(go_noBuy, false);
      Show(go_Buy, true);
      Show(go_repurchase, false);
      break;
    case View::Repurchase:
      packDef1 = ShopSystem::SkipAdPack(true);
      packDef = ShopSystem::SkipAdPack(false);
      Show(go_noBuy, false);
      Show(go_Buy, false);
      Show(go_repurchase, true);
      SetText(text_tag, GameTerms::Get("Obj/GiftBag/push/Title1"));
      SetText(text_repurchasePrice, "???");
      Billing::Instance().SearchPriceInfoAsync_One(packDef1, priceInto(&UI_Shop_AD::text_repurchasePrice));
      SetText(text_num1, "+100");
      SetText(text_RepurchaseDes, GameTerms::Get("Obj/Shop/SkipADDesc"));
      break;
  }
  // Writes the remaining times now; otherwise the old texts would stay until the timer in Update
  // next completes a second.
  Tick();
}

// SecondsBetween(now, t) is negative once the purchase lies in the past, so adding the full span
// leaves the time that remains. Ten days after a purchase it is -864,000: left30 is 2,592,000 -
// 864,000 = 1,728,000 seconds, or 20 days, and left33 comes to 23 days. Both labels are written
// whichever view is showing.
void UI_Shop_AD::Tick() {
  engine::DateTimeOffset t = PlayerData::buyADTime();
  engine::DateTimeOffset now = TimeManager::UtcNow();
  int64_t left30 = IsSet(t) ? SecondsBetween(now, t) + 30 * 24 * 3600 : 0;
  int64_t left33 = IsSet(t) ? SecondsBetween(now, t) + 33 * 24 * 3600 : 0;
  SetText(text_active, MyTimer::ReturnTextUntilSecond_MaxShowTwo(static_cast<double>(left30)));
  SetText(text_limitTime, MyTimer::ReturnTextUntilSecond_MaxShowTwo(static_cast<double>(left33)));
}

void UI_Shop_AD::Update() {
  timer += engine::Time::deltaTime;
  if (timer < 1) return;
  // Taking off one second instead of setting zero keeps the remainder, so the ticks do not drift.
  // After a single frame of 3.5 seconds, 2.5 remain and the next frames tick again until it has
  // caught up.
  timer -= 1;
  Tick();
}

// --- weekly card ---------------------------------------------------------------------------------

void UI_Shop_MonthlyCard::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UI_Shop_MonthlyCard")) return;
  ScriptRegistry::Register<UI_Shop_MonthlyCard>("UI_Shop_MonthlyCard")
      .Bind("text_title", &UI_Shop_MonthlyCard::text_title)
      .Bind("text_des1", &UI_Shop_MonthlyCard::text_des1)
      .Bind("text_des2", &UI_Shop_MonthlyCard::text_des2)
      .Bind("text_coin", &UI_Shop_MonthlyCard::text_coin)
      .Bind("text_gem", &UI_Shop_MonthlyCard::text_gem)
      .Bind("text_enegy", &UI_Shop_MonthlyCard::text_enegy)
      .Bind("text_cost", &UI_Shop_MonthlyCard::text_cost)
      .Bind("text_receive", &UI_Shop_MonthlyCard::text_receive)
      .Bind("text_hasReceive", &UI_Shop_MonthlyCard::text_hasReceive)
      .Bind("text_notNet", &UI_Shop_MonthlyCard::text_notNet)
      .Bind("btn_buyMonthCard", &UI_Shop_MonthlyCard::btn_buyMonthCard)
      .Bind("btn_receiveReward", &UI_Shop_MonthlyCard::btn_receiveReward)
      .Bind("btn_hasReceiveToday", &UI_Shop_MonthlyCard::btn_hasReceiveToday)
      .Bind("btn_notNet", &UI_Shop_MonthlyCard::btn_notNet)
      .Bind("redPoint", &UI_Shop_MonthlyCard::redPoint);
}

// Only the buy and receive buttons get a listener here; the other two buttons serve to show a
// state.
void UI_Shop_MonthlyCard::Awake() {
  BindClick(btn_buyMonthCard, this, &UI_Shop_MonthlyCard::BuyMonthlyCardBtnClick);
  BindClick(btn_receiveReward, this, &UI_Shop_MonthlyCard::ReceiveRewardBtnClick);
}

// The end is exclusive: the card runs while the span is under 7 * 86,400,000 = 604,800,000 ms and
// is over at exactly seven days. Unlike ViewFor, a purchase time later than `now` counts as not
// active.
bool UI_Shop_MonthlyCard::IsCardActive(const engine::DateTimeOffset& bought, const engine::DateTimeOffset& now) {
  if (!IsSet(bought)) return false;
  int64_t since = now.ToUnixTimeMilliseconds() - bought.ToUnixTimeMilliseconds();
  return since >= 0 && since < kActiveDays * kDayMs;
}

// Writes texts only and leaves pack, price and buttons alone, so it can be run again at any time,
// through InitUIInfo or the refreshText callback.
void UI_Shop_MonthlyCard::RefreshText() {
  SetText(text_title, GameTerms::Get("Obj/Chain/MonthTitle"));
  SetText(text_des2, GameTerms::Get("Obj/Chain/MonthDescribe1"));
  SetText(text_des1, GameTerms::Get("Obj/Chain/MonthDescribe2"));
  SetText(text_receive, GameTerms::Get("Obj/Chain/PointsRewardButton1"));
  SetText(text_notNet, GameTerms::Get("Obj/Name/MonthNoWIFIButton"));
  SetText(text_hasReceive, MyTimer::ReturnTextUntilSecond_MaxShowTwo(TimeManager::GetTomorrowRefreshTimeSpan()));
}

// The first call builds the pack, sets the buttons and asks for the price; later calls redo the
// texts and nothing else.
void UI_Shop_MonthlyCard::InitUIInfo() {
  RefreshText();
  if (isInit) return;
  // Set before the package is looked up, so a missing package is not searched for again, and the
  // price handler below is added only once.
  isInit = true;
  engine::Ref<UI_Shop_MonthlyCard> self(this);
  refreshText = [self] {
    if (self) self->RefreshText();
  };
  const GiftPackageDefinition* card = GiftPackageDefinition::Find(kCardPackage);
  if (!card) {
    // Without the package no card can be offered: only the inactive button shows.
    engine::Debug::LogError("UI_Shop_MonthlyCard: gift package 1006 is missing");
    Show(btn_notNet, true);
    Show(btn_buyMonthCard, false);
    Show(btn_receiveReward, false);
    Show(btn_hasReceiveToday, false);
    return;
  }
  // Gives "0" for a reward that the package does not have, instead of reading past the end of its
  // list.
  auto count = [](const std::vector<MergeRewardItem>& l, size_t i) {
    return i < l.size() ? std::to_string(l[i].num) : std::string("0");
  };
  SetText(text_gem, "x" + count(card->CoinOrGemRewardList, 0));
  // The labels depend on the order inside the package: text_coin takes the first entry of
  // ItemRewardList and text_enegy the second.
  SetText(text_coin, "x" + count(card->ItemRewardList, 0));
  SetText(text_enegy, "x" + count(card->ItemRewardList, 1));
  // The package's own cost stands here until OnPayInfo replaces it with the price that billing
  // reports.
  SetText(text_cost, "$" + core::NumberText::FormatFloat(card->Cost));
  Show(btn_notNet, true);
  // Currency rewards come first, then the items. This joined list is also what
  // ReceiveRewardBtnClick hands out on each day it is claimed.
  std::vector<MergeRewardItem> rewards = card->CoinOrGemRewardList;
  rewards.insert(rewards.end(), card->ItemRewardList.begin(), card->ItemRewardList.end());
  // Has to exist before the price is requested, because OnPayInfo drops any answer while
  // payPackDefinition is null.
  payPackDefinition = PayPackDefinition::Create(card->SaveID, card->UnityID, rewards, card->Cost);
  RefreshBtnActive();
  // Inside a shop container the price goes through the container's handlers; without one, billing
  // is asked directly. Both ways end in OnPayInfo.
  if (UI_ShopContainer* c = ContainerOf(this))
    c->AddPriceHandler(
        payPackDefinition,
        [self](const BillingPriceInfo& info) {
          if (self) self->OnPayInfo(info);
        },
        *this);
  else
    Billing::Instance().SearchPriceInfoAsync_One(payPackDefinition, [self](const BillingPriceInfo& info) {
      if (self) self->OnPayInfo(info);
    });
}

void UI_Shop_MonthlyCard::OnPayInfo(const BillingPriceInfo& info) {
  if (!text_cost || !payPackDefinition) return;
  // The pay id is compared so that the price of another pack never lands on this label.
  if (info.PayIdText() == payPackDefinition->PayIdText()) text_cost->text = info.Price;
}

// Works in two steps. First the section goes to a neutral state with only btn_hasReceiveToday
// showing, so nothing can be bought or claimed yet. Then the callback, which works with server
// time, picks the real state.
void UI_Shop_MonthlyCard::RefreshBtnActive() {
  Show(btn_notNet, false);
  Show(redPoint, false);
  Show(btn_buyMonthCard, false);
  Show(btn_receiveReward, false);
  Show(btn_hasReceiveToday, true);
  engine::Ref<UI_Shop_MonthlyCard> self(this);
  TimeManager::TryExcuteWithServerUtc(
      [self] {
        if (!self) return;
        engine::DateTimeOffset now = TimeManager::ServerUtcNow();
        Show(self->btn_notNet, false);
        Show(self->redPoint, false);
        bool active = IsCardActive(PlayerData::BuyMonthlyCardTime(), now);
        bool received = ExtensionTool::IsDateToday(PlayerData::ReceiveRewardsTime(), now);
        // Exactly one of these three buttons shows: buy without an active card, receive while
        // today's reward is open, and the countdown after it was claimed. The red point goes with
        // the receive button.
        Show(self->btn_buyMonthCard, !active);
        Show(self->btn_receiveReward, active && !received);
        Show(self->btn_hasReceiveToday, active && received);
        Show(self->redPoint, active && !received);
      },
      nullptr, 0);
}

// Needs server time, because the test for a running card is made against it. That test is repeated
// at the click, so a button still showing from an earlier state cannot sell a second card while
// one is active.
void UI_Shop_MonthlyCard::BuyMonthlyCardBtnClick() {
  if (!TimeManager::IsGetServerUtcSuccess() || !payPackDefinition) return;
  if (IsCardActive(PlayerData::BuyMonthlyCardTime(), TimeManager::ServerUtcNow())) return;
  engine::Ref<UI_Shop_MonthlyCard> self(this);
  engine::Vector3 at = btn_buyMonthCard ? btn_buyMonthCard->transform()->position() : engine::Vector3{0, 0, 0};
  Billing::Instance().TryMakePurchase(payPackDefinition, at, [self](const std::shared_ptr<PayPackDefinition>&) {
    if (self) self->RefreshBtnActive();
  });
}

void UI_Shop_MonthlyCard::ReceiveRewardBtnClick() {
  if (!TimeManager::IsGetServerUtcSuccess() || !payPackDefinition) return;
  engine::DateTimeOffset now = TimeManager::ServerUtcNow();
  // Once a UTC day while the card is active; the press is the grant and its save.
  if (!IsCardActive(PlayerData::BuyMonthlyCardTime(), now) ||
      ExtensionTool::IsDateToday(PlayerData::ReceiveRewardsTime(), now))
    return;
  // The claim is stamped with the same `now` that was tested above, and saved before the reward is
  // given. A second press on the same day is then stopped by the date test.
  PlayerData::ReceiveRewardsTime() = now;
  GameManager::SavePlayerData_ReceiveMonthlyCardRewardTime();
  if (GameManager::Exists())
    GameManager::Instance()->GiveRewardItem(payPackDefinition->RewardItems, "MonthCardReward", engine::Vector3{0, 0, 0},
                                            GameManager::kMainLine);
  Show(btn_hasReceiveToday, true);
  Show(btn_buyMonthCard, false);
  Show(btn_receiveReward, false);
  Show(redPoint, false);
  RefreshBtnActive();
}

void UI_Shop_MonthlyCard::Update() {
  timer11 += engine::Time::deltaTime;
  if (timer11 < 1) return;
  // timer11 starts at 1, so the first Update already writes the countdown; after that it is
  // rewritten about once a second.
  timer11 -= 1;
  SetText(text_hasReceive, MyTimer::ReturnTextUntilSecond_MaxShowTwo(TimeManager::GetTomorrowRefreshTimeSpan()));
}

// --- offers --------------------------------------------------------------------------------------

void UI_Shop_OfferItem::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UI_Shop_OfferItem")) return;
  ScriptRegistry::Register<UI_Shop_OfferItem>("UI_Shop_OfferItem")
      .Bind("btn_buy", &UI_Shop_OfferItem::btn_buy)
      .Bind("txt_Paycost", &UI_Shop_OfferItem::txt_Paycost)
      .Bind("Btn_NoBuy", &UI_Shop_OfferItem::Btn_NoBuy)
      .Bind("text_sellOut", &UI_Shop_OfferItem::text_sellOut)
      .Bind("text_num", &UI_Shop_OfferItem::text_num)
      .Bind("img_tag", &UI_Shop_OfferItem::img_tag)
      .Bind("img_gem", &UI_Shop_OfferItem::img_gem)
      .Bind("img_bg", &UI_Shop_OfferItem::img_bg)
      .Bind("go_discount", &UI_Shop_OfferItem::go_discount)
      .Bind("text_discount", &UI_Shop_OfferItem::text_discount);
}

// Collects the cell's parts by name. Slots are counted up from "slot0" and the first missing
// number ends the search, so a gap in the numbering would hide the slots after it.
void UI_Shop_OfferItem::Awake() {
  rectTransform = gameObject()->rectTransform();
  iconContainerTran.clear();
  txt_nums.clear();
  txt_tag.clear();
  for (int i = 0;; ++i) {
    engine::Transform* slot = FindDeep(transform(), "slot" + std::to_string(i));
    if (!slot) break;
    iconContainerTran.push_back(slot);
    // Pushed even when the slot has no "num" text, so that txt_nums and iconContainerTran keep the
    // same index. SetItemInfo therefore tests each text for null.
    txt_nums.push_back(FindDeepComponent<engine::Text>(slot, "num"));
  }
  // Entries that are not found are kept as null, so index k always belongs to "txt_tag" k + 1.
  for (int k = 1; k <= 7; ++k)
    txt_tag.push_back(FindDeepComponent<engine::Text>(transform(), "txt_tag" + std::to_string(k)));
}

void UI_Shop_OfferItem::Start() {
  engine::Ref<UI_Shop_OfferItem> self(this);
  // Marks the offer as sold after a purchase. It is set in Start, so it can still be empty before
  // that, and UI_Shop_Offer tests it before calling.
  BuyCallBack = [self] {
    // Packs without LimitToOne can be bought again, so for them the buttons stay as they are and
    // nothing is saved.
    if (!self || !self->packDef || !self->packDef->LimitToOne) return;
    Show(self->btn_buy, false);
    Show(self->Btn_NoBuy, true);
    SaveUtils::SetBool(ShopSystem::kBuyLimitGift, true);
  };
}

// Each limit belongs to the larger picture: 599 gems give Shop_Gems3, 600 give Shop_Gems4 and 5000
// give Shop_Gems5.
std::string UI_Shop_OfferItem::GemPicture(int32_t gems) {
  if (gems < 600) return "Shop_Gems3";
  if (gems < 5000) return "Shop_Gems4";
  return "Shop_Gems5";
}

// Fills the cell from a pack and may be called again on the same cell. The first reward is the gem
// amount with its large picture; reward i, from 1 on, goes to slot i - 1. A null pack or one
// without rewards is logged and leaves the cell as it was.
void UI_Shop_OfferItem::SetItemInfo(const std::shared_ptr<PayPackDefinition>& pack, PayAction pay) {
  if (!pack || pack->RewardItems.empty()) {
    engine::Debug::LogError("reward is null");
    return;
  }
  const auto& rewards = pack->RewardItems;
  if (go_discount) {
    // A payType other than these three gives an empty key, which hides the badge.
    std::string badge = pack->payType == "HOT"    ? "Obj/Shop/Popular"
                        : pack->payType == "POP"  ? "Obj/Shop/Pop"
                        : pack->payType == "BEST" ? "Obj/Shop/Best"
                                                  : "";
    Show(go_discount, !badge.empty());
    if (!badge.empty()) SetText(text_discount, GameTerms::Get(badge));
  }
  if (img_tag) img_tag->sprite = engine::Sprites::Load(pack->tag);
  // Every tag text gets the same words, but only the one whose number matches the pack's tag is
  // shown: for "img_tag3" that is k = 2, the text "txt_tag3".
  for (size_t k = 0; k < txt_tag.size(); ++k) {
    SetText(txt_tag[k], GameTerms::Get(pack->sameKind));
    Show(txt_tag[k], pack->tag == "img_tag" + std::to_string(k + 1));
  }
  if (pack->tag == "img_tag7" && img_bg) img_bg->sprite = engine::Sprites::Load("img_tag7_bg");
  SetText(text_num, std::to_string(rewards[0].num));
  if (img_gem) img_gem->sprite = engine::Sprites::Load(GemPicture(rewards[0].num));
  // Six or seven rewards fill five or six slots, and for those the width is set to 380 while the
  // height is kept.
  if ((rewards.size() == 6 || rewards.size() == 7) && rectTransform)
    rectTransform->sizeDelta = {380, rectTransform->sizeDelta.y};
  std::vector<std::string> pictures;
  for (size_t i = 1; i < rewards.size(); ++i) {
    // Rewards beyond the available slots get no icon, but they remain part of the pack that is
    // sold.
    if (i - 1 >= iconContainerTran.size()) break;
    engine::Transform* slot = iconContainerTran[i - 1];
    std::string picture = rewards[i].ShowRewardPrefabName();
    pictures.push_back(picture);
    // An icon is loaded again only if the slot is empty, the cell was cleared or never filled, or
    // the picture differs from the last one. Refilling a cell with the same pack therefore keeps
    // its icons.
    bool rebuild =
        slot->childCount() == 0 || !shown_ || i - 1 >= lastPictures_.size() || lastPictures_[i - 1] != picture;
    if (rebuild) {
      ClearChildren(slot, "num_bg");
      if (engine::GameObject* icon = LoadRewardPicture(picture, slot, 105)) {
        if (auto* rt = icon->rectTransform()) rt->pivot = {0.5f, 0.5f};
        icon->transform()->set_localPosition({0, 0, 0});
        icon->transform()->SetSiblingIndex(0);
      }
    }
    if (engine::Text* n = txt_nums[i - 1]) {
      // The text's parent is hidden for a single item, so the number shows only from two upwards.
      if (n->transform()->parent()) Show(n->transform()->parent()->gameObject(), rewards[i].num > 1);
      // Only amounts below ten get the "x": 5 is written as "x5" and 25 as "25".
      n->text = (rewards[i].num < 10 ? "x" : "") + std::to_string(rewards[i].num);
    }
  }
  // With four rewards, slots 0 to 2 are in use and hiding starts at slot 3. The subtraction cannot
  // wrap below zero, because an empty reward list was turned away at the top.
  for (size_t s = rewards.size() - 1; s < iconContainerTran.size(); ++s)
    Show(iconContainerTran[s]->gameObject(), false);
  lastPictures_ = pictures;
  shown_ = true;
  // Set before the price request below, since onPrice compares each answer with packDef.
  packDef = pack;
  payCB = std::move(pay);
  Show(btn_buy, true);
  if (btn_buy) {
    // The cell is filled many times over its life. Without this, every fill would add another
    // listener and one click would start several purchases.
    btn_buy->onClick.RemoveAllListeners();
    engine::Ref<UI_Shop_OfferItem> self(this);
    btn_buy->onClick.AddListener([self] {
      // Pack and action are read at the click, not captured here, so a cell emptied by ClearIcon
      // does nothing when pressed.
      if (!self || !self->payCB || !self->packDef) return;
      engine::Vector3 from =
          self->iconContainerTran.empty() ? self->transform()->position() : self->iconContainerTran[0]->position();
      self->payCB(self->packDef, from);
    });
  }
  Show(Btn_NoBuy, false);
  SetText(text_sellOut, GameTerms::Get("Obj/Chain/Shop_Over"));
  // A price that billing already knows is shown at once. Otherwise the pack's own cost stands in
  // until onPrice runs.
  if (auto known = Billing::Instance().tryGetPriceText(pack->PayIdText())) {
    SetText(txt_Paycost, *known);
  } else {
    SetText(txt_Paycost, core::NumberText::FormatFloat(pack->Cost));
    engine::Ref<UI_Shop_OfferItem> self(this);
    auto onPrice = [self](const BillingPriceInfo& info) {
      if (!self || !self->txt_Paycost || !self->packDef) return;
      // The cell may hold a different pack by the time the answer arrives; comparing pay ids keeps
      // the old pack's price off it.
      if (info.PayIdText() == self->packDef->PayIdText()) self->txt_Paycost->text = info.Price;
    };
    if (UI_ShopContainer* c = ContainerOf(this))
      c->AddPriceHandler(pack, onPrice, *this);
    else
      Billing::Instance().SearchPriceInfoAsync_One(pack, onPrice);
  }
}

// Empties the cell but keeps the object for reuse. With packDef gone, clicks and late price
// answers are ignored, and shown_ = false makes the next SetItemInfo load every icon again.
void UI_Shop_OfferItem::ClearIcon() {
  packDef.reset();
  shown_ = false;
  lastPictures_.clear();
  for (auto* slot : iconContainerTran) ClearChildren(slot, "num_bg");
}

void UI_Shop_Offer::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UI_Shop_Offer")) return;
  ScriptRegistry::Register<UI_Shop_Offer>("UI_Shop_Offer")
      .Bind("lbl_Title", &UI_Shop_Offer::lbl_Title)
      .Bind("text_more", &UI_Shop_Offer::text_more)
      .Bind("Container", &UI_Shop_Offer::Container)
      .Bind("itemList", &UI_Shop_Offer::itemList)
      .Bind("btn_ShowMore", &UI_Shop_Offer::btn_ShowMore);
}

void UI_Shop_Offer::Start() {
  Show(btn_ShowMore, false);
  engine::Ref<UI_Shop_Offer> self(this);
  if (btn_ShowMore)
    btn_ShowMore->onClick.AddListener([self] {
      if (!self) return;
      // Set before `action` runs, so that code called from it already sees the new state through
      // GetIsShowMore.
      self->is_showMore = true;
      Show(self->btn_ShowMore, false);
      core::AudioHooks::Play("btn_Click");
      if (self->action) self->action();
    });
}

// Shows one cell per pack and reuses cells by index: existing ones are refilled, missing ones are
// made from the prefab, and spare ones are hidden and parked under itemList.
void UI_Shop_Offer::RefreshUIData(const std::vector<std::shared_ptr<PayPackDefinition>>& list) {
  packDataList = list;
  SetText(lbl_Title, GameTerms::Get("Obj/Shop/Packper/Title"));
  SetText(text_more, GameTerms::Get("Obj/Shop/Packper/More"));
  engine::Ref<UI_Shop_Offer> self(this);
  for (size_t i = 0; i < list.size(); ++i) {
    // An entry's Ref can be empty; a new cell is then made and put back at the same index.
    UI_Shop_OfferItem* cell = i < offerItemList.size() ? offerItemList[i].get() : nullptr;
    if (!cell) {
      engine::GameObject* go = engine::PrefabLoader::Instantiate("UI_Shop_OfferItem", Container);
      cell = go ? go->GetComponent<UI_Shop_OfferItem>() : nullptr;
      if (!cell) {
        engine::Debug::LogError("UI_Shop_Offer: the offer cell \"UI_Shop_OfferItem\" could not be made");
        break;
      }
      if (i < offerItemList.size())
        offerItemList[i] = cell;
      else
        offerItemList.emplace_back(cell);
    }
    Show(cell, true);
    // A reused cell may come from itemList, where spare cells are parked, so parent, position and
    // scale are set on every fill.
    cell->transform()->SetParent(Container, false);
    cell->transform()->set_localPosition({0, 0, 0});
    cell->transform()->set_localScale({1, 1, 1});
    engine::Ref<UI_Shop_OfferItem> cellRef(cell);
    cell->SetItemInfo(list[i], [self, cellRef](const std::shared_ptr<PayPackDefinition>& pack, engine::Vector3 at) {
      // Bought already (a purchase answered late): shown as sold instead of sold again.
      if (!ShopSystem::Instance().IsOnSale(pack)) {
        if (self && cellRef && cellRef->BuyCallBack) cellRef->BuyCallBack();
        return;
      }
      Billing::Instance().TryMakePurchase(pack, at, [self, cellRef, pack](const std::shared_ptr<PayPackDefinition>&) {
        if (self && cellRef && pack && cellRef->BuyCallBack) cellRef->BuyCallBack();
      });
    });
  }
  if (list.empty()) return;
  // Spare cells stay in offerItemList at their index and are taken up again when a longer list
  // arrives. With five cells and a list of two, cells 2 to 4 are parked.
  for (size_t i = list.size(); i < offerItemList.size(); ++i) {
    if (!offerItemList[i]) continue;
    Show(offerItemList[i].get(), false);
    offerItemList[i]->transform()->SetParent(itemList, false);
  }
  // Done after the cells are attached, as each newly attached one could otherwise end up behind
  // the button.
  if (btn_ShowMore) btn_ShowMore->transform()->SetAsLastSibling();
}

// Undoes a press of the button: the flag is cleared and the button, hidden by Start or by the
// press, shows again.
void UI_Shop_Offer::ResetBTN() {
  is_showMore = false;
  Show(btn_ShowMore, true);
}

void UI_Shop_Offer::HideUI() {
  for (auto& c : offerItemList)
    if (c) c->ClearIcon();
}

// Takes the pack out of the shop's shared offer list and hides the whole section once that list is
// empty. The cells are not redrawn here; that takes a new RefreshUIData.
void UI_Shop_Offer::RemoveData(const std::shared_ptr<PayPackDefinition>& pack) {
  ShopSystem::Instance().RemoveOfferList(pack);
  Show(this, !ShopSystem::Instance().OfferList.empty());
}

// --- gem and coin packs ---------------------------------------------------------------------------

void UI_Shop_GemsOrCoins::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UI_Shop_GemsOrCoins")) return;
  ScriptRegistry::Register<UI_Shop_GemsOrCoins>("UI_Shop_GemsOrCoins")
      .Bind("lbl_ShopTitle", &UI_Shop_GemsOrCoins::lbl_ShopTitle)
      .Bind("lbl_RefreshTime", &UI_Shop_GemsOrCoins::lbl_RefreshTime);
}

void UI_Shop_GemsOrCoins::Awake() {
  shopItemArray = FindShopCells(this);
}

// One section class serves both kinds of pack: `gems` selects the title and which cell keeps its
// position. Cells without a pack are hidden.
void UI_Shop_GemsOrCoins::RefreshUIData(bool gems, const std::vector<std::shared_ptr<PayPackDefinition>>& list,
                                        const UI_Shop_NormalItem::PayAction& pay) {
  SetText(lbl_RefreshTime, ExtensionTool::GetFormatTime(TimeManager::GetTomorrowRefreshTimeSpan()));
  SetText(lbl_ShopTitle, GameTerms::Get(gems ? "Obj/Shop/Title/Part5" : "Obj/Shop/Title/Part6"));
  for (size_t i = 0; i < shopItemArray.size(); ++i) {
    UI_Shop_NormalItem* cell = shopItemArray[i];
    if (!cell) continue;
    bool has = i < list.size();
    // For gems the cell at index 3 is left out, for coins the last one; with six cells that is
    // index 5.
    bool adjust = gems ? i != 3 : i + 1 != shopItemArray.size();
    if (has && adjust) cell->AdjustPosition();
    Show(cell, has);
    if (has) cell->SetItemInfo(list[i], pay);
  }
  // Packs beyond the last cell are not shown, so they must not add rows: eight packs on six cells
  // count as six.
  FitRows(this, std::min(list.size(), shopItemArray.size()), 3, 170, 450);
}
