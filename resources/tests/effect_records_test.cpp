// The effect records ("FXET", "FXST", "FXPT", "FXTT") as the chunk handlers
// read them into their asset stores, the stores' contexts and remap tables,
// and the texture-frame lookups.
#include <gtest/gtest.h>

#include "foundation/containers/resource_registry.h"
#include "resources/effects/fx_templates.h"
#include "resources/tests/level_data_doubles.h"
#include "tools/chunk_builder.h"
#include "tools/effect_chunk_writer.h"

namespace {

using level_data_test::File;
using level_data_test::LevelDataTest;
using level_data_test::LogHas;

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class EffectRecordsTest : public LevelDataTest {};

TEST_F(EffectRecordsTest, ParticleDefinitionsReadEveryVersion) {
  textures.slots["smoke"] = 12;
  for (uint32_t v = 18; v <= 27; ++v) {
    SCOPED_TRACE(v);
    // Empties the stores between versions, so a record that is found comes from this pass.
    Fx_ClearAssets();
    ParticleDefWriter p;
    p.version = v;
    p.hash = 40 + v;
    // Below version 20 the size is a plain curve; from 20 the first
    // component of a pair curve.
    p.size = v < 20 ? CurveWriter_Table(1, {0.5f, 0.75f}) : CurveWriter_Table(2, {0.5f, 9.0f, 0.75f, 9.0f});
    p.lifetime = 2.5f;
    p.lifetimeVariance = 0.5f;
    p.angleSteps = 4;
    p.nearFadeEnd = 3.0f;
    p.nearFadeStart = 2.0f;
    p.flags = 0x20001;
    p.farFadeEnd = 300.0f;
    p.softDepthScale = 0.25f;
    p.spawnSound = 99;
    p.frames.texture = "smoke.tga";  // the slot of the name without its extension
    // Pairs the record versions with frame block versions 1 to 3 in turn: 18 goes with 1, 19 with
    // 2, 20 with 3, 21 with 1 again.
    p.frames.version = 1 + v % 3;
    p.frames.blendMode = 5;
    p.frames.frames = {{0, 0, 0.5f, 0.5f, 0}, {0.5f, 0, 1, 0.5f, 0.5f}};
    p.frames.frameRate = 8.0f;
    p.frames.framesByRate = true;
    p.frames.randomStartFrame = true;
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { ParticleDefWriter_Write(b, p); })));
    const ParticleDef* d = ParticleDef_Find(p.hash);
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->lifetime, 2.5f);
    EXPECT_FLOAT_EQ(d->lifetimeVariance, 0.5f);
    EXPECT_EQ(d->angleSteps, 4u);
    EXPECT_FLOAT_EQ(d->nearFadeEnd, 3.0f);
    EXPECT_FLOAT_EQ(d->nearFadeStart, 2.0f);
    EXPECT_EQ(d->flags, 0x20001u);
    EXPECT_FLOAT_EQ(d->farFadeEnd, 300.0f);
    EXPECT_FLOAT_EQ(d->softDepthScale, 0.25f);
    EXPECT_EQ(d->spawnSound, 99u);
    ASSERT_EQ(d->size.sampleCount, 2u);
    EXPECT_FLOAT_EQ(d->size.samples[1], 0.75f);
    const FrameTable& f = d->frames;
    EXPECT_EQ(f.texture, 12);
    EXPECT_EQ(f.blendMode, 5u);
    ASSERT_EQ(f.frameCount, 2u);
    EXPECT_FLOAT_EQ(f.frames[1].ua, 0.5f);
    EXPECT_FLOAT_EQ(f.frames[1].startTime, 0.5f);
    EXPECT_FLOAT_EQ(f.frameRate, 8.0f);
    EXPECT_TRUE(f.framesByRate);
    // Version 1 of the frame block leaves the flag false although the writer was given true, as
    // happens for record versions 18, 21, 24 and 27.
    EXPECT_EQ(f.randomStartFrame, p.frames.version >= 2);
  }
}

TEST_F(EffectRecordsTest, FrameBlocksOfOtherFormsKeepTheirDefaults) {
  TrailDefWriter t;
  t.hash = 3;
  t.frames.version = 4;  // not known: the block is its version word alone
  t.tail[2] = 25.0f;     // length
  t.tail[10] = 400.0f;   // far fade end
  t.flags = 0x55;
  ParticleDefWriter p;
  p.frames.texture = "";
  p.frames.frameSection = 2;  // not a frame list: the table stays without frames
  p.frames.frameRate = 4.0f;
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) {
    TrailDefWriter_Write(b, t);
    ParticleDefWriter_Write(b, p);
  })));
  const TrailDef* r = TrailDef_Find(3);
  ASSERT_NE(r, nullptr);
  // The value -2 marks a table whose block was not read, as opposed to the -1 below for a block
  // that was read and named no texture.
  EXPECT_EQ(r->frames.texture, -2);
  EXPECT_EQ(r->frames.blendMode, 1u);
  // The fields behind the frame block still come out right, so the reader stepped over the unknown
  // block by exactly its version word.
  EXPECT_FLOAT_EQ(r->length, 25.0f);
  EXPECT_FLOAT_EQ(r->farFadeEnd, 400.0f);
  EXPECT_FLOAT_EQ(r->offsetDirection[1], 1.0f);
  EXPECT_EQ(r->flags, 0x55u);
  const ParticleDef* d = ParticleDef_Find(p.hash);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->frames.texture, -1) << "an empty name";
  EXPECT_EQ(d->frames.frameCount, 0u);
  EXPECT_FLOAT_EQ(d->frames.frameRate, 4.0f) << "the block goes on after the section";
}

TEST_F(EffectRecordsTest, ConstantRotationFlagIsConsumedAtLoad) {
  ParticleDefWriter p;
  // Bit 4 is the flag under test; bit 1 is there to show that the load clears no more than the one
  // bit.
  p.flags = 4 | 1;
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { ParticleDefWriter_Write(b, p); })));
  const ParticleDef* d = ParticleDef_Find(p.hash);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->flags, 1u);
  // No rotation was written. The samples come from the load, which turns the flag into a constant
  // curve, so code that evaluates rotation needs no special case for it.
  ASSERT_EQ(d->rotation.sampleCount, 16u);
  EXPECT_FLOAT_EQ(Curve_Evaluate(&d->rotation, 0.0f), 1000.0f);
  EXPECT_FLOAT_EQ(Curve_Evaluate(&d->rotation, 1.0f), 1000.0f);
}

// Whatever form the drag has in the file, the definition holds it as one plain number, which
// spares its users a version check.
TEST_F(EffectRecordsTest, EmitterDragIsAFloatInVersionEightAndACurveLater) {
  for (uint32_t v = 8; v <= 14; ++v) {
    SCOPED_TRACE(v);
    Fx_ClearAssets();
    EmitterDefWriter e;
    e.version = v;
    e.drag = 0.25f;
    e.particleDefId = 0xABC;
    e.activeFar = 50.0f;
    e.maxParticles = 64;
    e.sourceEmitterIndex = 2;
    e.windFactor = 0.5f;
    e.flags = 3;
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { EmitterDefWriter_Write(b, e); })));
    // The writer's hash is left at its default, under which the record is looked up as 1.
    const EmitterDef* d = EmitterDef_Find(1);
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->drag, 0.25f);
    EXPECT_EQ(d->particleDefId, 0xABCu);
    EXPECT_FLOAT_EQ(d->activeFar, 50.0f);
    EXPECT_EQ(d->maxParticles, 64u);
    EXPECT_EQ(d->sourceEmitterIndex, 2);
    EXPECT_FLOAT_EQ(d->windFactor, 0.5f);
    EXPECT_EQ(d->flags, 3u);
  }
}

TEST_F(EffectRecordsTest, TemplatesReadTheirEntriesAndSpawnVolumes) {
  for (uint32_t v : {19u, 20u, 21u}) {
    SCOPED_TRACE(v);
    Fx_ClearAssets();
    EffectTemplateWriter e;
    e.version = v;
    e.lightEntryIndex = 1;
    e.lightFalloff = 0.5f;
    e.duration = 3.0f;
    // Together 0x62; the load drops 0x20 and keeps the other two, which gives 0x42.
    e.flags = 0x2 | 0x20 | 0x40;
    e.legacyBlocks = 2;
    e.soundId = 77;
    e.desaturation = 0.75f;
    e.entries.resize(3);
    e.entries[0].definitionId = 5;
    e.entries[0].offset[2] = 1.5f;
    e.entries[0].rotation[1] = 0.5f;
    e.entries[0].startDelay = 0.25f;
    e.entries[0].spawnVolume = FxTarget{kFxTargetBox, {-1, 1, -2, 2, 0, 3}, kFxTargetSurface};
    e.entries[1].definitionId = 6;
    // This shape is given three numbers where the box has six, so entries with spawn volumes of
    // different shapes follow one another in the same record.
    e.entries[1].spawnVolume = FxTarget{kFxTargetEllipticalTorus, {2, 1, 0.5f}, kFxTargetOriented};
    e.entries[1].parentIndex = 2;
    e.entries[2].definitionId = 8;
    e.entries[2].trail = true;
    // An index that points at no entry. It is kept as stored, so code that follows parentIndex has
    // to check the range itself.
    e.entries[2].parentIndex = -7;
    e.entries[2].word = 0x44;
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { EffectTemplateWriter_Write(b, e); })));
    const EffectTemplate* t = EffectTemplate_Find(1, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->lightEntryIndex, 1);
    EXPECT_FLOAT_EQ(t->lightFalloff, 0.5f);
    EXPECT_FLOAT_EQ(t->duration, 3.0f);
    EXPECT_EQ(t->flags, 0x42u) << "bit 0x20 cleared at load";
    EXPECT_EQ(t->soundId, 77u);
    // The value is read from version 20 on; a version 19 template gets 0 whatever the writer was
    // given.
    EXPECT_FLOAT_EQ(t->desaturation, v == 19 ? 0.0f : 0.75f);
    // The test writes nothing for these two: a freshly loaded template is unreferenced and belongs
    // to no group.
    EXPECT_EQ(t->referenceCount, 0);
    EXPECT_EQ(t->group, nullptr);
    ASSERT_EQ(t->entryCount, 3u);
    const EffectEntry& a = t->entries[0];
    EXPECT_EQ(a.definitionId, 5u);
    EXPECT_FLOAT_EQ(a.offset.z, 1.5f);
    // Number 1 of the flat list lands in row 0, column 1, so the matrix is stored row by row.
    EXPECT_FLOAT_EQ(a.rotation.m[0][1], 0.5f);
    EXPECT_FLOAT_EQ(a.startDelay, 0.25f);
    EXPECT_EQ(a.spawnVolume.kind, kFxTargetBox);
    EXPECT_EQ(a.spawnVolume.flags, kFxTargetSurface);
    EXPECT_FLOAT_EQ(a.spawnVolume.values[5], 3.0f);
    EXPECT_EQ(t->entries[1].spawnVolume.kind, kFxTargetEllipticalTorus);
    EXPECT_FLOAT_EQ(t->entries[1].spawnVolume.values[2], 0.5f);
    EXPECT_EQ(t->entries[1].parentIndex, 2);
    EXPECT_EQ(t->entries[2].definitionId, 8u);
    EXPECT_EQ(t->entries[2].trail, 1u);
    EXPECT_EQ(t->entries[2].parentIndex, -7);
    EXPECT_EQ(t->entries[2].word, 0x44u);
  }
}

// A record loaded again from another context keeps the first record (the
// particle and trail definitions take the new texture slot); each context
// holds it until released, and the last release frees it.
TEST_F(EffectRecordsTest, RecordsLiveUntilTheirLastContextIsReleased) {
  textures.slots["first"] = 1;
  textures.slots["second"] = 2;
  ParticleDefWriter p1, p2;
  // One hash serves all four kinds. They do not collide because each kind has its own store.
  p1.hash = p2.hash = 9;
  p1.lifetime = 1.0f;
  p2.lifetime = 2.0f;
  p1.frames.texture = "first";
  p2.frames.texture = "second";
  TrailDefWriter t1, t2;
  t1.hash = t2.hash = 9;
  t1.flags = 1;
  t2.flags = 2;
  t1.frames.texture = "first";
  t2.frames.texture = "second";
  EmitterDefWriter s1, s2;
  s1.hash = s2.hash = 9;
  s1.duration = 1.0f;
  s2.duration = 2.0f;
  EffectTemplateWriter e1, e2;
  e1.hash = e2.hash = 9;
  e1.duration = 1.0f;
  e2.duration = 2.0f;
  // The context has to be current before the dispatch, since a record is marked as owned by
  // whichever context is current while it loads.
  const auto load = [&](int32_t context, const ParticleDefWriter& p, const TrailDefWriter& t,
                        const EmitterDefWriter& s, const EffectTemplateWriter& e) {
    ResourceRegistry_SetCurrentContext(context);
    return Dispatch(File([&](ChunkBuilder& b) {
      ParticleDefWriter_Write(b, p);
      TrailDefWriter_Write(b, t);
      EmitterDefWriter_Write(b, s);
      EffectTemplateWriter_Write(b, e);
    }));
  };
  ASSERT_TRUE(load(1, p1, t1, s1, e1));
  ASSERT_TRUE(load(4, p2, t2, s2, e2));
  ASSERT_NE(ParticleDef_Find(9), nullptr);
  EXPECT_FLOAT_EQ(ParticleDef_Find(9)->lifetime, 1.0f);
  // The slot of the second load, on a record that otherwise kept the values of the first, as its
  // lifetime of 1 shows.
  EXPECT_EQ(ParticleDef_Find(9)->frames.texture, 2);
  EXPECT_EQ(TrailDef_Find(9)->flags, 1u);
  EXPECT_EQ(TrailDef_Find(9)->frames.texture, 2);
  EXPECT_FLOAT_EQ(EmitterDef_Find(9)->duration, 1.0f);
  EXPECT_FLOAT_EQ(EffectTemplate_Find(9, false)->duration, 1.0f);
  // The owner mask has one bit for each context: contexts 1 and 4 give 2 + 16 = 18.
  for (FxStoreKind k : {kFxStoreTemplate, kFxStoreEmitter, kFxStoreParticle, kFxStoreTrail})
    EXPECT_EQ(ResourceRegistry_OwnerMask(FxAssetStore_Get(k)->registry, 9), (1u << 1) | (1u << 4)) << k;

  // Clears one of the two bits in each store; the other still holds the records, so lookups go on
  // working until context 4 goes as well.
  ResourceRegistries_ReleaseContext(1);
  EXPECT_NE(EffectTemplate_Find(9, false), nullptr);
  EXPECT_NE(ParticleDef_Find(9), nullptr);
  ResourceRegistries_ReleaseContext(4);
  EXPECT_EQ(EffectTemplate_Find(9, false), nullptr);
  EXPECT_EQ(EmitterDef_Find(9), nullptr);
  EXPECT_EQ(ParticleDef_Find(9), nullptr);
  EXPECT_EQ(TrailDef_Find(9), nullptr);
}

TEST_F(EffectRecordsTest, RefusedPayloadsLeaveNothing) {
  ParticleDefWriter p;
  // One past the newest particle version read above. The emitter's 7 is one below the oldest, and
  // the template's 22 is one past the newest.
  p.version = 28;
  EmitterDefWriter s;
  s.version = 7;
  TrailDefWriter t;
  t.version = 9;
  EffectTemplateWriter late;
  // Differs from the hash of the template with the oversized entry count, so each refusal can be
  // checked separately.
  late.hash = 2;
  late.version = 22;
  EffectTemplateWriter hostile;
  hostile.storedEntryCount = 0x7FFFFFFF;
  // The dispatch succeeds although every payload in the file is refused: a refused record costs
  // itself alone, and the chunks after it are still read. The log line checked at the end comes
  // from the last of the five.
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) {
    ParticleDefWriter_Write(b, p);
    EmitterDefWriter_Write(b, s);
    TrailDefWriter_Write(b, t);
    EffectTemplateWriter_Write(b, late);
    EffectTemplateWriter_Write(b, hostile);
  })));
  EXPECT_EQ(ParticleDef_Find(1), nullptr);
  EXPECT_EQ(EmitterDef_Find(1), nullptr);
  EXPECT_EQ(TrailDef_Find(1), nullptr);
  EXPECT_EQ(EffectTemplate_Find(2, false), nullptr);
  EXPECT_EQ(EffectTemplate_Find(1, false), nullptr);
  EXPECT_TRUE(LogHas("effect entry count larger than the chunk"));
}

// The "APFO" chunk fills the definition stores' remap tables; a lookup goes
// through the store's current remap table, the template store's only when
// asked.
TEST_F(EffectRecordsTest, LookupsGoThroughTheCurrentRemapTable) {
  EmitterDefWriter s;
  s.hash = 7;
  s.duration = 7.0f;
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) {
    EmitterDefWriter_Write(b, s);
    // The first list is for the emitter store and the last for the trail store. In group 1 the
    // source 5 appears twice, and the checks below expect 7, the first target, to win over 9.
    EffectAliasWriter_Write(b, 2, {{1, {{5, 7}, {5, 9}, {0, 3}}}}, {{1, {{2, 3}}}}, {{6, {{4, 8}}}});
  })));
  EXPECT_EQ(EmitterDef_Find(5), nullptr) << "no remap id yet";
  // Filling the tables changes no lookup by itself. The store follows group 1 only once that id is
  // selected here.
  FxAssetStore_SetRemap(FxAssetStore_Get(kFxStoreEmitter), 1);
  ASSERT_NE(EmitterDef_Find(5), nullptr) << "the first mapping stays";
  EXPECT_FLOAT_EQ(EmitterDef_Find(5)->duration, 7.0f);
  EXPECT_NE(EmitterDef_Find(7), nullptr) << "an unmapped hash is itself";
  uint32_t to = 0;
  // Reads the trail store's table directly, by group and source, without selecting the group
  // first.
  ASSERT_TRUE(NestedIdMap_Lookup(&FxAssetStore_Get(kFxStoreTrail)->remapTables, 6, 4, &to));
  EXPECT_EQ(to, 8u);

  EffectTemplateWriter e;
  e.hash = 20;
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { EffectTemplateWriter_Write(b, e); })));
  FxAssetStore* templates = FxAssetStore_Get(kFxStoreTemplate);
  // No chunk above filled a table for templates, yet the group comes back non-null: asking for a
  // missing group creates it.
  AvlMap* table = FxAliasMap_GetGroup(&templates->remapTables, 3);
  ASSERT_NE(table, nullptr);
  // The map holds pointers, so the target hash itself is stored in pointer form and turned back
  // into a number on lookup. It must not be dereferenced.
  AvlMap_Insert(table, 10, reinterpret_cast<void*>(uintptr_t(20)));
  FxAssetStore_SetRemap(templates, 3);
  EXPECT_EQ(EffectTemplate_Remap(10), 20u);
  // The second argument decides whether the hash is remapped: with false, 10 is looked up as it
  // stands and no such template exists; with true it becomes 20.
  EXPECT_EQ(EffectTemplate_Find(10, false), nullptr);
  EXPECT_NE(EffectTemplate_Find(10, true), nullptr);

  // Clearing also resets the selected remap id and drops the groups, so hashes map to themselves
  // again. The table pointer fetched above is not used past this point.
  Fx_ClearAssets();
  EXPECT_EQ(templates->remapId, 0u);
  EXPECT_EQ(EffectTemplate_Remap(10), 10u);
  EXPECT_FALSE(NestedIdMap_Lookup(&FxAssetStore_Get(kFxStoreEmitter)->remapTables, 1, 5, &to));
}

TEST_F(EffectRecordsTest, HostileRemapBlocksAreRefused) {
  ChunkBuilder b;
  b.FileHeader();
  // The last number replaces the stored pair count: the group claims 0x10000000 pairs and carries
  // one.
  IdMapWriterGroup g{1, {{1, 2}}, 0x10000000};
  EffectAliasWriter_Write(b, 1, {g}, {}, {});
  // Its words have the shape of one group with id 1 holding the pair 5 to 6. If the version were
  // ignored, the lookup of 5 in group 1 at the end would succeed.
  b.Begin("APFO", 3).U32(1).U32(1).U32(1).U32(5).U32(6).End();  // a version this engine does not know
  b.EndMarker();
  // Both blocks are turned down, yet the file as a whole still counts as dispatched.
  EXPECT_TRUE(Dispatch(b.Take()));
  EXPECT_TRUE(LogHas("pair count larger than the chunk"));
  uint32_t to = 0;
  EXPECT_FALSE(NestedIdMap_Lookup(&FxAssetStore_Get(kFxStoreEmitter)->remapTables, 1, 5, &to));
}

// ---- frame lookups --------------------------------------------------------------

struct FrameFixture {
  explicit FrameFixture(std::initializer_list<float> starts) {
    // Reserving provides room but leaves frameCount at 0; the loop then raises it with each frame
    // stored.
    FrameTable_Reserve(&table, uint32_t(starts.size()));
    for (float s : starts) table.frames[table.frameCount++].startTime = s;
  }
  // The frame must point into this table. A null result has no index and has to be compared before
  // calling this.
  uint32_t Index(const TextureFrame* f) const { return uint32_t(f - table.frames); }
  FrameTable table;
};

// Start times are all zero because lookups by rate ignore them.
TEST(FrameTableTest, RateDrivenFramesLoopFromTheStartOffsetOrClamp) {
  FrameFixture f({0, 0, 0, 0});
  f.table.framesByRate = true;
  // The age is a fraction of the life, so 2 frames a second over 2 seconds give 4 frames per life.
  f.table.frameRate = 2.0f;  // with a 2 s life: frame e = trunc(age x 4)
  f.table.loopFrames = true;
  for (uint32_t s : {0u, 3u})
    for (uint32_t e = 0; e < 8; ++e)
      EXPECT_EQ(f.Index(FrameTable_Find(&f.table, (float(e) + 0.5f) / 4.0f, 2.0f, s)), (s + e) % 4) << s << "," << e;
  // Without looping the start offset has no effect: 0.3 * 4 = 1.2 gives frame 1 although the
  // offset is 3. An age of 2 would be frame 8 and stops at 3, and a negative age stops at 0.
  f.table.loopFrames = false;
  EXPECT_EQ(f.Index(FrameTable_Find(&f.table, 0.3f, 2.0f, 3)), 1u);
  EXPECT_EQ(f.Index(FrameTable_Find(&f.table, 2.0f, 2.0f, 0)), 3u) << "past the last frame it stays";
  EXPECT_EQ(f.Index(FrameTable_Find(&f.table, -1.0f, 2.0f, 0)), 0u);
  FrameTable empty;
  EXPECT_EQ(FrameTable_Find(&empty, 0.5f, 1.0f, 0), nullptr);
}

// A frame holds from its own start time, that time included, until the next one begins. Ages
// before the first start, such as 0, already show the first frame.
TEST(FrameTableTest, TimedFramesStartAtTheirStartTimes) {
  FrameFixture f({0.1f, 0.25f, 0.5f});
  const struct {
    float age;
    uint32_t frame;
  } cases[] = {{0.0f, 0}, {0.2f, 0}, {0.25f, 1}, {0.49f, 1}, {0.5f, 2}, {1.0f, 2}};
  for (const auto& c : cases) EXPECT_EQ(f.Index(FrameTable_Find(&f.table, c.age, 1.0f, 0)), c.frame) << c.age;
}

// The weight is the share of the first frame of the pair, the second gets the rest. Midway between
// two start times it is 0.5. Where both pointers name the same frame, as at ages 0 and 1, the
// weight makes no difference to the picture.
TEST(FrameTableTest, CrossfadePairsAndWeights) {
  FrameFixture timed({0.0f, 0.5f, 1.0f});
  const TextureFrame *a = nullptr, *b = nullptr;
  float w = -1.0f;
  const struct {
    float age;
    uint32_t a, b;
    float weight;
  } timedCases[] = {{0.25f, 0, 1, 0.5f}, {0.75f, 1, 2, 0.5f}, {1.0f, 2, 2, 0.0f}, {0.0f, 0, 0, 1.0f}};
  for (const auto& c : timedCases) {
    ASSERT_TRUE(FrameTable_FindPair(&timed.table, c.age, 1.0f, &a, &b, &w, 0));
    EXPECT_EQ(timed.Index(a), c.a) << c.age;
    EXPECT_EQ(timed.Index(b), c.b) << c.age;
    EXPECT_FLOAT_EQ(w, c.weight) << c.age;
  }

  FrameFixture rate({0, 0, 0});
  rate.table.framesByRate = true;
  rate.table.frameRate = 1.0f;
  ASSERT_TRUE(FrameTable_FindPair(&rate.table, 0.5f, 2.5f, &a, &b, &w, 0));  // x = 1.25
  EXPECT_EQ(rate.Index(a), 1u);
  EXPECT_EQ(rate.Index(b), 2u);
  // The position 0.5 * 2.5 = 1.25 is a quarter of the way from frame 1 to frame 2, which leaves
  // 0.75 for frame 1.
  EXPECT_FLOAT_EQ(w, 0.75f);
  ASSERT_TRUE(FrameTable_FindPair(&rate.table, 1.0f, 2.5f, &a, &b, &w, 0));  // x = 2.5: both clamp
  EXPECT_EQ(rate.Index(a), 2u);
  EXPECT_EQ(rate.Index(b), 2u);
  // A negative age stays inside the table.
  ASSERT_TRUE(FrameTable_FindPair(&rate.table, -1.0f, 2.5f, &a, &b, &w, 0));
  EXPECT_EQ(rate.Index(a), 0u);
  EXPECT_EQ(rate.Index(b), 0u);
  // With looping both indices wrap: (2 + 2) % 3 = 1 for the first and the following frame, 2, for
  // the second. The same age without looping held both at the last frame.
  rate.table.loopFrames = true;
  ASSERT_TRUE(FrameTable_FindPair(&rate.table, 1.0f, 2.5f, &a, &b, &w, 2));  // e = 2, offset 2
  EXPECT_EQ(rate.Index(a), 1u);
  EXPECT_EQ(rate.Index(b), 2u);
}

}  // namespace
