// The footprints in the sample: the yard's ground (the default surface:
// nothing in the level's materials names a surface of its own) takes prints
// and keeps the feet leaving them, so every foot-fall after a body's first
// on it leaves a dark sole-sized print of its own decal type at the foot.
#pragma once

#include "tools/asset_chunk_writer.h"

class ChunkBuilder;

// The prints' decal type, drawn with the given render material (the scorch's
// atlas), and its set (the scorch's burnt heart stretched to a sole).
DecalWriterType SampleFootprints_DecalType(uint32_t renderMaterialId);
DecalWriterSet SampleFootprints_DecalSet();
// The "footprints" blueprint: its one surface entry naming that set for the
// player and the other bodies.
void SampleFootprints_Blueprint(ChunkBuilder& b);
