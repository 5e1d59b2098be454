// Teams, chat and mail on the game's side, against the real stand-in and its team server.
#include <cstdio>

#include <gtest/gtest.h>

#include "native/MailDocuments.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/SaveUtils.h"
#include "social/ChatSystem.h"
#include "social/LeagueManager.h"
#include "social/LeagueRecords.h"
#include "social/LeagueSystem.h"
#include "social/MailSystem.h"
#include "src/online/OnlineTestSupport.h"

namespace kastel::test {
namespace {

using nlohmann::json;
using namespace Torvel::League;
using namespace Torvel::Chat;
using Torvel::Mail::MailSystem;

// Each row parses a fresh record and runs its check even when the read is refused, because a false
// return doesn't mean an untouched record: fields read before the failure stay filled.
TEST(TeamRecords, ATeamReadsOnlyWithItsIdAndMembers) {
  struct Case {
    const char* name;
    json team;
    bool read;
    std::function<void(const LeagueData&)> check;
  };
  const json member = {{"uid", "a"}, {"score", 3}};
  const std::vector<Case> cases = {
      {"no league_id",
       {{"name", "X"}, {"members", {{"a", member}}}},
       false,
       [](const LeagueData& t) { EXPECT_EQ(t.LeagueName, ""); }},
      {"no members keeps what was read",
       {{"league_id", "L1"}, {"name", "X"}, {"count", 12}},
       false,
       [](const LeagueData& t) {
         // The name and the count of 12 survive although the read returns false, so a caller has
         // to look at the result and not at whether fields are set.
         EXPECT_EQ(t.LeagueName, "X");
         EXPECT_EQ(t.MaxCount, 12);
         // Members stays unset rather than becoming an empty map, which keeps "never read" apart
         // from "a team with nobody in it".
         EXPECT_FALSE(t.Members.has_value());
       }},
      {"members not an object", {{"league_id", "L1"}, {"members", json::array()}}, false, [](const LeagueData&) {}},
      {"count as text",
       {{"league_id", "L1"}, {"count", "12"}, {"members", json::object()}},
       true,
       [](const LeagueData& t) { EXPECT_EQ(t.MaxCount, 12); }},
      {"count that is no number",
       {{"league_id", "L1"}, {"count", "twelve"}, {"members", json::object()}},
       true,
       [](const LeagueData& t) { EXPECT_EQ(t.MaxCount, 0); }},
      {"dates in two units",
       {{"league_id", "L1"}, {"create", 864000000000}, {"banned_chat", 864000000000}, {"members", json::object()}},
       true,
       [](const LeagueData& t) {
         // The create field counts ticks of 100 ns, so 864000000000 / 10000000 = 86400 seconds.
         EXPECT_EQ(t.CreateDate.UtcTicks(), 864000000000);  // one day after year 1
         // The same number in banned_chat is read as Unix milliseconds: 864000000000 / 86400000 =
         // 10000 days after 1970. Swapping the two units would move either date by centuries.
         EXPECT_EQ(t.BannedDate_Chat.ToUnixTimeMilliseconds(), 864000000000);
       }},
      {"join as a text holding a list",
       {{"league_id", "L1"}, {"join", R"([{"uid":"w","name":"Wes"}])"}, {"members", json::object()}},
       true,
       [](const LeagueData& t) {
         // The join list arrives as a string whose content is JSON, so it takes a second parse.
         // The size is asserted first because the next line indexes the list.
         ASSERT_EQ(t.WaitJoinList->size(), 1u);
         EXPECT_EQ(*(*t.WaitJoinList)[0]->PlayerName, "Wes");
       }},
      {"a uid listed twice is kept as first read",
       {{"league_id", "L1"},
        {"members", {{"k1", {{"uid", "a"}, {"name", "first"}}}, {"k2", {{"uid", "a"}, {"name", "second"}}}}}},
       true,
       [](const LeagueData& t) {
         // Members are keyed by their uid, not by the document's keys, so k1 and k2 collapse into
         // one entry. The json object iterates in key order, which puts "first" ahead of "second".
         ASSERT_EQ(t.Members->size(), 1u);
         EXPECT_EQ(*t.FindMember("a")->PlayerName, "first");
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    LeagueData t;
    EXPECT_EQ(t.FromJObject(&c.team), c.read);
    c.check(t);
  }
}

// Order is score, then helps, then refresh, each with the larger value first, and last the uid.
// That gives e (score 9), d (2 helps), c (refresh 200), then the three that tie on everything but
// uid.
TEST(TeamRecords, MembersSortByScoreHelpsRefreshThenUidInAStrictOrder) {
  json members = {
      {"1", {{"uid", "b"}, {"score", 5}, {"helps", 1}, {"refresh", "100"}}},
      {"2", {{"uid", "a"}, {"score", 5}, {"helps", 1}, {"refresh", "100"}}},
      {"3", {{"uid", "c"}, {"score", 5}, {"helps", 1}, {"refresh", "200"}}},
      {"4", {{"uid", "d"}, {"score", 5}, {"helps", 2}}},
      {"5", {{"uid", "e"}, {"score", 9}}},
      {"6", {{"uid", "B"}, {"score", 5}, {"helps", 1}, {"refresh", "100"}}},
  };
  // Members without a uid are left out of the map; the order never depends on them.
  for (int i = 0; i < 40; ++i) members["x" + std::to_string(i)] = {{"score", 5}, {"name", "nouid"}};
  json team = {{"league_id", "L"}, {"leader_uid", "a"}, {"members", members}};
  LeagueData t;
  ASSERT_TRUE(t.FromJObject(&team));
  std::vector<std::string> order;
  for (auto& m : *t.Members_InOrder) order.push_back(*m->FirebaseID);
  // The uid tie runs downwards and compares letters before case, hence B, b, a. A plain descending
  // byte comparison would give b, a, B instead.
  EXPECT_EQ(order, (std::vector<std::string>{"e", "d", "c", "B", "b", "a"}));
  // The member entry carries no leader flag; it follows from the team's leader_uid matching the
  // member's uid.
  EXPECT_TRUE(t.FindMember("a")->IsLeader);
  // Places count from 1, not 0, so the top member has index 1.
  EXPECT_EQ(t.FindMember("e")->OrderIndex, 1);
  // The totals cover the six members kept: 5 * 5 + 9 = 34. The forty without a uid would have
  // added 200 more.
  EXPECT_EQ(t.TotalScore, 34);
  // Four members with 1 help and one with 2 make 6; e has no helps field and counts as 0.
  EXPECT_EQ(t.TotalHelps, 6);
}

// Two separate readings of the same fields: AcceptState follows join_result alone, while JoinState
// also looks at the two league ids.
TEST(TeamRecords, PlayerStandingFromJoinFields) {
  struct Case {
    json player;
    AcceptResultState accept;
    LeaguePlayerState state;
  };
  // join_result is matched with its case, so "Accept" reads as None. Having a league_id outranks a
  // waiting request elsewhere, and an accepted answer without a league_id still counts as
  // NoLeague.
  const std::vector<Case> cases = {
      {{{"join_result", "Accept"}}, AcceptResultState::None, LeaguePlayerState::NoLeague},
      {{{"join_result", "accept"}}, AcceptResultState::Accept, LeaguePlayerState::NoLeague},
      {{{"league_id", "L"}, {"join_league_id", "M"}, {"join_result", "wait"}},
       AcceptResultState::Wait,
       LeaguePlayerState::InLeague},
      {{{"join_league_id", "M"}, {"join_result", "wait"}}, AcceptResultState::Wait, LeaguePlayerState::WaitForJoin},
      {{{"join_league_id", "M"}, {"join_result", "reject"}}, AcceptResultState::Reject, LeaguePlayerState::NoLeague},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.player.dump());
    auto p = LeaguePlayerData::FromJson(c.player);
    EXPECT_EQ(p->AcceptState(), c.accept);
    EXPECT_EQ(p->JoinState(), c.state);
  }
}

// Starts the SDK and signs in before each test, so the tests have a real player id to tell "mine"
// from "a mate's". Other players are played either by hand-built messages or by direct calls to
// the team server.
class Social : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    ASSERT_TRUE(StartSdk());
    auto& fb = Torvel::Firebase::FirebaseSystem::Instance();
    fb.InitSystem();
    bool done = false;
    // Sign-in reports back through the callback while frames run, so the id may be read after done
    // is set and not before.
    fb.SignInAuto([&](const std::string&) { done = true; }, nullptr);
    ASSERT_TRUE(RunUntil([&] { return done; }, 3.0));
    uid = fb.FirebaseID();
  }
  // Builds a help request without any server. Empty lists leave the optional fields unset, so the
  // cases with no helpers exercise a request where those fields are absent, not merely empty.
  std::shared_ptr<ChatMsg_Helps> Helps(const std::string& speaker, std::vector<std::string> helped,
                                       std::vector<std::string> claimed, int need = 5) {
    auto h = std::make_shared<ChatMsg_Helps>();
    h->speakerUID = speaker;
    h->need_helps = need;
    if (!helped.empty()) {
      h->current_helps.emplace();
      for (auto& u : helped) {
        ChatMsgProfileCore p;
        p.speakerUID = u;
        h->current_helps->emplace_back(u, p);
      }
    }
    if (!claimed.empty()) {
      h->claimed_helps.emplace();
      // The profile stays blank here, so what counts as collected rests on the uid used as the
      // entry's key.
      for (auto& u : claimed) h->claimed_helps->emplace_back(u, ChatMsgProfileCore{});
    }
    return h;
  }
  // Acts as the player named in who by calling the team server directly, past the game's own
  // client code.
  json Server(const std::string& fn, const std::string& who, json params = json::object()) {
    return standIn().league().Call(fn, who, params);
  }
  std::string uid;
};

// Helping needs someone else's request with an open place and no earlier help from me. Claiming
// needs my own request with at least one help not yet collected.
TEST_F(Social, HelpRequestsKnowWhoMayHelpAndClaim) {
  struct Case {
    const char* name;
    std::shared_ptr<ChatMsg_Helps> msg;
    bool canHelp, canClaim;
  };
  // With the default need of 5, four helpers leave one place open, but not for a player already
  // among them. Two helpers out of five can already be claimed: collecting doesn't wait for a full
  // request.
  const std::vector<Case> cases = {
      {"a mate's fresh request", Helps("mate", {}, {}), true, false},
      {"a mate's full request", Helps("mate", {"a", "b", "c", "d", "e"}, {}), false, false},
      {"four helped, one of them me", Helps("mate", {"a", "b", "c", uid}, {}), false, false},
      {"four helped, not me", Helps("mate", {"a", "b", "c", "d"}, {}), true, false},
      {"a request asking for nothing", Helps("mate", {}, {}, 0), false, false},
      {"my own request, nobody helped", Helps(uid, {}, {}), false, false},
      {"my own request, one of two collected", Helps(uid, {"a", "b"}, {"a"}), false, true},
      {"my own request, both collected", Helps(uid, {"a", "b"}, {"a", "b"}), false, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.msg->CanHelp(), c.canHelp);
    EXPECT_EQ(c.msg->CanClaim(), c.canClaim);
  }
}

// Dispatch is static and reaches the listening room by the path in the message, so StartListenChat
// has to come before the events are sent.
TEST_F(Social, TheRoomKeepsMessagesInTimeThenIdOrder) {
  ChatSystem room;
  room.InitSystem("https://db.example");
  room.StartListenChat("room1");
  int events = 0;
  auto sub = room.MessageCallBackEvent.Add([&](const ChatMsgPtr&) { ++events; });
  auto text = [](const char* id, const char* ts) {
    return json{{"type", "text"}, {"_id", id}, {"timestamp", ts}, {"path", "chats/room1"}}.dump();
  };
  using E = ChatModuleBase::NativeEvent;
  // b goes in before a with the same timestamp, so arrival order can't produce the expected
  // result; the tie must be settled by id.
  ChatModuleBase::Dispatch(E::Added, text("b", "200"));
  ChatModuleBase::Dispatch(E::Added, text("a", "200"));
  ChatModuleBase::Dispatch(E::Added, text("z", "100"));
  // This and the next three are dropped: no id, a blank timestamp, a timestamp that is no number,
  // and an unknown type. None may stop the valid q that follows.
  ChatModuleBase::Dispatch(E::Added, json{{"type", "text"}, {"timestamp", "50"}, {"path", "chats/room1"}}.dump());
  ChatModuleBase::Dispatch(E::Added, text("n", ""));
  ChatModuleBase::Dispatch(E::Added, text("m", "x"));
  ChatModuleBase::Dispatch(E::Added,
                           json{{"type", "poll"}, {"_id", "p"}, {"timestamp", "1"}, {"path", "chats/room1"}}.dump());
  ChatModuleBase::Dispatch(E::Added, text("q", "1"));
  // A well-formed message, dropped because its path belongs to another room.
  ChatModuleBase::Dispatch(E::Added,
                           json{{"type", "text"}, {"_id", "w"}, {"timestamp", "1"}, {"path", "chats/other"}}.dump());
  std::vector<std::string> ids;
  for (auto& m : *room.ChatMsg.ChatMessage_InOrder) ids.push_back(*m->messageID);
  EXPECT_EQ(ids, (std::vector<std::string>{"q", "z", "a", "b"}));
  // Only the accepted messages b, a, z and q raise the event; the five dropped ones stay silent.
  EXPECT_EQ(events, 4);
  // A change can carry a new timestamp, so z has to move from 100 to 300 and end up behind b, not
  // be updated in place.
  ChatModuleBase::Dispatch(E::Changed, text("z", "300"));
  ChatModuleBase::Dispatch(E::Removed, text("gone", "1"));
  ids.clear();
  for (auto& m : *room.ChatMsg.ChatMessage_InOrder) ids.push_back(*m->messageID);
  EXPECT_EQ(ids, (std::vector<std::string>{"q", "a", "b", "z"}));
  // The change counts as one event, while removing an id the room doesn't hold raises none.
  EXPECT_EQ(events, 5);
  // Listening again starts from an empty list, even for the same room, and the clearing itself
  // raises no event.
  room.StartListenChat("room1");
  EXPECT_TRUE(room.ChatMsg.ChatMessage_InOrder->empty());
  EXPECT_EQ(events, 5);
}

// A long session's messages: the room keeps its history length, earliest dropped first, and a
// list a reader holds stays as it was while the room goes on.
TEST_F(Social, TheRoomKeepsItsHistoryLengthAndAHeldListStaysAsItWas) {
  ChatModule_Public parser;
  // Ids are padded to five digits so that their text order matches their number, and timestamps
  // lie one second apart, so id and time agree on the order.
  auto text = [&](int i) {
    ChatMsgPtr msg;
    char id[16];
    std::snprintf(id, sizeof id, "m%05d", i);
    parser.ParseOneChatMessage(
        json{{"type", "text"}, {"_id", id}, {"timestamp", std::to_string(1798000000000LL + i * 1000)}}, msg);
    return msg;
  };
  ChatMsgData room;
  for (int i = 0; i < 250; ++i) EXPECT_TRUE(room.TryAddChatMessage(text(i)));
  // With 250 messages added and m00150 to m00249 left, the kept length works out at 100.
  ASSERT_EQ(room.ChatMessage_InOrder->size(), ChatMsgData::kKeptMessages);
  // The lookup by id must be trimmed along with the ordered list, or dropped messages would pile
  // up there.
  EXPECT_EQ(room.ChatMessageDict.size(), ChatMsgData::kKeptMessages);
  EXPECT_EQ(*room.ChatMessage_InOrder->front()->messageID, "m00150");
  EXPECT_EQ(*room.ChatMessage_InOrder->back()->messageID, "m00249");
  // This copies the handle, not the messages. It stays valid as a snapshot because the room puts a
  // new list in place on a change instead of editing the one a reader holds.
  auto held = room.ChatMessage_InOrder;
  EXPECT_TRUE(room.TryAddChatMessage(text(250)));
  // Message 3 would sort to the front of a full room and be the first to go, so it is refused and
  // must not push out a newer one.
  EXPECT_FALSE(room.TryAddChatMessage(text(3))) << "older than everything kept";
  EXPECT_EQ(*held->front()->messageID, "m00150") << "the reader's list is unchanged";
  EXPECT_EQ(held->size(), ChatMsgData::kKeptMessages);
  EXPECT_EQ(*room.ChatMessage_InOrder->front()->messageID, "m00151");
  EXPECT_EQ(*room.ChatMessage_InOrder->back()->messageID, "m00250");
  // A removal leaves 99; messages dropped earlier don't come back to fill the gap.
  EXPECT_TRUE(room.TryRemoveChatMessage(text(200)));
  EXPECT_EQ(room.ChatMessage_InOrder->size(), ChatMsgData::kKeptMessages - 1);
}

TEST_F(Social, ChatIdsAreCheckedBeforeTheyJoinAPath) {
  // The id becomes part of a path such as chats/room1, where a slash or ".." would point to
  // another place and "?" would begin a query.
  for (const char* bad : {"../x", "a/b", "a b", "x?y"}) {
    SCOPED_TRACE(bad);
    ChatSystem room;
    room.InitSystem("https://db.example");
    // Clears the recorded calls so that the check below sees just what StartListenChat does.
    ClearCalls();
    room.StartListenChat(bad);
    EXPECT_TRUE(CallsOf("listen").empty());
    EXPECT_TRUE(room._listen_chat_id.empty());
  }
}

// Two calls in a row usually fall into the same millisecond, so the ids need something besides the
// clock to differ.
TEST_F(Social, RequestIdsDifferWithinOneMillisecond) {
  auto& s = LeagueSystem::Instance();
  EXPECT_NE(s.NextRequestId(), s.NextRequestId());
}

// Runs one help request through its whole life: create a team, let a mate join, ask, receive help,
// collect it, and try to collect again. Each step waits for the previous one to come back.
TEST_F(Social, ACreatedTeamChatsHelpsAndCollectsThroughTheServer) {
  TaskGoalsManager::Instance()->curLevelIndex = 7;
  auto* m = LeagueManager::Instance();
  m->InitLeagueManager();
  ASSERT_TRUE(RunUntil([&] { return m->isInitSucess; }, 3.0));
  bool created = false;
  m->CreateLeague(
      {"Rovers", "flag_4", "", "public", "hi", 0, 0}, [&] { created = true; }, nullptr);
  ASSERT_TRUE(RunUntil([&] { return created; }, 3.0));
  ASSERT_TRUE(m->leagueData);
  const std::string team = m->leagueData->LeagueID;
  EXPECT_TRUE(m->IsLeagueLeader());

  Server("init", "mate", {{"name", "Mate"}, {"score", 9}});
  ASSERT_EQ(Server("join", "mate", {{"league_id", team}})["result"], "ok");
  m->SendLeagueChatMsg("hello team");
  m->RequestHelp();
  auto room = LeagueSystem::Instance()._ChatSystem;
  // Returns my first message of the given type, or null while it hasn't arrived, which lets the
  // waits below poll it on each round.
  auto find = [&](const char* type) -> ChatMsgPtr {
    for (auto& msg : m->GetLeagueChatData())
      if (msg->msgType == type && msg->IsMyself()) return msg;
    return nullptr;
  };
  ASSERT_TRUE(RunUntil([&] { return find("text") && find("helps"); }, 3.0));
  EXPECT_EQ(*std::static_pointer_cast<ChatMsg_Text>(find("text"))->content, "hello team");
  const std::string helpId = *find("helps")->messageID;
  m->RequestHelp();  // within 10 seconds: dropped
  // Gives a second request time to show up had it been sent; counting straight away would pass
  // even without the limit.
  RunFrames(20);
  int requests = 0;
  for (auto& msg : *room->ChatMsg.ChatMessage_InOrder) requests += msg->msgType == "helps";
  EXPECT_EQ(requests, 1);

  // The mate's help comes from another process on the file.
  native::LocalCloud other;
  other.Open(standIn().cloudPath());
  native::LeagueServer mateSide(other, standIn().settings());
  ASSERT_EQ(mateSide.Call("helps_add", "mate", {{"add_helps", 1}, {"message_id", helpId}})["result"], "ok");
  // The message is looked up afresh on each round, since the mate's help reaches this side as a
  // later change to the chat.
  ASSERT_TRUE(RunUntil([&] { return std::static_pointer_cast<ChatMsg_Helps>(find("helps"))->CanClaim(); }, 3.0));
  bool claimed = false;
  m->ClaimHelpsAsync(
      {helpId}, [&] { claimed = true; }, nullptr);
  ASSERT_TRUE(RunUntil([&] { return claimed; }, 3.0));
  ASSERT_EQ(m->chatMsgProfileCores.size(), 1u);
  EXPECT_EQ(*m->chatMsgProfileCores[0].speakerUID, "mate");
  // The collected help is also written to the local save, not just held in memory.
  EXPECT_NE(SaveUtils::GetString(LeagueManager::kSaveKey), "");
  // Reset because the repeated claim also reports success; what proves it had no effect is the
  // unchanged list of one helper.
  claimed = false;
  m->ClaimHelpsAsync(
      {helpId}, [&] { claimed = true; }, nullptr);
  ASSERT_TRUE(RunUntil([&] { return claimed; }, 3.0));
  EXPECT_EQ(m->chatMsgProfileCores.size(), 1u) << "a help is collected once";
}

class Mailbox : public Social {
 protected:
  // Kept apart from SetUp so that a test can fill the mailboxes and the local save first. The gift
  // hook is set before InitSystem because starting up may itself grant a gift left over from an
  // interrupted claim.
  void Start() {
    auto& mail = MailSystem::Instance();
    MailSystem::grantGift() = [this](const RewardPackContainer& g) {
      for (auto& p : g.Rewards()) granted += p->Num;
    };
    mail.InitSystem(nullptr);
    ASSERT_TRUE(RunUntil([&] { return mail.finishCount >= 3; }, 3.0));
  }
  // Uses the team server's clock in milliseconds, the unit of record_time and expired_time.
  int64_t Now() { return native::LeagueServer::NowMs(); }
  int granted = 0;
};

TEST_F(Mailbox, NoticesReachTheirAudienceAndExpire) {
  const std::string version = Torvel::NuvaSdk::Instance()->GetConfig(9);
  struct Case {
    int64_t id;
    json extra;
    bool shown;
  };
  // A version notice is shown when the running version is in its comma-separated para2 list, so 3
  // appears and 4 doesn't. Type "default" is not shown, and neither is 6, which ran out a second
  // ago.
  const std::vector<Case> cases = {
      {1, {{"type", "system"}}, true},
      {2, {{"type", "default"}}, false},
      {3, {{"type", "system"}, {"para1", "version"}, {"para2", "0.0.1," + version}}, true},
      {4, {{"type", "system"}, {"para1", "version"}, {"para2", "0.0.1,0.0.2"}}, false},
      {5, {{"type", "system"}, {"para1", "update"}, {"para2", ""}}, true},
      {6, {{"type", "system"}, {"expired_time", Now() - 1000}}, false},
  };
  for (auto& c : cases) {
    // The defaults are a notice one minute old with a day to run; update lets a row override them,
    // as row 6 does with its expiry.
    json m = {{"id", c.id}, {"record_time", Now() - 60000}, {"expired_time", Now() + 86400000}};
    m.update(c.extra);
    native::mail::AddNotice(standIn().cloud(), m);
  }
  // A user mail without expiry lasts three days from its creation.
  native::mail::AddUserMail(standIn().cloud(), uid, {{"id", 50}, {"record_time", Now() - 4LL * 86400000}});
  native::mail::AddUserMail(standIn().cloud(), uid, {{"id", 51}, {"record_time", Now() - 2LL * 86400000}});
  Start();
  std::set<int64_t> shown;
  for (auto& m : MailSystem::Instance().GetShowEmails()) shown.insert(m->id);
  EXPECT_EQ(shown, (std::set<int64_t>{1, 3, 5, 51}));
  auto doc = standIn().cloud().Get("system_mails", uid);
  ASSERT_TRUE(doc);
  // Notices 1, 3 and 5 are copied. Those not shown stay out, and mail 51 lives in the separate
  // user_mails document.
  EXPECT_EQ(doc->data["systems"].size(), 3u) << "the shown notices were copied into the player's own mails";
}

TEST_F(Mailbox, AMailIsClaimedOnce) {
  native::mail::AddUserMail(standIn().cloud(), uid,
                            {{"id", 9}, {"record_time", Now()}, {"gift", {{{"name", "coin"}, {"num", 5}}}}});
  Start();
  auto mails = MailSystem::Instance().GetShowEmails();
  ASSERT_EQ(mails.size(), 1u);
  int ok = 0, failed = 0;
  // Both claims are made before any frame runs, so the second meets the first still pending and
  // fails at once.
  MailSystem::Instance().SetMailReceived(
      mails[0], [&] { ++ok; }, [&] { ++failed; });
  MailSystem::Instance().SetMailReceived(
      mails[0], [&] { ++ok; }, [&] { ++failed; });
  EXPECT_EQ(failed, 1) << "a second claim while one is pending is refused";
  ASSERT_TRUE(RunUntil([&] { return ok == 1; }, 3.0));
  EXPECT_EQ(granted, 5);
  EXPECT_FALSE(standIn().progressShown());
  // The mail object held from before the claim is used again, and is refused now that it has been
  // received.
  MailSystem::Instance().SetMailReceived(
      mails[0], [&] { ++ok; }, [&] { ++failed; });
  EXPECT_EQ(failed, 2);
  EXPECT_TRUE(MailSystem::Instance().GetShowEmails().empty());
  EXPECT_EQ(standIn().cloud().Get("user_mails", uid)->data["users"][0]["received"], true);
  // The note of a pending claim must be gone once the claim is complete, or the next start would
  // find it and could grant the gift again.
  EXPECT_FALSE(SaveUtils::HasKey(MailSystem::kPendingClaimKey));
}

// A claim leaves a local note until it is settled. On the next start the cloud's received flag
// decides: if set, the gift is still owed and is granted; if not, nothing is granted.
TEST_F(Mailbox, AClaimCutByAKillIsGrantedOnlyWhenTheCloudTookIt) {
  struct Case {
    const char* name;
    bool receivedInCloud;
    int granted;
  };
  for (auto c : {Case{"the cloud took it", true, 5}, Case{"the cloud never heard of it", false, 0}}) {
    SCOPED_TRACE(c.name);
    standIn().cloud().Set("user_mails", uid,
                          {{"users",
                            {{{"id", 9},
                              {"record_time", Now()},
                              {"received", c.receivedInCloud},
                              {"gift", {{{"name", "coin"}, {"num", 5}}}}}}}},
                          "server");
    // Stands for the note left by the interrupted claim. It holds the gift itself and the mail's
    // id as text, although the cloud stores the id as a number.
    SaveUtils::SetString(MailSystem::kPendingClaimKey,
                         json{{"id", "9"}, {"system", false}, {"gift", {{{"name", "coin"}, {"num", 5}}}}}.dump());
    // The sum carries over between rows, so without the reset the second case would still show the
    // 5 from the first.
    granted = 0;
    Start();
    EXPECT_EQ(granted, c.granted);
    EXPECT_FALSE(SaveUtils::HasKey(MailSystem::kPendingClaimKey));
    // When the cloud never took the claim, the mail is still listed and the player can claim it
    // again, so the gift is neither lost nor given twice.
    EXPECT_EQ(MailSystem::Instance().GetShowEmails().size(), c.receivedInCloud ? 0u : 1u);
  }
}

// The valid notice would normally be copied into system_mails, which gives the game a reason to
// write. As the stored value can't be read as a list, it has to stay as it is and not be replaced
// by a fresh one.
TEST_F(Mailbox, AFailedSystemReadWritesNothingBack) {
  native::mail::AddNotice(standIn().cloud(),
                          {{"id", 1}, {"type", "system"}, {"record_time", Now()}, {"expired_time", Now() + 86400000}});
  standIn().cloud().Set("system_mails", uid, {{"systems", "not a list"}}, "server");
  Start();
  EXPECT_EQ(standIn().cloud().Get("system_mails", uid)->data["systems"], "not a list");
}

}  // namespace
}  // namespace kastel::test
