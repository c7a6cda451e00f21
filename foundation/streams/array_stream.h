// The stream form of arrays, read and written through the chunk stream:
//   u32 version (1), u32 count, count elements
// bytes take 1 byte each, ints and floats a u32 each, 12-byte records three
// u32; pairs are {u32 element version (1), key, value} and rule entries
// {u32 element version (1), key, value, nested array in this same form}.
//
// Readers append to what the array already holds. They run inside a chunk
// (or a body entered with ChunkReader_EnterBody): the count is checked
// against the bytes left in it before anything is reserved, and a reader
// that fails for any reason (version, count, truncated data, no memory)
// appends nothing and prints why.
#pragma once
#include <cstdint>

#include "foundation/containers/array.h"

class ChunkReader;
using ChunkWriter = ChunkReader;

bool ByteArray_Read(ByteArray& a, ChunkReader* r);
bool IntArray_Read(IntArray& a, ChunkReader* r);
bool FloatArray_Read(FloatArray& a, ChunkReader* r);
bool PairArray_Read(PairArray& a, ChunkReader* r);
bool RuleEntryArray_Read(IntRuleEntryArray& a, ChunkReader* r);
bool RuleEntryArray_Read(PairRuleEntryArray& a, ChunkReader* r);

// True when every byte was written.
bool ByteArray_Write(const ByteArray& a, ChunkWriter* w);
bool IntArray_Write(const IntArray& a, ChunkWriter* w);
bool FloatArray_Write(const FloatArray& a, ChunkWriter* w);
bool PairArray_Write(const PairArray& a, ChunkWriter* w);
bool RuleEntryArray_Write(const IntRuleEntryArray& a, ChunkWriter* w);
bool RuleEntryArray_Write(const PairRuleEntryArray& a, ChunkWriter* w);

// Shared core of the arrays of plain words: elements of elementSize bytes
// (a multiple of 4 words, or 1 for bytes) copied as they are stored.
bool ArrayStream_ReadRaw(ChunkReader* r, Allocator* allocator, void** items, uint32_t* capacity, uint32_t* count,
                         uint32_t elementSize);
bool ArrayStream_WriteRaw(ChunkWriter* w, const void* items, uint32_t count, uint32_t elementSize);

// 12-byte records of three words (three floats, three ints).
template <class T>
bool Array12Byte_Read(Array<T>& a, ChunkReader* r) {
  static_assert(sizeof(T) == 12 && std::is_trivially_copyable_v<T>);
  void* items = a.items;
  bool ok = ArrayStream_ReadRaw(r, a.allocator, &items, &a.capacity, &a.count, 12);
  a.items = static_cast<T*>(items);
  return ok;
}
template <class T>
bool Array12Byte_Write(const Array<T>& a, ChunkWriter* w) {
  static_assert(sizeof(T) == 12 && std::is_trivially_copyable_v<T>);
  return ArrayStream_WriteRaw(w, a.items, a.count, 12);
}
