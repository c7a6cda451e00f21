/*
 * Measures, wraps and draws strings with the current font, either at once or revealed character by
 * character. Measuring and drawing share one path: the rectangle is resolved to pixels, the scale
 * is worked out, and Text_WrapLine hands back one line at a time until it reports the end of the
 * text. Drawing then places each glyph, clips it and queues it in the glyph batch. The draw calls
 * leave their colour and flags in one shared state that the glyph code reads, so they must be set
 * before a glyph is drawn.
 */
#include "render/core/text/text.h"

#include <cmath>

#include "app/platform_glue/platform_glue.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/line_break.h"
#include "foundation/text/text_parse.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/glyph_batch.h"
#include "render/core/text/text_buttons.h"
#include "resources/fonts/font_chunks.h"

namespace {

// The style settings here last from call to call, while colour and flags are overwritten by each
// string drawn.
TextState g_text;
TextGlyphListener g_listener = nullptr;
void* g_listenerUser = nullptr;
// Replaces the system clock for the cursor's blink; while null, Time_GetMilliseconds is used.
int32_t (*g_clock)() = nullptr;

float RenderW() { return float(RenderDevice_Get()->renderWidth); }
float RenderH() { return float(RenderDevice_Get()->renderHeight); }

// Lines broken in these languages get no hyphen, and no room is kept for one.
bool IsCjk(uint32_t language) { return language == 7 || language == 15 || language == 16 || language == 17; }

uint32_t TextLength(const char16_t* text) {
  uint32_t n = 0;
  while (text[n]) ++n;
  return n;
}

// The pixel scale, line height and line step of a call.
struct TextSizes {
  // s turns font units into pixels, h is the height of one line, and step is the distance from one
  // line's top to the next.
  float s, h, step;
};
// Needs a current font, so callers check for one first. Size 1, a prefix of 1.5 and a font scale
// of 0.5 give s = 0.75; a line height of 40 then gives h = 30, and a spacing of 1.2 gives step =
// 36.
TextSizes SizesOf(const char16_t* text, float size, float lineSpacing) {
  const Font* f = Fonts_Current();
  TextSizes z;
  z.s = size * Text_ParseScalePrefix(text) * f->scale;
  z.h = z.s * f->lineHeight;
  z.step = z.h * lineSpacing;
  return z;
}

float RectWidth(const TextRect& r) { return r.right - r.left; }
float RectHeight(const TextRect& r) { return r.bottom - r.top; }
// Written as negated comparisons so that a NaN edge counts as empty too.
bool RectEmpty(const TextRect& r) { return !(r.right > r.left) || !(r.bottom > r.top); }

void Queue(TextStyle* style, bool df, float x, float y, float w, float h, float u, float v, float du, float dv,
           uint32_t colour) {
  GlyphBatch_AddGlyph(style, x, y, w, h, u, v, du, dv, colour);
  Text_NotifyQueued(TextQueuedGlyph{x, y, w, h, u, v, du, dv, colour, df, false});
}

// Draws one character of a laid-out line: button and colour units (and any
// glyph while a colour is on) go through the button drawing.
bool DrawChar(const TextRect* clip, float x, float y, float s, uint32_t c, const FontGlyph* g, const FontPage* page) {
  if (Button_GlyphFlag()) return Button_DrawGlyph(clip, x, y, s, g_text.colour, c);
  return Text_DrawGlyph(clip, x, y, s, g, page);
}

// Where the line starts horizontally.
float LineX(float x, float width, const TextRect& rect, uint32_t flags) {
  // With the relative flag x is an offset inside the rectangle: a 100-pixel line centred in a
  // 400-pixel one moves right by 150. Without it x is the anchor itself, the middle of a centred
  // line or the right edge of a right-aligned one.
  const bool rel = flags & kTextFlagRelative;
  if (flags & kTextFlagCentre) {
    x = rel ? x + (RectWidth(rect) - width) / 2 : x - width / 2;
  } else if (flags & kTextFlagRight) {
    x = rel ? x + RectWidth(rect) - width : x - width;
  }
  return Text_SnapToPixel(x, flags & kTextFlagSnap);
}

// The block's starting position (relative, vertical alignment, snapping).
void StartPosition(float* x, float* y, const TextRect& rect, const TextRect& clip, float blockHeight, float s,
                   uint32_t flags) {
  const bool rel = flags & kTextFlagRelative;
  // Wrapped text starts at the rectangle's left edge whatever x was passed, since its lines are
  // fitted to the full width.
  if (rel) {
    *x = (flags & kTextFlagWrap) ? rect.left : rect.left + *x;
    *y = rect.top + *y;
  }
  // For a 60-pixel block in a 200-pixel rectangle this adds 70, plus the font's own vertical
  // offset at the current scale. Without the relative flag y is the block's middle, so half its
  // height is taken off.
  if (flags & kTextFlagMiddle) {
    *y += (rel ? (RectHeight(rect) - blockHeight) / 2 : -blockHeight / 2) + s * Fonts_Current()->verticalOffset;
  }
  if (flags & kTextFlagBottom) *y += rel ? RectHeight(rect) - blockHeight : -blockHeight;
  // Comes last, so that the position is snapped after alignment and not moved off the pixel grid
  // again.
  if (flags & kTextFlagSnap) {
    const float sx = Text_SnapToPixel(*x, true), sy = Text_SnapToPixel(*y, true);
    // Snapping must not push a start inside the clip out past its edge.
    *x = (*x >= clip.left && sx < clip.left) ? sx + 1.0f : sx;
    *y = (*y >= clip.top && sy < clip.top) ? sy + 1.0f : sy;
  }
}

// shown is false when no cursor was asked for or the blink has it hidden; drawn keeps it from
// appearing twice, once at its index and again at the end of the text.
struct CharCursor {
  bool shown = false, drawn = false;
  uint32_t index = 0;
};

}  // namespace

TextState* Text_State() { return &g_text; }

void Text_SetGlyphListener(TextGlyphListener listener, void* user) {
  g_listener = listener;
  g_listenerUser = user;
}

// Called for each quad queued here, shadows included, with the position and size left after
// clipping.
void Text_NotifyQueued(const TextQueuedGlyph& glyph) {
  if (g_listener) g_listener(glyph, g_listenerUser);
}

void Text_SetClock(int32_t (*clock)()) { g_clock = clock; }

// scale must already include the font's own scale; Font_CharWidth is the variant that multiplies
// it in. Terminators and line feeds take no width, so they can be passed in without special care.
float Text_CharWidth(uint32_t character, float scale) {
  if (character == 0 || character == 10 || character == 13) return 0.0f;
  // Button and colour units take the width of what they show, never a "?".
  if ((character >= kButtonFirst && character <= kButtonLast) || (character >= kColourFirst && character <= kColourLast))
    return Button_Width(character, scale);
  const FontGlyph* g = Font_FindGlyph(Fonts_Current(), character, 0, nullptr);
  return g ? g->width * scale : 0.0f;
}

float Font_CharWidth(uint32_t character, float scale) {
  const Font* f = Fonts_Current();
  return f ? Text_CharWidth(character, scale * f->scale) : 0.0f;
}

// Reads a size written between two prefix characters at the start of the text. Text without the
// prefix, null text and a number that does not parse give 1, so the result can be multiplied in
// unchecked.
float Text_ParseScalePrefix(const char16_t* text) {
  if (!text || text[0] != kTextSizePrefix) return 1.0f;
  char digits[10];
  uint32_t n = 0;
  for (const char16_t* p = text + 1; n < 9 && *p && *p != kTextSizePrefix; ++p) {
    // Units outside ASCII become "?", because cutting them to one byte could turn them into
    // digits. At most nine are taken, which leaves room for the terminator.
    digits[n++] = *p < 0x80 ? char(*p) : '?';
  }
  digits[n] = 0;
  float value = 1.0f;
  return String_ParseFloat(digits, &value) ? value : 1.0f;
}

// Turns the caller's rectangle and position into pixels. With no rectangle the whole screen is
// used, and being in pixels already it is not scaled again; x and y are converted in either case.
void Text_ResolveRect(TextRect* out, float* x, float* y, const TextRect* rect, uint32_t flags) {
  const float W = RenderW(), H = RenderH();
  *out = rect ? *rect : TextRect{0, 0, W, H};
  if (flags & kTextFlagNormalised) {
    if (rect) *out = TextRect{out->left * W, out->top * H, out->right * W, out->bottom * H};
    *x *= W;
    *y *= H;
  }
  // Without a current camera the viewport flag changes nothing.
  const Camera* cam = (flags & kTextFlagViewport) ? Camera_Current() : nullptr;
  if (cam) {
    // On a 1920-pixel screen, a scale of 0.5 and an offset of 0.5 take 0.25 to 240 + 960 = 1200.
    auto vx = [&](float v) { return W * cam->viewportScaleX * v + W * cam->viewportOffsetX; };
    auto vy = [&](float v) { return H * cam->viewportScaleY * v + H * cam->viewportOffsetY; };
    if (rect) *out = TextRect{vx(out->left), vy(out->top), vx(out->right), vy(out->bottom)};
    *x = vx(*x);
    *y = vy(*y);
  }
}

// Fits one line by walking forward and remembering the last place where it may break, then falling
// back to that place once a character no longer fits. line->end is where drawing stops; the
// returned pointer also skips the spaces after it and starts the next line. Callers repeat the
// call until line->atTextEnd is set.
const char16_t* Text_WrapLine(const char16_t* lineStart, float maxWidth, float scale, TextLine* line) {
  const uint32_t language = Platform_CurrentLanguage();
  const bool cjk = IsCjk(language);
  // The room a closing hyphen needs, kept free when a word has to be cut.
  const float d = cjk ? 0.0f : Text_CharWidth('-', scale);
  const char16_t* breakAt = nullptr;
  float breakWidth = 0.0f;
  bool languageBreak = false, atEnd = false;
  // forced is the fallback cut for a line with no break in it, such as one word wider than the
  // rectangle.
  const char16_t* forced = lineStart;
  float forcedWidth = 0.0f;
  uint32_t words = 0, forcedChars = 0;
  bool inWord = false;
  float w = 0.0f;
  uint32_t prev = 0;
  const char16_t* p = lineStart;
  for (;; ++p) {
    const uint32_t c = *p;
    if (c == 0) {
      if (inWord) ++words;
      breakAt = p;
      breakWidth = w;
      languageBreak = false;
      atEnd = true;
      break;
    }
    const float cw = Text_CharWidth(c, scale) + (prev ? Font_Kerning(prev, c, scale) : 0.0f);
    // The first character is accepted however wide it is. Otherwise a very narrow rectangle would
    // give an empty line and the callers' loops would not end.
    if (w + cw > maxWidth && p != lineStart) break;
    w += cw;
    if (c == '\n') {
      if (inWord) ++words;
      // The line feed belongs to the line it ends, so the draw loops have to step over it.
      breakAt = p + 1;
      breakWidth = w;
      languageBreak = false;
      break;
    }
    if (c == ' ') {
      if (inWord) ++words;
      inWord = false;
      // The break lies after the space, so the space's width is part of the line's width.
      breakAt = p + 1;
      breakWidth = w;
      languageBreak = false;
    } else if (c == '-') {
      breakAt = p + 1;
      breakWidth = w;
      languageBreak = false;
    } else if (p[1] && Text_CanBreakBetween(language, char16_t(c), p[1])) {
      // A break the language rules allow inside running text; unlike one at a space or a dash, it
      // may need a hyphen.
      ++words;
      inWord = false;
      breakAt = p + 1;
      breakWidth = w;
      languageBreak = true;
    } else {
      inWord = true;
    }
    // Stops moving once a real break is known. With characters and a hyphen each 10 wide, no
    // kerning and a limit of 100, it stops after eight characters at 80, and the hyphen brings the
    // line to 90.
    if (!breakAt && (w + d < maxWidth || p == lineStart)) {
      forced = p + 1;
      forcedWidth = w;
      ++forcedChars;
    }
    prev = c;
  }
  bool hyphen = false;
  if (breakAt) {
    line->end = breakAt;
    line->width = breakWidth;
    hyphen = languageBreak && !cjk;
  } else {
    line->end = forced;
    line->width = forcedWidth;
    if (inWord) ++words;
    // A single character forced onto a line gets no hyphen.
    hyphen = !cjk && forcedChars >= 2;
  }
  // The hyphen is counted in the width so that centred and right-aligned lines allow for it; the
  // draw loop uses the same kerning.
  if (hyphen) line->width += Font_Kerning(line->end[-1], '-', scale) + d;
  line->words = words;
  line->hyphen = hyphen;
  line->atTextEnd = atEnd;
  const char16_t* next = line->end;
  while (*next == ' ') ++next;
  return next;
}

// The first line counts its full height and each further line one step, so "a\nb" with a height of
// 30 and a step of 36 gives 66. The wrapped branch uses the same line breaker as drawing, which
// keeps vertical alignment in agreement with what is drawn.
float Text_LinesHeight(const char16_t* text, uint32_t flags, float lineHeight, float maxWidth, float scale,
                       float lineStep) {
  if (!Fonts_Ready() || !text) return 0.0f;
  float height = lineHeight;
  if ((flags & kTextFlagWrap) && text[0]) {
    TextLine line{};
    const char16_t* p = Text_WrapLine(text, maxWidth, scale, &line);
    while (!line.atTextEnd) {
      p = Text_WrapLine(p, maxWidth, scale, &line);
      height += lineStep;
    }
    return height;
  }
  for (const char16_t* p = text; *p; ++p) {
    if (*p == '\n') height += lineStep;
  }
  return height;
}

float Text_LinesMaxWidth(const char16_t* text, uint32_t flags, float maxWidth, float scale) {
  if (!Fonts_Ready() || !text) return 0.0f;
  const float m = (flags & kTextFlagWrap) ? maxWidth : kTextNoWrap;
  float widest = 0.0f;
  TextLine line{};
  const char16_t* p = text;
  // The body runs before the test, so an empty string still gets one line, of width 0.
  do {
    p = Text_WrapLine(p, m, scale, &line);
    if (line.width > widest) widest = line.width;
  } while (!line.atTextEnd);
  return widest;
}

// Ignores rectangles, wrapping and the size prefix. maxChars counts line feeds as well, and each
// feed restarts the width, so the result is the widest of the lines reached.
float Text_MeasureString(const char16_t* text, float size, uint32_t maxChars) {
  const Font* f = Fonts_Current();
  if (!Fonts_Ready() || !f || !text) return 0.0f;
  float line = 0.0f, widest = 0.0f;
  uint32_t prev = 0;
  for (uint32_t i = 0; i < maxChars && text[i]; ++i) {
    const uint32_t c = text[i];
    if (c == '\n') {
      line = 0.0f;
    } else {
      if (line != 0.0f && prev && prev != '\n') line += Font_Kerning(prev, c, size);
      line += Text_CharWidth(c, size * f->scale);
    }
    if (line > widest) widest = line;
    prev = c;
  }
  return widest;
}

// Lays the text out in pixels and converts the result back to the caller's units: with the
// normalised flag, 108 pixels on a 1080-pixel screen come back as 0.1. An empty rectangle measures
// 0.
float Text_MeasureHeight(const char16_t* text, const TextRect* rect, float lineSpacing, float size, uint32_t flags) {
  if (!Fonts_Ready() || !Fonts_Current() || !text) return 0.0f;
  TextRect r;
  float x = 0, y = 0;
  Text_ResolveRect(&r, &x, &y, rect, flags);
  if (RectEmpty(r)) return 0.0f;
  const TextSizes z = SizesOf(text, size, lineSpacing);
  float height = Text_LinesHeight(text, flags, z.h, RectWidth(r), z.s, z.step);
  const Camera* cam = (flags & kTextFlagViewport) ? Camera_Current() : nullptr;
  if (cam && cam->viewportScaleY != 0.0f) height = (height - RenderH() * cam->viewportOffsetY) / (RenderH() * cam->viewportScaleY);
  if ((flags & kTextFlagNormalised) && RenderH() > 0) height /= RenderH();
  return height;
}

float Text_MeasureWidth(const char16_t* text, const TextRect* rect, float size, uint32_t flags) {
  if (!Fonts_Ready() || !Fonts_Current() || !text) return 0.0f;
  TextRect r;
  float x = 0, y = 0;
  Text_ResolveRect(&r, &x, &y, rect, flags);
  if (RectEmpty(r)) return 0.0f;
  // The spacing does not affect widths, so 1 is passed.
  const TextSizes z = SizesOf(text, size, 1.0f);
  float width = Text_LinesMaxWidth(text, flags, RectWidth(r), z.s);
  const Camera* cam = (flags & kTextFlagViewport) ? Camera_Current() : nullptr;
  if (cam && cam->viewportScaleX != 0.0f) width = (width - RenderW() * cam->viewportOffsetX) / (RenderW() * cam->viewportScaleX);
  if ((flags & kTextFlagNormalised) && RenderW() > 0) width /= RenderW();
  return width;
}

// Trims the glyph's quad to the clip rectangle, cutting the texture window by the same share so
// that the visible part is not squeezed. False means that nothing was queued, because the glyph
// lies outside or a font page or style is missing.
bool Text_DrawGlyph(const TextRect* clipIn, float x, float y, float s, const FontGlyph* g, const FontPage* page) {
  const Font* f = Fonts_Current();
  if (!g || !page || !f || page->textureWidth == 0 || page->textureHeight == 0) return false;
  TextRect clip = clipIn ? *clipIn : TextRect{0, 0, RenderW(), RenderH()};
  float u = g->u, v = g->v, texels = g->width;
  if (f->distanceField) {
    u = g->fieldU;
    texels = g->fieldWidth;
    // The distance-field cell begins further left in the texture than the plain one, so the quad
    // moves left to match. With 4 texels between them and s = 2 it moves by 4 * 2 + 2 = 10 pixels.
    const float moved = x - ((g->u - g->fieldU) * float(page->textureWidth) * s + s);
    // A glyph that started inside the clip would lose its field margin after the move, so the edge
    // moves along with it.
    if (clip.left > moved && clip.left <= x) clip.left = moved;
    x = moved;
  }
  if (g->character >= 0x3000 && g->character <= 0xFFEF) v += 0.0025f * s;
  float w = texels * s, hq = f->lineHeight * s;
  float du = texels / float(page->textureWidth), dv = f->lineHeight / float(page->textureHeight);
  if (x + w < clip.left || x > clip.right || y + hq < clip.top || y > clip.bottom) return false;
  if (w > 0 && x < clip.left) {
    // A 20-pixel quad at 90 with the clip edge at 95 has cut = 0.25: u advances by a quarter of
    // du, du keeps three quarters, and w becomes 15.
    const float cut = (clip.left - x) / w;
    u += du * cut;
    du -= du * cut;
    w -= clip.left - x;
    x = clip.left;
  }
  if (w > 0 && x + w > clip.right) {
    // Works on what the left cut has left over, so a glyph wider than the clip is trimmed
    // correctly on both sides.
    const float cut = (x + w - clip.right) / w;
    du -= du * cut;
    w = clip.right - x;
  }
  if (hq > 0 && y < clip.top) {
    const float cut = (clip.top - y) / hq;
    v += dv * cut;
    dv -= dv * cut;
    hq -= clip.top - y;
    y = clip.top;
  }
  if (hq > 0 && y + hq > clip.bottom) {
    const float cut = (y + hq - clip.bottom) / hq;
    dv -= dv * cut;
    hq = clip.bottom - y;
  }
  TextStyle* style = nullptr;
  if (f->distanceField) {
    TextStyleDistanceField* df = TextStyles_DistanceField();
    if (!df) return false;
    // The style takes its settings from the shared text state before the glyph is queued with it.
    df->SetTexture(page->textureSlot, page->textureWidth, page->textureHeight);
    df->SetBlend(g_text.blendIndex);
    df->SetOutline(g_text.outline, g_text.outlineHalfThickness, g_text.outlineColour);
    df->SetAntiAlias(g_text.antiAlias, g_text.antiAliasDistance);
    df->SetOuterGlow(g_text.outerGlow, g_text.glowMin, g_text.glowMax, g_text.glowColour);
    df->SetInner(g_text.innerAlpha, g_text.tolerance);
    // Marked dirty only on a real change, so a run of glyphs with the same setting does not set it
    // again.
    if (df->guiDrawing != g_text.guiDrawing) {
      df->guiDrawing = g_text.guiDrawing;
      df->dirty = 1;
    }
    style = df;
  } else {
    TextStylePlain* plain = TextStyles_Plain();
    if (!plain) return false;
    plain->SetTexture(page->textureSlot);
    plain->SetBlend(g_text.blendIndex);
    plain->SetGuiDrawing(g_text.guiDrawing);
    style = plain;
  }
  // The shadow is black, 1.5 pixels down and to the right, and queued first so that the glyph
  // lands on top. Its strength follows the text's alpha: an alpha of 128 gives 128 / 255 * 160,
  // rounded to 80, or 32 with the light flag.
  if (g_text.flags & (kTextFlagShadowLight | kTextFlagShadow)) {
    const float alpha = float(g_text.colour >> 24) / 255.0f * ((g_text.flags & kTextFlagShadowLight) ? 64.0f : 160.0f);
    const uint32_t a = uint32_t(std::lround(alpha));
    Queue(style, f->distanceField, x + 1.5f, y + 1.5f, w, hq, u, v, du, dv, a << 24);
  }
  Queue(style, f->distanceField, x, y, w, hq, u, v, du, dv, g_text.colour);
  return true;
}

// Lays the text out line by line and queues its glyphs, with an optional blinking cursor at a
// character index. Returns whether anything was queued, so a layout-only call returns false.
bool Text_DrawStringInRect(const char16_t* text, const TextRect* rectIn, float x, float y, float lineSpacing,
                           float size, uint32_t colour, uint32_t flags, const uint32_t* cursorIndex,
                           const TextRect* clipIn) {
  const Font* f = Fonts_Current();
  if (!Fonts_Ready() || !f) return false;
  g_text.colour = colour;
  g_text.flags = flags;
  // Keeps a colour switched on inside an earlier string from carrying over into this one.
  Button_ResetColour();
  CharCursor cursor;
  if (cursorIndex) {
    const int32_t ms = g_clock ? g_clock() : Time_GetMilliseconds();
    // Bit 9 of the milliseconds flips every 512, so the cursor shows from 0 to 511 and is hidden
    // from 512 to 1023.
    cursor.shown = (ms & 512) == 0;
    cursor.index = *cursorIndex;
  }
  static const char16_t kCursorOnly[] = u"_";
  // An empty field still shows its cursor: the underscore becomes the text itself, and shown is
  // cleared so that no second one is added.
  if (!text) {
    if (!cursor.shown) return false;
    text = kCursorOnly;
    cursor.shown = false;
  }
  TextRect rect, clip;
  Text_ResolveRect(&rect, &x, &y, rectIn, flags);
  if (clipIn) {
    // x and y are already in pixels here, so throwaway values take their place; converting them
    // again would scale them twice.
    float cx = 0, cy = 0;
    Text_ResolveRect(&clip, &cx, &cy, clipIn, flags);
  } else {
    clip = rect;
  }
  if (RectEmpty(clip)) return false;
  const TextSizes z = SizesOf(text, size, lineSpacing);
  const float maxWidth = (flags & kTextFlagWrap) ? RectWidth(rect) : kTextNoWrap;
  // Needed before the first line is placed, because middle and bottom alignment depend on the
  // height of the whole block.
  const float blockHeight = Text_LinesHeight(text, flags, z.h, RectWidth(rect), z.s, z.step);
  StartPosition(&x, &y, rect, clip, blockHeight, z.s, flags);
  const FontPage* cursorPage = nullptr;
  const FontGlyph* cursorGlyph = nullptr;
  if (cursor.shown) cursorGlyph = Font_FindGlyph(f, '_', flags, &cursorPage);
  bool queued = false;
  const bool draw = !(flags & kTextFlagLayoutOnly);
  TextLine line{};
  const char16_t* p = text;
  do {
    const char16_t* lineStart = p;
    const char16_t* next = Text_WrapLine(p, maxWidth, z.s, &line);
    float lx = LineX(x, line.width, rect, flags);
    float extra = 0.0f;
    uint32_t gaps = line.words;
    const bool endsInFeed = line.end > lineStart && line.end[-1] == '\n';
    // The last line and lines ended by a line feed keep their natural spacing; stretching a short
    // closing line would tear its words apart.
    if ((flags & kTextFlagJustify) && line.words >= 2 && !line.atTextEnd && !endsInFeed)
      extra = RectWidth(rect) - line.width;
    // A line outside the clip is skipped, but y still advances below, so later lines keep their
    // places.
    if (y <= clip.bottom && clip.top <= y + z.h) {
      float kerning = 0.0f;
      uint32_t prev = 0;
      for (const char16_t* c = lineStart; c < line.end && lx <= clip.right; ++c) {
        if (*c == '\n') continue;
        const FontPage* page = nullptr;
        const FontGlyph* g = Font_FindGlyph(f, *c, flags, &page);
        if (!g) continue;
        lx += kerning;
        // Shares the spare width out in whole pixels, once per run of spaces. Three words with 11
        // pixels to spare: gaps drops to 2 and the first space takes round(5.5) = 6, then gaps
        // drops to 1 and the second takes the remaining 5.
        if (*c == ' ' && prev != ' ' && extra > 0.0f && gaps > 0) {
          --gaps;
          const float move = gaps > 1 ? std::round(extra / float(gaps)) : std::trunc(extra);
          lx += move;
          extra -= move;
        }
        if (draw && DrawChar(&rect, lx, y, z.s, *c, g, page)) queued = true;
        // The cursor is drawn at the left edge of the character it stands on, before the pen moves
        // past that character.
        if (cursor.shown && !cursor.drawn && uint32_t(c - text) == cursor.index) {
          cursor.drawn = true;
          if (draw && Text_DrawGlyph(&rect, lx, y, z.s, cursorGlyph, cursorPage)) queued = true;
        }
        lx += Text_CharWidth(*c, z.s);
        const uint32_t after = c + 1 < line.end ? c[1] : 0;
        kerning = after ? Font_Kerning(*c, after, z.s) : 0.0f;
        prev = *c;
      }
      // An index at or past the end of the text matched no character, so the cursor goes after the
      // last one.
      if (line.atTextEnd && cursor.shown && !cursor.drawn) {
        cursor.drawn = true;
        if (draw && Text_DrawGlyph(&rect, lx, y, z.s, cursorGlyph, cursorPage)) queued = true;
        lx += Text_CharWidth('_', z.s);
      }
      if (line.hyphen) {
        const FontPage* page = nullptr;
        const FontGlyph* g = Font_FindGlyph(f, '-', flags, &page);
        const float k = line.end > lineStart ? Font_Kerning(line.end[-1], '-', z.s) : 0.0f;
        if (draw && Text_DrawGlyph(&rect, lx + k, y, z.s, g, page)) queued = true;
        lx += k + Text_CharWidth('-', z.s);
      }
    }
    y += z.step;
    p = next;
  } while (!line.atTextEnd);
  // The batch is closed once for the whole string, and left alone when nothing was added to it.
  if (queued) GlyphBatch_End();
  return queued;
}

// ---- animated text ----

void TextAnim_SetRate(TextAnim* anim, uint32_t rate) {
  anim->rate = rate;
  // Rate 0 reveals at once instead of waiting forever.
  anim->charDelay = rate ? 1.0f / float(rate) : 0.0f;
}

// Reads into a copy and stores the fields only after the last read has succeeded, so a truncated
// stream leaves the object unchanged. The first four bytes are read past and dropped.
bool TextAnim::TextAnim_Read(ChunkReader* s) {
  uint32_t ignored = 0, rateRead = 0;
  TextAnim t = *this;
  const bool ok = ChunkReader_ReadChecked(s, &ignored, 4) && ChunkReader_ReadChecked(s, &t.startTime, 4) &&
                  ChunkReader_ReadChecked(s, &t.revealOn, 1) && ChunkReader_ReadChecked(s, &rateRead, 4) &&
                  ChunkReader_ReadChecked(s, &t.fadeTime, 4) && ChunkReader_ReadChecked(s, &t.revealOrder, 4) &&
                  ChunkReader_ReadChecked(s, &t.scrambleOn, 1) && ChunkReader_ReadChecked(s, &t.scrambleStep, 4) &&
                  ChunkReader_ReadChecked(s, &t.scrambleTime, 4) && ChunkReader_ReadChecked(s, &t.cursorOn, 1) &&
                  ChunkReader_ReadChecked(s, &t.cursorBlink, 4) && ChunkReader_ReadChecked(s, &t.cursorLifetime, 4);
  if (!ok) return false;
  t.revealOn = t.revealOn != 0;
  t.scrambleOn = t.scrambleOn != 0;
  t.cursorOn = t.cursorOn != 0;
  // Derives the delay per character along with the rate, so the two cannot disagree; a rate of 20
  // gives 0.05 seconds.
  TextAnim_SetRate(&t, rateRead);
  startTime = t.startTime;
  revealOn = t.revealOn;
  rate = t.rate;
  charDelay = t.charDelay;
  fadeTime = t.fadeTime;
  revealOrder = t.revealOrder;
  scrambleOn = t.scrambleOn;
  scrambleStep = t.scrambleStep;
  scrambleTime = t.scrambleTime;
  cursorOn = t.cursorOn;
  cursorBlink = t.cursorBlink;
  cursorLifetime = t.cursorLifetime;
  return true;
}

// Gives the seconds since a character's turn came; zero or less means that it is still waiting.
// The caller passes the character's index, the cursor count, and the start and end of its line, in
// that order.
float TextAnim_CharTime(const TextAnim& anim, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  // An animation that is not active reports a whole day, which puts ordinary reveal and fade times
  // far in the past.
  if (!anim.active) return 86400.0f;
  const float since = anim.time - anim.startTime;
  if (!anim.revealOn) return since;
  // An unknown order keeps this large count, so with any usual delay the text stays hidden for a
  // very long time.
  uint32_t n = 200000;
  // For index 12 in a line from 10 to 20 with a cursor count of 30, orders 0 to 5 give 12, 18, 12,
  // 18, 2 and 8. Order 0 counts from the start of the text, while 4 and 5 count from the line's
  // start and end, so those reveal the lines side by side.
  switch (anim.revealOrder) {
    case 0: n = a; break;
    case 1: n = c + d - a; break;
    case 2: n = a - c - d + b; break;
    case 3: n = b - a; break;
    case 4: n = a - c; break;
    case 5: n = d - a; break;
    default: break;
  }
  return since - float(n) * anim.charDelay;
}

namespace {

// One character with the layout it was given. cursorMode marks the cursor, which follows its own
// lifetime and blink rules and skips the fade and the scramble.
struct AnimChar {
  const TextAnim* anim;
  const TextRect* clip;
  float x, y, s;
  uint32_t character, index, cursorCount, lineStart, lineEnd;
  bool cursorMode;
};

// Capitals, small letters and digits stay within their own kind, so the text keeps its look;
// anything else turns into a capital.
uint32_t Scrambled(uint32_t c, uint32_t n) {
  if (c >= 'A' && c <= 'Z') return 'A' + n % 25;
  if (c >= 'a' && c <= 'z') return 'a' + n % 25;
  if (c >= '0' && c <= '9') return '0' + n % 10;
  return 'A' + n % 25;
}

bool DrawAnimatedChar(const AnimChar& ch) {
  const TextAnim& a = *ch.anim;
  const float t = TextAnim_CharTime(a, ch.index, ch.cursorCount, ch.lineStart, ch.lineEnd);
  if (ch.cursorMode) {
    if (!a.cursorOn) return false;
    if (ch.index >= ch.cursorCount) {
      if (a.cursorLifetime > 0 && t > a.cursorLifetime) return false;
      if (a.cursorBlink > 0) {
        // Stored times may be anything: kept within a day before conversion.
        const int64_t period = int64_t(std::fmin(2.0f * a.cursorBlink * 1000.0f, 8.64e7f));
        // With a cursorBlink of 0.5 the period is 1000 ms: the cursor is hidden for the first 500
        // and shown for the rest.
        const int64_t ms = int64_t(std::fmin(std::fmax(a.time * 1000.0f, 0.0f), 8.64e7f));
        if (period > 0 && float(ms % period) < a.cursorBlink * 1000.0f) return false;
      }
    }
  } else if (a.revealOn && t <= 0.0f) {
    return false;
  }
  // The fade changes the shared colour, so it is put back after the draw; otherwise each character
  // would fade from the previous one's alpha.
  const uint32_t saved = g_text.colour;
  if (!ch.cursorMode && a.fadeTime > 0.0f) {
    // A quarter of the way through the fade, an alpha of 255 becomes 63.
    float k = t / a.fadeTime;
    k = k > 0 ? (k > 1 ? 1 : k) : 0;  // NaN too
    const uint32_t alpha = uint32_t(float(saved >> 24) * k);
    g_text.colour = (saved & 0x00FFFFFFu) | (alpha << 24);
  }
  uint32_t c = ch.character;
  if (!ch.cursorMode && a.scrambleOn && a.scrambleStep > 0 && t < a.scrambleTime && c != ' ') {
    // Bounded before conversion: a tiny step makes the count overflow.
    const float steps = t > 0 ? std::fmin(std::floor(t / a.scrambleStep), 1.0e6f) : 0.0f;
    // The index is part of the seed, so equal letters side by side usually differ, and each step
    // moves all of them on by one. An "A" at index 0 starts from 65 % 25 = 15, which is "P".
    c = Scrambled(c, c + uint32_t(steps) + ch.index);
  }
  const FontPage* page = nullptr;
  const FontGlyph* g = Font_FindGlyph(Fonts_Current(), c, g_text.flags, &page);
  const bool drawn = g && DrawChar(ch.clip, ch.x, ch.y, ch.s, c, g, page);
  g_text.colour = saved;
  if (drawn) GlyphBatch_End();
  return drawn;
}

}  // namespace

// Uses the same layout as the plain draw, but the moment each character appears, its fade and its
// scramble come from the animation. Nothing is drawn before the start time.
bool Text_DrawAnimated(const char16_t* text, const TextRect* rectIn, float x, float y, float lineSpacing, float size,
                       uint32_t colour, uint32_t flags, const TextAnim& anim) {
  const Font* f = Fonts_Current();
  if (!Fonts_Ready() || !f || !text) return false;
  if (anim.time < anim.startTime) return false;
  g_text.colour = colour;
  g_text.flags = flags;
  Button_ResetColour();
  TextRect rect;
  Text_ResolveRect(&rect, &x, &y, rectIn, flags);
  if (RectEmpty(rect)) return false;
  const TextSizes z = SizesOf(text, size, lineSpacing);
  const float maxWidth = (flags & kTextFlagWrap) ? RectWidth(rect) : kTextNoWrap;
  const float blockHeight = Text_LinesHeight(text, flags, z.h, RectWidth(rect), z.s, z.step);
  StartPosition(&x, &y, rect, rect, blockHeight, z.s, flags);
  const uint32_t length = TextLength(text);
  // One more than the characters revealed, but not beyond the length: 3 revealed of 10 gives 4.
  // Without the reveal the cursor waits at the end of the text.
  const uint32_t cursorCount = anim.revealOn ? (anim.revealedCount + 1 < length ? anim.revealedCount + 1 : length)
                                             : length;
  const bool draw = !(flags & kTextFlagLayoutOnly);
  bool queued = false, cursorDone = false;
  uint32_t laidOut = 0;
  TextLine line{};
  const char16_t* p = text;
  do {
    const char16_t* lineStart = p;
    const char16_t* next = Text_WrapLine(p, maxWidth, z.s, &line);
    const uint32_t ls = uint32_t(lineStart - text), le = uint32_t(line.end - text);
    float lx = LineX(x, line.width, rect, flags);
    if (y <= rect.bottom && rect.top <= y + z.h) {
      float kerning = 0.0f;
      for (const char16_t* c = lineStart; c < line.end; ++c) {
        if (lx > rect.right) break;
        const uint32_t index = uint32_t(c - text);
        ++laidOut;
        if (*c != '\n') {
          const FontPage* page = nullptr;
          // Only checks that the font has the character; the glyph to draw is looked up again
          // later, since scrambling may replace it. The pen still moves by the original
          // character's width, so the line does not jitter.
          if (Font_FindGlyph(f, *c, flags, &page)) {
            lx += kerning;
            AnimChar ch{&anim, &rect, lx, y, z.s, *c, index, cursorCount, ls, le, false};
            if (draw && DrawAnimatedChar(ch)) queued = true;
            lx += Text_CharWidth(*c, z.s);
            const uint32_t after = c + 1 < line.end ? c[1] : 0;
            kerning = after ? Font_Kerning(*c, after, z.s) : 0.0f;
          }
        }
        // Placed after the first character that brings the count up to cursorCount, and cursorDone
        // keeps it from being placed twice.
        if (anim.cursorOn && !cursorDone && laidOut >= cursorCount) {
          cursorDone = true;
          AnimChar ch{&anim, &rect, lx + kerning, y, z.s, '_', index + 1, cursorCount, ls, le, true};
          if (draw && DrawAnimatedChar(ch)) queued = true;
        }
      }
    } else {
      // Lines outside the rectangle still count their characters; otherwise the cursor would turn
      // up too late in the lines that are visible.
      laidOut += le - ls;
    }
    y += z.step;
    p = next;
  } while (!line.atTextEnd);
  return queued;
}
