// The run-time factory of GUI objects: pages, elements and widgets created
// by type id with their design bounds and a default name, subtrees copied
// with unique names, and arrays of text elements. It also keeps
// "GUIMenu.Lang" following the text tables the GUI files name.
//
//   MenuElement* row = GUIMenu_CloneTree(list, templateRow);
//   MenuText* texts = GUIMenu_CreateTextArray(8);
//   GUIMenu_DestroyTextArray(texts, 3);
//
// Main thread, or the loader's thread under LoaderTablesScope.
#pragma once
#include <cstdint>

struct MenuElement;
struct MenuText;

// The page (1), element (1001..1007) or widget (2001..2015) of the type,
// named and (pages) registered; null for a type this build does not create
// (2012 among them: the page reader builds that one itself; 2005, 2006,
// 2007, 2014 and 2015 have no class here).
MenuElement* GUIMenu_CreateObject(uint32_t typeId, const float bounds[4]);
// Bounds, default name, image flag 0x400000, page registration.
void GUIMenu_InitNewObject(uint32_t typeId, MenuElement* object, const float bounds[4]);
// The next default name ("Widget_%s_%04d", "Element_%s_%04d",
// "MenuPage_%04d") in the shared buffer; each call advances its counter.
const char* GUIMenu_MakeWidgetName(uint32_t typeId);
const char* GUIMenu_MakeElementName(uint32_t typeId);
const char* GUIMenu_MakePageName();
// The three counters back to 0 (with the page table).
void GUIMenu_ResetObjectNames();
// Names the object: its name hash.
void MenuElement_SetName(MenuElement* element, const char* name);
// A random id no loaded element uses, when the element has none (0); the
// parent hears of the change.
void MenuElement_AssignUniqueId(MenuElement* element);
// Stores the id, telling the parent when it differs.
void MenuElement_SetElementId(MenuElement* element, uint32_t id);
// What a copy takes of the source: the element fields and the class's own
// (the element's id, name, parent and children stay).
void MenuElement_CopyFrom(MenuElement* element, const MenuElement* source);
// A copy of `source` with its subtree under `parent` (may be null); null
// when the type cannot be created or the parent refuses it.
MenuElement* GUIMenu_CloneTree(MenuElement* parent, const MenuElement* source);
// `count` text elements in one array, each named; null for 0.
MenuText* GUIMenu_CreateTextArray(uint32_t count);
// Flag 2: `texts` is such an array; flag 1: free it (always, here).
void GUIMenu_DestroyTextArray(MenuText* texts, uint32_t flags);
// Sets the forwarding loader of the "UITP" text tables that keeps
// "GUIMenu.Lang" at the current language's index (GUIMenu_Init).
void GUIMenu_InstallTextTableLoader();
