#include "foundation/streams/chunk_stream.h"

#include <cstring>

#include "foundation/text/log_hook.h"
#include "foundation/containers/string.h"

const char kChunkFileMagic[8] = {'O', 'r', 'v', 'e', 'x', ' ', ' ', ' '};

ChunkReader::~ChunkReader() { Stream_DestroyBase(this); }

int32_t ChunkReader::GetFileIndex() { return -1; }

uint64_t ChunkReader::Length() { return kChunkUnknownLength; }

void Stream_DestroyBase(ChunkReader* stream) {
  stream->state = kChunkFailed;
  stream->chunkBytes = 0;
}

namespace {

void TagChars(uint32_t tag, char out[5]) {
  for (int i = 0; i < 4; ++i) {
    char c = char((tag >> (8 * i)) & 0xFF);
    out[i] = (c >= 32 && c < 127) ? c : '?';
  }
  out[4] = 0;
}

// Reads len bytes for a field helper. Inside a chunk a read that would pass
// the chunk's end reads nothing and fails the stream; a failed stream reads
// nothing. Whatever was not delivered reads as zero bytes.
bool ReadField(ChunkReader* r, void* dst, uint32_t len) {
  if (r->state == kChunkFailed) {
    memset(dst, 0, len);
    return false;
  }
  if (r->state == kChunkInside) {
    uint64_t end = uint64_t(r->Tell()) + len;
    if (end > r->chunkEnd) {
      memset(dst, 0, len);
      char t[5];
      TagChars(r->lastTag, t);
      Log_Printf("Chunk \"%s\": read of %u bytes passes the end of the chunk\n", t, len);
      r->state = kChunkFailed;
      return false;
    }
  }
  uint32_t got = r->Read(len, dst);
  if (got < len) {
    memset(static_cast<uint8_t*>(dst) + got, 0, len - got);
    return false;
  }
  return true;
}

}  // namespace

// ---- Protocol --------------------------------------------------------------

bool ChunkReader_ReadFileHeader(ChunkReader* r) {
  if (r->state == kChunkFailed) return false;
  char magic[8];
  if (r->Read(8, magic) != 8 || memcmp(magic, kChunkFileMagic, 8) != 0) {
    Log_Printf("Not a chunk file: bad file header\n");
    r->state = kChunkFailed;
    return false;
  }
  r->state = kChunkBetween;
  return true;
}

bool ChunkReader_ReadTag(ChunkReader* r) {
  if (r->state == kChunkFailed) return false;
  r->chunkBytes = 0;
  uint32_t tag = 0;
  if (r->Read(4, &tag) != 4) {
    r->lastTag = 0;
    r->state = kChunkFailed;
    return false;
  }
  r->lastTag = tag;
  r->state = tag ? kChunkTagRead : kChunkEnd;
  return tag != 0;
}

bool ChunkReader_ReadHeader(ChunkReader* r, uint32_t* header, uint32_t headerSize) {
  if (r->state == kChunkFailed) return false;
  char t[5];
  TagChars(r->lastTag, t);
  if (headerSize < kChunkDefaultHeaderSize || headerSize > kChunkMaxHeaderSize || (headerSize & 3) != 0) {
    Log_Printf("Chunk \"%s\": header size %u is not supported\n", t, headerSize);
    r->state = kChunkFailed;
    return false;
  }
  header[0] = r->lastTag;
  uint32_t want = headerSize - 4;
  uint32_t got = r->Read(want, header + 1);
  if (got != want) {
    memset(reinterpret_cast<uint8_t*>(header + 1) + got, 0, want - got);
    Log_Printf("Chunk \"%s\": truncated header\n", t);
    r->state = kChunkFailed;
    return false;
  }
  uint32_t size = header[1];
  // A stored size below the header would wrap the end position backwards (the
  // dispatcher would loop or read stray bytes as the next tag); an end beyond
  // the 32-bit position space cannot be reached either.
  if (size < headerSize) {
    Log_Printf("Chunk \"%s\": size %u is below its header size %u\n", t, size, headerSize);
    r->state = kChunkFailed;
    return false;
  }
  uint64_t end = uint64_t(r->Tell()) + (size - headerSize);
  if (end > 0xFFFFFFFFull) {
    Log_Printf("Chunk \"%s\": size %u runs past the end of the file\n", t, size);
    r->state = kChunkFailed;
    return false;
  }
  r->chunkEnd = uint32_t(end);
  r->state = kChunkInside;
  return true;
}

bool ChunkReader_SkipToEnd(ChunkReader* r) {
  if (r->state == kChunkFailed) return false;
  int64_t remaining = int64_t(r->chunkEnd) - int64_t(r->Tell());
  if (remaining == 0) {
    r->state = kChunkBetween;
    return true;
  }
  char t[5];
  TagChars(r->lastTag, t);
  if (remaining < 0) {
    Log_Printf("Chunk \"%s\": the reader went %lld bytes past the end of the chunk\n", t,
               static_cast<long long>(-remaining));
    r->state = kChunkFailed;
    return false;
  }
  if (r->Skip(uint32_t(remaining)) != uint32_t(remaining)) {
    Log_Printf("Chunk \"%s\": the chunk runs past the end of the file\n", t);
    r->state = kChunkFailed;
    return false;
  }
  r->state = kChunkBetween;
  return true;
}

uint32_t ChunkReader_BytesLeft(ChunkReader* r) {
  if (r->state != kChunkInside) return 0;
  // A chunk whose stored size runs past the end of the stream still fails
  // only at its end (the dispatcher reports it there), but the bytes a
  // handler may bound its counts by are those that really exist.
  uint64_t end = r->chunkEnd;
  uint64_t length = r->Length();
  if (length < end) end = length;
  uint32_t pos = r->Tell();
  return pos < end ? uint32_t(end - pos) : 0;
}

uint64_t ChunkReader_BytesAvailable(ChunkReader* r) {
  // A failed stream reads nothing more: a count read after the failure (its
  // field zeroed or left over from before) must not be taken as fitting.
  if (r->state == kChunkFailed) return 0;
  if (r->state == kChunkInside) return ChunkReader_BytesLeft(r);
  const uint64_t length = r->Length();
  if (length == kChunkUnknownLength) return UINT64_MAX;
  const uint64_t pos = r->Tell();
  return length > pos ? length - pos : 0;
}

bool ChunkReader_SkipChecked(ChunkReader* r, uint32_t len) {
  if (r->state == kChunkFailed) return false;
  if (len > ChunkReader_BytesAvailable(r)) {
    char t[5];
    TagChars(r->lastTag, t);
    Log_Printf("Chunk \"%s\": skip of %u bytes passes what is left\n", t, len);
    r->state = kChunkFailed;
    return false;
  }
  if (r->Skip(len) != len) {
    r->state = kChunkFailed;
    return false;
  }
  return true;
}

void ChunkReader_EnterBody(ChunkReader* r, uint32_t bodySize) {
  uint64_t end = uint64_t(r->Tell()) + bodySize;
  r->chunkEnd = end > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(end);
  r->chunkBytes = 0;
  r->state = kChunkInside;
}

bool ChunkReader_ReadChecked(ChunkReader* r, void* dst, uint32_t len) { return ReadField(r, dst, len); }

bool ChunkWriter_BeginChunk(ChunkWriter* w, uint32_t tag, uint32_t version, uint32_t flags, const uint32_t* extra,
                            uint32_t extraCount) {
  if (w->state == kChunkFailed) return false;
  w->chunkBytes = 0;
  w->chunkStart = w->Tell();
  w->state = kChunkWriting;
  bool ok = w->Write(4, &tag) == 4;
  uint32_t placeholder = w->chunkBytes;
  ok = w->Write(4, &placeholder) == 4 && ok;
  ok = w->Write(4, &version) == 4 && ok;
  ok = w->Write(4, &flags) == 4 && ok;
  for (uint32_t i = 0; i < extraCount; ++i) ok = w->Write(4, &extra[i]) == 4 && ok;
  return ok && w->state != kChunkFailed;
}

bool ChunkWriter_EndChunk(ChunkWriter* w) {
  if (w->state == kChunkFailed) return false;
  uint32_t size = w->chunkBytes;
  bool ok = w->WriteAt(4, &size, w->chunkStart + 4) == 4;
  if (w->state == kChunkFailed) return false;
  w->state = kChunkBetween;
  return ok;
}

ChunkWriter* ChunkWriter_PadTo4(ChunkWriter* w) {
  static const uint8_t zeros[4] = {};
  uint32_t pad = (4 - (w->chunkBytes & 3)) & 3;
  if (pad) w->Write(pad, zeros);
  return w;
}

ChunkWriter* ChunkWriter_WriteFileHeader(ChunkWriter* w) {
  w->Write(8, kChunkFileMagic);
  return w;
}

ChunkWriter* ChunkWriter_WriteEndMarker(ChunkWriter* w) {
  static const uint8_t zeros[16] = {};
  w->Write(16, zeros);
  return w;
}

// ---- Read helpers ------------------------------------------------------------

ChunkReader* ChunkReader_ReadU8(ChunkReader* r, uint8_t* out) {
  ReadField(r, out, 1);
  return r;
}
ChunkReader* ChunkReader_ReadU16(ChunkReader* r, uint16_t* out) {
  ReadField(r, out, 2);
  return r;
}
ChunkReader* ChunkReader_ReadU32(ChunkReader* r, uint32_t* out) {
  ReadField(r, out, 4);
  return r;
}
ChunkReader* ChunkReader_ReadI32(ChunkReader* r, int32_t* out) {
  ReadField(r, out, 4);
  return r;
}
ChunkReader* ChunkReader_ReadF32(ChunkReader* r, float* out) {
  ReadField(r, out, 4);
  return r;
}
ChunkReader* ChunkReader_ReadBool(ChunkReader* r, bool* out) {
  uint8_t b = 0;
  ReadField(r, &b, 1);
  *out = b != 0;
  return r;
}
ChunkReader* ChunkReader_ReadVec3(ChunkReader* r, float* out3) {
  ReadField(r, out3, 12);
  return r;
}
ChunkReader* ChunkReader_ReadVec4(ChunkReader* r, float* out4) {
  ReadField(r, out4, 16);
  return r;
}
ChunkReader* ChunkReader_ReadVector(ChunkReader* r, float* out4) {
  ReadField(r, out4, 12);
  out4[3] = 0.0f;
  return r;
}
ChunkReader* ChunkReader_ReadMatrix3(ChunkReader* r, float* out12) {
  for (int row = 0; row < 3; ++row) {
    ReadField(r, out12 + 4 * row, 12);
    out12[4 * row + 3] = 0.0f;
  }
  return r;
}
ChunkReader* ChunkReader_ReadWords6(ChunkReader* r, void* out6) {
  ReadField(r, out6, 24);
  return r;
}
ChunkReader* ChunkReader_ReadWords9(ChunkReader* r, void* out9) {
  ReadField(r, out9, 36);
  return r;
}

namespace {

bool HasNul(const uint8_t* word) { return !word[0] || !word[1] || !word[2] || !word[3]; }

// Continues a padded string whose first `consumed` bytes are already in
// buffer (no NUL among them): words go into the buffer while they fit below
// limit, then into a scratch word until the terminator, so the stream always
// ends up after the whole stored string. A short read or a read past the
// chunk reads as zero bytes and so ends the string.
uint32_t ReadStringRest(ChunkReader* r, char* buffer, uint32_t limit, uint32_t consumed) {
  while (consumed < limit) {
    uint8_t* word = reinterpret_cast<uint8_t*>(buffer) + consumed;
    ReadField(r, word, 4);
    consumed += 4;
    if (HasNul(word)) return consumed;
  }
  if (limit >= 4) buffer[limit - 1] = 0;
  while (true) {
    uint8_t word[4];
    ReadField(r, word, 4);
    consumed += 4;
    if (HasNul(word)) return consumed;
  }
}

}  // namespace

uint32_t ChunkReader_ReadString(ChunkReader* r, char* buffer, uint32_t bufferSize) {
  if (bufferSize > 0 && bufferSize < 4) buffer[0] = 0;
  return ReadStringRest(r, buffer, bufferSize & ~3u, 0);
}

uint32_t ChunkReader_ReadStringOwned(ChunkReader* r, String* out) {
  char buf[kChunkMaxStringBytes];
  ReadField(r, buf, 4);
  uint32_t first;
  memcpy(&first, buf, 4);
  if (first == kChunkNullString) {
    String_Free(out);
    return 4;
  }
  uint32_t consumed = 4;
  if (!HasNul(reinterpret_cast<uint8_t*>(buf))) consumed = ReadStringRest(r, buf, kChunkMaxStringBytes, 4);
  if (consumed > kChunkMaxStringBytes) Log_Printf("Stored string longer than %u bytes cut\n", kChunkMaxStringBytes);
  if (!String_Assign(out, buf)) Log_Printf("Out of memory reading a string\n");
  return consumed;
}

void ChunkReader_SkipString(ChunkReader* r) {
  char scratch[4];
  ChunkReader_ReadString(r, scratch, sizeof scratch);
}

// ---- Write helpers -----------------------------------------------------------

ChunkWriter* ChunkWriter_WriteU8(ChunkWriter* w, uint8_t v) {
  w->Write(1, &v);
  return w;
}
ChunkWriter* ChunkWriter_WriteU16(ChunkWriter* w, uint16_t v) {
  w->Write(2, &v);
  return w;
}
ChunkWriter* ChunkWriter_WriteU32(ChunkWriter* w, uint32_t v) {
  w->Write(4, &v);
  return w;
}
ChunkWriter* ChunkWriter_WriteI32(ChunkWriter* w, int32_t v) {
  w->Write(4, &v);
  return w;
}
ChunkWriter* ChunkWriter_WriteF32(ChunkWriter* w, float v) {
  w->Write(4, &v);
  return w;
}
ChunkWriter* ChunkWriter_WriteBool(ChunkWriter* w, bool v) {
  uint8_t b = v ? 1 : 0;
  w->Write(1, &b);
  return w;
}
ChunkWriter* ChunkWriter_WriteVec3(ChunkWriter* w, const float* v3) {
  w->Write(12, v3);
  return w;
}
ChunkWriter* ChunkWriter_WriteVec4(ChunkWriter* w, const float* v4) {
  w->Write(16, v4);
  return w;
}
ChunkWriter* ChunkWriter_WriteVector(ChunkWriter* w, const float* v4) {
  w->Write(12, v4);
  return w;
}
ChunkWriter* ChunkWriter_WriteMatrix3(ChunkWriter* w, const float* m12) {
  for (int row = 0; row < 3; ++row) w->Write(12, m12 + 4 * row);
  return w;
}
ChunkWriter* ChunkWriter_WriteFloats6(ChunkWriter* w, const float* v6) {
  w->Write(24, v6);
  return w;
}

uint32_t ChunkWriter_WriteCString(ChunkWriter* w, const char* s) {
  if (!s) {
    uint32_t marker = kChunkNullString;
    return w->Write(4, &marker);
  }
  size_t len = strlen(s);
  if (len > kChunkMaxStringBytes - 1) len = kChunkMaxStringBytes - 1;
  uint32_t total = (uint32_t(len) + 4) & ~3u;  // characters, NUL, padding
  uint32_t written = w->Write(uint32_t(len), s);
  static const uint8_t zeros[4] = {};
  written += w->Write(total - uint32_t(len), zeros);
  return written;
}

uint32_t ChunkWriter_WriteString(ChunkWriter* w, const String* s) {
  return ChunkWriter_WriteCString(w, (s && s->data) ? s->data : nullptr);
}
