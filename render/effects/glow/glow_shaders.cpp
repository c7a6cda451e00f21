/*
 * Builds a small fixed blob for each glow program at compile time and makes vertex or pixel
 * shaders from them on request.
 */
#include "render/effects/glow/glow_shaders.h"

#include "render/core/frame/shader_blobs.h"
#include "render/core/gpu/gpu_object.h"

namespace {
constexpr uint32_t kGlowBlobBytes = 32;
struct GlowBlobs {
  ShaderBlobBytes<kGlowBlobBytes> blobs[kGlowShaderEnd - kGlowCoronaVs];
  constexpr GlowBlobs() : blobs{} {
    for (uint32_t i = 0; i < uint32_t(kGlowShaderEnd - kGlowCoronaVs); ++i)
      blobs[i] = ShaderBlob_Make<kGlowBlobBytes>("OVSH", uint8_t(kGlowCoronaVs + i));
  }
};
constexpr GlowBlobs kGlowBlobs;
}  // namespace

GpuShader* GlowShader_Create(GlowShaderId id, bool vertex) {
  // The end value is exclusive. This check also keeps the subtraction below within the table.
  if (id < kGlowCoronaVs || id >= kGlowShaderEnd) return nullptr;
  const uint8_t* code = kGlowBlobs.blobs[id - kGlowCoronaVs].bytes;
  return vertex ? GpuShader_CreateVertex(code, kGlowBlobBytes) : GpuShader_CreatePixel(code, kGlowBlobBytes);
}
