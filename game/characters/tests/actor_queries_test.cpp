// A body's answers: the move-state tests and posture rule with and without
// a current move, the move request in posture 4, the local player's
// controller, the body points of a tilted body without a model, the
// aim-ray search, the carried body's release and place, the weapon-busy
// test, the team by game kind and nested snapshot releases.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "animation/character/char_anim_ctrl.h"
#include "animation/character/look_aim_ctrl.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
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
#include "entity/placed/placed_object.h"
#include "foundation/containers/avl_map.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_messages.h"
#include "game/characters/actor/actor_points.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/moves/actor_moves.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/characters/tests/moves_test_support.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "tools/testsupport/player_seams.h"

namespace {

// Checks what a body answers when its state, its moves, the game type or the services around it
// change. Small fakes stand in for the player, weapon and player-list services; tests write the
// fakes' public fields and the body's own fields directly, then ask the query functions. The
// fixture installs the fakes, keeps each body it makes and undoes both afterwards, so tests must
// clear pointers to their own locals before they end. The tests outside the fixture install and
// remove what they need themselves. Throughout, id 999 means no entity.
class QueryPlayers : public GamePlayerLocal, public GamePlayerControllers {
 public:
  PlayerController* LocalPlayer_Controller() override { return controller; }
  // The controller is checked first because entity and body both start as 999. Without that check,
  // asking about 999 would answer true while there is no local player.
  bool IsLocalPlayerEntity(uint32_t id) override { return controller && (id == entity || id == body); }
  uint32_t LocalPlayerEntityId() override { return entity; }
  PlayerController* controller = nullptr;
  uint32_t entity = 999, body = 999;
};

// One weapon group: slot state, pending change and item state words.
class QueryWeapons : public GameWeaponsSlots, public GameWeaponsItemState {
 public:
  bool WeaponSlot_State(WeaponHolder*, uint32_t slot, int32_t* s, bool* p) override {
    // A refusal leaves both outputs unwritten, so the caller must go by the answer and not by the
    // state or pending value.
    if (slot != kWeaponGroupWeapon || !hasGroup) return false;
    *s = state;
    *p = pending;
    return true;
  }
  uint32_t WeaponSlot_ItemIds(WeaponHolder*, uint32_t, uint32_t* out, uint32_t max) override {
    uint32_t n = 0;
    // The two items have ids 10 and 11. The second bound keeps the fake inside the caller's buffer
    // when max is below 2.
    for (uint32_t i = 0; i < 2 && n < max; ++i) out[n++] = 10 + i;
    return n;
  }
  // Valid only for the ids handed out above: 10 reads words[0] and 11 reads words[1]. There is no
  // range check, so another id would read outside the array.
  uint32_t WeaponItem_StateWord(WeaponHolder*, uint32_t id) override { return words[id - 10]; }
  bool hasGroup = true, pending = false;
  int32_t state = 0;
  // The state code sits above the low four bits, so 0x30 is state 3. That is neither 1 nor 8, and
  // the items therefore start out not busy.
  uint32_t words[2] = {0x30, 0x30};
};

// The game's player list: player 7 on side 2, and whatever a test adds.
class QuerySides : public GameMultiplayerAnswers {
 public:
  // An id missing from the map answers false and leaves the side unwritten. Tests use this for a
  // player without a record.
  bool PlayerList_Side(uint32_t id, uint8_t* side) override {
    const auto found = sides.find(id);
    if (found == sides.end()) return false;
    *side = found->second;
    return true;
  }
  std::map<uint32_t, uint8_t> sides = {{7, 2}};
};

// The fakes are members of the fixture and the services hold plain pointers to them, so the
// pointers must be taken back before the fixture is destroyed.
class ActorQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ActorSets_Init();
    GamePlayerLocal_Install(&players);
    GamePlayerControllers_Install(&players);
    GameWeaponsSlots_Install(&weapons);
    GameWeaponsItemState_Install(&weapons);
    GameMultiplayerAnswers_Install(&sides);
  }
  void TearDown() override {
    // Bodies are deleted while the weapon and player-list fakes are still installed, so a service
    // call made during destruction still finds them. The current move is only unlinked here,
    // because the controller's set frees it.
    for (Actor* a : made) {
      if (a->moveController) a->moveController->current = nullptr;
      delete a;
    }
    GameMultiplayerAnswers_Install(nullptr);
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
    PlayerSeams_Reset();
    // The game type is global state that several tests change; without the reset the next test
    // would start in the last type set here.
    GameType_Reset();
  }
  // The body is upright and has health 100, so it counts as alive. The fixture takes ownership
  // through the made list, and a test must not delete the body itself.
  Actor* Make(uint32_t guid, Vec3 at = Vec3{0, 0, 0}) {
    Actor* a = new Actor(guid);
    a->SetTransform(at, Matrix3_Identity());
    a->health = 100.0f;
    made.push_back(a);
    return a;
  }
  // Builds the controller on first use and then writes its current pointer directly, so no change
  // of move is run. The move returned belongs to the controller, and the ones it replaces stay in
  // the set until the controller goes.
  MovesTestMove* Current(Actor* a, int32_t stateCode, int32_t posture) {
    if (!a->moveController) Actor_BuildMoveSet(a);
    // A fresh id each time: the controller's set holds (and frees) every one.
    auto* m = new MovesTestMove(a->moveController, 0x7000 + movesMade++);
    m->stateCode = stateCode;
    m->posture = posture;
    a->moveController->current = m;
    return m;
  }
  QueryPlayers players;
  QueryWeapons weapons;
  QuerySides sides;
  std::vector<Actor*> made;
  uint32_t movesMade = 0;
};

TEST_F(ActorQueriesTest, WithoutAControllerOrCurrentMoveEveryStateTestIsFalse) {
  Actor* a = Make(401);
  a->posture = 11;
  // The first pass has no controller at all. The second has the one built at the end of the first
  // pass, still without a current move, and both must give the same answers.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_FALSE(Actor_HasCurrentMove(a));
    EXPECT_FALSE(Actor_IsCurrentMoveState1(a));
    EXPECT_FALSE(Actor_IsCurrentMoveState8To10(a));
    EXPECT_FALSE(Actor_IsCurrentMoveState21(a));
    EXPECT_EQ(Actor_GetPostureCode(a), 11u);
    Vec3 v{5, 5, 5};
    int32_t mode = 7;
    // A false answer must not touch the mode, which is why it goes in as 7 and is expected back as
    // 7.
    EXPECT_FALSE(Actor_GetMoveRequest(a, &v, &mode));
    EXPECT_EQ(mode, 7);
    Actor_BuildMoveSet(a);  // a controller with no current move
  }
}

TEST_F(ActorQueriesTest, EachStateTestAnswersItsCodesAndThePostureRuleKeepsTheStoredOne) {
  Actor* a = Make(402);
  a->posture = 11;
  // Each row pairs a state code with the one test that must accept it. The range test appears
  // twice, once for each end, 8 and 10.
  struct Case {
    int32_t code;
    bool (*test)(const Actor*);
  } cases[] = {{1, Actor_IsCurrentMoveState1},   {2, Actor_IsCurrentMoveState2},   {3, Actor_IsCurrentMoveState3},
               {8, Actor_IsCurrentMoveState8To10}, {10, Actor_IsCurrentMoveState8To10}, {13, Actor_IsCurrentMoveState13},
               {4, Actor_IsCurrentMoveState4},   {5, Actor_IsCurrentMoveState5},   {14, Actor_IsCurrentMoveState14},
               {31, Actor_IsCurrentMoveState31}, {20, Actor_IsCurrentMoveState20}, {21, Actor_IsCurrentMoveState21}};
  for (const Case& c : cases) {
    Current(a, c.code, 0);
    EXPECT_TRUE(c.test(a)) << c.code;
    // Code 11 serves as the wrong state because no row uses it. The switch to 12 matters only if a
    // row for 11 is added, which would otherwise be checked against its own code.
    Current(a, c.code == 11 ? 12 : 11, 0);
    EXPECT_FALSE(c.test(a)) << c.code;
  }
  Current(a, 0, 0);
  EXPECT_EQ(Actor_GetPostureCode(a), 11u);  // a move posture of 0 hides nothing
  // A move posture other than 0 takes precedence: 9 is answered although the body still stores 11.
  Current(a, 0, 9);
  EXPECT_EQ(Actor_GetPostureCode(a), 9u);
}

TEST_F(ActorQueriesTest, Posture4ReadsTheCoverVectorUntilAMoveRuns) {
  Actor* a = Make(403);
  ContextMoveState context;
  a->contextMove = &context;
  a->posture = 4;
  Vec3 v{9, 9, 9};
  int32_t mode = 7;
  // A zero cover vector still counts as a request. The answer is true with mode 0, and the vector
  // is overwritten from 9 to 0.
  EXPECT_TRUE(Actor_GetMoveRequest(a, &v, &mode));
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(v.x, 0.0f);
  context.coverMove = Vec3{1, 0, 0};
  EXPECT_TRUE(Actor_GetMoveRequest(a, &v, &mode));
  EXPECT_EQ(mode, 1);
  // A running move is asked even in posture 4.
  MovesTestMove* m = Current(a, 0, 0);
  m->distanceClass = 2;
  Vec3 expected, got;
  int32_t expectedMode = -1, gotMode = -1;
  // The expected values come from asking the move itself, so this checks that the body passes the
  // question on, whatever the move's own rule yields.
  const bool expectedAnswer = m->GetMoveRequest(&expected, &expectedMode);
  EXPECT_EQ(Actor_GetMoveRequest(a, &got, &gotMode), expectedAnswer);
  EXPECT_EQ(gotMode, expectedMode);
  // The context is a local of this test while the body lives until TearDown, so the body must not
  // keep pointing at it.
  a->contextMove = nullptr;
}

TEST_F(ActorQueriesTest, TheControllerIsTheLocalPlayersOnly) {
  Actor* body = Make(404);
  Actor* other = Make(405);
  body->flags |= kActorFlagPlayerControlled;
  EXPECT_EQ(Actor_GetControllerIfPlayer(404), nullptr);  // no level, no local player
  int marker = 0;
  // Only the address matters here. The fake compares and returns the pointer without reading
  // through it, so any distinct address will do.
  players.controller = reinterpret_cast<PlayerController*>(&marker);
  // No body exists with id 600, so the answer for it rests on the id matching the local player's
  // entity. Body 404 matches no local id and gets the controller through its flag alone.
  players.entity = 600;
  EXPECT_EQ(Actor_GetControllerIfPlayer(600), players.controller);
  EXPECT_EQ(Actor_GetControllerIfPlayer(404), players.controller);  // player-controlled body
  EXPECT_EQ(Actor_GetControllerIfPlayer(405), nullptr);
  other->flags |= kActorFlagAIBody;
  EXPECT_EQ(Actor_GetControllerIfPlayer(405), nullptr);
}

TEST_F(ActorQueriesTest, SmallAnswers) {
  Actor* a = Make(406);
  // 1e30 is the answer when there is no tracked distance, so such a target loses any nearer-than
  // comparison with a real one. Id 1001 below shows that the value kept for 1000 is not shared
  // with its neighbour.
  EXPECT_EQ(Actor_GetTrackedDistance(a, 999), 1e30f);
  a->tracked1000 = 3.0f;
  EXPECT_EQ(Actor_GetTrackedDistance(a, 1000), 3.0f);
  EXPECT_EQ(Actor_GetTrackedDistance(a, 1001), 1e30f);
  a->flags |= kActorFlagAIBody;
  Actor_SetAttachSlotState(a, 2, 4);
  Actor_SetAttachSlotState(a, 7, 4);  // no such slot
  EXPECT_EQ(a->facing[2].state, 4u);
  EXPECT_TRUE(Actor_IsNotFlag29(a));
  EXPECT_EQ(Actor_AttachExtraModel(a), 3);
  a->health = 0.0f;
  EXPECT_FALSE(a->IsAlive());
  // A running hit timer keeps a body alive at zero health: the same body was dead one step
  // earlier, before the timer was set to 0.2.
  a->hitTimer = 0.2f;
  EXPECT_TRUE(a->IsAlive());
}

// An AI body whose deciding facing slot leaves state 1 keeps looking where
// it looked: its look point becomes the look controller's target again,
// stamped now. Every case stores the new state.
TEST_F(ActorQueriesTest, AnAIBodyLeavingItsHeldLookRetakesItsLookTarget) {
  struct Case {
    bool aiBody;
    uint32_t slot0, slot1;  // states before
    uint32_t slot, state;
    bool nanLook;
    bool stamped;
  } cases[] = {
      {true, 1, 0, 0, 0, false, true},    // leaves 1
      {true, 0, 1, 2, 4, false, true},    // the first active slot decides
      {true, 1, 0, 0, 1, false, false},   // stays 1
      {true, 4, 1, 1, 0, false, false},   // the deciding slot is not in 1
      {false, 1, 0, 0, 0, false, false},  // a player's body
      {true, 1, 0, 0, 0, true, false},    // a NaN look is not taken
  };
  // One body serves all the rows, so the loop has to reset the flags, all three slots, the look
  // direction and the time stamp before each case.
  Actor* a = Make(408);
  a->animController = new CharAnimCtrl(a);
  LookAimCtrl* look = a->animController->lookAim = new LookAimCtrl(a->animController);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slot0 << c.slot1 << " -> " << c.slot << ":" << c.state);
    a->flags = c.aiBody ? kActorFlagAIBody : kActorFlagPlayerBody;
    // The deciding slot is the lowest one not in state 0 before the write. In the second row that
    // is slot 1, holding 1, while the write puts 4 into slot 2, and the look is still retaken. In
    // the fourth row slot 0 decides with state 4, so writing to slot 1 retakes nothing.
    a->facing[0].state = c.slot0;
    a->facing[1].state = c.slot1;
    a->facing[2].state = 0;
    look->lookDir = c.nanLook ? Vec3{NAN, 0, 1} : Vec3{1, 0, 0};
    // This value cannot be mistaken for a clock time, so finding it unchanged afterwards proves
    // that nothing was stamped.
    look->targetTime = -1e30f;
    Actor_SetAttachSlotState(a, c.slot, c.state);
    EXPECT_EQ(a->facing[c.slot].state, c.state);
    EXPECT_EQ(look->targetTime, c.stamped ? GameClock_Time() : -1e30f);
    if (!c.nanLook) {
      EXPECT_EQ(look->lookDir.x, 1.0f);
    }
  }
  // The test made this controller and frees it here. The pointer is cleared so that deleting the
  // body in TearDown does not meet freed memory.
  delete a->animController;
  a->animController = nullptr;
}

TEST_F(ActorQueriesTest, PointsOfATiltedBodyWithoutAModelFollowItsLocalAxis) {
  Actor* a = Make(407, Vec3{1, 2, 3});
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  const Matrix3 tilt{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
  a->SetTransform(Vec3{1, 2, 3}, tilt);
  // The tilt turns the body 0.5 rad about z, which makes this axis about (-0.479, 0.878, 0).
  // Heights are subtracted along it because y grows downwards. The eyes, 1.2 up, land near (1.575,
  // 0.947, 3) and not straight above the position.
  const Vec3 up = Matrix3_Column(a->GetOrientation(), 1);
  const Vec3 p = a->GetPosition();
  Vec3 eyes, target, marker;
  Actor_GetEyesPoint(a, &eyes, true);
  Actor_GetBodyTargetPoint(a, &target, false);
  Actor_GetTagMarkerPoint(a, &marker);
  for (int i = 0; i < 3; ++i) {
    const float pi[3] = {p.x, p.y, p.z}, ui[3] = {up.x, up.y, up.z};
    const float e[3] = {eyes.x, eyes.y, eyes.z}, t[3] = {target.x, target.y, target.z};
    const float mk[3] = {marker.x, marker.y, marker.z};
    EXPECT_NEAR(e[i], pi[i] - 1.2f * ui[i], 1e-5f);
    EXPECT_NEAR(t[i], pi[i] - 1.0f * ui[i], 1e-5f);
    EXPECT_NEAR(mk[i], e[i], 1e-6f);
  }
  Vec3 q{0, 0, 0};
  // With null as the first argument the 1.2 eye height still applies. Starting from x = 0 the tilt
  // gives 1.2 * 0.479, about 0.575.
  EXPECT_FLOAT_EQ(Actor_RaiseByModelHeightEyes(nullptr, tilt, &q), -1.2f * tilt.m[0][1]);
}

// Bodies stand at z = 10 along the ray from the origin down +z; the body
// target lies 1.0 above the ground point (y - 1).
TEST_F(ActorQueriesTest, TheNearRaySearch) {
  // The origin is at y = -1, level with the body target, so a body's distance from the ray is
  // simply its x.
  const Vec3 origin{0, -1, 0}, dir{0, 0, 1};
  uint32_t id = 0;
  float along = -1, off = -1;
  Actor* a = Make(410, Vec3{0.5f, 0, 10});
  a->aimRadiusInner = 0.5f;
  a->aimRadiusOuter = 1.0f;
  // The off-centre value is 0 up to the inner radius and then grows towards the outer one: at x =
  // 0.75 with radii 0.5 and 1.0 it is (0.75 - 0.5) / (1.0 - 0.5) = 0.5. The last two rows have no
  // positive width between the radii to divide by, and must still answer 0.
  struct Case {
    const char* name;
    float maxDistance;
    float x;
    float inner, outer;
    bool found;
    float offCentre;
  } cases[] = {
      {"maximum distance 0", 0.0f, 0.5f, 0.5f, 1.0f, false, 0},
      {"exactly the inner radius", 100.0f, 0.5f, 0.5f, 1.0f, true, 0.0f},
      {"between the radii", 100.0f, 0.75f, 0.5f, 1.0f, true, 0.5f},
      {"beyond the outer radius", 100.0f, 1.25f, 0.5f, 1.0f, false, 0},
      {"equal radii", 100.0f, 0.5f, 1.0f, 1.0f, true, 0.0f},
      {"outer below inner", 100.0f, 0.5f, 2.0f, 1.0f, true, 0.0f},
  };
  for (const Case& c : cases) {
    a->SetTransform(Vec3{c.x, 0, 10}, Matrix3_Identity());
    a->aimRadiusInner = c.inner;
    a->aimRadiusOuter = c.outer;
    // Starts as neither possible answer, because a failed search must write 999 into the id and
    // not just leave it alone.
    id = 0;
    off = -1;
    EXPECT_EQ(Actor_FindNearRay(origin, dir, c.maxDistance, 999, &id, &along, &off), c.found) << c.name;
    EXPECT_EQ(id, c.found ? 410u : 999u) << c.name;
    if (c.found) {
      EXPECT_NEAR(off, c.offCentre, 1e-5f) << c.name;
      EXPECT_NEAR(along, 10.0f, 1e-4f) << c.name;
    }
  }
  EXPECT_FALSE(Actor_FindNearRay(origin, dir, 100.0f, 410, nullptr, nullptr, nullptr));  // ignored
  // A tie: the body met first in the walk stays.
  a->SetTransform(Vec3{0, 0, 10}, Matrix3_Identity());
  Actor* b = Make(411, Vec3{0.1f, 0, 10});
  b->aimRadiusOuter = 1.0f;
  uint32_t first = 999;
  {
    // The order of the registry is looked up and not assumed to be the order of creation. The
    // enclosing block ends the walk before the search below makes its own.
    EntitySetListWalk walk(ActorRegistry(), true);
    while (void* m = walk.Next()) {
      // The set stores untyped pointers, so each must first become the type it was stored as and
      // then be cast down step by step. Casting straight to Actor could give a wrong address,
      // since a base need not lie at the start of the object.
      const uint32_t g = static_cast<Actor*>(static_cast<GameObject*>(static_cast<RuntimeObject*>(m)))->guid;
      if (g == 410 || g == 411) {
        first = g;
        break;
      }
    }
  }
  ASSERT_TRUE(Actor_FindNearRay(origin, dir, 100.0f, 999, &id, nullptr, nullptr));
  EXPECT_EQ(id, first);
  // Behind the origin nothing counts.
  EXPECT_FALSE(Actor_FindNearRay(Vec3{0, -1, 20}, dir, 100.0f, 999, &id, nullptr, nullptr));
}

TEST_F(ActorQueriesTest, CarriedBodiesAndTheirRelease) {
  Actor* carrier = Make(420, Vec3{5, 0, 0});
  Actor* held = Make(421, Vec3{1, 0, 0});
  held->heldState = 2;
  held->holderId = 420;
  EXPECT_FLOAT_EQ(held->GetPosition().x, 5.0f);  // at the carrier without a carry bone
  held->holderId = 499;                           // the carrier is gone
  EXPECT_FLOAT_EQ(held->GetPosition().x, 1.0f);
  // Without carrying or grabbing nothing changes.
  carrier->heldBodyId = 421;
  // Both carrying and grabbing are still 0, so the call must leave the link alone even though
  // heldBodyId names a body.
  Actor_ReleaseCarriedBody(carrier);
  EXPECT_EQ(carrier->heldBodyId, 421u);
  held->holderId = 420;
  carrier->carrying = 1;
  Actor_ReleaseCarriedBody(carrier);
  EXPECT_EQ(carrier->heldBodyId, 999u);
  EXPECT_EQ(carrier->carrying, 0);
  // With the holder cleared, the position read below is the body's own and no longer the
  // carrier's. The 5.0 therefore shows that the release really moved it there from x = 1.
  EXPECT_EQ(held->holderId, 999u);
  EXPECT_EQ(held->heldState, 4u);
  EXPECT_FLOAT_EQ(held->GetPosition().x, 5.0f);  // placed at the carrier
  // With heldBodyId 999 the holder's bytes and ids are still cleared.
  carrier->grabbing = 1;
  carrier->heldBodyId = 999;
  Actor_ReleaseCarriedBody(carrier);
  EXPECT_EQ(carrier->grabbing, 0);
  EXPECT_EQ(carrier->heldBodyId, 999u);
}

TEST_F(ActorQueriesTest, WeaponBusyByGroupStateChangeAndItems) {
  Actor* a = Make(430);
  EXPECT_FALSE(Actor_IsWeaponBusy(a));  // no holder
  int holder = 0;
  a->weaponHolder = reinterpret_cast<WeaponHolder*>(&holder);
  EXPECT_FALSE(Actor_IsWeaponBusy(a));
  // A pending change is enough by itself: the group state is 0 and both items are in state 3.
  weapons.pending = true;  // a change pending, no item in state 1 or 8
  EXPECT_TRUE(Actor_IsWeaponBusy(a));
  weapons.pending = false;
  // Not every group state other than 0 is busy: 4 is not, while 2 below is.
  weapons.state = 4;
  EXPECT_FALSE(Actor_IsWeaponBusy(a));
  weapons.state = 2;
  EXPECT_TRUE(Actor_IsWeaponBusy(a));
  weapons.state = 0;
  // The low four bits are ignored, so 0x85 reads as state 8. Only the second item is changed,
  // which shows that one busy item is enough.
  weapons.words[1] = 0x85;  // state 8
  EXPECT_TRUE(Actor_IsWeaponBusy(a));
  weapons.words[1] = 0x10;
  EXPECT_TRUE(Actor_IsWeaponBusy(a));
  // Without the group the items are not considered: the second one is still in state 1, yet the
  // body is not busy.
  weapons.hasGroup = false;
  EXPECT_FALSE(Actor_IsWeaponBusy(a));
  // The holder is the address of a local integer and must be gone from the body before the fixture
  // deletes it.
  a->weaponHolder = nullptr;
}

TEST_F(ActorQueriesTest, TeamByGameKind) {
  Actor* a = Make(431);
  a->faction = 0x55;
  a->playerId = 9;
  EXPECT_EQ(Actor_GetTeam(a), 0x55u);  // single player
  GameType_SetSinglePlayer(false);
  GameType_Set(2);
  GameType_ApplyFlags(2);
  EXPECT_EQ(Actor_GetTeam(a), 0x55u);  // co-op
  GameType_Set(5);
  GameType_ApplyFlags(5);
  EXPECT_EQ(Actor_GetTeam(a), 9u);  // free for all: every player a team
  GameType_Set(4);
  GameType_ApplyFlags(4);
  EXPECT_EQ(Actor_GetTeam(a), 0x55u);  // team game, no player record
  // Player 7 is in the player list on side 2. Player 9 was not, which is why the body's faction
  // was answered just before.
  a->playerId = 7;
  EXPECT_EQ(Actor_GetTeam(a), 2u);
  // Every adversarial type by the current game type: the side in the team
  // types, the player itself in the others.
  for (uint32_t type = 4; type <= 13; ++type) {
    GameType_Set(type);
    GameType_ApplyFlags(type);
    // Types 4, 6, 8 and 10 to 13 answer side 2 from the list; 5, 7 and 9 answer the player's own
    // id, 7.
    const bool teams = type == 4 || type == 6 || type == 8 || type >= 10;
    EXPECT_EQ(Actor_GetTeam(a), teams ? 2u : 7u) << type;
  }
}

// In the team types a body is the local player's opponent when both have
// a side in the player list and the sides differ; free for all every body
// is one; elsewhere only the AI's.
TEST_F(ActorQueriesTest, OpponentsOfTheLocalPlayerBySideAndGameType) {
  Actor* a = Make(432);
  // Players 1004 and 1005 are left out on purpose; the rows use them as a body and a local player
  // without a record.
  sides.sides = {{1000, 0}, {1001, 1}, {1002, 0}, {1003, 4}};
  struct Row {
    uint32_t type, local, body;
    bool ai, opponent;
  };
  // In a team type the AI flag does not make up for a missing record, as the row with 1004 shows.
  // In type 9 differing sides do not count: 1000 and 1001 are on sides 0 and 1, but only the AI
  // flag turns the answer to true.
  const Row rows[] = {
      {4, 1000, 1001, false, true},   {13, 1000, 1001, false, true},  {8, 1000, 1002, false, false},
      {12, 1000, 1003, false, true},  {4, 1000, 1004, true, false},  // no record of the body
      {6, 999, 1001, false, false},   // no local player
      {4, 1005, 1001, false, false},  // no record of the local player
      {5, 1000, 1002, false, true},   {7, 1000, 1002, false, true},   {9, 1000, 1001, false, false},
      {9, 1000, 1001, true, true},
  };
  GameType_SetSinglePlayer(false);
  for (const Row& r : rows) {
    GameType_Set(r.type);
    GameType_ApplyFlags(r.type);
    players.entity = r.local;
    a->playerId = r.body;
    // The flag is both set and cleared here because the same body is used for every row.
    a->flags = r.ai ? (a->flags | kActorFlagAIBody) : (a->flags & ~kActorFlagAIBody);
    EXPECT_EQ(Actor_IsOpponentOfLocalPlayer(a), r.opponent) << r.type << " " << r.local << " " << r.body;
  }
  a->flags &= ~kActorFlagAIBody;
  players.entity = 999;
}

TEST(ItemSetSnapshot, NestedSnapshotsFlushOnlyWithTheLast) {
  AvlMap map;
  AvlMap_Init(&map, true);
  int v = 0;
  for (uint32_t k = 1; k <= 3; ++k) AvlMap_Insert(&map, k, &v);
  AvlMapSnapshot outer, inner;
  AvlMapSnapshot_Take(&outer, &map);
  AvlMapSnapshot_Take(&inner, &map);
  // Two snapshots are alive, so the removal is only noted and the entry stays counted. Releasing
  // the inner one lowers the iteration count from 2 to 1, which is not yet enough to drop it.
  AvlMap_Remove(&map, 2);
  ItemSetSnapshot_Release(&inner);
  EXPECT_EQ(map.iterationCount, 1u);
  EXPECT_EQ(map.count, 3);  // deferred while the outer one lives
  // The last release brings the iteration count to 0 and carries out the waiting removal, so the
  // count falls from 3 to 2.
  ItemSetSnapshot_Release(&outer);
  EXPECT_EQ(map.iterationCount, 0u);
  EXPECT_EQ(map.count, 2);
  EXPECT_EQ(AvlMap_Find(&map, 2), nullptr);
  AvlMap_Destroy(&map);
}

}  // namespace

namespace {

// A weapon in hand with a hand mode and a sight.
class HandWeapons : public GameWeaponsSlots, public GameWeaponsItemState, public GameWeaponsItemBodies {
 public:
  uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t slot) override { return slot == kWeaponGroupWeapon ? 77 : 0; }
  int32_t WeaponItem_HandMode(WeaponHolder*, uint32_t) override { return mode; }
  void WeaponItem_SetHandMode(WeaponHolder*, uint32_t, int32_t m) override { mode = m; }
  uint32_t WeaponItem_SubObjectEvents(WeaponHolder*, uint32_t) override { return sub; }
  // Keeps the last state asked for. The tests put 0 here beforehand, so a 0 left afterwards means
  // no sight state other than 0 was set.
  bool Sight_SetState(WeaponHolder*, uint32_t, int32_t state, int32_t) override {
    sight = state;
    return true;
  }
  int32_t mode = 1, sight = 0;
  uint32_t sub = 0;
};

class ModelBody : public Actor {
 public:
  // EntityCore is a virtual base, so the most derived class has to construct it. The arguments
  // Actor would pass to it are ignored here, and the class id and guid must be given again.
  explicit ModelBody(uint32_t guid) : EntityCore(kActorClassId, guid), Actor(guid) {}
  ObjectModel* GetModelInstance() override { return &model; }
  ObjectModel model{0};
};

TEST(ActorAnimEvents, FlagBit12HandModeAndSightFollowTheEvents) {
  ActorSets_Init();
  HandWeapons weapons;
  GameWeaponsSlots_Install(&weapons);
  GameWeaponsItemState_Install(&weapons);
  ModelBody* a = new ModelBody(490);
  int holder = 0;
  a->weaponHolder = reinterpret_cast<WeaponHolder*>(&holder);
  // Both bits go in together, and the following call with 0 must undo both effects: the flag is
  // cleared and the hand mode returns from 2 to 1.
  UpdateWeaponAnimFlags(a, 0x400u | 0x40000u);
  EXPECT_NE(a->flags & kActorFlagAltAnimKey, 0u);
  EXPECT_EQ(weapons.mode, 2);
  UpdateWeaponAnimFlags(a, 0);
  EXPECT_EQ(a->flags & kActorFlagAltAnimKey, 0u);
  EXPECT_EQ(weapons.mode, 1);
  // The second row combines the bits of the first and third and still gives 17, so 17 takes
  // precedence over 16. The last row's bit sets no sight state at all.
  const struct {
    uint32_t events;
    int32_t sight;
  } sights[] = {{0x4000000u, 17}, {0x4200000u, 17}, {0x200000u, 16}, {0x100000u, 15}, {0x80000u, 0}};
  for (const auto& c : sights) {
    weapons.sight = 0;
    weapons.sub = c.events;
    // The events argument is 0, so the sight state can only come from the event word that the item
    // reports through the fake.
    UpdateWeaponAnimFlags(a, 0);
    EXPECT_EQ(weapons.sight, c.sight) << std::hex << c.events;
  }
  // The holder is a local integer, so it is detached before the body is deleted. The fake is a
  // local too, and its services are cleared before it goes out of scope.
  a->weaponHolder = nullptr;
  delete a;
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

}  // namespace

namespace {

TEST(LookDirection, TurnsTowardsTheCameraByAtMostTheStep) {
  const Matrix3 frame = Matrix3_Identity();
  // All three are unit vectors, and down has a positive y because y grows downwards.
  const Vec3 ahead{0, 0, 1}, right{1, 0, 0}, down{0, 0.6f, 0.8f};
  // Already looking where the camera looks: unchanged, down stays down.
  Vec3 d = LookDirection_Turn(down, down, down, frame, 0.1f);
  EXPECT_NEAR(d.y, 0.6f, 1e-5f);
  EXPECT_NEAR(d.z, 0.8f, 1e-5f);
  // A quarter turn to the right in steps of 0.5 rad.
  d = LookDirection_Turn(ahead, right, right, frame, 0.5f);
  EXPECT_NEAR(std::atan2(d.x, d.z), 0.5f, 1e-5f);
  // The step of 10 rad is far more than the quarter turn of about 1.571 rad that is left. The
  // direction must stop at the camera's and not swing past it.
  d = LookDirection_Turn(ahead, right, right, frame, 10.0f);
  EXPECT_NEAR(d.x, 1.0f, 1e-5f);
  // The rest-to-current turn carries the direction along first.
  d = LookDirection_Turn(ahead, right, ahead, frame, 0.0f);
  // The step is 0, so this whole quarter turn comes from carrying the direction along and none of
  // it from turning towards the camera.
  EXPECT_NEAR(d.x, 1.0f, 1e-5f);
}

}  // namespace

namespace {

class ReadyWeapons : public GameWeaponsSlots, public GameWeaponsItemState {
 public:
  uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t slot) override { return slot == kWeaponGroupWeapon ? 5 : 0; }
  void WeaponItem_GetState(WeaponHolder*, uint32_t, int32_t) override { ++readied; }
  // Answers the number of polls so far, so the first poll already gives a value other than 0.
  int32_t WeaponItem_PollState(WeaponHolder*, uint32_t, int32_t) override { return ++polled; }
  int readied = 0, polled = 0;
};

TEST(ActorActivation, ActiveFlagAndTheWeaponInHand) {
  ActorSets_Init();
  ReadyWeapons weapons;
  GameWeaponsSlots_Install(&weapons);
  GameWeaponsItemState_Install(&weapons);
  Actor* a = new Actor(495);
  int holder = 0;
  a->weaponHolder = reinterpret_cast<WeaponHolder*>(&holder);
  // Enabling sets the active bit 0x20 and asks the weapon in hand for its state exactly once.
  a->EnableUpdates();
  EXPECT_EQ(a->activeFlags & 0x20, 0x20);
  EXPECT_EQ(weapons.readied, 1);
  // Disabling clears the same bit, polls the weapon once and also records the suppression of
  // updates in a separate field.
  a->DisableUpdates();
  EXPECT_EQ(a->activeFlags & 0x20, 0);
  EXPECT_EQ(weapons.polled, 1);
  EXPECT_NE(a->suppression & kPlacedSuppressUpdates, 0);
  a->weaponHolder = nullptr;
  delete a;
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

}  // namespace
