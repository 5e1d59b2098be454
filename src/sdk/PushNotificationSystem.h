#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/Slots.h"
#include "engine/DateTime.h"

// Reminders for an absent player (full energy, producers, boxes, branch quest, daily events): at
// most two a day are scheduled as local notifications on pause and quit, and cancelled on resume.
class PushNotificationSystem {
 public:
  static constexpr int32_t maxPushCount = 2;
  static constexpr const char* SaveKey_Push_Count = "SaveKey_Push_Count";
  static constexpr const char* SaveKey_Push_CurTime = "SaveKey_Push_CurTime";
  static constexpr const char* SaveKey_Push_KeyList = "SaveKey_Push_KeyList";

  // What the reminders are about; each entry asks the system that knows. Unset entries (and the
  // ones whose system is not built yet) offer nothing.
  struct Sources {
#define KASTEL_PUSH_SOURCES(SLOT)                                                                      \
  /* Currencies.ReturnRecoveryEnergyTime */                                                            \
  SLOT(recoveryEnergySeconds, int32_t(), "game", 0)                                                    \
  /* MergeLevelManager.ReturnCurrentChargeOverTime */                                                  \
  SLOT(chargeOverSeconds, int32_t(), "board", 0)                                                       \
  /* MergeLevelManager.ReturnCurrentBoxOpenTime */                                                     \
  SLOT(boxOpenSeconds, int32_t(), "board", 0)                                                          \
  /* BranchSystem.GetIsOpen */                                                                         \
  SLOT(branchIsOpen, bool(), "progress/branch", false)                                                 \
  /* BranchSystem.Branch_EndTime */                                                                    \
  SLOT(branchEndTime, engine::DateTimeOffset(), "progress/branch", engine::DateTimeOffset::MinValue()) \
  /* DailyActiveSystem.GetNoComplete */                                                                \
  SLOT(dailyNoComplete, bool(), "progress/daily", false)                                               \
  /* DailyActiveSystem.Daily_Type */                                                                   \
  SLOT(dailyType, int32_t(), "progress/daily", 0)
    KASTEL_SLOTS(PushNotificationSystem::Sources, KASTEL_PUSH_SOURCES)
    static Sources& Get();
  };
  static Sources& sources();

  static PushNotificationSystem& Instance();

  int32_t pushCountToday = 0;
  engine::DateTimeOffset curTime;
  bool hasCurTime = false;
  std::vector<std::pair<std::string, engine::DateTimeOffset>> allDic;  // in the order collected
  std::map<std::string, engine::DateTimeOffset> pushDataDic;
  int32_t leftPushCount = 0;

  void InitSystem();
  void PushNotification();
  void Push(const std::string& strKey, const std::string& pushStrContent, const std::string& contentKey,
            int32_t delayTime);

  void LoadData();
  void FindAllCanPush();
  void ReturnLeftPushCount();
  void RefreshNeedPushData();
  void TryPush();
  void SaveData();

  // The reminder's text key (the numbered ones drawn at random); empty for an unknown reminder.
  static std::string ContentKeyFor(const std::string& reminder);
  // The daily event reminder that follows a running daily board type; empty for other boards.
  static std::string NextDailyKey(int32_t dailyType);

 private:
  PushNotificationSystem() = default;
  // A new UTC day starts a new budget.
  void RollDay(const engine::DateTimeOffset& now);
};
