// Chunk streams over memory:
// - MemReadStream: a buffer of its own (growable or fixed) or the caller's
//   bytes (external, read-only); reads are all or nothing.
// - CursorStream: a caller's cursor (a pointer to a pointer) that reads and
//   writes advance, bounded by a capacity, with a mark to come back to.
// - MemoryStream: the fixed-capacity buffer that holds checkpoints and other
//   chunk files written in memory; it never grows.
// - MemoryStreamWriter / MemoryStreamReader: the chunk-stream faces of a
//   MemoryStream.
//
//   MemoryStream* ms = MemoryStream_Create(64 * 1024);
//   ms->BeginWrite(true);                 // "Orvex   "
//   MemoryStreamWriter w(ms);
//   ChunkWriter_BeginChunk(&w, ChunkTag("SAVE"), 1, 0); ... ChunkWriter_EndChunk(&w);
//   ms->WriteEndMarker();
//   ms->BeginRead();
//   MemoryStreamReader r(ms);             // read it back with the chunk protocol
//   MemoryStream_Destroy(ms);
#pragma once
#include <cstdint>

#include "foundation/streams/chunk_stream.h"

class MemReadStream : public ChunkReader {
 public:
  // Reads the caller's bytes, which must outlive the stream (external: writes
  // are refused, nothing is freed).
  MemReadStream(const void* bytes, uint32_t size);
  ~MemReadStream() override;  // MemReadStream_Destruct

  uint32_t Read(uint32_t len, void* dst) override;
  uint32_t Skip(uint32_t len) override;
  uint32_t WriteAt(uint32_t len, const void* src, uint32_t offset) override;
  uint32_t Write(uint32_t len, const void* src) override;
  uint32_t PeekU32() override;
  uint32_t Tell() override { return position; }
  uint64_t Length() override { return size; }

  uint8_t* data = nullptr;
  uint32_t position = 0;
  uint32_t size = 0;  // bytes in the buffer (its capacity for a writer)
  bool peeking = false;
  bool external = false;
  bool ownsBuffer = false;
  bool growable = false;

 private:
  friend MemReadStream* MemReadStream_Create(uint32_t size, bool growable);
  MemReadStream() = default;
};

// A stream for writing over a new 16-byte-aligned buffer of `size` bytes.
// Null when the buffer cannot be allocated. Free with delete.
MemReadStream* MemReadStream_Create(uint32_t size, bool growable);
// Grows a growable stream so at least `extra` more bytes fit: doubles the
// capacity until the doubled value exceeds extra and adds that value. False
// (nothing changed) for fixed or external streams and past 4 GB.
bool MemReadStream_Grow(MemReadStream* s, uint32_t extra);

class CursorStream : public ChunkReader {
 public:
  // *cursor points into a buffer of `capacity` bytes from the cursor on;
  // reads and writes advance *cursor. Positions count from the cursor's
  // value at construction (the start pointer).
  CursorStream(uint8_t** cursor, uint32_t capacity, bool readOnly);

  uint32_t Read(uint32_t len, void* dst) override;
  uint32_t Skip(uint32_t len) override;
  // Only inside what was already written or read (offset + len not beyond
  // the furthest position reached), never on a read-only stream.
  uint32_t WriteAt(uint32_t len, const void* src, uint32_t offset) override;
  uint32_t Write(uint32_t len, const void* src) override;
  uint32_t PeekU32() override;
  uint32_t Tell() override { return position; }
  uint64_t Length() override { return capacity; }

  uint8_t* start;
  uint8_t** cursor;
  uint32_t capacity;
  uint32_t position = 0;
  uint32_t reached = 0;  // furthest position read or written
  bool readOnly;
  struct Mark {
    uint8_t* cursor;
    uint32_t position;
    uint32_t chunkBytes;
  } mark{};
};

void CursorStream_Mark(CursorStream* s);
void CursorStream_Restore(CursorStream* s);

// A fixed-capacity memory buffer; see the file comment.
class MemoryStream {
 public:
  virtual ~MemoryStream();
  // False, nothing written, when len exceeds the space left.
  virtual bool Write(const void* src, uint32_t len);
  // Patches bytes already written; false when offset + len passes them.
  virtual bool WriteAt(const void* src, uint32_t len, uint32_t offset);
  // At most what is left to read.
  virtual uint32_t Read(void* dst, uint32_t len);
  virtual uint32_t Skip(uint32_t len);
  virtual uint32_t ReadPosition() const { return readPosition; }
  virtual uint32_t BytesWritten() const { return bytesWritten; }
  virtual void BeginRead();
  // Empties the stream; withHeader writes the 8-byte file header first.
  virtual void BeginWrite(bool withHeader);
  virtual uint32_t Size() const { return bytesWritten; }
  virtual uint32_t SpaceLeft() const { return spaceLeft; }
  virtual uint8_t* Data() const { return data; }
  // Pointer to len appended bytes for the caller to fill; null when len is
  // negative or exceeds the space left.
  virtual uint8_t* Reserve(int32_t len);
  // 16 zero bytes.
  virtual bool WriteEndMarker();

  uint8_t* data = nullptr;  // 16-byte aligned
  uint8_t* writePtr = nullptr;
  uint8_t* readPtr = nullptr;
  uint32_t capacity = 0;
  uint32_t spaceLeft = 0;
  uint32_t bytesWritten = 0;
  uint32_t readPosition = 0;
  uint32_t readRemaining = 0;
  bool overflowed = false;  // a write was refused since BeginWrite

 private:
  friend MemoryStream* MemoryStream_Create(uint32_t capacity);
  MemoryStream() = default;
};

// Null when the buffer cannot be allocated. The stream starts empty (as after
// BeginWrite(false)).
MemoryStream* MemoryStream_Create(uint32_t capacity);
void MemoryStream_Destroy(MemoryStream* ms);

class MemoryStreamWriter : public ChunkWriter {
 public:
  explicit MemoryStreamWriter(MemoryStream* ms) : stream(ms) {}
  uint32_t Read(uint32_t, void*) override { return 0; }
  uint32_t Skip(uint32_t) override { return 0; }
  // 4 when patched, 0 when outside the bytes written.
  uint32_t WriteAt(uint32_t len, const void* src, uint32_t offset) override;
  // len when appended; a write that does not fit writes nothing, answers 0
  // and fails the stream (state -1), so the chunk writer cannot end the
  // chunk as if it were whole.
  uint32_t Write(uint32_t len, const void* src) override;
  uint32_t PeekU32() override { return 0; }
  uint32_t Tell() override { return stream->BytesWritten(); }

  MemoryStream* stream;
};

class MemoryStreamReader : public ChunkReader {
 public:
  explicit MemoryStreamReader(MemoryStream* ms) : stream(ms) {}
  // Push-back first, then the memory stream; a short read zero-fills the
  // rest of dst and answers what was delivered.
  uint32_t Read(uint32_t len, void* dst) override;
  uint32_t Skip(uint32_t len) override;
  uint32_t WriteAt(uint32_t, const void*, uint32_t) override { return 0; }
  uint32_t Write(uint32_t, const void*) override { return 0; }
  uint32_t PeekU32() override;
  uint32_t Tell() override { return stream->ReadPosition() - pushedBytes; }
  uint64_t Length() override { return stream->BytesWritten(); }

  MemoryStream* stream;
  uint8_t pushBack[4] = {};
  uint32_t pushedBytes = 0;
};
