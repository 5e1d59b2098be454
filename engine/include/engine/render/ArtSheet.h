#pragma once
#include <string>
#include <vector>

namespace engine {

// A contact sheet of pictures by sprite key: one row per group, a label under each picture.
struct ArtSheetRow {
  std::string title;
  struct Cell {
    std::string key;
    std::string label;
  };
  std::vector<Cell> cells;
};

class ArtSheet {
 public:
  // Draws the rows (pictures through the normal sprite lookup, so unknown keys show placeholders)
  // and writes a PNG. False with a logged error when it can't be written.
  static bool Save(const std::vector<ArtSheetRow>& rows, const std::string& path, int32_t cellSize = 160);
};

}  // namespace engine
