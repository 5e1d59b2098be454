// The cross-promotion through the real executable: a player past the guides gets a message for a
// promoted app that is installed on the device; its panel opens by itself on the play page, a tap on
// its button grants the install reward, and the reward and the claim are on disk when the game quits.
// The next start ends the promotion and grants nothing again.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

std::string Value(const std::map<std::string, std::string>& store, const std::string& key) {
  auto it = store.find(key);
  return it == store.end() ? "(none)" : it->second;
}

TEST(CrossPromotionSessionTest, TheInstallRewardIsTakenOnceFromTheMessagesPanel) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile", store = profile + "/native.db";
  const std::string shots = std::filesystem::absolute("cross-promotion-shots").string();
  std::filesystem::create_directories(shots);
  const std::vector<std::string> base = {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile};
  auto run = [&](std::vector<std::string> extra, const std::string& err) {
    std::vector<std::string> argv = base;
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunProcess(argv, kEnv, dir.path() + "/" + err);
  };
  ProcessResult first = run({"--frames", "300"}, "err0.txt");
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_TRUE(MarkTutorialsSeen(store));
  nlohmann::json message = {{"id", "iam_cross_promo"},
                            {"title", "Another game from us"},
                            {"action", "game://crosspromotion?package=com.brelvo.tilequest"}};
  std::ofstream(profile + "/native.json", std::ios::trunc)
      << nlohmann::json{{"device", {{"installed_apps", {"com.brelvo.tilequest"}}}},
                        {"promotion", {{"in_app_messages", {{{"delay_ms", 2000}, {"message", message}}}}}}}
             .dump();
  auto before = ReadStore(store);

  std::ofstream(dir.path() + "/play.txt")
      << "waitobject btn_ok 40\nwait 2\nscreenshot " << shots << "/panel.png\ntapobject btn_ok\nwait 3\nscreenshot "
      << shots << "/claimed.png\n";
  ProcessResult play = run({"--script", dir.path() + "/play.txt"}, "err1.txt");
  ASSERT_EQ(play.status, 0) << play.err;
  EXPECT_EQ(play.err.find("script line"), std::string::npos) << play.err;
  auto after = ReadStore(store);
  EXPECT_EQ(Value(after, "IAMA_CrossPromotion_PackageID"), "com.brelvo.tilequest");
  EXPECT_EQ(Value(after, "IAMA_CrossPromotion_Claimed"), "1");
  EXPECT_EQ(std::stoi(Value(after, "Currency_Gems")), std::stoi(Value(before, "Currency_Gems")) + 50);

  // The next start: the taken reward ends the promotion, and the message is not delivered again.
  ProcessResult again = run({"--frames", "600"}, "err2.txt");
  ASSERT_EQ(again.status, 0) << again.err;
  auto later = ReadStore(store);
  EXPECT_EQ(Value(later, "IAMA_CrossPromotion_EndDate").rfind("1/1/0001", 0), 0u) << "no promotion runs";
  EXPECT_EQ(Value(later, "Currency_Gems"), Value(after, "Currency_Gems")) << "nothing granted twice";
}

}  // namespace
}  // namespace kastel::test
