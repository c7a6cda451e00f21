/*
 * Manages array storage in two ways: the ArrayRaw functions shift plain records as bytes, while
 * the templates handle RuleEntry objects one by one because each owns a nested array. The exported
 * RuleEntryArray functions only pick the template instance for ints or pairs. Inserts and appends
 * never grow the storage, so a reserve has to come first.
 */
#include "foundation/containers/array.h"

#include <new>
#include <utility>

bool ArrayRaw_Reserve(Allocator* allocator, void** items, uint32_t* capacity, uint32_t count, uint64_t elementSize,
                      uint32_t n) {
  if (*capacity >= n) return true;
  void* fresh = Allocator_AllocArray(allocator, elementSize, n);
  // The old block is freed only after the copy, so a failed allocation leaves the items and
  // capacity as they were.
  if (!fresh) return false;
  if (count) std::memcpy(fresh, *items, uint64_t(count) * elementSize);
  Allocator_FreeArray(allocator, *items);
  *items = fresh;
  *capacity = n;
  return true;
}

void* ArrayRaw_InsertAt(void* items, uint32_t capacity, uint32_t* count, uint64_t elementSize, uint32_t index) {
  if (*count >= capacity || index > *count) return nullptr;
  uint8_t* base = static_cast<uint8_t*>(items);
  // With count 5, index 2 and 4-byte elements, 12 bytes move from offset 8 to offset 12. The
  // ranges overlap, hence memmove; index equal to count moves nothing and amounts to an append.
  std::memmove(base + (uint64_t(index) + 1) * elementSize, base + uint64_t(index) * elementSize,
               uint64_t(*count - index) * elementSize);
  ++*count;
  return base + uint64_t(index) * elementSize;
}

namespace {

template <class N>
bool ReserveEntries(Array<RuleEntry<N>>& a, uint32_t n) {
  if (a.capacity >= n) return true;
  auto* fresh = static_cast<RuleEntry<N>*>(Allocator_AllocArray(a.allocator, sizeof(RuleEntry<N>), n));
  if (!fresh) return false;
  for (uint32_t i = 0; i < a.count; ++i) {
    // The move takes over the nested storage and leaves the old entry empty, so destroying it
    // releases no nested items.
    new (&fresh[i]) RuleEntry<N>(std::move(a.items[i]));
    a.items[i].~RuleEntry<N>();
  }
  Allocator_FreeArray(a.allocator, a.items);
  a.items = fresh;
  a.capacity = n;
  return true;
}

template <class N>
bool AppendEntryCopy(Array<RuleEntry<N>>& a, const RuleEntry<N>& entry) {
  if (a.count >= a.capacity) return false;
  RuleEntry<N>* slot = new (&a.items[a.count]) RuleEntry<N>();
  slot->key = entry.key;
  slot->value = entry.value;
  if (!Array_CopyConstruct(slot->nested, entry.nested)) {
    // The count is not raised yet, so no later clear would reach this slot; it has to be destroyed
    // here.
    slot->~RuleEntry<N>();
    return false;
  }
  ++a.count;
  return true;
}

template <class N>
void ClearEntries(Array<RuleEntry<N>>& a) {
  for (uint32_t i = 0; i < a.count; ++i) a.items[i].~RuleEntry<N>();
  a.count = 0;
}

template <class N>
bool CopyEntries(Array<RuleEntry<N>>& dst, const Array<RuleEntry<N>>& src) {
  if (&dst == &src) return true;
  dst.Release();
  dst.allocator = src.allocator;
  // With the source's full capacity reserved, an append below can fail only on its nested copy.
  if (!ReserveEntries(dst, src.capacity)) return false;
  for (uint32_t i = 0; i < src.count; ++i) {
    if (!AppendEntryCopy(dst, src.items[i])) {
      ClearEntries(dst);
      return false;
    }
  }
  return true;
}

}  // namespace

bool RuleEntryArray_Reserve(IntRuleEntryArray& a, uint32_t n) { return ReserveEntries(a, n); }
bool RuleEntryArray_Reserve(PairRuleEntryArray& a, uint32_t n) { return ReserveEntries(a, n); }
bool RuleEntryArray_AppendCopy(IntRuleEntryArray& a, const RuleEntry<int32_t>& e) { return AppendEntryCopy(a, e); }
bool RuleEntryArray_AppendCopy(PairRuleEntryArray& a, const RuleEntry<U32Pair>& e) { return AppendEntryCopy(a, e); }
void RuleEntryArray_ClearItems(IntRuleEntryArray& a) { ClearEntries(a); }
void RuleEntryArray_ClearItems(PairRuleEntryArray& a) { ClearEntries(a); }
bool RuleEntryArray_CopyConstruct(IntRuleEntryArray& dst, const IntRuleEntryArray& src) { return CopyEntries(dst, src); }
bool RuleEntryArray_CopyConstruct(PairRuleEntryArray& dst, const PairRuleEntryArray& src) {
  return CopyEntries(dst, src);
}
