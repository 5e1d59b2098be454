#include "events/ActivityUtils.h"

namespace Torvel::Activity {

namespace {

using engine::DateTimeOffset;
using engine::TimeSpan;

// Days in the whole calendar: a longer cycle never reaches a second occurrence.
constexpr int64_t kCalendarDays = engine::DateTime::MaxTicks / TimeSpan::TicksPerDay;

DateTimeOffset Moved(DateTimeOffset d, int64_t k, int32_t cycle) {
  return DateTimeOffset(d.Ticks() + k * cycle * TimeSpan::TicksPerDay, d.Offset());
}

// The moved dates stay inside the calendar (k is below 10,000 and the cycle below its length).
bool Fits(DateTimeOffset d, int64_t k, int32_t cycle) {
  return k == 0 ||
         (cycle <= kCalendarDays && d.Ticks() <= engine::DateTime::MaxTicks - k * cycle * TimeSpan::TicksPerDay);
}

// The first occurrence k whose end lies after `current`, or -1 when it is not among the examined
// ones. Computed directly: walking 10,000 occurrences every second is what the play page can't afford.
int64_t FirstOpenOccurrence(DateTimeOffset current, DateTimeOffset end, int32_t cycle) {
  if (current < end) return 0;
  if (cycle < 1 || cycle > kCalendarDays) return -1;
  const int64_t step = static_cast<int64_t>(cycle) * TimeSpan::TicksPerDay;
  const int64_t k = (current.UtcTicks() - end.UtcTicks()) / step + 1;
  return k < ActivityUtils::kMaxOccurrences ? k : -1;
}

}  // namespace

bool ActivityUtils::TryCalculateActivityDate(DateTimeOffset current, DateTimeOffset configStart,
                                             DateTimeOffset configEnd, int32_t cycle, DateTimeOffset& startNow,
                                             DateTimeOffset& endNow) {
  startNow = endNow = DateTimeOffset::MinValue();
  if (!(configStart < configEnd)) return false;
  const int64_t k = FirstOpenOccurrence(current, configEnd, cycle);
  if (k < 0 || !Fits(configEnd, k, cycle)) return false;
  DateTimeOffset s = Moved(configStart, k, cycle);
  if (current <= s) return false;
  startNow = s;
  endNow = Moved(configEnd, k, cycle);
  return true;
}

bool ActivityUtils::TryCalculateActivityDate(DateTimeOffset current, DateTimeOffset configNotice,
                                             DateTimeOffset configStart, DateTimeOffset configEnd, int32_t cycle,
                                             DateTimeOffset& noticeNow, DateTimeOffset& startNow,
                                             DateTimeOffset& endNow) {
  noticeNow = startNow = endNow = DateTimeOffset::MinValue();
  if (!(configStart < configEnd) || configNotice > configStart) return false;
  const int64_t k = FirstOpenOccurrence(current, configEnd, cycle);
  if (k < 0 || !Fits(configEnd, k, cycle)) return false;
  DateTimeOffset n = Moved(configNotice, k, cycle);
  if (current <= n) return false;
  noticeNow = n;
  startNow = Moved(configStart, k, cycle);
  endNow = Moved(configEnd, k, cycle);
  return true;
}

bool ActivityUtils::TryParseDate(const std::string& text, DateTimeOffset& out) {
  if (text.empty()) return false;
  // A text that takes an offset had none of its own; otherwise it carries one.
  if (DateTimeOffset::TryParse(text + " +00:00", out)) return true;
  return DateTimeOffset::TryParse(text, out);
}

}  // namespace Torvel::Activity
