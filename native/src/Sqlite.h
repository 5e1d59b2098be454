#pragma once
// Thin SQLite helpers for the stand-in's own use; kept out of the public headers.
#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>

namespace native::sql {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Db {
 public:
  Db() = default;
  ~Db() { Close(); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Opens (creating) the file in WAL mode; `busyMs` lets several processes share it. `ownTables`
  // names every table the file may hold: a file holding others belongs to another program and is
  // refused before anything is written to it.
  void Open(const std::string& path, int busyMs = 5000, std::initializer_list<const char*> ownTables = {}) {
    Close();
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      Close();
      throw Error(msg);
    }
    sqlite3_busy_timeout(db_, busyMs);
    try {
      if (ownTables.size()) RequireOwnTables(ownTables);
    } catch (...) {
      Close();
      throw;
    }
    Exec("PRAGMA journal_mode=WAL");
    // A process crash keeps every committed transaction; checkpoints make them power-safe.
    Exec("PRAGMA synchronous=NORMAL");
    Exec("PRAGMA foreign_keys=ON");
  }
  void Close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  bool open() const { return db_ != nullptr; }
  void SetBusyTimeout(int ms) {
    if (db_) sqlite3_busy_timeout(db_, ms);
  }
  sqlite3* get() const { return db_; }

  // Fixed statements only (no outside text is ever pasted into SQL).
  void Exec(const char* sqlText) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sqlText, nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : sqlite3_errmsg(db_);
      sqlite3_free(err);
      throw Error(msg);
    }
  }
  int64_t DataVersion();
  void RequireOwnTables(std::initializer_list<const char*> own) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
                           -1, &st, nullptr) != SQLITE_OK)
      throw Error(sqlite3_errmsg(db_));
    std::string foreign;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      bool mine = false;
      for (const char* t : own) mine = mine || name == t;
      if (!mine) foreign += (foreign.empty() ? "" : ", ") + name;
    }
    std::string err = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    if (!err.empty()) throw Error(err);
    if (!foreign.empty()) throw Error("it holds tables of another program (" + foreign + ")");
  }
  void Checkpoint() { sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr); }

 private:
  sqlite3* db_ = nullptr;
};

class Stmt {
 public:
  Stmt() = default;
  Stmt(Db& db, const char* sqlText) { Prepare(db, sqlText); }
  ~Stmt() { sqlite3_finalize(st_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  void Finalize() {
    sqlite3_finalize(st_);
    st_ = nullptr;
  }
  void Prepare(Db& db, const char* sqlText) {
    Finalize();
    db_ = db.get();
    if (sqlite3_prepare_v3(db_, sqlText, -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr) != SQLITE_OK)
      throw Error(std::string("prepare failed: ") + sqlite3_errmsg(db_));
  }
  Stmt& Bind(int i, const std::string& v) {
    Check(sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Stmt& Bind(int i, int64_t v) {
    Check(sqlite3_bind_int64(st_, i, v));
    return *this;
  }
  Stmt& BindBlob(int i, const void* p, size_t n) {
    Check(sqlite3_bind_blob(st_, i, p, static_cast<int>(n), SQLITE_TRANSIENT));
    return *this;
  }
  Stmt& BindNull(int i) {
    Check(sqlite3_bind_null(st_, i));
    return *this;
  }
  // True while a row is ready.
  bool Step() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string msg = sqlite3_errmsg(db_);
    Reset();
    throw Error(msg);
  }
  void Run() {
    Step();
    Reset();
  }
  void Reset() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  int64_t Int(int col) const { return sqlite3_column_int64(st_, col); }
  bool IsNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }
  std::string Text(int col) const {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    int n = sqlite3_column_bytes(st_, col);
    return p ? std::string(p, static_cast<size_t>(n)) : std::string();
  }
  std::string Blob(int col) const {
    auto* p = static_cast<const char*>(sqlite3_column_blob(st_, col));
    int n = sqlite3_column_bytes(st_, col);
    return p ? std::string(p, static_cast<size_t>(n)) : std::string();
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) throw Error(std::string("bind failed: ") + sqlite3_errmsg(db_));
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt* st_ = nullptr;
};

inline int64_t Db::DataVersion() {
  Stmt s(*this, "PRAGMA data_version");
  int64_t v = s.Step() ? s.Int(0) : 0;
  s.Reset();
  return v;
}

// Rolls back unless committed, so a failure mid-way leaves nothing half written.
class Transaction {
 public:
  // Inside another transaction of the same connection it becomes a savepoint, so a step that
  // takes its own transaction can run as part of a larger one.
  explicit Transaction(Db& db) : db_(db), nested_(sqlite3_get_autocommit(db.get()) == 0) {
    db_.Exec(nested_ ? "SAVEPOINT nested" : "BEGIN IMMEDIATE");
  }
  ~Transaction() {
    if (!done_) {
      try {
        db_.Exec(nested_ ? "ROLLBACK TO nested; RELEASE nested" : "ROLLBACK");
      } catch (...) {
      }
    }
  }
  void Commit() {
    db_.Exec(nested_ ? "RELEASE nested" : "COMMIT");
    done_ = true;
  }

 private:
  Db& db_;
  bool nested_ = false;
  bool done_ = false;
};

}  // namespace native::sql
