// Text tables from "HTXT" chunks of every header version, their lookups and
// context lifetime, hostile sizes; subtitles from "SUBT" chunks with their
// timing, splits and drawing.
#include "resources/text/text_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/containers/resource_registry.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/renderer_services.h"
#include "resources/text/subtitles.h"
#include "tools/chunk_builder.h"
#include "tools/table_chunk_writer.h"

namespace {

// Runs a complete chunk file held in memory through the installed handlers, so the bytes must stay
// alive for the whole call. A failed ASSERT in here returns from this helper only; the calling
// test still runs on.
void TextTest_LoadFile(const std::vector<uint8_t>& file) {
  MemReadStream s(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  int guard = 0;
  // Stops when the dispatcher returns false, or after 100 chunks, so a stream that fails to
  // advance ends in a failed test instead of a hang.
  while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
  }
  // This holds for the hostile files too: a refused chunk must leave the stream able to reach the
  // end marker.
  EXPECT_EQ(s.state, kChunkEnd);
}

void LoadTable(uint32_t version, uint32_t id, const std::vector<TextWriterEntry>& entries) {
  ChunkBuilder b;
  b.FileHeader();
  TableChunkWriter_TextTable(b, version, id, entries);
  b.EndMarker();
  TextTest_LoadFile(b.Take());
}

// Building a string from a null pointer is undefined, so a failed lookup becomes a visible marker
// that compares unequal to the expected text.
std::u16string Str(const char16_t* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

class TextTableTest : public ::testing::Test {
 protected:
  // The live block count is taken last, so that blocks kept by the handlers and the subtitle table
  // count as baseline, not as leaks.
  void SetUp() override {
    ChunkDispatcher_Reset();
    TextTableRegistry_Clear();
    Subtitles_ReleaseAll();
    ASSERT_TRUE(TextTables_InstallHandlers());
    SubtitleTable_Init();  // the table's buckets stay for the process
    ResourceRegistry_SetCurrentContext(1);
    live_ = Heap_LiveBlocks();
  }
  void TearDown() override {
    TextTableRegistry_Clear();
    Subtitles_ReleaseAll();
    ResourceRegistry_SetCurrentContext(kNoResourceContext);
    ChunkDispatcher_Reset();
    EXPECT_EQ(Heap_LiveBlocks(), live_) << "text tables leaked";
  }
  int64_t live_ = 0;
};

TEST_F(TextTableTest, EveryHeaderVersionLoads) {
  LoadTable(0, 0, {{10, u"zero"}, {11, u"nul"}});
  LoadTable(1, 0x100, {{10, u"one"}});
  LoadTable(2, 0x200, {{10, u"two"}, {12, u""}});
  EXPECT_EQ(Str(TextTable_Find(kTextTableDefaultId, 10)), u"zero");
  EXPECT_EQ(Str(TextTable_Find(kTextTableDefaultId, 11)), u"nul");
  EXPECT_EQ(Str(TextTable_Find(0x100, 10)), u"one");
  EXPECT_EQ(Str(TextTable_Find(0x200, 10)), u"two");
  EXPECT_EQ(Str(TextTable_Find(0x200, 12)), u"");
  EXPECT_TRUE(TextTable_Contains(0x200, 12));
  EXPECT_FALSE(TextTable_Contains(0x200, 13));
  // Version 0's table was given id 0 above but is not reachable under it.
  EXPECT_EQ(TextTable_Find(0, 10), nullptr);
  EXPECT_EQ(TextTable_Find(0x100, 0), nullptr);
  // Version 0's text size follows from the chunk size: 2 x 5 + 2 x 4 units.
  const TextTable* t = TextTable_FindTable(kTextTableDefaultId);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->textUnits, 9u);
  EXPECT_EQ(ChunkDispatcher_TotalSkipped(), 0u);
}

// A text asked for and missing is said once, by key; asking whether it is
// there says nothing.
TEST_F(TextTableTest, AMissingTextIsSaidOncePerKey) {
  LoadTable(1, 0x700, {{10, u"ten"}});
  uint32_t said = Log_ThreadMessageCount();
  EXPECT_FALSE(TextTable_Contains(0x700, 0x7011));
  EXPECT_EQ(Log_ThreadMessageCount(), said) << "a presence test is quiet";
  EXPECT_EQ(TextTable_Find(0x700, 0x7011), nullptr);
  EXPECT_EQ(Log_ThreadMessageCount(), ++said);
  EXPECT_EQ(TextTable_Find(0x700, 0x7011), nullptr);
  EXPECT_EQ(TextTable_Find(0x700, 10) != nullptr, true);
  EXPECT_EQ(Log_ThreadMessageCount(), said) << "once, and never for a text that is there";
  // 0x7011 was already reported for table 0x700, so a message here shows that reports are not
  // remembered by text key alone.
  EXPECT_EQ(TextTable_Find(0x701, 0x7011), nullptr);
  EXPECT_EQ(Log_ThreadMessageCount(), ++said) << "a table not loaded names the key too";
  // Clearing the tables (a restart) forgets what was said.
  TextTableRegistry_Clear();
  LoadTable(1, 0x700, {{10, u"ten"}});
  said = Log_ThreadMessageCount();
  EXPECT_EQ(TextTable_Find(0x700, 0x7011), nullptr);
  EXPECT_EQ(Log_ThreadMessageCount(), said + 1) << "said again after the clear";
}

TEST_F(TextTableTest, AnyTableRefSearchesInRegistryOrder) {
  // 0x21 and 0x11 share bucket 1; 0x02 sits in bucket 2.
  LoadTable(1, 0x02, {{5, u"bucket2"}});
  LoadTable(1, 0x21, {{5, u"id21"}});
  LoadTable(1, 0x11, {{5, u"id11"}, {6, u"only"}});
  // Table id 0 in a reference means any table; the first one holding the key wins.
  EXPECT_EQ(Str(TextTable_FindByRef(TextRef{5, 0})), u"id11");
  EXPECT_EQ(Str(TextTable_FindByRef(TextRef{6, 0})), u"only");
  EXPECT_EQ(Str(TextTable_FindByRef(TextRef{5, 0x02})), u"bucket2");
  EXPECT_EQ(TextTable_FindByRef(TextRef{0, 0}), nullptr);
  EXPECT_EQ(TextTable_FindByRef(TextRef{7, 0}), nullptr);
}

TEST_F(TextTableTest, TableLivesUntilItsLastContextIsReleased) {
  LoadTable(1, 0x300, {{1, u"kept"}});
  // The table was loaded under context 1, set in SetUp; the next load makes context 2 a second
  // owner.
  ResourceRegistry_SetCurrentContext(2);
  LoadTable(1, 0x300, {{1, u"second copy"}});
  EXPECT_EQ(Str(TextTable_Find(0x300, 1)), u"kept") << "the second load only adds a user";
  // One bit per context: (1 << 1) | (1 << 2) = 6.
  EXPECT_EQ(ResourceRegistry_OwnerMask(TextTables_Registry(), 0x300), 6u);
  ResourceRegistries_ReleaseContext(1);
  EXPECT_EQ(Str(TextTable_Find(0x300, 1)), u"kept");
  ResourceRegistries_ReleaseContext(2);
  EXPECT_EQ(TextTable_Find(0x300, 1), nullptr);
}

TEST_F(TextTableTest, TextWithoutItsZeroUnitIsTerminated) {
  ChunkBuilder b;
  b.FileHeader().Begin("HTXT", 1, 0, {2}).U32(0x400).U32(12);
  b.U32(1).U32(3).U16('a').U16('b').U16('c');  // no zero unit
  b.U32(2).U32(3).U16('x').U16('y').U16('z');
  b.U32(0).End().EndMarker();
  TextTest_LoadFile(b.Take());
  // The last unit of each text is overwritten with zero, so abc reads as ab and a reader cannot
  // run on into the next text.
  EXPECT_EQ(Str(TextTable_Find(0x400, 1)), u"ab");
  EXPECT_EQ(Str(TextTable_Find(0x400, 2)), u"xy");
}

TEST_F(TextTableTest, HostileSizesAreRefused) {
  {  // version 0 whose entry count exceeds what the chunk size leaves
    ChunkBuilder b;
    // Only 12 bytes follow the header, while 100 entries need at least 800 for their keys and
    // lengths alone.
    b.FileHeader().Begin("HTXT", 0, 0, {100}).U32(1).U32(1).U16(0).U16(0).End().EndMarker();
    TextTest_LoadFile(b.Take());
    EXPECT_EQ(TextTable_FindTable(kTextTableDefaultId), nullptr);
  }
  {  // version 1 text size larger than the chunk
    ChunkBuilder b;
    b.FileHeader().Begin("HTXT", 1, 0, {1}).U32(0x500).U32(0x7FFFFFFF).U32(1).U32(1).U16(0).U16(0).U32(0);
    b.End().EndMarker();
    TextTest_LoadFile(b.Take());
    EXPECT_EQ(TextTable_FindTable(0x500), nullptr);
  }
  {  // a text longer than the text size: reading stops before it
    ChunkBuilder b;
    b.FileHeader().Begin("HTXT", 1, 0, {2}).U32(0x600).U32(4);
    b.U32(1).U32(2).U16('o').U16(0);
    // The 100 bytes claimed by 50 units are really in the chunk, so it is the text size of 4, used
    // up by the first text, that stops the reading; the entry before it stays usable.
    b.U32(2).U32(50).Zeros(100).U32(0).End().EndMarker();
    TextTest_LoadFile(b.Take());
    EXPECT_EQ(Str(TextTable_Find(0x600, 1)), u"o");
    EXPECT_EQ(TextTable_Find(0x600, 2), nullptr);
  }
}

class RecordingText : public RendererServices {
 public:
  bool Font_SelectByNameHash(uint32_t hash) override {
    font = hash;
    return true;
  }
  void Text_DrawStringInRect(const char16_t* text, const TextDrawParams& p) override {
    // Copied into a string, so the check does not depend on how long the caller's buffer lives.
    // The parameters are kept for the latest call only.
    drawn.push_back(text);
    params = p;
  }
  void QuadRenderer_Flush() override { ++flushes; }
  uint32_t Gui_Width() override { return width; }
  bool PhotoMode_IsActive() override { return photo; }
  bool Hud_SubtitlesEnabled() override { return subtitles; }
  uint32_t font = 0, width = 1920, flushes = 0;
  bool photo = false, subtitles = true;
  std::vector<std::u16string> drawn;
  TextDrawParams params{};
};

// Inherits the set-up and the leak check, so subtitle sets must be released as well by the end of
// each test.
class SubtitleTest : public TextTableTest {
 protected:
  void LoadSubtitles(const std::vector<SubtitleWriterSet>& sets) {
    ChunkBuilder b;
    b.FileHeader();
    TableChunkWriter_Subtitles(b, sets);
    b.EndMarker();
    TextTest_LoadFile(b.Take());
  }
};

TEST_F(SubtitleTest, LinesShowStrictlyInsideTheirIntervalWithFades) {
  LoadTable(0, 0, {{1, u"hello"}, {2, u"first|secnd"}});
  // Each line is a text key, a start and an end in seconds; key 0 is a line without text.
  LoadSubtitles({{77, {{1, 2.0f, 4.0f}, {0, 5.0f, 6.0f}, {1, 5.0f, 7.0f}, {2, 10.0f, 21.0f}}}});
  float alpha = 0;
  EXPECT_EQ(Str(Subtitle_FindText(77, 2.1f, &alpha)), u"hello");
  // The fade-in lasts a quarter of a second: 0.1 s after the start gives 0.1 / 0.25 = 0.4.
  EXPECT_NEAR(alpha, 0.4f, 1e-4f);
  Subtitle_FindText(77, 3.0f, &alpha);
  EXPECT_FLOAT_EQ(alpha, 1.0f);
  EXPECT_EQ(Subtitle_FindText(77, 2.0f, &alpha), nullptr);
  EXPECT_EQ(Subtitle_FindText(77, 4.0f, &alpha), nullptr);
  // A line without text shows nothing; the overlapping next line is not tried.
  EXPECT_EQ(Subtitle_FindText(77, 5.5f, &alpha), nullptr);
  // 11 units with "|" at 5 over 10..21 s: the switch comes at 15 s.
  EXPECT_EQ(Str(Subtitle_FindText(77, 14.9f, &alpha)), u"first");
  EXPECT_EQ(Str(Subtitle_FindText(77, 15.0f, &alpha)), u"secnd");
  EXPECT_EQ(Subtitle_FindText(78, 3.0f, &alpha), nullptr);
}

TEST_F(SubtitleTest, SecondChunkReplacesTheFirst) {
  LoadSubtitles({{1, {{5, 0, 1}}}, {2, {{5, 0, 1}}}, {2, {{6, 0, 1}}}});
  EXPECT_EQ(SubtitleTable_Count(), 2u);
  ASSERT_NE(SubtitleTable_Find(2), nullptr);
  EXPECT_EQ(SubtitleTable_Find(2)->lines[0].textKey, 5u) << "a repeated key keeps its first set";
  LoadSubtitles({{3, {{5, 0, 1}}}});
  // The new chunk replaces the whole table and does not add to it: set 1 is gone although its key
  // was not repeated.
  EXPECT_EQ(SubtitleTable_Find(1), nullptr);
  EXPECT_NE(SubtitleTable_Find(3), nullptr);
}

TEST_F(SubtitleTest, DrawRespectsTheOptionPhotoModeAndMarker) {
  RecordingText r;
  RendererServices_Install(&r);
  // A leading } marks a text that is drawn even with subtitles switched off; the marker itself is
  // not drawn.
  LoadTable(0, 0, {{1, u"plain"}, {2, u"}forced"}});
  LoadSubtitles({{9, {{1, 0.0f, 2.0f}, {2, 3.0f, 5.0f}}}});
  r.subtitles = false;
  Subtitle_OnMovieFrame(9, 1.0f);
  Subtitle_OnMovieFrame(9, 4.0f);
  ASSERT_EQ(r.drawn.size(), 1u);
  EXPECT_EQ(r.drawn[0], u"forced");
  EXPECT_EQ(r.font, kSubtitleFontHash);
  EXPECT_EQ(r.params.flags, kSubtitleTextFlags);
  EXPECT_EQ(r.params.colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(r.params.top, 0.74f);
  EXPECT_FLOAT_EQ(r.params.scale, 1.0f);
  r.subtitles = true;
  r.width = 3840;
  // 0.125 s is half of the fade-in, and 255 x 0.5 = 127.5 is cut to 127.
  Subtitle_OnMovieFrame(9, 0.125f);
  ASSERT_EQ(r.drawn.size(), 2u);
  EXPECT_EQ(r.params.colour >> 24, 127u);
  EXPECT_FLOAT_EQ(r.params.scale, 2.0f);
  r.photo = true;
  Subtitle_OnMovieFrame(9, 1.0f);
  EXPECT_EQ(r.drawn.size(), 2u);
  // r lives on the stack, so it has to be uninstalled before the test returns.
  RendererServices_Install(nullptr);
}

}  // namespace
