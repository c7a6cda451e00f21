/*
 * Creates and renders the depth maps that shadows are read from: four cascades for the sun, and
 * per detail level one six-face sheet and one square map for local lights. All of them live in
 * g_smMaps, which the create functions must fill before a frame renders. For a local light the
 * caller selects a level with LightDrawItem_SelectShadowLod, renders the map at it and binds the
 * read constants for the same level. Models and instances are drawn through g_smDrawer, which can
 * be replaced; environment geometry is drawn directly.
 */
#include "render/scene/lighting/shadow_maps.h"

#include <algorithm>
#include <cmath>

#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "animation/model/model_instance.h"
#include "render/core/options/graphics_options.h"
#include "render/scene/environment/env_geometry.h"
#include "render/scene/instances/instances.h"
#include "render/scene/lighting/light_draw_entry.h"
#include "render/scene/lighting/light_interaction.h"
#include "render/scene/lights/light_volume.h"
#include "render/scene/shadows/shadow_cascades.h"

namespace {

// Limits a whole texture side, so the cube sheet with its three rows gets smaller faces than a
// single map could have.
constexpr uint32_t kSmMaxMapSide = 16384;
constexpr uint32_t kSmDepthFlag = 1, kSmStencilFlag = 2;

ShadowMapResources g_smMaps;
ShadowCasterDrawer g_smNulldrawer;
// Starts on the default drawer and returns to it when null is set, so the draw loops can call it
// without a check.
ShadowCasterDrawer* g_smDrawer = &g_smNulldrawer;

bool SmReady() { return RenderDevice_Get()->ready && RenderDevice_Get()->context; }
gpu::Context* SmCtx() { return RenderDevice_Get()->context; }

GpuDepthTarget* SmMakeDepth(uint32_t width, uint32_t height, const char* name) {
  GpuDepthTarget* d = GpuDepthTarget_Create(1, false, 0, width, height);
  if (d) d->SetName(name);
  return d;
}

void SmDropDepth(GpuDepthTarget*& d) {
  if (!d) return;
  // Read before the target is released, because the pointer cannot be fetched from it afterwards.
  GpuTexture* texture = d->texture;  // the target does not own its texture
  GpuObject_Release(d);
  GpuObject_Release(texture);
  d = nullptr;
}

GpuRasterizerState* SmMakeRasterizer(int32_t bias, float slope) {
  GpuRasterizerDesc d;
  d.solid = 1;
  d.cullMode = 0;
  // The constant and the slope-scaled bias shift the stored depth, so that a lit surface does not
  // shadow itself through rounding and texel size.
  d.depthBias = bias;
  d.depthBiasClamp = 0.0f;
  d.slopeScaledDepthBias = slope;
  d.depthClip = 1;
  return GpuRasterizerState_Create(d);
}

GpuDepthStencilState* SmMakeDepthState() {
  GpuDepthStencilDesc d;
  d.depthTest = 1;
  d.depthWrite = 1;
  // Less with depth writes on leaves the caster nearest to the light in each texel.
  d.depthComparison = 2;  // less
  d.stencilEnable = 0;
  return GpuDepthStencilState_Create(d);
}

GpuSamplerState* SmMakeComparisonSampler(uint32_t comparison) {
  GpuSamplerDesc d;
  d.filter = 15;
  d.addressU = d.addressV = d.addressW = 2;
  d.mipLodBias = 0.0f;
  d.maxAnisotropy = 1;
  d.comparison = comparison;
  for (float& b : d.border) b = 1.0f;
  // The whole float range, so the sampler sets no limit of its own on the mip level.
  d.minLod = -3.4028235e38f;
  d.maxLod = 3.4028235e38f;
  return GpuSamplerState_Create(d);
}

GpuConstantBuffer* SmMakeConstants(uint32_t bytes, const char* name) {
  GpuConstantBuffer* c = GpuConstantBuffer_Create(bytes);
  if (c && c->buffer) c->buffer->SetName(name);
  return c;
}

void SmSetRasterizer(GpuRasterizerState* s) { SmCtx()->SetRasterizerState(s ? s->state : nullptr); }
void SmSetDepthState(GpuDepthStencilState* s) { SmCtx()->SetDepthStencilState(s ? s->state : nullptr, 0); }

// Binds the map as the only target (no colour) and clears it.
void SmBindMap(GpuDepthTarget* map, bool clearStencil) {
  Render_SetRenderTarget(nullptr, map);
  // 1.0 is the farthest depth, so a texel that no caster covers shadows nothing.
  if (map && map->depthView) SmCtx()->ClearDepthStencil(map->depthView, kSmDepthFlag | (clearStencil ? kSmStencilFlag : 0), 1.0f, 0);
}

void SmUploadViewProjection(GpuConstantBuffer* buffer, const Mat44& vp) {
  // 64 bytes, the size the caster constant buffers are created with.
  GpuConstantBuffer_Update(buffer, sizeof vp.m, vp.m);
  Render_BindConstantBuffer(kGpuStageVertex, kShadowCasterVertexSlot, buffer);
}

// Back to the scene's colour target and depth over the whole screen.
void SmRestoreSceneTargets() {
  // Goes back to the scene's fixed targets and not to whatever was bound before, so the light
  // shadow renders belong inside the lighting of the scene.
  RenderTargets* t = RenderTargets_Get();
  Render_SetRenderTarget(t->colourTarget, t->depth);
  const RenderDevice* d = RenderDevice_Get();
  Render_SetViewport(0.0f, 0.0f, float(d->renderWidth), float(d->renderHeight));
}

void SmDrawModelCasters(LightDrawEntry* e, int32_t face, const Mat44& vp) {
  uint32_t mask = 0;
  for (uint32_t i = 0; i < e->modelCount; ++i) {
    ModelInstance* model = LightDrawEntry_ModelAt(e, i, &mask);
    // A negative face takes every model, as the projector's single map needs; otherwise bit `face`
    // of the model's mask decides.
    if (!model || (face >= 0 && !(mask & (1u << face)))) continue;
    g_smDrawer->DrawModel(model, vp);
  }
}

// The entry's instanced casters (item index low, face mask high); the pass
// begins with the first one drawn.
void SmDrawInstancedCasters(LightDrawEntry* e, int32_t face, const Mat44& vp) {
  bool begun = false;
  // The count is held to the capacity of the entry's array, so a larger count cannot read past it.
  for (uint32_t i = 0; i < std::min(e->instanceCount, kLightEntryInstances); ++i) {
    const uint32_t word = e->instances[i];
    // A word of 0x00050012 is item 0x12 with mask 5, so it is drawn into faces 0 and 2.
    if (face >= 0 && !((word >> 16) & (1u << face))) continue;
    if (!begun) g_smDrawer->BeginInstanced(2, vp);
    begun = true;
    g_smDrawer->DrawInstanced(word & 0xFFFFu);
  }
  // The instanced pass may leave another topology behind, and the casters of the next face expect
  // triangle lists.
  if (begun) Render_SetTopology(kGpuTriangleList);
}

bool SmHasCasters(const LightDrawEntry* e) { return e->modelCount != 0 || e->envCount != 0 || e->instanceCount != 0; }

Vec3 SmViewPosition() {
  const LightView* v = LightView_Get();
  // Without a light view, distances are measured from the world origin.
  return v ? v->position : Vec3{0, 0, 0};
}

}  // namespace

// ---- sizes ---------------------------------------------------------------------------

ShadowMapSizes ShadowMaps_SizesFor(int32_t detail) {
  // Out-of-range settings are clamped first, which also keeps the shift below within bounds.
  detail = std::clamp(detail, 0, 6);
  ShadowMapSizes s;
  // Detail 0 gives 256 and detail 6 gives 16384. At detail 6 the cube face is then halved twice to
  // 4096, because three rows of 8192 would still exceed the limit, and the cascades stop at 4096.
  s.base = std::min<uint32_t>(256u << detail, kSmMaxMapSide);
  s.cubeFace = s.base;
  while (3 * s.cubeFace > kSmMaxMapSide) s.cubeFace /= 2;
  s.cascade = std::min<uint32_t>(2 * s.base, 4096);
  return s;
}

uint32_t ShadowMaps_LodSize(uint32_t size, uint32_t lod) {
  // Levels past the end use the last scale, and the product is cut down to a whole number of
  // texels.
  return uint32_t(float(size) * kShadowLodScale[std::min(lod, kShadowLodCount - 1)]);
}

ShadowReadConstants ShadowMaps_ReadConstantsFor(uint32_t baseSize, uint32_t cubeSize, uint32_t lod) {
  ShadowReadConstants c;
  // At least one texel, so the divisions below cannot be by zero.
  const uint32_t a = std::max(ShadowMaps_LodSize(baseSize, lod), 1u);
  const uint32_t b = std::max(ShadowMaps_LodSize(cubeSize, lod), 1u);
  c.filter2DSize = 1.0f / float(a);
  c.cubeFilterSize = 1.0f / float(b);
  // Half a texel of a face, for example 1/2048 for a side of 1024. The six faces share one
  // texture, so lookups need this margin to stay off a neighbouring face.
  c.cubeClampWidth = 0.5f * c.cubeFilterSize;
  c.sunWidth = kShadowSunWidth;
  return c;
}

const ShadowMapResources* ShadowMaps_Get() { return &g_smMaps; }

void ShadowMaps_SetCasterDrawer(ShadowCasterDrawer* drawer) { g_smDrawer = drawer ? drawer : &g_smNulldrawer; }

// ---- life ----------------------------------------------------------------------------

void Shadows_CreateResources() {
  // Maps already in place are kept at their size while baseSize and cubeSize are written anew. A
  // changed shadow detail therefore needs Shadows_ReleaseResources first, or sizes and maps
  // disagree.
  if (!SmReady()) return;
  const ShadowMapSizes s = ShadowMaps_SizesFor(GraphicsOptions_Get()->shadowDetail);
  g_smMaps.baseSize = s.base;
  g_smMaps.cubeSize = s.cubeFace;
  for (uint32_t l = 0; l < kShadowLodCount; ++l) {
    const uint32_t side = ShadowMaps_LodSize(s.cubeFace, l);
    // Six square faces in two columns and three rows.
    if (!g_smMaps.cube[l]) g_smMaps.cube[l] = SmMakeDepth(2 * side, 3 * side, "CSM Cube DST");
  }
  for (uint32_t l = 0; l < kShadowLodCount; ++l) {
    const uint32_t side = ShadowMaps_LodSize(s.base, l);
    if (!g_smMaps.projector[l]) g_smMaps.projector[l] = SmMakeDepth(side, side, "CSM 2D DST");
  }
  // 64 bytes hold one 4 x 4 float matrix; the 16 bytes of the next buffer hold the four values of
  // ShadowMaps_ReadConstantsFor.
  if (!g_smMaps.createConstants) g_smMaps.createConstants = SmMakeConstants(64, "ShadowCreateConstants");
  if (!g_smMaps.readConstants) g_smMaps.readConstants = SmMakeConstants(16, "ShadowReadConstants");
  if (!g_smMaps.lightRasterizer) g_smMaps.lightRasterizer = SmMakeRasterizer(320, 3.0f);
  if (!g_smMaps.cmpGreater) g_smMaps.cmpGreater = SmMakeComparisonSampler(5);      // greater
  if (!g_smMaps.cmpLessEqual) g_smMaps.cmpLessEqual = SmMakeComparisonSampler(4);  // less-equal
  if (!g_smMaps.lightDepth) g_smMaps.lightDepth = SmMakeDepthState();
}

void Shadows_ReleaseResources() {
  if (!SmReady()) return;
  for (GpuDepthTarget*& d : g_smMaps.cube) SmDropDepth(d);
  for (GpuDepthTarget*& d : g_smMaps.projector) SmDropDepth(d);
  GpuObject_Drop(g_smMaps.createConstants);
  GpuObject_Drop(g_smMaps.readConstants);
  GpuObject_Drop(g_smMaps.lightRasterizer);
  GpuObject_Drop(g_smMaps.cmpGreater);
  GpuObject_Drop(g_smMaps.cmpLessEqual);
  GpuObject_Drop(g_smMaps.lightDepth);
}

bool Cascades_CreateTargets() {
  if (!SmReady()) return false;
  // As with the light maps, existing targets are kept, so a new size calls for
  // Cascades_ReleaseTargets first.
  const uint32_t s = ShadowCascades_MapSize();
  g_smMaps.cascadeSize = s;
  static const float kSlopes[4] = {6.0f, 5.0f, 4.0f, 2.0f};
  for (uint32_t j = 0; j < 4; ++j) {
    if (!g_smMaps.cascade[j]) {
      g_smMaps.cascade[j] = SmMakeDepth(s, s, "CSM DST");
      // A lit frame writes most of each cascade map (the ground's depth
      // under the casters'): a shot run gives it its memory now, not page
      // by page in the one frame it draws.
      if (g_smMaps.cascade[j] && g_smMaps.cascade[j]->texture)
        gpu::CommitTexture(g_smMaps.cascade[j]->texture->resource);
    }
    // The last cascade covers the most ground per texel: large maps take a
    // constant bias as well.
    const bool large = j == 3 && s >= 4096;
    // With maps of 4096 the last cascade gets bias 5000 and slope 1.2; with maps of 2048 it gets 0
    // and 2.0. The first three cascades use their slope from the table at either size.
    if (!g_smMaps.cascadeRasterizer[j])
      g_smMaps.cascadeRasterizer[j] = SmMakeRasterizer(large ? 5000 : 0, large ? 1.2f : kSlopes[j]);
    if (!g_smMaps.cascadeConstants[j]) g_smMaps.cascadeConstants[j] = SmMakeConstants(64, "CSM_CreateEnvShadowConstants");
  }
  if (!g_smMaps.cascadeDepth) g_smMaps.cascadeDepth = SmMakeDepthState();
  return true;
}

bool Cascades_ReleaseTargets() {
  for (uint32_t j = 0; j < 4; ++j) {
    SmDropDepth(g_smMaps.cascade[j]);
    GpuObject_Drop(g_smMaps.cascadeRasterizer[j]);
    GpuObject_Drop(g_smMaps.cascadeConstants[j]);
  }
  GpuObject_Drop(g_smMaps.cascadeDepth);
  return true;
}

GpuDepthTarget* Cascades_Target(uint32_t cascade) { return cascade < 4 ? g_smMaps.cascade[cascade] : nullptr; }

// ---- matrices --------------------------------------------------------------------------

Mat44 ShadowMaps_CubeFaceViewProjection(const Mat44& v, float n, float f) {
  // The projection of a 90 degree face, whose x and y scales are 1. f must differ from n.
  const float k = f / (f - n);
  Mat44 out;
  for (int r = 0; r < 4; ++r) {
    const float x = v.m[r][0], y = v.m[r][1], z = v.m[r][2], w = v.m[r][3];
    out.m[r][0] = x;
    out.m[r][1] = -y;
    // Row times projection, written out. With n = 1 and f = 5, k is 1.25: a point at z = 5 gets
    // 6.25 - 1.25 = 5, and divided by its w of 5 that is depth 1, while z = 1 gives 0.
    out.m[r][2] = z * k - w * k * n;
    out.m[r][3] = z;
  }
  return out;
}

Mat44 Cascades_ViewProjection(uint32_t cascade) {
  // Sixteen floats for each cascade, transposed on the way out: row 3, column 0 comes from m[3].
  // Indices above 3 read the last cascade.
  const float* m = ShadowCascades_GetMatrices() + 16 * std::min(cascade, 3u);
  Mat44 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = m[c * 4 + r];
  return out;
}

// ---- the frame ---------------------------------------------------------------------------

void Cascades_RenderShadowMaps() {
  if (!SmReady()) return;
  RenderBindings* b = RenderBindings_Get();
  // Copied out because binding each map overwrites the current bindings, which are put back at the
  // end.
  GpuRenderTarget* targets[4] = {b->targets[0], b->targets[1], b->targets[2], b->targets[3]};
  GpuDepthTarget* depth = b->depth;
  const gpu::Viewport viewport = b->viewport;
  if (RenderFrame_Get()->blendIndex != 0) Render_SetBlendState(0);
  SmSetDepthState(g_smMaps.cascadeDepth);
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
  const float s = float(g_smMaps.cascadeSize);
  // Set once, since the four maps have the same size.
  Render_SetViewport(0.0f, 0.0f, s, s);
  const RenderList* list = RenderList_Get();
  // The gather tested the sun casters' spheres (their flags say which maps
  // they go into) before the cascades' depth ranges were fitted.
  const uint32_t sunCasters = std::min(list->sunCasterCount, kSunCasterCapacity);
  for (uint32_t j = 0; j < 4; ++j) {
    SmBindMap(g_smMaps.cascade[j], false);
    SmSetRasterizer(g_smMaps.cascadeRasterizer[j]);
    const Mat44 vp = Cascades_ViewProjection(j);
    // Each cascade has a buffer of its own, and it must be filled before the environment draws,
    // which are not handed the matrix.
    SmUploadViewProjection(g_smMaps.cascadeConstants[j], vp);
    EnvGeometry_DrawCascadeShadow(j);
    for (uint32_t i = 0; i < sunCasters; ++i)
      if (list->sunSpheres[i].cascadeFlags & (1u << j)) g_smDrawer->DrawModel(list->sunCasters[i], vp);
    Instances_DrawShadowCascade(&vp.m[0][0], j);
  }
  // Targets and viewport are restored; the blend, depth and rasterizer states stay as the shadow
  // pass left them, so the next pass has to set its own.
  Render_SetRenderTargets(targets, 4, depth);
  Render_SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
}

uint32_t LightDrawItem_SelectShadowLod(LightDrawEntry* e) {
  Light* l = e->light;
  // Bounds are computed on demand and may be stale until then, so this must precede the read
  // below.
  if (!l->boundsValid) Light_ComputeBounds(l);
  const Aabb& box = l->bounds;
  const Vec3 diagonal{box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ};
  // The distance is shortened by a fifth of the bounds' diagonal, so large lights keep an earlier
  // level for longer: 30 units away with a diagonal of 50 counts as 20.
  const float d = Vec3_Length(Vec3_Sub(SmViewPosition(), l->position)) - 0.4f * 0.5f * Vec3_Length(diagonal);
  for (uint32_t i = 0; i < kShadowLodCount; ++i)
    if (d < kShadowLodThresholds[i]) return i;
  // Beyond the last threshold the last level is used.
  return kShadowLodCount - 1;
}

bool LightDrawItem_RenderShadowCube(LightDrawEntry* e, uint32_t lod) {
  // False means nothing was rendered and the map still holds an earlier light's depths, so the
  // caller must not read it.
  if (!SmReady() || !SmHasCasters(e)) return false;
  lod = std::min(lod, kShadowLodCount - 1);
  SmSetRasterizer(g_smMaps.lightRasterizer);
  // Cleared once for the whole sheet; a clear inside the loop would erase the faces already drawn.
  SmBindMap(g_smMaps.cube[lod], true);
  SmSetDepthState(g_smMaps.lightDepth);
  Render_BindConstantBuffer(kGpuStageVertex, kShadowCasterVertexSlot, g_smMaps.createConstants);
  const float d = float(ShadowMaps_LodSize(g_smMaps.cubeSize, lod));
  for (uint32_t i = 0; i < 6; ++i) {
    // Column i % 2, row i / 2: with faces of 512, face 5 starts at (512, 1024).
    Render_SetViewport(d * float(i % 2), d * float(i / 2), d, d);
    Mat44 view;
    LightDrawEntry_CubeFaceView(e, i, &view);
    const Mat44 vp = ShadowMaps_CubeFaceViewProjection(view, e->nearDistance, e->farDistance);
    // One buffer serves the six faces, so it is refilled before the draws of each face.
    SmUploadViewProjection(g_smMaps.createConstants, vp);
    if (e->envCount) EnvGeometry_DrawLightShadowFaces(e, i);
    SmDrawModelCasters(e, int32_t(i), vp);
    SmDrawInstancedCasters(e, int32_t(i), vp);
  }
  SmRestoreSceneTargets();
  return true;
}

bool LightDrawItem_RenderProjectorShadow(LightDrawEntry* e, uint32_t lod) {
  if (!SmReady() || !SmHasCasters(e)) return false;
  lod = std::min(lod, kShadowLodCount - 1);
  SmSetRasterizer(g_smMaps.lightRasterizer);
  // Sets the viewport, binds the map and clears it, so it has to come before the casters.
  Shadows_BeginProjectorMap(lod);
  Mat44 vp;
  LightDrawEntry_ViewProjection(e, &vp);
  SmUploadViewProjection(g_smMaps.createConstants, vp);
  SmSetDepthState(g_smMaps.lightDepth);
  if (e->envCount) EnvGeometry_DrawLightShadow(e);
  // -1 turns the face masks off, as there is a single view.
  SmDrawModelCasters(e, -1, vp);
  SmDrawInstancedCasters(e, -1, vp);
  SmRestoreSceneTargets();
  return true;
}

void Shadows_BeginProjectorMap(uint32_t lod) {
  if (!SmReady()) return;
  lod = std::min(lod, kShadowLodCount - 1);
  const float side = float(ShadowMaps_LodSize(g_smMaps.baseSize, lod));
  Render_SetViewport(0.0f, 0.0f, side, side);
  SmBindMap(g_smMaps.projector[lod], true);
}

void Shadows_BindReadConstants(uint32_t lod) {
  if (!SmReady()) return;
  Render_BindSampler(kGpuStagePixel, kShadowCmpSamplerSlot, g_smMaps.cmpGreater);
  Render_BindSampler(kGpuStagePixel, kShadowCmpLessEqualSamplerSlot, g_smMaps.cmpLessEqual);
  // lod must be the level the map is rendered at, or the filter widths no longer match its texels.
  const ShadowReadConstants c = ShadowMaps_ReadConstantsFor(g_smMaps.baseSize, g_smMaps.cubeSize, lod);
  GpuConstantBuffer_Update(g_smMaps.readConstants, sizeof c, &c);
  Render_BindConstantBuffer(kGpuStagePixel, kShadowReadPixelSlot, g_smMaps.readConstants);
}
