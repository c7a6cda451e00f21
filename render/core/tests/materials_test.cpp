// Materials: the per-material constants, the two registries with their
// resource contexts, the pixel-shader choice and the blend and depth state
// of a draw.
#include <cstring>
#include <vector>

#include "animation/model/model_instance.h"
#include "physics/lighting/lighting.h"
#include "foundation/containers/resource_registry.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/material_binding.h"
#include "render/core/materials/material_caches.h"
#include "render/core/materials/material_draw.h"
#include "render/core/materials/materials.h"
#include "render/core/options/graphics_options.h"
#include "render/core/tests/render_fixture.h"
#include "foundation/time/clock.h"
#include "resources/materials/material_table.h"

namespace {

// The id is set after the defaults, so that they cannot overwrite it. The tests then change only
// the fields they are about.
MaterialRecord Material(uint32_t id) {
  MaterialRecord m;
  Material_InitDefaults(&m);
  m.id = id;
  return m;
}

// Offsets are in bytes, as the shader lays the block out: 16 bytes to a register of four floats.
// Copying avoids reading a float through a byte pointer.
float F32At(const uint8_t* bytes, uint32_t offset) {
  float v;
  std::memcpy(&v, bytes + offset, 4);
  return v;
}
// The flags are stored as integers; read as a float, a 1 would come out as a tiny fraction.
uint32_t U32At(const uint8_t* bytes, uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, bytes + offset, 4);
  return v;
}

class MaterialsTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Start();
    Materials_Init();
    // Registrations are booked to the current context, so one has to be set before a test adds
    // anything.
    ResourceRegistry_SetCurrentContext(0);
  }
  void TearDown() override {
    // The default response is module state and would change the foliage flag in later tests if it
    // stayed.
    Materials_SetDefaultResponse(0);
    ResourceRegistry_SetCurrentContext(kNoResourceContext);
    Materials_Shutdown();
    RenderTest::TearDown();
  }
};

TEST_F(MaterialsTest, ConstantsCarryTheRowParallaxAndFlags) {
  MaterialRecord m = Material(1);
  m.materialRow = 3;
  m.parallaxScale = 0.08f;
  m.blendMode = 2;
  m.flags = 1;
  uint8_t c[kMaterialConstantsBytes];
  MaterialConstants_Fill(m, c);
  // The row is addressed at its centre in a table of 1,024 rows: (3 + 0.5) / 1024. Without the
  // half the coordinate would fall on the border between two rows.
  EXPECT_FLOAT_EQ(F32At(c, 0), 3.5f / 1024.0f);
  EXPECT_FLOAT_EQ(F32At(c, 12), 0.08f);
  // The bias is minus half the parallax scale: -0.08 / 2.
  EXPECT_FLOAT_EQ(F32At(c, 16), -0.04f);
  EXPECT_FLOAT_EQ(F32At(c, 20), 4.0f);
  EXPECT_FLOAT_EQ(F32At(c, 32), 0.25f);
  EXPECT_FLOAT_EQ(F32At(c, 36), 1.0f);
  EXPECT_EQ(U32At(c, 40), 1u) << "alpha-blended";
  EXPECT_EQ(U32At(c, 44), 1u) << "decal";
  EXPECT_EQ(U32At(c, 48), 0u);
  // The record has no response of its own yet, so the module default decides.
  Materials_SetDefaultResponse(0xBE08889Cu);
  MaterialConstants_Fill(m, c);
  EXPECT_EQ(U32At(c, 48), 1u) << "foliage by the module default response";
  // The material's own response wins over the default; its reflectivity and
  // refractivity are block A's first two floats.
  m.wordK = 0x12345678u;
  m.blockA[0] = 0.3f;
  m.blockA[1] = 0.6f;
  MaterialConstants_Fill(m, c);
  EXPECT_EQ(U32At(c, 48), 0u) << "a response of its own that is not foliage";
  EXPECT_FLOAT_EQ(F32At(c, 4), 0.3f);
  EXPECT_FLOAT_EQ(F32At(c, 8), 0.6f);
  // The default is cleared first, so the flag can only come from the record's own wordK. This is a
  // different value from the default used above, and both count as foliage.
  Materials_SetDefaultResponse(0);
  m.wordK = 0xAB0FB9C7u;
  MaterialConstants_Fill(m, c);
  EXPECT_EQ(U32At(c, 48), 1u) << "foliage by its own response";
}

TEST_F(MaterialsTest, OneBufferPerIdLivesUntilItsLastContextGoes) {
  const MaterialRecord m = Material(0x1234);
  MaterialConstants_Register(m);
  GpuConstantBuffer* first = MaterialConstants_Find(0x1234);
  ASSERT_NE(first, nullptr);
  // Registering the same id under a second context adds that context to the entry instead of
  // making another buffer.
  ResourceRegistry_SetCurrentContext(1);
  MaterialConstants_Register(m);
  EXPECT_EQ(MaterialConstants_Find(0x1234), first) << "the first buffer stays";
  EXPECT_EQ(MaterialConstants_Count(), 1u);
  // Context 1 still holds the entry, so the buffer must outlive this release; the next release
  // drops the last holder and removes it.
  ResourceRegistries_ReleaseContext(0);
  EXPECT_EQ(MaterialConstants_Find(0x1234), first);
  ResourceRegistries_ReleaseContext(1);
  EXPECT_EQ(MaterialConstants_Find(0x1234), nullptr);
  EXPECT_EQ(MaterialConstants_Count(), 0u);
}

TEST_F(MaterialsTest, ShaderVariantsKeepTheirOwnBytecode) {
  // The first two keys differ only in bit 10, so a table that compared less than the whole key
  // could take one for the other.
  const uint64_t keys[] = {0x8000000000000001ull, 0x8000000000000401ull, 0x7};
  for (uint64_t k : keys) {
    std::vector<uint8_t>* blob = new std::vector<uint8_t>(64, uint8_t(k));
    // Starts as the opposite of the expected answer, so the call has to write it.
    bool present = true;
    MaterialShaders_Add(k, blob->data(), uint32_t(blob->size()), &present);
    EXPECT_FALSE(present);
    const uint8_t* code = static_cast<const uint8_t*>(MaterialShaders_Find(k)->code);
    EXPECT_NE(code, blob->data()) << "the level reader frees its block after the call";
    // The source block is freed before the bytecode is read again, so the check after it holds
    // only if the registry took a copy. The last byte is compared because it also shows that the
    // full 64 bytes were copied.
    delete blob;
    EXPECT_EQ(code[63], uint8_t(k));
  }
  EXPECT_EQ(MaterialShaders_Count(), 3u) << "keys differing in the folded bits stay apart";
  ResourceRegistry_SetCurrentContext(2);
  bool present = false;
  const uint8_t again[4] = {};
  MaterialShaders_Add(keys[0], again, 4, &present);
  EXPECT_TRUE(present);
  // The mask has one bit per context: contexts 0 and 2 give 1 + 4 = 5.
  EXPECT_EQ(MaterialShaders_ContextMask(keys[0]), 5u);
  // The first key is still held by context 2, while the second was added under context 0 only and
  // goes.
  ResourceRegistries_ReleaseContext(0);
  EXPECT_NE(MaterialShaders_Find(keys[0]), nullptr);
  EXPECT_EQ(MaterialShaders_Find(keys[1]), nullptr);
  EXPECT_EQ(MaterialShaderKey_Fold(0), 0u);
  EXPECT_NE(MaterialShaderKey_Fold(0x400), MaterialShaderKey_Fold(0x800));
}

TEST_F(MaterialsTest, ShaderKeysTakeTheAlbedoSharingBitsAndDropMotionBlurWhenOff) {
  MaterialRecord first = Material(1), second = Material(2);
  // Equal indices in two slots mean that one texture serves both, and the key records this in its
  // high bits.
  first.textureIndex[kSlotAlbedo] = first.textureIndex[kSlotSpecular] = 7;
  second.textureIndex[kSlotAlbedo] = second.textureIndex[kSlotSpecular] = 9;
  uint64_t fallback = 0;
  // With motion blur off, bits 14 and 15 are dropped: 0x1C001 becomes 0x10001. The first
  // material's shared albedo and specular add bit 34. The fallback is the same key without the
  // sharing bit.
  EXPECT_EQ(Material_ShaderKey(0x1C001, &first, nullptr, false, &fallback), 0x400010001ull);
  EXPECT_EQ(fallback, 0x10001u);
  // With motion blur on, 0x1C001 stays whole. The second material's sharing has a bit of its own,
  // 35, so the two together add 0xC in the upper half.
  EXPECT_EQ(Material_ShaderKey(0x1C001, &first, &second, true, &fallback), 0xC0001C001ull);
  first.textureIndex[kSlotSpecular] = 3;
  first.textureIndex[kSlotTransparency] = 7;
  // Sharing the albedo with the transparency slot is bit 36, separate from the specular one.
  EXPECT_EQ(Material_ShaderKey(1, &first, nullptr, true, &fallback), 0x1000000001ull);
  first.textureIndex[kSlotAlbedo] = -1;
  EXPECT_EQ(Material_ShaderKey(1, &first, nullptr, true, &fallback), 1u) << "no albedo texture";

  // The variant with the bit when it exists, else the plain key.
  const uint8_t code[8] = {1};
  bool present = false;
  MaterialShaders_Add(0x10001, code, 8, &present);
  first.textureIndex[kSlotAlbedo] = first.textureIndex[kSlotSpecular] = 7;
  // The lookup takes the motion blur choice from the options, so the requested 0x1C001 is searched
  // as 0x10001 from here on.
  GraphicsOptions_Get()->motionBlur = false;
  GpuShader* plain = MaterialShaders_Find(0x10001);
  EXPECT_EQ(Material_FindPixelShader(0x1C001, &first, nullptr), plain) << "no variant with the bit";
  // Once the exact variant exists the same request must find it, so an earlier fallback may not be
  // remembered as the answer.
  MaterialShaders_Add(0x400010001ull, code, 8, &present);
  EXPECT_EQ(Material_FindPixelShader(0x1C001, &first, nullptr), MaterialShaders_Find(0x400010001ull));
  EXPECT_NE(plain, MaterialShaders_Find(0x400010001ull));
  // With neither the exact variant nor the plain key present, the result is null, not some other
  // shader.
  EXPECT_EQ(Material_FindPixelShader(0x2, &first, nullptr), nullptr);
  Material_SelectPixelShader(0x1C001, &first, nullptr);
}

TEST_F(MaterialsTest, BlendAndDepthByMaterial) {
  // Among non-decals only the opaque ones write depth; a decal does not, whatever its blend mode.
  // Bit 0x10 sets the blend of a blended material to 0 and leaves an opaque one as it was. A decal
  // gets quad blend 10 and a separate decal state, which for alpha without a normal map is the one
  // that keeps the normals.
  struct Case {
    const char* what;
    uint32_t blendMode, flags;
    int32_t normalIndex;
    bool depthWrite, decal;
    uint32_t decalBlend;
    int32_t quad;
  } cases[] = {
      {"opaque", 0, 0, 1, true, false, 0, 0},
      {"additive", 1, 0, 1, false, false, 0, 5},
      {"additive with refraction", 1, 0x10, 1, false, false, 0, 0},
      {"alpha", 2, 0, 1, false, false, 0, 1},
      {"alpha with refraction", 2, 0x10, 1, false, false, 0, 0},
      {"opaque with refraction", 0, 0x10, 1, true, false, 0, 0},
      {"decal opaque", 0, 1, -1, false, true, kDecalOpaque, 10},
      {"decal additive", 1, 1, 4, false, true, kDecalAdditive, 10},
      {"decal alpha without normal map", 2, 1, -1, false, true, kDecalAlphaNormalKept, 10},
  };
  for (const Case& c : cases) {
    MaterialRecord m = Material(1);
    m.blendMode = c.blendMode;
    m.flags = c.flags;
    m.textureIndex[kSlotNormal] = c.normalIndex;
    const MaterialBlendChoice b = Material_ChooseBlend(&m);
    EXPECT_EQ(b.depthWrite, c.depthWrite) << c.what;
    EXPECT_EQ(b.decal, c.decal) << c.what;
    // The decal state is compared for decals only, as the choice means nothing for other
    // materials.
    if (c.decal) {
      EXPECT_EQ(b.decalBlend, c.decalBlend) << c.what;
    }
    EXPECT_EQ(b.quadBlend, c.quad) << c.what;
    // Refraction takes both the flag and a blend mode other than opaque.
    EXPECT_EQ(Material_UsesRefraction(&m), c.flags == 0x10 && c.blendMode != 0) << c.what;
  }
  // A missing material is treated as opaque as far as depth writing goes.
  EXPECT_TRUE(Material_ChooseBlend(nullptr).depthWrite);

  // The decal alpha state keeps all but B of render target 1.
  const GpuBlendDesc& kept = Materials_Get()->decalBlend[kDecalAlphaNormalKept]->desc;
  // The mask has one bit per channel: 4 lets only blue through, and 7 on target 0 lets through
  // red, green and blue but not alpha.
  EXPECT_EQ(kept.targets[1].writeMask, 4u);
  EXPECT_EQ(kept.targets[0].writeMask, 7u);
  EXPECT_EQ(kept.targets[0].src, 5u);
  EXPECT_EQ(kept.targets[3].enable, 0u);

  MaterialRecord decal = Material(1);
  decal.flags = 1;
  decal.blendMode = 2;
  // Applying the choice leaves the same index in the frame as the table above expects, so the
  // decal's 10 must be replaced by 5 when the additive material follows.
  Material_ApplyBlendAndDepth(&decal);
  EXPECT_EQ(RenderFrame_Get()->blendIndex, 10);
  MaterialRecord additive = Material(2);
  additive.blendMode = 1;
  Material_ApplyBlendAndDepth(&additive);
  EXPECT_EQ(RenderFrame_Get()->blendIndex, 5);
}

// ---- per-draw constants, the general shader's flags and model marking

void DrawTestLighting(ModelInstance* /*instance*/, MaterialObjectLighting* out) {
  // Each value names its source: red holds 0 to 3, green 10 to 13 and blue 20 to 23. The second
  // set is 100 throughout, so a result above 100 shows that both sets were added.
  for (uint32_t c = 0; c < 3; ++c)
    for (uint32_t k = 0; k < 4; ++k) {
      out->sets[0][c][k] = float(10 * c + k);  // constant, x, y, z
      out->sets[1][c][k] = 100.0f;
    }
}
// The hook works on the modifier in place. The second value is multiplied by the fourth, which
// shows that the hook is given the material's values and not blank ones.
void DrawTestAlbedoHook(ModelInstance* /*instance*/, int32_t userValue, float modifier[4]) {
  modifier[0] = float(userValue);
  modifier[1] *= modifier[3];
}

TEST_F(MaterialsTest, PrimitiveConstantsRotateTheShAndApplyHooksAndFog) {
  // The test owns the instance and deletes it at the end.
  ModelInstance* instance = ModelInstance_Construct(0);  // an empty model
  Materials_SetLightingSource(&DrawTestLighting);
  MaterialRecord opaque = Material(1);
  uint8_t c[kPrimitiveConstantsBytes];
  PrimitiveConstants_Fill(opaque, nullptr, instance, c);
  // Green vector (constant 10, x 11, y 12, z 13) goes up as (x, y, z, constant).
  EXPECT_FLOAT_EQ(F32At(c, 16), 11.0f);
  EXPECT_FLOAT_EQ(F32At(c, 24), 13.0f);
  EXPECT_FLOAT_EQ(F32At(c, 28), 10.0f);
  EXPECT_FLOAT_EQ(F32At(c, 48), 0.0f);  // no self-illumination
  // Intensity 2, colour (0.5, 1, 0.25) mixed at 0.75.
  MaterialRecord glowing = Material(3);
  glowing.blockA[2] = 2.0f;
  const float colourAndMix[4] = {0.5f, 1.0f, 0.25f, 0.75f};
  std::memcpy(glowing.blockE, colourAndMix, sizeof(colourAndMix));
  PrimitiveConstants_Fill(glowing, nullptr, instance, c);
  // Colour x intensity x mix: 0.5 x 2 x 0.75 = 0.75. The fourth value is what the mix leaves over,
  // 2 x (1 - 0.75) = 0.5.
  EXPECT_FLOAT_EQ(F32At(c, 48), 0.75f);
  EXPECT_FLOAT_EQ(F32At(c, 52), 1.5f);
  EXPECT_FLOAT_EQ(F32At(c, 56), 0.375f);
  EXPECT_FLOAT_EQ(F32At(c, 60), 0.5f);
  // The instance's override, while on, stands in for the material's values.
  instance->selfIllumOverride = {1.0f, 0.5f, {1.0f, 0.0f, 0.0f}, 1};
  PrimitiveConstants_Fill(glowing, nullptr, instance, c);
  // Now intensity 1, mix 0.5 and pure red: 1 x 1 x 0.5 = 0.5, no green, and 1 x (1 - 0.5) = 0.5 in
  // the fourth value.
  EXPECT_FLOAT_EQ(F32At(c, 48), 0.5f);
  EXPECT_FLOAT_EQ(F32At(c, 52), 0.0f);
  EXPECT_FLOAT_EQ(F32At(c, 60), 0.5f);
  // Switched off so that the later fills go back to the materials' own values. The checks that
  // follow still read the block filled above.
  instance->selfIllumOverride.on = 0;
  EXPECT_FLOAT_EQ(F32At(c, 64), 1.0f);
  EXPECT_FLOAT_EQ(F32At(c, 76), 1.0f);  // fog on
  EXPECT_FLOAT_EQ(F32At(c, 80), 0.0f);  // no texture animation
  // A blended non-decal material adds the second set; additive drops the fog.
  MaterialRecord additive = Material(2);
  additive.blendMode = 1;
  PrimitiveConstants_Fill(additive, nullptr, instance, c);
  // Red x of the first set is 1, and the second set adds 100.
  EXPECT_FLOAT_EQ(F32At(c, 0), 101.0f);
  EXPECT_FLOAT_EQ(F32At(c, 76), 0.0f);
  // The blend mode is still additive, so only the decal bit can be what leaves the second set out.
  additive.flags = 1;  // a decal keeps the first set only
  PrimitiveConstants_Fill(additive, nullptr, instance, c);
  EXPECT_FLOAT_EQ(F32At(c, 0), 1.0f);
  // Without an instance there is no lighting.
  PrimitiveConstants_Fill(opaque, nullptr, nullptr, c);
  // The lighting source is still installed here; it is the missing instance that gives zeros.
  EXPECT_FLOAT_EQ(F32At(c, 0), 0.0f);
  // The albedo hook rewrites the first three values.
  MaterialAlbedoHook_Install(&DrawTestAlbedoHook);
  opaque.userValue = 7;
  opaque.albedoModifier[1] = 0.5f;
  opaque.albedoModifier[3] = 4.0f;
  PrimitiveConstants_Fill(opaque, nullptr, nullptr, c);
  // The hook put userValue 7 first, and 0.5 x 4 = 2 second.
  EXPECT_FLOAT_EQ(F32At(c, 64), 7.0f);
  EXPECT_FLOAT_EQ(F32At(c, 68), 2.0f);
  // Hook and lighting source are module state, so both are taken out before the next test fills a
  // block.
  MaterialAlbedoHook_Install(nullptr);
  Materials_SetLightingSource(nullptr);
  delete instance;
}

// The program's source: the lighting step's ambient for every material, its
// lights and sun added for a blended one.
TEST_F(MaterialsTest, TheObjectLightingSourceTakesTheLightingStepsSets) {
  // The light is filled in before the system is unlocked and the tree updated, so that the
  // object's update below can find it.
  LightSystem_Init();
  Light* l = Light_Create();
  ASSERT_NE(l, nullptr);
  l->flags = kLightBitEnabled;
  l->colour[0] = 1.0f, l->colour[1] = 1.0f, l->colour[2] = 1.0f;
  l->radius = 2.0f;
  LightSystem_Unlock();
  LightTree_Update();
  LitObject object{};
  object.position = Vec3{1, 0, 0};  // half strength, from -x
  // Each colour takes four values, the constant first, so index 4 opens green. Only green is set,
  // which keeps ambient and light apart in the red checks.
  object.ambient.v[4] = 0.25f;       // green constant
  // Marks the ambient as already worked out, so the 0.25 set by hand is what the update uses.
  object.flags = kLitAmbientComputed;
  // This must come before the fills. Nothing here ties the instance to the object; the source
  // hands out the sets this update leaves behind.
  LitObject_UpdateShaderLighting(&object, true);
  ModelInstance* instance = ModelInstance_Construct(0);
  Materials_SetLightingSource(&Materials_ObjectLighting);
  MaterialRecord opaque = Material(1), blended = Material(2);
  blended.blendMode = 2;
  uint8_t c[kPrimitiveConstantsBytes];
  PrimitiveConstants_Fill(opaque, nullptr, instance, c);
  // The object is lit, yet an opaque material gets the ambient alone, and the ambient has no red.
  EXPECT_FLOAT_EQ(F32At(c, 12), 0.0f);   // red constant
  EXPECT_FLOAT_EQ(F32At(c, 0), 0.0f);    // red x
  EXPECT_FLOAT_EQ(F32At(c, 28), 0.25f);  // green constant
  PrimitiveConstants_Fill(blended, nullptr, instance, c);
  // Half strength times 4/17, about 0.118, for the constant. The x part is twice as large, about
  // -0.235, and negative because the light lies on the -x side.
  EXPECT_FLOAT_EQ(F32At(c, 12), 0.5f * 4.0f / 17.0f);
  EXPECT_FLOAT_EQ(F32At(c, 0), -0.5f * 8.0f / 17.0f);
  // Green shows the sum: 0.25 of ambient and about 0.118 of light give about 0.368.
  EXPECT_FLOAT_EQ(F32At(c, 28), 0.25f + 0.5f * 4.0f / 17.0f);
  Materials_SetLightingSource(nullptr);
  delete instance;
  // The light was not deleted by the test; it goes with the system.
  LightSystem_Shutdown();
}

TEST_F(MaterialsTest, FlagsConstantsFollowSlotsOfBothMaterialsAndRefraction) {
  MaterialRecord first = Material(1);
  MaterialRecord second = Material(2);
  // Slots are filled on one side only, so a flag taken from the wrong material shows: albedo is on
  // the first record and the normal map on the second.
  first.textureIndex[kSlotAlbedo] = 3;
  first.textureIndex[5] = 4;  // environment map
  first.textureIndex[7] = 5;  // parallax map
  second.textureIndex[kSlotNormal] = 6;
  second.textureIndex[5] = 7;  // no dual flag for the environment map
  first.blendMode = 1;
  // Bit 0x10 asks for refraction, which also needs the blend mode set above. Bit 4 is the one
  // behind g_bIgnoreSpecular.
  first.flags = 0x10 | 4;
  uint8_t f[kMaterialFlagsConstantsBytes];
  MaterialFlagsConstants_Fill(&first, &second, f);
  // A flag is a 4-byte integer. Slots with a dual flag take a pair, first material then second, as
  // 8 and 12 for the normal map. The 21 flags end at byte 84, and the block beyond them must be
  // zero.
  struct Expect {
    const char* name;
    uint32_t offset, value;
  } expects[] = {{"g_bUseAlbedo", 0, 1},           {"g_bDualAlbedo", 4, 0},
                 {"g_bUseNormalMap", 8, 0},        {"g_bDualNormalMap", 12, 1},
                 {"g_bUseParallaxMap", 40, 1},     {"g_bDualParallaxMap", 44, 0},
                 {"g_bUseEnvironmentMap", 48, 1},  {"g_bUseReflectivityMask", 52, 0},
                 {"g_bIgnoreSpecular", 72, 1},     {"g_bUseSelfIlluminationGraph", 76, 0},
                 {"g_bUseRefraction", 80, 1},      {"past the 21 flags", 84, 0}};
  for (const Expect& e : expects) EXPECT_EQ(U32At(f, e.offset), e.value) << e.name;
  // A decal does not refract; an absent material gives no flags.
  first.flags |= 1;
  MaterialFlagsConstants_Fill(&first, nullptr, f);
  // The refraction bit and blend mode are unchanged; the decal bit alone turns the flag off.
  EXPECT_EQ(U32At(f, 80), 0u);
  MaterialFlagsConstants_Fill(nullptr, nullptr, f);
  // The block still held the flags of the fill before, so a missing material must clear it to the
  // end and not just return.
  for (uint32_t o = 0; o < kMaterialFlagsConstantsBytes; o += 4) EXPECT_EQ(U32At(f, o), 0u) << o;

  // Binding for the general shader puts the flags at pixel slot 6 and the
  // per-draw constants at pixel and vertex slot 3.
  Material_Bind(&first, &second, nullptr);
  gpu::Context* ctx = RenderDevice_Get()->context;
  EXPECT_EQ(ctx->BoundConstantBuffer(kGpuStagePixel, 6), Materials_Get()->flagsConstants->buffer);
  EXPECT_EQ(ctx->BoundConstantBuffer(kGpuStagePixel, 3), Materials_Get()->primitiveConstants->buffer);
  EXPECT_EQ(ctx->BoundConstantBuffer(kGpuStageVertex, 3), Materials_Get()->primitiveConstants->buffer);

  float t[kTessellationParamsCount];
  TessellationParams_Fill(1280, 720, 0.5f, t);
  // The first two values are the render size passed in.
  const float want[] = {1280, 720, 7, 7, 7, 0.8f, 1, -0.15f, 0.1f};
  for (uint32_t i = 0; i < kTessellationParamsCount; ++i) EXPECT_FLOAT_EQ(t[i], want[i]) << i;
  Material_UploadTessellationParams();
  // The same slot number as the material flags, but in the vertex stage, so neither displaces the
  // other.
  EXPECT_EQ(ctx->BoundConstantBuffer(kGpuStageVertex, 6), Materials_Get()->tessellationParams->buffer);
}

// The test changes the two fields between calls to play the HUD's states; as made, it reports no
// mark pass and mode 0.
class MarkingTestHud final : public ModelMarkingHudView {
 public:
  bool MarkPassRunning() override { return markPass; }
  int32_t Mode() override { return mode; }
  bool markPass = false;
  int32_t mode = 0;
};

TEST_F(MaterialsTest, ModelMarkingStatesAndTheStencilHook) {
  ModelMarking_CreateStates();
  ASSERT_TRUE(ModelMarking_StatesMade());
  // The choice depends on whether a marked draw came earlier in the frame, so the test starts from
  // a known latch.
  ModelMarking_ResetLatch();
  // No cutscene: the reference keeps only bit 3; marking starts with the
  // first marked draw and then holds for the frame.
  struct Step {
    // The order is part of the test. The 1 in the fourth step starts marking with reference 8. The
    // next step has no mark of its own and still gets the marking state, with reference 0, while
    // -1 for both stays unmarked even then.
    int32_t a, b;
    uint32_t state, ref;
  } steps[] = {{-1, 1, kMarkUnmarked, 0}, {0, 0, kMarkUnmarked, 0}, {2, 0, kMarkUnmarked, 0},
               {1, 0, kMarkMarking, 8},   {0, -1, kMarkMarking, 0}, {-1, -1, kMarkUnmarked, 0}};
  for (const Step& s : steps) {
    const ModelMarkingChoice c = ModelMarking_Choose(s.a, s.b);
    EXPECT_EQ(c.state, s.state) << s.a << "," << s.b;
    EXPECT_EQ(c.reference, s.ref) << s.a << "," << s.b;
  }
  ModelMarking_ResetLatch();
  // After the reset an unmarked draw is unmarked again, so the latch was all that held the state.
  EXPECT_EQ(ModelMarking_Choose(0, 0).state, uint32_t(kMarkUnmarked));

  MarkingTestHud hud;
  // From here the HUD's mode picks the state: 2 gives inside and 1 outside for the same marked
  // draw.
  ModelMarkingHudView_Install(&hud);
  hud.mode = 2;
  EXPECT_EQ(ModelMarking_Choose(1, 0).state, uint32_t(kMarkInside));
  hud.mode = 1;
  EXPECT_EQ(ModelMarking_Choose(1, 0).state, uint32_t(kMarkOutside));
  hud.markPass = true;
  // The mark pass comes before everything else: mode is still 1 and both values are -1, yet the
  // result is the mark-only state, which writes no colour.
  const ModelMarkingChoice only = ModelMarking_Choose(-1, -1);
  EXPECT_EQ(only.state, uint32_t(kMarkOnly));
  EXPECT_EQ(only.reference, 0x10u);
  EXPECT_TRUE(only.noColour);
  ModelMarking_StencilHook(-1, -1);
  // The view is a local object and must not stay installed beyond this test.
  ModelMarkingHudView_Install(nullptr);

  // The scene draws hand the hook each material's userValue.
  static int32_t seen[2];
  // The hook is a plain function pointer, so the lambda cannot capture; it writes to a static
  // array instead.
  MaterialStencilHook_Install([](int32_t a, int32_t b) {
    seen[0] = a;
    seen[1] = b;
  });
  MaterialRecord m = Material(1);
  m.userValue = 3;
  Material_CallStencilHook(&m, nullptr);
  EXPECT_EQ(seen[0], 3);
  // A missing second material is passed on as -1, the value that stands for no mark in the steps
  // above.
  EXPECT_EQ(seen[1], -1);
  MaterialStencilHook_Install(nullptr);
  ModelMarking_ReleaseStates();
  EXPECT_FALSE(ModelMarking_StatesMade());
}

}  // namespace
