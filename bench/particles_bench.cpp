// Particles: the two noise functions the emitters and trails read, against
// the Perlin module of a general noise library when it is installed
// (libnoise-dev), and the update plus vertex fill of 16384 particles split
// over 1 to 8 threads (each thread steps its share as one emitter, as the
// effect worker's tasks do, all claiming vertices from the one buffer), and
// the same 16384 particles as eight effects stepped by the effect worker's
// parallel job on a task system of 1 to 8 workers, one frame an iteration
// (the map, the job, the wait).
#include <benchmark/benchmark.h>

#include <vector>

#include "foundation/tasks/task_system.h"
#include "platform/thread.h"

#include "render/effects/particles/particle_emitter.h"
#include "render/effects/particles/particle_renderer.h"
#include "render/scene/world/noise.h"
#include "resources/effects/effect_definitions.h"
#include "resources/effects/fx_templates.h"

#ifdef ORVEX_BENCH_LIBNOISE
#include <libnoise/noise.h>
#endif

namespace {

void InitNoise() {
  static bool done = (Noise_InitPerlin(), Noise_InitSimplex(), true);
  (void)done;
}

void BM_NoisePerlinVector(benchmark::State& state) {
  InitNoise();
  Vec3 p{0.1f, 0.2f, 0.3f}, out{0, 0, 0};
  for (auto _ : state) {
    Noise_PerlinVector(p, 0.5f, &out);
    p.x += 0.013f;
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NoisePerlinVector);

void BM_NoiseSimplex3(benchmark::State& state) {
  InitNoise();
  Vec3 p{0.1f, 0.2f, 0.3f};
  for (auto _ : state) {
    benchmark::DoNotOptimize(Noise_Simplex3(p));
    p.x += 0.013f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NoiseSimplex3);

#ifdef ORVEX_BENCH_LIBNOISE
// Three values a call, as the vector noise gives.
void BM_LibnoisePerlinThree(benchmark::State& state) {
  noise::module::Perlin perlin;
  perlin.SetOctaveCount(1);
  double x = 0.1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(perlin.GetValue(0.2, 0.3, 0.5));
    benchmark::DoNotOptimize(perlin.GetValue(0.3, x, 0.5));
    benchmark::DoNotOptimize(perlin.GetValue(x, 0.2, 0.5));
    x += 0.013;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LibnoisePerlinThree);
#endif

class Camera : public FxBackend {
 public:
  bool CameraActive() override { return true; }
  bool BoxVisibleCached(uint32_t*, const Aabb&) override { return true; }
};

constexpr uint32_t kEmitterHash = 0xB1, kTemplateHash = 0xB3;

void Constant(Curve* c, float v) {
  Curve_SetSampleCount(c, 1);
  c->samples[0] = v;
}

void Definitions() {
  static bool done = [] {
    auto* p = new ParticleDef;
    p->lifetime = 1e6f;  // nobody dies during the run
    Vec4Curve_SetSampleCount(&p->colour, 1);
    for (int i = 0; i < 4; ++i) p->colour.samples[i] = 1.0f;
    Constant(&p->size, 0.3f);
    Constant(&p->rotation, 0.1f);
    Constant(&p->sizeVariance, 0.2f);
    FxAssetStore_Insert(FxAssetStore_Get(kFxStoreParticle), kEmitterHash + 1, p);
    auto* e = new EmitterDef;
    e->particleDefId = kEmitterHash + 1;
    e->maxParticles = kPfxMaxParticles;
    e->flags = kEmitterBurst | kEmitterDrag | kEmitterAccelerate;
    e->drag = 1.0f;
    e->accelDirection[1] = -1.0f;
    Constant(&e->speed, 2.0f);
    Vec3Curve_SetSampleCount(&e->direction, 1);
    Vec3Curve_SetSampleCount(&e->spread, 1);
    e->spread.samples[0] = e->spread.samples[1] = 0.3f;
    Constant(&e->speedVariance, 0.5f);
    Constant(&e->rate, 0.0f);
    Constant(&e->spawnChance, 1.0f);
    Constant(&e->acceleration, 9.8f);
    Constant(&e->noise, 0.0f);
    e->duration = 1e6f;
    FxAssetStore_Insert(FxAssetStore_Get(kFxStoreEmitter), kEmitterHash, e);
    auto* t = new EffectTemplate;
    t->duration = 1e6f;
    EffectTemplate_SetEntryCount(t, 1);
    t->entries[0].definitionId = kEmitterHash;
    FxAssetStore_Insert(FxAssetStore_Get(kFxStoreTemplate), kTemplateHash, t);
    return true;
  }();
  (void)done;
}

// Each thread's share of the 16384 particles as one emitter; thread 0 maps
// the buffer before every step, as the kick does before the job.
void BM_ParticlesUpdateAndFill(benchmark::State& state) {
  static Camera camera;
  const int threads = state.threads();
  const int me = state.thread_index();
  if (me == 0) {
    Definitions();
    FxBackend_Install(&camera);
    Fx_SetEnabled(true);
    Fx_SetEmitterFactories(&ParticleEmitter_Create, nullptr);
    PfxCamera view;
    view.valid = true;
    view.position = Vec3{0, 0, -30};
    Pfx_SetCamera(view);
    Pfx_Init();
  }
  auto* fx = new EffectInstance;
  // Construction touches the registries: one thread at a time.
  static std::atomic<int> turn{0};
  while (turn.load() != me) {
  }
  EffectInstance_Construct(fx, 15);
  EffectInstance_Start(fx, Vec3{float(me), 0, 0}, Matrix3_Identity(), kTemplateHash, nullptr, 15, 1);
  turn.store(me + 1 == threads ? 0 : me + 1);
  auto* e = static_cast<ParticleEmitter*>(fx->emitters[0]);
  const uint32_t share = kPfxMaxParticles / uint32_t(threads);
  e->Spawn(0.0f, false);  // the array, sized by the limit
  e->count = 0;
  Pfx_MapVertexBuffer();
  for (uint32_t i = 0; i < share; ++i) e->Spawn(float(i) * 1e-4f, false);
  for (auto _ : state) {
    if (me == 0) Pfx_MapVertexBuffer();
    e->Update(1.0f / 30.0f, 0.0f, true);
  }
  state.SetItemsProcessed(state.iterations() * share);
  while (turn.load() != me) {
  }
  Fx_DestroyInstance(fx);
  turn.store(me + 1 == threads ? 0 : me + 1);
}
BENCHMARK(BM_ParticlesUpdateAndFill)->ThreadRange(1, 8)->UseRealTime();

void StepEffects(uint32_t start, uint32_t count, uint32_t /*total*/, void* user) {
  auto& effects = *static_cast<std::vector<EffectInstance*>*>(user);
  for (uint32_t i = start; i < start + count && i < effects.size(); ++i)
    effects[i]->emitters[0]->Update(1.0f / 30.0f, 0.0f, true);
}

void BM_ParticlesWorkerJob(benchmark::State& state) {
  static Camera camera;
  const uint32_t workers = uint32_t(state.range(0));
  PlatThread_OverrideHardwareThreads(workers + 1);
  TaskSystem_Init();
  Definitions();
  FxBackend_Install(&camera);
  Fx_SetEnabled(true);
  Fx_SetEmitterFactories(&ParticleEmitter_Create, nullptr);
  PfxCamera view;
  view.valid = true;
  view.position = Vec3{0, 0, -30};
  Pfx_SetCamera(view);
  Pfx_Init();
  Pfx_MapVertexBuffer();
  constexpr uint32_t kEffects = 8;
  std::vector<EffectInstance*> effects;
  for (uint32_t k = 0; k < kEffects; ++k) {
    auto* fx = new EffectInstance;
    EffectInstance_Construct(fx, 15);
    EffectInstance_Start(fx, Vec3{float(k), 0, 0}, Matrix3_Identity(), kTemplateHash, nullptr, 15, 1);
    auto* e = static_cast<ParticleEmitter*>(fx->emitters[0]);
    e->Spawn(0.0f, false);
    e->count = 0;
    for (uint32_t i = 0; i < kPfxMaxParticles / kEffects; ++i) e->Spawn(float(i) * 1e-4f, false);
    effects.push_back(fx);
  }
  ParallelForJob job;
  for (auto _ : state) {
    Pfx_MapVertexBuffer();
    ParallelForJob_Construct(&job, kEffects, &StepEffects, &effects);
    TaskSystem_Submit(&job);
    Job_Wait(&job);
  }
  state.SetItemsProcessed(state.iterations() * kPfxMaxParticles);
  for (EffectInstance* fx : effects) Fx_DestroyInstance(fx);
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(0);
}
BENCHMARK(BM_ParticlesWorkerJob)->DenseRange(1, 8)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace


