/*
 * Loads, measures and draws a text element, with marquee, shortening, reveal and styled passes. A
 * draw copies the element's values into a TextWork, lets properties and then animations change
 * that copy, and hands the result to a replaceable pair of output functions. Inline text wins over
 * the table key, and the text setters mark the cached text rectangle as stale. Marquee scroll and
 * reveal progress stay in the element between draws, while style and blend reach the renderer
 * through the shared text state, which must be set before the output call.
 */
#include "gui/elements/menu_text.h"

#include <cmath>

#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "gui/elements/menu_record.h"
#include "gui/elements/menu_update.h"
#include "render/core/text/text.h"
#include "resources/fonts/font_chunks.h"
#include "resources/text/text_table.h"

namespace {

const MenuTextClock* g_clock = nullptr;
const MenuTextOutput kRendererOutput = {Text_DrawStringInRect, Text_DrawAnimated};
const MenuTextOutput* g_output = &kRendererOutput;

uint32_t TextFrame() { return g_clock && g_clock->frame ? g_clock->frame() : FrameClock_Get().frameCounter; }
float TextStep() {
  if (g_clock && g_clock->step) return g_clock->step();
  const FrameClock& c = FrameClock_Get();
  // A positive fixed step wins over the measured frame time.
  return c.fixedStep > 0 ? c.fixedStep : c.frameDelta;
}

uint32_t TextLength(const char16_t* s) {
  uint32_t n = 0;
  while (s && s[n]) ++n;
  return n;
}

char16_t Lower(char16_t c) {
  // In both ranges the small letter lies 32 above the capital. 0xD7 is the multiplication sign and
  // has no small form. Characters outside these ranges must match exactly.
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return char16_t(c + 32);
  return c;
}

bool SameIgnoringCase(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    if (Lower(*a) != Lower(*b)) return false;
    if (!*a) return true;
  }
}

// A frame of 0 looks to the next draw like a long gap, which makes it start the reveal from the
// beginning. Until then the text counts as fully revealed.
void RestartReveal(MenuText* t) {
  if (!t->reveal) return;
  t->reveal->active = 0;
  t->reveal->revealedCount = kMenuTextRevealAll;
  t->revealFrame = 0;
}

float Abs(float v) { return v < 0 ? -v : v; }

// Screen-to-design ratio of the element's width (1 with no design width).
float WidthRatio(const MenuText* t) {
  const float bw = t->bounds[2] - t->bounds[0];
  return bw != 0 ? Abs((t->rect[2] - t->rect[0]) / bw) : 1.0f;
}

float EffectiveScale(const MenuText* t) {
  float s = t->scale;
  const float bw = Abs(t->bounds[2] - t->bounds[0]), bh = Abs(t->bounds[3] - t->bounds[1]);
  // With this flag the text follows the box by the smaller of the two ratios, so it does not
  // outgrow either side: a 200 by 50 design box shown at 300 by 100 gives 1.5 and 2, and the scale
  // is multiplied by 1.5. A design side of 0 leaves the scale alone.
  if ((t->textFlags & 0x8000) && bw != 0 && bh != 0) {
    const float rx = Abs(t->rect[2] - t->rect[0]) / bw, ry = Abs(t->rect[3] - t->rect[1]) / bh;
    s *= rx < ry ? rx : ry;
  }
  return s;
}

// One draw's working copy of the text.
struct TextWork {
  MenuText* element;
  // The two part ways: a property of kind 1 moves both, while page offsets, resizing and
  // animations change only `rect`.
  TextRect rect, clipRect;
  uint32_t colour;
  int32_t blend;
  uint32_t flags;
  const char16_t* text;
  int32_t font;
  float scale, xOffset, yOffset, marqueeSpeed;
};

void MoveRect(TextRect* r, float dx, float dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}

// Runs after the properties, so the factors here multiply what those left. Kinds handled in the
// first switch return; the rest fall through to the style.
void TextAnimation(const MenuAnimValue& a, void* context) {
  TextWork* W = static_cast<TextWork*>(context);
  MenuTextStyle* st = W->element->style;
  const float* v = a.v;
  switch (a.kind) {
    case 1: MoveRect(&W->rect, v[0], v[1]); return;
    case 2: {
      const float rgba[4] = {v[0], v[1], v[2], 1};
      // Only the low three bytes change; the top byte, the alpha, keeps what the properties or an
      // earlier animation gave it.
      W->colour = (W->colour & 0xFF000000u) | (MenuColour_Pack(rgba) & 0x00FFFFFFu);
      return;
    }
    case 7: W->xOffset = v[0]; return;
    case 8: W->yOffset = v[0]; return;
    case 11: W->scale *= v[0]; return;
    case 15: W->colour = MenuColour_ScaleByte(W->colour, 24, v[0]); return;
    // The left edge stays put: 100 to 300 at 0.5 becomes 100 to 200.
    case 16: W->rect.right = W->rect.left + (W->rect.right - W->rect.left) * v[0]; return;
    case 17: W->rect.bottom = W->rect.top + (W->rect.bottom - W->rect.top) * v[0]; return;
    case 18: W->marqueeSpeed = v[0]; return;
    case 20: {
      float pw, ph;
      if (MenuVisual_PageSize(W->element, &pw, &ph)) MoveRect(&W->rect, v[0] * pw, v[1] * ph);
      return;
    }
    case 21:
      W->rect.right = W->rect.left + (W->rect.right - W->rect.left) * v[0];
      W->rect.bottom = W->rect.top + (W->rect.bottom - W->rect.top) * v[1];
      return;
    default: break;
  }
  // The style belongs to the element, not to the working copy, so values written below remain
  // after this draw until something overwrites them.
  if (!st) return;
  switch (a.kind) {
    case 24: st->tolerance = v[0]; break;
    case 25: st->extraValues[0] = v[0], st->extraValues[1] = v[1]; break;
    case 26: st->extraValues[2] = v[0], st->extraValues[3] = v[1]; break;
    case 27: for (int i = 0; i < 4; ++i) st->extraValues[4 + i] = v[i]; break;
    case 28: st->outerGlowMin = v[0], st->outerGlowMax = v[1]; break;
    case 29: for (int i = 0; i < 4; ++i) st->outerGlowColour[i] = v[i]; break;
    case 30: st->innerAlpha = v[0]; break;
    case 31: st->outlineHalfThickness = v[0]; break;
    case 32: for (int i = 0; i < 4; ++i) st->outlineColour[i] = v[i]; break;
    default: break;
  }
}

void TextProperties(TextWork* W, uint32_t stateMask) {
  MenuText* t = W->element;
  // Properties apply in array order. For plain values the last one wins, but scale and alpha
  // factors add up: kind 11 with 2 and then 1.5 multiplies the scale by 3.
  for (uint32_t i = 0; i < t->propertyCount; ++i) {
    MenuProperty* p = t->properties[i];
    if (!MenuProperty_Applies(p, stateMask)) continue;
    const float a = MenuProperty_Float(p, 0), b = MenuProperty_Float(p, 1);
    switch (p->kind) {
      case 1:
        MoveRect(&W->rect, a, b);
        MoveRect(&W->clipRect, a, b);
        break;
      case 2: {
        const float rgba[4] = {a, b, MenuProperty_Float(p, 2), MenuProperty_Float(p, 3)};
        // Unlike the colour animation this replaces the alpha too, so an alpha factor (kind 15)
        // counts only when it comes later.
        W->colour = MenuColour_Pack(rgba);
        break;
      }
      case 3: W->blend = int32_t(MenuProperty_Word(p, 0)); break;
      case 4: W->rect.right = W->rect.left + a; break;
      case 5: W->rect.bottom = W->rect.top + a; break;
      case 6:
        // The text is used in place, not copied, so the property's value must stay alive through
        // the draw. The type check guards the reinterpretation of its bytes.
        if (p->valueType == kMenuValueWideText && p->value) W->text = reinterpret_cast<const char16_t*>(p->value);
        break;
      case 7: W->xOffset = a; break;
      case 8: W->yOffset = a; break;
      case 9: W->flags = MenuProperty_Word(p, 0); break;
      case 10: {
        const uint32_t table = MenuProperty_Word(p, 0);
        // Table 0 stands for the element's own table.
        W->text = TextTable_Find(table ? table : t->textTable, MenuProperty_Word(p, 1));
        break;
      }
      case 11: W->scale *= a; break;
      case 12:
        if (p->valueType == kMenuValueText && p->value) W->font = Font_FindByName(reinterpret_cast<const char*>(p->value));
        break;
      case 15: W->colour = MenuColour_ScaleByte(W->colour, 24, a); break;
      case 18: W->marqueeSpeed = a; break;
      case 20: {
        float pw, ph;
        if (MenuVisual_PageSize(t, &pw, &ph)) MoveRect(&W->rect, a * pw, b * ph);
        break;
      }
      default: break;
    }
  }
  MenuVisual_ApplyAnimations(t, stateMask, TextAnimation, W);
}

// Text and gap widths of a marquee this frame.
void UpdateMarquee(MenuText* t, const char16_t* text, float scale, float width, float speed, float* textWidth,
                   float* gapWidth) {
  *textWidth = *gapWidth = 0;
  t->marqueeWrapping = false;
  // With speed 0 but some scroll left the function goes on, so a marquee that was stopped midway
  // keeps its position instead of jumping back.
  if (speed == 0 && t->scroll == 0) return;
  *textWidth = Text_MeasureString(text, scale, ~0u);
  const float r = WidthRatio(t);
  // Text that fits its box does not scroll. The offset is in design units, so it is brought to
  // screen size before the comparison.
  if (*textWidth + r * t->xOffset <= width || width < 1) {
    t->scroll = 0;
    return;
  }
  // The first frame only sets the start. The draw uses the negated scroll as its x, so this value
  // makes the movement begin at the text's own offset.
  if (!t->marqueeStarted) {
    t->scroll = -(r * t->xOffset);
    t->marqueeStarted = true;
    return;
  }
  t->scroll += TextStep() * speed * r;
  *gapWidth = Text_MeasureString(u"        ", scale, ~0u);
  const float period = *textWidth + *gapWidth;
  // One period is the text plus its gap: with 300 and 40, a scroll of 345 becomes 5. The picture
  // repeats at that distance, so the wrap does not show.
  if (period > 0) t->scroll = std::fmod(t->scroll, period);
  t->marqueeWrapping = true;
}


}  // namespace

MenuText::~MenuText() {
  delete[] text;
  delete reveal;
  delete style;
}

bool MenuText::Load(ChunkReader* s, MenuElement* parent, uint32_t v, uint32_t depth) {
  return MenuText_Load(this, s, parent, v, depth);
}
void MenuText::DrawElement(uint32_t stateMask, const float r[4], const RadialSector*) {
  MenuText_DrawElement(this, stateMask, r);
}
ConsoleOutputHook MenuText::GetUpdateHook() { return MenuText_OnAnswer; }
bool MenuText::OnReset() {
  // The next scrolling draw then sets its starting position afresh.
  marqueeStarted = false;
  scroll = 0;
  return false;
}

bool MenuText::ContainsPoint(float x, float y) const {
  if (flags & 0x100) return false;
  // The cast is needed because the font lookup stores the index it finds in the element.
  MenuText* t = const_cast<MenuText*>(this);
  Font_Select(MenuText_GetFontIndex(t));
  const float w = Text_MeasureString(MenuText_CurrentText(t), EffectiveScale(t), ~0u);
  float left = rect[0], right = rect[2];
  // Only the text's own width is hit, placed by the alignment flags, while the height is the whole
  // box. In a box from 0 to 200 a text 80 wide covers 120 to 200 when right-aligned (0x8), 60 to
  // 140 when centred (0x4) and 0 to 80 otherwise. Wider text uses the full box.
  if (w < right - left) {
    if (textFlags & 0x8) left = right - w;
    else if (textFlags & 0x4) left = rect[0] + (rect[2] - rect[0] - w) / 2, right = left + w;
    else right = left + w;
  }
  return x >= left && x <= right && y >= rect[1] && y <= rect[3];
}

void MenuText_SetText(MenuText* t, const char16_t* text) {
  t->layoutDirty = true;
  // Null keeps the present text; MenuText_ClearText is the way to remove it.
  if (!text) return;
  // Setting the same words again, even in other case, does not restart the reveal, so a script may
  // repeat its answer without disturbing it.
  if (t->reveal && (!t->text || !SameIgnoringCase(t->text, text))) RestartReveal(t);
  const uint32_t n = TextLength(text);
  // The capacity counts the terminator, so four characters need 5. A buffer that is large enough
  // is reused.
  if (t->textCapacity < n + 1) {
    char16_t* grown = new char16_t[n + 1];
    if (t->text && t->text <= text && text < t->text + t->textCapacity) {
      for (uint32_t i = 0; i <= n; ++i) grown[i] = text[i];
      delete[] t->text;
      t->text = grown;
      t->textCapacity = n + 1;
      return;
    }
    delete[] t->text;
    t->text = grown;
    t->textCapacity = n + 1;
  }
  for (uint32_t i = 0; i <= n; ++i) t->text[i] = text[i];
}

void MenuText_ClearText(MenuText* t) {
  delete[] t->text;
  t->text = nullptr;
  t->textCapacity = 0;
  RestartReveal(t);
  t->layoutDirty = true;
}

void MenuText_SetTextKey(MenuText* t, uint32_t key) {
  t->textKey = key;
  // Storing the key alone would not show while inline text exists, so that text is dropped.
  MenuText_ClearText(t);
}

const char16_t* MenuText_CurrentText(const MenuText* t) {
  if (t->text) return t->text;
  return t->textKey ? TextTable_Find(t->textTable, t->textKey) : nullptr;
}

int32_t MenuText_GetFontIndex(MenuText* t) {
  // While the index is -1 the lookup is tried again on each call. An index already found is kept,
  // so changing the hash takes effect only once the index is set back to -1.
  if (t->fontIndex == -1 && t->fontHash != 0) t->fontIndex = Font_FindByNameHash(t->fontHash);
  return t->fontIndex;
}

bool MenuText_FontSupportsStyle(MenuText* t) {
  const int32_t i = MenuText_GetFontIndex(t);
  const Font* f = i >= 0 ? Fonts_At(uint32_t(i)) : nullptr;
  return f && f->distanceField == 1;
}

void MenuText_EnsureStyle(MenuText* t) {
  // The style stays null when the font is unknown or has no distance field. Callers must set the
  // font first and test the pointer afterwards.
  if (!t->style && MenuText_FontSupportsStyle(t)) t->style = new MenuTextStyle;
}

void MenuText_EnableReveal(MenuText* t, bool on) {
  if (!on) {
    delete t->reveal;
    t->reveal = nullptr;
    return;
  }
  // A reveal that already exists keeps its settings; only a new one gets the default rate.
  if (!t->reveal) {
    t->reveal = new TextAnim;
    TextAnim_SetRate(t->reveal, 100);
    t->reveal->revealedCount = kMenuTextRevealAll;
  }
}

// The extra values are not passed on: MenuText_DrawElement turns them into a pass of its own.
void MenuText_ApplyStyle(const MenuTextStyle* st) {
  TextState* s = Text_State();
  s->outline = st->outline;
  s->antiAlias = st->antiAlias;
  s->outerGlow = st->outerGlow;
  s->antiAliasDistance = st->antiAliasDistance;
  s->outlineHalfThickness = st->outlineHalfThickness;
  for (int i = 0; i < 4; ++i) {
    s->outlineColour[i] = st->outlineColour[i];
    s->glowColour[i] = st->outerGlowColour[i];
  }
  s->glowMin = st->outerGlowMin;
  s->glowMax = st->outerGlowMax;
  s->innerAlpha = st->innerAlpha;
  s->tolerance = st->tolerance;
}

void MenuText_OnAnswer(const char16_t* line, void*) {
  MenuElement* e = MenuElement_CurrentScriptElement();
  // The type check guards the cast below, since the running script may belong to another kind of
  // element.
  if (!e || e->typeId != 1002) return;
  MenuText* t = static_cast<MenuText*>(e);
  // The console hands an answer over line by line: the lines after the
  // first of the same run join the text below it (a dialog's question and
  // its second line), up to the element's inline length.
  static const MenuElement* lastElement = nullptr;
  // One memory serves all text elements: an answer for another element in between makes the next
  // line replace the text rather than join it. The element pointer is only compared, never
  // followed.
  static uint32_t lastRun = 0;
  const uint32_t run = MenuElement_ScriptRun();
  // A run number of 0 never joins, and neither does a line after a null one, because that cleared
  // the text.
  const bool more = line && lastElement == e && lastRun == run && run != 0 && t->text;
  lastElement = e;
  lastRun = run;
  if (!line) {
    MenuText_ClearText(t);
  } else if (!more) {
    MenuText_SetText(t, line);
  } else {
    char16_t joined[1024];
    uint32_t n = 0;
    // The limits leave room for the rest: at most 1022 old characters, the line break at index
    // 1022 or below, and the terminator at 1023 at the latest.
    for (const char16_t* c = t->text; *c && n < 1022; ++c) joined[n++] = *c;
    joined[n++] = u'\n';
    for (const char16_t* c = line; *c && n < 1023; ++c) joined[n++] = *c;
    joined[n] = 0;
    MenuText_SetText(t, joined);
  }
}

void MenuText_SetClock(const MenuTextClock* clock) { g_clock = clock; }
void MenuText_SetOutput(const MenuTextOutput* output) { g_output = output ? output : &kRendererOutput; }

bool MenuText_Load(MenuText* t, ChunkReader* s, MenuElement* parent, uint32_t v, uint32_t depth) {
  if (!MenuVisual_Load(s, t, parent)) return false;
  MenuRecordReader r{s};
  char narrow[1024];
  char16_t inline_[1024];
  inline_[0] = 0;
  if (v <= 3) {
    r.Str(narrow, sizeof narrow);
    uint32_t i = 0;
    // The cast through uint8_t keeps bytes above 0x7F positive: 0xE9 becomes 0x00E9, not 0xFFE9.
    for (; narrow[i] && i < 1023; ++i) inline_[i] = char16_t(uint8_t(narrow[i]));
    inline_[i] = 0;
  } else if (v <= 5) {
    const uint32_t n = r.U32();
    // Checked against half of what is left, so doubling `n` further down cannot overflow.
    if (r.ok && n > r.Left() / 2)
      return r.Fail("GUIMenu: text %x: %u characters do not fit the chunk", t->elementId, n);
    const uint32_t kept = n < 1023 ? n : 1023;
    r.Take(inline_, kept * 2);
    // After a failed read the buffer counts as empty.
    inline_[r.ok ? kept : 0] = 0;
    // The surplus must be skipped to reach the next field: of 1500 characters 1023 are kept and
    // 954 bytes passed over.
    r.Skip((n - kept) * 2);
  } else {
    t->textTable = r.U32();
  }
  if (!r.ok) return r.Fail("GUIMenu: text %x ends early", t->elementId);
  if (v <= 5 && inline_[0]) MenuText_SetText(t, inline_);
  if (v >= 2) {
    const uint32_t key = r.U32();
    // A key other than 0 replaces inline text read above; with 0 that text stays.
    if (key && r.ok) MenuText_SetTextKey(t, key);
  }
  if (v <= 7) {
    r.Str(narrow, sizeof narrow);
    t->fontHash = narrow[0] ? NameHash_Compute(narrow) : 0;
  } else {
    t->fontHash = r.U32();
  }
  if (v >= 1) t->scale = r.F32();
  if (v >= 3) {
    t->textFlags = r.U32();
    // Versions 3 and 4 get the flag that keeps MenuText_DrawElement from shortening long text with
    // dots.
    if (v <= 4) t->textFlags |= 0x80;
  }
  if (v >= 5) t->marqueeSpeed = r.F32();
  if (v >= 7) t->lineSpacing = r.F32();
  if (v >= 10) {
    t->xOffset = r.F32();
    t->yOffset = r.F32();
  }
  if (!r.ok) return r.Fail("GUIMenu: text %x ends early", t->elementId);
  if (!MenuElement_LoadChildren(s, t, depth)) return false;
  if (v >= 11 && r.U8() != 0) {
    MenuText_EnableReveal(t, true);
    if (r.ok && !t->reveal->TextAnim_Read(s)) return r.Fail("GUIMenu: text %x: its reveal ends early", t->elementId);
  }
  if (v >= 12 && r.U8() != 0 && r.ok) {
    // The font hash has been read by now, which the style check needs. Settings for a font without
    // style support are read into `scratch` to keep the stream in step.
    MenuText_EnsureStyle(t);
    MenuTextStyle scratch;
    if (!TextEffectSettings_Read(t->style ? t->style : &scratch, s))
      return r.Fail("GUIMenu: text %x: its style ends early", t->elementId);
  }
  if (!r.ok) return r.Fail("GUIMenu: text %x ends early", t->elementId);
  t->layoutDirty = true;
  return true;
}

namespace {
void CopyTextFields(MenuText* t, const MenuText* src) {
  t->fontHash = src->fontHash;
  t->fontIndex = -1;
  t->textTable = src->textTable;
  // Only one source of text is copied: with inline text the destination's key stays as it was.
  if (src->text) MenuText_SetText(t, src->text);
  else MenuText_SetTextKey(t, src->textKey);
  t->scale = src->scale;
  t->textFlags = src->textFlags;
  t->xOffset = src->xOffset;
  t->yOffset = src->yOffset;
  t->marqueeSpeed = src->marqueeSpeed;
  t->lineSpacing = src->lineSpacing;
  MenuText_EnableReveal(t, src->reveal != nullptr);
  if (src->reveal) *t->reveal = *src->reveal;
  t->layoutDirty = true;
}
void CopyTextStyle(MenuText* t, const MenuText* src) {
  // A source without a style leaves the destination's in place.
  if (!src->style) return;
  MenuText_EnsureStyle(t);
  if (t->style) *t->style = *src->style;
}
}  // namespace

void MenuText_CopyFrom(MenuText* t, const MenuText* src) {
  MenuVisual_CopyFrom(t, src);
  // The fields come first because they bring the font that decides whether a style may be created.
  CopyTextFields(t, src);
  CopyTextStyle(t, src);
}

void MenuText::CopyFrom(const MenuElement* other) {
  if (!other || other == this) return;
  MenuElement::CopyFrom(other);
  if (other->typeId == 1002) MenuText_CopyFrom(this, static_cast<const MenuText*>(other));
}

void MenuText::CopyAspect(const MenuElement* other, uint32_t group) {
  if (!other || other == this) return;
  MenuElement::CopyAspect(other, group);
  MenuText_CopyAspect(this, other, group);
}

void MenuText_CopyAspect(MenuText* t, const MenuElement* src, uint32_t group) {
  if (!src || src->typeId != 1002) return;
  const MenuText* s = static_cast<const MenuText*>(src);
  if (group == 5) CopyTextFields(t, s);
  else if (group == 8) CopyTextStyle(t, s);
}

const float* MenuText_GetTextRect(MenuText* t) {
  // The rectangle is reused until something marks it stale, so code that changes the box, scale,
  // font or flags has to set `layoutDirty`.
  if (!t->layoutDirty) return t->textRect;
  Font_Select(MenuText_GetFontIndex(t));
  const float s = EffectiveScale(t);
  const TextRect r{t->rect[0], t->rect[1], t->rect[2], t->rect[3]};
  const char16_t* text = MenuText_CurrentText(t);
  // The draw also forces 0x100, so both work with the same flag.
  const uint32_t flags = t->textFlags | 0x100;
  const float W = text ? Text_MeasureWidth(text, &r, s, flags) : 0;
  const float H = text ? Text_MeasureHeight(text, &r, t->lineSpacing, s, flags) : 0;
  const float hf = (t->textFlags & 0x4) ? 0.5f : (t->textFlags & 0x8) ? 1.0f : 0.0f;
  const float vf = (t->textFlags & 0x40) ? 0.5f : (t->textFlags & 0x20) ? 1.0f : 0.0f;
  // The free space is shared out by the alignment: a text 60 wide in a box from 100 to 300 starts
  // at 100, at 170 when centred and at 240 when right-aligned.
  t->textRect[0] = t->rect[0] + hf * (t->rect[2] - t->rect[0] - W);
  t->textRect[1] = t->rect[1] + vf * (t->rect[3] - t->rect[1] - H);
  t->textRect[2] = t->textRect[0] + W;
  t->textRect[3] = t->textRect[1] + H;
  t->layoutDirty = false;
  return t->textRect;
}

void MenuText_DrawElement(MenuText* t, uint32_t stateMask, const float rect[4]) {
  // Called for its effect: it fills `fontIndex`, which is read directly below.
  MenuText_GetFontIndex(t);
  TextWork W;
  W.element = t;
  W.rect = {std::trunc(rect[0]), std::trunc(rect[1]), rect[2], rect[3]};
  W.clipRect = W.rect;
  W.text = MenuText_CurrentText(t);
  W.xOffset = t->xOffset;
  W.yOffset = t->yOffset;
  W.scale = EffectiveScale(t);
  W.marqueeSpeed = t->marqueeSpeed;
  W.flags = t->textFlags;
  W.colour = MenuColour_Pack(t->colour);
  W.blend = int32_t(t->blendMode);
  W.font = t->fontIndex;
  const uint32_t caretValue = uint32_t(t->caretIndex);
  const uint32_t* caret = t->caretIndex >= 0 ? &caretValue : nullptr;
  float clip[4];
  const bool clipped = t->clipToParent && t->parent && t->parent->GetClipRect(clip);
  // Must precede the properties, whose moves shift the clip rectangle too.
  if (clipped) W.clipRect = {clip[0], clip[1], clip[2], clip[3]};
  TextProperties(&W, stateMask);
  // Leaving here comes before the marquee and reveal steps, so neither advances while the text is
  // invisible in these blend modes.
  if ((W.blend == 1 || W.blend == 5) && (W.colour >> 24) == 0) return;

  TextState* state = Text_State();
  const int32_t savedBlend = state->blendIndex;
  state->blendIndex = W.blend;
  const bool styled = t->style && MenuText_FontSupportsStyle(t);
  if (styled) MenuText_ApplyStyle(t->style);
  // Puts the shared blend index back on each of the returns that follow.
  struct Restore {
    TextState* s;
    int32_t b;
    ~Restore() { s->blendIndex = b; }
  } restore{state, savedBlend};
  if (!W.text && !caret) return;
  // Measuring uses the selected font, so this has to come before the marquee and the shortening.
  if (W.font != -1) Font_Select(W.font);

  float textWidth, gapWidth;
  UpdateMarquee(t, W.text, W.scale, Abs(W.rect.right - W.rect.left), W.marqueeSpeed, &textWidth, &gapWidth);
  float x = t->marqueeWrapping ? -t->scroll : W.xOffset;
  float sw, sh;
  MenuVisual_ScreenSize(&sw, &sh);
  const TextRect& R = W.rect;
  // Both edges are tested on each side, so a box with swapped edges is judged correctly. The
  // marquee has already moved and keeps its pace off screen.
  if ((R.left < 0 && R.right < 0) || (R.left > sw && R.right > sw) || (R.top < 0 && R.bottom < 0) ||
      (R.top > sh && R.bottom > sh))
    return;
  if (t->marqueeWrapping) {
    // Alignment bits are removed because the x positions below already place each piece. With a
    // text of 300, a gap of 40 and a scroll of 100 the pieces start at -100, 200 and 240.
    const uint32_t f = (W.flags & ~(0x2u | 0x4u | 0x8u | 0x80u | 0x800u)) | 0x100u;
    g_output->drawInRect(W.text, &W.rect, x, W.yOffset, t->lineSpacing, W.scale, W.colour, f, nullptr, nullptr);
    g_output->drawInRect(u"        ", &W.rect, x + textWidth, W.yOffset, t->lineSpacing, W.scale, W.colour, f,
                          nullptr, nullptr);
    g_output->drawInRect(W.text, &W.rect, x + textWidth + gapWidth, W.yOffset, t->lineSpacing, W.scale, W.colour,
                          f, nullptr, nullptr);
    return;
  }
  // A single line too long for its box loses characters from its end
  // behind "...".
  char16_t shortened[128];
  const uint32_t n = TextLength(W.text);
  if (!(W.flags & 0x80) && W.marqueeSpeed <= 0 && W.text && n < 128) {
    const float r = WidthRatio(t), width = W.rect.right - W.rect.left;
    if (Text_MeasureString(W.text, W.scale, ~0u) + r * t->xOffset > width) {
      // Ten characters start as eight plus dots and lose one per round until they fit. The limit
      // of 123 leaves room for three dots and the terminator. At 0 only the dots remain, even if
      // they are too wide.
      for (int32_t k = n >= 2 ? (n - 2 > 123 ? 123 : int32_t(n - 2)) : 0; k >= 0; --k) {
        for (int32_t i = 0; i < k; ++i) shortened[i] = W.text[i];
        shortened[k] = shortened[k + 1] = shortened[k + 2] = u'.';
        shortened[k + 3] = 0;
        if (Text_MeasureString(shortened, W.scale, ~0u) + r * t->xOffset <= width) break;
      }
      W.text = shortened;
    }
  }
  if (t->reveal) {
    TextAnim* a = t->reveal;
    const uint32_t now = TextFrame();
    // A reveal restarts when at least one frame went by without it: last drawn in frame 10, it
    // continues in 11 but starts over in 12.
    if (t->revealFrame + 1 < now) {
      a->active = 1;
      a->time = 0;
      a->revealedCount = 0;
      t->revealFrame = now;
    }
    if (a->active) {
      a->time += TextStep();
      t->revealFrame = now;
      const float perChar = a->charDelay;
      // With a start time of 1 and a delay of 0.25, a time of 2.5 shows 6 characters. Before the
      // start time the difference is negative, and fmax holds it at 0 for the unsigned conversion.
      a->revealedCount = a->revealOn && perChar > 0 ? uint32_t(std::fmax(0.0f, (a->time - a->startTime) / perChar))
                                                    : kMenuTextRevealAll;
    }
  }
  W.flags |= 0x100;
  // Comes after the shortening, which reads the same flag, so an offset alone does not cause
  // shortening.
  if (x != 0) W.flags &= ~0x80u;
  auto plain = [&](const TextRect* r, const uint32_t* c) {
    if (t->reveal)
      g_output->drawRevealed(W.text, r, x, W.yOffset, t->lineSpacing, W.scale, W.colour, W.flags, *t->reveal);
    else
      g_output->drawInRect(W.text, r, x, W.yOffset, t->lineSpacing, W.scale, W.colour, W.flags, c, nullptr);
  };
  if (styled && t->style->extraEnabled == 1) {
    // The shadow is a glow-only copy of the style, drawn first so that the text lands on top. Its
    // offset grows with the text: 2 at a scale of 1.5 moves it by 3.
    MenuTextStyle shadow = *t->style;
    shadow.outline = 0;
    shadow.outerGlow = 1;
    shadow.outerGlowMin = t->style->extraValues[2];
    shadow.outerGlowMax = t->style->extraValues[3];
    for (int i = 0; i < 4; ++i) shadow.outerGlowColour[i] = t->style->extraValues[4 + i];
    shadow.tolerance = 1.0f;
    MenuText_ApplyStyle(&shadow);
    TextRect moved = W.rect;
    MoveRect(&moved, t->style->extraValues[0] * W.scale, t->style->extraValues[1] * W.scale);
    plain(&moved, caret);
    // The shadow replaced the shared state, so the element's own style must return before the main
    // text.
    MenuText_ApplyStyle(t->style);
  }
  // Revealed text ends here, without a caret, a separate glow pass or clipping.
  if (t->reveal) {
    plain(&W.rect, nullptr);
    return;
  }
  // The glow of the whole text is drawn first and the letters again over it, so that no glow
  // covers a neighbouring letter. The second half of the pair is the ordinary draw below, with
  // glow off and the outline and tolerance restored.
  if (styled && t->style->separateGlowPass == 1 && t->style->outerGlow == 1) {
    MenuTextStyle pass = *t->style;
    pass.outline = 0;
    pass.tolerance = 1.0f;
    MenuText_ApplyStyle(&pass);
    plain(&W.rect, caret);
    pass.outerGlow = 0;
    pass.outline = t->style->outline;
    pass.tolerance = t->style->tolerance;
    MenuText_ApplyStyle(&pass);
  }
  if (clipped)
    g_output->drawInRect(W.text, &W.clipRect, x, W.yOffset, t->lineSpacing, W.scale, W.colour, W.flags, caret,
                          &W.rect);
  else
    g_output->drawInRect(W.text, &W.rect, x, W.yOffset, t->lineSpacing, W.scale, W.colour, W.flags, caret, nullptr);
}
