/*
 * Reads and writes counted arrays as a version word, a count and the elements. Bytes, ints and
 * floats go through one raw block copy; pairs and rule entries go element by element, as each
 * carries its own version word, and a rule entry is followed by a nested array in the same form.
 * Every read first passes a shared check of version and count, then reserves, then fills the room
 * behind the existing elements. The count is raised last, so reads append, and a failed one leaves
 * the old elements as the array's contents.
 */
#include "foundation/streams/array_stream.h"

#include <new>

#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"

namespace {

constexpr uint32_t kArrayVersion = 1;
constexpr uint32_t kElementVersion = 1;

// Takes the tag's lowest byte first and shows unprintable bytes as '?', so a damaged tag cannot
// garble the log.
void TagText(const ChunkReader* r, char out[5]) {
  for (int i = 0; i < 4; ++i) {
    char c = char((r->lastTag >> (8 * i)) & 0xFF);
    out[i] = (c >= 32 && c < 127) ? c : '?';
  }
  out[4] = 0;
}

// Reads the version and count words and checks the count against what the
// chunk still holds (`minElementBytes` per element) and against the room
// left in a u32 count. False, with a message, when the array must not be
// read.
bool ReadPrologue(ChunkReader* r, uint32_t existing, uint32_t minElementBytes, uint32_t* countOut) {
  char tag[5];
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(r, &version, 4)) return false;
  if (version != kArrayVersion) {
    TagText(r, tag);
    Log_Printf("Chunk \"%s\": array version %u is not supported\n", tag, version);
    return false;
  }
  uint32_t count = 0;
  if (!ChunkReader_ReadChecked(r, &count, 4)) return false;
  // Multiplied in 64 bits: a count of 0x40000000 with 4-byte elements would wrap to 0 in 32 bits
  // and pass the test.
  const uint64_t needed = uint64_t(count) * minElementBytes;
  const uint64_t left = ChunkReader_BytesLeft(r);
  if (needed > left) {
    TagText(r, tag);
    Log_Printf("Chunk \"%s\": array count %u needs %llu bytes, %llu left\n", tag, count,
               static_cast<unsigned long long>(needed), static_cast<unsigned long long>(left));
    return false;
  }
  // Callers add the count to the existing one in 32 bits when they reserve; this test keeps that
  // sum from wrapping.
  if (uint64_t(existing) + count > UINT32_MAX) {
    TagText(r, tag);
    Log_Printf("Chunk \"%s\": array count %u overflows the array\n", tag, count);
    return false;
  }
  *countOut = count;
  return true;
}

bool ReadPair(ChunkReader* r, U32Pair* out) {
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(r, &version, 4)) return false;
  // An element of another version is taken to be the version word alone: it becomes a zero pair,
  // and reading goes on right after the word.
  if (version != kElementVersion) {
    *out = U32Pair{0, 0};
    return true;
  }
  uint32_t words[2];
  if (!ChunkReader_ReadChecked(r, words, 8)) return false;
  *out = U32Pair{words[0], words[1]};
  return true;
}

// Overloads that let the entry templates pick the reader or writer by the type of the nested
// array.
bool ReadNested(Array<int32_t>& a, ChunkReader* r) { return IntArray_Read(a, r); }
bool ReadNested(Array<U32Pair>& a, ChunkReader* r) { return PairArray_Read(a, r); }
bool WriteNested(const Array<int32_t>& a, ChunkWriter* w) { return IntArray_Write(a, w); }
bool WriteNested(const Array<U32Pair>& a, ChunkWriter* w) { return PairArray_Write(a, w); }


template <class N>
bool ReadEntryT(ChunkReader* r, RuleEntry<N>* e) {
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(r, &version, 4)) return false;
  if (version != kElementVersion) return true;  // key 0, value 0, empty nested array
  uint32_t words[2];
  if (!ChunkReader_ReadChecked(r, words, 8)) return false;
  e->key = words[0];
  e->value = words[1];
  return ReadNested(e->nested, r);
}

template <class N>
bool ReadEntries(Array<RuleEntry<N>>& a, ChunkReader* r) {
  uint32_t n = 0;
  // The minimum is 4 bytes because an entry of another version consists of its version word only.
  if (!ReadPrologue(r, a.count, 4, &n)) return false;
  if (!RuleEntryArray_Reserve(a, a.count + n)) {
    Log_Printf("Array of %u entries: out of memory\n", n);
    return false;
  }
  // Entries are built past the count and only counted once all are read, so
  // a failure appends nothing.
  for (uint32_t i = 0; i < n; ++i) {
    // The reserved room holds no constructed objects yet, so the entry is built in place. Its
    // nested array gets the parent's allocator before anything is read into it.
    RuleEntry<N>* e = new (&a.items[a.count + i]) RuleEntry<N>();
    e->nested.allocator = a.allocator;
    if (!ReadEntryT(r, e)) {
      // Includes entry i itself, whose nested array may be partly filled. These entries are not
      // counted yet, so nothing else would destroy them.
      for (uint32_t j = 0; j <= i; ++j) a.items[a.count + j].~RuleEntry<N>();
      return false;
    }
  }
  a.count += n;
  return true;
}

template <class N>
bool WriteEntries(const Array<RuleEntry<N>>& a, ChunkWriter* w) {
  uint32_t head[2] = {kArrayVersion, a.count};
  if (w->Write(8, head) != 8) return false;
  for (uint32_t i = 0; i < a.count; ++i) {
    const RuleEntry<N>& e = a.items[i];
    uint32_t words[3] = {kElementVersion, e.key, e.value};
    // The nested array follows the three words with its own version and count, even when it is
    // empty.
    if (w->Write(12, words) != 12 || !WriteNested(e.nested, w)) return false;
  }
  return w->state != kChunkFailed;
}

}  // namespace

bool ArrayStream_ReadRaw(ChunkReader* r, Allocator* allocator, void** items, uint32_t* capacity, uint32_t* count,
                         uint32_t elementSize) {
  uint32_t n = 0;
  if (!ReadPrologue(r, *count, elementSize, &n)) return false;
  // An empty array is a success and leaves the storage untouched.
  if (n == 0) return true;
  if (!ArrayRaw_Reserve(allocator, items, capacity, *count, elementSize, *count + n)) {
    Log_Printf("Array of %u elements: out of memory\n", n);
    return false;
  }
  // n * elementSize is at most the bytes left in the chunk, so it fits.
  uint8_t* tail = static_cast<uint8_t*>(*items) + uint64_t(*count) * elementSize;
  // Reads straight into the array's spare room; if this fails, the larger capacity stays but the
  // count does not change.
  if (!ChunkReader_ReadChecked(r, tail, n * elementSize)) return false;
  *count += n;
  return true;
}

bool ArrayStream_WriteRaw(ChunkWriter* w, const void* items, uint32_t count, uint32_t elementSize) {
  uint32_t head[2] = {kArrayVersion, count};
  if (w->Write(8, head) != 8) return false;
  const uint64_t bytes = uint64_t(count) * elementSize;
  const uint8_t* p = static_cast<const uint8_t*>(items);
  // Stream lengths are u32: write very large arrays in pieces.
  for (uint64_t done = 0; done < bytes;) {
    // Pieces are at most 1 GiB: 2.5 GiB goes out as 1, 1 and 0.5. The pieces join without any
    // marker, so a reader sees one block.
    uint32_t piece = uint32_t(bytes - done > 0x40000000u ? 0x40000000u : bytes - done);
    if (w->Write(piece, p + done) != piece) return false;
    done += piece;
  }
  return w->state != kChunkFailed;
}

bool ByteArray_Read(ByteArray& a, ChunkReader* r) {
  void* items = a.items;
  bool ok = ArrayStream_ReadRaw(r, a.allocator, &items, &a.capacity, &a.count, 1);
  // Stored back even on failure, as the reserve may have replaced the block before the read went
  // wrong. The int and float readers do the same.
  a.items = static_cast<uint8_t*>(items);
  return ok;
}

bool IntArray_Read(IntArray& a, ChunkReader* r) {
  void* items = a.items;
  bool ok = ArrayStream_ReadRaw(r, a.allocator, &items, &a.capacity, &a.count, 4);
  a.items = static_cast<int32_t*>(items);
  return ok;
}

bool FloatArray_Read(FloatArray& a, ChunkReader* r) {
  void* items = a.items;
  bool ok = ArrayStream_ReadRaw(r, a.allocator, &items, &a.capacity, &a.count, 4);
  a.items = static_cast<float*>(items);
  return ok;
}

bool PairArray_Read(PairArray& a, ChunkReader* r) {
  uint32_t n = 0;
  // Each pair starts with its element version word: 4 bytes at the least.
  if (!ReadPrologue(r, a.count, 4, &n)) return false;
  // Makes room for all pairs at once, so the loop can write past the count without further checks.
  if (!PairArray_Reserve(a, a.count + n)) {
    Log_Printf("Array of %u pairs: out of memory\n", n);
    return false;
  }
  for (uint32_t i = 0; i < n; ++i)
    if (!ReadPair(r, &a.items[a.count + i])) return false;
  a.count += n;
  return true;
}

bool RuleEntryArray_Read(IntRuleEntryArray& a, ChunkReader* r) { return ReadEntries(a, r); }
bool RuleEntryArray_Read(PairRuleEntryArray& a, ChunkReader* r) { return ReadEntries(a, r); }

bool ByteArray_Write(const ByteArray& a, ChunkWriter* w) { return ArrayStream_WriteRaw(w, a.items, a.count, 1); }
bool IntArray_Write(const IntArray& a, ChunkWriter* w) { return ArrayStream_WriteRaw(w, a.items, a.count, 4); }
bool FloatArray_Write(const FloatArray& a, ChunkWriter* w) { return ArrayStream_WriteRaw(w, a.items, a.count, 4); }

bool PairArray_Write(const PairArray& a, ChunkWriter* w) {
  uint32_t head[2] = {kArrayVersion, a.count};
  if (w->Write(8, head) != 8) return false;
  for (uint32_t i = 0; i < a.count; ++i) {
    // Each pair takes 12 bytes, so 3 pairs make 8 + 36 = 44 bytes.
    uint32_t words[3] = {kElementVersion, a.items[i].key, a.items[i].value};
    if (w->Write(12, words) != 12) return false;
  }
  return w->state != kChunkFailed;
}

// Both overloads share one template; only the nested array's type differs.
bool RuleEntryArray_Write(const IntRuleEntryArray& a, ChunkWriter* w) { return WriteEntries(a, w); }
bool RuleEntryArray_Write(const PairRuleEntryArray& a, ChunkWriter* w) { return WriteEntries(a, w); }
