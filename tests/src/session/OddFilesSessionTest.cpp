// Odd files and odd input met at start, through the real executable: each case prepares a copy of
// one played profile the way a player's machine could leave it, runs the game (or the operator's
// command) and checks the one plain answer it must give, with nothing lost.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

namespace fs = std::filesystem;

// Like RunProcess, with every file the child writes capped at `fileLimit` bytes: a disk with that
// little room left.
ProcessResult RunWithFileLimit(const std::vector<std::string>& argv, const std::string& errFile, rlim_t fileLimit) {
  // The limit is set in the child between fork and exec, because resource limits survive exec and
  // the test process itself must keep writing files of any size.
  pid_t pid = fork();
  if (pid == 0) {
    // An ignored signal stays ignored across exec. Without this, the first write past the limit
    // would kill the game with SIGXFSZ; now that write fails with EFBIG and the game has to report
    // it.
    std::signal(SIGXFSZ, SIG_IGN);
    // _exit leaves without running the test process's exit handlers or flushing its copied stdio
    // buffers a second time. 127 is the shell's code for a command that could not be started.
    if (!std::freopen(errFile.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout)) _exit(127);
    // Soft and hard limit are equal, so the new value applies at once and an unprivileged child
    // cannot raise it again. It covers the redirected stderr file too, so a message the test looks
    // for has to fit in the first `fileLimit` bytes of the log.
    rlimit r{fileLimit, fileLimit};
    setrlimit(RLIMIT_FSIZE, &r);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // execvp takes pointers to mutable chars, so the arguments are copied first. `copy` owns the
    // bytes `args` points to and must not change size once the pointers are taken.
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails, since a successful call does not return.
    _exit(127);
  }
  ProcessResult out;
  out.status = WaitProcess(pid);
  out.err = FileText(errFile);
  return out;
}

// Reads one value of the store's meta table without changing the file. A store that does not open,
// a missing table and a missing key all give the empty string, so a caller cannot tell them apart.
std::string Meta(const std::string& dbPath, const std::string& key) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
  }
  // Closed even when the open failed, because SQLite normally hands out a handle in that case too,
  // and it has to be released.
  sqlite3_close(db);
  return out;
}

// Runs every statement in `text` in turn, separated by semicolons, and stops at the first that
// fails. Nothing is bound, so values have to be written into the text itself.
bool Sql(const std::string& dbPath, const std::string& text) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(dbPath.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// With exceptions turned off, text that does not parse gives a discarded value, which is not an
// array. So broken JSON, an object such as {"not":"a list"} and the empty list [] all give false.
bool IsList(const std::string& text) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  return j.is_array() && !j.empty();
}

fs::perms Mode(const std::string& path) {
  return fs::status(path).permissions();
}

// The three bytes of the UTF-8 byte-order mark.
const char* const kBom = "\xEF\xBB\xBF";

// What one case is given and leaves for its checks.
struct Trial {
  std::string dir, profile, store;
  std::vector<std::string> args;  // after the profile
  std::string script;             // written to a file and passed with --script when not empty
  rlim_t fileLimit = 0;           // a nearly full disk, when above 0
  ProcessResult result;
};

// One row of the table: `prepare` alters the copied profile or fills in the Trial, the game runs,
// then its exit status, its stderr and finally `check` are judged. `check` may be null when status
// and log say enough.
struct Case {
  const char* name;
  std::function<void(Trial&)> prepare;
  int status;
  std::vector<std::string> logged;     // in stderr
  std::vector<std::string> notLogged;  // nowhere in stderr
  std::function<void(Trial&)> check;
};

// Playing a profile up to level nine is done once for the suite. Cases work on copies, so what one
// does to its files cannot reach the next.
class OddFilesSessionTest : public ::testing::Test {
 protected:
  // One level-nine profile past the guides, played once, copied for every case.
  static void SetUpTestSuite() {
    base_ = new TempDir();
    const std::string profile = base_->path() + "/profile";
    ProcessResult first = FirstStart(profile, base_->path() + "/err.txt");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(AtLevelNine(profile + "/native.db"));
  }
  static void TearDownTestSuite() {
    delete base_;
    base_ = nullptr;
  }
  static TempDir* base_;
};
TempDir* OddFilesSessionTest::base_ = nullptr;

// Runs the game on the trial's profile and overwrites `r.result`. A `prepare` may call it for an
// earlier start, with another `err` name so that the two logs stay apart. Without a script the run
// is bounded by 600 frames.
void RunGame(Trial& r, const std::string& err) {
  std::vector<std::string> argv = {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", r.profile};
  argv.insert(argv.end(), r.args.begin(), r.args.end());
  if (!r.script.empty()) {
    std::ofstream(r.dir + "/play.script") << r.script;
    argv.insert(argv.end(), {"--script", r.dir + "/play.script"});
  } else {
    argv.insert(argv.end(), {"--frames", "600"});
  }
  r.result = r.fileLimit > 0 ? RunWithFileLimit(argv, r.dir + "/" + err, r.fileLimit)
                             : RunProcess(argv, kEnv, r.dir + "/" + err);
}

TEST_F(OddFilesSessionTest, EachOddFileOrLineGetsOnePlainAnswerAndLosesNothing) {
  const std::string bigValue = "start-" + std::string(30000, 'q') + "-end";
  // The lambdas capture these two by reference, and all cases share them. A case that reads one in
  // its check has to set it in its own prepare.
  std::map<std::string, std::string> kept;  // texts a case records before its run
  std::string before;                       // the store's bytes before a refused start

  const Case cases[] = {
      {"a stored shop list that does not read is rebuilt alone and the gem packs stay in the shop",
       [&](Trial& r) {
         // The text stays valid JSON but is an object where a list belongs, so the fault lies in
         // its shape and not its syntax.
         ASSERT_TRUE(Exec(r.store, "UPDATE kv SET text = '{\"not\":\"a list\"}' WHERE key = 'Shop_Daily'"));
         auto s = ReadStore(r.store);
         kept = {{"Shop_Box", s["Shop_Box"]}, {"Shop_Discount", s["Shop_Discount"]}};
         r.script = "wait 6\ntapobject Tab0\nwaitobject UI_Shop_GemsOrCoins(Clone)/Cell0 5\nwait 1\n";
       },
       0,
       {"the stored list Shop_Daily does not read; it is rebuilt as on a new day"},
       {"script line"},
       [&](Trial& r) {
         auto s = ReadStore(r.store);
         EXPECT_TRUE(IsList(s["Shop_Daily"])) << s["Shop_Daily"];
         for (const auto& [key, text] : kept) EXPECT_EQ(s[key], text) << key << " was read, not rebuilt";
       }},
      {"a stored value whose bytes changed under SQLite is refused with the file named and kept",
       [&](Trial& r) {
         // An older build's store, without checks: the next start gives every value one.
         ASSERT_TRUE(Sql(r.store, "DROP TRIGGER IF EXISTS kv_unchecked; ALTER TABLE kv DROP COLUMN sum;"));
         // The value is 30010 bytes, several times SQLite's default page of 4096, so it spills
         // from the row's own page into overflow pages.
         ASSERT_TRUE(Exec(r.store,
                          "INSERT INTO kv (collection, key, type, number, text) VALUES ('', 'Odd_Big', 4, NULL, ?1)",
                          bigValue));
         RunGame(r, "migrate.txt");
         ASSERT_EQ(r.result.status, 0) << r.result.err;
         ASSERT_EQ(ReadStore(r.store)["Odd_Big"], bigValue) << "the migration keeps the value";
         // One byte in the middle of the value's overflow pages, changed in the file itself (with
         // the write-ahead log folded in and gone, so the file alone holds the value).
         ASSERT_TRUE(Sql(r.store, "PRAGMA wal_checkpoint(TRUNCATE)"));
         std::string bytes = FileText(r.store);
         // Overflow pages break the value into pieces, so the whole of it is not found in one
         // stretch of the file. A run of 2000 fits inside one page's piece.
         size_t at = bytes.find(std::string(2000, 'q'));
         ASSERT_NE(at, std::string::npos) << "the value is in the main file after the closing checkpoint";
         // Offset 1000 falls inside the run of 2000 just found, so only the value's text is
         // touched. One letter replaces another, so no length or page link changes and SQLite
         // itself still reads the file.
         bytes[at + 1000] = 'Q';
         std::ofstream(r.store, std::ios::binary | std::ios::trunc) << bytes;
         before = bytes;
       },
       1,
       {"native.db", "no longer matches its check (Odd_Big)", "left as it is"},
       {},
       [&](Trial& r) { EXPECT_EQ(FileText(r.store), before) << "nothing is written to a damaged store"; }},
      {"a nearly full disk at start is called a full disk, not a damaged file",
       [&](Trial& r) {
         // The played profile is dropped so that the start has to create its store from nothing.
         fs::remove_all(r.profile);
         fs::create_directories(r.profile);
         // Less than one default SQLite page of 4096 bytes, so not even the first page of a new
         // store can be written whole.
         r.fileLimit = 1500;
       },
       1,
       {"the disk is full", "free some space"},
       {"repair it"},
       nullptr},
      {"an older build's open profile becomes this user's alone",
       [&](Trial& r) {
         fs::permissions(r.profile, fs::perms(0755));
         for (const auto& e : fs::directory_iterator(r.profile))
           if (e.is_regular_file()) fs::permissions(e.path(), fs::perms(0644));
       },
       0,
       {},
       {},
       [&](Trial& r) {
         EXPECT_EQ(Mode(r.profile), fs::perms(0700));
         int files = 0;
         for (const auto& e : fs::directory_iterator(r.profile)) {
           if (!e.is_regular_file()) continue;
           ++files;
           // The mask keeps the group and other bits only; a file's owner bits may differ. 0644 &
           // 077 is 044, which would fail here.
           EXPECT_EQ(Mode(e.path().string()) & fs::perms(077), fs::perms::none) << e.path();
         }
         // Keeps the loop from passing on a folder with few or no files in it.
         EXPECT_GE(files, 4);
         EXPECT_TRUE(fs::exists(r.profile + "/cloud.db"));
       }},
      {"a cloud file in a folder that does not exist stops the game",
       [&](Trial& r) {
         std::ofstream(r.profile + "/native.json")
             << nlohmann::json{{"cloud", {{"file", r.dir + "/nowhere/cloud.db"}}}}.dump();
       },
       1,
       {"nowhere does not exist", "no new cloud was made"},
       {},
       [&](Trial& r) {
         EXPECT_FALSE(fs::exists(r.dir + "/nowhere"));
         ProcessResult op =
             RunProcess({KASTEL_CLOUD_EXE, r.dir + "/nowhere/cloud.db", "notice", R"({"id":7,"type":"system"})"}, kEnv,
                        r.dir + "/op.txt");
         EXPECT_EQ(op.status, 1);
         EXPECT_NE(op.err.find("the folder " + r.dir + "/nowhere does not exist"), std::string::npos) << op.err;
         EXPECT_FALSE(fs::exists(r.dir + "/nowhere")) << "kastel-cloud made no new cloud either";
       }},
      {"a script cell number out of range is a script line error",
       [&](Trial& r) { r.script = "wait 1\ntapcell 2147483647 2147483647\n"; },
       2,
       {"script line 2: expected 'tapcell C R' with whole cell numbers"},
       {"runtime error"},
       nullptr},
      {"an in-app message with a numeric id is refused alone",
       [&](Trial& r) {
         // The messages differ in the type of their id, 7 against a text, and the numeric one
         // comes first. The text one arriving 500 ms later shows that a refusal does not stop the
         // deliveries after it.
         nlohmann::json settings = {
             {"promotion",
              {{"in_app_messages",
                nlohmann::json::array({{{"delay_ms", 1000},
                                        {"message",
                                         {{"id", 7},
                                          {"title", "A number"},
                                          {"action", "game://inappmessage?type=free&lt=60&rewards=coins:5"}}}},
                                       {{"delay_ms", 1500},
                                        {"message",
                                         {{"id", "iam_text_id"},
                                          {"title", "A text"},
                                          {"action", "game://inappmessage?type=free&lt=60&rewards=coins:5"}}}}})}}}};
         std::ofstream(r.profile + "/native.json") << settings.dump();
       },
       0,
       {"the message with id 7 is not delivered"},
       {"onCreate failed"},
       [&](Trial& r) { EXPECT_EQ(Meta(r.store, "iam_delivered"), R"(["iam_text_id"])"); }},
      {"byte-order marks before native.json and remote_config.json are skipped",
       [&](Trial& r) {
         std::ofstream(r.profile + "/native.json") << kBom << R"({"device": {"push_token": "a-token"}})";
         std::ofstream(r.profile + "/remote_config.json") << kBom << R"({"reward_ads_times": 3})";
       },
       0,
       {},
       {"is not a JSON object", "native: setting"},
       nullptr},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Trial r;
    r.dir = dir.path();
    r.profile = r.dir + "/profile";
    r.store = r.profile + "/native.db";
    fs::copy(base_->path() + "/profile", r.profile, fs::copy_options::recursive);
    // The copy carries along any lock file the base run left, which belongs to that run and not to
    // this profile.
    fs::remove(r.profile + "/kastel.lock");
    c.prepare(r);
    // A failed ASSERT inside `prepare` only leaves the lambda, so the loop has to ask for it.
    // Returning here ends the whole test, and the cases after this one do not run.
    if (::testing::Test::HasFatalFailure()) return;
    RunGame(r, "err.txt");
    // EXPECT rather than ASSERT, so a wrong status still lets the log and the files be checked and
    // reported for the same case.
    EXPECT_EQ(r.result.status, c.status) << r.result.err;
    for (const auto& text : c.logged)
      EXPECT_NE(r.result.err.find(text), std::string::npos) << text << "\n" << r.result.err;
    for (const auto& text : c.notLogged)
      EXPECT_EQ(r.result.err.find(text), std::string::npos) << text << "\n" << r.result.err;
    if (c.check) c.check(r);
  }
}

}  // namespace
}  // namespace kastel::test
