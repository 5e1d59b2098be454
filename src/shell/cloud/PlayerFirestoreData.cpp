// Sections:
//   writer
//   reader

#include "shell/cloud/PlayerFirestoreData.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "board/model/MergeLevelManager.h"
#include "board/model/RewardBoxManager.h"
#include "board/model/StoreManager.h"
#include "core/CustomJSON.h"
#include "core/LanguageManager.h"
#include "core/LogUtils.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "engine/prefab/PrefabJson.h"
#include "events/CycleGiftChain.h"
#include "events/festival/FestivalSystem.h"
#include "game/Currencies.h"
#include "game/GameManager.h"
#include "game/MergeLevelDefinition.h"
#include "game/PlayerData.h"
#include "game/SkinHooks.h"
#include "game/TimeManager.h"
#include "progress/AchievementManager.h"
#include "progress/TaskGoalsManager.h"
#include "progress/branch/BranchSystem.h"
#include "progress/collection/BookSaveSystem.h"
#include "progress/collection/DailyTaskSystem.h"
#include "progress/dungeon/DungeonSystem.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SaveUtils.h"
#include "shop/Billing.h"
#include "shop/ShopSystem.h"
#include "shop/offers/GiftPackageManager.h"

using engine::DateTimeOffset;
using nlohmann::ordered_json;
using Sorvex::Utils::CustomJSON;
using Sorvex::Utils::JSONNode;

namespace {
using K = PlayerFirestoreData::Kind;

// The game's own JSON values and the document's, through their text.
ordered_json FromNode(const JSONNode& n) {
  // A null node becomes JSON null, so its key still goes into the document. On a restore null
  // counts as missing, and the local value stays.
  if (!n) return nullptr;
  // The detour through text bridges two JSON libraries with unrelated types. Text that does not
  // parse back throws rather than yielding a half-filled part; LocalToFirestoreJson catches that
  // and gives up the whole document, while the shop and achievement parts catch it themselves.
  ordered_json j = engine::ParseOrderedJson(CustomJSON::Serialize(n, false));
  if (j.is_discarded()) throw std::runtime_error("a part of the document does not serialise");
  return j;
}
JSONNode ToNode(const ordered_json& j) {
  return CustomJSON::Deserialize(j.dump(), false);
}

// Blanks and tabs around the number are cut and one leading plus is skipped, since std::from_chars
// takes neither. What remains must be digits to the end: " +12 " gives 12, while "12a", a lone "+"
// and a blank text are refused.
bool TryInt(const std::string& t, int32_t& out) {
  size_t a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t");
  if (a == std::string::npos) return false;
  const char* first = t.data() + a;
  const char* last = t.data() + b + 1;
  if (*first == '+') ++first;
  auto [p, ec] = std::from_chars(first, last, out);
  return ec == std::errc() && p == last;
}

bool TryFloat(const std::string& t, float& out) {
  if (t.empty()) return false;
  // Unlike TryInt nothing is trimmed here. std::from_chars reads "inf" and "nan" as valid floats,
  // so the isfinite test is what keeps them out of the pay total. The output may already be
  // written when false is returned, so callers must test the result first.
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  return ec == std::errc() && p == t.data() + t.size() && std::isfinite(out);
}

// Integers and booleans may arrive as text, numbers as floats with an integral value.
bool ReadInt(const ordered_json& v, int32_t& out) {
  if (v.is_number_integer() || v.is_number_unsigned()) {
    // The library also reports unsigned numbers as integers, so the unsigned case is compared in
    // its own type. Read as int64_t, a value above INT64_MAX would turn negative and could slip
    // past the upper limit.
    if (v.is_number_unsigned() ? v.get<uint64_t>() > INT32_MAX
                               : (v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX))
      return false;
    out = static_cast<int32_t>(v.get<int64_t>());
    return true;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // 3.0 passes as 3 and 3.5 is refused. NaN fails the floor comparison and infinity the range,
    // so the cast below never sees a value that int32_t cannot hold.
    if (d != std::floor(d) || d < INT32_MIN || d > INT32_MAX) return false;
    out = static_cast<int32_t>(d);
    return true;
  }
  return v.is_string() && TryInt(v.get<std::string>(), out);
}

bool ReadBool(const ordered_json& v, bool& out) {
  if (v.is_boolean()) {
    out = v.get<bool>();
    return true;
  }
  // Only the integers 0 and 1 stand for a switch; 2 or 1.0 is refused. Text must be "true" or
  // "false" in some mix of cases, so the text "1" is refused as well.
  if (v.is_number_integer() && (v.get<int64_t>() == 0 || v.get<int64_t>() == 1)) {
    out = v.get<int64_t>() == 1;
    return true;
  }
  if (!v.is_string()) return false;
  std::string t = v.get<std::string>();
  // The lambda takes unsigned char because std::tolower has undefined behaviour for negative
  // values, which a plain char outside ASCII can have.
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (t == "true" || t == "false") {
    out = t == "true";
    return true;
  }
  return false;
}

// A value of the key's kind in its one form; false when the value is of another kind.
bool Normalise(K kind, ordered_json& v) {
  // Null is accepted for each kind and left as it is. Has and the typed readers treat it like a
  // missing key, so it never makes Parse refuse a document.
  if (v.is_null()) return true;
  switch (kind) {
    case K::Text:
    case K::Date:
      if (v.is_string()) return true;
      if (v.is_number() || v.is_boolean()) {
        // A number or boolean where text is expected is kept as its JSON text: pay_orders sent as
        // 12 becomes "12", which the restore can then read with TryInt.
        v = v.dump();
        return true;
      }
      return false;
    case K::Int: {
      int32_t n = 0;
      if (!ReadInt(v, n)) return false;
      // The value is rewritten, not just checked, because IntOf accepts only a real JSON integer.
      // Left as the text "12", it would pass here and later be read as missing.
      v = n;
      return true;
    }
    case K::Bool: {
      bool b = false;
      if (!ReadBool(v, b)) return false;
      v = b;
      return true;
    }
    case K::Object:
      if (v.is_object()) return true;
      if (v.is_string()) {
        // Nested values may be stored as their JSON text.
        if (v.get<std::string>().empty()) {
          // An empty text stands for no value. As null it is skipped by ObjectOf, so the system it
          // belongs to is not called at all, which differs from handing it an empty object.
          v = nullptr;
          return true;
        }
        // Parsing runs without exceptions; broken text gives a discarded value, which is not an
        // object either. One test therefore refuses both malformed text and valid text of another
        // shape, such as a list.
        ordered_json inner = ordered_json::parse(v.get<std::string>(), nullptr, false);
        if (!inner.is_object()) return false;
        v = std::move(inner);
        return true;
      }
      return false;
  }
  return false;
}

// std::to_chars gives the shortest text that reads back as the same float, so 0.1f is written as
// 0.1 and not with the extra digits a conversion to double would show. TryFloat reads it back on a
// restore.
std::string PayTotalText(float v) {
  char buf[32];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, p) : "0";
}

// A number of a document as a whole number, however it was written; false when it is none.
bool WholeNumber(const ordered_json& v, int64_t& out) {
  if (v.is_number_unsigned()) {
    // Values too large for int64_t are held at its maximum instead of wrapping to a negative
    // number. Bound then brings them down to the counter's upper limit, where a wrapped value
    // would have ended at the lower one.
    out = v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(v.get<uint64_t>());
    return true;
  }
  if (v.is_number_integer()) {
    out = v.get<int64_t>();
    return true;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (!std::isfinite(d) || d != std::floor(d)) return false;
    // Casting a double outside the int64_t range is undefined. The range ends near 9.223e18, so
    // values from 9.2e18 on are already mapped to the end of the range.
    out = d >= 9.2e18 ? INT64_MAX : d <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(d);
    return true;
  }
  if (!v.is_string()) return false;
  const std::string& t = v.get_ref<const std::string&>();
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  // Digits too long for int64_t still count as a number and take the end of the range their sign
  // points to. "99999999999999999999" becomes INT64_MAX and is then clamped by Bound, rather than
  // being dropped as unreadable.
  if (ec == std::errc::result_out_of_range) {
    out = !t.empty() && t[0] == '-' ? INT64_MIN : INT64_MAX;
    return true;
  }
  return ec == std::errc() && p == t.data() + t.size() && !t.empty();
}

// Puts a counter of the document into [lo, hi], saying so; one that is no number is taken out, so
// the local value stays.
void Bound(ordered_json& holder, const char* key, const std::string& name, int64_t lo, int64_t hi) {
  auto it = holder.find(key);
  // A missing or null counter is left alone; the restore keeps the local value for it, so there is
  // nothing to limit.
  if (it == holder.end() || it->is_null()) return;
  int64_t n = 0;
  if (!WholeNumber(*it, n)) {
    engine::Debug::LogWarning("[PlayerFirestoreData] the cloud copy's " + name + " " + it->dump().substr(0, 40) +
                              " is not a whole number; the local value is kept");
    // With the key gone, readers see the counter as missing. The rest of the document stays
    // usable, in contrast to a listed key of the wrong kind, for which Parse refuses the whole
    // copy.
    holder.erase(it);
    return;
  }
  // std::clamp requires lo to be no greater than hi. The limits that BoundCounters computes for
  // the two levels are kept at 1 or more for this reason.
  const int64_t bounded = std::clamp(n, lo, hi);
  if (bounded != n)
    engine::Debug::LogWarning("[PlayerFirestoreData] the cloud copy's " + name + " " + std::to_string(n) +
                              " is outside " + std::to_string(lo) + ".." + std::to_string(hi) + "; " +
                              std::to_string(bounded) + " is used");
  // Counters keep the form they came in (the wallet's are read from their text).
  if (bounded != n || !it->is_number_integer())
    *it = it->is_string() ? ordered_json(std::to_string(bounded)) : ordered_json(bounded);
}

const char* kBuyLimitGift = "BuyLimitGift";
// This and the next name are keys of the local store; the document calls the same marks
// levelReward and starReward. Renaming one here would orphan the marks already saved on devices,
// while copies in the cloud would still carry the old document names.
const char* kLevelReward = "ChapterRewardLastGotId";
const char* kStarReward = "StarRewardLastGotID";
}  // namespace

PlayerFirestoreData& PlayerFirestoreData::Instance() {
  static std::unique_ptr<PlayerFirestoreData> instance;
  static bool registered = false;
  // The registered reset drops the object, and the next call builds an empty one. A reference
  // taken before a reset must not be used after it.
  core::EnsureReset(&instance, registered, [] { instance.reset(); });
  if (!instance) instance = std::make_unique<PlayerFirestoreData>();
  return *instance;
}

// The date of the copy last written successfully, shared by the whole process and held in memory
// only. It is MinValue until OnSetFirestoreSuccess or another user of the returned reference sets
// it, and a reset takes it back there.
DateTimeOffset& PlayerFirestoreData::FirestoreDataDate() {
  static DateTimeOffset date = DateTimeOffset::MinValue();
  static bool registered = false;
  core::EnsureReset(&date, registered, [] { date = DateTimeOffset::MinValue(); });
  return date;
}

// Each pair holds the document key first and the local store key second; they can differ, as with
// Tutorial_OpenBox and SaveKey_Tutorial_OpenBox. The first 15 entries are addressed by index in
// Keys and LocalDocument, so new flags belong at the end; one inserted earlier would push another
// across that boundary.
const std::vector<std::pair<const char*, const char*>>& PlayerFirestoreData::TutorialFlags() {
  static const std::vector<std::pair<const char*, const char*>> flags = {
      {"Tutorial_KivGuide", "Tutorial_KivGuide"},
      {"Tutorial_OpenBox", "SaveKey_Tutorial_OpenBox"},
      {"Tutorial_KivTask", "Tutorial_KivTask"},
      {"Tutorial_KivGetReward", "Tutorial_KivGetReward"},
      {"Tutorial_KivBackPack", "Tutorial_KivBackPack"},
      {"Tutorial_KivEndLevel", "Tutorial_KivEndLevel"},
      {"Tutorial_KivLevelReward1", "Tutorial_KivLevelReward1"},
      {"Tutorial_KivLevelReward2", "Tutorial_KivLevelReward2"},
      {"Tutorial_KivLevelChest1", "Tutorial_KivLevelChest1"},
      {"Tutorial_KivLevelChest2", "Tutorial_KivLevelChest2"},
      {"Tutorial_KivStarChest1", "Tutorial_KivStarChest1"},
      {"Tutorial_GetEnergy", "Tutorial_GetEnergy"},
      {"Tutorial_KivStarChest2", "Tutorial_KivStarChest2"},
      {"Tutorial_OpenDungeon", "Tutorial_KivAdventure1"},
      {"Tutorial_OpenLeague", "Tutorial_KivLeagueGuide"},
      // Flags the first format left out: lost on a restore, their tutorials played again.
      {"Tutorial_KivEndLevel2", "Tutorial_KivEndLevel2"},
      {"SaveKey_Tutorial_ClearCD", "SaveKey_Tutorial_ClearCD"},
      {"Tutorial_MergeOpenTopStore", "Tutorial_MergeOpenTopStore"},
  };
  return flags;
}

// Parse brings only the keys listed here into their one form; other keys pass through untouched. A
// new key that is read through IntOf, BoolOf or ObjectOf has to be added with its kind, or a value
// stored as text would silently be read as missing.
const std::vector<PlayerFirestoreData::Key>& PlayerFirestoreData::Keys() {
  static const std::vector<Key> keys = [] {
    std::vector<Key> k = {
        {"dataDate", K::Date},
        {"needDownload", K::Bool},
        {"localid", K::Text},
        {"playerName", K::Text},
        {"profile", K::Text},
        {"app_version", K::Text},
        {"firebaseID", K::Text},
        {"push_token", K::Text},
        {"language", K::Text},
        {"first_session", K::Date},
        {"last_session", K::Date},
        {"total_active_days", K::Int},
        {"user_level", K::Int},
        {"total_full_ads", K::Int},
        {"total_rewards_ads", K::Int},
        {"total_app_open", K::Int},
        {"pay_orders", K::Text},
        {"pay_total", K::Text},
        {"currentPlayLevel", K::Int},
        {"currencies", K::Object},
        {"lastShopRefreshData", K::Text},
        {"Experience", K::Int},
        {"CurrentExpLevel", K::Int},
        {"IsEffectOn", K::Bool},
        {"IsMusicOn", K::Bool},
        {"IsHapticOn", K::Bool},
        {"totalMapDataDict", K::Object},
        {"totalMapDataDict2", K::Object},
        {"rewardItemDic", K::Object},
        {"bookUnlockState", K::Object},
        {"storeDic", K::Object},
    };
    const auto& flags = TutorialFlags();
    // The list follows the order in which LocalDocument writes: the first 15 flags stand between
    // storeDic and mainLineTask, the others after the later boards. The same split at 15 appears
    // in both loops there, so the two places must change together.
    for (size_t i = 0; i < 15; ++i) k.push_back({flags[i].first, K::Bool});
    std::vector<Key> rest = {
        {"mainLineTask", K::Object},
        {"branchTask", K::Object},
        {"dungeonSystem", K::Object},
        {"giftPackage", K::Object},
        {"SpinTime", K::Date},
        {"SpinWheelItemDic", K::Object},
        {"BuyEnergyCost", K::Int},
        {"BuyEnergyTime", K::Date},
        {"BuyDailyEnergyTime", K::Date},
        {"BuyMonthlyTime", K::Date},
        {"ReceiveMonthlyTime", K::Date},
        {"BuyADTime", K::Date},
        {"BuyLimitGift", K::Bool},
        {"levelReward", K::Int},
        {"starReward", K::Int},
        {"battlePass", K::Object},
        {"shopSystem", K::Object},
        {"dailyTask", K::Object},
        {"festivalDic", K::Object},
        {"chooseSkinDic", K::Object},
        {"achievementDic", K::Object},
        {"cycleGift3", K::Object},
        // Later additions: the boards of kinds 17 to 26, and three tutorial flags.
        {"totalMapDataDict3", K::Object},
        {"totalMapDataDict4", K::Object},
    };
    k.insert(k.end(), rest.begin(), rest.end());
    for (size_t i = 15; i < flags.size(); ++i) k.push_back({flags[i].first, K::Bool});
    // The kind is text because the token list is stored as JSON inside a string; PurchaseTokens
    // parses it a second time.
    k.push_back({kPurchaseTokens, K::Text});
    return k;
  }();
  return keys;
}

std::string PlayerFirestoreData::DateText(const DateTimeOffset& d, bool emptyWhenMin) {
  // Used for dates that may never have been set. The minimum date goes up as an empty text, which
  // a restore takes as no date and which therefore leaves the local one in place.
  if (emptyWhenMin && d == DateTimeOffset::MinValue()) return "";
  return d.ToString();
}

DateTimeOffset PlayerFirestoreData::ParseDate(const std::string& text) {
  DateTimeOffset d;
  if (!text.empty() && PlayerData::ParseDate(text, d)) return d;
  // Empty and unreadable texts both give MinValue, so a caller cannot tell them from a real
  // minimum date.
  return DateTimeOffset::MinValue();
}

// --- writer ------------------------------------------------------------------------------------

ordered_json PlayerFirestoreData::LocalDocument() {
  GameManager* gm = GameManager::Instance();
  // Without loaded player data there is nothing true to upload. The exception ends in
  // LocalToFirestoreJson, which returns an empty text instead of a document full of defaults.
  if (!gm || !gm->playerData) throw std::runtime_error("no player data");
  PlayerData& p = *gm->playerData;
  auto* sdk = Torvel::NuvaSdk::Instance();
  // The server's clock is preferred once it is known, and the device clock is the fallback. The
  // moment is written as dataDate, by which a copy saved by another device is told apart.
  const DateTimeOffset now = TimeManager::IsGetServerUtcSuccess() ? TimeManager::ServerUtcNow() : TimeManager::UtcNow();
  auto& boards = MergeLevelManager::Instance();

  ordered_json d = ordered_json::object();
  // The document's members' list made once: grown, it would copy every member (its keys are const).
  d.get_ref<ordered_json::object_t&>().reserve(96);
  d["dataDate"] = DateText(now);
  // This writer puts false here in each document, so a copy that reads true was not left in that
  // state by it.
  d["needDownload"] = false;
  d["localid"] = PlayerData::GetLocalPlayerID();
  d["playerName"] = PlayerData::GetLocalPlayerName();
  d["profile"] = PlayerData::GetLocalPlayerHeadIcon();
  d["app_version"] = sdk ? sdk->GetConfig(9) : "";
  d["firebaseID"] = Torvel::Firebase::FirebaseSystem::Instance().FirebaseID();
  d["push_token"] = sdk ? sdk->GetPushToken() : "";
  d["language"] = LanguageManager::CurrentLangaugeCode();
  d["first_session"] = DateText(p.firstPlayDate);
  d["last_session"] = DateText(p.Last_Active_Day());
  d["total_active_days"] = p.Total_Active_Days();
  d["user_level"] = TaskGoalsManager::Instance()->curLevelIndex;
  d["total_full_ads"] = p.Total_Full_Ads();
  d["total_rewards_ads"] = p.Total_Reward_Ads();
  d["total_app_open"] = p.Total_App_Open_Count();
  // Order count and pay total travel as text and are read back with TryInt and TryFloat. A text
  // that does not read leaves the local figure standing.
  d["pay_orders"] = std::to_string(p.Pay_Orders());
  d["pay_total"] = PayTotalText(p.Pay_Totals());
  d["currentPlayLevel"] = PlayerData::CurrentPlayLevel();
  d["currencies"] = FromNode(Currencies::GetData_ToFirestore());
  d["lastShopRefreshData"] = nullptr;
  d["Experience"] = p.Experience;
  d["CurrentExpLevel"] = p.CurrentExpLevel;
  d["IsEffectOn"] = p.IsEffectOn;
  d["IsMusicOn"] = p.IsMusicOn;
  d["IsHapticOn"] = p.IsHapticOn;
  // The boards are spread over four document keys, numbered by the argument; parts 3 and 4 are
  // written further down. The reader hands each part that is present to the same call, so a copy
  // without the later two still restores.
  d["totalMapDataDict"] = FromNode(boards.GetSaveDataToFirestore(1));
  d["totalMapDataDict2"] = FromNode(boards.GetSaveDataToFirestore(2));
  // Reward boxes are keyed by the type's name, not its number, and types without a name are left
  // out. The reader turns the names back with TryParseMergeLevelType, so a renamed type would no
  // longer match copies already written.
  ordered_json box = ordered_json::object();
  for (auto& [type, items] : RewardBoxManager::Instance().GetSaveDataToFirestore())
    if (const char* name = MergeLevelTypeName(type); name && *name) box[name] = items;
  d["rewardItemDic"] = std::move(box);
  d["bookUnlockState"] = FromNode(BookSaveSystem::Instance()->GetSaveDataToFirestore());
  d["storeDic"] = FromNode(StoreManager::Instance().GetSaveDataToFirestore());
  for (size_t i = 0; i < 15; ++i) d[TutorialFlags()[i].first] = SaveUtils::GetBool(TutorialFlags()[i].second, false);
  d["mainLineTask"] = FromNode(TaskGoalsManager::Instance()->GetSaveDataToFirestore());
  d["branchTask"] = FromNode(BranchSystem::Instance()->GetSaveDataToFirestore());
  d["dungeonSystem"] = FromNode(DungeonSystem::Instance()->GetSaveDataToFirestore());
  d["giftPackage"] = GiftPackageManager::Instance().GetSaveDataToFirestore();
  d["SpinTime"] = DateText(PlayerData::SpinWheelFreeTime());
  // An empty object is not the same as a missing key here: the reader passes ResetPlayerData_Cost
  // an empty map for it, but a null pointer when the key is absent.
  d["SpinWheelItemDic"] = ordered_json::object();
  d["BuyEnergyCost"] = PlayerData::EnergyCost();
  d["BuyEnergyTime"] = DateText(PlayerData::BuyEnergyTime());
  d["BuyDailyEnergyTime"] = DateText(PlayerData::BuyDailyEnergyTime());
  d["BuyMonthlyTime"] = DateText(PlayerData::BuyMonthlyCardTime(), true);
  d["ReceiveMonthlyTime"] = DateText(PlayerData::ReceiveRewardsTime(), true);
  d["BuyADTime"] = DateText(PlayerData::buyADTime(), true);
  d["BuyLimitGift"] = SaveUtils::GetBool(kBuyLimitGift, false);
  d["levelReward"] = SaveUtils::GetInt(kLevelReward, 0);
  d["starReward"] = SaveUtils::GetInt(kStarReward, 0);
  d["battlePass"] = nullptr;
  ordered_json shop = ordered_json::object();
  // A failure in the shop part costs only that part, which then goes up as an empty object. The
  // achievements below work the same way; an exception from another part abandons the whole
  // document.
  try {
    shop = FromNode(ShopSystem::Instance().GetSaveDataToFirestore());
  } catch (...) {
    shop = ordered_json::object();
  }
  d["shopSystem"] = std::move(shop);
  d["dailyTask"] = FromNode(DailyTaskSystem::Instance()->GetSaveDataToFirestore());
  d["festivalDic"] = FestivalSystem::Instance().GetSaveDataToFirestore();
  // This parse throws on malformed text, so a skin record that does not read stops the upload
  // instead of going up broken.
  d["chooseSkinDic"] = ordered_json::parse(SkinHooks::Get().skinToFirestore());
  ordered_json achievements = ordered_json::object();
  try {
    achievements = FromNode(AchievementManager::Instance()->GetSaveDataToFirestore());
  } catch (...) {
    achievements = ordered_json::object();
  }
  d["achievementDic"] = std::move(achievements);
  d["cycleGift3"] =
      Torvel::Activity::CycleGiftChainData::GetLocalDataForCloudData(Torvel::Activity::Activity_CycleGift3::kKeys);
  d["totalMapDataDict3"] = FromNode(boards.GetSaveDataToFirestore(3));
  d["totalMapDataDict4"] = FromNode(boards.GetSaveDataToFirestore(4));
  for (size_t i = 15; i < TutorialFlags().size(); ++i)
    d[TutorialFlags()[i].first] = SaveUtils::GetBool(TutorialFlags()[i].second, false);
  // The list is turned into text, as in ["a","b"], to match the text kind that Keys gives this
  // key.
  d[kPurchaseTokens] = HeldPurchaseTokens().dump();
  return d;
}

// Joins the tokens taken over with the last applied copy and those granted on this device. With A
// and B held, and local records B with a payload, C without one and D noted to keep, the result is
// A and B. The set removes duplicates and sorts, so the same purchases give the same text.
nlohmann::json PlayerFirestoreData::HeldPurchaseTokens() {
  std::set<std::string> tokens;
  // An unset key yields an empty text, which parses to a discarded value without throwing. It is
  // not an array, so nothing is added.
  auto held = nlohmann::json::parse(SaveUtils::GetString(kHeldPurchasesKey, ""), nullptr, false);
  if (held.is_array())
    for (const auto& t : held)
      if (t.is_string()) tokens.insert(t.get<std::string>());
  // What this device granted itself; a record without a payload was never granted here, and one a
  // restore noted to keep is not granted yet.
  std::set<std::string> toKeep;
  auto noted = nlohmann::json::parse(SaveUtils::GetString(Billing::kKeepPurchasesKey, ""), nullptr, false);
  if (noted.is_array())
    for (const auto& t : noted)
      if (t.is_string()) toKeep.insert(t.get<std::string>());
  for (const auto& [token, record] : Billing::Instance().consumePurchaseOrderDict())
    if (!token.empty() && !record.payload.empty() && !toKeep.count(token)) tokens.insert(token);
  return nlohmann::json(tokens);
}

// No value means the copy says nothing about purchases, because the key is missing or unreadable;
// an empty set means it says there are none. The restore depends on the difference: the first
// leaves the local list alone, the second replaces it by an empty one.
std::optional<std::set<std::string>> PlayerFirestoreData::PurchaseTokens() const {
  auto it = fields.find(kPurchaseTokens);
  if (it == fields.end() || !it->is_string()) return std::nullopt;
  auto list = nlohmann::json::parse(it->get<std::string>(), nullptr, false);
  if (!list.is_array()) return std::nullopt;
  std::set<std::string> tokens;
  for (const auto& t : list)
    if (t.is_string()) tokens.insert(t.get<std::string>());
  return tokens;
}

std::string PlayerFirestoreData::LocalToFirestoreJson() {
  try {
    // The member is replaced only after the whole document was built, so a failure while gathering
    // keeps the earlier fields. They are kept because OnSetFirestoreSuccess later reads the date
    // from them.
    fields = LocalDocument();
    return fields.dump();
  } catch (const std::exception& e) {
    // An empty text is the caller's only sign of failure. The dump is covered too, since the
    // library throws when a string in the document is not valid UTF-8.
    Torvel::LogUtils::LogErrorToSDK(std::string(e.what()) + "[ConvertLocalDataToJson]", e);
    return "";
  }
}

void PlayerFirestoreData::OnSetFirestoreSuccess() {
  // The date comes from this object's own fields, so the call belongs on the object that built the
  // uploaded text, before it builds another. Otherwise the date of a different document would be
  // recorded.
  FirestoreDataDate() = ParseDate(dataDate());
}

// --- reader ------------------------------------------------------------------------------------

void PlayerFirestoreData::BoundCounters(ordered_json& j) {
  // Wallet counters sit inside a nested object, which Normalise does not look into, so they may
  // still be text here. Bound handles both forms: Coins of "-5" becomes "0" and stays text.
  if (auto c = j.find("currencies"); c != j.end() && c->is_object()) {
    Bound(*c, "Coins", "currencies.Coins", 0, kMaxCoins);
    Bound(*c, "Gems", "currencies.Gems", 0, kMaxGems);
    Bound(*c, "Energy", "currencies.Energy", 0, kMaxEnergy);
  }
  Bound(j, "Experience", "Experience", 0, kMaxExperience);
  // A level the table has, and one that the experience has reached: the level past the last is where
  // a player who collected every level stands.
  const auto& levels = MergeLevelDefinition::LevelDefinitionDict();
  int64_t topExpLevel = INT32_MAX;
  // With no level table loaded there is nothing to derive a limit from, and only the int32_t
  // maximum applies.
  if (!levels.empty()) {
    // The limit is one above the highest level whose AllExp the experience covers, and at least 1.
    // With rows of level 1 at 100 and level 2 at 250, an experience of 120 gives 2, so a copy
    // claiming level 5 is set to 2. Experience is bounded first because this limit is derived from
    // it.
    topExpLevel = 1;
    int64_t exp = 0;
    if (auto e = j.find("Experience"); e != j.end() && e->is_number_integer()) exp = e->get<int64_t>();
    for (const auto& [key, row] : levels)
      if (row.AllExp <= exp && row.level + 1 > topExpLevel) topExpLevel = row.level + 1;
  }
  Bound(j, "CurrentExpLevel", "CurrentExpLevel", 1, topExpLevel);
  // The order level the check compares is never above the document's own main line, nor the game's last.
  int64_t topLevel = TaskGoalsManager::PlayerMaxLevel() > 0 ? TaskGoalsManager::PlayerMaxLevel() : INT32_MAX;
  if (auto m = j.find("mainLineTask"); m != j.end() && m->is_object())
    if (auto l = m->find("level"); l != m->end()) {
      int64_t own = 0;
      // The main line's level is held between 1 and the limit so far. With a game maximum of 200,
      // a main line at 12 and a user_level of 50, the limit becomes 12 and so does user_level. A
      // level that is no whole number leaves the limit as it was.
      if (WholeNumber(*l, own)) topLevel = std::clamp<int64_t>(own, 1, topLevel);
    }
  Bound(j, "user_level", "user_level", 0, topLevel);
}

// Turns a text into a checked copy, or returns null with the reason in the error text. Nothing
// local is changed here, so a refused document has no effect on the game. The error is not cleared
// on success; the returned pointer is what tells the outcome.
std::shared_ptr<PlayerFirestoreData> PlayerFirestoreData::Parse(const std::string& text, std::string& error) {
  // The size is tested before parsing, so an oversized text costs neither the time nor the memory
  // of building its tree.
  if (text.size() > kMaxDocumentBytes) {
    error = "the document is " + std::to_string(text.size()) + " bytes, more than the " +
            std::to_string(kMaxDocumentBytes) + " a player document may hold";
    return nullptr;
  }
  ordered_json j = engine::ParseOrderedJson(text);
  if (j.is_discarded() || !j.is_object()) {
    error = "the document is not a JSON object";
    return nullptr;
  }
  for (const Key& k : Keys()) {
    auto it = j.find(k.name);
    // Missing keys are fine, which lets copies written before a key existed still be read. A key
    // that is present with a value of the wrong kind refuses the whole document, so a restore
    // never starts on it.
    if (it == j.end()) continue;
    if (!Normalise(k.kind, *it)) {
      // Only the first 60 characters of the value are quoted, because some of these keys hold
      // whole boards.
      error = std::string("\"") + k.name + "\" holds " + it->dump().substr(0, 60);
      return nullptr;
    }
  }
  // The skin pair's festival list is a list in a text; a document whose list does not read is not
  // taken, so nothing local changes for it.
  if (auto k = j.find("chooseSkinDic"); k != j.end() && k->is_object())
    if (auto f = k->find("festivalSkin"); f != k->end() && !f->is_null()) {
      // A value that is not text becomes null here and fails the list test like unreadable text
      // does. The text ["a"] passes, an empty list passes too, and [1] is refused because its
      // entry is not a string.
      ordered_json list = f->is_string() ? ordered_json::parse(f->get<std::string>(), nullptr, false) : ordered_json();
      bool texts =
          list.is_array() && std::all_of(list.begin(), list.end(), [](const ordered_json& v) { return v.is_string(); });
      if (!texts) {
        error = "\"chooseSkinDic.festivalSkin\" holds " + f->dump().substr(0, 60);
        return nullptr;
      }
    }
  // This has to come after the kinds are settled: the level limit reads Experience only as a JSON
  // integer, and currencies only as an object, and both may have arrived as text.
  BoundCounters(j);
  // The copy gets an object of its own rather than the shared instance, whose fields hold the
  // document last built from local data.
  auto r = std::make_shared<PlayerFirestoreData>();
  r->fields = std::move(j);
  return r;
}

// Null counts as missing. The restore uses this to tell a counter that is really 0, which
// overwrites the local one, from a counter the copy does not carry.
bool PlayerFirestoreData::Has(const std::string& key) const {
  auto it = fields.find(key);
  return it != fields.end() && !it->is_null();
}

namespace {
// This reader and the three below look only for the exact JSON type and otherwise return the
// default. They rely on Parse having converted the values, and do no conversion of their own.
std::string TextOf(const ordered_json& f, const char* key, const std::string& def = "") {
  auto it = f.find(key);
  return it != f.end() && it->is_string() ? it->get<std::string>() : def;
}
int32_t IntOf(const ordered_json& f, const char* key, int32_t def) {
  auto it = f.find(key);
  return it != f.end() && it->is_number_integer() ? it->get<int32_t>() : def;
}
bool BoolOf(const ordered_json& f, const char* key, bool def) {
  auto it = f.find(key);
  return it != f.end() && it->is_boolean() ? it->get<bool>() : def;
}
// Returns a pointer into the document itself, valid only while the fields stay unchanged. Null
// means missing or not an object, whereas an empty object still gives a pointer.
const ordered_json* ObjectOf(const ordered_json& f, const char* key) {
  auto it = f.find(key);
  return it != f.end() && it->is_object() ? &*it : nullptr;
}
}  // namespace

std::string PlayerFirestoreData::dataDate() const {
  return TextOf(fields, "dataDate");
}
bool PlayerFirestoreData::needDownload() const {
  return BoolOf(fields, "needDownload", false);
}
// A missing value reads as 0 here and in user_level, so a comparison counts it as no progress. The
// restore treats the same gap differently and keeps the local value.
int32_t PlayerFirestoreData::Experience() const {
  return IntOf(fields, "Experience", 0);
}
int32_t PlayerFirestoreData::user_level() const {
  return IntOf(fields, "user_level", 0);
}
std::string PlayerFirestoreData::app_version() const {
  return TextOf(fields, "app_version");
}

// Writes the copy into the running systems part by part and can throw halfway, after earlier parts
// have been applied. It undoes nothing itself, so the caller must keep the previous local state
// and put it back on an exception.
void PlayerFirestoreData::FirestoreDataToLocalData() const {
  const ordered_json& f = fields;
  GameManager* gm = GameManager::Instance();
  // Local data has to be loaded first, because its values are the fallbacks for whatever the copy
  // lacks.
  if (!gm->playerData) gm->LoadPlayerData();
  if (!gm->playerData) throw std::runtime_error("no player data to restore into");
  PlayerData& p = *gm->playerData;

  // 1. Experience, switches and session dates: each missing one keeps the local value.
  gm->ResetPlayerData_ByFirestore(
      IntOf(f, "Experience", p.Experience), IntOf(f, "CurrentExpLevel", p.CurrentExpLevel),
      BoolOf(f, "IsMusicOn", p.IsMusicOn), BoolOf(f, "IsEffectOn", p.IsEffectOn), BoolOf(f, "IsHapticOn", p.IsHapticOn),
      TextOf(f, "first_session", DateText(p.firstPlayDate)), TextOf(f, "last_session", DateText(p.Last_Active_Day())));
  // 2. Counters.
  if (Has("total_active_days")) p.set_Total_Active_Days(IntOf(f, "total_active_days", 0));
  if (Has("total_full_ads")) p.set_Total_Full_Ads(IntOf(f, "total_full_ads", 0));
  if (Has("total_rewards_ads")) p.set_Total_Reward_Ads(IntOf(f, "total_rewards_ads", 0));
  if (Has("total_app_open")) p.set_Total_App_Open_Count(IntOf(f, "total_app_open", 0));
  int32_t orders = 0;
  // A missing key gives an empty text, which TryInt refuses, so no separate Has test is needed to
  // keep the local count. The pay total works the same way.
  if (TryInt(TextOf(f, "pay_orders"), orders)) p.set_Pay_Orders(orders);
  float total = 0;
  if (TryFloat(TextOf(f, "pay_total"), total)) p.set_Pay_Totals(total);
  if (Has("currentPlayLevel")) PlayerData::set_CurrentPlayLevel(IntOf(f, "currentPlayLevel", 0));
  // 3. Prices and purchase dates; an empty or unreadable date keeps the local one.
  std::map<std::string, int32_t> spin;
  const ordered_json* spinDic = ObjectOf(f, "SpinWheelItemDic");
  if (spinDic)
    for (auto& [k, v] : spinDic->items()) {
      int32_t n = 0;
      // Entries inside the nested object were not normalised by Parse, so each one goes through
      // ReadInt, which also takes "3" or 3.0. An entry that does not read is left out without
      // failing the restore.
      if (ReadInt(v, n)) spin[k] = n;
    }
  // An absent price falls back to the current local one, and absent dates are passed as empty
  // texts.
  gm->ResetPlayerData_Cost(IntOf(f, "BuyEnergyCost", PlayerData::EnergyCost()), TextOf(f, "BuyEnergyTime"),
                           TextOf(f, "BuyDailyEnergyTime"), TextOf(f, "SpinTime"), spinDic ? &spin : nullptr,
                           TextOf(f, "BuyMonthlyTime"), TextOf(f, "ReceiveMonthlyTime"), TextOf(f, "BuyADTime"));
  // 4. Identity: the local id only for this run; the saved one stays.
  if (std::string id = TextOf(f, "localid"); !id.empty()) PlayerData::LocalplayerID() = id;
  PlayerData::SetPlayerName(TextOf(f, "playerName"));
  PlayerData::SetLocalPlayerHeadIcon(TextOf(f, "profile"));
  // 5. Wallet.
  if (const ordered_json* c = ObjectOf(f, "currencies")) Currencies::ResetData_ByFirestore(ToNode(*c));
  // 6. Language.
  if (std::string lang = TextOf(f, "language"); !lang.empty() && lang != LanguageManager::CurrentLangaugeCode()) {
    LanguageManager::set_CurrentLangaugeCode(lang);
    LanguageManager::CheckFontFallBack();
  }
  // 7. The systems' own parts, each only when present.
  auto& boards = MergeLevelManager::Instance();
  for (const char* key : {"totalMapDataDict", "totalMapDataDict2", "totalMapDataDict3", "totalMapDataDict4"})
    if (const ordered_json* b = ObjectOf(f, key)) boards.SetSaveDataFromFirestore(ToNode(*b));
  if (const ordered_json* s = ObjectOf(f, "shopSystem")) ShopSystem::Instance().SetSaveDataFromFirestore(ToNode(*s));
  if (const ordered_json* b = ObjectOf(f, "bookUnlockState"))
    BookSaveSystem::Instance()->SetSaveDataFromFirestore(ToNode(*b));
  if (const ordered_json* t = ObjectOf(f, "mainLineTask"))
    TaskGoalsManager::Instance()->SetSaveDataFromFirestore(ToNode(*t));
  if (const ordered_json* b = ObjectOf(f, "branchTask")) BranchSystem::Instance()->SetSaveDataFromFirestore(ToNode(*b));
  if (const ordered_json* r = ObjectOf(f, "rewardItemDic")) {
    RewardBoxManager::RewardDic box;
    for (auto& [name, items] : r->items()) {
      MergeLevelType type;
      // A name this build does not know is skipped, so a copy with additional box types can still
      // be applied.
      if (!TryParseMergeLevelType(name, type)) continue;
      // A known type whose value is no list stops the restore with an exception, whereas single
      // entries that are not text are merely passed over. A type with no text entries gets no
      // place in the map at all.
      if (!items.is_array()) throw std::runtime_error("rewardItemDic." + name + " is not a list");
      for (auto& i : items)
        if (i.is_string()) box[type].push_back(i.get<std::string>());
    }
    RewardBoxManager::Instance().SetSaveDataFromFirestore(&box);
  }
  if (const ordered_json* s = ObjectOf(f, "storeDic")) StoreManager::Instance().SetSaveDataFromFirestore(ToNode(*s));
  if (const ordered_json* t = ObjectOf(f, "dailyTask"))
    DailyTaskSystem::Instance()->SetSaveDataFromFirestore(ToNode(*t));
  if (const ordered_json* a = ObjectOf(f, "achievementDic"))
    AchievementManager::Instance()->SetSaveDataFromFirestore(ToNode(*a));
  if (const ordered_json* g = ObjectOf(f, "dungeonSystem"))
    DungeonSystem::Instance()->SetSaveDataFromFirestore(ToNode(*g));
  // The festival system reports a bad record by returning false. Raising it as an exception gives
  // the caller one way of learning that the restore failed.
  if (const ordered_json* fd = ObjectOf(f, "festivalDic");
      fd && !FestivalSystem::Instance().SetSaveDataFromFirestore(*fd))
    throw std::runtime_error("festivalDic holds a malformed festival record");
  if (const ordered_json* g = ObjectOf(f, "giftPackage")) {
    // The gift packages take the library's plain JSON type, while the document uses the ordered
    // one, so the part is converted into a local copy. That type sorts its keys, so the document's
    // order is lost here.
    nlohmann::json plain = *g;
    GiftPackageManager::Instance().SetSaveDataFromFirestore(&plain);
  }
  // The skin part travels as text in both directions. Parse has already made sure that its
  // festival list, when present, is a list of texts.
  if (const ordered_json* k = ObjectOf(f, "chooseSkinDic")) SkinHooks::Get().skinFromFirestore(k->dump());
  // 8. Tutorial flags and chapter reward marks.
  for (auto& [docKey, saveKey] : TutorialFlags())
    if (Has(docKey)) SaveUtils::SetBool(saveKey, BoolOf(f, docKey, false));
  if (Has("BuyLimitGift")) SaveUtils::SetBool(kBuyLimitGift, BoolOf(f, "BuyLimitGift", false));
  if (Has("levelReward")) SaveUtils::SetInt(kLevelReward, IntOf(f, "levelReward", 0));
  if (Has("starReward")) SaveUtils::SetInt(kStarReward, IntOf(f, "starReward", 0));
  // 9. Cycle gift.
  // The game chain's record goes to its keys; the chain reads them at its next initialisation.
  if (const ordered_json* c = ObjectOf(f, "cycleGift3"))
    Torvel::Activity::CycleGiftChainData::SetCloudDataToLocalData(*c, Torvel::Activity::Activity_CycleGift3::kKeys);
  // 10. The purchases the applied copy holds, so the next copy written from here says so too.
  if (auto tokens = PurchaseTokens()) SaveUtils::SetString(kHeldPurchasesKey, nlohmann::json(*tokens).dump());
}
