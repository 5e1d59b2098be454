#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "board/model/MergeLevelManager.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/ui/EventSystem.h"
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

// The play page's strip of the running branch season: points toward the next milestone, the time
// left, and a gift that pulses when the milestone can be claimed. A tap opens the reward ladder.
class UI_PagePlay_Slider : public UIPanelBase, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
 public:
  MergeLevelType mergeLevel = MergeLevelType::none;
  engine::DateTimeOffset endTime = engine::DateTimeOffset::MinValue();
  bool is_init = false;
  float last_point = 0;
  float currentPoint = 0;
  float goalPoint = 0;
  engine::Vector3 saveScale{1, 1, 1};
  float timer_countDown = 1;
  engine::TimeSpan timer_interval;
  float flyPointCount = 0;

  engine::Slider* slider = nullptr;
  // The strip's tap target; the strip itself takes the presses.
  engine::Transform* btn_GetReward = nullptr;
  engine::Image* img_Bg = nullptr;
  engine::Text* text_current = nullptr;
  engine::Text* text_goal = nullptr;
  engine::GameObject* normalCountDown = nullptr;
  engine::Text* text_countDown = nullptr;
  engine::GameObject* completeCountDown = nullptr;
  engine::Text* text_countDownComplete = nullptr;
  engine::Transform* flyStartPos = nullptr;
  engine::Transform* giftIcon = nullptr;
  engine::Image* startIcon = nullptr;

  // The latest strip's refresh; unset until one started.
  static std::function<void()>& refreshAction();
  // Raised with true when the strip shows and false when it hides; the play page relays it.
  static engine::Event<bool>& checkIsHasSlider();
  static void Register();
  // Icons for a flight of that many points.
  static int32_t GetSplitNum(float points);
  // The shares the icons of a flight carry, in flight order.
  static std::vector<int32_t> Shares(int32_t points);

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  bool CheckRefreshUI();
  void RefreshUI(float current, float goal);
  void Hide();
  virtual void OnPointerDown(engine::PointerEventData& e) override;
  virtual void OnPointerUp(engine::PointerEventData& e) override;
  virtual void GetReward();
  void Tick(float deltaTime);

 private:
  void FlyPoints(int32_t points, engine::Vector3 from);
  void BarStep();
  engine::Transform* BarHandle() const;
  bool shown_ = false;
  bool wanted_ = false;
};
