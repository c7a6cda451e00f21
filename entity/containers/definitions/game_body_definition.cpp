/*
 * Wraps the base body's stored form between a leading marker and a trailing flag byte, and hooks
 * the class into the container factory as the creator for kind 0.
 */
#include "entity/containers/definitions/game_body_definition.h"

#include <new>

#include "foundation/streams/chunk_stream.h"
#include "resources/chunk_body.h"

bool GameBodyDefinition::Load(ChunkReader* s) {
  if (ChunkReader_BytesAvailable(s) < 4) return false;
  // Only peeked: in the plain form this word belongs to the base class, which must read it itself.
  if (s->PeekU32() < kGameBodyMarker) return BodyDefinition::Load(s);
  ChunkBody_U32(s);
  if (!BodyDefinition::Load(s)) return false;
  gameFlag = ChunkBody_U8(s);
  return ChunkBody_Ok(s);
}

bool GameBodyDefinition::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, kGameBodyMarker);
  const bool ok = BodyDefinition::Save(w);
  ChunkWriter_WriteU8(w, gameFlag);
  return ok && w->state != kChunkFailed;
}

namespace {
BlockDefinition* MakeGameBody() { return new (std::nothrow) GameBodyDefinition; }
}  // namespace

void GameBodyDefinition_Install() { ContainerFactory_Kind(0)->createDefinition = &MakeGameBody; }
