/*
 * Checks that the front end's vignette switch writes its strength and extents into a preset's
 * texture blend and fades that preset through the game mix. The fixture registers a preset under a
 * known id and creates the mix; the settings that name the preset are loaded separately, so a test
 * can leave them out. Enabling finds the preset through those settings, which is why they have to
 * be loaded before the call.
 */
#include <gtest/gtest.h>

#include "foundation/text/name_hash.h"
#include "frontend/controller/front_end.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "render/effects/fullscreen/fsfx_mix.h"
#include "render/effects/fullscreen/fsfx_preset.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"

namespace {

constexpr uint32_t kPreset = 0x5151u;
constexpr int32_t kGameMix = 999;

class VignetteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    preset = FSFXPreset_Create();
    preset->id = kPreset;
    preset->effects.push_back(FSFXEffect_Create(kFsfxTextureBlend));
    preset->effects.push_back(FSFXEffect_Create(kFsfxGamma));
    FSFXPresetTable_Add(FSFXPresetTable_Get(), kPreset, preset);
    mix = FSFXPresetMix_Create(kGameMix);
  }
  void TearDown() override {
    FSFXPresetMix_Destroy(mix);
    FSFXPresetTable_Clear(FSFXPresetTable_Get());
    Blueprints_ReleaseAll();
  }
  // "Photomode_Vignette" in the world-settings group naming the preset.
  void LoadSettings() {
    BlueprintWriterBlueprint group;
    group.key = 0xE3810363u;
    BlueprintWriterProperty& set = group.properties.emplace_back();
    // The name hash is the key of both the property and the set inside it; the set's single entry
    // holds the preset id as a hash value.
    set.key = set.set.key = NameHash_Compute("Photomode_Vignette");
    set.set.entries.push_back(AttribWriterEntry::Make(0x7A1617D9u, AttribWriterValue::Hash(kPreset)));
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {group});
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  }
  // The cast relies on SetUp pushing the texture blend first; the gamma effect sits at index 1.
  FSFXTextureBlend* Blend() { return static_cast<FSFXTextureBlend*>(preset->effects[0]); }
  FSFXPreset* preset = nullptr;
  FSFXPresetMix* mix = nullptr;
};

}  // namespace

// The preset's own texture-blend blocks take the vignette's strength and
// extents; the game mix fades it in on entering and out on leaving.
TEST_F(VignetteTest, PresetBlocksSetAndMixActivated) {
  LoadSettings();
  FrontEnd_EnableVignette();
  EXPECT_FLOAT_EQ(Blend()->blendAmount, 0.92f);
  EXPECT_FLOAT_EQ(Blend()->scaleX, 0.68f);
  EXPECT_FLOAT_EQ(Blend()->scaleY, 0.68f);
  const FSFXMixEntry* entry = FSFXPresetMix_FindEntry(mix, kPreset);
  ASSERT_NE(entry, nullptr);
  EXPECT_FLOAT_EQ(entry->endWeight, 1.0f);
  FrontEnd_DisableVignette();
  // Disabling keeps the entry in the mix and only turns its end weight to 0, so the lookup still
  // finds it.
  EXPECT_FLOAT_EQ(FSFXPresetMix_FindEntry(mix, kPreset)->endWeight, 0.0f);
}

// Without the settings nothing changes and nothing is activated.
TEST_F(VignetteTest, MissingSettingsChangeNothing) {
  FrontEnd_EnableVignette();
  // 1.0 is the blend amount the effect was created with, since SetUp never writes it.
  EXPECT_FLOAT_EQ(Blend()->blendAmount, 1.0f);
  EXPECT_EQ(FSFXPresetMix_FindEntry(mix, kPreset), nullptr);
}
