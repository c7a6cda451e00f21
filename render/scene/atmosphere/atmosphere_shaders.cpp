/*
 * Makes the GPU shaders and the fixed render states for the fog, sky, SSAO and obscurance passes.
 * Each blob is built at compile time from a tag and a program number, and AtmosphereShader_Create
 * picks the blob and the shader stage by id. Nothing is kept here, so the caller holds what the
 * functions return.
 */
#include "render/scene/atmosphere/atmosphere_shaders.h"

#include "render/core/frame/shader_blobs.h"
#include "render/core/gpu/gpu_object.h"

namespace {
// Program numbers 0xA0 and up; the rasteriser knows no program of theirs
// and draws nothing for them.
template <uint32_t N>
constexpr ShaderBlobBytes<N> MakeBlob(uint8_t id) {
  // The number must equal the one AtmospherePrograms_Register uses, base plus id, and the sum must
  // fit in a byte, since the cast would wrap it.
  return ShaderBlob_Make<N>("OVSH", uint8_t(kAtmosphereProgramBase + id));
}
constexpr ShaderBlobBytes<612> kFogVs = MakeBlob<612>(kShaderFogVs);
constexpr ShaderBlobBytes<1164> kFogPs = MakeBlob<1164>(kShaderFogPs);
constexpr ShaderBlobBytes<1020> kSkyVs = MakeBlob<1020>(kShaderSkyVs);
constexpr ShaderBlobBytes<3108> kSkyPs = MakeBlob<3108>(kShaderSkyPs);
constexpr ShaderBlobBytes<4412> kSsaoPs = MakeBlob<4412>(kShaderSsaoPs);
constexpr ShaderBlobBytes<7260> kObscuranceCs = MakeBlob<7260>(kShaderObscuranceCs);
constexpr ShaderBlobBytes<588> kObscuranceCompositePs = MakeBlob<588>(kShaderObscuranceCompositePs);
}  // namespace

GpuShader* AtmosphereShader_Create(uint32_t id) {
  switch (id) {
    case kShaderFogVs:
      return GpuShader_CreateVertex(kFogVs.bytes, sizeof kFogVs.bytes);
    case kShaderFogPs:
      return GpuShader_CreatePixel(kFogPs.bytes, sizeof kFogPs.bytes);
    case kShaderSkyVs:
      return GpuShader_CreateVertex(kSkyVs.bytes, sizeof kSkyVs.bytes);
    case kShaderSkyPs:
      return GpuShader_CreatePixel(kSkyPs.bytes, sizeof kSkyPs.bytes);
    case kShaderSsaoPs:
      return GpuShader_CreatePixel(kSsaoPs.bytes, sizeof kSsaoPs.bytes);
    case kShaderObscuranceCs:
      return GpuShader_CreateCompute(kObscuranceCs.bytes, sizeof kObscuranceCs.bytes);
    case kShaderObscuranceCompositePs:
      return GpuShader_CreatePixel(kObscuranceCompositePs.bytes, sizeof kObscuranceCompositePs.bytes);
    // An unknown id gives null, so callers passing a computed id must check.
    default:
      return nullptr;
  }
}

void AtmosphereStates_CreateFullscreen(GpuRasterizerState** rasterizer, GpuDepthStencilState** depthState) {
  GpuRasterizerDesc r;
  GpuRasterizerDesc_Init(&r);
  *rasterizer = GpuRasterizerState_Create(r);
  // With depth and stencil off, a pass covers its pixels whatever depth is stored and leaves the
  // depth buffer unchanged.
  GpuDepthStencilDesc d;
  d.depthTest = 0;
  d.depthWrite = 0;
  d.stencilEnable = 0;
  *depthState = GpuDepthStencilState_Create(d);
}
