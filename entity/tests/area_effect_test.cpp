/*
 * Tests how area effects read their definitions, weaken with distance and pick their receivers,
 * and how entities look up blueprint properties. The definitions go through the real path: a
 * blueprint is written to a chunk file in memory and dispatched, which needs the blueprint handler
 * installed first. One fake world stands in for both the broadphase and the receivers; it places
 * objects by GUID and records who was hit. The tests build network messages by hand, deliver them
 * and compare that record.
 */
#include <cstring>

#include "entity/core/area_effect.h"
#include "entity/core/explosion_definition.h"
#include "entity/tests/entity_test_support.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/streams/variant.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

constexpr uint32_t kAreaTestKey = 0x1111;
constexpr uint32_t kAreaTestKindOne = 0x2222;

void AreaTestLoadDefinitions() {
  BlueprintWriterBlueprint bp;
  bp.key = kExplosionDefinitionsBlueprint;
  auto add = [&](uint32_t key, std::vector<AttribWriterEntry> entries) {
    BlueprintWriterProperty& p = bp.properties.emplace_back();
    p.key = p.set.key = key;
    p.set.entries = std::move(entries);
  };
  using V = AttribWriterValue;
  add(kAreaTestKey, {AttribWriterEntry::Make(0x6DD81B43u, V::Float(100.f)),
                     AttribWriterEntry::Make(0x89C29598u, V::Float(20.f)),
                     AttribWriterEntry::Make(0x911AC639u, V::Float(2.f)),
                     AttribWriterEntry::Make(0xD321C6E6u, V::Float(10.f)),
                     AttribWriterEntry::Make(0xEB311BC9u, V::Float(5.f)),
                     AttribWriterEntry::Make(0xE8A46C52u, V::Float(5.f)),
                     AttribWriterEntry::Make(0x2E590A59u, V::Int(2)),
                     AttribWriterEntry::Make(0x26650A5Fu, V::Bool(true))});
  // Holds a single attribute, which lets the read test see what happens to fields the blueprint
  // leaves out.
  add(kAreaTestKindOne, {AttribWriterEntry::Make(0x2E590A59u, V::Int(1))});
  ChunkBuilder b;
  b.FileHeader();
  BlueprintWriter_WriteChunk(b, 3, false, {bp});
  b.EndMarker();
  std::vector<uint8_t> file = b.Take();
  MemReadStream s(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  int guard = 0;
  // The guard ends the loop after ten chunks at the latest, even if the dispatcher keeps answering
  // true.
  while (Chunk_Dispatch(&s, -1) && ++guard < 10) {
  }
}

class AreaTestWorld : public AreaEffectBroadphase, public AreaEffectReceivers {
 public:
  // Ignores where the box lies and returns the bodies as listed, duplicates included, so any
  // filtering has to come from the code under test. The width along x is kept for the radius
  // check.
  uint32_t OwnersInBox(const float* lo, const float* hi, EntityGuid* out, uint32_t capacity) override {
    boxSize = hi[0] - lo[0];
    uint32_t n = 0;
    for (EntityGuid g : bodies)
      if (n < capacity) out[n++] = g;
    return n;
  }
  bool PhysicalObjectPosition(EntityGuid guid, float* out) override {
    // GUIDs 500 to 599 stand on the x axis at guid - 500, so 505 is at x = 5. Other GUIDs have no
    // position here.
    if (guid < 500 || guid >= 600) return false;
    out[0] = float(guid - 500);
    out[1] = out[2] = 0;
    return true;
  }
  void PhysicalObjectReceive(EntityGuid guid, const float*, const ExplosionDefinition&, NetMessage*) override {
    received.push_back(guid);
  }
  bool ContainerPosition(EntityGuid guid, float* out) override {
    // The one container is 800, at (1, 1, 1).
    if (guid != 800) return false;
    out[0] = out[1] = out[2] = 1;
    return true;
  }
  bool ContainerReceive(EntityGuid guid, const float*, const ExplosionDefinition&, NetMessage*) override {
    if (guid != 800) return false;
    received.push_back(guid);
    return true;
  }
  std::vector<EntityGuid> bodies, received;
  float boxSize = 0;
};

class AreaEffectTest : public EntityFrameworkTest {
 protected:
  void SetUp() override {
    EntityFrameworkTest::SetUp();
    Blueprints_ReleaseAll();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(Blueprint_InstallChunkHandler());
    // Needs the handler installed above, after the reset that would otherwise remove it.
    AreaTestLoadDefinitions();
    AreaEffect_SetBroadphase(&world);
    AreaEffect_SetReceivers(&world);
  }
  void TearDown() override {
    // The world is a member of the fixture, so the pointers to it are withdrawn before it is
    // destroyed.
    AreaEffect_SetBroadphase(nullptr);
    AreaEffect_SetReceivers(nullptr);
    AreaEffect_SetGameHandler(nullptr);
    Blueprints_ReleaseAll();
    ChunkDispatcher_Reset();
    EntityFrameworkTest::TearDown();
  }
  // Builds a type 201 message of six words: position x, y, z (y and z stay 0), definition key,
  // excluded GUID, single receiver. The payload points into the caller's vector, so a message has
  // to be delivered before the same vector is used for the next one.
  static NetMessage Area201(std::vector<uint32_t>& words, float x, uint32_t def, EntityGuid excluded,
                            EntityGuid receiver) {
    words.assign(6, 0);
    std::memcpy(&words[0], &x, 4);
    words[3] = def;
    words[4] = excluded;
    words[5] = receiver;
    NetMessage m{};
    m.type = 201;
    m.payload = words.data();
    m.payloadLength = 24;
    m.sender = kNetMachineLocal;
    return m;
  }
  AreaTestWorld world;
};

TEST_F(AreaEffectTest, DefinitionsReadFromTheBlueprint) {
  ExplosionDefinition d{};
  ASSERT_TRUE(ExplosionDefinition_Read(&d, kAreaTestKey));
  EXPECT_EQ(d.damageInner, 100.f);
  EXPECT_EQ(d.outerRadius, 10.f);
  EXPECT_EQ(d.damageKind, 2u);
  EXPECT_EQ(d.flag, 1u);
  EXPECT_EQ(d.definitionKey, kAreaTestKey);
  ExplosionDefinition one{};
  one.innerRadius = 7.f;  // absent fields keep the caller's value
  ASSERT_TRUE(ExplosionDefinition_Read(&one, kAreaTestKindOne));
  EXPECT_EQ(one.damageKind, 0u);
  EXPECT_EQ(one.innerRadius, 7.f);
  ExplosionDefinition untouched{};
  untouched.value7 = 42;
  // A key of 0 and an unknown key both fail and leave the caller's struct as it was.
  EXPECT_FALSE(ExplosionDefinition_Read(&untouched, 0));
  EXPECT_FALSE(ExplosionDefinition_Read(&untouched, 0x9999));
  EXPECT_EQ(untouched.value7, 42u);
  EXPECT_EQ(untouched.definitionKey, 0u);
}

TEST_F(AreaEffectTest, FalloffRamps) {
  ExplosionDefinition d{};
  ASSERT_TRUE(ExplosionDefinition_Read(&d, kAreaTestKey));
  const struct {
    float distance, damage;
  } rows[] = {{0.f, 100.f}, {2.f, 100.f}, {6.f, 60.f}, {10.f, 20.f}, {50.f, 20.f}};
  for (const auto& r : rows) EXPECT_FLOAT_EQ(ExplosionDefinition_Damage(&d, r.distance), r.damage) << r.distance;
  EXPECT_EQ(ExplosionDefinition_Push(&d, 6.f), 5.f);  // equal values: no blend
  d.innerRadius = d.outerRadius = 4.f;               // equal radii never divide
  // A distance equal to the shared radius still counts as inside; 4.5 already gets the outer
  // value.
  EXPECT_EQ(ExplosionDefinition_Damage(&d, 4.f), 100.f);
  EXPECT_EQ(ExplosionDefinition_Damage(&d, 4.5f), 20.f);
}

TEST_F(AreaEffectTest, OwnersNearTheBlastReceiveItOnceEach) {
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  // 503 is listed three times, 999 is the none GUID and 502 is excluded by the message. What
  // remains is received once each, in ascending GUID order.
  world.bodies = {503, 503, 999, 800, 501, 503, 502};
  std::vector<uint32_t> words;
  NetMessage m = Area201(words, 0.f, kAreaTestKey, 502, kEntityGuidNone);
  EXPECT_TRUE(AreaEffect_Deliver(&m));
  // Twice the outer radius of 10.
  EXPECT_EQ(world.boxSize, 20.f);
  EXPECT_EQ(world.received, (std::vector<EntityGuid>{501, 503, 800}));
  // A single receiver: a physical object only within the radius.
  world.received.clear();
  NetMessage near = Area201(words, 0.f, kAreaTestKey, kEntityGuidNone, 505);
  EXPECT_TRUE(AreaEffect_Deliver(&near));
  // 505 is 25 units from x = -20, beyond the radius of 10. The delivery still answers true
  // although nobody receives it.
  NetMessage far = Area201(words, -20.f, kAreaTestKey, kEntityGuidNone, 505);
  EXPECT_TRUE(AreaEffect_Deliver(&far));
  // The container is about 21 units away and receives the effect all the same: the radius test
  // does not apply to it as a single receiver.
  NetMessage container = Area201(words, -20.f, kAreaTestKey, kEntityGuidNone, 800);
  EXPECT_TRUE(AreaEffect_Deliver(&container));
  EXPECT_EQ(world.received, (std::vector<EntityGuid>{505, 800}));
  // Unknown definitions and short payloads do nothing.
  world.received.clear();
  NetMessage unknown = Area201(words, 0.f, 0x9999, kEntityGuidNone, kEntityGuidNone);
  EXPECT_FALSE(AreaEffect_Deliver(&unknown));
  NetMessage shortened = Area201(words, 0.f, kAreaTestKey, kEntityGuidNone, kEntityGuidNone);
  // One word short of the 24 bytes, so the receiver word is missing.
  shortened.payloadLength = 20;
  EXPECT_FALSE(AreaEffect_Deliver(&shortened));
  EXPECT_TRUE(world.received.empty());
}

TEST_F(AreaEffectTest, SourceMessagesUseTheSourcePosition) {
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  world.bodies = {501};
  // Type 117 carries the source GUID and the definition key instead of a position. Source 520
  // stands at x = 20.
  uint32_t payload[2] = {520, kAreaTestKey};
  NetMessage m{};
  m.type = 117;
  m.payload = payload;
  m.payloadLength = 8;
  m.target = 12345;
  m.sender = kNetMachineLocal;
  EXPECT_TRUE(AreaEffect_Deliver(&m));
  // 501 is 19 units from the source and still receives it, so what the broadphase returns is not
  // measured against the radius again.
  EXPECT_EQ(world.received, (std::vector<EntityGuid>{501}));
  payload[0] = 12345;  // neither source nor target has a position
  EXPECT_FALSE(AreaEffect_Deliver(&m));
  // Half of the 8 bytes the message needs.
  m.payloadLength = 4;
  EXPECT_FALSE(AreaEffect_Deliver(&m));
  // From another machine only the host may set one off.
  payload[0] = 520;
  m.payloadLength = 8;
  // With player 1 as host, sender 4 is refused and sender 1 accepted for the same payload.
  NetGame_Get()->hostPlayerId = 1;
  m.sender = 4;
  world.received.clear();
  EXPECT_FALSE(AreaEffect_Deliver(&m));
  m.sender = 1;
  EXPECT_TRUE(AreaEffect_Deliver(&m));
  EXPECT_EQ(world.received.size(), 1u);
}

}  // namespace

namespace {

TEST_F(AreaEffectTest, EntitiesLookUpBlueprintProperties) {
  RecordingEntity* e = MakeEntity(5, 100);
  e->blueprintKey = kExplosionDefinitionsBlueprint;
  e->blueprintEntry = kAreaTestKey;
  VariantPtr arg{}, out{};
  VariantPtr_SetBlueprintAttribRefDefault(&arg);
  auto* ref = Variant_Cast<VariantBlueprintAttribRef>(arg.value);
  ASSERT_TRUE(ref);
  // Word A names the entity's own blueprint: its own property set is searched.
  ref->payload = {kExplosionDefinitionsBlueprint, 0x5555, 0xD321C6E6u};
  // 0x5555 is no property set of the blueprint, so finding 10 shows that the entity's own entry
  // was used in place of the reference's second word.
  ASSERT_TRUE(e->GetProperty(kEntityPropBlueprintLookup, &out, &arg));
  const float* f = nullptr;
  if (const auto* v = Variant_Cast<VariantFloat>(out.value)) f = &v->payload;
  ASSERT_TRUE(f);
  EXPECT_EQ(*f, 10.f);
  // Another reference is searched as named; a missing property answers false.
  e->blueprintKey = 0;
  // With its blueprint key at 0 the entity no longer matches the reference, so the set named in
  // the second word is searched.
  ref->payload = {kExplosionDefinitionsBlueprint, kAreaTestKindOne, 0x2E590A59u};
  EXPECT_TRUE(e->GetProperty(kEntityPropBlueprintLookup, &out, &arg));
  ref->payload = {kExplosionDefinitionsBlueprint, kAreaTestKindOne, 0xD321C6E6u};
  EXPECT_FALSE(e->GetProperty(kEntityPropBlueprintLookup, &out, &arg));
  // A set key of 0 finds nothing, although the blueprint exists.
  ref->payload = {kExplosionDefinitionsBlueprint, 0, 0xD321C6E6u};
  EXPECT_FALSE(e->GetProperty(kEntityPropBlueprintLookup, &out, &arg));
  // Both variants hold values by now, the lookup's result included, and are released by hand.
  VariantPtr_Release(&arg);
  VariantPtr_Release(&out);
}

}  // namespace
