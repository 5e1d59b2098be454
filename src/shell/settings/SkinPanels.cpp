/*
 * Builds the wallpaper chooser and the full-size festival preview, both drawing their skins
 * through one asynchronous picture builder. The chooser makes its cells once at init; each show
 * then re-reads the lock state from ChooseSkinSystem into them and sorts them by it. A pick runs
 * from a cell's button to the skin system and back through the panel, so the cells redraw
 * together. Loads and clicks can arrive after their target is gone, so the callbacks hold
 * engine::Ref handles and test them before use.
 */
#include "shell/settings/SkinPanels.h"

#include <algorithm>

#include "core/AssetSystem.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/anim/Skeleton.h"
#include "engine/assets/Assets.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "shell/settings/ChooseSkinSystem.h"
#include "ui/UISystem.h"

namespace {
void SetTerm(engine::Text* t, const std::string& term) {
  if (t) t->text = GameTerms::Get(term);
}
void Show(engine::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}
bool Contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}
}  // namespace

void CreateSkinPicture(const std::string& skin, engine::Transform* root, bool loop,
                       std::function<void(engine::anim::SkeletonUIView*)> done) {
  using engine::assets::Loader;
  // Both loads finish later, when the root may already be destroyed. The Ref lets each callback
  // notice that and end with `done(nullptr)` instead of parenting to a dead transform.
  engine::Ref<engine::Transform> at(root);
  auto h = Loader::LoadAssetAsync<engine::anim::SkeletonData>(skin);
  h.Completed([at, skin, loop, done](auto data) {
    auto shared = data.SharedResult();
    if (!shared || !at) {
      if (done) done(nullptr);
      return;
    }
    // The second load starts only after the first succeeded, and `shared` travels in the capture
    // so the skeleton data is still at hand when the picture is built.
    auto m = Loader::LoadAssetAsync<engine::assets::DataAsset>("SkeletonGraphicDefault");
    m.Completed([at, skin, loop, done, shared](auto material) {
      if (!material.Result() || !at) {
        if (done) done(nullptr);
        return;
      }
      engine::GameObject* go = engine::GameObject::CreateChild(at.get(), skin, true);
      auto* rt = go->rectTransform();
      // Anchors at opposite corners with a zero size delta stretch the picture over its parent,
      // whatever size that has.
      rt->anchorMin = {0, 0};
      rt->anchorMax = {1, 1};
      rt->sizeDelta = {0, 0};
      auto* view = go->AddComponent<engine::anim::SkeletonUIView>();
      // The data must be assigned before Initialize, and the animation state is asked for only
      // after it.
      view->skeletonDataAsset = shared;
      view->Initialize(true);
      if (auto* st = view->animationState()) st->SetAnimation(0, "animation", loop);
      if (done) done(view);
    });
  });
}

// --- cell ---------------------------------------------------------------------------------------

void Item_ChooseSkin::InitItem(const std::string& name, UIPanel_ChooseSkin* panel) {
  skinName = name;
  uIPanel_ChooseSkin = panel;
  engine::Ref<Item_ChooseSkin> self(this);
  // A skin without data or material shows no picture; the cell works otherwise.
  CreateSkinPicture(name, spineRoot, false, [self](engine::anim::SkeletonUIView* v) {
    if (self && v) self->skeleton = v;
  });
  if (btn_Use) {
    // Clearing first keeps one listener per button, so a cell initialised again doesn't handle a
    // click twice.
    btn_Use->onClick.RemoveAllListeners();
    btn_Use->onClick.AddListener([self] {
      if (self) self->UseBtnClick();
    });
  }
}

void Item_ChooseSkin::RefreshItem(bool chosen) {
  // Empty until the picture has loaded, so a refresh before then has nothing to freeze.
  if (skeleton) skeleton->freeze = true;
  auto& skins = ChooseSkinSystem::Instance();
  const getSkinType kind = skins.ReturnGetSkinTypeByName(skinName);
  isMainLineSkin = kind == getSkinType::completeChapter;
  // Stored on the cell because SortSkin and ChooseBoxBtnClick read it later; it is as fresh as the
  // last refresh.
  hasUnLock = Contains(skins.ReturnUnLockSkinList(), skinName);
  if (hasUnLock) {
    SetTerm(t_Use, "Obj/Wallpaper/Btn1");
  } else if (t_UnLockAt) {
    if (isMainLineSkin) {
      t_UnLockAt->text =
          GameTerms::Format("Obj/Wallpaper/Btn2", std::to_string(ChooseSkinSystem::ChapterUnlockLevel(skinName)));
    } else if (kind != getSkinType::None) {
      for (const auto& f : ChooseSkinSystem::FestivalTable())
        if (f.kind == kind) SetTerm(t_UnLockAt, f.lockedCaption);
    }
  }
  SetTerm(t_InUse, "Obj/Wallpaper/Btn3");
  // The caption's parent is switched, so whatever else sits under it appears and disappears with
  // the text.
  if (t_InUse && t_InUse->transform()->parent()) Show(t_InUse->transform()->parent()->gameObject(), chosen);
  Show(activeBg, hasUnLock);
  Show(unActiveBg, !hasUnLock);
  // An unlocked skin shows either this button or the in-use mark; a locked one shows the unlock
  // hint instead of the button.
  if (btn_Use) Show(btn_Use->gameObject(), hasUnLock && !chosen);
  if (t_UnLockAt) Show(t_UnLockAt->gameObject(), !hasUnLock);
}

void Item_ChooseSkin::UseBtnClick() {
  // The choice is stored before the panel refreshes its cells with this name as the selected one.
  ChooseSkinSystem::Instance().SetSkinByName(skinName);
  ChooseBoxBtnClick();
}

void Item_ChooseSkin::ChooseBoxBtnClick() {
  if (hasUnLock && uIPanel_ChooseSkin) uIPanel_ChooseSkin->RefreshItem(skinName);
}

// --- chooser ------------------------------------------------------------------------------------

void UIPanel_ChooseSkin::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_ChooseSkin> self(this);
  if (Btn_Close)
    Btn_Close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
  InitItem();
}

void UIPanel_ChooseSkin::InitItem() {
  for (const std::string& skin : ChooseSkinSystem::Instance().ReturnAllSkinList()) {
    engine::GameObject* go = AssetSystem::Instance()->Instantiate("Item_ChooseSkin", grid);
    if (!go) continue;
    if (auto* item = go->GetComponent<Item_ChooseSkin>()) {
      // The cell is filled before it is entered under its skin name, which RefreshItem compares
      // with the selected name.
      item->InitItem(skin, this);
      skinItemDic.Set(skin, engine::Ref<Item_ChooseSkin>(item));
    }
  }
}

engine::Routine UIPanel_ChooseSkin::OnShowUI() {
  // Must come before SortSkin, which orders by the lock state and skin kind that this refresh
  // writes into the cells.
  RefreshItem(ChooseSkinSystem::Instance().curSkinName);
  SetTerm(Lbl_Title, "Obj/Wallpaper/Title");
  SortSkin();
  co_await engine::NextFrame{};
  co_await engine::NextFrame{};
  co_await UIPanelBase::OnShowUI();
}

void UIPanel_ChooseSkin::RefreshItem(const std::string& selected) {
  for (auto& [name, item] : skinItemDic)
    if (item) item->RefreshItem(name == selected);
}

void UIPanel_ChooseSkin::SortSkin() {
  int32_t k = 0;
  for (auto& [name, item] : skinItemDic) {
    if (!item) continue;
    if (item->HasUnLock()) {
      // Unlocked cells fill the front in dictionary order. A locked festival cell goes to the slot
      // just behind them, and the next unlocked one pushes it back. With A unlocked, B a locked
      // festival and C unlocked: A takes 0, B takes 1, then C takes 1 and B ends at 2. Locked
      // main-line cells are never moved themselves, so they drift to the end.
      item->transform()->SetSiblingIndex(k++);
    } else if (!item->isMainLineSkin) {
      item->transform()->SetSiblingIndex(k);
    }
  }
}

// --- preview ------------------------------------------------------------------------------------

void UIPanel_PreviewSkin::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_PreviewSkin> self(this);
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
}

engine::Routine UIPanel_PreviewSkin::OnShowUI() {
  auto data = std::dynamic_pointer_cast<UIPanelData_PreviewSkin>(UIPanelData);
  // A show without preview data counts as type 0.
  skinType = data ? data->type : 0;
  const ChooseSkinSystem::FestivalSkin* f = ChooseSkinSystem::FestivalOf(skinType);
  std::string skin = f ? f->skin : "";
  if (f) SetTerm(t_Title, f->previewTitle);
  // A type outside the table, or a skin the loader doesn't know, previews the thanksgiving skin.
  if (skin.empty() || !AssetSystem::Instance()->ContainsKey(skin)) skin = "gejdc_SkeletonData";
  engine::Ref<UIPanel_PreviewSkin> self(this);
  CreateSkinPicture(skin, trans_Spine, true, [self](engine::anim::SkeletonUIView* v) {
    if (!self || !v) return;
    // The old picture goes only when its replacement exists, so a failed load leaves it in place
    // and repeated shows don't stack pictures.
    if (self->mainViewSpine) engine::Object::Destroy(self->mainViewSpine.get());
    self->mainViewSpine = v->gameObject();
  });
  co_await UIPanelBase::OnShowUI();
}

engine::Routine UIPanel_PreviewSkin::OnHideUI() {
  co_await UIPanelBase::OnHideUI();
}
