#include <cmath>
#include <cstring>
#include <vector>

#include "animation/services/game_weapons_hands.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/services/game_weapons_module.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_body.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "physics/bodies/physics_handle.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "tools/blueprint_writer.h"
#include "tools/character_writer.h"

namespace {

// Reads a blueprint file of `bp` (format 3) through the chunk dispatcher.
bool LoadBlueprint(const BlueprintWriterBlueprint& bp) {
  ChunkBuilder file;
  file.FileHeader();
  BlueprintWriter_WriteChunk(file, 3, false, {bp});
  file.EndMarker();
  const std::vector<uint8_t> bytes = file.Take();
  Blueprint_InstallChunkHandler();
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  if (!ChunkReader_ReadFileHeader(&s)) return false;
  while (Chunk_Dispatch(&s, -1)) {
  }
  return true;
}
class GameEntityTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    StartGame();
  }
  GameEntity* MakeGameEntity(EntityGuid guid) { return Keep(new GameEntity(2, guid)); }
};

std::vector<uint8_t> StateOf(GameEntity* e) {
  uint8_t bits[352] = {};
  BitWriter w;
  BitWriter_Init(&w, bits, sizeof bits, false);
  GameEntity_WriteStateBits(e, &w);
  const uint32_t count = BitWriter_BytesUsed(&w);
  std::vector<uint8_t> out(4 + count);
  std::memcpy(out.data(), &count, 4);
  std::memcpy(out.data() + 4, bits, count);
  return out;
}
}  // namespace

TEST_F(GameEntityTest, LoadByVersion) {
  struct Row {
    uint32_t version;
    uint32_t flagsIn, flagsOut;
    uint32_t lastAttacker, scriptValue;
    uint32_t expectAttacker, expectScript;
    uint32_t expectFaction;
  };
  const Row rows[] = {
      {3, 0xFFu, 0x1u, 999, 0, 999, 0, 0xB587E586u},
      {7, 0x6u, 0x6u, 1234, 999, 999, 1234, 0xB587E586u},
      {7, 0x6u, 0x6u, 1234, 55, 999, 55, 0xB587E586u},
      {9, 0x6u, 0x6u, 1234, 55, 1234, 55, 0xB587E586u},
      {1, 0x6u, 0x6u, 1234, 55, 999, 0, kFactionNeutral},
  };
  EntityGuid guid = 8000;
  for (const Row& row : rows) {
    GameEntityWriterBlock w;
    w.version = row.version;
    w.gameFlags = row.flagsIn;
    w.faction = 0xB587E586u;
    w.lastAttacker = row.lastAttacker;
    w.scriptValue = row.scriptValue;
    w.carriedId = 321;
    const std::vector<uint8_t> bytes = GameEntityWriter_Block(w);
    GameEntity* e = MakeGameEntity(guid++);
    RecordStream s(bytes);
    ASSERT_TRUE(GameEntity_Load(e, &s)) << row.version;
    EXPECT_EQ(s.position, bytes.size());
    EXPECT_EQ(e->gameFlags, row.flagsOut) << row.version;
    EXPECT_EQ(e->lastAttacker, row.expectAttacker) << row.version;
    EXPECT_EQ(e->scriptValue, row.expectScript) << row.version;
    EXPECT_EQ(e->faction, row.expectFaction) << row.version;
    EXPECT_EQ(e->carriedId, row.version >= 9 ? 321u : 999u) << row.version;
  }
}

TEST_F(GameEntityTest, LoadRefusesVersion10AndCutRecords) {
  GameEntityWriterBlock w;
  w.faction = 0xB587E586u;
  std::vector<uint8_t> bytes = GameEntityWriter_Block(w);
  GameEntity* e = MakeGameEntity(8100);
  {
    std::vector<uint8_t> v10 = bytes;
    const uint32_t ten = 10;
    std::memcpy(v10.data(), &ten, 4);
    RecordStream s(v10);
    EXPECT_FALSE(GameEntity_Load(e, &s));
  }
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
    RecordStream s(part);
    EXPECT_FALSE(GameEntity_Load(e, &s)) << cut;
    EXPECT_EQ(e->faction, kFactionNeutral) << cut;
  }
}

// Class 2 makes a game entity; its announcement makes a game entity body
// that reads the entity's state; a second announcement is ignored and a
// second body under the GUID is refused by the registry.
TEST_F(GameEntityTest, Class2MakesAGameEntityAndItsBody) {
  const EntityClassEntry* entry = EntityRegistry_FindEntity(2);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->create, &GameEntity_CreatePhysicalObject);
  GameEntity* e = static_cast<GameEntity*>(entry->create(8200));
  made_.push_back(e);
  e->faction = 0xB587E586u;
  e->scriptValue = 91;
  e->carriedId = 4321;
  e->tagged = 1;
  GameEntity_SendState(e, kEntityGuidNone, true);
  GameEntityBody* body = GameEntityBodyRegistry_Find(8200);
  ASSERT_NE(body, nullptr);
  made_.push_back(body);
  EXPECT_EQ(body->classId, 2);
  EXPECT_TRUE(body->bodyFlags & kBodyFlagInitialState);
  EXPECT_EQ(body->faction, 0xB587E586u);
  EXPECT_EQ(body->scriptValue, 91u);
  EXPECT_EQ(body->tagOwner, 4321u);
  EXPECT_TRUE(body->bodyFlags & kBodyFlagTagged);

  e->scriptValue = 5;
  const std::vector<uint8_t> state = StateOf(e);
  body->HandleMessage(Msg(153, 8200, state.data(), uint32_t(state.size())));
  EXPECT_EQ(body->scriptValue, 91u);

  auto* second = new GameEntityBody(2, 8200);
  made_.push_back(second);
  EXPECT_FALSE(second->registered);
  EXPECT_EQ(GameEntityBodyRegistry_Find(8200), body);
}

// The body made from the state reads the entity's definition: its
// category and its property key, each in its place.
TEST_F(GameEntityTest, TheBodyTakesTheEntitysDefinitionFromTheState) {
  constexpr uint32_t kCategory = 0xB300, kEntry = 0x51A0C3E7u;
  BlueprintWriterBlueprint bp;
  bp.key = kCategory;
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  p.key = p.set.key = kEntry;
  ASSERT_TRUE(LoadBlueprint(bp));
  GameEntity* e = MakeGameEntity(8250);
  e->blueprintKey = kCategory;
  e->blueprintEntry = kEntry;
  GameEntity_SendState(e, kEntityGuidNone, true);
  GameEntityBody* body = GameEntityBodyRegistry_Find(8250);
  ASSERT_NE(body, nullptr);
  made_.push_back(body);
  EXPECT_EQ(body->blueprintKey, kCategory);
  EXPECT_EQ(body->blueprintEntry, kEntry);
  Blueprints_ReleaseAll();
}

// The byte count of a state is bounded by the message that carries it.
TEST_F(GameEntityTest, StateLongerThanItsMessageIsNotRead) {
  GameEntity* e = MakeGameEntity(8300);
  e->scriptValue = 17;
  std::vector<uint8_t> state = StateOf(e);
  const uint32_t claimed = uint32_t(state.size());  // 4 more than the bits that follow
  std::memcpy(state.data(), &claimed, 4);
  auto* body = new GameEntityBody(2, 8301);
  made_.push_back(body);
  body->HandleMessage(Msg(153, 8301, state.data(), uint32_t(state.size())));
  EXPECT_FALSE(body->bodyFlags & kBodyFlagInitialState);
  EXPECT_EQ(body->scriptValue, 0u);
}

// Who may send: the host and the owner for most types; only the host for
// set-health; any member for a tag request (acted on by the host).
TEST_F(GameEntityTest, SendersFromOtherMachines) {
  NetGame* game = NetGame_Get();
  game->networked = true;
  game->host = true;
  // The entity's owner is player 1001, whom machine 2 brought; machine 3
  // brought player 1002. Owners are players, senders machines.
  game->ownerOf = [](uint32_t) -> uint32_t { return 1001; };
  for (uint32_t m : {2u, 3u}) {
    game->machines[m].inUse = true;
    game->machines[m].players[0] = 999 + m;
    game->machines[m].playerCount = 1;
  }
  GameEntity* e = MakeGameEntity(8400);
  e->health = e->maxHealth = 50.0f;
  e->localFlags |= kPhysLocalDamageable;
  e->handle = PhysicsHandle_Create(kPhysicsBodyDynamic);  // in the world: it takes damage
  const uint32_t value = 66;
  struct Row {
    uint32_t sender;
    bool scriptTaken;
  };
  for (const Row& row : {Row{0, true}, Row{kNetMachineLocal, true}, Row{2, true}, Row{3, false}}) {
    e->scriptValue = 0;
    e->HandleMessage(Msg(kGameMsgScriptValue, 8400, &value, 4, row.sender));
    EXPECT_EQ(e->scriptValue, row.scriptTaken ? 66u : 0u) << row.sender;
  }
  const float health = 10.0f;
  e->HandleMessage(Msg(kGameMsgSetHealth, 8400, &health, 4, 2));
  EXPECT_EQ(e->health, 50.0f);
  e->HandleMessage(Msg(kGameMsgSetHealth, 8400, &health, 4, 0));
  EXPECT_EQ(e->health, 10.0f);
  // A short payload is dropped whole.
  e->scriptValue = 66;
  const uint32_t other = 5;
  e->HandleMessage(Msg(kGameMsgScriptValue, 8400, &other, 2, 0));
  EXPECT_EQ(e->scriptValue, 66u);
  // The down state and the kill report come only from the host (damage is
  // applied there), read by length: the report needs its 36 bytes.
  const uint8_t report[36] = {};
  struct Rule {
    uint16_t type;
    uint32_t length;
    uint32_t sender;
    bool taken;
  };
  for (const Rule& r : {Rule{kGameMsgIncapacitate, 1, 0, true}, Rule{kGameMsgIncapacitate, 1, 2, false},
      Rule{kGameMsgIncapacitate, 0, 0, false}, Rule{kGameMsgShotSummary, 36, 0, true},
      Rule{kGameMsgShotSummary, 36, 2, false}, Rule{kGameMsgShotSummary, 35, 0, false}})
    EXPECT_EQ(GameEntity_AcceptMessage(e, Msg(r.type, 8400, report, r.length, r.sender)), r.taken)
        << r.type << " of " << r.length << " bytes from " << r.sender;
  for (uint32_t m : {2u, 3u}) game->machines[m] = NetMachine{};
  game->ownerOf = nullptr;
}

// The raw exit record 32876 is a machine's own memory copy: the entity and
// its body take it only from this machine, the packed 32875 from any member.
TEST_F(GameEntityTest, RawExitRecordsComeOnlyFromThisMachine) {
  struct CountingWeapons : GameWeaponsDamageRecords {
    int decoded = 0;
    bool HitRecord_Decode(const void*, uint32_t, uint32_t, BodyHitInfo*) override {
      ++decoded;
      return false;
    }
  } weapons;
  GameWeaponsDamageRecords_Install(&weapons);
  NetGame* game = NetGame_Get();
  game->networked = true;
  game->hostPlayerId = 1;
  game->localPlayerId = 4;
  GameEntity* e = MakeGameEntity(8460);
  auto* b = Keep(new GameEntityBody(2, 8461));
  const uint8_t record[64] = {};
  struct Row {
    uint16_t type;
    uint32_t sender;
    bool taken;
  };
  for (const Row& row : {Row{kGameMsgHitInfoRaw, kNetMachineLocal, true}, Row{kGameMsgHitInfoRaw, 4, true},
      Row{kGameMsgHitInfoRaw, 1, false}, Row{kGameMsgHitInfoRaw, 3, false}, Row{kGameMsgHitInfoPacked, 3, true},
      Row{kGameMsgHitInfoPacked, 1, true}}) {
    EXPECT_EQ(GameEntity_AcceptMessage(e, Msg(row.type, 8460, record, sizeof record, row.sender)), row.taken)
        << row.type << " from " << row.sender;
    weapons.decoded = 0;
    b->HandleMessage(Msg(row.type, 8461, record, sizeof record, row.sender));
    EXPECT_EQ(weapons.decoded, row.taken ? 1 : 0) << row.type << " from " << row.sender;
  }
  GameWeaponsHands_Install(nullptr);
  GameWeaponsModule_Install(nullptr);
  GameWeaponsDamageRecords_Install(nullptr);
  GameWeaponsHolders_Install(nullptr);
}

// A plain body refuses a teleport with a non-finite value or an empty rotation.
TEST_F(GameEntityTest, TeleportsWithBadTransformsAreIgnored) {
  auto* b = new GameEntityBody(2, 8450);
  made_.push_back(b);
  const float nanPosition[7] = {std::nanf(""), 0, 0, 0, 0, 0, 1};
  const float emptyRotation[7] = {5, 0, 0, 0, 0, 0, 0};
  const float good[7] = {5, 1, 2, 0, 0, 0, 1};
  const Vec3 before = b->GetPosition();
  b->HandleMessage(Msg(kGameMsgRespawnPlace, 8450, nanPosition, sizeof nanPosition, kNetMachineLocal));
  b->HandleMessage(Msg(kGameMsgRespawnPlace, 8450, emptyRotation, sizeof emptyRotation, kNetMachineLocal));
  EXPECT_EQ(b->GetPosition().x, before.x);
  b->HandleMessage(Msg(kGameMsgRespawnPlace, 8450, good, sizeof good, kNetMachineLocal));
  EXPECT_EQ(b->GetPosition().x, 5.0f);
}

TEST_F(GameEntityTest, TagStateFiresOnce) {
  GameEntity* e = MakeGameEntity(8500);
  uint8_t tag[kTagPayloadBytes] = {};
  tag[kTagFlagsOffset] = 1;
  e->HandleMessage(Msg(kGameMsgTagState, 8500, tag, sizeof tag));
  EXPECT_EQ(e->tagged, 1);
  tag[kTagFlagsOffset] = 0;
  e->HandleMessage(Msg(kGameMsgTagState, 8500, tag, sizeof tag));
  EXPECT_EQ(e->tagged, 0);
}

TEST(VelocityTrackerTest, RestartThenAveragesThreeValues) {
  VelocityTracker t;
  VelocityTracker_Update(&t, Vec3{0, 0, 0}, 0.1f);
  EXPECT_EQ(t.velocity.x, 0.0f);
  EXPECT_EQ(t.state, 0u);
  VelocityTracker_Update(&t, Vec3{1, 0, 0}, 0.1f);  // raw 10
  EXPECT_FLOAT_EQ(t.velocity.x, 10.0f * 0.33333334f);
  VelocityTracker_Update(&t, Vec3{2, 0, 0}, 0.1f);  // 0.2 s gathered: sample 0 = 10
  EXPECT_FLOAT_EQ(t.samples[0].x, 10.0f);
  EXPECT_EQ(t.state, 1u);
  VelocityTracker_Update(&t, Vec3{3, 0, 0}, 0.1f);
  EXPECT_FLOAT_EQ(t.velocity.x, (10.0f + 10.0f) * 0.33333334f);
}

TEST_F(GameEntityTest, DamageOverTimeRunsOutAndForgetsItsSource) {
  Time_Init();
  Time_SetFixedStep(0.1f);
  Time_SetScale(1.0f);
  GameEntity* e = MakeGameEntity(8600);
  e->localFlags |= kPhysLocalDamageable;
  e->health = e->maxHealth = 100.0f;
  e->dotTime = 2.0f;
  e->dotRate = 10.0f;
  e->dotSource = 77;
  for (int i = 0; i < 25; ++i) {
    Time_EndFrame();
    e->Update();
  }
  EXPECT_NEAR(e->health, 80.0f, 1.01f);
  EXPECT_EQ(e->dotTime, 0.0f);
  EXPECT_EQ(e->dotRate, 0.0f);
  EXPECT_EQ(e->dotSource, 999u);
  Time_SetFixedStep(0.0f);
}

// The character bodies' entry word arrives cut to its low 17 bits: an
// entry that the body's blueprint holds is taken (and its set applied), a
// word that names none leaves the body's own entry, which its animation
// sets and its ragdoll are read from.
TEST_F(GameEntityTest, ABodyTakesOnlyAnEntryItsBlueprintHolds) {
  constexpr uint32_t kCategory = 0xB200, kOwn = 0x3C435619u, kOther = 0x00015620u, kThird = 0x7A015630u;
  BlueprintWriterBlueprint bp;
  bp.key = kCategory;
  for (uint32_t key : {kOwn, kOther, kThird}) {
    BlueprintWriterProperty& p = bp.properties.emplace_back();
    p.key = p.set.key = key;
  }
  ASSERT_TRUE(LoadBlueprint(bp));
  GameEntityBody* body = Keep(new GameEntityBody(2, 9900));
  body->blueprintKey = kCategory;
  body->blueprintEntry = kOwn;
  uint8_t record[kGameEntityCreateBlockBytes] = {};
  const float block[8] = {0, 0, 0, 1, 1, 0, 2, 50};  // rotation, position, health
  std::memcpy(record + 4, block, sizeof block);
  struct Case {
    uint32_t entry;
    uint32_t kept;
  };
  for (const Case& c : {Case{kOwn & 0x1FFFFu, kOwn}, Case{0, kOwn}, Case{kThird & 0x1FFFFu, kOwn},
                        Case{kOther, kOther}, Case{kOwn, kOwn}}) {
    std::memcpy(record + 36, &c.entry, 4);
    ASSERT_TRUE(GameEntityBody_ApplyNetUpdate(body, record, sizeof record, 1.0f, false));
    EXPECT_EQ(body->blueprintEntry, c.kept) << std::hex << "record entry " << c.entry;
  }
  EXPECT_FLOAT_EQ(body->GetHealth(), 50.0f) << "the rest of the block is applied";
  Blueprints_ReleaseAll();
}
