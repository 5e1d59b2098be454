/*
 * Keeps an offset that UtcNow() adds to the device clock. Marking the time dirty starts a request
 * routine, which hands a millisecond text to OnGetCurrentServerUTCSuccess; that stores the new
 * offset, lowers the dirty flag and tells the listeners of OnGetServerTime.
 */
#include "core/TimerService.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/ConvertExtensions.h"
#include "core/NumberText.h"
#include "engine/Debug.h"
#include "engine/Time.h"

namespace Torvel {

engine::Event<bool>& TimerService::OnGetServerTime() {
  static engine::Event<bool> e;
  return e;
}

void TimerService::MarkRemoteTimeDirty() {
  // Raised before the request, whose answer lowers it; the other way round, the time would stay
  // dirty after a good answer.
  _remoteTimerDityFlag = true;
  UpdateRemoteTime();
}

void TimerService::AssertTimeUnDirty(bool run) {
  // Does nothing when run is false or the time is clean.
  if (run && _remoteTimerDityFlag) UpdateRemoteTime();
}

void TimerService::UpdateRemoteTime() {
  if (_retryTask) {
    StopCoroutine(_retryTask);
    _retryTask = {};
    _retryCount = 0;
  }
  // The flag goes up first: the request answers within the start, and its answer lowers it.
  _isMakingRequest = true;
  StartCoroutine(RequestTimeByLambda());
}

void TimerService::RequestTime() {
  // Unlike UpdateRemoteTime, this leaves the retry task and its count alone.
  _isMakingRequest = true;
  StartCoroutine(RequestTimeByLambda());
}

engine::DateTime TimerService::UtcNow() const {
  // Until the first answer the offset is 0, so this is the plain device time.
  return engine::DateTime::UtcNow().AddSeconds(RemoteLocalTimeDelta);
}

engine::Routine TimerService::RequestTimeByLambda() {
  int64_t ms = engine::DateTimeOffset::UtcNow().ToUnixTimeMilliseconds();
  // Nothing is awaited, so the answer is handled in the same run as the request.
  OnGetCurrentServerUTCSuccess(std::to_string(ms));
  co_return;
}

void TimerService::OnGetCurrentServerUTCSuccess(const std::string& text) {
  _retryCount = 0;
  _isMakingRequest = false;
  engine::Debug::Log("--------------------->>> UpdateRemoteTime.Success ");
  // An empty answer ends the request but keeps the old offset and leaves the dirty flag as it was.
  if (text.empty()) return;
  // The text holds milliseconds, the field seconds: "1500" gives 1.5.
  RemoteLastUpdatedTime = ConvertExtensions::Double(text, 0) / 1000.0;
  RemoteLastUpdatedLocalTime = engine::DateTime::UtcNow();
  double localSeconds =
      (RemoteLastUpdatedLocalTime - engine::DateTime(1970, 1, 1, engine::DateTimeKind::Utc)).TotalSeconds();
  RemoteLocalTimeDelta = RemoteLastUpdatedTime - std::floor(localSeconds);
  engine::Debug::Log("--------------------->>> UpdateRemoteTime.Success (RemoteLastUpdatedTime:" +
                     core::NumberText::FormatDouble(RemoteLastUpdatedTime) +
                     " -- RemoteLocalTimeDelta:" + core::NumberText::FormatDouble(RemoteLocalTimeDelta) +
                     " -- Calculated.UtcNow:" + core::NumberText::FormatDouble(localSeconds) + ")");
  // Lowered before the event, so listeners that ask isDirty() see a clean time.
  _remoteTimerDityFlag = false;
  OnGetServerTime().Invoke(false);
}

engine::Routine TimerService::Retry() {
  float elapsed = 0;
  float wait = static_cast<float>(_retryTimes[std::clamp(_retryCount, 0, 7)]);
  while (elapsed < wait) {
    elapsed += engine::Time::unscaledDeltaTime;
    co_await engine::NextFrame{};
  }
  if (_isMakingRequest) co_return;
  _retryCount = std::clamp(_retryCount + 1, 0, 7);
  try {
    _isMakingRequest = true;
    StartCoroutine(RequestTimeByLambda());
  } catch (const std::exception& e) {
    engine::Debug::LogException(e);
    _isMakingRequest = false;
    _retryTask = StartCoroutine(Retry());
  }
}

}  // namespace Torvel
