// Conversions between wide (UTF-16) text and UTF-8, up to three bytes per
// character: a surrogate half is encoded on its own as a three-byte sequence
// and four-byte sequences are not read as such. Capacities count elements of
// the output, terminator included; the output is always terminated when the
// capacity is at least 1, and a character that does not fit with the
// terminator ends the conversion.
#pragma once
#include <cstdint>

// Returns the bytes written, terminator not counted. Null output: 0; null
// text: an empty output.
uint32_t Wide_ToUtf8(const char16_t* text, char* out, uint32_t capacity);

// Returns the characters written, terminator not counted. Continuation bytes
// are taken as they are (their low six bits); a byte that cannot start a
// sequence (0x80-0xBF) becomes the character of the same value; a sequence
// cut short by the end of the text ends the conversion.
uint32_t Utf8_ToWide(const char* text, char16_t* out, uint32_t capacity);

// Text from outside (files, the command line): every byte sequence that is
// not well-formed UTF-8 (a stray continuation byte, a sequence cut short,
// an over-long form, an encoded surrogate, a value past U+10FFFF) becomes
// one U+FFFD per offending byte, so the output is always valid UTF-16.
// Characters past U+FFFF become surrogate pairs. Capacity as above; a pair
// that does not fit with the terminator ends the conversion. Returns the
// UTF-16 units written, terminator not counted.
uint32_t Utf8_ToWideStrict(const char* text, char16_t* out, uint32_t capacity);
