// The model decals' shared vertex store and index rings, the upload of a
// projected decal, expiry and the skinned decal draw.
#include <cmath>
#include <cstring>

#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"
#include "render/core/device/render_device.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/shader_blobs.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/materials.h"
#include "render/core/materials/material_draw.h"
#include "render/core/materials/material_binding.h"
#include "render/effects/decals/decal_mesh.h"
#include "render/effects/decals/model_decal.h"
#include "render/effects/decals/model_decal_programs.h"
#include "render/scene/environment/world_mesh.h"
#include "render/scene/meshes/skin_renderer.h"
#include "resources/models/skinned_model.h"

namespace {

// Keeps all skinned decals in one vertex ring and four index rings, each with a CPU copy and a GPU
// buffer. ModelDecal_Upload places a projected buffer in both kinds of ring, detaching the
// globally oldest decals when room is short, and leaves a ModelDecalDraw that owns the two spans
// until its destructor frees them. Spans are freed by count alone, so draw records have to die in
// the order they were placed. ModelDecals_Update retires decals from the oldest end for that
// reason. Drawing walks a model's decals oldest first and joins neighbouring index spans into one
// call. The programs at the end exist twice, in C++ and in GLSL, and must stay in step.
constexpr uint32_t kModelDecalIndexFormat16 = 57;

// The blobs name the stand-in's programs (model_decal_programs.h).
constexpr ShaderBlobBytes<4852> kModelDecalVs = ShaderBlob_Make<4852>("OVSH", kModelDecalVsProgram);
constexpr ShaderBlobBytes<8628> kModelDecalOpaquePs = ShaderBlob_Make<8628>("OVSH", kModelDecalOpaquePsProgram);
constexpr ShaderBlobBytes<8604> kModelDecalBlendedPs = ShaderBlob_Make<8604>("OVSH", kModelDecalBlendedPsProgram);

// The vertex shader doubles as the mark that the whole set was made: CreateGpuObjects returns
// early while it is set, and ReleaseGpuObjects nulls it so that the set can be made again.
struct ModelDecalGpu {
  GpuShader* vertexShader = nullptr;
  GpuShader* pixelOpaque = nullptr;
  GpuShader* pixelBlended = nullptr;
  GpuBuffer* layout = nullptr;
};

ModelDecalGpu g_modelDecalGpu;
ModelDecalVertexStore g_store;
bool g_storeMade = false;
// The blocks are static and linked in place through next and previous, so a block pointer held by
// a draw record stays valid when the list is reordered.
ModelDecalIndexBlock g_blocks[kModelDecalIndexBlocks];
ModelDecalIndexBlock* g_mru = nullptr;  // most recently used first

bool ModelDecalDeviceReady() { return RenderDevice_Get()->ready && RenderDevice_Get()->context; }

// A placed range copied into the GPU buffer with a no-overwrite map.
void ModelDecalCopyRange(GpuBuffer* buffer, const void* source, uint32_t byteOffset, uint32_t bytes) {
  // Without a device the copy is skipped, but the upload still places the span and fills the CPU
  // copy, so the ring bookkeeping runs the same either way.
  if (!ModelDecalDeviceReady() || !buffer || !buffer->buffer || !bytes) return;
  // A no-overwrite map promises that the GPU is not reading the bytes about to be written. The
  // uploads pass just the range they have placed, so the spans of live decals in the same buffer
  // keep their contents.
  GpuMapped m = GpuBuffer_Map(buffer, kGpuMapNoOverwrite);
  if (!m.data) return;
  // Source and destination take the same offset, since the CPU copy mirrors the GPU buffer byte
  // for byte.
  std::memcpy(static_cast<uint8_t*>(m.data) + byteOffset, static_cast<const uint8_t*>(source) + byteOffset, bytes);
  GpuBuffer_Unmap(buffer);
}

// A decal counts as expired at the exact end of its life: spawned at 10 with a lifetime of 30, it
// is still drawn at 39.9 and expired at 40.
bool ModelDecalExpired(const ModelDecal* d, float now) { return !(d->lifetime > now - d->spawnTime); }

void CreateGpuObjects() {
  if (!ModelDecalDeviceReady() || g_modelDecalGpu.vertexShader) return;
  g_modelDecalGpu.vertexShader = GpuShader_CreateVertex(kModelDecalVs.bytes, sizeof kModelDecalVs.bytes);
  g_modelDecalGpu.pixelOpaque = GpuShader_CreatePixel(kModelDecalOpaquePs.bytes, sizeof kModelDecalOpaquePs.bytes);
  g_modelDecalGpu.pixelBlended = GpuShader_CreatePixel(kModelDecalBlendedPs.bytes, sizeof kModelDecalBlendedPs.bytes);
  // The byte offsets repeat the layout of ModelDecalVertex: position 0, tangent 16, binormal 24,
  // normal 32, texcoord 40, bone 44, spawn time 48. A change to the struct has to be carried over
  // here and into the offsets read by both vertex programs.
  static const GpuInputElement kElements[] = {
      {"POSITION", 0, kGpuFormatRGBA32Float, 0, 0, 0, 0},  {"TANGENT", 0, kGpuFormatRGBA16Float, 0, 16, 0, 0},
      {"BINORMAL", 0, kGpuFormatRGBA16Float, 0, 24, 0, 0}, {"NORMAL", 0, kGpuFormatRGBA16Float, 0, 32, 0, 0},
      {"TEXCOORD", 0, kGpuFormatRG16Float, 0, 40, 0, 0},   {"BLENDINDICES", 0, kGpuFormatRGBA8Uint, 0, 44, 0, 0},
      {"TEXCOORD", 1, kGpuFormatR32Float, 0, 48, 0, 0},
  };
  g_modelDecalGpu.layout = GpuInputLayout_Create(GpuInputElementList{kElements, 7}, g_modelDecalGpu.vertexShader, 0);
}

void ReleaseGpuObjects() {
  GpuObject_Drop(g_modelDecalGpu.vertexShader);
  GpuObject_Drop(g_modelDecalGpu.pixelOpaque);
  GpuObject_Drop(g_modelDecalGpu.pixelBlended);
  GpuObject_Drop(g_modelDecalGpu.layout);
  g_modelDecalGpu = ModelDecalGpu{};
}

}  // namespace

// ---- ring placement -----------------------------------------------------------------------

bool ModelDecalRing_Place(ModelDecalRing* r, uint32_t count, uint32_t* position) {
  // end is not wrapped: a value of n or more means the live entries run past the end of the ring
  // and continue from 0.
  const uint32_t n = r->n, end = r->start + r->used;
  uint32_t at = 0;
  // The comparison is strict so that no placement ends exactly at n, which
  // ModelDecalRing_FreeOldest relies on to recognise a wrapped one. With n = 8192, start = 3000
  // and used = 5000, a count of 191 goes to 8000, while 192 has to wrap.
  if (end + count < n) {
    at = end;
    r->used += count;
  } else if (end < n) {
    // A span must be contiguous, so the short tail is given up and the span goes to 0, where it
    // may reach up to the oldest live entry but not over it.
    if (count > r->start) return false;
    at = 0;
    // The skipped tail is counted as used. In the example above a count of 300 gives used = 300 -
    // 3000 + 8192 = 5492: the 5000 live entries, 192 skipped and 300 new. The next end is then
    // 8492, which is position 300 after the wrap.
    r->used = count - r->start + n;
  } else {
    // The live entries have already wrapped, so the one gap left lies between e and start.
    const uint32_t e = end - n;
    if (e + count > r->start) return false;
    at = e;
    r->used += count;
  }
  r->lastPosition = at;
  r->lastSize = count;
  if (position) *position = at;
  return true;
}

uint32_t ModelDecalRing_Room(const ModelDecalRing& r) {
  // Once wrapped, the gap from the wrapped end to start is n - used entries, skipped tail
  // included.
  if (r.start + r.used >= r.n) return r.n - r.used;
  // One entry is held back because a placement may not end at n. The answer is the larger of the
  // tail and the space before start, not their sum. An empty index ring therefore offers at least
  // 4096 entries wherever start stands, more than the 3072 a projected buffer can hold.
  const uint32_t tail = r.n - r.start - r.used - 1;
  return r.start > tail ? r.start : tail;
}

// The caller supplies the count that was placed; the position is worked out again from start. A
// wrong count or a free out of turn would shift the position of every later free.
void ModelDecalRing_FreeOldest(ModelDecalRing* r, uint32_t c) {
  // This is the same test that made ModelDecalRing_Place wrap. With start = 8000, used = 492 and c
  // = 300 in a ring of 8192, the sum 8300 is past 8191, so the 192 skipped entries are freed along
  // with the 300, leaving used = 0 and start = 300.
  if (r->start + c > r->n - 1) {
    // The placement sat at 0 behind a skipped tail.
    r->used -= (r->n - r->start) + c;
    r->start = c;
  } else {
    r->start += c;
    r->used -= c;
  }
}

// Frees whatever is oldest in each ring and does not look at firstIndex or firstVertex, so it is
// correct just when this record is the oldest in both. A record with null block and store frees
// nothing.
ModelDecalDraw::~ModelDecalDraw() {
  if (block) ModelDecalRing_FreeOldest(&block->ring, indexCount);
  if (store) ModelDecalRing_FreeOldest(&store->ring, vertexCount);
}

// ---- the store ------------------------------------------------------------------------------

void ModelDecalStore_Create() {
  // A second call must not reset the rings, as live draw records still count on them.
  if (g_storeMade) return;
  g_store = ModelDecalVertexStore{};
  g_store.ring.n = kModelDecalStoreVertices;
  g_store.cpu = static_cast<ModelDecalVertex*>(Heap_Alloc(sizeof(ModelDecalVertex) * kModelDecalStoreVertices));
  g_store.gpu = GpuBuffer_CreateVertex(kModelDecalStoreVertices * kModelDecalVertexBytes, nullptr, kGpuUsageDynamic,
                                       kGpuCpuWrite);
  if (g_store.gpu && g_store.gpu->buffer) g_store.gpu->buffer->SetName("Model decals");
  g_mru = nullptr;
  // Runs from the last block to the first and pushes each at the front, so g_blocks[0] ends up at
  // the head of the list.
  for (uint32_t i = kModelDecalIndexBlocks; i-- > 0;) {
    ModelDecalIndexBlock& b = g_blocks[i];
    b = ModelDecalIndexBlock{};
    b.ring.n = kModelDecalBlockIndices;
    b.cpu = static_cast<uint16_t*>(Heap_Alloc(sizeof(uint16_t) * kModelDecalBlockIndices));
    b.gpu = GpuBuffer_CreateIndex(kModelDecalBlockIndices * 2u, nullptr, kGpuUsageDynamic, kGpuCpuWrite);
    if (b.gpu && b.gpu->buffer) b.gpu->buffer->SetName("Model decals");
    b.next = g_mru;
    if (g_mru) g_mru->previous = &b;
    g_mru = &b;
  }
  CreateGpuObjects();
  g_storeMade = true;
}

// Draw records have to be destroyed before this runs: their destructors reach into these rings,
// which are reset here to a size of zero.
void ModelDecalStore_Release() {
  if (!g_storeMade) return;
  GpuObject_Drop(g_store.gpu);
  Heap_Free(g_store.cpu);
  g_store = ModelDecalVertexStore{};
  for (ModelDecalIndexBlock& b : g_blocks) {
    GpuObject_Drop(b.gpu);
    Heap_Free(b.cpu);
    b = ModelDecalIndexBlock{};
  }
  g_mru = nullptr;
  ReleaseGpuObjects();
  g_storeMade = false;
}

ModelDecalVertexStore* ModelDecals_Store() { return g_storeMade ? &g_store : nullptr; }
ModelDecalIndexBlock* ModelDecalIndexBlocks_First() { return g_mru; }

// Finds the block that serves this model and slot, or takes over the least recently used one, and
// moves it to the front. Each pair of model and slot wants a block of its own so that decals hit
// one after another get adjoining indices and can share a draw call.
ModelDecalIndexBlock* ModelDecalIndexBlocks_Acquire(ModelInstance* model, uint32_t slot) {
  if (!g_mru) return nullptr;
  ModelDecalIndexBlock* b = g_mru;
  ModelDecalIndexBlock* last = g_mru;
  for (; b; b = b->next) {
    last = b;
    if (!b->next) break;  // the last block is never tested
    if (b->model == model && b->slot == slot) break;
  }
  // Reaching the last block means taking it over. If it already belonged to this pair, the same
  // values are written again. Spans of its former owner stay in the ring, because their draw
  // records point at the block itself and not at its owner.
  if (!(b && b->next && b->model == model && b->slot == slot)) {
    b = last;
    b->model = model;
    b->slot = slot;
  }
  // The block is unlinked from its neighbours before it becomes the head. Both neighbours have to
  // be patched first, since the lines below overwrite its own links.
  if (b != g_mru) {
    if (b->previous) b->previous->next = b->next;
    if (b->next) b->next->previous = b->previous;
    b->previous = nullptr;
    b->next = g_mru;
    g_mru->previous = b;
    g_mru = b;
  }
  return b;
}

// ---- upload ------------------------------------------------------------------------------------

void ModelDecal_Upload(ModelDecal* decal, uint32_t slot) {
  if (!decal || slot >= 3) return;
  ModelDecalBuffer* buffer = decal->buffers[slot];
  if (!buffer) return;
  // Every path from here on runs down to the unlock at the end; an early return added in between
  // would leave the mutex held.
  RenderMutex_Lock();
  ModelDecalIndexBlock* block = g_storeMade ? ModelDecalIndexBlocks_Acquire(decal->model, slot) : nullptr;
  const uint32_t v = buffer->vertexCount, n = buffer->indexCount;
  // Both rings are tested before either is touched, so that a span is not placed in one and then
  // refused by the other.
  auto fits = [&] {
    return block && ModelDecalRing_Room(g_store.ring) >= v && ModelDecalRing_Room(block->ring) >= n;
  };
  // Room is made by detaching the globally oldest decal, whichever model or block it belongs to,
  // because spans can be freed in no other order. Several may have to go before the block in
  // question gains any room. Each pass needs Detach to delete a ready oldest decal, which then
  // gives the next pass a new oldest. A decal that is not ready ends the attempt.
  while (block && !fits()) {
    ModelDecal* oldest = ModelDecals_Oldest();
    if (!oldest || oldest->state != kModelDecalReady) break;
    oldest->Detach();
  }
  uint32_t vp = 0, ip = 0;
  // The loop may have stopped without making room, so the test is repeated. On failure, or with an
  // empty buffer, the slot simply gets no draw record.
  if (fits() && v && n && ModelDecalRing_Place(&g_store.ring, v, &vp)) {
    if (!ModelDecalRing_Place(&block->ring, n, &ip)) {
      // Cannot happen after the room test; give the vertices back.
      g_store.ring.used -= v;
    } else {
      std::memcpy(g_store.cpu + vp, buffer->vertices, v * sizeof(ModelDecalVertex));
      ModelDecalCopyRange(g_store.gpu, g_store.cpu, vp * kModelDecalVertexBytes, v * kModelDecalVertexBytes);
      // Indices are rebased from the decal's own buffer to the store: with vp = 500, local index 2
      // becomes 502. That lets spans of different decals be drawn together with a base vertex of
      // 0. The highest store index, 32767, fits in 16 bits.
      for (uint32_t i = 0; i < n; ++i) block->cpu[ip + i] = uint16_t(buffer->indices[i] + vp);
      ModelDecalCopyRange(block->gpu, block->cpu, ip * 2u, n * 2u);
      // The temporary assigned over the new record has null block and store, so its destructor
      // leaves the rings alone.
      ModelDecalDraw* d = new ModelDecalDraw;
      *d = ModelDecalDraw{};
      d->block = block;
      d->store = &g_store;
      d->firstIndex = ip;
      d->firstVertex = vp;
      d->indexCount = n;
      d->vertexCount = v;
      d->materialIndex = buffer->materialIndex;
      decal->draws[slot] = d;
    }
  }
  // The projected buffer is given up whether or not it found room; an upload is not tried again.
  delete buffer;
  decal->buffers[slot] = nullptr;
  RenderMutex_Unlock();
}

// ---- the frame ------------------------------------------------------------------------------------

void ModelDecals_Update() {
  // A fixed-step run takes every projection asked for so far, so what is
  // uploaded and drawn in a frame does not hang on the worker's timing.
  if (FrameClock_Get().fixedStep > 0.0f) ModelDecalWorker_Drain();
  // Takes every job already finished, without waiting for those still with the worker.
  while (ModelDecalWorker_TakeFinished()) {
  }
  const float now = GameClock_Time();
  ModelDecal* d = ModelDecals_Oldest();
  // Stops at the first decal that must stay, even if newer ones behind it have expired, because
  // their spans cannot be freed before its own. Those are left out by ModelDecals_DrawModel until
  // their turn comes.
  while (d && d->state == kModelDecalReady) {
    if (!d->detached && !ModelDecalExpired(d, now)) break;
    // The link is read first, since Detach may delete the decal.
    ModelDecal* next = d->globalNewer;
    // Anything but -1 means the decal still exists and still holds its place, so nothing newer may
    // be freed.
    if (d->Detach() != -1) break;
    d = next;
  }
}

// Walks like ModelDecals_Update but pays no heed to lifetime, so the store can be emptied before
// it is released.
void ModelDecals_DeleteReady() {
  ModelDecal* d = ModelDecals_Oldest();
  while (d && d->state == kModelDecalReady) {
    ModelDecal* next = d->globalNewer;
    if (d->Detach() != -1) break;
    d = next;
  }
}

// ---- drawing ------------------------------------------------------------------------------------------

void ModelDecals_BindDrawState() {
  if (!ModelDecalDeviceReady()) return;
  gpu::Context* c = RenderDevice_Get()->context;
  Decal_BindRasterizer();
  Render_BindConstantBuffer(kGpuStageVertex, kDecalConstantsSlot, Decals_Gpu()->constants);
  c->SetShader(gpu::kStageVertex, g_modelDecalGpu.vertexShader ? g_modelDecalGpu.vertexShader->shader : nullptr);
  c->SetInputLayout(g_modelDecalGpu.layout ? g_modelDecalGpu.layout->layout : nullptr);
  Render_SetTopology(kGpuTriangleList);
  SkinRenderer_FrameState()->materialStateKey = kMaterialStateNone;
}

// Draws one record together with the newer decals of the same model whose indices follow on
// directly, and answers how many of those were included so that the walk can pass over them.
uint32_t ModelDecalDraw_Draw(ModelDecalDraw* r, uint32_t slot, ModelDecal* next) {
  if (!r || !ModelDecalDeviceReady() || !r->store || !r->block) return 0;
  gpu::Context* c = RenderDevice_Get()->context;
  Render_BindVertexBuffer(r->store->gpu, kModelDecalVertexBytes, 0, 0);
  // The byte offset makes the record's first index number 0 for the draw, which is why DrawIndexed
  // below starts at 0.
  c->SetIndexBuffer(r->block->gpu ? r->block->gpu->buffer : nullptr, kModelDecalIndexFormat16, 2 * r->firstIndex);
  uint32_t total = r->indexCount, covered = 0;
  const float now = GameClock_Time();
  // A record starting at 600 with 90 indices is joined by one that starts at 690 in the same block
  // with the same material. A change of material, a gap or a wrap to position 0 ends the run.
  for (ModelDecal* d = next; d; d = d->modelNewer) {
    if (d->state != kModelDecalReady || !d->draws[slot]) break;
    // Expired decals are skipped without being counted, because ModelDecals_DrawModel does not
    // visit them either; counting one would make the walk pass over a live decal. Their indices
    // still lie in between, so the next record normally fails the adjacency test.
    if (ModelDecalExpired(d, now)) continue;
    const ModelDecalDraw* o = d->draws[slot];
    if (o->block != r->block || o->store != r->store || o->firstIndex != r->firstIndex + total ||
        o->materialIndex != r->materialIndex)
      break;
    total += o->indexCount;
    ++covered;
  }
  const MaterialRecord* m = Decal_BindMaterial(r->materialIndex);
  // Nothing was drawn, so no decal may be reported as covered; the following ones each make their
  // own attempt.
  if (!m) return 0;
  GpuShader* ps = m->blendMode != 0 ? g_modelDecalGpu.pixelBlended : g_modelDecalGpu.pixelOpaque;
  c->SetShader(gpu::kStagePixel, ps ? ps->shader : nullptr);
  c->DrawIndexed(total, 0, 0);
  return covered;
}

// covered[s]: how many following decals of the walk slot s's last run drew.
void ModelDecal_Draw(ModelDecal* decal, uint32_t* covered) {
  ModelInstance* model = decal->model;
  bool posed = false;
  for (uint32_t s = 0; s < 3; ++s) {
    if (!decal->draws[s]) continue;
    // An earlier decal's run has already drawn this slot. The count drops only for decals that
    // hold a record here, which matches the run, as it ends at the first decal without one.
    if (covered[s]) {
      --covered[s];
      continue;
    }
    // The pose is captured and uploaded at most once per decal, and just before something is
    // drawn. A decal whose slots are all covered costs no upload.
    if (!posed && model) {
      posed = true;
      Pose_CaptureFromModel(model);
      if (model->skeletons[0])
        SkinRenderer_UploadConstants(model, model->skeletons[0], &model->storedPose, model->storedPose.matrices);
    }
    covered[s] = ModelDecalDraw_Draw(decal->draws[s], s, decal->modelNewer);
  }
}

void ModelDecals_DrawModel(ModelDecal* oldest) {
  if (!ModelDecalDeviceReady()) return;
  // The counts carry over from one decal to the next, so the walk must go in the same direction as
  // the run in ModelDecalDraw_Draw, from older to newer.
  uint32_t covered[3] = {0, 0, 0};
  const float now = GameClock_Time();
  for (ModelDecal* d = oldest; d; d = d->modelNewer) {
    if (d->state != kModelDecalReady || ModelDecalExpired(d, now)) continue;
    ModelDecal_Draw(d, covered);
  }
  if (ModelDecals_Trace() && oldest && oldest->model)
    Console_PrintfNarrow("Decals: model decals drawn after model %08x with its bones",
                         oldest->model->skeletons[0] ? oldest->model->skeletons[0]->nameHash : 0u);

}

// ---- the stand-in's programs ---------------------------------------------------------------------------

namespace {
using MdEnv = gpu::RasterEnv;
using MdPixel = gpu::RasterPixel;
using MdVertex = gpu::RasterVertex;

float MdF(const uint8_t* p, uint32_t at) {
  float f;
  std::memcpy(&f, p + at, 4);
  return f;
}

float MdHalf(const uint8_t* p) { return gpu::Raster_HalfToFloat(uint32_t(p[0]) | uint32_t(p[1]) << 8); }

// Varyings: 0-1 the atlas u and v, 2-4 the world normal, 5 the view
// distance.
void ModelDecalVs(const MdEnv& env, const uint8_t* vertex, uint32_t, MdVertex* out) {
  const uint8_t* k = env.Constants(gpu::kStageVertex, kSkinConstantsSlot, kSkinConstantsBytes);
  if (!vertex || !k) return;
  const float p[3] = {MdF(vertex, 0), MdF(vertex, 4), MdF(vertex, 8)};
  float n[3];
  // Normals are stored in [0, 1]: 0.5 decodes to 0 and 1.0 to 1.
  for (int c = 0; c < 3; ++c) n[c] = MdHalf(vertex + 32 + 2 * c) * 2.0f - 1.0f;
  // A bone index out of range falls back to bone 0, which keeps the read inside the palette.
  const uint8_t bone = vertex[44] < kSkinMaxBones ? vertex[44] : 0;
  // The palette starts at byte 160 with three rows of four floats per bone, so bone 2 begins at
  // 256.
  float r[3][4];
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 4; ++c) r[row][c] = MdF(k, 160 + 48 * uint32_t(bone) + 16 * uint32_t(row) + 4 * uint32_t(c));
  // The third basis row from the first two, as the skin program builds it.
  r[2][0] = r[0][1] * r[1][2] - r[0][2] * r[1][1];
  // Only the rotation part of the third row is replaced; its translation in r[2][3] stays as read.
  r[2][1] = r[0][2] * r[1][0] - r[0][0] * r[1][2];
  r[2][2] = r[0][0] * r[1][1] - r[0][1] * r[1][0];
  float posed[3], normal[3];
  for (int row = 0; row < 3; ++row) {
    posed[row] = r[row][0] * p[0] + r[row][1] * p[1] + r[row][2] * p[2] + r[row][3];
    normal[row] = r[row][0] * n[0] + r[row][1] * n[1] + r[row][2] * n[2];
  }
  // Row-vector convention: the three axes are scaled by the posed position and the fourth row, at
  // byte 112, is added as the translation.
  for (int j = 0; j < 4; ++j)
    out->pos[j] = posed[0] * MdF(k, 64 + 4 * j) + posed[1] * MdF(k, 80 + 4 * j) + posed[2] * MdF(k, 96 + 4 * j) +
                  MdF(k, 112 + 4 * j);
  out->v[0] = MdHalf(vertex + 40);
  out->v[1] = MdHalf(vertex + 42);
  for (int j = 0; j < 3; ++j)
    out->v[2 + j] = normal[0] * MdF(k, 4 * j) + normal[1] * MdF(k, 16 + 4 * j) + normal[2] * MdF(k, 32 + 4 * j);
  out->v[5] = out->pos[3];
}

// Targets as the model's fill: 0 colour (albedo x ambient), 1 the encoded
// normal and view distance, 2 the albedo and the material's row.
bool ModelDecalFill(const MdEnv& env, const MdPixel& in, float out[], bool blended) {
  // Alpha begins at 1 and changes only through the map, so a blended decal with no map bound comes
  // out fully opaque.
  float albedo[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  if (const uint8_t* prim = env.Constants(gpu::kStagePixel, kPrimitiveConstantsSlot, 80))
    for (int c = 0; c < 3; ++c) albedo[c] = MdF(prim, 64 + 4 * uint32_t(c));
  uint32_t w = 0, h = 0;
  env.ViewSize(kMaterialFirstTextureRegister, &w, &h);
  if (w && h) {
    float texel[4];
    env.Sample(kMaterialFirstTextureRegister, 0, in.v[0], in.v[1], in.ddx[0], in.ddx[1], in.ddy[0], in.ddy[1], texel);
    for (int c = 0; c < 4; ++c) albedo[c] *= texel[c];
  }
  float row = 0.0f;
  if (const uint8_t* m = env.Constants(gpu::kStagePixel, 1, 4)) row = MdF(m, 0);
  float n[3] = {in.v[2], in.v[3], in.v[4]};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A zero normal is left as it is, which avoids a division by zero.
  if (len > 0.0f)
    for (float& c : n) c /= len;
  float e[2];
  WorldMesh_EncodeNormal(n, e);
  const float alpha = blended ? albedo[3] : 1.0f;
  for (int c = 0; c < 3; ++c) out[c] = albedo[c] * kWorldMeshAmbient[c];
  out[3] = alpha;
  out[4] = e[0], out[5] = e[1], out[6] = 0.0f, out[7] = blended ? alpha : in.v[5];
  out[8] = albedo[0], out[9] = albedo[1], out[10] = albedo[2], out[11] = blended ? alpha : row;
  return true;
}

bool ModelDecalOpaquePs(const MdEnv& env, const MdPixel& in, float out[]) {
  return ModelDecalFill(env, in, out, false);
}
bool ModelDecalBlendedPs(const MdEnv& env, const MdPixel& in, float out[]) {
  return ModelDecalFill(env, in, out, true);
}

// The same programs in GLSL for a device on the graphics card (gpu_glsl.h).
const char kModelDecalVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(5, 6304)) return;
  vec3 p = vbVec3(0);
  vec3 n = vec3(vbHalf(32), vbHalf(34), vbHalf(36)) * 2.0 - 1.0;
  uint bone = vbByte(44);
  if (bone >= 128u) bone = 0u;
  int e = 160 + 48 * int(bone);
  vec4 r0 = cbVec4(5, e), r1 = cbVec4(5, e + 16);
  vec4 r2 = vec4(r0.y * r1.z - r0.z * r1.y, r0.z * r1.x - r0.x * r1.z, r0.x * r1.y - r0.y * r1.x, cbFloat(5, e + 44));
  vec3 posed = vec3(dot(r0.xyz, p) + r0.w, dot(r1.xyz, p) + r1.w, dot(r2.xyz, p) + r2.w);
  vec3 normal = vec3(dot(r0.xyz, n), dot(r1.xyz, n), dot(r2.xyz, n));
  pos = rowTimes(vec4(posed, 1.0), cbMatrix(5, 64));
  mat4 world = cbMatrix(5, 0);
  vec3 wn = world[0].xyz * normal.x + world[1].xyz * normal.y + world[2].xyz * normal.z;
  v0 = vec4(vbHalf(40), vbHalf(42), wn.xy);
  v1 = vec4(wn.z, pos.w, 0.0, 0.0);
}
)";
// The parameter is a string literal joined into the source, so each variant gets a constant for
// blended. The ambient colour, the normal encoding and the slot numbers are spelled out here,
// while ModelDecalFill takes them from shared constants and WorldMesh_EncodeNormal; a change there
// has to be repeated here. In the encoding, the normal (0, 0, 1) gives l = 1 and xy = 0, hence (1,
// 0).
#define ORVEX_MODEL_DECAL_FILL_GLSL(blended)                                                    \
  "bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {\n" \
  "  vec4 albedo = vec4(1.0);\n"                                                                \
  "  if (cbHas(3, 80)) albedo.rgb = cbVec3(3, 64);\n"                                           \
  "  ivec2 size = VIEWSIZE(4);\n"                                                               \
  "  if (size.x != 0 && size.y != 0) albedo *= SAMPLE(4, 0, v0.xy, dFdx(v0.xy), dFdy(v0.xy));\n" \
  "  float row = cbHas(1, 4) ? cbFloat(1, 0) : 0.0;\n"                                          \
  "  vec3 n = vec3(v0.zw, v1.x);\n"                                                             \
  "  float len = sqrt(dot(n, n));\n"                                                            \
  "  if (len > 0.0) n /= len;\n"                                                                \
  "  float l = sqrt(max((n.z + 1.0) * 0.5, 0.0));\n"                                            \
  "  float xy = sqrt(n.x * n.x + n.y * n.y);\n"                                                 \
  "  vec2 e = xy == 0.0 ? vec2(l, 0.0) : n.xy / xy * l;\n"                                      \
  "  bool blended = " blended ";\n"                                                             \
  "  float alpha = blended ? albedo.a : 1.0;\n"                                                 \
  "  o0 = vec4(albedo.rgb * vec3(0.20, 0.22, 0.26), alpha);\n"                                  \
  "  o1 = vec4(e, 0.0, blended ? alpha : v1.y);\n"                                              \
  "  o2 = vec4(albedo.rgb, blended ? alpha : row);\n"                                           \
  "  return true;\n"                                                                            \
  "}\n"
const char kModelDecalOpaquePsText[] = ORVEX_MODEL_DECAL_FILL_GLSL("false");
const char kModelDecalBlendedPsText[] = ORVEX_MODEL_DECAL_FILL_GLSL("true");
#undef ORVEX_MODEL_DECAL_FILL_GLSL
}  // namespace

// Each number is registered for the rasteriser and for GLSL alike, and has to equal the one built
// into the matching blob, as that number is what ties a shader to its program.
void ModelDecalPrograms_Register() {
  gpu::Raster_SetVertexProgram(kModelDecalVsProgram, ModelDecalVs);
  gpu::Raster_SetPixelProgram(kModelDecalOpaquePsProgram, ModelDecalOpaquePs);
  gpu::Raster_SetPixelProgram(kModelDecalBlendedPsProgram, ModelDecalBlendedPs);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kModelDecalVsProgram, kModelDecalVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kModelDecalOpaquePsProgram, kModelDecalOpaquePsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kModelDecalBlendedPsProgram, kModelDecalBlendedPsText);
}
