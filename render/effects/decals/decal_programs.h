// The software rasteriser's programs of the static decals (and the same in
// GLSL for a device on the graphics card): the vertex program places each
// 112-byte decal vertex through the frame's view-projection, moves its atlas
// coordinates by the wobble scroll and the material's animation offsets and
// computes the decal's fade from its spawn time ("DecalConstants" at vertex
// slot 4); the pixel programs fill the geometry buffers as the world's own
// fill does: the decal material's albedo modifier times its albedo map in
// the colour and albedo targets, the decal normal and view distance in the
// normal target, pixels whose map alpha times fade falls below 0.05
// discarded. The opaque form puts the faded alpha on the colour target
// only, the blended one on all three.
//
//   StaticDecalPrograms_Register();   // with the renderer's other programs
#pragma once
#include <cstdint>

// Program numbers of the static decals' blobs.
constexpr uint8_t kStaticDecalVsProgram = 0x47;
constexpr uint8_t kStaticDecalOpaquePsProgram = 0x48;
constexpr uint8_t kStaticDecalBlendedPsProgram = 0x49;

void StaticDecalPrograms_Register();
