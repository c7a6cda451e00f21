/*
 * Draws light shafts one at a time, each as a textured cone and, where the camera looks into the
 * cone, a glow sprite. LightShaft_BeginFrame binds the blend state, targets, scene depth, constant
 * buffer and sampler that LightShaft_Draw relies on, so the draws have to come between it and
 * LightShaft_EndFrame. A draw turns the camera distance into a fade, a mesh level and a glow
 * strength, and uploads the shaft's constants at most once for both parts. The GPU objects and the
 * position in the glow's vertex ring are shared through g_shaft, which LightShaft_Init fills and
 * LightShaft_Release empties under the render mutex.
 */
#include "render/effects/glow/light_shaft_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/textures/texture_table.h"
#include "render/effects/glow/glow_shaders.h"
#include "render/scene/visibility/light_shafts.h"

namespace {

LightShaftModule g_shaft;

constexpr int32_t kShaftBlend = 5;
constexpr uint32_t kShaftStride = kLightShaftConeVertexFloats * 4;
constexpr uint32_t kGlowSlotBytes = 4 * sizeof(LightShaftGlowVertex);

bool ShaftReady() {
  const RenderDevice* rd = RenderDevice_Get();
  return rd->ready && rd->context;
}

// Rounds down rather than towards zero, so a texture scrolling backwards wraps too: -0.25 gives
// 0.75.
float ShaftFrac(float x) { return x - std::floor(x); }

// A colour channel as the 8-bit packing keeps it.
uint32_t ShaftPacked(float c) { return uint32_t(std::clamp(int64_t(double(c) * 255.0), int64_t(0), int64_t(255))); }

void ShaftBindPipeline(GpuBuffer* layout, GpuShader* vs, GpuShader* ps) {
  gpu::Context* c = RenderDevice_Get()->context;
  Render_SetTopology(kGpuTriangleStrip);
  c->SetInputLayout(layout ? layout->layout : nullptr);
  c->SetShader(gpu::kStageVertex, vs ? vs->shader : nullptr);
  c->SetShader(gpu::kStagePixel, ps ? ps->shader : nullptr);
  c->SetDepthStencilState(g_shaft.depthState ? g_shaft.depthState->state : nullptr, 0);
}

void ShaftDrawGlow(const LightShaftObject& s, float n) {
  g_shaft.glowSlot = (g_shaft.glowSlot + 1) % int32_t(kLightShaftGlowSlots);
  // Slots ahead of the last one are free; back at slot 0 the ring would
  // rewrite vertices the GPU may still be reading, so the wrap takes a
  // fresh buffer.
  g_shaft.glowMapMode = g_shaft.glowSlot == 0 ? kGpuMapDiscard : kGpuMapNoOverwrite;
  const GpuMapped m = GpuBuffer_Map(g_shaft.glowBuffer, g_shaft.glowMapMode);
  if (!m.data) return;
  Render_BindShaderResource(kGpuStagePixel, 0, Texture_GetByIndex(s.glowTextureSlot));
  // As n rises the glow widens and moves out along the cone's axis. The half width goes from a
  // third of glowWidth to nearly all of it (n = 0.5 gives 0.666), and l is both the quad's local z
  // and the length over which the pixel program fades it near the scene.
  const float w = (n * 0.666f + 0.333f) * s.glowWidth;
  const float l = n * s.glowHeight;
  const float corners[4][2] = {{-w, w}, {w, w}, {-w, -w}, {w, -w}};
  const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
  const float colour[4] = {s.glowColour[0] * s.colourScale[0], s.glowColour[1] * s.colourScale[1],
                           s.glowColour[2] * s.colourScale[2], n};
  // The mapped pointer is the start of the buffer, so the slot's offset is added here and given
  // again when the buffer is bound; the draw can then start at vertex 0.
  auto* v = reinterpret_cast<LightShaftGlowVertex*>(static_cast<uint8_t*>(m.data) +
                                                    uint32_t(g_shaft.glowSlot) * kGlowSlotBytes);
  for (int i = 0; i < 4; ++i) {
    const float p[3] = {corners[i][0], corners[i][1], l};
    const float t[3] = {uv[i][0], uv[i][1], l};
    std::memcpy(v[i].position, p, sizeof p);
    std::memcpy(v[i].colour, colour, sizeof colour);
    std::memcpy(v[i].texcoord, t, sizeof t);  // the fourth component is not read
  }
  GpuBuffer_Unmap(g_shaft.glowBuffer);
  Render_BindVertexBuffer(g_shaft.glowBuffer, sizeof(LightShaftGlowVertex), uint32_t(g_shaft.glowSlot) * kGlowSlotBytes,
                          0);
  ShaftBindPipeline(g_shaft.glowLayout, g_shaft.glowVs, g_shaft.glowPs);
  RenderDevice_Get()->context->Draw(4, 0);
}

}  // namespace

const LightShaftModule* LightShaft_Module() { return &g_shaft; }

// ---- life cycle ---------------------------------------------------------------------------

void LightShaft_Init() {
  if (!RenderDevice_Get()->device) return;
  LightShaft_RegisterPrograms();
  RenderMutex_Lock();
  LightShaftModule& m = g_shaft;
  GpuDepthStencilDesc d;
  // Shafts leave the depth buffer unchanged, so they don't hide what is drawn after them, and
  // their pixel programs can read the same depth meanwhile.
  d.depthWrite = 0;
  m.depthState = GpuDepthStencilState_Create(d);
  for (GpuRasterizerState*& r : m.rasterizers) {
    GpuRasterizerDesc desc;
    GpuRasterizerDesc_Init(&desc);
    r = GpuRasterizerState_Create(desc);
  }
  m.shaftVs = GlowShader_Create(kGlowShaftVs, true);
  static const GpuInputElement kShaft[] = {
      {"Position", 0, kGpuFormatRGB32Float, 0, 0, 0, 0},
      {"Texcoord", 0, kGpuFormatRGBA32Float, 0, 12, 0, 0},
  };
  m.shaftLayout = GpuInputLayout_Create(GpuInputElementList{kShaft, 2}, m.shaftVs, 0);
  m.shaftPs = GlowShader_Create(kGlowShaftPs, false);
  m.glowVs = GlowShader_Create(kGlowShaftGlowVs, true);
  static const GpuInputElement kGlow[] = {
      {"Position", 0, kGpuFormatRGB32Float, 0, 0, 0, 0},
      {"Color", 0, kGpuFormatRGBA32Float, 0, 12, 0, 0},
      {"Texcoord", 0, kGpuFormatRGBA32Float, 0, 28, 0, 0},
  };
  m.glowLayout = GpuInputLayout_Create(GpuInputElementList{kGlow, 3}, m.glowVs, 0);
  m.glowPs = GlowShader_Create(kGlowShaftGlowPs, false);
  m.constants = GpuConstantBuffer_Create(sizeof(LightshaftConstants));
  if (m.constants && m.constants->buffer) m.constants->buffer->SetName("LightshaftConstants");
  GpuSamplerDesc s;
  s.filter = 7;    // trilinear
  // Tiling and scroll take u past 1, so it has to wrap: a u of 1 with a tiling of 2 and a scroll
  // of 0.25 becomes 2.25.
  s.addressU = 0;  // wrap
  s.addressV = s.addressW = 2;
  m.sampler = GpuSamplerState_Create(s);
  std::vector<float> cone;
  for (uint32_t i = 0; i < kLightShaftMeshLevels; ++i) {
    // The vector is reused from level to level and the count below is taken from its whole size,
    // so the mesh builder has to start it afresh on each call.
    LightShaft_BuildConeMesh(kLightShaftMeshShape[i][0], kLightShaftMeshShape[i][1], &cone);
    m.meshVertices[i] = uint32_t(cone.size() / kLightShaftConeVertexFloats);
    m.meshes[i] = GpuBuffer_CreateVertex(uint32_t(cone.size() * sizeof(float)), cone.data(), kGpuUsageDynamic,
                                         kGpuCpuWrite);
  }
  m.glowBuffer = GpuBuffer_CreateVertex(kLightShaftGlowSlots * kGlowSlotBytes, nullptr, kGpuUsageDynamic, kGpuCpuWrite);
  // The first glow steps this to slot 0, so a new buffer is mapped with discard before any slot is
  // written without it.
  m.glowSlot = -1;
  RenderMutex_Unlock();
}

void LightShaft_Release() {
  RenderMutex_Lock();
  LightShaftModule& m = g_shaft;
  GpuObject_Drop(m.depthState);
  for (GpuRasterizerState*& r : m.rasterizers) GpuObject_Drop(r);
  GpuObject_Drop(m.shaftVs);
  GpuObject_Drop(m.shaftPs);
  GpuObject_Drop(m.shaftLayout);
  GpuObject_Drop(m.glowVs);
  GpuObject_Drop(m.glowPs);
  GpuObject_Drop(m.glowLayout);
  GpuObject_Drop(m.constants);
  GpuObject_Drop(m.sampler);
  for (uint32_t i = 0; i < kLightShaftMeshLevels; ++i) {
    GpuObject_Drop(m.meshes[i]);
    // With a count of 0, LightShaft_Draw's test for more than two vertices keeps a released mesh
    // from being drawn.
    m.meshVertices[i] = 0;
  }
  GpuObject_Drop(m.glowBuffer);
  m.glowSlot = -1;
  RenderMutex_Unlock();
}

// ---- the arithmetic -----------------------------------------------------------------------

float LightShaft_Fade(const LightShaftObject& s, float d) {
  // g is the share lost, 0 between fadeInDistance and fadeOutStart. With a start of 40 and a range
  // of 20, d = 50 returns 0.5 and d = 70 returns -0.5; the result isn't clamped, and
  // LightShaft_Draw drops a shaft at 0 or less. A range of 0 makes a hard cut.
  float g = 0.0f;
  if (d >= s.fadeInDistance) {
    if (d > s.fadeOutStart) g = s.fadeOutRange > 0.0f ? (d - s.fadeOutStart) / s.fadeOutRange : 1.0f;
  } else {
    g = s.fadeInRange > 0.0f ? (s.fadeInDistance - d) / s.fadeInRange : 1.0f;
  }
  return 1.0f - g;
}

uint32_t LightShaft_MeshLevel(const LightShaftObject& s, float d) {
  const float size = std::max(2.0f * s.farRadius, s.farDistance);
  if (!(size > 0.0f)) return kLightShaftMeshLevels - 1;
  // The level rises by one for every four shaft sizes of distance: size 10 at d = 100 gives 2.5,
  // so level 2. The limits are tested on the float, before the cast, because a huge distance
  // wouldn't fit the integer.
  const float level = std::trunc(d / size * 0.25f);
  if (!(level >= 1.0f)) return 0;
  return level >= 3.0f ? 3u : uint32_t(level);
}

float LightShaft_GlowStrength(const LightShaftObject& s, const Vec3& v, float h) {
  if (s.glowFacing >= 1.0f) return 1.0f;
  // A threshold of 0 or less would divide by it: no glow.
  if (!(s.glowFacing > 0.0f)) return 0.0f;
  const Vec3 axis = Matrix3_Column(s.rotation, 2);
  // v must have length 1, so that the dot product is the cosine between the cone's axis and the
  // camera direction. With glowFacing 0.25 the glow starts at a cosine of 0.75: 0.875 gives half
  // of h, 1 gives all of it, and anything below 0.75 goes negative, which the caller drops.
  return (Vec3_Dot(axis, v) - (1.0f - s.glowFacing)) / s.glowFacing * h;
}

bool LightShaft_IsDrawable(const LightShaftObject& s) {
  if (!(s.nearRadius + s.farRadius > 0.0f) || s.nearDistance == s.farDistance) return false;
  uint32_t packed = 0;
  // Colours count as they would in 8 bits, so a channel of 0.003 (0.765 after scaling) is black.
  // Alpha isn't looked at.
  for (int i = 0; i < 3; ++i) packed |= ShaftPacked(s.nearColour[i]) | ShaftPacked(s.farColour[i]);
  return packed != 0;
}

LightshaftConstants LightShaft_BuildConstants(const LightShaftObject& s, float fade, float time) {
  LightshaftConstants k{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) k.posOrient[r * 4 + c] = s.rotation.m[r][c];
  k.posOrient[12] = s.position.x;
  k.posOrient[13] = s.position.y;
  k.posOrient[14] = s.position.z;
  k.posOrient[15] = 1.0f;
  k.coneGeometry[0] = s.nearRadius;
  k.coneGeometry[1] = s.farRadius;
  k.coneGeometry[2] = s.nearDistance;
  k.coneGeometry[3] = s.farDistance;
  for (int i = 0; i < 4; ++i) {
    k.nearColour[i] = s.nearColour[i] * fade * s.colourScale[i];
    k.farColour[i] = s.farColour[i] * fade * s.colourScale[i];
  }
  k.textureParams[0] = s.textureTiling[0];
  k.textureParams[1] = s.textureTiling[1];
  // Whole turns make no difference to a wrapping texture, so only the fraction is kept: time 10.5
  // at a speed of 0.5 gives 5.25, stored as 0.25. This keeps the coordinates small and precise
  // however long the game runs.
  k.textureParams[2] = ShaftFrac(time * s.textureScroll[0]);
  k.textureParams[3] = ShaftFrac(time * s.textureScroll[1]);
  return k;
}

// ---- the frame ----------------------------------------------------------------------------

void LightShaft_BeginFrame() {
  if (!ShaftReady()) return;
  gpu::Context* c = RenderDevice_Get()->context;
  if (RenderFrame_Get()->blendIndex != kShaftBlend) Render_SetBlendState(kShaftBlend);
  const RenderTargets* t = RenderTargets_Get();
  // The read-only depth view is preferred because the next line binds the same depth as a texture,
  // which the pixel programs read to fade a shaft where it meets the scene.
  Render_SetRenderTarget(RenderBindings_Get()->targets[0], t->depthReadOnly ? t->depthReadOnly : t->depth);
  Render_BindShaderResource(kGpuStagePixel, kLightShaftDepthSlot, t->depth ? t->depth->texture : nullptr);
  Render_BindConstantBuffer(kGpuStageVertex, kLightShaftConstantsSlot, g_shaft.constants);
  Render_BindConstantBuffer(kGpuStagePixel, kLightShaftConstantsSlot, g_shaft.constants);
  Render_BindSampler(kGpuStagePixel, kLightShaftSamplerSlot, g_shaft.sampler);
  c->SetDepthStencilState(g_shaft.depthState ? g_shaft.depthState->state : nullptr, 0);
  c->SetRasterizerState(g_shaft.rasterizers[0] ? g_shaft.rasterizers[0]->state : nullptr);
}

void LightShaft_EndFrame() {
  if (!ShaftReady()) return;
  // Only the rasterizer state is replaced here; the blend state, targets and bindings stay as the
  // shafts left them.
  RenderDevice_Get()->context->SetRasterizerState(g_shaft.rasterizers[1] ? g_shaft.rasterizers[1]->state : nullptr);
}

void LightShaft_Draw(LightShaftObject* shaft) {
  if (!shaft || !ShaftReady()) return;
  const LightShaftObject& s = *shaft;
  const Vec3 eye = Camera_Current()->position;
  const Vec3 toCamera = Vec3_Sub(eye, s.position);
  const float d = Vec3_Length(toCamera);
  // 1. The fade with the camera distance.
  const float h = LightShaft_Fade(s, d);
  // Written as a negated test so that a NaN fade is dropped along with 0 and less.
  if (!(h > 0.0f)) return;
  // 2. Anything to draw at all.
  const bool drawable = LightShaft_IsDrawable(s);
  if (!drawable && s.glowTextureSlot == -1) return;
  // 3. The cone.
  bool uploaded = false;
  auto upload = [&] {
    const LightshaftConstants k = LightShaft_BuildConstants(s, h, GameClock_Time());
    GpuConstantBuffer_Update(g_shaft.constants, sizeof k, &k);
    uploaded = true;
  };
  // The pixel program multiplies the two textures, so the cone needs both. Without one of them the
  // cone is left out, but the glow can still follow.
  if (drawable && s.textureSlot[0] >= 0 && s.textureSlot[1] >= 0) {
    upload();
    Render_BindShaderResource(kGpuStagePixel, 0, Texture_GetByIndex(s.textureSlot[0]));
    Render_BindShaderResource(kGpuStagePixel, 1, Texture_GetByIndex(s.textureSlot[1]));
    const uint32_t level = LightShaft_MeshLevel(s, d);
    Render_BindVertexBuffer(g_shaft.meshes[level], kShaftStride, 0, 0);
    ShaftBindPipeline(g_shaft.shaftLayout, g_shaft.shaftVs, g_shaft.shaftPs);
    if (g_shaft.meshVertices[level] > 2) RenderDevice_Get()->context->Draw(g_shaft.meshVertices[level] - 2, 0);
  }
  // 4. The glow, seen along the cone.
  if (s.glowTextureSlot < 0) return;
  // With the camera exactly at the shaft's position the zero vector is kept instead of dividing by
  // 0. Its cosine is then 0, which gives no glow for a glowFacing below 1.
  const Vec3 v = d > 0.0f ? Vec3_Scale(toCamera, 1.0f / d) : toCamera;
  const float n = LightShaft_GlowStrength(s, v, h);
  if (!(n > 0.0f)) return;
  // 5. The glow sprite in the next ring slot, placed through this shaft's
  // world matrix even when its cone was not drawn.
  if (!uploaded) upload();
  ShaftDrawGlow(s, n);
}
