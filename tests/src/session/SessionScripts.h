#pragma once
#include <fstream>
#include <sstream>
#include <string>

namespace kastel::test {

// A script's text with SHOTS replaced by the screenshot folder; without a folder its screenshot
// lines are left out.
inline std::string WithShots(const std::string& script, const std::string& shots) {
  std::istringstream in(script);
  std::string out, line;
  while (std::getline(in, line)) {
    if (shots.empty() && line.rfind("screenshot ", 0) == 0) continue;
    for (size_t p; (p = line.find("SHOTS")) != std::string::npos;) line.replace(p, 5, shots);
    out += line + "\n";
  }
  return out;
}

// A script kept in tests/scripts/, through WithShots.
inline std::string SessionScript(const std::string& file, const std::string& shots = "") {
  std::ifstream in(std::string(KASTEL_TESTS_DIR) + "/scripts/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return WithShots(text.str(), shots);
}

// From the first board (through its guide) to the shop page's smallest gem pack ($0.99, 100 gems);
// nothing else is bought.
inline std::string FirstGemPackScript() {
  return "wait 24\n" + SessionScript("first-board-guide.script") + "tapobject btn_Close\nwait 4\n" +
         SessionScript("smallest-gem-pack.script") + "wait 6\n";
}

}  // namespace kastel::test
