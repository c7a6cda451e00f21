// The cutscene's lists of model and animation names and paths: strings
// addressed by index, where an item without storage is free.
//
//   StringList names;                       // capacity 8, eight free items
//   int32_t i = StringList_Add(&names, "soldier");
//   StringList_Read(&names, reader);        // {count, hint, (index, string)...}
#pragma once
#include <cstdint>

#include "foundation/containers/string.h"

class ChunkReader;

struct StringList {
  String* items = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;

  StringList();
  ~StringList();
  StringList(const StringList&) = delete;
  StringList& operator=(const StringList&) = delete;
};

// Largest capacity a stored list may ask for: a hint above it is refused.
constexpr uint32_t kStringListMaxCapacity = 1u << 16;

// A copy of the text into the first free item (the list doubles when full);
// -1 for a null text.
int32_t StringList_Add(StringList* list, const char* text);
// The item's text, "" past the capacity or for a free item.
const char* StringList_Get(const StringList* list, int32_t index);
// Frees the item (a later Add may reuse it).
void StringList_Free(StringList* list, int32_t index);
// count word, capacity hint word, then count (index, string) pairs; an index
// at or past the capacity is read and dropped. False, with a console line,
// for a hint or count the chunk cannot hold (the list keeps what it had).
bool StringList_Read(StringList* list, ChunkReader* r);
// Every run of "/" or "\" becomes one "\", a leading separator is dropped,
// then a leading "./" or ".\" is removed.
void StringList_NormalisePaths(StringList* list);
