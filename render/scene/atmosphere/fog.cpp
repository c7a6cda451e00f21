/*
 * Turns the live fog settings into a constant block and a 128-texel density ramp, and draws the
 * full-screen fog pass that reads them. FogConstants_Update is the hub: it rebuilds the CPU copies
 * in g_fog, then uploads and binds them if Fog_Init has made the constant buffer. Fog_Draw binds
 * neither the constants nor the ramp, so it relies on those bindings still being in place.
 * Fog_SampleRamp, Fog_PassAlpha and Fog_Apply repeat the shader arithmetic on the CPU and touch no
 * shared state.
 */
#include "render/scene/atmosphere/fog.h"

#include <cmath>
#include <cstring>

#include "foundation/streams/curve.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/scene/atmosphere/atmosphere_shaders.h"
#include "render/scene/scene_switches.h"
#include "resources/effects/fog_settings.h"

namespace {

struct FogModule {
  FogState state;
  GpuBuffer* triangle = nullptr;  // "Fog"
  GpuShader* vertexShader = nullptr;
  GpuShader* pixelShader = nullptr;
  GpuInputLayout* layout = nullptr;
  GpuDepthStencilState* depthState = nullptr;
  GpuRasterizerState* rasterizer = nullptr;
};
FogModule g_fog;

// One ramp texture: its 128 texels written from a row of 256 bytes.
void UploadRamp(GpuTexture* texture, const uint16_t* ramp) {
  gpu::Context* c = RenderDevice_Get()->context;
  if (!c || !texture || !texture->resource) return;
  const gpu::Box box{0, 0, 0, kFogRampTexels, 1, 1};
  c->UpdateSubresource(texture->resource, 0, &box, ramp, kFogRampTexels * 2u, 0);
}

}  // namespace

FogParams Fog_BuildParams(const FogSettings& fog, bool fogOn, bool fogSwitch) {
  FogParams p{};
  std::memcpy(p.colour, fog.colour, sizeof p.colour);
  p.nearPlane = fog.start;
  p.rcpDepth = fog.rcpRange;
  p.farClip = kFogFarClip;
  // The renderer's switch reaches only this flag, not the ramp. A maximum density of 0 clears it
  // in curve mode too.
  p.enabled = fogSwitch && fogOn && fog.maxDensity > 0.0f ? 1u : 0u;
  return p;
}

// With start 10, end 138, an inverse range of 1/128 and a maximum density of 0.5, texel 64 stands
// for depth 74: t is 0.5, the amount 0.25 and the stored value 16383. The last texel lies at
// 127/128 of the range, so t stops just short of 1.
void Fog_BuildRamp(const FogSettings& fog, bool fogOn, uint16_t ramp[kFogRampTexels]) {
  for (uint32_t i = 0; i < kFogRampTexels; ++i) {
    const float l = fog.start + float(i) / float(kFogRampTexels) * (fog.end - fog.start);
    float amount = 0.0f;
    if (fogOn && !(l < fog.start)) {
      const float t = (l - fog.start) * fog.rcpRange;
      if (!fog.useCurve)
        amount = t * fog.maxDensity;
      else if (fog.curve)
        amount = Curve_Evaluate(fog.curve, t);
    }
    // A density above 1 (or a NaN) read from a level must not overflow the
    // 16-bit texel.
    ramp[i] = uint16_t(Shader_Saturate(amount) * 65535.0f);
  }
}

float Fog_SampleRamp(const uint16_t ramp[kFogRampTexels], float u) {
  // Texel centres at (i + 0.5) / 128; the clamped address holds the ends.
  float x = (std::isnan(u) ? 0.0f : u) * float(kFogRampTexels) - 0.5f;
  if (x <= 0.0f) return ramp[0] / 65535.0f;
  if (x >= float(kFogRampTexels - 1)) return ramp[kFogRampTexels - 1] / 65535.0f;
  // The two returns above leave x between 0 and 127, so the conversion to unsigned is defined and
  // i + 1 is at most 127. For u = 0.5, x is 63.5 and the result is the mean of texels 63 and 64.
  const uint32_t i = uint32_t(x);
  const float f = x - float(i);
  return (ramp[i] * (1.0f - f) + ramp[i + 1] * f) / 65535.0f;
}

// Reads no enabled flag: whether the pass runs is the caller's decision. Depths nearer than the
// near plane give a negative u and so take the first texel.
float Fog_PassAlpha(const FogParams& p, const uint16_t ramp[kFogRampTexels], float depth) {
  if (depth > p.farClip) return -1.0f;
  return Fog_SampleRamp(ramp, (depth - p.nearPlane) * p.rcpDepth);
}

void Fog_Apply(const FogParams& p, const uint16_t ramp[kFogRampTexels], float depth, float multiplier, float rgb[3]) {
  if (!p.enabled) return;
  const float a = Fog_SampleRamp(ramp, (depth - p.nearPlane) * p.rcpDepth);
  // A linear blend: a channel of 0.2 with a fog colour of 1, a multiplier of 0.5 and a ramp value
  // of 0.25 becomes 0.2 + 0.3 x 0.25 = 0.275.
  for (int i = 0; i < 3; ++i) rgb[i] += (p.colour[i] * multiplier - rgb[i]) * a;
}

void Fog_Init() {
  if (!RenderDevice_Get()->ready) return;
  RenderMutex_Lock();
  FogState& s = g_fog.state;
  s.constants = GpuConstantBuffer_Create(sizeof(FogParams));
  for (GpuTexture*& t : s.ramps) t = GpuTexture_Create1D();
  // One oversized triangle covers the whole -1..1 square; its long edge passes exactly through the
  // corner (1, -1).
  const float triangle[6] = {-1.0f, 1.0f, 3.0f, 1.0f, -1.0f, -3.0f};
  g_fog.triangle = GpuBuffer_CreateVertex(sizeof triangle, triangle, kGpuUsageImmutable, kGpuCpuNone);
  g_fog.vertexShader = AtmosphereShader_Create(kShaderFogVs);
  g_fog.pixelShader = AtmosphereShader_Create(kShaderFogPs);
  const GpuInputElement position{"POSITION", 0, kGpuFormatRG32Float, 0, 0, 0, 0};
  g_fog.layout = GpuInputLayout_Create(GpuInputElementList{&position, 1}, g_fog.vertexShader, 0);
  AtmosphereStates_CreateFullscreen(&g_fog.rasterizer, &g_fog.depthState);
  // FogConstants_Update takes the mutex itself, so the lock ends before that call.
  RenderMutex_Unlock();
  // The live settings reach the new objects at once.
  FogConstants_Update(*CurrentFog(), Fog_LevelEnabled());
}

void Fog_Release() {
  RenderMutex_Lock();
  FogState& s = g_fog.state;
  GpuObject_Drop(s.constants);
  for (GpuTexture*& t : s.ramps) GpuObject_Drop(t);
  GpuObject_Drop(g_fog.triangle);
  GpuObject_Drop(g_fog.vertexShader);
  GpuObject_Drop(g_fog.pixelShader);
  GpuObject_Drop(g_fog.layout);
  GpuObject_Drop(g_fog.depthState);
  GpuObject_Drop(g_fog.rasterizer);
  RenderMutex_Unlock();
}

// The CPU copies and the rebuild count change even while no GPU objects exist; Fog_Init calls
// again once they do.
int32_t FogConstants_Update(const FogSettings& fog, bool fogOn) {
  RenderMutex_Lock();
  FogState& s = g_fog.state;
  s.params = Fog_BuildParams(fog, fogOn, RenderSwitches[kSwitchFog] != 0);
  Fog_BuildRamp(fog, fogOn, s.ramp);
  ++s.rebuilds;
  if (s.constants) {
    GpuConstantBuffer_Update(s.constants, sizeof(FogParams), &s.params);
    GpuTexture* ramp = s.ramps[s.ringPosition];
    UploadRamp(ramp, s.ramp);
    Render_BindConstantBuffer(kGpuStagePixel, kFogConstantSlot, s.constants);
    Render_BindConstantBuffer(kGpuStageCompute, kFogConstantSlot, s.constants);
    Render_BindShaderResource(kGpuStagePixel, kFogRampSlot, ramp);
    Render_BindShaderResource(kGpuStageCompute, kFogRampSlot, ramp);
    // Advanced only after the upload and the binding, so this names the texture the next rebuild
    // writes: 0, 1, 2, 3, then 0 again.
    s.ringPosition = (s.ringPosition + 1) % kFogRampRing;
  }
  RenderMutex_Unlock();
  return 0;
}

void Fog_Draw() {
  RenderDevice* rd = RenderDevice_Get();
  if (!rd->ready || !rd->context) return;
  gpu::Context* c = rd->context;
  c->SetInputLayout(g_fog.layout ? g_fog.layout->layout : nullptr);
  Render_SetTopology(kGpuTriangleList);
  // The stride of 8 bytes is one vertex, two floats of position.
  Render_BindVertexBuffer(g_fog.triangle, 8, 0, 0);
  c->SetShader(gpu::kStageVertex, g_fog.vertexShader ? g_fog.vertexShader->shader : nullptr);
  // "Normal Texture" carries the view depth in its fourth channel.
  Render_BindShaderResource(kGpuStagePixel, 0, RenderTargets_Get()->normal);
  if (RenderFrame_Get()->blendIndex != 1) Render_SetBlendState(1);
  c->SetRasterizerState(g_fog.rasterizer ? g_fog.rasterizer->state : nullptr);
  c->SetDepthStencilState(g_fog.depthState ? g_fog.depthState->state : nullptr, 0);
  c->SetShader(gpu::kStagePixel, g_fog.pixelShader ? g_fog.pixelShader->shader : nullptr);
  c->Draw(3, 0);
}

const FogState* Fog_State() { return &g_fog.state; }
