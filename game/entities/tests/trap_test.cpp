// Traps and trip mines: arming and who sets them off, one blast per trap
// with its credit and serial, the body's blast and visibility, the wire's
// box, placement records from other machines and the saved records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/services/camera_service.h"
#include "entity/objects/services/render_model.h"
#include "foundation/text/name_hash.h"
#include "game/entities/game_entities_service.h"
#include "game/flow/services/mp_service.h"
#include "resources/models/model_chunks.h"
#include "tools/model_chunk_writer.h"
#include "foundation/math/quat.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/time/clock.h"
#include "game/characters/character/character_registry.h"
#include "game/entities/objects/trap.h"
#include "game/entities/objects/trip_mine.h"
#include "game/entities/tests/squad_markup_test_support.h"
#include "game/flow/levels/game_type.h"
#include "game/weapons/damage/area_damage.h"
#include "game/weapons/damage/damage_apply.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/trap_writer.h"
#include "animation/services/game_entities_plane_probes.h"
#include "game/cameras/services/game_entities_x_ray.h"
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
#include "game/player/services/game_entities_airlocks.h"
#include "game/player/services/game_entities_triggers.h"
#include "game/cameras/services/game_entities_viewpoints.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "ai/actors/tasks/services/game_entities_sniper_points.h"
#include "tools/testsupport/game_entity_seams.h"

namespace {

// Lays traps and trip mines from a few weapon definitions and follows them through arming,
// detection, the single blast, removal and their saved records. SetUp loads the definitions, fixes
// the clock's step and installs recorders for explosions, network messages and camera shakes, so a
// blast shows as counts and never as real damage. Most tests place a trap, put a character near
// it, run the clock past the arming delay and call Update. The later tests turn to the bodies that
// show a trap: their models, the wire held on its anchor, and the state they read from a trip
// mine. Clock, game type, network flags and services are global and are put back in TearDown.
constexpr uint32_t kTrapDef = 0x7001u;      // a mine with a 2 s delay and a 1 m box
constexpr uint32_t kBlindDef = 0x7002u;     // mode 2: no detection
constexpr uint32_t kTripDef = 0x7003u;      // mode 1: a trip mine
constexpr uint32_t kChargeDef = 0x7004u;    // a trip mine with its charge's model
constexpr uint32_t kChargeModel = 0x5A5Au;
constexpr uint32_t kCountedKind = 0x8001u;  // a damage kind that counts for the achievement
constexpr uint32_t kOtherFaction = kFactionGerman;
constexpr uint32_t kOwnFaction = kFactionAllied;

AttribWriterEntry F(uint32_t key, float v) { return AttribWriterEntry::Make(key, AttribWriterValue::Float(v)); }
AttribWriterEntry I(uint32_t key, int32_t v) { return AttribWriterEntry::Make(key, AttribWriterValue::Int(v)); }
AttribWriterEntry B(uint32_t key, bool v) { return AttribWriterEntry::Make(key, AttribWriterValue::Bool(v)); }
AttribWriterEntry H(uint32_t key, uint32_t v) { return AttribWriterEntry::Make(key, AttribWriterValue::Hash(v)); }

// The values differ so that a record's fields can be told apart when read back: arming delay 2.0,
// blast damage 80, outer radius 4 and blast effect key 0x123. The -1 and 1 pairs are the detection
// box, one unit each way on each axis.
std::vector<AttribWriterEntry> MineEntries(int32_t mode) {
  return {B(0x46464AF8u, true), F(0x47E96FB3u, -1), F(0x47E96EC5u, 1), F(0x47E9E412u, -1), F(0x47E9E324u, 1),
          F(0x47EA5871u, -1), F(0x47EA5783u, 1),  F(0x5CE659D4u, 2.0f), F(0x3E470834u, 80), F(0xEAE512D6u, 1),
          F(0x5C3EDFA5u, 4),  I(0x8060C0E6u, mode), F(0xB735025Cu, 10), H(0x4728CC13u, 0x123), I(0x51DDE356u, 7)};
}

// Counts the explosions (each asks for the pool once) and does nothing else.
class CountingAreaWorld final : public AreaDamageWorld {
 public:
  bool MessagePoolExists() override {
    ++requests;
    return false;
  }
  int requests = 0;
};

class KeepRoutes final : public NetDeliveryHooks {
 public:
  // Shared by the three delivery hooks, so Count finds a message whichever way it was sent.
  bool Keep(NetMessage* m) {
    types.push_back(m->type);
    destinations.push_back(m->destination);
    return true;
  }
  bool SendMessage(NetMessage* m) override { return Keep(m); }
  bool DeliverToDestination(NetMessage* m) override { return Keep(m); }
  bool DeliverToEntity(NetMessage* m) override { return Keep(m); }
  int Count(uint16_t type) const {
    int n = 0;
    for (uint16_t t : types) n += t == type;
    return n;
  }
  std::vector<uint16_t> types;
  std::vector<uint32_t> destinations;
};

class CountingShakes final : public CameraService {
 public:
  int32_t CameraShake_StartFor(uint32_t key, uint32_t) override {
    keys.push_back(key);
    return 1;
  }
  std::vector<uint32_t> keys;
};

class TrapTest : public SquadMarkupTest {
 protected:
  // A wired charge of definition def laid at the origin, its wire to (3, 0, 0).
  Trap* LayWired(uint32_t def) {
    TrapPlacement p;
    p.itemId = def;
    p.wire = true;
    p.endPoint = Vec3{3, 0, 0};
    return Keep(Trap_PlaceFromRecord(p, 999));
  }
  void SetUp() override {
    SquadMarkupTest::SetUp();
    // With a fixed step of 0.1 s the clock moves only when a frame is ended, which lets a test
    // stop just before or just after a trap is armed.
    ASSERT_TRUE(Time_SetFixedStep(0.1f));
    Time_Init();
    Time_EndFrame();
    BlueprintWriterBlueprint weapons;
    weapons.key = 0x2D6282F8u;
    auto add = [](BlueprintWriterBlueprint& bp, uint32_t key, std::vector<AttribWriterEntry> entries) {
      BlueprintWriterProperty& p = bp.properties.emplace_back();
      p.key = p.set.key = key;
      p.set.entries = std::move(entries);
    };
    add(weapons, kTrapDef, MineEntries(3));
    add(weapons, kBlindDef, MineEntries(2));
    add(weapons, kTripDef, MineEntries(1));
    std::vector<AttribWriterEntry> charge = MineEntries(1);
    // The charge differs from kTripDef by this one entry, so a difference in the model shown can
    // come from nothing else.
    charge.push_back(H(0x0035E57Du, kChargeModel));
    add(weapons, kChargeDef, charge);
    BlueprintWriterBlueprint kinds;
    kinds.key = kDamageTypeBlueprint;
    // A damage kind counts through its entry in this blueprint. Kinds without an entry, such as
    // 0x9999 later on, post nothing.
    add(kinds, kCountedKind, {B(0xE2AF55FBu, false)});
    ChunkBuilder chunk;
    BlueprintWriter_WriteChunk(chunk, 3, false, {weapons, kinds});
    ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
    AreaDamage_SetWorld(&area);
    NetDeliveryHooks_Install(&routes);
    CameraService_Install(&shakes);
    // The trap item's creation step reaches the traps through the game
    // entities' service.
    GameEntitiesPlaneProbes_Install(GameEntities_Service());
    GameEntitiesXRay_Install(GameEntities_Service());
    GameEntitiesGhosts_Install(GameEntities_Service());
    GameEntitiesPlayerInfo_Install(GameEntities_Service());
    GameEntitiesPlayerTeams_Install(GameEntities_Service());
    GameEntitiesNetPlayers_Install(GameEntities_Service());
    GameEntitiesContacts_Install(GameEntities_Service());
    GameEntitiesDamage_Install(GameEntities_Service());
    GameEntitiesPhysObjects_Install(GameEntities_Service());
    GameEntitiesPickups_Install(GameEntities_Service());
    GameEntitiesTraps_Install(GameEntities_Service());
    GameEntitiesAreas_Install(GameEntities_Service());
    GameEntitiesAirlocks_Install(GameEntities_Service());
    GameEntitiesTriggers_Install(GameEntities_Service());
    GameEntitiesViewpoints_Install(GameEntities_Service());
    GameEntitiesSquads_Install(GameEntities_Service());
    GameEntitiesAiMarkup_Install(GameEntities_Service());
    GameEntitiesSniperPoints_Install(GameEntities_Service());
    // The shot counter outlives a test, and the serial test expects to start from 2.
    Trap_ResetShotCounter();
  }
  void TearDown() override {
    GameEntitySeams_Reset();
    NetGame_Get()->networked = false;
    ModelTables_ClearAll();
    CameraService_Install(nullptr);
    NetDeliveryHooks_Install(nullptr);
    AreaDamage_SetWorld(nullptr);
    // The shapes belong to this fixture and are deleted further down, after the base teardown. The
    // handles let go of them first, so that nothing reaches a shape through a handle later.
    for (PhysicsHandle* h : handles_) h->shape = nullptr;
    SquadMarkupTest::TearDown();
    CharacterTree_Release();
    for (BoxVolume* b : shapes_) delete b;
    Blueprints_ReleaseAll();
    GameType_Reset();
    // The frame clock as a fresh process has it: later tests read its step.
    Time_SetFixedStep(0.0f);
    Time_Init();
  }
  static float Now() { return FrameClock_Get().gameTotal; }
  static void RunUntil(float t) {
    // Stops at the first frame at or past t. The limit of 1000 frames, 100 s at this step, ends
    // the loop even if the clock stands still.
    for (int i = 0; i < 1000 && Now() < t; ++i) Time_EndFrame();
  }
  Trap* Place(uint32_t def, Vec3 at = {0, 0, 0}, EntityGuid owner = 999) {
    TrapPlacement p;
    p.point = at;
    p.itemId = def;
    Trap* t = Trap_PlaceFromRecord(p, owner);
    if (t) Keep(static_cast<EntityCore*>(t));
    // The faction is set after placing, which makes kOtherFaction the enemy in the detection
    // tests. A refused placement comes back as null.
    if (t) t->faction = kOwnFaction;
    return t;
  }
  // A running character with a 1 m shape box at a point.
  Character* Target(EntityGuid guid, Vec3 at, uint32_t faction = kOtherFaction) {
    Character* c = MakeCharacter(guid);
    c->health = 100.0f;
    c->faction = faction;
    c->handle = PhysicsHandle_Create(kPhysicsBodyKinematic);
    BoxVolume* shape = new BoxVolume;
    // The box reaches 0.5 each way, so a character touches a trap's box of 1 while its centre is
    // still up to 1.5 away on an axis.
    BoxVolume_Construct(shape, Aabb{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f});
    PhysicsHandle_SetShape(c->handle, shape);
    shapes_.push_back(shape);
    handles_.push_back(c->handle);
    c->SetWorldPosition(at);
    // The motion box is refreshed after the shape and the position are set, so that it matches the
    // point asked for.
    Character_UpdateMotionBox(c);
    return c;
  }
  CountingAreaWorld area;
  KeepRoutes routes;
  CountingShakes shakes;
  std::vector<BoxVolume*> shapes_;
  std::vector<PhysicsHandle*> handles_;
};

TEST_F(TrapTest, ArmsAfterItsDelayAndThenBlowsOnceForAnEnemy) {
  const float placed = Now();
  Trap* t = Place(kTrapDef);
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(t->armStartTime, placed);
  EXPECT_EQ(t->mode, 3);
  EXPECT_TRUE(PhysicalObject_IsDamageable(t));
  Target(4001, Vec3{0.5f, 0, 0});
  // The 0.01 allows for rounding in the summed clock. A target of 1.89 lies between the frames at
  // 1.8 and 1.9, so the loop ends on 1.9 even if that frame's time comes out slightly low.
  RunUntil(placed + 1.9f - 0.01f);
  t->Update();
  EXPECT_FALSE(t->triggered);
  EXPECT_EQ(area.requests, 0);
  RunUntil(placed + 2.1f - 0.01f);
  t->Update();
  EXPECT_TRUE(t->triggered);
  EXPECT_TRUE(EntityCore_IsPending(t));
  t->Update();
  // The enemy is still in the box at the second Update, yet there is one explosion and one Destroy
  // message: a trap that has been triggered does not fire again.
  EXPECT_EQ(area.requests, 1);
  EXPECT_EQ(routes.Count(2), 1);
}

// Who a watching trap lets pass: its own side, a blind trap, and players
// walking or lying down (a player sets it off running).
TEST_F(TrapTest, DetectionSkipsItsOwnSideBlindTrapsAndPlayersNotUp) {
  // The speed mode and posture count for players alone: the enemy soldier is detected at speed 0.
  // A player is detected here from speed 2 upwards unless the posture is 1, lying down, so
  // crawling at speed 2 passes while sprinting crouched at 3 does not.
  struct Row {
    const char* what;
    uint32_t def, faction;
    bool player;
    uint32_t speedMode, posture;
    bool detected;
  } rows[] = {
      {"an enemy soldier", kTrapDef, kOtherFaction, false, 0, 2, true},
      {"its own side", kTrapDef, kOwnFaction, false, 0, 2, false},
      {"a blind trap", kBlindDef, kOtherFaction, false, 0, 2, false},
      {"a player standing still", kTrapDef, kOtherFaction, true, 0, 2, false},
      {"a player walking", kTrapDef, kOtherFaction, true, 1, 2, false},
      {"a player crawling", kTrapDef, kOtherFaction, true, 2, 1, false},
      {"a player running", kTrapDef, kOtherFaction, true, 2, 2, true},
      {"a player sprinting crouched", kTrapDef, kOtherFaction, true, 3, 0, true},
  };
  EntityGuid guid = 4100;
  for (const Row& r : rows) {
    // Traps stand 20 apart, far more than their boxes reach, so each row's trap meets only its own
    // character.
    Trap* t = Place(r.def, Vec3{20.0f * float(guid - 4100), 0, 0});
    ASSERT_NE(t, nullptr) << r.what;
    Character* c = Target(guid, t->GetWorldPosition(), r.faction);
    if (r.player) c->stateFlags |= kCharStatePlayer;
    c->noiseLevel = r.speedMode;
    c->postureType = r.posture;
    // 2.5 is past the arming delay of 2.0, so a trap that stays quiet does so because of its
    // target or its mode and not because it is unarmed.
    RunUntil(t->armStartTime + 2.5f);
    CharacterTree_Release();  // the tree takes the new character
    t->Update();
    EXPECT_EQ(t->triggered != 0, r.detected) << r.what;
    ++guid;
  }
  Trap* far = Place(kTrapDef, Vec3{200, 0, 0});
  Character* dead = Target(guid, Vec3{200, 0, 0});
  dead->health = 0.0f;
  EXPECT_FALSE(Trap_AcceptsTarget(far, dead));
  // The trap's box ends at x = 201. A character at 203 begins at 202.5 and is clear of it, while
  // one at 201.4 begins at 200.9 and overlaps by 0.1.
  EXPECT_FALSE(Trap_AcceptsTarget(far, Target(guid + 1, Vec3{203, 0, 0})));
  EXPECT_TRUE(Trap_AcceptsTarget(far, Target(guid + 2, Vec3{201.4f, 0, 0})));
}

TEST_F(TrapTest, ShotToPiecesCreditsTheShooterAndBlowsOnTheNextUpdateOnce) {
  Character* shooter = Target(4200, Vec3{50, 0, 0});
  shooter->playerInfoId = 1001;
  // A blind trap ignores the enemy standing in its box, so the test can record the damage before
  // any detection happens.
  Trap* t = Place(kBlindDef);
  ASSERT_NE(t, nullptr);
  // Health gone and an enemy in the box in the same update: one blast.
  Target(4201, Vec3{0, 0, 0});
  RunUntil(Now() + 2.5f);
  // Health is brought to zero by hand, because OnDamageRecordApplied is called here without the
  // damage itself having been dealt.
  t->health = 0.0f;
  DamageRecord d;
  DamageRecord_SetInstigator(&d, 999);
  DamageRecord_SetOwner(&d, shooter->guid);
  DamageRecord_SetShotId(&d, 0x4411);
  DamageRecord_SetDamageType(&d, kCountedKind);
  t->OnDamageRecordApplied(d);
  // The credit goes to the record's owner and not to its instigator, which is 999 here. The player
  // id comes from that character's playerInfoId.
  EXPECT_EQ(t->destroyerId, shooter->guid);
  EXPECT_EQ(t->destroyerPlayerId, 1001u);
  EXPECT_EQ(t->shotSerial, 0x4411u);
  EXPECT_EQ(routes.Count(140), 1);
  // The damage only notes who did it. The blast waits for the next Update.
  EXPECT_FALSE(t->triggered);
  // Detection is switched on now, so that lost health and an enemy in the box both call for a
  // blast in the same Update.
  t->mode = 3;
  t->Update();
  t->Update();
  EXPECT_EQ(area.requests, 1);
  EXPECT_EQ(routes.Count(2), 1);

  // A damage kind without a blueprint posts nothing.
  Trap* quiet = Place(kBlindDef, Vec3{30, 0, 0});
  quiet->health = 0.0f;
  DamageRecord_SetDamageType(&d, 0x9999u);
  quiet->OnDamageRecordApplied(d);
  // The count is still the 1 from the first trap, as the second posted no message of type 140.
  EXPECT_EQ(routes.Count(140), 1);
}

TEST_F(TrapTest, TheShotSerialCountsFromTwoUnderThePlayersByte) {
  // The high byte is the low byte of the player id, 0x34 from 0x1234, and the low byte is the
  // running count. The count is shared by all players, so 999 goes on with 5 after 0x3404, and its
  // high byte is 0.
  EXPECT_EQ(Trap_NextShotSerial(0x1234), 0x3402u);
  EXPECT_EQ(Trap_NextShotSerial(0x1234), 0x3403u);
  EXPECT_EQ(Trap_NextShotSerial(0x1234), 0x3404u);
  EXPECT_EQ(Trap_NextShotSerial(999), 5u);
  // 250 calls take the count from 5 to 255. The next one wraps to 0, and the one after gives 2, as
  // the first call after a reset does, so 1 is passed over.
  for (int i = 0; i < 250; ++i) Trap_NextShotSerial(999);
  EXPECT_EQ(Trap_NextShotSerial(999), 0u);  // the byte wraps
  EXPECT_EQ(Trap_NextShotSerial(999), 2u);
}

TEST_F(TrapTest, PlacementsRefuseBadRecordsAndMendRotations) {
  TrapPlacement p;
  p.itemId = kTrapDef;
  // One coordinate that is not a number is enough to refuse the whole record.
  p.point = Vec3{1, 0, std::nanf("")};
  EXPECT_EQ(Trap_PlaceFromRecord(p, 999), nullptr);
  p.point = Vec3{1, 0, 0};
  p.itemId = 0;
  EXPECT_EQ(Trap_PlaceFromRecord(p, 999), nullptr);
  p.itemId = 0x7777;  // no definition
  EXPECT_EQ(Trap_PlaceFromRecord(p, 999), nullptr);
  p.itemId = kTrapDef;
  // A rotation of all zeros cannot be normalised, so the trap gets the identity and the placement
  // still succeeds.
  p.rotation = Quat{0, 0, 0, 0};
  Trap* t = Keep(Trap_PlaceFromRecord(p, 999));
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(Matrix3_NearlyEqual(t->GetOrientation(), Matrix3_Identity()));
  EXPECT_EQ(t->classId, kTrapClassId);
  EXPECT_EQ(TrapRegistry_Find(t->guid), static_cast<EntityCore*>(t));
  // One announcement for four placements so far, so the three refused ones sent nothing.
  EXPECT_EQ(routes.Count(153), 1);  // announced to everybody
  p.rotation = Quat{0, 0, 0, 4};    // scaled: normalised
  p.itemId = kTripDef;
  p.wire = true;
  p.endPoint = Vec3{3, 0, 0};
  Trap* mine = Keep(Trap_PlaceFromRecord(p, 999));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->classId, kTripMineClassId);
  EXPECT_FLOAT_EQ(static_cast<TripMine*>(mine)->wireEnd.x, 3.0f);
  EXPECT_TRUE(Matrix3_NearlyEqual(mine->GetOrientation(), Matrix3_Identity()));
}

// A charge laid at run time has no model of a level's record: it shows the
// one its definition names (the model the item showed while laying it),
// and a definition without one leaves it without.
TEST_F(TrapTest, ALaidChargeShowsItsDefinitionsModel) {
  Trap* mine = LayWired(kChargeDef);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->models[0], kChargeModel);
  Trap* bare = LayWired(kTripDef);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->models[0], 0u);
}

TEST_F(TrapTest, WithoutTheGameEntitiesServiceTheItemsStepMakesNothing) {
  GameEntitySeams_Reset();
  TrapPlacement p;
  p.itemId = kTrapDef;
  EXPECT_EQ(Trap_PlaceFromRecord(p, 999), nullptr);
  EXPECT_EQ(routes.Count(153), 0);
}

TEST_F(TrapTest, ACreatedClassUnderATakenGuidIsRefused) {
  Entity* first = Trap_Create(4300);
  ASSERT_NE(first, nullptr);
  Keep(static_cast<EntityCore*>(first));
  // Both classes share one registry of GUIDs, so a trip mine cannot take a number held by a trap
  // either, and the first holder stays registered.
  EXPECT_EQ(Trap_Create(4300), nullptr);
  EXPECT_EQ(TripMine_Create(4300), nullptr);
  EXPECT_EQ(TrapRegistry_Find(4300), static_cast<EntityCore*>(first));
}

TEST_F(TrapTest, ALeavingPlayersTrapsGoWithoutABlast) {
  Trap* mine = Place(kTrapDef);
  Trap* other = Place(kTrapDef, Vec3{10, 0, 0});
  mine->ownerPlayerId = 1001;
  other->ownerPlayerId = 1002;
  // Owners are matched by player id, and the return value is the number of traps taken. They are
  // left pending without being triggered, which is why no explosion is counted.
  EXPECT_EQ(Traps_RemoveOwnedBy(1001), 1u);
  EXPECT_TRUE(EntityCore_IsPending(mine));
  EXPECT_FALSE(EntityCore_IsPending(other));
  EXPECT_FALSE(mine->triggered);
  EXPECT_EQ(area.requests, 0);
  // The box is given as minimum and maximum for x, y and z in turn, here around the trap left at x
  // = 10.
  const float box[6] = {9, 11, -1, 1, -1, 1};
  uint32_t ids[4] = {};
  // A null buffer with room for 0 ids just counts, so a caller can size its buffer first.
  EXPECT_EQ(Traps_InBox(box, nullptr, 0), 1u);
  EXPECT_EQ(Traps_InBox(box, ids, 4), 1u);
  EXPECT_EQ(ids[0], other->guid);
}

// A spawn request with its first byte set takes the player's traps, in a
// network versus game only; the spawn-point choice there shuns traps.
TEST_F(TrapTest, ASpawnRequestTakesThePlayersTrapsInANetworkVersusGame) {
  Trap* mine = Place(kTrapDef);
  Trap* other = Place(kTrapDef, Vec3{10, 0, 0});
  mine->ownerPlayerId = 1001;
  other->ownerPlayerId = 1002;
  const uint8_t set[2] = {1, 0}, clear[2] = {0, 1};
  EXPECT_FALSE(Traps_OnSpawnRequest(1001, set, 2)) << "offline";
  EXPECT_FLOAT_EQ(Traps_SpawnPointPenalty(Vec3{2, 0, 0}), 0.0f) << "offline";
  NetGame_Get()->networked = true;
  EXPECT_FALSE(Traps_OnSpawnRequest(1001, set, 2)) << "not a versus game";
  GameType_ApplyFlags(4);
  ASSERT_TRUE(GameType_IsAdversarial());
  // The trap at 0 is 2 away and adds the penalty of 500. From x = 3 it is exactly 3 away, and the
  // limit itself no longer counts; the other trap is 7 away.
  EXPECT_FLOAT_EQ(Traps_SpawnPointPenalty(Vec3{2, 0, 0}), 500.0f) << "closer than 3";
  EXPECT_FLOAT_EQ(Traps_SpawnPointPenalty(Vec3{3, 0, 0}), 0.0f) << "3 away";
  EXPECT_TRUE(GameEntities_Service()->Traps_RunningNear(Vec3{9, 0, 1}, 3.0f));
  // Only the first byte decides: {0, 1} is refused although its second byte is set.
  EXPECT_FALSE(Traps_OnSpawnRequest(1001, clear, 2)) << "first byte clear";
  EXPECT_FALSE(Traps_OnSpawnRequest(1001, set, 0)) << "no payload";
  // Four requests have been refused by now, and none of them may have touched the player's trap.
  EXPECT_FALSE(EntityCore_IsPending(mine));
  EXPECT_TRUE(Traps_OnSpawnRequest(1001, set, 2));
  EXPECT_TRUE(EntityCore_IsPending(mine));
  EXPECT_FALSE(mine->triggered) << "no blast";
  EXPECT_FALSE(EntityCore_IsPending(other));
  EXPECT_EQ(area.requests, 0);
}

// The trap's record: version 1 back unchanged; version 0 has a word more
// after the outer radius.
TEST_F(TrapTest, RecordsRoundTripInBothVersions) {
  Trap* t = Place(kTrapDef);
  t->spareId = 4444;
  t->triggered = 1;
  t->destroyerPlayerId = 1003;
  const std::vector<uint8_t> saved = Saved(t);
  Trap* back = Loaded(static_cast<Trap*>(Trap_Create(4400)), saved);
  EXPECT_EQ(back->spareId, 4444u);
  EXPECT_EQ(back->blastEffectKey, 0x123u);
  EXPECT_FLOAT_EQ(back->box[5], 1.0f);
  EXPECT_FLOAT_EQ(back->outerRadius, 4.0f);
  EXPECT_FLOAT_EQ(back->blastDamage, 80.0f);
  EXPECT_FLOAT_EQ(back->armingDelay, 2.0f);
  EXPECT_EQ(back->triggered, 1);
  EXPECT_EQ(back->destroyerPlayerId, 1003u);
  EXPECT_EQ(back->mode, 3);
  // Comparing the bytes covers the fields that are not checked one by one above.
  EXPECT_EQ(Saved(back), saved);

  // Version 0: the same with the version word 0 and an extra word after
  // the outer radius (version, game entity, 3 words, 6 floats, 3 bytes, 2 floats).
  std::vector<uint8_t> v0 = saved;
  // The version is stored low byte first, so clearing the first byte turns 1 into 0.
  v0[0] = 0;
  // After the version and the entity block come 12 + 24 + 3 + 28 = 67 bytes, so the entity block
  // is the total size less 71. The extra word goes in 47 bytes after that block, past the first
  // two of the seven last words, which leaves 20 bytes behind it.
  const size_t entity = saved.size() - (4 * 3 + 24 + 3 + 4 * 7) - 4;
  const size_t afterOuter = 4 + entity + 12 + 24 + 3 + 8;
  const uint8_t extra[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  v0.insert(v0.begin() + long(afterOuter), extra, extra + 4);
  Trap* old = Loaded(static_cast<Trap*>(Trap_Create(4401)), v0);
  EXPECT_FLOAT_EQ(old->blastDamage, 80.0f);
  EXPECT_EQ(old->mode, 3);
  // A newer version or a cut record changes nothing.
  std::vector<uint8_t> v2 = saved;
  v2[0] = 2;
  Trap* fresh = Loaded(static_cast<Trap*>(Trap_Create(4402)), v2);
  EXPECT_EQ(fresh->blastDamage, 0.0f);
  // Losing three bytes leaves the last word incomplete. The record is then refused whole, and the
  // trap keeps the values it was created with.
  std::vector<uint8_t> cut(saved.begin(), saved.end() - 3);
  Trap* shortened = Loaded(static_cast<Trap*>(Trap_Create(4403)), cut);
  EXPECT_EQ(shortened->blastDamage, 0.0f);
}

// The level's trap records as the writer makes them load whole, the
// version 0 word skipped.
TEST_F(TrapTest, WrittenRecordsLoadInBothVersions) {
  for (uint32_t version : {0u, 1u}) {
    SCOPED_TRACE(version);
    TrapWriterRecord w;
    w.version = version;
    w.owner = 4445;
    w.hasBox = 1;
    w.box[1] = 2.0f;
    w.outerRadius = 1.5f;
    // A filler that no field expects. If version 0 did not skip this word, the fields after it
    // would shift and the checks on damage, delay and mode would fail.
    w.version0Word = 0xEEEEEEEEu;
    w.blastDamage = 7.0f;
    w.armingDelay = 0.5f;
    w.mode = 2;
    Trap* t = Loaded(static_cast<Trap*>(Trap_Create(4410 + version)), TrapWriter_Record(w));
    EXPECT_EQ(t->spareId, 4445u);
    EXPECT_FLOAT_EQ(t->box[1], 2.0f);
    EXPECT_FLOAT_EQ(t->outerRadius, 1.5f);
    EXPECT_FLOAT_EQ(t->blastDamage, 7.0f);
    EXPECT_FLOAT_EQ(t->armingDelay, 0.5f);
    EXPECT_EQ(t->mode, 2);
  }
}

TEST_F(TrapTest, TripMinesKeepTheirWireThroughTheRecord) {
  TripMine* m = Keep(static_cast<TripMine*>(TripMine_Create(4500)));
  m->wireEnd = Vec3{3, 0, 1};
  // 0.6 and 0.8 make a unit quaternion, so normalising on the way would not change it.
  m->wireEndRotation = Quat{0, 0.6f, 0, 0.8f};
  m->armingDelay = 1.5f;
  TripMine* back = Loaded(static_cast<TripMine*>(TripMine_Create(4501)), Saved(m));
  EXPECT_FLOAT_EQ(back->wireEnd.z, 1.0f);
  EXPECT_FLOAT_EQ(back->wireEndRotation.y, 0.6f);
  EXPECT_FLOAT_EQ(back->armingDelay, 1.5f);
}

TEST_F(TrapTest, TheWireBoxIsThinAndLiftedAboveTheWire) {
  OrientedBox v;
  TripMine_WireVolume(Vec3{0, 0, 0}, Vec3{3, 0, 0}, &v);
  EXPECT_FLOAT_EQ(v.halfExtents.x, 0.025f);
  EXPECT_FLOAT_EQ(v.halfExtents.y, 0.025f);
  // Half the wire's length of 3 plus the same 0.025 margin that the box has on its thin axes. Its
  // third axis runs along the wire, and its centre is the midpoint moved by -0.2 in y.
  EXPECT_FLOAT_EQ(v.halfExtents.z, 1.525f);
  EXPECT_FLOAT_EQ(v.centre.x, 1.5f);
  EXPECT_FLOAT_EQ(v.centre.y, -0.2f);
  EXPECT_FLOAT_EQ(v.centre.z, 0.0f);
  EXPECT_NEAR(v.axes[2].x, 1.0f, 1e-6f);
  // A wire without length still gives a usable box: the margin of 0.025 remains, and the centre is
  // the point itself with y at 1 - 0.2 = 0.8.
  TripMine_WireVolume(Vec3{2, 1, 0}, Vec3{2, 1, 0}, &v);
  EXPECT_FLOAT_EQ(v.halfExtents.z, 0.025f);
  EXPECT_FLOAT_EQ(v.centre.x, 2.0f);
  EXPECT_FLOAT_EQ(v.centre.y, 0.8f);
}

TEST_F(TrapTest, ATripMineSeesWhoCrossesItsWire) {
  Trap* mine = LayWired(kTripDef);
  ASSERT_NE(mine, nullptr);
  mine->faction = kOwnFaction;
  // The character's box spans 1 to 2 along the wire and crosses it. At z = 2 the nearest face is
  // at 1.5, well clear of a box 0.05 thick.
  EXPECT_TRUE(Trap_AcceptsTarget(mine, Target(4600, Vec3{1.5f, 0, 0})));
  EXPECT_FALSE(Trap_AcceptsTarget(mine, Target(4601, Vec3{1.5f, 0, 2})));
}

// The body: a blast (its shake) only on a triggered Destroy from the host;
// the owner's model to its owner; the wire's anchor falls back to its end.
TEST_F(TrapTest, TheBodyShowsTheBlastOnlyForATriggeredDestroyFromTheHost) {
  TrapBody* b = Keep(new TrapBody(kTrapClassId, 4700));
  b->shakeKey = 0x55;
  const uint8_t quiet = 0, blast = 1;
  NetGame_Get()->hostPlayerId = 1000;
  // The payload asks for a blast, but sender 1002 is not the host, player 1000, so the message has
  // no effect.
  b->HandleMessage(Msg(2, 4700, &blast, 1, 1002));  // a stranger
  EXPECT_TRUE(shakes.keys.empty());
  b->HandleMessage(Msg(2, 4700, &quiet, 1));
  EXPECT_TRUE(shakes.keys.empty());
  // A second body takes the blast, so that the quiet Destroy accepted by the first cannot affect
  // the result.
  TrapBody* c = Keep(new TrapBody(kTrapClassId, 4701));
  c->shakeKey = 0x56;
  c->HandleMessage(Msg(2, 4701, &blast, 1, 1000));
  ASSERT_EQ(shakes.keys.size(), 1u);
  EXPECT_EQ(shakes.keys[0], 0x56u);
}

TEST_F(TrapTest, TheOwnersModelIsTheOwnersOffline) {
  // The third row has the same player and owner as the first, so the key alone hides the model
  // there.
  struct Row {
    uint32_t local, owner, key;
    bool shown;
  } rows[] = {{1001, 1001, kTrapDef, true}, {1002, 1001, kTrapDef, false}, {1001, 1001, kTrapTeamRuleKey, false}};
  for (const Row& r : rows) EXPECT_EQ(TrapBody_OwnerModelVisible(r.local, r.owner, r.key), r.shown) << r.local;
}

TEST_F(TrapTest, TripMineBodiesUseTheDefaultModelsOfflineAndTheWireEndWithoutAnAnchor) {
  TripMineBody* b = Keep(new TripMineBody(4800));
  b->blueprintKey = 0x2D6282F8u;
  b->blueprintEntry = kTripDef;
  b->anchorModelKey = 0x11;
  b->wireModelKey = 0x22;
  b->ShowOwnerModel();
  EXPECT_EQ(b->anchorModelKey, 0x11u);
  EXPECT_EQ(b->wireModelKey, 0x22u);
  b->wireEnd = Vec3{4, 0, 2};
  // The body was never activated and has no anchor model, so the point is wireEnd itself.
  const Vec3 end = TripWireAnchor_GetPoint(b);
  EXPECT_FLOAT_EQ(end.x, 4.0f);
  EXPECT_FLOAT_EQ(end.z, 2.0f);
}

// A chain of bones one unit apart along z; the point "wire" on bone 1.
void WriteChain(const char* name, uint32_t bones) {
  SkinnedModelDesc m;
  m.name = name;
  for (uint32_t i = 0; i < bones; ++i) {
    // Bone 0 gets parent -1 and is the root; each later bone hangs from the one before it.
    m.parents.push_back(int32_t(i) - 1);
    BoneDesc b;
    b.position[2] = i == 0 ? 0.0f : 1.0f;
    m.locals.push_back(b);
  }
  ChunkBuilder b;
  ModelWriter_Hskn(b, m);
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
  LocatorDesc wire;
  wire.name = "wire";
  wire.bone = 1;
  ChunkBuilder p;
  ModelWriter_Hmpt(p, name, {wire});
  ASSERT_TRUE(LoadBuilt(p, &LocatorChunk_Load));
}

// The squared distance is compared, so points up to 0.001 apart count as equal.
bool Near(const Vec3& a, const Vec3& b) { return Vec3_DistanceSq(a, b) < 1e-6f; }

// Activation builds the anchor at the wire's end and the wire from the
// charge toward the anchor's wire bone; the wire's last bone stays pinned
// there after each pose, and the bounds take the anchor in.
TEST_F(TrapTest, TheActivatedTripMineHoldsItsWireOnTheAnchor) {
  WriteChain("tm_anchor", 2);
  WriteChain("tm_wire", 3);
  TripMineBody* b = Keep(new TripMineBody(4960));
  b->anchorModelKey = NameHash_Compute("tm_anchor");
  b->wireModelKey = NameHash_Compute("tm_wire");
  b->wireEnd = Vec3{3, 0, 0};
  // The transform is set before activation, because activation places the anchor and the wire from
  // it.
  b->SetTransform(Vec3{0, 0, 0}, Matrix3_Identity());
  b->OnActivated();
  ASSERT_NE(b->anchorModel, nullptr);
  ASSERT_NE(b->wireModel, nullptr);
  ASSERT_NE(b->wireAnchor, nullptr);
  EXPECT_EQ(b->wireAnchor->listPositions[0], 4096u);
  EXPECT_EQ(b->wireAnchor->listPositions[1], 4096u);
  EXPECT_TRUE(Near(b->anchorModel->position, Vec3{3, 0, 0}));
  const Vec3 point = TripWireAnchor_GetPoint(b);
  // The anchor stands at (3, 0, 0), and its bone 1, which carries the point "wire", lies one unit
  // further along z.
  EXPECT_TRUE(Near(point, Vec3{3, 0, 1})) << "the anchor's wire bone";
  EXPECT_TRUE(Near(b->wireModel->position, Vec3{0, 0, 0})) << "no body model: the wire starts at the body";
  // The wire runs from the origin to (3, 0, 1), whose length is the root of 9 + 1. The model's z
  // axis, along which its bones lie, must point that way.
  const float l = std::sqrt(10.0f);
  EXPECT_TRUE(Near(Matrix3_Column(b->wireModel->rotation, 2), Vec3{3 / l, 0, 1 / l})) << "turned toward the anchor";
  b->Update();
  // The pose is evaluated after Update, and the pinned bone is read from the result.
  AnimSet_Evaluate(&b->wireModel->animSet, b->wireModel, 0);
  Vec3 end{0, 0, 0};
  Matrix3 r;
  ASSERT_TRUE(ModelInstance_GetBoneTransformByIndex(b->wireModel, 2, &end, &r, true));
  // Three bones one unit apart reach only 2 from the start, while the anchor's point is about 3.16
  // away, so the last bone can be there only if it is pinned.
  EXPECT_TRUE(Near(end, point)) << "the wire's last bone is pinned to the anchor";
  Aabb box = Aabb_Empty();
  b->GetBounds(&box);
  ASSERT_TRUE(Aabb_IsValid(box));
  EXPECT_GE(box.maxX, 3.0f) << "the anchor is in the bounds";
  // Drawn with the body: the anchor and the wire go to the scene renderer.
  struct Drawn : SceneRenderService {
    void Submit(ObjectModel* mesh, uint32_t) override { meshes.push_back(mesh); }
    std::vector<ObjectModel*> meshes;
  } drawn;
  SceneRenderService_Install(&drawn);
  b->SubmitForRender();
  EXPECT_TRUE(drawn.meshes.empty()) << "a body without its own model stays hidden, and its wire with it";
  // Clearing this suppression is what lets the body be drawn; the same call above submitted
  // nothing.
  PlacedObject_SetSuppressed(b, 0, false);
  b->SubmitForRender();
  // The recorder is a local object, so it is uninstalled before the test ends.
  SceneRenderService_Install(nullptr);
  EXPECT_EQ(drawn.meshes, (std::vector<ObjectModel*>{b->anchorModel, b->wireModel}));
}

// The state the host sends reaches the body: owner, arm start and the wire.
TEST_F(TrapTest, TheTripMinesStateCarriesItsWireToTheBody) {
  TripMine* m = Keep(new TripMine(4900, 4444));
  m->armStartTime = 12.5f;
  m->wireEnd = Vec3{1, 2, 3};
  m->wireEndRotation = Quat{0, 0, 0.6f, 0.8f};
  // The first four bytes hold the length of the state in bytes. The state is written behind them,
  // and the count is filled in once the writer knows how much it used.
  uint8_t buffer[4 + 400] = {};
  BitWriter w;
  BitWriter_Init(&w, buffer + 4, 400, false);
  m->WriteState(&w);
  const uint32_t count = BitWriter_BytesUsed(&w);
  std::memcpy(buffer, &count, 4);
  // The body has the same GUID as the mine whose state it reads, and its owner, arm start and wire
  // must all come from the message.
  TripMineBody* b = Keep(new TripMineBody(4900));
  std::vector<uint8_t> bytes(buffer, buffer + 4 + count);
  RecordStream s(bytes);
  ASSERT_TRUE(b->ReadState(&s, 1.0f));
  EXPECT_EQ(b->ownerId, 4444u);
  EXPECT_FLOAT_EQ(b->armStartTime, 12.5f);
  EXPECT_FLOAT_EQ(b->wireEnd.z, 3.0f);
  EXPECT_FLOAT_EQ(b->wireEndRotation.w, 0.8f);
  // A byte count longer than the message is not read.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 2);
  TripMineBody* c = Keep(new TripMineBody(4901));
  RecordStream t(cut);
  EXPECT_FALSE(c->ReadState(&t, 1.0f));
  EXPECT_EQ(c->ownerId, 999u);
}

}  // namespace
