// Sections:
//   set-up - the page's events, registration, buttons and their clicks
//   view - the background, texts and language
//   chests - the level, star and chapter chests
//   reward flight - the rewards flying to the counters

#include "shell/Page_Play.h"

#include <cmath>

#include "board/model/MergeLevelManager.h"
#include "core/AssetSystem.h"
#include "core/DoAnimTools.h"
#include "core/GameTerms.h"
#include "core/SystemMonoEvent.h"
#include "core/VibrateSystem.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Texture.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/PlayerData.h"
#include "progress/AchievementManager.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SaveUtils.h"
#include "shell/ShellNeighbours.h"
#include "ui/UINeighbours.h"
#include "ui/UISystem.h"
#include "ui/UI_Manager.h"

using engine::Vector2;
using engine::Vector3;

namespace {
// Runs the landing page: it wires the buttons, keeps the chest widgets in step with saved
// progress, draws the skin's background and flies reward copies across the screen. OnInitUI
// registers named refresh events, binds the clicks and does a first full refresh; later refreshes
// arrive through those events. The chest methods take the next unclaimed row from the saved
// last-claimed id and compare it with the level or the star count. RefreshChapterChest is a
// coroutine that hands its closing step to the reward flight, so the bar moves when the first copy
// lands. Work that can outlast the page holds a Ref and tests it before touching members.
int32_t LevelIndex() {
  auto& f = ShellNeighbours::Get().curLevelIndex;
  return f ? f() : 1;
}
void SetText(engine::Text* t, const std::string& s) {
  if (t) t->text = s;
}
// Calls SetActive only when the state really changes, so repeated refreshes do not switch objects
// needlessly; a null object is ignored.
void Show(engine::GameObject* go, bool on) {
  if (go && go->activeSelf() != on) go->SetActive(on);
}
void Open(const char* panel, UIShowLayer layer) {
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>(panel, layer));
}
void Sound() {
  UINeighbours::PlayEffect(&AudioClipSO::Button);
}
// The next chest is the row after the last claimed one: with nothing saved this asks for row 1,
// after claiming row 4 it asks for row 5. False means there is no such row or the hook is not set,
// and then the callers do not use the chapter value.
bool NextChapter(int32_t& chapter) {
  auto& f = ShellNeighbours::Get().chapterReward;
  return f && f(SaveUtils::GetInt("ChapterRewardLastGotId", 0) + 1, chapter);
}
// Same rule as NextChapter for the star rows. The save key ends in "ID" here and in "Id" there;
// both spellings are part of the saved data, so changing one would lose the player's claimed
// position.
bool NextStar(int32_t& starCount) {
  auto& f = ShellNeighbours::Get().starReward;
  return f && f(SaveUtils::GetInt("StarRewardLastGotID", 0) + 1, starCount);
}
// Kills the running swing first, so that repeated refreshes do not stack several loops on one
// icon. Killing leaves the icon at whatever angle it had reached, which is why switching off also
// sets the rotation back to zero.
void ChestIdle(engine::Transform* icon, bool on) {
  if (!icon) return;
  engine::tween::Kill(icon);
  if (on) {
    engine::tween::RotateZ(icon, 8, 0.4f)
        .SetLoops(-1, engine::tween::LoopType::Yoyo)
        .SetEase(engine::tween::Ease::InOutSine);
  } else {
    icon->set_localEulerAngles({0, 0, 0});
  }
}
// A festival or branch redeem request: the panel learns its board kind from the request id.
void OpenBranchRedeem(int32_t levelType) {
  auto data = std::make_shared<UIPanelDataBase>("UIPanel_BranchRedeem", UIShowLayer::Popup);
  data->SetUniqueID("levelType:" + std::to_string(levelType));
  UISystem::Instance()->ShowUI(data);
}
bool FestivalOpen(int32_t t) {
  return ShellNeighbours::isFestivalOpen(t);
}
}  // namespace

// --- set-up --------------------------------------------------------------------------------------

engine::Event<>& Page_Play::refreshDailyTaskRedPoint() {
  // The event is built on the first call and shared by all callers, so it can be subscribed to
  // before any page exists and does not depend on static initialisation order.
  static engine::Event<> e;
  return e;
}
engine::Event<>& Page_Play::refreshBattlepassRedPoint() {
  static engine::Event<> e;
  return e;
}
engine::Event<bool>& Page_Play::checkIsHasSlider() {
  static engine::Event<bool> e;
  return e;
}

void Page_Play::Register() {
  // Makes a second call harmless: the class is bound once, however often Register runs. The
  // strings below are lookup names separate from the C++ members, so renaming a member does not
  // rename its binding. The tab-bar titles are not bound here because the main menu fills them.
  if (engine::ScriptRegistry::Find("Page_Play")) return;
  engine::ScriptRegistry::Register<Page_Play>("Page_Play")
      .Bind("trans_Spine", &Page_Play::trans_Spine)
      .Bind("text_startGame", &Page_Play::text_startGame)
      .Bind("chapterBoxReadyObj", &Page_Play::chapterBoxReadyObj)
      .Bind("text_chapterBoxOpen", &Page_Play::text_chapterBoxOpen)
      .Bind("slider_chapter", &Page_Play::slider_chapter)
      .Bind("text_curLevelCount", &Page_Play::text_curLevelCount)
      .Bind("text_goalLevelCount", &Page_Play::text_goalLevelCount)
      .Bind("chapterBoxClosedObj", &Page_Play::chapterBoxClosedObj)
      .Bind("text_chapterBoxName", &Page_Play::text_chapterBoxName)
      .Bind("ani_chapterBoxIcon", &Page_Play::ani_chapterBoxIcon)
      .Bind("starBoxReadyObj", &Page_Play::starBoxReadyObj)
      .Bind("text_starBoxOpen", &Page_Play::text_starBoxOpen)
      .Bind("starBoxClosedObj", &Page_Play::starBoxClosedObj)
      .Bind("text_starBoxName", &Page_Play::text_starBoxName)
      .Bind("slider_star", &Page_Play::slider_star)
      .Bind("text_curStarCount", &Page_Play::text_curStarCount)
      .Bind("text_goalStarCount", &Page_Play::text_goalStarCount)
      .Bind("ani_starBoxIcon", &Page_Play::ani_starBoxIcon)
      .Bind("Btn_Setting", &Page_Play::Btn_Setting)
      .Bind("Btn_Email", &Page_Play::Btn_Email)
      .Bind("Btn_Start", &Page_Play::Btn_Start)
      .Bind("Btn_ChapterChect", &Page_Play::Btn_ChapterChect)
      .Bind("Btn_StarChest", &Page_Play::Btn_StarChest)
      .Bind("btn_ChooseSkin", &Page_Play::btn_ChooseSkin)
      .Bind("btn_Telescope", &Page_Play::btn_Telescope)
      .Bind("arrow", &Page_Play::arrow)
      .Bind("Btn_Novice", &Page_Play::Btn_Novice)
      .Bind("t_Novice", &Page_Play::t_Novice)
      .Bind("t_NoviceTime", &Page_Play::t_NoviceTime)
      .Bind("Btn_DressUp", &Page_Play::Btn_DressUp)
      .Bind("t_DressUp", &Page_Play::t_DressUp)
      .Bind("t_DressUpTime", &Page_Play::t_DressUpTime)
      .Bind("Btn_Gourmet", &Page_Play::Btn_Gourmet)
      .Bind("t_Gourmet", &Page_Play::t_Gourmet)
      .Bind("t_GourmetTime", &Page_Play::t_GourmetTime)
      .Bind("Btn_InAppMessage", &Page_Play::Btn_InAppMessage)
      .Bind("t_InAppMessage", &Page_Play::t_InAppMessage)
      .Bind("t_InAppMessageTime", &Page_Play::t_InAppMessageTime)
      .Bind("Btn_IAMCrossPromotion", &Page_Play::Btn_IAMCrossPromotion)
      .Bind("t_IAMCrossPromotionTime", &Page_Play::t_IAMCrossPromotionTime)
      .Bind("icon_IAMCrossPromotion", &Page_Play::icon_IAMCrossPromotion)
      .Bind("Btn_Offerwall", &Page_Play::Btn_Offerwall)
      .Bind("Btn_CycleGift", &Page_Play::Btn_CycleGift)
      .Bind("t_CycleGiftTime", &Page_Play::t_CycleGiftTime)
      .Bind("Btn_CycleGift3", &Page_Play::Btn_CycleGift3)
      .Bind("t_CycleGiftTime3", &Page_Play::t_CycleGiftTime3)
      .Bind("Btn_SavingPot", &Page_Play::Btn_SavingPot)
      .Bind("t_SavingPot", &Page_Play::t_SavingPot)
      .Bind("Btn_CombinatieGift", &Page_Play::Btn_CombinatieGift)
      .Bind("t_CombinatieGift", &Page_Play::t_CombinatieGift)
      .Bind("Btn_Branch", &Page_Play::Btn_Branch)
      .Bind("t_Branch", &Page_Play::t_Branch)
      .Bind("Btn_Halloween", &Page_Play::Btn_Halloween)
      .Bind("img_Halloween", &Page_Play::img_Halloween)
      .Bind("t_Halloween", &Page_Play::t_Halloween)
      .Bind("t_HalloweenTime", &Page_Play::t_HalloweenTime)
      .Bind("btn_Christmas", &Page_Play::btn_Christmas)
      .Bind("img_Christmas", &Page_Play::img_Christmas)
      .Bind("t_Christmas", &Page_Play::t_Christmas)
      .Bind("t_ChristmasTime", &Page_Play::t_ChristmasTime)
      .Bind("btn_Lover", &Page_Play::btn_Lover)
      .Bind("img_Lover", &Page_Play::img_Lover)
      .Bind("t_Lover", &Page_Play::t_Lover)
      .Bind("t_LoverTime", &Page_Play::t_LoverTime)
      .Bind("btn_Thanksgiving", &Page_Play::btn_Thanksgiving)
      .Bind("img_Thanksgiving", &Page_Play::img_Thanksgiving)
      .Bind("t_Thanksgiving", &Page_Play::t_Thanksgiving)
      .Bind("t_ThanksgivingTime", &Page_Play::t_ThanksgivingTime)
      .Bind("btn_NewYear", &Page_Play::btn_NewYear)
      .Bind("img_NewYear", &Page_Play::img_NewYear)
      .Bind("t_NewYearTime", &Page_Play::t_NewYearTime)
      .Bind("actityTrans", &Page_Play::actityTrans)
      .Bind("boxTrans", &Page_Play::boxTrans)
      .Bind("btn_Daily", &Page_Play::btn_Daily)
      .Bind("img_Daily", &Page_Play::img_Daily)
      .Bind("t_DailyCountDown", &Page_Play::t_DailyCountDown);
}

void Page_Play::OnInitUI() {
  float w = rectTransform()->rect().width;
  // A rect's width is its anchor span plus sizeDelta.x, so the width minus sizeDelta.x gives the
  // span, and the page width minus that span is the sizeDelta that makes the column as wide as the
  // page. With a page of 1080, a rect of 500 and a sizeDelta.x of -100, the span is 600 and the
  // new sizeDelta.x is 480: 600 + 480 = 1080.
  for (engine::RectTransform* r : {actityTrans, boxTrans})
    if (r) r->sizeDelta = {w - (r->rect().width - r->sizeDelta.x), r->sizeDelta.y};
  UIPanelBase::OnInitUI();
  BindButtons();
  engine::Ref<Page_Play> self(this);
  // The handlers passed in capture a raw this, so the wrapper tests the Ref first; an event raised
  // after the page is destroyed then does nothing.
  auto reg = [&](const char* group, std::function<void()> fn) {
    UI_Manager::RegisterRefreshEvent(
        gameObject(),
        [self, fn](const std::string&) {
          if (self) fn();
        },
        group);
  };
  reg("page_Play_RefreshBackground", [this] { RefreshBackground(); });
  // Started on SystemMonoEvent and not on the page, so the routine can resume after the page is
  // gone; RefreshChapterChest tests its own Ref after each wait for that reason.
  reg("page_Play_RefreshChapterChest",
      [this] { Torvel::Common::SystemMonoEvent::Instance()->StartCoroutine(RefreshChapterChest()); });
  reg("page_Play_RefreshStarChest", [this] { RefreshStarChest(); });
  reg("page_Play_OpenBranchRedeem", [] {
    // This lambda must stay free of captures: the closure is a local that dies when the handler
    // returns, while the coroutine is still waiting, and a captured value would be read from the
    // dead closure.
    auto wait = []() -> engine::Routine {
      co_await engine::WaitForSeconds{0.4f};
      // Read after the wait, so the panel follows the board type that is current at that moment
      // and not the one at the time of the event.
      int32_t t = static_cast<int32_t>(MergeLevelManager::Instance().CurrentLevelType);
      auto& n = ShellNeighbours::Get();
      bool isBranch = MergeLevelManager::IsBranch(static_cast<MergeLevelType>(t));
      // A branch has its own open test; every other type must pass the festival test. If the
      // matching test fails, no panel opens.
      if (isBranch ? !n.branchIsOpen() : !FestivalOpen(t)) co_return;
      // Christmas and the New Year sell their luxury track in their own panel (their buttons open
      // it); the ladder would pay both tracks' rewards for one free claim.
      if (t == static_cast<int32_t>(MergeLevelType::christmas) || t == static_cast<int32_t>(MergeLevelType::newYear)) {
        auto data = std::make_shared<UIPanelDataBase>(t == static_cast<int32_t>(MergeLevelType::newYear)
                                                          ? "UIPanel_FestivalRedeem_NewYear"
                                                          : "UIPanel_FestivalRedeem",
                                                      UIShowLayer::Popup);
        data->SetUniqueID("levelType:" + std::to_string(t));
        UISystem::Instance()->ShowUI(data);
        co_return;
      }
      OpenBranchRedeem(t);
    };
    Torvel::Common::SystemMonoEvent::Instance()->StartCoroutine(wait());
  });
  RefrehView();
  // First fill of the chapter bar. It is also needed after RefrehView, because RefreshLevelChest
  // returns before writing the counts when the chest is ready. The goal is chapter + 1, the first
  // level at which the chest opens: at level 3 with chapter 9 the texts read 3 and 10 and the bar
  // stands at 0.3.
  int32_t chapter = 0;
  if (NextChapter(chapter)) {
    int32_t idx = LevelIndex();
    SetText(text_curLevelCount, std::to_string(idx));
    SetText(text_goalLevelCount, std::to_string(chapter + 1));
    if (slider_chapter) slider_chapter->set_value(static_cast<float>(idx) / static_cast<float>(chapter + 1));
  }
  dailySub_ = refreshDailyTaskRedPoint().Add([] {});
  passSub_ = refreshBattlepassRedPoint().Add([] {});
  // Remembers the resting x of the toggle's group; TwennChooseSkinBtn computes both of its end
  // positions from this value, so it has to be taken before the first slide.
  if (btn_Telescope && btn_Telescope->transform()->parent())
    startPosX = btn_Telescope->transform()->parent()->localPosition().x;
}

void Page_Play::BindButtons() {
  engine::Ref<Page_Play> self(this);
  // Attaches one click handler. A button absent from the layout is skipped, and the Ref test
  // protects the raw this that some handlers capture. The click sound, where asked for, plays
  // before the action.
  auto on = [&](engine::Button* b, bool sound, std::function<void()> fn) {
    if (!b) return;
    b->onClick.AddListener([self, sound, fn] {
      if (!self) return;
      if (sound) Sound();
      fn();
    });
  };
  // Several click lambdas keep this reference and use it long after this method has returned, so
  // the object behind Get() has to outlive the buttons.
  auto& n = ShellNeighbours::Get();
  // No sound from the helper here, because OnStartClick plays it itself after the vibration.
  on(Btn_Start, false, [this] { OnStartClick(); });
  on(Btn_ChapterChect, true, [] { Open("UIPanel_LevelRewards", UIShowLayer::TopPopup); });
  on(Btn_StarChest, true, [] { Open("UIPanel_StarRewards", UIShowLayer::TopPopup); });
  on(Btn_Novice, false, [] { ShellNeighbours::openGiftPackageView(); });
  ApplyGiftEntries();
  on(Btn_DressUp, true, [] { Open("UIPanel_DressUpPackage", UIShowLayer::TopResouce); });
  on(Btn_Gourmet, true, [] { Open("UIPanel_GourmetPackage", UIShowLayer::Popup); });
  // The offer is queried again at the moment of the click, so one that has ended while its button
  // was still showing opens nothing. Only the returned bool matters; the filled-in values are
  // dropped. The cross-promotion and cycle-gift clicks work the same way.
  on(Btn_InAppMessage, false, [&n] {
    std::string title;
    engine::DateTimeOffset end;
    bool life = false;
    if (n.inAppMessage(title, end, life)) Open("UIPanel_InAppMessage", UIShowLayer::Popup);
  });
  on(Btn_IAMCrossPromotion, false, [&n] {
    engine::DateTimeOffset end;
    bool claimed = false;
    std::string url;
    if (n.crossPromotion(end, claimed, url)) Open("UIPanel_CrossPromotion", UIShowLayer::Popup);
  });
  on(Btn_CycleGift, false, [&n] {
    engine::DateTimeOffset end;
    if (n.cycleGift(2, end)) Open("UIPanel_CycleGift", UIShowLayer::Popup);
  });
  on(Btn_CycleGift3, false, [&n] {
    engine::DateTimeOffset end;
    if (n.cycleGift(3, end)) Open("UIPanel_CycleGift3", UIShowLayer::Popup);
  });
  on(Btn_Offerwall, false, [] {
    if (auto* sdk = Torvel::NuvaSdk::Instance()) sdk->DisplayOfferwall();
  });
  on(Btn_Branch, true, [&n] {
    if (n.branchIsOpen()) OpenBranchRedeem(7);
  });
  on(btn_ChooseSkin, true, [] { Open("UIPanel_ChooseSkin", UIShowLayer::Popup); });
  on(btn_Telescope, false, [this] { TwennChooseSkinBtn(); });
  on(Btn_Halloween, true, [] {
    if (FestivalOpen(8)) OpenBranchRedeem(8);
  });
  on(btn_Christmas, true, [] {
    if (FestivalOpen(9)) {
      auto data = std::make_shared<UIPanelDataBase>("UIPanel_FestivalRedeem", UIShowLayer::Popup);
      data->SetUniqueID("levelType:9");
      UISystem::Instance()->ShowUI(data);
    }
  });
  on(btn_Lover, true, [] {
    if (FestivalOpen(10)) OpenBranchRedeem(10);
  });
  on(btn_Thanksgiving, true, [] {
    if (FestivalOpen(24)) OpenBranchRedeem(24);
  });
  // Needs no open test of its own: OpenFestivalRedeem checks the festival and picks the panel that
  // belongs to 26.
  on(btn_NewYear, true, [this] { OpenFestivalRedeem(26); });
  on(btn_Daily, true, [] { ShellNeighbours::openDailyPanel(0); });
  on(Btn_Setting, true, [] { Open("UIPanel_Setting", UIShowLayer::Popup); });
  on(Btn_Email, true, [] { Open("UIPanel_Mail", UIShowLayer::Popup); });
  on(Btn_SavingPot, true, [] { Open("UIPanel_SavingPot", UIShowLayer::Popup); });
  on(Btn_CombinatieGift, true, [] { Open("UIPanel_CombinatieGift", UIShowLayer::Popup); });
}

void Page_Play::OnStartClick() {
  VibrateSystem::Haptic(HapticTypes::Selection);
  int32_t idx = LevelIndex();
  // The start event is tracked only when the level differs from the stored one, so pressing Start
  // again on the same level does not count a second start.
  if (PlayerData::CurrentPlayLevel() != idx) {
    PlayerData::set_CurrentPlayLevel(idx);
    AnalyticsUtil::TrackEvent("level_" + std::to_string(idx) + "_start", std::string());
  }
  auto& n = ShellNeighbours::Get();
  // Called before the board panel is shown, so that whatever the hook sets is already in place
  // when the panel opens.
  if (n.setManualEnterMergePanel) n.setManualEnterMergePanel();
  Sound();
  MergeLevelManager::Instance().ShowMergePanelByDungeonType(MergeLevelType::mainLine);
  AchievementManager::Instance()->UpdateAchievement(static_cast<int32_t>(AchievementType::chapter), idx);
}

// Passing 0 means the board type that is current now. A type that is not a festival branch, or
// whose festival is closed, opens nothing; 10 and 26 have panels of their own and the other
// festivals share one.
void Page_Play::OpenFestivalRedeem(int32_t levelType) {
  if (levelType == 0) levelType = static_cast<int32_t>(MergeLevelManager::Instance().CurrentLevelType);
  if (!MergeLevelManager::IsFestivalBranch(static_cast<MergeLevelType>(levelType)) || !FestivalOpen(levelType)) return;
  const char* panel = levelType == 10   ? "UIPanel_FestivalRedeem_Lover"
                      : levelType == 26 ? "UIPanel_FestivalRedeem_NewYear"
                                        : "UIPanel_FestivalRedeem";
  auto data = std::make_shared<UIPanelDataBase>(panel, UIShowLayer::Popup);
  data->SetUniqueID("levelType:" + std::to_string(levelType));
  UISystem::Instance()->ShowUI(data);
}

// --- view ----------------------------------------------------------------------------------------

void Page_Play::TwennChooseSkinBtn() {
  if (!btn_Telescope || !btn_Telescope->transform()->parent()) return;
  engine::Transform* group = btn_Telescope->transform()->parent();
  // The direction is copied before the flag flips, so the completion callback mirrors the arrow
  // for this click even if another click follows. The flag starts true: with a resting x of 300
  // the first click slides the group to 145 and turns the arrow, and the second brings it back to
  // 300.
  bool out = tweenOut;
  tweenOut = !tweenOut;
  engine::Ref<engine::GameObject> arrowRef(arrow);
  // Stops a slide still under way, so that two tweens do not pull the group in opposite
  // directions. Both end positions are absolute, so interrupted slides do not add up to a drift.
  engine::tween::Kill(group);
  engine::tween::MoveLocalX(group, out ? startPosX - 155 : startPosX, 0.2f).OnComplete([arrowRef, out] {
    // A half turn about the vertical axis is a mirror in the plane of the screen.
    if (arrowRef) arrowRef->transform()->set_localScale({out ? -1.0f : 1.0f, 1, 1});
  });
}

void Page_Play::RefrehView() {
  RefreshBackground();
  RefreshLanguageText();
  ShellNeighbours::Get().branchSliderCheckRefreshUI();
  // The button's parent is switched, which hides the whole entry and not just the button. Any
  // configured value other than 1 hides it.
  if (Btn_Offerwall && Btn_Offerwall->transform()->parent())
    Show(Btn_Offerwall->transform()->parent()->gameObject(),
         Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_Int("offer_wall_enabled") == 1);
}

void Page_Play::RefreshLanguageText() {
  // The chest labels and the Start text also come from GameTerms, so a change of language has to
  // run these refreshes as well as the table below.
  RefreshStarChest();
  RefreshLevelChest();
  RefreshBackGroundText();
  // Entries may still be null, such as the tab titles before the main menu has filled them;
  // SetText skips those, and a later call writes them.
  const std::pair<engine::Text*, const char*> terms[] = {
      {t_Novice, "Obj/GiftBag/Novice/Title"},
      {t_DressUp, "Obj/GiftBag/dressUp/Title"},
      {t_Gourmet, "Obj/GiftBag/gourmet/Title"},
      {t_Branch, "Obj/SpurLine/SpurLine1Title"},
      {t_Halloween, "Obj/Festival/Festival1Title"},
      {t_Christmas, "Obj/Festival/Festival2Title"},
      {t_Lover, "Obj/Festival/Festival3Title"},
      {t_Thanksgiving, "Obj/Festival/Festival4Title"},
      {Text_shop, "Obj/Chain/Shop_Title"},
      {Text_collection, "Obj/Chain/Collections_Title"},
      {Text_play, "Obj/Chain/Home_Title"},
      {Text_dungeon, "Obj/Dungeon/Title"},
      {Text_league, "Obj/Team/Title"},
  };
  for (auto& [text, term] : terms) SetText(text, GameTerms::Get(term));
}

void Page_Play::RefreshBackGroundText() {
  // With no hook set the chapters count as unfinished, and the Start text shows the current level
  // number.
  auto& f = ShellNeighbours::Get().isCompleteAllChapter;
  if (f && f())
    SetText(text_startGame, GameTerms::Get("Obj/Chain/Update_Title"));
  else
    SetText(text_startGame, GameTerms::Format("Obj/Chain/LevelChestDescribe3", std::to_string(LevelIndex())));
}

void Page_Play::RefreshBackground() {
  RefreshBackGroundText();
  if (!trans_Spine) return;
  auto& f = ShellNeighbours::Get().curSkinName;
  std::string skin = f ? f() : "cj00_SkeletonData";
  // No skeletal data ships with this build: each skin is drawn as its still picture by the art layer.
  auto sprite = engine::Sprites::Load(skin);
  // Leaves before the old picture is destroyed, so a skin without a sprite keeps the previous
  // background on screen.
  if (!sprite) return;
  if (mainViewSpine) engine::Object::Destroy(mainViewSpine.get());
  engine::GameObject* go = engine::GameObject::CreateChild(trans_Spine, skin, true);
  auto* rt = go->rectTransform();
  // Anchors at the parent's corners with a zero sizeDelta stretch the picture over the whole
  // parent, whatever the screen size.
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  auto* img = go->AddComponent<engine::Image>();
  img->sprite = sprite;
  // The picture covers its whole parent, so it must not take part in hit tests, or it could catch
  // touches meant for controls behind it.
  img->raycastTarget = false;
  mainViewSpine = go;
  hasSkeleton = false;
}

void Page_Play::SetMainViewSpineOnOrOff(bool) {
  // Only a skeleton animates; a still picture has nothing to start or stop.
  if (!mainViewSpine || !hasSkeleton) return;
}

// --- chests --------------------------------------------------------------------------------------

void Page_Play::RefreshLevelChest() {
  int32_t chapter = 0;
  // With no next row this method changes nothing; hiding the chest button is done in
  // RefreshChapterChest.
  if (!NextChapter(chapter)) return;
  if (Btn_ChapterChect) Show(Btn_ChapterChect->gameObject(), true);
  int32_t idx = LevelIndex();
  // Strictly below: with chapter 10 the chest is still closed at level 10, where the bar shows 10
  // of 11, and opens at level 11. This is why the goal is written as chapter + 1.
  bool ready = chapter < idx;
  Show(chapterBoxReadyObj, ready);
  Show(chapterBoxClosedObj, !ready);
  ChestIdle(ani_chapterBoxIcon, ready);
  if (ready) {
    SetText(text_chapterBoxOpen, GameTerms::Get("Obj/Chain/Home_Button2"));
    ChestCanOpen = true;
    return;
  }
  SetText(text_chapterBoxName, GameTerms::Get("Obj/Chain/LevelChest_Title"));
  if (slider_chapter) slider_chapter->set_value(static_cast<float>(idx) / static_cast<float>(chapter + 1));
  // The count the bar shows, as in the page's first fill and at the end of the animated refresh.
  SetText(text_curLevelCount, std::to_string(idx));
  SetText(text_goalLevelCount, std::to_string(chapter + 1));
  ChestCanOpen = false;
}

void Page_Play::RefreshStarChest() {
  int32_t need = 0;
  if (!NextStar(need)) {
    if (Btn_StarChest) Show(Btn_StarChest->gameObject(), false);
    StarChestCanOpen = false;
    return;
  }
  // A star chest that became available again (a new row, or a restore) shows at once.
  if (Btn_StarChest) Show(Btn_StarChest->gameObject(), true);
  auto& f = ShellNeighbours::Get().yellowStarNum;
  int32_t s = f ? f() : 0;
  // Reaching the count is enough here, unlike the strict chapter test, so the goal text is the
  // needed count itself. With 20 needed, 15 stars fill the bar to 0.75 and 20 open the chest.
  bool ready = s >= need;
  Show(starBoxReadyObj, ready);
  Show(starBoxClosedObj, !ready);
  ChestIdle(ani_starBoxIcon, ready);
  if (ready) {
    SetText(text_starBoxOpen, GameTerms::Get("Obj/Chain/Home_Button2"));
  } else {
    SetText(text_starBoxName, GameTerms::Get("Obj/Chain/StarChest_Title"));
    // The test on need keeps a zero from becoming the divisor; such a row shows a full bar.
    if (slider_star) slider_star->set_value(need > 0 ? static_cast<float>(s) / static_cast<float>(need) : 1.0f);
    SetText(text_curStarCount, std::to_string(s));
    SetText(text_goalStarCount, std::to_string(need));
  }
  StarChestCanOpen = ready;
}

engine::Routine Page_Play::RefreshChapterChest() {
  // Taken before the first wait, since the page may be destroyed while the routine is suspended.
  engine::Ref<Page_Play> self(this);
  RefreshBackGroundText();
  int32_t chapter = 0;
  if (!NextChapter(chapter)) {
    if (Btn_ChapterChect) Show(Btn_ChapterChect->gameObject(), false);
    co_return;
  }
  if (Btn_ChapterChect) Show(Btn_ChapterChect->gameObject(), true);
  int32_t idx = LevelIndex();
  if (chapter < idx) {
    Show(chapterBoxReadyObj, true);
    Show(chapterBoxClosedObj, false);
    ChestIdle(ani_chapterBoxIcon, true);
    SetText(text_chapterBoxOpen, GameTerms::Get("Obj/Chain/Home_Button2"));
    ChestCanOpen = true;
    co_return;
  }
  Show(chapterBoxReadyObj, false);
  Show(chapterBoxClosedObj, true);
  ChestIdle(ani_chapterBoxIcon, false);
  SetText(text_chapterBoxName, GameTerms::Get("Obj/Chain/LevelChest_Title"));
  // The bar starts one level behind and then moves up, so the player sees the progress just made.
  // At level 5 with chapter 9 it goes from 0.4 to 0.5 and the text from 4 to 5; at level 1 it
  // starts at 0.
  float first = static_cast<float>(idx - 1) / static_cast<float>(chapter + 1);
  float second = static_cast<float>(idx) / static_cast<float>(chapter + 1);
  if (slider_chapter) slider_chapter->set_value(first);
  SetText(text_curLevelCount, std::to_string(idx - 1));
  SetText(text_goalLevelCount, std::to_string(chapter + 1));
  engine::Transform* star = slider_chapter ? slider_chapter->transform()->Find("Star") : nullptr;
  // Held as a Ref because the star is used only after the wait, when the slider's children may be
  // gone.
  engine::Ref<engine::Transform> starRef(star);
  co_await engine::WaitForSeconds{1.5f};
  if (!self) co_return;
  // Runs from the flight's callback, possibly after this routine has ended, so it captures copies
  // of the numbers and a Ref to the page, not references to locals.
  auto finish = [self, first, second, idx, chapter] {
    if (!self) return;
    engine::Ref<engine::Slider> bar(self->slider_chapter);
    auto done = [self, idx, chapter] {
      if (!self) return;
      SetText(self->text_curLevelCount, std::to_string(idx));
      SetText(self->text_goalLevelCount, std::to_string(chapter + 1));
    };
    // Without a bar there is nothing to animate, so the final counts are written at once.
    if (!bar) return done();
    // The getter and the setter share this value on the heap, because the tween keeps calling them
    // for 0.75 s after this lambda has returned.
    auto v = std::make_shared<float>(first);
    engine::tween::To([v] { return *v; },
                      [v, bar](float x) {
                        *v = x;
                        if (bar) bar->set_value(x);
                      },
                      second, 0.75f)
        .SetEase(engine::tween::Ease::OutQuad)
        .SetTarget(bar.get())
        .OnComplete(done);
  };
  if (starRef && text_startGame) {
    // The target comes before the start in the argument list: the copies leave the Start text and
    // fly to the star. A count of 10 gives five copies by FlyCopies.
    Torvel::Common::SystemMonoEvent::Instance()->StartCoroutine(PlayTweenRewardFly_Currency(
        MergeRewardItem("Lv", 10), starRef->position(), text_startGame->transform()->position(), finish));
  } else {
    // Without the bar's target the fly is skipped; the bar still moves on.
    finish();
  }
  co_await engine::WaitForSeconds{1.5f};
  // For a closed chest the flag is cleared only here, after both waits, about 3 s after the
  // refresh began.
  if (self) self->ChestCanOpen = false;
}

// --- reward flight -------------------------------------------------------------------------------

int32_t Page_Play::FlyCopies(int32_t count) {
  // The tests run from the largest count down, so the first match decides: 10000 gives 20 copies,
  // 5000 gives 15, 300 gives 10 and 299 gives 5. Below five there is one copy per unit, and a
  // negative count gives none.
  if (count > 9999) return 20;
  if (count > 4999) return 15;
  if (count >= 300) return 10;
  if (count < 5) return count < 0 ? 0 : count;
  return 5;
}

engine::Routine Page_Play::PlayTweenRewardFly_Currency(MergeRewardItem reward, Vector3 target, Vector3 start,
                                                       std::function<void()> finish) {
  namespace tw = engine::tween;
  int32_t n = FlyCopies(reward.num);
  bool small = reward.IsRewardCoins() || reward.IsRewardGems() || reward.IsRewardEnergy();
  Vector3 scale = small ? Vector3{0.8f, 0.8f, 1} : Vector3{1, 1, 1};
  engine::Transform* parent = UISystem::Instance()->topRootTran();
  std::vector<engine::Ref<engine::GameObject>> copies;
  for (int32_t i = 0; i < n; ++i) {
    engine::GameObject* go = AssetSystem::Instance()->Instantiate(reward.ShowRewardPrefabName(), parent);
    if (!go) {
      // One copy that cannot be made cancels the whole flight, so those already made are destroyed
      // here instead of staying hidden under the top root.
      for (auto& c : copies)
        if (c) engine::Object::Destroy(c.get());
      // No picture to fly: what the fly leads to still happens, or the bar would keep its old count.
      if (finish) finish();
      co_return;
    }
    go->transform()->set_position({start.x, start.y, 0});
    // Hidden until the next frame, when each copy gets its scale and its animation; otherwise the
    // untouched copies would show stacked on the start point.
    go->SetActive(false);
    copies.emplace_back(go);
  }
  co_await engine::NextFrame{};
  // Shared by the callbacks of all copies: the first to arrive sets it and runs finish, the others
  // return, so the bar is not started once per copy.
  auto finished = std::make_shared<bool>(false);
  // World units of this UI are reference pixels; the flight time is tuned for units of 100 of them.
  float dist = Vector2::Distance({start.x, start.y}, {target.x, target.y}) / 100.0f;
  // Flight time grows with distance: 1000 pixels give a dist of 10 and 0.6 s. The added 0.1 is
  // also a floor that keeps the offsets below valid, since the shrink lasts d - 0.05 and the fade
  // starts at d - 0.1 into the flight.
  float d = 0.05f * dist + 0.1f;
  for (auto& copy : copies) {
    // A copy can be destroyed during the frame just waited for, for example together with its
    // parent.
    if (!copy) continue;
    copy->SetActive(true);
    auto* group = copy->GetComponent<engine::CanvasGroup>();
    if (!group) group = copy->AddComponent<engine::CanvasGroup>();
    // The scatter has its own generator: the board's draws (what a producer makes) stay the same
    // whether or not a fly is on screen.
    static engine::RandomState scatter;
    // A random angle and radius inside a circle of 50 pixels. The square root spreads the points
    // evenly over the area; a plain random radius would crowd them near the centre.
    float a = 6.2831853f * scatter.NextFloatInclusive(), r = std::sqrt(scatter.NextFloatInclusive());
    Vector2 p0{start.x + r * std::cos(a) * 50, start.y + r * std::sin(a) * 50};
    // The control point sits straight above or below the scatter point, halfway to the target's
    // height, so a copy sets off vertically and then bends towards the target. From (100, 200) to
    // (500, 1000) it is (100, 600).
    Vector2 p2{target.x, target.y}, p1{p0.x, (p0.y + target.y) / 2};
    engine::Transform* t = copy->transform();
    t->set_localScale(scale);
    auto u = std::make_shared<float>(0);
    engine::Ref<engine::Transform> tref(t);
    // Timeline for d = 0.6, before the ease set on the whole sequence: scatter from 0 to 0.7,
    // curve from 0.7 to 1.3, shrink from 0.7 to 1.25, fade from 1.2 to 1.3, and finish at 1.25.
    // Changing the 0.7 of the scatter move means changing the inserted offsets as well.
    auto seq = tw::NewSequence();
    seq.Append(tw::Move(t, {p0.x, p0.y, 0}, 0.7f));
    seq.Append(tw::To([u] { return *u; },
                      [u, tref, p0, p1, p2](float v) {
                        *u = v;
                        if (!tref) return;
                        Vector2 p = DoAnimTools::Bezier(p0, p1, p2, v);
                        tref->set_position({p.x, p.y, 0});
                      },
                      1.0f, d)
                   .SetEase(tw::Ease::InQuad));
    seq.Insert(0.7f, tw::Scale(t, 0.6f, d - 0.05f).SetEase(tw::Ease::InQuart));
    seq.Insert(0.7f + d - 0.1f, tw::Fade(group, 0.0f, 0.1f).SetEase(tw::Ease::InQuad));
    // Placed 0.05 before the end, so the follow-up starts while the copy is still fading into the
    // target.
    seq.InsertCallback(0.7f + d - 0.05f, [finished, finish] {
      if (*finished) return;
      *finished = true;
      if (finish) finish();
    });
    seq.SetEase(tw::Ease::OutQuad);
    seq.SetTarget(t);
    // Captures its own Ref to the copy, because the vector belongs to this routine, which ends
    // right after the loop while the sequences are still playing. Each copy is destroyed here at
    // the end of its own sequence.
    seq.OnComplete([copy, target] {
      if (!copy) return;
      copy->transform()->set_position({target.x, target.y, 0});
      copy->SetActive(false);
      engine::Object::Destroy(copy.get());
    });
  }
}
