// The game's containers: the stored body of every game version and the
// engine-only form, the model block definition with and without its
// marker, the damage entry against a damage-step double (message 140,
// pushes, the result record), the block-hit impulse and the key shifting.
#include <cmath>
#include <cstring>
#include <vector>

#include "game/flow/services/damage_record.h"
#include "animation/services/game_weapons_hands.h"
#include "game/flow/game_message_kinds.h"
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
#include "entity/containers/blocks/block_service.h"
#include "entity/containers/components/container_component.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/definition_table.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/entity/container.h"
#include "entity/containers/factory/container_factory.h"
#include "entity/containers/tests/containers_test_support.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "entity/objects/physical/physical_services.h"
#include "entity/objects/services/object_services.h"
#include "foundation/time/random.h"
#include "game/entities/containers/corvane_container.h"
#include "game/entities/containers/corvane_model_block.h"
#include "game/entities/containers/game_entity_containers.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "tools/game_container_writer.h"

namespace {

// Stands in for the container objects: each GUID exists, and the one handle a test sets is
// returned for whichever part is asked for. askedPath starts at -100, which no test uses as a
// part, so a link that was not asked stands out.
class GameContainerLink : public ContainerObjectLink {
 public:
  bool Exists(EntityGuid, bool) override { return true; }
  PhysicsHandle* BlockBodyHandle(EntityGuid, int32_t pathId) override {
    askedPath = pathId;
    return handle;
  }
  PhysicsHandle* handle = nullptr;
  int32_t askedPath = -100;
};

// Records outgoing damage results instead of sending them. The four vectors grow together, so
// entry n of each belongs to the same call.
class GameContainerWeapons : public GameWeaponsDamageRecords {
 public:
  bool DamageRecord_SendToEntity(const DamageRecord& record, uint32_t guid, bool reliable, float health) override {
    sent.push_back(record);
    guids.push_back(guid);
    reliables.push_back(reliable);
    healths.push_back(health);
    return true;
  }
  std::vector<DamageRecord> sent;
  std::vector<uint32_t> guids;
  std::vector<bool> reliables;
  std::vector<float> healths;
};

// Messages for the server (destination kind 0) leave through the transport.
class GameContainerServerLine : public NetRouteHooks {
 public:
  bool Send(const NetMessage* m) override {
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    // The payload is copied into the entry, so a test can read it after the message itself is
    // gone. A null payload becomes an empty vector.
    sent.push_back({m->type, m->destination, m->target,
                    p ? std::vector<uint8_t>(p, p + m->payloadLength) : std::vector<uint8_t>(), m->flags});
    return true;
  }
  struct Sent {
    uint16_t type;
    uint32_t destination, target;
    std::vector<uint8_t> payload;
    uint32_t flags;
  };
  std::vector<Sent> sent;
};

// The damage step double: reports a hit when told to and counts its calls.
bool g_gameContainerStepReports = false;
int g_gameContainerStepCalls = 0;
// SetUp does not reset this one, so it means something only after a step call in the same test.
int32_t g_gameContainerStepRef = -100;
// Leaves the result argument untouched and applies no damage; the returned flag alone decides
// which way the caller goes.
bool GameContainerStepDouble(Container*, ContainerDamageResult*, const ContainerHit&, int32_t blockRef, bool, void*,
                             void*, void*) {
  ++g_gameContainerStepCalls;
  g_gameContainerStepRef = blockRef;
  return g_gameContainerStepReports;
}

// Builds the engine's container set-up first, then the game's on top, then the doubles. Tests
// reach the game code through the installed factory and damage service, so the installation is
// exercised along with the containers.
class GameContainerTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    ContainerFactory_InstallEngineDefinitions();
    ContainerComponents_InstallCreators();
    BlockDefinitionTable_Clear();
    ResourceRegistry_SetCurrentContext(0);
    ContainerEntity_Install();
    // A copy by value, taken before the game's creators go in; taken later it would hold the
    // game's creators and TearDown would restore those.
    saved_ = *ContainerFactory_Kind(0);
    GameEntityContainers_Install();
    ContainerObjectLink_Install(&link);
    GameWeaponsDamageRecords_Install(&weapons);
    // With the double in place a hit needs no definition and no block tree, so the damage tests
    // can use bare containers.
    CorvaneContainer_SetDamageStep(&GameContainerStepDouble);
    NetMessage_SetRouteHooks(&server);
    g_gameContainerStepReports = false;
    g_gameContainerStepCalls = 0;
  }
  void TearDown() override {
    // Entities go first, while the services their destructors might use are still installed.
    for (Entity* e : made_) delete e;
    made_.clear();
    CorvaneContainer_SetDamageStep(nullptr);
    // The doubles are members of the fixture and die with it, so the global pointers to them have
    // to be cleared here.
    NetMessage_SetRouteHooks(nullptr);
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
    ContainerObjectLink_Install(nullptr);
    ContainerBlocks_SetDamageEntry(nullptr);
    *ContainerFactory_Kind(0) = saved_;
    ContainerFactory_Get()->entityCreator = nullptr;
    ContainerFactory_Get()->spawnStart = nullptr;
    EngineClassTest::TearDown();
    BlockDefinitionTable_Clear();
    ResourceRegistry_SetCurrentContext(kNoResourceContext);
    // Removes the rows the installation added, so the next test starts from an empty table.
    Delivery_ClearPeerRows();
  }
  // The fixture owns what the factory returns. A refused creation stores null, which TearDown may
  // delete without harm.
  CorvaneContainer* Make(EntityGuid guid) {
    Entity* e = Container_CreateEntity(guid);
    made_.push_back(e);
    return CorvaneContainer_Cast(e);
  }
  // Returns the stream position after the load, which is the number of bytes the container
  // consumed; tests compare it with the body's size to prove that nothing was left over.
  static uint32_t Loaded(Container* c, const std::vector<uint8_t>& body) {
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    c->Load(&s);
    return s.Tell();
  }
  // The stream is switched to writing by hand after the body is entered. The position, not the
  // capacity, gives the length, and the bytes are copied out before the stream is deleted.
  static std::vector<uint8_t> Saved(Container* c) {
    MemReadStream* w = MemReadStream_Create(256, true);
    ChunkReader_EnterBody(w, 0);
    w->state = kChunkWriting;
    c->Save(w);
    std::vector<uint8_t> out(w->data, w->data + w->position);
    delete w;
    return out;
  }
  // The common hit of the damage tests, with a distinct value in each slot that is checked later.
  // The direction has length 2 on purpose of no unit vector being assumed here, and 999 in the
  // second header word equals the default of the container's responsible field.
  static DamageRecord Shot(int32_t bone, float impulse) {
    DamageRecord r;
    r.header[0] = 501;  // attacker
    r.header[1] = 999;  // no instigator
    r.header[3] = 0x1234u;
    r.header[4] = 77;
    DamageRecord_SetAmount(&r, 10.0f);
    DamageRecord_SetHitPoint(&r, Vec3{1, 2, 3});
    DamageRecord_SetDirection(&r, Vec3{0, 0, 2});
    DamageRecord_SetImpulseStrength(&r, impulse);
    DamageRecord_SetHitPart(&r, bone);
    DamageRecord_SetHitZone(&r, 5);
    // Negative, so that the outgoing record has to fall back to the first zone, 5.
    DamageRecord_SetHitZone2(&r, -1);
    // Zero here, so the -1 expected in the outgoing record's tail must have been written by the
    // damage code.
    r.tail = 0;
    return r;
  }
  // Reads the base fixture's recorder, which sees messages for this machine; Reports below reads
  // the server line instead.
  std::vector<ScriptTestSent> Sent(uint16_t type) const {
    std::vector<ScriptTestSent> out;
    for (const ScriptTestSent& s : recorder.sent)
      if (s.type == type) out.push_back(s);
    return out;
  }
  // Filters by type, so other messages to the server do not change the counts.
  std::vector<GameContainerServerLine::Sent> Reports() const {
    std::vector<GameContainerServerLine::Sent> out;
    for (const auto& s : server.sent)
      if (s.type == kCorvaneMsgStatistic) out.push_back(s);
    return out;
  }

  GameContainerServerLine server;
  GameContainerLink link;
  GameContainerWeapons weapons;
  ContainerFactoryEntry saved_;
  std::vector<Entity*> made_;
};

// ---- stored body -------------------------------------------------------------------

struct GameContainerLoadCase {
  uint32_t version;
  uint32_t wantFlags;
  int32_t wantIndex;
  // False when the version word alone is consumed, which leaves definitionId at 0 and the position
  // at 4.
  bool engineRead;
};

TEST_F(GameContainerTest, LoadsEveryVersionAndTheEngineOnlyForm) {
  const GameContainerLoadCase cases[] = {
      {11, 0, -1, true},         // engine-only: the engine block alone
      {1000, 0, -1, true},       // the marker and the engine block
      {1001, 0x18, -1, true},    // flags, the index stays -1
      {1002, 0x18, 9, true},     // flags and index
      {1003, 0x18, 9, true},     // the newest
      {1004, 0, -1, false},      // newer: ends after the word
  };
  // The same values go into the writer each time, so a default in the expected columns means that
  // this version does not carry the field.
  for (const GameContainerLoadCase& k : cases) {
    SCOPED_TRACE(k.version);
    GameContainerWriterBody body;
    body.version = k.version;
    body.engine.definitionId = 7000;
    body.flags = 0x18;
    body.collectibleIndex = 9;
    const std::vector<uint8_t> bytes = GameContainerWriter_Body(body);
    // Containers stay alive until TearDown and the creator refuses a live duplicate, so each
    // version gets its own GUID, such as 4011 for version 11.
    CorvaneContainer* c = Make(4000 + k.version);
    ASSERT_NE(c, nullptr);
    const uint32_t read = Loaded(c, bytes);
    EXPECT_EQ(c->gameFlags, k.wantFlags);
    EXPECT_EQ(c->collectibleIndex, k.wantIndex);
    EXPECT_EQ(c->definitionId, k.engineRead ? 7000u : 0u);
    EXPECT_EQ(read, k.engineRead ? uint32_t(bytes.size()) : 4u);
  }
}

// The first half proves that the game fields are taken together or not at all; the second half
// proves that loading and saving are exact inverses.
TEST_F(GameContainerTest, CutGameFieldsChangeNothingAndSaveLoadIsByteEqual) {
  GameContainerWriterBody body;
  body.engine.definitionId = 7000;
  body.flags = 0x10;
  body.collectibleIndex = 3;
  std::vector<uint8_t> bytes = GameContainerWriter_Body(body);
  // The index takes four bytes, so two of them remain. The flags before it are complete, yet they
  // must stay 0 as well.
  bytes.resize(bytes.size() - 2);  // the index is cut
  CorvaneContainer* cut = Make(4100);
  Loaded(cut, bytes);
  EXPECT_EQ(cut->gameFlags, 0u);
  EXPECT_EQ(cut->collectibleIndex, -1);

  CorvaneContainer* a = Make(4101);
  Loaded(a, GameContainerWriter_Body(body));
  const std::vector<uint8_t> first = Saved(a);
  // A second container loads what the first one saved, so a field lost on the way would show up in
  // its values or in its own saved bytes.
  CorvaneContainer* b = Make(4102);
  EXPECT_EQ(Loaded(b, first), first.size());
  EXPECT_EQ(b->collectibleIndex, 3);
  EXPECT_EQ(b->gameFlags, 0x10u);
  EXPECT_EQ(Saved(b), first);
  // Compared with the separate writer too; otherwise a mistake shared by Load and Save would
  // cancel out unnoticed.
  EXPECT_EQ(first, GameContainerWriter_Body(body));
}

TEST_F(GameContainerTest, BodyStateCarriesTheIndexAndTheInvertedSwitches) {
  CorvaneContainer* c = Make(4200);
  c->collectibleIndex = 12;
  // Switch A is set and switch B is clear, so the two bytes come out as 0 and 1, after the index
  // 12 as four bytes with the lowest first.
  c->gameFlags = kCorvaneContainerSwitchA;
  MemReadStream* w = MemReadStream_Create(16, true);
  ChunkReader_EnterBody(w, 0);
  w->state = kChunkWriting;
  CorvaneContainer_WriteBodyState(c, w);
  const std::vector<uint8_t> out(w->data, w->data + w->position);
  delete w;
  const std::vector<uint8_t> want = {12, 0, 0, 0, 0, 1};
  EXPECT_EQ(out, want);
}

TEST_F(GameContainerTest, TheCreatorRefusesADuplicateGuid) {
  CorvaneContainer* first = Make(4300);
  ASSERT_NE(first, nullptr);
  // Calls the factory directly, since Make would pass the null on to the cast.
  EXPECT_EQ(Container_CreateEntity(4300), nullptr);
  EXPECT_EQ(Container_FromGuid(4300), first);
  EXPECT_TRUE(first->IsA(kContainerClassId));
  // Holds because answerValue starts at 1; a container with 0 there would be left out of the saved
  // state.
  EXPECT_TRUE(first->IsSavedInState());
  EXPECT_TRUE(first->Query());
}

// ---- model block definition --------------------------------------------------------

TEST_F(GameContainerTest, ModelBlockDefinitionWithAndWithoutTheMarker) {
  // Kind 0 now has the game's creator, so an engine body form cannot come from the factory; the
  // plain object on the stack below supplies it.
  auto* engine = static_cast<BodyDefinition*>(BlockDefinition_Create(kBlockType_Body));
  ASSERT_NE(engine, nullptr);
  engine->id = 812;
  engine->modelKey = 0xABCDu;
  // The engine form, as a plain body writes it.
  BodyDefinition plainBody;
  plainBody.id = 812;
  plainBody.modelKey = 0xABCDu;
  const std::vector<uint8_t> form = SaveForm(&plainBody);
  delete engine;

  bool ok = false;
  uint32_t consumed = 0;
  // The marker word, the engine form and the byte 1, in that order.
  const std::vector<uint8_t> marked = GameContainerWriter_ModelBlock(form, true, 1);
  BlockDefinition* d = LoadForm(kBlockType_Body, marked, &ok, 0, &consumed);
  ASSERT_TRUE(ok);
  auto* m = static_cast<CorvaneModelBlockDef*>(d);
  EXPECT_TRUE(m->Untargetable());
  EXPECT_EQ(m->modelKey, 0xABCDu);
  EXPECT_EQ(consumed, marked.size());
  // Saving writes the marker again, so a marked definition keeps its form through a load and a
  // save.
  EXPECT_EQ(SaveForm(m), marked);
  delete d;

  // The byte argument is still 1, but without the marker it is not written: the load consumes just
  // the engine form and the flag stays at 0.
  d = LoadForm(kBlockType_Body, GameContainerWriter_ModelBlock(form, false, 1), &ok, 0, &consumed);
  ASSERT_TRUE(ok);
  m = static_cast<CorvaneModelBlockDef*>(d);
  EXPECT_FALSE(m->Untargetable()) << "the engine form has no byte";
  EXPECT_EQ(m->modelKey, 0xABCDu);
  EXPECT_EQ(consumed, form.size());
  delete d;
}

// ---- damage ------------------------------------------------------------------------

TEST_F(GameContainerTest, OneCollectibleReportPerReportedHit) {
  CorvaneContainer* c = Make(4400);
  c->collectibleIndex = 4;
  g_gameContainerStepReports = true;
  const DamageRecord shot = Shot(3, 5.0f);
  // Goes through the service, so this also checks that the installation set the game's damage
  // entry.
  ContainerBlocks_Service()->ApplyDamage(c, shot);
  ContainerBlocks_Service()->ApplyDamage(c, shot);
  std::vector<GameContainerServerLine::Sent> reports = Reports();
  // Two hits give two reports: the container does not remember that it has already reported its
  // collectible.
  ASSERT_EQ(reports.size(), 2u);
  // Four bytes of statistic hash followed by four bytes of index.
  ASSERT_EQ(reports[0].payload.size(), 8u);
  uint32_t hash;
  int32_t index;
  std::memcpy(&hash, reports[0].payload.data(), 4);
  std::memcpy(&index, reports[0].payload.data() + 4, 4);
  EXPECT_EQ(hash, kCorvaneCollectibleStatistic);
  EXPECT_EQ(index, 4);
  // Sent to the server, which is this machine: it passes the report on to
  // every machine.
  EXPECT_EQ(reports[0].destination, uint32_t(kNetDestEveryone));
  EXPECT_TRUE(reports[0].flags & kNetMessageForwarded);
  EXPECT_EQ(reports[0].target, 4400u);
  EXPECT_TRUE(reports[0].flags & kNetMessageReliable);
  // The hit part of the record reaches the damage step as its block reference.
  EXPECT_EQ(g_gameContainerStepRef, 3);
  EXPECT_TRUE(c->gameFlags & kCorvaneContainerBlockHit);
  EXPECT_EQ(c->responsible, 501u) << "the attacker without an instigator";
  EXPECT_EQ(c->lastHeaderWord, 77u);
  EXPECT_EQ(c->lastDamageKind, 0x1234u);

  // Beyond the profile's 37 flags nothing is reported; not a collectible
  // reports nothing either.
  server.sent.clear();
  c->collectibleIndex = 40;
  // The double still reports a hit here, so the silence comes from the index alone: 40 is past the
  // last valid index, 36, and -1 means no collectible.
  ContainerBlocks_Service()->ApplyDamage(c, shot);
  c->collectibleIndex = -1;
  ContainerBlocks_Service()->ApplyDamage(c, shot);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(GameContainerTest, AnUnreportedHitPushesAndBoneMinusOneDoesNothing) {
  CorvaneContainer* c = Make(4500);
  // Set beforehand, so that the unreported hit below can be seen clearing it.
  c->gameFlags = kCorvaneContainerBlockHit;
  c->state.values[0] = 1;  // a live state: the block bodies are asked for
  PhysicsBody body;
  body.flags = 0;
  // An inverse mass above 0 makes this a body that an impulse can move.
  body.inverseMass = 1.0f;
  PhysicsHandle h{};
  h.type = 2;
  h.body = &body;
  link.handle = &h;

  // Part -1 ends the call before any state changes: no step, no record, and the responsible entity
  // is still the default 999.
  ContainerBlocks_Service()->ApplyDamage(c, Shot(-1, 5.0f));
  EXPECT_EQ(g_gameContainerStepCalls, 0);
  EXPECT_TRUE(weapons.sent.empty());
  EXPECT_EQ(c->responsible, 999u);

  ContainerBlocks_Service()->ApplyDamage(c, Shot(6, 5.0f));
  // Still one in total, so the first hit really never reached the step.
  EXPECT_EQ(g_gameContainerStepCalls, 1);
  EXPECT_FALSE(c->gameFlags & kCorvaneContainerBlockHit);
  EXPECT_EQ(link.askedPath, 6) << "the hit part's body is pushed";
  EXPECT_TRUE(Reports().empty());

  // The result record for the object.
  ASSERT_EQ(weapons.sent.size(), 1u);
  const DamageRecord& out = weapons.sent[0];
  EXPECT_EQ(weapons.guids[0], 4500u);
  // The result for the object goes out unreliably, unlike the collectible report, which carries
  // the reliable flag.
  EXPECT_FALSE(weapons.reliables[0]);
  EXPECT_FLOAT_EQ(weapons.healths[0], 100.0f);
  EXPECT_EQ(DamageRecord_Target(out), 4500u);
  EXPECT_EQ(DamageRecord_DamageType(out), 0x1234u);
  EXPECT_EQ(DamageRecord_HitPart(out), 6);
  EXPECT_EQ(DamageRecord_HitZone2(out), 5) << "a negative second id takes the first";
  // The record keeps these floats as raw words, hence the conversion before the comparison.
  EXPECT_FLOAT_EQ(DamageRecord_Float(out.field8[1]), 100.0f);
  EXPECT_FLOAT_EQ(DamageRecord_Float(out.tail), -1.0f);
  // The amount Shot put in, carried over unchanged.
  EXPECT_FLOAT_EQ(DamageRecord_Float(out.body[10]), 10.0f);
}

TEST_F(GameContainerTest, EngineContainersIgnoreTheDamageEntry) {
  // Built with new because the factory now makes the game's class. It is handed to made_ so that
  // TearDown deletes it.
  Container* plain = new Container(4600);
  made_.push_back(plain);
  ContainerBlocks_Service()->ApplyDamage(plain, Shot(3, 5.0f));
  EXPECT_EQ(g_gameContainerStepCalls, 0);
  EXPECT_TRUE(weapons.sent.empty());
}

TEST_F(GameContainerTest, HitInformationGoesOnToTheObject) {
  CorvaneContainer* c = Make(4700);
  // Arbitrary bytes are enough, because the container passes the payload on without decoding it;
  // decoding happens in the object.
  const uint8_t payload[4] = {1, 2, 3, 4};
  NetMessage* m = NetMessage_Alloc(kCorvaneMsgHitInfoPacked, 4, kContainerClassId, payload);
  ASSERT_NE(m, nullptr);
  m->target = 4700;
  // Drops whatever creating the container sent, so that the count below covers this message alone.
  recorder.sent.clear();
  EXPECT_TRUE(c->HandleMessage(m));
  NetMessage_Free(m);
  std::vector<ScriptTestSent> on = Sent(kCorvaneMsgHitInfoPacked);
  ASSERT_EQ(on.size(), 1u);
  // The copy stays on this machine and keeps the container's GUID as its target.
  EXPECT_EQ(on[0].destination, uint32_t(kNetDestLocalObject));
  EXPECT_EQ(on[0].target, 4700u);
  EXPECT_EQ(on[0].payload, std::vector<uint8_t>(payload, payload + 4));
  // The raw kind is looked up although the packed one was sent above, because each kind has a row
  // of its own.
  uint8_t who = 0;
  EXPECT_TRUE(Delivery_FindPeerRow(kContainerClassId, kCorvaneMsgHitInfoRaw, kDeliveryToEntity, &who));
  EXPECT_EQ(who, kDeliveryPeerAnyMember);
}

// Records the calls in order, so that blocking and unblocking can be told apart.
class GameContainerLinks : public NavLinkService {
 public:
  void SetLinkBlocked(uint16_t node, uint16_t link, bool blocked) override {
    calls.push_back({node, link, blocked});
  }
  struct Call {
    uint16_t node, link;
    bool blocked;
  };
  std::vector<Call> calls;
};

TEST_F(GameContainerTest, BlockLinkPassesToTheWaypointLinks) {
  GameContainerLinks links;
  NavLinkService_Install(&links);
  CorvaneContainer* c = Make(4800);
  // The last two numbers are the waypoint node 12 and its link 3; the first is not passed on.
  const BlockedLink entry{0x55, 12, 3};
  c->OnNavBlockChanged(&entry, 1, nullptr, true);
  c->OnNavBlockChanged(&entry, 1, nullptr, false);
  // Taken out before the assertions: a failing ASSERT returns at once and would leave the service
  // pointing at a dead local.
  NavLinkService_Install(nullptr);
  ASSERT_EQ(links.calls.size(), 2u);
  EXPECT_EQ(links.calls[0].node, 12);
  EXPECT_EQ(links.calls[0].link, 3);
  EXPECT_TRUE(links.calls[0].blocked);
  EXPECT_FALSE(links.calls[1].blocked);
}

// ---- block impulse -----------------------------------------------------------------

TEST(GameContainerImpulse, WithoutABlueprintTheScaleIsSeededInItsRangeAndUnturned) {
  // A damage kind with no blueprint here, so the defaults of the settings struct must come back.
  const CorvaneBlockImpulseSettings s = CorvaneContainer_ImpulseSettings(0xDEADBEEFu);
  EXPECT_FLOAT_EQ(s.minScale, 0.5f);
  EXPECT_FLOAT_EQ(s.maxScale, 1.5f);
  EXPECT_FLOAT_EQ(s.coneRadians, 0.0f);
  EXPECT_FLOAT_EQ(s.lever, 0.25f);
  // A fixed seed makes the 200 draws repeatable.
  Random_Seed(11, 29);
  // Both start outside the expected range, so the first draw replaces them.
  float low = 10.0f, high = 0.0f;
  for (int i = 0; i < 200; ++i) {
    Vec3 impulse, point;
    // The direction has length 4, yet the impulse must stay between 5 and 15 for magnitude 10, so
    // the length does not count. The point lies at 0.25 of the distance 8, which is 2.
    CorvaneContainer_BlockImpulse(s, Vec3{0, 0, 4}, 10.0f, Vec3{0, 0, 0}, 0.0f, Vec3{0, 0, 8}, &impulse, &point);
    EXPECT_FLOAT_EQ(impulse.x, 0.0f);
    EXPECT_FLOAT_EQ(impulse.y, 0.0f);
    const float scale = impulse.z / 10.0f;
    low = std::fmin(low, scale);
    high = std::fmax(high, scale);
    EXPECT_FLOAT_EQ(point.z, 2.0f) << "a quarter of the way without a radius";
  }
  EXPECT_GE(low, 0.5f);
  EXPECT_LE(high, 1.5f);
  EXPECT_LT(high - low, 1.0f + 1e-6f);
  EXPECT_GT(high - low, 0.5f) << "the draws spread over the range";
}

TEST(GameContainerImpulse, TheRadiusLimitsTheLeverAndTheConeTurnsKeepingLength) {
  CorvaneBlockImpulseSettings s;
  Vec3 impulse, point;
  // The hit is 8 from the centre. The plain lever of 0.25 would put the point at x = 3, but radius
  // 1 limits the offset to 1 and gives x = 2.
  CorvaneContainer_BlockImpulse(s, Vec3{1, 0, 0}, 2.0f, Vec3{1, 1, 1}, 1.0f, Vec3{9, 1, 1}, &impulse, &point);
  EXPECT_FLOAT_EQ(point.x, 2.0f) << "radius 1 over distance 8";
  // Equal limits take the random scale out, so the length must be exactly the magnitude, 2.
  s.minScale = s.maxScale = 1.0f;
  s.coneRadians = 1.0f;
  Random_Seed(3, 5);
  // The hit lies on the centre, so this also covers a distance of 0. A whole cone of 1 radian
  // allows a turn of 0.5 to either side, which keeps the x share at cos(0.5), about 0.878, or
  // more.
  CorvaneContainer_BlockImpulse(s, Vec3{1, 0, 0}, 2.0f, Vec3{0, 0, 0}, 0.0f, Vec3{0, 0, 0}, &impulse, &point);
  EXPECT_NEAR(Vec3_Length(impulse), 2.0f, 1e-4f);
  EXPECT_GE(impulse.x / 2.0f, std::cos(0.5f) - 1e-4f) << "within the half angle";
  // Negative limits clamp to 0; a minimum above the maximum takes the maximum.
  s.minScale = 3.0f;
  s.maxScale = -1.0f;
  s.coneRadians = 0.0f;
  // The maximum of -1 becomes 0, the minimum of 3 drops to it, and 2 times 0 leaves no impulse.
  CorvaneContainer_BlockImpulse(s, Vec3{1, 0, 0}, 2.0f, Vec3{0, 0, 0}, 0.0f, Vec3{0, 0, 0}, &impulse, &point);
  EXPECT_FLOAT_EQ(impulse.x, 0.0f);
}

// 0x12 moves up two bytes to 0x120000 and then one more to 0x12000000. 0x010000 already has its
// third byte set and moves only once. 0x1000000 is at the limit and stays, so the two keys end up
// equal and the shift cannot be undone.
TEST(GameContainerImpulse, KeyShifting) {
  const struct {
    uint32_t key, want;
  } cases[] = {
      {0, 0},
      {0x12, 0x12000000u},
      {0x1234, 0x12340000u},
      {0x123456, 0x12345600u},
      {0x010000, 0x01000000u},
      {0xFFFFFF, 0xFFFFFF00u},
      {0x1000000, 0x1000000u},
      {0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  for (const auto& k : cases) EXPECT_EQ(CorvaneContainer_ShiftBlockKey(k.key), k.want) << std::hex << k.key;
}

}  // namespace

// ---- the container object ------------------------------------------------------------

#include "entity/containers/replication/container_records.h"
#include "game/entities/containers/corvane_container_body.h"
#include "game/flow/profile/profile.h"

namespace {

// The profile is shared by the whole process, so its found flags are cleared before and after each
// test; a flag left behind would suppress another test's object.
class GameContainerBodyTest : public GameContainerTest {
 protected:
  void SetUp() override {
    GameContainerTest::SetUp();
    std::memset(Profile_Get().progress.collectedA, 0, sizeof Profile_Get().progress.collectedA);
  }
  void TearDown() override {
    // Objects go before the base TearDown removes the services and doubles.
    for (RuntimeObject* o : bodies_) delete o;
    bodies_.clear();
    std::memset(Profile_Get().progress.collectedA, 0, sizeof Profile_Get().progress.collectedA);
    GameContainerTest::TearDown();
  }
  // Uses the installed creator, and the cast is valid only while that is the game's.
  CorvaneContainerBody* Body() {
    RuntimeObject* o = ContainerFactory_Get()->objectCreator();
    bodies_.push_back(o);
    return static_cast<CorvaneContainerBody*>(o);
  }
  std::vector<RuntimeObject*> bodies_;
};

TEST_F(GameContainerBodyTest, StateIsReadByLengthAndAFoundCollectibleLeavesTheQuerySet) {
  ASSERT_EQ(ContainerFactory_Get()->objectCreator, &CorvaneContainerBody_Create);
  CorvaneContainerBody* b = Body();
  const uint8_t state[6] = {3, 0, 0, 0, 0, 1};
  // One byte short. The index must stay -1 although its four bytes are all there.
  EXPECT_FALSE(CorvaneContainerBody_ReadState(b, state, 5));
  EXPECT_EQ(b->collectibleIndex, -1) << "a short state changes nothing";
  ASSERT_TRUE(CorvaneContainerBody_ReadState(b, state, 6));
  EXPECT_EQ(b->collectibleIndex, 3);
  EXPECT_FALSE(b->switchA);
  EXPECT_TRUE(b->switchB);

  // Called by hand, because the free ReadState stores the fields without acting on them.
  b->OnStateChanged();
  EXPECT_EQ(b->suppression & kPlacedSuppressBit0, 0) << "not found yet";
  // The conditions change one at a time: not found, then found but kept queryable, then found and
  // free to leave. Only the last may suppress the object.
  Profile_Get().progress.collectedA[3] = 1;
  b->keepQueryable = true;
  b->OnStateChanged();
  EXPECT_EQ(b->suppression & kPlacedSuppressBit0, 0) << "kept queryable";
  b->keepQueryable = false;
  b->OnStateChanged();
  EXPECT_NE(b->suppression & kPlacedSuppressBit0, 0);
  EXPECT_EQ(b->placedFlags & kPlacedInQuerySet, 0);

  CorvaneContainerBody* far = Body();
  // Index 40 would read past the flag array if the range were not checked first.
  far->collectibleIndex = 40;
  far->OnStateChanged();
  EXPECT_EQ(far->suppression & kPlacedSuppressBit0, 0) << "beyond the profile's flags";
}

// A container's full state (153): the fixed part and the variable bytes.
struct GameContainerFullState {
  ContainerSnapshot snapshot;
  std::vector<uint8_t> variable;
};
// Captures the state as a sender would: the fixed part goes into the snapshot and the rest is
// written to a stream and copied out.
GameContainerFullState GameContainerCapture(Container* c) {
  GameContainerFullState out;
  MemReadStream* w = MemReadStream_Create(64, true);
  ChunkReader_EnterBody(w, 0);
  w->state = kChunkWriting;
  ContainerSnapshot_Capture(&out.snapshot, w, c);
  out.variable.assign(w->data, w->data + w->position);
  delete w;
  return out;
}
// Feeds a captured state to an object. The optional left receives the unread byte count, which
// shows whether the object consumed or skipped the whole variable part.
bool GameContainerApply(const GameContainerFullState& f, ContainerObject* o, float time, uint32_t* left = nullptr) {
  MemReadStream in(f.variable.data(), uint32_t(f.variable.size()));
  ChunkReader_EnterBody(&in, uint32_t(f.variable.size()));
  const bool ok = ContainerSnapshot_Apply(&f.snapshot, &in, o, time);
  if (left) *left = ChunkReader_BytesLeft(&in);
  return ok;
}

TEST_F(GameContainerBodyTest, TheFullStateCarriesTheBodyStateToTheBody) {
  CorvaneContainer* c = Make(4400);
  c->collectibleIndex = 12;
  c->gameFlags = kCorvaneContainerSwitchA;
  const GameContainerFullState full = GameContainerCapture(c);
  ASSERT_EQ(full.snapshot.extraBytes, kCorvaneBodyStateSize);
  // The extra block is written last, so the final six bytes are the body state.
  const std::vector<uint8_t> tail(full.variable.end() - kCorvaneBodyStateSize, full.variable.end());
  EXPECT_EQ(tail, (std::vector<uint8_t>{12, 0, 0, 0, 0, 1})) << "no tree: the vector, then the extra block";

  // Marked as found before the state is applied, so that applying it has to run the profile check
  // by itself.
  Profile_Get().progress.collectedA[12] = 1;
  CorvaneContainerBody* b = Body();
  ASSERT_TRUE(GameContainerApply(full, b, 1.0f));
  EXPECT_EQ(b->collectibleIndex, 12);
  EXPECT_FALSE(b->switchA);
  EXPECT_TRUE(b->switchB);
  EXPECT_NE(b->suppression & kPlacedSuppressBit0, 0) << "a found collectible leaves the query set";

  // A later state, even one whose vector is not taken, still reads the block.
  c->collectibleIndex = 20;
  c->gameFlags = kCorvaneContainerSwitchB;
  // Time 0.5 is behind the 1.0 applied before. The switches are swapped as well, so each byte has
  // to change.
  ASSERT_TRUE(GameContainerApply(GameContainerCapture(c), b, 0.5f));
  EXPECT_EQ(b->collectibleIndex, 20);
  EXPECT_TRUE(b->switchA);
  EXPECT_FALSE(b->switchB);
}

TEST_F(GameContainerBodyTest, AnEngineContainerSendsNoExtraBlockAndAnEngineObjectSkipsOne) {
  Container engine(4500);
  const GameContainerFullState none = GameContainerCapture(&engine);
  EXPECT_EQ(none.snapshot.extraBytes, 0u);
  // Four bytes for each channel and nothing after them.
  EXPECT_EQ(none.variable.size(), 4u * none.snapshot.channelCount);

  CorvaneContainer* c = Make(4501);
  c->collectibleIndex = 5;
  const GameContainerFullState full = GameContainerCapture(c);
  // The engine's own creator, because the installed one would return the game's object.
  RuntimeObject* raw = ContainerObject_CreateDefault();
  ASSERT_NE(raw, nullptr);
  bodies_.push_back(raw);
  // Starts at 99, so that a 0 afterwards must have been written by the apply.
  uint32_t left = 99;
  EXPECT_TRUE(GameContainerApply(full, static_cast<ContainerObject*>(raw), 1.0f, &left));
  EXPECT_EQ(left, 0u) << "the engine object steps over the game's block";
}

TEST_F(GameContainerBodyTest, ACutExtraBlockChangesNothing) {
  CorvaneContainer* c = Make(4600);
  c->collectibleIndex = 7;
  const GameContainerFullState full = GameContainerCapture(c);

  GameContainerFullState shortOfBytes = full;  // counted 6, 3 there
  // The count still says 6 while 3 bytes are there, so the apply itself fails.
  shortOfBytes.variable.resize(full.variable.size() - 3);
  CorvaneContainerBody* b = Body();
  EXPECT_FALSE(GameContainerApply(shortOfBytes, b, 1.0f));
  EXPECT_EQ(b->collectibleIndex, -1);

  GameContainerFullState shortBlock = full;  // counted and there: 5 bytes
  // Count and bytes agree on 5 this time. The apply succeeds, and it is the body that refuses the
  // size and keeps its defaults.
  shortBlock.snapshot.extraBytes = kCorvaneBodyStateSize - 1;
  shortBlock.variable.pop_back();
  EXPECT_TRUE(GameContainerApply(shortBlock, b, 1.0f));
  EXPECT_EQ(b->collectibleIndex, -1);
  EXPECT_TRUE(b->switchA);
  EXPECT_TRUE(b->switchB);
}

TEST_F(GameContainerBodyTest, PushDirectionIsAHorizontalDiagonalAwayFromThePoint) {
  CorvaneContainerBody* b = Body();
  b->position = Vec3{0, 0, 0};
  b->rotation = Matrix3_Identity();
  const struct {
    Vec3 point;
  } cases[] = {{Vec3{1, 0, 1}}, {Vec3{-1, 0, 1}}, {Vec3{1, 0, -1}}, {Vec3{-1, 0, -1}}};
  // One point in each quadrant, so the sign choices are all taken; the result must stay level and
  // have length 1.
  for (const auto& k : cases) {
    Vec3 out;
    b->PushDirection(&out, k.point);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
    EXPECT_NEAR(Vec3_Length(out), 1.0f, 1e-5f);
  }
  // A body looking straight up or down uses (0, 0, 1); the sides differ.
  b->rotation = Matrix3_Identity();
  // Takes the horizontal part out of column 2, which triggers the fallback direction.
  b->rotation.m[0][2] = 0;
  b->rotation.m[2][2] = 0;
  Vec3 left, right;
  b->PushDirection(&left, Vec3{-1, 0, 0});
  b->PushDirection(&right, Vec3{1, 0, 0});
  // The two pushes are (-0.707, 0, 0.707) and (0.707, 0, 0.707) in the body's frame, so their dot
  // product is -0.5 + 0.5 = 0.
  EXPECT_NEAR(left.x * right.x + left.y * right.y + left.z * right.z, 0.0f, 1e-5f)
      << "the sideways half flips between the sides";
}

TEST_F(GameContainerBodyTest, UnreadableDamageAndHitInfoAreIgnoredAndPeerRowsHold) {
  CorvaneContainerBody* b = Body();
  const uint8_t junk[3] = {1, 2, 3};
  for (uint16_t type : {uint16_t(kGameMsgBodyHitRaw), uint16_t(kGameMsgBodyHitPacked), kCorvaneMsgHitInfoPacked,
      kCorvaneMsgHitInfoRaw}) {
    NetMessage* m = NetMessage_Alloc(type, 3, kContainerClassId, junk);
    ASSERT_NE(m, nullptr);
    // True although nothing could be decoded: the body consumes these kinds instead of handing
    // them to the engine.
    EXPECT_TRUE(b->HandleMessage(m));
    NetMessage_Free(m);
  }
  // Starts at a value unlike the expected ones, so the lookup has to fill it in.
  uint8_t who = 0xFF;
  EXPECT_TRUE(Delivery_FindPeerRow(kContainerClassId, 32857, kDeliveryToRuntime, &who));
  EXPECT_EQ(who, kDeliveryPeerHost);
  EXPECT_TRUE(Delivery_FindPeerRow(kContainerClassId, 32876, kDeliveryToRuntime, &who));
  EXPECT_EQ(who, kDeliveryPeerAnyMember);
}

}  // namespace

// ---- the model block's ray test ------------------------------------------------------

#include "game/entities/base/ai_ray_mode.h"
#include "physics/geometry/ray_query.h"
#include "resources/models/model_chunks.h"

namespace {

// A body of the game's model block kind, its model a one-bone skeleton
// with a bone box, switched on in a group.
class GameModelBlockRayTest : public BlockTreeTest {
 protected:
  void SetUp() override {
    BlockTreeTest::SetUp();
    // Saved before the two creators are replaced. The rest of the game's installation is not
    // needed for a ray test.
    saved_ = *ContainerFactory_Kind(0);
    ContainerFactory_Kind(0)->createDefinition = &CorvaneModelBlockDef_Create;
    ContainerFactory_Kind(0)->createBlock = &CorvaneModelBlock_Create;
  }
  void TearDown() override {
    // The tree is torn down while the creators that built it are still in place; the factory entry
    // is restored afterwards.
    BlockTreeTest::TearDown();
    *ContainerFactory_Kind(0) = saved_;
  }
  // Builds body 821 inside group 820, gives it a model with one bone box and switches the group
  // on. The cast to the game's definition holds because SetUp installed its creator.
  BodyBlock* Placed(uint8_t untargetable) {
    BodyDefinition* d = Body(821, 0);
    static_cast<CorvaneModelBlockDef*>(d)->gameFlag = untargetable;
    d->modelKey = AddModel("game_crate");
    ChunkBuilder b;
    ModelWriter_Hsbb(b, "game_crate", {BoneBoxDesc{{-0.5f, 0.5f, 0, 1, -0.5f, 0.5f}, kBoneBoxUsed}});
    EXPECT_TRUE(LoadBuilt(b, &BoneBoxChunk_Load));
    Group(820, {821});
    auto* g = static_cast<GroupBlock*>(Build(820));
    Switch(g, kStateOn);
    g->Attach(nullptr, 0x7FFF0820u);
    return static_cast<BodyBlock*>(g->children.data[0]);
  }
  // The ray starts at z = -5 at half the box's height and runs along +z, so it meets the box face
  // at z = -0.5. The hit must also name this block's path, not just be a hit.
  static bool Cast(BodyBlock* block) {
    RayQuery q{};
    q.origin = Vec3{0, 0.5f, -5};
    q.direction = Vec3{0, 0, 1};
    q.maxDistance = 100.0f;
    RayHit hit;
    RayHit_Reset(&hit, q);
    return block->RayTest(q, &hit) && hit.subObjectId == block->path;
  }
  ContainerFactoryEntry saved_;
};

TEST_F(GameModelBlockRayTest, AnUntargetableBlockMissesOnlyInTheUntargetableMode) {
  // All four combinations of flag and mode; only flag 1 with the mode on may miss.
  const struct {
    uint8_t untargetable;
    bool mode;
    bool hit;
  } cases[] = {{0, false, true}, {0, true, true}, {1, false, true}, {1, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "untargetable " << int(c.untargetable) << " mode " << c.mode);
    BodyBlock* block = Placed(c.untargetable);
    ASSERT_NE(block, nullptr);
    // Without a model the block could miss for the wrong reason, and the last case would prove
    // nothing.
    ASSERT_NE(block->model, nullptr);
    {
      // The mode lasts as long as this object, so the inner braces put it back before the check
      // that follows them.
      AIRayModeScope mode(c.mode);
      EXPECT_EQ(Cast(block), c.hit);
    }
    EXPECT_EQ(AIRayMode, 0) << "the mode is put back";
    // The next round builds the same ids and model name again, so the tree, the definitions and
    // the models all have to go first.
    BlockDefinitionTable_ReleaseInstance(root_);
    // Both pointers are cleared so that the released tree is not reached again through them, here
    // or in TearDown.
    root_ = owner_.root = nullptr;
    BlockDefinitionTable_Clear();
    ModelTables_ClearAll();
  }
}

}  // namespace
