// The software rasteriser's programs of the skinned meshes: the skin vertex
// program (bones, world, view and projection from "SkinConstants" at vertex
// slot 5) feeding the world mesh's geometry-buffer fill, the same position
// alone for the depth-only shadow draws, and the alpha-tested casters'
// pair (the position with the texture coordinates; the pixel program
// discards where the material's transparency map is clear).
//
//   SkinPrograms_Register();   // with the renderer's other programs
//
// The skinned vertex (36 bytes): POSITION as four halves at 0, NORMAL as
// R10G10B10A2 at 16, texture coordinates 0 as two halves at 20, four 8-bit
// bone weights at 28 and four bone indices at 32. A bone entry's third
// basis row is the cross product of its first two; influences of weight 0
// are skipped.
#pragma once
#include <cstdint>

namespace gpu {
struct RasterVertex;
}

// Program numbers of the mesh renderers' blobs: this base plus the shader id.
constexpr uint8_t kMeshProgramBase = 0x30;

void SkinPrograms_Register();
// The skin vertex program's arithmetic on one vertex (tests call it).
void SkinPrograms_SkinVertex(const uint8_t* constants, const uint8_t* vertex, gpu::RasterVertex* out);
// The skinned position before the world transform (model space).
void SkinPrograms_SkinPosition(const uint8_t* constants, const uint8_t* vertex, float out[3]);
// The skinned position and normal, both before the world transform.
void SkinPrograms_SkinPositionNormal(const uint8_t* constants, const uint8_t* vertex, float pos[3], float normal[3]);
// GLSL defining skin(out vec3 pos, out vec3 normal): the skinned position
// and normal before the world transform, as the skin vertex program forms
// them (for the other modules' vertex texts of skinned models).
extern const char kSkinProgramsGlslSkin[];
