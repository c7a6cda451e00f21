// Where wrapped Japanese, Chinese and Korean text may break a line: between
// any two characters, except before a character that may not begin a line,
// after one that may not end a line, and inside a run of Latin letters and
// digits (ASCII or fullwidth).
//
// The language is the index of the current text language in the engine's
// 32-entry language table (7 "jp", 15 "zh", 16 "ct", 17 "ko"); the caller
// passes it (the platform glue keeps the current one). Other languages wrap at
// spaces and never break between characters.
//
//   if (Text_CanBreakBetween(Platform_CurrentLanguage(), text[i - 1], text[i]))
//     breakAt = i;
#pragma once
#include <cstdint>

// Number of entries of the per-language tables.
constexpr uint32_t kLineBreakLanguageCount = 32;

// True when a line may break between the UTF-16 units before and after.
bool Text_CanBreakBetween(uint32_t language, char16_t before, char16_t after);
