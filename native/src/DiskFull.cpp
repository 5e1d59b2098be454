#include "DiskFull.h"

#include <atomic>
#include <cerrno>
#include <mutex>

#include <sqlite3.h>

#include "FileLayer.h"

namespace native::disk {

namespace {

std::atomic<bool> gFull{false};

struct FullHooks {
  static int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    if (gFull.load(std::memory_order_relaxed)) return SQLITE_FULL;
    int rc = layer::R(f)->pMethods->xWrite(layer::R(f), p, n, o);
    // SQLite names only ENOSPC a full disk; a file at the size the system allows, or a user out of
    // quota, is no room as well, not a broken disk.
    if ((rc & 0xff) == SQLITE_IOERR && (errno == EFBIG || errno == EDQUOT || errno == ENOSPC)) return SQLITE_FULL;
    return rc;
  }
};

sqlite3_vfs gVfs;

}  // namespace

const char* VfsName() {
  static std::once_flag once;
  std::call_once(once, [] {
    layer::Layer<FullHooks>::Fill(gVfs, sqlite3_vfs_find(nullptr), "kastel-disk");
    sqlite3_vfs_register(&gVfs, 0);
  });
  return gVfs.zName;
}

void SetFull(bool full) {
  gFull.store(full, std::memory_order_relaxed);
}
bool full() {
  return gFull.load(std::memory_order_relaxed);
}

}  // namespace native::disk
