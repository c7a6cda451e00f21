// The engine's array: a count of live elements inside a reserved capacity.
// It never grows by itself: the owner reserves room (exactly, by a step, or
// by doubling, as it sees fit) and an append into a full array is dropped.
// Memory comes from the array's allocator, or the aligned heap when it has
// none. Elements are plain records moved bitwise; the rule entries, which own
// a nested array, have operations of their own below.
//
//   IntArray ids;
//   if (!Array_ReserveInt(ids, ids.count + 8)) return false;  // reserve first
//   Array_Append(ids, 42);                                    // then append
//
// Arrays are not copied implicitly: use the CopyConstruct and Assign
// operations, which report a failed allocation.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/memory/allocator.h"

template <class T>
struct Array {
  Allocator* allocator = nullptr;  // null = aligned heap
  uint32_t capacity = 0;           // elements reserved
  uint32_t count = 0;              // elements in use
  T* items = nullptr;              // null while capacity is 0

  Array() = default;
  explicit Array(Allocator* a) : allocator(a) {}
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  Array(Array&& other) noexcept { Steal(other); }
  Array& operator=(Array&& other) noexcept {
    if (this != &other) {
      Release();
      Steal(other);
    }
    return *this;
  }
  ~Array() { Release(); }

  T& operator[](uint32_t i) { return items[i]; }
  const T& operator[](uint32_t i) const { return items[i]; }
  T* begin() { return items; }
  T* end() { return items + count; }
  const T* begin() const { return items; }
  const T* end() const { return items + count; }

  // Destroys the live elements and releases the storage.
  void Release() {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (uint32_t i = 0; i < count; ++i) items[i].~T();
    }
    Allocator_FreeArray(allocator, items);
    items = nullptr;
    capacity = 0;
    count = 0;
  }

 private:
  void Steal(Array& other) {
    allocator = other.allocator;
    capacity = other.capacity;
    count = other.count;
    items = other.items;
    other.capacity = 0;
    other.count = 0;
    other.items = nullptr;
  }
};

// Key/value pair of two u32 (8 bytes).
struct U32Pair {
  uint32_t key;
  uint32_t value;
};

// 32-byte record that owns a nested array of ints or pairs. `value` is a
// u32 for some record kinds and the bits of a float for others.
template <class N>
struct RuleEntry {
  uint32_t key = 0;
  uint32_t value = 0;
  Array<N> nested;
};

using ByteArray = Array<uint8_t>;
using IntArray = Array<int32_t>;
using FloatArray = Array<float>;
using PairArray = Array<U32Pair>;
using IntRuleEntryArray = Array<RuleEntry<int32_t>>;
using PairRuleEntryArray = Array<RuleEntry<U32Pair>>;
static_assert(sizeof(RuleEntry<int32_t>) == 32 && sizeof(RuleEntry<U32Pair>) == 32);

// Shared core of the plain-record arrays, on the raw fields. Reserve leaves
// everything as it was when the allocation fails.
bool ArrayRaw_Reserve(Allocator* allocator, void** items, uint32_t* capacity, uint32_t count, uint64_t elementSize,
                      uint32_t n);
// Opens a hole of one element at `index` and returns its address, or null
// when the array is full or index > count.
void* ArrayRaw_InsertAt(void* items, uint32_t capacity, uint32_t* count, uint64_t elementSize, uint32_t index);

// ---- plain records (bitwise copy) ----

// Makes capacity at least n; true when it is. On failure nothing changes.
template <class T>
bool Array_Reserve(Array<T>& a, uint32_t n) {
  static_assert(std::is_trivially_copyable_v<T>, "records with owned members have their own operations");
  void* items = a.items;
  if (!ArrayRaw_Reserve(a.allocator, &items, &a.capacity, a.count, sizeof(T), n)) return false;
  a.items = static_cast<T*>(items);
  return true;
}

// Stores value at index (index <= count), moving later elements up; the
// stored element's address, or null when full or out of range.
template <class T>
T* Array_InsertAt(Array<T>& a, uint32_t index, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>, "records with owned members have their own operations");
  T copy = value;  // value may live inside the array
  void* slot = ArrayRaw_InsertAt(a.items, a.capacity, &a.count, sizeof(T), index);
  if (!slot) return nullptr;
  std::memcpy(slot, &copy, sizeof(T));
  return static_cast<T*>(slot);
}

// Appends when there is room; a value that does not fit is dropped (false).
template <class T>
bool Array_Append(Array<T>& a, const T& value) {
  if (a.count >= a.capacity) return false;
  a.items[a.count++] = value;
  return true;
}

// The position the array gives when nothing could be appended.
template <class T>
uint32_t Array_InvalidPosition(const Array<T>& a) {
  return a.capacity;
}

// Appends n zero elements and returns the index of the first, or the
// invalid position (the capacity) when n is 0 or they do not all fit.
template <class T>
uint32_t Array_AppendZeroed(Array<T>& a, uint32_t n) {
  static_assert(std::is_trivially_copyable_v<T>, "plain records only");
  if (n == 0 || uint64_t(a.count) + n > a.capacity) return Array_InvalidPosition(a);
  uint32_t first = a.count;
  std::memset(static_cast<void*>(a.items + first), 0, uint64_t(n) * sizeof(T));
  a.count += n;
  return first;
}

// Count 0, storage released, capacity 0. This is also the release of an
// array held inside a record: the allocator's FreeArray reports nothing, so
// there is no separate form that returns its result.
template <class T>
void Array_Free(Array<T>& a) {
  a.Release();
}

// Removes the element at index, moving later ones down; false when out of
// range.
template <class T>
bool Array_RemoveAt(Array<T>& a, uint32_t index) {
  static_assert(std::is_trivially_copyable_v<T>, "plain records only");
  if (index >= a.count) return false;
  std::memmove(static_cast<void*>(a.items + index), a.items + index + 1, uint64_t(a.count - index - 1) * sizeof(T));
  --a.count;
  return true;
}

// dst (emptied first) takes src's allocator, reserves src's capacity and
// receives every element. False, with dst empty, when the reserve fails.
template <class T>
bool Array_CopyConstruct(Array<T>& dst, const Array<T>& src) {
  if (&dst == &src) return true;
  dst.Release();
  dst.allocator = src.allocator;
  if (!Array_Reserve(dst, src.capacity)) return false;
  if (src.count) std::memcpy(static_cast<void*>(dst.items), src.items, uint64_t(src.count) * sizeof(T));
  dst.count = src.count;
  return true;
}

// dst keeps its allocator; its elements are replaced by src's. Assigning an
// array to itself changes nothing. False (dst then empty) when the reserve
// fails.
template <class T>
bool Array_Assign(Array<T>& dst, const Array<T>& src) {
  if (&dst == &src) return true;
  dst.count = 0;
  if (!Array_Reserve(dst, src.capacity)) return false;
  if (src.count) std::memcpy(static_cast<void*>(dst.items), src.items, uint64_t(src.count) * sizeof(T));
  dst.count = src.count;
  return true;
}

// ---- the named operations of each element type ----

inline bool Array_ReserveByte(ByteArray& a, uint32_t n) { return Array_Reserve(a, n); }
inline bool Array_ReserveInt(IntArray& a, uint32_t n) { return Array_Reserve(a, n); }
inline bool Array_ReserveFloat(FloatArray& a, uint32_t n) { return Array_Reserve(a, n); }
inline bool PairArray_Reserve(PairArray& a, uint32_t n) { return Array_Reserve(a, n); }
template <class T>
bool Array_Reserve12Byte(Array<T>& a, uint32_t n) {
  static_assert(sizeof(T) == 12);
  return Array_Reserve(a, n);
}
template <class T>
bool Array_Reserve24Byte(Array<T>& a, uint32_t n) {
  static_assert(sizeof(T) == 24);
  return Array_Reserve(a, n);
}
// 8-byte values and pointers.
template <class T>
bool Array_ReservePtr(Array<T>& a, uint32_t n) {
  static_assert(sizeof(T) == 8);
  return Array_Reserve(a, n);
}
template <class T>
bool Array_ReserveObjPtr(Array<T*>& a, uint32_t n) {
  return Array_Reserve(a, n);
}

inline uint8_t* Array_InsertByteAt(ByteArray& a, uint32_t index, uint8_t v) { return Array_InsertAt(a, index, v); }
inline int32_t* Array_InsertIntAt(IntArray& a, uint32_t index, int32_t v) { return Array_InsertAt(a, index, v); }
inline float* Array_InsertFloatAt(FloatArray& a, uint32_t index, float v) { return Array_InsertAt(a, index, v); }
template <class T>
T* Array_Insert12ByteAt(Array<T>& a, uint32_t index, const T& v) {
  static_assert(sizeof(T) == 12);
  return Array_InsertAt(a, index, v);
}

inline bool IntArray_CopyConstruct(IntArray& dst, const IntArray& src) { return Array_CopyConstruct(dst, src); }
inline bool IntArray_Assign(IntArray& dst, const IntArray& src) { return Array_Assign(dst, src); }
inline bool PairArray_CopyConstruct(PairArray& dst, const PairArray& src) { return Array_CopyConstruct(dst, src); }
template <class T>
bool ObjPtrArray_CopyConstruct(Array<T*>& dst, const Array<T*>& src) {
  return Array_CopyConstruct(dst, src);
}

// ---- rule entries (records owning a nested array) ----

// Reserve moves the nested arrays into the new storage (no allocation per
// element, so it cannot fail half-way).
bool RuleEntryArray_Reserve(IntRuleEntryArray& a, uint32_t n);
bool RuleEntryArray_Reserve(PairRuleEntryArray& a, uint32_t n);
// Appends a copy of `entry` (its nested array deep-copied); false when the
// array is full or the nested copy cannot be allocated (nothing appended).
bool RuleEntryArray_AppendCopy(IntRuleEntryArray& a, const RuleEntry<int32_t>& entry);
bool RuleEntryArray_AppendCopy(PairRuleEntryArray& a, const RuleEntry<U32Pair>& entry);
// Frees every element's nested array and sets the count to 0 (capacity kept).
void RuleEntryArray_ClearItems(IntRuleEntryArray& a);
void RuleEntryArray_ClearItems(PairRuleEntryArray& a);
// Deep copy; false (dst then empty) when any allocation fails.
bool RuleEntryArray_CopyConstruct(IntRuleEntryArray& dst, const IntRuleEntryArray& src);
bool RuleEntryArray_CopyConstruct(PairRuleEntryArray& dst, const PairRuleEntryArray& src);
