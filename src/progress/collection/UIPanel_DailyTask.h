/*
 * Declares a panel that keeps the score on display apart from the real one. curTotalScore trails
 * the battle-pass total while the bar fills, and the stage figures beside it already describe the
 * new total.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "progress/collection/DailyTaskDefinition.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class RectTransform;
class Slider;
class Text;
class Transform;
}  // namespace engine
class UI_DailyTaskItem;

// The rows use these values as indexes into their backgrounds, button texts and colour table, so a
// change of order or number must be made there as well.
enum class DailyTaskState : int32_t { NotFinish = 0, Finish = 1, HasClaim = 2 };

// The day's tasks, one row per slot, with the battle-pass score bar that claimed score fills.
class UIPanel_DailyTask : public UIPanelBase {
 public:
  // Score points per second: a claim worth 60 fills the bar in two seconds.
  static constexpr float kFillPerSecond = 30;
  static constexpr float kFlySeconds = 0.5f;

  engine::Button* btn_Close = nullptr;
  engine::Text* t_Title = nullptr;
  engine::Text* t_CD = nullptr;
  engine::RectTransform* grid = nullptr;
  engine::Slider* slider_Progress = nullptr;
  engine::Text* t_Progress = nullptr;
  engine::Text* t_CurLevel = nullptr;
  engine::Text* t_NextLevel = nullptr;
  engine::Button* btn_View = nullptr;
  engine::Text* t_View = nullptr;
  engine::GameObject* redPoint = nullptr;
  engine::GameObject* effect_SliderFull = nullptr;
  engine::GameObject* emptyTip = nullptr;
  std::vector<engine::Ref<UI_DailyTaskItem>> taskDataList;
  int32_t curLevel = 0, nextLevel = 0;
  int32_t showCurExp = -1;
  int32_t needExp = 0;
  // Set when the flying icon lands and cleared when the fill reaches the total; Tick leaves the
  // bar alone while it is false.
  bool startSlider = false;
  float curTotalScore = -1;
  // Whole seconds to the end of the season, counted down by Tick between calls of RefreshUI.
  int32_t leftTime = -1;
  float timer = 0;

  static void Register();

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void Update() override;

  void InitItem();
  void InitSlider();
  void RefreshUI();
  void RefreshItem();
  void SortRefreshItems();
  void RefreshSlider(engine::Vector3 from);
  void OpenWhichUI(DailyTaskType kind);
  void CloseBtnClick();
  // Bar stages for a total score: cur, next (at most the last stage), the need and the score shown.
  static void StagesFor(int32_t total, int32_t& cur, int32_t& next, int32_t& need, int32_t& shown);
  void Tick(float deltaTime);

 private:
  engine::Routine FlyScore(engine::Vector3 from);
  bool inited_ = false;
};
