/*
 * Turns a JSON settings file into a settings object and back. Loading begins with the built-in
 * defaults and ids made from the device id; a missing file is then written out from them, and an
 * existing one is laid over them section by section. Values that can't be used are collected as
 * texts in one shared list, which loading logs at the end, so a bad entry doesn't stop the rest.
 * Writer and reader name sections and keys separately, so a renamed key must change in both.
 */
#include "native/Settings.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/Debug.h"

namespace native {
namespace {

using nlohmann::json;

// Reads one member; a value of the wrong kind, or a number outside [minimum, the type's maximum],
// leaves the default and is reported (never narrowed).
template <class T>
void Read(const json& obj, const char* section, const char* key, T& out, std::vector<std::string>& problems,
          int64_t minimum = std::numeric_limits<int64_t>::min()) {
  // Section hands over an object in every case, so this guards only against a direct caller
  // passing something else.
  if (!obj.is_object()) return;
  auto it = obj.find(key);
  // An absent or null member is no mistake: the default stays and nothing is reported.
  if (it == obj.end() || it->is_null()) return;
  try {
    // Must come before the integral branch, because bool counts as an integral type in C++ and
    // true would be refused there as not a whole number.
    if constexpr (std::is_same_v<T, bool>) {
      if (!it->is_boolean()) throw std::runtime_error("not a boolean");
    } else if constexpr (std::is_integral_v<T>) {
      // True for signed and unsigned JSON integers alike, but false for 5.0, which the parser
      // holds as a floating-point number.
      if (!it->is_number_integer()) throw std::runtime_error("not a whole number");
      const int64_t lo = std::max<int64_t>(minimum, static_cast<int64_t>(std::numeric_limits<T>::min()));
      // Held as unsigned so that the largest value of every integral T up to 64 bits fits.
      const uint64_t hi = static_cast<uint64_t>(std::numeric_limits<T>::max());
      // The parser stores numbers without a minus sign as unsigned, and those are read as such so
      // that a huge one can't turn negative. For a 32-bit T, 3000000000 is above 2147483647 and is
      // refused; so is -5 when the minimum is 0. The sign test before the cast keeps a negative
      // number from being compared as a huge unsigned one.
      bool inRange =
          it->is_number_unsigned()
              ? it->get<uint64_t>() <= hi
              : it->get<int64_t>() >= lo && (it->get<int64_t>() < 0 || static_cast<uint64_t>(it->get<int64_t>()) <= hi);
      if (!inRange)
        throw std::runtime_error(it->dump() + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!it->is_string()) throw std::runtime_error("not a text");
    }
    // The only write to out, reached after the checks, so a throw above leaves the default
    // untouched.
    out = it->get<T>();
  } catch (const std::exception& e) {
    // Catches the JSON library's own conversion errors along with those thrown above, and names
    // the member as section.key so that the user can find it in the file.
    problems.push_back(std::string(section) + "." + key + ": " + e.what());
  }
}

// A list of texts each of which `valid` accepts; other entries are reported and left out.
void ReadList(const json& obj, const char* section, const char* key, std::vector<std::string>& out,
              bool (*valid)(const std::string&), std::vector<std::string>& problems) {
  auto it = obj.find(key);
  // As in Read, an absent or null list keeps the default without a report.
  if (it == obj.end() || it->is_null()) return;
  if (!it->is_array()) {
    problems.push_back(std::string(section) + "." + key + ": not a list");
    return;
  }
  // Cleared only once the value is known to be a list, which replaces the default and isn't added
  // to it. ["success", "oops"] with the billing check leaves just "success" and one problem; a
  // list with no valid entry leaves an empty list, not the default.
  out.clear();
  for (auto& e : *it) {
    if (e.is_string() && valid(e.get<std::string>()))
      out.push_back(e.get<std::string>());
    else
      problems.push_back(std::string(section) + "." + key + ": " + e.dump() + " is not a known outcome");
  }
}

// Returns a reference into j or to a shared empty object, never a copy, so j must outlive the
// result. The empty object is static for that reason. A section that is missing or of the wrong
// kind looks the same to callers: each find misses and the defaults stay, with no report.
const json& Section(const json& j, const char* name) {
  static const json empty = json::object();
  auto it = j.find(name);
  return it != j.end() && it->is_object() ? *it : empty;
}

}  // namespace

// Each inner pair begins with a text, which is what makes nlohmann build objects here and not
// arrays. The price text and the usd number are separate values that nothing ties together, so
// change both at once. An id must not be listed twice, as only one of the entries would survive in
// the object.
json Settings::DefaultPrices() {
  // Pay id -> store data; a pay id not listed answers with default_price. Each price is the Cost
  // its pack shows before the store answers, so a buy button keeps its price when the answer comes.
  return json{{"20", {{"price", "$0.99"}, {"usd", 0.99}, {"title", "100 Gems"}, {"descStr", ""}}},
              {"22", {{"price", "$4.99"}, {"usd", 4.99}, {"title", "550 Gems"}, {"descStr", ""}}},
              {"23", {{"price", "$9.99"}, {"usd", 9.99}, {"title", "1200 Gems"}, {"descStr", ""}}},
              {"24", {{"price", "$19.99"}, {"usd", 19.99}, {"title", "2500 Gems"}, {"descStr", ""}}},
              {"25", {{"price", "$49.99"}, {"usd", 49.99}, {"title", "6500 Gems"}, {"descStr", ""}}},
              {"26", {{"price", "$99.99"}, {"usd", 99.99}, {"title", "14000 Gems"}, {"descStr", ""}}},
              {"27", {{"price", "$1.99"}, {"usd", 1.99}, {"title", "5000 Coins"}, {"descStr", ""}}},
              {"28", {{"price", "$4.99"}, {"usd", 4.99}, {"title", "15000 Coins"}, {"descStr", ""}}},
              {"29", {{"price", "$9.99"}, {"usd", 9.99}, {"title", "40000 Coins"}, {"descStr", ""}}},
              {"32", {{"price", "$0.99"}, {"usd", 0.99}, {"title", "First-time offer"}, {"descStr", ""}}},
              {"34", {{"price", "$1.99"}, {"usd", 1.99}, {"title", "Simple offer"}, {"descStr", ""}}},
              {"33", {{"price", "$9.99"}, {"usd", 9.99}, {"title", "Elegant offer"}, {"descStr", ""}}},
              {"35", {{"price", "$19.99"}, {"usd", 19.99}, {"title", "Silver offer"}, {"descStr", ""}}},
              {"36", {{"price", "$29.99"}, {"usd", 29.99}, {"title", "Golden offer"}, {"descStr", ""}}},
              {"37", {{"price", "$69.99"}, {"usd", 69.99}, {"title", "High roller offer"}, {"descStr", ""}}},
              {"38", {{"price", "$99.99"}, {"usd", 99.99}, {"title", "Lavish offer"}, {"descStr", ""}}},
              {"46", {{"price", "$14.99"}, {"usd", 14.99}, {"title", "Remove adverts"}, {"descStr", ""}}},
              {"16", {{"price", "$4.99"}, {"usd", 4.99}, {"title", "Battle pass"}, {"descStr", ""}}},
              {"40", {{"price", "$1.99"}, {"usd", 1.99}, {"title", "Random bag"}, {"descStr", ""}}},
              {"41", {{"price", "$2.99"}, {"usd", 2.99}, {"title", "Random bag"}, {"descStr", ""}}},
              {"42", {{"price", "$0.99"}, {"usd", 0.99}, {"title", "Random bag"}, {"descStr", ""}}},
              {"43", {{"price", "$1.99"}, {"usd", 1.99}, {"title", "Random bag"}, {"descStr", ""}}},
              {"53", {{"price", "$1.99"}, {"usd", 1.99}, {"title", "Novice pack"}, {"descStr", ""}}},
              {"14", {{"price", "$0.99"}, {"usd", 0.99}, {"title", "Daily energy pack"}, {"descStr", ""}}},
              {"54", {{"price", "$4.99"}, {"usd", 4.99}, {"title", "Weekly card pack"}, {"descStr", ""}}},
              {"39", {{"price", "$2.99"}, {"usd", 2.99}, {"title", "Dress-up pack"}, {"descStr", ""}}},
              {"55", {{"price", "$3.99"}, {"usd", 3.99}, {"title", "Gourmet pack"}, {"descStr", ""}}},
              {"8", {{"price", "$1.99"}, {"usd", 1.99}, {"title", "General pack"}, {"descStr", ""}}},
              {"9", {{"price", "$2.99"}, {"usd", 2.99}, {"title", "General pack"}, {"descStr", ""}}},
              {"56", {{"price", "$4.99"}, {"usd", 4.99}, {"title", "General pack"}, {"descStr", ""}}},
              {"57", {{"price", "$9.99"}, {"usd", 9.99}, {"title", "Grand pack"}, {"descStr", ""}}},
              {"58", {{"price", "$2.99"}, {"usd", 2.99}, {"title", "Pushed pack"}, {"descStr", ""}}},
              {"50", {{"price", "$1.99"}, {"usd", 1.99}, {"title", "Dungeon pack"}, {"descStr", ""}}},
              {"51", {{"price", "$2.99"}, {"usd", 2.99}, {"title", "Dungeon pack"}, {"descStr", ""}}},
              {"52", {{"price", "$3.99"}, {"usd", 3.99}, {"title", "Dungeon pack"}, {"descStr", ""}}},
              {"21", {{"price", "$4.99"}, {"usd", 4.99}, {"title", "Month card"}, {"descStr", ""}}},
              {"19", {{"price", "$4.99"}, {"usd", 4.99}, {"title", "Month card"}, {"descStr", ""}}},
              {"15", {{"price", "$1.99"}, {"usd", 1.99}, {"title", "Saving pot"}, {"descStr", ""}}},
              {"13", {{"price", "$2.99"}, {"usd", 2.99}, {"title", "Both saving pots"}, {"descStr", ""}}},
              {"71", {{"price", "$1.99"}, {"usd", 1.99}, {"title", "Combination gift pack"}, {"descStr", ""}}},
              {"72", {{"price", "$2.99"}, {"usd", 2.99}, {"title", "Combination gift pack"}, {"descStr", ""}}},
              {"73", {{"price", "$4.99"}, {"usd", 4.99}, {"title", "Combination gift pack"}, {"descStr", ""}}},
              {"74", {{"price", "$5.99"}, {"usd", 5.99}, {"title", "Combination gift bundle"}, {"descStr", ""}}},
              {"65", {{"price", "$1.99"}, {"usd", 1.99}, {"title", "Starter offer"}, {"descStr", ""}}}};
}

// The match is exact, capitals included. FromJson uses this for the single outcome and for each
// entry of the outcomes list; its message for the single one spells the names out, so a new name
// belongs there too.
bool Settings::IsBillingOutcome(const std::string& s) {
  return s == "success" || s == "failure" || s == "cancel" || s == "no_answer" || s == "consume_error" || s == "twice";
}

// A different set from the billing one: "twice" is in both, but "success" isn't accepted here.
// FromJson passes both checks to ReadList as plain function pointers, so they have to stay static
// with this signature.
bool Settings::IsRewardedOutcome(const std::string& s) {
  return s == "reward" || s == "closed" || s == "twice" || s == "fail";
}

// Load writes this out when there is no file, so it decides which settings a user finds ready to
// edit. Keys don't always follow the field names: adShowMs is stored as show_ms under ads, for
// example. FromJson has to read the same spelling, or an edited value would be ignored without a
// word.
json Settings::ToJson() const {
  return json{
      {"cloud", {{"file", cloudFile}, {"online", online}, {"poll_ms", pollMs}, {"chat_history", chatHistory}}},
      {"league",
       {{"chat_url", leagueChatUrl},
        {"seed", leagueSeed},
        {"bot_join_answer_ms", botJoinAnswerMs},
        {"bot_help_ms", botHelpMs},
        {"kill_after", leagueKillAfter}}},
      {"callbacks", {{"delay_ms", callbackDelayMs}}},
      {"device",
       {{"store_id", storeId},
        {"has_notch", hasNotch},
        {"notch_height", notchHeight},
        {"push_token", pushToken},
        {"installed_apps", installedApps},
        {"loading_promotion", loadingPromotion}}},
      {"sign_in",
       {{"play_games_id", playGamesId},
        {"play_games_name", playGamesName},
        {"facebook_id", facebookId},
        {"facebook_name", facebookName},
        {"password_iterations", passwordIterations}}},
      {"billing",
       {{"outcome", billingOutcome},
        {"outcomes", billingOutcomes},
        {"kill_at", billingKillAt},
        {"kill_frames_after_pay", billingKillFramesAfterPay},
        {"answer_ms", billingAnswerMs},
        {"prices", prices},
        {"default_price", defaultPrice}}},
      {"ads",
       {{"rewarded_fill", rewardedFill},
        {"rewarded_load_ms", rewardedLoadMs},
        {"rewarded_outcomes", rewardedOutcomes},
        {"interstitial_fill", interstitialFill},
        {"banner_fill", bannerFill},
        {"show_ms", adShowMs},
        {"offerwall_credits", offerwallCredits}}},
      {"promotion",
       {{"in_app_messages", inAppMessages},
        {"game_messages", gameMessages},
        {"cross_promotion_url", crossPromotionUrl},
        {"cross_promotion_displayed_ms", crossPromotionDisplayedMs}}},
      {"feedback", {{"max_rows", feedbackMaxRows}, {"max_text", feedbackMaxText}}},
  };
}

// Lays the members that j holds over the current values, so the defaults have to be in place
// before the call. Problems are appended and the list isn't cleared; unknown sections and keys
// pass unnoticed.
void Settings::FromJson(const json& j, std::vector<std::string>& problems) {
  const json& c = Section(j, "cloud");
  Read(c, "cloud", "file", cloudFile, problems);
  Read(c, "cloud", "online", online, problems);
  Read(c, "cloud", "poll_ms", pollMs, problems, 1);
  Read(c, "cloud", "chat_history", chatHistory, problems, 0);
  const json& lg = Section(j, "league");
  Read(lg, "league", "chat_url", leagueChatUrl, problems);
  Read(lg, "league", "seed", leagueSeed, problems);
  Read(lg, "league", "bot_join_answer_ms", botJoinAnswerMs, problems, 0);
  Read(lg, "league", "bot_help_ms", botHelpMs, problems, 0);
  Read(lg, "league", "kill_after", leagueKillAfter, problems);
  Read(Section(j, "callbacks"), "callbacks", "delay_ms", callbackDelayMs, problems, 0);
  const json& d = Section(j, "device");
  Read(d, "device", "store_id", storeId, problems);
  Read(d, "device", "has_notch", hasNotch, problems);
  Read(d, "device", "notch_height", notchHeight, problems, 0);
  Read(d, "device", "push_token", pushToken, problems);
  Read(d, "device", "loading_promotion", loadingPromotion, problems);
  // ToJson leaves this and the next setting out, so a file written by Load doesn't list them and
  // they have to be added by hand. The minimum of -1 admits that one negative value, where most of
  // the other times here use 0.
  Read(d, "device", "disk_full_from_ms", diskFullFromMs, problems, -1);
  Read(d, "device", "disk_full_until_ms", diskFullUntilMs, problems, -1);
  // Read apart from ReadList, with two differences: entries that aren't texts are dropped without
  // a report, and a null is reported as not a list.
  if (auto it = d.find("installed_apps"); it != d.end()) {
    if (it->is_array()) {
      installedApps.clear();
      for (auto& a : *it)
        if (a.is_string()) installedApps.push_back(a.get<std::string>());
    } else {
      problems.push_back("device.installed_apps: not a list");
    }
  }
  const json& s = Section(j, "sign_in");
  Read(s, "sign_in", "play_games_id", playGamesId, problems);
  Read(s, "sign_in", "play_games_name", playGamesName, problems);
  Read(s, "sign_in", "facebook_id", facebookId, problems);
  Read(s, "sign_in", "facebook_name", facebookName, problems);
  Read(s, "sign_in", "password_iterations", passwordIterations, problems, 1);
  const json& b = Section(j, "billing");
  Read(b, "billing", "outcome", billingOutcome, problems);
  // Read only makes sure that the value is a text, so the name is checked afterwards. By then the
  // field has been overwritten, so the fallback is the fixed "success" and not whatever was there
  // before.
  if (!IsBillingOutcome(billingOutcome)) {
    problems.push_back("billing.outcome: '" + billingOutcome +
                       "' is not success, failure, cancel, no_answer, consume_error or twice");
    billingOutcome = "success";
  }
  ReadList(b, "billing", "outcomes", billingOutcomes, &Settings::IsBillingOutcome, problems);
  Read(b, "billing", "kill_at", billingKillAt, problems);
  // Empty text is accepted and means that no point is chosen; an unknown name is reported and
  // falls back to it.
  if (!billingKillAt.empty() && billingKillAt != "consume" && billingKillAt != "consumed") {
    problems.push_back("billing.kill_at: '" + billingKillAt + "' is not consume or consumed");
    billingKillAt.clear();
  }
  Read(b, "billing", "kill_frames_after_pay", billingKillFramesAfterPay, problems, 0);
  Read(b, "billing", "answer_ms", billingAnswerMs, problems, 0);
  // Replaces the whole table and doesn't merge it: a file that lists only "20" loses the built-in
  // entries for the other ids. A value that isn't an object is passed over without a report.
  if (auto it = b.find("prices"); it != b.end() && it->is_object()) prices = *it;
  // Taken as it stands, whatever its kind, null included.
  if (auto it = b.find("default_price"); it != b.end()) defaultPrice = *it;
  const json& a = Section(j, "ads");
  Read(a, "ads", "rewarded_fill", rewardedFill, problems);
  Read(a, "ads", "rewarded_load_ms", rewardedLoadMs, problems, 0);
  // Entries are held to the rewarded names, so "reward" is kept while "success" is reported and
  // left out.
  ReadList(a, "ads", "rewarded_outcomes", rewardedOutcomes, &Settings::IsRewardedOutcome, problems);
  Read(a, "ads", "interstitial_fill", interstitialFill, problems);
  Read(a, "ads", "banner_fill", bannerFill, problems);
  Read(a, "ads", "show_ms", adShowMs, problems, 0);
  Read(a, "ads", "offerwall_credits", offerwallCredits, problems, 0);
  const json& p = Section(j, "promotion");
  // Only the outer list is checked; its entries are taken over unexamined, so whoever reads them
  // must cope with their shape. The same goes for game_messages below.
  if (auto it = p.find("in_app_messages"); it != p.end()) {
    if (it->is_array())
      inAppMessages = *it;
    else
      problems.push_back("promotion.in_app_messages: not a list");
  }
  if (auto it = p.find("game_messages"); it != p.end()) {
    if (it->is_array())
      gameMessages = *it;
    else
      problems.push_back("promotion.game_messages: not a list");
  }
  Read(p, "promotion", "cross_promotion_url", crossPromotionUrl, problems);
  Read(p, "promotion", "cross_promotion_displayed_ms", crossPromotionDisplayedMs, problems, 0);
  const json& f = Section(j, "feedback");
  Read(f, "feedback", "max_rows", feedbackMaxRows, problems, 1);
  Read(f, "feedback", "max_text", feedbackMaxText, problems, 1);
}

// Hands back usable settings in each case: without a file, or with one that doesn't parse, the
// defaults are returned and the trouble is only logged.
Settings Settings::Load(const std::string& path, const std::string& deviceId) {
  Settings s;
  // Set before the file is written or read, for two reasons: the first file records them, and an
  // id in the file wins over the made one. For device "abc" this is "pg-abc"; once recorded, it
  // stays even if a later call passes another device id.
  s.playGamesId = "pg-" + deviceId;
  s.facebookId = "fb-" + deviceId;
  s.pushToken = "push-" + deviceId;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    std::ofstream out(path, std::ios::trunc);
    out << s.ToJson().dump(2) << "\n";
    // Tested after writing, which covers a failed open too, because output to an unopened stream
    // leaves it in a failed state.
    if (!out) engine::Debug::LogError("native: can't write the settings file " + path);
    return s;
  }
  std::ifstream in(path);
  std::stringstream buf;
  buf << in.rdbuf();
  // The false turns parse exceptions off, so bad text comes back as a discarded value for the test
  // below. An empty file ends up there as well.
  json j = json::parse(buf.str(), nullptr, false);
  // The file itself is left as it is, so a user's edits with a slip in them aren't overwritten and
  // can be mended.
  if (j.is_discarded() || !j.is_object()) {
    engine::Debug::LogError("native: " + path + " is not a JSON object; using the default settings");
    return s;
  }
  std::vector<std::string> problems;
  s.FromJson(j, problems);
  // One warning for each problem, in the order FromJson met them; the settings that were read
  // properly still apply.
  for (auto& p : problems) engine::Debug::LogWarning("native: setting " + p + " (default kept)");
  return s;
}

}  // namespace native
