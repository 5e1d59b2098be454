// kastel-cloud: the operator's door to a cloud file, for what the game's back end would do by
// itself (a notice for everyone, a mail for one player, a server message).
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "GiftCheck.h"
#include "native/Ids.h"
#include "native/LeagueServer.h"
#include "native/LocalCloud.h"
#include "native/MailDocuments.h"
#include "native/RedemptionCodes.h"

namespace {

const char* kUsage =
    "usage: kastel-cloud CLOUD_FILE notice MAIL_JSON\n"
    "       kastel-cloud CLOUD_FILE mail UID MAIL_JSON\n"
    "       kastel-cloud CLOUD_FILE message UID KEY [VALUE_JSON]\n"
    "       kastel-cloud CLOUD_FILE code CODE_JSON\n"
    "  notice   adds a notice every player may receive (global_notify/mails, under its id)\n"
    "  mail     adds a mail to one player's user_mails and tells the player's game (mail_message)\n"
    "  message  sets KEY of the player's messages document (default value: the time in Unix ms)\n"
    "A mail or notice without \"record_time\" is stamped with the time now (a notice without\n"
    "\"expired_time\" ends 3 days later); UID must be a player of the file.\n"
    "  code     adds or replaces a redemption code (its claims so far are kept)\n"
    "A mail is an object such as {\"id\":7,\"type\":\"system\",\"record_time\":1700000000000,\n"
    "\"title\":\"Hello\",\"gift\":[{\"name\":\"coins\",\"num\":50}]}.\n"
    "A code is an object such as {\"code\":\"SPRING\",\"gifts\":[{\"name\":\"gems\",\"num\":50}],\n"
    "\"start_ms\":0,\"end_ms\":0,\"global_limit\":0,\"per_account\":1} (0: no start, end or limit).\n";

nlohmann::json ParseObject(const char* text, const char* what) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) throw std::invalid_argument(std::string(what) + " is not a JSON object");
  return j;
}

// A mail without a record time is stamped now, so it shows for its whole life from now on; a
// notice (which the game shows only with an end) ends three days later unless it says otherwise.
nlohmann::json WithRecordTime(nlohmann::json mail, bool notice = false) {
  if (!mail.contains("record_time")) mail["record_time"] = native::LeagueServer::NowMs();
  if (notice && !mail.contains("expired_time") && mail["record_time"].is_number_integer())
    mail["expired_time"] = mail["record_time"].get<int64_t>() + 3LL * 24 * 3600 * 1000;
  return mail;
}

// Refuses gifts the game can't grant or that have no bounded count, before anything is written.
const nlohmann::json& CheckedGifts(const nlohmann::json& gifts, const char* what) {
  std::string why = GiftListProblem(gifts, std::string(KASTEL_DEFAULT_ASSETS) + "/config/MergeObjectConfig.json");
  if (!why.empty()) throw std::invalid_argument(std::string(what) + ": " + why);
  return gifts;
}

nlohmann::json CheckedMail(const char* text) {
  nlohmann::json mail = ParseObject(text, "MAIL_JSON");
  if (mail.contains("gift") && !mail["gift"].is_null()) CheckedGifts(mail["gift"], "MAIL_JSON");
  return mail;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string file = argv[1], verb = argv[2];
  try {
    native::LocalCloud cloud;
    cloud.Open(file);
    if (verb == "code" && argc == 4) {
      nlohmann::json j = ParseObject(argv[3], "CODE_JSON");
      native::RedemptionCodes::Code c;
      c.code = j.value("code", std::string());
      c.gifts = CheckedGifts(j.value("gifts", nlohmann::json::array()), "CODE_JSON");
      c.startMs = j.value("start_ms", static_cast<int64_t>(0));
      c.endMs = j.value("end_ms", static_cast<int64_t>(0));
      c.globalLimit = j.value("global_limit", 0);
      c.perAccount = j.value("per_account", 1);
      std::string why;
      if (!native::RedemptionCodes::Add(cloud, c, why)) throw std::invalid_argument(why);
    } else if (verb == "notice" && argc == 4) {
      native::mail::AddNotice(cloud, WithRecordTime(CheckedMail(argv[3]), true));
    } else if ((verb == "mail" && argc == 5) || (verb == "message" && (argc == 5 || argc == 6))) {
      const std::string uid = argv[3];
      if (!native::IsValidId(uid)) throw std::invalid_argument("'" + uid + "' is not a player id");
      // A mail or message for nobody would wait unread for ever: a typo is said at once.
      if (!cloud.HasAccount(uid)) throw std::invalid_argument("no player with the id '" + uid + "' on this cloud file");
      if (verb == "mail") {
        native::mail::AddUserMail(cloud, uid, WithRecordTime(CheckedMail(argv[4])));
      } else {
        nlohmann::json value = std::to_string(native::LeagueServer::NowMs());
        if (argc == 6) {
          value = nlohmann::json::parse(argv[5], nullptr, false);
          if (value.is_discarded()) throw std::invalid_argument("VALUE_JSON is not JSON");
        }
        native::mail::AddServerMessage(cloud, uid, argv[4], value);
      }
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
    cloud.Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kastel-cloud: %s\n", e.what());
    return 1;
  }
  return 0;
}
