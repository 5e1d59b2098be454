/*
 * Keeps gift codes and counts their use. A claim arrives through a cloud function, is checked
 * against the code's time window, the account's own count and the overall limit, and then raises
 * both counts in one transaction. Codes live in one collection and the per-account counts in
 * another, keyed by code and account together. Adding a code again replaces its terms but keeps
 * its count.
 */
#include "native/RedemptionCodes.h"

#include <algorithm>
#include <cctype>

#include "Sqlite.h"
#include "engine/DateTime.h"
#include "native/CloudFunctions.h"
#include "native/LocalCloud.h"
#include "native/ServerClock.h"

namespace native {
namespace {

using nlohmann::json;
constexpr const char* kCodes = "cdk_codes";
constexpr const char* kClaims = "cdk_claims";

// Refusals of a claim travel as data inside a successful call, so the caller gets a reason code to
// act on.
json Error(const std::string& code) {
  return json{{"result", "error"}, {"code", code}};
}

json ToDoc(const RedemptionCodes::Code& c) {
  return json{{"gifts", c.gifts},
              {"start_ms", c.startMs},
              {"end_ms", c.endMs},
              {"global_limit", c.globalLimit},
              {"per_account", c.perAccount},
              {"claimed", 0}};
}

// A missing or non-integer field reads as 0, which Claim takes as no time bound, no overall limit
// or no claims yet.
int64_t Int(const json& d, const char* key) {
  auto it = d.find(key);
  return it != d.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

}  // namespace

// The allowed set leaves out '|', which Claim uses to join code and account, so the first '|' in a
// claim id ends the code.
bool RedemptionCodes::IsValidCode(const std::string& code) {
  if (code.empty() || code.size() > 32) return false;
  for (char ch : code)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_')) return false;
  return true;
}

void RedemptionCodes::Register() {
  CloudFunctions::Register("admin-claim_cdk", [](FunctionCall& call) {
    if (call.uid.empty()) return FunctionResult::Fail("unauthenticated", "not signed in");
    auto it = call.params.find("cdk");
    // A missing or non-text code becomes empty, which Claim answers with not_exists.
    std::string code = it != call.params.end() && it->is_string() ? it->get<std::string>() : "";
    return FunctionResult::Ok(Claim(call.cloud, call.uid, code, ServerClock::NowMs()));
  });
}

json RedemptionCodes::Claim(LocalCloud& cloud, const std::string& uid, const std::string& code, int64_t nowMs) {
  // An id that can't be a code is no code; it never reaches a key.
  if (!IsValidCode(code)) return Error("not_exists");
  // The checks and both writes share one transaction, so the counts are written from the values
  // checked. The refusals below return before anything is written.
  sql::Transaction tx(cloud.db());
  auto doc = cloud.Get(kCodes, code);
  if (!doc) return Error("not_exists");
  json d = doc->data;
  int64_t start = Int(d, "start_ms"), end = Int(d, "end_ms");
  // The start is included and the end is not: with 1000 and 2000, a claim at 1000 or 1999 passes
  // and one at 2000 is expired.
  if (start > 0 && nowMs < start) return Error("not_started");
  if (end > 0 && nowMs >= end) return Error("expired");
  std::string claimId = code + "|" + uid;
  auto claim = cloud.Get(kClaims, claimId);
  int64_t mine = claim ? Int(claim->data, "count") : 0;
  // A per-account value below 1 counts as 1, so an unset one still allows a single claim.
  int64_t perAccount = std::max<int64_t>(1, Int(d, "per_account"));
  if (mine >= perAccount) return Error("claimed");
  int64_t limit = Int(d, "global_limit"), claimed = Int(d, "claimed");
  if (limit > 0 && claimed >= limit) return Error("max_limit");
  d["claimed"] = claimed + 1;
  cloud.Set(kCodes, code, d, "server");
  cloud.Set(kClaims, claimId, json{{"count", mine + 1}, {"last_ms", nowMs}}, "server");
  tx.Commit();
  // The gifts are only reported back; nothing is credited to the account here.
  return json{{"result", "ok"}, {"data", {{"gift", d.value("gifts", json::array())}}}};
}

bool RedemptionCodes::Add(LocalCloud& cloud, const Code& c, std::string& why) {
  if (!IsValidCode(c.code)) {
    why = "a code is 1 to 32 letters, digits, '-' or '_'";
    return false;
  }
  if (!c.gifts.is_array() || c.gifts.empty()) {
    why = "a code needs at least one gift";
    return false;
  }
  sql::Transaction tx(cloud.db());
  json d = ToDoc(c);
  // Without this, adding a code again would reset its count and reopen a used-up overall limit.
  if (auto old = cloud.Get(kCodes, c.code)) d["claimed"] = Int(old->data, "claimed");
  cloud.Set(kCodes, c.code, d, "server");
  tx.Commit();
  return true;
}

// Does nothing once a code exists. The samples cover one open code, one expired 30 days ago, one
// starting in 365 days and one used up.
void RedemptionCodes::SeedIfEmpty(LocalCloud& cloud, int64_t nowMs) {
  if (!cloud.open() || !cloud.List(kCodes).empty()) return;
  const int64_t day = 24LL * 3600 * 1000;
  auto gift = [](const char* name, int num) { return json{{"name", name}, {"num", num}, {"target", ""}}; };
  std::string why;
  Add(cloud, {"WELCOME", json::array({gift("gems", 50), gift("coins", 500)}), 0, 0, 0, 1}, why);
  Add(cloud, {"SPRING-GIFT", json::array({gift("energy", 20)}), nowMs - 60 * day, nowMs - 30 * day, 0, 1}, why);
  Add(cloud, {"NEXT-SEASON", json::array({gift("gems", 100)}), nowMs + 365 * day, 0, 0, 1}, why);
  Add(cloud, {"FIRST-100", json::array({gift("coins", 1000)}), 0, 0, 1, 1}, why);
  // The used-up sample: its one use is taken.
  sql::Transaction tx(cloud.db());
  if (auto d = cloud.Get(kCodes, "FIRST-100")) {
    json data = d->data;
    // Equals the sample's overall limit of 1, so an account's first claim gets max_limit.
    data["claimed"] = 1;
    cloud.Set(kCodes, "FIRST-100", data, "server");
  }
  tx.Commit();
}

}  // namespace native
