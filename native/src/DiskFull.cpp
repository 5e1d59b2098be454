#include "DiskFull.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>

namespace native::disk {

namespace {

std::atomic<bool> gFull{false};

// Our file: the default layer's file right behind it.
struct File {
  sqlite3_file base;
  sqlite3_file* real;
};
sqlite3_file* R(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int Close(sqlite3_file* f) { return R(f)->pMethods ? R(f)->pMethods->xClose(R(f)) : SQLITE_OK; }
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return R(f)->pMethods->xRead(R(f), p, n, o); }
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
  if (gFull.load(std::memory_order_relaxed)) return SQLITE_FULL;
  return R(f)->pMethods->xWrite(R(f), p, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 n) { return R(f)->pMethods->xTruncate(R(f), n); }
int Sync(sqlite3_file* f, int flags) { return R(f)->pMethods->xSync(R(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* n) { return R(f)->pMethods->xFileSize(R(f), n); }
int Lock(sqlite3_file* f, int l) { return R(f)->pMethods->xLock(R(f), l); }
int Unlock(sqlite3_file* f, int l) { return R(f)->pMethods->xUnlock(R(f), l); }
int CheckReservedLock(sqlite3_file* f, int* out) { return R(f)->pMethods->xCheckReservedLock(R(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return R(f)->pMethods->xFileControl(R(f), op, arg); }
int SectorSize(sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); }
int ShmMap(sqlite3_file* f, int i, int sz, int ext, void volatile** p) {
  return R(f)->pMethods->xShmMap(R(f), i, sz, ext, p);
}
int ShmLock(sqlite3_file* f, int off, int n, int flags) { return R(f)->pMethods->xShmLock(R(f), off, n, flags); }
void ShmBarrier(sqlite3_file* f) { R(f)->pMethods->xShmBarrier(R(f)); }
int ShmUnmap(sqlite3_file* f, int del) { return R(f)->pMethods->xShmUnmap(R(f), del); }
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
  if (R(f)->pMethods->iVersion < 3) {
    *p = nullptr;
    return SQLITE_OK;
  }
  return R(f)->pMethods->xFetch(R(f), o, n, p);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
  return R(f)->pMethods->iVersion < 3 ? SQLITE_OK : R(f)->pMethods->xUnfetch(R(f), o, p);
}

const sqlite3_io_methods kMethods = {3,         Close,      Read,        Write,     Truncate,
                                     Sync,      FileSize,   Lock,        Unlock,    CheckReservedLock,
                                     FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock,
                                     ShmBarrier, ShmUnmap,  Fetch,       Unfetch};

sqlite3_vfs gVfs;
sqlite3_vfs* Real() { return static_cast<sqlite3_vfs*>(gVfs.pAppData); }

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<File*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  file->base.pMethods = nullptr;
  int rc = Real()->xOpen(Real(), name, file->real, flags, outFlags);
  // A file the default layer could not open is closed through it alone.
  if (file->real->pMethods) file->base.pMethods = &kMethods;
  return rc;
}
int Delete(sqlite3_vfs*, const char* n, int sync) { return Real()->xDelete(Real(), n, sync); }
int Access(sqlite3_vfs*, const char* n, int flags, int* out) { return Real()->xAccess(Real(), n, flags, out); }
int FullPathname(sqlite3_vfs*, const char* n, int size, char* out) { return Real()->xFullPathname(Real(), n, size, out); }
void* DlOpen(sqlite3_vfs*, const char* n) { return Real()->xDlOpen(Real(), n); }
void DlError(sqlite3_vfs*, int n, char* out) { Real()->xDlError(Real(), n, out); }
void (*DlSym(sqlite3_vfs*, void* h, const char* s))(void) { return Real()->xDlSym(Real(), h, s); }
void DlClose(sqlite3_vfs*, void* h) { Real()->xDlClose(Real(), h); }
int Randomness(sqlite3_vfs*, int n, char* out) { return Real()->xRandomness(Real(), n, out); }
int Sleep(sqlite3_vfs*, int us) { return Real()->xSleep(Real(), us); }
int CurrentTime(sqlite3_vfs*, double* t) { return Real()->xCurrentTime(Real(), t); }
int GetLastError(sqlite3_vfs*, int n, char* out) { return Real()->xGetLastError ? Real()->xGetLastError(Real(), n, out) : 0; }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return Real()->xCurrentTimeInt64(Real(), t); }

}  // namespace

const char* VfsName() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    gVfs = sqlite3_vfs{};
    gVfs.iVersion = 2;
    gVfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    gVfs.mxPathname = real->mxPathname;
    gVfs.zName = "kastel-disk";
    gVfs.pAppData = real;
    gVfs.xOpen = Open;
    gVfs.xDelete = Delete;
    gVfs.xAccess = Access;
    gVfs.xFullPathname = FullPathname;
    gVfs.xDlOpen = DlOpen;
    gVfs.xDlError = DlError;
    gVfs.xDlSym = DlSym;
    gVfs.xDlClose = DlClose;
    gVfs.xRandomness = Randomness;
    gVfs.xSleep = Sleep;
    gVfs.xCurrentTime = CurrentTime;
    gVfs.xGetLastError = GetLastError;
    gVfs.xCurrentTimeInt64 = CurrentTimeInt64;
    sqlite3_vfs_register(&gVfs, 0);
  });
  return gVfs.zName;
}

void SetFull(bool full) { gFull.store(full, std::memory_order_relaxed); }
bool full() { return gFull.load(std::memory_order_relaxed); }

}  // namespace native::disk
