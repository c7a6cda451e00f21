// Text layout and drawing on the current font: measuring, word wrap by
// language with hyphens, alignment, justification, snapping, clipping,
// shadows, a size prefix, a blinking cursor and the animated reveal. Glyphs
// go into the glyph batch under the plain or the distance-field style;
// button and colour code units go through text_buttons.h.
//
//   Text_DrawStringInRect(u"Hello", &rect, 0, 0, 1.0f, 1.0f, 0xFFFFFFFF,
//                         kTextFlagRelative | kTextFlagWrap, nullptr, nullptr);
//
// Everything answers 0 or false while no font is loaded.
#pragma once
#include <cstdint>

struct FontGlyph;
struct FontPage;
class ChunkReader;

constexpr uint32_t kTextFlagNormalised = 0x1;
constexpr uint32_t kTextFlagCentre = 0x4;
constexpr uint32_t kTextFlagRight = 0x8;
constexpr uint32_t kTextFlagViewport = 0x10;
constexpr uint32_t kTextFlagBottom = 0x20;
constexpr uint32_t kTextFlagMiddle = 0x40;
constexpr uint32_t kTextFlagWrap = 0x80;
constexpr uint32_t kTextFlagRelative = 0x100;
constexpr uint32_t kTextFlagUpperCase = 0x200;
constexpr uint32_t kTextFlagLayoutOnly = 0x400;
constexpr uint32_t kTextFlagJustify = 0x800;
constexpr uint32_t kTextFlagFormat = 0x1000;
constexpr uint32_t kTextFlagShadow = 0x2000;
constexpr uint32_t kTextFlagShadowLight = 0x4000;
constexpr uint32_t kTextFlagSnap = 0x10000;

constexpr char16_t kTextSizePrefix = 0xE000;
constexpr float kTextNoWrap = 1e30f;

struct TextRect {
  float left, top, right, bottom;
};

// The module state every drawing call reads.
struct TextState {
  uint32_t colour = 0xFFFFFFFFu;
  uint32_t flags = 0;
  int32_t blendIndex = 1;
  uint8_t guiDrawing = 0;
  // Distance-field effect settings, copied into that style at each glyph.
  uint8_t outline = 0, antiAlias = 1, outerGlow = 0;
  float antiAliasDistance = 0.05f;
  float outlineHalfThickness = 0.015f;
  float outlineColour[4] = {0, 0, 0, 1};
  float glowMin = 0.3f, glowMax = 0.5f;
  float glowColour[4] = {0, 0, 0, 1};
  float innerAlpha = 1.0f;
  float tolerance = 0.5f;
};
TextState* Text_State();

// Advance widths in pixels on the current font: Text_CharWidth at the pixel
// scale, Font_CharWidth with the font's own scale applied.
float Text_CharWidth(uint32_t character, float scale);
float Font_CharWidth(uint32_t character, float scale);

// The size factor of a leading U+E000 prefix ("\xE000" "2" "\xE000"), 1
// without one.
float Text_ParseScalePrefix(const char16_t* text);
void Text_ResolveRect(TextRect* out, float* x, float* y, const TextRect* rect, uint32_t flags);

// One wrapped line from lineStart: returns the next line's start (spaces
// skipped); *lineEnd is where the line's own characters end (after a line
// feed or space it broke at), *atTextEnd whether the line ends the text.
struct TextLine {
  const char16_t* end;
  float width;
  uint32_t words;
  bool hyphen;
  bool atTextEnd;
};
const char16_t* Text_WrapLine(const char16_t* lineStart, float maxWidth, float scale, TextLine* line);

float Text_LinesHeight(const char16_t* text, uint32_t flags, float lineHeight, float maxWidth, float scale,
                       float lineStep);
float Text_LinesMaxWidth(const char16_t* text, uint32_t flags, float maxWidth, float scale);
float Text_MeasureString(const char16_t* text, float size, uint32_t maxChars);
float Text_MeasureHeight(const char16_t* text, const TextRect* rect, float lineSpacing, float size, uint32_t flags);
float Text_MeasureWidth(const char16_t* text, const TextRect* rect, float size, uint32_t flags);

bool Text_DrawGlyph(const TextRect* clip, float x, float y, float scale, const FontGlyph* glyph, const FontPage* page);
bool Text_DrawStringInRect(const char16_t* text, const TextRect* rect, float x, float y, float lineSpacing,
                           float size, uint32_t colour, uint32_t flags, const uint32_t* cursorIndex,
                           const TextRect* clip);

// The per-text reveal animation the GUI's text widgets own.
class TextAnim {
 public:
  virtual ~TextAnim() = default;
  // The serialised fields; false when the stream ends early (the animation
  // keeps what it had).
  virtual bool TextAnim_Read(ChunkReader* stream);

  float time = 0.0f;
  uint8_t active = 0;
  float startTime = 0.0f;
  uint8_t revealOn = 0;
  float charDelay = 0.01f;
  uint32_t rate = 100;
  float fadeTime = 0.0f;
  int32_t revealOrder = 0;
  uint32_t revealedCount = 200000;
  uint8_t scrambleOn = 0;
  float scrambleStep = 0.0f, scrambleTime = 0.0f;
  uint8_t cursorOn = 0;
  float cursorBlink = 0.0f, cursorLifetime = 0.0f;
};
// Characters per second; 0 reveals everything at once.
void TextAnim_SetRate(TextAnim* anim, uint32_t rate);
float TextAnim_CharTime(const TextAnim& anim, uint32_t index, uint32_t cursorCount, uint32_t lineStart,
                        uint32_t lineEnd);
bool Text_DrawAnimated(const char16_t* text, const TextRect* rect, float x, float y, float lineSpacing, float size,
                       uint32_t colour, uint32_t flags, const TextAnim& anim);

// What the glyph batch received, for whoever listens (the frame capture of
// the tests); null stops listening.
struct TextQueuedGlyph {
  float x, y, width, height, u, v, du, dv;
  uint32_t colour;
  bool distanceField;
  bool icon;  // a button image queued as a quad
};
using TextGlyphListener = void (*)(const TextQueuedGlyph& glyph, void* user);
void Text_SetGlyphListener(TextGlyphListener listener, void* user);
void Text_NotifyQueued(const TextQueuedGlyph& glyph);
// The millisecond clock the cursor blinks by (null: the engine clock).
void Text_SetClock(int32_t (*clock)());
