// The rules of a drop on the board, over the board data: which of merge, swallow, clean,
// universal, split, push or swap happens, or why the item goes home.
#include "board/model/DropOutcome.h"

#include <set>

#include "board/model/MergeItemChain.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeMapData.h"

using C = MergeItemCategoryType;

namespace {
bool IsSwallower(C c) {
  return c == C::swallowC || c == C::swallowZ || c == C::swallowF;
}

// Savings pots take no tool: they only open.
bool TakesTools(const MergeItemData& target) {
  return target.Category() != C::taskBox && target.PrefabName.find("PiggyBank_") == std::string::npos;
}

// A merge output the board can make: a catalogue item, or a loot pool that names one.
bool CanMake(const std::string& name) {
  if (name.empty()) return false;
  return name.rfind("Loot_", 0) == 0 || MergeItemDefinition::Find(name) != nullptr;
}
}  // namespace

const char* DropKindName(DropKind kind) {
  switch (kind) {
    case DropKind::Ignore:
      return "ignore";
    case DropKind::FlyBack:
      return "fly back";
    case DropKind::Move:
      return "move";
    case DropKind::RemoveStale:
      return "remove stale";
    case DropKind::Merge:
      return "merge";
    case DropKind::Swallow:
      return "swallow";
    case DropKind::Clean:
      return "clean";
    case DropKind::Universal:
      return "universal";
    case DropKind::Split:
      return "split";
    case DropKind::Push:
      return "push";
    case DropKind::Swap:
      return "swap";
  }
  return "?";
}

bool IsEmptyCell(const MergeMapData& map, Vector2Int cell, std::optional<Vector2Int> vacated) {
  if (!map.gridDataDict.count(cell)) return false;
  return (vacated && *vacated == cell) || !map.itemDataDict.count(cell);
}

std::optional<Vector2Int> FindEmptyCellAround(const MergeMapData& map, Vector2Int start, BoardBounds bounds,
                                              bool sidewaysOnly, std::optional<Vector2Int> vacated) {
  if (IsEmptyCell(map, start, vacated)) return start;
  for (int32_t x = start.x - 1; x <= start.x + 1; ++x)
    for (int32_t y = start.y - 1; y <= start.y + 1; ++y) {
      if (x < 1 || x > bounds.width || y < 1 || y > bounds.height) continue;
      if (sidewaysOnly && x != start.x && y != start.y) continue;
      if (IsEmptyCell(map, Vector2Int{x, y}, vacated)) return Vector2Int{x, y};
    }
  return std::nullopt;
}

std::optional<Vector2Int> FindNearEmptyCell(const MergeMapData& map, Vector2Int start, BoardBounds bounds,
                                            std::optional<Vector2Int> vacated) {
  if (IsEmptyCell(map, start, vacated)) return start;
  // Squares of 2r x 2r that reach r cells left and up but r - 1 right and down; each position is
  // looked at once. Boards are at most 8 x 8, so a flat set is enough.
  std::set<Vector2Int> seen{start};
  for (int32_t r = 1; (r <= bounds.width || r <= bounds.height) && r <= 19; ++r)
    for (int32_t x = start.x - r; x <= start.x + r - 1; ++x)
      for (int32_t y = start.y - r; y <= start.y + r - 1; ++y) {
        Vector2Int p{x, y};
        if (seen.insert(p).second && IsEmptyCell(map, p, vacated)) return p;
      }
  return std::nullopt;
}

DropOutcome DecideDrop(const MergeMapData& map, const MergeItemData& dragged, Vector2Int to, BoardBounds bounds) {
  DropOutcome out;
  out.from = dragged.GridPos;
  out.to = to;
  if (!dragged.Definition || !map.gridDataDict.count(out.from)) return out;
  out.kind = DropKind::FlyBack;
  if (to == out.from || !map.gridDataDict.count(to)) return out;
  auto it = map.itemDataDict.find(to);
  if (it == map.itemDataDict.end() || !it->second) {
    out.kind = DropKind::Move;
    return out;
  }
  const MergeItemData& target = *it->second;
  if (!target.Definition) {
    out.kind = DropKind::RemoveStale;
    return out;
  }
  out.onItem = true;
  const C draggedKind = dragged.Category();
  const C targetKind = target.Category();

  if (dragged.CanMerge() && target.CanMerge() && dragged.PrefabName == target.PrefabName) {
    // An output the board can't make leaves both items where they were.
    if (!CanMake(dragged.Definition->MergeOutputPrefab)) return out;
    out.kind = DropKind::Merge;
    out.made = dragged.Definition->MergeOutputPrefab;
    return out;
  }
  if (IsSwallower(targetKind) && target.canSwallow && target.CanSwallowMergeItem(dragged.PrefabName)) {
    out.kind = DropKind::Swallow;
    return out;
  }
  if (target.IsLocked && !target.IsInBox && !target.IsInBubble && draggedKind == C::clean) {
    out.kind = DropKind::Clean;
    return out;
  }
  MergeItemDefinition* next = nullptr;
  if (draggedKind == C::universal && TakesTools(target) && target.CanMerge() &&
      MergeItemChain::GetAfterChainItem(target.Definition.get(), next) && next) {
    out.kind = DropKind::Universal;
    out.made = next->PrefabName;
    return out;
  }
  MergeItemDefinition* before = nullptr;
  if (draggedKind == C::splitUp && TakesTools(target) && target.IsFree() &&
      MergeItemChain::GetBeforeChainItem(target.Definition.get(), before) && before && before->CanMerge) {
    out.kind = DropKind::Split;
    out.made = before->PrefabName;
    // The dragged item's cell is free by the time the second one looks for a place.
    out.spare = FindNearEmptyCell(map, to, bounds, out.from);
    return out;
  }
  if (target.IsInBox || target.IsLocked) return out;
  out.spare = FindEmptyCellAround(map, to, bounds, true, out.from);
  out.kind = out.spare ? DropKind::Push : DropKind::Swap;
  return out;
}
