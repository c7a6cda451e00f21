// The device layer's pools: singly linked chunks of N items, newest first,
// each with a tracked id block and a base handle. A handle is base + index;
// lookups answer allocated indices only, so a freed handle resolves to null
// until its index is handed out again.
#pragma once
#include <cstdint>
#include <new>

#include "foundation/containers/id_pool.h"

template <typename T, uint32_t N>
struct DevicePoolChunk {
  alignas(T) unsigned char storage[N * sizeof(T)];
  TrackedIdBlock ids;
  int32_t base = 0;
  DevicePoolChunk* next = nullptr;
  T* Item(uint32_t i) { return reinterpret_cast<T*>(storage + size_t(i) * sizeof(T)); }
};

template <typename T, uint32_t N>
class DevicePool {
 public:
  using Chunk = DevicePoolChunk<T, N>;
  ~DevicePool() { FreeAll(); }

  // -1 when memory runs out. The item is constructed afresh.
  int32_t Alloc() {
    for (Chunk* c = head_; c; c = c->next) {
      const int32_t i = IdBlock_Allocate(&c->ids);
      if (i >= 0) return Renew(c, uint32_t(i));
    }
    Chunk* c = new (std::nothrow) Chunk;
    if (!c) return -1;
    if (!IdBlock_Construct(&c->ids, N)) {
      delete c;
      return -1;
    }
    c->base = FreeBase();
    for (uint32_t i = 0; i < N; ++i) new (c->Item(i)) T;
    c->next = head_;
    head_ = c;
    return Renew(c, uint32_t(IdBlock_Allocate(&c->ids)));
  }

  T* Get(int32_t handle) const {
    if (handle < 0) return nullptr;
    for (Chunk* c = head_; c; c = c->next) {
      if (handle >= c->base && handle < c->base + int32_t(N)) {
        const int32_t i = handle - c->base;
        return IdBlock_IsUsed(&c->ids, i) ? c->Item(uint32_t(i)) : nullptr;
      }
    }
    return nullptr;
  }

  // The index goes back to its chunk; the item is not destroyed.
  void Free(int32_t handle) {
    for (Chunk* c = head_; c; c = c->next) {
      if (handle >= c->base && handle < c->base + int32_t(N)) {
        c->ids.Release(handle - c->base);
        return;
      }
    }
  }

  // Every chunk (item destructors run).
  void FreeAll() {
    while (Chunk* c = head_) {
      head_ = c->next;
      for (uint32_t i = 0; i < N; ++i) c->Item(i)->~T();
      IdBlock_Destruct(&c->ids);
      delete c;
    }
  }

  // Calls fn(handle, item) for every allocated item: chunk by chunk, from
  // the last allocated index down.
  template <typename Fn>
  void ForEach(Fn fn) {
    for (Chunk* c = head_; c; c = c->next) {
      for (int32_t k = c->ids.used - 1; k >= 0; --k) {
        if (k >= c->ids.used) continue;  // fn freed more than its own
        const int32_t i = c->ids.ids[k];
        fn(c->base + i, c->Item(uint32_t(i)));
      }
    }
  }

  Chunk* Head() const { return head_; }

 private:
  int32_t Renew(Chunk* c, uint32_t i) {
    T* item = c->Item(i);
    item->~T();
    new (item) T;
    return c->base + int32_t(i);
  }
  int32_t FreeBase() const {
    for (int32_t base = 0;; base += int32_t(N)) {
      bool used = false;
      for (Chunk* c = head_; c; c = c->next) used = used || c->base == base;
      if (!used) return base;
    }
  }
  Chunk* head_ = nullptr;
};
