#include "LogHold.h"

#include "FileLayer.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace native::loghold {

namespace {

// The shared-memory lock a writer takes, exclusively, on every reader slot but the first when it
// starts the log over (and only then): slots 1 to 4 of SQLite's WAL index.
constexpr int kFirstReaderSlot = 4;
constexpr int kReaderSlots = 4;

struct HoldHooks {
  // Answered as if a reader held a slot: SQLite then appends to the log, as it does whenever a
  // reader is in it.
  static int ShmLock(sqlite3_file* f, int off, int n, int flags) {
    const auto* hold = static_cast<const std::atomic<bool>*>(layer::F(f)->data);
    if (off == kFirstReaderSlot && n == kReaderSlots && flags == (SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE) && hold &&
        hold->load(std::memory_order_acquire))
      return SQLITE_BUSY;
    return layer::R(f)->pMethods->xShmLock(layer::R(f), off, n, flags);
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
  layer::F(f)->data = hold;
  return true;
}

}  // namespace native::loghold
