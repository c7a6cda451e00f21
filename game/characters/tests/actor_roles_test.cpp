// A body's player records as it changes role, the frame steps that reach
// its records, marker and camera, facing mode 4, the messages that play
// sounds or reach its player record, the held state of a dropped ragdoll and
// the weapon clearance of a dead body.
#include <cmath>
#include <cstring>
#include <vector>

#include "animation/character/char_anim_ctrl.h"
#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "animation/services/game_characters_look_aim.h"
#include "animation/services/game_entities_plane_probes.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/characters/services/game_entities_traps.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/characters/services/game_entities_squads.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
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
#include "game/characters/services/game_weapons_projectiles.h"
#include "entity/core/entity_set.h"
#include "entity/objects/child_object_table.h"
#include "entity/placed/transform_history.h"
#include "foundation/containers/hash_set.h"
#include "foundation/memory/heap.h"
#include "foundation/math/quat.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_frame_steps.h"
#include "game/characters/actor/actor_messages.h"
#include "game/characters/actor/actor_movement.h"
#include "game/characters/actor/actor_roles.h"
#include "game/characters/actor/actor_update.h"
#include "game/characters/moves/actor_moves.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/entities/base/game_entity_body.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/game_characters_level_steps.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "network/base/net_game.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "resources/models/model_chunks.h"
#include "resources/models/skinned_model.h"
#include "resources/services/audio_listener_service.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "resources/tests/model_test_support.h"
#include "tools/chunk_builder.h"
#include "tools/model_chunk_writer.h"
#include "tools/testsupport/player_seams.h"

namespace {
// Opaque addresses handed out where the actor code wants a pointer to a record. The fakes below
// never look inside them; the tests compare addresses, so each slot stands for one thing: 0
// controller, 1 context move, 2 heart rate, 3 camera, 4 HUD, 5 sound definition, 6 a HUD planted
// by hand, 7 weapon holder.
int g_token[8];

// One object answers five player services, so a test reads everything the body did to its player
// in one place. destroyed is shared by the context move and the heart rate, which is why a full
// release counts 2. local and bodyId start at 999, a guid no body here has: by default no body is
// the local player's, and a bodyId still at 999 shows that nobody set it.
struct RecordPlayer : public GamePlayerLocal,
                      public GamePlayerControllers,
                      public GamePlayerBodyControl,
                      public GamePlayerHeartRate,
                      public GamePlayerContextMove {
  bool IsLocalPlayerEntity(uint32_t id) override { return id == local; }
  uint32_t LocalPlayerEntityId() override { return local; }
  PlayerController* LocalPlayer_Controller() override { return reinterpret_cast<PlayerController*>(&g_token[0]); }
  void* ContextMoveState_Create(Actor*) override { return &g_token[1]; }
  void ContextMoveState_Destroy(void*) override { ++destroyed; }
  void* HeartRate_Construct(Actor*) override { return &g_token[2]; }
  void HeartRate_Destroy(void*) override { ++destroyed; }
  void HeartRate_Update(void*) override { ++heartSteps; }
  void PlayerController_SetViewMode(PlayerController*, int32_t mode) override { viewMode = mode; }
  void Controller_ClearPendingWeapon(PlayerController*) override { ++pendingCleared; }
  void Controller_ClearFirstFrameFlag(PlayerController*) override { ++firstFrames; }
  void LocalPlayer_SetBodyId(uint32_t id) override { bodyId = id; }
  uint32_t local = 999, bodyId = 999;
  int destroyed = 0, heartSteps = 0, pendingCleared = 0, firstFrames = 0;
  int32_t viewMode = 0;
};

// Shakes started and stopped are kept in call order. A start answers handle 7 whatever its key, so
// a test can follow the 7 from the body's field to the stop call.
struct RecordCameras : public CameraService {
  void* PlayerCamera_Create(uint32_t) override { return &g_token[3]; }
  void PlayerCamera_Destroy(void*) override { ++destroyed; }
  void PlayerCamera_SetPosition(void*, const Vec3& p) override { placedAt = p; }
  int32_t CameraShake_StartFor(uint32_t key, uint32_t) override {
    started.push_back(key);
    return 7;
  }
  void CameraShake_Stop(int32_t handle) override { stopped.push_back(handle); }
  int destroyed = 0;
  Vec3 placedAt{0, 0, 0};
  std::vector<uint32_t> started;
  std::vector<int32_t> stopped;
};

struct RecordHud : public HudAnswers {
  void* Hud_Create(uint32_t) override { return &g_token[4]; }
  void Hud_Destroy(void*) override { ++destroyed; }
  bool HitIndicator_Suppressed() override { return suppressed; }
  void HitIndicator_Raise() override { ++raised; }
  int destroyed = 0, raised = 0;
  bool suppressed = false;
};

// Keeps the id of every transform sent and the last position, so a test can tell "not sent" (ids
// empty) from "sent to the origin".
struct RecordEffects : public RenderEffectsAnswers {
  void SetEffectTransform(uint32_t id, const Vec3& p, const Matrix3&, uint32_t) override {
    ids.push_back(id);
    at = p;
  }
  std::vector<uint32_t> ids;
  Vec3 at{0, 0, 0};
};

// A zero hash finds no definition, any other finds the same token. Play notes place and volume and
// answers handle -1, so a body that keeps the handle holds no running sound after it.
struct RecordSounds : public AudioAnswers {
  const AudioSoundDefinition* FindDefinition(uint32_t hash) override {
    return hash ? reinterpret_cast<const AudioSoundDefinition*>(&g_token[5]) : nullptr;
  }
  void Play(const AudioSoundDefinition*, int32_t* handle, const Vec3& p, float volume, uint32_t) override {
    at.push_back(p);
    volumes.push_back(volume);
    *handle = -1;
  }
  std::vector<Vec3> at;
  std::vector<float> volumes;
};

struct RecordListener : public AudioListenerService {
  void SetListenerOwner(uint32_t guid) override { owner = guid; }
  uint32_t owner = 0;
};

// Notes the player id and message type that reach the player info service, and answers every
// message as handled.
struct RecordRecords : public GameEntitiesPlayerInfo {
  bool PlayerInfo_HandleMessage(uint32_t id, NetMessage* m) override {
    handled.push_back(id);
    types.push_back(m->type);
    return true;
  }
  std::vector<uint32_t> handled;
  std::vector<uint16_t> types;
};

// The body's transform as the animation controller reads it.
struct RolesTransformView : public GameCharactersBodies {
  // Either pointer may be null when the caller wants just the other half of the transform.
  void Actor_GetTransform(Actor* a, Vec3* position, Matrix3* orientation) override {
    if (position) *position = a->GetPosition();
    if (orientation) *orientation = a->GetOrientation();
  }
};

class ActorRolesTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    Time_Init();
    // With a fixed step of 0.1 s the time-based code gives the same numbers on every run. The step
    // is global state, so TearDown sets it back to 0.
    ASSERT_TRUE(Time_SetFixedStep(0.1f));
    Time_EndFrame();
    GamePlayerLocal_Install(&player_);
    GamePlayerControllers_Install(&player_);
    GamePlayerBodyControl_Install(&player_);
    GamePlayerHeartRate_Install(&player_);
    GamePlayerContextMove_Install(&player_);
    CameraService_Install(&cameras_);
    HudAnswers_Install(&hud_);
  }
  void TearDown() override {
    // The fakes are members of the fixture, so the services have to let go of them before it is
    // destroyed; the base fixture is torn down last.
    PlayerSeams_Reset();
    CameraService_Install(nullptr);
    HudAnswers_Install(nullptr);
    Time_SetFixedStep(0.0f);
    CharactersTest::TearDown();
  }
  RecordPlayer player_;
  RecordCameras cameras_;
  RecordHud hud_;
};
}  // namespace

TEST_F(ActorRolesTest, TheLocalPlayersBodyHoldsItsRecordsUntilControlLeaves) {
  // Which player is local has to be settled before the body takes its role: the records are made
  // during that call, and only when the body's guid is the local id.
  player_.local = 9700;
  Actor* a = Keep(new Actor(9700));
  Actor_BecomePlayerBody(a, 3);
  EXPECT_EQ(a->hud, &g_token[4]);
  EXPECT_EQ(a->contextMove, &g_token[1]);
  EXPECT_EQ(a->heartRate, &g_token[2]);
  ASSERT_NE(Actor_ControlRecord(a), nullptr);
  EXPECT_EQ(Actor_ControlRecord(a)->owner, a);
  EXPECT_EQ(Actor_ControlRecord(a)->factors[2], 1.0f);
  EXPECT_EQ(player_.bodyId, 9700u);
  // The controlled flag is set by hand here; the camera is made by Actor_Start, not by the role
  // change, so playerCamera is checked only after the start.
  a->flags |= kActorFlagPlayerControlled;
  Actor_Start(a);
  EXPECT_EQ(a->playerCamera, &g_token[3]);
  EXPECT_EQ(player_.firstFrames, 1);
  Actor_Update(a);
  EXPECT_EQ(player_.heartSteps, 1);
  // Plants a running shake handle, to show that losing control stops it and sets the field back to
  // -1.
  a->soundIdA = 4;
  Actor_ReleaseControl(a);
  EXPECT_EQ(a->hud, nullptr);
  EXPECT_EQ(a->contextMove, nullptr);
  EXPECT_EQ(a->heartRate, nullptr);
  EXPECT_EQ(a->playerCamera, nullptr);
  // One for the context move and one for the heart rate; the HUD and the camera have their own
  // counters.
  EXPECT_EQ(player_.destroyed, 2);
  EXPECT_EQ(cameras_.destroyed, 1);
  EXPECT_EQ(hud_.destroyed, 1);
  EXPECT_EQ(cameras_.stopped, std::vector<int32_t>{4});
  EXPECT_EQ(a->soundIdA, -1);
  EXPECT_FALSE(Actor_IsPlayerControlled(a));
}

// The sound's listener rays pass through the local player's own body, not
// through another player's.
TEST_F(ActorRolesTest, TheLocalPlayersBodyIsTheListenersOwn) {
  RecordListener listener;
  AudioListenerService_Install(&listener);
  player_.local = 9700;
  Actor_BecomePlayerBody(Keep(new Actor(9700)), 3);
  // The other player's body comes second on purpose: if it also claimed the listener, the owner
  // would end as 9710 instead of 9700.
  Actor_BecomePlayerBody(Keep(new Actor(9710)), 3);
  // The listener is a local of this test, so it is uninstalled before the test returns.
  AudioListenerService_Install(nullptr);
  EXPECT_EQ(listener.owner, 9700u);
}

TEST_F(ActorRolesTest, AnotherPlayersBodyAndAnAIBodyMakeNoPlayerRecords) {
  // The local id matches neither body below, so the first is a remote player's body and the second
  // an AI body.
  player_.local = 1;
  Actor* remote = Keep(new Actor(9710));
  Actor_BecomePlayerBody(remote, 3);
  EXPECT_EQ(remote->hud, nullptr);
  EXPECT_EQ(remote->contextMove, nullptr);
  EXPECT_EQ(Actor_ControlRecord(remote), nullptr);
  EXPECT_EQ(player_.bodyId, 999u);
  Actor* ai = Keep(new Actor(9711));
  // An AI body has no HUD of its own, so one is planted to show that taking the AI role destroys
  // what an earlier role left behind.
  ai->hud = &g_token[6];
  Actor_BecomeAIBody(ai, 999);
  EXPECT_EQ(ai->hud, nullptr);
  EXPECT_EQ(hud_.destroyed, 1);
  // The control record belongs to the AI role as well as to the local player's; the remote body
  // above has none.
  EXPECT_NE(Actor_ControlRecord(ai), nullptr);
  // A teleport zeroes the control record's words and keeps its factors.
  Actor_ControlRecord(ai)->words[5] = 3.0f;
  Actor_SetTransform(ai, Vec3{1, 2, 3}, Matrix3_Identity());
  EXPECT_EQ(Actor_ControlRecord(ai)->words[5], 0.0f);
  EXPECT_EQ(Actor_ControlRecord(ai)->factors[0], 1.0f);
}

// A body that already carries its player's id (its record named it while
// it was still the AI body a client's copy is made as) still becomes the
// player's body; once it is, the same id changes nothing.
TEST_F(ActorRolesTest, ABodyNamedByItsRecordFirstStillBecomesThePlayers) {
  player_.local = 9720;
  Actor* a = Keep(new Actor(9720));
  Actor_BecomeAIBody(a, 999);
  a->playerId = 1001;
  // Played alone, the same id changes nothing, as before.
  Actor_BecomePlayerBody(a, 1001);
  EXPECT_TRUE(Actor_IsAIBody(a));
  // The networked flag is what lets the call through although playerId is 1001 already. It lives
  // in the shared net game, so it is switched off again straight after the call.
  NetGame_Get()->networked = true;
  Actor_BecomePlayerBody(a, 1001);
  NetGame_Get()->networked = false;
  EXPECT_TRUE(Actor_IsPlayerBody(a));
  EXPECT_FALSE(Actor_IsAIBody(a));
  EXPECT_EQ(a->hud, &g_token[4]) << "the local player's records";
  EXPECT_EQ(player_.bodyId, 9720u);
  // The HUD is emptied by hand so that a second run of the role change would show up as a new
  // token in the field.
  a->hud = nullptr;
  Actor_BecomePlayerBody(a, 1001);
  EXPECT_EQ(a->hud, nullptr) << "a second call with the same id";
}

// A teleport is no motion: the smoothed velocity restarts rather than
// averaging the jump in, the moves' root stands where the body does and the
// locomotion measures its turning from the new facing.
TEST_F(ActorRolesTest, ATeleportRestartsTheSmoothedVelocityAndPlacesTheMovesRoot) {
  RolesTransformView view;
  GameCharactersBodies_Install(&view);
  Actor* a = Keep(new Actor(9715));
  ASSERT_TRUE(Actor_BuildMoveSet(a));
  a->animController = new CharAnimCtrl(a);
  a->animController->moveAngle = 0.7f;
  a->animController->speedBlend = 0.5f;
  // Two samples at the origin give the tracker a past. If the jump to x = 100 were averaged in,
  // its 100 m in 0.1 s would count as 1000 m/s; after the restart the first sample at the new
  // place must give exactly zero.
  VelocityTracker_Update(&a->velocityTracker, Vec3{0, 0, 0}, 0.1f);
  VelocityTracker_Update(&a->velocityTracker, Vec3{0, 0, 0}, 0.1f);
  Matrix3 turned;
  Quat q;
  // A turn of 1 radian about y, so the yaw expected in lastYaw after the teleport is simply 1.
  Quat_FromEuler(&q, Vec3{0.0f, 1.0f, 0.0f});
  Quat_ToMatrix3(q, &turned);
  Actor_SetTransform(a, Vec3{100, 0, 0}, turned);
  VelocityTracker_Update(&a->velocityTracker, Vec3{100, 0, 0}, 0.1f);
  EXPECT_EQ(Vec3_LengthSq(a->velocityTracker.velocity), 0.0f);
  VelocityTracker_Update(&a->velocityTracker, Vec3{100.1f, 0, 0}, 0.1f);
  // The body moves 0.1 m in 0.1 s, which is 1 m/s, and the smoothed value after this one step is a
  // third of that.
  EXPECT_NEAR(a->velocityTracker.velocity.x, 1.0f / 3.0f, 1e-3f) << "moving on after it counts again";
  const MoveMotion& motion = a->moveController->motion;
  EXPECT_EQ(motion.position.x, 100.0f);
  // The previous position moves along with the current one; left at the origin it would make the
  // next step look like 100 m of motion.
  EXPECT_EQ(motion.previousPosition.x, 100.0f);
  // A quaternion and its negative are the same rotation, so the dot product is compared without
  // its sign.
  EXPECT_NEAR(std::fabs(Quat_Dot(motion.orientation, q)), 1.0f, 1e-5f);
  EXPECT_EQ(a->animController->moveAngle, 0.0f);
  EXPECT_EQ(a->animController->speedBlend, 0.0f);
  EXPECT_NEAR(a->animController->lastYaw, 1.0f, 1e-4f) << "the yaw the body has after the jump";
  // The view is a local of this test and has to be uninstalled before it goes out of scope. The
  // other character services are cleared with it, so none stays installed for the next test.
  GameCharactersBodies_Install(nullptr);
  GameCharactersBodyState_Install(nullptr);
  GameCharactersBodyMoves_Install(nullptr);
  GameCharactersBodyItems_Install(nullptr);
  GameCharactersLookAim_Install(nullptr);
  GameCharactersAnimSets_Install(nullptr);
  GameCharactersHitReactions_Install(nullptr);
  GameCharactersBodyPhysics_Install(nullptr);
  GameCharactersLevelSteps_Install(nullptr);
}

TEST_F(ActorRolesTest, TheSprintShakeRunsOnlyWhileSprinting) {
  Actor* a = Keep(new Actor(9720));
  a->flags |= kActorFlagPlayerControlled;
  a->speedMode = 3;
  Actor_UpdateBodyMovement(a);
  // The second step at the same speed mode must not start another shake: the handle held in
  // soundIdB marks it as running.
  Actor_UpdateBodyMovement(a);
  EXPECT_EQ(cameras_.started, std::vector<uint32_t>{kSprintShake});
  EXPECT_EQ(a->soundIdB, 7);
  // Leaving speed mode 3 stops the shake by the handle the start gave, 7, and puts the field back
  // to -1, which lets a later sprint start a new one.
  a->speedMode = 2;
  Actor_UpdateBodyMovement(a);
  EXPECT_EQ(cameras_.stopped, std::vector<int32_t>{7});
  EXPECT_EQ(a->soundIdB, -1);
}

TEST_F(ActorRolesTest, TheFlagCarriersMarkerFollowsTheBody) {
  RecordEffects effects;
  RenderEffectsAnswers_Install(&effects);
  Actor* a = Keep(new Actor(9730));
  Actor_SetTransform(a, Vec3{4, 0, 2}, Matrix3_Identity());
  // The marker has an effect id from here on, but nothing is sent until carriesFlag is set: the
  // first update leaves ids empty and the second sends the body's position.
  a->markerEffectId = 12;
  Actor_UpdateTeamMarker(a);
  EXPECT_TRUE(effects.ids.empty());
  a->carriesFlag = 1;
  Actor_UpdateTeamMarker(a);
  ASSERT_EQ(effects.ids, std::vector<uint32_t>{12});
  EXPECT_EQ(effects.at.x, 4.0f);
  RenderEffectsAnswers_Install(nullptr);
}

// The slot's limits are angles in radians measured from its reference direction, left and right
// apart and up and down apart. Each row gives a look as yaw and pitch and the angles expected
// after the clamp.
TEST_F(ActorRolesTest, FacingModeFourHoldsTheLookWithinTheSlotsLimits) {
  FacingSlot slot;
  slot.state = 4;
  slot.direction[2] = 1.0f;  // reference: forward
  slot.limits[0] = 0.5f;     // left
  slot.limits[1] = 1.0f;     // right
  slot.limits[2] = 0.2f;     // up
  slot.limits[3] = 0.3f;     // down
  auto yaw = [](const Vec3& v) { return std::atan2(v.x, v.z); };
  // Positive pitch means negative y: a pitch of 1.0 gives y = -0.84. That row is held to 0.2 by
  // limits[2], and a pitch of -1.0 to -0.3 by limits[3].
  auto pitch = [](const Vec3& v) { return std::asin(-v.y); };
  struct Row { float yaw, pitch, wantYaw, wantPitch; } rows[] = {
      {0.3f, 0.1f, 0.3f, 0.1f}, {2.0f, 0.0f, 1.0f, 0.0f}, {-2.0f, 0.0f, -0.5f, 0.0f},
      {0.0f, 1.0f, 0.0f, 0.2f}, {0.0f, -1.0f, 0.0f, -0.3f}};
  // Yaw 2.0 is past the right limit and comes back as 1.0, yaw -2.0 is past the left one and comes
  // back as -0.5. The first row lies inside the limits and must come back unchanged.
  for (const Row& r : rows) {
    const Vec3 look{std::sin(r.yaw) * std::cos(r.pitch), -std::sin(r.pitch), std::cos(r.yaw) * std::cos(r.pitch)};
    const Vec3 held = Actor_ClampLookToSlot(slot, look, Vec3{0, 0, 1});
    EXPECT_NEAR(yaw(held), r.wantYaw, 1e-4f) << r.yaw << " " << r.pitch;
    EXPECT_NEAR(pitch(held), r.wantPitch, 1e-4f) << r.yaw << " " << r.pitch;
  }
  // A zero reference direction takes the fallback.
  slot.direction[2] = 0.0f;
  // The fallback points along +x, a yaw of pi/2, while the look is at yaw 0, so it lies 1.57 to
  // the left. The left limit of 0.5 pulls it to 1.57 - 0.5 = 1.07.
  const Vec3 held = Actor_ClampLookToSlot(slot, Vec3{0, 0, 1}, Vec3{1, 0, 0});
  EXPECT_NEAR(yaw(held), 3.14159265f / 2.0f - 0.5f, 1e-4f);
}

TEST_F(ActorRolesTest, HostSoundsPlayOnlyOnTheLocalPlayersBody) {
  RecordSounds sounds;
  AudioAnswers_Install(&sounds);
  player_.local = 9740;
  Actor* mine = Keep(new Actor(9740));
  Actor* other = Keep(new Actor(9741));
  // The host sound's payload is packed with no padding: sound hash at 0, has-point flag at 4,
  // point at 5, volume at 17. The floats are therefore not aligned and are copied in with memcpy.
  uint8_t payload[25] = {};
  const uint32_t sound = 55;
  const float point[3] = {1.0f, 2.0f, 3.0f};
  const float volume = 0.5f;
  std::memcpy(payload, &sound, 4);
  payload[4] = 1;
  std::memcpy(payload + 5, point, 12);
  std::memcpy(payload + 17, &volume, 4);
  const uint32_t attacker = 999;
  std::memcpy(payload + 21, &attacker, 4);
  // A length of 21 ends just after the volume, so the attacker's id at 21 is not part of the
  // message. The other body still answers true: the message counts as handled although nothing is
  // played.
  EXPECT_TRUE(Actor_HandleMessage(other, Msg(kGameMsgPlaySound, other->guid, payload, 21)));
  EXPECT_TRUE(sounds.at.empty());
  EXPECT_TRUE(Actor_HandleMessage(mine, Msg(kGameMsgPlaySound, mine->guid, payload, 21)));
  ASSERT_EQ(sounds.at.size(), 1u);
  EXPECT_EQ(sounds.at[0].z, 3.0f);
  EXPECT_EQ(sounds.volumes[0], 0.5f);
  // The near miss lays its payload out on 4-byte boundaries: point at 8,
  // volume at 20, the shooter at 24.
  uint8_t nearMiss[32] = {};
  std::memcpy(nearMiss, &sound, 4);
  nearMiss[4] = 1;
  const float nearPoint[3] = {4.0f, 5.0f, 6.0f};
  const float nearVolume = 1.0f;
  std::memcpy(nearMiss + 8, nearPoint, 12);
  std::memcpy(nearMiss + 20, &nearVolume, 4);
  std::memcpy(nearMiss + 24, &attacker, 4);
  // The whole 32-byte block is sent here. The shooter at 24 is therefore inside the message, and
  // the body keeps it in hitMessageSource.
  EXPECT_TRUE(Actor_HandleMessage(mine, Msg(kGameMsgNearMiss, mine->guid, nearMiss, sizeof nearMiss)));
  ASSERT_EQ(sounds.at.size(), 2u);
  EXPECT_EQ(sounds.at[1].x, 4.0f);
  EXPECT_EQ(sounds.at[1].z, 6.0f);
  EXPECT_EQ(sounds.volumes[1], 1.0f);
  EXPECT_EQ(mine->hitMessageSource, 999u);
  nearMiss[4] = 0;  // no point: at the body
  EXPECT_TRUE(Actor_HandleMessage(mine, Msg(kGameMsgNearMiss, mine->guid, nearMiss, sizeof nearMiss)));
  ASSERT_EQ(sounds.at.size(), 3u);
  // The point's bytes still hold z = 6, so a result equal to the body's own z shows that the
  // cleared flag was obeyed.
  EXPECT_EQ(sounds.at[2].z, mine->GetPosition().z);
  AudioAnswers_Install(nullptr);
}

TEST_F(ActorRolesTest, PlayerRecordMessagesAndRespawnsReachThePlayersRecords) {
  RecordRecords records;
  GameEntitiesPlayerInfo_Install(&records);
  player_.local = 9750;
  Actor* a = Keep(new Actor(9750));
  // Differs from the guid on purpose: the records must be asked by player id, so 6 is expected
  // below and not 9750.
  a->playerId = 6;
  // A shot summary without any payload still has to be passed on to the player's record.
  EXPECT_TRUE(Actor_HandleMessage(a, Msg(kGameMsgShotSummary, a->guid, nullptr, 0)));
  EXPECT_EQ(records.handled, std::vector<uint32_t>{6});
  a->flags |= kActorFlagPlayerControlled;
  // The camera is planted by hand because this body never goes through Actor_Start. Without one
  // the respawn would have no camera to place.
  a->playerCamera = &g_token[3];
  // The position comes first: its x of 5 must reach both the camera and the body.
  const float respawn[7] = {5.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_TRUE(Actor_HandleMessage(a, Msg(kGameMsgRespawnPlace, a->guid, respawn, sizeof respawn)));
  EXPECT_EQ(player_.viewMode, 1);
  EXPECT_EQ(player_.pendingCleared, 1);
  EXPECT_EQ(cameras_.placedAt.x, 5.0f);
  EXPECT_EQ(a->GetPosition().x, 5.0f);
  // The token did not come from PlayerCamera_Create, so the field is emptied by hand before the
  // body goes away.
  a->playerCamera = nullptr;
  GameEntitiesPlaneProbes_Install(nullptr);
  GameEntitiesGhosts_Install(nullptr);
  GameEntitiesPlayerInfo_Install(nullptr);
  GameEntitiesPlayerTeams_Install(nullptr);
  GameEntitiesNetPlayers_Install(nullptr);
  GameEntitiesContacts_Install(nullptr);
  GameEntitiesDamage_Install(nullptr);
  GameEntitiesPhysObjects_Install(nullptr);
  GameEntitiesPickups_Install(nullptr);
  GameEntitiesTraps_Install(nullptr);
  GameEntitiesAreas_Install(nullptr);
  GameEntitiesSquads_Install(nullptr);
}

namespace {
// Every request to place a seat is noted, even one that is refused. With seats off the vehicle
// answers that it could not place the seat, and the body must then hold nothing.
struct RecordVehicles : public VehicleService {
  void Vehicle_EndScriptedPlacement(uint32_t id) override { ended.push_back(id); }
  bool Vehicle_PlaceSeatAt(uint32_t id, uint32_t characterId, const Vec3& position, const Matrix3&) override {
    placed.push_back(id);
    placedFor = characterId;
    placedAt = position;
    return seats;
  }
  std::vector<uint32_t> ended, placed;
  uint32_t placedFor = 0;
  Vec3 placedAt{0, 0, 0};
  bool seats = true;
};
}  // namespace

TEST_F(ActorRolesTest, TheParentLinkEndsTheSeatsScriptedPlacement) {
  RecordVehicles vehicles;
  VehicleService_Install(&vehicles);
  Actor* a = Keep(new Actor(9760));
  a->spawnVehicleId = 31;
  a->attachTime = 5.0f;  // the link holds until then
  a->externallyPlaced = 1;
  // Detach is asked at time 1.0, before attachTime 5.0, and returns true. With attachTime set to 0
  // further down, the same call returns false.
  EXPECT_TRUE(a->Detach(1.0f));
  EXPECT_TRUE(vehicles.ended.empty());  // no seat placement holds the vehicle
  // Now the seat is placed and the body holds vehicle 31, so the next Detach has something to end;
  // the one before it had not.
  Actor_SetScriptedTransform(a, Vec3{4, 0, 2}, Matrix3_Identity(), false, false);
  EXPECT_EQ(vehicles.placed, std::vector<uint32_t>{31});
  EXPECT_EQ(vehicles.placedFor, 9760u);
  EXPECT_EQ(vehicles.placedAt.x, 4.0f);
  EXPECT_TRUE(a->Detach(1.0f));
  EXPECT_EQ(vehicles.ended, std::vector<uint32_t>{31});
  Actor_EndScriptedTransform(a);  // released once only
  EXPECT_EQ(vehicles.ended.size(), 1u);
  a->attachTime = 0.0f;
  EXPECT_FALSE(a->Detach(1.0f));  // not attached: nothing ends
  EXPECT_EQ(vehicles.ended.size(), 1u);
  VehicleService_Install(nullptr);
}

TEST_F(ActorRolesTest, AScriptedPlacementTakesTheSeatsVehicleAlongUnlessKept) {
  RecordVehicles vehicles;
  VehicleService_Install(&vehicles);
  Actor* a = Keep(new Actor(9762));
  Actor_SetScriptedTransform(a, Vec3{1, 0, 0}, Matrix3_Identity(), false, false);
  EXPECT_TRUE(vehicles.placed.empty());  // not seated
  a->spawnVehicleId = 32;
  Actor_SetScriptedTransform(a, Vec3{1, 0, 0}, Matrix3_Identity(), false, true);
  EXPECT_TRUE(vehicles.placed.empty());  // keepScripted leaves the vehicle
  // The request goes out and is refused. It still adds an entry to placed, which the count below
  // includes.
  vehicles.seats = false;
  Actor_SetScriptedTransform(a, Vec3{1, 0, 0}, Matrix3_Identity(), false, false);
  Actor_EndScriptedTransform(a);
  EXPECT_TRUE(vehicles.ended.empty());  // no seat bone: nothing held, nothing released
  vehicles.seats = true;
  Actor_SetScriptedTransform(a, Vec3{2, 0, 0}, Matrix3_Identity(), false, false);
  Actor_SetScriptedTransform(a, Vec3{3, 0, 0}, Matrix3_Identity(), false, false);
  // The two are the refused request and the first accepted one. The third placement, made while
  // the seat is already held, asks the vehicle for nothing.
  EXPECT_EQ(vehicles.placed.size(), 2u);  // held once while placed
  Actor_EndScriptedTransform(a);
  EXPECT_EQ(vehicles.ended, std::vector<uint32_t>{32});
  VehicleService_Install(nullptr);
}

TEST_F(ActorRolesTest, TheLowHealthLoopStartsBelowItsLevelAndStopsAbove) {
  RecordSounds sounds;
  AudioAnswers_Install(&sounds);
  Actor* a = Keep(new Actor(9770));
  a->flags |= kActorFlagPlayerControlled;
  a->lowHealthSound = 66;
  // The two healths lie on either side of the level: 50 must stay silent and 10 must start the
  // loop at full volume. The silent case runs first, so the one recorded sound can only come from
  // the low health.
  a->health = 50.0f;
  Actor_Update(a);
  EXPECT_TRUE(sounds.at.empty());
  a->health = 10.0f;
  Actor_Update(a);
  EXPECT_EQ(sounds.at.size(), 1u);
  EXPECT_EQ(sounds.volumes[0], 1.0f);
  AudioAnswers_Install(nullptr);
}

// ---- control hand-over: the update set, the versus ragdoll, the history's
// orientation and its allocation, the controller-reset switch.

TEST_F(ActorRolesTest, ABodyLeftByItsPlayerStaysUpdatedWhileActive) {
  struct Row { EntityGuid guid; bool active; bool updated; } rows[] = {{9780, true, true}, {9781, false, false}};
  for (const Row& r : rows) {
    Actor* a = Keep(new Actor(r.guid));
    // Taken out of the update set first, so that membership afterwards can only come from
    // Actor_ReleaseControl.
    Actor_LeaveUpdateSet(a);
    if (r.active) a->activeFlags |= kActorActiveFlag;
    Actor_ReleaseControl(a);
    // The runtime flag and the set itself are two records of the same fact, and both are checked
    // because they have to agree.
    EXPECT_EQ((a->runtimeFlags & kRuntimeInUpdateSet) != 0, r.updated) << r.active;
    EXPECT_EQ(EntitySet_FindRuntimeAny(EntitySets_RuntimeUpdate(), a->guid) == a, r.updated) << r.active;
    EXPECT_EQ(a->playerId, kEntityGuidNone);
  }
}

TEST_F(ActorRolesTest, InAVersusGameTheLeftBodyFallsDead) {
  // Type 4 played without a network must leave the body alive, so the type alone is not enough;
  // the campaign row is the ordinary case where it lives on.
  struct Row { EntityGuid guid; uint32_t type; bool networked; bool dead; } rows[] = {
      {9785, kGameTypeCampaign, false, false}, {9786, 4, true, true}, {9787, 4, false, false}};
  for (const Row& r : rows) {
    GameType_SetSinglePlayer(r.type == kGameTypeCampaign);
    GameType_Set(r.type);
    GameType_ApplyFlags(r.type);
    NetGame_Get()->networked = r.networked;
    Actor* a = Keep(new Actor(r.guid));
    Actor_ReleaseControl(a);
    EXPECT_EQ((a->bodyFlags & kBodyFlagDead) != 0, r.dead) << r.type << r.networked;
  }
  // The game type and the networked flag are shared by later tests, so the campaign settings are
  // put back.
  NetGame_Get()->networked = false;
  GameType_SetSinglePlayer(true);
  GameType_Set(kGameTypeCampaign);
  GameType_ApplyFlags(kGameTypeCampaign);
}

TEST_F(ActorRolesTest, TheLocalBodyTurnsAsItsHistorySaysWhenItBecomesThePlayers) {
  Quat turned;
  Quat_FromAxisAngle(&turned, Vec3{0, 1, 0}, 1.5707964f);
  Matrix3 turnedM;
  Quat_ToMatrix3(turned, &turnedM);
  // Both bodies get the same turned history. Only the local id differs, so any difference below
  // comes from whose body it is.
  struct Row { EntityGuid guid; uint32_t local; bool followsHistory; } rows[] = {{9790, 9790, true}, {9791, 1, false}};
  for (const Row& r : rows) {
    player_.local = r.local;
    Actor* a = Keep(new Actor(r.guid));
    ASSERT_NE(a->history, nullptr);
    ASSERT_NE(a->physicsHandle, nullptr);
    (void)a->GetOrientation();  // the placed object keeps this frame's (unturned) orientation
    // The history now says a quarter turn about y while the placed object still says none. Forward
    // (column 2) would be (1, 0, 0) by the history and (0, 0, 1) by the object, which tells the
    // two sources apart.
    TransformHistory_Restart(a->history, a->GetPosition(), turnedM);
    Actor_BecomePlayerBody(a, 3);
    const Vec3 forward = Matrix3_Column(PhysicsHandle_GetOrientation(a->physicsHandle), 2);
    const Vec3 expected = r.followsHistory ? Matrix3_Column(turnedM, 2) : Vec3{0, 0, 1};
    EXPECT_NEAR(forward.x, expected.x, 1e-5f) << r.local;
    EXPECT_NEAR(forward.z, expected.z, 1e-5f) << r.local;
    // For the local body the y part stays at sin(45 degrees), 0.71. For the other it is 0, because
    // its new history begins from the object's unturned orientation and drops the turn put in
    // above.
    const Quat kept = TransformHistory_LatestRotation(a->history);
    EXPECT_NEAR(std::fabs(kept.y), r.followsHistory ? std::fabs(turned.y) : 0.0f, 1e-5f) << r.local;
    EXPECT_EQ(a->history->mode, r.followsHistory ? 5 : 3) << r.local;
    EXPECT_FLOAT_EQ(a->history->delay, r.followsHistory ? kLocalBodyHistoryPeriod : kTransformHistoryDelay) << r.local;
    // Given to the AI, the body's new history has the default period again.
    Actor_BecomeAIBody(a, 999);
    EXPECT_FLOAT_EQ(a->history->delay, kTransformHistoryDelay) << r.local;
  }
  // An empty history gives no orientation: the object's own (turned) holds.
  player_.local = 9795;
  Actor* b = Keep(new Actor(9795));
  // The order matters: the history is turned, the object reads that orientation and keeps it, and
  // only then is the history emptied. The turn can then come only from the object.
  TransformHistory_Restart(b->history, b->GetPosition(), turnedM);
  (void)b->GetOrientation();
  b->history->newest = kTransformHistoryEmpty;
  Actor_BecomePlayerBody(b, 3);
  EXPECT_NEAR(Matrix3_Column(PhysicsHandle_GetOrientation(b->physicsHandle), 2).x,
              Matrix3_Column(turnedM, 2).x, 1e-5f);
}

TEST_F(ActorRolesTest, AHistoryMadeAnewIsFreedAsThePlacedObjectFreesIt) {
  // Not handed to Keep: the test deletes the body itself, so the new history is freed within this
  // test.
  Actor* a = new Actor(9798);
  // The samples go first, then the record that points to them. The blocks are counted after this,
  // so the rise below comes from the role change alone.
  TransformHistory_Free(a->history);
  Heap_Free(a->history);
  a->history = nullptr;
  const int64_t before = Heap_LiveBlocks();
  Actor_BecomeAIBody(a, 999);
  ASSERT_NE(a->history, nullptr);
  EXPECT_GT(Heap_LiveBlocks(), before + 1);  // the record and its samples
  delete a;
}

TEST_F(ActorRolesTest, PlacingTheLocalBodyResetsTheControllerOnlyWhileTheSwitchIsOn) {
  // Adds a count of controller resets to the shared fake. It is a local object, so it takes over
  // the five player services here and player_ gets them back at the end.
  struct CountingPlayer : RecordPlayer {
    void PlayerController_Reset(PlayerController*) override { ++resets; }
    int resets = 0;
  } player;
  player.local = 9799;
  GamePlayerLocal_Install(&player);
  GamePlayerControllers_Install(&player);
  GamePlayerBodyControl_Install(&player);
  GamePlayerHeartRate_Install(&player);
  GamePlayerContextMove_Install(&player);
  Actor* a = Keep(new Actor(9799));
  a->health = 100.0f;
  Actor_SetTransform(a, Vec3{1, 0, 0}, Matrix3_Identity());
  EXPECT_EQ(player.resets, 1);
  // The switch is global. With it off the body still moves but the count stays at 1; turned on
  // again, the next placement makes it 2, which also leaves the switch on for later tests.
  Game_SetControllerResetEnabled(false);
  Actor_SetTransform(a, Vec3{2, 0, 0}, Matrix3_Identity());
  EXPECT_EQ(player.resets, 1);
  Game_SetControllerResetEnabled(true);
  Actor_SetTransform(a, Vec3{3, 0, 0}, Matrix3_Identity());
  EXPECT_EQ(player.resets, 2);
  GamePlayerLocal_Install(&player_);
  GamePlayerControllers_Install(&player_);
  GamePlayerBodyControl_Install(&player_);
  GamePlayerHeartRate_Install(&player_);
  GamePlayerContextMove_Install(&player_);
}

// The second argument of Actor_GetStance asks for the previous stance. An item that answers 4
// leaves both to the body (2 now, 0 before); any lower answer such as 1 replaces both.
TEST_F(ActorRolesTest, AnItemInHandHoldsTheStanceItAnswers) {
  struct HeldItem : GameWeaponsSlots, GameWeaponsItemControl {
    // Item 8 sits in the item slot and every other slot is empty, so the stance can only come from
    // the item in hand.
    uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t slot) override { return slot == kWeaponGroupItem ? 8 : 0; }
    uint32_t WeaponItem_StanceValue(WeaponHolder*, uint32_t) override { return stance; }
    uint32_t stance = 4;
  } weapons;
  GameWeaponsSlots_Install(&weapons);
  GameWeaponsItemControl_Install(&weapons);
  Actor* a = Keep(new Actor(9800));
  int holder = 0;
  a->weaponHolder = reinterpret_cast<WeaponHolder*>(&holder);
  a->stance = 2;
  a->prevStance = 0;
  a->stanceNetSync = 0;
  EXPECT_EQ(Actor_GetStance(a, false), 2u);  // 4: the body's own
  EXPECT_EQ(Actor_GetStance(a, true), 0u);
  weapons.stance = 1;
  EXPECT_EQ(Actor_GetStance(a, false), 1u);
  EXPECT_EQ(Actor_GetStance(a, true), 1u);
  // It points at a local int, so it is cleared before the test returns and the weapon services are
  // removed.
  a->weaponHolder = nullptr;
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
  GameWeaponsProjectiles_Install(nullptr);
}

namespace {
// The holder's attached-ragdoll child: counts the attaches it is given.
class RolesRagdollChild : public ChildObject {
 public:
  RolesRagdollChild(ChildObjectTable* t, uint32_t key) : ChildObject(kChildObjectBase, t, nullptr, key) {}
  bool Attach(uint32_t parent) override {
    ++attaches;
    lastParent = parent;
    return true;
  }
  int attaches = 0;
  uint32_t lastParent = 77;
};
}  // namespace

// Only a ragdoll being put down (held state 3) hangs on the holder's
// "AttachedRagdoll" child; every state is stored, a repeated one does
// nothing, and a holder without the child or a gone holder is no fault.
TEST_F(ActorRolesTest, ARagdollBeingDroppedAttachesItsHoldersRagdollChild) {
  // The code looks the child up by a constant hash. If the constant and the name ever part, the
  // test stops here and not in a confusing failure further down.
  ASSERT_EQ(NameHash_Compute("AttachedRagdoll"), kAttachedRagdollChild);
  Actor* holder = Keep(new Actor(9750));
  Actor* body = Keep(new Actor(9751));
  ChildObjectTable* table = GameObject_GetChildTable(holder);  // the body's own, made with it
  ASSERT_EQ(holder->childTable, table);
  auto* child = new RolesRagdollChild(holder->childTable, kAttachedRagdollChild);
  // The child goes straight into the table's set under the hash the code looks for. From then on
  // the table clears it, and the test does not delete it.
  HashSet_Add(&holder->childTable->children, child);
  body->holderId = 9750;
  struct Row {
    uint8_t ragdoll;
    uint32_t from, to;
    int attaches;
  } rows[] = {
      {0, 2, 3, 0},  // not a ragdoll
      {1, 2, 1, 0},  // another state
      {1, 2, 3, 1},
      {1, 3, 3, 0},  // already being dropped
  };
  for (const Row& r : rows) {
    // The counter starts again for each row, and held state and ragdoll flag are written directly,
    // so no row depends on the one before it.
    child->attaches = 0;
    body->ragdollLatched = r.ragdoll;
    body->heldState = r.from;
    Actor_SetHeldState(body, r.to);
    EXPECT_EQ(body->heldState, r.to);
    EXPECT_EQ(child->attaches, r.attaches) << "ragdoll " << int(r.ragdoll) << ", " << r.from << " to " << r.to;
  }
  EXPECT_EQ(child->lastParent, 0u) << "on the holder's own mesh";
  // Takes the ragdoll child away and leaves the holder alive; child must not be used after this.
  ChildObjectTable_ClearAll(holder->childTable);
  body->heldState = 2;
  Actor_SetHeldState(body, 3);  // the holder has no such child
  EXPECT_EQ(body->heldState, 3u);
  // No body in this test has this guid, so looking up the holder finds nothing. The state must be
  // stored all the same.
  body->holderId = 9799;
  body->heldState = 2;
  Actor_SetHeldState(body, 3);  // the holder is gone
  EXPECT_EQ(body->heldState, 3u);
}

// ---- the weapon clearance of a dead body ------------------------------------------------

namespace {
// One weapon in hand, carried under child key kKey.
struct ClearanceWeapons : public GameWeaponsHolders, public GameWeaponsSlots, public GameWeaponsItemBodies {
  uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t slot) override { return slot == kWeaponGroupWeapon ? 31 : 0; }
  uint32_t WeaponItem_Key(WeaponHolder*, uint32_t item) override { return item == 31 ? kKey : 0; }
  void WeaponHolder_CallSlotsEvent4(WeaponHolder*, bool) override { ++drops; }
  static constexpr uint32_t kKey = 0x6A11C0DEu;
  int drops = 0;
};

// Builds a dead body with a rifle hung on it as a child object, so that each test has only to add
// walls or take away one condition.
class WeaponClearanceTest : public ActorRolesTest {
 protected:
  void SetUp() override {
    ActorRolesTest::SetUp();
    ModelTables_ClearAll();
    // A rifle 0.2 m thick and 1 m long along its forward axis.
    SkinnedModelDesc rifle;
    rifle.name = "clearance_rifle";
    rifle.parents = {-1};
    rifle.locals.resize(1);
    rifle.flags = 2;  // with its bounds box
    // The box is given as min and max per axis, x then y then z. Along z it runs from 0 to 1, so
    // the rifle extends forward from its node and not to both sides of it.
    const float box[6] = {-0.1f, 0.1f, -0.1f, 0.1f, 0.0f, 1.0f};
    std::memcpy(rifle.boundsBox, box, sizeof box);
    ChunkBuilder b;
    ModelWriter_Hskn(b, rifle);
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
    GameWeaponsHolders_Install(&weapons_);
    GameWeaponsSlots_Install(&weapons_);
    GameWeaponsItemBodies_Install(&weapons_);
    body_ = Keep(new Actor(9760));
    body_->weaponHolder = reinterpret_cast<WeaponHolder*>(&g_token[7]);
    // The body is marked dead in both flag words; the test of a living body has to clear both
    // again.
    body_->bodyFlags |= kBodyFlagDead;
    body_->flags |= kActorFlagDeadReplicated;
    // The rifle hangs on the body's model, placed at (5, -1, 5) and turned
    // a quarter about y (its length along +x).
    owner_ = ModelInstance_Construct(NameHash_Compute("clearance_rifle"));
    // Both instances use the one model loaded above. owner_ serves as the body's model that the
    // node hangs on, and rifle_ is the model it carries.
    rifle_ = ModelInstance_Construct(NameHash_Compute("clearance_rifle"));
    ASSERT_TRUE(owner_ && rifle_);
    node_ = new BoneAttachNode(rifle_);
    node_->parent = owner_;
    // Both flags make the node use the position and rotation stored below, so the rifle's place
    // does not depend on any pose.
    node_->flags |= kAttachFixedPosition | kAttachFixedRotation;
    node_->storedPosition = Vec3{5, -1, 5};
    Quat_FromAxisAngle(&node_->storedRotation, Vec3{0, 1, 0}, 1.5707964f);
    // Set to the owner's current pose counter, so the node counts as up to date with the pose it
    // hangs on.
    node_->poseRevision = int32_t(owner_->animSet.poseCounter);
    ChildObjectTable* table = GameObject_GetChildTable(body_);
    ASSERT_NE(table, nullptr);
    child_ = new ChildObject(kChildObjectBase, table, nullptr, ClearanceWeapons::kKey);
    child_->node = node_;
    HashSet_Add(&table->children, child_);
  }
  void TearDown() override {
    // The node is unhooked from the owner and deleted first, because it points at both models;
    // they are deleted after it. In the same way the physics handles go before the shapes they
    // use.
    node_->parent = nullptr;
    ChildObjectTable_ClearAll(body_->childTable);  // deletes the node
    delete rifle_;
    delete owner_;
    for (PhysicsHandle* h : cubes_) PhysicsHandle_Destroy(h);
    for (BoxVolume* v : shapes_) delete v;
    body_->weaponHolder = nullptr;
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
    GameWeaponsProjectiles_Install(nullptr);
    ModelTables_ClearAll();
    ActorRolesTest::TearDown();
  }
  // A static half-metre cube centred at p.
  void CubeAt(const Vec3& p) {
    PhysicsHandle* h = PhysicsHandle_Create(kPhysicsBodyStatic);
    ASSERT_TRUE(h && h->body);
    auto* shape = new BoxVolume;
    BoxVolume_ConstructFromMinMax(shape, -0.25f, 0.25f, -0.25f, 0.25f, -0.25f, 0.25f);
    shapes_.push_back(shape);
    cubes_.push_back(h);
    PhysicsHandle_SetShape(h, shape);
    PhysicsHandle_Teleport(h, p);
    // The body's bounds are written by hand for the new place. A cube at x = 5.9 covers 5.65 to
    // 6.15.
    h->body->box = Aabb{p.x - 0.25f, p.x + 0.25f, p.y - 0.25f, p.y + 0.25f, p.z - 0.25f, p.z + 0.25f};
  }
  ClearanceWeapons weapons_;
  Actor* body_ = nullptr;
  ModelInstance* owner_ = nullptr;
  ModelInstance* rifle_ = nullptr;
  BoneAttachNode* node_ = nullptr;
  ChildObject* child_ = nullptr;
  std::vector<PhysicsHandle*> cubes_;
  std::vector<BoxVolume*> shapes_;
};
}  // namespace

// A dead body drops its weapons once the rifle it carries no longer fits
// where it hangs: the rifle's box is tested turned with its node, so a wall
// beside the turned barrel counts and the same wall off the unturned one
// does not.
TEST_F(WeaponClearanceTest, ADeadBodysRifleInAWallDropsItsWeaponsOnce) {
  ASSERT_TRUE(Actor_IsDead(body_));
  // The turned rifle covers x 5 to 6 and z 4.9 to 5.1, while this cube begins at z = 5.65 and is
  // clear of it. Unturned, the rifle would reach z = 6 and hit, so a test that ignored the turn
  // would drop here.
  CubeAt(Vec3{5.0f, -1.0f, 5.9f});  // where the rifle would reach unturned
  Actor_UpdateWeaponClearance(body_);
  EXPECT_EQ(body_->weaponsDropped, 0);
  // This cube covers x 5.65 to 6.15, and the barrel reaches x = 6 at the same height, so the two
  // overlap.
  CubeAt(Vec3{5.9f, -1.0f, 5.0f});  // along the turned barrel
  Actor_UpdateWeaponClearance(body_);
  EXPECT_EQ(body_->weaponsDropped, 1);
  EXPECT_EQ(weapons_.drops, 1);
  // The wall is still there, but weaponsDropped is already set, so no second drop event is sent.
  Actor_UpdateWeaponClearance(body_);
  EXPECT_EQ(weapons_.drops, 1) << "dropped once";
}

TEST_F(WeaponClearanceTest, ALivingBodyOrARifleNotCarriedKeepsItsWeapons) {
  // The cube that caused the drop in the test above, so in every case here only the missing
  // condition can keep the weapons.
  CubeAt(Vec3{5.9f, -1.0f, 5.0f});
  struct Row {
    const char* name;
    bool dead;
    bool carried;  // the child object holds the rifle's model
  } rows[] = {{"alive", false, true}, {"no model on the child", true, false}};
  for (const Row& r : rows) {
    body_->bodyFlags = r.dead ? kBodyFlagDead : 0;
    body_->flags = r.dead ? (body_->flags | kActorFlagDeadReplicated) : (body_->flags & ~kActorFlagDeadReplicated);
    // The node only points at the rifle, which the fixture deletes, so clearing the pointer loses
    // nothing and it can be put back afterwards.
    node_->carried = r.carried ? rifle_ : nullptr;
    body_->health = r.dead ? 0.0f : 100.0f;
    if (!r.dead) {
      ASSERT_FALSE(Actor_IsDead(body_));
    }
    Actor_UpdateWeaponClearance(body_);
    EXPECT_EQ(body_->weaponsDropped, 0) << r.name;
  }
  // The body is dead and carries the rifle again, so now the missing transform alone has to stop
  // the drop.
  node_->carried = rifle_;
  node_->poseRevision = -2;  // the node hangs on no pose: no transform
  node_->parent = nullptr;
  body_->flags |= kActorFlagDeadReplicated;
  Actor_UpdateWeaponClearance(body_);
  EXPECT_EQ(body_->weaponsDropped, 0) << "no world transform";
}
