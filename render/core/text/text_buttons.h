// Button and colour code units inside text. U+E900..U+E903 switch the
// following glyphs to highlight colour 1 to 4, U+E904..U+E907 back to the
// text colour; both take no space. Button units (U+E800..U+E8A0) resolve
// through the bindings to a device and a button id and show the pad icon
// of the current font's pad table (an atlas record) or the key's name (a
// text-table entry, or the key's own character for letters and digits); a
// unit no binding, record or text covers takes no space and draws nothing.
#pragma once
#include <cstdint>

struct FontGlyph;
struct FontPage;
struct TextRect;

constexpr uint32_t kButtonFirst = 0xE800;
constexpr uint32_t kButtonPadLast = 0xE80E;
constexpr uint32_t kButtonRepeatLast = 0xE80F;
constexpr uint32_t kButtonFixedFirst = 0xE810;
constexpr uint32_t kButtonFixedLast = 0xE816;
constexpr uint32_t kButtonActionFirst = 0xE81A;
constexpr uint32_t kButtonMenuFirst = 0xE880;
constexpr uint32_t kButtonLast = 0xE8A0;
constexpr uint32_t kColourFirst = 0xE900;
constexpr uint32_t kColourOffFirst = 0xE904;
constexpr uint32_t kColourLast = 0xE907;
constexpr uint32_t kButtonNone = 0xE909;
constexpr uint32_t kButtonCannotShow = 0xE90A;
// Ids the per-font tables cover: keyboard and mouse 0..267, pads 0..101.
constexpr uint32_t kButtonKeyboardIds = 268;
constexpr uint32_t kButtonPadIds = 102;

// One binding as the input layer reports it.
struct ButtonBindingInfo {
  uint32_t raw = 0;     // raw button code on the device
  uint32_t device = 0;  // 0 keyboard and mouse, 1..4 pads
  uint32_t kind = 0;    // 1..3 one button, 4 an axis of two buttons
  bool second = false;  // the binding is the second button of an axis
};

// The live bindings. The default knows none (every button unit resolves to
// kButtonNone and takes no space); the input layer installs its own.
class ButtonBindings {
 public:
  virtual ~ButtonBindings() = default;
  // The binding of a game action (from U+E81A) or a menu action (from
  // U+E880), `second` asking for the second button of an axis; false when
  // nothing is bound.
  virtual bool Resolve(uint32_t /*unit*/, bool /*second*/, ButtonBindingInfo* /*out*/) { return false; }
  // The binding the active pad's binding object holds in a slot (the pad
  // units U+E800..U+E80E ask slots 4, 14, 0, 1, 2, ... 13).
  virtual bool ResolvePadSlot(uint32_t /*slot*/, ButtonBindingInfo* /*out*/) { return false; }
  // Buttons of the device, 0 when it does not exist.
  virtual uint32_t DeviceButtonCount(uint32_t /*device*/) { return 0; }
  // The input context flag under which highlighted kind-0 bindings draw
  // nothing.
  virtual bool ContextFlag() { return false; }
};
void ButtonBindings_Install(ButtonBindings* bindings);  // null: the default
ButtonBindings* ButtonBindings_Get();

// Keyboard and mouse raw codes as button ids (256..260 -1, 263..268 -3).
uint32_t Button_KeyboardId(uint32_t raw);
// The button id of a unit, kButtonNone or kButtonCannotShow; ids past the
// tables count as unavailable. U+E80F repeats the last resolved one.
uint32_t Button_Resolve(uint32_t unit, uint32_t* device, uint32_t* kind, bool* second, bool allowUnavailable);
uint32_t Button_MapAxis(uint32_t unit, uint32_t kind, uint32_t raw, uint32_t device);
bool Button_IsAxisAction(uint32_t unit, uint32_t wanted, uint32_t device);
bool Button_UsesImage(uint32_t unit, uint32_t device, uint32_t kind, bool second);
// The image or text key the unit shows (0 when none); resolves first.
uint32_t Button_ImageKeyOf(uint32_t unit);

const FontGlyph* Button_FindGlyph(uint32_t unit, uint32_t flags, const FontPage** outPage);
float Button_Width(uint32_t unit, float scale);
bool Button_DrawGlyph(const TextRect* clip, float x, float y, float scale, uint32_t colour, uint32_t unit);
// Whether the last Button_FindGlyph marked a button or colour code (or a
// glyph while a colour is on).
bool Button_GlyphFlag();
bool Button_ColourMode();
// Colour mode off, override white: each drawing call starts from here.
void Button_ResetColour();
// Registers the pad and keyboard tables of the two text fonts.
void ButtonTables_Init();
// The pad table's image key of a pad button id and the keyboard table's
// text key of a keyboard id (0: the key shows its own character).
uint32_t ButtonTables_PadKey(uint32_t id);
uint32_t ButtonTables_KeyboardKey(uint32_t id);
// Installs Button_FindGlyph as the fonts' first lookup.
void ButtonGlyphs_Install();
