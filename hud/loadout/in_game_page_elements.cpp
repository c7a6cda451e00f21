/*
 * Resolves slots to live menu elements by searching the page named in kInGamePages for the id in
 * kInGameSlots, and remembers the result. Each slot owns one entry in two parallel arrays, a
 * pointer and a resolved flag, which the lookup fills and InGamePage_ClearElementCache resets. The
 * pointers are borrowed from the page, so the cache must be cleared once that page goes away.
 */
#include "hud/loadout/in_game_page_elements.h"

#include "gui/elements/menu_element.h"
#include "gui/manager/gui_menu.h"

namespace {

const uint32_t kInGamePages[kInGamePageCount] = {0x000194F7, 0xA558DA22, 0xC4C126C5, 0xFA612831, 0x694B6D1D, 0x9BC258A5,
                                           0x9656E430, 0xE844C9B8, 0x205283BE, 0xF1431C87, 0x0C7CF6A8, 0x4EEE1B37,
                                           0x0E701E7A, 0x3711C20D, 0x523AA876, 0xB4423483};

// Ids may repeat: slots 6 and 27 both hold 0xBE9B616F, yet each has its own cache entry.
const uint32_t kInGameSlots[kInGameElementSlots] = {
    0x8385368E, 0x69346E6E, 0x4AA3A4E9, 0xDC689605, 0x3CF7225B, 0x8557540C, 0xBE9B616F, 0xD7F2EDE5, 0x6D317617,
    0x08BBEF9F, 0xABCC4C45, 0x62833FAA, 0xBD0BD9A0, 0x078F18FA, 0x8603B344, 0x23AC6A98, 0xA6AF0784, 0x9751C010,
    0x325EF101, 0x4EA00819, 0x3417A5E4, 0xB3B48E68, 0x2E2AC64E, 0x9DFAF490, 0x568F8F8D, 0x8E4BF215, 0x0F5FD30A,
    0xBE9B616F, 0xF3464A37, 0x74EEFEC9, 0xB6740183, 0xA33A543B, 0xDC9A8C2B, 0xDC9A8C2C, 0xDC9A8C2D, 0xDC9A8C2E,
    0xDC9A8C2F, 0xDC9A8C30, 0xDC9A8C31, 0xDC9A8C32, 0xDC9A8C33, 0xDC9A8C34, 0xDC9A8C35, 0xB02E8B6F, 0xE3B3F9F8,
    0x189F5FD7, 0xB642B88B, 0x12247046, 0xB196320B, 0xC656DBE9, 0x5F604893, 0xC8B51655, 0x9D8C440C, 0x6D9874B8,
    0xEA067452, 0x0AB635A6, 0x9C7BFC76, 0x28762822, 0xEF9FE989, 0x6829977F, 0x68299780, 0x68299781, 0x68299782,
    0x68299783, 0x68299784, 0xAEDB689C, 0x81C53FF4, 0xFD7B4549, 0x3B7A6910, 0x2E5BDD4C, 0xB4EC10E1, 0x1D392B97,
    0xBFF909ED, 0x8A0772A5, 0x043FFC5E, 0x4FDA175E, 0xE74AF12C, 0x163D378B, 0x80E04C8D, 0x3D915163, 0x7B616B66,
    0xEE265016, 0x8325F668, 0xEB4DC0E9, 0x26452E43, 0xAC15846E, 0x89E975A6, 0x22DEA066, 0xB2BD8BBB};

MenuElement* g_elementCache[kInGameElementSlots] = {};
// Kept apart from the pointer because nullptr is also a valid result, meaning the id was searched
// for and not found.
bool g_elementCached[kInGameElementSlots] = {};

}  // namespace

uint32_t InGamePageTable_PageId(uint32_t pageIndex) { return pageIndex < kInGamePageCount ? kInGamePages[pageIndex] : 0; }
uint32_t InGamePageTable_ElementId(uint32_t slot) { return slot < kInGameElementSlots ? kInGameSlots[slot] : 0; }

// The cache is keyed by slot alone; pageIndex matters just when a search runs.
MenuElement* InGamePage_GetCachedElement(uint32_t slot, uint32_t pageIndex, bool refresh) {
  if (slot >= kInGameElementSlots || pageIndex >= kInGamePageCount) return nullptr;
  if (g_elementCached[slot] && !refresh) return g_elementCache[slot];
  MenuPage* page = GUIMenu_FindPage(kInGamePages[pageIndex]);
  // The flag stays as it was, so a slot never resolved is tried again on the next call.
  if (!page) return g_elementCache[slot];
  MenuElement* found = nullptr;
  const uint32_t id = kInGameSlots[slot];
  for (uint32_t i = 0; i < page->childCount && !found; ++i) {
    MenuElement* child = page->children[i];
    if (!child) continue;
    found = child->elementId == id ? child : MenuElement_FindChildById(child, id);
  }
  // A failed search is stored as well and replaces an older pointer.
  g_elementCache[slot] = found;
  g_elementCached[slot] = true;
  return found;
}

void InGamePage_ClearElementCache() {
  for (uint32_t i = 0; i < kInGameElementSlots; ++i) {
    g_elementCache[i] = nullptr;
    g_elementCached[i] = false;
  }
}
