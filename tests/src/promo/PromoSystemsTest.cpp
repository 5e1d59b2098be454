/*
 * Checks the promotion systems without their screens: a loading picture's record is parsed from
 * the SDK's text, a remote gift is filled from the cached remote value, and the cross-promotion
 * singleton is asked for its timing, cards, pictures and texts. The loading and flick tests are
 * plain tables of inputs and results. The others run on the game fixture and talk to singletons
 * that carry state from one read to the next, so the order of steps inside a test is part of what
 * it checks.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../game/GameTestSupport.h"
#include "core/TimerSystem.h"
#include "promo/CrossPromotionSystem.h"
#include "promo/LoadingPromotionSystem.h"
#include "promo/RemoteGiftSystem.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SaveUtils.h"

namespace kastel::test {
namespace {

using Torvel::Common::AppInfo;
using Torvel::Common::BottomFlickSnap;
using Torvel::Common::CrossPromotionSystem;

// One SDK text and the record expected from it. The fields after ok are compared only when ok is
// true, so the refused rows just fill them with zeros.
struct LoadingCase {
  const char* text;
  bool ok;
  bool gif;
  int width, height;
  float anchorY, pivotY;
};

TEST(LoadingPromotionTest, TheSdkTextReadsIntoOnePromotion) {
  // Row one shows the defaults for absent keys: no size, anchor_y 0.6 and pivot_y 0.5. The GIF
  // test looks at the ending with its case, so ".GIF" counts as a still picture. The key "x" is
  // ignored and leaves anchor_x at 0, while a width given as a word refuses the text as a whole.
  const std::vector<LoadingCase> cases = {
      {R"({"icon_path":"https://x/a.gif","package_name":"com.a"})", true, true, 0, 0, 0.6f, 0.5f},
      {R"({"icon_path":"https://x/a.GIF","package_name":"com.a"})", true, false, 0, 0, 0.6f, 0.5f},
      {R"({"icon_path":"https://x/a.png","width":300,"height":200,"anchor_y":0.2,"pivot_y":1,"x":5})", true, false, 300,
       200, 0.2f, 1.0f},
      {R"({"icon_path":"a.gif","width":"wide"})", false, false, 0, 0, 0, 0},
      {"null", false, false, 0, 0, 0, 0},
      {"not json", false, false, 0, 0, 0, 0},
      {"", false, false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh system for each row, so that a flag or record left by the row before can't pass for
    // this one's.
    LoadingPromotionSystem s;
    s.ParsePackage(c.text);
    EXPECT_EQ(s.InitSuccess, c.ok);
    if (!c.ok) continue;
    ASSERT_TRUE(s.PackageInfoDict);
    EXPECT_EQ(s.PackageInfoDict->IsGif(), c.gif);
    EXPECT_EQ(s.PackageInfoDict->width, c.width);
    EXPECT_EQ(s.PackageInfoDict->height, c.height);
    EXPECT_FLOAT_EQ(s.PackageInfoDict->anchor_x, 0);
    EXPECT_FLOAT_EQ(s.PackageInfoDict->anchor_y, c.anchorY);
    EXPECT_FLOAT_EQ(s.PackageInfoDict->pivot_y, c.pivotY);
  }
  // An empty text after a good one clears the flag and keeps the earlier record.
  LoadingPromotionSystem s;
  s.ParsePackage(R"({"icon_path":"https://x/a.png","package_name":"com.a"})");
  s.ParsePackage("");
  EXPECT_FALSE(s.InitSuccess);
  ASSERT_TRUE(s.PackageInfoDict);
  EXPECT_EQ(s.PackageInfoDict->package_name, "com.a");
}

class RemoteGiftTest : public GameTest {
 protected:
  // Puts the raw text straight into the remote config cache and has the singleton load it, with no
  // fetch involved. Calls build on each other: whatever a text leaves out or spells wrongly may
  // still hold the value of an earlier Read.
  void Read(const std::string& value) {
    Torvel::RemoteConfig::RemoteConfigSystem::remoteConfigCacheDict()["push_gift"] = value;
    RemoteGiftSystem::Instance().LoadRemoteConfig();
  }
  // A date as text, counted from the timer system's own clock so that it moves with the game's
  // time. Date(-1) lies 3600 seconds in the past.
  static std::string Date(double hoursFromNow) {
    return Torvel::Timer::TimerSystem::UtcNow().AddSeconds(hoursFromNow * 3600).ToString();
  }
};

TEST_F(RemoteGiftTest, TheRemoteValueSwitchesTimesAndFillsTheGift) {
  auto& g = RemoteGiftSystem::Instance();
  // Items are judged one by one: the fractional 2.5, the empty name and the bare "junk" are
  // dropped without spoiling the rest, and the count "7" is read as a number. That leaves 50 gems
  // and 7 energy.
  Read(R"({"show": true, "end_timeS": ")" + Date(1) +
       R"(", "items": [{"name": "gems", "count": 50}, {"name": "coins", "count": 2.5}, {"name": "", "count": 1},
       {"name": "energy", "count": "7"}, "junk"]})");
  EXPECT_TRUE(g.Remote_IsOpen);
  EXPECT_EQ(g.Remote_Rewards, (std::vector<MergeRewardItem>{{"gems", 50}, {"energy", 7}}));
  EXPECT_TRUE(g.GetIsPop());
  // Read again after a cloud restore: the same items, not twice as many.
  g.InitRemoteGiftSystem();
  EXPECT_EQ(g.Remote_Rewards.size(), 2u);

  // Off: the earlier items stay; a date that does not read keeps the earlier one.
  Read(R"({"show": false, "items": []})");
  EXPECT_FALSE(g.Remote_IsOpen);
  EXPECT_EQ(g.Remote_Rewards.size(), 2u);
  // The switch is also taken as text in capitals. Since "soon" can't be read, the end is still the
  // one set an hour ahead by the first Read, which is why the gift can pop.
  Read(R"({"show": "TRUE", "start_timeS": ")" + Date(5) + R"(", "end_timeS": "soon"})");
  EXPECT_TRUE(g.Remote_IsOpen);
  EXPECT_TRUE(g.GetIsPop()) << "a start in the future does not matter";
  Read(R"({"show": "true", "end_timeS": ")" + Date(-1) + R"("})");
  EXPECT_FALSE(g.GetIsPop());
  Read("not json");
  EXPECT_TRUE(g.Remote_IsOpen) << "an unreadable value changes nothing";
}

TEST_F(RemoteGiftTest, TheShippedDefaultsHoldAGift) {
  // With nothing cached under the key, the load falls back to the shipped default value.
  Torvel::RemoteConfig::RemoteConfigSystem::remoteConfigCacheDict().erase("push_gift");
  auto& g = RemoteGiftSystem::Instance();
  g.LoadRemoteConfig();
  EXPECT_TRUE(g.Remote_IsOpen);
  EXPECT_EQ(g.Remote_Rewards, (std::vector<MergeRewardItem>{{"gems", 60}, {"energy", 30}, {"coins", 500}}));
  EXPECT_GT(g.Remote_EndTime, g.Remote_StartTime);
}

class ResumePromotionTest : public GameTest {
 protected:
  // Sets the game's own id first and then parses the stored configuration again, so that whatever
  // the parse derives from the id follows the new one. It returns the same singleton on each call,
  // so a reference taken earlier sees the change too.
  CrossPromotionSystem& Sys(const std::string& ownId = "com.brelvo.kastel") {
    auto& s = CrossPromotionSystem::Instance();
    s._currentAppID = ownId;
    s.Parse(s._configJson);
    return s;
  }
};

TEST_F(ResumePromotionTest, TheSheetWaitsSixHoursAfterInstallThenFiveMinutesAfterEachShow) {
  auto& s = Sys();
  ASSERT_TRUE(s.InitSuccess);
  // This question has a side effect: the first time, it saves the moment of install under
  // ResumePromotion_FirstEnter, and the six hours run from there. 21590 seconds later is still too
  // early, and 20 more make 21610, past the 21600 needed.
  EXPECT_FALSE(s.CanShowResumePromotion()) << "the first check only notes the install";
  EXPECT_TRUE(SaveUtils::HasKey(CrossPromotionSystem::ResumePromotion_FirstEnter));
  Advance(6 * 3600 - 10, 1.0);
  EXPECT_FALSE(s.CanShowResumePromotion());
  Advance(20, 1.0);
  EXPECT_TRUE(s.CanShowResumePromotion());
  // Showing the sheet starts the five-minute wait. After 299 seconds the answer is still no, and
  // at 301 it is yes, although the sheet was never closed here.
  s.ShowResumePromotionUI();
  EXPECT_TRUE(s.IsShowingResumePromotion());
  EXPECT_FALSE(s.CanShowResumePromotion());
  Advance(299, 1.0);
  EXPECT_FALSE(s.CanShowResumePromotion());
  Advance(2, 1.0);
  EXPECT_TRUE(s.CanShowResumePromotion());
}

TEST_F(ResumePromotionTest, TheGameNeverPromotesItself) {
  auto& s = Sys();
  AppInfo own;
  ASSERT_TRUE(s.TryGetCurrentAppInfo(own));
  EXPECT_EQ(own.android, "com.brelvo.kastel");
  auto cards = s.GetShowResumePromotionAppInfo();
  ASSERT_TRUE(cards);
  // The list holds ten apps, as the empty id shows at the end of this test, and leaving out the
  // game's own gives nine.
  EXPECT_EQ(cards->size(), 9u);
  std::set<std::string> ids;
  for (auto& a : *cards) ids.insert(a.android);
  EXPECT_FALSE(ids.count("com.brelvo.kastel"));
  for (auto& a : s.GetShowMoreGameAppInfo()) EXPECT_NE(a.android, "com.brelvo.kastel");
  EXPECT_EQ(s.GetShowMoreGameAppInfo().size(), 4u);
  // Matched by the iOS id as well.
  auto& byIos = Sys("1650000001");
  ASSERT_TRUE(byIos.TryGetCurrentAppInfo(own));
  EXPECT_EQ(own.android, "com.brelvo.kastel");
  // Without an own id nothing is taken out.
  auto& whole = Sys("");
  EXPECT_FALSE(whole.TryGetCurrentAppInfo(own));
  EXPECT_EQ(whole.GetShowResumePromotionAppInfo()->size(), 10u);
}

TEST_F(ResumePromotionTest, PicturesAndTextsFollowTheListAndTheDeviceLanguage) {
  auto& s = Sys();
  EXPECT_EQ(s.GetCrossPromoteBannerUrl("com.brelvo.tilequest"),
            "https://promo.brelvo.example/textures/tilequest_banner.png");
  // The same tile game as above, found this time by its iOS id: the picture lookups take either
  // one.
  EXPECT_EQ(s.GetCrossPromoteBgUrl("1650000002"), "https://promo.brelvo.example/textures/tilequest_bg.jpg");
  EXPECT_EQ(s.GetCrossPromoteBannerUrl("com.brelvo.skyfarm"), "") << "no more-games pictures";
  EXPECT_EQ(s.GetCrossPromoteIconUrl(""), "");
  EXPECT_EQ(s.GetCrossPromoteIconUrl("com.nobody"), "");

  struct Lang {
    const char* culture;
    const char* text;
  };
  // Adds a key with just two languages. The culture has to match exactly for Chinese: zh-TW
  // doesn't borrow the zh-CN text but falls back to English, as de-DE does.
  s._crossPromotionInfo.localize["two"] = {{"en", "Hello"}, {"zh-CN", "你好"}};
  for (const Lang& l : std::vector<Lang>{{"zh-TW", "Hello"}, {"zh-CN", "你好"}, {"de-DE", "Hello"}}) {
    s.deviceCulture = l.culture;
    EXPECT_EQ(s.GetLocalizedText("two"), l.text) << l.culture;
  }
  s.deviceCulture = "ja-JP";
  EXPECT_EQ(s.GetLocalizedText("play_now"), "今すぐプレイ");
  EXPECT_EQ(s.GetLocalizedText("mysticmatch_name"), "mysticmatch_name") << "a key without texts shows itself";
  EXPECT_EQ(s.GetLocalizedText(""), "");
}

TEST(ResumeFlickTest, AFlickMovesOneCardAndWraps) {
  struct Case {
    int current;
    float dx;
    int count;
    int target;
  };
  // Only the sign of the drag counts, not its length: right goes to the previous card, left to the
  // next, wrapping at both ends. A single card wraps onto itself, and with no cards the result is
  // -1, which is not an index.
  const std::vector<Case> cases = {
      {0, 50, 5, 4},                                // the first card dragged right: the last
      {4, -50, 5, 0},                               // the last dragged left: the first
      {2, -1, 5, 3},  {2, 1, 5, 1},  {2, 0, 5, 2},  // a drag that ends where it began stays
      {0, 0, 5, 0},   {0, 10, 1, 0}, {0, 10, 0, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BottomFlickSnap::FlickTarget(c.current, c.dx, c.count), c.target)
        << c.current << " " << c.dx << " of " << c.count;
}

}  // namespace
}  // namespace kastel::test
