/*
 * Declares the festival reward screen: the requests that open it, the reward row and the panel
 * that holds the rows. A request reaches the panel as data, and TypeOfData turns it into the
 * MergeLevelType that tells the festivals apart. Rows live in rewardDataList, and each is given
 * its reward definition and festival through setData. A row keeps two parallel tracks, free and
 * luxury, so most of its private helpers take the track to work on.
 */
#pragma once
#include <array>
#include <vector>

#include "board/model/MergeLevelManager.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/tween/Tween.h"
#include "events/festival/FestivalSystem.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class CanvasGroup;
class GameObject;
class Image;
class Slider;
class Text;
class Transform;
}  // namespace engine

class UIPanelData_FestivalRedeem : public UIPanelDataBase {
 public:
  explicit UIPanelData_FestivalRedeem(MergeLevelType type)
      : UIPanelDataBase("UIPanel_FestivalRedeem", UIShowLayer::Popup), levelType(type) {
    // The id includes the festival's number, so requests for two festivals differ although they
    // name the same panel. A type with value 3 gives "levelType:3".
    SetUniqueID("levelType:" + std::to_string(static_cast<int32_t>(type)));
  }
  MergeLevelType levelType;
};

// Carries no level type, unlike the plain request, so the festival has to be told from the request
// itself. The new-year request below works the same way.
class UIPanelData_FestivalRedeem_Lover : public UIPanelDataBase {
 public:
  UIPanelData_FestivalRedeem_Lover() : UIPanelDataBase("UIPanel_FestivalRedeem_Lover", UIShowLayer::Popup) {}
  bool isFestival = true;
};

class UIPanelData_FestivalRedeem_NewYear : public UIPanelDataBase {
 public:
  UIPanelData_FestivalRedeem_NewYear() : UIPanelDataBase("UIPanel_FestivalRedeem_NewYear", UIShowLayer::Popup) {}
  bool isFestival = true;
};

// One milestone row: its free and luxury rewards with their claim state.
class FestivalRewardItem : public engine::MonoBehaviour {
 public:
  // The free and luxury sides have the same widgets, so one struct serves both. Pointers start
  // null and stay so until they are bound.
  struct Track {
    std::array<engine::GameObject*, 3> bgs{};  // locked, claimable, claimed
    engine::Button* btn_Claim = nullptr;
    engine::Button* btn_Grey = nullptr;
    engine::Text* t_Claim = nullptr;
    engine::Text* t_Grey = nullptr;
    engine::Transform* itemRoot = nullptr;
    engine::GameObject* got = nullptr;
    engine::Button* btn_Info = nullptr;
    engine::Text* t_Count = nullptr;
    engine::Image* effect = nullptr;
    engine::CanvasGroup* group = nullptr;
    engine::Ref<engine::GameObject> item;
    // Each track has its own sequence, so one claim button can breathe while the other is still.
    engine::tween::Sequence breath;
  };

  FestivalRewardDefinition festivalRewardDefinition;
  MergeLevelType curType = MergeLevelType::none;
  // Starts at -1, which is no valid position, so an unset row differs from the first row, 0.
  int32_t curIndex = -1;
  Track freeTrack, vipTrack;
  engine::GameObject* lockIcon = nullptr;
  engine::GameObject* centreUnlocked = nullptr;
  engine::GameObject* centreLocked = nullptr;
  engine::Text* t_GoalUnlocked = nullptr;
  engine::Text* t_GoalLocked = nullptr;
  engine::GameObject* firstLockedMark = nullptr;
  engine::Image* middleEffect = nullptr;

  static void Register();
  void Awake() override;
  // Until this is called the row has curType none and a default definition, so there is no reward
  // to show or claim.
  void setData(const FestivalRewardDefinition& row, MergeLevelType type);
  void RefreshItemState();
  void FirstOpenEffect();
  void ClaimFree();
  void ClaimVip();
  // A running breathing sequence per claim button, or none (tests look).
  bool IsBreathing(bool vip) const;

 private:
  // The flag must match the track: false with freeTrack, true with vipTrack.
  void RefreshTrack(Track& t, bool vip);
  // Takes the track by reference because the running sequence is kept in it, where StopBreath has
  // to find it again.
  void StartBreath(Track& t);
  void StopBreath(Track& t);
  void Grant(const MergeRewardItem& reward);
};

// A festival's score ladder: the milestone rows, the luxury-track purchase, the countdown and the
// way onto the festival board. Serves the plain, the lover and the new-year panels.
class UIPanel_FestivalRedeem : public UIPanelBase {
 public:
  MergeLevelType curLevelType = MergeLevelType::none;
  bool isGemBuy = false;
  // Holds the row components, not the reward definitions; each row carries its own definition.
  std::vector<engine::Ref<FestivalRewardItem>> rewardDataList;
  float timeClock = 0;
  // Whether this show played the first-open effect (tests look).
  bool playedFirstEffect = false;

  engine::Button* btn_Close = nullptr;
  engine::Image* img_Top = nullptr;
  engine::Text* t_Title = nullptr;
  engine::Button* btn_Buy = nullptr;
  engine::GameObject* boughtMark = nullptr;
  engine::Text* t_Time = nullptr;
  engine::Text* t_NextGoal = nullptr;
  engine::Slider* levelSlider = nullptr;
  engine::Text* t_Score = nullptr;
  engine::Text* t_Price = nullptr;
  engine::Transform* content = nullptr;
  engine::Text* t_LastGoal = nullptr;
  engine::Transform* lastVipRoot = nullptr;
  engine::Transform* lastFreeRoot = nullptr;
  engine::Button* btn_Enter = nullptr;
  engine::GameObject* notEnoughLevel = nullptr;
  engine::Text* t_NotEnoughLevel = nullptr;

  static void Register();
  // The festival a panel request names.
  static MergeLevelType TypeOfData(const Torvel::UI::UIDataBase* data);
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void Update() override;
  // Takes the elapsed time as an argument, so it can be stepped without a frame of Update.
  void Tick(float deltaTime);
  void RefreshTime();
  void Buy();
  void Enter();
  void RefreshBuy();

 private:
  engine::Ref<engine::GameObject> lastFree_, lastVip_;
};
