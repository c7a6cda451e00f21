// Character actors of a cutscene: their animation operations (the time a
// play is held at, ranges and reversal, layers, stopping and fading), the
// face set they register, their head position and their model submission.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/face/face_anim_set.h"
#include "animation/face/face_data.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "animation/tests/anim_test_support.h"
#include "app/console.h"
#include "entity/objects/services/render_model.h"
#include "game/cameras/cutscene/cutscene_actor.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/cameras/cutscene/string_list.h"
#include "game/cameras/cutscene/transform_track.h"
#include "physics/bodies/physics_handle.h"

namespace {

// Drives a CutsceneCharacterActor by direct calls, without loading cutscene chunks, and reads the
// results off its model, animation set, face set and physics body. A model comes either from
// Start, which goes through modelIndex and the player's name list, or from CreateModelInstance,
// which takes a name hash. Playing, layering and fading need that model first. The tests with a
// path build it by hand: set the keys, place the points, set the end points, precompute, then
// update the actor. The recorder stands in for the scene renderer and keeps the submitted models
// so they can be counted.
struct CutsceneSubmitRecorder : SceneRenderService {
  std::vector<ObjectModel*> submitted;
  void Submit(ObjectModel* mesh, uint32_t) override { submitted.push_back(mesh); }
};

class CutsceneCharacterTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    if (!Console_IsInitialised()) Console_Init();
    AddSkeleton("hero", 2);
    AddTurnClip("wave", 2, 1.0f, 2.0f);
    StringList_Add(&player.modelNames, "hero");
    StringList_Add(&player.animNames, "wave");
    // This name has an index but no clip behind it, so index 1 tests a valid name whose animation
    // cannot be found.
    StringList_Add(&player.animNames, "missing");
    actor.player = &player;
    actor.modelIndex[0] = 0;
  }
  // Stop also runs for actors that were never started and made their model by hash. It comes
  // first, while the face registry and the animation data that the actor uses are still there.
  void TearDown() override {
    actor.Stop();
    SceneRenderService_Install(nullptr);
    FaceAnimSet_ClearRegistry();
    AnimData_ReleaseAll();
    AnimTestBase::TearDown();
  }
  // Needs a model on the actor. Null means that the instance has left the animation set.
  AnimInstance* Find(uint32_t id) { return AnimSet_FindInstance(&actor.model->animSet, id); }

  CutscenePlayer player;
  CutsceneCharacterActor actor;
};

// A body model whose files never loaded leaves the actor without a model.
TEST_F(CutsceneCharacterTest, StartMakesAModelOnlyForALoadedBody) {
  // StringList_Add gives back the new name's index, and no skeleton was added under "ghost".
  actor.modelIndex[0] = StringList_Add(&player.modelNames, "ghost");
  actor.Start();
  EXPECT_EQ(actor.model, nullptr);
  actor.Stop();
  actor.modelIndex[0] = 0;
  actor.Start();
  ASSERT_TRUE(actor.model);
  EXPECT_EQ(actor.model->skeletons[0], SkinnedModels_FindByName("hero"));
}

TEST_F(CutsceneCharacterTest, ModelInstancesOnlyForKnownSkeletons) {
  EXPECT_FALSE(actor.CreateModelInstance(Hash("nobody")));
  EXPECT_EQ(actor.model, nullptr);
  // An id of 0 means that nothing was played, so real ids are told apart by being nonzero.
  EXPECT_EQ(actor.PlayAnimationByIndex(0, 0.0f, 0, 0.0f, 0.0f), 0u);  // nothing plays without a model
  ASSERT_TRUE(actor.CreateModelInstance(Hash("hero")));
  EXPECT_EQ(actor.model->skeletons[0], SkinnedModels_FindByName("hero"));
}

// A play's time counts from the last model update: later waits, earlier
// starts that far into the clip; either way the instance is held paused.
TEST_F(CutsceneCharacterTest, PlaysAreHeldPausedAtTheirTime) {
  ASSERT_TRUE(actor.CreateModelInstance(Hash("hero")));
  actor.lastModelUpdate = 1.0f;
  // The play lies 2.0 - 1.0 = 1 s after the last model update and the last argument adds 0.5,
  // which gives the delay of 1.5.
  const uint32_t later = actor.PlayAnimationByIndex(0, 2.0f, 0, 0.0f, 0.5f);
  ASSERT_NE(later, 0u);
  AnimInstance* a = Find(later);
  ASSERT_TRUE(a && a->clip);
  EXPECT_FLOAT_EQ(a->delay, 1.5f);
  EXPECT_FALSE(a->PlayState() == kPlayPlaying || a->PendingState() == kPlayPlaying);
  EXPECT_EQ(actor.baseAnimId, later);

  // With the last update at 3.0, a play timed at 2.0 is 1 s late. It gets no delay and starts part
  // of the way into the clip instead, and it replaces the earlier play as the base.
  actor.lastModelUpdate = 3.0f;
  const uint32_t earlier = actor.PlayAnimationByHash(Hash("wave"), 2.0f, 0, 0.0f);
  AnimInstance* b = Find(earlier);
  ASSERT_TRUE(b);
  EXPECT_FLOAT_EQ(b->delay, 0.0f);
  EXPECT_GT(b->time, 0.0f);
  EXPECT_EQ(actor.baseAnimId, earlier);
}

TEST_F(CutsceneCharacterTest, RangesSetTheWindowAndPlayReversedWhenStartPassesEnd) {
  ASSERT_TRUE(actor.CreateModelInstance(Hash("hero")));
  struct Case {
    float start, end;
    uint32_t flags;
    bool reversed;
    float time, windowEnd;
  };
  // For 0.75 to 0.25 the two ends are swapped, giving a window from 0.25 to 0.75, and the reversed
  // flag carries the direction. With 0x10000 in the flags the asked end of 0.6 is not used and the
  // window runs to 1.0.
  for (const Case& k : {Case{0.2f, 0.6f, 0, false, 0.2f, 0.6f}, Case{0.75f, 0.25f, 0, true, 0.25f, 0.75f},
                        Case{0.2f, 0.6f, 0x10000u, false, 0.2f, 1.0f}}) {
    const uint32_t id = actor.PlayAnimationRange(0, 0.0f, k.start, k.end, k.flags, 0.0f, 0.0f);
    AnimInstance* a = Find(id);
    ASSERT_TRUE(a) << k.start;
    EXPECT_EQ((a->flags & kNodeReversed) != 0, k.reversed) << k.start;
    EXPECT_FLOAT_EQ(a->time, k.time) << k.start;
    EXPECT_FLOAT_EQ(a->windowEnd, k.windowEnd) << k.start;
    // Stopping removes the instance at once, without a model update in between, so each case
    // starts with the last one gone.
    actor.StopAnimation(id);
    EXPECT_EQ(Find(id), nullptr);
  }
}

TEST_F(CutsceneCharacterTest, LayersCarryTheirWeightAndAClipOrNothing) {
  ASSERT_TRUE(actor.CreateModelInstance(Hash("hero")));
  actor.PlayAnimationByIndex(0, 0.0f, 0, 0.0f, 0.0f);  // the base under the layer
  // Kept to show further down that playing a layer leaves baseAnimId as it was.
  const uint32_t base = actor.baseAnimId;
  EXPECT_EQ(actor.PlayLayer(1, 0.0f, 0, 0.5f, 0.2f, 0.3f, false, 0.0f), 0u);  // no such clip
  // The numbers are the weight 0.5, the fade-in 0.2 and the fade-out 0.3. The true argument asks
  // for the flag that removes the layer when it has finished.
  const uint32_t id = actor.PlayLayer(0, 0.0f, 0, 0.5f, 0.2f, 0.3f, true, 0.0f);
  AnimInstance* a = Find(id);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->sortKey, 0u);
  EXPECT_TRUE(a->flags & kNodeRemoveWhenFinished);  // the extra flag
  // The link's kind is checked before the cast, as weightScale and the fade times belong to the
  // scaled fade link.
  ASSERT_TRUE(a->inLink && a->inLink->IsA(kLinkScaled));
  const ScaledFadeLink* link = static_cast<const ScaledFadeLink*>(a->inLink);
  EXPECT_FLOAT_EQ(link->weightScale, 0.5f);
  EXPECT_FLOAT_EQ(link->fadeInTime, 0.2f);
  EXPECT_FLOAT_EQ(link->fadeOutTime, 0.3f);
  EXPECT_EQ(actor.baseAnimId, base);  // a layer is not the base
}

TEST_F(CutsceneCharacterTest, FadingOutNeedsAFadingBlendElseTheAnimationGoes) {
  ASSERT_TRUE(actor.CreateModelInstance(Hash("hero")));
  const uint32_t first = actor.PlayAnimationByIndex(0, 0.0f, 0, 0.0f, 0.0f);
  // The blend time of 0.4 gives this play a fading link, while the first play, with a blend time
  // of 0, gets a plain one.
  const uint32_t blended = actor.PlayAnimationByIndex(0, 0.0f, 0, 0.4f, 0.0f);
  ASSERT_TRUE(Find(first) && Find(blended));
  // Fading out just sets the link's next stage and its fade-out time, so the instance can still be
  // found afterwards.
  actor.FadeOutAnimation(blended, 0.25f);
  AnimInstance* b = Find(blended);
  ASSERT_TRUE(b && b->inLink && b->inLink->IsFadeLink());
  const FadeLink* fade = static_cast<const FadeLink*>(b->inLink);
  EXPECT_EQ(fade->NextStage(), kFadeStageOut);
  EXPECT_FLOAT_EQ(fade->fadeOutTime, 0.25f);
  actor.FadeOutAnimation(first, 0.25f);  // a plain blend cannot fade
  EXPECT_EQ(Find(first), nullptr);
  EXPECT_TRUE(Find(blended));
}

TEST_F(CutsceneCharacterTest, TheFaceSetIsRegisteredForTheRunAndPlaysFaceClips) {
  // The hash and the GUID must be set before Start, which makes the face set and registers it
  // under the GUID.
  actor.faceSetHash = 0x1234;
  actor.faceGuid = 77;
  actor.Start();
  ASSERT_TRUE(actor.model && actor.face);
  EXPECT_EQ(FaceAnimSet_FindById(77), actor.face);

  // A second actor of the same face GUID gets no face (said on the console).
  CutsceneCharacterActor other;
  other.player = &player;
  other.modelIndex[0] = 0;
  other.faceSetHash = 0x1234;
  other.faceGuid = 77;
  other.Start();
  EXPECT_EQ(other.face, nullptr);
  EXPECT_EQ(FaceAnimSet_FindById(77), actor.face);
  // The second actor got no face, so its Stop must leave the registration of the first actor
  // alone.
  other.Stop();
  EXPECT_EQ(FaceAnimSet_FindById(77), actor.face);

  // Playing fails until a clip with this hash exists. The call does not make one, which is why the
  // test creates it next.
  EXPECT_FALSE(actor.PlayFaceAnimation(0x99, 1.5f, 0));  // no such face clip
  FaceClip_GetOrCreate(0x99);
  ASSERT_TRUE(actor.PlayFaceAnimation(0x99, 1.5f, 0));
  EXPECT_EQ(actor.faceHash, 0x99u);
  EXPECT_FLOAT_EQ(actor.faceTime, 1.5f);
  EXPECT_EQ(actor.face->currentClip, 0x99u);
  actor.Stop();
  EXPECT_EQ(actor.face, nullptr);
  EXPECT_EQ(FaceAnimSet_FindById(77), nullptr);
}

TEST_F(CutsceneCharacterTest, HeadPositionFallsBackToTheRootBoneThenThePosition) {
  actor.position = Vec3{1, 2, 3};
  Vec3 head;
  // Without a model the actor's own position is the answer.
  actor.GetHeadPosition(&head);
  EXPECT_FLOAT_EQ(head.x, 1.0f);
  ASSERT_TRUE(actor.CreateModelInstance(Hash("hero")));
  ModelInstance_SetTransform(actor.model, Vec3{5, 0, 0}, Matrix3_Identity());
  // The pose is refreshed after the move so that the bone follows the new transform. The expected
  // (5, 0) for x and y could not come from actor.position, which is (1, 2, 3).
  ModelInstance_RefreshPose(actor.model, 0, nullptr);
  actor.GetHeadPosition(&head);  // no head or neck bone: bone 0
  EXPECT_NEAR(head.x, 5.0f, 1e-4f);
  EXPECT_NEAR(head.y, 0.0f, 1e-4f);
}

TEST_F(CutsceneCharacterTest, ModelsAreSubmittedUnlessHiddenOrNeverDrawn) {
  CutsceneSubmitRecorder recorder;
  SceneRenderService_Install(&recorder);
  // Called before a model exists just to show that it returns. The loop clears the record before
  // it counts.
  actor.SubmitModels();  // no model yet
  ASSERT_TRUE(actor.CreateModelInstance(Hash("hero")));
  struct Case {
    uint32_t renderFlags;
    uint8_t attached;
    bool drawn;
  };
  // A hidden flag, a never-drawn flag or being attached is each enough to keep the model out. The
  // attached case has no render flags, so attachment alone decides it.
  for (const Case& k : {Case{0, 0, true}, Case{kRenderHidden, 0, false}, Case{kRenderNeverDrawn, 0, false},
                        Case{0, 1, false}}) {
    recorder.submitted.clear();
    actor.renderFlags = k.renderFlags;
    actor.attached = k.attached;
    actor.SubmitModels();
    EXPECT_EQ(recorder.submitted.size(), k.drawn ? 1u : 0u) << k.renderFlags << " " << int(k.attached);
  }
}

// Where the path stands still the root motion of the animation moves the
// actor (turned by the actor's rotation); where it moves, the path alone.
TEST_F(CutsceneCharacterTest, RootMotionMovesTheActorOnlyWhereThePathStandsStill) {
  for (const bool moving : {false, true}) {
    CutsceneCharacterActor a;
    a.player = &player;
    a.SetTrackCount(1);
    a.tracks[0] = new CutsceneTransformTrack();
    // The two keys are points 1 and 2. The end points and the precomputed values depend on them,
    // so those calls follow once the points are placed.
    CutsceneTransformTrack_SetKeys(a.tracks[0], 2);
    if (moving) a.tracks[0]->points[2] = Vec3{4, 0, 0};
    CutsceneTransformTrack_SetEndPoints(a.tracks[0]);
    CutsceneTransformTrack_Precompute(a.tracks[0]);
    ASSERT_TRUE(a.CreateModelInstance(Hash("hero")));
    AnimSet_SyncPlayer(&a.model->animSet, a.model);
    PoseBuffer* pose = ModelInstance_Pose(a.model);
    ASSERT_TRUE(pose);
    // The root motion is written straight into the pose: 2 along z and a quarter turn about y. The
    // header bit marks the pose as holding a transform.
    pose->header |= kPoseHasTransform;
    pose->rootPosition = Vec3{0, 0, 2};
    Quat_FromAxisAngle(&pose->rootRotation, Vec3{0, 1, 0}, 1.5707964f);
    a.Update(0.5f);
    Vec3 path;
    Matrix3 along;
    CutsceneTransformTrack_GetPosition(a.tracks[0], 0.5f, &path, nullptr);
    CutsceneTransformTrack_GetRotation(a.tracks[0], 0.5f, &along, nullptr);
    // The root offset is turned by the path's rotation before it is added. A rotation keeps
    // lengths, so the actor ends up 2 away from the path when the path stands still and 0 when it
    // moves.
    const Vec3 offset = moving ? Vec3{0, 0, 0} : Matrix3_MulVec3(along, pose->rootPosition);
    EXPECT_NEAR(a.position.x, path.x + offset.x, 1e-4f) << moving;
    EXPECT_NEAR(a.position.z, path.z + offset.z, 1e-4f) << moving;
    EXPECT_NEAR(Vec3_Length(Vec3_Sub(a.position, path)), moving ? 0.0f : 2.0f, 1e-4f) << moving;
    // The quarter turn about y after the path's rotation.
    Matrix3 turn, expected;
    Quat_ToMatrix3(pose->rootRotation, &turn);
    // The result is the middle argument. The order matters, since the turn is combined with the
    // path's rotation and not the other way round.
    Matrix3_Mul(along, &expected, turn);
    if (moving) expected = along;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.rotation.m[r][c], expected.m[r][c], 1e-4f) << moving;
  }
}

// Actors with flags bit 1 carry a body along their path: model actors with
// their body model's box, object actors none (they have no shape).
TEST_F(CutsceneCharacterTest, ABodyFollowsActorsThatHaveAShape) {
  // The pool is shared, so the test compares the live count with this value and not with zero.
  const uint32_t before = HandlePool_LiveCount();
  CutsceneActor object(kCutsceneActorObject);
  // Both actors get the same flag and path, so the kind of actor is the one thing that decides
  // whether a body is made.
  for (CutsceneActor* a : {static_cast<CutsceneActor*>(&actor), &object}) {
    a->player = &player;
    a->flags = kCutsceneActorPhysicsBody;
    a->SetTrackCount(1);
    a->tracks[0] = new CutsceneTransformTrack();
    CutsceneTransformTrack_SetKeys(a->tracks[0], 2);
    a->tracks[0]->points[1] = Vec3{1, 0, 0};
    a->tracks[0]->points[2] = Vec3{3, 0, 0};
    CutsceneTransformTrack_SetEndPoints(a->tracks[0]);
    CutsceneTransformTrack_Precompute(a->tracks[0]);
    a->Start();
    a->Update(0.5f);
  }
  EXPECT_EQ(object.physics, nullptr);
  ASSERT_TRUE(actor.physics);
  EXPECT_EQ(HandlePool_LiveCount(), before + 1);
  ASSERT_TRUE(actor.physics->shape);
  EXPECT_NEAR(PhysicsHandle_GetPosition(actor.physics).x, actor.position.x, 1e-4f);
  PhysicsHandle* first = actor.physics;
  actor.Update(0.25f);
  EXPECT_EQ(actor.physics, first);  // made once, moved every update
  EXPECT_NEAR(PhysicsHandle_GetPosition(actor.physics).x, actor.position.x, 1e-4f);
  // Stop gives the handle back, which is checked both on the actor and by the pool's live count.
  actor.Stop();
  object.Stop();
  EXPECT_EQ(actor.physics, nullptr);
  EXPECT_EQ(HandlePool_LiveCount(), before);
}

// An event's condition is held against the markers the model's animations
// passed.
TEST_F(CutsceneCharacterTest, AnimFlagsAreTheMarkersPassed) {
  EXPECT_EQ(actor.GetAnimFlags(), 0u);  // no model
  // The marker 0x10 covers 0.2 to 0.4. The first update reaches 0.1 and leaves it unset, and the
  // second reaches 0.3, inside the span.
  AddTurnClip("step", 2, 1.0f, 1.0f, {AnimMarkerDesc{0x10, 0.2f, 0.4f}});
  ASSERT_TRUE(actor.CreateModelInstance(Hash("hero")));
  ASSERT_TRUE(Play(actor.model, "step", 10));
  ModelInstance_Update(actor.model, 0.1f);
  EXPECT_EQ(actor.GetAnimFlags() & 0x10u, 0u);
  ModelInstance_Update(actor.model, 0.2f);
  EXPECT_EQ(actor.GetAnimFlags() & 0x10u, 0x10u);
}

TEST_F(CutsceneCharacterTest, AnimationSpeedReachesTheModelsHungOnTheActor) {
  // With no model the speed reads as the normal 1.
  EXPECT_FLOAT_EQ(actor.GetAnimSpeed(), 1.0f);
  ASSERT_TRUE(actor.CreateModelInstance(Hash("hero")));
  ModelInstance* carried = ModelInstance_Construct(Hash("hero"));
  BoneAttachNode node(carried);
  // Hung by hand on the hero's node list, which is the list SetAnimSpeed follows to reach the
  // carried model's clock.
  actor.model->nodes = &node;
  actor.SetAnimSpeed(0.5f);
  EXPECT_FLOAT_EQ(actor.GetAnimSpeed(), 0.5f);
  EXPECT_FLOAT_EQ(carried->clock.speed, 0.5f);
  // Unhooked before the test ends, because the node lives on the stack and TearDown stops the
  // actor after it has gone.
  actor.model->nodes = nullptr;
  delete carried;
}

}  // namespace
