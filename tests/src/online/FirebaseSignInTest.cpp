#include <optional>

#include <gtest/gtest.h>

#include "OnlineTestSupport.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/NuvaSdkListener.h"
#include "sdk/SaveData/SaveUtils.h"

namespace kastel::test {
namespace {

using Torvel::Firebase::FirebaseSystem;

// What one account operation answered.
struct Outcome {
  // The text handed to the success callback; empty as long as that callback has not run.
  std::optional<std::string> success;
  // Code and message for a sign-in, provider id and message for an unlink.
  std::optional<std::pair<std::string, std::string>> failure;
  bool answered() const { return success || failure; }
};

class SignInTest : public OnlineTest {
 protected:
  void BeforeInstall() override {
    // Password hashing kept cheap; a Play Games player for linking.
    PatchProfileFile(
        "native.json",
        R"({"sign_in": {"password_iterations": 1000, "play_games_id": "pg-1", "play_games_name": "Ann"}})");
  }
  void SetUp() override {
    OnlineTest::SetUp();
    ASSERT_TRUE(StartSdk());
    fb().InitSystem();
    // Set before any sign-in, so the counter also sees the action that follows the first one.
    fb().SetFirebaseConnectedCallback([this] { ++connectedActions; });
  }
  FirebaseSystem& fb() { return FirebaseSystem::Instance(); }

  // Ok and Fail keep a reference, so the Outcome must live until the operation has answered or can
  // no longer do so.
  Torvel::Firebase::SuccessCallBack Ok(Outcome& o) {
    return [&o](const std::string& r) { o.success = r; };
  }
  Torvel::Firebase::FailCallBack Fail(Outcome& o) {
    return [&o](const std::string& c, const std::string& m) { o.failure = std::make_pair(c, m); };
  }
  // False means that neither callback ran within 3 seconds.
  bool Wait(Outcome& o) {
    return RunUntil([&] { return o.answered(); }, 3.0);
  }
  // Let the connected action (10 ms after the answer) run.
  void Settle() { RunFrames(3); }

  // Signs in automatically and returns the account id.
  std::string AutoSignIn(const std::string& expected) {
    // The checks here are EXPECT and not ASSERT because a function that returns a value cannot use
    // the fatal form. A failed sign-in is compared as "<failed>", which makes the mismatch
    // readable, and the function still returns an id.
    Outcome o;
    fb().SignInAuto(Ok(o), Fail(o));
    EXPECT_TRUE(Wait(o));
    EXPECT_EQ(o.success.value_or("<failed>"), expected);
    Settle();
    return fb().FirebaseID();
  }

  int connectedActions = 0;
};

// The first account seen on a device is saved at once, but its cloud save must be compared before
// uploads open. After the restart the saved id equals the signed-in one, so the answer is plain
// "Success" and uploads are open without another check.
TEST_F(SignInTest, AutomaticSignInFirstOnThisDeviceThenSameAccountAfterRestart) {
  const std::string uid = AutoSignIn("NeedCheckCloudData");
  ASSERT_FALSE(uid.empty());
  EXPECT_EQ(Torvel::SaveData::SaveUtils::GetString(FirebaseSystem::kSaveFirebaseId), uid);
  EXPECT_EQ(connectedActions, 1);
  // Nothing may go up before the cloud save was compared.
  EXPECT_FALSE(fb().CanUploadCloudData());
  fb().SetCheckCloudDataFinish();
  EXPECT_TRUE(fb().CanUploadCloudData());

  // The restart needs the SDK and the system brought up again by hand, since SetUp ran only once.
  Restart();
  ASSERT_TRUE(StartSdk());
  fb().InitSystem();
  EXPECT_EQ(AutoSignIn("Success"), uid);
  EXPECT_TRUE(fb().CanUploadCloudData());
}

TEST_F(SignInTest, AnotherAccountForcesADownloadBeforeAnyUpload) {
  AutoSignIn("NeedCheckCloudData");
  const std::string first = fb().FirebaseID();
  standIn().accounts().SignOut();
  const std::string second = AutoSignIn("DownloadCloudDataForce");
  EXPECT_NE(second, first);
  // Finishing the comparison is not enough here: uploads stay closed until the forced download is
  // reported as done, so the new account's cloud save isn't overwritten with the old account's
  // data.
  fb().SetCheckCloudDataFinish();
  EXPECT_FALSE(fb().CanUploadCloudData());
  fb().SetDownloadCloudDataFinish(true);
  EXPECT_TRUE(fb().CanUploadCloudData());
  // The saved id moves only with a forced save after the download.
  EXPECT_EQ(Torvel::SaveData::SaveUtils::GetString(FirebaseSystem::kSaveFirebaseId), first);
  fb().SaveFirebaseID(true);
  EXPECT_EQ(Torvel::SaveData::SaveUtils::GetString(FirebaseSystem::kSaveFirebaseId), second);
}

TEST_F(SignInTest, ProviderLinkThenUnlink) {
  const std::string uid = AutoSignIn("NeedCheckCloudData");
  Outcome link;
  fb().SignIn_WithGooglePlayGames(Ok(link), Fail(link));
  ASSERT_TRUE(Wait(link));
  EXPECT_EQ(link.success, "Success");
  // Linking adds a provider to the current account and does not switch to another, so the id must
  // stay the same.
  EXPECT_EQ(fb().FirebaseID(), uid);
  EXPECT_TRUE(fb().IsGooglePlayGamesLinked());
  EXPECT_EQ(fb().GetProviderLinkedDisplayName(Torvel::NuvaSdkBase::kPlayGamesProviderId), "Ann");

  // Already linked: refused without any callback.
  Outcome again;
  fb().SignIn_WithGooglePlayGames(Ok(again), Fail(again));
  RunFrames(30);
  EXPECT_FALSE(again.answered());

  Outcome unlink;
  fb().SignOut_WithGooglePlayGames(Ok(unlink), Fail(unlink));
  ASSERT_TRUE(Wait(unlink));
  // A successful unlink answers with the provider's id, where a link answers with "Success".
  EXPECT_EQ(unlink.success, Torvel::NuvaSdkBase::kPlayGamesProviderId);
  EXPECT_FALSE(fb().IsGooglePlayGamesLinked());

  // Nothing left to unlink: the fail callback names the provider at once.
  Outcome none;
  // No email was linked in this test. The failure is there as soon as the call returns, so no
  // frames are run before checking it.
  fb().SignOut_WithEmail(Ok(none), Fail(none));
  ASSERT_TRUE(none.failure);
  EXPECT_EQ(*none.failure, std::make_pair(std::string("password"), std::string("cannot unlink")));
}

TEST_F(SignInTest, CredentialInUseThenRelinkToItsOwner) {
  const std::string owner = AutoSignIn("NeedCheckCloudData");
  Outcome link;
  // From here the credential belongs to the first account, which makes it the owner in the steps
  // below.
  fb().SignIn_WithGooglePlayGames(Ok(link), Fail(link));
  ASSERT_TRUE(Wait(link));
  // A new account on this device tries the credential the first one owns.
  standIn().accounts().SignOut();
  const std::string fresh = AutoSignIn("DownloadCloudDataForce");
  ASSERT_NE(fresh, owner);

  Outcome inUse;
  fb().SignIn_WithGooglePlayGames(Ok(inUse), Fail(inUse));
  ASSERT_TRUE(Wait(inUse));
  ASSERT_TRUE(inUse.failure);
  // The service's "already in use" code is turned into this one, which tells the game that the
  // player has to choose between the accounts.
  EXPECT_EQ(inUse.failure->first, "ChangeAccountManual");
  EXPECT_EQ(inUse.failure->second, "This credential is already associated with a different user account.");

  Outcome relink;
  // The relink reuses the provider of the refused attempt. It drops the current account at once,
  // so the id is empty until the owner's sign-in answers. The owner then gets a forced download,
  // and uploads stay closed.
  fb().RelinkLastChooseProvider(Ok(relink), Fail(relink));
  EXPECT_TRUE(fb().FirebaseID().empty());
  ASSERT_TRUE(Wait(relink));
  EXPECT_EQ(relink.success, "DownloadCloudDataForce");
  EXPECT_EQ(fb().FirebaseID(), owner);
  EXPECT_FALSE(fb().CanUploadCloudData());
}

TEST_F(SignInTest, EmailPasswordIsKeptOnlyUntilTheOperationsThatNeedItEnd) {
  AutoSignIn("NeedCheckCloudData");
  Outcome link;
  fb().SignIn_WithEmail("ann@example.com", "secret-1", Ok(link), Fail(link));
  // The password is held from the moment of the call, while the answer is still open.
  EXPECT_EQ(fb().accountOperation().password, "secret-1");
  ASSERT_TRUE(Wait(link));
  EXPECT_EQ(link.success, "Success");
  EXPECT_TRUE(fb().accountOperation().password.empty());

  // A second account then tries the same address, which the first one now owns.
  standIn().accounts().SignOut();
  AutoSignIn("DownloadCloudDataForce");
  Outcome inUse;
  fb().SignIn_WithEmail("ann@example.com", "secret-1", Ok(inUse), Fail(inUse));
  ASSERT_TRUE(Wait(inUse));
  ASSERT_TRUE(inUse.failure);
  EXPECT_EQ(inUse.failure->first, "ChangeAccountManual");
  // The relink to the owner still needs it ...
  EXPECT_EQ(fb().accountOperation().password, "secret-1");
  Outcome relink;
  fb().RelinkLastChooseProvider(Ok(relink), Fail(relink));
  ASSERT_TRUE(Wait(relink));
  EXPECT_EQ(relink.success, "DownloadCloudDataForce");
  // ... and once it answered, nothing of it is left.
  EXPECT_TRUE(fb().accountOperation().password.empty());
  EXPECT_EQ(fb().accountOperation().email, "ann@example.com");
}

TEST_F(SignInTest, EmailPasswordIsDroppedWhenItsSignInTimesOutUnanswered) {
  AutoSignIn("NeedCheckCloudData");
  // With the listener gone no answer arrives: the operation can only time out.
  auto* listener = engine::FindObjectOfType<Torvel::NuvaSdkListener>();
  ASSERT_NE(listener, nullptr);
  // Done before the sign-in is issued, so its answer has nobody to receive it.
  engine::Object::DestroyImmediate(listener->gameObject());
  Outcome o;
  fb().SignIn_WithEmail("ann@example.com", "secret-1", Ok(o), Fail(o));
  // An operation waits 30 seconds: after 20 the password is still there, after 20 + 11 = 31 it is
  // gone. The timeout calls neither callback, so a caller cannot rely on hearing about it.
  Advance(20.0);
  EXPECT_EQ(fb().accountOperation().password, "secret-1");  // still waiting
  Advance(11.0);
  EXPECT_FALSE(o.answered());
  EXPECT_TRUE(fb().accountOperation().password.empty());
}

// The service's own code passes through unchanged, unlike the "in use" codes. The connected action
// must not run after a failure.
TEST_F(SignInTest, OfflineSignInFailsWithTheServiceCodeAndMessage) {
  standIn().SetOnline(false);
  Outcome o;
  fb().SignInAuto(Ok(o), Fail(o));
  ASSERT_TRUE(Wait(o));
  ASSERT_TRUE(o.failure);
  EXPECT_EQ(o.failure->first, "ERROR_NETWORK_REQUEST_FAILED");
  EXPECT_NE(o.failure->second.find("network error"), std::string::npos);
  Settle();
  EXPECT_EQ(connectedActions, 0);
  EXPECT_FALSE(fb().IsFirebaseLinked());
}

TEST_F(SignInTest, ConnectionWithoutAUserReportsAnErrorAndStartsNoChain) {
  Outcome o;
  fb().SignInAuto(Ok(o), Fail(o));
  // The order matters: the sign-in is already under way when the user disappears, so the
  // connection is reported with no account behind it. That must end as a failure and leave the
  // cloud check still due.
  standIn().accounts().SignOut();  // the answer arrives, but the user is gone
  ASSERT_TRUE(Wait(o));
  ASSERT_TRUE(o.failure);
  EXPECT_EQ(*o.failure, std::make_pair(std::string("error"), std::string("result error")));
  Settle();
  EXPECT_EQ(connectedActions, 0);
  EXPECT_TRUE(fb().needCheckCloudData());
}

// The text is split at the first "|", so "taken|really" stays whole as the message. The two
// "already in use" codes become "ChangeAccountManual" and other codes are kept. A text without a
// bar, even an empty one, gives "error" and "result error", while a code followed by just a bar
// keeps its code with an empty message.
TEST_F(SignInTest, ConnectErrorTextsTable) {
  struct Case {
    std::string text, code, message;
  } cases[] = {
      {"ERROR_EMAIL_ALREADY_IN_USE|taken|really", "ChangeAccountManual", "taken|really"},
      {"ERROR_CREDENTIAL_ALREADY_IN_USE|x", "ChangeAccountManual", "x"},
      {"ERROR_WRONG_PASSWORD|", "ERROR_WRONG_PASSWORD", ""},
      {"{}", "error", "result error"},
      {"", "error", "result error"},
      {"no separator", "error", "result error"},
  };
  for (auto& c : cases) {
    Outcome o;
    // Opens an operation so that the error passed in by hand has callbacks to reach.
    fb().SignInAuto(Ok(o), Fail(o));
    fb().OnConnectError(c.text);
    ASSERT_TRUE(o.failure) << c.text;
    EXPECT_EQ(*o.failure, std::make_pair(c.code, c.message)) << c.text;
    RunUntil([] { return false; }, 0.5);  // the stand-in's own answer comes and goes
  }
}

TEST_F(SignInTest, AnUnlinkAnswerForAnotherProviderChangesNothing) {
  AutoSignIn("NeedCheckCloudData");
  Outcome o;
  fb().SignIn_WithFackbook(nullptr, nullptr);  // the stand-in has no Facebook player: fails at once
  RunFrames(10);
  fb().UnlinkProvider("facebook.com", Ok(o), Fail(o));
  // This reports success, but for a provider other than the one being unlinked, so the operation
  // must stay open for its own answer.
  fb().OnUnlinkAnswer("playgames.google.com", true);
  EXPECT_FALSE(o.answered());
  EXPECT_FALSE(fb().accountOperation().complete);
  fb().OnUnlinkAnswer("facebook.com", false);
  ASSERT_TRUE(o.failure);
  EXPECT_EQ(*o.failure, std::make_pair(std::string("facebook.com"), std::string("unlink error")));
}

// Answers take 120 seconds, longer than the test runs, so each operation stays unanswered. The
// override replaces the parent's patch, so the linked player and the cheaper hashing aren't set
// here.
class SlowSignInTest : public SignInTest {
  void BeforeInstall() override { PatchProfileFile("native.json", R"({"callbacks": {"delay_ms": 120000}})"); }
};

// After 10 seconds the first sign-in still holds the slot: the second reaches neither the native
// side nor its own callbacks. At 10 + 21 = 31 seconds the 30-second limit has passed and the third
// goes out, making two native calls in all.
TEST_F(SlowSignInTest, AnUnansweredOperationBlocksOthersFor30Seconds) {
  Outcome first, second, third;
  fb().SignInAuto(Ok(first), Fail(first));
  Advance(10);
  fb().SignInAuto(Ok(second), Fail(second));
  EXPECT_EQ(CallsOf("signIn").size(), 1u);
  Advance(21);
  fb().SignInAuto(Ok(third), Fail(third));
  EXPECT_EQ(CallsOf("signIn").size(), 2u);
  EXPECT_FALSE(second.answered());
}

}  // namespace
}  // namespace kastel::test
