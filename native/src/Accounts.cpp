/*
 * Tracks which player a profile is signed in as and which sign-in providers that player has
 * linked. The uid sits in the profile's store, while accounts and provider links are rows in the
 * cloud file, so profiles sharing that file can reach the same account. Signing in through a
 * provider makes the owner of its credential the profile's uid; without a provider, the current
 * account is kept or a new one is made. Linking adds a provider row for the current uid and
 * refuses a credential that another account owns.
 */
#include "native/Accounts.h"

#include <algorithm>

#include "Sqlite.h"
#include "native/EventLog.h"
#include "native/KeyValueStore.h"
#include "native/LocalCloud.h"
#include "native/PasswordHash.h"
#include "native/Settings.h"

namespace native {

namespace {
constexpr const char* kUidMeta = "account_uid";

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool LooksLikeEmail(const std::string& e) {
  auto at = e.find('@');
  return at != std::string::npos && at > 0 && e.find('.', at) != std::string::npos &&
         e.find('@', at + 1) == std::string::npos && e.back() != '.' && e.size() <= 254 &&
         e.find_first_of(" \t\r\n|") == std::string::npos;
}
}  // namespace

Accounts::Accounts(LocalCloud& cloud, KeyValueStore& profile, const Settings& settings)
    : cloud_(cloud), profile_(profile), settings_(settings) {}

std::string Accounts::uid() const {
  return profile_.GetMeta(kUidMeta);
}

void Accounts::SetUid(const std::string& uid) {
  profile_.SetMeta(kUidMeta, uid);
}

bool Accounts::AccountExists(const std::string& uid) const {
  sql::Stmt s(cloud_.db(), "SELECT 1 FROM accounts WHERE uid = ?1");
  s.Bind(1, uid);
  return s.Step();
}

bool Accounts::IsAnonymous() const {
  std::string u = uid();
  if (u.empty()) return false;
  sql::Stmt s(cloud_.db(), "SELECT COUNT(*) FROM providers WHERE uid = ?1");
  s.Bind(1, u);
  return s.Step() && s.Int(0) == 0;
}

bool Accounts::IsProviderLinked(const std::string& provider) const {
  std::string u = uid();
  if (u.empty()) return false;
  sql::Stmt s(cloud_.db(), "SELECT 1 FROM providers WHERE uid = ?1 AND provider = ?2");
  s.Bind(1, u).Bind(2, provider);
  return s.Step();
}

// Unlinking a provider leaves the account itself, which goes back to anonymous when it was the last.
bool Accounts::CanUnlink(const std::string& provider) const {
  return IsProviderLinked(provider);
}

std::string Accounts::DisplayName(const std::string& provider) const {
  std::string u = uid();
  if (u.empty()) return "";
  sql::Stmt s(cloud_.db(), "SELECT display FROM providers WHERE uid = ?1 AND provider = ?2");
  s.Bind(1, u).Bind(2, provider);
  return s.Step() ? s.Text(0) : "";
}

std::string Accounts::NewUid() const {
  // 28 letters and digits, the length of the sign-in service's ids.
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string raw = PasswordHash::NewSalt(28), out;
  // Bytes 0 to 255 wrap into the 62 characters: 255 % 62 is 7, which picks 'H'. Reading them as
  // unsigned keeps the index from going negative.
  for (unsigned char c : raw) out.push_back(alphabet[c % 62]);
  return out;
}

// A uid in the profile counts only while the cloud file has its account row; otherwise the player
// gets a new uid. The row is inserted before the uid is stored, so an insert that throws does not
// leave the profile pointing at an account that was not made.
Accounts::Result Accounts::EnsureAccount() {
  std::string u = uid();
  if (!u.empty() && AccountExists(u)) return {};
  u = NewUid();
  sql::Stmt s(cloud_.db(), "INSERT INTO accounts (uid, created_ms) VALUES (?1, ?2)");
  s.Bind(1, u).Bind(2, EventLog::NowUnixMs()).Run();
  SetUid(u);
  return {};
}

std::string Accounts::CredentialFor(const std::string& provider) const {
  if (provider == kPlayGames) return settings_.playGamesId;
  if (provider == kFacebook) return settings_.facebookId;
  return "";
}

std::string Accounts::OwnerOf(const std::string& provider, const std::string& credential) const {
  sql::Stmt s(cloud_.db(), "SELECT uid FROM providers WHERE provider = ?1 AND credential = ?2");
  s.Bind(1, provider).Bind(2, credential);
  return s.Step() ? s.Text(0) : "";
}

// Sets `owner` once the email is found, before the password is compared, so SignIn can tell an
// unknown email from a wrong password. The hash is computed with the row's own salt and iteration
// count, so changing the passwordIterations setting does not lock out existing accounts.
bool Accounts::CheckPassword(const std::string& email, const std::string& password, std::string& owner) const {
  sql::Stmt s(cloud_.db(), "SELECT uid, salt, hash, iterations FROM providers WHERE provider = ?1 AND credential = ?2");
  s.Bind(1, std::string(kPassword)).Bind(2, Lower(email));
  if (!s.Step()) return false;
  owner = s.Text(0);
  auto d = PasswordHash::Pbkdf2(password, s.Blob(1), static_cast<uint32_t>(std::max<int64_t>(1, s.Int(3))));
  return PasswordHash::Equal(std::string(d.begin(), d.end()), s.Blob(2));
}

void Accounts::SetSignInProvider(const std::string& provider, const std::string& email, const std::string& password) {
  pendingProvider_ = provider;
  pendingEmail_ = email;
  pendingPassword_ = password;
}

// A pending provider is used up by one call, whether it succeeds or not; a later call without a
// new SetSignInProvider goes to EnsureAccount. A failure returns before SetUid, so the profile
// keeps the uid it had.
Accounts::Result Accounts::SignIn() {
  if (!pendingProvider_.empty()) {
    std::string provider = std::move(pendingProvider_), email = std::move(pendingEmail_),
                password = std::move(pendingPassword_);
    pendingProvider_.clear();
    pendingEmail_.clear();
    pendingPassword_.clear();
    std::string owner;
    if (provider == kPassword) {
      if (!CheckPassword(email, password, owner)) {
        if (owner.empty())
          return Result::Fail("ERROR_USER_NOT_FOUND", "There is no user record corresponding to this identifier.");
        return Result::Fail("ERROR_WRONG_PASSWORD", "The password is invalid or the user does not have a password.");
      }
    } else {
      std::string cred = CredentialFor(provider);
      owner = cred.empty() ? "" : OwnerOf(provider, cred);
      if (owner.empty())
        return Result::Fail("ERROR_USER_NOT_FOUND", "There is no user record corresponding to this identifier.");
    }
    SetUid(owner);
    return {};
  }
  return EnsureAccount();
}

Accounts::Result Accounts::Link(const std::string& provider) {
  std::string cred = CredentialFor(provider);
  if (cred.empty())
    return Result::Fail("ERROR_INVALID_CREDENTIAL", "The supplied auth credential is malformed or has expired.");
  // Must come before the comparisons below: when signed out, `u` and the owner of an unclaimed
  // credential would both be empty, compare equal and report success with no row written.
  EnsureAccount();
  std::string u = uid();
  std::string owner = OwnerOf(provider, cred);
  if (owner == u) return {};
  if (!owner.empty())
    return Result::Fail("ERROR_CREDENTIAL_ALREADY_IN_USE",
                        "This credential is already associated with a different user account.");
  // Here the credential is free, but the account already holds a different one of this provider.
  if (IsProviderLinked(provider))
    return Result::Fail("ERROR_PROVIDER_ALREADY_LINKED", "User has already been linked to the given provider.");
  std::string name = provider == kPlayGames ? settings_.playGamesName : settings_.facebookName;
  sql::Stmt s(cloud_.db(), "INSERT INTO providers (provider, credential, uid, display) VALUES (?1, ?2, ?3, ?4)");
  s.Bind(1, provider).Bind(2, cred).Bind(3, u).Bind(4, name).Run();
  return {};
}

// Both input checks come before EnsureAccount, so a malformed email or short password creates no
// account. The length is in bytes: five ASCII letters are refused, six pass.
Accounts::Result Accounts::LinkEmail(const std::string& email, const std::string& password) {
  if (!LooksLikeEmail(email)) return Result::Fail("ERROR_INVALID_EMAIL", "The email address is badly formatted.");
  if (password.size() < 6)
    return Result::Fail("ERROR_WEAK_PASSWORD",
                        "The given password is invalid. Password should be at least 6 characters");
  EnsureAccount();
  std::string u = uid();
  std::string owner = OwnerOf(kPassword, Lower(email));
  if (!owner.empty() && owner != u)
    return Result::Fail("ERROR_EMAIL_ALREADY_IN_USE", "The email address is already in use by another account.");
  // Linking the account's own email again needs the right password and changes nothing, so it
  // can't set a new one.
  if (owner == u) {
    std::string unused;
    if (!CheckPassword(email, password, unused))
      return Result::Fail("ERROR_WRONG_PASSWORD", "The password is invalid or the user does not have a password.");
    return {};
  }
  if (IsProviderLinked(kPassword))
    return Result::Fail("ERROR_PROVIDER_ALREADY_LINKED", "User has already been linked to the given provider.");
  std::string salt = PasswordHash::NewSalt();
  uint32_t iterations = settings_.passwordIterations;
  auto hash = PasswordHash::Pbkdf2(password, salt, iterations);
  sql::Stmt s(cloud_.db(),
              "INSERT INTO providers (provider, credential, uid, display, salt, hash, iterations)"
              " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  // The credential is lower-cased as in the lookups, so letter case does not matter at sign-in;
  // the display name keeps the email as typed.
  s.Bind(1, std::string(kPassword)).Bind(2, Lower(email)).Bind(3, u).Bind(4, email);
  s.BindBlob(5, salt.data(), salt.size())
      .BindBlob(6, hash.data(), hash.size())
      .Bind(7, static_cast<int64_t>(iterations));
  s.Run();
  return {};
}

bool Accounts::Unlink(const std::string& provider) {
  std::string u = uid();
  if (u.empty() || !IsProviderLinked(provider)) return false;
  sql::Stmt s(cloud_.db(), "DELETE FROM providers WHERE uid = ?1 AND provider = ?2");
  s.Bind(1, u).Bind(2, provider).Run();
  return true;
}

// Only the profile forgets the uid; the account and its links stay in the cloud file. A linked
// account can be reached again through its provider, but after leaving an anonymous one, SignIn
// makes a new account.
void Accounts::SignOut() {
  SetUid("");
}

}  // namespace native
