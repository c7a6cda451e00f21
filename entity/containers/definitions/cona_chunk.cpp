#include "entity/containers/definitions/cona_chunk.h"

#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/definition_table.h"
#include "foundation/text/log_hook.h"
#include "resources/chunk_body.h"
#include "resources/chunk_dispatcher.h"

bool ConaChunk_Load(const ChunkHeader& header, ChunkReader* s) {
  // The dispatcher lets only format version 0 through; checked again for
  // callers that hand chunks over directly.
  if ((header.Version() & 0xFFFFu) != 0) return false;
  const uint16_t revision = uint16_t(header.Version() >> 16);
  const uint32_t type = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) {
    Log_Printf("CONA: chunk ends before its type\n");
    return false;
  }
  BlockDefinition* d = BlockDefinition_Create(type);
  if (!d) {
    Log_Printf("CONA: no definition of type 0x%X\n", type);
    return false;
  }
  if (!d->Load(s)) {
    Log_Printf("CONA: definition %u of type %u refused: its data is damaged\n", d->id, type);
    delete d;
    return false;
  }
  d->revision = revision;
  if (d->id == 0) {
    // A form newer than this reader (or a stored id of 0): no lookup could
    // find it.
    delete d;
    return true;
  }
  if (!BlockDefinitionTable_Register(d)) {
    delete d;
    return true;  // an older or equal revision: the stored one stays
  }
  Log_Printf("CONA: definition %u of type %u, revision %u registered\n", d->id, type, uint32_t(revision));
  return true;
}

bool ConaChunk_Install() {
  static ChunkFunctionHandler handler(&ConaChunk_Load);
  return ChunkDispatcher_Install(ChunkTag("CONA"), &handler);
}
