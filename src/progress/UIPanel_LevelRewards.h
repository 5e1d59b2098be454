#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"
#include "engine/Object.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class CanvasGroup;
class GameObject;
class Text;
class Transform;
}  // namespace engine
class Item_GiftBag;

// The level chest and the star chest of the play page: one layout, one flow. The next chest is the
// row whose id is one more than the last claimed id; opening it records the claim and credits its
// rewards in the same step, and the opening animation then shows them.
class UIPanel_ChestRewards : public UIPanelBase {
 public:
  static constexpr int32_t kAnchors = 6;

  engine::Text* textTitle = nullptr;
  engine::Text* textNotAchieveTips = nullptr;
  engine::Text* textOpenBoxTips = nullptr;
  engine::Text* textContinue = nullptr;
  engine::Text* textOpen = nullptr;
  engine::Button* btnClose = nullptr;
  engine::Button* btnContinue = nullptr;
  engine::Button* btnOpen = nullptr;
  engine::GameObject* achieveObj = nullptr;
  engine::CanvasGroup* achieveBgMask = nullptr;
  engine::Text* textCongratulate = nullptr;
  engine::Text* textDouble = nullptr;
  engine::Text* textDouble_N = nullptr;
  engine::Text* textNoDouble = nullptr;
  engine::Transform* rotateLightTrans = nullptr;
  engine::Transform* boxNodeTrans = nullptr;
  engine::Transform* boxOpenedTrans = nullptr;
  engine::Transform* boxClosedTrans = nullptr;
  engine::Transform* bottomTrans = nullptr;
  engine::Button* btnDouble = nullptr;
  engine::Button* btnDouble_N = nullptr;
  engine::Button* btnNoDouble = nullptr;
  std::vector<engine::Ref<Item_GiftBag>> giftItemList;
  std::vector<engine::Transform*> gitfItemTransList;

  // The row shown: its id (0 for none), rewards and whether it can be opened now.
  int32_t rowId = 0;
  std::vector<MergeRewardItem> rowRewards;
  bool openable = false;
  // The open sequence of this showing has started (a second press is ignored).
  bool opening = false;
  bool doubled = false;

  template <class T>
  static void RegisterAs(const std::string& name);

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  void Refresh(bool canOpen);
  void OnOpenPressed();
  engine::Routine ShowAchieveUI();
  void OnDoublePressed();
  void GetDoubleRewards();

 protected:
  // The twin's own parts.
  virtual void FindNextRow() = 0;
  // Records the claim (counter, stars) and credits the rewards; false when the chest can't be opened.
  virtual bool Claim() = 0;
  virtual const char* TitleKey() const = 0;
  virtual const char* OpenTipKey() const = 0;
  virtual std::string NotAchievedTip() const = 0;
  virtual const char* TutorialFlag() const = 0;
  virtual const char* TutorialName() const = 0;
  virtual const char* RefreshEvent() const = 0;
  virtual const char* AnalyticsEvent() const = 0;
  virtual int32_t AdTag() const = 0;
  virtual void AfterHide() = 0;
};

class UIPanel_LevelRewards : public UIPanel_ChestRewards {
 public:
  static constexpr const char* kCounterKey = "ChapterRewardLastGotId";
  static void Register();
  // The next level chest (null when the table has no next row) and whether it opens now.
  static bool NextChest(int32_t& id, bool& canOpen);

 protected:
  void FindNextRow() override;
  bool Claim() override;
  const char* TitleKey() const override { return "Obj/Chain/LevelChest_Title"; }
  // Each chest reads its own tip (the two keys were crossed).
  const char* OpenTipKey() const override { return "Obj/Chain/LevelChestDescribe4"; }
  std::string NotAchievedTip() const override;
  const char* TutorialFlag() const override { return "Tutorial_KivLevelChest2"; }
  const char* TutorialName() const override { return "KivLevelChest2"; }
  const char* RefreshEvent() const override { return "page_Play_RefreshChapterChest"; }
  const char* AnalyticsEvent() const override { return "claim_level_chest"; }
  int32_t AdTag() const override { return 7; }
  void AfterHide() override;
};

class UIPanel_StarRewards : public UIPanel_ChestRewards {
 public:
  static constexpr const char* kCounterKey = "StarRewardLastGotID";
  static void Register();
  static bool NextChest(int32_t& id, bool& canOpen);

 protected:
  void FindNextRow() override;
  bool Claim() override;
  const char* TitleKey() const override { return "Obj/Chain/StarChest_Title"; }
  const char* OpenTipKey() const override { return "Obj/Chain/StarChestDescribe4"; }
  std::string NotAchievedTip() const override;
  const char* TutorialFlag() const override { return "Tutorial_KivStarChest2"; }
  const char* TutorialName() const override { return "KivStarChest2"; }
  const char* RefreshEvent() const override { return "page_Play_RefreshStarChest"; }
  const char* AnalyticsEvent() const override { return "claim_star_chest"; }
  int32_t AdTag() const override { return 6; }
  void AfterHide() override;
};
