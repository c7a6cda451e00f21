// The renderer's programs for the render stand-in's software rasteriser:
// one C++ function per compiled blob, registered under the blob's number.
// The renderer's start-up registers them; the rasteriser runs them only
// while it is on (shot runs and tests).
#pragma once
#include <cstdint>

void RenderShaders_RegisterPrograms();

// "DistanceFieldConstants" as the text style uploads them (76 bytes).
struct DistanceFieldConstants {
  float outline[4], glow[4], textureSize[2], glowMin, glowMax, halfThickness, antiAlias, innerAlpha, tolerance;
  uint32_t outlineOn, antiAliasOn, glowOn;
};
static_assert(sizeof(DistanceFieldConstants) == 76, "the distance-field constants are 76 bytes");
// The distance-field text shading of one pixel: field value d, the screen
// footprint of a pixel in texels, the vertex colour c; the colour out.
void DistanceField_Shade(const DistanceFieldConstants& k, float d, float footprint, const float* c, float out[4]);
