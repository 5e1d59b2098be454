#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/RewardPack.h"
#include "engine/DateTime.h"

enum class InAppMessagePackType : int32_t {
  None = 0,
  Gems = 1,
  Coins = 2,
  Pay = 3,
  AD = 4,
  Free = 5,
  UI = 6,
  remote_config = 7,
  CrossPromotion = 8,
  CycleGift = 9,
  Event = 10,
};

// One in-app message turned into an offer: what it sells, for what, and its timed window once shown.
class InAppMessagePackData {
 public:
  static constexpr int32_t version = 2;
  static inline const std::string SaveID_InAppMessagePack = "iam_";

  std::string id;
  std::string catalog;
  InAppMessagePackType packType = InAppMessagePackType::None;
  int32_t costNum = 0;
  float discount = 2;
  std::string payID;
  std::string titleStr;
  std::string bodyStr;
  std::string imageStr;
  int32_t lifeTime = -1;
  std::string itemid;
  std::string uiType;
  std::string remoteConfigKey;
  std::shared_ptr<RewardPackContainer> RewardsContainer;
  std::string packArea;
  std::string flagType;
  int32_t sort = 0;
  engine::DateTimeOffset ShowEndDate = engine::DateTimeOffset::MinValue();
  std::string ExtraParameter1;
  std::string ExtraParameter2;
  std::string actionStr;
  std::string crossPromotion_packageID;
  std::string cycleGift_RemoteConfig;
  std::string cycleGift_RemoteConfigKey;
  std::string cycleGift_displayName;
  bool _hasShow = false;
  bool _hasAutoShowExecute = false;
  bool _hasCheckDownloadAsset = false;
  bool _hasTryDownloadAsset = false;
  std::string eventTypeStr;
  std::optional<std::map<std::string, std::string>> eventKeyValueDict;

  bool HasShow() const { return _hasShow; }
  bool IsValid() const { return !id.empty() && packType != InAppMessagePackType::None; }
};

using InAppMessagePackPtr = std::shared_ptr<InAppMessagePackData>;

// The stored form of a pack, in the saved current pack and in each element of the saved wait list.
struct InAppMessagePackDataJsonConverter {
  // JSON null for no pack or a pack without id.
  static nlohmann::ordered_json WriteJson(const InAppMessagePackData* pack);
  // Null unless the value is an object with a readable "version" and an "id"; members that do
  // not read keep a new record's values. Never throws.
  static InAppMessagePackPtr ReadJson(const nlohmann::json& token);
};
