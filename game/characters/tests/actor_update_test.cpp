/*
 * Drives a body through its frame update, its messages and its stance, look and movement calls,
 * then checks the fields they leave and the calls they make on other services. The fixture gives
 * each test a clock with a fixed step of 0.1 s, so that timers, turn rates and ramps come out as
 * exact numbers. Small recorders are installed as services before the call under test and keep
 * what was asked of them. Services, clock and game type are shared by the whole program, so
 * whatever a test changes has to be put back by the fixture or by the test itself.
 */
#include <cstring>
#include <vector>

#include "animation/services/engine_entity_service.h"
#include "entity/placed/transform_history.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include <cmath>

#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_movement.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_messages.h"
#include "game/characters/actor/actor_message_effects.h"
#include "game/characters/shared/message_checks.h"
#include "game/characters/actor/actor_update.h"
#include "game/characters/character/character_messages.h"
#include "animation/services/game_weapons_hands.h"
#include "game/flow/game_message_kinds.h"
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
#include "animation/character/char_anim_ctrl.h"
#include "entity/core/entity_set.h"
#include "animation/model/model_instance.h"
#include "foundation/math/quat.h"
#include "animation/services/camera_service.h"
#include "animation/character/look_aim_ctrl.h"
#include "game/characters/moves/actor_moves.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "network/base/net_game.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "tools/testsupport/player_seams.h"

namespace {
// A network that keeps what the bodies send to other machines.
struct KeepTransport : public NetRouteHooks {
  bool HasOtherMachines() override { return true; }
  // Keeps the type alone: neither the pointer nor the payload is stored, so a test can read the
  // list after the message is gone. True reports the message as sent.
  bool Send(const NetMessage* m) override {
    types.push_back(m->type);
    return true;
  }
  std::vector<uint16_t> types;
};

// Team calls and hit indicators are counted apart, so a test can tell which of the two a message
// caused.
struct CountingHud : public HudAnswers {
  void TeamCall_Post(bool, bool, uint32_t) override { ++calls; }
  void HitIndicator_Raise() override { ++indicators; }
  int calls = 0;
  int indicators = 0;
};

// One object serves three services. The controller it hands out is its own address under another
// type, good for a null test and as an identity, and its methods ignore the controller passed back
// to them.
struct BlockRecorder : public GamePlayerLocal, public GamePlayerControllers, public GamePlayerBodyControl {
  PlayerController* LocalPlayer_Controller() override { return reinterpret_cast<PlayerController*>(this); }
  bool IsLocalPlayerEntity(uint32_t id) override { return id == local; }
  uint32_t LocalPlayerEntityId() override { return local; }
  void Controller_SetActionBlocked(PlayerController*, uint32_t slot, bool blocked) override {
    // The flag picks the list, and each list keeps the order of the calls, so comparing it with an
    // expected vector checks the order as well as the slots.
    blocked ? set.push_back(slot) : cleared.push_back(slot);
  }
  // None of the bodies made here has id 999, so no body counts as the local player's until a test
  // sets this.
  uint32_t local = 999;
  std::vector<uint32_t> set, cleared;
};

// Keeps the keys in the order they fire, repeats included, so a trigger fired twice would show up
// as an extra entry.
struct TriggerRecorder : public EngineEntityService {
  void ActionTrigger_FireByKey(uint32_t key) override { keys.push_back(key); }
  std::vector<uint32_t> keys;
};

// RecordStep has no object to write to, so its list is global and outlives a test. Clear it before
// setting the trace.
std::vector<int> g_steps;
void RecordStep(Actor*, int step) { g_steps.push_back(step); }

// Gives each test a running clock and an empty scenery list. Weapon services are not among the
// things TearDown puts back, so a test that installs them has to uninstall them at its own end.
class ActorFrameTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    Time_Init();
    // One frame is ended here so that the first update of a test already sees a step of 0.1 s. A
    // test that needs another step calls Frame again.
    Frame(0.1f);
    // The scenery list is shared by the program, and a test that counts its entries relies on
    // starting from none.
    SceneryInteractions_Clear();
  }
  // Runs after the test body has returned, when the recorders on its stack no longer exist. Their
  // pointers are therefore replaced before the base class tears down the rest.
  void TearDown() override {
    Time_SetFixedStep(0.0f);
    // The crush test leaves the clock paused, and a paused clock would give the next test a step
    // of zero.
    Time_SetPaused(false);
    NetMessage_SetRouteHooks(nullptr);
    HudAnswers_Install(nullptr);
    PlayerSeams_Reset();
    EngineEntityService_Install(nullptr);
    Actor_SetUpdateStepTrace(nullptr);
    // The death notice test ends with game type 4 and its flags set. Type, flags and the single
    // player switch are three separate settings, so all three go back.
    GameType_Set(kGameTypeCampaign);
    GameType_ApplyFlags(kGameTypeCampaign);
    GameType_SetSinglePlayer(true);
    CharactersTest::TearDown();
  }
  // Sets the step and ends the frame, which makes the new step the current one. A failed ASSERT
  // returns from this function and not from the test that called it.
  static void Frame(float dt) {
    ASSERT_TRUE(Time_SetFixedStep(dt));
    Time_EndFrame();
  }
};
}  // namespace

// A body that starts dead stands its model where it lies; its corpse joins
// the corpse set, unless it was placed where it fell, when it leaves the
// update set to lie as a ragdoll.
TEST_F(ActorFrameTest, ADeadBodyStartsAsACorpseOrAsARagdollWhenPlaced) {
  // The two rows differ in corpsePlaced alone, so the different result in the corpse set comes
  // from that field.
  struct Row { uint8_t placed; bool inCorpseSet; } rows[] = {{0, true}, {1, false}};
  EntityGuid guid = 9530;
  for (const Row& r : rows) {
    Actor* a = Keep(new Actor(guid++));
    // Actor_Start decides how the body begins from the state it finds, so health, states and
    // placement are all filled in before the call.
    a->health = 0.0f;
    a->ownState = a->inheritedState = 1;
    a->corpsePlaced = r.placed;
    a->animController = new CharAnimCtrl(a);
    a->animController->model = ModelInstance_Construct(0);
    ASSERT_NE(a->animController->model, nullptr);
    // The qualified name runs the base class version directly, without virtual dispatch to an
    // override.
    a->GameEntityBody::SetTransform(Vec3{3, 0, 4}, Matrix3_Identity());
    Actor_Start(a);
    EXPECT_EQ(EntitySet_FindRuntimeAny(CorpseSet(), a->guid) == a, r.inCorpseSet) << int(r.placed);
    // Both kinds of dead body end up outside the update set. What tells them apart is the corpse
    // set checked above.
    EXPECT_EQ(a->runtimeFlags & kRuntimeInUpdateSet, 0u) << int(r.placed);
    EXPECT_EQ(a->animController->model->position.x, 3.0f) << int(r.placed);
    // The stamp has to be that of the current frame: the model was placed during the start and not
    // left for a later update.
    EXPECT_EQ(a->animController->model->lastEventFrame, FrameClock_Get().frameCounter);
  }
}

// Three steps of 0.1 s take 0.3 down to a rounding remainder and not to an exact zero, hence the
// small tolerance. The fourth update has to end on exactly zero, without going negative.
TEST_F(ActorFrameTest, ShotTimerRunsOutAndADeadBodysClearsAtOnce) {
  Actor* a = Keep(new Actor(9200));
  a->health = 100.0f;
  a->shotTimer = 0.3f;
  for (int i = 0; i < 3; ++i) Actor_Update(a);
  EXPECT_GE(a->shotTimer, 0.0f);
  EXPECT_LT(a->shotTimer, 1e-5f);
  Actor_Update(a);
  EXPECT_EQ(a->shotTimer, 0.0f);

  Actor* dead = Keep(new Actor(9201));
  dead->health = 0.0f;
  dead->shotTimer = 0.3f;
  // A single step of 0.1 s would leave 0.2 on the timer, so zero after one update shows that it
  // was cleared and not counted down.
  Actor_Update(dead);
  EXPECT_EQ(dead->shotTimer, 0.0f);
}

// The limit itself, 0.7, still keeps the weapons; 0.71 drops them.
TEST_F(ActorFrameTest, CrushDropsWeaponsOnlyAboveTheLimit) {
  // With the clock paused the step is zero, so the update cannot add to crushTime and each row is
  // compared with the limit exactly as written. The pause shows in the step once the frame has
  // ended.
  Time_SetPaused(true);
  Time_EndFrame();
  ASSERT_EQ(GameClock_Step(), 0.0f);
  struct Row { float crush; uint8_t dropped; } rows[] = {{0.7f, 0}, {0.71f, 1}};
  for (const Row& r : rows) {
    Actor* a = Keep(new Actor(9210));
    a->ragdollLatched = 1;
    a->crushTime = r.crush;
    Actor_Update(a);
    EXPECT_EQ(a->weaponsDropped, r.dropped) << r.crush;
  }
}

// Each update appends one entry: the model's position in the first three numbers, and a fourth
// that follows the speed mode, 9 for mode 2 and 1 for mode 0.
TEST_F(ActorFrameTest, SceneryEntriesBySpeedModeAndTheFullList) {
  ObjectModel* running = new ObjectModel(1);
  running->position = Vec3{1, 2, 3};
  Actor* a = Keep(new Actor(9220));
  a->renderModel.modelInstance = running;
  a->speedMode = 2;
  Actor_Update(a);
  SceneryInteractionList* list = SceneryInteractions_Get();
  ASSERT_EQ(list->count.load(), 1u);
  EXPECT_EQ(list->entries[0][0], 1.0f);
  EXPECT_EQ(list->entries[0][3], 9.0f);
  a->speedMode = 0;
  Actor_Update(a);
  EXPECT_EQ(list->entries[1][3], 1.0f);

  // With 128 entries counted the list is full. The update still raises the count to 129 but writes
  // nothing over the last entry, whose marker of -5 survives. The count can therefore exceed the
  // number of entries stored, which matters to code that loops up to it.
  list->count.store(128);
  list->entries[127][3] = -5.0f;
  Actor_Update(a);
  EXPECT_EQ(list->count.load(), 129u);
  EXPECT_EQ(list->entries[127][3], -5.0f);
  // The model is taken off the body before it is deleted, so that the body never holds a freed
  // pointer.
  a->renderModel.modelInstance = nullptr;
  delete running;
}

// With a step as long as the time constant, 0.2 s, one update closes the whole gap: the low value
// lands on the smaller sample, 40, and the high value on the larger, 70.
TEST_F(ActorFrameTest, SmoothingWithTheTimeConstantReachesTheRingAtOnce) {
  Frame(0.2f);
  Actor* a = Keep(new Actor(9230));
  // A reset fills the ring with 100, so both samples are written afterwards. Leaving one out would
  // make 100 the maximum.
  ASSERT_TRUE(SampleRing_Reset(&a->sampleRing, 2, 10.0f));
  a->sampleRing.samples[0] = 40.0f;
  a->sampleRing.samples[1] = 70.0f;
  Actor_UpdateSampleSmoothing(a);
  EXPECT_FLOAT_EQ(a->sampleLow, 40.0f);
  EXPECT_FLOAT_EQ(a->sampleHigh, 70.0f);
}

TEST_F(ActorFrameTest, DeathNoticeOnceAndOnAClientOnlyOutsideAdversarialGames) {
  KeepTransport net;
  NetMessage_SetRouteHooks(&net);
  // A host posts in both of its game types. A client posts in type 0 and stays silent in type 4,
  // so the game type matters to clients alone.
  struct Row { bool host; uint32_t type; bool posted; } rows[] = {
      {true, kGameTypeCampaign, true}, {false, 0, true}, {false, 4, false}, {true, 4, true}};
  for (const Row& r : rows) {
    net.types.clear();
    NetGame_Get()->host = r.host;
    // These settings persist between rows, so each row sets all of them before its body is
    // updated.
    GameType_SetSinglePlayer(r.type == kGameTypeCampaign);
    GameType_Set(r.type);
    GameType_ApplyFlags(r.type);
    Actor* a = Keep(new Actor(9240));
    a->flags |= kActorFlagPlayerControlled;
    a->health = 0.0f;
    Actor_Update(a);
    // The second update finds the same dead body again and must add nothing: the expected count is
    // one and not two.
    Actor_Update(a);
    EXPECT_EQ(net.types.size(), r.posted ? 1u : 0u) << r.type << r.host;
    if (r.posted && !net.types.empty()) {
      EXPECT_EQ(net.types[0], kActorDeathNoticeType);
    }
  }
}

// Makes the body the local player's, under player control and with a model, so that the steps
// depending on those conditions run too.
TEST_F(ActorFrameTest, LocalPlayersBodyRunsItsStepsInOrder) {
  BlockRecorder player;
  player.local = 9250;
  GamePlayerLocal_Install(&player);
  GamePlayerControllers_Install(&player);
  GamePlayerBodyControl_Install(&player);
  Actor* a = Keep(new Actor(9250));
  a->flags |= kActorFlagPlayerControlled;
  a->renderModel.modelInstance = new ObjectModel(1);
  g_steps.clear();
  Actor_SetUpdateStepTrace(&RecordStep);
  Actor_Update(a);
  // The gaps, such as 9 to 12, 17 and 27 to 30, are steps this body does not report. The
  // comparison covers order as well as content, so moving, adding or dropping a traced step fails
  // here.
  const std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 18, 19, 20, 21, 22, 24, 26, 31, 32, 33, 34};
  EXPECT_EQ(g_steps, expected);
  delete a->renderModel.modelInstance;
  a->renderModel.modelInstance = nullptr;
}

// ---- messages ----------------------------------------------------------------------------------

TEST_F(ActorFrameTest, RagdolledBodyTakesOnlyTheCarryMoves) {
  // The answer is the only sign of what happened to a move here: true means it was dropped at
  // once, false that it went on to the base.
  Actor* a = Keep(new Actor(9300));
  a->ragdollLatched = 1;
  struct Row { const char* move; bool passed; } rows[] = {
      {"Corvane_Move_Dropped", true}, {"Corvane_Move_Grabbed", true}, {"Corvane_Move_Vault", false}};
  for (const Row& r : rows) {
    const uint32_t words[2] = {NameHash_Compute(r.move), 0};
    // A move passed on reaches the base, which has no move to start (false);
    // a dropped one is answered at once.
    EXPECT_EQ(Actor_HandleMessage(a, Msg(186, a->guid, words, sizeof words)), !r.passed) << r.move;
  }
  // Flag bit 17 drops every move of a body that is not ragdolled.
  a->ragdollLatched = 0;
  a->flags |= 1u << 17;
  // The fourth word is the vehicle's id. It reaches spawnVehicleId when the move is accepted, so a
  // value still at 999 shows that the message was dropped before its payload was used.
  const uint32_t idle[4] = {NameHash_Compute("Corvane_Move_VehiclePassengerIdle"), 0, 0, 77};
  EXPECT_TRUE(Actor_HandleMessage(a, Msg(186, a->guid, idle, sizeof idle)));
  EXPECT_EQ(a->spawnVehicleId, 999u);
  // The same message is sent again with the bit cleared. Now 77 arrives, which shows that the flag
  // alone had held it back.
  a->flags &= ~(1u << 17);
  Actor_HandleMessage(a, Msg(186, a->guid, idle, sizeof idle));
  EXPECT_EQ(a->spawnVehicleId, 77u);
}

TEST_F(ActorFrameTest, StanceMessageIgnoresNoneAndTheCurrentStance) {
  Actor* a = Keep(new Actor(9310));
  uint8_t p[13] = {};
  const uint32_t weapon = 4;
  // Builds the 13 byte payload: the weapon at byte 0, the stance at byte 4 and a one at byte 9.
  // The buffer is shared between calls, and each call rewrites the same fields.
  auto send = [&](uint32_t stance) {
    std::memcpy(p, &weapon, 4);
    std::memcpy(p + 4, &stance, 4);
    p[9] = 1;
    Actor_HandleMessage(a, Msg(kGameMsgStance, a->guid, p, sizeof p));
  };
  // A fresh body has stance 2 and previous stance 4. Neither 4 (none) nor 2 (the current one) may
  // touch the previous stance. Sending 0 then moves 2 into it.
  send(4);
  EXPECT_EQ(a->stance, 2u);
  EXPECT_EQ(a->prevStance, 4u);
  send(2);
  EXPECT_EQ(a->prevStance, 4u);
  send(0);
  EXPECT_EQ(a->stance, 0u);
  EXPECT_EQ(a->prevStance, 2u);
  // Twelve bytes are one short: dropped whole.
  const uint32_t prone[3] = {4, 1, 0x0100};
  // On a little-endian machine the third word puts a one in byte 9, just as send does. The message
  // asks for stance 1 and is wrong in its length alone, 12 bytes where 13 are needed.
  Actor_HandleMessage(a, Msg(kGameMsgStance, a->guid, prone, sizeof prone));
  EXPECT_EQ(a->stance, 0u);
}

TEST_F(ActorFrameTest, BlockMaskSetsBitsZeroAndSeventyNineOnly) {
  BlockRecorder player;
  player.local = 9320;
  GamePlayerLocal_Install(&player);
  GamePlayerControllers_Install(&player);
  GamePlayerBodyControl_Install(&player);
  Actor* a = Keep(new Actor(9320));
  // The first word is not part of the mask. Bit 0 of the second word is slot 0, and bit 15 of the
  // fourth is slot 64 + 15 = 79.
  const uint32_t mask[4] = {0, 1u, 0, 1u << 15};
  Actor_HandleMessage(a, Msg(kGameMsgBlockActions, a->guid, mask, sizeof mask));
  EXPECT_EQ(player.set, (std::vector<uint32_t>{0, 79}));
  Actor_HandleMessage(a, Msg(kGameMsgUnblockActions, a->guid, mask, sizeof mask));
  EXPECT_EQ(player.cleared, (std::vector<uint32_t>{0, 79}));
  // From a machine that is not the host: refused.
  player.set.clear();
  // The host is now machine 1 while the message comes from machine 5. The list was cleared first,
  // so the slots from the accepted message cannot hide a refusal.
  NetGame_Get()->hostPlayerId = 1;
  Actor_HandleMessage(a, Msg(kGameMsgBlockActions, a->guid, mask, sizeof mask, 5));
  EXPECT_TRUE(player.set.empty());
}

TEST_F(ActorFrameTest, TeamCallAtMostOncePerFiveSecondsUnlessForced) {
  CountingHud hud;
  HudAnswers_Install(&hud);
  Actor* a = Keep(new Actor(9330));
  uint8_t call[12] = {};
  Actor_HandleMessage(a, Msg(kGameMsgTeamCall, a->guid, call, sizeof call));
  // No frame ends between the two calls, so the five seconds have not begun to run and the second
  // call is swallowed.
  Actor_HandleMessage(a, Msg(kGameMsgTeamCall, a->guid, call, sizeof call));
  EXPECT_EQ(hud.calls, 1);
  // Byte 1 of the payload forces the call through, however much of the wait is left.
  call[1] = 1;
  Actor_HandleMessage(a, Msg(kGameMsgTeamCall, a->guid, call, sizeof call));
  EXPECT_EQ(hud.calls, 2);
  call[1] = 0;
  // Setting the timer to zero takes the place of waiting five seconds. The unforced call then goes
  // out again.
  a->teamCallTimer = 0.0f;
  Actor_HandleMessage(a, Msg(kGameMsgTeamCall, a->guid, call, sizeof call));
  EXPECT_EQ(hud.calls, 3);
}

TEST_F(ActorFrameTest, RespawnFromIncapacitatedStandsAndPlacesTheBody) {
  Actor* a = Keep(new Actor(9340));
  a->flags |= kActorFlagPlayerBody;
  // Stance 3 is the incapacitated one. Entering it raises the state of the third facing slot to 4,
  // and the respawn has to bring that back to zero along with the stance.
  Actor_SetStance(a, 3, true);
  ASSERT_EQ(a->stance, 3u);
  EXPECT_EQ(a->facing[2].state, 4u);
  // Three numbers of position, then a quaternion with w last. This one stands for no rotation once
  // its length is brought to 1, so the first element of the orientation has to be 1.
  const float p[7] = {4, 5, 6, 0, 0, 0, 2};  // a quaternion of length 2
  Actor_HandleMessage(a, Msg(kGameMsgRespawnPlace, a->guid, p, sizeof p));
  EXPECT_EQ(a->stance, 0u);
  EXPECT_EQ(a->facing[2].state, 0u);
  EXPECT_EQ(a->GetPosition().x, 4.0f);
  EXPECT_FLOAT_EQ(a->GetOrientation().m[0][0], 1.0f);
  ASSERT_NE(a->physicsHandle, nullptr);
  EXPECT_EQ(a->physicsHandle->body->collisionCategories, kPlayerBodyCategory);
  // A non-finite transform is refused whole.
  const float bad[7] = {1e38f * 10.0f, 0, 0, 0, 0, 0, 1};
  // 1e38 times 10 overflows a float to infinity. The position keeps the 4 from the accepted
  // message, and the zeros that came with the infinity are not applied either.
  Actor_HandleMessage(a, Msg(kGameMsgRespawnPlace, a->guid, bad, sizeof bad));
  EXPECT_EQ(a->GetPosition().x, 4.0f);
}

// Owners are players and senders machines: the body's owner is player
// 1001, whom machine 2 brought; machine 3 brought player 1002; machine 1 is
// the host's number on this machine's table (its hostPlayerId).
TEST_F(ActorFrameTest, SendersByMessageType) {
  Actor* a = Keep(new Actor(9350));
  NetGame* game = NetGame_Get();
  // This test changes the shared network table, so it keeps a copy and puts the changed fields
  // back at the end.
  const NetGame saved = *game;
  game->networked = game->host = true;
  game->hostPlayerId = 1;
  // Gives the body to player 1001 and every other entity to player 1000, which keeps the owner of
  // 9350 apart from the owners of other entities.
  game->ownerOf = [](uint32_t guid) { return guid == 9350 ? 1001u : 1000u; };
  for (uint32_t m : {2u, 3u}) {
    game->machines[m].inUse = true;
    // Works out to player 1001 for machine 2 and player 1002 for machine 3, so the owner's machine
    // is 2.
    game->machines[m].players[0] = 999 + m;
    game->machines[m].playerCount = 1;
  }
  const uint32_t word = 55;
  struct Row { uint16_t type; uint32_t sender; bool applied; } rows[] = {
      {kGameMsgDismountClip, 1, true}, {kGameMsgDismountClip, 2, false}, {kGameMsgDismountClip, 3, false},  // host only
      {kGameMsgCorpseClaim, 3, true},                                         // any member
      {kGameMsgEmerge, 1, true}, {kGameMsgEmerge, 2, true}, {kGameMsgEmerge, 3, false}};  // host or owner
  // Each message type leaves its mark in a different field: a net value, the claim or a request
  // flag. All three are reset per row, so a mark left by the row before cannot count as this
  // one's.
  for (const Row& r : rows) {
    a->netValues[0] = 0;
    a->claimId = 999;
    a->reqFlagA = 0;
    Actor_HandleMessage(a, Msg(r.type, a->guid, &word, sizeof word, r.sender));
    const bool applied = a->netValues[0] == 55 || a->claimId == 55 || a->reqFlagA == 1;
    EXPECT_EQ(applied, r.applied) << r.type << " from " << r.sender;
  }
  // The checks themselves, for each rule: the owner's machine, another
  // member's, the host's and this machine's own; a message about another
  // entity (a near miss's shooter, owned by the host's player) only from
  // the host or that entity's owner.
  struct Check { CharMsgSender rule; uint32_t sender; bool taken; } checks[] = {
      {kCharMsgHostOrOwner, 2, true}, {kCharMsgHostOrOwner, 3, false}, {kCharMsgHostOrOwner, 1, true},
      {kCharMsgHostOrOwner, kNetMachineLocal, true}, {kCharMsgHost, 2, false}, {kCharMsgHost, 3, false},
      {kCharMsgHost, 1, true}, {kCharMsgAnyone, 3, true}};
  // The payload has exactly the four bytes asked for, so a refusal here can only come from the
  // sender rule.
  for (const Check& c : checks)
    EXPECT_EQ(CharMsg_Accept(Msg(kGameMsgEmerge, 9350, &word, 4, c.sender), 9350, 4, c.rule, "body"), c.taken)
        << int(c.rule) << " from " << c.sender;
  // The third argument names the entity spoken about, and its owner is the one who counts. Machine
  // 2 owns 9350 and may therefore tell body 9351 about it, while machine 3 may not.
  EXPECT_TRUE(CharMsg_FromHostOrOwnerOf(Msg(kGameMsgNearMiss, 9351, &word, 4, 2), 9351, 9350, "body"));
  EXPECT_FALSE(CharMsg_FromHostOrOwnerOf(Msg(kGameMsgNearMiss, 9351, &word, 4, 3), 9351, 9350, "body"));
  EXPECT_TRUE(CharMsg_FromHostOrOwnerOf(Msg(kGameMsgNearMiss, 9351, &word, 4, 1), 9351, 9350, "body"));
  // The two ids are swapped: machine 2 now speaks about 9351, which it does not own. Owning the
  // receiving body is not enough.
  EXPECT_FALSE(CharMsg_FromHostOrOwnerOf(Msg(kGameMsgNearMiss, 9350, &word, 4, 2), 9350, 9351, "body"));
  // Only the two machine entries, the flags, the host number and the owner function were changed,
  // so these are what goes back. Without this the owner function would keep answering for later
  // tests.
  for (uint32_t m : {2u, 3u}) game->machines[m] = saved.machines[m];
  game->networked = saved.networked;
  game->host = saved.host;
  game->hostPlayerId = saved.hostPlayerId;
  game->ownerOf = saved.ownerOf;
}

// The sender rule of every type the two handlers take from other
// machines, and the least payload of the types read at fixed offsets.
TEST(CharacterMessageRules, EveryListedTypeHasItsSenderAndLength) {
  // Pairs a message type with the rule the body's handler applies to its sender. The loop below
  // checks the rows listed, so a newly handled type is covered once it has a row.
  struct Rule { uint32_t type; CharMsgSender sender; } body[] = {
      // Grants, blocks, forced aim, heart reset, seats, records, respawn:
      // from the host; so is the down state, whose damage the host applies.
      {kGameMsgBlockActions, kCharMsgHost}, {kGameMsgUnblockActions, kCharMsgHost}, {kGameMsgLookAt, kCharMsgHost},
      {kGameMsgClearLookAt, kCharMsgHost}, {kGameMsgGrantItem, kCharMsgHost}, {kGameMsgHeartRateRest, kCharMsgHost},
      {kGameMsgDismountClip, kCharMsgHost}, {kGameMsgVehicleDoor, kCharMsgHost}, {kGameMsgDismountMoves, kCharMsgHost},
      {kGameMsgDismountSideJump, kCharMsgHost}, {kGameMsgTankCommanderSetup, kCharMsgHost},
      {kGameMsgShotSummary, kCharMsgHost}, {kGameMsgRespawnPlace, kCharMsgHost}, {kGameMsgIncapacitate, kCharMsgHost},
      // Sounds, team calls, sound stops, claims, revive end: any member
      // (the near miss and the bullet camera's placement check the shooter
      // they name in their handlers).
      {kGameMsgReviveDone, kCharMsgAnyone}, {kGameMsgPlaySound, kCharMsgAnyone}, {kGameMsgNearMiss, kCharMsgAnyone},
      {kGameMsgCorpseClaim, kCharMsgAnyone}, {kGameMsgDeathNotice, kCharMsgAnyone}, {kGameMsgTeamCall, kCharMsgAnyone},
      {184, kCharMsgAnyone},
      // The rest: the host or the body's owner.
      {2, kCharMsgHostOrOwner}, {4, kCharMsgHostOrOwner}, {140, kCharMsgHostOrOwner}, {152, kCharMsgHostOrOwner},
      {186, kCharMsgHostOrOwner}, {kGameMsgStance, kCharMsgHostOrOwner}, {kGameMsgTakeItem, kCharMsgHostOrOwner},
      {kGameMsgStowItem, kCharMsgHostOrOwner}, {kGameMsgEmerge, kCharMsgHostOrOwner},
      {kGameMsgUnemerge, kCharMsgHostOrOwner}, {kGameMsgReviveGetUp, kCharMsgHostOrOwner},
      {kGameMsgLookBlend, kCharMsgHostOrOwner}, {kGameMsgItemSubState, kCharMsgHostOrOwner},
      {kGameMsgItemRequest, kCharMsgHostOrOwner}, {kGameMsgItemAction, kCharMsgHostOrOwner},
      {kGameMsgItemUse, kCharMsgHostOrOwner}, {kGameMsgItemFire, kCharMsgHostOrOwner},
      {kGameMsgScopeGlint, kCharMsgHostOrOwner}, {kGameMsgPickupTaken, kCharMsgHostOrOwner},
      {kGameMsgFacialAnim, kCharMsgHostOrOwner}, {kGameMsgKilledInVehicle, kCharMsgHostOrOwner},
      {kGameMsgOtherItem, kCharMsgHostOrOwner}, {kGameMsgAmmoResyncA, kCharMsgHostOrOwner},
      {kGameMsgAmmoResyncB, kCharMsgHostOrOwner}};
  for (const Rule& r : body) EXPECT_EQ(Actor_MessageSender(r.type), r.sender) << "body " << r.type;
  // The Character has a table of its own, because one type can have different rules in the two
  // handlers: a shot summary comes from the host for the body, but from the host or the owner for
  // the Character.
  Rule character[] = {
      // The brain's types and what the Character relays to its body under
      // the body's host rule.
      {41, kCharMsgHost}, {105, kCharMsgHost}, {193, kCharMsgHost}, {kGameMsgAIMakeAware, kCharMsgHost},
      {kGameMsgAIAlertState, kCharMsgHost}, {kGameMsgGrantItem, kCharMsgHost}, {kGameMsgDismountClip, kCharMsgHost},
      {kGameMsgTankCommanderSetup, kCharMsgHost},
      {kGameMsgIncapacitate, kCharMsgHost},
      // Revive and claim messages: any member.
      {kGameMsgReviveStart, kCharMsgAnyone}, {kGameMsgReviveStop, kCharMsgAnyone}, {kGameMsgReviveDone, kCharMsgAnyone},
      {kGameMsgCorpseClaim, kCharMsgAnyone}, {kGameMsgNearMiss, kCharMsgAnyone},
      // A request for the Character's state (a client's copy of its body
      // lacks the first one): any member.
      {156, kCharMsgAnyone},
      // An item's use values and the bullet camera's running time come
      // from the machine holding the item or firing: the host or the owner.
      {kGameMsgItemUseValues, kCharMsgHostOrOwner}, {kGameMsgBulletCamRemaining, kCharMsgHostOrOwner},
      // A shot's summary comes from the shooter's machine, to its own Character.
      {kGameMsgShotSummary, kCharMsgHostOrOwner},
      {2, kCharMsgHostOrOwner}, {61, kCharMsgHostOrOwner}, {kGameMsgStance, kCharMsgHostOrOwner},
      {kGameMsgAIControlPlayer, kCharMsgHostOrOwner}, {kGameMsgPlayerControlReturn, kCharMsgHostOrOwner},
      {kGameMsgProjectileLaunch, kCharMsgHostOrOwner}, {kGameMsgPickupTaken, kCharMsgHostOrOwner},
      {kGameMsgTakedownCopy, kCharMsgHostOrOwner}};
  for (const Rule& r : character) EXPECT_EQ(Character_MessageSender(r.type), r.sender) << "character " << r.type;

  // The least length can differ between the handlers as well: a stance message needs 13 bytes for
  // the body and 11 for the Character. Zero means that this handler sets no least length for the
  // type.
  struct Length { uint32_t type; uint32_t body, character; } lengths[] = {
      {61, 0, 40}, {184, 28, 0}, {kGameMsgRespawnPlace, 28, 0}, {kGameMsgStance, 13, 11},
      {kGameMsgBlockActions, 16, 0}, {kGameMsgProjectileLaunch, 0, 56}, {kGameMsgItemUseValues, 0, 12},
      {kGameMsgNearMiss, 32, 32}, {kGameMsgDismountMoves, 24, 0}, {kGameMsgTakedownCopy, 0, 60},
      {kGameMsgPlaySound, 21, 0}};
  for (const Length& l : lengths) {
    EXPECT_EQ(Actor_MinPayload(l.type), l.body) << "body " << l.type;
    EXPECT_EQ(Character_MinPayload(l.type), l.character) << "character " << l.type;
  }
}

TEST_F(ActorFrameTest, ShortPayloadsAreDroppedWhole) {
  Actor* a = Keep(new Actor(9360));
  const uint8_t five[5] = {1, 2, 3, 4, 5};
  // Each length falls below what its type needs: 20 against 24, 24 against 28, 27 against 28 and
  // 12 against 16.
  struct Row { uint16_t type; uint32_t length; } rows[] = {{kGameMsgDismountMoves, 20}, {kGameMsgRespawnPlace, 24},
      {184, 27}, {kGameMsgBlockActions, 12}};
  for (const Row& r : rows) {
    // The bytes are not zero, so a handler that read part of a short payload would leave a visible
    // trace in the fields checked below.
    std::vector<uint8_t> p(r.length, 0x7F);
    // A message that is too short still counts as handled: the answer is true, and it goes no
    // further.
    EXPECT_TRUE(Actor_HandleMessage(a, Msg(r.type, a->guid, p.data(), r.length))) << r.type;
  }
  EXPECT_EQ(a->netReceived[1], 0u);
  EXPECT_EQ(a->GetPosition().x, 0.0f);
  // The pointer is valid, but the stated length is zero. The length decides, and the body must not
  // go down.
  Actor_HandleMessage(a, Msg(kGameMsgIncapacitate, a->guid, five, 0));
  EXPECT_EQ(a->downed, 0u);
}

// In game type 5 an unflagged body is already an opponent. In the campaign it becomes one only
// with the AI flag.
TEST_F(ActorFrameTest, FreeForAllAnswersEveryBodyAsAnOpponent) {
  Actor* a = Keep(new Actor(9370));
  GameType_Set(5);
  EXPECT_TRUE(Actor_IsOpponentOfLocalPlayer(a));
  GameType_Set(kGameTypeCampaign);
  EXPECT_FALSE(Actor_IsOpponentOfLocalPlayer(a));
  a->flags |= kActorFlagAIBody;
  EXPECT_TRUE(Actor_IsOpponentOfLocalPlayer(a));
}

// ---- control and stance ---------------------------------------------------------------------

TEST_F(ActorFrameTest, StanceChangesShapeAndLeavingIncapacitatedResetsItsFacing) {
  Actor* a = Keep(new Actor(9400));
  Actor_SetStance(a, 2, false);  // the current stance: nothing
  EXPECT_EQ(a->prevStance, 4u);
  Actor_SetStance(a, 3, true);
  EXPECT_EQ(a->facing[2].state, 4u);
  // The three limits are 165, 180 and 45 degrees in radians.
  EXPECT_NEAR(a->facing[2].limits[0], 2.8797932f, 1e-5f);
  EXPECT_NEAR(a->facing[2].limits[1], 3.1415927f, 1e-5f);
  EXPECT_NEAR(a->facing[2].limits[2], 0.7853982f, 1e-5f);
  // Stance 5 leaves the incapacitated facing and changes nothing else.
  Actor_SetStance(a, 5, true);
  EXPECT_EQ(a->facing[2].state, 0u);
  EXPECT_EQ(a->stance, 3u);
  // The shape follows the stance passed in and the player flag, not the body's present stance,
  // which is still 3 here: 0 gives the crouching shape and 2 the standing one.
  EXPECT_EQ(Actor_StanceShapeKey(a, 0), kShapeCrouchOther);
  a->flags |= kActorFlagPlayerControlled;
  EXPECT_EQ(Actor_StanceShapeKey(a, 2), kShapeStandPlayer);
}

TEST_F(ActorFrameTest, PostureCodeFiresTheTriggersOfAPlayersBody) {
  TriggerRecorder triggers;
  EngineEntityService_Install(&triggers);
  Actor* a = Keep(new Actor(9410));
  a->flags |= kActorFlagPlayerControlled;
  Actor_SetPostureCode(a, 4);
  // Setting the same code again fires nothing, so three calls produce two keys: one for entering
  // code 4 and one for leaving it.
  Actor_SetPostureCode(a, 4);
  Actor_SetPostureCode(a, 0);
  EXPECT_EQ(triggers.keys, (std::vector<uint32_t>{kTriggerOnCover, kTriggerPostureLeft}));
  // Code 11 also changes the stance, from the 2 of a fresh body to 0.
  Actor_SetPostureCode(a, 11);
  EXPECT_EQ(a->stance, 0u);
}

TEST_F(ActorFrameTest, ToggleTestsAndTheirRefusals) {
  Actor* a = Keep(new Actor(9420));
  // Gives the hud pointer something other than null to hold. It is a local of this test, so the
  // pointer is cleared at the end.
  int hudObject = 0;
  a->hud = &hudObject;
  EXPECT_TRUE(Actor_CanToggleCrouch(a));  // standing: no box test
  // Mode 1 means that going prone is already queued, so asking again is refused. The mode is then
  // set back to 4, so that the next refusal can only come from the airborne flag.
  a->moveMode = 1;
  EXPECT_FALSE(Actor_CanToggleProne(a));  // prone already queued
  a->moveMode = 4;
  ActorHudStanceFlags* hud = Actor_HudStanceFlags();
  *hud = ActorHudStanceFlags{};
  // The flag arrays are indexed by stance: 0 crouch, 1 prone, 2 stand. Two entries are set
  // beforehand to show that a refusal clears them while it raises the one for prone.
  hud->playerIs[0] = hud->playerIs[2] = 1;
  a->flags |= kActorFlagAirborne;
  EXPECT_FALSE(Actor_CanToggleProne(a));
  EXPECT_EQ(hud->canNot[0] + hud->canNot[1] + hud->canNot[2], 1);
  EXPECT_EQ(hud->canNot[1], 1);
  EXPECT_EQ(hud->playerIs[0] + hud->playerIs[2], 0);
  // A refusal also sets the time of the indicator to 2.
  EXPECT_EQ(hud->indicatorTime, 2.0f);
  a->hud = nullptr;
}

TEST_F(ActorFrameTest, BecomingAPlayerOrAiBodySetsItsPhysics) {
  Actor* a = Keep(new Actor(9430));
  Actor_BecomePlayerBody(a, 3);
  EXPECT_TRUE(Actor_IsPlayerBody(a));
  ASSERT_NE(a->physicsHandle, nullptr);
  EXPECT_EQ(a->physicsHandle->body->collisionCategories, kPlayerBodyCategory);
  EXPECT_EQ(a->physicsHandle->body->collisionMask, kPlayerBodyMask);
  // The mask is overwritten with 1 as a marker. If it is still there after the next call, the
  // physics setup did not run again; if the proper mask is back, it did.
  a->physicsHandle->body->collisionMask = 1;
  Actor_BecomePlayerBody(a, 3);  // the same id: nothing
  EXPECT_EQ(a->physicsHandle->body->collisionMask, 1u);
  // Turning the body into an AI body has to replace the player's categories and mask and not add
  // to them, which the equality checks below confirm.
  Actor_BecomeAIBody(a, 999);
  EXPECT_TRUE(Actor_IsAIBody(a));
  EXPECT_EQ(a->physicsHandle->body->collisionCategories, kAiBodyCategory);
  EXPECT_EQ(a->physicsHandle->body->collisionMask, kAiBodyMask);
  a->physicsHandle->body->collisionMask = 1;
  Actor_BecomeAIBody(a, 999);  // 999 runs again
  EXPECT_EQ(a->physicsHandle->body->collisionMask, kAiBodyMask);
}

// ---- movement and look --------------------------------------------------------------------

TEST_F(ActorFrameTest, LookPointIgnoresNaNAndFacingModeOneKeepsItsAngle) {
  Actor* a = Keep(new Actor(9500));
  Actor_SetLookPoint(a, Vec3{0, 0, 1}, 1.0f);
  Actor_SetLookPoint(a, Vec3{std::nanf(""), 0, 1}, 1.0f);
  EXPECT_EQ(Actor_GetLookPoint(a).z, 1.0f);

  // Mode 1 with no turn rate: the look keeps its angle to the turning body.
  a->facing[0].state = 1;
  a->facing[0].range = 0.0f;
  Actor_SetLookPoint(a, Vec3{1, 0, 0}, 1.0f);  // 90 degrees to the right
  // This update has to see the body before it turns, because the angle between body and look is
  // what mode 1 keeps.
  Actor_UpdateLook(a);
  const float quarter = 1.5707963f;
  Matrix3 turned = Matrix3_Identity();
  turned.m[0][0] = std::cos(quarter);
  turned.m[0][2] = std::sin(quarter);
  turned.m[2][0] = -std::sin(quarter);
  turned.m[2][2] = std::cos(quarter);
  // Moves the body without its look. Actor_SetTransform would turn the look as well and leave the
  // update nothing to do.
  a->GameEntityBody::SetTransform(Vec3{0, 0, 0}, turned);  // the body now faces +x
  Actor_UpdateLook(a);
  const Vec3 look = Actor_GetLookPoint(a);
  // The look started 90 degrees to the right of a body facing +z. The body then turned 90 degrees
  // to the right, so the look ends at 180 degrees, which is -z.
  EXPECT_NEAR(look.x, 0.0f, 1e-4f);
  EXPECT_NEAR(look.z, -1.0f, 1e-4f);
}

// The history's period follows the ramp (a frame behind it), and stays
// while a placed move drives the body.
TEST_F(ActorFrameTest, SmoothingRampReachesOneAfterAboutAnEighthOfASecond) {
  Frame(1.0f / 60.0f);
  Actor* a = Keep(new Actor(9510));
  ASSERT_NE(a->history, nullptr);
  ASSERT_NE(a->charPhysics, nullptr);
  a->lodFactor = 0.0f;
  int frames = 0;
  // The bound of 100 frames keeps a ramp that never reaches 1 from hanging the test; the count
  // check after the loop would then fail.
  while (a->lodFactor < 1.0f && frames < 100) {
    // Taken before the update, because the update writes the delay for the ramp as it stood and
    // moves the ramp on afterwards.
    const float period = Actor_NetHistoryPeriod(a);
    Actor_UpdateNetSmoothing(a);
    EXPECT_FLOAT_EQ(a->history->delay, period) << "frame " << frames;
    ++frames;
  }
  EXPECT_EQ(frames, 8);  // 0.133 s at 60 frames a second
  EXPECT_FLOAT_EQ(Actor_NetHistoryPeriod(a), 0.06666667f);
  // One more update is needed, as the delay follows the finished ramp a frame late.
  Actor_UpdateNetSmoothing(a);
  EXPECT_FLOAT_EQ(a->history->delay, 0.06666667f);
  ASSERT_TRUE(Actor_BuildMoveSet(a));
  GameMove* move = static_cast<GameMove*>(MoveManager_FindMove(a->moveController, NameHash_Compute("Corvane_Move_Vault")));
  ASSERT_NE(move, nullptr);
  a->moveController->current = move;
  // Replaces the position bits of the move's flags with the blend mode and leaves the others, so
  // that the running move counts as the one placing the body.
  move->flags = (move->flags & ~kMovePositionKindMask) | kMovePositionModeBlend;
  Actor_UpdateNetSmoothing(a);
  Actor_UpdateNetSmoothing(a);
  // The ramp drops to zero at once, while the history keeps its delay until the move has ended.
  EXPECT_EQ(a->lodFactor, 0.0f);
  EXPECT_FLOAT_EQ(a->history->delay, 0.06666667f) << "kept while the move places the body";
  a->moveController->current = nullptr;
  Actor_UpdateNetSmoothing(a);
  EXPECT_EQ(a->history->delay, 0.0f) << "the ramp starts again from no lag";
}

namespace {
// Rotates the forward axis, +z, and measures its angle in the ground plane. Zero means facing +z
// and positive values turn towards +x; the result lies between minus pi and pi.
float FrameYawOf(const Quat& q) {
  const Vec3 f = Quat_Rotated(q, Vec3{0, 0, 1});
  return std::atan2(f.x, f.z);
}
// The player's camera looks along +x.
struct SideCamera : public CameraService {
  bool PlayerCamera_Forward(Actor*, Vec3* forward) override {
    *forward = Vec3{1, 0.5f, 0};
    return true;
  }
};
// A prone local player's room tests: each turn asked is recorded.
struct ProneRoom : public GamePlayerLocal, public GamePlayerRoomTests {
  bool IsLocalPlayerEntity(uint32_t id) override { return id == local; }
  uint32_t LocalPlayerEntityId() override { return local; }
  bool ContextMove_TestTurnByAngle(Actor*, float angle) override {
    turns.push_back(angle);
    return turnFits;
  }
  bool ContextMove_TestStanceBox(Actor*, bool) override { return crouchFits; }
  bool turnFits = true, crouchFits = true;
  uint32_t local = 999;
  std::vector<float> turns;
};
}  // namespace

// The flat facing comes from the player's camera when the body has one.
TEST_F(ActorFrameTest, TheFlatFacingIsThePlayerCamerasWhenTheBodyHasOne) {
  SideCamera camera;
  CameraService_Install(&camera);
  Actor* a = Keep(new Actor(9522));
  Actor_SetLookPoint(a, Vec3{0, 0, 2}, 1.0f);
  // The look point lies 2 away, yet the facing has length 1: it is a direction and not a point.
  EXPECT_EQ(Actor_GetFlatFacing(a).z, 1.0f) << "no camera: the look";
  int token = 0;
  a->playerCamera = &token;
  const Vec3 facing = Actor_GetFlatFacing(a);
  // The camera looks along (1, 0.5, 0). Dropping the height and bringing the rest back to length 1
  // gives (1, 0, 0).
  EXPECT_EQ(facing.x, 1.0f);
  EXPECT_EQ(facing.y, 0.0f);
  a->playerCamera = nullptr;
  CameraService_Install(nullptr);
}

// A still body turns only after a look beyond its look controller's yaw
// range, by the excess.
TEST_F(ActorFrameTest, ALookBeyondTheYawRangeTurnsAStillBodyByTheExcess) {
  Actor* a = Keep(new Actor(9523));
  a->animController = new CharAnimCtrl(a);
  a->animController->lookAim = new LookAimCtrl(a->animController);
  // The range is read from the controller, so the test keeps working if its default changes.
  const float range = a->animController->lookAim->yawRange;
  ASSERT_GT(range, 0.0f);
  a->speedMode = 0;
  Actor_SetLookPoint(a, Vec3{std::sin(range - 0.1f), 0, std::cos(range - 0.1f)}, 1.0f);
  EXPECT_NEAR(FrameYawOf(Actor_ComputeBodyOrientation(a)), 0.0f, 1e-5f) << "within the range";
  Actor_SetLookPoint(a, Vec3{-1, 0, 0}, 1.0f);  // a quarter to the left
  // The look is a quarter turn to the left and the controller covers the first part of it. With a
  // range of 1 rad, for example, the body would turn 0.57 rad to the left.
  EXPECT_NEAR(FrameYawOf(Actor_ComputeBodyOrientation(a)), -(1.5707963f - range), 1e-4f);
}

// A teleport that turns a still body turns its look with it: the body then
// keeps the facing it was given. A look left where the body faced before
// the jump lies beyond the yaw range and drags it back to the range's edge
// (a body set down facing south kept only 60 degrees of its turn).
TEST_F(ActorFrameTest, ATeleportTurnsTheLookWithTheBodySoThatItKeepsItsFacing) {
  // A half turn, a quarter turn and 135 degrees to the left. The last row has no look controller
  // and shows that the look is carried along without one.
  struct Row { float yaw; bool lookAim; } rows[] = {{3.1415927f, true}, {1.5707963f, true}, {-2.3561945f, false}};
  EntityGuid guid = 9524;
  for (const Row& r : rows) {
    Actor* a = Keep(new Actor(guid++));
    a->animController = new CharAnimCtrl(a);
    if (r.lookAim) a->animController->lookAim = new LookAimCtrl(a->animController);
    a->speedMode = 0;
    // Looking 20 degrees right of the body's forward (+z).
    const float aside = 0.3490659f;
    Actor_SetLookPoint(a, Vec3{std::sin(aside), 0.0f, std::cos(aside)}, 1.0f);
    Matrix3 turned;
    Quat q;
    Quat_FromAxisAngle(&q, Vec3{0, 1, 0}, r.yaw);
    Quat_ToMatrix3(q, &turned);
    // Checks the test's own matrix first: its third column, the forward axis, must have the wanted
    // yaw. Comparing the cosine of the difference with 1 avoids the jump at 180 degrees, where pi
    // and minus pi are the same direction.
    ASSERT_NEAR(std::cos(std::atan2(Matrix3_Column(turned, 2).x, Matrix3_Column(turned, 2).z) - r.yaw), 1.0f, 1e-5f);
    Actor_SetTransform(a, Vec3{3, 0, 4}, turned);
    const Vec3 look = Actor_GetLookPoint(a);
    float lookYaw = std::atan2(look.x, look.z) - (r.yaw + aside);
    // Brings the difference back into the range from minus pi to pi. With a yaw of 180 and the
    // look 20 degrees aside, atan2 gives -160 while the sum is 200; the difference of -360 becomes
    // 0.
    lookYaw = std::atan2(std::sin(lookYaw), std::cos(lookYaw));
    EXPECT_NEAR(lookYaw, 0.0f, 1e-4f) << "the look keeps its place beside the body, yaw " << r.yaw;
    EXPECT_NEAR(look.y, 0.0f, 1e-6f);
    if (r.lookAim) {
      float bodyYaw = FrameYawOf(Actor_ComputeBodyOrientation(a)) - r.yaw;
      bodyYaw = std::atan2(std::sin(bodyYaw), std::cos(bodyYaw));
      EXPECT_NEAR(bodyYaw, 0.0f, 1e-4f) << "the body keeps the facing it was given, yaw " << r.yaw;
    }
  }
  // Placed keeping its look, the body's look stays where it was in the world.
  Actor* kept = Keep(new Actor(guid++));
  kept->animController = new CharAnimCtrl(kept);
  kept->animController->lookAim = new LookAimCtrl(kept->animController);
  Actor_SetLookPoint(kept, Vec3{0, 0, 1}, 1.0f);
  Matrix3 west = Matrix3_Identity();
  // A quarter turn to the left: the body's right axis becomes +z and its forward axis -x, while up
  // stays as it is.
  Matrix3_SetColumn(&west, 0, Vec3{0, 0, 1});
  Matrix3_SetColumn(&west, 2, Vec3{-1, 0, 0});
  Actor_PlaceKeepingLook(kept, Vec3{0, 0, 0}, west);
  EXPECT_NEAR(Actor_GetLookPoint(kept).z, 1.0f, 1e-6f);
}

// A still body turns towards its facing only while the item in hand is
// busy and lets it turn.
TEST_F(ActorFrameTest, AStillBodyTurnsWhileBusyWithAnItemThatLetsItTurn) {
  // Item 5 is in the item slot and the other slots are empty. Both questions answer yes for that
  // id alone, so the test also needs the body to ask about the right item.
  struct HandWeapons : public GameWeaponsSlots, public GameWeaponsItemState, public GameWeaponsItemBodies {
    uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t slot) override { return slot == kWeaponGroupItem ? 5 : 0; }
    bool WeaponItem_IsBusy(WeaponHolder*, uint32_t id, bool) override { return id == 5 && busy; }
    bool WeaponItem_TurnsBody(WeaponHolder*, uint32_t id) override { return id == 5 && turns; }
    bool busy = false, turns = false;
  } weapons;
  GameWeaponsSlots_Install(&weapons);
  GameWeaponsItemState_Install(&weapons);
  GameWeaponsItemBodies_Install(&weapons);
  Actor* a = Keep(new Actor(9524));
  int token = 0;
  a->weaponHolder = reinterpret_cast<WeaponHolder*>(&token);
  a->speedMode = 0;
  Actor_SetLookPoint(a, Vec3{1, 0, 0}, 1.0f);
  // The look is 90 degrees to the right in every row. Neither busy nor turns is enough by itself;
  // the body moves in the row where both are true.
  struct Row { bool busy, turns, turned; } rows[] = {{false, true, false}, {true, false, false}, {true, true, true}};
  for (const Row& r : rows) {
    weapons.busy = r.busy;
    weapons.turns = r.turns;
    EXPECT_EQ(FrameYawOf(Actor_ComputeBodyOrientation(a)) > 0.1f, r.turned) << r.busy << r.turns;
  }
  // The holder points at a local of this test and must not outlive it.
  a->weaponHolder = nullptr;
  // The weapon services are left alone by the fixture's TearDown, and the object installed above
  // lives on this stack, so they go back to null before the test ends.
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

// The aim pitch: while aiming, in cover the aim's pitch within the look
// controller's range decides, outside cover the upper body's weight;
// without aiming, only a crouched body with a model and flag bit 31.
TEST_F(ActorFrameTest, AimPitchLowByCoverPitchOrUpperBodyWeight) {
  struct OneWeapon : public GameWeaponsSlots {
    uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t slot) override { return slot == kWeaponGroupWeapon ? 8 : 0; }
  } weapons;
  GameWeaponsSlots_Install(&weapons);
  Actor* a = Keep(new Actor(9526));
  int token = 0;
  a->weaponHolder = reinterpret_cast<WeaponHolder*>(&token);
  a->animController = new CharAnimCtrl(a);
  a->animController->lookAim = new LookAimCtrl(a->animController);
  // Bit 22 is set for every row and bit 31 for none, so the rows exercise the part of the rule
  // that applies while aiming.
  a->flags |= 1u << 22;
  struct Row {
    const char* name;
    uint32_t posture, stance;
    Vec3 look;
    float upperBody;
    bool low;
  } rows[] = {
      {"cover, aiming down", 1, 2, {0, 0.6f, 0.8f}, 1.0f, true},
      {"cover, aiming up", 1, 2, {0, -0.6f, 0.8f}, 1.0f, false},
      {"cover, level", 1, 0, {0, 0, 1}, 0.0f, false},
      {"open, upper body faded", 0, 2, {0, -0.6f, 0.8f}, 0.3f, true},
      {"open, upper body on", 0, 2, {0, 0.6f, 0.8f}, 1.0f, false},
      {"prone", 1, 1, {0, 0.6f, 0.8f}, 0.0f, false},
  };
  // Heights grow downwards, so a look of (0, 0.6, 0.8) points about 37 degrees down. In cover that
  // decides whatever the weight. In the open the weight decides: 0.3 is low even when aiming up,
  // and 1 is not low even when aiming down. A prone body is never low in these rows.
  for (const Row& r : rows) {
    a->posture = r.posture;
    a->stance = r.stance;
    a->animController->upperBodyWeight = r.upperBody;
    Actor_SetLookPoint(a, r.look, 1.0f);
    EXPECT_EQ(Actor_IsAimPitchLow(a), r.low) << r.name;
  }
  a->weaponHolder = nullptr;
  // The same state as the first row, which was low. The missing weapon holder is the one
  // difference.
  a->posture = 1;
  a->stance = 2;
  Actor_SetLookPoint(a, Vec3{0, 0.6f, 0.8f}, 1.0f);
  EXPECT_FALSE(Actor_IsAimPitchLow(a)) << "no weapon";
  a->posture = 0;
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

// A prone local player whose turn does not fit crouches when the crouching
// box fits and keeps its orientation; otherwise it turns.
TEST_F(ActorFrameTest, AProneTurnThatDoesNotFitCrouchesWhenTheCrouchingBoxFits) {
  ProneRoom room;
  GamePlayerLocal_Install(&room);
  GamePlayerRoomTests_Install(&room);
  // The stance is the one expected afterwards: 1 is prone and 0 crouched. When neither the turn
  // nor the crouching box fits, the body turns all the same and stays prone.
  struct Row {
    bool turnFits, crouchFits;
    bool turns;
    uint32_t stance;
  } rows[] = {{true, true, true, 1}, {false, true, false, 0}, {false, false, true, 1}};
  int token = 0;
  uint32_t guid = 9525;
  for (const Row& r : rows) {
    room.turnFits = r.turnFits;
    room.crouchFits = r.crouchFits;
    room.turns.clear();
    // Each row makes a new body, so the local player's id has to move along with it.
    room.local = guid;
    Actor* a = Keep(new Actor(guid++));
    a->flags |= kActorFlagPlayerBody | kActorFlagPlayerControlled;
    a->stance = 1;
    a->contextMove = &token;
    a->speedMode = 1;
    Actor_SetLookPoint(a, Vec3{1, 0, 0}, 1.0f);
    // Computing the orientation is not a pure query: for a prone local player it can also change
    // the stance, so the stance is read after this call.
    const float yaw = FrameYawOf(Actor_ComputeBodyOrientation(a));
    EXPECT_EQ(yaw > 0.1f, r.turns) << r.turnFits << r.crouchFits;
    EXPECT_EQ(a->stance, r.stance) << r.turnFits << r.crouchFits;
    ASSERT_EQ(room.turns.size(), 1u) << "one test of the whole turn";
    // The room test is asked about the turn of this frame, the top rate times 0.1 s, and not about
    // the full 90 degrees to the look.
    EXPECT_NEAR(room.turns[0], kBodyMaxTurnRate * 0.1f, 1e-4f);
    a->contextMove = nullptr;
  }
}

TEST_F(ActorFrameTest, BodyTurnsTowardsItsFacingAtABoundedRate) {
  Frame(0.1f);
  Actor* a = Keep(new Actor(9520));
  Actor_SetLookPoint(a, Vec3{0, 0, -1}, 1.0f);  // behind the body
  a->speedMode = 0;
  Quat q = Actor_ComputeBodyOrientation(a);
  EXPECT_NEAR(q.w, 1.0f, 1e-5f);  // standing still: no turn
  // With speed mode 2 the body counts as moving and begins to turn towards its look.
  a->speedMode = 2;
  q = Actor_ComputeBodyOrientation(a);
  // The sign of w is dropped because a quaternion and its negative are the same rotation. It is
  // capped at 1 because rounding can push it just above, where acos gives NaN.
  const float angle = 2.0f * std::acos(std::fabs(q.w) > 1.0f ? 1.0f : std::fabs(q.w));
  // The look is 180 degrees away, but one frame allows no more than the top rate times 0.1 s.
  EXPECT_NEAR(angle, kBodyMaxTurnRate * 0.1f, 1e-3f);
  // A seated body does not move by itself.
  a->spawnVehicleId = 5;
  // The position is taken from the physics handle and compared in height, so a seated body that
  // began to fall would be noticed.
  const Vec3 before = PhysicsHandle_GetPosition(a->physicsHandle);
  Actor_UpdateBodyMovement(a);
  EXPECT_EQ(PhysicsHandle_GetPosition(a->physicsHandle).y, before.y);
}

// Feeds every listed type to both handlers with payloads of many lengths. The contents are
// arbitrary, so the test asks no more than that the handlers return and the body's position stays
// finite.
TEST_F(ActorFrameTest, EveryHandledTypeSurvivesAnyLengthAndSender) {
  NetGame_Get()->hostPlayerId = 1;
  NetGame_Get()->ownerOf = [](uint32_t) { return 2u; };
  NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  const uint16_t types[] = {2, 4, 61, 140, 152, 184, 186, 187, 189, kGameMsgStance, kGameMsgAIControlPlayer,
      kGameMsgPlayerControlReturn, kGameMsgTakeAnchor, kGameMsgBlockActions, kGameMsgLookAt, kGameMsgGrantItem,
      kGameMsgIncapacitate, kGameMsgReviveStart, kGameMsgReviveDone, kGameMsgReviveGetUp, kGameMsgProjectileLaunch,
      kGameMsgItemUseValues, kGameMsgPlaySound, kGameMsgNearMiss, kGameMsgPickupTaken, kGameMsgDismountMoves,
      kGameMsgDismountSideJump, kGameMsgTankCommanderSetup, kGameMsgCorpseClaim, kGameMsgRespawnPlace,
      kGameMsgTakedownCopy, kGameMsgBulletCamRemaining, kGameMsgDeathNotice, kGameMsgTeamCall};
  const uint32_t senders[] = {kNetMachineLocal, 1, 2, 3};
  // A fixed seed gives the same bytes on every run, so a failure can be repeated. The unsigned
  // multiplication wraps by definition.
  uint32_t seed = 12345;
  std::vector<uint8_t> bytes(64);
  for (uint16_t type : types)
    for (uint32_t length : {0u, 1u, 11u, 12u, 13u, 24u, 27u, 28u, 40u, 60u, 64u}) {
      // The top byte of each value is used, because the low bits of such a generator repeat after
      // a short cycle.
      for (uint8_t& b : bytes) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
      // A new body and Character for each message, deleted at once, so that nothing one payload
      // did can carry over to the next.
      Actor* a = new Actor(9600);
      Character* c = new Character(9601);
      // The sender follows from the length, and the Character gets the next one in the list: a
      // length of 13 comes from machine 1 for the body and from machine 2 for the Character.
      Actor_HandleMessage(a, Msg(type, a->guid, bytes.data(), length, senders[length % 4]));
      Character_HandleMessage(c, Msg(type, c->guid, bytes.data(), length, senders[(length + 1) % 4]));
      EXPECT_TRUE(std::isfinite(a->GetPosition().x)) << type << " " << length;
      delete c;
      delete a;
    }
  NetGame_Get()->ownerOf = nullptr;
  NetGame_Get()->machineOf = nullptr;
}

namespace {
// Keeps slot, id and count of every item added, so a test can check where a grant went and also
// that it was made once.
struct GrantRecorder : public GameWeaponsSlots {
  void WeaponSlot_AddItem(WeaponHolder*, uint32_t slot, uint32_t id, int32_t count) override {
    grants.push_back({slot, id, count});
  }
  struct Grant { uint32_t slot, id; int32_t count; };
  std::vector<Grant> grants;
};
}  // namespace

// Neither property set carries a count, and a grant of -1 or 0 comes out as one item. A positive
// count is passed on unchanged.
TEST_F(ActorFrameTest, GrantsTakeTheBlueprintCountWhenNegative) {
  GrantRecorder weapons;
  GameWeaponsSlots_Install(&weapons);
  BlueprintWriterBlueprint bp;
  bp.key = 0x9372777Fu;
  bp.name = "Weapons";
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  // The property and its set share one key, the one the grant message names below.
  p.key = p.set.key = 0x1234u;
  p.set.name = "rifle";
  BlueprintWriterBlueprint items;
  items.key = 0x2D6282F8u;
  items.name = "Items";
  BlueprintWriterProperty& q = items.properties.emplace_back();
  q.key = q.set.key = 0x5678u;
  q.set.name = "medkit";
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, true, {bp, items});
  // The blueprints have to be loaded before any grant is sent, since the slot depends on which of
  // the two holds the key: 0x1234 goes to the weapon slot and 0x5678 to the item slot.
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));

  Actor* a = Keep(new Actor(9700));
  int holder = 0;
  a->weaponHolder = reinterpret_cast<WeaponHolder*>(&holder);
  struct Row { uint32_t key; int32_t count; uint32_t slot; int32_t granted; } rows[] = {
      {0x1234u, -1, kWeaponGroupWeapon, 1}, {0x1234u, 30, kWeaponGroupWeapon, 30}, {0x5678u, 0, kWeaponGroupItem, 1}};
  for (const Row& r : rows) {
    weapons.grants.clear();
    // The key is at byte 0, the count at byte 4, and the last byte stays zero.
    uint8_t grant[9] = {};
    std::memcpy(grant, &r.key, 4);
    std::memcpy(grant + 4, &r.count, 4);
    Actor_HandleMessage(a, Msg(kGameMsgGrantItem, a->guid, grant, sizeof grant));
    ASSERT_EQ(weapons.grants.size(), 1u) << r.key;
    EXPECT_EQ(weapons.grants[0].slot, r.slot);
    EXPECT_EQ(weapons.grants[0].count, r.granted);
  }
  a->weaponHolder = nullptr;
  // Loaded blueprints are shared by the program and would otherwise still be found by later tests.
  Blueprints_ReleaseAll();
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
// Answers the room tests from fields that a test can flip between calls. A commit is counted even
// when commitAnswer makes it report failure.
struct RoomTests : public GamePlayerContextMove, public GamePlayerRoomTests {
  bool ContextMove_TestStand(Actor*) override { return standFits; }
  bool ContextMove_TestStanceBox(Actor*, bool) override { return boxFits; }
  bool ContextMove_Commit(Actor*, bool) override {
    ++commits;
    return commitAnswer;
  }
  bool standFits = true, boxFits = true;
  int commits = 0;
  bool commitAnswer = true;
};
}  // namespace

TEST_F(ActorFrameTest, RoomTestsDecideTheStanceOfAContextMovingBody) {
  RoomTests room;
  GamePlayerContextMove_Install(&room);
  GamePlayerRoomTests_Install(&room);
  Actor* a = Keep(new Actor(9710));
  int context = 0, hudObject = 0;
  a->contextMove = &context;
  a->hud = &hudObject;
  a->health = 100.0f;
  // A local change commits its context action.
  Actor_SetStance(a, 0, false);
  // Exactly one commit for one change. The sync field has to stay at zero when the commit
  // succeeds.
  EXPECT_EQ(room.commits, 1);
  EXPECT_EQ(a->stanceNetSync, 0u);
  // Crouched with no room to stand: refused with "CanNotStand".
  room.standFits = false;
  EXPECT_FALSE(Actor_CanToggleCrouch(a));
  EXPECT_EQ(Actor_HudStanceFlags()->canNot[2], 1);
  // A respawn from incapacitated without room to crouch goes prone.
  Actor_SetStance(a, 3, true);
  room.boxFits = false;
  const float p[7] = {0, 0, 0, 0, 0, 0, 1};
  Actor_HandleMessage(a, Msg(kGameMsgRespawnPlace, a->guid, p, sizeof p));
  // The same message left a body without a context move crouching at stance 0. Here the crouching
  // box does not fit, so the body ends at stance 1.
  EXPECT_EQ(a->stance, 1u);
  a->contextMove = nullptr;
  a->hud = nullptr;
}

// While the locomotion has requests of the moves pending, the stance
// toggles wait for a running move that does not let the stance change; a local
// change that does not commit under such a move cross-fades the locomotion.
TEST_F(ActorFrameTest, PendingLocomotionRequestsHoldTheTogglesAndCrossFadeAnUncommittedChange) {
  RoomTests room;
  // Set before any stance change, so that every change in this test takes the path of a commit
  // that failed.
  room.commitAnswer = false;
  GamePlayerContextMove_Install(&room);
  GamePlayerRoomTests_Install(&room);
  Actor* a = Keep(new Actor(9712));
  int context = 0;
  a->contextMove = &context;
  a->health = 100.0f;
  a->animController = new CharAnimCtrl(a);
  ASSERT_TRUE(Actor_BuildMoveSet(a));
  a->animController->locomotionFlags = 0x10;  // a transition just started
  EXPECT_TRUE(Actor_CanToggleCrouch(a)) << "no move runs";
  GameMove* move = static_cast<GameMove*>(MoveManager_FindMove(a->moveController, NameHash_Compute("Corvane_Move_Vault")));
  ASSERT_NE(move, nullptr);
  // Makes the move the running one without starting it, so the test controls its options directly.
  a->moveController->current = move;
  // Option bit 0x20 lets the stance change during the move. With the bit cleared both toggles are
  // refused and the blend time stays at 1.
  move->options &= ~0x20u;
  EXPECT_FALSE(Actor_CanToggleCrouch(a));
  EXPECT_FALSE(Actor_CanToggleProne(a));
  Actor_SetStance(a, 0, false);
  EXPECT_EQ(a->animController->nextBlendTime, 1.0f) << "the move does not let the stance change";
  move->options |= 0x20u;
  EXPECT_TRUE(Actor_CanToggleCrouch(a));
  Actor_SetStance(a, 2, false);
  // The 0x10 that was pending is still there and 0x04 has been added; the blend time halves from 1
  // to 0.5 with it.
  EXPECT_EQ(a->animController->locomotionFlags, 0x14u);
  EXPECT_EQ(a->animController->nextBlendTime, 0.5f);
  // Free locomotion: nothing to cross-fade.
  a->animController->locomotionFlags = 0;
  a->animController->nextBlendTime = 1.0f;
  Actor_SetStance(a, 0, false);
  EXPECT_EQ(a->animController->locomotionFlags, 0u);
  // The move was set as current by hand, so it is taken out again before the body is torn down.
  a->moveController->current = nullptr;
  a->contextMove = nullptr;
}

namespace {
// Makes body 9720 the local player's and lets the test choose the view mode. The controller is
// again just an address that is not null.
struct ScopeViews : public GamePlayerLocal, public GamePlayerControllers {
  PlayerController* LocalPlayer_Controller() override { return reinterpret_cast<PlayerController*>(this); }
  bool IsLocalPlayerEntity(uint32_t id) override { return id == 9720; }
  uint32_t LocalPlayerEntityId() override { return 9720; }
  int32_t Controller_ViewMode(PlayerController*) override { return view; }
  int32_t view = 1;
};
struct ScopeHud : public HudAnswers {
  void Hud_RestartScopeStanceDisplay() override { ++restarts; }
  int restarts = 0;
};
}  // namespace

// Only a stance change while the player looks through the scope (view
// mode 3) restarts the scope's stance display; an AI body's never does.
TEST_F(ActorFrameTest, AStanceChangeThroughTheScopeRestartsItsStanceDisplay) {
  ScopeViews views;
  ScopeHud hud;
  GamePlayerLocal_Install(&views);
  GamePlayerControllers_Install(&views);
  HudAnswers_Install(&hud);
  Actor* a = Keep(new Actor(9720));
  a->flags |= kActorFlagPlayerBody | kActorFlagPlayerControlled;
  a->playerId = 9720;
  // Without a controller for this body the view mode could not matter, and the count of zero below
  // would prove nothing.
  ASSERT_NE(Actor_GetControllerIfPlayer(a->guid), nullptr);
  Actor_SetStance(a, 0, true);
  EXPECT_EQ(hud.restarts, 0) << "not through the scope";
  views.view = 3;
  Actor_SetStance(a, 1, true);
  EXPECT_EQ(hud.restarts, 1);
  Actor_SetStance(a, 1, true);
  EXPECT_EQ(hud.restarts, 1) << "the same stance changes nothing";
  Actor* ai = Keep(new Actor(9721));
  // The view mode is still 3 here, so the unchanged count comes from the body and not from the
  // view.
  Actor_SetStance(ai, 0, true);
  EXPECT_EQ(hud.restarts, 1) << "not a player's body";
}

TEST_F(ActorFrameTest, ScriptedPlacementKeepsTheLookAndEnds) {
  Actor* a = Keep(new Actor(9720));
  Actor_SetLookPoint(a, Vec3{1, 0, 0}, 1.0f);
  a->flags |= kActorFlagAirborne;
  Actor_SetScriptedTransform(a, Vec3{3, -2, 1}, Matrix3_Identity(), true, false);
  EXPECT_EQ(a->GetPosition().x, 3.0f);
  // The start of the fall moves to the new height and the airborne flag is cleared, so the
  // distance of the jump does not count as a fall.
  EXPECT_EQ(a->fallStartHeight, -2.0f);
  EXPECT_EQ(a->flags & kActorFlagAirborne, 0u);
  EXPECT_EQ(Actor_GetLookPoint(a).x, 1.0f);
  EXPECT_NE(a->flags & kActorFlag29, 0u);
  EXPECT_EQ(a->externallyPlaced, 1u);
  // Flag 29 and externallyPlaced stay raised until this call, so each scripted placement needs its
  // matching end.
  Actor_EndScriptedTransform(a);
  EXPECT_EQ(a->flags & kActorFlag29, 0u);
  EXPECT_EQ(a->externallyPlaced, 0u);
  // With a look controller the kept look is its target again, stamped now;
  // the model takes its new place in the same frame.
  Actor* b = Keep(new Actor(9721));
  b->animController = new CharAnimCtrl(b);
  b->animController->model = ModelInstance_Construct(0);
  b->animController->lookAim = new LookAimCtrl(b->animController);
  ASSERT_NE(b->animController->model, nullptr);
  Actor_SetLookPoint(b, Vec3{0, 0, -1}, 1.0f);
  Actor_SetScriptedTransform(b, Vec3{1, 0, 1}, Matrix3_Identity(), false, true);
  EXPECT_EQ(Actor_GetLookPoint(b).z, -1.0f);
  EXPECT_EQ(b->animController->lookAim->targetTime, GameClock_Time());
  // The model keeps this stamp as a signed number and the clock counts unsigned, hence the cast.
  EXPECT_EQ(b->animController->model->lastUpdateFrame, int32_t(FrameClock_Get().frameCounter));
  EXPECT_EQ(b->animController->model->lastEventFrame, FrameClock_Get().frameCounter);
}

TEST_F(ActorFrameTest, HitSoundRaisesTheIndicatorOnlyForAFlaggedAttacker) {
  CountingHud hud;
  HudAnswers_Install(&hud);
  BlockRecorder player;
  player.local = 9730;
  GamePlayerLocal_Install(&player);
  GamePlayerControllers_Install(&player);
  GamePlayerBodyControl_Install(&player);
  Actor* a = Keep(new Actor(9730));
  Actor* attacker = Keep(new Actor(9731));
  uint8_t p[32] = {};
  const uint32_t from = 9731;
  // The attacker's id sits at byte 24 of the 32 byte payload.
  std::memcpy(p + 24, &from, 4);
  Actor_HandleMessage(a, Msg(kGameMsgNearMiss, a->guid, p, sizeof p));
  EXPECT_EQ(hud.indicators, 0);
  // The flag belongs to the attacker's body and not to the one hit, so the attacker has to exist
  // for the indicator to appear. The first message, sent without the flag, raised none.
  attacker->flags |= 1u << 25;
  Actor_HandleMessage(a, Msg(kGameMsgNearMiss, a->guid, p, sizeof p));
  EXPECT_EQ(hud.indicators, 1);
  EXPECT_EQ(a->hitMessageSource, 9731u);
  EXPECT_EQ(a->hitMessageTime, 1.0f);
}

TEST_F(ActorFrameTest, FacingModeTwoTurnsTowardsTheTargetByTheSlotsStep) {
  Actor* a = Keep(new Actor(9740));
  Actor_SetLookPoint(a, Vec3{0, 0, 1}, 1.0f);
  a->facing[0].state = 2;
  a->facing[0].range = 1.0f;  // 0.1 rad a frame at dt 0.1
  a->facing[0].direction[0] = 1.0f;
  Actor_UpdateLook(a);
  const Vec3 look = Actor_GetLookPoint(a);
  // The target is 90 degrees away along +x, but the slot allows 1 rad a second, so one frame of
  // 0.1 s covers 0.1 rad of the 1.57.
  EXPECT_NEAR(std::atan2(look.x, look.z), 0.1f, 1e-4f);
  EXPECT_NEAR(look.y, 0.0f, 1e-5f);
}
