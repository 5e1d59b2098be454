/*
 * Drives the five-page main menu and the curtain used for transitions. Awake finds pages, tabs and
 * red points by name and fills the pager's lists where the layout left them empty; InitUI
 * subscribes to pager and shop, league and collection events, then starts the pages over several
 * frames. From then on the pager's enter and exit events keep curPageIndex, which the red point
 * methods consult so that a page on show carries no dot. Coming back from a board goes through
 * SetPageToIndexAfterBoard, then MergeUIReturnMainmenu, whose delayed routine chooses between
 * guides, notices and popups.
 */
#include "shell/UI_MainMenu.h"

#include "core/SystemMonoEvent.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/GameManager.h"
#include "progress/collection/UIPanel_Collection.h"
#include "progress/dungeon/Page_Dungeon.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SaveUtils.h"
#include "shell/Page_Play.h"
#include "shell/ShellNeighbours.h"
#include "shell/TopResourceManager.h"
#include "shop/page/Page_Shop.h"
#include "social/TeamPage.h"
#include "ui/HVPageView.h"
#include "ui/UISystem.h"
#include "ui/UI_Manager.h"

namespace {
// Without a level source the answer is 1, which fails the tests in this file for levels 4, 5 and 7
// upward, so neither the rating panel nor those guides open.
int32_t LevelIndex() {
  auto& f = ShellNeighbours::Get().curLevelIndex;
  return f ? f() : 1;
}
// The result tells whether the guide really started. Callers save their "seen" keys only on true,
// so a refused guide is tried again later.
bool RunTutor(const std::string& name) {
  return ShellNeighbours::Get().runTutorWithName(name);
}
engine::Ref<UI_MainMenu>& MenuRef() {
  static engine::Ref<UI_MainMenu> r;
  return r;
}
engine::Ref<UIPanel_TransitionAnimation>& CurtainRef() {
  static engine::Ref<UIPanel_TransitionAnimation> r;
  return r;
}
// Tests all direct children before going deeper, so a near match beats one nested in an earlier
// sibling. Below that level, branches are searched in order.
engine::GameObject* ChildNamed(engine::Transform* t, const std::string& name) {
  if (!t) return nullptr;
  for (auto& c : t->children())
    if (c->name() == name) return c.get();
  for (auto& c : t->children())
    if (auto* f = ChildNamed(c->transform(), name)) return f;
  return nullptr;
}
}  // namespace

UI_MainMenu* UI_MainMenu::Instance() {
  return MenuRef().get();
}

void UI_MainMenu::Register() {
  // The one check covers both classes, as they are registered together.
  if (engine::ScriptRegistry::Find("UI_MainMenu")) return;
  engine::ScriptRegistry::Register<UI_MainMenu>("UI_MainMenu").Field("pageToIndex", &UI_MainMenu::pageToIndex);
  engine::ScriptRegistry::Register<UIPanel_TransitionAnimation>("UIPanel_TransitionAnimation");
}

void UI_MainMenu::Awake() {
  UIPanelBase::Awake();
  MenuRef() = this;
  // The pager's lists come from the layout's names: Page0..4 under the pager, Tab0..4 in the bar.
  HVPageView* pv = PageView();
  engine::Transform* root = transform();
  auto page = [&](int i) { return ChildNamed(root, "Page" + std::to_string(i)); };
  pageShop = page(kShop);
  pageCollection = page(kCollection);
  pageLeague = page(kLeague);
  pageDungeon = page(kDungeon);
  if (engine::GameObject* p = page(kPlay)) pagePlay = p->GetComponent<Page_Play>();
  // Five empty entries first, so the list can be indexed by page number even when a tab has no
  // "RedPoint" child.
  redPoint.assign(5, {});
  for (int i = 0; i < 5; ++i)
    if (engine::GameObject* tab = ChildNamed(root, "Tab" + std::to_string(i)))
      if (engine::GameObject* rp = ChildNamed(tab->transform(), "RedPoint")) redPoint[i] = rp;
  if (pv && pv->_pageCount <= 1) {
    // The pager's layout fields do not survive its prefab clone (it holds plain subscriptions);
    // the menu knows them.
    pv->_pageCount = 5;
    pv->_startPage = kPlay;
  }
  // Lists that already hold pages are kept; filling them again would double every entry.
  if (pv && pv->Pages.empty()) {
    // Pages stretch to the menu's height in the layout; the pager sets their widths.
    for (int i = 0; i < 5; ++i) {
      engine::GameObject* p = page(i);
      // Added even when the page is null, so that Pages, Icons and LockFlags keep the same
      // numbering.
      pv->Pages.emplace_back(p);
      pv->Icons.emplace_back(ChildNamed(root, "Tab" + std::to_string(i)));
      pv->LockFlags.push_back(false);
      // There are four bars to five pages: Bar0 to Bar3.
      if (i < 4) pv->Bars.emplace_back(ChildNamed(root, "Bar" + std::to_string(i)));
    }
    if (engine::GameObject* bar = ChildNamed(root, "Tabbar")) pv->DontDragPageArea.emplace_back(bar->rectTransform());
  }
  if (pagePlay) {
    // Page_Play holds the title texts of all five tabs, though the tabs lie outside its page, so
    // the menu finds them and hands them over. A missing tab or label gives null.
    auto label = [&](int i) -> engine::Text* {
      engine::GameObject* tab = ChildNamed(root, "Tab" + std::to_string(i));
      engine::GameObject* l = tab ? ChildNamed(tab->transform(), "Label") : nullptr;
      return l ? l->GetComponent<engine::Text>() : nullptr;
    };
    pagePlay->Text_shop = label(kShop);
    pagePlay->Text_collection = label(kCollection);
    pagePlay->Text_play = label(kPlay);
    pagePlay->Text_league = label(kLeague);
    pagePlay->Text_dungeon = label(kDungeon);
  }
}

void UI_MainMenu::OnDestroy() {
  // If a newer menu has already put itself here in its Awake, the old one going away must not
  // clear it.
  if (MenuRef().get() == this) MenuRef().reset();
}

HVPageView* UI_MainMenu::PageView() {
  // Looked up on first use and kept; while nothing is found, each call searches again.
  if (!_pageView) _pageView = gameObject()->GetComponentInChildren<HVPageView>(true);
  return _pageView.get();
}

// Subscribes first and starts the pages afterwards, one per frame step, so the work does not fall
// into a single frame. The menu may be destroyed during any of the waits, which is why self is
// tested again after them and captured in every callback.
engine::Routine UI_MainMenu::InitUI() {
  engine::Ref<UI_MainMenu> self(this);
  UIPanelBase::OnInitUI();
  if (HVPageView* pv = PageView()) {
    // A single callback, assigned and not added, because the pager needs its return value: the
    // scroll list of the page it turns to.
    pv->OnPageChangeEvent = [self](int32_t i, bool locked) -> engine::ScrollRect* {
      return self ? self->OnPageChange(i, locked) : nullptr;
    };
    enterSub_ = pv->OnPageEnterEvent.Add([self](int32_t i, engine::GameObject* p) {
      if (self) self->OnPageEnter(i, p);
    });
    exitSub_ = pv->OnPageExitEvent.Add([self](int32_t i, engine::GameObject* p) {
      if (self) self->OnPageExit(i, p);
    });
    // A drag from a page beside the collection shows it: its frames are made at the press.
    pressSub_ = pv->OnPressEvent.Add([self] {
      if (!self || (self->curPageIndex != kShop && self->curPageIndex != kPlay)) return;
      if (UIPanel_Collection* c = self->CollectionPage()) c->ComeNear();
    });
  }
  auto& n = ShellNeighbours::Get();
  collectionSub_ = n.collectionRedPointChanged.Add([self] {
    if (self) self->RefreshCollectionRedPoint();
  });
  leagueSub_ = n.leagueMessageEvent.Add([self] {
    if (self) self->RefreshLeagueRedPoint();
  });
  shopSub_ = n.shopDailyRedPoint.Add([self](bool v) {
    if (self) self->RefreshShopRedPoint(v);
  });
  openShopSub_ = TopResourceBar::onOpenShopPage().Add([self](int32_t type) {
    if (self) self->LocateShopCoinsOrGems(type);
  });
  UI_Manager::RegisterRefreshEvent(
      gameObject(),
      [self](const std::string&) {
        if (self) self->RefreshLanguage();
      },
      "RefreshEvent_LanguageChanged");
  // Clearing isCheck lets CheckActivityOpen offer the gift view once more.
  UI_Manager::RegisterRefreshEvent(
      gameObject(),
      [self](const std::string&) {
        if (self) self->isCheck = false;
      },
      "RefreshEvent_ResetCheckActivity");
  co_await engine::NextFrame{};
  if (self && self->pageShop)
    if (auto* shop = self->pageShop->GetComponent<Page_Shop>()) shop->OnInitUI();
  co_await engine::NextFrame{};
  if (self)
    if (UIPanel_Collection* c = self->CollectionPage()) {
      // Out of view until the pager comes near it: its frames wait for that.
      c->framesWhenNear = true;
      c->OnInitUI();
    }
  co_await engine::NextFrame{};
  if (self && self->pagePlay) self->pagePlay->OnInitUI();
  co_await engine::NextFrame{};
  co_await engine::NextFrame{};  // dungeon page
  if (self && self->pageDungeon)
    if (auto* dungeon = self->pageDungeon->GetComponent<Page_Dungeon>()) dungeon->OnInitUI();
  co_await engine::NextFrame{};  // league page
  if (self) self->RefreshLeagueRedPoint();
  co_await engine::NextFrame{};
  // Uses nothing of the menu, so it needs no test of self and runs even if the menu has gone.
  if (GameManager::Exists() && GameManager::Instance()->IsShowBannerAD())
    if (auto* sdk = Torvel::NuvaSdk::Instance()) sdk->ShowBanner(4);
}

void UI_MainMenu::RefreshLanguage() {
  // Shop, collection, play, dungeon and league in that order; the least-form pages have fixed titles.
  if (pageShop)
    if (auto* shop = pageShop->GetComponent<Page_Shop>()) shop->RefreshLanguageText();
  if (UIPanel_Collection* c = CollectionPage()) c->RefreshLanguageText();
  if (pagePlay) pagePlay->RefreshLanguageText();
  // The dungeon page's cells, also those of a page not shown yet (their own refresh is registered
  // only once they have started).
  if (pageDungeon)
    if (auto* dungeon = pageDungeon->GetComponent<Page_Dungeon>()) {
      for (auto& item : dungeon->dungeonItemList)
        if (item) item->RefreshLanguageText();
      for (auto& [type, branch] : dungeon->saveBranchDic)
        if (branch) branch->RefreshLanguageText();
    }
}

// Hands the pager the list that scrolls inside the given page. Play and league give null, as does
// a page whose component is not there; the locked flag plays no part.
engine::ScrollRect* UI_MainMenu::OnPageChange(int32_t pageIndex, bool) {
  // The league page gives its vertical list once it exists.
  if (pageIndex == kShop && pageShop)
    if (auto* shop = pageShop->GetComponent<Page_Shop>()) return shop->scrollView;
  if (pageIndex == kCollection)
    if (UIPanel_Collection* c = CollectionPage()) return c->propScrollRect;
  if (pageIndex == kDungeon && pageDungeon)
    if (auto* dungeon = pageDungeon->GetComponent<Page_Dungeon>()) return dungeon->dungeonScroll;
  return nullptr;
}

UIPanel_Collection* UI_MainMenu::CollectionPage() {
  return pageCollection ? pageCollection->GetComponent<UIPanel_Collection>() : nullptr;
}

void UI_MainMenu::OnPageEnter(int32_t pageIndex, engine::GameObject*) {
  // A turn slides the pages, the collection among them.
  if (pageIndex != curPageIndex)
    if (UIPanel_Collection* c = CollectionPage()) c->ComeNear();
  // Set after the comparison above, which needs the old page, and before the calls below, since
  // the red point methods go by the new one.
  curPageIndex = pageIndex;
  auto& n = ShellNeighbours::Get();
  if (pageIndex == kLeague) {
    n.leagueRequestMyself();
    if (auto* page = pageLeague ? pageLeague->GetComponentInChildren<Page_League>(true) : nullptr) page->RefreshUI();
  } else if (pageIndex == kCollection) {
    if (redPoint[kCollection]) redPoint[kCollection]->SetActive(false);
    n.collectionPageEntered();
    // The shop page is next: a drag would show it, so its sections are made now if they never were.
    if (pageShop)
      if (auto* shop = pageShop->GetComponent<Page_Shop>()) shop->ComeNear();
  } else if (pageIndex == kShop) {
    if (redPoint[kShop]) redPoint[kShop]->SetActive(false);
  }
  // Told of every page entered, not just the league's own.
  ShellNeighbours::leagueSetCurrentPage(pageIndex);
}

void UI_MainMenu::OnPageExit(int32_t pageIndex, engine::GameObject*) {
  if (pageIndex == kShop) {
    if (redPoint[kShop]) redPoint[kShop]->SetActive(true);
    RefreshShopRedPoint(isActive);
  } else if (pageIndex == kCollection) {
    if (redPoint[kCollection]) redPoint[kCollection]->SetActive(true);
    RefreshCollectionRedPoint();
  } else if (pageIndex == kLeague) {
    RefreshLeagueRedPoint();
  }
}

// The value is stored even while the shop is on show, when the dot itself is left alone;
// OnPageExit passes the stored value back in.
void UI_MainMenu::RefreshShopRedPoint(bool value) {
  isActive = value;
  if (curPageIndex != kShop && redPoint.size() > kShop && redPoint[kShop]) redPoint[kShop]->SetActive(value);
}

void UI_MainMenu::RefreshCollectionRedPoint() {
  if (curPageIndex == kCollection) return;
  // The list is empty until Awake has run, so its size is tested before it is indexed.
  if (redPoint.size() <= kCollection || !redPoint[kCollection]) {
    engine::Debug::LogError("null");
    return;
  }
  bool show = ShellNeighbours::collectionClaimableCount() > 0;
  // Switches the object only on a real change, sparing needless activation work on each event.
  if (redPoint[kCollection]->activeSelf() != show) redPoint[kCollection]->SetActive(show);
}

void UI_MainMenu::RefreshLeagueRedPoint() {
  if (redPoint.size() <= kLeague || !redPoint[kLeague]) return;
  bool show = false;
  // On the league page itself the league is not asked and the dot goes off.
  if (curPageIndex != kLeague) show = ShellNeighbours::leagueIsShowRedPoint();
  if (redPoint[kLeague]->activeSelf() != show) redPoint[kLeague]->SetActive(show);
}

void UI_MainMenu::LocateShopCoinsOrGems(int32_t type) {
  HVPageView* pv = PageView();
  // Worked out before the skip below, which may change the current page. It tells the shop that it
  // is not on show yet; having no pager counts the same.
  bool wait = !pv || pv->CurrentPage() != kShop;
  ShellNeighbours::Get().shopLocalPosition(type, wait);
  HVPageView::SkipToPage(kShop);
}

// pageToIndex serves for one return only. After a board of type 3 it holds kDungeon; this call
// goes there and sets it back to kPlay, so a later return with no choice made ends on the play
// page.
void UI_MainMenu::MergeUIReturnMainmenu() {
  HVPageView::SkipToPage(pageToIndex);
  pageToIndex = kPlay;
  if (pagePlay) {
    pagePlay->RefrehView();
    pagePlay->SetMainViewSpineOnOrOff(true);
  }
  // Run by the shared event object and not by the menu, so the routine can outlive the menu; that
  // is why it holds a reference and tests it after its wait.
  Torvel::Common::SystemMonoEvent::Instance()->StartCoroutine(TodoAfterReturnMainmenu());
}

// Tries the level chest guide, then the star chest guide. Only when neither has started does it go
// on to the level reward guide or, failing that, to the league guide and the activity popups. The
// saving pot call at the end is made in all these cases.
engine::Routine UI_MainMenu::TodoAfterReturnMainmenu() {
  engine::Ref<UI_MainMenu> self(this);
  co_await engine::WaitForSeconds{0.3f};
  if (!self) co_return;
  bool tutorStarted = false;
  Page_Play* play = self->pagePlay.get();
  if (play && play->ChestCanOpen) {
    // Once the guide has been seen, a chest that can be opened is announced by the notice bar
    // instead.
    if (SaveUtils::GetBool("Tutorial_KivLevelChest1", false)) {
      if (GameManager::Exists()) GameManager::Instance()->TryShowTopTopNoticeBar(TopNoticeType::LevelRewardReady);
    } else {
      tutorStarted = RunTutor("KivLevelChest1");
      // Both keys are saved together and only after a real start; if the guide was refused, the
      // next return tries again.
      if (tutorStarted) {
        SaveUtils::SetBool("Tutorial_KivLevelChest1", true);
        SaveUtils::SetBool("Tutorial_KivLevelChest2", true);
      }
    }
  }
  bool starRan = false;
  if (!SaveUtils::GetBool("Tutorial_KivStarChest1", false) && play && play->StarChestCanOpen) {
    starRan = RunTutor("KivStarChest1");
    if (starRan) {
      SaveUtils::SetBool("Tutorial_KivStarChest1", true);
      SaveUtils::SetBool("Tutorial_KivStarChest2", true);
    }
  }
  if (!starRan && !tutorStarted) {
    int32_t have = 0, need = 0;
    if (GameManager::Exists() && GameManager::Instance()->playerData) {
      have = GameManager::Instance()->playerData->UnCollectedExp();
      need = GameManager::Instance()->playerData->NextExpLevelNeedExp();
    }
    // With 30 of 50 experience, or with the guide already seen, the league guide and the popups
    // get their turn. With 50 of 50 and the key unset, the level reward guide is tried and the
    // popups wait for another return.
    if (have < need || SaveUtils::GetBool("Tutorial_KivLevelReward1", false)) {
      self->TryStartOpenLeagueTutor();
      self->CheckActivityOpen();
    } else {
      if (RunTutor("KivLevelReward1")) {
        SaveUtils::SetBool("Tutorial_KivLevelReward1", true);
        SaveUtils::SetBool("Tutorial_KivLevelReward2", true);
      }
    }
  }
  ShellNeighbours::Get().savingPotToggleLevelToUnlock();
}

// Opens at most one panel per call, in a fixed order: branch rewards, daily rewards, gift package.
// A reward key that is set ends the check there, even when its reward count is 0; the key then
// stays set for the next call.
void UI_MainMenu::CheckActivityOpen() {
  if (SaveUtils::HasKey("Save_Key_BranchGuaranteeRewardsPop") &&
      SaveUtils::GetBool("Save_Key_BranchGuaranteeRewardsPop", false)) {
    if (ShellNeighbours::branchLastRewardCount() > 0) {
      // Cleared as the panel is opened, so the same rewards do not bring it up on every return.
      SaveUtils::SetBool("Save_Key_BranchGuaranteeRewardsPop", false);
      ShellNeighbours::openDailyPanel(2);  // BRANCHEND
    }
    return;
  }
  if (SaveUtils::GetBool("Save_Key_DailyGuaranteeRewardsPop", false)) {
    if (ShellNeighbours::dailyLastRewardCount() > 0) {
      SaveUtils::SetBool("Save_Key_DailyGuaranteeRewardsPop", false);
      ShellNeighbours::openDailyPanel(1);  // DAILYEND
    }
    return;
  }
  // isCheck limits the gift view to one opening until the reset event registered in InitUI clears
  // it.
  if (ShellNeighbours::giftGetIsPop() && !isCheck) {
    ShellNeighbours::openGiftPackageView();
    isCheck = true;
  }
}

void UI_MainMenu::ShowEvaluateView() {
  // The lambda captures nothing on purpose: it is gone when this function returns, while the
  // coroutine runs on, and captured values would be read from the dead lambda.
  auto routine = []() -> engine::Routine {
    co_await engine::WaitForSeconds{0.5f};
    // Opened over a running guide it would sit under the dim, or hide the panel the guide points
    // into: it waits until no guide runs and no panel is up, and stays so for a moment (the menu's
    // own checks on return from a board may start a guide first).
    auto busy = [] {
      UISystem* ui = UISystem::Instance();
      return ShellNeighbours::Get().isTutoring() || (ui && ui->HasUI());
    };
    // Idle must hold at both ends of the half second. If a guide starts 0.3 s into it and still
    // runs at the end, the loop goes back to waiting.
    do {
      co_await engine::WaitWhile{busy};
      co_await engine::WaitForSeconds{0.5f};
    } while (busy());
    // Tested after the waits, because the level may have moved on meanwhile; at any level but 4
    // nothing opens.
    if (LevelIndex() == 4)
      UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_Evaluate", UIShowLayer::Popup));
  };
  Torvel::Common::SystemMonoEvent::Instance()->StartCoroutine(routine());
}

int32_t UI_MainMenu::PageAfterBoard(int32_t levelType) {
  // Dungeon boards (2..6) come back to the dungeon page; the side board's own choice of the league
  // page there was a slip.
  if (levelType >= 2 && levelType <= 6) return kDungeon;
  return kPlay;
}

// Call it before MergeUIReturnMainmenu, which uses the page up.
void UI_MainMenu::SetPageToIndexAfterBoard(int32_t levelType) {
  pageToIndex = PageAfterBoard(levelType);
}

void UI_MainMenu::SetMainViewSpineOnOrOff(bool on) {
  if (pagePlay) pagePlay->SetMainViewSpineOnOrOff(on);
}

void UI_MainMenu::TryStartOpenDungeonTutor() {
  // Offered at level 5 exactly: a player who reaches level 6 without it is not asked again, unlike
  // the league guide, which stays open from level 7 upward.
  if (SaveUtils::GetBool("Tutorial_KivAdventure1", false) || LevelIndex() != 5) return;
  if (RunTutor("KivAdventure1")) SaveUtils::SetBool("Tutorial_KivAdventure1", true);
}

void UI_MainMenu::TryStartOpenLeagueTutor() {
  auto& n = ShellNeighbours::Get();
  if (SaveUtils::GetBool("Tutorial_KivLeagueGuide", false) || LevelIndex() < 7) return;
  // Having a league ends the attempt without saving the key, so this test is made again on later
  // calls.
  if (n.leagueHasLeague()) return;
  if (!RunTutor("KivLeagueGuide")) return;
  SaveUtils::SetBool("Tutorial_KivLeagueGuide", true);
  // The league is told only after the guide has really started.
  n.leagueSetInGuide();
}

// --- curtain ---------------------------------------------------------------------------------------

UIPanel_TransitionAnimation* UIPanel_TransitionAnimation::Instance() {
  return CurtainRef().get();
}

void UIPanel_TransitionAnimation::Awake() {
  UIPanelBase::Awake();
  CurtainRef() = this;
  // Without a part of its own to move, the curtain moves its whole panel.
  if (!transitionAnimation) transitionAnimation = rectTransform();
}

void UIPanel_TransitionAnimation::Start() {
  // Parks the curtain one full height up. With a height of 1920 it starts at y 1920, comes down to
  // 0 to cover and goes back up to 1920.
  if (transitionAnimation) transitionAnimation->anchoredPosition = {0, transitionAnimation->rect().height};
}

// Finishes when the curtain is down, so a caller that awaits it can change what lies behind. With
// needTween off it ends after one frame and nothing moves.
engine::Routine UIPanel_TransitionAnimation::TransitionAnimationDown() {
  co_await engine::NextFrame{};
  if (!needTween || !transitionAnimation) co_return;
  engine::tween::MoveLocalY(transitionAnimation.get(), 0, 0.3f).SetEase(engine::tween::Ease::InQuad);
  // Starting a tween does not wait for it, so this wait must match the tween's 0.3 s.
  co_await engine::WaitForSeconds{0.3f};
}

// Keeps the curtain down for another 0.2 s, then starts the slide up and ends without waiting for
// it; a caller resumes while the curtain is still moving.
engine::Routine UIPanel_TransitionAnimation::TransitionAnimationUp() {
  engine::Ref<UIPanel_TransitionAnimation> self(this);
  co_await engine::NextFrame{};
  if (!needTween) co_return;
  co_await engine::WaitForSeconds{0.2f};
  if (!self || !self->transitionAnimation) co_return;
  engine::RectTransform* t = self->transitionAnimation.get();
  // The height is read at this moment and not kept from Start, so a change of size in between is
  // followed.
  engine::tween::MoveLocalY(t, t->rect().height, 0.3f).SetEase(engine::tween::Ease::InQuad);
}
