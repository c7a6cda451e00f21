/*
 * Collects coronas into per-texture batches and draws each batch as quads facing the camera.
 * Corona_BeginFrame sets the frame's blend, targets and constants, Corona_Queue fills batches, and
 * Corona_FlushBatch turns one batch into at most two draws, plain then soft. Quads are built on
 * the CPU in one staging array, copied into the next vertex buffer of a ring and drawn with a
 * fixed index buffer. Everything lives in a single module object, and the batches hold borrowed
 * corona pointers, so a corona has to stay alive until its batch is flushed.
 */
#include "render/effects/glow/corona_renderer.h"

#include <cmath>
#include <cstring>

#include "foundation/math/mat44.h"
#include "game/cameras/view/camera.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/textures/texture_table.h"
#include "render/effects/glow/glow_shaders.h"
#include "render/scene/lighting/deferred_lights.h"

namespace {

CoronaModule g_corona;

constexpr uint32_t kCoronaIndexFormat16 = 57;
constexpr int32_t kCoronaBlend = 5;
// Room for a full batch: 32 quads of 4 corners at 52 bytes, 6656 bytes.
constexpr uint32_t kCoronaBufferBytes = kCoronaBatchEntries * 4 * sizeof(CoronaVertex);

bool CoronaReady() {
  const RenderDevice* rd = RenderDevice_Get();
  return rd->ready && rd->context;
}

// The old entries stay in the array. A count of 0 hides them, and the key -1 lets Corona_Queue
// give the batch to another texture.
void CoronaFreeBatch(CoronaBatch* b) {
  b->textureKey = -1;
  b->count = 0;
}


// The unit vector from a to b, or b - a itself when they meet.
Vec3 CoronaDirectionTo(const Vec3& a, const Vec3& b, float* distance) {
  const Vec3 v = Vec3_Sub(b, a);
  *distance = Vec3_Length(v);
  // At distance 0 the zero vector is returned instead of dividing by zero. Its dot product with
  // the forward axis is 0, so CoronaBuildPass does not take the corona for one behind the camera.
  return *distance > 0.0f ? Vec3_Scale(v, 1.0f / *distance) : v;
}

void CoronaPutCorner(CoronaVertex* v, const Vec3& p, const float colour[3], float fade, float u, float t) {
  v->position[0] = p.x;
  v->position[1] = p.y;
  v->position[2] = p.z;
  v->normal[0] = v->normal[1] = v->normal[2] = 0.0f;
  std::memcpy(v->colour, colour, sizeof v->colour);
  v->texcoord[0] = u;
  v->texcoord[1] = t;
  v->texcoord[2] = fade;
  v->texcoord[3] = 0.0f;
}

// Writes the quads of one pass into the staging array; their count.
uint32_t CoronaBuildPass(const CoronaBatch& b, bool soft) {
  // Position, axes and facing test come from the current camera, so Corona_FlushBatch selects
  // camera 0 before calling this.
  const Camera* cam = Camera_Current();
  const Vec3 eye = cam->position;
  const Vec3 right = Matrix3_Column(cam->orientation, 0);
  // The camera's second column points down the screen, so it is negated to get an up vector.
  const Vec3 up = Vec3_Scale(Matrix3_Column(cam->orientation, 1), -1.0f);
  const Vec3 forward = Matrix3_Column(cam->orientation, 2);
  uint32_t quads = 0;
  for (uint32_t i = 0; i < b.count; ++i) {
    const VisibilityObject& c = *b.entries[i].corona;
    // Each corona belongs to exactly one of the two passes: a positive shape factor goes to the
    // soft one, anything else to the plain one.
    if ((c.value > 0.0f) != soft) continue;
    float d = 0.0f;
    const Vec3 dir = CoronaDirectionTo(eye, c.position, &d);
    // Only bit 0 of the view mask counts, the bit of camera 0. Coronas behind the eye are dropped
    // as well.
    if (!(b.entries[i].viewMask & 1u) || Vec3_Dot(dir, forward) < 0.0f) continue;
    // A positive factor pulls the quad towards the eye. With scale 2 and factor 0.5 it moves 1
    // unit, and the fade distance below becomes 2 x 2 x 0.5 = 2.
    const Vec3 offset = Vec3_Scale(dir, -c.scale * c.value);
    const float intensity = Corona_ComputeIntensity(c, eye, offset, cam->orientation);
    // Written as a negated test so that a NaN is dropped along with zero and the negative values
    // found beyond the distance fade.
    if (!(intensity > 0.0f)) continue;
    const Vec3 p = Vec3_Add(c.position, offset);
    const Vec3 r = Vec3_Scale(right, c.scale), u = Vec3_Scale(up, c.scale);
    // The factor is 1 / 255, so the full intensity of 255 leaves the corona's colour unscaled.
    const float k = intensity * 0.003921569f;
    const float colour[3] = {k * c.colour[0], k * c.colour[1], k * c.colour[2]};
    const float fade = 2.0f * c.scale * c.value;
    // Packed by quads written, not by entry index, so skipped coronas leave no gaps. A batch holds
    // at most 32 entries, which is what the staging array has room for.
    CoronaVertex* q = &g_corona.staging[quads * 4];
    CoronaPutCorner(q + 0, Vec3_Sub(Vec3_Sub(p, r), u), colour, fade, 0.0f, 0.0f);
    CoronaPutCorner(q + 1, Vec3_Sub(Vec3_Add(p, r), u), colour, fade, 1.0f, 0.0f);
    CoronaPutCorner(q + 2, Vec3_Add(Vec3_Add(p, r), u), colour, fade, 1.0f, 1.0f);
    CoronaPutCorner(q + 3, Vec3_Add(Vec3_Sub(p, r), u), colour, fade, 0.0f, 1.0f);
    ++quads;
  }
  return quads;
}

void CoronaDrawPass(uint32_t quads, GpuShader* pixel) {
  if (!quads) return;
  // Each draw moves on to the next of the 48 buffers, wrapping from 47 to 0, so consecutive draws
  // do not rewrite the same one.
  g_corona.lastVertexBuffer = (g_corona.lastVertexBuffer + 1) % kCoronaVertexBuffers;
  GpuBuffer* vb = g_corona.vertexBuffers[g_corona.lastVertexBuffer];
  const GpuMapped m = GpuBuffer_Map(vb, kGpuMapDiscard);
  if (!m.data) return;
  std::memcpy(m.data, g_corona.staging, quads * 4 * sizeof(CoronaVertex));
  GpuBuffer_Unmap(vb);
  gpu::Context* c = RenderDevice_Get()->context;
  Render_BindVertexBuffer(vb, sizeof(CoronaVertex), 0, 0);
  c->SetIndexBuffer(g_corona.indices ? g_corona.indices->buffer : nullptr, kCoronaIndexFormat16, 0);
  Render_SetTopology(kGpuTriangleList);
  c->SetDepthStencilState(g_corona.depthState ? g_corona.depthState->state : nullptr, 0);
  c->SetShader(gpu::kStagePixel, pixel ? pixel->shader : nullptr);
  // Two triangles per quad: 3 quads draw 18 indices.
  c->DrawIndexed(6 * quads, 0, 0);
}

}  // namespace

const CoronaModule* Corona_Module() { return &g_corona; }

// ---- life cycle ---------------------------------------------------------------------------

void Corona_Init() {
  // The batches and programs are set up even without a device; the return below skips just the GPU
  // objects.
  for (CoronaBatch& b : g_corona.batches) CoronaFreeBatch(&b);
  Corona_RegisterPrograms();
  if (!RenderDevice_Get()->device) return;
  RenderMutex_Lock();
  CoronaModule& m = g_corona;
  m.vertexShader = GlowShader_Create(kGlowCoronaVs, true);
  // The offsets 0, 12, 24 and 36 follow the fields of CoronaVertex; changing that struct means
  // changing this table and the GLSL vertex program too.
  static const GpuInputElement kElements[] = {
      {"Position", 0, kGpuFormatRGB32Float, 0, 0, 0, 0},
      {"Normal", 0, kGpuFormatRGB32Float, 0, 12, 0, 0},
      {"Color", 0, kGpuFormatRGB32Float, 0, 24, 0, 0},
      {"Texcoord", 0, kGpuFormatRGBA32Float, 0, 36, 0, 0},
  };
  m.layout = GpuInputLayout_Create(GpuInputElementList{kElements, 4}, m.vertexShader, 0);
  m.plainShader = GlowShader_Create(kGlowCoronaPlainPs, false);
  m.softShader = GlowShader_Create(kGlowCoronaSoftPs, false);
  GpuDepthStencilDesc d;
  // Coronas leave the depth buffer untouched, so one does not hide another that is drawn after it.
  d.depthWrite = 0;
  m.depthState = GpuDepthStencilState_Create(d);
  GpuRasterizerDesc r;
  GpuRasterizerDesc_Init(&r);
  r.cullMode = 0;
  m.rasterizer = GpuRasterizerState_Create(r);
  m.constants = GpuConstantBuffer_Create(sizeof(CoronasConstants));
  if (m.constants && m.constants->buffer) m.constants->buffer->SetName("CoronasConstants");
  for (GpuBuffer*& vb : m.vertexBuffers)
    vb = GpuBuffer_CreateVertex(kCoronaBufferBytes, nullptr, kGpuUsageDynamic, kGpuCpuWrite);
  // The indices never change, so they are written once for a full batch. Quad 1 gives 4, 5, 6, 6,
  // 7, 4, and the highest index is 127.
  uint16_t indices[kCoronaBatchEntries * 6];
  for (uint16_t q = 0; q < kCoronaBatchEntries; ++q) {
    const uint16_t b = uint16_t(4 * q);
    const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 3), b};
    std::memcpy(&indices[6 * q], quad, sizeof quad);
  }
  m.indices = GpuBuffer_CreateIndex(sizeof indices, indices, kGpuUsageImmutable, kGpuCpuNone);
  m.lastVertexBuffer = 0;
  // A near distance no camera has, so the first flush computes the near corner distance.
  m.nearCornerFor = -1.0f;
  RenderMutex_Unlock();
}

void Corona_Release() {
  RenderMutex_Lock();
  CoronaModule& m = g_corona;
  GpuObject_Drop(m.vertexShader);
  GpuObject_Drop(m.layout);
  GpuObject_Drop(m.plainShader);
  GpuObject_Drop(m.softShader);
  GpuObject_Drop(m.depthState);
  GpuObject_Drop(m.rasterizer);
  GpuObject_Drop(m.constants);
  for (GpuBuffer*& vb : m.vertexBuffers) GpuObject_Drop(vb);
  GpuObject_Drop(m.indices);
  RenderMutex_Unlock();
  for (CoronaBatch& b : m.batches) CoronaFreeBatch(&b);
}

// ---- the frame ----------------------------------------------------------------------------

CoronasConstants Corona_BuildConstants() {
  // Zeroed first, so a reciprocal stays 0 when the render size is not known.
  CoronasConstants k{};
  Mat44 view, projection;
  Camera_Matrix4View(&view);
  Camera_GetProjectionMatrix(&projection);
  // View comes first because the vertex programs multiply a row vector by this matrix.
  const Mat44 vp = Mat44_Mul(view, projection);
  std::memcpy(k.viewProjection, vp.m, sizeof k.viewProjection);
  const RenderDevice* rd = RenderDevice_Get();
  if (rd->renderWidth > 0) k.oneOverScreen[0] = 1.0f / float(rd->renderWidth);
  if (rd->renderHeight > 0) k.oneOverScreen[1] = 1.0f / float(rd->renderHeight);
  return k;
}

void Corona_BeginFrame() {
  if (!CoronaReady()) return;
  gpu::Context* c = RenderDevice_Get()->context;
  if (RenderFrame_Get()->blendIndex != kCoronaBlend) Render_SetBlendState(kCoronaBlend);
  const CoronasConstants k = Corona_BuildConstants();
  GpuConstantBuffer_Update(g_corona.constants, sizeof k, &k);
  c->SetInputLayout(g_corona.layout ? g_corona.layout->layout : nullptr);
  c->SetRasterizerState(g_corona.rasterizer ? g_corona.rasterizer->state : nullptr);
  const RenderTargets* t = RenderTargets_Get();
  // The read-only depth view is preferred because the same depth texture is bound for sampling
  // just below, and the soft shader reads it while the quads are depth-tested.
  Render_SetRenderTarget(RenderBindings_Get()->targets[0], t->depthReadOnly ? t->depthReadOnly : t->depth);
  Render_BindShaderResource(kGpuStagePixel, kCoronaDepthSlot, t->depth ? t->depth->texture : nullptr);
}

void Corona_Queue(VisibilityObject* corona, uint32_t viewMask) {
  if (!corona || corona->textureSlot < 0) return;
  CoronaBatch* chosen = nullptr;
  // Texture keys of queued coronas are 0 or more, so this search cannot match a free batch, whose
  // key is -1.
  for (int32_t i = int32_t(kCoronaBatchCount) - 1; i >= 0 && !chosen; --i)
    if (g_corona.batches[i].textureKey == corona->textureSlot) chosen = &g_corona.batches[i];
  if (!chosen) {
    for (CoronaBatch& b : g_corona.batches)
      if (b.textureKey == -1) {
        chosen = &b;
        break;
      }
  }
  if (!chosen) {
    // With no batch free, the fullest is drawn early to make room. Equal counts go to the lowest
    // index: 3, 7, 7 picks index 1.
    uint32_t fullest = 0;
    for (uint32_t i = 1; i < kCoronaBatchCount; ++i)
      if (g_corona.batches[i].count > g_corona.batches[fullest].count) fullest = i;
    Corona_FlushBatch(fullest);
    chosen = &g_corona.batches[fullest];
  }
  // Flushing also frees the batch, which is why the key is written again below even when it
  // matched.
  if (chosen->count >= kCoronaBatchEntries) Corona_FlushBatch(uint32_t(chosen - g_corona.batches));
  chosen->textureKey = corona->textureSlot;
  chosen->entries[chosen->count++] = CoronaBatchEntry{corona, viewMask};
}

void Corona_FlushBatch(uint32_t index) {
  if (index >= kCoronaBatchCount) return;
  CoronaBatch& b = g_corona.batches[index];
  // When the device is not ready the entries are dropped without being drawn.
  if (b.textureKey != -1 && b.count > 0 && CoronaReady()) {
    const Camera* cam = Camera_Current();
    // The distance is kept until the near clip changes. Corona_ComputeIntensity reads it, so this
    // has to precede the building of the quads.
    if (cam->nearClip != g_corona.nearCornerFor) {
      g_corona.nearCornerFor = cam->nearClip;
      g_corona.nearCornerDistance = DeferredLights_NearCornerDistance();
    }
    gpu::Context* c = RenderDevice_Get()->context;
    Render_BindShaderResource(kGpuStagePixel, 0, Texture_GetByIndex(b.textureKey));
    Render_BindConstantBuffer(kGpuStageVertex, kCoronaConstantsSlot, g_corona.constants);
    Render_BindConstantBuffer(kGpuStagePixel, kCoronaConstantsSlot, g_corona.constants);
    c->SetShader(gpu::kStageVertex, g_corona.vertexShader ? g_corona.vertexShader->shader : nullptr);
    RenderSizes* sizes = RenderSizes_Get();
    if (Camera_CurrentIndex() != 0) {
      Camera_Select(0);
      Render_UpdateViewConstants();
    } else if (sizes->viewDirty) {
      Render_UpdateViewConstants();
      sizes->viewDirty = false;
    }
    // Both passes use the same staging array. That works because the plain quads are copied to a
    // vertex buffer and drawn before the soft ones overwrite them.
    CoronaDrawPass(CoronaBuildPass(b, false), g_corona.plainShader);
    CoronaDrawPass(CoronaBuildPass(b, true), g_corona.softShader);
  }
  // Coronas never outlive the frame that queued them.
  CoronaFreeBatch(&b);
}

// The vector v runs from the shifted quad to the camera. The result starts at 255 and is scaled by
// the facing, the distance and the nearness to the camera in turn.
float Corona_ComputeIntensity(const VisibilityObject& corona, const Vec3& c, const Vec3& o, const Matrix3& axes) {
  const Vec3 v = Vec3_Sub(c, Vec3_Add(corona.position, o));
  const float d = Vec3_Length(v);
  float intensity = 255.0f;
  if (corona.flags & kCoronaDirectional) {
    if (d > 0.0f) {
      const float f = Vec3_Dot(v, corona.direction) / d;
      // Facing the camera gives 255, a cosine of 0.5 gives 159.5, and sideways or turned away
      // gives the floor of 64.
      intensity = f >= 0.0f ? f * 191.0f + 64.0f : 64.0f;
    } else {
      intensity = 0.0f;
    }
  }
  // Fades over 15 units: half is left at 67.5, nothing at 75, and beyond that the value turns
  // negative.
  if (!(corona.flags & kCoronaNoDistanceFade) && d > 60.0f) intensity *= 1.0f - (d - 60.0f) * 0.06666667f;
  if (!(corona.flags & kCoronaNoNearFade) && corona.scale != 0.0f) {
    // The depth of the quad ahead of the camera, measured from the near corner distance. With
    // scale 2, a remaining depth of 0.5 leaves a quarter of the intensity, and 0 or less leaves
    // none.
    const float h = -Vec3_Dot(v, Matrix3_Column(axes, 2)) - g_corona.nearCornerDistance;
    if (h < corona.scale) intensity = std::fmax(0.0f, h / corona.scale * intensity);
  }
  return intensity;
}
