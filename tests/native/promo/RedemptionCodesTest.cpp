/*
 * Checks gift codes kept in a cloud database file: when a claim is granted, and which answer a
 * refused one gets. Times are passed in as plain numbers, so the results don't depend on the
 * clock. Two tests fork processes that work on the same file, one to race for a last use and one
 * to run the operator's command. Both close the fixture's connection before forking and reopen it
 * to check what the other processes left behind.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness/Harness.h"
#include "native/LocalCloud.h"
#include "native/RedemptionCodes.h"

namespace kastel::test {
namespace {

using native::LocalCloud;
using native::RedemptionCodes;
using nlohmann::json;

// Flattens a reply into one comparable text: "ok:" plus the gift JSON, or the refusal code. A
// refusal without a code becomes "?".
std::string Answer(const json& reply) {
  if (reply.value("result", "") == "ok") return "ok:" + reply["data"]["gift"].dump();
  return reply.value("code", "?");
}

class RedemptionCodesTest : public ::testing::Test {
 protected:
  void SetUp() override { cloud.Open(path); }
  TempDir dir;
  // The member order matters: the path needs the folder to exist, and destruction in reverse order
  // lets go of the cloud before its folder is removed.
  std::string path = dir.path() + "/cloud.db";
  LocalCloud cloud;
  json gems = json::array({{{"name", "gems"}, {"num", 50}, {"target", ""}}});
};

TEST_F(RedemptionCodesTest, EachAccountClaimsOnceInsideTheWindow) {
  std::string why;
  // After the gifts come start, end, uses over all accounts and uses per account. Zero in the
  // first three sets no limit.
  ASSERT_TRUE(RedemptionCodes::Add(cloud, {"WINDOW", gems, 1000, 2000, 0, 1}, why)) << why;
  ASSERT_TRUE(RedemptionCodes::Add(cloud, {"TWICE", gems, 0, 0, 0, 2}, why)) << why;
  struct Case {
    const char* uid;
    const char* code;
    int64_t now;
    std::string answer;
  };
  // The rows share one cloud and run in order, so earlier claims count. The window includes its
  // start and excludes its end: 1999 is granted, 2000 is expired. Malformed and empty codes get
  // the same answer as unknown ones.
  const std::vector<Case> cases = {
      {"u1", "WINDOW", 999, "not_started"},
      {"u1", "WINDOW", 1000, "ok:" + gems.dump()},
      {"u1", "WINDOW", 1500, "claimed"},
      {"u2", "WINDOW", 1999, "ok:" + gems.dump()},
      {"u3", "WINDOW", 2000, "expired"},
      {"u1", "TWICE", 5, "ok:" + gems.dump()},
      {"u1", "TWICE", 5, "ok:" + gems.dump()},
      {"u1", "TWICE", 5, "claimed"},
      {"u1", "NOPE", 5, "not_exists"},
      {"u1", "bad code!", 5, "not_exists"},
      {"u1", "", 5, "not_exists"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Answer(RedemptionCodes::Claim(cloud, c.uid, c.code, c.now)), c.answer)
        << c.uid << " " << c.code << " @" << c.now;
}

TEST_F(RedemptionCodesTest, SampleCodesCoverEachAnswer) {
  // 100 days in milliseconds is 8,640,000,000, too big for 32 bits, hence the LL.
  RedemptionCodes::SeedIfEmpty(cloud, 100LL * 24 * 3600 * 1000);
  const int64_t now = 100LL * 24 * 3600 * 1000 + 1;
  // Only the "ok:" prefix is checked, which leaves the sample gift's contents free to change.
  EXPECT_EQ(Answer(RedemptionCodes::Claim(cloud, "u", "WELCOME", now)).rfind("ok:", 0), 0u);
  EXPECT_EQ(Answer(RedemptionCodes::Claim(cloud, "u", "SPRING-GIFT", now)), "expired");
  EXPECT_EQ(Answer(RedemptionCodes::Claim(cloud, "u", "NEXT-SEASON", now)), "not_started");
  EXPECT_EQ(Answer(RedemptionCodes::Claim(cloud, "u", "FIRST-100", now)), "max_limit");
  // A second seeding finds codes and leaves the claims alone.
  RedemptionCodes::SeedIfEmpty(cloud, now);
  EXPECT_EQ(Answer(RedemptionCodes::Claim(cloud, "u", "WELCOME", now)), "claimed");
}

TEST_F(RedemptionCodesTest, TheLastUseTakenByTwoProcessesGoesToOne) {
  std::string why;
  // One use over all accounts: either child may claim it, but not both.
  ASSERT_TRUE(RedemptionCodes::Add(cloud, {"LAST", gems, 0, 0, 1, 1}, why));
  // Closed before the fork so that the children don't inherit an open connection; each opens its
  // own.
  cloud.Close();
  std::vector<pid_t> children;
  for (const char* uid : {"left", "right"}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      LocalCloud mine;
      mine.Open(path);
      bool won = RedemptionCodes::Claim(mine, uid, "LAST", 10).value("result", "") == "ok";
      mine.Close();
      // _exit ends the child here, skipping the exit handlers copied from the parent. Running on,
      // it would repeat the rest of the test and delete the shared folder. The exit status carries
      // the result back, 0 for a win.
      _exit(won ? 0 : 1);
    }
    children.push_back(pid);
  }
  int winners = 0;
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 0) ++winners;
  }
  EXPECT_EQ(winners, 1);
  cloud.Open(path);
  // This account never claimed the code, so it is the overall limit that answers, not "claimed".
  EXPECT_EQ(Answer(RedemptionCodes::Claim(cloud, "third", "LAST", 10)), "max_limit");
}

// The operator's command adds a code to a cloud file the games use, and refuses a bad one.
TEST_F(RedemptionCodesTest, TheOperatorCommandAddsACode) {
  cloud.Close();
  // Runs the command in a child process and returns its exit status, or -1 if it didn't exit
  // normally.
  auto run = [&](const std::string& codeJson) {
    pid_t pid = fork();
    if (pid == 0) {
      if (!std::freopen("/dev/null", "w", stderr)) _exit(127);
      execl(KASTEL_CLOUD_EXE, KASTEL_CLOUD_EXE, path.c_str(), "code", codeJson.c_str(), static_cast<char*>(nullptr));
      // Reached only when execl fails, since on success it doesn't return.
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run(R"({"code":"SPRING","gifts":[{"name":"gems","num":50}],"end_ms":1000,"global_limit":5})"), 0);
  EXPECT_NE(run(R"({"code":"no way","gifts":[{"name":"gems","num":50}]})"), 0);
  EXPECT_NE(run(R"({"code":"EMPTY"})"), 0);
  cloud.Open(path);
  EXPECT_EQ(Answer(RedemptionCodes::Claim(cloud, "u", "SPRING", 999)), R"(ok:[{"name":"gems","num":50}])");
  // end_ms is exclusive here too: 999 was granted just above, 1000 is too late.
  EXPECT_EQ(Answer(RedemptionCodes::Claim(cloud, "v", "SPRING", 1000)), "expired");
  EXPECT_EQ(Answer(RedemptionCodes::Claim(cloud, "u", "EMPTY", 5)), "not_exists");
}

TEST_F(RedemptionCodesTest, OnlyUsableCodesAreAdded) {
  std::string why;
  EXPECT_FALSE(RedemptionCodes::Add(cloud, {"has space", gems, 0, 0, 0, 1}, why));
  EXPECT_FALSE(RedemptionCodes::Add(cloud, {"NOGIFT", json::array(), 0, 0, 0, 1}, why));
  // The code is 33 characters long, one of the ways to be refused besides a space or an empty gift
  // list.
  EXPECT_FALSE(RedemptionCodes::Add(cloud, {std::string(33, 'A'), gems, 0, 0, 0, 1}, why));
  EXPECT_TRUE(RedemptionCodes::Add(cloud, {"OK_1-a", gems, 0, 0, 0, 1}, why));
}

}  // namespace
}  // namespace kastel::test
