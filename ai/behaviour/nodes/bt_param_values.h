// What the steering leaves read of a definition's bindings (the typed reads
// of bt_common_def.h) and the dropping of older saved states.
#pragma once
#include <cstdint>

#include "ai/behaviour/nodes/bt_common_def.h"

class ChunkReader;
// Reads and drops n saved bindings or n words of an older node state; false
// when the stream ran short.
bool BTState_DropParams(ChunkReader* reader, uint32_t n);
bool BTState_DropWords(ChunkReader* reader, uint32_t n);
