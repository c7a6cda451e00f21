/*
 * Owns what all particle draws share: one vertex buffer per frame, the pixel shader permutations
 * and the device states, and also builds the emitters' quads. Each frame Pfx_MapVertexBuffer
 * resets the claim counter, FillVertices claims a range through Pfx_AllocVertices and writes it,
 * and Pfx_BeginDraw unmaps the buffer and binds the common state. Render then calls
 * Pfx_BindMaterial and Pfx_DrawVertices, and Pfx_EndDraw puts the targets back. Without a device
 * the same calls run on an array in main memory and still keep the material record and the
 * statistics.
 */
#include "render/effects/particles/particle_renderer.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/shader_blobs.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/options/graphics_options.h"
#include "render/core/textures/texture_table.h"
#include "render/effects/base/fx_system.h"
#include "render/effects/particles/particle_emitter.h"
#include "render/effects/particles/particle_shaders.h"
#include "render/scene/lighting/viewport_depth.h"
#include "resources/effects/effect_definitions.h"

namespace {

constexpr ShaderBlobBytes<kPfxVertexBlobBytes> kPfxVertexBlob =
    ShaderBlob_Make<kPfxVertexBlobBytes>("OVSH", kPfxVertexProgram);

struct PfxPermutation {
  std::vector<uint8_t> code;  // the shader keeps a pointer into it
  GpuShader* shader = nullptr;
};

struct PfxState {
  // The frame's vertex memory: the mapped device buffer, or without a
  // device the module's own array, written by the emitters between the map
  // and the first layer's draw.
  ParticleVertex* memory = nullptr;
  ParticleVertex* own = nullptr;
  // Vertices can be claimed only while this is set, and Pfx_DrawVertices issues no device draw
  // until it is cleared.
  std::atomic<bool> mapped{false};
  // Vertices claimed since the last map; it may exceed the capacity once a claim has failed.
  std::atomic<uint32_t> counter{0};
  // Map nodes stay in place when others are added, so the code bytes that a shader points into do
  // not move.
  std::map<uint64_t, PfxPermutation> permutations;
  PfxMaterialState material;
  PfxFrameStats stats{};
  uint32_t layer = 0;
  // The device objects.
  GpuShader* vertexShader = nullptr;
  GpuInputLayout* layout = nullptr;
  // Indexed by Pfx_DepthStencilIndex.
  GpuDepthStencilState* depthStates[4] = {};
  GpuRasterizerState* rasterizer = nullptr;
  GpuConstantBuffer* constants = nullptr;  // "PFXConstants"
  GpuBuffer* vertices = nullptr;
  GpuSamplerState* sampler = nullptr;
};

PfxState& S() {
  static PfxState state;
  return state;
}

constexpr float kPfxTwoPi = 6.28318530718f;
const TextureFrame kPfxWholeTexture{0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
constexpr uint32_t kPfxConstantSlot = 1;
constexpr uint32_t kPfxDepthSlot = 1;
constexpr uint32_t kPfxSceneSlot = 2;

bool PfxRunning() {
  const RenderDevice* rd = RenderDevice_Get();
  return rd->ready && rd->context;
}

// Chooses between the device buffer and the module's own array. Map, unmap and read all ask it, so
// a device whose buffer could not be created also falls back to the array.
bool PfxDeviceBuffer() {
  PfxState& s = S();
  return s.vertices && s.vertices->buffer && RenderDevice_Get()->context;
}

// Does nothing without a device or when the shader exists already, so it can be called both on
// registration and again from Pfx_Init.
void PfxCreatePermutation(PfxPermutation* p) {
  if (!p->shader && RenderDevice_Get()->device)
    p->shader = GpuShader_CreatePixel(p->code.data(), uint32_t(p->code.size()));
}

// Safe to repeat: every layer's Pfx_BeginDraw calls it and only the first finds the buffer mapped.
// Clearing the pointer makes later claims fail until the next map.
void PfxUnmapDevice() {
  PfxState& s = S();
  if (!s.mapped || !PfxDeviceBuffer()) return;
  RenderMutex_Lock();
  GpuBuffer_Unmap(s.vertices);
  RenderMutex_Unlock();
  s.mapped = false;
  s.memory = nullptr;
}

}  // namespace

// Builds the number that picks the permutation. Crossfade with fog, for example, gives 5 in the
// bits that the GLSL text tests as KEY. Any scale above zero selects the soft variant.
uint64_t PfxShaderKey(bool crossfade, float softDepthScale, bool fog, bool heatHaze) {
  return (crossfade ? uint64_t(kPfxKeyCrossfade) : 0u) | (softDepthScale > 0.0f ? uint64_t(kPfxKeySoft) : 0u) |
         (fog ? uint64_t(kPfxKeyFog) : 0u) | (heatHaze ? uint64_t(kPfxKeyHeatHaze) : 0u);
}

// Blend mode 0 selects the state that writes depth, the other modes the one that does not. Blend
// mode 0 with the depth test gives 3; mode 2 without it gives 0.
uint32_t Pfx_DepthStencilIndex(bool depthTestOff, uint32_t blendMode) {
  return (depthTestOff ? 0u : 2u) + (blendMode == 0 ? 1u : 0u);
}

void Pfx_Init() {
  PfxState& s = S();
  s.material = PfxMaterialState{};
  if (!RenderDevice_Get()->device) return;
  RenderMutex_Lock();
  PfxPrograms_Register();
  s.vertexShader = GpuShader_CreateVertex(kPfxVertexBlob.bytes, kPfxVertexBlobBytes);
  // Must follow the field order of ParticleVertex: 16 + 16 + 8 + 8 + 8 = 56 bytes, each element
  // placed directly after the one before.
  static const GpuInputElement kElements[] = {
      {"Position", 0, kGpuFormatRGBA32Float, 0, 0xFFFFFFFFu, 0, 0},
      {"Color", 0, kGpuFormatRGBA32Float, 0, 0xFFFFFFFFu, 0, 0},
      {"Texcoord", 0, kGpuFormatRG32Float, 0, 0xFFFFFFFFu, 0, 0},
      {"Texcoord", 1, kGpuFormatRG32Float, 0, 0xFFFFFFFFu, 0, 0},
      {"Texcoord", 2, kGpuFormatRG32Float, 0, 0xFFFFFFFFu, 0, 0},
  };
  s.layout = GpuInputLayout_Create(GpuInputElementList{kElements, 5}, s.vertexShader, 0);
  // 0 always, 1 always with writes, 2 less-or-equal, 3 less-or-equal with
  // writes; stencil off.
  for (uint32_t i = 0; i < 4; ++i) {
    GpuDepthStencilDesc d;
    // Stays on even for the states that always pass, because a disabled depth test would also
    // switch off the depth writes of state 1.
    d.depthTest = 1;
    d.depthWrite = i & 1u;
    d.depthComparison = i < 2 ? 8u : 4u;
    s.depthStates[i] = GpuDepthStencilState_Create(d);
  }
  GpuRasterizerDesc r;
  GpuRasterizerDesc_Init(&r);
  r.cullMode = 0;
  r.depthClip = 1;
  s.rasterizer = GpuRasterizerState_Create(r);
  // Pfx_BindMaterial fills 28 bytes; constant buffers come in multiples of 16.
  s.constants = GpuConstantBuffer_Create(32);
  if (s.constants && s.constants->buffer) s.constants->buffer->SetName("PFXConstants");
  s.vertices = GpuBuffer_CreateVertex(kPfxVertexBytes, nullptr, kGpuUsageDynamic, kGpuCpuWrite);
  GpuSamplerDesc sd;
  sd.filter = 7;  // linear minification, magnification and mips
  sd.addressU = 0;
  sd.addressV = sd.addressW = 2;
  const uint32_t anisotropy = GraphicsOptions_Get()->maxAnisotropy;
  sd.maxAnisotropy = anisotropy > 16 ? 16 : anisotropy;
  s.sampler = GpuSamplerState_Create(sd);
  // Permutations registered before the device existed have only their code so far; their shaders
  // are made here.
  for (auto& entry : s.permutations) PfxCreatePermutation(&entry.second);
  RenderMutex_Unlock();
}

void Pfx_Release() {
  PfxState& s = S();
  RenderMutex_Lock();
  // Unmapped directly, since the render lock is already held and PfxUnmapDevice would take it
  // again.
  if (s.mapped && PfxDeviceBuffer()) GpuBuffer_Unmap(s.vertices);
  // The shaders go before the map is cleared, because they point into the code bytes stored beside
  // them.
  for (auto& entry : s.permutations) GpuObject_Drop(entry.second.shader);
  s.permutations.clear();
  GpuObject_Drop(s.vertexShader);
  GpuObject_Drop(s.layout);
  for (GpuDepthStencilState*& d : s.depthStates) GpuObject_Drop(d);
  GpuObject_Drop(s.rasterizer);
  GpuObject_Drop(s.constants);
  GpuObject_Drop(s.vertices);
  GpuObject_Drop(s.sampler);
  RenderMutex_Unlock();
  s.mapped = false;
  s.memory = nullptr;
  delete[] s.own;
  s.own = nullptr;
  s.material = PfxMaterialState{};
}

// Copies the code, so the caller's bytes are free afterwards. The first code registered under a
// key stays: a repeat returns true without replacing it, and empty code returns false.
bool Pfx_PrecompileShader(uint64_t key, uint32_t byteSize, const void* code) {
  if (!code || byteSize == 0) return false;
  PfxState& s = S();
  if (s.permutations.count(key)) return true;
  const uint8_t* bytes = static_cast<const uint8_t*>(code);
  PfxPermutation& p = s.permutations[key];
  p.code.assign(bytes, bytes + byteSize);
  RenderMutex_Lock();
  PfxCreatePermutation(&p);
  RenderMutex_Unlock();
  return true;
}

bool Pfx_HasPermutation(uint64_t key) { return S().permutations.count(key) != 0; }
uint32_t Pfx_PermutationCount() { return uint32_t(S().permutations.size()); }

// Starts a new frame of claims, so it must run while no emitter is filling. When it returns false,
// every claim until the next successful map returns null and emitters draw nothing.
bool Pfx_MapVertexBuffer() {
  PfxState& s = S();
  s.counter.store(0);
  if (PfxDeviceBuffer()) {
    RenderMutex_Lock();
    // Still mapped here means that no layer was drawn since the last map.
    if (s.mapped) GpuBuffer_Unmap(s.vertices);
    // Discard hands out fresh memory, so draws of the previous frame that the graphics card has
    // not finished keep their vertices.
    const GpuMapped m = GpuBuffer_Map(s.vertices, kGpuMapDiscard);
    RenderMutex_Unlock();
    s.memory = static_cast<ParticleVertex*>(m.data);
    s.mapped = s.memory != nullptr;
    return s.mapped;
  }
  // Allocated on first use and kept until Pfx_Release. A failed allocation leaves the frame
  // unmapped instead of throwing.
  if (!s.own) s.own = new (std::nothrow) ParticleVertex[kPfxVertexCapacity];
  s.memory = s.own;
  s.mapped = s.memory != nullptr;
  return s.mapped;
}

void Pfx_UnmapVertexBuffer() {
  if (PfxDeviceBuffer()) {
    PfxUnmapDevice();
    return;
  }
  // The array keeps its contents, so Pfx_VertexMemory can still read the vertices after the unmap.
  S().mapped = false;
}
bool Pfx_Mapped() { return S().mapped; }
uint32_t Pfx_VertexCounter() { return S().counter.load(); }
const ParticleVertex* Pfx_VertexMemory() {
  PfxState& s = S();
  if (PfxDeviceBuffer()) return reinterpret_cast<const ParticleVertex*>(s.vertices->buffer->SubresourceMemory(0));
  return s.own;
}

// The atomic add gives each caller its own range, so workers can write side by side without a
// lock. An invisible caller claims nothing and still gets a pointer, which it must not write
// through. With 98304 vertices and 98000 taken, a claim of 600 fails and leaves the counter at
// 98600, so smaller claims fail too for the rest of the frame.
ParticleVertex* Pfx_AllocVertices(uint32_t count, bool visible, uint32_t* firstVertex) {
  PfxState& s = S();
  if (!s.mapped || !s.memory) return nullptr;
  const uint32_t n = visible ? count : 0;
  const uint32_t old = s.counter.fetch_add(n);
  // Once past the capacity the counter stays past it for the frame (no
  // claim can wrap it: at most 2^32 / 98304 claims of a full frame).
  if (uint64_t(old) + n > kPfxVertexCapacity || old > kPfxVertexCapacity) return nullptr;
  if (firstVertex) *firstVertex = old;
  return s.memory + old;
}

void Pfx_BindMaterial(int32_t texture, bool crossfade, float softDepthScale, bool fog, uint32_t blendMode,
                      bool depthTestOff) {
  PfxState& s = S();
  const bool haze = Fx_HeatHazePass();
  const uint64_t key = PfxShaderKey(crossfade, softDepthScale, fog, haze);
  // Recorded before the device check, so Pfx_Material tells what would be bound even without a
  // device.
  s.material.key = key;
  s.material.texture = texture;
  s.material.depthStencil = Pfx_DepthStencilIndex(depthTestOff, blendMode);
  // Haze overrides only the blend state; the depth state above still follows the definition's own
  // blend mode.
  const uint32_t blend = haze ? 1u : blendMode;
  s.material.blend = blend;
  auto found = s.permutations.find(key);
  // An absent key keeps the program bound before.
  if (found != s.permutations.end()) s.material.boundKey = key;
  if (!PfxRunning()) return;
  gpu::Context* c = RenderDevice_Get()->context;
  if (found != s.permutations.end() && found->second.shader)
    c->SetShader(gpu::kStagePixel, found->second.shader->shader);
  if (haze) {
    const RenderDevice* rd = RenderDevice_Get();
    uint8_t k[28] = {};
    const float rcp[2] = {rd->renderWidth > 0 ? 1.0f / float(rd->renderWidth) : 0.0f,
                          rd->renderHeight > 0 ? 1.0f / float(rd->renderHeight) : 0.0f};
    // Two reciprocals at offset 0 and three switches at offset 16. The haze program reads the
    // first 8 bytes.
    std::memcpy(k, rcp, sizeof rcp);
    const uint32_t switches[3] = {crossfade ? 1u : 0u, softDepthScale > 0.0f ? 1u : 0u, fog ? 1u : 0u};
    std::memcpy(k + 16, switches, sizeof switches);
    GpuConstantBuffer_Update(s.constants, sizeof k, k);
  }
  Render_BindShaderResource(kGpuStagePixel, 0, Texture_GetByIndex(texture));
  GpuDepthStencilState* ds = s.depthStates[s.material.depthStencil];
  c->SetDepthStencilState(ds ? ds->state : nullptr, 0);
  if (int32_t(blend) != RenderFrame_Get()->blendIndex) Render_SetBlendState(int32_t(blend));
}

const PfxMaterialState& Pfx_Material() { return S().material; }

void Pfx_BeginDraw(uint32_t layer) {
  PfxState& s = S();
  s.layer = layer < kFxLayerCount ? layer : 0;
  if (!PfxRunning()) {
    // Drawing from a buffer still mapped is an error: the first layer
    // unmaps it.
    s.mapped = false;
    return;
  }
  gpu::Context* c = RenderDevice_Get()->context;
  const RenderTargets* t = RenderTargets_Get();
  if (s.layer == 2) {
    Viewport_ClampFarDepth();
  } else {
    // The current colour target over the read-only view of the main depth
    // (no depth when none is current).
    const RenderBindings* b = RenderBindings_Get();
    // The depth is also read as a texture in the pixel stage, and a texture cannot be bound for
    // reading while it is bound as writable depth. This is why the target changes before the depth
    // slot is bound below.
    Render_SetRenderTarget(b->targets[0], b->depth ? t->depthReadOnly : nullptr);
  }
  // Haze samples the scene it draws over, which needs a copy because a bound colour target cannot
  // be read.
  if (Fx_HeatHazePass() && Render_CopySceneColour())
    Render_BindShaderResource(kGpuStagePixel, kPfxSceneSlot, RenderFrame_Get()->sceneCopy);
  // Layer 2 keeps the bound (writable) depth, so its particles read the
  // scene depth from the second depth texture: a copy taken now, only when
  // the layer has something to draw.
  GpuTexture* depth = t->depth ? t->depth->texture : nullptr;
  if (s.layer == 2) {
    const EffectRenderList* list = Fx_Layer(2);
    depth = list && list->count.load() != 0 ? Render_CopySceneDepth() : nullptr;
  }
  Render_BindShaderResource(kGpuStagePixel, kPfxDepthSlot, depth);
  c->SetInputLayout(s.layout ? s.layout->layout : nullptr);
  c->SetRasterizerState(s.rasterizer ? s.rasterizer->state : nullptr);
  Render_BindConstantBuffer(kGpuStagePixel, kPfxConstantSlot, s.constants);
  Render_BindConstantBuffer(kGpuStageVertex, kPfxConstantSlot, s.constants);
  c->SetShader(gpu::kStageVertex, s.vertexShader ? s.vertexShader->shader : nullptr);
  Render_BindSampler(kGpuStagePixel, kPfxSamplerSlot, s.sampler);
  if (PfxDeviceBuffer()) {
    PfxUnmapDevice();
    Render_BindVertexBuffer(s.vertices, sizeof(ParticleVertex), 0, 0);
  } else {
    s.mapped = false;
  }
  c->SetIndexBuffer(nullptr, 0, 0);
  // Shaders bound outside the material path: the renderer's material cache
  // no longer holds.
  s.material.boundKey = ~0ull;
}

void Pfx_EndDraw(uint32_t layer) {
  if (!PfxRunning()) return;
  // The depth texture must leave the pixel stage before the writable depth is bound again below.
  Render_BindShaderResource(kGpuStagePixel, kPfxDepthSlot, nullptr);
  Render_BindShaderResource(kGpuStagePixel, kPfxSceneSlot, nullptr);
  if (layer == 2) {
    // Undoes the Viewport_ClampFarDepth of Pfx_BeginDraw. Layer 2 never changed the targets, so
    // nothing else has to go back.
    Viewport_Restore();
    return;
  }
  RenderBindings* b = RenderBindings_Get();
  for (uint32_t i = 1; i < 8; ++i) b->targets[i] = nullptr;
  Render_SetRenderTarget(b->targets[0], RenderTargets_Get()->depth);
}

void Pfx_DrawVertices(uint32_t first, uint32_t count, bool strip, uint32_t particles) {
  PfxState& s = S();
  if (count == 0) return;
  // Counted before the device checks, so the statistics are the same with and without a device.
  // Twelve vertices count as 4 triangles in a list and 10 in a strip.
  ++s.stats.draws[s.layer];
  s.stats.particles[s.layer] += particles;
  s.stats.triangles += strip ? count - 2 : count / 3;
  if (!PfxRunning() || !PfxDeviceBuffer() || s.mapped) return;
  // View 0 current, its constants refreshed when the view changed.
  RenderSizes* sizes = RenderSizes_Get();
  if (Camera_CurrentIndex() != 0) {
    Camera_Select(0);
    Render_UpdateViewConstants();
  } else if (sizes->viewDirty) {
    Render_UpdateViewConstants();
    sizes->viewDirty = false;
  }
  Render_SetTopology(strip ? kGpuTriangleStrip : kGpuTriangleList);
  RenderDevice_Get()->context->Draw(count, first);
}

const PfxFrameStats& Pfx_Stats() { return S().stats; }
void Pfx_ResetStats() { S().stats = PfxFrameStats{}; }

// ---- the particle quads -----------------------------------------------------------------

namespace {

// Multiplies alpha by a linear ramp at each end. With near start 1 and end 3, distance 1.5 keeps a
// quarter; with far start 50 and end 60, distance 55 keeps half. Nearer than the near start or
// beyond the far end the factor turns negative, which FillVertices treats as invisible. Equal
// limits give 0 instead of a division by zero.
float PfxFade(float alpha, float d, const ParticleDef* p) {
  if ((p->flags & kParticleNearFade) && d < p->nearFadeEnd)
    alpha *= p->nearFadeEnd == p->nearFadeStart ? 0.0f : (d - p->nearFadeStart) / (p->nearFadeEnd - p->nearFadeStart);
  if ((p->flags & kParticleFarFade) && d > p->farFadeStart)
    alpha *= p->farFadeStart == p->farFadeEnd ? 0.0f : (d - p->farFadeEnd) / (p->farFadeStart - p->farFadeEnd);
  return alpha;
}

// Gives the bit pattern of the particle's random number, a second source of choice that stays
// fixed for its whole life without storing anything more.
uint32_t PfxBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

Vec3 PfxMadd(const Vec3& a, const Vec3& b, float s) { return Vec3{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s}; }

}  // namespace

void ParticleEmitter::FillVertices(const ParticleDef* p) {
  // Cleared first, so each early return below leaves Render with nothing to draw.
  vertexCount = 0;
  const uint32_t n = count;
  if (n == 0 || !p) return;
  const bool visible = owner->colour != 0;
  uint32_t first = 0;
  ParticleVertex* out = Pfx_AllocVertices(6 * n, visible, &first);
  if (!out || !visible) return;  // no room left this frame (or nothing claimed): not drawn
  vertexStart = first;
  vertexCount = 6 * n;
  const PfxCamera& camera = Pfx_Camera();
  // The range stays claimed but unwritten; Render checks the camera too before it draws.
  if (!camera.valid) return;
  const bool relative = EffectInstance_Layer(owner) == 2;
  const float* tint = EffectInstance_GetTint(owner);
  const Matrix3& m = owner->orientation;
  const Vec3 c0 = Matrix3_Column(m, 0), c1 = Matrix3_Column(m, 1), c2 = Matrix3_Column(m, 2);
  const EmitterDef* d = EmitterDef_Find(definitionId);
  for (uint32_t i = 0; i < n; ++i) {
    const Particle& q = particleArray[i];
    const float a = q.age, r = q.random;
    Vec3 at = q.position;
    // Layer 2 positions are relative to the camera. Adding its position brings them into world
    // space, which the fade, the facing and the vertex program work in.
    if (relative) at = Vec3_Add(at, camera.position);
    float colour[4] = {1, 1, 1, 1};
    Vec4Curve_SampleTable(&p->colour, colour, a);
    if (p->flags & kParticleDefTinted)
      for (int k = 0; k < 3; ++k) colour[k] *= tint[k];
    colour[3] = PfxFade(colour[3], Vec3_Length(Vec3_Sub(camera.position, at)), p);
    float size = Curve_SampleTable(&p->size, a);
    if (p->flags & kParticleInstanceSizeScale) size *= owner->scale;
    // Variance only shrinks: 0.5 with a random number of 0.8 leaves 1 - 0.4 = 0.6 of the size.
    size *= 1.0f - Curve_SampleTable(&p->sizeVariance, a) * r;
    // An invisible particle is not skipped, since the range holds exactly six vertices for each
    // one; size 0 makes its quad cover no area. NaN ends up here as well.
    if (!(colour[3] > 0.0f)) size = 0.0f;
    // The angle.
    float angle;
    if (p->flags & kParticleFixedAngle) {
      angle = p->fixedAngle * (kPfxTwoPi / 360.0f);
      // Four steps and a random number of 0.6 add floor(2.4) = 2 quarter turns, or 180 degrees.
      if (p->angleSteps >= 2) angle += std::floor(float(p->angleSteps) * r) * kPfxTwoPi / float(p->angleSteps);
    } else if ((p->flags & kParticleStretched) && !(p->flags & kParticleTumble)) {
      angle = 0.0f;
    } else {
      // Both terms are in turns: a random number of 0.25 with a curve value of 0.5 gives 270
      // degrees.
      angle = kPfxTwoPi * (r + Curve_SampleTable(&p->rotation, a));
      // The lowest bit of the random number picks the direction, so a particle never changes it
      // during its life.
      if ((p->flags & kParticleRandomSpin) && (PfxBits(r) & 1u)) angle = -angle;
    }
    // The quad's axes.
    Vec3 x = camera.right, y = camera.up;
    if (p->flags & kParticleTumble) {
      Matrix3 spin;
      Matrix3_FromEuler(Vec3{angle, angle, 0.0f}, &spin);
      x = Matrix3_Column(spin, 0);
      y = Matrix3_Column(spin, 1);
    } else if (p->flags & 0x1000) {
      x = c1, y = c2;
    } else if (p->flags & 0x2000) {
      x = c0, y = c2;
    } else if (p->flags & 0x4000) {
      x = c0, y = c1;
    } else if (p->flags & 0x1000000) {
      y = c2;
    } else if (p->flags & 0x800000) {
      y = c1;
    }
    // Texture frames; a table without frames shows the whole texture.
    const TextureFrame* fa = nullptr;
    const TextureFrame* fb = nullptr;
    float weight = 0.0f;
    const uint32_t offset = p->frames.randomStartFrame ? PfxBits(r) : 0u;
    if (p->frames.crossfadeFrames) {
      if (!FrameTable_FindPair(&p->frames, a, p->lifetime, &fa, &fb, &weight, offset)) fa = fb = nullptr;
    } else {
      fa = fb = FrameTable_Find(&p->frames, a, p->lifetime, offset);
    }
    TextureFrame frameA = fa ? *fa : kPfxWholeTexture, frameB = fb ? *fb : frameA;
    float sx = size, sy = size;
    // Widens the quad to the shape of the frame in texture space: a frame 0.5 wide and 0.25 high
    // doubles sx. A frame without height keeps the square.
    if ((p->flags & 0x2000000) && frameA.vb != frameA.va) sx = size * (frameA.ub - frameA.ua) / (frameA.vb - frameA.va);
    if ((p->flags & kParticleDirectionalFrames) && (q.velocity.x != 0.0f || q.velocity.z != 0.0f)) {
      const float ox = at.x - camera.position.x, oz = at.z - camera.position.z;
      if (ox != 0.0f || oz != 0.0f) {
        // Heading relative to the line of sight, plus half a sector of 22.5 degrees so that each
        // of the eight sectors is centred on its direction. A particle heading 90 degrees off the
        // view gives 112.5 / 45 = 2.5, so sector 2, and its frames are taken two frame heights
        // further down.
        float turn = std::atan2(q.velocity.x, q.velocity.z) + kPfxTwoPi / 16.0f - std::atan2(ox, oz);
        turn = std::fmod(turn, kPfxTwoPi);
        // fmod keeps the sign of its argument, so negative turns are moved into range before the
        // sector is taken.
        if (turn < 0.0f) turn += kPfxTwoPi;
        const float sector = std::floor(turn * 4.0f / (kPfxTwoPi / 2.0f));
        const float rows = sector * (frameA.vb - frameA.va);
        frameA.va += rows, frameA.vb += rows, frameB.va += rows, frameB.vb += rows;
      }
    }
    // Flips come after the width and row steps, which use the signed frame extents. The two ranges
    // are offset so that one random number yields all four cases: 0.1 flips nothing, 0.4 flips v,
    // 0.6 flips both and 0.9 flips u.
    if ((p->flags & kParticleRandomFlipU) && r > 0.5f) {
      std::swap(frameA.ua, frameA.ub);
      std::swap(frameB.ua, frameB.ub);
    }
    if ((p->flags & kParticleRandomFlipV) && r > 0.25f && r <= 0.75f) {
      std::swap(frameA.va, frameA.vb);
      std::swap(frameB.va, frameB.vb);
    }
    // Corners 0..3.
    Vec3 corner[4];
    if (p->flags & kParticleStretched) {
      const float life = ParticleEmitter::Lifetime(p, r);
      // The tail covers the time lived so far, up to the maximum, so it does not reach back past
      // the birth. At a quarter of a 2 second life that is 0.5 s; with a maximum of 0.2 s and
      // speed 10 the tail is 2 units long.
      const float h = std::fmin(life * a, p->maxStretchTime);
      const Vec3 tail = Vec3_Scale(q.velocity, h);
      const float tl = Vec3_Length(tail);
      if (tl > 0.0f) {
        const Vec3 dir = Vec3_Scale(tail, 1.0f / tl);
        Vec3 normal = Vec3_Cross(dir, camera.forward);
        const float nl = Vec3_Length(normal);
        // A particle flying straight along the view has no sideways direction; the normal stays
        // zero and the quad collapses to a line.
        if (nl > 0.0f) normal = Vec3_Scale(normal, 1.0f / nl);
        const Vec3 lh = Vec3_Scale(dir, sx), s = Vec3_Scale(normal, sy);
        corner[0] = Vec3_Add(Vec3_Sub(Vec3_Sub(at, tail), lh), s);
        corner[1] = Vec3_Add(Vec3_Add(at, lh), s);
        corner[2] = Vec3_Sub(Vec3_Add(at, lh), s);
        corner[3] = Vec3_Sub(Vec3_Sub(Vec3_Sub(at, tail), lh), s);
      } else {
        corner[0] = corner[1] = corner[2] = corner[3] = at;
      }
    } else {
      // Rotates the corner offsets within the plane of the two axes. Size is half an edge, so size
      // 1 gives a quad 2 units across.
      const float cs = std::cos(angle), sn = std::sin(angle);
      const float xs[4] = {-sx, sx, sx, -sx}, ys[4] = {-sy, -sy, sy, sy};
      for (int k = 0; k < 4; ++k)
        corner[k] = PfxMadd(PfxMadd(at, x, xs[k] * cs - ys[k] * sn), y, xs[k] * sn + ys[k] * cs);
    }
    const float uA[4] = {frameA.ua, frameA.ub, frameA.ub, frameA.ua}, vA[4] = {frameA.va, frameA.va, frameA.vb, frameA.vb};
    const float uB[4] = {frameB.ua, frameB.ub, frameB.ub, frameB.ua}, vB[4] = {frameB.va, frameB.va, frameB.vb, frameB.vb};
    // Two triangles sharing the diagonal from corner 0 to 2, written out in full because the draw
    // uses no index buffer.
    static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k) {
      ParticleVertex& v = out[6 * i + uint32_t(k)];
      const int c = kOrder[k];
      v.position[0] = corner[c].x;
      v.position[1] = corner[c].y;
      v.position[2] = corner[c].z;
      // The weight, and the soft scale below, are the same in all six vertices, which the packing
      // in the vertex program depends on.
      v.position[3] = weight;
      std::memcpy(v.colour, colour, sizeof colour);
      v.uv0[0] = uA[c];
      v.uv0[1] = vA[c];
      v.uv1[0] = uB[c];
      v.uv1[1] = vB[c];
      // Fade distance in proportion to the full edge: size 0.5 with a soft depth scale of 0.25
      // fades over 0.25 units of view depth.
      v.uv2[0] = size * p->softDepthScale * 2.0f;
      v.uv2[1] = 0.0f;
    }
  }
  (void)d;
}

// Runs after Pfx_BeginDraw and uses the range that FillVertices left in vertexStart and
// vertexCount. The colour is checked again because it decides visibility here as well as in the
// fill.
void ParticleEmitter::Render() {
  const EmitterDef* d = EmitterDef_Find(definitionId);
  const ParticleDef* p = d ? ParticleDef_Find(d->particleDefId) : nullptr;
  if (!p || count == 0 || vertexCount == 0 || owner->colour == 0 || p->frames.texture == -1) return;
  Pfx_BindMaterial(p->frames.texture, p->frames.crossfadeFrames, p->softDepthScale, (p->flags & kParticleFog) != 0,
                   p->frames.blendMode, (owner->kind & kEffectSpawnSecondLayer) != 0);
  // The particle number comes from the vertices written, not from count, so the statistics match
  // what is drawn.
  if (Pfx_Camera().valid) Pfx_DrawVertices(vertexStart, vertexCount, false, vertexCount / 6);
}
