#include "resources/effects/fx_target.h"

#include <cstring>

#include "foundation/streams/bit_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "resources/chunk_body.h"

namespace {
// The kind's data words (the name of kind 1 is not a word).
uint32_t FxTargetWordCount(uint32_t kind) {
  switch (kind) {
    case 2:
      return 1;
    case 3:
    case 5:
      return 3;
    case 4:
      return 2;
    default:
      return 0;
  }
}
}  // namespace

bool FxTarget_Read(FxTarget* target, ChunkReader* r) {
  target->kind = ChunkBody_U32(r);
  target->word = ChunkBody_U32(r);
  if (target->kind == 1) ChunkReader_ReadString(r, target->name, sizeof target->name);
  for (uint32_t i = 0; i < FxTargetWordCount(target->kind); ++i) target->values[i] = ChunkBody_U32(r);
  return ChunkBody_Ok(r);
}

bool FxTarget_Write(const FxTarget& t, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, t.kind);
  ChunkWriter_WriteU32(w, t.word);
  if (t.kind == 1) ChunkWriter_WriteCString(w, t.name);
  for (uint32_t i = 0; i < FxTargetWordCount(t.kind); ++i) ChunkWriter_WriteU32(w, t.values[i]);
  return w->state >= 0;
}

bool FxTarget_WriteNet(const FxTarget& t, ChunkWriter* w) {
  uint8_t buffer[kFxTargetNetBytes] = {};
  BitWriter bits;
  BitWriter_Init(&bits, buffer, sizeof buffer, false);
  BitWriter_WriteBits(&bits, t.word & 3u, 2);
  for (uint32_t i = 0; i < FxTargetWordCount(t.kind); ++i) {
    float f;
    std::memcpy(&f, &t.values[i], 4);
    BitWriter_WritePackedFloat(&bits, f);
  }
  const uint32_t n = BitWriter_BytesUsed(&bits);
  ChunkWriter_WriteU32(w, t.kind);
  ChunkWriter_WriteU32(w, n);
  if (n) w->Write(n, buffer);
  return w->state >= 0;
}

bool FxTarget_ReadNet(FxTarget* t, ChunkReader* r) {
  if (ChunkReader_BytesAvailable(r) < 8) return false;
  uint32_t kind = 0, n = 0;
  ChunkReader_ReadU32(r, &kind);
  ChunkReader_ReadU32(r, &n);
  if (kind > 5 || n > kFxTargetNetBytes || n > ChunkReader_BytesAvailable(r)) return false;
  uint8_t buffer[kFxTargetNetBytes] = {};
  if (n && r->Read(n, buffer) != n) return false;
  BitReader bits;
  BitReader_Init(&bits, buffer, n * 8);
  FxTarget in;
  in.kind = kind;
  if (kind == 1) std::memcpy(in.name, t->name, sizeof in.name);
  in.word = (t->word & ~3u) | BitReader_ReadBits(&bits, 2);
  for (uint32_t i = 0; i < FxTargetWordCount(kind); ++i) {
    float f = 0.0f;
    BitReader_ReadPackedFloat(&bits, &f);
    std::memcpy(&in.values[i], &f, 4);
  }
  *t = in;
  return true;
}
