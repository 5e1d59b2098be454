/*
 * Turns paid-order records into JSON text and back for the consumed-order store. WriteConsumeStore
 * writes one object with a member per token, and each record appends itself to the same string
 * through WriteJson. ReadConsumeStore goes the other way: it parses the text without exceptions
 * and builds each record with FromJson, where a missing or unreadable member falls back to its
 * default. What the writer leaves out therefore reads back as unset.
 */
#include "shop/BillingRecords.h"

#include <cctype>
#include <charconv>

#include "core/BoardText.h"

namespace {

// The store is written whole after every purchase: plain ASCII (tokens, order ids, payloads) is
// escaped here; anything else goes through the JSON writer, which also mends bad UTF-8.
void Quoted(std::string& out, const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) {
      out += nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
    }
  static const char* hex = "0123456789abcdef";
  out += '"';
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// The "en" text of a date with offset ("3/14/2024 5:07:09 PM +00:00"), as DateTimeOffset::ToString
// writes it, without its general formatter: two dates per record, every record at every save.
void DateText(std::string& out, const engine::DateTimeOffset& d) {
  engine::DateTime t = d.dateTime();
  auto two = [&](int32_t v) {
    out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
  };
  out += '"';
  out += std::to_string(t.Month());
  out += '/';
  out += std::to_string(t.Day());
  out += '/';
  int32_t y = t.Year();
  // Pads the year to four digits, so the minimum date's year 1 is written as 0001.
  if (y < 1000) out += std::string(y < 10 ? 3 : y < 100 ? 2 : 1, '0');
  out += std::to_string(y);
  out += ' ';
  // Hour 0 becomes 12 AM, 12 stays 12 PM and 17 becomes 5 PM.
  int32_t h = t.Hour() % 12;
  out += std::to_string(h == 0 ? 12 : h);
  out += ':';
  two(t.Minute());
  out += ':';
  two(t.Second());
  out += t.Hour() < 12 ? " AM " : " PM ";
  int64_t minutes = d.Offset().Ticks() / engine::TimeSpan::TicksPerMinute;
  out += minutes < 0 ? '-' : '+';
  // The sign is already written and two() needs values from 0 to 99, so -330 minutes goes on as
  // 330 and gives -05:30.
  if (minutes < 0) minutes = -minutes;
  two(static_cast<int32_t>(minutes / 60));
  out += ':';
  two(static_cast<int32_t>(minutes % 60));
  out += '"';
}

// The text of a member (numbers read as their text), or nothing.
bool MemberText(const nlohmann::json& j, const char* key, std::string& out) {
  auto it = j.find(key);
  // A missing or null member leaves the caller's text as it was, which keeps the defaults in
  // FromJson.
  if (it == j.end() || it->is_null()) return false;
  if (it->is_string())
    out = it->get<std::string>();
  else if (it->is_number_integer())
    out = std::to_string(it->get<int64_t>());
  else
    out = it->dump();
  return true;
}

int32_t MemberInt(const nlohmann::json& j, const char* key) {
  std::string t;
  int32_t v = 0;
  return MemberText(j, key, t) && BoardText::TryInt(t, v) ? v : 0;
}

engine::DateTimeOffset MemberDate(const nlohmann::json& j, const char* key) {
  std::string t;
  engine::DateTimeOffset d = engine::DateTimeOffset::MinValue();
  // A date that is missing or does not parse becomes the minimum date, which IsConsumed reads as
  // not confirmed.
  if (!MemberText(j, key, t) || !engine::DateTimeOffset::TryParse(t, d)) return engine::DateTimeOffset::MinValue();
  return d;
}

}  // namespace

// One character that is not white space is enough; an empty id fails.
bool BillingDataBase::IsValid() const {
  for (unsigned char c : SaveID)
    if (!std::isspace(c)) return true;
  return false;
}

void BillingInfo::WriteJson(std::string& out) const {
  out += "{\"payID\":";
  out += std::to_string(payID);
  out += ",\"orderID\":";
  Quoted(out, orderID);
  out += ",\"purchaseToken\":";
  Quoted(out, purchaseToken);
  out += ",\"payload\":";
  Quoted(out, payload);
  out += ",\"purchaseDate\":";
  DateText(out, purchaseDate);
  if (IsConsumed()) {
    out += ",\"consumeDate\":";
    DateText(out, consumeDate);
  }
  if (consumeFail > 0) {
    out += ",\"consumeFail\":";
    out += std::to_string(consumeFail);
  }
  out += '}';
}

std::string BillingInfo::ToJson() const {
  std::string s;
  WriteJson(s);
  return s;
}

BillingInfo BillingInfo::FromJson(const nlohmann::json& j) {
  BillingInfo r;
  if (!j.is_object()) return r;
  r.payID = MemberInt(j, "payID");
  MemberText(j, "orderID", r.orderID);
  MemberText(j, "purchaseToken", r.purchaseToken);
  MemberText(j, "payload", r.payload);
  r.purchaseDate = MemberDate(j, "purchaseDate");
  r.consumeDate = MemberDate(j, "consumeDate");
  r.consumeFail = MemberInt(j, "consumeFail");
  return r;
}

namespace Torvel::Purchase {

std::string FloatText(float f) {
  char buf[32];
  // to_chars writes no terminator, so the string ends at r.ptr; the result does not depend on the
  // locale.
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

std::string WriteConsumeStore(const ConsumeOrderStore& store) {
  std::string out;
  out.reserve(store.size() * 256 + 2);
  out += '{';
  bool first = true;
  for (auto& [token, record] : store) {
    if (!first) out += ',';
    first = false;
    Quoted(out, token);
    out += ':';
    record.WriteJson(out);
  }
  out += '}';
  return out;
}

bool ReadConsumeStore(const std::string& text, ConsumeOrderStore& store) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  // A token already in the store keeps its record, so a late read does not overwrite newer
  // entries.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!store.ContainsKey(it.key())) store.Set(it.key(), BillingInfo::FromJson(it.value()));
  return true;
}

}  // namespace Torvel::Purchase
