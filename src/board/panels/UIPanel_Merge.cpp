// Sections:
//   layout and lifecycle - binding, showing and hiding the board panel
//   selected-item bar - what the bar shows of the selected item and its buttons
//   order strip - the orders along the top
//   bottom store - the store along the bottom
//   reward box - the box of rewards waiting for a cell
//   registration - the panel's bound widgets

#include "board/panels/UIPanel_Merge.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "board/model/BoardServices.h"
#include "board/model/MergeActionSystem.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeMapData.h"
#include "board/model/RewardBoxManager.h"
#include "board/model/StoreManager.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/panels/ItemTipData.h"
#include "board/panels/PanelAssets.h"
#include "board/panels/ShowItemInfo.h"
#include "board/panels/UI_TaskItemBase.h"
#include "board/view/StoreItem.h"
#include "core/AudioHooks.h"
#include "core/LogUtils.h"
#include "core/StartupSteps.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/MainThread.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/l10n/Localization.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Targets.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"
#include "game/Currencies.h"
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
using PanelAssets::LocFormat;
using PanelAssets::Play;
using C = MergeItemCategoryType;

namespace {
template <class T>
void Show(const engine::Ref<T>& r, bool on) {
  if (!r) return;
  engine::GameObject* go = nullptr;
  if constexpr (std::is_same_v<T, engine::GameObject>)
    go = r.get();
  else
    go = r->gameObject();
  if (go->activeSelf() != on) go->SetActive(on);
}
void SetText(const engine::Ref<engine::Text>& t, const std::string& s) {
  if (t) t->text = s;
}
MergeLevelType CurType() {
  return MergeLevelManager::Instance().CurrentLevelType;
}
bool IsMain() {
  return CurType() == MergeLevelType::mainLine;
}
// Whole seconds, held inside the int range: unset dates sit at the ends of the calendar.
int32_t Secs(const engine::TimeSpan& s) {
  return static_cast<int32_t>(std::clamp(s.TotalSeconds(), -2147483648.0, 2147483647.0));
}
bool IsPointBranch(MergeLevelType t) {
  return t == MergeLevelType::branch_SpurLine4 || t == MergeLevelType::branch_SpurLine5 ||
         t == MergeLevelType::branch_SpurLine6 || t == MergeLevelType::branch_SpurLine7 ||
         t == MergeLevelType::branch_SpurLine8;
}
void SaveBoard() {
  if (MergeMapData* map = MergeLevelManager::Instance().CurrentMapData) {
    map->SaveLevelData();
    map->SaveBubbleData();
    map->SaveLevelStorePackData();
  }
}
void RaiseAddOrRemove() {
  if (MergeMapData* map = MergeLevelManager::Instance().CurrentMapData) map->AddOrRemoveItemData();
}
}  // namespace

// The prefab loader clones components by copy; one that cannot be copied loses its bound widgets.
static_assert(std::is_copy_constructible_v<UIPanel_Merge>);

engine::Event<>& UIPanel_Merge::onEnterAndRefreshRedPointState() {
  static engine::Event<> e;
  return e;
}
engine::Event<>& UIPanel_Merge::refreshTopAction() {
  static engine::Event<> e;
  return e;
}

MergePanelControllerOps* UIPanel_Merge::Ctrl() const {
  return BoardPanelLinks::Controller();
}

std::shared_ptr<MergeItemData> UIPanel_Merge::Selected() const {
  auto* c = Ctrl();
  return c ? c->currentSelectData() : nullptr;
}

// --- layout and lifecycle ------------------------------------------------------------------------

void UIPanel_Merge::Awake() {
  UIMergeBase::Awake();
  BindArrays();
  CreationLayout();
}

void UIPanel_Merge::BindArrays() {
  showItemBox.clear();
  showItemStar.clear();
  if (showItemBoxRoot)
    for (auto& c : showItemBoxRoot->transform()->children()) showItemBox.emplace_back(c.get());
  if (stars)
    for (auto& c : stars->transform()->children()) showItemStar.emplace_back(c.get());
}

void UIPanel_Merge::CreationLayout() {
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
    float s = std::min(1.0f, (r + 1) - 1.5f * n / 2160);
    if (vertical_layout) vertical_layout->set_localScale({s, s, s});
    if (trans_dropGroup) trans_dropGroup->set_localScale({s, s, s});
    if (taskBGs) taskBGs->set_localScale({r + 1, r + 1, 0});
    if (TopTaskRoot) TopTaskRoot->set_localPosition({0, y0 - 300 * r - n, 0});
  }
  if (TableBgs) {
    engine::Vector2 m = TableBgs->offsetMin();
    TableBgs->set_offsetMin({m.x, m.y + b});
  }
  engine::Ref<UIPanel_Merge> self(this);
  topActionSub_ = std::make_shared<engine::Subscription>(refreshTopAction().Add([self] {
    if (self) self->DoAllTaskRootAni();
  }));
}

void UIPanel_Merge::OnDestroy() {
  topActionSub_.reset();
  mapChangeSub_.reset();
  addRemoveSub_.reset();
  UI_Manager::UnRegisterRefreshEvent(gameObject());
  UIMergeBase::OnDestroy();
}

void UIPanel_Merge::DoAllTaskRootAni() {
  if (!completeAllTaskRoot) return;
  engine::tween::MoveLocalX(completeAllTaskRoot->transform(), 0, 0.3f).SetEase(engine::tween::Ease::InOutQuad);
}

void UIPanel_Merge::OnInitUI() {
  UIMergeBase::OnInitUI();
  BindButtons();
  engine::Ref<UIPanel_Merge> self(this);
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
        if (!self) return;
        self->RefreshTaskItem();
        self->RefreshCompleteTask();
      }));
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

void UIPanel_Merge::CheckBubbleZone() {
  if (bubbleZoneTop) BubbleZoneMaxY = static_cast<int32_t>(bubbleZoneTop->localPosition().y) - 80;
  if (bubbleZoneBottom) BubbleZoneMinY = static_cast<int32_t>(bubbleZoneBottom->localPosition().y) + 80;
}

void UIPanel_Merge::SetMergeBg() {
  MergeLevelType t = CurType();
  if (t != lastShowLevelType) {
    for (auto* inst : {&tableBgInst, &taskBgInst, &mapBgInst})
      if (*inst) {
        engine::Object::Destroy(inst->get());
        inst->reset();
      }
    lastShowLevelType = t;
  }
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
  Slot slots[] = {{&tableBgInst, "TableBg_", &tableBgRoot, &tableBg_Main},
                  {&taskBgInst, "TaskBg_", &taskBgRoot, &taskBg_Main},
                  {&mapBgInst, "MapBg_", &mapBgRoot, &mapBg_Main}};
  for (auto& s : slots) {
    if (*s.inst) continue;
    engine::GameObject* go = PanelAssets::Spawn(s.prefix + kind, s.root->get());
    if (go)
      *s.inst = go;
    else
      Show(*s.fallback, true);
  }
}

void UIPanel_Merge::RefreshUI() {
  Show(btn_OpenStore, IsMain());
  for (auto& f : showItemBox) Show(f, false);
  if (!showItemBox.empty()) Show(showItemBox.front(), true);
  Show(stars, false);
  Show(NormatStarBg, false);
}

engine::Routine UIPanel_Merge::OnShowUI() {
  closingEnded_ = false;
  co_await core::StartupSteps::RunRoutine("UIPanel_TransitionAnimation.TransitionAnimationDown");
  co_await UIMergeBase::OnShowUI();
  SetMergeBg();
  if (auto* c = Ctrl()) c->InitMapInfo(this);
  lastSellItemData.reset();
  if (auto* c = Ctrl()) c->SetCurrentSelectData(nullptr);
  RefreshUI();
  RefreshRewardBox();
  InitCreateTaskItem();
  SetNeedleNum();
  RefreshBottomStore(-1, false);
  co_await core::StartupSteps::RunRoutine("UIPanel_TransitionAnimation.TransitionAnimationUp");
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
    if (!SaveUtils::GetBool("Tutorial_MergeOpenTopStore") && TutorialHooks::Get().runTutorWithName("MergeTopStoreOpen"))
      SaveUtils::SetBool("Tutorial_MergeOpenTopStore", true);
  }
}

engine::Routine UIPanel_Merge::OnHideUI() {
  if (spawnTipRoutine_.running()) StopCoroutine(spawnTipRoutine_);
  HideSpawnHand();
  co_await core::StartupSteps::RunRoutine("UIPanel_TransitionAnimation.TransitionAnimationDown");
  if (BoardPanelLinks::ManualExitMergePanel) {
    BoardPanelLinks::ManualExitMergePanel = false;
    bool played = BoardPanelLinks::TryPlayInterstitialAD(BoardAd::backMainMenu, 0);
    if (!played && !IsMain()) BoardPanelLinks::TryPlayInterstitialAD(BoardAd::activeExit, 0);
  }
  co_await UIMergeBase::OnHideUI();
  RefreshShowCD("", false);
  if (auto* c = Ctrl()) c->CleanMap();
  MergeLevelManager::Instance().CloseMapData();
  if (GameManager* gm = GameManager::Instance(); gm && gm->playerData && gm->playerData->Experience > 0)
    Torvel::NuvaSdk::Instance()->UpdateLeaderboard("world_rank", gm->playerData->Experience);
  onEnterAndRefreshRedPointState().Invoke();
  lastSellItemData.reset();
  if (auto* c = Ctrl()) c->StopTween_BoxSelected();
  DestroyAllTaskItem();
  co_await core::StartupSteps::RunRoutine("UIPanel_TransitionAnimation.TransitionAnimationUp");
  BoardPanelLinks::Get().mergeUIReturnMainmenu();
  ClearBottomStore();
}

void UIPanel_Merge::OnBtnCloseClick() {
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
  lastSellItemData.reset();
  if (auto* c = Ctrl()) c->SetCurrentSelectData(nullptr);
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

void UIPanel_Merge::Tick(float deltaTime) {
  timer_countdown += deltaTime;
  if (timer_countdown >= 1) {
    timer_countdown -= 1;
    RefreshCountDown();
    CloseEndedFestival();
  }
}

void UIPanel_Merge::CloseEndedFestival() {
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

void UIPanel_Merge::RefreshCountDown() {
  if (auto r = Selected()) {
    bool box = r->Category() == C::taskBox || r->Category() == C::finiteContainer;
    bool skip = false;
    // Items that produce by themselves count down to their automatic charge.
    bool automatic = r->Category() == C::produced || r->Category() == C::swallowZ;
    engine::DateTimeOffset end = automatic ? r->ChargeFinishDate_Auto : r->ChargeFinishDate;
    if (box) {
      end = r->boxOpenDelayEndTime;
      if (end == MergeItemData::MaxDate()) {
        Show(go_countDown, false);
        is_show_text = false;
        skip = true;
      }
    }
    if (!skip) {
      int32_t s = Secs(end - BoardServices::UtcNow());
      if (s > 0 && r->IsInCD()) {
        Show(go_countDown, true);
        SetText(text_count,
                s < adReduceTime ? Loc("Obj/merge/UnlockInstantly") : MyTimer::ReturnTextUntilSecond_MaxShowTwo(s));
        is_show_text = true;
        Show(go_countDown, BoardPanelLinks::CanShowAD(BoardAd::ClearItemCD));
      } else {
        Show(go_countDown, false);
        if (is_show_text && !r->IsInCD()) {
          RefreshSelectItemInfo();
          is_show_text = false;
        }
      }
    }
  }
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

// --- selected-item bar ---------------------------------------------------------------------------

int32_t UIPanel_Merge::NeedlePrice(int32_t bubbleUnlockCost) {
  int32_t p = static_cast<int32_t>(std::ceil(bubbleUnlockCost / 5.0));
  return std::max(p, 1);
}

void UIPanel_Merge::RefreshSelectItemInfo() {
  lastSellItemData.reset();
  std::shared_ptr<MergeItemData> r = Ctrl() ? Selected() : nullptr;
  std::shared_ptr<MergeItemDefinition> d = r ? r->Definition : nullptr;
  if (!r || !d) {
    Show(selectBox, false);
    Show(btn_ItemTips, false);
    Show(btnLayout, false);
    Show(SwallowParent, false);
    Show(showTip_ItemName, false);
    SetText(showTip_ItemDescribe, Loc("Obj/Eliminate/Mainl/Text"));
    return;
  }
  Show(selectBox, true);
  if (engine::Transform* root = selectBox ? selectBox->transform()->Find("itemRoot") : nullptr) {
    PanelAssets::DestroyChildren(root);
    PanelAssets::ItemIcon(d->PrefabName, root, 140);
  }
  Show(showTip_ItemName, true);
  Show(btn_ItemTips, true);
  RefreshItemQuality(static_cast<int32_t>(d->RarityType));
  const std::string name = Loc(d->locKey_Name);
  const std::string level = LocFormat("Obj/Item/Info/Level", std::to_string(d->Level));
  const std::string levelDesc =
      LocFormat(d->locKey_Description, LocFormat("Obj/Desc/ItemLevel_Text", std::to_string(d->Level)));
  bool show = false;
  C cat = d->CategoryType;
  if (!r->IsInBubble && !r->IsLocked && (cat == C::swallowC || cat == C::swallowZ || cat == C::swallowF)) {
    Show(btnLayout, false);
    const std::string special = " <color=#0000ffff>(" + Loc("Obj/Merge/Special") + ")</color>";
    SetText(showTip_ItemName, d->NeedJoinCollection ? name + level + special : name + special);
    SetText(showTip_ItemDescribe, levelDesc);
    if (r->canSwallow) {
      Show(SwallowParent, true);
      size_t i = 0;
      for (auto& [wanted, count] : *r->curSwallowItemDic) {
        engine::GameObject* cell = nullptr;
        if (i < swallowItemList.size() && swallowItemList[i]) {
          cell = swallowItemList[i].get();
          cell->SetActive(true);
        } else {
          cell = PanelAssets::Spawn("SwallowItem", SwallowLayout.get());
          if (!cell) {
            Torvel::LogUtils::LogErrorToSDK("SwallowItem_Instantiate_Error!");
            continue;
          }
          cell->transform()->SetAsFirstSibling();
          cell->transform()->set_localPosition({0, 0, 0});
          cell->transform()->set_localScale({1, 1, 1});
          if (i < swallowItemList.size())
            swallowItemList[i] = cell;
          else
            swallowItemList.emplace_back(cell);
        }
        auto* swallow = cell->GetComponent<SwallowItem>();
        if (!swallow) {
          Torvel::LogUtils::LogErrorToSDK("SwallowItem_Instantiate_Error!");
          engine::Object::Destroy(cell);
          swallowItemList[i].reset();
          continue;
        }
        swallow->InitWithData(r, wanted);
        ++i;
      }
      PanelAssets::DestroyChildren(showItemRoot.get());
      PanelAssets::ItemIcon(d->PrefabName, showItemRoot.get());
      if (showItem) showItem->RefreshPrefabName(d->PrefabName, nullptr, false);
      for (size_t k = i; k < swallowItemList.size(); ++k)
        if (swallowItemList[k]) swallowItemList[k]->SetActive(false);
      Show(showTip_ItemDescribe, false);
      SetText(text_put, Loc("Obj/Merge/PutIn"));
      SetText(text_produce, Loc("Obj/Merge/Produce"));
      if (SwallowParent) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(SwallowParent.get());
    } else {
      Show(SwallowParent, false);
      Show(showTip_ItemDescribe, true);
    }
  } else if (r->IsInBubble || r->IsLocked) {
    Show(showTip_ItemDescribe, true);
    Show(btnLayout, true);
    Show(SwallowParent, false);
    Show(btn_RevokeSell, false);
    Show(btn_Unlock, true);
    Show(btn_Sell, false);
    Show(btn_ClearCDbyGem, false);
    Show(btn_OpenBox, false);
    Show(btn_Speed, false);
    if (r->IsInBubble) {
      TryShowNeedleBtn(true);
      SetText(showTip_ItemName, name + level + Loc("Obj/Eliminate/InfoBar/Button10"));
      SetText(showTip_ItemDescribe, Loc("Obj/Eliminate/InfoBar/Button8"));
      BubbleDieTime = r->bubbleDieTime;
      SetText(text_Des_Unlock,
              MyTimer::ReturnTextUntilSecond_MaxShowTwo(Secs(BubbleDieTime - BoardServices::UtcNow())));
      SetText(text_Cost_Unlock, std::to_string(d->BubbleUnlockCost));
      int32_t p = NeedlePrice(d->BubbleUnlockCost);
      SetText(text_NeedleNum, std::to_string(p));
      std::string held = std::to_string(Currencies::Needle()) + "/" + std::to_string(p);
      SetText(t_HasNeedleAd, held);
      SetText(t_NoNeedleAd, held);
    } else {
      TryShowNeedleBtn(false);
      BubbleDieTime = engine::DateTimeOffset::MinValue();
      SetText(showTip_ItemName, name + level);
      SetText(showTip_ItemDescribe, Loc("Obj/Eliminate/InfoBar/Button7"));
      SetText(text_Des_Unlock, Loc("Obj/Eliminate/InfoBar/Button1"));
      SetText(text_Cost_Unlock, std::to_string(d->UnLockCost));
    }
  } else {
    Show(showTip_ItemDescribe, true);
    Show(btnLayout, true);
    Show(SwallowParent, false);
    Show(btn_RevokeSell, false);
    TryShowNeedleBtn(false);
    Show(btn_Unlock, false);
    SetText(showTip_ItemName, name + level);
    SetText(showTip_ItemDescribe, levelDesc);
    Show(btn_Speed, cat == C::timeBoster);
    if (cat == C::timeBoster) SetText(text_Speed, Loc("Obj/Eliminate/InfoBar/Button4"));
    if (d->SellValue >= 1) {
      Show(btn_Sell, true);
      SetText(text_Cost_Sell, std::to_string(d->SellValue));
      SetText(text_Des_Sell, Loc("Obj/Eliminate/InfoBar/Button2"));
    } else {
      Show(btn_Sell, false);
    }
    if (d->FinishChargeCost > 0 && r->IsInCD()) {
      Show(btn_ClearCDbyGem, true);
      ClearCDGemCost = r->GetClearCDCost();
      SetText(t_ClearCDCost, std::to_string(ClearCDGemCost));
      if (!SaveUtils::GetBool("SaveKey_Tutorial_ClearCD") || isInOpenBoxGuide) {
        isInOpenBoxGuide = false;
        isTutorialFreeClearCD = true;
        Show(t_ClearCDbyGem, false);
        Show(t_ClearCDCost, false);
        Show(text_Free_ClearCD, true);
        SetText(text_Free_ClearCD, Loc("Obj/Eliminate/Engery/Text3"));
        OfferFreeClearCdGuide();
      } else {
        Show(t_ClearCDbyGem, true);
        Show(t_ClearCDCost, true);
        Show(text_Free_ClearCD, false);
      }
      show = true;
    } else {
      Show(btn_ClearCDbyGem, false);
    }
    bool box = (cat == C::taskBox || cat == C::finiteContainer) && d->BoxOpenTime >= 1 &&
               r->boxOpenDelayEndTime == MergeItemData::MinDate() && !r->boxOpenDelayStart;
    Show(btn_OpenBox, box);
    if (box) {
      SetText(text_Des_OpenBox, Loc("Obj/Eliminate/InfoBar/Button5"));
      // Asked while another guide runs, it waits for the next time the bar shows the box.
      if (!SaveUtils::GetBool("SaveKey_Tutorial_OpenBox") && !TutorialHooks::Get().isTutoring()) {
        isInOpenBoxGuide = true;
        SaveUtils::SetBool("SaveKey_Tutorial_OpenBox", true);
        TutorialHooks::Get().runTutorWithName("MergeOpenBox");
      }
    }
  }
  RefreshShowCD("", show);
}

void UIPanel_Merge::OfferFreeClearCdGuide() {
  if (TutorialHooks::Get().isTutoring()) {
    if (!freeClearCdGuideWait_.running()) freeClearCdGuideWait_ = StartCoroutine(OfferFreeClearCdGuideLater());
    return;
  }
  // The key also marks the one free skip, so a guide refused for good (guides closed) still uses it.
  SaveUtils::SetBool("SaveKey_Tutorial_ClearCD", true);
  TutorialHooks::Get().runTutorWithName("KivFreeClearCd");
}

engine::Routine UIPanel_Merge::OfferFreeClearCdGuideLater() {
  co_await engine::WaitWhile{[] { return TutorialHooks::Get().isTutoring(); }};
  co_await engine::NextFrame{};
  // Still cooling down with the key unset, the item bar offers the free skip and its guide again.
  RefreshSelectItemInfo();
}

void UIPanel_Merge::RefreshItemQuality(int32_t starCount) {
  Show(NormatStarBg, starCount > 0);
  Show(stars, starCount > 0);
  for (size_t i = 0; i < showItemStar.size(); ++i) Show(showItemStar[i], static_cast<int32_t>(i) < starCount);
  for (auto& f : showItemBox) Show(f, false);
  size_t frame = static_cast<size_t>(std::max(starCount - 1, 0));
  if (frame < showItemBox.size()) Show(showItemBox[frame], true);
}

void UIPanel_Merge::TryShowNeedleBtn(bool show) {
  Show(btn_Needle, show);
  auto r = Selected();
  if (!r || !r->IsInBubble || !r->Definition) return;
  int32_t p = NeedlePrice(r->Definition->BubbleUnlockCost);
  if (Currencies::Needle() >= p)
    needleState = NeedleState::needleEnough;
  else if (BoardPanelLinks::CanShowAD(BoardAd::None))
    needleState = NeedleState::hasNeedleAd;
  else
    needleState = NeedleState::noNeedleAd;
  Show(needleEnough, needleState == NeedleState::needleEnough);
  Show(hasNeedleAd, needleState == NeedleState::hasNeedleAd);
  Show(noNeedleAd, needleState == NeedleState::noNeedleAd);
}

int32_t UIPanel_Merge::ReadAdReduceTime() {
  int32_t v = 0;
  std::string s = BoardServices::RemoteConfigString("loopcd_reducetime");
  try {
    if (!s.empty()) v = std::stoi(s);
  } catch (...) {
    v = 0;
  }
  adReduceTime = v <= 0 ? 900 : v;
  return adReduceTime;
}

void UIPanel_Merge::RefreshShowCD(const std::string&, bool show) {
  if (show) {
    TryKillTweenCD();
    if (group_ShowCommonInfo) engine::tween::Fade(group_ShowCommonInfo.get(), 0, 0.5f);
    if (trans_ShowClearCD) {
      tweenCD = engine::tween::NewSequence();
      tweenCD.Append(engine::tween::MoveLocalX(trans_ShowClearCD.get(), 0, 0.5f).SetEase(engine::tween::Ease::OutBack));
    }
    isShowClearCD = true;
    SetText(t_ShowClearCDDesc, Loc("Obj/Chain/WatchVideo_Text2"));
    SetText(t_ClearCDbyGem, Loc("Obj/Chain/WatchVideo_Text3"));
    SetText(t_ClearCDbyAD, LocFormat("Obj/Time/Show5", std::to_string(ReadAdReduceTime() / 60)));
    SetText(t_ClearCDbyAD_Not, Loc("Obj/Chain/WatchVideo_Text1"));
    RefreshWatchADBtn();
  } else {
    isShowClearCD = false;
    if (group_ShowCommonInfo) engine::tween::Fade(group_ShowCommonInfo.get(), 1, 0.5f);
    if (trans_ShowClearCD) {
      tweenCD = engine::tween::NewSequence();
      tweenCD.Append(
          engine::tween::MoveLocalX(trans_ShowClearCD.get(), moveDistance, 0.5f).SetEase(engine::tween::Ease::OutBack));
    }
  }
}

void UIPanel_Merge::TryKillTweenCD() {
  if (!isShowClearCD) return;
  if (tweenCD) tweenCD.Kill();
  if (trans_ShowClearCD) {
    auto p = trans_ShowClearCD->localPosition();
    trans_ShowClearCD->set_localPosition({moveDistance, p.y, p.z});
  }
  isShowClearCD = false;
}

void UIPanel_Merge::RefreshWatchADBtn() {
  bool ad = BoardPanelLinks::CanShowAD(BoardAd::ClearItemCD);
  Show(btn_ClearCDbyAD, ad);
  Show(btn_ClearCDbyAD_Not, !ad);
}

void UIPanel_Merge::InitTweenPos() {
  moveDistance = 1600;
  for (auto* t : {trans_ShowClearCD.get(), trans_ShowCompleteTask.get()}) {
    if (!t) continue;
    t->gameObject()->SetActive(true);
    t->set_localPosition({moveDistance, t->localPosition().y, 0});
  }
  RefreshCompleteTask();
}

void UIPanel_Merge::ShowInfoByBtnClick() {
  if (auto r = Selected(); r && r->Definition) ItemTips::Open(*r->Definition, false, false);
  Play("Button");
}

void UIPanel_Merge::UnlockBtnClick() {
  auto r = Selected();
  if (!r || !r->Definition) return;
  int32_t price = 0;
  if (r->IsInBubble)
    price = r->Definition->BubbleUnlockCost;
  else if (r->IsLocked)
    price = r->Definition->UnLockCost;
  else
    return;
  // A bubble is popped by its view; without one nothing would be applied for the price.
  if (r->IsInBubble && !r->BubbleGO) return;
  if (price > 0 && !Currencies::CanAfford(CurrencyID::Gems, price)) {
    Currencies::NotEnoughCoinsOrGems(CurrencyID::Gems);
    Play("Button");
    return;
  }
  if (price > 0 && !Currencies::Spend(CurrencyID::Gems, price, "unlock")) return;
  if (r->IsInBubble) {
    r->SetData_OpenBubble();
    BoardServices::UpdateAchievement(7, 1);
  } else {
    Play("Break_Cobweb");
    r->SetData_OpenPack();
    ShowNewDiscoveryView(r->PrefabName);
    if (auto* c = Ctrl()) c->OpenNearBox(r->GridPos);
    Play("Break_Box");
  }
  SaveBoard();
  RaiseAddOrRemove();
  RefreshSelectItemInfo();
}

void UIPanel_Merge::NeedleBtnClick() {
  auto r = Selected();
  if (!r || !r->IsInBubble || !r->Definition) return;
  int32_t p = NeedlePrice(r->Definition->BubbleUnlockCost);
  if (Currencies::Needle() >= p) {
    if (!r->BubbleGO) return;
    std::string reason =
        IsMain() ? "Lv" + std::to_string(BoardServices::CurLevelIndex()) : MergeLevelTypeName(CurType());
    if (!Currencies::Spend(CurrencyID::Needle, p, reason)) return;
    r->SetData_OpenBubble();
    BoardServices::UpdateAchievement(7, 1);
    SaveBoard();
    RaiseAddOrRemove();
    RefreshSelectItemInfo();
    SetNeedleNum();
    return;
  }
  if (needleState != NeedleState::hasNeedleAd) return;
  engine::Vector3 pos = btn_Needle ? btn_Needle->transform()->position() : engine::Vector3::zero();
  int32_t levelType = static_cast<int32_t>(CurType());
  std::vector<MergeRewardItem> rewards{MergeRewardItem("Needle", 1, "watchAd")};
  BoardPanelLinks::PlayAd(
      pos, BoardAd::dailydeals_needle,
      [rewards, pos, levelType] {
        if (GameManager* gm = GameManager::Instance()) gm->GiveRewardItem(rewards, "watchAd", pos, levelType);
      },
      "SaveAD_Daily",
      [rewards] {
        if (GameManager* gm = GameManager::Instance()) gm->PlayAdFail(rewards, BoardAd::dailydeals_needle);
      });
}

void UIPanel_Merge::SpeedBtnClick() {
  if (auto r = Selected())
    if (auto* c = Ctrl()) c->UseTimeBooster(r);
}

void UIPanel_Merge::SellBtnClick() {
  auto r = Selected();
  if (!r) return;
  auto* c = Ctrl();
  if (!r->Definition) {
    if (MergeMapData* map = MergeLevelManager::Instance().CurrentMapData) map->ChangeItemData(r->GridPos, nullptr);
    RaiseAddOrRemove();
    return;
  }
  if ((c && c->NeedFixSellView(r)) || r->Definition->RarityType > ItemRarityType::Simple) {
    Play("Button");
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_FixSell>(r->PrefabName));
    return;
  }
  Play("unlockSellReturnBtn");
  FixSellItem();
}

void UIPanel_Merge::FixSellItem() {
  auto r = Selected();
  auto* c = Ctrl();
  if (!r || !c || !r->Definition) return;
  lastSellItemData = r;
  c->SellSelectedItem();
  Currencies::Add(CurrencyID::Coins, r->Definition->SellValue, "sell", true);
  SaveBoard();
  Show(btn_Sell, false);
  Show(btn_ClearCDbyGem, false);
  Show(btn_OpenBox, false);
  Show(btn_RevokeSell, true);
  SetText(text_Cost_RevokeSell, std::to_string(r->Definition->SellValue));
  SetText(text_Des_RevokeSell, Loc("Obj/Eliminate/DoubleConfirmation/Text2"));
  // The coins are paid: the bar says so rather than asking.
  const int32_t value = r->Definition->SellValue;
  SetText(showTip_ItemDescribe, value == 1 ? Loc("Obj/Eliminate/Sold_One")
                                           : engine::l10n::Format(Loc("Obj/Eliminate/Sold"), {std::to_string(value)}));
}

void UIPanel_Merge::RevokeSellBtnClick() {
  std::shared_ptr<MergeItemData> rec = lastSellItemData;
  if (!rec) return;
  if (!rec->Definition) {
    lastSellItemData.reset();
    return;
  }
  auto* c = Ctrl();
  MergeMapData* map = MergeLevelManager::Instance().CurrentMapData;
  if (!c || !map) return;
  Play("unlockSellReturnBtn");
  // The sale is undone only when the coins come back; a failed spend leaves it as it was.
  // The sold item's cell may have been filled since: that item stays, and the sold one comes back
  // to the nearest free cell, or to the reward box when the board is full.
  Vector2Int cell = rec->GridPos;
  auto filled = [&](Vector2Int at) { return map->itemDataDict.count(at) && map->itemDataDict[at]; };
  bool onBoard = !filled(cell) || c->TryGetNearEmptyGrid(cell, cell, false, engine::Vector3::zero());
  if (!Currencies::Spend(CurrencyID::Coins, rec->Definition->SellValue, "revoke")) return;
  lastSellItemData.reset();
  if (!onBoard) {
    RewardBoxManager::Instance().AddRewardItem(CurType(), MergeRewardItem(rec->PrefabName, 1), true);
    SaveBoard();
    RefreshRewardBox();
    RefreshSelectItemInfo();
    return;
  }
  rec->SetData_GridPos(cell);
  c->CreateItem_WithData(rec);
  map->ChangeItemData(cell, rec);
  SaveBoard();
  RaiseAddOrRemove();
  c->SetCurrentSelectData(rec);
}

void UIPanel_Merge::ClearCDByGemClick() {
  auto r = Selected();
  if (!r) return;
  Play("Button");
  int32_t price = ClearCDGemCost;
  if (isTutorialFreeClearCD) {
    isTutorialFreeClearCD = false;
    price = 0;
  }
  if (Currencies::Gems() < price) {
    Currencies::NotEnoughCoinsOrGems(CurrencyID::Gems);
    return;
  }
  if (price > 0 && !Currencies::Spend(CurrencyID::Gems, price, "unlock")) return;
  r->ClearCD();
  BoardServices::UpdateAchievement(8, 1);
  RefreshSelectItemInfo();
}

void UIPanel_Merge::ClearCDByADClick() {
  if (!Selected()) return;
  Play("Button");
  engine::Vector3 pos = btn_ClearCDbyAD ? btn_ClearCDbyAD->transform()->position() : engine::Vector3::zero();
  engine::Ref<UIPanel_Merge> self(this);
  BoardPanelLinks::PlayAd(
      pos, BoardAd::ClearItemCD,
      [self] {
        if (!self) return;
        int32_t secs = self->ReadAdReduceTime();
        if (auto r = self->Selected()) r->ClearCD(secs, true, true);
        BoardServices::UpdateAchievement(8, 1);
        self->RefreshSelectItemInfo();
      },
      "", nullptr);
}

void UIPanel_Merge::OpenBoxBtnClick() {
  auto r = Selected();
  if (!r) return;
  Play("Break_Box");
  r->StartOpenDelay();
  RefreshSelectItemInfo();
  Show(btn_OpenBox, false);
}

void UIPanel_Merge::SetNeedleNum() {
  SetText(t_LeftNeedleNum, std::to_string(Currencies::Needle()));
}

void UIPanel_Merge::RefreshCompleteTask() {
  UI_TaskItemBase* row = nullptr;
  for (auto& [id, card] : saveTaskItemDic)
    if (card && card->isComplete && !card->isCompletebeforeRefresh) {
      row = card.get();
      break;
    }
  if (!row) return;
  conpleteTaskId = row->taskId;
  TryKillTweenCD();
  if (group_ShowCommonInfo) engine::tween::Fade(group_ShowCommonInfo.get(), 0, 0.5f);
  Play("taskFinishFlyNear");
  if (taskHeadIcon)
    if (auto head = row->ReturnHeadIcon()) taskHeadIcon->sprite = head;
  SetText(t_ShowTaskDesc, Loc(row->ReturndDalogueText()));
  SetText(t_CompleteTask, Loc("Obj/Chain/Orders_Button3"));
  for (auto& go : saveTaskRewardDic)
    if (go) engine::Object::Destroy(go.get());
  saveTaskRewardDic.clear();
  for (const MergeRewardItem& reward : row->ReturnRewardItem())
    if (auto* go = PanelAssets::ItemIcon(reward.ShowRewardPrefabName(), group_TaskReward.get())) {
      go->transform()->set_localScale({0.55f, 0.55f, 0.55f});
      saveTaskRewardDic.emplace_back(go);
    }
  BoardPanelLinks::Get().refreshBanner();
}

void UIPanel_Merge::CompleteBtnClick() {
  auto& links = BoardPanelLinks::Get();
  MergeLevelType t = CurType();
  GameManager* gm = GameManager::Instance();
  PanelTaskDefinition def;
  auto afterClaim = [&](const std::string& id) {
    if (auto* c = Ctrl()) {
      c->DestroyTaskItemById(id);
      c->RefreshMergeItemByCompleteTask();
    } else {
      DestroyTaskItemById(id);
    }
  };
  if (t == MergeLevelType::mainLine) {
    if (!conpleteTaskId.empty() && links.taskDefinition(conpleteTaskId, def)) {
      const std::string id = conpleteTaskId;
      BoardServices::TrackEvent("complete_orders",
                                "{\"label\":\"" + std::to_string(def.levelIndex) + "\",\"catalog\":\"" + id + "\"}");
      if (gm) gm->GiveRewardItem(def.rewardItemList, "CompleteTask:" + id, engine::Vector3::zero(), 1);
      if (links.removeTaskfromList) links.removeTaskfromList(id);
      MergeLevelManager::Instance().RemoveDateFromMap(t, &def.needItemList, true);
      afterClaim(id);
      if (links.leftTaskIdList && links.leftTaskIdList().empty())
        if (links.openPanel) links.openPanel("UIPanel_Task");
      BoardPanelLinks::TryPlayInterstitialAD(BoardAd::finishOrder, 1.5f);
    }
  } else if (MergeLevelManager::IsBranch(t) || MergeLevelManager::IsFestivalBranch(t)) {
    int32_t lt = static_cast<int32_t>(t);
    if (!conpleteTaskId.empty() && links.branchTaskDefinition && links.branchTaskDefinition(lt, conpleteTaskId, def)) {
      const std::string id = conpleteTaskId;
      if (gm) gm->GiveRewardItem(def.rewardItemList, "CompleteBranck", engine::Vector3::zero(), 1);
      if (links.completeBranchTask) links.completeBranchTask(lt, id);
      MergeLevelManager::Instance().RemoveDateFromMap(t, &def.needItemList, true);
      afterClaim(id);
    }
  }
  TryTweenTaskBack();
}

void UIPanel_Merge::ShowNewDiscoveryView(const std::string& itemName) {
  GameManager* gm = GameManager::Instance();
  if (!gm || !gm->TryNewDiscoveryItem(itemName)) return;
  if (BoardServices::IsTutorialRunning()) return;
  auto def = MergeItemDefinition::Find(itemName);
  if (!def || def->RarityType == ItemRarityType::Simple) return;
  try {
    UISystem::Instance()->ShowUI(std::make_shared<NewContainerItemData>(itemName));
    Play("getNewMergeItem");
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK(std::string("弹出新发现界面错误:") + e.what());
  }
}

// --- order strip ---------------------------------------------------------------------------------

UI_TaskItemBase* UIPanel_Merge::MakeCard(engine::Transform* parent) {
  engine::GameObject* go = PanelAssets::Spawn("UI_TaskItem", parent);
  if (!go) return nullptr;
  auto& of = BoardPanelLinks::Get().taskRowOf;
  UI_TaskItemBase* card = of ? of(go) : go->GetComponent<UI_TaskItemBase>();
  if (!card) engine::Object::Destroy(go);
  return card;
}

void UIPanel_Merge::AddMissingBranchCards(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    bool has = std::any_of(saveTaskItemDic.begin(), saveTaskItemDic.end(), [&](auto& e) { return e.first == id; });
    if (has) continue;
    if (UI_TaskItemBase* card = MakeCard(grid_Task.get())) {
      card->InitBranchItem(id);
      saveTaskItemDic.emplace_back(id, card);
    }
  }
}

void UIPanel_Merge::InitCreateTaskItem() {
  auto& links = BoardPanelLinks::Get();
  MergeLevelType t = CurType();
  int32_t lt = static_cast<int32_t>(t);
  engine::GameObject* badge = t_LeftTaskNum && t_LeftTaskNum->transform()->parent()
                                  ? t_LeftTaskNum->transform()->parent()->gameObject()
                                  : nullptr;
  if (t == MergeLevelType::mainLine) {
    if (badge) badge->SetActive(true);
    std::vector<std::string> ids = links.returnSortTask ? links.returnSortTask() : std::vector<std::string>{};
    for (const std::string& id : ids)
      if (UI_TaskItemBase* card = MakeCard(grid_Task.get())) {
        card->InitMainLineItem(id);
        saveTaskItemDic.emplace_back(id, card);
      }
  } else if (MergeLevelManager::IsBranch(t)) {
    if (IsPointBranch(t)) {
      UI_TaskItemBase* card = MakeCard(targetItemParent.get());
      if (!card) return;
      uI_PointBranch = card;
      card->InitPiontBranchItem();
      BranchPointTrans_ = card->pointBranchTrans;
    } else {
      AddMissingBranchCards(links.currentBranchTasks ? links.currentBranchTasks(lt) : std::vector<std::string>{});
    }
  } else if (MergeLevelManager::IsFestivalBranch(t)) {
    AddMissingBranchCards(links.currentBranchTasks ? links.currentBranchTasks(lt) : std::vector<std::string>{});
  } else {
    std::vector<MergeRewardItem> score, goals;
    bool has = links.boardGoals(lt, score, goals);
    if (!MergeLevelManager::IsDailyActive(t)) {
      if (badge) badge->SetActive(false);
      if (has) {
        UI_TaskItemBase* card = MakeCard(targetItemParent.get());
        if (card) {
          saveDungeonItem = card;
          if (t == MergeLevelType::dungeon2 && score.size() == 1) {
            card->InitLoveDungeonTaskItem(score.front());
            DungeonLoveTrans_ = card->loveItemTrans;
          } else if (!goals.empty()) {
            card->InitCommonDungeonTaskItem(goals.front());
          }
        }
      }
    } else if (has) {
      UI_TaskItemBase* card = MakeCard(targetItemParent.get());
      if (!card) return;
      uI_TaskItemDaily = card;
      if (t == MergeLevelType::daily4) {
        if (!score.empty()) card->InitLoveDailyTaskItem(score.front());
        DungeonLoveTrans_ = card->loveItemTrans;
      } else {
        card->InitNormalDailyTaskItem(goals);
      }
    }
  }
  RefreshTopTaskUI();
  RefreshTaskItem();
}

void UIPanel_Merge::PointToOrdersButton(bool claimable) {
  // With every order delivered, the small Orders button completes the level: its red point shows
  // and it pulses, so the player finds it.
  if (!btn_OpenTask) return;
  engine::Transform* t = btn_OpenTask->transform();
  if (engine::Transform* dot = t->Find("taskRedPoint")) dot->gameObject()->SetActive(claimable);
  if (claimable == ordersPulse_.IsActive()) return;
  if (claimable) {
    ordersPulse_ = engine::tween::NewSequence();
    ordersPulse_.Append(engine::tween::Scale(t, 1.12f, 0.4f).SetEase(engine::tween::Ease::InOutSine))
        .Append(engine::tween::Scale(t, 1.0f, 0.4f).SetEase(engine::tween::Ease::InOutSine))
        .AppendInterval(0.6f);
    ordersPulse_.SetLoops(-1).SetTarget(t);
  } else {
    ordersPulse_.Kill();
    ordersPulse_ = engine::tween::Sequence();
    t->set_localScale({1, 1, 1});
  }
}

void UIPanel_Merge::RefreshTopTaskUI() {
  auto& links = BoardPanelLinks::Get();
  MergeLevelType t = CurType();
  int32_t lt = static_cast<int32_t>(t);
  if (t == MergeLevelType::mainLine) {
    size_t left = links.leftTaskIdList ? links.leftTaskIdList().size() : 0;
    SetText(t_LeftTaskNum, std::to_string(left));
    SetText(t_CompleteAllTask, Loc("Obj/Chain/Orders_Button4"));
    SetText(t_CompleteAllChapter, Loc("Obj/Eliminate/PassTask/Text"));
    bool open = !links.isCompleteAllChapter();
    Show(taskViewRoot, open);
    Show(completeAllTaskRoot, open && left == 0);
    Show(completeAllChapterRoot, !open);
    Show(completeAllBranchTask, false);
    if (completeAllTaskRoot) completeAllTaskRoot->transform()->set_localPosition({0, -20, 0});
    PointToOrdersButton(open && left == 0);
  } else if (MergeLevelManager::IsBranch(t) || MergeLevelManager::IsFestivalBranch(t)) {
    std::vector<std::string> ids = links.currentBranchTasks ? links.currentBranchTasks(lt) : std::vector<std::string>{};
    if (t == MergeLevelType::branch_SpurLine4) {
      Show(completeAllBranchTask, links.claimedAllBranchTask());
    } else {
      Show(completeAllBranchTask, ids.empty());
      SetText(t_LeftTaskNum, std::to_string(ids.size()));
    }
    Show(taskViewRoot, true);
    Show(completeAllTaskRoot, false);
    PointToOrdersButton(false);
    Show(completeAllChapterRoot, false);
    SetText(t_CompleteAllBranchTask, Loc("Obj/Chain/Orders_Button5"));
  } else {
    Show(completeAllTaskRoot, false);
    PointToOrdersButton(false);
    Show(completeAllChapterRoot, false);
    Show(completeAllBranchTask, false);
  }
}

void UIPanel_Merge::ReorderCards(bool branch) {
  curCompleteTaskCount = 0;
  for (auto& [id, card] : saveTaskItemDic) {
    if (!card) continue;
    if (branch)
      card->RefreshBranchItem();
    else
      card->RefreshMainLineItem();
    if (card->isComplete) card->transform()->SetSiblingIndex(curCompleteTaskCount++);
  }
  for (auto& [id, card] : saveTaskItemDic)
    if (card && card->isCompletePart) card->transform()->SetSiblingIndex(curCompleteTaskCount++);
}

void UIPanel_Merge::RefreshTaskItem() {
  auto& links = BoardPanelLinks::Get();
  MergeLevelType t = CurType();
  int32_t lt = static_cast<int32_t>(t);
  if (t == MergeLevelType::mainLine) {
    ReorderCards(false);
  } else if (MergeLevelManager::IsBranch(t) && IsPointBranch(t)) {
    if (!uI_PointBranch) return;
    bool all = links.claimedAllBranchTask();
    Show(completeAllBranchTask, all);
    uI_PointBranch->gameObject()->SetActive(!all);
    uI_PointBranch->RefreshPiontBranchItem();
  } else if (MergeLevelManager::IsBranch(t) || MergeLevelManager::IsFestivalBranch(t)) {
    AddMissingBranchCards(links.currentBranchTasks ? links.currentBranchTasks(lt) : std::vector<std::string>{});
    ReorderCards(true);
  } else if (MergeLevelManager::IsDailyActive(t)) {
    if (uI_TaskItemDaily) {
      if (t == MergeLevelType::daily4)
        uI_TaskItemDaily->RefreshLoveDailyItem();
      else
        uI_TaskItemDaily->RefreshCommonDailyItem();
    }
  } else if (saveDungeonItem) {
    if (t == MergeLevelType::dungeon2)
      saveDungeonItem->RefreshLoveDungeonItem();
    else
      saveDungeonItem->RefreshCommonDungeonItem();
  }
}

void UIPanel_Merge::DestroyTaskItemById(const std::string& taskId) {
  auto it = std::find_if(saveTaskItemDic.begin(), saveTaskItemDic.end(), [&](auto& e) { return e.first == taskId; });
  if (it != saveTaskItemDic.end()) {
    if (it->second) engine::Object::Destroy(it->second->gameObject());
    saveTaskItemDic.erase(it);
    RefreshTopTaskUI();
  }
  RefreshTaskItem();
}

void UIPanel_Merge::DestroyAllTaskItem() {
  for (auto& [id, card] : saveTaskItemDic)
    if (card) engine::Object::Destroy(card->gameObject());
  saveTaskItemDic.clear();
  for (auto* c : {&saveDungeonItem, &uI_TaskItemDaily, &uI_PointBranch}) {
    if (*c) engine::Object::Destroy((*c)->gameObject());
    c->reset();
  }
}

// --- bottom store --------------------------------------------------------------------------------

engine::GameObject* UIPanel_Merge::MakeStoreCell(const std::shared_ptr<MergeItemData>& record) {
  engine::GameObject* cell = PanelAssets::Spawn("StoreItem", grid_Store.get());
  if (!cell) {
    // Until the board view ships its cell asset, a plain backing holds the picture.
    cell = engine::GameObject::CreateChild(grid_Store.get(), "StoreItem", true);
    cell->rectTransform()->sizeDelta = {120, 150};
    auto* img = cell->AddComponent<engine::Image>();
    img->color = engine::Color(1, 1, 1, 0.55f);
  }
  if (engine::GameObject* icon = PanelAssets::ItemIcon(record->PrefabName, cell->transform())) {
    auto s = icon->transform()->localScale();
    icon->transform()->set_localScale({s.x * 0.8f, s.y * 0.8f, s.z * 0.8f});
  }
  return cell;
}

void UIPanel_Merge::ShowStoreItemTween(engine::GameObject* cell) {
  auto* rt = cell->rectTransform();
  cell->transform()->set_localScale({0, 0, 0});
  if (rt) rt->sizeDelta = {0, 150};
  engine::Ref<engine::Transform> grid = grid_Store;
  engine::tween::Scale(cell->transform(), 1, 0.4f).OnComplete([grid] {
    if (grid && grid->gameObject()->rectTransform())
      engine::LayoutRebuilder::ForceRebuildLayoutImmediate(grid->gameObject()->rectTransform());
  });
  if (rt) engine::tween::SizeDelta(rt, {120, 150}, 0.4f);
}

void UIPanel_Merge::StoreRootTween() {
  auto* c = Ctrl();
  engine::Transform* t = c ? c->storeTrans() : nullptr;
  if (!t) return;
  auto seq = engine::tween::NewSequence();
  seq.Append(engine::tween::Scale(t, 1.15f, 0.2f).SetEase(engine::tween::Ease::OutQuad));
  seq.Insert(0.2f, engine::tween::Scale(t, 1.0f, 0.2f).SetEase(engine::tween::Ease::OutQuad));
}

void UIPanel_Merge::RefreshBottomStore(int32_t index, bool ani) {
  if (!IsMain()) return;
  MergeMapData* map = MergeLevelManager::Instance().CurrentMapData;
  if (!map) return;
  const ItemList& L = map->storePackList;
  auto& V = saveStoreItemList;
  std::erase_if(V, [](const StoreCell& c) { return !c.go; });
  auto shows = [&](const std::shared_ptr<MergeItemData>& rec) {
    return std::any_of(V.begin(), V.end(), [&](const StoreCell& c) { return c.record == rec; });
  };
  if (V.empty()) {
    for (auto& rec : L)
      if (engine::GameObject* go = MakeStoreCell(rec)) V.push_back({go, rec});
    if (ani) StoreRootTween();
  } else if (L.size() > V.size()) {
    for (auto& rec : L) {
      if (shows(rec)) continue;
      engine::GameObject* go = MakeStoreCell(rec);
      if (!go) continue;
      bool end = index < 0 || static_cast<size_t>(index) >= V.size();
      go->transform()->SetSiblingIndex(end ? go->transform()->parent()->childCount() - 1 : index);
      ShowStoreItemTween(go);
      if (end)
        V.push_back({go, rec});
      else
        V.insert(V.begin() + index, {go, rec});
    }
    if (ani) StoreRootTween();
  } else if (L.size() < V.size()) {
    for (auto it = V.begin(); it != V.end();) {
      if (std::find(L.begin(), L.end(), it->record) == L.end()) {
        engine::Object::Destroy(it->go.get());
        it = V.erase(it);
      } else {
        ++it;
      }
    }
  } else {
    for (size_t i = 0; i < L.size(); ++i) {
      if (V[i].record == L[i]) continue;
      engine::Object::Destroy(V[i].go.get());
      V.erase(V.begin() + static_cast<std::ptrdiff_t>(i));
      engine::GameObject* go = MakeStoreCell(L[i]);
      if (!go) continue;
      go->transform()->SetSiblingIndex(static_cast<int32_t>(i));
      ShowStoreItemTween(go);
      V.insert(V.begin() + static_cast<std::ptrdiff_t>(i), {go, L[i]});
    }
  }
  for (size_t i = 0; i < V.size() && i < L.size(); ++i) {
    V[i].record = L[i];
    if (!V[i].go) continue;
    auto* cell = V[i].go->GetComponent<StoreItem>();
    if (!cell) cell = V[i].go->AddComponent<StoreItem>();
    cell->InitItem(static_cast<int32_t>(i), L[i]);
  }
}

void UIPanel_Merge::ClearBottomStore() {
  for (auto& c : saveStoreItemList)
    if (c.go) engine::Object::Destroy(c.go.get());
  saveStoreItemList.clear();
}

// --- reward box ----------------------------------------------------------------------------------

void UIPanel_Merge::RefreshRewardBox() {
  MergeLevelType t = CurType();
  if (t != lastLevelType) {
    lastLevelType = t;
    if (saveRewardBoxItem) {
      engine::Object::Destroy(saveRewardBoxItem.get());
      saveRewardBoxItem.reset();
    }
    RewardBoxName.clear();
  }
  std::string name;
  RewardBoxManager& box = RewardBoxManager::Instance();
  // A queued name that is no board item could never be placed and would hold up the queue.
  while (RewardBoxName.empty() && box.TrySpawnItem(t, name) && !MergeItemDefinition::Find(name)) {
    Torvel::LogUtils::LogErrorToSDK("[RefreshRewardBox] error: not an item: " + name);
    box.TryDestroyItemAndSaveData(t, name);
  }
  if (RewardBoxName.empty() && box.TrySpawnItem(t, name) && btn_spawn) {
    RewardBoxName = name;
    saveRewardBoxItem = PanelAssets::ItemIcon(name, btn_spawn->transform(), 130);
  }
  refreshTopAction().Invoke();
  engine::Transform* beibao = btn_spawn ? btn_spawn->transform()->Find("Beibao") : nullptr;
  if (RewardBoxName.empty()) {
    if (beibao) beibao->gameObject()->SetActive(false);
    HideSpawnHand();
  } else if (beibao) {
    beibao->gameObject()->SetActive(true);
  }
  Show(btn_spawn, t == MergeLevelType::mainLine || !RewardBoxName.empty());
  if (horizontal) {
    bool wide = t == MergeLevelType::mainLine || t == MergeLevelType::halloween || t == MergeLevelType::christmas ||
                t == MergeLevelType::lover || t == MergeLevelType::thanksgiving;
    horizontal->padding.left = wide ? 270 : 25;
  }
}

void UIPanel_Merge::TryMoveItemToMapByClick() {
  auto now = BoardServices::UtcNow();
  lastClickSpawnTip = now;
  lastShowSpawnTip = now.AddSeconds(-10);
  HideSpawnHand();
  if (!RewardBoxName.empty()) {
    auto* c = Ctrl();
    Vector2Int cell;
    engine::Vector3 at =
        btn_spawn ? btn_spawn->transform()->position() + engine::Vector3{0, 150, 0} : engine::Vector3::zero();
    if (c && c->TryGetNearEmptyGrid({1, 1}, cell, true, at)) {
      const std::string name = RewardBoxName;
      engine::Vector3 from = saveRewardBoxItem ? saveRewardBoxItem->transform()->position() : at;
      MergeMapData* map = MergeLevelManager::Instance().CurrentMapData;
      c->CreateItem_FlyToGrid(name, from, cell);
      // The entry leaves the box only once its item really stands on the board.
      bool placed = map && map->itemDataDict.count(cell) && map->itemDataDict[cell] &&
                    map->itemDataDict[cell]->PrefabName == name;
      if (placed) {
        Play("Get_Reward");
        RewardBoxManager::Instance().TryDestroyItemAndSaveData(CurType(), name);
        if (saveRewardBoxItem) engine::Object::Destroy(saveRewardBoxItem.get());
        saveRewardBoxItem.reset();
        RewardBoxName.clear();
        RefreshRewardBox();
      } else {
        engine::Debug::LogWarning("[TryMoveItemToMapByClick] the item was not placed: " + name);
      }
    }
  }
  if (!SaveUtils::GetBool("Tutorial_KivBackPack")) {
    engine::Ref<UIPanel_Merge> self(this);
    engine::tween::Delay(0.4f).OnComplete([self] {
      if (self) self->DoTutorKivBackPack();
    });
  }
}

void UIPanel_Merge::DoTutorKivBackPack() {
  if (TutorialHooks::Get().runTutorWithName("KivBackPack")) SaveUtils::SetBool("Tutorial_KivBackPack", true);
}

void UIPanel_Merge::HideSpawnHand() {
  if (showSpawnHandTimer) showSpawnHandTimer.Kill();
  showSpawnHandTimer.reset();
  if (spawnTipAnim && spawnTipAnim->activeSelf()) spawnTipAnim->SetActive(false);
}

void UIPanel_Merge::SpawnTipStep() {
  if (!IsMain() || BoardServices::CurLevelIndex() >= 3 || RewardBoxName.empty() || BoardServices::IsTutorialRunning()) {
    HideSpawnHand();
    return;
  }
  auto now = BoardServices::UtcNow();
  if ((now - lastClickSpawnTip).TotalSeconds() >= 5 && lastShowSpawnTip < lastClickSpawnTip) {
    lastShowSpawnTip = now;
    if (spawnTipAnim) spawnTipAnim->SetActive(true);
    if (showSpawnHandTimer) showSpawnHandTimer.Kill();
    engine::Ref<UIPanel_Merge> self(this);
    showSpawnHandTimer = engine::tween::Delay(4.2f).OnComplete([self] {
      if (self && self->spawnTipAnim) self->spawnTipAnim->SetActive(false);
    });
  }
}

engine::Routine UIPanel_Merge::RefreshSpawnTipCoroutine() {
  while (true) {
    SpawnTipStep();
    if (!IsMain() || BoardServices::CurLevelIndex() >= 3) co_return;
    co_await engine::WaitForSeconds{3};
  }
}

// --- registration --------------------------------------------------------------------------------

void UIPanel_Merge::Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    using P = UIPanel_Merge;
    auto e = engine::ScriptRegistry::Register<P>("UIPanel_Merge");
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
