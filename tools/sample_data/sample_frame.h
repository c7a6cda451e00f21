// The sample level's drawn yard: its environment geometry over the
// collision, the material rows of the light passes and the default
// material. The colours are the albedo of each surface (red, green, blue
// bytes), for the picture's probes.
#pragma once
#include <cstdint>

class ChunkBuilder;

struct SampleFrameColours {
  uint8_t floor[3], wall[3], box[3], farWall[3];
};
extern const SampleFrameColours kSampleFrameColours;

// "VTEX", the environment geometry and the material rows.
void SampleFrame_RenderData(ChunkBuilder& b);
// The default material (id 0x5C13D641), opaque.
void SampleFrame_Materials(ChunkBuilder& b);
