/*
 * Checks the saved form of an item record: writing leaves out fields at their defaults, reading
 * finds the definition by name, and unusable text gives null plus a logged error. SetUp loads the
 * catalogue first, because a name with no entry is rejected on reading. Text and Back join the two
 * directions, so a record can be written, read and written again and the texts compared. The last
 * test holds the direct writers AppendDate and AppendJson to the same output as the route through
 * a JSON tree.
 */
#include "BoardTestSupport.h"

namespace kastel::test {
namespace {

using Sorvex::Utils::CustomJSON;

class ItemRecordTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    LoadCatalogue(R"({"1":{"PrefabName":"Box","Categories":"container","LoopTime":2,"CreateCount":3,"LoopCD":60},
                      "2":{"PrefabName":"Sw","Categories":"swallowC","EatenProps":"Box,2"}})");
  }
  static std::string Text(const MergeItemData& d) {
    return CustomJSON::Serialize(MergeItemData::DataToJson(&d), false);
  }
  static std::shared_ptr<MergeItemData> Back(const std::string& text) { return MergeItemData::JsonToData(Json(text)); }
};

TEST_F(ItemRecordTest, FreshItemWritesOnlyNameAndCell) {
  auto d = Item("Box", {3, 4});
  EXPECT_EQ(Text(*d), R"({"name":"Box","x":3,"y":4})");
  // A null record gives an empty object rather than null, and a record without a name writes no
  // keys, not even its cell.
  EXPECT_EQ(MergeItemData::DataToJson(nullptr)->dict()->size(), 0u);
  EXPECT_EQ(Text(*Item("", {1, 1})), "{}");
}

TEST_F(ItemRecordTest, EveryOptionalKeyRoundTrips) {
  auto d = Item("Box", {-2, 7});
  auto t0 = engine::DateTimeOffset(engine::DateTime(2024, 3, 14, 17, 7, 9), engine::TimeSpan(0));
  // IsInBubble has to be set for bubbleDieTime to be written. The counters and dates below all
  // differ, so a value read into the wrong field changes the text written the second time.
  d->IsLocked = d->IsInBox = d->IsInBubble = true;
  d->bubbleDieTime = t0;
  d->chargeRemainUseTimes = 1;
  d->totalChargedCount = 2;
  d->ChargeFinishDate = t0.AddSeconds(1);
  d->chargeRemainUseTimes_Auto = 3;
  d->totalChargedCount_Auto = 4;
  d->ChargeFinishDate_Auto = t0.AddSeconds(2);
  d->boxOpenDelayStart = true;
  d->boxOpenDelayEndTime = t0.AddSeconds(3);
  d->spawnCount = -5;
  d->autoSpawnCount = 6;
  d->poolSpawnCount = 7;
  d->canSwallow = true;
  d->swallowCount = 8;
  d->ISReduceCD = true;
  d->modelSwitchStartTime = t0.AddSeconds(4);
  d->modelSwitchChanged = true;
  d->boosterDieTime = t0.AddSeconds(5);
  d->boosterAffectEndTime = t0.AddSeconds(6);
  d->boosterAffectLastCheckTime = t0.AddSeconds(7);
  (*d->curSwallowItemDic)["Box"] = 2;
  (*d->swallowedItemDic)["Box"] = 1;
  d->firstOpenTaskBoxPond = "Loot_A";

  std::string text = Text(*d);
  EXPECT_NE(text.find(R"("dieDate":"3/14/2024 5:07:09 PM +00:00")"), std::string::npos) << text;
  // The map is stored as a string that itself holds JSON, hence the escaped quotes.
  EXPECT_NE(text.find(R"("curSwallowItemDic":"{\"Box\":2}")"), std::string::npos) << text;
  auto b = Back(text);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Text(*b), text);
  EXPECT_EQ(b->Definition, Def("Box"));
  EXPECT_EQ(b->GridPos, (Vector2Int{-2, 7}));
  EXPECT_EQ(b->spawnCount, -5);  // negative counters of this kind are kept
  EXPECT_EQ(b->boosterAffectLastCheckTime, t0.AddSeconds(7));
}

TEST_F(ItemRecordTest, ValueFormsAndFallbacks) {
  auto d = Item("Box");
  // Charge counts below zero come back as 0, unlike spawnCount, which keeps its -5 in the test
  // above.
  d->chargeRemainUseTimes = -1;
  d->totalChargedCount_Auto = -3;
  d->bubbleDieTime = Now();  // not in a bubble: the date is not written
  d->ChargeFinishDate = Now().Add(engine::TimeSpan(engine::TimeSpan::TicksPerMillisecond * 700));
  auto b = Back(Text(*d));
  EXPECT_EQ(b->chargeRemainUseTimes, 0);
  EXPECT_EQ(b->totalChargedCount_Auto, 0);
  EXPECT_EQ(b->bubbleDieTime, MergeItemData::MaxDate());
  EXPECT_EQ(b->ChargeFinishDate, Now());  // the fraction of a second is lost

  // Loosely typed values do not reject the record: "3" reads as a number and "True" as true, while
  // "yes" gives false, the junk date falls back to MaxDate and "1.5" to 0.
  auto typed = Back(R"({"name":"Box","x":"3","y":4,"lock":"True","box":"yes","remainTotal":"2","chargeFinish":"junk",
                        "boxDelay":"3/14/2024 5:07:09 PM +02:00","spawnCount":"1.5"})");
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->GridPos.x, 3);
  EXPECT_TRUE(typed->IsLocked);
  EXPECT_FALSE(typed->IsInBox);
  EXPECT_EQ(typed->totalChargedCount, 2);
  EXPECT_EQ(typed->ChargeFinishDate, MergeItemData::MaxDate());
  EXPECT_EQ(typed->boxOpenDelayEndTime.OffsetMinutes(), 120);
  EXPECT_EQ(typed->spawnCount, 0);
}

TEST_F(ItemRecordTest, SwallowMaps) {
  // Construction fills the wanted map of a swallowing kind; a saved swallowed map alone is ignored.
  auto only = Back(R"({"name":"Sw","x":1,"y":1,"swallowedItemDic":"{\"Box\":2}"})");
  EXPECT_EQ((*only->curSwallowItemDic)["Box"], 2);
  EXPECT_EQ((*only->swallowedItemDic)["Box"], 0);
  // A saved wanted map replaces the one built from EatenProps, so Box is gone and only Q remains;
  // the swallowed map is then read as well.
  auto both = Back(R"({"name":"Sw","x":1,"y":1,"curSwallowItemDic":"{\"Q\":5}","swallowedItemDic":"{\"Q\":1}"})");
  EXPECT_EQ(both->curSwallowItemDic->size(), 1u);
  EXPECT_EQ((*both->curSwallowItemDic)["Q"], 5);
  EXPECT_EQ((*both->swallowedItemDic)["Q"], 1);
}

TEST_F(ItemRecordTest, Rejections) {
  struct Row {
    const char* text;
    const char* log;
  };
  // The rows fail at different points: no name, an incomplete cell, a coordinate that is no number
  // or passes 32 bits, a name the catalogue lacks, and a swallow map that is not an object of
  // numbers.
  const Row rows[] = {
      {R"({"x":1,"y":1})", "存储的数据没有prefabName！"},
      {R"({"name":"","x":1,"y":1})", "存储的数据没有prefabName！"},
      {R"({"name":"Box","x":1})", "存储的数据没有格子坐标！"},
      {R"({"name":"Box","x":"a","y":1})", "存储的数据没有格子坐标错误！x:a,y:1"},
      {R"({"name":"Box","x":1,"y":99999999999})", "存储的数据没有格子坐标错误！"},
      {R"({"name":"Gone","x":1,"y":1})", "JsonToData error!----------"},
      {R"({"name":"Sw","x":1,"y":1,"curSwallowItemDic":"[1]"})", "JsonToData error!----------"},
      {R"({"name":"Sw","x":1,"y":1,"curSwallowItemDic":"{\"A\":\"b\"}"})", "JsonToData error!----------"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.text);
    // A new log for each row, so the count below means exactly one message for that row's text.
    ErrorLog log;
    EXPECT_EQ(Back(row.text), nullptr);
    EXPECT_EQ(log.Count(row.log), 1);
  }
}

}  // namespace
}  // namespace kastel::test

namespace kastel::test {
namespace {

// The savers write records directly; the text must be the record's JSON text exactly.
TEST_F(ItemRecordTest, TheDirectWriterMatchesTheRecord) {
  using engine::DateTime;
  using engine::DateTimeOffset;
  using engine::TimeSpan;
  // Midnight and noon both print as hour 12, an offset can be negative with half an hour in it,
  // and year 999 has fewer than four digits.
  const DateTimeOffset dates[] = {
      DateTimeOffset(DateTime(2024, 3, 14, 0, 5, 9), TimeSpan(0)),
      DateTimeOffset(DateTime(2024, 12, 31, 12, 0, 0), TimeSpan(-5, -30, 0)),
      DateTimeOffset(DateTime(999, 1, 2, 23, 59, 59), TimeSpan(14, 0, 0)),
      MergeItemData::MinDate(),
      MergeItemData::MaxDate(),
  };
  for (auto& d : dates) {
    std::string out;
    MergeItemData::AppendDate(d, out);
    EXPECT_EQ(out, d.ToString());
  }
  // The writer works the calendar out itself: every day of the years around the leap rules'
  // edges, at hours that walk the 12-hour clock round, reads as the date's own text.
  for (int year : {1, 4, 100, 400, 1899, 1900, 1999, 2000, 2023, 2024, 2100, 9999}) {
    int64_t start = DateTime(year, 1, 1, 0, 0, 0).Ticks();
    int days = DateTime::IsLeapYear(year) ? 366 : 365;
    for (int day = 0; day < days; ++day) {
      // The remainders spread hours, seconds and offsets of -90, 0 and 90 minutes over the days.
      // Day 0 of year 1 gets -90, which puts its UTC time at 01:30; a positive offset there would
      // fall before the earliest date.
      DateTimeOffset d(DateTime(start + day * TimeSpan::TicksPerDay + (day % 24) * TimeSpan::TicksPerHour +
                                (day % 60) * TimeSpan::TicksPerSecond),
                       TimeSpan(0, (day % 3 - 1) * 90, 0));
      std::string out;
      MergeItemData::AppendDate(d, out);
      ASSERT_EQ(out, d.ToString()) << year << " day " << day;
    }
  }
  auto a = Item("Sw", {-3, 12});
  // Quote, backslash and tab need escaping in JSON, and the direct writer has to escape them just
  // as the serializer does.
  a->PrefabName = "Odd \"name\"\\\t";
  a->IsInBubble = true;
  a->bubbleDieTime = MergeItemData::MinDate();
  a->ChargeFinishDate = dates[1];
  a->boosterAffectLastCheckTime = dates[2];
  a->spawnCount = -4;
  a->ISReduceCD = true;
  a->firstOpenTaskBoxPond = "Loot_\"x\"";
  (*a->swallowedItemDic)["Q\""] = 3;
  for (auto& item : {a, Item("Box"), Item("", {1, 1})}) {
    std::string out;
    MergeItemData::AppendJson(item.get(), out);
    EXPECT_EQ(out, CustomJSON::Serialize(MergeItemData::DataToJson(item.get()), false));
  }
}

}  // namespace
}  // namespace kastel::test
