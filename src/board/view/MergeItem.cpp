// The item view's state widgets and its two ticks.
#include "board/view/MergeItem.h"

#include "board/model/BoardIntents.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "board/view/BoardViewServices.h"
#include "board/view/MergeController.h"
#include "board/view/UIEffectPicture.h"
#include "board/view/UIMergeBase.h"
#include "core/AssetSystem.h"
#include "core/AudioManager.h"
#include "core/ExtensionTool.h"
#include "core/MergeRewardItem.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/ui/Selectable.h"
#include "game/Currencies.h"
#include "game/TimeManager.h"

using engine::GameObject;
using engine::Transform;
using engine::Vector3;
using C = MergeItemCategoryType;

namespace {
// What ApplyCharge should show. KEEP leaves both widgets exactly as they are, while NONE hides
// them.
enum Outcome { ICON = 0, CLOCK = 1, NONE = 2, KEEP = 3 };
}

void MergeItem::Awake() {
  Selectable::Awake();
  // Switches off the visual transition Selectable would apply on press and highlight.
  transition = Transition::None;
}

// Links both sides: the view holds the record, and the record gets the view as its ItemGO, which
// is how the controller finds it again. A record without a definition leaves the view untouched.
void MergeItem::InitItemInfo(UIMergeBase* panel, MergeController* controller,
                             const std::shared_ptr<MergeItemData>& record) {
  if (!record || !record->Definition) return;
  uiMergeBase = engine::Ref<UIMergeBase>(panel);
  mergeController = engine::Ref<MergeController>(controller);
  set_enabled(true);
  ItemData = record;
  record->SetData_ItemGO(this);
  // The widgets are built in the next Update, not here.
  scheduledRefresh_ = true;
  transform()->set_localScale(localScale);
}

void MergeItem::Update() {
  if (scheduledRefresh_) {
    scheduledRefresh_ = false;
    RefreshAllStates();
  }
  Tick(engine::Time::deltaTime);
}

// Runs the 1 s work and the 0.2 s work from separate timers. The production and bubble steps can
// take the item off the board, so the record is compared again before later steps use it.
void MergeItem::Tick(float dt) {
  if (!ItemData || !ItemData->Definition) return;
  // Keeps the old record alive, so the comparisons below stay valid even when the view lets go of
  // it.
  std::shared_ptr<MergeItemData> keep = ItemData;
  countDownTimer += dt;
  if (countDownTimer > 1) {
    // Subtracting keeps the remainder, so 1.03 leaves 0.03. Only one pass runs per call; after a 3
    // second frame the rest is caught up on the following frames.
    countDownTimer -= 1;
    TryAutoSpawn();
    if (ItemData != keep) return;  // the item left the board during its own tick
    RefreshSpinEffect();
    RefreshSpawnEffect();
    RefreshBubble();
    if (ItemData != keep || !gameObject()->activeInHierarchy()) return;
    RefreshChargeAndClockState();
    const auto& def = *ItemData->Definition;
    C c = def.CategoryType;
    // Holds for a box with an opening time whose opening was never started: it jumps on each
    // one-second pass until then.
    if ((c == C::taskBox || c == C::finiteContainer) && def.BoxOpenTime > 0 && !ItemData->boxOpenDelayStart &&
        ItemData->boxOpenDelayEndTime == MergeItemData::MinDate())
      PlayTween_BoxJump();
  }
  countDownTimer2 += dt;
  if (countDownTimer2 > 0.2f) {
    countDownTimer2 -= 0.2f;
    RefreshSpeedUpEffects();
  }
}

// ---------------------------------------------------------------------------------------------
// Widgets

GameObject* MergeItem::EnsureWidget(engine::Ref<GameObject>& slot, const std::string& asset, Transform* parent,
                                    const Vector3* localPos) {
  // An existing widget is returned as it is; parent and position count only at creation.
  if (slot) return slot.get();
  GameObject* go = AssetSystem::Instance()->Instantiate(asset, parent ? parent : transform());
  if (!go) return nullptr;
  // With a position given, rotation and scale are reset too. Without one the asset keeps its own
  // placement.
  if (localPos) {
    go->transform()->set_localPosition(*localPos);
    go->transform()->set_localEulerAngles(Vector3{0, 0, 0});
    go->transform()->set_localScale(Vector3{1, 1, 1});
  }
  // The slot is filled only on success, so a failed load is tried again on the next call.
  slot = engine::Ref<GameObject>(go);
  return go;
}

void MergeItem::ShowWidget(engine::Ref<GameObject>& slot, bool show, const char* asset, Transform* parent,
                           const Vector3* localPos) {
  // Creates the widget the first time it has to be shown; hiding never creates one. The default
  // parent is the sprite root, so such widgets disappear together with the art.
  if (show) {
    GameObject* go = slot ? slot.get() : EnsureWidget(slot, asset, parent ? parent : spriteRootTran.get(), localPos);
    if (go && !go->activeSelf()) go->SetActive(true);
  } else if (slot && slot->activeSelf()) {
    slot->SetActive(false);
  }
}

void MergeItem::RefreshAllStates() {
  if (!ItemData || !ItemData->Definition) return;
  RefreshBoxAndLocked();
  RefreshTaskCheckIcon();
  RefreshChargeAndClockState();
  RefreshSpawnEffect();
  RefreshSpinEffect();
  RefreshBubble();
  // The bubble step may have ended the item and cleared ItemData, and so may the speed-up step
  // below, hence a check after each.
  if (!ItemData) return;
  RefreshSpeedUpEffects();
  if (!ItemData) return;
  RefreshMaxLevelTag();
}

void MergeItem::RefreshBoxAndLocked() {
  if (!ItemData) return;
  if (ItemData->IsInBox) {
    // The upper bound is exclusive, so this draws 1 to 3. The digit is kept, and the box looks the
    // same on later refreshes.
    if (boxDigit == 0) boxDigit = engine::Random::Range(1, 4);
    bool wasShown = _BoxWidget && _BoxWidget->activeSelf();
    std::string box = "ItemState_Box" + std::to_string(boxDigit);
    // Parented to the item itself, because the sprite root is switched off next and would hide the
    // box with it.
    ShowWidget(_BoxWidget, true, box.c_str(), transform());
    // The art is hidden only once the box exists, so a failed load doesn't leave an empty cell.
    if (!wasShown && _BoxWidget && spriteRootTran) spriteRootTran->gameObject()->SetActive(false);
  } else if (_BoxWidget && _BoxWidget->activeSelf()) {
    _BoxWidget->SetActive(false);
    if (spriteRootTran) spriteRootTran->gameObject()->SetActive(true);
  }
  if (_BoxBrokeEffect && _BoxBrokeEffect->activeSelf()) _BoxBrokeEffect->SetActive(false);
  // The box takes precedence: an item both boxed and locked shows no lock until it is unboxed.
  ShowWidget(_LockedWidget, ItemData->IsLocked && !ItemData->IsInBox, "ItemState_Locked");
}

void MergeItem::RefreshSpawnEffect() {
  if (!ItemData || !ItemData->Definition) return;
  bool show = ItemData->IsFree() && ItemData->Definition->NeedShowSpawnEffect && ItemData->CanSpawnItem_ByContainer();
  ShowWidget(_SpawnEffect, show, "Daojuchanchu_effect_01");
}

void MergeItem::RefreshSpinEffect() {
  if (!ItemData || !ItemData->Definition) return;
  bool show = ItemData->IsFree() && ItemData->Definition->NeedShowParticle && ItemData->CanSpawnItem_ByContainer();
  ShowWidget(_SpinParticle, show, "ItemSpine_BoxParticle");
}

void MergeItem::ShowChargeIcon(bool show) {
  bool was = _ChargeOverWidget && _ChargeOverWidget->activeSelf();
  ShowWidget(_ChargeOverWidget, show, "ItemState_Charge");
  // Plays only on the change from hidden to shown; otherwise the one-second refresh would restart
  // the tween each time.
  if (show && !was && _ChargeOverWidget) PlayTween_Charge();
}

void MergeItem::ShowClock(bool show, float value) {
  static const Vector3 at{47, 38, 0};
  if (show) {
    // Must be read before EnsureWidget fills the slot. Only a new clock is positioned and has its
    // slider looked up.
    bool fresh = !_ClockWidgetObj;
    GameObject* go = EnsureWidget(_ClockWidgetObj, "ItemState_Clock", spriteRootTran.get(), nullptr);
    if (!go) return;
    if (fresh) {
      go->transform()->set_localPosition(at);
      _ClockWidget = engine::Ref<engine::Slider>(go->GetComponentInChildren<engine::Slider>(true));
    }
    if (!go->activeSelf()) go->SetActive(true);
    if (_ClockWidget) _ClockWidget->set_value(value);
  } else if (_ClockWidgetObj && _ClockWidgetObj->activeSelf()) {
    _ClockWidgetObj->SetActive(false);
  }
}

void MergeItem::ApplyCharge(int outcome, engine::DateTimeOffset end, float period) {
  switch (outcome) {
    case ICON:
      ShowClock(false);
      ShowChargeIcon(ItemData->Definition->NeedShowChargeIcon);
      break;
    case CLOCK: {
      double left = (end - TimeManager::UtcNow()).TotalSeconds();
      // The slider shows the share of time left: 30 s of a 120 s period gives 0.25. A period of
      // zero gives 0 instead of a division by zero.
      ShowClock(true, period > 0 ? static_cast<float>(left / period) : 0.0f);
      ShowChargeIcon(false);
      break;
    }
    case NONE:
      ShowClock(false);
      ShowChargeIcon(false);
      break;
    default:
      break;
  }
}

// Chooses by category between charge icon, countdown clock and neither. An item that isn't free
// shows neither, and its charge dates aren't touched here.
void MergeItem::RefreshChargeAndClockState() {
  if (!ItemData || !ItemData->Definition) return;
  auto& d = *ItemData;
  const auto& def = *d.Definition;
  if (!d.IsFree()) {
    ShowChargeIcon(false);
    ShowClock(false);
    return;
  }
  bool left = d.chargeRemainUseTimes > 0 || d.totalChargedCount >= 1;
  bool autoLeft = d.chargeRemainUseTimes_Auto > 0 || d.totalChargedCount_Auto >= 1;
  auto period = static_cast<float>(def.ChargeLoopCDSecond());
  switch (def.CategoryType) {
    case C::container:
    case C::dualSkills:
      d.TryRefreshChargeDate_ByInfiniteContainer();
      // left was computed before the refresh above, which may have added a charge, so the counters
      // are read again.
      if (left || d.chargeRemainUseTimes > 0 || d.totalChargedCount >= 1)
        ApplyCharge(ICON);
      else
        ApplyCharge(CLOCK, d.ChargeFinishDate, period);
      break;
    case C::finiteContainer:
    case C::taskBox:
      // Stages of a box: no opening time means ready at once; not started shows nothing; while the
      // opening runs the clock counts down to its end.
      if (def.BoxOpenTime <= 0) {
        ApplyCharge(left ? ICON : KEEP);
      } else if (!d.boxOpenDelayStart) {
        ApplyCharge(NONE);
      } else if (!d.IsInOpenDelay()) {
        ApplyCharge(left ? ICON : KEEP);
      } else if (!ExtensionTool::IsDateSmallerThanNow(d.boxOpenDelayEndTime)) {
        ApplyCharge(CLOCK, d.boxOpenDelayEndTime, static_cast<float>(def.BoxOpenTime));
      } else {
        // The opening time has just run out. The widgets change on the next pass, which sees the
        // new state.
        d.ClearCD();
      }
      break;
    case C::boxed:
      if (left) {
        ApplyCharge(ICON);
      } else if (def.ChargeLoopCDSecond() < 1) {
        // With a reload time under one second there is no countdown to show, so the widgets stay
        // as they are.
        ApplyCharge(KEEP);
      } else {
        d.TryRefreshChargeDate_ByInfiniteContainer();
        ApplyCharge(CLOCK, d.ChargeFinishDate, period);
      }
      break;
    case C::wake:
      // An end time equal to now counts as finished.
      if (ExtensionTool::IsDateSmallerThanNow(d.ChargeFinishDate) || d.ChargeFinishDate == TimeManager::UtcNow())
        ApplyCharge(ICON);
      else
        ApplyCharge(CLOCK, d.ChargeFinishDate, period);
      break;
    case C::modelSwitch:
      d.CheckModelSwitch();
      ApplyCharge(ICON);
      break;
    case C::swallowC:
    case C::swallowF:
      // The icon appears once the item can't swallow any more. The clock isn't used for these two.
      ShowChargeIcon(def.NeedShowChargeIcon && !d.canSwallow);
      break;
    case C::swallowZ:
    case C::produced:
      // While it can still swallow, a swallowZ item shows nothing; after that it follows the
      // automatic charges like a produced one.
      if (def.CategoryType == C::swallowZ && d.canSwallow)
        ApplyCharge(NONE);
      else if (autoLeft)
        ApplyCharge(ICON);
      else
        ApplyCharge(CLOCK, d.ChargeFinishDate_Auto, static_cast<float>(def.ChargeLoopCDSecond_Auto()));
      break;
    default:
      ApplyCharge(NONE);
      break;
  }
}

void MergeItem::RefreshBubble() {
  // While this flag is set the whole refresh is skipped, so the burst effect isn't switched off
  // halfway.
  if (showingBorkeEffect || !ItemData) return;
  bool started = false;
  if (ItemData->IsInBubble && !ItemData->IsInBox) {
    bool was = _BubbleWidget && _BubbleWidget->activeSelf();
    ShowWidget(_BubbleWidget, true, "Paopao_01");
    if (!was && _BubbleWidget) UIEffectPicture::PlayAll(_BubbleWidget.get());
    MergeMapData* map = MergeController::Map();
    // Applying the end may detach the record from this view; this reference keeps it usable until
    // the method is done.
    std::shared_ptr<MergeItemData> d = ItemData;
    const bool runOut = map && ExtensionTool::IsDateSmallerThanNow(d->bubbleDieTime);
    // The decision is asked for only after the bubble's time has run out. Before that a
    // default-made one is used, which has to mean Stay.
    const BubbleEndDecision end = runOut ? DecideBubbleEnd(*map, *d, false, std::nullopt) : BubbleEndDecision{};
    if (end.kind != BubbleEndKind::Stay) {
      MergeController* ctrl = mergeController.get();
      // The selection is dropped before the record changes. An item that ends up in a cell keeps
      // it.
      if (end.kind != BubbleEndKind::ToCell && ctrl && ctrl->currentSelectItemData == d) {
        ctrl->HideWithTween_BoxSelected();
        ctrl->SetCurrentSelectData(nullptr);
      }
      BoardIntents::ApplyBubbleEnd(*map, d, end, [&] {
        if (ctrl) ctrl->CreateItem_InGridDirectly(end.item, end.cell, true, 0);
      });
      ShowBubbleBrokeEffect(true);
      started = true;
    }
  } else {
    ShowWidget(_BubbleWidget, false, "Paopao_01");
  }
  // started protects the effect launched a few lines above; without it the burst would be hidden
  // in the same call.
  if (!started && _BubbleBrokeEffect && _BubbleBrokeEffect->activeSelf()) _BubbleBrokeEffect->SetActive(false);
}

// An ordinary item shows whether a booster affects it. A booster instead shows its running effect,
// or is taken off the board once its time is over.
void MergeItem::RefreshSpeedUpEffects() {
  if (!ItemData || !ItemData->Definition) return;
  std::shared_ptr<MergeItemData> d = ItemData;
  if (d->Category() != C::booster) {
    ShowWidget(_SpeedUpParticle, false, "Chongnengqi_1");
    bool affected = d->CheckAffectByBooster();
    ShowWidget(_BeAffectParticle, affected, "Chongnengqi_1_1");
    if (affected && _BeAffectParticle) UIEffectPicture::PlayAll(_BeAffectParticle.get());
    return;
  }
  ShowWidget(_BeAffectParticle, false, "Chongnengqi_1_1");
  MergeMapData* map = MergeController::Map();
  if (map && d->CheckBoosterDie()) {
    MergeController* ctrl = mergeController.get();
    const BoosterEndDecision end = DecideBoosterEnd(*map, *d);
    // The view is unspawned before the leftover item is created. The code after this call uses
    // only locals, not the view's members.
    BoardIntents::ApplyBoosterEnd(*map, d, end, [&] {
      MergeController::Unspawn(this);
      if (end.kind == BoosterEndKind::LeaveBehind && ctrl) ctrl->CreateItem_InGridDirectly(end.item, end.cell, true, 0);
    });
    if (end.kind != BoosterEndKind::LeaveBehind && ctrl && ctrl->currentSelectItemData == d) {
      ctrl->HideWithTween_BoxSelected();
      ctrl->SetCurrentSelectData(nullptr);
    }
    return;
  }
  if (d->IsBoosterStart()) {
    ShowWidget(_SpeedUpParticle, true, "Chongnengqi_1");
    if (_SpeedUpParticle) UIEffectPicture::PlayAll(_SpeedUpParticle.get());
  }
}

// Creates the tag at most once per view, and the filled slot then ends later calls at the top.
// Boxed and locked items get it only after they are opened.
void MergeItem::RefreshMaxLevelTag() {
  if (!ItemData || saveMaxLevelTag) return;
  if (ItemData->IsInBox || ItemData->IsLocked) return;
  auto def = MergeItemDefinition::Find(ItemData->PrefabName);
  if (!def || !def->IsMaxLevel()) return;
  static const Vector3 at{-40, -40, 0};
  EnsureWidget(saveMaxLevelTag, "ItemState_MaxLevel", spriteRootTran.get(), &at);
}

// At most one of the two ticks is visible. On the main line an order outranks a daily task; other
// boards use only the order tick, for their own goals.
void MergeItem::RefreshTaskCheckIcon() {
  if (!ItemData) return;
  static const Vector3 at{40, -40, 0};
  if (!ItemData->IsFree()) {
    ShowWidget(_TaskCheckWidget, false, "ItemState_Task");
    ShowWidget(_DailyTaskCheckWidget, false, "ItemState_DailyTask");
    return;
  }
  auto& hooks = BoardViewServices::Get();
  const std::string& name = ItemData->PrefabName;
  MergeLevelType kind = MergeLevelManager::Instance().CurrentLevelType;
  if (kind == MergeLevelType::mainLine) {
    if (hooks.isOrderItem(name)) {
      ShowWidget(_TaskCheckWidget, true, "ItemState_Task", nullptr, &at);
      ShowWidget(_DailyTaskCheckWidget, false, "ItemState_DailyTask");
      return;
    }
    ShowWidget(_TaskCheckWidget, false, "ItemState_Task");
    ShowWidget(_DailyTaskCheckWidget, hooks.isDailyTaskItem(name), "ItemState_DailyTask", nullptr, &at);
    return;
  }
  bool wanted = hooks.isSideBoardGoalItem(kind, name);
  ShowWidget(_TaskCheckWidget, wanted, "ItemState_Task", nullptr, &at);
  ShowWidget(_DailyTaskCheckWidget, false, "ItemState_DailyTask");
}

bool MergeItem::NeedFixSellView() const {
  return (_TaskCheckWidget && _TaskCheckWidget->activeSelf()) ||
         (_DailyTaskCheckWidget && _DailyTaskCheckWidget->activeSelf());
}

// Finds the order tick by child name and remembers it in Task. activeSelf ignores the parents, so
// a tick under a hidden sprite root still counts. The daily tick doesn't.
bool MergeItem::IsTaskItem() {
  Task = engine::Ref<Transform>();
  if (!spriteRootTran) return false;
  for (auto& c : spriteRootTran->children())
    if (c->name() == "ItemState_Task") {
      Task = engine::Ref<Transform>(c->transform());
      return c->activeSelf();
    }
  return false;
}

// Any text other than "First" or "Last" leaves the order unchanged.
void MergeItem::SetItemSibling(const std::string& where) {
  if (where == "First")
    transform()->SetAsFirstSibling();
  else if (where == "Last")
    transform()->SetAsLastSibling();
}

void MergeItem::SetItemSibling(int32_t i) {
  transform()->SetSiblingIndex(i);
}

int32_t MergeItem::GetItemSiblingIndexByPos() const {
  // Row-by-row index for seven columns with coordinates from 1: cell (1,1) gives 0, (7,1) gives 6
  // and (1,2) gives 7. Without an item it is -1.
  return ItemData ? ItemData->GridPos.x + 7 * ItemData->GridPos.y - 8 : -1;
}

void MergeItem::aroundItemData(std::vector<std::shared_ptr<MergeItemData>>& out) const {
  // Cleared even when there is no item, so the caller never sees neighbours from an earlier call.
  out.clear();
  if (ItemData) ItemData->CalculateAroundGridItem(out);
}

// ---------------------------------------------------------------------------------------------
// Automatic production

void MergeItem::TryAutoSpawn() {
  MergeController* ctrl = mergeController.get();
  MergeMapData* map = MergeController::Map();
  if (!ItemData || !ItemData->Definition || !ctrl || !map) return;
  std::shared_ptr<MergeItemData> d = ItemData;
  // First asked without a cell. Only the answer NoRoom triggers a search, after which the decision
  // is made again with the cell found.
  AutoSpawnDecision spawn = DecideAutoSpawn(*d, std::nullopt, Currencies::Energy(), ctrl->isRevoking);
  // Room is looked for only around a producer that would make something now.
  Vector2Int cell;
  if (spawn.kind == AutoSpawnKind::NoRoom && ctrl->TryGetEmptyGridAround(d->GridPos, cell, false))
    spawn = DecideAutoSpawn(*d, cell, Currencies::Energy(), ctrl->isRevoking);
  if (spawn.kind != AutoSpawnKind::Spawn) {
    // The other outcomes still go through the model, but without callbacks, as there is nothing to
    // create or remove on screen.
    BoardIntents::ApplyAutoSpawn(*map, d, spawn, nullptr, nullptr);
    return;
  }
  // The first callback creates the product, the second removes a producer that is finished. The
  // result tells whether the producer left the board.
  const bool left = BoardIntents::ApplyAutoSpawn(
      *map, d, spawn,
      [&] {
        if (auto& so = AudioManager::audioClipSO()) AudioManager::Instance()->PlayEffect(so->Produce);
        ctrl->CreateItem_FlyToGrid(spawn.item, transform()->position(), spawn.cell, 0, false, false, false);
      },
      [&] {
        // The captured locals d and spawn outlive the view's release, so the leftover item is
        // created from d and not from ItemData.
        MergeController::Unspawn(this);
        if (d->Definition->IsSpawnPrefabWithDie())
          ctrl->CreateItem_InGridDirectly(d->Definition->DieCreatePrefab, d->GridPos, false, 0);
        ctrl->HideWithTween_BoxSelected();
        ctrl->SetCurrentSelectData(nullptr);
      });
  // Selects the same record again after a production, but only if it is still on the board and was
  // the selected one.
  if (!left && ctrl->currentSelectItemData == d) ctrl->SetCurrentSelectData(d);
}
