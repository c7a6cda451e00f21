// Particle emitters on a fixed step and seed: births (burst, continuous,
// refused), ageing, movement (drag, ground plane), the particle limit, the
// bounds every particle stays in, the quads they become and the material
// they draw with; trails: capacity, spacing, width.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "foundation/environment/affectors.h"
#include "foundation/spatial/spline.h"
#include "render/effects/particles/particle_emitter.h"
#include "render/effects/particles/particle_renderer.h"
#include "render/effects/particles/trail_emitter.h"
#include "resources/effects/effect_definitions.h"
#include "resources/effects/fx_templates.h"
#include "tools/effect_chunk_writer.h"

namespace {

// One sample gives the curve a single value, so a test can work out its expected numbers without
// following any change over a particle's life.
void Constant(Curve* c, float v) {
  Curve_SetSampleCount(c, 1);
  c->samples[0] = v;
}
// Samples lie flat in one float array: with a count of 1, the three components sit at indices 0 to
// 2. Constant4 uses the same layout with four.
void Constant3(Vec3Curve* c, float x, float y, float z) {
  Vec3Curve_SetSampleCount(c, 1);
  c->samples[0] = x, c->samples[1] = y, c->samples[2] = z;
}
void Constant4(Vec4Curve* c, float r, float g, float b, float a) {
  Vec4Curve_SetSampleCount(c, 1);
  c->samples[0] = r, c->samples[1] = g, c->samples[2] = b, c->samples[3] = a;
}

// Stands in for the engine behind the effects. The tests mostly bypass its visibility answer,
// because they pass visibility straight to Update as the last argument.
class SeeingBackend : public FxBackend {
 public:
  bool CameraActive() override { return true; }
  bool BoxVisibleCached(uint32_t*, const Aabb&) override { return visible; }
  bool visible = true;
};

// Define stores the particle definition under the emitter's hash + 1, so kParticle is the partner
// of kEmitter. Tests with two emitters use kEmitter + 0x100 for the second, which keeps both pairs
// apart.
constexpr uint32_t kEmitter = 0xE1, kParticle = 0xE2, kTemplate = 0xE3, kTrail = 0xE4;

// The effect system, stores, camera and wind are global state, so SetUp and TearDown bracket each
// test with a full install and reset. Tests drive the emitters by hand through Update, with time
// steps they choose.
class ParticleEmitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FxBackend_Install(&backend);
    Fx_SetEnabled(true);
    Fx_ResetIds();
    Fx_SetEmitterFactories(&ParticleEmitter_Create, &TrailEmitter_Create);
    PfxCamera camera;
    camera.valid = true;
    camera.position = Vec3{0, 0, -20};
    Pfx_SetCamera(camera);
    Pfx_Init();
    // Opens the vertex space of one frame. It is not reopened by Update, so a test that fills
    // vertices again and wants to start from an empty buffer has to map it itself.
    Pfx_MapVertexBuffer();
  }
  void TearDown() override {
    // Instances go before the definitions: running emitters keep reading their definitions, as the
    // tests that edit one after Start show.
    Fx_DestroyAllInstances();
    Fx_ClearAssets();
    Fx_ResetIds();
    Fx_SetEmitterFactories(nullptr, nullptr);
    Pfx_Release();
    Pfx_SetCamera(PfxCamera{});
    // Wind is global as well; the bounds test leaves it blowing, and the next test expects calm
    // air.
    Fx_SetWind(Vec3{0, 0, 0});
    FxBackend_Install(nullptr);
  }
  // Definitions: speed 1 along the emitter's z, a life of `life` seconds,
  // rate 10 per second; the caller changes the rest before Start.
  EmitterDef* Define(uint32_t emitterFlags, uint32_t maxParticles = 32, float life = 1.0f, uint32_t hash = kEmitter) {
    // Both definitions are allocated here and handed to the stores; no test deletes them. The raw
    // pointers kept for later edits are good until Fx_ClearAssets.
    auto* p = new ParticleDef;
    p->lifetime = life;
    Constant4(&p->colour, 1, 0.5f, 0.25f, 1);
    Constant(&p->size, 0.5f);
    Constant(&p->rotation, 0.0f);
    Constant(&p->sizeVariance, 0.0f);
    p->frames.texture = 3;
    FxAssetStore_Insert(FxAssetStore_Get(kFxStoreParticle), hash + 1, p);
    auto* e = new EmitterDef;
    e->particleDefId = hash + 1;
    e->maxParticles = maxParticles;
    e->flags = emitterFlags;
    Constant(&e->speed, 1.0f);
    // With no direction, spread or variance, a particle moves straight along z at speed 1, so its
    // z equals the seconds it has lived.
    Constant3(&e->direction, 0, 0, 0);
    Constant(&e->speedVariance, 0.0f);
    Constant3(&e->spread, 0, 0, 0);
    Constant(&e->rate, 10.0f);
    Constant(&e->spawnChance, 1.0f);
    Constant(&e->acceleration, 0.0f);
    Constant(&e->noise, 0.0f);
    // Far longer than the few seconds a test simulates, so emission does not stop because the
    // emitter ran out.
    e->duration = 100.0f;
    FxAssetStore_Insert(FxAssetStore_Get(kFxStoreEmitter), hash, e);
    // Points at the definition made last. After two calls of Define it is the second emitter's
    // particle, not the first's.
    particle = p;
    return e;
  }
  // `trailEntries`: a bit per entry that is a trail entry.
  EffectInstance* Start(std::vector<uint32_t> ids = {kEmitter}, const Vec3& at = Vec3{0, 0, 0},
                        uint32_t trailEntries = 0) {
    EffectTemplate* t = EffectTemplateWriter_AddToStore(kTemplate, 100.0f, ids, 0, false);
    // The trail marks have to be set before EffectInstance_Start, which makes the emitters from
    // these entries. For example, trailEntries = 1 marks entry 0 alone, and 2 would mark entry 1
    // alone.
    for (uint32_t i = 0; t && i < t->entryCount; ++i) t->entries[i].trail = (trailEntries >> i) & 1;
    // The test does not delete the instance; Fx_DestroyAllInstances takes it down, either in
    // TearDown or inside a test's own loop.
    auto* fx = new EffectInstance;
    EffectInstance_Construct(fx, 15);
    EffectInstance_Start(fx, at, Matrix3_Identity(), kTemplate, nullptr, 15, 42);
    return fx;
  }
  // The cast is unchecked, so the index must name an entry that was not marked as a trail. Trail
  // entries go through TrailEmitter_From instead.
  static ParticleEmitter* E(EffectInstance* fx, size_t i = 0) { return static_cast<ParticleEmitter*>(fx->emitters[i]); }
  SeeingBackend backend;
  ParticleDef* particle = nullptr;
};

// The three steps add up to 0.3 s of a 1 s life, so no particle dies of age and each change in the
// count comes from a burst or from RemoveParticle.
TEST_F(ParticleEmitterTest, BurstOnceAndAgainAfterRestart) {
  Define(kEmitterBurst, 12);
  EffectInstance* fx = Start();
  ParticleEmitter* e = E(fx);
  e->Update(0.1f, 0, true);
  EXPECT_EQ(e->count, 12u) << "maxParticles minus the live count";
  e->Update(0.1f, 0, true);
  EXPECT_EQ(e->count, 12u) << "once";
  // Leaves 11 of 12, so the burst after the restart has room for exactly one.
  e->RemoveParticle(0);
  e->Start();
  e->Update(0.1f, 0, true);
  EXPECT_EQ(e->count, 12u) << "re-armed by the restart: the one missing";
}

// Ten births a second over 0.5 s give five particles, 0.1 s apart in age, the youngest near 0.
TEST_F(ParticleEmitterTest, InvisibleAgesButNeitherEmitsNorMoves) {
  Define(0);
  EffectInstance* fx = Start();
  ParticleEmitter* e = E(fx);
  e->Update(0.5f, 0, true);
  ASSERT_EQ(e->count, 5u);
  // A copy, not a reference: the next Update changes this array element in place.
  const Particle before = e->particleArray[0];
  e->Update(0.2f, 0, false);
  EXPECT_EQ(e->count, 5u) << "no birth while unseen";
  // Age runs as a fraction of life. Adding the step of 0.2 directly works here because the life is
  // 1 s.
  EXPECT_FLOAT_EQ(e->particleArray[0].age, before.age + 0.2f);
  EXPECT_EQ(std::memcmp(&e->particleArray[0].position, &before.position, sizeof(Vec3)), 0) << "not moved";
  // The unseen steps add 0.95 in total. The youngest particle stays just below 1, while the next,
  // about 0.1 older, passes it and is removed with the others.
  e->Update(0.75f, 0, false);
  EXPECT_EQ(e->count, 1u) << "but still removed at the end of life";
}

TEST_F(ParticleEmitterTest, BirthsRefused) {
  // Spawn chance 0; a source emitter without particles.
  EmitterDef* chance = Define(0, 32, 1.0f, kEmitter);
  Constant(&chance->spawnChance, 0.0f);
  EmitterDef* sourced = Define(0, 32, 1.0f, kEmitter + 0x100);
  // The index refers to the position in the instance's emitter list, so the emitter at position 0
  // in Start's ids is the source.
  sourced->sourceEmitterIndex = 0;
  EffectInstance* fx = Start({kEmitter, kEmitter + 0x100});
  // The source is updated before the emitter that depends on it, here and below. In the second
  // round this order gives it particles by the time the dependent emitter looks for them.
  E(fx, 0)->Update(1.0f, 0, true);
  E(fx, 1)->Update(1.0f, 0, true);
  EXPECT_EQ(E(fx, 0)->count, 0u);
  EXPECT_EQ(E(fx, 1)->count, 0u);
  // Editing the stored definition takes effect on the running emitter, with no restart.
  Constant(&chance->spawnChance, 1.0f);
  E(fx, 0)->Update(0.5f, 0, true);
  E(fx, 1)->Update(0.5f, 0, true);
  EXPECT_GT(E(fx, 0)->count, 0u);
  EXPECT_GT(E(fx, 1)->count, 0u) << "born where the source's particles are";
}

TEST_F(ParticleEmitterTest, StaticParticlesLoopUntilTheInstanceEnds) {
  struct Case {
    uint32_t particleFlags;
    bool survivesEnding;
  } cases[] = {{kParticleStatic, false}, {kParticleStatic | kParticleDefRandomLifetime, true}};
  for (const Case& c : cases) {
    Define(kEmitterBurst, 4);
    particle->flags = c.particleFlags;
    EffectInstance* fx = Start();
    ParticleEmitter* e = E(fx);
    e->Update(0.1f, 0, true);
    // Takes the particles past their life of 1 s. Static ones start over instead of being removed,
    // so the count stays at 4.
    e->Update(1.0f, 0, true);
    EXPECT_EQ(e->count, 4u) << "restarted at age 0";
    EXPECT_EQ(e->particleArray[0].position.z, 0.0f) << "static particles do not move";
    // Ending the instance stops the loop for plain static particles: the next 1.5 s outlast their
    // life and they go. Those that also carry the random lifetime flag stay.
    fx->state = kEffectEnding;
    e->Update(1.5f, 0, true);
    EXPECT_EQ(e->count, c.survivesEnding ? 4u : 0u) << std::hex << c.particleFlags;
    // The next case defines the same ids again, so the instance and then the stores are emptied
    // within the loop.
    Fx_DestroyAllInstances();
    Fx_ClearAssets();
  }
}

TEST_F(ParticleEmitterTest, DragFactor) {
  EXPECT_EQ(Particles_DragFactor(30.0f, 0.1f), 0.0f) << "30 or more stops at once";
  EXPECT_EQ(Particles_DragFactor(45.0f, 0.1f), 0.0f);
  EXPECT_EQ(Particles_DragFactor(0.0f, 0.1f), 1.0f);
  // The value fits 1 - drag / 30 for a step of 1/30 s: 1 - 6 / 30 = 0.8. At a drag of 30 that term
  // reaches 0, which is why larger values give 0 too.
  EXPECT_FLOAT_EQ(Particles_DragFactor(6.0f, 1.0f / 30.0f), 0.8f) << "A at 30 steps a second";
  EXPECT_EQ(Particles_DragFactor(6.0f, 0.0f), 1.0f);
  // Drag 0 with the flag keeps the velocity.
  Define(kEmitterBurst | kEmitterDrag, 1);
  EffectInstance* fx = Start();
  // The first step makes the particle, the second moves it with the drag flag set and a drag of 0.
  E(fx)->Update(0.1f, 0, true);
  E(fx)->Update(0.1f, 0, true);
  EXPECT_FLOAT_EQ(E(fx)->particleArray[0].velocity.z, 1.0f);
}

TEST_F(ParticleEmitterTest, GroundPlaneBouncesWithFriction) {
  EmitterDef* d = Define(kEmitterBurst | kEmitterGroundCollision, 1);
  d->bounce = 0.5f;
  d->friction = 1.0f;
  EffectInstance* fx = Start();
  // The ground plane belongs to the instance, not the emitter definition, and counts once this
  // flag is set.
  fx->flags |= kEffectPlaneValid;
  fx->planePoint = Vec3{0, 0, 0};
  fx->planeNormal = Vec3{0, 1, 0};
  ParticleEmitter* e = E(fx);
  // A tiny step just brings the particle into being; its position and velocity are then
  // overwritten with the numbers of the case.
  e->Update(0.0001f, 0, true);
  ASSERT_EQ(e->count, 1u);
  e->particleArray[0].position = Vec3{0, 0.1f, 0};
  e->particleArray[0].velocity = Vec3{2, -2, 0};
  // Falling at 2 for 0.1 s takes it from y = 0.1 to -0.1, which mirrors to 0.1. The normal speed
  // turns from -2 to 2 x 0.5 = 1, and the sideways speed drops from 2 to 1.8.
  e->Update(0.1f, 0, true);
  const Particle& q = e->particleArray[0];
  EXPECT_NEAR(q.position.y, 0.1f, 1e-5f) << "mirrored above the plane";
  EXPECT_NEAR(q.velocity.y, 1.0f, 1e-5f) << "bounce 0.5";
  EXPECT_NEAR(q.velocity.x, 2.0f * (1.0f - 0.1f), 1e-5f) << "friction x t of the tangential part";
}

TEST_F(ParticleEmitterTest, BirthsAreBackDatedEvenly) {
  Define(0);
  EffectInstance* fx = Start();
  ParticleEmitter* e = E(fx);
  e->Update(0.5f, 0, true);
  ASSERT_EQ(e->count, 5u);
  // Earlier births come first in the array. At 10 per second neighbours are 0.1 s apart, and at
  // speed 1 the older one is also 0.1 further along z, as if each had been born at its own moment
  // within the step.
  for (uint32_t i = 1; i < e->count; ++i) {
    EXPECT_NEAR(e->particleArray[i - 1].age - e->particleArray[i].age, 0.1f, 1e-5f) << i;
    EXPECT_NEAR(e->particleArray[i - 1].position.z - e->particleArray[i].position.z, 0.1f, 1e-5f) << i;
  }
}

TEST_F(ParticleEmitterTest, LimitsAndVertexSpace) {
  // A limit of a million is capped at the frame's 16384 quads, which fill
  // the vertex buffer exactly; the next emitter of the frame is skipped.
  Define(kEmitterBurst, 1000000, 10.0f, kEmitter);
  Define(kEmitterBurst, 1, 10.0f, kEmitter + 0x100);
  EffectInstance* fx = Start({kEmitter, kEmitter + 0x100});
  // Each particle takes six vertices, so 16384 particles claim 98304, the whole buffer.
  E(fx, 0)->Update(0.1f, 0, true);
  E(fx, 1)->Update(0.1f, 0, true);
  EXPECT_EQ(E(fx, 0)->count, kPfxMaxParticles);
  EXPECT_EQ(E(fx, 0)->vertexCount, kPfxVertexCapacity);
  // Running out of vertices does not touch the simulation: the second emitter still has its
  // particle, it just gets no quad.
  EXPECT_EQ(E(fx, 1)->count, 1u);
  EXPECT_EQ(E(fx, 1)->vertexCount, 0u) << "no space left this frame";
  EXPECT_EQ(Pfx_AllocVertices(6, true, nullptr), nullptr) << "every later claim fails";
  EXPECT_EQ(Pfx_AllocVertices(6, false, nullptr), nullptr);
  // Mapping again starts a new frame: the failed state is cleared and the counter is back at 0.
  Pfx_MapVertexBuffer();
  uint32_t first = 99;
  EXPECT_NE(Pfx_AllocVertices(0, false, &first), nullptr) << "invisible emitters add nothing";
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(Pfx_VertexCounter(), 0u);
}

TEST_F(ParticleEmitterTest, EveryParticleStaysInsideTheBounds) {
  struct Case {
    uint32_t flags;
    float spreadX, drag, accel;
  } cases[] = {
      {0, 0.0f, 0.0f, 0.0f},
      {0, 0.4f, 0.0f, 0.0f},
      {0, 1.0f, 0.0f, 0.0f},
      {kEmitterDrag, 0.3f, 5.0f, 0.0f},
      {kEmitterAccelerate, 0.2f, 0.0f, 3.0f},
      {kEmitterAccelerate | kEmitterDrag, 0.2f, 2.0f, -3.0f},
      {kEmitterWind, 0.2f, 0.0f, 0.0f},
  };
  // The wind: one volume blowing (-3, 0, 2), far away from the particles
  // (its place says nothing of how far it carries them); calm while the
  // box is made, then blowing.
  Affectors_Init();
  // The box is computed from the wind volumes, while the particles are pushed by the wind given to
  // Fx_SetWind. Both use the same vector (-3, 0, 2), so the box has to allow for it in advance.
  WindVolume* volume = WindVolume_Get(WindVolume_Allocate());
  ASSERT_NE(volume, nullptr);
  volume->wind[0] = -3.0f, volume->wind[1] = 0.0f, volume->wind[2] = 2.0f;
  volume->bounds = Aabb{400.0f, 401.0f, 0.0f, 1.0f, 400.0f, 401.0f};
  // The volume was edited directly, so the union over the volumes has to be recomputed before the
  // update that follows.
  WindVolume_UpdateUnion();
  Affectors_Update(0.0f);
  for (const Case& c : cases) {
    Fx_SetWind(Vec3{0, 0, 0});
    EmitterDef* d = Define(c.flags, 64, 1.5f);
    Constant3(&d->spread, c.spreadX, c.spreadX, 0.5f);
    Constant3(&d->direction, 0.25f, 0.0f, 0.0f);
    Constant(&d->acceleration, c.accel);
    d->accelDirection[1] = 1.0f;
    d->drag = c.drag;
    Constant(&d->speed, 3.0f);
    EffectInstance* fx = Start({kEmitter}, Vec3{5, 1, -2});
    // A fixed seed per set of flags makes a failing case repeat exactly. Cases with equal flags
    // share the seed and differ in their spread.
    fx->random = Random{1234u + c.flags, 99u};
    // Starts from an empty box so that the result holds this emitter's reach and nothing else.
    Aabb box = Aabb_Empty();
    E(fx)->AccumulateBounds(&box, 100.0f);
    if (c.flags & kEmitterWind) {
      EXPECT_LT(box.maxX - box.minX, 100.0f) << "the wind's reach grows the box, not where its volume lies";
      Fx_SetWind(Vec3{-3.0f, 0.0f, 2.0f});
    }
    // 120 steps of 1/30 s make 4 s, more than twice the life of 1.5 s, so particles are checked
    // from birth to death and through later births as well.
    for (int frame = 0; frame < 120; ++frame) {
      E(fx)->Update(1.0f / 30.0f, 0, true);
      for (uint32_t i = 0; i < E(fx)->count; ++i) {
        const Vec3& p = E(fx)->particleArray[i].position;
        ASSERT_TRUE(p.x >= box.minX && p.x <= box.maxX && p.y >= box.minY && p.y <= box.maxY && p.z >= box.minZ &&
                    p.z <= box.maxZ)
            << "flags " << std::hex << c.flags << std::dec << " frame " << frame << " at " << p.x << " " << p.y
            << " " << p.z;
      }
    }
    // Each case defines kEmitter anew, so instances and definitions are removed before the next
    // one.
    Fx_DestroyAllInstances();
    Fx_ClearAssets();
  }
  Affectors_Shutdown();
}

TEST_F(ParticleEmitterTest, OnAPathParticlesRideItAndDieWhereItEnds) {
  Define(kEmitterBurst, 1, 10.0f);  // speed 1, a life of 10 s
  EffectInstance* fx = Start();
  Spline path;
  const Vec3 points[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  ASSERT_TRUE(Spline_SetPoints(&path, 3, points));
  // The instance keeps a pointer to this local spline, so it has to be cleared before the test
  // returns; TearDown destroys the instance after that.
  fx->path = &path;
  ParticleEmitter* e = E(fx);
  e->Update(0.5f, 0, true);  // born half a second back: half a unit along
  ASSERT_EQ(e->count, 1u);
  const Particle& q = e->particleArray[0];
  EXPECT_NEAR(q.position.x, 0.5f, 0.02f);
  EXPECT_NEAR(q.position.z, 0.0f, 1e-4f) << "on the path, not along the birth velocity";
  EXPECT_NEAR(Vec3_Length(q.velocity), 1.0f, 1e-4f) << "the speed kept";
  e->Update(0.5f, 0, true);
  EXPECT_NEAR(e->particleArray[0].position.x, 1.0f, 0.02f);
  EXPECT_NEAR(e->particleArray[0].velocity.x, 1.0f, 1e-3f) << "along the move";
  // Brings the total to 2 s at speed 1, which is the full length of the path.
  for (int i = 0; i < 2; ++i) e->Update(0.5f, 0, true);
  EXPECT_NEAR(e->particleArray[0].position.x, 2.0f, 0.02f) << "two units along: the end";
  e->Update(0.5f, 0, true);
  ASSERT_EQ(e->count, 1u);
  // Age is a fraction of life, so 2.5 s of a 10 s life would read 0.25. Reaching the path's end
  // sets it to 1 instead, and the following update removes the particle.
  EXPECT_EQ(e->particleArray[0].age, 1.0f) << "it did not move";
  e->Update(0.5f, 0, true);
  EXPECT_EQ(e->count, 0u) << "gone at the next ageing";
  fx->path = nullptr;
}

TEST_F(ParticleEmitterTest, QuadsOfTheParticles) {
  Define(kEmitterBurst, 4);
  EffectInstance* fx = Start();
  ParticleEmitter* e = E(fx);
  e->Update(0.01f, 0, true);
  ASSERT_EQ(e->vertexCount, 24u);
  // vertexStart is the emitter's offset into the shared buffer, so it has to be added before
  // indexing.
  const ParticleVertex* v = Pfx_VertexMemory() + e->vertexStart;
  // Corners 0, 1, 2, 0, 2, 3 around the particle, the whole texture when the
  // table has no frames, the definition's colour.
  EXPECT_EQ(std::memcmp(&v[0], &v[3], sizeof v[0]), 0);
  EXPECT_EQ(std::memcmp(&v[2], &v[4], sizeof v[0]), 0);
  const float* p = &e->particleArray[0].position.x;
  // The definition's rotation is 0, so the turn comes from the particle's own random number, a
  // fraction of a full circle. At angle 0 corner 0 lies 0.5 to the left, so size is half the
  // quad's edge.
  const float angle = 6.2831853f * e->particleArray[0].random;
  EXPECT_NEAR(v[0].position[0], p[0] + 0.5f * (-std::cos(angle) + std::sin(angle)), 1e-4f);
  EXPECT_EQ(v[2].uv0[0], 1.0f);
  EXPECT_EQ(v[2].uv0[1], 1.0f);
  EXPECT_EQ(v[5].uv0[0], 0.0f);
  EXPECT_EQ(v[5].uv0[1], 1.0f);
  EXPECT_EQ(v[1].colour[1], 0.5f);
  // Random flips: U above one half, V within (0.25, 0.75].
  particle->flags = kParticleRandomFlipU | kParticleRandomFlipV;
  struct Flip {
    float random;
    bool u, v;
  } flips[] = {{0.1f, false, false}, {0.3f, false, true}, {0.6f, true, true}, {0.75f, true, true}, {0.9f, true, false}};
  for (const Flip& f : flips) {
    e->particleArray[0].random = f.random;
    // Each refill claims vertices again. Mapping first lets every case start at an empty buffer,
    // and corner 0 is read through vertexStart after the fill because the claim sets it.
    Pfx_MapVertexBuffer();
    e->FillVertices(particle);
    const ParticleVertex& corner0 = Pfx_VertexMemory()[e->vertexStart];
    EXPECT_EQ(corner0.uv0[0], f.u ? 1.0f : 0.0f) << f.random;
    EXPECT_EQ(corner0.uv0[1], f.v ? 1.0f : 0.0f) << f.random;
  }
  // No alpha: a collapsed quad that still takes its six vertices.
  particle->flags = 0;
  Constant4(&particle->colour, 1, 1, 1, 0);
  Pfx_MapVertexBuffer();
  e->FillVertices(particle);
  // Keeping the six vertices per particle means the vertex count still follows from the particle
  // count, whatever the alpha.
  ASSERT_EQ(e->vertexCount, 24u);
  const ParticleVertex* c = Pfx_VertexMemory() + e->vertexStart;
  for (int k = 1; k < 6; ++k) EXPECT_EQ(std::memcmp(c[0].position, c[k].position, 12), 0) << k;
}

TEST_F(ParticleEmitterTest, MaterialKeysAndDrawing) {
  struct Case {
    bool crossfade;
    float soft;
    bool fog;
    uint64_t key;
  } keys[] = {{false, 0, false, 0}, {true, 0, false, 1}, {false, 0.5f, false, 2}, {true, 1, true, 7}};
  // The key is a set of bits: crossfade 1, soft 2, fog 4, and the last argument 8. Any positive
  // softness in the table sets the same bit, so 0.5 gives 2, and all three together give 1 + 2 + 4
  // = 7.
  for (const Case& c : keys) EXPECT_EQ(PfxShaderKey(c.crossfade, c.soft, c.fog, false), c.key);
  EXPECT_EQ(PfxShaderKey(false, 0, false, true), 8u);
  // A true first argument takes 2 off the index and a nonzero second one takes 1 off, counting
  // down from 3.
  EXPECT_EQ(Pfx_DepthStencilIndex(false, 0), 3u);
  EXPECT_EQ(Pfx_DepthStencilIndex(false, 4), 2u);
  EXPECT_EQ(Pfx_DepthStencilIndex(true, 0), 1u);
  EXPECT_EQ(Pfx_DepthStencilIndex(true, 4), 0u);
  const uint8_t blob[4] = {1, 2, 3, 4};
  EXPECT_TRUE(Pfx_PrecompileShader(2, sizeof blob, blob));
  EXPECT_TRUE(Pfx_PrecompileShader(2, sizeof blob, blob)) << "a second registration is ignored";
  EXPECT_FALSE(Pfx_PrecompileShader(4, 0, blob));
  EXPECT_EQ(Pfx_PermutationCount(), 1u);
  Pfx_BindMaterial(1, false, 0.5f, false, 4, false);
  EXPECT_EQ(Pfx_Material().boundKey, 2u);
  // Crossfade without softness asks for key 1, which was not registered. The wanted key and the
  // bound key are kept apart, so the two can differ.
  Pfx_BindMaterial(1, true, 0.0f, false, 4, false);
  EXPECT_EQ(Pfx_Material().key, 1u);
  EXPECT_EQ(Pfx_Material().boundKey, 2u) << "a missing permutation keeps the bound program";
  // Texture -1 is not drawn.
  Define(kEmitterBurst, 2);
  EffectInstance* fx = Start();
  E(fx)->Update(0.01f, 0, true);
  // Clears the counters so that the draws checked below come from the Render calls of this test.
  Pfx_ResetStats();
  Pfx_BeginDraw(0);
  E(fx)->Render();
  EXPECT_EQ(Pfx_Stats().draws[0], 1u);
  EXPECT_EQ(Pfx_Stats().particles[0], 2u);
  particle->frames.texture = -1;
  E(fx)->Render();
  EXPECT_EQ(Pfx_Stats().draws[0], 1u);
}

// ---- trails ------------------------------------------------------------------------

class TrailTest : public ParticleEmitterTest {
 protected:
  // Both ways of spacing get usable values: segmentLength and length for trails spaced by
  // distance, pointRate and duration for those spaced by time. The flags decide which pair counts.
  TrailDef* DefineTrail(uint32_t flags, float segment = 1.0f, float length = 10.0f) {
    auto* t = new TrailDef;
    t->flags = flags;
    t->segmentLength = segment;
    t->length = length;
    t->pointRate = 10.0f;
    t->duration = 1.0f;
    Constant(&t->widthCurve, 1.0f);
    Constant(&t->alphaCurve, 1.0f);
    Constant4(&t->colour, 1, 1, 1, 1);
    FxAssetStore_Insert(FxAssetStore_Get(kFxStoreTrail), kTrail, t);
    return t;
  }
};

TEST_F(TrailTest, CapacityAndOldestDrop) {
  TrailDef d;
  struct Case {
    uint32_t flags;
    float segment, length, rate;
    uint32_t capacity;
  } cases[] = {
      {kTrailDistanceSpaced, 1.0f, 10.0f, 0, 11},   {kTrailDistanceSpaced, 0.3f, 1.0f, 0, 5},
      {kTrailDistanceSpaced, 0.0f, 10.0f, 0, 2},    {kTrailDistanceSpaced, -1.0f, 10.0f, 0, 2},
      {0, 1.0f, 0.0f, 10.0f, 11},                   {0, 1.0f, 0.0f, 1e9f, kPfxMaxParticles},
      {kTrailDistanceSpaced, 1e-9f, 1e9f, 0, kPfxMaxParticles},
  };
  for (const Case& c : cases) {
    d.flags = c.flags;
    d.segmentLength = c.segment;
    d.length = c.length;
    d.pointRate = c.rate;
    d.duration = 1.0f;
    // Segments rounded up, plus one point to close the last: 1 / 0.3 gives 4 + 1 = 5, and 10
    // points a second for 1 s give 11. A spacing of zero or less falls back to 2, and huge results
    // are capped.
    EXPECT_EQ(Trail_Capacity(&d), c.capacity) << c.segment << " " << c.rate;
  }
  d.flags = 0;
  d.pointRate = 3.0f;
  Trail t;
  Trail_Reset(&t, &d);
  ASSERT_EQ(t.capacity, 4u);
  // Six pushes into room for four drop points 0 and 1, so the oldest left is 2 and the newest 5.
  for (int i = 0; i < 6; ++i) Trail_Push(&t, Vec3{float(i), 0, 0}, Vec3{0, 0, 0});
  EXPECT_EQ(t.count, 4u);
  EXPECT_EQ(Trail_Point(&t, 0)->position[0], 2.0f) << "the oldest went first";
  EXPECT_EQ(Trail_Point(&t, 3)->position[0], 5.0f);
  Trail_Free(&t);
}

TEST_F(TrailTest, SpacingByDistanceAndByTime) {
  TrailDef* d = DefineTrail(kTrailDistanceSpaced, 1.0f, 10.0f);
  Trail t;
  Trail_Reset(&t, d);
  for (int i = 0; i < 5; ++i) Trail_AddHeadPoint(&t, d, Vec3{0, 0, 0}, nullptr, 0.1f);
  EXPECT_EQ(t.count, 1u) << "at rest a distance-spaced trail adds nothing";
  // Moves the head 5 m in half-metre steps. At a spacing of 1 m that makes five more points after
  // the first, so every second step adds one.
  for (int i = 1; i <= 10; ++i) Trail_AddHeadPoint(&t, d, Vec3{0.5f * float(i), 0, 0}, nullptr, 0.1f);
  EXPECT_EQ(t.count, 6u) << "a point every metre behind the head";
  EXPECT_NEAR(Trail_Point(&t, 1)->position[0], 1.0f, 1e-5f);
  // Time-spaced: pointRate points a second whether it moves or not.
  d->flags = 0;
  Trail_Reset(&t, d);
  // Ten steps of 0.1 s at 10 points a second should give about ten points; the range below leaves
  // one either way for rounding and the head point.
  for (int i = 0; i < 10; ++i) Trail_AddHeadPoint(&t, d, Vec3{0, 0, 0}, nullptr, 0.1f);
  EXPECT_GE(t.count, 9u);
  EXPECT_LE(t.count, 11u);
  // No positive spacing: no points and no endless loop.
  d->flags = kTrailDistanceSpaced;
  d->segmentLength = 0.0f;
  Trail_Reset(&t, d);
  EXPECT_EQ(t.capacity, 2u);
  Trail_AddHeadPoint(&t, d, Vec3{0, 0, 0}, nullptr, 0.1f);
  Trail_AddHeadPoint(&t, d, Vec3{5, 0, 0}, nullptr, 0.1f);
  // Jumps of 5 and 45 m would ask for endless points at zero spacing. The count stays at the
  // capacity of 2.
  Trail_AddHeadPoint(&t, d, Vec3{50, 0, 0}, nullptr, 0.1f);
  EXPECT_EQ(t.count, 2u);
  Trail_BuildAlongLine(&t, d, Vec3{0, 0, 0}, Vec3{0, 0, 1}, 10.0f);
  EXPECT_EQ(t.count, 0u);
  Trail_Free(&t);
}

TEST_F(TrailTest, LineTrailsDrawAStripAndZeroSidesGiveZeroWidth) {
  DefineTrail(kTrailLine | kTrailFaceCamera, 0.5f, 2.0f);
  PfxCamera side;
  side.valid = true;
  // The trail runs along z from 0 to 2 and the camera looks at its middle from the side, so the
  // width lies along y and can be read off directly.
  side.position = Vec3{20, 0, 1};
  Pfx_SetCamera(side);
  EffectInstance* fx = Start({kTrail}, Vec3{0, 0, 0}, 1);
  TrailEmitter* trails = TrailEmitter_From(fx->emitters[0]);
  ASSERT_NE(trails, nullptr);
  fx->colour = 1;
  trails->Update(0.1f, 0, true);
  // 2 m at 0.5 m spacing is four segments and so five points. Two vertices a point make 10, and a
  // strip of 10 vertices has 8 triangles.
  ASSERT_EQ(trails->trails[0].count, 5u) << "points every 0.5 m over 2 m";
  ASSERT_EQ(trails->trails[0].vertexCount, 10u);
  const ParticleVertex* v = Pfx_VertexMemory() + trails->trails[0].vertexStart;
  EXPECT_NEAR(std::fabs(v[2].position[1] - v[3].position[1]), 1.0f, 1e-3f) << "the full width across the view";
  EXPECT_EQ(v[2].position[2], 0.5f);
  // Unlike particles, a trail without a texture still draws its strip.
  const_cast<TrailDef*>(TrailDef_Find(kTrail))->frames.texture = -1;
  Pfx_ResetStats();
  Pfx_BeginDraw(0);
  trails->Render();
  EXPECT_EQ(Pfx_Stats().draws[0], 1u);
  EXPECT_EQ(Pfx_Stats().triangles, 8u);
  // Without FaceCamera the stored (zero) side vectors give no width.
  const_cast<TrailDef*>(TrailDef_Find(kTrail))->flags = kTrailLine;
  // Starts a fresh buffer for the refill, and v is fetched again afterwards because the trail's
  // vertexStart may have moved.
  Pfx_MapVertexBuffer();
  TrailEmitter_RenderTrail(trails, 0);
  v = Pfx_VertexMemory() + trails->trails[0].vertexStart;
  EXPECT_EQ(std::memcmp(v[0].position, v[1].position, 12), 0);
  // A shape the caller computes replaces the trail, all of it kept.
  std::vector<Vec3> arc;
  for (int i = 0; i < 40; ++i) arc.push_back(Vec3{float(i), 1.0f, 0.0f});
  // The 40 points exceed the five the definition would give, so the trail grows to hold them, and
  // the instance's bounds follow the new shape.
  EffectInstance_SetTrailPoints(fx, arc.data(), uint32_t(arc.size()));
  EXPECT_EQ(trails->trails[0].count, 40u);
  EXPECT_EQ(Trail_Point(&trails->trails[0], 39)->position[0], 39.0f);
  EXPECT_EQ(fx->bounds.maxX, 39.0f);
}

}  // namespace
