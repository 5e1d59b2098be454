#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/DateTime.h"

namespace Torvel::Firebase {

// Outcome handed to sign-in callbacks, by its name.
enum class SignInOperationResult : int32_t {
  Success = 0,
  NeedCheckCloudData = 1,
  ChangeAccountManual = 2,
  DownloadCloudDataForce = 3,
};
std::string ToString(SignInOperationResult r);

using SuccessCallBack = std::function<void(const std::string&)>;
using FailCallBack = std::function<void(const std::string& code, const std::string& message)>;

// The one running account operation; replaced whole when another starts.
// An account operation nobody answered is over after this long.
inline constexpr int64_t kOperationTimeoutMs = 30000;

struct PlayerAccountOperation {
  bool complete = true;
  engine::DateTimeOffset lastRequestDate;
  std::string lastProvider;
  // Only for e-mail sign-in, only in memory, and only until the operation that needs them ends.
  std::string email, password;
  // Tells operations apart, so a late time-out check leaves a newer one alone.
  int64_t serial = 0;
  SuccessCallBack successCallBack;
  FailCallBack failCallBack;

  // Answered, or started more than 30 seconds ago.
  bool IsDone() const;
  void WipeCredentials();
};

// The game's door to its cloud back end (sign-in, documents, cloud functions), all through the
// native SDK facade. Answers arrive as listener events and are matched to the waiting callers.
class FirebaseSystem {
 public:
  static constexpr const char* kSaveFirebaseId = "LOCAL_DATA_FIREBASE_ID";
  static constexpr const char* kSaveFirebaseAnonymous = "LOCAL_DATA_FIREBASE_ANONYMOUS";

  static FirebaseSystem& Instance();

  // --- connection and account ---------------------------------------------------------------
  void InitSystem();
  void SetFirebaseConnectedCallback(std::function<void()> action);

  const std::string& FirebaseID() const { return _firebaseID; }
  bool IsFirebaseLinked() const { return !_firebaseID.empty(); }
  bool IsAnonymous() const { return isAnonymous_; }
  std::string LastCache_FirebaseID() const;
  bool CanUploadCloudData() const;

  bool IsAppleLinked() const;
  bool IsGooglePlayGamesLinked() const;
  bool IsFacebookLinked() const;
  bool IsEmailLinked() const;
  bool IsGameCenterLinked() const;
  bool CanUnlinkApple() const;
  bool CanUnlinkGooglePlayGames() const;
  bool CanUnlinkFacebook() const;
  bool CanUnlinkEmail() const;
  bool CanUnlinkGameCenter() const;
  std::string GetProviderLinkedDisplayName(const std::string& providerId) const;

  void SignInAuto(SuccessCallBack successCallBack, FailCallBack failCallBack);
  void SignIn_WithApple(SuccessCallBack successCallBack, FailCallBack failCallBack);
  void SignIn_WithGooglePlayGames(SuccessCallBack successCallBack, FailCallBack failCallBack);
  void SignIn_WithFackbook(SuccessCallBack successCallBack, FailCallBack failCallBack);
  void SignIn_WithGameCenter(SuccessCallBack successCallBack, FailCallBack failCallBack);
  void SignIn_WithEmail(const std::string& email, const std::string& password, SuccessCallBack successCallBack,
                        FailCallBack failCallBack);
  void UnlinkProvider(const std::string& providerId, SuccessCallBack successCallBack, FailCallBack failCallBack);
  void SignOut_WithApple(SuccessCallBack successCallBack, FailCallBack failCallBack);
  void SignOut_WithGooglePlayGames(SuccessCallBack successCallBack, FailCallBack failCallBack);
  void SignOut_WithFackbook(SuccessCallBack successCallBack, FailCallBack failCallBack);
  void SignOut_WithGameCenter(SuccessCallBack successCallBack, FailCallBack failCallBack);
  void SignOut_WithEmail(SuccessCallBack successCallBack, FailCallBack failCallBack);
  void RelinkLastChooseProvider(SuccessCallBack successCallBack, FailCallBack failCallBack);

  void SetCheckCloudDataFinish(bool finish = true) { _needCheckCloudData = !finish; }
  void SetDownloadCloudDataFinish(bool finish) { _needDownloadCloudData = !finish; }
  void SetForbidUploadCloudData(bool forbidUpload) { _forbidUploadCloudData = forbidUpload; }
  void SaveFirebaseID(bool force = false);

  bool needCheckCloudData() const { return _needCheckCloudData; }
  bool needDownloadCloudData() const { return _needDownloadCloudData; }
  bool forbidUploadCloudData() const { return _forbidUploadCloudData; }
  const PlayerAccountOperation& accountOperation() const { return _accountOperation; }

  // --- documents and cloud functions ----------------------------------------------------------
  using TextCB = std::function<void(const std::string&)>;
  using VoidCB = std::function<void()>;
  struct ReadEntry {
    std::string document;
    TextCB completedCB, errorCB;
  };
  struct UpdateEntry {
    TextCB completedCB, errorCB;
  };
  struct SetEntry {
    VoidCB completedCB, errorCB;
  };
  struct FunctionEntry {
    std::string uniqueID;
    TextCB completedCB, errorCB;
  };

  std::map<std::string, std::vector<ReadEntry>> ReadFirestoreCallBack;
  std::map<std::string, std::map<std::string, std::vector<UpdateEntry>>> UpdateFirestoreCallBack;
  std::map<std::string, std::vector<SetEntry>> SetFirestoreCallBack;
  std::map<std::string, std::vector<FunctionEntry>> CloudFunctionCallBack;

  void ReadFirestoreAsync(const std::string& collection, TextCB completedCB, TextCB errorCB);
  void ReadFirestoreAsync(const std::string& collection, const std::string& document, TextCB completedCB,
                          TextCB errorCB);
  void UpdateFirestoreAsync(const std::string& collection, const std::string& translation, const std::string& jsonstr,
                            TextCB completedCB, TextCB errorCB);
  void SetFirestoreAsync(const std::string& collection, const std::string& jsonstr, VoidCB completedCB, VoidCB errorCB);
  void ExecuteCloudFunctionAsync(const std::string& functionName, std::optional<nlohmann::json> paramsJObj,
                                 TextCB completedCB, TextCB errorCB = nullptr, const std::string& uniqueID = "");
  void Internal_ExecuteCloudFunctionAsync(const std::string& functionName, const std::string& paramsText,
                                          TextCB completedCB, TextCB errorCB, const std::string& uniqueID);

  // Answer handlers (run on the main thread after the listener's delay); public for the listener wiring.
  void OnConnected();
  void OnConnectError(const std::string& text);
  void OnUnlinkAnswer(const std::string& providerId, bool success);
  void OnReadAnswer(const std::string& text, bool success);
  void OnUpdateAnswer(const std::string& text, bool success);
  void OnSetAnswer(const std::string& text, bool success);
  void OnCloudFunctionResult(const std::string& text);
  void OnCloudFunctionFailed(const std::string& text);

  // Where the rest of a read answer splits into document id and document: the first "|" when it
  // stands before the JSON's opening bracket (the earlier of "{" and "["), else npos.
  static size_t DocumentIdEnd(const std::string& rest);
  // The answer's top-level "func_unique_id" as text; empty when absent or not a JSON object.
  static std::string AnswerUniqueId(const std::string& answer);

 private:
  FirebaseSystem() = default;
  void StartOperation(const std::string& provider, SuccessCallBack ok, FailCallBack fail, const std::string& email = "",
                      const std::string& password = "");
  bool Running() const { return !_accountOperation.IsDone(); }
  void SignOutProvider(const std::string& providerId, SuccessCallBack ok, FailCallBack fail);
  void CallSuccess(const std::string& text);
  void CallFail(const std::string& code, const std::string& message);

  bool hasAddListener = false;
  std::function<void()> _firebaseConnectedAction;
  std::string _firebaseID;
  bool isAnonymous_ = false;
  bool _needCheckCloudData = true;
  bool _forbidUploadCloudData = false;
  bool _needDownloadCloudData = false;
  PlayerAccountOperation _accountOperation;
  bool _isSignInErrorRelink = false;
};

}  // namespace Torvel::Firebase
