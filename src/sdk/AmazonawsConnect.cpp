/*
 * Posts named web functions through an engine coroutine and hands accepted answers back as text.
 * CallLambdaFunction looks the name up in a shared address table, turns the fields into JSON text
 * and starts RequestFromURL, which wraps that text in Base64, sends it and waits frame by frame.
 * The table, the token and the Firestore flag live in one static state that the accessors expose
 * by reference, so they must be set before a call that depends on them. A call that is refused or
 * fails never reaches its callback.
 */
#include "sdk/AmazonawsConnect.h"

#include <nlohmann/json.hpp>

#include "core/Resettable.h"
#include "core/SystemMonoEvent.h"
#include "engine/Debug.h"
#include "sdk/TorvelHttpHelper.h"

namespace Torvel {

namespace {
struct State {
  std::map<std::string, std::string> urls{{"date", ""}};
  std::string token;
  bool initFirestore = false;
  bool registered = false;
};
State& S() {
  static State s;
  // The reset puts back the address table, token and Firestore flag but leaves registered alone,
  // since that flag belongs to the registration itself.
  core::EnsureReset(&s, s.registered, [] {
    S().urls = {{"date", ""}};
    S().token.clear();
    S().initFirestore = false;
  });
  return s;
}
}  // namespace

std::map<std::string, std::string>& AmazonawsConnect::LambdaHttpUrls() {
  return S().urls;
}
std::string& AmazonawsConnect::encryptionToken() {
  return S().token;
}
bool& AmazonawsConnect::m_initFirestoreSucccess() {
  return S().initFirestore;
}

std::string AmazonawsConnect::Base64(const std::string& bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  // One or two bytes left over still give four characters, padded with "=". For "Ma", n is
  // 0x4D6100, the indexes are 19, 22 and 4, and the result is "TWE="; "M" alone gives "TQ==".
  if (size_t rest = bytes.size() - i) {
    uint32_t n = uint8_t(bytes[i]) << 16;
    if (rest == 2) n |= uint8_t(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

void AmazonawsConnect::CallLambdaFunction(const std::string& func, const std::optional<Field>& field,
                                          Callback callback) {
  auto& urls = LambdaHttpUrls();
  auto it = urls.find(func);
  if (it == urls.end()) return;
  // Until the Firestore flag is set, these three functions need an "id" among their fields. A call
  // without one is dropped silently, while a call with no fields at all skips this test.
  if (field && !m_initFirestoreSucccess() && !field->count("id") &&
      (func == "mf_set_firestore" || func == "mf_read_firestore" || func == "mf_update_firestore"))
    return;
  std::string body;
  if (field) {
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : *field) j[k] = v;
    body = j.dump();
  }
  if (auto* host = Common::SystemMonoEvent::Instance())
    host->StartCoroutine(RequestFromURL(it->second, body, std::move(callback), func));
}

// The parameters are taken by value because the coroutine outlives the call that started it.
engine::Routine AmazonawsConnect::RequestFromURL(std::string url, std::string json, Callback callback,
                                                 std::string func) {
  std::shared_ptr<engine::http::Operation> op;
  if (!url.empty()) {
    engine::http::Request req;
    req.method = "POST";
    req.url = url;
    req.body = Base64(json);
    req.contentType = "application/json";
    if (!encryptionToken().empty()) req.headers.emplace_back("token", encryptionToken());
    // A sender set in TorvelHttpHelper takes the place of the engine's own HTTP call.
    auto& send = TorvelHttpHelper::sender();
    op = send ? send(std::move(req)) : engine::http::Send(std::move(req));
  }
  if (!op) {
    engine::Debug::Log("Error While Sending: no address or the request can't be started-----func:" + func);
    co_return;
  }
  while (!op->isDone()) co_await engine::NextFrame{};
  const auto& r = op->response();
  if (r.result == engine::http::Result::ConnectionError) {
    engine::Debug::Log("Error While Sending: " + r.error + "-----func:" + func);
    co_return;
  }
  // The answer may carry a token, so only its size is logged.
  const std::string& text = r.text();
  engine::Debug::Log("Received: " + std::to_string(text.size()) + " bytes-----func:" + func);
  // Parsing is told not to throw: malformed text gives a value that is no object, so the callback
  // is skipped. The callback gets the raw text, not the parsed JSON.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_object() && j.contains("result") && callback) callback(text);
}

}  // namespace Torvel
