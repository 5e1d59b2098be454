#pragma once
#include <functional>
#include <string>

#include "board/model/MergeLevelManager.h"
#include "core/GridPos.h"
#include "core/Slots.h"

// The board view's doors to the subsystems above it (orders, daily tasks, side boards, offers,
// tutorial, the energy popup and the play page). Each fills its entries when it starts; an unset
// entry answers the neutral value noted beside it.
struct BoardViewServices {
#define KASTEL_BOARD_VIEW_SERVICES(SLOT)                                                                       \
  /* An open main-line order needs an item of this display name; unset: false. */                              \
  SLOT(isOrderItem, bool(const std::string& itemName), "progress", false)                                      \
  /* An unclaimed daily collect task wants this item; unset: false. */                                         \
  SLOT(isDailyTaskItem, bool(const std::string& itemName), "collection book", false)                           \
  /* A goal of the side board of this kind (branch, festival, daily or dungeon) needs the item. */             \
  SLOT(isSideBoardGoalItem, bool(MergeLevelType kind, const std::string& itemName), "progress/dungeon", false) \
  /* Offers an interstitial advertisement for a moment ("mergeHeightLv", "waitTimeMerge"). */                  \
  SLOT(tryPlayInterstitial, void(const std::string& moment), "shop/ads", void())                               \
  /* Opens the energy popup. */                                                                                \
  SLOT(showEnergyPopup, void(), "shell/menu", void())                                                          \
  /* The play page's daily-task red point refresh. */                                                          \
  SLOT(refreshDailyTaskRedPoint, void(), "shell/menu", void())                                                 \
  /* Tutorial cells, (0, 0) when unset; and its steps. */                                                      \
  SLOT(tutorClickPos, Vector2Int(), "tutorial/guide", {})                                                      \
  SLOT(tutorDragStartPos, Vector2Int(), "tutorial/guide", {})                                                  \
  SLOT(tutorDragEndPos, Vector2Int(), "tutorial/guide", {})                                                    \
  SLOT(goNextTutor, void(), "tutorial/guide", void())                                                          \
  SLOT(forceEndTutor, void(), "tutorial/guide", void())                                                        \
  SLOT(isTutorialClickStoreItem, bool(), "tutorial/guide", false)
  KASTEL_SLOTS(BoardViewServices, KASTEL_BOARD_VIEW_SERVICES)

  static BoardViewServices& Get();
  static Vector2Int ClickPos() { return Get().tutorClickPos ? Get().tutorClickPos() : Vector2Int{}; }
  static Vector2Int DragStartPos() { return Get().tutorDragStartPos ? Get().tutorDragStartPos() : Vector2Int{}; }
  static Vector2Int DragEndPos() { return Get().tutorDragEndPos ? Get().tutorDragEndPos() : Vector2Int{}; }
};
