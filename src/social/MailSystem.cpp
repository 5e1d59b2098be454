// Sections:
//   records - mail records, their reading and the global notice filter
//   the facade - the mail system the game calls

#include "social/MailSystem.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "core/Resettable.h"
#include "core/RewardBounds.h"
#include "core/TimerSystem.h"
#include "engine/Debug.h"
#include "engine/MainThread.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SaveUtils.h"
#include "sdk/SnapMessageSystem.h"
#include "social/LeagueRecords.h"

namespace Torvel::Mail {

using nlohmann::json;
namespace wire = Torvel::League::wire;

namespace {
// Ticks between the start of year 1 and the Unix epoch. ProgressSnapMessage adds it to convert
// Unix milliseconds to UTC ticks.
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
// The limits are the first and last millisecond of years 1 to 9999. A wild timestamp from a
// document is pulled to the nearer end instead of going out of the date type's range.
engine::DateTimeOffset FromMs(int64_t ms) {
  ms = std::clamp<int64_t>(ms, -62135596800000LL, 253402300799999LL);
  return engine::DateTimeOffset::FromUnixTimeMilliseconds(ms);
}
// Reads a whole number from the field's text. The full text must be used up: "12x" stops after 2
// of 3 characters and gives nothing, and an empty or too large number throws inside and gives
// nothing as well.
std::optional<int64_t> Long(const json& j, const char* key) {
  auto t = wire::Text(j, key);
  if (!t) return std::nullopt;
  try {
    size_t used = 0;
    long long v = std::stoll(*t, &used);
    if (used != t->size()) return std::nullopt;
    return v;
  } catch (...) {
    return std::nullopt;
  }
}
// A gift's count; one too large for 64 bits reads as the largest. None when it is no whole number.
std::optional<int64_t> GiftCount(const json& g) {
  auto t = wire::Text(g, "num");
  if (!t || t->empty()) return std::nullopt;
  int64_t v = 0;
  // from_chars neither throws nor skips spaces, so " 5" and "5 " both fail the full-length test
  // below.
  auto [end, ec] = std::from_chars(t->data(), t->data() + t->size(), v);
  if (end != t->data() + t->size()) return std::nullopt;
  // When the value does not fit, from_chars still moves end past all the digits, so the length
  // test above has passed and v is unchanged. The sign picks the side: "99999999999999999999"
  // becomes INT64_MAX, which the caller then cuts to the reward's bound.
  if (ec == std::errc::result_out_of_range) return (*t)[0] == '-' ? INT64_MIN : INT64_MAX;
  if (ec != std::errc()) return std::nullopt;
  return v;
}
// Each bad gift is told once a run, however often its document is read again.
void LogBadGift(int64_t mailId, const std::string& what) {
  static std::set<std::string> told;
  static bool registered = false;
  core::EnsureReset(&told, registered, [] { told.clear(); });
  std::string line = "[MailSystem] mail " + std::to_string(mailId) + ": " + what;
  // The whole line is the key, so a second fault in the same mail is still logged while a repeat
  // of the first is not.
  if (told.insert(line).second) engine::Debug::LogWarning(line);
}
// Accepts "true" and "false" in any letter case. Other text, such as "1", gives nothing, and the
// record's field keeps its default.
std::optional<bool> Bool(const json& j, const char* key) {
  auto t = wire::Text(j, key);
  if (!t) return std::nullopt;
  std::string s = *t;
  // The unsigned char parameter matters: tolower is undefined for negative values, which plain
  // char can hold for non-ASCII bytes.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (s == "true") return true;
  if (s == "false") return false;
  return std::nullopt;
}
NuvaSdkBase* Sdk() {
  return NuvaSdk::Instance();
}
void ShowProgress() {
  if (auto* s = Sdk()) s->ShowProgressBar();
}
void HideProgress() {
  if (auto* s = Sdk()) s->HideProgressBar();
}
// Runs a callback that may be empty and swallows what it throws, so a failing handler passed in by
// a caller cannot break the mail flow that called it.
template <class F>
void Safely(F&& f) {
  try {
    if (f) f();
  } catch (...) {
  }
}
// Without an SDK the version is empty, and a notice aimed at one named version then does not
// match.
std::string AppVersion() {
  return Sdk() ? Sdk()->GetConfig(9) : "";
}
}  // namespace

// --- records -------------------------------------------------------------------------------------

engine::DateTimeOffset MailData::CreateTime() const {
  return FromMs(record_time);
}
engine::DateTimeOffset MailData::ExpireTime() const {
  // A mail without an expiry lasts three days from its creation. With neither date set this gives
  // 4 January 1970, so such a mail already counts as expired.
  if (expired_time < 1) return FromMs(record_time).AddDays(3);
  return FromMs(expired_time);
}
bool MailData::IsExpired() const {
  // The comparison is strict: a mail is still valid at the exact tick of its expiry.
  return Torvel::Timer::TimerSystem::UtcNow().UtcTicks() > ExpireTime().UtcTicks();
}

// The ordered JSON type keeps the keys in the order they are set here. A null mail or a failure
// gives a JSON null, which Read turns into a null pointer and ReadList skips.
nlohmann::ordered_json MailDataJsonConverter::Write(const MailData* m) {
  if (!m) return nullptr;
  try {
    nlohmann::ordered_json j;
    j["type"] = m->type;
    j["id"] = m->id;
    j["record_time"] = m->record_time;
    j["expired_time"] = m->expired_time;
    j["is_read"] = m->is_read;
    j["is_delete"] = m->is_delete;
    j["subtype"] = m->subtype;
    j["title"] = m->title;
    j["content"] = m->content;
    j["link"] = m->link;
    j["received"] = m->received;
    nlohmann::ordered_json gift = nlohmann::ordered_json::array();
    if (m->gift)
      for (auto& p : m->gift->Rewards()) {
        nlohmann::ordered_json g{{"name", p->Name()}, {"num", p->Num}};
        // Left out when empty; Read puts the empty target back, so a gift survives the round trip.
        if (!p->Target().empty()) g["target"] = p->Target();
        gift.push_back(g);
      }
    j["gift"] = gift;
    j["para1"] = m->para1;
    j["para2"] = m->para2;
    return j;
  } catch (...) {
    return nullptr;
  }
}

// Fields that are missing or unreadable keep MailData's defaults, so a record can come back
// without an id or dates. The list readers check those before they keep it.
MailPtr MailDataJsonConverter::Read(const json& j) {
  if (!j.is_object()) return nullptr;
  auto m = std::make_shared<MailData>();
  try {
    if (auto v = wire::Text(j, "type")) m->type = *v;
    if (auto v = Long(j, "id")) m->id = *v;
    if (auto v = Long(j, "record_time")) m->record_time = *v;
    if (auto v = Long(j, "expired_time")) m->expired_time = *v;
    if (auto v = Bool(j, "is_read")) m->is_read = *v;
    if (auto v = Bool(j, "is_delete")) m->is_delete = *v;
    if (auto v = wire::Text(j, "subtype")) m->subtype = *v;
    if (auto v = wire::Text(j, "title")) m->title = *v;
    if (auto v = wire::Text(j, "content")) m->content = *v;
    if (auto v = wire::Text(j, "link")) m->link = *v;
    if (auto v = Bool(j, "received")) m->received = *v;
    if (auto it = j.find("gift"); it != j.end()) {
      // The gift has its own try block, so a broken gift costs the mail its gift alone and para1
      // and para2 below are still read.
      try {
        auto gift = std::make_shared<RewardPackContainer>(std::string("mail"), std::string());
        // A wrong shape of the list or of an entry throws and gives up the whole gift, while a bad
        // name or count further down drops just that entry.
        if (!it->is_array()) throw std::invalid_argument("gift is a list");
        for (auto& g : *it) {
          if (!g.is_object()) throw std::invalid_argument("a gift is an object");
          auto name = wire::Text(g, "name");
          if (!name || name->empty()) {
            LogBadGift(m->id, "a gift without a name is left out");
            continue;
          }
          auto num = GiftCount(g);
          if (!num || *num < 1) {
            LogBadGift(m->id, "the gift " + *name + " " + wire::Text(g, "num").value_or("(none)") +
                                  " is not a count above 0; it is left out");
            continue;
          }
          // A gift from outside is bounded as the cloud copy bounds the wallet.
          const int64_t bound = RewardBounds::MaxCount(*name);
          if (*num > bound) {
            LogBadGift(m->id, "the gift " + *name + " " + std::to_string(*num) + " is above " + std::to_string(bound) +
                                  "; " + std::to_string(bound) + " is granted");
            num = bound;
          }
          // The cast to 32 bits relies on the cap above: a count read as INT64_MAX has become the
          // bound by now. MaxCount must therefore stay within the int32_t range.
          gift->AddReward(std::make_shared<RewardPack>(*name, static_cast<int32_t>(*num), std::nullopt,
                                                       wire::Text(g, "target").value_or("")));
        }
        // Assigned after the whole list has been read, so a throw halfway leaves an empty
        // container and not part of a gift.
        m->gift = gift;
      } catch (...) {
        m->gift = std::make_shared<RewardPackContainer>();
      }
    }
    if (auto v = wire::Text(j, "para1")) m->para1 = *v;
    if (auto v = wire::Text(j, "para2")) m->para2 = *v;
  } catch (...) {
  }
  return m;
}

// Tells whether a notice is meant for this app version. An empty para1 addresses everyone;
// "version" and "update" compare para2, a single version or a comma-separated list, with the app's
// own.
bool Global_Notify::IsParaConform(const MailData& m, const std::string& appVersion) {
  if (m.type != "system") return false;
  if (m.para1.empty()) return true;
  if ((m.para1 == "version" || m.para1 == "update") && !m.para2.empty()) {
    if (m.para2 == appVersion) return true;
    if (m.para2.find(',') == std::string::npos) return false;
    size_t start = 0;
    while (true) {
      size_t comma = m.para2.find(',', start);
      // Pieces are compared whole and untrimmed. With para2 "1.2,1.3" and app version "1.3", the
      // first piece "1.2" fails, start moves to 4 and the second piece matches. In "1.2, 1.3" the
      // second piece would be " 1.3" and would not match.
      if (m.para2.substr(start, comma == std::string::npos ? std::string::npos : comma - start) == appVersion)
        return true;
      if (comma == std::string::npos) return false;
      start = comma + 1;
    }
  }
  // Reached when para1 is some other word, or when a version condition comes with an empty para2;
  // both let the notice through.
  return true;
}

namespace {
// MailMap is a vector of pairs, so mails keep their order of arrival and keys are found by a
// linear search. With replace set, a repeated key takes over the earlier one's place instead of
// adding a row.
void Put(MailMap& map, const std::string& key, const MailPtr& m, bool replace) {
  for (auto& e : map)
    if (e.first == key) {
      if (replace) e.second = m;
      return;
    }
  map.emplace_back(key, m);
}
bool Holds(const MailMap& map, const std::string& key) {
  return std::any_of(map.begin(), map.end(), [&](auto& e) { return e.first == key; });
}
// The twin read of the player's documents; false when the answer did not read.
bool ReadList(MailMap& held, const std::string& answer, const char* key, const char* type) {
  // An empty answer counts as read and leaves the held mails alone, as does text that is not JSON,
  // though that one is reported as a failure.
  if (answer.empty()) return true;
  json j = json::parse(answer, nullptr, false);
  if (j.is_discarded()) return false;
  // The old mails go as soon as the text has parsed. An object without the key is a valid answer
  // and leaves the list empty.
  held.clear();
  if (!j.is_object() || j.empty()) return true;
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_array()) return false;
  for (auto& e : *it) {
    auto m = MailDataJsonConverter::Read(e);
    // An id of 0 is the default and means the entry had none. Since Document writes from this map,
    // expired mails skipped here also drop out of the next write.
    if (!m || m->id == 0 || m->IsExpired()) continue;
    // The list a mail came from decides its type, whatever the record says. SetMailReceived later
    // picks the collection to write by it.
    m->type = type;
    const std::string id = std::to_string(m->id);
    // A repeated id ends the list; what came before it stays.
    if (Holds(held, id)) break;
    held.emplace_back(id, m);
  }
  return true;
}
}  // namespace

void Global_Notify::Read(const std::string& answer, const std::string& appVersion) {
  // Cleared first, so an empty or unreadable answer leaves no notices, unlike the player's lists,
  // which survive an empty answer.
  AllEmails.clear();
  if (answer.empty()) return;
  json j = json::parse(answer, nullptr, false);
  // Text that does not parse gives a discarded value, which is not an object either, so both cases
  // throw and ReadGlobal logs them.
  if (!j.is_object()) throw std::invalid_argument("the notices are not an object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    auto m = MailDataJsonConverter::Read(*it);
    // Notices must carry both dates themselves; the three-day fallback for a missing expiry is not
    // used for them.
    if (!m || m->id < 1 || m->record_time < 1 || m->expired_time < 1 || !IsParaConform(*m, appVersion)) continue;
    m->type = "system";
    // The object's own keys are ignored and the mail id is used. With a repeated id the last
    // notice read wins.
    Put(AllEmails, std::to_string(m->id), m, true);
  }
}
// Throws so that ReadSystem can tell an unreadable document from an empty one and hold back writes
// in the first case.
void SystemMail::Read(const std::string& answer) {
  if (!ReadList(AllSystemEmails, answer, "systems", "system")) throw std::invalid_argument("system mails unreadable");
}
void UserMail::Read(const std::string& answer) {
  if (!ReadList(AllUserEmails, answer, "users", "default")) throw std::invalid_argument("user mails unreadable");
}

// --- the facade -------------------------------------------------------------------------------------

MailSystem& MailSystem::Instance() {
  static std::unique_ptr<MailSystem> s;
  static bool registered = false;
  core::EnsureReset(&s, registered, [] { s.reset(); });
  // Built on demand, so the first call after the reset hook has run creates a fresh mailbox. The
  // constructor is private, which rules out make_unique.
  if (!s) s.reset(new MailSystem());
  return *s;
}

// Empty until SocialSetup::Install sets it, so the claim code tests it before calling.
std::function<void(const RewardPackContainer&)>& MailSystem::grantGift() {
  static std::function<void(const RewardPackContainer&)> f;
  return f;
}

// Writes the full list under the key that ReadList looks for, so the text can be read straight
// back. A write replaces the list as a whole, which is why it has to start from a fresh reading.
std::string MailSystem::Document(bool system) const {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  const MailMap& held = system ? systems.AllSystemEmails : users.AllUserEmails;
  for (auto& [id, m] : held) list.push_back(MailDataJsonConverter::Write(m.get()));
  nlohmann::ordered_json doc;
  doc[system ? "systems" : "users"] = list;
  return doc.dump();
}

engine::Event<>& MailSystem::newMailNotice() {
  static engine::Event<> e;
  return e;
}

// Starts three reads whose answers TryCheckFinish counts. Flags and counters are reset first
// because each answer changes them.
void MailSystem::InitSystem(Callback newMailTip) {
  if (!HasAddListener) {
    HasAddListener = true;
    // The handler asks for Instance() on each message and holds no pointer to this object, which
    // the reset hook can destroy.
    Torvel::Firebase::SnapMessageSystem::Instance().AddListener(
        "mail_message", [](const json& v) { MailSystem::Instance().ProgressSnapMessage(v); });
  }
  newMailTipCB = std::move(newMailTip);
  finishCount = 0;
  getGlobalMail = getSystemMail = false;
  systemReadOk_ = false;
  // Answers carry the number they were started with, so late ones from an earlier start no longer
  // count towards this one.
  ++request_;
  ReadGlobal();
  ReadSystem();
  // Two empty callbacks mark this as the start-up read, the one that TryCheckFinish counts.
  ReadUser(nullptr, nullptr);
}

void MailSystem::ReadGlobal() {
  const int32_t request = request_;
  Torvel::Firebase::FirebaseSystem::Instance().ReadFirestoreAsync(
      "global_notify", "mails",
      [this, request](const std::string& answer) {
        if (request != request_) return;
        try {
          global.Read(answer, AppVersion());
        } catch (...) {
          engine::Debug::LogWarning("[MailSystem] the global notices did not read");
        }
        // Set even when the notices did not read: the flag means that the answer is in, not that
        // it was good.
        getGlobalMail = true;
        // Merging comes before counting, so notices added by the merge are already there when the
        // last answer checks for mails to show.
        TryCheckGlobalMail();
        TryCheckFinish();
      },
      [this, request](const std::string&) {
        // A failed read still counts as an answer; otherwise finishCount would not reach 3 and the
        // start-up would never complete.
        if (request != request_) return;
        getGlobalMail = true;
        TryCheckGlobalMail();
        TryCheckFinish();
      });
}

void MailSystem::ReadSystem() {
  const int32_t request = request_;
  Torvel::Firebase::FirebaseSystem::Instance().ReadFirestoreAsync(
      "system_mails",
      [this, request](const std::string& answer) {
        if (request != request_) return;
        if (answer.empty()) engine::Debug::Log("[MailSystem] json is empty");
        try {
          systems.Read(answer);
          // An empty answer also ends up here, so a player with no stored system mails yet can
          // still receive the global notices.
          systemReadOk_ = true;
        } catch (...) {
          // A list that did not read is never written back over the stored one.
          systemReadOk_ = false;
        }
        getSystemMail = true;
        TryCheckGlobalMail();
        TryCheckFinish();
      },
      [this, request](const std::string&) {
        if (request != request_) return;
        systemReadOk_ = false;
        getSystemMail = true;
        TryCheckGlobalMail();
        TryCheckFinish();
      });
}

void MailSystem::ReadUser(Callback success, Callback fail) {
  const int32_t request = request_;
  // RefreshMail always supplies at least one callback, so an empty pair means the read came from
  // InitSystem.
  const bool counted = !success && !fail;
  Torvel::Firebase::FirebaseSystem::Instance().ReadFirestoreAsync(
      "user_mails",
      [this, request, counted, success, fail](const std::string& answer) {
        bool ok = true;
        try {
          users.Read(answer);
        } catch (...) {
          ok = false;
        }
        if (counted && request == request_) TryCheckFinish();
        Safely(ok ? success : fail);
      },
      [this, request, counted, fail](const std::string&) {
        if (counted && request == request_) TryCheckFinish();
        Safely(fail);
      });
}

// Called after the notices and after the system mails, in whichever order they arrive; the second
// call does the work. It copies notices the player does not have yet into their system mails and
// stores the result.
void MailSystem::TryCheckGlobalMail() {
  if (!getGlobalMail || !getSystemMail || !systemReadOk_) return;
  bool added = false;
  for (auto& [id, m] : global.AllEmails) {
    // A notice already held is skipped, because the player's copy carries its received flag.
    // Copying it again would make a claimed gift claimable once more.
    if (m->IsExpired() || Holds(systems.AllSystemEmails, id)) continue;
    // A copy, so claiming or reading the player's mail does not change the notice in the global
    // list.
    systems.AllSystemEmails.emplace_back(id, std::make_shared<MailData>(*m));
    added = true;
  }
  if (!added) return;
  const std::string text = Document(true);
  auto& fb = Torvel::Firebase::FirebaseSystem::Instance();
  // A failed write is tried once more with the same text and then dropped; the next start merges
  // the notices again.
  fb.SetFirestoreAsync("system_mails", text, nullptr, [text] {
    Torvel::Firebase::FirebaseSystem::Instance().SetFirestoreAsync("system_mails", text, nullptr, nullptr);
  });
}

void MailSystem::TryCheckFinish() {
  // Three answers are expected: global notices, system mails and user mails. The first two return
  // here.
  if (++finishCount < 3) return;
  // Marks the mailbox as up to date now, so a push message stamped earlier does not cause another
  // read.
  SaveUtils::SetLong(kSnapKey, Torvel::Timer::TimerSystem::UtcNow().UtcTicks());
  // Must wait for the player's documents, since their received flags decide whether a pending gift
  // is owed.
  ResolvePendingClaim();
  if (!GetShowEmails().empty()) {
    Safely(newMailTipCB);
  }
}

// The message holds a time in Unix milliseconds, as a string or a number. One newer than the
// stored time causes a new read of the user mails.
void MailSystem::ProgressSnapMessage(const json& value) {
  std::string text = value.is_string() ? value.get<std::string>() : value.dump();
  int64_t ms = 0;
  try {
    size_t used = 0;
    ms = std::stoll(text, &used);
    // Rejects values such as 1.5, where the number ends after one of three characters.
    if (used != text.size()) return;
  } catch (...) {
    return;
  }
  // The range of years 1 to 9999 also keeps the multiplication below from overflowing 64 bits.
  if (ms < -62135596800000LL || ms > 253402300799999LL) return;
  const int64_t ticks = ms * engine::TimeSpan::TicksPerMillisecond + kUnixEpochTicks;
  const int64_t stored = SaveUtils::GetLong(kSnapKey, 0);
  // 0 means nothing has been stored yet. An equal time is dropped too, so a message delivered
  // twice is handled once.
  if (stored != 0 && ticks <= stored) return;
  SaveUtils::SetLong(kSnapKey, ticks);
  RefreshMail(
      [this] {
        if (!GetShowEmails().empty()) {
          Safely(newMailTipCB);
        }
      },
      nullptr);
}

void MailSystem::RefreshMail(Callback success, Callback fail) {
  // Without this a call with no callbacks would look like the start-up read to ReadUser and would
  // raise finishCount again.
  if (!success && !fail) success = [] {};
  ReadUser(std::move(success), std::move(fail));
}

std::vector<MailPtr> MailSystem::GetShowEmails() const {
  std::vector<MailPtr> out;
  for (const MailMap* map : {&users.AllUserEmails, &systems.AllSystemEmails})
    for (auto& [id, m] : *map)
      if (!m->is_delete && !m->received && !m->IsExpired()) out.push_back(m);
  // Newest first. The sort is stable and user mails were added first, so they stay ahead of system
  // mails with the same time.
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->record_time > b->record_time; });
  return out;
}

// Claims a mail's gift: read the document again, mark the mail, record the claim on the device,
// write to the cloud, and grant once the cloud confirms. One claim runs at a time. A null mail
// returns without calling either callback.
void MailSystem::SetMailReceived(const MailPtr& mail, Callback success, Callback fail) {
  if (!mail) return;
  if (mail->received || claimPending_) {
    Safely(fail);
    return;
  }
  claimPending_ = true;
  ShowProgress();
  const bool system = mail->IsSystem();
  const std::string id = std::to_string(mail->id);
  const char* collection = system ? "system_mails" : "user_mails";
  auto finish = [this](bool ok, Callback cb) {
    // Cleared before the callback runs, so the callback may start the next claim.
    claimPending_ = false;
    HideProgress();
    Safely(cb);
    (void)ok;
  };
  // The document is read again first, so mails the server added since are kept in the write.
  Torvel::Firebase::FirebaseSystem::Instance().ReadFirestoreAsync(
      collection,
      [this, mail, system, id, collection, success, fail, finish](const std::string& answer) {
        try {
          if (system)
            systems.Read(answer);
          else
            users.Read(answer);
        } catch (...) {
          finish(false, fail);
          return;
        }
        // The reading above normally fills the list with new objects, so the mail is looked up by
        // id; the caller's pointer may no longer be the one in the list.
        MailPtr held;
        for (auto& [k, m] : Held(system))
          if (k == id) held = m;
        // The fresh document has the last word: a mail claimed elsewhere, expired or gone ends the
        // claim with nothing granted.
        if (!held || held->received) {
          finish(false, fail);
          return;
        }
        held->SetReceive();
        const std::string text = Document(system);
        // The mark was needed just for the text to be written. It is taken back until the cloud
        // confirms, so a failed write leaves the mail claimable.
        held->received = false;
        // Recorded before the cloud write: a kill after it grants the gift at the next start.
        json pending{
            {"id", id}, {"system", system}, {"gift", RewardPackContainer::ContainerToJArray(held->gift.get())}};
        SaveUtils::SetString(kPendingClaimKey, pending.dump());
        const std::string translation = "receive_" + id;
        // The cloud write waits for the next frame, so the pending record is on disk before it.
        engine::MainThread::Post([collection, translation, text, mail, held, success, fail, finish] {
          Torvel::Firebase::FirebaseSystem::Instance().UpdateFirestoreAsync(
              collection, translation, text,
              [mail, held, success, finish](const std::string&) {
                // Both objects are marked: held is the one GetShowEmails tests, mail is the one
                // the caller still shows.
                held->SetReceive();
                mail->SetReceive();
                if (grantGift() && held->gift) grantGift()(*held->gift);
                SaveUtils::DeleteKey(kPendingClaimKey);
                finish(true, success);
              },
              [finish, fail](const std::string&) {
                // Nothing was granted, so the record goes too and the next start has no claim to
                // settle.
                SaveUtils::DeleteKey(kPendingClaimKey);
                finish(false, fail);
              });
        });
      },
      [finish, fail](const std::string&) { finish(false, fail); });
}

void MailSystem::ResolvePendingClaim() {
  if (!SaveUtils::HasKey(kPendingClaimKey)) return;
  json p = json::parse(SaveUtils::GetString(kPendingClaimKey), nullptr, false);
  // Removed before anything is granted, so one record cannot pay out twice even if the grant
  // fails.
  SaveUtils::DeleteKey(kPendingClaimKey);
  if (!p.is_object()) return;
  const std::string id = p.value("id", "");
  const bool system = p.value("system", false);
  // The player documents as just read say whether the cloud took the claim.
  for (auto& [k, m] : Held(system))
    if (k == id && m->received) {
      try {
        auto gift =
            RewardPackContainer::JArrayToContainer(p.value("gift", json::array()), std::string("mail"), std::nullopt);
        if (gift && grantGift()) grantGift()(*gift);
      } catch (...) {
      }
      return;
    }
}

}  // namespace Torvel::Mail
