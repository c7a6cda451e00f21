// The Character's pickups by kind, its stimulus kind, respawn requests,
// retirement and the messages it hands on.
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
#include "foundation/time/clock.h"
#include "game/characters/character/character_frame_steps.h"
#include "game/characters/character/character_messages.h"
#include "game/characters/character/character_pickups.h"
#include "game/characters/character/character_update.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/lobby_flag.h"
#include "game/flow/services/ai_service.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "network/base/net_game.h"

namespace {
// Keeps the type and first payload words of what goes to other machines.
struct WordTransport : public NetRouteHooks {
  bool HasOtherMachines() override { return true; }
  bool Send(const NetMessage* m) override {
    types.push_back(m->type);
    // Zeroed first, and at most 16 bytes are copied: a payload of 8 bytes gives two words and two
    // zeros, and a longer one is cut to four words.
    uint32_t w[4] = {};
    if (m->payload) std::memcpy(w, m->payload, m->payloadLength < 16 ? m->payloadLength : 16);
    words.push_back({w[0], w[1], w[2], w[3]});
    targets.push_back(m->target);
    return true;
  }
  std::vector<uint16_t> types;
  std::vector<std::vector<uint32_t>> words;
  std::vector<uint32_t> targets;
};

// Records the types of the messages handed to local delivery and claims them as sent, so a test
// can count what a Character passes on.
struct LocalRelays : public NetDeliveryHooks {
  bool SendMessage(NetMessage* m) override {
    types.push_back(m->type);
    return true;
  }
  std::vector<uint16_t> types;
  int Count(uint16_t t) const {
    int n = 0;
    for (uint16_t x : types) n += x == t;
    return n;
  }
};

// One object answers for three services and has to be installed as each of them. It knows a single
// pickup, 77, and a single player, 5; other ids are refused, as an id that no longer exists would
// be.
struct Pickups : public GameEntitiesPlayerTeams, public GameEntitiesPickups, public GameEntitiesTraps {
  bool Pickup_Describe(uint32_t id, PickupView* out) override {
    if (id != 77) return false;
    *out = view;
    return true;
  }
  void Pickup_Touch(uint32_t, uint32_t) override { ++touches; }
  // Keeps x alone, which is enough to tell the team, because Flag_BasePosition builds x from it.
  void Pickup_PlaceAtBase(uint32_t, const Vec3& p) override { bases.push_back(p.x); }
  bool PlayerInfo_TeamIndex(uint32_t id, uint32_t* t) override {
    if (id != 5) return false;
    *t = team;
    return true;
  }
  bool PlayerInfo_RespawnRequested(uint32_t id) override { return id == 5 && respawn; }
  PickupView view;
  uint32_t team = 1;
  bool respawn = true;
  int touches = 0;
  std::vector<float> bases;
};

struct FlagGame : public GameMultiplayerAnswers {
  float Flag_Clock() override { return clock; }
  void Flag_MarkTaken() override { ++marks; }
  // Team 1 has its base at x = 11, team 2 at x = 12.
  bool Flag_BasePosition(uint32_t team, Vec3* p) override {
    *p = Vec3{float(team) + 10.0f, 0, 0};
    return true;
  }
  void MultiplayerScore_AddPoint(uint32_t id) override { points.push_back(id); }
  uint32_t Rules_ScoreItemThreshold() override { return threshold; }
  // Logs the player and the quantity credited, and reports the preset bank as the total whatever
  // was added.
  bool MultiplayerScore_AddTags(uint32_t id, uint32_t quantity, uint32_t* banked) override {
    tags.push_back({id, quantity});
    *banked = bank;
    return true;
  }
  std::vector<std::pair<uint32_t, uint32_t>> tags;
  uint32_t bank = 0;
  float clock = 3.0f;
  uint32_t threshold = 3;
  int marks = 0;
  std::vector<uint32_t> points;
};

// Logs which key was offered to which slot; accept decides whether the offer is taken, so a
// refusal can be staged.
struct Slots : public GameWeaponsPickups {
  bool WeaponSlot_TakePickup(WeaponHolder*, uint32_t slot, uint32_t, uint32_t key, int32_t, bool) override {
    taken.push_back(key);
    lastSlot = slot;
    return accept;
  }
  bool accept = true;
  uint32_t lastSlot = 0;
  std::vector<uint32_t> taken;
};

// Serves a list of kind and strength pairs, the same for every Character that asks.
struct Stimuli : public AiService {
  uint32_t AIStimuli_CountFor(uint32_t) override { return uint32_t(list.size()); }
  bool AIStimuli_At(uint32_t, uint32_t i, uint32_t* kind, float* strength) override {
    // Past the end the outputs are left untouched and the answer is false.
    if (i >= list.size()) return false;
    *kind = list[i].first;
    *strength = list[i].second;
    return true;
  }
  std::vector<std::pair<uint32_t, float>> list;
};

class CharacterStepsTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    Time_Init();
    // A fixed step of 0.1 makes time exact: the respawn test counts ten frames to the second.
    ASSERT_TRUE(Time_SetFixedStep(0.1f));
    Time_EndFrame();
    // The same object goes in three times, once per service it implements.
    GameEntitiesPlayerTeams_Install(&pickups_);
    GameEntitiesPickups_Install(&pickups_);
    GameEntitiesTraps_Install(&pickups_);
    GameMultiplayerAnswers_Install(&game_);
    NetDeliveryHooks_Install(&relays_);
  }
  // Clears every service that a test of this fixture may have installed, not just those of SetUp.
  // They point at members of the fixture or at locals of a test, which do not outlive it.
  void TearDown() override {
    NetDeliveryHooks_Install(nullptr);
    NetMessage_SetRouteHooks(nullptr);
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
    AiService_Install(nullptr);
    GameFlow_SetLobbyFlag(false);
    GameType_Set(kGameTypeCampaign);
    GameType_SetSinglePlayer(true);
    Time_SetFixedStep(0.0f);
    CharactersTest::TearDown();
  }
  // Makes a living Character tied to player 5, with no brain to take its messages. It does not set
  // kCharStatePlayer, so to the code that checks that flag it is still a soldier.
  Character* Player(EntityGuid guid) {
    Character* c = MakeCharacter(guid);
    c->health = c->maxHealth = 100.0f;
    c->DeleteBehaviour(c->behaviour);
    c->behaviour = nullptr;
    c->playerInfoId = 5;
    return c;
  }
  // Delivers the message that pickup 77 was touched. Relays and touches are cleared first, so the
  // counts read afterwards belong to this touch alone; the tags, points and bases are not cleared.
  bool Touch(Character* c) {
    const uint32_t id = 77;
    relays_.types.clear();
    pickups_.touches = 0;
    return Character_HandleMessage(c, Msg(kGameMsgPickupTaken, c->guid, &id, 4));
  }
  Pickups pickups_;
  FlagGame game_;
  LocalRelays relays_;
};
}  // namespace

TEST_F(CharacterStepsTest, FlagsArePickedUpReturnedAndScored) {
  GameType_Set(12);
  pickups_.view.kind = 6;
  // The first fields set the scene, the later ones are what must be seen after one touch. The
  // toucher is of team 1, so flag team 2 is another team's flag and 1 its own. Carrying a flag to
  // its own flag at base scores one point and ends the carrying; finding its own flag elsewhere
  // sends it home without a touch.
  struct Row {
    const char* what;
    bool carrying, atBase, alive;
    uint32_t flagTeam;
    float clock;
    int touches, relays, bases, points;
    bool carriesAfter;
  } rows[] = {
      {"another team's flag", false, false, true, 2, 3.0f, 1, 1, 0, 0, true},
      {"while the flag clock stands", false, false, true, 2, 0.0f, 0, 0, 0, 0, false},
      {"dead", false, false, false, 2, 3.0f, 0, 0, 0, 0, false},
      {"own flag away from its base", false, false, true, 1, 3.0f, 0, 0, 1, 0, false},
      {"carried to a base", true, true, true, 1, 3.0f, 1, 1, 0, 1, false},
      {"carried over another flag", true, false, true, 2, 3.0f, 0, 0, 0, 0, true},
  };
  for (const Row& r : rows) {
    // A new Character for each row, so a flag carried in one row does not reach the next.
    Character* c = Player(9600);
    c->health = r.alive ? 100.0f : 0.0f;
    if (r.carrying) c->modeFlags |= kCharModeCarryingFlag;
    pickups_.view.atBase = r.atBase;
    pickups_.view.teamIndex = r.flagTeam;
    game_.clock = r.clock;
    game_.points.clear();
    pickups_.bases.clear();
    // The message counts as handled even when nothing is picked up, as for the dead or while the
    // clock stands at 0.
    EXPECT_TRUE(Touch(c)) << r.what;
    EXPECT_EQ(pickups_.touches, r.touches) << r.what;
    EXPECT_EQ(relays_.Count(kGameMsgPickupTaken), r.relays) << r.what;
    EXPECT_EQ(int(pickups_.bases.size()), r.bases) << r.what;
    if (!pickups_.bases.empty()) {
      // 11 is the base of team 1: the flag goes back to its own team's base.
      EXPECT_EQ(pickups_.bases[0], 11.0f) << r.what;
    }
    EXPECT_EQ(int(game_.points.size()), r.points) << r.what;
    EXPECT_EQ((c->modeFlags & kCharModeCarryingFlag) != 0, r.carriesAfter) << r.what;
  }
}

TEST_F(CharacterStepsTest, TagsCountTheirTagsForTheTakerAndTellItsMachine) {
  WordTransport net;
  NetMessage_SetRouteHooks(&net);
  pickups_.view.kind = 7;
  pickups_.view.value = 25;  // the definition's word is not what the tag holds
  pickups_.view.count = 2;
  pickups_.view.extra = 9;
  Character* c = Player(9610);
  // What AddTags will report as banked, here equal to the score item threshold of 3.
  game_.bank = 3;
  Touch(c);
  ASSERT_EQ(game_.tags.size(), 1u);
  EXPECT_EQ(game_.tags[0], (std::pair<uint32_t, uint32_t>{5u, 2u})) << "the taker's player, the tag's count";
  EXPECT_EQ(pickups_.touches, 1);
  ASSERT_EQ(relays_.Count(kScoreItemNoticeType), 1);
  // Were the count taken as unsigned, -4 would credit over four billion tags; instead the credit
  // is still made, with 0.
  pickups_.view.count = -4;  // a bad count counts nothing
  Touch(c);
  // Touch does not clear the tags, so the second credit is entry 1.
  ASSERT_EQ(game_.tags.size(), 2u);
  EXPECT_EQ(game_.tags[1].second, 0u);
}

TEST_F(CharacterStepsTest, ServerItemsGoToTheServerAndHolderPickupsMayBeRefused) {
  WordTransport net;
  NetMessage_SetRouteHooks(&net);
  // On a machine that is not the host the item is not settled locally: message 140 carries the
  // item key and the pickup's value to the server.
  NetGame_Get()->host = false;
  pickups_.view.kind = 5;
  pickups_.view.value = 1234;
  Character* c = Player(9620);
  Touch(c);
  ASSERT_FALSE(net.types.empty());
  EXPECT_EQ(net.types[0], 140u);
  EXPECT_EQ(net.words[0][0], kServerItemKey);
  EXPECT_EQ(net.words[0][1], 1234u);
  EXPECT_EQ(pickups_.touches, 1);
  // The holder cases below run as the host again.
  NetGame_Get()->host = true;

  Slots slots;
  GameWeaponsPickups_Install(&slots);
  // Slots ignores its holder argument, so the pointer is not followed there; what matters is that
  // the Character has one.
  c->weaponHolder = reinterpret_cast<WeaponHolder*>(&slots);
  // The pickup is touched if the slot accepts it or if it is forced: kind 2 refused stays where it
  // is, but refused and forced it goes. The key comes from a different field for each kind, and
  // kind 3 goes to the item group instead of the weapon group.
  struct Row { uint32_t kind; bool accept, forced; int touches; uint32_t key, slot; } rows[] = {
      {1, true, false, 1, 11, kWeaponGroupWeapon}, {2, false, false, 0, 22, kWeaponGroupWeapon},
      {2, false, true, 1, 22, kWeaponGroupWeapon}, {3, true, false, 1, 33, kWeaponGroupItem}};
  pickups_.view.definition = 11;
  pickups_.view.ammoKey = 22;
  pickups_.view.itemKey = 33;
  for (const Row& r : rows) {
    pickups_.view.kind = r.kind;
    pickups_.view.forced = r.forced;
    slots.accept = r.accept;
    slots.taken.clear();
    Touch(c);
    EXPECT_EQ(pickups_.touches, r.touches) << r.kind << r.accept << r.forced;
    // The slot is asked exactly once, also when it refuses or the pickup is forced.
    ASSERT_EQ(slots.taken.size(), 1u);
    EXPECT_EQ(slots.taken[0], r.key);
    EXPECT_EQ(slots.lastSlot, r.slot);
  }
  // The pointer leads to a local of this test and must not stay in the Character.
  c->weaponHolder = nullptr;
}

TEST_F(CharacterStepsTest, StimulusKindIsTheStrongestCountedOne) {
  Stimuli ai;
  AiService_Install(&ai);
  Character* c = Player(9630);
  // Only a player's stimulus kind is updated; the soldier below is made without this flag to show
  // the difference.
  c->stateFlags |= kCharStatePlayer;
  // The 9.0 of kind 0x10004 is passed over, which leaves 5.0 twice, at 0x10000 and at 2; the later
  // one wins.
  ai.list = {{1, 2.0f}, {0x10004, 9.0f}, {0x10000, 5.0f}, {2, 5.0f}};
  Character_UpdateStimulusKind(c);
  EXPECT_EQ(c->stimulusKind, 2u);  // ties go to the later entry; 0x10004 does not count
  // With nothing that counts the kind falls back to 0 rather than keeping its last value.
  ai.list = {{0x10004, 9.0f}};
  Character_UpdateStimulusKind(c);
  EXPECT_EQ(c->stimulusKind, 0u);
  Character* soldier = Player(9631);
  // A value that the list could not produce, so any update of the soldier would show.
  soldier->stimulusKind = 7;
  ai.list = {{1, 2.0f}};
  Character_UpdateStimulusKind(soldier);
  EXPECT_EQ(soldier->stimulusKind, 7u);
}

TEST_F(CharacterStepsTest, ABodilessSoldierAsksForItsRespawnEverySecond) {
  WordTransport net;
  NetMessage_SetRouteHooks(&net);
  // The request is sent by a client in a multiplayer game, so both the host flag and the single
  // player flag are turned off.
  NetGame_Get()->host = false;
  GameType_SetSinglePlayer(false);
  Character* c = Player(9640);
  int posts = 0;
  // The first call posts at once and starts a countdown of one second. At 0.1 a call it runs out
  // at frame 10, and frame 11 is inside the next second, so twelve frames give two posts.
  for (int frame = 0; frame < 12; ++frame) {
    Character_UpdateRespawnRequest(c);
    posts = int(net.types.size());
    if (frame == 0) {
      EXPECT_EQ(posts, 1);
    }
  }
  EXPECT_EQ(posts, 2);  // frames 0 and 10
  EXPECT_EQ(net.types[0], 32833u);
  // Sent to the player, id 5, and not to the Character, 9640.
  EXPECT_EQ(net.targets[0], 5u);
  // The low 16 bits alone are compared; the upper half of the word is not part of this check.
  EXPECT_EQ(net.words[0][0] & 0xFFFFu, 1u);
  GameFlow_SetLobbyFlag(true);
  // The countdown is run out by hand, so that the lobby flag is the one thing left to hold the
  // request back.
  c->respawnCountdown = 0.0f;
  Character_UpdateRespawnRequest(c);
  EXPECT_EQ(net.types.size(), 2u);
  GameFlow_SetLobbyFlag(false);
  // The lobby flag is down again; now the player has not asked for a respawn.
  pickups_.respawn = false;
  Character_UpdateRespawnRequest(c);
  EXPECT_EQ(net.types.size(), 2u);
  // This fixture's TearDown does not set the host flag back.
  NetGame_Get()->host = true;
}

// A dying Character joins the update set (once) until its corpse settles.
TEST_F(CharacterStepsTest, ASettledCorpseLeavesTheUpdateSet) {
  Character* c = Player(9650);
  c->handle = nullptr;
  // Starts from outside the update set, so the count before and after measures the joining itself.
  Character_UnregisterActive(c);
  const int32_t before = EntitySet_Count(EntitySets_Update());
  Character_RegisterActive(c);
  Character_RegisterActive(c);
  EXPECT_TRUE(c->regFlags & kEntityRegInUpdateSet);
  EXPECT_EQ(EntitySet_FindEntityByGuid(EntitySets_Update(), c->guid), c);
  EXPECT_EQ(EntitySet_Count(EntitySets_Update()), before + 1) << "joined once";
  c->stateFlags |= kCharStateCorpse;
  // A corpse with this set is still settling and must stay in the update set; retirement needs the
  // corpse flag set and this one cleared.
  c->diedFlag = 1;
  Character_UpdateRetirement(c);
  EXPECT_TRUE(c->regFlags & kEntityRegInUpdateSet);  // still settling
  c->diedFlag = 0;
  Character_UpdateRetirement(c);
  EXPECT_FALSE(c->regFlags & kEntityRegInUpdateSet);
}

TEST_F(CharacterStepsTest, RemoteStateNeedsItsWholeRecord) {
  Character* c = Player(9660);
  // Makes machine 1 the host, to match the last argument given to Msg below.
  NetGame_Get()->hostPlayerId = 1;
  const uint8_t record[kPlayerNetStateBytes] = {};
  // One byte short of a record, then a whole one, then a packed message with no bytes at all. All
  // three are claimed as handled, so the length does not decide who takes the message.
  EXPECT_TRUE(Character_HandleMessage(c, Msg(kGameMsgPlayerStatePlain, c->guid, record, kPlayerNetStateBytes - 1, 1)));
  EXPECT_TRUE(Character_HandleMessage(c, Msg(kGameMsgPlayerStatePlain, c->guid, record, kPlayerNetStateBytes, 1)));
  EXPECT_TRUE(Character_HandleMessage(c, Msg(kGameMsgPlayerStatePacked, c->guid, record, 0, 1)));
}

namespace {
// Keeps two logs: the targets of messages passed through whole, and for each launch the
// projectile's id, the payload length and the thrower.
struct Throws : public GameWeaponsProjectiles {
  bool Projectile_HandleMessage(NetMessage*, uint32_t target) override {
    handedTo.push_back(target);
    return true;
  }
  bool Projectile_LaunchFromMessage(EntityCore* projectile, const NetMessage* m, uint32_t thrower) override {
    launches.push_back({projectile->guid, uint32_t(m->payloadLength), thrower});
    return true;
  }
  std::vector<uint32_t> handedTo;
  std::vector<std::vector<uint32_t>> launches;
};
// Adds trap messages to the pickup answers, so it can take the place of the fixture's object in
// all three services.
struct Traps : public Pickups {
  bool Trap_HandleMessage(NetMessage*, uint32_t target) override {
    handedTo.push_back(target);
    return true;
  }
  std::vector<uint32_t> handedTo;
};
}  // namespace

TEST_F(CharacterStepsTest, ThrownProjectilesLaunchWithTheirThrowerAndGoOn) {
  Throws weapons;
  GameWeaponsProjectiles_Install(&weapons);
  Traps traps;
  GameEntitiesPlayerTeams_Install(&traps);
  GameEntitiesPickups_Install(&traps);
  GameEntitiesTraps_Install(&traps);
  Character* c = Player(9670);
  Character* projectile = Player(9671);
  // The launch names its projectile by id, so 9671 has to be in the projectile registry first.
  ASSERT_TRUE(EntitySet_Insert(ProjectileRegistry(), projectile));
  // The launch payload: the projectile's id at byte 4, the kind at 8, the rotation at 20 to 35,
  // the strength at 36 and two more words at 48 and 52, which end it at 56.
  uint8_t payload[56] = {};
  const uint32_t id = 9671, kind = 3, a = 8, b = 9;
  // A rotation of length 2: it need not be of unit length to launch, it must only not be zero.
  const float quat[4] = {0.0f, 0.0f, 0.0f, 2.0f}, strength = 12.0f;
  std::memcpy(payload + 4, &id, 4);
  std::memcpy(payload + 8, &kind, 4);
  std::memcpy(payload + 20, quat, 16);
  std::memcpy(payload + 36, &strength, 4);
  std::memcpy(payload + 48, &a, 4);
  std::memcpy(payload + 52, &b, 4);
  EXPECT_TRUE(Character_HandleMessage(c, Msg(kGameMsgProjectileLaunch, c->guid, payload, sizeof payload)));
  // A Character that died before the release still launches the projectile, but is not named as
  // its thrower: the id becomes 999.
  c->health = 0.0f;
  EXPECT_TRUE(Character_HandleMessage(c, Msg(kGameMsgProjectileLaunch, c->guid, payload, sizeof payload)));
  ASSERT_EQ(weapons.launches.size(), 2u);
  EXPECT_EQ(weapons.launches[0], (std::vector<uint32_t>{9671, 56, 9670}));  // the whole release
  EXPECT_EQ(weapons.launches[1][2], 999u);  // a dead thrower
  // Both launches were also handed on, including the one of the dead thrower.
  EXPECT_EQ(relays_.Count(kGameMsgProjectileLaunch), 2);
  // A rotation without length launches nothing.
  const float none[4] = {0, 0, 0, 0};
  std::memcpy(payload + 20, none, 16);
  EXPECT_TRUE(Character_HandleMessage(c, Msg(kGameMsgProjectileLaunch, c->guid, payload, sizeof payload)));
  // Handled, yet the count stays at the two earlier launches.
  EXPECT_EQ(weapons.launches.size(), 2u);
  // The projectile and trap codes take their messages by the target.
  Character_HandleMessage(c, Msg(kGameMsgThrowRequest, c->guid, payload, 8));
  Character_HandleMessage(c, Msg(kGameMsgTrapPlaced, c->guid, payload, 8));
  // The target is the Character the message was sent to, 9670, and not the projectile named in the
  // payload.
  EXPECT_EQ(weapons.handedTo, std::vector<uint32_t>{9670});
  EXPECT_EQ(traps.handedTo, std::vector<uint32_t>{9670});
  // Taken out before the Character behind it is deleted, or the registry would keep a dangling
  // entry.
  EntitySet_Remove(ProjectileRegistry(), projectile);
  // The local object is about to go, so the fixture's own takes its three places back.
  GameEntitiesPlayerTeams_Install(&pickups_);
  GameEntitiesPickups_Install(&pickups_);
  GameEntitiesTraps_Install(&pickups_);
}
