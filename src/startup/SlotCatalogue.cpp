/*
 * Walks the hook slots of all the listed interfaces, and separately the start-up steps, handing
 * each to a visitor. The interfaces stand in one macro list that applies whatever macro it is
 * given to each name, so adding a line is enough to include a new one in the walk. A listed type
 * needs a static ForEachSlot that accepts the visitor, otherwise this does not compile.
 */
#include "startup/SlotCatalogue.h"

#include "board/model/BoardServices.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/view/BoardViewServices.h"
#include "core/AudioHooks.h"
#include "core/PlatformHooks.h"
#include "core/StartupSteps.h"
#include "game/BoardHooks.h"
#include "game/BoardPanelHooks.h"
#include "game/EventsHooks.h"
#include "game/PlayerData.h"
#include "game/ProgressHooks.h"
#include "game/PromoHooks.h"
#include "game/ShellHooks.h"
#include "game/ShopHooks.h"
#include "game/SkinHooks.h"
#include "game/TutorialHooks.h"
#include "progress/ProgressLinks.h"
#include "progress/branch/FestivalLinks.h"
#include "progress/collection/DailyTaskLinks.h"
#include "progress/dungeon/SideBoardLinks.h"
#include "promo/PromoLinks.h"
#include "sdk/PushNotificationSystem.h"
#include "sdk/SdkHooks.h"
#include "shell/ShellNeighbours.h"
#include "shop/offers/OffersLinks.h"
#include "shop/offers/PassLinks.h"
#include "ui/UIHooks.h"
#include "ui/UINeighbours.h"

// Lowest folder first. A new interface gets a line here; the boot test fails until it has one.
#define KASTEL_SLOT_INTERFACES(X)    \
  X(core::AudioHooks)                \
  X(core::PlatformHooks)             \
  X(Torvel::SdkHooks)                \
  X(PushNotificationSystem::Sources) \
  X(UIHooks)                         \
  X(UINeighbours)                    \
  X(UIActionRegistry)                \
  X(PlayerData::LinkedProviders)     \
  X(BoardHooks)                      \
  X(BoardPanelHooks)                 \
  X(ProgressHooks)                   \
  X(ShopHooks)                       \
  X(EventsHooks)                     \
  X(PromoHooks)                      \
  X(TutorialHooks)                   \
  X(SkinHooks)                       \
  X(ShellHooks)                      \
  X(BoardServices)                   \
  X(BoardViewServices)               \
  X(BoardPanelLinks)                 \
  X(ProgressLinks)                   \
  X(DailyTaskLinks)                  \
  X(FestivalLinks)                   \
  X(SideBoardLinks)                  \
  X(OffersLinks)                     \
  X(PromoLinks)                      \
  X(PassLinks)                       \
  X(ShellNeighbours)

// Visits the interfaces in list order. The visitor is passed on without a check, so it must not be
// empty: calling an empty std::function throws.
void SlotCatalogue::ForEachSlot(const std::function<void(const core::SlotView&)>& visit) {
// Turns a list entry into a call: X(BoardHooks) becomes BoardHooks::ForEachSlot(visit); and so on
// down the list. The macro relies on the parameter being named visit, and is undefined again after
// use.
#define KASTEL_WALK_(Interface) Interface::ForEachSlot(visit);
  KASTEL_SLOT_INTERFACES(KASTEL_WALK_)
#undef KASTEL_WALK_
}

// The steps are kept by StartupSteps and need no line in the list above. They arrive as the same
// SlotView type, so one visitor can serve both walks.
void SlotCatalogue::ForEachStep(const std::function<void(const core::SlotView&)>& visit) {
  core::StartupSteps::ForEachStep(visit);
}
