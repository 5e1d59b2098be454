/*
 * Shows the milestone ladder of a branch season or a festival, with its points, a countdown and a
 * button into the board. The board type travels in the panel data; SetUp reads it and takes points
 * and ladder from BranchSystem for branch boards or from FestivalLinks for the others, then hands
 * the ladder to the scroll controller. Once updateTag is set, Tick refreshes the time left about
 * once a second and closes the panel when it runs out. A season reset closes it too.
 */
#include "progress/branch/UIPanel_BranchRedeem.h"

#include "core/AssetSystem.h"
#include "core/BoardText.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "game/BoardPanelHooks.h"
#include "game/MyTimer.h"
#include "progress/TaskGoalsManager.h"
#include "progress/branch/BranchRedeemCell.h"
#include "progress/branch/BranchSystem.h"
#include "progress/branch/FestivalLinks.h"
#include "ui/UISystem.h"

namespace tw = engine::tween;

// Accepts the typed data first, then falls back to parsing the unique id, so data of another class
// can still name a board: "levelType:7" gives the board with value 7. A null pointer, another
// prefix or a tail that isn't a number gives none.
MergeLevelType BoardOfPanelData(const Torvel::UI::UIDataBase* data) {
  if (!data) return MergeLevelType::none;
  if (auto* d = dynamic_cast<const UIPanelData_BranchRedeem*>(data)) return d->levelType;
  const std::string& id = data->DataUniqueID;
  const std::string prefix = "levelType:";
  int32_t v = 0;
  if (id.rfind(prefix, 0) == 0 && BoardText::TryInt(id.substr(prefix.size()), v)) return static_cast<MergeLevelType>(v);
  return MergeLevelType::none;
}

namespace {
void Show(engine::Component* c, bool on) {
  if (c && c->gameObject()->activeSelf() != on) c->gameObject()->SetActive(on);
}
// The board panel is up on this board.
bool InPlay(MergeLevelType board) {
  auto& active = BoardPanelHooks::Get().isMergePanelActive;
  return active && active() && MergeLevelManager::Instance().CurrentLevelType == board;
}
// Null means the board has no festival title; SetUp then leaves the title text untouched.
// BranchTitle follows the same rule.
const char* FestivalTitle(MergeLevelType t) {
  switch (t) {
    case MergeLevelType::halloween:
      return "Obj/Festival/Festival1Title";
    case MergeLevelType::christmas:
      return "Obj/Festival/Festival2Title";
    case MergeLevelType::lover:
      return "Obj/Festival/Festival3Title";
    case MergeLevelType::thanksgiving:
      return "Obj/Festival/Festival4Title";
    case MergeLevelType::newYear:
      return "Obj/Festival/Festival5Title";
    default:
      return nullptr;
  }
}
const char* BranchTitle(MergeLevelType t) {
  switch (t) {
    case MergeLevelType::branch1:
      return "Obj/SpurLine/SpurLine1Title";
    case MergeLevelType::branch_halloween:
      return "Obj/SpurLine/SpurLine2Title";
    case MergeLevelType::branch_christmas:
      return "Obj/SpurLine/SpurLine3Title";
    case MergeLevelType::branch_SpurLine4:
      return "Obj/SpurLine/SpurLine4Title";
    case MergeLevelType::branch_SpurLine5:
      return "Obj/SpurLine/SpurLine5Title";
    case MergeLevelType::branch_SpurLine6:
      return "Obj/SpurLine/SpurLine6Title";
    case MergeLevelType::branch_SpurLine7:
      return "Obj/SpurLine/SpurLine7Title";
    case MergeLevelType::branch_SpurLine8:
      return "Obj/SpurLine/SpurLine8Title";
    default:
      return nullptr;
  }
}
}  // namespace

// --- the list --------------------------------------------------------------------------------

void BranchRedeemScrollController::Register() {
  if (engine::ScriptRegistry::Find("BranchRedeemScrollController")) return;
  engine::ScriptRegistry::Register<BranchRedeemScrollController>("BranchRedeemScrollController")
      .Bind("content", &BranchRedeemScrollController::content)
      .Field("preloadStart", &BranchRedeemScrollController::preloadStart)
      .Field("preloadEnd", &BranchRedeemScrollController::preloadEnd);
}

void BranchRedeemScrollController::Awake() {
  scrollRect = GetComponent<engine::ScrollRect>();
}

// Rebuilds the list from its own copy of the ladder; a null ladder counts as empty. Cells are kept
// between calls and matched to milestones by index, so a second opening with the same number of
// rows creates nothing new.
void BranchRedeemScrollController::SetData(const std::vector<BranchRewardDefinition>* ladder, MergeLevelType board) {
  _data = ladder ? *ladder : std::vector<BranchRewardDefinition>{};
  curLevelType = board;
  for (size_t i = 0; i < _data.size(); ++i) {
    // Covers both a list that has grown and a cell destroyed since the last call; the latter is
    // replaced in its own slot so that indexes still match the ladder.
    if (i >= cells.size() || !cells[i]) {
      engine::GameObject* go = AssetSystem::Instance()->Instantiate("BranchRedeemCell", content);
      auto* c = go ? go->GetComponent<BranchRedeemCell>() : nullptr;
      if (go) go->set_name("Cell_" + std::to_string(i));
      if (i >= cells.size())
        cells.emplace_back(c);
      else
        cells[i] = engine::Ref<BranchRedeemCell>(c);
    }
    if (BranchRedeemCell* c = cells[i].get()) {
      c->gameObject()->SetActive(true);
      // Each cell also gets its neighbours, with null before the first milestone and after the
      // last.
      c->SetData(_data[i], i > 0 ? &_data[i - 1] : nullptr, i + 1 < _data.size() ? &_data[i + 1] : nullptr, board);
    }
  }
  // A shorter ladder leaves cells over. They are hidden, not destroyed, and serve the next longer
  // one.
  for (size_t i = _data.size(); i < cells.size(); ++i)
    if (cells[i]) cells[i]->gameObject()->SetActive(false);
  // The content height is computed from the row count, so hidden cells add no empty space to
  // scroll through.
  if (content) content->sizeDelta = {content->sizeDelta.x, kCellHeight * static_cast<float>(_data.size())};
  // A vertical position of 1 is the top of the list and 0 the bottom.
  if (scrollRect) scrollRect->set_verticalNormalizedPosition(1);
}

// Turns a row index into a scroll position, counted from the top. In a ladder of seven rows, index
// 3 gives 1 - 3/6 = 0.5, the middle. Fewer than two rows leave nothing to scroll and would divide
// by zero. SetData must have run first, as the row count comes from its copy.
void BranchRedeemScrollController::JumpToCurrentData(int32_t index) {
  if (!scrollRect || _data.size() < 2) return;
  float target = 1.0f - static_cast<float>(index) / static_cast<float>(_data.size() - 1);
  engine::Ref<engine::ScrollRect> sr(scrollRect);
  auto v = std::make_shared<float>(scrollRect->verticalNormalizedPosition());
  tw::To([v] { return *v; },
         [v, sr](float x) {
           *v = x;
           if (sr) sr->set_verticalNormalizedPosition(x);
         },
         std::max(0.0f, std::min(1.0f, target)), 0.25f)
      .SetEase(tw::Ease::OutSine)
      .SetTarget(scrollRect);
}

// --- the panel -------------------------------------------------------------------------------

void UIPanel_BranchRedeem::Register() {
  BranchRedeemScrollController::Register();
  if (engine::ScriptRegistry::Find("UIPanel_BranchRedeem")) return;
  engine::ScriptRegistry::Register<UIPanel_BranchRedeem>("UIPanel_BranchRedeem")
      .Bind("t_Title", &UIPanel_BranchRedeem::t_Title)
      .Bind("t_PointsLabel", &UIPanel_BranchRedeem::t_PointsLabel)
      .Bind("t_Points", &UIPanel_BranchRedeem::t_Points)
      .Bind("t_TimeLeft", &UIPanel_BranchRedeem::t_TimeLeft)
      .Bind("btn_Enter", &UIPanel_BranchRedeem::btn_Enter)
      .Bind("t_Enter", &UIPanel_BranchRedeem::t_Enter)
      .Bind("t_CannotEnter", &UIPanel_BranchRedeem::t_CannotEnter)
      .Bind("btn_Close", &UIPanel_BranchRedeem::btn_Close)
      .Bind("scrollController", &UIPanel_BranchRedeem::scrollController);
}

void UIPanel_BranchRedeem::Open(MergeLevelType board) {
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_BranchRedeem>(board));
}

void UIPanel_BranchRedeem::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_BranchRedeem> self(this);
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
  if (btn_Enter)
    btn_Enter->onClick.AddListener([self] {
      if (self) self->Enter();
    });
  // A season reset makes the displayed ladder and points stale, so the panel closes instead of
  // refreshing in place.
  resetSub_ = BranchSystem::Instance()->refreshByReset.Add([self] {
    if (self) UISystem::Instance()->HideUI(self.get());
  });
}

// The content is set up before the first wait, and the scroll to the current milestone comes after
// the opening and a further quarter second. The panel can be destroyed during a wait, hence the
// checks before its members are used again.
engine::Routine UIPanel_BranchRedeem::OnShowUI() {
  engine::Ref<UIPanel_BranchRedeem> self(this);
  SetUp();
  co_await engine::NextFrame{};
  if (!self) co_return;
  co_await UIPanelBase::OnShowUI();
  co_await engine::WaitForSeconds{0.25f};
  if (!self) co_return;
  if (MergeLevelManager::IsBranch(curLevelType)) {
    int32_t index = BranchSystem::Instance()->GetCurrentIndex();
    // Index 0 needs no scrolling, as SetData has already put the list at the top.
    if (index > 0 && scrollController) scrollController->JumpToCurrentData(index);
  }
}

engine::Routine UIPanel_BranchRedeem::OnHideUI() {
  co_await UIPanelBase::OnHideUI();
  updateTag = false;
}

// Fills the panel for the board named in its data. Branch boards are gated by player level for
// entry and close at once when no season is open; other boards go through the festival slots.
void UIPanel_BranchRedeem::SetUp() {
  curLevelType = BoardOfPanelData(UIPanelData.get());
  // Starts above the one-second threshold so that the first Tick writes the countdown at once
  // instead of leaving the old text up for a second.
  updateInterval = 1.1f;
  if (t_PointsLabel) t_PointsLabel->text = GameTerms::Get("Obj/SpurLine/SpurLine1Button1");
  if (t_Enter) t_Enter->text = GameTerms::Get("Obj/Dungeon/ButtonText2");
  if (t_CannotEnter) t_CannotEnter->text = GameTerms::Format("Obj/Chain/EctypeDescribe2", "6");
  BranchSystem* b = BranchSystem::Instance();
  int32_t board = static_cast<int32_t>(curLevelType);
  if (MergeLevelManager::IsBranch(curLevelType)) {
    bool canEnter = TaskGoalsManager::Instance()->curLevelIndex >= b->Remote_UnlockLevel;
    Show(btn_Enter, canEnter);
    Show(t_CannotEnter, !canEnter);
    if (const char* title = BranchTitle(curLevelType))
      if (t_Title) t_Title->text = GameTerms::Get(title);
    if (!b->GetIsOpen()) {
      UISystem::Instance()->HideUI(this);
      return;
    }
    if (t_Points) t_Points->text = std::to_string(b->branchPoint);
    updateTag = true;
    updateInterval = 1.1f;
    if (scrollController) scrollController->SetData(b->GetRewardsList(), curLevelType);
    return;
  }
  // Entry needs the festival to be open and active, while the list below needs it only to be open.
  // An open but inactive festival therefore still shows its score and ladder, without the enter
  // button.
  bool open = FestivalLinks::OpenAndActive(board);
  Show(btn_Enter, open);
  Show(t_CannotEnter, !open);
  if (const char* title = FestivalTitle(curLevelType))
    if (t_Title) t_Title->text = GameTerms::Get(title);
  if (!FestivalLinks::Open(board)) return;
  if (t_Points) t_Points->text = std::to_string(FestivalLinks::Score(board));
  updateTag = true;
  updateInterval = 1.1f;
  if (scrollController) scrollController->SetData(FestivalLinks::Ladder(board), curLevelType);
}

void UIPanel_BranchRedeem::Update() {
  Tick(engine::Time::deltaTime);
}

// Adds up frame time and acts when the sum passes one second. With 1.1 at the start and a frame of
// 0.02, the sum is 1.12: the text is written and 0.12 is carried over.
void UIPanel_BranchRedeem::Tick(float deltaTime) {
  if (!updateTag) return;
  updateInterval += deltaTime;
  if (updateInterval <= 1) return;
  // Subtracting keeps the remainder, so the refresh rate doesn't drift with frame length.
  updateInterval -= 1;
  engine::DateTimeOffset end;
  if (MergeLevelManager::IsBranch(curLevelType)) {
    end = BranchSystem::Instance()->Branch_EndTime;
  } else {
    auto& f = FestivalLinks::Get().festivalEndTime;
    // With the slot unset the end is the minimum date, which leaves no time and closes the panel.
    end = f ? f(static_cast<int32_t>(curLevelType)) : engine::DateTimeOffset::MinValue();
  }
  // Festivals are measured against the same server-corrected clock as seasons.
  engine::TimeSpan left = end - BranchSystem::Now();
  if (left.Ticks() > 0) {
    if (t_TimeLeft) t_TimeLeft->text = MyTimer::ReturnTextUntilSecond_MaxShowTwo(left);
  } else {
    // Cleared before hiding, so later frames don't ask for the hide again while the panel is
    // closing.
    updateTag = false;
    UISystem::Instance()->HideUI(this);
  }
}

// If the board is already being played, closing the panel is enough to return to it. A festival
// that is no longer open and active isn't entered, but the panel still closes.
void UIPanel_BranchRedeem::Enter() {
  if (!InPlay(curLevelType)) {
    int32_t board = static_cast<int32_t>(curLevelType);
    if (MergeLevelManager::IsBranch(curLevelType)) {
      BranchSystem::Instance()->EnterGame();
    } else if (FestivalLinks::OpenAndActive(board)) {
      MergeLevelManager::Instance().ShowMergePanelByDungeonType(curLevelType);
    }
  }
  UISystem::Instance()->HideUI(this);
}
