#pragma once
#include <cstdint>
#include <string>

// The analytics calls of the game core, straight to the SDK facade; errors are swallowed because
// analytics must never break play.
class GameAnalytics {
 public:
  static void spendVirtualCurrency(const std::string& currency, const std::string& itemId, int32_t amount,
                                   int32_t balance);
  static void earnVirtualCurrency(const std::string& currency, const std::string& itemId, int32_t amount,
                                  int32_t balance);
  static void TrackEvent(const std::string& eventType, const std::string& param);
  static void trackMainLine(const std::string& label, int32_t value);
  static void SetUserProperty(const std::string& key, const std::string& value);
  static void UpdateLeaderboard(const std::string& id, int64_t score);
  static void SaveUserAttribute(const std::string& json);
};
