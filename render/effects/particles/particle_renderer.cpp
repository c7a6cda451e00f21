#include "render/effects/particles/particle_renderer.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "render/effects/particles/particle_emitter.h"
#include "resources/effects/effect_definitions.h"

namespace {

struct PfxState {
  // The frame's vertex memory: written by the emitters between the map and
  // the first layer's draw.
  ParticleVertex* memory = nullptr;
  std::atomic<bool> mapped{false};
  std::atomic<uint32_t> counter{0};
  std::map<uint64_t, std::vector<uint8_t>> permutations;
  PfxMaterialState material;
  PfxFrameStats stats{};
  uint32_t layer = 0;
};

PfxState& S() {
  static PfxState state;
  return state;
}

constexpr float kPfxTwoPi = 6.28318530718f;
const TextureFrame kPfxWholeTexture{0.0f, 0.0f, 1.0f, 1.0f, 0.0f};

}  // namespace

uint64_t PfxShaderKey(bool crossfade, float softDepthScale, bool fog, bool heatHaze) {
  return (crossfade ? uint64_t(kPfxKeyCrossfade) : 0u) | (softDepthScale > 0.0f ? uint64_t(kPfxKeySoft) : 0u) |
         (fog ? uint64_t(kPfxKeyFog) : 0u) | (heatHaze ? uint64_t(kPfxKeyHeatHaze) : 0u);
}

uint32_t Pfx_DepthStencilIndex(bool depthTestOff, uint32_t blendMode) {
  return (depthTestOff ? 0u : 2u) + (blendMode == 0 ? 1u : 0u);
}

void Pfx_Init() {
  PfxState& s = S();
  if (!s.memory) s.memory = new ParticleVertex[kPfxVertexCapacity];
  s.material = PfxMaterialState{};
}

void Pfx_Release() {
  PfxState& s = S();
  s.permutations.clear();
  s.mapped = false;
  delete[] s.memory;
  s.memory = nullptr;
  s.material = PfxMaterialState{};
}

bool Pfx_PrecompileShader(uint64_t key, uint32_t byteSize, const void* code) {
  if (!code || byteSize == 0) return false;
  PfxState& s = S();
  if (s.permutations.count(key)) return true;
  const uint8_t* bytes = static_cast<const uint8_t*>(code);
  s.permutations.emplace(key, std::vector<uint8_t>(bytes, bytes + byteSize));
  return true;
}

bool Pfx_HasPermutation(uint64_t key) { return S().permutations.count(key) != 0; }
uint32_t Pfx_PermutationCount() { return uint32_t(S().permutations.size()); }

bool Pfx_MapVertexBuffer() {
  PfxState& s = S();
  if (!s.memory) s.memory = new (std::nothrow) ParticleVertex[kPfxVertexCapacity];
  s.mapped = s.memory != nullptr;
  s.counter.store(0);
  return s.mapped;
}

void Pfx_UnmapVertexBuffer() { S().mapped = false; }
bool Pfx_Mapped() { return S().mapped; }
uint32_t Pfx_VertexCounter() { return S().counter.load(); }
const ParticleVertex* Pfx_VertexMemory() { return S().memory; }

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
  s.material.key = key;
  if (s.permutations.count(key)) s.material.boundKey = key;  // else the bound program stays
  s.material.texture = texture;
  s.material.depthStencil = Pfx_DepthStencilIndex(depthTestOff, blendMode);
  const uint32_t blend = haze ? 1u : blendMode;
  if (blend != s.material.blend) s.material.blend = blend;
}

const PfxMaterialState& Pfx_Material() { return S().material; }

void Pfx_BeginDraw(uint32_t layer) {
  PfxState& s = S();
  s.layer = layer < kFxLayerCount ? layer : 0;
  // Drawing from a buffer still mapped is an error: the first layer
  // unmaps it.
  s.mapped = false;
}

void Pfx_EndDraw(uint32_t /*layer*/) {}

void Pfx_DrawVertices(uint32_t /*first*/, uint32_t count, bool strip, uint32_t particles) {
  PfxState& s = S();
  if (count == 0) return;
  ++s.stats.draws[s.layer];
  s.stats.particles[s.layer] += particles;
  s.stats.triangles += strip ? count - 2 : count / 3;
}

const PfxFrameStats& Pfx_Stats() { return S().stats; }
void Pfx_ResetStats() { S().stats = PfxFrameStats{}; }

// ---- the particle quads -----------------------------------------------------------------

namespace {

float PfxFade(float alpha, float d, const ParticleDef* p) {
  if ((p->flags & kParticleNearFade) && d < p->nearFadeEnd)
    alpha *= p->nearFadeEnd == p->nearFadeStart ? 0.0f : (d - p->nearFadeStart) / (p->nearFadeEnd - p->nearFadeStart);
  if ((p->flags & kParticleFarFade) && d > p->farFadeStart)
    alpha *= p->farFadeStart == p->farFadeEnd ? 0.0f : (d - p->farFadeEnd) / (p->farFadeStart - p->farFadeEnd);
  return alpha;
}

uint32_t PfxBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

Vec3 PfxMadd(const Vec3& a, const Vec3& b, float s) { return Vec3{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s}; }

}  // namespace

void ParticleEmitter::FillVertices(const ParticleDef* p) {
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
    if (relative) at = Vec3_Add(at, camera.position);
    float colour[4] = {1, 1, 1, 1};
    Vec4Curve_SampleTable(&p->colour, colour, a);
    if (p->flags & kParticleDefTinted)
      for (int k = 0; k < 3; ++k) colour[k] *= tint[k];
    colour[3] = PfxFade(colour[3], Vec3_Length(Vec3_Sub(camera.position, at)), p);
    float size = Curve_SampleTable(&p->size, a);
    if (p->flags & kParticleInstanceSizeScale) size *= owner->scale;
    size *= 1.0f - Curve_SampleTable(&p->sizeVariance, a) * r;
    if (!(colour[3] > 0.0f)) size = 0.0f;
    // The angle.
    float angle;
    if (p->flags & kParticleFixedAngle) {
      angle = p->fixedAngle * (kPfxTwoPi / 360.0f);
      if (p->angleSteps >= 2) angle += std::floor(float(p->angleSteps) * r) * kPfxTwoPi / float(p->angleSteps);
    } else if ((p->flags & kParticleStretched) && !(p->flags & kParticleTumble)) {
      angle = 0.0f;
    } else {
      angle = kPfxTwoPi * (r + Curve_SampleTable(&p->rotation, a));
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
    if ((p->flags & 0x2000000) && frameA.vb != frameA.va) sx = size * (frameA.ub - frameA.ua) / (frameA.vb - frameA.va);
    if ((p->flags & kParticleDirectionalFrames) && (q.velocity.x != 0.0f || q.velocity.z != 0.0f)) {
      const float ox = at.x - camera.position.x, oz = at.z - camera.position.z;
      if (ox != 0.0f || oz != 0.0f) {
        float turn = std::atan2(q.velocity.x, q.velocity.z) + kPfxTwoPi / 16.0f - std::atan2(ox, oz);
        turn = std::fmod(turn, kPfxTwoPi);
        if (turn < 0.0f) turn += kPfxTwoPi;
        const float sector = std::floor(turn * 4.0f / (kPfxTwoPi / 2.0f));
        const float rows = sector * (frameA.vb - frameA.va);
        frameA.va += rows, frameA.vb += rows, frameB.va += rows, frameB.vb += rows;
      }
    }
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
      const float h = std::fmin(life * a, p->maxStretchTime);
      const Vec3 tail = Vec3_Scale(q.velocity, h);
      const float tl = Vec3_Length(tail);
      if (tl > 0.0f) {
        const Vec3 dir = Vec3_Scale(tail, 1.0f / tl);
        Vec3 normal = Vec3_Cross(dir, camera.forward);
        const float nl = Vec3_Length(normal);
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
      const float cs = std::cos(angle), sn = std::sin(angle);
      const float xs[4] = {-sx, sx, sx, -sx}, ys[4] = {-sy, -sy, sy, sy};
      for (int k = 0; k < 4; ++k)
        corner[k] = PfxMadd(PfxMadd(at, x, xs[k] * cs - ys[k] * sn), y, xs[k] * sn + ys[k] * cs);
    }
    const float uA[4] = {frameA.ua, frameA.ub, frameA.ub, frameA.ua}, vA[4] = {frameA.va, frameA.va, frameA.vb, frameA.vb};
    const float uB[4] = {frameB.ua, frameB.ub, frameB.ub, frameB.ua}, vB[4] = {frameB.va, frameB.va, frameB.vb, frameB.vb};
    static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k) {
      ParticleVertex& v = out[6 * i + uint32_t(k)];
      const int c = kOrder[k];
      v.position[0] = corner[c].x;
      v.position[1] = corner[c].y;
      v.position[2] = corner[c].z;
      v.position[3] = weight;
      std::memcpy(v.colour, colour, sizeof colour);
      v.uv0[0] = uA[c];
      v.uv0[1] = vA[c];
      v.uv1[0] = uB[c];
      v.uv1[1] = vB[c];
      v.uv2[0] = size * p->softDepthScale * 2.0f;
      v.uv2[1] = 0.0f;
    }
  }
  (void)d;
}

void ParticleEmitter::Render() {
  const EmitterDef* d = EmitterDef_Find(definitionId);
  const ParticleDef* p = d ? ParticleDef_Find(d->particleDefId) : nullptr;
  if (!p || count == 0 || vertexCount == 0 || owner->colour == 0 || p->frames.texture == -1) return;
  Pfx_BindMaterial(p->frames.texture, p->frames.crossfadeFrames, p->softDepthScale, (p->flags & kParticleFog) != 0,
                   p->frames.blendMode, (owner->kind & kEffectSpawnSecondLayer) != 0);
  if (Pfx_Camera().valid) Pfx_DrawVertices(vertexStart, vertexCount, false, vertexCount / 6);
}
