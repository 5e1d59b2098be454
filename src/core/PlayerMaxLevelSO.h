#pragma once
#include <cstdint>

#include <nlohmann/json.hpp>

// The highest player level, a data asset (key "PlayerMaxLevelSO"): {"playeMaxLevel": N}.
class PlayerMaxLevelSO {
 public:
  static constexpr const char* kAssetKey = "PlayerMaxLevelSO";
  int32_t playeMaxLevel = 0;
};

inline void from_json(const nlohmann::json& j, PlayerMaxLevelSO& c) {
  c.playeMaxLevel = j.value("playeMaxLevel", 0);
}
