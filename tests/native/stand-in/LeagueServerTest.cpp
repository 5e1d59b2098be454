// The team server behind the "league-*" functions: each rule checked against the caller, one
// transaction a call; the mail documents' write rules; bots acting once with two processes.

// Sections:
//   rules - each function's rules by the caller
//   team room - room rows, help requests and who hears them
//   mail documents - server collections and the mail write rules
//   bots - bots acting on what is scheduled

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "harness/NativeTest.h"
#include "native/LeagueServer.h"
#include "native/LocalCloud.h"
#include "native/MailDocuments.h"
#include "native/StandIn.h"

namespace kastel::test {
namespace {

using nlohmann::json;
using S = std::string;

// --- rules ---------------------------------------------------------------------------------------

class League : public NativeTest {
 protected:
  // Every test starts without the seeded teams, so a search or a recommendation finds only what
  // the test created itself; the bot tests turn seeding on by hand. Both bot delays are 1000 ms,
  // which is why those tests look after 0.5 s, when nothing may have happened yet, and again 1 s
  // later.
  void BeforeInstall() override {
    PatchSettings(R"({"league": {"seed": false, "bot_join_answer_ms": 1000, "bot_help_ms": 1000}})");
  }

 public:
  native::StandIn& standIn() { return *native::StandIn::Current(); }
  native::LeagueServer& server() { return standIn().league(); }
  native::LocalCloud& cloud() { return standIn().cloud(); }
  S url() { return standIn().settings().leagueChatUrl; }

  // Calls the server directly with `uid` as the caller, without signing in. A refusal comes back
  // as an answer with "result" set to "error" and the reason in "message", so a test that ignores
  // the return value doesn't notice a refused setup step.
  json Fn(const S& fn, const S& uid, json params = json::object()) { return server().Call(fn, uid, params); }
  // The player's own cloud save names its level; init claims a score.
  void Document(const S& uid, int level) {
    // The player writes its own document: `uid` is both the document's key and the writer.
    // "user_level" is the number the server holds a claimed score against, so a test that needs a
    // weaker player lowers it here.
    cloud().Set(native::LeagueServer::kPlayerDocuments, uid, {{"user_level", level}}, uid);
  }
  void Init(const S& uid, int score = 10) {
    // The document has to be there before init, because the score is taken no higher than the
    // level it names. With the default of 10 a player passes Alpha's limit of 5.
    Document(uid, score);
    Fn("init", uid, {{"name", "P" + uid}, {"score", score}});
  }
  S Create(const S& uid, const S& name, const S& type = "public", int limit = 0) {
    // The caller must have been through Init and be in no team, or the create is refused. A
    // refusal that carries no team ends the test with an exception here, since the missing id
    // reads as null and null doesn't convert to a string.
    json r = Fn("create", uid,
                {{"name", name}, {"flag", "flag_2"}, {"type", type}, {"desc", ""}, {"count", 50}, {"limit", limit}});
    return r["data"]["league"]["league_id"];
  }
  json Player(const S& uid) { return Fn("request", uid)["data"]["player"]; }
  // Asks as u1, whom each test using this has put through Init. For a team that no longer exists
  // the result is null, which is how the case of the last member leaving recognises the deletion.
  json Team(const S& id) { return Fn("request_other", "u1", {{"league_id", id}})["data"]["league"]; }
  // A player who was never told anything has no document; the empty object lets a test write
  // contains() and get false instead of handling that case.
  json Messages(const S& uid) {
    auto d = cloud().Get("messages", uid);
    return d ? d->data : json::object();
  }
  // A help request of `uid` in its team's room, as the chat path stores it.
  S HelpRequest(const S& uid, const S& team) {
    // Three steps in a fixed order: ClientChatRow turns the player's message into the server's
    // row, PostChat stores it and gives it an "_id", and RowPosted reports the stored row. The id
    // exists only after the second step, so the server can't tie the request to the player, as
    // "help_ids" does, before the third.
    bool room = false;
    json row = server().ClientChatRow(url(), "chats/" + team, uid, {{"type", "helps"}}, room);
    json stored = cloud().PostChat(url(), "chats/" + team, row);
    server().RowPosted("chats/" + team, stored);
    return stored["_id"];
  }
  // Reads at most the latest 100 rows, the newest at the end, so back() in the cases below is the
  // row posted last.
  std::vector<json> Rows(const S& team) {
    std::vector<json> out;
    for (auto& m : cloud().ChatLatest(url(), "chats/" + team, 100)) out.push_back(m.data);
    return out;
  }
};

// A small world for the rule table: u1 leads the public team "Alpha" (limit 5), u2 leads the
// private team "Beta", u3 is in Alpha, u4 and u5 have no team.
struct World {
  // Ids given out by the server while the world is built, so they differ from run to run; `msg` is
  // u1's open help request in Alpha's room.
  S alpha, beta, msg;
};

// Each case gets a fresh world, runs `arrange`, makes exactly one call as `caller` and compares
// the answer. Cases therefore don't depend on their order, and a new one can be added anywhere in
// the table.
TEST_F(League, EachFunctionEnforcesItsRulesByTheCaller) {
  struct Case {
    const char* name;
    // Runs after the world is built and before the call under test, for whatever must have
    // happened first, such as a pending join.
    std::function<void(League&, World&)> arrange;
    S fn, caller;
    // A function rather than a value, because the table is written before any team exists; the ids
    // are filled in from the World when the case runs.
    std::function<json(World&)> params;
    S expect;  // "ok" or the refusal's message
    // Called after a refusal as well, with the error answer, so a check that reads "data" belongs
    // only to a case expecting "ok".
    std::function<void(League&, World&, const json&)> check;
  };
  auto none = [](League&, World&) {};
  auto noCheck = [](League&, World&, const json&) {};
  // Builds the parameters of an otherwise acceptable create, so that only the name can be the
  // reason for a refusal. The name is captured by value because the inner function outlives this
  // call.
  auto create = [](S name) {
    return [name](World&) {
      return json{{"name", name}, {"flag", "flag_7"}, {"type", "public"}, {"desc", "d"}, {"count", 50}, {"limit", 0}};
    };
  };
  const std::vector<Case> cases = {
      {"create needs init first", none, "create", "nobody", create("Gamma"), "no_player", noCheck},
      {"create refuses a short name", none, "create", "u4", create("ab"), "bad_name", noCheck},
      {"create refuses a long name", none, "create", "u4", create("abcdefghijklmnop"), "bad_name", noCheck},
      {"create refuses other characters", none, "create", "u4", create("ab cd"), "bad_name", noCheck},
      {"create refuses a taken name in any case", none, "create", "u4", create("ALPHA"), "same_name", noCheck},
      {"create refuses a member", none, "create", "u3", create("Gamma"), "in_league", noCheck},
      {"create refuses a flag that is no flag", none, "create", "u4",
       [](World&) {
         // The name is acceptable and free, which leaves the flag as the only thing to refuse.
         // Leaving the flag out altogether is allowed, as the description cases further down do.
         return json{{"name", "Gamma"}, {"flag", "../x"}, {"type", "public"}, {"count", 50}};
       },
       "bad_flag", noCheck},
      {"create makes the caller lead and clears a pending join",
       [](League& t, World& w) {
         // Beta is private, so this join stays pending and u4 is still free to create a team.
         t.Fn("join", "u4", {{"league_id", w.beta}});
       },
       "create", "u4", create("Gamma"), "ok",
       [](League& t, World& w, const json& r) {
         EXPECT_EQ(r["data"]["league"]["leader_uid"], "u4");
         // A pending join is recorded twice, on the player and in the team's "join" list, and
         // creating a team has to clear both. If Beta's entry stayed, its leader could still
         // accept a player who now leads Gamma.
         EXPECT_EQ(r["data"]["player"]["join_league_id"], "");
         EXPECT_TRUE(t.Team(w.beta)["join"].empty());
       }},
      {"join refuses a member", none, "join", "u3",
       [](World& w) {
         return json{{"league_id", w.beta}};
       },
       "in_league", noCheck},
      {"join refuses a score under the limit", [](League& t, World&) { t.Init("u4", 4); }, "join", "u4",
       [](World& w) {
         // `arrange` put u4 through Init again with a score of 4, one below Alpha's limit of 5.
         return json{{"league_id", w.alpha}};
       },
       "low_score", noCheck},
      {"join refuses an unknown team", none, "join", "u4",
       [](World&) {
         return json{{"league_id", "Lnothere"}};
       },
       "no_league", noCheck},
      {"join of a public team takes the place and posts a join row", none, "join", "u4",
       [](World& w) {
         return json{{"league_id", w.alpha}};
       },
       "ok",
       [](League& t, World& w, const json& r) {
         EXPECT_EQ(r["data"]["player"]["league_id"], w.alpha);
         // Not used.
         EXPECT_EQ(r["data"]["league"]["members_count"], 3);
         EXPECT_EQ(t.Rows(w.alpha).back()["type"], "join");
         EXPECT_EQ(t.Rows(w.alpha).back()["uid"], "u4");
       }},
      {"join of a private team waits and tells the leader", none, "join", "u4",
       [](World& w) {
         return json{{"league_id", w.beta}};
       },
       "ok",
       [](League& t, World& w, const json& r) {
         // While the leader hasn't answered, the requester is in no team: "join_result" is "wait",
         // "league_id" is empty and the answer carries no team. The request itself sits in the
         // team's "join" list.
         EXPECT_EQ(r["data"]["player"]["join_result"], "wait");
         EXPECT_EQ(r["data"]["player"]["league_id"], "");
         EXPECT_FALSE(r["data"].contains("league"));
         EXPECT_TRUE(t.Messages("u2").contains("league_change"));
         EXPECT_EQ(t.Team(w.beta)["join"][0]["uid"], "u4");
       }},
      {"cancel_join drops the request",
       [](League& t, World& w) {
         t.Fn("join", "u4", {{"league_id", w.beta}});
       },
       "cancel_join", "u4",
       [](World& w) {
         return json{{"league_id", w.beta}};
       },
       "ok",
       [](League& t, World& w, const json& r) {
         EXPECT_EQ(r["data"]["player"]["join_result"], "");
         EXPECT_TRUE(t.Team(w.beta)["join"].empty());
       }},
      {"process_join is the leader's only",
       [](League& t, World& w) {
         t.Fn("join", "u4", {{"league_id", w.beta}});
       },
       "process_join", "u4",
       [](World& w) {
         // The caller is the requester itself, trying to accept its own request.
         return json{{"accept", true}, {"join_id", "u4"}, {"league_id", w.beta}};
       },
       "not_leader", noCheck},
      {"process_join needs a pending request", none, "process_join", "u2",
       [](World& w) {
         // u5 exists but never asked to join, so even the leader can't pull it in.
         return json{{"accept", true}, {"join_id", "u5"}, {"league_id", w.beta}};
       },
       "no_request", noCheck},
      {"process_join accepts into the team and tells the requester",
       [](League& t, World& w) {
         t.Fn("join", "u4", {{"league_id", w.beta}});
       },
       "process_join", "u2",
       [](World& w) {
         return json{{"accept", true}, {"join_id", "u4"}, {"league_id", w.beta}};
       },
       "ok",
       [](League& t, World& w, const json& r) {
         // "members" is an object keyed by uid, unlike the "join" list, which is an array. The
         // acceptance has to show in three places: the team's members, the player's own record and
         // the message document that the requester's game hears.
         EXPECT_TRUE(r["data"]["league"]["members"].contains("u4"));
         EXPECT_EQ(t.Player("u4")["league_id"], w.beta);
         EXPECT_EQ(t.Player("u4")["join_result"], "accept");
         EXPECT_TRUE(t.Messages("u4").contains("league_join"));
       }},
      {"process_join rejects and the callback clears the answer",
       [](League& t, World& w) {
         t.Fn("join", "u4", {{"league_id", w.beta}});
         t.Fn("process_join", "u2", {{"accept", false}, {"join_id", "u4"}, {"league_id", w.beta}});
         // The rejection stays on the player's record until the player's game acknowledges it with
         // process_join_callback, so a player who was away still learns of it. The call under test
         // is that acknowledgement.
         EXPECT_EQ(t.Player("u4")["join_result"], "reject");
       },
       "process_join_callback", "u4", [](World&) { return json::object(); }, "ok",
       [](League&, World&, const json& r) {
         EXPECT_EQ(r["data"]["player"]["join_result"], "");
         EXPECT_EQ(r["data"]["player"]["league_id"], "");
       }},
      {"change_info is the leader's only", none, "change_info", "u3",
       [](World& w) {
         return json{{"league_id", w.alpha}, {"name", "Alpha2"}, {"type", "public"}, {"count", 50}};
       },
       "not_leader", noCheck},
      {"change_info refuses another team's name", none, "change_info", "u1",
       [](World& w) {
         // The name differs from "Beta" only in case, so this also shows that names are compared
         // without regard to it. A team's own current name doesn't count as taken: a later case
         // sends "Alpha" again and is accepted.
         return json{{"league_id", w.alpha}, {"name", "beta"}, {"type", "public"}, {"count", 50}};
       },
       "same_name", noCheck},
      {"change_info changes and tells the members", none, "change_info", "u1",
       [](World& w) {
         return json{{"league_id", w.alpha}, {"name", "Alpha2"}, {"type", "private"}, {"desc", "x"}, {"count", 50}};
       },
       "ok",
       [](League& t, World&, const json& r) {
         EXPECT_EQ(r["data"]["league"]["name"], "Alpha2");
         EXPECT_EQ(r["data"]["league"]["type"], "private");
         // The notice goes to the other member; the caller already has the changed team in its
         // answer.
         EXPECT_TRUE(t.Messages("u3").contains("league_change"));
         EXPECT_FALSE(t.Messages("u1").contains("league_change"));
       }},
      {"change_leader needs a member", none, "change_leader", "u1",
       [](World& w) {
         return json{{"league_id", w.alpha}, {"member_uid", "u4"}};
       },
       "no_member", noCheck},
      {"change_leader hands over and tells the members", none, "change_leader", "u1",
       [](World& w) {
         return json{{"league_id", w.alpha}, {"member_uid", "u3"}};
       },
       "ok",
       [](League& t, World&, const json& r) {
         EXPECT_EQ(r["data"]["league"]["leader_uid"], "u3");
         EXPECT_TRUE(t.Messages("u3").contains("league_leader"));
       }},
      {"remove is the leader's only", none, "remove", "u3",
       [](World&) {
         // There is no "league_id" in the parameters: the server takes the team from the caller's
         // record, so a caller can't name somebody else's team.
         return json{{"member_uid", "u1"}};
       },
       "not_leader", noCheck},
      {"remove never takes the leader", none, "remove", "u1",
       [](World&) {
         // The leader naming itself gets the same refusal as for someone who isn't a member; the
         // way out for a leader is "leave".
         return json{{"member_uid", "u1"}};
       },
       "no_member", noCheck},
      {"remove takes a member out and posts leave", none, "remove", "u1",
       [](World&) {
         return json{{"member_uid", "u3"}};
       },
       "ok",
       [](League& t, World& w, const json& r) {
         EXPECT_FALSE(r["data"]["league"]["members"].contains("u3"));
         EXPECT_EQ(t.Player("u3")["league_id"], "");
         EXPECT_EQ(t.Rows(w.alpha).back()["type"], "leave");
       }},
      {"leave of the leader hands leadership on", none, "leave", "u1", [](World&) { return json::object(); }, "ok",
       [](League& t, World& w, const json& r) {
         EXPECT_EQ(r["data"]["player"]["league_id"], "");
         // u3 is the only member left, so it is the only possible successor.
         EXPECT_EQ(t.Team(w.alpha)["leader_uid"], "u3");
       }},
      {"leave of the last member deletes the team", none, "leave", "u2", [](World&) { return json::object(); }, "ok",
       [](League& t, World& w, const json&) { EXPECT_TRUE(t.Team(w.beta).is_null()); }},
      {"leave needs a team", none, "leave", "u4", [](World&) { return json::object(); }, "no_league", noCheck},
      {"helps_add refuses the own request", none, "helps_add", "u1",
       [](World& w) {
         return json{{"add_helps", 1}, {"message_id", w.msg}};
       },
       "own_request", noCheck},
      {"helps_add refuses another room's request", none, "helps_add", "u2",
       [](World& w) {
         // u2 leads Beta while the request is in Alpha's room. The refusal is "no_message", the
         // same as if the request didn't exist.
         return json{{"add_helps", 1}, {"message_id", w.msg}};
       },
       "no_message", noCheck},
      {"helps_add refuses a second help of one player",
       [](League& t, World& w) {
         t.Fn("helps_add", "u3", {{"add_helps", 1}, {"message_id", w.msg}});
       },
       "helps_add", "u3",
       [](World& w) {
         return json{{"add_helps", 1}, {"message_id", w.msg}};
       },
       "helped", noCheck},
      {"helps_add records the helper and counts the help", none, "helps_add", "u3",
       [](World& w) {
         return json{{"add_helps", 1}, {"message_id", w.msg}};
       },
       "ok",
       [](League& t, World& w, const json& r) {
         EXPECT_EQ(r["data"]["league"]["members"]["u3"]["helps"], 1);
         // Helpers are kept in an object keyed by uid, and the help is counted on the helper's
         // member entry as well. The request is still the newest row of the room, since helping
         // posts no row of its own.
         EXPECT_TRUE(t.Rows(w.alpha).back()["current_helps"].contains("u3"));
       }},
      {"helps_claim is the requester's only", none, "helps_claim", "u3",
       [](World& w) {
         return json{{"message_id", w.msg}};
       },
       "no_message", noCheck},
      {"helps_claim returns each helper once",
       [](League& t, World& w) {
         t.Fn("helps_add", "u3", {{"add_helps", 1}, {"message_id", w.msg}});
         // The first claim hands out u3's help; the call under test repeats the claim with no new
         // help in between and must find nothing left.
         EXPECT_EQ(t.Fn("helps_claim", "u1", {{"message_id", w.msg}})["data"]["claim"].size(), 1u);
       },
       "helps_claim", "u1",
       [](World& w) {
         return json{{"message_id", w.msg}};
       },
       "ok", [](League&, World&, const json& r) { EXPECT_TRUE(r["data"]["claim"].empty()); }},
      {"search finds names in any case", none, "search", "u4",
       [](World&) {
         // "LPH" is a piece from the middle of "Alpha", so the search matches inside a name, not
         // only its beginning. The answer is an object keyed by team id.
         return json{{"key", "LPH"}, {"count", 50}};
       },
       "ok",
       [](League&, World& w, const json& r) {
         EXPECT_EQ(r["data"]["leagues"].size(), 1u);
         EXPECT_TRUE(r["data"]["leagues"].contains(w.alpha));
       }},
      {"create keeps a description of letters and emoji whole", none, "create", "u4",
       [](World&) {
         // 70 letters, two emoji and " hi" are 75 characters, within the 80 allowed. No flag and
         // no limit are sent, and neither omission is refused.
         return json{{"name", "Gamma"},
                     {"type", "public"},
                     {"count", 50},
                     {"desc", S(70, 'a') + "\xF0\x9F\x8C\xBB\xE2\x9C\xA8 hi"}};
       },
       "ok",
       [](League&, World&, const json& r) {
         EXPECT_EQ(r["data"]["league"]["desc"], S(70, 'a') + "\xF0\x9F\x8C\xBB\xE2\x9C\xA8 hi");
       }},
      {"create refuses a description past the field's 80 characters", none, "create", "u4",
       [](World&) {
         // One character past the limit is refused, not cut, so the player doesn't end up with a
         // shortened description unawares.
         return json{{"name", "Gamma"}, {"type", "public"}, {"count", 50}, {"desc", S(81, 'x')}};
       },
       "long_desc", noCheck},
      {"create drops control characters and broken bytes of a description", none, "create", "u4",
       [](World&) {
         // The description is written as separate literals because a hex escape takes in every hex
         // digit after it: "\x01b" would be one character, not two. The bytes F0 9F begin a
         // four-byte character that the "c" breaks off, so they are dropped along with the control
         // character and the line break, leaving "abc".
         return json{{"name", "Gamma"},
                     {"type", "public"},
                     {"count", 50},
                     {"desc",
                      "a\x01"
                      "b\xF0\x9F"
                      "c\n"}};
       },
       "ok", [](League&, World&, const json& r) { EXPECT_EQ(r["data"]["league"]["desc"], "abc"); }},
      {"change_info keeps an emoji description whole", none, "change_info", "u1",
       [](World& w) {
         // 79 letters and one four-byte emoji are 80 characters but 83 bytes, so a limit counted
         // in bytes would refuse this.
         return json{{"league_id", w.alpha},
                     {"name", "Alpha"},
                     {"type", "public"},
                     {"count", 50},
                     {"desc", S(79, 'b') + "\xF0\x9F\x8C\xBB"}};
       },
       "ok",
       [](League&, World&, const json& r) { EXPECT_EQ(r["data"]["league"]["desc"], S(79, 'b') + "\xF0\x9F\x8C\xBB"); }},
      {"init keeps a name to the name field's 16 characters, without control characters", none, "init", "u4",
       [](World&) {
         // The escape byte is dropped first and doesn't count: the four characters "[31m" remain
         // and 12 of the 200000 letters fill up the 16.
         return json{{"name", "\x1B[31m" + S(200000, 'z')}, {"score", 10}};
       },
       "ok", [](League&, World&, const json& r) { EXPECT_EQ(r["data"]["player"]["name"], "[31m" + S(12, 'z')); }},
      {"init keeps a name of blanks as typed", none, "init", "u4",
       [](World&) {
         return json{{"name", "   "}, {"score", 10}};
       },
       "ok", [](League&, World&, const json& r) { EXPECT_EQ(r["data"]["player"]["name"], "   "); }},
      {"init takes no score above the player's own cloud save", none, "init", "u4",
       [](World&) {
         // Init gave u4 a saved level of 10, so the claim of 9999 is held down to 10.
         return json{{"name", "x"}, {"score", 9999}};
       },
       "ok", [](League&, World&, const json& r) { EXPECT_EQ(r["data"]["player"]["score"], 10); }},
      {"join checks the limit against the player's own cloud save, not the claimed score",
       [](League& t, World&) {
         // The saved level goes to 4 first, then both calls that carry a score claim 9999. Neither
         // may lift the player over Alpha's limit of 5.
         t.Document("u4", 4);
         t.Fn("init", "u4", {{"name", "x"}, {"score", 9999}});
         t.Fn("update", "u4", {{"name", "x"}, {"score", 9999}});
       },
       "join", "u4",
       [](World& w) {
         return json{{"league_id", w.alpha}};
       },
       "low_score", noCheck},
      {"join with no cloud save of the player's passes no limit",
       [](League& t, World&) { t.cloud().Remove(native::LeagueServer::kPlayerDocuments, "u4", "u4"); }, "join", "u4",
       [](World& w) {
         // u4 had 10 points when the world was built; with the document gone that earlier score no
         // longer helps against the limit of 5.
         return json{{"league_id", w.alpha}};
       },
       "low_score", noCheck},
      {"helps_claim of the last help closes the request",
       [](League& t, World& w) {
         // Five more players join, but u10 gives no help: the helpers are u3 and u6 to u9, exactly
         // the five a request takes.
         for (S u : {"u6", "u7", "u8", "u9", "u10"}) {
           t.Init(u);
           t.Fn("join", u, {{"league_id", w.alpha}});
         }
         for (S u : {"u3", "u6", "u7", "u8", "u9"}) t.Fn("helps_add", u, {{"add_helps", 1}, {"message_id", w.msg}});
         EXPECT_EQ(t.Player("u1")["help_ids"], json::array({w.msg})) << "open until collected";
       },
       "helps_claim", "u1",
       [](World& w) {
         return json{{"message_id", w.msg}};
       },
       "ok",
       [](League& t, World&, const json& r) {
         EXPECT_EQ(r["data"]["claim"].size(), 5u);
         EXPECT_EQ(t.Player("u1")["help_ids"], json::array());
         // Collecting the last help empties "help_ids" but must leave "help_time" in place;
         // without it the player could post a new request at once instead of waiting out the hour.
         EXPECT_FALSE(t.Player("u1").value("help_time", S()).empty()) << "the hour still counts";
       }},
      {"a signed-out caller is refused", none, "request", "", [](World&) { return json::object(); }, "unauthenticated",
       noCheck},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    native::Uninstall();
    for (S f : {"/cloud.db", "/cloud.db-wal", "/cloud.db-shm"}) std::remove((profileDir() + f).c_str());
    native::Install(profileDir());
    World w;
    // The order matters: a player needs init before it can create or join, Alpha must exist before
    // u3 joins, and the help request comes last so that it is the newest row of Alpha's room.
    for (S u : {"u1", "u2", "u3", "u4", "u5"}) Init(u);
    w.alpha = Create("u1", "Alpha", "public", 5);
    w.beta = Create("u2", "Beta", "private");
    Fn("join", "u3", {{"league_id", w.alpha}});
    w.msg = HelpRequest("u1", w.alpha);
    c.arrange(*this, w);
    json r = Fn(c.fn, c.caller, c.params(w));
    if (c.expect == "ok") {
      // A wrong kind of answer ends the whole test, since the check would read fields that aren't
      // there; the remaining cases don't run. A wrong refusal reason only marks this case as
      // failed.
      ASSERT_EQ(r["result"], "ok") << r.dump();
    } else {
      ASSERT_EQ(r["result"], "error") << r.dump();
      EXPECT_EQ(r["message"], c.expect);
    }
    c.check(*this, w, r);
  }
}

// A team holds 50 including its leader. The 51 players p0 to p50 are one too many: p0 leads, p1 to
// p49 take the 49 other places and p50 is left over.
TEST_F(League, TheLastPlaceAndAHelpAreTakenOnceWhateverTheCaller) {
  for (int i = 0; i < 51; ++i) Init("p" + std::to_string(i));
  S team = Create("p0", "Crowd");
  int ok = 0;
  for (int i = 1; i < 51; ++i) ok += Fn("join", "p" + std::to_string(i), {{"league_id", team}})["result"] == "ok";
  EXPECT_EQ(ok, 49) << "49 join the leader, the 51st finds the team full";
  EXPECT_EQ(Fn("join", "p50", {{"league_id", team}})["message"], "full");
  // The only team there is has no place left, so a recommendation has nothing to offer.
  EXPECT_EQ(Fn("recommend", "p50", {{"count", 30}})["data"]["leagues"].size(), 0u);

  S msg = HelpRequest("p0", team);
  // Seven members try. The answers are ignored on purpose, because what counts is how many helpers
  // the stored row holds in the end.
  for (int i = 1; i < 8; ++i) Fn("helps_add", "p" + std::to_string(i), {{"add_helps", 1}, {"message_id", msg}});
  EXPECT_EQ(Rows(team).back()["current_helps"].size(), 5u) << "a request takes its five helps and no more";
}

TEST_F(League, ARefusedCallChangesNothing) {
  Init("u1");
  Init("u2");
  S team = Create("u1", "Alpha");
  // The team is compared as a whole, so a refusal that had already changed its name, its members
  // or any other field on the way would show.
  json before = Team(team);
  EXPECT_EQ(Fn("create", "u1", {{"name", "Other"}, {"type", "public"}, {"count", 50}})["message"], "in_league");
  EXPECT_EQ(Fn("change_info", "u2", {{"league_id", team}, {"name", "Hijack"}, {"count", 50}})["message"], "not_leader");
  EXPECT_EQ(Team(team), before);
}

// --- team room -----------------------------------------------------------------------------------

TEST_F(League, TeamRoomRowsTakeTheSpeakerFromTheCallersRecord) {
  Init("u1");
  Init("u2");
  S team = Create("u1", "Alpha");
  struct Case {
    const char* name;
    S uid;
    json message;
    // Says whether ClientChatRow answers a row to store; for a refused message it answers null.
    bool stored;
  };
  const std::vector<Case> cases = {
      {"a member's text", "u1", {{"type", "text"}, {"content", "hi"}, {"uid", "u2"}, {"name", "Faked"}}, true},
      {"a member's help request",
       "u1",
       {{"type", "helps"}, {"need_helps", 99}, {"current_helps", {{"x", {{"uid", "x"}}}}}},
       true},
      {"someone outside the team", "u2", {{"type", "text"}, {"content", "let me in"}}, false},
      {"a kind the server writes itself", "u1", {{"type", "join"}}, false},
      {"an empty line", "u1", {{"type", "text"}, {"content", ""}}, false},
      {"a line of control characters only", "u1", {{"type", "text"}, {"content", "\x01\x02"}}, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool room = false;
    json row = server().ClientChatRow(url(), "chats/" + team, c.uid, c.message, room);
    // Two separate answers: `room` says that the path is one the server decides about, and the row
    // says whether this message is accepted. It has to be true for refused messages too, or they
    // would look like messages in a room the server has no say in.
    EXPECT_TRUE(room);
    ASSERT_EQ(!row.is_null(), c.stored);
    if (!c.stored) continue;
    // The speaker comes from the record made by Init, whose names are "P" and the uid, so the "u2"
    // and "Faked" sent with the text have no effect.
    EXPECT_EQ(row["uid"], "u1");
    EXPECT_EQ(row["name"], "Pu1");
    EXPECT_FALSE(row.value("timestamp", S()).empty());
    // A client can't bring its own helpers or set its own target: "current_helps" is dropped and
    // the 99 asked for becomes 5.
    EXPECT_FALSE(row.contains("current_helps"));
    if (row["type"] == "helps") EXPECT_EQ(row["need_helps"], 5);
  }
  // Starts as true so that the false expected below must have been written by the call.
  bool room = true;
  server().ClientChatRow("https://other.example", "chats/" + team, "u2", {{"type", "text"}}, room);
  EXPECT_FALSE(room) << "rooms of other databases are not the server's";

  // A long line of letters and emoji is cut to the field's 120 characters, never inside one.
  S line;
  // Each round adds two characters in five bytes, 200 characters in all. The first 120 are 60
  // rounds, which is 300 bytes.
  for (int i = 0; i < 100; ++i) line += "a\xF0\x9F\x98\x80";
  json row = server().ClientChatRow(url(), "chats/" + team, "u1", {{"type", "text"}, {"content", line}}, room);
  EXPECT_EQ(row["content"], line.substr(0, 60 * 5));
  // nlohmann's dump() throws on invalid UTF-8, so it would catch a cut in the middle of an emoji.
  EXPECT_NO_THROW(row.dump());
}

TEST_F(League, OneHelpRequestAnHourAndOnlyMembersHearTheRoom) {
  Init("u1");
  Init("u2");
  S team = Create("u1", "Alpha");
  const S path = "chats/" + team;
  S first = HelpRequest("u1", team);
  ASSERT_FALSE(first.empty());
  bool room = false;
  S why;
  EXPECT_TRUE(server().ClientChatRow(url(), path, "u1", {{"type", "helps"}}, room, &why).is_null())
      << "a second request within the hour";
  EXPECT_THAT(why, testing::HasSubstr("hour"));
  EXPECT_EQ(Player("u1")["help_ids"], json::array({first}));
  // The clock is moved in seconds: 61 * 60 is one minute past the hour.
  clock().Advance(61 * 60.0);
  EXPECT_FALSE(server().ClientChatRow(url(), path, "u1", {{"type", "helps"}}, room).is_null()) << "an hour on";

  EXPECT_TRUE(server().MayReadRoom(url(), path, "u1"));
  EXPECT_FALSE(server().MayReadRoom(url(), path, "u2")) << "not a member";
  EXPECT_FALSE(server().MayReadRoom(url(), path, "nobody"));
  // A path under "chats/" that names no existing team is open to everyone, here even to a player
  // who is in no team.
  EXPECT_TRUE(server().MayReadRoom(url(), "chats/not-a-team", "u2")) << "other rooms are not the server's";
}

// Through the bridge as the game listens: a team's room tells its members, and no one else, what is said.
TEST_F(League, AListenerOutsideTheTeamHearsNothingOfItsRoom) {
  Call("signIn");
  RunFrames(2);
  // The id is known only after signing in, and the bridge listens as this player, so its record is
  // made from the id afterwards.
  const S me = engine::NativeBridge::AsString(Call("getFirebaseUserId"));
  ASSERT_FALSE(me.empty());
  Init(me);
  Init("u1");
  S theirs = Create("u1", "Alpha");
  S mine = Create(me, "Mine");
  // Both rooms get the same treatment, a line from their own leader and then a listener, so
  // membership is the only difference between them. The lines are posted before listening starts,
  // so they reach the listener as existing rows.
  for (const S& team : {theirs, mine}) {
    bool room = false;
    const S speaker = team == theirs ? "u1" : me;
    cloud().PostChat(
        url(), "chats/" + team,
        server().ClientChatRow(url(), "chats/" + team, speaker, {{"type", "text"}, {"content", "hi"}}, room));
    Call("listen", {url(), S("chats/") + team});
  }
  Advance(1.0);
  std::vector<S> heard;
  for (auto& text : TextsOf("onChatMessage")) heard.push_back(json::parse(text).value("path", S()));
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "chats/" + mine), 2) << "the join row and the line";
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "chats/" + theirs), 0) << "not a member";
}

// --- mail documents ------------------------------------------------------------------------------

TEST_F(League, ServerCollectionsAreClosedToClients) {
  Call("signIn");
  RunFrames(2);
  // The player is signed in, so the refusals are about the collections and not about a missing
  // sign-in. Both calls answer through callbacks, which arrive while frames run.
  Call("readFirestore", {S(native::LeagueServer::kPlayers)});
  Call("setFirestore", {S(native::LeagueServer::kTeams), S(R"({"league_id":"x"})")});
  RunFrames(2);
  // The count is asserted first because the next line reads element 0.
  ASSERT_EQ(TextsOf("onFirestoreReadFail").size(), 1u);
  EXPECT_THAT(TextsOf("onFirestoreReadFail")[0], ::testing::HasSubstr("permission-denied"));
  EXPECT_EQ(TextsOf("onFirestoreSetFail").size(), 1u);
}

TEST_F(League, MailDocumentsTakeOnlyFlagsAndExistingNotices) {
  // A notice is what the server offers to everyone; a client may copy one into its own system
  // mails, but only as it stands here.
  const json notices = {{"n1", {{"id", 100}, {"type", "system"}, {"gift", {{{"name", "coin"}, {"num", 50}}}}}}};
  // Each case starts from this same document. Mail 1 is already received and mail 2 isn't, so the
  // cases can try to undo the one flag and set the other.
  const json stored = {
      {"systems", {{{"id", 1}, {"title", "kept"}, {"received", true}}, {{"id", 2}, {"title", "two"}}}}};
  struct Case {
    const char* name;
    json write;
    std::function<void(const json&)> check;
  };
  const std::vector<Case> cases = {
      {"flags of an own mail go on, other fields stay the server's",
       {{"systems", {{{"id", 2}, {"title", "changed"}, {"is_read", true}, {"received", true}}}}},
       [](const json& d) {
         // The mail is matched by its id 2, not by its place in the written list, where it comes
         // first.
         EXPECT_EQ(d["systems"][1]["title"], "two");
         EXPECT_EQ(d["systems"][1]["received"], true);
       }},
      {"an omitted mail is kept and received stays set",
       {{"systems", {{{"id", 1}, {"received", false}}}}},
       [](const json& d) {
         // The client sent only mail 1, so mail 2 has to survive its absence. "received" goes from
         // false to true and not back; otherwise a mail's gift could be collected again.
         ASSERT_EQ(d["systems"].size(), 2u);
         EXPECT_EQ(d["systems"][0]["received"], true);
       }},
      {"a notice with its own gift is copied in",
       {{"systems", {{{"id", 100}, {"gift", {{{"name", "coin"}, {"num", 50}}}}}}}},
       [](const json& d) {
         ASSERT_EQ(d["systems"].size(), 3u);
         EXPECT_EQ(d["systems"][2]["id"], 100);
       }},
      {"a notice with another gift is dropped",
       {{"systems", {{{"id", 100}, {"gift", {{{"name", "gem"}, {"num", 5000}}}}}}}},
       [](const json& d) { EXPECT_EQ(d["systems"].size(), 2u); }},
      {"a made-up mail is dropped",
       {{"systems", {{{"id", 555}, {"title", "free gems"}}}}},
       [](const json& d) { EXPECT_EQ(d["systems"].size(), 2u); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(native::mail::ClientWrite(native::mail::kSystem, stored, c.write, notices));
  }
  // This is the same mail that was accepted among the system mails above, so the kind of document
  // alone decides here.
  json user =
      native::mail::ClientWrite(native::mail::kUser, {{"users", json::array()}},
                                {{"users", {{{"id", 100}, {"gift", {{{"name", "coin"}, {"num", 50}}}}}}}}, notices);
  EXPECT_TRUE(user["users"].empty()) << "notices go only into the system mails";
}

TEST_F(League, AUserMailTellsThePlayersGame) {
  native::mail::AddUserMail(cloud(), "u1", {{"id", 7}, {"title", "hi"}});
  // An id can be used once per player: the second mail throws and the first stays as it was. The
  // player needs no league record to get mail, as u1 never went through init here.
  EXPECT_THROW(native::mail::AddUserMail(cloud(), "u1", {{"id", 7}}), std::invalid_argument);
  EXPECT_EQ(cloud().Get(native::mail::kUser, "u1")->data["users"].size(), 1u);
  EXPECT_TRUE(Messages("u1").contains("mail_message"));
}

// --- bots ----------------------------------------------------------------------------------------

// A look that finds nothing due must not hide what this process schedules afterwards, nor what
// another process writes to the file.
TEST_F(League, BotsActOnWhatIsScheduledAfterALookThatFoundNothingDue) {
  Init("u1", 20);
  // Seeding is off in the settings these tests start with, so it is switched on here and
  // SeedIfEmpty is called by hand.
  standIn().settings().leagueSeed = true;
  server().SeedIfEmpty();
  S owls = Fn("search", "u1", {{"key", "owls"}, {"count", 10}})["data"]["leagues"].begin().value()["league_id"];
  // This look comes before anything is scheduled. If the server remembered its result as "nothing
  // to do", the join below would never be answered.
  EXPECT_EQ(server().RunDueBotActs(), 0) << "nothing scheduled yet";

  EXPECT_EQ(Fn("join", "u1", {{"league_id", owls}})["data"]["player"]["join_result"], "wait");
  // Half of the bot leader's 1 s delay. The second step brings it to 1.5 s, safely past the due
  // time.
  Advance(0.5);
  server().RunDueBotActs();
  EXPECT_EQ(Player("u1")["league_id"], "") << "not due yet";
  Advance(1.0);
  server().RunDueBotActs();
  EXPECT_EQ(Player("u1")["league_id"], owls) << "this process's own act, scheduled after the empty look";

  // Another process on the same file schedules a help; this one runs it when due.
  native::LocalCloud other;
  // A second connection to the same file with its own LeagueServer plays the other process.
  other.Open(standIn().cloudPath());
  native::Settings settings = standIn().settings();
  native::LeagueServer second(other, settings);
  // Another look without result, this time before the help request, so that the empty look is
  // again the state the server starts from.
  EXPECT_EQ(server().RunDueBotActs(), 0);
  S msg = HelpRequest("u1", owls);
  second.RowPosted("chats/" + owls, *cloud().ChatGet(url(), "chats/" + owls, msg));
  Advance(3.0);
  server().RunDueBotActs();
  EXPECT_EQ((*cloud().ChatGet(url(), "chats/" + owls, msg))["current_helps"].size(), 2u)
      << "both bots' helps, written by the other process";
  // An act is removed once it has been carried out; the list is read through the other connection,
  // so the removal has reached the file.
  EXPECT_TRUE(other.List(native::LeagueServer::kBotActs).empty());
  other.Close();
}

TEST_F(League, BotsActOnceWithTwoProcessesOnTheFile) {
  Init("u1", 20);
  S owls;
  {
    // The seeded teams, as an empty file gets them.
    auto& s = standIn().settings();
    s.leagueSeed = true;
    server().SeedIfEmpty();
    // The second call finds teams already there and must add none; the search below would
    // otherwise find two.
    server().SeedIfEmpty();
    auto found = Fn("search", "u1", {{"key", "owls"}, {"count", 10}})["data"]["leagues"];
    ASSERT_EQ(found.size(), 1u) << "seeded once";
    owls = found.begin().value()["league_id"];
  }
  native::LocalCloud other;
  other.Open(standIn().cloudPath());
  native::Settings settings = standIn().settings();
  native::LeagueServer second(other, settings);

  EXPECT_EQ(Fn("join", "u1", {{"league_id", owls}})["data"]["player"]["join_result"], "wait");
  Advance(0.5);
  second.RunDueBotActs();
  EXPECT_EQ(Player("u1")["league_id"], "") << "the bot leader answers after its delay";
  Advance(1.0);
  // Both processes look at the same due act. The second server gets to it first and this one must
  // find it done.
  second.RunDueBotActs();
  server().RunDueBotActs();
  EXPECT_EQ(Player("u1")["league_id"], owls);
  EXPECT_EQ(Player("u1")["join_result"], "accept");
  // The two bots and u1.
  EXPECT_EQ(Team(owls)["members_count"], 3);

  S msg = HelpRequest("u1", owls);
  // HelpRequest has already reported this row, so the server hears of it twice here; the two helps
  // expected below hold in spite of that.
  server().RowPosted("chats/" + owls, *cloud().ChatGet(url(), "chats/" + owls, msg));
  Advance(3.0);
  // The processes take turns and one looks again, so an act that stayed in the file after being
  // carried out would get another chance to run.
  second.RunDueBotActs();
  server().RunDueBotActs();
  second.RunDueBotActs();
  auto row = cloud().ChatGet(url(), "chats/" + owls, msg);
  EXPECT_EQ((*row)["current_helps"].size(), 2u) << "each of the two bots helps once";
  EXPECT_TRUE(other.List(native::LeagueServer::kBotActs).empty());
  other.Close();
}

}  // namespace
}  // namespace kastel::test
