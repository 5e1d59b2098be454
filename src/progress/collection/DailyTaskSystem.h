#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/CustomJSONObject.h"
#include "core/OrderedDict.h"
#include "core/SingletonMono.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "progress/collection/DailyTaskDefinition.h"

// The day's task of one slot.
struct SaveDailytaskItemData {
  bool hasClaim = false;
  std::string dailyTaskId;
};

// The day's tasks, one per slot, with progress per kind; drawn anew on the first start-up step of a
// new server UTC day. Nothing in the game starts it: until InitSystem has run it holds nothing and
// refuses progress.
class DailyTaskSystem : public Singleton<DailyTaskSystem> {
 public:
  static constexpr const char* kSaveKey = "SaveKey_DailyTask";
  static constexpr const char* kActivityLabel = "dailyTask";

  bool hasInitDailyTaskSuccess = false;
  engine::DateTimeOffset curSaveDateTime = engine::DateTimeOffset::MinValue();
  OrderedDict<SaveDailytaskItemData> dailyTaskLocationData;
  // Kind -> progress, in the saved order (AddEnergy, Collect, ShopBuy, SpendEnergy, TaskComplete).
  std::vector<std::pair<DailyTaskType, int32_t>> dailyTaskProgressDic;
  engine::Event<> DailyTaskEvent_AddEnergy, DailyTaskEvent_ShopBuy, DailyTaskEvent_SpendEnergy,
      DailyTaskEvent_CompleteTask;
  bool hasInitDailyTaskEvent = false;

  void InitSystem(std::function<void()> showUICB = {});
  void InitDailyTaskEvent();
  void AddCompleteProgress(DailyTaskType dailyTaskType, int32_t addProgress);
  void LoadData();
  void ResertDailyTaskData();
  void SaveData();
  // Marks the slot claimed once; false (nothing done) for an unknown or claimed slot.
  bool TryCompleteDailyTask(const std::string& locationId);
  bool HasRewerdCanClaim();
  // The progress of a kind; -1 when the kind has no entry.
  int32_t Progress(DailyTaskType t) const;
  // What counts towards a task now: items held on the main board for Collect, else the kind's progress.
  int32_t CountFor(const DailyTaskDefinition& def) const;
  // An unclaimed slot collects this item (the board's and the storage's mark).
  bool IsCollectTarget(const std::string& itemName) const;

  Sorvex::Utils::JSONNode GetSaveDataToFirestore() const;
  void SetSaveDataFromFirestore(const Sorvex::Utils::JSONNode& dic);

 private:
  int32_t* ProgressSlot(DailyTaskType t);
  std::vector<engine::Subscription> eventSubs_;
};
