// The effect instance and emitter bases that every effect kind extends: one
// running copy of an effect template at a place in the world, with one
// emitter per template entry, an optional sound voice, lights and ambient
// tint, its bounds for culling and its four states.
//
//   uint32_t id = Fx_SpawnEffect(position, rotation, templateHash, nullptr, 15, owner, nullptr);
//   Fx_SetEffectTransform(&id, position, &rotation, false);   // any thread: queued
//   Fx_QueueFinish(id, false);                                // stop emitting
//   Fx_QueueRemove(&id);                                      // gone at the next pass, id cleared
//
// Code that keeps its own instance builds it in two halves:
//   auto* fx = new MyEffect;
//   EffectInstance_Construct(fx, 15);          // registered under a new id
//   EffectInstance_Start(fx, position, rotation, templateHash, nullptr, 15, owner);
//
// The rings, registries, render layers and the queue functions are in
// fx_system.h (included here).
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/time/random.h"
#include "resources/effects/fx_target.h"
#include "resources/effects/fx_templates.h"

class Spline;

// One particle as the emitters keep it: where it is and its phase of life.
struct EffectParticle {
  Vec3 position{0, 0, 0};
  float phase = 0.0f;
};

// The emitter base: its definition, phase, particle buffer and place.
class EffectEmitter {
 public:
  explicit EffectEmitter(uint32_t definitionId) : definitionId(definitionId) {}
  virtual ~EffectEmitter() = default;
  // Moves the emitter; `jump` places it at once (no path swept between the
  // old and the new place).
  virtual void Place(const Vec3& at, const Matrix3& rotation, bool jump);
  // True while particles live.
  virtual bool IsLive() const { return !particles.empty(); }
  // The start (and restart) step: phase 0 and running.
  virtual void Start();
  virtual void SetPhase(float value) { phase = value; }
  // Advances the phase by dt / duration; `visible` tells whether the owner
  // shows it.
  virtual void Update(float dt, float duration, bool visible);
  // Stops emitting; live particles die out (`immediate`: particle
  // emitters drop theirs at once).
  virtual void Stop(bool /*immediate*/ = false) { running = false; }
  // The spawn volume of the emitter's entry (or the caller's, for an
  // instance started with one).
  virtual void SetSpawnVolume(const FxTarget& /*volume*/) {}
  // A live particle's place `secondsBack` seconds ago (false: none).
  virtual bool GetRandomParticlePosition(Vec3* /*out*/, float /*secondsBack*/) { return false; }
  // A particle entry offered the trail emitter its template links to it:
  // true when it takes it as one trail per particle.
  virtual bool LinkParticleTrails(EffectEmitter* /*trails*/) { return false; }
  // A ribbon whose shape the caller computes: trail emitters take the
  // points as their trail; the alpha of the emitter's elements.
  virtual void SetTrailPoints(const Vec3* /*points*/, uint32_t /*count*/) {}
  virtual void SetElementsAlpha(float /*alpha*/) {}
  // The trail emitter kind (null for every other).
  virtual class TrailEmitter* AsTrailEmitter() { return nullptr; }
  // The key the emitter is drawn by in its render layer (fx_system.h).
  virtual uint32_t GetSortKey(uint32_t entryIndex);
  virtual void Render() {}
  // Grows the box by what the emitter may cover over `duration` seconds.
  virtual void AccumulateBounds(Aabb* box, float duration);
  virtual void Prewarm(float /*duration*/) {}
  // Per-particle lights: fills lights[*index...] (allocating through the
  // light backend) and advances *index; the base emitter has none.
  virtual void EmitLights(std::vector<void*>* /*lights*/, uint32_t* /*index*/) {}

  uint32_t definitionId = 0;
  float phase = 0.0f;
  bool running = false;
  bool jumped = false;  // the last place was a jump
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  std::vector<EffectParticle> particles;
};

// Effect instance states.
enum : uint32_t {
  kEffectActive = 0,  // running: time advances, emitters emit
  kEffectEnding = 1,  // stopping: the particles die out
  kEffectHeld = 2,    // idle: kept but inert (spawn flag 0x80, or 0x100 at start)
  kEffectEnded = 3,   // dead: destroyed by the next worker pass
};

// Spawn flags (EffectInstance::kind).
constexpr uint32_t kEffectSpawnDrawn = 0x1;         // takes part in the visibility test
constexpr uint32_t kEffectSpawnNoLights = 0x20;
constexpr uint32_t kEffectSpawnFixedBounds = 0x40;  // moves carry the bounds rigidly, every move a snap
constexpr uint32_t kEffectKindRestartable = 0x80;   // a finished instance goes idle, not dead
constexpr uint32_t kEffectSpawnStartIdle = 0x100;
constexpr uint32_t kEffectSpawnSecondLayer = 0x200;
constexpr uint32_t kEffectSpawnDirect = 0x400;      // updated on the drawing thread
constexpr uint32_t kEffectSpawnTrackBounds = 0x800; // previous bounds saved every frame

// Instance flags (EffectInstance::flags).
constexpr uint32_t kEffectHasTarget = 0x1;     // started with the caller's spawn volume
constexpr uint32_t kEffectPlaneValid = 0x2;
constexpr uint32_t kEffectMoving = 0x4;        // tracks its swept box
constexpr uint32_t kEffectFresh = 0x8;
constexpr uint32_t kEffectSoundPending = 0x10;
constexpr uint32_t kEffectHidden = 0x20;
constexpr uint32_t kEffectWasVisible = 0x40;
constexpr uint32_t kEffectLightOut = 0x80;
constexpr uint32_t kEffectBoundsValid = 0x100;
constexpr uint32_t kEffectOwnsPath = 0x200;
constexpr uint32_t kEffectInUpdateList = 0x400;
constexpr uint32_t kEffectLayerShift = 11;
constexpr uint32_t kEffectLayerMask = 0xFu << kEffectLayerShift;

struct FxTarget;

class EffectInstance {
 public:
  EffectInstance() = default;
  EffectInstance(const EffectInstance&) = delete;
  EffectInstance& operator=(const EffectInstance&) = delete;
  // Destroys the emitters, the tint and the lights, stops the voice, gives
  // back the template's count and group membership and leaves every
  // registry.
  virtual ~EffectInstance();
  // Draws every emitter, the last entry first, unless hidden.
  virtual void Render();
  // The per-frame step over dt seconds of game time (the worker passes the
  // game clock's step).
  virtual void Update(float dt);
  // False: the instance leaves the light registry.
  virtual bool UpdateLights();
  virtual Vec3 GetPosition() const { return position; }
  bool GetPosition(Vec3* out) const;
  // A new emitter of a definition: the installed particle emitter kind,
  // else the base emitter.
  virtual EffectEmitter* CreateEmitter(uint32_t definitionId);
  // The emitter of a trail entry: the installed trail kind, else
  // CreateEmitter.
  virtual EffectEmitter* CreateTrailEmitter(uint32_t definitionId);
  // Updates every emitter whose start delay has passed and enters the
  // visible ones into the instance's render layer.
  virtual void UpdateEmitters(float dt);
  virtual void Deactivate();

  // Stops at once (state 2 with spawn flag 0x80, else 3).
  void Stop();
  // Stops emitting (state 1): the particles die out.
  void End();
  // Back to time 0, emitters restarted and placed, state 0.
  void Restart();
  // Sets the time; each emitter gets time x the template's duration.
  void SetPhase(float value);

  uint32_t id = 0;
  uint32_t kind = 0;  // the spawn flags
  uint32_t state = kEffectActive;
  uint32_t flags = kEffectFresh;
  uint32_t owner = 999;
  uint32_t templateHash = 0;
  uint32_t optionWord = 0;
  // The size factor its owner asked for when it was made (a projectile's
  // trail follows the throw's damage scale); 1 for every other effect.
  float scale = 1.0f;
  float speedScale = 1.0f;
  float emissionScale = 1.0f;
  float phase = 0.0f;  // the effect time, 1 = one duration
  float longestLife = 0.0f;
  uint8_t colour = 0xFF;  // this frame's visibility; 0: its emitters stay out of the layers
  int32_t voice = -1;
  const EffectTemplate* effectTemplate = nullptr;
  // The template whose reference count (and group) this instance joined
  // at start; null for instances that set their template themselves.
  EffectTemplate* countedTemplate = nullptr;
  uint32_t countedHash = 0;  // its hash in the template store
  Vec3 position{0, 0, 0};
  Vec3 displacement{0, 0, 0};
  Matrix3 orientation = Matrix3_Identity();
  Aabb bounds = Aabb{};       // world bounds
  Aabb localBounds = Aabb{};  // bounds - position at the last ComputeBounds
  Aabb previousBounds = Aabb{};
  Aabb sweptBox = Aabb{};
  Aabb previousSweptBox = Aabb{};
  float windowTimer = 0.0f;
  float radius = 0.0f;
  uint32_t visibilityFrame = 0;
  std::vector<EffectEmitter*> emitters;  // owned
  std::vector<void*> lights;             // light records, owned through the light backend
  void* tint = nullptr;                  // owned through the tint backend
  // ---- placed effects: the collision plane (used under flag bit 1) and
  // the path the effect runs along (owned only with flag 0x200).
  Vec3 planePoint{0, 0, 0};
  Vec3 planeNormal{0, 0, 0};
  const Spline* path = nullptr;
  // The instance's own generator, seeded from the main one at start, so
  // that what its emitters draw does not depend on which thread runs them.
  Random random{0x1234567u, 0x89ABCDEu};
};

inline int32_t EffectInstance_Layer(const EffectInstance* instance) {
  return int32_t((instance->flags & kEffectLayerMask) >> kEffectLayerShift);
}
inline void EffectInstance_SetLayer(EffectInstance* instance, uint32_t layer) {
  instance->flags = (instance->flags & ~kEffectLayerMask) | ((layer & 0xFu) << kEffectLayerShift);
}

// Sets the initial values and registers the instance in the main registry
// under the next free id (0 and ids in use are skipped; the id stays 0 while
// the registry is iterated).
void EffectInstance_Construct(EffectInstance* instance, uint32_t spawnFlags);
// Starts the effect (the template found with the remap): its emitters, the
// tint, the layer, the limit group and its registrations. A missing
// template, or one whose entries name no existing definition, leaves it dead
// (state 3). Answers the id, 0 when the instance was left dead or has none.
uint32_t EffectInstance_Start(EffectInstance* instance, const Vec3& position, const Matrix3& orientation,
                              uint32_t templateHash, const FxTarget* target, uint32_t spawnFlags, uint32_t owner);
void EffectInstance_Restart(EffectInstance* instance);
void EffectInstance_Stop(EffectInstance* instance, bool immediate);
void EffectInstance_SetTransform(EffectInstance* instance, const Vec3& position, const Matrix3* orientation,
                                 bool snap);
void EffectInstance_Prewarm(EffectInstance* instance);
float EffectInstance_SetBounds(EffectInstance* instance, const Aabb& box);
bool EffectInstance_TestVisible(EffectInstance* instance);
void EffectInstance_SetTrailPoints(EffectInstance* instance, const Vec3* points, uint32_t count);
// The tint colour, or a shared white without a tint.
const float* EffectInstance_GetTint(const EffectInstance* instance);
void EffectInstance_StartSound(EffectInstance* instance);
void EffectInstance_UpdateSound(EffectInstance* instance);
void EffectInstance_AcquireLights(EffectInstance* instance);
void EffectInstance_ReleaseLights(EffectInstance* instance);

// What the instances need of the light system, the ambient tint and the
// view camera; the effects library installs the real ones, the defaults
// have no lights, no tint and no camera (nothing visible).
class FxBackend {
 public:
  virtual ~FxBackend() = default;
  // Lights: allowed (the light system runs), one allocated (null: none
  // free), written, released.
  virtual bool LightsAllowed() { return false; }
  virtual void* AllocateLight() { return nullptr; }
  struct LightValues {
    float colour[3];
    float radius;
    Vec3 position;
    uint32_t parameter1, parameter2, parameter3;
    float falloff;  // already 1 / (1 - template falloff)
    bool shadow;
  };
  virtual void WriteLight(void* /*light*/, const LightValues& /*values*/) {}
  virtual void ReleaseLight(void* /*light*/) {}
  // The ambient tint.
  virtual void* CreateTint() { return nullptr; }
  virtual void DestroyTint(void* /*tint*/) {}
  virtual void UpdateTint(void* /*tint*/, float /*desaturation*/, const Vec3& /*position*/) {}
  virtual const float* TintColour(const void* /*tint*/);
  // The view camera: whether one is active, the cached box test, and its
  // position (the sort key's distance).
  virtual bool CameraActive() { return false; }
  virtual bool BoxVisibleCached(uint32_t* /*visibilityFrame*/, const Aabb& /*box*/) { return false; }
  virtual bool BoxVisibleRelative(const Aabb& /*box*/) { return false; }
  virtual Vec3 CameraPosition() { return Vec3{0, 0, 0}; }
};
void FxBackend_Install(FxBackend* backend);  // null: the defaults
FxBackend* FxBackend_Get();

// The bullet camera's layer override: wanted instances draw in layer 3 for
// the frame.
class EffectLayerOverride {
 public:
  virtual ~EffectLayerOverride() = default;
  virtual bool Inactive() = 0;
  virtual bool Wants(const EffectInstance* instance) = 0;
};
void EffectLayerOverride_Install(EffectLayerOverride* hook);  // owned
void EffectLayerOverride_Destroy();

#include "render/effects/base/fx_system.h"

// The emitter kinds the effects library supplies: particle entries and
// trail entries (null: the base emitter).
using FxEmitterFactory = EffectEmitter* (*)(EffectInstance* owner, uint32_t definitionId);
void Fx_SetEmitterFactories(FxEmitterFactory particles, FxEmitterFactory trails);

void RenderEffectsBase_Install();
