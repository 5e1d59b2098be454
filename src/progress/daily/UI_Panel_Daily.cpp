/*
 * Fills and runs the daily event popup and the event's entry button, taking rewards and board
 * kinds from the daily and branch systems and titles from the daily definitions or the branch
 * control row. Showing the popup fixes its mode, draws the reward cells and, in the end modes,
 * loads the guaranteed list; hiding it pays that list. Cells are pooled by index and reused
 * between openings. Both components refresh their countdown about once a second from the time left
 * until tomorrow's refresh.
 */
#include "progress/daily/UI_Panel_Daily.h"

#include <mutex>

#include "board/panels/ShowItemInfo.h"
#include "core/GameTerms.h"
#include "core/Resettable.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/GameManager.h"
#include "game/MyTimer.h"
#include "game/TimeManager.h"
#include "progress/ProgressArt.h"
#include "progress/branch/BranchSystem.h"
#include "progress/daily/DailyActiveSystem.h"
#include "progress/daily/DailyDefinition.h"
#include "ui/UISystem.h"
#include "ui/UI_Manager.h"

using engine::GameObject;
using engine::Transform;

namespace {
// The small helpers here accept null, so a prefab that leaves a label or picture unbound loses
// that part of the display and nothing else.
void SetText(engine::Text* t, const std::string& s) {
  if (t) t->text = s;
}
void Show(GameObject* g, bool on) {
  if (g) g->SetActive(on);
}
void Show(engine::Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}
// A kind without a definition gives an empty key, which callers still pass on to the term lookup.
std::string TitleKeyOf(MergeLevelType t) {
  const DailyDefinition* d = DailyDefinition::Find(t);
  return d ? d->textTitle : std::string();
}
void ClearChildren(Transform* t) {
  if (!t) return;
  auto& kids = t->children();
  // Walks from the last child down, so that a child leaving the list does not shift those still to
  // be visited. With no children the test fails at once, before the wrapped index could be used.
  for (size_t i = kids.size(); i-- > 0;) engine::Object::DestroyImmediate(kids[i].get());
}
}  // namespace

// --- DailyItem ---------------------------------------------------------------------------------------

void DailyItem::Register() {
  static std::once_flag once;
  // Repeated calls enter the type and its field bindings in the registry a single time.
  std::call_once(once, [] {
    engine::ScriptRegistry::Register<DailyItem>("DailyItem")
        .Bind("partentTF", &DailyItem::partentTF)
        .Bind("textCount", &DailyItem::textCount);
  });
}

// Can be called again on a pooled cell: the old picture is destroyed first, or pictures would
// stack up under the same parent.
void DailyItem::SetData(const MergeRewardItem& reward) {
  if (gO) engine::Object::DestroyImmediate(gO.get());
  // Cleared apart from the destruction, because the code below assigns a new picture only if one
  // could be made.
  gO.reset();
  if (partentTF)
    if (GameObject* pic = ProgressArt::Picture(reward.ShowRewardPrefabName(), partentTF, 120)) gO = pic;
  SetText(textCount, reward.num < 2 ? std::string() : "x" + std::to_string(reward.num));
}

// --- UI_Panel_Daily -------------------------------------------------------------------------------

void UI_Panel_Daily::Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    using P = UI_Panel_Daily;
    engine::ScriptRegistry::Register<P>("UI_Panel_Daily")
        .Bind("img_bg1", &P::img_bg1)
        .Bind("img_bg2", &P::img_bg2)
        .Bind("dailyItem", &P::dailyItem)
        .Bind("text_title", &P::text_title)
        .Bind("text_des", &P::text_des)
        .Bind("text_countDown", &P::text_countDown)
        .Bind("rewardGrid", &P::rewardGrid)
        .Bind("btn_close", &P::btn_close)
        .Bind("btn_enter", &P::btn_enter)
        .Bind("text_enter", &P::text_enter)
        .Bind("uINovicePackageItem", &P::uINovicePackageItem)
        .Bind("btn_award", &P::btn_award)
        .Bind("text_award", &P::text_award)
        .Bind("text_awardDes", &P::text_awardDes)
        .Bind("control", &P::control);
  });
}

// Adds the listeners once per panel, not per opening; the lambdas read the current event when
// clicked, so they stay right when the day changes.
void UI_Panel_Daily::OnInitUI() {
  UIPanelBase::OnInitUI();
  if (btn_enter)
    btn_enter->onClick.AddListener([this] {
      auto* d = DailyActiveSystem::Instance();
      // Asked again at the click, since the event may have been completed or have ended while the
      // popup was open. The click then does nothing and the popup stays up.
      if (!d->GetNoComplete()) return;
      MergeLevelManager::Instance().ShowMergePanelByDungeonType(d->Daily_Type);
      UISystem::Instance()->HideUI(this);
    });
  // The award button does no paying of its own. Both buttons just hide the panel, and OnHideUI
  // pays, so closing by either one gives the same rewards.
  for (engine::Button* b : {btn_award, btn_close})
    if (b) b->onClick.AddListener([this] { UISystem::Instance()->HideUI(this); });
  // The two templates stay inactive; their copies are switched on one by one as they are filled.
  if (dailyItem) dailyItem->SetActive(false);
  if (uINovicePackageItem) uINovicePackageItem->SetActive(false);
}

engine::Routine UI_Panel_Daily::OnShowUI() {
  // Cells from the last opening are hidden before the base routine runs, so old rewards do not
  // show while it is waited for. RefreshTopReward switches the needed ones on again.
  if (rewardGrid)
    for (auto& c : rewardGrid->children()) c->SetActive(false);
  // Emptied before the wait, so a close during the base routine finds nothing to pay.
  itemRewardList.clear();
  co_await UIPanelBase::OnShowUI();
  auto data = std::dynamic_pointer_cast<UIPanelData_Daily>(UIPanelData);
  // Missing data, or data of another type, makes the cast null and falls back to NORMAL, the mode
  // that pays nothing on closing.
  dailyOpen = data ? data->dailyOpen : DailyOpenType::NORMAL;
  RefreshTopReward(dailyOpen);
  RefreshGuarantees(dailyOpen);
}

// Closing a consolation popup pays its guaranteed rewards, once per opening.
engine::Routine UI_Panel_Daily::OnHideUI() {
  if (dailyOpen != DailyOpenType::NORMAL && !itemRewardList.empty() && GameManager::Exists()) {
    // The list is taken out of the member before paying, so a second hide, even one started from
    // inside the payment, finds it empty and cannot pay again.
    std::vector<MergeRewardItem> rewards = std::move(itemRewardList);
    itemRewardList.clear();
    GameManager::Instance()->GiveRewardItem(rewards, dailyOpen == DailyOpenType::DAILYEND ? "DAILYEND" : "BRANCHEND",
                                            GameManager::kMainLine, false, {}, false);
  }
  co_await UIPanelBase::OnHideUI();
}

// Chooses list, title and button by mode, then fills one pooled cell per reward. The end modes
// read the Last lists, because the current ones describe the event that runs now.
void UI_Panel_Daily::RefreshTopReward(DailyOpenType mode) {
  Show(img_bg1, mode == DailyOpenType::NORMAL);
  Show(img_bg2, mode != DailyOpenType::NORMAL);
  // The consolation line heads the consolation rewards, which only the end modes show.
  SetText(text_awardDes, GameTerms::Get("Obj/DailyEvent/DailyEventParticipationRewards"));
  Show(text_awardDes, mode != DailyOpenType::NORMAL);
  auto* d = DailyActiveSystem::Instance();
  std::vector<MergeRewardItem> list;
  std::string title;
  if (mode == DailyOpenType::NORMAL) {
    list = d->ItemRewardList;
    title = TitleKeyOf(d->Daily_Type);
    SetText(text_enter, GameTerms::Get("Obj/Dungeon/ButtonText2"));
  } else if (mode == DailyOpenType::DAILYEND) {
    list = d->LastRewardList;
    title = TitleKeyOf(d->LastDailyType);
    SetText(text_award, GameTerms::Get("Obj/Chain/Level_Button"));
  } else {
    BranchSystem* branch = BranchSystem::Instance();
    list = branch->LastRewardList;
    const BranchControlDefinition* row = branch->GetLastBranchControl();
    // Without a control row the title key stays empty.
    if (row) title = row->Title;
    SetText(text_award, GameTerms::Get("Obj/Chain/Level_Button"));
  }
  Show(btn_enter, mode == DailyOpenType::NORMAL);
  Show(btn_award, mode != DailyOpenType::NORMAL);
  SetText(text_title, GameTerms::Get(title));
  // Worded for the moment: a board still to finish, or an event that is over.
  const char* des = mode == DailyOpenType::NORMAL     ? "Obj/DailyEvent/DailyEventRewards"
                    : mode == DailyOpenType::DAILYEND ? "Obj/DailyEvent/DailyEventEndRewards"
                                                      : "Obj/DailyEvent/BranchEventEndRewards";
  SetText(text_des, GameTerms::Get(des));
  for (size_t i = 0; i < list.size(); ++i) {
    // The pool grows by a cell when the list outruns it: with two cells and three rewards, one
    // copy is made at index 2. A failed copy still takes a slot as null, so indexes keep matching
    // the rewards, and the check below skips it.
    if (dailyItems.size() < i + 1 && dailyItem) {
      GameObject* go = engine::GameObject::Instantiate(*dailyItem, rewardGrid);
      dailyItems.emplace_back(go ? go->GetComponent<DailyItem>() : nullptr);
    }
    if (i >= dailyItems.size() || !dailyItems[i]) continue;
    DailyItem* cell = dailyItems[i].get();
    cell->transform()->SetParent(rewardGrid, false);
    cell->gameObject()->SetActive(true);
    cell->SetData(list[i]);
  }
  // Cells beyond the list are kept but hidden: after three rewards, a list of one hides cells 1
  // and 2.
  for (size_t i = list.size(); i < dailyItems.size(); ++i)
    if (dailyItems[i]) dailyItems[i]->gameObject()->SetActive(false);
  SetCountDownTime();
}

// Draws the guaranteed rewards and at the same time loads the list that OnHideUI pays, so what is
// shown is what is given. In NORMAL mode it returns early and the list stays empty from OnShowUI.
void UI_Panel_Daily::RefreshGuarantees(DailyOpenType mode) {
  if (mode == DailyOpenType::NORMAL) {
    Show(control, false);
    return;
  }
  Show(control, true);
  if (mode == DailyOpenType::DAILYEND) {
    // A copy, so moving the list out on closing leaves the daily system's own list whole for the
    // next time.
    itemRewardList = DailyActiveSystem::Instance()->GuaranteedRewards;
  } else {
    itemRewardList = BranchSystem::Instance()->GuaranteedRewards;
  }
  for (size_t i = 0; i < itemRewardList.size(); ++i) {
    if (uINovicePackageItems.size() < i + 1 && uINovicePackageItem)
      uINovicePackageItems.emplace_back(engine::GameObject::Instantiate(*uINovicePackageItem, control));
    if (i >= uINovicePackageItems.size() || !uINovicePackageItems[i]) continue;
    GameObject* cell = uINovicePackageItems[i].get();
    cell->transform()->SetParent(control, false);
    cell->SetActive(true);
    Transform* root = cell->transform()->Find("ItemRoot");
    // A reused cell still holds the picture of the last opening.
    ClearChildren(root);
    if (root) ProgressArt::Picture(itemRewardList[i].ShowRewardPrefabName(), root, 110);
    if (Transform* num = cell->transform()->Find("ItemNum"))
      if (auto* t = num->gameObject()->GetComponent<engine::Text>())
        t->text = "x" + std::to_string(itemRewardList[i].num);
  }
}

void UI_Panel_Daily::SetCountDownTime() {
  engine::TimeSpan span = TimeManager::GetTomorrowRefreshTimeSpan();
  // A refresh moment already passed shows as zero instead of a negative time. Otherwise fractions
  // are cut off, so 59.9 seconds counts as 59.
  if (span.TotalSeconds() < 0)
    SetText(text_countDown, "00:00");
  else
    SetText(text_countDown, MyTimer::ReturnTextUntilSecond_MaxShowTwo(static_cast<int32_t>(span.TotalSeconds())));
}

void UI_Panel_Daily::Update() {
  timer += engine::Time::deltaTime;
  if (timer >= 1) {
    // Takes off one second rather than resetting to zero, so the remainder carries over: 0.98 plus
    // a frame of 0.05 leaves 0.03, and the countdown does not drift.
    timer -= 1;
    if (text_countDown) SetCountDownTime();
  }
}

// --- DailyGoItem ----------------------------------------------------------------------------------

void DailyGoItem::Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    using P = DailyGoItem;
    engine::ScriptRegistry::Register<P>("DailyGoItem")
        .Bind("text_title", &P::text_title)
        .Bind("text_enter", &P::text_enter)
        .Bind("text_noEnter", &P::text_noEnter)
        .Bind("text_countDown", &P::text_countDown)
        .Bind("btn_enter", &P::btn_enter)
        .Bind("btn_noEnter", &P::btn_noEnter)
        .Bind("rewardRoot", &P::rewardRoot);
  });
}

// The callbacks test their Ref before use, and the click also needs the system that Init sets; a
// click before Init does nothing.
void DailyGoItem::Start() {
  engine::Ref<DailyGoItem> self(this);
  UI_Manager::RegisterRefreshEvent(
      gameObject(),
      [self](const std::string&) {
        if (self) self->RefreshLanguageText();
      },
      "RefreshEvent_LanguageChanged");
  if (btn_enter)
    btn_enter->onClick.AddListener([self] {
      if (self && self->dailyActiveSystem)
        MergeLevelManager::Instance().ShowMergePanelByDungeonType(self->dailyActiveSystem->Daily_Type);
    });
}

// The system pointer has to be set first, since the title text and the reward cells below both
// read it.
void DailyGoItem::Init() {
  dailyActiveSystem = DailyActiveSystem::Instance();
  if (!dailyActiveSystem) return;
  bool running = dailyActiveSystem->GetNoComplete();
  Show(btn_enter, running);
  Show(btn_noEnter, !running);
  if (rewardRoot) {
    rewardRoot->SetActive(running);
    if (auto* g = rewardRoot->GetComponent<engine::CanvasGroup>()) g->set_alpha(1);
  }
  RefreshLanguageText();
  CreatRewardItems(dailyActiveSystem->ItemRewardList);
}

void DailyGoItem::RefreshLanguageText() {
  SetText(text_enter, GameTerms::Get("Obj/Dungeon/ButtonText2"));
  SetText(text_noEnter, GameTerms::Get("Obj/Chain/DairyTaskButton2"));
  // A language change that arrives before Init updates the two button texts and leaves the title
  // alone.
  if (dailyActiveSystem) SetText(text_title, GameTerms::Get(TitleKeyOf(dailyActiveSystem->Daily_Type)));
}

// Fills fixed slots of the prefab instead of making cells: reward 0 goes to "item0", reward 1 to
// "item1". A reward whose slot or "img_shadow" child is missing is skipped.
void DailyGoItem::CreatRewardItems(const std::vector<MergeRewardItem>& list) {
  bool running = dailyActiveSystem && dailyActiveSystem->GetNoComplete();
  if (rewardRoot) rewardRoot->SetActive(running);
  if (!running || !rewardRoot) return;
  for (size_t i = 0; i < list.size(); ++i) {
    Transform* item = rewardRoot->transform()->Find("item" + std::to_string(i));
    if (!item) continue;
    Transform* shadow = item->Find("img_shadow");
    if (!shadow) continue;
    // Init can run repeatedly, and without this each run would add another picture to the slot.
    ClearChildren(shadow);
    if (auto* info = item->gameObject()->GetComponent<engine::Button>())
      ShowItemInfo::Bind(info, list[i].ShowRewardPrefabName(), false);
    ProgressArt::Picture(list[i].ShowRewardPrefabName(), shadow, 110);
  }
}

void DailyGoItem::Update() {
  timer_countDown += engine::Time::deltaTime;
  if (timer_countDown < 1) return;
  // Taken off before the event is checked, so the check stays at one per second while no event is
  // running.
  timer_countDown -= 1;
  if (!dailyActiveSystem || !dailyActiveSystem->GetNoComplete()) return;
  engine::TimeSpan span = TimeManager::GetTomorrowRefreshTimeSpan();
  // Once the time is up the last text stays, unlike the popup, which shows zero.
  if (span.TotalSeconds() > 0)
    SetText(text_countDown, MyTimer::ReturnTextUntilSecond_MaxShowTwo(static_cast<int32_t>(span.TotalSeconds())));
}
