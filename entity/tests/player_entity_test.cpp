// Player entity and record bases: the player-id table, message pass-through,
// property pass-through (with its depth bound), replication by message 152
// and who may send it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "entity/players/player_entity.h"
#include "entity/tests/entity_test_support.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/streams/variant.h"
#include "resources/properties/object_properties.h"
#include "tools/entity_base_writer.h"

namespace {
class PlayerTestEntity : public PlayerEntityBase {
 public:
  // EntityCore is a virtual base, so the most derived class has to construct it itself. Here it
  // starts empty, and the class number and guid arrive through PlayerEntityBase.
  PlayerTestEntity(EntityGuid guid) : EntityCore(), PlayerEntityBase(32778, guid) {}
};

class PlayerTestRecord : public PlayerRecordBase {
 public:
  // Unlike the player entity, the record hands both numbers to EntityCore directly as well as to
  // its own base.
  PlayerTestRecord(EntityGuid guid) : EntityCore(32778, guid), PlayerRecordBase(32778, guid) {}
};

// Keeps what the router hands to local delivery.
class PlayerTestDelivery final : public NetDeliveryHooks {
 public:
  // Values and payload bytes are copied, so a test can check them after the router is done with
  // the message.
  struct Seen {
    uint32_t destination, target, type, subtype, flags;
    std::vector<uint8_t> payload;
  };
  bool Keep(NetMessage* m) {
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    // A null payload is kept as an empty vector, whatever length the message states.
    seen.push_back({m->destination, m->target, m->type, m->subtype, m->flags,
                    std::vector<uint8_t>(p, p + (p ? m->payloadLength : 0))});
    return true;
  }
  bool SendMessage(NetMessage* m) override { return Keep(m); }
  bool DeliverToEntity(NetMessage* m) override { return Keep(m); }
  std::vector<Seen> seen;
};
}  // namespace

class PlayerEntityTest : public EntityFrameworkTest {
 protected:
  // The game must exist before its host id is set. A failed ASSERT leaves SetUp, so the null game
  // is never dereferenced.
  void SetUp() override {
    EntityFrameworkTest::SetUp();
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
    NetGame_Get()->hostPlayerId = 1;
    NetDeliveryHooks_Install(&delivery);
  }
  // The hooks go first, so nothing sent while entities are deleted can reach the recorder. The
  // entities go before the registries are cleared.
  void TearDown() override {
    NetDeliveryHooks_Install(nullptr);
    for (EntityCore* c : players_) delete c;
    players_.clear();
    PlayerRegistries_Clear();
    ObjectPropertyServices_Install(nullptr);
    EntityFrameworkTest::TearDown();
  }
  // The fixture owns what this returns and deletes it in TearDown; a test must not delete it.
  PlayerTestEntity* MakePlayer(EntityGuid guid) {
    auto* p = new PlayerTestEntity(guid);
    players_.push_back(p);
    return p;
  }
  PlayerTestRecord* MakeRecord(EntityGuid guid) {
    auto* r = new PlayerTestRecord(guid);
    players_.push_back(r);
    return r;
  }
  // Fields not passed in, such as destination, target and flags, stay zero. The payload is
  // borrowed, so the caller's buffer must outlive the message.
  NetMessage Message(uint16_t type, void* payload, uint16_t length, uint32_t sender, float time = 0.0f) {
    NetMessage m{};
    m.type = type;
    m.payload = payload;
    m.payloadLength = length;
    m.sender = sender;
    m.time = time;
    return m;
  }
  PlayerTestDelivery delivery;
  std::vector<EntityCore*> players_;
};

TEST_F(PlayerEntityTest, LoadedIdJoinsTheTableAtInitialiseState) {
  PlayerTestEntity* p = MakePlayer(1500);
  std::vector<uint8_t> body = {0, 0, 0, 0};
  const std::vector<uint8_t> block = EntityBaseWriter_Block(EntityBaseWriterBlock{});
  body.insert(body.end(), block.begin(), block.end());
  // The id is stored low byte first: 1001 is 0x3E9, giving E9 03 00 00.
  for (int i = 0; i < 4; ++i) body.push_back(uint8_t(1001u >> (8 * i)));
  MemReadStream s(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&s, uint32_t(body.size()));
  p->Load(&s);
  EXPECT_EQ(p->playerId, 1001u);
  // Load only fills the field; the table learns of the player in InitialiseState.
  EXPECT_EQ(PlayerIdTable_Find(1001), nullptr);
  p->InitialiseState();
  EXPECT_EQ(PlayerIdTable_Find(1001), p);
  p->InitialiseState();  // already registered: no second node
  EXPECT_EQ(PlayerIdTable_NodesOf(p), 1u);
  // Saved form: version 0, the base block, the id.
  MemReadStream* w = MemReadStream_Create(64, true);
  p->Save(w);
  // The size is asserted first, so the comparison below cannot run past what was written.
  ASSERT_EQ(w->position, body.size());
  EXPECT_EQ(std::memcmp(w->data, body.data(), body.size()), 0);
  delete w;
}

TEST_F(PlayerEntityTest, SetPlayerIdMovesTheNode) {
  PlayerTestEntity* p = MakePlayer(1500);
  // Setting an id registers the player at once, without InitialiseState.
  p->SetPlayerId(1001);
  p->SetPlayerId(1002);
  EXPECT_EQ(PlayerIdTable_NodesOf(p), 1u);
  // The count covers the whole table, so a node left behind under 1001 would show here.
  EXPECT_EQ(PlayerIdTable_Count(), 1u);
  EXPECT_EQ(PlayerIdTable_Find(1002), p);
  EXPECT_EQ(PlayerIdTable_Find(1001), nullptr);
  p->ClearPlayerId();
  EXPECT_EQ(PlayerIdTable_Count(), 0u);
  EXPECT_TRUE(p->IsA(8));
  EXPECT_TRUE(p->IsA(32778));
  EXPECT_EQ(PlayerEntity_FindByGuid(1500), p);
}

TEST_F(PlayerEntityTest, ForwardedTypesGoToThePlayersEntity) {
  PlayerTestEntity* p = MakePlayer(1500);
  p->SetPlayerId(1001);
  // Type 61 is passed on with its destination changed from the entity's guid 1500 to the player id
  // 1001; type 3 must send nothing.
  for (uint16_t type : {uint16_t(61), uint16_t(3)}) {
    delivery.seen.clear();
    NetMessage m = Message(type, nullptr, 0, kNetMachineLocal);
    m.destination = 1500;
    m.target = 1500;
    p->HandleMessage(&m);
    if (type == 61) {
      ASSERT_EQ(delivery.seen.size(), 1u);
      EXPECT_EQ(delivery.seen[0].destination, 1001u);
      EXPECT_EQ(delivery.seen[0].flags & kNetMessageForwarded, kNetMessageForwarded);
    } else {
      EXPECT_TRUE(delivery.seen.empty());
    }
  }
  for (uint32_t t : {41u, 42u, 58u, 67u, 83u, 99u, 103u, 105u, 123u, 128u, 193u, 194u})
    EXPECT_TRUE(PlayerEntity_ForwardsType(t)) << t;
  // Most of these sit right beside forwarded types, such as 104 between 103 and 105, so a range
  // drawn too wide fails.
  for (uint32_t t : {40u, 43u, 104u, 122u, 129u, 152u, 195u}) EXPECT_FALSE(PlayerEntity_ForwardsType(t)) << t;
}

TEST_F(PlayerEntityTest, PropertiesPassThroughWithABound) {
  PlayerTestEntity* p = MakePlayer(1500);
  RecordingEntity* target = MakeEntity(5, 1600);
  VariantPtr v{};
  // Absent player: the null reference, false for others.
  ASSERT_TRUE(p->GetProperty(kPlayerPropEntity, &v, nullptr));
  const VariantEntityRef* ref = Variant_Cast<VariantEntityRef>(v.value);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->payload.guid, kEntityGuidNone);
  // With an entity present this field holds its class number, 5 below; with none it is 2.
  EXPECT_EQ(ref->payload.second, 2u);
  EXPECT_FALSE(p->GetProperty(kEntityPropClassId, &v, nullptr));
  // The guid is the player entity's own, so it is answered even while the player is absent.
  EXPECT_TRUE(p->GetProperty(kEntityPropGuid, &v, nullptr));
  EXPECT_EQ(Variant_Cast<VariantUInt32>(v.value)->payload, 1500u);
  // Present: the reference and the player's own properties.
  p->SetPlayerId(1600);
  ASSERT_TRUE(p->GetProperty(kPlayerPropEntity, &v, nullptr));
  // The earlier reference pointed into the value v held before, so it is taken again after the new
  // read.
  ref = Variant_Cast<VariantEntityRef>(v.value);
  EXPECT_EQ(ref->payload.guid, 1600u);
  EXPECT_EQ(ref->payload.second, 5u);
  ASSERT_TRUE(p->GetProperty(kEntityPropClassId, &v, nullptr));
  // 5 is the class of entity 1600, not the 32778 of p: the question was passed on.
  EXPECT_EQ(Variant_Cast<VariantInt>(v.value)->payload, 5);
  (void)target;
  // Naming itself, and two naming each other: false, no endless recursion.
  p->SetPlayerId(1500);
  EXPECT_FALSE(p->GetProperty(kEntityPropClassId, &v, nullptr));
  VariantPtr_SetBool(&v, true);
  EXPECT_FALSE(p->SetProperty(kEntityPropRunning, &v));
  PlayerTestEntity* q = MakePlayer(1501);
  p->SetPlayerId(1501);
  q->SetPlayerId(1500);
  // The chain runs 1501, 1500, 1501 and so on. A check for an entity naming itself would miss it;
  // a depth bound does not.
  EXPECT_FALSE(q->GetProperty(kEntityPropClassId, &v, nullptr));
  EXPECT_FALSE(q->SetProperty(kEntityPropRunning, &v));
  VariantPtr_Release(&v);
}

TEST_F(PlayerEntityTest, PropertyServicesFindPlayersById) {
  PlayerEntities_InstallPropertyServices();
  MakeEntity(5, 1600);
  PlayerTestEntity* p = MakePlayer(1500);
  p->SetPlayerId(1600);
  VariantPtr v{};
  EXPECT_TRUE(GlobalProperty_Get(1600, kEntityPropClassId, &v));
  // 1600 is both the guid of the plain entity and the player id of p. The lookup gives p, the
  // player entity.
  EXPECT_EQ(ObjectPropertyServices_Get()->FindRuntimeObject(1600), static_cast<EntityCore*>(p));
  VariantPtr_Release(&v);
}

TEST_F(PlayerEntityTest, NetUpdatePostsTheId) {
  PlayerTestEntity* p = MakePlayer(1500);
  p->SetPlayerId(1001);
  // Clears the record so that only what NetUpdate posts is counted.
  delivery.seen.clear();
  p->NetUpdate();
  ASSERT_EQ(delivery.seen.size(), 1u);
  const PlayerTestDelivery::Seen& s = delivery.seen[0];
  EXPECT_EQ(s.type, 152u);
  EXPECT_EQ(s.subtype, 32778u);
  EXPECT_EQ(s.destination, uint32_t(kNetDestLocalObject));
  EXPECT_EQ(s.target, 1500u);
  ASSERT_EQ(s.payload.size(), 4u);
  uint32_t id = 0;
  std::memcpy(&id, s.payload.data(), 4);
  EXPECT_EQ(id, 1001u);
}

TEST_F(PlayerEntityTest, RecordsTakeNewerStatesFromAllowedMachines) {
  PlayerTestRecord* r = MakeRecord(1700);
  EXPECT_EQ(PlayerRecord_FindByGuid(1700), r);
  uint32_t first = 1001, second = 1002;
  NetMessage a = Message(152, &first, 4, kNetMachineLocal, 5.0f);
  NetMessage b = Message(152, &second, 4, kNetMachineLocal, 4.0f);
  EXPECT_TRUE(r->HandleMessage(&a));
  // The older state, 4.0 after 5.0, is dropped although the call still returns true. The rows
  // below therefore compare the id, not the result.
  EXPECT_TRUE(r->HandleMessage(&b));
  EXPECT_EQ(r->playerId, 1001u);
  struct Row {
    uint32_t sender;
    uint16_t length;
    bool taken;
  };
  // Senders are machines: the host is machine 0 (as a client sees it), the
  // player 1001 plays on machine 1, machine 7 is nobody's.
  NetGame_Get()->hostPlayerId = 0;
  NetGame_Get()->machineCapacity = 4;
  // Ties player 1001 to machine 1, which the third row relies on.
  ASSERT_EQ(NetGame_AddMachine(&first, 1, nullptr), 1);
  const Row rows[] = {
      {7, 4, false},  // a stranger
      {0, 2, false},  // the host, but shorter than the id
      {1, 4, true},   // the player's own machine
      {0, 4, true},   // the host
  };
  // Times run 6 to 9, later than the accepted 5.0, so no row is refused for its age. The ids run
  // 2006 to 2009 and differ from 1001.
  float t = 6.0f;
  for (const Row& row : rows) {
    uint32_t id = 2000 + uint32_t(t);
    NetMessage m = Message(152, &id, row.length, row.sender, t);
    const uint32_t before = r->playerId;
    r->HandleMessage(&m);
    EXPECT_EQ(r->playerId != before, row.taken) << row.sender;
    // Puts back the id whose player is on machine 1, so the next row starts from the same state.
    if (row.taken) r->playerId = 1001;
    t += 1.0f;
  }
}

TEST_F(PlayerEntityTest, ForwardingToItselfEndsAtTheDeliveryDepth) {
  // Real delivery replaces the recorder, so a forwarded message truly comes back to p, which names
  // itself.
  Delivery_InstallRouteHooks();
  PlayerTestEntity* p = MakePlayer(1500);
  p->SetPlayerId(1500);
  NetMessage m = Message(61, nullptr, 0, kNetMachineLocal);
  m.destination = 1500;
  m.target = 1500;
  EXPECT_TRUE(p->HandleMessage(&m));
  // A full pool shows that every message taken along the way was given back, including at the
  // depth limit.
  EXPECT_EQ(NetMessagePool_FreeCount(NetGame_Get()->pool), kNetGamePoolMessages);
  NetDeliveryHooks_Install(&delivery);
}
