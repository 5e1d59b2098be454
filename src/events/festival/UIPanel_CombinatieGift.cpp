/*
 * Runs the popup that sells three packs and a bundle of them. Awake finds the pack widgets by
 * path, OnInitUI translates labels and wires the buttons, and OnShowUI fills the reward cells,
 * prices and countdown. Pack numbers run from 1 to 3 towards the manager, with 0 for the bundle,
 * while the arrays here are indexed from 0. Tick renews the countdown about once a second, and Buy
 * either starts a purchase or closes the popup when the offer is over.
 */
#include "events/festival/UIPanel_CombinatieGift.h"

#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "events/festival/CombinatieGiftManager.h"
#include "game/MyTimer.h"
#include "progress/ProgressArt.h"
#include "ui/UISystem.h"

namespace {
void Show(engine::GameObject* g, bool on) {
  // Skips the call when the object is already in the wanted state.
  if (g && g->activeSelf() != on) g->SetActive(on);
}
template <class C>
C* ComponentAt(engine::Transform* t, const std::string& path) {
  // A missing parent or child gives null, so a layout without that widget leaves the pointer empty
  // and later code tests it.
  engine::Transform* c = t ? t->Find(path) : nullptr;
  return c ? c->gameObject()->GetComponent<C>() : nullptr;
}
}  // namespace

void Item_CombinatieGift::Register() {
  if (engine::ScriptRegistry::Find("Item_CombinatieGift")) return;
  engine::ScriptRegistry::Register<Item_CombinatieGift>("Item_CombinatieGift")
      .Bind("iconTran", &Item_CombinatieGift::iconTran)
      .Bind("t_Count", &Item_CombinatieGift::t_Count);
}

void Item_CombinatieGift::SetData(const MergeRewardItem& reward) {
  // The cell is reused on later shows, so the previous picture has to go before the new one is
  // made.
  if (icon) engine::Object::Destroy(icon.get());
  icon = engine::Ref<engine::GameObject>(ProgressArt::Picture(reward.ShowRewardPrefabName(), iconTran, 110));
  if (t_Count) t_Count->text = "x" + std::to_string(reward.num);
  gameObject()->SetActive(true);
}

void UIPanel_CombinatieGift::Register() {
  if (engine::ScriptRegistry::Find("UIPanel_CombinatieGift")) return;
  engine::ScriptRegistry::Register<UIPanel_CombinatieGift>("UIPanel_CombinatieGift")
      .Bind("t_Title", &UIPanel_CombinatieGift::t_Title)
      .Bind("t_Time", &UIPanel_CombinatieGift::t_Time)
      .Bind("btn_BuyAll", &UIPanel_CombinatieGift::btn_BuyAll)
      .Bind("t_PriceAll", &UIPanel_CombinatieGift::t_PriceAll)
      .Bind("btn_Close", &UIPanel_CombinatieGift::btn_Close);
}

void UIPanel_CombinatieGift::Awake() {
  UIPanelBase::Awake();
  // The three packs share one layout: "Gift1" .. "Gift3".
  for (size_t i = 0; i < 3; ++i) {
    std::string g = "Gift" + std::to_string(i + 1);
    engine::Transform* root = transform()->Find("MainGroup/Window/" + g);
    groups[i] = root ? root->gameObject() : nullptr;
    cellRoots[i] = root ? root->Find("Cells") : nullptr;
    buyButtons[i] = ComponentAt<engine::Button>(root, "btn_Buy");
    priceTexts[i] = ComponentAt<engine::Text>(root, "btn_Buy/t_Price");
  }
}

void UIPanel_CombinatieGift::OnInitUI() {
  UIPanelBase::OnInitUI();
  // The layout's fixed labels hold their term keys.
  for (engine::Text* t : gameObject()->GetComponentsInChildren<engine::Text>(true))
    if (!t->text.empty() && GameTerms::Has(t->text)) t->text = GameTerms::Get(t->text);
  // The listeners hold a Ref rather than a bare this, and test it before use because a click could
  // outlive the panel.
  engine::Ref<UIPanel_CombinatieGift> self(this);
  for (int32_t i = 0; i < 3; ++i)
    if (buyButtons[static_cast<size_t>(i)])
      buyButtons[static_cast<size_t>(i)]->onClick.AddListener([self, i] {
        // The loop index is shifted to the manager's numbering: the button at index 0 buys pack 1.
        if (self) self->Buy(i + 1);
      });
  if (btn_BuyAll)
    btn_BuyAll->onClick.AddListener([self] {
      if (self) self->Buy(0);
    });
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
}

engine::Routine UIPanel_CombinatieGift::OnShowUI() {
  if (t_Title) t_Title->text = GameTerms::Get("Obj/Chain/GiftBagDescribe5");
  // Cells and prices are set before the base show is awaited, so they are in place while it runs.
  FillCells();
  SetPrices();
  co_await UIPanelBase::OnShowUI();
  // Restarting the clock with an immediate refresh puts the next update a full second after the
  // popup is shown.
  timer = 0;
  RefreshTime();
}

void UIPanel_CombinatieGift::FillCells() {
  auto& m = CombinatieGiftManager::Instance();
  const engine::GameObject* tpl = engine::PrefabLoader::Load(ItemName);
  for (size_t p = 0; p < 3; ++p) {
    const auto& list = m.GiftList(static_cast<int32_t>(p + 1));
    // A pack with no rewards hides its whole group, its buy button included.
    Show(groups[p], !list.empty());
    for (size_t i = 0; i < list.size(); ++i) {
      auto& cells = ItemList[p];
      // Cells from earlier shows are reused. A new one is made when the list is longer than before
      // or when the Ref in that slot has gone empty, and in the second case it takes the same slot
      // so that cell and reward indices stay matched.
      if (i >= cells.size() || !cells[i]) {
        if (!tpl || !cellRoots[p]) break;
        engine::GameObject* go = engine::GameObject::Instantiate(*tpl, cellRoots[p]);
        auto* cell = go->GetComponent<Item_CombinatieGift>();
        if (i >= cells.size())
          cells.emplace_back(cell);
        else
          cells[i] = engine::Ref<Item_CombinatieGift>(cell);
      }
      if (cells[i]) cells[i]->SetData(list[i]);
    }
  }
}

void UIPanel_CombinatieGift::SetPrices() {
  auto& m = CombinatieGiftManager::Instance();
  engine::Ref<UIPanel_CombinatieGift> self(this);
  // Gift 0 is the bundle and uses its own label; gift 1 uses priceTexts[0], gift 3 priceTexts[2].
  for (int32_t gift = 0; gift <= 3; ++gift) {
    engine::Text* t = gift == 0 ? t_PriceAll : priceTexts[static_cast<size_t>(gift - 1)];
    if (!t) continue;
    // The callback holds the label by Ref because the price may arrive after the label is
    // destroyed.
    engine::Ref<engine::Text> ref(t);
    // A later store answer replaces the text while the panel exists.
    t->text = m.GetGiftPrice(gift, [ref](const std::string& price) {
      if (ref) ref->text = price;
    });
  }
}

void UIPanel_CombinatieGift::Update() {
  Tick(engine::Time::deltaTime);
}

void UIPanel_CombinatieGift::Tick(float deltaTime) {
  timer += deltaTime;
  if (timer < 1) return;
  // Keeps the part beyond one second, so 1.03 leaves 0.03 and the countdown stays in step.
  timer -= 1;
  RefreshTime();
}

void UIPanel_CombinatieGift::RefreshTime() {
  if (t_Time) t_Time->text = MyTimer::ReturnNumUntilMin(CombinatieGiftManager::Instance().GetLeftTime());
}

void UIPanel_CombinatieGift::Buy(int32_t gift) {
  engine::Ref<UIPanel_CombinatieGift> self(this);
  // A purchase granted while the popup stayed open ended the offer: it closes instead of selling.
  if (!CombinatieGiftManager::Instance().IsOpen()) {
    UISystem::Instance()->HideUI(this);
    return;
  }
  CombinatieGiftManager::Instance().BuyGift(gift, [self] {
    // The popup hides from the purchase callback, not right after the call, so it stays up until
    // the manager reports back.
    if (self) UISystem::Instance()->HideUI(self.get());
  });
}
