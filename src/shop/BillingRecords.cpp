#include "shop/BillingRecords.h"

#include <cctype>

#include "core/BoardText.h"

namespace {

void Quoted(std::string& out, const std::string& s) {
  out += nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The text of a member (numbers read as their text), or nothing.
bool MemberText(const nlohmann::json& j, const char* key, std::string& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return false;
  if (it->is_string()) out = it->get<std::string>();
  else if (it->is_number_integer()) out = std::to_string(it->get<int64_t>());
  else out = it->dump();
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
  if (!MemberText(j, key, t) || !engine::DateTimeOffset::TryParse(t, d)) return engine::DateTimeOffset::MinValue();
  return d;
}

}  // namespace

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
  Quoted(out, purchaseDate.ToString());
  if (IsConsumed()) {
    out += ",\"consumeDate\":";
    Quoted(out, consumeDate.ToString());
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
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!store.ContainsKey(it.key())) store.Set(it.key(), BillingInfo::FromJson(it.value()));
  return true;
}

}  // namespace Torvel::Purchase
