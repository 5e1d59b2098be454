/*
 * Draws one milestone of a points ladder with its rewards and runs its claim button, for branch
 * boards and festival boards alike. SetData copies the milestone and its two neighbours; once
 * Start has run, RefreshUI reads points and claims, lets Compute reduce them to a view and
 * switches bars, marks, buttons and reused reward items to match. Branch boards answer from
 * BranchSystem, other boards through FestivalLinks. Claim records first, pays second, then raises
 * BranchRedeem_Refresh so that neighbouring cells also update the marks that depend on this goal.
 */
#include "progress/branch/BranchRedeemCell.h"

#include "board/model/MergeItemDefinition.h"
#include "board/panels/ShowItemInfo.h"
#include "core/AssetSystem.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/GameManager.h"
#include "game/ProgressHooks.h"
#include "progress/ProgressArt.h"
#include "progress/branch/BranchSystem.h"
#include "progress/branch/FestivalLinks.h"
#include "ui/UI_Manager.h"

namespace {
// Touches the object only when its state really changes, so repeated refreshes cause no needless
// SetActive calls; null is ignored, which lets callers pass optional prefab parts.
void Show(engine::GameObject* g, bool on) {
  if (g && g->activeSelf() != on) g->SetActive(on);
}
void Show(engine::Component* c, bool on) {
  if (c) Show(c->gameObject(), on);
}
// Decides only which icon RefreshUI loads for the reached marks: Icons[exp] for these boards,
// Icons[star] for others. BranchSetup lists the same boards by number for SubEXP, so the two lists
// have to change together.
bool IsPointBranch(MergeLevelType t) {
  return t == MergeLevelType::branch_SpurLine4 || t == MergeLevelType::branch_SpurLine5 ||
         t == MergeLevelType::branch_SpurLine6 || t == MergeLevelType::branch_SpurLine7 ||
         t == MergeLevelType::branch_SpurLine8;
}
engine::Transform* Child(engine::Transform* t, const std::string& path) {
  return t ? t->Find(path) : nullptr;
}
template <class C>
C* ComponentAt(engine::Transform* t, const std::string& path) {
  engine::Transform* c = Child(t, path);
  return c ? c->gameObject()->GetComponent<C>() : nullptr;
}
}  // namespace

// --- one reward ------------------------------------------------------------------------------

void BranchRedeemRewardItem::Register() {
  if (engine::ScriptRegistry::Find("BranchRedeemRewardItem")) return;
  engine::ScriptRegistry::Register<BranchRedeemRewardItem>("BranchRedeemRewardItem")
      .Bind("normalBg", &BranchRedeemRewardItem::normalBg)
      .Bind("rareBg", &BranchRedeemRewardItem::rareBg)
      .Bind("itemRoot", &BranchRedeemRewardItem::itemRoot)
      .Bind("t_Count", &BranchRedeemRewardItem::t_Count)
      .Bind("btn_Info", &BranchRedeemRewardItem::btn_Info);
}

// Can be called again on the same item, since the cell reuses its items: the previous icon is
// destroyed before the new one is made. A rareFlag of 0 shows the normal backing and 1 the rare
// one; other values hide both.
void BranchRedeemRewardItem::SetData(const MergeRewardItem& reward, int32_t rareFlag, MergeLevelType board) {
  mType = board;
  Show(normalBg, rareFlag == 0);
  Show(rareBg, rareFlag == 1);
  std::string name = reward.ShowRewardPrefabName();
  if (itemIcon) engine::Object::Destroy(itemIcon.get());
  itemIcon = engine::Ref<engine::GameObject>(ProgressArt::Picture(name, itemRoot, 110));
  if (itemIcon) {
    itemIcon->transform()->set_localPosition({0, 0, 0});
    itemIcon->transform()->set_localScale({1, 1, 1});
  }
  shownName = name;
  if (t_Count) t_Count->text = "x" + std::to_string(reward.num);
  // Looked up by reward.name, not by the picture name used above; without an item definition the
  // info button stays hidden.
  hasItem = MergeItemDefinition::Find(reward.name) != nullptr;
  Show(btn_Info, hasItem);
  if (hasItem && btn_Info) ShowItemInfo::Bind(btn_Info, reward.name, false);
}

// --- one milestone ---------------------------------------------------------------------------

void BranchRedeemCell::Register() {
  if (engine::ScriptRegistry::Find("BranchRedeemCell")) return;
  engine::ScriptRegistry::Register<BranchRedeemCell>("BranchRedeemCell")
      .Bind("highlightBg", &BranchRedeemCell::highlightBg)
      .Bind("joint", &BranchRedeemCell::joint)
      .Bind("jointUpHighlight", &BranchRedeemCell::jointUpHighlight)
      .Bind("jointDownHighlight", &BranchRedeemCell::jointDownHighlight)
      .Bind("t_Goal", &BranchRedeemCell::t_Goal)
      .Bind("firstBar", &BranchRedeemCell::firstBar)
      .Bind("segmentBar", &BranchRedeemCell::segmentBar)
      .Bind("rewardGroup", &BranchRedeemCell::rewardGroup)
      .Bind("btn_Received", &BranchRedeemCell::btn_Received)
      .Bind("btn_Claim", &BranchRedeemCell::btn_Claim)
      .Bind("btn_BelowGoal", &BranchRedeemCell::btn_BelowGoal)
      .Bind("t_Received", &BranchRedeemCell::t_Received)
      .Bind("t_Claim", &BranchRedeemCell::t_Claim)
      .Bind("t_BelowGoal", &BranchRedeemCell::t_BelowGoal)
      .Bind("claimedMark", &BranchRedeemCell::claimedMark);
}

void BranchRedeemCell::Awake() {
  // The marks are found by child path instead of a Bind entry. Index 0 is the not-reached mark, 1
  // the claimed one and 2 the claimable one; a missing child leaves null, which RefreshUI
  // tolerates.
  for (size_t i = 0; i < 3; ++i) {
    jointMarks[i] = ComponentAt<engine::Image>(transform(), "jointMarks/mark_" + std::to_string(i));
    lastMarks[i] = ComponentAt<engine::Image>(transform(), "lastMarks/mark_" + std::to_string(i));
  }
}

void BranchRedeemCell::Start() {
  // Set before the first draw so that later SetData calls redraw at once; a SetData before Start
  // only stores its values, which this RefreshUI then shows.
  isStart = true;
  RefreshUI();
  engine::Ref<BranchRedeemCell> self(this);
  if (btn_Claim)
    btn_Claim->onClick.AddListener([self] {
      if (self) self->Claim();
    });
  UI_Manager::RegisterRefreshEvent(
      gameObject(),
      [self](const std::string&) {
        if (self) self->RefreshUI();
      },
      "BranchRedeem_Refresh");
}

void BranchRedeemCell::OnDestroy() {
  UI_Manager::UnRegisterRefreshEvent(gameObject());
}

void BranchRedeemCell::SetData(const BranchRewardDefinition& m, const BranchRewardDefinition* prev,
                               const BranchRewardDefinition* next, MergeLevelType board) {
  // Copies are kept, so the cell does not depend on how long the caller's rows live. A null prev
  // marks the first cell of the ladder and a null next the last one, and RefreshUI picks its
  // layout from that.
  mData = m;
  preData = prev ? std::optional<BranchRewardDefinition>(*prev) : std::nullopt;
  nextData = next ? std::optional<BranchRewardDefinition>(*next) : std::nullopt;
  curLevelType = board;
  if (t_Received) t_Received->text = GameTerms::Get("Obj/SpurLine/Reward/Btn2");
  if (t_Claim) t_Claim->text = GameTerms::Get("Obj/SpurLine/Reward/Btn1");
  if (t_BelowGoal) t_BelowGoal->text = GameTerms::Get("Obj/SpurLine/Reward/Btn1");
  if (isStart) RefreshUI();
}

int32_t BranchRedeemCell::Points() const {
  if (MergeLevelManager::IsBranch(curLevelType)) return BranchSystem::Instance()->branchPoint;
  return FestivalLinks::Score(static_cast<int32_t>(curLevelType));
}

bool BranchRedeemCell::Claimed(int32_t goal) const {
  if (MergeLevelManager::IsBranch(curLevelType)) return BranchSystem::Instance()->IsRewardClaimed(goal);
  auto& f = FestivalLinks::Get().isRewardClaimed;
  return f && f(static_cast<int32_t>(curLevelType), goal, false);
}

// With goal 200 after goal 100, 150 points fill (150 - 100) / (200 - 100) = 0.5 of the segment,
// and 100 points or fewer give 0. The first cell divides by its own goal, and a goal of 0 counts
// as full, which avoids dividing by zero. A recorded claim counts only while the goal is reached,
// so exactly one of claimed, claimable and not reached holds.
BranchRedeemCell::View BranchRedeemCell::Compute(int32_t P, int32_t G, int32_t Q, bool hasPrev, bool claimed) {
  View v;
  v.reached = P >= G;
  v.claimed = v.reached && claimed;
  v.claimable = v.reached && !claimed;
  if (hasPrev)
    v.segment = P <= Q ? 0.0f : static_cast<float>(P - Q) / static_cast<float>(G - Q);
  else
    v.segment = G != 0 ? static_cast<float>(P) / static_cast<float>(G) : 1.0f;
  return v;
}

void BranchRedeemCell::RefreshUI() {
  int32_t P = Points();
  int32_t G = mData.goalPoint;
  bool hasPrev = preData.has_value();
  int32_t Q = hasPrev ? preData->goalPoint : 0;
  View v = Compute(P, G, Q, hasPrev, Claimed(G));

  bool pointBoard = IsPointBranch(curLevelType);
  auto reachedSprite = engine::Sprites::Load(pointBoard ? "Icons[exp]" : "Icons[star]");
  auto belowSprite = engine::Sprites::Load("Icons[Lock]");
  for (size_t i = 0; i < jointMarks.size(); ++i)
    if (jointMarks[i]) jointMarks[i]->sprite = i == 0 ? belowSprite : reachedSprite;
  for (auto* m : lastMarks)
    if (m) m->sprite = belowSprite;

  Show(highlightBg, v.claimable);
  if (t_Goal) t_Goal->text = std::to_string(G);
  // The joint, its marks and the segment bar describe the step from the previous milestone, so
  // they need one; the first cell uses firstBar instead.
  if (hasPrev) {
    Show(joint, true);
    bool prevReached = P >= Q;
    bool prevClaimed = v.reached && Claimed(Q);
    Show(jointUpHighlight, prevReached && !prevClaimed);
    Show(jointDownHighlight, v.claimable);
    Show(firstBar, false);
    Show(segmentBar, true);
    if (segmentBar) segmentBar->set_value(v.segment);
    Show(jointMarks[0], !prevReached);
    Show(jointMarks[1], prevReached && prevClaimed);
    Show(jointMarks[2], prevReached && !prevClaimed);
  } else {
    Show(joint, false);
    Show(segmentBar, false);
    Show(firstBar, true);
    if (firstBar) firstBar->set_value(v.segment);
    for (auto* m : jointMarks) Show(m, false);
  }
  // Only the last cell draws end marks, since for the others the next cell's joint shows this
  // milestone's state.
  bool last = !nextData.has_value();
  Show(lastMarks[0], last && !v.reached);
  Show(lastMarks[1], last && v.claimed);
  Show(lastMarks[2], last && v.claimable);

  for (size_t i = 0; i < mData.rewardDataList.size(); ++i) {
    // Items are reused by index: a missing or destroyed one is instantiated, the rest are
    // refilled. If instantiation fails, a null entry keeps the indexes aligned and is tried again
    // at the next refresh.
    if (i >= rewardItemList.size() || !rewardItemList[i]) {
      engine::GameObject* go = AssetSystem::Instance()->Instantiate("BranchRedeemRewardItem", rewardGroup);
      auto* item = go ? go->GetComponent<BranchRedeemRewardItem>() : nullptr;
      if (i >= rewardItemList.size())
        rewardItemList.emplace_back(item);
      else
        rewardItemList[i] = engine::Ref<BranchRedeemRewardItem>(item);
    }
    if (auto* item = rewardItemList[i].get()) {
      int32_t rare = i < mData.rewardRareNumList.size() ? mData.rewardRareNumList[i] : 0;
      item->SetData(mData.rewardDataList[i], rare, curLevelType);
      item->gameObject()->SetActive(true);
    }
  }
  // A cell that held five rewards and now has three hides items 3 and 4 and keeps them for reuse.
  for (size_t i = mData.rewardDataList.size(); i < rewardItemList.size(); ++i)
    if (rewardItemList[i]) rewardItemList[i]->gameObject()->SetActive(false);

  Show(btn_Received, v.claimed);
  Show(claimedMark, v.claimed);
  Show(btn_Claim, v.claimable);
  Show(btn_BelowGoal, !v.reached);
}

void BranchRedeemCell::Claim() {
  int32_t G = mData.goalPoint;
  GameManager* gm = GameManager::Exists() ? GameManager::Instance() : nullptr;
  if (MergeLevelManager::IsBranch(curLevelType)) {
    // Recorded and credited in this one step; a claim that records nothing pays nothing.
    if (BranchSystem::Instance()->ClaimReward(G) && gm)
      gm->GiveRewardItem(mData.rewardDataList, "branchReward", engine::Vector3::zero(), GameManager::kMainLine);
  } else {
    int32_t board = static_cast<int32_t>(curLevelType);
    auto& claim = FestivalLinks::Get().claimReward;
    if (claim && claim(board, G, false)) {
      std::vector<MergeRewardItem> grant;
      for (auto& r : mData.rewardDataList) {
        // The background is not granted as an item: it is applied through the festival skin hook
        // and left out of the list handed to GameManager.
        if (r.ShowRewardPrefabName() == "MainBG_F01") {
          FestivalLinks::Get().setFestivalSkin(board);
          continue;
        }
        grant.push_back(r);
      }
      // Each festival's claims carry that festival's own name.
      if (gm)
        gm->GiveRewardItem(grant, MergeLevelTypeName(curLevelType), engine::Vector3::zero(), GameManager::kMainLine);
      UI_Manager::InvokeRefreshEvent("", "RefreshEvent_LanguageChanged");
    }
  }
  // Raised even when the claim was refused, and only after the recording above, so that cells
  // redraw from the claim state as it now stands.
  UI_Manager::InvokeRefreshEvent("", "BranchRedeem_Refresh");
  ProgressHooks::Get().refreshTaskItem();
}
