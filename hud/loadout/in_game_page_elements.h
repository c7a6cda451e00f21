// The in-game page table (16 page ids, then the element ids of 89 slots)
// and the element cache that resolves a slot on the loaded page of an
// in-game page index.
//
//   MenuElement* e = InGamePage_GetCachedElement(51, 10, true);
//
// Main thread only.
#pragma once
#include <cstdint>

struct MenuElement;

constexpr uint32_t kInGamePageCount = 16;
constexpr uint32_t kInGameElementSlots = 89;

// The page id of an index (0 past 15) and the element id of a slot (0 past
// 88).
uint32_t InGamePageTable_PageId(uint32_t pageIndex);
uint32_t InGamePageTable_ElementId(uint32_t slot);
// The cached element of a slot; with refresh (or never resolved) it is
// looked up again on the loaded page: its top-level elements, then their
// subtrees. A page that is not loaded leaves the cached answer.
MenuElement* InGamePage_GetCachedElement(uint32_t slot, uint32_t pageIndex, bool refresh);
// Forgets every cached element (pages were unloaded).
void InGamePage_ClearElementCache();
