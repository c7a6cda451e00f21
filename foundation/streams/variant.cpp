/*
 * Creates, compares, copies and streams small typed values that live in pooled blocks and are
 * owned through one-pointer holders. Each value is built by Variant_New and destroyed by
 * Variant_Delete; the setters and Variant_Assign rewrite a held object in place while its type
 * stays the same. Reading runs from Variant_Read through ReadVersioned to ReadPayload, which calls
 * ReadArray for arrays, and that calls ReadVersioned again per element. The per-thread flag
 * t_variantArrayDropped carries an array allocation failure from any depth back to Variant_Read.
 * Writing mirrors the same layout recursively.
 */
#include "foundation/streams/variant.h"

#include <new>

#include "foundation/memory/allocator.h"
#include "foundation/memory/block_pool.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"

// ---- Pools -----------------------------------------------------------------

// Values live in the shared pools of their size class (24-byte values in
// the 32-byte pool); a value is never released into the heap.
static void* VariantPool_Alloc(uint32_t size) { return BlockPool_Alloc(BlockPool_ForSize(size <= 16 ? 16 : 32)); }

// The pool is looked up again from the size, so the size must lead to the pool the block was drawn
// from. When no pool serves the size, nothing is returned.
static void VariantPool_Free(void* block, uint32_t size) {
  if (BlockPool* pool = BlockPool_ForSize(size)) BlockPool_Free(pool, block);
}

static void Variant_Report(const char* text) { Log_Printf("%s\n", text); }

// Builds a T in a pool block by placement new, forwarding the arguments. Without a block no
// constructor runs and the answer is null, which callers store as an empty holder or test for.
template <typename T, typename... A>
static T* Variant_New(A&&... args) {
  // VariantPool_Alloc asks for 32 bytes for anything above 16, so a larger class would be
  // constructed past the end of its block.
  static_assert(sizeof(T) <= 32, "typed values fit the 32-byte pool");
  void* block = VariantPool_Alloc(uint32_t(sizeof(T)));
  return block ? new (block) T(static_cast<A&&>(args)...) : nullptr;
}

void Variant_Delete(Variant* value) {
  if (!value) return;
  // Size() is virtual, so it must be asked while the object still exists; after the destructor the
  // block is raw memory and its pool could no longer be chosen.
  const uint32_t size = value->Size();
  // The virtual destructor runs the derived part first, which for an array value deletes its
  // elements and frees its slots before the block itself goes back.
  value->~Variant();
  VariantPool_Free(value, size);
}

// Clearing the pointer makes a second release harmless: Variant_Delete ignores null.
void VariantPtr_Release(VariantPtr* holder) {
  if (!holder) return;
  Variant_Delete(holder->value);
  holder->value = nullptr;
}

// ---- Payload comparisons ---------------------------------------------------

static bool PayloadEquals(int32_t a, int32_t b) { return a == b; }
static bool PayloadEquals(uint32_t a, uint32_t b) { return a == b; }
static bool PayloadEquals(int16_t a, int16_t b) { return a == b; }
static bool PayloadEquals(uint8_t a, uint8_t b) { return a == b; }
// Plain float comparison, here and in the vector overloads: 0.0 equals -0.0, and a NaN makes a
// value unequal even to its own clone.
static bool PayloadEquals(float a, float b) { return a == b; }
static bool PayloadEquals(const VariantVec3& a, const VariantVec3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
static bool PayloadEquals(const VariantVec4& a, const VariantVec4& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
static bool PayloadEquals(const VariantWords2& a, const VariantWords2& b) { return a.a == b.a && a.b == b.b; }
static bool PayloadEquals(const VariantWords3& a, const VariantWords3& b) {
  return a.a == b.a && a.b == b.b && a.c == b.c;
}
// A hash pair is identified by its name hash; the second word is not compared.
static bool PayloadEquals(const VariantHashPairData& a, const VariantHashPairData& b) { return a.hash == b.hash; }
static bool PayloadEquals(const VariantEntityRefData& a, const VariantEntityRefData& b) {
  return a.guid == b.guid && a.second == b.second;
}
// Both words count here, unlike the hash pair, where a difference in the second word alone still
// compares equal.
static bool PayloadEquals(const VariantTaggedIntData& a, const VariantTaggedIntData& b) {
  return a.value == b.value && a.tag == b.tag;
}

// ---- Value classes ---------------------------------------------------------

template <int32_t kId, typename P>
uint32_t VariantValue<kId, P>::Size() const {
  // Rounds the object size up to its class: a pointer-sized vtable slot plus a 4-byte Int gives
  // 16, while the same slot plus 12 bytes of Vec3 gives 20, padded to 24.
  return sizeof(VariantValue) <= 16 ? 16 : sizeof(VariantValue) <= 24 ? 24 : 32;
}

template <int32_t kId, typename P>
Variant* VariantValue<kId, P>::Clone() const {
  return Variant_New<VariantValue>(payload);
}

// The type test must stand first, since the cast to this class is valid only once the ids agree;
// && keeps the payload from being looked at otherwise.
template <int32_t kId, typename P>
bool VariantValue<kId, P>::Equals(const Variant& other) const {
  return other.TypeId() == kId && PayloadEquals(payload, static_cast<const VariantValue&>(other).payload);
}

// The cast is unchecked, so the caller compares type ids beforehand, as Variant_Assign does. The
// whole payload is copied, including a hash pair's uncompared second word.
template <int32_t kId, typename P>
void VariantValue<kId, P>::CopyFrom(const Variant& other) {
  payload = static_cast<const VariantValue&>(other).payload;
}

// The member templates above are defined in this source and the header declares the instances
// extern, so a new value type needs its line here as well as an alias and an extern line there, or
// it fails to link.
template class VariantValue<kVariantType_Int, int32_t>;
template class VariantValue<kVariantType_Float, float>;
template class VariantValue<kVariantType_Bool, uint8_t>;
template class VariantValue<kVariantType_Vec3, VariantVec3>;
template class VariantValue<kVariantType_BlueprintRef, VariantWords2>;
template class VariantValue<kVariantType_BlueprintAttribRef, VariantWords3>;
template class VariantValue<kVariantType_Int16, int16_t>;
template class VariantValue<kVariantType_Int8, uint8_t>;
template class VariantValue<kVariantType_UInt32, uint32_t>;
template class VariantValue<kVariantType_HashPair, VariantHashPairData>;
template class VariantValue<kVariantType_ValueRef, VariantWords2>;
template class VariantValue<kVariantType_EntityRef, VariantEntityRefData>;
template class VariantValue<kVariantType_Vec4, VariantVec4>;
template class VariantValue<kVariantType_TaggedInt, VariantTaggedIntData>;

// These sizes assume 8-byte pointers: 8 bytes of vtable pointer plus a payload of 1 to 8 bytes,
// padded to 16. They pin the size classes that allocation and release depend on.
static_assert(sizeof(VariantInt) == 16 && sizeof(VariantFloat) == 16 && sizeof(VariantBool) == 16);
static_assert(sizeof(VariantHashPair) == 16 && sizeof(VariantEntityRef) == 16 && sizeof(VariantBlueprintRef) == 16);
static_assert(sizeof(VariantVec3Value) == 24 && sizeof(VariantVec4Value) == 24 &&
              sizeof(VariantBlueprintAttribRef) == 24);
// VariantArrayValue::Size() returns a literal 32 instead of computing it, so this keeps the two in
// step: 8 for the vtable pointer, 8 allocator, 4 capacity, 4 count, 8 items.
static_assert(sizeof(VariantArrayValue) == 32);

// Nested arrays unwind by recursion: freeing the slots deletes each element, whose own destructor
// does the same.
VariantArrayValue::~VariantArrayValue() { VariantArray_Free(&payload); }

// A deep copy: the new value starts with an empty payload, then takes over the source's allocator
// and clones of its elements. Null means there was no block for the array value itself.
Variant* VariantArrayValue::Clone() const {
  VariantArrayValue* copy = Variant_New<VariantArrayValue>();
  if (copy) VariantArray_CopyConstruct(&copy->payload, &payload);
  return copy;
}

bool VariantArrayValue::Equals(const Variant& other) const {
  return other.TypeId() == kTypeId && VariantArray_Equals(&payload, &static_cast<const VariantArrayValue&>(other).payload);
}

// The destination keeps its own allocator, and its slot storage too if that is large enough; its
// old elements are deleted.
void VariantArrayValue::CopyFrom(const Variant& other) {
  VariantArray_Assign(&payload, &static_cast<const VariantArrayValue&>(other).payload);
}

// ---- Arrays ----------------------------------------------------------------

bool VariantArray_Reserve(VariantArray* array, uint32_t n) {
  // Capacity never shrinks here: asking for 3 slots with 4 present changes nothing. Asking for 0
  // on a new array succeeds with items still null.
  if (array->capacity >= n) return true;
  // The new slots are obtained before the old ones are touched, which is what leaves the array
  // intact on failure. Exactly n slots are requested, with no spare room added.
  VariantPtr* items = static_cast<VariantPtr*>(Allocator_AllocArray(array->allocator, sizeof(VariantPtr), n));
  if (!items) return false;
  // The holders own their values, so moving the pointers moves the values.
  for (uint32_t i = 0; i < array->count; ++i) items[i] = array->items[i];
  // Slots past count start out null, so they hold no stray pointers.
  for (uint32_t i = array->count; i < n; ++i) items[i].value = nullptr;
  // Just the pointer storage is freed. The values now belong to the new slots, so releasing the
  // old holders here would delete live objects.
  Allocator_FreeArray(array->allocator, array->items);
  array->items = items;
  array->capacity = n;
  return true;
}

// Never grows the array, so room must be reserved first. A null value is accepted and counts as an
// empty element; on false the caller still owns the value.
bool VariantArray_Append(VariantArray* array, Variant* value) {
  if (array->count >= array->capacity) return false;
  array->items[array->count++].value = value;
  return true;
}

// Deletes the elements but keeps the slots and capacity, so the array can be refilled without
// another allocation.
void VariantArray_ClearItems(VariantArray* array) {
  for (uint32_t i = 0; i < array->count; ++i) VariantPtr_Release(&array->items[i]);
  array->count = 0;
}

// The allocator field is left in place, so the array can be reserved and filled again afterwards.
void VariantArray_Free(VariantArray* array) {
  VariantArray_ClearItems(array);
  Allocator_FreeArray(array->allocator, array->items);
  array->items = nullptr;
  array->capacity = 0;
}

void VariantArray_Assign(VariantArray* dst, const VariantArray* src) {
  // Without this test a self-assignment would delete its own source in the next step.
  if (dst == src) return;
  // Clearing before reserving means that a reallocation has no old elements to move. It also means
  // that a failed reserve leaves dst empty, not with its former contents.
  VariantArray_ClearItems(dst);
  if (!VariantArray_Reserve(dst, src->capacity)) return;
  for (uint32_t i = 0; i < src->count && dst->count < dst->capacity; ++i) {
    const Variant* v = src->items[i].value;
    // Empty slots are copied as empty slots, so element positions match the source. A clone that
    // gets no block also becomes null.
    dst->items[dst->count++].value = v ? v->Clone() : nullptr;
  }
}

// The fields of dst are overwritten without releasing anything, so dst must not own elements or
// slots yet. VariantArrayValue::Clone passes a freshly constructed payload.
void VariantArray_CopyConstruct(VariantArray* dst, const VariantArray* src) {
  *dst = VariantArray{src->allocator, 0, 0, nullptr};
  VariantArray_Assign(dst, src);
}

// Compares element by element in order; capacity and allocator play no part.
bool VariantArray_Equals(const VariantArray* a, const VariantArray* b) {
  if (a->count != b->count) return false;
  for (uint32_t i = 0; i < a->count; ++i) {
    const Variant* x = a->items[i].value;
    const Variant* y = b->items[i].value;
    // With at least one side empty, the elements match only when both are null; this also guards
    // the dereferences below.
    if (!x || !y) {
      if (x != y) return false;
      continue;
    }
    if (!x->Equals(*y)) return false;
  }
  return true;
}

// ---- Holders ---------------------------------------------------------------

void Variant_Assign(VariantPtr* dst, const VariantPtr* src) {
  // Covers two empty holders as well as a shared object, which the delete further down would
  // otherwise destroy before it was cloned.
  if (dst->value == src->value) return;
  // Same type on both sides: the payload is rewritten and the object stays at its address, so
  // pointers to it remain valid.
  if (dst->value && src->value && dst->value->TypeId() == src->value->TypeId()) {
    dst->value->CopyFrom(*src->value);
    return;
  }
  Variant_Delete(dst->value);
  dst->value = src->value ? src->value->Clone() : nullptr;
}

// The held value as T, reused; or a fresh T replacing whatever was held.
template <typename T>
static T* Holder_Take(VariantPtr* holder, const decltype(T::payload)& payload) {
  // When the type matches, the object and its address survive and only the payload changes.
  if (T* same = Variant_Cast<T>(holder->value)) {
    same->payload = payload;
    return same;
  }
  // The payload reference is read after this delete, so it must not refer into the held value. The
  // setters pass their own parameters or temporaries.
  Variant_Delete(holder->value);
  T* fresh = Variant_New<T>(payload);
  // Stored even when null, since the old pointer is dangling by now.
  holder->value = fresh;
  return fresh;
}

void VariantPtr_SetInt(VariantPtr* holder, int32_t value) { Holder_Take<VariantInt>(holder, value); }
void VariantPtr_SetFloat(VariantPtr* holder, float value) { Holder_Take<VariantFloat>(holder, value); }
// Normalised to 0 or 1, because PayloadEquals compares the raw byte and two true values must
// match.
void VariantPtr_SetBool(VariantPtr* holder, bool value) { Holder_Take<VariantBool>(holder, uint8_t(value ? 1 : 0)); }
void VariantPtr_SetVec3(VariantPtr* holder, float x, float y, float z) {
  Holder_Take<VariantVec3Value>(holder, VariantVec3{x, y, z});
}
void VariantPtr_SetVec4(VariantPtr* holder, float x, float y, float z, float w) {
  Holder_Take<VariantVec4Value>(holder, VariantVec4{x, y, z, w});
}
void VariantPtr_SetHashPair(VariantPtr* holder, uint32_t hash, uint32_t second) {
  Holder_Take<VariantHashPair>(holder, VariantHashPairData{hash, second});
}
void VariantPtr_SetEntityRef(VariantPtr* holder, uint32_t guid, uint32_t second) {
  Holder_Take<VariantEntityRef>(holder, VariantEntityRefData{guid, second});
}
void VariantPtr_SetBlueprintRef(VariantPtr* holder, uint32_t word0, uint32_t word1) {
  Holder_Take<VariantBlueprintRef>(holder, VariantWords2{word0, word1});
}
void VariantPtr_SetUInt32(VariantPtr* holder, uint32_t value) { Holder_Take<VariantUInt32>(holder, value); }
void VariantPtr_SetTaggedInt(VariantPtr* holder, int32_t value, uint32_t tag) {
  Holder_Take<VariantTaggedInt>(holder, VariantTaggedIntData{value, tag});
}
// Type 13 is VariantValueRef; both of its words start at zero.
void VariantPtr_SetType13Default(VariantPtr* holder) { Holder_Take<VariantValueRef>(holder, VariantWords2{0, 0}); }
void VariantPtr_SetBlueprintAttribRefDefault(VariantPtr* holder) {
  Holder_Take<VariantBlueprintAttribRef>(holder, VariantWords3{0, 0, 0});
}

// The pointer leads into the held object, so it lasts until the value is released or replaced by
// another type; setting a new Vec3 changes the floats behind it.
const float* Variant_AsVec3(const VariantPtr* holder) {
  const VariantVec3Value* v = Variant_Cast<VariantVec3Value>(holder->value);
  return v ? &v->payload.x : nullptr;
}

const uint8_t* Variant_AsBool(const VariantPtr* holder) {
  const VariantBool* v = Variant_Cast<VariantBool>(holder->value);
  return v ? &v->payload : nullptr;
}

// Entries before the failing one have already been written: for Int 2, Float 0.5, Bool, out
// receives 2.0 and 0.5 and the answer is false. With n of 0 the answer is true.
bool Variant_ToFloats(const VariantPtr* holders, float* out, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const Variant* v = holders[i].value;
    if (const VariantInt* iv = Variant_Cast<VariantInt>(v)) {
      // A float holds integers exactly up to 2^24 in magnitude; larger ones may be rounded.
      out[i] = float(iv->payload);
    } else if (const VariantFloat* fv = Variant_Cast<VariantFloat>(v)) {
      out[i] = fv->payload;
    } else {
      return false;
    }
  }
  return true;
}

// ---- Stream form -----------------------------------------------------------

namespace {

// Reads exactly len bytes. Inside a chunk the read may not pass the chunk's
// end (the stream then fails); outside one it must simply be delivered.
bool ReadExact(ChunkReader* r, void* dst, uint32_t len) {
  // A failed stream stays refused, so one short read inside a chunk also ends the reads that
  // follow it.
  if (r->state == kChunkFailed) return false;
  if (r->state == kChunkInside) return ChunkReader_ReadChecked(r, dst, len);
  return r->Read(len, dst) == len;
}

// Words are cleared first, so the buffer is defined even when the read is refused. They are then
// taken as raw bytes in one read, n * 4 in total.
bool ReadWords(ChunkReader* r, uint32_t* words, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) words[i] = 0;
  return ReadExact(r, words, n * 4);
}

// Bytes an array of `count` elements needs at least: each element carries
// its own version word (a later version carries nothing else).
constexpr uint64_t kMinElementBytes = 4;
// Outside a chunk there is no end to bound a count by; this caps it instead.
constexpr uint32_t kMaxUnboundedCount = 1u << 16;

// Declared ahead because the calls form a cycle: ReadPayload calls ReadArray, which calls
// ReadVersioned, which calls ReadPayload.
bool ReadArray(VariantPtr* holder, ChunkReader* r, uint32_t depth);


// Reads the payload of `type` into the empty holder. Unknown types carry
// nothing. False when the stream ended early or an array was refused.
bool ReadPayload(VariantPtr* holder, ChunkReader* r, uint32_t type, uint32_t version, uint32_t depth) {
  // Shared scratch for the word-based types; three words suffice for the longest of them, the
  // BlueprintAttribRef.
  uint32_t w[3] = {};
  switch (type) {
    case kVariantType_Int:
      if (!ReadWords(r, w, 1)) return false;
      VariantPtr_SetInt(holder, int32_t(w[0]));
      return true;
    case kVariantType_Float: {
      float f = 0;
      if (!ReadExact(r, &f, 4)) return false;
      VariantPtr_SetFloat(holder, f);
      return true;
    }
    case kVariantType_Bool: {
      uint8_t b = 0;
      if (!ReadExact(r, &b, 1)) return false;
      VariantPtr_SetBool(holder, b != 0);
      return true;
    }
    case kVariantType_Int8: {
      uint8_t b = 0;
      if (!ReadExact(r, &b, 1)) return false;
      // Assigned directly without deleting a previous value, which is why the holder must arrive
      // empty; the same holds for the other direct assignments below.
      holder->value = Variant_New<VariantInt8>(b);
      return true;
    }
    case kVariantType_LegacyHash:
      if (!ReadWords(r, w, 1)) return false;
      // The single stored word becomes a full HashPair, so a later Variant_Write emits it as type
      // 12 with two words.
      VariantPtr_SetHashPair(holder, w[0], 0);
      return true;
    case kVariantType_Vec3: {
      float f[3] = {};
      if (!ReadExact(r, f, 12)) return false;
      VariantPtr_SetVec3(holder, f[0], f[1], f[2]);
      return true;
    }
    case kVariantType_BlueprintRef:
      if (!ReadWords(r, w, 2)) return false;
      VariantPtr_SetBlueprintRef(holder, w[0], w[1]);
      return true;
    case kVariantType_BlueprintAttribRef:
      if (!ReadWords(r, w, 3)) return false;
      holder->value = Variant_New<VariantBlueprintAttribRef>(VariantWords3{w[0], w[1], w[2]});
      return true;
    case kVariantType_Int16: {
      int16_t s = 0;
      if (!ReadExact(r, &s, 2)) return false;
      holder->value = Variant_New<VariantInt16>(s);
      return true;
    }
    case kVariantType_UInt32:
      if (!ReadWords(r, w, 1)) return false;
      VariantPtr_SetUInt32(holder, w[0]);
      return true;
    case kVariantType_HashPair:
      if (!ReadWords(r, w, 2)) return false;
      // Applies to version 0 alone: a stored pair (h, 1) is held as (h, kVariantLegacyHashSecond),
      // while in version 1 a second word of 1 is kept as it is.
      if (version == 0 && w[1] == 1) w[1] = kVariantLegacyHashSecond;
      VariantPtr_SetHashPair(holder, w[0], w[1]);
      return true;
    case kVariantType_ValueRef:
      if (!ReadWords(r, w, 2)) return false;
      holder->value = Variant_New<VariantValueRef>(VariantWords2{w[0], w[1]});
      return true;
    case kVariantType_EntityRef:
      if (!ReadWords(r, w, 2)) return false;
      VariantPtr_SetEntityRef(holder, w[0], w[1]);
      return true;
    case kVariantType_Vec4: {
      float f[4] = {};
      if (!ReadExact(r, f, 16)) return false;
      VariantPtr_SetVec4(holder, f[0], f[1], f[2], f[3]);
      return true;
    }
    case kVariantType_TaggedInt:
      if (!ReadWords(r, w, 2)) return false;
      VariantPtr_SetTaggedInt(holder, int32_t(w[0]), w[1]);
      return true;
    case kVariantType_Array:
      // The outermost array is read at depth 1, so sixteen nested levels pass the limit and a
      // seventeenth is refused.
      return ReadArray(holder, r, depth + 1);
    default:
      // 0, 1, 15 and 19 or above carry nothing.
      return true;
  }
}

// Reads a versioned value; the holder is already empty.
bool ReadVersioned(VariantPtr* holder, ChunkReader* r, uint32_t depth) {
  uint32_t version = 0;
  if (!ReadWords(r, &version, 1)) return false;
  // A later version succeeds with an empty holder after consuming just this one word; the type id
  // is not read.
  if (version > 1) return true;
  uint32_t type = 0;
  if (!ReadWords(r, &type, 1)) return false;
  return ReadPayload(holder, r, type, version, depth);
}

// Set when an array value (at any depth) could not be had from its pool:
// the bytes were consumed, and Variant_Read refuses the whole value.
thread_local bool t_variantArrayDropped = false;

bool ReadArray(VariantPtr* holder, ChunkReader* r, uint32_t depth) {
  uint32_t count = 0;
  if (!ReadWords(r, &count, 1)) return false;
  if (depth > kVariantMaxArrayDepth) {
    Variant_Report("Variant_Read: arrays nested too deeply; value refused");
    return false;
  }
  // With 40 bytes left in the chunk at most 10 elements can follow, so a larger count is refused
  // before memory is reserved for it. Outside a chunk the cap is 65536.
  const uint64_t limit =
      r->state == kChunkInside ? ChunkReader_BytesLeft(r) / kMinElementBytes : uint64_t(kMaxUnboundedCount);
  if (count > limit) {
    Variant_Report("Variant_Read: array count larger than the data left; value refused");
    return false;
  }
  VariantArrayValue* array = Variant_New<VariantArrayValue>();
  if (!array) {
    // No block for the array: its elements are still read (into a
    // temporary, then dropped), so the stream stands after the value and
    // the next field is read from its own place; the value is refused.
    for (uint32_t i = 0; i < count; ++i) {
      // A fresh holder for each round, released before the result is looked at, so nothing leaks
      // whether the element was read or not.
      VariantPtr element{nullptr};
      const bool read = ReadVersioned(&element, r, depth);
      VariantPtr_Release(&element);
      if (!read) return false;
    }
    Variant_Report("Variant_Read: no block for an array value; its elements were read and dropped");
    t_variantArrayDropped = true;
    // True here means just that the stream position is right, which lets enclosing arrays read on;
    // the flag makes the final answer false.
    return true;
  }
  // Reserving the full count up front guarantees each append below a slot, which is why its result
  // is not tested.
  if (!VariantArray_Reserve(&array->payload, count)) {
    Variant_Delete(array);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    VariantPtr element{nullptr};
    if (!ReadVersioned(&element, r, depth)) {
      VariantPtr_Release(&element);
      // Deletes the elements gathered so far together with the array, so a half-read array never
      // reaches the holder.
      Variant_Delete(array);
      return false;
    }
    // Ownership passes to the array; the local holder has no destructor and simply goes away. An
    // element of unknown type is appended as null, so the count still matches the stream.
    VariantArray_Append(&array->payload, element.value);
  }
  holder->value = array;
  return true;
}

void WriteWords(ChunkReader* w, const uint32_t* words, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) ChunkWriter_WriteU32(w, words[i]);
}

}  // namespace

// The entry point for versioned values. Nested elements go through ReadVersioned instead, because
// coming back here would reset the flag and lose a failure already recorded.
bool Variant_Read(VariantPtr* holder, ChunkReader* reader) {
  VariantPtr_Release(holder);
  t_variantArrayDropped = false;
  // If the second of three inner arrays gets no block, the outer one is still read to its end with
  // an empty slot there; the flag then turns that success into a refusal and the outer array is
  // released below.
  if (ReadVersioned(holder, reader, 0) && !t_variantArrayDropped) return true;
  VariantPtr_Release(holder);
  return false;
}

// A null holder is written like an empty one, as the words 1 and 0, which Variant_Read turns back
// into an empty holder.
void Variant_Write(const VariantPtr* holder, ChunkReader* writer) {
  const Variant* v = holder ? holder->value : nullptr;
  const uint32_t type = v ? uint32_t(v->TypeId()) : 0;
  const uint32_t head[2] = {1, type};
  WriteWords(writer, head, 2);
  if (!v) return;
  // Each case must write what ReadPayload consumes for the same id, in the same order and width;
  // otherwise every field after it is read from the wrong place.
  switch (type) {
    case kVariantType_Int:
      ChunkWriter_WriteI32(writer, static_cast<const VariantInt*>(v)->payload);
      break;
    case kVariantType_Float:
      ChunkWriter_WriteF32(writer, static_cast<const VariantFloat*>(v)->payload);
      break;
    case kVariantType_Bool:
      ChunkWriter_WriteU8(writer, static_cast<const VariantBool*>(v)->payload);
      break;
    case kVariantType_Int8:
      ChunkWriter_WriteU8(writer, static_cast<const VariantInt8*>(v)->payload);
      break;
    case kVariantType_Vec3:
      ChunkWriter_WriteVec3(writer, &static_cast<const VariantVec3Value*>(v)->payload.x);
      break;
    case kVariantType_BlueprintRef:
      // Passes the address of the first word and relies on the payload's words lying next to each
      // other in order.
      WriteWords(writer, &static_cast<const VariantBlueprintRef*>(v)->payload.a, 2);
      break;
    case kVariantType_ValueRef:
      WriteWords(writer, &static_cast<const VariantValueRef*>(v)->payload.a, 2);
      break;
    case kVariantType_BlueprintAttribRef:
      WriteWords(writer, &static_cast<const VariantBlueprintAttribRef*>(v)->payload.a, 3);
      break;
    case kVariantType_Int16:
      // The cast keeps the bit pattern: -1 goes out as 65535 and is read back into an int16_t as
      // -1.
      ChunkWriter_WriteU16(writer, uint16_t(static_cast<const VariantInt16*>(v)->payload));
      break;
    case kVariantType_UInt32:
      ChunkWriter_WriteU32(writer, static_cast<const VariantUInt32*>(v)->payload);
      break;
    case kVariantType_HashPair: {
      const VariantHashPairData& p = static_cast<const VariantHashPair*>(v)->payload;
      const uint32_t words[2] = {p.hash, p.second};
      WriteWords(writer, words, 2);
      break;
    }
    case kVariantType_EntityRef: {
      const VariantEntityRefData& p = static_cast<const VariantEntityRef*>(v)->payload;
      const uint32_t words[2] = {p.guid, p.second};
      WriteWords(writer, words, 2);
      break;
    }
    case kVariantType_Vec4:
      ChunkWriter_WriteVec4(writer, &static_cast<const VariantVec4Value*>(v)->payload.x);
      break;
    case kVariantType_TaggedInt: {
      const VariantTaggedIntData& p = static_cast<const VariantTaggedInt*>(v)->payload;
      ChunkWriter_WriteI32(writer, p.value);
      ChunkWriter_WriteU32(writer, p.tag);
      break;
    }
    case kVariantType_Array: {
      const VariantArray& a = static_cast<const VariantArrayValue*>(v)->payload;
      // Every element carries its own version and type: an array holding one Int 5 is written as
      // 1, 18, 1, 1, 2, 5. An empty element still takes two words.
      ChunkWriter_WriteU32(writer, a.count);
      for (uint32_t i = 0; i < a.count; ++i) Variant_Write(&a.items[i], writer);
      break;
    }
    default:
      break;
  }
}

bool Variant_ReadLegacy(VariantPtr* holder, ChunkReader* reader) {
  uint32_t type = 0;
  // Failing here leaves the held value alone; failing later, in the payload, leaves the holder
  // empty because the release has already happened.
  if (!ReadWords(reader, &type, 1)) return false;
  // The range ends at 12, so type 18 cannot get through and the array reader with its flag is
  // never involved.
  if (type < kVariantType_Int || type > kVariantType_HashPair) return true;
  // A value read over a held one replaces it rather than leaking it.
  VariantPtr_Release(holder);
  // The unversioned hash pair carries only its name hash.
  if (type == kVariantType_HashPair) type = kVariantType_LegacyHash;
  // Passing version 1 keeps the version-0 rewriting of a hash pair's second word out of play.
  return ReadPayload(holder, reader, type, 1, 0);
}
