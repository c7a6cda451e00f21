// The AI vehicles' sight and targets on a vehicle double: the knowledge
// blueprint's cones, confirming and losing sight, the cupola's two ways,
// occupants' sightings, the marker and passenger targets and the stream.
#include <cmath>
#include <vector>

#include "animation/services/shoot_at_view.h"
#include "ai/actors/brains/ai_vehicle_brain.h"
#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/brains/tests/ai_vehicle_fixture.h"
#include "ai/actors/perception/ai_vehicle_targeting.h"
#include "ai/actors/perception/vehicle_sight_sensor.h"
#include "ai/behaviour/core/bt_owner.h"
#include "animation/services/vehicle_service.h"
#include "entity/engine_classes/nodes/node.h"
#include "entity/objects/services/object_model.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/entities/base/entity_registries.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"

namespace vehicle_sight_test {

constexpr uint32_t kVehicleId = 700, kFoeId = 910, kMarkerId = 7000;
constexpr uint32_t kVehicleBlueprint = 0x6400u, kVehicleSet = 0x6401u, kKnowledge = 0x6410u;
constexpr uint32_t kBodyBone = 0xB0D1u, kCupolaBone = 0xC0D1u;
constexpr uint32_t kVehicleTeam = kFactionGerman;

// A model whose body bone stands at the origin looking along +z and whose
// cupola bone stands 2 m up with the same axes.
class BoneModel : public ObjectModel {
 public:
  BoneModel() : ObjectModel(0) {}
  bool FindBoneByHash(uint32_t bone, Matrix3* rotation, Vec3* position, uint32_t, int32_t) override {
    if (bone != kBodyBone && bone != kCupolaBone) return false;
    *rotation = Matrix3_Identity();
    *position = bone == kCupolaBone ? Vec3{0, -2, 0} : Vec3{0, 0, 0};
    return true;
  }
};

class Vehicles : public VehicleService {
 public:
  bool Vehicle_Transform(uint32_t id, Vec3* position, Matrix3* basis) override {
    if (id != kVehicleId) return false;
    *position = Vec3{0, 0, 0};
    *basis = Matrix3_Identity();
    return true;
  }
  bool Vehicle_Team(uint32_t id, uint32_t* team) override {
    if (id != kVehicleId) return false;
    *team = kVehicleTeam;
    return true;
  }
  const AttribSet* Vehicle_BlueprintSet(uint32_t id) override {
    return id == kVehicleId ? Blueprint_FindProperty(kVehicleBlueprint, kVehicleSet) : nullptr;
  }
};

// Squads as the brain fixture has them, plus players and one shoot-at
// marker that targets the player.
class Entities : public BrainTestSquads {
 public:
  uint32_t PlayerInfo_Count() override { return uint32_t(players.size()); }
  bool PlayerInfo_Get(uint32_t i, PlayerInfoView* out) override {
    if (i >= players.size()) return false;
    *out = PlayerInfoView{};
    out->characterId = players[i];
    return true;
  }
  bool PlayerInfo_FindByEntityOrBody(uint32_t guid, uint32_t* entity, uint32_t* body) override {
    if (guid != 1000 || players.empty()) return false;
    *entity = 1000;
    *body = players[0];
    return true;
  }
  bool ShootAt_Find(uint32_t id, ShootAtView* out) override {
    if (id != kMarkerId) return false;
    *out = ShootAtView{};
    out->id = id;
    out->targetsPlayer = markerTargetsPlayer;
    return true;
  }
  std::vector<uint32_t> players;
  bool markerTargetsPlayer = true;
};

class VehicleSightTest : public AIActorBrainFixture {
 protected:
  void SetUp() override {
    AIActorBrainFixture::SetUp();
    GameEntitiesPlayerInfo_Install(&entities);
    GameEntitiesPlayerTeams_Install(&entities);
    GameEntitiesAreas_Install(&entities);
    GameEntitiesSquads_Install(&entities);
    GameEntitiesAiMarkup_Install(&entities);
    VehicleService_Install(&vehicles);
  }
  void TearDown() override {
    DropVehicle();
    for (GameEntityBody* b : bodies) b->renderModel.modelInstance = nullptr;
    models.clear();
    EntitySet_Clear(ShootAtRegistry());
    VehicleService_Install(nullptr);
    AIActorBrainFixture::TearDown();
  }
  // The vehicle's blueprint names a knowledge blueprint with a body cone
  // of 100 m at 45 degrees on the body bone (without a cupola) when asked.
  void WriteKnowledge(bool withBlueprint) {
    BlueprintWriterBlueprint own;
    own.key = kVehicleBlueprint;
    BlueprintWriterProperty& set = own.properties.emplace_back();
    set.key = set.set.key = kVehicleSet;
    if (withBlueprint)
      set.set.entries.push_back(
          AttribWriterEntry::Make(NameHash_Compute("KnowledgeBlueprint"), AttribWriterValue::Hash(kKnowledge)));
    BlueprintWriterBlueprint settings;
    settings.key = kKnowledgeBlueprintClass;
    BlueprintWriterProperty& k = settings.properties.emplace_back();
    k.key = k.set.key = kKnowledge;
    k.set.entries.push_back(AttribWriterEntry::Make(kVehicleBodyBoneKey, AttribWriterValue::Hash(kBodyBone)));
    const struct {
      const char* key;
      float value;
    } values[] = {{"Body.Cone.Range", 100},
                  {"Body.Cone.Angle.Horizontal", 45},
                  {"Body.Cone.Angle.Vertical.Down", 30},
                  {"Body.Cone.Angle.Vertical.Up", 30},
                  {"Cupola.Cone.Range", 50}};
    for (const auto& v : values)
      k.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute(v.key), AttribWriterValue::Float(v.value)));
    ChunkBuilder chunk;
    BlueprintWriter_WriteChunk(chunk, 3, false, {own, settings});
    ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  }
  // The vehicle of the class with its body and model, and its brain with
  // the targeting made.
  void MakeVehicle(uint16_t cls) {
    vehicle = std::make_unique<TestVehicleEntity>(cls, kVehicleId);
    ASSERT_TRUE(EntityRegistry_Add(VehicleRegistry(), vehicle.get()));
    GameEntityBody* body = new GameEntityBody(cls, kVehicleId);
    ownBodies.push_back(body);
    GiveModel(body);
    brain = std::make_unique<AIVehicleBrain>(&owner);
    brain->Init();
    ASSERT_NE(brain->targeting, nullptr);
  }
  void DropVehicle() {
    brain.reset();
    for (GameEntityBody* b : ownBodies) {
      b->renderModel.modelInstance = nullptr;
      std::erase(bodies, b);
      delete b;
    }
    ownBodies.clear();
    if (vehicle) EntityRegistry_Remove(VehicleRegistry(), vehicle.get());
    vehicle.reset();
  }
  void GiveModel(GameEntityBody* body) {
    models.push_back(std::make_unique<BoneModel>());
    body->renderModel.modelInstance = models.back().get();
    bodies.push_back(body);
  }
  // A soldier of another team at the point, whose body shows.
  Character* Foe(uint32_t id, Vec3 at) {
    Character* c = Soldier(id);
    c->faction = kFactionAllied;
    c->SetWorldPosition(at);
    Actor* body = Character_FindBody(c);
    if (body) {
      body->SetTransform(at, Matrix3_Identity());
      GiveModel(body);
    }
    return c;
  }
  static void Place(Character* c, Vec3 at) {
    c->SetWorldPosition(at);
    if (Actor* body = Character_FindBody(c)) body->SetTransform(at, Matrix3_Identity());
  }
  AIVehicleTargeting* T() { return brain->targeting; }
  AIVehicleSightSensor* S() { return T()->Sight(); }
  std::vector<uint8_t> Saved() {
    MemReadStream* w = MemReadStream_Create(512, true);
    T()->Save(w);
    std::vector<uint8_t> bytes(w->data, w->data + w->position);
    delete w;
    return bytes;
  }
  static bool Loaded(AIVehicleTargeting* t, const std::vector<uint8_t>& bytes) {
    MemReadStream r(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
    return t->Load(&r);
  }

  Entities entities;
  Vehicles vehicles;
  TestVehicleOwner owner{kVehicleId};
  std::unique_ptr<TestVehicleEntity> vehicle;
  std::unique_ptr<AIVehicleBrain> brain;
  std::vector<std::unique_ptr<BoneModel>> models;
  std::vector<GameEntityBody*> bodies;
  std::vector<GameEntityBody*> ownBodies;
};

TEST_F(VehicleSightTest, KnowledgeBlueprintSetsTheConesAsTangents) {
  struct Case {
    bool withBlueprint;
    uint32_t bodyBone;
    float bodyRange, bodyHorizontal, bodyDown, cupolaHorizontal, detection;
  };
  // Without the blueprint the defaults stay (ranges 0: nothing is seen);
  // with it every angle is a tangent, the cupola's horizontal 89 degrees.
  const float rad = 0.017453292f;
  for (const Case& c : {Case{false, 0, 0, std::tan(45 * rad), std::tan(22.5f * rad), std::tan(89.9f * rad), 2},
                        Case{true, kBodyBone, 100, std::tan(45 * rad), std::tan(30 * rad), std::tan(89 * rad), 2}}) {
    WriteKnowledge(c.withBlueprint);
    MakeVehicle(kVehicleClassTank);
    AIVehicleSightSensor* s = S();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(T()->hearing, nullptr);
    EXPECT_EQ(s->bones[kVehicleConeBody], c.bodyBone);
    EXPECT_FLOAT_EQ(s->ranges[kVehicleConeBody], c.bodyRange);
    EXPECT_FLOAT_EQ(s->angles[kVehicleConeBody][0], c.bodyHorizontal);
    EXPECT_FLOAT_EQ(s->angles[kVehicleConeBody][1], c.bodyDown);
    EXPECT_FLOAT_EQ(s->angles[kVehicleConeCupola][0], c.cupolaHorizontal);
    EXPECT_FLOAT_EQ(s->detectionTime, c.detection);
    EXPECT_FLOAT_EQ(s->lifetime, 10.0f);
    // Configured again (as when the brain begins), the same tangents.
    s->Configure();
    EXPECT_FLOAT_EQ(s->angles[kVehicleConeBody][0], c.bodyHorizontal);
    EXPECT_FLOAT_EQ(s->angles[kVehicleConeBody][1], c.bodyDown);
    EXPECT_FLOAT_EQ(s->angles[kVehicleConeCupola][0], c.cupolaHorizontal);
    DropVehicle();
    Blueprints_ReleaseAll();
  }
}

TEST_F(VehicleSightTest, WithoutKnowledgeNothingIsSeenNorMerged) {
  WriteKnowledge(false);
  MakeVehicle(kVehicleClassTank);
  Foe(kFoeId, Vec3{0, 0, 10});
  for (int i = 0; i < 6; ++i) brain->UpdateTargeting();
  EXPECT_EQ(S()->FindByEntity(kFoeId), nullptr);
  AIKnownTarget occupant;
  occupant.entityId = kFoeId;
  EXPECT_EQ(AIVehicleSightSensor_Merge(S(), &occupant), nullptr);
}

TEST_F(VehicleSightTest, SightIsConfirmedAfterTheDetectionTimeAndLostSightRemembered) {
  WriteKnowledge(true);
  MakeVehicle(kVehicleClassTank);
  Character* foe = Foe(kFoeId, Vec3{0, 0, 10});
  // A friend and a foe beyond the range are never recorded.
  Character* mate = Foe(920, Vec3{0, 0, 5});
  mate->faction = kVehicleTeam;
  Foe(930, Vec3{0, 0, 150});
  brain->UpdateTargeting();
  AIKnownTarget* r = S()->FindByEntity(kFoeId);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->state, uint32_t(kAIKnownUnconfirmed));
  EXPECT_FLOAT_EQ(r->timer, 2.0f);
  EXPECT_EQ(S()->FindByEntity(920), nullptr);
  EXPECT_EQ(S()->FindByEntity(930), nullptr);
  // Three more ticks of 0.5 s leave 0.5 s; the fourth brings the timer to
  // 0 and confirms.
  for (int i = 0; i < 3; ++i) brain->UpdateTargeting();
  EXPECT_EQ(r->state, uint32_t(kAIKnownUnconfirmed));
  brain->UpdateTargeting();
  EXPECT_EQ(r->state, uint32_t(kAIKnownPerceived));
  // Behind the vehicle: the confirmed record is remembered and waits the
  // detection time and a tenth before it is seen again.
  Place(foe, Vec3{0, 0, -10});
  brain->UpdateTargeting();
  EXPECT_EQ(r->state, uint32_t(kAIKnownRemembered));
  EXPECT_FLOAT_EQ(r->timer, 2.1f);
  // An unconfirmed record that loses sight is dropped.
  Character* other = Foe(940, Vec3{2, 0, 10});
  brain->UpdateTargeting();
  ASSERT_NE(S()->FindByEntity(940), nullptr);
  Place(other, Vec3{2, 0, -10});
  brain->UpdateTargeting();
  EXPECT_EQ(S()->FindByEntity(940), nullptr);
}

TEST_F(VehicleSightTest, CupolaLooksBothWaysAlongItsAxisAndTheBodyConeHasNoRange) {
  WriteKnowledge(true);
  MakeVehicle(kVehicleClassTank);
  AIVehicleSightSensor* s = S();
  // Wide to the side (80 degrees off the axis) and behind: only the cupola.
  const Vec3 side{10 * std::sin(80 * 0.017453292f), -2, 10 * std::cos(80 * 0.017453292f)};
  const Vec3 behind{0, -2, -10};
  EXPECT_TRUE(s->IsOutsideAllCones(10, side));
  EXPECT_TRUE(s->IsOutsideAllCones(10, behind));
  s->bones[kVehicleConeCupola] = kCupolaBone;
  EXPECT_FALSE(s->IsOutsideAllCones(10, side));
  EXPECT_FALSE(s->IsOutsideAllCones(10, behind));
  // The body cone test takes no range; a missing bone answers false.
  EXPECT_TRUE(AIVehicleSightSensor_IsInBodyCone(s, Vec3{0, 0, 500}));
  EXPECT_FALSE(AIVehicleSightSensor_IsInBodyCone(s, Vec3{0, 0, -5}));
  s->bones[kVehicleConeBody] = 0x1234;
  EXPECT_FALSE(AIVehicleSightSensor_IsInBodyCone(s, Vec3{0, 0, 500}));
}

TEST_F(VehicleSightTest, OccupantSightingsAreMergedAsRemembered) {
  WriteKnowledge(true);
  MakeVehicle(kVehicleClassTruck);
  AIKnownTarget seen;
  seen.entityId = kFoeId;
  seen.entityClass = 32769;
  seen.kind = 1;
  seen.knownPos = Vec3{0, 0, 20};
  seen.direction = Vec3{1, 0, 0};
  seen.distance = 7;
  AIKnownTarget* r = AIVehicleSightSensor_Merge(S(), &seen);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->state, uint32_t(kAIKnownRemembered));
  EXPECT_FLOAT_EQ(r->distance, 7.0f);  // a new record keeps the given direction
  EXPECT_EQ(r->timer, 0.0f);
  seen.knownPos = Vec3{0, 0, 30};
  EXPECT_EQ(AIVehicleSightSensor_Merge(S(), &seen), r);
  EXPECT_FLOAT_EQ(r->distance, 30.0f);  // an existing one is measured from the vehicle
  EXPECT_FLOAT_EQ(r->direction.z, 1.0f);
}

TEST_F(VehicleSightTest, MarkerOnAPlayerTakesTheNearerOfTwoPlayersAndBFallsBackToSight) {
  WriteKnowledge(true);
  MakeVehicle(kVehicleClassTank);
  Node marker(kMarkerId, 32796);
  marker.position[2] = 40;
  ASSERT_TRUE(EntityRegistry_Add(ShootAtRegistry(), &marker));
  Foe(920, Vec3{0, 0, 30});
  Foe(930, Vec3{0, 0, 12});
  entities.players = {920, 930};
  brain->markerIdA = kMarkerId;
  for (int i = 0; i < 5; ++i) brain->UpdateTargeting();
  ASSERT_NE(T()->GetMarkerATarget(), nullptr);
  EXPECT_EQ(T()->SecondTargetId(), 930u);
  EXPECT_EQ(T()->markerATargetChanged, 1);
  // Marker B is not set: the nearest confirmed character from sight.
  EXPECT_EQ(T()->FirstTargetId(), 930u);
  // One player: player-info 1000 even though another character is nearer.
  entities.players = {920};
  T()->markerATargetChanged = 0;
  brain->UpdateTargeting();
  EXPECT_EQ(T()->SecondTargetId(), 920u);
  EXPECT_EQ(T()->markerATargetChanged, 1);
  // A marker that names nothing is the point itself.
  entities.markerTargetsPlayer = false;
  brain->UpdateTargeting();
  EXPECT_EQ(T()->SecondTargetId(), kMarkerId);
  EXPECT_FLOAT_EQ(T()->GetMarkerATarget()->knownPos.z, 40.0f);
  EntityRegistry_Remove(ShootAtRegistry(), &marker);
}

TEST_F(VehicleSightTest, WithoutMarkersBothTargetsComeFromSight) {
  WriteKnowledge(true);
  MakeVehicle(kVehicleClassTank);
  Foe(kFoeId, Vec3{0, 0, 10});
  brain->UpdateTargeting();
  // An unconfirmed character record is of no use yet.
  EXPECT_EQ(T()->FirstTargetId(), 999u);
  EXPECT_EQ(T()->SecondTargetId(), 999u);
  for (int i = 0; i < 4; ++i) brain->UpdateTargeting();
  EXPECT_EQ(T()->FirstTargetId(), kFoeId);
  EXPECT_EQ(T()->SecondTargetId(), kFoeId);
  EXPECT_TRUE(T()->TargetVisible(kFoeId));
  T()->markerATargetChanged = 0;
  brain->UpdateTargeting();
  EXPECT_EQ(T()->markerATargetChanged, 0);  // the same target is no change
}

TEST_F(VehicleSightTest, PassengerTargetAndTheSpottedEventOnceAcrossTheStream) {
  WriteKnowledge(true);
  MakeVehicle(kVehicleClassTruck);
  EXPECT_EQ(T()->GetMarkerATarget(), nullptr);
  ASSERT_NE(T()->GetPassengerTarget(), nullptr);
  brain->UpdateTargeting();
  EXPECT_EQ(T()->CurrentTargetId(), 999u);
  EXPECT_EQ(T()->spottedEventFired, 0);
  // The level links the truck's event 10005 to a script.
  TestVehicleEventLinks links(vehicle.get(), {10005});
  Foe(kFoeId, Vec3{0, 0, 10});
  brain->UpdateTargeting();
  EXPECT_EQ(T()->CurrentTargetId(), kFoeId);
  EXPECT_EQ(T()->spottedEventFired, 1);
  EXPECT_EQ(links.Fired(10005, kVehicleId), 1u);
  brain->UpdateTargeting();
  EXPECT_EQ(links.Fired(10005, kVehicleId), 1u) << "once per vehicle";
  const std::vector<uint8_t> bytes = Saved();
  AIVehicleTargeting again(brain.get());
  again.Init();
  ASSERT_TRUE(Loaded(&again, bytes));
  EXPECT_EQ(again.spottedEventFired, 1);
  again.Update(0.5f);
  EXPECT_NE(again.GetPassengerTarget()->entityId, 999u);
  EXPECT_EQ(links.Fired(10005, kVehicleId), 1u) << "not again after the stream is read back";
  EXPECT_NE(again.sight->FindByEntity(kFoeId), nullptr);
  // Cut in its tail or newer than version 2, the stream is refused.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
  AIVehicleTargeting other(brain.get());
  other.Init();
  EXPECT_FALSE(Loaded(&other, cut));
  std::vector<uint8_t> newer = bytes;
  newer[0] = 3;
  EXPECT_FALSE(Loaded(&other, newer));
  // So is a sight record newer than version 1 (after the two base words).
  std::vector<uint8_t> newerSight = bytes;
  newerSight[8] = 2;
  EXPECT_FALSE(Loaded(&other, newerSight));
}

}  // namespace vehicle_sight_test
