/*
 * Keeps the monthly pass: the experience total, the paid flag and the claimed points, together
 * with their local and cloud storage. GetRewardStateInPoint combines these with the definition
 * table into one state, and TryClaimReward relies on it before it marks, saves and pays out a
 * reward. All of it lives in one static State reached through St(), including the claim maps and
 * the event that the class hands out as statics. Point index i belongs to stage i + 1 throughout.
 * SaveData and AddExpByCompleteDailyTask do nothing until hasInitBattlePassSuccess is set, while
 * the two partial savers have no such check.
 */
#include "shop/offers/BattlePassSystem.h"

#include <algorithm>
#include <vector>

#include "core/Consts.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "game/GameManager.h"
#include "game/TimeManager.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/SaveUtils.h"
#include "shop/offers/BattlePassDefinition.h"

namespace {
// The reset puts every field but registered back to its starting value.
struct State {
  BattlePassSystem system;
  std::map<int32_t, bool> freeClaimed, payClaimed;
  engine::Event<> refresh;
  bool registered = false;
};
State& St() {
  static State s;
  core::EnsureReset(&s, s.registered, [] {
    St().system = BattlePassSystem{};
    St().freeClaimed.clear();
    St().payClaimed.clear();
    St().refresh.Clear();
  });
  return s;
}

// The pointers lead into the definitions map, so they are good only while its entries stay in
// place.
std::vector<const BattlePassDefinition*> Sorted() {
  std::vector<const BattlePassDefinition*> rows;
  for (auto& [stage, row] : BattlePassDefinition::DefinitionsDict()) rows.push_back(&row);
  return rows;  // the map is ordered by stage already
}

// A nameless reward or one with a count of zero or less is treated as no reward at all.
bool ValidReward(const MergeRewardItem& r) {
  return !r.name.empty() && r.num > 0;
}
}  // namespace

BattlePassSystem& BattlePassSystem::Instance() {
  return St().system;
}
std::map<int32_t, bool>& BattlePassSystem::freeClaimedData() {
  return St().freeClaimed;
}
std::map<int32_t, bool>& BattlePassSystem::payClaimedData() {
  return St().payClaimed;
}
engine::Event<>& BattlePassSystem::RefreshBattlepassScore() {
  return St().refresh;
}

// Reads the stored flag at most once, and only while the pass is not initialised. This is how a
// purchase is seen again in a run where LoadData was not called. With no stored key, _isPay stays
// as it is.
bool BattlePassSystem::IsPay() {
  if (!hasInitBattlePassSuccess && !hasLoadPayData) {
    hasLoadPayData = true;
    if (SaveUtils::HasKey(Consts::SaveKey_BattlePass_IsPay))
      _isPay = SaveUtils::GetBool(Consts::SaveKey_BattlePass_IsPay);
  }
  return _isPay;
}

// The highest stage reached, or 0 for none or an empty table. It finds the first row still out of
// reach and steps back one, so allExp must rise with the stage and stages must have no gaps. With
// allExp 10, 30 and 60 for stages 1 to 3, a total of 9 gives 0, 10 gives 1, 35 gives 2 and 60
// gives 3.
int32_t BattlePassSystem::curExpLevel() const {
  auto rows = Sorted();
  if (rows.empty()) return 0;
  if (TotalExp < rows.front()->allExp) return 0;
  if (TotalExp >= rows.back()->allExp) return rows.back()->stage;
  for (auto* r : rows)
    if (r->allExp > TotalExp) return r->stage - 1;
  return 0;
}

bool BattlePassSystem::needShowBuySpeedUpBag() const {
  return TotalExp < BattlePassDefinition::maxExperience();
}

// Without a stored value the month falls back to -1 and the experience to 0; the date, the paid
// flag and the claims keep what is in memory.
void BattlePassSystem::LoadData() {
  try {
    MonthIndex = SaveUtils::HasKey(Consts::SaveKey_BattlePass_MonthIndex)
                     ? SaveUtils::GetInt(Consts::SaveKey_BattlePass_MonthIndex)
                     : -1;
    // SaveData writes bare ticks with no offset, so they are read back at offset zero.
    if (SaveUtils::HasKey(Consts::SaveKey_BattlePass_LastRefreshDate))
      lastRefreshDate =
          engine::DateTimeOffset(SaveUtils::GetLong(Consts::SaveKey_BattlePass_LastRefreshDate), engine::TimeSpan(0));
    if (SaveUtils::HasKey(Consts::SaveKey_BattlePass_IsPay))
      _isPay = SaveUtils::GetBool(Consts::SaveKey_BattlePass_IsPay);
    // A claim list that does not read is named and left empty; the values after it still load.
    for (bool pay : {false, true}) {
      const std::string& key =
          pay ? Consts::SaveKey_BattlePass_PayClaimedData : Consts::SaveKey_BattlePass_FreeClaimedData;
      auto& claimed = pay ? payClaimedData() : freeClaimedData();
      if (SaveUtils::HasKey(key) && !ParseClaimed(SaveUtils::GetString(key), claimed)) {
        claimed.clear();
        engine::Debug::LogWarning("[BattlePassSystem.LoadData] the stored " + key + " does not read");
      }
    }
    TotalExp = SaveUtils::HasKey(Consts::SaveKey_BattlePass_TotalExp)
                   ? SaveUtils::GetInt(Consts::SaveKey_BattlePass_TotalExp)
                   : 0;
  } catch (...) {
  }
}

void BattlePassSystem::SaveData() {
  // Keeps the starting values of a pass that was not initialised from overwriting what is stored.
  if (!hasInitBattlePassSuccess) return;
  try {
    SaveUtils::SetInt(Consts::SaveKey_BattlePass_MonthIndex, MonthIndex);
    SaveUtils::SetLong(Consts::SaveKey_BattlePass_LastRefreshDate, lastRefreshDate.Ticks());
    SaveUtils::SetBool(Consts::SaveKey_BattlePass_IsPay, IsPay());
    SaveData_Claimed();
    SaveData_TotalExp();
  } catch (...) {
  }
}

void BattlePassSystem::SaveData_Claimed() {
  SaveUtils::SetString(Consts::SaveKey_BattlePass_FreeClaimedData, ClaimedText(freeClaimedData()));
  SaveUtils::SetString(Consts::SaveKey_BattlePass_PayClaimedData, ClaimedText(payClaimedData()));
}

void BattlePassSystem::SaveData_TotalExp() {
  SaveUtils::SetInt(Consts::SaveKey_BattlePass_TotalExp, TotalExp);
}

// JSON object keys must be strings, so the indices are written as text: claims on 0 and 3 become
// {"0":true,"3":true}.
std::string BattlePassSystem::ClaimedText(const std::map<int32_t, bool>& data) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (auto& [k, v] : data) j[std::to_string(k)] = v;
  return j.dump();
}

bool BattlePassSystem::ParseClaimed(const std::string& text, std::map<int32_t, bool>& out) {
  // The last argument turns parse exceptions off; bad text comes back as a discarded value
  // instead.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  // Filled on the side, so out is untouched when any entry fails.
  std::map<int32_t, bool> read;
  for (auto& [k, v] : j.items()) {
    if (!v.is_boolean()) return false;
    try {
      size_t used = 0;
      int32_t index = std::stoi(k, &used);
      // std::stoi stops at the first character that is not a digit: "3x" reads as 3 with one
      // character used out of two, and is refused. Text with no number, or one too large, throws
      // and ends in the catch below.
      if (used != k.size()) return false;
      read[index] = v.get<bool>();
    } catch (...) {
      return false;
    }
  }
  out = std::move(read);
  return true;
}

// The date goes out as text, not as ticks as in SaveData, and the claims as ClaimedText strings,
// which SetSaveDataFromFirestore reads back with ParseClaimed. A failure gives an empty object.
nlohmann::ordered_json BattlePassSystem::GetSaveDataToFirestore() {
  try {
    nlohmann::ordered_json d;
    d["month"] = MonthIndex;
    d["lastRefresh"] = lastRefreshDate.ToString();
    d["isPay"] = IsPay();
    d["freeClaimed"] = ClaimedText(freeClaimedData());
    d["payClaimed"] = ClaimedText(payClaimedData());
    d["totalExp"] = TotalExp;
    return d;
  } catch (...) {
    return nlohmann::ordered_json::object();
  }
}

// Each field is taken only when it is present and of the right type, so a partial document changes
// just the fields it carries.
void BattlePassSystem::SetSaveDataFromFirestore(const nlohmann::json* dict) {
  if (!dict || !dict->is_object()) return;
  try {
    auto& d = *dict;
    if (d.contains("month") && d["month"].is_number_integer()) MonthIndex = d["month"].get<int32_t>();
    engine::DateTimeOffset when;
    if (d.contains("lastRefresh") && d["lastRefresh"].is_string() &&
        engine::DateTimeOffset::TryParse(d["lastRefresh"].get<std::string>(), when))
      lastRefreshDate = when;
    if (d.contains("isPay") && d["isPay"].is_boolean()) _isPay = d["isPay"].get<bool>();
    if (d.contains("totalExp") && d["totalExp"].is_number_integer()) TotalExp = d["totalExp"].get<int32_t>();
    // An empty claim text keeps the local claims.
    for (auto [key, target] : {std::pair{"freeClaimed", &freeClaimedData()}, {"payClaimed", &payClaimedData()}}) {
      // Claims that are missing or do not parse keep the local ones too.
      std::map<int32_t, bool> read;
      if (d.contains(key) && d[key].is_string() && ParseClaimed(d[key].get<std::string>(), read) && !read.empty())
        *target = std::move(read);
    }
  } catch (...) {
  }
  SaveData();
}

// Starts a new month by wiping experience, claims and the paid flag, and returns true only then.
// The year is compared as well, so March of one year and March of the next are different months.
// MonthIndex is zero based: March gives 2.
bool BattlePassSystem::TryRefreshMonthlyDate() {
  engine::DateTimeOffset now = TimeManager::ServerUtcNow();
  if (now.dateTime().Year() == lastRefreshDate.dateTime().Year() &&
      now.dateTime().Month() == lastRefreshDate.dateTime().Month())
    return false;
  TotalExp = 0;
  MonthIndex = now.dateTime().Month() - 1;
  lastRefreshDate = now;
  _isPay = false;
  freeClaimedData().clear();
  payClaimedData().clear();
  SaveData();
  return true;
}

// Midnight on the first day of the month after lastRefreshDate, whatever the clock says now.
// December becomes month 13, which wraps to January of the next year.
engine::DateTimeOffset BattlePassSystem::TryGetCurrentMonthFinishDate() const {
  engine::DateTime d = lastRefreshDate.dateTime();
  int32_t year = d.Year(), month = d.Month() + 1;
  if (month > 12) {
    month = 1;
    ++year;
  }
  return engine::DateTimeOffset(engine::DateTime(year, month, 1, 0, 0, 0, engine::DateTimeKind::Unspecified),
                                engine::TimeSpan(0));
}

// The order of the checks decides the answer: a claim is looked up before the paid flag, so a paid
// reward once claimed stays Claimed even if the pass is no longer paid. reward is filled for
// locked and claimed points as well, so the caller can show it.
BattlePassRewardState BattlePassSystem::GetRewardStateInPoint(bool isFree, int32_t pointIndex,
                                                              MergeRewardItem& reward) {
  reward = MergeRewardItem{};
  const BattlePassDefinition* row = BattlePassDefinition::Find(pointIndex + 1);
  if (!row) return BattlePassRewardState::NoReward;
  reward = isFree ? row->freeReward : row->vipReward;
  if (!ValidReward(reward)) return BattlePassRewardState::NoReward;
  auto& claimed = isFree ? freeClaimedData() : payClaimedData();
  auto it = claimed.find(pointIndex);
  if (it != claimed.end() && it->second) return BattlePassRewardState::Claimed;
  if (!isFree && !IsPay()) return BattlePassRewardState::Lock;
  // The threshold itself counts as reached: with allExp 30, a total of 29 is Lock and 30 can be
  // claimed.
  return TotalExp < row->allExp ? BattlePassRewardState::Lock : BattlePassRewardState::UnlockButNotClaimed;
}

// Only a point in state UnlockButNotClaimed pays out; otherwise reward is emptied and nothing is
// changed. The screen position is not used.
bool BattlePassSystem::TryClaimReward(bool isFree, int32_t pointIndex, engine::Vector3, MergeRewardItem& reward) {
  MergeRewardItem r;
  auto& claimed = isFree ? freeClaimedData() : payClaimedData();
  auto it = claimed.find(pointIndex);
  if (GetRewardStateInPoint(isFree, pointIndex, r) != BattlePassRewardState::UnlockButNotClaimed ||
      (it != claimed.end() && it->second)) {
    reward = MergeRewardItem{};
    return false;
  }
  claimed[pointIndex] = true;
  reward = r;
  // The claim is saved with its grant, so a stop in between never pays twice.
  SaveData_Claimed();
  // Without a GameManager the claim still stands, and the reward reaches the caller through the
  // reference alone.
  if (GameManager::Exists())
    GameManager::Instance()->GiveRewardItem(std::vector<MergeRewardItem>{r},
                                            isFree ? "battlepassFreeReward" : "battlepassGoldReward",
                                            engine::Vector3{0, 0, 0}, GameManager::kMainLine);
  if (isFree) TryAnalytics();
  return true;
}

// TryClaimReward sets its flag before calling this, so the count includes the claim just made. The
// first free claim reports the start; a count equal to the number of stages reports the end.
void BattlePassSystem::TryAnalytics() {
  int32_t count = 0;
  for (auto& [k, v] : freeClaimedData()) count += v ? 1 : 0;
  Torvel::Analytics::AnalyticsUtils::TrackActivityStep("battlepass", count);
  if (count == 1)
    Torvel::Analytics::AnalyticsUtils::TrackActivityStart("battlepass", "");
  else if (count == static_cast<int32_t>(BattlePassDefinition::DefinitionsDict().size()))
    Torvel::Analytics::AnalyticsUtils::TrackActivityEnd("battlepass");
}

void BattlePassSystem::SuccessBuyBattlePassCB() {
  _isPay = true;
  // Stops IsPay from later replacing the bought flag with an older stored one.
  hasLoadPayData = true;
  // The flag is set by now, so listeners that ask IsPay already get true.
  if (!RefreshBattlepassScore().empty()) RefreshBattlepassScore().Invoke();
  SaveData();
  // The season save is dormant; the paid flag is stored on its own so the purchase outlives the run.
  SaveUtils::SetBool(Consts::SaveKey_BattlePass_IsPay, true);
}

void BattlePassSystem::AddExpByCompleteDailyTask(int32_t amount) {
  if (!hasInitBattlePassSuccess) return;
  // Capped at the top of the table: with a maximum of 100, a total of 95 plus 10 gives 100.
  TotalExp = std::min(TotalExp + amount, BattlePassDefinition::maxExperience());
  if (!RefreshBattlepassScore().empty()) RefreshBattlepassScore().Invoke();
  SaveData_TotalExp();
}

// Sets the total instead of adding to it, after which needShowBuySpeedUpBag is false.
void BattlePassSystem::BuySpeedUpPackage() {
  TotalExp = BattlePassDefinition::maxExperience();
  SaveData_TotalExp();
}

// Stages above the current level are skipped, and the paid side is asked about only when the pass
// is paid. The stage less one is the point index.
bool BattlePassSystem::HasRewerdCanClaim() {
  int32_t level = curExpLevel();
  for (auto& [stage, row] : BattlePassDefinition::DefinitionsDict()) {
    if (stage > level) continue;
    MergeRewardItem r;
    if (GetRewardStateInPoint(true, stage - 1, r) == BattlePassRewardState::UnlockButNotClaimed) return true;
    if (IsPay() && GetRewardStateInPoint(false, stage - 1, r) == BattlePassRewardState::UnlockButNotClaimed)
      return true;
  }
  return false;
}
