/*
 * Forwards analytics calls to the native SDK object through two static classes, one in
 * Torvel::Analytics and one in the global namespace. Event calls of the global class go through
 * the other class, apart from the category and action form, while its remaining calls go straight
 * to the SDK. Calls wrapped in Quiet lose any exception, and the unwrapped ones let it reach the
 * caller. Neither class keeps state, so the order of calls matters only to the SDK.
 */
#include "sdk/AnalyticsUtils.h"

#include <algorithm>

#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"

namespace Torvel::Analytics {

namespace {
NuvaSdkBase* Sdk() {
  return NuvaSdk::Instance();
}

// Callers fetch the SDK object inside the lambda, so an exception from that step is dropped as
// well.
template <class F>
void Quiet(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

std::string Trim(const std::string& s) {
  auto ws = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  size_t b = 0, e = s.size();
  while (b < e && ws(s[b])) ++b;
  while (e > b && ws(s[e - 1])) --e;
  return s.substr(b, e - b);
}
}  // namespace

// The pairs {level: 3}, {note: empty} and {pos: 1,2} become "level,3,pos,1-2,". The comma
// separates fields, so one inside a value would shift every pair after it. Keys are copied
// unchanged and must not contain commas. The trailing comma stays.
std::string AnalyticsUtils::ConvertKeyValueData(const std::optional<EventParams>& table) {
  std::string out;
  if (!table) return out;
  try {
    for (auto& [key, value] : *table) {
      if (value.empty()) continue;
      std::string v = value;
      std::replace(v.begin(), v.end(), ',', '-');
      out += key + "," + v + ",";
    }
  } catch (...) {
  }
  return out;
}

// Only this overload trims the type; the text overload below sends type and str exactly as given.
void AnalyticsUtils::TrackEvent(const std::string& type, const std::optional<EventParams>& table) {
  if (type.empty()) return;
  Quiet([&] { Sdk()->TrackEvent(Trim(type), table ? ConvertKeyValueData(table) : std::string()); });
}

void AnalyticsUtils::TrackEvent(const std::string& type, const std::string& str) {
  if (type.empty()) return;
  Sdk()->TrackEvent(type, str);
}

void AnalyticsUtils::TrackActivityStart(const std::string& label, const std::string& catalog) {
  Quiet([&] { Sdk()->TrackActivityStart(label, catalog); });
}
void AnalyticsUtils::TrackActivityStep(const std::string& label, int32_t step) {
  Quiet([&] { Sdk()->TrackActivityStep(label, step); });
}
void AnalyticsUtils::TrackActivityEnd(const std::string& label) {
  Quiet([&] { Sdk()->TrackActivityEnd(label); });
}
// A purchase with a value of zero or less is not reported, while other events may carry such a
// value: 0 with iap set is dropped, and 0 without it is sent.
void AnalyticsUtils::TrackActivityEvent(const std::string& label, const std::string& catalog, float value, bool iap) {
  if (iap && value <= 0) return;
  Quiet([&] { Sdk()->TrackActivityEvent(label, catalog, value, iap); });
}

void AnalyticsUtils::InAppMessage_Displayed(const std::string&) {}
void AnalyticsUtils::InAppMessage_Clicked(const std::string&) {}
void AnalyticsUtils::InAppMessage_Clicked(const std::string&, const std::string&) {}
void AnalyticsUtils::InAppMessage_Dismissed(const std::string&) {}

}  // namespace Torvel::Analytics

namespace {
// The helpers of the same names above sit inside Torvel::Analytics, where an unqualified call from
// the global class can't find them, so this pair serves the code below.
Torvel::NuvaSdkBase* Sdk() {
  return Torvel::NuvaSdk::Instance();
}
template <class F>
void Quiet(F&& f) {
  try {
    f();
  } catch (...) {
  }
}
}  // namespace

using Torvel::Analytics::AnalyticsUtils;

void AnalyticsUtil::TrackEvent(const std::string& type, const std::optional<Torvel::Analytics::EventParams>& table) {
  if (type.empty()) return;
  Quiet([&] { AnalyticsUtils::TrackEvent(type, table); });
}
void AnalyticsUtil::TrackEvent(const std::string& type, const std::string& str) {
  if (type.empty()) return;
  // str is already a std::string, so this picks the text overload, which has no Quiet around it.
  AnalyticsUtils::TrackEvent(type, str);
}
void AnalyticsUtil::TrackEvent(const std::string& category, const std::string& action, const std::string& label,
                               int32_t value) {
  Sdk()->TrackEvent(category, action, label, value);
}
// From here to trackActivityEnd the arguments go on unchecked, empty labels included.
void AnalyticsUtil::trackMainLine(const std::string& label, int32_t value) {
  Quiet([&] { Sdk()->TrackMainLine(label, value); });
}
void AnalyticsUtil::recordCoreAction(const std::string& label, int32_t inc) {
  Quiet([&] { Sdk()->RecordCoreAction(label, inc); });
}
void AnalyticsUtil::commitCoreAction(const std::string& label) {
  Quiet([&] { Sdk()->CommitCoreAction(label); });
}
void AnalyticsUtil::trackActivityStart(const std::string& label, const std::string& catalog) {
  Quiet([&] { Sdk()->TrackActivityStart(label, catalog); });
}
void AnalyticsUtil::trackActivityStep(const std::string& label, int32_t step) {
  Quiet([&] { Sdk()->TrackActivityStep(label, step); });
}
void AnalyticsUtil::trackActivityEnd(const std::string& label) {
  Quiet([&] { Sdk()->TrackActivityEnd(label); });
}
void AnalyticsUtil::trackActivityEvent(const std::string& label, const std::string& catalog, float value, bool iap) {
  // This repeats the test in AnalyticsUtils::TrackActivityEvent because the call below goes
  // directly to the SDK. A change to the rule has to be made in both places.
  if (iap && value <= 0) return;
  Quiet([&] { Sdk()->TrackActivityEvent(label, catalog, value, iap); });
}
// The amount and the balance are passed on as given, with no check that they fit together; the
// same holds for earnVirtualCurrency.
void AnalyticsUtil::spendVirtualCurrency(const std::string& virtualCurrencyName, const std::string& itemid,
                                         int32_t value, int32_t currentValue) {
  Quiet([&] { Sdk()->SpendVirtualCurrency(virtualCurrencyName, itemid, value, currentValue, ""); });
}
void AnalyticsUtil::earnVirtualCurrency(const std::string& virtualCurrencyName, const std::string& itemid,
                                        int32_t value, int32_t currentValue) {
  Quiet([&] { Sdk()->EarnVirtualCurrency(virtualCurrencyName, itemid, value, currentValue); });
}
void AnalyticsUtil::trackScreenStart(const std::string& levelName) {
  Quiet([&] { Sdk()->TrackScreenStart(levelName); });
}
void AnalyticsUtil::trackScreenEnd(const std::string& levelName) {
  Quiet([&] { Sdk()->TrackScreenEnd(levelName); });
}
void AnalyticsUtil::TrackRetentionStep(int32_t stepId, const std::string& stepName) {
  Sdk()->TrackRetentionStep(stepId, stepName);
}
