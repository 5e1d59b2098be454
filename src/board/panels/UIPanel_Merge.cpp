// Sections:
//   layout and lifecycle - binding, showing and hiding the board panel, and its countdowns
//   registration - the panel's bound widgets
// The selected-item bar, its actions and banners, the order strip, the bottom store and the reward
// box live in UIPanel_Merge_*.cpp.

#include "board/panels/UIPanel_Merge.h"

#include <algorithm>
#include <mutex>

#include "board/model/BoardServices.h"
#include "board/model/MergeActionSystem.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeMapData.h"
#include "board/model/StoreManager.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/panels/PanelAssets.h"
#include "board/panels/ShowItemInfo.h"
#include "board/panels/UIPanel_Merge_Helpers.h"
#include "core/AudioHooks.h"
#include "core/StartupSteps.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/MainThread.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Targets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "game/GameManager.h"
#include "game/MyTimer.h"
#include "game/ShopHooks.h"
#include "game/TimeManager.h"
#include "game/TutorialHooks.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SaveUtils.h"
#include "ui/UISystem.h"
#include "ui/UI_Manager.h"

using PanelAssets::Loc;
using PanelAssets::Play;
using C = MergeItemCategoryType;

using namespace merge_panel;

// The prefab loader clones components by copy; one that cannot be copied loses its bound widgets.
static_assert(std::is_copy_constructible_v<UIPanel_Merge>);

// The event lives in a function-local static, so it is built on first use and shared by every
// caller, whatever order the program's other statics start in. OnHideUI raises it once the board's
// map data has been closed.
engine::Event<>& UIPanel_Merge::onEnterAndRefreshRedPointState() {
  static engine::Event<> e;
  return e;
}
// Built on first use like the event above. CreationLayout subscribes the panel to it, and raising
// it runs DoAllTaskRootAni.
engine::Event<>& UIPanel_Merge::refreshTopAction() {
  static engine::Event<> e;
  return e;
}

// The result can be null, so callers in this panel test it before use; closing falls back to
// UISystem when there is no controller.
MergePanelControllerOps* UIPanel_Merge::Ctrl() const {
  return BoardPanelLinks::Controller();
}

// Null means either that no controller is present or that nothing is selected; callers cannot tell
// the two apart.
std::shared_ptr<MergeItemData> UIPanel_Merge::Selected() const {
  auto* c = Ctrl();
  return c ? c->currentSelectData() : nullptr;
}

// --- layout and lifecycle ------------------------------------------------------------------------

void UIPanel_Merge::Awake() {
  // The base wakes first, then the child lists are gathered, then the layout is fitted to the
  // screen.
  UIMergeBase::Awake();
  BindArrays();
  CreationLayout();
}

void UIPanel_Merge::BindArrays() {
  // The lists are rebuilt from the two root objects' children, in child order. Clearing first
  // keeps a repeated call, or a component copied with filled lists, from holding stale or doubled
  // entries.
  showItemBox.clear();
  showItemStar.clear();
  if (showItemBoxRoot)
    for (auto& c : showItemBoxRoot->transform()->children()) showItemBox.emplace_back(c.get());
  if (stars)
    for (auto& c : stars->transform()->children()) showItemStar.emplace_back(c.get());
}

// Fits the panel to the screen once, measured against a 2160-unit design height. r is the relative
// surplus or shortage of height after the bottom inset b, and n is half the notch. With h = 1944
// and no insets, r = -0.1: d becomes 412, the board scales to 0.9 and the order strip moves up
// from y0 to y0 + 30.
void UIPanel_Merge::CreationLayout() {
  // The bottom offset below is added to its current value and a subscription is made at the end,
  // so a second pass would lift the frame twice. The flag rules that out.
  if (laidOut_) return;
  laidOut_ = true;
  engine::GameObject* mainMenu = UISystem::Instance()->uiMainMenu();
  if (!mainMenu) return;
  float h = mainMenu->rectTransform() ? mainMenu->rectTransform()->rect().height : 0;
  GameManager* gm = GameManager::Instance();
  float b = gm ? gm->BottomAdaptY() : 0;
  float notch = gm ? gm->MNotchAdaptY_ : 0;
  float y0 = TopTaskRoot ? TopTaskRoot->localPosition().y : 0;
  // A menu not laid out yet has no height; scaling by it would shrink the board to nothing.
  float r = h > 0 ? (h - 2160 - b) / 2160 : 0;
  float n = notch / 2;
  if (n != 0 || r != 0) {
    float d = 330 * r + 445;
    if (TableBgs) TableBgs->set_offsetMax({0, -(n + d)});
    if (vertical_layout) vertical_layout->set_offsetMax({0, -(1.5f * n + d)});
    // The board shrinks on short or notched screens but is capped at 1, so a tall screen gives it
    // more room rather than larger cells. At the design height with notch = 80, n is 40 and s = 1
    // - 60 / 2160, about 0.972. The order backgrounds below use r + 1 without the cap and do grow.
    float s = std::min(1.0f, (r + 1) - 1.5f * n / 2160);
    if (vertical_layout) vertical_layout->set_localScale({s, s, s});
    if (trans_dropGroup) trans_dropGroup->set_localScale({s, s, s});
    if (taskBGs) taskBGs->set_localScale({r + 1, r + 1, 0});
    if (TopTaskRoot) TopTaskRoot->set_localPosition({0, y0 - 300 * r - n, 0});
  }
  // This stays outside the block above because the bottom inset matters even when no scaling does:
  // with h = 2220 and b = 60, r is 0, yet the frame's lower edge must still rise by 60.
  if (TableBgs) {
    engine::Vector2 m = TableBgs->offsetMin();
    TableBgs->set_offsetMin({m.x, m.y + b});
  }
  // The handler holds an engine reference and tests it, so an event raised after the panel is gone
  // does nothing.
  engine::Ref<UIPanel_Merge> self(this);
  topActionSub_ = std::make_shared<engine::Subscription>(refreshTopAction().Add([self] {
    if (self) self->DoAllTaskRootAni();
  }));
}

// Lets go of everything that could still call into this panel before the base tears it down. The
// refresh event is removed by the same game object it was registered under in OnInitUI.
void UIPanel_Merge::OnDestroy() {
  topActionSub_.reset();
  mapChangeSub_.reset();
  addRemoveSub_.reset();
  UI_Manager::UnRegisterRefreshEvent(gameObject());
  UIMergeBase::OnDestroy();
}

// Slides the root to local x = 0 in 0.3 seconds from wherever it stands, so repeated calls end at
// the same place.
void UIPanel_Merge::DoAllTaskRootAni() {
  if (!completeAllTaskRoot) return;
  engine::tween::MoveLocalX(completeAllTaskRoot->transform(), 0, 0.3f).SetEase(engine::tween::Ease::InOutQuad);
}

void UIPanel_Merge::OnInitUI() {
  UIMergeBase::OnInitUI();
  BindButtons();
  engine::Ref<UIPanel_Merge> self(this);
  // A map change plays the put-down sound at once but leaves the controller's refresh to a delayed
  // task. The panel is tested again inside that task, since it may be destroyed during the wait,
  // and the controller is looked up only then.
  mapChangeSub_ = std::make_shared<engine::Subscription>(MergeActionSystem::GameActionEvent_MapDataChange().Add([self] {
    if (!self) return;
    // One delayed re-sort per change; the views settle in between.
    engine::MainThread::Post(
        [self] {
          if (!self) return;
          if (auto* c = self->Ctrl()) c->RefreshMergeItemByChangeItem();
        },
        200);
    Play("put_down");
  }));
  addRemoveSub_ =
      std::make_shared<engine::Subscription>(MergeActionSystem::GameActionEvent_AddOrRemoveItem().Add([self] {
        // Items entering or leaving the board can change which orders are fulfilled, so the cards
        // are refreshed first and the completed-order banner after them.
        if (!self) return;
        self->RefreshTaskItem();
        self->RefreshCompleteTask();
      }));
  // Registered under a name so that other code can refresh the red dot without knowing this panel;
  // OnShowUI raises the same name.
  UI_Manager::RegisterRefreshEvent(
      gameObject(),
      [self](const std::string&) {
        if (self) Show(self->storeRedTip, StoreManager::Instance().IsTipsTopStore());
      },
      "RefreshTopStoreRedTip");
  InitTweenPos();
  CheckBubbleZone();
}

void UIPanel_Merge::BindButtons() {
  engine::Ref<UIPanel_Merge> self(this);
  // Connects a button to a member function. A button missing from the prefab is skipped, and the
  // click tests the panel reference before calling through the member pointer.
  auto bind = [&](const engine::Ref<engine::Button>& b, void (UIPanel_Merge::*fn)()) {
    if (!b) return;
    b->onClick.AddListener([self, fn] {
      if (self) (self.get()->*fn)();
    });
  };
  bind(btn_Close, &UIPanel_Merge::OnBtnCloseClick);
  bind(btn_openShop, &UIPanel_Merge::OpenInternalShop);
  bind(btn_OpenStore, &UIPanel_Merge::F_OpenStoreViewClick);
  if (btn_MergeTutorial) btn_MergeTutorial->onClick.AddListener([] { BoardPanelLinks::Get().openTutorialPopup(1); });
  if (btn_OpenBranchClaimView)
    btn_OpenBranchClaimView->onClick.AddListener([] {
      // Hides the panel by name and, unlike OnBtnCloseClick, leaves ManualExitMergePanel alone, so
      // this way out does not itself ask OnHideUI for an exit ad.
      UIPanelBase* p = nullptr;
      if (UISystem::Instance()->TryGetUI("UIPanel_Merge", p)) UISystem::Instance()->HideUI(p);
    });
  bind(btn_OpenTask, &UIPanel_Merge::OpenTaskBtnClick);
  bind(btn_ItemTips, &UIPanel_Merge::ShowInfoByBtnClick);
  bind(btn_Unlock, &UIPanel_Merge::UnlockBtnClick);
  bind(btn_Needle, &UIPanel_Merge::NeedleBtnClick);
  bind(btn_Speed, &UIPanel_Merge::SpeedBtnClick);
  bind(btn_Sell, &UIPanel_Merge::SellBtnClick);
  bind(btn_RevokeSell, &UIPanel_Merge::RevokeSellBtnClick);
  bind(btn_ClearCDbyGem, &UIPanel_Merge::ClearCDByGemClick);
  bind(btn_ClearCDbyAD, &UIPanel_Merge::ClearCDByADClick);
  bind(btn_OpenBox, &UIPanel_Merge::OpenBoxBtnClick);
  bind(btn_CompleteTask, &UIPanel_Merge::CompleteBtnClick);
  bind(btn_spawn, &UIPanel_Merge::TryMoveItemToMapByClick);
}

// Turns the two markers into the static height limits, pulled 80 units inward at each end. The
// cast drops the fraction first: markers at 612.7 and -540.5 give 532 and -460. A missing marker
// leaves its limit as it was.
void UIPanel_Merge::CheckBubbleZone() {
  if (bubbleZoneTop) BubbleZoneMaxY = static_cast<int32_t>(bubbleZoneTop->localPosition().y) - 80;
  if (bubbleZoneBottom) BubbleZoneMinY = static_cast<int32_t>(bubbleZoneBottom->localPosition().y) + 80;
}

void UIPanel_Merge::SetMergeBg() {
  MergeLevelType t = CurType();
  // The spawned backgrounds are kept while the level type stays the same, so reopening the same
  // board does not spawn them again. A change destroys them and empties the references, which is
  // what lets the loop below fill them anew.
  if (t != lastShowLevelType) {
    for (auto* inst : {&tableBgInst, &taskBgInst, &mapBgInst})
      if (*inst) {
        engine::Object::Destroy(inst->get());
        inst->reset();
      }
    lastShowLevelType = t;
  }
  // The main line uses the backgrounds built into the prefab and spawns none; those of an earlier
  // board type were destroyed just above.
  if (t == MergeLevelType::mainLine) {
    Show(tableBg_Main, true);
    Show(taskBg_Main, true);
    Show(mapBg_Main, true);
    return;
  }
  Show(tableBg_Main, false);
  Show(taskBg_Main, false);
  Show(mapBg_Main, false);
  const std::string kind = MergeLevelTypeName(t);
  struct Slot {
    engine::Ref<engine::GameObject>* inst;
    const char* prefix;
    engine::Ref<engine::Transform>* root;
    engine::Ref<engine::GameObject>* fallback;
  };
  // Each row ties an instance reference to its prefab prefix, its parent and the main-line object
  // that replaces it. They are pointers, so the loop writes straight into the panel's fields.
  Slot slots[] = {{&tableBgInst, "TableBg_", &tableBgRoot, &tableBg_Main},
                  {&taskBgInst, "TaskBg_", &taskBgRoot, &taskBg_Main},
                  {&mapBgInst, "MapBg_", &mapBgRoot, &mapBg_Main}};
  for (auto& s : slots) {
    if (*s.inst) continue;
    engine::GameObject* go = PanelAssets::Spawn(s.prefix + kind, s.root->get());
    // A board type without its own prefab shows the main-line background for that slot alone. The
    // slot stays empty, so the next show tries the spawn again.
    if (go)
      *s.inst = go;
    else
      Show(*s.fallback, true);
  }
}

// Puts the header into its nothing-selected look: the first box frame is visible, with the stars
// and their background hidden.
void UIPanel_Merge::RefreshUI() {
  Show(btn_OpenStore, IsMain());
  for (auto& f : showItemBox) Show(f, false);
  if (!showItemBox.empty()) Show(showItemBox.front(), true);
  Show(stars, false);
  Show(NormatStarBg, false);
}

engine::Routine UIPanel_Merge::OnShowUI() {
  // Re-arms CloseEndedFestival, whose latch may still be set from the previous time the panel was
  // closed.
  closingEnded_ = false;
  co_await core::StartupSteps::RunRoutine("UIPanel_TransitionAnimation.TransitionAnimationDown");
  co_await UIMergeBase::OnShowUI();
  SetMergeBg();
  // The controller receives the map and this panel before the selection is cleared and the order,
  // reward and store views are filled. All of it happens between the two transition halves.
  if (auto* c = Ctrl()) c->InitMapInfo(this);
  lastSellItemData.reset();
  if (auto* c = Ctrl()) c->SetCurrentSelectData(nullptr);
  RefreshUI();
  RefreshRewardBox();
  InitCreateTaskItem();
  SetNeedleNum();
  RefreshBottomStore(-1, false);
  co_await core::StartupSteps::RunRoutine("UIPanel_TransitionAnimation.TransitionAnimationUp");
  // The flag is consumed before the ad is requested, so one manual entry asks at most once and a
  // later automatic show asks for none.
  if (BoardPanelLinks::ManualEnterMergePanel) {
    BoardPanelLinks::ManualEnterMergePanel = false;
    BoardPanelLinks::TryPlayInterstitialAD(BoardAd::enterMerge, 0.5f);
  }
  core::StartupSteps::Step("UIPanel_TransitionAnimation.NeedTween");
  Show(btn_MergeTutorial, BoardServices::CurLevelIndex() < 5);
  co_await engine::NextFrame{};
  MergeLevelManager::Instance().TryNewDiscoveryItemByEnterNewDungeon();
  Show(storeBg, IsMain());
  if (MergeLevelManager::IsDailyActive(CurType())) {
    Show(CountDown, true);
    SetText(txtDailyTime, MyTimer::ReturnTextUntilSecond_MaxShowTwo(TimeManager::GetTomorrowRefreshTimeSpan()));
    SetText(txtDes, Loc("Obj/Chain/BatterpassText2"));
  } else {
    Show(CountDown, false);
  }
  // The awaits above span several frames, in which the panel may have been deactivated; the tip
  // routine starts only on an active object. A routine left from an earlier show is stopped first,
  // so two never run side by side. The tip time is set ten seconds back, as though the last tip
  // were already that old.
  if (gameObject()->activeInHierarchy()) {
    lastShowSpawnTip = BoardServices::UtcNow().AddSeconds(-10);
    if (spawnTipRoutine_.running()) StopCoroutine(spawnTipRoutine_);
    spawnTipRoutine_ = StartCoroutine(RefreshSpawnTipCoroutine());
  }
  StoreManager& store = StoreManager::Instance();
  if (IsMain() && BoardServices::CurLevelIndex() >= store.TopOpenLV()) {
    Show(storeRedTip, store.IsTipsTopStore());
    UI_Manager::InvokeRefreshEvent("", "RefreshTopStoreRedTip");
    if (MergeMapData* map = MergeLevelManager::Instance().CurrentMapData)
      if (map->ChickStoreToTopStore()) RefreshBottomStore(-1, false);
    // The saved flag is set only when the guide reports that it ran; a guide that was refused is
    // offered again at the next show.
    if (!SaveUtils::GetBool("Tutorial_MergeOpenTopStore") && TutorialHooks::Get().runTutorWithName("MergeTopStoreOpen"))
      SaveUtils::SetBool("Tutorial_MergeOpenTopStore", true);
  }
}

// Undoes OnShowUI. The tip routine and hand stop before the first await, so neither acts while the
// screen closes, and the map is cleaned between the transition halves.
engine::Routine UIPanel_Merge::OnHideUI() {
  if (spawnTipRoutine_.running()) StopCoroutine(spawnTipRoutine_);
  HideSpawnHand();
  co_await core::StartupSteps::RunRoutine("UIPanel_TransitionAnimation.TransitionAnimationDown");
  // Only a manual exit asks for an ad. Away from the main line a second placement is tried when
  // the first did not play, so at most one ad is shown.
  if (BoardPanelLinks::ManualExitMergePanel) {
    BoardPanelLinks::ManualExitMergePanel = false;
    bool played = BoardPanelLinks::TryPlayInterstitialAD(BoardAd::backMainMenu, 0);
    if (!played && !IsMain()) BoardPanelLinks::TryPlayInterstitialAD(BoardAd::activeExit, 0);
  }
  co_await UIMergeBase::OnHideUI();
  RefreshShowCD("", false);
  // The controller drops its view of the map before the level manager closes the data behind it.
  if (auto* c = Ctrl()) c->CleanMap();
  MergeLevelManager::Instance().CloseMapData();
  if (GameManager* gm = GameManager::Instance(); gm && gm->playerData && gm->playerData->Experience > 0)
    Torvel::NuvaSdk::Instance()->UpdateLeaderboard("world_rank", gm->playerData->Experience);
  onEnterAndRefreshRedPointState().Invoke();
  // The remembered sale belongs to the board just closed, so it must not carry over to the next
  // one.
  lastSellItemData.reset();
  if (auto* c = Ctrl()) c->StopTween_BoxSelected();
  DestroyAllTaskItem();
  co_await core::StartupSteps::RunRoutine("UIPanel_TransitionAnimation.TransitionAnimationUp");
  BoardPanelLinks::Get().mergeUIReturnMainmenu();
  ClearBottomStore();
}

void UIPanel_Merge::OnBtnCloseClick() {
  // Set before hiding starts, because OnHideUI reads and clears it to decide on the exit ad.
  BoardPanelLinks::ManualExitMergePanel = true;
  Play("Button");
  core::AudioHooks::Get().haptic(false);
  TryTweenTaskBack();
  if (auto* c = Ctrl())
    c->HideMergeUI();
  else
    UISystem::Instance()->HideUI(this);
}

void UIPanel_Merge::OpenInternalShop() {
  // Opening the shop drops both the remembered sale and the selection.
  lastSellItemData.reset();
  if (auto* c = Ctrl()) c->SetCurrentSelectData(nullptr);
  // An exception from the shop hook ends here, so a failed opening does not break the click and
  // the sound below still plays.
  try {
    ShopHooks::Get().openInternalShop(0);
  } catch (...) {
  }
  Play("Button");
}

void UIPanel_Merge::F_OpenStoreViewClick() {
  Play("Button");
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_Store", UIShowLayer::Popup));
}

void UIPanel_Merge::OpenTaskBtnClick() {
  BoardPanelLinks::Get().openPanel("UIPanel_Task");
}

void UIPanel_Merge::OpenTaskViewClick() {
  Play("Button");
  BoardPanelLinks::Get().openPanel(IsMain() ? "UIPanel_AllTask" : "UIPanel_DungeonTask");
}

void UIPanel_Merge::Update() {
  Tick(engine::Time::deltaTime);
}

// Runs the once-a-second work. The timer starts at 1, so the first frame refreshes at once.
// Subtracting 1 instead of zeroing keeps the remainder: 1.3 leaves 0.3. After a long frame the
// backlog is worked off one step per frame, so 3.5 gives a refresh now and on each of the next two
// frames.
void UIPanel_Merge::Tick(float deltaTime) {
  timer_countdown += deltaTime;
  if (timer_countdown >= 1) {
    timer_countdown -= 1;
    RefreshCountDown();
    CloseEndedFestival();
  }
}

void UIPanel_Merge::CloseEndedFestival() {
  // Hiding takes several frames while Update keeps ticking. The latch makes the first detection
  // the only one that asks for a close, until the next OnShowUI.
  if (closingEnded_) return;
  auto type = static_cast<int32_t>(MergeLevelManager::Instance().CurrentLevelType);
  if (!BoardPanelLinks::Get().festivalBoardEnded(type)) return;
  // Its orders would earn points nothing can redeem any more.
  closingEnded_ = true;
  engine::Debug::Log("[UIPanel_Merge] the festival's window has ended; its board closes");
  TryTweenTaskBack();
  if (auto* c = Ctrl())
    c->HideMergeUI();
  else
    UISystem::Instance()->HideUI(this);
}

// Refreshes three independent countdowns: the selected item's cooldown, the bubble's remaining
// life on the unlock button, and the daily board's time until tomorrow.
void UIPanel_Merge::RefreshCountDown() {
  if (auto r = Selected()) {
    bool box = r->Category() == C::taskBox || r->Category() == C::finiteContainer;
    bool skip = false;
    // Items that produce by themselves count down to their automatic charge.
    bool automatic = r->Category() == C::produced || r->Category() == C::swallowZ;
    engine::DateTimeOffset end = automatic ? r->ChargeFinishDate_Auto : r->ChargeFinishDate;
    if (box) {
      end = r->boxOpenDelayEndTime;
      // MaxDate stands for a box with no end time to count towards, so the label is hidden and the
      // cooldown branch is skipped.
      if (end == MergeItemData::MaxDate()) {
        Show(go_countDown, false);
        is_show_text = false;
        skip = true;
      }
    }
    if (!skip) {
      int32_t s = Secs(end - BoardServices::UtcNow());
      // Both tests are needed: the chosen end date must lie ahead and the item must itself report
      // a cooldown. With the default adReduceTime of 900, 600 seconds left shows the
      // instant-unlock text, while exactly 900 still shows the time.
      if (s > 0 && r->IsInCD()) {
        Show(go_countDown, true);
        SetText(text_count,
                s < adReduceTime ? Loc("Obj/merge/UnlockInstantly") : MyTimer::ReturnTextUntilSecond_MaxShowTwo(s));
        is_show_text = true;
        // This call has the last word on visibility: the label stays only while an ad can be
        // shown. is_show_text is set either way, so the end of the cooldown is noticed even with
        // the label hidden.
        Show(go_countDown, BoardPanelLinks::CanShowAD(BoardAd::ClearItemCD));
      } else {
        Show(go_countDown, false);
        // Rebuilds the selected-item bar once when a cooldown seen on an earlier tick has ended.
        // If the time is up but the item still reports a cooldown, the flag stays set and a later
        // tick does the rebuild.
        if (is_show_text && !r->IsInCD()) {
          RefreshSelectItemInfo();
          is_show_text = false;
        }
      }
    }
  }
  // MinValue means the bubble has no expiry, and the unlock text is then left as it is.
  if (btn_Unlock && btn_Unlock->gameObject()->activeSelf() && !(BubbleDieTime == engine::DateTimeOffset::MinValue()))
    SetText(text_Des_Unlock, MyTimer::ReturnTextUntilSecond_MaxShowTwo(BubbleDieTime - BoardServices::UtcNow()));
  bool daily = MergeLevelManager::IsDailyActive(CurType());
  if (daily) {
    Show(CountDown, true);
    SetText(txtDailyTime, MyTimer::ReturnTextUntilSecond_MaxShowTwo(Secs(TimeManager::GetTomorrowRefreshTimeSpan())));
  } else {
    Show(CountDown, false);
  }
}

// --- registration --------------------------------------------------------------------------------

void UIPanel_Merge::Register() {
  // Registration happens once however often this is called, even from several threads.
  static std::once_flag once;
  std::call_once(once, [] {
    using P = UIPanel_Merge;
    auto e = engine::ScriptRegistry::Register<P>("UIPanel_Merge");
    // The strings are the names prefab data is matched against, so they must not change along with
    // a renamed field. One pair differs on purpose: "showItemBox" binds to showItemBoxRoot,
    // because the field called showItemBox is the list that BindArrays fills from that root's
    // children.
    e.Bind("TopTaskRoot", &P::TopTaskRoot)
        .Bind("TableBgs", &P::TableBgs)
        .Bind("vertical_layout", &P::vertical_layout)
        .Bind("taskBGs", &P::taskBGs)
        .Bind("trans_dropGroup", &P::trans_dropGroup)
        .Bind("horizontal", &P::horizontal)
        .Bind("tableBg_Main", &P::tableBg_Main)
        .Bind("taskBg_Main", &P::taskBg_Main)
        .Bind("mapBg_Main", &P::mapBg_Main)
        .Bind("tableBgRoot", &P::tableBgRoot)
        .Bind("taskBgRoot", &P::taskBgRoot)
        .Bind("mapBgRoot", &P::mapBgRoot)
        .Bind("bubbleZoneTop", &P::bubbleZoneTop)
        .Bind("bubbleZoneBottom", &P::bubbleZoneBottom)
        .Bind("storeBg", &P::storeBg)
        .Bind("storeRedTip", &P::storeRedTip)
        .Bind("CountDown", &P::CountDown)
        .Bind("txtDailyTime", &P::txtDailyTime)
        .Bind("txtDes", &P::txtDes)
        .Bind("btn_Close", &P::btn_Close)
        .Bind("btn_openShop", &P::btn_openShop)
        .Bind("btn_OpenStore", &P::btn_OpenStore)
        .Bind("btn_MergeTutorial", &P::btn_MergeTutorial)
        .Bind("btn_OpenBranchClaimView", &P::btn_OpenBranchClaimView)
        .Bind("btn_OpenTask", &P::btn_OpenTask)
        .Bind("showItemBox", &P::showItemBoxRoot)
        .Bind("stars", &P::stars)
        .Bind("NormatStarBg", &P::NormatStarBg)
        .Bind("showTip_ItemName", &P::showTip_ItemName)
        .Bind("showTip_ItemDescribe", &P::showTip_ItemDescribe)
        .Bind("selectBox", &P::selectBox)
        .Bind("btnLayout", &P::btnLayout)
        .Bind("btn_ItemTips", &P::btn_ItemTips)
        .Bind("btn_Unlock", &P::btn_Unlock)
        .Bind("btn_Needle", &P::btn_Needle)
        .Bind("btn_Sell", &P::btn_Sell)
        .Bind("btn_RevokeSell", &P::btn_RevokeSell)
        .Bind("btn_Speed", &P::btn_Speed)
        .Bind("btn_OpenBox", &P::btn_OpenBox)
        .Bind("text_Des_Unlock", &P::text_Des_Unlock)
        .Bind("text_Cost_Unlock", &P::text_Cost_Unlock)
        .Bind("text_NeedleNum", &P::text_NeedleNum)
        .Bind("t_HasNeedleAd", &P::t_HasNeedleAd)
        .Bind("t_NoNeedleAd", &P::t_NoNeedleAd)
        .Bind("needleEnough", &P::needleEnough)
        .Bind("hasNeedleAd", &P::hasNeedleAd)
        .Bind("noNeedleAd", &P::noNeedleAd)
        .Bind("text_Des_Sell", &P::text_Des_Sell)
        .Bind("text_Cost_Sell", &P::text_Cost_Sell)
        .Bind("text_Des_RevokeSell", &P::text_Des_RevokeSell)
        .Bind("text_Cost_RevokeSell", &P::text_Cost_RevokeSell)
        .Bind("text_Speed", &P::text_Speed)
        .Bind("text_Des_OpenBox", &P::text_Des_OpenBox)
        .Bind("SwallowParent", &P::SwallowParent)
        .Bind("SwallowLayout", &P::SwallowLayout)
        .Bind("showItemRoot", &P::showItemRoot)
        .Bind("text_put", &P::text_put)
        .Bind("text_produce", &P::text_produce)
        .Bind("showItem", &P::showItem)
        .Bind("t_LeftNeedleNum", &P::t_LeftNeedleNum)
        .Bind("group_ShowCommonInfo", &P::group_ShowCommonInfo)
        .Bind("trans_ShowClearCD", &P::trans_ShowClearCD)
        .Bind("t_ShowClearCDDesc", &P::t_ShowClearCDDesc)
        .Bind("t_ClearCDbyGem", &P::t_ClearCDbyGem)
        .Bind("t_ClearCDCost", &P::t_ClearCDCost)
        .Bind("text_Free_ClearCD", &P::text_Free_ClearCD)
        .Bind("t_ClearCDbyAD", &P::t_ClearCDbyAD)
        .Bind("t_ClearCDbyAD_Not", &P::t_ClearCDbyAD_Not)
        .Bind("text_count", &P::text_count)
        .Bind("btn_ClearCDbyGem", &P::btn_ClearCDbyGem)
        .Bind("btn_ClearCDbyAD", &P::btn_ClearCDbyAD)
        .Bind("btn_ClearCDbyAD_Not", &P::btn_ClearCDbyAD_Not)
        .Bind("go_countDown", &P::go_countDown)
        .Bind("trans_ShowCompleteTask", &P::trans_ShowCompleteTask)
        .Bind("group_TaskReward", &P::group_TaskReward)
        .Bind("taskHeadIcon", &P::taskHeadIcon)
        .Bind("t_ShowTaskDesc", &P::t_ShowTaskDesc)
        .Bind("t_CompleteTask", &P::t_CompleteTask)
        .Bind("btn_CompleteTask", &P::btn_CompleteTask)
        .Bind("grid_Task", &P::grid_Task)
        .Bind("targetItemParent", &P::targetItemParent)
        .Bind("t_LeftTaskNum", &P::t_LeftTaskNum)
        .Bind("t_CompleteAllTask", &P::t_CompleteAllTask)
        .Bind("t_CompleteAllChapter", &P::t_CompleteAllChapter)
        .Bind("t_CompleteAllBranchTask", &P::t_CompleteAllBranchTask)
        .Bind("taskViewRoot", &P::taskViewRoot)
        .Bind("completeAllTaskRoot", &P::completeAllTaskRoot)
        .Bind("completeAllChapterRoot", &P::completeAllChapterRoot)
        .Bind("completeAllBranchTask", &P::completeAllBranchTask)
        .Bind("grid_Store", &P::grid_Store)
        .Bind("btn_spawn", &P::btn_spawn)
        .Bind("spawnTipAnim", &P::spawnTipAnim);
  });
}
