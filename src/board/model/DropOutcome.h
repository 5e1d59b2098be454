#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/GridPos.h"

class MergeItemData;
class MergeMapData;

// What a drop of a board item on a cell does. Worked out from the board data alone and changing
// nothing, so the rules read as one table; the board view applies the answer and animates it.
enum class DropKind : uint8_t {
  Ignore,       // no drop: the dragged record has no item or no cell
  FlyBack,      // the item goes home, the board stays as it is
  Move,         // onto an empty cell
  RemoveStale,  // the target's item is gone from the catalogue: it leaves, the dragged one goes home
  Merge,        // two of a kind become `made` on the target cell
  Swallow,      // the target eats the dragged item
  Clean,        // the dragged cleaner frees the locked target
  Universal,    // the target becomes `made`, the next of its chain
  Split,        // the target becomes `made`, the level below, and a second one lands on `spare`
  Push,         // the dragged item takes the target cell, the target moves to `spare`
  Swap,         // no side cell is free: the two trade cells
};

const char* DropKindName(DropKind kind);

struct DropOutcome {
  DropKind kind = DropKind::Ignore;
  Vector2Int from, to;
  // An item stands on the target cell (the view checks it can be touched before any rule acts).
  bool onItem = false;
  std::string made;
  std::optional<Vector2Int> spare;
};

// Cells 1..width x 1..height of the board in play, for the searches around a cell.
struct BoardBounds {
  int32_t width = 7;
  int32_t height = 8;
};

DropOutcome DecideDrop(const MergeMapData& map, const MergeItemData& dragged, Vector2Int to, BoardBounds bounds);

// A free cell: on the board and holding no record; `vacated` counts as free (a cell the same step
// empties).
bool IsEmptyCell(const MergeMapData& map, Vector2Int cell, std::optional<Vector2Int> vacated = {});
// `start` itself when free, else the first free one of its eight neighbours (four when
// `sidewaysOnly`), columns left to right, each from the top.
std::optional<Vector2Int> FindEmptyCellAround(const MergeMapData& map, Vector2Int start, BoardBounds bounds,
                                              bool sidewaysOnly, std::optional<Vector2Int> vacated = {});
// `start` itself when free, else the first free cell of ever larger squares around it.
std::optional<Vector2Int> FindNearEmptyCell(const MergeMapData& map, Vector2Int start, BoardBounds bounds,
                                            std::optional<Vector2Int> vacated = {});
