#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/CustomJSONObject.h"

// A counted amount of one thing: a board item by asset name, or a currency or points word.
struct MergeRewardItem {
  std::string name;
  int32_t num = 0;
  std::string source;

  MergeRewardItem() = default;
  MergeRewardItem(std::string n, int32_t c, std::string s = "") : name(std::move(n)), num(c), source(std::move(s)) {}

  bool IsRewardGems() const;
  bool IsRewardCoins() const;
  bool IsRewardExp() const;
  bool IsRewardEnergy() const;
  bool IsNeedle() const;
  bool IsRewardLove() const;
  bool IsRewardBranchPoint() const;
  bool IsRewardSubEXP() const;
  bool IsCurrency() const;
  bool IsRewardPrefab() const;
  bool IsValidReward() const;
  bool IsRandomBoxByLevel() const { return false; }
  std::string ShowRewardPrefabName() const;
  std::string ShowRewardCountTxt() const;

  // JSON form {"name", "num", "source"}; a missing member keeps its empty value.
  Sorvex::Utils::JSONNode ToJson() const;
  static MergeRewardItem FromJson(const Sorvex::Utils::JSONNode& node);

  bool operator==(const MergeRewardItem&) const = default;

  // "name,count": exactly two non-empty parts and a whole count.
  static bool TryParseMergeRewardItem(const std::string& text, MergeRewardItem& reward);
  // A table's reward cell: as above with a count above 0; otherwise false with what is wrong with
  // it, for the reader to name.
  static bool ReadTableCell(const std::string& text, MergeRewardItem& reward, std::string& why);
};
