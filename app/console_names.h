// Finding the console's names from a headless run: the closest registered
// names to one that is not registered, and the listing of every command and
// variable that "quillfen -commands" prints.
//
//   Console_SetSuggestNames(true);   // headless runs: an unknown name
//                                    // prints the closest ones after
//                                    // "Invalid command or variable '...'."
//   Console_WriteNameListing(&WriteLine, nullptr);
//
// Main thread only.
#pragma once
#include <cstdint>

// Off by default (menu scripts and tests that probe names stay quiet).
void Console_SetSuggestNames(bool on);
bool Console_SuggestsNames();

// The edit distance of two names, ASCII letters compared without case.
uint32_t Console_NameDistance(const char16_t* a, const char16_t* b);
// Up to `max` registered names (commands and variables) closest to `name`
// by edit distance, nearest first, equal distances in name order; returns
// how many were written to `out` (pointers into the registry).
uint32_t Console_ClosestNames(const char16_t* name, const char16_t** out, uint32_t max);
// "Closest registered names:" and the three closest, one a line; nothing
// when no name is registered.
void Console_PrintClosestNames(const char16_t* name);

// Every registered command and variable, sorted by name without case, one
// UTF-8 line each (no newline): name, type, current value (variables; a
// secret one masked), context mask and the first line of its help, tab
// separated. The first line is the header "name\ttype\tvalue\tmask\thelp".
// A command's help is what it prints when asked for help.
using ConsoleListingSink = void (*)(const char* line, void* context);
void Console_WriteNameListing(ConsoleListingSink sink, void* context);
