// The compiled programs of the mesh renderers (skinned meshes, the X-ray
// view and the skin effect), carried in the program like the renderer core's
// own. Each blob is tagged "OVSH" with its program number (kMeshProgramBase
// plus its id), so the device tells them apart by their bytes; the software
// rasteriser runs the skin, shadow and alpha-tested caster programs
// (skin_programs.h), the X-ray view's (xray_programs.h) and the skin
// effect's (skin_effect_programs.h).
#pragma once
#include <cstdint>

class GpuShader;

enum MeshShaderId : uint8_t {
  kMeshShaderSkinVs = 0,
  kMeshShaderShadowVs = 1,
  kMeshShaderAlphaShadowVs = 2,
  kMeshShaderAlphaShadowPs = 3,
  kMeshShaderXRaySphereVs = 4,
  kMeshShaderXRaySpherePs = 5,
  kMeshShaderXRayPs = 6,
  kMeshShaderSkinEffectLitVs = 7,
  kMeshShaderSkinEffectRefractionVs = 8,
  kMeshShaderSkinEffectDeferredPs = 9,
  kMeshShaderSkinEffectForwardPs = 10,
  kMeshShaderSkinEffectNoisyRefractionPs = 11,
  kMeshShaderSkinEffectRefractionPs = 12,
  kMeshShaderGuiLitPs = 13,  // the GUI pass's lit colour (skin_gui_pass.h)
  kMeshShaderSkinForwardPs = 14,  // the translucent pass's lit colour (skin_effect_programs.h)
  kMeshShaderCount = 15,
};
// A new shader wrapper of the program (vertex or pixel by the id), or null.
GpuShader* MeshShader_Create(MeshShaderId id);
