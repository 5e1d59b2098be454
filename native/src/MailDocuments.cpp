/*
 * Decides what a player's upload may change in stored mail, and adds mail from the server's side.
 * ClientWrite works purely on JSON: it starts from the stored document and takes from the upload
 * only flags being switched on and copies of existing notices. The Add functions read, change and
 * write documents through LocalCloud inside a transaction, signing them as the server. Mails are
 * matched by id as text throughout.
 */
#include "native/MailDocuments.h"

#include <stdexcept>

#include "Sqlite.h"
#include "native/LeagueServer.h"
#include "native/LocalCloud.h"

namespace native::mail {
namespace {

using nlohmann::json;
constexpr const char* kServer = "server";

// Every collection but the system one maps to "users", so callers should have passed
// IsMailCollection first.
const char* ListKey(const std::string& collection) {
  return collection == kSystem ? "systems" : "users";
}

// A mail's id as text whatever its JSON kind; empty when it has none.
std::string IdOf(const json& m) {
  if (!m.is_object()) return "";
  auto it = m.find("id");
  if (it == m.end()) return "";
  // The number 7 and the string "7" both become "7", so they count as the same mail.
  if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
  if (it->is_string()) return it->get<std::string>();
  return "";
}
// A gift as the game writes it: name, num and a target only when set.
json Gift(const json& m) {
  json out = json::array();
  auto it = m.find("gift");
  if (it == m.end() || !it->is_array()) return out;
  for (auto& g : *it) {
    if (!g.is_object()) continue;
    // A missing name or num becomes null, so two gifts compare equal whether the field is absent
    // or null. Order matters too, since the results are compared as arrays.
    json e{{"name", g.value("name", json())}, {"num", g.value("num", json())}};
    if (g.contains("target") && g["target"] != "") e["target"] = g["target"];
    out.push_back(e);
  }
  return out;
}
bool On(const json& m, const char* key) {
  auto it = m.find(key);
  // Only a real true counts; 1 or "true" does not.
  return it != m.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

bool IsMailCollection(const std::string& collection) {
  return collection == kSystem || collection == kUser;
}

json ClientWrite(const std::string& collection, const json& current, const json& data, const json& notices) {
  const char* key = ListKey(collection);
  json out = current.is_object() ? current : json::object();
  json list = out.contains(key) && out[key].is_array() ? out[key] : json::array();
  const json* wanted = data.is_object() && data.contains(key) && data[key].is_array() ? &data[key] : nullptr;
  // An upload without a usable list changes nothing, rather than clearing the stored mails. Mails
  // left out of a list that is present also stay.
  if (!wanted) return out;
  for (auto& m : *wanted) {
    const std::string id = IdOf(m);
    if (id.empty()) continue;
    json* held = nullptr;
    for (auto& h : list)
      if (IdOf(h) == id) held = &h;
    if (!held && collection == kSystem && notices.is_object()) {
      // Only a notice that exists, with its own gift, may be copied in.
      for (auto it = notices.begin(); it != notices.end(); ++it)
        if (IdOf(*it) == id && Gift(*it) == Gift(m)) {
          // Copied from the notice, not the upload, so any other text the client sent is dropped.
          // The flags start false and the loop below then applies the client's own.
          json copy = *it;
          copy["type"] = "system";
          for (auto f : {"is_read", "is_delete", "received"}) copy[f] = false;
          list.push_back(copy);
          // This pointer lasts only for the current mail, because a later push_back may move the
          // list's elements; each mail looks its entry up afresh.
          held = &list.back();
          break;
        }
    }
    if (!held) continue;
    for (auto f : {"is_read", "is_delete", "received"})
      if (On(m, f)) (*held)[f] = true;  // flags only go on: a received mail stays received
  }
  out[key] = list;
  return out;
}

void AddNotice(LocalCloud& cloud, const json& mail) {
  const std::string id = IdOf(mail);
  if (id.empty()) throw std::invalid_argument("a notice needs an \"id\"");
  sql::Transaction tx(cloud.db());
  auto cur = cloud.Get(kNotices, kNoticesDoc);
  json doc = cur && cur->data.is_object() ? cur->data : json::object();
  // Notices are keyed by id in one shared document, so adding one with a known id replaces it.
  doc[id] = mail;
  cloud.Set(kNotices, kNoticesDoc, doc, kServer);
  tx.Commit();
}

void AddUserMail(LocalCloud& cloud, const std::string& uid, const json& mail) {
  const std::string id = IdOf(mail);
  if (id.empty()) throw std::invalid_argument("a mail needs an \"id\"");
  sql::Transaction tx(cloud.db());
  auto cur = cloud.Get(kUser, uid);
  json doc = cur && cur->data.is_object() ? cur->data : json::object();
  if (!doc.contains("users") || !doc["users"].is_array()) doc["users"] = json::array();
  // A repeated id is refused here, since ClientWrite finds mails by id and couldn't tell two
  // apart. The throw comes before anything is written.
  for (auto& m : doc["users"])
    if (IdOf(m) == id) throw std::invalid_argument("the player already has a mail with the id " + id);
  doc["users"].push_back(mail);
  cloud.Set(kUser, uid, doc, kServer);
  // Puts the current time under "mail_message" in the player's messages document, replacing the
  // time left by an earlier mail.
  AddServerMessage(cloud, uid, "mail_message", std::to_string(LeagueServer::NowMs()));
  tx.Commit();
}

void AddServerMessage(LocalCloud& cloud, const std::string& uid, const std::string& key, const json& value) {
  // Merge leaves the player's other message keys as they are and replaces only this one.
  cloud.Merge("messages", uid, json{{key, value}}, kServer);
}

}  // namespace native::mail
