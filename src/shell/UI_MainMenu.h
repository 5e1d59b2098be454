#pragma once
#include <cstdint>
#include <vector>

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "shell/SubscriptionSlot.h"
#include "ui/UIPanelBase.h"

namespace engine {
class GameObject;
class ScrollRect;
class RectTransform;
}  // namespace engine
class HVPageView;
class Page_Play;
class UIPanel_Collection;

// The screen between boards: a five-page pager (0 shop, 1 collection, 2 play, 3 league, 4 dungeon)
// with its tab bar, the tab red points, and the checks that run each time a board is left.
class UI_MainMenu : public UIPanelBase {
 public:
  static constexpr int32_t kShop = 0, kCollection = 1, kPlay = 2, kLeague = 3, kDungeon = 4;

  engine::Ref<HVPageView> _pageView;
  // Pages of the subsystems built on their own; until they exist each is an empty titled page.
  engine::Ref<engine::GameObject> pageShop, pageCollection, pageLeague, pageDungeon;
  engine::Ref<Page_Play> pagePlay;
  // Tab-bar red points by page; 0, 1 and 3 are driven here.
  std::vector<engine::Ref<engine::GameObject>> redPoint;
  int32_t curPageIndex = kPlay;
  bool isActive = false;
  bool isCheck = false;
  int32_t pageToIndex = kPlay;

  static UI_MainMenu* Instance();
  static void Register();

  void Awake() override;
  void OnDestroy() override;
  void OnInitUI() override {}
  engine::Routine InitUI();
  HVPageView* PageView();
  UIPanel_Collection* CollectionPage();

  void LocateShopCoinsOrGems(int32_t topResourceType);
  void CheckActivityOpen();
  void ShowEvaluateView();
  void MergeUIReturnMainmenu();
  void SetMainViewSpineOnOrOff(bool on);
  // The page shown after leaving a board of this kind: the dungeon page after a dungeon, else play.
  static int32_t PageAfterBoard(int32_t levelType);
  void SetPageToIndexAfterBoard(int32_t levelType);
  void TryStartOpenDungeonTutor();
  void TryStartOpenLeagueTutor();

  // Red points.
  void RefreshShopRedPoint(bool value);
  void RefreshCollectionRedPoint();
  void RefreshLeagueRedPoint();
  // The page view's events.
  engine::ScrollRect* OnPageChange(int32_t pageIndex, bool isLocked);
  void OnPageEnter(int32_t pageIndex, engine::GameObject* page);
  void OnPageExit(int32_t pageIndex, engine::GameObject* page);

 private:
  engine::Routine TodoAfterReturnMainmenu();
  void RefreshLanguage();
  SubscriptionSlot enterSub_, exitSub_, pressSub_, collectionSub_, leagueSub_, shopSub_, openShopSub_;
};

// The curtain that covers the screen while a board opens or closes.
class UIPanel_TransitionAnimation : public UIPanelBase {
 public:
  engine::Ref<engine::RectTransform> transitionAnimation;
  static inline bool needTween = true;

  static UIPanel_TransitionAnimation* Instance();
  void Awake() override;
  void Start() override;
  engine::Routine TransitionAnimationDown();
  engine::Routine TransitionAnimationUp();
};
