// The child-list reader and the factory for groups, grids, flip-books, text
// lists and list views.
#include "app/console.h"
#include "gui/elements/menu_layout.h"
#include "gui/widgets/menu_anim_image.h"
#include "gui/widgets/menu_grid.h"
#include "gui/widgets/menu_list_view.h"
#include "gui/widgets/menu_text_list.h"

MenuElement* MenuContainer_Construct(uint32_t typeId) {
  switch (typeId) {
    case 2005: return new MenuTextListBox;
    case 2006: return new MenuGroup;
    case 2007: return new MenuAnimImage;
    case 2014: return new MenuGrid;
    case 2015: return new MenuListView;
    default: return nullptr;
  }
}

// The steps follow the stream: element record, widget base, then class fields and children. A
// failure after the widget is attached returns 0 and leaves the partly read widget in the tree.
int32_t MenuContainer_LoadChild(ChunkReader* s, uint32_t typeId, uint32_t version, MenuElement* parent,
                                uint32_t depth) {
  uint32_t latest = 0;
  switch (typeId) {
    case 2005: latest = kMenuTextListRecordLatest; break;
    case 2006: latest = kMenuGroupRecordLatest; break;
    case 2007: latest = kMenuAnimImageRecordLatest; break;
    case 2014: latest = kMenuGridRecordLatest; break;
    // List views get no limit here; the version is handed on to MenuListView_Load.
    case 2015: latest = ~0u; break;
    default: return -1;
  }
  // A version above the known one gives -1, the same answer as a foreign type, before anything is
  // created or read.
  if (version > latest) return -1;
  MenuWidget* w = static_cast<MenuWidget*>(MenuContainer_Construct(typeId));
  if (!MenuElement_LoadRecord(s, w, parent)) {
    // The read can fail before or after attaching. Deleting a widget that already has a parent
    // would leave a dangling child pointer.
    if (w->parent == nullptr) delete w;
    return 0;
  }
  // From here the parent owns the widget.
  GUIMenu_RegisterWidget(w, MenuElement_GetRootPage(w));
  if (!MenuWidget_LoadBase(s, w)) return 0;
  // A group's own fields precede its children in the stream, so MenuGroup_Load reads the child
  // list itself.
  switch (typeId) {
    case 2006: return MenuGroup_Load(s, static_cast<MenuGroup*>(w), version, depth) ? 1 : 0;
    case 2015: return MenuListView_Load(s, static_cast<MenuListView*>(w), version, depth) ? 1 : 0;
    default: break;
  }
  // The children have to come first, because MenuGrid_Load searches them for its template and
  // scroll bars.
  if (!MenuElement_LoadChildren(s, w, depth + 1)) return 0;
  bool ok = false;
  if (typeId == 2005) ok = MenuTextListBox_Load(s, static_cast<MenuTextListBox*>(w), version);
  else if (typeId == 2007) ok = MenuAnimImage_Load(s, static_cast<MenuAnimImage*>(w), version);
  else ok = MenuGrid_Load(s, static_cast<MenuGrid*>(w), version);
  return ok ? 1 : 0;
}

void MenuContainer_CopyClass(MenuElement* e, const MenuElement* src) {
  // Equal type ids are what make the static casts below valid.
  if (!e || !src || e->typeId != src->typeId || e == src) return;
  switch (src->typeId) {
    case 2005:
      MenuTextListBox_CopyClass(static_cast<MenuTextListBox*>(e), static_cast<const MenuTextListBox*>(src));
      break;
    case 2014: MenuGrid_CopyClass(static_cast<MenuGrid*>(e), static_cast<const MenuGrid*>(src)); break;
    case 2015: MenuListView_CopyClass(static_cast<MenuListView*>(e), static_cast<const MenuListView*>(src)); break;
    default:
      // Types 2006 and 2007 end up here and take just the shared widget fields.
      if (MenuElement_IsWidget(e)) MenuWidget_CopyBase(static_cast<MenuWidget*>(e), static_cast<const MenuWidget*>(src));
      break;
  }
}

void MenuWidget_CopyBase(MenuWidget* w, const MenuWidget* o) {
  w->focusCommand = o->focusCommand;
  w->blurCommand = o->blurCommand;
  w->selectable = o->selectable;
  w->forceFocusable = o->forceFocusable;
}
