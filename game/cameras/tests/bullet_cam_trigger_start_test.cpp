// A player's scoped rifle kill that meets the bullet camera's conditions
// reaches the local director's start through the multiplayer rules' null
// default and the cameras' own camera service: the rule set of the
// victim's key is found, the shooter and the victim are held and the
// sequence runs.
#include <gtest/gtest.h>

#include <vector>

#include "animation/services/camera_service.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/random.h"
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/bulletcam/bullet_cam_shot.h"
#include "game/cameras/bulletcam/bullet_cam_start.h"
#include "game/cameras/game_cameras.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_bullet_cam.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/weapons/damage/bullet_path.h"
#include "game/weapons/firing/bullet_damage.h"
#include "game/weapons/firing/bullet_flight.h"
#include "physics/geometry/ray_query.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/testsupport/player_seams.h"

namespace bullet_cam_trigger_start_test {

// Blueprints built in memory, a stub ray cast and stub target data drive one shot through the
// bullet code, and the director's state is then checked. Rules, sequence and phase are linked by
// name hashes: the victim's key selects "Rules", which names "Seq", which names "Fly", whose
// "Type" selects the shot class registered here. Blueprints, services and the director are in
// place before the shot is simulated, since the decision to start works on the path that the
// simulation filled in. The stubs are global hooks, so the end of the test takes them out again.
constexpr uint32_t kShooter = 7100, kVictim = 7200;

// One shot kind that plays any path.
uint32_t g_prepares = 0;
// Stands in for a real shot kind so that the outcome does not depend on camera geometry: the
// camera and bullet results are constants, and no path is refused.
class AnyShot : public BulletCamShot {
 public:
  uint32_t TypeHash() const override { return 0x5eed0301u; }
  // Only the travel set is loaded; the other two sets are ignored.
  void Init(const AttribSet*, const AttribSet* travel, const AttribSet*) override { Load(travel); }
  void ComputeCamera(Vec3* bp, Vec3* bd, Vec3* cp, Matrix3* basis) override {
    *bp = *cp = Vec3{0, 0, 0};
    *bd = Vec3{0, 0, 1};
    *basis = Matrix3_Identity();
  }
  // The increment comes before the comparison, so the first call already yields 1 > 0 and accepts;
  // the count later proves that the director asked this shot.
  bool Prepare(const BulletPathEvent*, uint32_t, uint32_t, bool) override { return ++g_prepares > 0; }
};
BulletCamShotFactory<AnyShot> g_anyFactory;
// The hash has to match both TypeHash and the "Type" entry of the "Fly" phase, or the phase would
// not lead to this class.
BulletCamShotRegistration g_anyRegistration(0x5eed0301u, &g_anyFactory);

// The victim 60 units down +z.
void OneBodyCast(const RayQuery& q, RayHit* hit) {
  // Misses when the ray does not head towards +z, starts at or beyond the victim's plane, or is
  // told to ignore the victim. x and y are not looked at, so the victim acts as an endless plane
  // at z = 60.
  if (!(q.direction.z > 0.0f) || q.origin.z >= 60.0f || q.ignoreGuid == kVictim) return;
  // Distance along the ray to the plane: from z = 0 with direction z = 1 it is 60, from z = 20 it
  // is 40.
  const float t = (60.0f - q.origin.z) / q.direction.z;
  // The caller's distance is the limit to beat; a hit that is equal or farther leaves the record
  // untouched.
  if (t >= hit->distance) return;
  hit->distance = t;
  hit->ownerGuid = kVictim;
  hit->worldHit = 0;
  hit->normal = Vec3{0, 0, -1};
}

class VictimTargets : public BulletTargets {
 public:
  float Health(uint32_t) override { return 10.0f; }
  float Score(uint32_t) override { return 10.0f; }
  // Only the victim carries a rule set key; any other body gets 0.
  uint32_t BulletCamKey(uint32_t guid) override { return guid == kVictim ? NameHash_Compute("Rules") : 0; }
  bool Position(uint32_t, Vec3* out) override {
    *out = Vec3{0, 0, 60.0f};
    return true;
  }
};

class ManagerPlayer : public GamePlayerManager {
 public:
  bool LocalPlayerManagerExists() override { return true; }
};

AttribWriterEntry Entry(const char* key, AttribWriterValue v) {
  return AttribWriterEntry::Make(NameHash_Compute(key), v);
}

TEST(BulletCamTriggerStartTest, AQualifyingPlayerShotStartsTheLocalDirectorThroughTheServices) {
  EXPECT_EQ(kBulletCamRuleClass, BulletCam_RulesBlueprint()) << "one blueprint for the trigger and the director";
  // The rules: "Rules" (shortest distance 30) plays sequence "Seq", whose
  // one travel phase is a shot of the kind above.
  BlueprintWriterBlueprint cam, phases;
  cam.key = BulletCam_RulesBlueprint();
  phases.key = kBulletCamPhaseBlueprint;
  BlueprintWriterProperty& rules = cam.properties.emplace_back();
  // The property and the set inside it get the same key; "Seq" and "Fly" below follow the same
  // pattern.
  rules.key = rules.set.key = NameHash_Compute("Rules");
  // The victim stands 60 units from the muzzle, twice the shortest distance set here, so range
  // does not rule the shot out.
  rules.set.entries = {Entry("Sequence.01", AttribWriterValue::Hash(NameHash_Compute("Seq"))),
                       AttribWriterEntry::Make(kBulletCamShotMinDistance, AttribWriterValue::Float(30.0f))};
  BlueprintWriterProperty& seq = cam.properties.emplace_back();
  seq.key = seq.set.key = NameHash_Compute("Seq");
  seq.set.entries = {Entry("travel.01", AttribWriterValue::Hash(NameHash_Compute("Fly")))};
  BlueprintWriterProperty& fly = phases.properties.emplace_back();
  fly.key = fly.set.key = NameHash_Compute("Fly");
  fly.set.entries = {Entry("Type", AttribWriterValue::Hash(0x5eed0301u)), Entry("Duration", AttribWriterValue::Float(1.0f))};
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {cam, phases});
  // Loading comes before any service is installed, so a failure that ends the test here leaves no
  // hook pointing at a local object.
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));

  ActorSets_Init();
  GameType_Reset();
  DelayedMessages_Reset();
  // Fixed seeds make any draw from this generator repeat from run to run.
  Random_Seed(12345u, 67890u);
  ManagerPlayer player;
  GamePlayerManager_Install(&player);
  CameraService_Install(Cameras_Service());
  BulletCamDirector_CreateLocal();
  Actor* shooter = new Actor(kShooter);
  Actor* victim = new Actor(kVictim);
  shooter->health = victim->health = 100.0f;
  VictimTargets targets;
  // The hook is given the address of a local object, so it has to be cleared before the test
  // returns.
  BulletTargets_Install(&targets);
  BulletFlight_SetRayCast(&OneBodyCast);

  BulletShooter s;
  s.ownerGuid = s.ownerId = s.sourceBody = kShooter;
  s.playerControlled = s.scoped = s.bulletCamEnabled = s.localPlayer = true;
  s.weaponClass = 0;
  s.penetration = 100.0f;
  // A fresh tag marks this shot; finding it in the director below shows that the running sequence
  // belongs to this shot.
  s.shotTag = DelayedMessages_NextTag();
  BulletShot shot;
  Bullet_Simulate(s, Vec3{0, 0, 0}, Vec3{0, 0, 1}, &shot);
  // This call both decides and starts: no separate start is made before the director is checked.
  EXPECT_TRUE(BulletShot_DecideBulletCam(s, &shot, 50.0f));

  BulletCamDirector* d = BulletCamDirector_Local();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(BulletCamDirector_Busy(d)) << "the sequence runs";
  // The next two checks follow the chain of keys: "Rules" comes from the victim's target data,
  // "Fly" from the sequence's "travel.01" entry.
  EXPECT_EQ(d->ruleSetKey, NameHash_Compute("Rules"));
  EXPECT_EQ(d->travelPhaseKey, NameHash_Compute("Fly"));
  EXPECT_EQ(d->shotTag, s.shotTag);
  EXPECT_EQ(d->shooterId, kShooter);
  EXPECT_EQ(d->targetId, kVictim);
  EXPECT_GT(g_prepares, 0u);
  EXPECT_TRUE(Actor_IsBulletCamHeld(shooter));
  EXPECT_TRUE(Actor_IsBulletCamHeld(victim));
  EXPECT_TRUE(CameraService_Get()->BulletCam_ShotRunning());

  // A second qualifying shot while the sequence runs leaves it alone.
  EXPECT_FALSE(CameraService_Get()->BulletCam_Start(kShooter, shot.path, shot.count, kShooter, 0,
                                                    NameHash_Compute("Rules"), 1.0f, false));

  // The running shot is ended while the director, both actors and the hooks still exist.
  BulletCam_EndShot(d, false);
  BulletFlight_SetRayCast(nullptr);
  BulletTargets_Install(nullptr);
  BulletCamDirector_DestroyLocal();
  CameraService_Install(nullptr);
  PlayerSeams_Reset();
  // The test owns both actors and deletes them only after the director that held their ids is
  // destroyed.
  delete shooter;
  delete victim;
  DelayedMessages_Clear();
  Blueprints_ReleaseAll();
}

}  // namespace bullet_cam_trigger_start_test
