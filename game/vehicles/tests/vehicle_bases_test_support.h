// The fixture of the vehicle bases' tests: a small concrete vehicle and
// body, the vehicle blueprints (a vehicle entry, its definition and three
// seat definitions), a recorder of every message routed and of the damage
// records sent, and eight living characters to seat.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "ai/actors/brains/ai_vehicle_brain.h"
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
#include "foundation/time/clock.h"
#include "game/characters/character/character.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/vehicles/bases/vehicle.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

// Drives the vehicle code against fakes and blueprints built in memory. SetUp starts a game, puts
// the message recorder and the damage recorder in place of the real services and loads the default
// blueprints; a test then makes a vehicle, seats occupants and reads what the recorders hold. The
// blueprint data goes through the chunk writer and the blueprint chunk handler, so the vehicle
// code looks it up by key as usual. The vehicle and its body are separate objects tied by one
// entity id. Both recorders keep growing within a test, so a test that counts messages of a later
// step clears the list first.
constexpr uint32_t kTestVehicleCategory = 0x350046D6u;
constexpr uint32_t kTestVehicleEntry = 0x7E000001u, kTestWreckVehicleEntry = 0x7E000002u;
constexpr uint32_t kTestDefinition = 0x7E000010u;
constexpr uint32_t kSeatFull = 0x7E000020u, kSeatNoExit = 0x7E000021u, kSeatNoBone = 0x7E000022u;
// The seat, bone and move values all differ, so a value found in a message shows which attribute
// it was read from.
constexpr uint32_t kTestSeatBone = 0x7E000030u, kTestExitBone = 0x7E000031u, kTestSitMove = 0x7E000032u;
constexpr uint32_t kTestDismount = 0x7E000033u, kTestCabDismount = 0x7E000034u;
constexpr uint32_t kTestLyingMove = 0x7E000035u, kTestLyingMoveAlt = 0x7E000036u;

class TestVehicle : public Vehicle {
 public:
  TestVehicle(uint16_t cls, EntityGuid id) : Vehicle(cls, id) {}
  uint32_t GetWeakPointCount() override { return uint32_t(weakKeys.size()); }
  uint32_t GetWeakPointKey(uint32_t i) override { return weakKeys[i]; }
  // Copies ids until the buffer is full and drops the rest: with three touching ids and a capacity
  // of 2 it writes two and returns 2.
  uint32_t TouchingEntities(EntityGuid* out, uint32_t capacity) override {
    uint32_t n = 0;
    for (EntityGuid id : touching)
      if (n < capacity) out[n++] = id;
    return n;
  }
  // Keeps the ids in the order of the calls, repeats included.
  void OnOccupantLeaves(EntityGuid id) override { left.push_back(id); }
  std::vector<uint32_t> weakKeys;
  std::vector<EntityGuid> touching, left;
};

class TestVehicleBody : public VehicleBody {
 public:
  // EntityCore is a virtual base, so the most derived class has to construct it; the arguments
  // VehicleBody passes on to it are ignored here.
  TestVehicleBody(uint16_t cls, EntityGuid id) : EntityCore(cls, id), VehicleBody(cls, id) {}
  bool ModelHasBone(uint32_t bone) override { return bones.count(bone) != 0; }
  // The bones the seat blueprints can find. A test may change the set to make a bone appear or
  // vanish.
  std::set<uint32_t> bones{kTestSeatBone, kTestExitBone};
};

// What was routed: type, destination, target and payload.
struct RoutedMessage {
  uint16_t type;
  uint32_t destination, target;
  std::vector<uint8_t> payload;
  // Gives 0 when the payload ends before the word does, so a 0 can also mean a short message;
  // check the payload size where that matters. With 17 bytes, Word(3) reads bytes 12 to 15, while
  // Word(4) would need 20 bytes and gives 0.
  uint32_t Word(uint32_t i) const {
    uint32_t w = 0;
    if (payload.size() >= 4 * (i + 1)) std::memcpy(&w, payload.data() + 4 * i, 4);
    return w;
  }
};
class RoutedRecorder : public NetDeliveryHooks {
 public:
  // Copies the payload, so the record stays readable after the message itself is freed.
  bool Record(NetMessage* m) {
    const auto* p = static_cast<const uint8_t*>(m->payload);
    // A message without payload has a null pointer; the range is then empty and nothing is read.
    routed.push_back({m->type, m->destination, m->target,
                      std::vector<uint8_t>(p, p ? p + m->payloadLength : p)});
    return true;
  }
  // Both hooks append to the one list, so its order is the order of the calls, but an entry
  // doesn't tell which hook it came through.
  bool SendMessage(NetMessage* m) override { return Record(m); }
  bool DeliverToEntity(NetMessage* m) override { return Record(m); }
  std::vector<RoutedMessage> Of(uint16_t type) const {
    std::vector<RoutedMessage> out;
    for (const RoutedMessage& r : routed)
      if (r.type == type) out.push_back(r);
    return out;
  }
  std::vector<RoutedMessage> routed;
};

class DamageRecorder : public GameWeaponsDamageRecords {
 public:
  // The three lists grow together: index i in each belongs to the same call. The float argument is
  // not kept.
  void DamageRecord_Send(const DamageRecord& r, uint32_t from, uint32_t to, float) override {
    sent.push_back(r);
    froms.push_back(from);
    tos.push_back(to);
  }
  // Reads back the float that VehicleTestHit stores in header word 5. The index must be below
  // sent.size().
  float Amount(size_t i) const {
    float f;
    std::memcpy(&f, &sent[i].header[5], 4);
    return f;
  }
  std::vector<DamageRecord> sent;
  std::vector<uint32_t> froms, tos;
};

// A hit by an attacker (no owner, no third id, no hit part unless given,
// unknown distance).
inline DamageRecord VehicleTestHit(EntityGuid attacker, float amount, uint32_t part = 0) {
  DamageRecord r;
  r.header[0] = attacker;
  r.header[1] = 999;
  r.header[2] = 999;
  // Copies the bits of the float; an assignment would convert the number instead, so 10.0f would
  // be stored as the integer 10 and read back as a tiny fraction.
  std::memcpy(&r.header[5], &amount, 4);
  r.body[11] = part;
  const float unknown = -1.0f;
  std::memcpy(&r.tail, &unknown, 4);
  return r;
}

// One property of a blueprint written by the tests.
inline void VehicleTestAddProperty(BlueprintWriterBlueprint& bp, uint32_t key, std::vector<AttribWriterEntry> entries) {
  // The reference is good only until the next property is added, since the list may then move.
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  p.key = p.set.key = key;
  p.set.entries = std::move(entries);
}

class VehicleBasesTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    StartGame();
    EntitySet_Clear(VehicleRegistry());
    EntitySet_Clear(VehicleBodyRegistry());
    // Installed after the game has started; a test that begins another net game installs the
    // recorder again.
    NetDeliveryHooks_Install(&recorder);
    GameWeaponsDamageRecords_Install(&damage);
    Time_SetScale(1.0f);
    LoadBlueprints(kSeatFull);
  }
  void TearDown() override {
    Vehicle_SetRandom(nullptr);
    GameWeaponsHands_Install(nullptr);
    GameWeaponsModule_Install(nullptr);
    // The recorder is a member of the fixture, so the service must let go of it before the fixture
    // is destroyed.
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
    Blueprints_ReleaseAll();
    GameEntitiesTest::TearDown();
    EntitySet_Clear(VehicleRegistry());
    EntitySet_Clear(VehicleBodyRegistry());
  }
  static AttribWriterEntry Hash(uint32_t key, uint32_t value) {
    return AttribWriterEntry::Make(key, AttribWriterValue::Hash(value));
  }
  // The vehicle entries, the definition naming `seats[i]` for seat i (all
  // `seat` when not given) and the three seat definitions.
  void LoadBlueprints(uint32_t seat, std::vector<uint32_t> seats = {}) {
    Blueprints_ReleaseAll();
    if (seats.empty()) seats.assign(8, seat);
    BlueprintWriterBlueprint entities;
    entities.key = kTestVehicleCategory;
    const auto add = &VehicleTestAddProperty;
    add(entities, kTestVehicleEntry, {Hash(kVehicleAttrDefinition, kTestDefinition)});
    add(entities, kTestWreckVehicleEntry,
        {Hash(kVehicleAttrDefinition, kTestDefinition), Hash(kVehicleAttrWreck, 0x7E0000AAu)});
    BlueprintWriterBlueprint vehicles;
    vehicles.key = kVehicleBlueprintClass;
    std::vector<AttribWriterEntry> def;
    // Seat keys are consecutive: seat 3 is stored under kVehicleDefSeatKey + 3.
    for (uint32_t i = 0; i < 8; ++i) def.push_back(Hash(kVehicleDefSeatKey + i, seats[i]));
    add(vehicles, kTestDefinition, def);
    std::vector<AttribWriterEntry> full = {Hash(kSeatAttrBone, kTestSeatBone), Hash(kSeatAttrSitMove, kTestSitMove),
                                           Hash(kSeatAttrExitBone, kTestExitBone),
                                           Hash(kSeatAttrDismountMove, kTestDismount),
                                           Hash(kSeatAttrCabDismountMove, kTestCabDismount),
                                           Hash(0xE96F670Bu, kTestLyingMove), Hash(0x447D7A86u, kTestLyingMoveAlt)};
    // The jump-off moves answer their own key.
    for (uint32_t k : {0x96B70388u, 0xBA8B93D7u, 0x2D316652u, 0xCA4B04AFu, 0x80B6ADECu, 0x80B6ADEDu, 0x7A5D25D3u})
      full.push_back(Hash(k, k));
    for (uint32_t i = 0; i < 7; ++i) full.push_back(Hash(0x91CC09F0u + i, 0x91CC09F0u + i));
    for (uint32_t i = 0; i < 3; ++i) full.push_back(Hash(0x63D98D15u + i, 0x63D98D15u + i));
    for (uint32_t i = 0; i < 2; ++i) full.push_back(Hash(0x2E197FACu + i, 0x2E197FACu + i));
    add(vehicles, kSeatFull, full);
    add(vehicles, kSeatNoExit, {Hash(kSeatAttrBone, kTestSeatBone), Hash(kSeatAttrSitMove, kTestSitMove)});
    // This bone is not in the test body's default set, so the seat names a bone the model lacks,
    // though its exit bone exists.
    add(vehicles, kSeatNoBone, {Hash(kSeatAttrBone, 0x7E0000FFu), Hash(kSeatAttrSitMove, kTestSitMove),
                                Hash(kSeatAttrExitBone, kTestExitBone)});
    ChunkBuilder chunk;
    BlueprintWriter_WriteChunk(chunk, 3, false, {entities, vehicles});
    // A failed assertion leaves only this function; the calling test runs on, with the failure
    // recorded.
    ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  }
  // A vehicle with its body, on the entry `entry`.
  TestVehicle* MakeVehicle(uint16_t cls, EntityGuid id, uint32_t entry = kTestVehicleEntry) {
    TestVehicle* v = Keep(new TestVehicle(cls, id));
    v->blueprintKey = kTestVehicleCategory;
    v->blueprintEntry = entry;
    body = Keep(new TestVehicleBody(cls, id));
    return v;
  }
  // Living characters on every seat (ids 9000 + seat).
  void FillSeats(Vehicle* v, uint32_t count = 8) {
    for (uint32_t i = 0; i < count; ++i) {
      Character* c = Keep(new Character(9000 + i));
      c->health = c->maxHealth = 100.0f;
      v->occupants[i] = c->guid;
    }
  }
  // Lists the seat numbers in rising order: marks on seats 1 and 4 give {1, 4}.
  std::vector<uint32_t> Released(const Vehicle* v) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < kVehicleSeatCount; ++i)
      if (v->seatReleased[i]) out.push_back(i);
    return out;
  }
  RoutedRecorder recorder;
  DamageRecorder damage;
  TestVehicleBody* body = nullptr;
};
