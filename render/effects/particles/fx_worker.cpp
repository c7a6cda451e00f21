/*
 * Runs the per-frame cycle of effects around one parallel job. Fx_WorkerPass waits for the job and
 * applies everything that changes shared state: deaths, sounds, moves, commands, voices and
 * lights. Fx_KickWorker then empties the render lists, captures the camera and submits the job,
 * which steps the instances in the update list. Fx_DrawLayer waits for that job before it reads a
 * layer's list. The single state record ties these together, and its inFlight flag decides whether
 * a wait has anything to wait for. The scene backend gives instances their lights, tints and
 * visibility tests.
 */
#include "render/effects/particles/fx_worker.h"

#include <vector>

#include "animation/services/camera_service.h"
#include "app/console.h"
#include "foundation/environment/affectors.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/tasks/task_system.h"
#include "foundation/time/clock.h"
#include "render/effects/particles/effect_tint.h"
#include "render/effects/particles/particle_emitter.h"
#include "render/effects/particles/particle_renderer.h"
#include "render/effects/particles/trail_emitter.h"
#include "render/scene/lights/light.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"

namespace {

struct FxWorkerState {
  ParallelForJob* job = nullptr;
  bool inFlight = false;
  // True until the first kick, so a wait before any job has run leaves the counts at zero.
  bool countsTaken = true;
  uint32_t lastCounts[kFxLayerCount] = {};
  bool particleDrawing = true;
  bool trace = false;
  bool particleTrace = false;
  uint32_t pass = 0;
  // The view camera as the kick saw it: the job's visibility tests read it.
  bool cameraActive = false;
};

// The effects one batch of the update job takes.
constexpr uint32_t kFxEffectsPerBatch = 8;

FxWorkerState& W() {
  static FxWorkerState state;
  return state;
}

void JobBody(uint32_t start, uint32_t count, uint32_t /*total*/, void* /*user*/) {
  std::vector<EffectInstance*>& list = *Fx_UpdateList();
  const float dt = GameClock_Step();
  // The list's size is checked as well as the batch's range: with 20 effects, a batch starting at
  // 16 with a count of 8 stops after index 19.
  for (uint32_t i = start; i < start + count && i < list.size(); ++i) {
    EffectInstance* fx = list[i];
    // Instances past kEffectEnding are skipped here and stay in place; Fx_WorkerPass destroys the
    // ended ones once no job is running.
    if (fx && fx->state <= kEffectEnding) fx->Update(dt);
  }
}

void TakeCounts() {
  FxWorkerState& w = W();
  // Counts are taken once per kick. Drawing and resetting alter the lists afterwards, so a second
  // wait in the same frame must not overwrite the numbers with what is left.
  if (w.countsTaken) return;
  for (uint32_t i = 0; i < kFxLayerCount; ++i) w.lastCounts[i] = Fx_Layer(i)->count.load();
  w.countsTaken = true;
}

// ---- the scene backend ---------------------------------------------------------

class SceneFxBackend : public FxBackend {
 public:
  bool LightsAllowed() override { return Light_Pool() != nullptr; }
  void* AllocateLight() override {
    const int32_t handle = Light_Allocate();
    if (handle < 0) return nullptr;
    Light* light = Light_Get(handle);
    if (!light) return nullptr;
    Light_InitDefaults(light);
    // The handle is stored after the defaults are filled in, so they cannot replace it.
    light->handle = handle;
    return light;
  }
  void WriteLight(void* record, const LightValues& v) override {
    Light* light = static_cast<Light*>(record);
    light->colour[0] = v.colour[0];
    light->colour[1] = v.colour[1];
    light->colour[2] = v.colour[2];
    light->nearDistance = 0.0f;
    light->radius = v.radius;
    light->position = v.position;
    // The three parameters arrive as raw 32-bit patterns and are reinterpreted, not converted:
    // 0x3f800000 becomes 1.0.
    light->falloffExponent = BitsToFloat(v.parameter1);
    light->fadeStart = BitsToFloat(v.parameter2);
    light->fadeLength = BitsToFloat(v.parameter3);
    light->falloffScale = v.falloff;
    // Only the dynamic shadow bit follows the effect; the light's other interaction flags keep
    // their values.
    light->interaction.flags = v.shadow ? (light->interaction.flags | kLightShadowDynamic)
                                        : (light->interaction.flags & ~kLightShadowDynamic);
    // Position and radius have just changed, so bounds computed from the old ones must not be
    // reused.
    light->boundsValid = 0;
  }
  void ReleaseLight(void* record) override { Light_Release(static_cast<Light*>(record)); }
  void* CreateTint() override { return EffectTint_Create(); }
  void DestroyTint(void* tint) override { EffectTint_Destroy(static_cast<EffectTint*>(tint)); }
  void UpdateTint(void* tint, float desaturation, const Vec3& position) override {
    EffectTint_Update(static_cast<EffectTint*>(tint), desaturation, position);
  }
  const float* TintColour(const void* tint) override { return EffectTint_Colour(static_cast<const EffectTint*>(tint)); }
  bool CameraActive() override { return W().cameraActive; }
  // The frustum test; the occlusion cache of the camera draws from the
  // shared generator, which the job's threads must not touch, so the
  // instance keeps its own next-check frame: a box found visible counts as
  // visible for the next 10 to 20 frames.
  bool BoxVisibleCached(uint32_t* next, const Aabb& box) override {
    const uint32_t frame = FrameClock_Get().frameCounter;
    // Zero means the box has not been found visible yet, which is why it never counts as a cached
    // hit, even at frame 0.
    if (*next >= frame && *next != 0) return true;
    // A miss is not cached: the next call tests again, so a box entering the view is noticed at
    // once. A hit at frame 1 stores 1 + 10 + 9 = 20 and holds through frame 20. The spread depends
    // on the frame number alone, so boxes found visible in the same frame expire together.
    if (!CameraService_Get()->Camera_IsBoxInFrustum(box)) return false;
    *next = frame + 10 + ((frame * 2654435761u) >> 28) % 11;
    return true;
  }
  // The box is given relative to the camera and is moved to the camera's position before the
  // frustum test. Without an active camera there is nothing to place it by, and it counts as not
  // visible.
  bool BoxVisibleRelative(const Aabb& box) override {
    Vec3 at{0, 0, 0};
    float fov = 0, scale = 0;
    if (!CameraService_Get()->ActiveCamera(&at, &fov, &scale)) return false;
    const Aabb moved{box.minX + at.x, box.maxX + at.x, box.minY + at.y, box.maxY + at.y, box.minZ + at.z, box.maxZ + at.z};
    return CameraService_Get()->Camera_IsBoxInFrustum(moved);
  }

 private:
  static float BitsToFloat(uint32_t bits) {
    float f;
    static_assert(sizeof f == sizeof bits, "");
    // Copying the bytes avoids reading an integer through a float pointer, which the aliasing
    // rules forbid.
    __builtin_memcpy(&f, &bits, sizeof f);
    return f;
  }
};

SceneFxBackend g_sceneBackend;

void PrintTrace() {
  FxWorkerState& w = W();
  uint32_t live = Fx_LiveCount();
  Console_PrintfNarrow("Effects: pass %u, %u live, %u in the update list; layers %u %u %u %u %u", w.pass, live,
                       uint32_t(Fx_UpdateList()->size()), w.lastCounts[0], w.lastCounts[1], w.lastCounts[2],
                       w.lastCounts[3], w.lastCounts[4]);
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, Fx_Registry(kFxRegistryMain));
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) {
    const auto* fx = static_cast<const EffectInstance*>(n->value);
    const EffectTemplate* t = fx->effectTemplate;
    const Aabb& b = fx->bounds;
    Console_PrintfNarrow(
        "Effects: effect %u of %u \"%s\" state %u time %.3f layer %d seen %u bounds %.1f %.1f %.1f to %.1f %.1f %.1f",
        fx->id, fx->owner, t && t->name[0] ? t->name : "?", fx->state, double(fx->phase), EffectInstance_Layer(fx),
        fx->colour ? 1u : 0u, double(b.minX), double(b.minY), double(b.minZ), double(b.maxX), double(b.maxY),
        double(b.maxZ));
  }
  AvlMapSnapshot_Release(&snap);
}

}  // namespace

FxBackend* Fx_SceneBackend() { return &g_sceneBackend; }

void Fx_Init() {
  FxWorkerState& w = W();
  Fx_SetMainThread();
  Fx_ResetIds();
  FxBackend_Install(&g_sceneBackend);
  Fx_SetEmitterFactories(&ParticleEmitter_Create, &TrailEmitter_Create);
  Pfx_Init();
  // An existing job is kept, so calling this again does not leak one. The item count of 0 is a
  // placeholder, since every kick constructs the job again with the real size.
  if (!w.job) {
    w.job = new ParallelForJob;
    ParallelForJob_Construct(w.job, 0, &JobBody, nullptr);
  }
}

void Fx_Release() {
  // Instances go first, while the emitter factories and the backend are still installed. This also
  // waits for the job, which would otherwise keep stepping instances being destroyed.
  Fx_ResetAll();
  FxWorkerState& w = W();
  delete w.job;  // waits for a submission still running
  w.job = nullptr;
  w.inFlight = false;
  Pfx_Release();
  Fx_SetEmitterFactories(nullptr, nullptr);
  FxBackend_Install(nullptr);
}

bool Fx_JobInFlight() { return W().inFlight; }

void Fx_WaitForJob() {
  FxWorkerState& w = W();
  if (w.job && w.inFlight) {
    Job_Wait(w.job);  // the caller runs what no worker has claimed
    w.inFlight = false;
  }
  // Taken after the wait, when the job can no longer change the counts. With no job in flight this
  // still runs, but returns early if the counts are already stored.
  TakeCounts();
}

void Fx_WaitForWorker() {
  // The wait must come before the reset: it stores the layer counts that the reset would lose, and
  // it keeps the job from using lists being emptied.
  Fx_WaitForJob();
  Fx_ResetRenderLists();
}

void Fx_WorkerPass() {
  // Nothing here may race the job: the update list, the registries and the
  // states change below.
  Fx_WaitForJob();
  FxWorkerState& state = W();
  if (state.particleTrace) {
    const PfxFrameStats& st = Pfx_Stats();
    // A digest of the vertices the workers wrote: the same for any split
    // of the job.
    uint32_t digest = 2166136261u;
    // The counter can exceed the buffer's capacity, so it is clamped before it bounds the read
    // below; the trace still prints the unclamped counter.
    const uint32_t used = Pfx_VertexCounter() < kPfxVertexCapacity ? Pfx_VertexCounter() : kPfxVertexCapacity;
    if (const ParticleVertex* v = Pfx_VertexMemory()) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(v);
      for (size_t i = 0; i < size_t(used) * sizeof(ParticleVertex); ++i) digest = (digest ^ bytes[i]) * 16777619u;
    }
    Console_PrintfNarrow(
        "Particles: pass %u, %u particles, %u vertices (digest %08x); draws per layer %u %u %u %u %u, drawn %u %u %u %u "
        "%u; %u direct",
        state.pass, Pfx_FrameParticles(), Pfx_VertexCounter(), digest, st.draws[0], st.draws[1], st.draws[2],
        st.draws[3], st.draws[4], st.particles[0], st.particles[1], st.particles[2], st.particles[3], st.particles[4],
        Fx_DirectEffectCount());
  }
  // Reset after the trace, which reports the draws made since the previous pass.
  Pfx_ResetStats();
  float wind[4] = {0, 0, 0, 0};
  WindVolume_SumVectors(wind);
  Fx_SetWind(Vec3{wind[0], wind[1], wind[2]});
  // Dead instances.
  std::vector<EffectInstance*> dead;
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, Fx_Registry(kFxRegistryMain));
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) {
    auto* fx = static_cast<EffectInstance*>(n->value);
    // Ended instances are only collected here and destroyed after the snapshot is released, so the
    // walk does not visit nodes whose instances are gone.
    if (fx->state == kEffectEnded) dead.push_back(fx);
  }
  AvlMapSnapshot_Release(&snap);
  for (EffectInstance* fx : dead) Fx_DestroyInstance(fx);
  // One-shot sounds.
  AudioVoices* audio = AudioVoices_Get();
  FxSoundRequest sound;
  while (FxRing_Pop(Fx_SoundRing(), &sound)) {
    // The request has already left the ring, so a sound without a definition is dropped and not
    // retried.
    if (const AudioSoundDefinition* d = audio->FindDefinition(sound.soundId)) {
      int32_t voice = -1;
      audio->Play(d, &voice, sound.position, 1.0f, 999);
      if (voice != -1) audio->DetachVoice(&voice);  // nobody keeps a one-shot
    }
  }
  // Moves.
  FxTransformRequest move;
  while (FxRing_Pop(Fx_TransformRing(), &move)) {
    // The request carries an id, not a pointer, because the effect may have been destroyed since
    // it was queued, perhaps just above; its move is then ignored.
    if (EffectInstance* fx = Fx_FindEffect(move.effectId))
      EffectInstance_SetTransform(fx, move.position, move.hasOrientation ? &move.orientation : nullptr, move.snap != 0);
  }
  // Commands.
  Fx_ApplyCommands();
  // Voices.
  AvlMapSnapshot_Take(&snap, Fx_Registry(kFxRegistrySound));
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) EffectInstance_UpdateSound(static_cast<EffectInstance*>(n->value));
  AvlMapSnapshot_Release(&snap);
  // Lights; a member that has none left leaves the registry once the walk
  // is over.
  AvlMap* lights = Fx_Registry(kFxRegistryLight);
  AvlMapSnapshot_Take(&snap, lights);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) {
    auto* fx = static_cast<EffectInstance*>(n->value);
    if (!fx->UpdateLights()) AvlMap_Remove(lights, fx->id);
  }
  AvlMapSnapshot_Release(&snap);
  FxWorkerState& w = W();
  ++w.pass;
  if (w.trace) PrintTrace();
}

void Fx_KickWorker() {
  Fx_WaitForWorker();
  FxWorkerState& w = W();
  Vec3 camera{0, 0, 0};
  float fov = 0, scale = 0;
  // Stored before the submission so that CameraActive gives the job's threads one answer for the
  // whole run.
  w.cameraActive = CameraService_Get()->ActiveCamera(&camera, &fov, &scale);
  Fx_SetCameraPosition(camera);
  // The view the emitters' quads face, taken once for the whole job.
  PfxCamera view;
  Matrix3 orientation = Matrix3_Identity();
  view.valid = w.cameraActive && CameraService_Get()->CurrentCameraTransform(&view.position, &orientation);
  // Without a valid view the position falls back to the one given to Fx_SetCameraPosition, and the
  // axes come from the orientation that started as identity.
  if (!view.valid) view.position = camera;
  view.right = Matrix3_Column(orientation, 0);
  view.up = Matrix3_Column(orientation, 1);
  view.forward = Matrix3_Column(orientation, 2);
  Pfx_SetCamera(view);
  Pfx_ResetFrameParticles();
  // The vertex memory is mapped before the submission because the workers write particle vertices
  // into it.
  Pfx_MapVertexBuffer();
  if (!w.job) {
    w.job = new ParallelForJob;
  }
  ParallelForJob_Construct(w.job, uint32_t(Fx_UpdateList()->size()), &JobBody, nullptr);
  // A few live effects (a shot's flash and impact) are a few microseconds
  // of work: they update where they are submitted; only a list of several
  // batches is shared with the workers.
  w.job->batchSize = kFxEffectsPerBatch;
  // Both flags are set before the submission, so the next wait sees a job to wait for and counts
  // to take.
  w.countsTaken = false;
  w.inFlight = true;
  TaskSystem_Submit(w.job);
}

void Fx_DrawLayer(int32_t layer) {
  // The signed argument is tested for below zero first; cast to unsigned, -1 would become a huge
  // index.
  if (layer < 0 || uint32_t(layer) >= kFxLayerCount) return;
  Fx_SetCurrentLayer(uint32_t(layer));
  // Direct instances are stepped here, on the drawing thread, while the
  // job may still run (they are not in its list).
  if (layer == 2) Fx_UpdateDirectEffects(GameClock_Step(), false);
  // The lists are complete only once the job has ended. This wait also stores the layer's count
  // before the code below drains the list.
  Fx_WaitForJob();
  EffectRenderList* list = Fx_Layer(uint32_t(layer));
  if (!W().particleDrawing) {
    // With drawing off the entries are discarded, so they do not linger in the list; effects are
    // still updated. The current layer returns to 0 here as on the normal path.
    list->count.store(0);
    Fx_SetCurrentLayer(0);
    return;
  }
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, Fx_Registry(kFxRegistryPreviousBounds));
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) {
    auto* fx = static_cast<EffectInstance*>(n->value);
    fx->previousBounds = fx->bounds;
  }
  AvlMapSnapshot_Release(&snap);
  Pfx_BeginDraw(uint32_t(layer));
  // Entries still counted after this call are the heat-haze ones, so the count must be read after
  // it and not before. They get a second begin and end pair of their own.
  EffectRenderList_SortAndDraw(list);
  Pfx_EndDraw(uint32_t(layer));
  // The heat-haze entries left in the list draw over a copy of the scene.
  const bool haze = list->count.load() != 0;
  if (haze) {
    Fx_SetHeatHazePass(true);
    Pfx_BeginDraw(uint32_t(layer));
  }
  EffectRenderList_DrawHeatHaze(list);
  if (haze) Pfx_EndDraw(uint32_t(layer));
  Fx_SetCurrentLayer(0);
}

void Fx_ResetAll() {
  // The job holds raw instance pointers through the update list, so it has to finish before they
  // are destroyed.
  Fx_WaitForJob();
  Fx_DestroyAllInstances();
}

void Fx_LastLayerCounts(uint32_t out[kFxLayerCount]) {
  // These are the counts of the last job that was waited for; a job still in flight does not show
  // in them yet.
  for (uint32_t i = 0; i < kFxLayerCount; ++i) out[i] = W().lastCounts[i];
}

void Fx_SetParticleDrawing(bool on) { W().particleDrawing = on; }

void Fx_BindStages() {
  StageList* update = Engine_StageList(kStageListUpdate);
  // Each of the two functions begins by waiting for the running job, so neither relies on the
  // other having done so.
  StageList_SetFunctor(update, kFxWorkerPassKey, FunctionFunctor(&Fx_WorkerPass));
  StageList_SetFunctor(update, kFxKickWorkerKey, FunctionFunctor(&Fx_KickWorker));
}

void Fx_SetTrace(bool on) { W().trace = on; }
// The pointer leads into the static state and stays valid for the program's life; a value written
// through it takes effect at the next Fx_WorkerPass.
bool* Fx_ParticleTraceFlag() { return &W().particleTrace; }
bool* Fx_TraceFlag() { return &W().trace; }
