#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/DateTime.h"
#include "engine/Event.h"

enum class PotType : int32_t { none = 0, Energy = 1, Gems = 2, Coins = 3 };

// The saving pot: while its window is open, spent energy fills the energy pot and spent gems (and,
// when configured, coins) the gems pot; a full enough pot is sold for real money. Windows repeat on
// the remote cycle; a new player gets a first window of 3 days at level index 6.
class SavingPotManager {
 public:
  static SavingPotManager& Instance();

  static constexpr int32_t OpenLv = 6;
  static constexpr int32_t PotMaxValue = 300;
  static constexpr float Base_EnergyRate = 10.0f;
  static constexpr float Base_GemsRate = 5.0f;
  static inline const std::string SaveKey_EnergyValue = "Pot_energyValue";
  static inline const std::string SaveKey_GemsValue = "Pot_gemsValue";
  static inline const std::string SaveKey_GemBuy = "Pot_GemBuy";
  static inline const std::string SaveKey_EnergyBuy = "Pot_EnergyBuy";
  static inline const std::string SaveKey_Time = "Pot_saveTime";
  static inline const std::string SaveKey_FirstTime = "Pot_firstTime";
  static inline const std::string RemoteKey = "SavingPotGift";
  // Save ids of the packs the panel sells; billing marks the pot bought when it grants one.
  static inline const std::string PackEnergy = "PotEnergy";
  static inline const std::string PackGems = "PotGems";
  static inline const std::string PackBoth = "PotEnergyAndGems";

  float energyPotValue = 0;
  float gemsPotValue = 0;
  int32_t m_openlv = OpenLv;
  int32_t m_canBuyValue = 200;
  int32_t m_maxValue = PotMaxValue;
  int32_t m_loopDay = 7;
  float m_eRate = Base_EnergyRate;
  float m_gRate = Base_GemsRate;
  float m_cRate = 0;
  bool loadRemoteData = false;
  bool gemsBuy = false;
  bool energyBuy = false;
  engine::DateTimeOffset m_startTime = engine::DateTimeOffset::MinValue();
  engine::DateTimeOffset m_endTime = engine::DateTimeOffset::MinValue();
  engine::DateTimeOffset m_lastSaveData = engine::DateTimeOffset::MinValue();
  engine::DateTimeOffset m_firstTime = engine::DateTimeOffset::MinValue();
  int32_t payID1 = 15;
  int32_t payID2 = 13;
  static engine::Event<>& DataRefreshAction();

  void Init();
  bool IsOpenSavingPot() const;
  void ToggleLevelToUnlock();
  void AddPotValue(PotType type, float amount);
  int32_t GetPotValue(PotType type) const;
  int32_t GetPotMaxValue(PotType) const { return m_maxValue; }
  int32_t GetCanBuyValue(PotType) const { return m_canBuyValue; }
  int32_t GetLeftTime() const;
  void CleanPot(PotType type);
  void Reset();
  void Load();
  void Save();
  bool AllBuy() const { return gemsBuy && energyBuy; }
  void Refresh();
  // The pots a granted pack bought, marked and saved with the grant.
  void OnPackGranted(const std::string& saveId);
  // Wallet kinds as the wallet names them ("Energy", "Gems", "Coins"); others fill nothing.
  static PotType TypeOfKind(const std::string& kind);

 private:
  bool loaded_ = false;
  void ChickOpenState();
  void ReadRemote(const std::string& text);
  static int32_t LevelIndex();
};
