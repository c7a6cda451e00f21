// A checked cursor over a menu record inside a chunk: every read stays
// inside the chunk, and the first failure fails the stream and is reported
// once on the console.
#pragma once
#include <cstdint>

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"

struct MenuRecordReader {
  ChunkReader* s;
  bool ok = true;

  uint32_t Left() { return ChunkReader_BytesLeft(s); }
  bool Take(void* dst, uint32_t n) {
    if (ok && s->state == kChunkFailed) ok = false;
    if (ok && !ChunkReader_ReadChecked(s, dst, n)) ok = false;
    return ok;
  }
  uint32_t U32() {
    uint32_t v = 0;
    Take(&v, 4);
    return ok ? v : 0;
  }
  int32_t I32() { return int32_t(U32()); }
  float F32() {
    float v = 0;
    Take(&v, 4);
    return ok ? v : 0.0f;
  }
  uint8_t U8() {
    uint8_t v = 0;
    Take(&v, 1);
    return ok ? v : 0;
  }
  void Skip(uint32_t n) {
    if (ok && (n > Left() || !ChunkReader_SkipChecked(s, n))) ok = false;
  }
  void Str(char* buffer, uint32_t size) {
    buffer[0] = 0;
    if (!ok) return;
    ChunkReader_ReadString(s, buffer, size);
    if (s->state == kChunkFailed) {
      ok = false;
      buffer[0] = 0;
    }
  }
  template <typename... T>
  bool Fail(const char* format, const T&... values) {
    Console_PrintfNarrow(format, values...);
    ok = false;
    s->state = kChunkFailed;
    return false;
  }
};
