#include "native/Billing.h"

#include "Sqlite.h"
#include "engine/Debug.h"
#include "native/EventLog.h"
#include "native/KeyValueStore.h"
#include "native/PasswordHash.h"
#include "native/Settings.h"

namespace native {

namespace {
void EnsureTable(sql::Db& db) {
  db.Exec(
      "CREATE TABLE IF NOT EXISTS purchases (order_id TEXT PRIMARY KEY, token TEXT NOT NULL UNIQUE,"
      " pay_id INTEGER NOT NULL, item_id TEXT NOT NULL, payload TEXT NOT NULL, consumed INTEGER NOT NULL DEFAULT 0,"
      " created_ms INTEGER NOT NULL)");
}
}  // namespace

std::string Billing::Purchase::Record() const {
  return std::to_string(payId) + "|" + orderId + "|" + token + "|" + payload;
}

Billing::Billing(KeyValueStore& profile, const Settings& settings, Send send)
    : profile_(profile), settings_(settings), send_(std::move(send)) {
  EnsureTable(profile_.db());
}

void Billing::Pay(int32_t billingId, const std::string& itemId, const std::string& payload) {
  std::string id = std::to_string(billingId);
  // The record has exactly four '|'-separated fields; a payload with '|' would break it.
  if (payload.find('|') != std::string::npos) {
    engine::Debug::LogError("native: purchase of pack " + id + " refused: its payload contains '|'");
    send_("onPaymentFailure", id);
    return;
  }
  if (settings_.billingOutcome == "failure") {
    send_("onPaymentFailure", id);
    return;
  }
  if (settings_.billingOutcome == "cancel") {
    send_("onPaymentCanceled", id);
    return;
  }
  Purchase p;
  p.payId = billingId;
  std::string r = PasswordHash::Hex(PasswordHash::NewSalt(10));
  p.orderId = "GPA." + r.substr(0, 4) + "-" + r.substr(4, 4) + "-" + r.substr(8, 4) + "-" + r.substr(12, 5);
  p.token = PasswordHash::Hex(PasswordHash::NewSalt(24));
  p.itemId = itemId;
  p.payload = payload;
  // Written at once: a bought item must survive any crash that follows. A purchase that can't be
  // recorded (a full disk) is not made: the store answers it as failed and takes no money.
  try {
    sql::Stmt s(profile_.db(),
                "INSERT INTO purchases (order_id, token, pay_id, item_id, payload, created_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    s.Bind(1, p.orderId).Bind(2, p.token).Bind(3, static_cast<int64_t>(p.payId)).Bind(4, p.itemId).Bind(5, p.payload);
    s.Bind(6, EventLog::NowUnixMs()).Run();
  } catch (const std::exception& e) {
    engine::Debug::LogError("native: purchase of pack " + id + " failed: it could not be recorded (" + e.what() + ")");
    send_("onPaymentFailure", id);
    return;
  }
  send_("onPaymentSuccessWithPurchase", p.Record());
}

std::vector<Billing::Purchase> Billing::Unconsumed() const {
  sql::Stmt s(profile_.db(),
              "SELECT pay_id, order_id, token, item_id, payload FROM purchases WHERE consumed = 0 ORDER BY created_ms, rowid");
  std::vector<Purchase> out;
  while (s.Step())
    out.push_back({static_cast<int32_t>(s.Int(0)), s.Text(1), s.Text(2), s.Text(3), s.Text(4)});
  return out;
}

void Billing::Query(int32_t billingId) {
  for (auto& p : Unconsumed())
    if (billingId == -1 || p.payId == billingId) send_("onPaymentSuccessWithPurchase", p.Record());
}

void Billing::Consume(const std::string& token) {
  sql::Stmt s(profile_.db(), "UPDATE purchases SET consumed = 1 WHERE token = ?1 AND consumed = 0");
  s.Bind(1, token).Run();
  if (sqlite3_changes(profile_.db().get()) > 0) send_("onConsumeSuccess", token);
  else send_("onConsumeError", "Item not owned: no unconsumed purchase has this token");
}

std::string Billing::PaymentData(int32_t billingId) const {
  auto it = settings_.prices.find(std::to_string(billingId));
  const nlohmann::json& data = it != settings_.prices.end() ? *it : settings_.defaultPrice;
  if (!data.is_object() || data.empty()) return "{}";
  return data.dump();
}

void Billing::PaymentDataAsync(int32_t billingId) {
  std::string data = PaymentData(billingId);
  if (data == "{}") return;
  send_("onPaymentData", std::to_string(billingId) + "|" + data);
}

}  // namespace native
