#include "LogHold.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FileLayer.h"

namespace native::loghold {

namespace {

// The shared-memory lock a writer takes, exclusively, on every reader slot but the first when it
// starts the log over (and only then): slots 1 to 4 of SQLite's WAL index.
constexpr int kFirstReaderSlot = 4;
constexpr int kReaderSlots = 4;
// A log frame's header: 24 bytes before each page; its second word is the database's size after
// a commit, zero for the other frames of a transaction.
constexpr int kFrameHeader = 24;
constexpr sqlite3_int64 kLogHeader = 32;
// Gathered log bytes go down at least this often; the file below writes less than 128 KiB a call.
constexpr size_t kGatherMax = 64 << 10;

// Per file of the layer. The database file holds the hold; its log file gathers the frames a
// transaction writes and hands them to the file below in one write, with the commit frame's header,
// instead of two writes a page: before anything can read them (a read, a sync, the log's index
// made to show them) and before the writer's lock goes.
struct FileState {
  bool isLog = false;
  const std::atomic<bool>* hold = nullptr;  // database file
  FileState* log = nullptr;                 // database file: its open log, if any
  FileState* db = nullptr;                  // log file: its database file
  sqlite3_file* file = nullptr;             // log file: itself
  std::vector<unsigned char> bytes;         // log file: gathered, from `start` on
  sqlite3_int64 start = 0;
};

std::mutex gFilesMu;
std::map<const char*, FileState*> gDatabases;  // by the name SQLite opened them with

FileState* State(sqlite3_file* f) {
  return static_cast<FileState*>(const_cast<void*>(layer::F(f)->data));
}

int FlushLog(FileState& s) {
  if (s.bytes.empty()) return SQLITE_OK;
  int rc =
      layer::R(s.file)->pMethods->xWrite(layer::R(s.file), s.bytes.data(), static_cast<int>(s.bytes.size()), s.start);
  s.bytes.clear();
  return rc;
}

struct HoldHooks {
  static void Opened(sqlite3_file* f, sqlite3_filename name, int flags) {
    if (!name) return;
    auto* s = new FileState();
    s->file = f;
    std::lock_guard<std::mutex> l(gFilesMu);
    if (flags & SQLITE_OPEN_MAIN_DB) {
      gDatabases[name] = s;
    } else if (flags & SQLITE_OPEN_WAL) {
      auto it = gDatabases.find(sqlite3_filename_database(name));
      if (it == gDatabases.end() || it->second->log) {
        delete s;  // not known: its writes pass straight through
        return;
      }
      s->isLog = true;
      s->db = it->second;
      it->second->log = s;
    } else {
      delete s;
      return;
    }
    layer::F(f)->data = s;
  }
  static void Closing(sqlite3_file* f) {
    FileState* s = State(f);
    if (!s) return;
    std::lock_guard<std::mutex> l(gFilesMu);
    if (s->isLog) {
      if (s->db) s->db->log = nullptr;
    } else {
      if (s->log) s->log->db = nullptr;
      for (auto it = gDatabases.begin(); it != gDatabases.end(); ++it)
        if (it->second == s) {
          gDatabases.erase(it);
          break;
        }
    }
    layer::F(f)->data = nullptr;
    delete s;
  }
  static int Before(sqlite3_file* f) {
    FileState* s = State(f);
    return s && s->isLog ? FlushLog(*s) : SQLITE_OK;
  }
  static int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    FileState* s = State(f);
    if (!s || !s->isLog) return layer::R(f)->pMethods->xWrite(layer::R(f), p, n, o);
    const auto* b = static_cast<const unsigned char*>(p);
    const bool appends = !s->bytes.empty() && o == s->start + static_cast<sqlite3_int64>(s->bytes.size());
    if (n == kFrameHeader && o >= kLogHeader) {
      if (!appends) {
        if (int rc = FlushLog(*s); rc != SQLITE_OK) return rc;
        s->start = o;
      }
      s->bytes.insert(s->bytes.end(), b, b + n);
      const bool commit = b[4] | b[5] | b[6] | b[7];
      // The commit frame's header goes down with every frame before it, and its failure is the
      // transaction's; its page follows straight through.
      return commit || s->bytes.size() >= kGatherMax ? FlushLog(*s) : SQLITE_OK;
    }
    if (appends) {
      s->bytes.insert(s->bytes.end(), b, b + n);
      return s->bytes.size() >= kGatherMax ? FlushLog(*s) : SQLITE_OK;
    }
    if (int rc = FlushLog(*s); rc != SQLITE_OK) return rc;
    return layer::R(f)->pMethods->xWrite(layer::R(f), p, n, o);
  }
  // Answered as if a reader held a slot: SQLite then appends to the log, as it does whenever a
  // reader is in it. Before a lock goes, what the log gathered goes down.
  static int ShmLock(sqlite3_file* f, int off, int n, int flags) {
    FileState* s = State(f);
    if (s && !s->isLog && s->log && (flags & SQLITE_SHM_UNLOCK)) FlushLog(*s->log);
    const auto* hold = s && !s->isLog ? s->hold : nullptr;
    if (off == kFirstReaderSlot && n == kReaderSlots && flags == (SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE) && hold &&
        hold->load(std::memory_order_acquire))
      return SQLITE_BUSY;
    return layer::R(f)->pMethods->xShmLock(layer::R(f), off, n, flags);
  }
  static void ShmBarrier(sqlite3_file* f) {
    FileState* s = State(f);
    if (s && !s->isLog && s->log) FlushLog(*s->log);
  }
};
using Hold = layer::Layer<HoldHooks>;

struct Layer {
  std::string name;
  sqlite3_vfs vfs{};
};

}  // namespace

const char* VfsOver(const char* base) {
  static std::mutex mu;
  static std::map<std::string, std::unique_ptr<Layer>> layers;
  std::lock_guard<std::mutex> l(mu);
  sqlite3_vfs* real = sqlite3_vfs_find(base);
  if (!real) return nullptr;
  auto& layer = layers[real->zName];
  if (!layer) {
    layer = std::make_unique<Layer>();
    layer->name = std::string("kastel-loghold-") + real->zName;
    Hold::Fill(layer->vfs, real, layer->name.c_str());
    sqlite3_vfs_register(&layer->vfs, 0);
  }
  return layer->vfs.zName;
}

bool Attach(sqlite3* db, const std::atomic<bool>* hold) {
  sqlite3_file* f = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !Hold::Owns(f)) return false;
  FileState* s = State(f);
  if (!s) return false;
  s->hold = hold;
  return true;
}

}  // namespace native::loghold
