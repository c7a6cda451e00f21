// The vehicle bases' occupants and body: taking a seat (the attach event,
// the sitting and lying messages, the signal of a dead occupant), leaving
// it (the transform sent, the seat marks cleared, the brain's target
// shared), a hit perceived by the brain, the engine shake, the destroyed
// statistic, the knowledge start value, the vehicle move and the tank's
// hatch as the characters' damage rules ask it.
#include "ai/actors/brains/ai_actor_brain.h"
#include "game/characters/actor/actor_alert.h"
#include "ai/actors/brains/ai_actors.h"
#include "ai/actors/system/ai_system.h"
#include "ai/actors/perception/ai_vehicle_targeting.h"
#include "ai/actors/perception/perception_sensor.h"
#include "animation/moves/move_manager.h"
#include "animation/services/camera_service.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "game/flow/game_message_kinds.h"
#include "game/vehicles/game_vehicle_service.h"
#include "game/characters/character/character_damage.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/hud_service.h"
#include "game/entities/base/game_entity_queries.h"
#include "game/vehicles/classes/armed_vehicles.h"
#include "game/vehicles/game_vehicles.h"
#include "game/vehicles/tests/vehicle_bases_test_support.h"
#include "animation/services/vehicle_service.h"
#include "entity/containers/blocks/block_service.h"
#include "entity/containers/entity/container.h"
#include "entity/containers/factory/container_factory.h"
#include "entity/core/entity_set.h"
#include "entity/objects/services/object_services.h"
#include "entity/placed/placed_object.h"
#include "game/entities/containers/corvane_container.h"
#include "physics/bodies/physics_body.h"
#include "physics/characters/box_shapes.h"
#include "physics/characters/char_physics.h"
#include "physics/world/overlap_cache.h"

namespace {

// A character that records the messages handed straight to it.
class HandedCharacter : public Character {
 public:
  explicit HandedCharacter(EntityGuid id) : Character(id) {}
  bool HandleMessage(NetMessage* m) override {
    if (m) handed.push_back(m->type);
    return Character::HandleMessage(m);
  }
  std::vector<uint16_t> handed;
};

class ShakeRecorder : public CameraService {
 public:
  int32_t CameraShake_StartFor(uint32_t key, uint32_t source) override {
    started.push_back({key, source});
    return 40 + int32_t(started.size());
  }
  void CameraShake_Stop(int32_t handle) override { stopped.push_back(handle); }
  std::vector<std::pair<uint32_t, uint32_t>> started;
  std::vector<int32_t> stopped;
};

class ShakingBody : public TestVehicleBody {
 public:
  using TestVehicleBody::TestVehicleBody;
  bool HasEngineShake() override { return true; }
  int32_t GetBodyDefinitionIndex() override { return 2; }
};

class VehicleOccupantsTest : public VehicleBasesTest {};

TEST_F(VehicleOccupantsTest, TakingASeatAttachesAtTheBoneAndSendsTheSittingOrLyingMoves) {
  Vehicle_SetRandom([] { return 0.0f; });
  TestVehicle* v = MakeVehicle(kVehicleClassTruck, 7300);
  auto* alive = Keep(new HandedCharacter(9201));
  alive->health = 50.0f;
  v->SeatOccupant(alive->guid, kSeatFull, 2);
  // The attach event names the vehicle and the seat bone; the character
  // then rides on the vehicle.
  std::vector<RoutedMessage> attach = recorder.Of(180);
  ASSERT_EQ(attach.size(), 1u);
  EXPECT_EQ(attach[0].Word(0), 7300u);
  EXPECT_EQ(attach[0].Word(1), kTestSeatBone);
  EXPECT_EQ(alive->parentGuid, 7300u);
  // Message 42 is handed over before the sitting action, whose first word
  // is the passenger idle move.
  EXPECT_EQ(alive->handed, (std::vector<uint16_t>{42}));
  std::vector<RoutedMessage> sit = recorder.Of(186);
  ASSERT_EQ(sit.size(), 1u);
  EXPECT_EQ(sit[0].Word(0), NameHash_Compute("Corvane_Move_VehiclePassengerIdle"));
  EXPECT_EQ(sit[0].payload[16], 1);  // a truck's back seat

  // Dead occupants lie down; the seat marks pick the move and whether the
  // vehicle hears of them.
  struct Case {
    const char* name;
    uint32_t seatFlags, lying;
    bool signals;
  } cases[] = {{"plain", 0x0, kTestLyingMove, false},
               {"signalling", 0x2, kTestLyingMove, true},
               {"alternative", 0x8, kTestLyingMoveAlt, false}};
  EntityGuid id = 9210;
  for (const Case& c : cases) {
    recorder.routed.clear();
    auto* dead = Keep(new HandedCharacter(id++));
    dead->health = 0.0f;
    dead->seatFlags = c.seatFlags;
    v->SeatOccupant(dead->guid, kSeatFull, 3);
    std::vector<RoutedMessage> lie = recorder.Of(186);
    ASSERT_EQ(lie.size(), 1u) << c.name;
    ASSERT_EQ(lie[0].payload.size(), 64u) << c.name;
    EXPECT_EQ(lie[0].Word(0), NameHash_Compute("Corvane_Move_VehicleDeathIdleFromCheckPoint")) << c.name;
    EXPECT_EQ(lie[0].Word(15), c.lying) << c.name;
    EXPECT_EQ(lie[0].target, dead->guid) << c.name;
    EXPECT_TRUE(dead->handed.empty()) << c.name;
    std::vector<RoutedMessage> signal = recorder.Of(kGameMsgVehicleHalt);
    ASSERT_EQ(signal.size(), c.signals ? 1u : 0u) << c.name;
    if (c.signals) {
      EXPECT_EQ(signal[0].target, dead->guid);
    }
  }
}

// A body that records what is handed to it; an attach message sets it on
// its parent as the model's attach would.
class HandedBody : public GameEntityBody {
 public:
  explicit HandedBody(EntityGuid id)
      : EntityCore(kActorClassIdForCopies, id), GameEntityBody(kActorClassIdForCopies, id) {
    health = 100.0f;
  }
  bool HandleMessage(NetMessage* m) override {
    if (!m) return false;
    handed.push_back(m->type);
    senders.push_back(m->sender);
    if (m->type == 180 && m->payloadLength >= 4) std::memcpy(&parentGuid, m->payload, 4);
    if (m->type == 186 && m->payloadLength >= 4) std::memcpy(&firstWord, m->payload, 4);
    return true;
  }
  static constexpr uint16_t kActorClassIdForCopies = 32769;
  std::vector<uint16_t> handed;
  std::vector<uint32_t> senders;
  uint32_t firstWord = 0;
};

// A network client has no Character of a rider the host seated: the
// client's vehicle seats the body copy itself (attached at the seat bone,
// then the sitting move), handed to it and not routed; the authority, or a
// client whose rider has a Character there, leaves copies alone.
TEST_F(VehicleOccupantsTest, AClientSeatsTheBodyCopyOfARiderWithoutACharacter) {
  struct Case {
    const char* name;
    bool networked, host, alive;
    std::vector<uint16_t> handed;
  } cases[] = {
      {"client, living rider", true, false, true, {180, 186}},
      {"client, dead rider", true, false, false, {180}},
      {"host", true, true, true, {}},
      {"alone", false, true, true, {}},
  };
  EntityGuid id = 9600;
  for (const Case& c : cases) {
    NetGame_End();
    NetGameSetup setup;
    setup.networked = c.networked;
    setup.host = c.host;
    ASSERT_TRUE(NetGame_BeginWith(setup, [](NetMessage*) { return true; })) << c.name;
    NetDeliveryHooks_Install(&recorder);
    TestVehicle* v = MakeVehicle(kVehicleClassTruck, 7400 + id % 100);
    auto* copy = Keep(new HandedBody(id));
    if (!c.alive) copy->health = 0.0f;
    recorder.routed.clear();
    v->SeatOccupant(copy->guid, kSeatFull, 2);
    EXPECT_EQ(copy->handed, c.handed) << c.name;
    EXPECT_EQ(copy->IsAttached(), !c.handed.empty()) << c.name;
    if (!c.handed.empty()) {
      EXPECT_EQ(copy->parentGuid, v->guid) << c.name;
      for (uint32_t sender : copy->senders) EXPECT_EQ(sender, kNetMachineLocal) << c.name;
    }
    if (c.handed.size() > 1) {
      EXPECT_EQ(copy->firstWord, NameHash_Compute("Corvane_Move_VehiclePassengerIdle")) << c.name;
    }
    // Nothing about the copy leaves this machine, and the vehicle keeps no
    // occupant that is not its Character.
    EXPECT_TRUE(recorder.Of(180).empty()) << c.name;
    EXPECT_TRUE(recorder.Of(186).empty()) << c.name;
    EXPECT_EQ(v->occupants[2], kEntityGuidNone) << c.name;
    // Seated once: a second seating hands nothing more.
    const size_t before = copy->handed.size();
    v->SeatOccupant(copy->guid, kSeatFull, 2);
    EXPECT_EQ(copy->handed.size(), before) << c.name;
    ++id;
  }
}

TEST_F(VehicleOccupantsTest, LeavingSendsTheTransformClearsOnlyTheSeatMarksAndSharesTheTarget) {
  TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, 7310);
  auto* c = Keep(new Character(9220));
  c->health = 50.0f;
  c->stateFlags |= kCharStatePlayer;
  c->seatFlags = 0x201;
  v->SeatOccupant(c->guid, kSeatFull, 0);
  ASSERT_EQ(c->parentGuid, 7310u);
  recorder.routed.clear();
  const uint8_t seat0[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  Vehicle_ReleaseSeats(v, seat0);
  // Detached, its transform announced; its seat marks gone, its own state
  // (here: the player bit) kept.
  EXPECT_EQ(recorder.Of(183).size(), 1u);
  EXPECT_EQ(c->parentGuid, 999u);
  EXPECT_EQ(c->seatFlags & 0x1FFFu, 0u);
  EXPECT_NE(c->stateFlags & kCharStatePlayer, 0u);

  // The door dismount hands the vehicle brain's target to an AI occupant.
  auto* rider = Keep(new Character(9221));
  rider->health = 50.0f;
  auto* brain = new AIActorBrain(nullptr);
  rider->behaviour = brain;
  Keep(new GameEntityBody(kPhysicalObjectClassId, rider->guid));
  v->occupants[1] = rider->guid;
  v->CreateBehaviour();
  v->vehicleBrain->target.sourceId = 8830;
  v->vehicleBrain->target.position = Vec3{4, 0, 2};
  const uint8_t seat1[8] = {0, 1, 0, 0, 0, 0, 0, 0};
  Vehicle_ReleaseSeats(v, seat1);
  Vehicle_UpdateDoorDismounts(v);
  EXPECT_EQ(brain->target.sourceId, 8830u);
  EXPECT_FLOAT_EQ(brain->target.position.x, 4.0f);
  delete v->vehicleBrain;
  v->vehicleBrain = nullptr;
}

TEST_F(VehicleOccupantsTest, AnOrdinaryHitTellsTheBrainsSightWhereTheAttackerIs) {
  // The AI module keeps the pool of known-target records.
  AIActors_Install();
  AISystem_InitStep();
  GameEntity* attacker = Keep(new GameEntity(kPhysicalObjectClassId, 8831));
  attacker->faction = kFactionRussian;
  attacker->position = Vec3{0, 0, 30};
  TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, 7320);
  v->faction = kFactionGerman;
  v->localFlags |= kPhysLocalDamageable;
  v->CreateBehaviour();
  v->vehicleBrain->Init();
  ASSERT_TRUE(v->vehicleBrain->targeting && v->vehicleBrain->targeting->sight);
  Vehicle_TakeDamage(v, VehicleTestHit(8831, 10.0f), false, 1);
  AIKnownTarget* known = v->vehicleBrain->targeting->sight->FindByEntity(8831);
  ASSERT_NE(known, nullptr);
  EXPECT_EQ(known->kind, 1u);
  EXPECT_FLOAT_EQ(known->distance, 30.0f);
  EXPECT_FLOAT_EQ(known->direction.z, 1.0f);
  // Without a brain the hit is taken all the same.
  delete v->vehicleBrain;
  v->vehicleBrain = nullptr;
  const float before = v->health;
  Vehicle_TakeDamage(v, VehicleTestHit(8831, 10.0f), false, 1);
  EXPECT_LT(v->health, before);
  AISystem_ShutdownStep();
  AISystem_SetFactory(nullptr);
}

TEST_F(VehicleOccupantsTest, TheEngineShakeRunsInDriveStateFourAndStopsWithTheDestruction) {
  ShakeRecorder shakes;
  CameraService_Install(&shakes);
  auto* b = Keep(new ShakingBody(kVehicleClassTank, 7330));
  b->ownState = b->inheritedState = 1;
  b->shakeBlueprint = 0x7E0000C1u;
  b->driveState = 4;
  VehicleBody_UpdateEngineShake(b);
  VehicleBody_UpdateEngineShake(b);
  ASSERT_EQ(shakes.started.size(), 1u);  // once
  EXPECT_EQ(shakes.started[0], std::make_pair(0x7E0000C1u, 7330u));
  b->driveState = 1;
  VehicleBody_UpdateEngineShake(b);
  EXPECT_EQ(shakes.stopped, (std::vector<int32_t>{41}));
  EXPECT_EQ(b->shakeHandle, -1);
  b->driveState = 4;
  VehicleBody_UpdateEngineShake(b);
  // The destruction stops it and counts a kill by the local player.
  Character* player = Keep(new Character(9230));
  player->stateFlags |= kCharStatePlayer;
  const uint32_t destroyedBefore = Stats_GameKindBlock().counters[2];
  const uint32_t payload[3] = {0, player->guid, 999};
  NetMessage* m = NetMessage_Alloc(kGameMsgWeakPointDestroyed, sizeof(payload), 0, payload);
  ASSERT_TRUE(m);
  ASSERT_TRUE(VehicleBody_OnDestroyed(b, m));
  NetMessage_Free(m);
  EXPECT_TRUE(b->destroyed);
  EXPECT_EQ(shakes.stopped, (std::vector<int32_t>{41, 42}));
  EXPECT_EQ(Stats_GameKindBlock().counters[2], destroyedBefore + 1);
  // A kill by someone else is not the player's.
  auto* other = Keep(new ShakingBody(kVehicleClassTank, 7331));
  VehicleBody_CountDestroyed(other, 8832, 999);
  EXPECT_EQ(Stats_GameKindBlock().counters[2], destroyedBefore + 1);
  CameraService_Install(nullptr);
}

TEST_F(VehicleOccupantsTest, TheStateResetsTheSmoothersToTheStartValueOfTheBodysDefinition) {
  // The body's blueprint names the "AI" entry of definition index 2 under
  // 0xCFFD63DC (index 0's key names an entry that does not exist).
  BlueprintWriterBlueprint bodies, ai;
  bodies.key = 0x7E0000B0u;
  VehicleTestAddProperty(bodies, 0x7E0000B1u, {Hash(0xCFFD63DCu, 0x7E0000B2u), Hash(0xCDB1A9A7u, 0x7E0000B3u)});
  ai.key = 0x00000C28u;
  VehicleTestAddProperty(ai, 0x7E0000B2u, {AttribWriterEntry::Make(0x2666301Au, AttribWriterValue::Float(2.5f))});
  ChunkBuilder chunk;
  BlueprintWriter_WriteChunk(chunk, 3, false, {bodies, ai});
  ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  EXPECT_FLOAT_EQ(AIAlert_StateValue(Blueprint_FindProperty(0x7E0000B0u, 0x7E0000B1u), 0), 0.0f);
  EXPECT_FLOAT_EQ(AIAlert_StateValue(nullptr, 2), 0.0f);
  auto* b = Keep(new ShakingBody(kVehicleClassTank, 7340));
  b->blueprintKey = 0x7E0000B0u;
  b->blueprintEntry = 0x7E0000B1u;
  b->knowledgeSmoother1000.values[0] = 7.0f;
  // The stream: no entity bits, the destroyed byte and the preset mask.
  const uint8_t stream[9] = {0, 0, 0, 0, 0, 5, 0, 0, 0};
  MemReadStream in(stream, sizeof(stream));
  ChunkReader_EnterBody(&in, sizeof(stream));
  ASSERT_TRUE(b->ReadState(&in, 0.0f));
  EXPECT_FLOAT_EQ(b->knowledgeSmoother1000.values[0], 2.5f);
  EXPECT_FLOAT_EQ(b->knowledgeSmoother1001.values[0], 2.5f);
  EXPECT_FLOAT_EQ(b->knowledgeSmoother1000.times[1], -1.0f);
  EXPECT_EQ(b->partPresetMask, 5u);
}

TEST_F(VehicleOccupantsTest, TheBodysMovesAreTheObjectMoveAndTheVehicleMove) {
  TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, 7350);
  (void)v;
  ASSERT_TRUE(body->CreateObjectMove());
  ASSERT_TRUE(body->moveManager);
  EXPECT_TRUE(MoveManager_FindMove(body->moveManager, NameHash_Compute("Corvane_Move_Vehicle")));
  EXPECT_TRUE(body->FlagQueryJ());
  EXPECT_FALSE(body->FlagQueryE());
}

TEST_F(VehicleOccupantsTest, TheCharactersDamageRulesReadTheTanksHatchThroughTheService) {
  VehicleService_Install(Vehicles_Service());
  auto* tank = static_cast<Tank*>(Keep(Tank_Create(7360)));
  ASSERT_TRUE(tank);
  bool open = true;
  EXPECT_TRUE(CharacterDamageRules_Get()->Tank_HatchOpen(7360, &open));
  EXPECT_FALSE(open);
  tank->commanderExposed = 1;
  EXPECT_TRUE(CharacterDamageRules_Get()->Tank_HatchOpen(7360, &open));
  EXPECT_TRUE(open);
  EXPECT_FALSE(CharacterDamageRules_Get()->Tank_HatchOpen(7361, &open));
  tank->referencePoint = Vec3{1, 2, 3};
  EXPECT_FLOAT_EQ(tank->GetReferencePoint().y, 2.0f);
  VehicleService_Install(nullptr);
}

}  // namespace

namespace {

class VehicleShapeTest : public VehicleBasesTest {
 protected:
  // A vehicle entry naming a box shape, and that shape's definition.
  void LoadShaped() {
    Blueprints_ReleaseAll();
    BoxShapeCache_Clear();
    const auto add = &VehicleTestAddProperty;
    auto f = [](uint32_t key, float v) { return AttribWriterEntry::Make(key, AttribWriterValue::Float(v)); };
    BlueprintWriterBlueprint entities, shapes;
    entities.key = kTestVehicleCategory;
    add(entities, kTestVehicleEntry, {Hash(kVehicleAttrBoxShape, kShape)});
    shapes.key = kBoxShapeBlueprintKey;
    add(shapes, kShape,
        {f(kBoxShapeAttrMinX, -1.5f), f(kBoxShapeAttrMaxX, 1.5f), f(kBoxShapeAttrMinY, -2.0f),
         f(kBoxShapeAttrMaxY, 0.0f), f(kBoxShapeAttrMinZ, -3.0f), f(kBoxShapeAttrMaxZ, 3.0f)});
    ChunkBuilder chunk;
    BlueprintWriter_WriteChunk(chunk, 3, false, {entities, shapes});
    ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  }
  void TearDown() override {
    BoxShapeCache_Clear();
    VehicleBasesTest::TearDown();
  }
  static constexpr uint32_t kShape = 0x7E0000D1u;
};

TEST_F(VehicleShapeTest, TheBlueprintsBoxReplacesTheSharedOneAndTheBodyCarriesTheVehicleGroup) {
  LoadShaped();
  TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, 7370);
  ASSERT_TRUE(v->handle && v->handle->body);
  EXPECT_FLOAT_EQ(v->handle->shape->box.maxX, 4.3f);  // shared until the blueprint is known
  EXPECT_EQ(v->handle->body->overlapCache.excludeMask, kVehicleCollisionGroup);
  EXPECT_EQ(v->handle->body->gameScalar, 5.0f);
  EXPECT_EQ(v->handle->body->owner, 7370u);
  v->ApplyBlueprint(Vehicle_Blueprint(v));
  EXPECT_FLOAT_EQ(v->handle->shape->box.maxX, 1.5f);
  EXPECT_FLOAT_EQ(v->handle->shape->box.minZ, -3.0f);
  // Without the attribute the shared box stays.
  TestVehicle* plain = MakeVehicle(kVehicleClassPassengerCar, 7371, kTestWreckVehicleEntry);
  plain->ApplyBlueprint(Vehicle_Blueprint(plain));
  EXPECT_FLOAT_EQ(plain->handle->shape->box.maxX, 4.3f);
}

TEST_F(VehicleShapeTest, TheSecondaryBodyFollowsTheBodyAndGoesWithTheDestruction) {
  LoadShaped();
  MakeVehicle(kVehicleClassPassengerCar, 7380);
  body->blueprintKey = kTestVehicleCategory;
  body->blueprintEntry = kTestVehicleEntry;
  VehicleBody_CreateSecondaryBody(body);
  ASSERT_TRUE(body->secondaryBody && body->secondaryBody->handle);
  EXPECT_FLOAT_EQ(body->secondaryBody->handle->shape->box.maxX, 1.5f);  // the vehicle's own box
  EXPECT_EQ(body->secondaryBody->group, kVehicleCollisionGroup);
  body->SetTransform(Vec3{5, 0, 7}, Matrix3_Identity());
  body->Update();
  EXPECT_FLOAT_EQ(PhysicsHandle_GetPosition(body->secondaryBody->handle).x, 5.0f);
  const uint32_t payload[5] = {0, 0, 0, 999, 999};
  NetMessage* m = NetMessage_Alloc(kGameMsgDestroyed, sizeof(payload), 0, payload);
  ASSERT_TRUE(m);
  ASSERT_TRUE(VehicleBody_OnDestroyed(body, m));
  NetMessage_Free(m);
  EXPECT_EQ(body->secondaryBody, nullptr);
  EXPECT_NE(body->suppression & kPlacedSuppressBit0, 0u);  // out of the queries
}

}  // namespace

namespace {

// The wreck as the program makes it: the block service's CreateWreck with
// the game's container creator.
TEST_F(VehicleBasesTest, TheWreckIsTheGamesContainerAndKeepsWhoDestroyedTheVehicle) {
  ContainerFactory* f = ContainerFactory_Get();
  const ContainerFactory saved = *f;
  f->entityCreator = &CorvaneContainer_Create;
  f->spawnStart = &Container_SpawnStart;
  ContainerBlocks_InstallService();
  TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, 7390, kTestWreckVehicleEntry);
  v->SetTransform(Vec3{3, 0, 4}, Matrix3_Identity(), false);
  DamageRecord r = VehicleTestHit(8840, 2000.0f);
  r.header[1] = 8841;  // the attacker's owner is the killer
  r.header[2] = 0x55u;
  r.header[3] = 0x1234u;
  Vehicle_TakeDamage(v, r, false, 1);
  ContainerService_Install(nullptr);
  *f = saved;
  ASSERT_NE(v->wreckId, 999u);
  Entity* e = ContainerEntity_FindByGuid(v->wreckId, true);
  CorvaneContainer* wreck = CorvaneContainer_Cast(e);
  ASSERT_NE(wreck, nullptr);
  EXPECT_EQ(wreck->definitionId, 0x7E0000AAu);
  EXPECT_EQ(wreck->state.values[0], kStateOn);  // no variant: the default state
  EXPECT_FLOAT_EQ(wreck->position.x, 3.0f);
  EXPECT_EQ(wreck->responsible, 8841u);
  EXPECT_EQ(wreck->lastHeaderWord, 0x55u);
  EXPECT_EQ(wreck->lastDamageKind, 0x1234u);
  delete e;
}

}  // namespace
