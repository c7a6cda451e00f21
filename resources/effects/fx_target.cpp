/*
 * Stores a spawn volume in two forms, whole words for chunks and a packed bit block for the
 * network. In both the kind comes first, because FxTarget_ValueCount derives from it how many
 * floats follow. Writer and reader share that function, so changing a count changes both forms and
 * makes older data unreadable.
 */
#include "resources/effects/fx_target.h"

#include "foundation/streams/bit_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "resources/chunk_body.h"

// The result never exceeds the 6 slots of FxTarget::values, so an unknown kind from a stream
// cannot drive the loops past the array.
uint32_t FxTarget_ValueCount(uint32_t kind) {
  switch (kind) {
    case kFxTargetBox:
      return 6;
    case kFxTargetSphere:
      return 1;
    case kFxTargetEllipsoid:
    case kFxTargetEllipticalTorus:
      return 3;
    case kFxTargetRingTorus:
      return 2;
    default:
      return 0;
  }
}

bool FxTarget_Read(FxTarget* target, ChunkReader* r) {
  target->kind = ChunkBody_U32(r);
  target->flags = ChunkBody_U32(r);
  for (uint32_t i = 0; i < FxTarget_ValueCount(target->kind); ++i) target->values[i] = ChunkBody_F32(r);
  return ChunkBody_Ok(r);
}

bool FxTarget_Write(const FxTarget& t, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, t.kind);
  ChunkWriter_WriteU32(w, t.flags);
  for (uint32_t i = 0; i < FxTarget_ValueCount(t.kind); ++i) ChunkWriter_WriteF32(w, t.values[i]);
  return w->state >= 0;
}

bool FxTarget_WritePacked(const FxTarget& t, ChunkWriter* w) {
  // Large enough for a box: 2 + 6 * 23 = 140 bits, or 17.5 bytes.
  uint8_t buffer[kFxTargetPackedBytes] = {};
  BitWriter bits;
  BitWriter_Init(&bits, buffer, sizeof buffer, false);
  BitWriter_WriteBits(&bits, (t.flags & kFxTargetSurface) ? 1u : 0u, 1);
  BitWriter_WriteBits(&bits, (t.flags & kFxTargetOriented) ? 1u : 0u, 1);
  for (uint32_t i = 0; i < FxTarget_ValueCount(t.kind); ++i) BitWriter_WritePackedFloat(&bits, t.values[i]);
  const uint32_t n = BitWriter_BytesUsed(&bits);
  ChunkWriter_WriteU32(w, t.kind);
  ChunkWriter_WriteU32(w, n);
  if (n) w->Write(n, buffer);
  return w->state >= 0;
}

bool FxTarget_ReadPacked(FxTarget* t, ChunkReader* r) {
  if (ChunkReader_BytesAvailable(r) < 8) return false;
  uint32_t kind = 0, n = 0;
  ChunkReader_ReadU32(r, &kind);
  ChunkReader_ReadU32(r, &n);
  if (n > kFxTargetPackedBytes || n > ChunkReader_BytesAvailable(r)) return false;
  uint8_t buffer[kFxTargetPackedBytes] = {};
  if (n && r->Read(n, buffer) != n) return false;
  // The target is first touched here, after the whole block has been read.
  t->kind = kind;
  if (n == 0) return true;
  BitReader bits;
  BitReader_Init(&bits, buffer, n * 8);
  // Only the two transmitted flags are replaced; other bits keep their values.
  uint32_t flags = t->flags & ~(kFxTargetSurface | kFxTargetOriented);
  if (BitReader_ReadBit(&bits)) flags |= kFxTargetSurface;
  if (BitReader_ReadBit(&bits)) flags |= kFxTargetOriented;
  t->flags = flags;
  for (uint32_t i = 0; i < FxTarget_ValueCount(kind); ++i) BitReader_ReadPackedFloat(&bits, &t->values[i]);
  return true;
}
