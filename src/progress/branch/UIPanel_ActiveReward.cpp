/*
 * Fills a popup with the rewards of the running season's next milestone and offers either a claim
 * or a way into the board. Fill reads the milestone from BranchSystem, builds the claim callback
 * and lays out the reward cells, reusing those from earlier openings. A click on the claim button
 * goes through GetRewardClicked to that callback, which records the claim, credits the rewards and
 * then shows them before the panel closes.
 */
#include "progress/branch/UIPanel_ActiveReward.h"

#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/BoardPanelHooks.h"
#include "game/GameManager.h"
#include "progress/Item_GiftBag.h"
#include "progress/ProgressLinks.h"
#include "progress/branch/BranchSystem.h"
#include "progress/branch/FestivalLinks.h"
#include "progress/branch/UI_PagePlay_Slider.h"
#include "ui/UISystem.h"

namespace {
void Show(engine::Component* c, bool on) {
  if (c && c->gameObject()->activeSelf() != on) c->gameObject()->SetActive(on);
}
}  // namespace

void UIPanel_ActiveReward::Register() {
  if (engine::ScriptRegistry::Find("UIPanel_ActiveReward")) return;
  engine::ScriptRegistry::Register<UIPanel_ActiveReward>("UIPanel_ActiveReward")
      .Bind("itemTemplate", &UIPanel_ActiveReward::itemTemplate)
      .Bind("itemParent", &UIPanel_ActiveReward::itemParent)
      .Bind("spareParent", &UIPanel_ActiveReward::spareParent)
      .Bind("btn_Close", &UIPanel_ActiveReward::btn_Close)
      .Bind("btn_GetReward", &UIPanel_ActiveReward::btn_GetReward)
      .Bind("btn_Enter", &UIPanel_ActiveReward::btn_Enter)
      .Bind("btn_GetRewardDisabled", &UIPanel_ActiveReward::btn_GetRewardDisabled)
      .Bind("t_Title", &UIPanel_ActiveReward::t_Title)
      .Bind("t_GetReward", &UIPanel_ActiveReward::t_GetReward)
      .Bind("t_Enter", &UIPanel_ActiveReward::t_Enter)
      .Bind("t_Disabled", &UIPanel_ActiveReward::t_Disabled);
}

void UIPanel_ActiveReward::OnInitUI() {
  UIPanelBase::OnInitUI();
  // The template is only a source for copies, so it stays hidden; Fill activates each copy itself.
  Show(itemTemplate, false);
  engine::Ref<UIPanel_ActiveReward> self(this);
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
  if (btn_GetReward)
    btn_GetReward->onClick.AddListener([self] {
      if (self) self->GetRewardClicked();
    });
  if (btn_Enter)
    btn_Enter->onClick.AddListener([self] {
      if (!self) return;
      auto& active = BoardPanelHooks::Get().isMergePanelActive;
      bool inPlay = active && active() && MergeLevelManager::Instance().CurrentLevelType == self->mergeLevel;
      // Already playing this board: the click does nothing and the panel stays open.
      if (inPlay) return;
      BranchSystem::Instance()->EnterGame();
      UISystem::Instance()->HideUI(self.get());
    });
}

engine::Routine UIPanel_ActiveReward::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  Fill();
}

// The board only decides whether there is an answer. The milestone itself comes from the running
// season, whichever of the four boards is passed.
const BranchRewardDefinition* UIPanel_ActiveReward::GetRewardDef(MergeLevelType board) {
  switch (board) {
    case MergeLevelType::branch1:
    case MergeLevelType::branch_halloween:
    case MergeLevelType::branch_christmas:
    case MergeLevelType::branch_SpurLine4:
      return BranchSystem::Instance()->GetCurrentBranchDef();
    default:
      return nullptr;
  }
}

// Needs panel data of the matching type and a milestone still to claim. Without either it returns
// early and leaves the cells, buttons and callback as they were.
void UIPanel_ActiveReward::Fill() {
  auto* data = dynamic_cast<UIPanel_ActiveRewardData*>(UIPanelData.get());
  if (!data) return;
  mergeLevel = data->_mergeLevel;
  const BranchRewardDefinition* m = GetRewardDef(mergeLevel);
  if (!m) return;
  int32_t goal = m->goalPoint;
  canReward = BranchSystem::Instance()->branchPoint >= goal;
  engine::Ref<UIPanel_ActiveReward> self(this);
  // The goal is captured by value because the current milestone can move on once this one is
  // claimed. The rewards are read at click time, so assigning mergeRewards further down is early
  // enough.
  clickCB = [self, goal] {
    if (!self) return;
    // A local copy, so the credited list and the displayed list are the same even if the panel is
    // refilled or closed meanwhile.
    std::vector<MergeRewardItem> rewards = self->mergeRewards;
    // Recorded and credited in one step; the popup only shows what was credited.
    if (!BranchSystem::Instance()->ClaimReward(goal)) return;
    if (GameManager::Exists())
      GameManager::Instance()->GiveRewardItemNoAni(rewards, MergeLevelTypeName(self->mergeLevel),
                                                   GameManager::kMainLine);
    // Runs after the reward popup, or at once when no popup is linked. The panel may be gone by
    // then, so it is checked again; the play page slider is refreshed either way.
    auto done = [self] {
      if (auto& f = UI_PagePlay_Slider::refreshAction()) f();
      if (self) UISystem::Instance()->HideUI(self.get());
    };
    if (auto& show = ProgressLinks::Get().showGrantedRewards)
      show(rewards, MergeLevelTypeName(self->mergeLevel), done);
    else
      done();
  };
  mergeRewards = m->rewardDataList;
  for (size_t i = 0; i < mergeRewards.size(); ++i) {
    // A cell is made when the list is too short or when the one held at this index has been
    // destroyed. With two live cells and three rewards, only index 2 is instantiated.
    if (i >= item_Shows.size() || !item_Shows[i]) {
      Item_GiftBag* cell = nullptr;
      if (itemTemplate) {
        engine::GameObject* go = engine::GameObject::Instantiate(*itemTemplate->gameObject(), itemParent);
        cell = go ? go->GetComponent<Item_GiftBag>() : nullptr;
      }
      if (i >= item_Shows.size())
        item_Shows.emplace_back(cell);
      else
        item_Shows[i] = engine::Ref<Item_GiftBag>(cell);
    }
    if (Item_GiftBag* cell = item_Shows[i].get()) {
      cell->transform()->SetParent(itemParent, false);
      cell->transform()->set_localScale({1, 1, 1});
      cell->gameObject()->SetActive(true);
      cell->SetData(mergeRewards[i]);
    }
  }
  // Leftover cells are moved out of the item parent as well as hidden, and wait under spareParent
  // until a longer reward list needs them.
  for (size_t i = mergeRewards.size(); i < item_Shows.size(); ++i)
    if (Item_GiftBag* cell = item_Shows[i].get()) {
      cell->gameObject()->SetActive(false);
      cell->transform()->SetParent(spareParent, false);
    }
  // Exactly one of claim and enter is offered. With a goal of 30, 30 points show the claim button
  // and 29 show the enter button.
  Show(btn_GetReward, canReward);
  Show(btn_Enter, !canReward);
  Show(btn_GetRewardDisabled, false);
  if (t_Title) t_Title->text = GameTerms::Get("Obj/Main/Tasks/Text1");
  if (t_GetReward) t_GetReward->text = GameTerms::Get("Obj/Chain/Level_Button");
  if (t_Disabled) t_Disabled->text = GameTerms::Get("Obj/Chain/Level_Button");
  if (t_Enter) t_Enter->text = GameTerms::Get("Obj/Dungeon/ButtonText2");
}

void UIPanel_ActiveReward::GetRewardClicked() {
  // The first click hides this button before the callback runs, so a second click in the same
  // opening stops here.
  if (!btn_GetReward || !btn_GetReward->gameObject()->activeSelf()) return;
  Show(btn_GetReward, false);
  Show(btn_GetRewardDisabled, true);
  if (clickCB) clickCB();
  FestivalLinks::Get().refreshFestival();
}
