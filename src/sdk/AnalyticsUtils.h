#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Torvel::Analytics {

// Parameters of an analytics event, in the order they are written.
using EventParams = std::vector<std::pair<std::string, std::string>>;

// The SDK side's analytics calls: flattens parameter tables into the native one-line form and keeps
// analytics failures away from the callers.
class AnalyticsUtils {
 public:
  AnalyticsUtils() = delete;

  // key,value, for every entry with a value; commas inside values become "-".
  static std::string ConvertKeyValueData(const std::optional<EventParams>& table);
  static void TrackEvent(const std::string& type, const std::optional<EventParams>& table);
  // Passes a native failure on to the caller.
  static void TrackEvent(const std::string& type, const std::string& str = "");
  static void TrackActivityStart(const std::string& label, const std::string& catalog = "");
  static void TrackActivityStep(const std::string& label, int32_t step);
  static void TrackActivityEnd(const std::string& label);
  static void TrackActivityEvent(const std::string& label, const std::string& catalog, float value, bool iap);

  // The in-app messages report these; nothing is sent for them.
  static void InAppMessage_Displayed(const std::string& messageId);
  static void InAppMessage_Clicked(const std::string& messageId);
  static void InAppMessage_Clicked(const std::string& messageId, const std::string& action);
  static void InAppMessage_Dismissed(const std::string& messageId);
};

}  // namespace Torvel::Analytics

// The game systems' analytics calls.
class AnalyticsUtil {
 public:
  AnalyticsUtil() = delete;

  static void TrackEvent(const std::string& type, const std::optional<Torvel::Analytics::EventParams>& table);
  // This and the next two pass a native failure on to the caller.
  static void TrackEvent(const std::string& type, const std::string& str = "");
  static void TrackEvent(const std::string& category, const std::string& action, const std::string& label,
                         int32_t value);
  static void trackMainLine(const std::string& label, int32_t value);
  static void recordCoreAction(const std::string& label, int32_t inc);
  static void commitCoreAction(const std::string& label);
  static void trackActivityStart(const std::string& label, const std::string& catalog);
  static void trackActivityStep(const std::string& label, int32_t step);
  static void trackActivityEnd(const std::string& label);
  static void trackActivityEvent(const std::string& label, const std::string& catalog, float value, bool iap);
  static void spendVirtualCurrency(const std::string& virtualCurrencyName, const std::string& itemid, int32_t value,
                                   int32_t currentValue);
  static void earnVirtualCurrency(const std::string& virtualCurrencyName, const std::string& itemid, int32_t value,
                                  int32_t currentValue);
  static void trackScreenStart(const std::string& levelName);
  static void trackScreenEnd(const std::string& levelName);
  // Passes a native failure on to the caller.
  static void TrackRetentionStep(int32_t stepId, const std::string& stepName);
};
