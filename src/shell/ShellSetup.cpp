#include "shell/ShellSetup.h"

#include "board/model/BoardServices.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/GameConfig.h"
#include "game/GameHooks.h"
#include "shell/DownloadPanels.h"
#include "shell/Page_Play.h"
#include "shell/TopPopup.h"
#include "shell/TopResourceManager.h"
#include "shell/UIPanel_ShowRewards.h"
#include "shell/UIPanel_TopBanner.h"
#include "shell/UIPanel_TopNoticeBar.h"
#include "shell/UI_MainMenu.h"
#include "shop/GiftPackageDefinition.h"
#include "ui/HVPageView.h"
#include "ui/UISystem.h"

void RegisterBannerScripts();

void ShellSetup::RegisterScripts() {
  UI_MainMenu::Register();
  Page_Play::Register();
  TopResourceManager::Register();
  TopPopup::Register();
  UIPanel_ShowRewards::Register();
  UIPanel_TopNoticeBar::Register();
  RegisterBannerScripts();
  RegisterDownloadPanels();
}

void ShellSetup::Install() {
  RegisterScripts();
  GameConfig::SetLoader(2, "GiftPackageDefinition.Init", [] { GiftPackageDefinition::Init(); });

  auto& h = GameHooks::Get();
  h.routines["UI_MainMenu.InitUI"] = []() -> engine::Routine {
    if (UI_MainMenu* m = UI_MainMenu::Instance()) co_await m->InitUI();
  };
  h.routines["UIPanel_TransitionAnimation.TransitionAnimationDown"] = []() -> engine::Routine {
    if (auto* c = UIPanel_TransitionAnimation::Instance()) co_await c->TransitionAnimationDown();
  };
  h.routines["UIPanel_TransitionAnimation.TransitionAnimationUp"] = []() -> engine::Routine {
    if (auto* c = UIPanel_TransitionAnimation::Instance()) co_await c->TransitionAnimationUp();
  };
  h.steps["UIPanel_TransitionAnimation.needTween:false"] = [] { UIPanel_TransitionAnimation::needTween = false; };
  h.steps["UIPanel_TransitionAnimation.needTween:true"] = [] { UIPanel_TransitionAnimation::needTween = true; };
  h.steps["UI_MainMenu.MergeUIReturnMainmenu"] = [] {
    if (UI_MainMenu* m = UI_MainMenu::Instance()) m->MergeUIReturnMainmenu();
  };
  h.steps["UI_MainMenu.CheckActivityOpen"] = [] {
    if (UI_MainMenu* m = UI_MainMenu::Instance()) m->CheckActivityOpen();
  };
  h.steps["UI_MainMenu.TryStartOpenDungeonTutor"] = [] {
    if (UI_MainMenu* m = UI_MainMenu::Instance()) m->TryStartOpenDungeonTutor();
  };
  h.steps["UI_MainMenu.TryStartOpenLeagueTutor"] = [] {
    if (UI_MainMenu* m = UI_MainMenu::Instance()) m->TryStartOpenLeagueTutor();
  };
  h.steps["UI_MainMenu.ShowEvaluateView"] = [] {
    if (UI_MainMenu* m = UI_MainMenu::Instance()) m->ShowEvaluateView();
  };
  h.steps["UIPanel_TopBanner.refreshBanner"] = [] { UIPanel_TopBanner::RaiseRefreshBanner(); };

  h.hasTopResourceBar = [] { return TopResourceManager::Instance() != nullptr; };
  h.setCoinValue = [](int32_t v) {
    if (auto* b = TopResourceManager::Instance()) b->SetCoinValue(v);
  };
  h.setGemValue = [](int32_t v) {
    if (auto* b = TopResourceManager::Instance()) b->SetGemValue(v);
  };
  h.setEnergyValue = [](int32_t v, bool tween) {
    if (auto* b = TopResourceManager::Instance()) b->SetEnergyValue(v, tween);
  };
  h.setNeedleValue = [](int32_t v) {
    if (auto* b = TopResourceManager::Instance()) b->SetNeedleValue(v);
  };
  h.setExperienceValue = [] {
    if (auto* b = TopResourceManager::Instance()) b->SetExperienceValue();
  };
  h.topBarIcon = [](bool isExp, int32_t currencyID) { return TopResourceManager::SlotOf(isExp, currencyID); };
  h.showRewardsPopup = [](const std::vector<MergeRewardItem>& rewards, const std::string& season, int32_t levelType,
                          bool isDouble, std::function<void()> cb, bool noOpenUI) {
    UIPanel_ShowRewards::Open(rewards, season, levelType, isDouble, std::move(cb), noOpenUI);
  };
  h.mainMenuPlayIcon = []() -> engine::Transform* {
    UI_MainMenu* m = UI_MainMenu::Instance();
    engine::Transform* tab = m ? m->transform()->Find("PageView/Tabbar/Tab2") : nullptr;
    return tab ? tab->Find("IconPlayBg") : nullptr;
  };
  h.isShopPageShown = [] { return HVPageView::current && HVPageView::current->CurrentPage() == UI_MainMenu::kShop; };
  h.locateShopCoinsOrGems = [](int32_t type) {
    if (UI_MainMenu* m = UI_MainMenu::Instance()) m->LocateShopCoinsOrGems(type);
  };
  h.showTopNoticeBarADReady = [] {
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_TopNoticeBar>(TopNoticeType::ADReady));
  };

  BoardServices& b = BoardServices::Get();
  b.setMainViewAnimation = [](bool on) {
    if (UI_MainMenu* m = UI_MainMenu::Instance()) m->SetMainViewSpineOnOrOff(on);
  };
}
