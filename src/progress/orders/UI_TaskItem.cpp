// Sections:
//   lifecycle - binding and the item's life
//   needs - filling the slots of the main-line and branch orders
//   texts and pictures - what the item shows
//   completion - finishing an order

#include "progress/orders/UI_TaskItem.h"

#include <algorithm>
#include <mutex>

#include "board/model/MergeLevelManager.h"
#include "board/panels/ShowItemInfo.h"
#include "board/view/MergeController.h"
#include "core/AddressableSystem.h"
#include "core/AssetSystem.h"
#include "core/AudioHooks.h"
#include "core/LogUtils.h"
#include "core/Resettable.h"
#include "core/TimerSystem.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Texture.h"
#include "engine/tween/Targets.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/BoardHooks.h"
#include "game/GameManager.h"
#include "game/TutorialHooks.h"
#include "progress/ProgressArt.h"
#include "progress/ProgressLinks.h"
#include "progress/TaskGoalsManager.h"
#include "progress/branch/BranchSystem.h"
#include "progress/branch/FestivalLinks.h"
#include "progress/branch/UIPanel_BranchRedeem.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/SaveUtils.h"
#include "ui/UISystem.h"

using engine::GameObject;
using engine::Transform;
using engine::Vector3;
namespace tw = engine::tween;

namespace {

// An unset hook counts as no tutorial running.
bool Tutoring() {
  auto& f = TutorialHooks::Get().isTutoring;
  return f && f();
}

// Null is accepted because Awake leaves a slot part empty when the prefab does not have it.
void SetActive(GameObject* go, bool on) {
  if (go) go->SetActive(on);
}
void SetActive(engine::Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

// Counts the pieces with this prefab name on the current board; RefreshNeeds compares the result
// with the amount asked for.
int32_t BoardCount(const std::string& name) {
  auto& reg = MergeLevelManager::Instance();
  return reg.ReturnItemNumByPrefabName(name, reg.CurrentLevelType);
}

// Clears the running-sequence flag on every way out of a finishing sequence, also when the row
// goes away mid-sequence and its task is ended.
struct SequenceGuard {
  // Shared with the row's ownsSequence_, so the guard can still read it after the row is
  // destroyed.
  std::shared_ptr<bool> owns;
  // The common flag is cleared only while this sequence still owns it; otherwise it could release
  // a sequence that another row has started since.
  ~SequenceGuard() {
    if (*owns) UI_TaskItem::isShowCompletedTween() = false;
    *owns = false;
  }
};

}  // namespace

// --- lifecycle -----------------------------------------------------------------------------------

bool& UI_TaskItem::isShowCompletedTween() {
  // One flag serves all rows, so while one of them is finishing an order a press on another is
  // refused. EnsureReset is given the action that puts the flag back to false.
  static bool flag = false;
  static bool registered = false;
  core::EnsureReset(&flag, registered, [] { flag = false; });
  return flag;
}

// Runs its body once however often it is called. loveItemTrans and pointBranchTrans are taken from
// UI_TaskItemBase, which is why those two bindings name their type explicitly.
void UI_TaskItem::Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::ScriptRegistry::Register<UI_TaskItem>("UI_TaskItem")
        .Bind("headIconBg_M", &UI_TaskItem::headIconBg_M)
        .Bind("btn_OpenTask", &UI_TaskItem::btn_OpenTask)
        .Bind("btn_OpenTask1", &UI_TaskItem::btn_OpenTask1)
        .Bind("bg_Complete2", &UI_TaskItem::bg_Complete2)
        .Bind("bg_Complete1", &UI_TaskItem::bg_Complete1)
        .Bind("NotCompleteBg2", &UI_TaskItem::NotCompleteBg2)
        .Bind("NotCompleteBg1", &UI_TaskItem::NotCompleteBg1)
        .Bind("commonBg", &UI_TaskItem::commonBg)
        .Bind("loveDungeonBg", &UI_TaskItem::loveDungeonBg)
        .Bind("loveDungeonInBg", &UI_TaskItem::loveDungeonInBg)
        .Bind("t_LoveNum", &UI_TaskItem::t_LoveNum)
        .template Bind<engine::Transform>("loveItemTrans", &UI_TaskItemBase::loveItemTrans)
        .Bind("breathRoot", &UI_TaskItem::breathRoot)
        .Bind("btn_Figure", &UI_TaskItem::btn_Figure)
        .Bind("btn_Complete", &UI_TaskItem::btn_Complete)
        .Bind("PointBranchBg", &UI_TaskItem::PointBranchBg)
        .Bind("PointBranchCompleteBg", &UI_TaskItem::PointBranchCompleteBg)
        .template Bind<engine::Transform>("pointBranchTrans", &UI_TaskItemBase::pointBranchTrans)
        .Bind("text_point", &UI_TaskItem::text_point);
  });
}

void UI_TaskItem::Awake() {
  // The per-slot parts are found by path: "Slot_<i>/<part>".
  for (int32_t i = 0; i < kSlots; ++i) {
    // The slots sit under the breathing root, which scales the whole card.
    Transform* root = transform()->Find("breathRoot/Slots/Slot_" + std::to_string(i));
    // Prefabs without the breathing root keep their slots directly under the row, so that path is
    // tried second.
    if (!root) root = transform()->Find("Slots/Slot_" + std::to_string(i));
    // A slot that is not found keeps empty parts, and the methods that fill or refresh slots test
    // for that.
    if (!root) continue;
    Slot& s = slots[static_cast<size_t>(i)];
    auto part = [&](const char* n) { return root->Find(n); };
    auto obj = [&](const char* n) {
      Transform* t = part(n);
      return t ? t->gameObject() : nullptr;
    };
    s.root = root->gameObject();
    s.bg_CompleteItem = obj("bg_CompleteItem");
    s.bg_NoCompleteItem = obj("bg_NoCompleteItem");
    s.itemRoot = part("itemRoot");
    if (Transform* t = part("btn_ShowItemInfo")) s.btn_ShowItemInfo = t->gameObject()->GetComponent<engine::Button>();
    s.trans_itemCanbuy = obj("trans_itemCanbuy");
    s.completeTag = obj("completeTag");
    s.noCompleteTag = obj("noCompleteTag");
    if (Transform* t = part("t_ItemNum")) s.t_ItemNum = t->gameObject()->GetComponent<engine::Text>();
    if (Transform* t = part("t_CompleteNum")) s.t_CompleteNum = t->gameObject()->GetComponent<engine::Text>();
  }
}

// The card and the figure all lead to the panel of the current board; only btn_Complete finishes
// the order from the row itself.
void UI_TaskItem::Start() {
  for (engine::Button* b : {btn_OpenTask, btn_OpenTask1, btn_Figure})
    if (b) b->onClick.AddListener([this] { OpenTaskPanel(); });
  if (btn_Complete) btn_Complete->onClick.AddListener([this] { CompleteBtnClick(); });
}

// Stops the breathing, which loops without end, and releases the common flag if this row was in
// the middle of finishing. Without the release no other row could complete an order.
void UI_TaskItem::OnDestroy() {
  TryBreath(false);
  if (*ownsSequence_) {
    isShowCompletedTween() = false;
    *ownsSequence_ = false;
  }
}

// Opens the panel that belongs to the current board type. The five types listed first go straight
// to the redeem panel and must be tested before the general branch check. A type that matches none
// of the cases opens nothing.
void UI_TaskItem::OpenTaskPanel() {
  MergeLevelType t = MergeLevelManager::Instance().CurrentLevelType;
  if (t == MergeLevelType::branch_SpurLine4 || t == MergeLevelType::branch_SpurLine5 ||
      t == MergeLevelType::branch_SpurLine6 || t == MergeLevelType::branch_SpurLine7 ||
      t == MergeLevelType::branch_SpurLine8) {
    UIPanel_BranchRedeem::Open(t);
    return;
  }
  if (MergeLevelManager::IsBranch(t) || MergeLevelManager::IsFestivalBranch(t)) {
    auto data = std::make_shared<UIPanelDataBase>("UIPanel_BranchTask", UIShowLayer::Popup);
    // The id has the same form as the one UIPanelData_BranchTask builds, for example
    // "levelType:12" for a board type with the value 12, so the two must be changed together.
    data->SetUniqueID("levelType:" + std::to_string(static_cast<int32_t>(t)));
    UISystem::Instance()->ShowUI(data);
    return;
  }
  if (MergeLevelManager::IsDailyActive(t) || MergeLevelManager::IsDungeon(t)) {
    OpenGoalPopup();
    return;
  }
  if (t != MergeLevelType::mainLine) return;
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_Task", UIShowLayer::Popup));
}

// --- needs ---------------------------------------------------------------------------------------

void UI_TaskItem::SetItemBg(ItemBgType type) {
  if (type == ItemBgType::common) {
    SetActive(commonBg, true);
    SetActive(loveDungeonBg, false);
    SetActive(PointBranchBg, false);
    return;
  }
  for (GameObject* g : {bg_Complete1, bg_Complete2, NotCompleteBg1, NotCompleteBg2, commonBg}) SetActive(g, false);
  SetActive(loveDungeonBg, type != ItemBgType::pointBranch);
  SetActive(PointBranchBg, type == ItemBgType::pointBranch);
  for (auto& s : slots) SetActive(s.bg_NoCompleteItem, false);
}

// Puts one picture into each slot, in the order of the needs. A slot with a recorded picture is
// skipped, so a repeated call does not stack a second one on it. Needs beyond the number of slots
// get no picture.
void UI_TaskItem::FillSlots(const std::vector<MergeRewardItem>& needs, const char* logPrefix, const char* fallback,
                            bool recordFallback) {
  for (size_t i = 0; i < needs.size() && i < slots.size(); ++i) {
    Slot& s = slots[i];
    if (saveObjs[i] || !s.itemRoot) continue;
    std::string name = needs[i].ShowRewardPrefabName();
    bool known = ProgressArt::HasPicture(name);
    if (!known) {
      // Only the picture falls back: the order itself is left as the table gives it.
      Torvel::LogUtils::LogErrorToSDK(logPrefix + name);
      name = fallback;
    }
    GameObject* pic = ProgressArt::Picture(name, s.itemRoot);
    if (!pic) continue;
    pic->transform()->set_localPosition(Vector3{0, 0, 0});
    pic->transform()->set_localScale(Vector3{0.7f, 0.7f, 0.7f});
    // The picture ignores touches, so it does not block the slot's info button.
    if (auto* img = pic->GetComponent<engine::Image>()) img->raycastTarget = false;
    pic->transform()->SetSiblingIndex(2);
    // A fallback picture is recorded only on request. An unrecorded one is left out of
    // ReturnNeedItemIcons and is not used as a landing place in FlyRemovedItems.
    if (known || recordFallback) saveObjs[i] = engine::Ref<GameObject>(pic);
  }
}

// Has to run before RefreshMainLineItem, which works on the task data stored here. For an unknown
// id the method returns before storing anything, so the row has no new needs to check.
void UI_TaskItem::InitMainLineItem(const std::string& id) {
  taskId = id;
  SetItemBg(ItemBgType::common);
  const TaskData* d = TaskGoalsDefinition::TaskDefinitionsDict().Find(id);
  if (!d || !d->taskDefinition) return;
  taskData = *d;
  FillSlots(taskData.taskDefinition->needItemList);
  if (headIconBg_M) ProgressArt::Figure(taskData.taskDefinition->PictureName, headIconBg_M);
}

void UI_TaskItem::RefreshMainLineItem() {
  if (taskData.taskDefinition) RefreshNeeds(taskData.taskDefinition->needItemList, true);
}

// Looks the task up for the current board. Once branchDefinition is set, the text, reward and head
// icon methods answer from it instead of the main-line data.
void UI_TaskItem::InitBranchItem(const std::string& id) {
  taskId = id;
  SetItemBg(ItemBgType::common);
  const BranchDefinition* d = BranchDefinition::Find(MergeLevelManager::Instance().CurrentLevelType, id);
  if (!d) return;
  branchDefinition = *d;
  // The final argument records fallback pictures too, so a branch slot with an unknown item still
  // counts as filled.
  FillSlots(branchDefinition->needItemList, "支线预制体找不到", kBranchFallback, true);
  if (headIconBg_M) ProgressArt::Figure(branchDefinition->pictureName, headIconBg_M);
}

void UI_TaskItem::RefreshBranchItem() {
  if (branchDefinition) RefreshNeeds(branchDefinition->needItemList, false);
}

// Compares each need with the board and derives the row's state from that. With 2 of 3 pieces of
// one item and 1 of 1 of another, the slots read "2/3" and "1/1", isComplete is false and
// isCompletePart is true. mainLineRow says how the row behaves, while mainLine is the current
// board and only affects the item info.
void UI_TaskItem::RefreshNeeds(const std::vector<MergeRewardItem>& needs, bool mainLineRow) {
  isCompletebeforeRefresh = isComplete;
  // Starts as true and is cleared by the first unmet need, so an empty list counts as complete.
  isComplete = true;
  isCompletePart = false;
  bool someMet = false;
  bool mainLine = MergeLevelManager::Instance().CurrentLevelType == MergeLevelType::mainLine;
  for (size_t i = 0; i < needs.size() && i < slots.size(); ++i) {
    Slot& s = slots[i];
    std::string name = needs[i].ShowRewardPrefabName();
    int32_t have = BoardCount(name);
    // A surplus also meets the need and is shown as it is, for example "5/3".
    bool met = have >= needs[i].num;
    SetActive(s.bg_CompleteItem, met);
    SetActive(s.completeTag, met);
    SetActive(s.noCompleteTag, !met);
    std::string count = std::to_string(have) + "/" + std::to_string(needs[i].num);
    if (s.t_ItemNum) {
      s.t_ItemNum->text = count;
      SetActive(s.t_ItemNum, !met);
    }
    if (s.t_CompleteNum) {
      s.t_CompleteNum->text = count;
      SetActive(s.t_CompleteNum, met);
    }
    // Met slots move to the front, and the last one moved ends up first: when both are met, slot 1
    // stands before slot 0.
    if (met && s.root) s.root->transform()->SetAsFirstSibling();
    if (met)
      someMet = true;
    else
      isComplete = false;
    if (s.btn_ShowItemInfo) {
      SetActive(s.btn_ShowItemInfo, true);
      ShowItemInfo::Bind(s.btn_ShowItemInfo, name, mainLine);
      // During a tutorial the info button of a met need is locked, which keeps the player from
      // opening the item info in the middle of a step.
      if (met && mainLineRow) s.btn_ShowItemInfo->set_interactable(!Tutoring());
    }
    if (!mainLineRow) {
      SetActive(s.trans_itemCanbuy, false);
    } else if (!met) {
      auto& canBuy = ProgressLinks::Get().chickItemCanBuy;
      // The purchase mark appears only when the link is set and says that this item can be bought.
      SetActive(s.trans_itemCanbuy, canBuy && canBuy(name));
    }
  }
  // The two flags are never true together, and the panels and rows can rely on that when they
  // sort.
  isCompletePart = someMet && !isComplete;
  if (btn_Complete && !mainLineRow) {
    // Side-board rows show the button exactly while complete, without the entrance.
    Transform* bt = btn_Complete->transform();
    // A tween still running on the button, such as the shrink to 0 from CompleteBtnClick, would
    // keep overwriting the scale set next.
    tw::Kill(bt);
    bt->set_localScale(Vector3{1, 1, 1});
    if (auto* group = btn_Complete->gameObject()->GetComponent<engine::CanvasGroup>()) group->set_alpha(1);
    btn_Complete->gameObject()->SetActive(isComplete);
    if (isComplete) btn_Complete->set_interactable(true);
  } else if (btn_Complete) {
    Transform* bt = btn_Complete->transform();
    if (isComplete) {
      auto* group = btn_Complete->gameObject()->GetComponent<engine::CanvasGroup>();
      // The fade works on a CanvasGroup, so one is added if the prefab has none.
      if (!group) group = btn_Complete->gameObject()->AddComponent<engine::CanvasGroup>();
      tw::Kill(bt);
      tw::Kill(group);
      // The entrance plays once per completion: the button drops from three times its size to
      // normal in 0.3 seconds while fading in over 0.2.
      if (!isPlayedCompeleteAnim) {
        btn_Complete->gameObject()->SetActive(!Tutoring());
        group->set_alpha(0);
        bt->set_localScale(Vector3{3, 3, 3});
        tw::Scale(bt, 1.0f, 0.3f).SetEase(tw::Ease::OutQuad);
        tw::Fade(group, 1.0f, 0.2f);
      } else {
        btn_Complete->gameObject()->SetActive(!Tutoring());
        // The tweens were stopped above, perhaps halfway through the entrance, so later refreshes
        // write the final look directly.
        group->set_alpha(1);
        bt->set_localScale(Vector3{1, 1, 1});
      }
      btn_Complete->set_interactable(true);
      isPlayedCompeleteAnim = true;
    } else {
      btn_Complete->gameObject()->SetActive(false);
      tw::Kill(bt);
      bt->set_localScale(Vector3{1, 1, 1});
      // Once the order is incomplete again the entrance is armed anew, for example after a needed
      // piece was used up on the board.
      isPlayedCompeleteAnim = false;
    }
  }
  // Both calls read the final isComplete and therefore come after the loop.
  RefreshItemUI(static_cast<int32_t>(needs.size()));
  TryBreath(isComplete);
}

// Turns the row into a card that shows points instead of items, so both slots are switched off.
void UI_TaskItem::InitPiontBranchItem() {
  SetItemBg(ItemBgType::pointBranch);
  SetActive(text_point ? text_point->gameObject() : nullptr, true);
  if (slots[1].root) slots[1].root->SetActive(false);
  if (slots[0].root) slots[0].root->SetActive(false);
  if (headIconBg_M) ProgressArt::Figure("Granny", headIconBg_M);
  RefreshPiontBranchItem();
}

// Shows the branch points against the goal of the next reward and breathes once it is reached: 120
// points against a goal of 100 read "120/100" and count as reached. Without a next reward the text
// stays as it was and the card is still.
void UI_TaskItem::RefreshPiontBranchItem() {
  BranchSystem* b = BranchSystem::Instance();
  bool reached = false;
  if (const BranchRewardDefinition* next = b->GetCurrentBranchDef()) {
    if (text_point) text_point->text = std::to_string(b->branchPoint) + "/" + std::to_string(next->goalPoint);
    reached = b->branchPoint >= next->goalPoint;
    SetActive(PointBranchCompleteBg, reached);
  }
  for (GameObject* g : {bg_Complete1, bg_Complete2, NotCompleteBg1, NotCompleteBg2}) SetActive(g, false);
  if (slots[1].root) slots[1].root->SetActive(false);
  TryBreath(reached);
}

// Orders with a single need use the backgrounds ending in 1 and hide the second slot; other counts
// use those ending in 2. The incomplete background stays on under the complete one.
void UI_TaskItem::RefreshItemUI(int32_t needCount) {
  bool one = needCount == 1;
  SetActive(bg_Complete1, one && isComplete);
  SetActive(bg_Complete2, !one && isComplete);
  SetActive(NotCompleteBg1, one);
  SetActive(NotCompleteBg2, !one);
  if (slots[1].root) slots[1].root->SetActive(!one);
}

// --- texts and pictures --------------------------------------------------------------------------

void UI_TaskItem::TryBreath(bool start) {
  if (!breathRoot) return;
  Transform* t = breathRoot->transform();
  if (start) {
    // Refreshes call this often; leaving a running pulse alone keeps it from starting over each
    // time.
    if (anim && anim.IsActive()) return;
    anim = tw::NewSequence();
    anim.AppendInterval(1.0f)
        .Append(tw::Scale(t, 0.94f, 0.1f).SetEase(tw::Ease::InOutSine))
        .Append(tw::Scale(t, 1.1f, 0.3f).SetEase(tw::Ease::InOutSine))
        .Append(tw::Scale(t, 0.98f, 0.2f).SetEase(tw::Ease::InOutSine))
        .Append(tw::Scale(t, 1.0f, 0.1f).SetEase(tw::Ease::InOutSine));
    anim.SetLoops(-1).SetTarget(breathRoot);
    return;
  }
  if (anim && anim.IsActive()) {
    anim.Kill();
    // Stopping can catch the card at an odd size, so it is set back to normal.
    t->set_localScale(Vector3{1, 1, 1});
  }
  anim = tw::Sequence();
}

std::string UI_TaskItem::ReturndDalogueText() {
  if (branchDefinition) return branchDefinition->Text;
  return taskData.taskDefinition ? taskData.taskDefinition->Text : std::string();
}

// Main-line rewards come from GetMyReward, the same call that FinishTask_Mainline credits from, so
// a row does not show the raw table entry.
std::vector<MergeRewardItem> UI_TaskItem::ReturnRewardItem() {
  if (branchDefinition) return branchDefinition->rewardItemList;
  return taskData.taskDefinition ? taskData.taskDefinition->GetMyReward() : std::vector<MergeRewardItem>{};
}

std::shared_ptr<engine::Sprite> UI_TaskItem::ReturnHeadIcon() {
  std::string character = branchDefinition          ? branchDefinition->characterPic
                          : taskData.taskDefinition ? taskData.taskDefinition->CharacterPic
                                                    : std::string();
  // Without a character name there is no atlas key to build, and the caller gets null.
  if (character.empty()) return nullptr;
  // The atlas load finishes before it returns, so the sprite (or none) is known here.
  std::shared_ptr<engine::Sprite> head;
  // The callback writes to a local variable by reference. This holds only while the load finishes
  // inside the call; a later callback would write to memory that is gone.
  Torvel::Addressable::AddressableSystem::Instance()->LoadAsset<engine::Sprite>(
      "HeadIconAtlas[" + character + "_Round]", [&head](std::shared_ptr<engine::Sprite> s) { head = std::move(s); });
  return head;
}

// Returns the sprites of the recorded pictures only, so the list can be shorter than the list of
// needs and its positions need not match the slots.
std::vector<std::shared_ptr<engine::Sprite>> UI_TaskItem::ReturnNeedItemIcons() const {
  std::vector<std::shared_ptr<engine::Sprite>> out;
  for (auto& o : saveObjs)
    if (o)
      if (auto* img = o->GetComponentInChildren<engine::Image>(true)) out.push_back(img->sprite);
  return out;
}

// --- completion ----------------------------------------------------------------------------------

engine::Task<void> UI_TaskItem::CompleteBtnClick() {
  // The flag is common to all rows, so a press is refused while any order is being finished, not
  // just this one.
  if (isShowCompletedTween()) co_return;
  ProgressLinks::Get().tryPlayInterstitialAD("finishOrder", 1.5f);
  // The flag and the ownership are both set before the first wait, so a second press during that
  // wait is already refused. The guard then clears them on every way out, including the early
  // returns of the finishing methods.
  isShowCompletedTween() = true;
  *ownsSequence_ = true;
  SequenceGuard guard{ownsSequence_};
  if (btn_Complete) {
    btn_Complete->set_interactable(false);
    tw::Scale(btn_Complete->transform(), 0.0f, 0.3f);
  }
  co_await engine::Delay{100};
  // The board decides which finishing method runs. The id and position are handed over as values,
  // so the method does not depend on the row's members for them later.
  MergeLevelType t = MergeLevelManager::Instance().CurrentLevelType;
  if (t == MergeLevelType::mainLine)
    co_await FinishTask_Mainline(taskId, transform()->position());
  else if (MergeLevelManager::IsDailyActive(t))
    co_await FinishTask_Daily(t);
  else
    co_await FinishTask_Branch(t, taskId, transform()->position());
  core::AudioHooks::Play("finishTaskAndGetStar");
}

// Sends a copy of each removed piece from its place on the board to the row. The copies hang under
// the top root, so removing the row does not remove them. On the main line a copy lands on the
// slot picture of the same name and takes its scale; without such a picture it flies to the row's
// own position.
void UI_TaskItem::FlyRemovedItems(const std::vector<std::pair<std::string, Vector3>>& removed) {
  Transform* top = UISystem::Instance()->topRootTran();
  // A side-board task's items fly slowly into the row itself, keeping their size.
  bool sideBoard = MergeLevelManager::Instance().CurrentLevelType != MergeLevelType::mainLine;
  float seconds = sideBoard && branchDefinition ? 5.0f : 0.5f;
  for (const auto& [name, from] : removed) {
    GameObject* copy = ProgressArt::Picture(name, top);
    if (!copy) continue;
    Vector3 target = transform()->position();
    Vector3 scale{1, 1, 1};
    for (auto& o : saveObjs)
      if (!sideBoard && o && o->name() == name) {
        target = o->transform()->position();
        scale = o->transform()->localScale();
        break;
      }
    copy->transform()->set_position(from);
    engine::Ref<GameObject> ref(copy);
    tw::Move(copy->transform(), target, seconds).OnComplete([ref] {
      // The copy may already have been destroyed with its parent, so the reference is tested
      // first.
      if (ref) engine::Object::Destroy(ref.get());
    });
    if (!sideBoard) tw::Scale(copy->transform(), scale, 0.5f);
  }
}

// Shows the burst at the row's position and gives it back after 2 seconds through a timer. The
// timer holds only a reference to the effect, so it works after the row has gone.
void UI_TaskItem::Burst() {
  Transform* top = UISystem::Instance()->topRootTran();
  GameObject* fx = AssetSystem::Instance()->SpawnUI("Effect_Boom", top);
  core::AudioHooks::Play("Get_Good");
  if (!fx) return;
  fx->transform()->SetAsLastSibling();
  fx->transform()->set_position(transform()->position());
  engine::Ref<GameObject> ref(fx);
  // The deadline is read from the clock the timer system compares it with.
  using Torvel::Timer::TimerSystem;
  TimerSystem::AddTimer(TimerSystem::ServerUtcNow().AddSeconds(2), [ref] {
    if (ref) AssetSystem::Instance()->UnspawnUI("Effect_Boom", ref.get());
  });
}

// Finishes an order straight from the board row, the counterpart of UIPanel_Task::RefreshTaskView.
// The id is a copy, because it is still needed for DestroyTaskItemById after several waits.
engine::Task<void> UI_TaskItem::FinishTask_Mainline(std::string id, Vector3 startPos) {
  auto def = TaskGoalsDefinition::Find(id);
  auto& goals = *TaskGoalsManager::Instance();
  if (!def || !goals.IsTaskOpen(id)) co_return;  // a closed order pays nothing again
  // One step closes the order, takes its items, credits its rewards and saves all of it; what
  // follows only shows it.
  std::vector<MergeRewardItem> rewards = def->GetMyReward();
  try {
    AnalyticsUtil::TrackEvent(
        "complete_orders", Torvel::Analytics::EventParams{{"label", std::to_string(def->levelIndex)}, {"catalog", id}});
  } catch (const std::exception&) {
  }
  // Closing comes first among the changes: from here on IsTaskOpen refuses the same order from the
  // row and from the panel alike.
  goals.RemoveTaskfromList(id);
  auto& reg = MergeLevelManager::Instance();
  // The result lists the name and former position of each piece taken, which FlyRemovedItems needs
  // since the pieces are no longer on the map.
  auto removed = reg.RemoveDateFromMap(reg.CurrentLevelType, &def->needItemList, true);
  BoardHooks::Get().saveCurrentMap();
  if (GameManager::Exists())
    GameManager::Instance()->GiveRewardItem(rewards, "CompleteTask:" + id, startPos, GameManager::kMainLine);
  if (GameManager::Exists()) GameManager::Instance()->TryShowTopTopNoticeBar(TopNoticeType::StarRewardReady);
  if (auto* controller = MergeController::Current()) controller->TryTweenTaskBack();

  if (!removed.empty()) {
    FlyRemovedItems(removed);
    // This wait matches the 0.5 second flight, so the burst comes as the pieces arrive. With
    // nothing removed, flight and burst are both skipped.
    co_await engine::Delay{500};
    Burst();
  }
  co_await engine::Delay{400};
  // The board may close during a wait, so the controller is fetched anew each time instead of
  // being kept across waits.
  if (auto* controller = MergeController::Current()) controller->ResetTipCountDown();
  co_await engine::Delay{800};
  tw::Scale(transform(), 0.0f, 0.4f).SetEase(tw::Ease::InBack);
  // The wait matches the 0.4 second shrink, so the row is removed only when it is no longer
  // visible.
  co_await engine::Delay{400};
  // The flag is released before the row is removed, so the next order can be finished at once.
  // Ownership goes with it, so neither the guard nor OnDestroy clears the flag again after another
  // row has taken it.
  isShowCompletedTween() = false;
  *ownsSequence_ = false;
  if (auto* controller = MergeController::Current()) {
    controller->DestroyTaskItemById(id);
    controller->RefreshMergeItemByCompleteTask();
  }
  GameManager::RefreshCurrency_Exp();
  if (auto& refreshBanner = ProgressLinks::Get().refreshBanner) refreshBanner();
  // This tutorial belongs to the end of level 1 only. On later levels it is marked as seen, so it
  // cannot appear afterwards.
  if (goals.curLevelIndex == 1) {
    if (!SaveUtils::GetBool("Tutorial_KivEndLevel2", false) && goals.GetLeftTaskCount() == 0) {
      if (TutorialHooks::Get().runTutorWithName("KivEndLevel2")) SaveUtils::SetBool("Tutorial_KivEndLevel2", true);
    }
  } else if (goals.curLevelIndex > 1) {
    SaveUtils::SetBool("Tutorial_KivEndLevel2", true);
  }
}

// The side-board counterpart of FinishTask_Mainline, with the same order of steps: check, close,
// take the items, save, credit, then show. It has no closing shrink and no tutorial.
engine::Task<void> UI_TaskItem::FinishTask_Branch(MergeLevelType levelType, std::string id, Vector3 startPos) {
  const BranchDefinition* found = BranchDefinition::Find(levelType, id);
  if (!found) co_return;
  // A copy keeps the needs and rewards independent of the table while the task is being closed.
  BranchDefinition def = *found;
  bool branch = MergeLevelManager::IsBranch(levelType);
  // Stays empty when the festival link is not set, and the search below then ends the method
  // without any change.
  std::vector<std::string> open;
  if (branch)
    open = BranchSystem::Instance()->CurTaskList;
  else if (auto& f = FestivalLinks::Get().curTaskList)
    open = f(static_cast<int32_t>(levelType));
  if (std::find(open.begin(), open.end(), id) == open.end()) co_return;  // a closed task pays nothing again
  // A festival whose window has ended takes no more orders: its points could buy nothing.
  if (!branch && !FestivalLinks::Get().isFestivalOpen(static_cast<int32_t>(levelType))) co_return;

  // One step closes the task, takes its items, credits its rewards and saves all of it; what
  // follows only shows it.
  if (branch)
    BranchSystem::Instance()->CompleteTask(id);
  else
    FestivalLinks::Get().completeTaskById(static_cast<int32_t>(levelType), id);
  auto& reg = MergeLevelManager::Instance();
  auto removed = reg.RemoveDateFromMap(reg.CurrentLevelType, &def.needItemList, true);
  BoardHooks::Get().saveCurrentMap();
  if (GameManager::Exists())
    GameManager::Instance()->GiveRewardItem(def.rewardItemList, "CompleteBranck", startPos, GameManager::kMainLine);

  if (!removed.empty()) {
    FlyRemovedItems(removed);
    co_await engine::Delay{500};
    Burst();
  }
  co_await engine::Delay{400};
  co_await engine::Delay{800};
  // As on the main line, the flag is released before the row is removed, so the guard cannot clear
  // it for another row.
  isShowCompletedTween() = false;
  *ownsSequence_ = false;
  if (auto* controller = MergeController::Current()) {
    controller->DestroyTaskItemById(id);
    controller->RefreshMergeItemByCompleteTask();
  }
}
