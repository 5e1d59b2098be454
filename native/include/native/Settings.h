#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace native {

// The stand-in's settings, kept in native.json in the profile (written with defaults on first run).
struct Settings {
  // cloud
  std::string cloudFile = "cloud.db";  // relative paths are taken from the profile folder
  bool online = true;
  int32_t pollMs = 250;       // how often other processes' cloud changes are looked for
  int32_t chatHistory = 100;  // messages replayed when a chat path is first listened
  // team server
  std::string leagueChatUrl = "https://teams.kastel.local";  // the team rooms' database address
  bool leagueSeed = true;                                    // an empty cloud file gets the seeded teams and their bots
  int32_t botJoinAnswerMs = 3000;                            // a bot leader answers a join request after this long
  int32_t botHelpMs = 4000;                                  // a bot member helps a help request after this long
  std::string leagueKillAfter;  // crash drill: the process kills itself once this function is written
  // callbacks
  int32_t callbackDelayMs = 0;  // extra delay before each answer (answers always wait a frame)
  // device
  std::string storeId;  // configuration code 10; empty: the app identifier
  bool hasNotch = false;
  int32_t notchHeight = 0;
  std::string pushToken;
  std::vector<std::string> installedApps;
  std::string loadingPromotion;
  // A simulated full disk for the profile's store: every write fails from this many milliseconds of
  // game time after start (-1: never) until that many (-1: to the end of the run).
  int64_t diskFullFromMs = -1, diskFullUntilMs = -1;
  // sign-in
  std::string playGamesId, playGamesName = "Player";
  std::string facebookId, facebookName = "Player";
  uint32_t passwordIterations = 100000;
  // billing
  // What a purchase answers: each purchase takes the first entry of `billingOutcomes` (taken out, for
  // this run), then `billingOutcome` once the list is used up. success | failure | cancel | no_answer
  // (paid, answered only by the next query) | consume_error (paid; its first consume fails) | twice
  // (the purchase text delivered twice).
  std::string billingOutcome = "success";
  std::vector<std::string> billingOutcomes;
  // Crash drills: the process kills itself with SIGKILL at "consume" (the consume call, before
  // anything of it is done) or "consumed" (right after the consume is written), or at the end of
  // the Nth frame after a purchase call, before that frame's saves reach the file (0: off).
  std::string billingKillAt;
  int32_t billingKillFramesAfterPay = 0;
  // Above 0: a purchase's answer arrives that many milliseconds after the payment (a slow store).
  int32_t billingAnswerMs = 0;
  nlohmann::json prices = DefaultPrices();  // billing id -> store data object
  nlohmann::json defaultPrice = {{"price", "$0.99"}, {"usd", 0.99}, {"title", ""}, {"descStr", ""}};
  // ads
  bool rewardedFill = true, interstitialFill = true, bannerFill = true;
  // Above 0: no rewarded advert is loaded at start, and one loads (with "onAdLoaded" "2") this long
  // after the start and after every shown one.
  int32_t rewardedLoadMs = 0;
  // How each shown rewarded advert ends, one entry per show, then "reward": reward | closed (closed
  // without the reward) | twice (the reward reported twice) | fail (the show fails).
  std::vector<std::string> rewardedOutcomes;
  int32_t adShowMs = 0;          // time an ad stays on screen before it ends
  int32_t offerwallCredits = 0;  // total credited so far by the offer wall
  // promotions
  // In-app messages delivered once per profile, each `delay_ms` after start: [{"delay_ms", "message"}].
  // None by default; assets/data/in_app_messages.example.json holds a list to copy in.
  nlohmann::json inAppMessages = nlohmann::json::array();
  // Game messages pushed at every start, each `delay_ms` after it: [{"delay_ms", "text"}], a text
  // such as "promote|https://...". None by default.
  nlohmann::json gameMessages = nlohmann::json::array();
  std::string crossPromotionUrl;             // the list service's address (configuration 20); empty: none
  int32_t crossPromotionDisplayedMs = 3000;  // from "resources prepared" to the wall's display
  // rating feedback ("admin-send_rate_feedback")
  int32_t feedbackMaxRows = 500;   // rows kept in the cloud file; the oldest go beyond it
  int32_t feedbackMaxText = 1000;  // characters of a feedback text kept

  // The store data of every pack the shipped tables sell.
  static nlohmann::json DefaultPrices();
  static bool IsBillingOutcome(const std::string& s);
  static bool IsRewardedOutcome(const std::string& s);

  nlohmann::json ToJson() const;
  // Missing or mistyped members keep their defaults; a mistyped member is reported in `problems`.
  void FromJson(const nlohmann::json& j, std::vector<std::string>& problems);

  // Reads `path`; writes it with defaults when it does not exist. A file that does not parse is
  // reported and left untouched, and the defaults are used. `deviceId` seeds per-profile defaults.
  static Settings Load(const std::string& path, const std::string& deviceId);
};

}  // namespace native
