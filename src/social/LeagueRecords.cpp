/*
 * Turns the team server's JSON into player, member and team records. Scalars go through
 * wire::Text, so a number reads the same whether it was sent as a number or as text, and an
 * unreadable one becomes a default rather than an error. ReadCore fills what the member-like
 * records share, and the FromJson factories add the rest. LeagueData::FromJObject fills a team in
 * place and ends with SortMembers, which derives ranks, the leader mark and totals, so the
 * leader's uid has to be read before it.
 */
#include "social/LeagueRecords.h"

#include <algorithm>
#include <cctype>

namespace Torvel::League {

using nlohmann::json;

namespace wire {

// Absent and JSON null both give nullopt, while an empty string stays a present value. Anything
// else comes back as its JSON text: 5 gives "5", true gives "true".
std::optional<std::string> Text(const json& obj, const char* key) {
  if (!obj.is_object()) return std::nullopt;
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

namespace {
// The whole text must be a number: "12" gives 12, but "12.5" stops after two characters and is
// refused. stoll throws on text without digits and on overflow, and both end as nullopt.
std::optional<int64_t> Long(const std::optional<std::string>& t) {
  if (!t || t->empty()) return std::nullopt;
  try {
    size_t used = 0;
    long long v = std::stoll(*t, &used);
    if (used != t->size()) return std::nullopt;
    return static_cast<int64_t>(v);
  } catch (...) {
    return std::nullopt;
  }
}
// The range is checked before a DateTime is built, so a bad tick count becomes the unset date.
engine::DateTimeOffset FromTicks(int64_t ticks) {
  if (ticks < 0 || ticks > engine::DateTime::MaxValue().Ticks()) return engine::DateTimeOffset::MinValue();
  return engine::DateTimeOffset(engine::DateTime(ticks), engine::TimeSpan(0));
}
}  // namespace

// Out of range is not clamped: 3000000000 gives 0, just like a missing key. Callers cannot tell a
// real 0 from an unreadable value.
int32_t Int(const json& obj, const char* key) {
  auto v = Long(Text(obj, key));
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return 0;
  return static_cast<int32_t>(*v);
}

engine::DateTimeOffset UnixMsDate(const json& obj, const char* key) {
  auto v = Long(Text(obj, key));
  // Outside the calendar's range is as unreadable as text.
  if (!v || *v < -62135596800000LL || *v > 253402300799999LL) return engine::DateTimeOffset::MinValue();
  return engine::DateTimeOffset::FromUnixTimeMilliseconds(*v);
}

// The reverse of UnixMsDate: the minimum date is written as empty text, which reads back as the
// minimum date. UtcTicks are compared, so the offset does not matter.
std::string UnixMsText(const engine::DateTimeOffset& d) {
  if (d.UtcTicks() == engine::DateTimeOffset::MinValue().UtcTicks()) return "";
  return std::to_string(d.ToUnixTimeMilliseconds());
}

// The first pass ignores case, so "Bob" comes after "anna" although 'B' has the smaller byte. Case
// decides only between texts that are otherwise equal: "a" comes before "A".
int CultureCompare(const std::string& a, const std::string& b) {
  // tolower needs a value in unsigned char range; a plain char from a UTF-8 text may be negative.
  auto lower = [](unsigned char c) { return static_cast<unsigned char>(std::tolower(c)); };
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = lower(static_cast<unsigned char>(a[i])), y = lower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // One text is the start of the other here, so the shorter goes first: "ab" before "abc".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Same letters: lower case sorts first, then nothing tells them apart.
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return std::islower(static_cast<unsigned char>(a[i])) ? -1 : 1;
  return 0;
}

engine::DateTimeOffset TicksDate(const json& obj, const char* key) {
  auto v = Long(Text(obj, key));
  return v ? FromTicks(*v) : engine::DateTimeOffset::MinValue();
}

}  // namespace wire

void LeagueMemberCore::ReadCore(const json& j) {
  FirebaseID = wire::Text(j, "uid");
  PlayerName = wire::Text(j, "name");
  PlayerAvatar = wire::Text(j, "avatar");
  Score = wire::Int(j, "score");
  HelpsCount = wire::Int(j, "helps");
  RefreshDate = wire::UnixMsDate(j, "refresh");
  battlePassEndDate = wire::UnixMsDate(j, "bp");
}

// A value that is no object gives null, so callers must test the pointer before using the member.
std::shared_ptr<LeagueMemberData> LeagueMemberData::FromJson(const json& j) {
  if (!j.is_object()) return nullptr;
  auto m = std::make_shared<LeagueMemberData>();
  m->ReadCore(j);
  m->Post = wire::Int(j, "post");
  return m;
}

JoinLeagueInfo JoinLeagueInfo::FromJson(const json& j) {
  JoinLeagueInfo i;
  i.LeagueID = wire::Text(j, "league_id");
  i.LeagueName = wire::Text(j, "name");
  i.LeagueFlag = wire::Text(j, "flag");
  i.RefreshDate = wire::UnixMsDate(j, "refresh");
  i.JoinResult = wire::Text(j, "join_result");
  i.inviter_uid = wire::Text(j, "inviter_uid");
  return i;
}

InvitePlayerInfo InvitePlayerInfo::FromJson(const json& j) {
  InvitePlayerInfo i;
  i.ReadCore(j);
  i.inviter_uid = wire::Text(j, "inviter_uid");
  i.JoinResult = wire::Text(j, "join_result");
  return i;
}

namespace {
// Keeps "not sent" apart from "sent empty": a missing or non-object value gives nullopt, {} gives
// an empty map. An entry that is no object still gets a record under its key, with its fields at
// their defaults.
template <class T>
std::optional<std::map<std::string, T>> MapOf(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_object()) return std::nullopt;
  std::map<std::string, T> out;
  for (auto e = it->begin(); e != it->end(); ++e) out.emplace(e.key(), T::FromJson(e.value()));
  return out;
}
}  // namespace

std::shared_ptr<LeaguePlayerData> LeaguePlayerData::FromJson(const json& j) {
  if (!j.is_object()) return nullptr;
  auto p = std::make_shared<LeaguePlayerData>();
  p->ReadCore(j);
  p->LeagueID = wire::Text(j, "league_id");
  p->ChangeDate = wire::UnixMsDate(j, "change");
  p->BannedDate_Chat = wire::UnixMsDate(j, "banned_chat");
  p->BannedDate_All = wire::UnixMsDate(j, "banned_all");
  p->JoinLeagueID = wire::Text(j, "join_league_id");
  p->JoinResult = wire::Text(j, "join_result");
  p->JoinLeagueIDDict = MapOf<JoinLeagueInfo>(j, "join_dict");
  p->WaitLeagueIDDict = MapOf<JoinLeagueInfo>(j, "wait_dict");
  p->InvitePlayerDict = MapOf<InvitePlayerInfo>(j, "invite_dict");
  p->HelpDate = wire::UnixMsDate(j, "help_time");
  // Entries that are not strings, or are empty, are dropped, so each id kept can serve as a
  // message id.
  if (auto it = j.find("help_ids"); it != j.end() && it->is_array())
    for (auto& id : *it)
      if (id.is_string() && !id.get<std::string>().empty()) p->OpenHelpIDs.push_back(id.get<std::string>());
  return p;
}

// The match is exact and case-sensitive; a missing or unknown text counts as None.
AcceptResultState LeaguePlayerData::AcceptState() const {
  const std::string r = JoinResult.value_or("");
  if (r == "wait") return AcceptResultState::Wait;
  if (r == "accept") return AcceptResultState::Accept;
  if (r == "reject") return AcceptResultState::Reject;
  return AcceptResultState::None;
}

// Membership wins over a pending request: a player with a team id is InLeague even while
// JoinResult still says "wait".
LeaguePlayerState LeaguePlayerData::JoinState() const {
  if (LeagueID && !LeagueID->empty()) return LeaguePlayerState::InLeague;
  if (JoinLeagueID && !JoinLeagueID->empty() && JoinResult.value_or("") == "wait")
    return LeaguePlayerState::WaitForJoin;
  return LeaguePlayerState::NoLeague;
}

// Works in place, so after false the object may hold part of the new data and should be discarded.
bool LeagueData::FromJObject(const json* jo) {
  try {
    if (!jo || !jo->is_object()) return false;
    const json& j = *jo;
    auto id = wire::Text(j, "league_id");
    if (!id) return false;
    LeagueID = *id;
    LeagueName = wire::Text(j, "name").value_or("");
    LeagueFlag = wire::Text(j, "flag").value_or("");
    LeagueType = wire::Text(j, "type").value_or("");
    LeagueDescription = wire::Text(j, "desc").value_or("");
    LeagueLanguage = wire::Text(j, "lang").value_or("");
    MaxCount = wire::Int(j, "count");
    LimitCount = wire::Int(j, "limit");
    CreateDate = wire::TicksDate(j, "create");
    ChangeDate = wire::TicksDate(j, "change");
    BannedDate_Chat = wire::UnixMsDate(j, "banned_chat");
    BannedDate_All = wire::UnixMsDate(j, "banned_all");
    LeaderFirebaseID = wire::Text(j, "leader_uid").value_or("");
    // Pending requests arrive as a "join_dict" object, as a "join" list, or not at all. Each
    // branch creates both containers and fills at most one, so readers find them present in every
    // case.
    if (j.contains("join_dict")) {
      WaitJoinDict.emplace();
      if (j["join_dict"].is_object())
        for (auto e = j["join_dict"].begin(); e != j["join_dict"].end(); ++e) {
          LeagueMemberCore c;
          c.ReadCore(e.value());
          WaitJoinDict->emplace(e.key(), c);
        }
      WaitJoinList.emplace();
    } else if (j.contains("join")) {
      json arr = j["join"];
      // The list may itself be JSON text inside a string. If that text does not parse, the
      // exception reaches the outer catch and the whole team reads false.
      if (arr.is_string()) arr = json::parse(arr.get<std::string>());
      WaitJoinList.emplace();
      for (auto& e : arr) {
        auto m = LeagueMemberData::FromJson(e);
        if (m) WaitJoinList->push_back(m);
      }
      WaitJoinDict.emplace();
    } else {
      WaitJoinList.emplace();
      WaitJoinDict.emplace();
    }
    InviteJoinPlayerDict = MapOf<InvitePlayerInfo>(j, "invite_dict");
    if (!InviteJoinPlayerDict) InviteJoinPlayerDict.emplace();
    // This is the server's own figure; it is not recounted from Members, which may skip entries
    // below.
    MembersCount = wire::Int(j, "members_count");
    auto members = j.find("members");
    if (members == j.end() || !members->is_object()) return false;
    Members_InOrder.emplace();
    Members.emplace();
    for (auto e = members->begin(); e != members->end(); ++e) {
      auto m = LeagueMemberData::FromJson(e.value());
      // Members are keyed by the uid inside the record, not by the JSON key. One without a uid is
      // skipped, and of two with the same uid the first read stays.
      if (!m || !m->FirebaseID) continue;
      if (FindMember(*m->FirebaseID)) continue;
      Members->emplace_back(*m->FirebaseID, m);
    }
    SortMembers();
    return true;
  } catch (...) {
    return false;
  }
}

std::shared_ptr<LeagueMemberData> LeagueData::FindMember(const std::string& uid) const {
  if (!Members) return nullptr;
  for (auto& [k, m] : *Members)
    if (k == uid) return m;
  return nullptr;
}

// Rebuilds the ranking from Members, so it must run again after a score, the helps or the leader
// changes. Scores 50, 80, 50 with helps 1, 0, 3 rank as 80, then 50 with 3 helps, then 50 with 1;
// the totals are 180 and 4.
void LeagueData::SortMembers() {
  if (!Members) return;
  std::vector<std::shared_ptr<LeagueMemberData>> list;
  for (auto& [k, m] : *Members) list.push_back(m);
  // A strict weak order: an absent uid compares as the empty text.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    if (a->Score != b->Score) return a->Score > b->Score;
    if (a->HelpsCount != b->HelpsCount) return a->HelpsCount > b->HelpsCount;
    if (a->RefreshDate.UtcTicks() != b->RefreshDate.UtcTicks())
      return a->RefreshDate.UtcTicks() > b->RefreshDate.UtcTicks();
    // Greater than zero makes the last tie-break descending: uid "b" comes before "a".
    return wire::CultureCompare(a->FirebaseID.value_or(""), b->FirebaseID.value_or("")) > 0;
  });
  // Totals start over, so repeated sorting does not add them up twice.
  TotalScore = 0;
  TotalHelps = 0;
  int32_t i = 0;
  for (auto& m : list) {
    m->OrderIndex = ++i;
    // has_value keeps a member without a uid from matching a team whose leader uid is empty.
    m->IsLeader = m->FirebaseID.value_or("") == LeaderFirebaseID && m->FirebaseID.has_value();
    TotalScore += m->Score;
    TotalHelps += m->HelpsCount;
  }
  Members_InOrder = std::move(list);
}

}  // namespace Torvel::League
