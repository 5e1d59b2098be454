/*
 * Checks how values become JSON strings and come back, and how a dictionary passes through its two
 * parallel lists. The converters share one rule: text they cannot read gives a default, such as
 * MinValue, 0 or (0,0), and does not throw. The dictionary is stricter, throwing on a duplicate
 * Add or an unknown key.
 */
#include <string>

#include <gtest/gtest.h>

#include "core/BaseSerializableDictionary.h"
#include "core/Exceptions.h"
#include "core/JsonConverters.h"

namespace {

using namespace Torvel::Common::JsonConverter;
using engine::DateTime;
using engine::DateTimeOffset;
using nlohmann::json;

TEST(ConvertersTest, DateTimeOffsetAsUnixMilliseconds) {
  EXPECT_EQ(DateTimeOffsetStringJsonConverter::WriteJson(DateTimeOffset::MinValue()), json(""));
  EXPECT_TRUE(DateTimeOffsetStringJsonConverter::ReadJson(json("")).EqualsExact(DateTimeOffset::MinValue()));
  DateTimeOffset epoch(DateTime(1970, 1, 1, engine::DateTimeKind::Utc));
  // Zero is a real moment, the epoch, and stays distinct from MinValue, whose written form is the
  // empty string.
  EXPECT_EQ(DateTimeOffsetStringJsonConverter::ReadJson(json("0")), epoch);
  EXPECT_EQ(DateTimeOffsetStringJsonConverter::ReadJson(json(0)), epoch);
  EXPECT_EQ(DateTimeOffsetStringJsonConverter::ReadJson(json("abc")), DateTimeOffset::MinValue());
  EXPECT_EQ(DateTimeOffsetStringJsonConverter::ReadJson(json(nullptr)), DateTimeOffset::MinValue());
  // This number fits in 64 bits but lies far beyond the last representable date, so a range
  // failure also ends in MinValue.
  EXPECT_EQ(DateTimeOffsetStringJsonConverter::ReadJson(json("999999999999999999")), DateTimeOffset::MinValue());
  // The trailing 123 shows that milliseconds survive the round trip.
  auto t = DateTimeOffset::FromUnixTimeMilliseconds(1710417600123);
  EXPECT_EQ(DateTimeOffsetStringJsonConverter::WriteJson(t), json("1710417600123"));
  EXPECT_EQ(DateTimeOffsetStringJsonConverter::ReadJson(DateTimeOffsetStringJsonConverter::WriteJson(t)), t);
}

TEST(ConvertersTest, DateTimeOffsetAsGeneralText) {
  EXPECT_EQ(DateTimeOffsetString2JsonConverter::WriteJson(DateTimeOffset::MinValue()), json(""));
  DateTimeOffset t(DateTime(2024, 3, 14, 17, 7, 9), engine::TimeSpan(0));
  EXPECT_EQ(DateTimeOffsetString2JsonConverter::WriteJson(t), json("3/14/2024 5:07:09 PM +00:00"));
  EXPECT_EQ(DateTimeOffsetString2JsonConverter::ReadJson(json("3/14/2024 5:07:09 PM +00:00")), t);
  EXPECT_EQ(DateTimeOffsetString2JsonConverter::ReadJson(json("nonsense")), DateTimeOffset::MinValue());
}

TEST(ConvertersTest, FloatsLongsAndVectors) {
  EXPECT_EQ(FloatStringJsonConverter::ReadJson(json("abc")), 0.0f);
  EXPECT_EQ(FloatStringJsonConverter::ReadJson(json("0.5")), 0.5f);
  EXPECT_EQ(FloatStringJsonConverter::WriteJson(1.5f), json("1.5"));
  EXPECT_EQ(LongStringJsonConverter::ReadJson(json("-42")), -42);
  // Trailing junk rejects the whole text; the leading 4 is not kept.
  EXPECT_EQ(LongStringJsonConverter::ReadJson(json("4x")), 0);
  EXPECT_EQ(LongStringJsonConverter::WriteJson(7), json("7"));

  EXPECT_EQ(Vector2IntStringJsonConverter::ReadJson(json("(3,4)")), Vector2Int(3, 4));
  EXPECT_EQ(Vector2IntStringJsonConverter::ReadJson(json(R"({"x":3,"y":4})")), Vector2Int(3, 4));
  // A wrong number of parts, a missing member or a non-numeric one gives (0,0) as a whole, never a
  // half-filled vector.
  EXPECT_EQ(Vector2IntStringJsonConverter::ReadJson(json("(3,4,5)")), Vector2Int(0, 0));
  EXPECT_EQ(Vector2IntStringJsonConverter::ReadJson(json(R"({"x":3})")), Vector2Int(0, 0));
  EXPECT_EQ(Vector2IntStringJsonConverter::ReadJson(json(R"({"x":"a","y":4})")), Vector2Int(0, 0));
  EXPECT_EQ(Vector2IntStringJsonConverter::WriteJson(Vector2Int(0, 0)), json(""));
  EXPECT_EQ(Vector2IntStringJsonConverter::WriteJson(Vector2Int(3, -4)), json("(3,-4)"));
}

TEST(SerializableDictionaryTest, SaveAndLoadKeepOrder) {
  Torvel::BaseSerializableDictionary<std::string, int> d;
  d.Add("b", 2);
  d.Add("a", 1);
  // Setting an existing key changes its value but not its place, so "b" stays first with 3.
  d.Set("b", 3);
  EXPECT_THROW(d.Add("a", 5), core::ArgumentException);
  EXPECT_THROW(d["zz"], core::KeyNotFoundException);
  d.OnBeforeSerialize();
  EXPECT_EQ(d.keys, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(d.values, (std::vector<int>{3, 1}));
  // Clear leaves the keys and values lists alone, which is why the next call can rebuild both
  // entries from them.
  d.Clear();
  d.OnAfterDeserialize();
  EXPECT_EQ(d.Count(), 2);
  EXPECT_EQ(d.Dictionary().front().first, "b");
  EXPECT_EQ(d["a"], 1);

  d.SetKeys({"only"});  // another length: ignored
  EXPECT_EQ(d.Count(), 2);
  // The values are still {3, 1}, so "x" first gets 3 and then 1.
  d.SetKeys({"x", "x"});  // a repeated key takes the later value
  EXPECT_EQ(d.Count(), 1);
  EXPECT_EQ(d["x"], 1);

  Torvel::BaseSerializableDictionary<int, int> n;
  n.keys = {1, 2};
  n.values = {10};
  n.OnAfterDeserialize();
  EXPECT_EQ(n[0], 0);  // the unmatched position becomes (default, default)
  Torvel::BaseSerializableDictionary<std::string, int> s;
  s.keys = {"a", "b"};
  s.values = {1};
  // With string keys the unmatched second position throws, but the pair ("a", 1) was already
  // added, hence the count of 1.
  EXPECT_THROW(s.OnAfterDeserialize(), core::ArgumentException);
  EXPECT_EQ(s.Count(), 1);
}

}  // namespace
