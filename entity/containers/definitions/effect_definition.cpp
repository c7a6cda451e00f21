/*
 * Reads and writes a placed effect as a container block; the placement comes first, then the words
 * its version holds, then the base record.
 */
#include "entity/containers/definitions/effect_definition.h"

#include "foundation/streams/chunk_stream.h"
#include "resources/chunk_body.h"

bool EffectDefinition::Load(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version > 2) return true;
  // The record's own place and turn are the block's, not the definition's.
  Vec3 position;
  Matrix3 rotation;
  if (!EffectPlacement_Load(&placement, s, &position, &rotation)) return false;
  if (version >= 1) wordA = ChunkBody_U32(s);
  if (version >= 2) wordB = ChunkBody_U32(s);
  return ChunkBody_Ok(s) && BlockDefinition_LoadBase(this, s);
}

bool EffectDefinition::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 2);
  // Load drops the position and rotation it reads, so zero and identity fill their places to keep
  // the record's layout.
  EffectPlacement_Save(placement, w, Vec3{0, 0, 0}, Matrix3_Identity());
  ChunkWriter_WriteU32(w, wordA);
  ChunkWriter_WriteU32(w, wordB);
  return BlockDefinition_SaveBase(this, w);
}
