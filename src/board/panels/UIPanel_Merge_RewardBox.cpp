// The reward box: the board's gifts waiting for a free cell, and the hand that points at it.
#include "board/model/BoardIntents.h"
#include "board/model/BoardServices.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeMapData.h"
#include "board/model/RewardBoxManager.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/panels/PanelAssets.h"
#include "board/panels/UIPanel_Merge.h"
#include "board/panels/UIPanel_Merge_Helpers.h"
#include "core/LogUtils.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/tween/Targets.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"
#include "game/TutorialHooks.h"
#include "sdk/SaveUtils.h"

using PanelAssets::Play;
using namespace merge_panel;

// Keeps one pending gift on show in the spawn button, puts it on the board when tapped, and nudges
// an idle player with a hand. RefreshRewardBox chooses the gift by asking DecideTakeFromRewardBox
// without a cell and remembers it in RewardBoxName and saveRewardBoxItem. TryMoveItemToMapByClick
// asks again with a free cell, and once the take is applied it clears both and refreshes, so the
// next gift appears. A non-empty RewardBoxName blocks a new pick, so it must be cleared first.
// SpawnTipStep reads the same name together with the click times.
void UIPanel_Merge::RefreshRewardBox() {
  MergeLevelType t = CurType();
  // The gift on show was picked for the previous level type, so picture and name go together and
  // the block below picks afresh.
  if (t != lastLevelType) {
    lastLevelType = t;
    if (saveRewardBoxItem) {
      engine::Object::Destroy(saveRewardBoxItem.get());
      saveRewardBoxItem.reset();
    }
    RewardBoxName.clear();
  }
  RewardBoxManager& box = RewardBoxManager::Instance();
  if (RewardBoxName.empty()) {
    MergeMapData* map = MergeLevelManager::Instance().CurrentMapData;
    RewardBoxTakeDecision next = DecideTakeFromRewardBox(map, box, t, std::nullopt);
    // A bad entry is logged and applied without a placing callback, then the box is asked again.
    // The loop ends only when the kind changes, so it relies on the apply to get past the entry.
    while (next.kind == RewardBoxTakeKind::NotAnItem) {
      Torvel::LogUtils::LogErrorToSDK("[RefreshRewardBox] error: not an item: " + next.item);
      BoardIntents::ApplyTakeFromRewardBox(map, box, t, next, nullptr);
      next = DecideTakeFromRewardBox(map, box, t, std::nullopt);
    }
    if (next.kind != RewardBoxTakeKind::Empty && btn_spawn) {
      RewardBoxName = next.item;
      saveRewardBoxItem = PanelAssets::ItemIcon(next.item, btn_spawn->transform(), 130);
    }
  }
  refreshTopAction().Invoke();
  engine::Transform* beibao = btn_spawn ? btn_spawn->transform()->Find("Beibao") : nullptr;
  if (RewardBoxName.empty()) {
    if (beibao) beibao->gameObject()->SetActive(false);
    HideSpawnHand();
  } else if (beibao) {
    beibao->gameObject()->SetActive(true);
  }
  // On the main line the button stays visible even with an empty box.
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
  // Dating the last showing before the click re-arms SpawnTipStep. A click at 100 s stores 100 and
  // 90, so the hand may appear from 105 s; showing it then stores 105, which blocks a repeat until
  // the next click.
  lastShowSpawnTip = now.AddSeconds(-10);
  HideSpawnHand();
  auto* c = Ctrl();
  if (!RewardBoxName.empty() && c) {
    Vector2Int cell;
    engine::Vector3 at =
        btn_spawn ? btn_spawn->transform()->position() + engine::Vector3{0, 150, 0} : engine::Vector3::zero();
    if (c->TryGetNearEmptyGrid({1, 1}, cell, true, at)) {
      MergeMapData* map = MergeLevelManager::Instance().CurrentMapData;
      RewardBoxManager& box = RewardBoxManager::Instance();
      const RewardBoxTakeDecision take = DecideTakeFromRewardBox(map, box, CurType(), cell);
      engine::Vector3 from = saveRewardBoxItem ? saveRewardBoxItem->transform()->position() : at;
      if (BoardIntents::ApplyTakeFromRewardBox(map, box, CurType(), take,
                                               [&] { c->CreateItem_FlyToGrid(take.item, from, take.cell); })) {
        if (take.kind == RewardBoxTakeKind::Place) Play("Get_Reward");
        // The flight callback uses the start position read earlier, so the icon can go now.
        if (saveRewardBoxItem) engine::Object::Destroy(saveRewardBoxItem.get());
        saveRewardBoxItem.reset();
        RewardBoxName.clear();
        RefreshRewardBox();
      } else {
        engine::Debug::LogWarning("[TryMoveItemToMapByClick] the item was not placed: " + take.item);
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
  // The flag is saved only when the tutorial reports a start, so otherwise the next click tries
  // again.
  if (TutorialHooks::Get().runTutorWithName("KivBackPack")) SaveUtils::SetBool("Tutorial_KivBackPack", true);
}

void UIPanel_Merge::HideSpawnHand() {
  // A timer left running from an earlier showing could switch off a later hand.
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
    // Tested after the step, so the last pass still hides the hand before the routine ends.
    if (!IsMain() || BoardServices::CurLevelIndex() >= 3) co_return;
    co_await engine::WaitForSeconds{3};
  }
}
