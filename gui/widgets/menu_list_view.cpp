/*
 * Turns one template child into a run of selectable entries and moves them under a scrolling
 * window. FireEvent clones the template, so entry i sits at child i + 1. Input goes to the layout
 * object, which changes the selection and marks the view dirty; the next Update then lets the
 * layout's Arrange start or advance a scroll and place the entries. Scroll positions are counted
 * in rows or columns, not pixels, and become pixels only when an entry is placed. Selection, entry
 * count, frame time and the dirty mark live in the view, while scroll and key-repeat state live in
 * the layout.
 */
#include "gui/widgets/menu_list_view.h"

#include "app/console.h"
#include "foundation/time/clock.h"
#include "gui/elements/menu_record.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_factory.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/gui_screen.h"
#include "gui/manager/menu_input.h"
#include "gui/widgets/menu_grid.h"

namespace {

// One clock for all views. A running scroll keeps its start time from the clock in use when it
// began, so a swap in mid-scroll makes its progress jump.
int32_t (*g_viewClock)() = nullptr;

int32_t ViewNowMs() { return g_viewClock ? g_viewClock() : EngineClock_NowMs(); }

float ViewAbs(float v) { return v < 0 ? -v : v; }

// Keeps loaded row and column counts of 0 from becoming divisors.
uint32_t AtLeastOne(uint32_t v) { return v ? v : 1; }

// Shows entry `child` in the design rectangle (left, top, right, bottom)
// given in screen pixels.
void ViewPlace(MenuElement* e, float l, float t, float r, float b) {
  float sx = 1, sy = 1;
  GUIMenu_GetVirtualScale(&sx, &sy);
  // A scale of 0 is replaced by 1 before the division below. With a scale of 2, a left edge at
  // pixel 100 becomes 50 in design units.
  if (!(sx != 0)) sx = 1;
  if (!(sy != 0)) sy = 1;
  e->flags &= ~kMenuElementNotDrawn;
  const float d[4] = {l / sx, t / sy, r / sx, b / sy};
  e->Layout(d);
}

// Skips the template at child 0. The result is null for an entry that has not been built, so
// callers can loop up to entryCount before the clones exist.
MenuElement* ViewEntry(MenuListView* v, int64_t i) {
  return i + 1 < int64_t(v->childCount) ? v->children[i + 1] : nullptr;
}

// A selection of -1 travels as 0xFFFFFFFF because the message value is unsigned.
void ViewAnnounce(MenuListView* v, uint16_t kind, int32_t value) {
  GUIMenu_SendMessage(kMenuMessageToHook, v->elementId, kind, 2015, uint32_t(value));
}

}  // namespace

void MenuListView_SetClock(int32_t (*nowMs)()) { g_viewClock = nowMs; }

float ListViewLayout_ScrollProgress(int32_t startMs, int32_t nowMs, uint32_t durationMs) {
  if (durationMs == 0) return 1;
  // Both times are widened first so that the subtraction cannot overflow. Start 1000, now 1250 and
  // duration 500 give 0.5; a late frame gives more than 1, which callers treat as finished.
  return float(int64_t(nowMs) - int64_t(startMs)) / float(durationMs);
}

bool ListViewLayout_Repeat(ListViewLayout* l, bool held) {
  if (!held) {
    l->repeatCount = 0;
    l->repeatTimer = 0;
    return false;
  }
  if (l->repeatCount == 0) {
    l->repeatCount = 1;
    l->repeatTimer = l->repeatDelay;
    return true;
  }
  // Uses the frame time stored by the view's Update, so the repeat rate follows the dt given
  // there.
  l->repeatTimer -= l->view ? l->view->frameTime : 0;
  if (l->repeatTimer >= 0) return false;
  l->repeatCount = 2;
  // Adding the interval instead of assigning it carries the overshoot into the next wait. With
  // delay and interval at 0.5 and frames of 0.2, the timer runs 0.5, 0.3, 0.1, -0.1, then fires
  // and continues from 0.4.
  l->repeatTimer += l->repeatInterval;
  return true;
}

// The caller owns the result; the layout only borrows the view pointer.
ListViewLayout* ListViewLayout_Create(MenuListView* view, uint32_t kind) {
  ListViewLayout* l = nullptr;
  switch (kind) {
    case 0: l = new ListViewListLayout; break;
    case 1: case 2: l = new ListViewNoLayout(kind); break;
    case 3: l = new ListViewGridLayout; break;
    default: return nullptr;
  }
  l->view = view;
  return l;
}

// ---- the vertical list ------------------------------------------------------------

void ListViewListLayout::CopyFrom(const ListViewLayout* o) {
  // The kind check makes the cast valid. Only the row count is taken over, so the copy keeps its
  // own scroll position.
  if (o && o->GetKind() == 0) visibleRows = static_cast<const ListViewListLayout*>(o)->visibleRows;
}

bool ListViewListLayout::Load(ChunkReader* s, uint32_t) {
  MenuRecordReader r{s};
  visibleRows = r.U32();
  return r.ok;
}

uint32_t ListViewListLayout::HandleInput(uint32_t f) {
  MenuListView* v = view;
  if (v->entryCount <= 0) {
    v->selection = -1;
    return 0;
  }
  if (GUIMenu_InputContext()) {
    if (GUIMenu_IsActionDown(35)) {
      scroll -= 0.1f;
      if (scroll < 0) scroll = 0, v->layoutDirty = true;
    } else if (GUIMenu_IsActionDown(36)) {
      scroll += 0.1f;
      if (scroll > float(v->entryCount)) scroll = float(v->entryCount), v->layoutDirty = true;
    }
  }
  // Either of two bits counts as the same direction.
  const bool up = (f & 0x8001) != 0, down = (f & 0x10002) != 0;
  // Up and down share one repeat state, so changing direction without a release continues the
  // running timer.
  if (!ListViewLayout_Repeat(this, up || down)) return 0;
  if (up && v->selection > 0) --v->selection, v->layoutDirty = true;
  if (down && v->selection < v->entryCount - 1) ++v->selection, v->layoutDirty = true;
  return 0;
}

void ListViewListLayout::Arrange() {
  MenuListView* v = view;
  if (!v->layoutDirty) return;
  const int32_t now = ViewNowMs();
  const float rows = float(AtLeastOne(visibleRows));
  // A new target is picked only while no scroll runs. With 3 visible rows, scroll 0 and selection
  // 3, 3 + 1 exceeds 3, so the target is 3 - 3 + 1 = 1 and rows 1 to 3 end up in view.
  if (scrollMode == 0) {
    if (scroll > float(v->selection)) {
      scrollFrom = scroll, scrollTo = float(v->selection), scrollStartMs = now, scrollMode = 1;
    } else if (float(v->selection) + 1 > scroll + rows) {
      scrollFrom = scroll, scrollTo = float(v->selection) - rows + 1, scrollStartMs = now, scrollMode = 2;
    }
  }
  if (scrollMode == 1 || scrollMode == 2) {
    const float t = ListViewLayout_ScrollProgress(scrollStartMs, now, scrollDurationMs);
    if (t >= 1) {
      // Lands exactly on the target. Clearing the dirty mark here still lets the loop below place
      // the entries once at their final position.
      scroll = scrollTo;
      scrollMode = 0;
      v->layoutDirty = false;
    } else {
      scroll = scrollFrom + (scrollTo - scrollFrom) * t;
    }
  }
  const float rowHeight = ViewAbs(v->rect[3] - v->rect[1]) / rows;
  for (int32_t r = 0; r < v->entryCount; ++r) {
    MenuElement* e = ViewEntry(v, r);
    if (!e) continue;
    // At rest a row must start inside the window. During a scroll the limits widen so that partly
    // visible rows stay drawn: in mode 1 at scroll 0.5, row 0 passes because 0.5 <= 1.
    float o = float(r), m = float(r);
    if (scrollMode == 1) o = float(r + 1);
    else if (scrollMode == 2) o = float(r + 1), m = float(r - 1);
    if (scroll <= o && m < scroll + rows) {
      // With the view's top at 100, rows 50 high and scroll 0.5, row 2 starts at 1.5 * 50 + 100 =
      // 175.
      const float top = (float(r) - scroll) * rowHeight + v->rect[1];
      ViewPlace(e, v->rect[0], top, v->rect[2], top + rowHeight);
    } else {
      e->flags |= kMenuElementNotDrawn;
    }
  }
}

// ---- the grid ------------------------------------------------------------------------

void ListViewGridLayout::CopyFrom(const ListViewLayout* o) {
  if (!o || o->GetKind() != 3) return;
  const ListViewGridLayout* g = static_cast<const ListViewGridLayout*>(o);
  visibleRows = g->visibleRows, visibleColumns = g->visibleColumns, columns = g->columns;
}

bool ListViewGridLayout::Load(ChunkReader* s, uint32_t) {
  MenuRecordReader r{s};
  visibleRows = r.U32();
  visibleColumns = r.U32();
  columns = r.U32();
  return r.ok;
}

uint32_t ListViewGridLayout::HandleInput(uint32_t f) {
  MenuListView* v = view;
  if (v->entryCount <= 0) {
    v->selection = 0;
    return 0;
  }
  const bool right = f & 0x40008, left = f & 0x20004, down = f & 0x10002, up = f & 0x8001;
  // Called even when nothing is held, because that call resets the repeat state.
  const bool gate = ListViewLayout_Repeat(this, right || left || down || up);
  if (!(right || left || down || up)) return 0;
  const int64_t cols = AtLeastOne(columns);
  // No selection (-1) counts as entry 0, which keeps the remainder and quotient below from going
  // negative.
  const int64_t sel = v->selection < 0 ? 0 : v->selection;
  int64_t column = sel % cols, row = sel / cols;
  if (gate) {
    // Rounds up to count a partly filled last row: 10 entries in 4 columns give 13 / 4 - 1 = 2.
    const int64_t lastRow = (int64_t(v->entryCount) + cols - 1) / cols - 1;
    if (left && column > 0) --column;
    else if (right && column < cols - 1) ++column;
    if (up && row >= 1) --row;
    else if (down && row < lastRow) ++row;
  }
  const int64_t at = column + cols * row;
  // The last row may be short. With 10 entries in 4 columns, down from entry 7 leads to 11, which
  // does not exist, so the selection stays at 7.
  if (at < v->entryCount) {
    v->selection = int32_t(at);
    v->layoutDirty = true;
  }
  return 0;
}

void ListViewGridLayout::Arrange() {
  MenuListView* v = view;
  if (!v->layoutDirty) return;
  const int32_t now = ViewNowMs();
  const uint32_t cols = AtLeastOne(columns);
  const float vRows = float(AtLeastOne(visibleRows)), vCols = float(AtLeastOne(visibleColumns));
  if (scrollMode == 0 && v->selection >= 0) {
    const float c = float(v->selection % int32_t(cols)), r = float(v->selection / int32_t(cols));
    if (c < scrollX) scrollMode = 3, scrollFrom = scrollX, scrollTo = c, scrollStartMs = now;
    else if (c + 1 > scrollX + vCols) scrollMode = 4, scrollFrom = scrollX, scrollTo = c - vCols + 1, scrollStartMs = now;
    if (r < scrollY) scrollMode = 1, scrollFrom = scrollY, scrollTo = r, scrollStartMs = now;
    else if (r + 1 > scrollY + vRows) scrollMode = 2, scrollFrom = scrollY, scrollTo = r - vRows + 1, scrollStartMs = now;
  }
  if (scrollMode != 0) {
    const float t = ListViewLayout_ScrollProgress(scrollStartMs, now, scrollDurationMs);
    // Modes 1 and 2 move the rows, 3 and 4 the columns; the from and to values belong to whichever
    // axis is moving.
    float& axis = scrollMode <= 2 ? scrollY : scrollX;
    if (t >= 1) {
      axis = scrollTo;
      scrollMode = 0;
      v->layoutDirty = false;
    } else {
      axis = scrollFrom + (scrollTo - scrollFrom) * t;
    }
  }
  const float cellW = ViewAbs(v->rect[2] - v->rect[0]) / vCols, cellH = ViewAbs(v->rect[3] - v->rect[1]) / vRows;
  for (int32_t i = 0; i < v->entryCount; ++i) {
    MenuElement* e = ViewEntry(v, i);
    if (!e) continue;
    const float row = float(i / int32_t(cols)), column = float(i % int32_t(cols));
    // The window grows by one cell on the side the scroll is heading for, so incoming cells are
    // already placed.
    float rowLo = scrollY, rowHi = scrollY + vRows, colLo = scrollX, colHi = scrollX + vCols;
    if (scrollMode == 1) rowLo -= 1;
    else if (scrollMode == 2) rowHi += 1;
    else if (scrollMode == 3) colLo -= 1;
    else if (scrollMode == 4) colHi += 1;
    if (row + 1 > rowLo && row < rowHi && column + 1 > colLo && column < colHi) {
      const float left = (column - scrollX) * cellW + v->rect[0], top = (row - scrollY) * cellH + v->rect[1];
      ViewPlace(e, left, top, left + cellW, top + cellH);
    } else {
      e->flags |= kMenuElementNotDrawn;
    }
  }
}

// ---- the view --------------------------------------------------------------------------

void MenuListView_Construct(MenuListView* v) {
  v->typeId = 2015;
  // Does nothing on the constructor's call, where layout is still null, and frees the old layout
  // if an existing view is set up again.
  delete v->layout;
  v->layout = ListViewLayout_Create(v, 0);
}

MenuListView::MenuListView() { MenuListView_Construct(this); }
MenuListView::~MenuListView() { delete layout; }

// The template is marked disabled only for the length of the base update, then gets its former
// value back. Arrange runs last and is skipped while the view is hidden, so a pending dirty mark
// waits until it is shown.
void MenuListView::Update(float dt) {
  frameTime = dt;
  MenuElement* templ = childCount ? children[0] : nullptr;
  uint8_t was = 0;
  if (templ) was = templ->visibility.disabled, templ->visibility.disabled = 1;
  MenuWidget::Update(dt);
  if (templ) templ->visibility.disabled = was;
  if (!(flags & kMenuElementHidden) && layout) layout->Arrange();
}

void MenuListView::Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) {
  MenuWidget::Draw(stateMask, unused, mask);
  if (!(flags & kMenuElementHidden) && layout) layout->Draw();
}

uint32_t MenuListView::HandleInput(const MenuInput& input) { return layout ? layout->HandleInput(input.flags) : 0; }

void MenuListView::FireEvent(uint32_t eventId, bool propagate) {
  MenuElement_FireEvent(this, eventId, propagate);
  // Having the template as the only child means nothing is built yet; once clones exist, later
  // events in this range skip the build.
  if (eventId >= 15 && eventId <= 23 && childCount == 1) {
    const MenuElement* templ = children[0];
    // A negative count builds nothing.
    uint32_t want = entryCount > 0 ? uint32_t(entryCount) : 0;
    if (want > kMenuListViewMaxEntries) {
      Console_PrintfNarrow("GUIMenu: list view %x: %u entries are more than %u; it builds %u", elementId, want,
                           kMenuListViewMaxEntries, kMenuListViewMaxEntries);
      want = kMenuListViewMaxEntries;
      entryCount = int32_t(want);
    }
    for (uint32_t i = 0; i < want; ++i) {
      MenuElement* clone = GUIMenu_CloneTree(this, templ);
      if (!clone) break;
      MenuContainer_CopyExtras(clone, templ, 0);
      clone->flags = 2;
      MenuContainer_SetScriptDefaults(clone, i, 0);
      layoutDirty = true;
    }
    if (childCount > 1) MenuWidget_Trace("built", this, uint32_t(childCount - 1));
    selection = entryCount > 0 ? 0 : -1;
  }
  // Starts at 1 to pass over the template. Running after the build, it also gives the event to
  // entries cloned just now.
  if (childCount > 1)
    for (uint32_t i = 1; i < childCount; ++i)
      if (children[i]) children[i]->FireEvent(eventId, true);
}

bool MenuListView::OnReset(const MenuMessage& m) {
  MenuWidget::OnReset(m);
  ViewAnnounce(this, kMenuMessageQuery, 0);
  return true;
}

bool MenuListView::OnClosing(const MenuMessage& m) {
  MenuWidget::OnClosing(m);
  if (flags & 0x40) ViewAnnounce(this, kMenuMessageValue, selection);
  return true;
}

bool MenuListView::OnQuery(const MenuMessage& m) {
  // OnReset sends a query under this view's own id, and the check keeps the view from answering
  // itself.
  if (m.sender != elementId) ViewAnnounce(this, kMenuMessageValue, selection);
  return true;
}

bool MenuListView::OnInput(const MenuMessage& m) {
  if ((flags & 0x80) && m.value == kMenuInputAccept) {
    ViewAnnounce(this, kMenuMessageValue, selection);
    GUIMenu_PlaySound(0);
  }
  return true;
}

void MenuListView_CopyFrom(MenuListView* v, const MenuListView* o) { MenuElement_CopyFrom(v, o); }

void MenuListView_CopyClass(MenuListView* v, const MenuListView* o) {
  MenuWidget_CopyBase(v, o);
  if (o->layout) {
    // The replacement is created and filled before the old layout is deleted, so the view keeps
    // its layout if none can be made. The selection is not copied.
    ListViewLayout* l = ListViewLayout_Create(v, o->layout->GetKind());
    if (l) {
      l->CopyFrom(o->layout);
      delete v->layout;
      v->layout = l;
    }
  }
  v->entryCount = o->entryCount;
}

// The read order is fixed: children, entry count, layout kind, then the layout's own fields.
// Before version 2 nothing is read and the constructor's list layout and count of 1 remain.
bool MenuListView_Load(ChunkReader* s, MenuListView* v, uint32_t version, uint32_t depth) {
  if (version < 2) return true;
  if (!MenuElement_LoadChildren(s, v, depth + 1)) return false;
  MenuRecordReader r{s};
  v->entryCount = r.I32();
  uint32_t kind = r.U32();
  if (!r.ok) return r.Fail("GUIMenu: list view %x ends early", v->elementId);
  if (v->entryCount > int32_t(kMenuListViewMaxEntries)) {
    Console_PrintfNarrow("GUIMenu: list view %x: %d entries are more than %u; it builds %u", v->elementId,
                         v->entryCount, kMenuListViewMaxEntries, kMenuListViewMaxEntries);
    v->entryCount = int32_t(kMenuListViewMaxEntries);
  }
  if (kind > 3) {
    Console_PrintfNarrow("GUIMenu: list view %x: layout kind %u is unknown; it places nothing", v->elementId, kind);
    // Falling back to a valid kind also guarantees that the create call below returns a layout to
    // load.
    kind = 1;
  }
  delete v->layout;
  v->layout = ListViewLayout_Create(v, kind);
  if (!v->layout->Load(s, version)) return r.Fail("GUIMenu: list view %x: its layout ends early", v->elementId);
  return true;
}
