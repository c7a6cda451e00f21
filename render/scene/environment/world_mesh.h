// The world-mesh passes' GPU side: the world vertex program and the
// geometry-buffer fill of the opaque environment items, and the depth-only
// caster program of the shadow maps.
//
// The opaque pass draws into three targets at once with "Main Depth":
// "Colour RT" (the surface's ambient share, which the light passes add to),
// "Normal RT" (the encoded normal, the specular mask and the view distance)
// and "Albedo RT" (the albedo and the material's row in the materials
// texture). The material's own pixel-shader variants are compiled bytecode
// the software rasteriser cannot run, so every material fills the buffers
// with the same plain program: the vertex colour as albedo, no texture.
// Skinned models fill the same targets with the skin vertex program and the
// same pixel program, their material's albedo modifier as the colour. The
// targets are cleared by the first fill of each frame.
//
//   WorldMesh_BeginOpaque();              // targets, clears, programs
//   WorldMesh_SetMaterial(material);      // per item, before its draw
//   WorldMesh_BeginSkinnedSubmesh(m);     // a skinned submesh's fill, before its draw
//   WorldMesh_EndSkinnedSubmesh();        // after it
//   WorldMeshFill_EndPass();                  // the scene's targets come back
//   WorldMesh_BeginCasters();             // before a shadow map's casters
//
// Main thread, inside the frame's render mutex; nothing without a device.
#pragma once
#include <cstdint>

struct MaterialRecord;

// Program numbers of the world-mesh programs (one byte of each blob).
constexpr uint8_t kWorldMeshVs = 0x20;
constexpr uint8_t kWorldMeshFillPs = 0x21;
constexpr uint8_t kWorldMeshCasterVs = 0x22;
// The alpha-tested casters' pair (the masked items' shadows): the caster's
// position with texture coordinates 0 and the texture animation's offset,
// and a pixel program that discards where the transparency map at pixel
// slot 7 is clear (its fourth channel below 0.05).
constexpr uint8_t kWorldMeshAlphaCasterVs = 0x73;
constexpr uint8_t kWorldMeshAlphaCasterPs = 0x74;
inline bool WorldMesh_AlphaCasterKeeps(float alpha) { return !(alpha < 0.05f); }
// The lit ranges' program of the transparent pass (after the light passes):
// the vertex colour as albedo, lit by the range's probe light and the sun,
// fogged, its alpha the vertex colour's.
constexpr uint8_t kWorldMeshLitPs = 0x6C;

// "WorldMeshLitParams" at pixel slot 7 (32 bytes): the direction towards the
// sun at 0 (xyz), the sun's colour at 16 (rgb; zero without a sun).
constexpr uint32_t kWorldMeshLitParamsSlot = 7;
constexpr uint32_t kWorldMeshLitParamsBytes = 32;
// The lit program's pixel for one surface point (the reference of the
// program): albedo, unit normal, the "PrimitiveConstants" SH rows (x, y, z,
// constant per channel) and the sun; rgb out, fog not applied.
void WorldMesh_LitColour(const float albedo[3], const float normal[3], const float sh[12], const float sunDir[3],
                         const float sunColour[3], float out[3]);

// "WorldMeshFillParams" at pixel slot 7 (32 bytes): the ambient colour at 0
// (rgb), the material's row coordinate in the materials texture at 12, the
// albedo's tint at 16 (rgb: white for the environment's vertex colours).
constexpr uint32_t kWorldMeshFillParamsSlot = 7;
constexpr uint32_t kWorldMeshFillParamsBytes = 32;
// The ambient light every surface keeps before the light passes add theirs.
extern const float kWorldMeshAmbient[3];

void WorldMesh_RegisterPrograms();
// "Render.WorldMesh.Trace": the opaque pass prints the frame's render size
// and view-projection.
bool* WorldMesh_TraceSwitch();
void WorldMeshFill_Release();
bool WorldMesh_BeginOpaque();
void WorldMesh_SetMaterial(const MaterialRecord* material);
// Binds the fill for one skinned submesh drawn with the skin vertex program
// (false without the targets).
bool WorldMesh_BeginSkinnedSubmesh(const MaterialRecord* material);
// The geometry buffers bound (cleared by the frame's first fill) for a
// skinned draw with a pixel program of its own (false without them); after
// it, WorldMesh_EndSkinnedSubmesh.
bool WorldMesh_OpenSkinnedTargets();
// After the skinned submesh's draw.
void WorldMesh_EndSkinnedSubmesh();
void WorldMeshFill_EndPass();
void WorldMesh_BeginCasters();

// The normal buffer's encoding of a unit normal (the inverse of
// Deferred_DecodeNormal) into two channels.
void WorldMesh_EncodeNormal(const float n[3], float out[2]);
