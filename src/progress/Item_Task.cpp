/*
 * Shows one order card: the items it needs, its rewards, the customer's head and a complete
 * button. Awake collects the slots, InitMainLineNeedItems creates the pictures for a task, and
 * RefreshMainLineNeedItems compares the needs with the items on hand. The refresh decides which
 * button shows, so it has to run after setup and again when item counts change. Completing hands
 * the task id and the star's position to the task panel and then destroys the card.
 */
#include "progress/Item_Task.h"

#include <mutex>

#include "board/model/MergeLevelManager.h"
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
#include "progress/UIPanel_Task.h"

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
        .Bind("branchRoot", &Item_Task::branchRoot);
  });
}

// Slots are found by path, "Slots/Slot_0" and up. A missing slot or child leaves its pointer
// unset, and the refresh tests the pointers before using them.
void Item_Task::Awake() {
  for (int32_t i = 0; i < kSlots; ++i) {
    Transform* root = transform()->Find("Slots/Slot_" + std::to_string(i));
    if (!root) continue;
    Slot& s = slots[static_cast<size_t>(i)];
    auto obj = [&](const char* n) { Transform* t = root->Find(n); return t ? t->gameObject() : nullptr; };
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

// Each call appends pictures and adds a click listener, so a card is to be set up once; a second
// call would make one tap complete the order twice.
void Item_Task::InitMainLineNeedItems(const std::string& id, UIPanel_Task* panel) {
  if (mainLineRoot) mainLineRoot->SetActive(true);
  if (branchRoot) branchRoot->SetActive(false);
  taskId = id;
  uiPanel_Task = engine::Ref<UIPanel_Task>(panel);
  // For an unknown id nothing is drawn and taskData is not filled, which the refresh recognises by
  // the missing definition.
  if (const TaskData* d = TaskGoalsDefinition::TaskDefinitionsDict().Find(id); d && d->taskDefinition) {
    taskData = *d;
    const auto& needs = taskData.taskDefinition->needItemList;
    // Bounded by both lists, as a task may need fewer items than the card has slots.
    for (size_t i = 0; i < needs.size() && i < slots.size(); ++i)
      saveNeedItem.emplace_back(ProgressArt::Picture(needs[i].ShowRewardPrefabName(), slots[i].itemRoot));
    CreatReward();
    CreatHeadIcon();
  }
  if (btn_Complete_M) btn_Complete_M->onClick.AddListener([this] { CompleteBtnClick(); });
}

void Item_Task::CreatReward() {
  if (t_RewardExp && t_RewardExp->transform()->parent()) t_RewardExp->transform()->parent()->gameObject()->SetActive(true);
  // The "Con_" picks are shown as they will be granted.
  for (const auto& r : taskData.taskDefinition->GetMyReward()) {
    // Experience is written as a number in its own label; the other rewards become 60 by 60
    // pictures.
    if (r.name == "exp") {
      if (t_RewardExp) t_RewardExp->text = std::to_string(r.num);
      continue;
    }
    if (GameObject* pic = ProgressArt::Picture(r.ShowRewardPrefabName(), rewardRoot_M, 60))
      pic->rectTransform()->sizeDelta = engine::Vector2{60, 60};
  }
}

// The sprite is addressed as atlas[name], so a CharacterPic of "girl" would load
// "HeadIconAtlas[girl]".
void Item_Task::CreatHeadIcon() {
  if (!headIcon) return;
  headIcon->sprite = engine::Sprites::Load("HeadIconAtlas[" + taskData.taskDefinition->CharacterPic + "]");
}

void Item_Task::RefreshMainLineNeedItems() {
  if (!taskData.taskDefinition) return;
  // Starts as true and is cleared by the first need that falls short. With needs met, missing,
  // met, the third one sets isCompletePart; with met, met, missing it is not set, because nothing
  // was missing yet when the met ones were checked.
  isComplete = true;
  auto& reg = MergeLevelManager::Instance();
  const auto& needs = taskData.taskDefinition->needItemList;
  for (size_t i = 0; i < needs.size() && i < slots.size(); ++i) {
    Slot& s = slots[i];
    std::string name = needs[i].ShowRewardPrefabName();
    // Counts the items of the current level type only, under the same prefab name that chose the
    // picture.
    int32_t have = reg.ReturnItemNumByPrefabName(name, reg.CurrentLevelType);
    bool met = have >= needs[i].num;
    if (!met) isComplete = false;
    else if (!isComplete) isCompletePart = true;  // a met need after a missing one; it stays set
    if (s.notCompleteItemBgs) s.notCompleteItemBgs->SetActive(true);
    if (s.completeItemBgs) s.completeItemBgs->SetActive(met);
    if (s.completeTag) s.completeTag->SetActive(met);
    if (s.NeedItemBg) {
      s.NeedItemBg->gameObject()->SetActive(true);
      // Met needs move to the front of the row. Each one goes before those moved earlier, so with
      // slots 0 and 2 met out of three the order becomes 2, 0, 1. The slots array keeps its own
      // order, so needs still match their slots by index.
      if (met) s.NeedItemBg->SetAsFirstSibling();
    }
    std::string count = std::to_string(have) + "/" + std::to_string(needs[i].num);
    if (s.t_ItemNum) {
      s.t_ItemNum->text = count;
      // The two labels carry the same text, such as "1/2", and only the one for the present state
      // is visible.
      s.t_ItemNum->gameObject()->SetActive(!met);
    }
    if (s.t_CompleteNum) {
      s.t_CompleteNum->text = count;
      s.t_CompleteNum->gameObject()->SetActive(met);
    }
    // Bound on every refresh while the hook is set; without it the info button is left as it is.
    if (s.showItemInfos)
      if (auto& bind = ProgressLinks::Get().bindItemInfo) bind(s.showItemInfos, name, false);
  }
  // Slots beyond the last need are hidden, and a used slot is switched on again in the loop above.
  for (size_t i = needs.size(); i < slots.size(); ++i)
    if (slots[i].NeedItemBg) slots[i].NeedItemBg->gameObject()->SetActive(false);
  if (completeBg) completeBg->SetActive(isComplete);
  // Exactly one of the two buttons is meant to show, so they take opposite states.
  if (btn_Complete_M) btn_Complete_M->gameObject()->SetActive(isComplete);
  if (btn_NotComplete_M) btn_NotComplete_M->gameObject()->SetActive(!isComplete);
  if (t_Reward) {
    t_Reward->text = GameTerms::Get("Obj/Chain/Orders_Rewards");
    t_Reward->color = isComplete ? engine::Color{68 / 255.f, 123 / 255.f, 56 / 255.f, 1} : engine::Color{128 / 255.f, 55 / 255.f, 31 / 255.f, 1};
  }
  std::string button = GameTerms::Get("Obj/Chain/Orders_Button3");
  if (t_Complete_M) t_Complete_M->text = button;
  if (t_NotComplete_M) t_NotComplete_M->text = button;
}

void Item_Task::CompleteBtnClick() {
  if (auto& ad = ProgressLinks::Get().tryPlayInterstitialAD) ad("finishOrder", 1.5f);
  // The star flies from the button's "Star" child if there is one, otherwise from the card's own
  // position. It is read now, while the card still exists.
  engine::Vector3 star = transform()->position();
  if (btn_Complete_M)
    if (Transform* s = btn_Complete_M->transform()->Find("Star")) star = s->position();
  std::string id = taskId;
  // The panel is held by Ref and may be gone by now; the sound and the removal of the card still
  // follow.
  if (UIPanel_Task* panel = uiPanel_Task.get()) panel->RefreshTaskView(id, star);
  core::AudioHooks::Play("finishTaskAndGetStar");
  // Comes last, since the steps before it read the card's members and transform.
  AssetSystem::Instance()->DestoryGameObject("Item_Task", gameObject());
}
