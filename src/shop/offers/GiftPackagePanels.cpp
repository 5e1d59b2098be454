/*
 * Fills and runs the gift popups. Each showing reads the head of the queue, fills the widgets from
 * its row, builds the pack to sell and asks billing for the store's price. The Buy button, the
 * countdown and the GiftBought event all lead to one end step, which runs once per showing, moves
 * the queue on if the shown gift still heads it and hides the popup after a delay. The popup
 * classes differ only in small overrides and in the widgets bound at registration.
 */
#include "shop/offers/GiftPackagePanels.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "board/panels/PanelAssets.h"
#include "core/AudioClipSO.h"
#include "core/BoardText.h"
#include "core/GameTerms.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/MainThread.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"
#include "game/GameManager.h"
#include "game/MyTimer.h"
#include "game/TimeManager.h"
#include "sdk/RemoteConfigSystem.h"
#include "shop/Billing.h"
#include "shop/PayPackDefinition.h"
#include "shop/offers/GiftPackageManager.h"
#include "shop/offers/OffersLinks.h"
#include "ui/UINeighbours.h"
#include "ui/UISystem.h"
#include "ui/UI_Manager.h"

namespace {

// Null is allowed here and in SetText, because a layout may lack widgets that the shared code
// fills; a state that already matches is not set again.
void Show(engine::GameObject* go, bool on) {
  if (go && go->activeSelf() != on) go->SetActive(on);
}
void Show(engine::Component* c, bool on) {
  if (c) Show(c->gameObject(), on);
}
void SetText(engine::Text* t, const std::string& s) {
  if (t) t->text = s;
}
std::string Dollars(float f) {
  return "$" + Torvel::Purchase::FloatText(f);
}

// DestroyImmediate is needed: the loop ends on childCount, which a deferred destroy would not
// lower within the loop.
void ClearChildren(engine::Transform* t) {
  if (!t) return;
  while (t->childCount() > 0) engine::Object::DestroyImmediate(t->GetChild(t->childCount() - 1)->gameObject());
}

void PlaceIcon(const MergeRewardItem& reward, engine::Transform* parent) {
  if (auto* icon = PanelAssets::ItemIcon(reward.ShowRewardPrefabName(), parent, 150)) {
    auto* r = icon->rectTransform();
    r->pivot = {0.5f, 0.5f};
    r->sizeDelta = {150, 150};
    r->anchoredPosition = {0, 0};
  }
}

}  // namespace

// --- rules -----------------------------------------------------------------------------------------

bool GiftOfferRules::IsGems(const std::string& name) {
  std::string lower = name;
  // Each byte passes through unsigned char because std::tolower is undefined for negative values,
  // which a plain char can hold in a non-ASCII name.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower == "gems";
}

// Changes the given row in place. "payid" is applied before "items" is looked at, so a bad list
// does not undo a good id. Applying the same text twice gives the same row, since the lists are
// cleared and not appended to.
void GiftOfferRules::ApplyStarterRemote(GiftPackageDefinition& gift, const std::string& remoteText) {
  if (remoteText.empty()) return;
  // With exceptions off, bad JSON comes back as a discarded value, which the next test catches.
  nlohmann::json j = nlohmann::json::parse(remoteText, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    engine::Debug::LogError("[starter_package] the remote value is not a JSON object; the sheet's gift " +
                            std::to_string(gift.GiftId) + " is kept: " + remoteText);
    return;
  }
  // A text is taken as it is and a whole number as its digits, so 45 and "45" give the same id;
  // 4.5 or true is logged and ignored.
  if (auto it = j.find("payid"); it != j.end()) {
    if (it->is_string())
      gift.UnityID = it->get<std::string>();
    else if (it->is_number_integer())
      gift.UnityID = std::to_string(it->get<int64_t>());
    else
      engine::Debug::LogError(
          "[starter_package] \"payid\" is neither a text nor a whole number; the sheet's id is kept");
  }
  auto it = j.find("items");
  if (it == j.end()) return;
  if (!it->is_array()) {
    engine::Debug::LogError("[starter_package] \"items\" is not a list; the sheet's rewards are kept");
    return;
  }
  // Cleared only once "items" is known to be a list, so the early returns above leave the sheet's
  // rewards whole.
  gift.CoinOrGemRewardList.clear();
  gift.ItemRewardList.clear();
  for (auto& e : *it) {
    if (!e.is_string()) continue;
    const std::string s = e.get<std::string>();
    size_t comma = s.find(',');
    // An entry needs exactly one comma: "gems,50" gives 50 gems, while "gems" and "gems,50,1" are
    // skipped without stopping the rest of the list.
    if (comma == std::string::npos || s.find(',', comma + 1) != std::string::npos) continue;
    int32_t count = 0;
    if (!BoardText::TryInt(s.substr(comma + 1), count)) continue;
    // Gems in whatever letter case go to the currency list; every other name, coins included, goes
    // to the item list.
    MergeRewardItem r(s.substr(0, comma), count);
    (IsGems(r.name) ? gift.CoinOrGemRewardList : gift.ItemRewardList).push_back(r);
  }
}

// --- the shared popup ------------------------------------------------------------------------------

void UIPanel_GiftPackageBase::OnInitUI() {
  UIPanelBase::OnInitUI();
  Show(uINovicePackageItem, false);
  // The callbacks hold a Ref and test it before use, since a click, a purchase answer or a delayed
  // hide may arrive when the popup is gone.
  engine::Ref<UIPanel_GiftPackageBase> self(this);
  if (btn_close)
    btn_close->onClick.AddListener([self] {
      if (self) self->HideUI();
    });
  if (btn_Buy)
    btn_Buy->onClick.AddListener([self] {
      if (self) self->OnBuy();
    });
  timeOutOrBuyCB = [self](const std::shared_ptr<PayPackDefinition>&) {
    if (self) self->RunEndStep();
  };
  // A purchase granted while the popup is open (answered late, or re-delivered at this start)
  // ends the offer here too, whoever started it.
  GiftPackageManager::GiftBought().Add(
      [self](int32_t giftId) {
        // m_LevelIndex keeps its value after the popup closes, so the id alone could match in a
        // hidden popup; the active test keeps that one from running the end step.
        if (self && giftId == self->m_LevelIndex && self->gameObject()->activeInHierarchy()) self->RunEndStep();
      },
      *this);
}

engine::DateTimeOffset UIPanel_GiftPackageBase::WindowEnd() const {
  return GiftPackageManager::Instance().PushGiftEndTime;
}

// An empty queue gives id -1, and an id without a row leaves m_GiftDefinition null;
// RefreshPackageUI then fills nothing. The remote value is written to the row before the row is
// shown, so texts, rewards and product id all agree with it.
void UIPanel_GiftPackageBase::ReadShownGift() {
  auto& queue = GiftPackageManager::Instance().GiftIndexList;
  m_LevelIndex = queue.empty() ? -1 : queue.front();
  auto* gift = GiftPackageDefinition::Find(m_LevelIndex);
  if (gift && IsStarter())
    GiftOfferRules::ApplyStarterRemote(
        *gift, Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_String("starter_package"));
  m_GiftDefinition = gift;
}

void UIPanel_GiftPackageBase::SetCountDown() {
  engine::TimeSpan left = timeOffset - TimeManager::UtcNow();
  SetText(text_countDown, MyTimer::ReturnTextUntilSecond_MaxShowTwo(left));
}

// The order matters: endRan_ is rearmed for this showing, the old pack is dropped so that a
// missing gift leaves nothing to buy, and the gift is read before RefreshPackageUI builds the new
// pack from it. The local price stays on show until billing answers.
void UIPanel_GiftPackageBase::PrepareShowing() {
  endRan_ = false;
  timer = 0;
  m_PayDefinition.reset();
  ReadShownGift();
  RefreshPackageUI();
  timeOffset = WindowEnd();
  SetCountDown();
  if (!m_PayDefinition) return;
  engine::Ref<UIPanel_GiftPackageBase> self(this);
  Billing::Instance().SearchPriceInfoAsync_One(m_PayDefinition, [self](const BillingPriceInfo& info) {
    if (self) self->OnPayInfo(info);
  });
}

// PrepareShowing runs once on either path; FillsBeforeShow only decides whether the base show step
// starts with the widgets already filled.
engine::Routine UIPanel_GiftPackageBase::OnShowUI() {
  if (FillsBeforeShow()) PrepareShowing();
  co_await UIPanelBase::OnShowUI();
  if (!FillsBeforeShow()) PrepareShowing();
}

// Grows the list up to the index by copying the template: with no cells yet, index 2 makes three.
// The copies are kept and reused by later showings. Without a template the answer is nullptr,
// which FillRewards accepts.
UINovicePackageItem* UIPanel_GiftPackageBase::CellAt(size_t index) {
  while (uINovicePackageItems.size() <= index) {
    if (!uINovicePackageItem) return nullptr;
    auto* go = engine::GameObject::Instantiate(*uINovicePackageItem->gameObject(), rewardGrid);
    uINovicePackageItems.push_back(go->GetComponent<UINovicePackageItem>());
  }
  return uINovicePackageItems[index];
}

// Never copies, so rewards past the layout's own cells get nullptr and stay unshown.
UINovicePackageItem* UIPanel_NovicePackage2::CellAt(size_t index) {
  return index < uINovicePackageItems.size() ? uINovicePackageItems[index] : nullptr;
}

// Returns the currency rewards first and then the items. RefreshPackageUI puts this list into the
// pack, so it must hold every reward, shown or not.
std::vector<MergeRewardItem> UIPanel_GiftPackageBase::FillRewards(const GiftPackageDefinition& gift) {
  std::vector<MergeRewardItem> all;
  for (auto& r : gift.CoinOrGemRewardList) {
    if (GiftOfferRules::IsGems(r.name)) SetText(text_gemNum, "+" + std::to_string(r.num));
    all.push_back(r);
  }
  // One past the last cell filled. With 3 rewards and 5 cells kept from an earlier showing it ends
  // at 3, and cells 3 and 4 are hidden below.
  size_t shown = 0;
  for (size_t i = 0; i < gift.ItemRewardList.size(); ++i) {
    const auto& r = gift.ItemRewardList[i];
    // A reward beyond the layout's cells is still sold and granted, just not shown.
    if (auto* cell = CellAt(i)) {
      if (rewardGrid && cell->transform()->parent() != rewardGrid) cell->transform()->SetParent(rewardGrid, false);
      Show(cell, true);
      cell->SetData(r);
      shown = i + 1;
    }
    all.push_back(r);
  }
  for (size_t i = shown; i < uINovicePackageItems.size(); ++i) Show(uINovicePackageItems[i], false);
  if (rewardGrid) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rewardGrid->gameObject()->rectTransform());
  return all;
}

void UIPanel_GiftPackageBase::RefreshPackageUI() {
  if (!m_GiftDefinition) return;
  const GiftPackageDefinition& g = *m_GiftDefinition;
  SetText(text_des, GameTerms::Get(DescriptionKey()));
  SetText(text_title, GameTerms::Get(g.GiftName));
  if (ShowsOriginalPrice()) SetText(text_originalPrice, Dollars(g.OriginalPrice));
  SetText(text_price, Dollars(g.Cost));
  // The share of the original price still to pay: 5 against 20 gives 0.25. A gift without an
  // original price counts as 1.0, which also avoids dividing by zero.
  double ratio = g.OriginalPrice > 0 ? static_cast<double>(g.Cost) / g.OriginalPrice : 1.0;
  SetText(text_discount, GameManager::GetDiscountTxt(ratio));
  SetText(text_discount_suffix, GameTerms::Get("Obj/Shop/Title/Part2Text5"));
  auto rewards = FillRewards(g);
  // The pack carries the gift's SaveID because OnGiftBought matches a granted pack to its queued
  // gift by that id.
  m_PayDefinition = std::make_shared<PayPackDefinition>(g.SaveID, g.UnityID, rewards, g.Cost, "", 0, "");
  m_PayDefinition->GooglePlayProductID = g.GooglePlayID;
  m_PayDefinition->AppleProductID = g.AppleID;
}

// An answer may belong to a pack of an earlier showing, so its id must match the current one. An
// empty price leaves the local dollar text in place.
void UIPanel_GiftPackageBase::OnPayInfo(const BillingPriceInfo& info) {
  if (!text_price || !m_PayDefinition) return;
  if (info.UnityID() == m_PayDefinition->UnityID && !info.Price.empty()) text_price->text = info.Price;
}

void UIPanel_GiftPackageBase::Update() {
  Tick(engine::Time::deltaTime);
}

// Taking off 1 instead of zeroing the timer keeps the remainder: frames of 0.4 s reach 1.2, fire
// once and leave 0.2. A long frame still fires once per call, and the countdown stays right
// because it is worked out from the end time, not from the ticks.
void UIPanel_GiftPackageBase::Tick(float deltaTime) {
  timer += deltaTime;
  if (timer < 1) return;
  timer -= 1;
  if (!text_countDown) return;
  engine::TimeSpan left = timeOffset - TimeManager::UtcNow();
  // The time left stays negative while the popup waits to be hidden, so endRan_ is tested too. At
  // exactly zero the offer still runs.
  if (left.Ticks() < 0 && !endRan_) RunEndStep();
  SetCountDown();
}

void UIPanel_GiftPackageBase::OnBuy() {
  UINeighbours::PlayEffect(&AudioClipSO::Button);
  if (!m_PayDefinition) return;
  // Bought already (or gone from the queue): the popup closes rather than sell the gift twice.
  if (!GiftPackageManager::Instance().IsQueued(m_LevelIndex)) {
    engine::Debug::Log("[GiftPackage] gift " + std::to_string(m_LevelIndex) +
                       " is no longer on sale; its popup closes");
    RunEndStep();
    return;
  }
  engine::Vector3 from = rewardGrid ? rewardGrid->position() : engine::Vector3{};
  // The same purchase can be reported by this callback and by the GiftBought event; whichever
  // comes second finds endRan_ set and does nothing.
  Billing::Instance().TryMakePurchase(m_PayDefinition, from, timeOutOrBuyCB);
}

// PrepareShowing alone clears the flag, so a timeout and a purchase in the same showing cannot
// move the queue twice.
void UIPanel_GiftPackageBase::RunEndStep() {
  if (endRan_) return;
  endRan_ = true;
  auto& m = GiftPackageManager::Instance();
  auto& q = m.GiftIndexList;
  // Billing may already have taken 1001 out of the queue, so the shown id is tested as well as the
  // queue.
  if (IsStarter() && (m_LevelIndex == 1001 || std::find(q.begin(), q.end(), 1001) != q.end()))
    OffersLinks::Get().refreshTopBanner();
  // A purchase already took the gift out of the queue as billing granted it; a second gift waiting
  // behind it is not touched.
  if (!q.empty() && q.front() == m_LevelIndex) m.PushNextGiftPackage();
  UI_Manager::InvokeRefreshEvent("", "RefreshEvent_ResetCheckActivity");
  engine::Ref<UIPanel_GiftPackageBase> self(this);
  // The popup stays on screen for the delay, and the Ref covers the case that it is gone by then.
  engine::MainThread::Post(
      [self] {
        if (self) self->HideUI();
      },
      1500);
}

// The "UnFoldControl" refresh is raised from the callback handed to UISystem, not directly here,
// so without a UISystem neither happens.
void UIPanel_GiftPackageBase::HideUI() {
  if (auto* ui = UISystem::Instance())
    ui->HideUI(this, [](Torvel::UI::UIBase*) { UI_Manager::InvokeRefreshEvent("", "UnFoldControl"); });
}

// Needs m_LevelIndex from an earlier ReadShownGift; at its initial -1 there is normally no row to
// change. Only the row is updated, not the texts or a pack already built.
void UIPanel_NovicePackage::GetRemoteData() {
  if (auto* gift = GiftPackageDefinition::Find(m_LevelIndex))
    GiftOfferRules::ApplyStarterRemote(
        *gift, Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_String("starter_package"));
}

void UIPanel_NovicePackage2::TryGetRemoteData() {
  if (auto* gift = GiftPackageDefinition::Find(m_LevelIndex))
    GiftOfferRules::ApplyStarterRemote(
        *gift, Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_String("starter_package"));
}

// --- the pushed gift -------------------------------------------------------------------------------

engine::DateTimeOffset UIPanel_push1Package::WindowEnd() const {
  // This end comes from the link and not from the queue, so PushGiftEndTime has no effect on this
  // popup's countdown.
  return OffersLinks::Get().remoteGiftEndTime();
}

// Currency and items share one run of slots, currency first. Rewards beyond the last slot are
// still returned and so still go into the pack.
std::vector<MergeRewardItem> UIPanel_push1Package::FillRewards(const GiftPackageDefinition& gift) {
  std::vector<MergeRewardItem> all = gift.CoinOrGemRewardList;
  all.insert(all.end(), gift.ItemRewardList.begin(), gift.ItemRewardList.end());
  // Replaces the discount text that RefreshPackageUI set just before calling this, so that call
  // has to stay after its own discount line.
  SetText(text_discount,
          GameManager::GetDiscountStrWhith_N(gift.OriginalPrice > 0 ? gift.Cost / gift.OriginalPrice : 1.0));
  for (size_t i = 0; i < itemLists.size(); ++i) {
    engine::GameObject* slot = itemLists[i];
    if (!slot) continue;
    // Slots beyond the rewards are hidden, and a slot's icon of an earlier showing goes.
    bool used = i < all.size();
    Show(slot, used);
    engine::Transform* root = slot->transform()->Find("IconRoot");
    ClearChildren(root);
    if (!used) continue;
    if (root) PlaceIcon(all[i], root);
    if (engine::Transform* num = slot->transform()->Find("text_Num"))
      SetText(num->gameObject()->GetComponent<engine::Text>(), "X" + std::to_string(all[i].num));
  }
  if (rewardGrid) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rewardGrid->gameObject()->rectTransform());
  return all;
}

// --- registration ----------------------------------------------------------------------------------

namespace {
// Binds the widgets common to all popups and returns the entry, so that callers can chain their
// own. The pointers name base class fields, and ".template" is required because the entry's type
// depends on P.
template <class P>
engine::ScriptRegistry::Entry<P> RegisterPopup(const char* name) {
  using B = UIPanel_GiftPackageBase;
  using engine::Text;
  auto e = engine::ScriptRegistry::Register<P>(name);
  e.template Bind<UINovicePackageItem>("uINovicePackageItem", &B::uINovicePackageItem)
      .template Bind<Text>("text_title", &B::text_title)
      .template Bind<Text>("text_des", &B::text_des)
      .template Bind<Text>("text_price", &B::text_price)
      .template Bind<Text>("text_countDown", &B::text_countDown)
      .template Bind<Text>("text_discount", &B::text_discount)
      .template Bind<engine::Transform>("rewardGrid", &B::rewardGrid)
      .template Bind<engine::Button>("btn_close", &B::btn_close)
      .template Bind<engine::Button>("btn_Buy", &B::btn_Buy);
  return e;
}
}  // namespace

void UIPanel_GiftPackageBase::Register() {
  using engine::ScriptRegistry;
  using B = UIPanel_GiftPackageBase;
  using engine::Text;
  // This one name stands for the whole set, which makes a second call harmless; it must remain
  // among the names registered below.
  if (ScriptRegistry::Find("UIPanel_General1Package")) return;
  auto cell = ScriptRegistry::Register<UINovicePackageItem>("UINovicePackageItem");
  RewardCell::BindWidgets(cell);
  // Adds the two texts that the pushed gift's layout is not bound to; there they stay null and
  // SetText skips them.
  auto timed = [](auto e) {
    e.template Bind<Text>("text_gemNum", &B::text_gemNum)
        .template Bind<Text>("text_discount_suffix", &B::text_discount_suffix);
  };
  timed(RegisterPopup<UIPanel_General1Package>("UIPanel_General1Package"));
  timed(RegisterPopup<UIPanel_General2Package>("UIPanel_General2Package"));
  timed(RegisterPopup<UIPanel_General3Package>("UIPanel_General3Package"));
  timed(RegisterPopup<UIPanel_General4Package>("UIPanel_General4Package")
            .template Bind<Text>("text_originalPrice", &B::text_originalPrice));
  timed(RegisterPopup<UIPanel_DressUpPackage>("UIPanel_DressUpPackage"));
  timed(RegisterPopup<UIPanel_GourmetPackage>("UIPanel_GourmetPackage"));
  timed(RegisterPopup<UIPanel_NovicePackage>("UIPanel_NovicePackage")
            .template Bind<Text>("text_originalPrice", &B::text_originalPrice));
  // The cells come from the layout here, as this class's CellAt makes none.
  timed(RegisterPopup<UIPanel_NovicePackage2>("UIPanel_NovicePackage2")
            .template BindList<UINovicePackageItem>("uINovicePackageItems", &B::uINovicePackageItems));
  RegisterPopup<UIPanel_push1Package>("UIPanel_push1Package")
      .template Bind<Text>("text_originalPrice", &B::text_originalPrice)
      .template BindList<engine::GameObject>("itemLists", &UIPanel_push1Package::itemLists);
}
