/*
 * Implements chunk streams and a fixed buffer over memory, all sharing one pattern: test the
 * range, copy, then advance the position and the counters together. Two streams work directly on a
 * buffer or on a caller's pointer, while the writer and reader adapters forward to a separate
 * memory buffer. That buffer keeps its write and read sides apart, so BeginRead has to follow the
 * writes before their bytes can be read. The refusal style differs: direct streams move all or
 * nothing, whereas buffer reads may come up short.
 */
#include "foundation/streams/memory_stream.h"

#include <cstring>

#include "foundation/memory/heap.h"

// ---- MemReadStream -------------------------------------------------------------

MemReadStream::MemReadStream(const void* bytes, uint32_t n)
    : data(static_cast<uint8_t*>(const_cast<void*>(bytes))), size(bytes ? n : 0), external(true) {}

MemReadStream::~MemReadStream() {
  if (ownsBuffer && !external) Heap_Free(data);
  data = nullptr;
}

MemReadStream* MemReadStream_Create(uint32_t size, bool growable) {
  // A growable stream needs a capacity above zero to double from.
  uint32_t capacity = (growable && size == 0) ? 16 : size;
  uint8_t* buffer = static_cast<uint8_t*>(Heap_Alloc(capacity));
  if (!buffer) return nullptr;
  MemReadStream* s = new MemReadStream();
  s->data = buffer;
  s->size = capacity;
  s->ownsBuffer = true;
  s->growable = growable;
  return s;
}

// Allocates a larger buffer and moves the contents, so pointers previously taken from data are
// invalid after a successful call.
bool MemReadStream_Grow(MemReadStream* s, uint32_t extra) {
  if (!s->growable || s->external || !s->ownsBuffer) return false;
  // Doubling at least once: the growth is the first doubled capacity that
  // exceeds what is asked for.
  uint64_t step = s->size ? s->size : 8;
  // With size 16 and extra 100, step goes 32, 64, 128 and the new capacity is 16 + 128 = 144. The
  // 64-bit step cannot wrap for any 32-bit extra.
  do {
    step *= 2;
  } while (step <= extra);
  uint64_t capacity = uint64_t(s->size) + step;
  if (capacity > 0xFFFFFFFFull) return false;
  // The old buffer is released after the copy, so a failed allocation leaves the stream as it was.
  uint8_t* buffer = static_cast<uint8_t*>(Heap_Alloc(capacity));
  if (!buffer) return false;
  if (s->size) memcpy(buffer, s->data, s->size);
  Heap_Free(s->data);
  s->data = buffer;
  s->size = uint32_t(capacity);
  return true;
}

uint32_t MemReadStream::Read(uint32_t len, void* dst) {
  // The sum is widened to 64 bits so a huge len cannot wrap around and pass the test.
  if (uint64_t(position) + len > size) return 0;
  if (len == 0) return 0;
  memcpy(dst, data + position, len);
  position += len;
  chunkBytes += len;
  return len;
}

uint32_t MemReadStream::Skip(uint32_t len) {
  if (uint64_t(position) + len > size) return 0;
  position += len;
  chunkBytes += len;
  return len;
}

// Patches at an offset without moving position or chunkBytes. Unlike the other streams' WriteAt,
// it may grow the buffer.
uint32_t MemReadStream::WriteAt(uint32_t len, const void* src, uint32_t offset) {
  if (external) return 0;
  uint64_t end = uint64_t(offset) + len;
  if (end > size) {
    // With size 64, offset 60 and len 10, end is 70, so 6 extra bytes are requested and the buffer
    // grows to 192.
    if (!growable || end > 0xFFFFFFFFull || !MemReadStream_Grow(this, uint32_t(end - size))) return 0;
  }
  memcpy(data + offset, src, len);
  return len;
}

uint32_t MemReadStream::Write(uint32_t len, const void* src) {
  if (external) return 0;
  uint64_t end = uint64_t(position) + len;
  if (end > size) {
    if (!growable || end > 0xFFFFFFFFull || !MemReadStream_Grow(this, uint32_t(end - size))) return 0;
  }
  memcpy(data + position, src, len);
  position += len;
  chunkBytes += len;
  return len;
}

// Reads normally, then puts the position and chunk count back. With fewer than four bytes left,
// Read copies nothing and the answer is 0, the same as for a stored zero word.
uint32_t MemReadStream::PeekU32() {
  uint32_t savedPos = position, savedBytes = chunkBytes;
  uint32_t v = 0;
  peeking = true;
  Read(4, &v);
  peeking = false;
  position = savedPos;
  chunkBytes = savedBytes;
  return v;
}

// ---- CursorStream --------------------------------------------------------------

CursorStream::CursorStream(uint8_t** c, uint32_t cap, bool ro)
    : start(*c), cursor(c), capacity(cap), readOnly(ro) {}

// There is a single mark, so a second call replaces the first. The furthest position reached is
// not part of it, which lets WriteAt still patch bytes beyond the mark after a restore.
void CursorStream_Mark(CursorStream* s) { s->mark = {*s->cursor, s->position, s->chunkBytes}; }

// Needs an earlier CursorStream_Mark: the mark starts zeroed, and restoring that would set the
// caller's pointer to null.
void CursorStream_Restore(CursorStream* s) {
  *s->cursor = s->mark.cursor;
  s->position = s->mark.position;
  s->chunkBytes = s->mark.chunkBytes;
}

uint32_t CursorStream::Read(uint32_t len, void* dst) {
  // The bound is tested on position, not on the pointer, so it holds while *cursor equals start +
  // position; the caller must not move the cursor independently between calls.
  if (uint64_t(position) + len > capacity) return 0;
  memcpy(dst, *cursor, len);
  *cursor += len;
  position += len;
  chunkBytes += len;
  if (position > reached) reached = position;
  return len;
}

uint32_t CursorStream::Skip(uint32_t len) {
  if (uint64_t(position) + len > capacity) return 0;
  *cursor += len;
  position += len;
  chunkBytes += len;
  if (position > reached) reached = position;
  return len;
}

uint32_t CursorStream::WriteAt(uint32_t len, const void* src, uint32_t offset) {
  // After 20 bytes have been passed, offset 16 with len 4 is accepted and offset 18 with len 4 is
  // refused.
  if (readOnly || uint64_t(offset) + len > reached) return 0;
  memcpy(start + offset, src, len);
  return len;
}

uint32_t CursorStream::Write(uint32_t len, const void* src) {
  if (readOnly || uint64_t(position) + len > capacity) return 0;
  memcpy(*cursor, src, len);
  *cursor += len;
  position += len;
  chunkBytes += len;
  if (position > reached) reached = position;
  return len;
}

uint32_t CursorStream::PeekU32() {
  // A look ahead, not a read: the position, the chunk count and the
  // furthest position reached (which bounds WriteAt) stay as they are.
  uint32_t v = 0;
  if (uint64_t(position) + 4 <= capacity) memcpy(&v, *cursor, 4);
  return v;
}

// ---- MemoryStream --------------------------------------------------------------

MemoryStream* MemoryStream_Create(uint32_t capacity) {
  // A zero capacity still allocates one byte, but the recorded capacity stays 0, so no data can be
  // written.
  uint8_t* buffer = static_cast<uint8_t*>(AlignedAlloc(capacity ? capacity : 1, 16));
  if (!buffer) return nullptr;
  MemoryStream* ms = new MemoryStream();
  ms->data = buffer;
  ms->capacity = capacity;
  // BeginWrite comes first because BeginRead takes its limit from bytesWritten.
  ms->BeginWrite(false);
  ms->BeginRead();
  return ms;
}

void MemoryStream_Destroy(MemoryStream* ms) { delete ms; }

MemoryStream::~MemoryStream() {
  AlignedFree(data);
  data = nullptr;
}

bool MemoryStream::Write(const void* src, uint32_t len) {
  if (len > spaceLeft) {
    // The flag stays set until BeginWrite, even if a later, smaller write fits.
    overflowed = true;
    return false;
  }
  memcpy(writePtr, src, len);
  writePtr += len;
  spaceLeft -= len;
  bytesWritten += len;
  return true;
}

bool MemoryStream::WriteAt(const void* src, uint32_t len, uint32_t offset) {
  if (uint64_t(offset) + len > bytesWritten) return false;
  memcpy(data + offset, src, len);
  return true;
}

uint32_t MemoryStream::Read(void* dst, uint32_t len) {
  // A read past the end is shortened to what remains, so callers must compare the answer with len.
  uint32_t n = len < readRemaining ? len : readRemaining;
  memcpy(dst, readPtr, n);
  readPtr += n;
  readPosition += n;
  readRemaining -= n;
  return n;
}

uint32_t MemoryStream::Skip(uint32_t len) {
  uint32_t n = len < readRemaining ? len : readRemaining;
  readPtr += n;
  readPosition += n;
  readRemaining -= n;
  return n;
}

void MemoryStream::BeginRead() {
  readPtr = data;
  // The limit is fixed here: bytes appended later cannot be read until BeginRead is called again.
  readRemaining = bytesWritten;
  readPosition = 0;
}

// Resets the write side alone; the read pointers keep their old values until BeginRead.
void MemoryStream::BeginWrite(bool withHeader) {
  writePtr = data;
  spaceLeft = capacity;
  bytesWritten = 0;
  overflowed = false;
  // The header goes through Write, so the fields above must be reset first. A buffer too small for
  // it ends up empty with overflowed set.
  if (withHeader) Write(kChunkFileMagic, kChunkFileHeaderSize);
}

// The bytes count as written at once and are not cleared, so the caller must fill them before the
// stream is read. A refusal does not set overflowed.
uint8_t* MemoryStream::Reserve(int32_t len) {
  if (len < 0 || uint32_t(len) > spaceLeft) return nullptr;
  uint8_t* p = writePtr;
  writePtr += len;
  spaceLeft -= uint32_t(len);
  bytesWritten += uint32_t(len);
  return p;
}

bool MemoryStream::WriteEndMarker() {
  static const uint8_t zeros[16] = {};
  return Write(zeros, 16);
}

// ---- MemoryStreamWriter / MemoryStreamReader ---------------------------------------

uint32_t MemoryStreamWriter::WriteAt(uint32_t len, const void* src, uint32_t offset) {
  return stream->WriteAt(src, len, offset) ? 4 : 0;
}

uint32_t MemoryStreamWriter::Write(uint32_t len, const void* src) {
  if (!stream->Write(src, len)) {
    state = kChunkFailed;
    return 0;
  }
  chunkBytes += len;
  return len;
}

// Drains bytes that PeekU32 took ahead before touching the stream: with 4 held, a read of 6 takes
// those and 2 more.
uint32_t MemoryStreamReader::Read(uint32_t len, void* dst) {
  uint8_t* out = static_cast<uint8_t*>(dst);
  uint32_t fromPush = len < pushedBytes ? len : pushedBytes;
  if (fromPush) {
    memcpy(out, pushBack, fromPush);
    // What is left slides to the front, where the next read or peek expects it; the ranges can
    // overlap, hence memmove.
    memmove(pushBack, pushBack + fromPush, pushedBytes - fromPush);
    pushedBytes -= fromPush;
  }
  uint32_t got = stream->Read(out + fromPush, len - fromPush);
  uint32_t total = fromPush + got;
  if (total < len) memset(out + total, 0, len - total);
  chunkBytes += total;
  return total;
}

uint32_t MemoryStreamReader::Skip(uint32_t len) {
  uint32_t fromPush = len < pushedBytes ? len : pushedBytes;
  if (fromPush) {
    memmove(pushBack, pushBack + fromPush, pushedBytes - fromPush);
    pushedBytes -= fromPush;
  }
  // Held bytes count towards the skip, since the underlying stream has already moved past them.
  uint32_t total = fromPush + stream->Skip(len - fromPush);
  chunkBytes += total;
  return total;
}

// Pulls bytes from the stream into pushBack and leaves them there for the next read. Tell
// subtracts them and chunkBytes is not touched, so the look ahead does not show in either.
uint32_t MemoryStreamReader::PeekU32() {
  uint32_t v = 0;
  if (pushedBytes == 4) {
    memcpy(&v, pushBack, 4);
    return v;
  }
  // Top the push-back up to a whole word.
  pushedBytes += stream->Read(pushBack + pushedBytes, 4 - pushedBytes);
  // Near the end fewer than four bytes may be held; the rest of v stays zero.
  memcpy(&v, pushBack, pushedBytes);
  return v;
}
