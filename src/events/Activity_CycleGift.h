#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/RewardPack.h"
#include "core/SingletonMono.h"
#include "engine/DateTime.h"
#include "events/ActivityBase.h"

namespace Torvel::Activity {

// One card of a message-started chain.
struct CyclePack {
  std::string type;
  int32_t payID = 0;
  std::string pack_id = "cycle_pack";
  int32_t cost = 0;
  std::shared_ptr<RewardPackContainer> rewards;
  CyclePack Clone() const { return *this; }
};

// The configuration a cycle-gift message carries: seconds to run and the cards.
class ActivityConfig_CycleGift : public ActivityConfigBase {
 public:
  explicit ActivityConfig_CycleGift(const std::string& text);
  int32_t duration = 0;
  std::optional<std::string> title;
  std::vector<CyclePack> GiftPacks;
};

class ActivityData_CycleGift : public ActivityDataBase {
 public:
  int32_t currentIndex = 0;
  std::string remoteConfig, remoteConfigKey, displayName;
  engine::DateTimeOffset EndDate = engine::DateTimeOffset::MinValue();
  int32_t DataVersion() const override { return 4; }
  void LoadFromLocal() override;
  void SaveToLocal() override;
  static nlohmann::ordered_json GetLocalDataForCloudData();
  static void SetCloudDataToLocalData(const nlohmann::ordered_json& cloudJObject);
};

struct CycleGiftPackInfo_Message {
  engine::DateTimeOffset endDate;
  std::string title;
  int32_t currentIndex = 0;
  std::vector<CyclePack> cycleGiftPacks;
  std::string displayName;
};

// A chain an in-app message starts; it runs `duration` seconds from the message's display and does
// not wrap. The game's list does not register it, so only the sample list starts it.
class Activity_CycleGift : public ActivityBase, public Singleton<Activity_CycleGift> {
 public:
  using CycleGiftPackInfo = CycleGiftPackInfo_Message;
  void InitActivity(const std::string& config) override;
  void SaveNewCycleGiftPack(const std::string& cycleGift_RemoteConfig, const std::string& cycleGift_RemoteConfigKey);
  bool HasCycleGift() const;
  const CycleGiftPackInfo* GetCurrentInfo() const { return _cycleGiftPackInfo.get(); }
  bool CanBuy(int32_t index) const;
  bool ClaimReward(int32_t index);

  std::unique_ptr<ActivityConfig_CycleGift> ActivityConfig;
  std::unique_ptr<ActivityData_CycleGift> ActivityData;

 private:
  void RefreshInfo();
  void RefreshTimer();
  void CleanCycleGiftPack();
  std::unique_ptr<CycleGiftPackInfo> _cycleGiftPackInfo;
};

}  // namespace Torvel::Activity
