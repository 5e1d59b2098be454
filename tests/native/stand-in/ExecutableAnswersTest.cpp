// The real executable's answers to a profile it can't use: a clear message, an error status, and
// the files left as they were.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness/Harness.h"

namespace kastel::test {
namespace {

// The status starts at -1, which no finished process yields, so an outcome that was not filled in
// cannot pass for success.
struct Outcome {
  int status = -1;
  std::string err;
};

// A file that cannot be opened gives an empty string, so the searches in the tests fail with an
// ordinary message.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Starts the program without waiting, so that a test can have two of them alive at once. The
// caller has to pass the result to Wait.
pid_t Start(const std::vector<std::string>& args, const std::string& errFile) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    std::string exe = KASTEL_KASTEL_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    // By reference, because argv stores pointers into these strings; they must stay valid until
    // execv has replaced the process.
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    FILE* f = std::freopen(errFile.c_str(), "w", stderr);
    (void)f;
    if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
    // The dummy drivers let SDL start on a machine without a display or a sound card.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and buffered output inherited
    // from the test process, which would otherwise run twice.
    _exit(127);
  }
  return pid;
}

Outcome Wait(pid_t pid, const std::string& errFile) {
  Outcome r;
  int st = 0;
  waitpid(pid, &st, 0);
  // A process ended by a signal is mapped to 128 plus its number, SIGKILL giving 137, so a crash
  // cannot be mistaken for the orderly statuses 1 and 2.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.err = ReadAll(errFile);
  return r;
}

Outcome Kastel(const std::vector<std::string>& args, const std::string& errFile) {
  return Wait(Start(args, errFile), errFile);
}

TEST(ExecutableAnswers, AProfileItCannotUseStopsWithAMessageAndChangesNothing) {
  TempDir root;
  const std::string err = root.path() + "/stderr.txt";
  struct Case {
    const char* what;
    // Prepares the profile in its unusable state and returns the path that is compared afterwards
    // and that the message must mention.
    std::function<std::string(const std::string& profile)> make;  // the file that must stay as it is
    const char* says;
  };
  const Case cases[] = {
      {"a store that is not a database",
       [](const std::string& p) {
         std::filesystem::create_directories(p);
         std::ofstream(p + "/native.db") << "not a database at all";
         return p + "/native.db";
       },
       "file is not a database"},
      {"a store of another program",
       [](const std::string& p) {
         std::filesystem::create_directories(p);
         sqlite3* db = nullptr;
         // A valid SQLite file with a foreign table, so opening it succeeds and the refusal must
         // come from looking at its contents.
         sqlite3_open((p + "/native.db").c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE accounts_of_something_else (x)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
         return p + "/native.db";
       },
       "another program"},
      {"a profile that is a file",
       [](const std::string& p) {
         std::ofstream(p) << "a file";
         return p;
       },
       "is a file, not a folder"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string profile = root.path() + "/profile" + std::to_string(n++);
    const std::string file = c.make(profile);
    const std::string before = ReadAll(file);
    for (int attempt = 0; attempt < 2; ++attempt) {  // and every later start answers the same
      // Three virtual frames keep the run short if the program should wrongly accept the profile.
      Outcome r = Kastel({"--profile", profile, "--headless", "--virtual-time", "--frames", "3"}, err);
      EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << "\n" << r.err;
      // The message has to name the path, so the user knows which file to move away.
      EXPECT_NE(r.err.find(file), std::string::npos) << c.what << "\n" << r.err;
    }
    EXPECT_EQ(ReadAll(file), before) << c.what;
  }
  // A path of more than 4200 characters is over the Linux limit of 4096, so no such folder can
  // exist and the program has to say so itself.
  Outcome longPath =
      Kastel({"--profile", root.path() + "/" + std::string(4200, 'p'), "--headless", "--frames", "3"}, err);
  EXPECT_EQ(longPath.status, 1) << longPath.err;
  EXPECT_NE(longPath.err.find("too long"), std::string::npos) << longPath.err;
}

TEST(ExecutableAnswers, ASecondProcessOnAProfileIsRefusedUntilTheFirstEnds) {
  TempDir root;
  const std::string profile = root.path() + "/p";
  const std::string err1 = root.path() + "/e1.txt", err2 = root.path() + "/e2.txt";
  // Thirty real seconds are enough to outlast the second start; the process is killed long before
  // they are over.
  pid_t first = Start({"--profile", profile, "--headless", "--seconds", "30"}, err1);
  // Wait until the first holds its lock (its store exists once it has).
  kastel::test::WaitRealtime([&] { return std::filesystem::exists(profile + "/native.db"); }, 6);
  Outcome second = Kastel({"--profile", profile, "--headless", "--virtual-time", "--frames", "3"}, err2);
  EXPECT_EQ(second.status, 1) << second.err;
  EXPECT_NE(second.err.find("in use"), std::string::npos) << second.err;
  // A kill releases it: the next start runs.
  kill(first, SIGKILL);
  // Waiting here also makes sure the first process is gone before the third starts, otherwise the
  // two could still compete for the profile.
  Wait(first, err1);
  Outcome third = Kastel({"--profile", profile, "--headless", "--virtual-time", "--frames", "3"}, err2);
  EXPECT_EQ(third.status, 0) << third.err;
}

TEST(ExecutableAnswers, BadOutputAndScriptPathsAreErrors) {
  TempDir root;
  const std::string err = root.path() + "/e.txt";
  Outcome shot = Kastel({"--profile", root.path() + "/p", "--headless", "--virtual-time", "--frames", "2",
                         "--screenshot", root.path() + "/no/such/folder/shot.png"},
                        err);
  EXPECT_NE(shot.status, 0) << shot.err;
  // The script path is an existing folder. It can be opened on some systems but not read as a
  // script, so it needs an answer of its own.
  Outcome script = Kastel({"--profile", root.path() + "/p", "--headless", "--script", root.path()}, err);
  EXPECT_EQ(script.status, 2) << script.err;
  EXPECT_NE(script.err.find("is a folder"), std::string::npos) << script.err;
}

// --date moves the whole device clock: the stand-in stamps what it records with it, with the virtual
// clock and with the real one; a value that is not a UTC instant of a real day is a bad command line.
TEST(ExecutableAnswers, DateStartsTheDeviceClockAndRefusesBadInstants) {
  TempDir root;
  const std::string err = root.path() + "/e.txt";
  // Each value breaks one part of the form: no time, no Z, 29 February in a year that is not a
  // leap year, hour 24, a space for the T, plain words. The last one has the right length of 20
  // characters, but a plus sign in front and a single digit for the seconds.
  for (const char* bad : {"2023-10-25", "2023-10-25T12:00:00", "2023-02-29T00:00:00Z", "2023-10-25T24:00:00Z",
                          "2023-10-25 12:00:00Z", "yesterday", "+2023-10-25T12:00:0Z"}) {
    Outcome o = Kastel(
        {"--profile", root.path() + "/bad", "--headless", "--virtual-time", "--frames", "2", "--date", bad}, err);
    EXPECT_EQ(o.status, 2) << bad;
    EXPECT_NE(o.err.find("--date needs a UTC instant"), std::string::npos) << bad << ": " << o.err;
  }
  // A bad command line is refused before the profile folder is created.
  EXPECT_FALSE(std::filesystem::exists(root.path() + "/bad"));

  struct Case {
    const char* name;
    std::vector<std::string> clock;
  };
  // The same start date is tried with both clocks: 120 frames of virtual time, then four seconds
  // of real time.
  for (const Case& c : {Case{"virtual", {"--virtual-time", "--frames", "120"}}, Case{"real", {"--seconds", "4"}}}) {
    const std::string profile = root.path() + "/" + c.name;
    std::vector<std::string> args = {"--profile", profile, "--headless", "--date", "2023-10-25T12:00:00Z"};
    args.insert(args.end(), c.clock.begin(), c.clock.end());
    Outcome o = Kastel(args, err);
    ASSERT_EQ(o.status, 0) << c.name << ": " << o.err;
    const std::string events = ReadAll(profile + "/native_events.jsonl");
    // The stamp is compared up to the tens of minutes, so any time from 12:00 to 12:09 passes and
    // a slow start does no harm.
    EXPECT_NE(events.find("\"time\":\"2023-10-25T12:0"), std::string::npos) << c.name << ": " << events.substr(0, 400);
    EXPECT_EQ(events.find("2024-03-14T"), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace kastel::test
