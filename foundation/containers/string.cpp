/*
 * Implements an owned heap string through free functions that report failure, with class members
 * built on them that drop the result. Construction overwrites the fields as raw memory, while
 * assignment and appending finish the new buffer before letting go of the old one, so a failed
 * allocation leaves the old text in place.
 */
#include "foundation/containers/string.h"

#include <cstring>
#include <utility>

#include "foundation/memory/heap.h"
#include "foundation/text/text_util.h"

namespace {

bool Empty(const char* t) { return !t || !*t; }

}  // namespace

bool String_Construct(String* s, const char* text) {
  s->data = nullptr;
  s->length = 0;
  s->capacity = 0;
  if (!text) return true;
  size_t len = std::strlen(text);
  // The longest accepted text is INT32_MAX - 1 bytes, so that len + 1, with the NUL, still fits
  // the 32-bit capacity.
  if (len >= size_t(INT32_MAX)) return false;
  char* copy = static_cast<char*>(Heap_Alloc(len + 1));
  if (!copy) return false;
  std::memcpy(copy, text, len + 1);
  s->data = copy;
  s->length = int32_t(len);
  s->capacity = int32_t(len + 1);
  return true;
}

void String_ConstructEmpty(String* s) {
  s->data = nullptr;
  s->length = 0;
  s->capacity = 0;
}

void String_Free(String* s) {
  Heap_Free(s->data);
  s->data = nullptr;
  s->length = 0;
  s->capacity = 0;
}

bool String_Assign(String* s, const char* text) {
  // Build the new copy first: `text` may point into the old buffer.
  String fresh;
  if (!String_Construct(&fresh, text)) return false;
  String_Free(s);
  *s = std::move(fresh);
  return true;
}

bool String_Append(String* s, const char* text) {
  if (Empty(text)) return true;
  size_t add = std::strlen(text);
  uint64_t total = uint64_t(s->length) + add;
  if (total >= uint64_t(INT32_MAX)) return false;
  // Writing in place needs room for the NUL and a text outside the buffer, because memcpy must not
  // overlap. Length 3 plus 4 bytes gives a total of 7, which just fits a capacity of 8.
  if (s->data && total + 1 <= uint64_t(s->capacity) && (text < s->data || text >= s->data + s->capacity)) {
    std::memcpy(s->data + s->length, text, add + 1);
    s->length = int32_t(total);
    return true;
  }
  char* grown = static_cast<char*>(Heap_Alloc(total + 1));
  if (!grown) return false;
  if (s->length) std::memcpy(grown, s->data, size_t(s->length));
  // The old buffer is released only after this copy, since text may point into it.
  std::memcpy(grown + s->length, text, add + 1);
  Heap_Free(s->data);
  s->data = grown;
  s->length = int32_t(total);
  s->capacity = int32_t(total + 1);
  return true;
}

const char* String_Text(const String* s) { return s->data ? s->data : ""; }

bool String_EqualsNoCase(const String* a, const String* b) {
  bool ea = String_IsEmpty(a), eb = String_IsEmpty(b);
  if (ea || eb) return ea == eb;
  return String_EqualNoCase(a->data, b->data);
}

bool String_EqualsNoCaseText(const String* a, const char* b) {
  bool ea = String_IsEmpty(a), eb = Empty(b);
  if (ea || eb) return ea == eb;
  return String_EqualNoCase(a->data, b);
}

NameHash String_NameHash(const String* s) { return s->data ? NameHash_Compute(s->data) : 0; }

String::String(const char* text) { String_Construct(this, text); }

// A failed allocation shows only as a null string here, as a constructor has no result to return.
String::String(const String& other) { String_Construct(this, other.data); }

String::String(String&& other) noexcept : data(other.data), length(other.length), capacity(other.capacity) {
  other.data = nullptr;
  other.length = 0;
  other.capacity = 0;
}

String& String::operator=(const String& other) {
  if (this != &other) String_Assign(this, other.data);
  return *this;
}

String& String::operator=(String&& other) noexcept {
  // Without this test a self-move would free the very buffer it is about to keep.
  if (this != &other) {
    String_Free(this);
    data = other.data;
    length = other.length;
    capacity = other.capacity;
    other.data = nullptr;
    other.length = 0;
    other.capacity = 0;
  }
  return *this;
}

String::~String() { String_Free(this); }
