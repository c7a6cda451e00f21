/*
 * Builds small chunk files in memory, runs them through the chunk dispatcher and checks the global
 * state the handlers leave behind: the asset registry, the decal tables, the font table, the sky
 * state and the registered interface animations. A test fills a writer struct, AssetFile wraps the
 * chunks in a file, and AssetDispatch feeds that file to the installed handlers. Because the state
 * is global, several files sent within one test act on the same tables, and the fixture empties
 * them around each test. Services the loaders call out to are replaced by small doubles that
 * record what they were asked. The version cases share one pattern: the writer is given values
 * that differ from the defaults, so a field a version does not store shows up as its default.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/containers/avl_map.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"
#include "foundation/text/name_hash.h"
#include "resources/assets/asset_chunks_init.h"
#include "resources/assets/asset_registry.h"
#include "resources/assets/decal_chunks.h"
#include "resources/chunk_dispatcher.h"
#include "resources/fonts/font_chunks.h"
#include "resources/interface/interface_anim_chunk.h"
#include "resources/sky/sky_chunks.h"
#include "tools/asset_chunk_writer.h"
#include "resources/services/texture_service.h"
#include "tools/chunk_builder.h"

namespace {

// Runs a chunk file through the dispatcher.
void AssetDispatch(const std::vector<uint8_t>& file) {
  // The file header has to be consumed first, since dispatching starts at a chunk tag. A failed
  // ASSERT returns from this helper only, so the calling test goes on and fails on its own checks.
  MemReadStream s(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  // One chunk is handled per pass. The loop has no other exit than a false result, which is why
  // AssetFile closes each file with an end marker.
  while (Chunk_Dispatch(&s, -1)) {
  }
}

// The callable adds the chunks between the header and the end marker, so a test can put several
// chunks in one file and check that a later one builds on an earlier one, such as a start point
// after its model.
template <class F>
std::vector<uint8_t> AssetFile(F&& body) {
  ChunkBuilder b;
  b.FileHeader();
  body(b);
  b.EndMarker();
  return b.Take();
}

// Keeps the tests independent of their order: counts such as "1 entry" or "font index 1" hold only
// when the tables start empty.
class AssetChunks : public ::testing::Test {
 protected:
  // The reset comes before the install, because it would otherwise drop the handlers just
  // registered.
  void SetUp() override {
    ChunkDispatcher_Reset();
    AssetChunks_InstallHandlers();
    // Many tests feed chunks that are meant to be refused, so log lines are swallowed rather than
    // printed.
    LogHook_Install([](const char*) {});
    AssetRegistry_Clear();
    Fonts_ReleaseAll();
    Decals_FreeTables();
    SkyState_Reset();
  }
  // The service doubles are locals of the test bodies, so their pointers are replaced by null here
  // before another test can reach them.
  void TearDown() override {
    AssetRegistry_Clear();
    Fonts_ReleaseAll();
    Decals_FreeTables();
    DecalServices_Install(nullptr);
    TextureStreamingService_Install(nullptr);
    InterfaceAnimServices_Install(nullptr);
    ChunkDispatcher_Reset();
    LogHook_Install(nullptr);
  }
};

// A quarter turn, chosen because it is not symmetric: a transposed read would swap the 1 at index
// 1 with the -1 at index 3. Its zero diagonal start also tells it apart from the identity a fresh
// entry holds.
const float kAssetRot[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};

// Only x varies, so it identifies the point in the checks. The version decides which of index and
// extra value take effect; see StartPointVersionsAndBounds.
void AssetPoint(ChunkBuilder& b, uint32_t version, uint32_t index, float x) {
  const float pos[3] = {x, 2.0f, 3.0f};
  AssetWriter_StartPoint(b, version, kAssetRot, pos, index, 7.5f);
}

// ---- asset registry and start points ----------------------------------------

TEST_F(AssetChunks, ModelPathsFoldCaseAndSlashes) {
  // The two paths differ in slashes and in letter case, so a single entry proves that both are
  // folded before the lookup.
  AssetDispatch(AssetFile([](ChunkBuilder& b) {
    AssetWriter_Model(b, "Envs\\Farm\\Barn");
    AssetWriter_Model(b, "envs/FARM/barn");
  }));
  EXPECT_EQ(AssetRegistry_Count(), 1u);
  AssetEntry* e = AssetRegistry_Current();
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(String_Text(&e->name), "envs/FARM/barn") << "the later spelling";
  // The hash folds the same way as the path lookup, so a third spelling reaches the same entry.
  EXPECT_EQ(AssetRegistry_Find(NameHash_Compute("ENVS/farm/BARN")), e);

  // Sent as a second file: the first entry survives between files, which makes the count 2.
  AssetDispatch(AssetFile([](ChunkBuilder& b) { AssetWriter_Model(b, "Envs\\Town"); }));
  EXPECT_EQ(AssetRegistry_Count(), 2u);
  EXPECT_STREQ(String_Text(&AssetRegistry_Current()->name), "Envs\\Town") << "the last EMOD is current";

  // Clearing must also drop the current entry, or later start points would be added to a freed
  // one.
  AssetRegistry_Clear();
  EXPECT_EQ(AssetRegistry_Current(), nullptr);
  EXPECT_EQ(AssetRegistry_Count(), 0u);
}

// Creating an entry directly differs from loading a model chunk: the chunk makes its entry
// current, while this call does so only when there is no current entry.
TEST_F(AssetChunks, FirstEntryBecomesCurrentOnlyWhenNoneIs) {
  AssetEntry* a = AssetRegistry_GetOrCreate("a");
  EXPECT_EQ(AssetRegistry_Current(), a);
  AssetRegistry_GetOrCreate("b");
  EXPECT_EQ(AssetRegistry_Current(), a);
}

// A snapshot of the map blocks insertion for as long as it is held, so a walk does not see the
// tree change under it. Lookups keep working.
TEST_F(AssetChunks, NoNewEntryWhileTheRegistryIsWalked) {
  AssetEntry* a = AssetRegistry_GetOrCreate("a");
  AvlMapSnapshot walk;
  AvlMapSnapshot_Take(&walk, AssetRegistry_Map());
  // The chunk names an unknown model, so it would need an insertion. Nothing is added and the
  // current entry does not change.
  AssetDispatch(AssetFile([](ChunkBuilder& b) { AssetWriter_Model(b, "b"); }));
  EXPECT_EQ(AssetRegistry_Current(), a) << "the current entry stays";
  EXPECT_EQ(AssetRegistry_Count(), 1u);
  // "A" folds to the existing "a", so no insertion is needed and the chunk succeeds during the
  // walk.
  AssetDispatch(AssetFile([](ChunkBuilder& b) { AssetWriter_Model(b, "A"); }));
  EXPECT_EQ(AssetRegistry_Current(), a) << "an existing entry is still found";
  // After the release, the same name that was turned down above can be created.
  AvlMapSnapshot_Release(&walk);
  EXPECT_NE(AssetRegistry_GetOrCreate("b"), nullptr);
}

TEST_F(AssetChunks, StartPointsGrowWithoutLosingEntries) {
  // The orders cover three ways to reach a count of 4. {3, 1} grows once and then fills a gap, {1,
  // 3} has to carry entry 1 over when the array grows, and {0, 1, 2, 3} leaves no gap.
  struct Case {
    std::vector<uint32_t> indexes;
  } cases[] = {{{3, 1}}, {{1, 3}}, {{0, 1, 2, 3}}};
  for (const Case& c : cases) {
    AssetRegistry_Clear();
    AssetDispatch(AssetFile([&](ChunkBuilder& b) {
      AssetWriter_Model(b, "Envs\\Farm");
      // The x value encodes the index, for example 13 for index 3, so an entry that was lost or
      // moved on growth is noticed.
      for (uint32_t i : c.indexes) AssetPoint(b, 3, i, 10.0f + float(i));
    }));
    AssetEntry* e = AssetRegistry_Current();
    ASSERT_NE(e, nullptr);
    // The count is the highest index plus one, whatever the order of arrival or the number of
    // points written.
    ASSERT_EQ(e->startPointCount, 4);
    for (uint32_t i : c.indexes) {
      const StartPoint* p = AssetEntry_StartPoint(e, i);
      EXPECT_EQ(p->position[0], 10.0f + float(i)) << "index " << i << " kept";
      EXPECT_EQ(p->position[1], 2.0f);
      EXPECT_EQ(p->rotation[1], 1.0f) << "rotation comes first in the header";
      EXPECT_EQ(p->rotation[3], -1.0f);
      EXPECT_EQ(p->extra, 7.5f);
    }
    if (c.indexes.size() == 2) {
      // Picks a gap: entry 0 for {3, 1} and entry 2 for {1, 3}. The list of four has none, hence
      // the size check.
      const StartPoint* untouched = AssetEntry_StartPoint(e, c.indexes[0] == 3 ? 0 : 2);
      EXPECT_EQ(untouched->position[1], -0.2f) << "a new entry starts at (0, -0.2, 0)";
      // Identity rotation. The written rotation has 0 at indexes 0 and 4, so a 1 in both places
      // can only come from the defaults.
      EXPECT_EQ(untouched->rotation[0], 1.0f);
      EXPECT_EQ(untouched->rotation[4], 1.0f);
      EXPECT_EQ(untouched->extra, 0.0f);
    }
  }
}

// The writer is handed an index and the extra value 7.5 for each version; the checks show which of
// them reach the entry.
TEST_F(AssetChunks, StartPointVersionsAndBounds) {
  AssetDispatch(AssetFile([](ChunkBuilder& b) {
    AssetWriter_Model(b, "x");
    AssetPoint(b, 1, 5, 1.0f);  // version 1 stores no index: entry 0
    AssetPoint(b, 2, 1, 2.0f);  // version 2: no extra value
    // One past the largest accepted index. The point is dropped, so the count below stays at 2
    // instead of growing to cover it.
    AssetPoint(b, 3, kStartPointMaxIndex + 1, 3.0f);
  }));
  AssetEntry* e = AssetRegistry_Current();
  // Entry 0 comes from the version 1 point, whose index 5 was not stored, and entry 1 from the
  // version 2 point.
  ASSERT_EQ(e->startPointCount, 2);
  EXPECT_EQ(e->startPoints[0].position[0], 1.0f);
  EXPECT_EQ(e->startPoints[0].extra, 0.0f);
  EXPECT_EQ(e->startPoints[1].position[0], 2.0f);
  EXPECT_EQ(e->startPoints[1].extra, 0.0f);

  // Clearing removes the current entry as well, so this file has a point but no model for it to
  // belong to.
  AssetRegistry_Clear();
  AssetDispatch(AssetFile([](ChunkBuilder& b) { AssetPoint(b, 3, 0, 1.0f); }));
  EXPECT_EQ(AssetRegistry_Count(), 0u) << "no entry is current: the point is ignored";
}

// ---- decals -------------------------------------------------------------------

class DecalRebuildCounter : public DecalServices {
 public:
  // Counts how often the loader asks for the derived tables to be rebuilt: once for an accepted
  // chunk and not at all for a refused one.
  int rebuilds = 0;
  void RebuildTables() override { ++rebuilds; }
};

// The same two types and one set are written in five versions. Each chunk replaces the tables
// rather than adding to them, so the counts stay at 2 and 1 throughout.
TEST_F(AssetChunks, DecalTablesByVersion) {
  DecalRebuildCounter counter;
  DecalServices_Install(&counter);
  DecalWriterType t;
  t.name = "blood";
  t.materialId = 9;
  t.renderMaterialId = 4;
  t.capacity = 77;
  t.restrictToGroup = 1;
  t.hasLifetime = 0;
  t.extraFlags[1] = 0;
  t.wobble[3] = 12.0f;
  DecalWriterSet set;
  set.name = "splats";
  set.materialId = 9;
  set.setId = 3;
  set.randomRoll = 0;
  set.rects = {{0.5f, 0.25f, 0.125f, 0.25f, 2, 0.3f, 0.4f}};

  // The columns hold what the reader ends up with. The cleared extraFlags[1] arrives from version
  // 2 in these cases, wobble[3] from 3, renderMaterialId from 4 and restrictToGroup from 5. Before
  // that the default stands: in the version 0 case extraFlags[1] is true although the writer was
  // given 0.
  struct Case {
    uint32_t version;
    uint32_t renderMaterialId;
    bool restrict, extra1;
    float wobble3;
  } cases[] = {{0, 0, false, true, 0}, {2, 0, false, false, 0}, {3, 0, false, false, 12}, {4, 4, false, false, 12},
               {5, 4, true, false, 12}};
  for (const Case& c : cases) {
    // The type is written twice and the second copy is checked, because a wrong record size for a
    // version would leave the first copy intact and misplace the next.
    AssetDispatch(AssetFile([&](ChunkBuilder& b) { DecalWriter_Chunk(b, c.version, {t, t}, {set}); }));
    const DecalTypeTable* types = Decals_Types();
    ASSERT_EQ(types->count, 2u) << c.version;
    const DecalType& d = types->types[1];
    EXPECT_STREQ(String_Text(&d.name), "blood");
    EXPECT_EQ(d.materialId, 9u);
    EXPECT_EQ(d.renderMaterialId, c.renderMaterialId) << c.version;
    EXPECT_EQ(d.capacity, 77);
    EXPECT_EQ(d.restrictToGroup, c.restrict) << c.version;
    EXPECT_FALSE(d.hasLifetime);
    EXPECT_EQ(d.extraFlags[1], c.extra1) << c.version;
    EXPECT_EQ(d.wobble[3], c.wobble3) << c.version;
    EXPECT_EQ(d.fadeOut, 5.0f);
    const DecalSetTable* sets = Decals_Sets();
    ASSERT_EQ(sets->count, 1u);
    EXPECT_EQ(sets->sets[0].materialId, 9u);
    EXPECT_EQ(sets->sets[0].setId, 3u);
    EXPECT_FALSE(sets->sets[0].randomRoll);
    ASSERT_EQ(sets->sets[0].variantCount, 1u);
    const DecalAtlasRect& r = sets->sets[0].variants[0];
    EXPECT_EQ(r.u, 0.5f);
    EXPECT_EQ(r.height, 0.25f);
    EXPECT_EQ(r.flags, 2u);
    EXPECT_EQ(r.halfV, 0.4f);
  }
  EXPECT_EQ(counter.rebuilds, 5);

  // No types and no sets is a valid chunk: it empties both tables.
  AssetDispatch(AssetFile([](ChunkBuilder& b) { DecalWriter_Chunk(b, 5, {}, {}); }));
  EXPECT_EQ(Decals_Types()->count, 0u);
  EXPECT_EQ(Decals_Sets()->count, 0u);
  EXPECT_EQ(counter.rebuilds, 6) << "an empty chunk still rebuilds";

  // Counts larger than the chunk are refused before anything is allocated.
  AssetDispatch(AssetFile([](ChunkBuilder& b) { b.Begin("DCAL", 5, 0).U32(0x10000000).End(); }));
  // Here the counts of 0 types and 1 set are plausible, and it is the 1000 at the end of the set
  // that the remaining bytes cannot hold.
  AssetDispatch(AssetFile([](ChunkBuilder& b) { b.Begin("DCAL", 5, 0).U32(0).U32(1).String("s").U32(0).U32(0).U8(1).U32(1000).End(); }));
  // Still 6, so neither refused chunk reached the rebuild.
  EXPECT_EQ(counter.rebuilds, 6);
  EXPECT_EQ(Decals_Sets()->count, 0u);
}

// ---- fonts --------------------------------------------------------------------

class FontTextureDouble : public TextureStreamingService {
 public:
  // Names passed to AddTexture, in call order, so a test can tell which textures were not found
  // first.
  std::vector<std::string> added;
  // One name is known, at slot 17. Other names give -1, which leads the font loader to add them.
  int32_t FindSlot(uint32_t hash) override { return hash == NameHash_Compute("known.dds") ? 17 : -1; }
  int32_t AddTexture(const char* name, uint32_t) override {
    added.push_back(name);
    // The name is pushed first, so the slots handed out start at 41, clear of the known 17.
    return 40 + int32_t(added.size());
  }
};

// Three pages cover the three lookup situations: a full range, a range with holes, and the
// question mark used as a fallback.
TEST_F(AssetChunks, FontPagesGlyphsAndHalfTexel) {
  FontTextureDouble textures;
  TextureStreamingService_Install(&textures);
  FontWriterPage dense = FontWriter_DensePage("known.dds", 'A', 'Z', 256);
  // The range is '0' to '9' but glyphs exist for five digits only, so being in range does not mean
  // that a glyph is found. Width and height differ to show which one is used for which axis.
  FontWriterPage sparse{"sparse.dds", '0', '9', 128, 64, {}};
  for (uint16_t c : {'0', '2', '5', '7', '9'}) sparse.glyphs.push_back({0.5f, 0.5f, 1, 0, 0, c, 0xFFFF});
  FontWriterPage question = FontWriter_DensePage("q.dds", '?', '?', 32);
  AssetDispatch(AssetFile([&](ChunkBuilder& b) {
    FontWriter_Chunk(b, 5, "Body.fnt.dds", 20.0f, 0, 9.0f, {dense, sparse, question});
  }));
  const Font* f = Fonts_Current();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(Fonts_TakeChanged());
  // The folder prefix is added and both extensions are removed.
  EXPECT_STREQ(f->name, "\\fonts\\Body");
  EXPECT_EQ(f->verticalOffset, 9.0f);
  EXPECT_EQ(f->pages[0].textureSlot, 17) << "a known texture keeps its slot";
  EXPECT_EQ(textures.added, (std::vector<std::string>{"sparse.dds", "q.dds"}));
  // Glyph corners are moved back by half a texel. At a width of 256 that is 0.5 / 256, or 1 / 512,
  // so a glyph at 0 ends up slightly negative.
  EXPECT_EQ(f->pages[0].glyphs[0].u, 0.0f - 1.0f / 512.0f);
  // The v axis uses the page height of 64, not the width of 128: 0.5 - 0.0078125 = 0.4921875.
  EXPECT_EQ(f->pages[1].glyphs[0].v, 0.5f - 0.5f / 64.0f);

  // Characters without a glyph fall back to '?' on page 2: 'm' without the upper-case flag, '3' in
  // a hole of the sparse page, and 0x4E00 outside the pages' ranges. '\r' and 0 give null instead,
  // with no fallback.
  struct Case {
    uint32_t character, flags;
    int page;       // -1: null
    uint16_t found;  // the glyph's character
  } cases[] = {
      {'A', 0, 0, 'A'},    {'M', 0, 0, 'M'},   {'Z', 0, 0, 'Z'},   {'m', kFontFlagUpperCase, 0, 'M'},
      {'m', 0, 2, '?'},    {'0', 0, 1, '0'},   {'5', 0, 1, '5'},   {'7', 0, 1, '7'},
      {'9', 0, 1, '9'},    {'3', 0, 2, '?'},   {'\r', 0, -1, 0},   {0x4E00, 0, 2, '?'},
      {0, 0, -1, 0},
  };
  for (const Case& c : cases) {
    const FontPage* page = nullptr;
    const FontGlyph* g = Font_FindGlyph(f, c.character, c.flags, &page);
    if (c.page < 0) {
      EXPECT_EQ(g, nullptr) << c.character;
      continue;
    }
    ASSERT_NE(g, nullptr) << c.character;
    EXPECT_EQ(g->character, c.found) << c.character;
    // The page has to match the glyph, since a fallback glyph lives on another texture than the
    // character asked for.
    EXPECT_EQ(page, &f->pages[c.page]) << c.character;
  }
}

// Versions 3 to 5 are accepted, and a refused font must leave both the table and the current index
// as they were.
TEST_F(AssetChunks, FontVersionsAndRefusals) {
  FontWriterPage page = FontWriter_DensePage("a.dds", 'a', 'c', 64);
  AssetDispatch(AssetFile([&](ChunkBuilder& b) { FontWriter_Chunk(b, 3, "Old", 10.0f, 0, 0, {page}); }));
  const Font* v3 = Fonts_Current();
  ASSERT_NE(v3, nullptr);
  EXPECT_EQ(v3->pages[0].glyphs[1].fieldU, 0.0f) << "version 3 glyphs have no field";
  EXPECT_EQ(v3->pages[0].glyphs[1].character, 'b') << "16-byte glyph records";

  AssetDispatch(AssetFile([&](ChunkBuilder& b) { FontWriter_Chunk(b, 4, "Mid", 10.0f, 1, 0, {page}); }));
  EXPECT_EQ(Fonts_Current()->pages[0].glyphs[2].fieldWidth, 2.0f);
  EXPECT_EQ(Fonts_Current()->distanceField, 1);
  // Fonts take slots in order of arrival and the newest one becomes current.
  EXPECT_EQ(Fonts_CurrentIndex(), 1);
  AssetDispatch(AssetFile([&](ChunkBuilder& b) { FontWriter_Chunk(b, 4, "Plain", 10.0f, 0, 0, {page}); }));
  EXPECT_EQ(Fonts_Current()->distanceField, 0);
  EXPECT_EQ(Fonts_Current()->verticalOffset, 0.0f) << "no vertical offset before version 5";
  // The "Plain" font took slot 2. Starting over with two fonts leaves that slot empty, so a
  // refused font that was stored after all would show there.
  Fonts_ReleaseAll();
  AssetDispatch(AssetFile([&](ChunkBuilder& b) { FontWriter_Chunk(b, 3, "Old", 10.0f, 0, 0, {page}); }));
  AssetDispatch(AssetFile([&](ChunkBuilder& b) { FontWriter_Chunk(b, 4, "Mid", 10.0f, 1, 0, {page}); }));

  // This page claims the range 'a' to 'a' but holds no glyphs. It is used behind a good page, so
  // one bad page is enough to refuse the font.
  FontWriterPage noGlyphs{"e.dds", 'a', 'a', 64, 64, {}};
  // A texture size of 0 would make the half-texel correction divide by zero.
  FontWriterPage noSize = FontWriter_DensePage("z.dds", 'a', 'a', 0);
  AssetDispatch(AssetFile([&](ChunkBuilder& b) {
    FontWriter_Chunk(b, 6, "Future", 10.0f, 0, 0, {page});
    FontWriter_Chunk(b, 5, "Empty", 10.0f, 0, 0, {page, noGlyphs});
    FontWriter_Chunk(b, 5, "Flat", 10.0f, 0, 0, {noSize});
    b.Begin("FONT", 5, 0).Zeros(100).F32(1.0f).U32(0x7FFFFFFF).U8(0).U32(0).End();
  }));
  EXPECT_EQ(Fonts_CurrentIndex(), 1) << "refused fonts are not stored";
  EXPECT_EQ(Fonts_At(2), nullptr);
}

// Six fonts fill the table. The next one is dropped without replacing a slot, moving the current
// index or raising the changed flag.
TEST_F(AssetChunks, SeventhFontChangesNothing) {
  FontWriterPage page = FontWriter_DensePage("a.dds", 'a', 'c', 64);
  for (int i = 0; i < 6; ++i) AssetDispatch(AssetFile([&](ChunkBuilder& b) { FontWriter_Chunk(b, 5, "F", 1.0f, 0, 0, {page}); }));
  // Reading the flag also clears it, so the final check sees only what the seventh font did.
  Fonts_TakeChanged();
  const Font* before[kFontTableSize];
  for (uint32_t i = 0; i < kFontTableSize; ++i) before[i] = Fonts_At(i);
  AssetDispatch(AssetFile([&](ChunkBuilder& b) { FontWriter_Chunk(b, 5, "Seventh", 1.0f, 0, 0, {page}); }));
  for (uint32_t i = 0; i < kFontTableSize; ++i) EXPECT_EQ(Fonts_At(i), before[i]);
  EXPECT_EQ(Fonts_CurrentIndex(), 5);
  EXPECT_FALSE(Fonts_TakeChanged());
}

// The table is a flat array of 16-bit words. A glyph's kerningIndex points at a pair count,
// followed by that many character and amount pairs.
TEST_F(AssetChunks, KerningTableIsReadWholeAndChecked) {
  FontWriterPage page = FontWriter_DensePage("a.dds", 'A', 'C', 64);
  page.glyphs[0].kerningIndex = 0;  // 'A': two pairs
  page.glyphs[2].kerningIndex = 5;  // 'C': one pair
  AssetDispatch(AssetFile([&](ChunkBuilder& b) {
    FontWriter_Chunk(b, 5, "K", 1.0f, 0, 0, {page});
    // Words 0 to 4 are the list for 'A': two pairs, 'V' with -3 and 'W' with 4. Words 5 to 7 are
    // the list for 'C': one pair, 'A' with 2. The cast stores -3 as 65533, so the amount must be
    // read back as signed.
    FontWriter_Kerning(b, {2, 'V', uint16_t(-3), 'W', 4, 1, 'A', 2});
  }));
  const Font* f = Fonts_Current();
  ASSERT_NE(f->kerning, nullptr);
  EXPECT_EQ(f->kerningCount, 8u);
  // The amount is multiplied by the scale: -3 * 2 = -6.
  EXPECT_EQ(Font_Kerning('A', 'V', 2.0f), -6.0f);
  EXPECT_EQ(Font_Kerning('A', 'W', 0.5f), 2.0f);
  EXPECT_EQ(Font_Kerning('A', 'X', 1.0f), 0.0f);
  // 'B' was given no kerningIndex in this test, so it has no list and gets 0.
  EXPECT_EQ(Font_Kerning('B', 'A', 1.0f), 0.0f);
  EXPECT_EQ(Font_Kerning('C', 'A', 1.0f), 2.0f) << "the list at the end of the table";

  // Indexes outside the table, or pairs running past it, refuse the table.
  for (std::vector<uint16_t> table : {std::vector<uint16_t>{2, 'V', 1, 'W', 1}, std::vector<uint16_t>{0, 0, 0}}) {
    // Both tables are too short for the index 5 of 'C': the first ends at word 4, the second at
    // word 2. A new font comes first, so the null checked below is not about the table accepted
    // earlier.
    AssetDispatch(AssetFile([&](ChunkBuilder& bb) {
      FontWriter_Chunk(bb, 5, "K2", 1.0f, 0, 0, {page});
      FontWriter_Kerning(bb, table);
    }));
    EXPECT_EQ(Fonts_Current()->kerning, nullptr);
  }
}

TEST_F(AssetChunks, KerningBelongsToTheFontJustRegistered) {
  FontWriterPage page = FontWriter_DensePage("a.dds", 'A', 'C', 64);
  // Index 0 makes the tables below fit this page, so a null kerning comes from the missing owner
  // and not from a failed check.
  page.glyphs[0].kerningIndex = 0;
  AssetDispatch(AssetFile([&](ChunkBuilder& b) { FontWriter_Chunk(b, 5, "Kept", 1.0f, 0, 0, {page}); }));
  const Font* kept = Fonts_Current();
  // A refused font and a font dropped from the full table leave their
  // kerning without an owner: it is not given to the current font.
  AssetDispatch(AssetFile([&](ChunkBuilder& b) {
    FontWriter_Chunk(b, 6, "Refused", 1.0f, 0, 0, {page});
    FontWriter_Kerning(b, {1, 'B', 5});
  }));
  EXPECT_EQ(kept->kerning, nullptr);
  // Together with "Kept" this fills the six slots, so "Seventh" is dropped.
  for (int i = 0; i < 5; ++i) AssetDispatch(AssetFile([&](ChunkBuilder& b) { FontWriter_Chunk(b, 5, "F", 1.0f, 0, 0, {page}); }));
  const Font* last = Fonts_Current();
  AssetDispatch(AssetFile([&](ChunkBuilder& b) {
    FontWriter_Chunk(b, 5, "Seventh", 1.0f, 0, 0, {page});
    FontWriter_Kerning(b, {1, 'B', 5});
  }));
  EXPECT_EQ(last->kerning, nullptr);
}

TEST_F(AssetChunks, FontNamesAreCutAndFound) {
  FontWriterPage page = FontWriter_DensePage("a.dds", 'A', 'C', 64);
  const std::string longName(100, 'n');  // no terminator in the field
  AssetDispatch(AssetFile([&](ChunkBuilder& b) {
    FontWriter_Chunk(b, 5, "Body.fnt", 1.0f, 0, 0, {page});
    FontWriter_Chunk(b, 5, longName.c_str(), 1.0f, 0, 0, {page});
  }));
  ASSERT_NE(Fonts_At(1), nullptr);
  // The cut name keeps its last byte for the terminator.
  EXPECT_EQ(std::strlen(Fonts_At(1)->name), kFontNameSize - 1);
  // The lookup ignores case but needs the folder prefix, as the failing "body" shows.
  EXPECT_EQ(Font_FindByName("\\FONTS\\body"), 0);
  EXPECT_EQ(Font_FindByName("body"), -1);
  EXPECT_EQ(Font_FindByNameHash(NameHash_Compute("\\fonts\\Body")), 0);
  EXPECT_EQ(Font_FindByNameHash(1), -1);
  EXPECT_TRUE(Fonts_Ready());
  Font_Select(0);
  EXPECT_EQ(Fonts_CurrentIndex(), 0);
  // The default is used when a selection has no font to give; index 0 stays current until the next
  // Font_Select.
  Fonts_SetDefault(1);
  Font_Select(-1);
  EXPECT_EQ(Fonts_CurrentIndex(), 1) << "no font named: the default";
  Font_Select(4);
  EXPECT_EQ(Fonts_CurrentIndex(), 1) << "an empty slot: the default";
  Fonts_ReleaseAll();
  EXPECT_FALSE(Fonts_Ready());
}

// ---- sky ----------------------------------------------------------------------

std::vector<std::string> SkyNames() {
  std::vector<std::string> names;
  // Copies the texts out, so whole name lists can be compared and the result does not depend on
  // the state that later chunks overwrite.
  for (const String& s : Sky_State()->names) names.push_back(String_Text(&s));
  return names;
}

TEST_F(AssetChunks, SkyNameCountsByVersion) {
  // Indexed by version, 0 to 16. Versions 2 to 14 store names, and 15 and 16 store none.
  const uint32_t expected[] = {0, 0, 6, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0};
  for (uint32_t v = 0; v < 17; ++v) EXPECT_EQ(Sky_NameCount(v), expected[v]) << v;
}

// The chunks build on one another: a field that a version does not store keeps what an earlier
// step left, so the order of the steps matters.
TEST_F(AssetChunks, SkyVersionTable) {
  SkyWriterChunk v2;
  v2.version = 2;
  v2.names = {"n0", "n1", "n2", "n3", "n4", "n5"};
  AssetDispatch(AssetFile([&](ChunkBuilder& b) { SkyWriter_Chunk(b, v2); }));
  // Version 2 stores the third and fourth names in swapped order, so "n3" ends up in slot 2. Slots
  // 6 and 7 have no stored name.
  EXPECT_EQ(SkyNames(), (std::vector<std::string>{"n0", "n1", "n3", "n2", "n4", "n5", "", ""}));
  EXPECT_EQ(Sky_State()->colour[0], 255.0f);

  // Version 3 reads no enable word: a false flag stays and empties 6 and 7.
  Sky_State()->enabled = false;
  SkyWriterChunk v3;
  v3.version = 3;
  v3.names = {"a", "b", "c", "d", "e", "f", "g"};
  AssetDispatch(AssetFile([&](ChunkBuilder& b) { SkyWriter_Chunk(b, v3); }));
  EXPECT_FALSE(Sky_State()->enabled);
  EXPECT_EQ(SkyNames()[6], "");

  SkyWriterChunk v6;
  v6.version = 6;
  v6.names = {"0", "1", "2", "3", "4", "5", "6", "7"};
  // Not zero, yet it disables: only bit 0 counts, and 2 has it clear. Version 11 below uses 3,
  // which has it set.
  v6.enableWord = 2;
  AssetDispatch(AssetFile([&](ChunkBuilder& b) { SkyWriter_Chunk(b, v6); }));
  EXPECT_FALSE(Sky_State()->enabled) << "bit 0 clear";
  EXPECT_EQ(SkyNames(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "", ""}));

  SkyWriterChunk v11;
  v11.version = 11;
  v11.names = v6.names;
  v11.enableWord = 3;
  v11.legacyWords = {0, 5, 0};
  AssetDispatch(AssetFile([&](ChunkBuilder& b) { SkyWriter_Chunk(b, v11); }));
  EXPECT_TRUE(Sky_State()->enabled);
  EXPECT_EQ(SkyNames()[7], "7");
  // The colour follows the legacy entries in the chunk, so a wrong length for them would give a
  // different value here.
  EXPECT_EQ(Sky_State()->colour[2], 30.0f) << "read after the legacy entries";

  SkyWriterChunk v14;
  v14.tag = "SKYS";
  v14.version = 14;
  v14.names = v6.names;
  v14.settings[0] = 0x11;
  v14.settings[106] = 1;  // the sky switch
  v14.skyByte = 9;
  AssetDispatch(AssetFile([&](ChunkBuilder& b) { SkyWriter_Chunk(b, v14); }));
  EXPECT_EQ(Sky_State()->settings.group1[0], 0x11u);
  EXPECT_EQ(Sky_State()->skySwitch, 1);
  EXPECT_EQ(Sky_State()->skyByte, 9);

  // Keeps everything from version 14, including the switch value 1, so the 0 read below comes from
  // the version alone.
  SkyWriterChunk v12 = v14;
  v12.version = 12;
  AssetDispatch(AssetFile([&](ChunkBuilder& b) { SkyWriter_Chunk(b, v12); }));
  EXPECT_EQ(Sky_State()->skySwitch, 0) << "\"SKYS\" before version 13";

  SkyWriterChunk v15;
  v15.version = 15;
  AssetDispatch(AssetFile([&](ChunkBuilder& b) { SkyWriter_Chunk(b, v15); }));
  // Version 15 has no names, and the eight slots are emptied rather than left with those of the
  // chunk before.
  EXPECT_EQ(SkyNames(), std::vector<std::string>(8, ""));
}

// ---- interface animations -----------------------------------------------------

class InterfaceAnimDouble : public InterfaceAnimServices {
 public:
  // Takes the place of the GUI's animation list. An unknown name goes through Create and Read, a
  // known one through Skip, which still has to consume the body so that the next entry starts at
  // the right byte.
  std::vector<uint32_t> registered;
  std::vector<std::string> read, skipped;
  std::string pending;
  bool IsRegistered(uint32_t h) override {
    for (uint32_t r : registered)
      if (r == h) return true;
    return false;
  }
  // Hands out the address of one shared string, so a single animation can be under way at a time;
  // Read casts the pointer back to get its name.
  void* Create(const char* name) override {
    pending = name;
    return &pending;
  }
  // A body is one u32 version (at most 5) and one u32.
  bool Body(ChunkReader* r) {
    uint32_t w[2] = {};
    return ChunkReader_ReadChecked(r, w, 8) && w[0] <= 5;
  }
  bool Read(void* anim, ChunkReader* r) override {
    if (!Body(r)) return false;
    read.push_back(*static_cast<std::string*>(anim));
    // Registered only after the body was accepted, and by hash, so a later name that differs in
    // case counts as the same animation.
    registered.push_back(NameHash_Compute(static_cast<std::string*>(anim)->c_str()));
    return true;
  }
  bool Skip(ChunkReader* r) override {
    skipped.push_back("x");
    return Body(r);
  }
};

// Eight bytes, which is what Body reads: the version as a little-endian 32-bit word, then the
// value 1.
std::vector<uint8_t> InterfaceAnimBody(uint32_t version) { return {uint8_t(version), 0, 0, 0, 1, 0, 0, 0}; }

TEST_F(AssetChunks, InterfaceAnimationsRegisterOnce) {
  InterfaceAnimDouble gui;
  // Without the GUI the chunk is refused whole.
  AssetDispatch(AssetFile([](ChunkBuilder& b) { InterfaceAnimWriter_Chunk(b, 0, {{"a", InterfaceAnimBody(0)}}); }));
  InterfaceAnimServices_Install(&gui);
  AssetDispatch(AssetFile([](ChunkBuilder& b) {
    // "FADE" hashes like "Fade", which is registered by the time it is reached, so it is skipped
    // within the same chunk.
    InterfaceAnimWriter_Chunk(b, 1, {{"Fade", InterfaceAnimBody(1)}, {"Slide", InterfaceAnimBody(5)}, {"FADE", InterfaceAnimBody(2)}}, 3);
    InterfaceAnimWriter_Chunk(b, 0, {{"Slide", InterfaceAnimBody(0)}, {"Pop", InterfaceAnimBody(0)}});
    // A chunk of version 2 is refused, so "Later" appears in neither list.
    InterfaceAnimWriter_Chunk(b, 2, {{"Later", InterfaceAnimBody(0)}});
  }));
  EXPECT_EQ(gui.read, (std::vector<std::string>{"Fade", "Slide", "Pop"}));
  EXPECT_EQ(gui.skipped.size(), 2u) << "the duplicate in the chunk and in the next";

  // A refused body ends the chunk.
  AssetDispatch(AssetFile([](ChunkBuilder& b) { InterfaceAnimWriter_Chunk(b, 0, {{"Bad", InterfaceAnimBody(6)}, {"After", InterfaceAnimBody(0)}}); }));
  EXPECT_EQ(gui.read.size(), 3u);
}

// Calls the loader directly instead of through the dispatcher, because the refusal is visible in
// its return value. The limit itself is accepted and one more is not.
TEST_F(AssetChunks, InterfaceAnimationTreeDepthIsBounded) {
  struct Case {
    uint32_t depth;
    bool ok;
  } cases[] = {{0, true}, {kInterfaceAnimTreeMaxDepth, true}, {kInterfaceAnimTreeMaxDepth + 1, false}, {5000, false}};
  for (const Case& c : cases) {
    ChunkBuilder b;
    InterfaceAnimWriter_Chunk(b, 1, {}, c.depth);
    std::vector<uint8_t> bytes = b.Take();
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    // The builder wrote no file header here, so the stream starts at the tag. Tag and header words
    // are consumed by hand, which leaves the stream where the loader expects the chunk body.
    ChunkReader_ReadTag(&s);
    ChunkHeader h{};
    h.headerSize = 16;
    ASSERT_TRUE(ChunkReader_ReadHeader(&s, h.words, 16));
    InterfaceAnimDouble gui;
    InterfaceAnimServices_Install(&gui);
    EXPECT_EQ(InterfaceAnimChunk_Load(h, &s), c.ok) << c.depth;
  }
}

}  // namespace
