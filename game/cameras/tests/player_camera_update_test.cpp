// The player camera's frame with a real character in an empty world: the
// orbit settling behind the character, mode transitions, the sight and
// shoulder updates, the zoom compensation's 6-unit limit and the player's
// turn it keeps through a transition, and a scripted run that gives the same
// outputs twice.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/services/vehicle_service.h"
#include "animation/services/game_weapons_hands.h"
#include "game/flow/services/game_weapons_module.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/characters/services/game_weapons_sights.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "game/weapons/services/game_weapons_combat.h"
#include "game/characters/services/game_weapons_projectiles.h"
#include "foundation/math/quat.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "game/cameras/view/fly_camera.h"
#include "game/cameras/view/player_camera.h"
#include "game/cameras/view/view_driver.h"
#include "game/characters/actor/actor.h"
#include "game/characters/moves/actor_moves.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_controller.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "physics/queries/space_free.h"
#include "physics/world/broadphase.h"
#include "physics/world/physics_world.h"

namespace {

constexpr uint32_t kBody = 4711;
constexpr uint32_t kRifle = 31;

// A character holding one item with camera fields and an aim point.
class CameraWeapons : public GameWeaponsSlots, public GameWeaponsSights {
 public:
  bool armed = false;
  float aimDistance = 20.0f;
  WeaponCameraFields fields;
  uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t slot) override {
    return armed && slot == kWeaponGroupWeapon ? kRifle : 0;
  }
  bool WeaponItem_CameraFields(WeaponHolder*, uint32_t item, WeaponCameraFields* out) override {
    if (item != kRifle) return false;
    *out = fields;
    return true;
  }
  bool Firearm_UpdateAimPoint(WeaponHolder*, uint32_t, float* xyz) override {
    // Straight ahead of the character's camera, at aimDistance.
    xyz[0] = camera->position.x + camera->cameraRotation.m[0][2] * aimDistance;
    xyz[1] = camera->position.y + camera->cameraRotation.m[1][2] * aimDistance;
    xyz[2] = camera->position.z + camera->cameraRotation.m[2][2] * aimDistance;
    return true;
  }
  PlayerCamera* camera = nullptr;
};

// One scripted frame's inputs.
struct Script {
  float yaw;
  int32_t mode;
};

class PlayerCameraUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ActorSets_Init();
    ASSERT_TRUE(Time_SetFixedStep(0.05f));
    Time_Init();
    Time_EndFrame();
    GameWeaponsSlots_Install(&weapons);
    GameWeaponsSights_Install(&weapons);
  }
  void TearDown() override {
    for (Actor* a : made) {
      a->weaponHolder = nullptr;
      delete a;
    }
    GameWeaponsHands_Install(nullptr);
    GameWeaponsModule_Install(nullptr);
    GameWeaponsDamageRecords_Install(nullptr);
    GameWeaponsHolders_Install(nullptr);
    GameWeaponsSlots_Install(nullptr);
    GameWeaponsPickups_Install(nullptr);
    GameWeaponsItemState_Install(nullptr);
    GameWeaponsItemControl_Install(nullptr);
    GameWeaponsSights_Install(nullptr);
    GameWeaponsItemBodies_Install(nullptr);
    GameWeaponsCombat_Install(nullptr);
    GameWeaponsProjectiles_Install(nullptr);
    Time_SetFixedStep(0.0f);
  }
  Actor* Make(Vec3 at, float yaw) {
    Actor* a = new Actor(kBody);
    Matrix3 r;
    Matrix3_FromEuler(Vec3{0, yaw, 0}, &r);
    a->SetTransform(at, r);
    made.push_back(a);
    return a;
  }
  static void Frame(PlayerCamera* c) {
    Time_EndFrame();
    c->Update();
  }
  // Gives the character a holder the weapon double answers for.
  void Arm(Actor* a, PlayerCamera* c) {
    a->weaponHolder = reinterpret_cast<WeaponHolder*>(&holderToken);
    weapons.armed = true;
    weapons.camera = c;
  }
  CameraWeapons weapons;
  int holderToken = 0;
  std::vector<Actor*> made;
};

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST_F(PlayerCameraUpdateTest, TheOrbitSettlesBehindTheCharacter) {
  Make(Vec3{10, 0, 5}, 0.0f);
  PlayerCamera* gone = PlayerCamera_Create(999);
  gone->position = Vec3{1, 2, 3};
  Frame(gone);
  EXPECT_EQ(gone->position.x, 1.0f) << "no character: nothing happens";
  EXPECT_EQ(gone->resetView, 1);
  PlayerCamera_Destroy(gone);

  PlayerCamera* c = PlayerCamera_Create(kBody);
  Frame(c);
  ASSERT_EQ(GameClock_Step(), 0.05f);
  EXPECT_EQ(c->resetView, 0);
  EXPECT_NEAR(c->lookDirection.z, 1.0f, 1e-6f);
  EXPECT_NEAR(c->fov, 0.8150688f, 1e-6f);
  // The distance grows from 0 at the push-out rate; the look offset has
  // come a quarter of the way to (0, -2, 0).
  const float target = std::sqrt(0.5f * 0.5f + 1.2f * 1.2f + 2.5f * 2.5f);
  EXPECT_NEAR(c->distance, target * 0.05f, 1e-5f);
  for (int i = 0; i < 300; ++i) Frame(c);
  // Standing: pivot (0, -2, 0), camera (0.5, -1.7, -2.5), look (0, -2, 0).
  EXPECT_NEAR(c->position.x, 10.5f, 1e-3f);
  EXPECT_NEAR(c->position.y, -1.7f, 1e-3f);
  EXPECT_NEAR(c->position.z, 2.5f, 1e-3f);
  EXPECT_NEAR(c->rotation.m[2][2], 1.0f, 1e-6f);
  PlayerCamera_Destroy(c);
}

TEST_F(PlayerCameraUpdateTest, AResetTakesTheCharactersFacing) {
  Make(Vec3{0, 0, 0}, 1.5707964f);
  PlayerCamera* c = PlayerCamera_Create(kBody);
  Frame(c);
  EXPECT_NEAR(c->lookDirection.x, 1.0f, 1e-5f);
  EXPECT_NEAR(c->resetLookDirection.x, 1.0f, 1e-5f);
  EXPECT_NEAR(Matrix3_Column(c->cameraRotation, 2).x, 1.0f, 1e-5f);
  PlayerCamera_Destroy(c);
}

TEST_F(PlayerCameraUpdateTest, TransitionsRunTheirTimeAndOneOfNoTimeEndsAtOnce) {
  Make(Vec3{0, 0, 0}, 0.0f);
  PlayerCamera* c = PlayerCamera_Create(kBody);
  Frame(c);
  c->previousMode = 0;
  c->mode = kPlayerCameraShoulder;
  PlayerCamera_BeginTransition(c, true);
  EXPECT_FLOAT_EQ(c->transitionDuration, 0.18f);
  int frames = 0;
  while (c->transitionRunning && frames < 10) {
    Frame(c);
    ++frames;
    EXPECT_TRUE(Finite(c->position));
  }
  EXPECT_EQ(frames, 4) << "0.18 s in frames of 0.05 s";
  // Back to the orbit with a transition of no time, at a frame of no time.
  c->previousMode = kPlayerCameraShoulder;
  c->mode = 0;
  PlayerCamera_BeginTransition(c, false);
  ASSERT_TRUE(Time_SetFixedStep(0.0f));
  c->Update();
  EXPECT_EQ(c->transitionRunning, 0);
  EXPECT_EQ(c->transitionProgress, 1.0f);
  EXPECT_TRUE(Finite(c->position));
  EXPECT_TRUE(std::isfinite(c->fov));
  // Into the sight from the shoulder while moving: the sight's moving time.
  Arm(made[0], c);
  made[0]->speedMode = 1;
  c->previousMode = kPlayerCameraShoulder;
  c->mode = kPlayerCameraSight;
  PlayerCamera_BeginTransition(c, true);
  EXPECT_FLOAT_EQ(c->transitionDuration, 0.25f);
  PlayerCamera_Destroy(c);
}

TEST_F(PlayerCameraUpdateTest, TheSightEasesItsFieldOfViewAndTheZoomKeepsTheAimFar) {
  struct Case {
    float aimDistance;
    bool turned;
  };
  for (const Case& k : {Case{20.0f, true}, Case{6.0f, false}}) {
    Actor* a = Make(Vec3{0, 0, 0}, 0.0f);
    PlayerCamera* c = PlayerCamera_Create(kBody);
    Arm(a, c);
    weapons.aimDistance = k.aimDistance;
    weapons.fields.fovFull = 20.0f;
    weapons.fields.fovZoom0 = 60.0f;
    c->settings.eyeStanding = Vec3{0.3f, -1.7f, 0};
    c->mode = kPlayerCameraSight;
    c->zoom = 0.5f;
    for (int i = 0; i < 3; ++i) Frame(c);
    EXPECT_FLOAT_EQ(c->sightFovFull, 20.0f);
    EXPECT_LT(c->sightFov, 60.0f);
    EXPECT_GT(c->sightFov, 40.0f);
    EXPECT_NEAR(c->fov, c->sightFov * 0.017453292f, 1e-6f);
    EXPECT_EQ(c->cameraEuler.y != c->lookEuler.y, k.turned) << k.aimDistance;
    PlayerCamera_Destroy(c);
    a->weaponHolder = nullptr;
    delete a;
    made.clear();
  }
}

float LookYaw(const PlayerCamera* c) { return std::atan2(c->lookDirection.x, c->lookDirection.z); }

// A transition holds the camera's angles while the player turns his look,
// and the zoom compensation turns the look only by its own small angle: the
// turn survives every frame of the transition (on a turret it is his aim),
// and the camera takes it when the transition ends.
TEST_F(PlayerCameraUpdateTest, TheZoomCompensationKeepsThePlayersTurnThroughATransition) {
  constexpr float kTurn = 0.02f;  // radians a frame, the player's stick
  Actor* a = Make(Vec3{0, 0, 0}, 0.0f);
  PlayerCamera* c = PlayerCamera_Create(kBody);
  Arm(a, c);
  weapons.fields.fovShoulder = 50.0f;
  weapons.fields.fovFull = 30.0f;
  for (int i = 0; i < 3; ++i) Frame(c);
  const float start = LookYaw(c);
  c->previousMode = 0;
  c->mode = kPlayerCameraShoulder;
  PlayerCamera_BeginTransition(c, true);
  int frames = 0, compensated = 0;
  float sum = 0.0f;
  while (c->transitionRunning && frames < 10) {
    const float yaw = LookYaw(c) + kTurn;
    c->lookDirection = Vec3{std::sin(yaw), 0.0f, std::cos(yaw)};
    const float held = c->cameraEuler.y;
    Frame(c);
    ++frames;
    if (!c->transitionRunning) break;
    // The camera moves and its field of view changes: the compensation
    // turns the held camera, and the look by as much.
    const float compensation = c->cameraEuler.y - held;
    if (compensation != 0.0f) ++compensated;
    sum += compensation;
    EXPECT_NEAR(LookYaw(c), yaw + compensation, 1e-5f) << "frame " << frames;
  }
  ASSERT_FALSE(c->transitionRunning);
  ASSERT_GE(compensated, 2) << "the compensation ran in the transition";
  // The transition's last frame ran the shoulder update: the camera looks
  // along every turn the player made (and what the compensation added).
  const float last = c->cameraEuler.y - (start + kTurn * float(frames) + sum);
  EXPECT_NEAR(LookYaw(c), c->cameraEuler.y, 1e-5f);
  EXPECT_LT(std::fabs(last), 0.01f) << "the camera's yaw is off the turns by " << last;
  PlayerCamera_Destroy(c);
}

TEST_F(PlayerCameraUpdateTest, TheShoulderAimTakesTheWeaponsOffsetsAndField) {
  Actor* a = Make(Vec3{0, 0, 0}, 0.0f);
  PlayerCamera* c = PlayerCamera_Create(kBody);
  Arm(a, c);
  weapons.fields.fovShoulder = 50.0f;
  weapons.fields.fovFull = 30.0f;
  weapons.fields.shoulderStanding[0] = 0.7f;
  c->mode = kPlayerCameraShoulder;
  Frame(c);
  EXPECT_NEAR(c->fov, 50.0f * 0.017453292f, 1e-6f);
  EXPECT_FLOAT_EQ(c->settings.shoulderStanding.x, 0.7f);
  EXPECT_NEAR(c->cameraOffset.x, 0.55f, 1e-6f) << "blend rate 5 at 0.05: a quarter of the way";
  ASSERT_TRUE(Time_SetFixedStep(0.2f));
  Frame(c);
  EXPECT_NEAR(c->cameraOffset.x, 0.7f, 1e-6f) << "at 0.2 it jumps";
  ASSERT_TRUE(Time_SetFixedStep(0.05f));
  c->shoulderSwapped = 1;
  for (int i = 0; i < 40; ++i) Frame(c);
  EXPECT_NEAR(c->cameraOffset.x, -0.7f, 1e-4f);
  PlayerCamera_Destroy(c);
}

// A move standing in for the character's current move, in a given state.
class StateMove : public GameMove {
 public:
  const char* GetName() override { return "StateMove"; }
};

TEST_F(PlayerCameraUpdateTest, InCoverThePivotFollowsTheMoveControllersReference) {
  Actor* a = Make(Vec3{0, 0, 0}, 0.0f);
  MoveController* ctl = MoveController_Create(a, a, new ActorMoveBody(a));
  ctl->ownsBody = true;
  StateMove move;
  move.stateCode = 13;
  ctl->current = &move;
  a->moveController = ctl;
  a->posture = 1;  // side A, not side B: the close-aim pivot follows the reference
  ctl->motion.position = Vec3{20, 0, 4};
  Matrix3 turned;
  Matrix3_FromEuler(Vec3{0, 1.5707964f, 0}, &turned);
  Matrix3_ToQuat(&ctl->motion.orientation, turned);
  PlayerCamera* c = PlayerCamera_Create(kBody);
  for (int i = 0; i < 200; ++i) Frame(c);
  EXPECT_EQ(c->coverPoint.x, 20.0f);
  EXPECT_EQ(c->coverPoint.z, 4.0f);
  EXPECT_TRUE(Matrix3_NearlyEqual(c->coverRotation, turned));
  // The pivot (close-aim pivot plus side A, turned by the reference) stands
  // at the reference, not at the character's origin.
  const Vec3 pivot = Vec3_Add(ctl->motion.position, Matrix3_MulVec3(turned, c->pivotOffset));
  EXPECT_LT(Vec3_Length(Vec3_Sub(c->position, pivot)), 4.0f);
  EXPECT_GT(c->position.x, 15.0f);
  ctl->current = nullptr;
  a->moveController = nullptr;
  delete ctl;
  PlayerCamera_Destroy(c);
}

// Answers a camera offset for one object the character can sit on.
class SeatVehicles : public VehicleService {
 public:
  bool AttachedObject_CameraOffset(uint32_t objectId, Vec3* offset) override {
    if (objectId != 77) return false;
    *offset = Vec3{0.25f, -1.0f, 0.5f};
    return true;
  }
};

TEST_F(PlayerCameraUpdateTest, TheSightAddsTheOffsetOfTheObjectTheCharacterSitsOn) {
  SeatVehicles vehicles;
  VehicleService_Install(&vehicles);
  Vec3 at[3];
  const uint32_t parents[3] = {kEntityGuidNone, 78, 77};
  for (int k = 0; k < 3; ++k) {
    Actor* a = Make(Vec3{0, 0, 0}, 0.0f);
    a->parentGuid = parents[k];
    PlayerCamera* c = PlayerCamera_Create(kBody);
    c->mode = kPlayerCameraSight;
    for (int i = 0; i < 5; ++i) Frame(c);
    at[k] = c->position;
    PlayerCamera_Destroy(c);
    delete a;
    made.clear();
  }
  VehicleService_Install(nullptr);
  EXPECT_EQ(at[1].y, at[0].y) << "an object without an offset adds nothing";
  EXPECT_NEAR(at[2].x - at[0].x, 0.25f, 1e-5f);
  EXPECT_NEAR(at[2].y - at[0].y, -1.0f, 1e-5f);
  EXPECT_NEAR(at[2].z - at[0].z, 0.5f, 1e-5f);
}

TEST_F(PlayerCameraUpdateTest, TheSweepPassesThroughTheVehicleOrTheMannedTurret) {
  struct Case {
    const char* what;
    uint32_t mount, turret, flags;
    int32_t ignored;
  };
  const Case cases[] = {
      {"on foot", kEntityGuidNone, kEntityGuidNone, 0x40000u, -1},
      {"in a vehicle", 500, kEntityGuidNone, 0, 500},
      {"a vehicle before its turret", 500, 600, 0x40000u, 500},
      {"a turret with the body's physics handed over", kEntityGuidNone, 600, 0x40000u, 600},
      {"a turret without", kEntityGuidNone, 600, 0, -1},
  };
  for (const Case& k : cases) {
    Actor a(kBody);
    a.mountId = k.mount;
    a.turretId = k.turret;
    a.flags |= k.flags;
    EXPECT_EQ(PlayerCamera_IgnoredBody(&a), k.ignored) << k.what;
  }
}

// 300 scripted frames: the character turns and walks, the modes change;
// two runs give the same outputs, none of them NaN.
std::vector<float> ScriptedRun(PlayerCameraUpdateTest* t, Actor* a) {
  std::vector<float> out;
  PlayerCamera* c = PlayerCamera_Create(kBody);
  for (int i = 0; i < 300; ++i) {
    const float yaw = 0.8f * std::sin(float(i) * 0.05f);
    Matrix3 r;
    Matrix3_FromEuler(Vec3{0, yaw, 0}, &r);
    a->SetTransform(Vec3{0.02f * float(i), 0, 0.05f * float(i)}, r);
    if (i % 20 == 0) c->lookDirection = Matrix3_Column(r, 2);
    const int32_t mode = i < 100 ? 0 : (i < 170 ? kPlayerCameraShoulder : (i < 240 ? kPlayerCameraSight : 3));
    if (mode != c->mode) {
      c->previousMode = c->mode;
      c->mode = mode;
      PlayerCamera_BeginTransition(c, mode != 3);
    }
    Time_EndFrame();
    c->Update();
    for (const Vec3& v : {c->position, Matrix3_Column(c->rotation, 2)}) out.insert(out.end(), {v.x, v.y, v.z});
    out.push_back(c->fov);
  }
  PlayerCamera_Destroy(c);
  (void)t;
  return out;
}

TEST_F(PlayerCameraUpdateTest, AScriptedRunGivesTheSameOutputsTwice) {
  Actor* a = Make(Vec3{0, 0, 0}, 0.0f);
  const std::vector<float> first = ScriptedRun(this, a);
  const std::vector<float> second = ScriptedRun(this, a);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    ASSERT_TRUE(std::isfinite(first[i])) << i;
    ASSERT_EQ(first[i], second[i]) << i;
  }
}

}  // namespace

// The local player's view: the body's camera is updated and copied into the
// current view camera with its clip distances; while the fly camera is on it
// drives the view instead and the body's camera is left alone.
TEST_F(PlayerCameraUpdateTest, TheViewFollowsTheBodysCameraUnlessTheFlyCameraIsOn) {
  Actor* a = Make(Vec3{10, 0, 5}, 0.0f);
  PlayerCamera* c = PlayerCamera_Create(kBody);
  a->playerCamera = c;
  Camera_Reset();
  ViewDriver_Step(nullptr);
  EXPECT_EQ(Camera_Current(), Camera_Record(0));
  EXPECT_FLOAT_EQ(Camera_Current()->farClip, 2000.0f);
  EXPECT_FLOAT_EQ(Camera_Current()->nearClip, 0.1f);

  Time_EndFrame();
  ViewDriver_Step(a);
  const Camera* view = Camera_Current();
  EXPECT_TRUE(Finite(c->position));
  EXPECT_EQ(view->position.x, c->position.x);
  EXPECT_EQ(view->position.y, c->position.y);
  EXPECT_EQ(view->position.z, c->position.z);
  EXPECT_FALSE(Matrix3_Differs(view->orientation, c->rotation));
  EXPECT_NEAR(view->halfFovY, c->fov * 0.5f, 1e-6f);

  FlyCam_SetActive(true);
  c->position = Vec3{100, 100, 100};
  Time_EndFrame();
  ViewDriver_Step(a);
  EXPECT_EQ(c->position.x, 100.0f) << "the body's camera is not updated under the fly camera";
  EXPECT_NE(Camera_Current()->position.x, 100.0f);
  FlyCam_SetActive(false);
  a->playerCamera = nullptr;
  PlayerCamera_Destroy(c);
}

// Through the scope the eyes sit inside the shooter's own collision body:
// it does not hold the near plane in, another body in front does, and the
// view camera takes the near distance of a zoomed sight.
TEST_F(PlayerCameraUpdateTest, TheScopesNearPlaneClearsOnlyTheShootersOwnBody) {
  Physics_Init();
  Physics_Reset();
  Actor* a = new Actor(kBody);
  Actor* other = new Actor(kBody + 1);
  ASSERT_TRUE(a->physicsHandle && a->physicsHandle->body && other->physicsHandle && other->physicsHandle->body);
  // Each body a box 0.6 m wide and 1.9 m tall standing at `at` (y is down).
  BoxVolume shape;
  BoxVolume_ConstructFromMinMax(&shape, -0.3f, 0.3f, -1.9f, 0.0f, -0.3f, 0.3f);
  auto stand = [&shape](Actor* body, Vec3 at) {
    PhysicsHandle_SetShape(body->physicsHandle, &shape);
    PhysicsHandle_Teleport(body->physicsHandle, at);
    PhysicsBody* b = body->physicsHandle->body;
    b->box = Aabb{at.x - 0.3f, at.x + 0.3f, at.y - 1.9f, at.y, at.z - 0.3f, at.z + 0.3f};
    BroadphaseGrid_InsertBody(Broadphase_Grid(kBroadphaseDynamic), b, b->box, false, true);
  };
  stand(a, Vec3{0, 0, 0});
  PlayerCamera* c = PlayerCamera_Create(kBody);
  c->mode = kPlayerCameraSight;
  c->transitionRunning = 0;
  c->sightFovZoom0 = 60.0f;
  c->sightFovFull = c->sightFov = 20.0f;
  c->position = Vec3{0, -1.7f, 0};
  c->rotation = Matrix3_Identity();
  BoxVolume front;
  BoxVolume_Construct(&front, Aabb{-0.1f, 0.1f, -0.1f, 0.1f, 0.0f, 0.5f});
  ASSERT_FALSE(Physics_IsSpaceFreeOriented(c->position, c->rotation, front, 0, -1, true, true))
      << "the eyes are inside the body";
  float near = 0.1f;
  ASSERT_TRUE(c->GetNearDistance(&near));
  EXPECT_NEAR(near, 0.5f, 1e-6f);

  stand(other, Vec3{0, 0, 0.6f});
  near = 0.1f;
  EXPECT_FALSE(c->GetNearDistance(&near)) << "another body in front";
  EXPECT_EQ(near, 0.1f);
  PlayerCamera_Destroy(c);
  PhysicsHandle_SetShape(a->physicsHandle, nullptr);
  PhysicsHandle_SetShape(other->physicsHandle, nullptr);
  delete other;
  delete a;
  Physics_Reset();
  Physics_Shutdown();
}
