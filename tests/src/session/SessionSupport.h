#pragma once
// Runs the real kastel executable as a player's machine would, and reads what it leaves behind.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness/Harness.h"

namespace kastel::test {

struct ProcessResult {
  int status = -1;  // exit status, or 128 + signal
  std::string err;  // what it wrote to stderr
};

inline std::string FileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Starts `argv` (argv[0] the program) with extra environment (an empty value unsets), stdout to
// /dev/null, stderr to errFile; headless drivers unless the environment says otherwise.
inline pid_t StartProcess(const std::vector<std::string>& argv, const std::string& errFile,
                          const std::map<std::string, std::string>& env = {{"SDL_VIDEODRIVER", "dummy"},
                                                                           {"SDL_AUDIODRIVER", "dummy"}}) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    if (!std::freopen(errFile.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout)) _exit(127);
    for (const auto& [k, v] : env) {
      if (v.empty())
        unsetenv(k.c_str());
      else
        setenv(k.c_str(), v.c_str(), 1);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// The exit status of a started process, or 128 + signal.
inline int WaitProcess(pid_t pid) {
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Runs `argv` to its end with extra environment, stdout to /dev/null, stderr to errFile.
inline ProcessResult RunProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                                const std::string& errFile) {
  ProcessResult r;
  r.status = WaitProcess(StartProcess(argv, errFile, env));
  r.err = FileText(errFile);
  return r;
}

// Every value of the profile's key-value store, as text.
inline std::map<std::string, std::string> ReadStore(const std::string& dbPath) {
  std::map<std::string, std::string> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT key, type, number, text FROM kv", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    bool isText = sqlite3_column_int(st, 1) == 4;
    out[key] = isText ? reinterpret_cast<const char*>(sqlite3_column_text(st, 3))
                      : std::to_string(sqlite3_column_int64(st, 2));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// Marks the once-only tutorials as seen, as a player past them has it stored, for a session that
// is about something else (the guides' own path is the first session's). `except` keeps some unseen.
inline bool MarkTutorialsSeen(const std::string& dbPath, const std::vector<std::string>& except = {}) {
  static const char* const keys[] = {"Tutorial_KivGuide",         "Tutorial_KivTask",        "Tutorial_KivGetReward",
                                     "Tutorial_KivBackPack",      "Tutorial_KivEndLevel",    "Tutorial_KivEndLevel2",
                                     "Tutorial_KivLevelReward1",  "Tutorial_KivLevelChest1", "Tutorial_KivStarChest1",
                                     "Tutorial_GetEnergy",        "Tutorial_KivAdventure1",  "Tutorial_KivLeagueGuide",
                                     "Tutorial_MergeOpenTopStore"};
  sqlite3* db = nullptr;
  if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) return false;
  bool ok = true;
  for (const char* key : keys) {
    bool skip = false;
    for (const auto& e : except) skip = skip || e == key;
    if (skip) continue;
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(
                   db, "INSERT OR REPLACE INTO kv (collection, key, type, number, text) VALUES ('', ?1, 3, 1, NULL)",
                   -1, &st, nullptr) == SQLITE_OK;
    if (st) {
      sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
      ok = ok && sqlite3_step(st) == SQLITE_DONE;
      sqlite3_finalize(st);
    }
  }
  sqlite3_close(db);
  return ok;
}

// The environment every headless run of the game gets.
inline const std::map<std::string, std::string> kEnv = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};

// Runs one statement on a profile's store (with one bound text when given); true when it changed one row.
inline bool Exec(const std::string& dbPath, const std::string& sql, const std::string& text = "") {
  sqlite3* db = nullptr;
  if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) return false;
  sqlite3_stmt* st = nullptr;
  bool ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK;
  if (ok && !text.empty()) sqlite3_bind_text(st, 1, text.c_str(), -1, SQLITE_TRANSIENT);
  ok = ok && sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(db) == 1;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return ok;
}

// Purchases the stand-in's store holds that were never consumed (-1 when the store cannot be read).
inline int64_t Unconsumed(const std::string& dbPath) {
  sqlite3* db = nullptr;
  int64_t n = -1;
  if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM purchases WHERE consumed = 0", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

// Runs statements without bound values on a profile's store; true when they all ran.
inline bool ExecAll(const std::string& dbPath, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) return false;
  bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// The first column of every row a query gives, each a JSON text (a cloud file's documents or chat).
inline std::vector<nlohmann::json> JsonRows(const std::string& dbPath, const std::string& sql) {
  std::vector<nlohmann::json> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW)
      out.push_back(nlohmann::json::parse(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// The player id of the one account a cloud file holds; empty when it holds none.
inline std::string OneUid(const std::string& cloudPath) {
  sqlite3* db = nullptr;
  std::string uid;
  if (sqlite3_open_v2(cloudPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return uid;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT uid FROM accounts", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    uid = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return uid;
}

// Moves a fresh profile's player to `level` with its three orders open, as a player who got there
// has it stored.
inline bool AtLevelWithItsOrders(const std::string& dbPath, int level) {
  sqlite3* db = nullptr;
  if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) return false;
  const std::string l = std::to_string(level);
  const std::string sql = "UPDATE kv SET text = '{\"curLevelIndex\":" + l + ",\"finalTaskId\":\"" + l +
                          "_final\",\"YellowStarNum\":0,\"IsCompleteAllChapter\":false,\"leftTaskIdList\":[\"" + l +
                          "_1\",\"" + l + "_2\",\"" + l +
                          "_3\"]}' WHERE key = 'GoalsTask';"
                          "UPDATE kv SET number = " +
                          l + " WHERE key = 'SaveKey_curLV';";
  bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK && sqlite3_changes(db) == 1;
  sqlite3_close(db);
  return ok;
}

// Moves a fresh profile's player to level 9, past the tutorials.
inline bool AtLevelNine(const std::string& dbPath) {
  return AtLevelWithItsOrders(dbPath, 9) && MarkTutorialsSeen(dbPath);
}

// The game started once on a new profile, headless for 300 frames, so its store holds what a new
// player has.
inline ProcessResult FirstStart(const std::string& profile, const std::string& errFile) {
  return RunProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--frames", "300"}, kEnv,
                    errFile);
}

// The game on `profile`, headless on the virtual clock, playing the script file to its end.
inline ProcessResult RunWithScript(const std::string& profile, const std::string& scriptFile,
                                   const std::string& errFile) {
  return RunProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--script", scriptFile},
                    kEnv, errFile);
}

// A fresh profile in `dir`, started once so the store holds what a new player has.
inline std::string FreshProfile(const TempDir& dir) {
  const std::string profile = dir.path() + "/profile";
  ProcessResult first = FirstStart(profile, dir.path() + "/err0.txt");
  EXPECT_EQ(first.status, 0) << first.err;
  return profile;
}

// A team player on a shared cloud file: a level-`level` player past the tutorials who has chosen
// `name`, so the team page asks for none. Call it in ASSERT_NO_FATAL_FAILURE.
inline void TeamPlayer(const std::string& profile, const std::string& cloud, const std::string& name, int level) {
  std::filesystem::create_directories(profile);
  std::ofstream(profile + "/native.json") << nlohmann::json{{"cloud", {{"file", cloud}}}}.dump();
  ProcessResult first = FirstStart(profile, profile + "/err0.txt");
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string store = profile + "/native.db";
  ASSERT_TRUE(AtLevelWithItsOrders(store, level));
  ASSERT_TRUE(MarkTutorialsSeen(store));
  ASSERT_TRUE(
      Exec(store, "INSERT OR REPLACE INTO kv (collection, key, type, number, text) VALUES ('', 'playerName', 4, 0, ?1)",
           name));
}

}  // namespace kastel::test
