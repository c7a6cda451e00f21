/*
 * Draws the level's ranges in solid, lit and shadow-caster passes and the water over them, and
 * holds the GPU objects they share. A begin call creates those objects on first need and sets the
 * pass state; range draws then bind material inputs and issue the indexed draw. Stats and the
 * current probe lighting live beside the objects in one module struct, so draws depend on the
 * begin call before them. Water draws pack material and sun values into constant blocks that
 * WaterVs and WaterPs read by byte offset, so both sides must change together. The small kernels
 * near the end do arithmetic for WaterPs.
 */
#include "render/scene/meshes/world_passes.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "foundation/graphics/texture_anim.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_formats.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/material_binding.h"
#include "render/core/materials/material_draw.h"
#include "render/core/materials/materials.h"
#include "render/core/options/graphics_options.h"
#include "render/core/textures/texture_table.h"
#include "render/scene/atmosphere/hdr.h"
#include "render/scene/environment/world_mesh.h"
#include "render/scene/lighting/deferred_lights.h"
#include "render/scene/lighting/scene_passes.h"
#include "render/scene/lighting/shadow_maps.h"
#include "render/scene/lights/light.h"
#include "physics/lighting/ambient_probes.h"
#include "render/scene/lighting/level_probes.h"
#include "render/scene/shadows/shadow_cascades.h"
#include "resources/materials/material_table.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_post_passes.h"

namespace {

constexpr uint32_t kWpVertexBytes = 72;
constexpr uint32_t kWpIndexFormat16 = 57;

// Objects made by WpMake and dropped by the release functions, plus state carried from a begin
// call to its draws. WorldMesh_Release assigns a fresh value over the whole struct, so a new
// member needs a default that means "not made yet".
struct WorldPassesModule {
  bool made = false;
  GpuShader* worldVs = nullptr;
  GpuShader* casterVs = nullptr;
  GpuShader* alphaCasterVs = nullptr;
  GpuShader* alphaCasterPs = nullptr;
  GpuShader* waterVs = nullptr;
  GpuShader* waterPs = nullptr;
  GpuShader* litPs = nullptr;                 // the stand-in's lit program
  GpuConstantBuffer* litParams = nullptr;     // "WorldMeshLitParams"
  GpuInputLayout* layout = nullptr;
  GpuConstantBuffer* casterParams = nullptr;  // "ShadowCreateConstants2"
  GpuConstantBuffer* waterParams = nullptr;   // "WaterParams"
  GpuConstantBuffer* csmParams = nullptr;     // "WaterSSReflectionsCSMConstants"
  GpuRasterizerState* world = nullptr;
  GpuRasterizerState* biased = nullptr;
  GpuRasterizerState* water = nullptr;
  GpuDepthStencilState* waterDepth = nullptr;
  bool meshesPresent = false;
  bool boundRefraction = false;
  // The probe lighting of the last lit range of mode 1 (per pass).
  LightSh probeLight{};
  // Tells WpUploadLitConstants whether probeLight holds a sample from this pass. While it is
  // false, the SH terms that PrimitiveConstants_Fill wrote stay as they are.
  bool probeLightSet = false;
  WorldMeshMaterialHook hook = nullptr;
  WorldPassStats stats;
};
// The material flag below stands outside this struct because the loader's thread touches it, and
// because an atomic member would stop WorldMesh_Release from assigning the struct.
WorldPassesModule g_wp;
// Cleared by a load on the loader's thread, set by the main thread's pass.
std::atomic<bool> g_wpMaterialsPrepared{false};

// Null until the render device is ready. Callers test it and skip their work, so the entry points
// may be called before there is a device.
gpu::Context* WpCtx() {
  RenderDevice* rd = RenderDevice_Get();
  return rd->ready ? rd->context : nullptr;
}

void WpPut(uint8_t* out, uint32_t offset, const void* p, uint32_t n) { std::memcpy(out + offset, p, n); }
void WpPutF(uint8_t* out, uint32_t offset, float f) { WpPut(out, offset, &f, 4); }
void WpPutU(uint8_t* out, uint32_t offset, uint32_t u) { WpPut(out, offset, &u, 4); }

GpuShader* WpBlob(uint8_t program, const char* text, bool vertex) {
  // The device knows each program by its bytes: the tag, the number, a name.
  uint8_t blob[32] = {'O', 'V', 'S', 'H', program};
  // Copies at most 26 characters to bytes 5 to 30, so byte 31 stays zero however long the name is.
  std::strncpy(reinterpret_cast<char*>(blob + 5), text, sizeof blob - 6);
  return vertex ? GpuShader_CreateVertex(blob, sizeof blob) : GpuShader_CreatePixel(blob, sizeof blob);
}

// Builds the shared objects once. The flag is set before the work, so later calls return at once
// even if a create call gave null; WorldMesh_Release clears it for the next device.
void WpMake() {
  if (g_wp.made) return;
  g_wp.made = true;
  g_wp.worldVs = HdrShader_Create(kWorldMeshVs, true);
  g_wp.casterVs = HdrShader_Create(kWorldMeshCasterVs, true);
  g_wp.alphaCasterVs = WpBlob(kWorldMeshAlphaCasterVs, "alpha caster vs", true);
  g_wp.alphaCasterPs = WpBlob(kWorldMeshAlphaCasterPs, "alpha caster ps", false);
  g_wp.waterVs = WpBlob(kWaterProgramVs, "water vs", true);
  g_wp.waterPs = WpBlob(kWaterProgramPs, "water ps", false);
  g_wp.litPs = HdrShader_Create(kWorldMeshLitPs, false);
  g_wp.litParams = GpuConstantBuffer_Create(kWorldMeshLitParamsBytes);
  constexpr uint32_t kAfter = 0xFFFFFFFFu;
  // The order fixes the vertex layout, as elements follow one another without gaps: position at 0,
  // colour at 12, normal at 16, tangents at 24 and 32, texture coordinates at 40 and 56, 72 bytes
  // in all. WaterVs reads the same offsets by hand, so moving an element means changing it and its
  // GLSL twin.
  const GpuInputElement elements[] = {
      {"POSITION", 0, kGpuFormatRGB32Float, 0, kAfter, 0, 0},  {"COLOR", 0, kGpuFormatRGBA8, 0, kAfter, 0, 0},
      {"NORMAL", 0, kGpuFormatRGBA16Snorm, 0, kAfter, 0, 0},   {"TANGENT", 0, kGpuFormatRGBA16Snorm, 0, kAfter, 0, 0},
      {"TANGENT", 1, kGpuFormatRGBA16Snorm, 0, kAfter, 0, 0},  {"TEXCOORD", 0, kGpuFormatRGBA32Float, 0, kAfter, 0, 0},
      {"TEXCOORD", 1, kGpuFormatRGBA32Float, 0, kAfter, 0, 0},
  };
  // Takes worldVs as the shader to match the elements against, so that shader has to be created
  // first.
  g_wp.layout = GpuInputLayout_Create(GpuInputElementList{elements, 7}, g_wp.worldVs, 0);
  g_wp.casterParams = GpuConstantBuffer_Create(16);
  g_wp.waterParams = GpuConstantBuffer_Create(kWaterParamsBytes);
  g_wp.csmParams = GpuConstantBuffer_Create(kWaterCsmParamsBytes);
  GpuRasterizerDesc r;
  GpuRasterizerDesc_Init(&r);
  r.cullMode = 3;
  r.frontCounterClockwise = 1;
  r.depthClip = 1;
  g_wp.world = GpuRasterizerState_Create(r);
  // Negative bias lowers the depth of the drawn surface, which lets a range lying on another one
  // win a less-than depth test.
  r.depthBias = -192;
  r.slopeScaledDepthBias = -1.3f;
  g_wp.biased = GpuRasterizerState_Create(r);
  // The one descriptor is reused for three states, so the bias has to go back to zero or the water
  // would inherit it.
  r.depthBias = 0;
  r.slopeScaledDepthBias = 0.0f;
  r.cullMode = 0;
  g_wp.water = GpuRasterizerState_Create(r);
  GpuDepthStencilDesc d;
  d.depthTest = 1;
  // Water is tested against the scene's depth but leaves it unchanged, so a water surface does not
  // hide what is drawn after it.
  d.depthWrite = 0;
  d.depthComparison = 2;  // less
  d.stencilEnable = 0;
  g_wp.waterDepth = GpuDepthStencilState_Create(d);
}

void WpSetShader(uint32_t stage, GpuShader* s) {
  if (gpu::Context* c = WpCtx()) c->SetShader(stage, s ? s->shader : nullptr);
}
void WpSetRasterizer(GpuRasterizerState* s) {
  if (gpu::Context* c = WpCtx()) c->SetRasterizerState(s ? s->state : nullptr);
}

int32_t WpId(const MaterialRecord* m) { return m ? int32_t(m->id) : -1; }

// The material's key as this machine's options allow it.
uint64_t WpBaseKey(const MaterialRecord* m) {
  // Needs a material, unlike WpKey, which returns 0 for null. Parallax bits are masked out when
  // the option is off, so the lookup in WorldMesh_PrepareRanges and the later draw ask for the
  // same base variant.
  uint64_t key = m->shaderKey;
  if (!GraphicsOptions_Get()->parallaxMapping) key &= ~kWorldMeshParallaxBits;
  return key;
}

uint64_t WpKey(const MaterialRecord* m, bool lit) {
  if (!m) return 0;
  uint64_t key = WpBaseKey(m);
  if (lit && (m->flags & kWorldMeshVariantFlag)) key += kWorldMeshVariantKeyBit;
  return key;
}

// Binds a material pair with as little work as the cells allow. The same pair returns early, the
// same first material changes shader and flags, and anything else binds in full. Null cells force
// a full bind. The cells hold materials but not the key, so one set suits draws that derive their
// key the same way.
void WpBindPair(const MaterialRecord* m, const MaterialRecord* second, WorldMeshMaterialCells* cells, uint64_t key) {
  g_wp.stats.lastKey = key;
  if (cells && cells->set && cells->first == m && cells->second == second) return;
  if (cells && cells->set && cells->first == m) {
    // The same first material: only its shader variant and flags change.
    Material_SelectPixelShader(key, m, second);
    if (GpuConstantBuffer* b = Materials_Get()->flagsConstants) {
      uint8_t bytes[kMaterialFlagsConstantsBytes];
      MaterialFlagsConstants_Fill(m, second, bytes);
      GpuConstantBuffer_Update(b, kMaterialFlagsConstantsBytes, bytes);
      Render_BindConstantBuffer(kGpuStagePixel, kMaterialFlagsConstantsSlot, b);
    }
    ++g_wp.stats.variantBinds;
  } else {
    Render_SetTopology(kGpuTriangleList);
    WpSetShader(gpu::kStageVertex, g_wp.worldVs);
    Material_SelectPixelShader(key, m, second);
    Material_BindConstantBuffers(m, second);
    Material_UploadPrimitiveConstants(m, second, nullptr);
    Material_BindTextures(m, second);
    ++g_wp.stats.fullBinds;
  }
  if (cells) {
    cells->first = m;
    cells->second = second;
    cells->set = true;
  }
  // Reached when something was bound; a repeat of the same pair returns earlier and does not call
  // the hook.
  if (g_wp.hook) g_wp.hook(WpId(m), WpId(second));
}

// The primitive constants of a lit range: the material's, with the probe
// lighting of the pass as the SH terms (uploaded as x, y, z, constant).
void WpUploadLitConstants(const MaterialRecord* m, const MaterialRecord* second) {
  uint8_t bytes[kPrimitiveConstantsBytes];
  PrimitiveConstants_Fill(*m, second, nullptr, bytes);
  if (g_wp.probeLightSet) {
    // Overwrites the first 48 bytes, one row of four floats per colour channel. The probe keeps
    // its constant first and the shader wants it last: {0.5, 0.1, 0.2, 0.3} becomes {0.1, 0.2,
    // 0.3, 0.5}.
    for (uint32_t c = 0; c < 3; ++c) {
      const float* sh = g_wp.probeLight.v + 4 * c;
      const float order[4] = {sh[1], sh[2], sh[3], sh[0]};
      std::memcpy(bytes + 16 * c, order, 16);
    }
  }
  // Copied before the buffer is tested, so the stats show the computed constants even when there
  // is no buffer to upload to.
  std::memcpy(g_wp.stats.lastPrimitive, bytes, sizeof bytes);
  GpuConstantBuffer* b = Materials_Get()->primitiveConstants;
  if (!b) return;
  GpuConstantBuffer_Update(b, kPrimitiveConstantsBytes, bytes);
  Render_BindConstantBuffer(kGpuStagePixel, kPrimitiveConstantsSlot, b);
  Render_BindConstantBuffer(kGpuStageVertex, kPrimitiveConstantsSlot, b);
}

// The material's pixel-shader variants are compiled bytecode the software
// rasteriser cannot run: a lit range draws with the stand-in's lit program,
// the sun's direction and colour beside it.
void WpBindLitProgram() {
  // Direction in floats 0 to 2 and colour in 4 to 6; floats 3 and 7 stay zero to fill the rows.
  // The light's forward is negated to point towards the sun: (0, -1, 0) is stored as (0, 1, 0).
  // Without an active sun the block is all zero and adds no direction or colour.
  float k[8] = {};
  if (Light* sun = ShadowCascades_SunActive() ? Light_CameraLight() : nullptr) {
    const Vec3 f = Light_Forward(*sun);
    k[0] = -f.x, k[1] = -f.y, k[2] = -f.z;
    k[4] = sun->colour[0], k[5] = sun->colour[1], k[6] = sun->colour[2];
  }
  GpuConstantBuffer_Update(g_wp.litParams, sizeof k, k);
  Render_BindConstantBuffer(kGpuStagePixel, kWorldMeshLitParamsSlot, g_wp.litParams);
  WpSetShader(gpu::kStageVertex, g_wp.worldVs);
  WpSetShader(gpu::kStagePixel, g_wp.litPs);
}

void WpDraw(const EnvironmentRange& range) {
  if (gpu::Context* c = WpCtx()) c->DrawIndexed(range.indexCount, range.startIndex, int32_t(range.baseVertex));
}

// Falls back to the blank texture for a null material, an unset index or a failed lookup, so a
// slot does not keep the previous draw's texture.
GpuTexture* WpTexture(const MaterialRecord* m, uint32_t slot) {
  if (!m) return Texture_Blank();
  const int32_t i = m->textureIndex[slot];
  GpuTexture* t = i >= 0 ? Texture_GetByIndex(i) : nullptr;
  return t ? t : Texture_Blank();
}

bool WpHas(const MaterialRecord* m, uint32_t slot) { return m && m->textureIndex[slot] != -1; }

}  // namespace

// ---- life --------------------------------------------------------------------------------------

void WorldMesh_SetMaterialChangeHook(WorldMeshMaterialHook hook) { g_wp.hook = hook; }

void WorldMesh_Init() {
  if (!WpCtx()) return;
  WpMake();
  g_wp.meshesPresent = false;
}

void WorldMesh_ReleaseMeshes() {
  // The level's buffers belong to the environment geometry's loader, which
  // frees them with its list; nothing stays here.
  g_wp.meshesPresent = false;
  g_wpMaterialsPrepared.store(false);
}

// ---- materials ---------------------------------------------------------------------------------

void WorldMesh_LevelLoaded() { g_wpMaterialsPrepared.store(false); }

// Clears a second material that merely repeats the first, when a pixel shader exists for the first
// alone. A range with materials 7 and 7 becomes 7 and 0; with 7 and 9 it is left as it is. If the
// material or the shader is not found, the pair stays.
void WorldMesh_PrepareRanges(EnvironmentRange* ranges, uint32_t count) {
  if (!ranges) return;
  for (uint32_t i = 0; i < count; ++i) {
    EnvironmentRange& r = ranges[i];
    if (r.material != r.secondMaterial || r.secondMaterial == 0) continue;
    const MaterialRecord* m = Material_Find(r.material, true);
    if (!m) continue;
    if (Material_FindPixelShader(WpBaseKey(m), m, nullptr)) r.secondMaterial = 0;
  }
}

void WorldMesh_PrepareMaterials() {
  // The exchange returns the old value, so the first call after a load does the work and later
  // ones leave at once until a load or release clears the flag.
  if (g_wpMaterialsPrepared.exchange(true)) return;
  const EnvironmentGeometry* g = EnvironmentGeometry_Get();
  WorldMesh_PrepareRanges(g->ranges, g->ranges ? g->rangeCount : 0);
}

void Water_Release() {
  GpuObject_Drop(g_wp.waterVs);
  GpuObject_Drop(g_wp.waterPs);
  GpuObject_Drop(g_wp.waterParams);
  GpuObject_Drop(g_wp.csmParams);
  GpuObject_Drop(g_wp.water);
  GpuObject_Drop(g_wp.waterDepth);
}

void Water_ResetSurfaces() { std::memset(g_wp.stats.lastCsmParams, 0, sizeof g_wp.stats.lastCsmParams); }

void WorldMesh_Release() {
  WorldMesh_ReleaseMeshes();
  Water_Release();
  GpuObject_Drop(g_wp.worldVs);
  GpuObject_Drop(g_wp.casterVs);
  GpuObject_Drop(g_wp.alphaCasterVs);
  GpuObject_Drop(g_wp.alphaCasterPs);
  GpuObject_Drop(g_wp.litPs);
  GpuObject_Drop(g_wp.litParams);
  GpuObject_Drop(g_wp.layout);
  GpuObject_Drop(g_wp.casterParams);
  GpuObject_Drop(g_wp.world);
  GpuObject_Drop(g_wp.biased);
  // The hook is set from outside and not by WpMake, so it is carried across the reset.
  const WorldMeshMaterialHook hook = g_wp.hook;
  g_wp = WorldPassesModule{};
  g_wp.hook = hook;
  WorldMeshFill_Release();
}

// ---- passes ------------------------------------------------------------------------------------

bool WorldMesh_BeginPass(bool refraction) {
  ScenePasses_Record("WorldMesh_BeginPass", refraction ? 1 : 0);
  gpu::Context* c = WpCtx();
  if (!c) return false;
  WpMake();
  Render_BindShaderResource(kGpuStagePixel, 0, Materials_Get()->materialsTexture);
  c->SetInputLayout(g_wp.layout ? g_wp.layout->layout : nullptr);
  WpSetRasterizer(g_wp.world);
  g_wp.boundRefraction = false;
  // Slots 2 and 3 are filled only if the scene copy succeeded; boundRefraction records that for
  // WorldMesh_EndPass.
  if (refraction && Render_CopySceneColour()) {
    Render_BindShaderResource(kGpuStagePixel, 2, RenderFrame_Get()->sceneCopy);
    Render_BindShaderResource(kGpuStagePixel, 3, RenderTargets_Get()->normal);
    g_wp.boundRefraction = true;
  }
  // Drops the previous pass's probe light, so a range cannot be lit by a sample taken in another
  // pass.
  g_wp.probeLightSet = false;
  Render_SetTopology(kGpuTriangleList);
  WpSetShader(gpu::kStageVertex, g_wp.worldVs);
  // Replaces the blend index on record, so a later comparison such as the one in Water_BeginPass
  // does not take an earlier pass's state 1 for current.
  RenderFrame_Get()->blendIndex = 10;
  return true;
}

void WorldMesh_EndPass() {
  ScenePasses_Record("WorldMesh_EndPass");
  if (!WpCtx()) return;
  Render_SetTopology(kGpuTriangleList);
  WpSetShader(gpu::kStageVertex, g_wp.worldVs);
  // Unbinds the two inputs that WorldMesh_BeginPass bound, so that later passes can render to
  // those textures without their still being read.
  if (g_wp.boundRefraction) {
    Render_BindShaderResource(kGpuStagePixel, 2, nullptr);
    Render_BindShaderResource(kGpuStagePixel, 3, nullptr);
    g_wp.boundRefraction = false;
  }
  // The software rasteriser's fill hands the scene's targets back.
  WorldMeshFill_EndPass();
}

void WorldMesh_DrawRange(uint32_t item, const EnvironmentRange& range, const MaterialRecord* m,
                         const MaterialRecord* second, WorldMeshMaterialCells* cells) {
  ScenePasses_Record("WorldMesh_DrawRange", int32_t(item));
  if (!WpCtx()) return;
  WpBindPair(m, second, cells, WpKey(m, false));
  // The stand-in's fill program draws every material alike.
  WorldMesh_SetMaterial(m);
  WpDraw(range);
  ++g_wp.stats.rangeDraws;
}

void WorldMesh_DrawRangeLit(uint32_t mode, uint32_t item, const EnvironmentRange& range, const MaterialRecord* m,
                            const MaterialRecord* second, WorldMeshMaterialCells* cells) {
  ScenePasses_Record("WorldMesh_DrawRangeLit", int32_t(item));
  if (!WpCtx()) return;
  // Mode 1 lights the range from the level's light probes at its centre.
  if (mode == 1 && LevelProbes_Count() > 0) {
    // The box stores its bounds as low and high pairs per axis, so the centre is the mean of each
    // pair: x from 2 to 6 gives 4.
    const float* b = range.box;
    AmbientProbes_Sample(&g_wp.probeLight, Vec3{(b[0] + b[1]) * 0.5f, (b[2] + b[3]) * 0.5f, (b[4] + b[5]) * 0.5f});
    g_wp.probeLightSet = true;
    ++g_wp.stats.probeSamples;
  }
  WpBindPair(m, second, cells, WpKey(m, true));
  // Must follow WpBindPair, which selects the material's own pixel shader and may upload primitive
  // constants; the lit program and probe terms replace them. It runs for a repeated material too,
  // since the probe light differs from range to range. A null material is skipped because the
  // upload dereferences it.
  if (mode == 1 && m) {
    WpUploadLitConstants(m, second);
    WpBindLitProgram();
  }
  Material_ApplyBlendAndDepth(m);
  const bool biased = m && (m->flags & kWorldMeshBiasedFlag);
  // Set on both branches, so a biased range does not leave its bias to the next one.
  WpSetRasterizer(biased ? g_wp.biased : g_wp.world);
  if (mode == 0) WorldMesh_SetMaterial(m);
  WpDraw(range);
  ++g_wp.stats.litDraws;
  g_wp.stats.biasedDraws += biased ? 1 : 0;
}

void WorldMesh_BeginMaskedCasters() {
  if (!WpCtx()) return;
  WpMake();
  Render_SetTopology(kGpuTriangleList);
  WpSetShader(gpu::kStageVertex, g_wp.alphaCasterVs);
  WpSetShader(gpu::kStagePixel, g_wp.alphaCasterPs);
  RenderFrame_Get()->blendIndex = 10;
}

void WorldMesh_DrawCasterRange(uint32_t item, const EnvironmentRange& range, const MaterialRecord* m, uint32_t mode) {
  ScenePasses_Record("WorldMesh_DrawCasterRange", int32_t(item));
  if (!WpCtx()) return;
  WpMake();
  // Other modes draw with whatever shaders are bound; only alpha mode needs the transparency map
  // and its scroll, which the programs from WorldMesh_BeginMaskedCasters use.
  if (mode == kWorldMeshCasterAlphaMode) {
    Render_BindShaderResource(kGpuStagePixel, kWorldMeshCasterAlphaSlot, WpTexture(m, kSlotTransparency));
    float k[4] = {0, 0, 0, 0};
    // The evaluated offset is fetched through TextureAnim_Output, so it is read straight after the
    // call that produced it. Materials without an animation get a zero offset.
    if (m && m->textureAnimHash && TextureAnim_Evaluate(m->textureAnimHash, nullptr)) {
      k[0] = TextureAnim_Output().u;
      k[1] = TextureAnim_Output().v;
    }
    GpuConstantBuffer_Update(g_wp.casterParams, sizeof k, k);
    Render_BindConstantBuffer(kGpuStageVertex, kWorldMeshCasterParamsSlot, g_wp.casterParams);
    ++g_wp.stats.alphaCasterDraws;
  }
  WpDraw(range);
  ++g_wp.stats.casterDraws;
}

// ---- water -------------------------------------------------------------------------------------

void Water_FillParams(const MaterialRecord* m, const MaterialRecord* second, float t, uint8_t out[kWaterParamsBytes]) {
  // Clearing first gives a null material still water with zero opacity, and leaves the gaps
  // between fields at zero.
  std::memset(out, 0, kWaterParamsBytes);
  if (!m) return;
  const float* L = m->blockL;
  const float* M = m->blockM;
  const float* Q = m->blockQ;
  // Offsets grow with time and the third value is a scale, applied by the pixel program as (uv +
  // offset) * scale. At t = 10, a speed of 0.02 gives 0.2; with scale 4, u = 0.5 samples at 2.8.
  const float scroll1[3] = {t * L[0], t * L[1], L[2]}, scroll2[3] = {t * L[3], t * L[4], L[5]};
  WpPut(out, 0, scroll1, 12);
  WpPut(out, 16, scroll2, 12);
  const float fog[4] = {M[3], M[4], M[5], 1.0f}, reflection[4] = {Q[0], Q[1], Q[2], 1.0f},
              refraction[4] = {Q[3], Q[4], Q[5], 1.0f};
  WpPut(out, 32, fog, 16);
  WpPut(out, 48, reflection, 16);
  WpPut(out, 64, refraction, 16);
  WpPutF(out, 80, L[6]);
  // WaterPs divides 5 by this value to get L[7] back, then Water_Opacity divides again. With L[7]
  // = 10 this stores 0.5, and the water is opaque at a depth of 2. Zero stays zero and gives zero
  // opacity.
  WpPutF(out, 84, L[7] != 0.0f ? 5.0f / L[7] : 0.0f);
  WpPutF(out, 88, L[8]);
  WpPutF(out, 92, L[9]);
  // Height, frequency and phase of a wave train along x and along z. WaterVs sums two sines per
  // train, so the surface moves by less than twice the height.
  const float wavesX[3] = {L[10], L[11], t * L[12]}, wavesZ[3] = {M[0], M[1], t * M[2]};
  WpPut(out, 96, wavesX, 12);
  // These flags keep WaterPs from sampling the blank textures bound for absent maps. The second
  // normal map counts only when the first is present.
  WpPutU(out, 108, WpHas(m, kSlotNormal) ? 1u : 0u);
  WpPut(out, 112, wavesZ, 12);
  WpPutU(out, 124, WpHas(second, kSlotNormal) ? 1u : 0u);
  WpPutU(out, 128, WpHas(m, kSlotTransparency) ? 1u : 0u);
}

void Water_FillCsmParams(uint8_t out[kWaterCsmParamsBytes]) {
  std::memset(out, 0, kWaterCsmParamsBytes);
  Light* sun = ShadowCascades_SunActive() ? Light_CameraLight() : nullptr;
  // Leaves the block at zero, and WaterPs takes a zero map size at 156 to mean no sun, using a sun
  // term of 1 instead.
  if (!sun) return;
  const RenderDevice* rd = RenderDevice_Get();
  const Camera* cam = Camera_Current();
  const float w = float(rd->renderWidth), h = float(rd->renderHeight);
  const float sx = cam ? cam->viewportScaleX : 1.0f, sy = cam ? cam->viewportScaleY : 1.0f;
  const float ox = cam ? cam->viewportOffsetX : 0.0f, oy = cam ? cam->viewportOffsetY : 0.0f;
  const float two[4] = {w * sx != 0.0f ? 2.0f / (w * sx) : 0.0f, h * sy != 0.0f ? 2.0f / (h * sy) : 0.0f, -w * ox,
                        -h * oy};
  WpPut(out, 0, two, 16);
  const float tans[2] = {cam ? cam->tanHalfFovX : 1.0f, cam ? cam->tanHalfFovY : 1.0f};
  WpPut(out, 16, tans, 8);
  // Has to be the matrix of the same cascade whose map Water_BeginPass binds, since WaterSunShadow
  // projects with one and loads from the other.
  const Mat44 last = Cascades_ViewProjection(3);
  WpPut(out, 32, &last.m[0][0], 64);
  const Vec3 f = Light_Forward(*sun);
  const float dir[3] = {-f.x, -f.y, -f.z};
  WpPut(out, 96, dir, 12);
  const float* lp = ShadowCascades_GetLightParams();
  const float distance = lp[4];
  WpPutF(out, 108, distance > 0.0f ? DeferredLights_Split(0) / (0.75f * distance) : 0.0f);
  const float colour[3] = {sun->colour[0] * 2.0f, sun->colour[1] * 2.0f, sun->colour[2] * 2.0f};
  WpPut(out, 112, colour, 12);
  const float s = float(ShadowCascades_MapSize());
  const float kernel[6] = {-1.0f / s, -1.0f / s, 1.366f / s, -0.366f / s, -0.366f / s, 1.366f / s};
  WpPut(out, 128, kernel, 24);
  // Shadow strength: at 0.6, three shadowed taps of nine leave 1 - 0.6 * 3 / 9 = 0.8 of the
  // sunlight.
  WpPutF(out, 152, lp[3]);
  WpPutF(out, 156, s);
}

bool Water_BeginPass() {
  ScenePasses_Record("Water_BeginPass");
  gpu::Context* c = WpCtx();
  if (!c) return false;
  WpMake();
  // Effects of layer 4 lie under the water and refract with the scene.
  RenderEffectsPostPasses_Get()->Fx_DrawLayer(int32_t(kWaterFxLayer));
  // The water draws over the scene colour while reading what lies behind it, so it reads from a
  // copy taken before the first range.
  Render_CopySceneColour();
  c->SetInputLayout(g_wp.layout ? g_wp.layout->layout : nullptr);
  Render_SetTopology(kGpuTriangleList);
  WpSetRasterizer(g_wp.water);
  c->SetDepthStencilState(g_wp.waterDepth ? g_wp.waterDepth->state : nullptr, 0);
  if (RenderFrame_Get()->blendIndex != 1) Render_SetBlendState(1);
  WpSetShader(gpu::kStageVertex, g_wp.waterVs);
  WpSetShader(gpu::kStagePixel, g_wp.waterPs);
  // WaterPs takes the scene's distance from this target's fourth channel and compares it with the
  // clip w of the water.
  Render_BindShaderResource(kGpuStagePixel, 0, RenderTargets_Get()->normal);
  Render_BindShaderResource(kGpuStagePixel, 1, RenderFrame_Get()->sceneCopy);
  Water_FillCsmParams(g_wp.stats.lastCsmParams);
  // Without a sun slot 9 is left alone, which does no harm because the zeroed block keeps the
  // program from loading it.
  if (ShadowCascades_SunActive() && Light_CameraLight()) {
    GpuDepthTarget* last = ShadowMaps_Get()->cascade[3];
    // g_xCSMMap
    Render_BindShaderResource(kGpuStagePixel, 9, last ? last->texture : nullptr);
  }
  GpuConstantBuffer_Update(g_wp.csmParams, kWaterCsmParamsBytes, g_wp.stats.lastCsmParams);
  Render_BindConstantBuffer(kGpuStagePixel, kWaterCsmParamsSlot, g_wp.csmParams);
  const ShadowMapResources* maps = ShadowMaps_Get();
  Render_BindSampler(kGpuStagePixel, kShadowCmpSamplerSlot, maps->cmpGreater);
  Render_BindSampler(kGpuStagePixel, kShadowCmpLessEqualSamplerSlot, maps->cmpLessEqual);
  ++g_wp.stats.waterPasses;
  return true;
}

void Water_DrawRange(uint32_t item, const EnvironmentRange& range, const MaterialRecord* water,
                     const MaterialRecord* second) {
  ScenePasses_Record("Water_DrawRange", int32_t(item));
  if (!WpCtx()) return;
  Render_BindShaderResource(kGpuStagePixel, 2, WpTexture(water, 4));
  Render_BindShaderResource(kGpuStagePixel, 3, WpTexture(water, kSlotNormal));
  Render_BindShaderResource(kGpuStagePixel, 4, WpTexture(second, kSlotNormal));
  Render_BindShaderResource(kGpuStagePixel, 5, WpTexture(water, kSlotTransparency));
  // The clock's time enters here, so waves and scrolling advance without any state kept per
  // surface.
  Water_FillParams(water, second, GameClock_Time(), g_wp.stats.lastWaterParams);
  GpuConstantBuffer_Update(g_wp.waterParams, kWaterParamsWritten, g_wp.stats.lastWaterParams);
  // Both stages need the block: the vertex program reads the wave trains, the pixel program the
  // rest.
  Render_BindConstantBuffer(kGpuStageVertex, kWaterParamsSlot, g_wp.waterParams);
  Render_BindConstantBuffer(kGpuStagePixel, kWaterParamsSlot, g_wp.waterParams);
  WpDraw(range);
  ++g_wp.stats.waterDraws;
}

// ---- reference kernels ------------------------------------------------------------------------

float Water_Fresnel(float vDotN) {
  const float a = 1.0f - vDotN;
  return 0.3f + 0.7f * a * a * a;
}

WaterRefraction Water_Refract(float u, float v, float sceneDistance, float waterDistance, float shiftU, float shiftV,
                              float shiftedDistance) {
  // A shifted sample nearer than the water would smear a foreground object into it, so the
  // unshifted point is kept. With water at 10, a shifted distance of 8 is rejected and 15 is used;
  // equal distances count as behind.
  if (shiftedDistance < waterDistance) return WaterRefraction{u, v, sceneDistance, false};
  return WaterRefraction{u + shiftU, v + shiftV, shiftedDistance, true};
}

float Water_Opacity(float sceneDistance, float waterDistance, float volumetricDepth) {
  // A depth of zero gives scale 0 and so zero opacity, avoiding the division. With depth 10 the
  // scale is 0.5: one unit of water gives 0.5, and two or more give 1.
  const float scale = volumetricDepth != 0.0f ? 5.0f / volumetricDepth : 0.0f;
  const float a = (sceneDistance - waterDistance) * scale;
  return a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
}

// ---- stats -------------------------------------------------------------------------------------

const WorldPassStats* WorldPasses_Stats() { return &g_wp.stats; }
void WorldPasses_ResetStats() { g_wp.stats = WorldPassStats{}; }
gpu::State* WorldPasses_RasterizerState(uint32_t which) {
  GpuRasterizerState* s = which == 0 ? g_wp.world : which == 1 ? g_wp.biased : which == 2 ? g_wp.water : nullptr;
  return s ? s->state : nullptr;
}
