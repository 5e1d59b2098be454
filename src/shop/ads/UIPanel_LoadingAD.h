#pragma once
#include <functional>
#include <memory>

#include "core/TimerSystem.h"
#include "engine/Event.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Text;
class Transform;
}  // namespace engine

class UIPanelData_LoadingAD : public UIPanelDataBase {
 public:
  UIPanelData_LoadingAD(::UIShowLayer layer, std::function<void()> ready, std::function<void()> fail);
  std::function<void()> playADCB;
  std::function<void()> failCB;
};

// Waits up to 5 s for a rewarded advert to load: then the request's ready action runs (which plays
// it), or on expiry its fail action. Hidden any other way, neither runs.
class UIPanel_LoadingAD : public UIPanelBase {
 public:
  engine::Transform* loadingIcon = nullptr;
  engine::Text* loadingText = nullptr;
  std::shared_ptr<Torvel::Timer::Timer_DeadTime> timer_DeadTime;
  std::shared_ptr<UIPanelData_LoadingAD> panelData;

  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  void OnAdLoaded(const std::string& kind);

  static void Register();

 private:
  void Fail();
  void StopWaiting();
  engine::Subscription loaded_;
};
