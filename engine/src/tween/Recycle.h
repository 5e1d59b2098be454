#pragma once
// Private to the engine: blocks of tween objects handed out again once dropped.
// A game makes and drops tweens all the time (a fade at every banner turn, a pulse at every hover
// of a drag), each one a shared block and a few vectors; kept on free lists by size, a steady game
// makes them without touching the heap.
#include <cstddef>
#include <new>

namespace engine::tween::detail {

// Blocks of up to this many bytes are kept; larger ones come from the heap as usual.
inline constexpr size_t kRecycledBlockMax = 1024;
// Bytes of free blocks kept at most; beyond it a dropped block goes back to the heap.
inline constexpr size_t kRecycledBytesMax = 256 * 1024;

void* TakeBlock(size_t bytes);
void GiveBlock(void* p, size_t bytes) noexcept;
// Bytes now kept on the free lists (for tests).
size_t RecycledBytes();

// An allocator over those blocks, for allocate_shared and the containers of tween objects.
template <class T>
struct Recycled {
  using value_type = T;
  static_assert(alignof(T) <= alignof(std::max_align_t), "blocks carry the heap's alignment");
  Recycled() = default;
  template <class U>
  Recycled(const Recycled<U>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(TakeBlock(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { GiveBlock(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const Recycled<U>&) const noexcept {
    return true;
  }
};

}  // namespace engine::tween::detail
