/*
 * Saves values through the game's facade and the SDK's own one, restarts the runtime on the same
 * profile and reads them back, so a pass means the values really reached the store. The later
 * tests put values in PlayerPrefs, the legacy store, and check when a read moves them to the
 * native store, leaves them alone or ignores them. A restart ends the started SDK, so StartSdk()
 * has to run again before any further read. The last test takes the base fixture directly because
 * it needs a moment before start-up.
 */
#include <iterator>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "SdkTestSupport.h"
#include "engine/PlayerPrefs.h"
#include "native/StandIn.h"
#include "sdk/NuvaSdk_Android.h"
#include "sdk/SaveData/SaveUtils.h"
#include "sdk/SaveUtils.h"

namespace kastel::test {
namespace {

using engine::PlayerPrefs;
using Torvel::NuvaSdk;
using SdkSave = Torvel::SaveData::SaveUtils;

// The game's saves through facade -> bridge -> stand-in -> SQLite.
class SaveUtilsTest : public StandInTest {
 protected:
  // A failed assertion here makes gtest skip the test body, so no test in this fixture runs
  // against a facade that did not start.
  void SetUp() override {
    StandInTest::SetUp();
    ASSERT_TRUE(StartSdk());
  }
  // Asks the native store directly. SaveUtils::HasKey also answers true for a legacy copy, so it
  // can't show which of the two stores holds a value.
  Torvel::NuvaSdkBase& sdk() { return *NuvaSdk::Instance(); }
};

TEST_F(SaveUtilsTest, EveryTypeSurvivesARestart) {
  // The lowest int is spelled as a subtraction because 2147483648 doesn't fit an int literal.
  // Together with 1 << 50 below, it would expose a store that narrows or clips its numbers.
  SaveUtils::SetInt("coins", -2147483647 - 1);
  SaveUtils::SetLong("xp", int64_t{1} << 50);
  SaveUtils::SetFloat("volume", 0.1f);
  SaveUtils::SetString("name", "A|B \"quoted\" ü");
  SaveUtils::SetBool("tutorial_done", true);
  SaveUtils::SetInt2("boards", "b1", 9);
  SaveUtils::SetFloat2("boards", "zoom", -1.5e-7f);
  SdkSave::SetString("uid_cache", "u-1");

  Restart();
  ASSERT_TRUE(StartSdk());
  EXPECT_EQ(SaveUtils::GetInt("coins"), -2147483647 - 1);
  EXPECT_EQ(SaveUtils::GetLong("xp"), int64_t{1} << 50);
  // Exact equality holds here because the short text "0.1" parses back to the very same float.
  // Values that need more than seven digits don't have this property.
  EXPECT_EQ(SaveUtils::GetFloat("volume"), 0.1f);
  EXPECT_EQ(SaveUtils::GetString("volume"), "0.1");  // kept as text
  EXPECT_EQ(SaveUtils::GetString("name"), "A|B \"quoted\" ü");
  EXPECT_TRUE(SaveUtils::GetBool("tutorial_done"));
  EXPECT_EQ(SaveUtils::GetInt2("boards", "b1"), 9);
  EXPECT_EQ(SaveUtils::GetFloat2("boards", "zoom"), -1.5e-7f);
  EXPECT_FALSE(SaveUtils::HasKey2("boards", "coins"));  // collections are their own namespace
  EXPECT_FALSE(SaveUtils::HasKey("b1"));
  EXPECT_EQ(SdkSave::GetString("uid_cache"), "u-1");
}

TEST_F(SaveUtilsTest, DeletesAndDefaults) {
  EXPECT_EQ(SaveUtils::GetInt("none", 5), 5);
  EXPECT_EQ(SaveUtils::GetLong("none", -5), -5);
  EXPECT_EQ(SaveUtils::GetFloat("none", 2.25f), 2.25f);
  EXPECT_EQ(SaveUtils::GetString("none", "d"), "d");
  EXPECT_TRUE(SaveUtils::GetBool("none", true));
  // A text that doesn't parse as a float gives the caller's default, 3.0, and not 0. Writing a
  // float under the same key then replaces the text, so one key holds one value whatever its type.
  SaveUtils::SetString("f", "not a float");
  EXPECT_EQ(SaveUtils::GetFloat("f", 3.0f), 3.0f);
  SaveUtils::SetFloat("f", 2.5f);
  EXPECT_EQ(SaveUtils::GetString("f"), "2.5");

  SaveUtils::SetInt2("c", "k", 1);
  EXPECT_TRUE(SaveUtils::HasKey2("c", "k"));
  SaveUtils::DeleteKey2("c", "k");
  EXPECT_FALSE(SaveUtils::HasKey2("c", "k"));
  EXPECT_EQ(SaveUtils::GetInt2("c", "k", 4), 4);
}

// The store holds a float as the text the platform writes (7 significant digits) and reads back what
// the platform reads, in both the plain and the collection store, across a restart.
TEST_F(SaveUtilsTest, FloatsAreStoredAsThePlatformsTextsAndReadAsItReadsThem) {
  // Each value needs more than seven digits. 16777217 is 2^24 + 1, which a float can't hold, so it
  // is already 16777216 before it is written as 1.677722E+07. 12345678 is held exactly, yet its
  // text rounds it to 12345680.
  struct Written {
    float value;
    const char* text;
  } written[] = {
      {1.0f / 3.0f, "0.3333333"},
      {16777217.0f, "1.677722E+07"},
      {12345678.0f, "1.234568E+07"},
      {std::numeric_limits<float>::max(), "3.402823E+38"},
  };
  struct Read {
    const char* text;
    float value;
  } read[] = {
      {"1e-50", 0.0f},
      {"1,000", 1000.0f},
      {"\xE2\x88\x9E", std::numeric_limits<float>::infinity()},  // what earlier builds stored
  };
  // Builds keys such as "w0" and "r2". The prefix keeps the written and the read rows apart, as
  // both loops count from 0 in the same stores.
  auto key = [](const char* kind, size_t i) { return kind + std::to_string(i); };
  for (size_t i = 0; i < std::size(written); ++i) {
    SaveUtils::SetFloat(key("w", i), written[i].value);
    SaveUtils::SetFloat2("floats", key("w", i), written[i].value);
  }
  for (size_t i = 0; i < std::size(read); ++i) {
    // Stored as strings so that the exact text lands in the store without passing through the
    // float formatter. GetFloat then has to interpret it.
    SaveUtils::SetString(key("r", i), read[i].text);
    SaveUtils::SetString2("floats", key("r", i), read[i].text);
  }
  Restart();
  ASSERT_TRUE(StartSdk());
  for (size_t i = 0; i < std::size(written); ++i) {
    const Written& w = written[i];
    EXPECT_EQ(SaveUtils::GetString(key("w", i)), w.text);
    EXPECT_EQ(SaveUtils::GetString2("floats", key("w", i)), w.text);
    // Seven digits give back a nearby float, not always the same one.
    EXPECT_FLOAT_EQ(SaveUtils::GetFloat(key("w", i)), w.value) << w.text;
  }
  for (size_t i = 0; i < std::size(read); ++i) {
    const Read& r = read[i];
    // The default of -1 tells a text read as 0 from a text that was refused: "1e-50" must give 0,
    // which a default of 0 would also give after a failed parse.
    EXPECT_EQ(SaveUtils::GetFloat(key("r", i), -1.0f), r.value) << r.text;
    EXPECT_EQ(SaveUtils::GetFloat2("floats", key("r", i), -1.0f), r.value) << r.text;
  }
}

// ---- moving values of earlier app versions out of the preference store ----------------------------

TEST_F(SaveUtilsTest, NativeValueWinsOverALegacyCopyAndDeleteRemovesBoth) {
  SaveUtils::SetInt("level", 12);
  PlayerPrefs::SetInt("level", 3);
  EXPECT_EQ(SaveUtils::GetInt("level"), 12);
  // The read found a native value, so it had no reason to touch the legacy copy, which still holds
  // 3.
  EXPECT_EQ(PlayerPrefs::GetInt("level"), 3);
  EXPECT_TRUE(SaveUtils::HasKey("level"));
  // The delete has to clear both stores. If the legacy 3 stayed behind, the next GetInt would
  // migrate it and the deleted key would come back with an old value.
  SaveUtils::DeleteKey("level");
  EXPECT_FALSE(SaveUtils::HasKey("level"));
  EXPECT_FALSE(PlayerPrefs::HasKey("level"));
  EXPECT_EQ(SaveUtils::GetInt("level", -1), -1);
}

TEST_F(SaveUtilsTest, GameSideMigratesEachTypeOnItsFirstRead) {
  // The legacy store has no long or bool here: longs lie in it as decimal text and bools as ints.
  // The value -9000000000 is outside 32 bits, so it also checks that the text is parsed at full
  // width.
  PlayerPrefs::SetInt("i", 41);
  PlayerPrefs::SetString("l", "-9000000000");
  PlayerPrefs::SetString("bad_l", "12abc");
  PlayerPrefs::SetFloat("f", 1.25f);
  PlayerPrefs::SetString("s", "hello");
  PlayerPrefs::SetInt("b1", 1);
  PlayerPrefs::SetInt("b2", 2);

  EXPECT_EQ(SaveUtils::GetInt("i", 5), 41);  // even with compatible left false
  EXPECT_EQ(SaveUtils::GetLong("l"), -9000000000LL);
  EXPECT_EQ(SaveUtils::GetLong("bad_l", 77), 0);  // unreadable legacy text moves as 0
  EXPECT_EQ(SaveUtils::GetFloat("f"), 1.25f);
  EXPECT_EQ(SaveUtils::GetString("s"), "hello");
  EXPECT_TRUE(SaveUtils::GetBool("b1"));
  EXPECT_FALSE(SaveUtils::GetBool("b2", true));  // only 1 is true

  // Each read above must have moved its key, including "bad_l", whose text could not be parsed:
  // gone from the legacy store and present in the native one.
  for (const char* key : {"i", "l", "bad_l", "f", "s", "b1", "b2"}) {
    EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
    EXPECT_TRUE(sdk().MMContainsKey(key)) << key;
  }
  EXPECT_EQ(sdk().MMGetStringValue("f", ""), "1.25");
  // The 0 now comes from the native store. Had the failed parse not been saved, this second read
  // would return the default 77.
  EXPECT_EQ(SaveUtils::GetLong("bad_l", 77), 0);

  // A migrated value stays after a restart, with no legacy copy to fall back on.
  Restart();
  ASSERT_TRUE(StartSdk());
  EXPECT_EQ(SaveUtils::GetInt("i"), 41);
  EXPECT_TRUE(SaveUtils::HasKey("i"));
  EXPECT_FALSE(PlayerPrefs::HasKey("i"));
}

TEST_F(SaveUtilsTest, HasKeySeesTheLegacyStoreWithoutMigrating) {
  PlayerPrefs::SetInt("old", 1);
  EXPECT_TRUE(SaveUtils::HasKey("old"));
  EXPECT_FALSE(sdk().MMContainsKey("old"));
  EXPECT_TRUE(PlayerPrefs::HasKey("old"));
}

TEST_F(SaveUtilsTest, SdkSideMigratesOnlyWhenAsked) {
  PlayerPrefs::SetInt("acct", 3);
  EXPECT_FALSE(SdkSave::HasKey("acct"));
  // Without the flag the legacy 3 is invisible, so the default 7 comes back, and the plain delete
  // below leaves the legacy copy alone too.
  EXPECT_EQ(SdkSave::GetInt("acct", 7), 7);
  EXPECT_TRUE(PlayerPrefs::HasKey("acct"));
  SdkSave::DeleteKey("acct");
  EXPECT_TRUE(PlayerPrefs::HasKey("acct"));

  EXPECT_TRUE(SdkSave::HasKey("acct", true));
  // With the last argument true the read returns the legacy 3 and moves it, which is why the plain
  // HasKey afterwards finds the key.
  EXPECT_EQ(SdkSave::GetInt("acct", 7, true), 3);
  EXPECT_FALSE(PlayerPrefs::HasKey("acct"));
  EXPECT_TRUE(SdkSave::HasKey("acct"));

  PlayerPrefs::SetString("name", "n");
  PlayerPrefs::SetInt("flag", 1);
  PlayerPrefs::SetString("big", "5");
  EXPECT_EQ(SdkSave::GetString("name", "", true), "n");
  EXPECT_TRUE(SdkSave::GetBool("flag", false, true));
  EXPECT_EQ(SdkSave::GetLong("big", 0, true), 5);
  SdkSave::DeleteKey("name", true);
  EXPECT_FALSE(SdkSave::HasKey("name", true));
}

TEST_F(SaveUtilsTest, CollectionsNeverReadTheLegacyStore) {
  PlayerPrefs::SetInt("k", 4);
  // Covers a collection key joined into one name as well: neither "k" nor "c_k" may answer for key
  // "k" of collection "c".
  PlayerPrefs::SetInt("c_k", 4);
  EXPECT_EQ(SaveUtils::GetInt2("c", "k", 9), 9);
  EXPECT_FALSE(SaveUtils::HasKey2("c", "k"));
  EXPECT_TRUE(PlayerPrefs::HasKey("k"));
  EXPECT_TRUE(PlayerPrefs::HasKey("c_k"));
}

// With the start-up failed the native store drops writes: a legacy value must not vanish on a read.
TEST_F(StandInTest, LegacyValueStaysWhileTheNativeStoreIsUnreachable) {
  PlayerPrefs::SetInt("progress", 30);
  // The default comes back although a legacy 30 exists. Removing that copy now would lose the
  // progress, as there is nowhere to move it; the same read after start-up returns 30 and only
  // then clears it.
  EXPECT_EQ(SaveUtils::GetInt("progress", -1), -1);  // the facade has no bridge before start-up
  EXPECT_TRUE(PlayerPrefs::HasKey("progress"));
  ASSERT_TRUE(StartSdk());
  EXPECT_EQ(SaveUtils::GetInt("progress", -1), 30);
  EXPECT_FALSE(PlayerPrefs::HasKey("progress"));
}

}  // namespace
}  // namespace kastel::test
