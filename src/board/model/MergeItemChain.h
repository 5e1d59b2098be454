#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/OrderedDict.h"

class MergeItemDefinition;

// One merge ladder: positions 1 to 18, the item of position p at index p - 1.
class MergeItemChain {
 public:
  static constexpr int32_t k_MAX_CHAIN_PLANNED_FOR = 18;

  std::array<MergeItemDefinition*, k_MAX_CHAIN_PLANNED_FOR> Chain{};
  int32_t ChainSize = 0;

  static OrderedDict<std::shared_ptr<MergeItemChain>>& TotalChainsDict();

  // The chain of the definition's key, created on first sight, after placing the definition in it;
  // null for a definition without a chain key.
  static MergeItemChain* AddToChain(MergeItemDefinition* def);
  void AddDef(MergeItemDefinition* def);

  static bool GetBeforeChainItem(const MergeItemDefinition* def, MergeItemDefinition*& before);
  static bool GetAfterChainItem(const MergeItemDefinition* def, MergeItemDefinition*& after);
  static MergeItemDefinition* GetChainSiblingAtIndex(const MergeItemDefinition* def, int32_t chainOrder1Based);
  MergeItemDefinition* GetNextAfter(const MergeItemDefinition* def) const;
};
