// A reader of stored records that refuses to read past what the stream
// holds: after the first short read `ok` is false and every further read
// answers 0 without touching the stream, so a caller reads a whole record
// into a staging copy and takes it over only when `ok` stayed true.
//
//   RecordReader in{reader};
//   const uint32_t version = in.U32();
//   const Vec3 p = in.V3();
//   if (!in.ok) ...                       // refused: keep what was there
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"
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
  uint16_t U16() {
    uint16_t v = 0;
    if (Has(2)) ChunkReader_ReadU16(r, &v);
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
  Vec3 V3() {
    const float x = F32(), y = F32(), z = F32();
    return Vec3{x, y, z};
  }
  void Skip(uint64_t bytes) {
    while (ok && bytes >= 4) {
      U32();
      bytes -= 4;
    }
    while (ok && bytes > 0) {
      U8();
      --bytes;
    }
  }
  void Pad4() {
    const uint32_t at = r->Tell();
    Skip((4 - (at & 3)) & 3);
  }
};
