/*
 * Draws one daily task and pays out its rewards. Awake finds the child objects by path, InitItem
 * ties the row to a definition and fills in what stays fixed, and RefreshItem works out count and
 * state before RefreshItemState paints them. A claim saves first, then pays, takes the collected
 * pieces off the board, redraws the row and has the panel re-sort and animate its bar. _state
 * links these steps, and the panel sorts by it.
 */
#include "progress/collection/UI_DailyTaskItem.h"

#include "board/model/MergeLevelManager.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/GameManager.h"
#include "progress/ProgressArt.h"
#include "progress/collection/DailyTaskLinks.h"
#include "progress/collection/DailyTaskSystem.h"

namespace {
void Show(engine::GameObject* go, bool on) {
  if (go && go->activeSelf() != on) go->SetActive(on);
}
// Gives null when the path or the component is not found. Callers store that null and test it at
// each use, so a prefab lacking a part still works without it.
template <class T>
T* Named(engine::Transform* root, const std::string& path) {
  engine::Transform* t = root ? root->Find(path) : nullptr;
  if (!t) return nullptr;
  if constexpr (std::is_same_v<T, engine::GameObject>)
    return t->gameObject();
  else if constexpr (std::is_same_v<T, engine::Transform>)
    return t;
  else
    return t->gameObject()->GetComponent<T>();
}
// The board the task counts on: the board in play, or the main board from the menu.
MergeLevelType CountBoard() {
  MergeLevelType t = MergeLevelManager::Instance().CurrentLevelType;
  return t == MergeLevelType::none ? MergeLevelType::mainLine : t;
}
// What changes with the state: the term key of the button text and the colours of the description
// and reward labels.
struct StateLook {
  const char* button;
  engine::Color desc, reward;
};
engine::Color Rgb(int r, int g, int b) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, 1};
}
}  // namespace

void UI_DailyTaskItem::Register() {
  if (engine::ScriptRegistry::Find("UI_DailyTaskItem")) return;
  {
    engine::ScriptRegistry::Register<UI_DailyTaskItem>("UI_DailyTaskItem")
        .Bind("hasClaimTag", &UI_DailyTaskItem::hasClaimTag)
        .Bind("t_TaskDesc", &UI_DailyTaskItem::t_TaskDesc)
        .Bind("targetTrans", &UI_DailyTaskItem::targetTrans)
        .Bind("t_Progress", &UI_DailyTaskItem::t_Progress);
  }
}

void UI_DailyTaskItem::Awake() {
  engine::Transform* root = transform();
  taskBgs.clear();
  t_Btns.clear();
  // The button text sits at a different depth for each state: taskBg0/btn_Goto/t_Btn,
  // taskBg1/btn_Claim/t_Btn, and taskBg2/t_Btn, where there is no button to press.
  const char* const buttons[] = {"/btn_Goto", "/btn_Claim", ""};
  for (int i = 0; i < 3; ++i) {
    std::string bg = "taskBg" + std::to_string(i);
    taskBgs.push_back(Named<engine::GameObject>(root, bg));
    t_Btns.push_back(Named<engine::Text>(root, bg + buttons[i] + "/t_Btn"));
  }
  taskBtns = {Named<engine::Button>(root, "taskBg0/btn_Goto"), Named<engine::Button>(root, "taskBg1/btn_Claim")};
  rewardTran.clear();
  lbl_reward.clear();
  for (int i = 0; i < kRewardPlaces; ++i) {
    std::string place = "Rewards/reward" + std::to_string(i);
    rewardTran.push_back(Named<engine::Transform>(root, place + "/icon"));
    lbl_reward.push_back(Named<engine::Text>(root, place + "/lbl"));
  }
}

// Awake must have filled the lists first, and this should run once per row, since each call adds
// further click listeners and pictures.
void UI_DailyTaskItem::InitItem(std::shared_ptr<DailyTaskDefinition> definition, UIPanel_DailyTask* panel) {
  dailyTaskDefinition = std::move(definition);
  uIPanel_DailyTask = panel;
  engine::Ref<UI_DailyTaskItem> self(this);
  if (taskBtns.size() > 0 && taskBtns[0])
    taskBtns[0]->onClick.AddListener([self] {
      if (self) self->GotoBtnClick();
    });
  if (taskBtns.size() > 1 && taskBtns[1])
    taskBtns[1]->onClick.AddListener([self] {
      if (self) self->ClaimBtnClick();
    });
  const DailyTaskDefinition& d = *dailyTaskDefinition;
  // A collect task shows the very item it asks for; the other kinds show their own icon.
  const std::string& picture = d.taskType == DailyTaskType::Collect ? d.targetPrefab : d.Icon;
  if (targetTrans)
    if (engine::GameObject* pic = ProgressArt::Picture(picture, targetTrans, 150)) {
      pic->transform()->SetAsFirstSibling();
      pic->transform()->set_localScale({0.8f, 0.8f, 1});
    }
  // Places beyond the reward list are hidden through the icon's parent, which takes the label with
  // it. Two rewards leave reward2 hidden; a fourth reward would be paid by the claim but has no
  // place here.
  for (size_t i = 0; i < rewardTran.size(); ++i) {
    bool used = i < d.rewardItemList.size();
    if (rewardTran[i]) rewardTran[i]->parent()->gameObject()->SetActive(used);
    if (!used) continue;
    const MergeRewardItem& r = d.rewardItemList[i];
    std::string picName = r.name == DailyTaskDefinition::kBattlePassScore ? "Icon_Reward_BPScore" : r.name;
    if (rewardTran[i])
      if (engine::GameObject* pic = ProgressArt::Picture(picName, rewardTran[i], 90)) {
        pic->transform()->SetAsFirstSibling();
        pic->transform()->set_localScale({0.7f, 0.7f, 1});
      }
    if (i < lbl_reward.size() && lbl_reward[i]) lbl_reward[i]->text = "x" + std::to_string(r.num);
  }
}

void UI_DailyTaskItem::RefreshItem() {
  if (!dailyTaskDefinition) return;
  const DailyTaskDefinition& d = *dailyTaskDefinition;
  if (t_TaskDesc) t_TaskDesc->text = GameTerms::Format(d.Text_Key, std::to_string(d.maxRateProgress));
  DailyTaskSystem* sys = DailyTaskSystem::Instance();
  // A negative value leaves the count and state as they were. Collect tasks pass the same test,
  // but their number is then the pieces now on the board, not the stored progress.
  if (sys->Progress(d.taskType) >= 0) {
    int32_t count = d.taskType == DailyTaskType::Collect
                        ? MergeLevelManager::Instance().ReturnItemNumByPrefabName(d.targetPrefab, CountBoard())
                        : sys->Progress(d.taskType);
    hasItemNum = count;
    if (count >= d.maxRateProgress && _state == DailyTaskState::NotFinish) _state = DailyTaskState::Finish;
  }
  // The saved claim overrides whatever the count gave, so a paid task stays claimed after a
  // restart.
  if (const SaveDailytaskItemData* slot = sys->dailyTaskLocationData.Find(d.LocationID); slot && slot->hasClaim)
    _state = DailyTaskState::HasClaim;
  RefreshItemState();
}

void UI_DailyTaskItem::RefreshItemState() {
  // Indexed by _state, so the entries must stay in the order NotFinish, Finish, HasClaim.
  static const StateLook looks[] = {
      {"Obj/Chain/DairyTaskButton1", Rgb(189, 109, 81), Rgb(169, 72, 38)},
      {"Obj/Chain/DairyTaskButton3", Rgb(92, 149, 80), Rgb(68, 123, 56)},
      {"Obj/Chain/DairyTaskButton2", Rgb(180, 142, 129), Rgb(202, 155, 132)},
  };
  for (auto* bg : taskBgs) Show(bg, false);
  size_t s = static_cast<size_t>(_state);
  if (s < taskBgs.size()) Show(taskBgs[s], true);
  if (s < t_Btns.size() && t_Btns[s]) t_Btns[s]->text = GameTerms::Get(looks[s].button);
  int32_t max = dailyTaskDefinition ? dailyTaskDefinition->maxRateProgress : 0;
  // A claimed row shows the full amount because handing in the pieces lowers the live count: a
  // task for 5 reads 5/5, not 0/5.
  if (t_Progress)
    t_Progress->text = _state == DailyTaskState::HasClaim ? std::to_string(max) + "/" + std::to_string(max)
                                                          : std::to_string(hasItemNum) + "/" + std::to_string(max);
  if (t_TaskDesc) t_TaskDesc->color = looks[s].desc;
  Show(hasClaimTag, _state == DailyTaskState::HasClaim);
  for (auto* l : lbl_reward)
    if (l) l->color = looks[s].reward;
}

bool UI_DailyTaskItem::ClaimBtnClick() {
  if (!dailyTaskDefinition) return false;
  const DailyTaskDefinition d = *dailyTaskDefinition;
  RefreshItem();  // items may have been used since the row was drawn
  if (_state != DailyTaskState::Finish) return false;
  // The claim is saved first; the rewards follow in the same step, so a second press (or a stop in
  // between) never pays twice.
  if (!DailyTaskSystem::Instance()->TryCompleteDailyTask(d.LocationID)) return false;
  std::vector<MergeRewardItem> items;
  // Battle-pass score is no item: it goes straight to the pass, and the other rewards are gathered
  // for a single grant.
  for (auto& r : d.rewardItemList) {
    if (r.name == DailyTaskDefinition::kBattlePassScore) {
      DailyTaskLinks::Get().addExpByCompleteDailyTask(r.num);
    } else {
      items.push_back(r);
    }
  }
  if (GameManager::Exists() && !items.empty())
    GameManager::Instance()->GiveRewardItem(items, "DailyTaskReward", engine::Vector3{0, 0, 0}, GameManager::kMainLine);
  if (d.taskType == DailyTaskType::Collect && d.maxRateProgress > 0) {
    // The task asked for that many pieces: all of them are handed in.
    std::vector<MergeRewardItem> pieces{MergeRewardItem(d.targetPrefab, d.maxRateProgress, "")};
    MergeLevelManager::Instance().RemoveDateFromMap(CountBoard(), &pieces, true);
  }
  // Runs after the save and the hand-in so that the row picks up the claimed state, which the sort
  // below needs to move it to the bottom.
  RefreshItem();
  if (uIPanel_DailyTask) {
    uIPanel_DailyTask->SortRefreshItems();
    // The score icon starts from the first reward's place, or from the row itself if that is
    // missing.
    engine::Vector3 from = !rewardTran.empty() && rewardTran[0] ? rewardTran[0]->position() : transform()->position();
    uIPanel_DailyTask->RefreshSlider(from);
  }
  return true;
}

void UI_DailyTaskItem::GotoBtnClick() {
  if (dailyTaskDefinition && uIPanel_DailyTask) uIPanel_DailyTask->OpenWhichUI(dailyTaskDefinition->taskType);
}
