/*
 * Receives "type|data" messages from the native listener, runs the built-in action for the type
 * and then passes the data to the handlers registered for it. Init must run once before messages
 * arrive; repeating it does no harm. The handler table and the listening flag share one state
 * object, which the reset callback empties.
 */
#include "sdk/GameMessageUtil.h"

#include <cctype>

#include "core/Resettable.h"
#include "engine/Debug.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/NuvaSdkListener.h"

namespace Torvel::GameMessage {

namespace {
struct State {
  bool hasAddListener = false;
  std::map<std::string, std::vector<GameMessageUtil::Handler>> events;
  bool registered = false;
};
State& S() {
  static State s;
  core::EnsureReset(&s, s.registered, [] {
    S().hasAddListener = false;
    S().events.clear();
  });
  return s;
}

// Only the text is lowered, so the prefix must be given in lower case. The cast matters because
// tolower is undefined for negative char values.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i)
    if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}
}  // namespace

bool GameMessageUtil::hasAddListener() {
  return S().hasAddListener;
}
std::map<std::string, std::vector<GameMessageUtil::Handler>>& GameMessageUtil::EventDict() {
  return S().events;
}

void GameMessageUtil::Init() {
  AddListener();
}

void GameMessageUtil::AddListener() {
  auto& s = S();
  if (s.hasAddListener) return;
  // Guards against a second subscription, which would run every action and handler twice per
  // message.
  s.hasAddListener = true;
  NuvaSdkListener::OnGameMessage().AddPermanent(&GameMessageUtil::OnGameMessageListener);
}

bool GameMessageUtil::IsWebUrl(const std::string& url) {
  for (const char* scheme : {"http://", "https://"}) {
    const size_t n = std::char_traits<char>::length(scheme);
    if (StartsWithNoCase(url, scheme) && url.size() > n) return true;
  }
  return false;
}

void GameMessageUtil::OnGameMessageListener(const std::string& str) {
  if (str.empty()) return;
  const size_t bar = str.find('|');
  if (bar == std::string::npos) return;
  // Only the first bar separates; later ones stay in the data.
  const std::string type = str.substr(0, bar), data = str.substr(bar + 1);
  if (type.empty() || data.empty()) return;
  // A failing built-in action must not keep the registered handlers from the message.
  try {
    CommonAction(type, data);
  } catch (...) {
  }
  auto& events = S().events;
  auto it = events.find(type);
  if (it == events.end()) return;
  // A copy, so a handler may change the table.
  const std::vector<Handler> handlers = it->second;
  for (auto& h : handlers) {
    if (!h) continue;
    // Each handler has its own guard, so one that throws does not stop those after it.
    try {
      h(data);
    } catch (...) {
    }
  }
}

void GameMessageUtil::CommonAction(const std::string& type, const std::string& data) {
  if (type != "promote") return;
  // The address comes from outside; only web addresses go to the browser.
  if (!IsWebUrl(data)) {
    engine::Debug::LogWarning("[GameMessageUtil] promote message without a web address ignored");
    return;
  }
  NuvaSdk::Instance()->OpenUrl(data);
}

}  // namespace Torvel::GameMessage
