#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace native {

class LocalCloud;

// The mail documents belong to the server. A player's client may only mark its own mails read,
// received or deleted, and copy in a global notice that exists (same id and gift); everything else
// of its write is dropped, mails it leaves out are kept, and a received mail stays received.
namespace mail {

inline constexpr const char* kNotices = "global_notify";
inline constexpr const char* kNoticesDoc = "mails";
inline constexpr const char* kSystem = "system_mails";
inline constexpr const char* kUser = "user_mails";

bool IsMailCollection(const std::string& collection);
// The document as stored after a client's write of `data` over `current`.
nlohmann::json ClientWrite(const std::string& collection, const nlohmann::json& current, const nlohmann::json& data,
                           const nlohmann::json& notices);

// Operator steps (also the command-line tool's): each is one transaction on the cloud file.
// A notice for every player, kept under its id.
void AddNotice(LocalCloud& cloud, const nlohmann::json& mail);
// A mail for one player; the player's "messages" document gets "mail_message".
void AddUserMail(LocalCloud& cloud, const std::string& uid, const nlohmann::json& mail);
// A key of one player's "messages" document (the server's notices to the client).
void AddServerMessage(LocalCloud& cloud, const std::string& uid, const std::string& key, const nlohmann::json& value);

}  // namespace mail
}  // namespace native
