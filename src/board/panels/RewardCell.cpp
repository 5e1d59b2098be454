/*
 * Fills a reusable reward cell from one reward. The caption and the tip button's visibility are
 * set on every call, while the picture, count and tip target are rebuilt only when the reward
 * differs from the one remembered in rewardItem. The tip button is handed on to a ShowItemInfo
 * component, which opens the tip when clicked.
 */
#include "board/panels/RewardCell.h"

#include <string>

#include "board/model/MergeItemDefinition.h"
#include "board/panels/PanelAssets.h"
#include "board/panels/ShowItemInfo.h"
#include "core/GameTerms.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "ui/UIPanelBase.h"

namespace {

void Show(engine::Component* c, bool on) {
  if (c && c->gameObject()->activeSelf() != on) c->gameObject()->SetActive(on);
}
void SetText(engine::Text* t, const std::string& s) {
  if (t) t->text = s;
}

}  // namespace

void RewardCell::SetData(const MergeRewardItem& reward) {
  auto def = MergeItemDefinition::Find(reward.name);
  if (def) {
    SetText(text_kind, GameTerms::Get(def->ItemName()));
    // Items of the used category get a caption but no tip button.
    Show(btn_InfoTips, def->CategoryType != MergeItemCategoryType::used);
  } else if (reward.name == "coins") {
    SetText(text_kind, GameTerms::Get("Obj/Chain/Coins"));
    Show(btn_InfoTips, false);
  } else {
    // A reused cell would otherwise keep the caption and the tip of the reward it showed before.
    SetText(text_kind, "");
    Show(btn_InfoTips, false);
  }
  // Compares name and amount with the last reward drawn. hasReward keeps a new cell from matching
  // its default rewardItem and staying empty.
  if (hasReward && rewardItem.name == reward.name && rewardItem.num == reward.num) return;
  if (ItemContainer) {
    // The loop tests childCount, so each child must be gone at once; a deferred destroy would
    // leave the count unchanged and the loop running.
    while (ItemContainer->childCount() > 0)
      engine::Object::DestroyImmediate(ItemContainer->GetChild(ItemContainer->childCount() - 1)->gameObject());
    if (auto* icon = PanelAssets::ItemIcon(reward.ShowRewardPrefabName(), ItemContainer, 150)) {
      // An icon made from an asset ignores the 150 passed above, so size, pivot and position are
      // set here for both kinds of icon.
      auto* r = icon->rectTransform();
      r->pivot = {0.5f, 0.5f};
      r->sizeDelta = {150, 150};
      r->anchoredPosition = {0, 0};
    }
  }
  // A board item shows its level and not its amount: level 3 passes "3" to the format. Each kind
  // excluded here shows the amount, so 50 becomes "x50".
  bool boardItem = !reward.IsCurrency() && !reward.IsRewardExp() && !reward.IsRewardLove() &&
                   !reward.IsRewardBranchPoint() && !reward.IsNeedle() && !reward.IsRewardEnergy();
  if (boardItem) {
    if (def) {
      SetText(text_count, GameTerms::Format("Obj/Item/Info/Level", std::to_string(def->Level)));
    } else {
      engine::Debug::LogError("MergeObjectConfig表中没找到prefabName！" + reward.name);
      SetText(text_count, "");
    }
  } else {
    SetText(text_count, "x" + std::to_string(reward.num));
  }
  rewardItem = reward;
  hasReward = true;
  if (btn_InfoTips) {
    auto* info = btn_InfoTips->gameObject()->GetComponent<ShowItemInfo>();
    if (!info) info = btn_InfoTips->gameObject()->AddComponent<ShowItemInfo>();
    // The enclosing panel goes along so that ShowItemInfo can hide it when tips pile up; false
    // means the tip offers no purchase.
    info->RefreshPrefabName(reward.name, GetComponentInParent<UIPanelBase>(), false);
  }
}
