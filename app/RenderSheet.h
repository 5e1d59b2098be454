#pragma once
#include <string>

// `kastel --render-sheet OUT.png`: every item of the item table in chain rows, named, then the
// currency, reward, state and interface pictures, in one PNG.
int RenderSheet(const std::string& out);
