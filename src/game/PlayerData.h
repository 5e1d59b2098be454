#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"
#include "core/Slots.h"
#include "engine/DateTime.h"

// The player's profile record: experience and level, the three switches, the first play date,
// purchase and advertising counters and the local identity. Every change is saved by its writer.
class PlayerData {
 public:
  int32_t Experience = 0;
  int32_t CurrentExpLevel = 1;
  bool IsEffectOn = true;
  bool IsMusicOn = true;
  bool IsHapticOn = true;
  engine::DateTimeOffset firstPlayDate = engine::DateTimeOffset::MinValue();

  // Process-wide values, shared by every record.
  static std::string& LocalplayerID();
  static std::string& LocalPlayerName();
  static std::string& LocalPlayerHeadIcon();
  static int32_t& EnergyCost();
  static engine::DateTimeOffset& BuyEnergyTime();
  static engine::DateTimeOffset& BuyDailyEnergyTime();
  static engine::DateTimeOffset& SpinWheelFreeTime();
  static engine::DateTimeOffset& BuyMonthlyCardTime();
  static engine::DateTimeOffset& ReceiveRewardsTime();
  static engine::DateTimeOffset& buyADTime();

  PlayerData(int32_t experience, int32_t currentExpLevel);

  void ResetData(int32_t value, int32_t currentExpLevel, bool iseffectOn, bool isMusicOn, bool IsHapticOn_,
                 const std::string& firstSession, const std::string& lastSession);
  void AddExperience(int32_t delta);

  int32_t CollectedExp() const;
  int32_t NextExpLevelNeedExp() const;
  int32_t UnCollectedExp() const;
  bool CanCollectedExp(std::vector<MergeRewardItem>& rewards) const;
  bool CollectedExpOneLevel();

  bool IsShowADGift() const;
  bool IsBuyADGift() const;
  void TryRefreshBuyADTimeData();
  void TryRefreshBuyEnergyData();
  bool BuyEnergyDailyCurrentDay() const;

  static std::string GetLocalPlayerID();
  static void SetPlayerName(const std::string& name);
  static std::string GetLocalPlayerName();
  static void SetLocalPlayerHeadIcon(const std::string& name);
  static std::string GetLocalPlayerHeadIcon();
  void TrySetLoginpLatformDefaultName();

  int32_t Pay_Orders();
  void set_Pay_Orders(int32_t v);
  float Pay_Totals();
  void set_Pay_Totals(float v);
  engine::DateTimeOffset Last_Active_Day();
  void set_Last_Active_Day(const engine::DateTimeOffset& v);
  int32_t Total_Active_Days();
  void set_Total_Active_Days(int32_t v);
  int32_t Total_App_Open_Count();
  void set_Total_App_Open_Count(int32_t v);
  int32_t Total_Full_Ads();
  void set_Total_Full_Ads(int32_t v);
  int32_t Total_Reward_Ads();
  void set_Total_Reward_Ads(int32_t v);
  static int32_t CurrentPlayLevel();
  static void set_CurrentPlayLevel(int32_t v);

  std::map<std::string, int32_t> SpinWheelLocalToServer() const { return {}; }
  void SpinWheelServerToLocal(const std::map<std::string, int32_t>&) {}

  // Date texts: the general "en" form with the offset, read back with the same form.
  static std::string DateText(const engine::DateTimeOffset& d) { return d.ToString(); }
  // A text without offset reads as UTC; false for a text that does not parse.
  static bool ParseDate(const std::string& text, engine::DateTimeOffset& out);

  // Provider links of the sign-in layer (filled by the cloud layer); unset: none linked.
  struct LinkedProviders {
#define KASTEL_LINKED_PROVIDERS(SLOT)                                \
  SLOT(isLinked, bool(const std::string& providerId), "game", false) \
  SLOT(displayName, std::string(const std::string& providerId), "game", {})
    KASTEL_SLOTS(PlayerData::LinkedProviders, KASTEL_LINKED_PROVIDERS)
    static LinkedProviders& Get();
  };
  static LinkedProviders& linkedProviders();

 private:
  int32_t _PayOrders = -1;
  float _Pay_Totals = -1;
  engine::DateTimeOffset _Last_Active_Day = engine::DateTimeOffset::MinValue();
  int32_t _Total_Active_Days = -1, _Total_App_Open_Count = -1, _Total_Full_Ads = -1, _Total_Reward_Ads = -1;
  int32_t LazyInt(int32_t& field, const char* key);
  void SetCounter(int32_t& field, const char* key, int32_t v);
};
