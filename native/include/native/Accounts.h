#pragma once
#include <cstdint>
#include <string>

namespace native {

class KeyValueStore;
class LocalCloud;
struct Settings;

// Sign-in accounts in the shared cloud file. Each profile remembers its current account's uid;
// providers link credentials to accounts, one account per credential. Passwords are kept only as
// PBKDF2-HMAC-SHA256 hashes with a salt of their own.
class Accounts {
 public:
  static constexpr const char* kPlayGames = "playgames.google.com";
  static constexpr const char* kFacebook = "facebook.com";
  static constexpr const char* kPassword = "password";
  static constexpr const char* kApple = "apple.com";
  static constexpr const char* kGameCenter = "gc.apple.com";

  // Outcome of a sign-in step: ok, or the sign-in service's error code and message.
  struct Result {
    bool ok = true;
    std::string code, message;
    static Result Fail(std::string c, std::string m) { return {false, std::move(c), std::move(m)}; }
  };

  Accounts(LocalCloud& cloud, KeyValueStore& profile, const Settings& settings);

  // Current account's uid; empty when signed out.
  std::string uid() const;
  bool IsAnonymous() const;
  bool IsProviderLinked(const std::string& provider) const;
  bool CanUnlink(const std::string& provider) const;
  std::string DisplayName(const std::string& provider) const;

  // Signs in: to the account of the credential set by SetSignInProvider, else the remembered
  // account, else a new anonymous one.
  Result SignIn();
  // Remembers a credential for the next SignIn (relink to the account that owns it).
  void SetSignInProvider(const std::string& provider, const std::string& email, const std::string& password);
  // Links the settings' Play Games or Facebook player, or an e-mail and password, to the account.
  Result Link(const std::string& provider);
  Result LinkEmail(const std::string& email, const std::string& password);
  bool Unlink(const std::string& provider);
  void SignOut();

 private:
  std::string CredentialFor(const std::string& provider) const;
  std::string OwnerOf(const std::string& provider, const std::string& credential) const;
  Result EnsureAccount();
  std::string NewUid() const;
  void SetUid(const std::string& uid);
  bool AccountExists(const std::string& uid) const;
  bool CheckPassword(const std::string& email, const std::string& password, std::string& owner) const;

  LocalCloud& cloud_;
  KeyValueStore& profile_;
  const Settings& settings_;
  std::string pendingProvider_, pendingEmail_, pendingPassword_;
};

}  // namespace native
