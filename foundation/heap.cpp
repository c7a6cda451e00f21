#include "foundation/heap.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<int64_t> g_liveBlocks{0};
thread_local int64_t t_failCountdown = -1;

constexpr uint64_t kHeapAlign = 16;
// Requests above this are refused outright: no real allocation is that big,
// and rounding such a size up would wrap.
constexpr uint64_t kMaxRequest = uint64_t(1) << 48;

bool ShouldFail() {
  if (t_failCountdown < 0) return false;
  if (t_failCountdown == 0) {
    t_failCountdown = -1;
    return true;
  }
  --t_failCountdown;
  return false;
}

}  // namespace

void* Heap_Alloc(uint64_t size) {
  if (size > kMaxRequest) return nullptr;
  if (ShouldFail()) return nullptr;
  uint64_t rounded = (size + (kHeapAlign - 1)) & ~(kHeapAlign - 1);
  if (rounded == 0) rounded = kHeapAlign;
  void* block = std::aligned_alloc(kHeapAlign, rounded);
  if (block) g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void Heap_Free(void* block) {
  if (!block) return;
  g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}

void* Heap_AllocArray(uint64_t elementSize, uint64_t count) {
  if (elementSize != 0 && count > kMaxRequest / elementSize) return nullptr;
  return Heap_Alloc(elementSize * count);
}

void* AlignedAlloc(uint64_t size, uint64_t alignment) {
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
  if (alignment < kHeapAlign) alignment = kHeapAlign;
  if (size > kMaxRequest || alignment > kMaxRequest) return nullptr;
  uint8_t* raw = static_cast<uint8_t*>(Heap_Alloc(size + alignment + 8));
  if (!raw) return nullptr;
  // Lowest multiple of the alignment at least 8 bytes past the raw start,
  // so the raw address always fits in front of the result.
  uintptr_t result = (reinterpret_cast<uintptr_t>(raw) + 8 + (alignment - 1)) & ~uintptr_t(alignment - 1);
  reinterpret_cast<void**>(result)[-1] = raw;
  return reinterpret_cast<void*>(result);
}

void AlignedFree(void* block) {
  if (!block) return;
  Heap_Free(static_cast<void**>(block)[-1]);
}

int64_t Heap_LiveBlocks() { return g_liveBlocks.load(std::memory_order_relaxed); }

void Heap_FailAfter(int64_t successes) { t_failCountdown = successes; }
