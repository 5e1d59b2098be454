#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "events/CycleGiftChain.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine
class ShowItemInfo;
struct MergeRewardItem;

namespace Torvel::Activity {

// The box chosen for each card position of a chain's window, kept across restarts until the window's
// end date changes.
class CycleGiftRewardBox {
 public:
  CycleGiftRewardBox(const char* dictKey, const char* dateKey, CycleGiftChain* (*chain)())
      : dictKey_(dictKey), dateKey_(dateKey), chain_(chain) {}
  static const std::array<const char*, 25> rewardBoxStr;
  std::map<int32_t, std::string> RewardBoxDict;
  bool hasLoadRewardBox = false;

  std::string GetCurrentRewardBox(int32_t index);
  void LoadRewardBoxDic();
  void SaveRewardBoxDic();
  void ResetRewardBoxDic();

 private:
  std::string EndDateText() const;
  const char* dictKey_;
  const char* dateKey_;
  CycleGiftChain* (*chain_)();
};

// What a panel and its cards bind to: the chain, its purchase id and flag, and its texts.
struct CycleGiftPanelBinding {
  CycleGiftChain* (*chain)();
  const char* saveId;
  const char* buyFlag;
  const char* source;
  const char* label;
  CycleGiftRewardBox& (*rewardBox)();
};

// One card of a chain's panel: up to two shown rewards, its kind's button and the lock.
class UI_CycleGift_CardBase : public engine::MonoBehaviour {
 public:
  engine::GameObject *item1GO = nullptr, *item2GO = nullptr;
  engine::Button *btn_Item1 = nullptr, *btn_Item2 = nullptr, *btn_buy = nullptr;
  engine::Transform *itemRoot1 = nullptr, *itemRoot2 = nullptr;
  ShowItemInfo *tip1 = nullptr, *tip2 = nullptr;
  engine::Text *tmp_count1 = nullptr, *tmp_count2 = nullptr, *tmp_buy = nullptr, *tmp_GemsOrCoin = nullptr,
               *tmp_ad = nullptr;
  engine::GameObject *bgGreen = nullptr, *bgPurple = nullptr, *icon_Lock = nullptr;
  engine::Image *bg1 = nullptr, *bg2 = nullptr;
  std::string floor1 = "UI[CardFloorGreen]", floor2 = "UI[CardFloorGold]";

  int32_t currentIndex = 0, cardIndex = 0;
  Cycle3Pack cyclePackInfo;
  engine::Ref<engine::GameObject> gO1, gO2;
  std::string prefab1, prefab2;
  int32_t number1 = 0, number2 = 0;

  // `copy`: a later slot showing the current card again once the chain wrapped; locked like the rest.
  void Refresh(int32_t currentIndex, int32_t cardIndex, int32_t totalIndex, const Cycle3Pack& cyclePack,
               std::function<void()> cb, bool copy = false);
  bool copy = false;
  // How many times a reward object was built (a re-shown card with the same reward builds none).
  int32_t rewardBuilds = 0;

 protected:
  virtual const CycleGiftPanelBinding& Binding() const = 0;

 private:
  void ShowReward(int place, const MergeRewardItem& item);
};

class UI_CycleGift_Card3 : public UI_CycleGift_CardBase {
 protected:
  const CycleGiftPanelBinding& Binding() const override;
};
class UI_CycleGift_Card : public UI_CycleGift_CardBase {
 protected:
  const CycleGiftPanelBinding& Binding() const override;
};

// A chain shown as seven cards; slot 0 is the current card, the seventh waits right of the six
// visible places for the card-advance animation.
class UIPanel_CycleGiftBase : public UIPanelBase {
 public:
  engine::Text* tmp_title = nullptr;
  engine::Button* btn_close = nullptr;
  std::vector<engine::GameObject*> arrowItems;
  std::vector<UI_CycleGift_CardBase*> cardItems;
  std::vector<engine::Ref<UI_CycleGift_CardBase>> CurrentItemList;
  static const std::array<engine::Vector3, 7> cardPosition;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  void RefreshCard();
  void ShowCardTween();
  // The chain positions the seven slots show for a current position and card count.
  static std::array<int32_t, 7> SlotPositions(int32_t current, int32_t count);

 protected:
  virtual const CycleGiftPanelBinding& Binding() const = 0;
  engine::Routine ShowNextCardTween();
};

// The game cycle gift's panel.
class UIPanel_CycleGift3 : public UIPanel_CycleGiftBase {
 public:
  static const CycleGiftPanelBinding& PanelBinding();
  static CycleGiftRewardBox& RewardBox();
  static std::string GetCurrentRewardBox(int32_t index) { return RewardBox().GetCurrentRewardBox(index); }

 protected:
  const CycleGiftPanelBinding& Binding() const override { return PanelBinding(); }
};

// The cycle gift 2's panel.
class UIPanel_CycleGift : public UIPanel_CycleGiftBase {
 public:
  static const CycleGiftPanelBinding& PanelBinding();
  static CycleGiftRewardBox& RewardBox();
  static std::string GetCurrentRewardBox(int32_t index) { return RewardBox().GetCurrentRewardBox(index); }

 protected:
  const CycleGiftPanelBinding& Binding() const override { return PanelBinding(); }
};

class UIPanelData_CycleGift3 : public UIPanelDataBase {
 public:
  explicit UIPanelData_CycleGift3(::UIShowLayer layer) : UIPanelDataBase("UIPanel_CycleGift3", layer) {}
};
class UIPanelData_CycleGift : public UIPanelDataBase {
 public:
  explicit UIPanelData_CycleGift(::UIShowLayer layer) : UIPanelDataBase("UIPanel_CycleGift", layer) {}
};

// Taking card `i` of a chain: a free card grants, a paid one buys (or advances at once when billing
// already delivered it), an advert card plays its ad; then `cb` runs the card advance.
void TakeCycleGiftCard(const CycleGiftPanelBinding& binding, int32_t i, const Cycle3Pack& p, int32_t totalIndex,
                       engine::Vector3 adFrom, std::function<void()> cb);
void RegisterCycleGiftScripts();

}  // namespace Torvel::Activity
