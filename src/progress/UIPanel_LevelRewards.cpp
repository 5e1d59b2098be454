/*
 * Drives the chest reward panels from the first look at the next chest to the optional second copy
 * of its rewards. The base class holds the screen flow, and each subclass supplies its own table,
 * opening condition, claim and texts. Showing the panel resets the flags, looks up the next row
 * and fills the closed view; a press on open looks it up again, claims it and starts the opening
 * coroutine. The saved counter decides which row is next, while rowRewards keeps the claimed
 * chest's items for the animation and the doubling, so no lookup may run between the claim and the
 * end of those steps.
 */
#include "progress/UIPanel_LevelRewards.h"

#include <mutex>

#include "board/panels/BoardPanelLinks.h"
#include "core/AssetSystem.h"
#include "core/AudioHooks.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/MainThread.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/GameManager.h"
#include "game/TutorialHooks.h"
#include "progress/Item_GiftBag.h"
#include "progress/MergeChapterRewardDefinition.h"
#include "progress/ProgressLinks.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/SaveUtils.h"
#include "ui/UISystem.h"
#include "ui/UI_Manager.h"

using engine::Transform;
using engine::Vector3;
namespace tw = engine::tween;

namespace {
// Takes the component rather than its object, so a label or button that was not bound is simply
// skipped and callers need no null check of their own.
void Show(engine::Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}
// Shared by the claim and the doubled copy, so both credit through the same call and with the same
// source label. Does nothing when no GameManager exists.
void Grant(const std::vector<MergeRewardItem>& rewards) {
  if (GameManager::Exists())
    GameManager::Instance()->GiveRewardItemNoAni(rewards, "OpenLevelRewardBox", GameManager::kMainLine);
}
}  // namespace

// T is the concrete panel, but the bound members belong to the base, so both twins share one
// binding list. The body lives in this source file, so the instantiations have to be made here, as
// the two Register methods do. A new bound field needs a line here as well as its declaration.
template <class T>
void UIPanel_ChestRewards::RegisterAs(const std::string& name) {
  // Bind wants the pointed-to type, and remove_pointer_t takes it from the member itself: a Text*
  // field gives Text. Changing a field's type therefore needs no edit in this chain.
  engine::ScriptRegistry::Register<T>(name)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::textTitle)>>("textTitle",
                                                                                       &UIPanel_ChestRewards::textTitle)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::textNotAchieveTips)>>(
          "textNotAchieveTips", &UIPanel_ChestRewards::textNotAchieveTips)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::textOpenBoxTips)>>(
          "textOpenBoxTips", &UIPanel_ChestRewards::textOpenBoxTips)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::textContinue)>>(
          "textContinue", &UIPanel_ChestRewards::textContinue)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::textOpen)>>("textOpen",
                                                                                      &UIPanel_ChestRewards::textOpen)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::btnClose)>>("btnClose",
                                                                                      &UIPanel_ChestRewards::btnClose)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::btnContinue)>>(
          "btnContinue", &UIPanel_ChestRewards::btnContinue)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::btnOpen)>>("btnOpen",
                                                                                     &UIPanel_ChestRewards::btnOpen)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::achieveObj)>>(
          "achieveObj", &UIPanel_ChestRewards::achieveObj)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::achieveBgMask)>>(
          "achieveBgMask", &UIPanel_ChestRewards::achieveBgMask)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::textCongratulate)>>(
          "textCongratulate", &UIPanel_ChestRewards::textCongratulate)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::textDouble)>>(
          "textDouble", &UIPanel_ChestRewards::textDouble)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::textDouble_N)>>(
          "textDouble_N", &UIPanel_ChestRewards::textDouble_N)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::textNoDouble)>>(
          "textNoDouble", &UIPanel_ChestRewards::textNoDouble)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::rotateLightTrans)>>(
          "rotateLightTrans", &UIPanel_ChestRewards::rotateLightTrans)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::boxNodeTrans)>>(
          "boxNodeTrans", &UIPanel_ChestRewards::boxNodeTrans)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::boxOpenedTrans)>>(
          "boxOpenedTrans", &UIPanel_ChestRewards::boxOpenedTrans)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::boxClosedTrans)>>(
          "boxClosedTrans", &UIPanel_ChestRewards::boxClosedTrans)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::bottomTrans)>>(
          "bottomTrans", &UIPanel_ChestRewards::bottomTrans)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::btnDouble)>>("btnDouble",
                                                                                       &UIPanel_ChestRewards::btnDouble)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::btnDouble_N)>>(
          "btnDouble_N", &UIPanel_ChestRewards::btnDouble_N)
      .template Bind<std::remove_pointer_t<decltype(UIPanel_ChestRewards::btnNoDouble)>>(
          "btnNoDouble", &UIPanel_ChestRewards::btnNoDouble);
}

// call_once makes repeated or concurrent calls harmless: the type is registered on the first one
// only.
void UIPanel_LevelRewards::Register() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterAs<UIPanel_LevelRewards>("UIPanel_LevelRewards"); });
}
void UIPanel_StarRewards::Register() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterAs<UIPanel_StarRewards>("UIPanel_StarRewards"); });
}

// Missing anchors are skipped, so the list has no gaps but its index may differ from the number in
// the name: without anchor_2, anchor_3 sits at index 2.
void UIPanel_ChestRewards::OnInitUI() {
  UIPanelBase::OnInitUI();
  for (int32_t i = 0; i < kAnchors; ++i)
    if (Transform* a = transform()->Find("achieveObj/anchors/anchor_" + std::to_string(i)))
      gitfItemTransList.push_back(a);
  // Declining the double only has to close the panel, because the first copy was already credited
  // by Claim. That is why it shares this handler with close and continue.
  auto hide = [this] { UISystem::Instance()->HideUI(this); };
  for (engine::Button* b : {btnClose, btnContinue, btnNoDouble})
    if (b) b->onClick.AddListener(hide);
  // These two go through methods instead of closing, since each has to check the flags of the
  // current showing first.
  if (btnOpen) btnOpen->onClick.AddListener([this] { OnOpenPressed(); });
  if (btnDouble) btnDouble->onClick.AddListener([this] { OnDoublePressed(); });
}

// The flags are cleared before the base's show routine is awaited, so a press during it meets the
// state of this showing and not of the last one. The row is looked up after the wait, which picks
// up progress made up to that moment.
engine::Routine UIPanel_ChestRewards::OnShowUI() {
  opening = false;
  doubled = false;
  co_await UIPanelBase::OnShowUI();
  FindNextRow();
  Refresh(openable);
}

// The opened view is switched off only once the base's hide routine has finished, so it stays up
// while that runs. AfterHide comes last, so what it starts does not begin before the panel's own
// hiding is done.
engine::Routine UIPanel_ChestRewards::OnHideUI() {
  co_await UIPanelBase::OnHideUI();
  if (achieveObj) achieveObj->SetActive(false);
  AfterHide();
}

// Sets up the closed chest in one of two forms, ready to open or not yet reached. The paired
// buttons and tips get opposite values of canOpen, so one form fully replaces the other when the
// panel is shown again.
void UIPanel_ChestRewards::Refresh(bool canOpen) {
  if (achieveObj) achieveObj->SetActive(false);
  Show(btnOpen, canOpen);
  Show(textOpenBoxTips, canOpen);
  Show(btnContinue, !canOpen);
  Show(textNotAchieveTips, !canOpen);
  if (textTitle) textTitle->text = GameTerms::Get(TitleKey());
  if (canOpen) {
    if (textOpenBoxTips) textOpenBoxTips->text = GameTerms::Get(OpenTipKey());
    if (textOpen) textOpen->text = GameTerms::Get("Obj/Chain/Home_Button2");
    if (textCongratulate) textCongratulate->text = GameTerms::Get("Obj/Chain/StarChestDescribe3");
    if (textNoDouble) textNoDouble->text = GameTerms::Get("Obj/Chain/LevelChestButton");
    // Reward cells are kept from earlier openings, so old ones are hidden here or they would show
    // again as soon as achieveObj comes on.
    for (auto& c : giftItemList)
      if (c && c->gameObject()->activeSelf()) c->gameObject()->SetActive(false);
    // The flag is cleared only when the tutorial really started; otherwise it stays set and the
    // next showing with an openable chest tries again.
    if (SaveUtils::GetBool(TutorialFlag(), false)) {
      if (TutorialHooks::Get().runTutorWithName(TutorialName())) SaveUtils::SetBool(TutorialFlag(), false);
    }
    return;
  }
  if (textContinue) textContinue->text = GameTerms::Get("Obj/Chain/Home_Button1");
  // A row id of 0 means the table has no next chest, so there is no goal to name and the tip is
  // hidden instead of filled.
  if (rowId == 0)
    Show(textNotAchieveTips, false);
  else if (textNotAchieveTips)
    textNotAchieveTips->text = NotAchievedTip();
}

void UIPanel_ChestRewards::OnOpenPressed() {
  if (opening) return;  // the chest opens once per showing
  // The row is read again because progress may have changed since the panel was shown. It must
  // come before Claim: Claim advances the counter, and a lookup after it would put the following
  // chest's rewards in rowRewards.
  FindNextRow();
  // Claim repeats the check against the saved counter and has the last word. When it refuses,
  // opening stays false and the button can be pressed again.
  if (!openable || !Claim()) return;
  opening = true;
  StartCoroutine(ShowAchieveUI());
}

// Plays the opening for a chest that is already claimed, so nothing here decides what the player
// receives. The order is box drop, lid swap, rewards flying out one by one, then the bottom
// buttons.
engine::Routine UIPanel_ChestRewards::ShowAchieveUI() {
  if (achieveObj) achieveObj->SetActive(true);
  UI_Manager::InvokeRefreshEvent("", RefreshEvent());
  // Starts at zero scale so that the light can grow out of the box after the lid swap.
  if (rotateLightTrans) rotateLightTrans->set_localScale(Vector3{0, 0, 0});
  Show(btnDouble, false);
  Show(btnNoDouble, false);
  if (bottomTrans) bottomTrans->gameObject()->SetActive(true);
  if (achieveBgMask) {
    achieveBgMask->set_alpha(0);
    tw::Fade(achieveBgMask, 1.0f, 0.3f);  // the backdrop comes up over the closed chest
  }
  if (boxClosedTrans) boxClosedTrans->gameObject()->SetActive(true);
  if (boxOpenedTrans) boxOpenedTrans->gameObject()->SetActive(false);
  core::AudioHooks::Play("chest_open");
  if (boxNodeTrans) {
    // The resting place is read before the box is lifted to y 1800, because the drop tween needs
    // it as its end point.
    Vector3 place = boxNodeTrans->localPosition();
    boxNodeTrans->set_localPosition(Vector3{place.x, 1800, place.z});
    auto seq = tw::NewSequence();
    // The steps run 0 to 0.5 s for the drop, a pause to 0.8 s, the squeeze to 1.3 s and the
    // elastic rebound to 2.3 s. The lid swap at 1.4 s thus falls just after the rebound starts,
    // and the light follows at 1.5 s.
    seq.Append(tw::MoveLocalY(boxNodeTrans, place.y, 0.5f).SetEase(tw::Ease::OutBack))
        .AppendInterval(0.3f)
        .Append(tw::Scale(boxNodeTrans, 0.8f, 0.5f).SetEase(tw::Ease::OutQuad))
        .Append(tw::Scale(boxNodeTrans, 1.0f, 1.0f).SetEase(tw::Ease::OutElastic));
    // The callback fires later and the panel may be gone by then, so it holds a Ref and tests it
    // instead of using this.
    engine::Ref<UIPanel_ChestRewards> self(this);
    seq.InsertCallback(1.4f, [self] {
      if (!self) return;
      if (self->boxOpenedTrans) self->boxOpenedTrans->gameObject()->SetActive(true);
      if (self->boxClosedTrans) self->boxClosedTrans->gameObject()->SetActive(false);
    });
    if (rotateLightTrans) seq.Insert(1.5f, tw::Scale(rotateLightTrans, 1.0f, 0.3f).SetEase(tw::Ease::OutSine));
    seq.SetTarget(boxNodeTrans);
  }
  // Must match the time of the lid swap above, so that rewards leave an open box. Change both
  // together.
  co_await engine::WaitForSeconds{1.4f};
  size_t index = 0;
  // The loop stays inside rowRewards across its waits, so the vector must not be reassigned
  // meanwhile. The opening flag stops a second press from doing that through FindNextRow.
  for (const auto& r : rowRewards) {
    // Cells are created when first needed and reused by later openings. Creation stops when the
    // anchors run out: with 6 anchors a seventh reward gets no cell, though Claim has credited it
    // all the same.
    if (index >= giftItemList.size() && index < gitfItemTransList.size()) {
      if (auto* go = AssetSystem::Instance()->Instantiate("Item_GiftBag", gitfItemTransList[index]))
        if (auto* cell = go->GetComponent<Item_GiftBag>()) giftItemList.emplace_back(cell);
    }
    Item_GiftBag* cell = index < giftItemList.size() ? giftItemList[index].get() : nullptr;
    if (cell) {
      cell->SetData(r);
      cell->gameObject()->SetActive(true);
      Transform* t = cell->transform();
      t->set_localScale(Vector3{0, 0, 0});
      // The cell starts at the open box in world space and then moves to local x and y 0, which is
      // its anchor. The x move is slightly shorter than the y move, which bends the path.
      if (boxOpenedTrans) t->set_position(boxOpenedTrans->position());
      tw::MoveLocalY(t, 0, 1.0f).SetEase(tw::Ease::OutBack);
      tw::MoveLocalX(t, 0, 0.9f);
      core::AudioHooks::Play("chest_reward_show");
      tw::Scale(t, 1.0f, 0.3f);
      // Staggers the cells: three rewards start at 0, 0.1 and 0.2 s.
      co_await engine::WaitForSeconds{0.1f};
    }
    ++index;
  }
  // Hides cells beyond this chest's rewards: after a chest of four, a chest of two leaves cells 2
  // and 3 to switch off.
  for (size_t i = index; i < giftItemList.size(); ++i)
    if (giftItemList[i]) giftItemList[i]->gameObject()->SetActive(false);
  // Asked once and used for both variants, so exactly one of the two double buttons is shown, with
  // its own text.
  bool ad = BoardPanelLinks::CanShowAD(0);
  Show(btnDouble, ad);
  Show(btnDouble_N, !ad);
  if (ad && textDouble) textDouble->text = GameTerms::Get("Obj/Chain/Home_Button3");
  if (!ad && textDouble_N) textDouble_N->text = GameTerms::Get("Obj/Chain/WatchVideo_Text5");
  Show(btnNoDouble, true);
  if (bottomTrans) {
    // Same pattern as the box: remember the laid-out place, move below it, then tween back. Each
    // showing thus ends where the layout put it.
    Vector3 place = bottomTrans->localPosition();
    bottomTrans->set_localPosition(Vector3{place.x, -1350, place.z});
    tw::MoveLocalY(bottomTrans, place.y, 0.5f).SetEase(tw::Ease::OutBack);
  }
}

// Needs a chest claimed in this showing, which opening records. The rewards are credited in the
// callback and not here, and the Ref covers a panel that is gone when it runs.
void UIPanel_ChestRewards::OnDoublePressed() {
  if (doubled || !opening) return;
  engine::Ref<UIPanel_ChestRewards> self(this);
  BoardPanelLinks::PlayAd(
      Vector3{0, 0, 0}, AdTag(),
      [self] {
        if (self) self->GetDoubleRewards();
      },
      "", [] {});
}

// The flag goes up before the grant, so a repeated callback returns at once. It credits rowRewards
// again, which still holds the chest claimed in this showing.
void UIPanel_ChestRewards::GetDoubleRewards() {
  if (doubled) return;  // one second copy per claim
  doubled = true;
  if (bottomTrans) bottomTrans->gameObject()->SetActive(false);
  Grant(rowRewards);
  // The double marks follow one another: cells 0, 1 and 2 get 0, 0.3 and 0.6.
  for (size_t i = 0; i < giftItemList.size(); ++i)
    if (giftItemList[i]) giftItemList[i]->ShowDouble(0.3f * static_cast<float>(i));
  engine::Ref<UIPanel_ChestRewards> self(this);
  // Closing is posted for later so the double marks can be seen first.
  engine::MainThread::Post(
      [self] {
        if (self) UISystem::Instance()->HideUI(self.get());
      },
      3000);
}

// --- level chest ---

bool UIPanel_LevelRewards::NextChest(int32_t& id, bool& canOpen) {
  // The counter holds the last claimed id, so 4 leads to row 5. That row opens once the current
  // level is past its Chapter: with Chapter 10, level 10 is too early and level 11 opens it.
  const auto* row = MergeChapterRewardDefinition::Find(SaveUtils::GetInt(kCounterKey, 0) + 1);
  id = row ? row->Id : 0;
  canOpen = row && row->Chapter < TaskGoalsManager::Instance()->curLevelIndex;
  return row != nullptr;
}

// With no next row the id is 0 and the rewards are emptied, so nothing of an earlier chest
// remains.
void UIPanel_LevelRewards::FindNextRow() {
  NextChest(rowId, openable);
  const auto* row = MergeChapterRewardDefinition::Find(rowId);
  rowRewards = row ? row->rewardItemList : std::vector<MergeRewardItem>{};
}

bool UIPanel_LevelRewards::Claim() {
  int32_t counter = SaveUtils::GetInt(kCounterKey, 0);
  const auto* row = MergeChapterRewardDefinition::Find(counter + 1);
  // The same condition as NextChest, tested again on fresh values. Keep the two in step, or the
  // panel would offer a chest that the claim refuses.
  if (!row || row->Chapter >= TaskGoalsManager::Instance()->curLevelIndex) return false;
  // The claim and its rewards go together: a stop after this loses nothing and grants nothing twice.
  SaveUtils::SetInt(kCounterKey, counter + 1);
  Grant(row->rewardItemList);
  // The claim is already saved here, so an analytics exception is swallowed; letting it out would
  // skip the opening animation.
  try {
    AnalyticsUtil::TrackEvent(AnalyticsEvent(), Torvel::Analytics::EventParams{{"label", std::to_string(row->Id)}});
  } catch (const std::exception&) {
  }
  return true;
}

std::string UIPanel_LevelRewards::NotAchievedTip() const {
  const auto* row = MergeChapterRewardDefinition::Find(rowId);
  // Chapter must be passed, not just reached, so the tip names the level after it: Chapter 10
  // shows 11.
  return GameTerms::Format("Obj/Chain/StarChestDescribe1", std::to_string(row ? row->Chapter + 1 : 0));
}

void UIPanel_LevelRewards::AfterHide() {
  ProgressLinks::Get().tryStartOpenDungeonTutor();
}

// --- star chest ---

bool UIPanel_StarRewards::NextChest(int32_t& id, bool& canOpen) {
  const auto* row = MergeStarRewardDefinition::Find(SaveUtils::GetInt(kCounterKey, 0) + 1);
  id = row ? row->Id : 0;
  // Reaching the exact count is enough here, unlike the level chest: 20 stars open a chest that
  // costs 20.
  canOpen = row && TaskGoalsManager::Instance()->YellowStarNum >= row->StarCount;
  return row != nullptr;
}

void UIPanel_StarRewards::FindNextRow() {
  NextChest(rowId, openable);
  const auto* row = MergeStarRewardDefinition::Find(rowId);
  rowRewards = row ? row->rewardItemList : std::vector<MergeRewardItem>{};
}

bool UIPanel_StarRewards::Claim() {
  int32_t counter = SaveUtils::GetInt(kCounterKey, 0);
  const auto* row = MergeStarRewardDefinition::Find(counter + 1);
  // DeductStar is both the check and the payment, so it comes before the counter. If it refuses,
  // neither the counter nor the rewards are touched.
  if (!row || !TaskGoalsManager::Instance()->DeductStar(row->StarCount)) return false;
  SaveUtils::SetInt(kCounterKey, counter + 1);
  Grant(row->rewardItemList);
  try {
    AnalyticsUtil::TrackEvent(AnalyticsEvent(), Torvel::Analytics::EventParams{{"label", std::to_string(row->Id)}});
  } catch (const std::exception&) {
  }
  return true;
}

std::string UIPanel_StarRewards::NotAchievedTip() const {
  const auto* row = MergeStarRewardDefinition::Find(rowId);
  // With a cost of 20 and 19 stars, left is 1 and the singular text is used; with 15 stars the
  // general text gets 5.
  int32_t left = row ? row->StarCount - TaskGoalsManager::Instance()->YellowStarNum : 0;
  if (left == 1) return GameTerms::Get("Obj/Chain/StarChestDescribe2_One");
  return GameTerms::Format("Obj/Chain/StarChestDescribe2", std::to_string(left));
}

void UIPanel_StarRewards::AfterHide() {
  ProgressLinks::Get().tryStartOpenLeagueTutor();
}
