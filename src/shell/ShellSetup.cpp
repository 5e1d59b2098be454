/*
 * Connects the shell to the lower layers, which reach it only through tables of functions: named
 * start-up steps, ShellHooks, the board's services and links, and the slots of ShellNeighbours.
 * RegisterScripts makes the shell's components known, and Install fills the tables. Nearly all
 * entries look up their singleton when called, not when installed, so Install can run before the
 * menu or top bar exists. Entries that find no menu or bar do nothing or report its absence.
 */
#include "shell/ShellSetup.h"

#include "board/model/BoardServices.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/view/BoardViewServices.h"
#include "board/view/MergeController.h"
#include "core/ExtensionTool.h"
#include "core/StartupSteps.h"
#include "core/SystemMonoEvent.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/GameConfig.h"
#include "game/PlayerData.h"
#include "game/ShellHooks.h"
#include "game/TimeManager.h"
#include "game/TutorialHooks.h"
#include "progress/MergeChapterRewardDefinition.h"
#include "progress/TaskGoalsManager.h"
#include "shell/DownloadPanels.h"
#include "shell/Page_Play.h"
#include "shell/ShellNeighbours.h"
#include "shell/TopPopup.h"
#include "shell/TopResourceManager.h"
#include "shell/UIPanel_ShowRewards.h"
#include "shell/UIPanel_TopBanner.h"
#include "shell/UIPanel_TopNoticeBar.h"
#include "shell/UI_MainMenu.h"
#include "shop/GiftPackageDefinition.h"
#include "shop/page/Page_Shop.h"
#include "shop/page/UI_Shop_PurchaseSections.h"
#include "shop/page/UI_Shop_StockSections.h"
#include "social/ChatSystem.h"
#include "social/LeagueSystem.h"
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

// Most of this is plain assignment, so running it again overwrites the same entries. The two event
// links further down are the exception and keep static state for that reason. The slots live in
// the current ShellNeighbours object, so after a reset has replaced it they are empty until this
// runs again.
void ShellSetup::Install() {
  GameConfig::SetLoader(2, "GiftPackageDefinition.Init", [] { GiftPackageDefinition::Init(); });

  auto& st = core::StartupSteps::Get();
  // The step names are lookup keys and must match the callers' text exactly. These lambdas are
  // coroutines and capture nothing: captures would live in the lambda object, which may be gone by
  // the time the routine resumes.
  st.routines["UI_MainMenu.InitUI"] = []() -> engine::Routine {
    if (UI_MainMenu* m = UI_MainMenu::Instance()) co_await m->InitUI();
  };
  st.routines["UIPanel_TransitionAnimation.TransitionAnimationDown"] = []() -> engine::Routine {
    if (auto* c = UIPanel_TransitionAnimation::Instance()) co_await c->TransitionAnimationDown();
  };
  st.routines["UIPanel_TransitionAnimation.TransitionAnimationUp"] = []() -> engine::Routine {
    if (auto* c = UIPanel_TransitionAnimation::Instance()) co_await c->TransitionAnimationUp();
  };
  // needTween is a static, so these steps work even while no transition panel exists.
  st.steps["UIPanel_TransitionAnimation.needTween:false"] = [] { UIPanel_TransitionAnimation::needTween = false; };
  st.steps["UIPanel_TransitionAnimation.needTween:true"] = [] { UIPanel_TransitionAnimation::needTween = true; };
  // The board panel's name for the same: its curtain went up, later boards animate again.
  st.steps["UIPanel_TransitionAnimation.NeedTween"] = [] { UIPanel_TransitionAnimation::needTween = true; };
  // The menu is looked up as the step runs; without one the step quietly does nothing.
  st.steps["UI_MainMenu.MergeUIReturnMainmenu"] = [] {
    if (UI_MainMenu* m = UI_MainMenu::Instance()) m->MergeUIReturnMainmenu();
  };
  st.steps["UI_MainMenu.CheckActivityOpen"] = [] {
    if (UI_MainMenu* m = UI_MainMenu::Instance()) m->CheckActivityOpen();
  };
  st.steps["UI_MainMenu.TryStartOpenDungeonTutor"] = [] {
    if (UI_MainMenu* m = UI_MainMenu::Instance()) m->TryStartOpenDungeonTutor();
  };
  st.steps["UI_MainMenu.TryStartOpenLeagueTutor"] = [] {
    if (UI_MainMenu* m = UI_MainMenu::Instance()) m->TryStartOpenLeagueTutor();
  };
  st.steps["UI_MainMenu.ShowEvaluateView"] = [] {
    if (UI_MainMenu* m = UI_MainMenu::Instance()) m->ShowEvaluateView();
  };
  st.steps["UIPanel_TopBanner.refreshBanner"] = [] { UIPanel_TopBanner::RaiseRefreshBanner(); };

  auto& h = ShellHooks::Get();
  // Lets callers tell whether a bar is there, since the setters below drop their value without a
  // word when it is not.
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
  // SlotOf is static, so no bar instance has to be checked first.
  h.topBarIcon = [](bool isExp, int32_t currencyID) { return TopResourceManager::SlotOf(isExp, currencyID); };
  h.showRewardsPopup = [](const std::vector<MergeRewardItem>& rewards, const std::string& season, int32_t levelType,
                          bool isDouble, std::function<void()> cb, bool noOpenUI) {
    UIPanel_ShowRewards::Open(rewards, season, levelType, isDouble, std::move(cb), noOpenUI);
  };
  // Walks from the menu down to the tab and then to its icon, and gives null as soon as one link
  // is missing, so callers must be ready for null.
  h.mainMenuPlayIcon = []() -> engine::Transform* {
    UI_MainMenu* m = UI_MainMenu::Instance();
    engine::Transform* tab = m ? m->transform()->Find("PageView/Tabbar/Tab2") : nullptr;
    return tab ? tab->Find("IconPlayBg") : nullptr;
  };
  // The shop page scrolls itself; its daily deals tell the shop tab whether a deal is left.
  ShellNeighbours::Get().shopLocalPosition = [](int32_t type, bool wait) {
    if (Page_Shop* page = Page_Shop::Instance())
      if (auto* host = Torvel::Common::SystemMonoEvent::Instance())
        host->StartCoroutine(page->LocalPosition(type, wait));
  };
  // The static's initialiser runs once per process, however often Install is called. The listener
  // is permanent, so a second one would raise shopDailyRedPoint twice for each change. It fetches
  // ShellNeighbours when it fires and so still reaches the current object after a reset.
  static bool redPointLinked = [] {
    UI_Shop_Daily::RefreshRedPointState().AddPermanent(
        [](bool left) { ShellNeighbours::Get().shopDailyRedPoint.Invoke(left); });
    return true;
  }();
  (void)redPointLinked;
  // A message of the team room lights the team tab's dot.
  static engine::Subscription roomMessages;
  if (auto room = Torvel::League::LeagueSystem::Instance()._ChatSystem)
    roomMessages = room->MessageCallBackEvent.Add(
        [](const Torvel::Chat::ChatMsgPtr&) { ShellNeighbours::Get().leagueMessageEvent.Invoke(); });
  // With no current page view the answer is false.
  h.isShopPageShown = [] { return HVPageView::current && HVPageView::current->CurrentPage() == UI_MainMenu::kShop; };
  h.showTopNoticeBarADReady = [] {
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_TopNoticeBar>(TopNoticeType::ADReady));
  };

  // Orders, chests and tutorials as the shell reads them.
  // The board's energy button opens the popup the top bar's energy counter opens.
  BoardViewServices& view = BoardViewServices::Get();
  // Each press builds fresh popup data, so nothing carries over from the last opening.
  view.showEnergyPopup = [] { UISystem::Instance()->ShowUI(std::make_shared<TopPopupData>(TopResourceType::Energy)); };
  view.refreshDailyTaskRedPoint = [] { Page_Play::refreshDailyTaskRedPoint().Invoke(); };

  auto& n = ShellNeighbours::Get();
  // The lambdas read the task manager at the time of the call, so the shell sees the present level
  // and star count, not those at start-up.
  n.curLevelIndex = [] { return TaskGoalsManager::Instance()->curLevelIndex; };
  n.yellowStarNum = [] { return TaskGoalsManager::Instance()->YellowStarNum; };
  n.isCompleteAllChapter = [] { return TaskGoalsManager::Instance()->IsCompleteAllChapter; };
  n.hasTaskCanClaim = [] { return TaskGoalsManager::Instance()->HasTaskCanClaim(); };
  // The output is written only when the row exists. For an unknown id the result is false and
  // `chapter` keeps the caller's value; starReward below follows the same rule.
  n.chapterReward = [](int32_t id, int32_t& chapter) {
    const MergeChapterRewardDefinition* row = MergeChapterRewardDefinition::Find(id);
    if (row) chapter = row->Chapter;
    return row != nullptr;
  };
  n.starReward = [](int32_t id, int32_t& starCount) {
    const MergeStarRewardDefinition* row = MergeStarRewardDefinition::Find(id);
    if (row) starCount = row->StarCount;
    return row != nullptr;
  };
  n.runTutorWithName = [](const std::string& name) { return TutorialHooks::Get().runTutorWithName(name); };
  // The hook may be unset, which reads as no tutorial running. Taking it by reference avoids
  // copying the function on each query.
  n.isTutoring = [] {
    auto& f = TutorialHooks::Get().isTutoring;
    return f && f();
  };

  n.setManualEnterMergePanel = [] { BoardPanelLinks::ManualEnterMergePanel = true; };
  BoardPanelLinks& links = BoardPanelLinks::Get();
  // The same action as the start-up step of that name, offered here to the board's panels through
  // their own table.
  links.mergeUIReturnMainmenu = [] {
    if (UI_MainMenu* m = UI_MainMenu::Instance()) m->MergeUIReturnMainmenu();
  };
  links.refreshBanner = [] { UIPanel_TopBanner::RaiseRefreshBanner(); };

  BoardServices& b = BoardServices::Get();
  // Board code can switch the menu's animation through this without knowing the menu; with no menu
  // the call has no effect.
  b.setMainViewAnimation = [](bool on) {
    if (UI_MainMenu* m = UI_MainMenu::Instance()) m->SetMainViewSpineOnOrOff(on);
  };
}
