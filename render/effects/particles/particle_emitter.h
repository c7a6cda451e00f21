// The particle emitter: births, ages, moves and removes the particles of one
// emitter definition ("FXST") whose particles look as one particle
// definition ("FXPT") says, and writes them as quads into the frame's
// particle vertex buffer (particle_renderer.h). One emitter per non-trail
// entry of an effect template; the instance steps it in the effect worker
// and draws it from its render layer on the main thread.
//
//   Fx_SetEmitterFactories(&ParticleEmitter_Create, &TrailEmitter_Create);   // Fx_Init
//
// Definitions are looked up by hash in every operation; a missing one makes
// the operation do nothing. Random draws come from the owning instance's
// own generator, so a run repeats for any number of workers.
#pragma once
#include <cstdint>

#include "render/effects/base/effect_instance.h"

struct EmitterDef;
struct ParticleDef;
class TrailEmitter;

struct Particle {
  Vec3 position;  // world space (camera-relative in layer 2)
  Vec3 velocity;
  float age;      // 0 at birth, 1 at death
  float random;   // [0, 1), drawn at birth
};
static_assert(sizeof(Particle) == 32, "a particle is 32 bytes");

// Emitter definition flags.
enum : uint32_t {
  kEmitterWind = 0x1,
  kEmitterGroundCollision = 0x2,
  kEmitterTimeScale = 0x8,
  kEmitterLocalSpace = 0x10,
  kEmitterBurst = 0x20,
  kEmitterNoise = 0x80,
  kEmitterSizeDrag = 0x100,
  kEmitterDrag = 0x200,
  kEmitterAccelerate = 0x400,
  kEmitterAttract = 0x800,
  kEmitterInheritVelocity = 0x1000,
  kEmitterDistanceActivation = 0x2000,
  kEmitterInstanceSpeedScale = 0x8000,
  kEmitterClearOnStop = 0x10000,
  kEmitterRotateWithEmitter = 0x20000,
  kEmitterRatePerVolume = 0x40000,
  kEmitterStillBounds = 0x80000,
  kEmitterRatePerArea = 0x100000,
};
// Particle definition flags used by the emitter and the vertex fill.
enum : uint32_t {
  kParticleStretched = 0x2,
  kParticleDirectionalFrames = 0x20,
  kParticleRandomFlipU = 0x80,
  kParticleRandomFlipV = 0x100,
  kParticleTumble = 0x200,
  kParticleRandomSpin = 0x400,
  kParticleFixedAngle = 0x8000,
  kParticleNearFade = 0x10000,
  kParticleFarFade = 0x100000,
  kParticleInstanceSizeScale = 0x200000,
  kParticleStatic = 0x4000000,
  kParticleFog = 0x8000000,
  kParticleSortClass1 = 0x10000000,
};

// The drag factor k(c, dt) = A / (w + A - w A), A = max(0, 1 - c / 30),
// w = 30 dt (0 when the denominator is not positive).
float Particles_DragFactor(float drag, float dt);

class ParticleEmitter : public EffectEmitter {
 public:
  ParticleEmitter(EffectInstance* owner, uint32_t definitionId);
  ~ParticleEmitter() override;
  void Place(const Vec3& at, const Matrix3& rotation, bool jump) override;
  bool IsLive() const override { return count > 0; }
  void Start() override;
  void SetPhase(float seconds) override;
  void Update(float dt, float duration, bool visible) override;
  void Stop(bool immediate) override;
  uint32_t GetSortKey(uint32_t entryIndex) override;
  void Render() override;
  void AccumulateBounds(Aabb* box, float duration) override;
  void Prewarm(float seconds) override;
  void EmitLights(std::vector<void*>* lights, uint32_t* index) override;
  bool GetRandomParticlePosition(Vec3* out, float secondsBack) override;
  // The volume, and the console's word when the limit had to be capped.
  void SetSpawnVolume(const FxTarget& volume) override;
  bool LinkParticleTrails(EffectEmitter* trails) override;

  // One birth `secondsBack` seconds into the past of the frame.
  void Spawn(float secondsBack, bool playSound);
  void RemoveParticle(uint32_t index);
  // The movement step over t seconds.
  void Integrate(const EmitterDef* d, const ParticleDef* p, float t);
  // Writes the quads of the live particles (six vertices each).
  void FillVertices(const ParticleDef* p);
  // The birth limit: round(maxParticles x shape scale), at most 16384
  // (`report`: a console message, once, when it had to be capped).
  uint32_t Limit(const EmitterDef* d, bool report = false) const;
  float ShapeScale(const EmitterDef* d) const;
  // A particle's lifetime in seconds.
  static float Lifetime(const ParticleDef* p, float random);

  EffectInstance* owner;
  FxTarget spawnVolume;
  Particle* particleArray = nullptr;  // owned
  uint32_t capacity = 0;
  uint32_t count = 0;
  float accumulator = 0.0f;
  float time = 0.0f;  // emitter time, 1 = one duration
  float activation = 0.0f;
  TrailEmitter* particleTrails = nullptr;  // not owned (the instance's trail emitter)
  uint32_t stateFlags = 0;                  // bit 0 emitting, bit 1 burst done
  uint32_t vertexStart = 0;
  uint32_t vertexCount = 0;  // written this frame (0: not drawn)
  float lastStep = 0.0f;
};

enum : uint32_t { kEmitterEmitting = 0x1, kEmitterBurstDone = 0x2 };

EffectEmitter* ParticleEmitter_Create(EffectInstance* owner, uint32_t definitionId);

// The view the worker's vertex fill reads, taken by Fx_KickWorker.
struct PfxCamera {
  bool valid = false;
  Vec3 position{0, 0, 0};
  Vec3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
};
void Pfx_SetCamera(const PfxCamera& camera);
const PfxCamera& Pfx_Camera();

// The particle count of the frame (every live particle of every emitter
// updated), for the frame trace.
uint32_t Pfx_FrameParticles();
void Pfx_ResetFrameParticles();
