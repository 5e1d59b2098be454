#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/CustomJSONObject.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "game/CurrencyID.h"

// Why a payment was refused; `None` means it was paid and saved.
enum class SpendRefusal : uint8_t { None, NothingToPay, BadAmount, UnknownCurrency, NotEnough };
const char* SpendRefusalName(SpendRefusal refusal);

// The player's wallet: coins, gems, energy and needles, saved at once on every change, with energy
// regenerating one unit every 120 s up to the cap while the game runs.
class Currencies {
 public:
  Currencies() = delete;

  static constexpr int32_t startCount_Coins = 100;
  static constexpr int32_t startCount_Gems = 100;
  static constexpr int32_t startCount_Energy = 100;
  static constexpr int32_t startCount_Needle = 0;
  static constexpr int32_t MaxAutoAddCount_Energy_Commmon = 100;
  static constexpr int32_t AddCount_Energy_BuyBattlePass = 100;
  static constexpr int32_t chargeEnergySeconds = 120;

  static bool hasInit();
  static std::map<CurrencyID, int32_t>& CurrencyAmounts();
  static engine::DateTimeOffset& energyStartCountDate();
  // Energy spent per reason since the last report, in first-spend order.
  static std::vector<std::pair<std::string, int32_t>>& trickEnergyDic();
  static engine::Event<>& notEnoughGemsEvent();
  static engine::Event<>& notEnoughCoinsEvent();

  static void Init();
  static void LoadData();
  static void SaveData(bool saveAll, CurrencyID currencyID);

  static int32_t Coins();
  static int32_t Gems();
  static int32_t Energy();
  static int32_t Needle();
  static bool StartCountDown();
  static int32_t MaxAutoAddCount_Energy();
  static bool IsEnergyFull();

  static bool CanAfford(CurrencyID currencyID, int32_t cost);
  static bool CanAffordOrTip(CurrencyID currencyID, int32_t cost);
  static void NotEnoughCoinsOrGems(CurrencyID currencyID);
  // The one way money leaves the wallet: takes and saves `cost`, or says why not. A shortage of
  // coins or gems opens the shop on them.
  static SpendRefusal Pay(CurrencyID currencyID, int32_t cost, const std::string& reason);
  static bool Spend(CurrencyID currencyID, int32_t cost, const std::string& reason);
  static bool Add(CurrencyID currencyID, int32_t amount, const std::string& reason, bool refreshUI);
  static void SetCurrencyAmount(CurrencyID currencyID, int32_t amount, const std::string& reason);

  static void RefreshEnergyValue();
  static void StartEnergyCountDown();
  static void EndEnergyCountDown();
  static void CheckEnergyFull();
  static bool AddEnergyAuto(int32_t count);
  static engine::TimeSpan NextAddEnergyDate();
  static int32_t ReturnRecoveryEnergyTime();
  static void TrickEnergy();

  static Sorvex::Utils::JSONNode GetData_ToFirestore();
  static void ResetData_ByFirestore(const Sorvex::Utils::JSONNode& map);
  static void AddTest();

  static constexpr const char* kCoinsKey = "Currency_Coins";
  static constexpr const char* kGemsKey = "Currency_Gems";
  static constexpr const char* kEnergyKey = "Currency_Energy";
  static constexpr const char* kNeedleKey = "Currency_Needle";
  static constexpr const char* kEnergyDateKey = "Currency_EnergyCountDate";

 private:
  static int32_t Amount(CurrencyID id);
  static void SaveOne(CurrencyID id);
  static void SaveEnergyDate();
};
