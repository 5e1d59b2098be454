#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/RewardPack.h"
#include "engine/DateTime.h"
#include "engine/Event.h"

namespace Torvel::Mail {

class MailData {
 public:
  int64_t id = 0;
  std::string type = "default";
  std::string subtype, title, content, link;
  int64_t record_time = 0, expired_time = 0;
  bool is_read = false, is_delete = false, received = false;
  std::shared_ptr<RewardPackContainer> gift = std::make_shared<RewardPackContainer>();
  std::string para1, para2;

  engine::DateTimeOffset CreateTime() const;
  engine::DateTimeOffset ExpireTime() const;
  bool IsExpired() const;
  bool IsSystem() const { return type == "system"; }
  void SetReceive() { is_read = received = true; }
  void SetRead() { is_read = true; }
  void SetDelete() { is_delete = true; }
};
using MailPtr = std::shared_ptr<MailData>;

struct MailDataJsonConverter {
  static nlohmann::ordered_json Write(const MailData* mail);
  // Null for a value that is not an object.
  static MailPtr Read(const nlohmann::json& j);
};

using MailMap = std::vector<std::pair<std::string, MailPtr>>;

class Global_Notify {
 public:
  MailMap AllEmails;
  // The audience condition for the app version `appVersion`.
  static bool IsParaConform(const MailData& m, const std::string& appVersion);
  void Read(const std::string& answer, const std::string& appVersion);
};
class SystemMail {
 public:
  MailMap AllSystemEmails;
  void Read(const std::string& answer);
};
class UserMail {
 public:
  MailMap AllUserEmails;
  void Read(const std::string& answer);
};

// The mailbox: global notices, the player's system mails and user mails, each claimed once.
class MailSystem {
 public:
  static constexpr const char* kSnapKey = "Snap_Mail_Message2";
  // A claim sent to the cloud and not yet granted: {"id","gift"}; resolved at the next start.
  static constexpr const char* kPendingClaimKey = "Mail_PendingClaim";
  using Callback = std::function<void()>;

  static MailSystem& Instance();
  Global_Notify global;
  SystemMail systems;
  UserMail users;
  Callback newMailTipCB;
  bool HasAddListener = false, getGlobalMail = false, getSystemMail = false;
  int32_t finishCount = 0;

  void InitSystem(Callback newMailTip);
  void RefreshMail(Callback success, Callback fail);
  std::vector<MailPtr> GetShowEmails() const;
  void SetMailReceived(const MailPtr& mail, Callback success, Callback fail);
  bool ClaimPending() const { return claimPending_; }

  // Raised when mail to show may have arrived (the start-up step passes it as the new-mail tip);
  // pages with a mail red point subscribe.
  static engine::Event<>& newMailNotice();

  // Grants a confirmed claim's gift; set by the mail panel.
  static std::function<void(const RewardPackContainer&)>& grantGift();

  void ProgressSnapMessage(const nlohmann::json& value);

 private:
  MailSystem() = default;
  friend struct MailSystemAccess;
  void ReadGlobal();
  void ReadSystem();
  void ReadUser(Callback success, Callback fail);
  void TryCheckGlobalMail();
  void TryCheckFinish();
  void ResolvePendingClaim();
  MailMap& Held(bool system) { return system ? systems.AllSystemEmails : users.AllUserEmails; }
  std::string Document(bool system) const;
  bool systemReadOk_ = false;
  bool claimPending_ = false;
  int32_t request_ = 0;
};

}  // namespace Torvel::Mail
