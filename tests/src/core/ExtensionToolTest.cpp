/*
 * Checks the ExtensionTool helpers that turn time spans, reward text, version strings, dates and
 * button types into display text, parsed values or sprites. Most tests are tables of inputs with
 * expected results, and failed parses matter as much as good ones because they must also reset
 * their output. The sprite test restarts the engine before each case since it changes the shared
 * asset catalog, and the version text test puts back the platform hook it replaces.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/model/LootTable.h"
#include "core/ExtensionTool.h"
#include "core/PlatformHooks.h"
#include "engine/assets/Assets.h"
#include "engine/render/Texture.h"
#include "harness/Harness.h"

namespace {

using engine::DateTime;
using engine::DateTimeKind;
using engine::DateTimeOffset;
using engine::TimeSpan;

class ExtensionToolTest : public kastel::test::EngineTest {};

TEST_F(ExtensionToolTest, FormatTimeFollowsItsSteps) {
  struct Case {
    TimeSpan span;
    const char* text;
  };
  // Three numbers are hours, minutes and seconds; four start with days. Zero units are left out,
  // so 1h 0m 5s reads "1h5s". Seconds are dropped once there are days, which turns one day and 30
  // seconds into "1d". Zero, negative and sub-second spans give an empty text.
  const Case cases[] = {
      {TimeSpan(0, 0, 0), ""},
      {TimeSpan(0, 0, -1), ""},
      {TimeSpan(1, 0, 0, 30), "1d"},
      {TimeSpan(0, 59, 59), "59m59s"},
      {TimeSpan(1, 0, 5), "1h5s"},
      {TimeSpan(2, 5, 0, 0), "2d5h"},
      {TimeSpan(1, 0, 30, 0), "1d30m"},
      {TimeSpan(5, 3, 0), "5h3m"},
      {TimeSpan(0, 3, 20), "3m20s"},
      {TimeSpan(0, 0, 45), "45s"},
      {TimeSpan::FromMilliseconds(900), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtensionTool::GetFormatTime(c.span, 0), c.text) << c.text;
  // With 1 as the second argument the seconds go, so "3m20s" becomes "3m".
  EXPECT_EQ(ExtensionTool::GetFormatTime(TimeSpan(0, 3, 20), 1), "3m");
}

TEST_F(ExtensionToolTest, RewardTexts) {
  MergeRewardItem r;
  EXPECT_TRUE(ExtensionTool::TryParseMergeRewardItem("Coins,10", r));
  EXPECT_EQ(r.name, "Coins");
  EXPECT_EQ(r.num, 10);
  EXPECT_TRUE(ExtensionTool::TryParseMergeRewardItem("Coins, 10", r));
  EXPECT_EQ(r.num, 10);
  // The same r is reused after a good parse, so the checks below prove that a failure clears both
  // fields instead of leaving Coins and 10 behind.
  for (const char* bad : {"Coins,10,2", ",10", "Coins,", "Coins,x", "Coins"}) {
    EXPECT_FALSE(ExtensionTool::TryParseMergeRewardItem(bad, r)) << bad;
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.num, 0);
  }
  MergeRewardItemPool pool;
  // The number after each comma is a weight, not an amount. "B,x" is skipped without failing the
  // pool, leaving A and C with a total of 3 + 5 = 8, and C's reward amount is 1.
  EXPECT_TRUE(MergeRewardItemPool::TryParse("p1", "A,3;B,x;C,5", pool));
  EXPECT_EQ(pool.poolID, "p1");
  ASSERT_EQ(pool.rewardItemsList.size(), 2u);
  EXPECT_EQ(pool.totalWeight, 8);
  EXPECT_EQ(pool.rewardItemsList[1].rewardItem.num, 1);
  // An empty list fails, but the pool ID is still written.
  EXPECT_FALSE(MergeRewardItemPool::TryParse("p2", "", pool));
  EXPECT_EQ(pool.poolID, "p2");

  EXPECT_EQ(ExtensionTool::GetShowPrefabName(MergeRewardItem("GEMS", 1)), "Icon_Reward_Gems");
  EXPECT_EQ(ExtensionTool::GetShowPrefabName(MergeRewardItem("Bread_3", 1)), "Bread_3");
  EXPECT_EQ(ExtensionTool::GetShowPrefabName(MergeRewardItem()), "");
}

TEST_F(ExtensionToolTest, AppVersions) {
  struct Case {
    const char* a;
    const char* b;
    bool ok;
    int result;
  };
  // Parts compare as numbers, so 1.10 is above 1.9 and "02" equals "2". When the shared parts are
  // equal the longer version wins, as with 1.2.0 over 1.2, but a fifth part is ignored.
  const Case cases[] = {
      {"1.10", "1.9", true, 1}, {"1.9", "1.10", true, -1},         {"1.a", "1.0", false, 0}, {"1.2.0", "1.2", true, 1},
      {"1.02", "1.2", true, 0}, {"1.2.3.4.9", "1.2.3.4", true, 0}, {"", "1", false, 0},      {"2", "2", true, 0},
  };
  for (const auto& c : cases) {
    // Starts at a value no comparison gives, so a failed parse is shown to write 0 rather than
    // leave the result alone.
    int r = 99;
    EXPECT_EQ(ExtensionTool::TryCompareAppVersion(c.a, c.b, r), c.ok) << c.a << " " << c.b;
    EXPECT_EQ(r, c.result) << c.a << " " << c.b;
  }
}

TEST_F(ExtensionToolTest, DateTests) {
  // The second argument plays the part of the current time, which keeps these checks independent
  // of the clock. The two instants are two minutes apart across midnight.
  DateTimeOffset lateNight(DateTime(2024, 3, 14, 23, 59, 0), TimeSpan(0));
  DateTimeOffset nextDay(DateTime(2024, 3, 15, 0, 1, 0), TimeSpan(0));
  EXPECT_FALSE(ExtensionTool::IsDateToday(lateNight, nextDay));
  EXPECT_TRUE(ExtensionTool::IsDateBeforeToday(lateNight, nextDay));
  // The same instant seen in another offset is still the same UTC day.
  DateTimeOffset shifted(DateTime(2024, 3, 15, 5, 59, 0), TimeSpan(6, 0, 0));
  // 05:59 on the 15th at six hours ahead is 23:59 UTC on the 14th.
  EXPECT_TRUE(ExtensionTool::IsDateToday(lateNight, shifted));
  EXPECT_TRUE(ExtensionTool::IsTheSameMonth(lateNight, nextDay));

  // Weeks run from Sunday to Saturday: the 16th and 17th are neighbours in different weeks, while
  // the 17th and 23rd share one. Two default dates are not in the same week although they are
  // equal.
  DateTimeOffset saturday(DateTime(2024, 3, 16, 10, 0, 0), TimeSpan(0));
  DateTimeOffset sunday(DateTime(2024, 3, 17, 10, 0, 0), TimeSpan(0));
  DateTimeOffset nextSaturday(DateTime(2024, 3, 23, 10, 0, 0), TimeSpan(0));
  EXPECT_FALSE(ExtensionTool::IsTheSameWeek(saturday, sunday));
  EXPECT_TRUE(ExtensionTool::IsTheSameWeek(sunday, nextSaturday));
  EXPECT_FALSE(ExtensionTool::IsTheSameWeek(DateTimeOffset(), DateTimeOffset()));

  DateTimeOffset now = DateTimeOffset::UtcNow();
  // The present instant itself counts as already reached; one second later does not. The exact
  // 90.0 below relies on the clock not moving on between these calls.
  EXPECT_TRUE(ExtensionTool::IsDateSmallerThanNow(now));
  EXPECT_FALSE(ExtensionTool::IsDateSmallerThanNow(now.AddSeconds(1)));
  EXPECT_EQ(ExtensionTool::RemainTime(now.AddSeconds(90)).TotalSeconds(), 90.0);
  EXPECT_LT(ExtensionTool::RemainTime(now.AddSeconds(-5)).TotalSeconds(), 0.0);
}

// Button sprites come from the shipped atlas through the asset loader; a name the atlas lacks, or
// no atlas at all, answers nothing.
TEST_F(ExtensionToolTest, ButtonSpritesComeFromTheAtlas) {
  struct Case {
    const char* name;
    std::vector<std::string> atlas;                            // empty: the shipped one
    bool present = true;                                       // false: no atlas under the key
    std::vector<std::pair<MergeUIBtnType, const char*>> want;  // null: nothing
  } const cases[] = {
      {"shipped",
       {},
       true,
       {{MergeUIBtnType::Red3, "BtnRed3"},
        {MergeUIBtnType::Purple3, "BtnPerple3"},
        {static_cast<MergeUIBtnType>(40), "BtnGreen2"}}},
      {"lacking", {"BtnBlue0"}, true, {{MergeUIBtnType::Blue0, "BtnBlue0"}, {MergeUIBtnType::Red3, nullptr}}},
      {"missing", {}, false, {{MergeUIBtnType::Red3, nullptr}}},
  };
  for (auto& c : cases) {
    // Drops the catalog entry added by the previous case, so the first case and any later one
    // start from the shipped catalog.
    Restart();
    // The shipped case leaves the catalog alone. The others add an entry under the atlas key:
    // either an atlas with just the listed sprites, or a data entry whose file does not exist.
    if (!c.atlas.empty() || !c.present) {
      engine::assets::CatalogEntry e;
      e.key = "ProfileBtnSprite";
      e.type = c.present ? engine::assets::AssetType::Atlas : engine::assets::AssetType::Data;
      e.path = c.present ? "" : "data/NoSuch.json";
      e.sprites = c.atlas;
      engine::assets::Loader::catalog().Add(e);
    }
    for (auto& [type, sprite] : c.want) {
      auto got = ExtensionTool::GetBtnSprite(type);
      if (!sprite) {
        EXPECT_EQ(got, nullptr) << c.name;
      } else {
        ASSERT_NE(got, nullptr) << c.name << " " << sprite;
        EXPECT_EQ(got->name, sprite) << c.name;
        // A matching name is not enough, since the sprite must also be a real one and not a
        // placeholder.
        EXPECT_FALSE(got->placeholder) << c.name << " " << sprite;
      }
    }
  }
}

TEST_F(ExtensionToolTest, IdsNamesAndColours) {
  std::string a = ExtensionTool::GenerateUniqueID(), b = ExtensionTool::GenerateUniqueID();
  // The ID is the time in milliseconds followed by 32 characters. Reading the time again here
  // matches only while the clock stands still, and then a and b can differ only in those 32.
  std::string ms = std::to_string(DateTimeOffset::UtcNow().ToUnixTimeMilliseconds());
  EXPECT_EQ(a.substr(0, ms.size()), ms);
  EXPECT_EQ(a.size(), ms.size() + 32);
  EXPECT_NE(a, b);
  EXPECT_TRUE(ExtensionTool::IsNumeric("0123"));
  EXPECT_FALSE(ExtensionTool::IsNumeric("12a"));
  EXPECT_FALSE(ExtensionTool::IsNumeric(""));
  // This spelling is the sprite's name in the shipped atlas, so changing it in the code alone
  // would make the lookup fail.
  EXPECT_EQ(ExtensionTool::BtnSpriteName(MergeUIBtnType::Purple3), "BtnPerple3");
  EXPECT_EQ(ExtensionTool::BtnSpriteName(MergeUIBtnType::Blue0), "BtnBlue0");
  // A value outside the enum falls back to the green sprite.
  EXPECT_EQ(ExtensionTool::BtnSpriteName(static_cast<MergeUIBtnType>(40)), "BtnGreen2");
  EXPECT_EQ(ExtensionTool::GetUIBtnLabelEffectColor(MergeUILabelType::Red2),
            engine::Color(10 / 255.0f, 99 / 255.0f, 5 / 255.0f));
  EXPECT_EQ(ExtensionTool::GetUIBtnLabelEffectColor(MergeUILabelType::Cyan),
            engine::Color(83 / 255.0f, 101 / 255.0f, 131 / 255.0f));
  auto& hooks = core::PlatformHooks::Get();
  auto saved = hooks.getConfigValue;
  // Answers for key 9 and gives an empty text otherwise, so asking for a different key would lose
  // the version. The hooks are shared, hence the restore at the end.
  hooks.getConfigValue = [](int32_t k) { return k == 9 ? std::string("1.4.2") : std::string(); };
  EXPECT_EQ(ExtensionTool::GetVersionInfo(), "LinuxPlayer v1.4.2");
  hooks.getConfigValue = saved;
}

}  // namespace
