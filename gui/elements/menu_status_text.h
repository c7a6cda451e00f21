// The status text (type 1005, "StatusText"): one of several texts chosen by
// an integer console variable. Each entry holds a comparison with a
// threshold (the variable's value on the left; codes outside 1 to 6 always
// hold), a text table and key and a colour; every update selects the first
// entry that holds. No match draws nothing and keeps the last colour. The
// selected text is drawn by the Text element's code (font, style, reveal,
// properties and animations), without marquee or caret.
//
//   status->binding: "GUIMenu.Messagebox.StatusTextButtonYes"
//   entries: (op 1, 0, "menu", "yes"), (op 1, 1, "menu", "ok")
//
// Main thread.
#pragma once
#include <cstdint>

#include "gui/elements/menu_drawn.h"
#include "gui/elements/menu_script.h"
#include "gui/elements/menu_text.h"

struct MenuStatusEntry {
  int32_t threshold = 0;
  uint32_t comparison = 0;
  uint32_t tableId = kMenuTextTableMenu;
  uint32_t key = 0;
  float colour[4] = {};
};

struct MenuStatusText : MenuVisual {
  MenuStatusText();
  ~MenuStatusText() override;
  void Update(float dt) override;
  void CopyFrom(const MenuElement* other) override;
  void CopyAspect(const MenuElement* other, uint32_t group) override;
  bool Load(ChunkReader* s, MenuElement* parent, uint32_t version, uint32_t depth) override;
  void DrawElement(uint32_t stateMask, const float rect[4], const RadialSector* mask) override;

  VarRef binding;
  int32_t value = 0;
  float scale = 1.0f;
  uint32_t textFlags = 0;
  MenuStatusEntry* entries = nullptr;  // owned
  uint32_t entryCount = 0, entryCapacity = 0;
  uint32_t selectedTable = 0, selectedKey = 0;
  float selectedColour[4] = {};
  // The text drawing's state: font, offsets, reveal and style live in it.
  MenuText face;
};

// Appends an entry (the array grows by 5).
void MenuStatusText_AddEntry(MenuStatusText* element, const MenuStatusEntry& entry);
// The selection of one update for `value`.
void MenuStatusText_Select(MenuStatusText* element, int32_t value);
// The status text's part of copying: the drawn layer's, font, scale,
// flags, the binding, the source's entries after any present, the reveal
// exactly when the source has one, and its style.
void MenuStatusText_CopyFrom(MenuStatusText* element, const MenuStatusText* source);
