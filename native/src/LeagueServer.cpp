// Sections:
//   stored records
//   wire forms
//   side effects
//   the functions
//   seeding and bots

#include "native/LeagueServer.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <limits>

#include "Sqlite.h"
#include "engine/Clock.h"
#include "engine/DateTime.h"
#include "engine/Debug.h"
#include "native/CloudFunctions.h"
#include "native/Ids.h"
#include "native/LocalCloud.h"
#include "native/PasswordHash.h"
#include "native/ServerClock.h"
#include "native/Settings.h"

namespace native {
namespace {

using nlohmann::json;
// Keeps the teams, members, join requests and help requests of a league game in a document store
// and answers the client calls about them. Call opens one transaction, Dispatch picks the handler
// by name, and the handler loads JSON copies of the records, edits them and writes them back, so a
// change that is not put back is lost. Chat rows take a second path: ClientChatRow builds the row
// to store, and RowPosted then records a stored help request and schedules the bots' help. Bots
// act later through stored acts that RunDueBotActs carries out. A player needs "init" before most
// other calls.
constexpr const char* kServer = "server";
// The Unix epoch in 100-nanosecond ticks counted from the start of year 1. MsToTicks adds it to
// turn server milliseconds into the tick form that team records use on the wire.
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;

// A refusal carries a short code in "message". Call looks at "result" and commits for "ok" alone,
// so returning this from a handler also drops whatever the handler wrote before.
json Error(const std::string& message) {
  return json{{"result", "error"}, {"message", message}};
}
json Ok(json data) {
  return json{{"result", "ok"}, {"data", std::move(data)}};
}

// Parameters arrive from a client: read them leniently, never trusting their kind.
std::string Text(const json& j, const char* key) {
  // A missing or null value reads as empty text, and a value of another kind becomes its JSON
  // text, so the number 5 reads as "5". No caller has to handle a type error.
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}
int64_t Int(const json& j, const char* key, int64_t def = 0) {
  auto it = j.find(key);
  if (it == j.end()) return def;
  // Fractions, booleans and other kinds fall through to the default instead of being rounded.
  if (it->is_number_integer()) return it->get<int64_t>();
  if (it->is_string()) {
    try {
      size_t used = 0;
      int64_t v = std::stoll(it->get<std::string>(), &used);
      // The whole string must be a number: "12" gives 12, while "12x" stops after two characters
      // and gives the default. Empty or out-of-range text makes stoll throw and ends the same way.
      return used == it->get<std::string>().size() ? v : def;
    } catch (...) {
      return def;
    }
  }
  return def;
}
bool Flag(const json& j, const char* key) {
  auto it = j.find(key);
  // Just the boolean true and the exact text "true" count as set; 1 and "True" do not.
  return it != j.end() && ((it->is_boolean() && it->get<bool>()) || (it->is_string() && *it == "true"));
}

bool ValidName(const std::string& n) {
  if (n.size() < 3 || n.size() > 15) return false;
  // The test for ASCII comes first, so the answer for higher bytes does not depend on the C
  // locale. Since names are plain ASCII, Lower is enough to compare them without regard to case.
  return std::all_of(n.begin(), n.end(), [](unsigned char c) { return c < 128 && std::isalnum(c); });
}
bool ValidFlag(const std::string& f) {
  // The prefix takes five characters, so the size limits leave room for one to seven digits:
  // "flag_4" passes, "flag_" is too short.
  if (f.size() < 6 || f.size() > 12 || f.rfind("flag_", 0) != 0) return false;
  return std::all_of(f.begin() + 5, f.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string MsText(int64_t ms) {
  // Zero stands for a moment that never came and goes out as empty text, not as "0".
  return ms > 0 ? std::to_string(ms) : "";
}

// What the game's fields let a player type, in characters: the name popup, the description and
// the chat line.
constexpr size_t kNameChars = 16, kDescChars = 80, kChatChars = 120;
constexpr int64_t kHelpIntervalMs = 3600 * 1000;
// Both lists live inside the player's record, which is rewritten whole at each change, so the
// limits also bound the size of that record.
constexpr size_t kOpenHelpsKept = 20, kClaimsKept = 20;

// A text a player typed as the server keeps it: whole UTF-8 characters only, at most `maxChars`
// of them, without control characters or broken sequences (which the JSON writer would refuse).
std::string PlayerText(const std::string& in, size_t maxChars) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < in.size() && chars < maxChars;) {
    const auto lead = static_cast<unsigned char>(in[i]);
    // The lead byte's high bits give the length of the sequence. Zero marks a byte that cannot
    // start one, such as a stray continuation byte.
    size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > in.size()) {
      // Going on by one byte, not by the claimed length, lets the loop find the next whole
      // character right after a broken one.
      ++i;
      continue;
    }
    // The mask strips the length bits from the lead byte. For C3 A9 it is 0x1F, leaving 3; the
    // loop then makes 3 * 64 + 0x29 = 0xE9, which is "é".
    char32_t cp = n == 1 ? lead : lead & (0x7F >> n);
    bool good = true;
    for (size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(in[i + k]);
      if ((c & 0xC0) != 0x80) good = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Indexed by length, the smallest code point that needs that many bytes. C0 80 decodes to 0,
    // below 0x80, so this overlong form is dropped. Surrogates and values past 0x10FFFF fail the
    // next line as well.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    good = good && cp >= kLeast[n] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!good) {
      ++i;
      continue;
    }
    // Control characters and the Unicode line and paragraph separators are skipped without
    // counting towards maxChars, which keeps every stored text on one line.
    const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029;
    if (!control) {
      out.append(in, i, n);
      ++chars;
    }
    i += n;
  }
  return out;
}
size_t CharCount(const std::string& text) {
  size_t n = 0;
  // Each byte that is not a continuation byte starts a character, so the count is right only for
  // valid UTF-8, such as the output of PlayerText.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

// Holds the whole state and logic behind LeagueServer. The handlers open no transaction of their
// own: Call, SeedIfEmpty and RunDueBotActs wrap them in one, so that changes to a team, its
// players and its chat room stand or fall together.
struct LeagueServer::Impl {
  LocalCloud& cloud;
  const Settings& settings;
  // Full names given to CloudFunctions, kept so that UnregisterFunctions can take back exactly
  // these.
  std::vector<std::string> registered;
  // The bots' list is read again only when an act falls due or another process wrote the file:
  // most looks would otherwise list the acts (and allocate) to find none due.
  int64_t nextBotDue = 0;
  // A value of -1 means the last pass over the acts did not finish. On the very first look
  // nextBotDue is 0, so the acts are listed whatever the version is.
  int64_t botsVersion = -1;

  // --- stored records -------------------------------------------------------------------------
  std::optional<json> Player(const std::string& uid) {
    if (uid.empty()) return std::nullopt;
    auto d = cloud.Get(kPlayers, uid);
    // A document that is not an object counts as missing, so callers can use value() and
    // contains() on the result without checking its kind.
    if (!d || !d->data.is_object()) return std::nullopt;
    return d->data;
  }
  // The key comes from the record's own "uid", so a record built by hand must carry it, as the
  // fallbacks in Init, MemberWire and Remove do.
  void PutPlayer(const json& p) { cloud.Set(kPlayers, p.value("uid", ""), p, kServer); }
  // The level the player's own cloud save names: a caller's claimed score never passes it.
  int64_t DocumentedLevel(const std::string& uid) {
    auto d = cloud.Get(kPlayerDocuments, uid);
    if (!d || !d->data.is_object()) return 0;
    auto it = d->data.find("user_level");
    if (it == d->data.end()) return 0;
    if (it->is_number_integer()) return std::max<int64_t>(0, it->get<int64_t>());
    // The save may hold the level as text, which Int parses. Unreadable or negative levels count
    // as 0, so the result can serve as the upper bound of the clamp in CheckedScore.
    return std::max<int64_t>(0, Int(d->data, "user_level"));
  }
  int64_t CheckedScore(const std::string& uid, int64_t claimed) {
    // A claim of 50 from a player whose save says level 12 is stored as 12, and without a save it
    // becomes 0. Bots have no save to compare with, so their score is taken as given.
    return IsBot(uid) ? claimed : std::clamp<int64_t>(claimed, 0, DocumentedLevel(uid));
  }
  std::optional<json> Team(const std::string& id) {
    // Team ids come straight from client parameters, so the form is checked before the id is used
    // as a key. An empty id from a player without a team is expected to end as "no team" for the
    // callers.
    if (!IsValidId(id)) return std::nullopt;
    auto d = cloud.Get(kTeams, id);
    if (!d || !d->data.is_object()) return std::nullopt;
    return d->data;
  }
  void PutTeam(const json& t) { cloud.Set(kTeams, t.value("league_id", ""), t, kServer); }

  static std::vector<std::string> Uids(const json& list) {
    // The result is a separate list, so callers may change the JSON array while they walk over it.
    // Entries that are not text are left out.
    std::vector<std::string> out;
    if (list.is_array())
      for (auto& v : list)
        if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
  }
  static bool Has(const json& list, const std::string& uid) {
    auto u = Uids(list);
    return std::find(u.begin(), u.end(), uid) != u.end();
  }
  static void Drop(json& list, const std::string& uid) {
    // The list is rebuilt rather than edited: duplicates of the uid go too, order is kept, and a
    // missing or null list comes out as an empty array.
    json out = json::array();
    for (auto& u : Uids(list))
      if (u != uid) out.push_back(u);
    list = out;
  }
  static size_t MemberCount(const json& t) { return Uids(t.value("members", json::array())).size(); }
  static int64_t Capacity(const json& t) {
    // Even a stored count outside the range yields between 1 and kMaxMembers places; a record
    // without a count gets the maximum.
    return std::clamp<int64_t>(t.value("count", int64_t{kMaxMembers}), 1, kMaxMembers);
  }

  // --- wire forms -----------------------------------------------------------------------------
  json PlayerWire(const json& p) {
    // Every field is filled with a default, so a record holding nothing but a uid still gives a
    // complete answer. Times go out as millisecond text here, while TeamWire sends ticks.
    json w{{"uid", p.value("uid", "")},
           {"name", p.value("name", "")},
           {"score", p.value("score", 0)},
           {"helps", p.value("helps", 0)},
           {"refresh", MsText(p.value("refresh", int64_t{0}))},
           {"league_id", p.value("league_id", "")},
           {"change", MsText(p.value("change", int64_t{0}))},
           {"join_league_id", p.value("join_league_id", "")},
           {"join_result", p.value("join_result", "")},
           {"help_time", MsText(p.value("help_time", int64_t{0}))},
           {"help_ids", p.value("help_ids", json::array())}};
    if (p.contains("avatar") && p["avatar"].is_string()) w["avatar"] = p["avatar"];
    return w;
  }
  json MemberWire(const std::string& uid) {
    // A uid whose record is missing still appears in the team, with an empty name and score 0, so
    // the member list and its count agree.
    json m = PlayerWire(Player(uid).value_or(json{{"uid", uid}}));
    // Other players see who a member is, not that member's join requests or open help requests.
    for (auto k : {"league_id", "change", "join_league_id", "join_result", "help_time", "help_ids"}) m.erase(k);
    m["post"] = 0;
    return m;
  }
  json TeamWire(const json& t) {
    // Members are keyed by uid and json objects sort their keys, so the wire order is not the
    // order of joining. The "join" array does keep the order of the requests.
    json members = json::object();
    std::string leader = t.value("leader_uid", "");
    for (auto& uid : Uids(t.value("members", json::array()))) {
      json m = MemberWire(uid);
      m["post"] = uid == leader ? 1 : 0;
      members[uid] = m;
    }
    json join = json::array();
    for (auto& uid : Uids(t.value("join", json::array()))) join.push_back(MemberWire(uid));
    return json{{"league_id", t.value("league_id", "")},
                {"name", t.value("name", "")},
                {"flag", t.value("flag", "")},
                {"type", t.value("type", "public")},
                {"lang", t.value("lang", "")},
                {"desc", t.value("desc", "")},
                {"count", Capacity(t)},
                {"limit", t.value("limit", 0)},
                {"create", MsToTicks(t.value("create", int64_t{0}))},
                {"change", MsToTicks(t.value("change", int64_t{0}))},
                {"leader_uid", leader},
                {"members_count", members.size()},
                {"members", members},
                {"join", join}};
  }
  json PlayerAndTeam(const json& p) {
    json data{{"player", PlayerWire(p)}};
    // Without a team, or with one that no longer exists, the "league" key is absent rather than
    // null.
    if (auto t = Team(p.value("league_id", ""))) data["league"] = TeamWire(*t);
    return data;
  }

  // --- side effects -----------------------------------------------------------------------------
  static bool IsBot(const std::string& uid) { return uid.rfind("bot-", 0) == 0; }
  void Notify(const std::string& uid, const char* key) {
    if (uid.empty() || IsBot(uid)) return;
    // A signal is a changed timestamp under the key, merged so that other keys in the player's
    // document stay. Several signals of one kind leave just the latest time.
    cloud.Merge("messages", uid, json{{key, std::to_string(NowMs())}}, kServer);
  }
  json Row(const char* type, const json& speaker) {
    // Name and avatar are copied from the record at this moment, so a later rename does not alter
    // rows already posted.
    json row{{"type", type},
             {"uid", speaker.value("uid", "")},
             {"name", speaker.value("name", "")},
             {"timestamp", std::to_string(NowMs())}};
    if (speaker.contains("avatar") && speaker["avatar"].is_string()) row["avatar"] = speaker["avatar"];
    return row;
  }
  json Post(const std::string& teamId, json row) {
    // Each team's room is named after its id; ClientChatRow, RowPosted and MayReadRoom undo this
    // by cutting off the six characters of "chats/".
    return cloud.PostChat(settings.leagueChatUrl, "chats/" + teamId, std::move(row));
  }
  void Schedule(json act, int64_t delayMs) {
    // A negative delay counts as none, and the act is then due at the next look.
    act["due"] = NowMs() + std::max<int64_t>(0, delayMs);
    std::string id;
    do id = "act-" + PasswordHash::Hex(PasswordHash::NewSalt(8));
    while (cloud.Get(kBotActs, id));
    cloud.Set(kBotActs, id, act, kServer);
    nextBotDue = std::min(nextBotDue, act.value("due", int64_t{0}));
  }
  std::string NewTeamId() {
    std::string id;
    do id = "L" + PasswordHash::Hex(PasswordHash::NewSalt(6));
    while (cloud.Get(kTeams, id));
    return id;
  }
  bool NameTaken(const std::string& name, const std::string& exceptId) {
    for (auto& [id, t] : cloud.List(kTeams))
      if (id != exceptId && Lower(t.value("name", "")) == Lower(name)) return true;
    return false;
  }

  // Puts a player into a team: the team's member list, the player's record and the "join" row.
  void AddMember(json& team, json& player) {
    // Capacity, level limit and the player's present team are not checked here: the handlers do
    // that first, and Seed skips it on purpose. Both arguments are updated in place, so the caller
    // can answer with them directly.
    const std::string id = team.value("league_id", "");
    const std::string uid = player.value("uid", "");
    // The check makes a second call for the same player harmless to the list.
    if (!Has(team["members"], uid)) team["members"].push_back(uid);
    Drop(team["join"], uid);
    team["change"] = NowMs();
    PutTeam(team);
    // A pending request elsewhere is over once the player is in a team.
    if (auto other = player.value("join_league_id", ""); !other.empty() && other != id) {
      if (auto ot = Team(other)) {
        Drop((*ot)["join"], uid);
        PutTeam(*ot);
      }
    }
    player["league_id"] = id;
    player["change"] = NowMs();
    // The whole player record is saved, so fields the caller set beforehand, such as
    // "join_result", are stored with it.
    PutPlayer(player);
    Post(id, Row("join", player));
  }
  // Takes a member out; leadership passes on, an empty team is deleted.
  void RemoveMember(json& team, json& player) {
    const std::string id = team.value("league_id", "");
    const std::string uid = player.value("uid", "");
    // The arguments must be current copies, because both are changed and written back whole.
    Drop(team["members"], uid);
    player["league_id"] = "";
    player["change"] = NowMs();
    PutPlayer(player);
    Post(id, Row("leave", player));
    auto rest = Uids(team["members"]);
    // The caller's team object outlives the stored one in this case, so the team must be looked up
    // again, and may be gone, after the last member leaves.
    if (rest.empty()) {
      cloud.Remove(kTeams, id, kServer);
      return;
    }
    if (team.value("leader_uid", "") == uid) {
      // The strongest remaining member leads; the first of them on a tie.
      std::string next = rest.front();
      // Starting below zero lets a score of 0 win, and the strict comparison keeps the earlier
      // member on a tie: with 12, 31 and 31 the second member leads. A member without a record
      // counts as 0.
      int64_t best = -1;
      for (auto& m : rest) {
        int64_t score = Player(m).value_or(json::object()).value("score", int64_t{0});
        if (score > best) best = score, next = m;
      }
      team["leader_uid"] = next;
      for (auto& m : rest)
        if (m != next) Notify(m, "league_leader");
      Notify(next, "league_leader");
    }
    team["change"] = NowMs();
    PutTeam(team);
  }

  // The help rule shared by players and bots; empty when the help was recorded.
  std::string Help(const std::string& teamId, const json& helper, const std::string& messageId) {
    // The checks run in a fixed order, and the first that fails names the refusal. Nothing is
    // written until all have passed.
    if (!IsValidId(messageId)) return "no_message";
    auto msg = cloud.ChatGet(settings.leagueChatUrl, "chats/" + teamId, messageId);
    if (!msg || msg->value("type", "") != "helps") return "no_message";
    const std::string uid = helper.value("uid", "");
    if (msg->value("uid", "") == uid) return "own_request";
    json current = msg->value("current_helps", json::object());
    if (!current.is_object()) current = json::object();
    // This comes before the check for a full request, so someone who has already helped hears
    // "helped" even when all places are taken.
    if (current.contains(uid)) return "helped";
    // A request for 5 helps with 5 entries is full; one without "need_helps" counts as needing 0
    // and is full from the start.
    if (static_cast<int64_t>(current.size()) >= msg->value("need_helps", 0)) return "full";
    json profile{{"uid", uid}, {"name", helper.value("name", "")}};
    if (helper.contains("avatar") && helper["avatar"].is_string()) profile["avatar"] = helper["avatar"];
    // Keyed by uid, the map can hold one help per person.
    current[uid] = profile;
    cloud.UpdateChat(settings.leagueChatUrl, "chats/" + teamId, messageId, json{{"current_helps", current}});
    // The counter goes up on a copy, so the caller's own record stays behind by one. HelpsAdd
    // answers with a team read afresh, which shows the new number.
    json h = helper;
    h["helps"] = h.value("helps", 0) + 1;
    PutPlayer(h);
    return "";
  }

  // --- the functions ------------------------------------------------------------------------------
  json Init(const std::string& uid, const json& q) {
    // Starting from the stored record keeps the team, pending request and claims of a returning
    // player; only a new uid gets a bare record.
    json p = Player(uid).value_or(json{{"uid", uid}, {"helps", 0}});
    p["uid"] = uid;
    // The name is replaced at each init, with empty text if none was sent, whereas a missing
    // avatar leaves the old one in place.
    p["name"] = PlayerText(Text(q, "name"), kNameChars);
    if (q.contains("avatar") && q["avatar"].is_string()) p["avatar"] = PlayerText(q["avatar"].get<std::string>(), 64);
    p["score"] = CheckedScore(uid, Int(q, "score"));
    p["refresh"] = NowMs();
    PutPlayer(p);
    return Ok(PlayerAndTeam(p));
  }
  json Search(const json& q, bool recommend) {
    const std::string key = Lower(Text(q, "key"));
    // A call without "count" asks for 0 teams and gets an empty list; 100 is the most one call can
    // return.
    const int64_t count = std::clamp<int64_t>(Int(q, "count"), 0, 100);
    json leagues = json::object();
    for (auto& [id, t] : cloud.List(kTeams)) {
      if (static_cast<int64_t>(leagues.size()) >= count) break;
      // Recommending passes over teams with no free place. Searching keeps names that contain the
      // key, ignoring case, and an empty key matches all of them.
      if (recommend ? static_cast<int64_t>(MemberCount(t)) >= std::min<int64_t>(Capacity(t), kMaxMembers)
                    : Lower(t.value("name", "")).find(key) == std::string::npos)
        continue;
      leagues[id] = TeamWire(t);
    }
    return Ok(json{{"leagues", leagues}});
  }
  json Create(json& p, const json& q) {
    if (!p.value("league_id", "").empty()) return Error("in_league");
    const std::string name = Text(q, "name");
    if (!ValidName(name)) return Error("bad_name");
    if (NameTaken(name, "")) return Error("same_name");
    // A missing or null flag gets the default, but an empty one sent on purpose is refused by
    // ValidFlag.
    const std::string flag = q.contains("flag") && !q["flag"].is_null() ? Text(q, "flag") : "flag_1";
    if (!ValidFlag(flag)) return Error("bad_flag");
    // Any value other than exactly "private" makes an open team.
    const std::string type = Text(q, "type") == "private" ? "private" : "public";
    // Cutting at 81 instead of 80 characters is enough to tell a text that is too long from one
    // that just fits, without decoding the rest. Characters that PlayerText drops do not count
    // against the player.
    if (CharCount(PlayerText(Text(q, "desc"), kDescChars + 1)) > kDescChars) return Error("long_desc");
    // The team is not stored yet at this point. AddMember puts the creator on the empty member
    // list, sets "change" and makes the first write.
    json t{{"league_id", NewTeamId()},
           {"name", name},
           {"flag", flag},
           {"type", type},
           {"lang", PlayerText(Text(q, "lang"), 16)},
           {"desc", PlayerText(Text(q, "desc"), kDescChars)},
           {"count", std::clamp<int64_t>(Int(q, "count", kMaxMembers), 1, kMaxMembers)},
           {"limit", std::max<int64_t>(0, Int(q, "limit"))},
           {"create", NowMs()},
           {"leader_uid", p.value("uid", "")},
           {"members", json::array()},
           {"join", json::array()}};
    p["join_result"] = "";
    AddMember(t, p);
    // Cleared only after AddMember, which needs the old value to withdraw the player's request
    // from the other team. That is why the player is saved a second time.
    p["join_league_id"] = "";
    PutPlayer(p);
    return Ok(PlayerAndTeam(p));
  }
  json Join(json& p, const json& q) {
    if (!p.value("league_id", "").empty()) return Error("in_league");
    auto t = Team(Text(q, "league_id"));
    if (!t) return Error("no_league");
    // The level is the player's own cloud save's, whatever an earlier call claimed.
    if (DocumentedLevel(p.value("uid", "")) < t->value("limit", 0)) return Error("low_score");
    // This also turns away requests to a private team; ProcessJoin checks again, since places can
    // fill while a request waits.
    if (static_cast<int64_t>(MemberCount(*t)) >= Capacity(*t)) return Error("full");
    const std::string uid = p.value("uid", "");
    if (t->value("type", "public") == "public") {
      p["join_league_id"] = "";
      p["join_result"] = "";
      AddMember(*t, p);
      return Ok(PlayerAndTeam(p));
    }
    // A private team: one pending request at a time, answered by the leader.
    if (auto old = p.value("join_league_id", ""); !old.empty() && old != t->value("league_id", "")) {
      if (auto ot = Team(old)) {
        Drop((*ot)["join"], uid);
        PutTeam(*ot);
      }
    }
    // Asking the same team again leaves a single entry in the list.
    if (!Has((*t)["join"], uid)) (*t)["join"].push_back(uid);
    PutTeam(*t);
    p["join_league_id"] = t->value("league_id", "");
    // The request now stands in two places, the team's "join" list and the player's record.
    // ProcessJoin accepts it only if both agree.
    p["join_result"] = "wait";
    PutPlayer(p);
    const std::string leader = t->value("leader_uid", "");
    // Notify does nothing for a bot, so a bot leader gets a scheduled act instead, which answers
    // after the configured delay.
    Notify(leader, "league_change");
    if (IsBot(leader))
      Schedule(json{{"kind", "answer_join"}, {"league_id", t->value("league_id", "")}, {"uid", uid}},
               settings.botJoinAnswerMs);
    return Ok(json{{"player", PlayerWire(p)}});
  }
  json CancelJoin(json& p, const json& q) {
    const std::string id = Text(q, "league_id");
    // An id other than the pending one changes nothing and still answers "ok", so cancelling twice
    // does no harm.
    if (p.value("join_league_id", "") == id && !id.empty()) {
      if (auto t = Team(id)) {
        Drop((*t)["join"], p.value("uid", ""));
        PutTeam(*t);
      }
      p["join_league_id"] = "";
      p["join_result"] = "";
      PutPlayer(p);
    }
    return Ok(json{{"player", PlayerWire(p)}});
  }
  json ProcessJoin(const json& leader, const json& q) {
    auto t = Team(Text(q, "league_id"));
    if (!t) return Error("no_league");
    // Leadership is checked against the stored team, not against anything the caller sent.
    if (t->value("leader_uid", "") != leader.value("uid", "")) return Error("not_leader");
    const std::string joinId = Text(q, "join_id");
    if (!Has((*t)["join"], joinId)) return Error("no_request");
    auto r = Player(joinId);
    Drop((*t)["join"], joinId);
    // The player may have cancelled or asked elsewhere in the meantime, and then the entry is
    // stale. When a bot leader answers, the act's transaction is committed in spite of the error,
    // so this removal lasts.
    if (!r || r->value("join_league_id", "") != t->value("league_id", "")) {
      PutTeam(*t);
      return Error("no_request");
    }
    const bool accept = Flag(q, "accept");
    if (accept && !r->value("league_id", "").empty()) {
      PutTeam(*t);
      (*r)["join_result"] = "reject";
      PutPlayer(*r);
      return Error("in_league");
    }
    if (accept && static_cast<int64_t>(MemberCount(*t)) >= Capacity(*t)) {
      PutTeam(*t);
      return Error("full");
    }
    if (accept) {
      (*r)["join_result"] = "accept";
      AddMember(*t, *r);
    } else {
      PutTeam(*t);
      (*r)["join_result"] = "reject";
      PutPlayer(*r);
    }
    // Sent for both answers; the player then reads the outcome from "join_result" and confirms it
    // through ProcessJoinCallback.
    Notify(joinId, "league_join");
    return Ok(json{{"league", TeamWire(*Team(t->value("league_id", "")))}});
  }
  json ProcessJoinCallback(json& p) {
    // While the answer is still "wait" nothing is touched. Otherwise the result is cleared as
    // seen, and the answer shows the player's present team.
    if (p.value("join_result", "") != "wait") {
      p["join_result"] = "";
      if (!p.value("league_id", "").empty()) p["join_league_id"] = "";
      PutPlayer(p);
    }
    return Ok(PlayerAndTeam(p));
  }
  json RequestOther(const json& q) {
    auto t = Team(Text(q, "league_id"));
    if (!t) return Error("no_league");
    return Ok(json{{"league", TeamWire(*t)}});
  }
  json Update(json& p, const json& q) {
    if (q.contains("name") && q["name"].is_string()) p["name"] = PlayerText(q["name"].get<std::string>(), kNameChars);
    if (q.contains("avatar") && q["avatar"].is_string()) p["avatar"] = PlayerText(q["avatar"].get<std::string>(), 64);
    // Unlike Init, this changes only the fields that were sent; the score is limited by the same
    // rule.
    if (q.contains("score")) p["score"] = CheckedScore(p.value("uid", ""), Int(q, "score"));
    p["refresh"] = NowMs();
    PutPlayer(p);
    return Ok(PlayerAndTeam(p));
  }
  // The caller's own team, when the caller leads it.
  std::optional<json> LedTeam(const json& p, const std::string& id) {
    // The empty id is refused first, because it would otherwise equal the empty "league_id" of a
    // player without a team.
    if (id.empty() || p.value("league_id", "") != id) return std::nullopt;
    auto t = Team(id);
    if (!t || t->value("leader_uid", "") != p.value("uid", "")) return std::nullopt;
    return t;
  }
  void NotifyMembers(const json& t, const char* key, const std::string& except) {
    // The excepted uid is the caller's in both uses, who gets the new team in the answer and needs
    // no signal.
    for (auto& m : Uids(t.value("members", json::array())))
      if (m != except) Notify(m, key);
  }
  json ChangeInfo(const json& p, const json& q) {
    auto t = LedTeam(p, Text(q, "league_id"));
    if (!t) return Error("not_leader");
    // Name, type, description, count and limit are replaced as a set: leaving out the count gives
    // kMaxMembers, the limit 0, the type "public". Flag and language alone keep their old value
    // when absent.
    const std::string name = Text(q, "name");
    if (!ValidName(name)) return Error("bad_name");
    if (NameTaken(name, t->value("league_id", ""))) return Error("same_name");
    if (q.contains("flag") && !q["flag"].is_null()) {
      if (!ValidFlag(Text(q, "flag"))) return Error("bad_flag");
      (*t)["flag"] = Text(q, "flag");
    }
    if (CharCount(PlayerText(Text(q, "desc"), kDescChars + 1)) > kDescChars) return Error("long_desc");
    (*t)["name"] = name;
    (*t)["type"] = Text(q, "type") == "private" ? "private" : "public";
    (*t)["desc"] = PlayerText(Text(q, "desc"), kDescChars);
    if (q.contains("lang") && !q["lang"].is_null()) (*t)["lang"] = PlayerText(Text(q, "lang"), 16);
    (*t)["count"] = std::clamp<int64_t>(Int(q, "count", kMaxMembers), 1, kMaxMembers);
    (*t)["limit"] = std::max<int64_t>(0, Int(q, "limit"));
    (*t)["change"] = NowMs();
    // A count below the present size removes nobody. With 10 members and a count of 5, Join finds
    // 10 >= 5 and refuses newcomers until enough members have left.
    PutTeam(*t);
    NotifyMembers(*t, "league_change", p.value("uid", ""));
    return Ok(json{{"league", TeamWire(*t)}});
  }
  json ChangeLeader(const json& p, const json& q) {
    auto t = LedTeam(p, Text(q, "league_id"));
    if (!t) return Error("not_leader");
    const std::string next = Text(q, "member_uid");
    // The new leader must be another current member, so a team is never handed to someone outside
    // it.
    if (next == p.value("uid", "") || !Has((*t)["members"], next)) return Error("no_member");
    (*t)["leader_uid"] = next;
    (*t)["change"] = NowMs();
    PutTeam(*t);
    NotifyMembers(*t, "league_leader", p.value("uid", ""));
    return Ok(json{{"league", TeamWire(*t)}});
  }
  json Remove(const json& p, const json& q) {
    // The team comes from the caller's own record; a "league_id" among the parameters has no
    // effect.
    auto t = LedTeam(p, p.value("league_id", ""));
    if (!t) return Error("not_leader");
    const std::string uid = Text(q, "member_uid");
    // Leaders cannot remove themselves here; Leave is the way out and passes leadership on.
    if (uid == p.value("uid", "") || !Has((*t)["members"], uid)) return Error("no_member");
    json m = Player(uid).value_or(json{{"uid", uid}});
    RemoveMember(*t, m);
    Notify(uid, "league_change");
    // The leader is still a member, so RemoveMember cannot have deleted the team and the lookup
    // finds it.
    return Ok(json{{"league", TeamWire(*Team(t->value("league_id", "")))}});
  }
  json Leave(json& p) {
    auto t = Team(p.value("league_id", ""));
    // The member list must confirm what the player's record says before anything is taken out.
    if (!t || !Has((*t)["members"], p.value("uid", ""))) return Error("no_league");
    RemoveMember(*t, p);
    return Ok(json{{"player", PlayerWire(p)}});
  }
  json HelpsAdd(const json& p, const json& q) {
    const std::string teamId = p.value("league_id", "");
    auto t = Team(teamId);
    if (!t) return Error("no_league");
    // The number only has to be at least 1: whatever is sent, one call records one help.
    if (Int(q, "add_helps") < 1) return Error("bad_helps");
    if (auto e = Help(teamId, p, Text(q, "message_id")); !e.empty()) return Error(e);
    return Ok(json{{"league", TeamWire(*Team(teamId))}});
  }
  json HelpsClaim(const json& p, const json& q) {
    const std::string teamId = p.value("league_id", "");
    const std::string id = Text(q, "message_id");
    // A claim sent again (its answer lost to a kill) gets the helps it took the first time.
    const std::string claimId = PlayerText(Text(q, "claim_id"), 64);
    json claims = p.value("claims", json::object());
    if (!claims.is_object()) claims = json::object();
    // This comes before the checks of team and message, so a repeated claim gets its answer even
    // if the player has left the team since. The same claim id with another message is treated as
    // a new claim.
    if (!claimId.empty() && claims.contains(claimId) && claims[claimId].value("message_id", "") == id)
      return Ok(json{{"claim", claims[claimId].value("claim", json::array())}});
    if (teamId.empty() || !IsValidId(id)) return Error("no_message");
    auto msg = cloud.ChatGet(settings.leagueChatUrl, "chats/" + teamId, id);
    // Only the player who posted the request may collect its helps.
    if (!msg || msg->value("type", "") != "helps" || msg->value("uid", "") != p.value("uid", ""))
      return Error("no_message");
    json current = msg->value("current_helps", json::object());
    json claimed = msg->value("claimed_helps", json::object());
    if (!current.is_object()) current = json::object();
    if (!claimed.is_object()) claimed = json::object();
    // What is new is the difference between the two maps: with helps from A, B and C and A already
    // claimed, B and C are returned and added to "claimed_helps".
    json fresh = json::array();
    for (auto it = current.begin(); it != current.end(); ++it) {
      if (claimed.contains(it.key())) continue;
      claimed[it.key()] = it.value();
      fresh.push_back(it.value());
    }
    // With nothing new the chat row is left alone, and the answer is an empty list rather than an
    // error.
    if (!fresh.empty())
      cloud.UpdateChat(settings.leagueChatUrl, "chats/" + teamId, id, json{{"claimed_helps", claimed}});
    json record = p;
    // A request every help of which is collected is no longer open.
    if (static_cast<int64_t>(claimed.size()) >= msg->value("need_helps", 0)) Drop(record["help_ids"], id);
    if (!claimId.empty()) {
      // The last few claims are kept, oldest dropped first.
      while (claims.size() >= kClaimsKept) {
        auto oldest = claims.begin();
        for (auto it = claims.begin(); it != claims.end(); ++it)
          if (it.value().value("at", int64_t{0}) < oldest.value().value("at", int64_t{0})) oldest = it;
        claims.erase(oldest);
      }
      claims[claimId] = json{{"message_id", id}, {"claim", fresh}, {"at", NowMs()}};
      record["claims"] = claims;
    }
    // Compared with the loaded record, so a claim without an id that closed no request costs no
    // write.
    if (record != p) PutPlayer(record);
    return Ok(json{{"claim", fresh}});
  }

  json Dispatch(const std::string& fn, const std::string& uid, const json& q) {
    // Even searching needs a signed-in caller.
    if (uid.empty()) return Error("unauthenticated");
    // These four run before the record is looked up: init creates it, and the others do not use
    // it.
    if (fn == "init") return Init(uid, q);
    if (fn == "search") return Search(q, false);
    if (fn == "recommend") return Search(q, true);
    if (fn == "request_other") return RequestOther(q);
    // A working copy that the handlers receive by reference; each of them saves it itself if its
    // changes are to last.
    auto p = Player(uid);
    if (!p) return Error("no_player");
    if (fn == "create") return Create(*p, q);
    if (fn == "request") return Ok(PlayerAndTeam(*p));
    if (fn == "update") return Update(*p, q);
    if (fn == "change_info") return ChangeInfo(*p, q);
    if (fn == "change_leader") return ChangeLeader(*p, q);
    if (fn == "remove") return Remove(*p, q);
    if (fn == "leave") return Leave(*p);
    if (fn == "join") return Join(*p, q);
    if (fn == "cancel_join") return CancelJoin(*p, q);
    if (fn == "process_join") return ProcessJoin(*p, q);
    if (fn == "process_join_callback") return ProcessJoinCallback(*p);
    if (fn == "helps_add") return HelpsAdd(*p, q);
    if (fn == "helps_claim") return HelpsClaim(*p, q);
    return Error("no_function");
  }

  // --- seeding and bots ---------------------------------------------------------------------------
  void Seed() {
    struct Bot {
      const char* uid;
      const char* name;
      int score;
    };
    static const Bot bots[] = {{"bot-1", "Ada", 24},   {"bot-2", "Bram", 15}, {"bot-3", "Cleo", 9},
                               {"bot-4", "Dario", 31}, {"bot-5", "Edda", 12}, {"bot-6", "Finn", 40}};
    // Players come before teams, because the loop below reads each member's record back without
    // checking that it exists.
    for (auto& b : bots)
      PutPlayer(json{
          {"uid", b.uid}, {"name", b.name}, {"score", b.score}, {"helps", 0}, {"refresh", NowMs()}, {"bot", true}});
    struct Seeded {
      const char* name;
      const char* flag;
      const char* type;
      const char* desc;
      int limit;
      std::vector<const char*> members;
    };
    const Seeded teams[] = {
        {"Sunflowers", "flag_4", "public", "Friendly merging, all welcome", 0, {"bot-1", "bot-2", "bot-3"}},
        {"NightOwls", "flag_5", "private", "Late players, ask to join", 0, {"bot-4", "bot-5"}},
        {"Masters", "flag_10", "public", "Level 30 and up", 30, {"bot-6"}},
    };
    // Each team needs at least one member: the first one leads, and the team is stored only when
    // AddMember runs. Limits are not applied to these members.
    for (auto& s : teams) {
      json t{{"league_id", NewTeamId()},
             {"name", s.name},
             {"flag", s.flag},
             {"type", s.type},
             {"lang", ""},
             {"desc", s.desc},
             {"count", kMaxMembers},
             {"limit", s.limit},
             {"create", NowMs()},
             {"leader_uid", s.members.front()},
             {"members", json::array()},
             {"join", json::array()}};
      for (auto* m : s.members) {
        json p = *Player(m);
        AddMember(t, p);
      }
    }
  }
  bool RunAct(const json& act) {
    const std::string kind = act.value("kind", "");
    auto t = Team(act.value("league_id", ""));
    // A team deleted in the meantime leaves nothing to do, and the act counts as finished, so the
    // caller removes it.
    if (!t) return true;
    if (kind == "answer_join") {
      auto leader = Player(t->value("leader_uid", ""));
      // Leadership may have passed to a person since the request was made, and then the answer is
      // left to that person.
      if (!leader || !IsBot(leader->value("uid", ""))) return true;
      ProcessJoin(*leader,
                  json{{"accept", true}, {"join_id", act.value("uid", "")}, {"league_id", t->value("league_id", "")}});
    } else if (kind == "help") {
      auto bot = Player(act.value("uid", ""));
      // The bot must still be a member when its turn comes. The result of Help is not used: a
      // request that filled up meanwhile simply ends the act.
      if (bot && Has((*t)["members"], act.value("uid", "")))
        Help(t->value("league_id", ""), *bot, act.value("message_id", ""));
    }
    return true;
  }
};

// Impl is filled by position, so the order of its first three fields matters here; the bot fields
// keep their initial values.
LeagueServer::LeagueServer(LocalCloud& cloud, const Settings& settings) : impl_(new Impl{cloud, settings, {}}) {}
LeagueServer::~LeagueServer() {
  // The registered functions hold a pointer to this object and reach impl_ through it, so they
  // have to go before it is deleted.
  UnregisterFunctions();
  delete impl_;
}

int64_t LeagueServer::NowMs() {
  return ServerClock::NowMs();
}
int64_t LeagueServer::MsToTicks(int64_t ms) {
  // Zero stays 0, meaning "never", instead of turning into the start of 1970.
  return ms > 0 ? ms * engine::TimeSpan::TicksPerMillisecond + kUnixEpochTicks : 0;
}

json LeagueServer::Call(const std::string& function, const std::string& uid, const json& params) {
  // Parameters that are not an object are read as empty, so handlers can look up keys without
  // checking.
  const json q = params.is_object() ? params : json::object();
  sql::Transaction tx(impl_->cloud.db());
  json out = impl_->Dispatch(function, uid, q);
  // A refused call changes nothing.
  if (out.value("result", "") == "ok") tx.Commit();
  // This stands after the commit and before the return, so the change is kept while the caller
  // never gets the answer. That is the situation the claim ids in HelpsClaim are made for. The
  // setting holds the short name, without "league-".
  if (!impl_->settings.leagueKillAfter.empty() && impl_->settings.leagueKillAfter == function) {
    engine::Debug::LogWarning("native: crash drill, the process kills itself after league-" + function);
    std::raise(SIGKILL);
  }
  return out;
}

json LeagueServer::ClientChatRow(const std::string& url, const std::string& path, const std::string& uid,
                                 const json& message, bool& isTeamRoom, std::string* refusal) {
  // Callers tell three results apart: false with a null row means this is no team room, true with
  // a null row is a refusal with its reason, and true with an object is the row to store.
  isTeamRoom = false;
  auto refuse = [refusal](const char* why) {
    // The caller may pass no place for the reason, and the refusal works the same without it.
    if (refusal) *refusal = why;
    return json();
  };
  if (url != impl_->settings.leagueChatUrl || path.rfind("chats/", 0) != 0) return nullptr;
  const std::string teamId = path.substr(6);
  auto t = impl_->Team(teamId);
  if (!t) return nullptr;
  isTeamRoom = true;
  auto p = impl_->Player(uid);
  // Membership comes from the player's stored record, so someone who has left can no longer write
  // to the room.
  if (!p || p->value("league_id", "") != teamId) return refuse("the sender is not a member of the team");
  const std::string type = message.is_object() ? message.value("type", "") : "";
  json row;
  if (type == "text") {
    // Only the content is taken from the message. Sender, name and time come from the server's
    // record and clock, whatever the client sent.
    row = impl_->Row("text", *p);
    row["content"] = PlayerText(Text(message, "content"), kChatChars);
    // Tested after cleaning, so a line made up solely of control characters counts as empty.
    if (row["content"].get<std::string>().empty()) return refuse("the line is empty");
  } else if (type == "helps") {
    // One open request an hour, counted from the server's own record of the last one.
    if (NowMs() - p->value("help_time", int64_t{0}) < kHelpIntervalMs)
      return refuse("the sender asked for help less than an hour ago");
    row = impl_->Row("helps", *p);
    // The number of helps is fixed by the server; the client chooses just the item.
    row["need_helps"] = 5;
    if (message.contains("need_item") && message["need_item"].is_string())
      row["need_item"] = PlayerText(message["need_item"].get<std::string>(), 32);
  } else {
    return refuse("the server writes that kind itself");
  }
  return row;
}

void LeagueServer::RowPosted(const std::string& path, const json& stored) {
  // Expects the row as stored, because the "_id" it was given is what claims and the bots' acts
  // refer to. Other kinds of row need no follow-up.
  if (path.rfind("chats/", 0) != 0 || stored.value("type", "") != "helps") return;
  const std::string teamId = path.substr(6);
  auto t = impl_->Team(teamId);
  if (!t) return;
  // The requester's record keeps the hour's start and the open requests, so they are claimed by id
  // however far back in the room they lie.
  if (auto p = impl_->Player(stored.value("uid", ""))) {
    (*p)["help_time"] = NowMs();
    // The new request goes first and older ones follow until the list holds 20, so the oldest
    // falls off.
    json open = json::array();
    open.push_back(stored.value("_id", ""));
    for (auto& id : Impl::Uids(p->value("help_ids", json::array())))
      if (open.size() < kOpenHelpsKept) open.push_back(id);
    (*p)["help_ids"] = open;
    impl_->PutPlayer(*p);
  }
  // The bots help one after another: with a delay of 2000 ms the first is due after 2000 and the
  // second after 4000. No more acts are made than helps are needed, so three bots and a need of 5
  // give three acts.
  int64_t delay = impl_->settings.botHelpMs;
  int n = 0;
  for (auto& m : Impl::Uids(t->value("members", json::array()))) {
    if (!Impl::IsBot(m) || n >= stored.value("need_helps", 0)) continue;
    impl_->Schedule(json{{"kind", "help"}, {"league_id", teamId}, {"uid", m}, {"message_id", stored.value("_id", "")}},
                    delay * ++n);
  }
}

bool LeagueServer::MayReadRoom(const std::string& url, const std::string& path, const std::string& uid) {
  // The rule covers only rooms that belong to an existing team; for other rooms this function sets
  // no limit.
  if (url != impl_->settings.leagueChatUrl || path.rfind("chats/", 0) != 0) return true;
  const std::string teamId = path.substr(6);
  if (!impl_->Team(teamId)) return true;
  auto p = impl_->Player(uid);
  // A uid without a player record is refused like a member of another team.
  return p && p->value("league_id", "") == teamId;
}

void LeagueServer::SeedIfEmpty() {
  if (!impl_->settings.leagueSeed) return;
  sql::Transaction tx(impl_->cloud.db());
  // The mark, not the number of teams, decides, so seeded teams that were deleted later do not
  // return. Because it is written in the same transaction as the seeding, an interrupted run
  // leaves no mark and is repeated.
  if (impl_->cloud.Get(kMeta, "seed")) return;
  impl_->Seed();
  impl_->cloud.Set(kMeta, "seed", json{{"time", NowMs()}}, kServer);
  tx.Commit();
}

int LeagueServer::RunDueBotActs() {
  int done = 0;
  const int64_t now = NowMs();
  // This connection's own writes leave the version as it is; Schedule lowers nextBotDue for those.
  const int64_t version = impl_->cloud.DataVersion();
  if (version == impl_->botsVersion && now < impl_->nextBotDue) return 0;
  // Rebuilt from the acts found below; if none remain it stays at the maximum, and the list is not
  // read again until Schedule lowers it or the version changes.
  impl_->nextBotDue = std::numeric_limits<int64_t>::max();
  impl_->botsVersion = -1;  // a failure half-way lists again at the next look
  for (auto& [id, act] : impl_->cloud.List(kBotActs)) {
    if (int64_t due = act.value("due", int64_t{0}); due > now) {
      impl_->nextBotDue = std::min(impl_->nextBotDue, due);
      continue;
    }
    // One transaction per act: a failure leaves the acts already done in place, and running an act
    // and removing it take effect together, so it is not carried out twice.
    sql::Transaction tx(impl_->cloud.db());
    // Another process may have taken it since the list was read.
    auto cur = impl_->cloud.Get(kBotActs, id);
    if (!cur) continue;
    impl_->RunAct(cur->data);
    impl_->cloud.Remove(kBotActs, id, kServer);
    tx.Commit();
    ++done;
  }
  // This is the version read before the list. A write by another process during the loop therefore
  // shows up as a difference at the next look and causes a new listing.
  impl_->botsVersion = version;
  return done;
}

void LeagueServer::RegisterFunctions() {
  // These names must match those in Dispatch, where an unknown one answers "no_function".
  for (const char* fn : {"init", "search", "recommend", "create", "request", "request_other", "update", "change_info",
                         "change_leader", "remove", "leave", "join", "cancel_join", "process_join",
                         "process_join_callback", "helps_add", "helps_claim"}) {
    std::string name = std::string("league-") + fn;
    std::string short_ = fn;
    // The short name is captured by value, since the call comes long after the loop has ended. A
    // refusal also travels as FunctionResult::Ok, with the error inside the returned JSON.
    CloudFunctions::Register(
        name, [this, short_](FunctionCall& c) { return FunctionResult::Ok(Call(short_, c.uid, c.params)); });
    impl_->registered.push_back(name);
  }
}

void LeagueServer::UnregisterFunctions() {
  for (auto& n : impl_->registered) CloudFunctions::Unregister(n);
  // Emptying the list makes a second call harmless, as when the destructor follows an explicit
  // one.
  impl_->registered.clear();
}

}  // namespace native
