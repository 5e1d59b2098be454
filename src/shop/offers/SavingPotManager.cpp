/*
 * Tracks two pots that fill from reported currency amounts, and decides when they are on sale.
 * Init loads the stored pots, applies the remote settings, moves the sale window to the current
 * cycle and empties pots last saved before that window began. AddPotValue, CleanPot and
 * OnPackGranted then change the pots, save them and raise the refresh event, so listeners read
 * values that are already stored. The manager and its event share one static State, set back
 * through core::EnsureReset.
 */
#include "shop/offers/SavingPotManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Resettable.h"
#include "game/TimeManager.h"
#include "nlohmann/json.hpp"
#include "progress/TaskGoalsManager.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SaveUtils.h"

namespace {
struct State {
  SavingPotManager pot;
  engine::Event<> refresh;
  bool registered = false;
};
// The reset assigns into the same static object instead of replacing it, so references handed out
// by Instance() stay valid across a reset.
State& St() {
  static State s;
  core::EnsureReset(&s, s.registered, [] {
    St().pot = SavingPotManager{};
    St().refresh.Clear();
  });
  return s;
}

// A missing key and unreadable text both give MinValue. For the last save time this counts as
// older than the window, so the pots start empty; for the first-window time it keeps the remote
// window in force.
engine::DateTimeOffset ReadDate(const std::string& key) {
  engine::DateTimeOffset d;
  if (!SaveUtils::HasKey(key) || !engine::DateTimeOffset::TryParse(SaveUtils::GetString(key), d))
    return engine::DateTimeOffset::MinValue();
  return d;
}

// The text form of a remote value: a string as it is, anything else as written.
std::string TextOf(const nlohmann::json& v) {
  return v.is_string() ? v.get<std::string>() : v.dump();
}

// The whole text must be one number within int32 range: "7" passes, while "7d" and "7.0" fail. On
// failure `out` is untouched, so the caller's earlier value stays. An overflowing text is caught
// too, because strtoll returns its limit, which lies outside int32.
bool ParseInt(const std::string& t, int32_t& out) {
  if (t.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (!end || *end || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}
bool ParseFloat(const std::string& t, float& out) {
  if (t.empty()) return false;
  char* end = nullptr;
  float v = std::strtof(t.c_str(), &end);
  if (!end || *end) return false;
  out = v;
  return true;
}
}  // namespace

SavingPotManager& SavingPotManager::Instance() {
  return St().pot;
}
engine::Event<>& SavingPotManager::DataRefreshAction() {
  return St().refresh;
}

// Without a goals manager the level reads as 0, which is below the default opening level and keeps
// the pot closed.
int32_t SavingPotManager::LevelIndex() {
  TaskGoalsManager* g = TaskGoalsManager::Instance();
  return g ? g->curLevelIndex : 0;
}

PotType SavingPotManager::TypeOfKind(const std::string& kind) {
  if (kind == "Energy") return PotType::Energy;
  if (kind == "Gems") return PotType::Gems;
  if (kind == "Coins") return PotType::Coins;
  return PotType::none;
}

// Load has to run first: ChickOpenState compares the stored times with the window and may write
// the pots back.
void SavingPotManager::Init() {
  Load();
  ChickOpenState();
}

void SavingPotManager::Load() {
  m_lastSaveData = ReadDate(SaveKey_Time);
  m_firstTime = ReadDate(SaveKey_FirstTime);
  energyPotValue = SaveUtils::GetFloat(SaveKey_EnergyValue, 0);
  gemsPotValue = SaveUtils::GetFloat(SaveKey_GemsValue, 0);
  gemsBuy = SaveUtils::GetBool(SaveKey_GemBuy, false);
  energyBuy = SaveUtils::GetBool(SaveKey_EnergyBuy, false);
  loaded_ = true;
}

// The server time stored here tells the next Init which window the values belong to. Only storage
// gets the new time; m_lastSaveData keeps what the last Load read.
void SavingPotManager::Save() {
  SaveUtils::SetFloat(SaveKey_EnergyValue, energyPotValue);
  SaveUtils::SetFloat(SaveKey_GemsValue, gemsPotValue);
  SaveUtils::SetString(SaveKey_Time, TimeManager::ServerUtcNow().ToString());
  SaveUtils::SetBool(SaveKey_EnergyBuy, energyBuy);
  SaveUtils::SetBool(SaveKey_GemBuy, gemsBuy);
}

// Empty text, broken JSON and anything but an object return before a field changes. Parsing has
// exceptions turned off, so bad JSON shows up as a discarded value.
void SavingPotManager::ReadRemote(const std::string& text) {
  if (text.empty()) return;
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return;
  engine::DateTimeOffset now = TimeManager::ServerUtcNow();
  auto field = [&j](const char* key, std::string& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return false;
    out = TextOf(*it);
    return true;
  };
  std::string t;
  engine::DateTimeOffset d;
  // The fallback start is midnight of the current server day: the ticks since midnight are taken
  // off and the offset of `now` is kept. The fallback end is 3 days after whichever start was
  // chosen.
  if (field("startTime", t) && engine::DateTimeOffset::TryParse(t, d))
    m_startTime = d;
  else
    m_startTime = engine::DateTimeOffset(engine::DateTime(now.dateTime().Ticks() - now.dateTime().TimeOfDay().Ticks()),
                                         now.Offset());
  if (field("endTime", t) && engine::DateTimeOffset::TryParse(t, d))
    m_endTime = d;
  else
    m_endTime = m_startTime.AddDays(3);
  // A number that is absent, null or unreadable leaves its field as it was, so each default
  // survives on its own.
  if (field("energyRate", t)) ParseFloat(t, m_eRate);
  if (field("gemsRate", t)) ParseFloat(t, m_gRate);
  if (field("coinsRate", t)) ParseFloat(t, m_cRate);
  if (field("buyCount", t)) ParseInt(t, m_canBuyValue);
  if (field("maxCount", t)) ParseInt(t, m_maxValue);
  if (field("loopDay", t)) ParseInt(t, m_loopDay);
  if (field("payID1", t)) ParseInt(t, payID1);
  if (field("payID2", t)) ParseInt(t, payID2);
}

void SavingPotManager::ChickOpenState() {
  loadRemoteData = false;
  try {
    ReadRemote(Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_String(RemoteKey));
  } catch (...) {
  }
  // True means that the attempt has finished, not that it succeeded. IsOpenSavingPot refuses to
  // open before this point.
  loadRemoteData = true;
  engine::DateTimeOffset now = TimeManager::ServerUtcNow();
  // A cycle of 0 days or less would never reach today.
  for (int i = 0; i < 1000 && m_endTime < now && m_loopDay > 0; ++i) {
    // Both ends move together, so the window keeps its length. With days 1 to 4, a cycle of 7 and
    // today day 6, one step gives days 8 to 11, and the pot stays closed until day 8.
    m_startTime = m_startTime.AddDays(m_loopDay);
    m_endTime = m_endTime.AddDays(m_loopDay);
  }
  // The player's first window wins over a remote one that starts before it or up to 3 days after
  // it, and over any window while those first 3 days run. A first window from day 10 and a remote
  // start on day 12 give days 10 to 13.
  if (m_firstTime > m_startTime || (m_startTime - m_firstTime).TotalDays() <= 3.0 ||
      (now - m_firstTime).TotalDays() <= 3.0) {
    m_startTime = m_firstTime;
    m_endTime = m_firstTime.AddDays(3);
  }
  // Values last saved before this window belong to an earlier one, so both amounts and purchase
  // marks are cleared. Once a save falls inside the window, the test fails and the pots survive
  // restarts.
  if (m_lastSaveData < m_startTime) {
    energyPotValue = 0;
    gemsPotValue = 0;
    gemsBuy = false;
    energyBuy = false;
    Save();
  }
}

// Both ends of the window count as open. Buying one pot leaves the other on sale; buying both
// closes the offer early.
bool SavingPotManager::IsOpenSavingPot() const {
  if (LevelIndex() < m_openlv || !loadRemoteData) return false;
  engine::DateTimeOffset now = TimeManager::ServerUtcNow();
  return !(now < m_startTime) && !(now > m_endTime) && !(gemsBuy && energyBuy);
}

// Works only at exactly level index 6 and only while no first time is stored, so later calls
// cannot restart the window. The window in memory changes at once, without another Init.
void SavingPotManager::ToggleLevelToUnlock() {
  if (LevelIndex() != OpenLv || SaveUtils::HasKey(SaveKey_FirstTime)) return;
  engine::DateTimeOffset now = TimeManager::ServerUtcNow();
  m_startTime = now;
  m_endTime = now.AddDays(3);
  SaveUtils::SetString(SaveKey_FirstTime, now.ToString());
}

// The amount is divided by the rate: 50 energy at rate 10 adds 5, and a pot at 298 stops at the
// cap of 300. Coins go into the gems pot at their own rate, whose default of 0 disables them.
void SavingPotManager::AddPotValue(PotType type, float amount) {
  if (!IsOpenSavingPot()) return;
  auto fill = [this, amount](float& pot, float rate, bool bought) {
    // The exact float comparison finds a full pot because std::min stores the cap itself. A false
    // result means nothing changed, and the caller then skips the save and the refresh.
    if (pot == static_cast<float>(m_maxValue) || rate <= 0 || bought) return false;
    pot = std::min(pot + amount / rate, static_cast<float>(m_maxValue));
    return true;
  };
  switch (type) {
    case PotType::Energy:
      if (!fill(energyPotValue, m_eRate, energyBuy)) return;
      break;
    case PotType::Gems:
      if (!fill(gemsPotValue, m_gRate, gemsBuy)) return;
      break;
    case PotType::Coins:
      if (!fill(gemsPotValue, m_cRate, gemsBuy)) return;
      break;
    default:
      break;
  }
  Save();
  Refresh();
}

// Part points round up, so 12.1 reads as 13, within 0 and the cap. Coins have no pot of their own
// and give 0.
int32_t SavingPotManager::GetPotValue(PotType type) const {
  float v = type == PotType::Energy ? energyPotValue : type == PotType::Gems ? gemsPotValue : 0;
  double up = std::ceil(static_cast<double>(v));
  return static_cast<int32_t>(std::clamp(up, 0.0, static_cast<double>(m_maxValue)));
}

int32_t SavingPotManager::GetLeftTime() const {
  engine::DateTimeOffset now = TimeManager::ServerUtcNow();
  if (!(now < m_endTime)) return 0;
  return static_cast<int32_t>(std::floor((m_endTime - now).TotalSeconds()));
}

// Only the purchase mark changes. The amount stays, and the mark is what stops further filling.
void SavingPotManager::CleanPot(PotType type) {
  if (type == PotType::Gems)
    gemsBuy = true;
  else if (type == PotType::Energy)
    energyBuy = true;
  Save();
  Refresh();
}

void SavingPotManager::Reset() {
  energyPotValue = 0;
  gemsPotValue = 0;
  gemsBuy = false;
  energyBuy = false;
  Save();
}

void SavingPotManager::Refresh() {
  if (!DataRefreshAction().empty()) DataRefreshAction().Invoke();
}

// The combined pack sets both marks, and an unknown id leaves without saving. Save writes both
// amounts along with the marks, so saving before a load would replace the stored amounts with
// zeros.
void SavingPotManager::OnPackGranted(const std::string& saveId) {
  bool energy = saveId == PackEnergy || saveId == PackBoth;
  bool gems = saveId == PackGems || saveId == PackBoth;
  if (!energy && !gems) return;
  // A purchase re-delivered early in the start-up may come before Init: the stored pots first.
  if (!loaded_) Load();
  if (gems) gemsBuy = true;
  if (energy) energyBuy = true;
  Save();
  Refresh();
}
