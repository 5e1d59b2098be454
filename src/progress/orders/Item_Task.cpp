/*
 * Draws one order of the main line or of a branch board and passes its delivery to the owning
 * panel. Awake finds the need slots by name, one of the two Init methods copies the definition and
 * builds pictures and rewards, and the matching Refresh method then compares board counts with the
 * needs. Both refreshes share RefreshNeeds, which sets the complete state and the visible button.
 * On a press the item tells its panel which order was delivered and then gives its own object back
 * to the asset system.
 */
#include "progress/orders/Item_Task.h"

#include <mutex>

#include "board/model/MergeLevelManager.h"
#include "board/panels/ShowItemInfo.h"
#include "core/AssetSystem.h"
#include "core/AudioHooks.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "progress/ProgressArt.h"
#include "progress/ProgressLinks.h"
#include "progress/orders/UIPanel_BranchTask.h"
#include "progress/orders/UIPanel_Task.h"

using engine::GameObject;
using engine::Transform;

void Item_Task::Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::ScriptRegistry::Register<Item_Task>("Item_Task")
        .Bind("headIcon", &Item_Task::headIcon)
        .Bind("completeBg", &Item_Task::completeBg)
        .Bind("t_Reward", &Item_Task::t_Reward)
        .Bind("mainLineRoot", &Item_Task::mainLineRoot)
        .Bind("rewardRoot_M", &Item_Task::rewardRoot_M)
        .Bind("t_RewardExp", &Item_Task::t_RewardExp)
        .Bind("btn_Complete_M", &Item_Task::btn_Complete_M)
        .Bind("t_Complete_M", &Item_Task::t_Complete_M)
        .Bind("btn_NotComplete_M", &Item_Task::btn_NotComplete_M)
        .Bind("t_NotComplete_M", &Item_Task::t_NotComplete_M)
        .Bind("branchRoot", &Item_Task::branchRoot)
        .Bind("rewardRoot_B", &Item_Task::rewardRoot_B)
        .Bind("t_RewardPoint", &Item_Task::t_RewardPoint)
        .Bind("btn_Complete_B", &Item_Task::btn_Complete_B)
        .Bind("t_Complete_B", &Item_Task::t_Complete_B)
        .Bind("btn_NotComplete_B", &Item_Task::btn_NotComplete_B)
        .Bind("t_NotComplete_B", &Item_Task::t_NotComplete_B);
  });
}

void Item_Task::Awake() {
  // Slots are found by path, Slots/Slot_0 and Slots/Slot_1, not through the script bindings. A
  // slot or child that is missing leaves null pointers, which RefreshNeeds tests one by one.
  for (int32_t i = 0; i < kSlots; ++i) {
    Transform* root = transform()->Find("Slots/Slot_" + std::to_string(i));
    if (!root) continue;
    Slot& s = slots[static_cast<size_t>(i)];
    auto obj = [&](const char* n) {
      Transform* t = root->Find(n);
      return t ? t->gameObject() : nullptr;
    };
    s.NeedItemBg = root;
    s.notCompleteItemBgs = obj("notCompleteItemBgs");
    s.completeItemBgs = obj("completeItemBgs");
    s.itemRoot = root->Find("itemRoot");
    s.completeTag = obj("completeTag");
    if (auto* g = obj("t_ItemNum")) s.t_ItemNum = g->GetComponent<engine::Text>();
    if (auto* g = obj("t_CompleteNum")) s.t_CompleteNum = g->GetComponent<engine::Text>();
    if (auto* g = obj("showItemInfos")) s.showItemInfos = g->GetComponent<engine::Button>();
  }
}

// Sets the item up for a main line order. It is meant to run once per item, since it appends
// pictures and adds a click listener without removing earlier ones.
void Item_Task::InitMainLineNeedItems(const std::string& id, UIPanel_Task* panel) {
  if (mainLineRoot) mainLineRoot->SetActive(true);
  if (branchRoot) branchRoot->SetActive(false);
  taskId = id;
  uiPanel_Task = engine::Ref<UIPanel_Task>(panel);
  // For an unknown id taskData stays empty, and RefreshMainLineNeedItems then returns without
  // drawing.
  if (const TaskData* d = TaskGoalsDefinition::TaskDefinitionsDict().Find(id); d && d->taskDefinition) {
    taskData = *d;
    const auto& needs = taskData.taskDefinition->needItemList;
    // Bounded by both lists: one need fills slot 0 only, and needs beyond the last slot get no
    // picture.
    for (size_t i = 0; i < needs.size() && i < slots.size(); ++i)
      saveNeedItem.emplace_back(ProgressArt::Picture(needs[i].ShowRewardPrefabName(), slots[i].itemRoot));
    CreatReward();
    CreatHeadIcon();
  }
  if (btn_Complete_M) btn_Complete_M->onClick.AddListener([this] { CompleteBtnClick(); });
}

// The branch counterpart of InitMainLineNeedItems, with the same once-per-item rule; it shows the
// branch root and fills the branch widgets.
void Item_Task::InitBranchNeedItems(MergeLevelType levelType, const std::string& id, UIPanel_BranchTask* panel) {
  if (mainLineRoot) mainLineRoot->SetActive(false);
  if (branchRoot) branchRoot->SetActive(true);
  taskId = id;
  branchType = levelType;
  uiPanel_BranchTask = engine::Ref<UIPanel_BranchTask>(panel);
  auto& all = BranchDefinition::allBranchdefDic();
  if (!all.count(levelType)) return;
  if (const BranchDefinition* d = BranchDefinition::Find(levelType, id)) {
    // The copy also marks the item as a branch order: CompleteBtnClick tests this optional to
    // choose the panel.
    branchDefinition = *d;
    const auto& needs = d->needItemList;
    for (size_t i = 0; i < needs.size() && i < slots.size(); ++i)
      saveNeedItem.emplace_back(ProgressArt::Picture(needs[i].ShowRewardPrefabName(), slots[i].itemRoot));
    // The points badge is hidden first and shown again only if the rewards contain points, so an
    // order without them has no empty badge.
    if (t_RewardPoint && t_RewardPoint->transform()->parent())
      t_RewardPoint->transform()->parent()->gameObject()->SetActive(false);
    for (const auto& r : d->rewardItemList) {
      // Points go into the badge as a number, and the name is accepted in both spellings; every
      // other reward becomes a picture.
      if (r.name == "Points" || r.name == "points") {
        if (t_RewardPoint) {
          t_RewardPoint->text = std::to_string(r.num);
          if (t_RewardPoint->transform()->parent()) t_RewardPoint->transform()->parent()->gameObject()->SetActive(true);
        }
        continue;
      }
      ProgressArt::RewardPicture(r, rewardRoot_B, 60);
    }
    if (headIcon) headIcon->sprite = engine::Sprites::Load("HeadIconAtlas[" + d->characterPic + "]");
  }
  if (btn_Complete_B) btn_Complete_B->onClick.AddListener([this] { CompleteBtnClick(); });
}

// Needs taskData.taskDefinition to be set, which InitMainLineNeedItems checks before calling.
void Item_Task::CreatReward() {
  if (t_RewardExp && t_RewardExp->transform()->parent())
    t_RewardExp->transform()->parent()->gameObject()->SetActive(true);
  // The "Con_" picks are shown as they will be granted.
  for (const auto& r : taskData.taskDefinition->GetMyReward()) {
    // Experience is written as a number in its own label and gets no picture in the reward row.
    if (r.name == "exp") {
      if (t_RewardExp) t_RewardExp->text = std::to_string(r.num);
      continue;
    }
    ProgressArt::RewardPicture(r, rewardRoot_M, 60);
  }
}

void Item_Task::CreatHeadIcon() {
  if (!headIcon) return;
  headIcon->sprite = engine::Sprites::Load("HeadIconAtlas[" + taskData.taskDefinition->CharacterPic + "]");
}

void Item_Task::RefreshMainLineNeedItems() {
  // Without a definition there are no needs to compare, so the item keeps its present look.
  if (!taskData.taskDefinition) return;
  RefreshNeeds(taskData.taskDefinition->needItemList, false);
}

void Item_Task::RefreshBranchNeedItems() {
  if (!branchDefinition) return;
  RefreshNeeds(branchDefinition->needItemList, true);
}

// Compares each need with the board and sets slots, buttons and texts to match. The branch flag
// selects only the count format and the button pair.
void Item_Task::RefreshNeeds(const std::vector<MergeRewardItem>& needs, bool branch) {
  // Starts true and is cleared by the first missing need, so an empty need list counts as
  // complete.
  isComplete = true;
  auto& reg = MergeLevelManager::Instance();
  for (size_t i = 0; i < needs.size() && i < slots.size(); ++i) {
    Slot& s = slots[i];
    std::string name = needs[i].ShowRewardPrefabName();
    // Counts on the board in play, read anew at each refresh, not on the stored branchType.
    int32_t have = reg.ReturnItemNumByPrefabName(name, reg.CurrentLevelType);
    bool met = have >= needs[i].num;
    if (!met)
      isComplete = false;
    else if (!isComplete)
      isCompletePart = true;  // a met need after a missing one; it stays set
    if (s.notCompleteItemBgs) s.notCompleteItemBgs->SetActive(true);
    if (s.completeItemBgs) s.completeItemBgs->SetActive(met);
    if (s.completeTag) s.completeTag->SetActive(met);
    if (s.NeedItemBg) {
      s.NeedItemBg->gameObject()->SetActive(true);
      // Met needs move to the front of the row. If both are met, slot 1 is moved last and so
      // stands before slot 0; the slots array keeps its order.
      if (met) s.NeedItemBg->SetAsFirstSibling();
    }
    // With 1 of 3 on the board a branch order reads x3 and a main line order 1/3.
    std::string count =
        branch ? "x" + std::to_string(needs[i].num) : std::to_string(have) + "/" + std::to_string(needs[i].num);
    if (s.t_ItemNum) {
      s.t_ItemNum->text = count;
      // The two labels carry the same text, and exactly one is shown: this one while the need is
      // open, t_CompleteNum once it is met.
      s.t_ItemNum->gameObject()->SetActive(!met);
    }
    if (s.t_CompleteNum) {
      s.t_CompleteNum->text = count;
      s.t_CompleteNum->gameObject()->SetActive(met);
    }
    if (s.showItemInfos) ShowItemInfo::Bind(s.showItemInfos, name, false);
  }
  // An order with one need leaves slot 1 unused; it is hidden so its empty background does not
  // show.
  for (size_t i = needs.size(); i < slots.size(); ++i)
    if (slots[i].NeedItemBg) slots[i].NeedItemBg->gameObject()->SetActive(false);
  if (completeBg) completeBg->SetActive(isComplete);
  // Only the pair of this order's kind is switched; the other pair sits under the root that Init
  // turned off.
  engine::Button* done = branch ? btn_Complete_B : btn_Complete_M;
  engine::Button* notDone = branch ? btn_NotComplete_B : btn_NotComplete_M;
  if (done) done->gameObject()->SetActive(isComplete);
  if (notDone) notDone->gameObject()->SetActive(!isComplete);
  if (t_Reward) {
    t_Reward->text = GameTerms::Get("Obj/Chain/Orders_Rewards");
    t_Reward->color = isComplete ? engine::Color{68 / 255.f, 123 / 255.f, 56 / 255.f, 1}
                                 : engine::Color{128 / 255.f, 55 / 255.f, 31 / 255.f, 1};
  }
  std::string button = GameTerms::Get("Obj/Chain/Orders_Button3");
  for (engine::Text* t : {t_Complete_M, t_NotComplete_M, t_Complete_B, t_NotComplete_B})
    if (t) t->text = button;
}

void Item_Task::CompleteBtnClick() {
  ProgressLinks::Get().tryPlayInterstitialAD("finishOrder", 1.5f);
  // Where the star starts: the button's Star child if there is one, otherwise the item's own
  // position.
  engine::Vector3 star = transform()->position();
  if (btn_Complete_M)
    if (Transform* s = btn_Complete_M->transform()->Find("Star")) star = s->position();
  // A local copy, so the id does not depend on this item's field while the panel handles the
  // delivery.
  std::string id = taskId;
  if (branchDefinition) {
    // The branch panel is given the position of the points label instead of the star, or the
    // item's position if there is no label.
    engine::Vector3 from = t_RewardPoint ? t_RewardPoint->transform()->position() : transform()->position();
    if (UIPanel_BranchTask* panel = uiPanel_BranchTask.get())
      panel->RefreshTaskView(MergeLevelManager::Instance().CurrentLevelType, id, from);
  } else if (UIPanel_Task* panel = uiPanel_Task.get()) {
    panel->RefreshTaskView(id, star);
  }
  core::AudioHooks::Play("finishTaskAndGetStar");
  // Must stay last: it gives up this item's object, so nothing after it may touch the item's
  // members.
  AssetSystem::Instance()->DestoryGameObject("Item_Task", gameObject());
}
