/*
 * Drives model instances through their public calls and checks the resulting state: skeleton
 * slots, clock, transform, copying, pose evaluation and the lighting constants. Two fixtures own
 * the instances and register skeletons and clips before constructing a model by name hash.
 * Instance tests then play a clip, advance the clock and evaluate or sample; lighting tests move
 * the model and read the global constants the update leaves behind. The last tests build clips by
 * hand from local arrays and query the tracks directly. Controllers, bone maps and clip arrays are
 * mostly stack locals, so they must be detached before their scope ends.
 */
#include <gtest/gtest.h>

#include <memory>

#include "animation/tests/anim_test_support.h"
#include "physics/lighting/ambient_probes.h"
#include "physics/lighting/lighting.h"

class ModelInstanceTest : public AnimTestBase {
 protected:
  void TearDown() override {
    // Instances hold raw pointers to skeletons registered through the base fixture, so they are
    // destroyed before the base teardown runs.
    model.reset();
    other.reset();
    AnimTestBase::TearDown();
  }
  std::unique_ptr<ModelInstance> model, other;
};

TEST_F(ModelInstanceTest, SetModelTable) {
  AddSkeleton("three", 3);
  AddSkeleton("three_b", 3);
  AddSkeleton("four", 4);
  AddSkeleton("huge", 129);
  AddSkeleton("max", 128);
  model.reset(ModelInstance_Construct(0));
  EXPECT_EQ(model->boundSlotCount, 0u);
  // The rows share one instance and build on each other, so their order matters. For example,
  // "four" is refused in slot 1 because the row before it left the 3-bone "three" as primary.
  struct Case {
    const char* what;
    const char* name;
    uint32_t slot;
    bool accepted;
    uint32_t slotsAfter;
    bool boneBoxes;
  } cases[] = {
      {"slot 1 without a primary", "three", 1, false, 0, false},
      {"129 bones refused", "huge", 0, false, 0, false},
      {"128 bones bound", "max", 0, true, 1, false},
      {"primary replaced", "three", 0, true, 1, false},
      {"another bone count in slot 1", "four", 1, false, 1, false},
      {"same bone count in slot 1", "three_b", 1, true, 2, true},
      {"129 bones refused over a bound primary", "huge", 0, false, 2, true},
      {"unknown hash empties the slot", "missing", 1, true, 1, false},
  };
  for (const Case& c : cases) {
    // Remembered so that a refused call can be shown to leave the slot's old pointer in place, not
    // just to return false.
    const Skeleton* before = model->skeletons[c.slot];
    EXPECT_EQ(ModelInstance_SetModel(model.get(), Hash(c.name), c.slot), c.accepted) << c.what;
    EXPECT_EQ(model->boundSlotCount, c.slotsAfter) << c.what;
    EXPECT_EQ(model->boneBoxes != nullptr, c.boneBoxes) << c.what;
    if (!c.accepted) {
      EXPECT_EQ(model->skeletons[c.slot], before) << c.what;
    }
  }
  // The primary bound by the fourth row survives the later refusals and the emptying of slot 1.
  EXPECT_EQ(model->skeletons[0], SkinnedModels_FindByName("three"));
}

TEST_F(ModelInstanceTest, ResetStateAndClockUpdate) {
  model.reset(ModelInstance_Construct(0));
  ASSERT_EQ(model->meshGroupFlags.count, 139u);
  // Group bytes 1 to 15 start at 0; byte 0 and bytes 16 to 138 start at 1.
  for (uint32_t i = 0; i < 139; ++i) EXPECT_EQ(model->meshGroupFlags.bytes[i], (i >= 1 && i <= 15) ? 0 : 1) << i;
  EXPECT_EQ(model->tint[0], 1.0f);
  EXPECT_EQ(model->ownerGuid, 999u);
  EXPECT_EQ(model->lastUpdateFrame, -1);
  EXPECT_EQ(model->animSet.poseCounter, 0u);
  AnimTestModifier updater;
  struct CountingUpdater : ModelController {
    void Update(float dt) override { total += dt; ++calls; }
    float total = 0.0f;
    int calls = 0;
  } counting;
  ModelInstance_AddUpdater(model.get(), &counting);
  ModelInstance_AddUpdater(model.get(), &updater);
  EXPECT_EQ(model->updaters.count, 2u);
  // At speed 2 a step of 0.25 moves the clock by 0.5, and the later zero step adds nothing, so 0.5
  // is the final time.
  model->clock.speed = 2.0f;
  ModelInstance_Update(model.get(), 0.25f);
  ModelInstance_Update(model.get(), 0.0f);  // nothing advances, updaters still run
  EXPECT_FLOAT_EQ(model->clock.time, 0.5f);
  EXPECT_EQ(counting.calls, 2);
  EXPECT_GE(model->lastUpdateFrame, 0);
  // Both updaters are locals while the model lives until TearDown, so they are unhooked here to
  // keep the model from holding dangling pointers.
  ModelInstance_RemoveController(model.get(), &counting);
  ModelInstance_RemoveController(model.get(), &updater);
  EXPECT_EQ(model->updaters.count, 0u);
}

TEST_F(ModelInstanceTest, SetTransformIgnoresTinyChanges) {
  model.reset(ModelInstance_Construct(0));
  Matrix3 r = Matrix3_Identity();
  // A move of 0.0009 is too small to count: the call still returns true, but the revision stays at
  // 0.
  EXPECT_TRUE(ModelInstance_SetTransform(model.get(), Vec3{0.0009f, 0, 0}, r));
  EXPECT_EQ(model->transformRevision, 0u);
  // One matrix element changed by 2e-6 is enough to accept the transform. The same small position
  // is then stored with it, so the thresholds decide whether the whole transform is taken, not
  // which half.
  r.m[1][2] = 2e-6f;
  EXPECT_TRUE(ModelInstance_SetTransform(model.get(), Vec3{0.0009f, 0, 0}, r));
  EXPECT_EQ(model->transformRevision, 1u);
  EXPECT_EQ(model->position.x, 0.0009f);
}

TEST_F(ModelInstanceTest, CopyFromClonesTheTreeButNeverSharesClockExtra) {
  AddSkeleton("c3", 3);
  AddTurnClip("walk", 3, 1.0f);
  model.reset(ModelInstance_Construct(Hash("c3")));
  model->clockExtra = new ModelClockExtra{{1, 2, 3, 4}};
  AnimInstance* a = Play(model.get(), "walk", 7, nullptr, kNodeLoop);
  ASSERT_NE(a, nullptr);
  ModelInstance_Update(model.get(), 0.25f);
  ModelInstance_SetTransform(model.get(), Vec3{1, 2, 3}, Matrix3_Identity());
  other.reset(ModelInstance_CopyConstruct(model.get()));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->skeletons[0], model->skeletons[0]);
  EXPECT_EQ(other->position.y, 2.0f);
  EXPECT_EQ(other->clockExtra, nullptr);  // each instance frees only its own
  // The copied node is looked up by the source node's id, which the copy keeps, although it is a
  // separate object owned by the new instance.
  AnimInstance* copy = ModelInstance_FindAnimInstance(other.get(), a->id);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, a);
  EXPECT_FLOAT_EQ(copy->time, 0.25f);
  EXPECT_EQ(copy->playWord, a->playWord);
  EXPECT_EQ(copy->owner, other.get());
  // Copying into an instance with its own record keeps that record.
  other->clockExtra = new ModelClockExtra{{9, 9, 9, 9}};
  // The source record starts with 1, so reading 9 afterwards shows that the target's own record
  // was neither overwritten nor replaced.
  other->CopyFrom(model.get(), false, 0, false);
  EXPECT_EQ(other->clockExtra->words[0], 9u);
}

TEST_F(ModelInstanceTest, PoseOnlyEvaluationLeavesModifiersToTheMainThread) {
  AddSkeleton("p3", 3);
  AddTurnClip("spin", 3, 1.0f);
  model.reset(ModelInstance_Construct(Hash("p3")));
  AnimTestModifier modifier;
  ModelInstance_AddSecondaryUpdater(model.get(), &modifier);
  ASSERT_NE(Play(model.get(), "spin", 1), nullptr);
  ModelInstance_Update(model.get(), 0.5f);
  // The pose-only call returns true when it did the work and false once the pose is current. The
  // modifier count stays 0 until the finishing call runs it, so both halves are needed for a
  // complete evaluation.
  EXPECT_TRUE(AnimSet_EvaluatePoseOnly(&model->animSet, model.get(), 2));
  EXPECT_EQ(modifier.runs, 0);
  EXPECT_NEAR(RootAngleZ(model.get(), 1), 0.5f, 1e-4f);
  EXPECT_FALSE(AnimSet_EvaluatePoseOnly(&model->animSet, model.get(), 2));  // current
  AnimSet_FinishEvaluate(&model->animSet, model.get(), 2);
  EXPECT_EQ(modifier.runs, 1);
  ModelInstance_RemoveController(model.get(), &modifier);
}

TEST_F(ModelInstanceTest, HostileClipDataProducesNothing) {
  AddSkeleton("h3", 3);
  AnimationDesc d;
  d.name = "hostile";
  // Track 0 fine, track 1 with key times running backwards, track 2 no keys.
  d.tracks = {AnimTrackDesc{}, AnimTrackDesc{}, AnimTrackDesc{0, false}};
  const Quat r = AnimTest_RotZ(1.0f);
  d.trackKeys = {{AnimTest_Key(0, r), AnimTest_Key(1, r)},
                 {AnimTest_Key(0, r), AnimTest_Key(0.8f, r), AnimTest_Key(0.3f, r), AnimTest_Key(1, r)},
                 {}};
  // The clip is accepted despite its bad tracks; the damage has to be handled per track when
  // sampling.
  ASSERT_NE(AddClip(d), nullptr);
  model.reset(ModelInstance_Construct(Hash("h3")));
  AnimInstance* a = Play(model.get(), "hostile", 1);
  ASSERT_NE(a, nullptr);
  ModelInstance_Update(model.get(), 0.5f);
  AnimSet_Evaluate(&model->animSet, model.get(), 1);
  // Both keys of track 0 hold the same rotation of 1 radian, so the expected angle doesn't depend
  // on the sample time.
  EXPECT_NEAR(RootAngleZ(model.get(), 0), 1.0f, 1e-4f);
  EXPECT_EQ(RootAngleZ(model.get(), 1), 0.0f);  // bind pose
  EXPECT_EQ(RootAngleZ(model.get(), 2), 0.0f);
  // A bone map whose entries point past the tracks: those bones take no track.
  IntArray map;
  // The map is indexed by bone and yields a track: bone 0 takes track 0, while 7 and -5 lie
  // outside the clip's three tracks.
  Array_Append(map, 0);
  Array_Append(map, 7);
  Array_Append(map, -5);
  // The instance borrows this local map, so the pointer is cleared again before the test returns.
  a->boneMap = &map;
  BoneTransform t;
  EXPECT_TRUE(AnimInstance_SampleBone(a, model->skeletons[0], 1, &t));  // the bind transform
  EXPECT_EQ(t.rotation.w, 1.0f);
  // In additive mode an unmapped bone reports false, where the plain mode just above succeeded
  // with the bind transform.
  a->playWord |= kPlayAdditive;
  EXPECT_FALSE(AnimInstance_SampleBone(a, model->skeletons[0], 1, &t));
  EXPECT_FALSE(AnimInstance_SampleBone(a, model->skeletons[0], 2, &t));
  a->boneMap = nullptr;
}

// The lighting step a draw reads: one probe and one point light of radius
// 4 at the origin, colour (1, 0.5, 0.25), and one instance sampled at its
// position (flag 0x400000).
class ModelLightingTest : public AnimTestBase {
 protected:
  // The light is filled in before the unlock and the light tree is updated after it, so the first
  // draw already finds the finished light.
  void SetUp() override {
    AnimTestBase::SetUp();
    LightSystem_Init();
    // Coefficients run from 0.10 to 0.21 in steps of 0.01, so each channel and component has its
    // own value and a swapped index shows up.
    for (int i = 0; i < 12; ++i) probes[1].sh.v[i] = 0.1f + 0.01f * float(i);
    ASSERT_TRUE(AmbientProbeTree_Set(&tree, probes, 2));
    AmbientProbes_SetLevelTree(&tree);
    Light* l = Light_Create();
    ASSERT_NE(l, nullptr);
    l->flags = kLightBitEnabled;
    l->colour[0] = 1.0f, l->colour[1] = 0.5f, l->colour[2] = 0.25f;
    l->position = Vec3{0, 0, 0};
    l->radius = 4.0f;
    LightSystem_Unlock();
    LightTree_Update();
    AddSkeleton("lit", 2);
    model.reset(ModelInstance_Construct(Hash("lit")));
  }
  // The model goes first, while the light system is still up. The scene service and level tree
  // pointers are cleared because they may refer to a test's local or to this fixture's member.
  void TearDown() override {
    model.reset();
    SceneService_Install(nullptr);
    AmbientProbes_SetLevelTree(nullptr);
    LightSystem_Shutdown();
    AnimTestBase::TearDown();
  }
  void DrawAt(float x) {
    // A failed ASSERT leaves only this helper, so the lighting update is skipped but the calling
    // test carries on.
    ASSERT_TRUE(ModelInstance_SetTransform(model.get(), Vec3{x, 0, 0}, Matrix3_Identity()));
    ModelInstance_UpdateAmbient(model.get(), 0x400000);
  }
  // The light's rows at strength a from +x: constant a c 4/17, x -a c 8/17.
  static void ExpectLight(float a, const char* what) {
    // Strength falls linearly with distance: 1 - 2/4 = 0.5 at x = 2 and 0.25 at x = 3. For red at
    // 0.5 the constant is 0.5 * 4/17, about 0.118, and the x term about -0.235, negative because
    // the light lies towards -x. Strength 0 expects empty rows.
    const LightingConstants& c = Lighting_Constants();
    const float colour[3] = {1.0f, 0.5f, 0.25f};
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_FLOAT_EQ(c.lightsAndSun[ch][0], a * colour[ch] * 4.0f / 17.0f) << what << ch;
      EXPECT_FLOAT_EQ(c.lightsAndSun[ch][1], -a * colour[ch] * 8.0f / 17.0f) << what << ch;
      EXPECT_EQ(c.lightsAndSun[ch][2], 0.0f) << what << ch;
    }
  }
  static void ExpectAmbient(float base, const char* what) {
    const LightingConstants& c = Lighting_Constants();
    for (int ch = 0; ch < 3; ++ch)
      for (int k = 0; k < 4; ++k) {
        // Coefficients are laid out four per channel and scaled by 1.5: channel 2, component 3
        // with base 0.1 gives 1.5 * 0.21 = 0.315.
        const float want = 1.5f * (base + 0.01f * float(4 * ch + k));
        EXPECT_FLOAT_EQ(c.ambient[ch][k], want) << what << ch << k;
        // The sum is stored transposed, component first and channel second, and adds the light
        // rows to the ambient.
        EXPECT_FLOAT_EQ(c.sum[k][ch], want + c.lightsAndSun[ch][k]) << what << ch << k;
      }
  }
  // The tree reads this array in place: a test that edits a coefficient after setup sees the new
  // value at the next gather. The array must therefore live as long as the tree is in use.
  AmbientProbe probes[2] = {};
  AmbientProbeTree tree;
  std::unique_ptr<ModelInstance> model;
};

TEST_F(ModelLightingTest, TheProbeAndTheLightAtTheHeldPointReachTheConstants) {
  DrawAt(2.0f);
  ExpectAmbient(0.1f, "first draw ");
  ExpectLight(0.5f, "first draw ");
  EXPECT_EQ(model->lighting.position.x, 2.0f);

  // A move under 0.1 keeps the held point and its cached ambient, although
  // the probe changed meanwhile.
  for (int i = 0; i < 12; ++i) probes[1].sh.v[i] += 0.5f;
  DrawAt(2.09f);
  EXPECT_EQ(model->lighting.position.x, 2.0f);
  ExpectAmbient(0.1f, "small move ");
  // The light is held too: at 2.09 a fresh gather would give a strength of 0.4775 instead of 0.5.
  ExpectLight(0.5f, "small move ");

  // 0.1 away the point is taken and everything gathered anew.
  DrawAt(3.0f);
  EXPECT_EQ(model->lighting.position.x, 3.0f);
  // The base is now 0.1 + 0.5, as the probe edit made before the small move is finally picked up.
  ExpectAmbient(0.6f, "moved ");
  ExpectLight(0.25f, "moved ");
}

TEST_F(ModelLightingTest, LightsSwitchedOffAndTheTintFormLeaveTheLightsOut) {
  class NoLightsScene final : public SceneService {
   public:
    bool ObjectLightsOn() override { return false; }
  } scene;
  // The scene is a local, so the service is reset to null before it goes out of scope.
  SceneService_Install(&scene);
  DrawAt(2.0f);
  ExpectAmbient(0.1f, "lights off ");
  ExpectLight(0.0f, "lights off ");
  SceneService_Install(nullptr);

  ModelInstance_SetTintColour(model.get(), 0.2f, 0.4f, 0.6f, false);
  // This flag has one more zero than the one DrawAt passes and selects the tint form. The tint
  // lands unscaled in the constant term, and the light rows are empty even though no service is
  // switching lights off any more.
  ModelInstance_UpdateAmbient(model.get(), 0x4000000);
  const LightingConstants& c = Lighting_Constants();
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_FLOAT_EQ(c.ambient[ch][0], 0.2f * float(ch + 1)) << ch;
    EXPECT_FLOAT_EQ(c.sum[0][ch], 0.2f * float(ch + 1)) << ch;
    for (int k = 1; k < 4; ++k) EXPECT_EQ(c.ambient[ch][k], 0.0f) << ch << k;
  }
  ExpectLight(0.0f, "tint ");
}

TEST(AnimClipTracks, CompressedKeysCursorAndBadIndexes) {
  // Track 0 uses rotations 0 and 1, and track 1 uses rotations 2 to 4. Track 2 claims four keys
  // from index 3 where only five rotations exist in total.
  uint16_t headers[3][4] = {{2, 0, 0, 0}, {3, 2, 1, 2}, {4, 3, 0, 0}};  // track 2 runs past the arrays
  uint32_t rotations[5];
  // The second entry is about 0.763 rather than 1, so a lookup that used the stored time for track
  // 0 would miss the expected angle.
  uint16_t times[5] = {0, 50000, 0, 0x8000, 0xFFFF};
  Vec3 positions[3] = {{0, 0, 0}, {2, 0, 0}, {5, 5, 5}};
  const Quat keys[5] = {Quat_Identity(), AnimTest_RotZ(1.0f), Quat_Identity(), AnimTest_RotZ(0.5f), AnimTest_RotZ(1.0f)};
  for (int i = 0; i < 5; ++i) rotations[i] = Quat_Compress32(keys[i]);
  AnimClip clip;
  clip.trackCount = 3;
  clip.trackHeaders = headers;
  clip.compressedRotations = rotations;
  clip.rotationIndices = times;
  clip.rotationCount = 5;
  clip.compressedPositions = positions;
  clip.positionCount = 3;
  EXPECT_EQ(AnimClip_GetKeyTime(&clip, 1, 2), 1.0f);  // 0xFFFF is exactly 1
  EXPECT_FLOAT_EQ(AnimClip_GetKeyTime(&clip, 1, 1), 0x8000 * 1.5259022e-5f);
  // Two keys: the search reads neither, so x = t whatever the stored times.
  Vec3 t;
  Quat q;
  ASSERT_TRUE(AnimClip_EvaluateTrack(&clip, 0, 0.25f, &t, &q, nullptr));
  // Twice the atan2 of z and w recovers the angle about z. The tolerance is loose because the
  // rotations went through 32-bit compression, unlike the positions.
  EXPECT_NEAR(2.0f * std::atan2(q.z, q.w), 0.25f, 0.01f);
  EXPECT_NEAR(t.x, 0.5f, 1e-6f);
  // A shared translation and the cursor: a search, then steps.
  KeyCursor cursor;
  ASSERT_TRUE(AnimClip_EvaluateTrack(&clip, 1, 0.25f, &t, &q, &cursor));
  EXPECT_EQ(cursor.key, 0);
  EXPECT_EQ(t.x, 5.0f);
  // 0.75 lies between the keys at about 0.5 and 1, so the cursor steps to key 1 and the angle is
  // halfway from 0.5 to 1 radian.
  ASSERT_TRUE(AnimClip_EvaluateTrack(&clip, 1, 0.75f, &t, &q, &cursor));
  EXPECT_EQ(cursor.key, 1);
  EXPECT_EQ(cursor.t1, 1.0f);
  EXPECT_NEAR(2.0f * std::atan2(q.z, q.w), 0.75f, 0.01f);
  // Bad track and key indexes produce nothing.
  EXPECT_FALSE(AnimClip_EvaluateTrack(&clip, 2, 0.5f, &t, &q, nullptr));
  EXPECT_FALSE(AnimClip_EvaluateTrack(&clip, 3, 0.5f, &t, &q, nullptr));
  EXPECT_FALSE(AnimClip_EvaluateTrack(&clip, -1, 0.5f, &t, &q, nullptr));
  // Track 1 has keys 0 to 2, so key 3 is the first index out of range.
  EXPECT_FALSE(AnimClip_GetRotationKey(&clip, &q, 1, 3));
  // No root track: the root queries refuse.
  Vec3 axis;
  float rate;
  EXPECT_FALSE(AnimClip_RootTurn(&clip, 0.5f, 1.0f, &axis, &rate, false, false));
  // The arrays are locals that the clip doesn't own, so its pointers are cleared before it is
  // destroyed.
  clip.trackHeaders = nullptr;
  clip.compressedRotations = nullptr;
  clip.rotationIndices = nullptr;
  clip.compressedPositions = nullptr;
}

TEST(AnimClipTracks, RootTurnOnOneKeyAndRootVelocity) {
  AnimTrack tracks[2] = {};
  AnimRotationKey one{Quat_Identity(), 0};
  Vec3 p0{0, 0, 0};
  tracks[1].keyCount = 1;
  tracks[1].rotations = &one;
  tracks[1].positions = &p0;
  AnimClip clip;
  clip.trackCount = 1;
  // With the extra root set, the root track sits just after the counted ones: trackCount is 1 and
  // the root data is in tracks[1].
  clip.extraRoot = true;
  clip.tracks = tracks;
  Vec3 axis;
  // Starts nonzero so that the expected 0 proves the call wrote it. A single key has no turn, and
  // the axis falls back to y.
  float rate = 5.0f;
  ASSERT_TRUE(AnimClip_RootTurn(&clip, 0.5f, 2.0f, &axis, &rate, false, false));
  EXPECT_EQ(axis.y, 1.0f);
  EXPECT_EQ(rate, 0.0f);
  float half = 1.0f;
  uint32_t halfBits;
  // The key stores its time as the raw bits of a float in an integer field, hence the byte copy.
  // The value is 1.0, so the second key ends the clip.
  std::memcpy(&halfBits, &half, 4);
  AnimRotationKey two[2] = {{Quat_Identity(), 0}, {AnimTest_RotZ(1.0f), halfBits}};
  Vec3 pos[2] = {{0, 0, 0}, {4, 0, 0}};
  tracks[1] = AnimTrack{2, 0, two, pos};
  Vec3 v;
  ASSERT_TRUE(AnimClip_RootVelocity(&clip, nullptr, 0.3f, 2.0f, &v, true, false));
  EXPECT_FLOAT_EQ(v.x, -2.0f);  // 4 units over 2 s, mirrored
  // One radian over 2 seconds is 0.5 per second; the last flag flips the sign of the rate and
  // leaves the axis at +z.
  ASSERT_TRUE(AnimClip_RootTurn(&clip, 0.3f, 2.0f, &axis, &rate, false, true));
  EXPECT_NEAR(rate, -0.5f, 1e-4f);
  EXPECT_NEAR(axis.z, 1.0f, 1e-4f);
  // A zero duration is refused, since the velocity is a distance divided by it.
  EXPECT_FALSE(AnimClip_RootVelocity(&clip, nullptr, 0.3f, 0.0f, &v, false, false));
  clip.tracks = nullptr;
}
