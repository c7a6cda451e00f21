/*
 * Runs one emitter of an effect: it gives birth to particles, ages and moves them, and estimates
 * the space they can reach. Update is the centre: it advances the emitter's clock, drops dead
 * particles, calls Spawn for the births due, then Integrate, the trails and the vertices. Live
 * particles fill the front of one malloc'd array in slots 0 to count - 1, and a linked trail
 * emitter uses the same indices, so both must change together. Definitions are looked up by id in
 * each call, and random draws come from the owning instance.
 */
#include "render/effects/particles/particle_emitter.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/console.h"
#include "foundation/environment/affectors.h"
#include "foundation/spatial/spline.h"
#include "foundation/math/quat.h"
#include "render/effects/particles/fx_target_shape.h"
#include "render/effects/particles/particle_renderer.h"
#include "render/effects/particles/trail_emitter.h"
#include "foundation/time/clock.h"
#include "render/scene/world/noise.h"
#include "resources/effects/effect_definitions.h"

namespace {

constexpr float kPePi = 3.14159265358979f;

// Copied whole by Pfx_SetCamera and read in Update without a lock, so it must not be set while
// emitters are being updated on workers.
PfxCamera g_camera;
// Emitters on different threads add to this, hence the atomic. Relaxed order is enough because it
// is a plain tally that publishes no other data.
std::atomic<uint32_t> g_frameParticles{0};
// Latched by the first capped emitter and not cleared in this file, so the console gets one line
// rather than one per emitter.
std::atomic<bool> g_capReported{false};

// Draws advance the instance's generator, so adding, removing or reordering a draw changes the
// ones after it.
float PeDraw(EffectInstance* fx) { return Random_StepFloat01(&fx->random); }

float PeSample(const Curve& c, float t) { return Curve_SampleTable(&c, t); }
Vec3 PeSample3(const Vec3Curve& c, float t) {
  float v[3] = {0, 0, 0};
  Vec3Curve_SampleTable(&c, v, t);
  return Vec3{v[0], v[1], v[2]};
}
float PeClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
Vec3 PeMadd(const Vec3& a, const Vec3& b, float s) { return Vec3{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s}; }

bool PeDefinitions(uint32_t id, const EmitterDef** d, const ParticleDef** p) {
  *d = EmitterDef_Find(id);
  *p = *d ? ParticleDef_Find((*d)->particleDefId) : nullptr;
  // On failure either pointer may be null, so callers must test the result before using them.
  return *d && *p;
}

}  // namespace

float Particles_DragFactor(float drag, float dt) {
  // a is the share of speed kept over 1/30 s, and w counts such steps in dt. Drag 15 gives a =
  // 0.5: one step yields 0.5 / 1 = 0.5, two steps 0.5 / 1.5 = 0.33. Drag of 30 or more gives 0,
  // which the denominator test also covers when dt is 0.
  const float a = std::fmax(0.0f, 1.0f - drag / 30.0f);
  const float w = 30.0f * dt;
  const float denominator = w + a - w * a;
  return denominator > 0.0f ? a / denominator : 0.0f;
}

void Pfx_SetCamera(const PfxCamera& camera) { g_camera = camera; }
const PfxCamera& Pfx_Camera() { return g_camera; }
uint32_t Pfx_FrameParticles() { return g_frameParticles.load(std::memory_order_relaxed); }
void Pfx_ResetFrameParticles() { g_frameParticles.store(0, std::memory_order_relaxed); }

EffectEmitter* ParticleEmitter_Create(EffectInstance* owner, uint32_t definitionId) {
  // The caller owns the new emitter.
  return new ParticleEmitter(owner, definitionId);
}

ParticleEmitter::ParticleEmitter(EffectInstance* owner, uint32_t definitionId)
    : EffectEmitter(definitionId), owner(owner) {
  if (const EmitterDef* d = EmitterDef_Find(definitionId)) {
    // Starting with the full fade time lets a distance-activated emitter emit from its first
    // update instead of having to earn it.
    activation = d->activeFadeTime;
    stateFlags = kEmitterEmitting;
  }
}

// The array comes from malloc and particles are shifted with memmove, so Particle has to stay
// trivially copyable, with nothing to destroy.
ParticleEmitter::~ParticleEmitter() { std::free(particleArray); }

float ParticleEmitter::Lifetime(const ParticleDef* p, float random) {
  float life = p->lifetime;
  if (p->flags & kParticleDefRandomLifetime) {
    // Uses the digits after the first of the particle's stored random, so repeated calls agree for
    // one particle. With 0.37, tens is 3.7 and the fraction 0.7; lifetime 2 and variance 1 then
    // give 2.7 seconds.
    const float tens = random * 10.0f;
    life += (tens - std::floor(tens)) * p->lifetimeVariance;
  }
  return life;
}

float ParticleEmitter::ShapeScale(const EmitterDef* d) const {
  // Area takes precedence if both flags are set. The factor scales the rate in Update as well as
  // the particle limit.
  if (d->flags & kEmitterRatePerArea) return FxTarget_Area(spawnVolume);
  if (d->flags & kEmitterRatePerVolume) return FxTarget_Volume(spawnVolume);
  return 1.0f;
}

uint32_t ParticleEmitter::Limit(const EmitterDef* d, bool report) const {
  // Both the definition's limit and the scaled one size the particle array:
  // neither may pass the frame's quad capacity.
  const double scaled = std::round(double(std::min<uint32_t>(d->maxParticles, kPfxMaxParticles)) * ShapeScale(d));
  const bool capped = d->maxParticles > kPfxMaxParticles || scaled > double(kPfxMaxParticles);
  if (capped && report && !g_capReported.exchange(true))
    Console_PrintfNarrow("Effects: emitter %08x asks for more than %u particles; capped", definitionId,
                         kPfxMaxParticles);
  // Written as a negated test so that a NaN scale also ends at 0. The range check below comes
  // before the cast because converting an oversized double to uint32_t is undefined. A maximum of
  // 40 on an area of 2.5 gives 100, if the cap allows it.
  if (!(scaled > 0.0)) return 0;
  return scaled > double(kPfxMaxParticles) ? kPfxMaxParticles : uint32_t(scaled);
}

void ParticleEmitter::SetSpawnVolume(const FxTarget& volume) {
  spawnVolume = volume;
  // Told once, on the thread that starts effects (births run on workers).
  if (const EmitterDef* d = EmitterDef_Find(definitionId)) Limit(d, true);
}

void ParticleEmitter::Place(const Vec3& at, const Matrix3& newRotation, bool jump) {
  const EmitterDef* d = EmitterDef_Find(definitionId);
  // Particle positions are in world space, so a normal move leaves them behind. They are carried
  // along on a jump or when the emitter is in local space.
  if (d && (jump || (d->flags & kEmitterLocalSpace)) && count > 0) {
    if (d->flags & kEmitterRotateWithEmitter) {
      // The transpose undoes the old rotation, then the new one is applied about the new position.
      // An offset of one unit along x becomes one along y after a quarter turn about z, and
      // velocities turn the same way.
      const Matrix3 back = Matrix3_Transpose(rotation);
      for (uint32_t i = 0; i < count; ++i) {
        Particle& q = particleArray[i];
        q.position = Vec3_Add(Matrix3_MulVec3(newRotation, Matrix3_MulVec3(back, Vec3_Sub(q.position, position))), at);
        q.velocity = Matrix3_MulVec3(newRotation, Matrix3_MulVec3(back, q.velocity));
      }
    } else {
      const Vec3 delta = Vec3_Sub(at, position);
      for (uint32_t i = 0; i < count; ++i) particleArray[i].position = Vec3_Add(particleArray[i].position, delta);
    }
  }
  // Has to come last: the code above needs the old position and rotation to work out the change.
  EffectEmitter::Place(at, newRotation, jump);
}

void ParticleEmitter::Start() {
  EffectEmitter::Start();
  // Without clearing this bit a restarted burst emitter would stay silent, as Update fires a burst
  // once per start.
  stateFlags &= ~kEmitterBurstDone;
  time = 0.0f;
  vertexStart = 0;
}

void ParticleEmitter::SetPhase(float seconds) {
  const EmitterDef* d = EmitterDef_Find(definitionId);
  if (!d) return;
  // The clock runs as a fraction of the duration: 3 seconds into 12 gives 0.25. A zero duration
  // gives 1, where emission is over.
  time = d->duration > 0.0f ? seconds / d->duration : 1.0f;
  phase = time;
}

void ParticleEmitter::Stop(bool immediate) {
  EffectEmitter::Stop(immediate);
  const EmitterDef* d = EmitterDef_Find(definitionId);
  if (!d) return;
  if (immediate || (d->flags & kEmitterClearOnStop)) {
    // Dropping the count is enough to kill the particles; the array itself is kept for now. The
    // trail emitter's live count has to follow, as its trails are matched to particles by index.
    count = 0;
    if (particleTrails) TrailEmitter_SetLiveCount(particleTrails, 0);
  }
}

bool ParticleEmitter::LinkParticleTrails(EffectEmitter* trails) {
  const EmitterDef* d = EmitterDef_Find(definitionId);
  TrailEmitter* t = TrailEmitter_From(trails);
  if (!d || !t || !TrailDef_Find(t->definitionId)) return false;
  // The trails are sized by the same limit as the particles, one slot for each. That limit can
  // depend on the spawn volume, so the volume should be set before linking.
  TrailEmitter_BindToParticles(t, Limit(d));
  particleTrails = t;
  return true;
}

void ParticleEmitter::RemoveParticle(uint32_t index) {
  if (index >= count) return;
  // Shifts the later particles down instead of swapping in the last, which keeps their order.
  // Removing index 1 of 4 moves 2 and 3 to 1 and 2; the matching trail goes to the end so the
  // indices still agree.
  std::memmove(particleArray + index, particleArray + index + 1, (count - index - 1) * sizeof(Particle));
  --count;
  if (particleTrails) TrailEmitter_MoveTrailToEnd(particleTrails, index);
}

void ParticleEmitter::Update(float dt, float /*duration*/, bool visible) {
  // Cleared before the early return, so an emitter that cannot run does not keep last frame's
  // vertices.
  vertexCount = 0;
  const EmitterDef* d;
  const ParticleDef* p;
  if (!PeDefinitions(definitionId, &d, &p) || d->duration == 0.0f) return;
  float t = dt;
  if (d->flags & kEmitterTimeScale) t *= d->timeScale;
  // Spawn divides the owner's displacement by this step to get the emitter's velocity, so it must
  // be set before the births.
  lastStep = t;
  time += t / d->duration;
  phase = time;
  if (d->flags & kEmitterDistanceActivation) {
    const PfxCamera& camera = g_camera;
    if (camera.valid) {
      const float distance = Vec3_Length(Vec3_Sub(camera.position, position));
      // A timer that fills while the camera is between the near and far distance and drains
      // outside. It uses the raw dt, not the scaled step.
      activation += (d->activeNear < distance && distance < d->activeFar) ? dt : -dt;
      // Emission stops when the timer is empty and resumes only once it passes the full fade time,
      // so it does not flicker at the border. The clamp has to follow these tests: clamped first,
      // the timer could never exceed the fade time and emission would not resume.
      if ((stateFlags & kEmitterEmitting) && !(activation > 0.0f))
        stateFlags &= ~kEmitterEmitting;
      else if (!(stateFlags & kEmitterEmitting) && activation > d->activeFadeTime)
        stateFlags |= kEmitterEmitting;
      activation = std::fmin(std::fmax(activation, 0.0f), d->activeFadeTime);
    }
  }
  // Taken before ageing and births, for the release of the array at the end.
  const bool wasEmpty = count == 0;
  // Ageing, keeping birth order.
  for (uint32_t i = 0; i < count;) {
    Particle& q = particleArray[i];
    const float life = Lifetime(p, q.random);
    // Age is a fraction of the life: a 0.1 s step on a 2 s life adds 0.05. A life of zero adds
    // nothing, which avoids the division.
    q.age += life > 0.0f ? t / life : 0.0f;
    if (q.age > 1.0f) {
      if ((p->flags & kParticleStatic) &&
          ((p->flags & kParticleDefRandomLifetime) || owner->state != kEffectEnding)) {
        // A static particle starts over instead of dying while its owner is not ending.
        q.age = 0.0f;
      } else {
        RemoveParticle(i);
        // No increment here: the next particle has just moved into slot i.
        continue;
      }
    }
    ++i;
  }
  // Emission.
  if (time < 1.0f && (stateFlags & kEmitterEmitting) && (visible || p->spawnSound != 0)) {
    if (!(d->flags & kEmitterBurst)) {
      const float r = PeSample(d->rate, time) * ShapeScale(d) * owner->emissionScale;
      if (r > 0.0f) {
        accumulator += r * t;
        // A frame can owe no more births than the limit allows.
        const float most = float(kPfxMaxParticles);
        if (accumulator > most) accumulator = most;
        while (accumulator >= 1.0f) {
          accumulator -= 1.0f;
          // The remainder over the rate is how long ago this birth was due. At 20 per second and a
          // 0.125 s step, 2.5 births are owed: the first is 0.075 s old, the second 0.025 s, and
          // 0.5 carries over to the next update.
          Spawn(accumulator / r, true);
        }
      }
    } else if (!(stateFlags & kEmitterBurstDone)) {
      stateFlags |= kEmitterBurstDone;
      const uint32_t limit = Limit(d);
      // The number is fixed before the loop, so a birth refused by the spawn chance is not tried
      // again and the burst comes out smaller.
      for (uint32_t n = count < limit ? limit - count : 0; n > 0; --n) Spawn(t, true);
    }
  }
  // Unseen particles age but do not move. Trail points are added after the move so that they match
  // the positions drawn.
  if (visible && count > 0) {
    Integrate(d, p, t);
    if (particleTrails) {
      for (uint32_t i = 0; i < count; ++i) {
        TrailEmitter_AddParticlePoint(particleTrails, i, particleArray[i].position);
        TrailEmitter_RenderTrail(particleTrails, i);
      }
    }
    FillVertices(p);
  }
  g_frameParticles.fetch_add(count, std::memory_order_relaxed);
  // Freed only if the emitter was empty at the start of this update as well, so one whose last
  // particle has just died keeps its array for another update instead of freeing and allocating in
  // turn.
  if (particleArray && wasEmpty && count == 0) {
    std::free(particleArray);
    particleArray = nullptr;
    capacity = 0;
  }
}

// m is how many seconds ago the birth was due; the particle is set up as if it had lived that long
// already. Each early return simply loses the birth.
void ParticleEmitter::Spawn(float m, bool playSound) {
  const EmitterDef* d;
  const ParticleDef* p;
  if (owner->state != kEffectActive || !PeDefinitions(definitionId, &d, &p)) return;
  // The chance is drawn before the limit is tested, so a birth refused for lack of room still
  // advances the generator.
  if (PeSample(d->spawnChance, time) < PeDraw(owner)) return;
  const uint32_t limit = Limit(d);
  if (count >= limit) return;
  const Vec3 emitterVelocity = lastStep > 0.0f ? Vec3_Scale(owner->displacement, 1.0f / lastStep) : Vec3{0, 0, 0};
  Vec3 start = position;
  // A valid index makes a particle of another emitter the starting point. If that emitter is
  // missing, is this one or has no particle to offer, there is no birth; an index out of range
  // keeps the emitter's own position.
  const int32_t source = d->sourceEmitterIndex;
  if (source >= 0 && size_t(source) < owner->emitters.size()) {
    EffectEmitter* from = owner->emitters[size_t(source)];
    if (!from || from == this || !from->GetRandomParticlePosition(&start, m)) return;
  }
  // The curves are read at the moment of birth, not now: time 0.5, m 0.1 and duration 2 give 0.45.
  // Births from before the start are clamped to 0.
  const float b = PeClamp01(time - m / d->duration);
  if (!particleArray) {
    particleArray = static_cast<Particle*>(std::malloc(sizeof(Particle) * limit));
    if (!particleArray) return;
    capacity = limit;
  }
  // The limit may have grown since the array was allocated; this test keeps the write inside the
  // array.
  if (count >= capacity) return;
  // Moves the start back to where the emitter was at the birth: at 10 units per second and m 0.05,
  // half a unit behind. Without it, births of one frame would bunch at the current position.
  if (!(d->flags & kEmitterLocalSpace)) start = PeMadd(start, emitterVelocity, -m);
  Vec3 offset = FxTarget_SamplePoint(spawnVolume, &owner->random);
  if (spawnVolume.flags & kFxTargetOriented) offset = Matrix3_MulVec3(rotation, offset);
  start = Vec3_Add(start, offset);
  if (p->spawnSound != 0 && playSound) Fx_QueueSound(p->spawnSound, start);
  // The variance only lowers the speed: 10 with variance 0.2 and a draw of 0.5 gives 9.
  float speed = PeSample(d->speed, b) * (1.0f - PeDraw(owner) * PeSample(d->speedVariance, b));
  if (d->drag > 0.0f) {
    // Applies the drag the particle would have felt during the m seconds already lived.
    if (d->flags & kEmitterDrag) speed *= Particles_DragFactor(d->drag, m);
    if (d->flags & kEmitterSizeDrag) speed *= Particles_DragFactor(d->drag * PeSample(p->size, 0.0f), m);
  }
  if (d->flags & kEmitterInstanceSpeedScale) speed *= owner->speedScale;
  const Vec3 spread = PeSample3(d->spread, b), direction = PeSample3(d->direction, b);
  // Direction and spread are in half turns, the spread going to both sides. A draw of 0.75 with
  // spread 0.2 adds 0.1 pi, or 18 degrees.
  const float ax = (PeDraw(owner) * 2.0f * kPePi - kPePi) * spread.x + direction.x * kPePi;
  const float ay = (PeDraw(owner) * 2.0f * kPePi - kPePi) * spread.y + direction.y * kPePi;
  const float az = (PeDraw(owner) * 2.0f * kPePi - kPePi) * spread.z + direction.z * kPePi;
  Quat qxy, qz, q;
  Quat_FromEuler(&qxy, Vec3{ax, ay, 0.0f});
  Quat_FromEuler(&qz, Vec3{0.0f, 0.0f, az});
  Quat_Mul(qz, &q, qxy);
  Vec3 velocity;
  // The speed lies along the local z axis; the drawn angles turn it first and the emitter's
  // rotation second.
  Quat_RotateVec3(q, &velocity, Vec3{0.0f, 0.0f, speed});
  velocity = Matrix3_MulVec3(rotation, velocity);
  if (d->flags & kEmitterInheritVelocity) velocity = PeMadd(velocity, emitterVelocity, d->inheritVelocity);
  Particle& n = particleArray[count];
  // Kept with the particle, because Lifetime must return the same value for it at each later
  // ageing.
  n.random = PeDraw(owner);
  const float life = Lifetime(p, n.random);
  // The clamp keeps a birth older than its whole life at age 1, so the next ageing deals with it
  // as usual.
  n.age = life > 0.0f ? std::fmin(m / life, 1.0f) : 0.0f;
  n.velocity = velocity;
  // Done before the catch-up move below, so the trail begins at the birth point. The index is the
  // slot about to be filled, as count has not gone up yet.
  if (particleTrails) TrailEmitter_ResetParticleTrail(particleTrails, count, start);
  if (!(p->flags & kParticleStatic)) {
    start = PeMadd(start, velocity, m);
    if (d->flags & kEmitterAccelerate) {
      const Vec3 g{d->accelDirection[0], d->accelDirection[1], d->accelDirection[2]};
      // The distance covered under constant acceleration, a * m * m / 2.
      start = PeMadd(start, g, PeSample(d->acceleration, b) * 0.5f * m * m);
    }
  }
  n.position = start;
  ++count;
}

void ParticleEmitter::Integrate(const EmitterDef* d, const ParticleDef* p, float t) {
  if (p->flags & kParticleStatic) return;
  // With a zero step nobody moves, and the test below would take that for the end of the path and
  // kill the particles.
  if (owner->path && t > 0.0f) {
    // Riding the instance's path: each particle sits where its speed has
    // carried it along the path over its age; one that no longer moves has
    // reached the end and dies at the next ageing.
    for (uint32_t i = 0; i < count; ++i) {
      Particle& q = particleArray[i];
      const float speed = Vec3_Length(q.velocity);
      Vec3 at = q.position;
      // Distance is life times age times speed: 4 s at age 0.25 and speed 3 gives 3 units. The
      // velocity is only turned afterwards, its length kept, because the next update reads the
      // speed from it again.
      Spline_PointAtDistance(owner->path, Lifetime(p, q.random) * q.age * speed, &at);
      const Vec3 move = Vec3_Sub(at, q.position);
      const float moved = Vec3_Length(move);
      if (moved > 0.0f) {
        q.velocity = Vec3_Scale(move, speed / moved);
      } else {
        q.age = 1.0f;
      }
      q.position = at;
    }
    return;
  }
  // Positions move with the velocity from the previous update; the forces below change the
  // velocity for the next one.
  for (uint32_t i = 0; i < count; ++i) particleArray[i].position = PeMadd(particleArray[i].position, particleArray[i].velocity, t);
  if ((d->flags & kEmitterGroundCollision) && (owner->flags & kEffectPlaneValid)) {
    const Vec3 plane = owner->planePoint, normal = owner->planeNormal;
    for (uint32_t i = 0; i < count; ++i) {
      Particle& q = particleArray[i];
      const float depth = Vec3_Dot(normal, Vec3_Sub(q.position, plane));
      if (depth >= 0.0f) continue;
      // Mirrors the particle to the other side of the plane: 0.2 below ends 0.2 above. This relies
      // on a unit normal.
      q.position = PeMadd(q.position, normal, -2.0f * depth);
      const float vn = Vec3_Dot(normal, q.velocity);
      const Vec3 tangential = PeMadd(q.velocity, normal, -vn);
      // Only a particle still going into the plane is reflected, so one already leaving is not
      // turned back. With bounce 0.5, a normal speed of -4 gains 6 and leaves at 2. Friction then
      // takes friction * t of the sliding part, measured before the bounce.
      if (vn < 0.0f) q.velocity = PeMadd(q.velocity, normal, -(d->bounce + 1.0f) * vn);
      q.velocity = PeMadd(q.velocity, tangential, -d->friction * t);
    }
  }
  Vec3 attractor;
  // Attraction replaces the constant acceleration when the owner can supply a position; otherwise
  // the branch below still applies.
  if ((d->flags & kEmitterAttract) && owner->GetPosition(&attractor)) {
    for (uint32_t i = 0; i < count; ++i) {
      Particle& q = particleArray[i];
      const Vec3 toward = Vec3_Sub(attractor, q.position);
      const float distance = Vec3_Length(toward);
      // Dividing by the distance makes the pull independent of how far the attractor is; a
      // particle exactly on it has no direction and is skipped.
      if (distance > 0.0f)
        q.velocity = PeMadd(q.velocity, toward, Curve_Evaluate(&d->acceleration, q.age) * t / distance);
    }
  } else if (d->flags & kEmitterAccelerate) {
    const Vec3 g{d->accelDirection[0], d->accelDirection[1], d->accelDirection[2]};
    for (uint32_t i = 0; i < count; ++i)
      particleArray[i].velocity = PeMadd(particleArray[i].velocity, g, PeSample(d->acceleration, particleArray[i].age) * t);
  }
  if (d->flags & kEmitterNoise) {
    const float clock = GameClock_Time();
    for (uint32_t i = 0; i < count; ++i) {
      Particle& q = particleArray[i];
      Vec3 v{0, 0, 0};
      // Position and game time both feed the noise, so near particles get similar pushes that
      // change over time.
      Noise_PerlinVector(Vec3_Scale(q.position, d->noiseFrequency), clock, &v);
      q.velocity = PeMadd(q.velocity, v, PeSample(d->noise, q.age) * t);
    }
  }
  const Vec3 wind = (d->flags & kEmitterWind) ? Vec3_Scale(Fx_Wind(), d->windFactor) : Vec3{0, 0, 0};
  if (!(d->flags & kEmitterSizeDrag)) {
    if (d->flags & kEmitterDrag) {
      // Drag draws the velocity towards the wind rather than to rest: wind 2, velocity 10 and k
      // 0.5 give 6. Without the wind flag the wind is zero and this is plain slowing.
      const float k = Particles_DragFactor(d->drag, t);
      for (uint32_t i = 0; i < count; ++i)
        particleArray[i].velocity = PeMadd(wind, Vec3_Sub(particleArray[i].velocity, wind), k);
    } else if (d->flags & kEmitterWind) {
      // Without drag the wind shifts the position and leaves the velocity alone, so it does not
      // build up.
      for (uint32_t i = 0; i < count; ++i) particleArray[i].position = PeMadd(particleArray[i].position, wind, t);
    }
  } else {
    const float sizeScale = (p->flags & kParticleInstanceSizeScale) ? owner->scale : 1.0f;
    for (uint32_t i = 0; i < count; ++i) {
      Particle& q = particleArray[i];
      // Larger particles are slowed more; the size is read at the current age, so the factor is
      // worked out per particle.
      const float k = Particles_DragFactor(d->drag * PeSample(p->size, q.age) * sizeScale, t);
      q.velocity = PeMadd(wind, Vec3_Sub(q.velocity, wind), k);
    }
  }
}

void ParticleEmitter::Prewarm(float seconds) {
  const EmitterDef* d;
  const ParticleDef* p;
  if (!PeDefinitions(definitionId, &d, &p) || !(stateFlags & kEmitterEmitting)) return;
  // Births further back than the longest life would be dead by now, so this bounds how far back to
  // go.
  const float longest = p->lifetime + ((p->flags & kParticleDefRandomLifetime) ? p->lifetimeVariance : 0.0f);
  auto batch = [&](float offset, float window) {
    const float r = PeSample(d->rate, time) * owner->emissionScale;
    if (!(r > 0.0f)) return;
    // Replaces the accumulator rather than adding to it. At rate 10 and a window of 2 s it is 20,
    // giving births aged 1.9 s down to 0. They are made without sounds.
    accumulator = std::fmin(std::fmin(longest, window) * r, float(kPfxMaxParticles));
    while (accumulator >= 1.0f) {
      accumulator -= 1.0f;
      Spawn(accumulator / r + offset, false);
    }
  };
  if (seconds <= d->duration) {
    // The whole stretch fits in one run of the emitter, so a single batch covers it.
    batch(0.0f, longest);
    return;
  }
  float offset = 0.0f;
  do {
    // Here the effect repeats with a pause, so each earlier cycle gets its own batch, older by one
    // period. With seconds 5, duration 2 and a longest life of 12 the offsets are 0, 5 and 10.
    batch(offset, d->duration);
    offset += seconds;
  } while (offset < longest);
}

bool ParticleEmitter::GetRandomParticlePosition(Vec3* out, float secondsBack) {
  // The test for zero also protects the modulo below.
  if (count == 0 || !out) return false;
  // Advances the instance's generator. The position returned is carried back along the velocity,
  // to suit a birth that was due secondsBack ago.
  const Particle& q = particleArray[(Random_Step(&owner->random) >> 1) % count];
  *out = PeMadd(q.position, q.velocity, -secondsBack);
  return true;
}

void ParticleEmitter::EmitLights(std::vector<void*>* lights, uint32_t* index) {
  const EffectTemplate* t = owner->effectTemplate;
  FxBackend* backend = FxBackend_Get();
  if (!t || !lights || !index) return;
  for (uint32_t i = 0; i < count; ++i) {
    // The index is the caller's cursor into the shared list and moves on for each light written.
    // The list grows within its reserved capacity and is not reallocated; a light obtained when it
    // is full goes straight back to the backend.
    if (*index >= lights->size()) {
      void* light = backend->LightsAllowed() ? backend->AllocateLight() : nullptr;
      if (lights->size() < lights->capacity()) lights->push_back(light);
      else if (light) backend->ReleaseLight(light);
    }
    if (*index >= lights->size() || !(*lights)[*index]) continue;
    const Particle& q = particleArray[i];
    FxBackend::LightValues v{};
    float colour[4] = {0, 0, 0, 0};
    Vec4Curve_SampleTable(&t->lightColour, colour, q.age);
    v.colour[0] = colour[0];
    v.colour[1] = colour[1];
    v.colour[2] = colour[2];
    v.radius = Curve_SampleTable(&t->lightRadius, q.age);
    v.position = q.position;
    v.parameter1 = t->lightParameter1;
    v.parameter2 = t->lightParameter2;
    v.parameter3 = t->lightParameter3;
    // A falloff of 0.75 is written as 4; a value of 1 would divide by zero.
    v.falloff = 1.0f / (1.0f - t->lightFalloff);
    v.shadow = (t->flags & kFxTemplateLightShadow) != 0;
    backend->WriteLight((*lights)[*index], v);
    ++*index;
  }
}

uint32_t ParticleEmitter::GetSortKey(uint32_t entryIndex) {
  const EmitterDef* d;
  const ParticleDef* p;
  // Without both definitions there is no blend mode or texture to sort by, so the base class's key
  // is used.
  if (!PeDefinitions(definitionId, &d, &p)) return EffectEmitter::GetSortKey(entryIndex);
  return Fx_RenderSortKey(position, p->frames.blendMode, uint32_t(p->frames.texture),
                          (p->flags & kParticleSortClass1) != 0, entryIndex);
}

// ---- bounds ----------------------------------------------------------------

namespace {

// Life fraction up to the last sample above `threshold` (the last sample
// itself is tested against 0).
float PeLiveFraction(const float* samples, uint32_t n, uint32_t stride, float threshold) {
  // No samples means no limit on the life. For samples 1, 0.5, 0, 0, 0 the last one above 0 is
  // index 1, and the result is 2 / 4 = 0.5: the stretch up to the next sample still counts. The
  // stride lets one component of a packed curve be tested.
  if (n == 0) return 1.0f;
  if (samples[(n - 1) * stride] > 0.0f) return 1.0f;
  if (n == 1) return 0.0f;
  for (uint32_t j = n - 1; j-- > 0;)
    if (samples[j * stride] > threshold) return float(j + 1) / float(n - 1);
  return 0.0f;
}

}  // namespace

void ParticleEmitter::AccumulateBounds(Aabb* box, float seconds) {
  const EmitterDef* d;
  const ParticleDef* p;
  if (!box || !PeDefinitions(definitionId, &d, &p)) return;
  // The part of the emitter's run reached within the given seconds; the birth curves are searched
  // only that far.
  const float upTo = d->duration > 0.0f ? std::fmin(seconds / d->duration, 1.0f) : 1.0f;
  // 1. The spawn volume around the emitter.
  Aabb volume{0, 0, 0, 0, 0, 0};
  if (FxTarget_Extent(spawnVolume, &volume) && (spawnVolume.flags & kFxTargetOriented) &&
      (spawnVolume.kind == kFxTargetBox || spawnVolume.kind == kFxTargetEllipsoid)) {
    Aabb turned;
    Aabb_Transform(&turned, volume, rotation, false);
    volume = turned;
  }
  // 2. Speed and angle bounds of the birth.
  float speedBound, ax, ay;
  if (d->flags & kEmitterBurst) {
    // A burst does not follow the birth curves over time, so their first samples stand for all its
    // births.
    speedBound = d->speed.sampleCount ? d->speed.samples[0] : 0.0f;
    const float* dir = d->direction.sampleCount ? d->direction.samples : nullptr;
    const float* spr = d->spread.sampleCount ? d->spread.samples : nullptr;
    ax = std::fmin(1.0f, (dir ? std::fabs(dir[0]) : 0.0f) + (spr ? std::fabs(spr[0]) : 0.0f));
    ay = std::fmin(1.0f, (dir ? std::fabs(dir[1]) : 0.0f) + (spr ? std::fabs(spr[1]) : 0.0f));
  } else {
    speedBound = Curve_MaxUpTo(&d->speed, upTo);
    float dx, dy, sx, sy;
    Vec3Curve_MaxAbsXY(&d->direction, upTo, &dx, &dy);
    Vec3Curve_MaxAbsXY(&d->spread, upTo, &sx, &sy);
    ax = std::fmin(1.0f, dx + sx);
    ay = std::fmin(1.0f, dy + sy);
  }
  speedBound = std::fmax(speedBound, 0.0f);
  // 3. The longest visible life.
  const float life = p->lifetime + ((p->flags & kParticleDefRandomLifetime) ? p->lifetimeVariance : 0.0f);
  const float fs = PeLiveFraction(p->size.samples, p->size.sampleCount, 1, 0.0f);
  const float fc = p->colour.sampleCount ? PeLiveFraction(p->colour.samples + 3, p->colour.sampleCount, 4, 0.039215688f)
                                         : 1.0f;
  // Seconds until a particle is gone from sight by size or by alpha, whichever is first: a life of
  // 4 with fractions 0.5 and 0.75 gives 2. A trail can outlast its particle, so it may raise this.
  float n = std::fmin(fs, fc) * life;
  if (particleTrails) n = std::fmax(n, TrailEmitter_ParticleTrailLife(particleTrails, life));
  // 4. Travel.
  float travel = n * speedBound;
  float b = 1.0f;
  bool dragged = false;
  const float smallestSize = Curve_MinUpTo(&p->size, 1.0f);
  if (d->drag > 0.0f && (d->flags & kEmitterDrag)) {
    b = std::fmax(0.0f, 1.0f - d->drag / 30.0f);
    dragged = true;
  } else if ((d->flags & kEmitterSizeDrag) && smallestSize > 0.0f) {
    b = std::fmax(0.0f, 1.0f - d->drag * smallestSize / 30.0f);
    dragged = true;
  }
  // The sum of a speed that shrinks by b every 1/30 s over n seconds. Speed 10, b 0.5 and n 1 give
  // about 0.48 units instead of 10. The test b < 1 matters because the logarithm of 1 is 0.
  if (dragged && b < 1.0f) travel = b > 0.0f ? speedBound * (std::pow(b, 30.0f * n) - 1.0f) / (30.0f * std::log(b)) : 0.0f;
  Aabb local = volume;
  const bool still = (d->flags & kEmitterStillBounds) || (p->flags & kParticleStatic);
  if (!still) {
    // 5. The travel box along the emitter's z axis.
    const float widest = std::fmax(ax, ay);
    // Past a quarter turn particles can also go backwards: 0.75 of a half turn reaches -0.71 of
    // the travel.
    const float nearSide = widest > 0.5f ? std::cos(widest * kPePi) * travel : 0.0f;
    // The angle stops at a quarter turn, where the sine peaks; beyond it the sine would fall and
    // the box shrink. Turning about y moves particles along x, hence the crossed names.
    const float sx = std::sin(std::fmin(ay, 0.5f) * kPePi) * travel, sy = std::sin(std::fmin(ax, 0.5f) * kPePi) * travel;
    // The z spin of a birth turns x into y: both sides take the wider.
    const float side = std::fmax(sx, sy);
    Aabb travelBox{-side, side, -side, side, std::fmin(nearSide, 0.0f), travel};
    Aabb turned;
    Aabb_Transform(&turned, travelBox, rotation, false);
    // Adding the corners gives room for the full travel from any point of the spawn volume.
    local = Aabb{local.minX + turned.minX, local.maxX + turned.maxX, local.minY + turned.minY,
                 local.maxY + turned.maxY, local.minZ + turned.minZ, local.maxZ + turned.maxZ};
    // 6. Acceleration and attraction.
    if (d->flags & (kEmitterAccelerate | kEmitterAttract)) {
      const float a = Curve_MinUpTo(&d->acceleration, 1.0f), big = Curve_MaxUpTo(&d->acceleration, 1.0f);
      // Displacement from rest, a * n * n / 2, for the weakest and the strongest acceleration: -10
      // over 2 s gives -20.
      float vn = n * n / 2.0f * a, vp = n * n / 2.0f * big;
      if (dragged && b > 0.0f && b < 1.0f) {
        // With drag the speed levels off: x seconds of plain acceleration, then a steady x * a for
        // the rest. A life no longer than x keeps the values above.
        const float x = (b / 30.0f) / (1.0f - b);
        if (n > x) {
          if (a < 0.0f) vn = x * a * (n - x) + x * x * a / 2.0f;
          if (big > 0.0f) vp = x * big * (n - x) + x * x * big / 2.0f;
        }
      }
      if (d->flags & kEmitterAccelerate) {
        const float* g = d->accelDirection;
        float* lo[3] = {&local.minX, &local.minY, &local.minZ};
        float* hi[3] = {&local.maxX, &local.maxY, &local.maxZ};
        for (int k = 0; k < 3; ++k) {
          // Both extremes are tried on each axis, since a negative direction component turns a
          // positive value into a move towards the minimum.
          for (float v : {vn < 0.0f ? vn : 0.0f, vp > 0.0f ? vp : 0.0f}) {
            const float move = g[k] * v;
            if (move < 0.0f) *lo[k] += move;
            if (move > 0.0f) *hi[k] += move;
          }
        }
      } else {
        // The attractor may lie on any side, so the box grows equally all round.
        const float grow = std::fmax(-vn, vp);
        local = Aabb{local.minX - grow, local.maxX + grow, local.minY - grow, local.maxY + grow, local.minZ - grow,
                     local.maxZ + grow};
      }
    }
  }
  // 7. Noise; 8. wind.
  float grow = 0.0f;
  if (d->flags & kEmitterNoise) grow += 0.05f * n * n * Curve_MaxUpTo(&d->noise, 1.0f);
  if (d->flags & kEmitterWind) {
    // The wind's extent box (per axis the smallest and largest component
    // of the active wind vectors; it always holds the origin) over the life.
    const Aabb& w = Wind_ExtentBox();
    local.minX += std::fmin(w.minX, 0.0f) * n;
    local.maxX += std::fmax(w.maxX, 0.0f) * n;
    local.minY += std::fmin(w.minY, 0.0f) * n;
    local.maxY += std::fmax(w.maxY, 0.0f) * n;
    local.minZ += std::fmin(w.minZ, 0.0f) * n;
    local.maxZ += std::fmax(w.maxZ, 0.0f) * n;
  }
  // 9. The particles' own size.
  grow += std::fmax(Curve_MaxUpTo(&p->size, 1.0f), 0.0f);
  // Up to here the box was relative to the emitter; now it gets the margin on all sides and the
  // position.
  Aabb world{local.minX - grow + position.x, local.maxX + grow + position.x, local.minY - grow + position.y,
             local.maxY + grow + position.y, local.minZ - grow + position.z, local.maxZ + grow + position.z};
  // Adds to the caller's box, so several emitters can be gathered in one.
  Aabb_AddBox(box, world);
}
