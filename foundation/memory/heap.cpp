#include "foundation/memory/heap.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

constexpr uint64_t kHeapAlign = 16;
// Requests above this are refused outright: no real allocation is that big,
// and rounding such a size up would wrap.
constexpr uint64_t kMaxRequest = uint64_t(1) << 48;

thread_local int64_t t_failCountdown = -1;

// The live-block count is kept per thread so that an allocation adds to a
// word only its own thread writes: a plain load and store, no locked
// instruction. Heap_LiveBlocks sums the words of the running threads and
// what finished threads left behind.
struct ThreadCount {
  std::atomic<int64_t> live{0};
  ThreadCount* prev = nullptr;
  ThreadCount* next = nullptr;
};

struct CountRegistry {
  std::mutex mutex;
  ThreadCount* threads = nullptr;
  // Counts of threads that have finished, and of frees run by thread
  // destructors after their thread's own count was folded in here.
  std::atomic<int64_t> retired{0};
};

// Never destroyed: threads may still allocate while the program's statics
// are being torn down.
CountRegistry& HeapCountRegistry() {
  alignas(CountRegistry) static unsigned char storage[sizeof(CountRegistry)];
  static CountRegistry* registry = new (storage) CountRegistry;
  return *registry;
}

thread_local ThreadCount* t_count = nullptr;  // set while the thread is registered
thread_local bool t_countRetired = false;     // the thread's count is folded in already

struct ThreadCountOwner {
  ThreadCount count;
  ThreadCountOwner() {
    CountRegistry& r = HeapCountRegistry();
    std::lock_guard<std::mutex> hold(r.mutex);
    count.next = r.threads;
    if (r.threads) r.threads->prev = &count;
    r.threads = &count;
    t_count = &count;
  }
  ~ThreadCountOwner() {
    CountRegistry& r = HeapCountRegistry();
    std::lock_guard<std::mutex> hold(r.mutex);
    if (count.prev) count.prev->next = count.next;
    else r.threads = count.next;
    if (count.next) count.next->prev = count.prev;
    r.retired.fetch_add(count.live.load(std::memory_order_relaxed), std::memory_order_relaxed);
    t_count = nullptr;
    t_countRetired = true;
  }
};

[[gnu::noinline]] void CountSlow(int64_t delta) {
  if (!t_countRetired) {
    thread_local ThreadCountOwner owner;  // registers the thread on first use
    if (ThreadCount* c = t_count) {
      c->live.store(c->live.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
      return;
    }
  }
  HeapCountRegistry().retired.fetch_add(delta, std::memory_order_relaxed);
}

inline void Count(int64_t delta) {
  if (ThreadCount* c = t_count) [[likely]] {
    c->live.store(c->live.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    return;
  }
  CountSlow(delta);
}

bool ShouldFail() {
  if (t_failCountdown < 0) [[likely]]
    return false;
  if (t_failCountdown == 0) {
    t_failCountdown = -1;
    return true;
  }
  --t_failCountdown;
  return false;
}

inline void* SystemAlloc(uint64_t size) {
  if constexpr (alignof(std::max_align_t) >= kHeapAlign) {
    // malloc already aligns every block to 16, and skips the aligned
    // allocator's extra work.
    return std::malloc(size ? size_t(size) : 1);
  } else {
    uint64_t rounded = (size + (kHeapAlign - 1)) & ~(kHeapAlign - 1);
    if (rounded == 0) rounded = kHeapAlign;
    return std::aligned_alloc(kHeapAlign, size_t(rounded));
  }
}

}  // namespace

void* Heap_Alloc(uint64_t size) {
  if (size > kMaxRequest) return nullptr;
  if (ShouldFail()) return nullptr;
  void* block = SystemAlloc(size);
  if (block) Count(1);
  return block;
}

void Heap_Free(void* block) {
  if (!block) return;
  Count(-1);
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

int64_t Heap_LiveBlocks() {
  CountRegistry& r = HeapCountRegistry();
  std::lock_guard<std::mutex> hold(r.mutex);
  int64_t total = r.retired.load(std::memory_order_relaxed);
  for (const ThreadCount* c = r.threads; c; c = c->next) total += c->live.load(std::memory_order_relaxed);
  return total;
}

void Heap_FailAfter(int64_t successes) { t_failCountdown = successes; }
