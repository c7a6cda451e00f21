/*
 * Runs a placed effect from spawn to end. EffectInstance_Construct sets the defaults and registers
 * the instance, EffectInstance_Start then binds it to a template and builds one emitter slot per
 * template entry, and Update advances a phase that runs from 0 to 1 over the template's duration.
 * An active instance that stops or runs out goes through the ending state until its emitters and
 * its voice are done, and then becomes held or ended. Lights and sound are driven by their own
 * update calls, which read the same state, phase and position. Visibility, lights and tints go
 * through the installed backend.
 */
#include "render/effects/base/effect_instance.h"

#include <cmath>

#include "foundation/spatial/spline.h"
#include "foundation/time/clock.h"
#include "render/effects/base/effect_placement.h"
#include "render/effects/base/fx_groups.h"
#include "resources/effects/fx_target.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_device_voices.h"
#include "resources/services/audio_voices.h"
#include "resources/services/render_service.h"

namespace {

// Handed out by pointer as the default tint, so it needs static storage.
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
FxBackend g_defaultBackend;
// Never null: installing null puts the default backend back, so callers use it unchecked.
FxBackend* g_backend = &g_defaultBackend;
EffectLayerOverride* g_layerOverride = nullptr;
FxEmitterFactory g_particleFactory = nullptr;
FxEmitterFactory g_trailFactory = nullptr;

// The box lists minimum and maximum per axis, x first, so each coordinate appears twice in a row.
Aabb PointBox(const Vec3& p) { return Aabb{p.x, p.x, p.y, p.y, p.z, p.z}; }

// Exact comparison is enough here: the question is whether a box was left untouched, not whether
// two boxes are close.
bool SameBox(const Aabb& a, const Aabb& b) {
  return a.minX == b.minX && a.maxX == b.maxX && a.minY == b.minY && a.maxY == b.maxY && a.minZ == b.minZ &&
         a.maxZ == b.maxZ;
}

// Adds the extents around the instance to a box of positions it passed through. Positions from 0
// to 10 with local extents from -2 to 3 give -2 to 13.
Aabb Widen(const Aabb& box, const Aabb& local) {
  return Aabb{box.minX + local.minX, box.maxX + local.maxX, box.minY + local.minY,
              box.maxY + local.maxY, box.minZ + local.minZ, box.maxZ + local.maxZ};
}

Aabb Offset(const Aabb& local, const Vec3& p) {
  return Aabb{local.minX + p.x, local.maxX + p.x, local.minY + p.y, local.maxY + p.y, local.minZ + p.z, local.maxZ + p.z};
}

// Emitter i belongs to template entry i; without a template or past its entries the answer is
// null, which EntryTransform takes as no offset.
const EffectEntry* EntryOf(const EffectInstance* fx, size_t i) {
  const EffectTemplate* t = fx->effectTemplate;
  return t && i < t->entryCount ? &t->entries[i] : nullptr;
}

// Where the emitter of an entry sits: the instance transform for trails and
// for instances started with a spawn volume, else offset and rotation in
// the instance's frame.
void EntryTransform(const EffectInstance* fx, const EffectEntry* entry, const Vec3& p, const Matrix3& m, Vec3* at,
                    Matrix3* rotation) {
  if (!entry || (fx->flags & kEffectHasTarget) || entry->trail) {
    *at = p;
    *rotation = m;
    return;
  }
  *at = Vec3_Add(p, Matrix3_MulVec3(m, entry->offset));
  Matrix3_Mul(m, rotation, entry->rotation);
}

// Starts at 0, so an empty curve or one with only negative samples adds no extent.
float CurveMax(const Curve& c) {
  float best = 0.0f;
  for (uint32_t i = 0; i < c.sampleCount; ++i) best = std::fmax(best, c.samples[i]);
  return best;
}

// How far a trail reaches beside the path it follows.
float TrailReach(const TrailDef* d) {
  // The peaks are added although they may fall at different times, which gives an upper limit
  // rather than the exact reach. Wave samples are vectors of three floats, hence the stride of 3
  // and the length.
  float reach = CurveMax(d->widthCurve);
  if (d->flags & 0x4) reach += CurveMax(d->noiseCurve);
  if (d->flags & 0x2) reach += CurveMax(d->offsetCurve);
  if (d->flags & 0x100) {
    float best = 0.0f;
    for (uint32_t i = 0; i < d->waveCurve.sampleCount; ++i) {
      const float* v = d->waveCurve.samples + 3 * i;
      best = std::fmax(best, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    }
    reach += best;
  }
  return reach;
}

}  // namespace

const float* FxBackend::TintColour(const void* /*tint*/) { return kWhite; }
// The backend stays owned by the caller, unlike the layer override below, which is deleted when it
// is replaced.
void FxBackend_Install(FxBackend* backend) { g_backend = backend ? backend : &g_defaultBackend; }
FxBackend* FxBackend_Get() { return g_backend; }

void EffectLayerOverride_Install(EffectLayerOverride* hook) {
  // Installing the hook that is already in place must not delete it, or the pointer kept on the
  // next line would dangle.
  if (g_layerOverride != hook) delete g_layerOverride;
  g_layerOverride = hook;
}
void EffectLayerOverride_Destroy() { EffectLayerOverride_Install(nullptr); }

// ---- the emitter base --------------------------------------------------------

void EffectEmitter::Place(const Vec3& at, const Matrix3& newRotation, bool jump) {
  position = at;
  rotation = newRotation;
  jumped = jump;
}

void EffectEmitter::Start() {
  phase = 0.0f;
  running = true;
}

void EffectEmitter::Update(float dt, float duration, bool /*visible*/) {
  // A duration of zero or less leaves the phase where it is instead of dividing by it.
  if (duration > 0.0f) phase += dt / duration;
}

uint32_t EffectEmitter::GetSortKey(uint32_t entryIndex) {
  return Fx_RenderSortKey(position, 1, 0, false, entryIndex);
}

void EffectEmitter::AccumulateBounds(Aabb* box, float /*duration*/) { Aabb_AddPoint(box, position); }

// ---- the instance ------------------------------------------------------------

EffectInstance::~EffectInstance() {
  Fx_Unregister(this);
  if (tint) g_backend->DestroyTint(tint);
  tint = nullptr;
  // The use counted at start is given back.
  if (countedTemplate) {
    // Uses countedTemplate, which is set only once a use has been counted, so an instance whose
    // template was not found gives nothing back. The group is read from the template and therefore
    // left before the use is released.
    EffectTemplate* t = countedTemplate;
    if (t->group) FxGroup_RemoveMember(t->group, id);
    EffectTemplate_ReleaseUse(t);
    countedTemplate = nullptr;
  }
  for (EffectEmitter* e : emitters) delete e;
  emitters.clear();
  // A path is deleted only when the flag says the instance owns it; otherwise it belongs to
  // someone else and just the pointer is cleared.
  if ((flags & kEffectOwnsPath) && path) delete path;
  path = nullptr;
  EffectInstance_ReleaseLights(this);
  if (voice != -1) AudioVoices_Get()->StopVoice(&voice, -1.0f, 1);
}

void EffectInstance::Render() {
  if ((flags & kEffectHidden) || emitters.empty()) return;
  // Goes from the last emitter to the first. The condition decrements after testing, so the
  // unsigned index takes the values size - 1 down to 0 and does not wrap inside the loop.
  for (size_t i = emitters.size(); i-- > 0;)
    if (emitters[i]) emitters[i]->Render();
}

bool EffectInstance::GetPosition(Vec3* out) const {
  if (!out) return false;
  *out = position;
  return true;
}

// Stops the emitters but leaves the state of the instance alone, unlike EffectInstance_Stop.
void EffectInstance::Deactivate() {
  for (EffectEmitter* e : emitters)
    if (e) e->Stop();
}

EffectEmitter* EffectInstance::CreateEmitter(uint32_t definitionId) {
  return g_particleFactory ? g_particleFactory(this, definitionId) : new EffectEmitter(definitionId);
}
EffectEmitter* EffectInstance::CreateTrailEmitter(uint32_t definitionId) {
  // Without a trail factory the request goes through CreateEmitter, so an installed particle
  // factory still gets it before the plain base emitter is used.
  return g_trailFactory ? g_trailFactory(this, definitionId) : CreateEmitter(definitionId);
}

void Fx_SetEmitterFactories(FxEmitterFactory particles, FxEmitterFactory trails) {
  g_particleFactory = particles;
  g_trailFactory = trails;
}

void EffectInstance::Update(float dt) {
  if (emitters.empty()) return;
  const EffectTemplate* t = effectTemplate;
  // Swept bounds of a moving instance, restarted every longest life.
  if (flags & kEffectMoving) {
    windowTimer += dt;
    // Particles born along the way can live as long as longestLife, so the box of the last full
    // window is kept while a new one starts at the current position. If motion ends during one
    // window, that window's box is still kept for the next; only after a full window at rest are
    // both boxes the same point and the moving flag is cleared.
    if (windowTimer >= longestLife) {
      windowTimer = 0.0f;
      previousSweptBox = sweptBox;
      sweptBox = PointBox(position);
      if (SameBox(previousSweptBox, sweptBox)) flags &= ~kEffectMoving;
      EffectInstance_SetBounds(this, Widen(previousSweptBox, localBounds));
    }
  }
  // Also writes fx->colour, which UpdateEmitters reads as its visibility, so this has to run
  // before the emitters are updated.
  const bool visible = EffectInstance_TestVisible(this);
  // A looping effect that has just come into view is prewarmed, so that it appears already running
  // rather than at its first particles.
  if (visible && !(flags & kEffectWasVisible) && t && (t->flags & kFxTemplateLooping) &&
      (t->flags & kFxTemplatePrewarm))
    EffectInstance_Prewarm(this);
  flags = visible ? (flags | kEffectWasVisible) : (flags & ~kEffectWasVisible);
  const float step = t && t->duration > 0.0f ? dt / t->duration : 0.0f;
  phase += step;
  // With duration 2 and dt 0.5 the step is 0.25. When the phase passes 1 a looping active instance
  // is restarted, which zeroes the phase, and this frame's step is then put back, giving 0.25. A
  // template with duration 0 has step 0 and does not end this way.
  if (phase > 1.0f) {
    if (t && (t->flags & kFxTemplateLooping) && state == kEffectActive) {
      EffectInstance_Restart(this);
      phase = step;
    } else {
      state = kEffectEnding;
    }
  }
  if (t && visible && tint) g_backend->UpdateTint(tint, t->desaturation, position);
  // The override moves the instance to layer 3 just for this emitter update. Only the layer bits
  // are restored afterwards, so other flags changed in between survive.
  const uint32_t savedFlags = flags;
  if (EffectInstance_Layer(this) == 0 && g_layerOverride && !g_layerOverride->Inactive() &&
      g_layerOverride->Wants(this))
    EffectInstance_SetLayer(this, 3);
  UpdateEmitters(dt);
  flags = (flags & ~kEffectLayerMask) | (savedFlags & kEffectLayerMask);
  // Ending waits for the voice to be given up and for the last live emitter. Setting kEffectFresh
  // again allows a held looping effect to prewarm on its next restart.
  if (state == kEffectEnding && voice == -1) {
    for (EffectEmitter* e : emitters)
      if (e && e->IsLive()) return;
    flags |= kEffectFresh;
    state = (kind & kEffectKindRestartable) ? kEffectHeld : kEffectEnded;
  }
}

void EffectInstance::UpdateEmitters(float dt) {
  const EffectTemplate* t = effectTemplate;
  const float duration = t ? t->duration : 0.0f;
  const float elapsed = duration * phase;
  const bool visible = colour != 0;
  EffectRenderList* layer = Fx_RenderListFor(flags);
  for (size_t i = 0; i < emitters.size(); ++i) {
    EffectEmitter* e = emitters[i];
    if (!e) continue;
    const EffectEntry* entry = EntryOf(this, i);
    // A delayed entry is neither updated nor queued for drawing until the elapsed time exceeds its
    // delay: with duration 2 and delay 0.5 that is past phase 0.25. The phase returns to the start
    // on each loop, so the delay applies again each time round.
    if (entry && !(entry->startDelay < elapsed) && entry->startDelay > 0.0f) continue;
    // Emitters are updated out of view too and are told so; only the render list entry depends on
    // visibility.
    e->Update(dt, duration, visible);
    if (visible && !(flags & kEffectHidden)) EffectRenderList_Add(layer, e, e->GetSortKey(uint32_t(i)));
  }
}

bool EffectInstance::UpdateLights() {
  const EffectTemplate* t = effectTemplate;
  if (!t) return false;
  if (state == kEffectHeld) {
    EffectInstance_ReleaseLights(this);
    return false;
  }
  if (!(t->flags & kFxTemplateLight) || (kind & kEffectSpawnNoLights)) return true;
  EffectInstance_AcquireLights(this);
  if (t->flags & kFxTemplateParticleLights) {
    // The emitters share this counter and advance it for the lights they use. Lights beyond the
    // final count are left over from an earlier update and are released below. A negative
    // lightEntryIndex lets every emitter take part.
    uint32_t index = 0;
    for (size_t i = 0; i < emitters.size(); ++i) {
      if (t->lightEntryIndex >= 0 && size_t(t->lightEntryIndex) != i) continue;
      if (emitters[i]) emitters[i]->EmitLights(&lights, &index);
    }
    while (lights.size() > index) {
      if (lights.back()) g_backend->ReleaseLight(lights.back());
      lights.pop_back();
    }
    return true;
  }
  // An instance that got no light yet answers true, and the acquire step above tries again on the
  // next call.
  if (lights.empty() || !lights[0]) return lights.empty();
  const float r = Curve_SampleTable(&t->lightRadius, phase);
  if (!(t->flags & kFxTemplateLooping)) {
    if (r > 0.0f) {
      flags &= ~kEffectLightOut;
    } else if (!(flags & kEffectLightOut)) {
      flags |= kEffectLightOut;
      // Released once no later sample of the radius can light again.
      const uint32_t n = t->lightRadius.sampleCount;
      bool later = false;
      if (n > 0) {
        const float clamped = phase < 0.0f ? 0.0f : (phase > 1.0f ? 1.0f : phase);
        // Looks at the samples after the current one: with 5 samples and phase 0.5 it starts at
        // floor(4 * 0.5) + 1 = 3 and checks 3 and 4. The phase is clamped because it can exceed 1
        // while an effect is ending, and n > 0 keeps n - 1 from wrapping.
        for (uint32_t i = uint32_t(std::floor(float(n - 1) * clamped)) + 1; i < n; ++i)
          if (t->lightRadius.samples[i] > 0.0f) later = true;
      }
      if (!later) {
        EffectInstance_ReleaseLights(this);
        return false;
      }
    }
  }
  FxBackend::LightValues v{};
  float colourNow[4] = {0, 0, 0, 0};
  Vec4Curve_SampleTable(&t->lightColour, colourNow, phase);
  v.colour[0] = colourNow[0];
  v.colour[1] = colourNow[1];
  v.colour[2] = colourNow[2];
  v.radius = r;
  v.position = position;
  v.parameter1 = t->lightParameter1;
  v.parameter2 = t->lightParameter2;
  v.parameter3 = t->lightParameter3;
  // Turns the fraction into a multiplier: 0 gives 1 and 0.5 gives 2.
  v.falloff = 1.0f / (1.0f - t->lightFalloff);
  v.shadow = (t->flags & kFxTemplateLightShadow) != 0;
  g_backend->WriteLight(lights[0], v);
  return true;
}

void EffectInstance::Stop() { EffectInstance_Stop(this, true); }
// A soft stop that applies only to an active instance, so a held or ended one is not pushed back
// into the ending state.
void EffectInstance::End() {
  if (state == kEffectActive) EffectInstance_Stop(this, false);
}
void EffectInstance::Restart() { EffectInstance_Restart(this); }

void EffectInstance::SetPhase(float value) {
  phase = value;
  const float factor = effectTemplate ? effectTemplate->duration : 1.0f;
  // Emitters take a time rather than a fraction: value 0.5 with duration 4 is passed on as 2.
  for (EffectEmitter* e : emitters)
    if (e) e->SetPhase(value * factor);
}

// ---- construction and start ----------------------------------------------------

void EffectInstance_Construct(EffectInstance* fx, uint32_t spawnFlags) {
  fx->effectTemplate = nullptr;
  fx->state = kEffectActive;
  fx->displacement = fx->position = fx->planePoint = fx->planeNormal = Vec3{0, 0, 0};
  fx->orientation = Matrix3_Identity();
  fx->voice = -1;
  fx->path = nullptr;
  fx->phase = 0.0f;
  fx->owner = 999;
  fx->longestLife = 0.0f;
  fx->scale = fx->speedScale = fx->emissionScale = 1.0f;
  fx->flags = kEffectFresh;
  fx->kind = spawnFlags;
  fx->colour = 0xFF;
  fx->visibilityFrame = 0;
  fx->bounds = fx->localBounds = fx->previousBounds = Aabb{};
  // Reads fx->position, so it must follow the line that zeroes it.
  fx->sweptBox = fx->previousSweptBox = PointBox(fx->position);
  fx->windowTimer = 0.0f;
  fx->radius = 0.0f;
  fx->tint = nullptr;
  fx->id = 0;
  Fx_RegistryInsert(kFxRegistryMain, fx);
}

uint32_t EffectInstance_Start(EffectInstance* fx, const Vec3& position, const Matrix3& orientation,
                              uint32_t templateHash, const FxTarget* target, uint32_t spawnFlags, uint32_t owner) {
  // The lower 16 bits are replaced by the new spawn flags while the upper bits are kept: kind
  // 0x30001 with flags 0x4 becomes 0x30004.
  fx->kind = spawnFlags | (fx->kind & ~0xFFFFu);
  fx->position = position;
  fx->orientation = orientation;
  fx->templateHash = templateHash;
  fx->flags = target ? (fx->flags | kEffectHasTarget) : (fx->flags & ~kEffectHasTarget);
  fx->owner = owner;
  // Seeded from the main generator without stepping it: the draws of the
  // rest of the game stay where they were.
  {
    const Random* main = Random_Global();
    // Mixing in the id and the template hash gives instances started from the same generator state
    // different sequences.
    fx->random.s0 = main->s0 ^ (fx->id * 2654435761u) ^ templateHash;
    fx->random.s1 = main->s1 + fx->id * 40503u + 1u;
    Random_Step(&fx->random);
    Random_Step(&fx->random);
  }
  EffectTemplate* t = EffectTemplate_FindMutable(templateHash, true);
  fx->effectTemplate = t;
  if (!t) {
    fx->state = kEffectEnded;
    return 0;
  }
  // From here on each exit, including the early return below, leaves the use counted; the
  // destructor gives it back through countedTemplate.
  ++t->referenceCount;
  fx->countedTemplate = t;
  fx->countedHash = EffectTemplate_Remap(templateHash);
  fx->emitters.reserve(t->entryCount);
  bool anyDefinition = false, tinted = false;
  for (uint32_t i = 0; i < t->entryCount; ++i) {
    const EffectEntry& entry = t->entries[i];
    Vec3 at;
    Matrix3 rotation;
    EntryTransform(fx, &entry, position, orientation, &at, &rotation);
    EffectEmitter* e = entry.trail ? fx->CreateTrailEmitter(entry.definitionId) : fx->CreateEmitter(entry.definitionId);
    if (e) {
      e->Place(at, rotation, true);
      // A spawn target given by the caller replaces the volume of the entry. Trails have no spawn
      // volume.
      if (!entry.trail) e->SetSpawnVolume(target ? *target : entry.spawnVolume);
    }
    if (entry.trail) {
      if (const TrailDef* d = TrailDef_Find(entry.definitionId)) {
        fx->longestLife = std::fmax(fx->longestLife, d->duration);
        anyDefinition = true;
      }
    } else if (const EmitterDef* d = EmitterDef_Find(entry.definitionId)) {
      if (const ParticleDef* p = ParticleDef_Find(d->particleDefId)) {
        // Takes the longest possible life, so a lifetime of 2 with a variance of 0.5 counts as
        // 2.5. Update uses the result as the length of its swept-bounds window.
        const float variance = (p->flags & kParticleDefRandomLifetime) ? p->lifetimeVariance : 0.0f;
        fx->longestLife = std::fmax(fx->longestLife, p->lifetime + variance);
        anyDefinition = true;
        if (p->flags & kParticleDefTinted) tinted = true;
      }
    }
    // Pushed even when null, because emitter and template entry are matched by position; skipping
    // one would shift all later pairs.
    fx->emitters.push_back(e);
  }
  // Particle entries that name a trail entry get one trail per particle.
  for (uint32_t i = 0; i < t->entryCount && i < fx->emitters.size(); ++i) {
    // Needs its own pass, since the parent may come later in the list than the entry that names
    // it.
    const int32_t parent = t->entries[i].parentIndex;
    if (t->entries[i].trail || parent < 0 || uint32_t(parent) >= fx->emitters.size()) continue;
    if (!t->entries[parent].trail || !fx->emitters[i] || !fx->emitters[parent]) continue;
    fx->emitters[i]->LinkParticleTrails(fx->emitters[parent]);
  }
  // Not one entry led to a known definition, so there is nothing to play: the instance ends before
  // it joins a group or any of the registries below.
  if (!anyDefinition) {
    fx->state = kEffectEnded;
    return 0;
  }
  if (tinted) Fx_RegistryInsert(kFxRegistryTint, fx);
  if (fx->kind & kEffectSpawnStartIdle)
    fx->state = kEffectHeld;
  else
    EffectInstance_Restart(fx);
  EffectInstance_ComputeBounds(fx);
  if (t->flags & kFxTemplateSecondLayer) fx->kind |= kEffectSpawnSecondLayer;
  // Layer 3 is applied after layer 1, so it wins when a template asks for both.
  if ((t->flags & kFxTemplateLayer1) || (fx->kind & kEffectSpawnSecondLayer)) EffectInstance_SetLayer(fx, 1);
  if (t->flags & kFxTemplateLayer3) EffectInstance_SetLayer(fx, 3);
  if (t->flags & kFxTemplateDirect) fx->kind |= kEffectSpawnDirect;
  if (t->group) FxGroup_Join(t->group, fx->id);  // evicts the oldest first when full
  if (tinted) fx->tint = g_backend->CreateTint();
  // An instance normally joins the updates through the command ring. One marked direct, or whose
  // push is refused, goes into the direct registry instead, so it is not lost.
  if ((fx->kind & kEffectSpawnDirect) ||
      !FxRing_Push(Fx_CommandRing(), FxCommand_Make(fx->id, kFxCommandJoinUpdate)))
    Fx_RegistryInsert(kFxRegistryDirect, fx);
  if (t->soundId != 0) Fx_RegistryInsert(kFxRegistrySound, fx);
  if (t->flags & kFxTemplateLight) Fx_RegistryInsert(kFxRegistryLight, fx);
  if (fx->kind & kEffectSpawnTrackBounds) Fx_RegistryInsert(kFxRegistryPreviousBounds, fx);
  return fx->id;
}

void EffectInstance_Restart(EffectInstance* fx) {
  fx->phase = 0.0f;
  for (size_t i = 0; i < fx->emitters.size(); ++i) {
    EffectEmitter* e = fx->emitters[i];
    if (!e) continue;
    e->Start();
    Vec3 at;
    Matrix3 rotation;
    EntryTransform(fx, EntryOf(fx, i), fx->position, fx->orientation, &at, &rotation);
    e->Place(at, rotation, false);
  }
  fx->state = kEffectActive;
  const EffectTemplate* t = fx->effectTemplate;
  if (t && t->soundId != 0) fx->flags |= kEffectSoundPending;
  // Only a fresh instance is prewarmed. The flag is cleared afterwards, so the restarts at each
  // loop carry on without jumping ahead again.
  if (t && (t->flags & kFxTemplatePrewarm) && (t->flags & kFxTemplateLooping) && (fx->flags & kEffectFresh)) {
    EffectInstance_Prewarm(fx);
    fx->flags &= ~kEffectFresh;
  }
}

void EffectInstance_Stop(EffectInstance* fx, bool immediate) {
  // An immediate stop settles the state at once and forgets the voice. Otherwise the instance goes
  // to the ending state, and Update finishes it when the emitters have died out and the voice is
  // gone.
  if (immediate) {
    if (fx->voice != -1) AudioVoices_Get()->StopVoice(&fx->voice, -1.0f, 0);
    fx->voice = -1;
    fx->flags |= kEffectFresh;
    fx->state = (fx->kind & kEffectKindRestartable) ? kEffectHeld : kEffectEnded;
  } else {
    fx->state = kEffectEnding;
  }
  for (EffectEmitter* e : fx->emitters)
    if (e) e->Stop(immediate);
}

void EffectInstance_SetTransform(EffectInstance* fx, const Vec3& p, const Matrix3* r, bool snap) {
  const EffectTemplate* t = fx->effectTemplate;
  if (!t) return;
  const Vec3 old = fx->position;
  const bool fixed = (fx->kind & kEffectSpawnFixedBounds) != 0;
  const bool snapMoves = (t->flags & kFxTemplateSnapMoves) != 0;
  if (p.x != old.x || p.y != old.y || p.z != old.z) {
    if (fixed) {
      // Fixed bounds just travel with the instance; no swept box is kept for them.
      fx->bounds = Offset(fx->localBounds, p);
    } else {
      // The first move opens the window at the old position, so the path from there to the new
      // point is covered. While moving, the bounds span this window and the previous one, widened
      // by the local extents.
      if (!(fx->flags & kEffectMoving)) {
        fx->flags |= kEffectMoving;
        fx->sweptBox = fx->previousSweptBox = PointBox(old);
        fx->windowTimer = 0.0f;
      }
      Aabb_AddPoint(&fx->sweptBox, p);
      Aabb both = fx->sweptBox;
      Aabb_AddBox(&both, fx->previousSweptBox);
      fx->bounds = Widen(both, fx->localBounds);
    }
  }
  const bool jump = snap || fixed || snapMoves;
  for (size_t i = 0; i < fx->emitters.size(); ++i) {
    EffectEmitter* e = fx->emitters[i];
    if (!e) continue;
    Vec3 at;
    Matrix3 rotation;
    // The new position is passed in explicitly because fx->position still holds the old one, which
    // the displacement below needs. Without a new rotation the current orientation is used.
    EntryTransform(fx, EntryOf(fx, i), p, r ? *r : fx->orientation, &at, &rotation);
    e->Place(at, rotation, jump);
  }
  // A snap, or a move before the phase has advanced, counts as placement rather than motion, so no
  // displacement is reported. Instances with fixed bounds or snapping templates keep the value
  // they had.
  if (snap || fx->phase == 0.0f)
    fx->displacement = Vec3{0, 0, 0};
  else if (!fixed && !snapMoves)
    fx->displacement = Vec3_Sub(p, old);
  fx->position = p;
  if (r) fx->orientation = *r;
}

void EffectInstance_Prewarm(EffectInstance* fx) {
  const float duration = fx->effectTemplate ? fx->effectTemplate->duration : 0.0f;
  for (EffectEmitter* e : fx->emitters)
    if (e) e->Prewarm(duration);
}

float EffectInstance_SetBounds(EffectInstance* fx, const Aabb& box) {
  // An unchanged box skips the square root and returns the stored radius, but only once the valid
  // flag shows that a radius was computed.
  if ((fx->flags & kEffectBoundsValid) && SameBox(box, fx->bounds)) return fx->radius;
  fx->bounds = box;
  fx->flags |= kEffectBoundsValid;
  const float dx = box.maxX - box.minX, dy = box.maxY - box.minY, dz = box.maxZ - box.minZ;
  // Half the box diagonal: sides of 2, 4 and 4 give a diagonal of 6 and a radius of 3.
  fx->radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
  return fx->radius;
}

bool EffectInstance_TestVisible(EffectInstance* fx) {
  bool visible = false;
  // An instance spawned without the drawn flag, or tested with no active camera, counts as not
  // visible. Layer 2 has a relative test of its own; the other layers use the test that works with
  // the instance's visibilityFrame.
  if ((fx->kind & kEffectSpawnDrawn) && g_backend->CameraActive()) {
    if (EffectInstance_Layer(fx) == 2)
      visible = g_backend->BoxVisibleRelative(fx->bounds);
    else
      visible = g_backend->BoxVisibleCached(&fx->visibilityFrame, fx->bounds);
  }
  fx->colour = visible ? 1 : 0;
  return visible;
}

void EffectInstance_SetTrailPoints(EffectInstance* fx, const Vec3* points, uint32_t count) {
  if (!points || count == 0) return;
  Aabb box = Aabb_Empty();
  for (uint32_t i = 0; i < count; ++i) Aabb_AddPoint(&box, points[i]);
  for (EffectEmitter* e : fx->emitters)
    if (e) e->SetTrailPoints(points, count);
  // The bounds become the plain box of the points, without the width of the trail; localBounds is
  // not changed.
  EffectInstance_SetBounds(fx, box);
}

// Accepts a null instance and falls back to white, so callers can multiply by the result without a
// check.
const float* EffectInstance_GetTint(const EffectInstance* fx) {
  return fx && fx->tint ? g_backend->TintColour(fx->tint) : kWhite;
}

// ---- sound ------------------------------------------------------------------------

namespace {
const AudioSoundDefinition* SoundOf(const EffectInstance* fx) {
  const EffectTemplate* t = fx->effectTemplate;
  return t && t->soundId ? AudioVoices_Get()->FindDefinition(t->soundId) : nullptr;
}
}  // namespace

void EffectInstance_StartSound(EffectInstance* fx) {
  AudioVoices* audio = AudioVoices_Get();
  // A voice that no longer plays, or that plays while output is off, is stopped first. StopVoice
  // gets the handle by address, and the next line tests it again.
  if (fx->voice != -1 && (!audio->VoicePlaying(fx->voice) || AudioDeviceVoices_Get()->SoundOutputOff()))
    audio->StopVoice(&fx->voice, -1.0f, 1);
  if (fx->voice != -1) return;
  const AudioSoundDefinition* d = SoundOf(fx);
  // Returning here or at the group limit leaves kEffectSoundPending as it was, so a pending sound
  // is tried again on the next EffectInstance_UpdateSound.
  if (!d || !audio->IsInRange(fx->position, d->maxDistance)) return;
  if (d->groupMode == 1) {
    const uint32_t limit = d->groupLimit ? d->groupLimit : audio->DefaultGroupLimit();
    // The sound's own hash serves as the group when it has no group key, so the limit then applies
    // to that sound alone.
    if (audio->GroupVoiceCount(d->groupKey ? d->groupKey : d->hash) >= limit) return;
  }
  audio->Play(d, &fx->voice, fx->position, 1.0f, fx->owner);
  fx->flags &= ~kEffectSoundPending;
}

void EffectInstance_UpdateSound(EffectInstance* fx) {
  AudioVoices* audio = AudioVoices_Get();
  if (fx->voice != -1) {
    if (fx->state == kEffectEnding && audio->VoicePlaying(fx->voice)) {
      audio->StopVoice(&fx->voice, -1.0f, 1);
      return;
    }
    if (audio->VoicePlaying(fx->voice)) {
      audio->SetVoicePosition(fx->voice, fx->position);
      const AudioSoundDefinition* d = SoundOf(fx);
      // Out of range the voice is given up but marked pending again, so the sound starts anew when
      // the effect comes back into range.
      if (d && !audio->IsInRange(fx->position, d->maxDistance)) {
        audio->StopVoice(&fx->voice, -1.0f, 1);
        fx->flags |= kEffectSoundPending;
      }
      return;
    }
    // The voice has finished by itself. Setting the handle to -1 lets an ending instance complete
    // in Update, and with the pending flag cleared at start the sound is not repeated until a
    // restart.
    audio->ReleaseVoice(&fx->voice);
    fx->voice = -1;
    return;
  }
  if (fx->flags & kEffectSoundPending) EffectInstance_StartSound(fx);
}

// ---- lights -----------------------------------------------------------------------

void EffectInstance_AcquireLights(EffectInstance* fx) {
  const EffectTemplate* t = fx->effectTemplate;
  if (!t) return;
  // Zero capacity marks the first call, so the definitions are counted only once. Particle lights
  // reserve one place per possible particle: emitters of 32 and 16 particles give 48. At least 1
  // is reserved, so a count of 0 is not repeated each time.
  if (fx->lights.capacity() == 0) {
    size_t reserve = 1;
    if (t->flags & kFxTemplateParticleLights) {
      reserve = 0;
      for (uint32_t i = 0; i < t->entryCount; ++i) {
        if (t->lightEntryIndex >= 0 && uint32_t(t->lightEntryIndex) != i) continue;
        if (t->entries[i].trail) continue;
        if (const EmitterDef* d = EmitterDef_Find(t->entries[i].definitionId)) reserve += d->maxParticles;
      }
    }
    fx->lights.reserve(reserve ? reserve : 1);
  }
  // Without particle lights the instance has a single light: extra ones are released, and a
  // missing one is allocated if the backend allows lights.
  if (!(t->flags & kFxTemplateParticleLights)) {
    while (fx->lights.size() > 1) {
      if (fx->lights.back()) g_backend->ReleaseLight(fx->lights.back());
      fx->lights.pop_back();
    }
    if (fx->lights.empty() && g_backend->LightsAllowed())
      if (void* light = g_backend->AllocateLight()) fx->lights.push_back(light);
  }
  fx->flags &= ~kEffectLightOut;
}

void EffectInstance_ReleaseLights(EffectInstance* fx) {
  for (void* light : fx->lights)
    if (light && g_backend->LightsAllowed()) g_backend->ReleaseLight(light);
  // The list is emptied even when the backend does not allow lights and the handles were not
  // passed to it. The reserved capacity stays for the next acquire.
  fx->lights.clear();
}

// ---- bounds and time (effect_placement.h) -----------------------------------------

void EffectInstance_ComputeBounds(EffectInstance* fx) {
  if (fx->emitters.empty()) return;
  Aabb box = Aabb_Empty();
  const EffectTemplate* t = fx->effectTemplate;
  if (const Spline* path = fx->path) {
    // The reach is the largest of any entry, not a sum, since the entries all follow the same
    // path.
    float reach = 0.0f;
    for (uint32_t i = 0; t && i < t->entryCount; ++i) {
      const EffectEntry& entry = t->entries[i];
      if (entry.trail) {
        if (const TrailDef* d = TrailDef_Find(entry.definitionId)) reach = std::fmax(reach, TrailReach(d));
      } else if (const EmitterDef* d = EmitterDef_Find(entry.definitionId)) {
        if (const ParticleDef* p = ParticleDef_Find(d->particleDefId)) reach = std::fmax(reach, CurveMax(p->size));
      }
    }
    const uint32_t n = path->controlPointCount < path->points.count ? path->controlPointCount : path->points.count;
    // Uses the inner control points and leaves out the first and last: with 5 points these are 1
    // to 3. Two points or fewer have no inner ones, so all of them are taken instead.
    for (uint32_t i = 1; i + 1 < n; ++i) Aabb_AddPoint(&box, path->points.items[i]);
    if (n <= 2)
      for (uint32_t i = 0; i < n; ++i) Aabb_AddPoint(&box, path->points.items[i]);
    Aabb_AddPoint(&box, fx->position);
    box = Widen(box, Aabb{-reach, reach, -reach, reach, -reach, reach});
  } else {
    const float duration = t ? t->duration : 0.0f;
    for (EffectEmitter* e : fx->emitters)
      if (e) e->AccumulateBounds(&box, duration);
  }
  // If no emitter added anything the box is still the inverted empty one, which would spoil the
  // radius; the position alone is used instead.
  if (!Aabb_IsValid(box)) box = PointBox(fx->position);
  // Stored relative to the position so that later moves can shift or widen it: a box from 8 to 13
  // around position 10 becomes -2 to 3.
  fx->localBounds = Offset(box, Vec3_Scale(fx->position, -1.0f));
  EffectInstance_SetBounds(fx, box);
}
