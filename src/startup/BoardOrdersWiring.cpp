/*
 * Lets the board's order strip work with a UI_TaskItem card through the UI_TaskItemBase interface.
 * The installed function finds such a row on a game object or adds an adapter to it; the adapter
 * forwards calls to the card, then copies the card's fields into its own.
 */
#include "startup/BoardOrdersWiring.h"

#include "board/panels/BoardPanelLinks.h"
#include "board/panels/UI_TaskItemBase.h"
#include "engine/GameObject.h"
#include "progress/orders/UI_TaskItem.h"

namespace {
// The strip's view of an order card: forwards to the card and mirrors its completeness flags.
class TaskRowAdapter : public UI_TaskItemBase {
 public:
  engine::Ref<UI_TaskItem> row;

  // The base's fields are copies, so this must follow every forwarded call that may change the
  // card. A change made directly on the card shows here only after the next such call; if the card
  // is gone, the last values stay.
  void Mirror() {
    if (!row) return;
    taskId = row->taskId;
    isComplete = row->isComplete;
    isCompletePart = row->isCompletePart;
    isCompletebeforeRefresh = row->isCompletebeforeRefresh;
    pointBranchTrans = row->pointBranchTrans;
    loveItemTrans = row->loveItemTrans;
  }
  void InitMainLineItem(const std::string& id) override {
    if (row) row->InitMainLineItem(id);
    Mirror();
  }
  void RefreshMainLineItem() override {
    if (row) row->RefreshMainLineItem();
    Mirror();
  }
  void InitPiontBranchItem() override {
    if (row) row->InitPiontBranchItem();
    Mirror();
  }
  void RefreshPiontBranchItem() override {
    if (row) row->RefreshPiontBranchItem();
    Mirror();
  }
  std::shared_ptr<engine::Sprite> ReturnHeadIcon() override { return row ? row->ReturnHeadIcon() : nullptr; }
  std::string ReturndDalogueText() override { return row ? row->ReturndDalogueText() : std::string(); }
  std::vector<MergeRewardItem> ReturnRewardItem() override {
    return row ? row->ReturnRewardItem() : std::vector<MergeRewardItem>{};
  }
};
}  // namespace

void BoardOrdersWiring::Install() {
  BoardPanelLinks& b = BoardPanelLinks::Get();
  b.taskRowOf = [](engine::GameObject* go) -> UI_TaskItemBase* {
    if (!go) return nullptr;
    // Checked first so that asking again for the same card returns the adapter added earlier
    // instead of adding a second.
    if (auto* own = go->GetComponent<UI_TaskItemBase>()) return own;
    auto* row = go->GetComponent<UI_TaskItem>();
    if (!row) return nullptr;
    auto* a = go->AddComponent<TaskRowAdapter>();
    // Only the link is set here; the fields are first copied when an Init or Refresh call runs
    // Mirror.
    a->row = row;
    return a;
  };
}
