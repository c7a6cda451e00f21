// The effect instance and emitter bases that every effect kind extends, the
// effect templates an instance starts from, the registry of directly
// updated effects and its per-frame walk.
//
//   EffectInstance* fx = new MyEffect;          // EffectInstance_Construct in its constructor
//   uint32_t id = EffectInstance_Start(fx, position, rotation, templateHash, kind, owner);
//   if (id == 0) delete fx;                    // refused: paused, 1024 alive, no template
//   Fx_UpdateDirectEffects(dt);                // once a frame, main thread
//   Fx_QueueRemove(&id);                       // destroyed, id cleared
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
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
  // The start step: phase 0 and running.
  virtual void Start();
  virtual void SetPhase(float value) { phase = value; }
  // Advances the phase by dt / duration; `visible` tells whether the owner
  // shows it.
  virtual void Update(float dt, float duration, bool visible);
  // Stops emitting; live particles die out.
  virtual void Stop() { running = false; }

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
  kEffectActive = 0,
  kEffectEnding = 1,
  kEffectHeld = 2,   // ended, may be restarted (kind bit 0x80)
  kEffectEnded = 3,  // ended for good
};
// Kind bit: an ended effect goes to state 2 instead of 3.
constexpr uint32_t kEffectKindRestartable = 0x80;

class EffectInstance {
 public:
  EffectInstance() = default;
  EffectInstance(const EffectInstance&) = delete;
  EffectInstance& operator=(const EffectInstance&) = delete;
  // Destroys the emitters and leaves the registry.
  virtual ~EffectInstance();
  virtual void Deactivate();
  // Advances the phase (frame time / template duration) and updates the
  // emitters; an ending effect whose particles are all gone is stopped.
  virtual void Update(float dt);
  virtual void UpdateEmitters(float dt);
  virtual Vec3 GetPosition() const { return position; }
  // A new emitter of a definition (the base emitter).
  virtual EffectEmitter* CreateEmitter(uint32_t definitionId);

  // Stops at once: sound stopped, emitters stopped, state 2 (kind bit 0x80)
  // or 3.
  void Stop();
  // Ends emission (state 1): the particles die out.
  void End();
  // Back to phase 0 with the emitters placed again, state 0.
  void Restart();
  // Sets the phase; each emitter gets phase x the template's duration.
  void SetPhase(float value);

  uint32_t id = 0;
  uint32_t kind = 0;
  uint32_t state = kEffectEnded;
  uint32_t flags = 0;
  uint32_t owner = 999;
  uint32_t templateHash = 0;
  uint32_t optionWord = 0;
  // The size factor its owner asked for when it was made (a projectile's
  // trail follows the throw's damage scale); 1 for every other effect.
  float scale = 1.0f;
  float phase = 0.0f;
  uint8_t colour = 255;  // 0: its emitters stay out of the render lists
  int32_t voice = -1;
  const EffectTemplate* effectTemplate = nullptr;
  // The template whose reference count (and group) this instance joined
  // at start; null for instances that set their template themselves.
  EffectTemplate* countedTemplate = nullptr;
  uint32_t countedHash = 0;  // its hash in the template store
  Vec3 position{0, 0, 0};
  Matrix3 orientation = Matrix3_Identity();
  Aabb bounds = Aabb_Empty();
  std::vector<EffectEmitter*> emitters;  // owned
  // ---- placed effects: the collision plane (used under flag bit 1) and
  // the path the effect runs along (not owned; null: none).
  Vec3 planePoint{0, 0, 0};
  Vec3 planeNormal{0, 0, 0};
  const Spline* path = nullptr;
};

// Sets the base values: the kind, state ended, colour 255, no id.
void EffectInstance_Construct(EffectInstance* instance, uint32_t kind);
// Starts the effect: refused (0, the instance left as it was) while the
// effect system is off or 1024 effects are alive. A missing template (found
// with the remap) ends it at once (state 3) and answers 0. Otherwise the
// instance counts one use of the template, one emitter is created per
// template entry, the instance joins the directly updated effects and, when
// the template is in an effect limit group, the group's members (evicting
// the oldest when the group is full); its id is answered.
uint32_t EffectInstance_Start(EffectInstance* instance, const Vec3& position, const Matrix3& orientation,
                              uint32_t templateHash, uint32_t kind, uint32_t owner);

// Enters an instance into the directly updated effects and gives it an id
// (kept when it has one); EffectInstance_Start does it for started effects.
uint32_t Fx_RegisterDirectEffect(EffectInstance* instance);
// The directly updated effects: found by id (null when not one of them).
EffectInstance* Fx_FindDirectEffect(uint32_t effectId);
uint32_t Fx_DirectEffectCount();
// Whether new effects may start: switched on and fewer than 1024 alive.
bool Fx_CanStartEffect();
void Fx_SetEnabled(bool enabled);
// Once a frame on the main thread: each directly updated effect's Update;
// an effect that is then ended for good (state 3) is destroyed.
void Fx_UpdateDirectEffects(float dt);
// End (flag: at once, its sound stopped; clear: emission ends), restart
// and removal of an effect by id; a directly updated effect takes the
// command at once, any other goes to the effect system's ring.
void Fx_QueueEnd(uint32_t effectId, bool immediate);
void Fx_QueueRestart(uint32_t effectId);
void Fx_QueueRemove(uint32_t* effectId);
// Moves a live effect (its emitters follow without a jump; the orientation
// stays). An id whose effect is gone is cleared to 0 and answers false.
bool Fx_SetEffectPosition(uint32_t* effectId, const Vec3& position);
// Destroys every directly updated effect (level end, tests).
void Fx_ClearDirectEffects();

// The render list the effect worker draws from: emitters are added through
// an atomic slot counter and dropped when the list is full.
constexpr uint32_t kEffectRenderListCapacity = 4096;
struct EffectRenderList {
  std::atomic<uint32_t> count{0};
  EffectEmitter* slots[kEffectRenderListCapacity];
};
// The list for an effect's flags (one list until the effect system sorts
// its passes), the add (false when full) and the frame's reset.
EffectRenderList* Fx_RenderListFor(uint32_t effectFlags);
bool EffectRenderList_Add(EffectRenderList* list, EffectEmitter* emitter);
void Fx_ResetRenderLists();

void RenderEffectsBase_Install();
