// The instanced scenery's GPU side: the two instanced meshes (format 0 with
// a full tangent frame in 24-byte vertices, format 1 with a normal only in
// 16 bytes), the per-instance streams, the per-batch lighting buffers, the
// shaders and states, and the draws: one instanced draw per mesh part of a
// visible group in the colour pass and in the sun's cascades, single-record
// shadow draws for point and projector lights, and decals on instances.
//
//   Instancing_Init();                               // with the scenery module
//   Instancing_ReadMesh(stream, 0, format, bytes);   // resource kinds 16 and 18
//   Instancing_BeginPass(0, nullptr);                // colour: fills the stream
//   Instancing_DrawGroup(group, 0, 0);               // per group with a camera list
//   Instancing_BeginPass(1, &cascadeViewProjection); // cascades
//   Instancing_DrawGroup(group, 1, cascade);
//   Instancing_BeginPass(2, &lightViewProjection);   // a light's shadow
//   Instancing_DrawShadowRecord(record);
//   Instancing_BeginDecalPass();
//   Instancing_DrawDecal(decal);
//   Instancing_Release();
//
// Main thread, inside the frame's render mutex; nothing while the renderer
// is not ready.
#pragma once
#include <cstdint>

#include "foundation/math/mat44.h"

class ChunkReader;
struct InstanceDecal;
struct MaterialRecord;
struct SceneryInstance;

constexpr uint32_t kInstancingBatchMax = 1360;
constexpr uint32_t kInstancingShSizeCount = 14;
constexpr uint32_t kInstancingShSizes[kInstancingShSizeCount] = {10,  50,  100, 150, 200, 250, 300,
                                                                 400, 500, 600, 700, 800, 900, 1360};
constexpr uint32_t kInstancingShEntryBytes = 48;
constexpr uint32_t kInstancingRecordBytes = 36;  // one GPU instance record
// The most instances a mesh resource may ask room for.
constexpr uint32_t kInstancingMaxCapacity = 1048576;
constexpr uint32_t kInstancingShSlot = 4;          // pixel
constexpr uint32_t kInstancingParamsSlot = 4;      // vertex
constexpr uint32_t kInstancingSingleSlot = 6;      // vertex
constexpr uint32_t kInstancingPerDecalSlot = 8;    // vertex
constexpr uint32_t kInstancingDecalPsSlot = 7;     // pixel
constexpr uint64_t kInstancingKeyBit = 0x100000000ull;
constexpr uint64_t kInstancingFoliageKeyBits = 0x300000000ull;
constexpr uint32_t kInstancingFoliageTypes[3] = {0xBE08889Cu, 0x05E0C1B6u, 0xAB0FB9C7u};

// Mesh-part flags (the part's tenth word).
constexpr uint32_t kPartFacesCamera = 1u;
constexpr uint32_t kPartTwoSided = 2u;
constexpr uint32_t kPartFormat1 = 4u;

// The part's draw words as the draw reads them.
struct InstancingPartWords {
  uint32_t indexCount, baseVertex, startIndex;
  int32_t lodMin, lodMax;
  uint32_t flags;
};
InstancingPartWords Instancing_PartWords(uint32_t part);

// ---- life
// The software rasteriser's colour program (the stand-in device's).
void Instancing_RegisterPrograms();
// The stand-in's program numbers of the vertex kinds (the alpha-tested
// casters share their kind's program) by variant: 0x70, 0x75 and 0x76 for
// variant 0, 0x61-0x63, 0x65-0x67 and 0x69-0x6B for variants 1-3.
enum : uint32_t { kInstancingColourKind = 0, kInstancingShadowKind = 1, kInstancingSingleKind = 2 };
constexpr uint8_t Instancing_ProgramNumber(uint32_t kind, uint32_t variant) {
  return variant == 0 ? uint8_t(kind == 0 ? 0x70 : (kind == 1 ? 0x75 : 0x76)) : uint8_t(0x60 + 4 * kind + variant);
}
constexpr uint8_t kInstancingDecalProgram = 0x77;
constexpr uint8_t kInstancingAlphaShadowProgram = 0x78;
constexpr uint8_t kInstancingDecalPsProgram = 0x79;
constexpr uint32_t kInstancingAlphaMapSlot = 7;  // pixel, g_xTransparencyMap
// A mesh vertex (position with its sway weight in w, normal) placed by an
// instance (three transform rows with the sway vector in their w, and its
// position) for a shader variant; axes (right, up, forward) turn the
// camera-facing variants (null: the rows turn them).
void Instancing_PlaceVertex(const float rows[3][4], const float at[3], const float p[4], const float n[3],
                            uint32_t variant, const float axes[3][3], float w[3], float wn[3]);
void Instancing_Init();
void Instancing_Release();
// Both meshes and both streams (read again with the resources).
void Instancing_Reset();
bool Instancing_Initialised();

// An instanced mesh resource item of `bytes` bytes: the item's format field
// must be 0; then vertex count v, index count i and instance capacity n.
// Counts that do not fit the item, or n above kInstancingMaxCapacity, are
// refused with a console line; a refused mesh leaves the one held before.
// Both formats' reads recreate the two instance streams (the last capacity
// wins).
bool Instancing_ReadMesh(ChunkReader* stream, uint32_t itemFormat, uint32_t format, uint32_t bytes);

// ---- passes (mode 0 colour, 1 cascade shadow, 2 light shadow)
void Instancing_BeginPass(uint32_t mode, const Mat44* viewProjection);
void Instancing_DrawGroup(uint32_t group, uint32_t shadow, uint32_t cascade);
void Instancing_DrawShadowRecord(uint32_t record);
void Instancing_BeginDecalPass();
void Instancing_DrawDecal(const InstanceDecal& decal);
// After the decals: the default depth-stencil state and blend index 0.
void Instancing_EndDecalPass();

// ---- steps of the draws
// pass 0 colour, 1 instanced shadow, 2 single shadow.
void Instancing_BindPartShaders(const MaterialRecord* material, uint32_t pass, uint32_t format, bool clearBit2);
// The lighting of list entries [first, first + count) of a visible list
// (entries: distance key low, record index high) into the batch buffer.
void Instancing_UploadSh(const uint64_t* list, uint32_t first, uint32_t count);
void Instancing_SetSingleParams(const SceneryInstance& record);
// The smallest batch buffer size N >= count (1360 past the largest).
uint32_t Instancing_ShBufferSize(uint32_t count);
// The colour shaders' key of a material.
uint64_t Instancing_ShaderKey(const MaterialRecord* material, bool clearBit2);
// 0 (still), 1 (sway), 2 (sway, facing the camera), 3 (facing the camera).
uint32_t Instancing_Variant(bool sway, bool facesCamera);
// The LOD key of a position from the instancing view point.
int32_t Instancing_LodKey(const float position[3]);

// ---- what the draws did (tests and the trace)
struct InstancingStats {
  uint32_t capacity = 0;          // instance records per stream
  uint32_t meshVertices[2] = {};  // per format
  uint32_t meshIndices[2] = {};
  uint32_t colourWritten = 0, shadowWritten = 0;  // records of the last fills
  uint32_t droppedColour = 0, droppedShadow = 0;  // past the capacity, since the last mesh read
  uint32_t groupDraws = 0, instancesDrawn = 0;    // this frame's colour pass
  uint32_t shadowDraws = 0, singleDraws = 0, decalDraws = 0;
  uint32_t lastShSize = 0, lastShBytes = 0;
  uint32_t variant = 0;
  uint64_t lastKey = 0;
};
const InstancingStats* Instancing_Stats();
// Clears the per-frame counts.
void Instancing_BeginFrame();
// "Render.Instances.Trace": the colour pass prints its draws per group.
bool* Instancing_TraceSwitch();
