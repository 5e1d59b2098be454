/*
 * Reports play time to the native SDK and runs a coroutine that repeatedly asks the support
 * endpoint for replies. The component and the poll's bookkeeping live in one static state, so the
 * static methods work without a caller holding the object. HelpEngagement stops the previous poll
 * and starts PollRoutine on the component; GetSACheckInterval sets the pace, and ReadAnswer turns
 * each reply into the values handed to the callback. An arriving answer resets the pace through
 * the shared Poll record.
 */
#include "sdk/SDKHelper.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/Resettable.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SdkText.h"
#include "sdk/TorvelHttpHelper.h"

namespace Torvel {

namespace {
struct State {
  engine::Ref<SDKHelper> instance;
  engine::Event<int32_t> onEngagementTime;
  engine::Coroutine running;
  engine::Ref<SDKHelper> runningHost;
  int32_t checkTimes = -1;
  int32_t noSolutionTimes = 0;
  std::string endpoint;
  bool registered = false;
};
State& S() {
  static State s;
  core::EnsureReset(&s, s.registered, [] {
    auto& st = S();
    st.instance = {};
    st.onEngagementTime.Clear();
    st.running = {};
    st.runningHost = {};
    st.checkTimes = -1;
    st.noSolutionTimes = 0;
    st.endpoint.clear();
  });
  return s;
}

std::string TextForm(const nlohmann::json& v) {
  return v.is_string() ? v.get<std::string>() : v.dump();
}
}  // namespace

const std::vector<int32_t>& SDKHelper::CheckInterval() {
  static const std::vector<int32_t> table{10, 30, 60};
  return table;
}

void SDKHelper::Init() {
  if (S().instance) return;
  if (!engine::Runtime::Current()) return;
  engine::GameObject::Create("SDKHelper")->AddComponent<SDKHelper>();
}

// The component registers itself in Awake, so the state is read again after Init. The result is
// null when no engine runtime is current.
SDKHelper* SDKHelper::Instance() {
  if (!S().instance) Init();
  return S().instance.get();
}

void SDKHelper::Awake() {
  S().instance = this;
  engine::SceneManager::DontDestroyOnLoad(gameObject());
}

engine::Event<int32_t>& SDKHelper::OnEngagementTime() {
  return S().onEngagementTime;
}
std::string& SDKHelper::supportEndpoint() {
  return S().endpoint;
}
int32_t& SDKHelper::checkTimes() {
  return S().checkTimes;
}
int32_t& SDKHelper::noSolutionTimes() {
  return S().noSolutionTimes;
}

void SDKHelper::OnApplicationPause(bool paused) {
  if (paused) TrackEngagementTime();
}

void SDKHelper::TrackEngagementTime() {
  const float now = engine::Time::time;
  if (now - lastSavePlayGameTime < 5.0f) return;
  const int32_t seconds = static_cast<int32_t>(now - lastSavePlayGameTime);
  lastSavePlayGameTime = now;
  NuvaSdk::Instance()->TrackEngagement(static_cast<int64_t>(seconds));
  if (!S().onEngagementTime.empty()) S().onEngagementTime.Invoke(seconds);
}

void SDKHelper::HelpEngagement(const std::string& projectId, const std::string& uid, const std::string& userInfoJson,
                               HelpCallback callBack) {
  // Checked before the stop, so a call with an empty argument leaves a running poll untouched.
  if (projectId.empty() || uid.empty() || userInfoJson.empty()) return;
  StopHelpEngagement();
  SDKHelper* host = Instance();
  if (!host) return;
  auto poll = std::make_shared<Poll>();
  poll->projectId = projectId;
  poll->uid = uid;
  poll->callback = std::move(callBack);
  S().running = host->StartCoroutine(host->PollRoutine(poll));
  S().runningHost = host;
}

void SDKHelper::StopHelpEngagement() {
  auto& s = S();
  if (!s.running.running()) return;
  // The host may already be gone; then there is nothing to stop, and only the handles are cleared.
  if (auto* host = s.runningHost.get()) host->StopCoroutine(s.running);
  s.running = {};
  s.runningHost = {};
}

int32_t SDKHelper::GetSAMax(const std::vector<int32_t>* array) {
  if (!array || array->empty()) return 88;
  int32_t m = *std::max_element(array->begin(), array->end());
  return m <= 0 ? 88 : m;
}

// A negative interval restarts the schedule. Without answers the waits are 60, 60, 60, then a
// random entry of the table used three times, another random one used three times, and from then
// on 60. Each new interval sets checkTimes to 2, which allows two repeats after its first use.
int32_t SDKHelper::GetSACheckInterval(int32_t lastInterval) {
  auto& s = S();
  if (lastInterval < 0) {
    s.checkTimes = Iteration;
    s.noSolutionTimes = 0;
    return GetSAMax(&CheckInterval());
  }
  if (s.checkTimes > 0) {
    --s.checkTimes;
    return lastInterval;
  }
  s.checkTimes = Iteration;
  ++s.noSolutionTimes;
  if (s.noSolutionTimes < 3) return CheckInterval()[engine::Random::Range(0, 3)];
  return GetSAMax(&CheckInterval());
}

// Fields are filled in order, and reading stops at the first one that is missing or false. With
// success true and hasnew false, the caller gets true, false and no content. Going through
// TextForm lets a JSON true and the string "true" read alike.
void SDKHelper::ReadAnswer(const std::optional<std::string>& text, Answer& a) {
  if (!text || text->empty()) return;
  // With exceptions turned off, malformed text yields a discarded value, which is not an object
  // and so leaves the answer at failed.
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object() || !j.contains("result") || TextForm(j["result"]) != "ok") return;
  if (!j.contains("response") || !j["response"].is_object()) return;
  const auto& r = j["response"];
  bool b = false;
  if (!r.contains("success") || !SdkText::ParseBool(TextForm(r["success"]), b)) return;
  a.success = b;
  if (!a.success) return;
  if (!r.contains("hasnew") || !SdkText::ParseBool(TextForm(r["hasnew"]), b)) return;
  a.hasNewMsg = b;
  if (!a.hasNewMsg) return;
  if (!r.contains("content")) return;
  a.msgContent = TextForm(r["content"]);
}

engine::Routine SDKHelper::PollRoutine(std::shared_ptr<Poll> poll) {
  poll->interval = -1;
  co_await engine::WaitForSeconds{3.0f};
  const TorvelHttpHelper::Fields fields{{"projectId", poll->projectId}, {"customerId", poll->uid}};
  while (true) {
    // The first request goes out after 3 + 60 seconds. This line runs again right after a request
    // is made, usually before its answer; the answer's -1 therefore takes effect one pass later
    // and does not shorten the wait in progress.
    poll->interval = GetSACheckInterval(poll->interval);
    co_await engine::WaitForSeconds{static_cast<float>(poll->interval)};
    auto answer = std::make_shared<Answer>();
    // A weak reference, so a pending request does not keep a stopped poll's record alive; the
    // callback is copied because later passes need it too.
    std::weak_ptr<Poll> weak = poll;
    // A stopped poll's late answer still reaches its caller.
    auto onAnswer = [weak, answer, cb = poll->callback](const std::optional<std::string>& text) {
      ReadAnswer(text, *answer);
      if (cb) cb(answer->success, answer->hasNewMsg, answer->msgContent);
      if (auto p = weak.lock()) p->interval = -1;
    };
    if (auto* http = TorvelHttpHelper::Instance())
      http->MakeRequest(supportEndpoint(), onAnswer, fields, std::nullopt, 10);
  }
}

}  // namespace Torvel
