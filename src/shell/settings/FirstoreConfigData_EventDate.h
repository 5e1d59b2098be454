#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/DateTime.h"

// One window of the ranked event; the minimum date means "not set".
struct FirstoreEventDateConfig {
  engine::DateTimeOffset startDate = engine::DateTimeOffset::MinValue();
  engine::DateTimeOffset endDate = engine::DateTimeOffset::MinValue();
  engine::DateTimeOffset resultEndDate = engine::DateTimeOffset::MinValue();
  int32_t cycleDays = 0;
  // Against the server-corrected now.
  bool IsCurrentEvent() const;
  bool IsCurrentEventShowResult() const;
  bool IsFutureEvent() const;
  bool IsCurrentEventAt(const engine::DateTimeOffset& now) const;
  bool IsCurrentEventShowResultAt(const engine::DateTimeOffset& now) const;
  bool IsFutureEventAt(const engine::DateTimeOffset& now) const;
};

// Windows of a ranked event that repeats every few days, read from a cloud-held text. Kept ready for
// a ranked event; nothing feeds it a text yet.
class FirstoreConfigData_EventDate {
 public:
  using FirstoreEventDateConfig = ::FirstoreEventDateConfig;

  static inline bool hasGetEventDateSuccess = false;
  static inline std::vector<FirstoreEventDateConfig> eventDateConfig_Rank;
  static inline FirstoreEventDateConfig rank_CurrentOrNextOpenDate;

  // Appends the text's windows (a second parse adds to the first).
  static void ParseConfigData_EventDate(const std::string& json);
  static FirstoreEventDateConfig GetCurrentOrNextOpenData(const std::vector<FirstoreEventDateConfig>& list);
  static FirstoreEventDateConfig GetCurrentOrNextOpenDataAt(const std::vector<FirstoreEventDateConfig>& list,
                                                            const engine::DateTimeOffset& now);
  static void Reset();
};

// Names of remote configuration keys, in one place.
struct RemoteConfigSystemConst {
  static constexpr const char* remoteKey_ObjectConfig = "object_config";
  static constexpr const char* remoteKey_goals_main_Config = "goals_main_config";
  static constexpr const char* remoteKey_battlepassConfig = "battlepass_config";
  static constexpr const char* remoteKey_display_all_ios_offers = "display_all_ios_offers";
  static constexpr const char* remoteKey_branchConfig = "activity_open_level";
  static constexpr const char* remoteKey_pushGift = "push_gift";
  static constexpr const char* remoteKey_reward_ads_times = "reward_ads_times";
  static constexpr const char* remoteKey_ads_limit = "ads_limit";
  static constexpr const char* remoteKey_si_app_open = "si_app_open";
  static constexpr const char* remoteKey_si_complete_orders = "si_complete_orders";
  static constexpr const char* remoteKey_si_enter_level = "si_enter_level";
  static constexpr const char* remoteKey_si_exit_level = "si_exit_level";
  static constexpr const char* remoteKey_si_finish_level = "si_finish_level";
  static constexpr const char* remoteKey_LoopCD_ReduceTime = "loopcd_reducetime";
  static constexpr const char* remoteKey_StarterPackage = "starter_package";
  static constexpr const char* remoteKey_full_min_dur = "full_min_dur";
  static constexpr const char* remoteKey_First_daily_event = "first_daily_event";
  static constexpr const char* remoteKey_ad_energy = "ad_energy";
};

// Stays empty: the cloud configuration it would hold has no fields yet.
class ConfigFirestoreData {
 public:
  ConfigFirestoreData() = default;
};
