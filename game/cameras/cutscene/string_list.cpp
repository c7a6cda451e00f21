// The cutscene's indexed string lists.
#include "game/cameras/cutscene/string_list.h"

#include <cstring>

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"

namespace {
constexpr uint32_t kInitialCapacity = 8;

// The new capacity must be larger than the old one, since every old slot is moved across. Indices
// stay valid because each string keeps its slot.
void Grow(StringList* list, uint32_t capacity) {
  String* items = new String[capacity];
  for (uint32_t i = 0; i < list->capacity; ++i) items[i] = static_cast<String&&>(list->items[i]);
  delete[] list->items;
  list->items = items;
  list->capacity = capacity;
}
}  // namespace

StringList::StringList() : items(new String[kInitialCapacity]), count(0), capacity(kInitialCapacity) {}
StringList::~StringList() { delete[] items; }

// Fills a gap before growing. With eight of eight items used, the list grows to 16 and the text
// lands at index 8.
int32_t StringList_Add(StringList* list, const char* text) {
  if (!text) return -1;
  if (list->count < list->capacity) {
    for (uint32_t i = 0; i < list->capacity; ++i)
      if (!list->items[i].data) {
        String_Assign(&list->items[i], text);
        ++list->count;
        return int32_t(i);
      }
  }
  const uint32_t at = list->count;
  if (at >= list->capacity) Grow(list, list->capacity ? list->capacity * 2 : kInitialCapacity);
  String_Assign(&list->items[at], text);
  ++list->count;
  return int32_t(at);
}

// Checked against capacity and not count, because a list read from a chunk may have gaps and hold
// items at indices above count.
const char* StringList_Get(const StringList* list, int32_t index) {
  if (index < 0 || uint32_t(index) >= list->capacity) return "";
  return String_Text(&list->items[index]);
}

void StringList_Free(StringList* list, int32_t index) {
  if (index < 0 || uint32_t(index) >= list->capacity) return;
  String_Free(&list->items[index]);
}

bool StringList_Read(StringList* list, ChunkReader* r) {
  uint32_t count = 0, hint = 0;
  ChunkReader_ReadU32(r, &count);
  ChunkReader_ReadU32(r, &hint);
  // Each pair holds at least an index word and a string word.
  if (r->state == kChunkFailed || uint64_t(count) * 8u > ChunkReader_BytesLeft(r)) {
    Console_PrintfNarrow("Cutscene: a name list of %u entries does not fit in its chunk", count);
    return false;
  }
  if (hint >= kStringListMaxCapacity) {
    Console_PrintfNarrow("Cutscene: a name list asks for room for %u entries", hint);
    return false;
  }
  // The hint acts as a highest index: 8 on a list of capacity 8 gives nine items. Replacing the
  // array discards the old strings, while a smaller hint keeps those that no pair overwrites.
  if (hint >= list->capacity) {
    delete[] list->items;
    list->items = new String[hint + 1];
    list->capacity = hint + 1;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t index = 0;
    ChunkReader_ReadU32(r, &index);
    String s;
    ChunkReader_ReadStringOwned(r, &s);
    // Tested after the string has been read, so the reader stands at the next pair.
    if (index >= list->capacity) continue;
    list->items[index] = static_cast<String&&>(s);
  }
  // The stored count, never above what the list can hold.
  list->count = count < list->capacity ? count : list->capacity;
  return r->state != kChunkFailed;
}

// Rewrites each string in place, which works because w never passes rd. "/a//b/" becomes "a\b\": a
// trailing separator stays.
void StringList_NormalisePaths(StringList* list) {
  for (uint32_t i = 0; i < list->capacity; ++i) {
    String* s = &list->items[i];
    if (String_IsEmpty(s)) continue;
    char* p = s->data;
    uint32_t w = 0;
    bool lastSep = false;
    for (uint32_t rd = 0; p[rd]; ++rd) {
      const char c = p[rd];
      if (c == '/' || c == '\\') {
        if (lastSep || w == 0) {
          lastSep = true;
          continue;
        }
        p[w++] = '\\';
        lastSep = true;
      } else {
        p[w++] = c;
        lastSep = false;
      }
    }
    p[w] = 0;
    if (w >= 2 && p[0] == '.' && p[1] == '\\') {
      // Moves the w - 2 remaining characters and the terminator.
      std::memmove(p, p + 2, w - 1);
      w -= 2;
    }
    s->length = int32_t(w);
  }
}
