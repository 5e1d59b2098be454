/*
 * Signs the player in to the cloud account, links and unlinks providers, and decides whether local
 * or cloud data comes first. A request records itself in the single _accountOperation and calls
 * the native SDK; the answer returns as a listener event, is posted to the main thread and ends in
 * a handler that completes the operation and calls the stored callback. OnConnected compares the
 * new user id with the saved one and sets the flags that CanUploadCloudData reads. InitSystem must
 * run before the first request, or its answer reaches no handler.
 */
#include "sdk/FirebaseSystem.h"

#include <algorithm>
#include <memory>

#include "core/PlatformHooks.h"
#include "engine/Debug.h"
#include "engine/MainThread.h"
#include "engine/Singletons.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/NuvaSdkListener.h"
#include "sdk/SaveData/SaveUtils.h"

namespace Torvel::Firebase {

using SdkSave = Torvel::SaveData::SaveUtils;

namespace {
// Returning the owning pointer by reference lets the clean-up destroy the object and lets other
// code test for it without creating it, which Instance would do.
std::unique_ptr<FirebaseSystem>& Ptr() {
  static std::unique_ptr<FirebaseSystem> p;
  return p;
}

NuvaSdkBase* Sdk() {
  return NuvaSdk::Instance();
}

// Answers are handled a little later on the main thread; whatever a handler or a caller's
// callback throws is dropped there.
void Later(int64_t ms, std::function<void(FirebaseSystem&)> fn) {
  // The instance is looked up when the task runs, not when it is posted, so a task that waits
  // through a reset never holds a dangling pointer.
  engine::MainThread::Post(
      [fn = std::move(fn)] {
        try {
          fn(FirebaseSystem::Instance());
        } catch (const std::exception& e) {
          engine::Debug::LogWarning(std::string("[FirebaseSystem] answer handling failed: ") + e.what());
        } catch (...) {
          engine::Debug::LogWarning("[FirebaseSystem] answer handling failed");
        }
      },
      ms);
}
}  // namespace

// These texts are what sign-in callbacks receive, so changing one changes what callers compare
// against. A number outside the enum comes back as digits, for example 7 as "7".
std::string ToString(SignInOperationResult r) {
  switch (r) {
    case SignInOperationResult::Success:
      return "Success";
    case SignInOperationResult::NeedCheckCloudData:
      return "NeedCheckCloudData";
    case SignInOperationResult::ChangeAccountManual:
      return "ChangeAccountManual";
    case SignInOperationResult::DownloadCloudDataForce:
      return "DownloadCloudDataForce";
  }
  return std::to_string(static_cast<int32_t>(r));
}

// The limit itself still counts as running: an operation started at 12:00:00 is pending at
// 12:00:30.000 and over just after. A default-built operation is complete, so nothing blocks the
// first request.
bool PlayerAccountOperation::IsDone() const {
  return complete || engine::DateTimeOffset::UtcNow() > lastRequestDate.AddSeconds(kOperationTimeoutMs / 1000.0);
}

void PlayerAccountOperation::WipeCredentials() {
  // The characters are overwritten first because clear() only drops the length and can leave them
  // in the buffer.
  std::fill(password.begin(), password.end(), '\0');
  password.clear();
  password.shrink_to_fit();
}

FirebaseSystem& FirebaseSystem::Instance() {
  auto& p = Ptr();
  if (!p) {
    p.reset(new FirebaseSystem());
    // The password is wiped before the object goes. Ptr() is used here because Instance() would
    // build a new system during the reset.
    engine::SingletonRegistry::Register(&Ptr(), [] {
      if (auto& q = Ptr()) q->_accountOperation.WipeCredentials();
      Ptr().reset();
    });
    // The error reports name the signed-in player.
    auto& hooks = core::PlatformHooks::Get();
    // An error report may be made while no system exists; it then gets an empty id and doesn't
    // create one.
    hooks.firebaseID = [] { return Ptr() ? Ptr()->FirebaseID() : std::string(); };
    hooks.lastCacheFirebaseID = [] { return Ptr() ? Ptr()->LastCache_FirebaseID() : std::string(); };
  }
  return *p;
}

// --- connection ----------------------------------------------------------------------------

void FirebaseSystem::InitSystem() {
  // Listeners are permanent, so adding them twice would handle each answer twice and call the
  // callbacks again.
  if (hasAddListener) return;
  hasAddListener = true;
  using L = NuvaSdkListener;
  // The connection answer waits 100 ms and the other answers 10 ms. Each lambda copies its text,
  // since the event's own string may be gone by the time the task runs.
  L::OnFirestoreConnected().AddPermanent(
      [](const std::string&) { Later(100, [](FirebaseSystem& f) { f.OnConnected(); }); });
  L::OnFirestoreConnectError().AddPermanent(
      [](const std::string& t) { Later(10, [t](FirebaseSystem& f) { f.OnConnectError(t); }); });
  L::OnFirestoreUnlinked().AddPermanent(
      [](const std::string& t) { Later(10, [t](FirebaseSystem& f) { f.OnUnlinkAnswer(t, true); }); });
  L::OnFirestoreUnlinkedError().AddPermanent(
      [](const std::string& t) { Later(10, [t](FirebaseSystem& f) { f.OnUnlinkAnswer(t, false); }); });
  L::OnFirestoreReadData().AddPermanent(
      [](const std::string& t) { Later(10, [t](FirebaseSystem& f) { f.OnReadAnswer(t, true); }); });
  L::OnFirestoreReadFail().AddPermanent(
      [](const std::string& t) { Later(10, [t](FirebaseSystem& f) { f.OnReadAnswer(t, false); }); });
  L::OnFirestoreUpdateSuccess().AddPermanent(
      [](const std::string& t) { Later(10, [t](FirebaseSystem& f) { f.OnUpdateAnswer(t, true); }); });
  L::OnFirestoreUpdateFail().AddPermanent(
      [](const std::string& t) { Later(10, [t](FirebaseSystem& f) { f.OnUpdateAnswer(t, false); }); });
  L::OnFirestoreSetSuccess().AddPermanent(
      [](const std::string& t) { Later(10, [t](FirebaseSystem& f) { f.OnSetAnswer(t, true); }); });
  L::OnFirestoreSetFail().AddPermanent(
      [](const std::string& t) { Later(10, [t](FirebaseSystem& f) { f.OnSetAnswer(t, false); }); });
  L::OnCloudFunctionResult().AddPermanent(
      [](const std::string& t) { Later(10, [t](FirebaseSystem& f) { f.OnCloudFunctionResult(t); }); });
  L::OnCloudFunctionFailed().AddPermanent([](const std::string& t) {
    // The progress bar goes at once, ahead of the delayed handler.
    Sdk()->HideProgressBar();
    Later(10, [t](FirebaseSystem& f) { f.OnCloudFunctionFailed(t); });
  });
}

void FirebaseSystem::SetFirebaseConnectedCallback(std::function<void()> action) {
  _firebaseConnectedAction = std::move(action);
}

// An id is returned only when the saved flag exists and says the account is not anonymous. With an
// id saved but no flag, the result is empty.
std::string FirebaseSystem::LastCache_FirebaseID() const {
  if (SdkSave::HasKey(kSaveFirebaseAnonymous) && !SdkSave::GetBool(kSaveFirebaseAnonymous, false))
    return SdkSave::GetString(kSaveFirebaseId, "");
  return "";
}

// The check flag starts out true, so uploads are refused until a sign-in matches the saved id or
// the game reports its check finished. This keeps local data from overwriting cloud data that
// nobody has compared yet.
bool FirebaseSystem::CanUploadCloudData() const {
  return !_firebaseID.empty() && !_needCheckCloudData && !_needDownloadCloudData && !_forbidUploadCloudData;
}

// The link and unlink queries from here down ask the SDK every time and keep no copy.
bool FirebaseSystem::IsAppleLinked() const {
  return Sdk()->IsProviderLinked(NuvaSdkBase::kAppleProviderId);
}
bool FirebaseSystem::IsGooglePlayGamesLinked() const {
  return Sdk()->IsProviderLinked(NuvaSdkBase::kPlayGamesProviderId);
}
bool FirebaseSystem::IsFacebookLinked() const {
  return Sdk()->IsProviderLinked(NuvaSdkBase::kFacebookProviderId);
}
bool FirebaseSystem::IsEmailLinked() const {
  return Sdk()->IsProviderLinked(NuvaSdkBase::kPasswordProviderId);
}
bool FirebaseSystem::IsGameCenterLinked() const {
  return Sdk()->IsProviderLinked(NuvaSdkBase::kGameCenterProviderId);
}
bool FirebaseSystem::CanUnlinkApple() const {
  return Sdk()->CanUnlink(NuvaSdkBase::kAppleProviderId);
}
bool FirebaseSystem::CanUnlinkGooglePlayGames() const {
  return Sdk()->CanUnlink(NuvaSdkBase::kPlayGamesProviderId);
}
bool FirebaseSystem::CanUnlinkFacebook() const {
  return Sdk()->CanUnlink(NuvaSdkBase::kFacebookProviderId);
}
bool FirebaseSystem::CanUnlinkEmail() const {
  return Sdk()->CanUnlink(NuvaSdkBase::kPasswordProviderId);
}
bool FirebaseSystem::CanUnlinkGameCenter() const {
  return Sdk()->CanUnlink(NuvaSdkBase::kGameCenterProviderId);
}
std::string FirebaseSystem::GetProviderLinkedDisplayName(const std::string& providerId) const {
  return Sdk()->GetProviderLinkedDisplayName(providerId);
}

// --- account operations --------------------------------------------------------------------

void FirebaseSystem::StartOperation(const std::string& provider, SuccessCallBack ok, FailCallBack fail,
                                    const std::string& email, const std::string& password) {
  // The old password is wiped by hand, because replacing the operation would merely release its
  // memory. The old callbacks are dropped without being called, so callers test Running() first.
  _accountOperation.WipeCredentials();
  PlayerAccountOperation op;
  op.complete = false;
  op.lastRequestDate = engine::DateTimeOffset::UtcNow();
  op.lastProvider = provider;
  op.email = email;
  op.password = password;
  op.successCallBack = std::move(ok);
  op.failCallBack = std::move(fail);
  // Numbering starts at 1, so the serial 0 of a default-built operation never matches a started
  // one.
  static int64_t serials = 0;
  op.serial = ++serials;
  // Both values are read before op is moved from.
  const bool holdsPassword = !op.password.empty();
  const int64_t serial = op.serial;
  _accountOperation = std::move(op);
  // A sign-in that never answers ends with its time-out; its password goes then too.
  if (holdsPassword)
    Later(kOperationTimeoutMs + 1, [serial](FirebaseSystem& f) {
      auto& cur = f._accountOperation;
      if (cur.serial == serial && !cur.complete) cur.WipeCredentials();
    });
}

// While another operation is running, this returns without calling either callback.
void FirebaseSystem::SignInAuto(SuccessCallBack ok, FailCallBack fail) {
  if (Running()) return;
  StartOperation("", std::move(ok), std::move(fail));
  Sdk()->SignIn();
}

void FirebaseSystem::SignIn_WithApple(SuccessCallBack ok, FailCallBack fail) {
  // The tests come before StartOperation, which would otherwise discard the callbacks of an
  // operation still waiting. As in the other provider sign-ins, a refused call invokes neither
  // callback, so a caller must not wait for one.
  if (Running() || IsAppleLinked()) return;
  StartOperation(NuvaSdkBase::kAppleProviderId, std::move(ok), std::move(fail));
  Sdk()->SignInWithApple();
}

void FirebaseSystem::SignIn_WithGooglePlayGames(SuccessCallBack ok, FailCallBack fail) {
  if (Running() || IsGooglePlayGamesLinked()) return;
  StartOperation(NuvaSdkBase::kPlayGamesProviderId, std::move(ok), std::move(fail));
  Sdk()->SignInWithPlayGames();
}

void FirebaseSystem::SignIn_WithFackbook(SuccessCallBack ok, FailCallBack fail) {
  if (Running() || IsFacebookLinked()) return;
  StartOperation(NuvaSdkBase::kFacebookProviderId, std::move(ok), std::move(fail));
  Sdk()->SignInWithFacebook();
}

void FirebaseSystem::SignIn_WithGameCenter(SuccessCallBack ok, FailCallBack fail) {
  if (Running() || IsGameCenterLinked()) return;
  StartOperation(NuvaSdkBase::kGameCenterProviderId, std::move(ok), std::move(fail));
  Sdk()->SignInWithGameCenter();
}

void FirebaseSystem::SignIn_WithEmail(const std::string& email, const std::string& password, SuccessCallBack ok,
                                      FailCallBack fail) {
  if (Running() || IsEmailLinked()) return;
  // The operation keeps its own copy of the address and password, because RelinkLastChooseProvider
  // may have to sign in with them again.
  StartOperation(NuvaSdkBase::kPasswordProviderId, std::move(ok), std::move(fail), email, password);
  Sdk()->ShowProgressBar();
  Sdk()->SignInWithEmailAndPassword(email, password);
}

void FirebaseSystem::UnlinkProvider(const std::string& providerId, SuccessCallBack ok, FailCallBack fail) {
  if (Running()) return;
  StartOperation(providerId, std::move(ok), std::move(fail));
  Sdk()->ShowProgressBar();
  Sdk()->UnlinkProvider(providerId);
}

// Signing out of a provider means unlinking it. If the SDK refuses, fail runs before this returns,
// with the provider id in the place of the code. If another operation is running, UnlinkProvider
// returns and neither callback is called.
void FirebaseSystem::SignOutProvider(const std::string& providerId, SuccessCallBack ok, FailCallBack fail) {
  if (Sdk()->CanUnlink(providerId)) {
    UnlinkProvider(providerId, std::move(ok), std::move(fail));
  } else if (fail) {
    fail(providerId, "cannot unlink");
  }
}

void FirebaseSystem::SignOut_WithApple(SuccessCallBack ok, FailCallBack fail) {
  SignOutProvider(NuvaSdkBase::kAppleProviderId, std::move(ok), std::move(fail));
}
void FirebaseSystem::SignOut_WithGooglePlayGames(SuccessCallBack ok, FailCallBack fail) {
  SignOutProvider(NuvaSdkBase::kPlayGamesProviderId, std::move(ok), std::move(fail));
}
void FirebaseSystem::SignOut_WithFackbook(SuccessCallBack ok, FailCallBack fail) {
  SignOutProvider(NuvaSdkBase::kFacebookProviderId, std::move(ok), std::move(fail));
}
void FirebaseSystem::SignOut_WithGameCenter(SuccessCallBack ok, FailCallBack fail) {
  SignOutProvider(NuvaSdkBase::kGameCenterProviderId, std::move(ok), std::move(fail));
}
void FirebaseSystem::SignOut_WithEmail(SuccessCallBack ok, FailCallBack fail) {
  SignOutProvider(NuvaSdkBase::kPasswordProviderId, std::move(ok), std::move(fail));
}

// Signs in to the account that already owns the credential, after OnConnectError has reported
// ChangeAccountManual. The operation is reused in place because StartOperation would wipe the
// password needed below.
void FirebaseSystem::RelinkLastChooseProvider(SuccessCallBack ok, FailCallBack fail) {
  auto& op = _accountOperation;
  if (op.lastProvider.empty()) return;
  op.complete = false;
  op.lastRequestDate = engine::DateTimeOffset::UtcNow();
  op.successCallBack = std::move(ok);
  op.failCallBack = std::move(fail);
  Sdk()->SignOutFirestore();
  // Clearing the id and asking for a check again blocks uploads while the accounts change over.
  _needCheckCloudData = true;
  _firebaseID.clear();
  isAnonymous_ = false;
  // This tells OnConnected to ask for the cloud data whatever id is saved.
  _isSignInErrorRelink = true;
  Sdk()->ShowProgressBar();
  Sdk()->SetSignInProvider(op.lastProvider, op.email, op.password);
  Sdk()->SignIn();
}

// Without force, an id that is already saved stays. After a forced download the saved id is still
// the old one, so until SaveFirebaseID(true) stores the new one, the next sign-in asks for the
// download again.
void FirebaseSystem::SaveFirebaseID(bool force) {
  if (force || !SdkSave::HasKey(kSaveFirebaseId)) {
    SdkSave::SetString(kSaveFirebaseId, _firebaseID);
    SdkSave::SetBool(kSaveFirebaseAnonymous, isAnonymous_);
  }
}

// --- connection answers --------------------------------------------------------------------

void FirebaseSystem::CallSuccess(const std::string& text) {
  if (_accountOperation.successCallBack) _accountOperation.successCallBack(text);
}

void FirebaseSystem::CallFail(const std::string& code, const std::string& message) {
  if (_accountOperation.failCallBack) _accountOperation.failCallBack(code, message);
}

void FirebaseSystem::OnConnected() {
  Sdk()->HideProgressBar();
  // This is set before any callback runs, so Running() is already false inside it.
  _accountOperation.complete = true;
  // The sign-in answered: the credential it needed has done its work.
  _accountOperation.WipeCredentials();
  _firebaseID = Sdk()->GetFirebaseUserId();
  isAnonymous_ = Sdk()->IsAnonymous();
  // A connection without a user is no sign-in: report it, and don't start the post-connect chain.
  const bool signedIn = !_firebaseID.empty();
  // An exception from a callback is dropped here so that the connected action below is still
  // queued.
  try {
    if (!signedIn) {
      CallFail("error", "result error");
    } else if (_isSignInErrorRelink) {
      _needCheckCloudData = false;
      // The flags are set before the callback, which can then read the new state, and an exception
      // from it can't leave them half changed.
      _needDownloadCloudData = true;
      _isSignInErrorRelink = false;
      CallSuccess(ToString(SignInOperationResult::DownloadCloudDataForce));
    } else {
      // With nothing saved, the id is stored and the caller must check the cloud data. With A
      // saved and B signed in, the download is forced. With A in both places, no check or download
      // is needed and uploads may go on.
      const std::string saved = SdkSave::GetString(kSaveFirebaseId, "");
      if (saved.empty()) {
        SdkSave::SetString(kSaveFirebaseId, _firebaseID);
        SdkSave::SetBool(kSaveFirebaseAnonymous, isAnonymous_);
        _needCheckCloudData = true;
        CallSuccess(ToString(SignInOperationResult::NeedCheckCloudData));
      } else if (saved != _firebaseID) {
        _needCheckCloudData = false;
        _needDownloadCloudData = true;
        CallSuccess(ToString(SignInOperationResult::DownloadCloudDataForce));
      } else {
        _needCheckCloudData = false;
        _needDownloadCloudData = false;
        // This fills in the flag when only the id was saved, since LastCache_FirebaseID returns
        // nothing without it.
        if (!SdkSave::HasKey(kSaveFirebaseAnonymous)) SdkSave::SetBool(kSaveFirebaseAnonymous, isAnonymous_);
        CallSuccess(ToString(SignInOperationResult::Success));
      }
    }
  } catch (...) {
  }
  if (signedIn)
    Later(10, [](FirebaseSystem& f) {
      if (f._firebaseConnectedAction) f._firebaseConnectedAction();
    });
}

void FirebaseSystem::OnConnectError(const std::string& text) {
  Sdk()->HideProgressBar();
  _accountOperation.complete = true;
  // A usable error has the form code|message. Anything else is reported as a general error, and
  // its password is wiped because no relink can follow.
  if (text.empty() || text == "{}" || text.find('|') == std::string::npos) {
    _accountOperation.WipeCredentials();
    CallFail("error", "result error");
    return;
  }
  // Only the first bar splits the text: "ERROR_EMAIL_ALREADY_IN_USE|a|b" gives that code and the
  // message "a|b".
  const size_t bar = text.find('|');
  const std::string code = text.substr(0, bar), message = text.substr(bar + 1);
  const bool inUse = code == "ERROR_CREDENTIAL_ALREADY_IN_USE" || code == "ERROR_EMAIL_ALREADY_IN_USE";
  // The credential stays only while a relink to its owner may follow; a relink that failed is over.
  if (!inUse || _isSignInErrorRelink) _accountOperation.WipeCredentials();
  if (inUse)
    CallFail(ToString(SignInOperationResult::ChangeAccountManual), message);
  else
    CallFail(code, message);
}

void FirebaseSystem::OnUnlinkAnswer(const std::string& providerId, bool success) {
  Sdk()->HideProgressBar();
  // An answer for a provider other than the one last asked for completes nothing and calls nobody,
  // though the progress bar is hidden either way.
  if (providerId != _accountOperation.lastProvider) return;
  _accountOperation.complete = true;
  if (success)
    CallSuccess(providerId);
  else
    CallFail(providerId, "unlink error");
}

}  // namespace Torvel::Firebase
