/*
 * Declares a singleton that pairs a clock offset with a dirty flag. The flag only says that the
 * offset should be asked for again; UtcNow() uses the stored offset whether it is up or not.
 */
#pragma once
#include <string>

#include "core/TorvelSingleton.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/Routine.h"

namespace Torvel {

// The SDK layer's older clock-offset service: the difference between a remote UTC time (built from
// the device clock) and the device clock.
class TimerService : public Torvel::Singleton<TimerService> {
 public:
  bool isDirty() const { return _remoteTimerDityFlag; }
  bool IsRemoteTimeDirty() const { return _remoteTimerDityFlag; }
  // Lowers the flag without a request, so the offset stays as it is.
  void MarkRemoteTimeClear() { _remoteTimerDityFlag = false; }
  void MarkRemoteTimeDirty();
  // Despite the name it asserts nothing: it starts a request if run is true and the flag is up.
  void AssertTimeUnDirty(bool run);
  void UpdateRemoteTime();
  void RequestTime();
  engine::DateTime UtcNow() const;
  void OnGetCurrentServerUTCSuccess(const std::string& text);
  bool _isRetrying() const { return static_cast<bool>(_retryTask); }

  // Seconds since 1970, as given by the last answer.
  double RemoteLastUpdatedTime = 0;
  engine::DateTime RemoteLastUpdatedLocalTime;
  // Seconds added to the device clock.
  double RemoteLocalTimeDelta = 0;

  static engine::Event<bool>& OnGetServerTime();

  int32_t retryCount() const { return _retryCount; }
  bool isMakingRequest() const { return _isMakingRequest; }

 private:
  engine::Routine RequestTimeByLambda();
  engine::Routine Retry();

  int32_t _retryTimes[8] = {1, 1, 2, 3, 5, 10, 15, 30};
  int32_t _retryCount = 0;
  engine::Coroutine _retryTask;
  bool _isMakingRequest = false;
  bool _remoteTimerDityFlag = false;
};

}  // namespace Torvel
