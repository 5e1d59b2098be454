// What the stand-in's files do when things go wrong around them: damaged or foreign files, a disk
// that fills, another writer holding the lock, settings out of range, a second process.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include "engine/Debug.h"
#include "harness/Harness.h"
#include "native/EventLog.h"
#include "native/KeyValueStore.h"
#include "native/ProfileLock.h"
#include "native/Settings.h"
#include "native/StandIn.h"

namespace kastel::test {
namespace {

// Reads in binary, so two results can be compared byte for byte. A file that can't be opened reads
// as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A failed ASSERT returns from this helper but not from its caller, so the calling test goes on
// with the failure recorded.
void Sql(const std::string& path, const char* text) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, text, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// Counts the log lines that contain a text.
struct LogCount {
  // The handler captures this, so the object must stay at its address while subscribed: don't copy
  // or move it. sub_ is declared after needle_ and so is destroyed before the text the handler
  // searches for.
  explicit LogCount(std::string needle) : needle_(std::move(needle)) {
    sub_ = engine::Debug::logMessageReceived().Add([this](engine::LogType, const std::string& m) {
      if (m.find(needle_) != std::string::npos) ++count;
    });
  }
  int count = 0;

 private:
  std::string needle_;
  engine::Subscription sub_;
};

// Files past this size can't be written: a disk that is full for everything the test writes next.
struct FileSizeLimit {
  explicit FileSizeLimit(rlim_t bytes) {
    // A write past the limit raises SIGXFSZ, which by default ends the process. Ignored, the
    // signal leaves the write to fail with an error that the code under test has to handle.
    old_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit r = saved_;
    // Lowers the soft limit and keeps the hard one, since a process may raise its soft limit again
    // up to the hard limit without privileges.
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  // The limit goes back before the signal handler, so at no moment can the low limit meet the
  // default action that ends the process. The limit covers the whole process, so keep these
  // objects in narrow scopes.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_);
  }

 private:
  rlimit saved_{};
  void (*old_)(int) = nullptr;
};

class StoreFailures : public EngineTest {};

TEST_F(StoreFailures, DamagedOrForeignFilesAreRefusedAndLeftAsTheyWere) {
  struct Case {
    const char* what;
    const char* file;  // inside the profile
    std::function<void(const std::string&)> make;
    const char* reason;
  };
  // Each make builds one bad file at the path it is given, and reason is a text the start error
  // must contain. The cloud path native.json/cloud.db uses a regular file as a folder, so opening
  // it has to fail.
  const Case cases[] = {
      {"not a database", "native.db", [](const std::string& p) { std::ofstream(p) << "hello, not a database"; },
       "file is not a database"},
      {"a foreign schema", "native.db", [](const std::string& p) { Sql(p, "CREATE TABLE users (name TEXT)"); },
       "another program (users)"},
      {"a cloud file of another program", "cloud.db",
       [](const std::string& p) { Sql(p, "CREATE TABLE orders (id INTEGER)"); }, "another program (orders)"},
      {"a cloud file that is not a database", "cloud.db",
       [](const std::string& p) { std::ofstream(p) << std::string(5000, 'x'); }, "file is not a database"},
      {"a cloud file that can't be opened", "native.json",
       [](const std::string& p) { std::ofstream(p) << R"({"cloud": {"file": "native.json/cloud.db"}})"; },
       "native.json/cloud.db"},
      {"a value whose bytes changed under SQLite", "native.db",
       [](const std::string& p) {
         {
           native::KeyValueStore store;
           store.Open(p);
           store.SetString("", "small", "kept");
           // With SQLite's default 4096-byte pages a 20000-byte value spills into overflow pages.
           // Each of those holds up to 4092 bytes of content, so a run of 4000 q's can be found
           // inside one.
           store.SetString("", "big", std::string(20000, 'q'));
           ASSERT_TRUE(store.Commit());
         }
         // Moves what is in the write-ahead log into the main file and empties the log, so the
         // bytes changed below are the ones the next open reads.
         Sql(p, "PRAGMA wal_checkpoint(TRUNCATE)");
         std::string bytes = ReadAll(p);
         size_t at = bytes.find(std::string(4000, 'q'));
         ASSERT_NE(at, std::string::npos);
         bytes[at + 2000] = 'Q';  // inside an overflow page: SQLite's page check finds nothing
         std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
       },
       "1 stored value no longer matches its check (big)"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh profile, so a file left by one can't cause the error expected of the
    // next.
    TempDir profile;
    const std::string path = profile.path() + "/" + c.file;
    c.make(path);
    // Taken after make and before Install, so the comparison at the end shows what the refused
    // start itself did to the file.
    const std::string before = ReadAll(path);
    try {
      native::Install(profile.path());
      // Reached when Install didn't throw. Without it, a damaged file that was accepted would pass
      // unnoticed, as the checks on the message sit in the catch.
      ADD_FAILURE() << c.what << ": installed";
    } catch (const native::StartError& e) {
      std::string m = e.what();
      EXPECT_NE(m.find(path), std::string::npos) << m;
      EXPECT_NE(m.find(c.reason), std::string::npos) << m;
      EXPECT_NE(m.find("left as it is"), std::string::npos) << m;
    }
    native::Uninstall();
    EXPECT_EQ(ReadAll(path), before) << c.what << ": the file changed";
  }
}

TEST_F(StoreFailures, AStoreWithoutChecksGetsThemAndEditsThroughSqliteStayReadable) {
  const std::string path = profileDir() + "/native.db";
  {
    native::KeyValueStore store;
    store.Open(path);
    store.SetString("", "text", "a");
    store.SetInt("", "number", 5);
    ASSERT_TRUE(store.Commit());
  }
  // As an older build left it: no check column, no trigger.
  Sql(path, "DROP TRIGGER kv_unchecked; ALTER TABLE kv DROP COLUMN sum;");
  {
    // Opening the store without its check column must add the checks and still return both old
    // values.
    native::KeyValueStore store;
    store.Open(path);
    EXPECT_EQ(store.GetString("", "text", ""), "a");
    EXPECT_EQ(store.GetInt("", "number", 0), 5);
  }
  // Every value has its check now; a change made through SQLite (a hand edit, a test's fixture)
  // is taken as the new value, not as damage.
  Sql(path,
      "UPDATE kv SET text = 'edited' WHERE key = 'text'; UPDATE kv SET number = 6 WHERE key = 'number';"
      "INSERT INTO kv (collection, key, type, number, text) VALUES ('', 'added', 4, NULL, 'new')");
  native::KeyValueStore store;
  store.Open(path);
  EXPECT_EQ(store.GetString("", "text", ""), "edited");
  EXPECT_EQ(store.GetInt("", "number", 0), 6);
  EXPECT_EQ(store.GetString("", "added", ""), "new");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  // The row inserted above named no sum, and the two updates changed values behind the store's
  // back. After the open none of the rows may be left with a NULL check.
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM kv WHERE sum IS NULL", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 0) << "the open checked every value";
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_F(StoreFailures, AStartOnAFullDiskSaysTheDiskIsFull) {
  TempDir profile;
  std::string message;
  {
    // 1500 bytes is less than one of SQLite's default 4096-byte pages, so not even the first page
    // of a new native.db fits.
    FileSizeLimit full(1500);
    try {
      native::Install(profile.path());
    } catch (const native::StartError& e) {
      message = e.what();
    }
    native::Uninstall();
  }
  EXPECT_NE(message.find("native.db: the disk is full"), std::string::npos) << message;
  // A full disk must not be reported like a damaged file: advice to repair would send the user
  // after the wrong problem.
  EXPECT_EQ(message.find("repair it"), std::string::npos) << message;
}

TEST_F(StoreFailures, ACloudFileOnAFullDiskSaysTheDiskIsFull) {
  // The store is already there and opens within the limit (its shared-memory file is 32 KiB); the
  // new cloud file's first transaction is the write that finds no room.
  TempDir profile;
  native::Install(profile.path());
  native::Uninstall();
  // The first start made both files. With cloud.db removed, the second start finds its store ready
  // and has to create the cloud file under the limit.
  std::filesystem::remove(profile.path() + "/cloud.db");
  std::string message;
  {
    // The limit applies to each file by itself, not to their sum: 36000 - 32768 leaves 3232 bytes
    // above the shared-memory file.
    FileSizeLimit full(36000);
    try {
      native::Install(profile.path());
    } catch (const native::StartError& e) {
      message = e.what();
    }
    native::Uninstall();
  }
  EXPECT_NE(message.find("cloud.db: the disk is full"), std::string::npos) << message;
  EXPECT_EQ(message.find("repair it"), std::string::npos) << message;
}

TEST_F(StoreFailures, ACloudFileInAFolderThatIsNotThereIsAStartError) {
  TempDir profile;
  const std::string missing = profile.path() + "/shared/cloud.db";
  // The path goes through the JSON library, so characters that need escaping in a string are
  // handled.
  std::ofstream(profile.path() + "/native.json") << nlohmann::json{{"cloud", {{"file", missing}}}}.dump();
  try {
    native::Install(profile.path());
    ADD_FAILURE() << "installed";
  } catch (const native::StartError& e) {
    EXPECT_NE(std::string(e.what()).find("its folder " + profile.path() + "/shared does not exist"), std::string::npos)
        << e.what();
  }
  native::Uninstall();
  // The refused start must not have created the missing folder either.
  EXPECT_FALSE(std::filesystem::exists(profile.path() + "/shared"));
}

TEST_F(StoreFailures, AFullDiskKeepsTheWritesLogsOnceAndRecovers) {
  const std::string path = profileDir() + "/native.db";
  LogCount failures("saving the key-value store failed");
  {
    native::KeyValueStore store;
    store.Open(path);
    store.SetString("c", "before", "kept");
    ASSERT_TRUE(store.Commit());
    {
      // This leaves 1 KiB above the main file's present size, while each frame adds a 4 KiB value.
      // As failed writes are kept, 200 x 4096 bytes, or 800 KiB, are waiting after the last frame.
      FileSizeLimit full(std::filesystem::file_size(path) + 1024);
      for (int frame = 0; frame < 200; ++frame) {
        store.SetString("c", "k" + std::to_string(frame), std::string(4096, 'v'));
        EXPECT_FALSE(store.Commit()) << frame;
      }
      EXPECT_TRUE(store.lastCommitFailed());
      // The 200 frames use different keys, k0 to k199, so no write replaces an earlier one in the
      // count.
      EXPECT_EQ(store.pendingCount(), 200u) << "every write is kept for the retry";
      EXPECT_EQ(failures.count, 1) << "the log hears of it once, not every frame";
    }
    EXPECT_TRUE(store.Commit()) << "space again: the kept writes go in";
    EXPECT_FALSE(store.lastCommitFailed());
  }
  // A second store on the same path, opened after the first is gone, shows that the values reached
  // the disk and not just the first store's memory.
  native::KeyValueStore again;
  again.Open(path);
  EXPECT_EQ(again.GetString("c", "before", ""), "kept");
  EXPECT_EQ(again.GetString("c", "k199", "").size(), 4096u);
}

TEST_F(StoreFailures, EveryEventLogLineIsWhole) {
  const std::string path = profileDir() + "/events.jsonl";
  // The torn line has no line break at its end, so the log must start a new line before its first
  // entry or the two would run together.
  std::ofstream(path) << R"({"time":"x","method":"torn)";  // a line cut short by a crash
  native::EventLog log;
  log.Open(path);
  log.Append("first", nlohmann::json::array());
  {
    // 20 more bytes can't hold an entry with 200 x's. The piece that fits must not stay in the
    // file, which is why three lines are expected below and not four.
    FileSizeLimit full(std::filesystem::file_size(path) + 20);
    log.Append("second", nlohmann::json::array({std::string(200, 'x')}));  // only part of it fits
  }
  log.Append("third", nlohmann::json::array());
  log.Close();
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u) << ReadAll(path);
  EXPECT_EQ(lines[0], R"({"time":"x","method":"torn)");
  for (size_t i = 1; i < lines.size(); ++i)
    EXPECT_FALSE(nlohmann::json::parse(lines[i], nullptr, false).is_discarded()) << lines[i];
  EXPECT_NE(lines[1].find("first"), std::string::npos);
  EXPECT_NE(lines[2].find("third"), std::string::npos);
}

TEST_F(StoreFailures, AForeignWriterDelaysTheSaveInsteadOfFreezingTheFrame) {
  const std::string path = profileDir() + "/native.db";
  native::KeyValueStore store;
  store.Open(path);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, without writing anything, and holds it until the
  // COMMIT below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  store.SetInt("c", "k", 5);
  EXPECT_FALSE(store.Commit()) << "the frame gives up quickly while another writer holds the file";
  EXPECT_EQ(store.pendingCount(), 1u);
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(store.Commit()) << "and saves in a later frame";
}

TEST_F(StoreFailures, SettingsOutOfRangeKeepTheDefaultAndNameTheMember) {
  struct Case {
    const char* json;
    const char* member;
  };
  // 4294967296 is 2^32, which would turn into 0 if it were cut to 32 bits, and 99999999999 is
  // larger still. 1.5 is refused because it isn't a whole number.
  const Case cases[] = {
      {R"({"sign_in": {"password_iterations": -5}})", "sign_in.password_iterations"},
      {R"({"sign_in": {"password_iterations": 99999999999}})", "sign_in.password_iterations"},
      {R"({"cloud": {"poll_ms": 4294967296}})", "cloud.poll_ms"},
      {R"({"cloud": {"chat_history": -1}})", "cloud.chat_history"},
      {R"({"ads": {"show_ms": -100}})", "ads.show_ms"},
      {R"({"callbacks": {"delay_ms": 1.5}})", "callbacks.delay_ms"},
  };
  for (const auto& c : cases) {
    native::Settings s;
    const native::Settings defaults;
    std::vector<std::string> problems;
    s.FromJson(nlohmann::json::parse(c.json), problems);
    ASSERT_EQ(problems.size(), 1u) << c.json;
    // rfind with position 0 matches at the very start, so the problem text has to begin with the
    // member's name.
    EXPECT_EQ(problems[0].rfind(c.member, 0), 0u) << problems[0];
    EXPECT_EQ(s.passwordIterations, defaults.passwordIterations);
    EXPECT_EQ(s.pollMs, defaults.pollMs);
    EXPECT_EQ(s.chatHistory, defaults.chatHistory);
    EXPECT_EQ(s.adShowMs, defaults.adShowMs);
  }
  native::Settings s;
  std::vector<std::string> problems;
  // 4000000000 is above the signed 32-bit maximum of 2147483647 but below 2^32, so it must be
  // accepted and kept without turning negative.
  s.FromJson(nlohmann::json::parse(R"({"sign_in": {"password_iterations": 4000000000}})"), problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(s.passwordIterations, 4000000000u);
}

TEST_F(StoreFailures, OneProcessAProfileAndUsableFoldersOnly) {
  native::ProfileLock first, second;
  std::string error;
  // first stays alive and holds the profile while second tries, so the refusal must work even
  // between two locks in one process.
  ASSERT_TRUE(first.Acquire(profileDir(), error)) << error;
  EXPECT_FALSE(second.Acquire(profileDir(), error));
  EXPECT_NE(error.find("in use"), std::string::npos) << error;

  TempDir dir;
  std::ofstream(dir.path() + "/file") << "x";
  EXPECT_FALSE(native::CheckProfileFolder(dir.path() + "/file", error));
  EXPECT_NE(error.find("is a file"), std::string::npos) << error;
  // 5000 characters exceed Linux's limits of 255 for a name and 4096 for a path, so no such folder
  // could be made.
  EXPECT_FALSE(native::CheckProfileFolder(dir.path() + "/" + std::string(5000, 'a'), error));
  EXPECT_NE(error.find("too long"), std::string::npos) << error;
  // Checking a usable path also creates it, parents included: neither new nor profile existed
  // before the call.
  EXPECT_TRUE(native::CheckProfileFolder(dir.path() + "/new/profile", error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/new/profile"));
}

}  // namespace
}  // namespace kastel::test
