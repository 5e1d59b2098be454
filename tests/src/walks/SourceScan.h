#pragma once
// The game's sources and shipped files as the walks read them: each walk takes the names the code
// uses from here and looks each one up where it must be.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kastel::test {

inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

struct SourceFile {
  std::string path;  // relative to src/, e.g. "shell/ShellSetup.cpp"
  std::string text;
};

inline const std::vector<SourceFile>& GameSources() {
  static const std::vector<SourceFile> files = [] {
    std::vector<SourceFile> out;
    const std::filesystem::path root = std::filesystem::path(KASTEL_TESTS_DIR) / ".." / "src";
    for (auto& e : std::filesystem::recursive_directory_iterator(root)) {
      const std::string ext = e.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      out.push_back({std::filesystem::relative(e.path(), root).generic_string(), ReadText(e.path())});
    }
    return out;
  }();
  return files;
}

// Where a name was found: "file:line".
struct Use {
  std::string name, where;
};

// Group 1 of every match of `pattern` in the game's sources whose path `only` accepts and whose text
// holds `needle` (the pattern engine is slow, a plain find is not).
template <class Accept>
std::vector<Use> ScanSourcesWhere(const std::regex& pattern, Accept only, const std::string& needle = "") {
  std::vector<Use> out;
  for (const auto& f : GameSources()) {
    if (!only(f.path) || (!needle.empty() && f.text.find(needle) == std::string::npos)) continue;
    for (std::sregex_iterator m(f.text.begin(), f.text.end(), pattern), end; m != end; ++m) {
      const auto line = 1 + std::count(f.text.begin(), f.text.begin() + m->position(0), '\n');
      out.push_back({(*m)[1].str(), f.path + ":" + std::to_string(line)});
    }
  }
  return out;
}
inline std::vector<Use> ScanSources(const std::regex& pattern, const std::string& needle = "") {
  return ScanSourcesWhere(
      pattern, [](const std::string&) { return true; }, needle);
}

inline std::string AssetsDir() {
  return KASTEL_DEFAULT_ASSETS;
}

// File names (without extension) of a shipped folder.
inline std::set<std::string> ShippedNames(const std::string& folder, const std::string& ext = ".json") {
  std::set<std::string> out;
  for (auto& e : std::filesystem::directory_iterator(AssetsDir() + "/" + folder))
    if (e.path().extension() == ext) out.insert(e.path().stem().string());
  return out;
}

}  // namespace kastel::test
