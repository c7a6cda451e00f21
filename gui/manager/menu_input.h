// The menu input: the GUI's menu input context folded into one 32-bit word
// a frame, the pointer record handed to the pages, and the text entry that a
// text box starts and the player confirms or cancels.
//
//   GUIMenu_SetInputContext(pushed ? Input_CurrentMenuContext() : nullptr);
//   GUIMenu_UpdateTextEntry();
//   uint32_t word = GUIMenu_ReadInputWord(GUIMenu_InputContext());
//   GUIMenu_FillPointerRecord(&record, page->offscreen != 0, word);
//
// Main thread only.
#pragma once
#include <cstdint>

class InputContext;
struct MenuInput;

// Actions of the menu contexts beyond the 30 that map to word bits.
enum : uint32_t {
  kMenuActionPointerPressed = 31,
  kMenuActionPointerHeld = 32,
  kMenuActionStickX = 33,
  kMenuActionStickY = 34,
  kMenuActionPointerDown = 37,
  kMenuActionPointerUp = 38,
};

// The context the GUI reads (null while it is not pushed).
void GUIMenu_SetInputContext(const InputContext* context);
const InputContext* GUIMenu_InputContext();

// The frame's word: bit i is action i (i < 30), bit 30 action 31, bit 31
// action 32. The first rule that gives a non-zero word wins: the pointer
// actions (with pointer input on), the directions 0 to 3, then (unless a
// text entry is in progress) actions 4 to 29, then the stick's edges and
// holds. 0 without a context; an action the context lacks reads 0.
uint32_t GUIMenu_ReadInputWord(const InputContext* context);
// The word the last read gave.
uint32_t GUIMenu_LastInputWord();
// The action's value in the GUI's context is non-zero.
bool GUIMenu_IsActionDown(uint32_t action);

// Whether the pointer feeds the menus (the shell's per-frame switch; on by
// default while the pointer is enabled and not blocked).
void GUIMenu_SetPointerInput(bool on);
bool GUIMenu_PointerInputOn();

// Fills `record` for one page: the word, then with pointer input on the
// position (the GUI-texture pixels for an off-screen page, else the
// back-buffer pixels), the motion and the button edges. A position set by
// the pointer's hold flag produces no pointer event by itself.
void GUIMenu_FillPointerRecord(MenuInput* record, bool offscreenPage, uint32_t inputWord);

// Text entry: the widget being typed into (0: none) and the frame it began.
void GUIMenu_BeginTextEntry(uint32_t widgetId, char16_t* text, uint32_t capacity, uint32_t* cursor);
uint32_t GUIMenu_TextEntryWidget();
// Per frame: feeds the typed characters to the line; a cancel ends the
// entry in any frame, Return (action 4 with a pad) only after its first.
void GUIMenu_UpdateTextEntry();
// Ends the entry in progress and tells its widget.
void GUIMenu_EndTextEntry(bool cancelled);

// Back to the start state (no entry, stick centred, no pointer history).
void GUIMenu_ResetInput();
