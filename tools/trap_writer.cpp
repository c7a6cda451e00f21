/*
 * Serialises one trap record by appending its fields to a chunk builder in stored order.
 */
#include "tools/trap_writer.h"

#include "tools/chunk_builder.h"

std::vector<uint8_t> TrapWriter_Record(const TrapWriterRecord& r, uint32_t streamOffset) {
  ChunkBuilder b;
  b.U32(r.version);
  // The version word is already written, so the entity block starts 4 bytes past streamOffset.
  const std::vector<uint8_t> entity = GameEntityWriter_Block(r.entity, streamOffset + b.Size());
  b.Bytes(entity.data(), uint32_t(entity.size()));
  b.U32(r.owner).U32(r.blastEffectKey).U32(r.damageKind);
  for (float f : r.box) b.F32(f);
  b.U8(r.hittable).U8(r.hasBox).U8(r.triggered);
  b.F32(r.innerRadius).F32(r.outerRadius);
  if (r.version == 0) b.U32(r.version0Word);
  b.F32(r.blastDamage).F32(r.armStartTime).F32(r.armingDelay).U32(r.destroyerPlayerId).U32(uint32_t(r.mode));
  return b.Take();
}
