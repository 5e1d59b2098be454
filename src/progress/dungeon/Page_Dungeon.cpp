// Sections:
//   DungeonItem
//   BranchItem
//   Page_Dungeon

#include "progress/dungeon/Page_Dungeon.h"

#include <algorithm>
#include <mutex>

#include "board/panels/ShowItemInfo.h"
#include "core/AssetSystem.h"
#include "core/AudioHooks.h"
#include "core/GameTerms.h"
#include "core/SystemMonoEvent.h"
#include "engine/GameObject.h"
#include "engine/MainThread.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Texture.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "game/MyTimer.h"
#include "game/TimeManager.h"
#include "progress/ProgressArt.h"
#include "progress/TaskGoalsManager.h"
#include "progress/branch/BranchSystem.h"
#include "progress/daily/DailyActiveSystem.h"
#include "progress/daily/UI_Panel_Daily.h"
#include "progress/dungeon/DungeonSystem.h"
#include "progress/dungeon/SideBoardLinks.h"
#include "sdk/SaveUtils.h"
#include "ui/UI_Manager.h"

using engine::GameObject;
using engine::Transform;
namespace tw = engine::tween;

namespace {
// The text fields are prefab bindings and may be missing, so the null test lets the refresh
// methods write their labels without checking each field first.
void SetText(engine::Text* t, const std::string& s) {
  if (t) t->text = s;
}
// Compares with activeSelf first, so repeated refreshes make no SetActive call when the state is
// already right. A null object is ignored.
void Show(GameObject* g, bool on) {
  if (g && g->activeSelf() != on) g->SetActive(on);
}
void Show(engine::Component* c, bool on) {
  if (c) Show(c->gameObject(), on);
}
// Walks from the last child to the first because each destroy can shrink the list being walked;
// going forward would skip children or run past the end. CreatRewardItems relies on the slot being
// empty before it draws the new picture.
void ClearChildren(Transform* t) {
  if (!t) return;
  auto& kids = t->children();
  for (size_t i = kids.size(); i-- > 0;) engine::Object::DestroyImmediate(kids[i].get());
}
// On an empty key, a missing image or a sprite that can't be loaded it returns false and leaves
// the current picture in place.
bool LoadSprite(const std::string& key, engine::Image* img) {
  if (key.empty() || !img) return false;
  // A key without a picture file draws from the art table.
  auto s = engine::Sprites::Load(key);
  if (!s) return false;
  img->sprite = s;
  return true;
}
void SetBlur(GameObject* blur, bool on) {
  Show(blur, on);
}
int32_t LevelIndex() {
  return TaskGoalsManager::Instance()->curLevelIndex;
}

// InitTotalBranch uses this list to drop the previous season's entry from saveBranchDic. A branch
// board left out of it would keep its old entry after a season change, pointing at the cell the
// new season reuses.
constexpr MergeLevelType kBranchBoards[] = {MergeLevelType::branch1,          MergeLevelType::branch_christmas,
                                            MergeLevelType::branch_SpurLine4, MergeLevelType::branch_SpurLine5,
                                            MergeLevelType::branch_SpurLine6, MergeLevelType::branch_SpurLine7,
                                            MergeLevelType::branch_SpurLine8, MergeLevelType::branch_halloween};
// The order is a priority: InitTotalBranch gives a cell to the first open festival and stops. With
// halloween and christmas both open, halloween is the one set up.
constexpr MergeLevelType kFestivals[] = {MergeLevelType::halloween, MergeLevelType::christmas, MergeLevelType::lover,
                                         MergeLevelType::thanksgiving, MergeLevelType::newYear};

struct Pics {
  const char* bg;
  const char* title;
};
// Gives the sprite keys for a cell's background and title bar. A seasonal branch shares its art
// with the festival of the same theme, a branch without its own case gets the general pair, and
// anything else gets two nulls. The two keys are set or null together, so testing bg covers both.
Pics PicturesOf(MergeLevelType t) {
  using T = MergeLevelType;
  switch (t) {
    case T::branch_halloween:
      return {"RemoteAtlas_Halloween[Dungeons_Activity_Bg1]", "RemoteAtlas_Halloween[FloorTitle3]"};
    case T::branch_christmas:
      return {"RemoteAtlas_Christmas[Christmas_Bg2]", "RemoteAtlas_Christmas[FloorTitle4]"};
    case T::branch_SpurLine4:
      return {"UISpriteAtlas_Merge[BGMergeSpurLine4]", "UISpriteAtlas_Merge[FloorTitle]"};
    case T::branch_SpurLine5:
      return {"UISpriteAtlas_Merge[BGMergeSpurLine5]", "UISpriteAtlas_Merge[FloorTitle]"};
    case T::branch_SpurLine6:
      return {"UISpriteAtlas_Merge[BGMergeSpurLine6]", "UISpriteAtlas_Merge[FloorTitle]"};
    case T::branch_SpurLine7:
      return {"UISpriteAtlas_Merge[BGMergeSpurLine7]", "UISpriteAtlas_Merge[FloorTitle]"};
    case T::branch_SpurLine8:
      return {"UISpriteAtlas_Merge[BGMergeSpurLine8]", "UISpriteAtlas_Merge[FloorTitle]"};
    case T::halloween:
      return {"RemoteAtlas_Halloween[Dungeons_Activity_Bg1]", "RemoteAtlas_Halloween[FloorTitle3]"};
    case T::christmas:
      return {"RemoteAtlas_Christmas[Christmas_Bg2]", "RemoteAtlas_Christmas[FloorTitle4]"};
    case T::lover:
      return {"RemoteAtlas_Lover[Dungeons_Activity_Bg3]", "RemoteAtlas_Lover[FloorTitle5]"};
    case T::thanksgiving:
      return {"RemoteAtlas_Thanksgiving[Dungeons_Activity_Bg3]", "RemoteAtlas_Thanksgiving[FloorTitle6]"};
    case T::newYear:
      return {"RemoteAtlas_newYear[Dungeons_Activity_Bg3]", "RemoteAtlas_newYear[FloorTitle7]"};
    default:
      if (MergeLevelManager::IsBranch(t))
        return {"UISpriteAtlas_Merge[Dungeons_Activity_Bg]", "UISpriteAtlas_Merge[FloorTitle]"};
      return {nullptr, nullptr};
  }
}
// The number goes into the text keys, so branch_SpurLine4 reads "Obj/SpurLine/SpurLine4Title".
// Boards without a case, branch1 among them, use number 1.
int32_t SpurLineNumber(MergeLevelType t) {
  using T = MergeLevelType;
  switch (t) {
    case T::branch_halloween:
      return 2;
    case T::branch_christmas:
      return 3;
    case T::branch_SpurLine4:
      return 4;
    case T::branch_SpurLine5:
      return 5;
    case T::branch_SpurLine6:
      return 6;
    case T::branch_SpurLine7:
      return 7;
    case T::branch_SpurLine8:
      return 8;
    default:
      return 1;
  }
}
// Zero means the board has no festival texts; RefreshLanguageText then leaves title and
// description untouched rather than building a key with number 0.
int32_t FestivalNumber(MergeLevelType t) {
  using T = MergeLevelType;
  switch (t) {
    case T::halloween:
      return 1;
    case T::christmas:
      return 2;
    case T::lover:
      return 3;
    case T::thanksgiving:
      return 4;
    case T::newYear:
      return 5;
    default:
      return 0;
  }
}
// The level from which the branch season shows, as the play page reads it.
int32_t BranchOpenLevel() {
  return BranchSystem::Instance()->Remote_UnlockLevel;
}
}  // namespace

// --- DungeonItem ---------------------------------------------------------------------------------------------------

void DungeonItem::Register() {
  // Page_Dungeon::Register calls this too, so the once flag keeps a second call from registering
  // the script again. The bound names are plain strings: renaming a member does not change them,
  // and the compiler can't check them.
  static std::once_flag once;
  std::call_once(once, [] {
    using P = DungeonItem;
    engine::ScriptRegistry::Register<P>("DungeonItem")
        .Bind("blurEffect", &P::blurEffect)
        .Bind("img_bg", &P::img_bg)
        .Bind("text_title", &P::text_title)
        .Bind("text_des", &P::text_des)
        .Bind("btn_entText", &P::btn_entText)
        .Bind("btn_noEntText", &P::btn_noEntText)
        .Bind("btn_enter", &P::btn_enter)
        .Bind("btn_noEnter", &P::btn_noEnter)
        .Bind("finishTag", &P::finishTag)
        .Bind("t_Complete", &P::t_Complete)
        .Bind("effect_Finish", &P::effect_Finish)
        .Bind("rewardRoot", &P::rewardRoot);
  });
}

void DungeonItem::Start() {
  // The callback may run after the cell is destroyed, so it holds a Ref and tests it instead of
  // using a bare this.
  engine::Ref<DungeonItem> self(this);
  UI_Manager::RegisterRefreshEvent(
      gameObject(),
      [self](const std::string&) {
        if (self) self->RefreshLanguageText();
      },
      "RefreshEvent_LanguageChanged");
}

// The entry point for filling a cell, for first use and for reuse alike. Cells are reused by
// index, so the definition may differ from the last one and everything shown is redrawn from these
// two fields.
void DungeonItem::SetData(const DungeonDefinition* def, DungeonState state) {
  mDef = def;
  mState = state;
  RefreshUI();
}

// Shows one of three layouts: locked has the description and the disabled button, unlock has the
// enter button, finished has the tag. Parts that need a definition are skipped while mDef is null,
// but the visibility still follows mState.
void DungeonItem::RefreshUI() {
  if (mDef) LoadSprite(mDef->GetBg(mState), img_bg);
  Show(text_des, mState == DungeonState::locked);
  Show(btn_enter, mState == DungeonState::unlock);
  Show(btn_noEnter, mState == DungeonState::locked);
  Show(finishTag, mState == DungeonState::finished);
  SetBlur(blurEffect, mState == DungeonState::locked || mState == DungeonState::unlock);
  if (rewardRoot) {
    Show(rewardRoot, mState != DungeonState::locked);
    auto* g = rewardRoot->GetComponent<engine::CanvasGroup>();
    if (g) {
      // A fade from an earlier refresh may still be running. It has to be stopped before alpha
      // returns to 1, or it would go on fading the rewards of a cell that is no longer finished.
      tw::Kill(g);
      g->set_alpha(1);
      // The rewards of a finished dungeon stay active and fade out over 0.8 seconds. A later
      // SetData in the same state starts again from full alpha.
      if (mState == DungeonState::finished) tw::Fade(g, 0.0f, 0.8f);
    }
  }
  RefreshLanguageText();
  if (mDef) {
    RegisterBtnEvent();
    CreatRewardItems(mDef->ItemRewardList);
  }
}

// Runs from RefreshUI and from the language event, so it must work from the stored fields alone.
// The later writes to btn_noEntText override the default set first: finished has its own text, and
// locked names the chapter, so an unlockChapter of 3 puts "3" into the format.
void DungeonItem::RefreshLanguageText() {
  SetText(btn_entText, GameTerms::Get("Obj/Dungeon/ButtonText2"));
  SetText(btn_noEntText, GameTerms::Get("Obj/Dungeon/ButtonText2"));
  SetText(t_Complete, GameTerms::Get("Obj/Chain/EctypeDescribe11"));
  if (mState == DungeonState::finished) SetText(btn_noEntText, GameTerms::Get("Obj/Chain/DairyTaskButton2"));
  if (!mDef) return;
  if (mState == DungeonState::locked)
    SetText(btn_noEntText, GameTerms::Format("Obj/Chain/EctypeDescribe2", std::to_string(mDef->unlockChapter)));
  SetText(text_des, GameTerms::Get(mDef->GetDescription(mState)));
  SetText(text_title, GameTerms::Get(mDef->GetTitle(mState)));
}

void DungeonItem::RegisterBtnEvent() {
  // RefreshUI comes here on each SetData with a definition. Without the bound flag a refreshed
  // cell would collect listeners, and one click would open the board several times.
  if (bound || !btn_enter) return;
  bound = true;
  engine::Ref<DungeonItem> self(this);
  btn_enter->onClick.AddListener([self] {
    // Reads the definition and state at the time of the click, not at binding. A cell refilled
    // with another dungeon therefore opens the right board, and a click after the state has
    // changed does nothing.
    if (!self || !self->mDef || self->mState != DungeonState::unlock) return;
    core::AudioHooks::Get().haptic(false);
    // Leaving the board comes back to this page.
    SideBoardLinks::Get().setReturnPage(4);
    MergeLevelManager::Instance().ShowMergePanelByDungeonType(self->mDef->type);
    engine::MainThread::Post(
        [self] {
          if (self) self->DelayRefresh();
        },
        1000);
  });
}

// Raises the event that the cells listen to, so their texts are set again; pictures, buttons and
// rewards are not redrawn by it.
void DungeonItem::DelayRefresh() {
  UI_Manager::InvokeRefreshEvent("", "RefreshEvent_LanguageChanged");
}

// Fills the reward slots, whose child names count from 1 while the list counts from 0: list[0]
// goes into "item1". With three rewards, item4 and item5 are hidden. A reward without a matching
// slot in the prefab is passed over.
void DungeonItem::CreatRewardItems(const std::vector<MergeRewardItem>& list) {
  if (mState == DungeonState::locked) {
    Show(rewardRoot, false);
    return;
  }
  if (!rewardRoot) return;
  Show(rewardRoot, true);
  // The layout has room for five; the slots past the list stay empty and hidden.
  for (size_t i = list.size(); i < 5; ++i)
    if (Transform* spare = rewardRoot->transform()->Find("item" + std::to_string(i + 1)))
      Show(spare->gameObject(), false);
  for (size_t i = 0; i < list.size(); ++i) {
    Transform* item = rewardRoot->transform()->Find("item" + std::to_string(i + 1));
    if (!item) continue;
    Show(item->gameObject(), true);
    Transform* shadow = item->Find("img_shadow");
    if (!shadow) continue;
    // The cell is filled again on each refresh; without clearing, the new picture would be laid
    // over the old one.
    ClearChildren(shadow);
    if (auto* info = item->gameObject()->GetComponent<engine::Button>())
      ShowItemInfo::Bind(info, list[i].ShowRewardPrefabName(), false);
    ProgressArt::Picture(list[i].ShowRewardPrefabName(), shadow, 100);
    // The amount appears from two upwards: num 3 gives "x3", num 1 gives an empty text, which also
    // wipes the number left by an earlier reward in this slot.
    if (Transform* num = item->Find("num"))
      if (auto* t = num->gameObject()->GetComponent<engine::Text>())
        t->text = list[i].num > 1 ? "x" + std::to_string(list[i].num) : std::string();
  }
}

void DungeonItem::PlayEffect() {
  if (!effect_Finish) return;
  // Switching off first makes the effect start from the beginning even if it is still active from
  // an earlier call. The posted call holds a Ref to the effect object, as it may be gone by the
  // time it is switched off.
  effect_Finish->SetActive(false);
  effect_Finish->SetActive(true);
  engine::Ref<GameObject> fx(effect_Finish);
  engine::MainThread::Post(
      [fx] {
        if (fx) fx->SetActive(false);
      },
      1500);
}

// --- BranchItem ----------------------------------------------------------------------------------------------------

void BranchItem::Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    using P = BranchItem;
    engine::ScriptRegistry::Register<P>("BranchItem")
        .Bind("blurEffect", &P::blurEffect)
        .Bind("img_outline", &P::img_outline)
        .Bind("img_bg", &P::img_bg)
        .Bind("img_Title", &P::img_Title)
        .Bind("text_title", &P::text_title)
        .Bind("text_des", &P::text_des)
        .Bind("btn_entText", &P::btn_entText)
        .Bind("btn_noEntText", &P::btn_noEntText)
        .Bind("btn_enter", &P::btn_enter)
        .Bind("btn_noEnter", &P::btn_noEnter)
        .Bind("text_countDown", &P::text_countDown);
  });
}

void BranchItem::Start() {
  engine::Ref<BranchItem> self(this);
  UI_Manager::RegisterRefreshEvent(
      gameObject(),
      [self](const std::string&) {
        if (self) self->RefreshLanguageText();
      },
      "RefreshEvent_LanguageChanged");
  // The season's change and its reset both move the end time.
  auto* branch = BranchSystem::Instance();
  // SetTimeOffset works out the countdown from the current season data at once, instead of waiting
  // for the next one-second step in Update.
  resetSub_ = branch->RefreshBranchEvent.Add([self] {
    if (self) self->SetTimeOffset();
  });
  seasonResetSub_ = branch->refreshByReset.Add([self] {
    if (self) self->SetTimeOffset();
  });
  if (btn_enter)
    btn_enter->onClick.AddListener([self] {
      if (self) self->OnEnter();
    });
}

// A branch cell has two uses: while tasks remain unclaimed it enters the game, and once all are
// claimed the click dismisses the cell. A festival cell opens its board, provided RefreshBranch
// has set the page and the festival is open at that moment.
void BranchItem::OnEnter() {
  core::AudioHooks::Get().haptic(false);
  auto& l = SideBoardLinks::Get();
  if (MergeLevelManager::IsBranch(levelType)) {
    bool all = BranchSystem::Instance()->ClaimedAllTask();
    if (!all) {
      BranchSystem::Instance()->EnterGame();
      return;
    }
    engine::Ref<BranchItem> self(this);
    tw::MoveLocalX(transform(), -400, 0.4f).SetEase(tw::Ease::OutCubic).OnComplete([self] {
      // While this flag is true, RefreshBranch leaves the cell's active state alone. Clearing it
      // as the slide ends puts the cell back under the normal rule, which hides it when all tasks
      // are claimed, so the next refresh does not bring it back.
      SaveUtils::SetBool("Is_Show_Branch", false);
      if (self) self->gameObject()->SetActive(false);
    });
  } else if (page_Dungeon && l.festivalIsOpen(static_cast<int32_t>(levelType))) {
    MergeLevelManager::Instance().ShowMergePanelByDungeonType(levelType);
  }
}

// Points the cell at a board and redraws it. The open and active flags are read first because the
// texts and buttons below depend on them. The branch part sets isOpen but not isActive, which
// keeps the value it already holds.
void BranchItem::RefreshBranch(Page_Dungeon* page, MergeLevelType type) {
  page_Dungeon = page;
  levelType = type;
  auto& l = SideBoardLinks::Get();
  Pics pics = PicturesOf(type);
  if (MergeLevelManager::IsBranch(type)) {
    isOpen = BranchSystem::Instance()->GetIsOpen();
    LoadSprite(pics.bg ? pics.bg : "", img_bg);
    LoadSprite(pics.title ? pics.title : "", img_Title);
    // With the flag unset, the cell shows when tasks remain, the player's level has reached the
    // unlock level and the season is active. With an unlock level of 5, level 4 hides it and level
    // 5 shows it.
    if (!SaveUtils::GetBool("Is_Show_Branch", false)) {
      bool all = BranchSystem::Instance()->ClaimedAllTask();
      bool active = BranchSystem::Instance()->IsActive();
      // The same unlock level as the play page's branch entry.
      gameObject()->SetActive(!all && LevelIndex() >= BranchOpenLevel() && active);
    }
  } else if (MergeLevelManager::IsFestivalBranch(type)) {
    int32_t t = static_cast<int32_t>(type);
    isOpen = l.festivalIsOpen(t);
    isActive = l.festivalIsActive(t);
    if (pics.bg) {
      LoadSprite(pics.bg, img_bg);
      LoadSprite(pics.title, img_Title);
    }
  }
  RefreshLanguageText();
  SetTimeOffset();
  RefreshState();
}

// Depends on levelType, isOpen and isActive as RefreshBranch last stored them, but asks afresh
// whether all tasks are claimed, since that decides between the enter text and the completed text.
void BranchItem::RefreshLanguageText() {
  auto& l = SideBoardLinks::Get();
  SetText(btn_noEntText, GameTerms::Get("Obj/Dungeon/ButtonText2"));
  if (MergeLevelManager::IsBranch(levelType)) {
    if (!isOpen)
      SetText(btn_noEntText, GameTerms::Format("Obj/Chain/EctypeDescribe2", std::to_string(BranchOpenLevel())));
    std::string n = std::to_string(SpurLineNumber(levelType));
    SetText(text_title, GameTerms::Get("Obj/SpurLine/SpurLine" + n + "Title"));
    SetText(text_des, GameTerms::Get("Obj/SpurLine/SpurLine" + n + "Describe"));
    bool all = BranchSystem::Instance()->ClaimedAllTask();
    SetText(btn_entText, GameTerms::Get(all ? "Obj/Chain/EctypeDescribe11" : "Obj/Dungeon/ButtonText2"));
  } else if (MergeLevelManager::IsFestivalBranch(levelType)) {
    int32_t t = static_cast<int32_t>(levelType);
    if (!isActive) SetText(btn_noEntText, GameTerms::Format("Obj/Chain/EctypeDescribe2", "6"));
    bool all = l.festivalClaimedAll(t);
    SetText(btn_entText, GameTerms::Get(all ? "Obj/Festival/Festival1Btn" : "Obj/Dungeon/ButtonText2"));
    if (int32_t n = FestivalNumber(levelType)) {
      SetText(text_title, GameTerms::Get("Obj/Festival/Festival" + std::to_string(n) + "Title"));
      SetText(text_des, GameTerms::Get("Obj/Festival/Festival" + std::to_string(n) + "Describe"));
    }
  }
}

void BranchItem::SetTimeOffset() {
  auto& l = SideBoardLinks::Get();
  // Starting from the minimum date means a festival without an end-time callback counts as over,
  // which takes the hiding path below.
  engine::DateTimeOffset end = engine::DateTimeOffset::MinValue();
  if (MergeLevelManager::IsBranch(levelType)) {
    end = BranchSystem::Instance()->Branch_EndTime;
  } else if (l.festivalEndTime) {
    end = l.festivalEndTime(static_cast<int32_t>(levelType));
  }
  engine::DateTimeOffset now = TimeManager::UtcNow();
  // Branch boards are left out of this test: after their end Update may still write the completed
  // text into the same label, so it must not be hidden here.
  if (!MergeLevelManager::IsBranch(levelType) && end.UtcTicks() <= now.UtcTicks()) {
    Show(text_countDown, false);
    return;
  }
  leftTime = engine::TimeSpan(end.UtcTicks() - now.UtcTicks());
  SetText(text_countDown, MyTimer::ReturnTextUntilSecond_MaxShowTwo(leftTime));
}

// Turns the two flags into visibility. Entering needs both isOpen and isActive, and the two
// buttons use opposite conditions, so one of them shows at a time. The countdown is hidden through
// its parent, which takes its surroundings along.
void BranchItem::RefreshState() {
  SetBlur(blurEffect, !isOpen);
  Show(img_outline, !isOpen);
  if (text_countDown && text_countDown->transform()->parent())
    Show(text_countDown->transform()->parent()->gameObject(), isOpen);
  Show(btn_noEnter, !isOpen || !isActive);
  Show(btn_enter, isOpen && isActive);
}

void BranchItem::Update() {
  if (!text_countDown) return;
  timer += engine::Time::deltaTime;
  if (timer < 1) return;
  // Takes off one second instead of resetting to zero, so the remainder is kept: 0.7 plus a frame
  // of 0.4 gives 1.1, and 0.1 carries over. Resetting would make the steps drift later.
  timer -= 1;
  auto& l = SideBoardLinks::Get();
  engine::DateTimeOffset now = TimeManager::UtcNow();
  if (MergeLevelManager::IsBranch(levelType)) {
    engine::DateTimeOffset end = BranchSystem::Instance()->Branch_EndTime;
    leftTime = engine::TimeSpan(end.UtcTicks() - now.UtcTicks());
    bool all = BranchSystem::Instance()->ClaimedAllTask();
    if (leftTime.Ticks() > 0)
      SetText(text_countDown, MyTimer::ReturnTextUntilSecond_MaxShowTwo(leftTime));
    else if (all && isOpen)
      SetText(text_countDown, GameTerms::Get("Obj/Chain/EctypeDescribe11"));
    bool open = BranchSystem::Instance()->GetIsOpen();
    // A season can open or close while the page is on screen. Redrawing on a change alone updates
    // buttons and blur without touching them each second.
    if (open != isOpen) {
      isOpen = open;
      RefreshState();
    }
  } else {
    int32_t t = static_cast<int32_t>(levelType);
    engine::DateTimeOffset end = l.festivalEndTime ? l.festivalEndTime(t) : engine::DateTimeOffset::MinValue();
    leftTime = engine::TimeSpan(end.UtcTicks() - now.UtcTicks());
    SetText(text_countDown, MyTimer::ReturnTextUntilSecond_MaxShowTwo(leftTime));
    isOpen = l.festivalIsOpen(t);
  }
}

// --- Page_Dungeon --------------------------------------------------------------------------------------------------

void Page_Dungeon::Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    using P = Page_Dungeon;
    engine::ScriptRegistry::Register<P>("Page_Dungeon")
        .Bind("layout", &P::layout)
        .Bind("dungeonScroll", &P::dungeonScroll)
        .Bind("dungeonItem", &P::dungeonItem);
  });
  // The page creates both kinds of cell and fetches their scripts with GetComponent, so
  // registering the page registers them too.
  DungeonItem::Register();
  BranchItem::Register();
}

// Subscribes to the events that change the page, then builds its three groups. The daily entry,
// the branch cells and the dungeon cells all go under the same layout, so the order of these calls
// matters for how they are stacked.
void Page_Dungeon::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<Page_Dungeon> self(this);
  auto* dungeons = DungeonSystem::Instance();
  completeSub_ = dungeons->CheckDungeonEventByComplete.Add([self] {
    // The routine runs on SystemMonoEvent rather than on the page, so it can still be waiting when
    // the page is gone; that is why it tests its own Ref after each wait.
    if (self) Torvel::Common::SystemMonoEvent::Instance()->StartCoroutine(self->RefreshDungeonUIByComplete());
  });
  openSub_ = dungeons->CheckDungeonEventByOpen.Add([self] {
    if (self) self->RefreshDungeonUI();
  });
  auto& links = SideBoardLinks::Get();
  festivalSub_ = links.refreshFestival.Add([self] {
    if (self) self->RefreshTotalBranch();
  });
  // A season change can bring a different board, so the cell must first be assigned to it and then
  // refreshed. The festival event above refreshes existing cells without creating new ones.
  auto rebuildBranch = [self] {
    if (!self) return;
    self->InitTotalBranch();
    self->RefreshTotalBranch();
  };
  branchSub_ = BranchSystem::Instance()->RefreshBranchEvent.Add(rebuildBranch);
  branchResetSub_ = BranchSystem::Instance()->refreshByReset.Add(rebuildBranch);
  // The daily event has one refresh callback; the page joins whoever holds it already.
  auto* daily = DailyActiveSystem::Instance();
  auto before = daily->refreshDaily;
  daily->refreshDaily = [before, self] {
    if (before) before();
    if (self) self->InitDailyAcitve();
  };
  InitDailyAcitve();
  InitTotalBranch();
  InitDungeonUI();
}

// Creates the daily entry at most once while dailyGo lives and afterwards just switches it on or
// off, so the refresh callback can call this repeatedly without adding duplicates.
void Page_Dungeon::InitDailyAcitve() {
  auto* daily = DailyActiveSystem::Instance();
  if (!daily) return;
  if (!dailyGo) dailyGo = AssetSystem::Instance()->Instantiate("DailyGoItem", layout);
  if (!dailyGo) return;
  auto* item = dailyGo->GetComponent<DailyGoItem>();
  if (daily->GetNoComplete() && item) {
    dailyGo->SetActive(true);
    item->Init();
  } else {
    dailyGo->SetActive(false);
  }
}

BranchItem* Page_Dungeon::BranchCellOf(MergeLevelType t) {
  for (auto& [k, v] : saveBranchDic)
    if (k == t) return v.get();
  return nullptr;
}

// Replaces the cell of a board already listed, so a board has one entry. This matters because
// RefreshTotalBranch walks the entries and their count feeds the scroll position.
void Page_Dungeon::SetBranchCell(MergeLevelType t, BranchItem* cell) {
  for (auto& [k, v] : saveBranchDic)
    if (k == t) {
      v = cell;
      return;
    }
  saveBranchDic.emplace_back(t, cell);
}

void Page_Dungeon::InitTotalBranch() {
  if (!go) go = AssetSystem::Instance()->Instantiate("BranchItem", layout);
  MergeLevelType board = BranchSystem::Instance()->SeasonBoard();
  BranchItem* cell = go ? go->GetComponent<BranchItem>() : nullptr;
  if (cell && MergeLevelManager::IsBranch(board)) {
    cell->RefreshBranch(this, board);
    // All branch seasons share the one cell in go. Going from branch_SpurLine4 to branch_SpurLine5
    // removes the old key before the new one is added; otherwise RefreshTotalBranch would refresh
    // the same cell for both boards and the scroll calculation would count it twice.
    saveBranchDic.erase(std::remove_if(saveBranchDic.begin(), saveBranchDic.end(),
                                       [](auto& e) {
                                         return std::find(std::begin(kBranchBoards), std::end(kBranchBoards),
                                                          e.first) != std::end(kBranchBoards);
                                       }),
                        saveBranchDic.end());
    SetBranchCell(board, cell);
  } else if (go) {
    go->SetActive(false);
  }
  for (MergeLevelType f : kFestivals) {
    if (!SideBoardLinks::Get().festivalIsOpen(static_cast<int32_t>(f))) continue;
    // A festival that already has a cell keeps it, so calling this again on a season change
    // refreshes that cell instead of stacking another.
    BranchItem* fc = BranchCellOf(f);
    if (!fc)
      if (GameObject* made = AssetSystem::Instance()->Instantiate("BranchItem", layout))
        fc = made->GetComponent<BranchItem>();
    if (!fc) break;
    fc->RefreshBranch(this, f);
    fc->transform()->SetAsFirstSibling();
    SetBranchCell(f, fc);
    break;
  }
}

void Page_Dungeon::RefreshTotalBranch() {
  for (auto& [k, v] : saveBranchDic)
    if (v) v->RefreshBranch(this, k);
}

DungeonItem* Page_Dungeon::MakeDungeonCell() {
  if (!dungeonItem) return nullptr;
  GameObject* made = engine::GameObject::Instantiate(*dungeonItem, layout);
  if (!made) return nullptr;
  // The callers switch the template off before copying, so the copy is switched on here. Its place
  // in dungeonItemList is the index by which later refreshes find it.
  made->SetActive(true);
  DungeonItem* cell = made->GetComponent<DungeonItem>();
  dungeonItemList.emplace_back(cell);
  return cell;
}

void Page_Dungeon::InitDungeonUI() {
  if (dungeonItem) dungeonItem->SetActive(false);
  for (auto& [t, state] : DungeonSystem::Instance()->GetCurrentDungeonState())
    if (const DungeonDefinition* def = DungeonDefinition::Find(t))
      if (DungeonItem* cell = MakeDungeonCell()) cell->SetData(def, state);
}

// Reuses cells by position and makes new ones when the list has grown. Dungeons without a
// definition do not advance i, just as InitDungeonUI makes no cell for them, so positions keep
// matching.
void Page_Dungeon::RefreshDungeonUI() {
  if (dungeonItem) dungeonItem->SetActive(false);
  size_t i = 0;
  auto states = DungeonSystem::Instance()->GetCurrentDungeonState();
  for (auto& [t, state] : states) {
    const DungeonDefinition* def = DungeonDefinition::Find(t);
    if (!def) continue;
    DungeonItem* cell = i < dungeonItemList.size() ? dungeonItemList[i].get() : MakeDungeonCell();
    if (cell) cell->SetData(def, state);
    ++i;
  }
}

// Finds the layout's y that brings the completed dungeon near the middle of the view. It counts
// 500 for a branch cell, 494 for a dungeon cell and s between cells; H is the view height, T and P
// the padding. countedBefore receives the number of dungeons ahead of the completed one, or the
// full count if it isn't listed.
float Page_Dungeon::ScrollTarget(int32_t B, const std::vector<MergeLevelType>& dungeons, MergeLevelType completed,
                                 float s, float H, float T, float P, int32_t* countedBefore) {
  float a = s * static_cast<float>(B - 1) + 500.0f * static_cast<float>(B);
  int32_t k = 0;
  for (MergeLevelType t : dungeons) {
    a += 494;
    if (t == completed) break;
    a += s;
    ++k;
  }
  if (countedBefore) *countedBefore = k;
  float N = static_cast<float>(dungeons.size());
  float total = s * (static_cast<float>(B) + N - 1) + 500.0f * static_cast<float>(B) + 494.0f * N;
  float view = H - T - P;
  // With B 1, s 20, H 1000, T and P 50 and three dungeons, the total is 2042 and the view 900.
  // Completing the second gives a = 1508, between 500 and 1592, so the result is 1008. The third
  // gives 2022 and is held at the end, 1142. Near the top the result is held at 0.
  if (a <= H / 2) return 0;
  if (a >= total - view / 2) return total - view;
  return a - H / 2;
}

// Plays the completion in steps: wait, scroll to the dungeon, play the effect on its cell, then
// redraw the cell as it now stands. Until that last step the cell keeps its earlier look, so the
// effect comes before the change.
engine::Routine Page_Dungeon::RefreshDungeonUIByComplete() {
  engine::Ref<Page_Dungeon> self(this);
  if (dungeonItem) dungeonItem->SetActive(false);
  // A copy, not a reference, because the list is used after the wait and the system may have
  // changed its own by then.
  auto states = DungeonSystem::Instance()->GetCurrentDungeonState();
  co_await engine::WaitForSeconds{1.0f};
  if (!self) co_return;
  MergeLevelType done = DungeonSystem::Instance()->completeType;
  std::vector<MergeLevelType> order;
  for (auto& [t, st] : states) order.push_back(t);
  float spacing = 0, top = 0, bottom = 0, H = 0;
  if (layout)
    if (auto* g = layout->gameObject()->GetComponent<engine::VerticalLayoutGroup>()) {
      spacing = g->spacing;
      top = static_cast<float>(g->padding.top);
      bottom = static_cast<float>(g->padding.bottom);
    }
  if (dungeonScroll) H = dungeonScroll->rectTransform()->rect().height;
  int32_t k = 0;
  float y = ScrollTarget(static_cast<int32_t>(saveBranchDic.size()), order, done, spacing, H, top, bottom, &k);
  if (layout) {
    engine::Vector3 p = layout->localPosition();
    layout->set_localPosition({p.x, y, p.z});
  }
  // Gives the new scroll position a frame to take effect before the effect starts.
  co_await engine::NextFrame{};
  // k equals the number of dungeons when the completed one was not found; this check then ends the
  // routine instead of indexing past the cells.
  if (!self || k >= static_cast<int32_t>(dungeonItemList.size())) co_return;
  if (auto& cell = dungeonItemList[static_cast<size_t>(k)]) cell->PlayEffect();
  co_await engine::WaitForSeconds{1.5f};
  if (!self) co_return;
  if (const DungeonDefinition* def = DungeonDefinition::Find(done))
    if (auto& cell = dungeonItemList[static_cast<size_t>(k)])
      cell->SetData(def, DungeonSystem::Instance()->StateOf(done));
}
