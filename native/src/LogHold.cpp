#include "LogHold.h"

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

struct File {
  sqlite3_file base;
  sqlite3_file* real;
  const std::atomic<bool>* hold;
};
File* F(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
sqlite3_file* R(sqlite3_file* f) { return F(f)->real; }

int Close(sqlite3_file* f) { return R(f)->pMethods ? R(f)->pMethods->xClose(R(f)) : SQLITE_OK; }
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return R(f)->pMethods->xRead(R(f), p, n, o); }
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) { return R(f)->pMethods->xWrite(R(f), p, n, o); }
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
int ShmLock(sqlite3_file* f, int off, int n, int flags) {
  // Answered as if a reader held a slot: SQLite then appends to the log, as it does whenever a
  // reader is in it.
  const std::atomic<bool>* hold = F(f)->hold;
  if (off == kFirstReaderSlot && n == kReaderSlots && flags == (SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE) && hold &&
      hold->load(std::memory_order_acquire))
    return SQLITE_BUSY;
  return R(f)->pMethods->xShmLock(R(f), off, n, flags);
}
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

sqlite3_vfs* Base(sqlite3_vfs* v) { return static_cast<sqlite3_vfs*>(v->pAppData); }

int Open(sqlite3_vfs* v, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = F(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  file->hold = nullptr;
  file->base.pMethods = nullptr;
  int rc = Base(v)->xOpen(Base(v), name, file->real, flags, outFlags);
  if (file->real->pMethods) file->base.pMethods = &kMethods;
  return rc;
}
int Delete(sqlite3_vfs* v, const char* n, int sync) { return Base(v)->xDelete(Base(v), n, sync); }
int Access(sqlite3_vfs* v, const char* n, int flags, int* out) { return Base(v)->xAccess(Base(v), n, flags, out); }
int FullPathname(sqlite3_vfs* v, const char* n, int size, char* out) {
  return Base(v)->xFullPathname(Base(v), n, size, out);
}
void* DlOpen(sqlite3_vfs* v, const char* n) { return Base(v)->xDlOpen(Base(v), n); }
void DlError(sqlite3_vfs* v, int n, char* out) { Base(v)->xDlError(Base(v), n, out); }
void (*DlSym(sqlite3_vfs* v, void* h, const char* s))(void) { return Base(v)->xDlSym(Base(v), h, s); }
void DlClose(sqlite3_vfs* v, void* h) { Base(v)->xDlClose(Base(v), h); }
int Randomness(sqlite3_vfs* v, int n, char* out) { return Base(v)->xRandomness(Base(v), n, out); }
int Sleep(sqlite3_vfs* v, int us) { return Base(v)->xSleep(Base(v), us); }
int CurrentTime(sqlite3_vfs* v, double* t) { return Base(v)->xCurrentTime(Base(v), t); }
int GetLastError(sqlite3_vfs* v, int n, char* out) {
  return Base(v)->xGetLastError ? Base(v)->xGetLastError(Base(v), n, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* t) {
  if (Base(v)->iVersion >= 2 && Base(v)->xCurrentTimeInt64) return Base(v)->xCurrentTimeInt64(Base(v), t);
  double d = 0;
  int rc = Base(v)->xCurrentTime(Base(v), &d);
  *t = static_cast<sqlite3_int64>(d * 86400000.0);
  return rc;
}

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
    sqlite3_vfs& v = layer->vfs;
    v.iVersion = 2;
    v.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    v.mxPathname = real->mxPathname;
    v.zName = layer->name.c_str();
    v.pAppData = real;
    v.xOpen = Open;
    v.xDelete = Delete;
    v.xAccess = Access;
    v.xFullPathname = FullPathname;
    v.xDlOpen = DlOpen;
    v.xDlError = DlError;
    v.xDlSym = DlSym;
    v.xDlClose = DlClose;
    v.xRandomness = Randomness;
    v.xSleep = Sleep;
    v.xCurrentTime = CurrentTime;
    v.xGetLastError = GetLastError;
    v.xCurrentTimeInt64 = CurrentTimeInt64;
    sqlite3_vfs_register(&v, 0);
  }
  return layer->vfs.zName;
}

bool Attach(sqlite3* db, const std::atomic<bool>* hold) {
  sqlite3_file* f = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || f->pMethods != &kMethods)
    return false;
  F(f)->hold = hold;
  return true;
}

}  // namespace native::loghold
