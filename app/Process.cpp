#include "Process.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"

namespace kastel::process {

bool Checked() {
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
  return true;
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}

void TuneMemory() {
  if (Checked()) return;
  // A full-screen frame is 8 MB: below this a block comes from the heap and is reused once freed,
  // where a mapped one is unmapped at its free and faulted in again at the next.
  constexpr size_t kBig = 32u << 20;
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kBig));
  // Freed space stays with the heap; the renderer's malloc_trim still gives unused pages back.
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(1u << 30));
  // Room for the heap taken up front (address space only: a page counts once it is written), then
  // marked for large pages, so filling it costs a fault per 2 MB instead of one per 4 KB.
  constexpr int kBlocks = 8;
  void* blocks[kBlocks] = {};
  for (auto& b : blocks) b = std::malloc(kBig - 4096);
  const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
  uintptr_t first = UINTPTR_MAX;
  for (void* b : blocks)
    if (b && reinterpret_cast<uintptr_t>(b) < first) first = reinterpret_cast<uintptr_t>(b);
  for (void* b : blocks) std::free(b);
  constexpr uintptr_t kLarge = 2u << 20;
  first = (first + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t last = end & ~(kLarge - 1);
  if (first != UINTPTR_MAX && last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

bool QuickExit() {
  if (const char* e = std::getenv("KASTEL_EXIT"); e && *e) {
    if (std::strcmp(e, "quick") == 0) return true;
    if (std::strcmp(e, "teardown") == 0) return false;
  }
  return !Checked();
}

void End(int status) {
  engine::PlayerPrefs::Save();
  engine::Debug::CloseLogFile();
  std::fflush(nullptr);
  // The scene, the pictures and the static objects are left to the system: freeing them writes
  // nothing and took a tenth of a short run.
  _exit(status);
}

}  // namespace kastel::process
