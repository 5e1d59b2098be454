// The real executable when the disk fills: the store's writes fail (native.json's simulated full
// disk, which fails every write of the store's files at SQLite's file layer), a purchase is
// answered as failed, and the ending says what the last save did. A screenshot onto a full device
// is an error.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness/Harness.h"
#include "src/session/SessionScripts.h"
#include "src/session/SessionSupport.h"

namespace kastel::test {
namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::string> kEnv = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};

ProcessResult Kastel(const std::string& profile, const std::string& errFile, std::vector<std::string> extra) {
  std::vector<std::string> argv = {KASTEL_KASTEL_EXE, "--profile", profile, "--headless", "--virtual-time"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return RunProcess(argv, kEnv, errFile);
}

// A profile after one ordinary short run, its disk full from `fromMs` until `untilMs` (-1: the end).
std::string FullProfile(const TempDir& dir, int64_t fromMs, int64_t untilMs) {
  const std::string p = dir.path() + "/p";
  ProcessResult first = Kastel(p, dir.path() + "/first.txt", {"--frames", "3"});
  EXPECT_EQ(first.status, 0) << first.err;
  auto settings = nlohmann::json::parse(FileText(p + "/native.json"));
  settings["device"]["disk_full_from_ms"] = fromMs;
  settings["device"]["disk_full_until_ms"] = untilMs;
  std::ofstream(p + "/native.json") << settings.dump(2);
  return p;
}

size_t Count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST(FullDisk, APurchaseFailsAndTheEndingSaysTheLastSaveFailed) {
  TempDir dir;
  const std::string profile = FullProfile(dir, 0, -1);
  auto gems = [&] {
    auto store = ReadStore(profile + "/native.db");
    return store.count("Currency_Gems") ? store.at("Currency_Gems") : "none";
  };
  const std::string before = gems();
  // The first board, past its guide, closes onto the main menu; the gem counter of the top bar
  // scrolls the shop to the gem packs; the first one is bought.
  std::ofstream(dir.path() + "/buy.txt") << "wait 24\n"
                                         << SessionScript("first-board-guide.script")
                                         << "tapobject btn_Close\nwait 4\ntapobject Tab0\nwait 3\n"
                                            "tap 969 72\nwait 2\ntap 199 1104\nwait 3\n";
  ProcessResult r = Kastel(profile, dir.path() + "/err.txt", {"--script", dir.path() + "/buy.txt"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("purchase of pack 20 failed: it could not be recorded (database or disk is full)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("pay failed"), std::string::npos) << "the purchase went unanswered:\n" << r.err;
  EXPECT_EQ(Count(r.err, "the last save failed"), 1u) << r.err;
  EXPECT_EQ(r.err.find("works again"), std::string::npos) << "nothing was saved, yet it says so:\n" << r.err;
  EXPECT_EQ(gems(), before) << "gems credited without a purchase";
}

TEST(FullDisk, RoomAgainBeforeTheEndSavesEverythingAndEndsWell) {
  TempDir dir;
  const std::string profile = FullProfile(dir, 0, 2000);
  ProcessResult r = Kastel(profile, dir.path() + "/err.txt", {"--seconds", "4"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("saving the key-value store failed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("works again; nothing was lost"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("the last save failed"), std::string::npos) << r.err;
}

TEST(FullDisk, AScreenshotOntoAFullDeviceIsAnError) {
  TempDir dir;
  ProcessResult r = Kastel(dir.path() + "/p", dir.path() + "/err.txt", {"--frames", "2", "--screenshot", "/dev/full"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("writing '/dev/full' failed (No space left on device)"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kastel::test
