/*
 * Forwards analytics calls to the SDK instance, each through Guard. Callers get no result, so a
 * report that could not be sent goes unnoticed and game code continues as usual.
 */
#include "game/GameAnalytics.h"

#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"

namespace {
// Runs the call only if an SDK instance exists, and swallows every exception, including one from
// Instance itself. Reports made without an instance are dropped, not queued.
template <class F>
void Guard(F&& f) {
  try {
    if (auto* sdk = Torvel::NuvaSdk::Instance()) f(*sdk);
  } catch (...) {
  }
}
}  // namespace

void GameAnalytics::spendVirtualCurrency(const std::string& currency, const std::string& itemId, int32_t amount,
                                         int32_t balance) {
  Guard([&](Torvel::NuvaSdkBase& s) { s.SpendVirtualCurrency(currency, itemId, amount, balance, ""); });
}
void GameAnalytics::earnVirtualCurrency(const std::string& currency, const std::string& itemId, int32_t amount,
                                        int32_t balance) {
  Guard([&](Torvel::NuvaSdkBase& s) { s.EarnVirtualCurrency(currency, itemId, amount, balance); });
}
void GameAnalytics::TrackEvent(const std::string& eventType, const std::string& param) {
  // An event without a name is dropped before the SDK is looked up; an empty param is still sent.
  if (eventType.empty()) return;
  Guard([&](Torvel::NuvaSdkBase& s) { s.TrackEvent(eventType, param); });
}
void GameAnalytics::trackMainLine(const std::string& label, int32_t value) {
  Guard([&](Torvel::NuvaSdkBase& s) { s.TrackMainLine(label, value); });
}
void GameAnalytics::SetUserProperty(const std::string& key, const std::string& value) {
  Guard([&](Torvel::NuvaSdkBase& s) { s.SetUserProperty(key, value); });
}
void GameAnalytics::UpdateLeaderboard(const std::string& id, int64_t score) {
  Guard([&](Torvel::NuvaSdkBase& s) { s.UpdateLeaderboard(id, score); });
}
void GameAnalytics::SaveUserAttribute(const std::string& json) {
  Guard([&](Torvel::NuvaSdkBase& s) { s.SaveUserAttribute(json); });
}
