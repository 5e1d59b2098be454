// The two banners over the selected-item bar: clearing a cool-down, and a completed order.
#include "board/model/BoardServices.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/panels/PanelAssets.h"
#include "board/panels/UIPanel_Merge.h"
#include "board/panels/UIPanel_Merge_Helpers.h"
#include "board/panels/UI_TaskItemBase.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Targets.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/GameManager.h"

using PanelAssets::Loc;
using PanelAssets::LocFormat;
using PanelAssets::Play;
using namespace merge_panel;

// Drives what is shown over the item bar when a cool-down can be cleared or an order is complete,
// and carries out the claim of that order. InitTweenPos has to run first: it sets moveDistance,
// the off-screen x used by the slides. RefreshShowCD and RefreshCompleteTask then fade out the
// common info group, and the latter stores in conpleteTaskId the order that CompleteBtnClick pays
// out. The ad reduction is read from remote config in seconds; empty, unparsable, zero or negative
// text falls back to 900, which the ad button shows as 900 / 60 = 15.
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

// The string argument is ignored. Showing first parks the banner off-screen through TryKillTweenCD
// if it was already up, so a repeated refresh replays the slide from moveDistance to 0.
void UIPanel_Merge::RefreshShowCD(const std::string&, bool show) {
  if (show) {
    TryKillTweenCD();
    if (group_ShowCommonInfo) engine::tween::Fade(group_ShowCommonInfo.get(), 0, 0.5f);
    if (trans_ShowClearCD) {
      tweenCD = engine::tween::NewSequence();
      tweenCD.Append(engine::tween::MoveLocalX(trans_ShowClearCD.get(), 0, 0.5f).SetEase(engine::tween::Ease::OutBack));
    }
    // Set after TryKillTweenCD, which clears the flag. That flag is what lets a later call know
    // there is a banner to park.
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

// Jumps the banner back to moveDistance without a slide, keeping its y and z. Does nothing unless
// isShowClearCD is set.
void UIPanel_Merge::TryKillTweenCD() {
  if (!isShowClearCD) return;
  if (tweenCD) tweenCD.Kill();
  if (trans_ShowClearCD) {
    auto p = trans_ShowClearCD->localPosition();
    trans_ShowClearCD->set_localPosition({moveDistance, p.y, p.z});
  }
  isShowClearCD = false;
}

// Exactly one of the two ad buttons is left visible, depending on whether an ad can be shown now.
void UIPanel_Merge::RefreshWatchADBtn() {
  bool ad = BoardPanelLinks::CanShowAD(BoardAd::ClearItemCD);
  Show(btn_ClearCDbyAD, ad);
  Show(btn_ClearCDbyAD_Not, !ad);
}

void UIPanel_Merge::InitTweenPos() {
  moveDistance = 1600;
  for (auto* t : {trans_ShowClearCD.get(), trans_ShowCompleteTask.get()}) {
    if (!t) continue;
    // Both banners are kept active and hidden by position alone, so the slides need no activation
    // step.
    t->gameObject()->SetActive(true);
    t->set_localPosition({moveDistance, t->localPosition().y, 0});
  }
  // Comes last, so an order that is already complete finds its banner parked and moveDistance set.
  RefreshCompleteTask();
}

// Takes the first card that is complete but not marked as complete before the refresh; with no
// such card, nothing on the bar changes.
void UIPanel_Merge::RefreshCompleteTask() {
  UI_TaskItemBase* row = nullptr;
  for (auto& [id, card] : saveTaskItemDic)
    if (card && card->isComplete && !card->isCompletebeforeRefresh) {
      row = card.get();
      break;
    }
  if (!row) return;
  conpleteTaskId = row->taskId;
  // The cool-down banner is parked at once so that it does not lie over the completed order.
  TryKillTweenCD();
  if (group_ShowCommonInfo) engine::tween::Fade(group_ShowCommonInfo.get(), 0, 0.5f);
  Play("taskFinishFlyNear");
  if (taskHeadIcon)
    if (auto head = row->ReturnHeadIcon()) taskHeadIcon->sprite = head;
  SetText(t_ShowTaskDesc, Loc(row->ReturndDalogueText()));
  SetText(t_CompleteTask, Loc("Obj/Chain/Orders_Button3"));
  // Icons of the previously shown order are destroyed before new ones are added, otherwise the
  // rewards of both orders would stand side by side.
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
  // Runs after the order has left its list. DestroyTaskItemById recounts the remaining orders and,
  // on a branch, creates a card for each listed id that has none, so an id still listed would get
  // its card back.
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
      // Copied because RefreshCompleteTask overwrites conpleteTaskId, while the later steps must
      // keep to the order being claimed.
      const std::string id = conpleteTaskId;
      BoardServices::TrackEvent("complete_orders",
                                "{\"label\":\"" + std::to_string(def.levelIndex) + "\",\"catalog\":\"" + id + "\"}");
      if (gm) gm->GiveRewardItem(def.rewardItemList, "CompleteTask:" + id, engine::Vector3::zero(), 1);
      if (links.removeTaskfromList) links.removeTaskfromList(id);
      MergeLevelManager::Instance().RemoveDateFromMap(t, &def.needItemList, true);
      afterClaim(id);
      // Read after the removal above, so claiming the last order finds the list empty and opens
      // the task panel.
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
  // Reached on each path, including when no order was found to claim.
  TryTweenTaskBack();
}
