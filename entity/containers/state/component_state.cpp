#include "entity/containers/state/component_state.h"

#include "foundation/streams/chunk_stream.h"

// Least form: the tree's records are not written yet, so a container stores
// presence 0; a stored block with records is refused rather than misread.
void ComponentState_Save(ChunkWriter* w, ContainerComponent*, uint32_t) { ChunkWriter_WriteU32(w, 0); }

bool ComponentState_Load(ChunkReader* r, ContainerComponent*, ComponentStateCounts* counts) {
  if (counts) *counts = ComponentStateCounts{};
  uint32_t presence = 0;
  if (!ChunkReader_ReadChecked(r, &presence, 4)) return false;
  return presence == 0;
}

bool ComponentState_Skip(ChunkReader* r) { return ComponentState_Load(r, nullptr, nullptr); }
