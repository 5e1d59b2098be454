/*
 * Brings the game up in three steps: it registers the script classes, lets the subsystems and the
 * wiring between them fill their hooks, then creates the object that carries the loader. Lower
 * folders call upwards only through those hooks, so the hooks have to be filled before the loading
 * sequence uses them. The links from progress to the shell are written here directly, as small
 * functions that look up their target when called.
 */
#include "startup/GameBoot.h"

#include "board/model/BoardModelSetup.h"
#include "board/model/BoardServices.h"
#include "board/model/MapEditSystem.h"
#include "board/model/NewBehaviourScript.h"
#include "board/panels/BoardPanels.h"
#include "board/panels/UIPanel_TestMap.h"
#include "board/view/BoardViewSetup.h"
#include "core/CoreSetup.h"
#include "engine/GameObject.h"
#include "events/EventsSetup.h"
#include "events/festival/FestivalSetup.h"
#include "game/GameLoader.h"
#include "game/GameScripts.h"
#include "progress/ProgressLinks.h"
#include "progress/ProgressSetup.h"
#include "progress/branch/BranchSetup.h"
#include "progress/collection/CollectionSetup.h"
#include "progress/dungeon/SideBoardSetup.h"
#include "progress/orders/OrdersSetup.h"
#include "promo/PromoSetup.h"
#include "sdk/OnlineServices.h"
#include "shell/ShellSetup.h"
#include "shell/UIPanel_ShowRewards.h"
#include "shell/UIPanel_TopBanner.h"
#include "shell/UI_MainMenu.h"
#include "shell/cloud/CloudSetup.h"
#include "shell/settings/SettingsSetup.h"
#include "shop/ShopSetup.h"
#include "shop/ads/AdsSetup.h"
#include "shop/offers/OffersSetup.h"
#include "shop/page/ShopPageSetup.h"
#include "social/SocialSetup.h"
#include "startup/BoardOrdersWiring.h"
#include "startup/BranchWiring.h"
#include "startup/CollectionWiring.h"
#include "startup/EventsWiring.h"
#include "startup/OffersShellWiring.h"
#include "startup/PromoWiring.h"
#include "startup/ShopShellWiring.h"
#include "startup/SideBoardsWiring.h"
#include "tutorial/TutorialSetup.h"
#include "ui/UISystem.h"

// The one list of script classes, folder by folder in include order; no install registers any.
// Layouts name classes of several folders (the menu's pages, the UI root's strips), so all are
// registered before the first layout loads.
void GameBoot::RegisterScripts() {
  GameScripts::RegisterAll();
  // These three classes are registered one by one; most lines below cover a whole folder, so a new
  // class usually belongs in its folder's own RegisterScripts.
  UIPanel_TestMap::Register();
  MapEditGrid::Register();
  NewBehaviourScript::Register();
  BoardViewSetup::RegisterScripts();
  BoardPanels::RegisterScripts();
  ProgressSetup::RegisterScripts();
  BranchSetup::RegisterScripts();
  CollectionSetup::RegisterScripts();
  SideBoardSetup::RegisterScripts();
  OrdersSetup::RegisterScripts();
  AdsSetup::RegisterScripts();
  OffersSetup::RegisterScripts();
  ShopPageSetup::RegisterScripts();
  EventsSetup::RegisterScripts();
  FestivalSetup::RegisterScripts();
  SocialSetup::RegisterScripts();
  PromoSetup::RegisterScripts();
  TutorialSetup::RegisterScripts();
  ShellSetup::RegisterScripts();
  CloudSetup::RegisterScripts();
  SettingsSetup::RegisterScripts();
}

// The calls run strictly in this order, and where two of them assign the same hook the later one
// wins, so moving a line can change which function stays in place.
void GameBoot::InstallSubsystems() {
  CoreSetup::Install();
  Torvel::OnlineServices::InstallSteps();
  TutorialSetup::Install();
  // The board model takes its places in the start-up load and reads the game core's services.
  BoardModelSetup::Install();
  BoardPanels::Install();
  BoardViewSetup::Install();
  ProgressSetup::Install();
  BranchSetup::Install();
  SideBoardSetup::Install();
  CollectionSetup::Install();
  ShopSetup::Install();
  AdsSetup::Install();
  OffersSetup::Install();
  ShopPageSetup::Install();
  EventsSetup::Install();
  FestivalSetup::Install();
  PromoSetup::Install();
  // Placed after BoardPanels::Install, so the taskRowOf assigned here stands even if that install
  // touches the same links.
  BoardOrdersWiring::Install();
  ShellSetup::Install();
  ShopShellWiring::Install();
  OffersShellWiring::InstallGift();
  OffersShellWiring::InstallPass();
  CollectionWiring::Install();
  CloudSetup::Install();
  SocialSetup::Install();
  SettingsSetup::Install();
  // Follows ProgressSetup::Install for the same reason: the shell's functions are the last written
  // of the two.
  LinkProgressToShell();
  BranchWiring::Install();
  SideBoardsWiring::Install();
  PromoWiring::Install();
  EventsWiring::Install();
}

void GameBoot::LinkProgressToShell() {
  auto& p = ProgressLinks::Get();
  p.refreshBanner = [] { UIPanel_TopBanner::RaiseRefreshBanner(); };
  // The level reward is credited when the level completes; the popup only shows it.
  p.showGrantedRewards = [](const std::vector<MergeRewardItem>& rewards, const std::string& source,
                            std::function<void()> done) {
    // The done callback is moved into the popup's data, so nothing in this function runs it;
    // whoever handles the data has to.
    auto data = std::make_shared<ShowRewardsData>(rewards, source, 1, false, std::move(done), false);
    // Set before ShowUI so that the panel finds the flag in place from the start and does not take
    // the rewards as still owed.
    data->credited = true;
    UISystem::Instance()->ShowUI(data, true);
  };
  // The menu is looked up at call time because it may not exist yet or any more. Without one the
  // request is dropped, not kept for later; the two tutorial hooks below behave the same way.
  p.showEvaluateView = [] {
    if (auto* m = UI_MainMenu::Instance()) m->ShowEvaluateView();
  };
  p.tryStartOpenDungeonTutor = [] {
    if (auto* m = UI_MainMenu::Instance()) m->TryStartOpenDungeonTutor();
  };
  p.tryStartOpenLeagueTutor = [] {
    if (auto* m = UI_MainMenu::Instance()) m->TryStartOpenLeagueTutor();
  };
}

// Meant to be called once: the installs may be repeated, but each call here creates another
// GameLoader.
void GameBoot::Start() {
  RegisterScripts();
  InstallSubsystems();
  // Comes last so that any code the loader runs on being added already finds the classes
  // registered and the hooks filled.
  engine::GameObject::Create("GameLoader")->AddComponent<GameLoader>();
}
