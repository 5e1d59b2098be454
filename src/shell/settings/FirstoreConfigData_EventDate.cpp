/*
 * Turns a configuration text into event windows and answers whether an event is running, showing
 * results or still to come. Parsing appends the usable windows to a shared static list, then picks
 * the current or next one by moving repeating windows forward to the server time. The minimum date
 * marks an unset date throughout, so a default window is neither current nor future. Reset clears
 * the list, the choice and the success flag, and belongs before a parse that should start afresh.
 */
#include "shell/settings/FirstoreConfigData_EventDate.h"

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "game/PlayerData.h"
#include "game/TimeManager.h"

namespace {
using engine::DateTimeOffset;
using Window = FirstoreEventDateConfig;
const DateTimeOffset kMin = DateTimeOffset::MinValue();

// Any value whose text is a whole number; 0 otherwise.
int32_t CycleOf(const nlohmann::json& w) {
  auto it = w.find("cycle");
  if (it == w.end()) return 0;
  // A number and its quoted form give the same text, so 7 and "7" both read as 7.
  std::string t = it->is_string() ? it->get<std::string>() : it->dump();
  try {
    size_t used = 0;
    long long v = std::stoll(t, &used);
    // The whole text has to be used: "7 days" stops after one character and 7.5 stops at the
    // point, so both give 0, which means no repeat. Negative values also become 0.
    if (used != t.size() || v > INT32_MAX || v < INT32_MIN) return 0;
    return v < 0 ? 0 : static_cast<int32_t>(v);
  } catch (...) {
    return 0;
  }
}

DateTimeOffset DateOf(const nlohmann::json& w, const char* key) {
  auto it = w.find(key);
  if (it == w.end() || !it->is_string()) return kMin;
  DateTimeOffset d;
  return PlayerData::ParseDate(it->get<std::string>(), d) ? d : kMin;
}
}  // namespace

// Covers the result phase too, up to resultEndDate. Both ends are exclusive: at exactly startDate
// the event is not yet current.
bool Window::IsCurrentEventAt(const DateTimeOffset& now) const {
  if (startDate == kMin || endDate == kMin || resultEndDate == kMin) return false;
  return startDate < endDate && endDate <= resultEndDate && now > startDate && now < resultEndDate;
}
bool Window::IsCurrentEventShowResultAt(const DateTimeOffset& now) const {
  if (startDate == kMin || endDate == kMin || resultEndDate == kMin) return false;
  // A window whose results end together with the event has no result phase, which is the case for
  // those GetCurrentOrNextOpenDataAt returns.
  return endDate < resultEndDate && now > endDate && now < resultEndDate;
}
bool Window::IsFutureEventAt(const DateTimeOffset& now) const {
  if (startDate == kMin || endDate == kMin) return false;
  return startDate < endDate && now < startDate && now < endDate;
}
bool Window::IsCurrentEvent() const {
  return IsCurrentEventAt(TimeManager::ServerUtcNow());
}
bool Window::IsCurrentEventShowResult() const {
  return IsCurrentEventShowResultAt(TimeManager::ServerUtcNow());
}
bool Window::IsFutureEvent() const {
  return IsFutureEventAt(TimeManager::ServerUtcNow());
}

void FirstoreConfigData_EventDate::ParseConfigData_EventDate(const std::string& text) {
  if (text.empty()) return;
  try {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    // Unreadable text leaves the flag and the windows as they were.
    if (j.is_discarded() || !j.is_object()) return;
    auto rank = j.find("rank");
    if (rank == j.end()) {
      // A readable text without "rank" counts as success with no windows.
      hasGetEventDateSuccess = true;
      return;
    }
    // The list may be given directly or as JSON text inside a string; bad inner text throws to the
    // handler below.
    nlohmann::json list = rank->is_string() ? nlohmann::json::parse(rank->get<std::string>()) : *rank;
    if (!list.is_array()) throw std::runtime_error("\"rank\" is not a list of windows");
    for (const auto& w : list) {
      if (!w.is_object()) throw std::runtime_error("a window of \"rank\" is not an object");
      Window rec;
      rec.startDate = DateOf(w, "start");
      rec.endDate = DateOf(w, "end");
      rec.cycleDays = CycleOf(w);
      // An unreadable end date is the minimum date, so it fails the order test and the window is
      // dropped.
      if (rec.startDate != kMin && rec.startDate < rec.endDate) eventDateConfig_Rank.push_back(rec);
    }
    rank_CurrentOrNextOpenDate = GetCurrentOrNextOpenData(eventDateConfig_Rank);
    hasGetEventDateSuccess = true;
  } catch (const std::exception& e) {
    hasGetEventDateSuccess = false;
    engine::Debug::LogError(std::string("Event dates: ") + e.what());
  }
}

Window FirstoreConfigData_EventDate::GetCurrentOrNextOpenData(const std::vector<Window>& list) {
  return GetCurrentOrNextOpenDataAt(list, TimeManager::ServerUtcNow());
}

Window FirstoreConfigData_EventDate::GetCurrentOrNextOpenDataAt(const std::vector<Window>& list,
                                                                const DateTimeOffset& now) {
  for (const Window& w : list) {
    DateTimeOffset start = w.startDate, end = w.endDate;
    for (int step = 0; step < 1000; ++step) {
      // Only the end is compared, so a window not yet begun is returned as the next one. With days
      // 1 to 4, a cycle of 7 and now at day 10, the first step fails, the window moves to days 8
      // to 11 and is returned. List order decides, not the earliest start.
      if (now < end) return Window{start, end, end, w.cycleDays};
      // A window ending exactly now is over: it moves on like one that ended earlier.
      if (w.cycleDays <= 0) break;
      start = start.AddDays(w.cycleDays);
      end = end.AddDays(w.cycleDays);
    }
  }
  // No window is left: the unset dates make each check on the result false.
  return Window{};
}

void FirstoreConfigData_EventDate::Reset() {
  hasGetEventDateSuccess = false;
  eventDateConfig_Rank.clear();
  rank_CurrentOrNextOpenDate = Window{};
}
