/*
 * Fills the bag sections with a fixed set of cells, or with copies of one cell in the dungeon-1
 * shop, and takes a bag out again when it is bought or its time runs out. Real-money bags go
 * through ShowPayBag to billing, bags priced in game currency through BuyListed to ShopSystem.
 * Both routes end in the section's own callback, which parks the cell or refills the list.
 * Sections hide once their list is empty, so a bag has to leave the list before visibility is
 * decided.
 */
#include "shop/page/UI_Shop_BagSections.h"

#include <algorithm>

#include "board/model/MergeLevelManager.h"
#include "core/GameTerms.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"
#include "game/Currencies.h"
#include "shop/Billing.h"
#include "shop/ShopSystem.h"
#include "shop/page/ShopPageWidgets.h"
#include "shop/page/UI_Shop_StockSections.h"
#include "ui/AutoScrollWindow.h"
#include "ui/UISystem.h"

using namespace shoppage;

namespace {
// A cell out of view: hidden and kept under the section's parking parent.
void ParkCell(UI_Shop_NormalItem* cell, engine::Transform* parking) {
  // Cells are parked rather than destroyed so that a later refresh can place them again. The cell
  // must not be null here: Show tolerates it, but the next line does not.
  Show(cell, false);
  cell->transform()->SetParent(parking, false);
}

void ClearIcons(const std::vector<UI_Shop_NormalItem*>& cells) {
  for (auto* c : cells)
    if (c) c->ClearIcon();
}

// A real-money bag in a cell: bought through billing, and taken out by the section once bought or
// when its time runs out.
template <class Section>
void ShowPayBag(Section* section, UI_Shop_NormalItem* cell, const std::shared_ptr<PayPackDefinition>& bag) {
  // Billing may answer long after the click, so the callbacks hold Refs and do nothing once the
  // section or the cell is gone. The bag itself is captured as a shared pointer and outlives its
  // removal from the list.
  engine::Ref<Section> self(section);
  engine::Ref<UI_Shop_NormalItem> cellRef(cell);
  cell->SetItemInfo(bag, [self, cellRef](const std::shared_ptr<PayPackDefinition>& pack, engine::Vector3 at) {
    // Granted meanwhile (a purchase answered late): the bag left its list, and the cell with it.
    if (!ShopSystem::Instance().IsBagListed(pack)) {
      // Ends as a time-out does, without starting a payment for a bag that is no longer on offer.
      if (self && cellRef) self->TimeOutCB(cellRef.get(), pack);
      return;
    }
    Billing::Instance().TryMakePurchase(pack, at, [self, cellRef, pack](const std::shared_ptr<PayPackDefinition>&) {
      if (self && cellRef) self->TimeOutCB(cellRef.get(), pack);
    });
  });
  cell->SetRemain();
  cell->timeOutCB = [self, cellRef, bag] {
    if (self && cellRef) self->TimeOutCB(cellRef.get(), bag);
  };
}

// Buys the list's entry of the pack a cell shows; a copy the list no longer holds buys nothing;
// short of the price, the shop opens on that currency.
void BuyListed(std::vector<ShopPackData>& list, ShopTag tag, const ShopPackData& shown, engine::Vector3 at,
               std::function<void()> done) {
  // All four values have to agree. The refresh time tells apart two packs with equal id and
  // rewards that were stocked at different times, and the bought count rejects a copy shown before
  // an earlier purchase.
  auto it = std::find_if(list.begin(), list.end(), [&](const ShopPackData& p) {
    return p.saveID == shown.saveID && p.rewardItem == shown.rewardItem && p.refreshTime == shown.refreshTime &&
           p.todayBuyCount == shown.todayBuyCount;
  });
  if (it == list.end()) {
    // Rebuilds the shop views on the current stock, so the outdated cell does not stay on screen.
    ShopSystem::Instance().refreshShopAction.Invoke();
    return;
  }
  // Copied by value for the failure callback, which must not rely on the caller's reference still
  // being valid.
  CurrencyID currency = shown.currencyID;
  ShopSystem::Instance().BuyShopItem(tag, *it, at, std::move(done),
                                     [currency] { Currencies::NotEnoughCoinsOrGems(currency); });
}
}  // namespace

// --- personal bags ------------------------------------------------------------------------------

void UI_Shop_Personal::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UI_Shop_Personal")) return;
  ScriptRegistry::Register<UI_Shop_Personal>("UI_Shop_Personal")
      .Bind("lbl_Title", &UI_Shop_Personal::lbl_Title)
      .Bind("Container", &UI_Shop_Personal::Container)
      .Bind("itemList", &UI_Shop_Personal::itemList);
}

// The cells are collected once, here, and the array keeps hold of them wherever they are parented
// later; cell i shows bag i.
void UI_Shop_Personal::Awake() {
  UIPanelBase::Awake();
  normalItemArray = FindShopCells(this);
}

void UI_Shop_Personal::Park(UI_Shop_NormalItem* cell) {
  ParkCell(cell, itemList);
}

// Counterpart of Park. Position and scale are reset because the cell keeps its local values when
// it changes parent.
void UI_Shop_Personal::Place(UI_Shop_NormalItem* cell) {
  Show(cell, true);
  cell->transform()->SetParent(Container, false);
  cell->transform()->set_localPosition({0, 0, 0});
  cell->transform()->set_localScale({1, 1, 1});
}

// Real-money version. With 6 cells and 4 bags, cells 0 to 3 are filled and 4 and 5 are parked;
// bags beyond the number of cells are not shown.
void UI_Shop_Personal::RefreshUIData(const std::vector<std::shared_ptr<PayPackDefinition>>& bags) {
  SetText(lbl_Title, GameTerms::Get("Obj/Shop/Title/Part2Text"));
  for (size_t i = 0; i < normalItemArray.size(); ++i) {
    UI_Shop_NormalItem* cell = normalItemArray[i];
    if (!cell) continue;
    if (i >= bags.size()) {
      Park(cell);
      continue;
    }
    Place(cell);
    ShowPayBag(this, cell, bags[i]);
  }
}

// In-game currency version, with the same pairing of cells and bags. Purchases are matched against
// ShopRandomBagList, whatever list was passed in.
void UI_Shop_Personal::RefreshUIData(const std::vector<ShopPackData>& bags) {
  SetText(lbl_Title, GameTerms::Get("Obj/Shop/Title/Part2"));
  engine::Ref<UI_Shop_Personal> self(this);
  for (size_t i = 0; i < normalItemArray.size(); ++i) {
    UI_Shop_NormalItem* cell = normalItemArray[i];
    if (!cell) continue;
    if (i >= bags.size()) {
      Park(cell);
      continue;
    }
    engine::Ref<UI_Shop_NormalItem> cellRef(cell);
    cell->SetItemInfo(&bags[i], [self, cellRef](const ShopPackData& shown, engine::Vector3 at) {
      BuyListed(ShopSystem::Instance().ShopRandomBagList, ShopTag::personal, shown, at, [self, cellRef, shown] {
        if (self && cellRef) self->TimeOutCB(cellRef.get(), shown);
      });
    });
    Place(cell);
    // The time-out can come after the caller's list has changed, so the callback keeps a copy of
    // the bag and not a reference into the list.
    ShopPackData bag = bags[i];
    cell->timeOutCB = [self, cellRef, bag] {
      if (!self || !cellRef) return;
      // Removal comes first because TimeOutCB for this kind of bag does not touch the list; it
      // just reads it to decide whether the section stays visible.
      ShopSystem::Instance().RemoveShopRandomBagList(bag);
      self->TimeOutCB(cellRef.get(), bag);
    };
  }
}

// Removes the bag, then hides the section if that was the last one.
void UI_Shop_Personal::RemoveData(const std::shared_ptr<PayPackDefinition>& bag) {
  ShopSystem::Instance().RemoveCoinsRandomBagList(bag);
  Show(this, !ShopSystem::Instance().CoinsRandomBagList.empty());
}

// For real-money bags the list is updated here through RemoveData, so callers need not remove the
// bag themselves. Both a finished purchase and an expiry arrive here.
void UI_Shop_Personal::TimeOutCB(UI_Shop_NormalItem* cell, const std::shared_ptr<PayPackDefinition>& bag) {
  if (cell) Park(cell);
  RemoveData(bag);
  ShopSystem::Instance().SetNeedRefresh("true");
}

// Leaves the list alone, unlike the real-money version: the section stays visible for as long as
// ShopRandomBagList has an entry.
void UI_Shop_Personal::TimeOutCB(UI_Shop_NormalItem* cell, const ShopPackData&) {
  if (cell) Park(cell);
  Show(this, !ShopSystem::Instance().ShopRandomBagList.empty());
  ShopSystem::Instance().SetNeedRefresh("true");
}

void UI_Shop_Personal::RefreshText() {
  SetText(lbl_Title, GameTerms::Get("Obj/Shop/Title/Part1"));
}

// Drops the cells' pictures but keeps the cells; the next RefreshUIData sets their contents again.
void UI_Shop_Personal::HideUI() {
  ClearIcons(normalItemArray);
}

// --- dungeon bags -------------------------------------------------------------------------------

void UI_Shop_Dungeon::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UI_Shop_Dungeon")) return;
  ScriptRegistry::Register<UI_Shop_Dungeon>("UI_Shop_Dungeon")
      .Bind("lbl_Title", &UI_Shop_Dungeon::lbl_Title)
      .Bind("itemList", &UI_Shop_Dungeon::itemList);
}

// The scroll window and the page toggles are searched for among inactive children too. Either may
// be missing, and the code below tests for it.
void UI_Shop_Dungeon::Awake() {
  UIPanelBase::Awake();
  normalItemArray = FindShopCells(this);
  Container = gameObject()->GetComponentInChildren<AutoScrollWindow>(true);
  toggleView = gameObject()->GetComponentInChildren<ToggleView>(true);
}

namespace {
// Maps a board to its bag list; boards without one give null, which callers have to test.
std::vector<std::shared_ptr<PayPackDefinition>>* DungeonList(MergeLevelType t) {
  auto& s = ShopSystem::Instance();
  switch (t) {
    case MergeLevelType::dungeon1:
      return &s.Dungeon1BagList;
    case MergeLevelType::dungeon2:
      return &s.Dungeon2BagList;
    case MergeLevelType::dungeon3:
      return &s.Dungeon3BagList;
    default:
      return nullptr;
  }
}
}  // namespace

// A null or empty list returns before anything is touched, so the old cells stay as they were and
// hiding the section is left to the caller.
void UI_Shop_Dungeon::RefreshUIData(const std::vector<std::shared_ptr<PayPackDefinition>>* bags) {
  if (!bags || bags->empty()) return;
  SetText(lbl_Title, GameTerms::Get("Obj/Shop/Title/Part2Text"));
  for (size_t i = 0; i < normalItemArray.size(); ++i) {
    UI_Shop_NormalItem* cell = normalItemArray[i];
    if (!cell) continue;
    if (i >= bags->size()) {
      ParkCell(cell, itemList);
      continue;
    }
    Show(cell, true);
    // Cells go in through the scroll window's AddChild and not by a plain change of parent;
    // without a window a cell keeps the parent it has.
    if (Container) Container->AddChild(cell->gameObject()->rectTransform());
    cell->transform()->set_localPosition({0, 0, 0});
    cell->transform()->set_localScale({1, 1, 1});
    ShowPayBag(this, cell, (*bags)[i]);
  }
  // The window is resized after the loop, once all cells are placed or parked, and the toggles are
  // then matched to the number of bags.
  LoopScroll();
  if (toggleView) toggleView->RefreshToggles(Container, static_cast<int32_t>(bags->size()));
}

// The board is read when the bag is removed, not when it was shown. On a board that is not one of
// the three dungeons nothing is changed, visibility included.
void UI_Shop_Dungeon::RemoveData(const std::shared_ptr<PayPackDefinition>& bag) {
  MergeLevelType t = MergeLevelManager::Instance().CurrentLevelType;
  auto& s = ShopSystem::Instance();
  if (t == MergeLevelType::dungeon1)
    s.RemoveDungeon1BagList(bag);
  else if (t == MergeLevelType::dungeon2)
    s.RemoveDungeon2BagList(bag);
  else if (t == MergeLevelType::dungeon3)
    s.RemoveDungeon3BagList(bag);
  else
    return;
  // Read after the removal, so visibility and toggles follow the bags that are left: going from 3
  // to 2 leaves 2 toggles, and from 1 to 0 hides the section.
  auto* list = DungeonList(t);
  Show(this, list && !list->empty());
  if (toggleView && list) toggleView->RefreshToggles(Container, static_cast<int32_t>(list->size()));
}

void UI_Shop_Dungeon::TimeOutCB(UI_Shop_NormalItem* cell, const std::shared_ptr<PayPackDefinition>& bag) {
  if (cell) ParkCell(cell, itemList);
  RemoveData(bag);
}

void UI_Shop_Dungeon::LoopScroll() {
  if (Container) Container->resizeChildren();
}

void UI_Shop_Dungeon::HideUI() {
  ClearIcons(normalItemArray);
}

// --- dungeon-1 function shop --------------------------------------------------------------------

void UI_Shop_Dungeon1::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UI_Shop_Dungeon1")) return;
  ScriptRegistry::Register<UI_Shop_Dungeon1>("UI_Shop_Dungeon1")
      .Bind("lbl_Title", &UI_Shop_Dungeon1::lbl_Title)
      .Bind("btn_Close", &UI_Shop_Dungeon1::btn_Close)
      .Bind("Container", &UI_Shop_Dungeon1::Container);
}

void UI_Shop_Dungeon1::Awake() {
  UIPanelBase::Awake();
  // The first cell found serves as the template that RefreshUIData copies; the others are not
  // filled.
  normalItemArray = FindShopCells(this);
}

void UI_Shop_Dungeon1::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UI_Shop_Dungeon1> self(this);
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
}

// The fill waits for the base class to finish showing the panel, and the Ref is tested because the
// panel may be gone by then.
engine::Routine UI_Shop_Dungeon1::OnShowUI() {
  engine::Ref<UI_Shop_Dungeon1> self(this);
  co_await UIPanelBase::OnShowUI();
  if (self) self->RefreshUIData(DungeonShopSystem::Instance().dungeon1FuncDataList);
}

// Copies of the template are made only when the list outgrows them and are kept for later
// refreshes: with 3 copies and 5 packs, two more are made.
void UI_Shop_Dungeon1::RefreshUIData(const std::vector<ShopPackData>& list) {
  SetText(lbl_Title, GameTerms::Get("Obj/Shop/Title/Part1"));
  for (size_t i = 0; i < list.size(); ++i) {
    if (uI_Shop_NormalItems.size() < i + 1) {
      // Without a template, or if copying fails, filling stops at this pack, since there is no
      // cell to show it or those after it.
      if (normalItemArray.empty() || !normalItemArray[0]) break;
      engine::GameObject* copy = engine::GameObject::Instantiate(*normalItemArray[0]->gameObject(), Container);
      auto* cell = copy ? copy->GetComponent<UI_Shop_NormalItem>() : nullptr;
      if (!cell) break;
      uI_Shop_NormalItems.push_back(cell);
    }
    RefreshShopItem(list[i], uI_Shop_NormalItems[i]);
  }
  // Forced at once so that the new copies take their places in this frame.
  if (auto* rt = Container ? Container->gameObject()->rectTransform() : nullptr)
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
}

// Ties one cell to one pack. A purchase refills the whole panel from the live list, while an
// expiry deals with this cell alone, using the copy of the pack held by the callback.
void UI_Shop_Dungeon1::RefreshShopItem(const ShopPackData& pack, UI_Shop_NormalItem* cell) {
  engine::Ref<UI_Shop_Dungeon1> self(this);
  engine::Ref<UI_Shop_NormalItem> cellRef(cell);
  cell->SetItemInfo(&pack, [self](const ShopPackData& shown, engine::Vector3 at) {
    BuyListed(DungeonShopSystem::Instance().dungeon1FuncDataList, ShopTag::dungeon1Func, shown, at, [self] {
      if (self) self->RefreshUIData(DungeonShopSystem::Instance().dungeon1FuncDataList);
    });
  });
  cell->timeOutCB = [self, cellRef, pack] {
    if (self && cellRef) self->TimeOutCB(cellRef.get(), pack);
  };
  Normalization(cell);
}

// The pack is removed before the list is tested, so the expiry of the last one closes the whole
// panel.
void UI_Shop_Dungeon1::TimeOutCB(UI_Shop_NormalItem* cell, const ShopPackData& pack) {
  DungeonShopSystem::Instance().RemoveDateItem(pack);
  Show(cell, false);
  if (DungeonShopSystem::Instance().dungeon1FuncDataList.empty()) UISystem::Instance()->HideUI(this);
}

// Sets no position, since the layout rebuild at the end of RefreshUIData arranges the cells inside
// Container.
void UI_Shop_Dungeon1::Normalization(UI_Shop_NormalItem* cell) {
  cell->transform()->SetParent(Container, false);
  cell->transform()->set_localScale({1, 1, 1});
  Show(cell, true);
}
