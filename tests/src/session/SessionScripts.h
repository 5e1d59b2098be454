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

// From the first board (through its guide) to the shop page's smallest gem pack ($0.99, 100 gems);
// nothing else is bought.
inline std::string FirstGemPackScript() {
  return "wait 24\n" + SessionScript("first-board-guide.script") + R"(tapobject btn_Close
wait 4
tapobject Tab0
wait 3
tap 969 72
wait 2
tap 199 1104
wait 6
)";
}

}  // namespace kastel::test
