// Timed physics objects from their definitions and tables, spawned by hits
// and made by the game's handler for physics contacts.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/entities/effects/timed_phys_object.h"
#include "game/entities/game_entities.h"
#include "game/entities/game_entities_service.h"
#include "physics/bodies/physics_body.h"
#include "resources/materials/material_table.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "resources/services/render_effects_answers.h"

namespace {

// Makes timed physics objects from a small set of effect definitions and checks what each one
// takes from its definition, its table and the contact behind it. SetUp writes the definitions and
// the tables as two blueprints in one chunk, loads them, then installs and initialises the game's
// contact handler. From there a test creates an object directly, spawns one at a hit, or hands the
// handler a contact record. Spawned objects are looked up in the timed contacts by entity pair and
// kind, while those that the tests create themselves are deleted by the tests. RecordingEffects
// stands in for the renderer and keeps what was spawned and placed.
constexpr uint32_t kFull = 0x1001, kOnlyFirst = 0x1002, kNoEffects = 0x1003, kWithDecal = 0x1004, kSlow = 0x1005;
// kTableEntry is no definition itself but a key that tables translate: kTable turns it into
// kOnlyFirst, the table of kTabledMaterial into kFull and the default material's table into
// kNoEffects.
constexpr uint32_t kTable = 0x2001, kTableEntry = 0x1111;
constexpr uint32_t kTabledMaterial = 0x3001, kPlainMaterial = 0x3002;

class RecordingEffects : public RenderEffectsAnswers {
 public:
  uint32_t Spawn(const Vec3&, const Matrix3&, uint32_t templateId, uint32_t, uint32_t owner) override {
    spawned.push_back(templateId);
    owners.push_back(owner);
    // Ids count up from 100, so each spawned effect gets its own non-zero id.
    return nextId++;
  }
  bool Decal_FindSet(uint32_t key, DecalSetInfo* out) override {
    // Set 0x99 is the one known decal set, the one kWithDecal names. Its three variants allow the
    // values 0 to 2.
    if (key != 0x99) return false;
    out->variantCount = 3;
    return true;
  }
  bool Decal_Place(const DecalRequest& r) override {
    placed.push_back(r);
    return true;
  }
  std::vector<uint32_t> spawned, owners;
  std::vector<DecalRequest> placed;
  uint32_t nextId = 100;
};

AttribWriterEntry Hash(uint32_t key, uint32_t value) {
  return AttribWriterEntry::Make(key, AttribWriterValue::Hash(value));
}
// Builds the key of a numbered effect entry by carrying the hash of "PFX." on with the number, so
// that Pfx(1) is the key of PFX.01.
uint32_t Pfx(uint32_t n) { return Attrib_NumberedKey(NameHash_Compute("PFX."), n); }

class TimedPhysObjectTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    StartGame();
    RenderEffectsAnswers_Install(&effects);
    BlueprintWriterBlueprint defs;
    defs.key = kContactEffectDefinitions;
    auto add = [&](uint32_t key, std::vector<AttribWriterEntry> entries) {
      BlueprintWriterProperty& p = defs.properties.emplace_back();
      p.key = p.set.key = key;
      p.set.entries = std::move(entries);
    };
    // PFX.03 is present but 0 and PFX.04 follows it, which shows that a zero entry is passed over
    // without ending the list: the extras come out as 0x72 and 0x74.
    add(kFull, {Hash(0xa0d8f2bc, 0x55), Hash(0x25827a94, 0x66), Hash(Pfx(1), 0x71), Hash(Pfx(2), 0x72),
                Hash(Pfx(3), 0), Hash(Pfx(4), 0x74)});
    add(kOnlyFirst, {Hash(0xa0d8f2bc, 0x56), Hash(Pfx(1), 0x81)});
    add(kNoEffects, {Hash(0xa0d8f2bc, 0x57)});
    add(kWithDecal, {Hash(0x21446995, 0x99), Hash(Pfx(1), 0x91)});
    // 5.0 is the lowest speed at which this definition answers a contact; the handler test runs
    // 2.4 and 6.0 against it.
    add(kSlow, {Hash(Pfx(1), 0x92), AttribWriterEntry::Make(0x90776dfb, AttribWriterValue::Float(5.0f))});
    BlueprintWriterBlueprint tables;
    tables.key = kContactEffectTables;
    BlueprintWriterProperty& t = tables.properties.emplace_back();
    t.key = t.set.key = kTable;
    t.set.entries.push_back(Hash(kTableEntry, kOnlyFirst));
    // A surface material's table is filed under its id; the default
    // material's is the world's default table.
    for (uint32_t material : {kTabledMaterial, kMaterialDefaultId}) {
      BlueprintWriterProperty& m = tables.properties.emplace_back();
      m.key = m.set.key = material;
      m.set.entries.push_back(Hash(kTableEntry, material == kTabledMaterial ? kFull : kNoEffects));
    }
    ChunkBuilder chunk;
    BlueprintWriter_WriteChunk(chunk, 3, false, {defs, tables});
    ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
    ContactEffectHandler_Install(GameContactEffectHandler_Get());
    GameContactEffectHandler_Get()->Init();
  }
  void TearDown() override {
    // The live objects go first, while the effects stub and the blueprints are still in place. The
    // stub is a member of the fixture and must be uninstalled before it is destroyed.
    TimedContacts_ClearAll();
    ContactEffectHandler_Install(nullptr);
    Blueprints_ReleaseAll();
    RenderEffectsAnswers_Install(nullptr);
    GameEntitiesTest::TearDown();
  }
  TimedPhysObject* Object(uint32_t first, uint32_t second, uint32_t kind) {
    // The pair is ordered, so (7, 12) and (12, 7) are different contacts, and the tests rely on
    // that to see which way round a hit was filed.
    TimedContactRecord* r = TimedContacts_Find(first, second, kind);
    return r ? static_cast<TimedPhysObject*>(r->object) : nullptr;
  }
  RecordingEffects effects;
};

TEST_F(TimedPhysObjectTest, TablesResolveEffectKeys) {
  // A table key of 0 means no table. In each case where nothing can be looked up, the effect key
  // itself comes back, so a direct definition key works without a table.
  EXPECT_EQ(ContactEffectTable_Resolve(kTableEntry, 0), kTableEntry);
  EXPECT_EQ(ContactEffectTable_Resolve(kTableEntry, 0x2999), kTableEntry) << "unknown table";
  EXPECT_EQ(ContactEffectTable_Resolve(kTableEntry, kTable), kOnlyFirst);
  EXPECT_EQ(ContactEffectTable_Resolve(0x3333, kTable), 0x3333u) << "no entry: the effect key";
}

TEST_F(TimedPhysObjectTest, DefinitionsGiveEffectsSoundAndKindFlags) {
  // The flags share 0x80 in all four rows, and both kFull rows add 0x40. The second row, with kind
  // 3 and an alternative sound that exists, also has 0x20 and a repeat delay of 0.3. Where the
  // alternative is asked for but missing, the ordinary sound 0x57 is kept.
  struct Case {
    const char* what;
    uint32_t key;
    bool alternative;
    uint32_t kind;
    uint32_t main, sound;
    std::vector<uint32_t> extras;
    uint32_t lowFlags;
    float delay;
  } cases[] = {
      {"full, kind 4", kFull, false, 4, 0x71, 0x55, {0x72, 0x74}, 0xC0, 0.0f},
      {"alternative sound", kFull, true, 3, 0x71, 0x66, {0x72, 0x74}, 0xE0, 0.3f},
      {"only PFX.01", kOnlyFirst, false, 0, 0x81, 0x56, {}, 0x80, 0.0f},
      {"no PFX, alternative asked but 0", kNoEffects, true, 1, 0, 0x57, {}, 0x80, 0.0f},
  };
  for (const Case& c : cases) {
    TimedPhysObject* o = TimedPhysObject_Create(c.key, 0, 0, c.kind, -1, c.alternative);
    ASSERT_NE(o, nullptr) << c.what;
    EXPECT_EQ(o->mainEffect.templateHash, c.main) << c.what;
    EXPECT_EQ(o->mainEffect.kind, 15u) << c.what;
    EXPECT_EQ(o->sound.key, c.sound) << c.what;
    std::vector<uint32_t> extras;
    for (const auto& e : o->extraEffects) extras.push_back(e.templateHash);
    EXPECT_EQ(extras, c.extras) << c.what;
    // The top byte is masked off, so the comparison covers the low 24 bits alone.
    EXPECT_EQ(o->flags & 0xFFFFFF, c.lowFlags) << c.what;
    EXPECT_FLOAT_EQ(o->repeatDelays[0], c.delay) << c.what;
    EXPECT_EQ(o->lifetime, 2.0f) << c.what;
    delete o;
  }
  EXPECT_EQ(TimedPhysObject_Create(0, 0, 0, 4, -1, false), nullptr);
  EXPECT_EQ(TimedPhysObject_Create(0x7777, 0, 0, 4, -1, false), nullptr) << "no definition";

  TimedPhysObject* decal = TimedPhysObject_Create(kWithDecal, 0, 44, 4, -1, false);
  ASSERT_NE(decal, nullptr);
  EXPECT_TRUE(decal->decal.present);
  // Any variant below the set's count of 3 is right, so the test checks the range and not one
  // value.
  EXPECT_LT(decal->decal.request.variant, 3u);
  EXPECT_EQ(decal->decal.surface, 44u);
  delete decal;
}

TEST_F(TimedPhysObjectTest, SpawnAtKeysScalesStartsAndEndsAfterTwoSeconds) {
  const float now = GameClock_Time();
  TimedPhysObject_SpawnAt(Vec3{1, 2, 3}, Vec3{0.01f, 0, 0}, Vec3{0, -1, 0}, kFull, 0, 0, 7, 12, 4, -1, false);
  TimedPhysObject* hit = Object(7, 12, 4);
  ASSERT_NE(hit, nullptr) << "a kind-4 hit keeps (source, target)";
  EXPECT_EQ(Object(12, 7, 4), nullptr);
  // The velocity of 0.01 along x is stored as 1.0, a hundred times what was passed in.
  EXPECT_FLOAT_EQ(hit->contact.velocity.x, 1.0f);
  EXPECT_FLOAT_EQ(hit->record->end - hit->record->start, 2.0f);
  EXPECT_FLOAT_EQ(hit->record->start, now);
  // The main effect is spawned first and the extras follow in definition order. Index 1 is
  // therefore the first extra, whose owner is the source, 7.
  EXPECT_EQ(effects.spawned, (std::vector<uint32_t>{0x71, 0x72, 0x74}));
  EXPECT_EQ(effects.owners[1], 7u);
  EXPECT_EQ(hit->flags & 0x38000000u, 0x38000000u);

  TimedPhysObject_SpawnAt(Vec3{}, Vec3{}, Vec3{0, -1, 0}, kOnlyFirst, 0, 0, 7, 12, 1, -1, false);
  EXPECT_NE(Object(12, 7, 1), nullptr) << "a slide is keyed (larger, smaller)";
  TimedPhysObject_SpawnAt(Vec3{}, Vec3{}, Vec3{0, -1, 0}, kOnlyFirst, 0, 0, 0, 5, 4, -1, false);
  EXPECT_NE(Object(5, 0, 4), nullptr) << "source 0: (larger, smaller)";
  EXPECT_EQ(effects.placed.size(), 0u) << "entity targets get no world decal";
  // Target 0 stands for the world. Of the definitions used in this test, only kWithDecal names a
  // decal set.
  TimedPhysObject_SpawnAt(Vec3{}, Vec3{}, Vec3{0, -1, 0}, kWithDecal, 0, 3, 9, 0, 4, -1, false);
  EXPECT_EQ(effects.placed.size(), 1u) << "a world hit places its decal";

  // Stop at the end: the extra effects go to the effect ring.
  TimedContacts_Expire(now + 2.0f);
  // The clock does not move during the test, so the contacts above end together at now + 2.0, and
  // an end equal to the time given already counts as over.
  EXPECT_EQ(TimedContacts_Count(), 0u);
}

TEST_F(TimedPhysObjectTest, HandlerSkipsSlowSoldierImpactsAndHonoursMinimumSpeed) {
  // 32769 is the class that the handler treats as a soldier; the crate has class 2, so its own
  // definition's minimum speed is what stops it.
  GameEntity* soldier = Keep(new GameEntity(32769, 700));
  soldier->SetContactEffectDefinitionKey(kOnlyFirst);
  GameEntity* crate = Keep(new GameEntity(2, 701));
  crate->SetContactEffectDefinitionKey(kSlow);
  EXPECT_EQ(ContactEffects_MinSpeed(), 0.01f);
  EXPECT_TRUE(ContactEffects_Slides());

  ContactRecord c;
  c.source = 700;
  // The velocity lies along the normal, so its full 2.4 goes into the surface.
  c.velocity = Vec3{0, 2.4f, 0};
  c.normal = Vec3{0, 1, 0};
  EXPECT_EQ(GameContactEffectHandler_Get()->CreateForContact(c, 0), nullptr) << "soldier impact at 2.4";
  ContactEffect* slide = GameContactEffectHandler_Get()->CreateForContact(c, 1);
  ASSERT_NE(slide, nullptr) << "a slide at the same speed";
  EXPECT_EQ(slide->mainEffect.templateHash, 0x81u);
  delete slide;

  c.source = 701;
  EXPECT_EQ(GameContactEffectHandler_Get()->CreateForContact(c, 0), nullptr) << "below the definition's 5.0";
  c.velocity = Vec3{0, 6.0f, 0};
  ContactEffect* fast = GameContactEffectHandler_Get()->CreateForContact(c, 0);
  ASSERT_NE(fast, nullptr);
  delete fast;
}

TEST_F(TimedPhysObjectTest, MaterialsNameTheirTablesAndTheWorldDefault) {
  // The tables are loaded by now, but without a material record the material has no table key.
  EXPECT_EQ(Material_ContactEffectTableKey(kTabledMaterial), 0u) << "no materials loaded";
  EXPECT_EQ(ContactEffects_SurfaceTableKey(kTabledMaterial), 0u) << "an unknown material has no table";
  MaterialRecord* existing = nullptr;
  ASSERT_NE(Material_GetOrCreate(kMaterialDefaultId, &existing), nullptr);
  ASSERT_NE(Material_GetOrCreate(kTabledMaterial, &existing), nullptr);
  ASSERT_NE(Material_GetOrCreate(kPlainMaterial, &existing), nullptr);
  EXPECT_EQ(Material_ContactEffectTableKey(kTabledMaterial), kTabledMaterial);
  // The material's own key stays 0 when it has no table; it is ContactEffects_SurfaceTableKey that
  // falls back to the default table below.
  EXPECT_EQ(Material_ContactEffectTableKey(kPlainMaterial), 0u);
  EXPECT_EQ(ContactEffects_DefaultTableKey(), kMaterialDefaultId);
  EXPECT_EQ(ContactEffects_SurfaceTableKey(kTabledMaterial), kTabledMaterial);
  EXPECT_EQ(ContactEffects_SurfaceTableKey(kPlainMaterial), kMaterialDefaultId) << "the default table";
  EXPECT_EQ(GameEntities_Service()->Material_PhysObjectValue(kTabledMaterial), kTabledMaterial);
  EXPECT_EQ(GameEntities_Service()->DefaultPhysObjectValue(), kMaterialDefaultId);
  // The table of each picks the definition of the impactor's key.
  TimedPhysObject* o = TimedPhysObject_Create(kTableEntry, ContactEffects_SurfaceTableKey(kPlainMaterial), 0, 0, 0,
                                              false);
  ASSERT_NE(o, nullptr);
  // The plain material falls back to the default table, which turns kTableEntry into kNoEffects,
  // and that definition's sound is 0x57.
  EXPECT_EQ(o->sound.key, 0x57u);
  delete o;
  Materials_Release(true);
}

TEST_F(TimedPhysObjectTest, TheFasterBodyIsTheImpactorAndTheNormalFacesIt) {
  GameEntity* slow = Keep(new GameEntity(2, 710));
  slow->SetContactEffectDefinitionKey(kOnlyFirst);
  slow->SetContactEffectTableKey(kTable);
  GameEntity* fast = Keep(new GameEntity(2, 711));
  fast->SetContactEffectTableKey(kTableEntry);  // its key through the other's table
  PhysicsBody* a = PhysicsBody_Allocate(kPhysicsBodyDynamic);
  PhysicsBody* b = PhysicsBody_Allocate(kPhysicsBodyDynamic);
  ASSERT_TRUE(a && b);
  a->centre = Vec4{0, 0, 0, 0};
  // Speeds are compared through the bodies: 0.1 against 3 makes entity 711 the impactor, although
  // the record names it as the target.
  a->linearVelocity = Vec4{0.1f, 0, 0, 0};
  b->centre = Vec4{2, 0, 0, 0};
  b->linearVelocity = Vec4{-3, 0, 0, 0};
  ContactRecord c;
  c.source = 710;
  c.target = 711;
  c.sourceBody = a->id;
  c.targetBody = b->id;
  c.velocity = Vec3{3, 0, 0};
  struct Case {
    const char* what;
    Vec3 normal;
    uint8_t reverse;
  } cases[] = {{"normal towards the slow body", Vec3{-1, 0, 0}, 1}, {"normal towards the impactor", Vec3{1, 0, 0}, 0},
               {"normal across: dot 0 reverses", Vec3{0, 1, 0}, 1}};
  // The normal is kept only if it points from the other body towards the impactor. That direction
  // is +x here, from 0 to 2, so (-1, 0, 0) gives a negative dot and is reversed, (1, 0, 0) is
  // kept, and a dot of exactly 0 is reversed too.
  for (const Case& k : cases) {
    c.normal = k.normal;
    auto* o = static_cast<TimedPhysObject*>(GameContactEffectHandler_Get()->CreateForContact(c, 0));
    ASSERT_NE(o, nullptr) << k.what;
    EXPECT_EQ(o->mainEffect.templateHash, 0x81u) << k.what << ": the faster body's key through the slower's table";
    EXPECT_EQ(o->reverseNormal, k.reverse) << k.what;
    delete o;
  }
  // The slower as impactor: its own definition, whatever the other's table.
  b->linearVelocity = Vec4{0, 0, 0, 0};
  // With b at rest, a's 0.1 is the higher speed and the roles swap.
  c.normal = Vec3{-1, 0, 0};
  auto* o = static_cast<TimedPhysObject*>(GameContactEffectHandler_Get()->CreateForContact(c, 0));
  ASSERT_NE(o, nullptr);
  // This is the effect of kOnlyFirst again, now from the slower entity's own key. The other's
  // table key 0x1111 names no loaded table, so the key passes through unchanged.
  EXPECT_EQ(o->mainEffect.templateHash, 0x81u);
  EXPECT_EQ(o->reverseNormal, 0) << "from the impactor at 0 towards 2 against the normal -x";
  delete o;
  PhysicsBody_Free(a);
  PhysicsBody_Free(b);
}

}  // namespace
