// What the game asks of the platform by name is answered by the desktop stand-in: every bridge
// method the SDK door sends or reads, and every cloud function the game calls.
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "SourceScan.h"
#include "harness/NativeTest.h"
#include "native/CloudFunctions.h"
#include "native/StandIn.h"

namespace kastel::test {
namespace {

class NativeCallsWalkTest : public NativeTest {};

TEST_F(NativeCallsWalkTest, EveryBridgeMethodTheGameCallsHasAHandler) {
  native::StandIn* standIn = native::StandIn::Current();
  ASSERT_NE(standIn, nullptr);
  const auto uses = ScanSourcesWhere(
      std::regex(R"re(\b(?:Send|Read|SendGuarded|ReadGuarded|NativeBridge::Call)\(\s*"([A-Za-z_0-9]+)")re"),
      [](const std::string& file) { return file.rfind("sdk/", 0) == 0; });
  std::set<std::string> seen;
  for (auto& u : uses)
    if (seen.insert(u.name).second)
      EXPECT_TRUE(standIn->Answers(u.name))
          << "native method " << u.name << " (" << u.where << ") has no stand-in handler";
  // The scan found the door's calls: purchases, adverts and the cloud are among them.
  for (const char* name : {"pay", "consumePurchase", "showRewardAd", "setFirestore", "cloudfunction", "mmSetIntValue"})
    EXPECT_TRUE(seen.count(name)) << name << " was not found in the code";
}

TEST_F(NativeCallsWalkTest, EveryCloudFunctionTheGameCallsHasAHandler) {
  const auto uses =
      ScanSources(std::regex(R"re((?:ExecuteCloudFunctionAsync|CloudFunction|Send)\(\s*"([a-z]+-[a-z_]+)")re"));
  std::set<std::string> seen;
  for (auto& u : uses)
    if (seen.insert(u.name).second)
      EXPECT_NE(native::CloudFunctions::Find(u.name), nullptr)
          << "cloud function " << u.name << " (" << u.where << ") has no stand-in handler";
  // The teams' calls and the two admin calls.
  for (const char* name :
       {"league-init", "league-join", "league-helps_claim", "admin-claim_cdk", "admin-send_rate_feedback"})
    EXPECT_TRUE(seen.count(name)) << name << " was not found in the code";
}

}  // namespace
}  // namespace kastel::test
