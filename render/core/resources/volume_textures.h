// Volume textures: the 3D colour look-up tables of the "VTEX" chunk that the
// colour-filter passes bind by id. The table is emptied at the start of
// every chunk, at level unload and at shutdown.
//
//   GpuTexture* lut = VolumeTextures_Find(id);   // null: none of that id
#pragma once
#include <cstdint>

class ChunkReader;
class GpuTexture;

constexpr uint32_t kVolumeTextureBuckets = 16;

// The "VTEX" handler body (version 0): a count, then per texture id,
// width, height, depth and width x height x depth x 4 texel bytes. A chunk
// whose sizes do not fit what is left is refused whole and the table keeps
// what it held; a repeated id keeps the first and skips the texels.
bool VolumeTextures_Load(ChunkReader* r);
void VolumeTextures_Clear();
GpuTexture* VolumeTextures_Find(uint32_t id);
uint32_t VolumeTextures_Count();
// Installs the "VTEX" chunk handler.
void VolumeTextures_InstallHandler();
