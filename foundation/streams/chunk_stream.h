// The chunk stream: the one abstract stream through which every chunk reader
// and writer sees a file, a memory buffer or a cursor into a buffer, plus the
// chunk protocol and the small field helpers chunk layouts are built from.
//
// A chunk file is the 8-byte header "Orvex   " followed by chunks
//   { u32 tag (four characters in file order), u32 size (header included),
//     u32 version, u32 flags, extra header words..., body }
// and ends with a zero tag (writers put 16 zero bytes). All values are
// little-endian. The header size is a property of the tag (16 for unknown
// tags); the dispatcher knows the table.
//
// Reading one chunk:
//   if (!ChunkReader_ReadTag(r)) ...             // state 1 at the end marker
//   uint32_t hdr[4];
//   if (!ChunkReader_ReadHeader(r, hdr, 16)) ... // hdr = {tag, size, version, flags}
//   uint32_t count = 0;
//   ChunkReader_ReadU32(r, &count);
//   if (count > ChunkReader_BytesLeft(r) / 4) ... // bound counts by what is left
//   ...
//   ChunkReader_SkipToEnd(r);                     // false when the handler overran
//
// Writing one chunk:
//   ChunkWriter_BeginChunk(w, ChunkTag("ENTI"), 1, 0);
//   ChunkWriter_WriteU32(w, 7);
//   ChunkWriter_EndChunk(w);                      // patches the size field
#pragma once
#include <cstdint>

struct String;

// Chunk stream states.
enum ChunkState : int32_t {
  kChunkFailed = -1,   // every further chunk operation answers false
  kChunkBetween = 0,   // between chunks
  kChunkEnd = 1,       // the end marker was read
  kChunkTagRead = 2,   // a tag was read
  kChunkInside = 3,    // inside a chunk (header read)
  kChunkWriting = 4,   // writing a chunk
};

constexpr uint32_t kChunkFileHeaderSize = 8;      // "Orvex   "
constexpr uint32_t kChunkDefaultHeaderSize = 16;  // tag, size, version, flags
constexpr uint32_t kChunkMaxHeaderSize = 148;
constexpr uint32_t kChunkMaxStringBytes = 2048;   // terminator included
constexpr uint32_t kChunkNullString = 0x00FFFF00u;  // bytes 00 FF FF 00
constexpr uint64_t kChunkUnknownLength = ~uint64_t(0);

// The file header bytes (not terminated).
extern const char kChunkFileMagic[8];

// The tag word of four characters in file order: ChunkTag("FOG ").
constexpr uint32_t ChunkTag(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) | (uint32_t(uint8_t(t[1])) << 8) | (uint32_t(uint8_t(t[2])) << 16) |
         (uint32_t(uint8_t(t[3])) << 24);
}

// The abstract chunk stream. `ChunkWriter` names the same class when it is
// used for writing. Concrete streams implement every operation except
// GetFileIndex (-1 unless the stream is bound to a resource-file slot).
class ChunkReader {
 public:
  int32_t state = kChunkBetween;
  uint32_t lastTag = 0;     // the tag read last
  uint32_t chunkEnd = 0;    // stream position where the current chunk ends
  uint32_t chunkStart = 0;  // position where the chunk being written began
  uint32_t chunkBytes = 0;  // bytes read or written since the chunk began

  virtual ~ChunkReader();
  // Bytes delivered into dst (each stream documents its short-read rule).
  virtual uint32_t Read(uint32_t len, void* dst) = 0;
  virtual uint32_t Skip(uint32_t len) = 0;
  // Writes at an absolute offset; the position does not move.
  virtual uint32_t WriteAt(uint32_t len, const void* src, uint32_t offset) = 0;
  // Appends at the position.
  virtual uint32_t Write(uint32_t len, const void* src) = 0;
  // The next 4-byte word, left unconsumed.
  virtual uint32_t PeekU32() = 0;
  // The resource-file slot behind the stream, -1 for other streams.
  virtual int32_t GetFileIndex();
  virtual uint32_t Tell() = 0;
  // The position just past the last byte the stream can deliver (a file's
  // decoded size, a buffer's size), or kChunkUnknownLength; it bounds
  // ChunkReader_BytesLeft. The base class answers unknown.
  virtual uint64_t Length();
};
using ChunkWriter = ChunkReader;

// Last step of every stream's destructor: leaves the base in the failed
// state so a dangling use of a destroyed stream refuses every chunk step.
void Stream_DestroyBase(ChunkReader* stream);

// ---- Chunk protocol --------------------------------------------------------

// Reads the 8-byte file header; false (state -1) unless it is "Orvex   ".
bool ChunkReader_ReadFileHeader(ChunkReader* r);
// chunkBytes = 0, reads the tag into lastTag; state 2 for a tag, 1 for the
// end marker. False on the end marker, a short read (state -1) or when the
// stream has failed.
bool ChunkReader_ReadTag(ChunkReader* r);
// Reads the header words after the tag (headerSize - 4 bytes) into
// header[1..]; header[0] receives lastTag. Sets chunkEnd and state 3. Fails
// (state -1) on a short read, a header size outside 16..148 or not a
// multiple of 4, and on a stored size below the header size or one whose end
// does not fit the 32-bit position space. A size past the end of the stream
// fails at ChunkReader_SkipToEnd.
bool ChunkReader_ReadHeader(ChunkReader* r, uint32_t* header, uint32_t headerSize);
// Skips what the handler left of the current chunk; a handler that read past
// the end, or a skip that comes up short, fails the stream (state -1).
bool ChunkReader_SkipToEnd(ChunkReader* r);
// Bytes left before chunkEnd (or before the stream's Length, when that comes
// first) while inside a chunk; 0 in any other state or past the end. Bound
// every count read from a chunk by this.
uint32_t ChunkReader_BytesLeft(ChunkReader* r);
// What is left to read: ChunkReader_BytesLeft inside a chunk, 0 once the
// stream has failed, and outside a chunk what lies between the position and
// the stream's Length (UINT64_MAX when the length is unknown, where only a
// reader's fixed limits apply). Bound every count read from a stream by it.
uint64_t ChunkReader_BytesAvailable(ChunkReader* r);
// Skips exactly len bytes of what is left: a skip longer than
// ChunkReader_BytesAvailable, or one the stream delivers short, skips what
// it can, fails the stream and answers false.
bool ChunkReader_SkipChecked(ChunkReader* r, uint32_t len);
// Enters a body of bodySize bytes at the current position without reading a
// header (state 3, chunkBytes 0): for sub-records and for bare buffers that
// callers read with the chunk helpers.
void ChunkReader_EnterBody(ChunkReader* r, uint32_t bodySize);
// Reads exactly len bytes of the current chunk; a read that would pass
// chunkEnd reads nothing, fails the stream and answers false.
bool ChunkReader_ReadChecked(ChunkReader* r, void* dst, uint32_t len);

// Starts a chunk: chunkBytes 0, chunkStart = Tell, state 4, then writes tag,
// a size placeholder, version, flags and `extraCount` extra header words.
bool ChunkWriter_BeginChunk(ChunkWriter* w, uint32_t tag, uint32_t version, uint32_t flags,
                            const uint32_t* extra = nullptr, uint32_t extraCount = 0);
// Patches the size (chunkBytes) into the header at chunkStart + 4; state 0.
bool ChunkWriter_EndChunk(ChunkWriter* w);
// Zero bytes until chunkBytes is a multiple of 4.
ChunkWriter* ChunkWriter_PadTo4(ChunkWriter* w);
ChunkWriter* ChunkWriter_WriteFileHeader(ChunkWriter* w);
// 16 zero bytes: a reader meets a zero tag.
ChunkWriter* ChunkWriter_WriteEndMarker(ChunkWriter* w);

// ---- Read helpers (each returns the reader) --------------------------------
// Short reads leave zero values (the stream's own rule); a truncated file then
// fails at the next chunk boundary.

ChunkReader* ChunkReader_ReadU8(ChunkReader* r, uint8_t* out);
ChunkReader* ChunkReader_ReadU16(ChunkReader* r, uint16_t* out);
ChunkReader* ChunkReader_ReadU32(ChunkReader* r, uint32_t* out);
ChunkReader* ChunkReader_ReadI32(ChunkReader* r, int32_t* out);
ChunkReader* ChunkReader_ReadF32(ChunkReader* r, float* out);
ChunkReader* ChunkReader_ReadBool(ChunkReader* r, bool* out);          // one byte
ChunkReader* ChunkReader_ReadVec3(ChunkReader* r, float* out3);        // three words
ChunkReader* ChunkReader_ReadVec4(ChunkReader* r, float* out4);        // four words
ChunkReader* ChunkReader_ReadVector(ChunkReader* r, float* out4);      // x, y, z; w = 0
ChunkReader* ChunkReader_ReadMatrix3(ChunkReader* r, float* out12);    // 3 rows x,y,z,0
ChunkReader* ChunkReader_ReadWords6(ChunkReader* r, void* out6);       // an Aabb
ChunkReader* ChunkReader_ReadWords9(ChunkReader* r, void* out9);
// A padded string into buffer, cut to (bufferSize rounded down to 4) - 1
// characters and always terminated when bufferSize > 0. The stream always
// ends up after the whole stored string; inside a chunk a string that runs
// past the chunk's end fails the stream. The null marker reads as "".
// Returns the bytes consumed.
uint32_t ChunkReader_ReadString(ChunkReader* r, char* buffer, uint32_t bufferSize);
// A padded string of at most 2048 bytes into an owned String (a longer one is
// cut and consumed whole); the null marker leaves the string null (data
// freed). Returns the bytes consumed.
uint32_t ChunkReader_ReadStringOwned(ChunkReader* r, String* out);
// Reads past a padded string, keeping none of it.
void ChunkReader_SkipString(ChunkReader* r);

// ---- Write helpers (each returns the writer) -------------------------------

ChunkWriter* ChunkWriter_WriteU8(ChunkWriter* w, uint8_t v);
ChunkWriter* ChunkWriter_WriteU16(ChunkWriter* w, uint16_t v);
ChunkWriter* ChunkWriter_WriteU32(ChunkWriter* w, uint32_t v);
ChunkWriter* ChunkWriter_WriteI32(ChunkWriter* w, int32_t v);
ChunkWriter* ChunkWriter_WriteF32(ChunkWriter* w, float v);
ChunkWriter* ChunkWriter_WriteBool(ChunkWriter* w, bool v);            // one byte
ChunkWriter* ChunkWriter_WriteVec3(ChunkWriter* w, const float* v3);
ChunkWriter* ChunkWriter_WriteVec4(ChunkWriter* w, const float* v4);
ChunkWriter* ChunkWriter_WriteVector(ChunkWriter* w, const float* v4);  // x, y, z
ChunkWriter* ChunkWriter_WriteMatrix3(ChunkWriter* w, const float* m12);  // x,y,z of 3 rows
ChunkWriter* ChunkWriter_WriteFloats6(ChunkWriter* w, const float* v6);
// The characters, the terminator and zero bytes to a multiple of 4; a String
// without data (or null) is the null marker. Strings longer than 2047
// characters are cut so a reader can read them back. Returns bytes written.
uint32_t ChunkWriter_WriteString(ChunkWriter* w, const String* s);
// Same for a plain C string (null pointer = the null marker).
uint32_t ChunkWriter_WriteCString(ChunkWriter* w, const char* s);
