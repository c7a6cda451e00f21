// The programs' text for a device on the graphics card: beside each
// program the software rasteriser runs (gpu_raster.h), its module may give
// the same program in GLSL, under the same number. A backend compiles what
// is given and leaves the draws of programs without text to the rasteriser.
//
// A vertex text defines
//   void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1)
// (pos in clip space as the rasteriser's vertex programs write it; v0, v1
// the eight varyings) and a pixel text
//   bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3)
// (false discards). A wide pair (the rasteriser's RasterWideVertex) opens
// both texts with "#define ORVEX_MORE_VARYINGS 1" and "vec4 g_more[4];":
// the vertex text writes g_more (zero before it runs), the pixel text reads
// it interpolated. What they read is declared by the backend's prelude:
// vertex bytes (vbWord, vbFloat, vbByte, vbSnorm16 at a byte offset into
// the vertex), constants (cbHas, cbFloat, cbVec4, cbUint of a stage and
// slot), the pixel's place (gl_FragCoord: the pixel centre, y down), the
// varyings' change per pixel (dFdx, dFdy) and the pixel stage's views
// (the SAMPLE, LOAD and VIEWSIZE macros of a slot and a sampler slot, the
// rasteriser's filtering).
//
// A compute text (GLSL 4.30) declares its own group size and main(); the
// backend's prelude gives the compute stage's constants (the cb* names
// above), its texture views by slot (CLOAD(slot, ivec2): the texel of the
// view's first mip, clamped to its size, zero without a view), its buffer
// views as bytes (CBYTES(slot); CFLOAT(slot, at) at a byte offset from the
// view's first element) and unordered view 0 as an image (CSTORE(ivec2,
// vec4)).
#pragma once
#include <cstdint>

#include "platform/gpu.h"

namespace gpu {

// stage: kStageVertex, kStagePixel or kStageCompute; null text clears the number.
void Glsl_SetProgram(uint32_t stage, uint32_t number, const char* text);
// The text of a program, or null.
const char* Glsl_Program(uint32_t stage, uint32_t number);

}  // namespace gpu
