/*
 * Keeps the table of registered pages and the priority-ordered list of open ones, and drives both
 * through each frame. GUIMenu_OpenPage only lists a page. The end of the next update delivers the
 * opened message, which marks the entry shown, and from then on the update loop feeds the page
 * input, time and commands. A closing runs on the page's timer until the entry's reference count
 * reaches 0, and the main draw pass then removes the entry. Pages read on the loader thread wait
 * in a separate list until GUIMenu_InstallLoadedPages registers them on the main thread. All of
 * this state lives in g_menu, and messages sent by id connect pages, widgets and the hook.
 */
#include "gui/manager/gui_menu.h"

#include <vector>

#include "app/console.h"
#include "foundation/time/clock.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_screen.h"
#include "gui/manager/gui_sound.h"
#include "gui/manager/message_box.h"
#include "gui/manager/menu_input.h"
#include "gui/manager/page_layout.h"
#include "gui/movies/movie_cache.h"
#include "gui/widgets/menu_widget.h"
#include "render/scene/meshes/skin_gui_pass.h"
#include "resources/async_loader.h"

namespace {

// One open page. The entry is listed first, shown once the opened message has arrived, and updated
// after its first pass through the update loop. Drawing needs both shown and updated.
struct MenuOpenPage {
  MenuPage* page = nullptr;
  // AddEntry starts this at 1, and each further parent that opens the page as its child adds one.
  // At 0 the page is neither updated nor drawn, and Purge removes the entry.
  int32_t refCount = 0;
  bool open = false;
  bool shown = false;
  // Set by GUIMenu_ClosePage so that a repeated call returns true without sending a second closing
  // message.
  bool closing = false;
  bool updated = false;
  bool asChild = false;
  uint64_t frameAdded = 0;
  // Compared with g_menu.frame to update a page once per frame. The frame counter starts at 1, so
  // the 0 of a new entry reads as "not updated yet".
  uint64_t lastUpdateFrame = 0;
  bool used = false;  // the pool entry is taken
};

// A registered page and its bits.
struct MenuPageSlot {
  MenuPage* page = nullptr;
  uint8_t bits = 0;  // bit 0 active, bit 1 embedded
};

// What the loader thread read, for the main thread to build in, in the
// order it was read: pages to register and widgets to file in the registry
// (with the page they were read into). A cleared entry was taken back: its
// page was replaced by a later one of its id, or its widget destroyed.
// Touched under LoaderTablesScope only (the rest of the manager's state is
// the main thread's alone).
struct AsideEntry {
  MenuPage* page = nullptr;
  MenuWidget* widget = nullptr;
  MenuPage* widgetPage = nullptr;
};
struct LoadedAside {
  std::vector<AsideEntry> entries;
  uint32_t pages = 0;    // entries holding a page
  uint32_t cleared = 0;  // entries taken back
};

// The manager's state: the registered pages, the pool of open-page entries
// and the open-page list, the focus, the hooks and the input of the frame.
struct GuiMenuState {
  // Filled without gaps from index 0. Releasing a page shifts the later ones down, so an index
  // must not be kept across GUIMenu_ReleasePage; keep the id instead.
  MenuPageSlot pages[kGuiMaxPages];
  uint32_t pageCount = 0;
  MenuOpenPage pool[kGuiOpenPagePool];
  // The open-page list: indices into the pool, front first.
  uint32_t list[kGuiOpenPagePool] = {};
  uint32_t listCount = 0;
  // An index into pages, not a page id, and -1 for no focus.
  int32_t focused = -1;
  uint64_t frame = 1;
  bool middleBand = true;
  GuiTraceHook traceHook = nullptr;
  GuiFocusHook focusHook = nullptr;
  GuiMessageHook messageHook = nullptr;
  GuiUnloadHook unloadHook = nullptr;
  // While false, the next update sees an input word of 0. Each update sets it back to true at its
  // end.
  bool inputEnabled = true;
  bool pointerOffScreen = false;
  float frameTime = 0;  // the dt of the update running now
  uint32_t inputWord = 0;
  MenuInput input;
  GuiMenuVariables vars;
  LoadedAside aside;  // the loader thread's pages and widgets, under the lock
};

GuiMenuState g_menu;


// Drops the taken-back entries once they outnumber the others (a file that
// repeats a page over and over keeps one copy).
void CompactAside() {
  // With 100 entries of which 64 are cleared, 128 is not below 100 and the list shrinks to 36.
  // With 200 entries and 64 cleared it stays as it is. The floor of 64 keeps short lists from
  // being compacted again and again.
  if (g_menu.aside.cleared < 64 || g_menu.aside.cleared * 2 < g_menu.aside.entries.size()) return;
  size_t kept = 0;
  // Compacts in place. `kept` never passes the read position, so no entry is overwritten before it
  // is read, and the reading order survives, which the installation depends on.
  for (const AsideEntry& e : g_menu.aside.entries)
    if (e.page || e.widget) g_menu.aside.entries[kept++] = e;
  g_menu.aside.entries.resize(kept);
  g_menu.aside.cleared = 0;
}

// Loader thread: the page, read whole, waits for the main thread. One left
// earlier with its id is destroyed (its widgets take their entries back).
// False when the pages waiting already fill the page table.
bool LeavePageAside(MenuPage* page) {
  LoaderTablesScope tables;
  MenuPage* earlier = nullptr;
  for (AsideEntry& e : g_menu.aside.entries)
    if (e.page && e.page->id == page->id) {
      earlier = e.page;
      e.page = nullptr;
      --g_menu.aside.pages;
      ++g_menu.aside.cleared;
      break;
    }
  // The limit applies to new ids only, since a replacement takes over the place its predecessor
  // just gave up. On false the page still belongs to the caller.
  if (!earlier && g_menu.aside.pages >= kGuiMaxPages) return false;
  g_menu.aside.entries.push_back(AsideEntry{page, nullptr, nullptr});
  ++g_menu.aside.pages;
  // Deleted after the loop and the push, because the page's widgets search and change the same
  // vector. Compacting comes last so that it counts the entries they cleared.
  delete earlier;
  CompactAside();
  return true;
}

// Destroys what waits (the pages own the widgets).
void DiscardAside() {
  // The entries are swapped into a local vector, so the pages are destroyed without the lock held,
  // and widgets taking themselves back find the shared list already empty.
  std::vector<AsideEntry> entries;
  {
    LoaderTablesScope tables;
    entries.swap(g_menu.aside.entries);
    g_menu.aside = LoadedAside{};
  }
  for (const AsideEntry& e : entries) delete e.page;
}

// Both ends belong to the range. It is wider than the one MenuPage_FindWidget accepts, which stops
// at 2999.
bool IsWidgetType(uint32_t typeId) { return typeId >= 2000 && typeId <= 3999; }

// Caps from above only. A time of 0 passes through, and the opening or closing then ends on the
// page's next update.
float CappedTransition(const MenuPage* page) {
  return page->transitionSeconds < kGuiMaxTransitionSeconds ? page->transitionSeconds : kGuiMaxTransitionSeconds;
}

// Each child gets the page's message of `kind` addressed to it.
void SendToChildren(MenuPage* page, uint16_t kind) {
  for (uint32_t i = 0; i < page->childCount; ++i) {
    MenuElement* child = page->children[i];
    if (!child) continue;
    MenuMessage m;
    m.kind = kind;
    m.target = child->elementId;
    m.sender = page->id;
    child->DeliverMessage(m);
  }
}

// Returns -1 for id 0 and for an unknown id.
int32_t PageIndex(uint32_t id) {
  if (id == 0) return -1;
  for (int32_t i = int32_t(g_menu.pageCount) - 1; i >= 0; --i)
    if (g_menu.pages[i].page->id == id) return i;
  return -1;
}

// The pointer leads into the pool, so it stays good while other pages enter or leave the list. It
// ends with RemoveListAt on this page's own entry.
MenuOpenPage* EntryOf(const MenuPage* page) {
  for (uint32_t i = 0; i < g_menu.listCount; ++i)
    if (g_menu.pool[g_menu.list[i]].page == page) return &g_menu.pool[g_menu.list[i]];
  return nullptr;
}

void Trace(GuiTraceEvent e, const MenuPage* p) {
  if (g_menu.traceHook) g_menu.traceHook(e, p);
}

// Does nothing for a page that is not registered, and leaves the embedded bit alone.
void SetActive(MenuPage* page, bool on) {
  int32_t i = PageIndex(page->id);
  if (i < 0) return;
  if (on) g_menu.pages[i].bits |= 1;
  else g_menu.pages[i].bits &= uint8_t(~1u);
}

// Keeps the list sorted by falling priority, with a new page ahead of its equals. Adding priority
// 60 to 90, 60, 40 gives 90, new 60, old 60, 40. Refocus therefore meets the newest equal first,
// and drawing, which runs from the end, puts it on top. A listed page gets its existing entry back
// with the count unchanged; a full pool gives null.
MenuOpenPage* AddEntry(MenuPage* page) {
  if (MenuOpenPage* e = EntryOf(page)) return e;
  uint32_t slot = kGuiOpenPagePool;
  for (uint32_t i = 0; i < kGuiOpenPagePool; ++i)
    if (!g_menu.pool[i].used) {
      slot = i;
      break;
    }
  if (slot == kGuiOpenPagePool) return nullptr;
  g_menu.pool[slot] = MenuOpenPage{};
  g_menu.pool[slot].used = true;
  g_menu.pool[slot].page = page;
  g_menu.pool[slot].refCount = 1;
  g_menu.pool[slot].frameAdded = g_menu.frame;
  uint32_t at = g_menu.listCount;
  for (uint32_t i = 0; i < g_menu.listCount; ++i)
    if (g_menu.pool[g_menu.list[i]].page->priority <= page->priority) {
      at = i;
      break;
    }
  // Shifts from the end so that no index is overwritten before it has moved. There is room for one
  // more, because each listed index holds a used pool slot and a free slot was just found.
  for (uint32_t i = g_menu.listCount; i > at; --i) g_menu.list[i] = g_menu.list[i - 1];
  g_menu.list[at] = slot;
  ++g_menu.listCount;
  return &g_menu.pool[slot];
}

// The slot is reset first, while the list still holds its index. Later positions move down by one,
// so callers that remove while walking go from the end to the front.
void RemoveListAt(uint32_t i) {
  g_menu.pool[g_menu.list[i]].used = false;
  g_menu.pool[g_menu.list[i]] = MenuOpenPage{};
  for (uint32_t k = i + 1; k < g_menu.listCount; ++k) g_menu.list[k - 1] = g_menu.list[k];
  --g_menu.listCount;
}

// Gives the focus to the first page from the front that is open, shown and willing to take it, or
// to none. An entry whose opened message has not yet arrived is passed over.
void Refocus() {
  for (uint32_t i = 0; i < g_menu.listCount; ++i) {
    MenuOpenPage& e = g_menu.pool[g_menu.list[i]];
    if (!e.open || !e.shown || !e.page->takeFocus) continue;
    GUIMenu_SetFocusedPage(e.page->id);
    return;
  }
  GUIMenu_SetFocusedPage(0);
}

void OpenChildPages(MenuPage* page, uint32_t depth) {
  // Ends the recursion when child pages name each other in a circle. The test against the page
  // itself catches only a direct self-reference.
  if (depth > 8) return;
  for (uint32_t c = 0; c < page->childPageCount && c < MenuPage::kMaxChildPages; ++c) {
    MenuPage* child = GUIMenu_FindPage(page->childPages[c]);
    if (!child || child == page) continue;
    if (MenuOpenPage* e = EntryOf(child)) {
      // Already listed, perhaps by another parent: one more reference keeps it open until that one
      // is released too.
      ++e->refCount;
      e->closing = false;
      e->shown = true;
    } else if (MenuOpenPage* n = AddEntry(child)) {
      n->asChild = true;
      n->open = true;
      n->shown = true;
      // A child added here skips the opened message. It is marked shown at once, so the opening
      // loop of the update passes it over, and its state and timer are set by hand. Without
      // takeFocus, Refocus never picks it.
      child->takeFocus = 0;
      child->state = kMenuPageOpening;
      child->timer = CappedTransition(child);
      SetActive(child, true);
    }
    OpenChildPages(child, depth + 1);
  }
}

// The opened message: the page becomes active (listed when it was not),
// starts its opening and runs its init command.
bool PageOnOpened(MenuPage* page, const MenuMessage& m) {
  if (m.target != page->id) return false;
  page->closeImmediately = 0;
  if (!(page->pageFlags & kMenuPageEmbedded)) {
    SetActive(page, true);
    MenuOpenPage* e = EntryOf(page);
    // Covers a page that was opened by the message alone, without GUIMenu_OpenPage. Child pages
    // are left out, since their parent lists them.
    if (!e && !page->isChildPage && (e = AddEntry(page)) != nullptr) {
      e->open = true;
      OpenChildPages(page, 0);
    }
    if (e) {
      e->shown = true;
      // Must follow the shown flag, as Refocus ignores entries that are not shown.
      Refocus();
    }
  }
  // GUIMenu_GoBack sets backFlag to ask for the reverse transition. It is used up here, so the
  // next ordinary opening runs forward again.
  page->state = page->backFlag ? kMenuPageOpeningReverse : kMenuPageOpening;
  page->backFlag = 0;
  page->timer = CappedTransition(page);
  page->focusTime = 0;
  page->deinitDone = 0;
  for (uint32_t i = 0; i < page->childCount; ++i)
    if (page->children[i]) MenuElement_SnapVisibility(page->children[i]);
  CommandString_Execute(&page->initCommand);
  // Laid out after the init command, so that what the command changed is in place before the
  // scroll limits are computed and the children hear of the opening.
  MenuPage_Layout(page);
  page->scrollPosition = page->scrollTarget = 0;
  page->dragging = 0;
  MenuPage_UpdateScrollLimits(page);
  SendToChildren(page, kMenuMessageOpened);
  Trace(kGuiTraceOpened, page);
  MenuPage_FocusOnOpen(page);
  return true;
}

// The closing message: the closing starts (reverse when going back; no
// time when the page closes at once). A page already closing stays as it is.
bool PageOnClosing(MenuPage* page, const MenuMessage& m) {
  if (m.target != page->id) return false;
  page->waitForPage = 0;
  // Returning here keeps a second message from restarting the timer and from running the deinit
  // command twice.
  if (page->state == kMenuPageClosing || page->state == kMenuPageClosingReverse) return true;
  page->state = page->backFlag ? kMenuPageClosingReverse : kMenuPageClosing;
  page->backFlag = 0;
  page->timer = page->closeImmediately ? 0.0f : CappedTransition(page);
  page->deinitDone = 0;
  SendToChildren(page, kMenuMessageClosing);
  return true;
}

// Gives up the page's own reference and those on its direct children. The entries stay listed with
// a count of 0 until Purge removes them.
void LeaveOpenList(MenuPage* page) {
  // Reads the closing state, so UpdatePage must call this before it sets the page to closed.
  if (page->state == kMenuPageClosingReverse) CommandString_Execute(&page->backCommand);
  MenuOpenPage* e = EntryOf(page);
  if (!e || e->refCount <= 0) return;
  for (uint32_t c = 0; c < page->childPageCount && c < MenuPage::kMaxChildPages; ++c) {
    MenuPage* child = GUIMenu_FindPage(page->childPages[c]);
    if (!child || child == page) continue;
    MenuOpenPage* ce = EntryOf(child);
    // Only entries that were added as a child are released here. A child shared by two open
    // parents has a count of 2: the first parent to close leaves 1 and the child stays, the second
    // brings it to 0 and the child is closed.
    if (ce && ce->asChild && ce->refCount > 0 && --ce->refCount == 0) {
      child->state = kMenuPageClosed;
      SetActive(child, false);
    }
  }
  --e->refCount;
}

void UpdatePage(MenuPage* page, float dt) {
  // Decided once, before any command runs. A focus change made by this page's own update counts
  // from its next update.
  bool focused = g_menu.focused >= 0 && g_menu.pages[g_menu.focused].page == page;
  MenuElement_Update(page, dt);
  // The previous widget is stored only on a change, so lastActiveWidget keeps naming a different
  // widget however long the focus rests.
  if (focused && int32_t(page->focusedWidgetId) != g_menu.vars.activeWidget) {
    g_menu.vars.lastActiveWidget = g_menu.vars.activeWidget;
    g_menu.vars.activeWidget = int32_t(page->focusedWidgetId);
  }
  CommandString_Execute(&page->updateCommand);
  switch (page->state) {
    case kMenuPageOpen:
      // The timer counts up while the page is open and down during a transition. A transition
      // timer of 0.5 with a dt of 0.25 reaches 0 on the second update.
      page->timer += dt;
      break;
    case kMenuPageOpening:
    case kMenuPageOpeningReverse:
      page->timer -= dt;
      if (page->timer <= 0) {
        page->timer = 0;
        page->state = kMenuPageOpen;
      }
      break;
    case kMenuPageClosing:
    case kMenuPageClosingReverse:
      page->timer -= dt;
      if (page->timer <= 0 || page->closeImmediately) {
        page->timer = 0;
        // A child page stays closing until its parent lets it go: its
        // deinit command runs once for the closing, not every update.
        if (!page->deinitDone) {
          page->deinitDone = 1;
          CommandString_Execute(&page->deinitCommand);
        }
        // The order matters: LeaveOpenList still needs the closing state to tell a reverse
        // closing, so the closed state is set last.
        if (!page->isChildPage) {
          SetActive(page, false);
          LeaveOpenList(page);
          page->state = kMenuPageClosed;
        }
      }
      break;
    default:
      break;
  }
  page->focusTime = focused ? page->focusTime + dt : 0.0f;
  // Lays the page out again only while it is dragged or the scroll position has yet to reach its
  // target. At rest this costs nothing.
  float drift = page->scrollPosition - page->scrollTarget;
  if (page->dragging || drift >= 1e-6f || drift <= -1e-6f) MenuPage_Layout(page);
}

// Walks from the end because RemoveListAt shifts what follows. The trace comes before the removal,
// which clears the page pointer it reports.
void Purge() {
  bool any = false;
  for (uint32_t i = g_menu.listCount; i-- > 0;) {
    if (g_menu.pool[g_menu.list[i]].refCount > 0) continue;
    Trace(kGuiTraceClosed, g_menu.pool[g_menu.list[i]].page);
    RemoveListAt(i);
    any = true;
  }
  if (any) Refocus();
}

// Priorities below 50 are never drawn, 50 to 70 only while the middle band is on, and above 70
// regardless of it. So 49 is hidden, 60 depends on the band, and 71 shows. A child page in the
// closed state is not rejected for that state.
bool IsDrawable(const MenuPage* page, int32_t index) {
  if (page->state == kMenuPageClosed && !page->isChildPage) return false;
  if (page->priority < 50) return false;
  if (page->priority <= 70 && !g_menu.middleBand) return false;
  (void)index;
  return (page->flags & 0x100) == 0;
}

// Takes the page out of every list before it is destroyed.
void Unlist(MenuPage* page) {
  for (uint32_t i = g_menu.listCount; i-- > 0;)
    if (g_menu.pool[g_menu.list[i]].page == page) RemoveListAt(i);
  if (g_menu.focused >= 0 && g_menu.pages[g_menu.focused].page == page) {
    g_menu.focused = -1;
    if (g_menu.focusHook) g_menu.focusHook(0);
  }
}

}  // namespace

MenuPage::~MenuPage() { delete[] defaultFocusIds; }

namespace {
// Drops zero ids while copying, so {7, 0, 9} becomes {7, 9} with a count of 2.
void CopyChildPages(MenuPage* p, const MenuPage* src) {
  p->priority = src->priority;
  p->isChildPage = src->isChildPage;
  p->childPageCount = 0;
  for (uint32_t i = 0; i < src->childPageCount && i < MenuPage::kMaxChildPages; ++i)
    if (src->childPages[i]) p->childPages[p->childPageCount++] = src->childPages[i];
}
}  // namespace

void MenuPage::CopyFrom(const MenuElement* other) {
  // A self-copy must stop here, because the code below frees the id array before it reads the
  // source's.
  if (!other || other == this) return;
  MenuElement::CopyFrom(other);
  // Tested before the cast: only type 1 carries the page fields, and other sources give just what
  // the base class copies.
  if (other->typeId != 1) return;
  const MenuPage* src = static_cast<const MenuPage*>(other);
  delete[] defaultFocusIds;
  // A separate array for this page, because each page's destructor frees its own.
  defaultFocusIds = src->defaultFocusCount ? new uint32_t[src->defaultFocusCount] : nullptr;
  defaultFocusCount = src->defaultFocusCount;
  for (uint32_t i = 0; i < defaultFocusCount; ++i) defaultFocusIds[i] = src->defaultFocusIds[i];
  initCommand = src->initCommand;
  deinitCommand = src->deinitCommand;
  updateCommand = src->updateCommand;
  backCommand = src->backCommand;
  pageFlags = src->pageFlags;
  referenceWidth = src->referenceWidth;
  referenceHeight = src->referenceHeight;
  CopyChildPages(this, src);
}

// Group 7 also carries the priority, the child flag and the child page ids. For other groups only
// the base class acts.
void MenuPage::CopyAspect(const MenuElement* other, uint32_t group) {
  if (!other || other == this) return;
  MenuElement::CopyAspect(other, group);
  if (group == 7 && other->typeId == 1) CopyChildPages(this, static_cast<const MenuPage*>(other));
}

namespace {

// The pointer gives the focus to the widget under it. A held button moves
// none unless hovering while dragging is on; a press turns that off.
// True when a widget lies under the pointer (the drag-scroll does not start
// on one).
bool PageHover(MenuPage* page, const MenuInput& input) {
  if (!input.pointerEvent) return false;
  // A frame that reports both flags counts as neither pressed nor held, so hovering works as it
  // does without a button.
  const bool pressed = (input.flags & kMenuInputPointerPressed) && !(input.flags & kMenuInputPointerHeld);
  const bool held = (input.flags & kMenuInputPointerHeld) && !(input.flags & kMenuInputPointerPressed);
  if (pressed) page->hoverDuringDrag = 0;
  if (held && !page->hoverDuringDrag) return false;
  MenuElement* hit = page->HitTest(input.pointerX, input.pointerY);
  if (!hit || !MenuElement_IsWidget(hit)) return false;
  if (hit->elementId == page->focusedWidgetId) return true;
  // Saved before sending, because handling the focus message already overwrites focusedWidgetId,
  // and the old widget could then no longer be told of its blur.
  const uint32_t old = page->focusedWidgetId;
  GUIMenu_SendMessage(hit->elementId, page->id, kMenuMessageFocus, 0, 0);
  if (old) GUIMenu_SendMessage(old, page->id, kMenuMessageBlur, 0, 0);
  GUIMenu_PlaySound(5);
  page->focusedWidgetId = hit->elementId;
  return true;
}

// Back input goes first, then the focused widget. The result is the input that was consumed, and
// back counts as consumed even when neither a button nor the page reacts to it.
uint32_t PageInput(MenuPage* page, const MenuInput& input) {
  if ((page->pageFlags & 0x100) && (input.flags & kMenuInputBack)) {
    // A back-key button takes the back input as its Accept.
    if (MenuElement* button = MenuPage_FindBackKeyButton(page)) {
      // A fresh record, so that the button is handed Accept and not the back flag that triggered
      // it.
      MenuInput accept;
      accept.flags = kMenuInputAccept;
      button->HandleInput(accept);
    } else if (page->pageFlags & kMenuPageAllowBack) {
      GUIMenu_GoBack(page);
    }
    return kMenuInputBack;
  }
  MenuElement* focused = MenuPage_FindWidget(page, page->focusedWidgetId);
  if (focused) return focused->HandleInput(input);
  // Nothing has the focus, so this input only sets it. The 0 returned says that none was consumed,
  // and the widget gets input from the next call on.
  if (MenuElement* w = MenuPage_FindDefaultFocus(page)) GUIMenu_SendMessage(w->elementId, page->id, kMenuMessageFocus, 0, 0);
  return 0;
}

}  // namespace

uint32_t MenuPage::HandleInput(const MenuInput& input) {
  // Hovering runs first, so a widget that gains the focus now receives this same frame's input.
  const bool widgetHit = PageHover(this, input);
  const uint32_t consumed = PageInput(this, input);
  // The content follows a drag that starts beside the widgets.
  if (GUIMenu_PointerInputOn()) {
    MenuPointer pointer;
    pointer.x = input.pointerX;
    pointer.y = input.pointerY;
    pointer.motionX = input.motionX;
    pointer.motionY = input.motionY;
    pointer.down = input.pointerDown;
    pointer.wasDown = input.pointerWasDown;
    pointer.pressX = input.pressX;
    pointer.pressY = input.pressY;
    // HandleInput gets no time step, so it reads the one GUIMenu_UpdateWithTime stored before the
    // pages run.
    MenuPage_DragScroll(this, pointer, widgetHit, g_menu.frameTime);
  }
  return consumed;
}

bool MenuPage::HandleMessage(const MenuMessage& m) {
  switch (m.kind) {
    case kMenuMessageQuery:
      if (m.target != id) return false;
      // The reply goes out with target 0, which a page with a nonzero id does not answer again, so
      // a query does not echo.
      GUIMenu_SendMessage(0, m.sender, kMenuMessageQuery, 0, 0);
      return true;
    case kMenuMessageFocus:
      // Records which widget has the focus, then reports the message as unhandled, since the
      // widget itself still has to receive it.
      if (m.target != 0 && m.target != id) {
        MenuElement* w = MenuPage_FindWidget(this, m.target);
        focusedWidgetId = w ? m.target : 0;
      }
      return false;
    case kMenuMessageOpened:
      return PageOnOpened(this, m);
    case kMenuMessageClosing:
      return PageOnClosing(this, m);
    default:
      return false;
  }
}

// Takes one of three routes. A widget's id goes to the page and then to that widget, the page's
// own id goes to the page alone, and 0 goes to the page and, if it does not handle the message, to
// all children.
bool MenuPage::DeliverMessage(const MenuMessage& m) {
  if (m.target != 0 && m.target != id) {
    MenuElement* w = MenuPage_FindWidget(this, m.target);
    if (!w) return false;
    // The page sees the message before its widget does, which is how focusedWidgetId follows a
    // focus message. Its answer is ignored; the widget's counts.
    HandleMessage(m);
    return w->DeliverMessage(m);
  }
  bool handled = HandleMessage(m);
  if (m.target != 0 || handled) return handled;
  bool last = false;
  for (uint32_t i = 0; i < childCount; ++i)
    if (children[i]) last = children[i]->DeliverMessage(m);
  return last;
}

// Accepts types 2000 to 2999 only. An element that has the id but another type does not end the
// search, which goes on with the next child.
MenuElement* MenuPage_FindWidget(MenuPage* page, uint32_t id) {
  if (!page || id == 0) return nullptr;
  for (uint32_t i = 0; i < page->childCount; ++i) {
    MenuElement* c = page->children[i];
    if (!c) continue;
    if (c->elementId == id && c->typeId >= 2000 && c->typeId <= 2999) return c;
    MenuElement* hit = MenuElement_FindChildById(c, id);
    if (hit && hit->typeId >= 2000 && hit->typeId <= 2999) return hit;
  }
  return nullptr;
}

bool GUIMenu_SendMessage(uint32_t target, uint32_t sender, uint32_t kind, uint32_t senderType, uint32_t value) {
  // The kind word holds the kind in its low half and the param (a widget's
  // command, such as a flip-book's play) in its high half.
  MenuMessage m;
  // A kind word of 0x00030005 splits into kind 5 and param 3.
  m.kind = uint16_t(kind);
  m.param = uint16_t(kind >> 16);
  m.target = target;
  m.sender = sender;
  m.senderType = senderType;
  m.value = value;
  if (target == kMenuMessageToHook) return g_menu.messageHook ? g_menu.messageHook(m) : false;
  bool answer = false;
  // A page's message to one of its own widgets, or one sent on the focused
  // page, reaches that page's widget first, though another loaded page
  // holds a widget of the same id (a page's flat variant).
  MenuPage* own = nullptr;
  if (target != 0) {
    // The sender is tried first, and only when it is a page that holds the target. The focused
    // page comes second.
    for (uint32_t i = 0; i < g_menu.pageCount && !own && sender != 0; ++i)
      if (g_menu.pages[i].page->id == sender && MenuElement_FindChildById(g_menu.pages[i].page, target)) own = g_menu.pages[i].page;
    MenuPage* focused = g_menu.focused >= 0 && uint32_t(g_menu.focused) < g_menu.pageCount ? g_menu.pages[g_menu.focused].page : nullptr;
    if (!own && focused && MenuElement_FindChildById(focused, target)) own = focused;
  }
  // An unhandled message goes on to the other pages, and the walk below skips this one so that it
  // does not get the message twice.
  if (own && own->DeliverMessage(m)) return true;
  // A handler may open or close pages (never unload them): walk by index.
  for (uint32_t i = 0; i < g_menu.pageCount; ++i) {
    if (g_menu.pages[i].page == own) continue;
    answer = g_menu.pages[i].page->DeliverMessage(m);
    // An addressed message stops at the first page that handles it. A broadcast reaches all pages
    // and returns the last one's answer.
    if (answer && target != 0) break;
  }
  return answer;
}

void GUIMenu_SetMessageHook(GuiMessageHook hook) { g_menu.messageHook = hook; }

namespace {
MenuElement* FindInPage(MenuPage* page, uint32_t id) {
  return page->id == id ? page : MenuElement_FindChildById(page, id);
}
}  // namespace

MenuElement* GUIMenu_FindElementById(uint32_t id) {
  if (id == 0) return nullptr;
  // The loader thread (giving a read element an id of its own) looks among
  // the pages it left aside as well; the lock holds the table still.
  const bool loader = Loader_OnThread();
  if (loader) Loader_LockTables();
  MenuElement* hit = nullptr;
  for (uint32_t i = 0; i < g_menu.pageCount && !hit; ++i) hit = FindInPage(g_menu.pages[i].page, id);
  if (loader) {
    for (size_t i = 0; i < g_menu.aside.entries.size() && !hit; ++i)
      if (g_menu.aside.entries[i].page) hit = FindInPage(g_menu.aside.entries[i].page, id);
    Loader_UnlockTables();
  }
  return hit;
}

// The first element with the id decides. If that one is no widget, the result is null and the
// search does not continue.
MenuElement* GUIMenu_FindWidgetById(uint32_t id) {
  MenuElement* e = GUIMenu_FindElementById(id);
  return e && IsWidgetType(e->typeId) ? e : nullptr;
}

// An embedded page has no entry in the open list, so its opened message is delivered at once
// instead of at the end of an update.
bool GUIMenu_OpenEmbeddedPage(uint32_t pageId) {
  MenuPage* page = GUIMenu_FindPage(pageId);
  if (!page || !(page->pageFlags & kMenuPageEmbedded)) return false;
  GUIMenu_SendMessage(pageId, 0, kMenuMessageOpened, 0, 0);
  page->takeFocus = 1;
  return true;
}

// Only starts the closing. True means that the page exists and is embedded, not that it has
// finished closing.
bool GUIMenu_CloseEmbeddedPage(uint32_t pageId) {
  MenuPage* page = GUIMenu_FindPage(pageId);
  if (!page || !(page->pageFlags & kMenuPageEmbedded)) return false;
  GUIMenu_SendMessage(pageId, 0, kMenuMessageClosing, 0, 0);
  return true;
}

// On true the manager owns the page; on false it remains the caller's. A page with a known id
// replaces the old one in the same slot, so the other pages' indices do not change.
bool GUIMenu_RegisterPage(MenuPage* page) {
  if (!page) return false;
  // The page table is the main thread's: it looks pages up without a lock.
  if (Loader_OnThread()) return LeavePageAside(page);
  LoaderTablesScope tables;
  int32_t i = PageIndex(page->id);
  if (i >= 0) {
    MenuPage* old = g_menu.pages[i].page;
    // Noted before Unlist, which clears the focus. Refocus then has to wait until the slot holds
    // the new page.
    bool wasFocused = g_menu.focused == i;
    Unlist(old);
    delete old;
    g_menu.pages[i].page = page;
    if (wasFocused) Refocus();
  } else {
    if (g_menu.pageCount >= kGuiMaxPages) return false;
    i = int32_t(g_menu.pageCount);
    g_menu.pages[g_menu.pageCount++] = MenuPageSlot{page, 0};
  }
  // Counted down by GUIMenu_ReleasePage, which destroys the page at 0.
  ++page->loadCount;
  if (page->pageFlags & kMenuPageEmbedded) g_menu.pages[i].bits |= 2;
  return true;
}

void GUIMenu_LeaveWidgetAside(MenuWidget* w, MenuPage* page) {
  LoaderTablesScope tables;
  g_menu.aside.entries.push_back(AsideEntry{nullptr, w, page});
}

// Called when a waiting widget goes away, so that the installation does not register a dead
// pointer. The entry is blanked rather than erased, which leaves the order alone.
void GUIMenu_TakeWidgetBack(const MenuWidget* w) {
  LoaderTablesScope tables;
  for (AsideEntry& e : g_menu.aside.entries)
    if (e.widget == w) {
      e.widget = nullptr;
      ++g_menu.aside.cleared;
    }
}

uint32_t GUIMenu_PagesAside() {
  LoaderTablesScope tables;
  return g_menu.aside.pages;
}

void GUIMenu_InstallLoadedPages() {
  if (Loader_OnThread()) return;
  // The list is taken over in one swap, so the loader can go on leaving pages aside while these
  // are being registered.
  std::vector<AsideEntry> entries;
  {
    LoaderTablesScope tables;
    entries.swap(g_menu.aside.entries);
    g_menu.aside = LoadedAside{};
  }
  // A page's widgets come before it: when it cannot be registered, its
  // destruction takes them out of the registry again.
  for (const AsideEntry& e : entries) {
    if (e.widget) GUIMenu_RegisterWidget(e.widget, e.widgetPage);
    // Goes on when the entry has no page or the table has taken it over. Only a refused page gets
    // past this line, and it is still owned here.
    if (!e.page || GUIMenu_RegisterPage(e.page)) continue;
    Console_PrintfNarrow("GUIMenu: page %x cannot be registered: the page table is full", e.page->id);
    delete e.page;
  }
}

MenuPage* GUIMenu_FindPage(uint32_t pageId) {
  int32_t i = PageIndex(pageId);
  return i < 0 ? nullptr : g_menu.pages[i].page;
}

uint32_t GUIMenu_PageCount() { return g_menu.pageCount; }
MenuPage* GUIMenu_PageAt(uint32_t index) { return index < g_menu.pageCount ? g_menu.pages[index].page : nullptr; }

bool GUIMenu_ReleasePage(uint32_t pageId) {
  LoaderTablesScope tables;
  // The id is kept because the shift below changes indices. With the focus at index 3, releasing
  // the page at index 1 moves the focused page to index 2, and the lookup at the end finds it
  // there. If the focused page itself goes, the lookup gives -1.
  uint32_t focusedId = GUIMenu_GetFocusedPageId();
  int32_t i = PageIndex(pageId);
  bool released = false;
  if (i >= 0 && g_menu.pages[i].page->loadCount > 0 && --g_menu.pages[i].page->loadCount == 0) {
    MenuPage* page = g_menu.pages[i].page;
    // Before the shift and the delete, while the list and the focus index still match the page.
    Unlist(page);
    for (uint32_t k = uint32_t(i) + 1; k < g_menu.pageCount; ++k) {
      g_menu.pages[k - 1] = g_menu.pages[k];
    }
    --g_menu.pageCount;
    delete page;
    released = true;
    if (g_menu.unloadHook) g_menu.unloadHook();
  }
  g_menu.focused = PageIndex(focusedId);
  return released;
}

void GUIMenu_UnloadAllPages() {
  // Done before taking the lock, since DiscardAside destroys its pages outside it.
  DiscardAside();
  LoaderTablesScope tables;
  // The list is emptied before the pages are deleted, so no entry outlives its page. Load counts
  // are ignored here, and the unload hook is called once for all pages.
  g_menu.listCount = 0;
  for (uint32_t i = 0; i < kGuiOpenPagePool; ++i) {
    g_menu.pool[i].used = false;
    g_menu.pool[i] = MenuOpenPage{};
  }
  for (uint32_t i = 0; i < g_menu.pageCount; ++i) delete g_menu.pages[i].page;
  g_menu.pageCount = 0;
  g_menu.focused = -1;
  if (g_menu.unloadHook) g_menu.unloadHook();
}

void GUIMenu_SetUnloadHook(GuiUnloadHook hook) { g_menu.unloadHook = hook; }

bool GUIMenu_IsPageShown(uint32_t pageId) {
  MenuPage* p = GUIMenu_FindPage(pageId);
  MenuOpenPage* e = p ? EntryOf(p) : nullptr;
  return e && e->shown && e->updated;
}

// Removes the page from the list at once, with no closing message or closing commands. It stays
// registered.
void GUIMenu_LeaveOpenList(uint32_t pageId) {
  LoaderTablesScope tables;
  if (MenuPage* p = GUIMenu_FindPage(pageId)) Unlist(p);
}

// Only lists the page and its children. The opened message, the init command and the focus follow
// at the end of the next update.
bool GUIMenu_OpenPage(uint32_t pageId, uint32_t focusWidgetId, bool takeFocus, bool setBackLink) {
  // The loader thread looks through the page table under the same lock.
  LoaderTablesScope tables;
  MenuPage* page = GUIMenu_FindPage(pageId);
  if (!page) return false;
  // Stored before the early returns, so the wish is also kept for a page that is already open.
  if (focusWidgetId) page->initialFocusId = focusWidgetId;
  MenuOpenPage* e = EntryOf(page);
  if (e && e->open) return true;
  if (page->pageFlags & kMenuPageEmbedded) return false;
  if (setBackLink && (page->pageFlags & kMenuPageAllowBack)) {
    MenuPage* focused = g_menu.focused >= 0 ? g_menu.pages[g_menu.focused].page : nullptr;
    if (!focused) {
      // Without a focused page there is nothing to go back to. If the page itself has the focus,
      // its old link is kept, as otherwise it would lead back to itself.
      page->backLinkPage = page->backLinkWidget = 0;
    } else if (focused != page) {
      // Going back returns to the item that was focused.
      page->backLinkPage = focused->id;
      page->backLinkWidget = focused->focusedWidgetId;
    }
  }
  page->takeFocus = takeFocus ? 1 : 0;
  if (GUIMenu_IsPageActive(pageId)) return takeFocus;
  if (!e) {
    e = AddEntry(page);
    if (!e) return false;
    e->open = true;
    OpenChildPages(page, 0);
  }
  return true;
}

bool GUIMenu_ClosePage(uint32_t pageId, bool immediately) {
  LoaderTablesScope tables;
  MenuPage* page = GUIMenu_FindPage(pageId);
  if (!page) return false;
  MenuOpenPage* e = EntryOf(page);
  if (e && e->closing) return true;
  // A page that was listed but has not yet had its opened message is not active, so closing it is
  // refused here.
  if ((page->pageFlags & kMenuPageEmbedded) || page->state == kMenuPageClosing ||
      page->state == kMenuPageClosingReverse || !GUIMenu_IsPageActive(pageId))
    return false;
  if (e) e->closing = true;
  // Set before the message, because PageOnClosing reads it to give the timer 0.
  if (immediately) page->closeImmediately = 1;
  GUIMenu_SendMessage(pageId, 0, kMenuMessageClosing, 0, 0);
  // A zero step is enough to finish: the deinit command runs and the page gives up its reference
  // within this call. The entry itself stays until the next Purge.
  if (immediately) UpdatePage(page, 0.0f);
  return true;
}

// Follows the back links past pages without the back-stop flag. If the page links to B, and B
// without the flag links to A with it, the result is A with B's stored widget as the focus. The
// links of the pages passed are cleared. The result is 0 when the chain runs out.
uint32_t GUIMenu_ResolveBackTarget(MenuPage* page, uint32_t* widget) {
  if (widget) *widget = 0;
  if (!page) return 0;
  uint32_t target = page->backLinkPage;
  uint32_t focus = page->backLinkWidget;
  // Bounds the walk by the size of the page table.
  for (uint32_t guard = 0; guard < kGuiMaxPages; ++guard) {
    MenuPage* t = GUIMenu_FindPage(target);
    if (!t || (t->pageFlags & kMenuPageBackStop)) break;
    uint32_t next = t->backLinkPage;
    focus = t->backLinkWidget;
    t->backLinkPage = t->backLinkWidget = 0;
    target = next;
  }
  if (widget) *widget = focus;
  return target;
}

void GUIMenu_GoBack(MenuPage* page) {
  if (!page) return;
  uint32_t focus = 0;
  uint32_t targetId = GUIMenu_ResolveBackTarget(page, &focus);
  MenuPage* target = GUIMenu_FindPage(targetId);
  if (target && (target->pageFlags & kMenuPageEmbedded)) GUIMenu_OpenEmbeddedPage(targetId);
  else if (target) GUIMenu_OpenPage(targetId, focus, true, false);
  page->backLinkPage = page->backLinkWidget = 0;
  if (page->pageFlags & kMenuPageCloseOnBack) {
    // Set before the close call, since PageOnClosing reads it during that call to choose the
    // reverse transition.
    page->backFlag = 1;
    if (target) target->backFlag = 1;
    if (page->pageFlags & kMenuPageEmbedded) GUIMenu_CloseEmbeddedPage(page->id);
    else GUIMenu_ClosePage(page->id, false);
  }
}

bool GUIMenu_IsPageOpen(uint32_t pageId) {
  MenuPage* p = GUIMenu_FindPage(pageId);
  MenuOpenPage* e = p ? EntryOf(p) : nullptr;
  return e && e->open;
}

bool GUIMenu_IsPageClosing(uint32_t pageId) {
  MenuPage* p = GUIMenu_FindPage(pageId);
  MenuOpenPage* e = p ? EntryOf(p) : nullptr;
  return e && e->closing;
}

// For a page opened through the list, active lasts from its opened message to the end of its
// closing. It can therefore be open without being active yet.
bool GUIMenu_IsPageActive(uint32_t pageId) {
  int32_t i = PageIndex(pageId);
  return i >= 0 && (g_menu.pages[i].bits & 1);
}

uint32_t GUIMenu_GetFocusedPageId() {
  return g_menu.focused >= 0 && uint32_t(g_menu.focused) < g_menu.pageCount ? g_menu.pages[g_menu.focused].page->id : 0;
}

uint32_t GUIMenu_OpenPageCount() { return g_menu.listCount; }
uint32_t GUIMenu_OpenPageIdAt(uint32_t index) {
  return index < g_menu.listCount ? g_menu.pool[g_menu.list[index]].page->id : 0;
}

void GUIMenu_FillInput(MenuPage* page, uint32_t inputWord) {
  const bool offscreen = page && page->offscreen;
  GUIMenu_FillPointerRecord(&g_menu.input, offscreen, inputWord);
  // Off the in-world screen the pointer is nowhere on an off-screen page.
  if (offscreen && GUIMenu_PointerOffScreen()) g_menu.input.pointerEvent = 0;
}

uint64_t GUIMenu_FrameNumber() { return g_menu.frame; }

GuiMenuVariables& GUIMenu_Variables() { return g_menu.vars; }
uint32_t GUIMenu_InputWord() { return g_menu.inputWord; }
// One shared record, refilled for each page that takes input during an update. It holds what the
// last such page was given.
const MenuInput& GUIMenu_Input() { return g_menu.input; }

float GUIMenu_FrameTime() { return g_menu.frameTime; }

void GUIMenu_UpdateWithTime(float dt, uint32_t inputWord) {
  g_menu.frameTime = dt;
  // Held for the whole update. Handlers reach functions that take the scope again, such as
  // GUIMenu_OpenPage, so it has to allow nesting on one thread.
  LoaderTablesScope tables;
  GUIMenu_EnsureOffscreenTarget();
  MenuPage* focusedPage = g_menu.focused >= 0 ? g_menu.pages[g_menu.focused].page : nullptr;
  g_menu.vars.allowBack = focusedPage && (focusedPage->pageFlags & kMenuPageAllowBack);
  MessageBox_Update();
  g_menu.inputWord = g_menu.inputEnabled ? inputWord : 0;
  GUISound_Update();
  // Covers all registered pages, open or not, and comes before the input so that hit tests meet
  // current positions.
  for (uint32_t i = 0; i < g_menu.pageCount; ++i)
    if (g_menu.pages[i].page->layoutPending) MenuPage_Layout(g_menu.pages[i].page);
  // A movie that an element started plays through here.
  MovieCache_Update();
  // Entries live in the pool: input and updates may open pages, which moves
  // list positions but never an entry; each page updates once a frame.
  for (uint32_t i = 0; i < g_menu.listCount; ++i) {
    MenuOpenPage& e = g_menu.pool[g_menu.list[i]];
    // The frame test matters when input inserts a page in front: the current page moves one
    // position down, the loop meets it again, and this skips it.
    if (!e.shown || e.refCount <= 0 || e.lastUpdateFrame == g_menu.frame || !e.page) continue;
    e.updated = true;
    e.lastUpdateFrame = g_menu.frame;
    MenuPage* page = e.page;
    bool focused = g_menu.focused >= 0 && g_menu.pages[g_menu.focused].page == page;
    if (focused || (page->pageFlags & kMenuPageInputWithoutFocus)) {
      bool closing = page->state == kMenuPageClosing || page->state == kMenuPageClosingReverse;
      bool opening = page->state == kMenuPageOpening || page->state == kMenuPageOpeningReverse;
      // An opening page takes input once it has had the focus for 0.6 seconds or the opening has
      // ended, whichever comes first. A page without the focus has a focusTime of 0 and so waits
      // for the end of the opening.
      if (!closing && !(opening && page->focusTime < 0.6f)) {
        GUIMenu_FillInput(page, g_menu.inputWord);
        page->HandleInput(g_menu.input);
      }
    }
    UpdatePage(page, dt);
    Trace(kGuiTraceUpdated, page);
  }
  // Ids are collected first because delivering an opened message can change the list. Each is
  // looked up again below, in case an earlier handler has removed or shown the page.
  uint32_t toOpen[kGuiOpenPagePool];
  uint32_t n = 0;
  for (uint32_t i = 0; i < g_menu.listCount; ++i) {
    MenuOpenPage& e = g_menu.pool[g_menu.list[i]];
    if (!e.shown && e.page) toOpen[n++] = e.page->id;
  }
  for (uint32_t i = 0; i < n; ++i) {
    MenuPage* page = GUIMenu_FindPage(toOpen[i]);
    MenuOpenPage* e = page ? EntryOf(page) : nullptr;
    if (!e || e->shown) continue;
    MenuMessage m;
    m.kind = kMenuMessageOpened;
    m.target = page->id;
    // Comes after the update loop, so the page gets its first update in the next frame and is not
    // drawn before then.
    page->DeliverMessage(m);
  }
  // Ends the suppression of input, including one that a focus change during this update asked for.
  g_menu.inputEnabled = true;
  ++g_menu.frame;
}

void GUIMenu_DrawPages(bool offscreenPass) {
  // Without an off-screen target, the main pass draws the off-screen pages as well, so they do not
  // vanish.
  const bool everyPage = !offscreenPass && !GUIMenu_HasOffscreenTarget();
  // From the end of the list to the front, so that pages of higher priority cover the others.
  for (uint32_t i = g_menu.listCount; i-- > 0;) {
    MenuOpenPage& e = g_menu.pool[g_menu.list[i]];
    if (!e.shown || e.refCount <= 0 || !e.updated) continue;
    if (!IsDrawable(e.page, PageIndex(e.page->id))) continue;
    if (!everyPage && (e.page->offscreen != 0) != offscreenPass) continue;
    e.page->Draw(0xFFFFFFFFu, 0, nullptr);
    if (e.page->pageFlags & kMenuPageAspectBars) GUIMenu_RequestAspectBars();
    Trace(kGuiTraceDrawn, e.page);
  }
  // Only the main pass removes finished entries. The off-screen pass leaves the list as it found
  // it.
  if (!offscreenPass) Purge();
}

void MenuPage::Draw(uint32_t, uint32_t, const RadialSector* mask) {
  if (flags & kMenuElementNotDrawn) return;
  const GuiScreenRenderer* r = GuiScreenRenderer_Get();
  if ((pageFlags & 0x20) && r->resetScissor) r->resetScissor();
  for (uint32_t i = 0; i < childCount; ++i) {
    MenuElement* c = children[i];
    if (!c || (c->flags & kMenuElementNotDrawn)) continue;
    const bool widget = c->typeId >= 2000 && c->typeId < 4000;
    // Widgets, types 2000 to 3999, receive the page's state as it is. Other elements receive it
    // with the bits of 0x43F added.
    c->Draw(widget ? state : state | 0x43Fu, 0, mask);
  }
  if (r->flush) r->flush();
}

void GUIMenu_Render() {
  LoaderTablesScope tables;
  const GuiScreenRenderer* r = GuiScreenRenderer_Get();
  // Cleared before the pages are drawn, as each drawn page that wants the bars requests them anew.
  GUIMenu_ClearAspectBars();
  const FrameClock& clock = FrameClock_Get();
  // A fixed step, when one is set, takes precedence over the measured frame time.
  GUIMenu_AdvanceClock(clock.fixedStep > 0 ? clock.fixedStep : clock.frameDelta);
  r->flush();
  // The models posed for this frame's GUI pass (the HUD's) lie under the pages.
  SkinGuiPass_DrawQueued();
  const bool was2d = r->setGuiDrawing(true);
  GUIMenu_DrawPages(false);
  // Drawn after all pages, so the bars cover them.
  if (GUIMenu_AspectBarsRequested()) GUIMenu_DrawAspectBars();
  r->flush();
  r->setGuiDrawing(was2d);
}

// Walks from the end like DrawPages, so among several matching pages it returns the one that is
// drawn first.
MenuPage* GUIMenu_FindTopOffscreenPage() {
  for (uint32_t i = g_menu.listCount; i-- > 0;) {
    MenuOpenPage& e = g_menu.pool[g_menu.list[i]];
    if (!e.shown || !e.updated || e.refCount <= 0 || !e.page || !e.page->offscreen) continue;
    if (IsDrawable(e.page, PageIndex(e.page->id))) return e.page;
  }
  return nullptr;
}

void GUIMenu_LayoutOpenPages() {
  LoaderTablesScope tables;
  for (uint32_t i = 0; i < g_menu.pageCount; ++i)
    if (EntryOf(g_menu.pages[i].page)) MenuPage_Layout(g_menu.pages[i].page);
}

void GUIMenu_SetMiddleBand(bool on) { g_menu.middleBand = on; }
void GUIMenu_SetTraceHook(GuiTraceHook hook) { g_menu.traceHook = hook; }
void GUIMenu_SetFocusHook(GuiFocusHook hook) { g_menu.focusHook = hook; }

void GUIMenu_ClearInputPolling() { g_menu.inputEnabled = false; }

void GUIMenu_SetPointerOffScreen(bool off) { g_menu.pointerOffScreen = off; }
bool GUIMenu_PointerOffScreen() { return g_menu.pointerOffScreen; }
bool GUIMenu_InputPolling() { return g_menu.inputEnabled; }

void GUIMenu_SetFocusedPage(uint32_t pageId) {
  LoaderTablesScope tables;
  if (pageId == 0) {
    if (g_menu.focused < 0) return;
    g_menu.focused = -1;
    if (g_menu.focusHook) g_menu.focusHook(0);
    return;
  }
  int32_t i = PageIndex(pageId);
  // An unknown id leaves the focus where it is, and setting the same page again neither calls the
  // hook nor suppresses input.
  if (i < 0 || i == g_menu.focused) return;
  g_menu.focused = i;
  g_menu.inputEnabled = false;
  if (g_menu.focusHook) g_menu.focusHook(pageId);
}

void GUIMenu_ResetState() {
  // Must come first: the state holds plain pointers, and overwriting it would leak the pages. The
  // assignment that follows also drops the hooks, the variables and the frame count.
  GUIMenu_UnloadAllPages();
  g_menu = GuiMenuState{};
}

// Closes the open pages at once, without closing messages or deinit commands, and keeps them
// registered.
void GUIMenu_Reset() {
  g_menu.pointerOffScreen = false;
  MessageBox_CloseAll();
  GUISound_StopAll();
  MovieCache_Clear();
  GUIMenu_ReleaseOffscreen();
  for (uint32_t i = 0; i < g_menu.listCount; ++i) {
    MenuPage* p = g_menu.pool[g_menu.list[i]].page;
    p->state = kMenuPageClosed;
    SetActive(p, false);
  }
  g_menu.listCount = 0;
  for (uint32_t i = 0; i < kGuiOpenPagePool; ++i) {
    g_menu.pool[i].used = false;
    g_menu.pool[i] = MenuOpenPage{};
  }
  // Goes through the setter so that the focus hook hears of the change.
  GUIMenu_SetFocusedPage(0);
}
