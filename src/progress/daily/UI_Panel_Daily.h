/*
 * Declares the popup for daily and branch rewards, and the entry that leads to the running event's
 * board. Whoever opens the popup picks its mode through the data object; the panel copies the mode
 * when shown and keeps it until closing, where it decides whether and under which label rewards
 * are paid. Each of the two components counts its own seconds for the countdown text.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"
#include "engine/DateTime.h"
#include "engine/Object.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Transform;
}  // namespace engine

// Both end modes pay on closing; the code tests for them as "not NORMAL", so a further value would
// count as an end mode too.
enum class DailyOpenType : int32_t { NORMAL = 0, DAILYEND = 1, BRANCHEND = 2 };

class UIPanelData_Daily : public UIPanelDataBase {
 public:
  explicit UIPanelData_Daily(DailyOpenType mode)
      : UIPanelDataBase("UI_Panel_Daily", UIShowLayer::Popup), dailyOpen(mode) {}
  DailyOpenType dailyOpen;
};

// One reward of the daily popup: its picture and, from two on, its count.
class DailyItem : public engine::MonoBehaviour {
 public:
  engine::Transform* partentTF = nullptr;
  engine::Text* textCount = nullptr;
  // The picture made by the last SetData, kept so that the next call can destroy it.
  engine::Ref<engine::GameObject> gO;
  static void Register();
  void SetData(const MergeRewardItem& reward);
};

// The daily event popup: the running event (NORMAL), or the consolation after an event or a branch
// season ended unfinished, which pays its guaranteed rewards when it closes.
class UI_Panel_Daily : public UIPanelBase {
 public:
  engine::GameObject* img_bg1 = nullptr;
  engine::GameObject* img_bg2 = nullptr;
  // Template for the cells in dailyItems; it stays inactive itself.
  engine::GameObject* dailyItem = nullptr;
  engine::Text* text_title = nullptr;
  engine::Text* text_des = nullptr;
  engine::Text* text_countDown = nullptr;
  engine::Transform* rewardGrid = nullptr;
  engine::Button* btn_close = nullptr;
  engine::Button* btn_enter = nullptr;
  engine::Text* text_enter = nullptr;
  // Template for the guaranteed cells, which need children named "ItemRoot" and "ItemNum" to show
  // a picture and a count.
  engine::GameObject* uINovicePackageItem = nullptr;
  engine::Button* btn_award = nullptr;
  engine::Text* text_award = nullptr;
  engine::Text* text_awardDes = nullptr;
  engine::Transform* control = nullptr;

  std::vector<engine::Ref<engine::GameObject>> uINovicePackageItems;
  // Index i belongs to reward i of the shown list; an entry may be null if its copy failed.
  std::vector<engine::Ref<DailyItem>> dailyItems;
  DailyOpenType dailyOpen = DailyOpenType::NORMAL;
  // Guaranteed rewards still to be paid by this opening. Empty means nothing is owed, which is
  // what keeps a second hide from paying.
  std::vector<MergeRewardItem> itemRewardList;
  float timer = 0;

  static void Register();
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  void Update() override;
  void RefreshTopReward(DailyOpenType mode);
  void RefreshGuarantees(DailyOpenType mode);
  void SetCountDownTime();
};

// The daily event's entry on the dungeon page.
class DailyGoItem : public engine::MonoBehaviour {
 public:
  engine::Text* text_title = nullptr;
  engine::Text* text_enter = nullptr;
  engine::Text* text_noEnter = nullptr;
  engine::Text* text_countDown = nullptr;
  engine::Button* btn_enter = nullptr;
  engine::GameObject* btn_noEnter = nullptr;
  engine::GameObject* rewardRoot = nullptr;
  class DailyActiveSystem* dailyActiveSystem = nullptr;
  // Starts at 1, so the first Update already attempts a refresh instead of leaving the label blank
  // for a second.
  float timer_countDown = 1;

  static void Register();
  void Start() override;
  void Update() override;
  void Init();
  void RefreshLanguageText();
  void CreatRewardItems(const std::vector<MergeRewardItem>& list);
};
