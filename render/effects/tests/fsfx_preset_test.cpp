// Full-screen effect presets and preset mixes: "FSX2" chunks loaded through
// the resource loader into the preset table, resource contexts, blending,
// and the mixes' activation, fading, exclusivity and order.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/files.h"
#include "entity/manager/entity_saved_state.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/streams/memory_stream.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "render/effects/fullscreen/fsfx_mix.h"
#include "render/effects/fullscreen/fsfx_preset.h"
#include "render/effects/render_effects.h"
#include "resources/chunk_dispatcher.h"
#include "resources/language_companion.h"
#include "resources/shared_files.h"
#include "resources/effects/fog_chunks.h"
#include "resources/resource_load.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_fsfx_presets.h"
#include "resources/services/render_effects_module.h"
#include "resources/services/render_effects_post_passes.h"
#include "tools/chunk_builder.h"
#include "tools/fsfx_preset_writer.h"
#include "tools/testsupport/test_roots.h"

namespace {

// Builds presets from descriptors, serialises them with the test writer and reads them back,
// either as chunk files through the resource loader or as bare bodies in a memory stream. A body
// must be entered with its length before it is read, as that length is what bounds the reader. The
// mix tests then name presets by id, so a preset has to be in the table before a mix can activate
// it. Activation only sets a target and a fade; the weight follows when the entry is advanced.
// Table, mixes and current context are global state, so the fixture clears them after each test.
FsfxPresetDesc Preset(uint32_t id, int32_t priority = 5, bool exclusive = true) {
  FsfxPresetDesc p;
  p.id = id;
  p.priority = priority;
  p.exclusive = exclusive;
  p.effects.push_back(FsfxEffectRecord_Floats(1, 1, {float(id), 0.0f}));
  return p;
}

// Presets straight into the table (the chunk handler's work) for the mix tests.
void AddPreset(const FsfxPresetDesc& desc) {
  // The stream reads straight from the local body vector, so the vector has to outlive the read.
  ChunkBuilder b;
  FsfxPresetWriter_Body(b, desc);
  const std::vector<uint8_t> body = b.Take();
  MemReadStream s(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&s, uint32_t(body.size()));
  // ASSERT_TRUE leaves this helper only: a refused preset marks the test failed, but the calling
  // test carries on.
  ASSERT_TRUE(FSFXChunk_Read(&s, desc.version));
}

class FsfxPresetTest : public RootedTest {
 protected:
  void SetUp() override {
    RenderEffects_Install();
    ResourceRegistry_SetCurrentContext(0);
  }
  // The loop asks for the first mix again after each destroy, so it ends only because a destroyed
  // mix leaves the list. Mixes go before the table, so none is left naming presets that are gone.
  void TearDown() override {
    while (FSFXPresetMix* m = FSFXPresetMix_First()) FSFXPresetMix_Destroy(m);
    FSFXPresetTable_Clear(FSFXPresetTable_Get());
    ResourceRegistry_SetCurrentContext(kNoResourceContext);
  }
};

// Two files share preset id 7 and are loaded under different contexts, so the test can tell whose
// contents win apart from who keeps the preset alive.
TEST_F(FsfxPresetTest, ChunksLoadThroughTheLoaderAndTheFirstOfAnIdWins) {
  ASSERT_TRUE(Files_SetWorkingFolder());
  ChunkDispatcher_Reset();
  Resource_SetLanguage(0);
  Resource_SetSharedSlots(-1, -1);
  FogChunks_InstallChunkHandlers();
  // File A: preset 7 at version 4 with a region, and preset 8 at version 1
  // (defaults for priority, exclusivity and region) holding an unknown type
  // between two known ones.
  FsfxPresetDesc a = Preset(7, 2, false);
  // Region slots 0 and 2 come back below as regionX and regionW.
  a.region[0] = 0.25f;
  a.region[2] = 0.5f;
  FsfxPresetDesc old = Preset(8);
  old.version = 1;
  old.priority = 1;  // not stored at version 1
  FsfxEffectRecord unknown = FsfxEffectRecord_Floats(3, 1, {1, 2, 3});
  old.effects.push_back(unknown);
  old.effects.push_back(FsfxEffectRecord_Floats(7, 1, {2.0f}));
  ChunkBuilder fa;
  fa.FileHeader();
  FsfxPresetWriter_Chunk(fa, a);
  FsfxPresetWriter_Chunk(fa, old);
  fa.EndMarker();
  ASSERT_TRUE(roots.WriteGameFile("Envs/A.pc", fa.Bytes().data(), fa.Size()));
  // File B: another preset 7 (priority 9), loaded under context 1.
  FsfxPresetDesc again = Preset(7, 9);
  ChunkBuilder fb;
  fb.FileHeader();
  FsfxPresetWriter_Chunk(fb, again);
  fb.EndMarker();
  ASSERT_TRUE(roots.WriteGameFile("Envs/B.pc", fb.Bytes().data(), fb.Size()));

  ResourceRegistry_SetCurrentContext(0);
  // The file was written with a forward slash; the loader is given the path with a backslash and
  // must find the same file.
  ASSERT_TRUE(Resource_LoadFile("Envs\\A.pc"));
  // The context current during a load is the one recorded as holding the file's presets, so it has
  // to be switched before the second load.
  ResourceRegistry_SetCurrentContext(1);
  ASSERT_TRUE(Resource_LoadFile("Envs\\B.pc"));
  // Neither the repeated id 7 nor the unknown effect type counts as a refused chunk.
  EXPECT_EQ(ChunkDispatcher_RefusedCount(ChunkTag("FSX2")), 0u);

  FSFXPreset* p7 = FSFX_FindPreset(7);
  ASSERT_NE(p7, nullptr);
  EXPECT_EQ(p7->priority, 2) << "the first loaded preset of an id stays";
  EXPECT_FALSE(p7->exclusive);
  EXPECT_EQ(p7->regionX, 0.25f);
  EXPECT_EQ(p7->regionW, 0.5f);
  // One bit per context: file A sets bit 0 and file B bit 1, giving 0x3. B's copy of the contents
  // is dropped, yet its context still holds the preset.
  EXPECT_EQ(FSFXPresetTable_ContextMask(7), 0x3u);
  FSFXPreset* p8 = FSFX_FindPreset(8);
  ASSERT_NE(p8, nullptr);
  // The 5 is the version 1 default; the descriptor's priority of 1 never reached the file.
  EXPECT_EQ(p8->priority, 5);
  EXPECT_TRUE(p8->exclusive);
  ASSERT_EQ(p8->effects.size(), 2u) << "the unknown type is left out";
  // Types 1, 3 and 7 were stored. Finding 7 at index 1 shows that the reader stepped over exactly
  // the unknown record's bytes, as otherwise the record after it would be misread.
  EXPECT_EQ(p8->effects[1]->GetTypeId(), 7u);
  EXPECT_EQ(FSFX_FindPreset(9), nullptr);

  // Releasing file A's context keeps 7 (B still holds it) and drops 8.
  ResourceRegistries_ReleaseContext(0);
  // The mask drops from 0x3 to 0x2, and the pointer is unchanged: the preset is kept as it is, not
  // rebuilt.
  EXPECT_EQ(FSFX_FindPreset(7), p7);
  EXPECT_EQ(FSFX_FindPreset(8), nullptr);
  ResourceRegistries_ReleaseContext(1);
  // With the last context bit gone the preset leaves the table, so p7 must not be read from here
  // on.
  EXPECT_EQ(FSFX_FindPreset(7), nullptr);
  Resource_CloseSharedFiles();
  ChunkDispatcher_Reset();
}

// Each case breaks one stored count or size and has an id of its own, so a preset left behind by
// one case cannot be mistaken for another's.
TEST_F(FsfxPresetTest, BadPayloadsAreRefusedAndLeaveTheTableAlone) {
  struct Case {
    const char* what;
    FsfxPresetDesc desc;
  };
  FsfxPresetDesc tooMany = Preset(21);
  tooMany.countOverride = true;
  // The body holds a single record, so a count of 1000 runs far past its end.
  tooMany.storedCount = 1000;
  FsfxPresetDesc negative = Preset(22);
  negative.countOverride = true;
  negative.storedCount = -2;
  FsfxPresetDesc overrun = Preset(23);
  // The record carries two floats, eight bytes, but claims only two, so reading it goes beyond its
  // stated size.
  overrun.effects[0].storedSize = 2;
  FsfxPresetDesc unknownPastEnd = Preset(24);
  FsfxEffectRecord big = FsfxEffectRecord_Floats(5, 1, {1});
  // Skipping an unknown type trusts no content but its size, so here that size, about a million
  // bytes, is what must be checked against the body.
  big.storedSize = 1 << 20;
  unknownPastEnd.effects.push_back(big);
  const Case cases[] = {{"count past the chunk", tooMany},
                        {"negative count", negative},
                        {"record reads past its size", overrun},
                        {"unknown record skips past the chunk", unknownPastEnd}};
  for (const Case& c : cases) {
    ChunkBuilder b;
    FsfxPresetWriter_Body(b, c.desc);
    const std::vector<uint8_t> body = b.Take();
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    EXPECT_FALSE(RenderEffectsFsfxPresets_Get()->ReadFsfxPreset(&s, c.desc.version)) << c.what;
    EXPECT_EQ(FSFX_FindPreset(c.desc.id), nullptr) << c.what;
  }
}

TEST_F(FsfxPresetTest, TheGameKindsLoadAmongTheEngineKinds) {
  FsfxPresetDesc desc = Preset(31);
  // The named texture does not resolve, which leaves the slot at -1 without refusing the preset.
  desc.effects.push_back(FsfxEffectRecord_GameTexture(0, 2, "textures\\none"));
  desc.effects.push_back(FsfxEffectRecord_GameSwitch(1, 0));
  desc.effects.push_back(FsfxEffectRecord_Floats(7, 1, {1.4f}));
  AddPreset(desc);
  const FSFXPreset* p = FSFX_FindPreset(31);
  ASSERT_NE(p, nullptr);
  // Three records were added to the one that Preset() always puts in, hence four.
  ASSERT_EQ(p->effects.size(), 4u);
  const auto* t = FSFXEffect_As<FSFXGameTexture>(FSFXPreset_FindEffect(p, 1000));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetTextureSlot(), -1);
  EXPECT_EQ(t->extra, 2u);
  const auto* w = FSFXEffect_As<FSFXGameSwitch>(FSFXPreset_FindEffect(p, 1001));
  ASSERT_NE(w, nullptr);
  // The record's arguments 1 and 0 land in switch1 and switch2 in that order.
  EXPECT_TRUE(w->switch1);
  EXPECT_FALSE(w->switch2);
  EXPECT_EQ(FSFXEffect_As<FSFXGamma>(FSFXPreset_FindEffect(p, 7))->v[0], 1.4f);
}

// The fuzz seeds are whole presets that reach the game's kinds.
TEST_F(FsfxPresetTest, FuzzSeedsLoadWholeWithBothGameKinds) {
  for (const std::vector<uint8_t>& seed : FsfxPresetWriter_FuzzSeeds()) {
    ASSERT_GE(seed.size(), 2u);
    // A seed is one version byte followed by the preset body, so the stream starts one byte in and
    // the version is passed separately.
    MemReadStream s(seed.data() + 1, uint32_t(seed.size() - 1));
    ChunkReader_EnterBody(&s, uint32_t(seed.size() - 1));
    // This preset is created by hand, not through the chunk handler, so the test has to destroy
    // it.
    FSFXPreset* p = FSFXPreset_Create();
    EXPECT_TRUE(FSFXPreset_Load(p, &s, seed[0])) << int(seed[0]);
    // Nothing left over means the seed's counts and sizes add up to exactly its length.
    EXPECT_EQ(ChunkReader_BytesLeft(&s), 0u);
    const auto* t = FSFXEffect_As<FSFXGameTexture>(FSFXPreset_FindEffect(p, 1000));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->extra, 3u);
    EXPECT_NE(FSFXPreset_FindEffect(p, 1001), nullptr);
    FSFXPreset_Destroy(p);
  }
}

TEST_F(FsfxPresetTest, BlendMixesRegionsAndSameTypeEffects) {
  // The cutscene's three presets: A, B and the blend target, read through
  // the service as a cutscene event reads them.
  auto load = [](const FsfxPresetDesc& desc) {
    ChunkBuilder b;
    FsfxPresetWriter_Body(b, desc);
    std::vector<uint8_t> body = b.Take();
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    // The caller owns the loaded preset and hands it back through FsfxPreset_Destroy.
    return static_cast<FSFXPreset*>(RenderEffectsFsfxPresets_Get()->FsfxPreset_Load(&s, desc.version));
  };
  FsfxPresetDesc sa = Preset(1), sb = Preset(2), sout = Preset(3);
  sa.effects = {FsfxEffectRecord_Floats(1, 1, {0, 0}), FsfxEffectRecord_Floats(7, 1, {1.0f})};
  sb.effects = {FsfxEffectRecord_Floats(1, 1, {40, 80}), FsfxEffectRecord_Floats(9, 1, {0, 0, 0, 0})};
  // The target lists its effects in another order than A and B, so a blend that paired them by
  // position instead of type would fail.
  sout.effects = {FsfxEffectRecord_Floats(7, 1, {5.0f}), FsfxEffectRecord_Floats(1, 1, {9, 9})};
  sb.region[0] = 0.5f;
  FSFXPreset* a = load(sa);
  FSFXPreset* b = load(sb);
  FSFXPreset* out = load(sout);
  ASSERT_TRUE(a && b && out);
  EXPECT_TRUE(RenderEffectsFsfxPresets_Get()->FsfxPreset_HasParameters(b));
  // At 0.25 the result is a quarter of the way from A to B: region x goes from 0 to 0.5 and gives
  // 0.125, brightness 0 to 40 gives 10, contrast 0 to 80 gives 20. The target's own 9s are
  // overwritten.
  RenderEffectsFsfxPresets_Get()->FsfxPreset_Blend(a, b, 0.25f, out);
  EXPECT_FLOAT_EQ(out->regionX, 0.125f);
  const auto* bc = FSFXEffect_As<FSFXBrightnessContrast>(FSFXPreset_FindEffect(out, 1));
  EXPECT_FLOAT_EQ(bc->v[kBcBrightness], 10.0f);
  EXPECT_FLOAT_EQ(bc->v[kBcContrast], 20.0f);
  // Gamma exists in A only: out's gamma keeps its own value.
  EXPECT_EQ(FSFXEffect_As<FSFXGamma>(FSFXPreset_FindEffect(out, 7))->v[0], 5.0f);
  // The cutscene's override: a destroyed preset is no longer held.
  RenderEffectsFsfxPresets_Get()->Fsfx_SetOverride(out, 0.5f);
  EXPECT_EQ(RenderEffectsFsfxPresets_Get()->Fsfx_Override(), out);
  // Destroying a preset also clears the override if it points there, so the service never hands
  // out a dead pointer.
  for (FSFXPreset* p : {a, b, out}) RenderEffectsFsfxPresets_Get()->FsfxPreset_Destroy(p);
  EXPECT_EQ(RenderEffectsFsfxPresets_Get()->Fsfx_Override(), nullptr);
  // An empty stream reads no preset.
  MemReadStream empty(nullptr, 0);
  ChunkReader_EnterBody(&empty, 0);
  EXPECT_EQ(RenderEffectsFsfxPresets_Get()->FsfxPreset_Load(&empty, 4), nullptr);
}

TEST_F(FsfxPresetTest, ActivationFadesOverTheEnvelope) {
  AddPreset(Preset(11));
  FSFXPresetMix* mix = FSFXPresetMix_Create(kFsfxGameMixKey);
  ASSERT_NE(mix, nullptr);
  EXPECT_EQ(FSFXPresetMix_Create(kFsfxGameMixKey), nullptr) << "keys are unique";

  // Fade 0: the target is current after one advance.
  EXPECT_EQ(FSFXPresetMix_Activate(mix, 11, 0.8f, 0.0f), 0.0f);
  FSFXMixEntry* e = FSFXPresetMix_FindEntry(mix, 11);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->weight, 0.0f) << "the weight moves only when advanced";
  FSFXMixEntry_Advance(e, 0.016f);
  EXPECT_EQ(e->weight, 0.8f);

  // Fade 0.5 s in frames of 0.125 s from 0.8 to 0.0: 25, 50, 75 %, 75 %
  // again as the envelope finishes, then the target.
  EXPECT_EQ(FSFXPresetMix_Activate(mix, 11, 0.0f, 0.5f), 0.8f) << "the weight before the call";
  // A quarter of the fade passes per frame: 0.8 * 0.75 = 0.6, then 0.4 and 0.2. The sixth value
  // shows that a finished entry stays at its target. Steps of 0.125 are exact in binary, so their
  // sum reaches 0.5 without rounding error.
  const float expected[] = {0.6f, 0.4f, 0.2f, 0.2f, 0.0f, 0.0f};
  for (float w : expected) {
    FSFXMixEntry_Advance(e, 0.125f);
    EXPECT_NEAR(e->weight, w, 1e-6f);
  }
  EXPECT_EQ(FSFXPresetMix_Activate(mix, 99, 1.0f, 0.0f), 0.0f) << "an unknown preset";
  // Activating an id that is not in the table makes no entry either.
  EXPECT_EQ(FSFXPresetMix_FindEntry(mix, 99), nullptr);
}

// Presets 31 and 32 are exclusive and 33 is not, so activating 32 has to touch 31 and leave 33.
TEST_F(FsfxPresetTest, ExclusivePresetsSilenceEachOtherAtOnce) {
  AddPreset(Preset(31));
  AddPreset(Preset(32));
  AddPreset(Preset(33, 5, false));
  FSFXPresetMix* mix = FSFXPresetMix_Create(kFsfxEngineMixKey);
  for (uint32_t id : {31u, 33u}) FSFXPresetMix_Activate(mix, id, 0.7f, 0.0f);
  // Even with a fade of 0 the weights stay at 0 until this advance.
  for (uint32_t id : {31u, 33u}) FSFXMixEntry_Advance(FSFXPresetMix_FindEntry(mix, id), 0.1f);
  // Weight 0 silences nobody.
  FSFXPresetMix_Activate(mix, 32, 0.0f, 0.0f);
  EXPECT_EQ(FSFXPresetMix_FindEntry(mix, 31)->weight, 0.7f);
  // Nothing is advanced after this call, so the silencing seen below happens inside the
  // activation, although 32 itself has two seconds of fade ahead.
  FSFXPresetMix_Activate(mix, 32, 1.0f, 2.0f);
  const FSFXMixEntry* a = FSFXPresetMix_FindEntry(mix, 31);
  EXPECT_EQ(a->weight, 0.0f) << "dropped without a fade";
  // The target has to drop along with the weight, or later advances would raise the entry again.
  EXPECT_EQ(a->endWeight, 0.0f);
  EXPECT_EQ(FSFXPresetMix_FindEntry(mix, 33)->weight, 0.7f) << "a non-exclusive preset keeps its weight";
}

TEST_F(FsfxPresetTest, TheGameMixAnswersTheServiceCalls) {
  AddPreset(Preset(41));
  FsfxPresetDesc corner = Preset(42);
  // The region is clipped to the unit square: width 0.5 from x 0.8 is cut to 1 - 0.8 = 0.2, and y
  // 1.5 becomes 1, which leaves no height.
  corner.region[0] = 0.8f;
  corner.region[2] = 0.5f;
  corner.region[1] = 1.5f;
  AddPreset(corner);
  RenderEffectsFsfxPresets* fx = RenderEffectsFsfxPresets_Get();
  EXPECT_FALSE(fx->FSFXPresetMix_Exists());
  ASSERT_TRUE(fx->FSFXPresetMix_Create(kFsfxGameMixKey));
  EXPECT_TRUE(fx->FSFXPresetMix_Exists());
  FSFXPresetMix* game = FSFXPresetMix_Find(kFsfxGameMixKey);
  // The service call names no mix; the entry turns up in the one with the game key.
  fx->FSFXPresetMix_Activate(42, 1.0f, 0.0f);
  FSFXPresetMix_AdvanceAll(game);
  const FSFXMixEntry* e = FSFXPresetMix_FindEntry(game, 42);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->weight, 1.0f);
  EXPECT_FLOAT_EQ(e->regionW, 0.2f) << "x 0.8 and w 0.5 give a width of 0.2";
  EXPECT_EQ(e->regionY, 1.0f);
  EXPECT_EQ(e->regionH, 0.0f);
  // Without a render device the frame draws nothing and copies nothing.
  FSFX_RenderMixes();
  EXPECT_EQ(RenderEffectsPostPasses_Get()->FSFX_CopySceneToPingPong(), nullptr);
  // Off: the entry is reset at once.
  fx->FSFXPresetMix_Remove(42);
  EXPECT_EQ(e->weight, 0.0f);
  EXPECT_FLOAT_EQ(e->regionW, 0.2f);
  RenderEffectsModule_Get()->KillCamMarker_Set(0xd58c1fb1u);
  EXPECT_EQ(KillCamMarker_Get(), 0xd58c1fb1u);
  // The marker is global, so it is put back to 0 for later tests.
  RenderEffectsModule_Get()->KillCamMarker_Set(0);
  // The engine reset clears the engine mix only.
  FSFXPresetMix* engine = FSFXPresetMix_Create(kFsfxEngineMixKey);
  FSFXPresetMix_Activate(engine, 41, 1.0f, 0.0f);
  FSFX_Reset();
  // Unlike a removal through the service, the reset takes the entry itself away.
  EXPECT_EQ(FSFXPresetMix_FindEntry(engine, 41), nullptr);
  EXPECT_NE(FSFXPresetMix_FindEntry(game, 42), nullptr);
  // The game-state reset before a restore empties every mix.
  EntitySavedState_Services()->ClearScreenEffectMixes();
  EXPECT_EQ(FSFXPresetMix_FindEntry(game, 42), nullptr);
  fx->FSFXPresetMix_Destroy(kFsfxGameMixKey);
  EXPECT_FALSE(fx->FSFXPresetMix_Exists());
}

TEST_F(FsfxPresetTest, PresetsCompareByPriorityThenByAFixedOrder) {
  AddPreset(Preset(51, 3));
  AddPreset(Preset(52, 1));
  AddPreset(Preset(53, 3));
  EXPECT_LT(FSFX_ComparePresets(52, 51), 0);
  EXPECT_GT(FSFX_ComparePresets(51, 52), 0);
  // Presets 51 and 53 share priority 3. The test fixes only that a tie is broken and that swapping
  // the arguments flips the sign, as a stable draw order needs, not which of the two comes first.
  const int32_t tie = FSFX_ComparePresets(51, 53);
  EXPECT_NE(tie, 0);
  EXPECT_EQ(FSFX_ComparePresets(53, 51), -tie);
  EXPECT_EQ(FSFX_ComparePresets(51, 51), 0);
  EXPECT_EQ(FSFX_ComparePresets(51, 77), 0) << "a missing preset compares equal";
  std::vector<FSFXEffect*> effects;
  FSFX_CopyPresetEntries(&effects, 52);
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0], FSFX_FindPreset(52)->effects[0]) << "the preset's own objects";
  // The vector still holds one effect from the call before; a missing preset must empty it, not
  // leave the old contents.
  FSFX_CopyPresetEntries(&effects, 77);
  EXPECT_TRUE(effects.empty());
}

}  // namespace
