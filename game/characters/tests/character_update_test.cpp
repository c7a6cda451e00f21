/*
 * Drives single Characters through their message handler and frame steps and checks the fields and
 * outgoing calls that result. The fixture runs the clock at a fixed tenth of a second, so a
 * countdown can be worked out by hand. Tests of who may send a message set a host id and map
 * owners to machines, then pass the sender as the last argument of Msg. Game services and network
 * delivery are replaced by small recorders that are installed globally. The net game, clock, game
 * type and services are shared state, so a test that changes the owner callbacks or installs a
 * recorder puts them back before it ends.
 */
#include <cmath>
#include <cstring>
#include <vector>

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
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_messages.h"
#include "game/characters/character/character_frame_steps.h"
#include "game/characters/character/character_messages.h"
#include "game/characters/character/character_update.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/ai_service.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "network/base/net_game.h"
#include "physics/characters/char_physics.h"

namespace {
// Stands in for the AI service and keeps the kind and value of each posted stimulus in posting
// order. The position and the first argument are dropped, so a test can check how many posts came
// and of which kind, but not where.
struct StimulusRecorder : public AiService {
  void AIStimulus_Post(uint32_t, const Vec3&, uint32_t kind, float value) override {
    kinds.push_back(kind);
    values.push_back(value);
  }
  std::vector<uint32_t> kinds;
  std::vector<float> values;
};

// The base fixture must be set up first and torn down last, since the clock and AI service here
// are layered on top of it. Each test starts with one frame already run at 0.1 s, which is the
// amount that timers such as reviveDelay lose per update.
class CharacterFrameTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    Time_Init();
    ASSERT_TRUE(Time_SetFixedStep(0.1f));
    // Ends one frame so that the fixed step is in force before the test body calls any step that
    // reads the frame time.
    Time_EndFrame();
    AiService_Install(&ai_);
  }
  void TearDown() override {
    // The recorder is a member of this fixture, so the global pointer to it has to be cleared
    // before the fixture is destroyed.
    AiService_Install(nullptr);
    Time_SetFixedStep(0.0f);
    Time_Init();  // the game time these frames ran goes back to 0
    CharactersTest::TearDown();
  }
  // Gives a living Character with 100 of 100 health and no behaviour. Deleting the behaviour and
  // nulling the pointer leaves the message handler and the frame steps to act alone, so a changed
  // field can be traced to them.
  Character* Soldier(EntityGuid guid) {
    Character* c = MakeCharacter(guid);
    c->health = c->maxHealth = 100.0f;
    c->DeleteBehaviour(c->behaviour);
    c->behaviour = nullptr;
    return c;
  }
  StimulusRecorder ai_;
};
}  // namespace

TEST_F(CharacterFrameTest, DestroyAndDeactivateThatChangeNothing) {
  Character* c = Soldier(9500);
  // The first Character is put in a state that does not count as running, which the assertion
  // confirms, so message 2 finds nothing to change. It still returns true, meaning that a message
  // without effect is handled all the same.
  c->ownState = 0;
  ASSERT_FALSE(EntityCore_IsRunning(c));
  const uint32_t flags = c->coreFlags;
  EXPECT_TRUE(Character_HandleMessage(c, Msg(2, c->guid, nullptr, 0)));
  EXPECT_EQ(c->coreFlags, flags);
  Character* player = Soldier(9501);
  player->stateFlags |= kCharStatePlayer;
  const uint8_t ownState = player->ownState;
  EXPECT_TRUE(Character_HandleMessage(player, Msg(4, player->guid, nullptr, 0)));
  EXPECT_EQ(player->ownState, ownState);
  // The flags were read from the first Character, so this also relies on two fresh Characters
  // starting with equal coreFlags.
  EXPECT_EQ(player->coreFlags, flags);
}

TEST_F(CharacterFrameTest, ClaimIsKeptOnceAndRevivesComeFromAnyMember) {
  Character* c = Soldier(9510);
  const uint32_t first = 41, second = 42;
  NetGame_Get()->hostPlayerId = 1;
  // The first claim is taken although its sender, 7, is not the host, which is 1. The second claim
  // carries 42 and must not replace the stored 41.
  Character_HandleMessage(c, Msg(kGameMsgCorpseClaim, c->guid, &first, 4, 7));
  Character_HandleMessage(c, Msg(kGameMsgCorpseClaim, c->guid, &second, 4));
  EXPECT_EQ(c->claimId, 41u);
  // The revive delay is the host's to give.
  const float delay = 3.0f;
  // The same delay is sent twice and only the sender differs: from 7 it leaves reviveDelay at 0,
  // from the host it is stored with the Character's own tuning1 added, not as the bare 3 seconds.
  Character_HandleMessage(c, Msg(kGameMsgBulletCamRemaining, c->guid, &delay, 4, 7));
  EXPECT_EQ(c->reviveDelay, 0.0f);
  Character_HandleMessage(c, Msg(kGameMsgBulletCamRemaining, c->guid, &delay, 4, 1));
  EXPECT_FLOAT_EQ(c->reviveDelay, c->tuning1 + 3.0f);
  // The shooter's own machine sends its running time too; a negative one
  // is no time.
  NetGame_Get()->ownerOf = [](uint32_t) { return 7u; };
  NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  c->reviveDelay = 0.0f;
  // Sent by machine 7, which is allowed to send by now, so only the value can be the cause of the
  // refusal. The valid 3 seconds from the same machine follow and are stored.
  const float negative = -2.0f;
  Character_HandleMessage(c, Msg(kGameMsgBulletCamRemaining, c->guid, &negative, 4, 7));
  EXPECT_EQ(c->reviveDelay, 0.0f);
  Character_HandleMessage(c, Msg(kGameMsgBulletCamRemaining, c->guid, &delay, 4, 7));
  EXPECT_FLOAT_EQ(c->reviveDelay, c->tuning1 + 3.0f);
  NetGame_Get()->ownerOf = nullptr;
  NetGame_Get()->machineOf = nullptr;
}

TEST_F(CharacterFrameTest, NoiseAboveWalkingSpeedAndByLevelAndPosture) {
  // Each row changes one thing against the second, which posts the run kind. A speed of 1 posts
  // nothing, level 2 posts kind 1 instead, and posture 1 silences the same speed of 2.
  struct Row { float speed; uint32_t level; uint32_t posture; size_t posts; uint32_t kind; } rows[] = {
      {1.0f, 3, 2, 0, 0}, {2.0f, 3, 2, 1, kStimulusKindRun}, {2.0f, 2, 2, 1, 1}, {2.0f, 3, 1, 0, 0}};
  for (const Row& r : rows) {
    ai_.kinds.clear();
    Character* c = Soldier(9520);
    c->velocity = Vec3{r.speed, 0, 0};
    c->handle = nullptr;
    c->noiseLevel = r.level;
    c->postureType = r.posture;
    // Half of one 0.1 s step, so the timer runs out within the single call below and a post is due
    // at once if speed and posture allow it.
    c->noiseTimer = 0.05f;
    Character_UpdateMovementNoise(c);
    EXPECT_EQ(ai_.kinds.size(), r.posts) << r.speed << " " << r.level << " " << r.posture;
    // The size is checked again because EXPECT_EQ does not stop the test, and reading the first
    // kind of an empty list would be out of bounds.
    if (r.posts && !ai_.kinds.empty()) {
      EXPECT_EQ(ai_.kinds[0], r.kind);
    }
    if (r.speed == 1.0f) {
      EXPECT_EQ(c->noiseTimer, 0.5f);  // standing still restarts the timer
    }
  }
}

TEST_F(CharacterFrameTest, BleedOutWithoutAReviverOnly) {
  for (EntityGuid reviver : {EntityGuid(9531), kEntityGuidNone}) {
    Character* c = Soldier(9530);
    c->postureType = 3;
    // Less than one 0.1 s step remains, so one call decides it. Without a reviver the time ends at
    // exactly 0, not at -0.05, and health drops to 0 or below. With a reviver the clock is held:
    // both the 0.05 and the full health stay as they were.
    c->incapacitatedLeft = 0.05f;
    c->reviverId = reviver;
    Character_UpdateBleedOut(c);
    if (reviver == kEntityGuidNone) {
      EXPECT_LE(c->health, 0.0f);
      EXPECT_EQ(c->incapacitatedLeft, 0.0f);
    } else {
      EXPECT_EQ(c->health, 100.0f);
      EXPECT_EQ(c->incapacitatedLeft, 0.05f);
    }
  }
}

TEST_F(CharacterFrameTest, ControlHandOverMovesThePhysicsAndBack) {
  Character* c = Soldier(9540);
  c->stateFlags |= kCharStatePlayer;
  // Without a body the return waits (bit 10) for the update to ask again.
  Character_HandleMessage(c, Msg(kGameMsgPlayerControlReturn, c->guid, nullptr, 0));
  EXPECT_NE(c->stateFlags & kCharStateReturnAsked, 0u);
  // Cleared by hand so that the request left waiting by the first message plays no part in the
  // hand-over below.
  c->stateFlags &= ~kCharStateReturnAsked;

  Actor* body = Keep(new Actor(9540));
  CharPhysics* physics = body->charPhysics;
  ASSERT_NE(physics, nullptr);
  // Any physics the Character came with is deleted first, so that the pointer found in it later
  // can only be the body's. The handle is nulled along with it.
  if (c->physics) {
    delete c->physics;
    c->physics = nullptr;
    c->handle = nullptr;
  }
  Character_HandleMessage(c, Msg(kGameMsgAIControlPlayer, c->guid, nullptr, 0));
  // The object itself moves: the Character holds the same pointer and the body's is null, so it
  // has one holder at a time. Bit 0x40000 on the body and kCharStateKeepPhysics on the Character
  // are set for as long as this lasts and cleared on return.
  EXPECT_EQ(c->physics, physics);
  EXPECT_EQ(body->charPhysics, nullptr);
  EXPECT_NE(body->flags & 0x40000u, 0u);
  EXPECT_NE(c->stateFlags & kCharStateKeepPhysics, 0u);
  Character_HandleMessage(c, Msg(kGameMsgPlayerControlReturn, c->guid, nullptr, 0));
  EXPECT_EQ(body->charPhysics, physics);
  // The body keeps the handle apart from the physics pointer, so the return has to restore both.
  EXPECT_EQ(body->physicsHandle, physics->handle);
  EXPECT_EQ(c->physics, nullptr);
  EXPECT_EQ(body->flags & 0x40000u, 0u);
  EXPECT_EQ(c->stateFlags & kCharStateKeepPhysics, 0u);
}

TEST_F(CharacterFrameTest, ShortOrStrangersMessagesAreDropped) {
  Character* c = Soldier(9550);
  NetGame_Get()->hostPlayerId = 1;
  NetGame_Get()->ownerOf = [](uint32_t) { return 2u; };
  NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  const uint32_t anchor = 321;
  // Three checks in turn: 3 bytes are too few for a 4-byte id, sender 3 is not the owner's
  // machine, and sender 2 is. The anchor keeps its starting 999 until the last message, which
  // shows that a refused one writes nothing.
  Character_HandleMessage(c, Msg(kGameMsgTakeAnchor, c->guid, &anchor, 3));
  EXPECT_EQ(c->anchorId, 999u);
  Character_HandleMessage(c, Msg(kGameMsgTakeAnchor, c->guid, &anchor, 4, 3));
  EXPECT_EQ(c->anchorId, 999u);
  Character_HandleMessage(c, Msg(kGameMsgTakeAnchor, c->guid, &anchor, 4, 2));
  EXPECT_EQ(c->anchorId, 321u);
  NetGame_Get()->ownerOf = nullptr;
  NetGame_Get()->machineOf = nullptr;
}

TEST_F(CharacterFrameTest, TheCharacterUsesTheTurretItsBodyMans) {
  // The body's manned turret (not the one a mount under way is about, which
  // it keeps with its mount id) is the Character's, for its squad and AI.
  Character* c = Soldier(9565);
  // The body has the same guid as the Character, and nothing else here ties the two together.
  Actor* body = Keep(new Actor(9565));
  struct Row {
    uint32_t turret, mount, expected;
    const char* what;
  } rows[] = {{7501, kEntityGuidNone, 7501, "manning"},
              {kEntityGuidNone, 7501, kEntityGuidNone, "a mount under way, or a dismount ending"},
              {kEntityGuidNone, kEntityGuidNone, kEntityGuidNone, "off the turret"}};
  // The order of the rows matters. The first leaves 7501 in the Character, so the second passes
  // only if the update overwrites it with none, even while the body's mountId still names that
  // turret.
  for (const Row& r : rows) {
    body->turretId = r.turret;
    body->mountId = r.mount;
    Character_Update(c);
    EXPECT_EQ(c->turretId, r.expected) << r.what;
  }
}

TEST_F(CharacterFrameTest, UpdateRunsTheFrameSteps) {
  Character* c = Soldier(9560);
  // One and a half steps: the first update leaves 0.15 - 0.1 = 0.05, and the second would pass
  // zero, so it shows that the delay stops at 0 and does not go negative.
  c->reviveDelay = 0.15f;
  Character_Update(c);
  EXPECT_NEAR(c->reviveDelay, 0.05f, 1e-6f);
  Character_Update(c);
  EXPECT_EQ(c->reviveDelay, 0.0f);
}

namespace {
// A set with one pickup, id 77, whose kind and taken state the test chooses. Other ids are not
// found, and then the outputs are left unwritten. Describe goes through Find, so both give the
// same answer, and touches are only counted: a touch does not mark the pickup as taken.
struct PickupSet : public GameEntitiesPickups {
  bool Pickup_Find(uint32_t id, uint32_t* kind, bool* taken) override {
    if (id != 77) return false;
    *kind = pickupKind;
    *taken = pickupTaken;
    return true;
  }
  bool Pickup_Describe(uint32_t id, PickupView* out) override { return Pickup_Find(id, &out->kind, &out->taken); }
  void Pickup_Touch(uint32_t, uint32_t) override { ++touches; }
  uint32_t pickupKind = 4;
  bool pickupTaken = true;
  int touches = 0;
};
struct RelayCount : public NetDeliveryHooks {
  bool SendMessage(NetMessage* m) override {
    if (m->type == kGameMsgPickupTaken) ++relays;
    return true;
  }
  int relays = 0;
};
}  // namespace

TEST_F(CharacterFrameTest, PickupOfKindFourTakesNothingButIsRelayed) {
  PickupSet pickups;
  GameEntitiesPickups_Install(&pickups);
  RelayCount hooks;
  NetDeliveryHooks_Install(&hooks);
  Character* c = Soldier(9570);
  const uint32_t id = 77;
  // A pickup of kind 1 that is already taken is neither touched nor relayed, while a free one gets
  // both. Kind 4 is relayed even when taken, but is never touched in that row.
  struct Row { uint32_t kind; bool taken; int touches; int relays; } rows[] = {
      {4, true, 0, 1}, {1, true, 0, 0}, {1, false, 1, 1}};
  for (const Row& r : rows) {
    pickups.pickupKind = r.kind;
    pickups.pickupTaken = r.taken;
    // Both counters start again for each row, so the expected numbers are per message and not
    // running totals.
    pickups.touches = hooks.relays = 0;
    Character_HandleMessage(c, Msg(kGameMsgPickupTaken, c->guid, &id, 4));
    EXPECT_EQ(pickups.touches, r.touches) << r.kind << r.taken;
    EXPECT_EQ(hooks.relays, r.relays) << r.kind << r.taken;
  }
  // The hooks and the pickup set are locals of this test, so the global pointers to them must be
  // cleared before it returns.
  NetDeliveryHooks_Install(nullptr);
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

// Messages the Character relays to its body as local ones keep the body's
// rule: a weapon grant or seat value comes only from the host.
TEST_F(CharacterFrameTest, RelayedGrantsComeOnlyFromTheHost) {
  RelayCount hooks;
  NetDeliveryHooks_Install(&hooks);
  Character* c = Soldier(9575);
  NetGame_Get()->hostPlayerId = 1;
  NetGame_Get()->ownerOf = [](uint32_t) { return 2u; };
  NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  const uint8_t grant[12] = {};
  for (uint16_t type : {uint16_t(kGameMsgGrantItem), uint16_t(kGameMsgDismountMoves)}) {
    hooks.relays = 0;
    Character_HandleMessage(c, Msg(type, c->guid, grant, sizeof grant, 2));
    EXPECT_EQ(hooks.relays, 0) << type << " from the owner";
  }
  NetGame_Get()->ownerOf = nullptr;
  NetGame_Get()->machineOf = nullptr;
  NetDeliveryHooks_Install(nullptr);
}

namespace {
// Records who was given a point and the last flag timer asked for, so that the rule can be checked
// without a running match.
struct FlagRules : public GameMultiplayerAnswers {
  void MultiplayerScore_AddPoint(uint32_t id) override { points.push_back(id); }
  void Flag_SetTimer(float seconds) override { timer = seconds; }
  std::vector<uint32_t> points;
  float timer = 0.0f;
};
}  // namespace

TEST_F(CharacterFrameTest, FlagCarriedPastTheLimitScores) {
  FlagRules rules;
  GameMultiplayerAnswers_Install(&rules);
  GameType_Set(12);
  // Time starts near 0 in each test, so the clock is run forward first: 150 frames of 0.1 s. A
  // carry start 10 s in the past is then still a positive time.
  for (int i = 0; i < 150; ++i) Time_EndFrame();  // 15 s of game time
  Character* c = Soldier(9580);
  c->playerInfoId = 31;
  c->modeFlags |= kCharModeCarryingFlag;
  // A carry of 9.5 s must score nothing, while one of 10 s does. The start time is moved back
  // instead of running more frames, so both calls see the same clock.
  c->flagCarryStart = GameClock_Time() - 9.5f;
  Character_UpdateFlagCarry(c);
  EXPECT_TRUE(rules.points.empty());
  c->flagCarryStart = GameClock_Time() - 10.0f;
  Character_UpdateFlagCarry(c);
  // The point goes to the playerInfoId, 31, and not to the Character's guid. Scoring also asks for
  // a 5 s flag timer and takes the carrying bit off the Character.
  EXPECT_EQ(rules.points, std::vector<uint32_t>{31});
  EXPECT_EQ(rules.timer, 5.0f);
  EXPECT_EQ(c->modeFlags & kCharModeCarryingFlag, 0u);
  GameType_Set(kGameTypeCampaign);
  GameMultiplayerAnswers_Install(nullptr);
}

TEST_F(CharacterFrameTest, HealthOverTimeIsStoredOnlyAliveFiniteAndFromTheHostOrTheOwner) {
  Character* c = Soldier(9590);
  NetGame_Get()->hostPlayerId = 1;
  NetGame_Get()->ownerOf = [](uint32_t) { return 2u; };
  NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  const float effect[3] = {5.0f, 2.0f, 10.0f};
  Character_HandleMessage(c, Msg(kGameMsgItemUseValues, c->guid, effect, sizeof effect, 3));  // a third machine may not
  EXPECT_EQ(c->healthOverTimeLatch[0], 0u);
  // The owner's machine uses its own item with authority.
  Character_HandleMessage(c, Msg(kGameMsgItemUseValues, c->guid, effect, sizeof effect, 2));
  EXPECT_EQ(c->healthOverTimeLatch[0], 1u);
  // Both latch words are cleared by hand, so that a later 1 can only come from a new message and
  // not from the owner's.
  c->healthOverTimeLatch[0] = c->healthOverTimeLatch[1] = 0;
  // One value that is not a number spoils the whole message. It is sent by the host, so the sender
  // cannot be the reason it is refused.
  const float bad[3] = {5.0f, std::nanf(""), 1.0f};
  Character_HandleMessage(c, Msg(kGameMsgItemUseValues, c->guid, bad, sizeof bad, 1));
  EXPECT_EQ(c->healthOverTimeLatch[0], 0u);
  Character_HandleMessage(c, Msg(kGameMsgItemUseValues, c->guid, effect, sizeof effect, 1));
  EXPECT_EQ(c->healthOverTimeLatch[0], 1u);
  EXPECT_EQ(c->healthOverTime[2], 10.0f);
  // The message does not carry this number: 100 is both the soldier's health and his maximum when
  // the effect is stored.
  EXPECT_EQ(c->healthOverTimeStart, 100.0f);
  NetGame_Get()->ownerOf = nullptr;
  NetGame_Get()->machineOf = nullptr;
}

// A sighting report starts a soldier's duck timer from its own values.
TEST_F(CharacterFrameTest, SightingReportStartsTheDuckTimer) {
  Character* c = Soldier(9600);
  c->coverHold = 3.0f;
  c->coverRetry = 0.25f;
  uint8_t payload[32] = {};
  const uint32_t source = 9601;  // no Character: no stimulus
  // The source id sits at byte 24 of the 32-byte payload. It is copied in bytewise because the
  // buffer is a plain byte array with no promise of alignment for a 32-bit value.
  std::memcpy(payload + 24, &source, 4);
  EXPECT_TRUE(Character_HandleMessage(c, Msg(kGameMsgNearMiss, c->guid, payload, sizeof payload)));
  EXPECT_EQ(c->coverHoldLeft, 3.0f);
  EXPECT_EQ(c->coverRetryLeft, 0.25f);
}

// A near miss is taken from the host or the machine owning the shooter it
// names, from no one else: neither the soldier's owner nor a stranger.
TEST_F(CharacterFrameTest, ANearMissComesOnlyFromTheHostOrTheShootersMachine) {
  Character* c = Soldier(9610);
  c->coverHold = 3.0f;
  NetGame_Get()->hostPlayerId = 1;
  // Machine 3 owns the shooter and machine 2 owns everyone else, the soldier included. This keeps
  // the two owners apart: sender 2 is refused although it owns the Character that the message is
  // addressed to.
  NetGame_Get()->ownerOf = [](uint32_t guid) { return guid == 9611u ? 3u : 2u; };
  NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  uint8_t payload[32] = {};
  const uint32_t shooter = 9611;
  std::memcpy(payload + 24, &shooter, 4);
  const struct {
    uint32_t sender;
    bool taken;
  } cases[] = {{2, false}, {4, false}, {3, true}, {1, true}};
  for (const auto& k : cases) {
    // Reset for each sender, or the 3 seconds from an accepted message would still be there when
    // the next one is judged.
    c->coverHoldLeft = 0.0f;
    EXPECT_TRUE(Character_HandleMessage(c, Msg(kGameMsgNearMiss, c->guid, payload, sizeof payload, k.sender)));
    EXPECT_EQ(c->coverHoldLeft, k.taken ? 3.0f : 0.0f) << k.sender;
  }
  NetGame_Get()->ownerOf = nullptr;
  NetGame_Get()->machineOf = nullptr;
}

namespace {
// Counts each of the five delivery routes in one number, so a total of 0 means that nothing went
// out by any of them.
struct EverySend : public NetDeliveryHooks {
  bool SendMessage(NetMessage*) override { return Count(); }
  bool DeliverToDestination(NetMessage*) override { return Count(); }
  bool BroadcastToDestinations(NetMessage*) override { return Count(); }
  bool BroadcastToOthers(NetMessage*) override { return Count(); }
  bool DeliverToEntity(NetMessage*) override { return Count(); }
  bool Count() {
    ++sent;
    return true;
  }
  int sent = 0;
};
}  // namespace

// On a network client the host decides the level's soldiers: the client's
// Character of one runs none of its own steps (no bleeding out, no revive
// clock), stands where the host's records put his body, takes the body's
// health and, when the host's kill fells the body, is dead too, all without
// sending a word. On the host, in single play and for a player's Character
// the steps run.
TEST_F(CharacterFrameTest, AClientsCharacterOfTheHostsSoldierFollowsHisBody) {
  // A net game may already be running. It is started only if there is none, and ended below only
  // if this test began it. The fields changed in between are saved and put back, since a game that
  // was there before outlives the test.
  const bool begun = NetGame_Get() == nullptr;
  if (begun) {
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  }
  NetGame* game = NetGame_Get();
  const bool networked = game->networked, host = game->host;
  const auto ownerOf = game->ownerOf;
  const uint32_t localPlayer = game->localPlayerId;
  game->ownerOf = [](uint32_t) { return 1000u; };  // the host's player
  game->localPlayerId = 1001;
  EverySend sends;
  NetDeliveryHooks_Install(&sends);
  Character* c = Soldier(9590);
  Actor* body = Keep(new Actor(9590));
  body->health = 60.0f;
  Actor_SetTransform(body, Vec3{2.0f, 0.0f, 5.0f}, Matrix3_Identity());
  c->postureType = 3;  // bleeding out, a moment from death were it his
  // A tenth of one step, so a single bleed-out step would kill him in the first update. Health of
  // 60 and a reviveDelay still at 0.15 afterwards show that neither of his own clocks ran.
  c->incapacitatedLeft = 0.01f;
  c->reviveDelay = 0.15f;
  // The conditions are changed one at a time: networked but host gives false, a client with the
  // player bit gives false, and a client without it gives true. The updates below need that last
  // state.
  game->networked = true;
  game->host = true;
  EXPECT_FALSE(Character_IsShownFromHost(c)) << "the host";
  game->host = false;
  c->stateFlags |= kCharStatePlayer;
  EXPECT_FALSE(Character_IsShownFromHost(c)) << "a player's Character";
  c->stateFlags &= ~kCharStatePlayer;
  ASSERT_TRUE(Character_IsShownFromHost(c));
  Character_Update(c);
  EXPECT_NEAR(c->GetWorldPosition().x, 2.0f, 1e-4f);
  EXPECT_NEAR(c->GetWorldPosition().z, 5.0f, 1e-4f);
  EXPECT_EQ(c->health, 60.0f);
  EXPECT_EQ(c->reviveDelay, 0.15f);
  // Only the body's health is changed, so the Character's death has to come from following it.
  // SendDeathSync is then called directly to show that even an explicit request sends nothing
  // here.
  body->health = 0.0f;
  Character_Update(c);
  EXPECT_FALSE(c->IsAlive());
  c->SendDeathSync();
  EXPECT_EQ(sends.sent, 0);
  // Single play and the host run the Character's own steps.
  game->networked = false;
  EXPECT_FALSE(Character_IsShownFromHost(c));
  // A fresh Character is used because the first one is dead by now. Its delay falls from 0.15 to
  // 0.05, the sign that its own steps ran.
  Character* own = Soldier(9591);
  own->reviveDelay = 0.15f;
  Character_Update(own);
  EXPECT_NEAR(own->reviveDelay, 0.05f, 1e-6f);
  NetDeliveryHooks_Install(nullptr);
  game->ownerOf = ownerOf;
  game->localPlayerId = localPlayer;
  game->networked = networked;
  game->host = host;
  if (begun) NetGame_End();
}

namespace {
// Catches a message on any of the five routes and remembers the place from the latest death
// record. The place is copied out during the call, so the test does not depend on how long the
// message lives.
struct RecordSends : public NetDeliveryHooks {
  bool SendMessage(NetMessage* m) override { return Keep(m); }
  bool DeliverToDestination(NetMessage* m) override { return Keep(m); }
  bool BroadcastToDestinations(NetMessage* m) override { return Keep(m); }
  bool BroadcastToOthers(NetMessage* m) override { return Keep(m); }
  bool DeliverToEntity(NetMessage* m) override { return Keep(m); }
  bool Keep(NetMessage* m) {
    // The place is three floats at bytes 20 to 31, hence the minimum length of 32. A shorter
    // record is still counted in sent but leaves the last place unchanged.
    if (m->type == 152 && m->payloadLength >= 32) std::memcpy(&at, static_cast<const uint8_t*>(m->payload) + 20, 12);
    ++sent;
    return true;
  }
  Vec3 at{0, 0, 0};
  int sent = 0;
};
}  // namespace

// The host's record of a soldier's death tells the others where his body's
// fall begins (their copies fall from there): the body's own place, not the
// Character's, which follows its body a frame behind; once the body lies,
// the place its fall began.
TEST_F(CharacterFrameTest, TheHostsDeathRecordCarriesWhereTheBodysFallBegins) {
  const bool begun = NetGame_Get() == nullptr;
  if (begun) {
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  }
  NetGame* game = NetGame_Get();
  const bool networked = game->networked, host = game->host;
  game->networked = true;
  game->host = true;
  RecordSends sends;
  NetDeliveryHooks_Install(&sends);
  Character* c = Soldier(9595);
  Actor* body = Keep(new Actor(9595));
  // Three different z values tell the possible sources apart: 5.0 for the Character, 5.4 for the
  // body and 5.3 for the start of the fall. The difference between them is far above the 1e-4
  // tolerance.
  c->SetTransform(Vec3{2.0f, 0.0f, 5.0f}, Matrix3_Identity(), false);
  Actor_SetTransform(body, Vec3{2.0f, 0.0f, 5.4f}, Matrix3_Identity());
  c->health = body->health = 0.0f;
  c->SendDeathSync();
  EXPECT_EQ(sends.sent, 1);
  EXPECT_NEAR(sends.at.z, 5.4f, 1e-4f) << "the body's place, not the Character's";
  // With the latch set, the record must take ragdollStart even though the body's transform still
  // says 5.4.
  body->ragdollLatched = 1;
  body->ragdollStart = Vec3{2.0f, 0.0f, 5.3f};
  c->SendDeathSync();
  EXPECT_NEAR(sends.at.z, 5.3f, 1e-4f) << "where the fall began";
  body->ragdollLatched = 0;
  NetDeliveryHooks_Install(nullptr);
  game->networked = networked;
  game->host = host;
  if (begun) NetGame_End();
}
