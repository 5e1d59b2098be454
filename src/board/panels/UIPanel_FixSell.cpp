/*
 * Runs two popups: a confirmation whose accept button calls FixSellItem on the board controller,
 * and a timed reveal of a newly found item. Both read their item from UIPanelData when shown and
 * take its picture from PanelAssets. The reveal depends on Awake having stored the rows' resting
 * heights, because ResetActionState moves the rows away and RefreshUI brings them back. One
 * Register call covers both classes.
 */
#include "board/panels/UIPanel_FixSell.h"

#include <mutex>

#include "board/model/MergeItemDefinition.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/panels/ItemTipData.h"
#include "board/panels/PanelAssets.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Targets.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "ui/UISystem.h"

using PanelAssets::Loc;

void UIPanel_FixSell::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_FixSell> self(this);
  if (Btn_FixSell)
    Btn_FixSell->onClick.AddListener([self] {
      if (self) self->FixBtnClick();
    });
  if (Btn_Cancel)
    Btn_Cancel->onClick.AddListener([self] {
      if (self) self->CloseBtnClick();
    });
}

engine::Routine UIPanel_FixSell::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  // Data of another type gives null here, and prefabName then keeps its earlier value.
  if (auto* d = dynamic_cast<UIPanelData_FixSell*>(UIPanelData.get())) prefabName = d->prefabName;
  Refresh();
}

void UIPanel_FixSell::Refresh() {
  if (T_Describe) T_Describe->text = Loc("Obj/Eliminate/DoubleConfirmation/Text1");
  if (T_Cancel) T_Cancel->text = Loc("Obj/Eliminate/DoubleConfirmation/Text2");
  if (T_FixSell) T_FixSell->text = Loc("Obj/Eliminate/DoubleConfirmation/Text3");
  auto def = MergeItemDefinition::Find(prefabName);
  // For an unknown item the fixed labels above are already set, but the name and picture are left
  // alone.
  if (!def) return;
  if (T_ItemName) T_ItemName->text = Loc(def->locKey_Name);
  // Removes the previous picture first, so that repeated refreshes don't stack icons under
  // TF_ItemBg.
  if (saveGo) engine::Object::Destroy(saveGo.get());
  saveGo = PanelAssets::ItemIcon(prefabName, TF_ItemBg.get(), 220);
}

void UIPanel_FixSell::FixBtnClick() {
  PanelAssets::Play("unlockSellReturnBtn");
  // The controller may be absent; the panel closes either way.
  if (auto* c = BoardPanelLinks::Controller()) c->FixSellItem();
  UISystem::Instance()->HideUI(this);
}

void UIPanel_FixSell::CloseBtnClick() {
  PanelAssets::Play("Button");
  UISystem::Instance()->HideUI(this);
}

engine::Routine UIPanel_FixSell::OnHideUI() {
  co_await UIPanelBase::OnHideUI();
  // Runs after the base hide routine has finished, so the picture stays in place until then.
  if (saveGo) engine::Object::Destroy(saveGo.get());
  saveGo.reset();
}

void UIPanel_FixSell::Register() {
  // Both popups share this flag, so either class's Register can be called first, or repeatedly,
  // and registration still happens once.
  static std::once_flag once;
  std::call_once(once, [] {
    using P = UIPanel_FixSell;
    engine::ScriptRegistry::Register<P>("UIPanel_FixSell")
        .Bind("TF_ItemBg", &P::TF_ItemBg)
        .Bind("T_ItemName", &P::T_ItemName)
        .Bind("T_Describe", &P::T_Describe)
        .Bind("T_FixSell", &P::T_FixSell)
        .Bind("T_Cancel", &P::T_Cancel)
        .Bind("Btn_FixSell", &P::Btn_FixSell)
        .Bind("Btn_Cancel", &P::Btn_Cancel);
    using D = UI_ItemDiscovered;
    // The name "starGOList" is bound to starRoot, not to the vector of that name, which Awake
    // fills from the root's children.
    engine::ScriptRegistry::Register<D>("UI_ItemDiscovered")
        .Bind("text_title", &D::text_title)
        .Bind("text_itemName", &D::text_itemName)
        .Bind("text_rating", &D::text_rating)
        .Bind("text_volume", &D::text_volume)
        .Bind("text_cd", &D::text_cd)
        .Bind("text_continue", &D::text_continue)
        .Bind("itemTrans", &D::itemTrans)
        .Bind("cg_rating", &D::cg_rating)
        .Bind("cg_volume", &D::cg_volume)
        .Bind("cg_cd", &D::cg_cd)
        .Bind("starGOList", &D::starRoot)
        .Bind("btn_bgClose", &D::btn_bgClose);
  });
}

// ---------------------------------------------------------------------------- new-item popup

void UI_ItemDiscovered::Awake() {
  UIPanelBase::Awake();
  starGOList.clear();
  if (starRoot)
    for (auto& c : starRoot->transform()->children()) starGOList.emplace_back(c.get());
  // These are the heights the rows return to, so they must be read before ResetActionState first
  // shifts the rows.
  if (cg_rating) posY_rating = cg_rating->transform()->localPosition().y;
  if (cg_volume) posY_volume = cg_volume->transform()->localPosition().y;
  if (cg_cd) posY_cd = cg_cd->transform()->localPosition().y;
}

void UI_ItemDiscovered::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UI_ItemDiscovered> self(this);
  if (btn_bgClose)
    btn_bgClose->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
}

engine::Routine UI_ItemDiscovered::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  // Awaiting the reveal means the show routine ends only once the whole animation has been stepped
  // through.
  co_await RefreshUI();
}

// Puts the popup in its starting state: rows transparent and 400 units below their resting height,
// stars at zero scale, continue text hidden. A row resting at 120 starts at -280 and later slides
// back up to 120. Heights come from the stored values, so repeated calls don't add up.
void UI_ItemDiscovered::ResetActionState() {
  std::pair<engine::CanvasGroup*, float> rows[] = {
      {cg_rating.get(), posY_rating}, {cg_volume.get(), posY_volume}, {cg_cd.get(), posY_cd}};
  for (auto [g, y] : rows) {
    if (!g) continue;
    g->set_alpha(0);
    g->transform()->set_localPosition({0, y - 400, 0});
  }
  for (auto& s : starGOList)
    if (s) s->transform()->set_localScale({0, 0, 0});
  if (text_continue) text_continue->gameObject()->SetActive(false);
}

engine::Routine UI_ItemDiscovered::RefreshUI() {
  // The close button stays disabled until the last line of this routine, so a tap on it can't
  // close the popup halfway through the reveal.
  if (btn_bgClose) btn_bgClose->set_interactable(false);
  int32_t stars = 0;
  if (auto* d = dynamic_cast<NewContainerItemData*>(UIPanelData.get()); d && !d->prefabName.empty())
    if (auto def = MergeItemDefinition::Find(d->prefabName)) {
      // The rarity's numeric value is used as the number of stars; without data or a definition it
      // stays 0 and no star appears.
      stars = static_cast<int32_t>(def->RarityType);
      if (newItemGO) engine::Object::Destroy(newItemGO.get());
      newItemGO = PanelAssets::ItemIcon(d->prefabName, itemTrans.get());
      if (newItemGO) {
        newItemGO->transform()->set_localPosition({0, 0, 0});
        // The picture is enlarged threefold, so a fallback image of the default size 120 appears
        // 360 wide.
        newItemGO->transform()->set_localScale({3, 3, 3});
      }
      if (text_itemName) text_itemName->text = Loc(def->locKey_Name);
    }
  if (text_title) text_title->text = Loc("Obj/Chain/Diacover_Title");
  if (text_rating) text_rating->text = Loc("Obj/Chain/DiacoverDescribe1");
  if (text_volume) text_volume->text = Loc("Obj/Chain/DiacoverDescribe2");
  if (text_cd) text_cd->text = Loc("Obj/Chain/DiacoverDescribe3");
  if (text_continue) text_continue->text = Loc("Obj/Chain/DiacoverDescribe4");
  // Must come before the first wait, or the rows and stars would be visible in their final places
  // during the pause.
  ResetActionState();
  co_await engine::WaitForSeconds{0.3f};
  std::pair<engine::CanvasGroup*, float> rows[] = {
      {cg_rating.get(), posY_rating}, {cg_volume.get(), posY_volume}, {cg_cd.get(), posY_cd}};
  // Rows start 0.2 seconds apart, at 0, 0.2 and 0.4, and each slides for 0.3, so neighbours
  // overlap. There is no wait after the third, so the first star starts together with it.
  for (int i = 0; i < 3; ++i) {
    auto [g, y] = rows[i];
    if (g) {
      engine::tween::Fade(g, 1, 0.2f);
      engine::tween::MoveLocalY(g->transform(), y, 0.3f).SetEase(engine::tween::Ease::OutBack);
    }
    if (i < 2) co_await engine::WaitForSeconds{0.2f};
  }
  // Capped by the star objects present: a rarity of 4 with three objects shows three. Each star
  // adds 0.2 seconds, so three delay the continue text by 0.6.
  for (int32_t i = 0; i < stars && i < static_cast<int32_t>(starGOList.size()); ++i) {
    if (starGOList[i]) engine::tween::Scale(starGOList[i]->transform(), 1, 0.3f).SetEase(engine::tween::Ease::OutBack);
    co_await engine::WaitForSeconds{0.2f};
  }
  if (text_continue) text_continue->gameObject()->SetActive(true);
  if (btn_bgClose) btn_bgClose->set_interactable(true);
}

engine::Routine UI_ItemDiscovered::OnHideUI() {
  co_await UIPanelBase::OnHideUI();
}

void UI_ItemDiscovered::Register() {
  // Registration of this class sits in the other popup's Register, under the shared flag.
  UIPanel_FixSell::Register();
}
