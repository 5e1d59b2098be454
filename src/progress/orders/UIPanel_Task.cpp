/*
 * Runs the main line's orders from a delivery to the change of level. TaskGoalsManager holds which
 * orders are open; the rows, slider and buttons are only a view of it. OnShowUI sets
 * curCompletetaskNum and oldCompleteTaskNum to the same count, RefreshTaskView settles a delivery
 * and sends a star, and the landed star raises curCompletetaskNum. Update then moves the slider
 * after it and switches the buttons once the last order is reached. Both ways of finishing a level
 * go through CompleteLevel, which credits everything before any reward display starts, and end in
 * CheckGiftOrActivityStatic.
 */
#include "progress/orders/UIPanel_Task.h"

#include <algorithm>
#include <mutex>

#include "board/model/MergeLevelManager.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/view/MergeController.h"
#include "core/AssetSystem.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/MainThread.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/BoardHooks.h"
#include "game/GameManager.h"
#include "game/TutorialHooks.h"
#include "progress/ProgressArt.h"
#include "progress/ProgressLinks.h"
#include "progress/TaskGoalsDefinition.h"
#include "progress/TaskGoalsManager.h"
#include "progress/orders/Item_Task.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/SaveUtils.h"
#include "ui/UISystem.h"

using engine::GameObject;
using engine::Transform;
using engine::Vector3;

namespace {

// A standard exception from analytics is dropped here, so a failed event cannot interrupt the
// delivery or level completion that sends it.
void Track(const std::string& name, Torvel::Analytics::EventParams params) {
  try {
    AnalyticsUtil::TrackEvent(name, params);
  } catch (const std::exception&) {
  }
}
void TrackText(const std::string& name, const std::string& text) {
  try {
    AnalyticsUtil::TrackEvent(name, text);
  } catch (const std::exception&) {
  }
}
// Callers store a tutorial as seen only when this returns true, so one that did not run is tried
// again on a later occasion.
bool RunTutor(const std::string& name) {
  return TutorialHooks::Get().runTutorWithName(name);
}
// Switches the whole game object of a component and accepts null, which lets a prefab leave out
// optional buttons.
void Show(engine::Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

}  // namespace

void UIPanel_Task::Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::ScriptRegistry::Register<UIPanel_Task>("UIPanel_Task")
        .Bind("text_Title", &UIPanel_Task::text_Title)
        .Bind("text_CompleteAllTask", &UIPanel_Task::text_CompleteAllTask)
        .Bind("itemGrid", &UIPanel_Task::itemGrid)
        .Bind("completeTaskTag", &UIPanel_Task::completeTaskTag)
        .Bind("rewardGrid", &UIPanel_Task::rewardGrid)
        .Bind("slider", &UIPanel_Task::slider)
        .Bind("t_Slider", &UIPanel_Task::t_Slider)
        .Bind("closeBtn", &UIPanel_Task::closeBtn)
        .Bind("notCompleteBtn", &UIPanel_Task::notCompleteBtn)
        .Bind("notCompleteText", &UIPanel_Task::notCompleteText)
        .Bind("completeBtn", &UIPanel_Task::completeBtn)
        .Bind("completeText", &UIPanel_Task::completeText)
        .Bind("doubleRewardRoot", &UIPanel_Task::doubleRewardRoot)
        .Bind("doubleCompleteBtn_C", &UIPanel_Task::doubleCompleteBtn_C)
        .Bind("doubleCompleteText_C", &UIPanel_Task::doubleCompleteText_C)
        .Bind("doubleCompleteBtn_N", &UIPanel_Task::doubleCompleteBtn_N)
        .Bind("doubleCompleteText_N", &UIPanel_Task::doubleCompleteText_N)
        .Bind("singleCompleteBtn", &UIPanel_Task::singleCompleteBtn)
        .Bind("singleCompleteText", &UIPanel_Task::singleCompleteText);
  });
}

void UIPanel_Task::OnInitUI() {
  UIPanelBase::OnInitUI();
  // The plain buttons share this handler. The interstitial is requested before the level is
  // completed, and completion does not depend on its outcome.
  auto plain = [this] {
    ProgressLinks::Get().tryPlayInterstitialAD("finishLevel", 0);
    AllTaskCompleteBtnClick();
  };
  if (completeBtn) completeBtn->onClick.AddListener(plain);
  if (singleCompleteBtn) singleCompleteBtn->onClick.AddListener(plain);
  if (doubleCompleteBtn_C) doubleCompleteBtn_C->onClick.AddListener([this] { DoubleRewardBtnClick(); });
  if (closeBtn) closeBtn->onClick.AddListener([this] { CloseBtnClick(); });
  RefreshFinalReward();
}

// Goes from the current level to its final task and draws that task's rewards. The old icons are
// destroyed before the lookups, so a level without an entry ends up with no icons. It runs at init
// and again from CheckGiftOrActivity, after the level has changed.
void UIPanel_Task::RefreshFinalReward() {
  for (auto& o : saveRewardList)
    if (o) engine::Object::Destroy(o.get());
  saveRewardList.clear();
  auto& levels = TaskGoalsDefinition::taskLevelDataDic();
  auto it = levels.find(TaskGoalsManager::Instance()->curLevelIndex);
  if (it == levels.end()) return;
  auto fin = TaskGoalsDefinition::Find(it->second.finalTaskId);
  if (!fin) return;
  rewardList = fin->rewardItemList;
  for (const auto& r : rewardList) {
    GameObject* icon = ProgressArt::RewardPicture(r, rewardGrid, 100);
    saveRewardList.emplace_back(icon);
  }
}

void UIPanel_Task::SetupLanguageText() {
  int32_t lv = TaskGoalsManager::Instance()->curLevelIndex;
  if (text_Title) text_Title->text = GameTerms::Get("Obj/Chain/Game_Orders");
  if (text_CompleteAllTask) text_CompleteAllTask->text = GameTerms::Get("Obj/Chain/Orders_Button1");
  std::string complete = GameTerms::Format("Obj/Chain/Orders_Button2", std::to_string(lv));
  // The unfinished and the plain finished buttons carry the same text with the level number filled
  // in, so switching between them does not change the wording.
  for (engine::Text* t : {notCompleteText, singleCompleteText, completeText})
    if (t) t->text = complete;
  // The advert button says that it doubles (beside its advert icon).
  if (doubleCompleteText_C)
    doubleCompleteText_C->text = GameTerms::Format("Obj/Chain/Orders_Button7", std::to_string(lv));
}

// Chooses one of three button states. With orders left only the unfinished button shows; with none
// left, levels 1 and 2 get the plain button, and from level 3 on the double reward group replaces
// it. While the panel is open, Update calls this when the slider reaches the end, not at the
// moment of delivery, so the button appears after the star has landed.
void UIPanel_Task::RefreshBtnActive() {
  auto& goals = *TaskGoalsManager::Instance();
  if (goals.GetLeftTaskCount() > 0) {
    Show(notCompleteBtn, true);
    Show(completeBtn, false);
    if (doubleRewardRoot) doubleRewardRoot->SetActive(false);
    return;
  }
  Show(notCompleteBtn, false);
  if (goals.curLevelIndex > 2) {
    Show(completeBtn, false);
    if (doubleRewardRoot) doubleRewardRoot->SetActive(true);
    // Inside the group, whether an advert can be shown decides which of the two double buttons is
    // visible.
    RefreshBtnState(BoardPanelLinks::CanShowAD(0));
  } else {
    Show(completeBtn, true);
    if (doubleRewardRoot) doubleRewardRoot->SetActive(false);
  }
}

// Exactly one of the two buttons is active, and only the visible one gets its text renewed.
void UIPanel_Task::RefreshBtnState(bool canWatch) {
  Show(doubleCompleteBtn_C, canWatch);
  Show(doubleCompleteBtn_N, !canWatch);
  if (!canWatch && doubleCompleteText_N) doubleCompleteText_N->text = GameTerms::Get("Obj/Chain/WatchVideo_Text5");
  if (canWatch && doubleCompleteText_C)
    doubleCompleteText_C->text =
        GameTerms::Format("Obj/Chain/Orders_Button7", std::to_string(TaskGoalsManager::Instance()->curLevelIndex));
}

// Brings the rows in line with the sorted list of open orders: drops rows whose order has closed,
// adds missing ones, then refreshes and places them all. Existing rows are kept, so calling it
// repeatedly creates no duplicates.
void UIPanel_Task::RefreshTaskItem() {
  auto& sorted = TaskGoalsManager::Instance()->ReturnSortTask();
  // The ids are collected first because removing entries while walking the dictionary would
  // disturb the loop.
  std::vector<std::string> gone;
  for (auto& [id, row] : saveTaskDic)
    if (std::find(sorted.begin(), sorted.end(), id) == sorted.end()) gone.push_back(id);
  for (auto& id : gone) {
    // The row object may have been destroyed elsewhere, so the reference is tested before the
    // object is given back; the entry is removed either way.
    if (auto* row = saveTaskDic.Find(id); row && *row)
      AssetSystem::Instance()->DestoryGameObject("Item_Task", (*row)->gameObject());
    saveTaskDic.Remove(id);
  }
  for (auto& id : sorted) {
    if (saveTaskDic.ContainsKey(id)) continue;
    GameObject* go = AssetSystem::Instance()->Instantiate("Item_Task", itemGrid);
    if (!go) continue;
    if (auto* cell = go->GetComponent<Item_Task>()) {
      cell->InitMainLineNeedItems(id, this);
      saveTaskDic.Set(id, engine::Ref<Item_Task>(cell));
    }
  }
  // One running index serves both loops. Two complete rows take 0 and 1, and the first partly
  // complete row takes 2. The first loop must finish before the second, which relies on the
  // refreshed flags and on the number of complete rows.
  int32_t index = 0;
  for (auto& [id, row] : saveTaskDic) {
    if (!row) continue;
    row->RefreshMainLineNeedItems();
    if (row->isComplete) row->transform()->SetSiblingIndex(index++);
  }
  for (auto& [id, row] : saveTaskDic)
    if (row && !row->isComplete && row->isCompletePart) row->transform()->SetSiblingIndex(index++);
  if (completeTaskTag) completeTaskTag->SetActive(sorted.empty());
}

engine::Routine UIPanel_Task::OnShowUI() {
  // A reopened panel must accept the completion buttons again, so the lock from an earlier
  // completion is lifted first.
  completing_ = false;
  SetupLanguageText();
  RefreshTaskItem();
  RefreshBtnActive();
  auto& goals = *TaskGoalsManager::Instance();
  auto& levels = TaskGoalsDefinition::taskLevelDataDic();
  // If the level has no entry, maxTaskNum keeps its earlier value; it starts at 0, which the
  // slider line handles without dividing.
  if (auto it = levels.find(goals.curLevelIndex); it != levels.end()) maxTaskNum = it->second.maxTaskNum;
  // Setting both numbers to the same value keeps Update idle until a star lands. With 8 orders and
  // 3 left both become 5 and the slider starts at 0.625.
  oldCompleteTaskNum = curCompletetaskNum = static_cast<float>(maxTaskNum - goals.GetLeftTaskCount());
  if (slider) slider->set_value(maxTaskNum > 0 ? oldCompleteTaskNum / static_cast<float>(maxTaskNum) : 0);
  if (t_Slider)
    t_Slider->text = std::to_string(static_cast<int32_t>(curCompletetaskNum)) + "/" + std::to_string(maxTaskNum);
  co_await UIPanelBase::OnShowUI();
  co_await engine::WaitForSeconds{0.5f};
  if (!SaveUtils::GetBool("Tutorial_KivTask", false)) {
    try {
      // The tutorial needs the innermost first child of the first row, three levels down, to exist
      // and be active. Anything thrown on the way is swallowed and costs only the tutorial, which
      // stays unmarked and is tried at the next show.
      Transform* first = itemGrid && itemGrid->childCount() > 0 ? itemGrid->GetChild(0) : nullptr;
      Transform* t = first ? first->GetChild(0) : nullptr;
      t = t ? t->GetChild(0) : nullptr;
      t = t ? t->GetChild(0) : nullptr;
      if (t && t->gameObject()->activeInHierarchy()) {
        if (RunTutor("KivTask")) SaveUtils::SetBool("Tutorial_KivTask", true);
      }
    } catch (...) {
    }
  }
  // The end-of-level tutorial has two triggers: opening the panel with nothing left to deliver, as
  // here, and delivering the last order in RefreshTaskView.
  if (!SaveUtils::GetBool("Tutorial_KivEndLevel", false) && goals.GetLeftTaskCount() == 0) {
    if (RunTutor("KivEndLevel")) SaveUtils::SetBool("Tutorial_KivEndLevel", true);
  }
}

// Moves the slider toward the landed count at two orders per second, so one order takes half a
// second. A frame of 0.1 seconds adds 0.2 of an order, and the minimum stops it exactly on the
// target. From then on the first line returns early, so the buttons are switched once per full
// slider.
void UIPanel_Task::Update() {
  if (curCompletetaskNum <= oldCompleteTaskNum || maxTaskNum <= 0) return;
  oldCompleteTaskNum = std::min(curCompletetaskNum, oldCompleteTaskNum + 2 * engine::Time::deltaTime);
  if (slider) slider->set_value(oldCompleteTaskNum / static_cast<float>(maxTaskNum));
  if (oldCompleteTaskNum >= static_cast<float>(maxTaskNum)) RefreshBtnActive();
}

void UIPanel_Task::RefreshTaskView(const std::string& id, Vector3 startPos) {
  auto def = TaskGoalsDefinition::Find(id);
  auto& goals = *TaskGoalsManager::Instance();
  if (!def || !goals.IsTaskOpen(id)) return;  // an order that was closed already pays nothing again
  // The rewards are the ones the row showed ("Con_" picks resolved the same way as on the board);
  // closing, taking the items, crediting and saving happen in this one step.
  std::vector<MergeRewardItem> rewards = def->GetMyReward();
  Track("complete_orders", {{"label", std::to_string(def->levelIndex)}, {"catalog", id}});
  // The order is closed before anything is credited, so a repeated call fails the IsTaskOpen test
  // above.
  goals.RemoveTaskfromList(id);
  if (GameManager::Exists())
    GameManager::Instance()->GiveRewardItem(rewards, "CompleteTask:" + id, Vector3{0, 0, 0}, GameManager::kMainLine);
  // Only the entry is dropped here; this method does not destroy the row's object.
  saveTaskDic.Remove(id);
  if (GameManager::Exists()) GameManager::Instance()->TryShowTopTopNoticeBar(TopNoticeType::StarRewardReady);
  auto& links = ProgressLinks::Get();
  MergeController* controller = MergeController::Current();
  if (controller) controller->TryTweenTaskBack();
  auto& reg = MergeLevelManager::Instance();
  // The needed items leave the current board's map before the save that follows, so the stored map
  // no longer holds items that were paid for.
  reg.RemoveDateFromMap(reg.CurrentLevelType, &def->needItemList, true);
  BoardHooks::Get().saveCurrentMap();
  if (controller) {
    // The same order also has an item on the board; it is removed there and the board's items are
    // refreshed against the orders that remain.
    controller->DestroyTaskItemById(id);
    controller->RefreshMergeItemByCompleteTask();
  }
  // The star aims at the slider's handle, or at the panel's own position if there is no handle.
  Vector3 handle = slider && slider->handleRect ? slider->handleRect->position() : transform()->position();
  PlayTweenYellowStarFly("Icon_Reward_Stars", startPos, handle);
  // The remaining rows are refreshed after the items have left the map, so their state and order
  // follow what is still on the board.
  RefreshTaskItem();
  GameManager::RefreshCurrency_Exp();
  if (links.refreshBanner) links.refreshBanner();
  if (!SaveUtils::GetBool("Tutorial_KivEndLevel", false) && goals.GetLeftTaskCount() == 0) {
    if (RunTutor("KivEndLevel")) SaveUtils::SetBool("Tutorial_KivEndLevel", true);
  }
}

// Flies a star along a curve and counts the order as done when it lands. If no picture can be made
// the count rises at once, otherwise the slider would never reach its end.
void UIPanel_Task::PlayTweenYellowStarFly(const std::string& asset, Vector3 from, Vector3 to) {
  GameObject* star = ProgressArt::Picture(asset, transform(), 80);
  engine::Ref<UIPanel_Task> self(this);
  if (!star) {
    curCompletetaskNum += 1;
    return;
  }
  star->transform()->set_position(from);
  engine::Ref<GameObject> ref(star);
  // The curve is a quadratic Bezier whose control point lies 30 percent of the way across and 0.5
  // above the start. From (0, 0) to (2, 4) it is (0.6, 0.5), and halfway through, at v = 0.5, the
  // star is at (0.8, 1.25).
  Vector3 p1{from.x + 0.3f * (to.x - from.x), from.y + 0.5f, 0};
  auto t = std::make_shared<float>(0.0f);
  engine::tween::To([t] { return *t; },
                    [t, ref, from, p1, to](float v) {
                      *t = v;
                      if (!ref) return;
                      float u = 1 - v;
                      ref->transform()->set_position(Vector3{u * u * from.x + 2 * u * v * p1.x + v * v * to.x,
                                                             u * u * from.y + 2 * u * v * p1.y + v * v * to.y, 0});
                    },
                    1.0f, 0.5f)
      .SetEase(engine::tween::Ease::InQuad)
      .SetTarget(star)
      .OnComplete([ref, self] {
        // The star is destroyed even when the panel has gone; only the counting needs the panel.
        if (ref) engine::Object::Destroy(ref.get());
        if (!self) return;
        self->curCompletetaskNum += 1;
        if (self->t_Slider)
          self->t_Slider->text =
              std::to_string(static_cast<int32_t>(self->curCompletetaskNum)) + "/" + std::to_string(self->maxTaskNum);
      });
}

// The caller receives what to display through granted and source, both meaningful only when the
// result is true. Besides open orders, a finished last chapter also makes it return false.
bool UIPanel_Task::CompleteLevel(bool doubled, std::vector<MergeRewardItem>& granted, std::string& source) {
  auto& goals = *TaskGoalsManager::Instance();
  if (goals.GetLeftTaskCount() > 0 || goals.IsCompleteAllChapter) return false;
  // The level number is read before ChangeToNextLevel, because the source text, the reward lookup
  // and the gift all refer to the level being finished.
  int32_t level = goals.curLevelIndex;
  std::vector<MergeRewardItem> reward;
  auto& levels = TaskGoalsDefinition::taskLevelDataDic();
  if (auto it = levels.find(level); it != levels.end())
    if (auto fin = TaskGoalsDefinition::Find(it->second.finalTaskId)) reward = fin->rewardItemList;
  GameManager* gm = GameManager::Exists() ? GameManager::Instance() : nullptr;
  source = "Complete:Level" + std::to_string(level);
  granted = reward;
  if (gm) gm->GiveRewardItemNoAni(reward, source, GameManager::kMainLine);
  // Doubling credits the same list a second time and appends it to granted, so rewards A and B are
  // displayed as A, B, A, B. The source handed back then names the double reward.
  if (doubled) {
    if (gm) gm->GiveRewardItemNoAni(reward, "TaskDoubleReward", GameManager::kMainLine);
    granted.insert(granted.end(), reward.begin(), reward.end());
    source = "TaskDoubleReward";
  }
  if (auto fin = TaskGoalsDefinition::Find(goals.finalTaskId); fin && !fin->ChapterRewardList.empty()) {
    if (gm) gm->GiveRewardItemNoAni(fin->ChapterRewardList, "CompleteChapter", GameManager::kMainLine);
    // Integer division makes blocks of 15 levels: level index 14 gives phase 1, 15 gives 2 and 30
    // gives 3.
    TrackText("phase_unlock_" + std::to_string(fin->levelIndex / 15 + 1), "");
  }
  ProgressLinks::Get().completeTaskGift(level);
  goals.ChangeToNextLevel();
  // Currencies and the reward box save as they are credited; the board's map too, for items.
  BoardHooks::Get().saveCurrentMap();
  return true;
}

void UIPanel_Task::Hide() {
  UISystem::Instance()->HideUI(this);
}

void UIPanel_Task::AllTaskCompleteBtnClick() {
  if (completing_) return;  // a second press while the first completes
  int32_t level = TaskGoalsManager::Instance()->curLevelIndex;
  std::vector<MergeRewardItem> granted;
  std::string source;
  if (TaskGoalsManager::Instance()->GetLeftTaskCount() > 0) return;
  // The event is sent only after the check for open orders, and with the level number read before
  // completion moves it on.
  Track("finish_level", {{"label", std::to_string(level)}});
  if (!CompleteLevel(false, granted, source)) return;
  // The lock is set only once completion has succeeded, so a refused attempt leaves the button
  // usable. OnShowUI and CheckGiftOrActivity lift it.
  completing_ = true;
  Hide();
  ShowGrantedThenContinue(std::move(granted), source);
}

// Remembers the level at the press, because the advert answers later: pressed at level 7 and
// answered when 8 is current, the answer is ignored. The panel hides before the advert starts, so
// the answer may find it gone.
void UIPanel_Task::DoubleRewardBtnClick() {
  if (completing_) return;
  Vector3 pos = doubleCompleteBtn_C ? doubleCompleteBtn_C->transform()->position() : Vector3{0, 0, 0};
  int32_t level = TaskGoalsManager::Instance()->curLevelIndex;
  engine::Ref<UIPanel_Task> self(this);
  Hide();
  BoardPanelLinks::PlayAd(
      pos, kTaskDoubleRewardTag,
      [self, level] {
        // A late or repeated answer for a level that moved on completes nothing.
        if (TaskGoalsManager::Instance()->curLevelIndex != level) return;
        std::vector<MergeRewardItem> granted;
        std::string source;
        if (!CompleteLevel(true, granted, source)) return;
        // By this point the rewards are credited. A missing panel only means that their display is
        // skipped and the follow-up steps run directly.
        if (self)
          self->ShowGrantedThenContinue(std::move(granted), source);
        else
          CheckGiftOrActivityStatic();
      },
      "", [] {});
}

// Shows the rewards and carries on when the display calls back. With nothing granted or no display
// linked it carries on at once, so the follow-up steps do not depend on either.
void UIPanel_Task::ShowGrantedThenContinue(std::vector<MergeRewardItem> granted, const std::string& source) {
  engine::Ref<UIPanel_Task> self(this);
  auto next = [self] {
    if (self)
      self->CheckGiftOrActivity();
    else
      CheckGiftOrActivityStatic();
  };
  auto& show = ProgressLinks::Get().showGrantedRewards;
  if (show && !granted.empty())
    show(granted, source, next);
  else
    next();
}

// The panel's own part of the follow-up: rows and reward icons are rebuilt for the level that is
// now current, then the shared part runs.
void UIPanel_Task::CheckGiftOrActivity() {
  completing_ = false;
  RefreshTaskItem();
  RefreshFinalReward();
  CheckGiftOrActivityStatic();
}

// Needs no panel, so it can also run after the panel is destroyed. Links that are not set are
// skipped, while the level-complete popup is requested regardless of them.
void UIPanel_Task::CheckGiftOrActivityStatic() {
  auto& links = ProgressLinks::Get();
  if (links.refreshPersonalShopData) links.refreshPersonalShopData();
  if (links.tryInitDailyActiveSystem) links.tryInitDailyActiveSystem();
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_CompleteLevel", UIShowLayer::TopPopup));
  if (links.checkDungeon) links.checkDungeon();
  if (links.initLeagueManager) links.initLeagueManager();
  if (links.refreshFestival) links.refreshFestival();
}

void UIPanel_Task::CloseBtnClick() {
  Hide();
  if (SaveUtils::GetBool("Tutorial_KivGetReward", false)) return;
  // The posted call captures nothing from the panel and therefore works even if the panel is
  // destroyed in the meantime.
  engine::MainThread::Post([] { DoTutorKivGetRewardStatic(); }, 500);
}

void UIPanel_Task::DoTutorKivGetReward() {
  DoTutorKivGetRewardStatic();
}

// Runs only after the first order tutorial has been seen and until this one has. The stored flags
// are read again here because they may have changed since the call was posted.
void UIPanel_Task::DoTutorKivGetRewardStatic() {
  if (SaveUtils::GetBool("Tutorial_KivTask", false) && !SaveUtils::GetBool("Tutorial_KivGetReward", false)) {
    if (RunTutor("KivGetReward")) SaveUtils::SetBool("Tutorial_KivGetReward", true);
  }
}
