/*
 * Edits a zero-terminated line in the caller's buffer and feeds the focused field from the
 * keyboard. TextLine_Edit does the work for one code; TextInput_Update first sends it the editing
 * keys pressed this frame and then the published characters. The character list, the field and its
 * cursor are borrowed pointers in one shared state, so their owners must keep them valid while
 * they are set. A single table translates between special codes and virtual keys in both
 * directions.
 */
#include "app/input/text_line.h"

#include <cstring>

#include "app/input/input_device.h"

namespace {
// Code 0xE000 + i -> virtual key.
const uint8_t kTextSpecialKeys[kTextCodeLast - 0xE000 + 1] = {
    19, 33, 34, 35, 36, 37, 38, 39, 40, 45, 46,                // Pause .. Delete
    96, 97, 98, 99, 100, 101, 102, 103, 104, 105,              // keypad 0 - 9
    106, 107, 0, 109, 110, 111,                                // keypad operators (0xE017 no key)
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127,  // F1 - F16
};

struct TextEditKey {
  uint32_t virtualKey;
  uint32_t code;
};
// Table order is the order of application, so End wins over Home when both go down in one frame.
// Up, Down, Page Up and Page Down do not change the line in TextLine_Edit; they are listed so that
// a filter can receive them.
const TextEditKey kTextEditKeys[] = {
    {36, kTextCodeHome}, {35, kTextCodeEnd},    {37, kTextCodeLeft},   {39, kTextCodeRight},    {38, kTextCodeUp},
    {40, kTextCodeDown}, {46, kTextCodeDelete}, {33, kTextCodePageUp}, {34, kTextCodePageDown},
};

struct TextInputState {
  const char16_t* typed = nullptr;
  uint32_t typedCount = 0;
  char16_t* field = nullptr;
  uint32_t fieldCapacity = 0;
  uint32_t* fieldCursor = nullptr;
};
TextInputState g_textInput;

void TextLineInsert(char16_t c, char16_t* text, uint32_t capacity, uint32_t len, uint32_t* cursor) {
  // An out-of-range cursor gives no place to insert, so the character becomes the whole line; that
  // takes two units with the terminator.
  if (*cursor >= capacity) {
    if (capacity < 2) return;
    text[0] = c;
    text[1] = 0;
    *cursor = 1;
    return;
  }
  // The new character and the terminator must both fit: length 3 fits a capacity of 5, length 4
  // does not and the character is dropped.
  if (capacity < len + 2) return;
  // The + 1 moves the terminator along: in "abc" with the cursor at 1, three units shift from
  // index 1 to index 2.
  std::memmove(text + *cursor + 1, text + *cursor, sizeof(char16_t) * (len - *cursor + 1));
  text[*cursor] = c;
  ++*cursor;
}

void TextLineClear(char16_t* text, uint32_t* cursor) {
  text[0] = 0;
  *cursor = 0;
}
}  // namespace

uint32_t SpecialKeyCode_ToVirtualKey(uint32_t code) {
  return (code >= 0xE000 && code <= kTextCodeLast) ? kTextSpecialKeys[code - 0xE000] : 0;
}

uint16_t SpecialKeyCode_FromVirtualKey(uint32_t virtualKey) {
  // Zero marks the entry without a key, so searching for it would wrongly return 0xE017.
  if (virtualKey == 0) return 0;
  // The size in bytes equals the entry count because entries are single bytes. Key 36 is found at
  // index 4 and gives 0xE004, the Home code.
  for (uint32_t i = 0; i < sizeof kTextSpecialKeys; ++i)
    if (kTextSpecialKeys[i] == virtualKey) return uint16_t(0xE000 + i);
  return 0;
}

void TextLine_Edit(uint32_t code, char16_t* text, uint32_t capacity, uint32_t* cursor) {
  if (!text || !cursor || capacity == 0) return;
  uint32_t len = 0;
  while (len < capacity && text[len]) ++len;
  if (len >= capacity) return;  // not terminated inside the buffer
  // Brings a cursor between the text's end and the capacity back to the end. One at or past the
  // capacity stays as it is, and each case below deals with it.
  if (*cursor > len && *cursor < capacity) *cursor = len;
  const bool repaired = *cursor >= capacity;
  switch (code) {
    case kTextCodeBackspace:
      if (repaired) {
        TextLineClear(text, cursor);
      } else if (*cursor > 0) {
        // The terminator moves too: "abc" with the cursor at 2 shifts "c" and the zero to index 1,
        // leaving "ac" and the cursor at 1.
        std::memmove(text + *cursor - 1, text + *cursor, sizeof(char16_t) * (len - *cursor + 1));
        --*cursor;
      }
      return;
    case kTextCodeBackQuote:
      return;  // the console's toggle key
    case kTextCodeEnd:
      *cursor = len;
      return;
    case kTextCodeHome:
      *cursor = 0;
      return;
    case kTextCodeLeft:
      // An out-of-range cursor is treated as standing at the end, so Left puts it before the last
      // character.
      if (repaired) *cursor = len > 0 ? len - 1 : 0;
      else if (*cursor > 0) --*cursor;
      return;
    case kTextCodeRight:
      // An out-of-range cursor is above the length, so Right leaves it unchanged.
      if (*cursor < len) ++*cursor;
      return;
    case kTextCodeDelete:
      if (repaired) {
        TextLineClear(text, cursor);
      } else if (len > 0 && *cursor < len) {
        // Starting one unit later, len - *cursor units are exactly the rest of the text and its
        // terminator.
        std::memmove(text + *cursor, text + *cursor + 1, sizeof(char16_t) * (len - *cursor));
      }
      return;
    default:
      break;
  }
  // Must precede the test below, which rejects the whole special range these codes belong to;
  // 0xE00E becomes the digit 3.
  if (code >= kTextCodeKeypad0 && code <= kTextCodeKeypad9) {
    TextLineInsert(char16_t(u'0' + (code - kTextCodeKeypad0)), text, capacity, len, cursor);
    return;
  }
  // Drops control characters, the remaining special codes and values that do not fit one 16-bit
  // unit.
  if (code < 32 || (code >= 0xE000 && code <= kTextCodeLast) || code > 0xFFFF) return;
  TextLineInsert(char16_t(code), text, capacity, len, cursor);
}

void TextInput_ApplyEditKeys(char16_t* text, uint32_t capacity, uint32_t* cursor, TextKeyFilter filter,
                             const char16_t* typed) {
  // Compares addresses, not contents: a copy of the published list is refused.
  if (!typed || typed != g_textInput.typed) return;
  const InputDevice* km = Input_Device(0);
  if (!km || !km->IsConnected()) return;
  for (const TextEditKey& k : kTextEditKeys) {
    if (!Input_IsControlJustPressed(0, k.virtualKey)) continue;
    if (filter && filter(k.code)) continue;
    TextLine_Edit(k.code, text, capacity, cursor);
  }
}

// Keeps only the pointer, so the characters must stay valid until the next publication. A null
// list always has count 0.
void TextInput_PublishTypedChars(const char16_t* chars, uint32_t count) {
  g_textInput.typed = chars;
  g_textInput.typedCount = chars ? count : 0;
}

const char16_t* TextInput_TypedChars(uint32_t* count) {
  if (count) *count = g_textInput.typedCount;
  return g_textInput.typed;
}

void TextInput_SetFocusedField(char16_t* text, uint32_t capacity, uint32_t* cursor) {
  // Without a cursor the field counts as none, which spares TextInput_Update a separate test.
  g_textInput.field = cursor ? text : nullptr;
  g_textInput.fieldCapacity = capacity;
  g_textInput.fieldCursor = cursor;
}

void TextInput_Update() {
  TextInputState& t = g_textInput;
  if (!t.field) return;
  // Keys come before characters: with "abc", Home and x in one frame give "xabc".
  TextInput_ApplyEditKeys(t.field, t.fieldCapacity, t.fieldCursor, nullptr, t.typed);
  for (uint32_t i = 0; i < t.typedCount; ++i) TextLine_Edit(t.typed[i], t.field, t.fieldCapacity, t.fieldCursor);
}

bool Input_WasCharTyped(uint32_t c) {
  const KeyDownEntry* q = Input_KeyQueue();
  const uint32_t n = Input_TextKeyQueueCount();
  for (uint32_t i = 0; i < n && i < kKeyQueueCapacity; ++i) {
    uint32_t ch = q[i].character;
    // Only the queued character is folded: A (65) becomes 97, so a capital letter passed as c
    // never matches.
    if (ch >= 'A' && ch <= 'Z') ch += 32;
    if (ch == c) return true;
  }
  return false;
}

bool Input_IsTextEntryCancelled() { return Input_WasCharTyped(27) || (Input_PadActive() && Input_IsBackPressed()); }
