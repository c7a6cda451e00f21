// Face sets and the face look modifier on a writer-made head: channel
// combination, kinds, clip ends and loops, repeated starts, the distance
// cut-off, voice-bound instances, the update message and the eye and lid
// angles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/face/face_anim_set.h"
#include "animation/face/face_data.h"
#include "animation/face/face_look.h"
#include "animation/playback/pose_buffer.h"
#include "animation/services/game_entities_plane_probes.h"
#include "animation/services/game_entities_contacts.h"
#include "animation/services/game_entities_phys_objects.h"
#include "animation/tests/anim_test_support.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/updates/engine_messages.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "tools/face_chunk_writer.h"

// One voice exists at a time, the one in `live`, while `busy` answers for whatever handle is asked
// about.
class FaceAnimTestAudio : public AudioAnswers {
 public:
  bool VoiceExists(int32_t voice) override { return voice == live; }
  bool VoiceBusy(int32_t) override { return busy; }
  int32_t live = 3;
  bool busy = false;
};

class FaceAnimTestEntities : public GameEntitiesPhysObjects {
 public:
  // Knows guid 42 alone, the owner id the tests give to their character sets.
  ModelInstance* ObjectTable_FindModelById(uint32_t guid) override { return guid == 42 ? model : nullptr; }
  ModelInstance* model = nullptr;
};

class FaceAnimTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    // The dispatcher is emptied before the face handlers go in, and both tables are cleared
    // because they are global and could still hold rigs and clips of an earlier test.
    ChunkDispatcher_Reset();
    ASSERT_TRUE(FaceChunks_Install());
    ResourceRegistry_Clear(FaceRigTable_Get());
    ResourceRegistry_Clear(FaceClipTable_Get());
    ASSERT_NE(AddSkeleton("head", 5), nullptr);
    model_ = ModelInstance_Construct(Hash("head"));
    ASSERT_NE(model_, nullptr);
    PoseBuffer* pose = ModelInstance_Pose(model_);
    ASSERT_NE(pose, nullptr);
    // The look test writes bone rotations straight into the pose, so its five bones have to exist
    // before anything has evaluated the model.
    ASSERT_TRUE(PoseBuffer_Prepare(pose, 5));
  }
  void TearDown() override {
    delete model_;
    FaceAnimSet_ClearRegistry();
    EngineMessageHandlers_Clear();
    // The doubles are locals of the test bodies and are already gone here, so the installed
    // pointers are dropped before another test can use them.
    AudioAnswers_Install(nullptr);
    GameEntitiesPlaneProbes_Install(nullptr);
    GameEntitiesContacts_Install(nullptr);
    GameEntitiesPhysObjects_Install(nullptr);
    ResourceRegistry_Clear(FaceRigTable_Get());
    ResourceRegistry_Clear(FaceClipTable_Get());
    ChunkDispatcher_Reset();
    AnimTestBase::TearDown();
  }
  static void Load(ChunkBuilder& chunks) {
    ChunkBuilder file;
    // Loaded data takes the same route as a real file: the chunks are wrapped between a header and
    // an end marker, the header is read first, and then the chunks are dispatched one at a time
    // until the call returns false.
    file.FileHeader();
    file.Bytes(chunks.Bytes().data(), uint32_t(chunks.Bytes().size()));
    file.EndMarker();
    MemReadStream s(file.Bytes().data(), uint32_t(file.Bytes().size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    while (Chunk_Dispatch(&s, -1)) {
    }
  }
  // Rig 7: channel 0 kind 0 (anim 100), channel 1 kind 1 (anims 101, 102);
  // look rows: an eye on bone 2 (side 0), an eye on bone 3 (side 1), a lid
  // on bone 4 (side 0).
  static void LoadRig() {
    FaceRigDesc d;
    d.channels = {{1, 0, {100}}, {1, 1, {101, 102}}};
    // In the lid row, -0.2 is the amount weighted by the closure input, and -0.3 and 0.3 are the
    // lid's own clamp. The look test repeats both numbers in its expected lid angle, so change
    // them together.
    d.rows = {{2, 0, 0, -1, 1, kFaceLookEye}, {3, 0, 0, -1, 1, kFaceLookEye | kFaceLookSide1},
              {4, -0.4f, -0.2f, -0.3f, 0.3f, 0}};
    ChunkBuilder b;
    FaceWriter_Rig(b, 7, d);
    Load(b);
  }
  // A clip whose track 0 holds `w0` and track 1 `w1` from 0 to its end.
  static void LoadClip(uint32_t id, float duration, float w0, float w1 = 0.0f) {
    FaceClipDesc c;
    c.duration = duration;
    // Both keys of a track hold the same value, so the result does not depend on the clip time and
    // a test can check weights and timing apart. With duration 0 the two keys fall together at 0.
    c.tracks = {{1, {{0, w0, 0}, {duration, w0, 0}}, ~0u}, {1, {{0, w1, 0}, {duration, w1, 0}}, ~0u}};
    ChunkBuilder b;
    FaceWriter_Clip(b, id, c);
    Load(b);
  }
  float InWeight(uint32_t id) {
    AnimInstance* a = AnimSet_FindInstance(&model_->animSet, id);
    // -99 lies outside any weight used here, so a missing instance or link fails the comparison
    // instead of passing for a weight of 0.
    return a && a->inLink ? a->inLink->fadeWeight : -99.0f;
  }
  Vec3 BoneEuler(int bone) {
    Vec3 e;
    // The look test reads x as pitch and the negated y as yaw.
    Quat_ToEuler(ModelInstance_Pose(model_)->bones[bone].rotation, &e);
    return e;
  }

  ModelInstance* model_ = nullptr;
};

TEST_F(FaceAnimTest, ChannelsCombineByLargestMagnitudeAndMapByKind) {
  LoadRig();
  LoadClip(200, 1.0f, 0.3f, 0.2f);
  // Chosen against the first clip to tell the rules apart: on channel 0, 0.3 and -0.6 give -0.6 by
  // largest magnitude but would give -0.3 as a sum. On channel 1, 0.2 and -0.5 give -0.5.
  LoadClip(201, 1.0f, -0.6f, -0.5f);
  CharacterFaceAnimSet set(7, 42);
  EXPECT_TRUE(FaceAnimSet_GetOrCreateInstance(&set, 200, false));
  EXPECT_TRUE(FaceAnimSet_GetOrCreateInstance(&set, 201, false));
  EXPECT_FALSE(FaceAnimSet_GetOrCreateInstance(&set, 999, false));  // no such clip
  FaceAnimSet_Evaluate(&set, 0.1f, model_);
  ASSERT_NE(set.nodeId, 0u);
  // One value per animation, not per channel: one for channel 0 and two for channel 1.
  EXPECT_EQ(set.valueCount, 3u);
  EXPECT_FLOAT_EQ(set.weights[0], -0.6f);
  // Kind 0 passes the channel value to its single animation with the sign kept.
  EXPECT_FLOAT_EQ(InWeight(100), -0.6f);
  // Kind 1 at -0.5: the first animation takes 0.5, the second 0.
  EXPECT_FLOAT_EQ(InWeight(101), 0.5f);
  EXPECT_FLOAT_EQ(InWeight(102), 0.0f);
  // The channel animations were played and left paused.
  AnimInstance* a = AnimSet_FindInstance(&model_->animSet, 100);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->PlayState(), AnimSet_FindInstance(&model_->animSet, 101)->PlayState());
  // The model is passed in because no entity table is installed here through which the set could
  // find its owner.
  FaceAnimSet_ReleaseRig(&set, model_);
  EXPECT_EQ(AnimSet_FindBlendNode(&model_->animSet, NameHash_Compute("FacialAnimation")), nullptr);
}

TEST_F(FaceAnimTest, ClipEndsLoopsAndRepeatedStarts) {
  LoadRig();
  LoadClip(300, 2.0f, 0.4f);
  LoadClip(301, 0.0f, 0.7f);
  CharacterFaceAnimSet set(7, 42);
  ASSERT_TRUE(FaceAnimSet_GetOrCreateInstance(&set, 300, false));
  FaceAnimSet_Evaluate(&set, 1.5f, model_);
  // A second start of a running clip is refused and does not rewind it, which the unchanged 1.5 on
  // the next line confirms.
  EXPECT_FALSE(FaceAnimSet_GetOrCreateInstance(&set, 300, false));  // the first keeps its time
  EXPECT_FLOAT_EQ(FaceAnimSet_FindInstance(&set, 300)->time, 1.5f);
  FaceAnimSet_Evaluate(&set, 0.5f, model_);  // t = 2.0 still writes
  // The end itself still belongs to the clip: 1.5 + 0.5 is exactly 2.0, and removal needs a time
  // beyond it.
  ASSERT_NE(FaceAnimSet_FindInstance(&set, 300), nullptr);
  EXPECT_FLOAT_EQ(set.weights[0], 0.4f);
  FaceAnimSet_Evaluate(&set, 0.01f, model_);  // 2.01: past the end, removed
  EXPECT_EQ(FaceAnimSet_FindInstance(&set, 300), nullptr);

  // A looping clip of length 0 has no range to wrap 0.25 into. It must stay alive with its time
  // held at 0.
  ASSERT_TRUE(FaceAnimSet_GetOrCreateInstance(&set, 301, true));
  for (int i = 0; i < 3; ++i) FaceAnimSet_Evaluate(&set, 0.25f, model_);
  ASSERT_NE(FaceAnimSet_FindInstance(&set, 301), nullptr);
  EXPECT_EQ(FaceAnimSet_FindInstance(&set, 301)->time, 0.0f);
}

TEST_F(FaceAnimTest, DistanceCutOffDisablesTheFaceNode) {
  LoadRig();
  LoadClip(300, 2.0f, 0.4f);
  AnimTestCamera camera;
  CameraService_Install(&camera);
  CharacterFaceAnimSet set(7, 42);
  // Looping, so the instance cannot run out and the distance is the only thing that changes
  // between the cases.
  ASSERT_TRUE(FaceAnimSet_GetOrCreateInstance(&set, 300, true));
  // The camera's distance scale is 1: |d|^2 x 4 against 85.567.
  const struct {
    float distance;
    bool on;
  } cases[] = {{4.0f, true}, {4.7f, false}, {4.6f, true}};
  // 4.0 gives 16 x 4 = 64, below the limit. 4.7 gives 22.09 x 4 = 88.36, above it. 4.6 gives 21.16
  // x 4 = 84.64, below it again, which shows that the node is switched back on after having been
  // off.
  for (const auto& k : cases) {
    camera.where = Vec3{k.distance, 0, 0};
    FaceAnimSet_Evaluate(&set, 0.1f, model_);
    AnimBlendNode* node = AnimSet_FindBlendNode(&model_->animSet, set.nodeId);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ((node->flags & kNodeEnabled) != 0, k.on) << k.distance;
  }
}

TEST_F(FaceAnimTest, VoiceBoundInstanceWaitsForItsVoice) {
  LoadRig();
  LoadClip(300, 2.0f, 0.4f);
  FaceAnimTestAudio audio;
  AudioAnswers_Install(&audio);
  CharacterFaceAnimSet set(7, 42);
  ASSERT_TRUE(FaceAnimSet_GetOrCreateInstance(&set, 300, false));
  FaceAnimInstance* inst = FaceAnimSet_FindInstance(&set, 300);
  // Matches the voice the double reports as existing, so the clip runs on the first evaluation.
  inst->voiceHandle = 3;
  FaceAnimSet_Evaluate(&set, 0.5f, model_);
  EXPECT_FLOAT_EQ(inst->time, 0.5f);
  audio.busy = true;
  FaceAnimSet_Evaluate(&set, 0.5f, model_);
  // A busy voice holds the clip where it is, so the face does not run ahead of the sound.
  EXPECT_FLOAT_EQ(inst->time, 0.5f);
  audio.busy = false;
  audio.live = -5;  // the voice is gone
  FaceAnimSet_Evaluate(&set, 0.5f, model_);
  // A vanished voice also stops the time, but the instance stays in the set, which is why `inst`
  // can still be read here.
  EXPECT_FLOAT_EQ(inst->time, 0.5f);
}

TEST_F(FaceAnimTest, UpdateMessageRunsRegisteredSetsAndCutsceneClock) {
  LoadRig();
  LoadClip(300, 2.0f, 0.4f);
  FaceAnimTestEntities entities;
  entities.model = model_;
  // The message carries no model, so the registered set has to find its own through this table by
  // guid 42.
  GameEntitiesPhysObjects_Install(&entities);
  ASSERT_TRUE(FaceAnimSet_InstallUpdateHandler());
  auto* character = new CharacterFaceAnimSet(7, 42);
  ASSERT_TRUE(FaceAnimSet_Register(42, character));
  // The id is already taken, so the second registration is refused and the first one stays.
  EXPECT_FALSE(FaceAnimSet_Register(42, character));
  ASSERT_TRUE(FaceAnimSet_GetOrCreateInstance(character, 300, true));
  EXPECT_TRUE(EngineMessageHandlers_Send(kFaceUpdateMessage));
  EXPECT_NE(character->nodeId, 0u);
  // Unregistering does not delete the set, so the test frees it below. That happens while the
  // entity table is still installed, since the set's owner is found through it.
  EXPECT_TRUE(FaceAnimSet_Unregister(42));
  EXPECT_EQ(FaceAnimSet_FindById(42), nullptr);
  delete character;  // releases its node on the owner's model
  EXPECT_EQ(AnimSet_FindBlendNode(&model_->animSet, NameHash_Compute("FacialAnimation")), nullptr);

  // A cutscene clip started at 1.0: no time passes before it, then the
  // clock's own steps.
  CutsceneFaceAnimSet actor(7, model_);
  ASSERT_TRUE(CutsceneFaceAnimSet_StartClip(&actor, 300, false, 1.0f));
  const float clock[] = {0.5f, 1.25f, 1.5f};
  // Clip time is the clock minus the start of 1.0, held at 0 before it: 0.5 gives 0, 1.25 gives
  // 0.25 and 1.5 gives 0.5.
  const float expect[] = {0.0f, 0.25f, 0.5f};
  for (int i = 0; i < 3; ++i) {
    actor.cutsceneTime = clock[i];
    // The step is 0 on purpose, so all progress has to come from cutsceneTime.
    actor.Update(0.0f);
    ASSERT_NE(FaceAnimSet_FindInstance(&actor, 300), nullptr);
    EXPECT_FLOAT_EQ(FaceAnimSet_FindInstance(&actor, 300)->time, expect[i]) << i;
  }
}

TEST_F(FaceAnimTest, LookModifierTurnsEyesAndLidsWithinLimits) {
  LoadRig();
  FaceLookModifier* look = FaceLookModifier_Construct(model_, 7);
  const float deg = 0.017453293f;
  struct Case {
    float yaw, pitch, vergence, closure, weight;
    // Bone 2 carries the side-0 eye and bone 3 the side-1 eye. They are listed apart because their
    // yaw limits differ, 40 and 31 degrees, and vergence turns them in opposite directions.
    float eye0Yaw, eye1Yaw, eyePitch;
  };
  // In the second row, yaw 0.5 gives 20 degrees and vergence 0.1 moves each eye by 10, so the eyes
  // land on 10 and 30. The 30 is still inside the second eye's limit of 31.
  const Case cases[] = {
      {1, 0, 0, 0, 1, 40 * deg, 31 * deg, 0},            // side limits
      {0.5f, 0, 0.1f, 0, 1, 10 * deg, 30 * deg, 0},      // vergence 10 degrees
      {1, 1, 0, 0, 1, 40 * deg, 31 * deg, 12 * deg},     // up limit at full yaw
      {0, 1, 0, 0.5f, 1, 0, 0, 24 * deg},                // no yaw: 24 degrees up; lid closes
      {0, -1, 0, 0, 1, 0, 0, -28 * deg},                 // down limit
  };
  for (const Case& k : cases) {
    // The modifier blends from the rotation it finds in the pose, so what the previous case left
    // behind would shift this one.
    for (int b = 0; b < 5; ++b) ModelInstance_Pose(model_)->bones[b].rotation = Quat_Identity();
    look->yawInput = k.yaw;
    look->pitchInput = k.pitch;
    look->vergence = k.vergence;
    look->closure = k.closure;
    look->lidBlend = 0.0f;
    look->weight = k.weight;
    FaceLookModifier_ModifyPose(look, 0, 10);
    EXPECT_NEAR(-BoneEuler(2).y, k.eye0Yaw, 1e-4f) << k.yaw << " " << k.vergence;
    EXPECT_NEAR(-BoneEuler(3).y, k.eye1Yaw, 1e-4f) << k.yaw << " " << k.vergence;
    EXPECT_NEAR(BoneEuler(2).x, k.eyePitch, 1e-4f);
    // The side-0 lid follows the eye pitch at its own clamp.
    const float lid = std::fmin(0.3f, std::fmax(-0.3f, k.eyePitch - (-0.2f) * k.closure));
    // Worked for the fourth row: 24 degrees is about 0.419, and closure 0.5 adds 0.1, giving
    // 0.519, which is clamped to 0.3. The third row's 12 degrees, about 0.209, passes unclamped.
    EXPECT_NEAR(BoneEuler(4).x, lid, 1e-4f);
  }
  // Weight 0.5 leaves the eye halfway between the pose and the look.
  for (int b = 0; b < 5; ++b) ModelInstance_Pose(model_)->bones[b].rotation = Quat_Identity();
  look->yawInput = 1.0f;
  look->pitchInput = 0.0f;
  look->vergence = 0.0f;
  look->weight = 0.5f;
  FaceLookModifier_ModifyPose(look, 0, 10);
  // The pose is at 0 and the full look at 40 degrees, so half the weight gives 20.
  EXPECT_NEAR(-BoneEuler(2).y, 20 * deg, 1e-4f);
  // Rows outside the bone range are left alone.
  ModelInstance_Pose(model_)->bones[2].rotation = Quat_Identity();
  // Back to full weight, so an unturned bone 2 can only be due to the range, which now starts at
  // bone 3.
  look->weight = 1.0f;
  FaceLookModifier_ModifyPose(look, 3, 10);
  EXPECT_FLOAT_EQ(ModelInstance_Pose(model_)->bones[2].rotation.w, 1.0f);
  // Freed by the test while the model it was built on still exists, as TearDown deletes that
  // later.
  delete look;
}
