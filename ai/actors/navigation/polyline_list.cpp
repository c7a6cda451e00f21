#include "ai/actors/navigation/polyline_list.h"

#include <cstring>

#include "foundation/memory/heap.h"

namespace {
bool PolylineList_Reserve(PolylineList* list, uint32_t want) {
  if (want <= list->capacity) return true;
  uint32_t cap = list->capacity ? list->capacity * 2 : 8;
  if (cap < want) cap = want;
  PolylineNode* grown = static_cast<PolylineNode*>(Heap_AllocArray(sizeof(PolylineNode), cap));
  if (!grown) return false;
  if (list->count) std::memcpy(grown, list->nodes, sizeof(PolylineNode) * list->count);
  Heap_Free(list->nodes);
  list->nodes = grown;
  list->capacity = cap;
  return true;
}
}  // namespace

PolylineList::~PolylineList() { Heap_Free(nodes); }

bool PolylineList_Prepend(PolylineList* list, const PolylineNode& node) {
  if (!PolylineList_Reserve(list, list->count + 1)) return false;
  std::memmove(list->nodes + 1, list->nodes, sizeof(PolylineNode) * list->count);
  list->nodes[0] = node;
  ++list->count;
  return true;
}

bool PolylineList_Append(PolylineList* list, const PolylineNode& node) {
  if (!PolylineList_Reserve(list, list->count + 1)) return false;
  list->nodes[list->count++] = node;
  return true;
}

void PolylineList_Clear(PolylineList* list) { list->count = 0; }
