/*
 * Fills the shop sections whose goods come from ShopPackData: daily deals, the two sections that
 * can be rerolled, and box packs. Each finds its numbered cells in Awake, and its RefreshUIData
 * passes packs and a buy action to the cells through FillShopCells, then fits the section's rows
 * to the number shown. The daily section first picks one pack per group by the day of the year and
 * reports through a shared event whether something free or paid by advert is left. The reroll
 * sections share one base class, which sells a new selection for gems or an advert. Countdown
 * texts start only after the first RefreshUIData.
 */
#include "shop/page/UI_Shop_StockSections.h"

#include <algorithm>
#include <map>

#include "board/panels/BoardPanelLinks.h"
#include "core/GameTerms.h"
#include "engine/Time.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/Currencies.h"
#include "game/MyTimer.h"
#include "game/TimeManager.h"
#include "shop/ShopPackDefinition.h"
#include "shop/page/ShopPageWidgets.h"
#include "ui/AnimationWidgets.h"
#include "ui/TextTipSystem.h"

using namespace shoppage;

namespace {
constexpr int32_t kAdNone = 0, kAdRefreshDiscount = 3;

// A member of the shared base, as a member of the registered class.
template <class D, class W>
W D::*BaseMember(W UI_Shop_RerollSection::*m) {
  // The address of an inherited member has the base class's type even when written through the
  // derived class. The cast turns it into a member of D, so that Bind gets a pointer of the class
  // being registered.
  return static_cast<W D::*>(m);
}

// The advert button is offered only once the server time is known, and not merely when an advert
// is ready.
bool MayWatchAd() {
  return TimeManager::IsGetServerUtcSuccess() && BoardPanelLinks::CanShowAD(kAdNone);
}
}  // namespace

// Searches "Cell0", "Cell1" and so on until a number is missing. The result is in number order and
// holds no null entries, but a gap hides the cells after it.
std::vector<UI_Shop_NormalItem*> FindShopCells(engine::Component* section) {
  std::vector<UI_Shop_NormalItem*> out;
  for (int i = 0;; ++i) {
    auto* cell = FindDeepComponent<UI_Shop_NormalItem>(section->transform(), "Cell" + std::to_string(i));
    if (!cell) break;
    out.push_back(cell);
  }
  return out;
}

// Pack i goes to cell i and cells without a pack are hidden: with six cells and four packs, cells
// 4 and 5 disappear. A null `packs` hides them all, and packs beyond the last cell are left out.
void FillShopCells(const std::vector<UI_Shop_NormalItem*>& cells, const std::vector<ShopPackData>* packs,
                   const UI_Shop_NormalItem::BuyAction& buy) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (!cells[i]) continue;
    if (packs && i < packs->size()) {
      Show(cells[i], true);
      cells[i]->SetItemInfo(&(*packs)[i], buy);
    } else {
      Show(cells[i], false);
    }
  }
}

// --- daily deals ------------------------------------------------------------------------------

engine::Event<bool>& UI_Shop_Daily::RefreshRedPointState() {
  // Created on the first call and shared by all callers, so listeners can be added before a daily
  // section exists.
  static engine::Event<bool> e;
  return e;
}

void UI_Shop_Daily::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UI_Shop_Daily")) return;
  ScriptRegistry::Register<UI_Shop_Daily>("UI_Shop_Daily")
      .Bind("lbl_Title", &UI_Shop_Daily::lbl_Title)
      .Bind("lbl_CountDown", &UI_Shop_Daily::lbl_CountDown);
}

void UI_Shop_Daily::Awake() {
  UIPanelBase::Awake();
  normalItemArray = FindShopCells(this);
}

// Groups the packs by their definition's order and takes one from each group, so a group rotates
// daily and repeats after as many days as it has packs. On day 45 a group of four gives 45 % 4 =
// 1, its second pack. The same list and date always give the same choice.
std::vector<ShopPackData> UI_Shop_Daily::GetShopPackDataList(const std::vector<ShopPackData>& packs,
                                                             const engine::DateTimeOffset& today) {
  std::vector<int32_t> orders;
  std::map<int32_t, std::vector<const ShopPackData*>> groups;
  auto& defs = ShopPackDefinition::DefinitionMap();
  for (auto& p : packs) {
    auto it = defs.find(p.saveID);
    // A pack without a definition has no order and is left out of the selection.
    if (it == defs.end() || !it->second) continue;
    int32_t order = it->second->order;
    // `orders` remembers the groups as they first appear in the list; walking the map instead
    // would sort them by number. Every group has at least one pack, so the modulo below never
    // divides by zero.
    if (!groups.count(order)) orders.push_back(order);
    groups[order].push_back(&p);
  }
  int32_t day = today.UtcDateTime().DayOfYear();
  std::vector<ShopPackData> out;
  for (int32_t order : orders) {
    auto& g = groups[order];
    out.push_back(*g[static_cast<size_t>(day) % g.size()]);
  }
  return out;
}

std::vector<ShopPackData> UI_Shop_Daily::GetShopPackDataList(const std::vector<ShopPackData>& packs) {
  return GetShopPackDataList(packs, TimeManager::UtcNow());
}

// Looks only at today's selection, the same one RefreshUIData shows, so a free pack that is not on
// display today does not count.
bool UI_Shop_Daily::AnyFreeOrAdvertLeft(const std::vector<ShopPackData>& packs) {
  for (const ShopPackData& p : GetShopPackDataList(packs))
    if ((p.currencyID == CurrencyID::Free || p.currencyID == CurrencyID::AD) && !UI_Shop_NormalItem::ShowsSoldOut(p))
      return true;
  return false;
}

void UI_Shop_Daily::WriteCountDown(std::string& out) const {
  static const std::string term = "Obj/Chain/SpinWheel_Describe1";
  GameTerms::Get(term, out);
  out += ' ';
  out += MyTimer::ReturnTextUntilSecond_MaxShowTwo(TimeManager::GetTomorrowRefreshTimeSpan());
}

std::string UI_Shop_Daily::CountDownText() const {
  std::string out;
  WriteCountDown(out);
  return out;
}

void UI_Shop_Daily::RefreshUIData(const std::vector<ShopPackData>& packs, const UI_Shop_NormalItem::BuyAction& buy) {
  std::vector<ShopPackData> shown = GetShopPackDataList(packs);
  canUpdate = true;
  // Only an unsold free or advert cell clears this. Packs for other currencies have no influence,
  // and without any free or advert pack it stays true.
  allSellOut = true;
  SetText(lbl_Title, GameTerms::Get("Obj/Shop/Title/Part1"));
  SetText(lbl_CountDown, CountDownText());
  // Update never computes -1, as its value is at least 1, so its next tick is sure to write the
  // text again.
  countDownShown = -1;
  // The cells are filled before the loops below, which read each cell's sellOut.
  FillShopCells(normalItemArray, &shown, buy);
  FitRows(this, std::min(shown.size(), normalItemArray.size()), 3, 190, 450);
  for (size_t i = 0; i < normalItemArray.size() && i < shown.size(); ++i) {
    UI_Shop_NormalItem* cell = normalItemArray[i];
    if (!cell) continue;
    CurrencyID c = shown[i].currencyID;
    if (c != CurrencyID::Free && c != CurrencyID::AD) continue;
    if (!cell->sellOut) allSellOut = false;
    // A badge once placed stays with the cell; a sold-out cell gets none.
    if (!cell->redPoint && !cell->sellOut) {
      // Made inactive: the hop starts when it is shown, from where the badge rests.
      engine::GameObject* dot = engine::GameObject::CreateChild(cell->transform(), "RedPoint", true);
      dot->SetActive(false);
      auto* img = dot->AddComponent<engine::Image>();
      // Drawn as the menu's red points are: the round sprite, sliced so it stays round at any size.
      img->sprite = engine::Sprites::Load("RedPoint");
      img->type = engine::Image::Type::Sliced;
      img->raycastTarget = false;
      // In the cell's top right corner, inside its frame, as the other red points sit; the cell's
      // info button steps down below it so the two never cover each other.
      auto* rt = dot->rectTransform();
      rt->anchorMin = engine::Vector2(1, 1);
      rt->anchorMax = engine::Vector2(1, 1);
      rt->pivot = engine::Vector2(1, 1);
      rt->sizeDelta = {44, 44};
      rt->anchoredPosition = engine::Vector2(-8, -8);
      if (cell->btn_info) {
        auto* info = cell->btn_info->gameObject()->rectTransform();
        engine::Vector2 at = info->anchoredPosition;
        // The badge starts 8 below the top edge and is 44 high, so it ends at 52, the distance the
        // info button moves down. This happens once per cell, because redPoint is set afterwards
        // and keeps this block from running again.
        info->anchoredPosition = engine::Vector2(at.x, at.y - 52);
      }
      dot->AddComponent<RedPointAnimation>()->RefreshPosition();
      dot->SetActive(true);
      cell->redPoint = dot;
    }
  }
  // A separate pass over all shown cells, since the loop above skips packs that are neither free
  // nor paid by advert. A cell that now holds such a pack can still carry a badge from earlier.
  for (size_t i = 0; i < normalItemArray.size() && i < shown.size(); ++i) {
    UI_Shop_NormalItem* cell = normalItemArray[i];
    if (cell && cell->sellOut && cell->redPoint) cell->redPoint->SetActive(false);
  }
  // Sent on every refresh, changed or not; true means that something free or paid by advert is
  // still to be had.
  RefreshRedPointState().Invoke(!allSellOut);
}

void UI_Shop_Daily::Update() {
  if (!canUpdate) return;
  timer += engine::Time::deltaTime;
  if (timer < 1) return;
  timer -= 1;
  auto left = static_cast<int64_t>(std::max(0.0, TimeManager::GetTomorrowRefreshTimeSpan().TotalSeconds()));
  // Two units are shown: days and hours, hours and minutes, or minutes and seconds.
  int64_t unit = left >= 86400 ? 3600 : left >= 3600 ? 60 : 1;
  // Packs the shown value and its unit into one number, so equal counts in different units stay
  // distinct. With 7,260 seconds left the unit is 60, giving 121 * 4 + 2 = 486; from 7,259 down to
  // 7,200 it is 482. The text is thus rewritten once a minute there, not every second.
  int64_t shown = left / unit * 4 + (unit == 3600 ? 3 : unit == 60 ? 2 : 1);
  if (shown == countDownShown) return;
  countDownShown = shown;
  WriteCountDown(countDown_);
  SetText(lbl_CountDown, countDown_);
}

// --- main-line items and discounts ----------------------------------------------------------

void UI_Shop_MainLineTask::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UI_Shop_MainLineTask")) return;
  ScriptRegistry::Register<UI_Shop_MainLineTask>("UI_Shop_MainLineTask")
      .Bind("lbl_Title", BaseMember<UI_Shop_MainLineTask>(&UI_Shop_RerollSection::lbl_Title))
      .Bind("lbl_CountDown", BaseMember<UI_Shop_MainLineTask>(&UI_Shop_RerollSection::lbl_CountDown))
      .Bind("btn_watchAD", BaseMember<UI_Shop_MainLineTask>(&UI_Shop_RerollSection::btn_watchAD))
      .Bind("btn_nOAD", BaseMember<UI_Shop_MainLineTask>(&UI_Shop_RerollSection::btn_nOAD))
      .Bind("lbl_watchAD", BaseMember<UI_Shop_MainLineTask>(&UI_Shop_RerollSection::lbl_watchAD))
      .Bind("lbl_noWatchAD", BaseMember<UI_Shop_MainLineTask>(&UI_Shop_RerollSection::lbl_noWatchAD))
      .Bind("btn_Refresh", BaseMember<UI_Shop_MainLineTask>(&UI_Shop_RerollSection::btn_Refresh))
      .Bind("lbl_Refresh", BaseMember<UI_Shop_MainLineTask>(&UI_Shop_RerollSection::lbl_Refresh));
}

void UI_Shop_Discount::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UI_Shop_Discount")) return;
  ScriptRegistry::Register<UI_Shop_Discount>("UI_Shop_Discount")
      .Bind("lbl_Title", BaseMember<UI_Shop_Discount>(&UI_Shop_RerollSection::lbl_Title))
      .Bind("lbl_CountDown", BaseMember<UI_Shop_Discount>(&UI_Shop_RerollSection::lbl_CountDown))
      .Bind("btn_watchAD", BaseMember<UI_Shop_Discount>(&UI_Shop_RerollSection::btn_watchAD))
      .Bind("btn_nOAD", BaseMember<UI_Shop_Discount>(&UI_Shop_RerollSection::btn_nOAD))
      .Bind("lbl_watchAD", BaseMember<UI_Shop_Discount>(&UI_Shop_RerollSection::lbl_watchAD))
      .Bind("lbl_noWatchAD", BaseMember<UI_Shop_Discount>(&UI_Shop_RerollSection::lbl_noWatchAD))
      .Bind("btn_Refresh", BaseMember<UI_Shop_Discount>(&UI_Shop_RerollSection::btn_Refresh))
      .Bind("lbl_Refresh", BaseMember<UI_Shop_Discount>(&UI_Shop_RerollSection::lbl_Refresh));
}

void UI_Shop_RerollSection::Awake() {
  UIPanelBase::Awake();
  normalItemArray = FindShopCells(this);
}

void UI_Shop_RerollSection::Start() {
  engine::Ref<UI_Shop_RerollSection> self(this);
  if (btn_Refresh)
    btn_Refresh->onClick.AddListener([self] {
      if (self) self->OnRefreshClick();
    });
  if (btn_watchAD)
    btn_watchAD->onClick.AddListener([self] {
      if (self) self->OnWatchAdClick();
    });
}

void UI_Shop_RerollSection::RefreshUIData(const std::vector<ShopPackData>& packs, std::function<void()> reroll,
                                          const UI_Shop_NormalItem::BuyAction& buy) {
  // Kept for both ways to reroll: OnRefreshClick runs it after the gems are spent, OnWatchAdClick
  // hands it on with the advert.
  refreshCB = std::move(reroll);
  canUpdate = true;
  SetText(lbl_Title, GameTerms::Get("Obj/Shop/Title/Part3"));
  SetText(lbl_watchAD, GameTerms::Get("Obj/Eliminate/Engery/Text3"));
  SetText(lbl_noWatchAD, GameTerms::Get("Obj/Eliminate/Engery/Text3"));
  SetText(lbl_Refresh, GameTerms::Get("Obj/Shop/Title/Part4Text"));
  RefreshBtnState(MayWatchAd());
  FillShopCells(normalItemArray, &packs, buy);
  FitRows(this, std::min(packs.size(), normalItemArray.size()), 3, 260, 450);
}

// The two buttons take turns, so exactly one of them is asked to show.
void UI_Shop_RerollSection::RefreshBtnState(bool mayWatch) {
  Show(btn_watchAD, mayWatch);
  Show(btn_nOAD, !mayWatch);
}

void UI_Shop_RerollSection::Reseter() {
  if (btn_Refresh) btn_Refresh->set_interactable(true);
}

void UI_Shop_RerollSection::OnRefreshClick() {
  // Turns away a click during the short lock set below, before any gems are spent.
  if (btn_Refresh && !btn_Refresh->interactable()) return;
  // If the five gems cannot be spent, nothing is rerolled and the button stays usable.
  if (!Currencies::Spend(CurrencyID::Gems, 5, "shop_refresh")) return;
  // Locked before the reroll runs, so a quick second press cannot pay again. Reseter lifts the
  // lock after 0.2 seconds.
  if (btn_Refresh) btn_Refresh->set_interactable(false);
  if (refreshCB) refreshCB();
  engine::Ref<UI_Shop_RerollSection> self(this);
  Invoke(
      [self] {
        if (self) self->Reseter();
      },
      0.2f);
}

// Availability is asked again at the click, because the button reflects the last refresh and an
// advert may be gone by now. The reroll is only in the first callback; the second one does
// nothing.
void UI_Shop_RerollSection::OnWatchAdClick() {
  engine::Vector3 at = btn_watchAD ? btn_watchAD->transform()->position() : transform()->position();
  if (BoardPanelLinks::CanShowAD(kAdNone)) {
    engine::Ref<UI_Shop_RerollSection> self(this);
    BoardPanelLinks::PlayAd(
        at, kAdRefreshDiscount,
        [self] {
          if (self && self->refreshCB) self->refreshCB();
        },
        "SaveAD_RefreshDiscount", [] {});
    return;
  }
  TextTipSystem::Instance()->ShowTip(at, GameTerms::Get("Obj/Chain/WatchVideo_Text6"), TextTipColorType::Yellow);
  // Swaps in btn_nOAD, so the section stops offering an advert that cannot be shown.
  RefreshBtnState(BoardPanelLinks::CanShowAD(kAdNone));
}

void UI_Shop_RerollSection::Update() {
  // Until RefreshUIData has run once there is nothing to count down, and the timer does not build
  // up meanwhile.
  if (!canUpdate) return;
  timer += engine::Time::deltaTime;
  if (timer < 1) return;
  timer -= 1;
  SetText(lbl_CountDown, ExtensionTool::GetFormatTime(TimeManager::GetTomorrowRefreshTimeSpan()));
}

// --- box packs ------------------------------------------------------------------------------------

void UI_Shop_Packages::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UI_Shop_Packages")) return;
  ScriptRegistry::Register<UI_Shop_Packages>("UI_Shop_Packages")
      .Bind("lbl_ShopTitle", &UI_Shop_Packages::lbl_ShopTitle)
      .Bind("lbl_RefreshTime", &UI_Shop_Packages::lbl_RefreshTime);
}

void UI_Shop_Packages::Awake() {
  UIPanelBase::Awake();
  shopItemArray = FindShopCells(this);
}

void UI_Shop_Packages::RefreshUIData(const std::vector<ShopPackData>& packs, const UI_Shop_NormalItem::BuyAction& buy) {
  SetText(lbl_ShopTitle, GameTerms::Get("Obj/Shop/Title/Part4"));
  // The time left is the one at this call, so the label is only as current as the last refresh.
  SetText(lbl_RefreshTime, ExtensionTool::GetFormatTime(TimeManager::GetTomorrowRefreshTimeSpan()));
  FillShopCells(shopItemArray, &packs, buy);
  // The smaller count is used, so packs that have no cell do not add empty rows.
  FitRows(this, std::min(packs.size(), shopItemArray.size()), 3, 190, 450);
}
