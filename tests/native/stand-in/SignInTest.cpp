// Accounts in the shared cloud file: anonymous sign-in, providers, credentials in use, relink.
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "harness/NativeTest.h"
#include "native/StandIn.h"

namespace kastel::test {
namespace {

using engine::NativeBridge;
using engine::NativeValue;
using S = std::string;

// Profile A is the test's own; profile B shares A's cloud file, as a second player on the machine.
class SignIn : public NativeTest {
 protected:
  // The same play_games_id is written for profile B in UseProfileB. The provider test needs the
  // two ids equal, because its conflict comes from both players presenting one Play Games
  // credential.
  void BeforeInstall() override {
    PatchSettings(R"({"sign_in": {"play_games_id": "pg-shared", "password_iterations": 2000}})");
  }
  // The order matters: the cloud path has to be read from Current() before Uninstall, and B's
  // native.json has to be on disk before Install is given that folder. B leaves
  // password_iterations at its default, so the email test signs in on B to an account whose
  // password was set under A's 2000.
  void UseProfileB() {
    cloudFile_ = native::StandIn::Current()->cloudPath();
    std::ofstream(b_.path() + "/native.json")
        << R"({"cloud": {"file": ")" << cloudFile_ << R"("}, "sign_in": {"play_games_id": "pg-shared"}})";
    native::Uninstall();
    native::Install(b_.path());
  }
  void UseProfileA() {
    native::Uninstall();
    native::Install(profileDir());
  }
  // Calls and runs frames until the answer; the last answer's name and text.
  NativeCallback Ask(const S& method, const std::vector<NativeValue>& args = {}) {
    // Callbacks from earlier calls are dropped first, so back() can't return an old answer as if
    // it belonged to this call.
    callbacks().clear();
    Call(method, args);
    RunFrames(2);
    EXPECT_FALSE(callbacks().empty()) << method;
    // EXPECT_FALSE records the failure but doesn't leave the function, and back() on an empty list
    // is undefined, so an empty callback is returned instead.
    return callbacks().empty() ? NativeCallback{} : callbacks().back();
  }
  S Uid() { return NativeBridge::AsString(Call("getFirebaseUserId")); }

  TempDir b_;
  S cloudFile_;
};

TEST_F(SignIn, AnonymousAccountIsStablePerProfile) {
  auto r = Ask("signIn");
  EXPECT_EQ(r.method, "onFirestoreConnected");
  S uid = Uid();
  EXPECT_EQ(r.text, uid);
  EXPECT_EQ(Call("isAnonymous"), NativeValue{true});
  Restart();
  // The id is read before signing in again, so the profile must have kept the account across the
  // restart.
  EXPECT_EQ(Uid(), uid);
  Ask("signIn");
  EXPECT_EQ(Uid(), uid);

  UseProfileB();
  Ask("signIn");
  EXPECT_NE(Uid(), uid);
  EXPECT_FALSE(Uid().empty());
}

TEST_F(SignIn, ProvidersLinkOnceAcrossPlayersAndRelinkToTheirOwner) {
  Ask("signIn");
  S uidA = Uid();
  EXPECT_EQ(Ask("signInWithPlayGames").method, "onFirestoreConnected");
  EXPECT_EQ(Call("isProviderLinked", {S("playgames.google.com")}), NativeValue{true});
  EXPECT_EQ(Call("isAnonymous"), NativeValue{false});
  EXPECT_EQ(Call("canUnlink", {S("playgames.google.com")}), NativeValue{true});
  EXPECT_EQ(Call("getProviderLinkedDisplayName", {S("playgames.google.com")}), NativeValue{S("Player")});
  // Apple and Game Center don't exist on this side.
  EXPECT_EQ(Call("isProviderLinked", {S("apple.com")}), NativeValue{false});
  EXPECT_EQ(Call("canUnlink", {S("gc.apple.com")}), NativeValue{false});

  UseProfileB();
  Ask("signIn");
  S uidB = Uid();
  // pg-shared is already linked to uidA in the cloud file both profiles use, so the link is
  // refused and B stays on its own account.
  auto r = Ask("signInWithPlayGames");
  EXPECT_EQ(r.method, "onFirestoreConnectError");
  EXPECT_THAT(r.text, ::testing::StartsWith("ERROR_CREDENTIAL_ALREADY_IN_USE|"));
  EXPECT_EQ(Uid(), uidB);
  // The relink after a conflict: sign out, set the provider, sign in.
  Call("signOutFirestore");
  // The two empty strings stand where the email test passes an address and a password.
  Call("setSignInProvider", {S("playgames.google.com"), S(""), S("")});
  EXPECT_EQ(Ask("signIn").method, "onFirestoreConnected");
  // The relink has to reach the account that owns the credential, not make a new one or return to
  // uidB.
  EXPECT_EQ(Uid(), uidA);
}

TEST_F(SignIn, EmailPasswordsAreCheckedAndNeverKeptInTheClear) {
  const S password = "Tr0ub4dor&3-zz";
  Ask("signIn");
  S uidA = Uid();
  // The address is given in mixed case here and in lower case on B. Both must mean the same
  // account, while the display name keeps the spelling given here.
  EXPECT_EQ(Ask("signInWithEmailAndPassword", {S("Ann@Example.com"), password}).method, "onFirestoreConnected");
  EXPECT_EQ(Call("isProviderLinked", {S("password")}), NativeValue{true});
  EXPECT_EQ(Call("getProviderLinkedDisplayName", {S("password")}), NativeValue{S("Ann@Example.com")});

  UseProfileB();
  Ask("signIn");
  auto r = Ask("signInWithEmailAndPassword", {S("ann@example.com"), S("whatever1")});
  EXPECT_EQ(r.method, "onFirestoreConnectError");
  EXPECT_THAT(r.text, ::testing::StartsWith("ERROR_EMAIL_ALREADY_IN_USE|"));

  Call("signOutFirestore");
  Call("setSignInProvider", {S("password"), S("ann@example.com"), S("wrong-password")});
  r = Ask("signIn");
  // The wrong password is reported by signIn, after setSignInProvider has stored it. Setting the
  // provider again replaces the credentials for the next try.
  EXPECT_THAT(r.text, ::testing::StartsWith("ERROR_WRONG_PASSWORD|"));
  Call("setSignInProvider", {S("password"), S("ann@example.com"), password});
  EXPECT_EQ(Ask("signIn").method, "onFirestoreConnected");
  EXPECT_EQ(Uid(), uidA);

  UseProfileA();
  // The password was the account's sole provider, so unlinking it turns the account back into an
  // anonymous one.
  EXPECT_EQ(Ask("unlinkProvider", {S("password")}).method, "onFirestoreUnlinked");
  EXPECT_EQ(Call("isAnonymous"), NativeValue{true});
  native::Uninstall();

  // No file the stand-in writes holds the password.
  for (const S& dir : {profileDir(), b_.path(), std::filesystem::path(cloudFile_).parent_path().string()})
    for (auto& e : std::filesystem::directory_iterator(dir)) {
      // Binary mode compares the bytes as they are on disk, so the password would also be found
      // inside a database file.
      std::ifstream in(e.path(), std::ios::binary);
      S bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(bytes.find(password), S::npos) << e.path();
    }
  native::Install(profileDir());
}

}  // namespace
}  // namespace kastel::test
