/*
 * Turns button and colour code units inside text into glyphs, widths, and drawn icons or key
 * names. Button_FindGlyph, Button_Width and Button_DrawGlyph pass a button unit through
 * Button_Resolve, which asks the installed ButtonBindings, and then through ImageKey, which gives
 * an atlas or text-table key. They share g_button, the last resolved button and the colour mode,
 * so a unit is resolved before its key or raw code is read. Key names are themselves measured and
 * drawn as text, which can re-enter this code, so the state is saved around those calls.
 * ButtonTables_Init has to run before pad buttons find their icons.
 */
#include "render/core/text/text_buttons.h"

#include "app/input/input_device.h"
#include "foundation/text/name_hash.h"
#include "game/flow/services/frontend_service.h"
#include "render/core/draw2d/glyph_batch.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/text/fonts_load.h"
#include "render/core/text/text.h"
#include "resources/fonts/font_chunks.h"
#include "resources/text/text_table.h"
#include "resources/textures/wkxt_table.h"

namespace {

ButtonBindings g_noBindings;
// Never null: ButtonBindings_Install puts the default back when given null, so the calls below
// need no check. The pointer is not owned, so installed bindings must stay alive until they are
// replaced.
ButtonBindings* g_bindings = &g_noBindings;

// State that survives from one unit to the next. The last* fields name the physical button, even
// where Button_Resolve returned an axis index; U+E80F, ImageKey and the key-text code read them
// back.
struct ButtonState {
  uint32_t lastId = kButtonNone, lastRaw = 0, lastDevice = 0;
  bool glyphFlag = false;
  bool colourMode = false;
  uint32_t overrideColour = 0xFFFFFFFFu;
  // The one glyph Button_FindGlyph fills for colour and button units. The returned pointer keeps
  // its contents until the next such unit is looked up.
  FontGlyph shared{};
} g_button;

constexpr uint8_t kPadSlots[15] = {4, 14, 0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13};
// Indexed by unit - U+E810. The first six are atlas records and the seventh (U+E816) is a
// text-table key, so they are checked in different tables.
constexpr uint32_t kFixedIconKeys[7] = {0xC30D9FDA, 0x58E484C2, 0x54CC5F54, 0xEA8D33F8,
                                        0xD68EF701, 0xCBB8B8C4, 0x0E579366};
// Indexed by what Button_MapAxis returns, 0 to 5. KeyText looks entries 1, 2 and 5 up in "menu"
// and the others in "Platform_Menu".
constexpr uint32_t kAxisKeys[6] = {0x2764396A, 0xE9CBFF56, 0x39136B4C, 0xE912209B, 0xF643B61B, 0x22DFC95A};

// The action is the unit's distance from U+E81A: action 13 is U+E827. The value replaces the
// binding's kind in Button_MapAxis.
struct AxisRow {
  uint8_t action, value;
};
// An action may differ by device: 15 has value 3 here and 1 on pads, while 28, 45 and 50 have no
// pad row and keep the binding's kind there.
constexpr AxisRow kKeyboardAxes[] = {{13, 3}, {14, 3}, {15, 3}, {28, 3}, {29, 3}, {33, 1},
                                     {35, 1}, {37, 1}, {45, 1}, {50, 1}, {62, 3}};
constexpr AxisRow kPadAxes[] = {{13, 3}, {14, 3}, {15, 1}, {29, 3}, {33, 1}, {35, 1}, {37, 1}, {62, 3}};

// The per-font key tables, registered under the name hash of the font.
struct ButtonTables {
  // 0 marks a row not yet registered, which the lookup skips.
  uint32_t fontHash = 0;
  uint32_t pad[kButtonPadIds] = {};
  uint32_t keyboard[kButtonKeyboardIds] = {};
};
constexpr uint32_t kButtonTableFonts = 2;
ButtonTables g_tables[kButtonTableFonts];

bool IsButtonUnit(uint32_t unit) { return unit >= kButtonFirst && unit <= kButtonLast; }
bool IsColourUnit(uint32_t unit) { return unit >= kColourFirst && unit <= kColourLast; }
bool IsPad(uint32_t device) { return device >= 1 && device <= 4; }

// The keys that show their own character: digits, letters and punctuation.
bool KeyShowsCharacter(uint32_t id) {
  return (id >= '0' && id <= '9') || (id >= 'A' && id <= 'Z') || (id >= 186 && id <= 192) ||
         (id >= 219 && id <= 223) || id == 226;
}

// Without a table for the current font ImageKey gives 0 for a button that is not plain: a pad
// button then has no image, while a keyboard key can still show its own character.
const ButtonTables* TablesOfCurrentFont() {
  const Font* f = Fonts_Current();
  if (!f) return nullptr;
  const uint32_t hash = NameHash_Compute(f->name);
  for (const ButtonTables& t : g_tables) {
    if (t.fontHash && t.fontHash == hash) return &t;
  }
  return nullptr;
}

// A binding shown as plain text: kind 0, 3 or 14, an axis action or a
// second button.
bool PlainBinding(uint32_t unit, uint32_t device, uint32_t kind, bool second) {
  // Pad units and U+E80F are never plain, whatever their kind, so they reach the per-font tables;
  // IsAvailable relies on this.
  return unit > kButtonRepeatLast &&
         (kind == 0 || kind == 3 || kind == 14 || second || Button_IsAxisAction(unit, 3, device));
}

// The unit must have been resolved just before: for plain bindings id picks among the axis keys,
// but the table lookup goes by g_button.lastId.
uint32_t ImageKey(uint32_t unit, uint32_t id, uint32_t device, uint32_t kind, bool second) {
  if (id == kButtonNone || id == kButtonCannotShow) return 0;
  if (PlainBinding(unit, device, kind, second)) {
    // Fixed units resolve with kind 0, which makes them plain and brings them here.
    if (unit >= kButtonFixedFirst && unit <= kButtonFixedLast) return kFixedIconKeys[unit - kButtonFixedFirst];
    return id < 6 ? kAxisKeys[id] : 0;
  }
  const ButtonTables* t = TablesOfCurrentFont();
  if (!t) return 0;
  const uint32_t last = g_button.lastId;
  if (Button_UsesImage(unit, device, kind, second)) return last < kButtonPadIds ? t->pad[last] : 0;
  return last < kButtonKeyboardIds ? t->keyboard[last] : 0;
}

const char16_t* KeyText(uint32_t key) {
  const bool menu = key == 0x22DFC95Au || key == 0x39136B4Cu || key == 0xE9CBFF56u;
  return TextTable_Find(NameHash_Compute(menu ? "menu" : "Platform_Menu"), key);
}

// Key 0 stands for a key that shows its own character, which needs a raw code below 256. An entry
// with empty text counts as missing.
bool KeyTextExists(uint32_t key, uint32_t raw) {
  if (key == 0) return raw < 256 && Input_KeyToChar(raw) != 0;
  const char16_t* text = KeyText(key);
  return text && text[0];
}

// Checks that a candidate has something to show before Button_Resolve commits to it. An axis needs
// a name text, and the button behind it is then checked as well. A value outside 1 to 4 maps to
// kButtonNone, which is past 5 and is refused.
bool IsAvailable(uint32_t unit, uint32_t id, uint32_t raw, uint32_t device, uint32_t kind, bool second) {
  if (unit > kButtonPadLast && (kind == 3 || second || Button_IsAxisAction(unit, 3, device))) {
    const uint32_t axis = Button_MapAxis(unit, kind, raw, device);
    if (axis >= 6 || !KeyTextExists(kAxisKeys[axis], raw)) return false;
  }
  // ImageKey reads the button from g_button, so the candidate is put there for the lookup and the
  // old one restored afterwards.
  const uint32_t savedId = g_button.lastId, savedDevice = g_button.lastDevice;
  g_button.lastId = id;
  g_button.lastDevice = device;
  // Passing U+E80F keeps ImageKey out of its plain branch, so the key is the physical button's
  // table entry and not an axis name.
  const uint32_t keyUnit = raw < g_bindings->DeviceButtonCount(device) ? kButtonRepeatLast : unit;
  const uint32_t key = ImageKey(keyUnit, id, device, kind, second);
  bool available;
  if (Button_UsesImage(unit, device, kind, second)) {
    available = key != 0 && WkxtTable_Find(key) != nullptr;
  } else {
    available = KeyTextExists(key, raw);
  }
  g_button.lastId = savedId;
  g_button.lastDevice = savedDevice;
  return available;
}

// Whether the key-name text of a unit is drawn highlighted.
bool Highlighted(uint32_t unit, uint32_t device, uint32_t kind, bool second) {
  if (unit == kButtonFixedLast) return true;
  return !PlainBinding(unit, device, kind, second);
}

// The text a non-image button shows: its key's character (key 0, only when
// highlighted) or its key's name. Null when none.
const char16_t* ButtonText(uint32_t key, uint32_t raw, bool highlighted, char16_t* one) {
  // The caller's two-unit buffer carries the character and its terminator, so the returned pointer
  // lives no longer than that buffer.
  if (key == 0) {
    if (!highlighted || raw >= 256) return nullptr;
    one[0] = char16_t(Input_KeyToChar(raw));
    one[1] = 0;
    return one[0] ? one : nullptr;
  }
  return KeyText(key);
}

struct Resolved {
  uint32_t id = kButtonNone, device = 0, kind = 0;
  bool second = false;
};

// For a bound unit this also stores lastId and lastRaw, which is why callers run it before
// ImageKey and ButtonText.
Resolved ResolveUnit(uint32_t unit, bool allowUnavailable) {
  Resolved r;
  r.id = Button_Resolve(unit, &r.device, &r.kind, &r.second, allowUnavailable);
  return r;
}

}  // namespace

void ButtonBindings_Install(ButtonBindings* bindings) { g_bindings = bindings ? bindings : &g_noBindings; }
ButtonBindings* ButtonBindings_Get() { return g_bindings; }

// The two shifted ranges join up: 260 gives 259 and 263 gives 260, while 268 ends at 265.
uint32_t Button_KeyboardId(uint32_t raw) {
  if (raw >= 256 && raw <= 260) return raw - 1;
  if (raw >= 263 && raw <= 268) return raw - 3;
  return raw;
}

// Pad, fixed and menu units give false. For U+E829 (action 15), asking for 3 gives true on the
// keyboard and false on a pad.
bool Button_IsAxisAction(uint32_t unit, uint32_t wanted, uint32_t device) {
  if (unit < kButtonActionFirst || unit >= kButtonMenuFirst) return false;
  const uint32_t action = unit - kButtonActionFirst;
  const AxisRow* rows = IsPad(device) ? kPadAxes : kKeyboardAxes;
  const uint32_t n = IsPad(device) ? sizeof kPadAxes / sizeof *kPadAxes : sizeof kKeyboardAxes / sizeof *kKeyboardAxes;
  for (uint32_t i = 0; i < n; ++i) {
    if (rows[i].action == action) return rows[i].value == wanted;
  }
  return false;
}

// Gives an index into kAxisKeys. A table row overrides the binding's kind, so U+E827 (action 13,
// value 3) gives 2 on the keyboard and 4 on a pad with raw code 12 or 15, even if the binding
// reports kind 1. Menu units keep their kind.
uint32_t Button_MapAxis(uint32_t unit, uint32_t kind, uint32_t raw, uint32_t device) {
  uint32_t value = kind;
  if (unit >= kButtonActionFirst && unit < kButtonMenuFirst) {
    const uint32_t action = unit - kButtonActionFirst;
    const AxisRow* rows = IsPad(device) ? kPadAxes : kKeyboardAxes;
    const uint32_t n =
        IsPad(device) ? sizeof kPadAxes / sizeof *kPadAxes : sizeof kKeyboardAxes / sizeof *kKeyboardAxes;
    for (uint32_t i = 0; i < n; ++i) {
      if (rows[i].action == action) value = rows[i].value;
    }
  }
  const bool padTrigger = IsPad(device) && (raw == 12 || raw == 15);
  switch (value) {
    case 1:
    case 2: return padTrigger ? 3 : 1;
    case 3: return padTrigger ? 4 : 2;
    case 4: return IsPad(device) ? 5 : 0;
    default: return kButtonNone;
  }
}

// The first six fixed units are images on any device and U+E816 is text. Other units show an image
// only for a pad button that is not plain, so a pad axis is shown by name.
bool Button_UsesImage(uint32_t unit, uint32_t device, uint32_t kind, bool second) {
  if (unit >= kButtonFixedFirst && unit < kButtonFixedLast) return true;
  if (unit == kButtonFixedLast) return false;
  if (PlainBinding(unit, device, kind, second)) return false;
  return IsPad(device);
}

// The three out pointers may be null, and they are written on failure too, with what was known by
// then. For axis bindings the return value is an axis index, 0 to 5, and not a button id; the
// button itself stays in g_button.lastId.
uint32_t Button_Resolve(uint32_t unit, uint32_t* device, uint32_t* kind, bool* second, bool allowUnavailable) {
  uint32_t dev = 0, k = 0;
  bool sec = false;
  auto out = [&](uint32_t id) {
    if (device) *device = dev;
    if (kind) *kind = k;
    if (second) *second = sec;
    return id;
  };
  if (!IsButtonUnit(unit)) return out(kButtonNone);
  // The repeat reports kind 0 and no second button, so after an axis it shows the physical button
  // and not the axis name.
  if (unit == kButtonRepeatLast) {
    dev = g_button.lastDevice;
    return out(g_button.lastId);
  }
  // Fixed units need no binding: the id is the position, 0 to 6, and the last resolved button is
  // left alone.
  if (unit >= kButtonFixedFirst && unit <= kButtonFixedLast) {
    const uint32_t key = kFixedIconKeys[unit - kButtonFixedFirst];
    const bool available = unit == kButtonFixedLast ? KeyTextExists(key, 0) : WkxtTable_Find(key) != nullptr;
    return out(available ? unit - kButtonFixedFirst : kButtonNone);
  }
  // The second buttons of the axis actions ask for the action itself.
  uint32_t asked = unit;
  // U+E86C, for example, becomes U+E81C with sec set. These 13 units cover actions 0 to 12, and
  // the range below covers the first seven menu actions.
  if (unit >= 0xE86A && unit <= 0xE876) {
    asked = unit - 0xE86A + kButtonActionFirst;
    sec = true;
  } else if (unit >= 0xE89A && unit <= 0xE8A0) {
    asked = unit - 0xE89A + kButtonMenuFirst;
    sec = true;
  } else if ((unit > kButtonPadLast && unit < kButtonActionFirst) || (unit > 0xE896 && unit < 0xE89A)) {
    // U+E817 to U+E819 and U+E897 to U+E899 belong to no range.
    return out(kButtonNone);
  }
  ButtonBindingInfo b;
  const bool bound = asked <= kButtonPadLast ? g_bindings->ResolvePadSlot(kPadSlots[asked - kButtonFirst], &b)
                                             : g_bindings->Resolve(asked, sec, &b);
  if (!bound) return out(kButtonNone);
  dev = b.device;
  k = b.kind;
  // Axis bindings and the pad's two trigger codes count as second buttons.
  if (asked >= kButtonActionFirst) sec = sec || b.second || b.kind == 4 || b.raw == 12 || b.raw == 15;
  uint32_t id = kButtonNone;
  // A raw code past the device's button count, or a device outside 0 to 4, leaves id at
  // kButtonNone.
  if (b.raw < g_bindings->DeviceButtonCount(dev)) {
    if (IsPad(dev)) {
      id = b.raw;
    } else if (dev == 0) {
      id = Button_KeyboardId(b.raw);
    }
  }
  if (id == kButtonNone || id == kButtonCannotShow)
    return out(id == kButtonCannotShow && allowUnavailable && !Fonts_ButtonImagesLoading() ? kButtonCannotShow
                                                                                           : kButtonNone);
  // The per-font tables end at these ids; a button past them has neither an
  // image nor a key name and is not looked up.
  if ((dev == 0 && id >= kButtonKeyboardIds) || (dev != 0 && id >= kButtonPadIds)) return out(kButtonNone);
  if (!IsAvailable(asked, id, b.raw, dev, k, sec)) return out(kButtonNone);
  // Stored after the last check that can refuse the unit, so a failed unit does not change what
  // U+E80F repeats.
  g_button.lastId = id;
  g_button.lastRaw = b.raw;
  g_button.lastDevice = dev;
  if (asked <= kButtonPadLast) return out(id);
  if (k == 3 || sec || Button_IsAxisAction(asked, 3, dev)) return out(Button_MapAxis(asked, k, b.raw, dev));
  return out(id);
}

uint32_t Button_ImageKeyOf(uint32_t unit) {
  const Resolved r = ResolveUnit(unit, false);
  return ImageKey(unit, r.id, r.device, r.kind, r.second);
}

const FontGlyph* Button_FindGlyph(uint32_t unit, uint32_t, const FontPage** outPage) {
  if (IsColourUnit(unit)) {
    g_button.glyphFlag = true;
    g_button.colourMode = unit < kColourOffFirst;
    g_button.overrideColour = 0xFFFFFFFFu;
    if (g_button.colourMode) {
      // The front end owns the highlight colours (its settings may change
      // them between strings).
      uint32_t highlight[4];
      FrontEndService_Get()->HighlightColours(highlight);
      // colourMode limits the unit to U+E900..U+E903, so the index stays within the four colours:
      // U+E902 takes highlight[2].
      g_button.overrideColour = highlight[unit - kColourFirst];
    }
    g_button.shared = FontGlyph{};
    g_button.shared.character = uint16_t(unit);
    g_button.shared.kerningIndex = kFontNoKerning;
    return &g_button.shared;
  }
  if (!IsButtonUnit(unit)) {
    // An ordinary character is flagged while a colour is on, since Button_DrawGlyph then has to
    // draw it in the override colour.
    g_button.glyphFlag = g_button.colourMode;
    return nullptr;
  }
  const Resolved r = ResolveUnit(unit, true);
  if (outPage) *outPage = nullptr;
  if (r.id == kButtonCannotShow) {
    const FontGlyph* q = Font_FindGlyph(Fonts_Current(), '?', 0, outPage);
    // Set after the lookup: Font_FindGlyph can come back through this finder with '?', which would
    // set the flag from colourMode.
    g_button.glyphFlag = true;
    return q;
  }
  g_button.glyphFlag = r.id != kButtonNone;
  if (r.id == kButtonNone) return nullptr;
  const uint32_t key = ImageKey(unit, r.id, r.device, r.kind, r.second);
  g_button.shared = FontGlyph{};
  g_button.shared.character = uint16_t(unit);
  g_button.shared.kerningIndex = kFontNoKerning;
  if (Button_UsesImage(unit, r.device, r.kind, r.second)) {
    const WkxtRecord* rec = key ? WkxtTable_Find(key) : nullptr;
    if (!rec) return nullptr;
    g_button.shared.u = rec->u0;
    g_button.shared.v = rec->v0;
    // The record's u range is a fraction of its width: 0.25 to 0.5 of a width of 256 gives 64.
    g_button.shared.width = (rec->u1 - rec->u0) * rec->width;
    return &g_button.shared;
  }
  // Measured at scale 1, unscaled like the image width above. Button_Width restores g_button
  // before it returns, so the fields set above survive the nested lookups.
  g_button.shared.width = Button_Width(unit, 1.0f);
  g_button.glyphFlag = true;
  return &g_button.shared;
}

float Button_Width(uint32_t unit, float scale) {
  if (!IsButtonUnit(unit)) return 0.0f;
  const Resolved r = ResolveUnit(unit, true);
  if (r.id == kButtonNone) return 0.0f;
  if (r.id == kButtonCannotShow) {
    const FontGlyph* q = Font_FindGlyph(Fonts_Current(), '?', 0, nullptr);
    return q ? q->width * scale : 0.0f;
  }
  const uint32_t key = ImageKey(unit, r.id, r.device, r.kind, r.second);
  if (Button_UsesImage(unit, r.device, r.kind, r.second)) {
    const WkxtRecord* rec = key ? WkxtTable_Find(key) : nullptr;
    return rec ? (rec->u1 - rec->u0) * rec->width * scale : 0.0f;
  }
  char16_t one[2];
  const char16_t* text = ButtonText(key, g_button.lastRaw, Highlighted(unit, r.device, r.kind, r.second), one);
  if (!text) return 0.0f;
  // The measure sees button and colour units of the key text as text; the
  // caller's lookup state stays as it was.
  const ButtonState saved = g_button;
  const float w = Text_MeasureString(text, scale, 255);
  g_button = saved;
  return w;
}

bool Button_DrawGlyph(const TextRect* clip, float x, float y, float scale, uint32_t colour, uint32_t unit) {
  TextState* t = Text_State();
  if (!IsButtonUnit(unit)) {
    if (!g_button.colourMode) return false;
    // Colour units draw nothing and count as drawn; other glyphs take the
    // override colour.
    if (IsColourUnit(unit)) return true;
    // The font lookup can re-enter Button_FindGlyph and rewrite the glyph flag, which restoring
    // the state undoes. The override colour reaches the glyph through the text state and is taken
    // out again afterwards.
    const FontPage* page = nullptr;
    const ButtonState saved = g_button;
    const FontGlyph* g = Font_FindGlyph(Fonts_Current(), unit, t->flags, &page);
    g_button = saved;
    const uint32_t textColour = t->colour;
    t->colour = g_button.overrideColour;
    const bool drawn = Text_DrawGlyph(clip, x, y, scale, g, page);
    t->colour = textColour;
    return drawn;
  }
  const Resolved r = ResolveUnit(unit, false);
  if (r.id == kButtonNone || r.id == kButtonCannotShow) return false;
  const uint32_t key = ImageKey(unit, r.id, r.device, r.kind, r.second);
  const Font* f = Fonts_Current();
  if (Button_UsesImage(unit, r.device, r.kind, r.second)) {
    const WkxtRecord* rec = key ? WkxtTable_Find(key) : nullptr;
    if (!rec || !f) return false;
    // Earlier glyphs stay behind the icon.
    GlyphBatch_End();
    const float w = (rec->u1 - rec->u0) * rec->width * scale;
    const float hq = (rec->v1 - rec->v0) * rec->height * scale;
    const float lineHeight = f->lineHeight * f->scale * scale;
    // Centres the icon on the line: a line of 40 and an icon of 24 put it 8 below y. A taller icon
    // sticks out equally above and below.
    const float top = y + (lineHeight - hq) / 2;
    // The OR keeps the top byte of the text colour, its alpha, and sets the rest: 0x80FF0000
    // becomes 0x80FFFFFF, so the icon fades with the text but is not tinted.
    RenderQuad q = RenderQuad_Rect(x, top, x + w, top + hq, colour | 0x00FFFFFFu, rec->slot, 1);
    // Corners run from the top left across the top, then back along the bottom.
    q.u[0] = q.u[3] = rec->u0;
    q.u[1] = q.u[2] = rec->u1;
    q.v[0] = q.v[1] = rec->v0;
    q.v[2] = q.v[3] = rec->v1;
    q.flag2 = 1;
    QuadRenderer_AddQuad(q);
    Text_NotifyQueued(TextQueuedGlyph{x, top, w, hq, rec->u0, rec->v0, rec->u1 - rec->u0, rec->v1 - rec->v0,
                                      q.colour[0], false, true});
    return true;
  }
  const bool highlighted = Highlighted(unit, r.device, r.kind, r.second);
  // Highlighted with kind 0 and key 0 means a pad unit or U+E80F whose key shows its own
  // character: later units of kind 0 are plain, and U+E816 has a key.
  if (highlighted && key == 0 && r.kind == 0 && g_bindings->ContextFlag()) return false;
  char16_t one[2];
  const char16_t* text = ButtonText(key, g_button.lastRaw, highlighted, one);
  if (!text) return false;
  // Key names are texts from data: they are drawn as they are, never as a
  // format.
  const uint32_t flags = key == 0 ? 0x1200u : 0x1000u;
  // Drawing the name can run this code again for its characters, so the button state and the outer
  // string's colour and flags are put back afterwards.
  const ButtonState saved = g_button;
  const uint32_t textColour = t->colour, textFlags = t->flags;
  const bool drawn = Text_DrawStringInRect(text, nullptr, x, y, 1.0f, scale, highlighted ? 0xFFFFFF00u : 0xFFFFFFFFu,
                                           flags, nullptr, nullptr);
  g_button = saved;
  t->colour = textColour;
  t->flags = textFlags;
  (void)clip;
  return drawn;
}

bool Button_GlyphFlag() { return g_button.glyphFlag; }
bool Button_ColourMode() { return g_button.colourMode; }

// The last* fields are kept, so U+E80F can repeat a button resolved in an earlier string.
void Button_ResetColour() {
  g_button.colourMode = false;
  g_button.glyphFlag = false;
  g_button.overrideColour = 0xFFFFFFFFu;
}

// Ids are written without leading zeros: 7 gives "Pad_7" and 42 gives "Pad_42". Three digits are
// the limit, enough for the table's highest id, 101.
uint32_t ButtonTables_PadKey(uint32_t id) {
  char name[32];
  static const char kDigits[] = "0123456789";
  // "Pad_<id>": the button atlas names its pad images by id.
  uint32_t n = 0;
  for (const char* p = "Pad_"; *p; ++p) name[n++] = *p;
  if (id >= 100) name[n++] = kDigits[id / 100 % 10];
  if (id >= 10) name[n++] = kDigits[id / 10 % 10];
  name[n++] = kDigits[id % 10];
  name[n] = 0;
  return NameHash_Compute(name);
}

// Id 65, the letter A, gives 0 and is shown by its character; id 13 gives the hash of "Key_13".
uint32_t ButtonTables_KeyboardKey(uint32_t id) {
  if (KeyShowsCharacter(id)) return 0;
  char name[32];
  static const char kDigits[] = "0123456789";
  // "Key_<id>": the platform menu text names every other key by id.
  uint32_t n = 0;
  for (const char* p = "Key_"; *p; ++p) name[n++] = *p;
  if (id >= 100) name[n++] = kDigits[id / 100 % 10];
  if (id >= 10) name[n++] = kDigits[id / 10 % 10];
  name[n++] = kDigits[id % 10];
  name[n] = 0;
  return NameHash_Compute(name);
}

// A row that already carries its font's hash is skipped, so a repeated call does not hash the
// names again.
void ButtonTables_Init() {
  static const uint32_t kFonts[kButtonTableFonts] = {kDefaultFontNameHash, 0x7430BBF4u};
  for (uint32_t i = 0; i < kButtonTableFonts; ++i) {
    ButtonTables& t = g_tables[i];
    if (t.fontHash == kFonts[i]) continue;
    t.fontHash = kFonts[i];
    for (uint32_t id = 0; id < kButtonPadIds; ++id) t.pad[id] = ButtonTables_PadKey(id);
    for (uint32_t id = 0; id < kButtonKeyboardIds; ++id) t.keyboard[id] = ButtonTables_KeyboardKey(id);
  }
}

void ButtonGlyphs_Install() { Fonts_SetButtonGlyphFinder(&Button_FindGlyph); }
