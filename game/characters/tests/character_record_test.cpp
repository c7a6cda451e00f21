/*
 * Writes Character records with a test-side writer, loads them through Character_Load and checks
 * which fields came from the record and which kept their defaults. MarkedRecord supplies the known
 * values; a test alters the version, the length or a few fields, then wraps the bytes in a
 * RecordStream whose position shows how much was consumed. A second group needs no written record:
 * it saves and reloads a Character, and checks its class, its physics as soldier and as player,
 * and its properties. A service that brains or messages go through has to be installed before the
 * Character that uses it is made.
 */
#include <cstring>

#include "entity/objects/physical/physical_services.h"
#include "game/characters/tests/characters_test_support.h"
#include "foundation/streams/variant.h"
#include "game/flow/services/ai_service.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"
#include "tools/character_writer.h"

namespace {
// A record of every field set to a value of its own.
CharacterWriterBlock MarkedRecord(uint32_t version) {
  CharacterWriterBlock c;
  c.version = version;
  c.entity.faction = 0xB587E586u;
  c.entity.scriptValue = 77;
  c.stateFlags = 0x2201u;
  // 999 is the id that stands for none, so the record describes a soldier without a player.
  c.playerInfoId = 999;
  c.homePosition[0] = 3.0f;
  c.deadPoseAnim = 0x1234u;
  c.squadId = 501;
  c.linkedNodeId = 502;
  c.loadout.blueprintKey = 0xABCDu;
  c.loadout.items = {{7, 2}};
  c.postureType = 1;
  c.vehicleId = 503;
  c.spawnerId = 504;
  c.seatFlags = 0x4u;
  c.homeFromBody = 1;
  c.deathAnnounced = 1;
  c.partnerId = 505;
  c.carrierId = 506;
  c.seatVehicleId = 507;
  return c;
}
}  // namespace

// Each stored version reads the fields it has and leaves the rest at their
// defaults; the game entity block is found first or, for 6 to 10, last.
TEST_F(CharactersTest, LoadReadsTheFieldsOfEachVersion) {
  // The flags say which fields a version carries. The home position and the dead pose have no flag
  // because the checks derive them from the version number: 7 and up, 8 and up.
  struct Row {
    uint32_t version;
    uint8_t holder;
    bool squad, node, loadout, posture, seats, partner, seatVehicle;
  };
  // Version 9 runs twice, with and without the holder, since that choice must not shift the fields
  // behind it. The squad to posture fields are absent at 11 and present at 17, the seat fields
  // absent at 17 and present at 27; the table does not pin the versions in between.
  const Row rows[] = {
      {5, 0, false, false, false, false, false, false, false},
      {9, 0, false, false, false, false, false, false, false},
      {9, 1, false, false, false, false, false, false, false},
      {10, 0, false, false, false, false, false, false, false},
      {11, 0, false, false, false, false, false, false, false},
      {17, 0, true, true, true, true, false, false, false},
      {27, 0, true, true, true, true, true, true, true},
  };
  // A new id for every row, because the registry refuses a second live Character with the same
  // one.
  EntityGuid guid = 7000;
  for (const Row& row : rows) {
    CharacterWriterBlock w = MarkedRecord(row.version);
    w.holderPresent = row.holder;
    const std::vector<uint8_t> bytes = CharacterWriter_Block(w);
    Character* c = MakeCharacter(guid++);
    RecordStream s(bytes);
    ASSERT_TRUE(Character_Load(c, &s)) << row.version << " " << int(row.holder);
    // Catches a field read with the wrong width or skipped, even where the values checked below
    // happen to match.
    EXPECT_EQ(s.position, bytes.size()) << row.version << " read the whole record";
    EXPECT_EQ(c->faction, 0xB587E586u) << row.version;
    EXPECT_EQ(c->scriptValue, 77u) << row.version;
    EXPECT_EQ(c->stateFlags, 0x2201u) << row.version;
    // Version 5 expects 0, version 9 expects the 3 that was written.
    EXPECT_EQ(c->homePosition.x, row.version >= 7 ? 3.0f : 0.0f) << row.version;
    EXPECT_EQ(c->deadPoseAnim, row.version >= 8 ? 0x1234u : kCharacterDeadPoseAnim) << row.version;
    EXPECT_EQ(c->squadId, row.squad ? 501u : 999u) << row.version;
    EXPECT_EQ(c->linkedNodeId, row.node ? 502u : 999u) << row.version;
    EXPECT_EQ(c->loadout.blueprintKey, row.loadout ? 0xABCDu : 0u) << row.version;
    EXPECT_EQ(c->postureType, row.posture ? 1u : 0u) << row.version;
    EXPECT_EQ(c->seatFlags, row.seats ? 4u : 0u) << row.version;
    EXPECT_EQ(c->partnerId, row.partner ? 505u : 999u) << row.version;
    EXPECT_EQ(c->seatVehicleId, row.seatVehicle ? 507u : 999u) << row.version;
  }
}

TEST_F(CharactersTest, LoadRefusesUnknownVersions) {
  // One version below and one above those that load; 27 itself is accepted.
  for (uint32_t version : {2u, 28u}) {
    CharacterWriterBlock w = MarkedRecord(27);
    std::vector<uint8_t> bytes = CharacterWriter_Block(w);
    // The version is the first four bytes. It is overwritten after writing, so the rest is still a
    // well-formed record of version 27 and the refusal can come only from the number.
    std::memcpy(bytes.data(), &version, 4);
    Character* c = MakeCharacter(7100 + version);
    RecordStream s(bytes);
    EXPECT_FALSE(Character_Load(c, &s)) << version;
    // The record holds squad 501 and faction 0xB587E586, so a load that refused too late would
    // show here.
    EXPECT_EQ(c->squadId, 999u);
    EXPECT_EQ(c->faction, kFactionNeutral);
  }
}

// A record cut anywhere is refused, and the Character's own fields stay as
// they were (nothing is allocated for what is not there).
TEST_F(CharactersTest, LoadRefusesARecordCutAtAnyField) {
  // Version 10 keeps the game entity block last and 27 keeps it first, so the cuts pass through
  // both layouts.
  for (uint32_t version : {10u, 27u}) {
    const std::vector<uint8_t> whole = CharacterWriter_Block(MarkedRecord(version));
    // Runs from an empty stream to one byte short of the whole; the full length is left out
    // because it loads.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + long(cut));
      Character* c = MakeCharacter(7200);
      RecordStream s(bytes);
      EXPECT_FALSE(Character_Load(c, &s)) << version << " cut at " << cut;
      EXPECT_EQ(c->stateFlags, kCharStateDefault) << version << " cut at " << cut;
      EXPECT_EQ(c->squadId, 999u);
      EXPECT_EQ(c->loadout.itemsStored, 0u);
      // Taken off the fixture's list before the delete, or it would be deleted twice. The delete
      // also frees id 7200 for the next pass.
      made_.pop_back();
      delete c;
    }
  }
}

// Version 27 with a seat vehicle while the brain is busy: the seat vehicle
// is dropped, and message 42 reaches the brain only without seat flags.
class CharactersTestBrain : public BTInstance {
 public:
  CharactersTestBrain(PhysicalObjectBTOwner* agent, std::vector<uint32_t>* log) : BTInstance(agent), log(log) {
    // Busy from construction, so the brain is already busy when the record is loaded.
    flags = kBrainFlagBusy;
  }
  bool HandleMessage(NetMessage* m) override {
    log->push_back(m->type);
    return true;
  }
  // The brain's saved block is empty.
  bool Load(ChunkReader*) override { return true; }
  // Belongs to the service that made the brain, which lets the test read the messages without
  // reaching the brain.
  std::vector<uint32_t>* log;
};
class CharactersTestBusyBrain : public AiService {
 public:
  BTInstance* AIActorBrain_Construct(PhysicalObjectBTOwner* agent) override {
    return new CharactersTestBrain(agent, &messages);
  }
  std::vector<uint32_t> messages;
};

TEST_F(CharactersTest, SeatVehicleOfABusyBrainIsDropped) {
  CharactersTestBusyBrain ai;
  // Installed before Character_Create, which must find the service to get its brain.
  AiService_Install(&ai);
  for (uint32_t seatFlags : {0u, 4u}) {
    CharacterWriterBlock w = MarkedRecord(27);
    w.seatFlags = seatFlags;
    w.entity.physical.localFlags = kPhysLocalHasBehaviour;  // the brain's (empty) block follows
    auto* c = static_cast<Character*>(Keep(Character_Create(7300 + seatFlags)));
    ASSERT_NE(c->behaviour, nullptr);
    // Drops whatever creation sent, so the count below covers the load alone.
    ai.messages.clear();
    const std::vector<uint8_t> bytes = CharacterWriter_Block(w);
    RecordStream s(bytes);
    EXPECT_TRUE(Character_Load(c, &s));
    // The record names seat vehicle 507; 999 shows that it was dropped with and without seat
    // flags.
    EXPECT_EQ(c->seatVehicleId, 999u);
    EXPECT_EQ(ai.messages.size(), seatFlags == 0 ? 1u : 0u) << seatFlags;
  }
  // The service is a local of this test and must not stay installed after it ends.
  AiService_Install(nullptr);
}

// A soldier and the player saved and loaded again; the player loads at its
// maximum health, a soldier keeps what it had.
TEST_F(CharactersTest, SoldierAndPlayerRoundTrip) {
  for (bool player : {false, true}) {
    Character* a = MakeCharacter(player ? 7401 : 7400);
    a->maxHealth = 80.0f;
    // Below the maximum, so that restored health (12) and refilled health (80) can be told apart.
    a->health = 12.0f;
    a->squadId = 42;
    a->homePosition = Vec3{1, 2, 3};
    a->loadout.blueprintKey = 0x77u;
    a->seatVehicleId = 9;
    if (player) {
      a->stateFlags |= kCharStatePlayer;
      a->playerInfoId = 5;
    }
    MemReadStream* out = MemReadStream_Create(512, true);
    Character_Save(a, out);
    // Copied up to the write position, before the stream and its buffer are deleted.
    const std::vector<uint8_t> bytes(out->data, out->data + out->position);
    delete out;
    // Another id than the saved Character's, as both are alive at once.
    Character* b = MakeCharacter(player ? 7411 : 7410);
    RecordStream s(bytes);
    ASSERT_TRUE(Character_Load(b, &s)) << player;
    EXPECT_EQ(s.position, bytes.size());
    EXPECT_EQ(b->health, player ? 80.0f : 12.0f) << player;
    EXPECT_EQ(b->maxHealth, 80.0f);
    EXPECT_EQ(b->squadId, 42u);
    EXPECT_EQ(b->homePosition.z, 3.0f);
    EXPECT_EQ(b->loadout.blueprintKey, 0x77u);
    EXPECT_EQ(b->seatVehicleId, 9u);
    EXPECT_EQ(Character_IsPlayer(b), player);
    EXPECT_EQ(b->playerInfoId, player ? 5u : 999u);
  }
}

TEST_F(CharactersTest, ACharacterIsAlwaysOfClass32769) {
  Entity* e = Keep(Character_Create(7500));
  EXPECT_EQ(e->classId, kCharacterClassId);
  EXPECT_TRUE(e->IsA(32769));
  // IsA also accepts class 2, so it tests more than equality with classId.
  EXPECT_TRUE(e->IsA(2));
  EXPECT_FALSE(e->IsA(32770));
  EXPECT_EQ(CharacterRegistry_Find(7500), e);
}

// The soldier's physics at construction, the player's after BecomePlayer
// with the physics kept, and becoming the player with the id it has changes
// nothing.
TEST_F(CharactersTest, SoldierAndPlayerPhysics) {
  Character* c = MakeCharacter(7600);
  ASSERT_NE(c->physics, nullptr);
  ASSERT_NE(c->handle, nullptr);
  const PhysicsBody* b = c->handle->body;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->gravityScale, 2.0f);
  EXPECT_EQ(b->collisionCategories, 32u);
  // -41 is ~40, every bit but 8 and 32: the soldier's mask leaves out its own category, 32.
  EXPECT_EQ(b->collisionMask, uint32_t(-41));
  // 0.0125 is 1/80, a mass of 80.
  EXPECT_EQ(b->inverseMass, 0.0125f);
  EXPECT_EQ(b->flags & 0x10000u, 0x10000u);
  EXPECT_EQ(c->collisionGroup, 260);

  c->stateFlags |= kCharStateKeepPhysics;
  // Both pointers are cleared, so a handle found afterwards can only have been made by
  // BecomePlayer.
  delete c->physics;
  c->physics = nullptr;
  c->handle = nullptr;
  Character_BecomePlayer(c, 3);
  EXPECT_TRUE(Character_IsPlayer(c));
  ASSERT_NE(c->handle, nullptr);
  EXPECT_EQ(c->handle->body->collisionCategories, 2u);
  // -9 is ~8: the player's mask leaves out 8 alone and so includes the soldiers' 32.
  EXPECT_EQ(c->handle->body->collisionMask, uint32_t(-9));
  EXPECT_EQ(c->collisionGroup, 260 | 0x800);
  CharPhysics* before = c->physics;
  Character_BecomePlayer(c, 3);
  // The same pointer shows that the physics was not built again.
  EXPECT_EQ(c->physics, before);

  Character_BecomeAI(c, kEntityGuidNone);
  EXPECT_FALSE(Character_IsPlayer(c));
  // The 0x800 bit that becoming the player added is gone again.
  EXPECT_EQ(c->collisionGroup, 260);
}

TEST_F(CharactersTest, PropertiesReadAndSet) {
  Character* c = MakeCharacter(7700);
  VariantPtr v{};
  ASSERT_TRUE(c->GetProperty(0xF59BE7A6u, &v, nullptr));
  ASSERT_NE(Variant_Cast<VariantTaggedInt>(v.value), nullptr);
  // The property does not number postures as the field does: a new Character gives 2 here, while
  // postureType defaults to 0.
  EXPECT_EQ(Variant_Cast<VariantTaggedInt>(v.value)->payload.value, 2);
  VariantPtr_SetTaggedInt(&v, 1, 0x3E341F83u);
  EXPECT_TRUE(c->SetProperty(0xF59BE7A6u, &v));
  EXPECT_EQ(c->postureType, 1u);
  VariantPtr_SetBool(&v, true);
  // A bool is refused for the posture, yet the same variant is accepted by the next property,
  // which takes one.
  EXPECT_FALSE(c->SetProperty(0xF59BE7A6u, &v)) << "a value of another kind";
  EXPECT_TRUE(c->SetProperty(0x17A2FCFCu, &v));
  EXPECT_EQ(c->modeFlags & 0x4u, 0x4u);
  c->postureType = 3;
  VariantPtr_SetTaggedInt(&v, 0, 0x3E341F83u);
  // True means that the property took a value of the right kind, not that the posture changed.
  EXPECT_TRUE(c->SetProperty(0xF59BE7A6u, &v));
  EXPECT_EQ(c->postureType, 3u) << "an incapacitated posture stays";
  ASSERT_TRUE(c->GetProperty(0xC80E4B21u, &v, nullptr));
  EXPECT_EQ(*Variant_AsBool(&v), 1);
  c->SetWorldPosition(Vec3{0, 0, 0});
  ASSERT_TRUE(c->GetProperty(0x48F62EFAu, &v, nullptr));
  EXPECT_FLOAT_EQ(Variant_AsVec3(&v)[1], -1.2f) << "eyes 1.2 above the ground point (y down)";
  VariantPtr_Release(&v);
}
