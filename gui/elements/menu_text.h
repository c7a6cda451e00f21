// The text element (type 1002, "Text"): a wide text drawn in its rectangle
// with one of the loaded fonts, its own (from the page, a script's answer
// or MenuText_SetText) or looked up each frame in a text table by key.
// Besides what the text renderer lays out, it shortens a single line that
// does not fit with "...", scrolls text wider than its box as a marquee,
// reveals it like a typewriter and draws shadow and effect passes of its
// style. Properties and the animations of the element and its ancestors
// change position, size, colour, scale, font, text and style each frame.
//
//   MenuText* t = new MenuText;
//   MenuText_SetText(t, u"Continue");
//   t->Draw(0xFFFFFFFF, 0, nullptr);
//
// Main thread.
#pragma once
#include <cstdint>

#include "gui/elements/menu_drawn.h"
#include "render/scene/text/text_effect_settings.h"

class TextAnim;
struct TextRect;

// The style of a text (shadow, outline, glow), copied whole into the text
// renderer's current style before the element draws. Its fields by the
// element's names: mode = outline, enabled = antiAlias, effectOn =
// outerGlow, param0 = antiAliasDistance, param1 = outlineHalfThickness,
// colourA = outlineColour, effectParams = outerGlowMin/Max, effectColour =
// outerGlowColour, param2 = innerAlpha, intensity = tolerance, separatePass
// = separateGlowPass, shadowOn = extraEnabled, shadowOffset, shadowParams
// and shadowColour = extraValues 0-1, 2-3 and 4-7.
using MenuTextStyle = TextEffectSettings;

constexpr uint32_t kMenuTextTableMenu = 3347807;  // NameHash of "menu"
constexpr uint32_t kMenuTextRevealAll = 200000;

struct MenuText : MenuVisual {
  MenuText() { typeId = 1002; }
  ~MenuText() override;
  bool Load(ChunkReader* s, MenuElement* parent, uint32_t version, uint32_t depth) override;
  void DrawElement(uint32_t stateMask, const float rect[4], const RadialSector* mask) override;
  bool ContainsPoint(float x, float y) const override;
  ConsoleOutputHook GetUpdateHook() override;
  void CopyFrom(const MenuElement* other) override;
  void CopyAspect(const MenuElement* other, uint32_t group) override;
  // Re-arms the marquee from the start.
  bool OnReset() override;

  float textRect[4] = {};
  char16_t* text = nullptr;  // owned
  uint32_t textCapacity = 0;
  int32_t fontIndex = -1;
  uint32_t fontHash = 0;
  uint32_t textKey = 0;
  uint32_t textTable = kMenuTextTableMenu;
  uint32_t textFlags = 0x8080;
  float xOffset = 0, yOffset = 0;
  float scale = 1.0f;
  float marqueeSpeed = 0;
  float scroll = 0;
  float lineSpacing = 1.0f;
  int32_t caretIndex = -1;
  TextAnim* reveal = nullptr;  // owned
  uint32_t revealFrame = 0;    // the frame the reveal last advanced
  bool marqueeWrapping = false;
  bool marqueeStarted = false;
  bool layoutDirty = true;
  MenuTextStyle* style = nullptr;  // owned
};

bool MenuText_Load(MenuText* text, ChunkReader* s, MenuElement* parent, uint32_t version, uint32_t depth);
void MenuText_SetText(MenuText* element, const char16_t* text);
void MenuText_ClearText(MenuText* element);
void MenuText_SetTextKey(MenuText* element, uint32_t key);
// The text drawn: the element's own, else the table's entry for the key.
const char16_t* MenuText_CurrentText(const MenuText* element);
int32_t MenuText_GetFontIndex(MenuText* element);
bool MenuText_FontSupportsStyle(MenuText* element);
void MenuText_EnsureStyle(MenuText* element);
void MenuText_EnableReveal(MenuText* element, bool on);
void MenuText_ApplyStyle(const MenuTextStyle* style);
// The update script's answer: the running Text element's text, cleared
// without an answer.
void MenuText_OnAnswer(const char16_t* line, void* context);
void MenuText_DrawElement(MenuText* element, uint32_t stateMask, const float rect[4]);
// The laid-out text's box in the element rectangle (recomputed when dirty).
const float* MenuText_GetTextRect(MenuText* element);

// The text's part of copying: the drawn layer's, font, table, the text (or
// else the key), scale, flags, offsets, marquee speed, line spacing, a
// reveal with the source's settings exactly when it has one, and its style
// when it has one and this font takes styles. Aspect group 5 from another
// Text copies the same but for the drawn layer and the style; group 8 the
// style alone.
void MenuText_CopyFrom(MenuText* element, const MenuText* source);
void MenuText_CopyAspect(MenuText* element, const MenuElement* source, uint32_t group);

// The frame counter and frame time the reveal and the marquee advance by;
// null: the frame clock's.
struct MenuTextClock {
  uint32_t (*frame)();
  float (*step)();
};
void MenuText_SetClock(const MenuTextClock* clock);

// Where the element's text drawing goes; null: the text renderer
// (Text_DrawStringInRect, Text_DrawAnimated).
struct MenuTextOutput {
  bool (*drawInRect)(const char16_t* text, const TextRect* rect, float x, float y, float lineSpacing, float size,
                     uint32_t colour, uint32_t flags, const uint32_t* caret, const TextRect* clip);
  bool (*drawRevealed)(const char16_t* text, const TextRect* rect, float x, float y, float lineSpacing, float size,
                       uint32_t colour, uint32_t flags, const TextAnim& reveal);
};
void MenuText_SetOutput(const MenuTextOutput* output);
