// The idle rule of src/STYLE.md: a frame of an idle board or menu, headless, allocates nothing. The
// allocations are counted at the allocator (every thread, every library), the way the benchmarks
// count them; a count, not a time, so it holds on a loaded machine too.
#include <atomic>
#include <cstddef>

#include <gtest/gtest.h>

#include "board/model/MergeLevelManager.h"
#include "board/view/MergeController.h"
#include "engine/GameObject.h"
#include "shell/UI_MainMenu.h"
#include "src/game/GameTestSupport.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define KASTEL_IDLE_COUNTS_ALLOCATIONS 1
#endif
#endif

namespace kastel::test {
namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

#ifdef KASTEL_IDLE_COUNTS_ALLOCATIONS
void OnMalloc(const volatile void*, size_t) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}
void OnFree(const volatile void*) {}
#endif

class IdleFrameTest : public BootedGameTest {
 protected:
  // Allocations over `frames` frames once the screen has settled for `settle` frames (its opening
  // animations done; its own loops, breathing buttons and hints, still run).
  long AllocationsOver(int settle, int frames) {
    RunFrames(settle);
    allocations = 0;
    counting = true;
    RunFrames(frames);
    counting = false;
    return allocations.load();
  }
  static bool OnBoard() {
    MergeController* c = MergeController::Current();
    return c && c->gameObject()->activeInHierarchy();
  }
};

TEST_F(IdleFrameTest, AnIdleBoardAndAnIdleMenuAllocateNothing) {
#ifndef KASTEL_IDLE_COUNTS_ALLOCATIONS
  GTEST_SKIP() << "allocations are counted through the sanitizer's allocator hooks (./test's build)";
#else
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  ASSERT_TRUE(installed);
  ASSERT_TRUE(BootGame());
  const bool boardFirst = OnBoard();
  const char* first = boardFirst ? "board" : "main menu";
  // Two seconds of frames: countdowns turn over and the texts they write must not build strings.
  EXPECT_EQ(AllocationsOver(600, 120), 0) << "an idle " << first << " frame allocates";
  if (!boardFirst) {
    MergeLevelManager::Instance().ShowMergePanelByDungeonType(MergeLevelType::mainLine);
    ASSERT_TRUE(RunUntil([] { return OnBoard(); }, 10)) << "the board did not open from the menu";
    EXPECT_EQ(AllocationsOver(600, 120), 0) << "an idle board frame allocates";
  }
#endif
}

}  // namespace
}  // namespace kastel::test
