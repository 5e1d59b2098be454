#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "board/model/MergeLevelManager.h"
#include "core/MergeRewardItem.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "progress/branch/BranchDefinitions.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Slider;
class Text;
class Transform;
}  // namespace engine

// One reward of a ladder cell: its picture on a normal or rare backing, the count and an info button.
class BranchRedeemRewardItem : public engine::MonoBehaviour {
 public:
  engine::GameObject* normalBg = nullptr;
  engine::GameObject* rareBg = nullptr;
  engine::Transform* itemRoot = nullptr;
  engine::Text* t_Count = nullptr;
  engine::Button* btn_Info = nullptr;
  engine::Ref<engine::GameObject> itemIcon;
  std::string shownName;
  bool hasItem = false;
  MergeLevelType mType = MergeLevelType::none;

  static void Register();
  void SetData(const MergeRewardItem& reward, int32_t rareFlag, MergeLevelType board);
};

// One milestone of the reward ladder: goal, the bar of its segment, the marks joining it to the
// previous cell, its rewards and the claim, claimed and below-goal buttons.
class BranchRedeemCell : public engine::MonoBehaviour {
 public:
  BranchRewardDefinition mData;
  std::optional<BranchRewardDefinition> preData, nextData;
  MergeLevelType curLevelType = MergeLevelType::none;
  bool isStart = false;
  std::vector<engine::Ref<BranchRedeemRewardItem>> rewardItemList;

  engine::GameObject* highlightBg = nullptr;
  engine::GameObject* joint = nullptr;
  engine::GameObject* jointUpHighlight = nullptr;
  engine::GameObject* jointDownHighlight = nullptr;
  engine::Text* t_Goal = nullptr;
  engine::Slider* firstBar = nullptr;
  engine::Slider* segmentBar = nullptr;
  std::array<engine::Image*, 3> jointMarks{};
  std::array<engine::Image*, 3> lastMarks{};
  engine::Transform* rewardGroup = nullptr;
  engine::Button* btn_Received = nullptr;
  engine::Button* btn_Claim = nullptr;
  engine::Button* btn_BelowGoal = nullptr;
  engine::Text* t_Received = nullptr;
  engine::Text* t_Claim = nullptr;
  engine::Text* t_BelowGoal = nullptr;
  engine::GameObject* claimedMark = nullptr;

  static void Register();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void SetData(const BranchRewardDefinition& m, const BranchRewardDefinition* prev, const BranchRewardDefinition* next,
               MergeLevelType board);
  void RefreshUI();
  // The claim button: records the milestone, then credits its rewards (nothing when not recorded).
  void Claim();

  // What the cell shows for points P against its goal, and the segment bar's value.
  struct View {
    bool reached = false, claimed = false, claimable = false;
    float segment = 0;
  };
  static View Compute(int32_t points, int32_t goal, int32_t prevGoal, bool hasPrev, bool claimed);

 private:
  int32_t Points() const;
  bool Claimed(int32_t goal) const;
};
