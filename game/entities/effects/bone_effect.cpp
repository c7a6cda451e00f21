/*
 * Runs effects whose emitters sit on the bones of a model, and effects that play only a stretch of
 * their phase. Configure calls collect emitter choices with a minimum bone volume, and attaching
 * to a model compares each bone's box volume with them to build a table holding one row of
 * emitters per chosen bone. Attaching also moves the emitters, the sounds and the bounds with the
 * model, while Update advances the emitters and puts an ending effect back to held so that it can
 * run again. The phased effect creates its own emitter type, which copies the starting phase into
 * its first particles.
 */
#include "game/entities/effects/bone_effect.h"

#include "animation/model/model_instance.h"
#include "game/characters/actor/actor.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"

namespace {

Vec3 ModelPosition(const ModelInstance* model, Matrix3* rotation) {
  Vec4 p{0, 0, 0, 1};
  Matrix3 r = Matrix3_Identity();
  model->GetTransform(&p, &r);
  if (rotation) *rotation = r;
  return Vec3{p.x, p.y, p.z};
}

uint32_t SkeletonBones(const ModelInstance* model) {
  const Skeleton* s = model->skeletons[0];
  return s && s->boneCount > 0 ? uint32_t(s->boneCount) : 0;
}

// The volume a bone is judged by: its box, or, for a model without skeleton
// data, a volume every choice lies below.
float SelectionVolume(const ModelInstance* model, int32_t bone) {
  return bone < 0 ? 3.0e38f : BoneEffect_BoneVolume(model, bone);
}

// The bones walked by the selection: each skeleton bone, or one entry
// without a bone (-1) for a model without skeleton data.
int32_t WalkCount(const ModelInstance* model) {
  const uint32_t n = SkeletonBones(model);
  return n == 0 ? 1 : int32_t(n);
}
int32_t WalkBone(const ModelInstance* model, int32_t i) { return SkeletonBones(model) == 0 ? -1 : i; }

// A negative bone, or one whose transform can't be fetched, falls back to the model's own place,
// so both outputs are filled either way.
void BoneWorldPlace(ModelInstance* model, int32_t bone, Vec3* position, Matrix3* rotation) {
  if (bone < 0 || !ModelInstance_GetBoneTransformByIndex(model, bone, position, rotation, true))
    *position = ModelPosition(model, rotation);
}

// The table owns its emitters through raw pointers, so they are deleted before the entries are
// dropped.
void DeleteBoneEmitters(BoneEffect* effect) {
  for (BoneEmitterEntry& e : effect->boneEmitters) delete e.emitter;
  effect->boneEmitters.clear();
}

}  // namespace

BoneEffect::~BoneEffect() {
  BoneEffect_StopSounds(this, true);
  DeleteBoneEmitters(this);
}

// Emitters are stopped but stay in the table, where Update goes on running them. A held effect is
// left alone.
void BoneEffect::Deactivate() {
  if (state == kEffectHeld) return;
  for (BoneEmitterEntry& e : boneEmitters)
    if (e.emitter) e.emitter->Stop();
}

// The base step runs only when Configure was given a template with flag bit 1, since nothing else
// here sets source.
void BoneEffect::UpdateEmitters(float dt) {
  if (source) EffectInstance::UpdateEmitters(dt);
}

void BoneEffect::Update(float dt) {
  const float duration = effectTemplate ? effectTemplate->duration : 1.0f;
  for (BoneEmitterEntry& e : boneEmitters) {
    if (!e.emitter) continue;
    // The offset is how far the last attach moved this emitter: from x = 2 to x = 5 it is 3.
    // Offset and position belong to the whole effect, so they are rewritten for each emitter just
    // before its own Update.
    emitterOffset = Vec3_Sub(e.emitter->position, e.position);
    position = e.emitter->position;
    e.emitter->Update(dt, duration, colour != 0);
    if (colour != 0) EffectRenderList_Add(Fx_RenderListFor(flags), e.emitter);
    // Bone emitters loop.
    if (e.emitter->phase > 1.0f) e.emitter->phase = 0.0f;
  }
  // Ending waits until the effect's voice is gone and no bone emitter is live. The early return
  // leaves the state at ending, so the test repeats on the next Update.
  if (state == kEffectEnding && voice == -1) {
    for (const BoneEmitterEntry& e : boneEmitters)
      if (e.emitter && e.emitter->IsLive()) return;
    BoneEffect_StopSounds(this, false);
    flags |= 8;
    state = kEffectHeld;
  }
}

void BoneEffect_Construct(BoneEffect* effect) {
  EffectInstance_Construct(effect, 15);
  // The state is set after the base construction, so that held is the value that stands when the
  // effect is registered.
  effect->kind |= kEffectKindRestartable;
  // Held until its owner starts it: a bone effect lives as long as its
  // owner, never ended for good.
  effect->state = kEffectHeld;
  effect->position = Vec3{0, 0, 0};
  Fx_RegisterDirectEffect(effect);
}

// Returns null when no further effect may start. The new effect is held and has no choices until
// it is configured.
BoneEffect* BoneEffect_Create() {
  if (!Fx_CanStartEffect()) return nullptr;
  BoneEffect* effect = new BoneEffect;
  BoneEffect_Construct(effect);
  return effect;
}

// Each call appends, so several calls with different minimum volumes give small and large bones
// different emitters. A null template adds a choice of definition 0, meaning no emitter: with a
// template at 0 and null at 2, a bone of volume 1 gets emitters and one of volume 3 gets none.
void BoneEffect_Configure(BoneEffect* effect, const EffectTemplate* t, float minBoneVolume) {
  if (!t) {
    effect->choices.push_back(BoneEmitterChoice{0, minBoneVolume, 0});
    return;
  }
  if (t->soundId != 0) effect->sounds.push_back(BoneEffectSound{t->soundId, -1});
  for (uint32_t i = 0; i < t->entryCount; ++i)
    effect->choices.push_back(BoneEmitterChoice{t->entries[i].definitionId, minBoneVolume, i});
  if (t->flags & 1) effect->source = t;
}

// Picks the choice with the highest minimum strictly below the volume. With minimums 0, 1 and 5, a
// volume of 3 takes the one at 1, but a volume of exactly 1 takes the one at 0. On equal minimums
// the later choice wins, and 0 means that nothing fits.
uint32_t BoneEffect_PickEmitter(const BoneEffect* effect, float volume, uint32_t index) {
  uint32_t best = 0;
  float bestVolume = -1.0f;
  bool found = false;
  for (const BoneEmitterChoice& c : effect->choices) {
    if (c.index != index || c.minVolume < -1.0f || !(c.minVolume < volume)) continue;
    if (!found || c.minVolume >= bestVolume) {
      best = c.definition;
      bestVolume = c.minVolume;
      found = true;
    }
  }
  return best;
}

float BoneEffect_BoneVolume(const ModelInstance* model, int32_t bone) {
  const Aabb* box = ModelInstance_GetBoneEntry(model, bone);
  // A volume of -1 keeps the bone out: a minimum would have to lie below -1 to fit, and the picker
  // refuses those.
  if (!box || !Aabb_IsValid(*box)) return -1.0f;
  return (box->maxX - box->minX) * (box->maxY - box->minY) * (box->maxZ - box->minZ);
}

uint32_t BoneEffect_CountBones(const BoneEffect* effect, ModelInstance* model) {
  // A model owned by an actor gets no bone emitters at all.
  if (ActorRegistry_Find(model->OwnerGuid())) return 0;
  if (SkeletonBones(model) == 0) return 1;
  uint32_t count = 0;
  // Slot 0 alone decides whether a bone counts. Rebuild applies the same test, and the two must
  // agree for the table's rows to match the count.
  for (int32_t b = 0; b < WalkCount(model); ++b)
    if (BoneEffect_PickEmitter(effect, SelectionVolume(model, b), 0) != 0) ++count;
  return count;
}

void BoneEffect_Rebuild(BoneEffect* effect, ModelInstance* model) {
  if (effect->choices.empty()) return;
  DeleteBoneEmitters(effect);
  const uint32_t count = BoneEffect_CountBones(effect, model);
  effect->selectedBones = count;
  // The row width is the number of all choices, not of distinct indexes. Two templates of three
  // entries each give six slots, of which 3 to 5 match no choice and stay without an emitter.
  const uint32_t perBone = uint32_t(effect->choices.size());
  effect->boneEmitters.assign(size_t(count) * perBone, BoneEmitterEntry{});
  Matrix3 rotation;
  const Vec3 at = ModelPosition(model, &rotation);
  uint32_t selected = 0;
  for (int32_t i = 0; i < WalkCount(model) && selected < count; ++i) {
    const int32_t bone = WalkBone(model, i);
    const float volume = SelectionVolume(model, bone);
    if (BoneEffect_PickEmitter(effect, volume, 0) == 0) continue;
    for (uint32_t k = 0; k < perBone; ++k) {
      // Rows follow the chosen bones rather than the skeleton's numbering: with three slots per
      // bone, slot 1 of the third chosen bone is entry 1 + 3 * 2 = 7.
      BoneEmitterEntry& entry = effect->boneEmitters[k + perBone * selected];
      entry.bone = bone;
      const uint32_t definition = BoneEffect_PickEmitter(effect, volume, k);
      if (definition == 0) continue;
      entry.emitter = effect->CreateEmitter(definition);
      entry.emitter->Place(at, rotation, true);
      entry.emitter->Start();
    }
    ++selected;
  }
}

void BoneEffect_AttachToModel(BoneEffect* effect, ModelInstance* model) {
  Matrix3 modelRotation;
  const Vec3 modelAt = ModelPosition(model, &modelRotation);
  Matrix3 r0;
  BoneWorldPlace(model, SkeletonBones(model) ? 0 : -1, &effect->position, &r0);
  AudioVoices* audio = AudioVoices_Get();
  // A restart request is served once and then cleared. Voices still playing are left alone, and
  // this comes before the bone count so that a model without chosen bones still gets its sounds.
  if (effect->restartSounds) {
    for (BoneEffectSound& s : effect->sounds) {
      if (s.voice != -1 && audio->VoicePlaying(s.voice)) continue;
      audio->DetachVoice(&s.voice);
      audio->Play(audio->FindDefinition(s.key), &s.voice, modelAt, 1.0f, 999);
    }
    effect->restartSounds = 0;
  }
  const uint32_t count = BoneEffect_CountBones(effect, model);
  if (count == 0) return;
  // The table is rebuilt only when the number of chosen bones changes, so otherwise running
  // emitters are kept and merely moved.
  if (count != effect->selectedBones) BoneEffect_Rebuild(effect, model);
  Aabb grown = Aabb_Empty();
  for (BoneEmitterEntry& e : effect->boneEmitters) {
    Vec3 at;
    Matrix3 rotation;
    BoneWorldPlace(model, e.bone, &at, &rotation);
    if (e.emitter) {
      if (effect->state == kEffectActive) {
        // A continuous move: the entry keeps where the emitter was.
        e.position = e.emitter->position;
        e.emitter->Place(at, rotation, false);
      } else {
        // Outside the active state the old place is not kept, so Update finds an offset of zero
        // and the jump doesn't count as movement.
        e.position = at;
        e.emitter->Place(at, rotation, true);
      }
    }
    const Aabb* box = e.bone >= 0 ? ModelInstance_GetBoneEntry(model, e.bone) : nullptr;
    if (box && Aabb_IsValid(*box)) {
      Aabb turned;
      // The box is turned about the bone's origin first and shifted to the bone's world position
      // afterwards. A bone without a valid box adds just its position.
      Aabb_Transform(&turned, *box, rotation, false);
      turned.minX += at.x, turned.maxX += at.x, turned.minY += at.y;
      turned.maxY += at.y, turned.minZ += at.z, turned.maxZ += at.z;
      Aabb_AddBox(&grown, turned);
    } else {
      Aabb_AddPoint(&grown, at);
    }
  }
  if (Aabb_IsValid(grown)) {
    // The margin gives even a single point some extent: x = 5 becomes 4.9 to 5.1.
    grown.minX -= 0.1f, grown.minY -= 0.1f, grown.minZ -= 0.1f;
    grown.maxX += 0.1f, grown.maxY += 0.1f, grown.maxZ += 0.1f;
    effect->bounds = grown;
  }
  for (BoneEffectSound& s : effect->sounds)
    if (s.voice != -1) audio->SetVoicePosition(s.voice, modelAt);
}

// The entries themselves stay in the list, so a later restart request can play them again.
void BoneEffect_StopSounds(BoneEffect* effect, bool immediate) {
  for (BoneEffectSound& s : effect->sounds)
    if (s.voice != -1) AudioVoices_Get()->StopVoice(&s.voice, -1.0f, immediate ? 0 : 1);
}

// Once phaseStart is set, starting is held back until Update has given the first particles their
// phase.
void PhasedEmitter::Start() {
  if (started || !phaseStart) EffectEmitter::Start();
}

void PhasedEmitter::Update(float dt, float duration, bool visible) {
  EffectEmitter::Update(dt, duration, visible);
  // This follows the base Update so that particles it has just made are included. It happens once,
  // and later particles keep their own phase.
  if (phaseStart && !started && IsLive()) {
    for (EffectParticle& p : particles) p.phase = phase;
    started = 1;
  }
}

void PhasedEffect::Update(float dt) {
  EffectInstance::Update(dt);
  // The state test keeps Stop from being called again while the effect is already ending.
  if (phase >= endPhase && state != kEffectEnding && state != kEffectEnded) Stop();
}

// PhasedEffect_Spawn casts the effect's emitters to PhasedEmitter, so this must not return another
// type.
EffectEmitter* PhasedEffect::CreateEmitter(uint32_t definitionId) { return new PhasedEmitter(definitionId); }

uint32_t PhasedEffect_Spawn(const Vec3& position, const Matrix3& orientation, uint32_t templateHash, float startPhase,
                            float endPhase, uint16_t kind, uint32_t owner) {
  if (templateHash == 0 || !Fx_CanStartEffect()) return 0;
  PhasedEffect* effect = new PhasedEffect;
  const uint32_t fullKind = uint32_t(kind) | kPhasedEffectKindBit;
  EffectInstance_Construct(effect, fullKind);
  effect->endPhase = endPhase;
  const uint32_t id = EffectInstance_Start(effect, position, orientation, templateHash, nullptr, fullKind, owner);
  // An effect that failed to start, or ended at once, is deleted here and the caller gets 0
  // instead of an id.
  if (id == 0 || effect->state == kEffectEnded) {
    delete effect;
    return 0;
  }
  // A start phase of zero or less plays from the beginning. Otherwise the flag is set after
  // EffectInstance_Start, because the emitters must exist by then.
  if (startPhase > 0.0f) {
    effect->SetPhase(startPhase);
    for (EffectEmitter* e : effect->emitters) static_cast<PhasedEmitter*>(e)->phaseStart = 1;
  }
  return id;
}
