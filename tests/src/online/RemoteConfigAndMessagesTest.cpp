/*
 * Checks how values and messages from the native side reach the game: config reads with their
 * defaults and cache, reward lists, and game messages split into a type and its data. Both
 * fixtures install the online services and run the start-up first, because native notices arrive
 * through the listener that the start-up subscribes. The recorded bridge calls then show whether a
 * read was answered from the cache and whether an address was opened.
 */
#include <set>

#include <gtest/gtest.h>

#include "OnlineTestSupport.h"
#include "core/StartupSteps.h"
#include "engine/Random.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/GameMessageUtil.h"
#include "sdk/NuvaSdkListener.h"
#include "sdk/OnlineServices.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SdkHooks.h"

namespace kastel::test {
namespace {

using nlohmann::json;
using Torvel::RemoteConfig::RemoteConfigGroupReward;
using Torvel::RemoteConfig::RemoteConfigSystem;

class RemoteConfigTest : public OnlineTest {
 protected:
  void BeforeInstall() override {
    // The operator's values over the shipped defaults ("reward_ads_times" 25, "offer_wall_enabled" 0).
    PatchProfileFile("remote_config.json", R"({
      "reward_ads_times": 40, "ad_energy": "3", "bad_int": "abc", "float_num": 2.5, "big": 3000000000,
      "BannerAD": "on", "group_box": ["a", "b", "c"], "group_empty": [], "group_bad": "not json",
      "box_plain": ["x"]})");
  }
  void SetUp() override {
    OnlineTest::SetUp();
    Torvel::OnlineServices::Install();
    ASSERT_TRUE(StartSdk());
  }
  // Counts the reads that crossed the bridge. A read answered from the cache leaves no call, so an
  // unchanged count means a cache hit.
  size_t NativeReads(const std::string& key) {
    size_t n = 0;
    for (auto& a : CallsOf("getRemoteConfigString")) n += a[0] == key;
    return n;
  }
};

// Each default differs from the value stored, so a fallback can be told from a real read. 2.5 is
// not cut to 2 but gives the default 4, and 3000000000 is above 2147483647, so it gives 6 rather
// than a wrapped number.
TEST_F(RemoteConfigTest, IntegerReadsWithTheCallersDefault) {
  struct Case {
    const char* key;
    int32_t def, want;
  } const cases[] = {
      {"reward_ads_times", 0, 40},   // the profile's value wins over the default
      {"offer_wall_enabled", 9, 0},  // present and 0: 0, not the default
      {"ad_energy", 9, 3},           // a text holding a whole number
      {"absent_key", 7, 7},         {"bad_int", 5, 5}, {"float_num", 4, 4}, {"big", 6, 6},  // out of the 32-bit range
      {"group_box", 2, 2},
  };
  for (auto& c : cases) EXPECT_EQ(RemoteConfigSystem::GetRemoteConfig_Int(c.key, c.def), c.want) << c.key;
}

TEST_F(RemoteConfigTest, CacheUntilFreshValuesArrive) {
  // Drops the calls made during start-up, so the exact counts below cover this test alone.
  ClearCalls();
  EXPECT_EQ(RemoteConfigSystem::GetRemoteConfig_Int("ad_energy"), 3);
  EXPECT_EQ(RemoteConfigSystem::GetRemoteConfig_Int("ad_energy"), 3);
  EXPECT_EQ(NativeReads("ad_energy"), 1u);
  // An integer read then as text: its decimal text.
  EXPECT_EQ(RemoteConfigSystem::GetRemoteConfig_String("reward_ads_times"), "40");
  // The read as text must not spoil the cached value for later integer reads.
  EXPECT_EQ(RemoteConfigSystem::GetRemoteConfig_Int("reward_ads_times"), 40);
  EXPECT_EQ(RemoteConfigSystem::GetRemoteConfig_String("BannerAD"), "on");
  // A key the native side lacks is asked for on every read.
  EXPECT_EQ(RemoteConfigSystem::GetRemoteConfig_String("nothing"), "");
  EXPECT_EQ(RemoteConfigSystem::GetRemoteConfig_String("nothing"), "");
  EXPECT_EQ(NativeReads("nothing"), 2u);

  std::vector<std::string> changed;
  RemoteConfigSystem::Instance().remoteConfigChangeCallbacks["BannerAD"] = [&](const std::string& k) {
    changed.push_back(k);
  };
  // The start-up subscribed the system: the native notice empties the cache.
  Torvel::NuvaSdkListener::Instance()->onRemoteConfigPrepared();
  // The callback runs on the notice even though the profile, and so the value "on", has not
  // changed.
  EXPECT_EQ(changed, std::vector<std::string>{"BannerAD"});
  // Three keys had been read with success before the notice, so a single entry shows that the old
  // ones were dropped. The next read of ad_energy therefore crosses the bridge a second time.
  EXPECT_EQ(RemoteConfigSystem::remoteConfigCacheDict().size(), 1u);
  RemoteConfigSystem::GetRemoteConfig_Int("ad_energy");
  EXPECT_EQ(NativeReads("ad_energy"), 2u);
}

TEST_F(RemoteConfigTest, RewardGroups) {
  engine::Random::InitState(7);
  auto& groups = RemoteConfigGroupReward::Instance();
  std::set<std::string> drawn;
  // With three entries, 60 even draws miss one of them with a chance below one in a billion, and
  // the fixed seed makes the outcome repeat. A failed draw would show up as "?" in the set.
  for (int i = 0; i < 60; ++i) drawn.insert(groups.TryGetOneInGroupReward_ByRandom("group_box").value_or("?"));
  EXPECT_EQ(drawn, (std::set<std::string>{"a", "b", "c"}));
  const auto* list = groups.TryGetGroupRewardList("group_box");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(*list, (std::vector<std::string>{"a", "b", "c"}));
  // An empty list, a text that is not JSON and a missing key all give no group. box_plain holds a
  // good list, so its refusal rests on its name, which lacks the "group_" start.
  for (const char* none : {"group_empty", "group_bad", "group_absent", "box_plain"}) {
    EXPECT_EQ(groups.TryGetGroupRewardList(none), nullptr) << none;
    EXPECT_FALSE(groups.TryGetOneInGroupReward_ByRandom(none)) << none;
  }
}

class GameMessageTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    Torvel::OnlineServices::Install();
    ASSERT_TRUE(StartSdk());
  }
};

// The message is cut at the first bar only, so "q=a|b" keeps its own. The type must match in case
// while the scheme need not, and a scheme with nothing after it is refused.
TEST_F(GameMessageTest, PromoteOpensOnlyWebAddresses) {
  struct Case {
    const char* text;
    const char* opened;  // null: nothing opened
  } const cases[] = {
      {"promote|https://example.com/a", "https://example.com/a"},
      {"promote|http://example.com", "http://example.com"},
      {"promote|HTTPS://EXAMPLE.COM", "HTTPS://EXAMPLE.COM"},
      {"promote|https://a.com/?q=a|b", "https://a.com/?q=a|b"},
      {"promote|", nullptr},
      {"|https://example.com", nullptr},
      {"Promote|https://example.com", nullptr},
      {"promote|javascript:alert(1)", nullptr},
      {"promote|file:///etc/passwd", nullptr},
      {"promote|market://details?id=x", nullptr},
      {"promote|https://", nullptr},
      {"promote https://example.com", nullptr},
      {"", nullptr},
  };
  for (auto& c : cases) {
    // Without this, an address opened by an earlier row would count for the current one.
    ClearCalls();
    // As the native side delivers it: through the listener, which the start-up subscribed.
    Torvel::NuvaSdkListener::Instance()->onGameMessage(c.text);
    auto opened = CallsOf("openUrl");
    if (c.opened) {
      ASSERT_EQ(opened.size(), 1u) << c.text;
      EXPECT_EQ(opened[0][0], c.opened);
    } else {
      EXPECT_TRUE(opened.empty()) << c.text;
    }
  }
}

TEST_F(GameMessageTest, HandlersByTypeRunOnceEachAndSurviveAFailingOne) {
  using Torvel::GameMessage::GameMessageUtil;
  GameMessageUtil::Init();  // a second start-up subscribes nothing more
  std::vector<std::string> got;
  // The throwing handler and the empty one stand before the good one, so reaching the last proves
  // that neither stops the round.
  GameMessageUtil::EventDict()["gift"] = {[](const std::string&) { throw std::runtime_error("boom"); }, nullptr,
                                          [&](const std::string& d) { got.push_back(d); }};
  Torvel::NuvaSdkListener::Instance()->onGameMessage("gift|a|b");
  // One entry, not two: a second subscription by the extra Init would have delivered the message
  // twice.
  EXPECT_EQ(got, std::vector<std::string>{"a|b"});
}

// The loader reaches the cloud layer and the play-time helper through its hooks.
TEST_F(GameMessageTest, LoaderHooksReachTheOnlineServices) {
  // Calling an empty std::function throws, so the hook is checked before its use below.
  ASSERT_TRUE(Torvel::SdkHooks::Get().signInAuto);
  core::StartupSteps::Step("SDKHelper.Instance");
  EXPECT_NE(engine::GameObject::Find("SDKHelper"), nullptr);
  core::StartupSteps::Step("FirebaseSystem.InitSystem");
  std::string result;
  // Success and failure both write to result, so the wait ends either way and the comparison then
  // shows the error text.
  Torvel::SdkHooks::Get().signInAuto([&](const std::string& r) { result = r; },
                                     [&](int32_t, const std::string& m) { result = m; });
  ASSERT_TRUE(RunUntil([&] { return !result.empty(); }, 3.0));
  EXPECT_EQ(result, "NeedCheckCloudData");
  EXPECT_FALSE(Torvel::Firebase::FirebaseSystem::Instance().FirebaseID().empty());
}

}  // namespace
}  // namespace kastel::test
