// Sections:
//   formatting - tick arithmetic and format patterns
//   parsing - reading date and time texts
//   TimeSpan - spans
//   DateTime - dates and times
//   DateTimeOffset - dates and times with an offset

#include "engine/DateTime.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/Clock.h"

namespace engine {
namespace {

// Entry m holds the days that come before month m + 1, so for a 1-based month m, days[m - 1] is
// its first day of the year counted from zero and days[m] is where the next month begins. The 13th
// entry closes December and guarantees that the month search in DateParts stops.
constexpr int32_t kDaysToMonth365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int32_t kDaysToMonth366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
// The short month forms have no table of their own: formatting cuts the first three letters and
// parsing compares them as a prefix, so each name must start with its abbreviation.
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
// Sunday has to stay at index 0, because FormatCustom computes its weekday index on that basis.
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// --- formatting ----------------------------------------------------------------------------------

int64_t DateToTicks(int32_t y, int32_t m, int32_t d) {
  // The parts must be valid already: m indexes the table directly, and TryCreate and AddMonths
  // check or limit them before calling.
  const int32_t* days = DateTime::IsLeapYear(y) ? kDaysToMonth366 : kDaysToMonth365;
  int64_t yy = y - 1;
  // Counts whole days since 0001-01-01, with one leap day per 4 years, less one per 100, plus one
  // per 400. For 1970-01-01, yy is 1969 and n = 718685 + 492 - 19 + 4 = 719162, which times
  // TicksPerDay is kUnixEpochTicks.
  int64_t n = yy * 365 + yy / 4 - yy / 100 + yy / 400 + days[m - 1] + d - 1;
  return n * TimeSpan::TicksPerDay;
}

// The inverse of DateToTicks. It peels off cycles of 400, 100, 4 and 1 years (146097, 36524, 1461
// and 365 days), leaving in n the zero-based day within the year.
void DateParts(int64_t ticks, int32_t& year, int32_t& month, int32_t& day, int32_t& dayOfYear) {
  int64_t n = ticks / TimeSpan::TicksPerDay;
  int64_t y400 = n / 146097;
  n -= y400 * 146097;
  int64_t y100 = n / 36524;
  // A 400-year cycle is one day longer than four centuries, so its last day (n = 146096) divides
  // to 4. Holding it at 3 keeps 31 December 2000 in the year 2000 instead of starting a fifth
  // century.
  if (y100 == 4) y100 = 3;
  n -= y100 * 36524;
  int64_t y4 = n / 1461;
  n -= y4 * 1461;
  int64_t y1 = n / 365;
  // The same correction for the last day of a four-year group: n = 1460 divides to 4 but is still
  // day 366 of the group's leap year.
  if (y1 == 4) y1 = 3;
  year = static_cast<int32_t>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
  n -= y1 * 365;
  dayOfYear = static_cast<int32_t>(n + 1);
  // The fourth year of a group is leap, except in the last group of a century (y4 == 24), where
  // only the fourth century of the cycle keeps its leap day: 2000 is leap, 1900 is not.
  bool leap = y1 == 3 && (y4 != 24 || y100 == 3);
  const int32_t* days = leap ? kDaysToMonth366 : kDaysToMonth365;
  // Dividing by 32 gives a starting month that is at or before the right one, since no month has
  // more than 31 days, and the loop moves forward from there. In a common year n = 59 starts at m
  // = 2, moves to 3 because days[2] is 59, and yields 1 March.
  int32_t m = static_cast<int32_t>(n >> 5) + 1;
  while (n >= days[m]) m++;
  month = m;
  day = static_cast<int32_t>(n - days[m - 1] + 1);
}

// Date arithmetic saturates at the ends of the calendar instead of failing; tick 0 is midnight on
// 0001-01-01.
int64_t ClampTicks(int64_t t) {
  if (t < 0) return 0;
  if (t > DateTime::MaxTicks) return DateTime::MaxTicks;
  return t;
}

int64_t RoundedMillis(double value, double scale) {
  // Adding half a unit away from zero before the truncating cast rounds halves outward: 2.5 ms
  // becomes 3 and -2.5 ms becomes -3.
  double ms = value * scale + (value >= 0 ? 0.5 : -0.5);
  // Callers multiply the result by TicksPerMillisecond (10000). The limit of 9.2e14 keeps that
  // product at 9.2e18, just inside int64_t, and also keeps the cast from double in range.
  if (ms > 9.2e14) ms = 9.2e14;
  if (ms < -9.2e14) ms = -9.2e14;
  return static_cast<int64_t>(ms);
}

std::string Pad(int64_t v, int width) {
  char buf[32];
  // The width is a minimum, so longer numbers are written in full, and a minus sign counts towards
  // it. snprintf limits the text to the 31 characters the buffer can hold, however long a pattern
  // run asks for.
  std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(v));
  return buf;
}

std::string OffsetText(int32_t minutes, int style /*0: zzz, 1: zz, 2: z*/) {
  // The sign is taken before the absolute value, because division alone would lose it for offsets
  // under an hour: -30 gives "-00:30". Zero counts as positive.
  char sign = minutes < 0 ? '-' : '+';
  int32_t a = std::abs(minutes);
  // Only style 0 shows the minutes; the other two drop them. An offset of -330 gives "-05:30",
  // "-05" or "-5" for styles 0, 1 and 2.
  if (style == 0) return std::string(1, sign) + Pad(a / 60, 2) + ":" + Pad(a % 60, 2);
  if (style == 1) return std::string(1, sign) + Pad(a / 60, 2);
  return std::string(1, sign) + std::to_string(a / 60);
}

// Formats a wall-clock tick value with custom pattern tokens. `offset` < INT32_MIN+1 means none.
std::string FormatCustom(int64_t ticks, const std::string& f, bool hasOffset, int32_t offsetMinutes,
                         DateTimeKind kind) {
  int32_t year, month, day, doy;
  DateParts(ticks, year, month, day, doy);
  int32_t hour = static_cast<int32_t>((ticks / TimeSpan::TicksPerHour) % 24);
  int32_t minute = static_cast<int32_t>((ticks / TimeSpan::TicksPerMinute) % 60);
  int32_t second = static_cast<int32_t>((ticks / TimeSpan::TicksPerSecond) % 60);
  int64_t fraction = ticks % TimeSpan::TicksPerSecond;
  // Day 0, 0001-01-01, is a Monday in this calendar, so adding 1 lines the remainder up with a
  // name table that begins on Sunday.
  int32_t dow = static_cast<int32_t>((ticks / TimeSpan::TicksPerDay + 1) % 7);
  std::string out;
  size_t i = 0;
  // Measures how often the letter at i repeats without moving i. The length selects the form of
  // the field, and each case then advances i by it.
  auto run = [&](char c) {
    size_t n = 0;
    while (i + n < f.size() && f[i + n] == c) n++;
    return n;
  };
  while (i < f.size()) {
    char c = f[i];
    size_t n;
    switch (c) {
      case 'y':
        n = run(c);
        // One or two letters keep only the year within its century: 2004 gives "4" for "y" and
        // "04" for "yy". Longer runs give the full year, zero-padded to the run length.
        if (n <= 2)
          out += n == 1 ? std::to_string(year % 100) : Pad(year % 100, 2);
        else
          out += Pad(year, static_cast<int>(n));
        i += n;
        break;
      case 'M':
        n = run(c);
        if (n == 1)
          out += std::to_string(month);
        else if (n == 2)
          out += Pad(month, 2);
        else if (n == 3)
          out += std::string(kMonthNames[month - 1]).substr(0, 3);
        else
          out += kMonthNames[month - 1];
        i += n;
        break;
      case 'd':
        n = run(c);
        if (n == 1)
          out += std::to_string(day);
        else if (n == 2)
          out += Pad(day, 2);
        else if (n == 3)
          out += std::string(kDayNames[dow]).substr(0, 3);
        else
          out += kDayNames[dow];
        i += n;
        break;
      case 'h': {
        n = run(c);
        // The 12-hour clock has no zero: hours 0 and 12 both show as 12, and 13 shows as 1.
        int32_t h12 = hour % 12 == 0 ? 12 : hour % 12;
        out += n == 1 ? std::to_string(h12) : Pad(h12, 2);
        i += n;
        break;
      }
      case 'H':
        n = run(c);
        out += n == 1 ? std::to_string(hour) : Pad(hour, 2);
        i += n;
        break;
      case 'm':
        n = run(c);
        out += n == 1 ? std::to_string(minute) : Pad(minute, 2);
        i += n;
        break;
      case 's':
        n = run(c);
        out += n == 1 ? std::to_string(second) : Pad(second, 2);
        i += n;
        break;
      case 'f':
      case 'F': {
        n = run(c);
        size_t digits = n > 7 ? 7 : n;
        // The fraction is padded to seven digits before it is cut, so leading zeros survive: 50000
        // ticks is "0050000", and "fff" gives "005". Digits beyond the requested count are cut,
        // not rounded, and a run longer than seven still yields seven.
        std::string frac = Pad(fraction, 7).substr(0, digits);
        // 'F' drops trailing zeros. If nothing remains, the decimal point written just before goes
        // too, so "ss.FFF" on a whole second gives "09" and not "09.".
        if (c == 'F') {
          while (!frac.empty() && frac.back() == '0') frac.pop_back();
          if (frac.empty() && !out.empty() && out.back() == '.') out.pop_back();
        }
        out += frac;
        i += n;
        break;
      }
      case 't':
        n = run(c);
        out += n == 1 ? (hour < 12 ? "A" : "P") : (hour < 12 ? "AM" : "PM");
        i += n;
        break;
      case 'z': {
        n = run(c);
        // An explicit offset wins and UTC means zero. Any other kind, Unspecified included, is
        // taken as local wall time and uses the clock's offset for that moment.
        int32_t off =
            hasOffset ? offsetMinutes : (kind == DateTimeKind::Utc ? 0 : Clock::Current().LocalOffsetMinutesAt(ticks));
        out += OffsetText(off, n >= 3 ? 0 : (n == 2 ? 1 : 2));
        i += n;
        break;
      }
      case 'K':
        // Unlike 'z', this token writes nothing for an Unspecified value, so the text does not
        // claim an offset that the value lacks.
        if (hasOffset)
          out += OffsetText(offsetMinutes, 0);
        else if (kind == DateTimeKind::Utc)
          out += "Z";
        else if (kind == DateTimeKind::Local)
          out += OffsetText(Clock::Current().LocalOffsetMinutesAt(ticks), 0);
        i++;
        break;
      case '\'':
      case '"': {
        size_t end = f.find(c, i + 1);
        // An unclosed quote takes the rest of the pattern as literal text; i then lands past the
        // end and the loop finishes.
        if (end == std::string::npos) end = f.size();
        out += f.substr(i + 1, end - i - 1);
        i = end + 1;
        break;
      }
      case '\\':
        // The escaped character is copied as it stands. A backslash at the very end of the pattern
        // writes nothing.
        if (i + 1 < f.size()) out += f[i + 1];
        i += 2;
        break;
      // The percent sign is skipped, but it makes a one-letter pattern two characters long, which
      // keeps it away from ExpandStandard: "d" gives the short date, "%d" just the day number.
      case '%':
        i++;
        break;
      default:
        out += c;
        i++;
    }
  }
  return out;
}

// Only a single character can name a standard format; longer patterns pass through unchanged.
// toUtc tells the caller to convert the value before formatting, because the expanded pattern
// carries a fixed UTC marker and does no conversion itself.
std::string ExpandStandard(const std::string& f, bool isOffset, bool& toUtc) {
  toUtc = false;
  if (f.size() != 1) return f;
  switch (f[0]) {
    case 'd':
      return "M/d/yyyy";
    case 'D':
      return "dddd, MMMM d, yyyy";
    case 'f':
      return "dddd, MMMM d, yyyy h:mm tt";
    case 'F':
      return "dddd, MMMM d, yyyy h:mm:ss tt";
    case 'g':
      return "M/d/yyyy h:mm tt";
    case 'G':
      return "M/d/yyyy h:mm:ss tt";
    case 't':
      return "h:mm tt";
    case 'T':
      return "h:mm:ss tt";
    case 'M':
    case 'm':
      return "MMMM d";
    case 'Y':
    case 'y':
      return "MMMM yyyy";
    case 's':
      return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
    case 'u':
      toUtc = true;
      return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
    case 'o':
    case 'O':
      // The two types differ only in the tail: zzz writes the stored offset, while K lets the
      // DateTime kind decide between "Z", a local offset and nothing.
      return isOffset ? "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffzzz" : "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
    case 'R':
    case 'r':
      toUtc = true;
      // The quotes around GMT are needed, as a bare M would be read as a month token.
      return "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
    default:
      // An unlisted letter is used as a custom pattern of one character, so "H" gives the hour.
      return f;
  }
}

// --- parsing ---------------------------------------------------------------------------------

struct Parsed {
  // Year, month and day start at 0, which Build rejects, so a date part that was not filled in
  // cannot pass as a real date. TryParseExact sets them to 1 first because its formats may leave
  // parts out.
  int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // Kept apart from the other fields because TryCreate takes nothing finer than milliseconds;
  // Build adds it afterwards.
  int64_t frac = 0;  // ticks
  // Separates a written zero offset from no offset at all, which the callers treat differently.
  bool hasOffset = false;
  bool utc = false;
  int32_t offset = 0;
};

// A read position over a text it does not own, so the text must outlive it. Eat, Num and AmPm
// leave the position alone when they fail, which lets callers try alternatives in turn; Fraction
// and Offset may already have moved, so their failure should end the parse or be rewound.
struct Cursor {
  const std::string& t;
  size_t i = 0;
  void Skip() {
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) i++;
  }
  bool End() { return i >= t.size(); }
  bool Eat(char c) {
    if (i < t.size() && t[i] == c) {
      i++;
      return true;
    }
    return false;
  }
  // Reads at most maxD digits and leaves further ones for the next call, so two calls with (2, 2)
  // split "1707" into 17 and 7. With fewer than minD digits, v keeps its old value too.
  bool Num(int32_t& v, size_t minD, size_t maxD) {
    size_t n = 0;
    int64_t acc = 0;
    while (i + n < t.size() && n < maxD && std::isdigit(static_cast<unsigned char>(t[i + n]))) {
      acc = acc * 10 + (t[i + n] - '0');
      n++;
    }
    if (n < minD) return false;
    i += n;
    v = static_cast<int32_t>(acc);
    return true;
  }
  // Reads the digits after a decimal point as ticks. By default, digits after the seventh are
  // consumed but ignored; with atMostSeven they make the read fail.
  bool Fraction(int64_t& ticks, bool atMostSeven = false) {
    size_t n = 0, all = 0;
    int64_t acc = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
      if (n < 7) {
        acc = acc * 10 + (t[i] - '0');
        n++;
      }
      i++, all++;
    }
    if (n == 0 || (atMostSeven && all > 7)) return false;
    // Scales short fractions to seven digits, so ".5" gives 5000000 ticks and ".123" gives
    // 1230000.
    while (n < 7) {
      acc *= 10;
      n++;
    }
    ticks = acc;
    return true;
  }
  bool Offset(Parsed& p) {
    if (Eat('Z') || Eat('z')) {
      p.utc = true;
      p.hasOffset = true;
      p.offset = 0;
      return true;
    }
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      int sign = t[i] == '-' ? -1 : 1;
      i++;
      int32_t hh, mm = 0;
      if (!Num(hh, 1, 2)) return false;
      // The minutes may follow a colon, follow directly or be absent: "+05:30" and "+0530" both
      // give 330, "+5" gives 300. After a colon they are required; without one a failed read
      // leaves mm at 0.
      if (Eat(':')) {
        if (!Num(mm, 2, 2)) return false;
      } else
        Num(mm, 2, 2);
      if (mm > 59 || hh * 60 + mm > 14 * 60) return false;  // the platform's range is +-14:00
      p.hasOffset = true;
      // The sign applies to hours and minutes together, so "-05:30" is -330.
      p.offset = sign * (hh * 60 + mm);
      return true;
    }
    return false;
  }
  bool AmPm(int32_t& hour) {
    size_t save = i;
    auto up = [&](size_t k) { return static_cast<char>(std::toupper(static_cast<unsigned char>(t[k]))); };
    if (i + 1 < t.size() && (up(i) == 'A' || up(i) == 'P') && up(i + 1) == 'M') {
      bool pm = up(i) == 'P';
      i += 2;
      if (hour < 0 || hour > 23) {
        i = save;
        return false;
      }
      // An hour of 0 or 13-23 already is the 24-hour hour; the designator is then ignored.
      if (hour >= 1 && hour <= 12) {
        // Noon and midnight are the exceptions: 5 PM becomes 17, 12 PM stays 12 and 12 AM becomes
        // 0.
        if (pm && hour != 12) hour += 12;
        if (!pm && hour == 12) hour = 0;
      }
      return true;
    }
    return false;
  }
};

// Reads h:mm, then optional seconds, fraction, AM/PM and offset, in that order. It checks the
// shape and not the ranges of the clock parts: "25:00" passes here and is turned down later by
// Build.
bool ParseTimePart(Cursor& c, Parsed& p) {
  if (!c.Num(p.h, 1, 2)) return false;
  if (!c.Eat(':')) return false;
  if (!c.Num(p.mi, 2, 2)) return false;
  if (c.Eat(':')) {
    if (!c.Num(p.s, 2, 2)) return false;
    if (c.Eat('.')) {
      if (!c.Fraction(p.frac)) return false;
    }
  }
  // The blanks belong to the designator only if one follows, so the position before them is kept
  // and restored otherwise.
  size_t save = c.i;
  c.Skip();
  bool hadAmPm = false;
  if (!c.End() && (std::toupper(static_cast<unsigned char>(c.t[c.i])) == 'A' ||
                   std::toupper(static_cast<unsigned char>(c.t[c.i])) == 'P')) {
    // A word starting with A or P at this point must be AM or PM, or the whole time fails.
    if (!c.AmPm(p.h)) return false;
    hadAmPm = true;
  } else {
    c.i = save;
  }
  (void)hadAmPm;
  size_t save2 = c.i;
  c.Skip();
  // Only a sign or Z is handled here. A zone name such as GMT is left in place for ParseGeneral.
  if (!c.End() && (c.t[c.i] == '+' || c.t[c.i] == '-' || c.t[c.i] == 'Z' || c.t[c.i] == 'z')) {
    if (!c.Offset(p)) return false;
  } else {
    c.i = save2;
  }
  return true;
}

// Month of an English month name or its three-letter form, any case; 0 when none.
int32_t MonthOfWord(const std::string& w) {
  for (int32_t m = 0; m < 12; ++m) {
    std::string full = kMonthNames[m];
    // Only the full name or exactly three letters can match, so "Mar" and "March" are found but
    // "Sept" is not. An empty word also matches nothing.
    if (w.size() != 3 && w.size() != full.size()) continue;
    bool same = true;
    for (size_t k = 0; k < w.size() && same; ++k)
      same = std::tolower(static_cast<unsigned char>(w[k])) == std::tolower(static_cast<unsigned char>(full[k]));
    if (same) return m + 1;
  }
  return 0;
}
// Matches as MonthOfWord does. The parser uses the answer only to step over a leading weekday,
// which is not compared with the date.
bool IsDayWord(const std::string& w) {
  for (const char* d : kDayNames) {
    std::string full = d;
    if (w.size() != 3 && w.size() != full.size()) continue;
    bool same = true;
    for (size_t k = 0; k < w.size() && same; ++k)
      same = std::tolower(static_cast<unsigned char>(w[k])) == std::tolower(static_cast<unsigned char>(full[k]));
    if (same) return true;
  }
  return false;
}
// Takes the letters at the cursor and moves past them; the result is empty when there are none.
// Callers that may need to back out save the position first.
std::string Word(Cursor& c) {
  std::string w;
  while (!c.End() && std::isalpha(static_cast<unsigned char>(c.t[c.i]))) w += c.t[c.i++];
  return w;
}
// A year written with one or two digits falls in 1930-2029, as the calendar's two-digit window says.
int32_t WindowYear(int32_t y, size_t digits) {
  // The number of digits decides, not the value: "24" becomes 2024, while "0024" stays the year
  // 24. The window turns at 30, so 29 is 2029 and 30 is 1930.
  if (digits > 2) return y;
  return y < 30 ? 2000 + y : 1900 + y;
}
bool YearOf(Cursor& c, int32_t& y) {
  size_t start = c.i;
  if (!c.Num(y, 1, 4)) return false;
  y = WindowYear(y, c.i - start);
  return true;
}

// The lenient forms of the platform's date parse in culture "en": "M/d/yyyy", "M/d/yy",
// "yyyy-MM-dd" (with 'T' or a space before the time), "March 14, 2024", "14 March 2024", a leading
// day name, RFC 1123 ("Thu, 14 Mar 2024 17:07:09 GMT"), then an optional time, AM/PM and offset.
bool ParseGeneral(const std::string& text, Parsed& p) {
  Cursor c{text};
  c.Skip();
  if (!c.End() && std::isalpha(static_cast<unsigned char>(c.t[c.i]))) {
    size_t save = c.i;
    std::string w = Word(c);
    if (IsDayWord(w)) {
      c.Eat(',');
      c.Skip();
    } else {
      // The word may be a month, so it is put back for the branch below to read.
      c.i = save;
    }
  }
  if (!c.End() && std::isalpha(static_cast<unsigned char>(c.t[c.i]))) {
    // "March 14, 2024"
    p.mo = MonthOfWord(Word(c));
    if (p.mo == 0) return false;
    c.Skip();
    if (!c.Num(p.d, 1, 2)) return false;
    c.Eat(',');
    c.Skip();
    if (!YearOf(c, p.y)) return false;
  } else {
    int32_t a;
    size_t start = c.i;
    if (!c.Num(a, 1, 4)) return false;
    size_t digits = c.i - start;
    // Three or four digits before a separator mean that the year comes first. Eat has moved past
    // the separator, so text[c.i - 1] is the one found, and the second must equal it: "2024-03/14"
    // fails.
    if (digits >= 3 && (c.Eat('-') || c.Eat('/'))) {
      // yyyy-MM-dd
      char sep = text[c.i - 1];
      p.y = a;
      if (!c.Num(p.mo, 1, 2)) return false;
      if (!c.Eat(sep)) return false;
      if (!c.Num(p.d, 1, 2)) return false;
    } else if (c.Eat('/') || c.Eat('-')) {
      // M/d/yyyy or M/d/yy
      char sep = text[c.i - 1];
      // With a shorter first number the month leads: "3/14/24" is month 3, day 14, and YearOf
      // widens the year to 2024.
      p.mo = a;
      if (!c.Num(p.d, 1, 2)) return false;
      if (!c.Eat(sep)) return false;
      if (!YearOf(c, p.y)) return false;
    } else {
      // "14 March 2024", "14 Mar 2024"
      c.Skip();
      // With no separator the number is the day, and an English month name must follow.
      p.d = a;
      p.mo = MonthOfWord(Word(c));
      if (p.mo == 0) return false;
      c.Eat(',');
      c.Skip();
      if (!YearOf(c, p.y)) return false;
    }
  }
  // A 'T' right after the date makes the time mandatory. Otherwise blanks may follow, and a time
  // is needed only if text remains after them.
  if (c.Eat('T') || c.Eat('t')) {
    if (!ParseTimePart(c, p)) return false;
  } else {
    c.Skip();
    if (!c.End() && !ParseTimePart(c, p)) return false;
  }
  c.Skip();
  // RFC 1123 names the zone; GMT and UTC are the zero offset.
  if (!c.End() && !p.hasOffset) {
    size_t save = c.i;
    std::string w = Word(c);
    // The comparison is case-sensitive. Any other word is put back, which makes the final end
    // check fail.
    if (w == "GMT" || w == "UTC") {
      p.utc = p.hasOffset = true;
      p.offset = 0;
    } else {
      c.i = save;
    }
  }
  c.Skip();
  // Success requires the whole text to be used up, so trailing characters reject an otherwise good
  // date.
  return c.End();
}

// The range check for parsed parts: TryCreate refuses values such as 30 February or minute 75. On
// failure, ticks is left unset and must not be read.
bool Build(const Parsed& p, int64_t& ticks) {
  DateTime dt;
  if (!DateTime::TryCreate(p.y, p.mo, p.d, p.h, p.mi, p.s, 0, dt)) return false;
  ticks = dt.Ticks() + p.frac;
  return true;
}

}  // namespace

// --- TimeSpan --------------------------------------------------------------------------------

TimeSpan TimeSpan::FromDays(double v) {
  // All the factories with a double keep the value to the nearest millisecond: 1.5 days is
  // 129600000 ms.
  return TimeSpan(RoundedMillis(v, 86400000.0) * TicksPerMillisecond);
}
TimeSpan TimeSpan::FromHours(double v) {
  return TimeSpan(RoundedMillis(v, 3600000.0) * TicksPerMillisecond);
}
TimeSpan TimeSpan::FromMinutes(double v) {
  return TimeSpan(RoundedMillis(v, 60000.0) * TicksPerMillisecond);
}
TimeSpan TimeSpan::FromSeconds(double v) {
  // Anything finer than a millisecond is rounded away, so 0.0004 seconds gives a zero span.
  return TimeSpan(RoundedMillis(v, 1000.0) * TicksPerMillisecond);
}
TimeSpan TimeSpan::FromMilliseconds(double v) {
  return TimeSpan(RoundedMillis(v, 1.0) * TicksPerMillisecond);
}

std::string TimeSpan::ToString() const {
  std::string out;
  // Work on the magnitude; INT64_MIN has none, so it is clamped by one tick.
  int64_t t = ticks_ == INT64_MIN ? INT64_MAX : (ticks_ < 0 ? -ticks_ : ticks_);
  if (ticks_ < 0) out += '-';
  int64_t days = t / TicksPerDay;
  // Days and fraction appear only when they are not zero, while hours, minutes and seconds are
  // always two digits: "00:00:05", "1.02:00:00" or "-00:00:01.5000000".
  if (days) out += std::to_string(days) + ".";
  out += Pad((t / TicksPerHour) % 24, 2) + ":" + Pad((t / TicksPerMinute) % 60, 2) + ":" +
         Pad((t / TicksPerSecond) % 60, 2);
  int64_t frac = t % TicksPerSecond;
  if (frac) out += "." + Pad(frac, 7);
  return out;
}

std::string TimeSpan::ToString(const std::string& f) const {
  if (f.empty() || f == "c" || f == "t" || f == "T") return ToString();
  // Custom patterns work on the magnitude and write no sign, so a caller that needs one must add
  // it. INT64_MIN is handled as in the plain ToString.
  int64_t t = ticks_ == INT64_MIN ? INT64_MAX : (ticks_ < 0 ? -ticks_ : ticks_);
  std::string out;
  size_t i = 0;
  auto run = [&](char c) {
    size_t n = 0;
    while (i + n < f.size() && f[i + n] == c) n++;
    return n;
  };
  while (i < f.size()) {
    char c = f[i];
    size_t n;
    switch (c) {
      case 'd':
        n = run(c);
        // Days are the whole count, not a remainder, padded to the run length; the smaller units
        // wrap at 24 or 60.
        out += Pad(t / TicksPerDay, static_cast<int>(n));
        i += n;
        break;
      case 'h':
        n = run(c);
        out += Pad((t / TicksPerHour) % 24, n >= 2 ? 2 : 1);
        i += n;
        break;
      case 'm':
        n = run(c);
        out += Pad((t / TicksPerMinute) % 60, n >= 2 ? 2 : 1);
        i += n;
        break;
      case 's':
        n = run(c);
        out += Pad((t / TicksPerSecond) % 60, n >= 2 ? 2 : 1);
        i += n;
        break;
      case 'f':
      case 'F': {
        n = run(c);
        std::string frac = Pad(t % TicksPerSecond, 7).substr(0, n > 7 ? 7 : n);
        // Trailing zeros go, but a point written before them stays, unlike in FormatCustom.
        if (c == 'F')
          while (!frac.empty() && frac.back() == '0') frac.pop_back();
        out += frac;
        i += n;
        break;
      }
      case '\\':
        if (i + 1 < f.size()) out += f[i + 1];
        i += 2;
        break;
      case '\'':
      case '"': {
        size_t end = f.find(c, i + 1);
        if (end == std::string::npos) end = f.size();
        out += f.substr(i + 1, end - i - 1);
        i = end + 1;
        break;
      }
      case '%':
        i++;
        break;
      default:
        out += c;
        i++;
    }
  }
  return out;
}

// The platform's lenient "c" parse: [-][d.]h:m[:s[.fffffff]], one or two digits a part, or a whole
// number of days. Three parts whose first is 24 or more read as d:h:m ("24:00:00" is 24 days), and
// four as d:h:m:s. At most seven fraction digits.
bool TimeSpan::TryParse(const std::string& text, TimeSpan& out) {
  Cursor c{text};
  c.Skip();
  bool neg = c.Eat('-');
  int32_t a;
  if (!c.Num(a, 1, 8)) return false;
  int64_t days = 0;
  std::vector<int32_t> parts;
  int64_t frac = 0;
  bool withDays = false;
  if (c.Eat('.')) {
    // A point after the first number marks it as days, and an hour and a colon must follow. In
    // "1.02:03:04" the list then holds 2, 3 and 4, with the 1 kept in days.
    days = a;
    withDays = true;
    int32_t h;
    if (!c.Num(h, 1, 2)) return false;
    parts.push_back(h);
    if (!c.Eat(':')) return false;
  } else if (c.Eat(':')) {
    parts.push_back(a);
  } else {
    c.Skip();
    if (!c.End()) return false;
    // A number standing alone is a count of days, so "5" is five days.
    out = TimeSpan((neg ? -1 : 1) * static_cast<int64_t>(a) * TicksPerDay);
    return true;
  }
  for (;;) {
    int32_t v;
    if (!c.Num(v, 1, 2)) return false;
    parts.push_back(v);
    // The part limit is tested before the colon is eaten, so a fifth part stays in the text and
    // fails the end check below.
    if (parts.size() >= 4 || !c.Eat(':')) break;
  }
  // A point must be followed by one to seven digits.
  if (c.Eat('.') && !c.Fraction(frac, true)) return false;
  c.Skip();
  if (!c.End()) return false;
  int32_t h = 0, m = 0, sec = 0;
  // Moves the first part into days so that the rest always begins with the hour: "1:02:03:04"
  // becomes 1 day and 2, 3, 4. "24:00" has only two parts, is not shifted, and fails the hour
  // check.
  if (!withDays && (parts.size() == 4 || (parts.size() == 3 && parts[0] > 23))) {
    days = parts[0];
    parts.erase(parts.begin());
  } else if (withDays && parts.size() > 3) {
    // Days before a point leave room for h:m:s only, so "1.2:3:4:5" is refused.
    return false;
  }
  if (parts.size() < 2) return false;
  h = parts[0];
  m = parts[1];
  if (parts.size() > 2) sec = parts[2];
  if (h > 23 || m > 59 || sec > 59) return false;
  int64_t ticks = days * TicksPerDay + h * TicksPerHour + m * TicksPerMinute + sec * TicksPerSecond + frac;
  // The sign covers the whole span: "-1.12:00:00" is minus 36 hours, not minus one day plus twelve
  // hours.
  out = TimeSpan(neg ? -ticks : ticks);
  return true;
}

// --- DateTime --------------------------------------------------------------------------------

bool DateTime::IsLeapYear(int32_t y) {
  return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

int32_t DateTime::DaysInMonth(int32_t y, int32_t m) {
  // Guards the table index; a bad month has 0 days.
  if (m < 1 || m > 12) return 0;
  const int32_t* days = IsLeapYear(y) ? kDaysToMonth366 : kDaysToMonth365;
  // The difference of two neighbouring running totals is the month's length: February 2024 is 60 -
  // 31 = 29.
  return days[m] - days[m - 1];
}

bool DateTime::TryCreate(int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s, int32_t ms, DateTime& out,
                         DateTimeKind kind) {
  // The month is checked before DaysInMonth uses it, and year and day before DateToTicks. On
  // failure out is not written, so a caller keeps its earlier value.
  if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo)) return false;
  // Second 60 is refused, so leap seconds cannot be represented.
  if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) return false;
  out = DateTime(DateToTicks(y, mo, d) + h * TimeSpan::TicksPerHour + mi * TimeSpan::TicksPerMinute +
                     s * TimeSpan::TicksPerSecond + ms * TimeSpan::TicksPerMillisecond,
                 kind);
  return true;
}

DateTime::DateTime(int32_t y, int32_t mo, int32_t d, DateTimeKind kind) : DateTime(y, mo, d, 0, 0, 0, 0, kind) {}
DateTime::DateTime(int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s, DateTimeKind kind)
    : DateTime(y, mo, d, h, mi, s, 0, kind) {}
// The shorter constructors end up here, so validation happens in one place. The requested kind is
// kept even for invalid parts.
DateTime::DateTime(int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s, int32_t ms, DateTimeKind kind) {
  DateTime v;
  // Invalid parts give the minimum value rather than throwing.
  if (TryCreate(y, mo, d, h, mi, s, ms, v, kind))
    *this = v;
  else
    kind_ = kind;
}

DateTime DateTime::Now() {
  // The current time is read through Clock::Current(), which also supplies the local offsets used
  // by the conversions.
  return Clock::Current().Now();
}
DateTime DateTime::UtcNow() {
  return Clock::Current().UtcNow();
}
DateTime DateTime::Today() {
  return Now().Date();
}

// Only ticks are stored, so each date property decodes the value again through DateParts. GetDate
// returns year, month and day from a single decoding.
int32_t DateTime::Year() const {
  int32_t y, m, d, doy;
  DateParts(ticks_, y, m, d, doy);
  return y;
}
int32_t DateTime::Month() const {
  int32_t y, m, d, doy;
  DateParts(ticks_, y, m, d, doy);
  return m;
}
int32_t DateTime::Day() const {
  int32_t y, m, d, doy;
  DateParts(ticks_, y, m, d, doy);
  return d;
}
int32_t DateTime::DayOfYear() const {
  int32_t y, m, d, doy;
  DateParts(ticks_, y, m, d, doy);
  return doy;
}
void DateTime::GetDate(int32_t& year, int32_t& month, int32_t& day) const {
  int32_t doy;
  DateParts(ticks_, year, month, day, doy);
}

DateTime DateTime::AddTicks(int64_t t) const {
  int64_t r;
  // On int64_t overflow the sign of t tells which end was passed. Results that fit but leave the
  // calendar are then held by ClampTicks, and the kind is carried over.
  if (__builtin_add_overflow(ticks_, t, &r)) r = t > 0 ? MaxTicks : 0;
  return DateTime(ClampTicks(r), kind_);
}
DateTime DateTime::AddMilliseconds(double v) const {
  // The Add methods with a double round to whole milliseconds first; use AddTicks for finer steps.
  // The cap in RoundedMillis is longer than the whole calendar, so huge values still end at the
  // first or last tick.
  return AddTicks(RoundedMillis(v, 1.0) * TimeSpan::TicksPerMillisecond);
}
DateTime DateTime::AddSeconds(double v) const {
  return AddTicks(RoundedMillis(v, 1000.0) * TimeSpan::TicksPerMillisecond);
}
DateTime DateTime::AddMinutes(double v) const {
  return AddTicks(RoundedMillis(v, 60000.0) * TimeSpan::TicksPerMillisecond);
}
DateTime DateTime::AddHours(double v) const {
  return AddTicks(RoundedMillis(v, 3600000.0) * TimeSpan::TicksPerMillisecond);
}
DateTime DateTime::AddDays(double v) const {
  return AddTicks(RoundedMillis(v, 86400000.0) * TimeSpan::TicksPerMillisecond);
}

DateTime DateTime::AddMonths(int32_t months) const {
  int32_t y, m, d, doy;
  DateParts(ticks_, y, m, d, doy);
  // Counts months from January of the current year as 0, in 64 bits so that extreme arguments
  // cannot overflow.
  int64_t i = static_cast<int64_t>(m) - 1 + months;
  int64_t yy = y;
  if (i >= 0) {
    m = static_cast<int32_t>(i % 12 + 1);
    yy += i / 12;
  } else {
    // C++ division truncates towards zero, so negative counts need their own formula. One month
    // before January gives i = -1: month 12 + 0, year change -12 / 12 = -1. For i = -12 it gives
    // month 1 and also -1 year.
    m = static_cast<int32_t>(12 + (i + 1) % 12);
    yy += (i - 11) / 12;
  }
  if (yy < 1) return MinValue();
  if (yy > 9999) return DateTime(MaxTicks, kind_);
  y = static_cast<int32_t>(yy);
  int32_t dim = DaysInMonth(y, m);
  // A day that the target month lacks becomes its last day: 31 January 2024 plus one month is 29
  // February.
  if (d > dim) d = dim;
  // The time of day is the remainder within the day and is carried over unchanged.
  return DateTime(DateToTicks(y, m, d) + ticks_ % TimeSpan::TicksPerDay, kind_);
}

DateTime DateTime::ToUniversalTime() const {
  // Only Utc is returned as it is; an Unspecified value is taken as local time and converted.
  if (kind_ == DateTimeKind::Utc) return *this;
  // The offset in force on that date, not today's (summer and winter time differ).
  return DateTime(ClampTicks(ticks_ - Clock::Current().LocalOffsetMinutesAt(ticks_) * TimeSpan::TicksPerMinute),
                  DateTimeKind::Utc);
}
DateTime DateTime::ToLocalTime() const {
  // The mirror case: an Unspecified value is taken as UTC here. The offset is looked up by the UTC
  // instant, whereas ToUniversalTime looks it up by local wall time.
  if (kind_ == DateTimeKind::Local) return *this;
  return DateTime(ClampTicks(ticks_ + Clock::Current().UtcOffsetMinutesAt(ticks_) * TimeSpan::TicksPerMinute),
                  DateTimeKind::Local);
}

std::string DateTime::ToString() const {
  return FormatCustom(ticks_, "M/d/yyyy h:mm:ss tt", false, 0, kind_);
}

std::string DateTime::ToString(const std::string& format) const {
  if (format.empty()) return ToString();
  bool toUtc;
  std::string f = ExpandStandard(format, false, toUtc);
  // Formats marked toUtc print a fixed "Z" or "GMT", so the value must be moved to UTC first to
  // make that true.
  DateTime v = toUtc ? ToUniversalTime() : *this;
  return FormatCustom(v.ticks_, f, false, 0, v.kind_);
}

bool DateTime::TryParse(const std::string& text, DateTime& out) {
  Parsed p;
  int64_t ticks;
  if (!ParseGeneral(text, p) || !Build(p, ticks)) return false;
  if (p.hasOffset) {
    // Local time minus its offset is UTC: 17:07 at +02:00 is 15:07 UTC. The result is then
    // returned in the machine clock's local time, so the written offset is not kept.
    int64_t utc = ticks - static_cast<int64_t>(p.offset) * TimeSpan::TicksPerMinute;
    // The offset can push a valid date off the calendar; midnight on 0001-01-01 at +01:00 is
    // refused rather than clamped.
    if (utc < 0 || utc > MaxTicks) return false;
    out = DateTime(utc, DateTimeKind::Utc).ToLocalTime();
  } else {
    // Text without an offset keeps its written time and is marked as belonging to no zone.
    out = DateTime(ticks, DateTimeKind::Unspecified);
  }
  return true;
}

bool DateTime::TryParseExact(const std::string& text, const std::string& format, DateTime& out) {
  bool toUtc;
  std::string f = ExpandStandard(format, false, toUtc);
  Parsed p;
  // Parts missing from a format that has some date token default to 1, so "yyyy-MM" gives the
  // first of the month.
  p.y = 1;
  p.mo = 1;
  p.d = 1;
  Cursor c{text};
  size_t i = 0;
  // AM/PM is only noted while reading and applied after the loop, because a format may put it
  // before the hour.
  bool pm = false, hasAmPm = false, hasDate = false;
  auto run = [&](char ch) {
    size_t n = 0;
    while (i + n < f.size() && f[i + n] == ch) n++;
    return n;
  };
  while (i < f.size()) {
    char ch = f[i];
    size_t n;
    switch (ch) {
      case 'y':
        n = run(ch);
        // Runs of three or more need exactly that many digits; shorter ones need exactly two and
        // go through the two-digit window.
        if (!c.Num(p.y, n >= 3 ? n : 2, n >= 3 ? n : 2)) return false;
        if (n <= 2) p.y = WindowYear(p.y, 2);
        hasDate = true;
        i += n;
        break;
      case 'M':
        n = run(ch);
        hasDate = true;
        if (n >= 3) {
          size_t save = c.i;
          std::string w = Word(c);
          p.mo = MonthOfWord(w);
          if (p.mo == 0 || (n == 3) != (w.size() == 3)) {
            c.i = save;
            return false;
          }
        } else if (!c.Num(p.mo, n, 2)) {
          return false;
        }
        i += n;
        break;
      case 'd':
        n = run(ch);
        // "d" takes one or two digits and "dd" exactly two; a longer run fails the parse.
        if (n > 2 || !c.Num(p.d, n, 2)) return false;
        hasDate = true;
        i += n;
        break;
      case 'H':
      case 'h':
        n = run(ch);
        // A single letter accepts one or two digits, a longer run exactly two, which lets "HHmm"
        // split digits that have no separator. Minutes and seconds follow the same rule.
        if (!c.Num(p.h, n > 2 ? 2 : n, 2)) return false;
        i += n;
        break;
      case 'm':
        n = run(ch);
        if (!c.Num(p.mi, n > 2 ? 2 : n, 2)) return false;
        i += n;
        break;
      case 's':
        n = run(ch);
        if (!c.Num(p.s, n > 2 ? 2 : n, 2)) return false;
        i += n;
        break;
      case 'f':
      case 'F': {
        n = run(ch);
        int32_t v;
        size_t start = c.i;
        // 'f' demands as many digits as the run has, while 'F' accepts fewer or none; with none,
        // Num sets v to 0.
        if (!c.Num(v, ch == 'f' ? n : 0, n)) return false;
        size_t got = c.i - start;
        int64_t t = v;
        // Scales by the digits actually read, so "25" becomes 2500000 ticks.
        for (size_t k = got; k < 7; k++) t *= 10;
        p.frac = t;
        i += n;
        break;
      }
      case 't': {
        n = run(ch);
        // "t" needs one more character and "tt" needs two; this check comes before the text is
        // indexed.
        if (c.i + 1 >= text.size() + (n == 1 ? 1 : 0)) return false;
        char a = static_cast<char>(std::toupper(static_cast<unsigned char>(text[c.i])));
        if (a != 'A' && a != 'P') return false;
        pm = a == 'P';
        hasAmPm = true;
        c.i++;
        if (n >= 2) {
          if (c.i >= text.size() || std::toupper(static_cast<unsigned char>(text[c.i])) != 'M') return false;
          c.i++;
        }
        i += n;
        break;
      }
      case 'z':
      case 'K':
        // K is a single token while z is taken as a run. Either accepts any spelling that Offset
        // can read, whatever the run length.
        n = ch == 'K' ? 1 : run(ch);
        if (!c.Offset(p)) return false;
        i += n;
        break;
      case '\'':
      case '"': {
        size_t end = f.find(ch, i + 1);
        if (end == std::string::npos) end = f.size();
        std::string lit = f.substr(i + 1, end - i - 1);
        // The literal must match exactly, including case; compare sees a shorter remainder as
        // different, so text that ends early fails here.
        if (text.compare(c.i, lit.size(), lit) != 0) return false;
        c.i += lit.size();
        i = end + 1;
        break;
      }
      case '\\':
        if (i + 1 >= f.size() || !c.Eat(f[i + 1])) return false;
        i += 2;
        break;
      default:
        // ".FFF" with no fraction in the text: the point is optional with it.
        if (ch == '.' && i + 1 < f.size() && f[i + 1] == 'F' && (c.End() || c.t[c.i] != '.')) {
          i++;
          while (i < f.size() && f[i] == 'F') i++;
          break;
        }
        // Other characters, blanks included, must match one for one, as there is no lenient
        // skipping here.
        if (!c.Eat(ch)) return false;
        i++;
    }
  }
  if (!c.End()) return false;
  if (!hasDate) {
    // A time-only format stands for today.
    DateTime today = DateTime::Today();
    p.y = today.Year();
    p.mo = today.Month();
    p.d = today.Day();
  }
  if (hasAmPm) {
    // Stricter than Cursor::AmPm: with a designator the hour must be 1 to 12, so "13:00 PM" is
    // refused.
    if (p.h < 1 || p.h > 12) return false;
    if (pm && p.h != 12) p.h += 12;
    if (!pm && p.h == 12) p.h = 0;
  }
  int64_t ticks;
  if (!Build(p, ticks)) return false;
  if (p.hasOffset) {
    // Same handling as in TryParse: the written offset leads to UTC, a range check, and then local
    // time.
    int64_t utc = ticks - static_cast<int64_t>(p.offset) * TimeSpan::TicksPerMinute;
    if (utc < 0 || utc > MaxTicks) return false;
    out = DateTime(utc, DateTimeKind::Utc).ToLocalTime();
  } else {
    out = DateTime(ticks);
  }
  return true;
}

// --- DateTimeOffset --------------------------------------------------------------------------

DateTimeOffset::DateTimeOffset(DateTime dt, TimeSpan offset)
    : ticks_(dt.Ticks()), offsetMinutes_(static_cast<int32_t>(offset.Ticks() / TimeSpan::TicksPerMinute)) {}

// ticks_ holds the wall-clock time at the offset, not UTC. Without an explicit offset, a Utc value
// gets zero and other kinds the local offset in force at that moment.
DateTimeOffset::DateTimeOffset(DateTime dt) : ticks_(dt.Ticks()) {
  offsetMinutes_ = dt.Kind() == DateTimeKind::Utc ? 0 : Clock::Current().LocalOffsetMinutesAt(dt.Ticks());
}

DateTimeOffset DateTimeOffset::Now() {
  Clock& c = Clock::Current();
  return DateTimeOffset(c.Now(), TimeSpan(c.UtcOffsetMinutes() * TimeSpan::TicksPerMinute));
}
DateTimeOffset DateTimeOffset::UtcNow() {
  return DateTimeOffset(Clock::Current().UtcNow(), TimeSpan(0));
}

// 1970-01-01 in ticks: 719162 days of 864000000000 ticks each.
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;

DateTimeOffset DateTimeOffset::FromUnixTimeSeconds(int64_t s) {
  // The limits are 0001-01-01 00:00:00 and 9999-12-31 23:59:59. They are applied before the
  // multiplication, so it cannot overflow and the sum is a valid tick count; kMin lands exactly on
  // tick 0.
  constexpr int64_t kMin = -62135596800LL, kMax = 253402300799LL;
  if (s < kMin) s = kMin;
  if (s > kMax) s = kMax;
  return DateTimeOffset(DateTime(s * TimeSpan::TicksPerSecond + kUnixEpochTicks), TimeSpan(0));
}
DateTimeOffset DateTimeOffset::FromUnixTimeMilliseconds(int64_t ms) {
  // The same range in milliseconds, with the upper end reaching the last millisecond of 9999.
  constexpr int64_t kMin = -62135596800000LL, kMax = 253402300799999LL;
  if (ms < kMin) ms = kMin;
  if (ms > kMax) ms = kMax;
  return DateTimeOffset(DateTime(ms * TimeSpan::TicksPerMillisecond + kUnixEpochTicks), TimeSpan(0));
}

int64_t DateTimeOffset::ToUnixTimeSeconds() const {
  // Floor division, so instants before 1970 round down as the platform does.
  int64_t t = UtcTicks() - kUnixEpochTicks;
  int64_t s = t / TimeSpan::TicksPerSecond;
  // Division truncates towards zero, so a negative remainder means that the quotient is one too
  // high: one tick before 1970 gives 0 and is corrected to -1.
  if (t % TimeSpan::TicksPerSecond < 0) s--;
  return s;
}
int64_t DateTimeOffset::ToUnixTimeMilliseconds() const {
  int64_t t = UtcTicks() - kUnixEpochTicks;
  int64_t s = t / TimeSpan::TicksPerMillisecond;
  // The same floor step: -15000 ticks divide to -1 with remainder -5000, giving -2.
  if (t % TimeSpan::TicksPerMillisecond < 0) s--;
  return s;
}

DateTime DateTimeOffset::LocalDateTime() const {
  return UtcDateTime().ToLocalTime();
}

DateTimeOffset DateTimeOffset::ToOffset(TimeSpan offset) const {
  // Keeps the instant and changes the wall clock: 12:00 at +02:00 is 10:00 UTC, which becomes
  // 05:00 at -05:00. The clamp holds wall times near the ends of the calendar in range.
  return DateTimeOffset(DateTime(ClampTicks(UtcTicks() + offset.Ticks())), offset);
}

std::string DateTimeOffset::ToString() const {
  return FormatCustom(ticks_, "M/d/yyyy h:mm:ss tt zzz", true, offsetMinutes_, DateTimeKind::Unspecified);
}
std::string DateTimeOffset::ToString(const std::string& format) const {
  if (format.empty()) return ToString();
  bool toUtc;
  std::string f = ExpandStandard(format, true, toUtc);
  // The fixed UTC marker in these patterns requires the UTC ticks and not the stored wall clock.
  if (toUtc) return FormatCustom(UtcTicks(), f, true, 0, DateTimeKind::Utc);
  return FormatCustom(ticks_, f, true, offsetMinutes_, DateTimeKind::Unspecified);
}

bool DateTimeOffset::TryParse(const std::string& text, DateTimeOffset& out) {
  Parsed p;
  int64_t ticks;
  if (!ParseGeneral(text, p) || !Build(p, ticks)) return false;
  int32_t off = p.hasOffset ? p.offset : Clock::Current().UtcOffsetMinutes();
  int64_t utc = ticks - static_cast<int64_t>(off) * TimeSpan::TicksPerMinute;
  // The wall time was already validated by Build; this makes sure that the instant in UTC is on
  // the calendar as well.
  if (utc < 0 || utc > DateTime::MaxTicks) return false;
  // Unlike DateTime::TryParse, the result keeps the wall time and the offset as written, with no
  // conversion to local time.
  out = DateTimeOffset(DateTime(ticks), TimeSpan(off * TimeSpan::TicksPerMinute));
  return true;
}

}  // namespace engine
