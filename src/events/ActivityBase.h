#pragma once
#include <memory>
#include <string>

#include "core/TimerSystem.h"
#include "engine/Event.h"
#include "events/ActivityTypes.h"

namespace Torvel::Activity {

// The base of every activity: its own state, read through the framework's while that is not Success.
class ActivityBase {
 public:
  virtual ~ActivityBase() = default;

  ActivityModuleState InitState() const;
  // Stores the own state and tells the subscribers; a subscriber's failure is swallowed.
  void SetInitState(ActivityModuleState state);
  ActivityModuleState OwnState() const { return _initState; }

  // Parses the configuration text, loads the saved data, computes the window and sets the own state.
  virtual void InitActivity(const std::string& config) = 0;

  engine::Event<> OnActivityStateChanged;

 protected:
  // Replaces the end timer by one at `end`; when it fires the activity needs a refresh and asks the
  // framework for one.
  void ArmEndTimer(engine::DateTimeOffset end);
  void RemoveEndTimer();
  std::shared_ptr<Torvel::Timer::TimerBase> nextRefreshTimer;

 private:
  ActivityModuleState _initState = ActivityModuleState::None;
};

// The parse outcome of an activity's configuration text.
class ActivityConfigBase {
 public:
  virtual ~ActivityConfigBase() = default;
  ActivityModuleState LoadState = ActivityModuleState::None;
};

// An activity's saved progress in the SDK-side store.
class ActivityDataBase {
 public:
  virtual ~ActivityDataBase() = default;
  ActivityModuleState LoadState = ActivityModuleState::None;
  virtual int32_t DataVersion() const = 0;
  virtual void LoadFromLocal() = 0;
  virtual void SaveToLocal() = 0;
};

}  // namespace Torvel::Activity
