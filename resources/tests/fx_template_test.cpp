/*
 * Builds small chunk files in memory, sends them through the chunk dispatcher and checks the
 * tables, fog records and service calls they leave behind. The writers from the tools produce the
 * bytes, and the render and effects doubles record what reaches the services. The remap and
 * light-sample tests load more than one chunk, since what matters there is which earlier entries
 * survive a later one.
 */
#include <cmath>
// The screen-effect remap tables, and the fog, light-sample and screen-effect
// chunks (the effect records have effect_records_test.cpp).
#include <gtest/gtest.h>

#include <functional>

#include "foundation/containers/resource_registry.h"
#include "resources/effects/fog_chunks.h"
#include "resources/effects/fx_templates.h"
#include "resources/tests/level_data_doubles.h"
#include "tools/chunk_builder.h"
#include "tools/effect_chunk_writer.h"
#include "resources/services/render_effects_answers.h"

namespace {

using level_data_test::LevelDataTest;
using level_data_test::LogHas;
using level_data_test::File;

class FxTemplateTest : public LevelDataTest {};

TEST_F(FxTemplateTest, RemapKeepsOldMappingsAndIgnoresKeyZero) {
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) {
    // Both chunks use outer id 3, so the second merges into the map of the first: 10 stays at 11
    // and only 14 is added.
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
  // The colour channels come first, then start and end, both 10; the last value, 8, is the curve's
  // middle value. Red 1.5 and green -0.2 lie outside 0 to 1 and pack as FF and 00.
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
  // 1 / (30 - 10): the setters recompute the reciprocal for the level fog too.
  EXPECT_FLOAT_EQ(LevelFog()->rcpRange, 0.05f);
  // A NaN channel from a file packs as 0.
  const float nanRed[3] = {std::nanf(""), 1.0f, 0.0f};
  EXPECT_EQ(Fog_PackColour(nanRed), 0x0000FF00u);
}

TEST_F(FxTemplateTest, FogOtherVersionsOnlySwitch) {
  // With zeros in the chunk, a start still at 4.0 shows that the values were not taken. Flags 2,
  // against 3 in the test above, leaves the fog off but the curve on.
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
  // Node 2, value 1 is expected as 2 + 1/16 = 2.0625, so a slip in either index shows.
  EXPECT_FLOAT_EQ(LightSamples_Nodes()[2].values[1], 2.0f + 1.0f / 16.0f);
  // Version 4, no flags bit 1, and a count past the chunk keep the table.
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) {
    LightSampleWriter_Write(b, 4, 2, 1);
    LightSampleWriter_Write(b, 2, 0, 1);
    LightSampleWriter_Write(b, 2, 2, 1, 0x04444444);
  })));
  // The dispatch still succeeded: a refused table is skipped and does not stop the load.
  EXPECT_EQ(LightSamples_Count(), 3u);
  EXPECT_TRUE(LogHas("node count larger than the chunk"));
}

TEST_F(FxTemplateTest, ScreenEffectPresetsGoToTheEffectService) {
  effects.extraBytes = 1;  // the body ends off a 4-byte boundary
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) {
    // The first body word, 5 with its low byte first, is the id the service records.
    FsfxPresetWriter_Write(b, 1, {5, 0, 0, 0, 9, 0, 0, 0});
  })));
  EXPECT_EQ(effects.presets, (std::set<uint32_t>{5}));
  RenderEffectsAnswers_Install(nullptr);
  bool ok = false;
  // With no effect service installed the call reports false, yet ok, which starts false, has to
  // come out true.
  EXPECT_FALSE(Handle(File([&](ChunkBuilder& b) { FsfxPresetWriter_Write(b, 1, {6, 0, 0, 0}); }),
                      &FSFXPresetChunk_Load, &ok));
  EXPECT_TRUE(ok);
}

}  // namespace
