/*
 * Shows the promotion of another game and the list of further games, with pictures fetched at run
 * time. PrepareImages downloads a pack's pictures ahead and marks the pack once that has been
 * tried. The promotion panel reports its show and hide to the message queue under the pack id it
 * was opened with, and its button either claims the reward or opens the promoted app's link. The
 * more-games panel clones one banner per configured app and destroys the clones on hide.
 * Asynchronous callbacks hold weak references, since a panel or pack may vanish first.
 */
#include "promo/UIPanel_CrossPromotion.h"

#include <filesystem>

#include "board/panels/PanelAssets.h"
#include "core/GameTerms.h"
#include "core/MergeRewardItem.h"
#include "core/RemoteTextureSystem.h"
#include "core/TimerSystem.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"
#include "events/Activity_CrossPromotion.h"
#include "game/GameManager.h"
#include "promo/InAppMessageSystemBase.h"
#include "promo/UIPanel_InAppMessage.h"
#include "ui/UISystem.h"

namespace {

using Torvel::Activity::Activity_CrossPromotion;
using Torvel::Common::RemoteTextureSystem;

void SetTerm(engine::Text* t, const std::string& term) {
  if (t) t->text = GameTerms::Get(term);
}

}  // namespace

// --- pictures of a cross-promotion pack --------------------------------------------------------------

void UIPanel_CrossPromotion::PrepareImages(const InAppMessagePackPtr& pack) {
  if (!pack) return;
  auto* promotion = Activity_CrossPromotion::Instance();
  std::string icon = promotion->GetCrossPromoteIconUrl(pack->crossPromotion_packageID);
  std::string bg = promotion->GetCrossPromoteBgUrl(pack->crossPromotion_packageID);
  // Fetched without callbacks: the icon's outcome does not affect the pack, and only the
  // background decides when it is marked.
  RemoteTextureSystem::DownloadTextureAsync(icon, nullptr, nullptr);
  // A download or the retry timer must not keep a pack alive that has already left the queue.
  std::weak_ptr<InAppMessagePackData> weak = pack;
  RemoteTextureSystem::DownloadTextureAsync(
      bg,
      [weak] {
        if (auto p = weak.lock()) p->_hasTryDownloadAsset = true;
      },
      [weak, bg] {
        // A failed background gets one more try after 60 seconds. That try marks the pack whether
        // it succeeds or fails, so a missing picture delays the mark but does not block it for
        // good.
        Torvel::Timer::TimerSystem::AddTimer(60.0f, [weak, bg] {
          auto done = [weak] {
            if (auto p = weak.lock()) p->_hasTryDownloadAsset = true;
          };
          RemoteTextureSystem::DownloadTextureAsync(bg, done, done);
        });
      });
}

// --- cross-promotion panel ---------------------------------------------------------------------------

void UIPanel_CrossPromotion::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_CrossPromotion> self(this);
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
  if (btn_ok)
    btn_ok->onClick.AddListener([self] {
      if (self) self->ClaimOrOpen();
    });
}

void UIPanel_CrossPromotion::StopSpinner() {
  // The spin tween loops without end, so it has to be killed explicitly when the picture arrives,
  // on hide and before a new show.
  if (loadingIcon) engine::tween::Kill(loadingIcon);
}

engine::Routine UIPanel_CrossPromotion::OnShowUI() {
  auto data = std::dynamic_pointer_cast<UIPanelData_CrossPromotion>(UIPanelData);
  // The id is empty when the panel is opened without a message pack. The show and hide reports to
  // the queue are then skipped.
  inAppMessagePackID = data && data->inAppMessagePackID ? *data->inAppMessagePackID : "";
  if (!inAppMessagePackID.empty()) InAppMessageSystem::Instance().SetPackShow(inAppMessagePackID);
  StopSpinner();
  auto* promotion = Activity_CrossPromotion::Instance();
  SetTerm(txt_desc, "Obj/Recommend/Games");
  // Three states share one label: not installed, installed with the reward open, and installed
  // with the reward claimed. ClaimOrOpen follows the same states.
  if (promotion->CheckInstalled())
    SetTerm(txt_ok, promotion->PromotionClaimed() ? "Obj/SpurLine/Reward/Btn2" : "Obj/SpurLine/Reward/Btn1");
  else
    SetTerm(txt_ok, "Obj/Dungeon/ButtonText2");
  auto rewards = promotion->PromotionRewards();
  // The count check guards front(). Only the first reward is displayed, while ClaimOrOpen grants
  // the full list.
  if (rewards && rewards->Count() > 0) {
    const auto& first = rewards->Rewards().front();
    MergeRewardItem item(first->Name(), first->Num);
    std::string key = item.ShowRewardPrefabName();
    if (targetTran && !key.empty()) PanelAssets::ItemIcon(key, targetTran, 150);
    if (txt_num) txt_num->text = std::to_string(first->Num);
  }
  if (txt_title) txt_title->text = GameTerms::Get("Obj/Dungeon/ButtonText2") + " " + promotion->GetPackageName();
  // A background already loaded by an earlier show stays on the image and is used at once, without
  // spinner or request.
  if (bgGO && bgGO->sprite) {
    bgGO->gameObject()->SetActive(true);
  } else {
    if (bgGO) bgGO->gameObject()->SetActive(false);
    // Incremental loops add each turn to the last: from 0 the angle runs to -360, then to -720, so
    // the icon keeps turning the same way, once every 3 seconds.
    if (loadingIcon)
      engine::tween::RotateZ(loadingIcon, loadingIcon->localEulerAngles().z - 360, 3)
          .SetEase(engine::tween::Ease::Linear)
          .SetLoops(-1, engine::tween::LoopType::Incremental);
    std::string url = promotion->GetCrossPromoteBgUrl(promotion->PromotedPackageID());
    engine::Ref<UIPanel_CrossPromotion> self(this);
    RemoteTextureSystem::LoadTextureAsync(
        url,
        [self](std::shared_ptr<engine::Texture2D> tex) {
          // The picture may arrive after the panel is destroyed, so the Ref is tested before any
          // member is touched.
          if (!self || !tex) return;
          self->StopSpinner();
          if (self->bgGO) {
            self->bgGO->sprite = RemoteTextureSystem::Texture2DToSprite(tex);
            self->bgGO->gameObject()->SetActive(true);
          }
        },
        nullptr);
  }
  co_await UIPanelBase::OnShowUI();
}

engine::Routine UIPanel_CrossPromotion::OnHideUI() {
  StopSpinner();
  // Pairs with SetPackShow in OnShowUI and uses the id stored there, so both calls concern the
  // same pack.
  if (!inAppMessagePackID.empty()) InAppMessageSystem::Instance().SetPackHide(inAppMessagePackID);
  co_await UIPanelBase::OnHideUI();
}

void UIPanel_CrossPromotion::ClaimOrOpen() {
  auto* promotion = Activity_CrossPromotion::Instance();
  if (!promotion->HasPromotion()) return;
  // The order matters: a claim is attempted only once the app is installed. When it is not, or the
  // claim is refused, the tap opens the link instead.
  if (!promotion->CheckInstalled() || !promotion->TryClaimRewards()) {
    promotion->OpenCrossPromoteUrl();
    return;
  }
  auto rewards = promotion->PromotionRewards();
  std::vector<MergeRewardItem> list;
  if (rewards)
    for (const auto& p : rewards->Rewards()) list.emplace_back(p->Name(), p->Num);
  if (btnOutlineFX) btnOutlineFX->SetActive(false);
  // A non-empty list proves that `rewards` is not null, which makes reading its Source valid here.
  if (auto* gm = GameManager::Instance(); gm && !list.empty())
    gm->GiveRewardItem(list, rewards->Source.value_or(""), GameManager::kMainLine, false, nullptr, false);
  SetTerm(txt_ok, "Obj/SpurLine/Reward/Btn2");
}

// --- more games --------------------------------------------------------------------------------------

void UI_MoreGame_Banner::Awake() {
  engine::Ref<UI_MoreGame_Banner> self(this);
  if (btn)
    btn->onClick.AddListener([self] {
      if (!self) return;
      // Id and label are read at the tap, not when the listener is added, so a later SetPack takes
      // effect without a new listener.
      Activity_CrossPromotion::Instance()->GetMoreGameApp(self->packID, &self->trackLabel);
    });
  SetTerm(btnText, "Obj/Chain/QuitGameDescribe1");
}

void UI_MoreGame_Banner::SetPack(const std::string& id, const std::string& label) {
  if (id.empty()) {
    // An empty id is how UIPanel_MoreGame hides its template; the stored id and picture stay as
    // they were.
    if (btn) btn->gameObject()->SetActive(false);
    return;
  }
  // Needed for clones: the template's button was switched off by an earlier show, and a clone
  // copies that state.
  if (btn) btn->gameObject()->SetActive(true);
  packID = id;
  trackLabel = label;
  engine::Ref<UI_MoreGame_Banner> self(this);
  RemoteTextureSystem::LoadTextureAsync(
      Activity_CrossPromotion::Instance()->GetCrossPromoteBannerUrl(id),
      [self](std::shared_ptr<engine::Texture2D> tex) {
        // The banner can be destroyed while its picture loads, for instance when the panel is
        // closed quickly.
        if (!self || !tex || !self->banner) return;
        self->banner->sprite = RemoteTextureSystem::Texture2DToSprite(tex);
        self->banner->SetNativeSize();
      },
      nullptr);
}

void UIPanel_MoreGame::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_MoreGame> self(this);
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
}

void UIPanel_MoreGame::DestroyBanners() {
  // The list is unset until a show has built banners. Each entry is tested as well, since a banner
  // may already be gone.
  if (!cacheList) return;
  for (auto it = cacheList->rbegin(); it != cacheList->rend(); ++it)
    if (*it) engine::Object::DestroyImmediate((*it)->gameObject());
  cacheList->clear();
}

engine::Routine UIPanel_MoreGame::OnShowUI() {
  SetTerm(txt_title, "Obj/Other/Text3");
  // Clears what a previous show may have left, so banners are not doubled when the panel is shown
  // again without a completed hide.
  DestroyBanners();
  cacheList.reset();
  auto* promotion = Activity_CrossPromotion::Instance();
  // Without a template, a parent or a successfully initialised activity no banners are made, and
  // the panel opens with an empty list.
  if (moreGameBannerTemplete && layoutGroup && promotion->InitState() == ActivityModuleState::Success) {
    cacheList.emplace();
    auto apps = promotion->ConfiguredAppIDs();
    for (const auto& app : apps) {
      auto* go = engine::GameObject::Instantiate(*moreGameBannerTemplete->gameObject(), layoutGroup->transform());
      // The clone takes over the template's active state, so it is switched on explicitly.
      go->SetActive(true);
      if (auto* b = go->GetComponent<UI_MoreGame_Banner>()) {
        b->SetPack(app, "moregame");
        // Remembering the clone is what lets DestroyBanners remove it later.
        cacheList->emplace_back(b);
      }
    }
  }
  if (moreGameBannerTemplete) {
    // Clones are appended after the template, so it is moved behind them before it is hidden and
    // does not take the first place.
    moreGameBannerTemplete->transform()->SetAsLastSibling();
    moreGameBannerTemplete->SetPack("", "");
  }
  // Laid out immediately, so the new banners have their places before the base class runs its show
  // step.
  if (layoutGroup) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(layoutGroup->gameObject()->rectTransform());
  co_await UIPanelBase::OnShowUI();
}

engine::Routine UIPanel_MoreGame::OnHideUI() {
  co_await UIPanelBase::OnHideUI();
  // Destroyed only after the base hide has finished, so the banners do not vanish from a panel
  // that is still closing.
  DestroyBanners();
}

void UIPanel_CrossPromotion::Register() {
  using engine::ScriptRegistry;
  // The three scripts are registered together, so finding the first means the others are there
  // too, and repeated calls do nothing.
  if (ScriptRegistry::Find("UIPanel_CrossPromotion")) return;
  ScriptRegistry::Register<UIPanel_CrossPromotion>("UIPanel_CrossPromotion")
      .Bind("btn_Close", &UIPanel_CrossPromotion::btn_Close)
      .Bind("btn_ok", &UIPanel_CrossPromotion::btn_ok)
      .Bind("txt_ok", &UIPanel_CrossPromotion::txt_ok)
      .Bind("txt_title", &UIPanel_CrossPromotion::txt_title)
      .Bind("txt_desc", &UIPanel_CrossPromotion::txt_desc)
      .Bind("bgGO", &UIPanel_CrossPromotion::bgGO)
      .Bind("targetTran", &UIPanel_CrossPromotion::targetTran)
      .Bind("txt_num", &UIPanel_CrossPromotion::txt_num)
      .Bind("loadingIcon", &UIPanel_CrossPromotion::loadingIcon)
      .Bind("btnOutlineFX", &UIPanel_CrossPromotion::btnOutlineFX);
  ScriptRegistry::Register<UI_MoreGame_Banner>("UI_MoreGame_Banner")
      .Bind("btn", &UI_MoreGame_Banner::btn)
      .Bind("banner", &UI_MoreGame_Banner::banner)
      .Bind("btnText", &UI_MoreGame_Banner::btnText);
  ScriptRegistry::Register<UIPanel_MoreGame>("UIPanel_MoreGame")
      .Bind("txt_title", &UIPanel_MoreGame::txt_title)
      .Bind("btn_Close", &UIPanel_MoreGame::btn_Close)
      .Bind("moreGameBannerTemplete", &UIPanel_MoreGame::moreGameBannerTemplete)
      .Bind("layoutGroup", &UIPanel_MoreGame::layoutGroup);
}
