/*
 * Checks how messages become pack records and how records are saved and read back. The reader
 * turns a JSON message into a pack and reads its action string into kind, cost, lifetime, rewards
 * and the like; a converter writes a pack as JSON and reads it again. The calls go straight to the
 * parsing methods, without starting a queue. What an action does not name keeps the value the pack
 * already had, so a case starts from a new pack unless it tests just that.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "promo/InAppMessagePackData.h"
#include "promo/InAppMessageSystemBase.h"
#include "sdk/RemoteConfigSystem.h"

namespace {

using Kind = InAppMessagePackType;

// The readers only; nothing is shown.
struct Reader : InAppMessageSystemBase {
  // Parameters the base class does not know, each kept as its whole "key=value" text in order of
  // arrival.
  std::vector<std::string> extra;
  bool TryShowPackUIAuto() override { return false; }
  void SetParseExtraParameter(const std::string& p, InAppMessagePackData&) override { extra.push_back(p); }
};

// "-" stands for a pack without a reward container, so a missing container cannot pass for one
// with other contents.
std::string Rewards(const InAppMessagePackData& p) {
  return p.RewardsContainer ? p.RewardsContainer->ToString() : "-";
}

// One action and the fields expected from it. The defaults are what a pack holds when the action
// names nothing: no cost, discount 2, lifetime -1 and no rewards.
struct ActionCase {
  ActionCase(std::string a, Kind k, int c = 0, float d = 2, int l = -1, std::string r = "-", std::string p = "")
      : action(std::move(a)), kind(k), cost(c), discount(d), life(l), rewards(std::move(r)), payID(std::move(p)) {}
  std::string action;
  Kind kind;
  int cost;
  float discount;
  int life;
  std::string rewards;
  std::string payID;
};

TEST(InAppMessageRecordsTest, ActionsReadByKindAndParameter) {
  // Kinds are matched by exact case, so GEMS gives None, while gold, coin and coins all give
  // Coins. Of several types the last one counts, even when it is unknown. The text before the
  // first question mark chooses how the rest is read. An event that repeats a key is refused as a
  // whole.
  const std::vector<ActionCase> cases = {
      {"game://inappmessage?type=free&lt=3600&rewards=gems:50,coins:100&flag=free", Kind::Free, 0, 2, 3600,
       "inappmessage,:gems,50,inappmessage;coins,100,inappmessage"},
      {"game://inappmessage?type=gems&num=30", Kind::Gems, 30},
      {"game://inappmessage?type=gold&num=abc", Kind::Coins, 0},
      {"game://inappmessage?type=GEMS", Kind::None},
      {"game://inappmessage", Kind::None},
      {"game://inappmessage?lt=60", Kind::None, 0, 2, 60},
      {"game://inappmessage?type=ad&type=coin", Kind::Coins},
      {"game://inappmessage?type=ad&type=bogus", Kind::None},
      {"game://inappmessage?type=iap&payid=", Kind::Pay},
      {"game://inappmessage?type=iap&payid=34", Kind::Pay, 0, 2, -1, "-", "34"},
      {"game://inappmessage?type=ui&discount=0.5", Kind::UI, 0, 2},
      {"game://inappmessage?type=ui&discount=1", Kind::UI, 0, 2},
      {"game://inappmessage?type=ui&discount=1.5", Kind::UI, 0, 1.5f},
      {"game://inappmessage?type=free&lt=", Kind::Free, 0, 2, 0},
      {"game://inappmessage?type=free&rewards=gems:450,coins:abc,energy", Kind::Free, 0, 2, -1,
       "inappmessage,:gems,450,inappmessage"},
      {"game://inappmessage?type=free&rewards=a:1:2,b:2", Kind::Free, 0, 2, -1, "inappmessage,:b,2,inappmessage"},
      // A name the stored reward text could not hold is left out.
      {"game://inappmessage?type=free&rewards=a;b:1,c:2", Kind::Free, 0, 2, -1, "inappmessage,:c,2,inappmessage"},
      {"game://crosspromotion?type=free&pkg=com.other", Kind::CrossPromotion},
      {"game://event?type=a&k=v&k=w", Kind::None},
      {"game://event?type=a&k=v", Kind::Event},
      {"x?game://inappmessage", Kind::None},
      {"abinappmessage?type=coins", Kind::Coins},
      {"", Kind::None},
  };
  // Numbers have their own rules: num=abc reads as 0, an empty lt gives 0 while a missing one
  // leaves -1, and a discount counts only above 1, so 0.5 and 1 leave the 2 in place. A reward
  // entry has to be one name and one number; coins:abc, energy and a:1:2 are skipped and the
  // others stay.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    Reader r;
    InAppMessagePackData p;
    r.ParseActionStr(p, c.action);
    EXPECT_EQ(p.packType, c.kind);
    EXPECT_EQ(p.costNum, c.cost);
    EXPECT_FLOAT_EQ(p.discount, c.discount);
    EXPECT_EQ(p.lifeTime, c.life);
    EXPECT_EQ(Rewards(p), c.rewards);
    EXPECT_EQ(p.payID, c.payID);
  }
}

TEST(InAppMessageRecordsTest, KindsKeepTheirOwnParameters) {
  Reader r;
  InAppMessagePackData cross;
  // The underscore spelling and "package" are accepted as well. The offer parameters are not read
  // for this kind, so num=5 leaves the cost at 0.
  r.ParseActionStr(cross, "game://cross_promotion?type=gems&package=com.a&num=5");
  EXPECT_EQ(cross.crossPromotion_packageID, "com.a");
  EXPECT_EQ(cross.costNum, 0);

  InAppMessagePackData event;
  // Pairs without a key, without a value or without an equals sign are left out. The type is kept
  // twice, as the event's type and as an entry of the dictionary.
  r.ParseActionStr(event, "game://event?type=sale&k=v&empty=&=x&novalue");
  ASSERT_TRUE(event.eventKeyValueDict);
  EXPECT_EQ(event.eventTypeStr, "sale");
  EXPECT_EQ(*event.eventKeyValueDict, (std::map<std::string, std::string>{{"type", "sale"}, {"k", "v"}}));

  // The cache has to be filled before parsing, because the reader puts the configuration text
  // itself into the pack, next to its key.
  Torvel::RemoteConfig::RemoteConfigSystem::remoteConfigCacheDict()["activity_cycle_gift"] =
      std::string("{\"duration\":3}");
  InAppMessagePackData gift;
  r.ParseActionStr(gift, "game://cyclegift?remote_key=activity_cycle_gift&display_name=Daily&type=free");
  EXPECT_EQ(gift.packType, Kind::CycleGift);
  EXPECT_EQ(gift.cycleGift_RemoteConfigKey, "activity_cycle_gift");
  EXPECT_EQ(gift.cycleGift_RemoteConfig, "{\"duration\":3}");
  EXPECT_EQ(gift.cycleGift_displayName, "Daily");

  InAppMessagePackData offer;
  r.ParseActionStr(offer, "game://inappmessage?type=free&area=top&uiname=UIPanel_X&itemid=7&sort=x&custom=1");
  EXPECT_EQ(offer.packArea, "top");
  EXPECT_EQ(offer.uiType, "UIPanel_X");
  EXPECT_EQ(offer.itemid, "7");
  EXPECT_EQ(offer.sort, 0);
  // The reader is shared by all four packs, so this also shows that the first three passed nothing
  // on as unknown.
  EXPECT_EQ(r.extra, (std::vector<std::string>{"custom=1"}));
}

TEST(InAppMessageRecordsTest, RemoteConfigPacksTakeTheRemoteAction) {
  auto& cache = Torvel::RemoteConfig::RemoteConfigSystem::remoteConfigCacheDict();
  cache["iam_remote_offer"] = std::string("game://inappmessage?type=coins&num=40");
  cache["iam_remote_empty"] = std::string("");
  Reader r;
  InAppMessagePackData p;
  // The first pass only records which configuration to use; the kind changes when the second call
  // reads the remote action into the same pack.
  r.ParseActionStr(p, "game://inappmessage?type=remote_config&config_key=iam_remote_offer&lt=60");
  ASSERT_EQ(p.packType, Kind::remote_config);
  r.TryParseRemoteConfigKey(p);
  EXPECT_EQ(p.packType, Kind::Coins);
  EXPECT_EQ(p.costNum, 40);
  EXPECT_EQ(p.lifeTime, 60);  // not named again: the first parse's value stays

  InAppMessagePackData empty;
  r.ParseActionStr(empty, "game://inappmessage?type=remote_config&config_key=iam_remote_empty");
  r.TryParseRemoteConfigKey(empty);
  EXPECT_EQ(empty.packType, Kind::None);
}

TEST(InAppMessageRecordsTest, MessagesKeepOnlySecureImages) {
  Reader r;
  // Valid JSON that is not an object is refused just like text that is not JSON.
  EXPECT_EQ(r.ParseJsonToPackData("[1,2]"), nullptr);
  EXPECT_EQ(r.ParseJsonToPackData("not json"), nullptr);
  auto p = r.ParseJsonToPackData(R"({"id":"m1","catalog":"c","title":"T","body":"B","image":"http://x/a.png",)"
                                 R"("action":"g://inappmessage?type=free"})");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->id, "m1");
  EXPECT_EQ(p->titleStr, "T");
  EXPECT_EQ(p->imageStr, "");
  EXPECT_TRUE(p->IsValid());
  // The https image is kept, but without an action the pack has no kind and is not valid.
  auto q = r.ParseJsonToPackData(R"({"id":"m2","image":"https://x/a.png"})");
  EXPECT_EQ(q->imageStr, "https://x/a.png");
  EXPECT_FALSE(q->IsValid());
}

TEST(InAppMessageRecordsTest, StoredPacksReadBackTheSame) {
  Reader r;
  auto p = r.ParseJsonToPackData(R"({"id":"m1","catalog":"c","title":"T",)"
                                 R"("action":"g://inappmessage?type=iap&payid=34&discount=1.5&rewards=gems:5,x:2"})");
  // These fields do not come from the message, so they are set by hand to have them in the round
  // trip.
  p->_hasShow = true;
  p->ShowEndDate = engine::DateTimeOffset::FromUnixTimeMilliseconds(1710417600000);
  p->crossPromotion_packageID = "com.a";
  auto written = InAppMessagePackDataJsonConverter::WriteJson(p.get());
  // Going through text, as a save does, also covers values that change when they are printed.
  // Comparing the second writing with the first then covers every member written.
  auto back = InAppMessagePackDataJsonConverter::ReadJson(nlohmann::json::parse(written.dump()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(InAppMessagePackDataJsonConverter::WriteJson(back.get()).dump(), written.dump());
  EXPECT_EQ(back->packType, Kind::Pay);
  EXPECT_TRUE(back->HasShow());
  EXPECT_EQ(back->ShowEndDate, p->ShowEndDate);
  EXPECT_EQ(Rewards(*back), Rewards(*p));
  EXPECT_FLOAT_EQ(back->discount, 1.5f);
  EXPECT_EQ(back->lifeTime, -1);

  // Members that do not read keep a new record's values; a missing lifetime is -1 as well.
  auto loose = InAppMessagePackDataJsonConverter::ReadJson(
      nlohmann::json::parse(R"({"version":"7","id":"x","packType":"five","costNum":"12","hasShow":"TRUE",)"
                            R"("ShowEndDate":"-5"})"));
  ASSERT_NE(loose, nullptr);
  // Numbers and flags given as text are still read: "12" becomes 12 and "TRUE" becomes true. The
  // kind "five" falls back to None, and the end date "-5" to the minimum date.
  EXPECT_EQ(loose->packType, Kind::None);
  EXPECT_EQ(loose->costNum, 12);
  EXPECT_TRUE(loose->HasShow());
  EXPECT_EQ(loose->ShowEndDate, engine::DateTimeOffset::MinValue());
  EXPECT_EQ(loose->lifeTime, -1);

  // A record needs a readable version and an id; without either the whole record is refused
  // instead of being filled with defaults.
  for (const char* bad : {R"({"id":"x"})", R"({"version":"v","id":"x"})", R"({"version":2})", "[]", "null"})
    EXPECT_EQ(InAppMessagePackDataJsonConverter::ReadJson(nlohmann::json::parse(bad)), nullptr) << bad;
  // The writer keeps the same rule: a pack without an id becomes null, since it could not be read
  // back.
  InAppMessagePackData noId;
  EXPECT_TRUE(InAppMessagePackDataJsonConverter::WriteJson(&noId).is_null());
}

}  // namespace
