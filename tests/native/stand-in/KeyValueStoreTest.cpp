// The key-value store through the bridge: typing, collections, when writes reach the file, and
// what a crash leaves.

// Sections:
//   values and frames - typing, collections and when writes reach the file
//   crash safety - what a killed process leaves
//   log syncs - syncs of the write-ahead log

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/Runtime.h"
#include "harness/NativeTest.h"
#include "native/KeyValueStore.h"
#include "native/StandIn.h"

namespace kastel::test {
namespace {

using engine::NativeBridge;
using engine::NativeValue;
using S = std::string;

// --- values and frames ---------------------------------------------------------------------------

class KeyValue : public NativeTest {
 protected:
  // What another reader of the file sees: only committed writes.
  std::optional<native::KeyValueStore::Value> OnDisk(const S& collection, const S& key) {
    native::KeyValueStore other;
    other.Open(profileDir() + "/native.db");
    return other.Get(collection, key);
  }
};

TEST_F(KeyValue, ValuesKeepTheirTypeAndCollectionsAreSeparate) {
  Call("mmSetIntValue", {S("i"), int32_t{-7}});
  Call("mmSetLongValue", {S("l"), std::numeric_limits<int64_t>::min()});
  Call("mmSetBoolValue", {S("b"), true});
  Call("mmSetStringValue", {S("s"), S("h\xC3\xA9llo|{}")});
  Call("mmkvWithId", {S("side")});
  Call("mmSetStringValue2", {S("side"), S("s"), S("other")});
  Call("mmSetLongValue2", {S("side"), S("l"), int64_t{5}});

  EXPECT_EQ(Call("mmGetIntValue", {S("i"), int32_t{0}}), NativeValue{int32_t{-7}});
  EXPECT_EQ(Call("mmGetLongValue", {S("l"), int64_t{0}}), NativeValue{std::numeric_limits<int64_t>::min()});
  EXPECT_EQ(Call("mmGetBoolValue", {S("b"), false}), NativeValue{true});
  EXPECT_EQ(Call("mmGetStringValue", {S("s"), S("")}), NativeValue{S("h\xC3\xA9llo|{}")});
  EXPECT_EQ(Call("mmGetStringValue2", {S("side"), S("s"), S("")}), NativeValue{S("other")});
  EXPECT_EQ(Call("mmGetLongValue2", {S("side"), S("l"), int64_t{0}}), NativeValue{int64_t{5}});
  // The plain store and a collection don't share keys, and absent keys answer the caller's default.
  EXPECT_EQ(Call("mmContainsKey2", {S("side"), S("i")}), NativeValue{false});
  EXPECT_EQ(Call("mmGetIntValue2", {S("side"), S("i"), int32_t{42}}), NativeValue{int32_t{42}});
  EXPECT_EQ(Call("mmGetBoolValue", {S("nope"), true}), NativeValue{true});
  // A text is not a number: the default comes back rather than a guess.
  EXPECT_EQ(Call("mmGetIntValue", {S("s"), int32_t{3}}), NativeValue{int32_t{3}});
  EXPECT_EQ(Call("mmGetStringValue", {S("i"), S("d")}), NativeValue{S("d")});

  Call("mmRemoveKey", {S("s")});
  Call("mmRemoveKey2", {S("side"), S("s")});
  EXPECT_EQ(Call("mmContainsKey", {S("s")}), NativeValue{false});
  EXPECT_EQ(Call("mmContainsKey2", {S("side"), S("s")}), NativeValue{false});
  EXPECT_EQ(Call("mmContainsKey2", {S("side"), S("l")}), NativeValue{true});

  Restart();
  EXPECT_EQ(Call("mmGetIntValue", {S("i"), int32_t{0}}), NativeValue{int32_t{-7}});
  EXPECT_EQ(Call("mmGetLongValue", {S("l"), int64_t{0}}), NativeValue{std::numeric_limits<int64_t>::min()});
  EXPECT_EQ(Call("mmGetBoolValue", {S("b"), false}), NativeValue{true});
  EXPECT_EQ(Call("mmContainsKey", {S("s")}), NativeValue{false});
  EXPECT_EQ(Call("mmGetLongValue2", {S("side"), S("l"), int64_t{0}}), NativeValue{int64_t{5}});
}

TEST_F(KeyValue, AWriteReachesTheFileAtTheEndOfItsFrame) {
  Call("mmSetIntValue", {S("coins"), int32_t{10}});
  EXPECT_EQ(Call("mmGetIntValue", {S("coins"), int32_t{0}}), NativeValue{int32_t{10}});
  EXPECT_FALSE(OnDisk("", "coins"));
  RunFrames(1);
  ASSERT_TRUE(OnDisk("", "coins"));
  EXPECT_EQ(OnDisk("", "coins")->number, 10);
  Call("mmRemoveKey", {S("coins")});
  RunFrames(1);
  EXPECT_FALSE(OnDisk("", "coins"));
}

// Boards are saved every frame, changed or not: a value written again as the file holds it costs
// no write, but every change, also one undone within a frame, a change of type only, or a key
// removed and written back, still reaches the file as its last form.
TEST_F(KeyValue, WritingAValueAgainKeepsTheFileAtItsLastForm) {
  using Type = native::KeyValueStore::Type;
  struct Step {
    const char* method;
    NativeValue value;  // monostate: remove the key
    bool endFrame;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::optional<native::KeyValueStore::Value> onDisk;
    size_t pendingAfterLast;  // before the last frame ends
  };
  auto str = [](const char* t) { return NativeValue{S(t)}; };
  const std::vector<Case> cases = {
      {"the same text again",
       {{"mmSetStringValue", str("a"), true}, {"mmSetStringValue", str("a"), false}},
       native::KeyValueStore::Value{Type::String, 0, "a"},
       0},
      {"changed and changed back in one frame",
       {{"mmSetStringValue", str("a"), true},
        {"mmSetStringValue", str("b"), false},
        {"mmSetStringValue", str("a"), false}},
       native::KeyValueStore::Value{Type::String, 0, "a"},
       1},
      {"the same number as another type",
       {{"mmSetIntValue", NativeValue{int32_t{5}}, true}, {"mmSetLongValue", NativeValue{int64_t{5}}, false}},
       native::KeyValueStore::Value{Type::Long, 5, ""},
       1},
      {"an empty text after a zero",
       {{"mmSetIntValue", NativeValue{int32_t{0}}, true}, {"mmSetStringValue", str(""), false}},
       native::KeyValueStore::Value{Type::String, 0, ""},
       1},
      {"removed and written back in one frame",
       {{"mmSetStringValue", str("a"), true},
        {"mmRemoveKey", NativeValue{}, false},
        {"mmSetStringValue", str("a"), false}},
       native::KeyValueStore::Value{Type::String, 0, "a"},
       1},
      {"written, then removed in one frame",
       {{"mmSetStringValue", str("a"), true},
        {"mmSetStringValue", str("a"), false},
        {"mmRemoveKey", NativeValue{}, false}},
       std::nullopt,
       1},
  };
  int n = 0;
  for (const auto& c : cases) {
    const S key = "k" + std::to_string(n++);
    for (const auto& step : c.steps) {
      if (std::holds_alternative<std::monostate>(step.value))
        Call(step.method, {key});
      else
        Call(step.method, {key, step.value});
      if (step.endFrame) RunFrames(1);
    }
    EXPECT_EQ(native::StandIn::Current()->store().pendingCount(), c.pendingAfterLast) << c.what;
    RunFrames(1);
    auto disk = OnDisk("", key);
    ASSERT_EQ(disk.has_value(), c.onDisk.has_value()) << c.what;
    if (!disk) continue;
    EXPECT_EQ(disk->type, c.onDisk->type) << c.what;
    EXPECT_EQ(disk->number, c.onDisk->number) << c.what;
    EXPECT_EQ(disk->text, c.onDisk->text) << c.what;
  }
}

// A frame that could not be saved keeps its writes: the same value written again in the next
// frames stays pending and reaches the file once there is room.
TEST_F(KeyValue, AValueWrittenAgainAfterAFailedFrameStillReachesTheFile) {
  Call("mmSetStringValue", {S("board"), S("old")});
  RunFrames(1);
  native::StandIn::Current()->settings().diskFullFromMs = 0;
  RunFrames(1);
  for (int frame = 0; frame < 3; ++frame) {
    Call("mmSetStringValue", {S("board"), S("new")});
    RunFrames(1);
    EXPECT_EQ(native::StandIn::Current()->store().pendingCount(), 1u) << frame;
  }
  EXPECT_EQ(OnDisk("", "board")->text, "old");
  native::StandIn::Current()->settings().diskFullUntilMs = 0;  // room again from the next frame
  Call("mmSetStringValue", {S("board"), S("new")});
  RunFrames(1);
  EXPECT_EQ(native::StandIn::Current()->store().pendingCount(), 0u);
  EXPECT_EQ(OnDisk("", "board")->text, "new");
}

// Pause, quit and exit don't wait for the end of the frame.
TEST_F(KeyValue, PauseQuitAndExitCommitAtOnce) {
  Call("mmSetStringValue", {S("a"), S("1")});
  runtime().SetPaused(true);
  EXPECT_TRUE(OnDisk("", "a"));
  runtime().SetPaused(false);

  Call("mmSetStringValue", {S("b"), S("2")});
  runtime().Quit();
  EXPECT_TRUE(OnDisk("", "b"));

  Call("mmSetStringValue", {S("c"), S("3")});
  native::Uninstall();
  EXPECT_TRUE(OnDisk("", "c"));
}

// At pause everything is in the main file: a copy of it alone, without the log, has every value,
// also after a session long enough for the store's own checkpoints to run meanwhile.
TEST_F(KeyValue, PauseLeavesEverythingInTheMainFile) {
  const S text(4000, 'b');
  for (int32_t f = 0; f < 300; ++f) {
    for (int k = 0; k < 10; ++k) Call("mmSetStringValue", {"k" + std::to_string(k), std::to_string(f) + text});
    Call("mmSetIntValue", {S("frame"), f});
    RunFrames(1);
  }
  Call("mmSetIntValue", {S("frame"), int32_t{300}});
  runtime().SetPaused(true);
  TempDir copy;
  std::filesystem::copy_file(profileDir() + "/native.db", copy.path() + "/native.db");
  native::KeyValueStore alone;
  alone.Open(copy.path() + "/native.db");
  EXPECT_EQ(alone.GetInt("", "frame", -1), 300);
  EXPECT_EQ(alone.GetString("", "k9", ""), "299" + text);
}

// --- crash safety --------------------------------------------------------------------------------

// A child process writes frames, then half a frame, and is killed; a second child is killed at an
// arbitrary moment, possibly inside a commit. Every completed frame must be there, whole, and no
// part of a frame that was not committed.
class CrashSafety : public ::testing::Test {
 protected:
  static constexpr int kKeys = 40;

  [[noreturn]] static void Child(const std::string& dir, int writeFd, int halfAfter, size_t padding = 0) {
    engine::RuntimeOptions o;
    o.profileDir = dir;
    o.virtualClock = true;
    o.headless = true;
    o.logToFile = false;
    engine::Runtime rt(o);
    native::Install(dir);
    for (int32_t f = 1;; ++f) {
      int n = (halfAfter > 0 && f == halfAfter + 1) ? kKeys / 2 : kKeys;
      for (int k = 0; k < n; ++k) {
        S key = "f" + std::to_string(f) + "_" + std::to_string(k);
        NativeBridge::Call("mmSetIntValue2", {S("frames"), key, f});
        if (padding)
          NativeBridge::Call("mmSetStringValue2", {S("pad"), "p" + std::to_string(k), S(padding, 'p') + key});
      }
      NativeBridge::Call("mmSetIntValue", {S("last"), f});
      if (n < kKeys) {
        int32_t done = -1;
        (void)!write(writeFd, &done, sizeof done);
        pause();
      }
      rt.Step();
      (void)!write(writeFd, &f, sizeof f);
    }
  }

  // Runs the child until `stopAt` frames are reported (or the half-frame marker), kills it, and
  // answers the last frame it reported complete.
  static int32_t RunAndKill(const std::string& dir, int halfAfter, int32_t stopAt, size_t padding = 0) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      Child(dir, fds[1], halfAfter, padding);
    }
    close(fds[1]);
    int32_t last = 0, v = 0;
    while (read(fds[0], &v, sizeof v) == sizeof v) {
      if (v == -1) break;
      last = v;
      if (last >= stopAt) break;
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // The child may have finished more frames before the kill landed: take those reports too.
    while (read(fds[0], &v, sizeof v) == sizeof v)
      if (v > last) last = v;
    close(fds[0]);
    return last;
  }

  // The frames found whole in the file; fails on a partial frame.
  static int32_t CheckFrames(const std::string& dir, int32_t completed) {
    native::KeyValueStore kv;
    kv.Open(dir + "/native.db");
    int32_t whole = 0;
    for (int32_t f = 1; f <= completed + 2; ++f) {
      int present = 0;
      for (int k = 0; k < kKeys; ++k)
        if (kv.Contains("frames", "f" + std::to_string(f) + "_" + std::to_string(k))) ++present;
      EXPECT_TRUE(present == 0 || present == kKeys) << "frame " << f << " is partly saved: " << present;
      if (present == kKeys) {
        EXPECT_EQ(f, whole + 1) << "frames saved out of order";
        whole = f;
      }
    }
    EXPECT_GE(whole, completed) << "a completed frame was lost";
    EXPECT_LE(whole, completed + 1);
    EXPECT_EQ(kv.GetInt("", "last", 0), whole);
    return whole;
  }
};

TEST_F(CrashSafety, AKillKeepsCompletedFramesAndNoHalfFrame) {
  TempDir dir;
  int32_t done = RunAndKill(dir.path(), 5, 1000);
  EXPECT_EQ(done, 5);
  EXPECT_EQ(CheckFrames(dir.path(), done), 5);
}

TEST_F(CrashSafety, AKillAtAnyMomentLeavesWholeFrames) {
  for (int round = 0; round < 3; ++round) {
    TempDir dir;
    int32_t done = RunAndKill(dir.path(), 0, 20 + round * 7);
    CheckFrames(dir.path(), done);
  }
}

// Frames big enough that the store checkpoints in the background every few frames: a kill during
// one of those still leaves whole frames.
TEST_F(CrashSafety, AKillDuringBackgroundCheckpointsLeavesWholeFrames) {
  for (int round = 0; round < 3; ++round) {
    TempDir dir;
    int32_t done = RunAndKill(dir.path(), 0, 40 + round * 13, 12000);
    CheckFrames(dir.path(), done);
  }
}

// Frames big enough that the store's checkpoint thread starts the log over many times before the
// kill, which lands right after a frame's commit: no committed frame is lost, none is half there.
TEST_F(CrashSafety, AKillAfterTheLogWasStartedOverBetweenFramesLosesNoFrame) {
  TempDir dir;
  int32_t done = RunAndKill(dir.path(), 0, 100, 12000);
  EXPECT_GE(CheckFrames(dir.path(), done), 100);
}

// --- log syncs -----------------------------------------------------------------------------------

// A file layer over SQLite's own that counts the syncs of the write-ahead log made on one thread.
namespace logsyncs {
std::atomic<int> counted{0};
std::mutex watchedMu;
std::thread::id watched;
bool Watched() {
  std::lock_guard<std::mutex> l(watchedMu);
  return watched == std::this_thread::get_id();
}
void Watch(bool on) {
  std::lock_guard<std::mutex> l(watchedMu);
  watched = on ? std::this_thread::get_id() : std::thread::id();
}

struct File {
  sqlite3_file base;
  sqlite3_file* real;
  bool log;
};
sqlite3_file* R(sqlite3_file* f) {
  return reinterpret_cast<File*>(f)->real;
}
int Close(sqlite3_file* f) {
  return R(f)->pMethods ? R(f)->pMethods->xClose(R(f)) : SQLITE_OK;
}
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
  return R(f)->pMethods->xRead(R(f), p, n, o);
}
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
  return R(f)->pMethods->xWrite(R(f), p, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 n) {
  return R(f)->pMethods->xTruncate(R(f), n);
}
int Sync(sqlite3_file* f, int flags) {
  if (reinterpret_cast<File*>(f)->log && Watched()) ++counted;
  return R(f)->pMethods->xSync(R(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* n) {
  return R(f)->pMethods->xFileSize(R(f), n);
}
int Lock(sqlite3_file* f, int l) {
  return R(f)->pMethods->xLock(R(f), l);
}
int Unlock(sqlite3_file* f, int l) {
  return R(f)->pMethods->xUnlock(R(f), l);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
  return R(f)->pMethods->xCheckReservedLock(R(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return R(f)->pMethods->xFileControl(R(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
  return R(f)->pMethods->xSectorSize(R(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
  return R(f)->pMethods->xDeviceCharacteristics(R(f));
}
int ShmMap(sqlite3_file* f, int i, int sz, int ext, void volatile** p) {
  return R(f)->pMethods->xShmMap(R(f), i, sz, ext, p);
}
int ShmLock(sqlite3_file* f, int off, int n, int flags) {
  return R(f)->pMethods->xShmLock(R(f), off, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
  R(f)->pMethods->xShmBarrier(R(f));
}
int ShmUnmap(sqlite3_file* f, int del) {
  return R(f)->pMethods->xShmUnmap(R(f), del);
}
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
  return R(f)->pMethods->xFetch(R(f), o, n, p);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
  return R(f)->pMethods->xUnfetch(R(f), o, p);
}
const sqlite3_io_methods kMethods = {3,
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
sqlite3_vfs layer;
sqlite3_vfs* Base() {
  return static_cast<sqlite3_vfs*>(layer.pAppData);
}
int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<File*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  file->log = (flags & SQLITE_OPEN_WAL) != 0;
  file->base.pMethods = nullptr;
  int rc = Base()->xOpen(Base(), name, file->real, flags, outFlags);
  if (file->real->pMethods) file->base.pMethods = &kMethods;
  return rc;
}
const char* Name() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    layer = *base;
    layer.pNext = nullptr;
    layer.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
    layer.zName = "kastel-test-log-syncs";
    layer.pAppData = base;
    layer.xOpen = Open;
    layer.xDelete = [](sqlite3_vfs*, const char* n, int sync) { return Base()->xDelete(Base(), n, sync); };
    layer.xAccess = [](sqlite3_vfs*, const char* n, int fl, int* out) { return Base()->xAccess(Base(), n, fl, out); };
    layer.xFullPathname = [](sqlite3_vfs*, const char* n, int size, char* out) {
      return Base()->xFullPathname(Base(), n, size, out);
    };
    layer.xDlOpen = [](sqlite3_vfs*, const char* n) { return Base()->xDlOpen(Base(), n); };
    layer.xDlError = [](sqlite3_vfs*, int n, char* out) { Base()->xDlError(Base(), n, out); };
    layer.xDlSym = [](sqlite3_vfs*, void* h, const char* sym) { return Base()->xDlSym(Base(), h, sym); };
    layer.xDlClose = [](sqlite3_vfs*, void* h) { Base()->xDlClose(Base(), h); };
    layer.xRandomness = [](sqlite3_vfs*, int n, char* out) { return Base()->xRandomness(Base(), n, out); };
    layer.xSleep = [](sqlite3_vfs*, int us) { return Base()->xSleep(Base(), us); };
    layer.xCurrentTime = [](sqlite3_vfs*, double* t) { return Base()->xCurrentTime(Base(), t); };
    layer.xGetLastError = [](sqlite3_vfs*, int n, char* out) { return Base()->xGetLastError(Base(), n, out); };
    layer.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* t) { return Base()->xCurrentTimeInt64(Base(), t); };
    layer.xSetSystemCall = nullptr;
    layer.xGetSystemCall = nullptr;
    layer.xNextSystemCall = nullptr;
    layer.iVersion = 2;
    sqlite3_vfs_register(&layer, 0);
  });
  return layer.zName;
}
}  // namespace logsyncs

// Starting the write-ahead log over writes a new header that must be synced before frames follow
// it. The store's checkpoint thread does that between frames, so no frame's commit ever syncs the
// log: neither after the thread's checkpoints caught up, nor after the caller's own (pause).
TEST(LogStartOver, NoFramesCommitSyncsTheLog) {
  TempDir dir;
  const std::string path = dir.path() + "/native.db";
  native::KeyValueStore kv;
  kv.Open(path, logsyncs::Name());
  // The log header's two salts change whenever the log starts over.
  auto salts = [&] {
    std::ifstream f(path + "-wal", std::ios::binary);
    char header[32] = {};
    f.read(header, sizeof header);
    uint64_t s = 0;
    std::memcpy(&s, header + 16, sizeof s);
    return s;
  };
  // Every page of a board differs from the last frame's (SQLite rewrites only changed pages).
  auto board = [](int32_t f) { return std::to_string(f) + std::string(200000, static_cast<char>('a' + f % 26)); };
  int32_t frame = 0;
  logsyncs::counted = 0;
  auto commitFrame = [&] {
    kv.SetString("", "board" + std::to_string(frame % 20), board(frame));
    kv.SetInt("", "frame", frame);
    logsyncs::Watch(true);
    bool ok = kv.Commit();
    logsyncs::Watch(false);
    EXPECT_TRUE(ok);
    ++frame;
  };
  for (int round = 0; round < 3; ++round) {
    const uint64_t before = salts();
    // Past the log length at which the store checkpoints (about 50 pages a frame), short of the
    // length at which a commit may start the log over itself.
    for (int k = 0; k < 60; ++k) commitFrame();
    for (int wait = 0; wait < 3000 && salts() == before; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(salts(), before) << "round " << round << ": the checkpoint thread started the log over";
    commitFrame();
  }
  kv.Flush();
  for (int k = 0; k < 3; ++k) commitFrame();
  EXPECT_EQ(logsyncs::counted.load(), 0) << "syncs of the log inside a frame's commit";
  kv.Close();

  native::KeyValueStore again;
  again.Open(path);
  EXPECT_EQ(again.GetInt("", "frame", -1), frame - 1);
  for (int32_t f = frame - 20; f < frame; ++f)
    EXPECT_EQ(again.GetString("", "board" + std::to_string(f % 20), ""), board(f));
}

}  // namespace
}  // namespace kastel::test
