/*
 * Plays the part of the app store: it records purchases in a table of the profile's database and
 * reports what happens through the send callback. Pay picks an outcome from the settings, writes
 * the row and then answers; Query sends again what is paid but not consumed; Consume closes a
 * purchase once the game's saves are written. A purchase whose answer was lost therefore stays
 * available to a later Query. The settings can also make the process kill itself at chosen points.
 */
#include "native/Billing.h"

#include <csignal>

#include "Sqlite.h"
#include "engine/Debug.h"
#include "engine/MainThread.h"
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

// The text the game receives, such as "7|GPA.…|<token>|<payload>" for pack 7. The item id is kept
// in the table but is not part of it.
std::string Billing::Purchase::Record() const {
  return std::to_string(payId) + "|" + orderId + "|" + token + "|" + payload;
}

Billing::Billing(KeyValueStore& profile, Settings& settings, Send send)
    : profile_(profile), settings_(settings), send_(std::move(send)) {
  EnsureTable(profile_.db());
}

std::string Billing::NextOutcome() {
  if (settings_.billingOutcomes.empty()) return settings_.billingOutcome;
  // Copied before the erase, which destroys the element that front() refers to.
  std::string o = settings_.billingOutcomes.front();
  settings_.billingOutcomes.erase(settings_.billingOutcomes.begin());
  return o;
}

void Billing::Kill() const {
  engine::Debug::LogWarning("native: crash drill, the process kills itself");
  std::raise(SIGKILL);
}

// The count is negative until a purchase call sets it to 0, and each further call restarts it,
// refused or cancelled ones included. With the setting at 2, the first EndFrame after Pay makes it
// 1 and the second makes it 2 and kills.
void Billing::EndFrame() {
  if (framesSincePay_ < 0 || settings_.billingKillFramesAfterPay <= 0) return;
  if (++framesSincePay_ >= settings_.billingKillFramesAfterPay) Kill();
}

void Billing::Pay(int32_t billingId, const std::string& itemId, const std::string& payload) {
  std::string id = std::to_string(billingId);
  framesSincePay_ = 0;
  // The record has exactly four '|'-separated fields; a payload with '|' would break it.
  if (payload.find('|') != std::string::npos) {
    engine::Debug::LogError("native: purchase of pack " + id + " refused: its payload contains '|'");
    send_("onPaymentFailure", id);
    return;
  }
  // Taken after the payload check, so a purchase refused there does not use up an entry of the
  // list.
  const std::string outcome = NextOutcome();
  if (outcome == "failure") {
    send_("onPaymentFailure", id);
    return;
  }
  if (outcome == "cancel") {
    send_("onPaymentCanceled", id);
    return;
  }
  Purchase p;
  p.payId = billingId;
  // Ten random bytes give 20 hex digits, of which the order id uses 17 in groups of 4, 4, 4 and 5.
  // Hex digits can't add a '|' to the record.
  std::string r = PasswordHash::Hex(PasswordHash::NewSalt(10));
  p.orderId = "GPA." + r.substr(0, 4) + "-" + r.substr(4, 4) + "-" + r.substr(8, 4) + "-" + r.substr(12, 5);
  p.token = PasswordHash::Hex(PasswordHash::NewSalt(24));
  p.itemId = itemId;
  p.payload = payload;
  // Written at once: a bought item must survive any crash that follows. A purchase that can't be
  // recorded (a full disk) is not made: the store answers it as failed and takes no money.
  try {
    sql::Stmt s(profile_.db(),
                "INSERT INTO purchases (order_id, token, pay_id, item_id, payload, created_ms) VALUES (?1, ?2, ?3, ?4, "
                "?5, ?6)");
    s.Bind(1, p.orderId).Bind(2, p.token).Bind(3, static_cast<int64_t>(p.payId)).Bind(4, p.itemId).Bind(5, p.payload);
    s.Bind(6, EventLog::NowUnixMs()).Run();
  } catch (const std::exception& e) {
    engine::Debug::LogError("native: purchase of pack " + id + " failed: it could not be recorded (" + e.what() + ")");
    send_("onPaymentFailure", id);
    return;
  }
  if (outcome == "no_answer") return;  // paid; only the next query tells
  if (outcome == "consume_error") failConsumeOnce_.insert(p.token);
  auto answer = [send = send_, record = p.Record(), twice = outcome == "twice"] {
    send("onPaymentSuccessWithPurchase", record);
    if (twice) send("onPaymentSuccessWithPurchase", record);
  };
  if (settings_.billingAnswerMs <= 0) {
    answer();
    return;
  }
  // A store that answers late: the game runs on meanwhile, its offer popups still open.
  std::weak_ptr<bool> alive = alive_;
  // The lambda holds its own copies of the callback and record, and lock() yields null once the
  // shared flag has no owner. An answer due after that is dropped, but the purchase row remains
  // for a later Query.
  engine::MainThread::Post(
      [alive, answer] {
        if (alive.lock()) answer();
      },
      settings_.billingAnswerMs);
}

std::vector<Billing::Purchase> Billing::Unconsumed() const {
  sql::Stmt s(
      profile_.db(),
      "SELECT pay_id, order_id, token, item_id, payload FROM purchases WHERE consumed = 0 ORDER BY created_ms, rowid");
  std::vector<Purchase> out;
  while (s.Step()) out.push_back({static_cast<int32_t>(s.Int(0)), s.Text(1), s.Text(2), s.Text(3), s.Text(4)});
  return out;
}

// A billing id of -1 means every pack. A purchase is sent again on each call until it is consumed,
// so the receiver can see the same order more than once.
void Billing::Query(int32_t billingId) {
  for (auto& p : Unconsumed())
    if (billingId == -1 || p.payId == billingId) send_("onPaymentSuccessWithPurchase", p.Record());
}

// The game's saves are committed first: if the purchase were closed before them, a crash in
// between could lose the bought item with no unconsumed row left to restore it from.
void Billing::Consume(const std::string& token) {
  if (settings_.billingKillAt == "consume") Kill();
  // The consume error text: token | response code | message.
  if (!profile_.Commit()) {
    send_("onConsumeError", token + "|6|The game's saves could not be written; the purchase stays unconsumed");
    return;
  }
  if (failConsumeOnce_.erase(token)) {
    send_("onConsumeError", token + "|2|Service unavailable");
    return;
  }
  sql::Stmt s(profile_.db(), "UPDATE purchases SET consumed = 1 WHERE token = ?1 AND consumed = 0");
  s.Bind(1, token).Run();
  // Must be read right after Run, as it counts the rows changed by the connection's latest
  // statement. An unknown or already consumed token changes 0 rows and is answered as not owned.
  bool consumed = sqlite3_changes(profile_.db().get()) > 0;
  if (consumed && settings_.billingKillAt == "consumed") Kill();
  if (consumed)
    send_("onConsumeSuccess", token);
  else
    send_("onConsumeError", token + "|8|Item not owned");
}

// Prices are keyed by the id as text, so pack 7 is looked up as "7". The default price stands in
// only for a missing entry; one that is present but empty gives "{}", for which PaymentDataAsync
// sends nothing.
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
