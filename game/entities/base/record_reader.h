// A reader of stored records that refuses to read past what the stream
// holds: after the first short read `ok` is false and every further read
// answers 0 without touching the stream.
//
//   RecordReader in{reader};
//   const uint32_t version = in.U32();
//   const float x = in.F32();
//   if (!in.ok) ...                       // refused: keep what was there
#pragma once
#include <cstdint>

#include "foundation/streams/chunk_stream.h"

struct RecordReader {
  ChunkReader* r;
  bool ok = true;
  bool Has(uint64_t bytes) {
    if (ok && ChunkReader_BytesAvailable(r) < bytes) ok = false;
    return ok;
  }
  uint32_t U32() {
    uint32_t v = 0;
    if (Has(4)) ChunkReader_ReadU32(r, &v);
    return v;
  }
  uint8_t U8() {
    uint8_t v = 0;
    if (Has(1)) ChunkReader_ReadU8(r, &v);
    return v;
  }
  float F32() {
    float v = 0.0f;
    if (Has(4)) ChunkReader_ReadF32(r, &v);
    return v;
  }
  void Skip(uint32_t bytes) {
    if (Has(bytes)) r->Skip(bytes);
  }
};
