#include <cmath>
// Effect template chunks, their alias maps, and the fog, light-sample and
// screen-effect chunks.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/containers/resource_registry.h"
#include "resources/effects/fog_chunks.h"
#include "resources/effects/fx_templates.h"
#include "resources/tests/level_data_doubles.h"
#include "tools/chunk_builder.h"
#include "tools/effect_chunk_writer.h"

namespace {

using level_data_test::LevelDataTest;
using level_data_test::LogHas;
using level_data_test::File;

class FxTemplateTest : public LevelDataTest {};

TEST_F(FxTemplateTest, ParticleVersionsStoreTheirWords) {
  textures.slots["tex"] = 12;
  for (uint32_t v = 18; v <= 27; ++v) {
    SCOPED_TRACE(v);
    FxTemplateTables_Clear();
    FxptWriter p;
    p.version = v;
    p.id = 40 + v;
    if (v < 20) p.b = CurveWriter_Table(1, {0.5f, 0.75f});
    for (uint32_t i = 1; i <= 11; ++i) p.words[i] = 100 + i;
    p.flags = 0x10;
    p.texture.version = 1 + v % 3;
    p.texture.frames = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}};
    p.texture.flags[0] = 1;
    p.texture.flags[3] = 1;
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { FxptWriter_Write(b, p); })));
    const FxptTemplate* t = FxptTemplate_Find(p.id);
    ASSERT_NE(t, nullptr);
    for (uint32_t i = 1; i <= 11; ++i) EXPECT_EQ(t->words[i], 100 + i);
    EXPECT_EQ(t->flags, 0x10u);
    EXPECT_EQ(t->texture.slot, 12);
    ASSERT_EQ(t->texture.frames.count, 2u);
    EXPECT_EQ(t->texture.frames.items[1].last, 10u);
    EXPECT_TRUE(t->texture.flags[0]);
    EXPECT_EQ(t->texture.flags[3], p.texture.version >= 2);
    // Curve B: the x components of the two-component curve from version 20.
    ASSERT_EQ(t->b.sampleCount, v < 20 ? 2u : 1u);
    EXPECT_FLOAT_EQ(t->b.samples[0], 0.5f);
    EXPECT_EQ(t->c.sampleCount, 1u);
  }
}

TEST_F(FxTemplateTest, ParticleFlagFourMakesCurveCConstant) {
  FxptWriter p;
  p.flags = 4 | 1;
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { FxptWriter_Write(b, p); })));
  const FxptTemplate* t = FxptTemplate_Find(p.id);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->flags, 1u);
  ASSERT_EQ(t->c.sampleCount, 16u);
  EXPECT_FLOAT_EQ(Curve_Evaluate(&t->c, 0.0f), 1000.0f);
  EXPECT_FLOAT_EQ(Curve_Evaluate(&t->c, 1.0f), 1000.0f);
}

TEST_F(FxTemplateTest, DuplicateIdsAcrossContexts) {
  textures.slots["first"] = 1;
  textures.slots["second"] = 2;
  FxptWriter p1, p2;
  p1.id = p2.id = 9;
  p1.words[1] = 11;
  p2.words[1] = 22;
  p1.texture.name = "first";
  p2.texture.name = "second";
  FxstWriter s1, s2;
  s1.id = s2.id = 9;
  s1.words[1] = 11;
  s2.words[1] = 22;
  FxetWriter e1, e2;
  e1.id = e2.id = 9;
  e1.words[1] = 11;
  e2.words[1] = 22;
  ResourceRegistry_SetCurrentContext(1);
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) {
    FxptWriter_Write(b, p1);
    FxstWriter_Write(b, s1);
    FxetWriter_Write(b, e1);
  })));
  ResourceRegistry_SetCurrentContext(4);
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) {
    FxptWriter_Write(b, p2);
    FxstWriter_Write(b, s2);
    FxetWriter_Write(b, e2);
  })));
  const FxptTemplate* p = FxptTemplate_Find(9);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->words[1], 11u);   // the first template stays
  EXPECT_EQ(p->texture.slot, 2);  // with the second one's texture
  EXPECT_EQ(FxstTemplate_Find(9)->words[1], 11u);
  EXPECT_EQ(EffectTemplate_Find(9)->words[1], 11u);
  for (FxTableKind k : {kFxTableParticle, kFxTableSpawn, kFxTableEffect})
    EXPECT_EQ(ResourceRegistry_OwnerMask(FxTemplateTable_Get(k)->registry, 9), (1u << 1) | (1u << 4)) << k;
}

TEST_F(FxTemplateTest, SpawnWordSixFromTheTemporaryCurve) {
  for (uint32_t v : {8u, 9u, 14u}) {
    FxTemplateTables_Clear();
    FxstWriter s;
    s.version = v;
    s.temporary = 0.25f;
    s.words[6] = 66;
    s.words[15] = 15;
    s.words[16] = 16;
    s.words[17] = 17;
    s.flags = 3;
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { FxstWriter_Write(b, s); })));
    const FxstTemplate* t = FxstTemplate_Find(1);
    ASSERT_NE(t, nullptr) << v;
    float w6;
    std::memcpy(&w6, &t->words[6], 4);
    if (v == 8) {
      EXPECT_EQ(t->words[6], 66u);
    } else {
      EXPECT_FLOAT_EQ(w6, 0.25f);
    }
    EXPECT_EQ(t->words[15], 15u);
    EXPECT_EQ(t->words[16], 16u);
    EXPECT_EQ(t->words[17], 17u);
    EXPECT_EQ(t->flags, 3u);
    EXPECT_FLOAT_EQ(t->c8.samples[0], 8.0f);
  }
}

TEST_F(FxTemplateTest, EffectVersionsAndEmitters) {
  for (uint32_t v : {19u, 20u, 21u}) {
    FxTemplateTables_Clear();
    FxetWriter e;
    e.version = v;
    e.words[8] = 88;
    e.words[7] = 77;
    e.flags = 0x21;
    e.skippedBlocks = 2;
    e.emitters = {{5, 1, "spine", 7, true}, {6, 3, "", 0, false}, {8, 4, "", 0, false}};
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { FxetWriter_Write(b, e); })));
    const EffectTemplate* t = EffectTemplate_Find(1);
    ASSERT_NE(t, nullptr) << v;
    EXPECT_EQ(t->words[8], v == 19 ? 0u : 88u);
    EXPECT_EQ(t->words[7], 77u);
    EXPECT_EQ(t->flags, 0x01u);  // bit 5 cleared
    ASSERT_EQ(t->emitterCount, 3u);
    EXPECT_STREQ(t->emitters[0].target.name, "spine");
    EXPECT_TRUE(t->emitters[0].flag);
    EXPECT_EQ(t->emitters[0].byte, 7u);
    EXPECT_EQ(t->emitters[1].target.values[2], 3u);
    EXPECT_EQ(t->emitters[2].first[0], 8u);
  }
}

TEST_F(FxTemplateTest, TrailTemplateAndTextureBlockOfVersionFour) {
  FxttWriter t;
  t.id = 3;
  t.flags = 0x55;
  t.texture.version = 4;
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { FxttWriter_Write(b, t); })));
  const FxttTemplate* r = FxttTemplate_Find(3);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->flags, 0x55u);
  EXPECT_EQ(r->texture.version, 4u);
  EXPECT_EQ(r->texture.slot, -1);
  EXPECT_EQ(r->wordD, 8u);
  EXPECT_EQ(r->wordsE[10], 110u);
}

TEST_F(FxTemplateTest, RefusedBodiesLeaveNothing) {
  FxptWriter p;
  p.version = 28;
  FxstWriter s;
  s.version = 7;
  FxetWriter hostile;
  hostile.storedEmitterCount = 0x7FFFFFFF;
  ChunkBuilder b;
  b.FileHeader();
  FxptWriter_Write(b, p);
  FxstWriter_Write(b, s);
  FxetWriter_Write(b, hostile);
  b.EndMarker();
  EXPECT_TRUE(Dispatch(b.Take()));
  EXPECT_EQ(FxptTemplate_Find(1), nullptr);
  EXPECT_EQ(FxstTemplate_Find(1), nullptr);
  EXPECT_EQ(EffectTemplate_Find(1), nullptr);
  EXPECT_TRUE(LogHas("emitter count larger than the chunk"));
}

TEST_F(FxTemplateTest, AliasGroupsKeepTheirFirstMapping) {
  FxstWriter s;
  s.id = 7;
  s.words[1] = 70;
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) {
    FxstWriter_Write(b, s);
    EffectAliasWriter_Write(b, 2, {{1, {{5, 7}, {5, 9}, {0, 3}}}, {2, {{6, 6}, {6, 4}}}}, {{1, {{2, 3}}}},
                            {{6, {{4, 8}}}});
  })));
  FxTemplateTable* spawn = FxTemplateTable_Get(kFxTableSpawn);
  uint32_t to = 0;
  ASSERT_TRUE(NestedIdMap_Lookup(&spawn->aliases, 1, 5, &to));
  EXPECT_EQ(to, 7u);
  EXPECT_FALSE(NestedIdMap_Lookup(&spawn->aliases, 1, 0, &to));
  // An id mapped to itself takes the later mapping.
  ASSERT_TRUE(NestedIdMap_Lookup(&spawn->aliases, 2, 6, &to));
  EXPECT_EQ(to, 4u);
  EXPECT_EQ(FxstTemplate_Find(5), nullptr);
  FxTemplateTable_SetAliasGroup(spawn, 1);
  ASSERT_NE(FxstTemplate_Find(5), nullptr);
  EXPECT_EQ(FxstTemplate_Find(5)->words[1], 70u);
  ASSERT_TRUE(NestedIdMap_Lookup(&FxTemplateTable_Get(kFxTableParticle)->aliases, 1, 2, &to));
  ASSERT_TRUE(NestedIdMap_Lookup(&FxTemplateTable_Get(kFxTableTrail)->aliases, 6, 4, &to));
  EXPECT_EQ(to, 8u);
}

TEST_F(FxTemplateTest, AliasBlocksAndRemapTablesRefuseHostileCounts) {
  ChunkBuilder b;
  b.FileHeader();
  IdMapWriterGroup g{1, {{1, 2}}, 0x10000000};
  FsfxRemapWriter_Write(b, {g});
  b.Begin("APFO", 3).U32(1).U32(1).U32(1).U32(5).U32(6).End();  // version 3: not for this engine
  b.EndMarker();
  EXPECT_TRUE(Dispatch(b.Take()));
  EXPECT_TRUE(LogHas("pair count larger than the chunk"));
  uint32_t to = 0;
  EXPECT_FALSE(NestedIdMap_Lookup(&FxTemplateTable_Get(kFxTableSpawn)->aliases, 1, 5, &to));
}

TEST_F(FxTemplateTest, RemapKeepsOldMappingsAndIgnoresKeyZero) {
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) {
    FsfxRemapWriter_Write(b, {{3, {{10, 11}, {0, 12}}}});
    FsfxRemapWriter_Write(b, {{3, {{10, 13}, {14, 15}}}});
  })));
  uint32_t v = 0;
  ASSERT_TRUE(NestedIdMap_Lookup(FsfxPresetRemap(), 3, 10, &v));
  EXPECT_EQ(v, 11u);
  EXPECT_FALSE(NestedIdMap_Lookup(FsfxPresetRemap(), 3, 0, &v));
  ASSERT_TRUE(NestedIdMap_Lookup(FsfxPresetRemap(), 3, 14, &v));
  EXPECT_EQ(v, 15u);
}

// ---- fog, light samples, presets --------------------------------------------

TEST_F(FxTemplateTest, FogValuesAndPackedColour) {
  const float values[10] = {1.5f, -0.2f, 0.5f, 0, 10.0f, 10.0f, 3.0f, 2.0f, 7.0f, 8.0f};
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { FogWriter_Write(b, 1, 3, values); })));
  const FogSettings& f = render.lastFog;
  EXPECT_EQ(render.fogUploads, 6);
  EXPECT_TRUE(render.lastFogEnabled);
  EXPECT_EQ(f.packedColour, 0x00FF007Fu);
  EXPECT_FLOAT_EQ(f.rcpRange, 1.0f);  // start = end
  EXPECT_FLOAT_EQ(f.maxDensity, 3.0f);
  EXPECT_FLOAT_EQ(f.factor, 1.0f);
  for (const FogSettings* fog : {CurrentFog(), LevelFog()}) {
    EXPECT_TRUE(fog->useCurve);
    EXPECT_NE(fog->curve, nullptr);
    EXPECT_FLOAT_EQ(fog->curveMidValue, 8.0f);
  }
  EXPECT_EQ(LevelFog()->packedColour, 0x00FF007Fu);
  Fog_SetStart(10.0f);
  Fog_SetEnd(30.0f);
  EXPECT_FLOAT_EQ(LevelFog()->rcpRange, 0.05f);
  // A NaN channel from a file packs as 0.
  const float nanRed[3] = {std::nanf(""), 1.0f, 0.0f};
  EXPECT_EQ(Fog_PackColour(nanRed), 0x0000FF00u);
}

TEST_F(FxTemplateTest, FogOtherVersionsOnlySwitch) {
  const float values[10] = {};
  CurrentFog()->start = 4.0f;
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { FogWriter_Write(b, 2, 2, values); })));
  EXPECT_FALSE(Fog_LevelEnabled());
  EXPECT_TRUE(CurrentFog()->useCurve);
  EXPECT_FLOAT_EQ(CurrentFog()->start, 4.0f);
  EXPECT_EQ(render.fogUploads, 2);
}

TEST_F(FxTemplateTest, LightSampleTable) {
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { LightSampleWriter_Write(b, 3, 2, 3); })));
  ASSERT_EQ(LightSamples_Count(), 3u);
  EXPECT_FLOAT_EQ(LightSamples_Nodes()[2].values[1], 2.0f + 1.0f / 16.0f);
  // Version 4, no flags bit 1, and a count past the chunk keep the table.
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) {
    LightSampleWriter_Write(b, 4, 2, 1);
    LightSampleWriter_Write(b, 2, 0, 1);
    LightSampleWriter_Write(b, 2, 2, 1, 0x04444444);
  })));
  EXPECT_EQ(LightSamples_Count(), 3u);
  EXPECT_TRUE(LogHas("node count larger than the chunk"));
}

TEST_F(FxTemplateTest, ScreenEffectPresetsGoToTheEffectService) {
  effects.extraBytes = 1;  // the body ends off a 4-byte boundary
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) {
    FsfxPresetWriter_Write(b, 1, {5, 0, 0, 0, 9, 0, 0, 0});
  })));
  EXPECT_EQ(effects.presets, (std::set<uint32_t>{5}));
  EffectService_Set(nullptr);
  bool ok = false;
  EXPECT_FALSE(Handle(File([&](ChunkBuilder& b) { FsfxPresetWriter_Write(b, 1, {6, 0, 0, 0}); }),
                      &FSFXPresetChunk_Load, &ok));
  EXPECT_TRUE(ok);
}

}  // namespace
