// Sections:
//   energy - the panel, its energy purchases and the advert countdown
//   experience mode - the experience bar

#include "shell/TopPopup.h"

#include <algorithm>
#include <cstdlib>

#include "board/model/MergeActionSystem.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeLevelManager.h"
#include "core/AssetSystem.h"
#include "core/CustomJSON.h"
#include "core/GameTerms.h"
#include "core/SystemMonoEvent.h"
#include "core/TransformExtension.h"
#include "core/VibrateSystem.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/Currencies.h"
#include "game/GameAnalytics.h"
#include "game/GameManager.h"
#include "game/MyTimer.h"
#include "game/TimeManager.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SaveUtils.h"
#include "shell/ShellNeighbours.h"
#include "shell/UIPanel_TopBanner.h"
#include "shop/Billing.h"
#include "shop/GiftPackageDefinition.h"
#include "shop/offers/UI_MonthCard.h"
#include "social/TeamPage.h"
#include "ui/UINeighbours.h"
#include "ui/UISystem.h"

using engine::Vector3;

namespace {
// The tag passed with the energy advert request, the check whether one may be shown, and the
// failure report. The three must carry the same tag to speak of the same advert.
constexpr int32_t kEnergyAdTag = 2;
void SetText(engine::Text* t, const std::string& s) {
  if (t) t->text = s;
}
// Compares with activeSelf first, so an object already in the wanted state gets no second
// SetActive. A null object is skipped, which lets callers pass layout fields that were not bound.
void Show(engine::GameObject* go, bool on) {
  if (go && go->activeSelf() != on) go->SetActive(on);
}
// Switches the label's parent object, so whatever sits beside the label in that group appears and
// disappears with it. A label without a parent is left alone.
void ShowParent(engine::Text* t, bool on) {
  if (t && t->transform()->parent()) Show(t->transform()->parent()->gameObject(), on);
}
engine::GameObject* Go(engine::Button* b) {
  return b ? b->gameObject() : nullptr;
}
// Falls back to the main line when the level manager's type is 0 or below, so a reward is given to
// a level type above 0 or to kMainLine.
int32_t CurrentLevelType() {
  return static_cast<int32_t>(MergeLevelManager::Instance().CurrentLevelType) > 0
             ? static_cast<int32_t>(MergeLevelManager::Instance().CurrentLevelType)
             : GameManager::kMainLine;
}
bool Tutoring() {
  auto& f = ShellNeighbours::Get().isTutoring;
  return f && f();
}
// A non-null result also proves that the GameManager exists. GetEnergy relies on this when it
// calls Instance() without a check of its own.
PlayerData* Player() {
  return GameManager::Exists() ? GameManager::Instance()->playerData.get() : nullptr;
}
// Depth-first search below `t`; `t` itself is not compared. A child's whole subtree is searched
// before its next sibling, so with duplicate names the first in that order wins.
engine::Transform* FindDeep(engine::Transform* t, const std::string& name) {
  if (!t) return nullptr;
  for (auto& c : t->children()) {
    if (c->name() == name) return c->transform();
    if (auto* f = FindDeep(c->transform(), name)) return f;
  }
  return nullptr;
}
// "EnergyGiftPackage": each member read as an integer from a number or a text.
bool MemberInt(const Sorvex::Utils::JSONNode& obj, const char* key, int32_t& out) {
  Sorvex::Utils::JSONNode v;
  if (!obj->TryGet(key, v) || !v) return false;
  std::string text = v->s();
  char* end = nullptr;
  long long n = std::strtoll(text.c_str(), &end, 10);
  // The whole text must be a number: "12" passes, while "12a" stops at the 'a' and is refused. A
  // value too long for strtoll comes back at the limit of long long, which the 32-bit range check
  // refuses as well. On failure `out` keeps its old value.
  if (text.empty() || !end || *end || n < INT32_MIN || n > INT32_MAX) return false;
  out = static_cast<int32_t>(n);
  return true;
}
}  // namespace

// --- energy --------------------------------------------------------------------------------------

void TopPopup::Register() {
  using engine::ScriptRegistry;
  // A second call leaves here, so the fields are bound once. The pack's icon holders and labels
  // are not among the bound names; OnInitUI looks them up by name.
  if (ScriptRegistry::Find("TopPopup")) return;
  ScriptRegistry::Register<TopPopup>("TopPopup")
      .Bind("btn_Close", &TopPopup::btn_Close)
      .Bind("text_Title", &TopPopup::text_Title)
      .Bind("AD_bg", &TopPopup::AD_bg)
      .Bind("ui_MonthCard", &TopPopup::ui_MonthCard)
      .Bind("leagueEnergy", &TopPopup::leagueEnergy)
      .Bind("expGO", &TopPopup::expGO)
      .Bind("btn_ClaimExpReward", &TopPopup::btn_ClaimExpReward)
      .Bind("btn_NoClaimExpReward", &TopPopup::btn_NoClaimExpReward)
      .Bind("itemTF", &TopPopup::itemTF)
      .Bind("expItemDesText", &TopPopup::expItemDesText)
      .Bind("levelText", &TopPopup::levelText)
      .Bind("t_Exp", &TopPopup::t_Exp)
      .Bind("greyBtnText", &TopPopup::greyBtnText)
      .Bind("noclaimgreyBtnText", &TopPopup::noclaimgreyBtnText)
      .Bind("scrollBar", &TopPopup::scrollBar)
      .Bind("particle", &TopPopup::particle)
      .Bind("energyGO", &TopPopup::energyGO)
      .Bind("btn_CostMoney", &TopPopup::btn_CostMoney)
      .Bind("btn_CostMoney_Not", &TopPopup::btn_CostMoney_Not)
      .Bind("btn_CostGem", &TopPopup::btn_CostGem)
      .Bind("btn_AD", &TopPopup::btn_AD)
      .Bind("btn_noAD", &TopPopup::btn_noAD)
      .Bind("countDown", &TopPopup::countDown)
      .Bind("discountPrice", &TopPopup::discountPrice)
      .Bind("t_SellOut", &TopPopup::t_SellOut)
      .Bind("energyCostText", &TopPopup::energyCostText)
      .Bind("energyTutorialFreeText", &TopPopup::energyTutorialFreeText)
      .Bind("energyFreeText", &TopPopup::energyFreeText)
      .Bind("energyNoFreeText", &TopPopup::energyNoFreeText)
      .Bind("NoFreeTime", &TopPopup::NoFreeTime)
      .Bind("energyNoAdFree", &TopPopup::energyNoAdFree)
      .Bind("txtProportion", &TopPopup::txtProportion)
      .Bind("txtKind", &TopPopup::txtKind)
      .Bind("txtRewardCount", &TopPopup::txtRewardCount);
}

int32_t TopPopup::AdEnergy() {
  int32_t v = Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_Int("ad_energy");
  return v > 0 ? v : 50;
}

void TopPopup::OnInitUI() {
  UIPanelBase::OnInitUI();
  uiType = UIType::Popup;
  Show(expGO, false);
  Show(energyGO, false);
  // Slots 0, 1 and 2 stand for gems, coins and energy, the order InitEnergyCostMoneyRewards uses.
  // A holder or label that is not found stays null and is skipped there.
  for (int i = 0; i < 3; ++i) {
    dailyPackItemIcons[i] = FindDeep(transform(), "dailyPackItemIcons" + std::to_string(i));
    if (engine::Transform* l = FindDeep(transform(), "dailyPackItemLabels" + std::to_string(i)))
      dailyPackItemLabels[i] = l->gameObject()->GetComponent<engine::Text>();
  }
  // Listeners hold this reference and test it before the call, so a tap or callback that arrives
  // after the popup is destroyed does nothing.
  engine::Ref<TopPopup> self(this);
  auto on = [&](engine::Button* b, void (TopPopup::*fn)()) {
    if (b)
      b->onClick.AddListener([self, fn] {
        if (self) (self.get()->*fn)();
      });
  };
  on(btn_ClaimExpReward, &TopPopup::GetLevelReward);
  // Remembers the advert card's resting height before any animation moves it. OnShowUI and the
  // claimed-help callback put both cards back to this height, and ADGiftShowAni drops them from
  // there.
  if (AD_bg) localPos_y = AD_bg->transform()->localPosition().y;
  rewardItems.clear();
  on(btn_AD, &TopPopup::ClickWatchAD);
  on(btn_Close, &TopPopup::CloseButton);
  on(btn_CostGem, &TopPopup::ClickBuyEnergy);
  on(btn_CostMoney, &TopPopup::BuyEnergyByMoney);
  // A collected team help drops in the next one, or the advert card once none is left.
  UI_Energy_League::claimedCallBack() = [self] {
    if (!self) return;
    for (engine::GameObject* card : {self->AD_bg, self->leagueEnergy})
      if (card) card->transform()->set_localPosition({0, self->localPos_y, 0});
    self->RefreshAdCountDown();
    self->ADGiftShowAni();
  };
}

engine::Routine TopPopup::OnShowUI() {
  engine::Ref<TopPopup> self(this);
  // Both cards go back to the start of their drop. After an earlier showing they would still be at
  // the lower end and the animation would have no distance to cover.
  for (engine::GameObject* card : {AD_bg, leagueEnergy})
    if (card) card->transform()->set_localPosition({0, localPos_y, 0});
  // Runs at each showing, because OnHideUI destroys the pack icons and the remote values may have
  // changed since.
  InitEnergyCostMoneyRewards();
  // The mode has to be known before RefreshUI starts below, as RefreshUI fills the panel by
  // openType. Without TopPopupData the mode becomes NONE, and neither the energy nor the
  // experience part is shown.
  if (auto* data = dynamic_cast<TopPopupData*>(UIPanelData.get())) {
    openType = data->openType;
    data->SetShowCallBack(nullptr, [self](Torvel::UI::UIBase*) {
      if (self) self->ADGiftShowAni();
    });
  } else {
    openType = TopResourceType::NONE;
  }
  Torvel::Common::SystemMonoEvent::Instance()->StartCoroutine(RefreshUI());
  SetBgCloseBtnEnable(true);
  SetText(countDown, MyTimer::ReturnTextUntilSecond_MaxShowTwo(TimeManager::GetTomorrowRefreshTimeSpan()));
  RefreshAdCountDown();
  SetText(txtRewardCount, std::to_string(AdEnergy()));
  co_await UIPanelBase::OnShowUI();
  co_await engine::WaitForSeconds{0.3f};
}

engine::Routine TopPopup::OnHideUI() {
  // The base class finishes hiding first; the contents are switched off and the icons destroyed
  // only then, so they do not vanish from a panel that is still on its way out.
  co_await UIPanelBase::OnHideUI();
  Show(expGO, false);
  Show(energyGO, false);
  Show(particle, false);
  for (engine::Transform* holder : dailyPackItemIcons)
    if (holder) TransformExtension::DestoryAllChildren(holder);
}

void TopPopup::ADGiftShowAni() {
  // With team gifts waiting, their card takes the place of the advert card; in energy mode exactly
  // one of the two is active. In experience mode both are hidden, and in other modes they are left
  // as they are.
  bool noGifts = ShellNeighbours::leagueEnergyGiftCount() == 0;
  if (openType == TopResourceType::Energy) {
    engine::GameObject* shown = noGifts ? AD_bg : leagueEnergy;
    Show(AD_bg, noGifts);
    Show(leagueEnergy, !noGifts);
    // Drops the chosen card from localPos_y to a local height of -575 in 0.4 seconds, with a
    // bounce at the end.
    if (shown) engine::tween::MoveLocalY(shown->transform(), -575, 0.4f).SetEase(engine::tween::Ease::OutBounce);
  } else if (openType == TopResourceType::Exp) {
    Show(AD_bg, false);
    Show(leagueEnergy, false);
  }
}

engine::Routine TopPopup::RefreshUI() {
  engine::Ref<TopPopup> self(this);
  if (openType == TopResourceType::Energy) {
    // The free purchase is offered only with no energy left and while the saved flag is unset.
    // With 1 energy the normal price applies even if the tutorial has never run.
    bool tutorialFree = Currencies::Energy() <= 0 && !SaveUtils::GetBool("Tutorial_GetEnergy", false);
    Show(energyGO, true);
    RefreshEnergyUI(tutorialFree);
    if (ui_MonthCard) ui_MonthCard->Refresh();
    if (tutorialFree) {
      // Closing by the background is switched off while the free purchase is offered.
      SetBgCloseBtnEnable(false);
      // The flag is saved only if the tutorial really started. When it could not, the free
      // purchase is offered again the next time the popup opens without energy.
      if (ShellNeighbours::Get().runTutorWithName("KivUseEnergy")) SaveUtils::SetBool("Tutorial_GetEnergy", true);
    }
  } else if (openType == TopResourceType::Exp) {
    Show(expGO, true);
    co_await RefreshExp();
  }
}

void TopPopup::ShowPrice() {
  // Shows at most 100, the same limit ClickBuyEnergy puts on the charge, so the label and the gems
  // taken agree: a stored price of 160 reads "100" and costs 100.
  int32_t price = PlayerData::EnergyCost();
  SetText(energyCostText, price < 100 ? std::to_string(price) : "100");
}

void TopPopup::RefreshEnergyUI(bool tutorialFree) {
  isTutorialBuyEnergy = tutorialFree;
  // Comes before SellOut and ShowPrice, which read the player's purchase data; called later, it
  // could leave the button and the price showing the state before the refresh.
  if (PlayerData* p = Player()) p->TryRefreshBuyEnergyData();
  SellOut();
  SetText(text_Title, GameTerms::Get("Obj/Eliminate/Engery/Title"));
  if (tutorialFree) {
    if (energyTutorialFreeText) {
      Show(energyTutorialFreeText->gameObject(), true);
      energyTutorialFreeText->text = GameTerms::Get("Obj/Eliminate/Engery/Text3");
    }
    // The free label replaces the whole price group, not just its number. ClickBuyEnergy brings
    // the group back once the free purchase is used.
    ShowParent(energyCostText, false);
  } else {
    if (energyTutorialFreeText) Show(energyTutorialFreeText->gameObject(), false);
    ShowParent(energyCostText, true);
    ShowPrice();
  }
  SetText(energyFreeText, GameTerms::Get("Obj/Eliminate/Engery/Text3"));
  SetText(energyNoAdFree, GameTerms::Get("Obj/Eliminate/Engery/Text3"));
  SetText(energyNoFreeText, GameTerms::Get("Obj/Chain/WatchVideo_Text5"));
}

// The free and the paid path differ only in payment; both end in the same grant of 100 energy and
// the same event. The early returns of the paid path keep a refused payment from reaching that
// grant.
void TopPopup::ClickBuyEnergy() {
  if (isTutorialBuyEnergy) {
    // The tutorial's one free purchase: nothing is spent and the price stays.
    isTutorialBuyEnergy = false;
    if (energyTutorialFreeText) Show(energyTutorialFreeText->gameObject(), false);
    ShowParent(energyCostText, true);
    ShowPrice();
  } else {
    if (PlayerData* p = Player()) p->TryRefreshBuyEnergyData();
    // Read after the refresh above, so a price changed by it is the one charged.
    int32_t cost = std::min(PlayerData::EnergyCost(), 100);
    if (!Currencies::CanAffordOrTip(CurrencyID::Gems, cost)) return;
    // The affordability check alone takes nothing. Spend can still refuse, and then the price, the
    // purchase time and the energy all stay as they were.
    if (!Currencies::Spend(CurrencyID::Gems, cost, "buyEnergy")) return;
    PlayerData::BuyEnergyTime() = TimeManager::ServerUtcNow();
    AnalyticsUtil::TrackEvent("claim_gem_energy", Torvel::Analytics::EventParams{{"value", std::to_string(cost)}});
    // The next price is worked out from the capped cost just paid: after 30 it is 60, and after 60
    // it is 100, since 120 is over the limit. It changes in memory first and is then shown and
    // saved.
    PlayerData::EnergyCost() = NextEnergyCost(cost);
    ShowPrice();
    GameManager::SavePlayerData_EnergyCost();
    GameManager::SavePlayerData_BuyEnergyTime();
  }
  // The reward starts from the gem button, or from the origin if the layout has no such button.
  Vector3 from = btn_CostGem ? btn_CostGem->transform()->position() : Vector3{0, 0, 0};
  if (GameManager::Exists())
    GameManager::Instance()->GiveRewardItem(MergeRewardItem("energy", 100), "BuyByGem", from, true, CurrentLevelType(),
                                            0);
  MergeActionSystem::GameActionEvent_AddEnergy().Invoke();
}

void TopPopup::ClickWatchAD() {
  VibrateSystem::Haptic(HapticTypes::Selection);
  engine::Ref<TopPopup> self(this);
  // Captures nothing from the popup, so it can still report the missed energy after the popup has
  // been destroyed.
  auto fail = [] {
    if (GameManager::Exists())
      GameManager::Instance()->PlayAdFail({MergeRewardItem("energy", AdEnergy())}, kEnergyAdTag);
  };
  // The world origin of the original camera is the screen's centre: the advert's tips ("no video")
  // are placed there, whole on the screen.
  const Vector3 centre{engine::Screen::width() * 0.5f, engine::Screen::height() * 0.5f, 0};
  ShellNeighbours::playAd(
      centre, kEnergyAdTag,
      [self] {
        if (!self) return;
        // The reward comes before the countdown refresh, which then decides whether another advert
        // can be offered or a waiting time is shown.
        self->GetEnergy();
        self->RefreshAdCountDown();
      },
      fail);
}

void TopPopup::GetEnergy() {
  std::vector<MergeRewardItem> rewards{MergeRewardItem("energy", AdEnergy())};
  PlayerData* p = Player();
  // Owners of the advert gift get the energy on the main line, starting from the advert button.
  // Other players get it on the current level type, with a callback that may offer them the gift
  // panel.
  if (p && p->IsBuyADGift()) {
    Vector3 from = btn_AD ? btn_AD->transform()->position() : Vector3{0, 0, 0};
    GameManager::Instance()->GiveRewardItem(rewards, "WatchAD", from, GameManager::kMainLine);
  } else if (GameManager::Exists()) {
    GameManager::Instance()->GiveRewardItem(
        rewards, "WatchAD", CurrentLevelType(), false,
        [] {
          PlayerData* pd = Player();
          // The player is looked up again when the callback runs instead of being kept from the
          // click. The offer is held back while a tutorial is running.
          if (pd && pd->IsShowADGift() && !Tutoring())
            UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_ADGift", UIShowLayer::Popup));
        },
        false);
  }
  MergeActionSystem::GameActionEvent_AddEnergy().Invoke();
  RefreshEnergyUI(false);
}

void TopPopup::RefreshAdCountDown() {
  auto& n = ShellNeighbours::Get();
  // Without a server time the advert stays unavailable, whatever the neighbour's own check would
  // answer.
  bool can = TimeManager::IsGetServerUtcSuccess() && ShellNeighbours::canShowADNormal(kEnergyAdTag);
  if (btn_AD) btn_AD->set_interactable(can);
  Show(Go(btn_AD), can);
  Show(Go(btn_noAD), !can);
  if (can) return;
  // Negative remaining times become 0. At 0 there is no waiting time to show, so the plain free
  // label appears without a countdown; above 0, Tick counts the value down.
  adCoolTime = std::max(0, n.leftWatchADTime());
  if (adCoolTime == 0) {
    ShowParent(energyNoFreeText, false);
    ShowParent(energyNoAdFree, true);
  } else {
    SetText(NoFreeTime, MyTimer::ReturnTextUntilSecond_MaxShowTwo(adCoolTime));
    ShowParent(energyNoFreeText, true);
    ShowParent(energyNoAdFree, false);
  }
}

void TopPopup::Update() {
  Tick(engine::Time::deltaTime);
}

void TopPopup::Tick(float deltaTime) {
  timer += deltaTime;
  if (timer < 1) return;
  // Takes off one second instead of setting the timer to 0, which keeps the remainder: 0.9 plus a
  // frame of 0.25 gives 1.15, and 0.15 carries over. After a long frame the surplus seconds are
  // worked off one per call.
  timer -= 1;
  SetText(countDown, MyTimer::ReturnTextUntilSecond_MaxShowTwo(TimeManager::GetTomorrowRefreshTimeSpan()));
  if (adCoolTime > 0) {
    --adCoolTime;
    SetText(NoFreeTime, MyTimer::ReturnTextUntilSecond_MaxShowTwo(adCoolTime));
    // The local count is only an estimate between refreshes. When it reaches 0 the real state is
    // asked for again, which either brings the advert button back or starts a new countdown.
    if (adCoolTime == 0) RefreshAdCountDown();
  }
}

void TopPopup::InitEnergyCostMoneyRewards() {
  GiftPackageDefinition* pack = GiftPackageDefinition::Find(1004);
  if (!pack) return;
  std::string remote = Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_String("EnergyGiftPackage");
  // Remote values are written into the pack definition itself, not into a copy, so anyone who
  // finds pack 1004 later sees them too. An empty text, or one that is not a filled dictionary,
  // leaves the definition as it is.
  if (!remote.empty()) {
    Sorvex::Utils::JSONNode obj = Sorvex::Utils::CustomJSON::Deserialize(remote, true);
    if (obj && obj->isDict() && obj->count() > 0) {
      int32_t energy = 0, gems = 0, coins = 0, payid = 0;
      // Each override stands alone: a missing or unreadable energy amount keeps the old one
      // without blocking the others. Gems and coins are replaced only as a pair, because they
      // share one list.
      if (MemberInt(obj, "energy", energy)) pack->ItemRewardList = {MergeRewardItem("energy", energy)};
      if (MemberInt(obj, "gems", gems) && MemberInt(obj, "coins", coins))
        pack->CoinOrGemRewardList = {MergeRewardItem("gems", gems), MergeRewardItem("coins", coins)};
      if (MemberInt(obj, "payid", payid)) pack->UnityID = std::to_string(payid);
    }
  }
  // The energy part and the currency part are joined here; this list is both what the icons show
  // and what BuyEnergyByMoney hands to the purchase.
  rewardItems = pack->ItemRewardList;
  rewardItems.insert(rewardItems.end(), pack->CoinOrGemRewardList.begin(), pack->CoinOrGemRewardList.end());
  char price[32];
  // "%g" drops trailing zeros: a cost of 4.99 reads "4.99" and 5 reads "5". This text stands until
  // the store answers, and stays if the answer has no price.
  std::snprintf(price, sizeof price, "%g", pack->Cost);
  SetText(discountPrice, price);
  // The store's own price text replaces the table price once it is known.
  auto priced = std::make_shared<BillingDataBase>();
  priced->SaveID = pack->SaveID;
  // atoi gives 0 for an id that does not begin with a number.
  priced->PayID = std::atoi(pack->UnityID.c_str());
  priced->Cost = pack->Cost;
  // The price search may answer after the popup is gone, so its callback tests this reference
  // before touching the label.
  engine::Ref<TopPopup> self(this);
  Billing::Instance().SearchPriceInfoAsync_One(priced, [self](const BillingPriceInfo& info) {
    if (self && !info.Price.empty()) SetText(self->discountPrice, info.Price);
  });
  SetText(t_SellOut, GameTerms::Get("Obj/Chain/Shop_soldout"));
  // The check keeps the division from a zero original price. A pack at 5 that was 10 passes 0.5 to
  // the discount text.
  if (pack->OriginalPrice > 0) SetText(txtProportion, GameManager::GetDiscountStr(pack->Cost / pack->OriginalPrice));
  paySaveId = pack->SaveID;
  payId = pack->UnityID;
  payCost = pack->Cost;
  SetText(txtKind, GameTerms::Get(pack->GiftName));
  for (const MergeRewardItem& r : rewardItems) {
    // Rewards of other kinds get slot -1 and no icon here, but they remain in rewardItems and so
    // in the purchase.
    int slot = r.IsRewardCoins() ? 1 : r.IsRewardGems() ? 0 : r.IsRewardEnergy() ? 2 : -1;
    if (slot < 0) continue;
    SetText(dailyPackItemLabels[slot], "+" + std::to_string(r.num));
    engine::Transform* holder = dailyPackItemIcons[slot];
    if (!holder) continue;
    // Emptied before it is filled, so filling the same slot again does not stack icons on top of
    // each other.
    TransformExtension::DestoryAllChildren(holder);
    const char* icon = slot == 1 ? "Icon_Reward_Coins" : slot == 0 ? "Icon_Reward_Gems" : "Icon_Reward_Energy";
    if (engine::GameObject* go = AssetSystem::Instance()->Instantiate(icon, holder)) {
      go->rectTransform()->sizeDelta = {80, 80};
      go->transform()->set_localPosition({0, 0, 0});
    }
  }
}

void TopPopup::SellOut() {
  PlayerData* p = Player();
  // Exactly one of the two buttons is shown. Without a player the pack counts as not bought.
  bool bought = p && p->BuyEnergyDailyCurrentDay();
  Show(Go(btn_CostMoney_Not), bought);
  Show(Go(btn_CostMoney), !bought);
}

void TopPopup::BuyEnergyByMoney() {
  UINeighbours::PlayEffect(&AudioClipSO::Button);
  // Granted meanwhile (a purchase answered late): sold out for today, not sold again.
  if (PlayerData* p = Player(); p && p->BuyEnergyDailyCurrentDay()) {
    SellOut();
    return;
  }
  engine::Ref<TopPopup> self(this);
  // The reward's starting point is taken now, before the purchase begins; it is the gem slot of
  // the pack, or the origin if that holder is missing.
  Vector3 from = dailyPackItemIcons[0] ? dailyPackItemIcons[0]->position() : Vector3{0, 0, 0};
  ShellNeighbours::tryMakePurchase(paySaveId, payId, rewardItems, payCost, from, [self] {
    // The day of purchase is recorded and saved even if the popup has been destroyed meanwhile.
    // Only the switch to the sold-out button needs the popup.
    PlayerData::BuyDailyEnergyTime() = TimeManager::UtcNow();
    GameManager::SavePlayerData_BuyDailyEnergyTime();
    if (self) self->SellOut();
  });
}

void TopPopup::CloseButton() {
  UISystem::Instance()->HideUI(this);
}

// --- experience mode -------------------------------------------------------------------------------

engine::Routine TopPopup::RefreshExp() {
  engine::Ref<TopPopup> self(this);
  PlayerData* p = Player();
  // Without a player the label shows level 1.
  currentLevel = p ? p->CurrentExpLevel : 1;
  SetupExpUI();
  // The cells of the previous level are destroyed before their lists are cleared; the lists hold
  // the only references kept here to find them by.
  for (size_t i = 0; i < ui_ItemGO.size(); ++i) {
    if (ui_ItemGO[i]) engine::Object::Destroy(ui_ItemGO[i].get());
    if (i < saveBg.size() && saveBg[i]) engine::Object::Destroy(saveBg[i].get());
  }
  prefabNameList.clear();
  ui_ItemGO.clear();
  saveBg.clear();
  std::vector<MergeRewardItem> rewards;
  if (p) p->CanCollectedExp(rewards);
  if (!rewards.empty()) {
    spawnGO_List.clear();
    for (const MergeRewardItem& r : rewards) {
      engine::GameObject* bg = AssetSystem::Instance()->Instantiate("UI_CommomItemBg", itemTF);
      if (!bg) continue;
      // The cell's slot picture ships hidden; the reward sits in it, its amount under it.
      engine::Transform* holder = bg->transform()->Find("bg");
      if (holder) holder->gameObject()->SetActive(true);
      engine::GameObject* view =
          AssetSystem::Instance()->Instantiate(r.ShowRewardPrefabName(), holder ? holder : bg->transform());
      if (engine::Transform* label = bg->transform()->Find("NeedItemNum")) {
        // The picture makes room for its amount below it.
        if (view) {
          view->transform()->set_localScale({0.72f, 0.72f, 1});
          view->transform()->set_localPosition({0, 14, 0});
        }
        label->gameObject()->SetActive(true);
        if (auto* text = label->gameObject()->GetComponent<engine::Text>()) text->text = "x" + std::to_string(r.num);
      }
      saveBg.emplace_back(bg);
      // A reward enters ui_ItemGO and spawnGO_List together, and only when its picture was
      // created. The two lists therefore share their indexes, which GetLevelReward uses to pair
      // each reward with its place on the screen.
      if (view) {
        ui_ItemGO.emplace_back(view);
        prefabNameList.push_back(r.name);
        spawnGO_List.emplace_back(r.name, r.num);
      }
    }
    co_await engine::NextFrame{};
  }
  // Here a true flag means the tutorial is still due, the reverse of "Tutorial_GetEnergy". It is
  // cleared only when the tutorial started, so a failed start is tried again later.
  if (SaveUtils::GetBool("Tutorial_KivLevelReward2", false)) {
    if (ShellNeighbours::Get().runTutorWithName("KivLevelReward2"))
      SaveUtils::SetBool("Tutorial_KivLevelReward2", false);
  }
}

void TopPopup::SetupExpUI() {
  SetText(text_Title, GameTerms::Get("Obj/Eliminate/Level/Title"));
  SetText(greyBtnText, GameTerms::Get("Obj/Eliminate/Level/Button"));
  SetText(noclaimgreyBtnText, GameTerms::Get("Obj/Eliminate/Level/Button"));
  SetText(levelText, std::to_string(currentLevel));
  RefreshExpUI();
  PlayerData* p = Player();
  int32_t need = p ? p->NextExpLevelNeedExp() : 0;
  // Capped at the requirement: with 45 collected and 30 needed the text reads "30/30" and the
  // claim button shows. With 12 it reads "12/30" and the grey button shows.
  int32_t have = std::min(p ? p->UnCollectedExp() : 0, need);
  SetText(expItemDesText, GameTerms::Get(have < need ? "Obj/Eliminate/Level/Text1" : "Obj/Eliminate/Level/Text2"));
  SetText(t_Exp, std::to_string(have) + "/" + std::to_string(need));
  Show(Go(btn_ClaimExpReward), have >= need);
  Show(Go(btn_NoClaimExpReward), have < need);
}

void TopPopup::RefreshExpUI() {
  PlayerData* p = Player();
  int32_t un = p ? p->UnCollectedExp() : 0, need = p ? p->NextExpLevelNeedExp() : 0;
  // A requirement of 0 with no experience gives a full bar through the second branch, so there is
  // no division by zero. 12 of 30 gives 0.4, and only a full bar enables claiming and the
  // particles.
  float v = un < need ? static_cast<float>(un) / static_cast<float>(need) : 1.0f;
  if (scrollBar) scrollBar->set_value(v);
  if (btn_ClaimExpReward) btn_ClaimExpReward->set_interactable(v >= 1);
  Show(particle, v >= 1);
}

void TopPopup::GetLevelReward() {
  PlayerData* p = Player();
  // Taking the level's experience comes first and decides everything after it: if it is refused,
  // there is no sound and no reward, so repeated taps cannot pay the same level twice.
  if (!p || !p->CollectedExpOneLevel()) return;
  UINeighbours::PlayEffect(&AudioClipSO::Get_EXPReward);
  GameManager* gm = GameManager::Instance();
  auto& h = ShellNeighbours::Get();
  (void)h;
  engine::GameObject* board = nullptr;
  UIPanelBase* merge = nullptr;
  // With the board panel open and active, each reward is given on its own and starts from its
  // picture in the popup. Otherwise the whole list goes out in one call from the origin.
  if (UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Merge", merge) && merge->gameObject()->activeInHierarchy())
    board = merge->gameObject();
  if (board) {
    for (size_t i = 0; i < ui_ItemGO.size() && i < spawnGO_List.size(); ++i) {
      Vector3 from = ui_ItemGO[i] ? ui_ItemGO[i]->transform()->position() : Vector3{0, 0, 0};
      gm->GiveRewardItem(spawnGO_List[i], "UpgradeReward", from, false, GameManager::kMainLine, 0);
    }
  } else {
    gm->GiveRewardItem(spawnGO_List, "UpgradeReward", Vector3{0, 0, 0}, GameManager::kMainLine);
  }
  RefreshExpUI();
  // Must come before RefreshExp, which fills the list again for the next level; cleared
  // afterwards, it could lose those new rewards.
  spawnGO_List.clear();
  Torvel::Common::SystemMonoEvent::Instance()->StartCoroutine(RefreshExp());
  // The popup stays open while the remaining experience still covers another level, so several
  // levels can be claimed in a row.
  if (p->UnCollectedExp() < p->NextExpLevelNeedExp()) UISystem::Instance()->HideUI(this);
  UIPanel_TopBanner::RaiseRefreshBanner();
}
