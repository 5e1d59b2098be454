/*
 * Builds an SQLite VFS from a template whose file and VFS tables forward to a base VFS. Fill
 * stores the base in pAppData and sizes the file object; Open then places the lower file behind
 * File and installs kMethods, through which SQLite makes its later file calls. Each of those finds
 * the lower file with R, and the hooks are picked at compile time, so an absent hook costs nothing
 * at run time. Fill must come before registration and Open before any file method, because the
 * forwarders follow pointers set there without checking them.
 */
#pragma once
// A file layer over another one: every call passes through to the file below, except those the
// layer's `Hooks` define. The disk-full switch and the store's log hold are such layers.
#include <sqlite3.h>

namespace native::layer {

// Our file, with the lower layer's file right behind it.
struct File {
  // Must stay the first member: SQLite holds a pointer to this base, and F casts that same address
  // to File.
  sqlite3_file base;
  sqlite3_file* real;
  // Open resets this to null before the Opened hook runs, so a hook can tell a file it has
  // attached nothing to.
  const void* data;  // the layer's own, per file
};
// Valid only for a file this layer opened; Owns tells whether that is so for a file of unknown
// origin.
inline File* F(sqlite3_file* f) {
  return reinterpret_cast<File*>(f);
}
inline sqlite3_file* R(sqlite3_file* f) {
  return F(f)->real;
}

// `Hooks` may define static `Write(sqlite3_file*, const void*, int, sqlite3_int64)`,
// `ShmLock(sqlite3_file*, int, int, int)`, `ShmBarrier(sqlite3_file*)`, and `Before(sqlite3_file*)`
// (run before a read, sync, truncate, size or close of the file; a failure is that call's answer),
// `Opened(sqlite3_file*, sqlite3_filename, int flags)` and `Closing(sqlite3_file*)`; a hook calls
// the file below through `R(f)` itself.
template <class Hooks>
struct Layer {
  // The requires test asks whether the call compiles, so a hook whose parameters don't fit is
  // passed over silently instead of giving an error.
  static int BeforeUse(sqlite3_file* f) {
    if constexpr (requires { Hooks::Before(f); })
      return Hooks::Before(f);
    else
      return SQLITE_OK;
  }
  // The lower file is closed even when Before fails, so its handle isn't leaked. A lower close
  // error wins over the one from Before: if Before gives SQLITE_IOERR and xClose gives SQLITE_OK,
  // the answer is SQLITE_IOERR. Closing runs first, while the lower file is still open.
  static int Close(sqlite3_file* f) {
    int before = BeforeUse(f);
    if constexpr (requires { Hooks::Closing(f); }) Hooks::Closing(f);
    int rc = R(f)->pMethods ? R(f)->pMethods->xClose(R(f)) : SQLITE_OK;
    return rc != SQLITE_OK ? rc : before;
  }
  static int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
    if (int rc = BeforeUse(f); rc != SQLITE_OK) return rc;
    return R(f)->pMethods->xRead(R(f), p, n, o);
  }
  // A Write hook replaces the lower write altogether, and Before is not run here, so a check that
  // writes need as well belongs in the Write hook.
  static int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    if constexpr (requires { Hooks::Write(f, p, n, o); })
      return Hooks::Write(f, p, n, o);
    else
      return R(f)->pMethods->xWrite(R(f), p, n, o);
  }
  static int Truncate(sqlite3_file* f, sqlite3_int64 n) {
    if (int rc = BeforeUse(f); rc != SQLITE_OK) return rc;
    return R(f)->pMethods->xTruncate(R(f), n);
  }
  static int Sync(sqlite3_file* f, int flags) {
    if (int rc = BeforeUse(f); rc != SQLITE_OK) return rc;
    return R(f)->pMethods->xSync(R(f), flags);
  }
  static int FileSize(sqlite3_file* f, sqlite3_int64* n) {
    if (int rc = BeforeUse(f); rc != SQLITE_OK) return rc;
    return R(f)->pMethods->xFileSize(R(f), n);
  }
  // Locking, control and shared-memory calls don't run Before, so a failure it reports can't keep
  // a lock from being released.
  static int Lock(sqlite3_file* f, int l) { return R(f)->pMethods->xLock(R(f), l); }
  static int Unlock(sqlite3_file* f, int l) { return R(f)->pMethods->xUnlock(R(f), l); }
  static int CheckReservedLock(sqlite3_file* f, int* out) { return R(f)->pMethods->xCheckReservedLock(R(f), out); }
  static int FileControl(sqlite3_file* f, int op, void* arg) { return R(f)->pMethods->xFileControl(R(f), op, arg); }
  static int SectorSize(sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); }
  static int DeviceCharacteristics(sqlite3_file* f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); }
  static int ShmMap(sqlite3_file* f, int i, int sz, int ext, void volatile** p) {
    return R(f)->pMethods->xShmMap(R(f), i, sz, ext, p);
  }
  static int ShmLock(sqlite3_file* f, int off, int n, int flags) {
    if constexpr (requires { Hooks::ShmLock(f, off, n, flags); })
      return Hooks::ShmLock(f, off, n, flags);
    else
      return R(f)->pMethods->xShmLock(R(f), off, n, flags);
  }
  // Unlike Write and ShmLock, this hook adds to the lower call: the barrier below is issued
  // afterwards in either case.
  static void ShmBarrier(sqlite3_file* f) {
    if constexpr (requires { Hooks::ShmBarrier(f); }) Hooks::ShmBarrier(f);
    R(f)->pMethods->xShmBarrier(R(f));
  }
  static int ShmUnmap(sqlite3_file* f, int del) { return R(f)->pMethods->xShmUnmap(R(f), del); }
  static int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
    // Method tables before version 3 have no xFetch to call. A null pointer with SQLITE_OK tells
    // SQLite that no mapping is available, and it falls back to xRead.
    if (R(f)->pMethods->iVersion < 3) {
      *p = nullptr;
      return SQLITE_OK;
    }
    return R(f)->pMethods->xFetch(R(f), o, n, p);
  }
  static int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
    return R(f)->pMethods->iVersion < 3 ? SQLITE_OK : R(f)->pMethods->xUnfetch(R(f), o, p);
  }

  // Filled by position, so the order must match sqlite3_io_methods. Version 3 is declared whatever
  // the lower file has, which is why Fetch and Unfetch check the lower version themselves. The
  // shared-memory entries don't, so a lower file used in WAL mode has to supply them.
  static constexpr sqlite3_io_methods kMethods = {3,
                                                  Close,
                                                  Read,
                                                  Write,
                                                  Truncate,
                                                  Sync,
                                                  FileSize,
                                                  Lock,
                                                  Unlock,
                                                  CheckReservedLock,
                                                  FileControl,
                                                  SectorSize,
                                                  DeviceCharacteristics,
                                                  ShmMap,
                                                  ShmLock,
                                                  ShmBarrier,
                                                  ShmUnmap,
                                                  Fetch,
                                                  Unfetch};

  // Whether `f` is a file of this layer.
  static bool Owns(const sqlite3_file* f) { return f && f->pMethods == &kMethods; }

  static sqlite3_vfs* Base(sqlite3_vfs* v) { return static_cast<sqlite3_vfs*>(v->pAppData); }
  static int Open(sqlite3_vfs* v, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = F(f);
    // The lower file starts right after File in the block SQLite allocated from szOsFile. With
    // 8-byte pointers File takes 24 bytes, so the lower file begins at offset 24.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->data = nullptr;
    // SQLite calls xClose even after a failed xOpen if pMethods is set, so it stays null until the
    // lower open has set its own table.
    file->base.pMethods = nullptr;
    int rc = Base(v)->xOpen(Base(v), name, file->real, flags, outFlags);
    // A file the layer below could not open is closed through it alone.
    if (file->real->pMethods) file->base.pMethods = &kMethods;
    // Opened runs last, when R(f) is usable and the layer's table is in place; a failed open never
    // reaches it.
    if constexpr (requires { Hooks::Opened(f, name, flags); })
      if (rc == SQLITE_OK && file->real->pMethods) Hooks::Opened(f, name, flags);
    return rc;
  }
  static int Delete(sqlite3_vfs* v, const char* n, int sync) { return Base(v)->xDelete(Base(v), n, sync); }
  static int Access(sqlite3_vfs* v, const char* n, int flags, int* out) {
    return Base(v)->xAccess(Base(v), n, flags, out);
  }
  static int FullPathname(sqlite3_vfs* v, const char* n, int size, char* out) {
    return Base(v)->xFullPathname(Base(v), n, size, out);
  }
  static void* DlOpen(sqlite3_vfs* v, const char* n) { return Base(v)->xDlOpen(Base(v), n); }
  static void DlError(sqlite3_vfs* v, int n, char* out) { Base(v)->xDlError(Base(v), n, out); }
  static void (*DlSym(sqlite3_vfs* v, void* h, const char* s))(void) { return Base(v)->xDlSym(Base(v), h, s); }
  static void DlClose(sqlite3_vfs* v, void* h) { Base(v)->xDlClose(Base(v), h); }
  static int Randomness(sqlite3_vfs* v, int n, char* out) { return Base(v)->xRandomness(Base(v), n, out); }
  static int Sleep(sqlite3_vfs* v, int us) { return Base(v)->xSleep(Base(v), us); }
  static int CurrentTime(sqlite3_vfs* v, double* t) { return Base(v)->xCurrentTime(Base(v), t); }
  static int GetLastError(sqlite3_vfs* v, int n, char* out) {
    // A base may leave this entry null; 0 then means there is no error code to report.
    return Base(v)->xGetLastError ? Base(v)->xGetLastError(Base(v), n, out) : 0;
  }
  static int CurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* t) {
    // The version is tested first because a version 1 VFS structure ends before xCurrentTimeInt64.
    if (Base(v)->iVersion >= 2 && Base(v)->xCurrentTimeInt64) return Base(v)->xCurrentTimeInt64(Base(v), t);
    // The fallback turns a Julian day into milliseconds: day 2440587.5 times 86400000 gives
    // 210866760000000.
    double d = 0;
    int rc = Base(v)->xCurrentTime(Base(v), &d);
    *t = static_cast<sqlite3_int64>(d * 86400000.0);
    return rc;
  }

  // Makes `v` this layer over `base`, under `name` (which must outlive it); the caller registers it.
  static void Fill(sqlite3_vfs& v, sqlite3_vfs* base, const char* name) {
    // Clears whatever v held, so entries not set below, such as the system-call ones, are null.
    // The base must not be null, as its sizes are read here.
    v = sqlite3_vfs{};
    // Version 2 makes xCurrentTimeInt64 visible to SQLite without promising the system-call
    // entries of version 3.
    v.iVersion = 2;
    // Room for both file objects in one allocation: a 24-byte File over a base asking for 120
    // bytes gives 144. With less, the lower open would write past the end.
    v.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
    v.mxPathname = base->mxPathname;
    v.zName = name;
    // Base reads this back in each VFS call, so the base has to stay alive as long as v is in use.
    v.pAppData = base;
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
  }
};

}  // namespace native::layer
