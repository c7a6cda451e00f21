/*
 * Turns the current fog settings into the constants and density table the fog pass reads.
 * FogConstants_Update samples FogDensity_At once per table entry, keeps the floats in one global
 * and uploads them as 16-bit texels; the getters hand out that global and its texture.
 */
#include "render/core/fog/fog_constants.h"

#include <algorithm>
#include <cmath>

#include "foundation/streams/curve.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "resources/effects/fog_settings.h"

namespace {
// The fog byte of RenderSwitches (the scene renderer's fog step reads it too).
constexpr uint32_t kFogSwitchByte = 7;

FogConstants g_fogConstants;
GpuTexture* g_fogDensity = nullptr;

uint16_t FogDensityTexel(float d) {
  // NaN is replaced first because clamp would let it through. A density of 0.5 becomes 32768.
  const float c = std::isnan(d) ? 0.0f : std::clamp(d, 0.0f, 1.0f);
  return uint16_t(std::lround(c * 65535.0f));
}
}  // namespace

float FogDensity_At(const FogSettings& fog, bool enabled, float distance) {
  if (!enabled || distance < fog.start) return 0.0f;
  if (distance > fog.end) return fog.maxDensity;
  // With start 100, rcpRange 0.005 and maxDensity 0.8, distance 200 gives u = 0.5 and density 0.4;
  // a curve's value is not multiplied by maxDensity.
  const float u = (distance - fog.start) * fog.rcpRange;
  if (fog.useCurve) return fog.curve ? Curve_Evaluate(fog.curve, u) : 0.0f;
  return u * fog.maxDensity;
}

void FogConstants_Update(const FogSettings& fog, bool levelEnabled) {
  FogConstants& c = g_fogConstants;
  std::copy(fog.colour, fog.colour + 4, c.colour);
  c.nearPlane = fog.start;
  c.rcpRange = fog.rcpRange;
  c.farClip = kFogFarClip;
  // Decided before the loop, which passes it on: disabled fog fills the table with zeros.
  c.enabled = RenderSwitches[kFogSwitchByte] && levelEnabled && fog.maxDensity > 0.0f;
  uint16_t texels[kFogDensityEntries];
  for (uint32_t i = 0; i < kFogDensityEntries; ++i) {
    // The last entry lies at 127/128 of the range, just short of the end.
    const float distance = fog.start + float(i) / float(kFogDensityEntries) * (fog.end - fog.start);
    c.density[i] = FogDensity_At(fog, c.enabled, distance);
    texels[i] = FogDensityTexel(c.density[i]);
  }
  RenderMutex_Lock();
  if (!g_fogDensity) g_fogDensity = GpuTexture_Create1D();
  gpu::Context* context = RenderDevice_Get()->context;
  if (g_fogDensity && g_fogDensity->resource && context) {
    const gpu::Box box{0, 0, 0, kFogDensityEntries, 1, 1};
    context->UpdateSubresource(g_fogDensity->resource, 0, &box, texels, kFogDensityEntries * 2u, 0);
  }
  RenderMutex_Unlock();
}

const FogConstants* FogConstants_Get() { return &g_fogConstants; }
GpuTexture* FogConstants_DensityTexture() { return g_fogDensity; }

void FogConstants_Release() {
  GpuObject_Release(g_fogDensity);
  // Nulled so that a later update creates the texture again.
  g_fogDensity = nullptr;
}
