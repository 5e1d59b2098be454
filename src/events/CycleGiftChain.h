#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/RewardPack.h"
#include "core/SingletonMono.h"
#include "engine/DateTime.h"
#include "events/ActivityBase.h"

namespace Torvel::Activity {

// One card of a gift-card chain.
struct Cycle3Pack {
  std::string type;  // "free", "pay", "ad" or "ads"
  int32_t payID = 0;
  int32_t cost = 0;
  std::shared_ptr<RewardPackContainer> rewards;
  Cycle3Pack Clone() const { return *this; }
};
using Cycle2Pack = Cycle3Pack;

// What tells the two repeating chains apart: their keys, store, version and texts.
struct CycleGiftChainKeys {
  const char* prefix;          // "CycleGift3_" or "CycleGift2_"
  int32_t dataVersion;         // 1 or 2
  bool sdkStore;               // the SDK-side store (no legacy migration) or the game's
  bool emptyTitleByDefault;    // cycle gift 2 reads an absent title as the empty text
  bool readsOpenLevelAndDesc;  // cycle gift 2's "open_lv" and "desc"
};

// The configuration text of a repeating chain: dates with offset, the cycle and the cards.
class CycleGiftChainConfig : public ActivityConfigBase {
 public:
  CycleGiftChainConfig(const std::string& text, const CycleGiftChainKeys& keys);
  engine::DateTimeOffset NoticeDate, StartDate, EndDate;
  int32_t Cycle = 0;
  int32_t OpenLevel = 0;
  std::optional<std::string> title;
  std::string desc;
  std::vector<Cycle3Pack> GiftPacks;
};
using ActivityConfig_CycleGift3 = CycleGiftChainConfig;
using ActivityConfig_CycleGift2 = CycleGiftChainConfig;

// The saved position of a repeating chain and the end of the window it belongs to.
class CycleGiftChainData : public ActivityDataBase {
 public:
  explicit CycleGiftChainData(const CycleGiftChainKeys& keys) : keys_(keys) {}
  int32_t currentIndex = 0;
  engine::DateTimeOffset EndDate = engine::DateTimeOffset::MinValue();
  int32_t DataVersion() const override { return keys_.dataVersion; }
  void LoadFromLocal() override;
  void SaveToLocal() override;

  static nlohmann::ordered_json GetLocalDataForCloudData(const CycleGiftChainKeys& keys);
  static void SetCloudDataToLocalData(const nlohmann::ordered_json& cloudJObject, const CycleGiftChainKeys& keys);

 private:
  CycleGiftChainKeys keys_;
};

// The view model the panel reads.
struct CycleGiftPackInfo {
  engine::DateTimeOffset noticeDate, startDate, endDate;
  std::string title;
  std::string desc;
  int32_t currentIndex = 0;
  std::vector<Cycle3Pack> cycleGiftPacks;
};

// A dated chain of free, paid and advert cards taken in order, wrapping to the first card after the
// last, inside a window repeated every `cycle` days.
class CycleGiftChain : public ActivityBase {
 public:
  explicit CycleGiftChain(const CycleGiftChainKeys& keys) : keys_(keys) {}
  void InitActivity(const std::string& config) override;
  bool HasCycleGift() const;
  const CycleGiftPackInfo* GetCurrentInfo() const { return _cycleGiftPackInfo.get(); }
  bool CanBuy(int32_t index) const;
  bool ClaimReward(int32_t index);
  int32_t CardCount() const;

  const CycleGiftChainKeys& Keys() const { return keys_; }
  std::unique_ptr<CycleGiftChainConfig> ActivityConfig;
  std::unique_ptr<CycleGiftChainData> ActivityData;

 protected:
  void ResetActivity();
  void RefreshInfo();
  void RefreshTimer();
  std::unique_ptr<CycleGiftPackInfo> _cycleGiftPackInfo;
  CycleGiftChainKeys keys_;
};

// The game's own chain, started by the loader with "activity_cyclegift3"; outside the registry.
class Activity_CycleGift3 : public CycleGiftChain, public Singleton<Activity_CycleGift3> {
 public:
  static constexpr CycleGiftChainKeys kKeys{"CycleGift3_", 1, false, false, false};
  Activity_CycleGift3() : CycleGiftChain(kKeys) {}
  using Singleton<Activity_CycleGift3>::Instance;
};

// The second chain, an entry of the game's activity list ("activity_cyclegift2"); reads a cloud record
// but never writes one.
class Activity_CycleGift2 : public CycleGiftChain, public Singleton<Activity_CycleGift2> {
 public:
  static constexpr CycleGiftChainKeys kKeys{"CycleGift2_", 2, true, true, true};
  Activity_CycleGift2() : CycleGiftChain(kKeys) {}
  using Singleton<Activity_CycleGift2>::Instance;
};

}  // namespace Torvel::Activity
