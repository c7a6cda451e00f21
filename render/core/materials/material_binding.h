// Binding a material (or two: a second one blended into the first in the
// shader) for one draw: its per-material constants, its ten textures, the
// pixel-shader variant of its key and its blend and depth state. The first
// material takes pixel constant slot 1 and registers t4..t13, the second
// slot 2 and t14..t23.
//
//   Material_BindWithShader(key, first, nullptr, nullptr);  // material_draw.h
//   Material_ApplyBlendAndDepth(first);
#pragma once
#include <cstdint>

struct MaterialRecord;
class GpuConstantBuffer;
class GpuShader;

constexpr uint32_t kMaterialConstantsBytes = 64;
constexpr uint32_t kMaterialConstantsFilled = 52;
constexpr uint32_t kMaterialFirstTextureRegister = 4;
constexpr uint32_t kMaterialSecondTextureRegister = 14;
constexpr uint64_t kShaderKeyMotionBlurBits = 0xC000u;
constexpr uint64_t kShaderKeyAlbedoIsSpecular = 0x400000000ull;
constexpr uint64_t kShaderKeyAlbedoIsTransparency = 0x1000000000ull;
constexpr uint64_t kShaderKeySecondAlbedoIsSpecular = 0x800000000ull;
// Texture slots of a material.
enum MaterialTextureSlot : uint32_t {
  kSlotAlbedo = 0,
  kSlotNormal = 1,
  kSlotSpecular = 2,
  kSlotTransparency = 3,
};

// The module-wide material response (used where a material's is 0).
void Materials_SetDefaultResponse(uint32_t responseHash);
uint32_t Materials_DefaultResponse();

// The 52 bytes of a material's "MaterialConstants" (the rest zero).
void MaterialConstants_Fill(const MaterialRecord& material, uint8_t out[kMaterialConstantsBytes]);
GpuConstantBuffer* MaterialConstants_Create(const MaterialRecord& material);
// The material loader's registration: a present id only gains the
// current resource context; the first buffer made for an id stays.
void MaterialConstants_Register(const MaterialRecord& material);

// The key the draw looks up first, and the key it falls back to.
uint64_t Material_ShaderKey(uint64_t key, const MaterialRecord* first, const MaterialRecord* second,
                            bool motionBlur, uint64_t* fallback);
// The variant of the key with the albedo bits, else of the key; null when
// neither was loaded.
GpuShader* Material_FindPixelShader(uint64_t key, const MaterialRecord* first, const MaterialRecord* second);
void Material_SelectPixelShader(uint64_t key, const MaterialRecord* first, const MaterialRecord* second);
void Material_BindConstantBuffers(const MaterialRecord* first, const MaterialRecord* second);
void Material_BindTextures(const MaterialRecord* first, const MaterialRecord* second);

// The depth state and blend for a material (null: opaque).
struct MaterialBlendChoice {
  bool depthWrite;
  bool decal;
  uint32_t decalBlend;  // MaterialDecalBlend, decals only
  int32_t quadBlend;    // the quad blend index
};
MaterialBlendChoice Material_ChooseBlend(const MaterialRecord* material);
// Nothing while the renderer is not ready.
void Material_ApplyBlendAndDepth(const MaterialRecord* material);
// Whether the general shader refracts for this material: flag bit 4, blended
// and not a decal.
bool Material_UsesRefraction(const MaterialRecord* material);
