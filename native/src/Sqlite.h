#pragma once
// Thin SQLite helpers for the stand-in's own use; kept out of the public headers.
#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <sqlite3.h>

namespace native::sql {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
  Error(const std::string& what, sqlite3* db)
      : std::runtime_error(what), code(db ? sqlite3_errcode(db) : 0), systemErrno(db ? sqlite3_system_errno(db) : 0) {}
  int code = 0;         // SQLite's primary result code, when known
  int systemErrno = 0;  // the operating system's error behind it, when there was one
  // A disk with no room left (or a file at the size the system allows) is no damage of the file.
  bool diskFull() const {
    return (code & 0xff) == SQLITE_FULL || systemErrno == ENOSPC || systemErrno == EFBIG || systemErrno == EDQUOT;
  }
};

class Db {
 public:
  Db() = default;
  ~Db() { Close(); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // A table this program keeps in a file, with every column it reads or writes.
  struct TableShape {
    const char* name;
    std::initializer_list<const char*> columns;
  };

  // Opens (creating) the file in WAL mode; `busyMs` lets several processes share it. `own` names
  // every table the file may hold with its columns: a file holding other tables, or one of these
  // with a column missing, belongs to another program, and a file that fails SQLite's quick check
  // is damaged; either is refused before anything is written to it. `vfs` picks a file layer other
  // than SQLite's default (null: the default).
  void Open(const std::string& path, int busyMs = 5000, std::initializer_list<TableShape> own = {},
            const char* vfs = nullptr) {
    Close();
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, vfs) !=
        SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      Error e(msg, db_);
      Close();
      throw e;
    }
    sqlite3_busy_timeout(db_, busyMs);
    try {
      if (own.size()) {
        RequireOwnTables(own);
        RequireColumns(own);
      }
      RequireIntact();
    } catch (...) {
      Close();
      throw;
    }
    // A process crash keeps every committed transaction; checkpoints make them power-safe. Set
    // before the switch to WAL, which a new file makes under a rollback journal: fewer syncs there.
    Exec("PRAGMA synchronous=NORMAL");
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA foreign_keys=ON");
  }
  void Close() {
    for (sqlite3_stmt*& st : steps_) {
      sqlite3_finalize(st);
      st = nullptr;
    }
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
      throw Error(msg, db_);
    }
  }
  int64_t DataVersion();
  // The steps of a transaction, each prepared once for the connection: they run at every save.
  enum class TxStep { Begin, Commit, Rollback, Savepoint, Release, RollbackTo, Count };
  void Run(TxStep step) {
    static constexpr const char* kText[] = {"BEGIN IMMEDIATE",  "COMMIT",         "ROLLBACK",
                                            "SAVEPOINT nested", "RELEASE nested", "ROLLBACK TO nested"};
    static_assert(std::size(kText) == static_cast<size_t>(TxStep::Count));
    sqlite3_stmt*& st = steps_[static_cast<size_t>(step)];
    if (!st && sqlite3_prepare_v3(db_, kText[static_cast<size_t>(step)], -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
                   SQLITE_OK) {
      Error e(sqlite3_errmsg(db_), db_);
      sqlite3_finalize(st);
      st = nullptr;
      throw e;
    }
    if (sqlite3_step(st) != SQLITE_DONE) {
      Error e(sqlite3_errmsg(db_), db_);
      sqlite3_reset(st);
      throw e;
    }
    sqlite3_reset(st);
  }
  void RequireOwnTables(std::initializer_list<TableShape> own) {
    std::string foreign;
    ForEachRow("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", nullptr,
               [&](sqlite3_stmt* st) {
                 std::string name = ColumnText(st, 0);
                 bool mine = false;
                 for (const TableShape& t : own) mine = mine || name == t.name;
                 if (!mine) foreign += (foreign.empty() ? "" : ", ") + name;
               });
    if (!foreign.empty()) throw Error("it holds tables of another program (" + foreign + ")");
  }
  // Reads only: a table of ours that lacks a column we use is another program's.
  void RequireColumns(std::initializer_list<TableShape> own) {
    for (const TableShape& t : own) {
      std::string have;
      bool exists = false;
      ForEachRow("SELECT name FROM pragma_table_info(?1)", t.name, [&](sqlite3_stmt* st) {
        exists = true;
        have += "," + ColumnText(st, 0) + ",";
      });
      if (!exists) continue;
      std::string missing;
      for (const char* c : t.columns)
        if (have.find("," + std::string(c) + ",") == std::string::npos)
          missing += (missing.empty() ? "" : ", ") + std::string(c);
      if (!missing.empty())
        throw Error("its table " + std::string(t.name) + " is not this program's (no column " + missing + ")");
    }
  }
  // SQLite's quick check: every page and every value's chain of pages is readable.
  void RequireIntact() {
    std::string problem;
    ForEachRow("PRAGMA quick_check(5)", nullptr, [&](sqlite3_stmt* st) {
      std::string line = ColumnText(st, 0);
      if (line != "ok") problem += (problem.empty() ? "" : "; ") + line;
    });
    if (!problem.empty()) throw Error("it is damaged (SQLite's check says: " + problem + ")");
  }
  void Checkpoint() { sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr); }

 private:
  static std::string ColumnText(sqlite3_stmt* st, int col) {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, col))) : std::string();
  }
  // Runs a fixed statement with at most one text parameter; SQLite's error becomes an Error.
  template <class Fn>
  void ForEachRow(const char* sqlText, const char* param, Fn&& row) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sqlText, -1, &st, nullptr) != SQLITE_OK) {
      std::string msg = sqlite3_errmsg(db_);
      Error e(msg, db_);
      sqlite3_finalize(st);
      throw e;
    }
    if (param) sqlite3_bind_text(st, 1, param, -1, SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) row(st);
    std::string err = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
    if (!err.empty()) {
      Error e(err, db_);
      sqlite3_finalize(st);
      throw e;
    }
    sqlite3_finalize(st);
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt* steps_[static_cast<size_t>(TxStep::Count)] = {};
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
      throw Error(std::string("prepare failed: ") + sqlite3_errmsg(db_), db_);
  }
  Stmt& Bind(int i, const std::string& v) {
    Check(sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  // Not copied: `v` must stay as it is until the statement is reset (Run does that).
  Stmt& BindView(int i, std::string_view v) {
    Check(sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC));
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
    Error e(sqlite3_errmsg(db_), db_);
    Reset();
    throw e;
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
  size_t Bytes(int col) const { return static_cast<size_t>(sqlite3_column_bytes(st_, col)); }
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
    db_.Run(nested_ ? Db::TxStep::Savepoint : Db::TxStep::Begin);
  }
  ~Transaction() {
    if (!done_) {
      try {
        if (nested_) {
          db_.Run(Db::TxStep::RollbackTo);
          db_.Run(Db::TxStep::Release);
        } else {
          db_.Run(Db::TxStep::Rollback);
        }
      } catch (...) {
      }
    }
  }
  void Commit() {
    db_.Run(nested_ ? Db::TxStep::Release : Db::TxStep::Commit);
    done_ = true;
  }

 private:
  Db& db_;
  bool nested_ = false;
  bool done_ = false;
};

}  // namespace native::sql
