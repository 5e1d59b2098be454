/*
 * Combines an activity's own state with the framework's and runs the timer that marks the activity
 * for refresh when its window ends.
 */
#include "events/ActivityBase.h"

#include "events/ActivitySystem.h"

namespace Torvel::Activity {

ActivityModuleState ActivityBase::InitState() const {
  ActivityModuleState framework = ActivitySystem::Instance()->InitState;
  return framework == ActivityModuleState::Success ? _initState : framework;
}

void ActivityBase::SetInitState(ActivityModuleState state) {
  _initState = state;
  try {
    OnActivityStateChanged.Invoke();
  } catch (...) {
  }
}

void ActivityBase::RemoveEndTimer() {
  if (nextRefreshTimer && !nextRefreshTimer->IsFinish()) Torvel::Timer::TimerSystem::RemoveTimer(nextRefreshTimer);
  nextRefreshTimer.reset();
}

void ActivityBase::ArmEndTimer(engine::DateTimeOffset end) {
  RemoveEndTimer();
  nextRefreshTimer = Torvel::Timer::TimerSystem::AddTimer(end, [this] {
    // The state must change before the call, because RefreshActivity(false) passes over activities
    // whose state is not NeedRefresh.
    SetInitState(ActivityModuleState::NeedRefresh);
    ActivitySystem::Instance()->RefreshActivity(false);
  });
}

}  // namespace Torvel::Activity
