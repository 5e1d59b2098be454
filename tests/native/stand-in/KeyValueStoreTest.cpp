// The key-value store through the bridge: typing, collections, when writes reach the file, and
// what a crash leaves.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <cstdint>
#include <limits>
#include <string>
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
        if (padding) NativeBridge::Call("mmSetStringValue2", {S("pad"), "p" + std::to_string(k), S(padding, 'p') + key});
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

}  // namespace
}  // namespace kastel::test
