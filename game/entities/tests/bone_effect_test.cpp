// Bone effects over a model fixture (four bones of known box volumes, no
// pose, so every bone sits at the model's place) and phased effects on the
// effect base.
#include <gtest/gtest.h>

#include "animation/model/model_instance.h"
#include "game/entities/effects/bone_effect.h"
#include "resources/models/skinned_model.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "tools/effect_chunk_writer.h"

namespace {

// Audio double that hands out voice handles from 10 upward and counts plays and stops, so the
// tests can see when an effect starts or ends its sound.
class RecordingAudio : public AudioAnswers {
 public:
  void Play(const AudioSoundDefinition*, int32_t* handle, const Vec3&, float volume, uint32_t owner) override {
    *handle = nextVoice++;
    ++plays;
    lastVolume = volume;
    lastOwner = owner;
  }
  // Writes -1 into the caller's handle, which is how the held-effect test sees that a sound was
  // stopped through here.
  void StopVoice(int32_t* handle, float, uint32_t) override {
    ++stops;
    *handle = -1;
  }
  int32_t nextVoice = 10;
  int plays = 0, stops = 0;
  float lastVolume = 0.0f;
  uint32_t lastOwner = 0;
};

// Only the x side varies and the other two are 1, so the volume equals the argument: Cube(0.02f)
// has volume 0.02.
Aabb Cube(float side) { return Aabb{0, side, 0, 1, 0, 1}; }

// Builds a model at x = 5 whose skeleton and boxes are members of the fixture, and routes audio to
// the recorder. Teardown undoes this in reverse, with the effects going before the model they are
// attached to.
class BoneEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioAnswers_Install(&audio);
    Fx_SetEnabled(true);
    // Volumes 0.02, 0.06, 0.001 and a bone without a box.
    boxes[0] = BoneBox{Cube(0.02f), kBoneBoxUsed};
    boxes[1] = BoneBox{Cube(0.06f), kBoneBoxUsed};
    boxes[2] = BoneBox{Cube(0.001f), kBoneBoxUsed};
    // The box has volume 1.0 but lacks kBoneBoxUsed, so it must be passed over in spite of being
    // the largest.
    boxes[3] = BoneBox{Cube(1.0f), 0};
    skeleton.boneCount = 4;
    skeleton.boneBoxes = boxes;
    model = ModelInstance_Construct(0);
    model->skeletons[0] = &skeleton;
    model->SetTransform(Vec3{5, 0, 0}, Matrix3_Identity());
  }
  void TearDown() override {
    Fx_ClearDirectEffects();
    // The skeleton and its boxes are fixture members, not heap objects, so both links are cut
    // before the model is deleted and no destructor can release them.
    model->skeletons[0] = nullptr;
    skeleton.boneBoxes = nullptr;
    delete model;
    AudioAnswers_Install(nullptr);
  }
  RecordingAudio audio;
  BoneBox boxes[4];
  SkinnedModel skeleton;
  ModelInstance* model = nullptr;
};

// A choice matches when its index equals the one asked for and its minimum lies strictly below the
// volume; the largest such minimum wins, and 0 means no match. Volume 0.06 at index 0 passes both
// 0.001 and 0.05 and gives 2, while 0.05 does not pass its own minimum and gives 1.
TEST_F(BoneEffectTest, PickEmitterTakesTheLargestMinimumStrictlyBelow) {
  BoneEffect* fx = BoneEffect_Create();
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->kind, kBoneEffectKind);
  EXPECT_EQ(Fx_FindDirectEffect(fx->id), fx);
  // Each choice holds the definition to return, its minimum volume and the index it belongs to.
  fx->choices = {{1, 0.001f, 0}, {2, 0.05f, 0}, {9, 0.0f, 1}, {5, -2.0f, 2}};
  struct Case {
    float volume;
    uint32_t index;
    uint32_t expected;
  } cases[] = {
      {0.02f, 0, 1}, {0.06f, 0, 2}, {0.001f, 0, 0}, {0.05f, 0, 1}, {-1.0f, 0, 0},
      {0.5f, 1, 9},  {0.0f, 1, 0},  {100.0f, 2, 0},  // minima below -1 never match
  };
  for (const Case& c : cases)
    EXPECT_EQ(BoneEffect_PickEmitter(fx, c.volume, c.index), c.expected) << c.volume << " @" << c.index;
  // Ties with definition 2 at 0.05, so the order of the list decides which of them is returned.
  fx->choices.push_back({3, 0.05f, 0});
  EXPECT_EQ(BoneEffect_PickEmitter(fx, 0.06f, 0), 3u) << "equal minima: the later choice";
}

// Attaching makes one emitter for each pair of selected bone and choice. A first attach outside
// the active state places them by a jump; a later one in the active state reuses them and moves
// them.
TEST_F(BoneEffectTest, AttachSpreadsEmittersOverTheSelectedBones) {
  EffectTemplate list;
  list.soundId = 77;
  EffectTemplate_SetEntryCount(&list, 2);
  list.entries[0].definitionId = 11;
  list.entries[1].definitionId = 12;
  BoneEffect* fx = BoneEffect_Create();
  // The two template entries become two choices and the sound id becomes one sound; 0.01 is the
  // volume a bone must exceed to be selected.
  BoneEffect_Configure(fx, &list, 0.01f);
  ASSERT_EQ(fx->choices.size(), 2u);
  ASSERT_EQ(fx->sounds.size(), 1u);
  EXPECT_EQ(fx->source, nullptr) << "flag bit 0 clear";
  fx->restartSounds = 1;

  BoneEffect_AttachToModel(fx, model);
  EXPECT_EQ(fx->selectedBones, 2u) << "bones 0 and 1 exceed 0.01";
  // Two bones times two choices gives four, grouped by bone: both definitions for bone 0, then
  // both for bone 1.
  ASSERT_EQ(fx->boneEmitters.size(), 4u);
  const int32_t bones[] = {0, 0, 1, 1};
  const uint32_t definitions[] = {11, 12, 11, 12};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(fx->boneEmitters[i].emitter, nullptr) << i;
    EXPECT_EQ(fx->boneEmitters[i].bone, bones[i]) << i;
    EXPECT_EQ(fx->boneEmitters[i].emitter->definitionId, definitions[i]) << i;
    EXPECT_TRUE(fx->boneEmitters[i].emitter->jumped) << "held: placed by a jump";
  }
  EXPECT_EQ(audio.plays, 1);
  EXPECT_EQ(audio.lastOwner, 999u);
  // Attaching consumes the request, so the sound is played once and not again on the next attach.
  EXPECT_EQ(fx->restartSounds, 0);
  // Bounds: both boxes at the model's place, widened by 0.1.
  EXPECT_FLOAT_EQ(fx->bounds.minX, 4.9f);
  // The wider box reaches 5 + 0.06, and the margin of 0.1 brings it to 5.16; the lower edge is 5 -
  // 0.1 = 4.9.
  EXPECT_FLOAT_EQ(fx->bounds.maxX, 5.16f);
  EXPECT_FLOAT_EQ(fx->bounds.maxY, 1.1f);

  // Active: a continuous move, the entry keeping the emitter's old place.
  fx->state = kEffectActive;
  model->SetTransform(Vec3{6, 0, 0}, Matrix3_Identity());
  EffectEmitter* first = fx->boneEmitters[0].emitter;
  BoneEffect_AttachToModel(fx, model);
  EXPECT_EQ(fx->boneEmitters[0].emitter, first) << "same count: no rebuild";
  EXPECT_FALSE(first->jumped);
  // The entry holds the place before the move, 5, while the emitter itself is already at 6.
  EXPECT_FLOAT_EQ(fx->boneEmitters[0].position.x, 5.0f);
  EXPECT_FLOAT_EQ(first->position.x, 6.0f);
}

// Without a skeleton the model is treated as a single bone numbered -1, and the effect takes the
// model's own position.
TEST_F(BoneEffectTest, ModelWithoutSkeletonCountsOneBone) {
  model->skeletons[0] = nullptr;
  BoneEffect* fx = BoneEffect_Create();
  BoneEffect_Configure(fx, nullptr, 0.001f);
  // Configuring with a null template still leaves a choice to fill in, and its definition is set
  // by hand here.
  fx->choices[0].definition = 4;
  EXPECT_EQ(BoneEffect_CountBones(fx, model), 1u);
  BoneEffect_AttachToModel(fx, model);
  ASSERT_EQ(fx->boneEmitters.size(), 1u);
  EXPECT_EQ(fx->boneEmitters[0].bone, -1);
  EXPECT_FLOAT_EQ(fx->position.x, 5.0f);
}

TEST_F(BoneEffectTest, EmittersLoopAndAnEndedEffectIsHeldWithItsSoundsStopped) {
  EffectTemplate tmpl;
  tmpl.duration = 1.0f;
  tmpl.soundId = 3;
  EffectTemplate_SetEntryCount(&tmpl, 1);
  tmpl.entries[0].definitionId = 11;
  BoneEffect* fx = BoneEffect_Create();
  fx->effectTemplate = &tmpl;
  BoneEffect_Configure(fx, &tmpl, 0.01f);
  fx->restartSounds = 1;
  BoneEffect_AttachToModel(fx, model);
  fx->state = kEffectActive;
  EffectEmitter* e = fx->boneEmitters[0].emitter;
  // Two steps of 0.6 make 1.2, past the duration of 1.0. The phase goes back to exactly 0 and the
  // extra 0.2 is not carried over.
  Fx_UpdateDirectEffects(0.6f);
  Fx_UpdateDirectEffects(0.6f);
  EXPECT_EQ(e->phase, 0.0f) << "past 1.0 the bone emitters start over";

  // One live particle keeps the effect in the ending state; only an update after the list is empty
  // moves it to held.
  e->particles.push_back(EffectParticle{});
  fx->state = kEffectEnding;
  Fx_UpdateDirectEffects(0.1f);
  EXPECT_EQ(fx->state, kEffectEnding) << "particles still live";
  e->particles.clear();
  Fx_UpdateDirectEffects(0.1f);
  EXPECT_EQ(fx->state, kEffectHeld);
  EXPECT_TRUE(fx->flags & 8);
  EXPECT_EQ(fx->sounds[0].voice, -1);
  EXPECT_EQ(Fx_FindDirectEffect(fx->id), fx) << "held, not freed";
  // The effect points at the local tmpl, so it is cleared before tmpl goes out of scope; TearDown
  // would run too late for that.
  Fx_ClearDirectEffects();
}

// Stores one template with a duration of 2.0 under kHash. Teardown clears the effects before the
// assets, so no effect outlasts the template it was spawned from.
class PhasedEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fx_SetEnabled(true);
    // The emitters' phase is the effect's times the template's duration.
    EffectTemplateWriter_AddToStore(kHash, 2.0f, {1});
  }
  void TearDown() override {
    Fx_ClearDirectEffects();
    Fx_ClearAssets();
  }
  static constexpr uint32_t kHash = 0x77;
};

// Effect phase advances by time over duration. From 0.3, a step of 0.4 adds 0.4 / 2 and gives 0.5;
// the next step of 0.2 adds 0.1 and reaches the end at 0.6.
TEST_F(PhasedEffectTest, PlaysTheWindowFromStartToEndPhase) {
  const uint32_t id = PhasedEffect_Spawn(Vec3{}, Matrix3_Identity(), kHash, 0.3f, 0.6f, 5, 42);
  ASSERT_NE(id, 0u);
  auto* fx = static_cast<PhasedEffect*>(Fx_FindDirectEffect(id));
  EXPECT_EQ(fx->kind, 5u | kPhasedEffectKindBit);
  EXPECT_FLOAT_EQ(fx->phase, 0.3f);
  auto* emitter = static_cast<PhasedEmitter*>(fx->emitters[0]);
  // Emitter phase is in the template's time: 0.3 * 2.0 = 0.6.
  EXPECT_FLOAT_EQ(emitter->phase, 0.6f) << "the template's duration";
  // Set because the window starts past 0; the next test starts at 0 and finds it clear.
  EXPECT_EQ(emitter->phaseStart, 1);

  // Its start step is skipped until it has started; particles take its phase once.
  emitter->Start();
  EXPECT_FLOAT_EQ(emitter->phase, 0.6f);
  emitter->particles.resize(2);
  Fx_UpdateDirectEffects(0.4f);
  EXPECT_EQ(emitter->started, 1);
  EXPECT_FLOAT_EQ(emitter->particles[1].phase, emitter->phase);
  EXPECT_FLOAT_EQ(fx->phase, 0.5f);
  EXPECT_EQ(Fx_FindDirectEffect(id), fx);
  Fx_UpdateDirectEffects(0.2f);
  EXPECT_EQ(Fx_FindDirectEffect(id), nullptr) << "stopped at 0.6 and freed";
}

// Kind 0x80 keeps the effect in the held state at its end phase, where kind 5 above was freed.
TEST_F(PhasedEffectTest, RestartableKindIsHeldAtTheEndAndRefusalsAnswerZero) {
  const uint32_t id = PhasedEffect_Spawn(Vec3{}, Matrix3_Identity(), kHash, 0.0f, 0.5f, 0x80, 42);
  EffectInstance* fx = Fx_FindDirectEffect(id);
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(static_cast<PhasedEmitter*>(fx->emitters[0])->phaseStart, 0) << "start phase 0";
  // A step of 1.0 over the duration of 2.0 lands exactly on the end phase of 0.5, which already
  // counts as the end.
  Fx_UpdateDirectEffects(1.0f);
  EXPECT_EQ(fx->state, kEffectHeld);

  EXPECT_EQ(PhasedEffect_Spawn(Vec3{}, Matrix3_Identity(), 0, 0.3f, 0.6f, 0, 42), 0u);
  EXPECT_EQ(PhasedEffect_Spawn(Vec3{}, Matrix3_Identity(), 0xdead, 0.3f, 0.6f, 0, 42), 0u) << "ended at once";
  Fx_SetEnabled(false);
  EXPECT_EQ(PhasedEffect_Spawn(Vec3{}, Matrix3_Identity(), kHash, 0.3f, 0.6f, 0, 42), 0u);
  Fx_SetEnabled(true);
  // Only the held effect is left, so none of the refused spawns stayed in the list.
  EXPECT_EQ(Fx_DirectEffectCount(), 1u);
}

}  // namespace
