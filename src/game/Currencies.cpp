/*
 * Keeps the currency amounts in one shared state, and Pay and Add write their changes to the save
 * at once. Init must run first: it creates the four entries, without which both refuse, and then
 * loads the saved values. A change is checked, applied and saved before the screen, the
 * achievements and other systems hear of it. Energy also has a countdown start, and
 * RefreshEnergyValue must be called repeatedly, since no timer here turns elapsed time into
 * energy.
 */
#include "game/Currencies.h"

#include <climits>

#include "core/AudioHooks.h"
#include "core/LogUtils.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "game/EventsHooks.h"
#include "game/GameAnalytics.h"
#include "game/GameManager.h"
#include "game/ProgressHooks.h"
#include "game/ShellHooks.h"
#include "game/ShopHooks.h"
#include "game/TimeManager.h"
#include "sdk/SaveUtils.h"

using engine::DateTimeOffset;
using engine::TimeSpan;

namespace {
struct State {
  bool hasInit = false;
  std::map<CurrencyID, int32_t> amounts;
  // MaxValue stands for no countdown; StartCountDown tests for exactly this value.
  DateTimeOffset start = DateTimeOffset::MaxValue();
  std::vector<std::pair<std::string, int32_t>> trick;
  engine::Event<> notEnoughGems, notEnoughCoins;
  bool registered = false;
};
State& St() {
  static State s;
  // The reset empties every field but registered. The wallet then needs Init again, as amounts has
  // no entries left.
  core::EnsureReset(&s, s.registered, [] {
    State& r = St();
    r.hasInit = false;
    r.amounts.clear();
    r.start = DateTimeOffset::MaxValue();
    r.trick.clear();
    r.notEnoughGems.Clear();
    r.notEnoughCoins.Clear();
  });
  return s;
}

// Null for an id without a saved amount, such as Exp or GemsOrCoins; SaveOne relies on this to
// skip it.
const char* KeyOf(CurrencyID id) {
  switch (id) {
    case CurrencyID::Coins:
      return Currencies::kCoinsKey;
    case CurrencyID::Gems:
      return Currencies::kGemsKey;
    case CurrencyID::Energy:
      return Currencies::kEnergyKey;
    case CurrencyID::Needle:
      return Currencies::kNeedleKey;
    default:
      return nullptr;
  }
}

void Achieve(const char* kind, int32_t v) {
  ProgressHooks::Get().updateAchievement(kind, v);
}
void Pot(const char* kind, int32_t v) {
  ShopHooks::Get().addSavingPot(kind, v);
}
bool ManagerExists() {
  return GameManager::Exists();
}
}  // namespace

bool Currencies::hasInit() {
  return St().hasInit;
}
std::map<CurrencyID, int32_t>& Currencies::CurrencyAmounts() {
  return St().amounts;
}
DateTimeOffset& Currencies::energyStartCountDate() {
  return St().start;
}
std::vector<std::pair<std::string, int32_t>>& Currencies::trickEnergyDic() {
  return St().trick;
}
engine::Event<>& Currencies::notEnoughGemsEvent() {
  return St().notEnoughGems;
}
engine::Event<>& Currencies::notEnoughCoinsEvent() {
  return St().notEnoughCoins;
}

void Currencies::Init() {
  State& s = St();
  // Set before LoadData, because RefreshEnergyValue returns at once while it is false and the
  // energy regained while away would not be added.
  s.hasInit = true;
  s.amounts.clear();
  // Every currency gets an entry before loading, so one left unread by an exception in LoadData is
  // still known, at 0.
  for (CurrencyID id : {CurrencyID::Coins, CurrencyID::Gems, CurrencyID::Energy, CurrencyID::Needle}) s.amounts[id] = 0;
  LoadData();
}

void Currencies::LoadData() {
  try {
    const std::pair<CurrencyID, int32_t> starts[] = {{CurrencyID::Coins, startCount_Coins},
                                                     {CurrencyID::Gems, startCount_Gems},
                                                     {CurrencyID::Energy, startCount_Energy},
                                                     {CurrencyID::Needle, startCount_Needle}};
    for (auto& [id, start] : starts) {
      const char* key = KeyOf(id);
      if (SaveUtils::HasKey(key)) {
        SetCurrencyAmount(id, SaveUtils::GetInt(key, 0), "");
      } else {
        // Without a saved key the start amount is used and saved, so the next load takes the
        // branch above.
        SetCurrencyAmount(id, start, "");
        SaveData(false, id);
      }
    }
    // Must follow the loop, since the catch-up adds to the loaded energy. A saved 90 with a start
    // 600 s ago becomes 95.
    if (SaveUtils::HasKey(kEnergyDateKey)) {
      St().start = DateTimeOffset(SaveUtils::GetLong(kEnergyDateKey, 0), TimeSpan(0));
      RefreshEnergyValue();  // catches up the time spent away in one step
    } else {
      St().start = DateTimeOffset::MaxValue();
    }
    if (ShellHooks::Get().hasTopResourceBar && ShellHooks::Get().hasTopResourceBar()) {
      ShellHooks::Get().setCoinValue(Coins());
      ShellHooks::Get().setGemValue(Gems());
      ShellHooks::Get().setEnergyValue(Energy(), false);
      ShellHooks::Get().setNeedleValue(Needle());
    }
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("currency load Data error") + e.what());
  }
}

// A missing key stands for no countdown, so MaxValue is not written; LoadData turns the absence
// back into MaxValue.
void Currencies::SaveEnergyDate() {
  if (StartCountDown())
    SaveUtils::SetLong(kEnergyDateKey, St().start.UtcTicks());
  else
    SaveUtils::DeleteKey(kEnergyDateKey);
}

void Currencies::SaveOne(CurrencyID id) {
  if (const char* key = KeyOf(id)) SaveUtils::SetInt(key, Amount(id));
}

void Currencies::SaveData(bool saveAll, CurrencyID currencyID) {
  try {
    if (saveAll) {
      for (CurrencyID id : {CurrencyID::Coins, CurrencyID::Gems, CurrencyID::Energy, CurrencyID::Needle}) SaveOne(id);
      SaveEnergyDate();
      return;
    }
    switch (currencyID) {
      case CurrencyID::Coins:
      case CurrencyID::Gems:
      case CurrencyID::Needle:
        SaveOne(currencyID);
        break;
      case CurrencyID::Energy:
        SaveOne(currencyID);
        SaveEnergyDate();
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("currency saveData error!") + e.what());
  }
}

// Uses find because operator[] would insert a zero entry and make an unknown currency look known
// to Pay and Add.
int32_t Currencies::Amount(CurrencyID id) {
  auto& m = St().amounts;
  auto it = m.find(id);
  return it == m.end() ? 0 : it->second;
}
int32_t Currencies::Coins() {
  return Amount(CurrencyID::Coins);
}
int32_t Currencies::Gems() {
  return Amount(CurrencyID::Gems);
}
int32_t Currencies::Energy() {
  return Amount(CurrencyID::Energy);
}
int32_t Currencies::Needle() {
  return Amount(CurrencyID::Needle);
}
bool Currencies::StartCountDown() {
  return St().start != DateTimeOffset::MaxValue();
}

// The cap is 100, or 200 with a paid battle pass. It limits timed gain only; Add can go past it.
int32_t Currencies::MaxAutoAddCount_Energy() {
  auto& f = EventsHooks::Get().isBattlePassPaid;
  bool paid = f && f();
  return MaxAutoAddCount_Energy_Commmon + (paid ? AddCount_Energy_BuyBattlePass : 0);
}
bool Currencies::IsEnergyFull() {
  return Energy() >= MaxAutoAddCount_Energy();
}

// An unknown currency is logged and refused. A cost of 0 can pass here, although Pay answers
// NothingToPay for it.
bool Currencies::CanAfford(CurrencyID currencyID, int32_t cost) {
  auto& m = St().amounts;
  auto it = m.find(currencyID);
  if (it == m.end()) {
    engine::Debug::LogError("Cannot found CurrencyID in CurrencyAmounts!" + CurrencyName(currencyID));
    return false;
  }
  return it->second >= cost;
}

bool Currencies::CanAffordOrTip(CurrencyID currencyID, int32_t cost) {
  bool ok = CanAfford(currencyID, cost);
  if (!ok) NotEnoughCoinsOrGems(currencyID);
  return ok;
}

// Only coins and gems lead to the shop; a shortage of energy or needles ends here silently. If the
// shop page is already shown it is pointed at the section, otherwise the internal shop is opened
// there.
void Currencies::NotEnoughCoinsOrGems(CurrencyID currencyID) {
  if (currencyID != CurrencyID::Coins && currencyID != CurrencyID::Gems) return;
  bool coins = currencyID == CurrencyID::Coins;
  const char* event = coins ? "coins_lack" : "gems_lack";
  int32_t section = coins ? 3 : 4;  // TopResourceType Coin / Gem
  if (ShellHooks::Get().isShopPageShown && ShellHooks::Get().isShopPageShown()) {
    ShopHooks::Get().locateShopCoinsOrGems(section);
    GameAnalytics::TrackEvent(event, "");
  } else {
    ShopHooks::Get().openInternalShop(section);
    GameAnalytics::TrackEvent(event, "");
    ShopHooks::Get().refreshShopAction();
  }
}

const char* SpendRefusalName(SpendRefusal refusal) {
  switch (refusal) {
    case SpendRefusal::None:
      return "paid";
    case SpendRefusal::NothingToPay:
      return "nothing to pay";
    case SpendRefusal::BadAmount:
      return "bad amount";
    case SpendRefusal::UnknownCurrency:
      return "unknown currency";
    case SpendRefusal::NotEnough:
      return "not enough";
  }
  return "?";
}

// A zero cost returns false, because Pay answers NothingToPay, so free items need handling by the
// caller.
bool Currencies::Spend(CurrencyID currencyID, int32_t cost, const std::string& reason) {
  return Pay(currencyID, cost, reason) == SpendRefusal::None;
}

// Nothing changes until all checks pass, so a refusal leaves both amount and save as they were.
// With 50 coins, a cost of 80 gives NotEnough and leads to the shop, while a cost of 50 leaves 0.
SpendRefusal Currencies::Pay(CurrencyID currencyID, int32_t cost, const std::string& reason) {
  if (cost == 0) return SpendRefusal::NothingToPay;
  if (cost < 0) {
    Torvel::LogUtils::LogErrorToSDK("Charge error ,delta <0 ,delta:" + std::to_string(cost) +
                                    " CurrencyID:" + CurrencyName(currencyID));
    return SpendRefusal::BadAmount;
  }
  auto& m = St().amounts;
  auto it = m.find(currencyID);
  if (it == m.end()) {
    Torvel::LogUtils::LogErrorToSDK("spend error ,not Found CurrencyID:" + CurrencyName(currencyID));
    return SpendRefusal::UnknownCurrency;
  }
  if (it->second <= 0 || it->second < cost) {
    NotEnoughCoinsOrGems(currencyID);
    return SpendRefusal::NotEnough;
  }
  it->second -= cost;
  int32_t after = it->second;
  // Saved before the refreshes and hooks below, so the payment does not depend on how they end.
  SaveData(false, currencyID);
  bool gm = ManagerExists();
  switch (currencyID) {
    case CurrencyID::Coins:
      if (gm) GameManager::RefreshCurrency_Coins();
      GameAnalytics::spendVirtualCurrency("Coins", reason, cost, after);
      Achieve("costCoins", cost);
      Pot("Coins", cost);
      break;
    case CurrencyID::Gems:
      if (gm) GameManager::RefreshCurrency_Gems();
      GameAnalytics::spendVirtualCurrency("Gems", reason, cost, after);
      Achieve("costDiamonds", cost);
      Pot("Gems", cost);
      break;
    case CurrencyID::Energy: {
      if (gm) GameManager::RefreshCurrency_Energy(false);
      // Starts a countdown only if none runs and energy is now below the cap: 100 to 95 of 100
      // starts one, 150 to 140 does not. A running one keeps its start, so spending loses no
      // progress towards the next unit.
      if (!StartCountDown() && !IsEnergyFull()) StartEnergyCountDown();
      // Energy spends are summed per reason, and TrickEnergy reports the totals later. Ten spends
      // of 1 for one reason become a single report of 10.
      auto& t = St().trick;
      bool found = false;
      for (auto& [r, total] : t)
        if (r == reason) {
          total += cost;
          found = true;
        }
      if (!found) t.emplace_back(reason, cost);
      Achieve("costEnergy", cost);
      Pot("Energy", cost);
      break;
    }
    case CurrencyID::Needle:
      if (gm) GameManager::RefreshCurrency_Needle();
      GameAnalytics::spendVirtualCurrency("Needle", reason, cost, after);
      break;
    default:
      break;
  }
  return SpendRefusal::None;
}

// Returns false and changes nothing for an amount of 0 or less, a currency without an entry, or
// one already at INT32_MAX. Energy is not held to the cap here: 90 plus 50 gives 140.
bool Currencies::Add(CurrencyID currencyID, int32_t amount, const std::string& reason, bool refreshUI) {
  auto& m = St().amounts;
  auto it = m.find(currencyID);
  if (amount <= 0 || it == m.end()) return false;
  int32_t stored = it->second < 0 ? 0 : it->second;
  if (stored == INT32_MAX) return false;
  int32_t next;
  // Signed overflow is undefined in C++, so the builtin detects it during the addition instead of
  // a test on the result.
  if (__builtin_add_overflow(stored, amount, &next)) {
    next = INT32_MAX;  // saturates, and the capped gain is not reported
  } else {
    GameAnalytics::earnVirtualCurrency(CurrencyName(currencyID), reason, amount, next);
  }
  it->second = next;
  SaveData(false, currencyID);
  bool gm = ManagerExists();
  switch (currencyID) {
    case CurrencyID::Coins:
      core::AudioHooks::Play("Get_Coins");
      if (refreshUI && gm) GameManager::RefreshCurrency_Coins();
      Achieve("getCoins", amount);
      break;
    case CurrencyID::Gems:
      core::AudioHooks::Play("Get_Gems");
      if (refreshUI && gm) GameManager::RefreshCurrency_Gems();
      Achieve("getDiamonds", amount);
      break;
    case CurrencyID::Energy:
      core::AudioHooks::Play("Get_Energy");
      if (refreshUI && gm) GameManager::RefreshCurrency_Energy(false);
      CheckEnergyFull();
      break;
    case CurrencyID::Needle:
      if (refreshUI && gm) GameManager::RefreshCurrency_Needle();
      break;
    default:
      break;
  }
  return true;
}

// Changes memory only; the caller saves. Unlike Pay and Add it creates a missing entry, and a
// negative amount is logged and stored as 0.
void Currencies::SetCurrencyAmount(CurrencyID currencyID, int32_t amount, const std::string&) {
  if (amount < 0) {
    engine::Debug::LogError("Can't have a negative amount of currency: " + CurrencyName(currencyID) +
                            " value requested: " + std::to_string(amount));
    amount = 0;
  }
  St().amounts[currencyID] = amount;
}

// Brings energy and countdown in line with server time: a full wallet ends the countdown, one
// below the cap starts it or collects the finished steps.
void Currencies::RefreshEnergyValue() {
  if (!hasInit()) return;
  bool full = IsEnergyFull();
  if (StartCountDown()) {
    if (full) {
      EndEnergyCountDown();
      return;
    }
    TimeSpan elapsed = TimeManager::ServerUtcNow() - St().start;
    if (elapsed < TimeSpan::Zero()) {
      StartEnergyCountDown();  // the clock went back: the step restarts now
      return;
    }
    if (elapsed.TotalSeconds() < chargeEnergySeconds) return;
    // Only whole steps count. After 310 s n is 2, the start moves on by 240 s and the remaining 70
    // s go towards the next unit.
    int64_t n = static_cast<int64_t>(elapsed.TotalSeconds()) / chargeEnergySeconds;
    // Must come before AddEnergyAuto, which saves the start along with the amount and clears it at
    // the cap. In the other order the old start would be saved, and a cleared one would be moved.
    St().start = St().start.AddSeconds(static_cast<double>(n * chargeEnergySeconds));
    AddEnergyAuto(n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n));
    return;
  }
  if (!full) StartEnergyCountDown();
}

// Stops at the cap, so 95 plus 40 gives 100 of 100. An amount above the cap would be lowered to
// it, so check for fullness first, as RefreshEnergyValue does.
bool Currencies::AddEnergyAuto(int32_t count) {
  auto& m = St().amounts;
  auto it = m.find(CurrencyID::Energy);
  if (count <= 0 || it == m.end() || it->second == INT32_MAX) return false;
  int32_t energy = it->second < 0 ? 0 : it->second;
  int32_t cap = MaxAutoAddCount_Energy();
  int32_t next;
  if (__builtin_add_overflow(energy, count, &next)) next = INT32_MAX;
  if (next >= cap) next = cap;
  it->second = next;
  SaveData(false, CurrencyID::Energy);
  if (ManagerExists()) GameManager::RefreshCurrency_Energy(true);
  CheckEnergyFull();
  return true;
}

void Currencies::StartEnergyCountDown() {
  St().start = TimeManager::ServerUtcNow();
  SaveData(false, CurrencyID::Energy);
}

void Currencies::EndEnergyCountDown() {
  St().start = DateTimeOffset::MaxValue();
  SaveData(false, CurrencyID::Energy);
}

void Currencies::CheckEnergyFull() {
  // The first test avoids writing the save again when energy is full and no countdown runs.
  if (StartCountDown() && IsEnergyFull()) EndEnergyCountDown();
}

TimeSpan Currencies::NextAddEnergyDate() {
  if (!StartCountDown()) return TimeSpan::Zero();
  // The target lies one second past the step, so just after a start this gives 121 s. It turns
  // negative when a finished step has not been collected yet.
  return St().start.AddSeconds(chargeEnergySeconds + 1) - TimeManager::ServerUtcNow();
}

int32_t Currencies::ReturnRecoveryEnergyTime() {
  if (IsEnergyFull() || !StartCountDown()) return 0;
  int64_t whole = static_cast<int64_t>(NextAddEnergyDate().TotalSeconds());
  // All missing units but one take a full step, and the current one takes what is left. With 97 of
  // 100 and 30 s elapsed this is 2 * 120 + 91 = 331.
  int64_t v = static_cast<int64_t>(MaxAutoAddCount_Energy() - Energy() - 1) * chargeEnergySeconds + whole;
  return static_cast<int32_t>(v);
}

// Every reason is reported with the present energy as its balance, not the balance at the time of
// the spend. The list is then cleared so that no total is sent twice.
void Currencies::TrickEnergy() {
  auto& t = St().trick;
  if (t.empty()) return;
  for (auto& [reason, total] : t) GameAnalytics::spendVirtualCurrency("Energy", reason, total, Energy());
  t.clear();
}

// Needles are left out. EnergyStartDate is present only while a countdown runs, and
// ResetData_ByFirestore takes its absence to mean none.
Sorvex::Utils::JSONNode Currencies::GetData_ToFirestore() {
  using Sorvex::Utils::CustomJSONObject;
  auto map = CustomJSONObject::CreateDict();
  map->Set("Coins", Coins());
  map->Set("Gems", Gems());
  map->Set("Energy", Energy());
  if (StartCountDown()) map->Set("EnergyStartDate", St().start.ToString());
  return map;
}

// Writes to the save only, so the amounts in memory stay until LoadData runs. A null or
// non-dictionary map changes nothing, while a missing or unusable amount leaves just its own key
// as it was.
void Currencies::ResetData_ByFirestore(const Sorvex::Utils::JSONNode& map) {
  if (!map || !map->isDict()) return;
  for (auto [name, key] :
       {std::pair{"Coins", kCoinsKey}, std::pair{"Gems", kGemsKey}, std::pair{"Energy", kEnergyKey}}) {
    Sorvex::Utils::JSONNode v;
    if (!map->TryGet(name, v) || !v) continue;
    std::string text = v->ToString();
    try {
      size_t used = 0;
      long long n = std::stoll(text, &used);
      // stoll stops at the first foreign character, so used must cover the whole text or "12abc"
      // would pass as 12. Numbers outside int32 are skipped, not cut down.
      if (used == text.size() && n >= INT32_MIN && n <= INT32_MAX) SaveUtils::SetInt(key, static_cast<int32_t>(n));
    } catch (...) {
    }
  }
  Sorvex::Utils::JSONNode d;
  DateTimeOffset date;
  if (map->TryGet("EnergyStartDate", d) && d && DateTimeOffset::TryParse(d->ToString(), date))
    SaveUtils::SetLong(kEnergyDateKey, date.UtcTicks());
  else
    SaveUtils::DeleteKey(kEnergyDateKey);
}

// Needles keep their amount. The zeros are saved, so they outlast a restart.
void Currencies::AddTest() {
  for (CurrencyID id : {CurrencyID::Gems, CurrencyID::Energy, CurrencyID::Coins}) {
    SetCurrencyAmount(id, 0, "");
    SaveData(false, id);
  }
}
