// The owned narrow string: a heap copy of a text with its NUL, or nothing.
// Built from "" it holds a one-byte buffer (length 0, capacity 1); built from
// null it holds no buffer at all (null data, length and capacity 0). Both
// count as empty for comparisons and hashing.
#pragma once
#include <cstdint>

#include "foundation/text/name_hash.h"

struct String {
  char* data = nullptr;  // null, or a heap copy ending in a NUL byte
  int32_t length = 0;    // bytes before the NUL
  int32_t capacity = 0;  // bytes of data (length + 1 after construction)

  String() = default;
  explicit String(const char* text);
  String(const String& other);
  String(String&& other) noexcept;
  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  ~String();
};

// Builds `s` (treated as raw, not yet constructed) from `text`: null gives
// the null string; otherwise a heap copy. When the copy cannot be allocated
// (or the text is longer than the length field holds) `s` becomes the null
// string and the result is false.
bool String_Construct(String* s, const char* text);
// Builds the null string (no buffer).
void String_ConstructEmpty(String* s);
// Releases the buffer; data, length and capacity become 0.
void String_Free(String* s);
// Replaces the text of an already built string. On failure the string keeps
// its old text and the result is false. Assigning a string's own text (or a
// pointer into it) is safe.
bool String_Assign(String* s, const char* text);
// Appends `text`; on failure the string is unchanged and the result false.
bool String_Append(String* s, const char* text);
// The text, or "" for the null string (never null).
const char* String_Text(const String* s);
inline bool String_IsEmpty(const String* s) { return !s->data || s->length == 0; }

// True when both are empty (null or ""), false when only one is, otherwise
// whether the texts match with ASCII A-Z folded.
bool String_EqualsNoCase(const String* a, const String* b);
// Same rule against a plain text (null counts as empty).
bool String_EqualsNoCaseText(const String* a, const char* b);

// NameHash_Compute of the text; 0 when the string holds no text.
NameHash String_NameHash(const String* s);
