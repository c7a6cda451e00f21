/*
 * Stores and loads one flare block as a fixed sequence of fields with no version or length of its
 * own. Writer and reader must therefore keep the same order and be given the same withLast.
 */
#include "render/scene/lights/anamorphic_flare.h"

#include "foundation/streams/chunk_stream.h"

void AnamorphicFlare_Init(AnamorphicFlare* flare) { *flare = AnamorphicFlare{}; }

bool AnamorphicFlare_Write(const AnamorphicFlare& f, ChunkWriter* w, bool withLast) {
  ChunkWriter_WriteU32(w, f.enabled);
  ChunkWriter_WriteU32(w, f.textureHash);
  ChunkWriter_WriteString(w, &f.textureName);
  for (float v : f.values) ChunkWriter_WriteF32(w, v);
  ChunkWriter_WriteVec4(w, f.colour);
  ChunkWriter_WriteU32(w, f.flicker);
  ChunkWriter_WriteF32(w, f.flickerSpeed);
  ChunkWriter_WriteF32(w, f.maxDistance);
  const float offset[3] = {f.offset.x, f.offset.y, f.offset.z};
  ChunkWriter_WriteVec3(w, offset);
  if (withLast) ChunkWriter_WriteF32(w, f.depthBias);
  return w->state != kChunkFailed;
}

bool AnamorphicFlare_Read(AnamorphicFlare* flare, ChunkReader* r, bool withLast) {
  AnamorphicFlare f;
  // Starts from the caller's bias, so reading the older form leaves that value alone while every
  // other field is replaced.
  f.depthBias = flare->depthBias;
  ChunkReader_ReadU32(r, &f.enabled);
  ChunkReader_ReadU32(r, &f.textureHash);
  ChunkReader_ReadStringOwned(r, &f.textureName);
  for (float& v : f.values) ChunkReader_ReadF32(r, &v);
  ChunkReader_ReadVec4(r, f.colour);
  ChunkReader_ReadU32(r, &f.flicker);
  ChunkReader_ReadF32(r, &f.flickerSpeed);
  ChunkReader_ReadF32(r, &f.maxDistance);
  float offset[3] = {};
  ChunkReader_ReadVec3(r, offset);
  f.offset = Vec3{offset[0], offset[1], offset[2]};
  if (withLast) ChunkReader_ReadF32(r, &f.depthBias);
  // One check covers all the reads above; the caller's block is assigned only after it, so a short
  // stream cannot leave it half filled.
  if (r->state == kChunkFailed) return false;
  *flare = static_cast<AnamorphicFlare&&>(f);
  return true;
}
