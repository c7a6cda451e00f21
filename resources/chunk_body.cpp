/*
 * Failure is sticky here: once the stream is in kChunkFailed, the skip and count steps return
 * false at once, and the value readers give 0 for what they could not read. A chunk reader can
 * therefore take several values in a row and ask ChunkBody_Ok once before it uses them.
 */
#include "resources/chunk_body.h"

#include "foundation/streams/chunk_stream.h"
#include "resources/dispatch_internal.h"

namespace {
// Reports under the tag of the chunk being read (handlers may run outside a
// dispatch, where the dispatcher names no tag).
void ChunkBodyReport(ChunkReader* r, const char* message) {
  char tag[5];
  for (int i = 0; i < 4; ++i) {
    const char c = char(r->lastTag >> (8 * i));
    tag[i] = (c >= 32 && c < 127) ? c : '?';
  }
  tag[4] = 0;
  Dispatch_Report(r, tag, message);
}
}  // namespace

bool ChunkBody_Ok(const ChunkReader* r) { return r->state != kChunkFailed; }

uint32_t ChunkBody_U32(ChunkReader* r) {
  uint32_t v = 0;
  ChunkReader_ReadChecked(r, &v, 4);
  return v;
}

float ChunkBody_F32(ChunkReader* r) {
  float v = 0.0f;
  ChunkReader_ReadChecked(r, &v, 4);
  return v;
}

uint8_t ChunkBody_U8(ChunkReader* r) {
  uint8_t v = 0;
  ChunkReader_ReadChecked(r, &v, 1);
  return v;
}

bool ChunkBody_Skip(ChunkReader* r, uint64_t len) {
  if (r->state == kChunkFailed) return false;
  if (len > ChunkReader_BytesAvailable(r)) {
    r->state = kChunkFailed;
    return false;
  }
  if (len == 0) return true;
  if (r->Skip(uint32_t(len)) != len) {
    r->state = kChunkFailed;
    return false;
  }
  return true;
}

bool ChunkBody_CountFits(ChunkReader* r, uint64_t count, uint32_t minItemBytes, const char* what) {
  if (r->state == kChunkFailed) return false;
  // The product is taken in 64 bits: 0x40000000 items of 4 bytes would wrap to 0 in 32 bits and
  // pass.
  if (count * uint64_t(minItemBytes) > ChunkReader_BytesAvailable(r)) {
    // Unlike a failed skip, this leaves the stream state alone, so the dispatcher can still step
    // over the chunk.
    ChunkBodyReport(r, what);
    return false;
  }
  return true;
}

bool ChunkBody_ReadCount(ChunkReader* r, uint32_t minItemBytes, uint32_t* count, const char* what) {
  *count = 0;
  if (!ChunkReader_ReadChecked(r, count, 4)) return false;
  if (!ChunkBody_CountFits(r, *count, minItemBytes, what)) {
    *count = 0;
    return false;
  }
  return true;
}

bool ChunkBody_SkipTo(ChunkReader* r, uint32_t end, const char* what) {
  if (r->state == kChunkFailed) return false;
  const uint32_t at = r->Tell();
  // Tested before the unsigned subtraction: at 120 with end 100, end - at would wrap to a skip of
  // almost 4 GB.
  if (at > end) {
    ChunkBodyReport(r, what);
    r->state = kChunkFailed;
    return false;
  }
  return ChunkBody_Skip(r, end - at);
}

void ChunkReader_SkipNamedBlock(ChunkReader* r) {
  if (ChunkBody_U32(r) == 0) return;
  ChunkReader_SkipString(r);
  ChunkReader_SkipString(r);
  ChunkBody_Skip(r, 16);
}
