/*
 * Groups item definitions into merge ladders and answers which item comes before or after another.
 * AddToChain files each definition under its locKey_Chain and creates the chain when the key is
 * new; the lookups then go from a definition to its chain and index the slot array by position.
 * They give correct neighbours only after the definitions have been added. Chains hold plain
 * pointers, so the definitions must outlive them.
 */
#include "board/model/MergeItemChain.h"

#include "board/model/MergeItemDefinition.h"
#include "core/Resettable.h"
#include "engine/Debug.h"

OrderedDict<std::shared_ptr<MergeItemChain>>& MergeItemChain::TotalChainsDict() {
  static OrderedDict<std::shared_ptr<MergeItemChain>> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { d.Clear(); });
  return d;
}

MergeItemChain* MergeItemChain::AddToChain(MergeItemDefinition* def) {
  if (!def || def->locKey_Chain.empty()) return nullptr;
  auto& all = TotalChainsDict();
  auto* found = all.Find(def->locKey_Chain);
  if (!found) {
    // Stored first and then looked up, so that found points at the entry inside the dictionary.
    all.Set(def->locKey_Chain, std::make_shared<MergeItemChain>());
    found = all.Find(def->locKey_Chain);
  }
  (*found)->AddDef(def);
  return found->get();
}

void MergeItemChain::AddDef(MergeItemDefinition* def) {
  // Positions count from 1: position 1 goes to slot 0 and position 18 to slot 17. Positions 0 and
  // 19 are logged and not placed.
  int32_t index = def->ChainPosition - 1;
  if (index >= 0 && index < k_MAX_CHAIN_PLANNED_FOR) {
    Chain[static_cast<size_t>(index)] = def;
    ++ChainSize;
    return;
  }
  engine::Debug::LogError("该物体的配表的匹配链位置设置错误（小于1或大于匹配量长度）: " + def->ItemName() +
                          ".请修改配表!");
}

namespace {
MergeItemChain* ChainOf(const MergeItemDefinition* def) {
  if (!def) return nullptr;
  auto* c = MergeItemChain::TotalChainsDict().Find(def->locKey_Chain);
  return c ? c->get() : nullptr;
}
}  // namespace

bool MergeItemChain::GetBeforeChainItem(const MergeItemDefinition* def, MergeItemDefinition*& before) {
  before = nullptr;
  MergeItemChain* chain = ChainOf(def);
  // Position 3 looks at slot 1, which holds position 2. Position 1 has nothing before it, and the
  // last test keeps the index inside the array.
  if (!chain || def->ChainPosition <= 1 || def->ChainPosition - 2 >= k_MAX_CHAIN_PLANNED_FOR) return false;
  before = chain->Chain[static_cast<size_t>(def->ChainPosition - 2)];
  // An unfilled slot in the ladder gives false, just like the end of the chain.
  return before != nullptr;
}

bool MergeItemChain::GetAfterChainItem(const MergeItemDefinition* def, MergeItemDefinition*& after) {
  after = nullptr;
  MergeItemChain* chain = ChainOf(def);
  // The next index is the position itself; position 0 looks at index 0.
  if (!chain || def->ChainPosition < 0 || def->ChainPosition >= k_MAX_CHAIN_PLANNED_FOR) return false;
  after = chain->Chain[static_cast<size_t>(def->ChainPosition)];
  return after != nullptr;
}

MergeItemDefinition* MergeItemChain::GetChainSiblingAtIndex(const MergeItemDefinition* def, int32_t chainOrder1Based) {
  MergeItemChain* chain = ChainOf(def);
  if (!chain) return nullptr;
  if (chainOrder1Based <= 0) {
    engine::Debug::LogError(
        "DiscoveryChain::GetChainSiblingAtIndex() was given a chainOrder1Based that was 0, which is not allowed. "
        "These are 1-based. In chain: " +
        def->locKey_Chain);
    return nullptr;
  }
  if (chainOrder1Based > chain->ChainSize) {
    engine::Debug::LogError(
        "DiscoveryChain::GetChainSiblingAtIndex() was given a chainOrder1Based that was greater than the size of the "
        "chain: " +
        std::to_string(chainOrder1Based) + " in chain: " + def->locKey_Chain);
    return nullptr;
  }
  // ChainSize counts placements and does not bound the array, so the index is checked against the
  // array size as well.
  if (chainOrder1Based > k_MAX_CHAIN_PLANNED_FOR) return nullptr;
  return chain->Chain[static_cast<size_t>(chainOrder1Based - 1)];
}

// Unlike GetAfterChainItem this looks in the chain it is called on, not in the one found by the
// definition's key, and it stops at ChainSize. In a chain of 3 items, position 2 gives slot 2 and
// position 3 gives null.
MergeItemDefinition* MergeItemChain::GetNextAfter(const MergeItemDefinition* def) const {
  if (!def || def->ChainPosition < 0 || def->ChainPosition >= ChainSize ||
      def->ChainPosition >= k_MAX_CHAIN_PLANNED_FOR)
    return nullptr;
  return Chain[static_cast<size_t>(def->ChainPosition)];
}
