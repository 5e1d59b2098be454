/*
 * Fills two of the daily-task panel's outward calls, the energy popup and the play page's red
 * point, and relays the collection page's red-point event to the shell.
 */
#include "startup/CollectionWiring.h"

#include "engine/Event.h"
#include "progress/collection/DailyTaskLinks.h"
#include "progress/collection/UIPanel_Collection.h"
#include "shell/Page_Play.h"
#include "shell/ShellNeighbours.h"
#include "shell/TopResourceManager.h"
#include "ui/UISystem.h"

void CollectionWiring::Install() {
  auto& d = DailyTaskLinks::Get();
  d.openEnergyPopup = [] { UISystem::Instance()->ShowUI(std::make_shared<TopPopupData>(TopResourceType::Energy)); };
  d.refreshDailyTaskRedPoint = [] { Page_Play::refreshDailyTaskRedPoint().Invoke(); };
  // Static so that the subscription outlives this call; a repeated install assigns over the one
  // held.
  static engine::Subscription redPoint;
  redPoint =
      UIPanel_Collection::RefreshRedPointState().Add([] { ShellNeighbours::Get().collectionRedPointChanged.Invoke(); });
}
