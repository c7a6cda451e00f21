/*
 * Creates menu objects by type number, names them, gives them ids and clones whole trees of them.
 * GUIMenu_CreateObject constructs the class and passes it to GUIMenu_InitNewObject, which sets
 * bounds and a generated name and registers pages. Cloning goes through the same path for each new
 * object, then links it to its parent, clones the children and copies the source's values. The
 * name counters and one name buffer are shared by the whole file. A wrapper around the text table
 * loader keeps the language variable up to date.
 */
#include "gui/manager/gui_factory.h"

#include <cstdio>
#include <new>

#include "foundation/text/name_hash.h"
#include "foundation/time/random.h"
#include "gui/elements/menu_drawn.h"
#include "gui/elements/menu_fmv.h"
#include "gui/elements/menu_image.h"
#include "gui/elements/menu_model_view.h"
#include "gui/elements/menu_status_text.h"
#include "gui/elements/menu_text.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_button.h"
#include "gui/widgets/menu_grid.h"
#include "gui/widgets/menu_list.h"
#include "gui/widgets/menu_numeric.h"
#include "gui/widgets/menu_progress_bar.h"
#include "gui/widgets/menu_slider.h"
#include "gui/widgets/menu_text_box.h"
#include "resources/chunk_dispatcher.h"
#include "resources/language_companion.h"

namespace {

// Separate counters, so names run on within a kind: the first widget gets 0000 whatever elements
// were made before it.
uint32_t g_pageNames = 0, g_elementNames = 0, g_widgetNames = 0;
// Shared by the three name makers: a returned name holds only until the next one is made, so use
// or copy it at once.
char g_nameBuffer[64];

const char* ElementTypeName(uint32_t typeId) {
  switch (typeId) {
    case 1001: return "Image";
    case 1002: return "Text";
    case 1003: return "Path";
    case 1005: return "StatusText";
    case 1006: return "FMV";
    case 1007: return "Custom";
    default: return "Unknown";
  }
}

const char* WidgetTypeName(uint32_t typeId) {
  static const char* const kNames[] = {"Button", "CheckBox", "Slider",   "TextBox",      "TextListBox",
                                       "Group",  "AnimImage", "ProgressBar", "Numeric", "ListBox",
                                       "ListBoxEntry", nullptr, "DropDown", "Grid", "ListView"};
  // The table starts at type 2001, so 2007 reads index 6, "AnimImage". Type 2012 has a null entry
  // and falls through to "Unknown".
  if (typeId >= 2001 && typeId <= 2015 && kNames[typeId - 2001]) return kNames[typeId - 2001];
  if (typeId >= 3000 && typeId <= 4000) return "Project";
  return "Unknown";
}

// The class of the type, unnamed; null for a type this build has none of.
MenuElement* Construct(uint32_t typeId) {
  switch (typeId) {
    case 1: return new MenuPage;
    case 1001: case 1002: case 1003: case 1004: case 1005: case 1006: case 1007: return MenuVisual_Create(typeId);
    case 2001: return new MenuButton;
    case 2002: return new MenuCheckBox;
    case 2005: case 2006: case 2007: case 2014: case 2015: return MenuContainer_Construct(typeId);
    case 2003: return new MenuSlider;
    case 2004: return new MenuTextBox;
    case 2008: return new MenuProgressBar;
    case 2009: return new MenuNumeric;
    case 2010: return new MenuListBox;
    case 2011: return new MenuListBoxEntry;
    case 2013: return new MenuDropDown;
    default: return nullptr;
  }
}

// The element's subtree holds an element of this name hash.
bool SubtreeHasName(const MenuElement* e, uint32_t hash) {
  // Tests descendants only, not the element itself, and stops at the first match. Empty child
  // slots are skipped.
  for (uint32_t i = 0; i < e->childCount; ++i) {
    const MenuElement* c = e->children[i];
    if (!c) continue;
    if (c->nameHash == hash || SubtreeHasName(c, hash)) return true;
  }
  return false;
}

// Copies source and its subtree under parent, which may be null for a free-standing root. The root
// has depth 0, and anything deeper than 64 is left out. A child that cannot be cloned is skipped
// and its siblings still follow.
MenuElement* CloneInto(MenuElement* parent, const MenuElement* source, uint32_t depth) {
  if (!source || depth > 64) return nullptr;
  MenuElement* object = nullptr;
  // A list box entry is not created under a parent: the clone fills the parent's first existing
  // entry, and gives null if the parent has none.
  if (source->typeId == 2011 && parent) {
    for (uint32_t i = 0; i < parent->childCount && !object; ++i)
      if (parent->children[i] && parent->children[i]->typeId == 2011) object = parent->children[i];
    if (!object) return nullptr;
  } else {
    const float zero[4] = {};
    object = GUIMenu_CreateObject(source->typeId, zero);
    if (!object) return nullptr;
    object->nameHash = source->nameHash;
    // Tested before the clone is linked, or it would find itself. In a parent with 3 children a
    // clashing name has its hash continued with "_3", which keeps lookups by name apart.
    if (parent && SubtreeHasName(parent, source->nameHash)) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "_%u", unsigned(parent->childCount));
      object->nameHash = NameHash_Continue(source->nameHash, suffix);
    }
    if (parent) {
      if (!MenuElement_AddChild(parent, object)) {
        // A page is left alone here because it was registered with the manager when it was
        // created.
        if (object->typeId != 1) delete object;
        return nullptr;
      }
      // Comes after linking, so that the parent hears of the new id through OnChildIdChanged. A
      // root without a parent gets no id here.
      MenuElement_AssignUniqueId(object);
    }
  }
  for (uint32_t i = 0; i < source->childCount; ++i)
    if (source->children[i]) CloneInto(object, source->children[i], depth + 1);
  // Copies the values once the children exist, so the copy works on a complete subtree.
  MenuElement_CopyFrom(object, source);
  return object;
}

// Forwards to the text tables' loader and keeps "GUIMenu.Lang" current.
class GuiTextTableLoader final : public InterfaceTextLoader {
 public:
  InterfaceTextLoader* inner = nullptr;
  bool IsTextTableLoaded(uint32_t tableId) override {
    if (!inner || !inner->IsTextTableLoaded(tableId)) return false;
    // A table that is already loaded may not go through Load, so the language is refreshed on this
    // query as well.
    GUIMenu_Variables().lang = int32_t(Resource_Language());
    return true;
  }
  const char* LanguageName() override { return inner ? inner->LanguageName() : nullptr; }
  void Load(const char* path, uint32_t tableId) override {
    // Loads first, since the language is recorded as it stands after the load. With no inner
    // loader nothing is loaded.
    if (inner) inner->Load(path, tableId);
    GUIMenu_Variables().lang = int32_t(Resource_Language());
  }
};
GuiTextTableLoader g_textLoader;

}  // namespace

const char* GUIMenu_MakeWidgetName(uint32_t typeId) {
  std::snprintf(g_nameBuffer, sizeof g_nameBuffer, "Widget_%s_%04u", WidgetTypeName(typeId), g_widgetNames++);
  return g_nameBuffer;
}

const char* GUIMenu_MakeElementName(uint32_t typeId) {
  std::snprintf(g_nameBuffer, sizeof g_nameBuffer, "Element_%s_%04u", ElementTypeName(typeId), g_elementNames++);
  return g_nameBuffer;
}

const char* GUIMenu_MakePageName() {
  std::snprintf(g_nameBuffer, sizeof g_nameBuffer, "MenuPage_%04u", g_pageNames++);
  return g_nameBuffer;
}

void GUIMenu_ResetObjectNames() { g_pageNames = g_elementNames = g_widgetNames = 0; }

void MenuElement_SetName(MenuElement* element, const char* name) {
  if (element) element->SetName(name);
}

void MenuElement_AssignUniqueId(MenuElement* element) {
  // 0 means no id yet; an element that has one keeps it.
  if (!element || element->elementId != 0) return;
  uint32_t id;
  do {
    // Yields 1 to 0x7FFFFFFF, so never 0 and never the top bit: a shifted value of 0x7FFFFFFF has
    // remainder 0 and becomes 1. The loop draws again while the id is taken.
    id = ((Random_Next() >> 1) % 0x7FFFFFFFu) + 1;
  } while (GUIMenu_FindElementById(id));
  MenuElement_SetElementId(element, id);
}

void MenuElement_SetElementId(MenuElement* element, uint32_t id) {
  if (!element) return;
  // The parent is told before the change, while the element still carries the old id.
  if (element->parent && element->elementId != id) element->parent->OnChildIdChanged(element->elementId, id);
  element->elementId = id;
}

void MenuElement_CopyFrom(MenuElement* e, const MenuElement* src) {
  if (!e || !src || e == src) return;
  e->CopyFrom(src);
  MenuContainer_CopyClass(e, src);
}

MenuElement* GUIMenu_CreateObject(uint32_t typeId, const float bounds[4]) {
  MenuElement* object = Construct(typeId);
  if (!object) return nullptr;
  GUIMenu_InitNewObject(typeId, object, bounds);
  return object;
}

void GUIMenu_InitNewObject(uint32_t typeId, MenuElement* object, const float bounds[4]) {
  if (!object) return;
  if (bounds) object->SetBounds(bounds);
  if (typeId >= 2001 && typeId <= 2998) {
    MenuElement_SetName(object, GUIMenu_MakeWidgetName(typeId));
    // A list box hands the bounds to its first template.
    if (typeId == 2010 && bounds) {
      MenuListBox* list = static_cast<MenuListBox*>(object);
      if (list->templateCount && list->templates[0]) list->templates[0]->SetBounds(bounds);
    }
  } else if (typeId >= 1001 && typeId <= 1998) {
    MenuElement_SetName(object, GUIMenu_MakeElementName(typeId));
    if (typeId == 1001) object->flags |= 0x400000u;
  } else if (typeId == 1) {
    MenuElement_SetName(object, GUIMenu_MakePageName());
    MenuPage* page = static_cast<MenuPage*>(object);
    // Needs the name set just above: a page without a fixed id takes its name's hash, which is how
    // it can be found by name.
    if (page->id == 0) page->id = object->nameHash;
    if (!GUIMenu_RegisterPage(page)) delete page;
  }
}

MenuElement* GUIMenu_CloneTree(MenuElement* parent, const MenuElement* source) {
  return CloneInto(parent, source, 0);
}

MenuText* GUIMenu_CreateTextArray(uint32_t count) {
  if (count == 0 || count > 0xFFFF) return nullptr;
  MenuText* texts = new (std::nothrow) MenuText[count];
  if (!texts) return nullptr;
  const float zero[4] = {};
  for (uint32_t i = 0; i < count; ++i) {
    texts[i].SetBounds(zero);
    // The texts draw from the same counter as single elements, so their names do not repeat those.
    MenuElement_SetName(&texts[i], GUIMenu_MakeElementName(1002));
  }
  return texts;
}

void GUIMenu_DestroyTextArray(MenuText* texts, uint32_t flags) {
  if (!texts) return;
  // Bit 2 selects the array form. An array from GUIMenu_CreateTextArray must be released with it,
  // since new[] has to be matched by delete[].
  if (flags & 2) delete[] texts;
  else delete texts;
}

void GUIMenu_InstallTextTableLoader() {
  InterfaceTextLoader* current = ChunkDispatcher_InterfaceTextLoader();
  // A second install finds the wrapper already in place and keeps inner; storing the wrapper as
  // its own inner loader would make each call recurse without end.
  if (current != &g_textLoader) g_textLoader.inner = current;
  ChunkDispatcher_SetInterfaceTextLoader(&g_textLoader);
}
