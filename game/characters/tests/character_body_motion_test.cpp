// The Character's body motion: the root-motion queries of its body and the
// facing turn, and the velocity the Character's physics takes from them.
#include <cmath>
#include <cstring>
#include <vector>

#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/moves/engine_move.h"
#include "animation/moves/move_manager.h"
#include "animation/playback/pose_buffer.h"
#include "physics/characters/char_physics.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_damage.h"
#include "game/characters/actor/actor_falling.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_body_motion.h"
#include "game/characters/character/character_frame_steps.h"
#include "game/characters/moves/actor_moves.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/tests/characters_test_support.h"
#include "foundation/text/name_hash.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"

namespace {
class CharacterBodyMotionTest : public CharactersTest {
 protected:
  // A body whose animation root reports `velocity` (and a turn when given).
  Actor* BodyMoving(EntityGuid guid, Vec3 velocity, float turnRate = 0.0f) {
    Actor* a = Keep(new Actor(guid));
    a->health = 100.0f;
    a->animController = new CharAnimCtrl(a);
    ModelInstance* model = ModelInstance_Construct(0);
    a->animController->model = model;
    PoseBuffer* pose = ModelInstance_Pose(model);
    EXPECT_NE(pose, nullptr);
    if (!pose) return a;
    pose->header |= kPoseHasTranslation;
    pose->translation = velocity;
    if (turnRate != 0.0f) {
      pose->header |= kPoseHasTurn;
      pose->turnRate = turnRate;
      pose->turnAxis = Vec3{0, 1, 0};
    }
    model->animSet.rootMotionCounter = model->animSet.changeCounter;  // the record is this frame's
    return a;
  }
};
}  // namespace

// The root record's velocity and turn; a dead body whose death is not
// released stands still (but answers), a body without a model does not.
TEST_F(CharacterBodyMotionTest, RootMotionQueries) {
  Actor* a = BodyMoving(9700, Vec3{0, 0, 2}, 1.5f);
  a->bodyScale = 2.0f;  // no look-aim turn playing: not applied
  Vec4 v;
  ASSERT_TRUE(Actor_GetRootMotionVelocity(a, &v));
  EXPECT_FLOAT_EQ(v.z, 2.0f);
  EXPECT_EQ(v.w, 0.0f);
  float rate = 0.0f;
  Vec3 axis{0, 0, 0};
  ASSERT_TRUE(Actor_GetRootMotionTurn(a, &rate, &axis));
  EXPECT_FLOAT_EQ(rate, 1.5f);
  EXPECT_FLOAT_EQ(axis.y, 1.0f);
  a->health = 0.0f;
  ASSERT_TRUE(Actor_GetRootMotionVelocity(a, &v));
  EXPECT_EQ(v.z, 0.0f);
  ASSERT_TRUE(Actor_GetRootMotionTurn(a, &rate, &axis));
  EXPECT_EQ(rate, 0.0f);
  a->flags |= kActorFlagDeathReleased;
  ASSERT_TRUE(Actor_GetRootMotionVelocity(a, &v));
  EXPECT_FLOAT_EQ(v.z, 2.0f);
  Actor* bare = Keep(new Actor(9701));
  EXPECT_FALSE(Actor_GetRootMotionVelocity(bare, &v));
  EXPECT_FALSE(Actor_GetRootMotionTurn(bare, &rate, &axis));
  EXPECT_EQ(rate, 0.0f);
  EXPECT_EQ(axis.y, 1.0f);
}

// The facing turn: the facing's yaw in the body's frame over the frame
// time (at least 1 ms), clamped to 2 pi rad/s either way.
TEST_F(CharacterBodyMotionTest, TheFacingTurnIsClamped) {
  Character* c = MakeCharacter(9710);
  const Matrix3 body = Matrix3_Identity();
  struct Row {
    Vec3 facing;
    float dt, rate;
  } rows[] = {{{0, 0, 1}, 0.1f, 0.0f},
              {{std::sin(0.1f), 0, std::cos(0.1f)}, 0.1f, 1.0f},
              {{std::sin(-0.1f), 0, std::cos(-0.1f)}, 0.1f, -1.0f},
              {{1, 0, 0}, 0.1f, 6.2831855f},
              {{-1, 0, 0}, 0.1f, -6.2831855f},
              {{std::sin(0.0001f), 0, std::cos(0.0001f)}, 0.0f, 0.1f}};
  for (const Row& row : rows) {
    c->facing = row.facing;
    EXPECT_NEAR(Character_FacingTurnRate(c, body, row.dt), row.rate, 1e-4f) << row.facing.x << " " << row.dt;
  }
  // In a body turned a quarter about y, the facing +x lies straight ahead.
  const Matrix3 turned{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
  c->facing = Vec3{1, 0, 0};
  EXPECT_NEAR(Character_FacingTurnRate(c, turned, 0.1f), 0.0f, 1e-5f);
}

// Without a move the Character's physics takes the body's root velocity;
// the pending turn is spent; a body without a model moves nothing.
TEST_F(CharacterBodyMotionTest, TheRootVelocityMovesTheCharacter) {
  Character* c = MakeCharacter(9720);
  ASSERT_NE(c->physics, nullptr);
  ASSERT_NE(c->handle, nullptr);
  ASSERT_NE(c->handle->body, nullptr);
  // The driven velocity a kinematic move of (0, 0, 2) gives the body.
  PhysicsHandle_SetLinearVelocity(c->handle, Vec3{0, 0, 2});
  const Vec4 expected = c->handle->body->drivenVelocity;
  PhysicsHandle_SetLinearVelocity(c->handle, Vec3{0, 0, 0});
  BodyMoving(9720, Vec3{0, 0, 2});
  c->turnAngle = 3.0f;
  Character_ApplyBodyMotion(c);
  const Vec4 driven = c->handle->body->drivenVelocity;
  EXPECT_NEAR(driven.x, expected.x, 1e-4f);
  EXPECT_NEAR(driven.z, expected.z, 1e-4f);
  EXPECT_NE(driven.z, 0.0f);
  EXPECT_EQ(c->turnAngle, 0.0f);
  Character* still = MakeCharacter(9721);
  Keep(new Actor(9721));
  PhysicsHandle_SetLinearVelocity(still->handle, Vec3{0, 0, 5});
  const Vec4 before = still->handle->body->drivenVelocity;
  Character_ApplyBodyMotion(still);
  EXPECT_EQ(still->handle->body->drivenVelocity.z, before.z);
}

// With a current move the move's position mode picks the motion: mode 2
// places the Character at the move's position, mode 1 drives the move's
// velocity, mode 0 the body's root velocity (the move's own velocity is
// then ignored).
TEST_F(CharacterBodyMotionTest, TheCurrentMovesPositionModePicksTheMotion) {
  struct Row {
    uint32_t mode;
    Vec3 expectedVelocity;  // driven; unused for mode 2
  };
  const Row rows[] = {{2, {0, 0, 0}}, {1, {0, 0, 3}}, {0, {0, 0, 2}}};
  EntityGuid guid = 9730;
  for (const Row& row : rows) {
    Character* c = MakeCharacter(guid);
    ASSERT_NE(c->handle, nullptr);
    ASSERT_NE(c->handle->body, nullptr);
    PhysicsHandle_SetLinearVelocity(c->handle, row.expectedVelocity);
    const Vec4 expected = c->handle->body->drivenVelocity;
    PhysicsHandle_SetLinearVelocity(c->handle, Vec3{0, 0, 0});
    Actor* a = BodyMoving(guid++, Vec3{0, 0, 2});
    Actor_BuildMoveSet(a);
    ASSERT_NE(a->moveController, nullptr);
    EngineMove* move = MoveManager_FindMove(a->moveController, NameHash_Compute("Corvane_Move_Vault"));
    ASSERT_NE(move, nullptr);
    const uint32_t savedFlags = move->flags;
    move->flags = (move->flags & ~(kMovePositionKindMask | kMoveRotationKindMask)) | row.mode << 13;
    a->moveController->current = move;
    a->moveController->motion.position = Vec3{1.0f, 0.0f, 2.0f};
    a->moveController->motion.velocity = Vec3{0, 0, 3};
    Character_ApplyBodyMotion(c);
    if (row.mode == 2) {
      const Vec3 p = PhysicsHandle_GetPosition(c->handle);
      EXPECT_NEAR(p.x, 1.0f, 1e-4f);
      EXPECT_NEAR(p.z, 2.0f, 1e-4f);
    } else {
      const Vec4 driven = c->handle->body->drivenVelocity;
      EXPECT_NEAR(driven.z, expected.z, 1e-4f) << "mode " << row.mode;
      EXPECT_NE(driven.z, 0.0f) << "mode " << row.mode;
    }
    a->moveController->current = nullptr;
    move->flags = savedFlags;
  }
}

// A brain-driven Character's body walks at its move task's gait along the
// Character's facing (flattened); a standing gait, a player, a dead
// Character, a body driven over the network or one that is no AI body are
// left alone.
TEST_F(CharacterBodyMotionTest, TheGaitDrivesAnAIBody) {
  struct Case {
    int32_t gait;
    Vec3 facing;
    bool player, dead, networkDriven, aiBody;
    uint32_t speed;
    Vec3 motion;
  };
  const Case cases[] = {
      {2, Vec3{0, 0.5f, 2}, false, false, false, true, 2, Vec3{0, 0, 1}},
      {7, Vec3{-3, 0, 0}, false, false, false, true, 3, Vec3{-1, 0, 0}},
      {0, Vec3{0, 0, 1}, false, false, false, true, 0, Vec3{0, 0, 0}},
      {1, Vec3{0, 1, 0}, false, false, false, true, 0, Vec3{0, 0, 0}},  // no way along the ground
      {2, Vec3{0, 0, 1}, true, false, false, true, 5, Vec3{9, 9, 9}},
      {2, Vec3{0, 0, 1}, false, true, false, true, 5, Vec3{9, 9, 9}},
      {2, Vec3{0, 0, 1}, false, false, true, true, 5, Vec3{9, 9, 9}},
      {2, Vec3{0, 0, 1}, false, false, false, false, 5, Vec3{9, 9, 9}},
  };
  EntityGuid guid = 9760;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "case " << guid - 9760);
    Character* c = MakeCharacter(guid);
    Actor* body = Keep(new Actor(guid));
    ++guid;
    body->health = 100.0f;
    if (k.aiBody) body->flags |= kActorFlagAIBody;
    if (k.networkDriven) body->flags |= kActorFlagNetworkDriven;
    if (k.player) c->stateFlags |= kCharStatePlayer;
    if (k.dead) c->health = 0.0f;
    body->speedMode = 5;
    body->playerMoveSamples[0] = body->playerMoveSamples[1] = Vec3{9, 9, 9};
    c->gait = k.gait;
    c->facing = k.facing;
    Character_DriveBodyByGait(c);
    EXPECT_EQ(body->speedMode, k.speed);
    const Vec3 m = body->playerMoveSamples[body->playerMoveSampleLast];
    EXPECT_NEAR(m.x, k.motion.x, 1e-5f);
    EXPECT_NEAR(m.y, k.motion.y, 1e-5f);
    EXPECT_NEAR(m.z, k.motion.z, 1e-5f);
  }
}

namespace {
struct CreateRecords : public NetDeliveryHooks {
  bool SendMessage(NetMessage* m) override {
    if (m->type == 152 && m->payload && m->payloadLength >= 32) {
      Vec3 p;
      std::memcpy(&p, static_cast<const uint8_t*>(m->payload) + 20, sizeof p);
      sent.push_back({m->target, p});
    }
    return true;
  }
  struct Sent {
    uint32_t target;
    Vec3 position;
  };
  std::vector<Sent> sent;
};
}  // namespace

// A brain-driven Character tells its AI body where it stands each frame (its
// creation record, message 152, which the body follows); a player's, a dead
// or brainless Character and a network-driven body get none.
TEST_F(CharacterBodyMotionTest, ABrainDrivenCharactersBodyIsToldWhereItStands) {
  struct Case {
    bool player, dead, brain, networkDriven;
    size_t records;
  };
  const Case cases[] = {
      {false, false, true, false, 1}, {true, false, true, false, 0}, {false, true, true, false, 0},
      {false, false, false, false, 0}, {false, false, true, true, 0},
  };
  CreateRecords records;
  NetDeliveryHooks_Install(&records);
  int standIn = 0;
  EntityGuid guid = 9780;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "case " << guid - 9780);
    records.sent.clear();
    Character* c = MakeCharacter(guid);
    c->SetTransform(Vec3{3.0f, 0.0f, 4.0f}, Matrix3_Identity(), false);
    Actor* body = Keep(new Actor(guid));
    ++guid;
    body->health = 100.0f;
    body->flags |= kActorFlagAIBody;
    if (k.networkDriven) body->flags |= kActorFlagNetworkDriven;
    if (k.player) c->stateFlags |= kCharStatePlayer;
    if (k.dead) c->health = 0.0f;
    if (k.brain) c->behaviour = reinterpret_cast<BTInstance*>(&standIn);
    Character_PlaceBrainBody(c);
    c->behaviour = nullptr;
    ASSERT_EQ(records.sent.size(), k.records);
    if (k.records == 0) continue;
    EXPECT_EQ(records.sent[0].target, c->guid);
    EXPECT_NEAR(records.sent[0].position.x, 3.0f, 1e-5f);
    EXPECT_NEAR(records.sent[0].position.z, 4.0f, 1e-5f);
  }
  // A client of a networked game shows its copies as the host's records
  // place them: no record of its own, no walk by gait.
  const bool begun = NetGame_Get() == nullptr;
  if (begun) {
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  }
  NetGame* game = NetGame_Get();
  const bool networked = game->networked, host = game->host;
  game->networked = true;
  game->host = false;
  records.sent.clear();
  Character* c = MakeCharacter(guid);
  Actor* body = Keep(new Actor(guid));
  body->health = 100.0f;
  body->flags |= kActorFlagAIBody;
  body->speedMode = 5;
  c->behaviour = reinterpret_cast<BTInstance*>(&standIn);
  c->gait = 2;
  c->facing = Vec3{0, 0, 1};
  Character_PlaceBrainBody(c);
  Character_DriveBodyByGait(c);
  c->behaviour = nullptr;
  EXPECT_TRUE(records.sent.empty()) << "a client's copy of a soldier";
  EXPECT_EQ(body->speedMode, 5u);
  game->networked = networked;
  game->host = host;
  if (begun) NetGame_End();
  NetDeliveryHooks_Install(nullptr);
}

// The player's body holds his physics and walks on its own: each frame his
// Character takes the living body's place and turn (what the soldiers aim
// at and measure from), but not a dead body's, nor a copy driven from
// another machine.
TEST_F(CharacterBodyMotionTest, ThePlayersCharacterStandsWhereHisBodyWalks) {
  Character* c = MakeCharacter(9720);
  c->stateFlags |= kCharStatePlayer;
  if (c->physics) {
    delete c->physics;
    c->physics = nullptr;
    c->handle = nullptr;
  }
  c->health = 100.0f;
  Actor* body = Keep(new Actor(9720));
  ASSERT_NE(body->charPhysics, nullptr);
  body->health = 100.0f;
  Matrix3 turned;
  Matrix3_FromDirection(&turned, Vec3{0.6f, 0.0f, -0.8f});
  body->SetTransform(Vec3{6.1f, 0.0f, -3.8f}, turned);
  Character_ApplyBodyMotion(c);
  Vec3 at = c->GetWorldPosition();
  EXPECT_NEAR(at.x, 6.1f, 1e-4f);
  EXPECT_NEAR(at.z, -3.8f, 1e-4f);
  EXPECT_NEAR(Matrix3_Column(c->GetOrientation(), 2).x, 0.6f, 1e-4f);

  body->flags |= kActorFlagNetworkDriven;
  body->SetTransform(Vec3{1.0f, 0.0f, 1.0f}, turned);
  Character_ApplyBodyMotion(c);
  EXPECT_NEAR(c->GetWorldPosition().x, 6.1f, 1e-4f) << "a copy driven from another machine";
  body->flags &= ~kActorFlagNetworkDriven;
  c->health = 0.0f;
  Character_ApplyBodyMotion(c);
  EXPECT_NEAR(c->GetWorldPosition().x, 6.1f, 1e-4f) << "the dead stay where they fell";
}
