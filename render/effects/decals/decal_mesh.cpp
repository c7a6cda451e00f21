/*
 * Turns clipped polygons into decals held in per-mesh rings, and draws each mesh with a single
 * indexed draw. DecalMesh_AddPolygon is the way in: it evicts where needed, takes a node from the
 * shared pool, reserves index space, commits the triangles, writes the vertices and marks the mesh
 * dirty. DecalRenderer_Draw sets the state common to the meshes, then DecalMesh_Draw walks the
 * list, drops expired decals, binds the material and uploads what changed. The pool, renderer, GPU
 * objects and current normal are file-wide state; the pool has to exist before polygons are added
 * and has to outlive the meshes. The last part holds the shader programs twice, in C++ and in
 * GLSL, and both have to stay in step.
 */
#include "render/effects/decals/decal_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"
#include "render/core/device/render_device.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/shader_blobs.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/material_binding.h"
#include "render/core/materials/material_draw.h"
#include "render/core/materials/materials.h"
#include "app/console.h"
#include "render/effects/decals/decal_defs.h"
#include "render/effects/decals/decal_place.h"
#include "render/effects/decals/decal_programs.h"
#include "render/scene/environment/world_mesh.h"
#include "resources/materials/material_table.h"

namespace {

constexpr uint32_t kIndexFormat16 = 57;  // 16-bit indices

// The static-decal programs as the program carries them (decal_programs.h).
constexpr ShaderBlobBytes<3604> kDecalVs = ShaderBlob_Make<3604>("OVSH", kStaticDecalVsProgram);
constexpr ShaderBlobBytes<8712> kDecalOpaquePs = ShaderBlob_Make<8712>("OVSH", kStaticDecalOpaquePsProgram);
constexpr ShaderBlobBytes<8688> kDecalBlendedPs = ShaderBlob_Make<8688>("OVSH", kStaticDecalBlendedPsProgram);

DecalGpuObjects g_gpu;
// Read by DecalMesh_AddPolygon for the vertices it writes, so a placement sets it before adding
// its polygons.
Vec3 g_currentNormal{0, 0, 1};
DecalRenderer* g_renderer = nullptr;

// Two lists run through the same nodes. older/newer link the live nodes of all meshes by age, with
// oldest and newest as the ends; next links the nodes of one mesh in the order they were added,
// and is reused as the free-list link while a node is unused.
struct DecalNodePool {
  DecalNode* block = nullptr;
  DecalNode* free = nullptr;
  DecalNode* oldest = nullptr;
  DecalNode* newest = nullptr;
  uint32_t live = 0;
};
DecalNodePool g_nodes;

bool DeviceReady() { return RenderDevice_Get()->ready && RenderDevice_Get()->context; }

// Spawn times, expiry and the shader's fade values all come from this one clock, which is what
// makes them comparable.
float Now() { return GameClock_Time(); }

// The lower bound matters as much as the upper one: capacity is used as a modulus, and the index
// capacity 24 * capacity - 6 would wrap below zero for 0. A table value of 0 or less therefore
// gives a ring of one decal.
uint32_t MeshCapacity(uint32_t materialIndex) {
  const DecalMaterial* m = DecalDefs_Material(int32_t(materialIndex));
  const int32_t n = m ? m->capacity : 1;
  return uint32_t(std::clamp<int32_t>(n, 1, int32_t(kDecalMaxCapacity)));
}

// Creation failures are not reported here; DecalMesh_Draw finds them with HasBuffers and tries
// again. The buffers are dynamic and CPU-writable because GpuBuffer_Fill maps them.
void MakeBuffers(DecalMesh* m) {
  for (uint32_t i = 0; i < kDecalBufferPairs; ++i) {
    m->vertexBuffers[i] =
        GpuBuffer_CreateVertex(m->vertexCapacity * uint32_t(sizeof(DecalVertex)), nullptr, kGpuUsageDynamic, kGpuCpuWrite);
    m->indexBuffers[i] = GpuBuffer_CreateIndex(m->indexCapacity * 2u, nullptr, kGpuUsageDynamic, kGpuCpuWrite);
    for (GpuBuffer* b : {m->vertexBuffers[i], m->indexBuffers[i]})
      if (b && b->buffer) b->buffer->SetName("Decals");
  }
}

// True only when all pairs are complete, since the draw cycles through them and would sooner or
// later reach a missing one.
bool HasBuffers(const DecalMesh* m) {
  for (uint32_t i = 0; i < kDecalBufferPairs; ++i)
    if (!m->vertexBuffers[i] || !m->vertexBuffers[i]->buffer || !m->indexBuffers[i] || !m->indexBuffers[i]->buffer)
      return false;
  return true;
}

void FreeBuffers(DecalMesh* m) {
  for (uint32_t i = 0; i < kDecalBufferPairs; ++i) {
    GpuObject_Drop(m->vertexBuffers[i]);
    GpuObject_Drop(m->indexBuffers[i]);
  }
}

// Needs at least one live decal; with none and oldest at 0 the unsigned subtraction would wrap.
// With capacity 4, oldest 3 and 2 live decals the newest is in slot (3 + 2 - 1) % 4 = 0.
uint32_t NewestSlot(const DecalMesh* m) { return (m->oldest + m->liveDecals - 1) % m->capacity; }

// The live decals' indices form one gapless run, so the next free position is the end of the
// newest record. An empty mesh starts again at 0.
uint32_t NextIndexPosition(const DecalMesh* m) {
  if (m->liveDecals == 0) return 0;
  const DecalRingRecord& r = m->ring[NewestSlot(m)];
  return r.firstIndex + uint32_t(r.indexCount);
}

// Moves the live indices to the front of the index array.
void CompactIndices(DecalMesh* m) {
  // Reads the oldest record, so the mesh must have a live decal; DecalMesh_Reserve checks that
  // before calling.
  const uint32_t first = m->ring[m->oldest].firstIndex;
  if (first == 0) return;
  const uint32_t count = std::min(3 * m->liveTriangles, m->indexCapacity - first);
  // Source and destination can overlap, which memmove allows and memcpy does not.
  std::memmove(m->indices, m->indices + first, count * sizeof(uint16_t));
  // The records have to move with the data, because the draw takes its start offset from the
  // oldest one. With first = 18, records at 18 and 36 become 0 and 18.
  for (uint32_t i = 0; i < m->liveDecals; ++i) m->ring[(m->oldest + i) % m->capacity].firstIndex -= first;
}

}  // namespace

// ---- GPU objects ------------------------------------------------------------------

void Decals_InitGpu() {
  if (!DeviceReady() || g_gpu.vertexShader) return;
  g_gpu.vertexShader = GpuShader_CreateVertex(kDecalVs.bytes, sizeof kDecalVs.bytes);
  g_gpu.pixelOpaque = GpuShader_CreatePixel(kDecalOpaquePs.bytes, sizeof kDecalOpaquePs.bytes);
  g_gpu.pixelBlended = GpuShader_CreatePixel(kDecalBlendedPs.bytes, sizeof kDecalBlendedPs.bytes);
  // The byte offsets follow DecalVertex and have to change with it: three position floats end at
  // 12, four texcoord floats at 28, and so on to the last group at 96, which ends at 112.
  static const GpuInputElement kElements[] = {
      {"Position", 0, kGpuFormatRGB32Float, 0, 0, 0, 0},    {"Texcoord", 0, kGpuFormatRGBA32Float, 0, 12, 0, 0},
      {"Normal", 0, kGpuFormatRGB32Float, 0, 28, 0, 0},     {"Tangent", 0, kGpuFormatRGB32Float, 0, 40, 0, 0},
      {"Binormal", 0, kGpuFormatRGB32Float, 0, 52, 0, 0},   {"Texcoord", 1, kGpuFormatRGBA32Float, 0, 64, 0, 0},
      {"Texcoord", 2, kGpuFormatRGBA32Float, 0, 80, 0, 0},  {"Texcoord", 3, kGpuFormatRGBA32Float, 0, 96, 0, 0},
  };
  g_gpu.layout = GpuInputLayout_Create(GpuInputElementList{kElements, 8}, g_gpu.vertexShader, 0);
  GpuRasterizerDesc rd;
  GpuRasterizerDesc_Init(&rd);
  rd.solid = 1;
  rd.cullMode = 0;
  // Decals lie in the surfaces they were clipped from, so without a depth bias their pixels would
  // fight with the geometry below. The slope-scaled part adds to the shift on surfaces seen at a
  // steep angle.
  rd.depthBias = -256;
  rd.slopeScaledDepthBias = -3.0f;
  rd.depthBiasClamp = 0.0f;
  rd.depthClip = 1;
  g_gpu.rasterizer = GpuRasterizerState_Create(rd);
  g_gpu.constants = GpuConstantBuffer_Create(kDecalConstantsBytes);
  if (g_gpu.constants) g_gpu.constants->SetName("DecalConstants");
}

void Decals_ReleaseGpu() {
  GpuObject_Drop(g_gpu.vertexShader);
  GpuObject_Drop(g_gpu.pixelOpaque);
  GpuObject_Drop(g_gpu.pixelBlended);
  GpuObject_Drop(g_gpu.layout);
  GpuObject_Drop(g_gpu.rasterizer);
  GpuObject_Drop(g_gpu.constants);
}

bool Decals_GpuReady() { return g_gpu.vertexShader != nullptr; }
const DecalGpuObjects* Decals_Gpu() { return &g_gpu; }

// ---- nodes --------------------------------------------------------------------------

void DecalNodes_Init() {
  // A second call must not rebuild the chain, as live nodes still point into the block.
  if (g_nodes.block) return;
  g_nodes.block = static_cast<DecalNode*>(Heap_AllocArray(sizeof(DecalNode), kDecalNodeCount));
  if (!g_nodes.block) return;
  for (uint32_t i = 0; i < kDecalNodeCount; ++i)
    g_nodes.block[i] = DecalNode{nullptr, nullptr, nullptr, i + 1 < kDecalNodeCount ? &g_nodes.block[i + 1] : nullptr};
  g_nodes.free = g_nodes.block;
  g_nodes.oldest = g_nodes.newest = nullptr;
  g_nodes.live = 0;
}

uint32_t DecalNodes_LiveCount() { return g_nodes.live; }

// Takes a node for a decal about to be added and appends it to both the age list and the mesh's
// list. When the pool is full it evicts the globally oldest decal, which may belong to another
// mesh. Going through DecalMesh_RemoveOldest keeps that mesh's ring in step: the globally oldest
// node is also the first node of its own mesh. Returns null when there is no free node, as before
// DecalNodes_Init.
DecalNode* DecalNode_Acquire(DecalMesh* mesh) {
  while (g_nodes.live >= kDecalNodeCount && g_nodes.oldest) DecalMesh_RemoveOldest(g_nodes.oldest->mesh);
  DecalNode* n = g_nodes.free;
  if (!n) return nullptr;
  g_nodes.free = n->next;
  ++g_nodes.live;
  *n = DecalNode{g_nodes.newest, nullptr, mesh, nullptr};
  if (g_nodes.newest)
    g_nodes.newest->newer = n;
  else
    g_nodes.oldest = n;
  g_nodes.newest = n;
  if (mesh->lastNode)
    mesh->lastNode->next = n;
  else
    mesh->firstNode = n;
  mesh->lastNode = n;
  return n;
}

// The node has to be the first of its mesh. The mesh's list is singly linked and is only mended at
// its head, whereas the age list can be unlinked at any point. Its links are read before the node
// is overwritten and pushed on the free list.
void DecalNode_Release(DecalNode* node) {
  DecalMesh* m = node->mesh;
  if (m && m->firstNode == node) {
    m->firstNode = node->next;
    if (!m->firstNode) m->lastNode = nullptr;
  }
  if (node->older)
    node->older->newer = node->newer;
  else
    g_nodes.oldest = node->newer;
  if (node->newer)
    node->newer->older = node->older;
  else
    g_nodes.newest = node->older;
  --g_nodes.live;
  *node = DecalNode{nullptr, nullptr, nullptr, g_nodes.free};
  g_nodes.free = node;
}

// ---- meshes -------------------------------------------------------------------------

DecalMesh::~DecalMesh() {
  while (firstNode) DecalNode_Release(firstNode);
  Heap_Free(indices);
  Heap_Free(ring);
  Heap_Free(vertices);
  FreeBuffers(this);
  // Deletes the rest of the list recursively, so a mesh that is to be removed alone has to be
  // unlinked first.
  delete next;
}

// Builds an empty mesh; a null variant means material index 0. Without a ready device the mesh is
// still usable, and its buffers are made at the first draw that needs them.
DecalMesh* DecalMesh_Create(const DecalVariant* variant, DecalMesh* next) {
  DecalMesh* m = new DecalMesh;
  m->materialIndex = uint32_t(variant ? variant->materialIndex : 0);
  m->capacity = MeshCapacity(m->materialIndex);
  m->vertexCapacity = 8 * m->capacity;
  // Equals 3 * vertexCapacity - 6, the index count of a single polygon that uses all the vertices.
  // For capacity 1 that is 8 vertices and 18 indices.
  m->indexCapacity = 24 * m->capacity - 6;
  m->indices = static_cast<uint16_t*>(Heap_AllocArray(sizeof(uint16_t), m->indexCapacity));
  m->ring = static_cast<DecalRingRecord*>(Heap_AllocArray(sizeof(DecalRingRecord), m->capacity));
  m->vertices = static_cast<DecalVertex*>(Heap_AllocArray(sizeof(DecalVertex), m->vertexCapacity));
  if (!m->indices || !m->ring || !m->vertices) {
    // next is not linked yet at this point, so this delete leaves the caller's list alone.
    delete m;
    return nullptr;
  }
  // The index and vertex arrays are uploaded whole, including parts no decal has used, so they
  // start out zeroed. The ring needs no clearing: only live records are read, and DecalMesh_Commit
  // writes each one first.
  std::memset(m->indices, 0, m->indexCapacity * sizeof(uint16_t));
  std::memset(m->vertices, 0, m->vertexCapacity * sizeof(DecalVertex));
  if (DeviceReady()) MakeBuffers(m);
  m->next = next;
  return m;
}

void DecalMesh_RemoveOldest(DecalMesh* m) {
  // The node goes first, even if the ring is empty: DecalNode_Acquire loops until the live count
  // drops and relies on each call giving a node back.
  if (m->firstNode) DecalNode_Release(m->firstNode);
  if (m->liveDecals == 0) return;
  const uint32_t c = uint32_t(m->ring[m->oldest].indexCount);
  --m->liveDecals;
  m->liveTriangles -= std::min(m->liveTriangles, c / 3);
  // A polygon of k corners has 3k - 6 indices, so the corner count comes back as c / 3 + 2: 12
  // indices mean 4 triangles and 6 vertices. The mins keep the unsigned counters from wrapping.
  m->verticesInUse -= std::min(m->verticesInUse, c / 3 + 2);
  m->oldest = (m->oldest + 1) % m->capacity;
}

// Records are in the order of their addition, so the loop can stop at the first one still alive.
// With spawn time 10, lifetime 5 and fade-out 2, a decal goes once now is past 17, which is when
// Decal_FadeAlpha has reached 0.
void DecalMesh_Expire(DecalMesh* m, float now) {
  const DecalMaterial* mat = DecalDefs_Material(int32_t(m->materialIndex));
  const float fadeOut = mat ? mat->fadeOut : 0.001f;
  const float lifetime = mat ? DecalMaterial_Lifetime(*mat) : 0.0f;
  while (m->liveDecals && now > m->ring[m->oldest].spawnTime + fadeOut + lifetime) DecalMesh_RemoveOldest(m);
}

// Finds a start for b contiguous indices and room for a vertices, first by compacting, then by
// evicting the oldest decals. Example with capacity 2 (16 vertices, 42 indices) and 8-corner
// decals: after the first of two is evicted, the other sits at 18 and the next position is 36; 36
// + 18 exceeds 42, so compaction moves it to 0 and 18 is returned. Compacting makes the uploaded
// indices stale, so the caller has to mark the mesh dirty, as DecalMesh_AddPolygon does.
uint32_t DecalMesh_Reserve(DecalMesh* m, uint32_t a, uint32_t b) {
  for (;;) {
    uint32_t p = NextIndexPosition(m);
    if (m->liveDecals && p + b > m->indexCapacity) {
      CompactIndices(m);
      p = NextIndexPosition(m);
    }
    // An empty mesh ends the loop whatever the request, so the caller has to keep a single polygon
    // within both capacities.
    if ((p + b <= m->indexCapacity && m->verticesInUse + a <= m->vertexCapacity) || m->liveDecals == 0) return p;
    DecalMesh_RemoveOldest(m);
  }
}

// Appends the ring record and writes the triangles. Needs liveDecals below capacity, or the new
// record would overwrite the oldest. It must run before the vertices are written, because it takes
// vertexCursor as the polygon's first vertex and DecalMesh_AddPolygon then advances it.
void DecalMesh_Commit(DecalMesh* m, uint32_t p, uint32_t k, uint32_t c, float now) {
  m->ring[(m->oldest + m->liveDecals) % m->capacity] = DecalRingRecord{p, int32_t(c), now};
  ++m->liveDecals;
  const uint32_t base = m->vertexCursor, v = m->vertexCapacity;
  // Corners in strip order give triangles of three consecutive corners: k = 4 yields (0, 1, 2) and
  // (1, 2, 3). Indices wrap at the vertex capacity, so a polygon may straddle the end of the
  // vertex array: with base 14 of 16 its corners are 14, 15, 0 and 1.
  for (uint32_t i = 2; i < k; ++i) {
    uint16_t* t = m->indices + p + 3 * (i - 2);
    t[0] = uint16_t((base + i - 2) % v);
    t[1] = uint16_t((base + i - 1) % v);
    t[2] = uint16_t((base + i) % v);
  }
  m->verticesInUse += k;
  m->liveTriangles += k - 2;
}

// Solves e1 = T * du1 + B * dv1 and e2 = T * du2 + B * dv2 for T and B. Example: corners (0,0,0),
// (2,0,0), (0,2,0) with uv (0,0), (1,0), (0,1) give det = 1, t = (2,0,0) and bn = (0,2,0); after
// negation and normalising the results are (1,0,0) and (0,-1,0).
void Decal_TangentFrame(const DecalClipVertex& a, const DecalClipVertex& b, const DecalClipVertex& c, Vec3* tangent,
                        Vec3* binormal) {
  const Vec3 pa{a.x, a.y, a.z};
  const Vec3 e1 = Vec3_Sub(Vec3{b.x, b.y, b.z}, pa), e2 = Vec3_Sub(Vec3{c.x, c.y, c.z}, pa);
  const float va = 1.0f - a.v, vb = 1.0f - b.v, vc = 1.0f - c.v;
  // dv1 is (1 - a.v) - (1 - b.v), which is b.v - a.v, so the solve itself runs in unflipped v. The
  // negation of bn further down is what applies the flip.
  const float du1 = b.u - a.u, dv1 = va - vb, du2 = c.u - a.u, dv2 = va - vc;
  const float det = du1 * dv2 - dv1 * du2;
  // With nearly collinear texture coordinates the division would blow up, so the first edge serves
  // as tangent. If v hardly changes along either edge, the binormal falls back to the negated
  // tangent.
  Vec3 t = std::fabs(det) > 0.0001f ? Vec3_Scale(Vec3_Sub(Vec3_Scale(e1, dv2), Vec3_Scale(e2, dv1)), 1.0f / det) : e1;
  Vec3 bn = t;
  if (std::fabs(dv1) > 0.0001f)
    bn = Vec3_Scale(Vec3_Sub(e1, Vec3_Scale(t, du1)), 1.0f / dv1);
  else if (std::fabs(dv2) > 0.0001f)
    bn = Vec3_Scale(Vec3_Sub(e2, Vec3_Scale(t, du2)), 1.0f / dv2);
  bn = Vec3_Neg(bn);
  // Normalising has to wait until both vectors are solved, because bn is computed from the
  // unscaled t.
  Vec3_Normalize(&t);
  Vec3_Normalize(&bn);
  *tangent = t;
  *binormal = bn;
}

// Polygons with fewer than three corners, or for which no node is free, are dropped.
void DecalMesh_AddPolygon(DecalMesh* m, const DecalClipVertex* polygon, uint32_t k, const DecalAmbient* ambient) {
  if (!m || k < 3) return;
  // Frees the slot that DecalMesh_Commit is about to write; in a full ring the slot after the
  // newest is the oldest.
  if (m->liveDecals == m->capacity) DecalMesh_RemoveOldest(m);
  if (!DecalNode_Acquire(m)) return;
  // Keeps 3 * k - 6 within the index capacity, so that DecalMesh_Reserve can satisfy the request
  // at the latest with an empty mesh.
  k = std::min(k, m->vertexCapacity);
  // One reading serves both the ring record and the vertices, so CPU expiry and the shader's fade
  // start from the same moment.
  const float now = Now();
  const uint32_t p = DecalMesh_Reserve(m, k, 3 * k - 6);
  DecalMesh_Commit(m, p, k, 3 * k - 6, now);
  Vec3 t, b;
  Decal_TangentFrame(polygon[0], polygon[1], polygon[2], &t, &b);
  const Vec3 n = Decal_CurrentNormal();
  for (uint32_t i = 0; i < k; ++i) {
    const DecalClipVertex& q = polygon[i];
    DecalVertex& out = m->vertices[m->vertexCursor];
    out = DecalVertex{{q.x, q.y, q.z}, {q.u, q.v, now, 1.0f}, {n.x, n.y, n.z}, {t.x, t.y, t.z}, {b.x, b.y, b.z}, {}};
    // Moves coefficient 0 of each colour to the end: green reads v[4] to v[7] and stores v[5],
    // v[6], v[7], v[4]. Without ambient data all twelve values are 0.
    for (uint32_t c = 0; c < 3; ++c) {
      const float* g = ambient ? &ambient->v[4 * c] : nullptr;
      for (uint32_t j = 0; j < 3; ++j) out.ambient[c][j] = g ? g[j + 1] : 0.0f;
      out.ambient[c][3] = g ? g[0] : 0.0f;
    }
    m->vertexCursor = (m->vertexCursor + 1) % m->vertexCapacity;
  }
  m->dirty = 1;
}

void Decal_SetCurrentNormal(const Vec3& normal) { g_currentNormal = normal; }
Vec3 Decal_CurrentNormal() { return g_currentNormal; }

// ---- renderer ----------------------------------------------------------------------

DecalRenderer::~DecalRenderer() {
  delete head;
  head = nullptr;
}

void DecalRenderer::Draw() { DecalRenderer_Draw(this); }

DecalRenderer* DecalRenderer_Get() {
  if (!g_renderer) g_renderer = new DecalRenderer;
  return g_renderer;
}

void Decals_DeleteStatic() {
  if (!g_renderer) return;
  delete g_renderer->head;
  g_renderer->head = nullptr;
}

void Decals_Release() {
  // The meshes have to go before the node block is freed, since their destructors return nodes to
  // it. Resetting the pool afterwards lets DecalNodes_Init build a new one.
  delete g_renderer;
  g_renderer = nullptr;
  Decals_ReleaseGpu();
  Heap_Free(g_nodes.block);
  g_nodes = DecalNodePool{};
}

// ---- drawing ------------------------------------------------------------------------

void GpuBuffer_Fill(GpuBuffer* buffer, const void* source, uint32_t bytes) {
  if (!DeviceReady() || !buffer || !buffer->buffer) return;
  // Mapping with discard gives up the old contents, so the callers pass the whole array and not
  // just the changed part.
  GpuMapped m = GpuBuffer_Map(buffer, kGpuMapDiscard);
  if (!m.data) return;
  std::memcpy(m.data, source, bytes);
  GpuBuffer_Unmap(buffer);
}

// The order is a contract with the vertex program, which reads the fade values at bytes 0 to 12
// and the offsets at 16 and 20.
void DecalConstants_Fill(const DecalMaterial& m, float now, float out[8]) {
  out[0] = now;
  out[1] = m.fadeIn;
  out[2] = m.fadeOut;
  out[3] = DecalMaterial_Lifetime(m);
  out[4] = out[5] = out[6] = out[7] = 0.0f;
  // Either frequency switches on both axes. If only the u frequency is set, v gets cos(0) times
  // its amplitude, a constant shift.
  if (m.wobbleFrequencyU > 0.0f || m.wobbleFrequencyV > 0.0f) {
    out[4] = std::sin(m.wobbleFrequencyU * now) * m.wobbleAmplitudeU;
    out[5] = std::cos(now * m.wobbleFrequencyV) * m.wobbleAmplitudeV;
  }
}

float Decal_FadeAlpha(float now, float spawn, float fadeIn, float fadeOut, float lifetime) {
  // A fade of no length is a step (0 / 0 at the spawn time would give no
  // number at all).
  float alpha;
  // The fade-in runs inside the lifetime and the fade-out follows it. With spawn 100, fade-in 0.5,
  // lifetime 10 and fade-out 2, alpha is 0.5 at 100.25, 1 from 100.5 to 110, 0.5 at 111 and 0 from
  // 112.
  if (now < spawn + lifetime) alpha = fadeIn > 0.0f ? std::min((now - spawn) / fadeIn, 1.0f) : 1.0f;
  else alpha = fadeOut > 0.0f ? std::max((spawn + lifetime + fadeOut - now) / fadeOut, 0.0f) : 0.0f;
  return std::clamp(alpha, 0.0f, 1.0f);  // times the vertex's fourth texcoord value, 1.0
}

void Decal_BindRasterizer() {
  if (gpu::Context* c = RenderDevice_Get()->context)
    c->SetRasterizerState(g_gpu.rasterizer ? g_gpu.rasterizer->state : nullptr);
}

// An index without a table entry is still bound, with the local default values. With a ready
// device the result is null only if Material_Find has no record, and the mesh is then not drawn.
// The constants are refilled for each mesh because fade and wobble belong to the decal material.
const MaterialRecord* Decal_BindMaterial(int32_t materialIndex) {
  if (!DeviceReady()) return nullptr;
  const DecalMaterial* entry = DecalDefs_Material(materialIndex);
  const DecalMaterial fallback{0, 1, 0.001f, 0.001f, 0.0f, 0, 0, 0, 0};
  const DecalMaterial& dm = entry ? *entry : fallback;
  Render_BindShaderResource(kGpuStagePixel, 0, Materials_Get()->materialsTexture);
  const MaterialRecord* m = Material_Find(dm.renderMaterialId, true);
  float constants[8];
  DecalConstants_Fill(dm, Now(), constants);
  if (g_gpu.constants) GpuConstantBuffer_Update(g_gpu.constants, kDecalConstantsBytes, constants);
  if (m) Material_Bind(m, nullptr, nullptr);
  Material_ApplyBlendAndDepth(m);
  Material_CallStencilHook(m, nullptr);
  return m;
}

namespace {
// The trace of a mesh's draw: its live decals and the pixel its newest
// decal's centre (the mean of its polygon's corners) projects to through
// the frame's view-projection (row vectors at 128 of the frame constants).
void DecalMesh_TraceNewest(const DecalMesh* m) {
  const DecalRingRecord& r = m->ring[NewestSlot(m)];
  const uint32_t corners = r.indexCount > 0 ? uint32_t(r.indexCount) / 3 + 2 : 0;
  if (!corners) return;
  float centre[3] = {0, 0, 0};
  // The cursor stands one past the newest decal's last vertex. Adding the capacity before
  // subtracting avoids an unsigned wrap: cursor 2, capacity 16 and 4 corners give slot 14.
  const uint32_t first = (m->vertexCursor + m->vertexCapacity - corners) % m->vertexCapacity;
  for (uint32_t i = 0; i < corners; ++i)
    for (int c = 0; c < 3; ++c) centre[c] += m->vertices[(first + i) % m->vertexCapacity].position[c] / float(corners);
  float vp[16];
  std::memcpy(vp, RenderFrame_Get()->constants + 128, sizeof vp);
  float clip[4];
  for (int j = 0; j < 4; ++j) clip[j] = centre[0] * vp[j] + centre[1] * vp[4 + j] + centre[2] * vp[8 + j] + vp[12 + j];
  const RenderDevice* rd = RenderDevice_Get();
  // Written as a negated comparison so that a NaN also ends here, before the division.
  if (!(clip[3] > 0.0f)) {
    Console_PrintfNarrow("Decals: material %u drew %u decals, the newest behind the view", m->materialIndex, m->liveDecals);
    return;
  }
  // Maps -1..1 to the render size, with y turned over because pixel rows count downwards. At 1280
  // x 720, x/w = 0.5 gives column 960 and y/w = 0.5 gives row 180.
  const int32_t x = int32_t(std::floor((clip[0] / clip[3] * 0.5f + 0.5f) * float(rd->renderWidth)));
  const int32_t y = int32_t(std::floor((0.5f - clip[1] / clip[3] * 0.5f) * float(rd->renderHeight)));
  Console_PrintfNarrow("Decals: material %u drew %u decals, the newest at pixel %d %d", m->materialIndex,
                       m->liveDecals, x, y);
}
}  // namespace

void DecalMesh_Draw(DecalMesh* m) {
  if (!DeviceReady() || !m) return;
  // Recurses before drawing, so the end of the list is drawn first and the head last, on top where
  // decals overlap.
  DecalMesh_Draw(m->next);
  DecalMesh_Expire(m, Now());
  if (m->liveDecals == 0) return;
  const MaterialRecord* material = Decal_BindMaterial(int32_t(m->materialIndex));
  if (!material) return;
  if (!HasBuffers(m)) {
    // Some pairs may exist when others are missing; they are released first because MakeBuffers
    // overwrites all the pointers. The new buffers are empty, hence the dirty flag.
    FreeBuffers(m);
    MakeBuffers(m);
    if (!HasBuffers(m)) return;
    m->dirty = 1;
  }
  // Expiry alone needs no upload: it changes only the start offset and the triangle count, and the
  // remaining data stays where it was.
  if (m->dirty) {
    // Moving on to the next pair leaves the one used by the previous draws untouched.
    m->currentPair = (m->currentPair + 1) % kDecalBufferPairs;
    GpuBuffer_Fill(m->vertexBuffers[m->currentPair], m->vertices, m->vertexCapacity * uint32_t(sizeof(DecalVertex)));
    GpuBuffer_Fill(m->indexBuffers[m->currentPair], m->indices, m->indexCapacity * 2u);
    m->dirty = 0;
  }
  gpu::Context* c = RenderDevice_Get()->context;
  Render_BindVertexBuffer(m->vertexBuffers[m->currentPair], sizeof(DecalVertex), 0, 0);
  // The offset is in bytes, two per index. The live indices are contiguous from the oldest record
  // on, so one draw covers them all.
  c->SetIndexBuffer(m->indexBuffers[m->currentPair]->buffer, kIndexFormat16, 2 * m->ring[m->oldest].firstIndex);
  GpuShader* ps = material->blendMode != 0 ? g_gpu.pixelBlended : g_gpu.pixelOpaque;
  c->SetShader(gpu::kStagePixel, ps ? ps->shader : nullptr);
  if (*Decals_TraceSwitch()) DecalMesh_TraceNewest(m);
  c->DrawIndexed(3 * m->liveTriangles, 0, 0);
}

void DecalRenderer_Draw(DecalRenderer* renderer) {
  if (!renderer || !renderer->head || !DeviceReady()) return;
  gpu::Context* c = RenderDevice_Get()->context;
  Render_SetTopology(kGpuTriangleList);
  c->SetInputLayout(g_gpu.layout ? g_gpu.layout->layout : nullptr);
  c->SetShader(gpu::kStageVertex, g_gpu.vertexShader ? g_gpu.vertexShader->shader : nullptr);
  Render_BindConstantBuffer(kGpuStageVertex, kDecalConstantsSlot, g_gpu.constants);
  Decal_BindRasterizer();
  // The decals fill the geometry buffers over the opaque geometry: the
  // frame's colour, normal and albedo targets with its depth, whatever the
  // stage found bound (given back afterwards).
  RenderBindings* b = RenderBindings_Get();
  // Copied out before the switch so that the stage's own targets can be bound again. The count
  // stops at the first empty slot.
  GpuRenderTarget* saved[8];
  std::memcpy(saved, b->targets, sizeof saved);
  GpuDepthTarget* savedDepth = b->depth;
  uint32_t savedCount = 0;
  while (savedCount < 8 && saved[savedCount]) ++savedCount;
  const RenderTargets* t = RenderTargets_Get();
  // All three targets are required. If one is missing, the decals go to whatever is bound, and
  // nothing has to be restored.
  const bool gbuffer = t->colourTarget && t->normalTarget && t->albedoTarget;
  if (gbuffer) {
    GpuRenderTarget* targets[3] = {t->colourTarget, t->normalTarget, t->albedoTarget};
    Render_SetRenderTargets(targets, 3, t->depth);
  }
  DecalMesh_Draw(renderer->head);
  if (gbuffer) Render_SetRenderTargets(saved, savedCount, savedDepth);
}

// ---- the stand-in's programs ---------------------------------------------------------------------------

namespace {
using gpu::RasterEnv;
using gpu::RasterPixel;
using gpu::RasterVertex;

// "FrameConstants" at vertex slot 0: the view-projection at 128.
constexpr uint32_t kSdFrameBytes = 192, kSdViewProjOffset = 128;
// "PrimitiveConstants": the albedo modifier at 64, the texture-animation
// offsets ("g_xUV_Offsets") at 80.
constexpr uint32_t kSdAlbedoOffset = 64, kSdUvOffsets = 80;
// A pixel whose material alpha times fade falls below this is discarded.
constexpr float kSdDiscardBelow = 0.05f;

// Constants arrive as raw bytes; copying avoids alignment and aliasing trouble.
float SdF(const uint8_t* p, uint32_t at) {
  float f;
  std::memcpy(&f, p + at, 4);
  return f;
}

float SdSaturate(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

// Vertex (DecalVertex): position, (u, v, spawn time, 1), normal, tangent,
// binormal, ambient groups. Varyings: 0-1 the atlas u and v, 2 the fade
// alpha, 3-5 the decal normal, 6 the view distance.
void StaticDecalVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  const uint8_t* frame = env.Constants(gpu::kStageVertex, 0, kSdFrameBytes);
  const uint8_t* k = env.Constants(gpu::kStageVertex, kDecalConstantsSlot, kDecalConstantsBytes);
  // If the vertex or a required block is missing, the output is left as it was.
  if (!vertex || !frame || !k) return;
  DecalVertex dv;
  std::memcpy(&dv, vertex, sizeof dv);
  // Row vector times matrix: the x, y and z rows start 0, 16 and 32 bytes into the matrix, and the
  // translation row at 48.
  for (int j = 0; j < 4; ++j)
    out->pos[j] = dv.position[0] * SdF(frame, kSdViewProjOffset + 4 * j) +
                  dv.position[1] * SdF(frame, kSdViewProjOffset + 16 + 4 * j) +
                  dv.position[2] * SdF(frame, kSdViewProjOffset + 32 + 4 * j) + SdF(frame, kSdViewProjOffset + 48 + 4 * j);
  float offset[2] = {0.0f, 0.0f};
  if (const uint8_t* prim = env.Constants(gpu::kStageVertex, kPrimitiveConstantsSlot, kSdUvOffsets + 8))
    offset[0] = SdF(prim, kSdUvOffsets), offset[1] = SdF(prim, kSdUvOffsets + 4);
  out->v[0] = dv.texcoord[0] + SdF(k, 16) + offset[0];
  out->v[1] = dv.texcoord[1] + SdF(k, 20) + offset[1];
  out->v[2] = SdSaturate(Decal_FadeAlpha(SdF(k, 0), dv.texcoord[2], SdF(k, 4), SdF(k, 8), SdF(k, 12)) * dv.texcoord[3]);
  for (int c = 0; c < 3; ++c) out->v[3 + c] = dv.normal[c];
  out->v[6] = out->pos[3];
}

// Targets as the world's fill: 0 colour (albedo x ambient), 1 the encoded
// normal and view distance, 2 the albedo and the material's row.
bool StaticDecalFill(const RasterEnv& env, const RasterPixel& in, float out[], bool blended) {
  float albedo[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  if (const uint8_t* prim = env.Constants(gpu::kStagePixel, kPrimitiveConstantsSlot, kSdAlbedoOffset + 12))
    for (int c = 0; c < 3; ++c) albedo[c] = SdF(prim, kSdAlbedoOffset + 4 * uint32_t(c));
  uint32_t w = 0, h = 0;
  // A size of 0 means there is no texture to sample; the albedo modifier, or white, is then used
  // alone with alpha 1.
  env.ViewSize(kMaterialFirstTextureRegister, &w, &h);
  if (w && h) {
    float texel[4];
    env.Sample(kMaterialFirstTextureRegister, 0, in.v[0], in.v[1], in.ddx[0], in.ddx[1], in.ddy[0], in.ddy[1], texel);
    for (int c = 0; c < 4; ++c) albedo[c] *= texel[c];
  }
  const float alpha = albedo[3] * in.v[2];
  // A texel alpha of 0.5 at fade 0.08 gives 0.04 and is discarded. The negated form also discards
  // a NaN.
  if (!(alpha - kSdDiscardBelow >= 0.0f)) return false;
  float row = 0.0f;
  if (const uint8_t* m = env.Constants(gpu::kStagePixel, 1, 4)) row = SdF(m, 0);
  // Interpolation can shorten the normal, so it is rescaled before encoding; a zero vector is
  // passed on unchanged.
  float n[3] = {in.v[3], in.v[4], in.v[5]};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len > 0.0f)
    for (float& c : n) c /= len;
  float e[2];
  WorldMesh_EncodeNormal(n, e);
  for (int c = 0; c < 3; ++c) out[c] = albedo[c] * kWorldMeshAmbient[c];
  out[3] = alpha;
  // For a blended material the fourth component of targets 1 and 2 has to carry the blend alpha,
  // so the view distance and the material row are written only by the opaque variant.
  out[4] = e[0], out[5] = e[1], out[6] = 0.0f, out[7] = blended ? alpha : in.v[6];
  out[8] = albedo[0], out[9] = albedo[1], out[10] = albedo[2], out[11] = blended ? alpha : row;
  return true;
}

bool StaticDecalOpaquePs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  return StaticDecalFill(env, in, out, false);
}
bool StaticDecalBlendedPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  return StaticDecalFill(env, in, out, true);
}

// The same programs in GLSL for a device on the graphics card (gpu_glsl.h).
const char kStaticDecalVsText[] = R"(
float fadeAlpha(float now, float spawn, float fadeIn, float fadeOut, float lifetime) {
  float a;
  if (now < spawn + lifetime) a = fadeIn > 0.0 ? min((now - spawn) / fadeIn, 1.0) : 1.0;
  else a = fadeOut > 0.0 ? max((spawn + lifetime + fadeOut - now) / fadeOut, 0.0) : 0.0;
  return clamp(a, 0.0, 1.0);
}
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(0, 192) || !cbHas(4, 32)) return;
  pos = rowTimes(vec4(vbVec3(0), 1.0), cbMatrix(0, 128));
  vec2 offset = cbHas(3, 88) ? vec2(cbFloat(3, 80), cbFloat(3, 84)) : vec2(0.0);
  vec4 f = cbVec4(4, 0);
  vec2 uv = vec2(vbFloat(12), vbFloat(16)) + cbVec4(4, 16).xy + offset;
  float fade = clamp(fadeAlpha(f.x, vbFloat(20), f.y, f.z, f.w) * vbFloat(24), 0.0, 1.0);
  vec3 n = vbVec3(28);
  v0 = vec4(uv, fade, n.x);
  v1 = vec4(n.yz, pos.w, 0.0);
}
)";
// GLSL twin of StaticDecalFill, with the flag pasted in as text. The discard limit, the ambient
// colour and the normal encoding are spelled out here, so a change to kSdDiscardBelow,
// kWorldMeshAmbient or WorldMesh_EncodeNormal has to be repeated. The encoding maps (0,0,1) to
// (1,0) and (1,0,0) to about (0.707,0). The varyings are packed differently from the C++ ones: v0
// holds u, v, fade and normal x, v1 normal y, z and the view distance.
#define ORVEX_STATIC_DECAL_FILL_GLSL(blended)                                                   \
  "bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {\n" \
  "  vec4 albedo = vec4(1.0);\n"                                                                \
  "  if (cbHas(3, 76)) albedo.rgb = cbVec3(3, 64);\n"                                           \
  "  ivec2 size = VIEWSIZE(4);\n"                                                               \
  "  if (size.x != 0 && size.y != 0) albedo *= SAMPLE(4, 0, v0.xy, dFdx(v0.xy), dFdy(v0.xy));\n" \
  "  float alpha = albedo.a * v0.z;\n"                                                          \
  "  if (!(alpha - 0.05 >= 0.0)) return false;\n"                                               \
  "  float row = cbHas(1, 4) ? cbFloat(1, 0) : 0.0;\n"                                          \
  "  vec3 n = vec3(v0.w, v1.xy);\n"                                                             \
  "  float len = sqrt(dot(n, n));\n"                                                            \
  "  if (len > 0.0) n /= len;\n"                                                                \
  "  float l = sqrt(max((n.z + 1.0) * 0.5, 0.0));\n"                                            \
  "  float xy = sqrt(n.x * n.x + n.y * n.y);\n"                                                 \
  "  vec2 e = xy == 0.0 ? vec2(l, 0.0) : n.xy / xy * l;\n"                                      \
  "  bool blended = " blended ";\n"                                                             \
  "  o0 = vec4(albedo.rgb * vec3(0.20, 0.22, 0.26), alpha);\n"                                  \
  "  o1 = vec4(e, 0.0, blended ? alpha : v1.z);\n"                                              \
  "  o2 = vec4(albedo.rgb, blended ? alpha : row);\n"                                           \
  "  return true;\n"                                                                            \
  "}\n"
const char kStaticDecalOpaquePsText[] = ORVEX_STATIC_DECAL_FILL_GLSL("false");
const char kStaticDecalBlendedPsText[] = ORVEX_STATIC_DECAL_FILL_GLSL("true");
#undef ORVEX_STATIC_DECAL_FILL_GLSL
}  // namespace

// Ties the ids that the shader blobs at the top carry to both implementations, so the same blobs
// work on the raster device and on one that runs GLSL.
void StaticDecalPrograms_Register() {
  gpu::Raster_SetVertexProgram(kStaticDecalVsProgram, StaticDecalVs);
  gpu::Raster_SetPixelProgram(kStaticDecalOpaquePsProgram, StaticDecalOpaquePs);
  gpu::Raster_SetPixelProgram(kStaticDecalBlendedPsProgram, StaticDecalBlendedPs);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kStaticDecalVsProgram, kStaticDecalVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kStaticDecalOpaquePsProgram, kStaticDecalOpaquePsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kStaticDecalBlendedPsProgram, kStaticDecalBlendedPsText);
}
