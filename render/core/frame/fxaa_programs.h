// The scene's screen-space anti-aliasing filter, the programs of the three
// FXAA quality levels: a pixel whose luma differs from its four neighbours
// by a clear step lies on an edge; it is blended with the neighbour across
// the edge by how much of the pixel the edge would cover. Qualities 2 and 3
// walk along the edge (4 and 10 texels each way) to find where it steps,
// so a staircase blends into a ramp and a long straight edge stays sharp;
// every quality also softens pixels that stand out of their 3 x 3
// neighbourhood (thin lines, single-pixel corners). Every other pixel is
// its texel unchanged, so flat areas keep their bytes.
#pragma once
#include <cstdint>

#include "platform/gpu_raster.h"

// Texels walked along an edge each way for quality 1 to 3.
constexpr uint32_t kFxaaSearchSteps[4] = {0, 0, 4, 10};

// The filter's luma of a linear colour (its first three floats).
float Fxaa_Luma(const float* rgb);
// Whether the centre luma and its four neighbours (above, below, left,
// right) make an edge the filter blends.
bool Fxaa_IsEdge(float centre, float north, float south, float west, float east);
// Texel (x, y) of `texels` filtered with `steps` texels of edge search
// into out[4]; answers false (and the texel itself) off an edge.
bool Fxaa_Filter(const gpu::RasterTexels& texels, int32_t x, int32_t y, uint32_t steps, float out[4]);

// The three pixel programs, their row forms and their GLSL under the FXAA
// blobs' numbers.
void FxaaPrograms_Register();
