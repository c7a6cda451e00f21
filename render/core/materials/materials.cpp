/*
 * Owns the one MaterialModule: the materials texture, the shared constant buffers and the depth
 * and decal blend states that material draws take through Materials_Get. Materials_Init fills it
 * once the render device is ready, and until then its pointers are null, so users test them.
 * Materials_Shutdown drops these objects, then empties the material caches and releases the
 * marking states.
 */
#include "render/core/materials/materials.h"

#include "render/core/device/render_device.h"
#include "render/core/gpu/gpu_formats.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/material_caches.h"
#include "render/core/materials/material_draw.h"

namespace {
MaterialModule g_module;

// Decal blending: targets 0 to 2 add colour (ONE + ONE, or SRC_ALPHA and
// INV_SRC_ALPHA for alpha) and keep alpha weighted by INV_SRC_ALPHA, RGB
// only; the others draw unblended.
GpuBlendState* MakeDecalBlend(bool blended, bool alpha, bool normalKept) {
  GpuBlendDesc d{};
  GpuBlendDesc_InitDefault(&d);
  if (blended) {
    // Without independent blending, D3D11 applies target 0's settings to all targets.
    d.independentBlend = 1;
    for (uint32_t t = 0; t < 3; ++t) {
      GpuBlendTargetDesc& b = d.targets[t];
      b.enable = 1;
      b.src = alpha ? 5u : 2u;   // SRC_ALPHA : ONE
      b.dest = alpha ? 6u : 2u;  // INV_SRC_ALPHA : ONE
      b.op = 1;
      b.srcAlpha = 1;   // ZERO
      b.destAlpha = 6;  // INV_SRC_ALPHA
      b.opAlpha = 1;
      b.writeMask = 7;
    }
  }
  if (normalKept) {
    d.independentBlend = 1;
    // Write mask 4 lets only blue through, so red, green and alpha of target 1 are kept. This must
    // follow the loop above, which sets the mask to 7.
    d.targets[1].writeMask = 4;
  }
  return GpuBlendState_Create(d);
}

GpuDepthStencilState* MakeDepth(bool write) {
  GpuDepthStencilDesc d{};
  d.depthTest = 1;
  d.depthWrite = write ? 1u : 0u;
  // The read-only state accepts equal depth, so a surface can be drawn again over the depth it
  // already wrote.
  d.depthComparison = write ? 2u : 4u;  // LESS : LESS_EQUAL
  d.stencilEnable = 0;
  return GpuDepthStencilState_Create(d);
}
}  // namespace

MaterialModule* Materials_Get() { return &g_module; }

void GpuBlendDesc_InitDefault(GpuBlendDesc* desc) {
  desc->alphaToCoverage = 0;
  desc->independentBlend = 0;
  for (GpuBlendTargetDesc& t : desc->targets) t = GpuBlendTargetDesc{};
}

void Materials_Init() {
  // The texture marks the module as made: a call before the device is ready does nothing and can
  // be repeated later.
  if (!RenderDevice_Get()->ready || g_module.materialsTexture) return;
  g_module.materialsTexture = GpuTexture_Create2D(kGpuFormatRGBA16Unorm, kGpuBindShaderResource,
                                                  kMaterialsTextureWidth, kMaterialsTextureRows, 0, 0, nullptr);
  if (g_module.materialsTexture) g_module.materialsTexture->SetName("Materials Texture");
  // The three sizes must equal the byte counts that material_draw.cpp passes when it updates these
  // buffers.
  g_module.primitiveConstants = GpuConstantBuffer_Create(96);
  g_module.tessellationParams = GpuConstantBuffer_Create(48);
  g_module.flagsConstants = GpuConstantBuffer_Create(96);
  g_module.depthWrite = MakeDepth(true);
  g_module.depthRead = MakeDepth(false);
  // The index encodes the variant, so the enum's order matters: odd indices keep the normal, those
  // from kDecalAdditive on blend, and those from kDecalAlpha on blend by alpha.
  for (uint32_t i = 0; i < kDecalBlendCount; ++i)
    g_module.decalBlend[i] = MakeDecalBlend(i >= kDecalAdditive, i >= kDecalAlpha, (i & 1u) != 0);
}

void Materials_Shutdown() {
  GpuObject_Drop(g_module.materialsTexture);
  GpuObject_Drop(g_module.primitiveConstants);
  GpuObject_Drop(g_module.tessellationParams);
  GpuObject_Drop(g_module.flagsConstants);
  GpuObject_Drop(g_module.depthWrite);
  GpuObject_Drop(g_module.depthRead);
  for (GpuBlendState*& b : g_module.decalBlend) GpuObject_Drop(b);
  MaterialCaches_Clear();
  // The marking states go with the device even when the game did not
  // release them first.
  ModelMarking_ReleaseStates();
}

uint32_t MaterialRows_NextRow() { return g_module.nextRow; }
// Materials_Shutdown leaves the row counter alone, so numbering from 0 again takes this call.
void MaterialRows_Reset() { g_module.nextRow = 0; }
