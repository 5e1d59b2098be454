#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/MergeRewardItem.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "shell/SubscriptionSlot.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Image;
class RectTransform;
class Slider;
class Text;
class Transform;
}  // namespace engine

// The page the player lands on: Start, the chapter and star chests, the background of the chosen
// skin, the settings and mail buttons, the skin toggle and the column of timed feature entries.
class Page_Play : public UIPanelBase {
 public:
  // Tab-bar titles (filled by the main menu, which owns the tab bar).
  engine::Text *Text_shop = nullptr, *Text_collection = nullptr, *Text_play = nullptr, *Text_dungeon = nullptr,
               *Text_league = nullptr;
  engine::Transform* trans_Spine = nullptr;
  engine::Text* text_startGame = nullptr;
  engine::GameObject* chapterBoxReadyObj = nullptr;
  engine::Text* text_chapterBoxOpen = nullptr;
  engine::Slider* slider_chapter = nullptr;
  engine::Text *text_curLevelCount = nullptr, *text_goalLevelCount = nullptr;
  engine::GameObject* chapterBoxClosedObj = nullptr;
  engine::Text* text_chapterBoxName = nullptr;
  // The chest icons' idle motion (an animator in the authored look; here the icon object).
  engine::Transform* ani_chapterBoxIcon = nullptr;
  engine::GameObject* starBoxReadyObj = nullptr;
  engine::Text* text_starBoxOpen = nullptr;
  engine::GameObject* starBoxClosedObj = nullptr;
  engine::Text* text_starBoxName = nullptr;
  engine::Slider* slider_star = nullptr;
  engine::Text *text_curStarCount = nullptr, *text_goalStarCount = nullptr;
  engine::Transform* ani_starBoxIcon = nullptr;
  engine::Button *Btn_Setting = nullptr, *Btn_Email = nullptr, *Btn_Start = nullptr, *Btn_ChapterChect = nullptr,
                 *Btn_StarChest = nullptr, *btn_ChooseSkin = nullptr, *btn_Telescope = nullptr;
  engine::GameObject* arrow = nullptr;
  engine::Button* Btn_Novice = nullptr;
  engine::Text *t_Novice = nullptr, *t_NoviceTime = nullptr;
  engine::Button* Btn_DressUp = nullptr;
  engine::Text *t_DressUp = nullptr, *t_DressUpTime = nullptr;
  engine::Button* Btn_Gourmet = nullptr;
  engine::Text *t_Gourmet = nullptr, *t_GourmetTime = nullptr;
  engine::Button* Btn_InAppMessage = nullptr;
  engine::Text *t_InAppMessage = nullptr, *t_InAppMessageTime = nullptr;
  engine::Button* Btn_IAMCrossPromotion = nullptr;
  engine::Text* t_IAMCrossPromotionTime = nullptr;
  engine::Image* icon_IAMCrossPromotion = nullptr;
  engine::Button* Btn_Offerwall = nullptr;
  engine::Button* Btn_CycleGift = nullptr;
  engine::Text* t_CycleGiftTime = nullptr;
  engine::Button* Btn_CycleGift3 = nullptr;
  engine::Text* t_CycleGiftTime3 = nullptr;
  engine::Button* Btn_SavingPot = nullptr;
  engine::Text* t_SavingPot = nullptr;
  engine::Button* Btn_CombinatieGift = nullptr;
  engine::Text* t_CombinatieGift = nullptr;
  engine::Button* Btn_Branch = nullptr;
  engine::Text* t_Branch = nullptr;
  engine::Button* Btn_Halloween = nullptr;
  engine::Image* img_Halloween = nullptr;
  engine::Text *t_Halloween = nullptr, *t_HalloweenTime = nullptr;
  engine::Button* btn_Christmas = nullptr;
  engine::Image* img_Christmas = nullptr;
  engine::Text *t_Christmas = nullptr, *t_ChristmasTime = nullptr;
  engine::Button* btn_Lover = nullptr;
  engine::Image* img_Lover = nullptr;
  engine::Text *t_Lover = nullptr, *t_LoverTime = nullptr;
  engine::Button* btn_Thanksgiving = nullptr;
  engine::Image* img_Thanksgiving = nullptr;
  engine::Text *t_Thanksgiving = nullptr, *t_ThanksgivingTime = nullptr;
  engine::Button* btn_NewYear = nullptr;
  engine::Image* img_NewYear = nullptr;
  engine::Text* t_NewYearTime = nullptr;
  engine::RectTransform *actityTrans = nullptr, *boxTrans = nullptr;
  engine::Button* btn_Daily = nullptr;
  engine::Image* img_Daily = nullptr;
  engine::Text* t_DailyCountDown = nullptr;

  static engine::Event<>& refreshDailyTaskRedPoint();
  static engine::Event<>& refreshBattlepassRedPoint();
  static engine::Event<bool>& checkIsHasSlider();

  // The background picture of the skin (a skeleton where one exists, else its still picture).
  engine::Ref<engine::GameObject> mainViewSpine;
  bool hasSkeleton = false;
  bool ChestCanOpen = false;
  bool StarChestCanOpen = false;
  float updateInterval = 1.1f;
  bool isEnable = false;
  int32_t giftPackageType = 0;
  bool isLoadingIAMCrossPromotionIcon = false;
  bool hasInitHalloweenSprite = false, hasInitChristmasSprite = false, hasInitLoverSprite = false,
       hasInitThanksgivingSprite = false, hasInitNewYearSprite = false, hasInitDailySprite = false;
  bool tweenOut = true;
  float startPosX = 0;

  static void Register();

  void OnInitUI() override;
  void Update() override;
  // The once-a-second entry updates, after `deltaTime` more seconds.
  void Tick(float deltaTime);
  void RefrehView();
  void RefreshLanguageText();
  void RefreshBackGroundText();
  void RefreshBackground();
  void SetMainViewSpineOnOrOff(bool on);
  void RefreshLevelChest();
  void RefreshStarChest();
  engine::Routine RefreshChapterChest();
  void OnStartClick();
  void OpenFestivalRedeem(int32_t levelType);
  void TwennChooseSkinBtn();
  // Number of copies the chest fly animation makes for a reward count.
  static int32_t FlyCopies(int32_t count);
  static engine::Routine PlayTweenRewardFly_Currency(MergeRewardItem reward, engine::Vector3 target,
                                                     engine::Vector3 start, std::function<void()> finish);

  // The gift-package rule of the three gift entries (at init and per tick).
  void ApplyGiftEntries();

 private:
  void UpdateGiftPackages();
  void UpdateInAppMessage();
  void UpdateCrossPromotion();
  void UpdateCycleGifts();
  void UpdateFestivals();
  void UpdateDaily();
  void UpdateSavingPot();
  void UpdateCombinatieGift();
  void BindButtons();
  SubscriptionSlot dailySub_, passSub_;
};
