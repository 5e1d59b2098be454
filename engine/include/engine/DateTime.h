/*
 * Holds time as signed 64-bit counts of 100 ns ticks and does the arithmetic for spans, for
 * instants and for wall times that carry a UTC offset. A plain date pairs its tick count with a
 * kind, which is a label that comparison and subtraction ignore. An offset time stores wall-clock
 * ticks plus whole minutes from UTC, and derives the UTC ticks whenever two such times are
 * compared or subtracted. Adding to a date goes through its clamping add functions, while span
 * arithmetic works on the raw ticks with no range check.
 */
#pragma once
#include <cstdint>
#include <string>

namespace engine {

// The numbering matters: the weekday is computed as a number from 0 to 6 and cast to this enum, so
// Sunday has to stay 0.
enum class DayOfWeek : int32_t { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };
enum class DateTimeKind : int32_t { Unspecified = 0, Utc = 1, Local = 2 };

// A span of 100 ns ticks.
class TimeSpan {
 public:
  static constexpr int64_t TicksPerMillisecond = 10000;
  static constexpr int64_t TicksPerSecond = 10000000;
  static constexpr int64_t TicksPerMinute = TicksPerSecond * 60;
  static constexpr int64_t TicksPerHour = TicksPerMinute * 60;
  static constexpr int64_t TicksPerDay = TicksPerHour * 24;

  constexpr TimeSpan() = default;
  constexpr explicit TimeSpan(int64_t ticks) : ticks_(ticks) {}
  // Parts are summed without a range check, so 0, 90, 0 gives an hour and a half. The tick
  // constants are 64-bit, which makes each product 64-bit before the sum.
  constexpr TimeSpan(int32_t h, int32_t m, int32_t s)
      : ticks_(h * TicksPerHour + m * TicksPerMinute + s * TicksPerSecond) {}
  constexpr TimeSpan(int32_t d, int32_t h, int32_t m, int32_t s)
      : ticks_(d * TicksPerDay + h * TicksPerHour + m * TicksPerMinute + s * TicksPerSecond) {}

  static TimeSpan FromDays(double v);
  static TimeSpan FromHours(double v);
  static TimeSpan FromMinutes(double v);
  static TimeSpan FromSeconds(double v);
  static TimeSpan FromMilliseconds(double v);
  static constexpr TimeSpan FromTicks(int64_t t) { return TimeSpan(t); }
  static constexpr TimeSpan Zero() { return TimeSpan(0); }
  static constexpr TimeSpan MaxValue() { return TimeSpan(INT64_MAX); }
  static constexpr TimeSpan MinValue() { return TimeSpan(INT64_MIN); }

  constexpr int64_t Ticks() const { return ticks_; }
  constexpr int32_t Days() const { return static_cast<int32_t>(ticks_ / TicksPerDay); }
  // The part getters return what is left after the larger units, unlike the Total getters: a span
  // of 36 hours has Days 1 and Hours 12, but TotalHours 36. Division truncates toward zero, so
  // each part of a negative span is zero or negative: minus 90 minutes gives Hours -1 and Minutes
  // -30.
  constexpr int32_t Hours() const { return static_cast<int32_t>((ticks_ / TicksPerHour) % 24); }
  constexpr int32_t Minutes() const { return static_cast<int32_t>((ticks_ / TicksPerMinute) % 60); }
  constexpr int32_t Seconds() const { return static_cast<int32_t>((ticks_ / TicksPerSecond) % 60); }
  constexpr int32_t Milliseconds() const { return static_cast<int32_t>((ticks_ / TicksPerMillisecond) % 1000); }
  constexpr double TotalDays() const { return static_cast<double>(ticks_) / TicksPerDay; }
  constexpr double TotalHours() const { return static_cast<double>(ticks_) / TicksPerHour; }
  constexpr double TotalMinutes() const { return static_cast<double>(ticks_) / TicksPerMinute; }
  constexpr double TotalSeconds() const { return static_cast<double>(ticks_) / TicksPerSecond; }
  constexpr double TotalMilliseconds() const { return static_cast<double>(ticks_) / TicksPerMillisecond; }
  TimeSpan Duration() const { return TimeSpan(ticks_ < 0 ? -ticks_ : ticks_); }

  constexpr TimeSpan operator+(TimeSpan o) const { return TimeSpan(ticks_ + o.ticks_); }
  constexpr TimeSpan operator-(TimeSpan o) const { return TimeSpan(ticks_ - o.ticks_); }
  constexpr TimeSpan operator-() const { return TimeSpan(-ticks_); }
  constexpr auto operator<=>(const TimeSpan&) const = default;

  // "[-][d.]hh:mm:ss[.fffffff]"
  std::string ToString() const;
  // Custom form: d, dd.., h, hh, m, mm, s, ss, f.. F.., '\' escapes and quoted literals.
  std::string ToString(const std::string& format) const;
  static bool TryParse(const std::string& text, TimeSpan& out);

 private:
  int64_t ticks_ = 0;
};

// An instant or a wall-clock time as ticks since 0001-01-01 00:00, with a kind.
class DateTime {
 public:
  // The last tick of 9999-12-31, one short of 3652059 whole days.
  static constexpr int64_t MaxTicks = 3155378975999999999LL;

  constexpr DateTime() = default;
  // Takes the ticks as given, with no check against MaxTicks; the kind is stored and does not
  // shift them.
  constexpr explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified)
      : ticks_(ticks), kind_(kind) {}
  DateTime(int32_t year, int32_t month, int32_t day, DateTimeKind kind = DateTimeKind::Unspecified);
  DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
           DateTimeKind kind = DateTimeKind::Unspecified);
  DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, int32_t millisecond,
           DateTimeKind kind = DateTimeKind::Unspecified);

  // From the engine clock.
  static DateTime Now();
  static DateTime UtcNow();
  static DateTime Today();
  static constexpr DateTime MinValue() { return DateTime(0); }
  static constexpr DateTime MaxValue() { return DateTime(MaxTicks); }
  static bool IsLeapYear(int32_t year);
  static int32_t DaysInMonth(int32_t year, int32_t month);
  // Valid date check; false for out-of-range parts instead of a throw.
  static bool TryCreate(int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s, int32_t ms, DateTime& out,
                        DateTimeKind kind = DateTimeKind::Unspecified);

  constexpr int64_t Ticks() const { return ticks_; }
  constexpr DateTimeKind Kind() const { return kind_; }
  int32_t Year() const;
  int32_t Month() const;
  int32_t Day() const;
  // The time parts need no calendar, since every day has the same number of ticks; only the
  // remainder within the day counts.
  int32_t Hour() const { return static_cast<int32_t>((ticks_ / TimeSpan::TicksPerHour) % 24); }
  int32_t Minute() const { return static_cast<int32_t>((ticks_ / TimeSpan::TicksPerMinute) % 60); }
  int32_t Second() const { return static_cast<int32_t>((ticks_ / TimeSpan::TicksPerSecond) % 60); }
  int32_t Millisecond() const { return static_cast<int32_t>((ticks_ / TimeSpan::TicksPerMillisecond) % 1000); }
  engine::DayOfWeek DayOfWeek() const {
    // Tick 0 falls on a Monday, hence the added 1. For 2024-03-14, 738958 whole days have passed;
    // 738959 % 7 is 4, Thursday. The enum is qualified because this method hides its name inside
    // the class.
    return static_cast<engine::DayOfWeek>((ticks_ / TimeSpan::TicksPerDay + 1) % 7);
  }
  int32_t DayOfYear() const;
  // Year, month and day from one pass over the calendar (the three getters each make it).
  void GetDate(int32_t& year, int32_t& month, int32_t& day) const;
  // Cuts back to midnight of the same day and keeps the kind, so a local date stays local.
  DateTime Date() const { return DateTime(ticks_ - ticks_ % TimeSpan::TicksPerDay, kind_); }
  TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::TicksPerDay); }

  // Out-of-range results clamp to the valid range instead of throwing.
  DateTime Add(TimeSpan span) const { return AddTicks(span.Ticks()); }
  DateTime AddTicks(int64_t t) const;
  DateTime AddMilliseconds(double v) const;
  DateTime AddSeconds(double v) const;
  DateTime AddMinutes(double v) const;
  DateTime AddHours(double v) const;
  DateTime AddDays(double v) const;
  DateTime AddMonths(int32_t months) const;
  // Goes through AddMonths, so a day missing from the target month, such as 29 February a year on,
  // is handled there.
  DateTime AddYears(int32_t years) const { return AddMonths(years * 12); }

  DateTime ToUniversalTime() const;
  DateTime ToLocalTime() const;
  // Changes the label and leaves the ticks alone; no time zone offset is applied.
  static DateTime SpecifyKind(DateTime d, DateTimeKind k) { return DateTime(d.ticks_, k); }

  // Kinds are not reconciled: with a zone two hours ahead of UTC, the local form of an instant
  // minus its UTC form gives two hours, not zero. Bring both sides to one kind first.
  TimeSpan operator-(const DateTime& o) const { return TimeSpan(ticks_ - o.ticks_); }
  DateTime operator-(TimeSpan s) const { return AddTicks(-s.Ticks()); }
  DateTime operator+(TimeSpan s) const { return AddTicks(s.Ticks()); }
  // Compares ticks alone, so equal ticks of different kinds are equal. It is written out because a
  // hand-written three-way comparison does not supply equality.
  bool operator==(const DateTime& o) const { return ticks_ == o.ticks_; }
  auto operator<=>(const DateTime& o) const { return ticks_ <=> o.ticks_; }

  // "M/d/yyyy h:mm:ss tt", culture "en".
  std::string ToString() const;
  // Standard ("d", "G", "o", "s", "u", ...) or custom ("yyyy-MM-dd HH:mm:ss") forms.
  std::string ToString(const std::string& format) const;
  static bool TryParse(const std::string& text, DateTime& out);
  static bool TryParseExact(const std::string& text, const std::string& format, DateTime& out);

 private:
  int64_t ticks_ = 0;
  DateTimeKind kind_ = DateTimeKind::Unspecified;
};

// A wall-clock time with its offset from UTC in minutes; compares by the UTC instant.
class DateTimeOffset {
 public:
  constexpr DateTimeOffset() = default;
  DateTimeOffset(DateTime dateTime, TimeSpan offset);
  explicit DateTimeOffset(DateTime dateTime);  // Utc kind: offset 0; otherwise the local offset
  DateTimeOffset(int64_t ticks, TimeSpan offset) : DateTimeOffset(DateTime(ticks), offset) {}

  static DateTimeOffset Now();
  static DateTimeOffset UtcNow();
  static DateTimeOffset FromUnixTimeSeconds(int64_t s);
  static DateTimeOffset FromUnixTimeMilliseconds(int64_t ms);
  static DateTimeOffset MinValue() { return DateTimeOffset(DateTime(0), TimeSpan(0)); }
  static DateTimeOffset MaxValue() { return DateTimeOffset(DateTime(DateTime::MaxTicks), TimeSpan(0)); }

  // The wall-clock reading with kind Unspecified; the offset is dropped, so use UtcDateTime to
  // keep the instant.
  DateTime dateTime() const { return DateTime(ticks_); }
  DateTime DateTime_() const { return dateTime(); }
  DateTime UtcDateTime() const { return DateTime(UtcTicks(), DateTimeKind::Utc); }
  DateTime LocalDateTime() const;
  int64_t Ticks() const { return ticks_; }
  // Wall time minus offset: 14:00 at +120 minutes is 12:00 UTC. Comparison and subtraction rest on
  // this.
  int64_t UtcTicks() const { return ticks_ - static_cast<int64_t>(offsetMinutes_) * TimeSpan::TicksPerMinute; }
  TimeSpan Offset() const { return TimeSpan(static_cast<int64_t>(offsetMinutes_) * TimeSpan::TicksPerMinute); }
  int32_t OffsetMinutes() const { return offsetMinutes_; }
  int64_t ToUnixTimeSeconds() const;
  int64_t ToUnixTimeMilliseconds() const;
  // Same instant with offset 0. The result equals the source under ==, but EqualsExact tells them
  // apart if the offset was not zero.
  DateTimeOffset ToUniversalTime() const { return DateTimeOffset(DateTime(UtcTicks()), TimeSpan(0)); }
  DateTimeOffset ToOffset(TimeSpan offset) const;
  // The add functions move the wall time and keep the stored offset. They do not look up the zone
  // again, so a result past a summer time change still has the old offset.
  DateTimeOffset AddSeconds(double s) const { return DateTimeOffset(dateTime().AddSeconds(s), Offset()); }
  DateTimeOffset AddDays(double d) const { return DateTimeOffset(dateTime().AddDays(d), Offset()); }
  DateTimeOffset Add(TimeSpan s) const { return DateTimeOffset(dateTime().Add(s), Offset()); }

  TimeSpan operator-(const DateTimeOffset& o) const { return TimeSpan(UtcTicks() - o.UtcTicks()); }
  bool operator==(const DateTimeOffset& o) const { return UtcTicks() == o.UtcTicks(); }
  auto operator<=>(const DateTimeOffset& o) const { return UtcTicks() <=> o.UtcTicks(); }
  // Stricter than ==: 14:00 +02:00 and 12:00 +00:00 are equal as instants but fail here.
  bool EqualsExact(const DateTimeOffset& o) const { return ticks_ == o.ticks_ && offsetMinutes_ == o.offsetMinutes_; }

  // "M/d/yyyy h:mm:ss tt zzz", for example "3/14/2024 5:07:09 PM +00:00".
  std::string ToString() const;
  std::string ToString(const std::string& format) const;
  static bool TryParse(const std::string& text, DateTimeOffset& out);

 private:
  // Wall-clock ticks at the offset below, not UTC ticks; use UtcTicks() to compare values with
  // different offsets.
  int64_t ticks_ = 0;
  int32_t offsetMinutes_ = 0;
};

}  // namespace engine
