/*
 * Runs HTTP requests as coroutines on one component that outlives scene changes, and answers
 * through callbacks with the text or nullopt. MakeRequest feeds PostRoutine, which waits for one
 * of four slots counted in totalRequestCount; GetRequest feeds GetRoutine, which uses no slot.
 * Both send through Start, so a replaced sender covers both. The instance, the counter and the
 * sender sit in one static State that a registered reset clears.
 */
#include "sdk/TorvelHttpHelper.h"

#include <exception>

#include "core/Resettable.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"

namespace Torvel {

namespace {
struct State {
  engine::Ref<TorvelHttpHelper> instance;
  int32_t totalRequestCount = 0;
  TorvelHttpHelper::Sender sender;
  bool registered = false;
};
State& S() {
  static State s;
  core::EnsureReset(&s, s.registered, [] {
    S().instance = {};
    S().totalRequestCount = 0;
    S().sender = nullptr;
  });
  return s;
}
}  // namespace

// Tries the remembered component, then one already in the scene, then creates one. Returns null
// when no runtime is current, so callers must check.
TorvelHttpHelper* TorvelHttpHelper::Instance() {
  auto& s = S();
  if (auto* known = s.instance.get()) return known;
  if (!engine::Runtime::Current()) return nullptr;
  if (auto* found = engine::FindObjectOfType<TorvelHttpHelper>()) {
    s.instance = found;
    return found;
  }
  auto* go = engine::GameObject::Create("TorvelHttpHelper");
  return go->AddComponent<TorvelHttpHelper>();
}

void TorvelHttpHelper::Awake() {
  auto& s = S();
  // The first component to wake becomes the instance; this is also how one created by Instance()
  // gets remembered.
  if (!s.instance) s.instance = this;
  engine::SceneManager::DontDestroyOnLoad(gameObject());
}

TorvelHttpHelper::Sender& TorvelHttpHelper::sender() {
  return S().sender;
}

int32_t TorvelHttpHelper::GetCurTotalRequestCount() {
  return S().totalRequestCount;
}
void TorvelHttpHelper::UseRequestCount() {
  ++S().totalRequestCount;
}
// Stops at zero, so a surplus release can't push the count negative and let extra posts through.
void TorvelHttpHelper::RecycleRequestCount() {
  auto& n = S().totalRequestCount;
  if (n > 0) --n;
}

void TorvelHttpHelper::MakeRequest(const std::string& url, Callback callback, const Fields& param,
                                   const std::optional<std::string>& binaryData, int32_t timeoutSecond) {
  // An empty address is answered at once, inside this call, without starting a coroutine.
  if (url.empty()) {
    if (callback) callback(std::nullopt);
    return;
  }
  try {
    // The form: entries with an empty key or value are left out; no entries, no form.
    Fields form;
    // Judged on the fields before filtering: a single pair ("a", "") still makes a POST, with an
    // empty form. No fields at all make a GET, and binaryData is then dropped.
    bool hasForm = !param.empty();
    for (auto& [k, v] : param)
      if (!k.empty() && !v.empty()) form.emplace_back(k, v);
    StartCoroutine(PostRoutine(url, std::move(callback), std::move(form), hasForm, hasForm ? binaryData : std::nullopt,
                               timeoutSecond));
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string(e.what()) + "\n");
  }
}

std::shared_ptr<engine::http::Operation> TorvelHttpHelper::Start(engine::http::Request request) {
  auto& s = S();
  return s.sender ? s.sender(std::move(request)) : engine::http::Send(std::move(request));
}

// Parameters are taken by value because the coroutine outlives the call that started it;
// references would dangle after the first wait.
engine::Routine TorvelHttpHelper::PostRoutine(std::string url, Callback callback, Fields form, bool hasForm,
                                              std::optional<std::string> binaryData, int32_t timeoutSecond) {
  while (GetCurTotalRequestCount() > 3) co_await engine::NextFrame{};
  // Taken right after the wait loop, with no suspension between, so two waiting coroutines can't
  // claim the same slot. With four posts running the count is 4 and the loop waits; at 3 one more
  // may go.
  UseRequestCount();

  std::shared_ptr<engine::http::Operation> op;
  try {
    engine::http::Request req;
    req.url = url;
    req.method = hasForm ? "POST" : "GET";
    req.fields = form;
    if (binaryData) req.files.push_back({"file", "file", "application/octet-stream", *binaryData});
    if (hasForm && form.empty() && !binaryData) {
      // A form with no fields is still a form post.
      req.contentType = "application/x-www-form-urlencoded";
    }
    req.timeoutSeconds = timeoutSecond;
    op = Start(std::move(req));
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("TorvelHttpHelper: the request can't be started: ") + e.what());
    op = nullptr;
  }
  if (!op) {
    // A request that never got on the wire gives its slot back and answers as failed.
    RecycleRequestCount();
    if (callback) callback(std::nullopt);
    co_return;
  }
  while (!op->isDone()) co_await engine::NextFrame{};
  co_await engine::NextFrame{};
  // Given back before the callback runs, so a handler that throws can't keep the slot.
  RecycleRequestCount();

  const auto& r = op->response();
  // Stricter than the plain fetch: a 204 answer is a success there, but gives nullopt here.
  const bool ok = r.result == engine::http::Result::Success && r.responseCode == 200;
  if (callback) {
    try {
      if (ok)
        callback(r.text());
      else
        callback(std::nullopt);
    } catch (const std::exception& e) {
      // A throwing handler is logged here, so its exception doesn't leave the coroutine.
      engine::Debug::LogError(std::string("TorvelHttpHelper: an answer handler failed: ") + e.what());
    }
  }
}

// Each pair is added with a trailing "&" and the last one is popped: "u" with a=1 and b=2 gives
// "u?a=1&b=2". Without pairs the address is returned unchanged.
std::string TorvelHttpHelper::BuildQueryUrl(const std::string& url, const Fields& get) {
  std::string out = url;
  if (!get.empty()) {
    out += "?";
    for (auto& [k, v] : get) out += k + "=" + v + "&";
    out.pop_back();
  }
  return out;
}

void TorvelHttpHelper::GetRequest(const std::string& url, const Fields& get, Callback callback) {
  StartCoroutine(GetRoutine(BuildQueryUrl(url, get), std::move(callback)));
}

// Sets only the address, leaving the method and timeout at the request's defaults, and neither
// waits for nor counts against the post slots.
engine::Routine TorvelHttpHelper::GetRoutine(std::string url, Callback callback) {
  std::shared_ptr<engine::http::Operation> op;
  try {
    engine::http::Request req;
    req.url = url;
    op = Start(std::move(req));
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("TorvelHttpHelper: the fetch can't be started: ") + e.what());
  }
  // A null operation, whether from an exception or from the sender, is answered as a failure so
  // the caller isn't left waiting.
  if (!op) {
    if (callback) callback(std::nullopt);
    co_return;
  }
  while (!op->isDone()) co_await engine::NextFrame{};
  const auto& r = op->response();
  // The simple fetch only reports an error text for transfer and HTTP errors.
  const bool ok = r.result == engine::http::Result::Success;
  if (callback) {
    try {
      if (ok)
        callback(r.text());
      else
        callback(std::nullopt);
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("TorvelHttpHelper: an answer handler failed: ") + e.what());
    }
  }
}

}  // namespace Torvel
