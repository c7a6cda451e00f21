// Two game kinds of effect instance on the effect base:
//
// BoneEffect spreads one emitter over each large enough bone of a model
// instance (the emitter per bone chosen by the bone's box volume), with
// optional looping sounds at the model. The dissolve controller plays one
// while a model dissolves or materialises:
//
//   BoneEffect* fx = BoneEffect_Create();
//   BoneEffect_Configure(fx, &effectTemplate->emitters, 0.001f);
//   BoneEffect_AttachToModel(fx, model);       // again whenever the model moved
//
// PhasedEffect plays only a window of an effect's life: it starts at a phase
// and stops itself at an end phase (the scope glint).
//
//   uint32_t id = PhasedEffect_Spawn(at, rotation, templateHash, 0.3f, 0.6f, kind, owner);
#pragma once
#include "render/effects/base/effect_instance.h"

class ModelInstance;

struct BoneEmitterEntry {
  EffectEmitter* emitter = nullptr;  // owned; null: no emitter for this bone and entry index
  int32_t bone = -1;
  Vec3 position{0, 0, 0};
};
struct BoneEmitterChoice {
  uint32_t definition = 0;
  float minVolume = 0.0f;
  uint32_t index = 0;
};
struct BoneEffectSound {
  uint32_t key = 0;
  int32_t voice = -1;
};

// Effect kind of bone effects (with the restartable bit).
constexpr uint32_t kBoneEffectKind = 15 | kEffectKindRestartable;

class BoneEffect : public EffectInstance {
 public:
  ~BoneEffect() override;
  // Unless held (state 2), every bone emitter stops.
  void Deactivate() override;
  // Bone emitters updated, drawn and looped; an ending effect whose
  // particles are gone stops its sounds and is held (state 2).
  void Update(float dt) override;
  void UpdateEmitters(float dt) override;

  std::vector<BoneEmitterEntry> boneEmitters;  // one group of entries per selected bone
  std::vector<BoneEmitterChoice> choices;
  std::vector<BoneEffectSound> sounds;
  const EffectTemplate* source = nullptr;  // not owned
  uint32_t selectedBones = 0;
  uint8_t restartSounds = 0;
  Vec3 emitterOffset{0, 0, 0};  // the last emitter's offset from its bone place
};

// Constructs (kind 15 | 0x80, empty arrays, at the origin) and enters the
// registry of directly updated effects, so Fx_FindDirectEffect finds it by
// its id. Null when effects may not start (off, or 1024 alive).
BoneEffect* BoneEffect_Create();
void BoneEffect_Construct(BoneEffect* effect);
// From the template (null: one choice of definition 0): its sound, one
// choice per entry, and the template as the source of the emitter updates
// when its flag bit 0 is set.
void BoneEffect_Configure(BoneEffect* effect, const EffectTemplate* source, float minBoneVolume);
// The definition for a bone of volume v and an entry index: of the choices
// with that index, the one with the largest minimum volume strictly below v
// (equal minima: the later one); minima below -1 never match. 0: none.
uint32_t BoneEffect_PickEmitter(const BoneEffect* effect, float volume, uint32_t index);
// The bone's box volume, or -1 when it has no (or an empty) box.
float BoneEffect_BoneVolume(const ModelInstance* model, int32_t bone);
// The bones that pick an emitter for entry index 0; none on a live
// character body; a model without skeleton data counts 1.
uint32_t BoneEffect_CountBones(const BoneEffect* effect, ModelInstance* model);
void BoneEffect_Rebuild(BoneEffect* effect, ModelInstance* model);
void BoneEffect_AttachToModel(BoneEffect* effect, ModelInstance* model);
void BoneEffect_StopSounds(BoneEffect* effect, bool immediate);

// The emitter of a phased effect: the base one that, started past phase 0,
// skips its start step and writes its phase into its particles once.
class PhasedEmitter : public EffectEmitter {
 public:
  using EffectEmitter::EffectEmitter;
  void Start() override;
  void Update(float dt, float duration, bool visible) override;
  uint8_t started = 0;
  uint8_t phaseStart = 0;
};

class PhasedEffect : public EffectInstance {
 public:
  // The base update; once the phase reaches the end phase the effect stops.
  void Update(float dt) override;
  EffectEmitter* CreateEmitter(uint32_t definitionId) override;
  float endPhase = 1.0f;
};

constexpr uint32_t kPhasedEffectKindBit = 0x400;

// The effect id, or 0 for template 0, effects off, 1024 alive or an effect
// that ended at once.
uint32_t PhasedEffect_Spawn(const Vec3& position, const Matrix3& orientation, uint32_t templateHash, float startPhase,
                            float endPhase, uint16_t kind, uint32_t owner);
