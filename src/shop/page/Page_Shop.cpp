/*
 * Runs two hosts of one kind of shop container: a page in the pager and a popup opened at a chosen
 * section. Page_Shop only prepares its stock until the pager comes near, then builds and from then
 * on rebuilds on each refreshShopAction. UI_InternalShop listens to the same action but reacts
 * only while active. Both switch scroll inertia off, fill the container, have it calculate its
 * section positions, and switch inertia back on a second later. RewardItem, at the end, makes a
 * reward's picture grow into view.
 */
#include "shop/page/Page_Shop.h"

#include "core/AssetSystem.h"
#include "core/SystemMonoEvent.h"
#include "engine/Application.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "game/GameManager.h"
#include "game/PlayerData.h"
#include "shop/ShopSystem.h"
#include "shop/page/ShopPageWidgets.h"
#include "shop/page/UI_ShopContainer.h"
#include "shop/page/UI_Shop_StockSections.h"
#include "ui/HVPageView.h"
#include "ui/UIHooks.h"
#include "ui/UISystem.h"

using namespace shoppage;

namespace {
// A static inside the function is created on first use, so it does not depend on the order in
// which files set up their globals.
engine::Ref<Page_Shop>& PageRef() {
  static engine::Ref<Page_Shop> r;
  return r;
}

// The routine runs on a shared host, not on the page, so it can outlast the page; OnShowShop
// therefore tests its Ref after each wait. Without a host the routine is dropped.
void StartOnHost(engine::Routine r) {
  if (auto* host = Torvel::Common::SystemMonoEvent::Instance()) host->StartCoroutine(std::move(r));
}
}  // namespace

// --- the page ---------------------------------------------------------------------------------

void Page_Shop::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("Page_Shop")) return;
  ScriptRegistry::Register<Page_Shop>("Page_Shop")
      .Field("openUIType", &Page_Shop::openUIType)
      .Bind("scrollView", &Page_Shop::scrollView)
      .Bind("uI_ShopContainer", &Page_Shop::uI_ShopContainer);
}

Page_Shop* Page_Shop::Instance() {
  return PageRef().get();
}

void Page_Shop::Awake() {
  UIPanelBase::Awake();
  PageRef() = this;
}

void Page_Shop::OnDestroy() {
  // Cleared only if it still points here: a newer page may have registered itself in Awake before
  // this one is destroyed.
  if (PageRef().get() == this) PageRef().reset();
}

void Page_Shop::OnInitUI() {
  UIPanelBase::OnInitUI();
  uiType = UIType::Popup;
  engine::Ref<Page_Shop> self(this);
  // Once built, the page rebuilds on every stock change, also while another page is in view.
  shopSub_ = ShopSystem::Instance().refreshShopAction.Add([self] {
    if (!self) return;
    if (self->built_ || Near())
      self->Build();
    else
      PrepareStock();
  });
  // The day's turn is watched from the start, as a built page does.
  if (uI_ShopContainer) uI_ShopContainer->canUpdateDate = true;
  if (Near())
    Build();
  else
    PrepareStock();
}

// Pages 0 and 1 count as near. With no pager, or a negative page number, the answer is false and
// only the stock is prepared.
bool Page_Shop::Near() {
  HVPageView* pager = HVPageView::current.get();
  return pager && pager->CurrentPage() >= 0 && pager->CurrentPage() <= 1;
}

void Page_Shop::Build() {
  // Set before the routine starts, so ComeNear does not start a second build while the first is
  // still loading.
  built_ = true;
  StartOnHost(OnShowShop());
}

void Page_Shop::ComeNear() {
  // Before initialisation nothing is done, as OnInitUI makes the same choice between building and
  // preparing itself.
  if (IsInit && !built_) Build();
}

// Brings the shop's data up to date without building any widgets. Expired entries are cleared
// before the lists are requested, and the red point comes last, because it is worked out from the
// daily packs as they stand after those steps.
void Page_Shop::PrepareStock() {
  ShopSystem& shop = ShopSystem::Instance();
  shop.ClearTimeoutData();
  if (GameManager::Exists() && GameManager::Instance()->playerData)
    GameManager::Instance()->playerData->TryRefreshBuyADTimeData();
  shop.InitOfferList();
  shop.GetMainLineTaskList();
  shop.GetDiscountList();
  UI_Shop_Daily::RefreshRedPointState().Invoke(UI_Shop_Daily::AnyFreeOrAdvertLeft(shop.dailyPackDataList));
}

engine::Routine Page_Shop::OnShowShop() {
  engine::Ref<Page_Shop> self(this);
  if (!uI_ShopContainer) co_return;
  // With inertia on, a scroll still gliding would keep moving the content while it is being
  // rebuilt.
  if (scrollView) scrollView->inertia = false;
  co_await uI_ShopContainer->RefreshShopUI(kTopNone);
  if (!self || !self->uI_ShopContainer) co_return;
  co_await self->uI_ShopContainer->CalculateCoinsOrGemsPosition();
  if (!self) co_return;
  self->Invoke(
      [self] {
        if (self) self->Resume();
      },
      1.0f);
}

void Page_Shop::RefreshLanguageText() {
  // A page not built yet is built in the language of its day.
  if (uI_ShopContainer && built_) StartOnHost(uI_ShopContainer->RefreshShopUI(kTopNone));
}

float Page_Shop::ReferenceHeight(float width, float height) {
  // The canvas's own reference height (1080 x 1920), or the screen's when it is relatively taller.
  constexpr float kRefHeight = 1920, kRefWidth = 1080;
  float ref = kRefHeight;
  // A screen of 1440 x 3200 is relatively taller than 1080 x 1920 (1.67 against 1.33), so the
  // result is 3200 * 1080 / 1440 = 2400. At 1440 x 2560 the ratios are equal and 1920 stays. A
  // width of zero also keeps 1920 and avoids the division.
  if (width > 0 && height / kRefHeight > width / kRefWidth) ref = height * kRefWidth / width;
  return ref;
}

engine::Routine Page_Shop::LocalPosition(int32_t topResource, bool isWait) {
  engine::Ref<Page_Shop> self(this);
  if (isWait) co_await engine::WaitForSeconds{0.5f};
  if (!self || !self->uI_ShopContainer) co_return;
  float ref =
      ReferenceHeight(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
  float offset = 0;
  if (self->scrollView)
    if (auto* rt = self->scrollView->gameObject()->rectTransform()) offset = rt->sizeDelta.y;
  self->scrollViewHeight = ref + offset - UIHooks::BottomAdaptY();
  // Just the gem and coin sections have a target to look up; other values scroll to position 0.
  float target = (topResource == kTopGem || topResource == kTopCoin)
                     ? self->uI_ShopContainer->TargetFor(topResource, self->scrollViewHeight)
                     : 0;
  self->uI_ShopContainer->CalculatePosition(target);
  co_await engine::NextFrame{};
}

void Page_Shop::Resume() {
  if (scrollView) scrollView->inertia = true;
}

// --- the in-game shop ---------------------------------------------------------------------------

void UI_InternalShop::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UI_InternalShop")) return;
  ScriptRegistry::Register<UI_InternalShop>("UI_InternalShop")
      .Field("openUIType", &UI_InternalShop::openUIType)
      .Bind("btn_Close", &UI_InternalShop::btn_Close)
      .Bind("scrollView", &UI_InternalShop::scrollView)
      .Bind("uI_ShopContainer", &UI_InternalShop::uI_ShopContainer);
}

void UI_InternalShop::OnInitUI() {
  UIPanelBase::OnInitUI();
  uiType = UIType::Popup;
  engine::Ref<UI_InternalShop> self(this);
  shopSub_ = ShopSystem::Instance().refreshShopAction.Add([self] {
    // An inactive popup can skip the change, since OnShowUI refills the container at its next
    // opening.
    if (!self || !self->gameObject()->activeInHierarchy()) return;
    // A change announced while the popup is being opened goes to the section it is opened on.
    int32_t type = self->openUIType;
    if (auto* data = dynamic_cast<InternalShopData*>(self->UIPanelData.get())) type = data->openUIType;
    if (type != self->openUIType)
      self->StartCoroutine(self->RefreshShopUI(type, false));
    else
      self->StartCoroutine(self->RestockInPlace());
  });
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      if (self) self->CloseButton();
    });
}

engine::Routine UI_InternalShop::OnShowUI() {
  engine::Ref<UI_InternalShop> self(this);
  if (scrollView) scrollView->inertia = false;
  // Without data of this type, the section from the last opening is kept.
  if (auto* data = dynamic_cast<InternalShopData*>(UIPanelData.get())) openUIType = data->openUIType;
  co_await RefreshShopUI(openUIType, false);
  if (!self) co_return;
  co_await self->UIPanelBase::OnShowUI();
}

// The second parameter is unnamed and has no effect.
engine::Routine UI_InternalShop::RefreshShopUI(int32_t type, bool) {
  engine::Ref<UI_InternalShop> self(this);
  if (!uI_ShopContainer) co_return;
  co_await uI_ShopContainer->RefreshShopUI(type);
  if (!self || !self->uI_ShopContainer) co_return;
  co_await self->uI_ShopContainer->CalculateCoinsOrGemsPosition();
  if (!self) co_return;
  self->LocalPosition(type);
  self->Invoke(
      [self] {
        if (self) self->Resume();
      },
      1.0f);
  // Stored only at the end. Until then openUIType differs from the requested type, which is how
  // the stock listener recognises an opening under way and repeats the full refresh.
  self->openUIType = type;
}

// Leaves out LocalPosition, unlike RefreshShopUI, so a stock change does not scroll the player
// away from where they are.
engine::Routine UI_InternalShop::RestockInPlace() {
  engine::Ref<UI_InternalShop> self(this);
  if (!uI_ShopContainer) co_return;
  co_await uI_ShopContainer->RefreshShopUI(openUIType);
  if (self && self->uI_ShopContainer) co_await self->uI_ShopContainer->CalculateCoinsOrGemsPosition();
}

void UI_InternalShop::LocalPosition(int32_t topResource) {
  if (!uI_ShopContainer) return;
  scrollViewHeight = 0;
  if (scrollView)
    if (auto* rt = scrollView->gameObject()->rectTransform()) scrollViewHeight = rt->rect().height;
  uI_ShopContainer->CalculatePosition(uI_ShopContainer->TargetFor(topResource, scrollViewHeight));
}

void UI_InternalShop::CloseButton() {
  UISystem::Instance()->HideUI(this);
}

void UI_InternalShop::Resume() {
  if (scrollView) scrollView->inertia = true;
}

void UI_InternalShop::Open(int32_t type) {
  UISystem* ui = UISystem::Instance();
  if (!ui) return;
  UI_InternalShop* open = nullptr;
  if (ui->TryGetUIOnlyOpen("UI_InternalShop", open) && open && open->gameObject()->activeInHierarchy()) {
    // The popup's data must change too: the stock listener compares it with openUIType, and an old
    // value would send the next refresh back to the earlier section.
    if (auto* data = dynamic_cast<InternalShopData*>(open->UIPanelData.get())) data->openUIType = type;
    open->StartCoroutine(open->RefreshShopUI(type, false));
    return;
  }
  ui->ShowUI(std::make_shared<InternalShopData>(type));
}

// --- reward picture ------------------------------------------------------------------------------

void RewardItem::Create(const MergeRewardItem& reward) {
  if (reward.name.empty()) return;
  // The picture goes under partentTF if one is set, otherwise under this object itself.
  engine::GameObject* icon = LoadRewardPicture(reward.ShowRewardPrefabName(), partentTF ? partentTF : transform(), 150);
  if (!icon) return;
  // Starts at a tenth of full size and grows to full size in 0.8 seconds, slowing towards the end.
  icon->transform()->set_localScale({0.1f, 0.1f, 0.1f});
  engine::tween::Scale(icon->transform(), 1.0f, 0.8f).SetEase(engine::tween::Ease::OutQuad);
}
