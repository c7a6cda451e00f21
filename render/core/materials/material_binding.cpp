/*
 * Turns a material record into the GPU state for drawing with it: a constant buffer, textures, a
 * pixel shader, and blend and depth states. Registration packs the record into a buffer and stores
 * it under the material's id, and the bind functions later look it up by that id, so a material
 * must be registered before its constants can be bound. Shader selection and blending instead read
 * the record at draw time. Most functions take a first and an optional second material, each with
 * its own registers.
 */
#include "render/core/materials/material_binding.h"

#include <cstring>

#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_formats.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/material_caches.h"
#include "render/core/materials/materials.h"
#include "render/core/options/graphics_options.h"
#include "render/core/textures/texture_table.h"
#include "resources/materials/material_table.h"

namespace {

uint32_t g_defaultResponse = 0;

constexpr uint32_t kFoliageResponses[] = {0x05E0C1B6u, 0xBE08889Cu, 0xAB0FB9C7u};
constexpr uint32_t kMaterialFlagDecal = 1u;
constexpr uint32_t kMaterialFlagRefraction = 0x10u;

void PutF32(uint8_t* out, uint32_t offset, float v) { std::memcpy(out + offset, &v, 4); }
// Writes four bytes, not one, because a shader bool fills a whole 32-bit constant.
void PutBool(uint8_t* out, uint32_t offset, bool v) {
  const uint32_t w = v ? 1u : 0u;
  std::memcpy(out + offset, &w, 4);
}

bool IsDecal(const MaterialRecord* m) { return m && (m->flags & kMaterialFlagDecal); }

gpu::Context* MaterialContext() { return RenderDevice_Get()->context; }

void BindTenTextures(const MaterialRecord& m, uint32_t firstRegister) {
  for (uint32_t k = 0; k < kMaterialTextureSlots; ++k) {
    const int32_t index = m.textureIndex[k];
    // An index outside the table, including -1 for an empty slot, binds null, so no texture from
    // an earlier material stays in that register.
    GpuTexture* t = index >= 0 && index < int32_t(kTextureTableSize) ? Texture_GetByIndex(index) : nullptr;
    Render_BindShaderResource(kGpuStagePixel, firstRegister + k, t);
  }
}

}  // namespace

// Read only while a buffer is being filled, so set it before registering materials; buffers
// already made keep their old foliage flag.
void Materials_SetDefaultResponse(uint32_t responseHash) { g_defaultResponse = responseHash; }
uint32_t Materials_DefaultResponse() { return g_defaultResponse; }

// The byte offsets are the layout the shader reads. Clearing first leaves every byte after the
// last flag at offset 48 zero.
void MaterialConstants_Fill(const MaterialRecord& m, uint8_t out[kMaterialConstantsBytes]) {
  std::memset(out, 0, kMaterialConstantsBytes);
  // Centre of the material's row in a table 1024 rows high: row 3 gives 3/1024 + 1/2048 =
  // 0.00341796875. Without the half-row offset the coordinate would lie on the border between two
  // rows.
  PutF32(out, 0, float(m.materialRow) * 0.0009765625f + 0.00048828125f);
  PutF32(out, 4, Material_Reflectivity(&m));
  PutF32(out, 8, Material_Refractivity(&m));
  PutF32(out, 12, m.parallaxScale);
  PutF32(out, 16, m.parallaxScale * -0.5f);
  for (uint32_t k = 0; k < 4; ++k) PutF32(out, 20 + 4 * k, m.detailScales[k]);
  PutF32(out, 36, m.prelightDiffuseStrength);
  PutBool(out, 40, m.blendMode == 2);
  PutBool(out, 44, (m.flags & kMaterialFlagDecal) != 0);
  // A response hash of 0 means the material names none, so the default decides the foliage flag.
  const uint32_t response = Material_ResponseHash(&m) ? Material_ResponseHash(&m) : g_defaultResponse;
  bool foliage = false;
  for (uint32_t h : kFoliageResponses) foliage = foliage || response == h;
  PutBool(out, 48, foliage);
}

// Returns null if the buffer can't be created. The bytes are packed before the render mutex is
// taken, so it is held only for the upload.
GpuConstantBuffer* MaterialConstants_Create(const MaterialRecord& material) {
  GpuConstantBuffer* b = GpuConstantBuffer_Create(kMaterialConstantsBytes);
  if (!b) return nullptr;
  b->SetName("MaterialConstants");
  uint8_t bytes[kMaterialConstantsBytes];
  MaterialConstants_Fill(material, bytes);
  // Loaders run on the loader thread; the upload uses the immediate context.
  RenderMutex_Lock();
  GpuConstantBuffer_Update(b, kMaterialConstantsFilled, bytes);
  RenderMutex_Unlock();
  return b;
}

// An id already in the cache gets no second buffer, and its constants are not refilled even if the
// record has changed. After a failed creation nothing is inserted.
void MaterialConstants_Register(const MaterialRecord& material) {
  if (MaterialConstants_Touch(material.id)) return;
  if (GpuConstantBuffer* b = MaterialConstants_Create(material)) MaterialConstants_Insert(material.id, b);
}

// Returns the specialised key and stores in fallback, which must not be null, the same key without
// the texture-sharing bits added here. Both lose the motion blur bits when the option is off.
uint64_t Material_ShaderKey(uint64_t key, const MaterialRecord* first, const MaterialRecord* second,
                            bool motionBlur, uint64_t* fallback) {
  uint64_t k = key;
  if ((k & kShaderKeyMotionBlurBits) && !motionBlur) k &= ~kShaderKeyMotionBlurBits;
  uint64_t k2 = k;
  // The -1 test matters: two empty slots would otherwise compare equal and count as a shared
  // texture.
  if (first && first->textureIndex[kSlotAlbedo] != -1) {
    const int32_t albedo = first->textureIndex[kSlotAlbedo];
    if (albedo == first->textureIndex[kSlotSpecular])
      k2 |= kShaderKeyAlbedoIsSpecular;
    else if (albedo == first->textureIndex[kSlotTransparency])
      k2 |= kShaderKeyAlbedoIsTransparency;
  }
  if (second && second->textureIndex[kSlotAlbedo] != -1 &&
      second->textureIndex[kSlotAlbedo] == second->textureIndex[kSlotSpecular])
    k2 |= kShaderKeySecondAlbedoIsSpecular;
  *fallback = k;
  return k2;
}

// Tries the specialised shader first, then the general one; null when neither is cached.
GpuShader* Material_FindPixelShader(uint64_t key, const MaterialRecord* first, const MaterialRecord* second) {
  uint64_t fallback = 0;
  const uint64_t k2 = Material_ShaderKey(key, first, second, GraphicsOptions_Get()->motionBlur, &fallback);
  GpuShader* s = MaterialShaders_Find(k2);
  return s ? s : MaterialShaders_Find(fallback);
}

void Material_SelectPixelShader(uint64_t key, const MaterialRecord* first, const MaterialRecord* second) {
  GpuShader* s = Material_FindPixelShader(key, first, second);
  MaterialContext()->SetShader(gpu::kStagePixel, s ? s->shader : nullptr);
}

// A missing material clears its register, so constants from the previous draw don't linger.
void Material_BindConstantBuffers(const MaterialRecord* first, const MaterialRecord* second) {
  Render_BindConstantBuffer(kGpuStagePixel, 1, first ? MaterialConstants_Find(first->id) : nullptr);
  Render_BindConstantBuffer(kGpuStagePixel, 2, second ? MaterialConstants_Find(second->id) : nullptr);
}

// Unlike the constant buffers, a null material leaves its texture registers as they were.
void Material_BindTextures(const MaterialRecord* first, const MaterialRecord* second) {
  if (first) BindTenTextures(*first, kMaterialFirstTextureRegister);
  if (second) BindTenTextures(*second, kMaterialSecondTextureRegister);
}

bool Material_UsesRefraction(const MaterialRecord* m) {
  return m && (m->flags & kMaterialFlagRefraction) && m->blendMode != 0 && !IsDecal(m);
}

// Null counts as blend mode 0: opaque with depth writes. Decals never write depth, whatever their
// mode. For other materials refraction changes only the quad blend: mode 2 gives 1 normally and 0
// with refraction, both without depth writes.
MaterialBlendChoice Material_ChooseBlend(const MaterialRecord* m) {
  const uint32_t mode = m ? m->blendMode : 0;
  if (IsDecal(m)) {
    // With no normal texture, a blended decal picks the variant that keeps the normal already in
    // the target.
    const bool normalKept = m->textureIndex[kSlotNormal] == -1;
    uint32_t blend = kDecalOpaque;
    if (mode == 1) blend = normalKept ? kDecalAdditiveNormalKept : kDecalAdditive;
    if (mode == 2) blend = normalKept ? kDecalAlphaNormalKept : kDecalAlpha;
    return MaterialBlendChoice{false, true, blend, 10};
  }
  const bool refraction = m && (m->flags & kMaterialFlagRefraction) && mode != 0;
  if (mode == 1) return MaterialBlendChoice{false, false, 0, refraction ? 0 : 5};
  if (mode == 2) return MaterialBlendChoice{false, false, 0, refraction ? 0 : 1};
  return MaterialBlendChoice{true, false, 0, 0};
}

void Material_ApplyBlendAndDepth(const MaterialRecord* m) {
  if (!RenderDevice_Get()->ready) return;
  MaterialModule* mod = Materials_Get();
  const MaterialBlendChoice c = Material_ChooseBlend(m);
  GpuDepthStencilState* depth = c.depthWrite ? mod->depthWrite : mod->depthRead;
  MaterialContext()->SetDepthStencilState(depth ? depth->state : nullptr, 0);
  if (c.decal) {
    // Bound directly; the quad index becomes 10 so that the next indexed
    // request binds its own state again.
    GpuBlendState* b = mod->decalBlend[c.decalBlend];
    MaterialContext()->SetBlendState(b ? b->state : nullptr, nullptr, 0xFFFFFFFFu);
    if (RenderFrame_Get()->blendIndex != 10) Render_SetBlendState(10);
    return;
  }
  // Skips the call when the recorded index already matches, which is correct only while that index
  // reflects what is really bound.
  if (RenderFrame_Get()->blendIndex != c.quadBlend) Render_SetBlendState(c.quadBlend);
}
