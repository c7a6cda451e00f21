/*
 * Fills the constant blocks that change per draw, uploads them into the shared buffers of
 * Materials_Get and binds them with the material's own constants and textures. Material_Bind also
 * uploads the flags of the general shader, while Material_BindWithShader selects a pixel-shader
 * variant instead. Each upload overwrites the previous draw's values, so binding and drawing must
 * alternate. Lighting, albedo changes and stencil marking come in through installed function
 * pointers that may be null. The marking part picks one of five prepared depth-stencil states and
 * keeps a per-frame latch between draws.
 */
#include "render/core/materials/material_draw.h"

#include <cstring>

#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "foundation/graphics/texture_anim.h"
#include "foundation/time/clock.h"
#include "physics/lighting/lighting.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/gpu/gpu_formats.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/material_binding.h"
#include "render/core/materials/material_caches.h"
#include "render/core/materials/materials.h"
#include "render/core/options/graphics_options.h"
#include "resources/materials/material_table.h"

namespace {

MaterialLightingSource g_lightingSource = nullptr;
MaterialAlbedoHook g_albedoHook = nullptr;
MaterialStencilHook g_stencilHook = nullptr;

void DrawPutF32(uint8_t* out, uint32_t offset, float v) { std::memcpy(out + offset, &v, 4); }
// A shader bool fills four bytes in a constant buffer, so it is written as a 32-bit 0 or 1.
void DrawPutBool(uint8_t* out, uint32_t offset, bool v) {
  const uint32_t w = v ? 1u : 0u;
  std::memcpy(out + offset, &w, 4);
}

bool DrawIsDecal(const MaterialRecord& m) { return (m.flags & 1u) != 0; }

// The UV offset of a material's texture animation with the instance's
// playback state (its own state without an instance); false when the
// material has none or it does not evaluate.
// The material's texture animation evaluated with the instance's playback
// state (its own without an instance); false without one that evaluates.
bool MaterialAnimEvaluate(const MaterialRecord& m, ModelInstance* instance) {
  if (m.textureAnimHash == 0) return false;
  TextureAnimState state;
  // Stays null without an instance, which selects the animation's own state. With one, its clock
  // and index are copied to a local, so nothing written through this pointer reaches the instance.
  TextureAnimState* s = nullptr;
  if (instance) {
    state.time = instance->texAnimClock;
    state.sequence = uint32_t(instance->texAnimIndex);
    s = &state;
  }
  return TextureAnim_Evaluate(m.textureAnimHash, s);
}

// The output accessor takes no material, so it must be read before the next evaluation. On false,
// u and v are left untouched.
bool MaterialAnimOffset(const MaterialRecord& m, ModelInstance* instance, float* u, float* v) {
  if (!MaterialAnimEvaluate(m, instance)) return false;
  *u = TextureAnim_Output().u;
  *v = TextureAnim_Output().v;
  return true;
}

gpu::Context* DrawContext() { return RenderDevice_Get()->context; }

// ---- model marking
ModelMarkingHudView g_defaultHudView;
// Never null, because installing null puts the default view back. The view is not owned and must
// outlive its installation.
ModelMarkingHudView* g_hudView = &g_defaultHudView;
GpuDepthStencilState* g_markStates[kMarkStateCount] = {};
GpuBlendState* g_noColourBlend = nullptr;
// Set once a draw in the current frame has taken the marking state; the frame number beside it
// tells when it is stale.
bool g_markLatch = false;
uint32_t g_markLatchFrame = 0;

// D3D11 comparison and stencil-op codes.
constexpr uint32_t kCmpNever = 1, kCmpEqual = 3, kCmpLessEqual = 4, kCmpNotEqual = 6, kCmpAlways = 8;
constexpr uint32_t kOpKeep = 1, kOpReplace = 3;

GpuDepthStencilState* MakeMarkState(bool depthTest, bool depthWrite, bool stencil, bool replace, uint32_t function) {
  GpuDepthStencilDesc d{};
  d.depthTest = depthTest ? 1u : 0u;
  d.depthWrite = depthWrite ? 1u : 0u;
  d.depthComparison = kCmpLessEqual;
  d.stencilEnable = stencil ? 1 : 0;
  // Only stencil bit 0x10 is compared and written, so other bits of the reference have no effect
  // and other bits in the buffer survive.
  d.stencilReadMask = 0x10;
  d.stencilWriteMask = 0x10;
  d.front.failOp = d.front.depthFailOp = kOpKeep;
  d.front.passOp = replace ? kOpReplace : kOpKeep;
  d.front.comparison = function;
  d.back.failOp = d.back.depthFailOp = d.back.passOp = kOpKeep;
  // With stencil enabled, back faces fail the test and draw nothing.
  d.back.comparison = kCmpNever;
  return GpuDepthStencilState_Create(d);
}

}  // namespace

void Materials_SetLightingSource(MaterialLightingSource source) { g_lightingSource = source; }

// The instance is not consulted: the values are whatever Lighting_Constants holds now, so this
// object's lighting step must have run before its constants are filled.
void Materials_ObjectLighting(ModelInstance*, MaterialObjectLighting* out) {
  const LightingConstants& c = Lighting_Constants();
  std::memcpy(out->sets[0], c.ambient, sizeof out->sets[0]);
  std::memcpy(out->sets[1], c.lightsAndSun, sizeof out->sets[1]);
}
void MaterialAlbedoHook_Install(MaterialAlbedoHook hook) { g_albedoHook = hook; }
MaterialAlbedoHook Materials_AlbedoHook() { return g_albedoHook; }
void MaterialStencilHook_Install(MaterialStencilHook hook) { g_stencilHook = hook; }
MaterialStencilHook Materials_StencilHook() { return g_stencilHook; }

void Material_CallStencilHook(const MaterialRecord* first, const MaterialRecord* second) {
  if (g_stencilHook) g_stencilHook(first ? first->userValue : -1, second ? second->userValue : -1);
}

// Self-illumination comes from the instance's override while it is on,
// else from the material, which a texture animation whose frame sets
// output flag bit 0 switches off.
void PrimitiveConstants_Fill(const MaterialRecord& first, const MaterialRecord* second, ModelInstance* instance,
                             uint8_t out[kPrimitiveConstantsBytes]) {
  // Clearing first matters: the animation offsets at bytes 80 to 95 are written only when an
  // animation evaluates, and must otherwise read as zero.
  std::memset(out, 0, kPrimitiveConstantsBytes);
  MaterialObjectLighting light;
  if (g_lightingSource && instance) g_lightingSource(instance, &light);
  // A blended material that is not a decal gets the sum of both lighting sets; opaque materials
  // and decals get the first set alone.
  const bool addSecond = first.blendMode != 0 && !DrawIsDecal(first);
  for (uint32_t c = 0; c < 3; ++c) {
    float sh[4];
    for (uint32_t k = 0; k < 4; ++k) sh[k] = light.sets[0][c][k] + (addSecond ? light.sets[1][c][k] : 0.0f);
    // Held as (constant, x, y, z), uploaded as (x, y, z, constant).
    DrawPutF32(out, 16 * c + 0, sh[1]);
    DrawPutF32(out, 16 * c + 4, sh[2]);
    DrawPutF32(out, 16 * c + 8, sh[3]);
    DrawPutF32(out, 16 * c + 12, sh[0]);
  }
  float intensity = Material_SelfIllumIntensity(&first);
  float mix = Material_SelfIllumColourMix(&first);
  float colour[3];
  Material_SelfIllumColour(&first, colour);
  // The override is tested first, so while it is on the animation cannot switch the illumination
  // off.
  if (instance && instance->selfIllumOverride.on) {
    intensity = instance->selfIllumOverride.intensity;
    mix = instance->selfIllumOverride.colourMix;
    for (uint32_t k = 0; k < 3; ++k) colour[k] = instance->selfIllumOverride.colour[k];
  } else if (MaterialAnimEvaluate(first, instance)) {
    const TextureAnimOutput& o = TextureAnim_Output();
    // The flag counts only where its mask bit is clear: flags 1 with mask 0 switches the light
    // off, flags 1 with mask 1 does not.
    if ((o.flags & ~o.flagMask) & 1u) intensity = 0.0f;
  }
  // The mix splits the intensity into a coloured and an uncoloured part. With intensity 4, mix
  // 0.25 and a colour channel of 1, that channel gets 1.0 and the uncoloured part at byte 60 gets
  // 3.0.
  for (uint32_t k = 0; k < 3; ++k) DrawPutF32(out, 48 + 4 * k, colour[k] * intensity * mix);
  DrawPutF32(out, 60, (1.0f - mix) * intensity);
  float modifier[4];
  // The hook works on a copy, so its change lasts for this draw and never reaches the material
  // record.
  for (uint32_t k = 0; k < 4; ++k) modifier[k] = first.albedoModifier[k];
  if (g_albedoHook) g_albedoHook(instance, first.userValue, modifier);
  for (uint32_t k = 0; k < 3; ++k) DrawPutF32(out, 64 + 4 * k, modifier[k]);
  // The fourth float of this vector is the fog multiplier, not the modifier's fourth value: 0 for
  // blend mode 1, otherwise 1.
  DrawPutF32(out, 76, first.blendMode == 1 ? 0.0f : 1.0f);
  float u = 0.0f, v = 0.0f;
  if (MaterialAnimOffset(first, instance, &u, &v)) {
    DrawPutF32(out, 80, u);
    DrawPutF32(out, 84, v);
  }
  // Evaluated only after the first material's offsets are stored, since this evaluation replaces
  // the shared output.
  if (second && MaterialAnimOffset(*second, instance, &u, &v)) {
    DrawPutF32(out, 88, u);
    DrawPutF32(out, 92, v);
  }
}

void Material_UploadPrimitiveConstants(const MaterialRecord* first, const MaterialRecord* second,
                                       ModelInstance* instance) {
  GpuConstantBuffer* b = Materials_Get()->primitiveConstants;
  // Without a first material nothing is uploaded or bound, so slot 3 keeps what it had.
  if (!first || !b) return;
  uint8_t bytes[kPrimitiveConstantsBytes];
  PrimitiveConstants_Fill(*first, second, instance, bytes);
  GpuConstantBuffer_Update(b, kPrimitiveConstantsBytes, bytes);
  Render_BindConstantBuffer(kGpuStagePixel, kPrimitiveConstantsSlot, b);
  Render_BindConstantBuffer(kGpuStageVertex, kPrimitiveConstantsSlot, b);
}

void MaterialFlagsConstants_Fill(const MaterialRecord* first, const MaterialRecord* second,
                                 uint8_t out[kMaterialFlagsConstantsBytes]) {
  std::memset(out, 0, kMaterialFlagsConstantsBytes);
  // The texture slot of each Use/Dual pair, in constant order; the
  // environment map and the reflectivity mask have no dual flag.
  struct FlagSlot {
    uint32_t slot;
    bool dual;
  };
  // The order is the shader's layout, not slot order: slot 7 comes before 5 and 6. Eight pairs and
  // two single flags make 18 values of four bytes, so slot 5 lands at byte 48 and the list ends at
  // 72.
  static const FlagSlot kSlots[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, true},
                                    {7, true}, {5, false}, {6, false}, {8, true}, {9, true}};
  uint32_t offset = 0;
  for (const FlagSlot& f : kSlots) {
    // A texture index of -1 means the slot has no texture.
    DrawPutBool(out, offset, first && first->textureIndex[f.slot] != -1);
    offset += 4;
    if (!f.dual) continue;
    DrawPutBool(out, offset, second && second->textureIndex[f.slot] != -1);
    offset += 4;
  }
  // offset is 72: g_bIgnoreSpecular, g_bUseSelfIlluminationGraph, g_bUseRefraction.
  DrawPutBool(out, offset, first && (first->flags & 4u));
  DrawPutBool(out, offset + 4, first && (first->flags & 8u));
  DrawPutBool(out, offset + 8, Material_UsesRefraction(first));
}

// Selects no pixel shader, so the general shader has to be bound separately. The flags come last,
// and a missing flags buffer leaves the other bindings in place.
void Material_Bind(const MaterialRecord* first, const MaterialRecord* second, ModelInstance* instance) {
  Material_BindConstantBuffers(first, second);
  Material_UploadPrimitiveConstants(first, second, instance);
  Material_BindTextures(first, second);
  GpuConstantBuffer* b = Materials_Get()->flagsConstants;
  if (!b) return;
  uint8_t bytes[kMaterialFlagsConstantsBytes];
  MaterialFlagsConstants_Fill(first, second, bytes);
  GpuConstantBuffer_Update(b, kMaterialFlagsConstantsBytes, bytes);
  Render_BindConstantBuffer(kGpuStagePixel, kMaterialFlagsConstantsSlot, b);
}

void Material_BindSecondLayer(const MaterialRecord* first, const MaterialRecord* second) {
  if (!RenderDevice_Get()->ready) return;
  Render_BindConstantBuffer(kGpuStagePixel, 2, second ? MaterialConstants_Find(second->id) : nullptr);
  // The whole block is filled again because the second material's animation offsets live in it.
  // With no instance, the lighting is zero and animations use their own state.
  Material_UploadPrimitiveConstants(first, second, nullptr);
  if (second) Material_BindTextures(nullptr, second);
}

void Material_BindWithShader(uint64_t key, const MaterialRecord* first, const MaterialRecord* second,
                             ModelInstance* instance) {
  Material_SelectPixelShader(key, first, second);
  Material_BindConstantBuffers(first, second);
  Material_UploadPrimitiveConstants(first, second, instance);
  Material_BindTextures(first, second);
}

// k must not be zero. It scales only two of the values: k = 2 gives 1.75 and 0.2.
void TessellationParams_Fill(float width, float height, float k, float out[kTessellationParamsCount]) {
  out[0] = width;
  out[1] = height;
  out[2] = 7.0f;
  out[3] = 7.0f;
  out[4] = 3.5f / k;
  out[5] = 0.4f / k;
  out[6] = 1.0f;
  out[7] = -0.15f;
  out[8] = 0.1f;
}

void Material_UploadTessellationParams() {
  RenderDevice* device = RenderDevice_Get();
  GpuConstantBuffer* b = Materials_Get()->tessellationParams;
  if (!device->ready || !b) return;
  const Camera* camera = Camera_Current();
  const float multiplier = GraphicsOptions_Get()->lodMultiplier;
  // A missing camera or a zero multiplier counts as 1. Scale 1 with multiplier 2 gives k = 0.5,
  // which doubles both divided parameters to 7.0 and 0.8.
  float k = (camera ? camera->lodScale : 1.0f) / (multiplier != 0.0f ? multiplier : 1.0f);
  // A zero scale would divide by zero in the shader's distances.
  if (k == 0.0f) k = 1.0f;
  // Twelve floats match the 48 bytes uploaded; the last three stay zero as padding.
  float values[12] = {};
  TessellationParams_Fill(float(device->renderWidth), float(device->renderHeight), k, values);
  GpuConstantBuffer_Update(b, kTessellationParamsBytes, values);
  Render_BindConstantBuffer(kGpuStageVertex, kTessellationParamsSlot, b);
}

// ---- model marking -------------------------------------------------------------------

void ModelMarkingHudView_Install(ModelMarkingHudView* view) { g_hudView = view ? view : &g_defaultHudView; }

void ModelMarking_CreateStates() {
  // The first state doubles as the sign that all were made, so a repeated call creates nothing.
  if (!RenderDevice_Get()->ready || g_markStates[kMarkUnmarked]) return;
  g_markStates[kMarkUnmarked] = MakeMarkState(true, true, false, true, kCmpAlways);
  g_markStates[kMarkMarking] = MakeMarkState(true, true, true, true, kCmpAlways);
  // Ignores depth, so every pixel the model covers is marked, hidden or not. The next two states
  // only read the mark: inside draws where the bit matches and is depth-tested, outside draws
  // where it differs and is not.
  g_markStates[kMarkOnly] = MakeMarkState(false, false, true, true, kCmpAlways);
  g_markStates[kMarkInside] = MakeMarkState(true, false, true, false, kCmpEqual);
  g_markStates[kMarkOutside] = MakeMarkState(false, false, true, false, kCmpNotEqual);
  GpuBlendDesc d{};
  GpuBlendDesc_InitDefault(&d);
  // No target takes colour, so the mark pass leaves the picture alone and changes only stencil.
  for (GpuBlendTargetDesc& t : d.targets) t.writeMask = 0;
  g_noColourBlend = GpuBlendState_Create(d);
}

void ModelMarking_ReleaseStates() {
  for (GpuDepthStencilState*& s : g_markStates) GpuObject_Drop(s);
  GpuObject_Drop(g_noColourBlend);
}

bool ModelMarking_StatesMade() { return g_markStates[kMarkUnmarked] != nullptr; }

void ModelMarking_ResetLatch() {
  g_markLatch = false;
  g_markLatchFrame = FrameClock_Get().frameCounter;
}

// The HUD's mark pass wins over its modes, and both win over marking by user value; those early
// returns leave the latch alone.
ModelMarkingChoice ModelMarking_Choose(int32_t a, int32_t b) {
  if (g_hudView->MarkPassRunning()) return ModelMarkingChoice{kMarkOnly, 0x10, true};
  const int32_t mode = g_hudView->Mode();
  if (mode == 1) return ModelMarkingChoice{kMarkOutside, 0x10, false};
  if (mode == 2) return ModelMarkingChoice{kMarkInside, 0x10, false};
  const uint32_t frame = FrameClock_Get().frameCounter;
  // The latch expires by comparing frame numbers, so no per-frame reset call is needed.
  if (frame != g_markLatchFrame) {
    g_markLatchFrame = frame;
    g_markLatch = false;
  }
  const uint32_t v = uint32_t(a == -1 ? 0 : a) | uint32_t(b == -1 ? 0 : b);
  // User values 1 and 2 combine to 3, giving reference 0x18 during a cutscene and 8 otherwise.
  // Through the 0x10 write mask, 0x18 sets the mark bit and 8 clears it.
  uint32_t ref = v << 3;
  if (!CameraService_Get()->Cutscene_Playing()) ref &= 8u;
  // Once one draw has marked in this frame, later draws with reference 0 also take the marking
  // state. They then write 0 to the mark bit where they pass the depth test, so a model in front
  // erases the mark behind it.
  if (a == -1 || (!g_markLatch && ref == 0)) return ModelMarkingChoice{kMarkUnmarked, 0, false};
  g_markLatch = true;
  return ModelMarkingChoice{kMarkMarking, ref, false};
}

void ModelMarking_StencilHook(int32_t first, int32_t second) {
  // Chosen before the ready test, so the latch advances even when nothing can be bound.
  const ModelMarkingChoice c = ModelMarking_Choose(first, second);
  if (!RenderDevice_Get()->ready) return;
  GpuDepthStencilState* s = g_markStates[c.state];
  // Replaces the depth state that Material_ApplyBlendAndDepth set, so the hook must run after it.
  // The material's blend stays unless the choice asks for no colour.
  DrawContext()->SetDepthStencilState(s ? s->state : nullptr, c.reference);
  if (c.noColour) DrawContext()->SetBlendState(g_noColourBlend ? g_noColourBlend->state : nullptr, nullptr, 0xFFFFFFFFu);
}
