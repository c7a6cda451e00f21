// The armed rigs: track scroll and anim plans, the turret's sub-states,
// gun and second-mount aim (zero vectors and missing half ranges leave the
// anims alone), the tank's hatch sequence, the track suspensions from their
// numbered bone lists, and the suspension's ray listener.
#include <cmath>
#include <vector>

#include "animation/services/camera_service.h"
#include "entity/objects/child_object_table.h"
#include "entity/objects/services/object_services.h"
#include "game/vehicles/classes/vehicle_parts.h"
#include "resources/animation/animation_chunks.h"
#include "resources/models/model_chunks.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "tools/model_chunk_writer.h"
#include "foundation/streams/attrib_set.h"
#include "game/vehicles/rigs/armed_rig.h"
#include "game/vehicles/tests/vehicle_bases_test_support.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_listener.h"

namespace {

// A unit vector whose y has the arcsine e. The pitch targets expected below fit 0.5 - e / (2 x
// half range): with a half range of 1, e = 0.6 gives 0.2 and e = -0.2 gives 0.6.
Vec3 Pitched(float e) { return Vec3{0.0f, std::sin(e), std::cos(e)}; }

void AddFloat(AttribSet* set, uint32_t key, float f) {
  AttribEntry e{};
  e.key = key;
  AttribValue_SetFloat(&e.value, f);
  AttribSet_AddEntry(set, &e);
}

void AddInt(AttribSet* set, uint32_t key, int32_t i) {
  AttribEntry e{};
  e.key = key;
  AttribValue_SetInt(&e.value, i);
  AttribSet_AddEntry(set, &e);
}

}  // namespace

// One table drives both functions, so a drive state cannot scroll the tracks one way and plan
// their anims for another without a row failing.
TEST(ArmedRigSteps, TrackScrollAndAnimPlanFollowTheDriveState) {
  struct Case {
    const char* name;
    uint32_t drive;
    float steer, speed;
    float left, right;
    uint32_t action;
    // A length of 0 means the plan sets no new length. Otherwise 8 stands for 8 x 1.5 = 12 and 2
    // for 3.
    float length;  // in anim lengths of 1.5
    bool mirroredLeft, mirroredRight;
  };
  // On the spot each track scrolls at half the steer, with opposite signs, and the track going
  // backwards is the mirrored one. Reversing scrolls both backwards but mirrors neither. A state
  // without a rule of its own, such as 7, behaves like standing.
  const Case cases[] = {
      {"turning right on the spot", 1, 0.5f, 0.0f, 0.25f, -0.25f, RigTrackPlan::kRun, 8.0f, false, true},
      {"turning left on the spot", 3, -0.5f, 0.0f, -0.25f, 0.25f, RigTrackPlan::kRun, 8.0f, true, false},
      {"driving at 5", 4, 0.3f, 5.0f, 1.0f, 1.0f, RigTrackPlan::kRun, 2.0f, false, false},
      {"reversing keeps the old length", 4, 0.0f, -5.0f, -1.0f, -1.0f, RigTrackPlan::kRun, 0.0f, false, false},
      {"turning without steer", 2, 0.0f, 3.0f, 0.0f, 0.0f, RigTrackPlan::kHold, 0.0f, false, false},
      {"driving at 0", 4, 0.5f, 0.0f, 0.0f, 0.0f, RigTrackPlan::kHold, 0.0f, false, false},
      {"standing", 0, 0.5f, 5.0f, 0.0f, 0.0f, RigTrackPlan::kHoldIfRunning, 0.0f, false, false},
      {"unknown state", 7, 0.5f, 5.0f, 0.0f, 0.0f, RigTrackPlan::kHoldIfRunning, 0.0f, false, false},
  };
  for (const Case& c : cases) {
    // Both start at 9, a value no case expects, so a scroll that is left unwritten shows up even
    // where 0 is due.
    float left = 9.0f, right = 9.0f;
    Rig_TrackScroll(c.drive, c.steer, c.speed, &left, &right);
    EXPECT_FLOAT_EQ(left, c.left) << c.name;
    EXPECT_FLOAT_EQ(right, c.right) << c.name;
    const RigTrackPlan p = Rig_TrackPlan(c.drive, c.steer, c.speed, 1.5f);
    EXPECT_EQ(p.action, c.action) << c.name;
    EXPECT_FLOAT_EQ(p.length, c.length * 1.5f) << c.name;
    EXPECT_EQ(p.mirrored[0], c.mirroredLeft) << c.name;
    EXPECT_EQ(p.mirrored[1], c.mirroredRight) << c.name;
  }
}

TEST(ArmedRigSteps, YawTargetSkipsAZeroVectorAndAMissingHalfRange) {
  const Matrix3 o = Matrix3_Identity();
  // The start value must survive both refusals: the caller's target is written only when the
  // function returns true.
  float target = 0.7f;
  EXPECT_FALSE(Rig_YawTarget(Vec3{0, 0, 0}, o, 1.0f, &target));
  EXPECT_FALSE(Rig_YawTarget(Vec3{1, 0, 1}, o, 0.0f, &target));
  EXPECT_FLOAT_EQ(target, 0.7f);
  // The yaw is 45 degrees, half of the 90-degree half range. The half range covers 0.5 of the
  // anim's time, so the target moves by 0.25, from 0.5 down to 0.25.
  ASSERT_TRUE(Rig_YawTarget(Vec3{1, 0, 1}, o, 3.14159265f / 2.0f, &target));
  EXPECT_NEAR(target, 0.25f, 1e-6f);  // 45 degrees of a 90-degree half range
  // The yaw is now pi against a half range of 0.1, which would put the target near 0.5 - 15.7, far
  // below the start of the anim.
  ASSERT_TRUE(Rig_YawTarget(Vec3{0, 0, -1}, o, 0.1f, &target));
  EXPECT_FLOAT_EQ(target, 0.0f);  // behind: clamped
}

// A rig on a test body whose model is a bare instance, so that anims play
// and are removed without clips.
class ArmedRigTest : public VehicleBasesTest {
 protected:
  // The rigs go first, while the track models their suspensions point to still exist. Deleting a
  // null rig does nothing, so a test may make either one. The listener and the camera are
  // uninstalled because tests install locals that are gone by now.
  void TearDown() override {
    delete tank;
    delete car;
    for (ModelInstance* m : models) delete m;
    RayListener_Install(nullptr, nullptr);
    CameraService_Install(nullptr);
    VehicleBasesTest::TearDown();
  }
  TestVehicleBody* MakeBody(uint16_t cls, EntityGuid id) {
    TestVehicleBody* b = Keep(new TestVehicleBody(cls, id));
    b->SetTransform(Vec3{0, 0, 0}, Matrix3_Identity());
    return b;
  }
  ModelInstance* Model() {
    models.push_back(ModelInstance_Construct(0));
    return models.back();
  }
  // Makes the body and the rig by hand, without Init or Build, so a test sets just the fields it
  // needs. Call it once per test: TearDown frees only the rig held in the member.
  TankRig* Tank() {
    body = MakeBody(kVehicleClassTank, 7801);
    tank = new TankRig(body);
    tank->model = ModelInstance_Construct(0);  // owned by the rig
    return tank;
  }
  TestVehicleBody* body = nullptr;
  TankRig* tank = nullptr;
  ArmouredCarRig* car = nullptr;
  // Models made by Model() belong to the fixture. A rig's own model does not go in here, or it
  // would be deleted twice.
  std::vector<ModelInstance*> models;
};

TEST_F(ArmedRigTest, TracksScrollAndPlayByTheDriveState) {
  TankRig* r = Tank();
  for (uint32_t i = 0; i < 2; ++i) {
    r->trackModels[i] = Model();
    r->trackAnims[i] = VehicleRig_Play(r->trackModels[i], 0x7E800001u + i, kRigAnimLooping, 0);
    ASSERT_TRUE(r->trackAnims[i]);
  }
  // Build has not run, so the base length is set by hand. The track update scales from this and
  // not from the anims' own durations.
  r->trackAnimLength = 1.5f;
  body->driveState = 1;
  body->steer = 0.5f;
  TankRig_UpdateTracks(r);
  EXPECT_FLOAT_EQ(r->trackModels[0]->shaderValues[3], 0.25f);
  EXPECT_FLOAT_EQ(r->trackModels[1]->shaderValues[3], -0.25f);
  for (AnimInstance* a : r->trackAnims) {
    EXPECT_EQ(a->PendingState(), kPlayPlaying);
    EXPECT_FLOAT_EQ(a->duration, 8.0f * 1.5f);
  }
  EXPECT_FALSE(r->trackAnims[0]->flags & kRigAnimMirrored);
  EXPECT_TRUE(r->trackAnims[1]->flags & kRigAnimMirrored);
  // The same anims go straight from turning to driving. Their length must come from 1.5 again,
  // giving 3; scaled from the 12 left by the turn it would be 24. The right track's mirrored flag
  // has to be cleared as well.
  body->driveState = 4;
  body->speed = 5.0f;
  TankRig_UpdateTracks(r);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(r->trackModels[i]->shaderValues[3], 1.0f);
    EXPECT_FLOAT_EQ(r->trackAnims[i]->duration, 2.0f * 1.5f);
    EXPECT_FALSE(r->trackAnims[i]->flags & kRigAnimMirrored);
  }
  // Drive state 4 without speed pauses the anims and also writes the scroll back to 0, or the
  // tracks would keep sliding under a standing tank.
  body->speed = 0.0f;
  TankRig_UpdateTracks(r);
  EXPECT_EQ(r->trackAnims[0]->PendingState(), kPlayPaused);
  EXPECT_FLOAT_EQ(r->trackModels[0]->shaderValues[3], 0.0f);
}

TEST_F(ArmedRigTest, GunTakesAHundredUpdatesForATenthAndZeroVectorsLeaveTheAnimsAlone) {
  TankRig* r = Tank();
  r->gunAnim = VehicleRig_Play(r->model, 0x7E800010u, kRigAnimOnce, 0);
  r->secondYawAnim = VehicleRig_Play(r->model, 0x7E800011u, kRigAnimOnce, 0);
  r->secondPitchAnim = VehicleRig_Play(r->model, 0x7E800012u, kRigAnimOnce, 0);
  for (AnimInstance* a : {r->gunAnim, r->secondYawAnim, r->secondPitchAnim}) VehicleRig_SetManual(a, 0.5f);
  // With a half range of 1, a pitch of 0.2 moves the gun's time by 0.1.
  r->gunHalfRange = 1.0f;
  r->secondPitchHalfRange = 1.0f;
  r->secondYawHalfRange = 3.14159265f / 2.0f;
  // Zero vectors (nothing aimed yet) would make asin and atan2 NaN.
  TankRig_UpdateAim(r);
  for (AnimInstance* a : {r->gunAnim, r->secondYawAnim, r->secondPitchAnim}) EXPECT_FLOAT_EQ(a->time, 0.5f);
  // Aimed 0.2 rad down (the body's replicated vector): the gun's target is
  // 0.6, a tenth away.
  const Vec3 bodyAim = Pitched(-0.2f);
  r->source.aimVector = &bodyAim;
  r->aim.secondAimVector = Vec3{1, 0, 1};
  int updates = 0;
  // The limit of 200 ends the loop if the gun never arrives. The tolerance absorbs the rounding
  // that a hundred small additions build up.
  while (std::fabs(r->gunAnim->time - 0.6f) > 1e-5f && updates < 200) {
    TankRig_UpdateAim(r);
    ++updates;
    if (updates == 1) {
      EXPECT_NEAR(r->secondYawAnim->time, 0.49f, 1e-6f) << "the second mount moves 0.01 an update";
      EXPECT_FLOAT_EQ(r->secondPitchAnim->time, 0.5f) << "level: pitch target 0.5";
    }
  }
  // A distance of 0.1 in 100 updates is 0.001 an update, a tenth of the second mount's step.
  EXPECT_EQ(updates, 100);
  // The second mount needs only 25 updates from 0.5 to 0.25, so it must have stood still on its
  // target for the other 75.
  EXPECT_NEAR(r->secondYawAnim->time, 0.25f, 1e-5f);
  // A missing half range keeps the gun where it is.
  r->gunHalfRange = 0.0f;
  r->source.aimVector = &r->aim.aimVector;
  // With the earlier half range of 1 this vector would call for 0.25, so a gun still at 0.6 shows
  // that the missing range stopped it.
  r->aim.aimVector = Pitched(0.5f);
  TankRig_UpdateAim(r);
  EXPECT_NEAR(r->gunAnim->time, 0.6f, 1e-5f);
}

TEST_F(ArmedRigTest, TurretApproachesOrRunsToAnEndByItsSubState) {
  TankRig* r = Tank();
  RigTurret& t = r->turret;
  t.anim = VehicleRig_Play(r->model, 0x7E800020u, kRigAnimOnce, 0);
  VehicleRig_SetManual(t.anim, 0.5f);
  // With a time step of 1 each update may move 0.125. Eighths are exact in binary, so the times
  // can be compared without a tolerance.
  t.speed = 0.125f;
  struct Step {
    float value;
    // True asks for mode 1, false for mode 2.
    bool modeByte;
    float time;
    uint32_t subState;
    bool flag;
  };
  // The steps build on each other and cannot be reordered. The time goes 0.5, 0.5, 0.625, 0.75,
  // 0.875, 0.75: mode 2 first carries the turret past its value of 0.75 to reach the end, and only
  // in sub-state 2 does it come back to that value.
  const Step steps[] = {
      {0.875f, true, 0.5f, 1, false},     // state 0 takes the time as it is
      {0.875f, true, 0.625f, 1, false},   // mode 1: approaches in state 1
      {0.75f, false, 0.75f, 1, false},    // mode 2 in state 1: runs to the end...
      {0.75f, false, 0.875f, 2, false},   // ...until within the margin
      {0.75f, false, 0.75f, 2, true},     // mode 2 approaches in state 2, flagged
  };
  for (const Step& s : steps) {
    RigTurret_Update(&t, s.value, s.modeByte, 1.0f);
    EXPECT_FLOAT_EQ(t.anim->time, s.time);
    EXPECT_EQ(t.subState, s.subState);
    EXPECT_EQ((t.anim->flags & kRigAnimTurretFlag) != 0, s.flag);
  }
  // The last step moved the time from 0.875 to 0.75, so the position trails the anim by one
  // update.
  EXPECT_FLOAT_EQ(t.position, 0.875f) << "the position is the time before the update";
  // A frozen clock moves nothing.
  RigTurret_Update(&t, 0.0f, false, 0.0f);
  EXPECT_FLOAT_EQ(t.anim->time, 0.75f);
}

TEST_F(ArmedRigTest, HatchOpensHoldsOpenAndClosesAndAnOpenRequestWaitsForTheClose) {
  TankRig* r = Tank();
  r->hatchAnims[0] = 0x7E800031u;
  r->hatchAnims[1] = 0x7E800032u;
  r->hatchAnims[2] = 0x7E800033u;
  TankHatchBytes h;  // the body's bytes
  // The rig works on the body's bytes through these pointers. It reads the requests there and also
  // clears them and sets the open byte, so the test watches h and not the rig.
  r->hatch = TankHatchSource{&h.openRequest, &h.open, &h.closeRequest};
  TankRig_UpdateHatch(r);
  EXPECT_FALSE(r->hatchAnim) << "closed without a request: nothing";
  h.openRequest = 1;
  TankRig_UpdateHatch(r);
  ASSERT_EQ(r->hatchPlaying, TankRig::kHatchOpening);
  ASSERT_TRUE(r->hatchAnim);
  TankRig_UpdateHatch(r);
  EXPECT_FALSE(h.open) << "waits for the open anim";
  // Nothing advances the clock in this test, so the end of an anim is reached by setting its time.
  r->hatchAnim->time = 1.0f;
  // This one update does three things: it marks the hatch open, uses up the request and starts the
  // looping anim.
  TankRig_UpdateHatch(r);
  EXPECT_TRUE(h.open);
  EXPECT_FALSE(h.openRequest);
  EXPECT_EQ(r->hatchPlaying, TankRig::kHatchOpened);
  EXPECT_TRUE(r->hatchAnim->flags & 0x10000u) << "the opened anim loops";
  EXPECT_EQ(ModelInstance_FindAnimInstance(r->model, r->hatchAnim->id), r->hatchAnim);
  TankRig_UpdateHatch(r);
  EXPECT_EQ(r->hatchPlaying, TankRig::kHatchOpened) << "open without a request: nothing";
  h.closeRequest = 1;
  // Saved now, because the next update nulls hatchAnim and the id is then the only way to ask the
  // model for the old loop.
  const uint32_t openedId = r->hatchAnim->id;
  // Closing takes two updates: this one removes the loop, the next one starts the closing anim.
  TankRig_UpdateHatch(r);
  EXPECT_FALSE(r->hatchAnim) << "the opened loop is removed first";
  EXPECT_FALSE(ModelInstance_FindAnimInstance(r->model, openedId));
  TankRig_UpdateHatch(r);
  ASSERT_EQ(r->hatchPlaying, TankRig::kHatchClosing);
  // The end of the closing clears closeRequest only. If it cleared this byte too, a request made
  // during the closing would be lost.
  h.openRequest = 1;  // while closing
  r->hatchAnim->time = 1.0f;
  TankRig_UpdateHatch(r);
  EXPECT_FALSE(h.open);
  EXPECT_FALSE(h.closeRequest);
  EXPECT_FALSE(r->hatchAnim);
  EXPECT_TRUE(h.openRequest) << "kept for the closed hatch";
  TankRig_UpdateHatch(r);
  EXPECT_EQ(r->hatchPlaying, TankRig::kHatchOpening);
}

TEST_F(ArmedRigTest, TrackSuspensionTakesTheListedBonesAndItsLimits) {
  TankRig* r = Tank();
  // Without a track model the result is null, even though no attribute set is passed either.
  EXPECT_FALSE(TankRig_MakeTrackSuspension(r, 0, nullptr)) << "no track model";
  r->trackModels[0] = Model();
  r->trackModels[1] = Model();
  AttribSet bp;
  // Room for the six entries added below.
  ASSERT_TRUE(AttribSet_Reserve(&bp, 6));
  AddInt(&bp, Attrib_NumberedKey(0x863EEE2Eu, 1), 4);
  // A bone of -1 is skipped but does not end the list; a missing number does. Number 3 is
  // therefore still read, while 4 is absent and 5 is not reached, leaving bones 4 and 7.
  AddInt(&bp, Attrib_NumberedKey(0x863EEE2Eu, 2), -1);
  AddInt(&bp, Attrib_NumberedKey(0x863EEE2Eu, 3), 7);
  AddInt(&bp, Attrib_NumberedKey(0x863EEE2Eu, 5), 9);  // after a gap: not read
  AddFloat(&bp, 0x3A333E5Au, 0.2f);
  AddFloat(&bp, 0x9670C00Au, -0.3f);  // the right track's rest offset
  r->trackSuspensions[0] = TankRig_MakeTrackSuspension(r, 0, &bp);
  r->trackSuspensions[1] = TankRig_MakeTrackSuspension(r, 1, &bp);
  const WheelSuspension* left = r->trackSuspensions[0];
  const WheelSuspension* right = r->trackSuspensions[1];
  ASSERT_TRUE(left && right);
  ASSERT_EQ(left->boneCount, 2u);
  EXPECT_EQ(left->bones[0].bone, 4);
  EXPECT_EQ(left->bones[1].bone, 7);
  EXPECT_FLOAT_EQ(left->upward, 0.2f);
  // The set has no entry for this limit or for the left rest offset, so both show their defaults.
  EXPECT_FLOAT_EQ(left->downward, 0.5f);
  EXPECT_FLOAT_EQ(left->rest, -0.08f);
  // The right track has a bone list and limits under keys of its own. It gets a suspension even
  // with no bones, and the left track's 0.2 does not carry over to it.
  EXPECT_EQ(right->boneCount, 0u);
  EXPECT_FLOAT_EQ(right->upward, 0.1f);
  EXPECT_FLOAT_EQ(right->rest, -0.3f);
  // The suspensions go before their models.
  TankRig_DeleteSuspensions(r);
  EXPECT_FALSE(r->trackSuspensions[0]);
}

TEST_F(ArmedRigTest, ArmouredCarGunsStepAHundredthTowardTheirTargets) {
  body = MakeBody(kVehicleClassArmouredCar, 7802);
  car = new ArmouredCarRig(body);
  car->model = ModelInstance_Construct(0);
  for (uint32_t i = 0; i < 2; ++i) {
    car->gunAnims[i] = VehicleRig_Play(car->model, 0x7E800040u + i, kRigAnimOnce, 0);
    VehicleRig_SetManual(car->gunAnims[i], 0.5f);
    car->gunHalfRanges[i] = 1.0f;
  }
  // The offset is added to the pitch before scaling: gun B's target is 0.5 - (0.6 + 0.2) / 2 =
  // 0.1, gun A's is 0.5 - 0.6 / 2 = 0.2.
  car->gunOffsets[1] = 0.2f;
  car->UpdateArms(1.0f / 60.0f);
  // Gun B's offset alone would call for 0.4, so the zero vector has to stop the gun before its
  // offset counts.
  EXPECT_FLOAT_EQ(car->gunAnims[0]->time, 0.5f) << "a zero aim vector leaves both guns";
  car->aim.aimVector = Pitched(0.6f);  // gun A's target 0.2, gun B's 0.1
  car->UpdateArms(1.0f / 60.0f);
  for (AnimInstance* a : car->gunAnims) EXPECT_NEAR(a->time, 0.49f, 1e-6f);
  // The guns start 0.3 and 0.4 away and need 30 and 40 updates in all. With the one above there
  // are 41, so both must also stop on their targets without overshooting.
  for (int i = 0; i < 40; ++i) car->UpdateArms(1.0f / 60.0f);
  EXPECT_NEAR(car->gunAnims[0]->time, 0.2f, 1e-5f);
  EXPECT_NEAR(car->gunAnims[1]->time, 0.1f, 1e-5f);
}

namespace {

struct SeenRay {
  RayQuery query;
  std::vector<uint32_t> classes;
};

// The listener gets the classes as a pointer and a count, so they are copied for the checks made
// after the cast has returned.
void WatchRay(void* data, const RayQuery& q, const RayHit&, const uint32_t* classes, uint32_t count) {
  static_cast<std::vector<SeenRay>*>(data)->push_back({q, std::vector<uint32_t>(classes, classes + count)});
}

// A camera that is always active, with a fixed field of view and scale. A test moves it through
// the public position.
class FarCamera : public CameraService {
 public:
  bool ActiveCamera(Vec3* position, float* halfFov, float* scale) override {
    *position = at;
    *halfFov = 0.5f;
    *scale = 1.0f;
    return true;
  }
  Vec3 at{0, 0, 0};
};

}  // namespace

TEST_F(ArmedRigTest, SuspensionRaysReachTheListenerOnlyWithinTheCameraDistance) {
  body = MakeBody(kVehicleClassTruck, 7803);
  body->SetTransform(Vec3{0, -1, 0}, Matrix3_Identity());
  // The cast needs the body and a bone position only, so there is no model and no bone is added.
  WheelSuspension s(body, nullptr);
  std::vector<SeenRay> seen;
  RayListener_Install(&WatchRay, &seen);
  FarCamera camera;
  CameraService_Install(&camera);
  // The bone 1 above the body's centre (y grows downwards): l = 1, so the
  // ray starts l above the bone and runs 2l + 1.
  const float result = WheelSuspension_CastRay(&s, Vec3{3, -2, 0});
  ASSERT_EQ(seen.size(), 1u);
  const RayQuery& q = seen[0].query;
  // The bone's y of -2 less l = 1 gives -3. A ray of length 3 from there ends at y = 0, which is 1
  // below the body's centre.
  EXPECT_FLOAT_EQ(q.origin.y, -3.0f);
  EXPECT_FLOAT_EQ(q.origin.x, 3.0f);
  EXPECT_FLOAT_EQ(q.direction.y, 1.0f);
  EXPECT_FLOAT_EQ(q.maxDistance, 3.0f);
  EXPECT_EQ(q.excludeMask, 32);
  // The casting body's own guid, so that the ray does not stop at the vehicle it is cast for.
  EXPECT_EQ(q.ignoreGuid, 7803u);
  EXPECT_EQ(seen[0].classes, std::vector<uint32_t>{32769});
  EXPECT_FLOAT_EQ(result, s.upward) << "nothing hit: the ray's length, clamped";
  // Beyond 1590 / (2 x scale) squared from the camera no ray is cast.
  camera.at = Vec3{40, 0, 0};
  // At scale 1 the limit is a squared distance of 795, about 28 units. The camera is now 37 x 37 +
  // 2 x 2 = 1373 from the bone, well past it. The result is 0, not the clamped ray length, and the
  // listener hears nothing.
  EXPECT_FLOAT_EQ(WheelSuspension_CastRay(&s, Vec3{3, -2, 0}), 0.0f);
  EXPECT_EQ(seen.size(), 1u);
}

// ---- the tank rig built on a body with its models and parts ----------------------

namespace {
constexpr uint32_t kTankEntry = 0x7E800100u, kWreckedTankEntry = 0x7E800101u, kArmouredCarEntry = 0x7E800102u;
constexpr uint32_t kTrackPart = 0x7E800110u;
constexpr uint32_t kRigEffect = 0x7E800121u;
// Must hash the same name as the locator loaded in SetUp, or the effect has no bone to spawn at.
const uint32_t kRigEffectBone = NameHash_Compute("fx_exhaust");

// Builds a plain chain: each bone's parent is the one before it, and the first has parent -1.
// ASSERT_TRUE needs a function that returns void, so the helper reports nothing back.
void LoadRigSkeleton(const char* name, uint32_t bones) {
  SkinnedModelDesc m;
  m.name = name;
  for (uint32_t i = 0; i < bones; ++i) m.parents.push_back(int32_t(i) - 1);
  m.locals.resize(bones);
  ChunkBuilder b;
  ModelWriter_Hskn(b, m);
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
}

void LoadRigClip(const char* name, float length) {
  AnimationDesc clip;
  clip.name = name;
  clip.timeValue = length;
  ChunkBuilder b;
  ModelWriter_Hanm(b, clip);
  ASSERT_TRUE(LoadBuilt(b, &AnimationChunk_Load));
}

}  // namespace

// Runs the rigs through Init and Build on models, clips and blueprints loaded from chunks written
// in memory, where the base fixture sets the fields by hand.
class ArmedRigBuildTest : public ArmedRigTest {
 protected:
  void SetUp() override {
    ArmedRigTest::SetUp();
    ModelTables_ClearAll();
    ModelInstance_InstallFactory();
    LoadRigSkeleton("hull", 3);
    LocatorDesc exhaust;
    exhaust.name = "fx_exhaust";
    exhaust.bone = 1;
    LoadRigSkeleton("wreck", 3);
    // Both models carry the same locator, so the effect finds its bone whether the rig shows the
    // hull or the wreck.
    for (const char* model : {"hull", "wreck"}) {
      ChunkBuilder points;
      ModelWriter_Hmpt(points, model, {exhaust});
      ASSERT_TRUE(LoadBuilt(points, &LocatorChunk_Load));
    }
    // Four bones, because the right track's list names bone 3; the left track's names 1 and 2.
    LoadRigSkeleton("track", 4);
    LoadRigClip("track_roll", 2.0f);
    Blueprints_ReleaseAll();
    auto add = [](BlueprintWriterBlueprint& bp, uint32_t key, std::vector<AttribWriterEntry> entries) {
      BlueprintWriterProperty& p = bp.properties.emplace_back();
      p.key = p.set.key = key;
      p.set.entries = std::move(entries);
    };
    auto f = [](uint32_t key, float v) { return AttribWriterEntry::Make(key, AttribWriterValue::Float(v)); };
    auto i = [](uint32_t key, int32_t v) { return AttribWriterEntry::Make(key, AttribWriterValue::Int(v)); };
    std::vector<AttribWriterEntry> tank = {
        Hash(kRigAttrSkin, NameHash_Compute("hull")),
        Hash(kTankPartTrackLeft, kTrackPart),
        Hash(kTankPartTrackRight, kTrackPart),
        Hash(0x2139803Cu, NameHash_Compute("track_roll")),
        Hash(0x66EAC801u, NameHash_Compute("track_roll")),
        Hash(kRigAttrEffectBones[0], kRigEffectBone),
        Hash(kRigAttrEffects[0], kRigEffect),
        f(kRigAttrTurretSpeed, 2.0f),
        f(0xC6554E3Eu, 30.0f),
        i(Attrib_NumberedKey(0x863EEE2Eu, 1), 1),
        i(Attrib_NumberedKey(0x863EEE2Eu, 2), 2),
        i(Attrib_NumberedKey(0xF6B69F09u, 1), 3),
    };
    BlueprintWriterBlueprint entities;
    entities.key = kTestVehicleCategory;
    add(entities, kTankEntry, tank);
    // The plain tank's entry was written from this list before these lines add to it. The two
    // tanks thus differ only in the three wreck attributes.
    tank.push_back(Hash(kRigAttrWreckModel, NameHash_Compute("wreck")));
    tank.push_back(Hash(kRigAttrWreckBone, kRigEffectBone));
    tank.push_back(Hash(kRigAttrWreckEffect, kRigEffect));
    add(entities, kWreckedTankEntry, tank);
    add(entities, kArmouredCarEntry,
        {Hash(kRigAttrSkin, NameHash_Compute("hull")), Hash(0x994D0EFEu, NameHash_Compute("track_roll")),
         f(kRigAttrTurretSpeed, 3.0f), f(0xFDA6F8E0u, 10.0f), f(0xC6554E3Eu, 20.0f), f(0xA430AB49u, 40.0f)});
    BlueprintWriterBlueprint vehicles;
    vehicles.key = kVehicleBlueprintClass;
    add(vehicles, kTrackPart, {Hash(kChildAttrModel, NameHash_Compute("track"))});
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {entities, vehicles});
    ASSERT_TRUE(LoadBuilt(b, &Blueprint_HandleChunk));
    RenderEffectsAnswers_Install(&effects);
  }
  // The recorder goes first. The tables are cleared last, since the model instances deleted in
  // between point to skeletons held there.
  void TearDown() override {
    RenderEffectsAnswers_Install(nullptr);
    ArmedRigTest::TearDown();
    ModelTables_ClearAll();
  }
  // The order matters. The blueprint and the destroyed flag are set before Init, which picks the
  // model by them, and the parts are registered before Build, which takes the track models from
  // them.
  TankRig* Built(uint32_t entry, bool destroyed) {
    body = MakeBody(kVehicleClassTank, 7805);
    body->blueprintKey = kTestVehicleCategory;
    body->blueprintEntry = entry;
    body->destroyed = destroyed;
    tank = new TankRig(body);
    tank->Init();
    const AttribSet* part = Blueprint_FindProperty(kVehicleBlueprintClass, kTrackPart);
    VehicleBody_RegisterPart(body, part, kTankPartTrackLeft);
    // Both sides use the same property and differ only in the key they are registered under. Each
    // still has to get a model of its own, or the two tracks could not scroll apart.
    VehicleBody_RegisterPart(body, part, kTankPartTrackRight);
    tank->Build();
    return tank;
  }
  class Effects : public RenderEffectsAnswers {
   public:
    uint32_t Spawn(const Vec3&, const Matrix3&, uint32_t effect, uint32_t kind, uint32_t) override {
      spawned.push_back({effect, kind});
      // Returns the number of spawns so far, so the ids start at 1 and 0 is not handed out.
      return uint32_t(spawned.size());
    }
    std::vector<std::pair<uint32_t, uint32_t>> spawned;
  } effects;
};

TEST_F(ArmedRigBuildTest, BuildPlaysTheTracksOnTheirPartsAndRestsThemOnTheListedBones) {
  TankRig* r = Built(kTankEntry, false);
  ASSERT_TRUE(r->model);
  ASSERT_TRUE(r->trackModels[0] && r->trackModels[1]);
  EXPECT_NE(r->trackModels[0], r->trackModels[1]);
  ASSERT_TRUE(r->trackAnims[0] && r->trackAnims[1]);
  // Compared with the playing anim and not with the clip's 2.0, so the check holds whatever
  // duration the loader derives from the clip.
  EXPECT_FLOAT_EQ(r->trackAnimLength, r->trackAnims[0]->duration);
  EXPECT_GT(r->trackAnimLength, 0.0f);
  // The blueprint says 2; the tank takes a tenth of it.
  EXPECT_FLOAT_EQ(r->turret.speed, 0.2f);
  EXPECT_NEAR(r->gunHalfRange, 30.0f * kRigDegrees, 1e-6f);
  EXPECT_FLOAT_EQ(r->secondYawHalfRange, 0.0f) << "absent: the yaw stays";
  ASSERT_TRUE(r->gunAnim && r->turret.anim && r->secondYawAnim);
  EXPECT_FLOAT_EQ(r->gunAnim->time, 0.5f);
  ASSERT_TRUE(r->trackSuspensions[0] && r->trackSuspensions[1]);
  EXPECT_EQ(r->trackSuspensions[0]->boneCount, 2u);
  EXPECT_EQ(r->trackSuspensions[1]->bones[0].bone, 3);
  // Only the first effect pair has attributes, and the pairs without them must not spawn anything.
  ASSERT_EQ(effects.spawned.size(), 1u);
  EXPECT_EQ(effects.spawned[0], (std::pair<uint32_t, uint32_t>{kRigEffect, kFxKindBoneEffect}));
  // A frame of turning on the spot: the tracks scroll, the model is posed.
  body->driveState = 1;
  body->steer = 0.5f;
  // Goes through the whole Update, so it also shows that the track step is reached from there:
  // half the steer of 0.5 gives a scroll of 0.25.
  r->Update(1.0f / 60.0f, 1);
  EXPECT_FLOAT_EQ(r->trackModels[0]->shaderValues[3], 0.25f);
  EXPECT_EQ(r->trackAnims[1]->PendingState(), kPlayPlaying);
  EXPECT_TRUE(r->trackAnims[1]->flags & kRigAnimMirrored);
  EXPECT_EQ(effects.spawned.size(), 1u) << "no start puff is set";
  r->Stop();
  EXPECT_FALSE(r->trackSuspensions[0]);
  EXPECT_FALSE(r->gunAnim);
}

TEST_F(ArmedRigBuildTest, ATankDestroyedBeforeItsRigShowsTheWreckAndNeverAnimates) {
  TankRig* r = Built(kWreckedTankEntry, true);
  EXPECT_TRUE(r->wrecked);
  EXPECT_FALSE(r->trackAnims[0]);
  EXPECT_FALSE(r->turret.anim);
  EXPECT_FALSE(r->trackSuspensions[0]);
  ASSERT_TRUE(r->model);
  // The wreck's skeleton in the first slot shows that the hull was replaced, not just hidden.
  EXPECT_EQ(r->model->skeletons[0], Skeleton_FindByHash(NameHash_Compute("wreck")));
  ASSERT_EQ(effects.spawned.size(), 1u);
  // The wreck effect is spawned with the object kind, unlike the bone effects of a running tank.
  // As the only spawn, it also shows that Build added none of those.
  EXPECT_EQ(effects.spawned[0], (std::pair<uint32_t, uint32_t>{kRigEffect, kFxKindObject}));
  body->driveState = 4;
  body->speed = 5.0f;
  // State 4 at speed 5 would set the tracks of a working tank rolling.
  r->Update(1.0f / 60.0f, 1);
  EXPECT_FALSE(r->trackAnims[0]);
}

TEST_F(ArmedRigBuildTest, ArmouredCarBuildsItsTurretAndGunsAtTheirHalfRanges) {
  body = MakeBody(kVehicleClassArmouredCar, 7806);
  body->blueprintKey = kTestVehicleCategory;
  body->blueprintEntry = kArmouredCarEntry;
  car = new ArmouredCarRig(body);
  car->Init();
  car->Build();
  ASSERT_TRUE(car->model);
  EXPECT_FLOAT_EQ(car->turret.speed, 3.0f) << "not scaled, unlike the tank's";
  // The blueprint gives degrees and the rig keeps radians: 10 becomes about 0.175.
  EXPECT_NEAR(car->gunOffsets[0], 10.0f * kRigDegrees, 1e-6f);
  EXPECT_NEAR(car->gunHalfRanges[0], 20.0f * kRigDegrees, 1e-6f);
  EXPECT_NEAR(car->gunHalfRanges[1], 40.0f * kRigDegrees, 1e-6f);
  ASSERT_TRUE(car->turret.anim && car->gunAnims[0] && car->gunAnims[1]);
  EXPECT_EQ(car->gunAnims[0]->clipHash, NameHash_Compute("track_roll"));
  EXPECT_EQ(car->gunAnims[1]->clipHash, kAnimDefaultClipHash) << "a missing anim plays the default";
  EXPECT_FLOAT_EQ(car->gunAnims[1]->time, 0.5f);
  // Driving: the turret runs in manual play toward the turret value.
  car->aim.turretValue = 1.0f;
  car->aim.turretMode = 1;
  body->driveState = 4;
  // Each update may move 3 x 0.1 = 0.3, but the first one only takes over the anim's time of 0.
  // The three updates leave it at 0, 0.3 and 0.6.
  for (int i = 0; i < 3; ++i) car->Update(0.1f, uint32_t(i));
  EXPECT_NEAR(car->turret.anim->time, 0.6f, 1e-5f);
  float position = 0.0f;
  // Asked through the base class, so the answer has to come by the interface that all rigs share.
  ASSERT_TRUE(static_cast<VehicleRig*>(car)->TurretPosition(&position));
  EXPECT_NEAR(position, 0.3f, 1e-5f) << "the time before the last update";
  // In manual play the anim's state is finished although its time is only 0.6. The rig sets the
  // time, and playback must not advance it as well.
  EXPECT_EQ(car->turret.anim->PendingState(), kPlayFinished);
  car->Stop();
  EXPECT_FALSE(car->turret.anim);
}
