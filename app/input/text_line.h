// Typed characters and the editing of one text line: the routine that
// applies one character or editing key to a zero-terminated wide line with
// a cursor, the special codes (0xE000 upward) of keys without a character,
// and the per-frame step that feeds the GUI's focused text field.
//
//   char16_t line[64] = u"";  uint32_t cursor = 0;
//   TextLine_Edit(u'a', line, 64, &cursor);
//   TextLine_Edit(kTextCodeLeft, line, 64, &cursor);
//
// Main thread only.
#pragma once
#include <cstdint>

constexpr uint32_t kTextCodeBackspace = 8;
constexpr uint32_t kTextCodeBackQuote = 96;
constexpr uint32_t kTextCodePageUp = 0xE001;
constexpr uint32_t kTextCodePageDown = 0xE002;
constexpr uint32_t kTextCodeEnd = 0xE003;
constexpr uint32_t kTextCodeHome = 0xE004;
constexpr uint32_t kTextCodeLeft = 0xE005;
constexpr uint32_t kTextCodeUp = 0xE006;
constexpr uint32_t kTextCodeRight = 0xE007;
constexpr uint32_t kTextCodeDown = 0xE008;
constexpr uint32_t kTextCodeDelete = 0xE00A;
constexpr uint32_t kTextCodeKeypad0 = 0xE00B;
constexpr uint32_t kTextCodeKeypad9 = 0xE014;
constexpr uint32_t kTextCodeLast = 0xE02A;

// The virtual key of a special code, 0 for none (and for 0xE017).
uint32_t SpecialKeyCode_ToVirtualKey(uint32_t code);
// The special code of a virtual key without a character, 0 when none.
uint16_t SpecialKeyCode_FromVirtualKey(uint32_t virtualKey);

// Applies one character or special code. `capacity` counts characters with
// the terminator; a cursor past the text (but inside the capacity) is taken
// as the text's end, one at or past the capacity is repaired (Backspace and
// Delete clear the line, a character replaces it). A line not terminated
// inside the capacity is left alone.
void TextLine_Edit(uint32_t code, char16_t* text, uint32_t capacity, uint32_t* cursor);

// Returns true for codes the caller handles itself (they are skipped).
using TextKeyFilter = bool (*)(uint32_t code);
// The editing keys (Home, End, Left, Right, Up, Down, Delete, Page Up, Page
// Down) that went down this frame, applied in that order; nothing unless
// `typed` is this frame's published character list.
void TextInput_ApplyEditKeys(char16_t* text, uint32_t capacity, uint32_t* cursor, TextKeyFilter filter,
                             const char16_t* typed);
// The characters typed this frame (the device update publishes them).
void TextInput_PublishTypedChars(const char16_t* chars, uint32_t count);
const char16_t* TextInput_TypedChars(uint32_t* count);
// The GUI's focused text field (null text: none).
void TextInput_SetFocusedField(char16_t* text, uint32_t capacity, uint32_t* cursor);
// Per frame from the GUI update: the editing keys, then every typed
// character, applied to the focused field.
void TextInput_Update();
// One of this frame's key-down entries has the character (letters folded
// to lower case: pass them in lower case).
bool Input_WasCharTyped(uint32_t c);
// A text entry is cancelled: Escape typed; with a pad, its back button or
// the back action.
bool Input_IsTextEntryCancelled();
