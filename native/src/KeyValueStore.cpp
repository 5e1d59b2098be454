// Sections:
//   checkpoints - the write-ahead log checkpointer, busy waits and value checks
//   store - opening and closing the file
//   values - reading and writing values
//   commits - writing the changes out, and the meta table

#include "native/KeyValueStore.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "LogHold.h"
#include "Sqlite.h"
#include "engine/Debug.h"

namespace native {

// --- checkpoints ---------------------------------------------------------------------------------

namespace {
struct KeyHash {
  size_t operator()(const std::pair<std::string, std::string>& k) const {
    return std::hash<std::string>()(k.first) * 31 + std::hash<std::string>()(k.second);
  }
};
// Folds the write-ahead log back into the file on a thread of its own, with its own connection, so
// the checkpoint's copying and fsyncs never land in a frame's commit. It only ever makes committed
// data more durable; pause, quit and close still checkpoint on the caller's thread before returning.
// It also starts the log over once a checkpoint has caught up: that writes a new log header and
// syncs it (a power cut must not find new frames behind the old header), and the store's own
// connection is held from doing it (native/src/LogHold.h), so no frame's commit waits on a sync.
class Checkpointer {
 public:
  // Past this many pages (4 KiB each) in the log a checkpoint is asked for. SQLite's own automatic
  // one (1000 pages, inside the commit that crosses it) is switched off by the log hook.
  static constexpr int kPages = 2048;
  // Saves so steady that the thread finds no gap between two commits to start the log over in:
  // past this the frame's commit may start it over itself (and sync), as SQLite would.
  static constexpr int kHoldPages = 2 * kPages;
  // Saves so steady that the thread never finds the log caught up: the frame's commit catches up
  // itself, as SQLite would.
  static constexpr int kCapPages = 8192;

  void Start(const std::string& path, const char* vfs) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, vfs) != SQLITE_OK) {
      engine::Debug::LogError(std::string("native: the store's checkpoint thread can't open the file, so ") +
                              "checkpoints happen at pause and quit only: " + (db_ ? sqlite3_errmsg(db_) : "?"));
      sqlite3_close_v2(db_);
      db_ = nullptr;
      return;
    }
    sqlite3_busy_timeout(db_, 5000);
    // A connection knows the file is in WAL mode only once it has read it; until then a checkpoint
    // does nothing.
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_wal_autocheckpoint(db_, 0);
    stop_ = false;
    hold_.store(true, std::memory_order_release);
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    hold_.store(false, std::memory_order_release);
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> l(mu_);
        stop_ = true;
      }
      cv_.notify_one();
      thread_.join();
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  void Request() {
    if (!db_) return;
    {
      std::lock_guard<std::mutex> l(mu_);
      wanted_ = true;
    }
    cv_.notify_one();
  }
  // Held while any checkpoint runs: a checkpoint that must finish (pause, quit) waits for one in flight
  // instead of finding the log busy and skipping its work.
  std::mutex& running() { return running_; }
  // While the thread starts the log over it holds the file's write lock for the length of a sync;
  // a writer of the store's connection that finds the lock taken waits for exactly that.
  bool startingOver() const { return startingOver_.load(std::memory_order_acquire); }
  void WaitForStartOver() { std::lock_guard<std::mutex> l(startOverMu_); }
  // While true the store's connection leaves starting the log over to this thread.
  const std::atomic<bool>& hold() const { return hold_; }
  // The log's length after the store's connection last wrote to it (from the log hook).
  void Wrote(int pages) {
    pages_.store(pages, std::memory_order_release);
    // Once the frame's commit has started the log over, it is held again.
    hold_.store(db_ && pages < kHoldPages, std::memory_order_release);
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> l(mu_);
    for (;;) {
      cv_.wait(l, [this] { return wanted_ || stop_; });
      if (stop_) return;
      wanted_ = false;
      l.unlock();
      int log = -1, done = -1, rc;
      {
        std::lock_guard<std::mutex> r(running_);
        rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &done);
      }
      if (rc == SQLITE_OK && log > 0 && log == done) StartOver(log);
      l.lock();
    }
  }
  // Rewrites one header field with its own value: the first write into a log that a checkpoint
  // has caught up with starts it over. Only when nothing was written after the checkpoint looked
  // (else the next request tries again).
  void StartOver(int log) {
    if (pages_.load(std::memory_order_acquire) != log) return;
    std::lock_guard<std::mutex> l(startOverMu_);
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
    // Only once the lock is this thread's: a writer that waits for it then waits for this alone.
    startingOver_.store(true, std::memory_order_release);
    struct Done {
      std::atomic<bool>& flag;
      ~Done() { flag.store(false, std::memory_order_release); }
    } done{startingOver_};
    if (pages_.load(std::memory_order_acquire) != log) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return;
    }
    sqlite3_stmt* st = nullptr;
    int64_t version = 0;
    bool read = false;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      version = sqlite3_column_int64(st, 0);
      read = true;
    }
    sqlite3_finalize(st);
    const std::string set = "PRAGMA user_version = " + std::to_string(version);
    if (!read || sqlite3_exec(db_, set.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  sqlite3* db_ = nullptr;
  std::thread thread_;
  std::mutex mu_, running_, startOverMu_;
  std::condition_variable cv_;
  bool wanted_ = false, stop_ = false;
  std::atomic<bool> hold_{false}, startingOver_{false};
  std::atomic<int> pages_{-1};
};

int OnWalCommit(void* ctx, sqlite3* db, const char*, int pages) {
  auto* c = static_cast<Checkpointer*>(ctx);
  c->Wrote(pages);
  if (pages >= Checkpointer::kCapPages) {
    // Catch up here, as SQLite itself would, unless the thread is at it right now.
    std::unique_lock<std::mutex> l(c->running(), std::try_to_lock);
    if (l.owns_lock()) {
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      return SQLITE_OK;
    }
  }
  if (pages >= Checkpointer::kPages) c->Request();
  return SQLITE_OK;
}

// SQLite's own waiting for a busy file (the same steps, up to the timeout), except that a wait for
// the checkpoint thread's start-over is a wait for exactly that and does not count.
struct BusyWait {
  Checkpointer* checkpointer = nullptr;
  int timeoutMs = 0;
  int sleptMs = 0, sleeps = 0;
  static int Handler(void* ctx, int count) {
    auto* w = static_cast<BusyWait*>(ctx);
    if (count == 0) w->sleptMs = w->sleeps = 0;
    if (w->checkpointer->startingOver()) {
      w->checkpointer->WaitForStartOver();
      return 1;
    }
    static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    int delay = kDelays[std::min<int>(w->sleeps, static_cast<int>(std::size(kDelays)) - 1)];
    if (w->sleptMs + delay > w->timeoutMs) delay = w->timeoutMs - w->sleptMs;
    if (delay <= 0) return 0;
    sqlite3_sleep(delay);
    w->sleptMs += delay;
    ++w->sleeps;
    return 1;
  }
};

// The check kept beside each value (FNV-1a, 64 bits, over its type, number and text): SQLite's own
// page check reads the file's structure, not the bytes of a value.
int64_t ValueSum(KeyValueStore::Type type, int64_t number, std::string_view text) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](unsigned char b) {
    h ^= b;
    h *= 1099511628211ull;
  };
  mix(static_cast<unsigned char>(type));
  for (int i = 0; i < 8; ++i) mix(static_cast<unsigned char>(static_cast<uint64_t>(number) >> (8 * i)));
  for (char c : text) mix(static_cast<unsigned char>(c));
  return static_cast<int64_t>(h);
}

// A row changed through SQLite by anything but this store (an older build, a hand edit) loses its
// check, and the next open takes its value as it stands and checks it from then on. Bytes changed
// under SQLite fire nothing, so they no longer match.
constexpr const char* kHandEditTrigger =
    "CREATE TRIGGER IF NOT EXISTS kv_unchecked AFTER UPDATE OF type, number, text ON kv"
    " WHEN NEW.sum IS OLD.sum BEGIN"
    " UPDATE kv SET sum = NULL WHERE collection = NEW.collection AND key = NEW.key; END";

}  // namespace

// --- store ---------------------------------------------------------------------------------------

struct KeyValueStore::Impl {
  using Key = std::pair<std::string, std::string>;
  sql::Db db;
  sql::Stmt upsert, erase, metaGet, metaSet;
  std::unordered_map<Key, Value, KeyHash> values;
  // Keys changed since the last commit; their current state is whatever `values` holds.
  std::unordered_map<Key, bool, KeyHash> dirty;
  Checkpointer checkpointer;
  BusyWait busy;
  bool open = false;
  // Commit failures in a row, and how many had been counted when the log last heard of them.
  int64_t failures = 0, failuresLogged = 0;
  bool lastFailed = false;
  // The key of the write at hand, kept so a write allocates nothing for its lookups.
  Key scratch;
  Key& Scratch(const std::string& c, const std::string& k) {
    scratch.first.assign(c);
    scratch.second.assign(k);
    return scratch;
  }
  void MarkDirty(const Key& key) { dirty.try_emplace(key, true); }
};

// About a minute of frames at 60 per second.
constexpr int64_t kFailuresBetweenLogs = 3600;
constexpr int kFrameBusyMs = 20;
constexpr int kFlushBusyMs = 5000;

KeyValueStore::KeyValueStore() : impl_(std::make_unique<Impl>()) {}
KeyValueStore::~KeyValueStore() {
  Close();
}

void KeyValueStore::Open(const std::string& path, const char* vfs) {
  Close();
  auto& I = *impl_;
  // The billing simulation keeps its purchases in the same file. Opened through the layer that
  // leaves starting the log over to the checkpoint thread.
  const char* layer = loghold::VfsOver(vfs);
  I.db.Open(path, 5000,
            {{"kv", {"collection", "key", "type", "number", "text"}},
             {"meta", {"key", "value"}},
             {"purchases", {"order_id", "token", "pay_id", "item_id", "payload", "consumed", "created_ms"}}},
            layer ? layer : vfs);
  I.db.Exec(
      "CREATE TABLE IF NOT EXISTS kv (collection TEXT NOT NULL, key TEXT NOT NULL, type INTEGER NOT NULL,"
      " number INTEGER, text TEXT, sum INTEGER, PRIMARY KEY (collection, key)) WITHOUT ROWID;"
      "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);");
  I.values.clear();
  I.dirty.clear();
  // A store of an older build has no checks yet: every value is read as it stands and gets one.
  bool checked = false;
  {
    sql::Stmt cols(I.db, "SELECT 1 FROM pragma_table_info('kv') WHERE name = 'sum'");
    checked = cols.Step();
    cols.Reset();
  }
  std::vector<Impl::Key> unchecked;
  std::string damaged;
  size_t damagedCount = 0;
  {
    sql::Stmt all(I.db, checked ? "SELECT collection, key, type, number, text, sum FROM kv"
                                : "SELECT collection, key, type, number, text, NULL FROM kv");
    while (all.Step()) {
      Value v;
      int64_t t = all.Int(2);
      if (t < 1 || t > 4) continue;
      v.type = static_cast<Type>(t);
      v.number = all.Int(3);
      v.text = all.Text(4);
      Impl::Key key{all.Text(0), all.Text(1)};
      if (all.IsNull(5)) {
        unchecked.push_back(key);
      } else if (all.Int(5) != ValueSum(v.type, v.number, v.text)) {
        if (++damagedCount <= 3)
          damaged += (damaged.empty() ? "" : ", ") + (key.first.empty() ? "" : key.first + "/") + key.second;
        continue;
      }
      I.values.emplace(std::move(key), std::move(v));
    }
    all.Reset();
  }
  // Nothing is written to a file whose values no longer match their checks.
  if (damagedCount > 0) {
    I.values.clear();
    I.db.Close();
    throw sql::Error("it is damaged: " + std::to_string(damagedCount) + " stored value" +
                     (damagedCount == 1 ? " no longer matches its" : "s no longer match their") + " check (" + damaged +
                     (damagedCount > 3 ? ", ..." : "") + ")");
  }
  {
    sql::Transaction tx(I.db);
    if (!checked) I.db.Exec("ALTER TABLE kv ADD COLUMN sum INTEGER");
    I.db.Exec(kHandEditTrigger);
    sql::Stmt fill(I.db, "UPDATE kv SET sum = ?3 WHERE collection = ?1 AND key = ?2");
    for (const Impl::Key& key : unchecked) {
      const Value& v = I.values.at(key);
      fill.Bind(1, key.first).Bind(2, key.second).Bind(3, ValueSum(v.type, v.number, v.text)).Run();
    }
    tx.Commit();
  }
  I.upsert.Prepare(I.db,
                   "INSERT INTO kv (collection, key, type, number, text, sum) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
                   " ON CONFLICT (collection, key) DO UPDATE SET type = ?3, number = ?4, text = ?5, sum = ?6");
  I.erase.Prepare(I.db, "DELETE FROM kv WHERE collection = ?1 AND key = ?2");
  I.metaGet.Prepare(I.db, "SELECT value FROM meta WHERE key = ?1");
  I.metaSet.Prepare(I.db, "INSERT INTO meta (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = ?2");
  // A frame's commit waits only briefly for another writer of the file and tries again next frame,
  // so a foreign lock never freezes play; the flush at pause and quit waits longer.
  I.busy.checkpointer = &I.checkpointer;
  I.busy.timeoutMs = kFrameBusyMs;
  sqlite3_busy_handler(I.db.get(), &BusyWait::Handler, &I.busy);
  // Replaces SQLite's automatic checkpoint, which would run inside the commit of some frame.
  sqlite3_wal_hook(I.db.get(), &OnWalCommit, &I.checkpointer);
  loghold::Attach(I.db.get(), &I.checkpointer.hold());
  I.checkpointer.Start(path, vfs);
  I.open = true;
}

void KeyValueStore::Close() {
  auto& I = *impl_;
  if (!I.open) return;
  Flush();
  I.checkpointer.Stop();
  I.open = false;
  I.upsert.Finalize();
  I.erase.Finalize();
  I.metaGet.Finalize();
  I.metaSet.Finalize();
  I.db.Close();
  I.values.clear();
  I.dirty.clear();
}

bool KeyValueStore::open() const {
  return impl_->open;
}

// --- values --------------------------------------------------------------------------------------

bool KeyValueStore::Contains(const std::string& c, const std::string& k) const {
  return impl_->values.count({c, k}) > 0;
}

void KeyValueStore::Remove(const std::string& c, const std::string& k) {
  Impl::Key key{c, k};
  impl_->values.erase(key);
  impl_->dirty[std::move(key)] = true;
}

std::optional<KeyValueStore::Value> KeyValueStore::Get(const std::string& c, const std::string& k) const {
  auto it = impl_->values.find({c, k});
  if (it == impl_->values.end()) return std::nullopt;
  return it->second;
}

// A value written again as it is changes nothing: the file already holds it, or the key is pending
// anyway. Boards and lists are saved every frame whether they changed or not.
void KeyValueStore::Set(const std::string& c, const std::string& k, Value v) {
  auto& I = *impl_;
  Impl::Key& key = I.Scratch(c, k);
  auto it = I.values.find(key);
  if (it != I.values.end()) {
    Value& cur = it->second;
    if (cur.type == v.type && cur.number == v.number && cur.text == v.text) return;
    cur = std::move(v);
  } else {
    I.values.emplace(key, std::move(v));
  }
  I.MarkDirty(key);
}

void KeyValueStore::SetString(const std::string& c, const std::string& k, const std::string& v) {
  auto& I = *impl_;
  Impl::Key& key = I.Scratch(c, k);
  auto it = I.values.find(key);
  if (it != I.values.end()) {
    Value& cur = it->second;
    if (cur.type == Type::String && cur.number == 0 && cur.text == v) return;
    cur.type = Type::String;
    cur.number = 0;
    cur.text.assign(v);  // the old text's room is reused
  } else {
    I.values.emplace(key, Value{Type::String, 0, v});
  }
  I.MarkDirty(key);
}
void KeyValueStore::SetInt(const std::string& c, const std::string& k, int32_t v) {
  Set(c, k, Value{Type::Int, v, {}});
}
void KeyValueStore::SetLong(const std::string& c, const std::string& k, int64_t v) {
  Set(c, k, Value{Type::Long, v, {}});
}
void KeyValueStore::SetBool(const std::string& c, const std::string& k, bool v) {
  Set(c, k, Value{Type::Bool, v ? 1 : 0, {}});
}

std::string KeyValueStore::GetString(const std::string& c, const std::string& k, const std::string& def) const {
  auto it = impl_->values.find({c, k});
  if (it == impl_->values.end() || it->second.type != Type::String) return def;
  return it->second.text;
}
int32_t KeyValueStore::GetInt(const std::string& c, const std::string& k, int32_t def) const {
  auto it = impl_->values.find({c, k});
  if (it == impl_->values.end() || it->second.type == Type::String) return def;
  // A long read as an int keeps its low 32 bits, as a native 64-to-32 bit read does.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(it->second.number)));
}
int64_t KeyValueStore::GetLong(const std::string& c, const std::string& k, int64_t def) const {
  auto it = impl_->values.find({c, k});
  if (it == impl_->values.end() || it->second.type == Type::String) return def;
  return it->second.number;
}
bool KeyValueStore::GetBool(const std::string& c, const std::string& k, bool def) const {
  auto it = impl_->values.find({c, k});
  if (it == impl_->values.end() || it->second.type == Type::String) return def;
  return it->second.number != 0;
}

// --- commits -------------------------------------------------------------------------------------

bool KeyValueStore::Commit() {
  auto& I = *impl_;
  if (!I.open || I.dirty.empty()) return true;
  try {
    sql::Transaction tx(I.db);
    for (auto& [key, unused] : I.dirty) {
      auto it = I.values.find(key);
      // Keys and texts are bound in place: both maps stay as they are until each statement ran.
      if (it == I.values.end()) {
        I.erase.BindView(1, key.first).BindView(2, key.second).Run();
      } else {
        const Value& v = it->second;
        I.upsert.BindView(1, key.first).BindView(2, key.second).Bind(3, static_cast<int64_t>(v.type));
        if (v.type == Type::String)
          I.upsert.BindNull(4).BindView(5, v.text);
        else
          I.upsert.Bind(4, v.number).BindNull(5);
        I.upsert.Bind(6, ValueSum(v.type, v.type == Type::String ? 0 : v.number, v.type == Type::String ? v.text : ""));
        I.upsert.Run();
      }
    }
    tx.Commit();
    I.dirty.clear();
    if (I.lastFailed) engine::Debug::Log("native: saving the key-value store works again; nothing was lost");
    I.lastFailed = false;
    I.failures = I.failuresLogged = 0;
    return true;
  } catch (const std::exception& e) {
    I.upsert.Reset();
    I.erase.Reset();
    // The writes stay pending and every frame tries again; the log hears of it once, then at most
    // once a minute of failures, so a full disk does not flood it.
    ++I.failures;
    if (I.failures == 1 || I.failures - I.failuresLogged >= kFailuresBetweenLogs) {
      I.failuresLogged = I.failures;
      engine::Debug::LogError(std::string("native: saving the key-value store failed (") + std::to_string(I.failures) +
                              " time" + (I.failures == 1 ? "" : "s") + "; kept and retried): " + e.what());
    }
    I.lastFailed = true;
    return false;
  }
}

bool KeyValueStore::lastCommitFailed() const {
  return impl_->lastFailed;
}

void KeyValueStore::Flush() {
  if (!impl_->open) return;
  impl_->busy.timeoutMs = kFlushBusyMs;
  if (Commit()) {
    std::lock_guard<std::mutex> l(impl_->checkpointer.running());
    impl_->db.Checkpoint();
  }
  impl_->busy.timeoutMs = kFrameBusyMs;
}

size_t KeyValueStore::pendingCount() const {
  return impl_->dirty.size();
}

std::string KeyValueStore::GetMeta(const std::string& key, const std::string& def) const {
  auto& s = impl_->metaGet;
  s.Bind(1, key);
  std::string out = s.Step() ? s.Text(0) : def;
  s.Reset();
  return out;
}

void KeyValueStore::SetMeta(const std::string& key, const std::string& value) {
  impl_->metaSet.Bind(1, key).Bind(2, value).Run();
}

sql::Db& KeyValueStore::db() {
  return impl_->db;
}

}  // namespace native
