// Typed values: the engine's small polymorphic value, held through a
// VariantPtr (one pointer; null = no value).
//
// Every value type is a small class with six virtual operations (destructor,
// TypeId, Size, Clone, Equals, CopyFrom). The objects live in the shared
// block pools (16-byte and 32-byte blocks, chosen by Size), so creating and
// deleting a value costs no heap allocation. The setters and Variant_Assign
// reuse the held object whenever the type does not change.
//
//   VariantPtr v{};
//   VariantPtr_SetInt(&v, 5);                 // new Int from the 16-byte pool
//   VariantPtr_SetInt(&v, 6);                 // same object, payload rewritten
//   if (const VariantInt* i = Variant_Cast<VariantInt>(v.value)) use(i->payload);
//   Variant_Write(&v, writer);                // words 1, 2, 6
//   VariantPtr_Release(&v);                   // back to its pool, v.value null
//
// A VariantPtr is a plain record: it does not release its value by itself.
#pragma once
#include <cstdint>

class ChunkReader;
class Allocator;

enum VariantType : int32_t {
  kVariantType_None = 0,
  kVariantType_Int = 2,
  kVariantType_Float = 3,
  kVariantType_Bool = 4,
  kVariantType_LegacyHash = 5,  // stream only: read as a HashPair (h, 0)
  kVariantType_Vec3 = 6,
  kVariantType_BlueprintRef = 7,
  kVariantType_BlueprintAttribRef = 8,
  kVariantType_Int16 = 9,
  kVariantType_Int8 = 10,
  kVariantType_UInt32 = 11,
  kVariantType_HashPair = 12,
  kVariantType_ValueRef = 13,
  kVariantType_EntityRef = 14,
  kVariantType_Vec4 = 16,
  kVariantType_TaggedInt = 17,
  kVariantType_Array = 18,
};

// Second word a version-0 stream used for "no second hash"; read as this.
constexpr uint32_t kVariantLegacyHashSecond = 0xC14CFFC2u;
// Deepest nesting of arrays inside arrays the reader accepts.
constexpr uint32_t kVariantMaxArrayDepth = 16;

class Variant {
 public:
  virtual ~Variant() = default;
  virtual int32_t TypeId() const = 0;
  // Size class in bytes (16, 24 or 32); selects the pool of the object.
  virtual uint32_t Size() const = 0;
  // A new value of the same type and payload from the pool of its size
  // class, or null when the pool cannot supply a block.
  virtual Variant* Clone() const = 0;
  // True when other has this type id and an equal payload.
  virtual bool Equals(const Variant& other) const = 0;
  // Copies other's payload; only called when both have the same type.
  virtual void CopyFrom(const Variant& other) = 0;

 protected:
  Variant() = default;
  Variant(const Variant&) = default;
  Variant& operator=(const Variant&) = default;
};

// The owning holder of one value.
struct VariantPtr {
  Variant* value;
};

// Payload records of the multi-word types.
struct VariantVec3 {
  float x, y, z;
};
struct VariantVec4 {
  float x, y, z, w;
};
struct VariantWords2 {
  uint32_t a, b;
};
struct VariantWords3 {
  uint32_t a, b, c;
};
struct VariantHashPairData {
  uint32_t hash;    // a NameHash
  uint32_t second;  // not compared
};
struct VariantEntityRefData {
  uint32_t guid;    // 999 = none
  uint32_t second;  // low 16 bits: the entity's class id
};
struct VariantTaggedIntData {
  int32_t value;
  uint32_t tag;  // a NameHash
};

// One value class per type id; `payload` is the value.
template <int32_t kId, typename P>
class VariantValue final : public Variant {
 public:
  static constexpr int32_t kTypeId = kId;
  explicit VariantValue(const P& p) : payload(p) {}
  int32_t TypeId() const override { return kId; }
  uint32_t Size() const override;
  Variant* Clone() const override;
  bool Equals(const Variant& other) const override;
  void CopyFrom(const Variant& other) override;
  P payload;
};

using VariantInt = VariantValue<kVariantType_Int, int32_t>;
using VariantFloat = VariantValue<kVariantType_Float, float>;
using VariantBool = VariantValue<kVariantType_Bool, uint8_t>;
using VariantVec3Value = VariantValue<kVariantType_Vec3, VariantVec3>;
using VariantBlueprintRef = VariantValue<kVariantType_BlueprintRef, VariantWords2>;
using VariantBlueprintAttribRef = VariantValue<kVariantType_BlueprintAttribRef, VariantWords3>;
using VariantInt16 = VariantValue<kVariantType_Int16, int16_t>;
using VariantInt8 = VariantValue<kVariantType_Int8, uint8_t>;
using VariantUInt32 = VariantValue<kVariantType_UInt32, uint32_t>;
using VariantHashPair = VariantValue<kVariantType_HashPair, VariantHashPairData>;
using VariantValueRef = VariantValue<kVariantType_ValueRef, VariantWords2>;
using VariantEntityRef = VariantValue<kVariantType_EntityRef, VariantEntityRefData>;
using VariantVec4Value = VariantValue<kVariantType_Vec4, VariantVec4>;
using VariantTaggedInt = VariantValue<kVariantType_TaggedInt, VariantTaggedIntData>;

// The value classes are instantiated once, in variant.cpp.
extern template class VariantValue<kVariantType_Int, int32_t>;
extern template class VariantValue<kVariantType_Float, float>;
extern template class VariantValue<kVariantType_Bool, uint8_t>;
extern template class VariantValue<kVariantType_Vec3, VariantVec3>;
extern template class VariantValue<kVariantType_BlueprintRef, VariantWords2>;
extern template class VariantValue<kVariantType_BlueprintAttribRef, VariantWords3>;
extern template class VariantValue<kVariantType_Int16, int16_t>;
extern template class VariantValue<kVariantType_Int8, uint8_t>;
extern template class VariantValue<kVariantType_UInt32, uint32_t>;
extern template class VariantValue<kVariantType_HashPair, VariantHashPairData>;
extern template class VariantValue<kVariantType_ValueRef, VariantWords2>;
extern template class VariantValue<kVariantType_EntityRef, VariantEntityRefData>;
extern template class VariantValue<kVariantType_Vec4, VariantVec4>;
extern template class VariantValue<kVariantType_TaggedInt, VariantTaggedIntData>;

// The array of owned values held by a type-18 value. Same field order as the
// engine's arrays: allocator (null = aligned heap), capacity, count, items.
struct VariantArray {
  Allocator* allocator;
  uint32_t capacity;
  uint32_t count;
  VariantPtr* items;
};

class VariantArrayValue final : public Variant {
 public:
  static constexpr int32_t kTypeId = kVariantType_Array;
  VariantArrayValue() : payload{nullptr, 0, 0, nullptr} {}
  ~VariantArrayValue() override;
  int32_t TypeId() const override { return kTypeId; }
  uint32_t Size() const override { return 32; }
  Variant* Clone() const override;
  bool Equals(const Variant& other) const override;
  void CopyFrom(const Variant& other) override;
  VariantArray payload;
};

// The held value as class T when its type id is T's, else null.
template <typename T>
inline const T* Variant_Cast(const Variant* v) {
  return (v && v->TypeId() == T::kTypeId) ? static_cast<const T*>(v) : nullptr;
}
template <typename T>
inline T* Variant_Cast(Variant* v) {
  return (v && v->TypeId() == T::kTypeId) ? static_cast<T*>(v) : nullptr;
}

// Destroys a pooled value and returns its block to the pool of its size
// class (16 or 32 bytes). Null is ignored.
void Variant_Delete(Variant* value);
// Deletes the held value and clears the holder.
void VariantPtr_Release(VariantPtr* holder);

// dst = src: nothing when both hold the same object; CopyFrom when both hold
// the same type; else dst's value is deleted and dst takes src's clone (null
// for an empty src or a failed clone).
void Variant_Assign(VariantPtr* dst, const VariantPtr* src);

// Setters: overwrite the held value in place when it has the target type,
// else replace it by a new value from its pool (null when the pool fails).
void VariantPtr_SetInt(VariantPtr* holder, int32_t value);
void VariantPtr_SetFloat(VariantPtr* holder, float value);
void VariantPtr_SetBool(VariantPtr* holder, bool value);
void VariantPtr_SetVec3(VariantPtr* holder, float x, float y, float z);
void VariantPtr_SetVec4(VariantPtr* holder, float x, float y, float z, float w);
void VariantPtr_SetHashPair(VariantPtr* holder, uint32_t hash, uint32_t second);
void VariantPtr_SetEntityRef(VariantPtr* holder, uint32_t guid, uint32_t second);
void VariantPtr_SetBlueprintRef(VariantPtr* holder, uint32_t word0, uint32_t word1);
void VariantPtr_SetUInt32(VariantPtr* holder, uint32_t value);
void VariantPtr_SetTaggedInt(VariantPtr* holder, int32_t value, uint32_t tag);
void VariantPtr_SetType13Default(VariantPtr* holder);
void VariantPtr_SetBlueprintAttribRefDefault(VariantPtr* holder);

// The three floats of a Vec3 value, else null.
const float* Variant_AsVec3(const VariantPtr* holder);
// The byte of a Bool value, else null.
const uint8_t* Variant_AsBool(const VariantPtr* holder);
// True when each of the n held values is an Int or a Float, written to out
// as floats; false at the first other value or empty holder.
bool Variant_ToFloats(const VariantPtr* holders, float* out, uint32_t n);

// Versioned stream form: u32 version (1 written; 0 and 1 read), u32 type id,
// the payload. The reader deletes the held value first; unknown types and
// later versions leave the holder empty. Variant_Read answers false when the
// stream ended early or an array was refused (too deep, or a count larger
// than the bytes left can hold), and when the pool could not supply an
// array value: its elements are then still read, so the stream stands
// after the whole value. On false the holder is empty.
void Variant_Write(const VariantPtr* holder, ChunkReader* writer);
bool Variant_Read(VariantPtr* holder, ChunkReader* reader);
// Unversioned layout of older behaviour-tree data: u32 type id, then the
// payload for ids 2 to 12, which replaces a held value (deleted, never
// leaked); for other ids the holder is not touched. Answers false when the
// stream ended early.
bool Variant_ReadLegacy(VariantPtr* holder, ChunkReader* reader);

// Array operations. Reserve moves the held values into n new slots; false
// (array unchanged) when the allocation fails.
bool VariantArray_Reserve(VariantArray* array, uint32_t n);
// Appends a value (taking ownership); false, value not taken, when full.
bool VariantArray_Append(VariantArray* array, Variant* value);
void VariantArray_Assign(VariantArray* dst, const VariantArray* src);
void VariantArray_CopyConstruct(VariantArray* dst, const VariantArray* src);
bool VariantArray_Equals(const VariantArray* a, const VariantArray* b);
void VariantArray_ClearItems(VariantArray* array);
void VariantArray_Free(VariantArray* array);
