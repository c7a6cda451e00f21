/*
 * Builds one tagged blob per program at compile time, then wraps the blob an id picks as a vertex
 * or pixel shader.
 */
#include "render/scene/meshes/mesh_shaders.h"

#include "render/core/gpu/gpu_object.h"
#include "render/scene/meshes/skin_programs.h"

namespace {
constexpr uint32_t kBlobBytes = 64;
struct MeshBlobs {
  uint8_t bytes[kMeshShaderCount][kBlobBytes];
  constexpr MeshBlobs() : bytes{} {
    for (uint32_t i = 0; i < kMeshShaderCount; ++i) {
      bytes[i][0] = 'O';
      bytes[i][1] = 'V';
      bytes[i][2] = 'S';
      bytes[i][3] = 'H';
      // One byte holds the number, so the base plus the highest id must stay within 255.
      bytes[i][4] = uint8_t(kMeshProgramBase + i);
    }
  }
};
constexpr MeshBlobs kBlobs;

// An id not listed here becomes a pixel shader, so a new vertex program must be added.
bool IsVertex(MeshShaderId id) {
  return id == kMeshShaderSkinVs || id == kMeshShaderShadowVs || id == kMeshShaderAlphaShadowVs ||
         id == kMeshShaderXRaySphereVs || id == kMeshShaderSkinEffectLitVs || id == kMeshShaderSkinEffectRefractionVs;
}
}  // namespace

GpuShader* MeshShader_Create(MeshShaderId id) {
  if (id >= kMeshShaderCount) return nullptr;
  const uint8_t* code = kBlobs.bytes[id];
  return IsVertex(id) ? GpuShader_CreateVertex(code, kBlobBytes) : GpuShader_CreatePixel(code, kBlobBytes);
}
