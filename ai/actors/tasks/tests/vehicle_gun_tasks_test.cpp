// The AI vehicles' gun tasks on vehicle and weapon doubles: aiming from the
// turret, forced shoot-at points, the fire pauses, aim-only guns fired by
// message, the announcement once per target, the machine gun and the
// stream.
#include <cstring>
#include <vector>

#include "animation/services/shoot_at_view.h"
#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/brains/tests/ai_vehicle_fixture.h"
#include "ai/actors/perception/ai_vehicle_targeting.h"
#include "ai/actors/tasks/vehicle_gun_tasks.h"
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
#include "game/weapons/services/game_weapons_combat.h"
#include "game/characters/services/game_weapons_projectiles.h"
#include "entity/engine_classes/nodes/node.h"
#include "foundation/streams/memory_stream.h"
#include "network/base/net_message.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"

namespace vehicle_gun_test {

constexpr uint32_t kVehicleId = 700, kFoeId = 910, kMarkerId = 7000;
constexpr uint32_t kMainItem = 11, kCoaxItem = 12;
constexpr uint32_t kIdleWord = (3u << 4) | (3u << 17);

class Vehicles : public VehicleService {
 public:
  void Vehicle_SetGunRecord(uint32_t id, uint32_t gun, const VehicleGunRecord& record) override {
    if (id == kVehicleId && gun < 2) records[gun] = record;
  }
  void Vehicle_SetMachineGunAim(uint32_t id, const Vec3& direction) override {
    if (id == kVehicleId) mgAim = direction;
  }
  WeaponHolder* Vehicle_WeaponHolder(uint32_t id) override {
    return id == kVehicleId ? reinterpret_cast<WeaponHolder*>(this) : nullptr;
  }
  VehicleGunRecord records[2];
  Vec3 mgAim{0, 0, 0};
};

// The main and coaxial slots' items; busy items answer a non-idle word;
// each fire request recorded.
class Weapons : public GameWeaponsSlots, public GameWeaponsItemState, public GameWeaponsItemControl {
 public:
  uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t slot) override {
    return slot == kVehicleMainSlot ? kMainItem : slot == kVehicleCoaxialSlot ? kCoaxItem : 0;
  }
  uint32_t WeaponItem_StateWord(WeaponHolder*, uint32_t item) override {
    if (item == kMainItem && mainState) return mainState << 4;
    return (item == kMainItem ? mainBusy : coaxBusy) ? 0u : kIdleWord;
  }
  bool WeaponItem_RequestAction(WeaponHolder*, uint32_t item, uint32_t action, uint32_t) override {
    if (action == 3) fired.push_back(item);
    return true;
  }
  int32_t Firearm_GetLoadedRounds(WeaponHolder*, uint32_t item) override { return item == kMainItem ? mainRounds : 0; }
  uint32_t Count(uint32_t item) const {
    uint32_t n = 0;
    for (uint32_t f : fired) n += f == item;
    return n;
  }
  std::vector<uint32_t> fired;
  bool mainBusy = false;
  bool coaxBusy = false;
  uint32_t mainState = 0;  // the main item's state in its firing sequence (0: by mainBusy)
  int32_t mainRounds = 20;
};

// Squads as the brain fixture has them, and the marker's flags.
class Entities : public BrainTestSquads {
 public:
  bool ShootAt_Find(uint32_t id, ShootAtView* out) override {
    if (id != kMarkerId) return false;
    *out = ShootAtView{};
    out->id = id;
    out->hasTarget = markerNamesEntity;
    out->target = markerNamesEntity ? kFoeId : 999;
    return true;
  }
  bool markerNamesEntity = false;
};

class VehicleGunTest : public AIActorBrainFixture {
 protected:
  void SetUp() override {
    AIActorBrainFixture::SetUp();
    GameEntitiesPlayerInfo_Install(&entities);
    GameEntitiesPlayerTeams_Install(&entities);
    GameEntitiesAreas_Install(&entities);
    GameEntitiesSquads_Install(&entities);
    GameEntitiesAiMarkup_Install(&entities);
    VehicleService_Install(&vehicles);
    GameWeaponsSlots_Install(&weapons);
    GameWeaponsItemState_Install(&weapons);
    GameWeaponsItemControl_Install(&weapons);
    // Barrel 1 m ahead of the turret, the machine gun and its mount beside
    // it; every bone looks along +z.
    const Matrix3 id = Matrix3_Identity();
    vehicle.model.bones = {{kVehicleBarrelBone, {0, -2, 1}, id},
                           {kVehicleTurretBone, {0, -2, 0}, id},
                           {kVehicleMachineGunBone, {1, -2, 0}, id},
                           {kVehicleMountBone, {1, -2, 0}, id}};
    vehicle.Make(kVehicleClassTank);
    Character* foe = Soldier(kFoeId);
    foe->faction = kFactionAllied;
    foe->SetWorldPosition(Vec3{0, -2, 20});
    AIVehicleBrain* b = vehicle.brain.get();
    ASSERT_NE(b->targeting, nullptr);
    ASSERT_NE(b->targeting->GetMarkerATarget(), nullptr);
  }
  void TearDown() override {
    vehicle.Drop();
    EntitySet_Clear(ShootAtRegistry());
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
    GameWeaponsCombat_Install(nullptr);
    GameWeaponsProjectiles_Install(nullptr);
    VehicleService_Install(nullptr);
    AIActorBrainFixture::TearDown();
  }
  AIVehicleBrain* Brain() { return vehicle.brain.get(); }
  // The targeting's main target: the foe, seen at the point.
  void Target(Vec3 at, uint32_t id = kFoeId) {
    AIKnownTarget* t = Brain()->targeting->GetMarkerATarget();
    t->entityId = id;
    t->entityClass = 32769;
    t->kind = 1;
    t->state = kAIKnownPerceived;
    t->knownPos = at;
  }
  BTVehicleGunNode* Gun(uint32_t type) {
    BTNode* n = BTInstance_CreateNode(Brain(), type);
    nodes.push_back(n);
    return static_cast<BTVehicleGunNode*>(n);
  }
  BTVehicleMachineGunNode* MachineGun() {
    BTNode* n = BTInstance_CreateNode(Brain(), kVehicleMachineGunTask);
    nodes.push_back(n);
    return static_cast<BTVehicleMachineGunNode*>(n);
  }
  static bool Fire(BTNode* n) {
    NetMessage m{};
    m.type = kVehicleGunFireMessage;
    m.sender = kNetMachineLocal;
    return n->HandleMessage(&m);
  }
  void DestroyNodes() {
    for (BTNode* n : nodes) BTNode_Destroy(n);
    nodes.clear();
  }

  Entities entities;
  Vehicles vehicles;
  Weapons weapons;
  TestAIVehicle vehicle{kVehicleId};
  std::vector<BTNode*> nodes;
};

TEST_F(VehicleGunTest, MainGunAimsFiresBothSlotsAndWaitsTheEqualPause) {
  Brain()->minFirePause = Brain()->maxFirePause = 0.5f;
  BTVehicleGunNode* gun = Gun(kVehicleMainGunTask);
  ASSERT_NE(gun, nullptr);
  ASSERT_TRUE(gun->Start());
  EXPECT_FLOAT_EQ(vehicles.records[0].aimDirection.z, 1.0f);  // the turret's forward
  // No target: aim forward.
  gun->Update(0.1f);
  EXPECT_EQ(vehicles.records[0].sideFlag, 1);
  EXPECT_TRUE(weapons.fired.empty());
  // Straight ahead: aligned, on target, both slots fire at once.
  Target(Vec3{0, -2, 20});
  gun->Update(0.1f);
  EXPECT_FLOAT_EQ(gun->yawFraction, 0.0f);
  EXPECT_FLOAT_EQ(vehicles.records[0].aimDirection.z, 20.0f);
  EXPECT_FLOAT_EQ(vehicles.records[0].barrelForward.z, 1.0f);
  EXPECT_EQ(weapons.Count(kCoaxItem), 1u);
  EXPECT_EQ(weapons.Count(kMainItem), 1u);
  // Busy, then idle again: the pause is min + draw x 0 = 0.5 s.
  weapons.mainBusy = true;
  gun->Update(0.1f);
  EXPECT_EQ(gun->waitingForIdle, 1);
  weapons.mainBusy = false;
  gun->Update(0.1f);
  EXPECT_EQ(gun->waitingForIdle, 0);
  EXPECT_FLOAT_EQ(gun->pauseTimer, 0.5f - FrameClock_Get().frameDelta);
  EXPECT_EQ(weapons.Count(kMainItem), FrameClock_Get().frameDelta >= 0.5f ? 2u : 1u);
  // Behind and to the right: yaw fraction 1 side.
  Target(Vec3{0, -2, -20});
  gun->Update(0.1f);
  EXPECT_NEAR(gun->yawFraction, 1.0f, 1e-4f);
  DestroyNodes();
}

// The shell asked for leaves when the cannon's firing sequence reaches it
// (state 6): a target lost meanwhile does not swing the gun off the point
// it was asked at; once the gun recoils (state 7) the aim is free again.
TEST_F(VehicleGunTest, MainGunHoldsItsAimUntilTheShellHasLeft) {
  BTVehicleGunNode* gun = Gun(kVehicleMainGunTask);
  gun->Start();
  Target(Vec3{0, -2, 20});
  gun->Update(0.1f);
  ASSERT_EQ(weapons.Count(kMainItem), 1u);
  EXPECT_EQ(gun->shellPending, 1);
  // Lost while the shell waits: the record keeps the target's direction
  // through the sequence's states before the round leaves.
  Brain()->targeting->GetMarkerATarget()->entityId = 999;
  for (uint32_t state : {4u, 5u, 6u}) {
    weapons.mainState = state;
    gun->Update(0.1f);
    EXPECT_FLOAT_EQ(vehicles.records[0].aimDirection.z, 20.0f) << "state " << state;
    EXPECT_EQ(vehicles.records[0].sideFlag, 0) << "state " << state;
  }
  EXPECT_EQ(weapons.Count(kCoaxItem), 1u) << "nothing more fires while the aim holds";
  // Gone: the gun turns back to the turret's forward.
  weapons.mainState = 7;
  gun->Update(0.1f);
  EXPECT_EQ(gun->shellPending, 0);
  EXPECT_FLOAT_EQ(vehicles.records[0].aimDirection.z, 1.0f);
  EXPECT_EQ(vehicles.records[0].sideFlag, 1);
  // The round left in state 6 (the clip lost it), which the item holds a
  // moment longer: the aim is free at once.
  weapons.mainState = 0;
  Target(Vec3{0, -2, 20});
  Brain()->minFirePause = Brain()->maxFirePause = 0.0f;
  gun->Update(0.1f);
  ASSERT_EQ(gun->shellPending, 1);
  // While the shell waits with its target still there, the coaxial gun
  // laid with it goes on firing.
  const uint32_t coax = weapons.Count(kCoaxItem), shells = weapons.Count(kMainItem);
  weapons.mainState = 5;
  gun->Update(0.1f);
  EXPECT_EQ(weapons.Count(kCoaxItem), coax + 1);
  EXPECT_EQ(weapons.Count(kMainItem), shells) << "no second shell asked for";
  Brain()->targeting->GetMarkerATarget()->entityId = 999;
  weapons.mainState = 6;
  gun->Update(0.1f);
  EXPECT_FLOAT_EQ(vehicles.records[0].aimDirection.z, 20.0f) << "the round still in the clip";
  weapons.mainRounds = 19;
  gun->Update(0.1f);
  EXPECT_EQ(gun->shellPending, 0);
  EXPECT_FLOAT_EQ(vehicles.records[0].aimDirection.z, 1.0f) << "the round gone";
  weapons.mainRounds = 20;
  // A request the gun never took (still idle on the next update) holds
  // nothing.
  weapons.mainState = 0;
  Target(Vec3{0, -2, 20});
  Brain()->minFirePause = Brain()->maxFirePause = 0.0f;
  gun->Update(0.1f);
  Brain()->targeting->GetMarkerATarget()->entityId = 999;
  gun->Update(0.1f);
  EXPECT_EQ(gun->shellPending, 0);
  EXPECT_FLOAT_EQ(vehicles.records[0].aimDirection.z, 1.0f);
  DestroyNodes();
}

TEST_F(VehicleGunTest, ForcedMarkerOnlyWhenItIsAPlainPoint) {
  Node marker(kMarkerId, 32796);
  marker.position[0] = 30;
  marker.position[1] = -2;
  ASSERT_TRUE(EntityRegistry_Add(ShootAtRegistry(), &marker));
  Brain()->markerIdA = kMarkerId;
  Target(Vec3{0, -2, 20});
  BTVehicleGunNode* gun = Gun(kVehicleSecondGunTask);
  gun->Start();
  gun->Update(0.1f);
  EXPECT_FLOAT_EQ(vehicles.records[1].aimDirection.x, 30.0f);  // the second gun's record
  EXPECT_FLOAT_EQ(gun->yawFraction, 0.5f);
  // A marker that names an entity is not a forced point: the targeting's
  // target is aimed at.
  entities.markerNamesEntity = true;
  gun->Update(0.1f);
  EXPECT_FLOAT_EQ(vehicles.records[1].aimDirection.x, 0.0f);
  EXPECT_FLOAT_EQ(vehicles.records[1].aimDirection.z, 20.0f);
  // The second gun fires only the coaxial slot.
  EXPECT_EQ(weapons.Count(kMainItem), 0u);
  EXPECT_EQ(weapons.Count(kCoaxItem), 1u);
  DestroyNodes();
  EntityRegistry_Remove(ShootAtRegistry(), &marker);
}

TEST_F(VehicleGunTest, AimOnlyGunFiresOnlyOnTheMessageAndAnnouncesOncePerTarget) {
  Target(Vec3{0, -2, 20});
  // The level links the tank's event 10001 to a script.
  TestVehicleEventLinks links(vehicle.entity.get(), {10001});
  BTVehicleGunNode* gun = Gun(kVehicleMainGunTask);
  gun->Start();
  gun->aimOnly = 1;
  for (int i = 0; i < 3; ++i) gun->Update(0.1f);
  EXPECT_TRUE(weapons.fired.empty());
  EXPECT_EQ(gun->announced, 1);
  EXPECT_EQ(links.Fired(10001, kVehicleId), 1u);
  EXPECT_TRUE(Fire(gun));
  EXPECT_EQ(weapons.Count(kMainItem), 1u);
  EXPECT_EQ(weapons.Count(kCoaxItem), 1u);
  // From another machine the message is refused.
  NetMessage remote{};
  remote.type = kVehicleGunFireMessage;
  remote.sender = 3;
  EXPECT_FALSE(gun->HandleMessage(&remote));
  EXPECT_EQ(weapons.fired.size(), 2u);
  // A new target: the targeting's changed flag clears the announcement,
  // which is made again and clears the flag.
  Brain()->targeting->markerATargetChanged = 1;
  gun->Update(0.1f);
  EXPECT_EQ(gun->announced, 1);
  EXPECT_EQ(Brain()->targeting->markerATargetChanged, 0);
  EXPECT_EQ(links.Fired(10001, kVehicleId), 2u);
  DestroyNodes();
}

TEST_F(VehicleGunTest, MachineGunFollowsItsTargetOnlyWhileSeen) {
  AIKnownTarget* mg = Brain()->targeting->GetMarkerBTarget();
  ASSERT_NE(mg, nullptr);
  mg->entityId = kFoeId;
  mg->kind = 1;
  mg->state = kAIKnownRemembered;
  BTVehicleMachineGunNode* gun = MachineGun();
  gun->Start();
  gun->Update(0.1f);
  EXPECT_FLOAT_EQ(vehicles.mgAim.z, 1.0f);  // not seen: the mount's forward
  EXPECT_TRUE(weapons.fired.empty());
  // Seen: aimed from the mount at the body target and, straight ahead of
  // the gun, fired from the main slot only.
  mg->state = kAIKnownPerceived;
  Character_FindBody(CharacterRegistry_Find(kFoeId));
  Vec3 body;
  Character_GetBodyTargetPosition(CharacterRegistry_Find(kFoeId), &body, true);
  gun->Update(0.1f);
  EXPECT_FLOAT_EQ(vehicles.mgAim.z, body.z);
  DestroyNodes();
}

TEST_F(VehicleGunTest, StreamReadsVersionsUpToThree) {
  BTVehicleGunNode* gun = Gun(kVehicleMainGunTask);
  gun->aimOnly = 1;
  MemReadStream* w = MemReadStream_Create(128, true);
  gun->Save(w);
  std::vector<uint8_t> bytes(w->data, w->data + w->position);
  delete w;
  struct Case {
    uint32_t version;
    bool extraByte;
    bool loads;
    uint8_t aimOnly;
  };
  for (const Case& c : {Case{3, false, true, 1}, Case{2, true, true, 1}, Case{1, false, true, 0},
                        Case{4, false, false, 0}}) {
    std::vector<uint8_t> b = bytes;
    std::memcpy(b.data(), &c.version, 4);
    if (c.version < 2) b.pop_back();
    if (c.extraByte) b.push_back(7);
    BTVehicleGunNode* back = Gun(kVehicleMainGunTask);
    MemReadStream r(b.data(), uint32_t(b.size()));
    ChunkReader_EnterBody(&r, uint32_t(b.size()));
    EXPECT_EQ(back->Load(&r), c.loads) << c.version;
    EXPECT_EQ(back->aimOnly, c.aimOnly) << c.version;
  }
  // Version 2 without its extra byte is short.
  std::vector<uint8_t> shortTwo = bytes;
  const uint32_t two = 2;
  std::memcpy(shortTwo.data(), &two, 4);
  BTVehicleGunNode* back = Gun(kVehicleMainGunTask);
  MemReadStream r(shortTwo.data(), uint32_t(shortTwo.size()));
  ChunkReader_EnterBody(&r, uint32_t(shortTwo.size()));
  EXPECT_FALSE(back->Load(&r));
  DestroyNodes();
}

}  // namespace vehicle_gun_test
