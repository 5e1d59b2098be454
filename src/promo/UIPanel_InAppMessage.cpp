/*
 * Queues the current in-app message when the game is free to show it, then runs the panel that
 * displays its rewards and price and carries out the purchase. TryShowPackUIAuto chooses between
 * this panel and the cross-promotion one. OnShowUI takes hold of the current pack, and
 * RefreshContent, the per-second countdown and OnBuy all work from that pack. RewardList feeds
 * both the display and the grant. The pack type selects the price widget in RefreshContent and the
 * matching way of paying in OnBuy, so the two switches have to be changed together.
 */
#include "promo/UIPanel_InAppMessage.h"

#include <algorithm>
#include <cctype>

#include "core/AudioClipSO.h"
#include "core/GameTerms.h"
#include "core/TimerSystem.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"
#include "game/Currencies.h"
#include "game/GameLoader.h"
#include "game/GameManager.h"
#include "game/MyTimer.h"
#include "game/TimeManager.h"
#include "game/TutorialHooks.h"
#include "promo/PromoCommerce.h"
#include "promo/PromoInstance.h"
#include "promo/UIPanel_CrossPromotion.h"
#include "shop/PayPackDefinition.h"
#include "ui/UINeighbours.h"
#include "ui/UISystem.h"

namespace {

using Kind = InAppMessagePackType;

// Both overloads accept null, so a widget that is not bound is simply skipped.
void Show(engine::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}
void Show(engine::Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}
void SetText(engine::Text* t, const std::string& s) {
  if (t) t->text = s;
}
// Ignores case, so "Gems" and "gems" count alike. The unsigned char parameter matters because
// tolower is undefined for negative char values.
bool IsGems(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower == "gems";
}

}  // namespace

// --- the game's queue --------------------------------------------------------------------------------

InAppMessageSystem& InAppMessageSystem::Instance() {
  return promo::Instance<InAppMessageSystem>();
}

// Returns true only when a panel was put on the wait list; false means nothing was queued and a
// later call may succeed.
bool InAppMessageSystem::TryShowPackUIAuto() {
  if (!GameLoader::IsLoadingFinish) return false;
  // The hook is optional; an empty one counts as no tutorial running.
  if (auto& tutoring = TutorialHooks::Get().isTutoring; tutoring && tutoring()) return false;
  const auto& pack = CurrentPackData();
  if (!pack) return false;
  UISystem* ui = UISystem::Instance();
  if (!ui) return false;
  if (pack->packType == Kind::CrossPromotion) {
    if (!pack->_hasCheckDownloadAsset) {
      // Set before the download starts so that repeated calls do not start it again. This happens
      // ahead of the check for open UI, so the pictures can load while another panel is up.
      pack->_hasCheckDownloadAsset = true;
      UIPanel_CrossPromotion::PrepareImages(pack);
    }
    // A cross-promotion pack is held back until its download attempt is over, so the call that
    // starts the download normally returns false and a later one queues the panel.
    if (!pack->_hasTryDownloadAsset || ui->HasUI()) return false;
    ui->AddToWaitShowList(std::make_shared<UIPanelData_CrossPromotion>(pack->id, UIShowLayer::Popup));
    return true;
  }
  if (ui->HasUI()) return false;
  ui->AddToWaitShowList(std::make_shared<UIPanelDataBase>("UIPanel_InAppMessage", UIShowLayer::Popup));
  return true;
}

// --- panel -------------------------------------------------------------------------------------------

void UIPanel_InAppMessage::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_InAppMessage> self(this);
  if (btn_close)
    btn_close->onClick.AddListener([self] {
      if (self) self->Close();
    });
}

engine::Routine UIPanel_InAppMessage::OnShowUI() {
  // The panel keeps its own hold on the pack, so later steps refer to the one shown here even if
  // the system's current pack changes.
  packData = InAppMessageSystem::Instance().CurrentPackData();
  if (packData) {
    InAppMessageSystem::Instance().SetPackShow(packData->id);
    RefreshContent();
    engine::Ref<UIPanel_InAppMessage> self(this);
    if (auto* timer = Torvel::Timer::TimerSystem::Instance())
      countDownSub_ = timer->OnUpdatePerSecond.Add([self] {
        if (self) self->RefreshCountDown();
      });
    // Granted meanwhile (a purchase answered late): the offer is no longer on sale.
    boughtSub_ = InAppMessageSystem::Instance().PackBought.Add([self](const std::string& id) {
      if (self && self->packData && self->packData->id == id) self->Close();
    });
  }
  co_await UIPanelBase::OnShowUI();
}

// Both subscriptions are given up before the base hide is awaited, while the pack is reported
// hidden only after it. Dropping the pay definition makes OnPayInfo ignore a price that arrives
// late.
engine::Routine UIPanel_InAppMessage::OnHideUI() {
  countDownSub_ = engine::Subscription{};
  boughtSub_ = engine::Subscription{};
  co_await UIPanelBase::OnHideUI();
  if (packData) InAppMessageSystem::Instance().SetPackHide(packData->id);
  m_PayDefinition.reset();
}

// Leaves out null entries, empty names and amounts below 1. The result is empty when there is no
// pack or no reward container.
std::vector<MergeRewardItem> UIPanel_InAppMessage::RewardList() const {
  std::vector<MergeRewardItem> list;
  if (!packData || !packData->RewardsContainer) return list;
  for (const auto& p : packData->RewardsContainer->Rewards())
    if (p && !p->Name().empty() && p->Num >= 1) list.emplace_back(p->Name(), p->Num);
  return list;
}

// Requires packData to be set; OnShowUI checks that before calling.
void UIPanel_InAppMessage::RefreshContent() {
  auto rewards = RewardList();
  SetText(text_title, packData->titleStr);
  SetText(text_des, packData->bodyStr);
  SetText(text_discount, GameTerms::Get("Obj/Shop/Packper/Title"));

  // Gem rewards are added up into one label instead of taking item slots: entries of 50 and 20
  // gems give "+70". Everything else goes to the item slots.
  int64_t gems = 0;
  std::vector<MergeRewardItem> shown;
  for (auto& r : rewards) {
    if (IsGems(r.name))
      gems += r.num;
    else
      shown.push_back(r);
  }
  Show(gemNumGO, gems >= 1);
  if (gems >= 1) SetText(text_gemNum, "+" + std::to_string(gems));
  for (size_t i = 0; i < uiItems.size(); ++i) {
    if (!uiItems[i]) continue;
    // At most six items are displayed, and no more than there are slots; unused slots are hidden.
    // The limit affects only the display, since OnBuy grants from the full reward list.
    bool used = i < shown.size() && i < 6;
    if (used) uiItems[i]->SetData(shown[i]);
    Show(uiItems[i], used);
  }
  // Done after the slots are switched on or off, so the grid is laid out for the slots now
  // visible.
  if (rewardGrid) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rewardGrid->gameObject()->rectTransform());

  // All price widgets are hidden first and the switch turns on the one that fits, so nothing
  // remains from a previously shown pack of another type.
  Show(costGemsGO, false);
  Show(costCoinsGO, false);
  Show(adGO, false);
  Show(text_price, false);
  switch (packData->packType) {
    case Kind::Gems:
      Show(costGemsGO, true);
      SetText(tmp_costGems, std::to_string(packData->costNum));
      break;
    case Kind::Coins:
      Show(costCoinsGO, true);
      SetText(tmp_costCoins, std::to_string(packData->costNum));
      break;
    case Kind::Pay: {
      Show(text_price, true);
      // Placeholder that stays until OnPayInfo receives a price for this pay id.
      SetText(text_price, "???");
      // Created before the price is requested because OnPayInfo compares the answer with this
      // definition, and would drop an answer that came at once if it were not in place.
      m_PayDefinition = PayPackDefinition::Create(InAppMessagePackData::SaveID_InAppMessagePack + packData->id,
                                                  packData->payID, rewards, 0, "", 0, "");
      engine::Ref<UIPanel_InAppMessage> self(this);
      PromoCommerce::RequestPrice(m_PayDefinition, [self](const std::string& payId, const std::string& price) {
        if (self) self->OnPayInfo(payId, price);
      });
      break;
    }
    case Kind::AD:
      Show(adGO, true);
      SetText(tmp_ad, GameTerms::Get("Obj/Eliminate/Engery/Text3"));
      break;
    case Kind::Free:
      Show(text_price, true);
      SetText(text_price, GameTerms::Get("Obj/Eliminate/Engery/Text3"));
      break;
    default:
      Show(text_price, true);
      SetText(text_price, "");
      break;
  }
  if (btn_Buy) {
    // The content is refreshed on each show with a pack; without removing the old listener, one
    // tap would run OnBuy several times.
    btn_Buy->onClick.RemoveAllListeners();
    engine::Ref<UIPanel_InAppMessage> self(this);
    btn_Buy->onClick.AddListener([self] {
      if (self) self->OnBuy();
    });
  }
  // Fills in the remaining time right away instead of leaving the label stale until the next
  // per-second tick.
  RefreshCountDown();
}

void UIPanel_InAppMessage::OnPayInfo(const std::string& payId, const std::string& price) {
  if (!text_price || !m_PayDefinition) return;
  // An answer for another pay id, such as one asked for by an earlier message, must not overwrite
  // this price.
  if (payId == m_PayDefinition->PayIdText()) text_price->text = price;
}

void UIPanel_InAppMessage::RefreshCountDown() {
  if (!packData) return;
  // A life time of 0 or less means no time limit: the countdown is hidden and the panel does not
  // close by itself.
  if (packData->lifeTime <= 0) {
    Show(countDownGO, false);
    return;
  }
  Show(countDownGO, true);
  engine::TimeSpan left = packData->ShowEndDate - TimeManager::UtcNow();
  // Closes only once the end has passed; with exactly zero time left the label is still updated,
  // and a later tick closes the panel.
  if (left.Ticks() < 0) {
    Close();
    return;
  }
  SetText(text_countDown, MyTimer::ReturnTextUntilSecond_MaxShowTwo(left));
}

// Start position handed over with the rewards; the zero vector is used when no grid is bound.
engine::Vector3 UIPanel_InAppMessage::GridPosition() const {
  return rewardGrid ? rewardGrid->transform()->position() : engine::Vector3{};
}

void UIPanel_InAppMessage::Close() {
  if (auto* ui = UISystem::Instance()) ui->HideUI(this);
}

void UIPanel_InAppMessage::OnBuy() {
  UINeighbours::PlayEffect(&AudioClipSO::Button);
  if (!packData) return;
  // Local copies of the pack and its rewards are what the ad callbacks capture, so they do not
  // depend on the panel still existing.
  auto pack = packData;
  auto rewards = RewardList();
  auto* gm = GameManager::Instance();
  // Captures this directly, so it may only be called within OnBuy itself; the ad path, which
  // finishes later, has its own callback.
  auto grant = [gm, rewards, this] {
    if (gm && !rewards.empty()) gm->GiveRewardItem(rewards, "iam", GridPosition(), GameManager::kMainLine);
  };
  switch (pack->packType) {
    case Kind::Gems:
    case Kind::Coins: {
      CurrencyID id = pack->packType == Kind::Gems ? CurrencyID::Gems : CurrencyID::Coins;
      // Checked before anything is granted. When the balance is too low the player is told and the
      // panel stays open with the pack uncollected.
      if (!Currencies::CanAfford(id, pack->costNum)) {
        Currencies::NotEnoughCoinsOrGems(id);
        return;
      }
      grant();
      // A cost of 0 skips the spending step, yet the rewards are still granted and the pack is
      // still marked collected.
      if (pack->costNum > 0) Currencies::Spend(id, pack->costNum, "iam");
      InAppMessageSystem::Instance().SetPackCollect(pack->id, 0, true);
      Close();
      break;
    }
    case Kind::Pay: {
      if (!m_PayDefinition) return;
      engine::Ref<UIPanel_InAppMessage> self(this);
      auto def = m_PayDefinition;
      // Billing's grant step marks the message bought; the callback only closes the panel.
      PromoCommerce::Purchase(def, GridPosition(), [self] {
        if (self) self->Close();
      });
      break;
    }
    case Kind::AD: {
      engine::Ref<UIPanel_InAppMessage> self(this);
      engine::Vector3 from = btn_Buy ? btn_Buy->transform()->position() : engine::Vector3{};
      PromoCommerce::PlayAd(
          from, kAdTag,
          [self, pack, rewards] {
            // The game manager is fetched again because the ad ends later. If the panel is gone by
            // then, the rewards are still given, starting from the zero vector, and the pack is
            // still marked collected.
            if (auto* g = GameManager::Instance(); g && !rewards.empty())
              g->GiveRewardItem(rewards, "iam", self ? self->GridPosition() : engine::Vector3{},
                                GameManager::kMainLine);
            InAppMessageSystem::Instance().SetPackCollect(pack->id, 0, true);
            if (self) self->Close();
          },
          [rewards] {
            // After a failed ad the pack is not marked collected and the panel is not closed here,
            // so the offer can be tried again.
            if (auto* g = GameManager::Instance()) g->PlayAdFail(rewards, kAdTag);
          });
      break;
    }
    case Kind::Free:
      grant();
      InAppMessageSystem::Instance().SetPackCollect(pack->id, 0, true);
      Close();
      break;
    default:
      // A type without a case of its own grants nothing; the current pack is cleared and the panel
      // closes.
      InAppMessageSystem::Instance().CleanCurrentPack();
      Close();
      break;
  }
}

void UIPanel_InAppMessage::Register() {
  using engine::ScriptRegistry;
  // Makes repeated calls harmless: once the panel is registered, neither script is registered or
  // bound a second time.
  if (ScriptRegistry::Find("UIPanel_InAppMessage")) return;
  auto cell = ScriptRegistry::Register<UI_InAppMessageReward>("UI_InAppMessageReward");
  RewardCell::BindWidgets(cell);
  ScriptRegistry::Register<UIPanel_InAppMessage>("UIPanel_InAppMessage")
      .Bind("text_title", &UIPanel_InAppMessage::text_title)
      .Bind("text_des", &UIPanel_InAppMessage::text_des)
      .Bind("btn_close", &UIPanel_InAppMessage::btn_close)
      .Bind("countDownGO", &UIPanel_InAppMessage::countDownGO)
      .Bind("text_countDown", &UIPanel_InAppMessage::text_countDown)
      .Bind("gemNumGO", &UIPanel_InAppMessage::gemNumGO)
      .Bind("text_gemNum", &UIPanel_InAppMessage::text_gemNum)
      .Bind("text_discount", &UIPanel_InAppMessage::text_discount)
      .Bind("text_discount_suffix", &UIPanel_InAppMessage::text_discount_suffix)
      .Bind("rewardGrid", &UIPanel_InAppMessage::rewardGrid)
      .Bind("btn_Buy", &UIPanel_InAppMessage::btn_Buy)
      .Bind("text_price", &UIPanel_InAppMessage::text_price)
      .Bind("costGemsGO", &UIPanel_InAppMessage::costGemsGO)
      .Bind("tmp_costGems", &UIPanel_InAppMessage::tmp_costGems)
      .Bind("costCoinsGO", &UIPanel_InAppMessage::costCoinsGO)
      .Bind("tmp_costCoins", &UIPanel_InAppMessage::tmp_costCoins)
      .Bind("adGO", &UIPanel_InAppMessage::adGO)
      .Bind("tmp_ad", &UIPanel_InAppMessage::tmp_ad)
      .BindList("uiItems", &UIPanel_InAppMessage::uiItems);
}
