// The game's physics object: its stored versions, the owner and broken
// rules, the state record and who may send it, the proxy of network
// clients and the probe markings answered from the body.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "animation/services/net_service.h"
#include "entity/core/entity_delivery.h"
#include "entity/objects/physical/physics_object.h"
#include "foundation/streams/bit_stream.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/entities/game_entities.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/objects/physics_object.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "tools/game_physics_object_writer.h"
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

// Takes the game's physics object through load, save, update and damage, and carries its written
// state into a body the way message 153 does. The fixture records outgoing messages and names one
// machine as the host, so a test can count what was sent and choose whom a record seems to come
// from. StateOf feeds BodyFor, which makes the body under the entity's own GUID. The shared
// NetGame fields decide whether an unchanged object sends again and whether a body gets a proxy,
// so they must be set before the step that reads them.
constexpr uint32_t kPropHostMachine = 5;
constexpr uint32_t kPropStranger = 6;

class PropHostOnlyNet final : public NetService {
 public:
  // Machine 5 alone counts as the host; 6 plays the sender whose records must be ignored.
  bool IsHostMachine(uint32_t machine) override { return machine == kPropHostMachine; }
};

// Keeps the messages the router hands on.
class PropPosted final : public NetDeliveryHooks {
 public:
  // Copies the payload, because the tests read it after the sender's buffer may be gone. All three
  // hooks end here, so the counts are of hook calls: a message passing through two hooks would be
  // recorded twice.
  bool Keep(NetMessage* m) {
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    records.push_back({m->type, std::vector<uint8_t>(p, p + m->payloadLength)});
    return true;
  }
  bool SendMessage(NetMessage* m) override { return Keep(m); }
  bool DeliverToDestination(NetMessage* m) override { return Keep(m); }
  bool DeliverToEntity(NetMessage* m) override { return Keep(m); }
  uint32_t Count(uint16_t type) const {
    uint32_t n = 0;
    for (const auto& r : records) n += r.type == type;
    return n;
  }
  struct Record {
    uint16_t type;
    std::vector<uint8_t> payload;
  };
  std::vector<Record> records;
};

class PhysicsObjectTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    StartGame();
    // Installed after StartGame, so whatever the start itself sends is not in the tests' counts.
    NetDeliveryHooks_Install(&posted_);
    NetService_Install(&net_);
    // These calls put the game's entity service behind each of the interfaces that other code
    // asks; the marking test below reaches it through GameEntitiesPhysObjects_Get.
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
  }
  void TearDown() override {
    GameEntitySeams_Reset();
    // The installed service is a member of this fixture and dies with it, so the global pointer
    // has to be cleared here.
    NetService_Install(nullptr);
    GameEntitiesTest::TearDown();
    // The registry outlives a test, and an entry left in it would make a later Create under the
    // same GUID return null.
    CorvanePhysicsObjectRegistry_Clear();
  }
  // Meant for GUIDs that are still free; the duplicate test calls Create itself to see the null
  // result.
  CorvanePhysicsObject* Make(EntityGuid guid) {
    return Keep(static_cast<CorvanePhysicsObject*>(CorvanePhysicsObject_Create(guid)));
  }
  std::vector<uint8_t> SaveOf(CorvanePhysicsObject* o) {
    MemReadStream* s = MemReadStream_Create(256, true);
    CorvanePhysicsObject_Save(o, s);
    // Tell is the number of bytes written so far, so only those are copied, and the copy is taken
    // before the stream is deleted.
    std::vector<uint8_t> out(s->data, s->data + s->Tell());
    delete s;
    return out;
  }
  // The state message 153 of an entity, as its body receives it.
  std::vector<uint8_t> StateOf(CorvanePhysicsObject* o) {
    uint8_t bits[512] = {};
    BitWriter w;
    BitWriter_Init(&w, bits, sizeof(bits), false);
    o->WriteState(&w);
    const uint32_t count = BitWriter_BytesUsed(&w);
    // The payload is a four-byte count followed by that many state bytes: 37 bytes of state give a
    // 41-byte payload whose first word is 37.
    std::vector<uint8_t> out(4 + count);
    std::memcpy(out.data(), &count, 4);
    std::memcpy(out.data() + 4, bits, count);
    return out;
  }
  CorvanePhysicsObjectBody* BodyFor(CorvanePhysicsObject* o, const std::vector<uint8_t>& state) {
    // A new body takes its GUID from this pending slot. The slot is emptied right after the
    // creation so that the next object made does not pick up the same GUID.
    Delivery_SetPendingGuid(o->guid);
    auto* b = static_cast<CorvanePhysicsObjectBody*>(
        CorvanePhysicsObjectBody_Create(Msg(153, o->guid, state.data(), uint32_t(state.size()))));
    Delivery_SetPendingGuid(kEntityGuidNone);
    // Creation gives null when a body already lives under the GUID, and that null is passed on
    // without going through Keep.
    return b ? Keep(b) : nullptr;
  }
  void Client() {
    NetGame_Get()->networked = true;
    NetGame_Get()->host = false;
  }
  PropPosted posted_;
  PropHostOnlyNet net_;
};

// The expected columns show when each field starts to be read: A with version 1, the point of
// interest with 3, B with 4 and C with 6. Version 1 ends with destroy at 1 although the record
// says 0, while version 3 keeps the stored 0. Stored numbers are reduced to 0 or 1: an A of 5, a B
// of 7 and a C of 9 all end as 1.
TEST_F(PhysicsObjectTest, LoadsEveryStoredVersion) {
  // Each row: the version, the stored A and B words, then the five flags
  // the object ends with (A, B, destroy, POI, C). The object starts with
  // destroy 0 and C 0 so that the forced and untouched values show.
  struct Row {
    uint32_t version;
    uint32_t a, b;
    uint8_t destroy, poi, c;
    uint8_t wantA, wantB, wantDestroy, wantPoi, wantC;
  } rows[] = {
      {0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
      {1, 5, 1, 0, 1, 1, 1, 0, 1, 0, 0},
      {2, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0},
      {3, 1, 1, 0, 1, 1, 1, 0, 0, 1, 0},
      {4, 0, 7, 1, 0, 1, 0, 1, 1, 0, 0},
      {5, 1, 2, 0, 1, 1, 1, 1, 0, 1, 0},
      {6, 0, 1, 1, 0, 9, 0, 1, 1, 0, 1},
      {7, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1},
  };
  EntityGuid guid = 7100;
  for (const Row& row : rows) {
    // A new object for each row, so no value loaded by one version can pass for a value of the
    // next.
    CorvanePhysicsObject* o = Make(guid++);
    ASSERT_NE(o, nullptr);
    o->destroyWhenBroken = 0;
    o->surfaceOverrideC = 0;
    GamePhysicsObjectWriterRecord r;
    r.version = row.version;
    r.surfaceA = row.a;
    r.surfaceB = row.b;
    r.destroyWhenBroken = row.destroy;
    r.aiPointOfInterest = row.poi;
    r.surfaceC = row.c;
    const std::vector<uint8_t> bytes = GamePhysicsObjectWriter_Record(r);
    RecordStream s(bytes);
    ASSERT_TRUE(CorvanePhysicsObject_Load(o, &s)) << row.version;
    EXPECT_EQ(o->surfaceOverrideA, row.wantA) << row.version;
    EXPECT_EQ(o->surfaceOverrideB, row.wantB) << row.version;
    EXPECT_EQ(o->destroyWhenBroken, row.wantDestroy) << row.version;
    EXPECT_EQ(o->aiPointOfInterest, row.wantPoi) << row.version;
    EXPECT_EQ(o->surfaceOverrideC, row.wantC) << row.version;
  }
}

TEST_F(PhysicsObjectTest, SaveLoadRoundTripAndCutRecords) {
  CorvanePhysicsObject* o = Make(7200);
  ASSERT_NE(o, nullptr);
  // 999 means no owner; an object with this value is not removed by the owner check in Update.
  EXPECT_EQ(o->ownerCharacterId, 999u);
  EXPECT_EQ(o->destroyWhenBroken, 1);
  EXPECT_EQ(o->surfaceOverrideC, 1);
  // Each flag is set to the opposite of its value in a new object, so a field that save or load
  // skipped would show up in the comparisons below.
  o->surfaceOverrideA = 1;
  o->surfaceOverrideB = 1;
  o->destroyWhenBroken = 0;
  o->aiPointOfInterest = 1;
  o->surfaceOverrideC = 0;
  // Once through a body the engine block's damping words are settled; from
  // then on save and load give the same bytes.
  CorvanePhysicsObject* p = Make(7201);
  {
    const std::vector<uint8_t> first = SaveOf(o);
    RecordStream s(first);
    ASSERT_TRUE(CorvanePhysicsObject_Load(p, &s));
  }
  const std::vector<uint8_t> saved = SaveOf(p);
  CorvanePhysicsObject* p2 = Make(7204);
  {
    RecordStream s(saved);
    ASSERT_TRUE(CorvanePhysicsObject_Load(p2, &s));
  }
  EXPECT_EQ(SaveOf(p2), saved);
  EXPECT_EQ(p2->surfaceOverrideA, 1);
  EXPECT_EQ(p2->surfaceOverrideB, 1);
  EXPECT_EQ(p2->destroyWhenBroken, 0);
  EXPECT_EQ(p2->surfaceOverrideC, 0);
  EXPECT_TRUE(CorvanePhysicsObject_IsPointOfInterest(7201));
  // A record cut inside the class bytes changes none of them.
  CorvanePhysicsObject* q = Make(7202);
  // The class bytes end the record, so dropping one byte cuts into them. The load has to check the
  // length before it assigns anything: the record holds A 1 and destroy 0, yet q keeps its initial
  // 0 and 1.
  std::vector<uint8_t> cut(saved.begin(), saved.end() - 1);
  RecordStream s(cut);
  EXPECT_FALSE(CorvanePhysicsObject_Load(q, &s));
  EXPECT_EQ(q->surfaceOverrideA, 0);
  EXPECT_EQ(q->destroyWhenBroken, 1);
  // A static flag in the record makes the body static.
  GamePhysicsObjectWriterRecord r;
  r.entity.physical.netFlags = kPhysNetStatic;
  const std::vector<uint8_t> bytes = GamePhysicsObjectWriter_Record(r);
  CorvanePhysicsObject* t = Make(7203);
  RecordStream st(bytes);
  ASSERT_TRUE(CorvanePhysicsObject_Load(t, &st));
  ASSERT_NE(t->handle, nullptr);
  EXPECT_EQ(t->handle->type, kPhysicsBodyStatic);
  // The static body also leaves the physics objects' own collision group out of its overlap cache.
  EXPECT_TRUE(t->handle->body->overlapCache.excludeMask & kPhysicsObjectCollisionGroup);
}

// Update removes an object whose owner id is set but finds no character, and leaves one without an
// owner alone. The second half damages two objects that differ only in destroyWhenBroken, so that
// flag alone decides whether breaking removes the object.
TEST_F(PhysicsObjectTest, OwnerGoneAndBreaking) {
  CorvanePhysicsObject* free = Make(7300);
  CorvanePhysicsObject* owned = Make(7301);
  owned->ownerCharacterId = 4242;  // no such character
  free->Update();
  owned->Update();
  EXPECT_FALSE(EntityCore_IsPending(free));
  EXPECT_TRUE(EntityCore_IsPending(owned));
  // The registry entry goes at once, while the object itself is only marked pending and can still
  // be read through its pointer.
  EXPECT_EQ(CorvanePhysicsObjectRegistry_Find(7301), nullptr);

  CorvanePhysicsObject* keeps = Make(7302);
  keeps->destroyWhenBroken = 0;
  keeps->localFlags |= kPhysLocalDamageable;
  PhysicalObject_ApplyDamage(keeps, 5.0f);
  // Five points of damage stop at exactly 0, the value that counts as broken; health does not go
  // negative.
  EXPECT_EQ(keeps->health, 0.0f);
  EXPECT_FALSE(EntityCore_IsPending(keeps));
  CorvanePhysicsObject* breaks = Make(7303);
  breaks->localFlags |= kPhysLocalDamageable;
  PhysicalObject_ApplyDamage(breaks, 5.0f);
  EXPECT_TRUE(EntityCore_IsPending(breaks));
}

TEST_F(PhysicsObjectTest, StateRecordRuleOfflineAndNetworked) {
  CorvanePhysicsObject* o = Make(7400);
  o->netFlags |= kPhysNetStatic;
  o->surfaceOverrideB = 1;
  o->NetUpdate();
  // Nothing changed since the first call, and offline a static object sends its record once, so
  // the count stays at 1.
  o->NetUpdate();
  ASSERT_EQ(posted_.Count(152), 1u);
  // A reference into the recorder's vector: the next message kept may move the records, so the
  // payload is checked before the next NetUpdate.
  const std::vector<uint8_t>& p = posted_.records.back().payload;
  ASSERT_EQ(p.size(), kCorvanePhysicsObjectRecordBytes);
  // The override bytes lie in the order A, B, C. B was set above, and C is 1 because a new object
  // starts with it.
  EXPECT_EQ(p[kCorvanePhysicsObjectOverridesAt + 0], 0);
  EXPECT_EQ(p[kCorvanePhysicsObjectOverridesAt + 1], 1);
  EXPECT_EQ(p[kCorvanePhysicsObjectOverridesAt + 2], 1);
  // A broken static prop, a changed tint and a networked game send again.
  o->health = 0.0f;
  o->NetUpdate();
  EXPECT_EQ(posted_.Count(152), 2u);
  o->health = 1.0f;
  // Health is back above 0 by now, so the tint change alone has to cause the third record.
  o->OnTintChanged();
  o->NetUpdate();
  EXPECT_EQ(posted_.Count(152), 3u);
  NetGame_Get()->networked = true;
  // In a networked game the static object sends on each call even when nothing changed: three
  // records so far and two calls give 5.
  o->NetUpdate();
  o->NetUpdate();
  EXPECT_EQ(posted_.Count(152), 5u);
}

TEST_F(PhysicsObjectTest, BodyTakesRecordsFromTheHostOnly) {
  CorvanePhysicsObject* o = Make(7500);
  o->surfaceOverrideA = 1;
  // The state carries the flags as they are at this moment: A set above, B 0 and C at its initial
  // 1. The markings below come from the body's copies of them.
  CorvanePhysicsObjectBody* b = BodyFor(o, StateOf(o));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(CorvanePhysicsObjectBodyRegistry_Find(7500), b);
  uint8_t m[3];
  ASSERT_TRUE(GameEntitiesPhysObjects_Get()->PhysObject_ContextMarkings(7500, m));
  EXPECT_EQ(m[0], 1);
  EXPECT_EQ(m[1], 0);
  EXPECT_EQ(m[2], 1);
  // A GUID without a body answers false, so a caller must look at the result before using the
  // three markings.
  EXPECT_FALSE(GameEntitiesPhysObjects_Get()->PhysObject_ContextMarkings(7599, m));

  std::vector<uint8_t> record(kCorvanePhysicsObjectRecordBytes, 0);
  const float identity = 1.0f;
  // The float at byte 12 is the fourth of the record; with the three zeros before it, it forms the
  // identity rotation.
  std::memcpy(record.data() + 12, &identity, 4);
  record[kCorvanePhysicsObjectOverridesAt + 1] = 1;
  // Short, or from a machine that is not the host: nothing changes.
  EXPECT_TRUE(b->HandleMessage(Msg(152, 7500, record.data(), uint32_t(record.size() - 1))));
  EXPECT_TRUE(b->HandleMessage(Msg(152, 7500, record.data(), uint32_t(record.size()), kPropStranger)));
  EXPECT_EQ(b->surfaceOverrideA, 1);
  EXPECT_EQ(b->surfaceOverrideB, 0);
  EXPECT_TRUE(b->HandleMessage(Msg(152, 7500, record.data(), uint32_t(record.size()), kPropHostMachine)));
  // An accepted record replaces all three flags instead of merging them: A falls from 1 to 0, B
  // rises to 1, and C falls to 0 because its byte is zero.
  EXPECT_EQ(b->surfaceOverrideA, 0);
  EXPECT_EQ(b->surfaceOverrideB, 1);
  EXPECT_EQ(b->surfaceOverrideC, 0);
  // A second body under the live GUID is not made.
  EXPECT_EQ(BodyFor(o, StateOf(o)), nullptr);
  EXPECT_EQ(CorvanePhysicsObjectBodyRegistry_Find(7500), b);
}

TEST_F(PhysicsObjectTest, ProxyOnlyOnNetworkClients) {
  struct Row {
    bool networked, host;
    uint32_t flags;
    bool proxy;
  } rows[] = {
      {false, true, kPhysNetStatic, false},                       // offline
      {true, true, kPhysNetStatic, false},                        // the host
      {true, false, kPhysNetStatic, true},                        // a client
      {true, false, 0, false},                                    // moving, no animation object
      {true, false, kPhysNetStatic | kPhysNetCollisionsOff, false},  // frozen
      {true, false, kPhysNetStatic | kPhysNetRayIgnored, false},     // disabled
  };
  EntityGuid guid = 7600;
  for (const Row& row : rows) {
    // The network fields are set before the body is made, because creation is where the proxy is
    // decided.
    NetGame_Get()->networked = row.networked;
    NetGame_Get()->host = row.host;
    CorvanePhysicsObject* o = Make(guid++);
    // The flags go on the entity first, so that they reach the body inside its state.
    o->netFlags |= row.flags;
    CorvanePhysicsObjectBody* b = BodyFor(o, StateOf(o));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->proxyHandle != nullptr, row.proxy) << guid;
    if (!b->proxyHandle) continue;
    EXPECT_EQ(b->proxyHandle->type, kPhysicsBodyStatic);
    // The proxy's body carries the entity's GUID as its owner, so what meets the proxy is led to
    // the entity.
    EXPECT_EQ(b->proxyHandle->body->owner, o->guid);
    PhysicsHandle* first = b->proxyHandle;
    // Reporting flags that still call for a proxy must keep the handle already made; a rebuilt one
    // would leave holders of the old handle behind.
    b->OnStateFlags(kPhysNetStatic);
    EXPECT_EQ(b->proxyHandle, first);
    // Activating a body that stands on a static proxy gives it no movement history.
    b->OnActivated();
    EXPECT_EQ(b->history, nullptr);
  }
}

TEST_F(PhysicsObjectTest, DuplicateGuidMakesNothing) {
  ASSERT_NE(Make(7700), nullptr);
  EXPECT_EQ(CorvanePhysicsObject_Create(7700), nullptr);
  // The refused creation must not take the first object's registry entry with it.
  EXPECT_NE(CorvanePhysicsObjectRegistry_Find(7700), nullptr);
}

}  // namespace
