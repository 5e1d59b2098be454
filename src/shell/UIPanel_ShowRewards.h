#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "game/GameManager.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Transform;
}  // namespace engine

// The open request of the rewards popup. The rewards are credited when the request is opened
// (`Open`), so the popup only shows them.
class ShowRewardsData : public UIPanelDataBase {
 public:
  ShowRewardsData(const std::vector<MergeRewardItem>& rewards, std::string season, int32_t levelType, bool isDouble,
                  std::function<void()> cb, bool is_noOpenUI);
  std::vector<MergeRewardItem> rewardList;
  MergeRewardItem reward;
  std::string season;
  int32_t levelType = 1;
  bool isDouble = false;
  bool is_noOpenUI = false;
  std::function<void()> cb;
  // Set once the rewards were credited; a request is never credited twice.
  bool credited = false;
};

// One bobbing reward view of the popup.
class Item_Reward : public engine::MonoBehaviour {
 public:
  engine::Transform* itemRoot = nullptr;
  engine::Text* lbl_Count = nullptr;
  engine::Transform* img_Tranx2 = nullptr;
  engine::Text* text_x2 = nullptr;
  engine::Text* text_des = nullptr;
  float radian = 0, perRadian = 0.03f, radius = 2;
  engine::Vector3 startPos;
  bool is_init = false;
  bool is_sinAni = false;
  engine::Ref<engine::GameObject> _itemObj;

  engine::Transform* ItemRoot() const { return itemRoot; }
  void SetData(const MergeRewardItem& reward, bool isDouble, int32_t index);
  // The shown name of a reward's display key: its chain's name, a currency's name, or nothing.
  static std::string RewardName(const std::string& display);
  engine::Routine PlayTweenAni(int32_t index);
  void Update() override;
  void OnDestroy() override { is_init = false; }
};

// What the player has just received, merged by name, goods first; continue flies them home.
class UIPanel_ShowRewards : public UIPanelBase {
 public:
  engine::Text* textTitle = nullptr;
  engine::Text* textContinue = nullptr;
  engine::Transform* groupTrans = nullptr;
  engine::Button* btnClose = nullptr;
  std::vector<engine::Ref<Item_Reward>> rewardItemList;
  std::string season;
  int32_t levelType = 1;
  bool isDouble = false;
  GameManager::RewardMap RewardsShowDics;
  std::function<void()> cb;
  bool is_noOpenUI = false;

  static void Register();
  // Credits the rewards (saved now) and opens the popup that shows them; nothing for an empty list.
  static void Open(const std::vector<MergeRewardItem>& rewards, const std::string& season, int32_t levelType,
                   bool isDouble, std::function<void()> cb, bool is_noOpenUI);
  // Credits a request's rewards once.
  static void Credit(ShowRewardsData& data);

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine HideUI();
  void RefreshRewardData(const ShowRewardsData& data);
  void ReWardSort();
  std::vector<MergeRewardItem>& GetSingleRewardTypeDic(RewardType type);
  void RefreshRewardPrefab();
  // Places the shown views in centred rows inside groupTrans, shrinking them when the rows would not fit.
  void LayoutRewardViews();

  struct RewardGrid {
    int32_t columns = 0;
    int32_t rows = 0;
    float scale = 1;
  };
  // Columns, rows and scale for `count` cells of cellSize in an area of areaSize: rows as even as the
  // width allows, never wider than the area.
  static RewardGrid PlanRewardGrid(int32_t count, engine::Vector2 areaSize, engine::Vector2 cellSize, float spacing);
};
