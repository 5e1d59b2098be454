#pragma once
#include <fstream>
#include <sstream>
#include <string>

namespace kastel::test {

// A script kept in tests/scripts/, with SHOTS replaced by the screenshot folder; without a folder
// its screenshot lines are left out.
inline std::string SessionScript(const std::string& file, const std::string& shots = "") {
  std::ifstream in(std::string(KASTEL_TESTS_DIR) + "/scripts/" + file);
  std::string out, line;
  while (std::getline(in, line)) {
    if (shots.empty() && line.rfind("screenshot ", 0) == 0) continue;
    for (size_t p; (p = line.find("SHOTS")) != std::string::npos;) line.replace(p, 5, shots);
    out += line + "\n";
  }
  return out;
}

}  // namespace kastel::test
