// Container damage: the damage table (0 damage, health already 0, reaching
// 0 reliably, the threshold links crossed, unusable amounts), the spill to
// the nearest child, hits from message 116 (the source-999 direction, the
// host rule, non-finite angles), restore, group-state locks, marks, and the
// area-damage query's one entry per group, at most 32.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/console.h"
#include "entity/containers/blocks/health_block.h"
#include "entity/containers/components/container_operations.h"
#include "entity/containers/components/leaf_components.h"
#include "entity/containers/damage/area_damage_query.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/entity/container.h"
#include "entity/containers/tests/component_test_support.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/explosion_definition.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "foundation/text/log_hook.h"
#include "network/base/net_game.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "tools/blueprint_writer.h"

namespace {

// Links the hit info loaded by DamageTest_LoadHitInfo to the messages that name it. A message with
// a key that has no such entry is dropped.
constexpr uint32_t kDamageTestHitKey = 0xDA3A7001u;
constexpr uint32_t kDamageTestIntact = 500;  // the root's state above half health
constexpr uint32_t kDamageTestWorn = 501;    // at half health or below

// Messages as they were sent, with their flags.
struct DamageTestSent {
  uint16_t type;
  uint32_t flags;
};
// Global because the recorder calls a plain function, which has no object to store into. It is
// cleared in SetUp and again for each row of the damage table, so flags from earlier messages are
// not found.
std::vector<DamageTestSent> g_damageTestSent;
void DamageTestRecordFlags(NetMessage* m) { g_damageTestSent.push_back({m->type, m->flags}); }

// A container object that exists and answers blocks with bounding spheres
// at chosen paths.
class DamageTestSphereBlock : public ContainerBlock {
 public:
  // A block with a sphere fixed by the test, so distances can be chosen freely without any physics
  // body.
  DamageTestSphereBlock(BlockDefinition* d, BlockOwner* o, Vec3 c, float r) : ContainerBlock(d, o), centre(c), radius(r) {}
  bool GetBoundingSphere(float* r, Vec3* c) override {
    *r = radius;
    *c = centre;
    return true;
  }
  Vec3 centre;
  float radius;
};

class DamageTestObjectLink : public ContainerObjectLink {
 public:
  bool Exists(EntityGuid, bool) override { return true; }
  // Answers the first block with the path, or null. Most tests here add no spheres, so the
  // container then finds no block to measure against.
  ContainerBlock* FindBlock(EntityGuid, int32_t pathId) override {
    for (DamageTestSphereBlock* b : spheres)
      if (b->path == pathId) return b;
    return nullptr;
  }
  // Filled with new in the tests and deleted by the fixture's TearDown, which also covers tests
  // that stop at a failed assertion.
  std::vector<DamageTestSphereBlock*> spheres;
};

// Records the hits the message handling hands on.
class DamageTestHitContainer : public Container {
 public:
  using Container::Container;
  // Replaces the damage with a record of the arguments, so the message test sees what was handed
  // on and no health changes. The info arrives untyped; reading it as an ExplosionDefinition holds
  // as long as the message handling passes that type. Its key is copied out and the pointer is not
  // kept.
  void ApplyHit(const Vec3& o, const Vec3& d, const void*, const void* info, int32_t target, int32_t) override {
    origins.push_back(o);
    directions.push_back(d);
    keys.push_back(static_cast<const ExplosionDefinition*>(info)->definitionKey);
    targets.push_back(target);
  }
  std::vector<Vec3> origins, directions;
  std::vector<uint32_t> keys;
  std::vector<int32_t> targets;
};

void DamageTest_LoadHitInfo() {
  BlueprintWriterBlueprint bp;
  bp.key = kExplosionDefinitionsBlueprint;
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  p.key = p.set.key = kDamageTestHitKey;
  p.set.entries = {AttribWriterEntry::Make(0x6DD81B43u, AttribWriterValue::Float(40.0f)),
                   AttribWriterEntry::Make(0x911AC639u, AttribWriterValue::Float(2.0f)),
                   AttribWriterEntry::Make(0xD321C6E6u, AttribWriterValue::Float(6.0f))};
  ASSERT_TRUE(ContainersTest_LoadBlueprint(bp));
}

class ContainerDamageTest : public EngineClassTest {
 protected:
  // Definitions runs last: the creators must be installed and a resource context chosen before its
  // chunks are loaded into the emptied table.
  void SetUp() override {
    EngineClassTest::SetUp();
    ContainerFactory_InstallEngineDefinitions();
    ContainerComponents_InstallCreators();
    BlockDefinitionTable_Clear();
    ResourceRegistry_SetCurrentContext(0);
    ContainerEntity_Install();
    ContainerObjectLink_Install(&link);
    // Scripts 0..99 send 600..699: link key k runs script k - 15.
    InstallScripts(600, 100);
    recorder.onSend = &DamageTestRecordFlags;
    g_damageTestSent.clear();
    if (!Console_IsInitialised()) Console_Init();
    Definitions();
  }
  void TearDown() override {
    recorder.onSend = nullptr;
    for (DamageTestSphereBlock* b : link.spheres) delete b;
    link.spheres.clear();
    // The link is a member of this fixture, so it must not stay installed after the test.
    ContainerObjectLink_Install(nullptr);
    ContainerOperations_Install(nullptr);
    ContainerRuntime_SetLinks(ContainerRuntimeLinks{});
    ContainerFactory_Get()->entityCreator = nullptr;
    ContainerFactory_Get()->spawnStart = nullptr;
    Blueprints_ReleaseAll();
    EngineClassTest::TearDown();
    // Emptied after the base teardown, so the definitions outlive whatever that teardown destroys.
    BlockDefinitionTable_Clear();
    ResourceRegistry_SetCurrentContext(kNoResourceContext);
    Delivery_ClearPeerRows();
  }
  // Root 7200 {health 7201, group 7210 {health 7211}, group 7220 {health
  // 7221}}: paths 1, 2 and 3, the child healths 513 and 769. The root's
  // state 500 turns 501 at half health; both keep every child on.
  void Definitions() {
    ChunkBuilder b;
    ConaWriter_Health(b, 1, 7201, 100, 100);
    ConaWriter_Health(b, 1, 7211, 100, 100);
    ConaWriter_Health(b, 1, 7221, 100, 100);
    GroupChunk(b, 7210, {7211});
    GroupChunk(b, 7220, {7221});
    GroupChunk(b, 7200, {7201, 7210, 7220}, nullptr, {}, 0, 1,
               {{kDamageTestIntact, 7201, kStateOn, 0, kDamageTestWorn, 50.0f}, {kDamageTestWorn, 7201, kStateOn, 0, 0, 0}});
    MemReadStream s(b.Bytes().data(), uint32_t(b.Bytes().size()));
    ChunkHeader h{};
    h.headerSize = 16;
    // Reads the chunks one after another until no further tag is found. Skipping to the end puts
    // the stream at the next tag even if the loader left part of a chunk unread.
    while (ChunkReader_ReadTag(&s) && ChunkReader_ReadHeader(&s, h.words, 16)) {
      ASSERT_TRUE(ConaChunk_Load(h, &s));
      ASSERT_TRUE(ChunkReader_SkipToEnd(&s));
    }
    auto* root = static_cast<GroupDefinition*>(BlockDefinitionTable_Find(7200));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->states.recordCount, 2u);
    // The chunks were written with one mapping per state, for the health 7201. Each record gets a
    // new array that also switches on the groups 7210 and 7220. The old array is freed first, and
    // mappingCount has to match the new length, as it bounds the array.
    for (uint32_t i = 0; i < 2; ++i) {
      StateRecord& r = root->states.records[i];
      delete[] r.mappings;
      r.mappings = new StateMapping[3]{{7201, kStateOn, 0}, {7210, kStateOn, 0}, {7220, kStateOn, 0}};
      r.mappingCount = 3;
    }
  }
  // Takes a container made by the caller when the test needs a subclass, otherwise makes a plain
  // one. Definition id and state have to be set before the components are built, because the tree
  // is made from them. The container is entered in made_, so a test that deletes it early has to
  // remove it there too.
  Container* MakeContainer(EntityGuid guid, Container* made = nullptr) {
    Container* c = made ? made : new Container(guid);
    made_.push_back(c);
    c->definitionId = 7200;
    c->state.count = 1;
    c->state.values[0] = kDamageTestIntact;
    Container_BuildComponents(c, true);
    EXPECT_NE(c->root, nullptr);
    return c;
  }
  // Null for a missing path and also for a component of another type, which is what makes the cast
  // valid. Paths 513 and 769 are 0x0201 and 0x0301, the first children of groups 2 and 3.
  static HealthComponent* Health(Container* c, int32_t path) {
    ContainerComponent* h = Component_FindByPathId(c->root, path);
    return h && h->Type() == kBlockType_Health ? static_cast<HealthComponent*>(h) : nullptr;
  }
  // Health keys 15..114 linked to scripts 0..99.
  static void LinkHealthKeys(Container* c) {
    // A health key is the percentage plus 15, so key 45 stands for 30 percent and runs script 30.
    // One hundred links cover the thresholds 0 to 99.
    c->linkCount = 100;
    c->links = static_cast<EventLink*>(Heap_AllocArray(sizeof(EventLink), 100));
    for (uint16_t i = 0; i < 100; ++i) c->links[i] = EventLink{uint16_t(15 + i), i};
  }
  // Turns the sent messages back into keys: script i sends type 600 + i, and key 15 + i runs it.
  // Type 630 therefore means key 45. The order of sending is kept, and messages of other
  // containers are left out.
  std::vector<uint16_t> FiredKeys(EntityGuid guid) const {
    std::vector<uint16_t> keys;
    for (const ScriptTestSent& s : recorder.sent)
      if (s.target == guid && s.type >= 600 && s.type < 700) keys.push_back(uint16_t(s.type - 600 + 15));
    return keys;
  }
  std::vector<ScriptTestSent> Sent(uint16_t type) const {
    std::vector<ScriptTestSent> out;
    for (const ScriptTestSent& s : recorder.sent)
      if (s.type == type) out.push_back(s);
    return out;
  }
  // Looks at the first message of the type. Without one the answer has all bits set and would pass
  // any test for a flag, so the tests check the number of messages first.
  static uint32_t FlagsOf(uint16_t type) {
    for (const DamageTestSent& s : g_damageTestSent)
      if (s.type == type) return s.flags;
    return 0xFFFFFFFFu;
  }
  static bool ConsoleHas(const char* part) {
    for (uint32_t i = 0; i < Console_RingLineCount(); ++i) {
      std::string narrow;
      // The console keeps 16-bit characters. Cutting each to a char is enough for the plain
      // English text looked for here.
      for (const char16_t* p = Console_RingLine(i); p && *p; ++p) narrow += char(*p);
      if (narrow.find(part) != std::string::npos) return true;
    }
    return false;
  }
  static ContainerHit Hit(float amount, Vec3 at = Vec3{0, 0, 0}) {
    ContainerHit h;
    h.amount = amount;
    h.position = at;
    return h;
  }

  DamageTestObjectLink link;
};

TEST_F(ContainerDamageTest, TheDamageTableOfOneGroup) {
  struct Case {
    const char* name;
    float start, amount;
    bool answer;
    int messages;  // 195 sent
    bool reliable;
    float after;
  };
  // Just the hit that brings the health to 0 is sent reliably; the one from 50 to 30 is not.
  // Damage of 20 on a health of 10 ends at 0 and not below it. The last three amounts are refused
  // before the health is touched.
  const Case cases[] = {
      {"no damage", 100, 0, false, 0, false, 100},
      {"already dead", 0, 10, false, 0, false, 0},
      {"to zero", 10, 20, true, 1, true, 0},
      {"fifty to thirty", 50, 20, true, 1, false, 30},
      {"not a number", 50, NAN, false, 0, false, 50},
      {"endless", 50, INFINITY, false, 0, false, 50},
      {"negative", 50, -5, false, 0, false, 50},
  };
  EntityGuid guid = 6400;
  for (const Case& k : cases) {
    recorder.sent.clear();
    g_damageTestSent.clear();
    // A new container for each row, so the fresh guid also separates its messages from those of
    // earlier rows.
    Container* c = MakeContainer(++guid);
    HealthComponent* h = Health(c, 1);
    ASSERT_NE(h, nullptr);
    h->health = k.start;
    ContainerDamageResult r;
    // A value the damage code would not produce, so the checks can tell a result that was zeroed
    // from one that was left alone.
    r.touched = 9;
    // Reference 0 is the root group. The health that takes the damage is that group's child, so
    // the message carries path 1 and not 0.
    EXPECT_EQ(Container_DamageBlock(c, &r, Hit(k.amount), 0, true, nullptr, nullptr, nullptr), k.answer) << k.name;
    EXPECT_EQ(h->health, k.after) << k.name;
    ASSERT_EQ(int(Sent(kContainerMsgHealth).size()), k.messages) << k.name;
    if (k.messages) {
      // The payload is the path and the new health, four bytes each. It holds the result and not
      // the amount, so a receiver does not need to repeat the calculation.
      const ScriptTestSent m = Sent(kContainerMsgHealth)[0];
      ASSERT_EQ(m.payload.size(), 8u);
      int32_t path;
      float value;
      memcpy(&path, m.payload.data(), 4);
      memcpy(&value, m.payload.data() + 4, 4);
      EXPECT_EQ(path, 1) << "the health component's path";
      EXPECT_EQ(value, k.after);
      EXPECT_EQ(m.target, guid);
      EXPECT_EQ(m.destination, uint32_t(kNetDestLocalObject));
      EXPECT_EQ((FlagsOf(kContainerMsgHealth) & kNetMessageReliable) != 0, k.reliable) << k.name;
      EXPECT_EQ(r.oldHealth, k.start);
      EXPECT_EQ(r.newHealth, k.after);
      EXPECT_EQ(r.changed, 1);
    } else if (k.start == 0) {
      EXPECT_EQ(r.touched, 1) << "the old values are recorded";
      EXPECT_EQ(r.changed, 0);
    } else {
      EXPECT_EQ(r.touched, 0) << k.name << ": the result is zeroed";
    }
  }
  EXPECT_TRUE(ConsoleHas("is not usable; ignored"));
  // A reference of -1 and a group without a health child do nothing.
  Container* c = MakeContainer(++guid);
  ContainerDamageResult r;
  EXPECT_FALSE(Container_DamageBlock(c, &r, Hit(5), -1, true, nullptr, nullptr, nullptr));
  // Names a place below child 7, but the root has three children.
  EXPECT_FALSE(Container_DamageBlock(c, &r, Hit(5), 7 << 8, true, nullptr, nullptr, nullptr));
}

TEST_F(ContainerDamageTest, FiftyToThirtyFiresTheThresholdsBetween) {
  Container* c = MakeContainer(6450);
  LinkHealthKeys(c);
  Health(c, 1)->health = 50;
  ContainerDamageResult r;
  // The false is the replicate argument: the health and the links work as before, but no health
  // message is sent.
  ASSERT_TRUE(Container_DamageBlock(c, &r, Hit(20), 0, false, nullptr, nullptr, nullptr));
  EXPECT_EQ(r.oldPercent, 50.0f);
  EXPECT_EQ(r.newPercent, 30.0f);
  std::vector<uint16_t> expected;
  // A threshold t fires when new <= t < old. From 50 to 30 these are 30 to 49, and with the offset
  // of 15 the keys 45 to 64. The upper end is left out, so a later fall that starts at 30 does not
  // fire 30 again.
  for (uint16_t k = 45; k <= 64; ++k) expected.push_back(k);
  EXPECT_EQ(FiredKeys(6450), expected) << "thresholds 30 to 49, none for 50";
  EXPECT_TRUE(Sent(kContainerMsgHealth).empty()) << "not replicated";
  // A script index past the table or of no script is skipped.
  c->links[50].scriptIndex = 0xFFFF;
  c->links[51].scriptIndex = 5000;
  recorder.sent.clear();
  // Called directly with the old and new percentage, so no health has to change. 50 to 59 are ten
  // thresholds, and 10 - 2 = 8 scripts run.
  Container_FireHealthLinks(c, 60, 50);
  EXPECT_EQ(FiredKeys(6450).size(), 8u) << "10 thresholds 50..59, two without a script";
}

TEST_F(ContainerDamageTest, ACrossingSpillsToTheNearestChildHoldingTheHit) {
  Container* c = MakeContainer(6460);
  // Changed on the definition, which both containers of this test use. It is set to 1 further
  // down, before the second container is hit.
  static_cast<HealthDefinition*>(BlockDefinitionTable_Find(7201))->healthFactor = 0.5f;
  BlockDefinition* plain = BlockDefinitionTable_Find(7211);
  // Path 2's sphere holds the hit at distance 1, path 3's at 0.5; one
  // further away would be nearer still but does not hold it.
  link.spheres.push_back(new DamageTestSphereBlock(plain, nullptr, Vec3{4, 0, 0}, 2.0f));
  // The spheres carry the paths of the child groups, 2 and 3. The damage ends up in the health
  // inside the group, at 513 or 769.
  link.spheres.back()->path = 2;
  link.spheres.push_back(new DamageTestSphereBlock(plain, nullptr, Vec3{5.5f, 0, 0}, 1.0f));
  link.spheres.back()->path = 3;
  ContainerDamageResult r;
  // The hit at x = 5 is 1 away from the first centre and 0.5 from the second, and lies in both
  // spheres, so path 3 wins. The child loses the full 60 as well: 100 - 60 = 40, with the factor
  // of 0.5 not applied to the amount.
  ASSERT_TRUE(Container_DamageBlock(c, &r, Hit(60, Vec3{5, 0, 0}), 0, true, nullptr, nullptr, nullptr));
  EXPECT_EQ(r.stateChanged, 1) << "100 -> 40 crosses the half";
  EXPECT_EQ(Health(c, 1)->health, 40.0f);
  EXPECT_EQ(Health(c, 769)->health, 40.0f) << "the nearest child took the hit";
  EXPECT_EQ(Health(c, 513)->health, 100.0f);
  // One message for the root's health and one for the child's.
  EXPECT_EQ(Sent(kContainerMsgHealth).size(), 2u);

  // Without a spill factor below 1 nothing spills.
  Container* d = MakeContainer(6461);
  static_cast<HealthDefinition*>(BlockDefinitionTable_Find(7201))->healthFactor = 1.0f;
  ASSERT_TRUE(Container_DamageBlock(d, &r, Hit(60, Vec3{5, 0, 0}), 0, true, nullptr, nullptr, nullptr));
  EXPECT_EQ(Health(d, 769)->health, 100.0f);
}

TEST_F(ContainerDamageTest, HitMessagesTakeTheirDirectionOnTheHostOnly) {
  DamageTest_LoadHitInfo();
  auto* c = new DamageTestHitContainer(6470);
  MakeContainer(6470, c);
  c->position = Vec3{1, 2, 3};
  ContainerHitPayload hit;
  hit.sourceGuid = 999;
  hit.damageKey = kDamageTestHitKey;
  // Builds a message around the given payload. The length can be set apart from the struct's size
  // to imitate a payload that was cut short.
  auto send = [&](const ContainerHitPayload& p, uint16_t length = sizeof(ContainerHitPayload)) {
    NetMessage m{};
    m.type = kContainerMsgHit;
    m.payload = const_cast<ContainerHitPayload*>(&p);
    m.payloadLength = length;
    m.sender = kNetMachineLocal;
    m.target = 6470;
    return c->HandleMessage(&m);
  };
  // The answer says that the message type was handled and not that the hit was accepted. It is
  // true for the refused ones below as well, so those are checked through the number of recorded
  // origins.
  EXPECT_TRUE(send(hit));
  ASSERT_EQ(c->origins.size(), 1u);
  EXPECT_FLOAT_EQ(c->origins[0].x, 1.0f);
  EXPECT_FLOAT_EQ(c->origins[0].y, 2.0f);
  // With source 999 and both angles 0 the direction is (0, 0, 1). The origin is the container's
  // position less that direction: (1, 2, 3) becomes (1, 2, 2).
  EXPECT_FLOAT_EQ(c->origins[0].z, 2.0f) << "one unit before the container";
  EXPECT_FLOAT_EQ(c->directions[0].x, 0.0f);
  EXPECT_FLOAT_EQ(c->directions[0].y, 0.0f);
  EXPECT_FLOAT_EQ(c->directions[0].z, 1.0f);
  EXPECT_EQ(c->keys[0], kDamageTestHitKey);

  // Refused: angles that are not finite, a short payload, an unknown key.
  ContainerHitPayload bad = hit;
  bad.yaw = NAN;
  EXPECT_TRUE(send(bad));
  bad = hit;
  bad.pitch = INFINITY;
  EXPECT_TRUE(send(bad));
  EXPECT_TRUE(send(hit, 27));
  bad = hit;
  bad.damageKey = 0x1234u;
  EXPECT_TRUE(send(bad));
  // Still the one hit from the start: all four messages were dropped before ApplyHit.
  EXPECT_EQ(c->origins.size(), 1u);
  EXPECT_TRUE(ConsoleHas("not finite dropped"));

  // Away from the host the hit is not acted on.
  NetGame* game = NetGame_Get();
  ASSERT_NE(game, nullptr);
  game->networked = true;
  game->host = false;
  EXPECT_TRUE(send(hit));
  // Set back before the checks, so a failed one does not leave the game as a non-host.
  game->host = true;
  EXPECT_EQ(c->origins.size(), 1u);
  EXPECT_TRUE(ConsoleHas("ignored away from the host"));
}

TEST_F(ContainerDamageTest, AnyMemberMayReportAHit) {
  constexpr uint32_t kHost = 0, kStranger = 7;
  NetGame* game = NetGame_Get();
  ASSERT_NE(game, nullptr);
  game->networked = true;
  game->host = true;
  game->hostPlayerId = kHost;
  // The host and another player send the same message, which has no payload. What counts here is
  // that delivery accepts the sender, not what the hit does.
  for (uint32_t sender : {kHost, kStranger}) {
    Container* c = MakeContainer(6480);
    NetMessage m{};
    m.type = kContainerMsgHit;
    m.sender = sender;
    m.destination = 6480;
    m.target = 6480;
    EXPECT_TRUE(Entity_DeliverToEntity(&m)) << sender;
    // Both rounds use guid 6480, so the first container has to go before the second is made. It is
    // also taken out of made_, which would otherwise keep a dangling pointer, and the guid table
    // is reset to free the number.
    delete c;
    made_.pop_back();
    EntityGuidTable_Reset();
  }
}

TEST_F(ContainerDamageTest, AreaDamageInfosWithUnusableNumbersDoNothing) {
  Container* c = MakeContainer(6490);
  ExplosionDefinition info{};
  info.damageInner = 40;
  info.outerRadius = -1;
  info.definitionKey = 77;
  c->ApplyHit(Vec3{0, 0, 0}, Vec3{0, 0, 0}, nullptr, &info, 6490, -1);
  // The radius is made valid before the damage is broken, so each call has one bad number and both
  // checks are reached.
  info.outerRadius = 6;
  info.damageInner = NAN;
  c->ApplyHit(Vec3{0, 0, 0}, Vec3{0, 0, 0}, nullptr, &info, 6490, -1);
  EXPECT_TRUE(ConsoleHas("area damage 77 with a damage or radius that is not usable"));
  EXPECT_EQ(Health(c, 1)->health, 100.0f);
}

TEST_F(ContainerDamageTest, RestoreSendsOnlyWhatChanged) {
  Container* c = MakeContainer(6500);
  NetMessage m{};
  m.type = kContainerMsgRestore;
  m.sender = kNetMachineLocal;
  m.target = 6500;
  // The message is handled, but a container at its start values has nothing to restore and so
  // nothing to send on.
  EXPECT_TRUE(c->HandleMessage(&m));
  EXPECT_TRUE(Sent(kContainerMsgRestore).empty()) << "already at the start values";

  Health(c, 513)->health = 20;
  // The lock is set directly on the component, so the container's count of locked groups has to be
  // raised by hand to match.
  Component_FindGroup(c->root, 3)->lockMask = 0x1;
  c->lockedGroups = 1;
  EXPECT_TRUE(c->HandleMessage(&m));
  EXPECT_EQ(Health(c, 513)->health, 100.0f);
  EXPECT_EQ(Component_FindGroup(c->root, 3)->lockMask, 0u);
  EXPECT_EQ(c->lockedGroups, 0);
  // A changed health and a lifted lock together give one message.
  ASSERT_EQ(Sent(kContainerMsgRestore).size(), 1u);
  EXPECT_EQ(Sent(kContainerMsgRestore)[0].target, 6500u);
  EXPECT_EQ(Sent(kContainerMsgRestore)[0].destination, uint32_t(kNetDestLocalObject));
  EXPECT_NE(FlagsOf(kContainerMsgRestore) & kNetMessageForwarded, 0u);
}

TEST_F(ContainerDamageTest, LockingTwiceSendsOneGroupState) {
  Container* c = MakeContainer(6510);
  const StateVector v = Vector({777});
  Container_SendGroupState(c, 2, v, true);
  // The same group, state and lock again: nothing is different, so neither a message nor the count
  // of locked groups is added.
  Container_SendGroupState(c, 2, v, true);
  ASSERT_EQ(Sent(kContainerMsgGroupState).size(), 1u);
  EXPECT_EQ(c->lockedGroups, 1);
  EXPECT_NE(FlagsOf(kContainerMsgGroupState) & kNetMessageReliable, 0u);
  const std::vector<uint8_t> p = Sent(kContainerMsgGroupState)[0].payload;
  // The same layout as a saved locked state: path, lock mask and eight values, ten words in all.
  // The mask 0x7FFF covers the low channel bits, and values not given are 0.
  ASSERT_EQ(p.size(), 40u);
  uint32_t words[10];
  memcpy(words, p.data(), 40);
  EXPECT_EQ(words[0], 2u);
  EXPECT_EQ(words[1], 0x7FFFu);
  EXPECT_EQ(words[2], 777u);
  EXPECT_EQ(words[3], 0u);
  EXPECT_EQ(Component_FindGroup(c->root, 2)->GetState().values[0], 777u);
  // Unlocked: the other selector and the wide lock word; not a new group.
  Container_SendGroupState(c, 2, Vector({778}), false);
  ASSERT_EQ(Sent(kContainerMsgGroupState).size(), 2u);
  memcpy(words, Sent(kContainerMsgGroupState)[1].payload.data(), 40);
  EXPECT_EQ(words[1], 0xFFFF0000u);
  // Group 2 was already counted when it was locked, so a new state for it leaves the count at 1.
  EXPECT_EQ(c->lockedGroups, 1);
  // Not a group: nothing.
  Container_SendGroupState(c, 1, v, true);
  EXPECT_EQ(Sent(kContainerMsgGroupState).size(), 2u);
}

TEST_F(ContainerDamageTest, MarkingTwiceAnswersFalse) {
  Container* c = MakeContainer(6520);
  EXPECT_TRUE(Container_MarkBlock(c, 3, true));
  // The second mark finds the component marked already, so it is neither counted nor sent again.
  EXPECT_FALSE(Container_MarkBlock(c, 3, true));
  EXPECT_FALSE(Container_MarkBlock(c, 0x7777, true)) << "no such component";
  EXPECT_EQ(c->markedCount, 1u);
  ASSERT_EQ(Sent(kContainerMsgMark).size(), 1u);
  // The payload is the path alone, lowest byte first.
  EXPECT_EQ(Sent(kContainerMsgMark)[0].payload, (std::vector<uint8_t>{3, 0, 0, 0}));
  EXPECT_NE(FlagsOf(kContainerMsgMark) & kNetMessageReliable, 0u);
  EXPECT_TRUE(Container_MarkBlock(c, 2, false));
  EXPECT_EQ(Sent(kContainerMsgMark).size(), 1u) << "not replicated";
}

// ---- the area-damage query ------------------------------------------------------------

class AreaDamageQueryTest : public BlockTreeTest {
 protected:
  void TearDown() override {
    // The blocks were given handles owned by this fixture. Their own handles go back before the
    // base teardown, so the blocks do not end up using or releasing the fixture's memory.
    for (size_t i = 0; i < bodies.size(); ++i) bodies[i]->body = saved[i];
    BlockTreeTest::TearDown();
  }
  // Root 9000 of `groups` groups 9100 + i, each {body 9001, health 9002}.
  void BuildGroups(uint32_t groups) {
    Body(9001, kBodyDefNoBody);
    Plain(kBlockType_Health, 9002);
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < groups; ++i) {
      // Body, health, body: within a group the bodies end in path byte 1 and 3 and the health in
      // 2. Having two bodies in a group lets the tests check that one entry is kept for it.
      Group(9100 + i, {9001, 9002, 9001});
      ids.push_back(9100 + i);
    }
    auto* root = static_cast<GroupDefinition*>(BlockDefinition_Create(kBlockType_Group));
    root->id = 9000;
    Array_ReserveInt(root->children, uint32_t(ids.size()));
    for (uint32_t id : ids) Array_Append(root->children, int32_t(id));
    ASSERT_TRUE(BlockDefinitionTable_Register(root));
    ASSERT_NE(Build(9000), nullptr);
    Switch(root_, kStateOn);
    root_->Attach(nullptr, 5000);
    // Sized once before any address is taken. The blocks point into this vector and the handles
    // into the array below, so growing either later would leave those pointers dangling.
    handles.resize(groups * 2);
    physics.reset(new PhysicsBody[groups * 2]);
    for (uint32_t i = 0; i < groups; ++i) {
      for (uint32_t k = 0; k < 2; ++k) {
        // FindByPath takes the left-aligned code and not the path itself. For group 3 and its
        // second body the path is 0x0403 and the code 0x04030000.
        ContainerBlock* b = root_->FindByPath(PathId_ToCode(PathId_Child(PathId_Child(0, i), k == 0 ? 0 : 2)));
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->TypeId(), uint32_t(kBlockType_Body));
        auto* body = static_cast<BodyBlock*>(b);
        PhysicsBody& pb = physics[i * 2 + k];
        // Places the second body of each group nearer to the origin than the first, z 0.5 against
        // 1 at the same x. The x repeats every five groups and keeps all bodies within a few
        // units.
        pb.origin = Vec4{float(i % 5), 0, k == 0 ? 1.0f : 0.5f, 0};
        PhysicsHandle& h = handles[i * 2 + k];
        h = PhysicsHandle{};
        h.body = &pb;
        // Both bodies of a group share the group's index as body id, so filtering by id picks out
        // exactly one group.
        h.bodyId = int32_t(i);
        bodies.push_back(body);
        saved.push_back(body->body);
        body->body = &h;
      }
    }
  }
  std::vector<PhysicsHandle> handles;
  std::unique_ptr<PhysicsBody[]> physics;
  std::vector<BodyBlock*> bodies;
  std::vector<PhysicsHandle*> saved;
};

TEST_F(AreaDamageQueryTest, FortyGroupsCollectThirtyTwoNearestBodies) {
  BuildGroups(40);
  const Vec3 centre{0, 0, 0};
  AreaDamageQuery q;
  q.centre = &centre;
  q.radius = 100;
  // The visitor collects into this query, which holds the centre by pointer; both have to live
  // until the walk is done.
  AreaDamage_CollectVisitor visitor(&q);
  root_->WalkAll(&visitor, nullptr);
  // 80 bodies in 40 groups are all within the radius. One per group would give 40, and the limit
  // cuts that to 32.
  ASSERT_EQ(q.count, 32u);
  for (uint32_t i = 0; i < q.count; ++i) {
    // The first body of a group is met first, so the nearer one has to replace it in its entry
    // instead of being added as another.
    EXPECT_EQ(q.pathIds[i] & 0xFF, 3) << "the nearer body of each group (child 2)";
    for (uint32_t j = 0; j < i; ++j) EXPECT_NE(PathId_Parent(q.pathIds[i]), PathId_Parent(q.pathIds[j]));
  }
}

TEST_F(AreaDamageQueryTest, TheQuerySkipsFarOtherAndDeadBodies) {
  BuildGroups(3);
  const Vec3 centre{0, 0, 0};
  // Radius 1.2: group 0's bodies (distances 1 and 0.5), group 1's (1.41,
  // 1.12) only its nearer one; group 2's are beyond.
  AreaDamageQuery q;
  q.centre = &centre;
  q.radius = 1.2f;
  // Calls the collecting function for each body directly, without the tree walk, so the result
  // depends on the query's own checks alone.
  for (BodyBlock* b : bodies) AreaDamage_Collect(&q, b);
  EXPECT_EQ(q.count, 2u);
  // A body-id filter keeps one group; a dead health keeps none of its group.
  AreaDamageQuery only;
  only.centre = &centre;
  only.radius = 100;
  only.bodyId = 1;
  for (BodyBlock* b : bodies) AreaDamage_Collect(&only, b);
  // Both bodies of group 1 match the filter, but they share one entry.
  ASSERT_EQ(only.count, 1u);
  EXPECT_EQ(PathId_Parent(only.pathIds[0]), PathId_Child(0, 1));
  // Child 1 of group 0 is its health, path 0x0102.
  auto* health = static_cast<HealthBlock*>(root_->FindByPath(PathId_ToCode(PathId_Child(PathId_Child(0, 0), 1))));
  ASSERT_NE(health, nullptr);
  health->health = 0;
  AreaDamageQuery dead;
  dead.centre = &centre;
  dead.radius = 100;
  for (BodyBlock* b : bodies) AreaDamage_Collect(&dead, b);
  // The radius of 100 reaches all three groups. Group 0 drops out with its health at 0, which
  // leaves groups 1 and 2.
  EXPECT_EQ(dead.count, 2u);
}

}  // namespace
