/*
 * Builds the item tips: one shared panel class whose kind decides which sections appear, plus the
 * cell used for both chain steps and contents. On showing, the panel reads the item name from its
 * request, looks up the definition and chain, writes the captions, then spawns origin, chain and
 * content cells. The spawned objects are kept in three lists, which the hide step destroys and
 * clears so that the next item starts empty. Cells ask the shop links whether an item can be
 * bought and at what price.
 */
#include "board/panels/ItemTipPanels.h"

#include <algorithm>
#include <mutex>

#include "board/model/BoardServices.h"
#include "board/model/LootTable.h"
#include "board/model/MergeItemChain.h"
#include "board/model/MergeItemDefinition.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/panels/ItemTipData.h"
#include "board/panels/PanelAssets.h"
#include "board/panels/ShowItemInfo.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "ui/UISystem.h"

using PanelAssets::Loc;
using C = MergeItemCategoryType;

static_assert(std::is_copy_constructible_v<UIPanel_ShowCountTip>);
static_assert(std::is_copy_constructible_v<UI_ShowTip_Item>);

namespace {
// Searches depth first: a child and its whole subtree are checked before the next sibling, and the
// first match wins. The starting transform itself is not tested, so a duplicate name deeper in an
// earlier branch hides a later one.
engine::Transform* Deep(engine::Transform* t, const std::string& name) {
  if (!t) return nullptr;
  for (auto& c : t->children()) {
    if (c->name() == name) return c->transform();
    if (engine::Transform* f = Deep(c->transform(), name)) return f;
  }
  return nullptr;
}
template <class T>
void Find(engine::Transform* root, const char* name, engine::Ref<T>& out) {
  // A name that isn't found leaves the reference as it was, which lets tips with different layouts
  // share one list of names. Users of the fields must therefore test them.
  engine::Transform* t = Deep(root, name);
  if (!t) return;
  if constexpr (std::is_same_v<T, engine::GameObject>)
    out = t->gameObject();
  else if constexpr (std::is_same_v<T, engine::Transform>)
    out = t;
  else
    out = t->gameObject()->GetComponent<T>();
}
void Show(const engine::Ref<engine::GameObject>& g, bool on) {
  if (g) g->SetActive(on);
}
bool IsLoot(const std::string& id) {
  // Searching backwards from position 0 can only match at the start, so "Loot_7" counts as a table
  // and "BigLoot_7" doesn't.
  return id.rfind("Loot_", 0) == 0;
}
}  // namespace

// ============================================================================ one cell

void UI_ShowTip_Item::Awake() {
  engine::Ref<UI_ShowTip_Item> self(this);
  if (btn_buy)
    btn_buy->onClick.AddListener([self] {
      if (self) self->BuyClick();
    });
}

void UI_ShowTip_Item::SetupItemPosition(int32_t id, int32_t itemCount) {
  // The row wraps after four cells, so the fourth of a row points nowhere.
  bool last = id == itemCount - 1 || id % 4 == 3;
  // With six cells, ids 3 and 5 lose their arrow while 0, 1, 2 and 4 keep it.
  Show(m_ArrowGO, !last);
}

void UI_ShowTip_Item::RefreshChain(const MergeItemDefinition& def, int32_t index, bool showSelect, bool isBox,
                                   bool isShowBuy) {
  // A cell can be refreshed more than once, so the old icon goes first; otherwise icons would pile
  // up under the item root. The name is cleared with it and is set again only for an item that may
  // be bought.
  if (SaveChainPrefab) engine::Object::Destroy(SaveChainPrefab.get());
  SaveChainPrefab.reset();
  SaveChainPrefabName.clear();
  // Boxes and the needle show just their icon. Returning here leaves the saved name empty, so
  // BuyClick does nothing for such a cell.
  if (isBox || def.PrefabName == "Needle") {
    SaveChainPrefab = PanelAssets::ItemIcon(def.PrefabName, m_ItemRoot.get());
    if (m_Index) m_Index->gameObject()->SetActive(false);
    return;
  }
  if (m_Index) {
    m_Index->gameObject()->SetActive(true);
    m_Index->text = std::to_string(index + 1);
    m_Index->color = showSelect ? engine::Color(90 / 255.f, 152 / 255.f, 77 / 255.f, 1)
                                : engine::Color(169 / 255.f, 72 / 255.f, 38 / 255.f, 1);
  }
  auto state = def.m_discoveryState();
  auto& links = BoardPanelLinks::Get();
  if (state == MergeItemDiscoveryState::Unlock || state == MergeItemDiscoveryState::Discovered) {
    SaveChainPrefab = PanelAssets::ItemIcon(def.PrefabName, m_ItemRoot.get());
    SaveChainPrefabName = def.PrefabName;
    Show(m_UnDiscoveredTag, false);
    bool buy = isShowBuy && links.chickItemCanBuy(def.PrefabName);
    if (btn_buy) btn_buy->gameObject()->SetActive(buy);
    if (text_buy) text_buy->text = std::to_string(links.getItemPrice ? links.getItemPrice(def.PrefabName) : 0);
  } else {
    // The icon is withheld for an undiscovered item, and its saved name stays empty from the reset
    // above, so there is nothing for BuyClick to buy.
    Show(m_UnDiscoveredTag, true);
    if (btn_buy) btn_buy->gameObject()->SetActive(false);
  }
  Show(m_SelectBox, showSelect);
}

// Turns the cell into a contents cell: no arrow, step number or buy button, and the other
// background. The lock marks contents that sit inside a boxed item.
void UI_ShowTip_Item::RefreshContaner(const std::string& itemName, bool isLock) {
  if (SaveContainPrefab) engine::Object::Destroy(SaveContainPrefab.get());
  Show(m_ArrowGO, false);
  if (m_Index) m_Index->gameObject()->SetActive(false);
  Show(Bg_Chain, false);
  Show(Bg_Contain, true);
  SaveContainPrefab = PanelAssets::ItemIcon(itemName, m_ItemRoot.get());
  SaveContainPrefabName = itemName;
  Show(Obj_Lock, isLock);
  if (btn_buy) btn_buy->gameObject()->SetActive(false);
}

void UI_ShowTip_Item::BuyClick() {
  if (SaveChainPrefabName.empty()) return;
  auto& f = BoardPanelLinks::Get().buyMainTaskItem;
  if (!f) return;
  engine::Ref<UI_ShowTip_Item> self(this);
  // The name is copied because the purchase may finish after the cell was refreshed for another
  // item or destroyed. The callback uses this copy and tests the cell before touching it.
  std::string name = SaveChainPrefabName;
  f(
      name, transform()->position(),
      [self, name] {
        // Asked again after the purchase, since buying may have used up what was for sale; the
        // button then disappears.
        auto& can = BoardPanelLinks::Get().chickItemCanBuy;
        if (self && self->btn_buy) self->btn_buy->gameObject()->SetActive(can && can(name));
      },
      nullptr);
}

// ============================================================================ the tips

void UIPanel_ItemTipBase::Awake() {
  UIPanelBase::Awake();
  // The panel classes are registered without field bindings, so their fields are filled here by
  // object name. Renaming one of these objects in a prefab leaves the matching field empty and its
  // section unshown.
  engine::Transform* t = transform();
  Find(t, "btn_Close", btn_Close);
  Find(t, "lbl_Title", lbl_Title);
  Find(t, "m_LblCollection", m_LblCollection);
  Find(t, "m_LblDiscribe", m_LblDiscribe);
  Find(t, "m_LblDiscribe2", m_LblDiscribe2);
  Find(t, "t_desc1", t_desc1);
  Find(t, "t_desc2", t_desc2);
  Find(t, "m_ChainRoot", m_ChainRoot);
  Find(t, "m_SpawnBgGrid", m_SpawnBgGrid);
  Find(t, "m_ContainRoot", m_ContainRoot);
  Find(t, "m_ScrollView", m_ScrollView);
}

void UIPanel_ItemTipBase::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_ItemTipBase> self(this);
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
}

std::vector<std::string> UIPanel_ItemTipBase::FindPrefabsFromPool(const std::string& pondId) {
  std::vector<std::string> out;
  if (!IsLoot(pondId)) return out;
  std::string id = pondId;
  // The fixed number of passes ends the walk even when loot tables refer to each other in a
  // circle. A missing table ends it sooner, with the names gathered so far.
  for (int32_t n = 0; n < 51; ++n) {
    auto* table = LootTable::LootTableDic().Find(id);
    if (!table || !*table) break;
    std::string next = id;
    for (auto& e : (*table)->pool.rewardItemsList) {
      const std::string& name = e.rewardItem.name;
      // A nested table is not expanded in place. Its name is remembered for the next pass, and
      // when a table names several, the last one is followed.
      if (IsLoot(name))
        next = name;
      else
        out.push_back(name);
    }
    id = next;
  }
  return out;
}

bool UIPanel_ItemTipBase::IsCanAdd(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) == list.end();
}

std::vector<std::string> UIPanel_ItemTipBase::ContentNames(const MergeItemDefinition& def, bool withAutoSpawn) {
  std::vector<std::string> sources;
  if (def.CategoryType == C::taskBox) {
    // Takes the first entry whose level is not below the current one. With entries in the order 5,
    // 10, 20, level 7 takes the pond of 10, and level 21 finds none, so the box adds no source.
    // The result depends on the entries being in ascending order.
    for (auto& [level, pond] : def.taskBoxPondDict)
      if (level >= BoardServices::CurLevelIndex()) {
        sources.push_back(pond);
        break;
      }
  } else {
    sources.push_back(def.PondId);
  }
  std::vector<std::string> list;
  auto expand = [&](const std::string& id) {
    // The pool list can contain repeats, so expansion stops at the first name already taken and
    // leaves out whatever follows it. For example, A, B, A, C adds A and B only. It also stops at
    // twelve names in total.
    for (const std::string& n : FindPrefabsFromPool(id)) {
      if (list.size() >= 12 || !IsCanAdd(list, n)) break;
      list.push_back(n);
    }
  };
  for (const std::string& s : sources) {
    if (IsLoot(s))
      expand(s);
    else if (list.size() < 12 && IsCanAdd(list, s))
      list.push_back(s);
  }
  if (withAutoSpawn && !def.autoSpawnPrefab.empty()) {
    // A loot table goes through expand and keeps to the limit of twelve. A plain name is added
    // without that test, so a full list grows to thirteen.
    if (IsLoot(def.autoSpawnPrefab))
      expand(def.autoSpawnPrefab);
    else
      list.push_back(def.autoSpawnPrefab);
  }
  return list;
}

void UIPanel_ItemTipBase::InitContainInfo() {
  if (!itemDefinition || !m_SpawnBgGrid) return;
  for (const std::string& origin : itemDefinition->originList) {
    engine::GameObject* holder = PanelAssets::Spawn("UI_CommomItemBg", m_SpawnBgGrid.get());
    if (!holder) continue;
    engine::Transform* bg = Deep(holder->transform(), "bg");
    engine::Transform* btn = Deep(holder->transform(), "ShowInfoBtn");
    if (bg) bg->gameObject()->SetActive(true);
    if (btn) btn->gameObject()->SetActive(true);
    // Recorded as soon as it is spawned, so the hide step can destroy it. OnShowUI also reads this
    // list to decide whether the "comes from" caption has anything to introduce.
    containBgList.emplace_back(holder);
    if (kind == Kind::universal) holder->transform()->set_localScale({0.9f, 0.9f, 0.9f});
    PanelAssets::ItemIcon(origin, bg ? bg : holder->transform(), 110);
    if (btn) {
      // The info button works with or without the script in its prefab: an existing ShowItemInfo
      // is reused, otherwise one is added.
      auto* info = btn->gameObject()->GetComponent<ShowItemInfo>();
      if (!info) info = btn->gameObject()->AddComponent<ShowItemInfo>();
      info->RefreshPrefabName(origin, this, false);
    }
  }
}

void UIPanel_ItemTipBase::InitChainInfo() {
  if (!itemChain || !m_ChainRoot) return;
  for (int32_t p = 0; p < MergeItemChain::k_MAX_CHAIN_PLANNED_FOR; ++p) {
    // Chain slots may be empty and get no cell. ShowChain walks the slots in the same order and
    // skips the same gaps, so the two loops must be changed together.
    if (!itemChain->Chain[p]) continue;
    engine::GameObject* go = PanelAssets::Spawn("UI_ShowTip_Item", m_ChainRoot.get());
    auto* cell = go ? go->GetComponent<UI_ShowTip_Item>() : nullptr;
    if (!cell) continue;
    allCollectionItemList.emplace_back(cell);
    cell->SetupItemPosition(p, itemChain->ChainSize);
  }
  if (kind == Kind::output) FitChainGrid();
}

void UIPanel_ItemTipBase::FitChainGrid() {
  // The grid takes the rows its chain needs; what lies below it in the window moves down by as much,
  // and the window grows with it, so a long chain never runs under the "can give" cells.
  auto* grid = m_ChainRoot ? m_ChainRoot->gameObject()->GetComponent<engine::GridLayoutGroup>() : nullptr;
  auto* rt = m_ChainRoot ? m_ChainRoot->gameObject()->rectTransform() : nullptr;
  // A constraint count below one would make the row calculation divide by zero.
  if (!grid || !rt || grid->constraintCount < 1) return;
  int32_t cells = static_cast<int32_t>(allCollectionItemList.size());
  // Rounds up: nine cells at four per row give (9 + 3) / 4 = 3 rows. With no padding, cells 100
  // high and spacing 10, three rows need 3 * 100 + 2 * 10 = 320, so a grid 210 high grows by 110.
  int32_t rows = (cells + grid->constraintCount - 1) / grid->constraintCount;
  float need = static_cast<float>(grid->padding.vertical()) + static_cast<float>(rows) * grid->cellSize.y +
               static_cast<float>(std::max(0, rows - 1)) * grid->spacing.y;
  float grow = need - rt->sizeDelta.y;
  // The grid only ever grows. Its new size is kept, so if the same panel is shown again, a chain
  // that fits moves nothing and a longer one adds just the difference.
  if (rows < 1 || grow <= 0) return;
  float bottom = rt->anchoredPosition.y;
  rt->sizeDelta = engine::Vector2{rt->sizeDelta.x, need};
  engine::Transform* window = m_ChainRoot->parent();
  if (!window) return;
  for (int32_t i = 0; i < window->childCount(); ++i) {
    auto* sib = window->GetChild(i)->gameObject()->rectTransform();
    // Siblings count as lying below when their anchored y is smaller than the grid's, which holds
    // only if they are anchored alike.
    if (sib && sib != rt && sib->anchoredPosition.y < bottom)
      sib->anchoredPosition = engine::Vector2{sib->anchoredPosition.x, sib->anchoredPosition.y - grow};
  }
  if (auto* w = window->gameObject()->rectTransform())
    w->sizeDelta = engine::Vector2{w->sizeDelta.x, w->sizeDelta.y + grow};
}

void UIPanel_ItemTipBase::ShowChain() {
  if (!itemChain) return;
  // ChainPosition counts from 1 and the slots from 0. Without a definition, -1 matches no slot and
  // no cell is marked as selected.
  int32_t own = itemDefinition ? itemDefinition->ChainPosition - 1 : -1;
  bool isBox = kind == Kind::output && itemDefinition && itemDefinition->CategoryType == C::boxed;
  bool buy = kind == Kind::universal && showBuy;
  size_t k = 0;
  for (int32_t p = 0; p < MergeItemChain::k_MAX_CHAIN_PLANNED_FOR && k < allCollectionItemList.size(); ++p) {
    MergeItemDefinition* entry = itemChain->Chain[p];
    if (!entry) continue;
    // Here k counts cells and p counts slots: with slots 0, 2 and 3 filled, slot 3 goes to cell 2.
    // The cell still gets p, so its number is that of the slot.
    if (auto& cell = allCollectionItemList[k++]) {
      cell->RefreshChain(*entry, p, p == own, isBox, buy);
      cell->transform()->set_localScale({0.9f, 0.9f, 0.9f});
    }
  }
}

void UIPanel_ItemTipBase::InitCanGetItemFromContain() {
  if (!itemDefinition || !m_ContainRoot) return;
  try {
    bool boxed = itemDefinition->CategoryType == C::boxed;
    for (const std::string& n : ContentNames(*itemDefinition, kind == Kind::count)) {
      // An item with an empty PondId comes back from ContentNames as an empty name, and the count
      // tip makes no cell for it.
      if (n.empty() && kind == Kind::count) continue;
      engine::GameObject* go = PanelAssets::Spawn("UI_ShowTip_Item", m_ContainRoot.get());
      auto* cell = go ? go->GetComponent<UI_ShowTip_Item>() : nullptr;
      if (!cell) continue;
      ItemsInContainList.emplace_back(cell);
      cell->RefreshContaner(n, boxed);
      cell->transform()->set_localScale({0.9f, 0.9f, 0.9f});
    }
  } catch (...) {
    // Contents are a courtesy: the tip opens with what was built.
  }
}

engine::Routine UIPanel_ItemTipBase::OnShowUI() {
  showBuy = false;
  prefabName.clear();
  // The universal tip's request is a separate class with the buy flag; the other tips share a base
  // that carries only the name. With any other request the name stays empty and showBuy false.
  if (auto* d = dynamic_cast<UIPanelData_ShowTip*>(UIPanelData.get())) {
    prefabName = d->prefabName;
    showBuy = d->showBuy;
  } else if (auto* d2 = dynamic_cast<UIPanelData_ItemTip*>(UIPanelData.get())) {
    prefabName = d2->prefabName;
  }
  // An unknown name gives no definition. The building steps below test for that, so the panel
  // still opens, only without origins, chain or contents.
  itemDefinition = MergeItemDefinition::Find(prefabName);
  itemChain = nullptr;
  if (itemDefinition && itemDefinition->HasChain())
    if (auto* c = MergeItemChain::TotalChainsDict().Find(itemDefinition->ChainID())) itemChain = c->get();
  const std::string chainKey = itemDefinition ? itemDefinition->locKey_Chain : std::string();
  auto set = [](const engine::Ref<engine::Text>& t, const std::string& s) {
    if (t) t->text = s;
  };
  set(lbl_Title, kind == Kind::universal && prefabName == "MagicWand" ? Loc("Obj/Name/MagicWand") : Loc(chainKey));
  set(m_LblCollection, itemDefinition ? Loc(itemDefinition->locKey_Output) : std::string());
  switch (kind) {
    case Kind::universal:
      set(m_LblDiscribe, Loc(prefabName == "MagicWand"                ? "Obj/Chain/MagicWandDescribe"
                             : chainKey == "Obj/Chain/EXP"            ? "Obj/Chain/XPDescribe"
                             : chainKey == "Obj/Chain/UniversalPrefb" ? "Obj/Chain/UniversalPrefbDescribe"
                                                                      : "Obj/Main/Illustration/Text4"));
      break;
    case Kind::count:
      set(m_LblDiscribe, Loc("Obj/Main/Illustration/Text4"));
      set(m_LblDiscribe2, Loc("Obj/Main/Illustration/Text5"));
      break;
    case Kind::output:
      set(m_LblDiscribe, Loc("Obj/Main/Illustration/Text5"));
      break;
    case Kind::rare:
      set(t_desc1, Loc("Obj/Main/Illustration/Text6"));
      set(t_desc2, Loc(chainKey == "Obj/Chain/EXP" ? "Obj/Main/Illustration/Text8"
                       : prefabName == "Needle"    ? "Obj/Main/Illustration/Text9"
                                                   : "Obj/Main/Illustration/Text7"));
      break;
    case Kind::special:
      break;
  }
  if (kind == Kind::universal || kind == Kind::count) InitContainInfo();
  // "Comes from" captions the row of origins: with none to show, the caption goes too.
  if (m_LblDiscribe && (kind == Kind::universal || kind == Kind::count)) {
    // Has to run after InitContainInfo, which fills the list tested here. Only the "comes from"
    // text is hidden when there are no origins; descriptions such as those of the wand or the
    // experience chain stay visible.
    const std::string caption = m_LblDiscribe->text;
    m_LblDiscribe->gameObject()->SetActive(!containBgList.empty() || caption != Loc("Obj/Main/Illustration/Text4"));
  }
  InitChainInfo();
  ShowChain();
  if (kind != Kind::universal) co_await engine::NextFrame{};
  // Positions 1 to 8 fill the first two rows of four, so the view is set to the top, where y is 1.
  // For a later position the scroll is left alone.
  if (kind == Kind::count && itemDefinition && itemDefinition->ChainPosition <= 8 && m_ScrollView)
    m_ScrollView->set_normalizedPosition({0, 1});
  if (kind == Kind::count || kind == Kind::output) {
    InitCanGetItemFromContain();
    co_await engine::NextFrame{};
    if (kind == Kind::count) co_await engine::NextFrame{};
  }
  // The base show step comes last, so the cells are already built when it starts.
  co_await UIPanelBase::OnShowUI();
}

engine::Routine UIPanel_ItemTipBase::OnHideUI() {
  // The base hide step is awaited first, so the cells stay in place until it has finished and are
  // destroyed only then.
  co_await UIPanelBase::OnHideUI();
  for (auto& g : containBgList)
    if (g) engine::Object::Destroy(g.get());
  for (auto* list : {&allCollectionItemList, &ItemsInContainList})
    for (auto& c : *list)
      if (c) engine::Object::Destroy(c->gameObject());
  // Clearing matters as much as destroying: ShowChain indexes the cell list from its start, so
  // leftover entries would take the next item's steps.
  containBgList.clear();
  allCollectionItemList.clear();
  ItemsInContainList.clear();
}

void UIPanel_ItemTipBase::Register() {
  static std::once_flag once;
  // The registration body runs once however often Register is called. Only the cell binds its
  // fields by name here; the panels find theirs in Awake.
  std::call_once(once, [] {
    using S = UI_ShowTip_Item;
    engine::ScriptRegistry::Register<S>("UI_ShowTip_Item")
        .Bind("m_ItemRoot", &S::m_ItemRoot)
        .Bind("m_ArrowGO", &S::m_ArrowGO)
        .Bind("m_UnDiscoveredTag", &S::m_UnDiscoveredTag)
        .Bind("m_Index", &S::m_Index)
        .Bind("m_SelectBox", &S::m_SelectBox)
        .Bind("Bg_Chain", &S::Bg_Chain)
        .Bind("Bg_Contain", &S::Bg_Contain)
        .Bind("Obj_Lock", &S::Obj_Lock)
        .Bind("btn_buy", &S::btn_buy)
        .Bind("text_buy", &S::text_buy);
    engine::ScriptRegistry::Register<UIPanel_ShowTip>("UIPanel_ShowTip");
    engine::ScriptRegistry::Register<UIPanel_ShowCountTip>("UIPanel_ShowCountTip");
    engine::ScriptRegistry::Register<UIPanel_ShowOutputTip>("UIPanel_ShowOutputTip");
    engine::ScriptRegistry::Register<UIPanel_ShowRareTip>("UIPanel_ShowRareTip");
    engine::ScriptRegistry::Register<UIPanel_ShowSpecialTip>("UIPanel_ShowSpecialTip");
  });
}
