#pragma once
#include <functional>
#include <string>

#include "core/GridPos.h"
#include "board/model/MergeLevelManager.h"

// The board view's doors to the subsystems above it (orders, daily tasks, side boards, offers,
// tutorial, the energy popup and the play page). Each fills its entries when it starts; an unset
// entry answers the neutral value noted beside it.
struct BoardViewServices {
  // An open main-line order needs an item of this display name; unset: false.
  std::function<bool(const std::string& itemName)> isOrderItem;
  // An unclaimed daily collect task wants this item; unset: false.
  std::function<bool(const std::string& itemName)> isDailyTaskItem;
  // A goal of the side board of this kind (branch, festival, daily or dungeon) needs the item.
  std::function<bool(MergeLevelType kind, const std::string& itemName)> isSideBoardGoalItem;
  // Offers an interstitial advertisement for a moment ("mergeHeightLv", "waitTimeMerge").
  std::function<void(const std::string& moment)> tryPlayInterstitial;
  // Opens the energy popup.
  std::function<void()> showEnergyPopup;
  // The play page's daily-task red point refresh.
  std::function<void()> refreshDailyTaskRedPoint;
  // Tutorial cells, (0, 0) when unset; and its steps.
  std::function<Vector2Int()> tutorClickPos, tutorDragStartPos, tutorDragEndPos;
  std::function<void()> goNextTutor, forceEndTutor;
  std::function<bool()> isTutorialClickStoreItem;

  static BoardViewServices& Get();
  static Vector2Int ClickPos() { return Get().tutorClickPos ? Get().tutorClickPos() : Vector2Int{}; }
  static Vector2Int DragStartPos() { return Get().tutorDragStartPos ? Get().tutorDragStartPos() : Vector2Int{}; }
  static Vector2Int DragEndPos() { return Get().tutorDragEndPos ? Get().tutorDragEndPos() : Vector2Int{}; }
};
