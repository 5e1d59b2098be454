/*
 * Runs timers, once-a-second events and a server clock from one long-lived engine object. New
 * timers wait in a list and join the active one at the end of AfterUpdate, which ticks timers,
 * fires finished ones and removes them through a clean list. The server time is one stored answer
 * plus the real time passed since. A request queues its callbacks, ParseServerUtc judges the
 * answer and calls them, and a refused answer starts a wait that TickRetry counts down before
 * asking again. The static functions share a single State.
 */
#include "core/TimerSystem.h"

#include <algorithm>
#include <exception>

#include "core/CustomJSON.h"
#include "core/LogUtils.h"
#include "core/NumberText.h"
#include "core/PlatformHooks.h"
#include "core/Resettable.h"
#include "engine/Clock.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace Torvel::Timer {

namespace {

// Seconds to wait before the next request, indexed by _retryCount: count 0 waits 1 s, count 5
// waits 10 s, and the last entry repeats from count 10 on.
constexpr int32_t kRetryTimes[11] = {1, 1, 2, 3, 5, 10, 15, 30, 60, 300, 1800};

struct State {
  engine::Ref<TimerSystem> instance;
  std::mutex lock;
  bool applicationQuit = false;
  // Active timers in the order they joined (the walk order), plus the two deferred lists; all keep
  // their capacity, so a frame's pass allocates nothing.
  std::vector<std::pair<std::string, TimerSystem::TimerPtr>> timerDict;
  std::vector<std::pair<std::string, TimerSystem::TimerPtr>> waitToAddDict;
  std::vector<std::string> waitToCleanList;
  uint32_t uniqueIDAdd = 0;
  bool IsGetServerUtcSuccess = false;
  // This and the clock reading below belong to the same answer and must be set together, since
  // ServerUtcNow() adds the time passed since one to the other.
  engine::DateTimeOffset serverUtc_WhenGetServer;
  double realtimeSinceStart_WhenGetServer = 0;
  std::vector<std::pair<std::function<void()>, std::function<void()>>> GetServerUTCCallBack;
  bool _InRetry = false;
  int32_t _retryCount = 0;
  float retryElapsed = 0;
  float retryWait = 0;
  bool registered = false;
};

State& St() {
  static State s;
  core::EnsureReset(&s, s.registered, [] {
    State& r = St();
    r.instance.reset();
    r.applicationQuit = false;
    r.timerDict.clear();
    r.waitToAddDict.clear();
    r.waitToCleanList.clear();
    r.uniqueIDAdd = 0;
    r.IsGetServerUtcSuccess = false;
    r.serverUtc_WhenGetServer = {};
    r.realtimeSinceStart_WhenGetServer = 0;
    r.GetServerUTCCallBack.clear();
    r._InRetry = false;
    // The two retry times need no reset: StartRetry sets both before TickRetry reads them.
    r._retryCount = 0;
  });
  return s;
}

// The engine's real-time clock, read live rather than at the frame start.
double RealtimeSinceStartup() {
  return engine::Clock::Current().Monotonic();
}

void CleanUp(State& s) {
  while (!s.waitToCleanList.empty()) {
    // A reference into the list, so the entry may be popped only after the search. An id listed
    // twice or already gone is passed over.
    const std::string& id = s.waitToCleanList.back();
    auto it = std::find_if(s.timerDict.begin(), s.timerDict.end(), [&](const auto& e) { return e.first == id; });
    if (it != s.timerDict.end()) s.timerDict.erase(it);
    s.waitToCleanList.pop_back();
  }
}

template <class T>
std::shared_ptr<T> Add(std::shared_ptr<T> timer, std::function<void()> finishCB) {
  timer->finishCB = std::move(finishCB);
  // The timer joins at the end of the next AfterUpdate, so its first OnUpdate comes one pass
  // later.
  St().waitToAddDict.emplace_back(timer->TimerID, timer);
  return timer;
}

}  // namespace

TimerBase::TimerBase() : TimerID(TimerSystem::GenerateUniqueID()) {}

bool Timer_DeadTime::IsFinish() const {
  // Follows the server clock, not the frame time; reaching DeadTime exactly counts as finished.
  return TimerSystem::ServerUtcNow() >= DeadTime;
}

TimerSystem* TimerSystem::Instance() {
  State& s = St();
  if (s.applicationQuit) return s.instance.get();
  if (!s.instance) {
    std::lock_guard<std::mutex> lock(s.lock);
    // Looked at again under the lock, as another caller may have made the object meanwhile.
    if (!s.instance) {
      auto* go = engine::GameObject::Create("TimerSystem");
      s.instance = go->AddComponent<TimerSystem>();
      engine::SceneManager::DontDestroyOnLoad(go);
    }
  }
  return s.instance.get();
}

void TimerSystem::InitSystem() {
  if (isInit_) return;
  isInit_ = true;
  // A first value from whatever clock is known now, so AfterUpdate has a day to compare with. The
  // callback below sets it again once the server time is there, so that the correction does not
  // count as a new day.
  initDate_ = ServerUtcNow().UtcDateTime().Date();
  // The callback can wait in the shared queue longer than this object lives, so it holds a checked
  // reference instead of a bare this.
  engine::Ref<TimerSystem> self(this);
  TryExcuteWithServerUtc(
      [self] {
        if (self) self->initDate_ = ServerUtcNow().UtcDateTime().Date();
      },
      nullptr);
}

void TimerSystem::OnDestroy() {
  // From here on Instance() makes no new object.
  St().applicationQuit = true;
}

std::shared_ptr<Timer_DeadTime> TimerSystem::AddTimer(engine::DateTimeOffset deadTime, std::function<void()> finishCB) {
  return Add(std::make_shared<Timer_DeadTime>(deadTime), std::move(finishCB));
}
std::shared_ptr<Timer_CountDown> TimerSystem::AddTimer(float interval, std::function<void()> finishCB) {
  return Add(std::make_shared<Timer_CountDown>(interval), std::move(finishCB));
}

bool TimerSystem::RemoveTimer(const std::string& timerID) {
  State& s = St();
  for (auto& e : s.timerDict)
    if (e.first == timerID) {
      // Only marks the timer; the entry itself goes at the next CleanUp, which keeps the active
      // list unchanged if a finish callback calls this during the walk.
      s.waitToCleanList.push_back(timerID);
      return true;
    }
  return false;
}

bool TimerSystem::RemoveTimer(const TimerPtr& timer) {
  // A timer that is already finished is left to AfterUpdate, which still calls OnFinish on it.
  if (!timer || timer->IsFinish()) return false;
  return RemoveTimer(timer->TimerID);
}

void TimerSystem::RemoveAllTimer() {
  State& s = St();
  for (auto& e : s.timerDict) s.waitToCleanList.push_back(e.first);
}

std::string TimerSystem::GenerateUniqueID() {
  State& s = St();
  // The counter starts over before it can overflow, so it runs from 1 to UINT32_MAX. It tells
  // apart ids made within the same clock tick.
  if (s.uniqueIDAdd == UINT32_MAX) s.uniqueIDAdd = 0;
  ++s.uniqueIDAdd;
  return std::to_string(engine::DateTime::UtcNow().Ticks()) + std::to_string(s.uniqueIDAdd);
}

engine::DateTimeOffset TimerSystem::UtcNow() {
  return engine::DateTimeOffset::UtcNow();
}

engine::DateTimeOffset TimerSystem::ServerUtcNow() {
  State& s = St();
  if (!s.IsGetServerUtcSuccess) return UtcNow();
  // With an answer of 12:00:00 taken at clock reading 100.0, a reading of 160.5 gives 12:01:00.5.
  // Changing the device's date does not move the result.
  double elapsed = RealtimeSinceStartup() - s.realtimeSinceStart_WhenGetServer;
  return s.serverUtc_WhenGetServer.Add(
      engine::TimeSpan(static_cast<int64_t>(elapsed * engine::TimeSpan::TicksPerSecond)));
}

bool TimerSystem::IsGetServerUtcSuccess() {
  return St().IsGetServerUtcSuccess;
}
void TimerSystem::set_IsGetServerUtcSuccess(bool v) {
  St().IsGetServerUtcSuccess = v;
}

void TimerSystem::TryExcuteWithServerUtc(std::function<void()> successedCB, std::function<void()> failedCB) {
  if (St().IsGetServerUtcSuccess) {
    if (successedCB) successedCB();
    return;
  }
  Function_GetServerUtc(std::move(successedCB), std::move(failedCB));
}

void TimerSystem::Function_GetServerUtc(std::function<void()> successedCB, std::function<void()> failedCB) {
  // Queued before the request, because the answer is handled inside RequestTime(); queued after
  // it, the callbacks would miss that answer.
  if (successedCB || failedCB) St().GetServerUTCCallBack.emplace_back(std::move(successedCB), std::move(failedCB));
  RequestTime();
}

void TimerSystem::RequestTime() {
  // The platform's server time, which never runs back when the device clock is set back; without
  // a platform, the answer a time service would give, built from the device clock.
  auto& platform = core::PlatformHooks::Get();
  auto answer = Sorvex::Utils::CustomJSONObject::CreateDict();
  answer->Set("result", std::string("ok"));
  answer->Set("value", platform.serverTimeMs ? platform.serverTimeMs() : UtcNow().ToUnixTimeMilliseconds());
  // The answer is passed on as text, so it goes through the same checks as any other text given to
  // ParseServerUtc.
  ParseServerUtc(Sorvex::Utils::CustomJSON::Serialize(answer, false));
}

namespace {
// Walks the waiting callbacks from the last to the first; a failing callback is reported and the
// walk goes on. Callbacks queued meanwhile wait for the next answer.
void WalkCallbacks(bool success) {
  State& s = St();
  // The whole queue is taken over before the walk, so a callback that queues another does not
  // change the list being walked. Only one callback of each pair runs, and the other is dropped
  // with it.
  auto list = std::move(s.GetServerUTCCallBack);
  s.GetServerUTCCallBack.clear();
  for (size_t k = list.size(); k-- > 0;) {
    auto& cb = success ? list[k].first : list[k].second;
    if (!cb) continue;
    try {
      cb();
    } catch (const std::exception& e) {
      LogUtils::LogErrorToSDK(
          success ? "[TimerSystem.ParseServerUtc] successCB error!" : "[TimerSystem.ParseServerUtc] FailCB error!", e);
    } catch (...) {
      LogUtils::LogErrorToSDK(
          success ? "[TimerSystem.ParseServerUtc] successCB error!" : "[TimerSystem.ParseServerUtc] FailCB error!",
          std::current_exception());
    }
  }
}
}  // namespace

void TimerSystem::ParseServerUtc(const std::string& text) {
  State& s = St();
  try {
    bool accepted = false;
    int64_t ms = 0;
    if (!text.empty()) {
      auto root = Sorvex::Utils::CustomJSON::Deserialize(text, true);
      if (root && root->isDict()) {
        auto result = (*root)["result"];
        auto value = (*root)["value"];
        // Needs "ok" and a whole number above zero; the order matters, as each pointer is tested
        // before it is read.
        accepted = result && result->s() == "ok" && value && core::NumberText::TryParseInt64(value->s(), ms) && ms > 0;
      }
    }
    if (accepted) {
      // The new time is stored before the callbacks run, so they already get it from
      // ServerUtcNow().
      s.IsGetServerUtcSuccess = true;
      s.realtimeSinceStart_WhenGetServer = RealtimeSinceStartup();
      s.serverUtc_WhenGetServer = engine::DateTimeOffset::FromUnixTimeMilliseconds(ms);
      WalkCallbacks(true);
      return;
    }
    // Earlier refusals leave the callbacks queued for a later success. When only retries ask, the
    // fifth refusal is the first one reported, after waits of 1, 1, 2 and 3 seconds.
    if (s._retryCount >= 4) WalkCallbacks(false);
    // A request made during a wait may fail too; it must not start the wait over.
    if (!s._InRetry) StartRetry();
  } catch (const std::exception& e) {
    if (s._retryCount >= 4) WalkCallbacks(false);
    LogUtils::LogErrorToSDK("[TimerSystem.ParseServerUtc]  error!", e);
    if (!s._InRetry) StartRetry();
  }
}

// The retry waits on the timer system's own frames (unscaled time), then asks again.
void TimerSystem::StartRetry() {
  State& s = St();
  s._InRetry = true;
  s.retryWait = static_cast<float>(kRetryTimes[std::clamp(s._retryCount, 0, 10)]);
  s.retryElapsed = 0;
  if (s.retryElapsed < s.retryWait) s.retryElapsed += engine::Time::unscaledDeltaTime;
  Instance();  // the frames come from the system's object
}

void TimerSystem::TickRetry() {
  State& s = St();
  if (!s._InRetry) return;
  if (s.retryElapsed < s.retryWait) {
    s.retryElapsed += engine::Time::unscaledDeltaTime;
    return;
  }
  // Lowered before RequestTime(), which handles the answer at once: with the flag still up, a
  // refused answer would start no further wait.
  s._InRetry = false;
  // Another request may have succeeded during the wait.
  if (s.IsGetServerUtcSuccess) return;
  s._retryCount = std::clamp(s._retryCount + 1, 0, 10);
  RequestTime();
}

void TimerSystem::FixedUpdate() {
  fixedUpdatePerSecTimer += engine::Time::fixedDeltaTime;
  if (fixedUpdatePerSecTimer >= 1.0f) {
    // Taking off one second instead of zeroing keeps the rest: 1.01 leaves 0.01, so the events do
    // not drift.
    fixedUpdatePerSecTimer -= 1.0f;
    OnFixedUpdatePerSecond.Invoke();
  }
}

void TimerSystem::Update() {
  updatePerSecTimer += engine::Time::deltaTime;
  if (updatePerSecTimer >= 1.0f) {
    // One event per frame at most: after a 2.5 s frame 1.5 is left, and the next frame fires
    // again.
    updatePerSecTimer -= 1.0f;
    OnUpdatePerSecond.Invoke();
  }
  TickRetry();
}

void TimerSystem::LateUpdate() {
  AfterUpdate(engine::Time::deltaTime);
}

void TimerSystem::AfterUpdate(float delta) {
  State& s = St();
  // Carries out removals asked for since the last pass, so those timers get no further OnUpdate.
  CleanUp(s);
  // Finish callbacks may add and remove timers: additions wait in their own list and removals in
  // the clean list, so the active list is not changed while it is walked.
  for (size_t k = 0; k < s.timerDict.size(); ++k) {
    TimerPtr& timer = s.timerDict[k].second;
    try {
      timer->OnUpdate(delta);
      if (timer->IsFinish()) {
        timer->OnFinish();
        s.waitToCleanList.push_back(s.timerDict[k].first);
      }
    } catch (...) {
      // A timer that throws is dropped, and the walk goes on with the next.
      s.waitToCleanList.push_back(s.timerDict[k].first);
    }
  }
  CleanUp(s);
  if (!s.waitToAddDict.empty()) {
    for (auto& e : s.waitToAddDict) {
      // A timer whose id is already active replaces the old one and keeps its place in the walk
      // order.
      auto it = std::find_if(s.timerDict.begin(), s.timerDict.end(), [&](const auto& x) { return x.first == e.first; });
      if (it != s.timerDict.end())
        it->second = std::move(e.second);
      else
        s.timerDict.push_back(std::move(e));
    }
    s.waitToAddDict.clear();
  }
  lateUpdatePerSecTimer += delta;
  // The day check below therefore runs about once a second, not every frame.
  if (lateUpdatePerSecTimer < 1.0f) return;
  lateUpdatePerSecTimer -= 1.0f;
  OnLateUpdatePerSecond.Invoke();
  // Compares UTC dates, so the day turns at 00:00 UTC; a step back to an earlier date counts as
  // well. While the listeners run, initDate_ still holds the old day.
  if (ServerUtcNow().UtcDateTime().Date() != initDate_) {
    RefreshOnNextDay.Invoke();
    initDate_ = ServerUtcNow().UtcDateTime().Date();
  }
}

size_t TimerSystem::activeTimerCount() {
  // Timers marked for removal are counted until CleanUp takes them out.
  return St().timerDict.size();
}
size_t TimerSystem::pendingTimerCount() {
  // Timers added since the last AfterUpdate, which are not ticked yet.
  return St().waitToAddDict.size();
}
int32_t TimerSystem::retryCount() {
  return St()._retryCount;
}
bool TimerSystem::inRetry() {
  return St()._InRetry;
}

}  // namespace Torvel::Timer
