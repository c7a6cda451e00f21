// Text layout and drawing on a fixture font (every glyph 10 texels wide,
// lines 20 high): wrapping and hyphens by language, justification,
// alignment, clipping, shadows, the size prefix, the cursor on a fake clock,
// colour codes, button icons and key names on binding doubles, and the
// animated reveal.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/files.h"
#include "app/platform_glue/platform_glue.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"
#include "foundation/text/name_hash.h"
#include "game/flow/services/frontend_service.h"
#include "app/input/input_context.h"
#include "app/input/input_device.h"
#include "app/input/player_input.h"
#include "app/window.h"
#include "game/player/controller/player_controller.h"
#include "platform/pad.h"
#include "platform/window.h"
#include "render/core/text/text_bindings.h"
#include "resources/blueprint.h"
#include "tools/blueprint_writer.h"
#include "tools/font_page_writer.h"
#include "resources/text/subtitles.h"
#include "render/core/draw2d/glyph_batch.h"
#include "render/core/draw2d/line_renderer.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/tests/render_fixture.h"
#include "render/core/text/fonts_load.h"
#include "render/core/text/text.h"
#include "render/core/text/text_buttons.h"
#include "render/core/text/text_print.h"
#include "render/core/textures/texture_table.h"
#include "resources/assets/asset_chunks_init.h"
#include "resources/chunk_dispatcher.h"
#include "resources/fonts/font_chunks.h"
#include "resources/text/text_table.h"
#include "resources/textures/texture_streaming.h"
#include "resources/textures/wkxt_table.h"
#include "tools/asset_chunk_writer.h"
#include "tools/chunk_builder.h"
#include "tools/table_chunk_writer.h"

namespace {

// The page is this many texels on a side; CharOf needs the same value to undo the half-texel shift
// of u.
constexpr float kTexture = 1024.0f;

// The glyphs of ' '..'z' and '_' (all 10 texels wide); u tells the
// character back: u = (c - 32) / 128 before the half-texel shift.
FontWriterPage FixturePage() {
  // One page for the codes 0x20 to 0x7A. The glyphs start 8 texels apart (1024 / 128) but are 10
  // wide, so they overlap on the page; that does not matter here, where u serves to identify the
  // character and not to show an image.
  FontWriterPage p{"text.dds", 0x20, 0x7A, uint32_t(kTexture), uint32_t(kTexture), {}};
  for (uint32_t c = 0x20; c <= 0x7A; ++c)
    p.glyphs.push_back({float(c - 0x20) / 128.0f, 0.0f, 10.0f, 0.0f, 0.0f, uint16_t(c), 0xFFFF});
  return p;
}

uint32_t CharOf(const TextQueuedGlyph& g) {
  // Undoes FixturePage: for 'A', u is 33 / 128 less half a texel; adding that back and scaling
  // gives 33, plus 0x20 is 65. Rounding absorbs the float error. It holds just for glyphs of the
  // fixture page whose left edge was not cut.
  return uint32_t(std::lround((g.u + 0.5f / kTexture) * 128.0f)) + 0x20;
}

// Wraps chunks as a complete file: header first, then what the body writes, then the end marker.
// The body is a plain function pointer, so the lambdas passed in cannot capture.
std::vector<uint8_t> ChunkFile(void (*body)(ChunkBuilder&)) {
  ChunkBuilder b;
  b.FileHeader();
  body(b);
  b.EndMarker();
  return b.Take();
}

// Feeds a file through the installed chunk handlers until the dispatcher reports no further chunk.
// It returns void because ASSERT_TRUE needs that; a bad header leaves this helper but not the test
// that called it.
void Dispatch(const std::vector<uint8_t>& file) {
  MemReadStream s(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  while (Chunk_Dispatch(&s, -1)) {
  }
}

// Milliseconds for the text clock. The clock is a function without a user pointer, so the value
// lives at file scope, and SetUp sets it to 0.
int32_t g_fakeMs = 0;

// Collects the glyphs that the text code queues, so the tests check characters, positions and
// colours without rendering an image.
class TextTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    LogHook_Install([](const char*) {});
    Start(1280, 720);
    BlendStates_Create();
    QuadRenderer_Init();
    LineRenderer_Init();
    Texture_CreateBlank();
    TextStyles_Create();
    // The handlers have to be in place before the font chunk is dispatched below, and the old
    // fonts have to be gone so that the fixture font gets index 0, which
    // FontSelectionAndNoQuestionMark relies on.
    ChunkDispatcher_Reset();
    AssetChunks_InstallHandlers();
    Fonts_ReleaseAll();
    ButtonGlyphs_Install();
    Button_ResetColour();
    Platform_SetCurrentLanguage(0);
    // The default font's name: the button tables are registered for it.
    Dispatch(ChunkFile([](ChunkBuilder& b) { FontWriter_Chunk(b, 5, "Textezigasha", 20.0f, 0, 4.0f, {FixturePage()}); }));
    ASSERT_TRUE(Fonts_Ready());
    // The listener is a plain function, so the fixture travels as its user pointer. It appends: a
    // test that does not go through Draw clears the list itself.
    Text_SetGlyphListener([](const TextQueuedGlyph& g, void* self) { static_cast<TextTest*>(self)->glyphs.push_back(g); },
                          this);
    g_fakeMs = 0;
    Text_SetClock([] { return g_fakeMs; });
  }
  void TearDown() override {
    // The listener holds a pointer to this fixture, so it goes first, before anything else in the
    // teardown could queue a glyph.
    Text_SetGlyphListener(nullptr, nullptr);
    Text_SetClock(nullptr);
    ButtonBindings_Install(nullptr);
    WkxtTable_ReleaseGroups(0);  // the button icons a test added
    Fonts_ReleaseAll();
    Fonts_SetButtonGlyphFinder(nullptr);
    ChunkDispatcher_Reset();
    Platform_SetCurrentLanguage(0);
    // An open glyph batch has to end before the renderers and textures beneath it are released.
    GlyphBatch_End();
    TextStyles_Release();
    LineRenderer_Release();
    QuadRenderer_Release();
    BlendStates_Release();
    Texture_ReleaseAll();
    LogHook_Install(nullptr);
    RenderTest::TearDown();
  }
  bool Draw(const char16_t* text, const TextRect* rect, float x, float y, uint32_t flags, uint32_t colour = 0xFFFFFFFFu,
            const uint32_t* cursor = nullptr, const TextRect* clip = nullptr, float size = 1.0f) {
    // Clears the glyphs of the previous call, so the list holds this string alone. A null rect
    // places the text at x, y; a null clip cuts nothing.
    glyphs.clear();
    return Text_DrawStringInRect(text, rect, x, y, 1.0f, size, colour, flags, cursor, clip);
  }
  // The queued glyphs as text, in the order they were queued, with '#' for a button icon. Shadow
  // glyphs and the cursor are queued too and would appear here.
  std::string Chars() const {
    std::string s;
    for (const TextQueuedGlyph& g : glyphs) s += g.icon ? '#' : char(CharOf(g));
    return s;
  }
  // Left edges in queue order, after alignment and justification; a new line shows as a drop back
  // to its start.
  std::vector<float> Xs() const {
    std::vector<float> xs;
    for (const TextQueuedGlyph& g : glyphs) xs.push_back(g.x);
    return xs;
  }
  std::vector<TextQueuedGlyph> glyphs;
};

TEST_F(TextTest, WrapBreaksAtSpacesAndHyphenatesLongWords) {
  struct Case {
    const char16_t* text;
    float maxWidth;
    uint32_t language;
    // Both are offsets from the start of the text: end is one past the line's last unit, next is
    // where the following line begins.
    uint32_t end, next;
    float width;
    bool hyphen, atEnd;
  } cases[] = {
      // Two spaces: the line keeps both, the next starts at the word.
      {u"ab  cd", 45, 0, 4, 4, 40, false, false},
      // An over-long word breaks where it and "-" still fit.
      {u"abcdefgh", 45, 0, 3, 3, 40, true, false},
      // Japanese: no hyphen, the break takes one character more.
      {u"abcdefgh", 45, 7, 4, 4, 40, false, false},
      // A lone character is always taken, without a hyphen.
      {u"abc", 5, 0, 1, 1, 10, false, false},
      {u"a\nb", kTextNoWrap, 0, 2, 2, 10, false, false},
      {u"ab cd", kTextNoWrap, 0, 5, 5, 50, false, true},
      // "-" is a break of its own.
      {u"ab-cdef", 45, 0, 3, 3, 30, false, false},
  };
  for (const Case& c : cases) {
    // The language is global and decides about hyphens, so each case sets its own; TearDown puts 0
    // back.
    Platform_SetCurrentLanguage(c.language);
    TextLine line{};
    // Worked at width 45 with 10 per character: "abc" and the hyphen make 40, a fourth letter
    // would make 50, so the line ends at 3. Without a hyphen four letters fit, also 40. In
    // "ab-cdef" the dash is part of the text, so the hyphen flag stays down. A line feed belongs
    // to its line but adds no width.
    const char16_t* next = Text_WrapLine(c.text, c.maxWidth, 1.0f, &line);
    const std::u16string t(c.text);
    EXPECT_EQ(uint32_t(line.end - c.text), c.end) << c.maxWidth << " " << t.size();
    EXPECT_EQ(uint32_t(next - c.text), c.next) << t.size();
    EXPECT_EQ(line.width, c.width) << t.size();
    EXPECT_EQ(line.hyphen, c.hyphen) << t.size();
    EXPECT_EQ(line.atTextEnd, c.atEnd) << t.size();
  }
}

TEST_F(TextTest, MeasuresHeightsAndWidths) {
  const TextRect rect{0, 0, 45, 720};
  // The 1.5 spaces the lines: the first counts its plain 20, the second 20 x 1.5 = 30.
  EXPECT_EQ(Text_MeasureHeight(u"ab  cd", &rect, 1.5f, 1.0f, kTextFlagWrap), 20.0f + 30.0f);
  // The closing line feed opens a third, empty line: 3 x 20.
  EXPECT_EQ(Text_MeasureHeight(u"ab\ncd\n", &rect, 1.0f, 1.0f, 0), 60.0f);
  // The lines are "abc-", "def-" and "gh"; the added hyphen counts towards the widest, 4 x 10.
  EXPECT_EQ(Text_MeasureWidth(u"abcdefgh", &rect, 1.0f, kTextFlagWrap), 40.0f);
  EXPECT_EQ(Text_MeasureWidth(u"ab\nabc", nullptr, 1.0f, 0), 30.0f);
  // The longest line decides: 4 characters x 10 x size 2. The last argument limits how many
  // characters are measured, as the next check shows with 2 of 4.
  EXPECT_EQ(Text_MeasureString(u"ab\nabcd", 2.0f, 255), 80.0f);
  EXPECT_EQ(Text_MeasureString(u"abcd", 1.0f, 2), 20.0f);
  EXPECT_EQ(Text_CharWidth('\r', 1.0f), 0.0f);
  EXPECT_EQ(Text_CharWidth(0x4E00, 1.0f), 10.0f) << "drawn as \"?\"";
  // Without width there is nothing to lay out, so the height is 0 although the rectangle is 40
  // high.
  const TextRect empty{10, 10, 10, 50};
  EXPECT_EQ(Text_MeasureHeight(u"ab", &empty, 1.0f, 1.0f, 0), 0.0f);
}

TEST_F(TextTest, JustifiedLinesShareTheExtraOverTheGaps) {
  // "ab c de " is 80 wide; the rest of the width goes into the first two
  // gaps: half of it rounded, then what is left.
  struct Case {
    float width;
    std::vector<float> xs;
  } cases[] = {
      {100, {0, 10, 30, 40, 60, 70, 80, 90, 0, 10, 20, 30, 40}},
      {95, {0, 10, 28, 38, 55, 65, 75, 85, 0, 10, 20, 30, 40}},
  };
  for (const Case& c : cases) {
    const TextRect rect{0, 0, c.width, 720};
    ASSERT_TRUE(Draw(u"ab c de fghij", &rect, 0, 0, kTextFlagWrap | kTextFlagRelative | kTextFlagJustify));
    EXPECT_EQ(Chars(), "ab c de fghij");
    // At 95 the extra is 15: half is 7.5, rounded to 8, and the second gap gets the other 7. The
    // extra goes in front of the space, so the first space moves from 20 to 28 and the second from
    // 50 to 55 + 0, and the trailing space ends exactly at 95. The last line, "fghij", is not
    // stretched.
    EXPECT_EQ(Xs(), c.xs) << c.width;
  }
  // A line ending in a line feed and a one-word line stay as they are.
  const TextRect rect{0, 0, 100, 720};
  Draw(u"a b\nc", &rect, 0, 0, kTextFlagWrap | kTextFlagRelative | kTextFlagJustify);
  // Four positions for five units: the line feed queues no glyph.
  EXPECT_EQ(Xs(), (std::vector<float>{0, 10, 20, 0}));
}

TEST_F(TextTest, AlignmentPrefixAndClip) {
  // x is the right edge here: 100 - 20 = 80. Centred, half the width goes to the left: 100 - 10 =
  // 90.
  Draw(u"ab", nullptr, 100, 50, kTextFlagRight);
  EXPECT_EQ(Xs(), (std::vector<float>{80, 90}));
  Draw(u"ab", nullptr, 100, 50, kTextFlagCentre);
  EXPECT_EQ(Xs(), (std::vector<float>{90, 100}));
  const TextRect rect{100, 10, 300, 110};
  Draw(u"ab", &rect, 0, 0, kTextFlagCentre | kTextFlagRelative | kTextFlagMiddle);
  ASSERT_EQ(glyphs.size(), 2u);
  // The middle of 100 to 300 is 200, less half of the 20 wide text.
  EXPECT_EQ(glyphs[0].x, 190.0f);
  EXPECT_EQ(glyphs[0].y, 10 + 40 + 4.0f) << "centred block plus the font's vertical offset";
  Draw(u"ab", &rect, 0, 0, kTextFlagRelative | kTextFlagBottom);
  // 110 - 20 = 90: a bottom-aligned block does not get the offset of 4 that the centred one gets.
  EXPECT_EQ(glyphs[0].y, 90.0f);

  // "\xE000" "2" "\xE000": twice the size; the prefix is laid out too ("?"
  // for the units without a glyph).
  Draw(u"\xE000" u"2\xE000" u"A", nullptr, 0, 0, 0);
  EXPECT_EQ(Chars(), "?2?A");
  // The doubled size already applies to the prefix, so its three units take 20 each and "A" starts
  // at 60.
  EXPECT_EQ(Xs(), (std::vector<float>{0, 20, 40, 60}));
  EXPECT_EQ(glyphs[3].width, 20.0f);
  EXPECT_EQ(glyphs[3].height, 40.0f);

  // The clip culls the lines below it and cuts the glyphs at its edge.
  const TextRect clip{0, 0, 15, 25};
  // The lines start at 0, 20 and 40. "c" begins above the clip's lower edge at 25 and stays; "d"
  // begins below it and is dropped.
  Draw(u"ab\nc\nd", nullptr, 0, 0, 0, 0xFFFFFFFFu, nullptr, &clip);
  EXPECT_EQ(Chars(), "abc") << "the line ends past the clip's right edge";
  const TextRect glyphClip{0, 0, 15, 720};
  Draw(u"ab", &glyphClip, 0, 0, kTextFlagRelative);
  ASSERT_EQ(glyphs.size(), 2u);
  // "b" spans 10 to 20 and the edge is at 15, so 5 texels remain, and the texture span shrinks
  // with them so that the letter is cut and not squeezed.
  EXPECT_EQ(glyphs[1].width, 5.0f) << "cut at the rectangle's right edge";
  EXPECT_FLOAT_EQ(glyphs[1].du, 5.0f / kTexture);

  // The flag runs the layout but queues nothing, and the call returns false.
  EXPECT_FALSE(Draw(u"ab", nullptr, 0, 0, kTextFlagLayoutOnly));
  EXPECT_TRUE(glyphs.empty());
  const TextRect flat{5, 5, 5, 9};
  // A clip without width lets nothing through, which also gives false.
  EXPECT_FALSE(Draw(u"ab", &clip, 0, 0, 0, 0xFFFFFFFFu, nullptr, &flat));
}

TEST_F(TextTest, ShadowsAndCursor) {
  struct Case {
    uint32_t flags, colour, shadow;
  } cases[] = {
      {kTextFlagShadow, 0xFFFFFFFFu, 0xA0000000u},
      {kTextFlagShadowLight, 0xFFFFFFFFu, 0x40000000u},
      {kTextFlagShadow | kTextFlagShadowLight, 0x80FFFFFFu, 0x20000000u},
  };
  for (const Case& c : cases) {
    Draw(u"a", nullptr, 10, 10, c.flags, c.colour);
    ASSERT_EQ(glyphs.size(), 2u);
    // The shadow is queued first so that the text covers it. With both flags the light shadow
    // wins, and its alpha is scaled by the text's: 0x40 x 0x80 / 255 is 0x20.
    EXPECT_EQ(glyphs[0].colour, c.shadow) << c.flags;
    EXPECT_EQ(glyphs[0].x, 11.5f);
    EXPECT_EQ(glyphs[1].colour, c.colour);
  }
  // The cursor at the text's end shows for 512 ms and hides for 512.
  const uint32_t cursor = 2;
  for (int32_t ms : {0, 511, 512, 1023, 1024}) {
    g_fakeMs = ms;
    Draw(u"ab", nullptr, 0, 0, 0, 0xFFFFFFFFu, &cursor);
    // Bit 512 of the clock switches the cursor: 0 to 511 shown, 512 to 1023 hidden, and 1024 shown
    // again.
    const bool shown = (ms & 512) == 0;
    EXPECT_EQ(Chars(), shown ? "ab_" : "ab") << ms;
    if (shown) {
      EXPECT_EQ(glyphs[2].x, 20.0f);
    }
  }
  const uint32_t first = 0;
  // The clock still stands at 1024 from the loop, a time at which the cursor shows. It is queued
  // right after the character it marks.
  Draw(u"ab", nullptr, 0, 0, 0, 0xFFFFFFFFu, &first);
  EXPECT_EQ(Chars(), "a_b") << "the cursor on its character";
  // Without any text the cursor is still drawn, as in an empty input field.
  Draw(nullptr, nullptr, 0, 0, 0, 0xFFFFFFFFu, &first);
  EXPECT_EQ(Chars(), "_");
}

TEST_F(TextTest, ColourCodesSwitchHighlights) {
  Draw(u"\xE901" u"A\xE904" u"B", nullptr, 0, 0, 0, 0xFFFFFFFFu);
  EXPECT_EQ(Chars(), "AB");
  // U+E900 to U+E903 choose highlight 0 to 3, and U+E904 goes back to the colour passed in.
  EXPECT_EQ(glyphs[0].colour, 0xFF0000FFu);
  EXPECT_EQ(glyphs[1].colour, 0xFFFFFFFFu);
  EXPECT_EQ(glyphs[1].x, 10.0f) << "colour units take no space";
  // A colour left on does not reach the next string.
  Draw(u"\xE902" u"A", nullptr, 0, 0, 0, 0xFF00FF00u);
  EXPECT_EQ(glyphs[0].colour, 0xFFFF0000u);
  Draw(u"A", nullptr, 0, 0, 0, 0xFF00FF00u);
  EXPECT_EQ(glyphs[0].colour, 0xFF00FF00u);
}

// A front end whose settings give other highlight colours.
class HighlightFrontEnd : public FrontEndService {
 public:
  void HighlightColours(uint32_t out[4]) override {
    for (uint32_t i = 0; i < 4; ++i) out[i] = colours[i];
  }
  // Public so that a test can change a colour while the service is installed.
  uint32_t colours[4] = {0xFF111111u, 0xFF222222u, 0xFF333333u, 0xFF444444u};
};

TEST_F(TextTest, HighlightColoursComeFromTheFrontEnd) {
  HighlightFrontEnd frontEnd;
  // The service is a local object, so it has to be uninstalled before the test returns; the null
  // install further down does that and tests the defaults as well.
  FrontEndService_Install(&frontEnd);
  Draw(u"\xE900" u"A\xE903" u"B", nullptr, 0, 0, 0, 0xFFFFFFFFu);
  EXPECT_EQ(glyphs[0].colour, 0xFF111111u);
  EXPECT_EQ(glyphs[1].colour, 0xFF444444u);
  // Changed after the install: the text code has to ask for the colours again instead of keeping
  // those of the first string.
  frontEnd.colours[1] = 0xFF555555u;
  Draw(u"\xE901" u"A", nullptr, 0, 0, 0, 0xFFFFFFFFu);
  EXPECT_EQ(glyphs[0].colour, 0xFF555555u) << "a change of the settings shows in the next string";
  FrontEndService_Install(nullptr);
  Draw(u"\xE900" u"A\xE903" u"B", nullptr, 0, 0, 0, 0xFFFFFFFFu);
  EXPECT_EQ(glyphs[0].colour, 0xFFFFFFFFu) << "the null front end's defaults";
  EXPECT_EQ(glyphs[1].colour, 0xFFFFFFFFu);
}

TEST_F(TextTest, OnlyConstantFormatsAreFormatted) {
  glyphs.clear();
  ASSERT_TRUE(Text_Print(0, 0, 1.0f, 0xFFFFFFFFu, kTextFlagFormat, u"a%db", 5));
  EXPECT_EQ(Chars(), "a5b");
  glyphs.clear();
  // "x%d" goes in once, in place of %s. Running the result through the formatter again would read
  // an argument that was not passed.
  Text_PrintNarrowFormat(0, 0, 1.0f, 0xFFFFFFFFu, kTextFlagFormat, "%s!", "x%d");
  EXPECT_EQ(Chars(), "x%d!") << "the argument is not a format";
  glyphs.clear();
  // This call has no arguments, so the text is taken literally even though the format flag is set.
  Text_PrintNarrow("a%d", 0, 0, 1.0f, 0xFFFFFFFFu, kTextFlagFormat);
  EXPECT_EQ(Chars(), "a%d");
}

// Game action 16 (not an axis) bound to one button.
class BindingDouble : public ButtonBindings {
 public:
  bool Resolve(uint32_t unit, bool, ButtonBindingInfo* out) override {
    if (unit != kButtonActionFirst + 16) return false;
    *out = binding;
    return true;
  }
  // The counts are larger than the ids 300 and 150 used below, so those ids get past the device's
  // count and are turned away by the key tables.
  uint32_t DeviceButtonCount(uint32_t device) override { return device == 0 ? 512 : 200; }
  ButtonBindingInfo binding;
};

TEST_F(TextTest, ButtonUnitsShowIconsAndKeyNames) {
  ButtonTables_Init();
  WkxtRecord icon{};
  icon.slot = 7;
  icon.u0 = 0.0f;
  icon.v0 = 0.5f;
  icon.u1 = 0.5f;
  icon.v1 = 0.75f;
  // The icon takes half the width and a quarter of the height of a 64 x 64 image: 0.5 x 64 = 32 by
  // 0.25 x 64 = 16.
  icon.width = icon.height = 64.0f;
  icon.key = ButtonTables_PadKey(3);
  WkxtTable_Init();
  ASSERT_TRUE(WkxtRecord_Add(icon));
  BindingDouble bindings;
  ButtonBindings_Install(&bindings);
  const char16_t action[] = {char16_t(kButtonActionFirst + 16), u'A', 0};
  const char16_t repeat[] = {char16_t(kButtonActionFirst + 16), char16_t(kButtonRepeatLast), 0};

  // On a pad: the icon, 32 x 16, centred on the 20-pixel line.
  bindings.binding = ButtonBindingInfo{3, 1, 1, false};
  EXPECT_EQ(Button_Width(action[0], 1.0f), 32.0f);
  Draw(action, nullptr, 0, 100, 0, 0x80000000u);
  ASSERT_EQ(Chars(), "#A");
  // The 16 high icon on the 20 high line leaves 4, half of it above: 100 + 2.
  EXPECT_EQ(glyphs[0].y, 102.0f);
  EXPECT_EQ(glyphs[0].width, 32.0f);
  EXPECT_EQ(glyphs[0].height, 16.0f);
  EXPECT_EQ(glyphs[0].colour, 0x80FFFFFFu) << "white with the text's alpha";
  EXPECT_EQ(glyphs[1].x, 32.0f);
  // The second unit names no action of its own; it takes the button resolved just before it.
  Draw(repeat, nullptr, 0, 0, 0);
  EXPECT_EQ(Chars(), "##") << "U+E80F repeats the last button";

  // On the keyboard: the key's letter, highlighted.
  bindings.binding = ButtonBindingInfo{'K', 0, 1, false};
  Draw(action, nullptr, 0, 0, 0);
  ASSERT_EQ(Chars(), "KA");
  // The key's name is drawn as ordinary glyphs in the button colour, not in the white passed in;
  // the "A" after it starts one letter further on.
  EXPECT_EQ(glyphs[0].colour, 0xFFFFFF00u);
  EXPECT_EQ(glyphs[1].x, 10.0f);

  // Ids past the keyboard table, unbound actions and pad ids past the pad
  // table take no space.
  for (ButtonBindingInfo b : {ButtonBindingInfo{300, 0, 1, false}, ButtonBindingInfo{150, 1, 1, false}}) {
    bindings.binding = b;
    EXPECT_EQ(Button_Width(action[0], 1.0f), 0.0f) << b.raw;
    Draw(action, nullptr, 0, 0, 0);
    EXPECT_EQ(Chars(), "A") << b.raw;
    EXPECT_EQ(glyphs[0].x, 0.0f);
  }
  const char16_t unbound[] = {char16_t(kButtonActionFirst + 17), u'A', 0};
  Draw(unbound, nullptr, 0, 0, 0);
  EXPECT_EQ(Chars(), "A");
  EXPECT_EQ(glyphs[0].x, 0.0f);
  EXPECT_EQ(Button_KeyboardId(257), 256u);
  EXPECT_EQ(Button_KeyboardId(265), 262u);
  EXPECT_EQ(Button_KeyboardId(262), 262u);
  WkxtTable_Init();
}

TEST_F(TextTest, TheSampleFontsFileHoldsTheTextAndSubtitleFonts) {
  // Drops the fixture font, so what the searches below find comes from the sample file.
  Fonts_ReleaseAll();
  Dispatch(FontPageWriter_FontsFile());
  const int32_t text = Font_FindByNameHash(kDefaultFontNameHash);
  const int32_t subtitles = Font_FindByNameHash(kSubtitleFontHash);
  // A font that is not found has a negative index; these checks stop the test before the cast to
  // unsigned turns it into a huge one.
  ASSERT_GE(text, 0);
  ASSERT_GE(subtitles, 0);
  EXPECT_NE(text, subtitles);
  Font_Select(subtitles);
  EXPECT_EQ(Fonts_Current(), Fonts_At(uint32_t(subtitles)));
  EXPECT_NE(Font_FindGlyph(Fonts_Current(), 'Q', 0, nullptr), nullptr) << "the subtitles draw the page's letters";
}

// The live bindings over real input contexts, the local player and the
// binding blueprints.
class TextBindingsPlayer : public PlayerInputServices {
 public:
  PlayerController* LocalController() override { return inLevel ? &controller : nullptr; }
  InputContext* InputContextOf(PlayerController*) override { return keyboard; }
  PlayerController controller;
  InputContext* keyboard = nullptr;
  bool inLevel = true;
};

// Builds real contexts, devices and blueprints on top of the text fixture, so a unit is resolved
// along the whole path from the player's bindings to the glyphs.
class TextBindingsTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    PlatWindow_ResetAll();
    PlatPad_ResetAll();
    Blueprints_ReleaseAll();
    ASSERT_TRUE(Blueprint_InstallChunkHandler());
    // The window is created before the input devices, and TearDown takes them down in the opposite
    // order.
    ASSERT_TRUE(Window_Create(false));
    Input_CreateDevices();
    ButtonTables_Init();
    InputButtonBindings_Install();
    // The player's keyboard context (device 0) with its pad parent.
    keyboard = InputContext_Create(0);
    InputContext_AllocActions(keyboard, kPlayerActionCount);
    // The pad context is the parent, so a search that starts at the keyboard context can go on to
    // the pad's.
    keyboard->parent = InputContext_Create(1);
    InputContext_AllocActions(keyboard->parent, kPlayerActionCount);
    player.keyboard = keyboard;
    // Installed once the contexts are complete, because from here on drawing a button unit can ask
    // for them.
    PlayerInputServices_Install(&player);
  }
  void TearDown() override {
    // The service goes before the context it hands out is destroyed. The text fixture closes last,
    // since it owns the device and the button bindings.
    PlayerInputServices_Install(nullptr);
    InputContext_Destroy(keyboard);
    Input_DestroyDevices();
    Window_DestroyAll();
    Blueprints_ReleaseAll();
    PlatWindow_ResetAll();
    TextTest::TearDown();
  }
  // Game action `action` bound in the blueprints to one key of kind 1.
  void BlueprintBinding(uint32_t action, uint32_t key) {
    // The blueprints are looked up in two steps: the action's name gives the hash of "crouch_key",
    // and the property with that hash in the second blueprint gives the kind and the key.
    BlueprintWriterBlueprint actions;
    actions.key = kBindingBlueprintActions;
    // A reference into the vector, good until something else is added to it; one property is
    // added, so it holds.
    BlueprintWriterProperty& list = actions.properties.emplace_back();
    list.key = list.set.key = kBindingListGame;
    list.set.entries.push_back(
        AttribWriterEntry::Make(kPlayerActionNames[action], AttribWriterValue::Hash(NameHash_Compute("crouch_key"))));
    BlueprintWriterBlueprint keys;
    keys.key = kBindingBlueprintKeys;
    BlueprintWriterProperty& k = keys.properties.emplace_back();
    // Has to be the hash of the same name as the value stored above, or the second step finds
    // nothing.
    k.key = k.set.key = NameHash_Compute("crouch_key");
    k.set.entries.push_back(AttribWriterEntry::Make(kBindingAttrKind, AttribWriterValue::Int(1)));
    k.set.entries.push_back(AttribWriterEntry::Make(kBindingAttrButton, AttribWriterValue::Int(int32_t(key))));
    ChunkBuilder b;
    b.FileHeader();
    BlueprintWriter_WriteChunk(b, 3, false, {actions, keys});
    b.EndMarker();
    Dispatch(b.Take());
  }
  InputContext* keyboard = nullptr;
  TextBindingsPlayer player;
};

TEST_F(TextBindingsTest, InputBindingsGiveTheirDeviceKindAndControl) {
  InputContext_AddButton(keyboard, 5, 'Q', kHoldLevel);
  InputContext_AddAxis(keyboard, 6, 'W', 'S', false, 1.0f);
  // Allocated here and handed to the context by AddBinding; the test does not delete it
  // afterwards.
  CombinationBinding* combo = new CombinationBinding();
  InputBindingDesc first;
  first.type = kBindingButton;
  first.control = 'E';
  combo->first = InputBinding_Create(first);
  // The same description is used for both parts: the first binding was already created from it, so
  // changing the control now sets just the second.
  first.control = 'R';
  combo->second = InputBinding_Create(first);
  InputContext_AddBinding(keyboard, 7, combo);
  // A binding that exists but names no control has to count as unbound, like action 9, which gets
  // no binding at all.
  InputContext_AddButton(keyboard, 8, kBindingNoControl, kHoldLevel);
  struct Case {
    uint32_t action;
    bool second;
    bool bound;
    uint32_t raw, kind;
  } cases[] = {{5, false, true, 'Q', kBindingButton}, {6, false, true, 'W', kBindingAxis},
               {6, true, true, 'S', kBindingAxis},    {7, false, true, 'E', kBindingButton},
               {8, false, false, 0, 0},               {9, false, false, 0, 0}};
  for (const Case& c : cases) {
    ButtonBindingInfo b;
    const InputBinding* binding = keyboard->bindings[c.action];
    // An axis has two controls and the flag picks one: 'W' without it, 'S' with it. A combination
    // answers with its first part, 'E'.
    ASSERT_EQ(ButtonBinding_FromInput(keyboard, binding, c.second, &b), c.bound) << c.action;
    // The output is read just for bound actions; after a false return its fields carry no answer.
    if (!c.bound) continue;
    EXPECT_EQ(b.raw, c.raw) << c.action;
    EXPECT_EQ(b.kind, c.kind) << c.action;
    EXPECT_EQ(b.device, 0u);
    EXPECT_EQ(b.second, c.second);
  }
  ButtonBindingInfo none;
  EXPECT_FALSE(ButtonBinding_FromInput(nullptr, keyboard->bindings[5], false, &none));
}

TEST_F(TextBindingsTest, ButtonUnitsShowTheLocalPlayersKeysElseTheBlueprints) {
  const char16_t crouch[] = {char16_t(kButtonActionFirst + kActCrouch), u'A', 0};
  // Nothing binds the action yet: it takes no space.
  Draw(crouch, nullptr, 0, 0, 0);
  EXPECT_EQ(Chars(), "A");
  EXPECT_EQ(glyphs[0].x, 0.0f);
  // The keyboard context of the player's chain answers on the keyboard; the
  // pad parent's binding does not show while the keyboard is in use.
  InputContext_AddButton(keyboard->parent, kActCrouch, kPadB, kHoldLevel);
  InputContext_AddButton(keyboard, kActCrouch, 'C', kHoldLevel);
  Draw(crouch, nullptr, 0, 0, 0);
  ASSERT_EQ(Chars(), "CA");
  EXPECT_EQ(glyphs[0].colour, 0xFFFFFF00u) << "the bound key's letter, highlighted";
  // Rebinding the live context shows at once.
  InputContext_SetControl(keyboard, kActCrouch, 'X', false);
  Draw(crouch, nullptr, 0, 0, 0);
  EXPECT_EQ(Chars(), "XA");
  // Outside a level the binding blueprints answer.
  BlueprintBinding(kActCrouch, 'P');
  // No controller means no player contexts to ask, so the key 'P' from the blueprints shows
  // although 'X' is still bound.
  player.inLevel = false;
  Draw(crouch, nullptr, 0, 0, 0);
  EXPECT_EQ(Chars(), "PA");
  // A player whose contexts leave the action unbound falls back to them too.
  player.inLevel = true;
  // Clears the keyboard binding alone. The pad parent still has its own, and the result is
  // nevertheless the blueprint's 'P'.
  InputContext_ClearAction(keyboard, kActCrouch);
  Draw(crouch, nullptr, 0, 0, 0);
  EXPECT_EQ(Chars(), "PA");
}

TEST_F(TextBindingsTest, PadUnitsShowTheActivePadsButtonOfTheirSlot) {
  WkxtRecord icon{};
  icon.slot = 7;
  icon.u1 = 0.25f;
  icon.v1 = 0.25f;
  icon.width = icon.height = 64.0f;
  icon.key = ButtonTables_PadKey(0);
  WkxtTable_Init();
  ASSERT_TRUE(WkxtRecord_Add(icon));
  // U+E802 asks slot 0: the pad's button 0, drawn as its icon.
  EXPECT_EQ(Button_Width(0xE802, 1.0f), 16.0f);
  const char16_t unit[] = {char16_t(0xE802), 0};
  Draw(unit, nullptr, 0, 0, 0);
  EXPECT_EQ(Chars(), "#");
  // U+E800 asks slot 4, which has no image: no space.
  EXPECT_EQ(Button_Width(0xE800, 1.0f), 0.0f);
}

TEST_F(TextTest, AnimatedReveal) {
  TextAnim a;
  a.active = 1;
  a.revealOn = 1;
  // Ten characters a second is 0.1 s apiece. At 0.15 s the first two characters, due at 0 and 0.1,
  // are out and the third, due at 0.2, is not.
  TextAnim_SetRate(&a, 10);
  a.time = 0.15f;
  // Order 0 reveals from the first character, order 3 from the last.
  struct Case {
    int32_t order;
    const char* shown;
  } cases[] = {{0, "ab"}, {3, "c"}, {4, "ab"}, {5, "c"}, {7, ""}};
  for (const Case& c : cases) {
    a.revealOrder = c.order;
    glyphs.clear();
    Text_DrawAnimated(u"abc", nullptr, 0, 0, 1.0f, 1.0f, 0xFFFFFFFFu, 0, a);
    EXPECT_EQ(Chars(), c.shown) << c.order;
  }
  a.revealOrder = 0;
  // The time is still 0.15, which is before this start, so nothing is drawn and the call returns
  // false.
  a.startTime = 1.0f;
  glyphs.clear();
  EXPECT_FALSE(Text_DrawAnimated(u"abc", nullptr, 0, 0, 1.0f, 1.0f, 0xFFFFFFFFu, 0, a)) << "before its start";
  a.startTime = 0.0f;

  // Fading: half-way through the fade time, half the alpha.
  a.revealOn = 0;
  a.fadeTime = 0.3f;
  glyphs.clear();
  Text_DrawAnimated(u"a", nullptr, 0, 0, 1.0f, 1.0f, 0xFFFFFFFFu, 0, a);
  ASSERT_EQ(glyphs.size(), 1u);
  // 0.15 / 0.3 is one half, and 255 x 0.5 = 127.5 is cut to 127.
  EXPECT_EQ(glyphs[0].colour >> 24, 127u);
  // Each effect is switched off again before the next part, so the effects are checked one at a
  // time.
  a.fadeTime = 0.0f;

  // Scrambling never shows "Z" or "z".
  a.scrambleOn = 1;
  a.scrambleStep = 0.01f;
  // Far longer than the loop runs, so the characters do not settle on their real values during the
  // test.
  a.scrambleTime = 100.0f;
  for (int step = 0; step < 60; ++step) {
    // The times fall in the middle of each 0.01 s step, so rounding cannot put two passes into the
    // same step.
    a.time = 0.005f + 0.01f * float(step);
    glyphs.clear();
    Text_DrawAnimated(u"Yy9", nullptr, 0, 0, 1.0f, 1.0f, 0xFFFFFFFFu, 0, a);
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_NE(CharOf(glyphs[0]), uint32_t('Z'));
    EXPECT_NE(CharOf(glyphs[1]), uint32_t('z'));
    const uint32_t digit = CharOf(glyphs[2]);
    // A digit is replaced by digits, so a scrambled number still looks like one.
    EXPECT_TRUE(digit >= '0' && digit <= '9');
  }
  a.scrambleOn = 0;

  // The cursor blinks by the animation's time and ends with its lifetime.
  a.cursorOn = 1;
  a.cursorBlink = 0.5f;
  a.cursorLifetime = 1.0f;
  struct Blink {
    float time;
    bool shown;
  } blinks[] = {{0.2f, false}, {0.7f, true}, {0.95f, true}, {1.2f, false}};
  // Time divided by the blink length of 0.5 gives the phase: 0.2 is in phase 0, hidden; 0.7 and
  // 0.95 are in phase 1, shown; 1.2 is in phase 2 and also past the lifetime of 1.
  for (const Blink& b : blinks) {
    a.time = b.time;
    glyphs.clear();
    Text_DrawAnimated(u"ab", nullptr, 0, 0, 1.0f, 1.0f, 0xFFFFFFFFu, 0, a);
    EXPECT_EQ(Chars(), b.shown ? "ab_" : "ab") << b.time;
  }
  // A default animation is inactive. It reports a full day in seconds, so that each effect that
  // compares against this time counts as long finished.
  EXPECT_EQ(TextAnim_CharTime(TextAnim(), 5, 6, 0, 6), 86400.0f) << "inactive";
}

TEST_F(TextTest, TextAnimReadsItsFieldsAndRateZeroRevealsAtOnce) {
  ChunkBuilder b;
  // The fields lie packed without padding, 39 bytes in total. The leading word goes into no field
  // checked here. The byte 2 for scrambling reads back as 1: a flag is set by being non-zero.
  b.U32(0xDEAD).F32(2.0f).U8(1).U32(0).F32(0.5f).U32(3).U8(2).F32(0.1f).F32(0.2f).U8(1).F32(0.25f).F32(4.0f);
  std::vector<uint8_t> bytes = b.Take();
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  TextAnim a;
  ASSERT_TRUE(a.TextAnim_Read(&s));
  EXPECT_EQ(a.startTime, 2.0f);
  EXPECT_EQ(a.revealOn, 1);
  EXPECT_EQ(a.rate, 0u);
  EXPECT_EQ(a.charDelay, 0.0f) << "rate 0: no delay, not an endless one";
  EXPECT_EQ(a.fadeTime, 0.5f);
  EXPECT_EQ(a.revealOrder, 3);
  EXPECT_EQ(a.scrambleOn, 1);
  EXPECT_EQ(a.scrambleStep, 0.1f);
  EXPECT_EQ(a.scrambleTime, 0.2f);
  EXPECT_EQ(a.cursorOn, 1);
  EXPECT_EQ(a.cursorBlink, 0.25f);
  EXPECT_EQ(a.cursorLifetime, 4.0f);
  a.active = 1;
  a.time = 2.5f;
  // The time 2.5 less the start 2.0. With no delay per character, character 1 has the same time as
  // character 0 would.
  EXPECT_EQ(TextAnim_CharTime(a, 1, 5, 0, 5), 0.5f);

  // 20 of the 39 bytes end in the middle of revealOrder. The start time and the rate were still
  // complete, yet the object keeps its defaults: a failed read must not leave a half-filled
  // animation.
  MemReadStream shortStream(bytes.data(), 20);
  TextAnim kept;
  EXPECT_FALSE(kept.TextAnim_Read(&shortStream));
  EXPECT_EQ(kept.startTime, 0.0f);
  EXPECT_EQ(kept.rate, 100u);
}

TEST_F(TextTest, FontSelectionAndNoQuestionMark) {
  Dispatch(ChunkFile([](ChunkBuilder& b) {
    FontWriter_Chunk(b, 4, "Small", 10.0f, 0, 0, {FontWriter_DensePage("s.dds", 'A', 'C', 64)});
  }));
  // Loading a font makes it the current one, so no Font_Select is needed to reach the small font.
  const Font* small = Fonts_Current();
  // The page holds 'A' to 'C', so neither 'x' nor the usual replacement is there. The width is
  // then 0 and not the width of some other glyph.
  EXPECT_EQ(Font_FindGlyph(small, 'x', 0, nullptr), nullptr) << "no \"?\" either";
  EXPECT_EQ(Text_CharWidth('x', 1.0f), 0.0f);
  EXPECT_EQ(Font_CharWidth('A', 2.0f), 16.0f);
  Font_Select(Font_FindByNameHash(kDefaultFontNameHash));
  EXPECT_EQ(Fonts_CurrentIndex(), 0);
  EXPECT_EQ(Text_CharWidth('x', 1.0f), 10.0f);
  // The fonts go with the text styles.
  TextStyles_Release();
  EXPECT_FALSE(Fonts_Ready());
  EXPECT_FALSE(Draw(u"ab", nullptr, 0, 0, 0));
  // Created again because TearDown releases the styles and expects them to exist.
  TextStyles_Create();
}

TEST_F(TextTest, FontsLoadReadsTheFontFileAndPicksTheDefaultFont) {
  ASSERT_TRUE(Files_SetWorkingFolder());
  Fonts_ReleaseAll();
  ChunkBuilder b;
  b.FileHeader();
  // The other font is first in the file, so index 1 below shows that the default is found by its
  // name and not by its position.
  FontWriter_Chunk(b, 5, "Other", 10.0f, 0, 0, {FontWriter_DensePage("o.dds", 'A', 'C', 64)});
  FontWriter_Chunk(b, 5, "Textezigasha", 20.0f, 0, 0, {FixturePage()});
  b.EndMarker();
  const std::vector<uint8_t> file = b.Take();
  ASSERT_TRUE(roots.WriteGameFile("Fonts/fonts.ovx", file.data(), file.size()));
  // Loading the fonts may switch the streaming group; it is noted here to see that the caller's
  // group is current again afterwards.
  const int32_t group = TextureStreaming_CurrentGroup();
  Fonts_Load();
  EXPECT_EQ(Fonts_DefaultIndex(), 1);
  EXPECT_EQ(Fonts_CurrentIndex(), 1);
  EXPECT_FALSE(Fonts_ButtonImagesLoading());
  EXPECT_EQ(TextureStreaming_CurrentGroup(), group) << "the group is given back";
  // Moves away from the default first; otherwise the check after -1 would pass even if that call
  // did nothing. A negative index selects the default font.
  Font_Select(0);
  Font_Select(-1);
  EXPECT_EQ(Fonts_CurrentIndex(), 1);
}

}  // namespace
