// Static decal meshes: per decal material a ring of its last `capacity`
// decals, their vertices and indices in CPU arrays uploaded to the next of
// three GPU buffer pairs when they changed, drawn as one indexed draw. A
// pool of 500 nodes caps the static decals of all materials together and
// evicts the globally oldest first; decals expire when their lifetime and
// fade-out have passed (checked as the mesh is drawn).
//
//   Decals_InitGpu();                         // render-world start-up
//   DecalNodes_Init();
//   DecalRenderer_Get();                      // made when none exists
//   DecalMesh* m = DecalMesh_Create(variant, renderer->head);  // placement
//   DecalMesh_AddPolygon(m, polygon, k, &ambient);
//   DecalRenderer_Draw(DecalRenderer_Get()); // the decal stage
//   Decals_Release();                         // render-world release
//
// Main thread only.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

class GpuBuffer;
class GpuConstantBuffer;
class GpuRasterizerState;
class GpuShader;
struct DecalMaterial;
struct DecalVariant;
struct MaterialRecord;

constexpr uint32_t kDecalNodeCount = 500;
constexpr uint32_t kDecalBufferPairs = 3;
// A mesh's decal count is kept within 1..8192, so that its 8 vertices per
// decal stay addressable by 16-bit indices whatever a level's data says.
constexpr uint32_t kDecalMaxCapacity = 8192;
constexpr uint32_t kDecalConstantsBytes = 32;
constexpr uint32_t kDecalConstantsSlot = 4;  // vertex stage

// One vertex as the static-decal vertex shader reads it (112 bytes).
struct DecalVertex {
  float position[3];
  float texcoord[4];  // atlas u, atlas v, spawn time, 1.0
  float normal[3];
  float tangent[3];
  float binormal[3];
  float ambient[3][4];  // red, green, blue: coefficients 1, 2, 3, 0
};
static_assert(sizeof(DecalVertex) == 112, "decal vertices are 112 bytes");

// One clip vertex: position and texture coordinates.
struct DecalClipVertex {
  float x, y, z, u, v;
};

// Three groups of four lighting coefficients (red, green, blue).
struct DecalAmbient {
  float v[12];
};

struct DecalRingRecord {
  uint32_t firstIndex;
  int32_t indexCount;
  float spawnTime;  // game time, seconds
};

class DecalMesh;
struct DecalNode {
  DecalNode* older;
  DecalNode* newer;
  DecalMesh* mesh;
  DecalNode* next;  // of the same mesh, or of the free list
};

class DecalMesh {
 public:
  // Releases the mesh's nodes, its arrays and buffers, and every mesh
  // behind it in the list.
  virtual ~DecalMesh();
  uint32_t capacity = 0;
  uint32_t materialIndex = 0;
  uint32_t vertexCursor = 0;
  uint32_t vertexCapacity = 0;
  uint32_t verticesInUse = 0;
  uint32_t indexCapacity = 0;
  uint16_t* indices = nullptr;
  uint32_t oldest = 0;
  uint32_t liveDecals = 0;
  uint32_t liveTriangles = 0;
  DecalMesh* next = nullptr;
  DecalRingRecord* ring = nullptr;
  DecalNode* firstNode = nullptr;
  DecalNode* lastNode = nullptr;
  DecalVertex* vertices = nullptr;
  GpuBuffer* vertexBuffers[kDecalBufferPairs] = {};
  GpuBuffer* indexBuffers[kDecalBufferPairs] = {};
  uint32_t currentPair = 0;
  uint8_t dirty = 0;
};

class DecalRenderer {
 public:
  // Destroys the mesh list.
  virtual ~DecalRenderer();
  virtual void Draw();
  DecalMesh* head = nullptr;
};

// ---- module life
void Decals_InitGpu();
void Decals_ReleaseGpu();
bool Decals_GpuReady();
// The 500 nodes as one block, chained into the free list (again only after
// Decals_Release).
void DecalNodes_Init();
// Destroys the renderer with every mesh, releases the GPU objects and frees
// the node block.
void Decals_Release();
// The renderer, made (empty) when there is none.
DecalRenderer* DecalRenderer_Get();
// Drops every static decal: the mesh list is destroyed and emptied (reset,
// level unload, new decal definitions).
void Decals_DeleteStatic();

// ---- node pool (exposed for tests)
DecalNode* DecalNode_Acquire(DecalMesh* mesh);
void DecalNode_Release(DecalNode* node);
uint32_t DecalNodes_LiveCount();

// ---- meshes
// A mesh for the variant's decal material, linked in front of next.
DecalMesh* DecalMesh_Create(const DecalVariant* variant, DecalMesh* next);
// The normal every added vertex takes: the projection axis of the placement
// being placed.
void Decal_SetCurrentNormal(const Vec3& normal);
Vec3 Decal_CurrentNormal();
// Adds one convex polygon given in strip order (k vertices, k >= 3).
void DecalMesh_AddPolygon(DecalMesh* mesh, const DecalClipVertex* polygon, uint32_t k, const DecalAmbient* ambient);
void DecalMesh_RemoveOldest(DecalMesh* mesh);
void DecalMesh_Expire(DecalMesh* mesh, float now);
uint32_t DecalMesh_Reserve(DecalMesh* mesh, uint32_t vertexCount, uint32_t indexCount);
void DecalMesh_Commit(DecalMesh* mesh, uint32_t position, uint32_t vertexCount, uint32_t indexCount, float now);
void DecalMesh_Draw(DecalMesh* mesh);

// The tangent T and binormal B of a polygon's first three vertices (atlas v
// flipped to 1 - v), each normalised.
void Decal_TangentFrame(const DecalClipVertex& a, const DecalClipVertex& b, const DecalClipVertex& c, Vec3* tangent,
                        Vec3* binormal);

// ---- drawing
void DecalRenderer_Draw(DecalRenderer* renderer);
// Binds the materials texture, "DecalConstants" and the render material of
// a decal material index; null (nothing drawn) without a device.
const MaterialRecord* Decal_BindMaterial(int32_t materialIndex);
void Decal_BindRasterizer();
// Maps the buffer with discard, copies and unmaps; nothing without a
// device or when the map fails.
void GpuBuffer_Fill(GpuBuffer* buffer, const void* source, uint32_t bytes);

// "DecalConstants": g_xFadeValues (now, fade-in, fade-out, lifetime) and
// g_xUVScroll (the wobble offsets, then two zeros).
void DecalConstants_Fill(const DecalMaterial& material, float now, float out[8]);
// The static-decal vertex shader's fade: alpha of a decal spawned at
// `spawn` (fade values as in "DecalConstants"), saturated.
float Decal_FadeAlpha(float now, float spawn, float fadeIn, float fadeOut, float lifetime);

// The GPU objects the draw binds (null before Decals_InitGpu).
struct DecalGpuObjects {
  GpuShader* vertexShader = nullptr;
  GpuShader* pixelOpaque = nullptr;
  GpuShader* pixelBlended = nullptr;
  GpuBuffer* layout = nullptr;
  GpuRasterizerState* rasterizer = nullptr;
  GpuConstantBuffer* constants = nullptr;
};
const DecalGpuObjects* Decals_Gpu();
