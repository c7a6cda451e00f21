// Small operations on NUL-ended narrow (byte) and wide (UTF-16) text: white
// space skipping, heap duplicates, prefix tests, case-free compares and
// searches, wildcard matching and bounded copies. Case folding touches ASCII
// "A"-"Z" only; no locale is consulted. Every operation accepts null text as
// documented and reports failure only through its result.
#pragma once
#include <cstdint>

struct String;

// Lengths in characters (0 for null).
uint32_t String_Length(const char* text);
uint32_t WString_Length(const char16_t* text);

// ASCII "A"-"Z" to "a"-"z"; everything else unchanged.
inline char Char_ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
inline char16_t WChar_ToLowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// White space as in the "C" locale: space, \t, \n, \v, \f, \r.
inline bool Char_IsSpace(uint32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// First character that is not white space (or the terminator); null for null.
const char* String_SkipSpaces(const char* text);
const char16_t* WString_SkipSpaces(const char16_t* text);
inline char* String_SkipSpaces(char* text) { return const_cast<char*>(String_SkipSpaces(static_cast<const char*>(text))); }

// A copy on the engine heap (terminator included), released with Heap_Free;
// null for null text or when the heap refuses.
char* String_Duplicate(const char* text);
char16_t* WString_Duplicate(const char16_t* text);

// Appends the decimal text of `value` to `out` (normally empty), with a
// leading "-" for negative values. False when the string cannot grow.
bool String_FromInt(int32_t value, String* out);
bool String_FromUInt(uint32_t value, String* out);

// True when `text` begins with `prefix` (an empty prefix always does); false
// when either is null.
bool String_StartsWith(const char* text, const char* prefix, bool ignoreCase);
bool WString_StartsWith(const char16_t* text, const char16_t* prefix, bool ignoreCase);

// Three-way compares: 0 when equal, negative when a sorts first. For the
// case-free ones null and "" are equal, and an empty side sorts first.
int String_Compare(const char* a, const char* b);
int WString_Compare(const char16_t* a, const char16_t* b);
int String_CompareNoCase(const char* a, const char* b);
int WString_CompareNoCase(const char16_t* a, const char16_t* b);
// Case-free equality (null and "" equal).
inline bool String_EqualNoCase(const char* a, const char* b) { return String_CompareNoCase(a, b) == 0; }
inline bool WString_EqualNoCase(const char16_t* a, const char16_t* b) { return WString_CompareNoCase(a, b) == 0; }

// Whole-text match of a pattern where "*" stands for any run of characters
// (also none) and "?" for exactly one. False when either is null.
bool String_MatchWildcard(const char* text, const char* pattern, bool ignoreCase);

// The first case-free occurrence of `needle` in `text`; `offset` (optional)
// receives its position. An empty or null text never matches.
bool String_FindNoCase(const char* text, const char* needle, uint32_t* offset);
bool WString_ContainsNoCase(const char16_t* text, const char16_t* needle);

// Bounded copies; `capacity` counts characters including the terminator.
// Copy: at most capacity - 1 characters, then the terminator; returns the
// characters copied. Append: when `dest` is terminated within the capacity,
// appends what fits and terminates; returns the resulting length (the
// capacity when `dest` is not terminated within it, nothing written).
// A capacity of 0 writes nothing and returns 0; a null source counts as "".
uint32_t String_CopyN(char* dest, const char* source, uint32_t capacity);
uint32_t String_AppendN(char* dest, const char* source, uint32_t capacity);
uint32_t WString_CopyN(char16_t* dest, const char16_t* source, uint32_t capacity);
uint32_t WString_AppendN(char16_t* dest, const char16_t* source, uint32_t capacity);
