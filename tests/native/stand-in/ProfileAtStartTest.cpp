// The real executable on a profile whose files were damaged or replaced behind its back: it stops
// with the file and the reason named, in stderr and its log, and leaves the file byte for byte.
// Also the profile's modes and the log of a game that is already running.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "harness/Harness.h"
#include "src/session/SessionSupport.h"

namespace kastel::test {
namespace {

namespace fs = std::filesystem;

// Runs the executable for three frames, so it ends by itself. The dummy SDL drivers let it run
// without a display or sound device, and extra arguments go after the fixed ones.
ProcessResult Kastel(const std::string& profile, const std::string& errFile, std::vector<std::string> extra = {}) {
  std::vector<std::string> argv = {KASTEL_KASTEL_EXE, "--profile", profile, "--headless",
                                   "--virtual-time",  "--frames",  "3"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return RunProcess(argv, {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}}, errFile);
}

// Opens the file read-write and creates it if absent, which the cases that remove a file first
// depend on. A failed ASSERT leaves only this function; the calling test goes on.
void Sql(const std::string& path, const std::string& text) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  ASSERT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_close(db);
}

// Gives the first column of the first row, or -1 when there is no row or the query can't be
// prepared: the statement is then null, and stepping it doesn't yield SQLITE_ROW. Read-only, so a
// lookup doesn't alter the file under test.
int64_t One(const std::string& path, const std::string& query) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr);
  int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return v;
}

// Overwrites one page of a database file (1-based) with bytes no page holds.
void Scribble(const std::string& path, int64_t page) {
  const int64_t size = One(path, "PRAGMA page_size");
  // Opening with both in and out keeps the existing contents; out alone would truncate the file.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  // Pages count from 1, so with 4096-byte pages, page 3 starts at byte 8192.
  f.seekp((page - 1) * size);
  f << std::string(static_cast<size_t>(size), '\xA5');
}

// Works for tables and indexes alike, as sqlite_master lists both. The name is pasted into the
// query, so it must hold no quote.
int64_t RootPage(const std::string& path, const std::string& name) {
  return One(path, "SELECT rootpage FROM sqlite_master WHERE name = '" + name + "'");
}

// The good profile is made once and shared by the suite, so tests work on copies of it and must
// not change it. root_ is new for each test.
class ProfileAtStart : public ::testing::Test {
 protected:
  // A profile made by one ordinary run: the files have this program's shape.
  static void SetUpTestSuite() {
    good_ = std::make_unique<TempDir>();
    ProcessResult r = Kastel(good_->path() + "/p", good_->path() + "/err.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    // CopyOfGood copies no -wal file, so changes still waiting in one would be missing from every
    // copy.
    ASSERT_FALSE(fs::exists(good_->path() + "/p/native.db-wal")) << "the run ended with everything in the files";
  }
  static void TearDownTestSuite() { good_.reset(); }
  // A copy of the good profile's files, without its log.
  std::string CopyOfGood(const std::string& name) {
    const std::string p = root_.path() + "/" + name;
    fs::create_directories(p);
    for (const char* f : {"native.db", "cloud.db", "native.json"})
      fs::copy_file(good_->path() + "/p/" + f, p + "/" + f);
    return p;
  }
  static std::unique_ptr<TempDir> good_;
  TempDir root_;
};
std::unique_ptr<TempDir> ProfileAtStart::good_;

// Each case damages one file of a fresh copy, starts the program on it and expects exit status 1,
// the file and reason in stderr, the file in the log, and unchanged bytes.
TEST_F(ProfileAtStart, ADamagedOrReshapedFileStopsTheStartAndIsLeftAsItWas) {
  struct Case {
    const char* what;
    const char* file;
    std::function<void(const std::string&)> damage;
    const char* says;
  };
  const Case cases[] = {
      {"the meta table's index", "native.db",
       [](const std::string& p) { Scribble(p, RootPage(p, "sqlite_autoindex_meta_1")); }, "damaged"},
      {"the meta table", "native.db", [](const std::string& p) { Scribble(p, RootPage(p, "meta")); }, "malformed"},
      {"the purchases table", "native.db",
       [](const std::string& p) {
         // The row has to go in before the scribble, because SQLite couldn't insert through a
         // ruined root page.
         Sql(p,
             "INSERT INTO purchases (order_id, token, pay_id, item_id, payload, created_ms)"
             " VALUES ('GPA.1', 't1', 21, 'gems', '', 1)");
         Scribble(p, RootPage(p, "purchases"));
       },
       "malformed"},
      {"an overflow page of a long value", "native.db",
       [](const std::string& p) {
         // A 40000-byte value doesn't fit in a usual 4096-byte page, so SQLite spreads it over a
         // chain of about ten overflow pages. The table's own root page stays readable.
         Sql(p, "INSERT INTO kv (collection, key, type, number, text) VALUES ('', 'long', 4, NULL, '" +
                    std::string(40000, 'v') + "')");
         const int64_t overflow =
             One(p, "SELECT pageno FROM dbstat WHERE pagetype = 'overflow' ORDER BY pageno LIMIT 1");
         // One returns -1 if dbstat is unavailable or lists no overflow page, and Scribble would
         // then seek to before the start of the file.
         ASSERT_GT(overflow, 0);
         Scribble(p, overflow);
       },
       "damaged"},
      {"the cloud's documents", "cloud.db",
       [](const std::string& p) {
         Sql(p, "INSERT INTO documents VALUES ('player_data', 'u1', '{}', 1, 'w')");
         Scribble(p, RootPage(p, "documents"));
       },
       "malformed"},
      {"kv without a column", "native.db",
       [](const std::string& p) {
         // The copied file already has a kv table, so CREATE TABLE would fail without the removal.
         fs::remove(p);
         Sql(p, "CREATE TABLE kv (collection TEXT, key TEXT, type INTEGER, number INTEGER)");
       },
       "no column text"},
      {"documents(x) in the cloud file", "cloud.db",
       [](const std::string& p) {
         fs::remove(p);
         // The only column is an unrelated one, so the message must list all five missing names.
         Sql(p, "CREATE TABLE documents (x)");
       },
       "no column collection, id, json, version, writer"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The counter gives case0, case1 and so on, which keeps one case's damage out of the next.
    const std::string profile = CopyOfGood("case" + std::to_string(n++));
    const std::string file = profile + "/" + c.file;
    c.damage(file);
    // Read after the damage: the start must preserve the damaged bytes, not restore the good ones.
    const std::string before = FileText(file);
    ProcessResult r = Kastel(profile, root_.path() + "/err.txt");
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find("can't use " + file), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << "\n" << r.err;
    // The copy came without a log, so this text can only be from the run just made.
    EXPECT_NE(FileText(profile + "/kastel.log").find("can't use " + file), std::string::npos) << c.what;
    EXPECT_EQ(FileText(file), before) << c.what << ": the file changed";
  }
}

TEST_F(ProfileAtStart, AnEmptyStoreFileBecomesANewPlayerAndTheLogSaysSo) {
  const std::string profile = root_.path() + "/p";
  fs::create_directories(profile);
  // Opening and closing the stream leaves a file of zero bytes, the only file in the profile.
  std::ofstream(profile + "/native.db").close();
  ProcessResult r = Kastel(profile, root_.path() + "/err.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(profile + "/native.db was an empty file; a new store was made there"), std::string::npos)
      << r.err;
  EXPECT_GT(fs::file_size(profile + "/native.db"), 0u);
}

TEST_F(ProfileAtStart, TheProfileIsTheUsersAlone) {
  // Neither "new" nor "p" exists yet, so the program has to create both directories itself.
  const std::string profile = root_.path() + "/new/p";
  ProcessResult r = Kastel(profile, root_.path() + "/err.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  auto mode = [](const std::string& p) {
    // Zeroed, so a failed stat gives mode 0, which matches neither expected value.
    struct stat st {};
    stat(p.c_str(), &st);
    // Drops the file type bits and keeps the nine permission bits.
    return st.st_mode & 0777;
  };
  EXPECT_EQ(mode(profile), 0700u);
  int files = 0;
  for (const auto& e : fs::directory_iterator(profile)) {
    if (!e.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(mode(e.path().string()), 0600u) << e.path();
  }
  // Without a minimum count, the loop above would pass on an empty directory.
  EXPECT_GE(files, 5) << "the store, the cloud, the settings, the log and the lock at least";
}

// A first game holds the profile while two more starts are refused. Its own start has moved the
// old log to kastel.log.1, so a refused start that rotated logs again would show in the inode or
// in that file's text.
TEST_F(ProfileAtStart, ARefusedSecondStartLeavesTheRunningGamesLogAlone) {
  const std::string profile = root_.path() + "/p";
  fs::create_directories(profile);
  std::ofstream(profile + "/kastel.log") << "the run before\n";
  const std::string err1 = root_.path() + "/e1.txt";
  pid_t first = fork();
  if (first == 0) {
    // The child leaves by _exit on failure, so it doesn't run the test program's exit handlers or
    // flush its copied buffers.
    if (!std::freopen(err1.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout)) _exit(127);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // No --virtual-time here: the game must still be running during the later starts. The 60
    // seconds bound its life should the signal below not be sent.
    execl(KASTEL_KASTEL_EXE, KASTEL_KASTEL_EXE, "--profile", profile.c_str(), "--headless", "--seconds", "60", nullptr);
    _exit(127);
  }
  kastel::test::WaitRealtime([&] { return fs::exists(profile + "/native.db"); }, 10);
  struct stat before {};
  // The inode tells the same file from a new one of the same name: appending keeps it, while
  // renaming and recreating changes it.
  stat((profile + "/kastel.log").c_str(), &before);
  for (int attempt = 0; attempt < 2; ++attempt) {
    ProcessResult second = Kastel(profile, root_.path() + "/e2.txt");
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_NE(second.err.find("in use"), std::string::npos) << second.err;
  }
  struct stat after {};
  stat((profile + "/kastel.log").c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the running game's log was moved away";
  EXPECT_EQ(FileText(profile + "/kastel.log.1"), "the run before\n") << "the previous run's log was lost";
  EXPECT_EQ(FileText(profile + "/kastel.log").find("in use"), std::string::npos) << "a refused start wrote in the log";
  kill(first, SIGTERM);
  int st = 0;
  // Waiting reaps the child and makes sure it has ended before root_ is destroyed.
  waitpid(first, &st, 0);
}

}  // namespace
}  // namespace kastel::test
